// Reading and writing a schematic sheet of 5,000 components and 20,000 wire
// segments and, to see how the cost grows, one of a quarter of that (1,250
// components, 5,000 wire segments: a sheet numbers its wires in 16 bits, so
// none four times as large exists). "Save" is the whole safe save (styles purged, counting pass,
// writing pass and page setup into a temporary file flushed to disk,
// rename); "SaveWithoutFlush" the same with the flushes to disk left out.
// "Open" reads the file into a new sheet (its disposal is not timed). Beside
// them the floors for a file of that size: its bytes read from the file
// system, and the file copied with cp (a new process, as a person would
// copy it). "SaveOwnNames" is the save of a sheet of packaged gates whose
// every package hides a name of its own besides a shared one
// (bench/BenchLargeSheets.h, OwnNamesSheet): 1,000 and 4,000 packages.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include <map>
#include <string>

#include "bench/BenchFiles.h"
#include "bench/BenchLargeSheets.h"
#include "platform/core/Testing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

SheetRecord* Sheet(const benchmark::State& state) { return bench::LargeSheet(state.range(0)); }

// The sheet's file, written once.
const std::string& SavedSheet(const benchmark::State& state) {
  static std::map<int64_t, std::string> paths;
  std::string& path = paths[state.range(0)];
  if (path.empty()) {
    path = bench::PathIn("sheet" + std::to_string(state.range(0)) + ".SCM");
    FSSpec spec = bench::SpecOf(path);
    if (!SafeSaveSchematic(Sheet(state), &spec, false)) std::exit(1);
  }
  return path;
}

void Save(benchmark::State& state, bool flush) {
  // A file of its own for each sheet: a sheet does not overwrite a file that
  // another wrote after its own last save without asking.
  std::string path = bench::PathIn("save" + std::to_string(state.range(0)) + ".SCM");
  FSSpec spec = bench::SpecOf(path);
  platform_testing_hooks::SetDiskFlushes(flush);
  for (auto _ : state)
    if (!SafeSaveSchematic(Sheet(state), &spec, false)) state.SkipWithError("save failed");
  platform_testing_hooks::SetDiskFlushes(true);
  bench::CountBytes(state, path);
}
void BM_Save(benchmark::State& state) { Save(state, true); }

void BM_SaveOwnNames(benchmark::State& state) {
  SheetRecord* sheet = bench::OwnNamesSheet(state.range(0));
  std::string path = bench::PathIn("ownNames" + std::to_string(state.range(0)) + ".SCM");
  FSSpec spec = bench::SpecOf(path);
  for (auto _ : state)
    if (!SafeSaveSchematic(sheet, &spec, false)) state.SkipWithError("save failed");
  bench::CountBytes(state, path);
}
void BM_SaveWithoutFlush(benchmark::State& state) { Save(state, false); }

void BM_Open(benchmark::State& state) {
  FSSpec spec = bench::SpecOf(SavedSheet(state));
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
  bench::CountBytes(state, SavedSheet(state));
}

void BM_ReadBytes(benchmark::State& state) { bench::MeasureReadFloor(state, SavedSheet(state)); }

void BM_CopyWithCp(benchmark::State& state) {
  bench::MeasureCopyFloor(state, SavedSheet(state), bench::PathIn("copy.SCM"));
}

BENCHMARK(BM_Save)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOwnNames)->Apply(bench::OwnNamesSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithoutFlush)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWithCp)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, bench::DisposeLargeSheets); }
