// Commands a person applies to a large selection of a schematic sheet, as
// they scale with the selection and the sheet: a sheet of designated parts
// (R1, R2, ...: each part with its designator text above it) of 5,000 and
// 20,000 parts, of which 1,000 or 4,000 are selected, with the program's
// default preferences. "MoveSelection" moves the selection one step
// (alternately right and back); "FlipSelection" flips it left to right (twice
// to an iteration, so it ends as it started); "HideShowSelected" hides and
// shows again the designators of the selected devices (Text > Hide/Show text,
// the dialog answered as a person would); "ShowMissingNames" shows the device
// names of every part, each part without a name text getting one;
// "ReplaceSelectedSymbols" replaces every selected part by another symbol;
// "CutSelection" cuts the selection (these three on a sheet built untimed
// each time). "CopyWiredBlock" copies a fifth of a grid of parts wired to
// their neighbours (1,250 and 5,000 parts with about 3,700 and 15,000 wires);
// "ReplaceWiredGrid" replaces every part of such a grid by a symbol drawn as
// the grid's parts are, its pins where theirs are, so that each pin keeps its
// wire as it lies (a grid built untimed each time);
// "ReplaceGroundedGrid" does so to a grid whose every part also has a pin
// "7" tapped to one ground net (bars under the rows, joined at their left
// ends), which the new symbol's pin "7" keeps. "ReplaceWiredGridRerouting"
// replaces the wired grid so with automatic rerouting on: no wire moves, so
// the moved marks each replacement leaves go again. "ReplaceWiredGridRefused"
// offers the grid a symbol whose pins stand in one column below its origin:
// each part's new pins would lie on the wire to the part below and on that
// part's new pins, so every replacement is refused, in one look at the sheet.
// "ReplaceWideParts" replaces 10 parts of 64 and of 256 pins, each pin wired
// to an open end, by a symbol of as many pins in the same places (a sheet
// built untimed each time).
// "QuickConnectAttachAll" joins every pin labelled CLK of a sheet of one-pin
// parts (half CLK, half D; 2,000 and 8,000 parts) to the net CLK with Quick
// connect's Attach All, each by a labelled stub (a sheet built untimed each
// time).
// "DeleteBarWithTaps" cuts the parts hanging off one long bar (a straight
// chain of junctions, each with a short tap down to the pin of a part of its
// own; 500 and 2,000 taps): the copy keeps the taps and drops the bar, so its
// net falls apart into a piece a tap, each split off into a net of its own.
// "CutGroundedParts" cuts, and "DeleteGroundedParts" deletes, the selected
// parts of a sheet of one-pin parts each wired straight to a ground symbol
// of its own (2,000 and 8,000 parts, 400 or 1,600 selected): each symbol
// goes with its part. "DeleteBusSegments" deletes every bus segment of a
// sheet of buses (2,560 and 10,240 parts, 320 and 1,280 segments) with the
// wires resting on them. "CutEveryOtherWiredPart" cuts every other part of a
// sheet of wired parts (sheet_fixture::AddWiredNamedParts; 2,000 and 8,000
// parts): nearly every wire between parts is parted from the pin of a part
// left behind, and the scrap tells each by that part's designator.
// bench-links: schematic_test_support schematic_editor schematic_database platform_testing resources_circuiteditor
// Qt6::Gui
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/BenchSheetEditor.h"
#include "bench/BenchSheetGrid.h"
#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetPinTexts.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/utilities/QuickConnect.h"
#include "schematic/editor/utilities/ReplaceSymbol.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"selected", "parts"})->Args({1000, 5000})->Args({4000, 20000})->Unit(benchmark::kMillisecond);
}

SheetRecord* DesignatedSheet(benchmark::State& state) {
  SheetRecord* sheet = NewSheetRecord();
  sheet_fixture::AddDesignatedParts(sheet, int32_t(state.range(1)), int32_t(state.range(0)));
  // The parts closer together, so that 20,000 fit in the drawing area (200
  // to a row), each designator just above its part, as placed parts have it.
  std::vector<const SheetComponent*> byId(size_t(state.range(1)) + 1);
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    const int32_t i = c->stored.componentId - 1;
    OffsetSheetComponent(c, Point{int16_t(40 + (i / 200) * 25 - c->stored.position.v),
                                  int16_t(40 + (i % 200) * 16 - c->stored.position.h)});
    byId[size_t(c->stored.componentId)] = c;
  }
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    const Rect& part = byId[size_t(t->stored.ownerId)]->stored.bounds;
    t->stored.bounds = Rect{int16_t(part.top - 12), part.left, part.top, part.right};
  }
  return sheet;
}

void BM_MoveSelection(benchmark::State& state) {
  SheetRecord* sheet = DesignatedSheet(state);
  gCurrentSheet = sheet;
  int16_t step = 9;
  for (auto _ : state) {
    MoveSheetSelection(sheet, step, 0);
    step = int16_t(-step);
  }
  gCurrentSheet = nullptr;
  DisposeSheetRecord(sheet);
}

void BM_FlipSelection(benchmark::State& state) {
  SheetRecord* sheet = DesignatedSheet(state);
  gCurrentSheet = sheet;
  for (auto _ : state)
    for (int k = 0; k < 2; ++k)
      if (!TransformSheetSelection(sheet, kNoSheetPoint, kMirrorHorizontal)) state.SkipWithError("flip refused");
  gCurrentSheet = nullptr;
  DisposeSheetRecord(sheet);
}

void BM_HideShowSelected(benchmark::State& state) {
  SheetRecord* sheet = DesignatedSheet(state);
  testing_platform::ScriptedPresenter presenter;
  int64_t hidden = 0;
  for (auto _ : state) {
    // The scope opens on the selected devices: designators hidden, then shown.
    presenter.ExpectDialog(kHideShowTextDialogId).ExpectValue(kScopeSelectedDevices, 1).Toggle(2).Hit(kHideTexts);
    HideShowSheetTexts(sheet);
    state.PauseTiming();
    hidden = 0;
    for (SheetText* t = sheet->firstText; t; t = t->next) hidden += (TextFlagsWord(t) & kTextFlagHidden) != 0;
    state.ResumeTiming();
    presenter.ExpectDialog(kHideShowTextDialogId).Toggle(2).Hit(kShowTexts);
    HideShowSheetTexts(sheet);
  }
  if (!presenter.Clean()) state.SkipWithError(presenter.Report().c_str());
  state.counters["hidden"] = double(hidden);
  DisposeSheetRecord(sheet);
}

void BM_ShowMissingNames(benchmark::State& state) {
  testing_platform::ScriptedPresenter presenter;
  int64_t named = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = DesignatedSheet(state);
    ClearSheetSelection(sheet);
    presenter.ExpectDialog(kHideShowTextDialogId).Toggle(1).Hit(kShowTexts);
    state.ResumeTiming();
    HideShowSheetTexts(sheet);
    state.PauseTiming();
    named = 0;
    for (SheetText* t = sheet->firstText; t; t = t->next) named += t->stored.textKind == kTextName;
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  if (!presenter.Clean()) state.SkipWithError(presenter.Report().c_str());
  state.counters["named"] = double(named);
}

void BM_ReplaceSelectedSymbols(benchmark::State& state) {
  LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("CAP", 2, 3);
  int64_t replaced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = DesignatedSheet(state);
    gCurrentSheet = sheet;
    state.ResumeTiming();
    ReplaceSelectedSymbols(sheet, symbol);
    state.PauseTiming();
    replaced = 0;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
      replaced += PoolStringOf(c->stored.symbolName, sheet->namePool) == "CAP";
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  state.counters["replaced"] = double(replaced);
  DisposeLibrarySymbol(&symbol);
}

// Parts in rows of 200, each pin wired straight down to a GND net symbol of
// its own; every (parts / selected)-th part selected.
SheetRecord* GroundedPartsSheet(benchmark::State& state) {
  SheetRecord* sheet = NewSheetRecord();
  const int32_t parts = int32_t(state.range(1));
  sheet_fixture::AddGroundedParts(sheet, parts, std::max<int32_t>(1, parts / int32_t(state.range(0))));
  return sheet;
}

void CutOrDeleteGroundedParts(benchmark::State& state, bool cut) {
  int64_t left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = GroundedPartsSheet(state);
    gCurrentSheet = sheet;
    state.ResumeTiming();
    if (cut) {
      if (!CutSheetSelection(sheet, kSheetWindowKind, false)) state.SkipWithError("cut failed");
    } else {
      DeleteSheetSelection(sheet, false);
    }
    state.PauseTiming();
    left = 0;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next) ++left;
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    ClearSheetScrap();
    state.ResumeTiming();
  }
  state.counters["components_left"] = double(left);
}
void BM_CutGroundedParts(benchmark::State& state) { CutOrDeleteGroundedParts(state, true); }

void BM_CutEveryOtherWiredPart(benchmark::State& state) {
  const int32_t parts = int32_t(state.range(0));
  int64_t parted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = NewSheetRecord();
    gCurrentSheet = sheet;
    sheet_fixture::AddWiredNamedParts(sheet, parts, 0);
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
      if (c->stored.componentId % 2 && !(c->stored.componentFlags[0] & kComponentNetSymbol)) {
        c->stored.componentFlags[0] |= kComponentSelected;
        ++sheet->selectedComponentCount;
      }
    int64_t wires = 0;
    for (SheetNet* net = sheet->firstNet; net; net = net->next) wires += int64_t(SheetNetWires(net).size());
    state.ResumeTiming();
    if (!CutSheetSelection(sheet, kSheetWindowKind, false)) state.SkipWithError("cut failed");
    state.PauseTiming();
    // The wires the cut took: those of the scrap, less the ones left in the sheet.
    parted = 0;
    for (SheetNet* net = sheet->firstNet; net; net = net->next) parted -= int64_t(SheetNetWires(net).size());
    parted += wires;
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    ClearSheetScrap();
    state.ResumeTiming();
  }
  state.counters["wires_cut"] = double(parted);
}
void BM_DeleteGroundedParts(benchmark::State& state) { CutOrDeleteGroundedParts(state, false); }

// Every bus segment of a sheet of buses (tests/schematic/support/DesignSheets.h,
// BuildBusSheet) selected and deleted with the wires resting on it and its
// labels.
void BM_DeleteBusSegments(benchmark::State& state) {
  int64_t buses = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = design_test::BuildBusSheet(int32_t(state.range(0)));
    gCurrentSheet = sheet;
    for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
      BusOf(bus)->flags[0] |= kSegmentSelected;
      for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) SegmentsOf(bus)[n].flags[0] |= kSegmentSelected;
      sheet->selectedSegmentCount = int16_t(sheet->selectedSegmentCount + BusOf(bus)->segmentCount);
    }
    state.ResumeTiming();
    DeleteSheetSelection(sheet, false);
    state.PauseTiming();
    buses = 0;
    for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) ++buses;
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  state.counters["buses_left"] = double(buses);
}

void BM_CutSelection(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = DesignatedSheet(state);
    gCurrentSheet = sheet;
    state.ResumeTiming();
    if (!CutSheetSelection(sheet, kSheetWindowKind, false)) state.SkipWithError("cut failed");
    state.PauseTiming();
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    ClearSheetScrap();
    state.ResumeTiming();
  }
}

// A grid of wired parts (bench/BenchSheetGrid.h, every part wired to its
// neighbours) of which the first fifth of the columns is selected and copied:
// the nets of the parts left behind go from the copy.
void BM_CopyWiredBlock(benchmark::State& state) {
  const int32_t rows = int32_t(state.range(0)), columns = int32_t(state.range(1));
  bench::GridSheet d = bench::BuildGridSheet(rows, columns, rows, columns);
  for (int32_t k = 0; k < rows * columns; ++k)
    if (k % columns >= columns / 5) d.parts[size_t(k)]->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
  for (auto _ : state)
    if (!CopySheetSelection(d.sheet, kSheetWindowKind, false)) state.SkipWithError("copy failed");
  ClearSheetScrap();
  DisposeSheetRecord(d.sheet);
}

// One net: a bar of junctions along a row, each with a tap to the pin of a
// selected part below it, tidied as the editor keeps it (the bar's two end
// junctions become bends).
SheetRecord* BarWithTaps(int32_t taps) {
  SheetRecord* sheet = NewSheetRecord();
  gCurrentSheet = sheet;
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  SheetNetNode* before = nullptr;
  int16_t number = 0;
  for (int32_t i = 0; i < taps; ++i) {
    const Point at{100, int16_t(20 + 10 * i)}, pin{130, at.h};
    SheetComponent* part = sheet_fixture::AddComponent(sheet, int16_t(i + 1), Point{140, at.h}, "PART");
    AppendSheetElement(NewNodeElement(pin, Point{140, at.h}, 1, 1, 0, 1, 0, false), &part->firstElement,
                       &part->lastElement);
    SetSheetComponentBounds(part,
                            Rect{int16_t(pin.v - 2), int16_t(pin.h - 4), int16_t(pin.v + 14), int16_t(pin.h + 4)});
    part->stored.componentFlags[0] |= kComponentSelected;
    SheetNetNode* junction = sheet_fixture::AddNode(net, at, nullptr);
    SheetNetNode* end = sheet_fixture::AddNode(net, pin, part);
    sheet_fixture::AddWire(sheet, junction, kDirDown, end, kDirUp, at, pin, ++number);
    if (before)
      sheet_fixture::AddWire(sheet, before, kDirRight, junction, kDirLeft, before->stored.position, at, ++number);
    before = junction;
  }
  sheet->selectedComponentCount = taps;
  NormalizeSheetNet(&net, false);
  return sheet;
}

void BM_DeleteBarWithTaps(benchmark::State& state) {
  const int32_t taps = int32_t(state.range(0));
  int64_t nets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = BarWithTaps(taps);
    state.ResumeTiming();
    if (!CutSheetSelection(sheet, kSheetWindowKind, false)) state.SkipWithError("cut failed");
    state.PauseTiming();
    nets = 0;
    if (gScrapSheet)
      for (SheetNet* net = gScrapSheet->firstNet; net; net = net->next) ++nets;
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    ClearSheetScrap();
    state.ResumeTiming();
  }
  state.counters["nets"] = double(nets);
}

// Replaces every part of a wired grid (grounded: with the ground net) by the
// symbol; every part is replaced when lands, none when not.
void ReplaceGrid(benchmark::State& state, bool grounded, const LibrarySymbolRecord& symbol, bool lands) {
  const int32_t rows = int32_t(state.range(0)), columns = int32_t(state.range(1));
  int64_t replaced = 0, wired = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::GridSheet d =
        grounded ? bench::BuildGroundedGridSheet(rows, columns) : bench::BuildGridSheet(rows, columns, rows, columns);
    gCurrentSheet = d.sheet;
    state.ResumeTiming();
    ReplaceSelectedSymbols(d.sheet, symbol);
    state.PauseTiming();
    replaced = wired = 0;
    for (SheetComponent* c = d.sheet->firstComponent; c; c = c->next)
      replaced += PoolStringOf(c->stored.symbolName, d.sheet->namePool) == "CAP";
    for (SheetNet* net = d.sheet->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next) wired += IsPinNode(node) && node->wireSlots[0];
    gCurrentSheet = nullptr;
    DisposeSheetRecord(d.sheet);
    state.ResumeTiming();
  }
  state.counters["replaced"] = double(replaced);
  state.counters["wired_pins"] = double(wired);
  if (replaced != (lands ? rows * columns : 0))
    state.SkipWithError("the replacements did not land as the symbol lays them");
}

void BM_ReplaceWiredGrid(benchmark::State& state) {
  LibrarySymbolRecord symbol = bench::GridSymbol("CAP", 6);
  ReplaceGrid(state, false, symbol, true);
  DisposeLibrarySymbol(&symbol);
}

void BM_ReplaceGroundedGrid(benchmark::State& state) {
  LibrarySymbolRecord symbol = bench::GridSymbol("CAP", 7);
  ReplaceGrid(state, true, symbol, true);
  DisposeLibrarySymbol(&symbol);
}

void BM_ReplaceWiredGridRerouting(benchmark::State& state) {
  LibrarySymbolRecord symbol = bench::GridSymbol("CAP", 6);
  gSchematicPrefs->drawingOptions |= kAutoReroute;
  gReplaceKeepsRerouteMarks = false;
  ReplaceGrid(state, false, symbol, true);
  gSchematicPrefs->drawingOptions &= uint16_t(~kAutoReroute);
  DisposeLibrarySymbol(&symbol);
}

void BM_ReplaceWiredGridRefused(benchmark::State& state) {
  LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("CAP", 6, 3);
  ReplaceGrid(state, false, symbol, false);
  DisposeLibrarySymbol(&symbol);
}

void BM_ReplaceWideParts(benchmark::State& state) {
  const int32_t pins = int32_t(state.range(0));
  LibrarySymbolRecord old = sheet_fixture::BuildTestSymbol("OLD", pins, 3);
  LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("CAP", pins, 3);
  int64_t replaced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = NewSheetRecord();
    gCurrentSheet = sheet;
    int16_t number = 1;
    for (int16_t i = 0; i < 10; ++i) {
      SheetComponent* c = PlaceSymbolOnSheet(sheet, &old, Point{40, int16_t(60 + 100 * i)}, PlacementOptions{});
      c->stored.componentFlags[0] |= kComponentSelected;
      sheet_fixture::WireEachPinToAnOpenEnd(sheet, c, &number);
    }
    state.ResumeTiming();
    ReplaceSelectedSymbols(sheet, symbol);
    state.PauseTiming();
    replaced = 0;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
      replaced += PoolStringOf(c->stored.symbolName, sheet->namePool) == "CAP";
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  state.counters["replaced"] = double(replaced);
  if (replaced != 10) state.SkipWithError("not every part was replaced");
  DisposeLibrarySymbol(&old);
  DisposeLibrarySymbol(&symbol);
}

void BM_QuickConnectAttachAll(benchmark::State& state) {
  const int32_t parts = int32_t(state.range(0));
  int64_t attached = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = NewSheetRecord();
    for (int32_t i = 0; i < parts; ++i) {
      const int16_t id = int16_t(i + 1);
      const Point at{int16_t(60 + (i / 200) * 60), int16_t(40 + (i % 200) * 40)};
      SheetComponent* c = sheet_fixture::AddComponent(sheet, id, at, "FF");
      AppendSheetElement(NewNodeElement(at, Point{int16_t(at.v + 10), at.h}, 1, 1, 0, 1, 0, false), &c->firstElement,
                         &c->lastElement);
      sheet_fixture::AddText(sheet, kTextRefDes, ("U" + std::to_string(id)).c_str(), id);
      sheet_fixture::AddText(sheet, 1, i % 2 ? "D" : "CLK", id);
    }
    gCurrentSheet = sheet;
    QuickConnectSearch search{sheet};
    SheetNet* net = QuickConnectNet(sheet, "CLK");
    const bool found = FindNextQuickConnectPin(&search, "CLK", false);
    state.ResumeTiming();
    attached = found && net ? AttachAllQuickConnectPins(&search, "CLK", false, net) : 0;
    state.PauseTiming();
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  state.counters["attached"] = double(attached);
}

BENCHMARK(BM_MoveSelection)->Apply(Sizes)->Iterations(10);
BENCHMARK(BM_FlipSelection)->Apply(Sizes)->Iterations(5);
BENCHMARK(BM_HideShowSelected)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_ShowMissingNames)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_CutSelection)->Apply(Sizes)->Iterations(5);
void GroundedSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"selected", "parts"})->Args({400, 2000})->Args({1600, 8000})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_CutGroundedParts)->Apply(GroundedSizes)->Iterations(5);
BENCHMARK(BM_DeleteGroundedParts)->Apply(GroundedSizes)->Iterations(5);
BENCHMARK(BM_CutEveryOtherWiredPart)
    ->ArgName("parts")
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_DeleteBusSegments)->ArgName("parts")->Arg(2560)->Arg(10240)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyWiredBlock)
    ->ArgNames({"rows", "columns"})
    ->Args({25, 50})
    ->Args({50, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ReplaceSelectedSymbols)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_DeleteBarWithTaps)->ArgName("taps")->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QuickConnectAttachAll)
    ->ArgName("parts")
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ReplaceWiredGrid)
    ->ArgNames({"rows", "columns"})
    ->Args({25, 50})
    ->Args({50, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ReplaceGroundedGrid)
    ->ArgNames({"rows", "columns"})
    ->Args({25, 50})
    ->Args({50, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ReplaceWideParts)->ArgName("pins")->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReplaceWiredGridRerouting)
    ->ArgNames({"rows", "columns"})
    ->Args({25, 50})
    ->Args({50, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ReplaceWiredGridRefused)
    ->ArgNames({"rows", "columns"})
    ->Args({25, 50})
    ->Args({50, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench::SheetEditorMain(argc, argv); }
