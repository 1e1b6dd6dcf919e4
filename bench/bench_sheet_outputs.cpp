// The sheet outputs of a sheet of 5,000 components (each with two pins, a
// reference designator and a net to its neighbour through a junction with a
// stub: about 5,000 nets and 15,000 wires), written to files of the run's
// folder: the DXF export (every component a block and its insert).
// bench-links: schematic_test_support schematic_editor schematic_database Qt6::Gui
#include "bench/BenchFiles.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/editor/outputs/SheetDxfExport.h"
#include "tests/schematic/support/SheetScene.h"

namespace {

constexpr int32_t kComponents = 5000;

SheetRecord* Sheet() {
  static SheetRecord* sheet = sheet_fixture::BuildDrawnSheet(kComponents);
  return sheet;
}

void BM_DxfExport(benchmark::State& state) {
  FSSpec spec{};
  FSMakeFSSpec(bench::Folder(), "sheet.dxf", &spec);
  SheetRecord* sheet = Sheet();
  for (auto _ : state)
    if (!ExportSheetDxf(sheet, &spec)) state.SkipWithError("not written");
  state.counters["bytes"] = double(std::filesystem::file_size(bench::PathIn("sheet.dxf")));
}

BENCHMARK(BM_DxfExport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DisposeSheetRecord(Sheet());
  bench::FinishRun();
  return 0;
}
