// The sheet outputs of a sheet of 5,000 components (each with two pins, a
// reference designator and a net to its neighbour through a junction with a
// stub: about 5,000 nets and 15,000 wires), written to files of the run's
// folder: the DXF export (every component a block and its insert), the
// HP-GL pen plot (all four classes on pen 1, 100 % on E paper) and the print
// to a PDF file at 25 % (the whole drawing area on one letter page).
// bench-links: schematic_test_support schematic_editor schematic_database platform_testing Qt6::Gui
// bench-links: resources_common resources_circuiteditor
#include "bench/BenchFiles.h"
#include "schematic/database/files/SheetDocuments.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/ui/Printing.h"
#include "schematic/editor/outputs/SheetDxfExport.h"
#include "schematic/editor/outputs/SheetPenPlot.h"
#include "schematic/editor/outputs/SheetPrinting.h"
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

void BM_HpglPlot(benchmark::State& state) {
  FSSpec spec{};
  FSMakeFSSpec(bench::Folder(), "SHEET.PLT", &spec);
  SheetPlotterSettings settings;
  DefaultPlotterSettings(&settings);
  settings.paper = 4;
  settings.scale = 100;
  SheetRecord* sheet = Sheet();
  for (auto _ : state)
    if (PlotSheet(sheet, settings, SheetPlotOffsets{}, &spec) != 0) state.SkipWithError("not written");
  state.counters["bytes"] = double(std::filesystem::file_size(bench::PathIn("SHEET.PLT")));
}

BENCHMARK(BM_HpglPlot)->Unit(benchmark::kMillisecond);

void BM_PrintToPdf(benchmark::State& state) {
  testing_platform::ScriptedFiles files;
  SheetRecord* sheet = Sheet();
  Handle record = NewPrintRecord();
  SetSheetPrintRecord(sheet, record, 25);
  for (auto _ : state) {
    PrintChoice choice;
    choice.pdfPath = bench::PathIn("sheet.pdf");
    files.ConfirmPrint(choice);
    PrintSheet(sheet);
  }
  state.counters["bytes"] = double(std::filesystem::file_size(bench::PathIn("sheet.pdf")));
}

BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond);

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
