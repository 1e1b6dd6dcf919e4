// The sheet outputs of a sheet of 5,000 components (each with two pins, a
// reference designator and a net to its neighbour through a junction with a
// stub: about 5,000 nets and 15,000 wires), written to files of the run's
// folder: the DXF export (every component a block and its insert), the
// HP-GL pen plot (all four classes on pen 1, 100 % on E paper) and the print
// to a PDF file at 25 % (the whole drawing area on one letter page); and the
// catalogue of a library of 255 symbols, as a list and as symbol pages.
// bench-links: schematic_test_support schematic_editor schematic_database platform_testing Qt6::Gui
// bench-links: resources_common resources_circuiteditor
#include "bench/BenchFiles.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/ui/Printing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/editor/outputs/LibraryCatalogue.h"
#include "schematic/editor/outputs/SheetDxfExport.h"
#include "schematic/editor/outputs/SheetPenPlot.h"
#include "schematic/editor/outputs/SheetPrinting.h"
#include "tests/schematic/support/SheetFixtures.h"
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

void BM_Catalogue(benchmark::State& state) {
  static bool made = [] {
    std::vector<std::string> names;
    for (int i = 1; i <= 255; ++i) names.push_back("SYM" + std::to_string(i));
    FSSpec spec{};
    FSMakeFSSpec(bench::Folder(), "CAT.SLB", &spec);
    if (CreateSymbolLibraryFile(&spec, nullptr) != 0 || OpenSymbolLibrary(&spec) != 0) return false;
    for (const std::string& name : names) {
      LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol(name.c_str(), 4, 7);
      SymbolSaveState save;
      if (SaveLibrarySymbol(&symbol, &save, nullptr) != 0) return false;
      DisposeLibrarySymbol(&symbol);
    }
    return true;
  }();
  if (!made) {
    state.SkipWithError("no library");
    return;
  }
  testing_platform::ScriptedFiles files;
  Handle record = NewPrintRecord();
  for (auto _ : state) {
    PrintChoice choice;
    choice.pdfPath = bench::PathIn("catalogue.pdf");
    files.ConfirmPrint(choice);
    PrintJob* job = PrOpenDoc(record, "", 72.0);
    if (!job) {
      state.SkipWithError("no job");
      break;
    }
    PrintLibraryCatalogJob(job, state.range(0) == 1);
    PrCloseDoc(job);
  }
  DisposePrintRecord(record);
}

// 0: the list, 1: the symbol pages.
BENCHMARK(BM_Catalogue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DisposeSheetRecord(Sheet());
  CloseSymbolLibrary();
  bench::FinishRun();
  return 0;
}
