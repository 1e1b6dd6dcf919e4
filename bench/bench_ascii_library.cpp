// The ASCII round trip of a library of 255 items (as many as a library
// holds) and of one of 64, a quarter of it, to see how the cost grows: "Read"
// turns the ASCII library file into a symbol library (every item built,
// stored and the library written whole through the safe writer, flushed to
// disk); "Write" turns that library back into its ASCII file. Beside them the
// floor for a file of that size: its bytes read from the file system.
// bench-links: symbolutility_lib schematic_editor schematic_database quorl_suite kit platform_ui platform_draw
// bench-links: platform_core resources_common resources_symbolutility Qt6::Gui
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "bench/BenchFiles.h"
#include "kit/TextStyle.h"
#include "platform/core/Resources.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "symbolutility/ascii/AsciiLibraryReader.h"
#include "symbolutility/ascii/AsciiLibraryWriter.h"
#include "tests/symbolutility/AsciiLibraryFixtures.h"

namespace {

// Every "Save library as:" chooses the library file of the run's size.
class LibraryFileDialogs final : public FileDialogPresenter {
 public:
  explicit LibraryFileDialogs(std::string path) : path_(std::move(path)) {}
  FileDialogAnswer RunFileDialog(const FileDialogRequest&) override { return FileDialogAnswer{true, path_, 0}; }

 private:
  std::string path_;
};

std::string LibraryPath(int32_t items) { return bench::PathIn("round" + std::to_string(items) + ".SLB"); }

// The ASCII library of that many items, written once.
const std::string& AsciiPath(int32_t items) {
  static std::map<int32_t, std::string> paths;
  std::string& path = paths[items];
  if (path.empty()) {
    path = bench::PathIn("library" + std::to_string(items) + ".ASC");
    if (!bench::WriteWholeFile(path, ascii_library_fixture::LibraryText(kAsciiVersion36, items), false)) std::exit(1);
  }
  return path;
}

bool ReadIntoLibrary(int32_t items) {
  LibraryFileDialogs dialogs(LibraryPath(items));
  FileDialogPresenter* before = SetFileDialogPresenter(&dialogs);
  FSSpec spec = bench::SpecOf(AsciiPath(items));
  ImportAsciiLibrary(&spec);
  SetFileDialogPresenter(before);
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  FSSpec library = bench::SpecOf(LibraryPath(items));
  return ReadSymbolLibraryFile(&library, &header, &entries) == noErr && entries.size() == size_t(items);
}

int32_t Items(const benchmark::State& state) { return int32_t(state.range(0)); }

void BM_Read(benchmark::State& state) {
  SetResourceProgram("symbolutility");  // its progress window, as the utility shows it
  InitTextStyles();
  for (auto _ : state)
    if (!ReadIntoLibrary(Items(state))) state.SkipWithError("the library was not written whole");
  bench::CountBytes(state, AsciiPath(Items(state)));
}

void BM_Write(benchmark::State& state) {
  SetResourceProgram("symbolutility");
  InitTextStyles();
  if (!ReadIntoLibrary(Items(state))) {
    state.SkipWithError("the library was not written whole");
    return;
  }
  FSSpec library = bench::SpecOf(LibraryPath(Items(state)));
  FSSpec out = bench::SpecOf(bench::PathIn("round.ASC"));
  if (OpenSymbolLibrary(&library) != noErr) {
    state.SkipWithError("the library does not open");
    return;
  }
  for (auto _ : state)
    if (WriteAsciiLibrary(&out, {}) != noErr) state.SkipWithError("write failed");
  CloseSymbolLibrary();
  bench::CountBytes(state, bench::PathIn("round.ASC"));
}

void BM_ReadBytes(benchmark::State& state) { bench::MeasureReadFloor(state, AsciiPath(Items(state))); }

// A library holds at most 255 items: the second size is a quarter of the first.
void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("items")->Arg(255)->Arg(64); }

BENCHMARK(BM_Read)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
