// A schematic sheet of components in a grid for the sheet benchmarks: rows by
// columns of components, each with a body, two pins on each side, one on top
// and one below. The components of the block (the first blockRows rows and
// blockColumns columns) are selected and wired: two wires join each to its
// right-hand neighbour and one to the component below (where there is one),
// each wire in a net of its own.
//
//   GridSheet g = BuildGridSheet(50, 100, 20, 50);
//   ... DisposeSheetRecord(g.sheet);
#pragma once

#include <vector>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace bench {

constexpr int16_t kGridSpacingH = 32, kGridSpacingV = 50;

inline Point GridCentre(int32_t r, int32_t c) {
  return Point{int16_t(40 + r * kGridSpacingV), int16_t(40 + c * kGridSpacingH)};
}
inline Point GridAt(Point p, int dv, int dh) { return Point{int16_t(p.v + dv), int16_t(p.h + dh)}; }

// Pin ends: 0 left upper, 1 left lower, 2 right upper, 3 right lower, 4 top, 5 bottom.
inline Point GridPinEnd(Point centre, int pin) {
  switch (pin) {
    case 0:
      return GridAt(centre, -5, -12);
    case 1:
      return GridAt(centre, 5, -12);
    case 2:
      return GridAt(centre, -5, 12);
    case 3:
      return GridAt(centre, 5, 12);
    case 4:
      return GridAt(centre, -14, 0);
    default:
      return GridAt(centre, 14, 0);
  }
}

// The body end of a pin, 4 points in from its connection end: the pin points away from the body.
inline Point GridPinBody(Point end, int pin) {
  return pin < 2 ? GridAt(end, 0, 4) : pin < 4 ? GridAt(end, 0, -4) : pin == 4 ? GridAt(end, 4, 0) : GridAt(end, -4, 0);
}

// The grounded grid's pin "7": at the lower left corner, pointing down.
inline Point GridGroundPin(Point centre) { return GridAt(centre, 14, -8); }

struct GridSheet {
  SheetRecord* sheet = nullptr;
  std::vector<SheetComponent*> parts;
  int32_t attached = 0;  // wires
};

inline GridSheet BuildGridSheet(int32_t rows, int32_t columns, int32_t blockRows, int32_t blockColumns) {
  GridSheet d;
  SheetRecord* sheet = d.sheet = NewSheetRecord();
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      Point centre = GridCentre(r, c);
      SheetComponent* part = sheet_fixture::AddComponent(sheet, int16_t(r * columns + c + 1), centre, "PART");
      AppendSheetElement(NewRectElement(kElementRect, GridAt(centre, -10, -8), GridAt(centre, 10, 8), 1, 0, 0, false),
                         &part->firstElement, &part->lastElement);
      for (int pin = 0; pin < 6; ++pin) {
        Point end = GridPinEnd(centre, pin);
        AppendSheetElement(NewNodeElement(end, GridPinBody(end, pin), 1, int16_t(pin + 1), 0, 0, 0, false),
                           &part->firstElement, &part->lastElement);
      }
      GetComponentBounds(part);
      if (r < blockRows && c < blockColumns) part->stored.componentFlags[0] |= kComponentSelected;
      d.parts.push_back(part);
    }
  int16_t number = 0;
  auto join = [&](SheetComponent* a, int pa, SheetComponent* b, int pb) {
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    Point from = GridPinEnd(a->stored.position, pa), to = GridPinEnd(b->stored.position, pb);
    SheetNetNode* na = sheet_fixture::AddNode(net, from, a);
    SheetNetNode* nb = sheet_fixture::AddNode(net, to, b);
    sheet_fixture::AddWire(sheet, na, 1, nb, 1, from, to, ++number);
    GetSheetNetBounds(net);
    ++d.attached;
  };
  for (int32_t r = 0; r < blockRows; ++r)
    for (int32_t c = 0; c < blockColumns; ++c) {
      SheetComponent* part = d.parts[size_t(r * columns + c)];
      if (c + 1 < columns) {
        join(part, 2, d.parts[size_t(r * columns + c + 1)], 0);
        join(part, 3, d.parts[size_t(r * columns + c + 1)], 1);
      }
      if (r + 1 < rows) join(part, 5, d.parts[size_t((r + 1) * columns + c)], 4);
    }
  return d;
}

// The grid of BuildGridSheet (every component in the block) with one more pin
// on each component, "7" (its name text says so), at the lower left corner
// and pointing down, and every such pin in one ground net: a short tap down
// from the pin to a junction of a bar under its row, the bars of the rows
// joined at their left ends. The net is normalised as a person would leave
// it (the bars' right ends joined into their last taps).
inline GridSheet BuildGroundedGridSheet(int32_t rows, int32_t columns) {
  GridSheet d = BuildGridSheet(rows, columns, rows, columns);
  SheetRecord* sheet = d.sheet;
  SheetNet* ground = NewSheetNet();
  AppendSheetNet(ground, &sheet->firstNet, &sheet->lastNet);
  int16_t number = int16_t(d.attached);
  SheetNetNode* rowStart = nullptr;
  for (int32_t r = 0; r < rows; ++r) {
    SheetNetNode* before = nullptr;
    for (int32_t c = 0; c < columns; ++c) {
      SheetComponent* part = d.parts[size_t(r * columns + c)];
      const Point centre = part->stored.position;
      const Point pin = GridGroundPin(centre), tap = GridAt(centre, 20, -8);
      AppendSheetElement(NewNodeElement(pin, GridAt(pin, -4, 0), 1, 7, 0, 0, 0, false), &part->firstElement,
                         &part->lastElement);
      GetComponentBounds(part);
      sheet_fixture::AddText(sheet, 7, "7", part->stored.componentId);
      SheetNetNode* junction = sheet_fixture::AddNode(ground, tap, nullptr);
      SheetNetNode* end = sheet_fixture::AddNode(ground, pin, part);
      sheet_fixture::AddWire(sheet, end, kDirDown, junction, kDirUp, pin, tap, ++number);
      if (before)
        sheet_fixture::AddWire(sheet, before, kDirRight, junction, kDirLeft, before->stored.position, tap, ++number);
      else if (rowStart)
        sheet_fixture::AddWire(sheet, rowStart, kDirDown, junction, kDirUp, rowStart->stored.position, tap, ++number);
      if (!before) rowStart = junction;
      before = junction;
      ++d.attached;
    }
  }
  NormalizeSheetNet(&ground, false);
  return d;
}

// A library symbol drawn as the grid's parts are (the test symbol's pins
// "1" to pins, its body and line, moved): each pin where the grid part's pin
// of that number lies and pointing the same way, pin "7" where the grounded
// grid's lies. A part replaced by it keeps every wire as it is.
inline LibrarySymbolRecord GridSymbol(const char* name, int32_t pins) {
  LibrarySymbolRecord s = sheet_fixture::BuildTestSymbol(name, pins, 3);
  const Point origin{0, 0};
  bool body = true;
  for (SheetElement* e = s.firstElement; e; e = e->next) {
    if (e->head.kind == kElementNode) {
      const int pin = SheetElementData(e)[kNodePinNumber] - 1;
      const Point end = pin == 6 ? GridGroundPin(origin) : GridPinEnd(origin, pin);
      e->head.points[0] = end;
      e->head.points[1] = pin == 6 ? GridAt(end, -4, 0) : GridPinBody(end, pin);
    } else {
      // The body, then its top edge drawn over it.
      e->head.points[0] = GridAt(origin, -10, -8);
      e->head.points[1] = body ? GridAt(origin, 10, 8) : GridAt(origin, -10, 8);
      body = false;
    }
    GetSheetElementBounds(e);
  }
  ComputeSymbolBounds(&s);
  return s;
}

}  // namespace bench
