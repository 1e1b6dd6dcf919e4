// The tools' point rules as tables (45-degree constraint, bus break-out
// points) and the tool choice of a
// sheet window (page buttons, slots that name no tool, choosing the current
// tool again).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/Events.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/tools/SheetTools.h"
#include "tests/schematic/editor/tools/ToolsTestSupport.h"

namespace {

struct PointCase {
  const char* what;
  Point in;        // (v, h)
  Point expected;  // (v, h)
};

constexpr Point kAnchor{100, 100};

TEST(SheetToolRules, ConstrainTo45Degrees) {
  const PointCase cases[] = {
      {"steep goes vertical", {160, 110}, {160, 100}},
      {"flat goes horizontal", {110, 160}, {100, 160}},
      {"between goes diagonal down-right", {140, 130}, {140, 140}},
      {"diagonal up-left", {60, 70}, {60, 60}},
      {"diagonal up-right takes the larger distance", {50, 130}, {50, 150}},
      {"diagonal down-left", {130, 50}, {150, 50}},
      {"half as wide as tall is still vertical", {130, 115}, {130, 100}},
      {"half as tall as wide is still horizontal", {115, 130}, {100, 130}},
      {"just over half goes diagonal", {116, 130}, {130, 130}},
      {"the anchor itself stays", {100, 100}, {100, 100}},
      {"straight up stays", {20, 100}, {20, 100}},
  };
  for (const PointCase& c : cases) {
    Point p = c.in;
    ConstrainTo45Degrees(kAnchor, &p);
    EXPECT_EQ(p.v, c.expected.v) << c.what;
    EXPECT_EQ(p.h, c.expected.h) << c.what;
  }
}

TEST(SheetToolRules, BusEntryPoint) {
  struct EntryCase {
    const char* what;
    Point in, point, elbow;
  };
  const EntryCase cases[] = {
      {"right, below the bus line", {130, 150}, {109, 150}, {100, 141}},
      {"right, above the bus line", {70, 150}, {91, 150}, {100, 141}},
      {"left, above", {80, 40}, {91, 40}, {100, 49}},
      {"left, below", {120, 40}, {109, 40}, {100, 49}},
      {"down, to the right", {160, 110}, {160, 109}, {151, 100}},
      {"down, to the left", {160, 90}, {160, 91}, {151, 100}},
      {"up, to the left", {40, 90}, {40, 91}, {49, 100}},
      {"up, to the right", {40, 120}, {40, 109}, {49, 100}},
      {"right within 9 collapses onto the anchor", {100, 105}, {100, 100}, {100, 100}},
      {"right exactly 9 collapses", {100, 109}, {100, 100}, {100, 100}},
      {"right 10 leaves the anchor", {100, 110}, {109, 110}, {100, 101}},
      {"left exactly 9 collapses", {100, 91}, {100, 100}, {100, 100}},
      {"left 10 leaves the anchor", {100, 90}, {109, 90}, {100, 99}},
      {"up exactly 9 collapses", {91, 100}, {100, 100}, {100, 100}},
      {"down exactly 9 collapses", {109, 100}, {100, 100}, {100, 100}},
      {"up 10 leaves the anchor", {90, 100}, {90, 91}, {99, 100}},
  };
  for (const EntryCase& c : cases) {
    Point p = c.in, elbow{};
    BusEntryPoint(kAnchor, &p, &elbow, false);
    EXPECT_EQ(p.v, c.point.v) << c.what;
    EXPECT_EQ(p.h, c.point.h) << c.what;
    EXPECT_EQ(elbow.v, c.elbow.v) << c.what;
    EXPECT_EQ(elbow.h, c.elbow.h) << c.what;
    // The last stretch always runs at 45 degrees (or not at all).
    EXPECT_EQ(std::abs(p.v - elbow.v), std::abs(p.h - elbow.h)) << c.what;
  }
}

TEST(SheetToolRules, ToolIdsAndCursors) {
  struct IdCase {
    int16_t id;
    bool tool;
    int16_t cursor;
  };
  const IdCase cases[] = {
      {0, false, kCrossCursor},  {1, true, kArrowCursor},    {2, true, kIBeamCursor},   {5, true, kCrossCursor},
      {8, true, kCrossCursor},   {9, false, kCrossCursor},   {10, true, kCrossCursor},  {13, true, kCrossCursor},
      {14, false, kCrossCursor}, {29, false, kCrossCursor},  {30, true, kCrossCursor},  {53, true, kCrossCursor},
      {54, false, kCrossCursor}, {300, false, kCrossCursor}, {-1, false, kCrossCursor},
  };
  for (const IdCase& c : cases) {
    EXPECT_EQ(IsSheetTool(c.id), c.tool) << c.id;
    EXPECT_EQ(SheetToolCursorId(c.id, false), c.cursor) << c.id;
    EXPECT_EQ(SheetToolCursorId(c.id, true), kMagnifierCursor) << c.id;
  }
}

class SheetToolChoice : public SheetWindowTest {};

TEST_F(SheetToolChoice, PageButtonsChooseTheRememberedToolAndRefuseOthers) {
  SheetRecord* sheet = sheet_;
  gSchematicPrefs->paletteTools[1] = kBusTool;
  gSchematicPrefs->paletteTools[2] = 9;  // names no tool
  SetSheetTool(sheet, kFirstPageButton + 1);
  EXPECT_EQ(sheet->currentTool, kBusTool);
  EXPECT_EQ(ToolStateOf(sheet).palettePage, 1);
  EXPECT_EQ(GetCursorID(), kCrossCursor);
  SetSheetTool(sheet, kFirstPageButton + 2);
  EXPECT_EQ(sheet->currentTool, kSelectTool);
  EXPECT_EQ(ToolStateOf(sheet).palettePage, 2);
  EXPECT_EQ(GetCursorID(), kArrowCursor);
  SetSheetTool(sheet, 250);
  EXPECT_EQ(sheet->currentTool, kSelectTool);
}

TEST_F(SheetToolChoice, ChoosingTheCurrentToolAgainEndsTheEdit) {
  SheetRecord* sheet = sheet_;
  SetSheetTool(sheet, kBusTool);
  SheetToolState& state = ToolStateOf(sheet);
  state.editInProgress = true;
  state.anchor = Point{90, 90};
  state.magnifier = true;
  sheet->busMemberSequence.next = 4;
  SetSheetTool(sheet, kBusTool);
  EXPECT_EQ(sheet->currentTool, kBusTool);
  EXPECT_FALSE(state.editInProgress);
  EXPECT_FALSE(state.magnifier);
  EXPECT_EQ(sheet->busMemberSequence.next, -1);
}

// However the magnifier ends (a tool chosen, the same one again, another
// window in front), the cursor is the tool's again, not the magnifier's.
TEST_F(SheetToolChoice, EndingTheMagnifierGivesBackTheToolsCursor) {
  SheetRecord* sheet = sheet_;
  WindowRef window = static_cast<WindowRef>(sheet->window);
  ASSERT_NE(window, nullptr);
  struct MagnifierEndCase {
    const char* how;
    int16_t tool;  // chosen, 0: another window comes in front
    int16_t cursor;
  };
  const MagnifierEndCase cases[] = {
      {"the same tool again", kSelectTool, kArrowCursor},
      {"another tool", kTextTool, SheetToolCursorId(kTextTool, false)},
      {"deactivated", 0, SheetToolCursorId(kTextTool, false)},
  };
  for (const MagnifierEndCase& c : cases) {
    SCOPED_TRACE(c.how);
    ToolStateOf(sheet).magnifier = true;
    SetSheetToolCursor(sheet);
    ASSERT_EQ(GetCursorID(), kMagnifierCursor);
    if (c.tool) {
      SetSheetTool(sheet, c.tool);
    } else {
      ASSERT_NE(NewUntitledSheet(), nullptr);
      UpdateWindows();
      ASSERT_NE(FrontWindow(), window);
    }
    EXPECT_FALSE(ToolStateOf(sheet).magnifier);
    EXPECT_EQ(GetCursorID(), c.cursor);
  }
}

// Sheets and windows are made where closed ones were: a sheet freed with the bus
// tool and the magnifier leaves nothing to the next sheet in its place, which
// starts (its record without a tool) with the selection tool.
TEST_F(SheetToolChoice, ASheetMadeWhereAFreedOneWasStartsWithTheSelectionTool) {
  SetSheetTool(sheet_, kBusTool);
  ToolStateOf(sheet_).magnifier = true;
  gSheetDisposals.Run(sheet_);  // what freeing the record runs
  sheet_->currentTool = 0;      // the next record at the same place, in a window at the same place
  EXPECT_FALSE(ToolStateOf(sheet_).magnifier);
  EXPECT_EQ(sheet_->currentTool, kSelectTool);
}

// Ctrl+S with the wire tool: the watch shows while the sheet is written and
// the tool's cross-hair is back when the save ends, without a move of the mouse.
TEST_F(SheetToolChoice, TheCursorComesBackWhenASaveEnds) {
  SetSheetTool(sheet_, kWireTool);
  ASSERT_EQ(GetCursorID(), kCrossCursor);
  files_.SaveFile(scratch_.File("Saved.SCM"));
  UserKeyDown(window_, 'S', kEventControl);
  UpdateWindows();
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  EXPECT_TRUE(std::filesystem::exists(scratch_.File("Saved.SCM")));
  EXPECT_EQ(GetCursorID(), kCrossCursor);
}

}  // namespace
