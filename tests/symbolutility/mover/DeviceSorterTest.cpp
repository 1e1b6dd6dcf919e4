// The Device Sorter as a person meets it: a library's rows in their window
// with the Sort menu beside Help, sorting by name and class ID, a row
// dragged below the last, a double click into Item Information, and closing:
// an unchanged window asks nothing, a changed one asks and saves the new
// order; a library without items is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ViewSupport.h"
#include "symbolutility/mover/DeviceSorter.h"
#include "symbolutility/mover/ItemInformation.h"
#include "symbolutility/mover/LibraryItems.h"
#include "symbolutility/shell/UtilityShell.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

std::vector<std::string> ShownNames() {
  std::vector<std::string> names;
  for (const SymbolLibraryEntry& e : gOpenSymbolLibrary.entries)
    names.push_back(std::string(reinterpret_cast<const char*>(e.stored.name + 1), e.stored.name[0]));
  return names;
}

class DeviceSorter : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("symbolutility");
  }
  void TearDown() override {
    if (WindowRef w = DeviceSorterWindow()) {
      presenter_.ExpectDialog(1042).Hit(3);  // discard what a failed case left
      RequestWindowClose(w);
    }
    CloseSymbolLibrary();
    SetResourceProgram(previous_);
  }
  FSSpec Library(const std::string& name, std::initializer_list<const char*> items) {
    EXPECT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File(name), items));
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(scratch_.File(name), &spec), noErr);
    return spec;
  }
  // The row's middle in content pixels, the window scrolled as it is now.
  Point ShownRowPoint(int32_t row) const {
    Rect visible;
    GetWindowVisibleRect(DeviceSorterWindow(), &visible);
    return Point{int16_t(RowPoint(row).v - visible.top), 60};
  }
  Point RowPoint(int32_t row) const {
    return Point{int16_t((row - 1) * DeviceSorterRowHeight() + DeviceSorterRowHeight() / 2), 60};
  }
  Point Global(Point content) const {
    Rect b;
    GetWindowBounds(DeviceSorterWindow(), &b);
    return Point{int16_t(b.top + content.v), int16_t(b.left + content.h)};
  }
  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  std::string previous_;
};

TEST_F(DeviceSorter, RowsAreSortedDraggedAndSavedInTheirNewOrder) {
  FSSpec spec = Library("Parts.SLB", {"R10", "R9", "R100"});
  SortLibraryDevices(&spec);
  WindowRef window = DeviceSorterWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(GetWindowKind(window), kDeviceSorterWindowType);
  EXPECT_EQ(GetWTitle(window), "Parts.SLB");
  EXPECT_TRUE(GetMenuHandle(kUtilitySortMenu));
  SortLibraryDevices(&spec);  // a second Sorter is not opened
  EXPECT_EQ(DeviceSorterWindow(), window);

  SortDeviceList(window, kSortByName);
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"R9", "R10", "R100"}));
  EXPECT_EQ(DeviceSorterSelection(), 0);

  // The first row dragged below the last one goes to the end.
  const Point below{int16_t(RowPoint(3).v + 3 * DeviceSorterRowHeight()), 60};
  presenter_.QueueMousePath({Global(RowPoint(1)), Global(below), Global(below)});
  UserMouseDown(window, RowPoint(1), kPrimaryButton, 0, 1);
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"R10", "R100", "R9"}));
  EXPECT_EQ(DeviceSorterSelection(), 3);

  // A double click edits the row's item.
  presenter_.ExpectDialog(kItemInformationDialogId).ExpectText(1, "R100").Type(2, "-5").Hit(5);
  presenter_.QueueMousePath({Global(RowPoint(2))});
  UserMouseDown(window, RowPoint(2), kPrimaryButton, 0, 2);
  EXPECT_EQ(int32_t(gOpenSymbolLibrary.entries[1].stored.classId), -5);

  // Quitting asks with its own words, and Cancel keeps the window (and stops the quit).
  presenter_.ExpectDialog(1042).ExpectText(5, "Save changes to \"Parts.SLB\" before quitting?").Hit(2);
  EXPECT_FALSE(CloseUtilityWindows());
  EXPECT_EQ(DeviceSorterWindow(), window);

  // A save that fails keeps the window and its order, to be saved again.
  {
    testing_platform::FailingWrites failing(0, true);
    presenter_.ExpectDialog(1042).Hit(1);
    EXPECT_FALSE(RequestWindowClose(window));
  }
  EXPECT_EQ(DeviceSorterWindow(), window);
  EXPECT_FALSE(presenter_.Messages().empty());

  // Closing asks; Save writes the new order and the class ID.
  presenter_.ExpectDialog(1042).ExpectText(5, "Save changes to \"Parts.SLB\" before closing?").Hit(1);
  EXPECT_TRUE(RequestWindowClose(window));
  EXPECT_FALSE(DeviceSorterWindow());
  EXPECT_FALSE(gOpenSymbolLibrary.open);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> saved;
  ASSERT_EQ(ReadSymbolLibraryFile(&spec, &header, &saved), noErr);
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[0].stored.name[1], 'R');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved[2].stored.name + 1), saved[2].stored.name[0]), "R9");
  EXPECT_EQ(int32_t(saved[1].stored.classId), -5);
}

TEST_F(DeviceSorter, AnUnchangedWindowClosesWithoutAQuestionAndAnEmptyLibraryIsTold) {
  FSSpec spec = Library("Few.SLB", {"A", "B"});
  SortLibraryDevices(&spec);
  ASSERT_TRUE(DeviceSorterWindow());
  EXPECT_TRUE(RequestWindowClose(DeviceSorterWindow()));
  EXPECT_FALSE(DeviceSorterWindow());
  EXPECT_TRUE(presenter_.Dialogs().empty());

  FSSpec empty{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("Empty.SLB"), &empty), noErr);
  ASSERT_EQ(CreateSymbolLibraryFile(&empty, nullptr), noErr);
  SortLibraryDevices(&empty);
  EXPECT_FALSE(DeviceSorterWindow());
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "\"" + FSSpecPath(empty) + "\": " + kLibraryHasNoItemsMessage);
  EXPECT_FALSE(gOpenSymbolLibrary.open);
}

// A library with more rows than the window shows: the scroll bar reaches
// every row, by lines, pages and the thumb, each a whole number of rows; a
// drag past the bottom scrolls and carries the row to the end.
TEST_F(DeviceSorter, ScrollsByRowsToRowsTheWindowCannotShow) {
  std::vector<std::string> names;
  for (int i = 1; i <= 120; ++i) names.push_back("U" + std::to_string(i));
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Many.SLB"), names));
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("Many.SLB"), &spec), noErr);
  SortLibraryDevices(&spec);
  WindowRef window = DeviceSorterWindow();
  ASSERT_TRUE(window);
  const int16_t h = DeviceSorterRowHeight();
  Rect pane;
  GetWindowPaneRect(window, kMainPane, &pane);
  const int32_t shown = (pane.bottom - pane.top) / h;
  ASSERT_LT(shown, 120);
  ScrollBarState bar;
  GetWindowScrollBar(window, kVerticalScrollBar, &bar);
  ASSERT_TRUE(bar.shown);
  EXPECT_EQ(bar.maximum, 120 * h - (pane.bottom - pane.top));

  auto top = [window] {
    Rect visible;
    GetWindowVisibleRect(window, &visible);
    return int32_t(visible.top);
  };
  struct Step {
    int16_t part;
    int32_t thumb;
    int32_t expectedTop;  // in rows
  };
  const Step steps[] = {
      {kScrollLineDown, 0, 1},
      {kScrollPageDown, 0, shown},
      {kScrollLineUp, 0, shown - 1},
      {kScrollThumb, 10 * h + h / 2 + 1, 11},
      {kScrollThumb, 10 * h + h / 2 - 1, 10},
      {kScrollPageUp, 0, 10 - (shown - 1)},
      {kScrollThumb, 0, 0},
  };
  for (const Step& step : steps) {
    UserScrollBar(window, kVerticalScrollBar, step.part, step.thumb);
    EXPECT_EQ(top(), std::max(0, step.expectedTop) * h) << step.part << " " << step.thumb;
  }

  // At the end the last row shows whole and is clicked as any other.
  UserScrollBar(window, kVerticalScrollBar, kScrollThumb, 30000);
  EXPECT_EQ(top(), bar.maximum);
  const Point last = ShownRowPoint(120);
  ASSERT_LT(last.v, pane.bottom - pane.top);
  presenter_.QueueMousePath({Global(last)});
  UserMouseDown(window, last, kPrimaryButton, 0, 1);
  EXPECT_EQ(DeviceSorterSelection(), 120);

  // From the top, row 2 dragged below the window's bottom goes to the end.
  UserScrollBar(window, kVerticalScrollBar, kScrollThumb, 0);
  const Point press = ShownRowPoint(2);
  std::vector<Point> path{Global(press)};
  const Point outside{int16_t(pane.bottom + 5), 60};
  for (int i = 0; i < 120; ++i) path.push_back(Global(outside));
  presenter_.QueueMousePath(path);
  UserMouseDown(window, press, kPrimaryButton, 0, 1);
  EXPECT_EQ(top(), bar.maximum);
  EXPECT_EQ(ShownNames().back(), "U2");
  EXPECT_EQ(ShownNames()[1], "U3");
  EXPECT_EQ(DeviceSorterSelection(), 120);
}

}  // namespace
