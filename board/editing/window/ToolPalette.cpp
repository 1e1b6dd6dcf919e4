/*
 * Runs the tool palette of a design window and turns clicks on its cells into the design's tool
 * state. DesignToolPaletteProc finds the design from the child window, builds the strips when they
 * are missing and hands the message on. A click is looked up in the strip on show;
 * SelectPaletteTool takes mode, element kind and pad shape for the cell from one table, while
 * navigation cells lead to ShowPage. Lit cells and the frame of the pad-shape cell are drawn by
 * calls that undo themselves when repeated, so the drawing and the view state fields must change
 * in step.
 */
#include "board/editing/window/ToolPalette.h"

#include <algorithm>
#include <cstring>

#include "board/database/records/DesignServices.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/window/DesignWindow.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"

namespace {

// Used both as the window's background and to erase the preview box, so the two blend.
constexpr PackedColor kPaletteGrey = 0x0ABBBBBB;
constexpr int16_t kRowTops[8] = {0, 21, 41, 61, 81, 101, 121, 141};

// Rows count from 1, and a cell is 20 units high in one of two columns, 0 to 24 or 25 to 48.
// Cell(8, 3, true) takes kRowTops[2] = 41 and so covers 41 to 61 down and 25 to 48 across. A row
// outside 1 to 8 would read past the table.
constexpr StripDescriptor Cell(int16_t id, int row, bool right) {
  return StripCellItem(id, kRowTops[row - 1], right ? 25 : 0, int16_t(kRowTops[row - 1] + 20), right ? 48 : 24);
}
constexpr StripDescriptor Caption() { return StripCellItem(kPaletteCaptionCell, 165, 0, 175, 48); }
constexpr StripDescriptor Preview() { return StripCellItem(kPalettePreviewCell, 175, 0, 1975, 48); }

// A page starts with its bitmap, lists its cells and closes with the shared caption, preview and
// end marker. Ids below 300 are tools. A cell that opens another page carries that page's number
// as its id, such as 1302 here, so PaletteClick can use the id as the page without a lookup.
const StripDescriptor kMainPage[] = {StripImage(0, 0, kPaletteMainPage),
                                     Cell(1, 1, false),
                                     Cell(16, 1, true),
                                     Cell(1302, 2, false),
                                     Cell(2, 2, true),
                                     Cell(3, 3, false),
                                     Cell(8, 3, true),
                                     Cell(1301, 4, false),
                                     Cell(1305, 4, true),
                                     Caption(),
                                     Preview(),
                                     StripEnd()};
// The three tool cells span the full width of 48, so their rectangles are written out instead of
// coming from Cell.
const StripDescriptor kRoutingPage[] = {StripImage(0, 0, kPaletteRoutingPage),
                                        Cell(1, 1, false),
                                        Cell(kPaletteHomeCell, 1, true),
                                        StripCellItem(58, 21, 0, 54, 48),
                                        StripCellItem(59, 55, 0, 90, 48),
                                        StripCellItem(60, 91, 0, 126, 48),
                                        Caption(),
                                        Preview(),
                                        StripEnd()};
const StripDescriptor kPadsPage[] = {StripImage(0, 0, kPalettePadsPage),
                                     Cell(1, 1, false),
                                     Cell(kPaletteHomeCell, 1, true),
                                     Cell(17, 2, false),
                                     Cell(18, 2, true),
                                     Cell(19, 3, false),
                                     Cell(20, 3, true),
                                     Cell(1303, 4, false),
                                     Cell(22, 4, true),
                                     Cell(23, 5, false),
                                     Cell(1304, 5, true),
                                     Cell(25, 6, false),
                                     Cell(26, 6, true),
                                     Cell(27, 7, false),
                                     Cell(28, 7, true),
                                     Cell(29, 8, false),
                                     Caption(),
                                     Preview(),
                                     StripEnd()};
// The only page with an up cell in place of a home cell, because it is opened by cell 1303 of the
// pads page and leads back there.
const StripDescriptor kThermalPage[] = {StripImage(0, 0, kPaletteThermalPage),
                                        Cell(1, 1, false),
                                        Cell(kPaletteUpCell, 1, true),
                                        Cell(3, 2, false),
                                        Cell(36, 3, false),
                                        Cell(32, 3, true),
                                        Cell(37, 4, false),
                                        Cell(33, 4, true),
                                        Cell(34, 5, false),
                                        Cell(30, 5, true),
                                        Cell(35, 6, false),
                                        Cell(31, 6, true),
                                        Caption(),
                                        Preview(),
                                        StripEnd()};
const StripDescriptor kSurfaceMountPage[] = {StripImage(0, 0, kPaletteSurfaceMountPage),
                                             Cell(1, 1, false),
                                             Cell(kPaletteHomeCell, 1, true),
                                             Cell(40, 2, false),
                                             Cell(41, 2, true),
                                             Cell(42, 3, false),
                                             Cell(43, 3, true),
                                             Cell(44, 4, false),
                                             Cell(45, 4, true),
                                             Cell(46, 5, false),
                                             Caption(),
                                             Preview(),
                                             StripEnd()};
const StripDescriptor kLinesPage[] = {StripImage(0, 0, kPaletteLinesPage),
                                      Cell(1, 1, false),
                                      Cell(kPaletteHomeCell, 1, true),
                                      Cell(3, 2, false),
                                      Cell(2, 2, true),
                                      Cell(50, 3, false),
                                      Cell(49, 3, true),
                                      Cell(52, 4, false),
                                      Cell(51, 4, true),
                                      Cell(53, 5, false),
                                      Cell(54, 5, true),
                                      Cell(6, 6, false),
                                      Cell(57, 6, true),
                                      Cell(56, 7, false),
                                      Cell(55, 7, true),
                                      Caption(),
                                      Preview(),
                                      StripEnd()};

// These ids are numbered apart from the palette's: cell 1 here has nothing to do with the select
// cell of the pages. Cells 1 to 6 fill three columns of two, while 7 and 8 take the whole height.
const StripDescriptor kStatusBar[] = {StripImage(0, 0, kStatusBarBitmap),
                                      StripCellItem(10, 1, 1, 11, 28),
                                      StripCellItem(11, 12, 1, 21, 28),
                                      StripCellItem(12, 22, 1, 31, 28),
                                      StripCellItem(1, 1, 75, 15, 103),
                                      StripCellItem(2, 16, 75, 31, 103),
                                      StripCellItem(3, 1, 104, 15, 132),
                                      StripCellItem(4, 16, 104, 31, 132),
                                      StripCellItem(5, 1, 133, 15, 160),
                                      StripCellItem(6, 16, 133, 31, 160),
                                      StripCellItem(7, 1, 163, 31, 191),
                                      StripCellItem(8, 1, 192, 31, 219),
                                      StripEnd()};

// The tool of each cell.
struct CellTool {
  int16_t cell;
  int16_t mode;
  int16_t kind;  // -1: unchanged
  // One of the pad-shape cells 17 to 20 of the pads page, taken as the first choice until the user
  // has picked another shape.
  int16_t subCell;
  int16_t subKind;  // the pad kind of a sub choice; 0 with subCell 0: none
  // Tells cells of the same kind apart: 20 and 43 both place kRoundPadKind, but only 43 sets
  // gSurfaceMountTool.
  bool surfaceMount;
};
// Searched by cell id, so the order of the rows does not matter, but an id must stand here once
// because the first match wins. A tool cell added to a page without a row here would act as the
// select tool.
constexpr CellTool kCellTools[] = {
    {1, kToolSelect, kNoElementKind, 0, 0, false},
    {2, kToolText, kNoElementKind, 0, 0, false},
    {3, kToolDraw, kLineKind, 0, 0, false},
    {8, kToolDraw, kArcKind, 0, 0, false},
    {16, kToolRotate, -1, 0, 0, false},
    {17, kToolPlace, kOvalPadVKind, 0, 0, false},
    {18, kToolPlace, kRectPadVKind, 0, 0, false},
    {19, kToolPlace, kSquarePadKind, 0, 0, false},
    {20, kToolPlace, kRoundPadKind, 0, 0, false},
    {22, kToolPlace, kToPackageKind, 0, 0, false},
    {23, kToolPlace, kDipHKind, 18, kRectPadVKind, false},
    {25, kToolDragSized, kEdgeConnectorHKind, 0, 0, false},
    {26, kToolDragSized, kPadArrayKind, 20, kRoundPadKind, false},
    {27, kToolPlace, kDConnectorHKind, 17, kOvalPadVKind, false},
    {28, kToolPlace, kEuroConnectorKind, 20, kRoundPadKind, false},
    {29, kToolPlace, kPadPairKind, 20, kRoundPadKind, false},
    {30, kToolPlace, kSpokePadRoundKind, 0, 0, false},
    {31, kToolPlace, kSpokePadOvalKind, 0, 0, false},
    {32, kToolPlace, kSpokePadSquareKind, 0, 0, false},
    {33, kToolPlace, kSpokePadRectKind, 0, 0, false},
    {34, kToolPlace, kThermalRoundKind, 0, 0, false},
    {35, kToolPlace, kThermalOvalKind, 0, 0, false},
    {36, kToolPlace, kThermalSquareKind, 0, 0, false},
    {37, kToolPlace, kThermalRectKind, 0, 0, false},
    {40, kToolPlace, kOvalPadHKind, 0, 0, true},
    {41, kToolPlace, kRectPadHKind, 0, 0, true},
    {42, kToolPlace, kSquarePadKind, 0, 0, true},
    {43, kToolPlace, kRoundPadKind, 0, 0, true},
    {44, kToolPlace, kSoicHKind, 18, kRectPadVKind, true},
    {45, kToolPlace, kChipCarrierKind, 0, 0, true},
    {46, kToolPlace, kSmtPadPairKind, 0, 0, true},
    {49, kToolDrawFlagged, kTickedLineLeftKind, 0, 0, false},
    {50, kToolDrawFlagged, kTickedLineRightKind, 0, 0, false},
    {51, kToolDrawFlagged, kTickedArcOutKind, 0, 0, false},
    {52, kToolDrawFlagged, kTickedArcInKind, 0, 0, false},
    {53, kToolDraw, kArcFrameKind, 0, 0, false},
    {54, kToolDraw, kLineFrameKind, 0, 0, false},
    {55, kToolDraw, kAreaRectKind, 0, 0, false},
    {56, kToolDraw, kAreaOvalKind, 0, 0, false},
    {57, kToolPlace, kTargetKind, 0, 0, false},
    {6, kToolPlace, kHoleKind, 0, 0, false},
    {58, kToolTrace, kNoElementKind, 0, 0, false},
    {59, kToolAutoTrace, kNoElementKind, 0, 0, false},
    {60, kToolSteer, kNoElementKind, 0, 0, false},
};

// Gives null for ids without a row, among them the page, up and home cells; SelectPaletteTool has
// to handle that.
const CellTool* ToolOfCell(int16_t cell) {
  for (const CellTool& t : kCellTools)
    if (t.cell == cell) return &t;
  return nullptr;
}

// The palette is a child window, while the design is looked up by the outermost window, so the
// parents are climbed first.
DesignRecord* DesignOfChild(WindowRef window) {
  WindowRef root = window;
  while (root && GetWindowParent(root)) root = GetWindowParent(root);
  return GetDesignOfWindow(root);
}

bool ShiftHeld(const WindowMessage* m) { return m->shiftDown || IsKeyDown(kVKShift); }
bool ControlHeld(const WindowMessage* m) { return m->controlDown && IsKeyDown(kVKControl); }

// The same call lights a plain cell and clears a lit one, so callers must pair their calls. Cell 0
// stands for no cell and is skipped.
void DrawCell(DesignRecord* design, int16_t cell) {
  if (cell > 0) DrawStripEntry(ViewState(design)->toolPaletteStrip, cell, true);
}

// Draws or removes the frame of the current sub cell, as HighlightPaletteCell works by XOR. To
// move the frame, call this once before paletteSubCell changes and once after.
void DrawSubFrame(DesignRecord* design) {
  HighlightPaletteCell(ViewState(design)->toolPaletteStrip, ViewState(design)->paletteSubCell);
}

void InstallMenuBarForDesignTool(DesignRecord* design) {
  gBoardEditingHooks.installMenuBarForTool(ToolMode(design), ToolElementKind(design), PalettePage(design));
}

// Pages map to slots by their distance from 1300, so 1303 is slot 3. The result is null for a
// number outside the six pages and also for a page whose strip has not been built.
ImageStrip* StripOfPage(DesignRecord* design, int16_t page) {
  if (page < kPaletteMainPage || page > kPaletteLinesPage) return nullptr;
  return ViewState(design)->paletteStrips[page - kPaletteMainPage];
}

// The one-shot rotate cell: the selection turns now, the tool stays.
void RunRotateCell(DesignRecord* design, WindowRef palette) {
  DesignViewState* view = ViewState(design);
  auto* window = static_cast<WindowRef>(design->window);
  if (window && IsValidWindow(window)) {
    // The rotation works on the main pane of the design window, so pane and port are switched
    // there first; the palette's port comes back afterwards because the click is still being
    // handled there.
    SetWindowPane(window, kMainPane);
    SetPortWindowPort(window);
  }
  int16_t rotation, angle;
  Point centre;
  if (AskSelectionRotation(EditFields(design)->selectionBounds, &rotation, &angle, &centre))
    gBoardEditingHooks.rotateSelection(design, rotation, angle, centre);
  if (palette) SetPortWindowPort(palette);
  // SelectPaletteTool has already made rotate the current tool. PaletteClick saved mode, sub cell
  // and cell just before that, and they are put back here whether or not the rotation was carried
  // out. The element kind needs no saving, since the table row of the rotate cell has kind -1 and
  // leaves it alone.
  ToolMode(design) = view->savedToolMode;
  view->paletteSubCell = view->savedSubCell;
  PaletteCell(design) = view->savedCell;
}

// After every tool cell and page change: the place tool's footprint.
void BuildToolFootprint(DesignRecord* design) {
  if (ToolMode(design) == kToolPlace && ToolElementKind(design) != kNoElementKind) {
    // The user's cursor is kept and put back around the hook, with the watch cursor shown while
    // the footprint is made.
    int16_t cursor = GetCursorID();
    SetCursorByID(kWatchCursor);
    gBoardEditingHooks.useGeneratedFootprint(design);
    SetCursorByID(cursor);
  }
}

void ShowPage(DesignRecord* design, int16_t page) {
  DesignViewState* view = ViewState(design);
  ImageStrip* strip = StripOfPage(design, page);
  // Returns before anything is changed, so an unknown or unbuilt page leaves the old page and tool
  // in place.
  if (!strip) return;
  // Hide the old strip before the new one is marked as shown, because HighlightPaletteCell draws
  // only on a strip whose shown flag is set.
  if (view->toolPaletteStrip && view->toolPaletteStrip != strip) view->toolPaletteStrip->shown = 0;
  strip->shown = 1;
  view->toolPaletteStrip = strip;
  PalettePage(design) = page;
  // The whole page is painted plain, so the lit cell of the old page needs no clearing; the
  // default cell is then lit from a known state.
  DrawImageStrip(strip, nullptr);
  int16_t cell = DefaultCellOfPage(page);
  view->paletteSubCell = 0;
  DrawCell(design, cell);
  // Clears or sets paletteSubCell itself, so the frame can be drawn only after this call.
  SelectPaletteTool(design, cell);
  DrawSubFrame(design);
  SetToolCursor(design);
  if (ToolMode(design) == kToolPlace) RequestPlacementShadow();
  if (ToolElementKind(design) != kNoElementKind) {
    // The port is kept across the reset, so that drawing after it still goes to the port in use
    // before.
    GrafPtr port = GetPort();
    ResetDesignEditState();
    SetPort(port);
  }
  InstallMenuBarForDesignTool(design);
}

// Arms placing from the library channel. The lit flag is tested first because a second draw would
// clear the highlight; the global, the menu bit and the flag are then set together, which leaves
// PaletteIdle nothing to correct.
void ArmPreviewCell(DesignRecord* design) {
  DesignViewState* view = ViewState(design);
  if (!view->placementCellLit) DrawStripEntry(view->toolPaletteStrip, kPalettePreviewCell, true);
  view->menuAdjustBits |= kMenuAdjustPlacementArmed;
  gChannelPlacementArmed = 1;
  view->placementCellLit = 1;
}

// Handles one click: caption and preview first, then tool cells below 300, then navigation. A
// plain click chooses a tool, a click with Shift chooses only the pad shape of the current one. It
// returns 1 even where no cell was hit, so the click counts as handled.
uint8_t PaletteClick(DesignRecord* design, WindowRef palette, const WindowMessage* m) {
  DesignViewState* view = ViewState(design);
  DesignEditState* edit = EditState(design);
  int32_t found = FindStripEntryAt(view->toolPaletteStrip, m->where);
  int16_t cell = int16_t(found);
  if (found < 0 || cell == kPaletteCaptionCell) return 1;
  if (cell == kPalettePreviewCell) {
    if (!gChannelPlacementArmed) ArmPreviewCell(design);
    return 1;
  }
  edit->traceInProgress = 0;
  PaletteAlertBeep();
  if (cell < 300) {
    if (!ShiftHeld(m)) {
      // The rotate cell is left out because it acts at once and gives the tool back; lighting it
      // would leave the wrong cell lit.
      if (cell != PaletteCell(design) && cell != kPaletteRotateCell) {
        DrawCell(design, PaletteCell(design));
        // Removes the old frame while paletteSubCell still names its cell; zeroing the field first
        // would leave the frame on screen.
        DrawSubFrame(design);
        view->paletteSubCell = 0;
        DrawCell(design, cell);
      }
      // Must come before SelectPaletteTool, which overwrites these three fields; RunRotateCell
      // reads them back.
      view->savedToolMode = ToolMode(design);
      view->savedSubCell = view->paletteSubCell;
      view->savedCell = PaletteCell(design);
      SelectPaletteTool(design, cell);
      // For the rotate tool the frame, cursor and menu bar stay as they are, since the previous
      // tool returns within this same click.
      if (ToolMode(design) != kToolRotate) {
        DrawSubFrame(design);
        SetToolCursor(design);
        InstallMenuBarForDesignTool(design);
      }
    } else {
      int16_t padKind = 0;
      // Accepts only a shape the current element kind can take. With a kToPackageKind tool, Shift
      // on cell 20 changes the shape to round, while cell 18 is ignored.
      if (PaletteCellToTool(ToolElementKind(design), cell, &padKind) && cell != view->paletteSubCell) {
        DrawSubFrame(design);
        view->paletteSubCell = cell;
        view->paletteSubValue = padKind;
        // Remembered beyond this tool: the next tool with a pad choice starts with this shape
        // instead of the one in its table row.
        view->rememberedSubCell = cell;
        view->rememberedSubValue = padKind;
        DrawSubFrame(design);
      }
    }
    // Reached after both kinds of click, so a new pad shape for a place tool also asks for a new
    // placement shadow.
    switch (ToolMode(design)) {
      case kToolSelect:
        if (ControlHeld(m)) gValidateRequested = 1;
        view->zoomToolActive = 0;
        break;
      case kToolText:
        if (ControlHeld(m)) OptimizeTextRecords(kDesignWindowKind);
        {
          // RebuildTextLayerSet takes no design and is given this one through gCurrentDesign,
          // which is put back right after.
          DesignRecord* saved = gCurrentDesign;
          gCurrentDesign = design;
          RebuildTextLayerSet();
          gCurrentDesign = saved;
        }
        break;
      case kToolPlace:
        gCrossHairShown = 0;
        RequestPlacementShadow();
        break;
      case kToolRotate:
        RunRotateCell(design, palette);
        break;
      default:
        break;
    }
  } else if (cell != PaletteCell(design)) {
    int16_t page = PalettePage(design);
    if (cell == kPaletteHomeCell)
      page = kPaletteMainPage;
    else if (cell == kPaletteUpCell)
      page = (page == kPaletteRoutingPage || page == kPaletteThermalPage || page == kPaletteSurfaceMountPage)
                 ? kPalettePadsPage
                 : kPaletteMainPage;
    else if (cell >= kPaletteMainPage && cell <= kPaletteLinesPage)
      page = cell;
    // The up cell leads from the thermal page 1303 to the pads page 1302, the home cell to 1300,
    // and a page cell to its own number. An id that matches none of these shows the current page
    // again.
    ShowPage(design, page);
  }
  BuildToolFootprint(design);
  return 1;
}

// Splits the palette by height to match DrawChannelPreview: 177 to 187 holds the footprint name,
// whose baseline is at 185, and 188 to 450 the drawn elements.
uint8_t PaletteDoubleClick(DesignRecord* design, WindowRef palette, const WindowMessage* m) {
  int16_t v = m->where.v;
  if (v >= 177 && v <= 187) {
    gBoardEditingHooks.renameLibraryFootprint();
    return 1;
  }
  if (v >= 188 && v <= 450) {
    // The editor opens only for the two external channels; for others a double click on the
    // preview is taken and does nothing.
    if (gLibraryChannelIndex == kChannelExternal1 || gLibraryChannelIndex == kChannelExternal2) {
      gBoardEditingHooks.openFootprintEditorForPlacement();
      // Opening the editor may leave another port current, and ArmPreviewCell draws in the
      // palette.
      SetPortWindowPort(palette);
      ArmPreviewCell(design);
    }
    return 1;
  }
  // Elsewhere a double click is a second click on a cell.
  return PaletteClick(design, palette, m);
}

// Brings the palette in line with changes made elsewhere: a stale preview is redrawn, and the
// highlight of the preview cell follows the global gChannelPlacementArmed. Each design keeps its
// own lit flag, so each palette can catch up when its idle message comes.
uint8_t PaletteIdle(DesignRecord* design) {
  DesignViewState* view = ViewState(design);
  if (view->palettePreviewStale) {
    DrawChannelPreview(design);
    // Drawing the preview erases its box and the highlight with it, so a lit cell has to be lit
    // again.
    if (view->placementCellLit) DrawStripEntry(view->toolPaletteStrip, kPalettePreviewCell, true);
    view->palettePreviewStale = 0;
  }
  // The cell is drawn only where global and flag differ. Drawing it on every idle message would
  // make it blink, since each draw reverses the last.
  if (gChannelPlacementArmed && !view->placementCellLit) {
    DrawStripEntry(view->toolPaletteStrip, kPalettePreviewCell, true);
    view->placementCellLit = 1;
    view->menuAdjustBits |= kMenuAdjustPlacementArmed;
  } else if (!gChannelPlacementArmed && view->placementCellLit) {
    DrawStripEntry(view->toolPaletteStrip, kPalettePreviewCell, true);
    view->placementCellLit = 0;
    view->menuAdjustBits &= uint16_t(~kMenuAdjustPlacementArmed);
  }
  return 1;
}

void PaletteUpdate(DesignRecord* design, WindowRef palette, const WindowMessage* m) {
  DefaultWindowProc(palette, m);
  DesignViewState* view = ViewState(design);
  if (!view->toolPaletteStrip) return;
  // Everything is painted plain first and each highlight added once on top, in the same order as
  // the fields describe it. The preview comes before its own highlight because it erases the box.
  DrawImageStrip(view->toolPaletteStrip, nullptr);
  DrawCell(design, PaletteCell(design));
  DrawSubFrame(design);
  DrawChannelPreview(design);
  if (view->placementCellLit) DrawStripEntry(view->toolPaletteStrip, kPalettePreviewCell, true);
}

}  // namespace

bool AskSelectionRotation(const Rect& selection, int16_t* rotation, int16_t* angle, Point* centre) {
  // An empty selection is refused before the outputs are written.
  if (selection.right <= selection.left || selection.bottom <= selection.top) return false;
  LibraryChannel* channel = WorkingLibraryChannel();
  *rotation = channel ? channel->placementRotation : 1;
  // A code outside 1 to 6 falls back to 1, which leads to the question for a free angle below.
  if (*rotation < 1 || *rotation > 6) *rotation = 1;
  *angle = 0;
  *centre = Point{int16_t((selection.top + selection.bottom) / 2), int16_t((selection.left + selection.right) / 2)};
  // Codes 2 to 6 need no question. The centre is then the middle of the selection, with halves cut
  // off: top 10 and bottom 31 give 20.
  if (*rotation != 1) return true;
  ShowErrorAlert(
      std::string_view("This  incremental  rotation method should only be used to rotate round pads & copper "
                       "tracks."));
  // Offers the last answers of this channel as the starting values; without a channel the dialog
  // starts with angle 0 and the middle of the selection.
  if (channel) {
    *angle = channel->incrementalAngle;
    *centre = channel->incrementalCentre;
  }
  if (!gBoardEditingHooks.askIncrementalRotation(angle, centre)) return false;
  // The channel is looked up again and not reused, so the answers go to whichever channel is the
  // working one when the dialog closes.
  if ((channel = WorkingLibraryChannel())) {
    channel->incrementalAngle = *angle;
    channel->incrementalCentre = *centre;
  }
  return true;
}

void PaletteAlertBeep() {
  // Without a defaults record the beep sounds; a level of 2 or more silences it.
  if (gDesignDefaults && gDesignDefaults->beepLevel >= 2) return;
  MessageBeep(0);
}

// Null for any other number. BuildDesignStrips asks only for 1300 to 1305, so a new page needs a
// case here as well as a wider range there.
const StripDescriptor* PalettePageDescriptor(int16_t page) {
  switch (page) {
    case kPaletteMainPage:
      return kMainPage;
    case kPaletteRoutingPage:
      return kRoutingPage;
    case kPalettePadsPage:
      return kPadsPage;
    case kPaletteThermalPage:
      return kThermalPage;
    case kPaletteSurfaceMountPage:
      return kSurfaceMountPage;
    case kPaletteLinesPage:
      return kLinesPage;
    default:
      return nullptr;
  }
}

// May be called repeatedly: strips that exist are kept. A child window that does not exist yet is
// no failure; its strip is left out and made by a later call.
bool BuildDesignStrips(DesignRecord* design) {
  if (!design) return false;
  DesignViewState* view = ViewState(design);
  auto* palette = static_cast<WindowRef>(design->toolPaletteWindow);
  auto* status = static_cast<WindowRef>(design->statusBarWindow);
  // Slot 0 stands for all six, which holds because a failure part of the way disposes every strip
  // built so far.
  if (palette && IsValidWindow(palette) && !view->paletteStrips[0]) {
    GrafPtr port = GetWindowPort(palette);
    for (int16_t page = kPaletteMainPage; page <= kPaletteLinesPage; ++page) {
      ImageStrip* strip = BuildImageStrip(port, PalettePageDescriptor(page), false);
      if (!strip) {
        DisposeDesignStrips(design);
        return false;
      }
      view->paletteStrips[page - kPaletteMainPage] = strip;
    }
    int16_t page = PalettePage(design);
    // A page number outside the range is set to the main page in the design as well, so that strip
    // and stored page agree.
    if (page < kPaletteMainPage || page > kPaletteLinesPage) page = PalettePage(design) = kPaletteMainPage;
    view->toolPaletteStrip = StripOfPage(design, page);
    view->toolPaletteStrip->shown = 1;
  }
  if (status && IsValidWindow(status) && !view->statusBarStrip) {
    view->statusBarStrip = BuildImageStrip(GetWindowPort(status), kStatusBar, true);
    // The palette strips stay in this case; the next call skips them and tries only the status bar
    // again.
    if (!view->statusBarStrip) return false;
  }
  return true;
}

void DisposeDesignStrips(DesignRecord* design) {
  if (!design) return;
  DesignViewState* view = ViewState(design);
  // Taken by reference so that the slot itself is cleared, which lets BuildDesignStrips build
  // again.
  for (ImageStrip*& strip : view->paletteStrips) {
    DisposeImageStrip(strip);
    strip = nullptr;
  }
  // Points to one of the page strips just disposed and owns nothing, so it is only cleared.
  view->toolPaletteStrip = nullptr;
  DisposeImageStrip(view->statusBarStrip);
  view->statusBarStrip = nullptr;
}

// Works on fields alone, so callers must clear the old highlights before and draw the new ones
// after. The steps up to the navigation test run for every cell.
void SelectPaletteTool(DesignRecord* design, int16_t cell) {
  if (!design) return;
  DesignViewState* view = ViewState(design);
  if (view->zoomToolActive) CancelZoomTool(design);
  // The old mode is tested while it is still in place: leaving or choosing again from the place
  // tool first saves the channel's buffer.
  if (ToolMode(design) == kToolPlace) SaveLibraryChannelBuffer();
  view->paletteSubValue = 0;
  gSurfaceMountTool = 0;
  // Up and home are not tools, so the current cell and mode are kept.
  if (cell == kPaletteUpCell || cell == kPaletteHomeCell) return;
  PaletteCell(design) = cell;
  const CellTool* tool = ToolOfCell(cell);
  if (!tool) {
    ToolMode(design) = kToolSelect;
    ToolElementKind(design) = kNoElementKind;
    view->paletteSubCell = 0;
    return;
  }
  ToolMode(design) = tool->mode;
  // A kind of -1 keeps the element kind of the tool before.
  if (tool->kind >= 0) ToolElementKind(design) = tool->kind;
  gSurfaceMountTool = tool->surfaceMount ? 1 : 0;
  if (!tool->subCell) {
    view->paletteSubCell = 0;
  } else {
    // The table's shape counts only until one is remembered. If cell 23 is chosen first, shape 18
    // is stored, and cell 27 then also starts with 18 and not with its own 17.
    if (view->rememberedSubCell == 0) {
      view->rememberedSubCell = tool->subCell;
      view->rememberedSubValue = tool->subKind;
    }
    view->paletteSubCell = view->rememberedSubCell;
    view->paletteSubValue = view->rememberedSubValue;
  }
  // Choosing this tool, even when it is already current, starts without a net, link or corner from
  // an earlier use.
  if (cell == 60) {
    NetState(design)->currentNet = 0;
    NetState(design)->currentLink = 0;
    NetState(design)->currentCorner = 0;
  }
}

// Pages not listed start with cell 1, which is present on every page. None of the cells returned
// here has a pad choice, so a page opens without a frame.
int16_t DefaultCellOfPage(int16_t page) {
  switch (page) {
    case kPaletteRoutingPage:
      return 58;
    case kPalettePadsPage:
      return 20;
    case kPaletteThermalPage:
      return 30;
    case kPaletteSurfaceMountPage:
      return 45;
    default:
      return 1;
  }
}

// A tool mode without a case here gets the arrow.
int16_t ToolCursorId(int16_t mode) {
  switch (mode) {
    case 1:
      return 400;
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
    case 11:
    case 12:
    case 33:
      return kCrossCursor;
    case 35:
    case 36:
      return 1027;
    case 39:
      return 300;
    default:
      return kArrowCursor;
  }
}

void SetToolCursor(DesignRecord* design) {
  if (design) SetCursorByID(ToolCursorId(ToolMode(design)));
}

// Drawing the same cell a second time removes the frame, so each call must be matched by another
// before the sub cell changes. Nothing is drawn on a strip that is not on show or for a cell
// without area.
void HighlightPaletteCell(ImageStrip* strip, int16_t cell) {
  if (!strip || cell <= 0 || !strip->shown || !strip->owner) return;
  Rect r;
  GetStripEntryRect(strip, cell, &r);
  if (r.right <= r.left || r.bottom <= r.top) return;
  GrafPtr saved = GetPort();
  SetPort(strip->owner);
  PenState pen;
  GetPenState(&pen);
  PackedColor fore = GetForeColorPacked(), back = GetBackColorPacked();
  // XOR depends on the current colours, so both are fixed here; a frame drawn under one pair and
  // removed under another would leave traces. Pen, colours and port are put back at the end.
  ForeColorPacked(kPackedBlack);
  BackColorPacked(kPackedWhite);
  PenNormal();
  PenMode(patXor);
  PenSize(2, 2);
  FrameRect(&r);
  SetPenState(&pen);
  ForeColorPacked(fore);
  BackColorPacked(back);
  SetPort(saved);
}

// Turns the cell into a pad kind first and then asks whether the element kind takes it. The result
// is written only on success, so on false the caller keeps its own value.
bool PaletteCellToTool(int16_t kind, int16_t cell, int16_t* padKind) {
  if (kind < 1 || kind > 72 || cell < 0 || cell > 31) return false;
  int16_t pad = kNoElementKind;
  switch (cell) {
    case 17:
      pad = kOvalPadVKind;
      break;
    case 18:
      pad = kRectPadVKind;
      break;
    case 19:
      pad = kSquarePadKind;
      break;
    case 20:
      pad = kRoundPadKind;
      break;
    default:
      return false;  // pad kind 0: no tool takes it
  }
  bool accepted = false;
  switch (kind) {
    case kDipVKind:
    case kDipHKind:
    case kDConnectorVKind:
    case kDConnectorHKind:
    case kDConnectorMirroredVKind:
    case kDConnectorMirroredHKind:
    case kSmDipVKind:
    case kSmDipHKind:
    case kSoicVKind:
    case kSoicHKind:
    case kEuroConnectorKind:
    case kPadPairKind:
      accepted = true;
      break;
    case kToPackageKind:
    case kPadArrayKind:
      accepted = pad == kRoundPadKind || pad == kSquarePadKind;
      break;
    default:
      break;
  }
  if (!accepted) return false;
  if (padKind) *padKind = pad;
  return true;
}

void DrawChannelPreview(DesignRecord* design) {
  if (!design) return;
  DesignViewState* view = ViewState(design);
  if (!view->toolPaletteStrip || !view->toolPaletteStrip->owner) return;
  GrafPtr saved = GetPort();
  SetPort(view->toolPaletteStrip->owner);
  PackedColor fore = GetForeColorPacked(), back = GetBackColorPacked();
  // Starts above the baseline of the file name at 175 and reaches down to 450, covering both text
  // lines and the drawing, so nothing of the last channel remains.
  Rect box{163, 0, 450, 48};
  BackColorPacked(kPaletteGrey);
  EraseRect(&box);
  Str255 fileName, footprintName;
  gBoardEditingHooks.previewNames(fileName, footprintName);
  ForeColorPacked(kPackedBlack);
  TextFont(applFont);
  TextSize(8);
  TextFace(0);
  TextMode(srcOr);
  MoveTo(2, 175);
  DrawString(fileName);
  MoveTo(2, 185);
  // These are Pascal strings: byte 0 holds the length, and 0 means there is no name.
  if (footprintName[0] == 0) {
    // The leading byte is the length of the five letters. The literal is split because E is a hex
    // digit and would otherwise be read as part of the escape.
    static const unsigned char kEmpty[] =
        "\x05"
        "EMPTY";
    DrawString(kEmpty);
  } else {
    DrawString(footprintName);
    Rect elements{188, 0, 450, 48};
    gBoardEditingHooks.drawPreviewElements(design, &elements);
  }
  ForeColorPacked(fore);
  BackColorPacked(back);
  SetPort(saved);
}

uint8_t DesignToolPaletteProc(WindowRef palette, const WindowMessage* message) {
  if (!message) return 0;
  DesignRecord* design = DesignOfChild(palette);
  if (!design) return 0;
  // Strips are built on the first message that finds none, so no separate set-up call is needed;
  // if they cannot be built the message counts as not handled.
  if (!ViewState(design)->toolPaletteStrip && !BuildDesignStrips(design)) return 0;
  switch (message->kind) {
    case kCreatedMessage:
      BackColorPacked(kPaletteGrey);
      return 0;
    case kIdleMessage:
      return PaletteIdle(design);
    case kUpdateMessage:
      PaletteUpdate(design, palette, message);
      return 1;
    case kMouseDownMessage:
      return PaletteClick(design, palette, message);
    case kDoubleClickMessage:
      return PaletteDoubleClick(design, palette, message);
    default:
      return 0;
  }
}
