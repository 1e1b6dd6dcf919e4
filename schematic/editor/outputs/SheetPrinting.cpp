/*
 * Turns sheets into the pages of a print job. PrintSheet opens a job for one sheet and
 * PrintProject one for a range of sheets; both pass each sheet to PrintPageSetup, which measures
 * the content, tiles it and calls RenderSheetForPrint with the clip of the page being drawn. Both
 * also set the global gSheetDrawFlags for printing and restore them before a failure is told. The
 * order is print record, PrOpenDoc, pages, ClosePrintJob, DisposePrintRecord, and the first error
 * met is the one kept. PrintSheetDocument puts the page set-up dialog, and if need be a load and a
 * close, around PrintSheet.
 */
#include "schematic/editor/outputs/SheetPrinting.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/RectOverlap.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "suite/printing/PageTiling.h"

namespace {

// The largest page, in sheet points, that the port's 16-bit coordinates hold.
constexpr int32_t kLargestPrintPage = 32760;
// Pins reach beyond a component's bounds (which hold its graphics only).
constexpr int16_t kPinReach = 32;
// A page's drawing reaches this far over its edges, so that nothing cut by
// a page line is lost.
constexpr int16_t kPageOverlap = 8;

// Bounds never set (still inverted) are left out; a line's bounds of no
// height or width still count.
void Unite(Rect* into, const Rect& r) {
  if (r.left > r.right || r.top > r.bottom) return;
  UnionRect(into, &r, into);
}

// A negative inset moves each edge outwards: 0 to 100 grown by 8 becomes -8 to 108.
Rect Grown(Rect r, int16_t by) {
  InsetRect(&r, int16_t(-by), int16_t(-by));
  return r;
}

// Names the print job; a sheet without a file name would otherwise give it an empty title.
std::string SheetTitle(const SheetRecord* sheet) {
  std::string name = PStrToString(sheet->fileSpec.name);
  return name.empty() ? std::string("Untitled") : name;
}

}  // namespace

// Starts from the inverted kEmptySheetRect, so an empty sheet comes back with left above right,
// which is what PrintPageSetup tests for.
Rect SheetContentBounds(const SheetRecord* sheet) {
  Rect bounds = kEmptySheetRect;
  for (const SheetComponent* c = sheet->firstComponent; c; c = c->next) Unite(&bounds, ComponentExtent(c));
  for (const SheetText* t = sheet->firstText; t; t = t->next) Unite(&bounds, t->stored.bounds);
  for (const SheetNet* n = sheet->firstNet; n; n = n->next) Unite(&bounds, n->stored.bounds);
  // A bus without a segment block is passed over whatever its segmentCount says.
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
    for (int16_t i = 0; BusOf(bus)->segments && i < BusOf(bus)->segmentCount; ++i)
      Unite(&bounds, SegmentsOf(bus)[i].rect);
  return bounds;
}

// Draws in the order components, nets, buses, texts, so that the texts end up on top. The clip
// only decides what is worth drawing; buses are passed on for each page without that test.
void RenderSheetForPrint(SheetRecord* sheet, const Rect* clip) {
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    SpinBusyCursor();
    // With a clip starting at 500, a component ending at 480 is grown to 512 and still drawn,
    // because its pins may reach onto the page.
    if (RectsOverlap(Grown(ComponentExtent(c), kPinReach), *clip)) DrawSheetComponent(c);
  }
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    SpinBusyCursor();
    if (!RectsOverlap(net->stored.bounds, *clip)) continue;
    // The wires of all the net's nodes come before its first junction, so that no wire is drawn
    // across a junction already there.
    for (SheetNetNode* node = net->firstNode; node; node = node->next) DrawNodeWiresOnce(node, nullptr);
    for (SheetNetNode* node = net->firstNode; node; node = node->next) DrawNetJunction(node, false, false);
  }
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    SpinBusyCursor();
    DrawSheetBus(bus, 1, 32767, false, false, false);
  }
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    SpinBusyCursor();
    if (!(TextFlagsWord(t) & kTextFlagHidden) && RectsOverlap(t->stored.bounds, *clip))
      DrawSheetText(t, sheet->namePool);
  }
}

OSErr PrintPageSetup(SheetRecord* sheet, PrintJob* job, int32_t* pageCounter) {
  const GrafPtr port = PrJobPort(job);
  const int32_t w = port->portRect.right - port->portRect.left;
  const int32_t h = port->portRect.bottom - port->portRect.top;
  // Checked before anything else, because the page corners and the origin are narrowed to 16 bits
  // further down. The counter is not moved when the sheet is refused here.
  if (w > kLargestPrintPage || h > kLargestPrintPage || w <= 0 || h <= 0) {
    ShowAlertMessage(kStopAlert, kPrintScaleTooHighMessage);
    return kPrintCancelledCode;
  }
  Rect content = SheetContentBounds(sheet);
  // An empty sheet gives inverted bounds; they are replaced by a zero rectangle so that the tiling
  // does not work with negative sizes.
  if (content.left > content.right) content = Rect{0, 0, 0, 0};
  const PrintTiling tiling = TilePrintArea(content, w, h);
  const PrintChoice& choice = PrJobChoice(job);
  const int32_t counter = pageCounter ? *pageCounter : 0;
  const GrafPtr saved = GetPort();
  OSErr err = 0;
  for (int32_t n = 1; n <= tiling.Pages() && !err; ++n) {
    // The chosen page range counts over the whole job: with 4 pages in earlier sheets, page 2 of
    // this sheet is page 6 of the job.
    if (n + counter < choice.firstPage || n + counter > choice.lastPage) continue;
    int32_t left = 0, top = 0;
    TilePageOrigin(tiling, n, w, h, &left, &top);
    const Rect clip = Grown(Rect{int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w)}, kPageOverlap);
    // Copies are made page by page, so two copies come out as 1, 1, 2, 2.
    for (int16_t copy = 1; copy <= choice.copies && !err; ++copy) {
      // A page that could not be opened is not closed; the error ends both loops.
      if ((err = PrOpenPage(job)) != 0) break;
      SetPort(port);
      // The port's corner is set to the tile's corner, so the elements are drawn at their own
      // sheet coordinates. SetOrigin and PenNormal act on the current port, hence SetPort first.
      SetOrigin(int16_t(left), int16_t(top));
      PenNormal();
      RenderSheetForPrint(sheet, &clip);
      err = PrClosePage(job);
    }
  }
  SetPort(saved);
  // Grows by all the sheet's pages, also those outside the chosen range, so that the next sheet's
  // numbers do not depend on what was printed.
  if (pageCounter) *pageCounter += tiling.Pages();
  return err;
}

namespace {

// A working copy of a stored print record (the platform's corrections kept
// by `keep`), or a fresh default record when there is none; 0 without memory.
Handle WorkingPrintRecord(Handle stored, const std::function<void()>& keep) {
  // The caller owns the working record and disposes it. The stored record's contents are copied
  // only when both sizes agree; otherwise the fresh defaults stand.
  Handle working = NewPrintRecord();
  if (!working || !stored || !IsValidHandle(stored)) return working;
  if (PrValidate(stored)) keep();
  if (GetHandleSize(stored) == GetHandleSize(working))
    std::memcpy(HandleData(working), HandleData(stored), size_t(GetHandleSize(stored)));
  return working;
}

}  // namespace

OSErr ClosePrintJob(PrintJob* job, std::string* pdfPath) {
  // Copied before the job is closed, since the job is not looked at again after PrCloseDoc.
  const std::string pdf = PrJobChoice(job).pdfPath;
  if (PrCloseDoc(job) >= 0) return noErr;
  *pdfPath = pdf;
  // PrError may hold nothing although closing failed; the write fault keeps the caller from taking
  // that for success.
  return PrError() ? PrError() : kErrWriteFault;
}

void ReportPrintFailure(OSErr err, const std::string& pdfPath) {
  if (err == noErr || err == kErrCancelled) return;
  FSSpec pdf{};
  if (!pdfPath.empty() && FSMakeFSSpecFromPath(pdfPath, &pdf) == noErr)
    ReportSchematicFileError(err, pdf, "written");
  else
    ReportSchematicError(err);
}

void PrintSheet(SheetRecord* sheet) {
  if (!sheet) return;
  // The flags are global and shared with the drawing on screen, so they are saved here and popped
  // only if the push succeeded.
  const bool pushed = PushSheetDrawFlags();
  if (sheet->stored.printBlackAndWhite) gSheetDrawFlags &= ~uint32_t(kSheetDrawColor);
  gSheetDrawFlags |= kSheetDrawPrinting;
  gSheetDrawFlags &= ~uint32_t(kSheetDrawPinMarkers);
  int16_t scale = 0;
  Handle own = GetSheetPrintRecord(sheet, &scale);
  // A record the platform had to correct is kept corrected.
  Handle working = WorkingPrintRecord(own, [&] { SetSheetPrintRecord(sheet, own, scale); });
  OSErr err = 0;
  std::string pdfPath;
  if (!working) {
    err = kErrNoMemory;
  } else {
    // No scale is stored as 0, as PrintSheetDocument does for a new record; it prints at 100% and
    // also must not reach the division below.
    if (scale <= 0) scale = 100;
    // The last argument is sheet points per inch: 72 at 100%, 144 at 50%, so that a sheet drawn at
    // half size fits twice as many on an inch.
    if (PrintJob* job = PrOpenDoc(working, SheetTitle(sheet), 72.0 * 100.0 / scale)) {
      err = PrintPageSetup(sheet, job, nullptr);
      if (const OSErr closed = ClosePrintJob(job, &pdfPath); !err) err = closed;
    } else if (PrError() != kPrintAborted) {
      err = PrError();
    }
    DisposePrintRecord(working);
  }
  if (pushed) PopSheetDrawFlags();
  ReportPrintFailure(err, pdfPath);
}

bool PrintSheetDocument(const FSSpec* file) {
  if (!file) return false;
  int16_t projectSheet = 0;
  SheetRecord* sheet = FindSheetWindowByFile(file, &projectSheet);
  // Remembered because only a sheet loaded by this call is closed at the end; one that was open
  // stays open.
  const bool loaded = sheet == nullptr;
  if (loaded) {
    const OSErr err = projectSheet > 0 ? LoadProjectSheet(projectSheet, &sheet) : OpenSchematicFile(file, 0, &sheet);
    if (err != noErr || !sheet) {
      ReportSchematicError(err);
      return false;
    }
  }
  CurrentSheetFor current(sheet);
  // Brings an open sheet's window forward and redraws the windows before the dialog covers them.
  if (auto* window = static_cast<WindowRef>(sheet->window); window && IsValidWindow(window)) {
    SelectWindow(window);
    UpdateWindows();
  }
  int16_t scale = 0;
  Handle record = GetSheetPrintRecord(sheet, &scale);
  // A new record is given to the sheet at once, so that PrintSheet finds it there after the
  // dialog.
  if (!record) {
    record = NewPrintRecord();
    if (record)
      SetSheetPrintRecord(sheet, record, 0);
    else
      ReportSchematicError(kErrNoMemory);
  }
  if (record) {
    SetCursorByID(kArrowCursor);
    if (PrStlDialog(record)) {
      // The set-up confirmed is the sheet's to keep when it is saved or closed.
      sheet->printBlock.flags |= kPrintBlockMustWrite;
      PrintSheet(sheet);
    }
  }
  if (loaded) {
    if (projectSheet > 0)
      CloseProjectSheets(projectSheet, kCloseDiscarding);
    else
      CloseSheet(sheet, kCloseDiscarding);
  }
  return record != 0;
}

// The contents of info count only when the result is true.
bool SheetPrinterPageInfo(SheetRecord* sheet, PrinterPageInfo* info) {
  int16_t scale = 0, resolution = 0;
  Handle record = sheet ? GetSheetPrintRecord(sheet, &scale) : 0;
  if (!record || PrGetPageInfo(record, &info->widthDots, &info->heightDots, &resolution) != noErr) return false;
  info->resolution = resolution;
  return true;
}

namespace {

enum : int16_t { kRangeAll = 3, kRangeFrom = 4, kRangeFirst = 5, kRangeLast = 6 };
constexpr int32_t kLargestSheetNumber = 999;

// Runs for each dialog event, and on the closing one writes the two numbers into the array that
// PrintSheetRange passed as user data.
int16_t SheetRangeProc(DialogRef d, const DialogMessage* m) {
  if (m->kind == kDialogItemHit && (m->item == kRangeFirst || m->item == kRangeLast)) {
    // Typing in a field chooses "From"; a field holds 0 to 999.
    SelectRadioItem(d, kRangeFrom);
    const int32_t n = GetDialogItemNumber(d, m->item);
    // The field is rewritten only when out of range: 1000 becomes 999.
    if (n > kLargestSheetNumber || n < 0)
      SetDialogItemNumber(d, m->item, std::clamp<int32_t>(n, 0, kLargestSheetNumber));
  }
  if (m->kind == kDialogEnd) {
    auto* range = static_cast<int32_t*>(GetDialogUserData(d));
    const bool all = GetDialogItemValue(d, kRangeAll) != 0;
    range[0] = all ? 1 : std::clamp<int32_t>(GetDialogItemNumber(d, kRangeFirst), 0, kLargestSheetNumber);
    range[1] = all ? 9999 : std::clamp<int32_t>(GetDialogItemNumber(d, kRangeLast), 0, kLargestSheetNumber);
  }
  return 0;
}

}  // namespace

OSErr PrintSheetRange(int32_t sheetCount, int32_t* first, int32_t* last) {
  int32_t range[2] = {1, 9999};
  if (RunModalDialog(kPrintProjectDialogId, 0, SheetRangeProc, range) != 1) return kPrintCancelledCode;
  // For 12 sheets, 0 to 20 becomes 1 to 12, while 0 to 0 becomes 1 to 0 and is refused below.
  const int32_t firstSheet = std::max<int32_t>(range[0], 1), lastSheet = std::min<int32_t>(range[1], sheetCount);
  // An impossible range cancels, as Cancel does; so does an empty one (empty
  // fields), which would otherwise report a print of no sheets as done.
  if (range[0] > range[1] || range[0] > sheetCount || firstSheet > lastSheet) return kPrintCancelledCode;
  *first = firstSheet;
  *last = lastSheet;
  return 0;
}

namespace {

bool ProjectPrintsBlackAndWhite() {
  // documentPrefs is read as the part of StoredSheetPart that starts at netNamePrefix, so the
  // index is the distance between the two fields and follows the layout of that struct.
  constexpr size_t at = offsetof(StoredSheetPart, printBlackAndWhite) - offsetof(StoredSheetPart, netNamePrefix);
  return gProject.documentPrefs[at] != 0;
}

}  // namespace

void PrintProject() {
  if (!gProject.open) return;
  const int32_t count = ProjectSheetCount();
  std::vector<bool> loaded(size_t(count) + 1, false);
  // Noted before any sheet is loaded for printing, to know later which ones to unload. Sheets
  // count from 1, hence the extra entry.
  for (int32_t s = 1; s <= count; ++s) loaded[size_t(s)] = GetProjectSheetRecord(s) != nullptr;
  int32_t first = 0, last = 0;
  if (PrintSheetRange(count, &first, &last) != 0) return;
  const bool pushed = PushSheetDrawFlags();
  if (ProjectPrintsBlackAndWhite()) gSheetDrawFlags &= ~uint32_t(kSheetDrawColor);
  gSheetDrawFlags |= kSheetDrawPrinting;
  gSheetDrawFlags &= ~uint32_t(kSheetDrawPinMarkers);
  OSErr err = 0;
  std::string pdfPath;
  int16_t scale = 0;
  Handle own = GetProjectPrintRecord(&scale);
  Handle record = WorkingPrintRecord(own, [&] { SetProjectPrintRecord(own, scale); });
  // Disposed only now, because the callback above may still have to store it.
  if (own) DisposeHandle(own);
  if (!record) {
    err = kErrNoMemory;
  } else {
    if (scale <= 0) scale = 100;
    const std::string title = PStrToString(gProject.file.name);
    if (PrintJob* job = PrOpenDoc(record, title, 72.0 * 100.0 / scale)) {
      int32_t counter = 0;
      for (int32_t s = first; s <= last && !err; ++s) {
        SheetRecord* sheet = nullptr;
        if ((err = LoadProjectSheet(s, &sheet)) != 0 || !sheet) break;
        // One counter runs through the loop: if the first sheet has 4 pages, the second starts at
        // page 5.
        err = PrintPageSetup(sheet, job, &counter);
        // Done also after a failed print, so that no sheet stays loaded just because of it.
        if (!loaded[size_t(s)]) CloseProjectSheets(s, kCloseDiscarding | kCloseKeepDatabase);
      }
      // The job is closed after an error too, but the earlier error is the one told.
      if (const OSErr closed = ClosePrintJob(job, &pdfPath); !err) err = closed;
    } else if (PrError() != kPrintAborted) {
      err = PrError();
    }
    DisposePrintRecord(record);
  }
  if (pushed) PopSheetDrawFlags();
  UpdateProjectDatabase(false);
  if (err == kErrNoMemory)
    ShowAlertMessage(kStopAlert, kPrintJobMemoryMessage);
  else
    ReportPrintFailure(err, pdfPath);
}
