// The wire router on a sheet of 2,000 component bodies (a grid of 40 x 50
// bodies, 30 x 20 points each, 60 points apart): 1,000 wires routed between
// pins on the bodies' edges. Reports the mean number of points of a route and the share of
// routes that cross a body (the search gave up and joined its halves).
// To see how a route's cost grows with the sheet, the same 1,000 wires on a
// sheet four times as large (80 x 100 bodies, the first sheet its top left
// quarter).
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/routing/WireRouter.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kRows = 40, kColumns = 50;  // the wires' ends lie on these
constexpr int32_t kWires = 1000;

// The sheets by their rows of bodies, built once.
std::map<int64_t, SheetRecord*>& Sheets() {
  static std::map<int64_t, SheetRecord*> sheets;
  return sheets;
}

// The sheet of the run's size (rows, columns of bodies).
SheetRecord* Sheet(const benchmark::State& state) {
  SheetRecord*& sheet = Sheets()[state.range(0)];
  if (!sheet) {
    sheet = NewSheetRecord();
    int16_t id = 0;
    for (int32_t r = 0; r < state.range(0); ++r)
      for (int32_t c = 0; c < state.range(1); ++c) {
        int16_t top = int16_t(100 + r * 60), left = int16_t(100 + c * 60);
        SheetComponent* component = sheet_fixture::AddComponent(sheet, ++id, Point{top, left}, "BODY");
        SetSheetComponentBounds(component, Rect{top, left, int16_t(top + 20), int16_t(left + 30)});
      }
  }
  return sheet;
}

struct Wire {
  Point start, end;
  int16_t startDirection, endDirection;
};

// Ends on the middle of a body's edge, leaving it outward as a pin there
// would: their rows and columns run through other bodies.
std::vector<Wire> Wires() {
  std::vector<Wire> wires;
  uint32_t seed = 4242;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return int32_t((seed >> 8) % n);
  };
  auto end = [&](int16_t* direction) {
    int32_t top = 100 + next(kRows) * 60, left = 100 + next(kColumns) * 60;
    *direction = int16_t(1 + next(4));
    switch (*direction) {
      case 1:
        return Point{int16_t(top + 10), int16_t(left + 30)};  // right edge, leaving right
      case 2:
        return Point{int16_t(top), int16_t(left + 15)};  // top edge, leaving up
      case 3:
        return Point{int16_t(top + 10), int16_t(left)};  // left edge, leaving left
      default:
        return Point{int16_t(top + 20), int16_t(left + 15)};  // bottom edge, leaving down
    }
  };
  for (int32_t i = 0; i < kWires; ++i) {
    Wire w{};
    w.start = end(&w.startDirection);
    w.end = end(&w.endDirection);
    wires.push_back(w);
  }
  return wires;
}

void BM_RouteWires(benchmark::State& state) {
  SheetRecord* sheet = Sheet(state);
  CurrentSheetFor current(sheet);
  std::vector<Wire> wires = Wires();
  int64_t points = 0;
  for (auto _ : state)
    for (const Wire& w : wires) {
      Point path[kRoutePathPoints];
      int16_t count = 0;
      RouteWire(path, &count, w.start, w.startDirection, w.end, w.endDirection);
      points += count;
    }
  state.counters["points"] = double(points) / double(state.iterations() * kWires);
  int32_t crossing = 0;
  for (const Wire& w : wires) {
    Point path[kRoutePathPoints];
    int16_t count = 0;
    RouteWire(path, &count, w.start, w.startDirection, w.end, w.endDirection);
    crossing += sheet_fixture::ComponentCrossedByPath(sheet, path, count, 0) != 0;
  }
  state.counters["crossing"] = double(crossing) / double(kWires);
}
BENCHMARK(BM_RouteWires)->ArgNames({"rows", "columns"})->Args({40, 50})->Args({80, 100})->Unit(benchmark::kMillisecond);

}  // namespace
