// Copying and pasting a whole schematic sheet through the scrap: 5,000
// components (50 rows by 100 columns), each with two pins on each side, one
// on top and one below, and about 15,000 wires, two joining each component to
// its right-hand neighbour and one to the component below, each in a net of
// its own, all selected. One iteration is a Copy of the selection and a Paste
// into an empty sheet (which then goes).
// bench-links: schematic_test_support schematic_editor schematic_database Qt6::Gui
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/BenchSheetGrid.h"
#include "platform/core/Resources.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kRows = 50, kColumns = 100;

void BM_CopyAndPaste(benchmark::State& state) {
  bench::GridSheet d = bench::BuildGridSheet(kRows, kColumns, kRows, kColumns);
  int64_t pasted = 0;
  for (auto _ : state) {
    if (!CopySheetSelection(d.sheet, kSheetWindowKind, false)) state.SkipWithError("copy failed");
    SheetRecord* target = NewSheetRecord();
    if (!PasteSheetScrap(target, kSheetWindowKind)) state.SkipWithError("paste failed");
    pasted = 0;
    for (SheetComponent* c = target->firstComponent; c; c = c->next) ++pasted;
    DisposeSheetRecord(target);
  }
  state.counters["components"] = double(d.parts.size());
  state.counters["wires"] = double(d.attached);
  state.counters["pasted"] = double(pasted);
  ClearSheetScrap();
  DisposeSheetRecord(d.sheet);
}
BENCHMARK(BM_CopyAndPaste)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  SetResourceProgram("circuiteditor");
  SetPreferenceDefaults();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ResetSchematicPreferences();
  bench::FinishRun();
  return 0;
}
