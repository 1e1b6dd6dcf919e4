// Dragging a selection across a schematic sheet with automatic rerouting on,
// step by step as the drag delivers its offsets: 1,000 selected components
// (a block of 20 rows by 50 columns) with 3,000 wires attached to them, on a
// sheet of 5,000 components (50 rows by 100 columns). Each component has two
// pins on each side, one on top and one below; two wires join each component
// to its right-hand neighbour and one to the component below. Inside the
// block wires move whole; the 90 that cross its edge stretch and are
// rerouted around the bodies at every step. One iteration is one step of 9
// points, alternately right and back, so the block stays where it started.
// To see how the cost grows, the same block on a sheet four times as large
// (20,000 components, 100 rows by 200 columns: a step should not cost more
// for the components that stay), and on that sheet a block four times as
// large (4,000 components, 40 rows by 100 columns, 12,000 wires, 180 of them
// crossing its edge). BM_DragSelectionLookingWhereItRests does each step as
// a drag or a nudge does it: first the look at where the moved pins, junctions
// and open ends would come to rest and where the wires that follow would run
// (RefuseSelectionMove: one walk of the sheet, whose look the rerouting after
// the move weighs its routes against), then the move; also for a block of one
// component. BM_NudgeSelection is one press of an arrow key as
// the sheet window takes it (the offset kept inside the drawing area, the
// look, the sheet marked changed, the move by one point, alternately right
// and back), with automatic rerouting on (reroute 1) and with the program's
// default preferences, which leave it off (reroute 0).
// bench-links: schematic_test_support schematic_editor schematic_database Qt6::Gui
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "bench/BenchSheetEditor.h"
#include "bench/BenchSheetGrid.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

void BM_DragSelection(benchmark::State& state) {
  bench::GridSheet d = bench::BuildGridSheet(int32_t(state.range(0)), int32_t(state.range(1)), int32_t(state.range(2)),
                                             int32_t(state.range(3)));
  gCurrentSheet = d.sheet;
  int16_t step = 9;
  for (auto _ : state) {
    MoveSheetSelection(d.sheet, step, 0);
    step = int16_t(-step);
  }
  int64_t components = 0, selected = 0;
  for (SheetComponent* c = d.sheet->firstComponent; c; c = c->next) {
    ++components;
    if (c->stored.componentFlags[0] & kComponentSelected) ++selected;
  }
  state.counters["components"] = double(components);
  state.counters["selected"] = double(selected);
  state.counters["attached wires"] = double(d.attached);
  gCurrentSheet = nullptr;
  DisposeSheetRecord(d.sheet);
}
void BM_DragSelectionLookingWhereItRests(benchmark::State& state) {
  bench::GridSheet d = bench::BuildGridSheet(int32_t(state.range(0)), int32_t(state.range(1)), int32_t(state.range(2)),
                                             int32_t(state.range(3)));
  gCurrentSheet = d.sheet;
  int16_t step = 9;
  int64_t refused = 0;
  for (auto _ : state) {
    SelectionLook look;
    if (RefuseSelectionMove(d.sheet, Point{0, step}, 0, &look))
      ++refused;
    else
      MoveSheetSelection(d.sheet, step, 0, &look);
    step = int16_t(-step);
  }
  state.counters["refused"] = double(refused);
  gCurrentSheet = nullptr;
  DisposeSheetRecord(d.sheet);
}

void BM_NudgeSelection(benchmark::State& state) {
  bench::GridSheet d = bench::BuildGridSheet(int32_t(state.range(0)), int32_t(state.range(1)), int32_t(state.range(2)),
                                             int32_t(state.range(3)));
  const uint16_t options = gSchematicPrefs->drawingOptions;
  if (state.range(4))
    gSchematicPrefs->drawingOptions |= kAutoReroute;
  else
    gSchematicPrefs->drawingOptions &= uint16_t(~kAutoReroute);
  gCurrentSheet = d.sheet;
  int16_t step = 1;
  int64_t refused = 0;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) {
    int16_t dh = step, dv = 0;
    LimitSelectionOffset(d.sheet, &dh, &dv);
    SelectionLook look;
    if (RefuseSelectionMove(d.sheet, Point{dv, dh}, 0, &look)) {
      ++refused;
    } else {
      MarkSheetModified(d.sheet, true, true);
      MoveSheetSelection(d.sheet, dh, dv, &look);
    }
    step = int16_t(-step);
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  state.counters["refused"] = double(refused);
  // Memory taken anew from the system, a page at a time: the presses after
  // the first reuse what the first took.
  state.counters["page faults"] =
      benchmark::Counter(double(after.ru_minflt - before.ru_minflt), benchmark::Counter::kAvgIterations);
  gSchematicPrefs->drawingOptions = options;
  gCurrentSheet = nullptr;
  DisposeSheetRecord(d.sheet);
}
BENCHMARK(BM_NudgeSelection)
    ->ArgNames({"rows", "columns", "block_rows", "block_columns", "reroute"})
    ->ArgsProduct({{50}, {100}, {20}, {50}, {0, 1}})
    ->ArgsProduct({{100}, {200}, {20}, {50}, {0, 1}})
    ->ArgsProduct({{100}, {200}, {40}, {100}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

#define DRAG_SIZES(name)                                             \
  BENCHMARK(name)                                                    \
      ->ArgNames({"rows", "columns", "block_rows", "block_columns"}) \
      ->Args({50, 100, 1, 1})                                        \
      ->Args({100, 200, 1, 1})                                       \
      ->Args({50, 100, 20, 50})                                      \
      ->Args({100, 200, 20, 50})                                     \
      ->Args({100, 200, 40, 100})                                    \
      ->Unit(benchmark::kMillisecond)                                \
      ->Iterations(10)
DRAG_SIZES(BM_DragSelection);
DRAG_SIZES(BM_DragSelectionLookingWhereItRests);

}  // namespace

int main(int argc, char** argv) {
  return bench::SheetEditorMain(argc, argv, [] { gSchematicPrefs->drawingOptions |= kAutoReroute; });
}
