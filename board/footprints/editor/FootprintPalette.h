// The footprint editor's two child windows: the tool palette down the left
// edge (four pages of tool cells, page tabs and page-turning cells, drawn from
// image strips) and the status bar along the top (rotation, snap and zoom
// cells, the read-outs of the layer and the cursor, the 32 layer cells). Their
// window procedures, FootprintPaletteProc and FootprintInfoPaletteProc, are
// declared with the editor's record.
//
//   SelectEditorPaletteTool(editor, 23);  // the tool of cell 23, nothing drawn
//   ShowEditorPaletteCell(editor, 0);     // cell 0 lit in place of the chosen one
#pragma once

#include <cstdint>

#include "board/footprints/editor/FootprintEditorRecord.h"

// Palette pages (bitmap resources of the same numbers) and the status bar's picture.
enum : int16_t {
  kEditorMainPage = 2300,
  kEditorPadsPage = 2301,
  kEditorThermalPage = 2302,
  kEditorSurfaceMountPage = 2303,
  kEditorStatusBarBitmap = 2306,
  kEditorPageBackCell = 301,  // thermal and surface-mount pages back to the pads page
  kEditorHomeCell = 302,      // the pads page back to the main page
};
// Tool modes of the editor's cells that the palette itself tests.
enum : int16_t {
  kEditorNameToolMode = 11,
  kEditorLabelToolMode = 12,
};
// Where the status bar's layer cells begin (the first column's top-left corner).
constexpr Point kEditorLayerCellsOrigin{0, 320};
// The area whose mouse position names the layer under it.
constexpr Rect kEditorLayerArea{0, 320, 32, 592};

// The editor whose window holds the child window (the palette or the status
// bar); null for a child of any other window.
FootprintEditorRecord* EditorOfChildWindow(WindowRef window);

// Runs f with the editor as gFootprintEditor, which the window's routines
// (undo, zoom tool, Scale menu) act on, and puts the current one back.
template <typename F>
void WithCurrentEditor(FootprintEditorRecord* editor, F f) {
  FootprintEditorRecord* front = gFootprintEditor;
  gFootprintEditor = editor;
  f();
  gFootprintEditor = front;
}

// The strip descriptor of a palette page (2300..2303), of the status bar
// (2306); null for any other number.
const StripDescriptor* EditorStripDescriptor(int16_t id);
// Builds the four page strips and the status bar's strip in the two child
// windows' ports (the page of palettePage shown), when not built yet; false
// when a strip cannot be had. DisposeFootprintEditorStrips gives them back.
bool BuildFootprintEditorStrips(FootprintEditorRecord* editor);
void DisposeFootprintEditorStrips(FootprintEditorRecord* editor);

// The cell chosen when a page opens: 2300 -> 1, 2301 -> 20, 2302 -> 30,
// 2303 -> 45, anything else 1.
int16_t DefaultCellOfEditorPage(int16_t page);
// The tool of a cell: paletteCell, toolElementKind, toolMode and the pad
// shape of the composite pad tools (the saved shape restored); any other
// cell acts as the pointer. Choosing a tool that is no pad tool turns the
// current channel's rotation back to 1 (the status bar's cells with it).
// Draws nothing in the tool palette.
void SelectEditorPaletteTool(FootprintEditorRecord* editor, int16_t cell);
// Whether a cell chooses a pad tool (the rotation is kept for it).
bool IsEditorPadToolCell(int16_t cell);
// An open text-entry field is committed; the chosen cell is drawn plain and
// cell lit in its place (paletteCell itself unchanged); the tool's cursor.
void ShowEditorPaletteCell(FootprintEditorRecord* editor, int16_t cell);

// The status bar's layer cells in the editor's colours, crossed out for the
// hidden layers.
void DrawEditorLayerPalette(FootprintEditorRecord* editor);
// A click in the status bar outside its strip's cells: on a layer cell, with
// Ctrl the layer is shown or hidden (1), without it becomes the current layer
// and the program's drawing colour (0). 0 elsewhere.
uint8_t ClickEditorLayerPalette(FootprintEditorRecord* editor, Point point, bool control);
// The layer becomes the editor's current layer and drawing colour; the
// footprint is redrawn with it on top.
void SetEditorCurrentLayer(FootprintEditorRecord* editor, int16_t layer);
// The status bar's rotation cells acting on the selection (the name and
// label tools blink their text instead).
void RotateEditorSelection(FootprintEditorRecord* editor);
// Turns the editor's selection by the rotation step (1: the angle in whole
// degrees) about the centre, snapped to the grid: the selected elements, the
// texts on their pins and the selected texts. *bounds (and the selection's
// rectangles) become the new selection bounds; the editor is modified and
// the turn recorded for Undo. Nothing for step 1 with no angle.
void TurnEditorSelection(FootprintEditorRecord* editor, Rect* bounds, int16_t step, int16_t angle, Point centre);
// The rotation cell of the current channel lit (1..6; out of range becomes 1).
int16_t EditorChannelRotation();
