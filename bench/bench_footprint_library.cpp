// Footprint libraries at their largest and at a quarter of it, to see how the
// cost grows: opening a full library (127 footprints, as many as a library
// holds, of 200 elements and 4 texts each; and one of 32) on a channel and
// listing it in the footprint menu, then reading every footprint of it; and
// searching 32 library folders (as many as are known at once; and 8) of 64
// libraries each (32 footprints a library) for a name that none holds, so
// every directory is read ("compared" counts the directory entries read).
// bench-links: board_footprints board_editing board_shell board_database kit platform_ui platform_draw platform_core
// bench-links: resources_common resources_boardeditor Qt6::Gui
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryFile.h"
#include "board/footprints/library/LibraryFolders.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/core/Resources.h"
#include "platform/core/Strings.h"

namespace {

// Times three read-only uses of footprint libraries against real files, which main writes to one
// temporary folder before any benchmark runs. Footprint makes a single footprint in memory,
// WriteLibrary stores it under as many names as a library needs, and the benchmarks reach the
// results by the path in gFolder. The library channel, the known folders and the comparison count
// are global state, so each benchmark picks its channel first and the search also lists its
// folders anew. The setup calls in main have to come before the first WriteLibrary, which needs
// the memory manager and the text styles.
std::string gFolder;

// main writes one library for each size here and FootprintSizes registers the same sizes, so a
// size added to this list gets both its file and its runs.
constexpr int kFootprintSizes[] = {127, 32};
// The largest comes first: main makes kFolderSizes[0] folders, and a smaller run uses the first of
// those.
constexpr int kFolderSizes[] = {32, 8};

// The library of that many footprints.
std::string FullLibrary(int64_t footprints) { return gFolder + "/full/Full" + std::to_string(footprints) + ".PLB"; }

FSSpec Spec(const std::string& path) {
  FSSpec spec{};
  FSMakeFSSpecFromPath(path, &spec);
  return spec;
}

// A footprint of `elements` pads in rows and four texts.
struct Footprint {
  // The handles inside belong to this object and are released in the destructor, so keep it as one
  // local; a copy would release them twice.
  LibraryFootprint f;
  explicit Footprint(int elements) {
    f.elements = NewHandle(elements * kElementSize);
    auto* e = reinterpret_cast<DesignElement*>(HandleData(f.elements));
    for (int i = 0; i < elements; ++i) {
      // Twenty pads a row, 100 apart: pad 45 is in row 2, column 5, so v is 200 and h is 500, and
      // its bounds reach 31 to each side.
      Point p{int16_t(100 * (i / 20)), int16_t(100 * (i % 20))};
      SetElement(&e[i], 60, 35, 0, 0, int16_t(i + 1), 0, 1, 2, p,
                 Rect{int16_t(p.v - 31), int16_t(p.h - 31), int16_t(p.v + 31), int16_t(p.h + 31)});
    }
    f.elementCount = elements;
    f.styles = NewTextStyleList(gApplicationZone);
    f.defaultStyle = NewTextStyle(gApplicationZone, nullptr);
    f.pool = NewStringPool(gApplicationZone, 64);
    TextRecord* tail = nullptr;
    for (int i = 0; i < 4; ++i) {
      TextRecord* t = NewTextRecord(&f.texts, &tail);
      // The four texts share this one style, which the destructor therefore disposes once, after
      // the texts.
      t->style = f.defaultStyle;
      Str255 s;
      CToPStr(("TEXT" + std::to_string(i)).c_str(), s);
      InternTextString(s, t, f.pool);
      // Stacked away from the pads, each 12 high and 20 apart: text 0 spans -100 to -88, text 3
      // spans -160 to -148, while the first row of pads begins at -31.
      t->stored.bounds = Rect{int16_t(-100 - 20 * i), 0, int16_t(-88 - 20 * i), 60};
      t->stored.layer = 1;
    }
    f.gridStep = 25;
  }
  ~Footprint() {
    DisposeHandle(f.elements);
    FreeTextList(f.texts);
    DisposeTextStyle(f.defaultStyle);
    DisposeTextStyleList(f.styles);
    DisposeStringPool(f.pool);
  }
};

// Builds the footprint's block once and appends the same bytes for each entry, so the entries
// differ only in name and offset. Names run from prefix0 to the prefix with footprints - 1.
bool WriteLibrary(const std::string& path, int footprints, int elements, const std::string& prefix) {
  Footprint fp(elements);
  Handle block = 0;
  if (BuildFootprintBlock(fp.f, &block) != noErr) return false;
  FSSpec spec = Spec(path);
  PlbHeader header{};
  header.creationTime = LibraryTimeNow();
  LibraryWriter w;
  if (BeginLibraryWrite(&spec, header, nullptr, 0, &w) != noErr) return false;
  // Collected until the end, because an entry is complete only when its block has been appended
  // and the offset is known.
  std::vector<StoredPlbEntry> entries;
  for (int i = 0; i < footprints; ++i) {
    StoredPlbEntry e{};
    Str255 name;
    CToPStr((prefix + std::to_string(i)).c_str(), name);
    SetEntryName(&e, name);
    BitSet(e.flags, kEntryLittleEndian);
    int32_t offset = 0;
    if (AppendLibraryBlock(&w, HandleData(block), GetHandleSize(block), &offset)) return false;
    e.blockOffset = offset;
    entries.push_back(e);
  }
  DisposeHandle(block);
  return FinishLibraryWrite(&w, entries) == noErr;
}

void UseChannel(int16_t n) {
  // Neither call takes a channel, they go by gLibraryChannelIndex: save while it still names the
  // old channel, load once it names the new one.
  SaveLibraryChannelBuffer();
  gLibraryChannelIndex = n;
  LoadLibraryChannelBuffer();
}

void BM_OpenAndListFullLibrary(benchmark::State& state) {
  UseChannel(kChannelExternal1);
  FSSpec spec = Spec(FullLibrary(state.range(0)));
  for (auto _ : state) {
    if (!OpenFootprintLibrary(&spec)) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(GetMenuHandle(kFootprintMenuId));
    state.PauseTiming();
    // Closed untimed, so that each pass opens the library on a closed channel.
    CloseLibraryChannel();
    state.ResumeTiming();
  }
}
void FootprintSizes(benchmark::internal::Benchmark* b) {
  b->ArgName("footprints");
  for (int footprints : kFootprintSizes) b->Arg(footprints);
}
BENCHMARK(BM_OpenAndListFullLibrary)->Apply(FootprintSizes)->Unit(benchmark::kMillisecond);

void BM_ReadEveryFootprintOfAFullLibrary(benchmark::State& state) {
  UseChannel(kChannelExternal1);
  FSSpec spec = Spec(FullLibrary(state.range(0)));
  // Opened once outside the loop, so the timing covers the directory walk and the loading and
  // freeing of each footprint.
  if (!OpenFootprintLibrary(&spec)) state.SkipWithError("open failed");
  for (auto _ : state) {
    for (PlbEntry* e = WorkingLibraryChannel()->directoryHead; e; e = e->next) {
      LoadedSymbol s{};
      if (!LoadLibrarySymbol(e, &s)) state.SkipWithError("load failed");
      FreeLoadedSymbol(&s, true);
    }
  }
  CloseLibraryChannel();
}
BENCHMARK(BM_ReadEveryFootprintOfAFullLibrary)->Apply(FootprintSizes)->Unit(benchmark::kMillisecond);

// The known folders are the first `folders` of the library folders, listed
// anew (untimed).
void KnowFolders(int64_t folders) {
  // Without the reset, the run of 8 folders would still know the 32 of an earlier run.
  ResetLibraryFolders();
  for (int64_t f = 0; f < folders; ++f) {
    FSSpec spec{};
    FSMakeFSSpec(gFolder + "/folder" + std::to_string(f), "", &spec);
    ListFolderLibraries(&gFootprintFolders, &spec, 2);
  }
}

void BM_SearchThirtyTwoFoldersOfSixtyFourLibraries(benchmark::State& state) {
  KnowFolders(state.range(0));
  UseChannel(kChannelExternal2);
  int32_t compared = 0;
  for (auto _ : state) {
    // The count is a running total, so one search is the difference across the call.
    int32_t before = gFootprintSearchComparisons;
    Str255 name;
    CToPStr("ABSENT", name);
    int16_t folder = 0, item = 0;
    uint16_t ordinal = 0;
    FindFootprintInFolders(name, 0, true, false, &folder, &item, &ordinal);
    if (item != 0) state.SkipWithError("found a name that is not there");
    compared = gFootprintSearchComparisons - before;
  }
  // With 32 folders this is 32 * 64 * 32 = 65,536 entries, with 8 it is 16,384. The 64 and 32 must
  // match the libraries main writes.
  if (compared != state.range(0) * 64 * 32) state.SkipWithError("not every directory entry was compared");
  state.counters["libraries"] = double(state.range(0) * 64);
  state.counters["compared"] = compared;
}
BENCHMARK(BM_SearchThirtyTwoFoldersOfSixtyFourLibraries)
    ->ArgName("folders")
    ->Arg(kFolderSizes[0])
    ->Arg(kFolderSizes[1])
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before QGuiApplication, which reads it when constructed; the 0 keeps a value already in
  // the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitMemoryManager(0, 256);
  QGuiApplication app(argc, argv);
  SetResourceProgram("boardeditor");
  // main owns the record and gDesignDefaults only points to it, so it has to live until the
  // benchmarks are done.
  auto defaults = std::make_unique<DefaultsRecord>();
  gDesignDefaults = defaults.get();
  FillFactoryDefaults();
  InitTextStyles();
  InitTextRecordPool();
  InitLibraryChannels();
  // A writable array, since mkdtemp puts the final name in place of the X's.
  char folder[] = "/tmp/bench_footprint_library.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  gFolder = folder;
  ::mkdir((gFolder + "/full").c_str(), 0700);
  for (int footprints : kFootprintSizes)
    if (!WriteLibrary(FullLibrary(footprints), footprints, 200, "FOOTPRINT")) return 1;
  for (int f = 0; f < kFolderSizes[0]; ++f) {
    std::string sub = gFolder + "/folder" + std::to_string(f);
    ::mkdir(sub.c_str(), 0700);
    for (int l = 0; l < 64; ++l)
      if (!WriteLibrary(sub + "/Lib" + std::to_string(l) + ".PLB", 32, 2, "P")) return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string clean = "rm -rf '" + gFolder + "'";
  return std::system(clean.c_str());
}
