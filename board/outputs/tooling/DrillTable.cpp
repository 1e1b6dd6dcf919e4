/*
 * Builds a chart of drill sizes as board elements and texts in the internal footprint. Symbols are
 * first renumbered across the design's drill templates into its size table, which the builder
 * copies and turns into a ruled grid with a header and one row per size. Elements go into the
 * object begun for the footprint, while texts go onto the text list of the global internal
 * footprint, so the object must be begun before either. A failed step discards the whole
 * footprint. The menu command switches the design to placing the chart only after a successful
 * build.
 */
#include "board/outputs/tooling/DrillTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/footprints/placement/PlacementTools.h"
#include "board/outputs/tooling/Templates.h"
#include "board/outputs/tooling/ToolingInternal.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "kit/TextStyle.h"
#include "platform/core/Strings.h"

namespace {

constexpr int16_t kTableWidth = 1840;
constexpr int16_t kRowHeight = 200;
// Inner rules that split the width of 1840 into four columns of 460.
constexpr int16_t kColumns[] = {460, 920, 1380};
constexpr int16_t kTextColumns[] = {15, 580, 1040, 1500};
constexpr int16_t kTableTextSize = 90;
constexpr int16_t kPlaceToolMode = 4;

// A line of the table from (x1, y1) to (x2, y2), board units.
DesignElement TableLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t layer) {
  DesignElement e;
  Rect r{std::min(y1, y2), std::min(x1, x2), std::max(y1, y2), std::max(x1, x2)};
  // The deltas keep their sign and start at the first point, while the bounds need sorted corners:
  // the line from x 1840 to 0 has delta -1840 but bounds from 0 to 1840. The growth of 5 is half
  // the pen of 10.
  SetElement(&e, 10, int16_t(x2 - x1), int16_t(y2 - y1), 0, 0, 0, kLineKind, layer, Point{y1, x1}, GrownRect(r, 5));
  return e;
}

struct TableTexts {
  StringPool pool;
  TextStyle* style;
  int16_t layer;
  int16_t owner;
};

// Needs the internal footprint begun, since the record is linked into its text list. On false the
// caller discards the footprint.
bool AddTableText(const TableTexts& c, int16_t x, int16_t y, const std::string& string) {
  InternalFootprint& f = gInternalFootprint;
  TextRecord* text = NewTextRecord(&f.textHead, &f.textTail);
  if (!text) return false;
  Str255 s;
  CToPStr(string.c_str(), s);
  text->style = c.style;
  text->stored.pinNode = kTextRefDes;
  SetTextFlag(text, kTextNodeAttrib, true);
  text->stored.objectIndex = c.owner;
  text->stored.layer = c.layer;
  UpdateTextRecord(text, c.pool, Point{y, x}, s);
  return true;
}

}  // namespace

std::string DrillSizeMillimetres(int16_t mils) {
  // One mil is 2.54 hundredths of a millimetre, hence 127/50. Division drops the remainder: 40
  // mils gives 5080 / 50 = 101, shown as "1.01". The product is taken in 32 bits because it would
  // overflow 16.
  const int32_t hundredths = int32_t(mils) * 127 / 50;
  const int32_t whole = hundredths / 100, part = std::abs(hundredths % 100);
  // A zero whole part is not printed and so cannot carry the minus: -35 mils gives -88 and needs
  // the sign here for "-.88".
  const std::string sign = hundredths < 0 && whole == 0 ? "-" : "";
  return sign + (whole ? std::to_string(whole) : std::string()) + "." + char('0' + part / 10) + char('0' + part % 10);
}

bool CollectDrillTemplates() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return false;
  DrillSymbolSlot table[kDrillSizeSlots];
  // Numbering works on a copy, so the design's table stays as it was when no template is found.
  std::memcpy(table, design->drillSizeTable, sizeof table);
  int16_t count = 0;
  int32_t templates = 0;
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    if (!IsDrillTemplateObject(h)) continue;
    ++templates;
    // The same table and count pass through every template, so sizes are numbered across all of
    // them.
    NumberDrillSymbols(h, table, &count);
  }
  design->drillSizeCount = count;
  if (templates == 0) {
    ShowErrorAlert(kNoDrillTemplateMessage);
    return false;
  }
  std::memcpy(design->drillSizeTable, table, sizeof table);
  // Several templates only raise a notice; the collection still succeeds.
  if (templates > 1) ShowErrorAlert(std::to_string(templates) + " " + kSeveralTemplatesMessage);
  return true;
}

bool MakeDrillTable() {
  if (!CollectDrillTemplates()) return false;
  DesignRecord* design = gCurrentDesign;
  // Capped at the slot count so that the row loop cannot read past the table.
  const int16_t n = std::min<int16_t>(design->drillSizeCount, kDrillSizeSlots);
  if (n < 1) {
    ShowErrorAlert(kEmptyDrillTableMessage);
    return false;
  }
  DrillSymbolSlot table[kDrillSizeSlots];
  std::memcpy(table, design->drillSizeTable, sizeof table);
  // The mode is held at 0 while the table is built, and both exits below must put it back.
  const int16_t heldMode = design->drillSymbolMode;
  design->drillSymbolMode = 0;
  // One row more than the sizes, for the header: 3 sizes give 800.
  const int16_t height = int16_t((n + 1) * kRowHeight);
  const int16_t layer = std::clamp<int16_t>(CurrentDrawingLayer(design), 1, 32);

  Handle object = 0;
  bool made = BeginInternalFootprint(&object);
  // The first failure latches: later adds do nothing, and the check after the rows handles it
  // once.
  auto add = [&](const DesignElement& e) { made = made && AppendElement(object, &e); };
  add(TableLine(0, 0, 0, height, layer));
  add(TableLine(0, height, kTableWidth, height, layer));
  add(TableLine(kTableWidth, height, kTableWidth, 0, layer));
  add(TableLine(kTableWidth, 0, 0, 0, layer));
  for (int16_t x : kColumns) add(TableLine(x, 0, x, height, layer));
  for (int16_t k = 1; k <= n; ++k)
    add(TableLine(0, int16_t(kRowHeight * k), kTableWidth, int16_t(kRowHeight * k), layer));

  InternalFootprint& f = gInternalFootprint;
  // The object's number ties the texts to it, and is read only when the object was made.
  TableTexts texts{f.pool, nullptr, layer, made ? HandleAs<DesignObject>(object)->number : int16_t(0)};
  if (made) {
    TextStyle scratch{};
    CopyTextStyleParts(DefaultTextStyle(), &scratch, 1 | 2 | 4);
    SetTextStyleSize(&scratch, kTableTextSize);
    texts.style = InternTextStyle(&scratch, f.styles);
    made = texts.style != nullptr;
  }
  static const char* const kHeader[] = {"Symbol", "Qty", "Mils", "mm"};
  for (int16_t r = 0; r <= n && made; ++r) {
    const int16_t y = int16_t(kRowHeight * r + 40);
    if (r == 0) {
      for (int c = 0; c < 4 && made; ++c) made = AddTableText(texts, kTextColumns[c], y, kHeader[c]);
      continue;
    }
    const DrillSymbolSlot& slot = table[r - 1];
    DesignElement symbol;
    // The middle of the row and of the first column: row 1 spans 200 to 400, so its symbol sits at
    // 300, 230.
    const Point at{int16_t(kRowHeight * r + 100), 230};
    SetElement(&symbol, 100, 0, 0, 100, slot.number, 0, kMarkerKind, layer, at,
               GrownRect(Rect{at.v, at.h, at.v, at.h}, 50));
    add(symbol);
    made = made && AddTableText(texts, kTextColumns[1], y, std::to_string(slot.count)) &&
           AddTableText(texts, kTextColumns[2], y, std::to_string(slot.size)) &&
           AddTableText(texts, kTextColumns[3], y, DrillSizeMillimetres(slot.size));
  }
  if (!made) {
    if (object) DiscardInternalFootprint();
    design->drillSymbolMode = heldMode;
    return false;
  }
  HandleAs<DesignObject>(object)->bounds = GrownRect(Rect{0, 0, height, kTableWidth}, 2);
  FinishInternalFootprint(object, f.pool, false);
  // Layers count from 1 and bits from 0; the clamp to 1 through 32 above keeps the index in range.
  BitSet(gInternalFootprint.textLayers, layer - 1);
  design->drillSymbolMode = heldMode;
  return true;
}

void GetDrillTableCommand() {
  DesignRecord* design = gCurrentDesign;
  if (!design || !MakeDrillTable()) return;
  ShowErrorAlert(kDrillTableReadyMessage);
  ToolMode(design) = kPlaceToolMode;
  SwitchToInternalChannel();
  SaveLibraryChannelBuffer();
  RequestPlacementShadow();
}
