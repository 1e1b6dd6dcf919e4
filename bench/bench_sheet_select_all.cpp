// The Edit menu's commands on a whole sheet shown in a window (so that the
// selection hilite is kept, as the editor keeps it), as they grow with the
// sheet: the "rejoined" sheet of the scaling benchmark (pairs of four-pin
// parts, every net labelled, global nets of a hundred names;
// tests/schematic/support/DesignSheets.h) of 5,000 and 20,000 components.
//
//   SelectAll: Edit > Select All (the selection cleared again untimed);
//   SelectAllDelete: Select All and Delete (the sheet built untimed each time);
//   SelectAllDeleteInProject: the same with the sheet the one sheet of a
//     project (made untimed each time), whose table of parts the deletion
//     empties;
//   DragSelect: a drag of the selection tool around the whole drawing area;
//   PasteWhole: the whole sheet copied (untimed) and pasted into an empty
//     sheet window (which then goes): the pasted global nets of one name
//     join (400 joins at 5,000 components, 1,900 at 20,000), each joined
//     net leaving the list;
//   UndoMove: the whole selection moved one step (untimed) and the move undone;
//   CopyWhole: Edit > Copy of the whole sheet (selected untimed), its
//     picture offered on the system clipboard;
//   CopyWholePng: the same Copy untimed, then the PNG asked of the clipboard
//     as another program pastes it;
//   DxfExport: File > Export > DXF File... of the sheet.
//
// After the table the 20k/5k ratio of each benchmark's least time is printed
// (about 4 when it grows linearly). For instruction counts, run one
// benchmark under callgrind with --toggle-collect on the command's routine.
// bench-links: schematic_test_support schematic_editor schematic_database platform_testing resources_circuiteditor
// bench-links: Qt6::Gui
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/BenchSheetEditor.h"
#include "platform/ui/Scrap.h"
#include "platform/ui/Windows.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/editor/app/EditorRooms.h"
#include "schematic/editor/app/SchematicApp.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/outputs/SheetDxfExport.h"
#include "schematic/editor/tools/SheetSelectionTool.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

void StartEditor() {
  static bool started = false;
  if (started) return;
  started = true;
  // The editor's rooms (undo among them), as the program's start installs them.
  gSchematicEditorHooks.programStart = [] { InstallSchematicEditorRooms(); };
  SchematicEarlyInit();
  SchematicAppInit();
}

// A rejoined sheet of that many components in a window of its own, current.
SheetRecord* WindowedSheet(int32_t components) {
  StartEditor();
  SheetWindowPanes panes;
  if (!NewSheetWindow("Bench", &panes)) std::exit(1);
  SheetRecord* sheet =
      components > 0 ? design_test::BuildPairedSheet(1, components, design_test::kRejoinedShape) : NewSheetRecord();
  BindSheetToWindow(sheet, panes, false);
  ShowSheetDocument(sheet);
  gCurrentSheet = sheet;
  return sheet;
}

void CloseSheet(SheetRecord* sheet) {
  ClearSheetModified(sheet);
  auto window = static_cast<WindowRef>(sheet->window);
  CloseSheetWindow(window);
  gCurrentSheet = nullptr;
}

std::map<std::string, double>& Least() {
  static std::map<std::string, double> least;
  return least;
}

void Note(benchmark::State& state, const char* name, double seconds) {
  const std::string key = std::string(name) + "/" + std::to_string(state.range(0));
  auto [it, fresh] = Least().emplace(key, seconds);
  if (!fresh && seconds < it->second) it->second = seconds;
}

template <typename Body>
void Timed(benchmark::State& state, const char* name, Body body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  state.SetIterationTime(took.count());
  Note(state, name, took.count());
}

void BM_SelectAll(benchmark::State& state) {
  SheetRecord* sheet = WindowedSheet(int32_t(state.range(0)));
  for (auto _ : state) {
    Timed(state, "SelectAll", [&] { SelectAllInSheet(sheet, kSheetWindowKind, false); });
    ClearSheetSelection(sheet);
  }
  CloseSheet(sheet);
}

void BM_SelectAllDelete(benchmark::State& state) {
  for (auto _ : state) {
    SheetRecord* sheet = WindowedSheet(int32_t(state.range(0)));
    Timed(state, "SelectAllDelete", [&] {
      SelectAllInSheet(sheet, kSheetWindowKind, false);
      DeleteSheetSelection(sheet, false);
    });
    CloseSheet(sheet);
  }
}

void BM_SelectAllDeleteInProject(benchmark::State& state) {
  for (auto _ : state) {
    SheetRecord* sheet = WindowedSheet(int32_t(state.range(0)));
    SetUpProjectState(bench::SpecOf(bench::PathIn("whole.SPR")));
    FSSpec file = bench::SpecOf(bench::PathIn("whole.SCM"));
    int32_t number = 0;
    if (AddSheetToProject(&file, sheet, &number) != noErr) state.SkipWithError("sheet not added");
    Timed(state, "SelectAllDeleteInProject", [&] {
      SelectAllInSheet(sheet, kSheetWindowKind, false);
      DeleteSheetSelection(sheet, false);
    });
    CloseSheet(sheet);
    CloseProjectState();  // the sheet goes with it
  }
}

void BM_DragSelect(benchmark::State& state) {
  SheetRecord* sheet = WindowedSheet(int32_t(state.range(0)));
  for (auto _ : state) {
    Timed(state, "DragSelect", [&] { SelectInSheetRect(sheet, Rect{-32000, -32000, 32000, 32000}, false); });
    ClearSheetSelection(sheet);
  }
  CloseSheet(sheet);
}

void BM_PasteWhole(benchmark::State& state) {
  SheetRecord* sheet = WindowedSheet(int32_t(state.range(0)));
  SelectAllInSheet(sheet, kSheetWindowKind, false);
  if (!CopySheetSelection(sheet, kSheetWindowKind, false)) state.SkipWithError("copy failed");
  for (auto _ : state) {
    SheetRecord* into = WindowedSheet(0);
    Timed(state, "PasteWhole", [&] {
      if (!PasteSheetScrap(into, kSheetWindowKind)) state.SkipWithError("paste failed");
    });
    CloseSheet(into);
  }
  gCurrentSheet = sheet;
  CloseSheet(sheet);
  ClearSheetScrap();
}

void BM_UndoMove(benchmark::State& state) {
  SheetRecord* sheet = WindowedSheet(int32_t(state.range(0)));
  for (auto _ : state) {
    SelectAllInSheet(sheet, kSheetWindowKind, false);
    MoveSheetSelection(sheet, 9, 0);
    Timed(state, "UndoMove", [&] { UndoSheetChange(sheet); });
    ClearSheetSelection(sheet);
  }
  CloseSheet(sheet);
}

void BM_CopyWhole(benchmark::State& state) {
  SheetRecord* sheet = WindowedSheet(int32_t(state.range(0)));
  for (auto _ : state) {
    SelectAllInSheet(sheet, kSheetWindowKind, false);
    Timed(state, "CopyWhole", [&] { RunSheetCopyCommand(sheet, false, false); });
    ClearSheetSelection(sheet);
  }
  CloseSheet(sheet);
  ClearSheetScrap();
}

void BM_CopyWholePng(benchmark::State& state) {
  SheetRecord* sheet = WindowedSheet(int32_t(state.range(0)));
  for (auto _ : state) {
    SelectAllInSheet(sheet, kSheetWindowKind, false);
    RunSheetCopyCommand(sheet, false, false);
    Timed(state, "CopyWholePng", [&] {
      if (GetScrapData("image/png").empty()) state.SkipWithError("no PNG");
    });
    ClearSheetSelection(sheet);
  }
  CloseSheet(sheet);
  ClearSheetScrap();
}

void BM_DxfExport(benchmark::State& state) {
  SheetRecord* sheet = WindowedSheet(int32_t(state.range(0)));
  FSSpec spec{};
  FSMakeFSSpec(bench::Folder(), "sheet.dxf", &spec);
  for (auto _ : state)
    Timed(state, "DxfExport", [&] {
      if (!ExportSheetDxf(sheet, &spec)) state.SkipWithError("not written");
    });
  CloseSheet(sheet);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("components")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

BENCHMARK(BM_SelectAll)->Apply(Sizes);
BENCHMARK(BM_SelectAllDelete)->Apply(Sizes);
BENCHMARK(BM_SelectAllDeleteInProject)->Apply(Sizes);
BENCHMARK(BM_DragSelect)->Apply(Sizes);
BENCHMARK(BM_PasteWhole)->Apply(Sizes);
BENCHMARK(BM_UndoMove)->Apply(Sizes);
BENCHMARK(BM_CopyWhole)->Apply(Sizes);
BENCHMARK(BM_CopyWholePng)->Apply(Sizes);
BENCHMARK(BM_DxfExport)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::SheetEditorMain(argc, argv);
  for (const char* name : {"SelectAll", "SelectAllDelete", "SelectAllDeleteInProject", "DragSelect", "PasteWhole",
                           "UndoMove", "CopyWhole", "CopyWholePng", "DxfExport"}) {
    auto small = Least().find(std::string(name) + "/5000"), large = Least().find(std::string(name) + "/20000");
    if (small != Least().end() && large != Least().end() && small->second > 0)
      std::printf("%-16s 20k/5k %.2f (least %.2f ms / %.2f ms)\n", name, large->second / small->second,
                  small->second * 1e3, large->second * 1e3);
  }
  return result;
}
