// Writing and reading the ASCII schematic database of a sheet of 5,000
// components and 20,000 wire segments. "Export" is the whole text through the
// safe writer, flushed to disk ("ExportReduced" with shared element
// definitions); "Read" hands every record of the file to a procedure that
// keeps nothing; "Import" builds a new sheet from the file (its disposal is
// not timed). Beside them the floor for a file of that size: its bytes read
// from the file system.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include "bench/BenchFiles.h"
#include "platform/core/Testing.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiReader.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kComponents = 5000;
constexpr int32_t kWireSegments = 20000;

SheetRecord* Sheet() {
  static SheetRecord* sheet = [] {
    SheetRecord* s = sheet_fixture::BuildLargeSheet(kComponents, kWireSegments);
    gCurrentSheet = s;
    return s;
  }();
  return sheet;
}

// The sheet's text, written once.
const std::string& WrittenSheet() {
  static std::string path;
  if (path.empty()) {
    path = bench::PathIn("sheet.ASC");
    FSSpec spec = bench::SpecOf(path);
    if (!ExportSchematicAscii(Sheet(), &spec, AsciiExportOptions{})) std::exit(1);
  }
  return path;
}

void Export(benchmark::State& state, bool reduce) {
  std::string path = bench::PathIn("export.ASC");
  FSSpec spec = bench::SpecOf(path);
  AsciiExportOptions options;
  options.reduceElements = reduce;
  for (auto _ : state)
    if (!ExportSchematicAscii(Sheet(), &spec, options)) state.SkipWithError("export failed");
  bench::CountBytes(state, path);
}
void BM_Export(benchmark::State& state) { Export(state, false); }
void BM_ExportReduced(benchmark::State& state) { Export(state, true); }

int16_t Ignore(const AsciiRecord&, void*) { return 0; }

void BM_Read(benchmark::State& state) {
  FSSpec spec = bench::SpecOf(WrittenSheet());
  for (auto _ : state)
    if (!AsciiDrawingImport(&spec, Ignore, nullptr, nullptr)) state.SkipWithError("read failed");
  bench::CountBytes(state, WrittenSheet());
}

void BM_Import(benchmark::State& state) {
  FSSpec spec = bench::SpecOf(WrittenSheet());
  for (auto _ : state) {
    AsciiImportResult result;
    if (!ImportSchematicAsciiFile(&spec, &result)) {
      state.SkipWithError("import failed");
      break;
    }
    state.PauseTiming();
    DisposeSheetRecord(result.sheet);
    state.ResumeTiming();
  }
  bench::CountBytes(state, WrittenSheet());
}

void BM_ReadBytes(benchmark::State& state) { bench::MeasureReadFloor(state, WrittenSheet()); }

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportReduced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunFileBenchmarks(argc, argv, [] { DisposeSheetRecord(Sheet()); });
}
