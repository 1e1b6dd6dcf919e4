// The place tool and the net-symbol tools in the sheet window: the symbol
// about to be placed follows the mouse as its image and goes without a
// trace, mirrored by the tool strip; the place tool's keys find and step
// through the library.
#include <gtest/gtest.h>

#include "tests/schematic/editor/tools/SheetWindowTestSupport.h"

namespace {

// While the place tool is current the library symbol follows the mouse as
// its drawing in XOR, where a click would place it; moved on, it leaves the
// sheet exactly as it was, and the click places the symbol where it was shown.
TEST_F(SheetWindowHandlerTest, ThePlacedSymbolsImageFollowsTheMouseAndGoesWithoutATrace) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  ASSERT_NO_FATAL_FAILURE(TakeUpAmplifierToPlace());
  ASSERT_EQ(sheet_->currentTool, kPlaceSymbolTool);
  UpdateWindows();
  const QImage before = GetWindowPaneImage(window_, kMainPane)->copy();
  auto ink = [&](Point p) { return InkAt(p); };
  auto moveTo = [&](Point p) { MoveMouseTo(p); };
  // The symbol placed at (200, 300), its pin's end: the 40 x 30 body from
  // 10 above, the line 35 below the pin, the pin reaching 10 to the left.
  moveTo(Point{200, 300});
  struct Probe {
    Point at;
    bool ink;
  };
  const Probe probes[] = {
      {{190, 315}, true},  {{210, 300}, true},  {{235, 315}, true},  {{200, 295}, true},
      {{210, 315}, false}, {{185, 315}, false}, {{200, 285}, false},
  };
  for (const Probe& p : probes) EXPECT_EQ(ink(p.at), p.ink) << p.at.v << "," << p.at.h;
  // Moved on: drawn at the new place, the old place as it was.
  moveTo(Point{300, 500});
  EXPECT_TRUE(ink(Point{290, 515}));
  EXPECT_FALSE(ink(Point{190, 315}));
  // Taken away (the mouse leaves the drawing): every pixel as before.
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  EXPECT_TRUE(*GetWindowPaneImage(window_, kMainPane) == before);
  // The click places the symbol where its image showed it.
  moveTo(Point{200, 300});
  Click(Point{200, 300});
  ASSERT_EQ(ComponentCount(), 1);
  EXPECT_EQ(sheet_->firstComponent->stored.position.v, 200);
  EXPECT_EQ(sheet_->firstComponent->stored.position.h, 300);
  EXPECT_EQ(sheet_->firstComponent->firstElement->head.points[0].v, 190);
  EXPECT_EQ(sheet_->firstComponent->firstElement->head.points[0].h, 300);

  // Below 50 % it goes as the XOR outline of its drawing: a frame whose top
  // row is drawn whole, taken away without a trace.
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  UserKeyDown(window_, '1', kEventControl);  // Layout > 25% scale
  UpdateWindows();
  const QImage small = GetWindowPaneImage(window_, kMainPane)->copy();
  moveTo(Point{600, 1200});
  const QImage* now = GetWindowPaneImage(window_, kMainPane);
  int left = now->width(), top = now->height(), right = -1, bottom = -1;
  for (int y = 0; y < now->height(); ++y)
    for (int x = 0; x < now->width(); ++x)
      if (now->pixel(x, y) != small.pixel(x, y))
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  ASSERT_GT(right, left + 4);
  ASSERT_GT(bottom, top + 4);
  for (int x = left; x <= right; ++x) EXPECT_NE(now->pixel(x, top), small.pixel(x, top)) << x;
  EXPECT_EQ(now->pixel((left + right) / 2, (top + bottom) / 2), small.pixel((left + right) / 2, (top + bottom) / 2));
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  EXPECT_TRUE(*GetWindowPaneImage(window_, kMainPane) == small);
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
}

TEST_F(SheetWindowHandlerTest, TheSymbolToolsKeysFindAndStepThroughTheLibrary) {
  const std::string path = scratch_.Path() + "/FIND.SLB";
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(path, {"7400", "LM358", "74HC00", "NE555"}));
  FSSpec spec{};
  FSMakeFSSpec(scratch_.Path(), "FIND.SLB", &spec);
  ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  ASSERT_TRUE(SelectLibrarySymbol(1));
  const bool searchAll = gSearchAllLibraries;
  gSearchAllLibraries = false;
  SetSheetTool(sheet_, kPlaceSymbolTool);
  // A character asks for the text, prefilled with it; the first name holding it (case ignored) is chosen.
  presenter_.ExpectDialog(kSymbolNameDialogId)
      .ExpectText(4, "Find Library Symbol")
      .ExpectText(3, "h")
      .Paste(3, "hc")
      .Hit(1);
  UserKeyDown(window_, 'h', 0);
  EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, 3);
  struct KeyCase {
    const char* what;
    int16_t key;
    int16_t ordinal;  // the current entry afterwards
  };
  const KeyCase cases[] = {
      {"up", kUpArrowKey, 2},
      {"down", kDownArrowKey, 3},
      {"down to the last", kDownArrowKey, 4},
      {"down at the last: it stays", kDownArrowKey, 4},
      {"Return: the text again from the first entry", kReturnKey, 3},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    UserKeyDown(window_, c.key, 0);
    EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, c.ordinal);
  }
  // Tab searches on after the current entry: "74" finds 74HC00 after 7400, then nothing (a beep) after it.
  gLastSearchedSymbolName = "74";
  ASSERT_TRUE(SelectLibrarySymbol(1));
  UserKeyDown(window_, kTabKey, 0);
  EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, 3);
  UserKeyDown(window_, kTabKey, 0);
  EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, 3);
  // Cancelled, nothing changes.
  presenter_.ExpectDialog(kSymbolNameDialogId).Hit(2);
  UserKeyDown(window_, 'L', 0);
  EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, 3);
  gSearchAllLibraries = searchAll;
  CloseSymbolLibrary();
}

// The tool strip's mirror turns what the tool is about to place, not the
// sheet: the place tool's library symbol (its drag image and the part the
// click places) and a net-symbol tool's symbol, whose outline follows the
// mouse as the place tool's does and goes without a trace.
TEST_F(SheetWindowHandlerTest, TheSymbolAboutToBePlacedIsMirroredAndDraggedByItsTool) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  auto ink = [&](Point p) { return InkAt(p); };
  auto moveTo = [&](Point p) { MoveMouseTo(p); };
  auto mirror = [&] {
    ClickCell(kSheetToolStripKind, ToolStripCells(), kMirrorHorizontalEntry);
    moveTo(Point{200, 300});
  };

  // The library symbol: its body right of the pin's end at (200, 300), the
  // pin reaching 10 to the left; mirrored, the body lies left, the pin right.
  ASSERT_NO_FATAL_FAILURE(TakeUpAmplifierToPlace());
  moveTo(Point{200, 300});
  EXPECT_TRUE(ink(Point{190, 315}));
  EXPECT_FALSE(ink(Point{190, 285}));
  mirror();
  EXPECT_TRUE(ink(Point{190, 285}));
  EXPECT_TRUE(ink(Point{200, 305}));
  EXPECT_FALSE(ink(Point{190, 315}));
  EXPECT_FALSE(SheetIsModified(sheet_));
  Click(Point{200, 300});
  ASSERT_EQ(ComponentCount(), 1);
  EXPECT_LE(sheet_->firstComponent->stored.bounds.right, 305);
  EXPECT_LT(sheet_->firstComponent->stored.bounds.left, 270);
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
  EmptySheet();
  MainPaneRedrawn(window_);

  // A net symbol of a pin line from its origin 18 to the right ending in a
  // bar: dragged by its tool, mirrored to the left, placed as mirrored.
  GroundSymbol bar(false);
  constexpr int16_t kBarTool = GroundSymbol::kTool;
  NetSymbolEntry& entry = bar.entry;
  AppendSheetElement(NewNodeElement(Point{0, 0}, Point{0, 18}, 1, 1, 8, 1, 0, false), &entry.firstElement,
                     &entry.lastElement);
  AppendSheetElement(NewRectElement(kElementRect, Point{-8, 18}, Point{8, 21}, 1, 0, 0, false), &entry.firstElement,
                     &entry.lastElement);
  ClickPalette(kFirstPageButton + 2);
  ClickPalette(kBarTool);
  ASSERT_EQ(sheet_->currentTool, kBarTool);
  const QImage empty = GetWindowPaneImage(window_, kMainPane)->copy();
  moveTo(Point{200, 300});
  EXPECT_TRUE(ink(Point{200, 310}));
  EXPECT_TRUE(ink(Point{195, 318}));
  EXPECT_FALSE(ink(Point{195, 282}));
  mirror();
  EXPECT_TRUE(ink(Point{195, 282}));
  EXPECT_FALSE(ink(Point{195, 318}));
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  EXPECT_TRUE(*GetWindowPaneImage(window_, kMainPane) == empty);
  // Placed in free space and wired to a pin: the bar lies left as shown.
  PinComponent(1, Point{200, 100});
  moveTo(Point{200, 300});
  Click(Point{200, 300});
  Click(Point{200, 100});
  SheetComponent* symbol = nullptr;
  for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentNetSymbol) symbol = c;
  ASSERT_NE(symbol, nullptr);
  EXPECT_LE(symbol->stored.bounds.right, 300);
  EXPECT_LE(symbol->stored.bounds.left, 282);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  // Another tool chosen and this one again: the symbol as its editor made it.
  SetSheetTool(sheet_, kSelectTool);
  ClickPalette(kBarTool);
  moveTo(Point{300, 300});
  EXPECT_TRUE(ink(Point{295, 318}));
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  SetSheetTool(sheet_, kSelectTool);
}

}  // namespace
