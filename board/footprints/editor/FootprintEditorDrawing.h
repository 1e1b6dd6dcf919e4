// What the footprint editor's window draws: its content (the display grid,
// the layers from 32 down with the current layer last, so that it lies on
// top, the handles and the selection frame), its rulers, the flashing of the
// selection and the pacing of the frame, and the areas it invalidates.
#pragma once

#include "board/footprints/editor/FootprintEditorRecord.h"

// The update of a pane of the editor window (the port is the pane's).
void DrawEditorPane(FootprintEditorRecord* editor, int16_t pane);
// The main pane: nothing while drawing is suspended.
void DrawFootprintEditorContent(FootprintEditorRecord* editor);
void DrawFootprintEditorGrid(FootprintEditorRecord* editor);
// What of the footprint meets the editor's selection bounds, into the
// current port as a picture for other programs: layers 32 down to 1 of the
// visible ones, elements and shown texts, none drawn as selected.
void DrawFootprintToPicture(FootprintEditorRecord* editor);
// The selected elements and texts in the next rainbow colour, at most every
// 9 ticks.
void FlashEditorSelection(FootprintEditorRecord* editor);
// The idle step of the selection frame: erased when it is no longer shown,
// advanced one phase every 5 ticks while it is.
void StepEditorFrame(FootprintEditorRecord* editor);
// The port's background for the colour mode.
void SetEditorBackground(FootprintEditorRecord* editor);
uint32_t EditorBackgroundColour(const FootprintEditorRecord* editor);
// Invalidates an area of the content (outset to take in pen widths), or all
// of the window with its panes.
void InvalidateEditorArea(FootprintEditorRecord* editor, const Rect& area);
void InvalidateWholeEditor(FootprintEditorRecord* editor);
// Adds a rectangle to an area; empty rectangles (and an empty area) are
// left out rather than stretching the area to the origin.
void AddToArea(Rect* area, const Rect& r);
// The order the layers are drawn in: 32 down to 1 without the current
// layer, then the current layer.
void EditorLayerOrder(int16_t currentLayer, int16_t order[32]);
