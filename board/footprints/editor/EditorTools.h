// What a click in the footprint editor's content does, by tool: the pointer
// tool selects elements and texts by click or rubber band, drags the
// selection inside its frame or the current element on its own, and resizes
// the current element by its two handles; the text tool opens an entry field
// or turns a label back into one; the create tool hands the click to
// creation by tool. Beside them the moves the Edit menu's "Align Selected"
// commands make, Graphic... and Pin Labels... on the current element, and
// the marching frame round a multiple selection.
//
//   FootprintEditorClick(editor, message);     // the window's mouse down
//   OffsetEditorElements(editor, offset, true);  // the whole footprint moves
//
// The selection lives in the records' own flags (element flag bit 0, text
// flag bits 0 and 7) and in the editor's selection fields. Every routine
// works on the record it is given; the window is the port they draw in.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/footprints/editor/EditorTextEntry.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

// Element flag bits the tools use (kit numbering).
enum : int32_t {
  kElementSelectedBit = 0,
  kElementResizeOutlineBit = 2,  // the content drawing adds the resize outline
  kElementGridMarkBit = 10,      // a temporary mark of the snap to the grid
};

// When the last pointer click was (its point is the shell's gLastClickPoint;
// the click's modifier word is the design window's gClickModifiers).
extern uint32_t gLastClickTick;

// ---- Clicks ------------------------------------------------------------------------------------
// A mouse down or double click in the content, by the editor's tool mode.
void FootprintEditorClick(FootprintEditorRecord* editor, const WindowMessage* message);
// The pointer tool; 1 when a rubber band selected something.
uint8_t EditorPointerClick(FootprintEditorRecord* editor, const WindowMessage* message, const uint8_t* layers);
// The pointer tool's text pick (and drag); 1 when a text was picked or
// highlighted.
uint8_t PickEditorText(FootprintEditorRecord* editor, const WindowMessage* message, const uint8_t* layers);
// The create tool: what the current tool makes, from the click (a drag
// follows the mouse).
void EditorCreateClick(FootprintEditorRecord* editor, const WindowMessage* message);
// The text tool (mode 1).
void EditorTextClick(FootprintEditorRecord* editor, const WindowMessage* message);

// ---- Selection -----------------------------------------------------------------------------------
// The element under the point is selected (toggled with toggle) after
// everything else was deselected; it becomes current and the selection
// bounds are its bounds. *count is the running count of selected items.
void HitTestEditorElements(FootprintEditorRecord* editor, Point point, const uint8_t* layers, int16_t* count,
                           bool toggle, uint8_t* found);
// Element index (1-based) becomes current and selected (with toggle, a
// selected one is deselected instead).
void SelectEditorElement(FootprintEditorRecord* editor, int32_t index, int16_t* count, bool toggle, uint8_t* found);
// Selects what the band in bandBounds takes: elements it meets (frames and
// ovals of kinds 8 and 17 only when it holds both their corners), and the
// labels (pinNode -1) it meets, or with Ctrl only the texts, every one.
void SelectEditorElementsInBand(FootprintEditorRecord* editor, const uint8_t* layers, bool ctrl, int16_t* count,
                                bool toggle, uint8_t* found);
// The first element under the point on the current layer becomes current,
// nothing is selected; 1 when there is one.
uint8_t FindEditorElementAt(FootprintEditorRecord* editor, const uint8_t* layers, Point point);
// The first shown text whose bounds grown by margin hold the point.
TextRecord* FindEditorTextAt(TextRecord* firstText, Point point, int16_t margin);
// Nothing selected, no current element or text, no handles, no frame.
void DeselectAllInEditor(FootprintEditorRecord* editor);
// The union of the selected elements' and selected texts' bounds (empty
// bounds when nothing is selected).
Rect EditorSelectionBounds(FootprintEditorRecord* editor);
// Edit > "Select All Visible Layers" in gFootprintEditor: mode 1 every element
// and reference text on a visible layer, 2 (Shift) every visible text, 0
// (Ctrl and Shift) every element and reference text on any layer.
void SelectAllInEditor(int16_t mode);

// ---- Handles and resizing --------------------------------------------------------------------------
// Which handle of the current element is dragged.
enum : int16_t { kHandleA = 0, kHandleB = 1 };
// The two handles round the current element (empty for kinds without them).
void PlaceElementHandles(FootprintEditorRecord* editor);
void DrawElementHandles(FootprintEditorRecord* editor, bool xorMode);
// Invalidates the element and its handles and empties them.
void EraseElementHandles(FootprintEditorRecord* editor);
// The drag of a handle that holds the point (a mouse down).
void ResizeElementByHandle(FootprintEditorRecord* editor, Point point);
// The parameter change of one step of a handle drag by (dh, dv) (offset is
// (v, h)), with the new bounds; kinds without handles keep everything.
void ResizeElementStep(DesignElement* element, int16_t handle, Point offset);
// The outline of the element being resized between the resizeOutline points.
void DrawResizeOutline(FootprintEditorRecord* editor);

// ---- Moves ---------------------------------------------------------------------------------------
// The selection moves by the offset (recorded for undo); what was and is now
// covered goes into the two areas.
void MoveEditorSelection(FootprintEditorRecord* editor, Point offset, Rect* oldArea, Rect* newArea);
// The selected elements (every element with all) and their pin labels move,
// with the selected texts (with all, every footprint text too).
void OffsetEditorElements(FootprintEditorRecord* editor, Point offset, bool all);

// ---- "Align Selected" --------------------------------------------------------------------------
// A grid step below 1 aligns nothing: every point already lies on such a
// grid, so nothing moves.
void SnapEditorElementToGrid(FootprintEditorRecord* editor, int32_t index);
void SnapEditorSelectionToGrid(FootprintEditorRecord* editor);
void MoveEditorElementToPoint(FootprintEditorRecord* editor, int32_t index);
void SnapEditorAreaToGrid(FootprintEditorRecord* editor);
void MoveEditorAreaToPoint(FootprintEditorRecord* editor);
// The Edit menu commands the editor takes when it is in front: 2331-2334,
// Graphic... (2341) and Pin Labels... (2343). 1 when handled.
uint8_t DoEditorEditCommand(FootprintEditorRecord* editor, uint16_t id);

// ---- The selection frame -------------------------------------------------------------------------
void DrawEditorFrame(FootprintEditorRecord* editor, bool advance);
void EraseEditorFrame(FootprintEditorRecord* editor);
void EndEditorFrameAnimation(FootprintEditorRecord* editor);
