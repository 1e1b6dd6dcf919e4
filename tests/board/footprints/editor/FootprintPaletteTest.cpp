// The footprint editor's tool palette and status bar, driven as a person
// drives them: clicks on the cells of every page, Shift on the shape cells,
// the page tabs and page turns, the rotation, snap, zoom and layer cells of
// the status bar, and the zoom tool's band.
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/window/DesignWindow.h"
#include "board/footprints/editor/FootprintPalette.h"
#include "board/footprints/library/LibraryFormat.h"
#include "board/shell/app/Dispatcher.h"
#include "platform/ui/Menus.h"
#include "tests/board/footprints/editor/EditorPaletteFixture.h"

namespace {

using namespace editor_palette_test;

// ---- The tool palette ------------------------------------------------------------------------

TEST_F(EditorPaletteTest, EveryToolCellOfEveryPageChoosesItsTool) {
  struct Case {
    int16_t page, cell;
    int16_t kind, mode;         // as a click leaves them
    int16_t subValue, subCell;  // the pad shape of a composite pad tool (first choice)
    bool surfaceMount;
  };
  const Case cases[] = {
      {2300, 2, 0, 1, 0, 0, false},    {2300, 3, 7, 4, 0, 0, false},    {2300, 4, 17, 4, 0, 0, false},
      {2300, 5, 28, 4, 0, 0, false},   {2300, 6, 12, 4, 0, 0, false},   {2300, 8, 33, 4, 0, 0, false},
      {2300, 9, 34, 4, 0, 0, false},   {2300, 10, 8, 4, 0, 0, false},   {2300, 11, 27, 4, 0, 0, false},
      {2300, 12, 37, 4, 0, 0, false},  {2300, 13, 38, 4, 0, 0, false},  {2300, 14, 0, 11, 0, 0, false},
      {2300, 15, 0, 12, 0, 0, false},  {2300, 1, 0, 0, 0, 0, false},    {2301, 17, 3, 4, 0, 0, false},
      {2301, 18, 6, 4, 0, 0, false},   {2301, 19, 4, 4, 0, 0, false},   {2301, 20, 1, 4, 0, 0, false},
      {2301, 22, 15, 4, 0, 0, false},  {2301, 23, 10, 4, 6, 18, false}, {2301, 25, 30, 4, 0, 0, false},
      {2301, 26, 32, 4, 1, 20, false}, {2301, 27, 14, 4, 3, 17, false}, {2301, 28, 35, 4, 1, 20, false},
      {2301, 29, 36, 4, 1, 20, false}, {2302, 3, 7, 4, 0, 0, false},    {2302, 30, 40, 4, 0, 0, false},
      {2302, 31, 41, 4, 0, 0, false},  {2302, 32, 42, 4, 0, 0, false},  {2302, 33, 43, 4, 0, 0, false},
      {2302, 34, 45, 4, 0, 0, false},  {2302, 35, 46, 4, 0, 0, false},  {2302, 36, 47, 4, 0, 0, false},
      {2302, 37, 48, 4, 0, 0, false},  {2303, 40, 2, 4, 0, 0, true},    {2303, 41, 5, 4, 0, 0, true},
      {2303, 42, 4, 4, 0, 0, true},    {2303, 43, 1, 4, 0, 0, true},    {2303, 44, 24, 4, 6, 18, true},
      {2303, 45, 25, 4, 0, 0, true},   {2303, 46, 74, 4, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " cell " << c.cell);
    // Each composite pad tool is the first one chosen: its own shape.
    editor_->savedSubCell = editor_->savedSubValue = 0;
    ShowPage(c.page);
    ClickCell(c.cell);
    EXPECT_EQ(editor_->paletteCell, c.cell);
    EXPECT_EQ(editor_->toolElementKind, c.kind);
    EXPECT_EQ(editor_->toolMode, c.mode);
    EXPECT_EQ(editor_->paletteSubCell, c.subCell);
    if (c.subCell) {
      EXPECT_EQ(editor_->paletteSubValue, c.subValue);
    }
    EXPECT_EQ(gSurfaceMountTool, c.surfaceMount ? 1 : 0);
    EXPECT_TRUE(Lit(c.cell));
    if (c.subCell && OnPage(c.subCell)) {
      EXPECT_TRUE(Framed(c.subCell));
    }
  }
}

TEST_F(EditorPaletteTest, TheToolTableGivesItsOwnModesBeforeTheCreateToolTakesOver) {
  // Without the palette procedure the table's own modes stand; any cell not in
  // the table is the pointer; cell 24 (on no page) is the surface-mount
  // composite pad.
  struct Case {
    int16_t cell, kind, mode, subCell;
    bool surfaceMount;
  } cases[] = {{3, 7, 36, 0, false},    {9, 34, 36, 0, false}, {6, 12, 4, 0, false}, {25, 30, 35, 0, false},
               {26, 32, 35, 20, false}, {24, 25, 4, 18, true}, {99, 0, 0, 0, false}, {7, 0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    editor_->savedSubCell = 0;
    SelectEditorPaletteTool(editor_, c.cell);
    EXPECT_EQ(editor_->paletteCell, c.cell);
    EXPECT_EQ(editor_->toolElementKind, c.kind);
    EXPECT_EQ(editor_->toolMode, c.mode);
    EXPECT_EQ(editor_->paletteSubCell, c.subCell);
    EXPECT_EQ(gSurfaceMountTool, c.surfaceMount ? 1 : 0);
  }
  // The page-turning cells change nothing.
  SelectEditorPaletteTool(editor_, 3);
  SelectEditorPaletteTool(editor_, 301);
  SelectEditorPaletteTool(editor_, 302);
  EXPECT_EQ(editor_->paletteCell, 3);
  EXPECT_EQ(editor_->toolElementKind, 7);
}

TEST_F(EditorPaletteTest, ThePadShapeChosenWithShiftIsKeptForTheNextCompositePadTool) {
  ShowPage(2301);
  ClickCell(23);
  ASSERT_EQ(editor_->paletteSubCell, 18);
  ClickCell(19, kEventShift);
  EXPECT_EQ(editor_->paletteCell, 23);  // the tool stays
  EXPECT_EQ(editor_->toolElementKind, 10);
  EXPECT_EQ(editor_->paletteSubCell, 19);
  EXPECT_EQ(editor_->paletteSubValue, 4);
  EXPECT_TRUE(Framed(19));
  EXPECT_FALSE(Framed(18));
  ClickCell(22);  // another tool: no shape
  EXPECT_EQ(editor_->paletteSubCell, 0);
  EXPECT_FALSE(Framed(19));
  ClickCell(23);  // back: the shape chosen before, not the tool's own
  EXPECT_EQ(editor_->paletteSubCell, 19);
  EXPECT_EQ(editor_->paletteSubValue, 4);
  EXPECT_TRUE(Framed(19));
  EXPECT_EQ(editor_->savedSubCell, 19);
  ClickCell(23);  // chosen again: still lit and framed
  EXPECT_TRUE(Lit(23));
  EXPECT_TRUE(Framed(19));
  EXPECT_EQ(editor_->paletteSubCell, 19);
}

TEST_F(EditorPaletteTest, AShapeCellIsRefusedByAToolWithoutPadShapes) {
  ShowPage(2301);
  ClickCell(23);
  ClickCell(19, kEventShift);
  ASSERT_EQ(editor_->savedSubCell, 19);
  // The line tool (kind 7) chosen while the pads page shows, as a menu
  // command can choose it.
  SelectEditorPaletteTool(editor_, 3);
  ASSERT_EQ(editor_->paletteSubCell, 0);
  Redraw();
  ClickCell(18, kEventShift);
  EXPECT_EQ(editor_->paletteSubCell, 0);
  EXPECT_EQ(editor_->paletteSubValue, 4);
  EXPECT_EQ(editor_->savedSubCell, 19);
  EXPECT_EQ(editor_->toolElementKind, 7);
  EXPECT_EQ(editor_->paletteCell, 3);
  EXPECT_FALSE(Framed(18));
}

TEST_F(EditorPaletteTest, PageTabsAndTurnsShowTheirPageWithItsFirstCellChosen) {
  EXPECT_EQ(PixelsDifferingFromPage(2300, 1), 0);
  struct Step {
    int16_t cell;    // clicked on the page shown
    int16_t page;    // the page then shown
    int16_t chosen;  // its first cell, lit
    int16_t kind, mode;
  } steps[] = {
      {2301, 2301, 20, 1, 4}, {2302, 2302, 30, 40, 4}, {301, 2301, 20, 1, 4},  {2303, 2303, 45, 25, 4},
      {301, 2301, 20, 1, 4},  {302, 2300, 1, 0, 0},    {2301, 2301, 20, 1, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.cell);
    ClickCell(s.cell);
    EXPECT_EQ(editor_->palettePage, s.page);
    EXPECT_EQ(editor_->toolPaletteStrip, editor_->paletteStrips[s.page - 2300]);
    EXPECT_EQ(editor_->paletteCell, s.chosen);
    EXPECT_EQ(editor_->toolElementKind, s.kind);
    EXPECT_EQ(editor_->toolMode, s.mode);
    EXPECT_EQ(PixelsDifferingFromPage(s.page, s.chosen), 0);
  }
  // The surface-mount page's first cell is a surface-mount tool.
  ClickCell(302);
  ClickCell(2301);
  ClickCell(2303);
  EXPECT_EQ(gSurfaceMountTool, 1);
  EXPECT_EQ(DefaultCellOfEditorPage(2299), 1);
}

TEST_F(EditorPaletteTest, EscapeInThePaletteShowsNoCellLitButKeepsTheTool) {
  ShowPage(2300);
  ClickCell(3);
  ASSERT_TRUE(Lit(3));
  // Keys reach the palette only when it is the window that has them; the
  // procedure is called as the kit calls it.
  WindowMessage m{};
  m.kind = kKeyMessage;
  m.key = kEscapeKey;
  FootprintPaletteProc(PaletteWindow(), &m);
  Redraw();
  EXPECT_FALSE(Lit(3));
  EXPECT_EQ(editor_->paletteCell, 3);
  EXPECT_EQ(editor_->toolElementKind, 7);
  // The next choice lights its cell and leaves the old one plain.
  ClickCell(4);
  EXPECT_TRUE(Lit(4));
  EXPECT_FALSE(Lit(3));
}

// ---- The status bar --------------------------------------------------------------------------

TEST_F(EditorPaletteTest, ARotationCellIsTheOnlyOneLitAndAToolThatIsNoPadToolTurnsItBack) {
  ClickStatusCell(5);
  EXPECT_EQ(WorkingLibraryChannel()->placementRotation, 5);
  ClickStatusCell(2);
  EXPECT_EQ(WorkingLibraryChannel()->placementRotation, 2);
  EXPECT_EQ(LitRotationCells(), "2");
  struct Case {
    int16_t page, cell;
    const char* lit;
  } cases[] = {{2301, 23, "2"},  // a pad tool keeps the rotation
               {2303, 44, "2"},
               {2302, 33, "2"},
               {2300, 2, "1"},  // the text tool does not
               {2300, 3, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    ClickStatusCell(2);
    ShowPage(c.page);
    ClickCell(c.cell);
    EXPECT_EQ(LitRotationCells(), c.lit);
    EXPECT_EQ(WorkingLibraryChannel()->placementRotation, c.lit[0] - '0');
  }
}

TEST_F(EditorPaletteTest, TheSnapCellFollowsTheSwitchAlsoWhenAMenuTurnsItOff) {
  if (!editor_->snapToGridFlag) ClickStatusCell(7);
  ASSERT_EQ(editor_->snapToGridFlag, 1);
  ASSERT_TRUE(StatusLit(7));
  ClickStatusCell(7);
  EXPECT_EQ(editor_->snapToGridFlag, 0);
  EXPECT_FALSE(StatusLit(7));
  ClickStatusCell(7);
  EXPECT_EQ(editor_->snapToGridFlag, 1);
  EXPECT_TRUE(StatusLit(7));
  // Switched off by a menu command: plain at the next idle pass.
  editor_->snapToGridFlag = 0;
  IdleStatusBar();
  EXPECT_FALSE(StatusLit(7));
  IdleStatusBar();
  EXPECT_FALSE(StatusLit(7));
}

TEST_F(EditorPaletteTest, TheZoomCellArmsTheZoomToolAndASecondClickTakesTheZoomBack) {
  ClickStatusCell(8);
  EXPECT_EQ(editor_->zoomToolActive, 1);
  EXPECT_TRUE(StatusLit(8));
  EXPECT_EQ(EditorToolCursor(editor_), 203);
  ClickStatusCell(8);
  EXPECT_EQ(editor_->zoomToolActive, 0);
  EXPECT_FALSE(StatusLit(8));
  // After a zoom rectangle the zoom tool ends; armed again, a second click
  // brings the view before the rectangle back.
  const Point origin = VisibleOrigin();
  ASSERT_EQ(ZoomDrag(Pt(1000, 1000), Pt(1400, 1600)), 1);
  EXPECT_EQ(editor_->zoomed, 1);
  EXPECT_GT(WindowScale(), 10);
  EXPECT_EQ(editor_->zoomScale, WindowScale());
  EXPECT_EQ(editor_->zoomLevel, WindowScale());
  EXPECT_EQ(editor_->previousView.scale, 10);
  EXPECT_EQ(editor_->zoomToolActive, 0);
  ClickStatusCell(8);
  EXPECT_EQ(editor_->zoomed, 1);
  ClickStatusCell(8);
  EXPECT_EQ(editor_->zoomed, 0);
  EXPECT_EQ(WindowScale(), 10);
  EXPECT_EQ(VisibleOrigin().h, origin.h);
  EXPECT_EQ(VisibleOrigin().v, origin.v);
  EXPECT_EQ(editor_->zoomToolActive, 0);
  EXPECT_FALSE(StatusLit(8));
}

TEST_F(EditorPaletteTest, AZoomBandTooSmallIsAClickThatZoomsInOrWithCtrlOut) {
  struct Case {
    Point to;
    uint8_t modifiers;
    int32_t command;  // 0: the band was applied
  } cases[] = {{Pt(1010, 1010), 0, 2711},
               {Pt(1010, 1010), kEventControl, 2712},
               {Pt(1000, 1000), 0, 2711},
               {Pt(1300, 1500), 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    commands_.clear();
    editor_->zoomed = 0;
    const uint8_t applied = ZoomDrag(Pt(1000, 1000), c.to, c.modifiers);
    EXPECT_EQ(applied, c.command == 0);
    EXPECT_EQ(editor_->zoomed, c.command == 0);
    if (c.command)
      EXPECT_EQ(commands_, std::vector<int32_t>{c.command});
    else
      EXPECT_TRUE(commands_.empty());
  }
}

// With the program's own command routing in place, the zoom tool's click
// reaches the editor's Scale menu.
TEST_F(EditorPaletteTest, AZoomClickZoomsTheEditorThroughTheProgramsCommands) {
  InstallEditingProcs();
  SetCommandHandler(DoMenuCommand);
  editor_->zoomed = 0;
  ASSERT_EQ(editor_->zoomLevel, 10);
  ZoomDrag(Pt(1000, 1000), Pt(1010, 1010));
  EXPECT_EQ(editor_->zoomLevel, 20);
  ZoomDrag(Pt(1000, 1000), Pt(1010, 1010), kEventControl);
  EXPECT_EQ(editor_->zoomLevel, 10);
  SetCommandHandler(nullptr);
}

TEST_F(EditorPaletteTest, ALayerCellMakesItsLayerCurrentAndWithCtrlHidesOrShowsIt) {
  std::memset(editor_->visibleLayers, 0xFF, 4);
  InvalWindowPane(editor_->statusBarWindow, kMainPane);
  Redraw();
  ClickLayer(5, 0);
  EXPECT_EQ(editor_->currentLayer, 5);
  EXPECT_FALSE(Crossed(5));
  ClickLayer(5, kEventControl);
  EXPECT_EQ(editor_->currentLayer, 5);
  EXPECT_FALSE(BitTst(editor_->visibleLayers, 4));
  EXPECT_TRUE(Crossed(5));
  EXPECT_FALSE(Crossed(6));
  ClickLayer(5, kEventControl);
  EXPECT_TRUE(BitTst(editor_->visibleLayers, 4));
  EXPECT_FALSE(Crossed(5));
}

TEST_F(EditorPaletteTest, HidingALayerIsKeptInTheEntryOnlyWhenTheEditorShowsTheChannelsEntry) {
  PlbEntry entries[2]{};
  LibraryChannel* channel = WorkingLibraryChannel();
  channel->channelIdentity = 77;
  channel->header.creationTime = 5000;
  channel->selectedEntry = &entries[0];
  std::memset(entries[1].stored.visibleLayers, 0xFF, 4);
  struct Case {
    const char* what;
    uint32_t editorChannel, editorLibrary;
    PlbEntry* editorEntry;
    bool stored;
  } cases[] = {{"the channel's entry", 77, 5000, &entries[0], true},
               {"opened on the channel before another library", 78, 5000, &entries[0], false},
               {"a footprint of another library", 77, 4000, &entries[0], false},
               {"another entry of the channel", 77, 5000, &entries[1], false},
               {"a new footprint", 77, 5000, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(editor_->visibleLayers, 0xFF, 4);
    std::memset(entries[0].stored.visibleLayers, 0xFF, 4);
    editor_->libraryChannelId = c.editorChannel;
    editor_->libraryIdentity = c.editorLibrary;
    editor_->libraryEntry = c.editorEntry;
    ClickLayer(7, kEventControl);
    EXPECT_FALSE(BitTst(editor_->visibleLayers, 6));
    EXPECT_EQ(!BitTst(entries[0].stored.visibleLayers, 6), c.stored);
    EXPECT_TRUE(BitTst(entries[1].stored.visibleLayers, 6));
  }
  channel->selectedEntry = nullptr;
  editor_->libraryEntry = nullptr;
}

TEST_F(EditorPaletteTest, TheLayerCellsAreWhereTheRuleSaysAndNoneOutside) {
  struct Case {
    int h, v;
    int16_t layer;
  } cases[] = {{320, 0, 1},  {336, 16, 1},  {320, 17, 2}, {337, 0, 3}, {337, 17, 4},
               {575, 0, 31}, {591, 33, 32}, {319, 0, 0},  {592, 0, 0}, {400, 34, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(DrawLayerPalette(Pt(c.v, c.h), kEditorLayerCellsOrigin), c.layer) << c.h << "," << c.v;
}

TEST_F(EditorPaletteTest, TheLayerUnderTheMouseIsNamedAndTheCurrentOneOtherwise) {
  std::vector<int16_t> named;
  static std::vector<int16_t>* sink;
  sink = &named;
  gFootprintHooks.showLayerName = [](int16_t layer, int16_t kind) {
    EXPECT_EQ(kind, kFootprintWindowKind);
    sink->push_back(layer);
  };
  editor_->currentLayer = 2;
  Redraw();  // the update names the current layer
  named.clear();
  MoveMouseToStatus(320 + 3 * 17 + 8, 8);  // layer 7
  IdleStatusBar();
  IdleStatusBar();            // named once
  MoveMouseToStatus(250, 8);  // the status bar, outside the layer cells
  IdleStatusBar();
  MoveMouseToStatus(320 + 8, 25);  // layer 2 itself: already named
  IdleStatusBar();
  EXPECT_EQ(named, (std::vector<int16_t>{7, 2}));
  gFootprintHooks.showLayerName = FootprintHooks{}.showLayerName;
}

}  // namespace

namespace {

using namespace editor_palette_test;

class EditorRotationCells : public EditorPaletteTest {
 protected:
  // Three round pads: pins 1 and 2 selected, 200 apart on a row; pin 3 below.
  void SetUp() override {
    EditorPaletteTest::SetUp();
    AddElements(editor_, {editing_test::Element(1, Pt(1000, 1000), 60, 0, 0, 0, 1, 2),
                          editing_test::Element(1, Pt(1000, 1200), 60, 0, 0, 0, 2, 2),
                          editing_test::Element(1, Pt(1400, 1000), 60, 0, 0, 0, 3, 2)});
    int16_t count = 0;
    DesignElement* e = EditorElements(editor_, &count);
    ASSERT_EQ(count, 3);
    BitSet(e[0].flags, 0);
    BitSet(e[1].flags, 0);
    editor_->selectionBounds = editing_test::Box(900, 900, 1300, 1100);  // centre h 1100, v 1000
    SetEditorModified(editor_, false);
  }
  std::string Pads() {
    std::string out;
    for (int16_t i = 1; i <= 3; ++i) {
      const Point p = ElementAt(editor_, i).point;
      out += (i > 1 ? " " : "") + std::to_string(p.h) + "," + std::to_string(p.v);
    }
    return out;
  }
};

TEST_F(EditorRotationCells, ARotationCellTurnsTheSelectedPadsAboutTheSelectionsCentre) {
  struct Case {
    int16_t cell;
    const char* pads;  // h,v of pins 1, 2 and 3 after the click
  } cases[] = {
      {2, "1100,1100 1100,900 1000,1400"},   // a quarter turn: (h, v) -> (v, -h)
      {3, "1200,1000 1000,1000 1000,1400"},  // a half turn
      {5, "1200,1000 1000,1000 1000,1400"},  // mirrored left to right
      {6, "1000,1000 1200,1000 1000,1400"},  // mirrored top to bottom: a row stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    TearDown();
    SetUp();
    ClickStatusCell(c.cell);
    EXPECT_EQ(Pads(), c.pads);
    EXPECT_EQ(LitRotationCells(), std::string(1, char('0' + c.cell)));
    EXPECT_TRUE(IsEditorModified(editor_));
    const Rect& s = editor_->selectionBounds;
    for (int16_t i = 1; i <= 2; ++i) {
      const Point p = ElementAt(editor_, i).point;
      EXPECT_TRUE(p.h > s.left && p.h < s.right && p.v > s.top && p.v < s.bottom) << i;
    }
  }
}

TEST_F(EditorRotationCells, AFreeAngleIsAskedAfterTheWarningAndACancelTurnsNothing) {
  static bool answer;
  answer = false;
  gBoardEditingHooks.askIncrementalRotation = [](int16_t* angle, Point* centre) {
    if (answer) {
      *angle = 180;
      *centre = Pt(1000, 1100);
    }
    return answer;
  };
  ClickStatusCell(2);  // a quarter turn first
  const std::string turned = Pads();
  WorkingLibraryChannel()->incrementalAngle = 45;
  const size_t shown = presenter_.Messages().size();
  ClickStatusCell(1);
  EXPECT_EQ(Pads(), turned);
  EXPECT_EQ(WorkingLibraryChannel()->incrementalAngle, 45);
  ASSERT_GT(presenter_.Messages().size(), shown);
  EXPECT_NE(presenter_.Messages().back().request.text.find(
                "This  incremental  rotation method should only be used to rotate round pads"),
            std::string::npos);
  // Answered: a half turn about the centre given, kept in the channel.
  answer = true;
  ClickStatusCell(1);
  EXPECT_EQ(Pads(), "1100,900 1100,1100 1000,1400");
  EXPECT_EQ(WorkingLibraryChannel()->incrementalAngle, 180);
  EXPECT_EQ(WorkingLibraryChannel()->incrementalCentre.h, 1100);
}

TEST_F(EditorRotationCells, TheNameAndLabelToolsTurnNothing) {
  for (int16_t cell : {14, 15}) {
    SCOPED_TRACE(cell);
    ClickCell(cell);
    ClickStatusCell(2);
    EXPECT_EQ(Pads(), "1000,1000 1200,1000 1000,1400");
    EXPECT_EQ(WorkingLibraryChannel()->placementRotation, 2);
  }
}

}  // namespace

namespace {

using namespace editor_palette_test;

using EditorPaletteKeys = EditorRotationCells;

TEST_F(EditorPaletteKeys, ArrowsTypedToThePaletteMoveTheSelectionAgainstTheWindowsArrows) {
  // The palette's steps go into the same undo record, which performs the
  // inverse: the opposite of the window's move for the same key.
  struct Case {
    int16_t key;
    bool shift, control;
    int dh, dv;  // how the palette's key moves pin 1
  } cases[] = {{kUpArrowKey, false, false, 0, 1},     {kDownArrowKey, false, false, 0, -1},
               {kRightArrowKey, false, false, -1, 0}, {kLeftArrowKey, false, false, 1, 0},
               {kUpArrowKey, true, false, 0, 10},     {kLeftArrowKey, true, true, 100, 0}};
  editor_->gridStep = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Point start = ElementAt(editor_, 1).point;
    WindowMessage m{};
    m.kind = kKeyMessage;
    m.key = c.key;
    m.shiftDown = c.shift;
    m.controlDown = c.control;
    FootprintPaletteProc(PaletteWindow(), &m);
    const Point moved = ElementAt(editor_, 1).point;
    EXPECT_EQ(moved.h - start.h, c.dh);
    EXPECT_EQ(moved.v - start.v, c.dv);
    EXPECT_EQ(ElementAt(editor_, 3).point.v, 1400);  // not selected
    // The window's own key moves it back.
    Key(editor_, c.key, c.shift, c.control);
    EXPECT_EQ(ElementAt(editor_, 1).point.h, start.h);
    EXPECT_EQ(ElementAt(editor_, 1).point.v, start.v);
  }
  // Outside the pointer tool the arrows move nothing; Backspace deletes the selection.
  ClickCell(2);
  const std::string before = Pads();
  WindowMessage m{};
  m.kind = kKeyMessage;
  m.key = kUpArrowKey;
  FootprintPaletteProc(PaletteWindow(), &m);
  EXPECT_EQ(Pads(), before);
  m.key = kBackspaceKey;
  FootprintPaletteProc(PaletteWindow(), &m);
  EXPECT_EQ(ElementCount(editor_), 1);
}

TEST_F(EditorPaletteTest, ADoubleClickOnTheZoomCellShowsTheOtherViewAndLeavesTheToolUnarmed) {
  ASSERT_EQ(ZoomDrag(Pt(1000, 1000), Pt(1400, 1600)), 1);
  const int16_t zoomedScale = WindowScale();
  ASSERT_GT(zoomedScale, 10);
  DoubleClickStatus(133, 16);  // the zoom cell
  EXPECT_EQ(editor_->zoomToolActive, 0);
  EXPECT_FALSE(StatusLit(8));
  EXPECT_EQ(WindowScale(), 10);
  EXPECT_EQ(editor_->zoomScale, 10);
  DoubleClickStatus(133, 16);
  EXPECT_EQ(WindowScale(), zoomedScale);
}

}  // namespace

namespace {

using namespace editor_palette_test;

TEST_F(EditorPaletteTest, ADoubleClickBelowTheToolCellsRenamesTheChannelsSelectedFootprint) {
  OpenLibrary(3, 2);
  presenter_.ExpectDialog(kFootprintNameDialogId).Paste(3, "RENAMED").Hit(1);
  ClickChild(PaletteWindow(), 24, 182);
  ClickChild(PaletteWindow(), 24, 182, 0, 2);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP1", "RENAMED", "FP3"}));
  EXPECT_EQ(presenter_.Dialogs().size(), 1u);
  // Elsewhere a double click renames nothing.
  ClickChild(PaletteWindow(), 24, 150);
  ClickChild(PaletteWindow(), 24, 150, 0, 2);
  EXPECT_EQ(presenter_.Dialogs().size(), 1u);
}

}  // namespace
