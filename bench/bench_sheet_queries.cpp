// Finding things on a schematic sheet of 5,000 components and 20,000 wire
// segments: 10,000 clicks spread over the sheet, each looking for the wire
// under it, for a component's pin under it and for a net node near it (the
// three hit tests the editor's tools make). Beside them, collecting the
// names of every symbol of 20 libraries of 255 symbols each (two folders of
// ten), as the imports do before they place symbols.
// bench-links: schematic_editor schematic_test_support schematic_database resources_circuiteditor Qt6::Gui
#include <filesystem>

#include "bench/BenchFiles.h"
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

constexpr int32_t kComponents = 5000;
constexpr int32_t kWireSegments = 20000;
constexpr int32_t kClicks = 10000;

// The large sheet, its components bounded by their elements as placed ones are.
SheetRecord* Sheet() {
  static SheetRecord* sheet = [] {
    SheetRecord* s = sheet_fixture::BuildLargeSheet(kComponents, kWireSegments);
    for (SheetComponent* c = s->firstComponent; c; c = c->next) SetSheetComponentBounds(c, SheetComponentBounds(c));
    return s;
  }();
  return sheet;
}

// Clicks spread over the components' grid (60 points apart), some on pins
// and wires, most beside them.
std::vector<Point> Clicks() {
  std::vector<Point> clicks;
  uint32_t seed = 12345;
  for (int32_t i = 0; i < kClicks; ++i) {
    seed = seed * 1103515245u + 12345u;
    int32_t component = int32_t((seed >> 8) % uint32_t(kComponents));
    int32_t dv = int32_t((seed >> 20) % 40) - 10, dh = int32_t((seed >> 4) % 9) - 4;
    clicks.push_back(Point{int16_t(100 + (component / 100) * 60 + dv), int16_t(100 + (component % 100) * 60 + dh)});
  }
  return clicks;
}

void BM_WireHits(benchmark::State& state) {
  std::vector<Point> clicks = Clicks();
  int64_t hits = 0;
  for (auto _ : state)
    for (Point click : clicks) {
      Point p = click;
      int16_t segment = 0;
      bool last = true;
      hits += FindSheetWireAtPoint(Sheet(), &p, false, &segment, &last, true) != nullptr;
    }
  state.counters["hits"] = double(hits) / double(state.iterations());
}

void BM_PinHits(benchmark::State& state) {
  std::vector<Point> clicks = Clicks();
  int64_t hits = 0;
  for (auto _ : state)
    for (Point click : clicks) {
      Point p = click;
      hits += FindSymbolPinAtPoint(Sheet(), Sheet()->firstComponent, &p, false, nullptr, nullptr) != nullptr;
    }
  state.counters["hits"] = double(hits) / double(state.iterations());
}

void BM_NodeHits(benchmark::State& state) {
  std::vector<Point> clicks = Clicks();
  int64_t hits = 0;
  for (auto _ : state)
    for (Point click : clicks) {
      Point p = click;
      hits += FindSheetNetAtPoint(Sheet(), &p, false, 0) != nullptr;
    }
  state.counters["hits"] = double(hits) / double(state.iterations());
}

// The same node and pin lookups through the point index (built once per run,
// its building timed with them), as a run of lookups over an unchanging sheet
// makes them.
void BM_IndexedHits(benchmark::State& state) {
  std::vector<Point> clicks = Clicks();
  int64_t hits = 0;
  for (auto _ : state) {
    const SheetPointIndex index(Sheet());
    for (Point click : clicks) {
      Point p = click;
      hits += index.FindSymbolPinAtPoint(&p, false, nullptr, nullptr) != nullptr;
      p = click;
      hits += index.FindNetAtPoint(&p, false, 0) != nullptr;
    }
  }
  state.counters["hits"] = double(hits) / double(state.iterations());
}

// Twenty libraries of 255 symbols: one written symbol by symbol, the others copies.
void MakeLibraries() {
  platform_testing_hooks::SetDiskFlushes(false);
  std::string first = bench::PathIn("first"), second = bench::PathIn("second");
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
  for (int32_t k = 1; k < 20; ++k) {
    char file[32];
    std::snprintf(file, sizeof file, "/Lib%02d.SLB", k);
    std::filesystem::copy_file(first + "/Lib00.SLB", (k < 10 ? first : second) + file);
  }
  for (const std::string& folder : {first, second}) {
    FSSpec f{};
    FSMakeFSSpec(folder, "", &f);
    ListFolderLibraries(&gSymbolLibraryFolders, &f, 3);
  }
  SelectFolderLibrary(&gSymbolLibraryFolders, 1);
}

void BM_CollectSymbolNames(benchmark::State& state) {
  static bool made = (MakeLibraries(), true);
  (void)made;
  size_t names = 0;
  for (auto _ : state) {
    SymbolNameList list;
    if (!CollectLibrarySymbolNames(&gSymbolLibraryFolders, &list)) state.SkipWithError("collect failed");
    names = list.names.size();
  }
  state.counters["names"] = double(names);
}

BENCHMARK(BM_WireHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectSymbolNames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  SetResourceProgram("circuiteditor");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ResetLibraryFolders(&gSymbolLibraryFolders);
  DisposeSheetRecord(Sheet());
  bench::FinishRun();
  return 0;
}
