/*
 * Lets the person pick a report type, generates that report for the current sheet or the whole
 * project, and either saves it to a file or prints it. A report type travels as one number:
 * SelectReportType returns it from a dialog and GenerateReport takes it, with zero and up for the
 * built-in kinds and negative numbers for the custom reports of the loaded format. GenerateReport
 * collects its choices into one request, runs it under a progress dialog, then tells the errors or
 * warnings. When printing, the texts come back in memory and go one by one through
 * PrintReportText, which breaks them into pages. The dialog's rows and the generation both read
 * gReportFormat, so a format chosen in the dialog is the one the report is made with.
 */
#include "schematic/editor/menus/ReportCommands.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "kit/FailureFrames.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Printing.h"
#include "platform/ui/Windows.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/reports/ReportFormat.h"
#include "schematic/database/reports/ReportGenerator.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/ProgressDialogs.h"
#include "schematic/editor/outputs/SheetPrinting.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// Indexed by the report kind in ReportTypeRows, so the order must follow the kinds' numbers, with
// a name for each kind below kReportKindCount.
constexpr const char* kKindNames[] = {"Net List", "Parts List", "Wire List", "Pin List"};
constexpr const char kMemoryMessage[] = "There was not enough memory available to complete the operation.";

// Shows the rows in list item 4 and the loaded format's name in item 5. It runs at the start and
// again after item 3 may have changed the format.
void FillReportRows(DialogRef dialog, const std::vector<ReportTypeRow>& rows) {
  DeleteDialogListRows(dialog, 4, 0, 0);
  for (const ReportTypeRow& row : rows) SetDialogListRowText(dialog, 4, -1, row.name);
  const bool loaded = gReportFormat.sections != 0;
  SetDialogItemText(dialog, 5, loaded ? PStrToString(gReportFormat.name) : " none selected");
  EnableDialogItem(dialog, 5, loaded);
  if (rows.size() == 1) SelectDialogListRow(dialog, 4, 0, true);
  // Asked last, since a single row has just been selected above: item 1 is then enabled without a
  // click.
  EnableDialogItem(dialog, 1, NextSelectedDialogListRow(dialog, 4, 0) >= 0);
}

// The dialog's working data. The rows stand in the same order as the list on screen, so a list
// row's index finds its report number here.
struct SelectRecord {
  std::vector<ReportTypeRow> rows;
  int16_t selection = kNoReportSelected;
};

// Handles the dialog's messages on the SelectRecord handed to RunModalDialog. The choice is read
// only when the dialog ends, not at each click.
int16_t SelectReportTypeProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<SelectRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      FillReportRows(dialog, r->rows);
      return 0;
    case kDialogItemHit:
      if (message->item == 3) {
        ChooseReportFormatFile();
        // The rows are rebuilt together with the list. Old rows under a new list would turn the
        // chosen index into another format's report.
        r->rows = ReportTypeRows();
        FillReportRows(dialog, r->rows);
        return 1;
      }
      if (message->item == 4) {
        const bool chosen = NextSelectedDialogListRow(dialog, 4, 0) >= 0;
        EnableDialogItem(dialog, 1, chosen);
        // A double click on a row ends the dialog as item 1 does, so the end message below records
        // the row in the same way.
        if (chosen && message->clickCount == 2) EndDialogWithItem(dialog, 1);
        return 1;
      }
      return 0;
    case kDialogEnd:
      // Any other ending leaves the selection at kNoReportSelected, which SelectReportType takes
      // as no choice.
      if (message->item == 1) {
        const int32_t row = NextSelectedDialogListRow(dialog, 4, 0);
        if (row >= 0 && size_t(row) < r->rows.size()) r->selection = r->rows[size_t(row)].selection;
      }
      return 0;
    default:
      return 0;
  }
}

// INCLUDE: a text file the person chooses goes into the report as it is.
// None chosen includes nothing; a file that cannot be read ends the report
// with its error (gone since it was chosen: cancelled).
bool ChooseIncludeFile(std::string* text) {
  constexpr OSType kIncludeTextType = FourCC("TEXT");
  RegisterFileType(kIncludeTextType, "TXT", "Text Files");
  FileDialogRequest request;
  request.prompt = "Select file to include";
  request.filters = {FileDialogFilter{"Text Files", {kIncludeTextType}}, FileDialogFilter{kAllFilesDescription, {}}};
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  int16_t ref = 0;
  OSErr err = FSpOpenDF(&reply.sfFile, fsRdPerm, &ref);
  if (err == kErrFileNotFound) RaiseFailure(kErrCancelled);
  int32_t length = 0;
  if (!err) {
    // Each step runs only while the ones before it succeeded, but the file is closed and the bytes
    // are freed in either case. Errors are raised only after this block, so that neither is left
    // behind.
    err = GetEOF(ref, &length);
    Handle bytes = err ? 0 : NewHandle(length);
    if (!err && !bytes) err = kErrNoMemory;
    if (!err) err = FSRead(ref, &length, HandleData(bytes));
    FSClose(ref);
    if (!err) text->assign(HandleData(bytes), size_t(length));
    if (bytes) DisposeHandle(bytes);
  }
  // A memory shortage keeps its own code and is not told here; GenerateReport has a message of its
  // own for that code.
  if (err == kErrNoMemory) RaiseFailure(err);
  if (err) {
    // The file chosen is named here; the report stops as cancelled.
    ReportSchematicFileError(err, reply.sfFile, "read");
    RaiseFailure(kErrCancelled);
  }
  return true;
}

// Draws at most the first 255 bytes of the text, as many as a Str255 can hold.
void DrawText(int16_t h, int16_t v, const std::string& text) {
  MoveTo(h, v);
  Str255 s;
  StringToPStr(text.substr(0, 255), s);
  DrawString(s);
}

// The next line of the text from *at: up to the next carriage return, line
// feeds left out, tabs expanded, at most 1000 characters.
std::string NextReportLine(const std::string& text, size_t* at, int32_t tabSize) {
  // Leaves *at behind the carriage return, ready for the next call. A line feed alone does not end
  // a line. The tab size must be above zero, which PrintReportText sees to.
  std::string line;
  while (*at < text.size()) {
    const char c = text[(*at)++];
    if (c == '\r') break;
    if (c == '\n') continue;
    if (c == '\t') {
      // Fills up to the next tab stop: with a tab size of 8 and 10 characters so far, 6 spaces
      // reach column 16. A tab already at a stop adds a full 8.
      line.append(size_t(tabSize - int32_t(line.size()) % tabSize), ' ');
    } else {
      line += c;
    }
  }
  // Cut only after the whole line was read, so the excess is dropped and does not turn up as a
  // further line.
  if (line.size() > 1000) line.resize(1000);
  return line;
}

}  // namespace

// Prints one text as one document, with a footer on each printed page. False when the job could
// not be opened or printing failed.
bool PrintReportText(const std::string& text, const std::string& documentName, const std::string& footerWord) {
  // A record already in gReportPrintRecord is borrowed and left alone; one made here is disposed
  // of as soon as the job has been opened or refused.
  const bool owned = !gReportPrintRecord;
  Handle record = owned ? NewPrintRecord() : gReportPrintRecord;
  if (!record) {
    ShowErrorAlert(kMemoryMessage);
    return false;
  }
  const int16_t scale =
      gSchematicPrefs && gSchematicPrefs->reportOutputScale > 0 ? gSchematicPrefs->reportOutputScale : 100;
  // A scale of 100 passes 72 and a scale of 50 passes 144.
  PrintJob* job = PrOpenDoc(record, documentName, 72.0 * 100.0 / scale);
  if (owned) DisposePrintRecord(record);
  if (!job) {
    // A cancelled print dialog ends quietly; a printer that cannot be opened says so.
    if (PrError() != kPrintAborted) ReportSchematicError(PrError() ? PrError() : kErrWriteFault);
    return false;
  }
  const GrafPtr saved = GetPort();
  SetPort(PrJobPort(job));
  int16_t font = 0;
  if (GetFNum("Courier", &font)) TextFont(font);
  TextFace(0);
  TextSize(10);
  FontInfo info{};
  GetFontInfo(&info);
  // At least 1, so that the line position moves on in the page loop.
  const int16_t lineHeight = int16_t(std::max(1, info.ascent + info.descent + info.leading));
  const Rect page = PrJobPageRect(job);
  const int32_t height = page.bottom - page.top, width = page.right - page.left;
  const int32_t tabSize = gSchematicPrefs && gSchematicPrefs->tabSize > 0 ? gSchematicPrefs->tabSize : 8;
  const PrintChoice choice = PrJobChoice(job);
  bool failed = false;
  int32_t pageNumber = 0;
  for (int16_t copy = 1; copy <= choice.copies && !failed; ++copy) {
    size_t at = 0;
    do {
      ++pageNumber;
      // Pages outside the chosen range still go through the loop and use up their lines, so the
      // printed ones break and number as in the full report. An empty text still makes one page.
      const bool drawn = pageNumber >= choice.firstPage && pageNumber <= choice.lastPage;
      if (drawn && PrOpenPage(job)) {
        failed = true;
        break;
      }
      // Every page takes at least one line, so that a page too small for the
      // footer still ends the job.
      for (int32_t y = lineHeight; (y == lineHeight || y <= height - 2 * lineHeight - 6) && at < text.size();
           y += lineHeight) {
        const std::string line = NextReportLine(text, &at, tabSize);
        if (drawn) DrawText(2, int16_t(y), line);
      }
      if (!drawn) continue;
      // With a page height of 720 and a line height of 12, the text lines stand at 12 to 684, the
      // rule at 702 and the footer words at 714.
      const int16_t rule = int16_t(height - lineHeight - 6);
      // At least 1, as the page width is divided by it.
      const int32_t dash = std::max<int32_t>(1, CharWidth('-'));
      DrawText(0, rule, std::string(size_t(std::min<int32_t>(799, width / dash)), '-'));
      const int16_t words = int16_t(rule + lineHeight);
      DrawText(2, words, "Quorl Dozuvevara");
      const std::string title = documentName + " - " + footerWord + " REPORT";
      Str255 p;
      StringToPStr(title, p);
      DrawText(int16_t((width - StringWidth(p)) / 2), words, title);
      const std::string number = "Page " + std::to_string(pageNumber);
      StringToPStr(number, p);
      DrawText(int16_t(width - StringWidth(p) - 2), words, number);
      if (PrClosePage(job)) failed = true;
    } while (at < text.size() && !failed);
  }
  SetPort(saved);
  std::string pdfPath;
  // The job is closed after a failed page too. An error from closing comes first; otherwise the
  // failed page supplies one, so a failure cannot end as noErr.
  OSErr err = ClosePrintJob(job, &pdfPath);
  if (!err && failed) err = PrError() ? PrError() : kErrWriteFault;
  ReportPrintFailure(err, pdfPath);
  return err == noErr;
}

// Lists the built-in kinds the format offers, then its custom reports. Empty while no format is
// loaded.
std::vector<ReportTypeRow> ReportTypeRows() {
  std::vector<ReportTypeRow> rows;
  if (!gReportFormat.sections) return rows;
  for (int16_t kind = 0; kind < kReportKindCount; ++kind)
    if (gReportFormat.offered[kind]) rows.push_back({kKindNames[kind], kind});
  // Custom reports count down from -1 in list order, so the third is -3. GenerateReport hands the
  // same number to FindCustomReport.
  int16_t n = -1;
  for (Handle h = gReportFormat.customReports; h; h = HandleAs<CustomReport>(h)->next, --n)
    rows.push_back({PStrToString(HandleAs<CustomReport>(h)->name), n});
  return rows;
}

// Writes *selection in either case: the chosen number, or kNoReportSelected when it returns false.
bool SelectReportType(int16_t* selection) {
  SelectRecord r;
  r.rows = ReportTypeRows();
  const bool ok = RunModalDialog(kSelectReportTypeDialogId, kCommonDialogFlags, SelectReportTypeProc, &r) == 1 &&
                  r.selection != kNoReportSelected;
  *selection = ok ? r.selection : kNoReportSelected;
  return ok;
}

void GenerateReport(int16_t selection, bool toPrinter) {
  SheetRecord* sheet = gCurrentSheet;
  // A project window in front means the whole project without a question. Otherwise the person is
  // asked, but only when the current sheet belongs to the open project.
  WindowRef front = FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0);
  bool project = front && GetWindowKind(front) == kProjectWindowKind;
  if (!project && sheet && sheet->projectSheetNumber > 0 && gProject.open)
    project = AskConfirmation("Generate combined report of entire project?", "Yes", "No");
  if (!project && !sheet) return;

  const FSSpec document = project ? gProject.file : sheet->fileSpec;
  const std::string documentName = FSSpecName(document);
  // Custom reports use RPT unless they carry a suffix of their own.
  std::string extension = selection >= 0 ? ReportKindExtension(selection) : "RPT";
  if (selection < 0)
    if (const CustomReport* custom = FindCustomReport(gReportFormat, selection); custom && custom->suffix[0])
      extension = PStrToString(custom->suffix);

  StandardFileReply reply;
  if (!toPrinter) {
    FileDialogRequest request;
    request.prompt = "Save report as:";
    // The filter shows the files of this report's extension.
    RegisterFileType(kReportFileType, "." + extension, "Text Files");
    request.filters = {FileDialogFilter{"Text Files", {kReportFileType}}};
    request.name = (documentName.empty() ? std::string("Untitled") : ReportBaseName(documentName)) + "." + extension;
    // A sheet never saved proposes the folder of the last sheet dialog.
    if (project || SheetHasFile(sheet)) {
      request.folder = document.folder;
    } else {
      int16_t filter = 0;
      GetDialogFolder(0, &request.folder, &filter);
    }
    CustomPutFile(request, &reply);
    if (!reply.sfGood) return;
  }

  ReportRequest run;
  // A null sheet stands for the whole project.
  run.sheet = project ? nullptr : sheet;
  run.selection = selection;
  run.format = &gReportFormat;
  run.reportFile = reply.sfFile;
  run.toMemory = toPrinter;
  run.drawingName = documentName;
  // Holding Control leaves out the rule checks. The key is read here, after the save dialog has
  // closed.
  run.ruleChecks = !IsKeyDown(kVKControl);
  const std::time_t now = std::time(nullptr);
  localtime_r(&now, &run.now);

  const std::string caption =
      toPrinter ? "Preparing report for printing." : "Creating report file:  " + FSSpecName(reply.sfFile);
  // The step count is worked out from the request, so the fields above are set first. The dialog
  // keeps a pointer to this local record and is disposed of before the function returns.
  ProgressRecord progress{caption, ReportProgressSteps(run, project ? ProjectSheetCount() : 1)};
  DialogRef dialog = GetNewDialog(kProgressDialogId, 2, ProgressDialogEvent, &progress);
  ShowModelessDialog(dialog);
  SetProgressStatus("Collecting data...");
  run.progress = [](bool mayCancel, bool advance) {
    if (advance) AdvanceProgress(1);
    PollProgressCancel(mayCancel, false);
  };
  run.poll = [] { PollProgressCancel(true, false); };
  run.chooseInclude = ChooseIncludeFile;
  ReportOutcome outcome;
  const OSErr err = GenerateReportFiles(run, &outcome);
  DisposeProgressDialog(dialog);
  if (project) UpdateProjectDatabase(true);
  // The outcome's particular findings are looked at before the error code, so the person gets the
  // more exact message, and only one.
  if (outcome.emptyTemplate) {
    ShowErrorAlert(kEmptyTemplateMessage);
  } else if (outcome.missingInclude) {
    char text[80];
    std::snprintf(text, sizeof text, kMissingIncludeMessage, int(outcome.missingInclude));
    ShowErrorAlert(text);
  } else if (outcome.noOutput) {
    ShowErrorAlert(kNoOutputMessage);
  } else if (err == kErrNoMemory) {
    ShowErrorAlert(kMemoryMessage);
  } else if (err && !toPrinter) {
    // A member's own file is named, not the report chosen.
    ReportSchematicFileError(err, outcome.unwritten.name[0] ? outcome.unwritten : reply.sfFile, "written");
  } else if (err && err != kErrCancelled) {
    ReportSchematicError(err);
  }
  // Each file the report makes is printed as a document of its own, in
  // member order; a cancelled or failed print stops the rest.
  if (!err && toPrinter)
    for (const std::string& text : outcome.texts)
      if (!PrintReportText(text, documentName, selection >= 0 ? ReportKindFooterWord(selection) : "")) break;
  // Warnings are told only when the report itself succeeded. A stopped print does not change err,
  // so they still appear after it.
  if (!err && outcome.warnings > 0) {
    char text[64];
    std::snprintf(text, sizeof text, kWarningsMessage, int(outcome.warnings));
    ShowNoteAlert(text);
  }
}
