// Choosing the current report format with the Select Format File dialog.
#include <string>

#include "platform/ui/FileDialogs.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/reports/ReportFormat.h"
#include "suite/settings/PreferencesFile.h"

namespace {

constexpr const char* kReportFilesDescription = "Report Files";

}  // namespace

void RegisterReportFormatFileType() {
  RegisterFileType(kReportFormatFileType, ".FRM", kReportFilesDescription);
}

void ChooseReportFormatFile() {
  FileDialogRequest request;
  request.prompt = "Select Format File";
  request.filters = {{kReportFilesDescription, {kReportFormatFileType}}, {kAllFilesDescription, {}}};
  GetDialogFolder(kReportFormatDialogSlot, &request.folder, &request.filterIndex);
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return;
  SetDialogFolder(kReportFormatDialogSlot, reply.sfFile.folder, reply.sfFilterIndex);
  ReportFormat format{};
  OSErr err = LoadReportFormat(&reply.sfFile, &format);
  if (err) {
    ReportSchematicError(err);
    return;
  }
  if (!format.sections) return;
  DisposeReportFormat(&gReportFormat);
  gReportFormat = format;
  MarkPreferencesDirty(kReportFormatPrefsBit);
}
