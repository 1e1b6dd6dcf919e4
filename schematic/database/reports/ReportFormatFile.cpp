// Choosing the current report format with the Select Format File dialog.
#include <filesystem>
#include <string>

#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/reports/ReportFormat.h"
#include "suite/settings/PreferencesFile.h"

namespace {

constexpr const char* kReportFilesDescription = "Report Files";

// The formats shipped with the program (the board editor's net list and
// parts list) lie in the folder "Formats" beside it; "" when it is not there.
std::string ShippedFormatsFolder() {
  FSSpec program{};
  if (GetDefaultFileSpec(&program) != noErr) return "";
  const std::string folder = std::string(program.folder) + "/Formats";
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) ? folder : "";
}

}  // namespace

void RegisterReportFormatFileType() { RegisterFileType(kReportFormatFileType, ".FRM", kReportFilesDescription); }

void ChooseReportFormatFile() {
  FileDialogRequest request;
  request.prompt = "Select Format File";
  request.filters = {{kReportFilesDescription, {kReportFormatFileType}}, {kAllFilesDescription, {}}};
  GetDialogFolder(kReportFormatDialogSlot, &request.folder, &request.filterIndex);
  // Until a format was chosen somewhere, the dialog opens on the shipped ones.
  if (request.folder.empty()) request.folder = ShippedFormatsFolder();
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return;
  SetDialogFolder(kReportFormatDialogSlot, reply.sfFile.folder, reply.sfFilterIndex);
  ReportFormat format{};
  OSErr err = LoadReportFormat(&reply.sfFile, &format);
  if (err) {
    ReportSchematicFileError(err, reply.sfFile, "read");
    return;
  }
  if (!format.sections) return;
  DisposeReportFormat(&gReportFormat);
  gReportFormat = format;
  MarkPreferencesDirty(kReportFormatPrefsBit);
}
