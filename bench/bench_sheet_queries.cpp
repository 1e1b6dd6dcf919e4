// Finding things on a schematic sheet of 5,000 components and 20,000 wire
// segments: 10,000 clicks spread over the sheet, each looking for the wire
// under it, for a component's pin under it and for a net node near it (the
// three hit tests the editor's tools make); and the same 10,000 clicks on a
// sheet of a quarter of it (1,250 components, 5,000 wire segments: a sheet
// numbers its wires in 16 bits, so none four times as large exists), to see
// how a click's cost grows with the sheet. Beside them, collecting the names
// of every symbol of 20 libraries of 255 symbols each (two folders of ten),
// as the imports do before they place symbols, and of 80 (two folders of
// 40).
// bench-links: schematic_editor schematic_test_support schematic_database resources_circuiteditor Qt6::Gui
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/BenchLargeSheets.h"
#include "platform/core/Resources.h"
#include "platform/core/Testing.h"
#include "platform/ui/Menus.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetPointIndex.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kClicks = 10000;

int32_t Components(const benchmark::State& state) { return int32_t(state.range(0)); }

// The sheet of the run's size, its components bounded by their elements as
// placed ones are (once).
SheetRecord* Sheet(const benchmark::State& state) {
  static std::set<int64_t> bounded;
  SheetRecord* sheet = bench::LargeSheet(state.range(0));
  if (bounded.insert(state.range(0)).second)
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next) SetSheetComponentBounds(c, SheetComponentBounds(c));
  return sheet;
}

// Clicks spread over the components' grid (60 points apart), some on pins
// and wires, most beside them.
std::vector<Point> Clicks(const benchmark::State& state) {
  std::vector<Point> clicks;
  uint32_t seed = 12345;
  for (int32_t i = 0; i < kClicks; ++i) {
    seed = seed * 1103515245u + 12345u;
    int32_t component = int32_t((seed >> 8) % uint32_t(Components(state)));
    int32_t dv = int32_t((seed >> 20) % 40) - 10, dh = int32_t((seed >> 4) % 9) - 4;
    clicks.push_back(Point{int16_t(100 + (component / 100) * 60 + dv), int16_t(100 + (component % 100) * 60 + dh)});
  }
  return clicks;
}

void BM_WireHits(benchmark::State& state) {
  SheetRecord* sheet = Sheet(state);
  std::vector<Point> clicks = Clicks(state);
  int64_t hits = 0;
  for (auto _ : state)
    for (Point click : clicks) {
      Point p = click;
      int16_t segment = 0;
      bool last = true;
      hits += FindSheetWireAtPoint(sheet, &p, false, &segment, &last, true) != nullptr;
    }
  state.counters["hits"] = double(hits) / double(state.iterations());
}

void BM_PinHits(benchmark::State& state) {
  SheetRecord* sheet = Sheet(state);
  std::vector<Point> clicks = Clicks(state);
  int64_t hits = 0;
  for (auto _ : state)
    for (Point click : clicks) {
      Point p = click;
      hits += FindSymbolPinAtPoint(sheet, sheet->firstComponent, &p, false, nullptr, nullptr) != nullptr;
    }
  state.counters["hits"] = double(hits) / double(state.iterations());
}

void BM_NodeHits(benchmark::State& state) {
  SheetRecord* sheet = Sheet(state);
  std::vector<Point> clicks = Clicks(state);
  int64_t hits = 0;
  for (auto _ : state)
    for (Point click : clicks) {
      Point p = click;
      hits += FindSheetNetAtPoint(sheet, &p, false, 0) != nullptr;
    }
  state.counters["hits"] = double(hits) / double(state.iterations());
}

// The same node and pin lookups through the point index (built once per run,
// its building timed with them), as a run of lookups over an unchanging sheet
// makes them.
void BM_IndexedHits(benchmark::State& state) {
  SheetRecord* sheet = Sheet(state);
  std::vector<Point> clicks = Clicks(state);
  int64_t hits = 0;
  for (auto _ : state) {
    const SheetPointIndex index(sheet);
    for (Point click : clicks) {
      Point p = click;
      hits += index.FindSymbolPinAtPoint(&p, false, nullptr, nullptr) != nullptr;
      p = click;
      hits += index.FindNetAtPoint(&p, false, 0) != nullptr;
    }
  }
  state.counters["hits"] = double(hits) / double(state.iterations());
}

// Two folders holding that many libraries of 255 symbols in all: one written
// symbol by symbol, the others copies.
void MakeLibraries(int32_t libraries, const std::string& first, const std::string& second) {
  platform_testing_hooks::SetDiskFlushes(false);
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  FSSpec spec = bench::SpecOf(first + "/Lib00.SLB");
  if (CreateSymbolLibraryFile(&spec, nullptr) || OpenSymbolLibrary(&spec)) std::exit(1);
  LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("SYMBOL", 4, 1);
  for (int32_t i = 0; i < kMaxLibrarySymbols; ++i) {
    unsigned char name[32];
    std::string n = "SYM" + std::to_string((i * 7919) % 1000);
    name[0] = uint8_t(n.size());
    std::memcpy(name + 1, n.data(), n.size());
    SymbolSaveState save;
    if (SaveLibrarySymbol(&symbol, &save, name)) std::exit(1);
  }
  DisposeLibrarySymbol(&symbol);
  CloseSymbolLibrary();
  platform_testing_hooks::SetDiskFlushes(true);
  for (int32_t k = 1; k < libraries; ++k) {
    char file[32];
    std::snprintf(file, sizeof file, "/Lib%02d.SLB", k);
    std::filesystem::copy_file(first + "/Lib00.SLB", (k < libraries / 2 ? first : second) + file);
  }
}

// The symbol library folders are the two of that many libraries (made once).
void UseLibraries(int32_t libraries) {
  static std::set<int32_t> made;
  const std::string stem = std::to_string(libraries);
  std::string first = bench::PathIn("first" + stem), second = bench::PathIn("second" + stem);
  if (made.insert(libraries).second) MakeLibraries(libraries, first, second);
  ResetLibraryFolders(&gSymbolLibraryFolders);
  for (const std::string& folder : {first, second}) {
    FSSpec f{};
    FSMakeFSSpec(folder, "", &f);
    ListFolderLibraries(&gSymbolLibraryFolders, &f, 3);
  }
  SelectFolderLibrary(&gSymbolLibraryFolders, 1);
}

void BM_CollectSymbolNames(benchmark::State& state) {
  UseLibraries(int32_t(state.range(0)));
  size_t names = 0;
  for (auto _ : state) {
    SymbolNameList list;
    if (!CollectLibrarySymbolNames(&gSymbolLibraryFolders, &list)) state.SkipWithError("collect failed");
    names = list.names.size();
  }
  state.counters["names"] = double(names);
}

BENCHMARK(BM_WireHits)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinHits)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeHits)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedHits)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectSymbolNames)->ArgName("libraries")->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  SetResourceProgram("circuiteditor");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ResetLibraryFolders(&gSymbolLibraryFolders);
  bench::DisposeLargeSheets();
  bench::FinishRun();
  return 0;
}
