// Copying and pasting a whole schematic sheet through the scrap: 5,000
// components (50 rows by 100 columns), each with two pins on each side, one
// on top and one below, and about 15,000 wires, two joining each component to
// its right-hand neighbour and one to the component below, each in a net of
// its own, all selected; and, to see how the cost grows, a quarter of it
// (25 rows by 50 columns, about 3,700 wires: a sheet numbers its wires in 16
// bits, so none four times as large exists). One iteration is a Copy of the
// selection and a Paste into an empty sheet (which then goes).
// "CopyAndPasteBeside" pastes into a sheet that holds the same grid already,
// as a person duplicates a block: the pasted parts and wires take new
// numbers beside the sheet's own (the sheet is built untimed each time).
// "PastePackagedBlock" copies a block of packaged gates (two to a package, a
// channel of a design) out of a large sheet of packaged gates and pastes it
// into a copy of that sheet, built untimed, where its designators are taken:
// each pasted package joins the sheet's list with a fresh designator. The
// block at two sizes (250 and 1,000 packages) in a sheet of 20,000 gates, and
// 250 packages into sheets of 5,000 and 20,000.
// "DuplicateDesignatedBlock" does the same with plain parts that carry their
// designators (R1, R2, ...), as a person duplicates a block of a drawn sheet
// with the program's default preferences: every pasted designator is taken,
// so each pasted part gets a fresh one. Same sizes.
// "PastePackagedBlockOwnNames" is the same as "PastePackagedBlock" where each
// package hides a name of its own besides the shared one (the sheet holds one
// name a package, the block's names are new to it): the block at 250 and
// 1,000 packages into a sheet of 20,000 gates.
// "PasteWiredBlock" does the same with a block of wired parts whose nets are
// named (automatic names N1, N2, ... and given ones, each wire labelled, a
// GND net symbol to each group of ten parts), with the program's default
// preferences: every pasted net but GND finds its name taken and gets a
// fresh automatic one, its labels following; the pasted GND nets join the
// sheet's; every pasted designator is made unique. The block at 250 parts into a sheet of
// 5,000, and at 1,000 and 2,000 into a sheet of 20,000.
// "PasteWiredBlockInProject" pastes that block into its sheet as the second
// sheet of a project of three, the other two wired alike, the automatic
// numbers running on from the first sheet to the second and the third:
// every pasted net named afresh is new over the project, numbered on from
// the third sheet's last number. The block at 250 parts into sheets of
// 5,000, and at 1,000 into sheets of 20,000 (60,000 parts in the project).
// "PasteBackBlockOnKeptJunctions" cuts a block of parts hanging in pairs
// from the junctions of bars (sheet_fixture::AddPartsOnBars: 250 parts of a
// sheet of 5,000, 1,000 and 4,000 of 20,000, each part with its designator),
// untimed, every junction it parts a wire from kept for it, and pastes it
// back: each returning wire joins its bar's net again.
// bench-links: schematic_test_support schematic_editor schematic_database Qt6::Gui
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchSheetEditor.h"
#include "bench/BenchSheetGrid.h"
#include "platform/core/Strings.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

void CopyAndPaste(benchmark::State& state, bool beside) {
  const int32_t rows = int32_t(state.range(0)), columns = int32_t(state.range(1));
  bench::GridSheet d = bench::BuildGridSheet(rows, columns, rows, columns);
  int64_t pasted = 0;
  for (auto _ : state) {
    if (!CopySheetSelection(d.sheet, kSheetWindowKind, false)) state.SkipWithError("copy failed");
    SheetRecord* target = nullptr;
    if (beside) {
      state.PauseTiming();
      target = bench::BuildGridSheet(rows, columns, 0, 0).sheet;
      state.ResumeTiming();
    } else {
      target = NewSheetRecord();
    }
    if (!PasteSheetScrap(target, kSheetWindowKind)) state.SkipWithError("paste failed");
    pasted = beside ? -int64_t(rows) * columns : 0;  // the components there before
    for (SheetComponent* c = target->firstComponent; c; c = c->next) ++pasted;
    if (beside) state.PauseTiming();
    DisposeSheetRecord(target);
    if (beside) state.ResumeTiming();
  }
  state.counters["components"] = double(d.parts.size());
  state.counters["wires"] = double(d.attached);
  state.counters["pasted"] = double(pasted);
  ClearSheetScrap();
  DisposeSheetRecord(d.sheet);
}
void BM_CopyAndPaste(benchmark::State& state) { CopyAndPaste(state, false); }
void BM_CopyAndPasteBeside(benchmark::State& state) { CopyAndPaste(state, true); }

void Sizes(benchmark::internal::Benchmark* b) { b->ArgNames({"rows", "columns"})->Args({50, 100})->Args({25, 50}); }

// A block copied out of a large sheet that `fill` builds (block, sheet size
// from the arguments) and pasted into a copy of that sheet, built untimed
// (or by `inProject`, which makes it a sheet of a project that closes with
// it); `count` tells what the paste did, read from the pasted sheet.
void PasteBlockIntoItsSheet(benchmark::State& state, void (*fill)(SheetRecord*, int32_t, int32_t), const char* counter,
                            int64_t (*count)(SheetRecord*, int32_t),
                            SheetRecord* (*inProject)(int32_t size) = nullptr) {
  const int32_t block = int32_t(state.range(0)), size = int32_t(state.range(1));
  SheetRecord* source = NewSheetRecord();
  fill(source, size, block);
  int64_t counted = 0;
  for (auto _ : state) {
    if (!CopySheetSelection(source, kSheetWindowKind, false)) {
      state.SkipWithError("copy failed");
      break;
    }
    state.PauseTiming();
    SheetRecord* target = inProject ? inProject(size) : NewSheetRecord();
    if (!target) {
      state.SkipWithError("no project");
      break;
    }
    if (!inProject) fill(target, size, 0);
    state.ResumeTiming();
    const bool pasted = PasteSheetScrap(target, kSheetWindowKind);
    state.PauseTiming();
    counted = count(target, size);
    if (inProject)
      CloseProjectState();  // the sheets go with it
    else
      DisposeSheetRecord(target);
    state.ResumeTiming();
    if (!pasted) {
      state.SkipWithError("paste failed");
      break;
    }
  }
  state.counters[counter] = double(counted);
  ClearSheetScrap();
  DisposeSheetRecord(source);
}

// The packages the paste added to the sheet of that many gates.
int64_t JoinedPackages(SheetRecord* target, int32_t gates) {
  int64_t joined = -gates / 2;
  for (Handle p = target->firstPackage; p; p = PackageOf(p)->next) ++joined;
  return joined;
}

void BM_PastePackagedBlock(benchmark::State& state) {
  PasteBlockIntoItsSheet(
      state,
      [](SheetRecord* sheet, int32_t gates, int32_t block) { sheet_fixture::AddPackagedGates(sheet, gates, block); },
      "packages", JoinedPackages);
}

// The block's names (B1 on) are new to the sheet (N1 on).
void BM_PastePackagedBlockOwnNames(benchmark::State& state) {
  PasteBlockIntoItsSheet(
      state,
      [](SheetRecord* sheet, int32_t gates, int32_t block) {
        sheet_fixture::AddPackagedGates(sheet, gates, block, block ? "B" : "N");
      },
      "packages", JoinedPackages);
}

void BM_DuplicateDesignatedBlock(benchmark::State& state) {
  if (!gSchematicPrefs) SetPreferenceDefaults();  // the preference is on by default
  PasteBlockIntoItsSheet(state, sheet_fixture::AddDesignatedParts, "renumbered",
                         [](SheetRecord* target, int32_t parts) {
                           int64_t renumbered = 0;
                           for (SheetText* t = target->firstText; t; t = t->next)
                             if (t->stored.textKind == kTextRefDes &&
                                 SheetDesignatorNumber("R", SheetTextString(t, target->namePool)) > parts)
                               ++renumbered;
                           return renumbered;
                         });
}

void AddWiredNamedParts(SheetRecord* sheet, int32_t parts, int32_t selected) {
  sheet_fixture::AddWiredNamedParts(sheet, parts, selected);
}

// The nets named afresh: those numbered past the `sheets` sheets' numbers,
// nine to each ten parts of each.
int64_t RenamedNets(SheetRecord* target, int32_t parts, int32_t sheets) {
  int64_t renamed = 0;
  CurrentSheetFor current(target);
  for (SheetNet* net = target->firstNet; net; net = net->next) {
    int32_t n = 0;
    renamed += ParseAutoNetNumber(net, &n) && n > sheets * (parts / 10 * 9);
  }
  return renamed;
}

void BM_PasteWiredBlock(benchmark::State& state) {
  if (!gSchematicPrefs) SetPreferenceDefaults();
  PasteBlockIntoItsSheet(state, AddWiredNamedParts, "renamed",
                         [](SheetRecord* target, int32_t parts) { return RenamedNets(target, parts, 1); });
}

// The parts of the second sheet of such a project: their numbers follow the first sheet's.
void AddSecondSheetsWiredParts(SheetRecord* sheet, int32_t parts, int32_t selected) {
  sheet_fixture::AddWiredNamedParts(sheet, parts, selected, parts / 10 * 9 + 1);
}

// The second of three sheets of that many wired parts, in a project of them
// made in the run's folder (its automatic net prefix "N").
SheetRecord* WiredProjectSheet(int32_t parts) {
  CloseProjectState();
  SetUpProjectState(bench::SpecOf(bench::PathIn("wired.SPR")));
  StringToPStr("N", gProject.documentPrefs);
  SheetRecord* second = nullptr;
  for (int32_t s = 0; s < 3; ++s) {
    SheetRecord* sheet = NewSheetRecord();
    sheet->stored.drawingNumber = int16_t(s + 1);
    sheet_fixture::AddWiredNamedParts(sheet, parts, 0, s * (parts / 10 * 9) + 1);  // the second's as above
    FSSpec file = bench::SpecOf(bench::PathIn("wired" + std::to_string(s + 1) + ".SCM"));
    int32_t n = 0;
    if (AddSheetToProject(&file, sheet, &n) != noErr) {
      DisposeSheetRecord(sheet);
      return nullptr;
    }
    if (s == 1) second = sheet;
  }
  return second;
}

void BM_PasteWiredBlockInProject(benchmark::State& state) {
  if (!gSchematicPrefs) SetPreferenceDefaults();
  PasteBlockIntoItsSheet(
      state, AddSecondSheetsWiredParts, "renamed",
      [](SheetRecord* target, int32_t parts) { return RenamedNets(target, parts, 3); }, WiredProjectSheet);
}

void BM_PasteBackBlockOnKeptJunctions(benchmark::State& state) {
  const int32_t block = int32_t(state.range(0)), parts = int32_t(state.range(1));
  int64_t rejoined = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = NewSheetRecord();
    gCurrentSheet = sheet;
    // The block: the first 50 junctions of as many bars as it takes (25 for 250 parts).
    const int32_t junctions = block % 100 ? 25 : 50;
    sheet_fixture::AddPartsOnBars(sheet, parts, block / (2 * junctions), junctions);
    const bool cut = CutSheetSelection(sheet, kSheetWindowKind, false);
    state.ResumeTiming();
    const bool pasted = cut && PasteSheetScrap(sheet, kSheetWindowKind);
    state.PauseTiming();
    rejoined = 0;
    for (SheetNet* net = sheet->firstNet; net; net = net->next) ++rejoined;  // one a bar when all came back
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    ClearSheetScrap();
    state.ResumeTiming();
    if (!pasted) {
      state.SkipWithError("cut or paste failed");
      break;
    }
  }
  state.counters["nets"] = double(rejoined);
}

BENCHMARK(BM_CopyAndPaste)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopyAndPasteBeside)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PastePackagedBlock)
    ->ArgNames({"packages", "gates"})
    ->Args({250, 20000})
    ->Args({1000, 20000})
    ->Args({250, 5000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_DuplicateDesignatedBlock)
    ->ArgNames({"block", "parts"})
    ->Args({250, 20000})
    ->Args({1000, 20000})
    ->Args({250, 5000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_PastePackagedBlockOwnNames)
    ->ArgNames({"packages", "gates"})
    ->Args({250, 20000})
    ->Args({1000, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_PasteWiredBlock)
    ->ArgNames({"block", "parts"})
    ->Args({250, 5000})
    ->Args({1000, 20000})
    ->Args({2000, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_PasteWiredBlockInProject)
    ->ArgNames({"block", "parts"})
    ->Args({250, 5000})
    ->Args({1000, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_PasteBackBlockOnKeptJunctions)
    ->ArgNames({"block", "parts"})
    ->Args({250, 5000})
    ->Args({1000, 20000})
    ->Args({4000, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench::SheetEditorMain(argc, argv); }
