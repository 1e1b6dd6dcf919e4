// The lookups of a click in the design area, on a generated board
// (bench/BenchSupport.h) of 100,000 elements:
//
//   ClickHitTest/<elements>: 1,000 clicks at random points of the board, each
//     looked up as the selection tool does it: a via under the point, then a
//     trace segment, then the object whose element is under it. The time per
//     click is the run's time divided by 1,000 (the "per_click" counter).
//   BandSelect/<elements>: a rubber band round the whole board selects every
//     object, tie and text it touches.
//
// bench-links: board_test_support board_editing board_shell Qt6::Gui
// bench-links: resources_common resources_boardeditor
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchSupport.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/records/DesignRecords.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignBounds.h"
#include "tests/board/support/BoardGenerator.h"

namespace {

constexpr int kClicks = 1000;

std::vector<Point> RandomPoints(DesignRecord* design) {
  Rect r{};
  GetBoardBounds(&r);
  board_generator::Random random(7);
  std::vector<Point> points;
  for (int i = 0; i < kClicks; ++i)
    points.push_back(
        Point{int16_t(r.top + random.Below(r.bottom - r.top)), int16_t(r.left + random.Below(r.right - r.left))});
  (void)design;
  return points;
}

void ClickHitTest(benchmark::State& state) {
  DesignRecord* design = bench::Board(state.range(0));
  const std::vector<Point> points = RandomPoints(design);
  int64_t hits = 0;
  for (auto _ : state) {
    for (Point click : points) {
      Point p = click;
      TieRecord* tie = nullptr;
      int32_t net = 0;
      if (FindTieNearPoint(&p, false, true, kTieVia, 0, nullptr, &tie, &net, 0)) {
        ++hits;
        continue;
      }
      p = click;
      int32_t segment = 0;
      LinkRecord* link = nullptr;
      NetRecord* owner = nullptr;
      if (FindLinkAtPoint(&p, false, &segment, false, &link, &owner)) {
        ++hits;
        continue;
      }
      hits += FindObjectAtPoint(click);
    }
  }
  state.counters["per_click"] = benchmark::Counter(double(state.iterations()) * kClicks,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(ClickHitTest)->Arg(100000)->ArgName("elements")->Unit(benchmark::kMillisecond);

// The three lookups of a click one by one, all 1,000 points each.
void ViaLookup(benchmark::State& state) {
  DesignRecord* design = bench::Board(state.range(0));
  const std::vector<Point> points = RandomPoints(design);
  for (auto _ : state)
    for (Point click : points) {
      TieRecord* tie = nullptr;
      int32_t net = 0;
      benchmark::DoNotOptimize(FindTieNearPoint(&click, false, true, kTieVia, 0, nullptr, &tie, &net, 0));
    }
}
BENCHMARK(ViaLookup)->Arg(100000)->ArgName("elements")->Unit(benchmark::kMillisecond);
void TraceLookup(benchmark::State& state) {
  DesignRecord* design = bench::Board(state.range(0));
  const std::vector<Point> points = RandomPoints(design);
  for (auto _ : state)
    for (Point click : points) {
      int32_t segment = 0;
      LinkRecord* link = nullptr;
      NetRecord* owner = nullptr;
      benchmark::DoNotOptimize(FindLinkAtPoint(&click, false, &segment, false, &link, &owner));
    }
}
BENCHMARK(TraceLookup)->Arg(100000)->ArgName("elements")->Unit(benchmark::kMillisecond);
void ObjectLookup(benchmark::State& state) {
  DesignRecord* design = bench::Board(state.range(0));
  const std::vector<Point> points = RandomPoints(design);
  for (auto _ : state)
    for (Point click : points) benchmark::DoNotOptimize(FindObjectAtPoint(click));
}
BENCHMARK(ObjectLookup)->Arg(100000)->ArgName("elements")->Unit(benchmark::kMillisecond);

void BandSelect(benchmark::State& state) {
  DesignRecord* design = bench::Board(state.range(0));
  Rect r{};
  GetBoardBounds(&r);
  int16_t selected = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DeselectAllObjects(design);
    Rect all = kEmptyBounds;
    DeselectAllTexts(design, &all);
    EditState(design)->selectedCount = 0;
    EditFields(design)->selectionBounds = r;
    SelectionContext context = NewSelectionContext(design, Point{r.top, r.left});
    context.allLayers = 1;
    state.ResumeTiming();
    SelectObjectsInBand(&context);
    selected = context.count;
  }
  state.counters["selected"] = double(selected);
}
BENCHMARK(BandSelect)->Arg(100000)->ArgName("elements")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::Main(argc, argv); }
