// Opening and saving a generated board of 10,000 and of 100,000 elements
// (bench/BenchSupport.h). "Save" is the whole safe save (counting pass,
// writing pass into a temporary file flushed to disk, rename, print
// trailer); "SaveWithoutFlush" the same with the flushes to disk left out,
// which shows what is the program's and what the disk's. "Open" reads the
// file into a new design (its disposal is not timed); "FirstOpen" the first
// open of the file in a process of its own, as a person's first open after
// starting the program (what one process learnt from reading it before, in
// its memory manager and the system's, is not there). Beside them, the
// floors for a file of that size: its bytes read from the file system (a
// megabyte at a time into one buffer), written in one write (with and
// without the flush), and copied with cp (a new process, as a person would
// copy it).
// bench-links: board_test_support board_shell Qt6::Gui
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>

#include "bench/BenchSupport.h"
#include "board/database/files/DesignFile.h"
#include "platform/core/Testing.h"

namespace {

// The saved design of a size, written once.
const std::string& SavedBoard(int64_t elements) {
  static std::map<int64_t, std::string> files;
  std::string& path = files[elements];
  if (path.empty()) {
    path = bench::PathIn("board" + std::to_string(elements) + ".QBD");
    FSSpec spec = bench::SpecOf(path);
    if (!SaveDesignFile(bench::Board(elements), &spec)) std::exit(1);
  }
  return path;
}

void Save(benchmark::State& state, bool flush) {
  DesignRecord* design = bench::Board(state.range(0));
  // One file per board: a design saved over another design's file would be
  // asked about the file having changed on disk.
  std::string path = bench::PathIn("save" + std::to_string(state.range(0)) + ".QBD");
  FSSpec spec = bench::SpecOf(path);
  platform_testing_hooks::SetDiskFlushes(flush);
  for (auto _ : state)
    if (!SaveDesignFile(design, &spec)) state.SkipWithError("save failed");
  platform_testing_hooks::SetDiskFlushes(true);
  bench::CountBytes(state, path);
}
void BM_Save(benchmark::State& state) { Save(state, true); }
void BM_SaveWithoutFlush(benchmark::State& state) { Save(state, false); }

void BM_Open(benchmark::State& state) {
  FSSpec spec = bench::SpecOf(SavedBoard(state.range(0)));
  for (auto _ : state) {
    if (OpenDesignFileChecked(&spec) != noErr) {
      state.SkipWithError("open failed");
      break;
    }
    state.PauseTiming();
    DisposeDesign(gCurrentDesign);
    state.ResumeTiming();
  }
  bench::CountBytes(state, SavedBoard(state.range(0)));
}

long PageFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// The child's part: one open of the file, its time in microseconds and the
// page faults it met (fresh memory the system had to map) on the standard
// output.
int FirstOpen(int argc, char** argv) {
  bench::StartUp(argc, argv);
  FSSpec spec = bench::SpecOf(argv[2]);
  const long faultsBefore = PageFaults();
  const auto start = std::chrono::steady_clock::now();
  const OSErr err = OpenDesignFileChecked(&spec);
  const auto took = std::chrono::steady_clock::now() - start;
  const long faults = PageFaults() - faultsBefore;
  std::printf("%lld %ld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(took).count(), faults);
  if (err) std::fprintf(stderr, "the open of %s failed: error %d\n", argv[2], int(err));
  if (!err) DisposeDesign(gCurrentDesign);
  bench::FinishRun();
  return err ? 1 : 0;
}

// Runs this program again to open the file once; the open's time, or -1,
// and its page faults.
double TimeFirstOpen(const std::string& path, double* faults) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = "/proc/self/exe", flag = "--first-open";
  std::vector<char*> args{self.data(), flag.data(), const_cast<char*>(path.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  ::close(out[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      text.empty())
    return -1;
  char* rest = nullptr;
  const double micros = double(std::strtoll(text.c_str(), &rest, 10));
  *faults = double(std::strtol(rest, nullptr, 10));
  return micros / 1e6;
}

void BM_FirstOpen(benchmark::State& state) {
  const std::string& path = SavedBoard(state.range(0));
  for (auto _ : state) {
    double faults = 0;
    const double seconds = TimeFirstOpen(path, &faults);
    if (seconds < 0) {
      state.SkipWithError("first open failed");
      break;
    }
    state.SetIterationTime(seconds);
    state.counters["page_faults"] = faults;
  }
  bench::CountBytes(state, path);
}

void BM_ReadBytes(benchmark::State& state) { bench::MeasureReadFloor(state, SavedBoard(state.range(0))); }

void WriteBytes(benchmark::State& state, bool flush) {
  std::string bytes = bench::ReadWholeFile(SavedBoard(state.range(0)));
  std::string path = bench::PathIn("bytes.QBD");
  for (auto _ : state)
    if (!bench::WriteWholeFile(path, bytes, flush)) state.SkipWithError("write failed");
  bench::CountBytes(state, path);
}
void BM_WriteBytes(benchmark::State& state) { WriteBytes(state, true); }
void BM_WriteBytesWithoutFlush(benchmark::State& state) { WriteBytes(state, false); }

void BM_CopyWithCp(benchmark::State& state) {
  bench::MeasureCopyFloor(state, SavedBoard(state.range(0)), bench::PathIn("copy.QBD"));
}

BENCHMARK(BM_Save)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithoutFlush)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBytes)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBytesWithoutFlush)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
// A first open is one event of its process, and the machine now and then
// slows one of them several times over: the figure is the median of single
// opens, not the mean of a few. The cp floor, also a process each time, is
// given the same way.
BENCHMARK(BM_FirstOpen)
    ->Apply(bench::BoardSizes)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWithCp)
    ->Apply(bench::BoardSizes)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The generated board of a size saved where asked, for profiling the
// first open (--first-open) outside the benchmark's own run.
int WriteBoard(int argc, char** argv) {
  bench::StartUp(argc, argv);
  FSSpec spec = bench::SpecOf(argv[3]);
  const bool saved = SaveDesignFile(bench::Board(std::atoll(argv[2])), &spec);
  bench::FinishRun();
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--first-open") return FirstOpen(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--write-board") return WriteBoard(argc, argv);
  return bench::Main(argc, argv);
}
