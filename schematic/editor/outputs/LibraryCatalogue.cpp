/*
 * Prints the open symbol library, either as a ruled list or as framed drawings on a grid of cells.
 * PrintLibraryCatalog asks which, chooses the print record and opens the job;
 * PrintLibraryCatalogJob measures the page, sets the drawing flags and runs PrintList or
 * PrintSymbols. Both get their symbols through ReadCatalogueSymbol, which notes failures in
 * gUnread so that the job can go on and one message can follow it. PrintSymbols first measures the
 * whole library and lays it out, then reads the symbols of the printed pages again to draw them.
 */
#include "schematic/editor/outputs/LibraryCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/TextStyle.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/outputs/SheetPrinting.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "suite/printing/CatalogueLayout.h"
#include "suite/settings/PreferencesFile.h"

namespace {

struct Layout {
  // The header and first row values are distances down from frame.top, not page coordinates.
  int16_t lineHeight, headerBaseline, headerBottom, firstRow, footerHeight;
  TextStyle* body;    // standard style 0
  TextStyle* footer;  // standard style 2
  // The frame is the page less footerHeight at the bottom; list and grid stay inside it and the
  // footer is drawn below.
  Rect page, frame;
};

// Acts on the current port, so it has to follow SetPort and be repeated after drawing that may
// have set another font. With srcOr the letters are drawn without erasing what lies behind them.
void UseStyle(const TextStyle* style) {
  TextFont(style->fontNumber);
  TextSize(style->size);
  TextFace(style->face);
  TextMode(srcOr);
}

// On false one style may already exist, so the caller must still call FreeLayout, and the Layout
// must start zeroed for its null tests to hold.
bool MeasureLayout(Layout* l) {
  l->body = NewTextStyle(gApplicationZone, DefaultTextStyle());
  l->footer = NewTextStyle(gApplicationZone, DefaultTextStyle());
  if (!l->body || !l->footer) return false;
  SetStandardTextStyle(l->body, 0);
  SetStandardTextStyle(l->footer, 2);
  TextStyleMetrics m{}, f{};
  GetTextStyleMetrics(l->body, &m);
  GetTextStyleMetrics(l->footer, &f);
  // With ascent 9, descent 2 and leading 1 the line height is 12, the header's baseline 12, its
  // rule 14 and the first row's baseline 26.
  l->lineHeight = int16_t(m.ascent + m.descent + m.leading);
  l->headerBaseline = int16_t(l->lineHeight - m.descent + 2);
  l->headerBottom = int16_t(l->lineHeight + 2);
  l->firstRow = int16_t(l->headerBottom + l->lineHeight);
  l->footerHeight = int16_t(f.ascent + f.descent + f.leading + 8);
  return true;
}

void FreeLayout(Layout* l) {
  if (l->body) DisposeTextStyle(l->body);
  if (l->footer) DisposeTextStyle(l->footer);
}

// Draws one line with its baseline at v, cut off at clipRight so that a long name cannot run into
// the next column. The clip reaches 100 above and below the baseline, which leaves the height of
// normal text uncut.
void DrawAt(int16_t h, int16_t v, const std::string& text, int16_t clipRight) {
  GrafPtr port = GetPort();
  Rect clip{int16_t(v - 100), h, int16_t(v + 100), clipRight};
  ClipRect(&clip);
  MoveTo(h, v);
  DrawText(text.data(), 0, int16_t(std::min<size_t>(text.size(), 255)));
  // Opens the clip to the whole coordinate range instead of restoring the earlier one; drawing
  // that follows must not count on a clip set before DrawAt.
  Rect open{-32767, -32767, 32767, 32767};
  ClipRect(&open);
  (void)port;
}

void DrawFooter(const Layout& l) {
  UseStyle(l.footer);
  char text[300];
  std::snprintf(text, sizeof text, kCatalogueFooterFormat, PStrToString(gOpenSymbolLibrary.spec.name).c_str());
  DrawAt(4, int16_t(l.page.bottom - 4), text, l.page.right);
}

std::string EntryName(const SymbolLibraryEntry& e) { return PStrToString(e.stored.name); }

// The symbols of the job that could not be read (a damaged library), with
// the first cause: the catalogue goes on without them and says so after.
struct UnreadSymbols {
  OSErr first = noErr;
  // A set, because PrintSymbols may read the same symbol twice, once to measure and once to draw,
  // and it should count once in the message.
  std::set<int16_t> ordinals;
};
UnreadSymbols gUnread;

// On true the caller owns the symbol's contents and must call DisposeLibrarySymbol; on false the
// callers dispose nothing.
bool ReadCatalogueSymbol(int16_t ordinal, LibrarySymbolRecord* symbol) {
  const OSErr err = ReadLibrarySymbol(gOpenSymbolLibrary, ordinal, symbol);
  if (err == noErr) return true;
  if (gUnread.first == noErr) gUnread.first = err;
  gUnread.ordinals.insert(ordinal);
  return false;
}

// What a list row shows of a symbol: its pins and its first visible VALUE text.
void RowFacts(int16_t ordinal, int32_t* pins, std::string* value) {
  *pins = 0;
  // Both results are cleared before the read, so a symbol that cannot be read still gets its row,
  // with 0 pins and no value.
  value->clear();
  LibrarySymbolRecord symbol{};
  if (!ReadCatalogueSymbol(ordinal, &symbol)) return;
  for (SheetElement* e = symbol.firstElement; e; e = e->next) *pins += e->head.kind == kElementNode;
  for (SheetText* t = symbol.firstText; t; t = t->next)
    if (t->stored.textKind == kTextValue && !(TextFlagsWord(t) & kTextFlagHidden)) {
      *value = SheetTextString(t, symbol.namePool);
      break;
    }
  DisposeLibrarySymbol(&symbol);
}

OSErr PrintList(PrintJob* job, const Layout& l) {
  const PrintChoice& choice = PrJobChoice(job);
  const auto& entries = gOpenSymbolLibrary.entries;
  size_t next = 0;
  OSErr err = 0;
  // The test for page 1 makes an empty library print one page with headings and no rows.
  for (int32_t page = 1; !err && (page == 1 || next < entries.size()); ++page) {
    // Pages outside the chosen range are still counted through, without opening a page, so that
    // page 3 holds the same rows whether or not pages 1 and 2 are printed.
    const bool drawn = page >= choice.firstPage && page <= choice.lastPage;
    if (drawn && (err = PrOpenPage(job)) != 0) break;
    if (drawn) {
      SetPort(PrJobPort(job));
      PenNormal();
      FrameRect(&l.frame);
      MoveTo(l.frame.left, int16_t(l.frame.top + l.headerBottom));
      LineTo(l.frame.right, int16_t(l.frame.top + l.headerBottom));
      // The rules between the columns. Text starts 4 to the right of a rule and is clipped 2
      // before the next: class IDs run from 130 to 249, between the rules at 126 and 251.
      for (int16_t x : {int16_t(126), int16_t(251), int16_t(305)}) {
        MoveTo(x, l.frame.top);
        LineTo(x, l.frame.bottom);
      }
      UseStyle(l.body);
      const int16_t hb = int16_t(l.frame.top + l.headerBaseline);
      DrawAt(24, hb, "DEVICE NAME", 124);
      DrawAt(158, hb, "CLASS ID", 249);
      DrawAt(263, hb, "PINS", 303);
      DrawAt(444, hb, "VALUE", int16_t(l.page.right - 2));
    }
    // Every page takes at least one row, so that the list always ends.
    for (int32_t y = l.frame.top + l.firstRow;
         (y == l.frame.top + l.firstRow || y < l.frame.bottom - 4) && next < entries.size(); y += l.lineHeight) {
      // The entry is used up before the drawn test; otherwise a skipped page would leave its rows
      // to the next one. With a frame from 0 to 700, a first row at 26 and a line height of 12,
      // baselines run from 26 to 686, which is 56 rows.
      const SymbolLibraryEntry& e = entries[next++];
      if (!drawn) continue;
      int32_t pins;
      std::string value;
      RowFacts(int16_t(e.ordinal), &pins, &value);
      // Set again for each row, after RowFacts has read the symbol and before any column is drawn.
      UseStyle(l.body);
      DrawAt(4, int16_t(y), EntryName(e), 124);
      DrawAt(130, int16_t(y), std::to_string(e.stored.classId), 249);
      DrawAt(255, int16_t(y), std::to_string(pins), 303);
      DrawAt(309, int16_t(y), value, int16_t(l.page.right - 2));
    }
    if (drawn) {
      DrawFooter(l);
      err = PrClosePage(job);
    }
  }
  return err;
}

// ---- Symbols -------------------------------------------------------------------------------

struct CatalogueItem {
  int16_t ordinal;
  std::string caption;
  // Stays all zero when the symbol could not be read; the item then takes its size from the
  // caption alone.
  Rect rect;      // the symbol's bounds grown by 4
  double factor;  // 1 unless scaled down
  int32_t needW, needH;
};

// Rounds to the nearest whole number, halves upward: a factor of 0.5 turns 25 into 13.
int32_t Scaled(double f, int32_t v) { return int32_t(std::floor(f * v + 0.5)); }

// Scales about the point 0,0, so the element must be moved there first and to its place
// afterwards. Points, bounds, all data words of a poly and the first two of a round rectangle
// change; the data of other kinds stays as it is.
void ScaleElement(SheetElement* e, double f) {
  for (Point& p : e->head.points) p = Point{int16_t(Scaled(f, p.v)), int16_t(Scaled(f, p.h))};
  Rect& b = e->head.bounds;
  b = Rect{int16_t(Scaled(f, b.top)), int16_t(Scaled(f, b.left)), int16_t(Scaled(f, b.bottom)),
           int16_t(Scaled(f, b.right))};
  int16_t* data = SheetElementData(e);
  if (e->head.kind == kElementPoly)
    for (int32_t i = 0; i < e->head.dataWords; ++i) data[i] = int16_t(Scaled(f, data[i]));
  if (e->head.kind == kElementRoundRect && e->head.dataWords >= 2)
    for (int32_t i = 0; i < 2; ++i) data[i] = int16_t(Scaled(f, data[i]));
}

void DrawSymbolInBlock(const Layout& l, const CatalogueItem& item, const Rect& block) {
  LibrarySymbolRecord symbol{};
  if (!ReadCatalogueSymbol(item.ordinal, &symbol)) return;
  const Rect& r = item.rect;
  const int32_t w = Scaled(item.factor, r.right - r.left), h = Scaled(item.factor, r.bottom - r.top);
  // The height left for the drawing once the caption's line and 8 points are taken off the bottom
  // of the block.
  const int32_t space = block.bottom - block.top - l.lineHeight - 8;
  // Centres the drawing in that space: 40 wide in a block 100 wide that starts at 200, it begins
  // at 200 + (100 - 40) / 2 = 230.
  const Point to{int16_t(block.top + (space - h) / 2), int16_t(block.left + (block.right - block.left - w) / 2)};
  const Point back{int16_t(-r.top), int16_t(-r.left)};
  for (SheetElement* e = symbol.firstElement; e; e = e->next) {
    // Three steps in fixed order: the corner of item.rect goes to 0,0, the element is scaled
    // there, then it moves to its place. Scaling after the last move would shift the drawing as
    // well as shrink it.
    OffsetSheetElement(e, back);
    if (item.factor != 1.0) ScaleElement(e, item.factor);
    OffsetSheetElement(e, to);
    DrawSheetElement(e, false, false);
  }
  if (item.factor == 1.0)
    for (SheetText* t = symbol.firstText; t; t = t->next) {
      // Texts are drawn at full size only, as ScaleElement handles elements alone. Hidden texts
      // and title fields are left out. With no scaling in between, one move does the work of the
      // two used for elements.
      if ((TextFlagsWord(t) & kTextFlagHidden) || TitleFieldCode(t, symbol.namePool) != 0) continue;
      OffsetRect(&t->stored.bounds, int16_t(to.h - r.left), int16_t(to.v - r.top));
      DrawSheetText(t, symbol.namePool);
    }
  DisposeLibrarySymbol(&symbol);
  // Drawing the symbol's texts may have left another font, and the caption's width must be
  // measured in the font it is drawn with.
  UseStyle(l.body);
  const int16_t width = TextWidth(item.caption.data(), 0, int16_t(item.caption.size()));
  DrawAt(int16_t((block.left + block.right - width) / 2), int16_t(block.bottom - 4), item.caption, block.right);
  PenNormal();
  FrameRect(&block);
}

OSErr PrintSymbols(PrintJob* job, const Layout& l) {
  // The page's frame sets how many cells there are; the whole grid bounds one drawing.
  const CatalogueGrid pageGrid = CatalogueGridOfFrame(l.frame.right - l.frame.left, l.frame.bottom - l.frame.top);
  const int32_t gridW = pageGrid.columns * kCatalogueCellWidth, gridH = pageGrid.rows * kCatalogueCellHeight;
  std::vector<CatalogueItem> items;
  std::vector<std::pair<int32_t, int32_t>> blocks;
  // TextWidth measures in the current font, so the body style must be set before the captions are
  // measured below.
  UseStyle(l.body);
  for (const SymbolLibraryEntry& e : gOpenSymbolLibrary.entries) {
    // Exactly one item is made per entry, readable or not, so items and blocks keep the same index
    // and a placement's item number finds the right one.
    CatalogueItem item{int16_t(e.ordinal), EntryName(e), {0, 0, 0, 0}, 1.0, 0, 0};
    LibrarySymbolRecord symbol{};
    if (ReadCatalogueSymbol(int16_t(e.ordinal), &symbol)) {
      // Full bounds whose left lies beyond their right are taken as unset, and the bounds of the
      // elements alone are used.
      const Rect& b = symbol.fullBounds.left <= symbol.fullBounds.right ? symbol.fullBounds : symbol.elementBounds;
      item.rect = Rect{int16_t(b.top - 4), int16_t(b.left - 4), int16_t(b.bottom + 4), int16_t(b.right + 4)};
      DisposeLibrarySymbol(&symbol);
    }
    int32_t w = std::max(0, item.rect.right - item.rect.left), h = std::max(0, item.rect.bottom - item.rect.top);
    int32_t needH = h + l.lineHeight + 8;
    // Too wide or too high for the whole grid, less 10, means scaling by the smaller ratio. In a
    // grid 500 wide, a drawing 980 wide and low enough gets 490 / 980 = 0.5.
    if (w > gridW - 10 || needH > gridH - 10) {
      item.factor = std::min(double(gridW - 10) / std::max(w, 1), double(gridH - 10) / std::max(needH, 1));
      char caption[300];
      std::snprintf(caption, sizeof caption, kScaledViewFormat, item.caption.c_str());
      item.caption = caption;
      // The drawing shrinks but the caption does not, so its line is added again at full height.
      w = Scaled(item.factor, w);
      needH = Scaled(item.factor, h) + l.lineHeight + 8;
    }
    // Measured after the scaled view note was added, since the longer caption may be what decides
    // the block's width.
    const int32_t captionW = TextWidth(item.caption.data(), 0, int16_t(std::min<size_t>(item.caption.size(), 255)));
    if (captionW > w) w = captionW + 6;
    item.needW = w;
    item.needH = needH;
    // Counts the cells needed beyond the first: a width of exactly one cell gives 0, one point
    // more gives 1. The block's rectangle adds the 1 back when it is drawn.
    blocks.push_back({std::max(0, (w - 1) / kCatalogueCellWidth), std::max(0, (needH - 1) / kCatalogueCellHeight)});
    items.push_back(item);
  }
  const std::vector<CataloguePlacement> layout = LayOutCatalogue(blocks, pageGrid);
  int32_t pages = 1;
  for (const CataloguePlacement& p : layout) pages = std::max(pages, p.page);
  const PrintChoice& choice = PrJobChoice(job);
  OSErr err = 0;
  for (int32_t page = 1; page <= pages && !err; ++page) {
    // The layout covers the whole library before this test, so a symbol keeps its page number
    // whatever range is printed.
    if (page < choice.firstPage || page > choice.lastPage) continue;
    if ((err = PrOpenPage(job)) != 0) break;
    SetPort(PrJobPort(job));
    for (const CataloguePlacement& p : layout) {
      if (p.page != page) continue;
      const Rect block{int16_t(l.frame.top + p.row * kCatalogueCellHeight),
                       int16_t(l.frame.left + p.column * kCatalogueCellWidth),
                       int16_t(l.frame.top + (p.row + p.h + 1) * kCatalogueCellHeight),
                       int16_t(l.frame.left + (p.column + p.w + 1) * kCatalogueCellWidth)};
      DrawSymbolInBlock(l, items[p.item], block);
    }
    DrawFooter(l);
    err = PrClosePage(job);
  }
  return err;
}

}  // namespace

OSErr PrintLibraryCatalogJob(PrintJob* job, bool symbols) {
  // Starts the count afresh, so that failures of an earlier job are not reported with this one.
  // The result stays in gUnread for the caller to report.
  gUnread = UnreadSymbols{};
  Layout l{};
  if (!MeasureLayout(&l)) {
    FreeLayout(&l);
    return kErrNoMemory;
  }
  l.page = PrJobPort(job)->portRect;
  l.frame = l.page;
  l.frame.bottom = int16_t(l.frame.bottom - l.footerHeight);
  const GrafPtr saved = GetPort();
  const bool pushed = PushSheetDrawFlags();
  // Colour and pin markers are turned off for paper, between the push and the pop, so that the
  // flags of drawing on screen come back afterwards.
  gSheetDrawFlags &= ~uint32_t(kSheetDrawColor | kSheetDrawPinMarkers);
  gSheetDrawFlags |= kSheetDrawPrinting;
  const OSErr err = symbols ? PrintSymbols(job, l) : PrintList(job, l);
  if (pushed) PopSheetDrawFlags();
  SetPort(saved);
  FreeLayout(&l);
  return err;
}

void PrintLibraryCatalog() {
  if (!gOpenSymbolLibrary.open) return;
  const int16_t choice = RunModalDialog(
      kPrintLibraryDialogId, 0,
      [](DialogRef d, const DialogMessage* m) -> int16_t {
        // Only the list button is ended here; 0 leaves the other items to the dialog's own
        // handling. A choice other than the two layouts then prints nothing.
        if (m->kind == kDialogItemHit && m->item == kCatalogueListItem) {
          EndDialogWithItem(d, kCatalogueListItem);
          return 1;
        }
        return 0;
      },
      nullptr);
  if (choice != kCatalogueSymbolsItem && choice != kCatalogueListItem) return;
  // The shared reports record is used when there is one and is not disposed here. A new record
  // belongs to this function, which disposes it after the job.
  Handle record = gReportPrintRecord ? gReportPrintRecord : NewPrintRecord();
  if (!record) {
    ShowAlertMessage(kStopAlert, SchematicErrorText(kErrNoMemory));
    return;
  }
  // A change made by validation is worth saving only in the shared record, as a temporary one is
  // gone after printing.
  if (record == gReportPrintRecord && PrValidate(record)) MarkPreferencesDirty(kPrefsPrintBit);
  int16_t scale = gSchematicPrefs ? gSchematicPrefs->reportOutputScale : 0;
  if (scale <= 0) scale = 100;
  OSErr err = 0;
  std::string pdfPath;
  // A scale of 100 passes 72, 50 passes 144 and 200 passes 36. An unset or negative scale was made
  // 100 above, which also avoids dividing by zero.
  if (PrintJob* job = PrOpenDoc(record, "", 72.0 * 100.0 / scale)) {
    err = PrintLibraryCatalogJob(job, choice == kCatalogueSymbolsItem);
    // The job is closed even after an error, but the first error is the one kept. If no job opened
    // because the user stopped it, err stays 0.
    if (const OSErr closed = ClosePrintJob(job, &pdfPath); !err) err = closed;
  } else if (PrError() != kPrintAborted) {
    err = PrError();
  }
  if (record != gReportPrintRecord) DisposePrintRecord(record);
  ReportPrintFailure(err, pdfPath);
  // Reported apart from printer errors and after the job is closed: a catalogue can print without
  // trouble and still lack symbols.
  if (gUnread.first != noErr) {
    ReportSchematicFileError(gUnread.first, gOpenSymbolLibrary.spec, "read whole",
                             SchematicErrorText(gUnread.first) + " The catalog leaves out " +
                                 std::to_string(gUnread.ordinals.size()) + " of its symbols.");
  }
  gUnread = UnreadSymbols{};
}
