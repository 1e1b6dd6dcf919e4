// Writing and reading the ASCII board database of a generated board of
// 10,000 and of 100,000 elements (bench/BenchSupport.h). "Export" is the
// whole Robust (or Minimum) text through the safe writer, flushed to disk
// ("ExportWithoutFlush": the flushes left out); "Parse" reads the file into a
// new design; "Import" adds the validation an import ends with (the check of
// every net, the object layer sets and master references, the text layers).
// Beside them, the floors for a file of that size: its bytes read from the
// file system (a megabyte at a time into one buffer), and copied with cp.
// bench-links: board_test_support board_shell Qt6::Gui
#include "bench/BenchSupport.h"
#include "board/database/ascii/AsciiDatabase.h"
#include "platform/core/Testing.h"

namespace {

// The Robust text of the design of a size, written once.
const std::string& WrittenBoard(int64_t elements) {
  static std::map<int64_t, std::string> files;
  std::string& path = files[elements];
  if (path.empty()) {
    path = bench::PathIn("board" + std::to_string(elements) + ".ASC");
    FSSpec spec = bench::SpecOf(path);
    if (ExportBoardAscii(bench::Board(elements), &spec, kAsciiRobust) != noErr) std::exit(1);
  }
  return path;
}

void Export(benchmark::State& state, int16_t level, bool flush) {
  DesignRecord* design = bench::Board(state.range(0));
  std::string path = bench::PathIn("export.ASC");
  FSSpec spec = bench::SpecOf(path);
  platform_testing_hooks::SetDiskFlushes(flush);
  for (auto _ : state)
    if (ExportBoardAscii(design, &spec, level) != noErr) state.SkipWithError("export failed");
  platform_testing_hooks::SetDiskFlushes(true);
  bench::CountBytes(state, path);
}
void BM_Export(benchmark::State& state) { Export(state, kAsciiRobust, true); }
void BM_ExportMinimum(benchmark::State& state) { Export(state, kAsciiMinimum, true); }
void BM_ExportWithoutFlush(benchmark::State& state) { Export(state, kAsciiRobust, false); }

void BM_Parse(benchmark::State& state) {
  const std::string& path = WrittenBoard(state.range(0));
  FSSpec spec = bench::SpecOf(path);
  Str255 name;
  CToPStr("PARSED", name);
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* design = NewDesignRecord(name, nullptr, nullptr, nullptr);
    state.ResumeTiming();
    if (!ParseBoardAscii(&spec, nullptr, 1000, design)) state.SkipWithError("parse failed");
    state.PauseTiming();
    DisposeDesign(design);
    DefaultHookReports().clear();
    state.ResumeTiming();
  }
  bench::CountBytes(state, path);
}

void BM_Import(benchmark::State& state) {
  const std::string& path = WrittenBoard(state.range(0));
  FSSpec spec = bench::SpecOf(path);
  for (auto _ : state) {
    if (ImportBoardAscii(&spec) != noErr) {
      state.SkipWithError("import failed");
      break;
    }
    state.PauseTiming();
    DisposeDesign(gCurrentDesign);
    DefaultHookReports().clear();
    DefaultHookLogEntries().clear();
    state.ResumeTiming();
  }
  bench::CountBytes(state, path);
}

void BM_ReadBytes(benchmark::State& state) { bench::MeasureReadFloor(state, WrittenBoard(state.range(0))); }

void BM_CopyWithCp(benchmark::State& state) {
  bench::MeasureCopyFloor(state, WrittenBoard(state.range(0)), bench::PathIn("copy.ASC"));
}

BENCHMARK(BM_Export)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMinimum)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportWithoutFlush)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWithCp)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::Main(argc, argv); }
