// Copy and paste of a whole generated board (bench/BenchSupport.h) through the
// scrap document, with every net between the devices:
//
//   CopyAll/<elements>: Select All, then Copy with Ctrl (the objects, their
//     nets with every tie, trace and corner, and the texts into the scrap);
//   PasteAll/<elements>: the scrap pasted into an empty design (objects
//     renumbered, names and texts into its pools, nets with new link
//     numbers and names checked against the design's);
//   CopyAndPaste/<elements>: both, as a user copies a board into another;
//   CutAndPasteBack/<elements>: Select All and Cut (untimed), then Paste
//     into the same design, 10,000 and 40,000 elements: every pasted name,
//     reference, footprint and text is interned into the design's label
//     pool, which still holds them all;
//   SelectAllDelete/<elements>: Select All Visible Layers and Delete with
//     its traces (a board generated untimed each time), 10,000 and 100,000
//     elements: every net's ties and links go one tie at a time;
//   SelectAllDeleteKeepingTraces/<elements>: the same with Ctrl held (the
//     traces stay, each tie inside becomes a via), 10,000, 20,000, 40,000
//     and 100,000 elements: every net is left with no pin and goes;
//   BandDeleteKeepingTraces/<elements>/across:0: Delete with Ctrl held of
//     what a band across the middle quarter of the board selects, 10,000, 40,000 and
//     100,000 elements: the nets crossing it (the plane net among them) are
//     copied into the spare scrap without the ties outside the band, and
//     keep their pins left in the design, joined again by rat lines where
//     only what went joined them;
//   BandDelete/<elements>/across:1 and BandDeleteKeepingTraces/<elements>/
//     across:1: Delete without and with Ctrl held of what a band down the
//     middle quarter of the board's width selects, 10,000 and 100,000
//     elements: the plane net, its pins chained row by row, is cut where
//     the band crosses the rows, and its pins on both sides are joined again
//     by rat lines;
//   CutPartAndPasteBack/<elements>: the part of most pins (a ball grid of
//     256 balls) found and cut as Find selects it (untimed), and pasted back
//     into the same board, 10,000 and 100,000 elements: each piece of its
//     nets goes back into the net of its name (the plane net among them),
//     whose free trace ends are joined and rat lines weighed once;
//   CopyAndPasteIntoItself/<elements>/block:0 and block:1: Copy with Ctrl of
//     the whole board, or of what a band over its top-left quarter selects,
//     and Paste into the same board, 10,000, 40,000 and 100,000 elements:
//     every pasted net's name is taken (each gets a generated one) and every
//     pasted device is relabelled "#" and its number.
//
// The empty design that receives a paste is made and disposed outside the
// timing.
// bench-links: board_test_support board_editing board_shell Qt6::Gui
// bench-links: resources_common resources_boardeditor
#include <benchmark/benchmark.h>

#include <functional>

#include "bench/BenchSupport.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/window/DesignWindow.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"

namespace {

void SelectEverything(DesignRecord* design) {
  gCurrentDesign = design;
  SelectAllVisible(kDesignWindowKind, 1);
}

DesignRecord* EmptyDesign() {
  Str255 name;
  CToPStr("TARGET", name);
  DesignRecord* design = NewDesignRecord(name, nullptr, nullptr, nullptr);
  ValidateDesignSettings(design);
  return design;
}

void Paste(DesignRecord* target) {
  gCurrentDesign = target;
  PasteBoardScrap(kDesignWindowKind, false, false);
}

void Done(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ScrapDocument* scrap = ScrapOf(gScrapDocument);
  int32_t nets = scrap && scrap->netStore ? CountElements(scrap->netStore) - 1 : 0;
  state.counters["nets"] = double(nets);
}

// Each run on a board of state.range(0) elements generated untimed, made
// current and prepared untimed, then disposed untimed; only `timed` is timed.
void OnFreshBoards(benchmark::State& state, const std::function<void(DesignRecord*)>& prepare,
                   const std::function<void(DesignRecord*)>& timed) {
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* design = bench::NewGeneratedDesign(int32_t(state.range(0)));
    gCurrentDesign = design;
    prepare(design);
    state.ResumeTiming();
    timed(design);
    state.PauseTiming();
    DisposeDesign(design);
    gCurrentDesign = nullptr;
    state.ResumeTiming();
  }
}

void CopyAll(benchmark::State& state) {
  DesignRecord* source = bench::Board(state.range(0));
  SelectEverything(source);
  for (auto _ : state) {
    gCurrentDesign = source;
    if (!CopyBoardSelection(kDesignWindowKind, true)) state.SkipWithError("copy failed");
  }
  Done(state);
}
BENCHMARK(CopyAll)->Arg(10000)->ArgName("elements")->Unit(benchmark::kMillisecond);

void PasteAll(benchmark::State& state) {
  DesignRecord* source = bench::Board(state.range(0));
  SelectEverything(source);
  CopyBoardSelection(kDesignWindowKind, true);
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* target = EmptyDesign();
    state.ResumeTiming();
    Paste(target);
    state.PauseTiming();
    DisposeDesign(target);
    state.ResumeTiming();
  }
  Done(state);
}
BENCHMARK(PasteAll)->Arg(10000)->ArgName("elements")->Unit(benchmark::kMillisecond);

void CopyAndPaste(benchmark::State& state) {
  DesignRecord* source = bench::Board(state.range(0));
  SelectEverything(source);
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* target = EmptyDesign();
    state.ResumeTiming();
    gCurrentDesign = source;
    CopyBoardSelection(kDesignWindowKind, true);
    Paste(target);
    state.PauseTiming();
    DisposeDesign(target);
    state.ResumeTiming();
  }
  Done(state);
}
BENCHMARK(CopyAndPaste)->Arg(10000)->ArgName("elements")->Unit(benchmark::kMillisecond);

void CutAndPasteBack(benchmark::State& state) {
  OnFreshBoards(
      state,
      [&](DesignRecord* design) {
        SelectEverything(design);
        if (!ClearBoardSelection(kDesignWindowKind)) state.SkipWithError("cut failed");
      },
      Paste);
  Done(state);
}
BENCHMARK(CutAndPasteBack)->ArgName("elements")->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

void CutPartAndPasteBack(benchmark::State& state) {
  OnFreshBoards(
      state,
      [&](DesignRecord* design) {
        Handle part = 0;
        for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
          if (!part || HandleAs<DesignObject>(h)->elementCount > HandleAs<DesignObject>(part)->elementCount) part = h;
        BitSet(HandleAs<DesignObject>(part)->flags, 0);
        EditFields(design)->selectionBounds = HandleAs<DesignObject>(part)->bounds;
        EditState(design)->selectedCount = 1;
        if (!ClearBoardSelection(kDesignWindowKind)) state.SkipWithError("cut failed");
      },
      Paste);
  Done(state);
}
BENCHMARK(CutPartAndPasteBack)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Select All and Delete on a board generated untimed each time.
void DeleteWholeBoard(benchmark::State& state, bool removeTraces) {
  OnFreshBoards(
      state, [](DesignRecord*) {},
      [&](DesignRecord*) {
        SelectAllVisible(kDesignWindowKind, 1);
        DeleteBoardSelection(kDesignWindowKind, removeTraces);
      });
}

void SelectAllDelete(benchmark::State& state) { DeleteWholeBoard(state, true); }
BENCHMARK(SelectAllDelete)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

void SelectAllDeleteKeepingTraces(benchmark::State& state) { DeleteWholeBoard(state, false); }
BENCHMARK(SelectAllDeleteKeepingTraces)
    ->ArgName("elements")
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The bounds of every object of the design (current).
Rect BoardBounds(DesignRecord* design) {
  gCurrentDesign = design;
  Rect board = HandleAs<DesignObject>(design->objectListHead)->bounds;
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    UnionRect(&board, &HandleAs<DesignObject>(h)->bounds, &board);
  return board;
}

// What a rubber band over the rectangle selects, on every layer.
void SelectInBand(DesignRecord* design, const Rect& band) {
  gCurrentDesign = design;
  gClickCtrl = gClickShift = 0;
  gAllLayersClick = 1;
  SelectionContext context = NewSelectionContext(design, Point{band.top, band.left});
  EditFields(design)->selectionBounds = band;
  SelectObjectsInBand(&context);
}

// Delete of what a band selects on a board generated untimed each time: a
// band across the middle quarter of the board's height, or (across = 1) down
// the middle quarter of its width.
void DeleteBand(benchmark::State& state, bool removeTraces) {
  OnFreshBoards(
      state,
      [&](DesignRecord* design) {
        const Rect board = BoardBounds(design);
        const int32_t height = board.bottom - board.top, width = board.right - board.left;
        SelectInBand(design, state.range(1) ? Rect{board.top, int16_t(board.left + width * 3 / 8), board.bottom,
                                                   int16_t(board.left + width * 5 / 8)}
                                            : Rect{int16_t(board.top + height * 3 / 8), board.left,
                                                   int16_t(board.top + height * 5 / 8), board.right});
      },
      [&](DesignRecord*) { DeleteBoardSelection(kDesignWindowKind, removeTraces); });
}

void BandDeleteKeepingTraces(benchmark::State& state) { DeleteBand(state, false); }
BENCHMARK(BandDeleteKeepingTraces)
    ->ArgNames({"elements", "across"})
    ->Args({10000, 0})
    ->Args({40000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BandDelete(benchmark::State& state) { DeleteBand(state, true); }
BENCHMARK(BandDelete)
    ->ArgNames({"elements", "across"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Copy (not Cut) and Paste into the same board, generated and copied untimed
// each time: the whole board, or (block = 1) what a band over its top-left
// quarter selects. Every pasted net bears a name the board has and is given
// a generated one; every pasted device is relabelled (the factory setting).
void CopyAndPasteIntoItself(benchmark::State& state) {
  OnFreshBoards(
      state,
      [&](DesignRecord* design) {
        const Rect board = BoardBounds(design);
        if (state.range(1))
          SelectInBand(design, Rect{board.top, board.left, int16_t(board.top + (board.bottom - board.top) / 2),
                                    int16_t(board.left + (board.right - board.left) / 2)});
        else
          SelectEverything(design);
        if (!CopyBoardSelection(kDesignWindowKind, true)) state.SkipWithError("copy failed");
      },
      Paste);
  Done(state);
}
BENCHMARK(CopyAndPasteIntoItself)
    ->ArgNames({"elements", "block"})
    ->Args({10000, 0})
    ->Args({40000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({40000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::Main(argc, argv, [] {
    InstallEditingProcs();
    NewScrapDocument();
  });
}
