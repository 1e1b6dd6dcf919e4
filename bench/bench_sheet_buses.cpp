// How the schematic's file operations, flattening and reports grow on a
// sheet of buses (tests/schematic/support/DesignSheets.h, BuildBusSheet):
// four-pin parts in groups of 32, each group with a data bus of 32 members
// and an address bus of 16, two labelled segments each, every member a pin
// on each segment through a labelled bus entry. Sheets of 2,560 and 10,240
// parts (80 and 320 groups, 7,680 and 30,720 bus entries; a sheet numbers its
// wires in 16 bits, so none four times as large again exists).
//
//   Open: the saved sheet read into a new sheet (its disposal not timed).
//   Save: the safe save of the sheet, flushed to disk.
//   AsciiExport / AsciiImport: the sheet's ASCII database written, and read
//     into a new sheet (its disposal not timed).
//   Flatten: the design database built; NetList: built and the net list
//     written; EcoExport: the ECO state gathered, checked and written.
//
// Each is run five times at each size; after the table every benchmark's
// 10,240/2,560 ratio is printed: about 4 when it grows linearly; of the
// medians of the runs, and of the least of them.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include <map>
#include <string>

#include "bench/BenchFiles.h"
#include "bench/BenchReports.h"
#include "bench/BenchScaling.h"
#include "kit/EcoContext.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/reports/ReportGenerator.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

constexpr int kComparedRuns = 5;

// The sheet of a size with its saved file and its ASCII database, built once.
struct BusSheet {
  SheetRecord* sheet = nullptr;
  std::string file, ascii;
};
std::map<int64_t, BusSheet>& Sheets() {
  static std::map<int64_t, BusSheet> sheets;
  return sheets;
}
const BusSheet& SheetOf(const benchmark::State& state) {
  BusSheet& s = Sheets()[state.range(0)];
  if (!s.sheet) {
    s.sheet = design_test::BuildBusSheet(int32_t(state.range(0)));
    const std::string name = bench::PathIn("buses" + std::to_string(state.range(0)));
    s.file = name + ".SCM";
    s.ascii = name + ".ASC";
    FSSpec file = bench::SpecOf(s.file), ascii = bench::SpecOf(s.ascii);
    gCurrentSheet = s.sheet;
    if (!SafeSaveSchematic(s.sheet, &file, false) || !ExportSchematicAscii(s.sheet, &ascii, AsciiExportOptions{}))
      std::exit(1);
  }
  gCurrentSheet = s.sheet;
  return s;
}
void DropSheets() {
  gCurrentSheet = nullptr;
  for (auto& [size, s] : Sheets()) DisposeSheetRecord(s.sheet);
  Sheets().clear();
}

void BM_Open(benchmark::State& state) {
  const BusSheet& s = SheetOf(state);
  FSSpec spec = bench::SpecOf(s.file);
  for (auto _ : state) {
    SheetRecord* sheet = nullptr;
    if (OpenSchematicFile(&spec, 0, &sheet) != noErr || !sheet) {
      state.SkipWithError("open failed");
      break;
    }
    state.PauseTiming();
    DisposeSheetRecord(sheet);
    gCurrentSheet = s.sheet;
    state.ResumeTiming();
  }
  bench::CountBytes(state, s.file);
}

void BM_Save(benchmark::State& state) {
  const BusSheet& s = SheetOf(state);
  const std::string path = bench::PathIn("save" + std::to_string(state.range(0)) + ".SCM");
  FSSpec spec = bench::SpecOf(path);
  for (auto _ : state)
    if (!SafeSaveSchematic(s.sheet, &spec, false)) state.SkipWithError("save failed");
  bench::CountBytes(state, path);
}

void BM_AsciiExport(benchmark::State& state) {
  const BusSheet& s = SheetOf(state);
  const std::string path = bench::PathIn("export" + std::to_string(state.range(0)) + ".ASC");
  FSSpec spec = bench::SpecOf(path);
  for (auto _ : state)
    if (!ExportSchematicAscii(s.sheet, &spec, AsciiExportOptions{})) state.SkipWithError("export failed");
  bench::CountBytes(state, path);
}

void BM_AsciiImport(benchmark::State& state) {
  const BusSheet& s = SheetOf(state);
  FSSpec spec = bench::SpecOf(s.ascii);
  for (auto _ : state) {
    AsciiImportResult result;
    if (!ImportSchematicAsciiFile(&spec, &result)) {
      state.SkipWithError(("import failed: " + AsciiImportErrorText(result.errorCode)).c_str());
      break;
    }
    state.PauseTiming();
    DisposeSheetRecord(result.sheet);
    state.ResumeTiming();
  }
  bench::CountBytes(state, s.ascii);
}

void BM_Flatten(benchmark::State& state) {
  const BusSheet& s = SheetOf(state);
  for (auto _ : state) {
    DesignDatabase db;
    if (BuildDesignDatabase(s.sheet, false, nullptr, &db) != noErr) state.SkipWithError("build failed");
    state.counters["components"] = double(db.components.size());
    state.counters["nets"] = double(db.netNameIndex.size());
    DisposeDesignDatabase(&db);
  }
}

void BM_NetList(benchmark::State& state) {
  const BusSheet& s = SheetOf(state);
  static const ReportKindSections format = bench::NetListFormat();
  const std::string path = bench::PathIn("buses.NET");
  for (auto _ : state)
    if (!bench::WriteReportOnce(s.sheet, kNetListReport, format, bench::SpecOf(path), "buses"))
      state.SkipWithError("report failed");
  bench::CountBytes(state, path);
}

// The ECO state gathered, checked and written to memory; its bytes, 0 when
// any step failed or the rules found errors.
void BM_EcoExport(benchmark::State& state) {
  const BusSheet& s = SheetOf(state);
  size_t bytes = 0;
  for (auto _ : state) {
    EcoContext eco{};
    InitEcoContext(&eco, kEcoWithPools);
    bool ruleErrors = false;
    bytes = 0;
    if (!CollectDesignStateForEco(s.sheet, true, &eco, &ruleErrors, EcoCollectSink{}) && !ruleErrors) {
      Handle block = NewHandle(0);
      StreamRef stream = nullptr;
      OpenStream(kStreamBlock, int32_t(block), &stream);
      if (!WriteEcoStream(stream, &eco)) bytes = size_t(GetStreamLength(stream));
      CloseStream(stream);
      DisposeHandle(block);
    }
    DisposeEcoContext(&eco);
    if (!bytes) {
      state.SkipWithError("the state was not gathered or not written");
      break;
    }
  }
  state.counters["bytes"] = double(bytes);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"components"})->Arg(2560)->Arg(10240)->Unit(benchmark::kMillisecond);
  b->Repetitions(kComparedRuns)->ReportAggregatesOnly(true)->ComputeStatistics("least", bench::LeastOfRuns);
}

BENCHMARK(BM_Open)->Apply(Sizes);
BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_AsciiExport)->Apply(Sizes);
BENCHMARK(BM_AsciiImport)->Apply(Sizes);
BENCHMARK(BM_Flatten)->Apply(Sizes);
BENCHMARK(BM_NetList)->Apply(Sizes);
BENCHMARK(BM_EcoExport)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::ScalingReporter reporter({{"components:2560", "components:10240", "10240/2560"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  DropSheets();
  bench::FinishRun();
  return 0;
}
