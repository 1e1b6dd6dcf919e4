// The tool palette: its six pages drawn from their image strips, a click on a
// cell choosing the tool mode and element kind, the sub choice of footprint
// tools, page navigation, the one-shot rotate cell, the preview cell; and the
// status bar's snap, zoom, rotation and layer cells. Clicks are made as a
// person makes them (UserMouseDown on the design window).
#include "board/editing/hooks/BoardEditingHooks.h"
#include "platform/draw/Geometry.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

class ToolPalette : public EditingTest {
 protected:
  // The palette's pixels compared with the page's bitmap: black where the
  // bitmap is black, except inside cells that are lit (inverted).
  static int PixelsDifferingFromPage(DesignRecord* d, int16_t page, const Rect& except) {
    QImage bitmap;
    bool oneBit = false;
    EXPECT_TRUE(LoadBitmapResourceImage(page, &bitmap, &oneBit));
    const QImage* palette = GetWindowPaneImage(PaletteOf(d), kMainPane);
    int differing = 0;
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 48; ++x) {
        bool inExcept = x >= except.left && x < except.right && y >= except.top && y < except.bottom;
        bool black = (bitmap.pixel(x, y) & 0xFFFFFF) == 0;
        bool shown = (palette->pixel(x, y) & 0xFFFFFF) == 0;
        if ((black != shown) != inExcept) ++differing;
      }
    return differing;
  }
  static Rect CellRect(DesignRecord* d, int16_t cell) {
    Rect r;
    GetStripEntryRect(ViewState(d)->toolPaletteStrip, cell, &r);
    return r;
  }
  // Whether the cell is drawn lit: its top-left pixel inverted from the bitmap.
  static bool Lit(DesignRecord* d, int16_t cell) {
    Rect r = CellRect(d, cell);
    QImage bitmap;
    bool oneBit;
    LoadBitmapResourceImage(PalettePage(d), &bitmap, &oneBit);
    int x = r.left + 2, y = r.top + 1;
    bool black = (bitmap.pixel(x, y) & 0xFFFFFF) == 0;
    return black != (PalettePixel(d, x, y) == 0);
  }
};

TEST_F(ToolPalette, EachPageIsDrawnFromItsBitmapWithTheChosenCellLit) {
  DesignRecord* d = NewDesignWindow(10);
  EXPECT_EQ(PixelsDifferingFromPage(d, kPaletteMainPage, CellRect(d, 1)), 0);
  struct Step {
    int16_t cell;    // clicked on the page shown
    int16_t page;    // the page then shown
    int16_t chosen;  // its default cell, lit
  };
  for (Step s : {Step{1302, kPalettePadsPage, 20}, Step{1303, kPaletteThermalPage, 30},
                 Step{kPaletteUpCell, kPalettePadsPage, 20}, Step{1304, kPaletteSurfaceMountPage, 45},
                 Step{kPaletteHomeCell, kPaletteMainPage, 1}, Step{1301, kPaletteRoutingPage, 58},
                 Step{kPaletteHomeCell, kPaletteMainPage, 1}, Step{1305, kPaletteLinesPage, 1}}) {
    SCOPED_TRACE(s.cell);
    ClickCell(d, s.cell);
    EXPECT_EQ(PalettePage(d), s.page);
    EXPECT_EQ(PaletteCell(d), s.chosen);
    EXPECT_EQ(ViewState(d)->toolPaletteStrip, ViewState(d)->paletteStrips[s.page - 1300]);
    EXPECT_EQ(PixelsDifferingFromPage(d, s.page, CellRect(d, s.chosen)), 0);
  }
}

TEST_F(ToolPalette, AClickOnACellChoosesItsToolAndLightsIt) {
  DesignRecord* d = NewDesignWindow(10);
  EXPECT_TRUE(Lit(d, 1));
  ClickCell(d, 3);  // line
  EXPECT_EQ(ToolMode(d), kToolDraw);
  EXPECT_EQ(ToolElementKind(d), 7);
  EXPECT_EQ(PaletteCell(d), 3);
  EXPECT_TRUE(Lit(d, 3));
  EXPECT_FALSE(Lit(d, 1));
  EXPECT_EQ(GetCursorID(), 1027);
  ClickCell(d, 2);  // text
  EXPECT_EQ(ToolMode(d), kToolText);
  EXPECT_EQ(ToolElementKind(d), 0);
  EXPECT_FALSE(Lit(d, 3));
  EXPECT_TRUE(Lit(d, 2));
  EXPECT_EQ(GetCursorID(), 400);
  ClickCell(d, 2);  // the same cell again: still lit
  EXPECT_TRUE(Lit(d, 2));
}

TEST_F(ToolPalette, EveryCellMapsToItsTool) {
  DesignRecord* d = NewBareDesign();
  struct Case {
    int16_t cell, mode, kind;
  };
  const Case cases[] = {
      {1, 0, 0},    {2, 1, 0},    {3, 36, 7},   {8, 36, 33},  {17, 4, 3},   {18, 4, 6},   {19, 4, 4},   {20, 4, 1},
      {22, 4, 15},  {23, 4, 10},  {25, 35, 30}, {26, 35, 32}, {27, 4, 14},  {28, 4, 35},  {29, 4, 36},  {30, 4, 40},
      {31, 4, 41},  {32, 4, 42},  {33, 4, 43},  {34, 4, 45},  {35, 4, 46},  {36, 4, 47},  {37, 4, 48},  {40, 4, 2},
      {41, 4, 5},   {42, 4, 4},   {43, 4, 1},   {44, 4, 24},  {45, 4, 25},  {46, 4, 74},  {49, 33, 58}, {50, 33, 57},
      {51, 33, 60}, {52, 33, 59}, {53, 36, 78}, {54, 36, 77}, {55, 36, 75}, {56, 36, 76}, {57, 4, 18},  {6, 4, 12},
      {58, 8, 0},   {59, 7, 0},   {60, 39, 0},  {99, 0, 0}};
  for (const Case& c : cases) {
    SelectPaletteTool(d, c.cell);
    EXPECT_EQ(ToolMode(d), c.mode) << c.cell;
    EXPECT_EQ(ToolElementKind(d), c.kind) << c.cell;
    EXPECT_EQ(gSurfaceMountTool, c.cell >= 40 && c.cell <= 46) << c.cell;
  }
  // The rotate cell leaves the kind; the steer cell forgets the current trace.
  ToolElementKind(d) = 44;
  SelectPaletteTool(d, 16);
  EXPECT_EQ(ToolMode(d), kToolRotate);
  EXPECT_EQ(ToolElementKind(d), 44);
  NetState(d)->currentNet = 3;
  NetState(d)->currentLink = 2;
  NetState(d)->currentCorner = 1;
  SelectPaletteTool(d, 60);
  EXPECT_EQ(NetState(d)->currentNet, 0);
  EXPECT_EQ(NetState(d)->currentLink, 0);
  EXPECT_EQ(NetState(d)->currentCorner, 0);
  // Navigation cells change nothing more.
  SelectPaletteTool(d, 3);
  SelectPaletteTool(d, kPaletteHomeCell);
  EXPECT_EQ(PaletteCell(d), 3);
  EXPECT_EQ(DefaultCellOfPage(1301), 58);
  EXPECT_EQ(DefaultCellOfPage(1302), 20);
  EXPECT_EQ(DefaultCellOfPage(1303), 30);
  EXPECT_EQ(DefaultCellOfPage(1304), 45);
  EXPECT_EQ(DefaultCellOfPage(1305), 1);
}

TEST_F(ToolPalette, TheSubChoiceOfFootprintToolsIsRemembered) {
  DesignRecord* d = NewDesignWindow(10);
  ClickCell(d, 1302);
  ClickCell(d, 23);  // two rows of pads: the first time pad kind 6 (cell 18 framed)
  EXPECT_EQ(ViewState(d)->paletteSubCell, 18);
  EXPECT_EQ(ViewState(d)->paletteSubValue, 6);
  ClickCell(d, 20, kEventShift);  // Shift: the round pad shape
  EXPECT_EQ(ViewState(d)->paletteSubCell, 20);
  EXPECT_EQ(ViewState(d)->paletteSubValue, 1);
  EXPECT_EQ(PaletteCell(d), 23);  // the tool stays
  ClickCell(d, 17);               // another tool
  EXPECT_EQ(ViewState(d)->paletteSubCell, 0);
  ClickCell(d, 23);  // back: kind 1 with cell 20 framed
  EXPECT_EQ(ViewState(d)->paletteSubCell, 20);
  EXPECT_EQ(ViewState(d)->paletteSubValue, 1);
  // The frame is drawn: the cell's outer pixels are inverted, its middle not.
  Rect r = CellRect(d, 20);
  QImage bitmap;
  bool oneBit;
  LoadBitmapResourceImage(kPalettePadsPage, &bitmap, &oneBit);
  EXPECT_NE((bitmap.pixel(r.left, r.top + 10) & 0xFFFFFF) == 0, PalettePixel(d, r.left, r.top + 10) == 0);
  int mx = (r.left + r.right) / 2, my = r.top + 3;
  EXPECT_EQ((bitmap.pixel(mx, my) & 0xFFFFFF) == 0, PalettePixel(d, mx, my) == 0);
}

TEST_F(ToolPalette, ShiftOnAPadShapeTheToolDoesNotTakeChangesNothing) {
  DesignRecord* d = NewDesignWindow(10);
  ClickCell(d, 1302);
  ClickCell(d, 22);  // three round pads: round or square only
  ClickCell(d, 17, kEventShift);
  EXPECT_EQ(PaletteCell(d), 22);
  EXPECT_EQ(ViewState(d)->paletteSubCell, 0);
  EXPECT_EQ(ToolElementKind(d), 15);
}

TEST_F(ToolPalette, TheRotateCellRunsAtOnceAndKeepsTheTool) {
  DesignRecord* d = NewDesignWindow(10);
  static int rotations = 0;
  static int16_t rotatedBy = 0;
  static Point rotatedAbout;
  gBoardEditingHooks.rotateSelection = [](DesignRecord*, int16_t rotation, int16_t, Point centre) {
    ++rotations;
    rotatedBy = rotation;
    rotatedAbout = centre;
  };
  rotations = 0;
  ClickCell(d, 3);                   // the line tool
  ClickCell(d, kPaletteRotateCell);  // an empty selection: nothing turns
  EXPECT_EQ(rotations, 0);
  EXPECT_EQ(ToolMode(d), kToolDraw);
  EXPECT_EQ(PaletteCell(d), 3);
  EXPECT_TRUE(Lit(d, 3));
  EXPECT_FALSE(Lit(d, kPaletteRotateCell));
  // With a selection and the channel's rotation 2 the selection turns about its centre.
  EditFields(d)->selectionBounds = Box(100, 200, 300, 400);
  WorkingLibraryChannel()->placementRotation = 2;
  ClickCell(d, kPaletteRotateCell);
  EXPECT_EQ(rotations, 1);
  EXPECT_EQ(rotatedBy, 2);
  EXPECT_EQ(rotatedAbout.h, 200);
  EXPECT_EQ(rotatedAbout.v, 300);
  EXPECT_EQ(ToolMode(d), kToolDraw);
  // With rotation 1 the user is warned and asked; a cancel turns nothing.
  WorkingLibraryChannel()->placementRotation = 1;
  ClickCell(d, kPaletteRotateCell);
  EXPECT_EQ(rotations, 1);
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_NE(presenter_.Messages().back().request.text.find("This  incremental  rotation"), std::string::npos);
}

TEST_F(ToolPalette, ThePreviewCellArmsPlacementAndTheIdlePassFollowsIt) {
  DesignRecord* d = NewDesignWindow(10);
  ClickPalette(d, 24, 300);  // in the preview box
  EXPECT_EQ(gChannelPlacementArmed, 1);
  EXPECT_EQ(ViewState(d)->placementCellLit, 1);
  EXPECT_TRUE(ViewState(d)->menuAdjustBits & kMenuAdjustPlacementArmed);
  uint32_t lit = PalettePixel(d, 24, 300);
  gChannelPlacementArmed = 0;  // Escape in the design disarms it
  WindowMessage idle{};
  idle.kind = kIdleMessage;
  SetPortWindowPort(PaletteOf(d));
  DesignToolPaletteProc(PaletteOf(d), &idle);
  FlushWindowDrawing();
  EXPECT_EQ(ViewState(d)->placementCellLit, 0);
  EXPECT_NE(PalettePixel(d, 24, 300), lit);
  // The caption cell and places without a cell do nothing.
  int16_t mode = ToolMode(d);
  ClickPalette(d, 24, 170);
  EXPECT_EQ(ToolMode(d), mode);
}

TEST_F(ToolPalette, ADoubleClickInThePreviewWithTheInternalChannelDoesNothing) {
  DesignRecord* d = NewDesignWindow(10);
  static int opened = 0;
  gBoardEditingHooks.openFootprintEditorForPlacement = [] { ++opened; };
  opened = 0;
  gLibraryChannelIndex = kChannelInternal;
  ClickPalette(d, 24, 300, 0, 2);
  EXPECT_EQ(opened, 0);
  gLibraryChannelIndex = kChannelExternal1;
  ClickPalette(d, 24, 300, 0, 2);
  EXPECT_EQ(opened, 1);
  gLibraryChannelIndex = kChannelInternal;
}

TEST_F(ToolPalette, ThePreviewShowsEmptyWithoutAFootprint) {
  DesignRecord* d = NewDesignWindow(10);
  const QImage* image = GetWindowPaneImage(PaletteOf(d), kMainPane);
  int ink = 0;
  for (int y = 177; y < 188; ++y)
    for (int x = 0; x < 48; ++x) ink += (image->pixel(x, y) & 0xFFFFFF) == 0;
  EXPECT_GT(ink, 10);                                      // "EMPTY"
  EXPECT_EQ(image->pixel(40, 300) & 0xFFFFFF, 0xBBBBBBu);  // the light grey box
}

// ---- Status bar -------------------------------------------------------------------------------

class StatusBar : public EditingTest {
 protected:
  static void Click(DesignRecord* d, int h, int v, uint8_t modifiers = 0) {
    WindowRef status = static_cast<WindowRef>(d->statusBarWindow);
    Rect b;
    GetWindowBounds(status, &b);
    UserMouseDown(WindowOf(d), Pt(b.top + v, b.left + h), kPrimaryButton, modifiers, 1);
    UserMouseUp(Pt(0, 0), kPrimaryButton);
    Redraw();
  }
};

TEST_F(StatusBar, SnapZoomRotationAndLayerCells) {
  DesignRecord* d = NewDesignWindow(10);
  d->snapToGridFlag = 0;
  Click(d, 177, 16);  // snap
  EXPECT_EQ(d->snapToGridFlag, 1);
  EXPECT_TRUE(ViewState(d)->menuAdjustBits & kMenuAdjustSnapOn);
  Click(d, 205, 16);  // zoom tool
  EXPECT_EQ(ViewState(d)->zoomToolActive, 1);
  Click(d, 205, 16);
  EXPECT_EQ(ViewState(d)->zoomToolActive, 0);
  Click(d, 117, 23);  // rotation 270
  EXPECT_EQ(WorkingLibraryChannel()->placementRotation, 4);
  WorkingLibraryChannel()->placementRotation = 1;
  // Layer 5: column 2, row 0.
  Click(d, 337 + 2 * 17 + 8, 8);
  EXPECT_EQ(DrawFields(d)->currentLayer, 5);
  // Ctrl-click toggles the layer's visibility without making it current.
  std::memset(d->visibleLayers, 0xFF, 4);
  Click(d, 337 + 8, 17 + 8, kEventControl);  // layer 2
  EXPECT_FALSE(BitTst(d->visibleLayers, 1));
  EXPECT_EQ(DrawFields(d)->currentLayer, 5);
}

}  // namespace
