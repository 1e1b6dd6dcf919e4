// What the click tools' files share: the footprint's elements, the editor
// window as the port, its grid snap and its drag loop, the read-outs of the
// information palette and the editor's undo record.
#pragma once

#include <cstdint>
#include <vector>

#include "board/database/records/DesignRecords.h"
#include "board/editing/selection/Dragging.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "platform/core/Types.h"

namespace editor_tools {

// The footprint object, none until it has an element.
DesignObject* Object(FootprintEditorRecord* editor);
// Elements the object's block really holds (its count, never more).
int32_t ElementCount(FootprintEditorRecord* editor);
// Element index (1-based); null outside the block. The address holds until
// the block is resized.
DesignElement* Element(FootprintEditorRecord* editor, int32_t index);
// The current element, or null.
DesignElement* CurrentElement(FootprintEditorRecord* editor);

// The editor's main pane becomes the port.
void Focus(FootprintEditorRecord* editor);
// Invalidates the area (when not empty) in the main pane.
void Invalidate(FootprintEditorRecord* editor, const Rect& area);
// Rounds the point to the editor's grid while its snap is on.
void Snap(FootprintEditorRecord* editor, Point* point);
// The drag loop's window: snapped to the editor's grid, scrolling with the
// frame animation held, the editor marked modified when a drag ends moved.
DragWindow DragWindowOf(FootprintEditorRecord* editor, bool snapped);
// Frames the rectangle in the selection frame's pattern (the drag loops draw
// it in XOR, so a second call takes it away).
void FrameInFramePattern(FootprintEditorRecord* editor, const Rect& r);
// The same rectangle moved by the offset, as the drag loops' outline.
void FrameMovedBy(FootprintEditorRecord* editor, const Rect& start, Point by);

// Whether an element or text layer can be hit: in the layers, and on the
// current layer unless the click is for all layers.
bool Candidate(FootprintEditorRecord* editor, int16_t layer, const uint8_t* layers, bool allLayers);
// Whether two rectangles meet (sides included, so a line's flat bounds count).
bool Meets(const Rect& a, const Rect& b);
// An element drawn in the editor's display table.
void DrawElement(FootprintEditorRecord* editor, const DesignElement& element, bool selected, bool xorMode);
// Inverts a text's bounds (its selection mark); a second call removes it.
void InvertText(FootprintEditorRecord* editor, const Rect& bounds);

// The coordinate read-out shows a point (h, v as the palette shows them).
void ShowCoordinates(Point point);

// What is selected: the elements (by index) and the texts taken, in order.
// A move, turn or side exchange of the selection, and so its undo, takes these.
struct EditorSelectionPrint {
  std::vector<int32_t> elements;
  std::vector<const TextRecord*> texts;
  bool operator==(const EditorSelectionPrint&) const = default;
};
EditorSelectionPrint SelectedInEditor(FootprintEditorRecord* editor);

// The editor's undo record: a move by the offset, and the record emptied.
void RecordMove(FootprintEditorRecord* editor, Point offset);
void ClearUndo(FootprintEditorRecord* editor);

// Kinds with pin labels that move with them.
bool CarriesPinLabels(int16_t kind);
// Element index moves by the offset; a pad takes its pin labels along,
// except those that move as texts of their own (they would move twice).
void MoveElementWithLabels(FootprintEditorRecord* editor, int32_t index, Point offset, Rect* oldArea, Rect* newArea);

}  // namespace editor_tools
