// The footprint editor's tool palette: four pages of cells drawn from image
// strips, a click on a cell choosing the tool that clicks in the content use,
// Shift on a shape cell choosing the pad shape of a composite pad tool, the
// page tabs and page-turning cells, and the keys typed while the palette has
// them.
#include "board/footprints/editor/FootprintPalette.h"

#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/TextEntry.h"
#include "board/footprints/editor/EditorUndo.h"
#include "board/footprints/editor/ElementInfo.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "kit/ImageStrip.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"

namespace {

constexpr PackedColor kPaletteGrey = 0x0ABBBBBB;

// Takes the edges in Rect order, top, left, bottom, right: C(5, 41, 25, 60, 48) is 23 wide and 19
// high in the right-hand column. The id is the number PaletteClick gets back for a click on the
// cell.
constexpr StripDescriptor C(int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return StripCellItem(id, top, left, bottom, right);
}

// Ids decide what a click does: PaletteClick treats those below 300 as tools and sends the others,
// such as 2301 here, to ChooseNavigationCell. Cells 14 and 15 span both columns.
const StripDescriptor kMainPage[] = {StripImage(0, 0, kEditorMainPage),
                                     C(1, 0, 0, 20, 24),
                                     C(2, 0, 25, 20, 48),
                                     C(3, 21, 0, 40, 24),
                                     C(4, 41, 0, 60, 24),
                                     C(5, 41, 25, 60, 48),
                                     C(6, 61, 0, 80, 24),
                                     C(2301, 61, 25, 80, 48),
                                     C(8, 81, 0, 100, 24),
                                     C(9, 81, 25, 100, 48),
                                     C(10, 101, 0, 120, 24),
                                     C(11, 101, 25, 120, 48),
                                     C(12, 121, 0, 140, 24),
                                     C(13, 121, 25, 140, 48),
                                     C(14, 161, 0, 180, 48),
                                     C(15, 181, 0, 200, 48),
                                     StripEnd()};
// Cells 17, 18 and 20 also serve as the default shape cells of composite tools on this page, so
// the tool and its framed shape can be seen together.
const StripDescriptor kPadsPage[] = {StripImage(0, 0, kEditorPadsPage),
                                     C(1, 0, 0, 20, 24),
                                     C(302, 0, 25, 20, 48),
                                     C(17, 21, 0, 40, 24),
                                     C(18, 21, 25, 40, 48),
                                     C(19, 41, 0, 60, 24),
                                     C(20, 41, 25, 60, 48),
                                     C(2302, 61, 0, 80, 24),
                                     C(22, 61, 25, 80, 48),
                                     C(23, 81, 0, 100, 24),
                                     C(2303, 81, 25, 100, 48),
                                     C(25, 101, 0, 120, 24),
                                     C(26, 101, 25, 120, 48),
                                     C(27, 121, 0, 140, 24),
                                     C(28, 121, 25, 140, 48),
                                     C(29, 141, 0, 160, 24),
                                     StripEnd()};
// Cells stand in picture order, not number order. From the third row down, a thermal is on the
// left and the spoke pad of the same shape on the right: 36 and 32 square, 37 and 33 rectangular,
// 34 and 30 round, 35 and 31 oval.
const StripDescriptor kThermalPage[] = {StripImage(0, 0, kEditorThermalPage),
                                        C(1, 0, 0, 20, 24),
                                        C(301, 0, 25, 20, 48),
                                        C(3, 21, 0, 40, 24),
                                        C(36, 41, 0, 60, 24),
                                        C(32, 41, 25, 60, 48),
                                        C(37, 61, 0, 80, 24),
                                        C(33, 61, 25, 80, 48),
                                        C(34, 81, 0, 100, 24),
                                        C(30, 81, 25, 100, 48),
                                        C(35, 101, 0, 120, 24),
                                        C(31, 101, 25, 120, 48),
                                        StripEnd()};
// Cells 42 and 43 create the same kinds as 19 and 20 on the pads page, but as surface-mount tools.
// They need numbers of their own because ToolOfCell looks a tool up by cell alone.
const StripDescriptor kSurfaceMountPage[] = {StripImage(0, 0, kEditorSurfaceMountPage),
                                             C(1, 0, 0, 20, 24),
                                             C(301, 0, 25, 20, 48),
                                             C(40, 21, 0, 40, 24),
                                             C(41, 21, 25, 40, 48),
                                             C(42, 41, 0, 60, 24),
                                             C(43, 41, 25, 60, 48),
                                             C(44, 61, 0, 80, 24),
                                             C(45, 61, 25, 80, 48),
                                             C(46, 81, 0, 100, 24),
                                             StripEnd()};
// These cell numbers double as rotation numbers: SelectEditorPaletteTool draws the entry whose
// number is the channel's rotation.
const StripDescriptor kStatusBar[] = {StripImage(0, 0, kEditorStatusBarBitmap),
                                      C(1, 1, 2, 15, 30),
                                      C(2, 16, 2, 31, 30),
                                      C(3, 1, 31, 15, 59),
                                      C(4, 16, 31, 31, 59),
                                      C(5, 1, 61, 15, 89),
                                      C(6, 16, 61, 31, 89),
                                      C(7, 1, 90, 31, 118),
                                      C(8, 1, 119, 31, 147),
                                      StripEnd()};

// The tool of each cell: the element kind it creates, its mode, the default
// pad shape and shape cell of the composite pad tools (0: none, the shape
// cell is cleared) and whether it is a surface-mount tool.
struct EditorCellTool {
  int16_t cell;
  int16_t kind;
  // For kinds in the range that AfterToolChoice tests, this mode is replaced by kEditorCrossMode
  // once the tool is chosen.
  int16_t mode;
  // Taken while no shape cell is remembered in savedSubCell; after that the remembered shape wins.
  int16_t subValue;
  int16_t subCell;
  bool surfaceMount;
};
// The entry for cell 1 must stay first, since ToolOfCell falls back on it.
constexpr EditorCellTool kCellTools[] = {
    {1, kNoElementKind, 0, 0, 0, false},
    {2, kNoElementKind, 1, 0, 0, false},
    {3, kLineKind, 36, 0, 0, false},
    {4, kOvalFrameKind, 36, 0, 0, false},
    {5, kOvalFilledKind, 36, 0, 0, false},
    {6, kHoleKind, 4, 0, 0, false},
    {8, kArcKind, 36, 0, 0, false},
    {9, kArcWedgeKind, 36, 0, 0, false},
    {10, kRectFrameKind, 36, 0, 0, false},
    {11, kRectFilledKind, 36, 0, 0, false},
    {12, kTriangleFrameKind, 36, 0, 0, false},
    {13, kTriangleFilledKind, 36, 0, 0, false},
    {14, kNoElementKind, 11, 0, 0, false},
    {15, kNoElementKind, 12, 0, 0, false},
    {17, kOvalPadVKind, 4, 0, 0, false},
    {18, kRectPadVKind, 4, 0, 0, false},
    {19, kSquarePadKind, 4, 0, 0, false},
    {20, kRoundPadKind, 4, 0, 0, false},
    {22, kToPackageKind, 4, 0, 0, false},
    {23, kDipHKind, 4, kRectPadVKind, 18, false},
    {24, kChipCarrierKind, 4, kRectPadVKind, 18, true},
    {25, kEdgeConnectorHKind, 35, 0, 0, false},
    {26, kPadArrayKind, 35, kRoundPadKind, 20, false},
    {27, kDConnectorHKind, 4, kOvalPadVKind, 17, false},
    {28, kEuroConnectorKind, 4, kRoundPadKind, 20, false},
    {29, kPadPairKind, 4, kRoundPadKind, 20, false},
    {30, kSpokePadRoundKind, 4, 0, 0, false},
    {31, kSpokePadOvalKind, 4, 0, 0, false},
    {32, kSpokePadSquareKind, 4, 0, 0, false},
    {33, kSpokePadRectKind, 4, 0, 0, false},
    {34, kThermalRoundKind, 4, 0, 0, false},
    {35, kThermalOvalKind, 4, 0, 0, false},
    {36, kThermalSquareKind, 4, 0, 0, false},
    {37, kThermalRectKind, 4, 0, 0, false},
    {40, kOvalPadHKind, 4, 0, 0, true},
    {41, kRectPadHKind, 4, 0, 0, true},
    {42, kSquarePadKind, 4, 0, 0, true},
    {43, kRoundPadKind, 4, 0, 0, true},
    {44, kSoicHKind, 4, kRectPadVKind, 18, true},
    {45, kChipCarrierKind, 4, 0, 0, true},
    {46, kSmtPadPairKind, 4, 0, 0, true},
};

// A number missing from the table, 0 included, yields the entry for cell 1: no element kind, mode
// 0 and no shape cell. Callers therefore get a valid reference for whatever they pass.
const EditorCellTool& ToolOfCell(int16_t cell) {
  for (const EditorCellTool& tool : kCellTools)
    if (tool.cell == cell) return tool;
  return kCellTools[0];
}

// Page numbers run without gaps from kEditorMainPage and are at once cell ids, strip ids and, less
// kEditorMainPage, indexes into paletteStrips. A new page must keep that sequence.
bool IsPageTab(int16_t cell) { return cell >= kEditorMainPage && cell < kEditorMainPage + kEditorPalettePageCount; }

ImageStrip* StripOfPage(FootprintEditorRecord* editor, int16_t page) {
  return IsPageTab(page) ? editor->paletteStrips[page - kEditorMainPage] : nullptr;
}

// A cell of the shown strip as its picture has it, whatever was drawn over it.
void DrawCellPlain(ImageStrip* strip, int16_t cell) {
  GrafPtr picture = StripPicture(strip);
  if (!strip || cell <= 0 || !strip->shown || !strip->owner || !picture) return;
  Rect r;
  GetStripEntryRect(strip, cell, &r);
  // An entry without area has nothing to copy, so the port and its colours are left alone.
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The entry's rectangle is in window coordinates, the picture starts at its own 0, 0: with the
  // image at left 10, a cell at left 35 is read from 25.
  Rect source = r;
  OffsetRect(&source, int16_t(-strip->imageRect.left), int16_t(-strip->imageRect.top));
  GrafPtr saved = GetPort();
  SetPort(strip->owner);
  // CopyBits tints its result with the port's fore and back colours, so black on white is set for
  // a true copy. The old colours go back afterwards, as later erasing in this port relies on its
  // back colour.
  PackedColor fore = GetForeColorPacked(), back = GetBackColorPacked();
  ForeColorPacked(kPackedBlack);
  BackColorPacked(kPackedWhite);
  CopyBits(picture, strip->owner, &source, &r, srcCopy, nullptr);
  ForeColorPacked(fore);
  BackColorPacked(back);
  SetPort(saved);
}

void DrawCellLit(ImageStrip* strip, int16_t cell) {
  // Starting from the plain picture makes the result independent of any frame or lighting already
  // on the cell.
  DrawCellPlain(strip, cell);
  if (cell > 0 && strip) DrawStripEntry(strip, cell, true);
}

// Passes on the mode, kind and page as they stand at the call, so SelectEditorPaletteTool has to
// run first.
void InstallEditorMenuBar(FootprintEditorRecord* editor) {
  InstallMenuBarForTool(editor->toolMode, editor->toolElementKind, editor->palettePage);
}

// What follows every choice of a tool: the special texts are let go and a
// tool that makes elements creates them.
void AfterToolChoice(FootprintEditorRecord* editor) {
  // This just drops the cached pointers; the texts stay in the editor's list. The next idle step
  // of the name or label tool sees the nulls and has EnsureFootprintLabelTexts look them up again.
  editor->labelText = nullptr;
  editor->nameText = nullptr;
  // A range test on the element kinds, so the order of their values matters: a kind added between
  // these two limits gets the cross mode, one outside keeps the mode from kCellTools.
  if (editor->toolElementKind >= kRoundPadKind && editor->toolElementKind <= kLastElementKind)
    editor->toolMode = kEditorCrossMode;
}

void ChooseToolCell(FootprintEditorRecord* editor, int16_t cell) {
  ImageStrip* strip = editor->toolPaletteStrip;
  // Compared and redrawn before SelectEditorPaletteTool, which overwrites paletteCell and with it
  // the number of the cell to restore.
  if (cell != editor->paletteCell) {
    DrawCellPlain(strip, editor->paletteCell);
    DrawCellLit(strip, cell);
  }
  // The frame goes also when the cell is chosen again, since it is framed
  // anew below (the frame is drawn in XOR).
  HighlightPaletteCell(strip, editor->paletteSubCell);
  editor->paletteSubCell = 0;
  // Cell 0 stands for no tool: it has no picture to light and no table entry of its own, so the
  // state is set here and the lookup is skipped.
  if (cell == 0) {
    editor->labelText = nullptr;
    editor->nameText = nullptr;
    editor->paletteCell = 0;
    editor->toolMode = kEditorSelectMode;
    return;
  }
  SelectEditorPaletteTool(editor, cell);
  HighlightPaletteCell(strip, editor->paletteSubCell);
  InstallEditorMenuBar(editor);
  AfterToolChoice(editor);
}

// Shift on a shape cell: the pad shape of the tool, remembered for the next
// time a composite pad tool is chosen; the tool stays.
void ChooseShapeCell(FootprintEditorRecord* editor, int16_t cell) {
  int16_t padKind = kNoElementKind;
  // Leaves everything as it is when the cell offers no shape for the current tool or its shape is
  // already framed.
  if (!PaletteCellToTool(editor->toolElementKind, cell, &padKind) || cell == editor->paletteSubCell) return;
  HighlightPaletteCell(editor->toolPaletteStrip, editor->paletteSubCell);
  HighlightPaletteCell(editor->toolPaletteStrip, cell);
  // The saved pair outlives this tool: SelectEditorPaletteTool copies it back when a composite
  // tool is next chosen.
  editor->paletteSubValue = editor->savedSubValue = padKind;
  editor->paletteSubCell = editor->savedSubCell = cell;
}

// The page a navigation cell opens from the page shown; 0 for none.
int16_t PageOfNavigationCell(int16_t cell, int16_t shown) {
  if (IsPageTab(cell)) return cell;
  // The pages form two levels: back from the thermal or surface-mount page leads to the pads page,
  // and from the pads page to the main page. On the main page it stays there.
  if (cell == kEditorPageBackCell)
    return (shown == kEditorMainPage || shown == kEditorPadsPage) ? kEditorMainPage : kEditorPadsPage;
  if (cell == kEditorHomeCell) return kEditorMainPage;
  return 0;
}

void OpenPage(FootprintEditorRecord* editor, int16_t page) {
  ImageStrip* strip = StripOfPage(editor, page);
  if (!strip) return;
  ImageStrip* old = editor->toolPaletteStrip;
  if (old && old != strip) {
    // The pages differ in height: what the old one covered goes first.
    if (old->owner && old->shown) {
      GrafPtr saved = GetPort();
      SetPort(old->owner);
      Rect area = old->bounds;
      // Erased through the old strip's owner port, and before its shown flag is cleared, because
      // the flag decides whether there is anything to erase.
      EraseRect(&area);
      SetPort(saved);
    }
    old->shown = 0;
  }
  strip->shown = 1;
  // toolPaletteStrip borrows one of the paletteStrips entries; DisposeFootprintEditorStrips relies
  // on that and frees each strip through the array.
  editor->toolPaletteStrip = strip;
  editor->palettePage = page;
  DrawImageStrip(strip, nullptr);
}

void ChooseNavigationCell(FootprintEditorRecord* editor, int16_t cell) {
  int16_t chosen = cell;
  if (int16_t page = PageOfNavigationCell(cell, editor->palettePage)) {
    OpenPage(editor, page);
    // Opening a page also chooses a tool on it, for example cell 20 on the pads page, so the lit
    // cell is one the new strip contains.
    chosen = DefaultCellOfEditorPage(page);
    // OpenPage has redrawn the whole strip, which wiped the frame. Framing the old shape cell
    // again here would draw it instead of removing it.
    editor->paletteSubCell = 0;
  } else {
    DrawCellPlain(editor->toolPaletteStrip, editor->paletteCell);
    HighlightPaletteCell(editor->toolPaletteStrip, editor->paletteSubCell);
    editor->paletteSubCell = 0;
  }
  DrawCellLit(editor->toolPaletteStrip, chosen);
  SelectEditorPaletteTool(editor, chosen);
  HighlightPaletteCell(editor->toolPaletteStrip, editor->paletteSubCell);
  AfterToolChoice(editor);
  InstallEditorMenuBar(editor);
}

uint8_t PaletteClick(FootprintEditorRecord* editor, const WindowMessage* m) {
  int32_t found = FindStripEntryAt(editor->toolPaletteStrip, m->where);
  // A click beside the cells counts as handled but changes nothing.
  if (found < 0) return 1;
  int16_t cell = int16_t(found);
  PaletteAlertBeep();
  if (cell < 300) {
    if (m->shiftDown)
      ChooseShapeCell(editor, cell);
    else
      ChooseToolCell(editor, cell);
    if (editor->toolMode == kEditorCrossMode) gCrossHairShown = 0;
  } else if (cell != editor->paletteCell) {
    ChooseNavigationCell(editor, cell);
  }
  SetEditorToolCursor(editor);
  return 1;
}

uint8_t PaletteUpdate(FootprintEditorRecord* editor, WindowRef palette, const WindowMessage* m) {
  uint8_t result = DefaultWindowProc(palette, m);
  if (!editor->toolPaletteStrip) return result;
  DrawImageStrip(editor->toolPaletteStrip, nullptr);
  // The order matters: the strip is drawn fresh, then the current cell lit, and the XOR frame
  // comes last, because a redraw after it would wipe it.
  DrawCellLit(editor->toolPaletteStrip, editor->paletteCell);
  HighlightPaletteCell(editor->toolPaletteStrip, editor->paletteSubCell);
  ShowElementInfo(editor);
  return result;
}

// The nudge of an arrow key typed while the palette has the keys.
bool ArrowStep(const FootprintEditorRecord* editor, const WindowMessage* m, Point* step) {
  int16_t v = 0, h = 0;
  switch (m->key) {
    case kUpArrowKey:
      v = -1;
      break;
    case kDownArrowKey:
      v = 1;
      break;
    case kRightArrowKey:
      h = 1;
      break;
    case kLeftArrowKey:
      h = -1;
      break;
    default:
      return false;
  }
  // Shift alone moves by 10, Shift with Control by the low 16 bits of the grid step, and Control
  // alone by 1. Shift and the up arrow give v -10, h 0.
  int16_t factor = 1;
  if (m->shiftDown && m->controlDown)
    factor = int16_t(editor->gridStep & 0xFFFF);
  else if (m->shiftDown)
    factor = 10;
  *step = Point{int16_t(v * factor), int16_t(h * factor)};
  return true;
}

uint8_t PaletteKey(FootprintEditorRecord* editor, const WindowMessage* m) {
  // Tested before the text entry, so Escape is not typed into an open text; ShowEditorPaletteCell
  // commits that text instead.
  if (m->key == kEscapeKey) {
    ShowEditorPaletteCell(editor, 0);
    // Waits for the key to be released, so one press is not taken several times.
    while (IsEscapeKeyDown()) {
    }
    return 1;
  }
  if (editor->textEntry) {
    SetEditorModified(editor, true);
    // Return is swallowed, so it adds nothing to the text, though the editor is already marked as
    // modified.
    if (m->key != kReturnKey) TextEntryKey(editor->textEntry, m->key);
    return 1;
  }
  if (m->key == kBackspaceKey || m->key == kClearKey || m->key == kDeleteKey) {
    DeleteEditorSelection(editor);
    return 1;
  }
  UndoParameters move{};
  // Arrows nudge in select mode only. ArrowStep fills move.point just when it returns true, so
  // other keys fall through without a record.
  if (editor->toolMode == kEditorSelectMode && ArrowStep(editor, m, &move.point)) {
    // The undo record keeps the inverse of the step and performs it.
    WithCurrentEditor(editor, [&] {
      // Recording and then undoing makes the move itself, so nudge and undo share one path. The
      // two calls belong together: the record alone would leave the selection where it was.
      RecordEditorUndo(editor, kUndoMove, move);
      UndoEditorOperation(kFootprintWindowKind);
    });
    SetEditorModified(editor, true);
  }
  return 1;
}

}  // namespace

const StripDescriptor* EditorStripDescriptor(int16_t id) {
  switch (id) {
    case kEditorMainPage:
      return kMainPage;
    case kEditorPadsPage:
      return kPadsPage;
    case kEditorThermalPage:
      return kThermalPage;
    case kEditorSurfaceMountPage:
      return kSurfaceMountPage;
    case kEditorStatusBarBitmap:
      return kStatusBar;
    default:
      return nullptr;
  }
}

bool BuildFootprintEditorStrips(FootprintEditorRecord* editor) {
  if (!editor) return false;
  WindowRef palette = editor->toolPaletteWindow;
  // The first array entry tells whether the pages are built, so repeated calls do not build them
  // twice.
  if (palette && IsValidWindow(palette) && !editor->paletteStrips[0]) {
    for (int16_t i = 0; i < kEditorPalettePageCount; ++i) {
      editor->paletteStrips[i] =
          BuildImageStrip(GetWindowPort(palette), EditorStripDescriptor(int16_t(kEditorMainPage + i)), false);
      // One failed page discards the whole set, which clears entry 0 again and lets a later call
      // start over.
      if (!editor->paletteStrips[i]) {
        DisposeFootprintEditorStrips(editor);
        return false;
      }
    }
    // With the page brought into range and every strip built, StripOfPage cannot return null on
    // the next line.
    if (!IsPageTab(editor->palettePage)) editor->palettePage = kEditorMainPage;
    editor->toolPaletteStrip = StripOfPage(editor, editor->palettePage);
    editor->toolPaletteStrip->shown = 1;
  }
  WindowRef status = editor->statusBarWindow;
  if (status && IsValidWindow(status) && !editor->statusBarStrip) {
    editor->statusBarStrip =
        BuildImageStrip(GetWindowPort(status), EditorStripDescriptor(kEditorStatusBarBitmap), true);
    // The palette strips stay when the status bar fails; the next call passes over them and tries
    // this strip alone.
    if (!editor->statusBarStrip) return false;
  }
  return editor->toolPaletteStrip || editor->statusBarStrip;
}

void DisposeFootprintEditorStrips(FootprintEditorRecord* editor) {
  if (!editor) return;
  // Looping by reference clears the array entries themselves, so a second call or a rebuild finds
  // no stale pointers.
  for (ImageStrip*& strip : editor->paletteStrips) {
    DisposeImageStrip(strip);
    strip = nullptr;
  }
  // Cleared without disposing, since it pointed at one of the strips just freed.
  editor->toolPaletteStrip = nullptr;
  DisposeImageStrip(editor->statusBarStrip);
  editor->statusBarStrip = nullptr;
}

// Each number has to be a cell on that page's strip, because ChooseNavigationCell lights it there
// right after opening the page.
int16_t DefaultCellOfEditorPage(int16_t page) {
  switch (page) {
    case kEditorPadsPage:
      return 20;
    case kEditorThermalPage:
      return 30;
    case kEditorSurfaceMountPage:
      return 45;
    default:
      return 1;
  }
}

// Cells 25 and 26 are left out, so choosing the edge connector or the pad array sets the rotation
// back to 1, while the cells listed here keep it.
bool IsEditorPadToolCell(int16_t cell) {
  return (cell >= 17 && cell <= 20) || (cell >= 22 && cell <= 24) || (cell >= 27 && cell <= 37) ||
         (cell >= 40 && cell <= 46);
}

void SelectEditorPaletteTool(FootprintEditorRecord* editor, int16_t cell) {
  // Navigation cells are not tools; without this test ToolOfCell would fall back on cell 1 and
  // replace the current tool.
  if (!editor || cell == kEditorPageBackCell || cell == kEditorHomeCell) return;
  const EditorCellTool& tool = ToolOfCell(cell);
  editor->paletteCell = cell;
  editor->toolElementKind = tool.kind;
  editor->toolMode = tool.mode;
  gSurfaceMountTool = tool.surfaceMount ? 1 : 0;
  if (tool.subCell == 0) {
    editor->paletteSubCell = 0;
  } else {
    // The first composite tool chosen supplies the shape for later ones: after cell 23 has stored
    // shape cell 18, cell 26 opens with 18 and not its own default 20, until a Shift-click picks
    // another.
    if (editor->savedSubCell == 0) {
      editor->savedSubValue = tool.subValue;
      editor->savedSubCell = tool.subCell;
    }
    editor->paletteSubValue = editor->savedSubValue;
    editor->paletteSubCell = editor->savedSubCell;
  }
  if (IsEditorPadToolCell(cell)) return;
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel) return;
  int16_t old = EditorChannelRotation();
  // The status bar is redrawn only when the rotation really changes, and before the channel is
  // updated, so old still names the entry shown until now.
  if (old != 1 && editor->statusBarStrip) {
    DrawStripEntry(editor->statusBarStrip, old, true);
    DrawStripEntry(editor->statusBarStrip, 1, true);
  }
  channel->placementRotation = 1;
}

void ShowEditorPaletteCell(FootprintEditorRecord* editor, int16_t cell) {
  if (!editor) return;
  // A text still being typed is committed before the port or the cells change.
  if (editor->textEntry) CommitEditorTextEntry(editor);
  if (editor->window && IsValidWindow(editor->window)) SetPortWindowPort(editor->window);
  if (cell != editor->paletteCell) {
    DrawCellPlain(editor->toolPaletteStrip, editor->paletteCell);
    DrawCellLit(editor->toolPaletteStrip, cell);
  }
  SetEditorToolCursor(editor);
}

FootprintEditorRecord* EditorOfChildWindow(WindowRef window) {
  // Climbs to the topmost window, because the editor is registered under that one and messages
  // arrive for its child windows.
  WindowRef root = window;
  while (root && GetWindowParent(root)) root = GetWindowParent(root);
  return GetFootprintEditorOfWindow(root);
}

uint8_t FootprintPaletteProc(WindowRef window, const WindowMessage* message) {
  if (!message) return 0;
  FootprintEditorRecord* editor = EditorOfChildWindow(window);
  if (!editor) return 0;
  // The strips are built on demand by the first message that finds an editor, so no separate
  // set-up call is needed here. If that fails the message is reported as unhandled.
  if (!editor->toolPaletteStrip && !BuildFootprintEditorStrips(editor)) return 0;
  switch (message->kind) {
    case kCreatedMessage:
      // EraseRect fills with the port's back colour, so this grey is what OpenPage leaves where a
      // taller page was.
      BackColorPacked(kPaletteGrey);
      return 0;
    case kUpdateMessage:
      return PaletteUpdate(editor, window, message);
    case kMouseDownMessage:
      return PaletteClick(editor, message);
    case kDoubleClickMessage:
      if (message->where.h >= 0 && message->where.h < 48 && message->where.v >= 177 && message->where.v < 187)
        RenameLibraryFootprint();
      return 1;
    case kKeyMessage:
      return PaletteKey(editor, message);
    default:
      return 0;
  }
}
