// The Edit menu's commands on a whole sheet shown in a window, and the DXF
// export, counted rather than timed on the "rejoined" sheet (every net
// labelled, global nets of shared names) at two sizes, four times apart:
// the comparisons of hilite rectangles and regions, the walks of the
// sheet's lists and the DXF writer's block lookups. A comparison of each
// selected item's rectangle with every region made before it, or a walk of
// every text per deleted wire or per component, would make the larger
// sheet's count grow with the square of the sheet.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/outputs/SheetDxfExport.h"
#include "schematic/editor/tools/SheetSelectionTool.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/outputs/DxfWriter.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

struct CommandWork {
  uint64_t overlapTests = 0;
  uint64_t walks[kSheetListKinds] = {};
  uint64_t blockLookups = 0;
  size_t selected = 0;  // the hilite's rectangles afterwards
};

const char* const kWalkedLists[kSheetListKinds] = {"text list", "net list", "component list"};

class SelectionWorkTest : public EditorTest {
 protected:
  // A rejoined sheet of that many components (none: an empty sheet) in a
  // window of its own, current.
  SheetRecord* WindowedSheet(int32_t components) {
    SheetWindowPanes panes;
    EXPECT_TRUE(NewSheetWindow("Work", &panes));
    SheetRecord* sheet =
        components > 0 ? design_test::BuildPairedSheet(1, components, design_test::kRejoinedShape) : NewSheetRecord();
    BindSheetToWindow(sheet, panes, false);
    ShowSheetDocument(sheet);
    gCurrentSheet = sheet;
    return sheet;
  }

  // The work of `run` on a fresh sheet of that size, after `before`.
  CommandWork WorkOf(int32_t components, const std::function<void(SheetRecord*)>& before,
                     const std::function<void(SheetRecord*)>& run) {
    SheetRecord* sheet = WindowedSheet(components);
    if (before) before(sheet);
    CommandWork work;
    const uint64_t tests = HiliteOverlapTests(), lookups = DxfBlockLookups();
    uint64_t walks[kSheetListKinds];
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[k] = SheetListWalks(SheetListKind(k));
    run(sheet);
    work.overlapTests = HiliteOverlapTests() - tests;
    work.blockLookups = DxfBlockLookups() - lookups;
    for (int32_t k = 0; k < kSheetListKinds; ++k) work.walks[k] = SheetListWalks(SheetListKind(k)) - walks[k];
    SheetRecord* front = gCurrentSheet ? gCurrentSheet : sheet;
    if (SelectionHilite* hilite = SheetHilite(front)) work.selected = hilite->rects.size();
    return work;
  }

  // The command's work on the sheet of 150 components and on the one of
  // 600: at most four hilite comparisons a hilited rectangle, DXF lookups
  // that grow with the sheet (at most five times as many), and (unless
  // anyWalks) walks of each list that do not grow at all (at most two more
  // on the larger sheet).
  void ExpectLinear(const char* command, const std::function<void(SheetRecord*)>& before,
                    const std::function<void(SheetRecord*)>& run, bool hilited, bool anyWalks = false) {
    const CommandWork small = WorkOf(150, before, run);
    const CommandWork large = WorkOf(600, before, run);
    SCOPED_TRACE(command);
    if (hilited) {
      // What the command selects grows with the sheet.
      EXPECT_GE(small.selected, 150u);
      EXPECT_GE(large.selected, 4 * small.selected - 8);
    }
    for (const CommandWork* work : {&small, &large})
      EXPECT_LE(work->overlapTests, 4 * work->selected + 16)
          << "hilite comparisons for " << work->selected << " rectangles: " << work->overlapTests;
    EXPECT_LE(large.blockLookups, 5 * small.blockLookups + 16)
        << "DXF block lookups: " << small.blockLookups << " and " << large.blockLookups;
    for (int32_t k = 0; k < kSheetListKinds && !anyWalks; ++k)
      EXPECT_LE(large.walks[k], small.walks[k] + 2)
          << kWalkedLists[k] << " walks: " << small.walks[k] << " and " << large.walks[k];
  }
};

void SelectAll(SheetRecord* sheet) { SelectAllInSheet(sheet, kSheetWindowKind, false); }

TEST_F(SelectionWorkTest, SelectAllAndDragSelectCompareEachRectangleWithAFewOthers) {
  ExpectLinear("Select All", nullptr, SelectAll, true);
  ExpectLinear(
      "drag-select", nullptr,
      [](SheetRecord* sheet) {
        SelectInSheetRect(sheet, Rect{-32000, -32000, 32000, 32000}, false);
      },
      true);
}

TEST_F(SelectionWorkTest, DeleteOfEverythingFindsTheWiresLabelsWithoutAWalkPerWire) {
  ExpectLinear(
      "Delete", SelectAll,
      [](SheetRecord* sheet) {
        DeleteSheetSelection(sheet, false);
        EXPECT_EQ(sheet->firstComponent, nullptr);
        EXPECT_EQ(sheet->firstNet, nullptr);
      },
      false);
}

TEST_F(SelectionWorkTest, PasteOfAWholeSheetAndUndoOfItsMoveHiliteInLinearWork) {
  SheetRecord* pasted = nullptr;
  ExpectLinear(
      "Paste",
      [&](SheetRecord* sheet) {
        SelectAll(sheet);
        ASSERT_TRUE(CopySheetSelection(sheet, kSheetWindowKind, false));
        pasted = WindowedSheet(0);
      },
      [&](SheetRecord*) { EXPECT_TRUE(PasteSheetScrap(pasted, kSheetWindowKind)); }, true, true);
  ClearSheetScrap();
  ExpectLinear(
      "Undo of a move",
      [](SheetRecord* sheet) {
        SelectAll(sheet);
        MoveSheetSelection(sheet, 9, 0);
        ClearSheetSelection(sheet);
      },
      [](SheetRecord* sheet) {
        ASSERT_NE(GetSheetUndo(sheet), nullptr);
        UndoSheetChange(sheet);
      },
      true);
}

TEST_F(SelectionWorkTest, DxfExportFindsEachComponentsTextsAndBlockWithoutAWalk) {
  const std::string path = scratch_.File("work.dxf");
  ExpectLinear(
      "DXF export", nullptr,
      [&](SheetRecord* sheet) {
        FSSpec spec{};
        FSMakeFSSpecFromPath(path, &spec);
        EXPECT_TRUE(ExportSheetDxf(sheet, &spec));
      },
      false);
}

}  // namespace
