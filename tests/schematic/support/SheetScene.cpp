/*
 * Builds a sheet in memory whose layout is computed from the number of components, so pictures and
 * timings can use any density. Components are placed first in a grid of cells, because the nets
 * afterwards read their positions to find the pin ends. The bus and the title are placed in the
 * margins, clear of the grid. One length, u, derived from the cell size, scales bodies, pins and
 * stubs together.
 */
#include "tests/schematic/support/SheetScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetElements.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace sheet_fixture {

namespace {

// Coordinates are computed in 32 bits and narrowed here by an explicit cast, which brace
// initialisation of 16-bit fields requires.
int16_t S(int32_t v) { return int16_t(v); }

void UniteBounds(Rect* into, const Rect& r) {
  into->top = std::min(into->top, r.top);
  into->left = std::min(into->left, r.left);
  into->bottom = std::max(into->bottom, r.bottom);
  into->right = std::max(into->right, r.right);
}

}  // namespace

SheetRecord* BuildDrawnSheet(int32_t components) {
  SheetRecord* sheet = NewSheetRecord();
  sheet->stored.mediaSize = 4;
  sheet->stored.showGrid = 1;
  sheet->stored.gridStep = 9;
  const int32_t width = 3312, height = 2592, margin = 60;
  // For 12 components the root of 12 * 3312 / 2592 is about 3.9, giving 4 columns and then 3 rows.
  // The lower limit of 1 keeps the divisions below valid when there are no components.
  int32_t columns = std::max<int32_t>(1, int32_t(std::ceil(std::sqrt(components * double(width) / height))));
  int32_t rows = std::max<int32_t>(1, (components + columns - 1) / columns);
  // The third vertical margin keeps the rows above the bus, which lies one margin from the bottom.
  int32_t pitchH = (width - 2 * margin) / columns, pitchV = (height - 3 * margin) / rows;
  // A part with its pins is 3 * u wide, so a quarter of the pitch leaves at least u for the wires
  // between neighbours, unless the minimum of 3 applies.
  int32_t u = std::max<int32_t>(3, std::min(pitchH, pitchV) / 4);
  std::vector<SheetComponent*> parts;
  for (int32_t i = 0; i < components; ++i) {
    int32_t v0 = margin + (i / columns) * pitchV + u, h0 = margin + (i % columns) * pitchH + u;
    SheetComponent* c = AddComponent(sheet, S(i + 1), Point{S(v0), S(h0)}, "RES");
    AppendSheetElement(
        NewRectElement(kElementRect, Point{S(v0), S(h0)}, Point{S(v0 + 2 * u), S(h0 + u)}, 1, 0, 0, false),
        &c->firstElement, &c->lastElement);
    AppendSheetElement(NewNodeElement(Point{S(v0 + u), S(h0 - u)}, Point{S(v0 + u), S(h0)}, 2, 1, 0, 1, 0, true),
                       &c->firstElement, &c->lastElement);
    AppendSheetElement(
        NewNodeElement(Point{S(v0 + u), S(h0 + 2 * u)}, Point{S(v0 + u), S(h0 + u)}, 2, 2, 0, 1, 1, true),
        &c->firstElement, &c->lastElement);
    Rect bounds = kEmptySheetRect;
    for (SheetElement* e = c->firstElement; e; e = e->next) UniteBounds(&bounds, e->head.bounds);
    SetSheetComponentBounds(c, bounds);
    std::string name = "R" + std::to_string(i + 1);
    SheetText* t = AddText(sheet, kTextRefDes, name.c_str(), S(i + 1));
    t->stored.bounds = Rect{S(v0 - 12), S(h0 + u + 2), S(v0 - 1), S(h0 + u + 2 + 6 * int32_t(name.size()))};
    parts.push_back(c);
  }
  int16_t wireNumber = 0;
  for (int32_t i = 0; i + 1 < components; ++i) {
    // The last component of a row has no right neighbour: with 4 columns, i = 3 is passed over.
    if ((i + 1) % columns == 0) continue;
    SheetComponent* a = parts[size_t(i)];
    SheetComponent* b = parts[size_t(i + 1)];
    // These points must repeat the outer pin ends drawn above, or the wires would miss the pins.
    Point from{S(a->stored.position.v + u), S(a->stored.position.h + 2 * u)};
    Point to{S(b->stored.position.v + u), S(b->stored.position.h - u)};
    Point middle{from.v, S((from.h + to.h) / 2)};
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    SheetNetNode* pinA = AddNode(net, from, a);
    SheetNetNode* junction = AddNode(net, middle, nullptr);
    SheetNetNode* pinB = AddNode(net, to, b);
    // Each of the three wires takes its own junction slot: 3 towards the left, 1 towards the right
    // and 4 for the stub, which ends at no node.
    AddWire(sheet, pinA, 1, junction, 3, from, middle, ++wireNumber);
    AddWire(sheet, junction, 1, pinB, 3, middle, to, ++wireNumber);
    AddWire(sheet, junction, 4, nullptr, 0, middle, Point{S(middle.v + u), middle.h}, ++wireNumber);
    GetSheetNetBounds(net);
  }
  Handle bus = NewSheetBus();
  for (int32_t k = 0; k < 2; ++k) {
    BusSegment segment;
    // The halves run from 60 to 1596 and from 1716 to 3252, leaving a gap of 120 between the two
    // segments.
    Rect bar{S(height - margin), S(margin + k * (width / 2)), S(height - margin + 1),
             S((k + 1) * (width / 2) - margin)};
    MakeBusSegmentRect(&bar);
    InitBusSegment(&segment, bar);
    segment.number = S(k + 1);
    AddBusSegment(bus, segment);
  }
  AppendSheetBus(bus, &sheet->firstBus, &sheet->lastBus);
  SheetText* title = AddText(sheet, kTextLoose, "POWER SUPPLY", 0);
  title->stored.bounds = Rect{20, S(margin), 32, S(margin + 90)};
  return sheet;
}

}  // namespace sheet_fixture
