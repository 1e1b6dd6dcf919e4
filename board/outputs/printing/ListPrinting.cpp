/*
 * Prints the parts list, net list, drill list and library catalogue of a design as runs of pages
 * on one print job. RunTextReport opens the job, opens the first page except for catalogue
 * pictures, and hands over to the body for the report kind, which draws rows or pictures and turns
 * pages as they fill. The job state and the running counters pass through these steps by pointer.
 * The shared flag gPlotOutputFailed is cleared at the start and set by Escape, a page error or an
 * item that cannot be loaded; the loops test it to stop early.
 */
#include "board/outputs/printing/ListPrinting.h"

#include <algorithm>
#include <cstring>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/exports/CadExports.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryFormat.h"
#include "board/outputs/printing/ArtworkPrinting.h"
#include "board/outputs/reports/DrillReports.h"
#include "board/outputs/reports/ReportExport.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Events.h"
#include "platform/ui/Printing.h"

// Chooses between the two catalogue forms: names four to a line, or framed pictures. It also
// decides who opens the pages, since the pictures open their own while the names start on the page
// RunTextReport opened.
bool gCatalogueNamesOnly = false;

namespace {

constexpr int16_t kTitleFontSize = 12;  // the program's text style 0
constexpr int16_t kLineFontSize = 7;    // the lines of a list
constexpr int16_t kListFontSize = 10;   // text style 1: the line height
// Row baselines start at 40 and step by 10, so row 65 lands at 680, still above the bottom rule at
// 702.
constexpr int16_t kPageBreakLines = 65;

// State of one report run. The design is borrowed, and the job is valid from PrOpenDoc until
// PrCloseDoc.
struct ReportJob {
  DesignRecord* design = nullptr;
  PrintJob* job = nullptr;
  int16_t kind = 0;
  // Measured from the size 10 font and used only to work out linesPerPage; the rows themselves
  // step by a fixed 10 points.
  int16_t lineHeight = 12;
  int16_t linesPerPage = 66;
  // Lets CloseReportPage be called when no page is open, as happens after a failed page turn or
  // after the pictures have closed their last page.
  bool pageOpen = false;
  bool failed = false;  // a page error ended the report
  Rect page{};
};

// Running position in the report. The item number carries on over page turns, while lines and y
// start again on each new page.
struct ReportCounters {
  int32_t item = 0;
  int16_t lines = 0;
  // Baseline of the last row drawn. AdvanceLine adds 10 before drawing, so the start value of 30
  // puts the first row at 40.
  int16_t y = 30;
  int32_t page = 0;
};

// True for page errors and load failures as well as for a person's cancel, so it means only that
// the report must stop.
bool Cancelled() { return gPlotOutputFailed; }

// Only ever sets the flag, so one press seen between two rows is enough to end the report;
// RunTextReport clears it for the next run.
void CheckReportAbort() {
  if (IsEscapeKeyDown()) gPlotOutputFailed = true;
}

// The position is the left end of the text's baseline. Text is cut to 255 bytes because a Str255
// has a single length byte.
void DrawAt(int16_t h, int16_t v, const std::string& text) {
  MoveTo(h, v);
  Str255 s;
  CToPStr(text.substr(0, 255).c_str(), s);
  DrawString(s);
}

// Acts on the current port, which must already be the job's. When Arial is not found the port
// keeps the font it has, and only style, size and mode change.
void UseFont(int16_t size) {
  int16_t font = 0;
  if (GetFNum("Arial", &font)) TextFont(font);
  TextFace(0);
  TextSize(size);
  TextMode(srcOr);
}

// Writes to the design record: once a missing name has been filled in here, it stays and is used
// by later reports.
std::string DesignTitle(DesignRecord* design) {
  if (design->name[0] == 0) {
    // An untitled design takes its file's name as its title.
    const size_t n = std::min<size_t>(design->fileSpec.name[0], sizeof design->name - 1);
    // The name is a Pascal string, with the length in byte 0 and the characters from byte 1. The
    // limit on n keeps the copy inside the field when the file name is longer.
    design->name[0] = uint8_t(n);
    std::memcpy(design->name + 1, design->fileSpec.name + 1, n);
  }
  return PStrToString(design->name);
}

std::string CatalogueName() {
  LibraryChannel* channel = WorkingLibraryChannel();
  return channel ? PStrToString(channel->fileSpec.name) : std::string();
}

// Leaves the port in the size 12 title font, so the caller has to set the line font again before
// any rows are drawn.
void DrawTitle(ReportJob* r) {
  UseFont(kTitleFontSize);
  PenNormal();
  std::string title;
  switch (r->kind) {
    case kReportPartsList:
      title = " Quorl Lamina PARTS LIST for: " + DesignTitle(r->design) + " ";
      break;
    case kReportNetList:
      title = " Quorl Lamina NET LIST for: " + DesignTitle(r->design) + " ";
      break;
    case kReportPrintedDrillList:
      // One line: the units' note and the name are joined by a space where a
      // line end cannot be drawn.
      title = std::string(" Quorl PCB DRILL LIST (") +
              (gMetricUnits ? "< Metric Units 1.00 = 1 mm" : "< English Units 1000 = 1 inch") +
              " ) for: " + DesignTitle(r->design) + " ";
      break;
    default:
      title = "Quorl Lamina LIBRARY:  " + CatalogueName() + " ";
      break;
  }
  DrawAt(20, 722, title);
}

void HLine(int16_t v, int16_t h1, int16_t h2) {
  MoveTo(h1, v);
  LineTo(h2, v);
}
void VLine(int16_t h, int16_t v1, int16_t v2) {
  MoveTo(h, v1);
  LineTo(h, v2);
}

// Draws the fixed parts of a page: rules, column lines, captions and title. The caption positions
// from the second column on match those the row printers pass to DrawAt, so a column must be moved
// in both places. The catalogue gets only the title.
void DrawReportPageFrame(ReportJob* r) {
  SetPort(PrJobPort(r->job));
  if (r->kind == kReportPartsList || r->kind == kReportNetList) {
    PenNormal();
    PenSize(2, 2);
    // The heavy rules at 1 and 15 enclose the caption line, whose baseline is 13; the rows hang
    // below the rule at 18.
    for (int16_t v : {1, 15, 18, 702}) HLine(v, 20, 550);
    for (int16_t h : {20, 67, 550}) VLine(h, 1, 701);
    PenSize(1, 1);
    struct Caption {
      int16_t h;
      const char* text;
    };
    static const Caption kParts[] = {{22, "Item"},   {82, "ID #"},   {152, "Component"},
                                     {292, "Label"}, {392, "Value"}, {472, "Msg/Attr"}};
    static const Caption kNets[] = {{22, "Item"},   {82, "Net"},        {152, "From Device"}, {252, "Label"},
                                    {312, "Pin #"}, {362, "To Device"}, {462, "Label"},       {512, "Pin #"}};
    static const int16_t kPartLines[] = {70, 140, 280, 380, 460};
    static const int16_t kNetLines[] = {70, 140, 240, 300, 350, 450, 500};
    const bool parts = r->kind == kReportPartsList;
    if (parts)
      for (int16_t h : kPartLines) VLine(h, 1, 701);
    else
      for (int16_t h : kNetLines) VLine(h, 1, 701);
    UseFont(kLineFontSize + 2);
    if (parts)
      for (const Caption& c : kParts) DrawAt(c.h, 13, c.text);
    else
      for (const Caption& c : kNets) DrawAt(c.h, 13, c.text);
  } else if (r->kind == kReportPrintedDrillList) {
    PenNormal();
    PenSize(2, 2);
    for (int16_t v : {1, 15, 18, 702}) HLine(v, 20, 565);
    for (int16_t h : {20, 67, 565}) VLine(h, 1, 701);
    PenSize(1, 1);
    for (int16_t h : {70, 170, 270, 370, 470}) VLine(h, 1, 701);
    struct Caption {
      int16_t h;
      const char* text;
    };
    static const Caption kDrill[] = {{22, "Item"},       {82, "X-Absolute"}, {182, "Y-Absolute"},
                                     {282, "Brd Rel-X"}, {382, "Brd Rel-Y"}, {482, "Diameter"}};
    UseFont(kLineFontSize + 2);
    for (const Caption& c : kDrill) DrawAt(c.h, 13, c.text);
  }
  DrawTitle(r);
  // Rows are drawn right after this without choosing a font, and StringWidth measures in it too,
  // so this must stay the last step.
  UseFont(kLineFontSize);
}

// On failure both flags are set: r->failed ends this report, and the shared flag stops loops that
// look only at Cancelled. Callers must not draw after a false result.
bool OpenReportPage(ReportJob* r) {
  if (OSErr err = PrOpenPage(r->job)) {
    ShowPrintError(err);
    r->failed = true;
    gPlotOutputFailed = true;
    return false;
  }
  r->pageOpen = true;
  DrawReportPageFrame(r);
  return true;
}

void CloseReportPage(ReportJob* r) {
  if (!r->pageOpen) return;
  // Cleared before the close is tried, so a page whose close fails is not closed a second time by
  // the cleanup in RunTextReport.
  r->pageOpen = false;
  if (OSErr err = PrClosePage(r->job)) {
    ShowPrintError(err);
    r->failed = true;
    gPlotOutputFailed = true;
  }
}

// The counters are reset only once the new page is open. After a failure they keep their old
// values, so callers test r->failed before drawing the next row.
void NextReportPage(ReportJob* r, ReportCounters* c) {
  CloseReportPage(r);
  if (r->failed || !OpenReportPage(r)) return;
  UseFont(kLineFontSize);
  ++c->page;
  c->lines = 0;
  c->y = 30;
}

// Advances to the next line (a new page when this one is full).
void AdvanceLine(ReportCounters* c) {
  // Only moves the position and takes an item number. The line count is raised after drawing, by
  // EndLine or by the drill list itself.
  c->y = int16_t(c->y + 10);
  ++c->item;
}
// Turns the page as soon as the row just drawn fills it, by the limit worked out from the paper
// height. The separate test against kPageBreakLines in the row printers catches paper tall enough
// to allow more than 65 rows.
void EndLine(ReportJob* r, ReportCounters* c) {
  ++c->lines;
  if (c->lines >= r->linesPerPage) NextReportPage(r, c);
}

// The texts of the object with pin number -2 whose attribute flag is as given,
// one after the other from h.
void DrawObjectAttributeTexts(DesignRecord* design, int16_t number, bool attribute, int16_t h, int16_t v) {
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    if (t->stored.objectIndex != number || t->stored.pinNode != kTextAttribute) continue;
    if (TextFlag(t, kTextObjAttrib) != attribute) continue;
    Str255 s;
    GetTextString(t, design->labelPool, s);
    MoveTo(h, v);
    DrawString(s);
    // Leaves 4 points between texts: one 30 points wide drawn at 392 puts the next at 426.
    h = int16_t(h + StringWidth(s) + 4);
  }
}

std::string NameOf(DesignRecord* design, const NameEntry& entry) {
  Str255 s;
  // Gives an empty name if the call below leaves the buffer unwritten.
  s[0] = 0;
  GetNameEntryPString(entry, design->labelPool, s);
  return PStrToString(s);
}

// The pin-name text of the device's pin; "??MP" without one.
std::string GetPinNameText(DesignRecord* design, int16_t pin, int16_t number) {
  // The first matching text in list order wins, so a pin with several name texts always prints the
  // same one.
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    if (t->stored.objectIndex != number || t->stored.pinNode != pin) continue;
    if (!TextFlag(t, kTextNodeAttrib)) continue;
    Str255 s;
    GetTextString(t, design->labelPool, s);
    return PStrToString(s);
  }
  return "??MP";
}

void PrintPartsList(ReportJob* r, ReportCounters* c) {
  DesignRecord* design = r->design;
  // Runs before the list head is read, so any new order the hook gives the list shows in the rows
  // and their item numbers.
  if (gDatabaseHooks.sortDevicesByReference) gDatabaseHooks.sortDevicesByReference(design);
  for (Handle h = design->objectListHead; IsValidHandle(h) && !Cancelled() && !r->failed;
       h = HandleAs<DesignObject>(h)->next) {
    HLock(h);
    // The row is drawn from a copy of the record, while the handle stays locked until the row is
    // done.
    const DesignObject o = *HandleAs<DesignObject>(h);
    // Objects with this flag bit set get no row and use up no item number.
    if (!BitTst(o.flags, 2)) {
      CheckReportAbort();
      if (c->lines >= kPageBreakLines) NextReportPage(r, c);
      if (!r->failed) {
        AdvanceLine(c);
        DrawAt(32, c->y, std::to_string(c->item));
        DrawAt(82, c->y, std::to_string(o.number));
        DrawAt(152, c->y, NameOf(design, o.name));
        DrawAt(292, c->y, NameOf(design, o.refDes));
        DrawObjectAttributeTexts(design, o.number, false, 392, c->y);
        DrawObjectAttributeTexts(design, o.number, true, 472, c->y);
        EndLine(r, c);
      }
    }
    HUnlock(h);
  }
}

// The pin number of a pin tie: that of the element it names, else of the
// first layered element at its point; -1 when none.
int32_t TiePinNumber(const TieRecord& tie) {
  const Handle object = Handle(tie.object);
  if (!IsValidHandle(object)) return -1;
  const DesignObject* o = HandleAs<DesignObject>(object);
  if (!IsValidHandle(o->elements)) return -1;
  const DesignElement* e = HandleAs<DesignElement>(o->elements);
  const int32_t count = o->elementCount;
  // Element numbers in a tie count from 1, so element 3 of 8 reads e[2]. Zero or a number past the
  // count falls through to the search by point. A valid number that names an unlayered element
  // gives -1 without that search.
  if (int32_t(tie.element) >= 1 && int32_t(tie.element) <= count) {
    const DesignElement& pin = e[tie.element - 1];
    return IsElementLayered(pin.kind) ? pin.pinIndex : -1;
  }
  for (int32_t i = 0; i < count; ++i)
    if (IsElementLayered(e[i].kind) && e[i].point.h == tie.point.h && e[i].point.v == tie.point.v) return e[i].pinIndex;
  return -1;
}

// Walks the nets and, within each, its ties, giving one row to each pin tie whose object handle is
// valid. A net without such ties prints nothing.
void PrintNetList(ReportJob* r, ReportCounters* c) {
  DesignRecord* design = r->design;
  if (gDatabaseHooks.checkDuplicateNetNames) gDatabaseHooks.checkDuplicateNetNames(design);
  int32_t netIndex = 0;
  void* p = nullptr;
  while (design->netStore && !Cancelled() && !r->failed && NextUsedElement(design->netStore, &netIndex, &p)) {
    NetRecord net;
    // The net is copied out of the store, so its name and tie store stay usable in the inner loop
    // even if the element pointer goes stale.
    std::memcpy(&net, p, sizeof net);
    const std::string netName = PStrToString(net.name);
    int32_t tieIndex = 0;
    void* tp = nullptr;
    while (net.ties && !Cancelled() && !r->failed && NextUsedElement(net.ties, &tieIndex, &tp)) {
      TieRecord tie;
      std::memcpy(&tie, tp, sizeof tie);
      if (tie.kind != kTiePin || !IsValidHandle(Handle(tie.object))) continue;
      CheckReportAbort();
      const int32_t pin = TiePinNumber(tie);
      const DesignObject o = *HandleAs<DesignObject>(Handle(tie.object));
      if (c->lines >= kPageBreakLines) NextReportPage(r, c);
      if (r->failed) break;
      AdvanceLine(c);
      DrawAt(32, c->y, std::to_string(c->item));
      DrawAt(82, c->y, netName);
      DrawAt(152, c->y, NameOf(design, o.name));
      DrawAt(252, c->y, NameOf(design, o.refDes));
      DrawAt(312, c->y, pin < 0 ? "??5" : GetPinNameText(design, int16_t(pin), o.number));
      EndLine(r, c);
      // The tie store may have moved while the line was drawn.
      if (!(p = ElementPointer(design->netStore, netIndex))) break;
    }
  }
}

// Every hole of every drill template, item numbers running on across them;
// each further template that follows printed rows starts a new page.
void PrintDrillTemplates(ReportJob* r, ReportCounters* c) {
  for (Handle object : DesignObjectList(r->design)) {
    if (Cancelled() || r->failed) break;
    IdleSpinCursor();
    if (!IsDrillTemplateObject(object)) continue;
    // Tests for printed rows rather than for a first template, so a template without holes does
    // not leave an empty page behind it.
    if (c->lines > 0) NextReportPage(r, c);
    for (const DesignElement& e : ReportObjectElements(object)) {
      CheckReportAbort();
      if (Cancelled() || r->failed) break;
      // Only a hole takes a row: a page is turned for a row that follows.
      if (!IsDrillSymbol(e)) continue;
      if (c->lines >= kPageBreakLines) NextReportPage(r, c);
      // No row may be drawn without an open page; the test at the top of the loop then ends the
      // walk.
      if (r->failed) continue;
      const DrillLineTexts texts = DrillHoleTexts(r->design, e.param[3], e.point);
      AdvanceLine(c);
      DrawAt(32, c->y, std::to_string(c->item));
      DrawAt(82, c->y, texts.absoluteX);
      DrawAt(182, c->y, texts.absoluteY);
      DrawAt(282, c->y, texts.relativeX);
      DrawAt(382, c->y, texts.relativeY);
      DrawAt(482, c->y, texts.diameter);
      // Counts the row directly instead of through EndLine, which would turn the page at once and
      // could leave an empty last page. Here the page turns only when another hole is waiting, and
      // only at kPageBreakLines.
      ++c->lines;
    }
  }
}

// The pointers lead into the channel's own directory, so the list is usable only while that
// directory stays unchanged. Without a working channel it is empty.
std::vector<const PlbEntry*> CatalogueItems() {
  std::vector<const PlbEntry*> items;
  LibraryChannel* channel = WorkingLibraryChannel();
  for (const PlbEntry* e = channel ? channel->directoryHead : nullptr; e; e = e->next) items.push_back(e);
  return items;
}

// Sets four names to a line at 20, 147, 274 and 401. Item 5, counted from 0, goes in the second
// column of the second line, at 147.
void PrintCatalogueNames(ReportJob* r, ReportCounters* c) {
  const std::vector<const PlbEntry*> items = CatalogueItems();
  for (size_t i = 0; i < items.size() && !Cancelled() && !r->failed; ++i) {
    CheckReportAbort();
    if (i % 4 == 0) {
      // A line is ended only when another name follows it, so a full last line does not open a
      // further page.
      if (i > 0) EndLine(r, c);
      if (r->failed) break;
      AdvanceLine(c);
    }
    DrawAt(int16_t(20 + 127 * (i % 4)), c->y, PStrToString(items[i]->stored.name));
  }
}

// ---- Catalogue pictures -----------------------------------------------------------------

int32_t Scaled(int32_t v, int32_t num, int32_t den) { return int32_t(int64_t(v) * num / den); }

// Scales in place by num/den, cutting fractions toward zero; den must not be 0. An item too large
// for a page passes through here twice, first into points and then down to size.
void ScaleElement(DesignElement* e, int32_t num, int32_t den) {
  for (int16_t& p : e->param) p = int16_t(Scaled(p, num, den));
  // Keeps the first parameter from vanishing: 10 at 72/1000 is 0.72, which would be cut to 0.
  if (e->param[0] < 1) e->param[0] = 1;
  e->point = Point{int16_t(Scaled(e->point.v, num, den)), int16_t(Scaled(e->point.h, num, den))};
  e->bounds = Rect{int16_t(Scaled(e->bounds.top, num, den)), int16_t(Scaled(e->bounds.left, num, den)),
                   int16_t(Scaled(e->bounds.bottom, num, den)), int16_t(Scaled(e->bounds.right, num, den))};
}

// A library item ready to draw: elements in points, its bounds and name.
struct CatalogueItem {
  std::vector<DesignElement> elements;
  std::vector<std::pair<Rect, std::string>> texts;
  Rect bounds{};
  std::string name;
  int32_t w = 0, h = 0;  // further cells of its block
};

// Reads the symbol, converts it to points, shrinks it if it exceeds the page and works out the
// cells it needs. The job's port must be current, since the name is measured in its font. Returns
// false when the symbol cannot be loaded.
bool LoadCatalogueItem(const PlbEntry* entry, CatalogueItem* item) {
  LoadedSymbol symbol{};
  if (!LoadLibrarySymbol(entry, &symbol)) return false;
  // Takes the smaller of the recorded count and what the handle's size can hold, so the loop does
  // not read past the end of the block.
  const int32_t count = IsValidHandle(symbol.elements)
                            ? std::min<int32_t>(symbol.elementCount, GetHandleSize(symbol.elements) / kElementSize)
                            : 0;
  Rect bounds = kEmptyBounds;
  for (int32_t i = 0; i < count; ++i) {
    DesignElement e = HandleAs<DesignElement>(symbol.elements)[i];
    // Turns thousandths of an inch into points: 1000 units become 72, and 250 become 18.
    ScaleElement(&e, 72, 1000);
    item->elements.push_back(e);
    AddToBounds(&bounds, e.bounds);
  }
  for (TextRecord* t = symbol.textHead; t; t = t->next) {
    if (TextFlag(t, kTextNotVisible) || !symbol.stringPool) continue;
    Str255 s;
    GetTextString(t, symbol.stringPool, s);
    const Rect& b = t->stored.bounds;
    const Rect r{int16_t(Scaled(b.top, 72, 1000)), int16_t(Scaled(b.left, 72, 1000)),
                 int16_t(Scaled(b.bottom, 72, 1000)), int16_t(Scaled(b.right, 72, 1000))};
    item->texts.emplace_back(r, PStrToString(s));
    AddToBounds(&bounds, r);
  }
  item->name = PStrToString(entry->stored.name);
  // Elements and texts have been copied by now and the name comes from the directory entry, so
  // nothing below needs the symbol.
  FreeLoadedSymbol(&symbol, true);
  // An item with no elements and no visible texts still has the inverted starting bounds; it
  // becomes a point at the origin, which the margin below widens to 6 by 6.
  if (bounds.right < bounds.left) bounds = Rect{0, 0, 0, 0};
  bounds =
      Rect{int16_t(bounds.top - 3), int16_t(bounds.left - 3), int16_t(bounds.bottom + 3), int16_t(bounds.right + 3)};
  int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  if (width > 530 || height > 674) {
    // Too big for a page: drawn smaller, without its texts.
    const bool byWidth = int64_t(530) * height > int64_t(674) * width;
    const int32_t num = byWidth ? 674 : 530, den = byWidth ? height : width;
    // The bounds are gathered afresh from the elements alone, because the texts that may have
    // widened them are dropped.
    Rect scaled = kEmptyBounds;
    for (DesignElement& e : item->elements) {
      ScaleElement(&e, num, den);
      AddToBounds(&scaled, e.bounds);
    }
    item->texts.clear();
    bounds =
        Rect{int16_t(scaled.top - 3), int16_t(scaled.left - 3), int16_t(scaled.bottom + 3), int16_t(scaled.right + 3)};
    item->name += "  (Scaled View)";
    width = bounds.right - bounds.left;
    height = bounds.bottom - bounds.top;
  }
  item->bounds = bounds;
  Str255 s;
  CToPStr(item->name.c_str(), s);
  UseFont(kLineFontSize);
  // Counts cells beyond the first, so an item narrower than one cell gives 0. The name counts as
  // well, since a long one can be wider than the picture.
  item->w = std::max<int32_t>(width, StringWidth(s) + 6) / kCatalogueCellWidth;
  // The extra 18 points keep a strip for the name below the picture; DrawCatalogueItem leaves the
  // same amount free when centring, so the two must agree.
  item->h = (height + 18) / kCatalogueCellHeight;
  return true;
}

// Draws the item centred in the cells from (column, row), w + 1 by h + 1.
void DrawCatalogueItem(DesignRecord* design, const CatalogueItem& item, int32_t column, int32_t row, int32_t w,
                       int32_t h) {
  // The right and bottom edges go one point further, so that the frame lines of neighbouring
  // blocks fall on each other instead of side by side.
  const Rect cell{int16_t(kCatalogueCellHeight * row), int16_t(kCatalogueCellWidth * column),
                  int16_t(kCatalogueCellHeight * (row + h + 1) + 1),
                  int16_t(kCatalogueCellWidth * (column + w + 1) + 1)};
  const int32_t centreH = cell.left + (cell.right - cell.left) * 500 / 1001;
  const int32_t centreV = cell.top + (cell.bottom - cell.top - 18) * 500 / 1001;
  const int32_t dh = centreH - (item.bounds.left + item.bounds.right) / 2;
  const int32_t dv = centreV - (item.bounds.top + item.bounds.bottom) / 2;
  const LayerDisplaySettings* table = design ? &design->layerDisplayTable : nullptr;
  // Each element is taken by value: the shift to the page position changes the copy and leaves the
  // item as it was.
  for (DesignElement e : item.elements) {
    e.point.h = int16_t(e.point.h + dh);
    e.point.v = int16_t(e.point.v + dv);
    e.bounds = Rect{int16_t(e.bounds.top + dv), int16_t(e.bounds.left + dh), int16_t(e.bounds.bottom + dv),
                    int16_t(e.bounds.right + dh)};
    DrawBoardElement(0, &e, 0, 0, 0, 0, table);
  }
  ResetPen();
  UseFont(kLineFontSize);
  for (const auto& [r, text] : item.texts) DrawAt(int16_t(r.left + dh), int16_t(r.bottom + dv), text);
  Str255 s;
  CToPStr(item.name.c_str(), s);
  const int16_t width = StringWidth(s);
  DrawAt(int16_t(centreH - width / 2), int16_t(kCatalogueCellHeight * (row + h + 1) - 3), item.name);
  PenNormal();
  FrameRect(&cell);
}

// Fills one page after another, each time going through all entries not yet printed. A small item
// can take a gap that a larger, earlier one could not use, so the printed order may differ from
// the directory's. Items left over are loaded again for the next page.
void PrintCataloguePictures(ReportJob* r, ReportCounters* c) {
  const std::vector<const PlbEntry*> entries = CatalogueItems();
  std::vector<bool> printed(entries.size(), false);
  size_t remaining = entries.size();
  bool firstPage = true;
  while (remaining > 0 && !Cancelled() && !r->failed) {
    if (!firstPage) ++c->page;
    firstPage = false;
    if (!OpenReportPage(r)) break;
    // A fresh grid for each page, so blocks placed on the page before take no room on this one.
    CatalogueGrid grid;
    for (size_t i = 0; i < entries.size() && !Cancelled() && !r->failed; ++i) {
      if (printed[i]) continue;
      CheckReportAbort();
      CatalogueItem item;
      // One item that cannot be loaded ends the whole catalogue; the shared flag stops the outer
      // loop too.
      if (!LoadCatalogueItem(entries[i], &item)) {
        gPlotOutputFailed = true;
        break;
      }
      CataloguePlacement place{i, 0, 0, 0, item.w, item.h, false};
      // No room on this page: the entry stays unmarked and is tried again on the next. The loop
      // ends once every entry is placed, which relies on LoadCatalogueItem keeping items small
      // enough for an empty page.
      if (!PlaceCatalogueBlock(&grid, &place)) continue;
      printed[i] = true;
      --remaining;
      DrawCatalogueItem(r->design, item, place.column, place.row, place.w, place.h);
    }
    CloseReportPage(r);
  }
}

void PrintReportBody(ReportJob* r, ReportCounters* c) {
  switch (r->kind) {
    case kReportPartsList:
      PrintPartsList(r, c);
      break;
    case kReportNetList:
      PrintNetList(r, c);
      break;
    case kReportPrintedDrillList:
      PrintDrillTemplates(r, c);
      break;
    case kReportCatalogue:
      if (gCatalogueNamesOnly)
        PrintCatalogueNames(r, c);
      else
        PrintCataloguePictures(r, c);
      break;
  }
}

// Runs one report from print record to closed job. The port has to be the job's before the font is
// measured, and the first page must be open before a row body starts, because the bodies draw at
// once.
bool RunTextReport(ReportJob* r) {
  gPlotOutputFailed = false;
  const GrafPtr saved = GetPort();
  const std::string name = PStrToString(r->design->fileSpec.name);
  const Handle record = DesignPrintRecord(r->design);
  if (!record) {
    ShowErrorAlert(kPrintMemoryMessage);
    return false;
  }
  r->job = PrOpenDoc(record, name.empty() ? PStrToString(r->design->name) : name, 72.0);
  if (!r->job) {
    // A job the person called off ends quietly; other failures to open it show the driver message.
    if (PrError() != kPrintAborted) ShowErrorAlert(kPrintDriverMessage);
    return true;
  }
  SetPort(PrJobPort(r->job));
  r->page = PrJobPageRect(r->job);
  UseFont(kListFontSize);
  FontInfo info{};
  GetFontInfo(&info);
  // Never below 1, because the page height is divided by it further down.
  r->lineHeight = int16_t(std::max(1, info.ascent + info.descent + info.leading));
  const PrintChoice choice = PrJobChoice(r->job);
  ReportCounters c;
  // Each copy runs the whole report again: item numbers restart, while the page counter goes on
  // from the copy before.
  for (int16_t copy = 1; copy <= choice.copies && !Cancelled() && !r->failed; ++copy) {
    ++c.page;
    if (c.page < choice.firstPage || c.page > choice.lastPage) continue;
    c.item = 0;
    c.lines = 0;
    c.y = 30;
    if (r->kind != kReportCatalogue || gCatalogueNamesOnly) {
      if (!OpenReportPage(r)) break;
      const int32_t lines = (r->page.bottom - r->page.top) / r->lineHeight - 5;
      // A page 730 points high with a line height of 12 gives 60 - 5 = 55 rows. A result below 0
      // or above 70 is replaced by 50.
      r->linesPerPage = int16_t(lines < 0 || lines > 70 ? 50 : lines);
    }
    PrintReportBody(r, &c);
    // Closes the last page of a row report; after catalogue pictures no page is open and this does
    // nothing.
    CloseReportPage(r);
  }
  SetPort(saved);
  // Read while the job is still open, because the error message after closing needs the path.
  const std::string pdfPath = PrJobChoice(r->job).pdfPath;
  const int32_t pages = PrCloseDoc(r->job);
  // A negative page count means closing failed, and the cause is then taken from PrError.
  if (pages < 0) ShowPrintError(PrError(), pdfPath);
  return !r->failed && pages >= 0;
}

}  // namespace

void PrintTextReport(DesignRecord* design, int16_t kind, int16_t) {
  // The range test relies on the report kinds being consecutive, with the parts list lowest and
  // the printed drill list highest.
  if (!design || kind < kReportPartsList || kind > kReportPrintedDrillList) return;
  ReportJob r;
  r.design = design;
  r.kind = kind;
  RunTextReport(&r);
}

// Works on the current design and does nothing when there is none.
void PrintDrillList() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  // Without a drill template there is nothing to print: said before the
  // print dialog rather than after an empty page.
  if (!HasDrillTemplate(design)) {
    ShowErrorAlert(kNoDrillTemplate);
    return;
  }
  PrintTextReport(design, kReportPrintedDrillList, 0);
}
