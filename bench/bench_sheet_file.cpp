// Reading and writing a schematic sheet of 5,000 components and 20,000 wire
// segments. "Save" is the whole safe save (styles purged, counting pass,
// writing pass and page setup into a temporary file flushed to disk,
// rename); "SaveWithoutFlush" the same with the flushes to disk left out.
// "Open" reads the file into a new sheet (its disposal is not timed). Beside
// them the floors for a file of that size: its bytes read from the file
// system, and the file copied with cp (a new process, as a person would
// copy it).
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include "bench/BenchFiles.h"
#include "platform/core/Testing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kComponents = 5000;
constexpr int32_t kWireSegments = 20000;

SheetRecord* Sheet() {
  static SheetRecord* sheet = sheet_fixture::BuildLargeSheet(kComponents, kWireSegments);
  return sheet;
}

// The sheet's file, written once.
const std::string& SavedSheet() {
  static std::string path;
  if (path.empty()) {
    path = bench::PathIn("sheet.SCM");
    FSSpec spec = bench::SpecOf(path);
    if (!SafeSaveSchematic(Sheet(), &spec, false)) std::exit(1);
  }
  return path;
}

void Save(benchmark::State& state, bool flush) {
  std::string path = bench::PathIn("save.SCM");
  FSSpec spec = bench::SpecOf(path);
  platform_testing_hooks::SetDiskFlushes(flush);
  for (auto _ : state)
    if (!SafeSaveSchematic(Sheet(), &spec, false)) state.SkipWithError("save failed");
  platform_testing_hooks::SetDiskFlushes(true);
  bench::CountBytes(state, path);
}
void BM_Save(benchmark::State& state) { Save(state, true); }
void BM_SaveWithoutFlush(benchmark::State& state) { Save(state, false); }

void BM_Open(benchmark::State& state) {
  FSSpec spec = bench::SpecOf(SavedSheet());
  for (auto _ : state) {
    SheetRecord* sheet = nullptr;
    if (OpenSchematicFile(&spec, 0, &sheet) != noErr) {
      state.SkipWithError("open failed");
      break;
    }
    state.PauseTiming();
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  bench::CountBytes(state, SavedSheet());
}

void BM_ReadBytes(benchmark::State& state) { bench::MeasureReadFloor(state, SavedSheet()); }

void BM_CopyWithCp(benchmark::State& state) { bench::MeasureCopyFloor(state, SavedSheet(), bench::PathIn("copy.SCM")); }

BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithoutFlush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunFileBenchmarks(argc, argv, [] { DisposeSheetRecord(Sheet()); });
}
