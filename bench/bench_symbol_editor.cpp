// Saving from the symbol editor: a symbol of 128 pins, each with its number
// and label text, saved into a library that already holds 254 symbols (the
// consistency pass, the pins numbered, the pool compacted, the library
// written whole through the safe writer and flushed); and into one of 63, a
// quarter of the 255 a library holds, to see how the cost grows. Each run
// starts from a fresh copy of the library, copied while the clock is stopped.
// Beside it the floor for a file of that size: its bytes read from disk.
// bench-links: schematic_test_support schematic_editor schematic_database quorl_suite kit platform_ui platform_draw
// bench-links: platform_core resources_common resources_circuiteditor Qt6::Gui
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "kit/TextStyle.h"
#include "platform/core/Resources.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/symbols/SymbolTools.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

// The library of that many symbols, written once.
const std::string& BaseLibrary(int32_t filled) {
  static std::map<int32_t, std::string> paths;
  std::string& path = paths[filled];
  if (!path.empty()) return path;
  path = bench::PathIn("base" + std::to_string(filled) + ".SLB");
  FSSpec spec = bench::SpecOf(path);
  if (CreateSymbolLibraryFile(&spec, nullptr) != noErr || OpenSymbolLibrary(&spec) != noErr) std::exit(1);
  for (int32_t i = 0; i < filled; ++i) {
    const std::string name = "PART" + std::to_string(i);
    LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol(name.c_str(), 1 + i % 16, 3);
    SymbolSaveState state;
    if (SaveLibrarySymbol(&symbol, &state, nullptr) != noErr) std::exit(1);
    DisposeLibrarySymbol(&symbol);
  }
  CloseSymbolLibrary();
  return path;
}

// An editor holding 128 pins along a body, each with a number and a label.
SymbolEditorRecord* WideSymbol() {
  SymbolEditorRecord* r = NewSymbolEditor("WIDE_128_PINS");
  r->symbol.namePool = NewStringPool(gApplicationZone, 4096);
  r->symbol.textStyles = NewTextStyleList(gApplicationZone);
  r->symbol.defaultStyle = NewTextStyle(gApplicationZone, DefaultTextStyle());
  TextStyle* style = InternTextStyle(DefaultTextStyle(), r->symbol.textStyles);
  AddSymbolShape(r, kSymbolRectTool, Point{0, 40}, Point{int16_t(10 * 64 + 20), 200}, false);
  for (int32_t i = 0; i < kMaxSymbolPinNumber; ++i) {
    const int16_t v = int16_t(10 + 10 * (i % 64));
    const bool left = i < 64;
    SheetElement* pin = NewSymbolPin(r, Point{v, int16_t(left ? 10 : 230)}, Point{v, int16_t(left ? 40 : 200)});
    AddSymbolPin(r, pin);
    const int16_t n = SheetElementData(pin)[kNodePinNumber];
    for (bool number : {true, false}) {
      const std::string s = number ? std::to_string(n) : "SIGNAL_" + std::to_string(n);
      SheetText* t = NewSheetText(&r->symbol.firstText, &r->symbol.lastText);
      t->style = style;
      SetSheetTextKind(t, n);
      t->stored.string = InternPoolText(r->symbol.namePool, s.data(), int16_t(s.size()), nullptr);
      if (number) SetTextFlagsWord(t, kTextFlagFree);
      t->stored.bounds = Rect{int16_t(v - 8), int16_t(left ? 44 : 150), int16_t(v + 2), int16_t(left ? 90 : 196)};
    }
  }
  // Saved under its own name: the name question of a new symbol is no part
  // of what is measured.
  r->flags &= uint16_t(~kSymbolNeverSaved);
  return r;
}

void BM_SaveInto254(benchmark::State& state) {
  SetResourceProgram("circuiteditor");
  InitTextStyles();
  const int32_t filled = int32_t(state.range(0));
  const std::string base = BaseLibrary(filled);
  const std::string work = bench::PathIn("work" + std::to_string(filled) + ".SLB");
  SymbolEditorRecord* r = WideSymbol();
  for (auto _ : state) {
    state.PauseTiming();
    if (!bench::CopyWithCp(base, work)) state.SkipWithError("the library could not be copied");
    FSSpec spec = bench::SpecOf(work);
    if (OpenSymbolLibrary(&spec) != noErr) state.SkipWithError("the library did not open");
    r->libraryEntry = 0;
    r->libraryStamp = gOpenSymbolLibrary.header.creationTime;
    state.ResumeTiming();
    if (!SaveSymbolEditor(r, nullptr) || gOpenSymbolLibrary.entries.size() != size_t(filled + 1)) {
      state.SkipWithError("the symbol was not saved");
      break;
    }
    state.PauseTiming();
    CloseSymbolLibrary();
    state.ResumeTiming();
  }
  bench::CountBytes(state, work);
  DisposeSymbolEditor(r);
}
void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("filled")->Arg(254)->Arg(63); }

BENCHMARK(BM_SaveInto254)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_ReadFloor(benchmark::State& state) {
  const std::string work = bench::PathIn("work" + std::to_string(state.range(0)) + ".SLB");
  bench::MeasureReadFloor(state, work);
}
BENCHMARK(BM_ReadFloor)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
