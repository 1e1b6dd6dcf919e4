// The ASCII round trip of a library of 255 items: "Read" turns the ASCII
// library file into a symbol library (every item built, stored and the
// library written whole through the safe writer, flushed to disk); "Write"
// turns that library back into its ASCII file. Beside them the floor for a
// file of that size: its bytes read from the file system.
// bench-links: symbolutility_lib schematic_editor schematic_database quorl_suite kit platform_ui platform_draw
// platform_core resources_common resources_symbolutility Qt6::Gui
#include <cstdint>
#include <string>

#include "bench/BenchFiles.h"
#include "kit/TextStyle.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "symbolutility/ascii/AsciiLibraryReader.h"
#include "symbolutility/ascii/AsciiLibraryWriter.h"
#include "tests/symbolutility/AsciiLibraryFixtures.h"

namespace {

constexpr int32_t kItems = 255;

// Every "Save library as:" chooses the run's library file.
class LibraryFileDialogs final : public FileDialogPresenter {
 public:
  FileDialogAnswer RunFileDialog(const FileDialogRequest&) override {
    return FileDialogAnswer{true, bench::PathIn("round.SLB"), 0};
  }
};

const std::string& AsciiPath() {
  static std::string path;
  if (path.empty()) {
    path = bench::PathIn("library.ASC");
    if (!bench::WriteWholeFile(path, ascii_library_fixture::LibraryText(kAsciiVersion36, kItems), false)) std::exit(1);
  }
  return path;
}

bool ReadIntoLibrary() {
  static LibraryFileDialogs dialogs;
  FileDialogPresenter* before = SetFileDialogPresenter(&dialogs);
  FSSpec spec = bench::SpecOf(AsciiPath());
  ImportAsciiLibrary(&spec);
  SetFileDialogPresenter(before);
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  FSSpec library = bench::SpecOf(bench::PathIn("round.SLB"));
  return ReadSymbolLibraryFile(&library, &header, &entries) == noErr && entries.size() == size_t(kItems);
}

void BM_Read(benchmark::State& state) {
  InitTextStyles();
  for (auto _ : state)
    if (!ReadIntoLibrary()) state.SkipWithError("the library was not written whole");
  bench::CountBytes(state, AsciiPath());
}

void BM_Write(benchmark::State& state) {
  InitTextStyles();
  if (!ReadIntoLibrary()) {
    state.SkipWithError("the library was not written whole");
    return;
  }
  FSSpec library = bench::SpecOf(bench::PathIn("round.SLB"));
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

void BM_ReadBytes(benchmark::State& state) { bench::MeasureReadFloor(state, AsciiPath()); }

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
