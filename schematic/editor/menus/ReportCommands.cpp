#include "schematic/editor/menus/ReportCommands.h"

#include <cstdio>
#include <ctime>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Windows.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/reports/ReportGenerator.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/ProgressDialogs.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/settings/ReportFormatFile.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

constexpr const char* kKindNames[] = {"Net List", "Parts List", "Wire List", "Pin List"};
constexpr const char kMemoryMessage[] = "There was not enough memory available to complete the operation.";

std::string PString(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

const CustomReport* CustomReportAt(int16_t selection) {
  Handle report = gReportFormat.customReports;
  for (int16_t n = -1; report && n > selection; --n) report = HandleAs<CustomReport>(report)->next;
  return report ? HandleAs<CustomReport>(report) : nullptr;
}

void FillReportRows(DialogRef dialog, const std::vector<ReportTypeRow>& rows) {
  DeleteDialogListRows(dialog, 4, 0, 0);
  for (const ReportTypeRow& row : rows) SetDialogListRowText(dialog, 4, -1, row.name);
  const bool loaded = gReportFormat.sections != 0;
  SetDialogItemText(dialog, 5, loaded ? PString(gReportFormat.name) : " none selected");
  EnableDialogItem(dialog, 5, loaded);
  if (rows.size() == 1) SelectDialogListRow(dialog, 4, 0, true);
  EnableDialogItem(dialog, 1, NextSelectedDialogListRow(dialog, 4, 0) >= 0);
}

struct SelectRecord {
  std::vector<ReportTypeRow> rows;
  int16_t selection = kNoReportSelected;
};

int16_t SelectReportTypeProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<SelectRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      FillReportRows(dialog, r->rows);
      return 0;
    case kDialogItemHit:
      if (message->item == 3) {
        ChooseReportFormatFile();
        r->rows = ReportTypeRows();
        FillReportRows(dialog, r->rows);
        return 1;
      }
      if (message->item == 4) {
        const bool chosen = NextSelectedDialogListRow(dialog, 4, 0) >= 0;
        EnableDialogItem(dialog, 1, chosen);
        if (chosen && message->clickCount == 2) EndDialogWithItem(dialog, 1);
        return 1;
      }
      return 0;
    case kDialogEnd:
      if (message->item == 1) {
        const int32_t row = NextSelectedDialogListRow(dialog, 4, 0);
        if (row >= 0 && size_t(row) < r->rows.size()) r->selection = r->rows[size_t(row)].selection;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

std::vector<ReportTypeRow> ReportTypeRows() {
  std::vector<ReportTypeRow> rows;
  if (!gReportFormat.sections) return rows;
  for (int16_t kind = 0; kind < kReportKindCount; ++kind)
    if (gReportFormat.offered[kind]) rows.push_back({kKindNames[kind], kind});
  int16_t n = -1;
  for (Handle h = gReportFormat.customReports; h; h = HandleAs<CustomReport>(h)->next, --n)
    rows.push_back({PString(HandleAs<CustomReport>(h)->name), n});
  return rows;
}

bool SelectReportType(int16_t* selection) {
  SelectRecord r;
  r.rows = ReportTypeRows();
  const bool ok = RunModalDialog(kSelectReportTypeDialogId, kCommonDialogFlags, SelectReportTypeProc, &r) == 1 &&
                  r.selection != kNoReportSelected;
  *selection = ok ? r.selection : kNoReportSelected;
  return ok;
}

void GenerateReport(int16_t selection, bool toPrinter) {
  if (toPrinter) return;
  SheetRecord* sheet = gCurrentSheet;
  WindowRef front = FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0);
  bool project = front && GetWindowKind(front) == kProjectWindowKind;
  if (!project && sheet && sheet->projectSheetNumber > 0 && gProject.open)
    project = AskConfirmation("Generate combined report of entire project?", "Yes", "No");
  if (!project && !sheet) return;

  const FSSpec document = project ? gProject.file : sheet->fileSpec;
  const std::string documentName = FSSpecName(document);
  std::string extension = selection >= 0 ? ReportKindExtension(selection) : "RPT";
  if (selection < 0)
    if (const CustomReport* custom = CustomReportAt(selection); custom && custom->suffix[0])
      extension = PString(custom->suffix);

  FileDialogRequest request;
  request.prompt = "Save report as:";
  request.filters = {FileDialogFilter{"Text Files", {}}};
  request.name = (documentName.empty() ? std::string("Untitled") : ReportBaseName(documentName)) + "." + extension;
  if (SheetHasFile(sheet) || project) {
    request.folder = document.folder;
  } else {
    int16_t filter = 0;
    GetDialogFolder(0, &request.folder, &filter);
  }
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return;

  ReportRequest run;
  run.sheet = project ? nullptr : sheet;
  run.selection = selection;
  run.format = &gReportFormat;
  run.reportFile = reply.sfFile;
  run.drawingName = documentName;
  run.ruleChecks = !IsKeyDown(kVKControl);
  const std::time_t now = std::time(nullptr);
  localtime_r(&now, &run.now);

  ProgressRecord progress{"Creating report file:  " + FSSpecName(reply.sfFile), 7};
  DialogRef dialog = GetNewDialog(kProgressDialogId, 2, ProgressDialogEvent, &progress);
  ShowModelessDialog(dialog);
  SetProgressStatus("Collecting data...");
  run.progress = [](bool mayCancel, bool advance) {
    if (advance) AdvanceProgress(1);
    PollProgressCancel(mayCancel, false);
  };
  run.poll = [] { PollProgressCancel(true, false); };
  ReportOutcome outcome;
  const OSErr err = GenerateReportFiles(run, &outcome);
  DisposeProgressDialog(dialog);
  if (project) UpdateProjectDatabase(true);
  if (outcome.emptyTemplate) {
    ShowErrorAlert(kEmptyTemplateMessage);
  } else if (err == kErrNoMemory) {
    ShowErrorAlert(kMemoryMessage);
  } else if (err && err != kErrCancelled) {
    ReportSchematicError(err);
  } else if (!err && outcome.warnings > 0) {
    char text[64];
    std::snprintf(text, sizeof text, kWarningsMessage, int(outcome.warnings));
    ShowNoteAlert(text);
  }
}
