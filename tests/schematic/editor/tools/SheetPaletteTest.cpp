// The palette and the tool strip of a sheet window, clicked as a person
// would: tools and page buttons, Shift remembering a page's tool, the grid
// lock and the line widths, the current tool hilited.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/tools/SheetPalette.h"
#include "schematic/editor/tools/SheetTools.h"
#include "tests/schematic/editor/tools/ToolsTestSupport.h"

namespace {

class SheetPaletteTest : public SheetWindowTest {
 protected:
  void TearDown() override {
    gLibraryView = false;
    for (SymbolEditorRecord* r : std::vector<SymbolEditorRecord*>(OpenSymbolEditors())) DisposeSymbolEditor(r);
    CloseSymbolLibrary();
    SheetWindowTest::TearDown();
  }
  // The library opened as the person opens it, from the tool strip's Libs
  // menu; its first symbol becomes current.
  void OpenLibraryFromTheStrip(const std::string& path) {
    presenter_.ChoosePopUp(kOpenLibraryCommand);
    files_.OpenFile(path);
    ClickCell(kSheetToolStripKind, ToolStripCells(), kLibraryEntry);
    ASSERT_TRUE(gOpenSymbolLibrary.open);
  }
  Rect PaletteCell(int16_t id) const {
    for (const PaneCell& cell : PalettePageCells(ToolStateOf(sheet_).palettePage))
      if (cell.id == id) return cell.rect;
    return Rect{};
  }
  const QImage* PaletteImage() {
    UpdateWindows();
    return GetWindowPaneImage(PaneOfKind(window_, kSheetPaletteKind), kMainPane);
  }
};

TEST(SheetPaletteLayout, EveryPageHoldsToolsAndThePageButtons) {
  for (int16_t page = 0; page < kPalettePages; ++page) {
    int32_t tools = 0, buttons = 0;
    for (const PaneCell& cell : PalettePageCells(page)) {
      if (IsSheetTool(cell.id)) ++tools;
      if (cell.id >= kFirstPageButton && cell.id <= kLastPageButton) ++buttons;
      EXPECT_LE(cell.rect.right, kSheetPaletteWidth) << page << " " << cell.id;
      EXPECT_EQ(CellAt(PalettePageCells(page), Point{int16_t(cell.rect.top), int16_t(cell.rect.left)}), cell.id);
    }
    EXPECT_GT(tools, 0) << page;
    EXPECT_EQ(buttons, kPalettePages) << page;
  }
  EXPECT_EQ(CellAt(ToolStripCells(), Point{1, 1}), -1);
  EXPECT_EQ(SheetCaption(2, 5), "Sheet 2 of 5");
}

TEST_F(SheetPaletteTest, ToolsAndPagesAreChosenByClicks) {
  ClickPalette(kFirstPageButton + 1);
  EXPECT_EQ(ToolStateOf(sheet_).palettePage, 1);
  EXPECT_EQ(sheet_->currentTool, gSchematicPrefs->paletteTools[1]);
  ClickPalette(kBusTool);
  EXPECT_EQ(sheet_->currentTool, kBusTool);
  // Shift remembers the tool for its page.
  ClickPalette(kBusBreakOutTool, kEventShift);
  EXPECT_EQ(gSchematicPrefs->paletteTools[1], kBusBreakOutTool);
  ClickPalette(kFirstPageButton);
  EXPECT_EQ(sheet_->currentTool, kSelectTool);
  ClickPalette(kFirstPageButton + 1);
  EXPECT_EQ(sheet_->currentTool, kBusBreakOutTool);
  // A net-symbol page.
  ClickPalette(kFirstPageButton + 3);
  EXPECT_EQ(ToolStateOf(sheet_).palettePage, 3);
  EXPECT_EQ(sheet_->currentTool, gSchematicPrefs->paletteTools[3]);
}

TEST_F(SheetPaletteTest, TheStripTogglesGridLockAndSetsTheLineWidth) {
  const uint8_t lock = sheet_->stored.gridLock;
  ClickCell(kSheetToolStripKind, ToolStripCells(), kGridLockEntry);
  EXPECT_NE(sheet_->stored.gridLock, lock);
  ClickCell(kSheetToolStripKind, ToolStripCells(), kFirstLineWidthEntry + 2);
  EXPECT_EQ(sheet_->stored.lineWidth, 3);
  ClickCell(kSheetToolStripKind, ToolStripCells(), kMagnifierEntry);
  EXPECT_TRUE(ToolStateOf(sheet_).magnifier);
}

// The sheet buttons of a project sheet: previous and next in the same
// window, a beep at the ends or outside a project; the sheet list brings
// the chosen sheet forward in its own window.
TEST_F(SheetPaletteTest, TheStripsSheetButtonsShowTheNeighbouringOrChosenSheet) {
  static std::vector<std::pair<int32_t, WindowRef>> shown;
  shown.clear();
  HandPaletteProjectSheets([](int32_t s, WindowRef window) {
    shown.emplace_back(s, window);
    return true;
  });
  gProject.open = true;
  gProject.sheets.resize(4);  // slot 0 and three sheets
  for (size_t s = 1; s < 4; ++s) std::snprintf(gProject.sheets[s].name, sizeof gProject.sheets[s].name, "S%zu.SCM", s);
  struct SheetButtonCase {
    int16_t number;  // the sheet's place in the project, 0 none
    int16_t entry;
    int32_t expected;  // the sheet shown, 0 none
  };
  const SheetButtonCase cases[] = {
      {1, kPreviousSheetEntry, 0}, {1, kNextSheetEntry, 2}, {2, kPreviousSheetEntry, 1},
      {3, kNextSheetEntry, 0},     {0, kNextSheetEntry, 0}, {0, kSheetListEntry, 0},
  };
  for (const SheetButtonCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " " << c.entry);
    shown.clear();
    sheet_->projectSheetNumber = c.number;
    const int32_t beeps = presenter_.Beeps();
    ClickCell(kSheetToolStripKind, ToolStripCells(), c.entry);
    EXPECT_EQ(presenter_.Beeps() - beeps, c.expected == 0 ? 1 : 0);
    if (c.expected == 0) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].first, c.expected);
      EXPECT_EQ(shown[0].second, window_);
    }
  }
  shown.clear();
  sheet_->projectSheetNumber = 2;
  presenter_.ExpectDialog(kSheetListDialogId)
      .Inspect([](DialogRef d) { EXPECT_EQ(NextSelectedDialogListRow(d, 3, 0), 1); })
      .DoubleClickRow(3, 2);
  ClickCell(kSheetToolStripKind, ToolStripCells(), kSheetListEntry);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, 3);
  EXPECT_EQ(shown[0].second, nullptr);
  sheet_->projectSheetNumber = 0;
  gProject.sheets.clear();
  gProject.open = false;
  HandPaletteProjectSheets(nullptr);
}

// The Libs entry pops up the Libs menu; its choice is the menu's command.
TEST_F(SheetPaletteTest, TheStripsLibsEntryPopsUpTheLibsMenu) {
  presenter_.ChoosePopUp(kOpenLibraryCommand);
  files_.CancelFileDialog();
  ClickCell(kSheetToolStripKind, ToolStripCells(), kLibraryEntry);
  ASSERT_EQ(presenter_.PopUps().size(), 1u);
  EXPECT_EQ(presenter_.PopUps()[0], kLibsMenuId);
  EXPECT_EQ(files_.FileDialogs().size(), 1u);
}

TEST_F(SheetPaletteTest, TheStripRotatesTheSelectionUnlessItWouldLeaveTheArea) {
  SheetComponent* c = NewSheetComponent();
  c->stored.componentId = 1;
  c->stored.position = Point{100, 100};
  AppendSheetElement(NewRectElement(kElementRect, Point{100, 100}, Point{110, 140}, 1, 0, 0, false), &c->firstElement,
                     &c->lastElement);
  SetSheetComponentBounds(c, Rect{100, 100, 110, 140});
  AppendSheetComponent(c, &sheet_->firstComponent, &sheet_->lastComponent);
  c->stored.componentFlags[0] |= kComponentSelected;
  sheet_->selectedComponentCount = 1;
  sheet_->singleSelectedComponent = c;
  RebuildSheetHilite(sheet_);
  // The undo record as the undo room keeps it: set by the turn, gone when disposed.
  static int16_t undoKind;
  undoKind = 0;
  static const SheetUndoKeeping keeping = {[](SheetRecord*) { undoKind = 0; },
                                           [](SheetRecord*, int16_t kind, Point, int16_t) { undoKind = kind; }};
  HandSheetUndoKeeping(&keeping);
  ClickCell(kSheetToolStripKind, ToolStripCells(), kRotateRightEntry);
  HandSheetUndoKeeping(nullptr);
  // Turned: now taller than wide, and the turn can be undone.
  EXPECT_GT(c->stored.bounds.bottom - c->stored.bounds.top, c->stored.bounds.right - c->stored.bounds.left);
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(undoKind, kSheetUndoTransform);
  // Flat against the top edge a turn would leave the area: nothing changes.
  ClearSheetModified(sheet_);
  c->stored.position = Point{0, 1000};
  c->firstElement->head.bounds = Rect{0, 1000, 4, 1200};
  SetSheetComponentBounds(c, c->firstElement->head.bounds);
  c->firstElement->head.points[0] = Point{0, 1000};
  c->firstElement->head.points[1] = Point{4, 1200};
  RebuildSheetHilite(sheet_);
  ClickCell(kSheetToolStripKind, ToolStripCells(), kRotateRightEntry);
  EXPECT_EQ(c->stored.bounds.top, 0);
  EXPECT_EQ(c->stored.bounds.right, 1200);
  EXPECT_FALSE(SheetIsModified(sheet_));
}

// A double click on the break-out tool sets the names its wires take: the
// prefix trimmed and upper-cased, the range counting up or down.
TEST_F(SheetPaletteTest, TheBreakOutToolsDoubleClickSetsTheNameSequence) {
  struct SequenceCase {
    const char *prefix, *from, *to;
    uint8_t ok;  // 1 OK, 2 Cancel
    const char* storedPrefix;
    int32_t first, last, next, step;
  };
  const SequenceCase cases[] = {
      {"  data ", "7", "3", 1, "DATA", 7, 3, 7, -1},
      {"a", "2", "12000", 1, "A", 2, 9999, 2, 1},
      {"other", "1", "1", 2, "A", 2, 9999, -1, 1},
  };
  ClickPalette(kFirstPageButton + 1);
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.prefix);
    presenter_.ExpectDialog(1027).Paste(3, c.prefix).Paste(4, c.from).Paste(5, c.to).Hit(c.ok);
    ClickPalette(kBusBreakOutTool, 0, 2);
    const auto& sequence = sheet_->busMemberSequence;
    EXPECT_EQ(PStrToString(sequence.prefix), c.storedPrefix);
    EXPECT_EQ(sequence.first, c.first);
    EXPECT_EQ(sequence.last, c.last);
    EXPECT_EQ(sequence.next, c.next);
    EXPECT_EQ(sequence.step, c.step);
  }
}

TEST_F(SheetPaletteTest, TheCurrentToolIsHilited) {
  ClickPalette(kFirstPageButton + 1);
  ClickPalette(kBusTool);
  EXPECT_EQ(sheet_->currentTool, kBusTool);
  UpdateWindows();
  WindowRef palette = PaneOfKind(window_, kSheetPaletteKind);
  const QImage* image = GetWindowPaneImage(palette, kMainPane);
  ASSERT_NE(image, nullptr);
  // The current tool's cell is inverted: dark inside; another tool's is light.
  Rect bus{}, wire{};
  for (const PaneCell& cell : PalettePageCells(1)) {
    if (cell.id == kBusTool) bus = cell.rect;
    if (cell.id == kWireTool) wire = cell.rect;
  }
  EXPECT_LT(image->pixel(bus.left + 3, bus.top + 3) & 0xFF, 0x80u);
  EXPECT_GT(image->pixel(wire.left + 3, wire.top + 3) & 0xFF, 0x80u);
}

// The net-symbol pages show each symbol's image on its button; the preview
// names the current symbol ("EMPTY" without a library).
TEST_F(SheetPaletteTest, NetSymbolButtonsShowTheirImagesAndThePreviewItsSymbol) {
  ClickPalette(kFirstPageButton + 2);
  UpdateWindows();
  WindowRef palette = PaneOfKind(window_, kSheetPaletteKind);
  const QImage* image = GetWindowPaneImage(palette, kMainPane);
  ASSERT_NE(image, nullptr);
  if (const char* out = std::getenv("QUORL_SCREENSHOT_DIR"))
    image->save(QString::fromStdString(std::string(out) + "/palette-net-symbols.png"));
  int32_t checked = 0;
  for (const PaneCell& cell : PalettePageCells(2)) {
    if (!IsNetSymbolTool(cell.id) || cell.id == sheet_->currentTool) continue;
    Handle bits = GetNetSymbolImage(cell.id);
    if (!bits) continue;  // a slot without a symbol keeps its numbered button
    // Inside the button's frame, the image centred: ink where its bit is clear.
    const Rect button{int16_t(cell.rect.top + 1), int16_t(cell.rect.left + 1), int16_t(cell.rect.bottom - 1),
                      int16_t(cell.rect.right - 1)};
    const int left = button.left + (button.right - button.left - kNetSymbolImageWidth) / 2;
    const int top = button.top + (button.bottom - button.top - kNetSymbolImageHeight) / 2;
    for (int r = 0; r < kNetSymbolImageHeight; ++r)
      for (int c = 0; c < kNetSymbolImageWidth; ++c) {
        const int h = left + c, v = top + r;
        if (h < button.left || h >= button.right || v < button.top || v >= button.bottom) continue;
        const bool ink = !(HandleAs<uint8_t>(bits)[r * kNetSymbolImageRowBytes + c / 8] & (0x80 >> (c % 8)));
        EXPECT_EQ((image->pixel(h, v) & 0xFF) < 0x80, ink) << cell.id << " at " << r << "," << c;
        ++checked;
      }
  }
  EXPECT_GT(checked, 0);
  Rect name{};
  for (const PaneCell& cell : PalettePageCells(2))
    if (cell.id == kSymbolNameEntry) name = cell.rect;
  int32_t named = 0;
  for (int v = name.top; v < name.bottom; ++v)
    for (int h = name.left; h < name.right; ++h) named += (image->pixel(h, v) & 0xFF) < 0x80;
  EXPECT_GT(named, 0);  // "EMPTY"
}

TEST_F(SheetPaletteTest, AClickOnThePreviewSwitchesTheLibraryViewOnUntilEscapeOrAClickInTheSheet) {
  WindowRef palette = PaneOfKind(window_, kSheetPaletteKind);
  Rect preview{};
  for (const PaneCell& cell : PalettePageCells(ToolStateOf(sheet_).palettePage))
    if (cell.id == kSymbolPreviewEntry) preview = cell.rect;
  auto previewInverted = [&] {
    UpdateWindows();
    const QImage* image = GetWindowPaneImage(palette, kMainPane);
    return image &&
           (image->pixel((preview.left + preview.right) / 2, (preview.top + preview.bottom) / 2) & 0xFF) < 0x80;
  };
  EXPECT_FALSE(previewInverted());
  ClickPalette(kSymbolPreviewEntry);
  EXPECT_TRUE(gLibraryView);
  EXPECT_TRUE(previewInverted());
  EXPECT_EQ(ItemOf(201).text, "New Library Symbol");
  UserKeyDown(window_, kEscapeKey, 0);
  EXPECT_FALSE(gLibraryView);
  EXPECT_FALSE(previewInverted());
  EXPECT_EQ(ItemOf(201).text, "New Schematic");

  ClickPalette(kSymbolPreviewEntry);
  ASSERT_TRUE(gLibraryView);
  Rect w;
  GetWindowBounds(window_, &w);
  const Point inSheet{200, 300};
  presenter_.QueueMousePath({Point{int16_t(w.top + inSheet.v), int16_t(w.left + inSheet.h)}});
  UserMouseDown(window_, inSheet, kPrimaryButton, 0, 1);
  EXPECT_FALSE(gLibraryView);
}

// The preview shows the current library symbol shrunk, whole, into the
// palette: its drawing keeps the preview list's proportions and fills the
// room's width, an outline with its middle clear; in the library view the
// same drawing shows inverted, not a solid black box.
TEST_F(SheetPaletteTest, ThePreviewShowsTheCurrentSymbolShrunkToThePalette) {
  const std::string path = scratch_.File("BIG.SLB");
  {
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
    ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), noErr);
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
    // A body 160 points wide and 80 high: at full size it would overflow the
    // preview on every side.
    LibrarySymbolRecord big = sheet_fixture::BuildTestSymbol("BIG", 2, 3);
    AppendSheetElement(NewRectElement(kElementRect, Point{0, 0}, Point{80, 160}, 1, 0, 0, false), &big.firstElement,
                       &big.lastElement);
    SymbolSaveState state;
    ASSERT_EQ(SaveLibrarySymbol(&big, &state, nullptr), noErr);
    DisposeLibrarySymbol(&big);
    CloseSymbolLibrary();
  }
  OpenLibraryFromTheStrip(path);
  SheetElement* list = PreviewSymbolElements(&gPlacementSymbol);
  ASSERT_NE(list, nullptr);
  Rect expected = list->head.bounds;
  for (const SheetElement* e = list; e; e = e->next) UnionRect(&expected, &e->head.bounds, &expected);
  DisposeSheetElementList(list);
  const double proportion = double(expected.right - expected.left) / (expected.bottom - expected.top);
  ASSERT_GT(proportion, 1.5);
  // The room for the drawing: inside the frame, above the library's name.
  Rect room = PaletteCell(kSymbolPreviewEntry);
  InsetRect(&room, 1, 1);
  room.bottom = int16_t(room.bottom - 10);
  for (bool libraryView : {false, true}) {
    SCOPED_TRACE(libraryView);
    if (libraryView) ClickPalette(kSymbolPreviewEntry);
    ASSERT_EQ(gLibraryView, libraryView);
    const QImage* image = PaletteImage();
    ASSERT_NE(image, nullptr);
    auto drawn = [&](int h, int v) { return (qGray(image->pixel(h, v)) < 128) != libraryView; };
    int left = room.right, top = room.bottom, right = -1, bottom = -1, count = 0;
    for (int v = room.top; v < room.bottom; ++v)
      for (int h = room.left; h < room.right; ++h)
        if (drawn(h, v)) {
          ++count;
          left = std::min(left, h), right = std::max(right, h), top = std::min(top, v), bottom = std::max(bottom, v);
        }
    ASSERT_GT(count, 0);
    EXPECT_GE(right - left + 1, room.right - room.left - 2) << "as wide as the room";
    EXPECT_NEAR(double(right - left + 1) / (bottom - top + 1), proportion, 0.25);
    EXPECT_LT(count, (room.right - room.left) * (room.bottom - room.top) / 3) << "lines, not a filled box";
    EXPECT_FALSE(drawn((left + right) / 2, (top + bottom) / 2 + 2)) << "the body's middle is clear";
  }
}

// A double click on the symbol's name renames the current library symbol:
// in its library file (the blocks untouched, only the directory's name), the
// symbol menu, the placement buffer and the editor that edits it. A single
// click does nothing, and Cancel leaves the file as it was.
TEST_F(SheetPaletteTest, ADoubleClickOnTheSymbolNameRenamesTheCurrentLibrarySymbol) {
  const std::string path = scratch_.File("RENAME.SLB");
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(path, {"AMP", "GATE"}));
  OpenLibraryFromTheStrip(path);
  ASSERT_TRUE(ChooseMenuItem(kLibrarySymbolMenuId, 2, 0));
  ASSERT_EQ(gOpenSymbolLibrary.currentOrdinal, 2);
  ClickPalette(kSymbolPreviewEntry, 0, 2);  // the symbol opens in an editor
  ASSERT_NE(gCurrentSymbol, nullptr);
  SymbolEditorRecord* editor = gCurrentSymbol;
  EXPECT_EQ(GetWTitle(editor->window), "GATE");
  SelectWindow(window_);
  const std::string before = testing_platform::ReadWholeFile(path);
  ClickPalette(kSymbolNameEntry);
  presenter_.ExpectDialog(kSymbolNameDialogId).ExpectText(4, "Rename symbol as:").ExpectText(3, "GATE").Hit(2);
  ClickPalette(kSymbolNameEntry, 0, 2);
  EXPECT_EQ(testing_platform::ReadWholeFile(path), before);
  presenter_.ExpectDialog(kSymbolNameDialogId).Paste(3, "NAND").Hit(1);
  ClickPalette(kSymbolNameEntry, 0, 2);
  EXPECT_EQ(sheet_fixture::LibraryEntryNames(path), (std::vector<std::string>{"AMP", "NAND"}));
  const std::string after = testing_platform::ReadWholeFile(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(size_t(kSymbolBlocksOffset)), before.substr(size_t(kSymbolBlocksOffset)));
  EXPECT_EQ(PStrToString(gPlacementSymbol.name), "NAND");
  EXPECT_EQ(GetWTitle(editor->window), "NAND");
  EXPECT_EQ(std::string(editor->name), "NAND");
  EXPECT_EQ(ItemOf(kLibrarySymbolMenuId + 2).text, "NAND");
  EXPECT_TRUE(ItemOf(kLibrarySymbolMenuId + 2).checked);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
