// What a click of the selection tool selects in a design window: objects
// (devices and named areas) by their elements, free texts, and the ties
// (vias and pins) that move with them; the rubber band, Shift to toggle and
// extend, the text pick and drag, Select All, and the object lookup of a
// double click.
//
// The selection lives in the records' own flags (object flag bit 0, text
// flag bits 0 and 7, tie flag bit 0) and in the design's selection fields
// (selectionBounds, selectionFrame, selectedCount, selectedTextCount, the
// frame's phase and pattern); there is no separate list. Dragging and moving
// what is selected is MoveSelection.h's and Dragging.h's.
//
//   SelectionContext context = NewSelectionContext(design, clickPoint);
//   HitTestObjects(true, &context);           // a plain click
//   if (!context.found) ...                   // a rubber band: SelectObjectsInBand
//
// A candidate element, text or tie lies on a visible layer, and on the
// current layer unless the click asks for all layers.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "kit/StringPool.h"
#include "platform/core/Types.h"

// Set for a click whose modifier word is not zero: elements, texts and ties
// on every visible layer are candidates, not only those on the current layer.
extern uint8_t gAllLayersClick;
// Shift and Ctrl as they were held at the click being handled (read from the
// click, so that a drag's tracking is the first to look at the mouse).
extern uint8_t gClickShift;
extern uint8_t gClickCtrl;

// What one click of the selection tool works with.
struct SelectionContext {
  uint8_t found;      // something was hit or selected
  Point clickPoint;   // design coordinates
  Handle object;      // the object being examined
  Handle elements;    // its elements
  uint8_t ctrlDown;   // objects are not picked or banded
  uint8_t shiftDown;  // toggle and extend instead of replace
  uint8_t allLayers;  // copy of gAllLayersClick
  StringPool labelPool;
  Rect redrawRect;      // what must be redrawn; starts as the selection bounds
  int16_t count;        // running count of selected items (starts at selectedCount)
  uint8_t drawStyle;    // the design's element drawing style
  uint8_t hitInObject;  // an element of the current object was hit
};
// A context for the current design: Ctrl and Shift of the click, its
// all-layers state, the counts of the design.
SelectionContext NewSelectionContext(DesignRecord* design, Point clickPoint);

// Whether an element, text or tie layer is a candidate of the click.
bool IsSelectableLayer(DesignRecord* design, int16_t layer, bool allLayers);

// Picks the object under the click point and selects it: the first object in
// list order one of whose elements (walked last to first) is hit. With
// clearFirst the selection is cleared first (Shift keeps it). Sets the
// design's current object and element.
void HitTestObjects(bool clearFirst, SelectionContext* context);
// Selects (with Shift toggles) the context's object and redraws it; the
// design is not marked changed.
void SelectHitObject(int32_t elementIndex, SelectionContext* context);
// Unions the current object's bounds outset by 11 into the rectangle.
void AddCurrentObjectBounds(Rect* rect);
// Selects what the band in the design's selectionBounds touches: objects by
// their elements (frames and ovals only when the whole object is inside),
// the ties inside it on the current layer (when an object was selected), and
// the texts it meets.
void SelectObjectsInBand(SelectionContext* context);
// Picks the first text under the point and selects and drags it (Ctrl and
// Shift held: turns it a quarter turn instead). 1 when a text was picked and
// dragged or turned.
uint8_t HitOrDragText(DesignRecord* design, Point clickPoint, bool clearFirst);
// The double click's lookup: the last object in list order with an element
// under the point becomes the current object, without selecting it.
uint8_t FindObjectAtPoint(Point clickPoint);
// Edit > "Select All Visible Layers" (mode 1; 2 with Shift alone: every
// visible text for moving; 0 with Ctrl and Shift: objects and ties on any
// layer). The footprint editor's case (kind 265) is the editor's own, through
// the hook its tools install.
void SelectAllVisible(int16_t windowKind, int16_t mode);

// The layer test of Select All: mode 0 takes every set; otherwise a set with
// a layer in the mask.
struct LayerFilter {
  int16_t mode;
  const uint8_t* mask;  // 4 bytes, layer n is bit n - 1
};
bool LayerSetIsSelectable(uint32_t layerSet, const LayerFilter& filter);

// ---- The scrap document's share of the selection --------------------------------------------
// Something Copy can take is selected (the scrap's hasSelection), and the
// point Paste measures from (its reference point).
void SetScrapSelection(DesignRecord* design, bool hasSelection);
void SetScrapReferencePoint(Point point);
// A click of the selection tool happened since the last Copy, Cut or Paste.
void NoteSelectionToolClick();
