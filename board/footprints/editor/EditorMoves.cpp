/*
 * Moves the parts of a footprint in the editor and runs the edit commands that align them to the
 * grid or to a typed point. DoEditorEditCommand picks the routine, which works out one offset and
 * hands it to MoveOneElement or MoveWholeSelection. Both erase the handles, shift the data,
 * invalidate the old and new areas and mark the editor modified, and a zero offset ends them
 * before any of that. The install routine at the end connects these commands to the editing code
 * through its hooks.
 */
#include <algorithm>
#include <vector>

#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/dialogs/ElementParametersDialog.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/editor/EditorLayoutCommands.h"
#include "board/footprints/editor/EditorSideExchange.h"
#include "board/footprints/editor/EditorTools.h"
#include "board/footprints/editor/EditorToolsInternal.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"

using namespace editor_tools;

namespace {

enum : uint16_t { kGraphicCommand = 2341 };

// Texts that move as texts of their own: picked ones, and selected texts of
// the footprint as a whole.
bool MovesAsText(const TextRecord* t) {
  // A text of a pin that has only kTextSelected set does not count here; it follows its pin's
  // element instead.
  return TextFlag(t, kTextSelected2) || (TextFlag(t, kTextSelected) && t->stored.pinNode < 0);
}

// The old area takes the bounds before the shift and the new area those after it. Either pointer
// may be null, and both may name one rectangle, which then covers the two positions.
void MoveText(TextRecord* t, Point offset, Rect* oldArea, Rect* newArea) {
  if (oldArea) AddToBounds(oldArea, t->stored.bounds);
  OffsetRect(&t->stored.bounds, offset.h, offset.v);
  if (newArea) AddToBounds(newArea, t->stored.bounds);
}

}  // namespace

namespace editor_tools {

void MoveElementWithLabels(FootprintEditorRecord* editor, int32_t index, Point offset, Rect* oldArea, Rect* newArea) {
  DesignObject* o = Object(editor);
  const DesignElement* e = Element(editor, index);
  if (!o || !e) return;
  // Copied before the move, so the label pass below does not read through the element pointer
  // again.
  const int16_t kind = e->kind, pin = e->pinIndex;
  OffsetLoadedElement(offset, o->elements, index, oldArea, newArea);
  if (!CarriesPinLabels(kind)) return;
  // Texts that move on their own are left out because the text pass of MoveParts shifts them;
  // taking them here too would move them twice.
  for (TextRecord* t = editor->textListHead; t; t = t->next)
    if (t->stored.pinNode == pin && !MovesAsText(t)) MoveText(t, offset, oldArea, newArea);
}

}  // namespace editor_tools

namespace {

// Moves the elements the filter takes and the texts of the text filter.
template <typename ElementFilter, typename TextFilter>
void MoveParts(FootprintEditorRecord* editor, Point offset, ElementFilter takeElement, TextFilter takeText,
               Rect* oldArea, Rect* newArea) {
  const int32_t n = ElementCount(editor);
  for (int32_t i = 1; i <= n; ++i)
    if (takeElement(*Element(editor, i))) MoveElementWithLabels(editor, i, offset, oldArea, newArea);
  for (TextRecord* t = editor->textListHead; t; t = t->next)
    if (takeText(t)) MoveText(t, offset, oldArea, newArea);
}

bool IsSelected(const DesignElement& e) { return BitTst(e.flags, kElementSelectedBit); }

// The difference is narrowed to 16 bits, which holds it as long as both coordinates lie between 0
// and 32000.
Point Minus(Point a, Point b) { return Point{int16_t(a.v - b.v), int16_t(a.h - b.h)}; }

// The offset that puts the point on the grid: minus its remainders.
Point GridOffset(FootprintEditorRecord* editor, Point p) {
  // Only the low 16 bits of the step count, read as signed: 40000 becomes -25536, fails the test
  // below and gives a zero offset, so nothing moves.
  const int32_t step = int16_t(editor->gridStep & 0xFFFF);
  if (step < 1) return Point{0, 0};
  return Point{int16_t(-GridRemainder(p.v, step)), int16_t(-GridRemainder(p.h, step))};
}

void MoveOneElement(FootprintEditorRecord* editor, int32_t index, Point offset) {
  if (offset.h == 0 && offset.v == 0) return;
  Rect before = kEmptyBounds, after = kEmptyBounds;
  // The handles must go while the element is still at its old place, since they are positioned by
  // it.
  EraseElementHandles(editor);
  MoveElementWithLabels(editor, index, offset, &before, &after);
  Invalidate(editor, OutsetRect(before, 10));
  Invalidate(editor, OutsetRect(after, 10));
  SetEditorModified(editor, true);
  if (editor->currentElement == index) PlaceElementHandles(editor);
}

void MoveWholeSelection(FootprintEditorRecord* editor, Point offset) {
  if (offset.h == 0 && offset.v == 0) return;
  Rect before = kEmptyBounds, after = kEmptyBounds;
  EraseElementHandles(editor);
  MoveEditorSelection(editor, offset, &before, &after);
  // MoveEditorSelection shifts the selection frame but not these bounds. They have to follow here,
  // because the area commands take their starting corner from them.
  OffsetRect(&editor->selectionBounds, offset.h, offset.v);
  Invalidate(editor, OutsetRect(before, 10));
  Invalidate(editor, OutsetRect(after, 10));
  SetEditorModified(editor, true);
  PlaceElementHandles(editor);
}

void GraphicCommand(FootprintEditorRecord* editor) {
  DesignElement* e = CurrentElement(editor);
  if (!e) return;
  EraseElementHandles(editor);
  // A copy, because the dialog can change the element; the redraw needs the old extent as well as
  // the new one.
  const Rect before = e->bounds;
  if (EditElementParameters(editor->elementDrawStyle, editor->footprintObject, editor->currentElement)) {
    Rect area = before;
    if (const DesignElement* now = CurrentElement(editor)) AddToBounds(&area, now->bounds);
    Invalidate(editor, OutsetRect(area, 50));
    HideElementInfo(editor);
    SetEditorModified(editor, true);
  }
  // Reached whether or not the dialog was accepted, since the handles were erased before it
  // opened.
  PlaceElementHandles(editor);
}

uint8_t EditCommandOfFrontEditor(uint16_t id) {
  FootprintEditorRecord* editor = GetFootprintEditorOfWindow(FrontWindow());
  if (!editor) editor = gFootprintEditor;
  return DoEditorEditCommand(editor, id);
}

}  // namespace

// Shifts the data and the frame only. Redrawing, the selection bounds and the modified mark are
// left to the caller.
void MoveEditorSelection(FootprintEditorRecord* editor, Point offset, Rect* oldArea, Rect* newArea) {
  if (!editor) return;
  RecordMove(editor, offset);
  MoveParts(editor, offset, IsSelected, MovesAsText, oldArea, newArea);
  OffsetRect(&editor->selectionFrame, offset.h, offset.v);
}

// With all set, unselected elements and texts with a negative pinNode move too. One rectangle
// collects old and new positions for a single redraw; marking the editor modified is the caller's
// part.
void OffsetEditorElements(FootprintEditorRecord* editor, Point offset, bool all) {
  if (!editor) return;
  Rect area = kEmptyBounds;
  MoveParts(
      editor, offset, [all](const DesignElement& e) { return all || IsSelected(e); },
      [all](const TextRecord* t) { return MovesAsText(t) || (all && t->stored.pinNode < 0); }, &area, &area);
  Invalidate(editor, OutsetRect(area, 6));
}

// ---- "Align Selected" ----------------------------------------------------------------------------

void SnapEditorElementToGrid(FootprintEditorRecord* editor, int32_t index) {
  const DesignElement* e = Element(editor, index);
  if (!e) return;
  MoveOneElement(editor, index, GridOffset(editor, e->point));
}

void SnapEditorSelectionToGrid(FootprintEditorRecord* editor) {
  if (!ConfirmAlert("This operation can not be undone!! Do you wish to continue?", "YES", "NO")) return;
  const int32_t n = ElementCount(editor);
  std::vector<int32_t> marked;
  for (int32_t i = 1; i <= n; ++i) {
    DesignElement* e = Element(editor, i);
    if (!IsSelected(*e)) continue;
    // The grid mark stands in for the selected bit, so that during each move below just the
    // element being snapped is selected. The last loop turns the marks back into the selection.
    BitSet(e->flags, kElementGridMarkBit);
    BitClr(e->flags, kElementSelectedBit);
    marked.push_back(i);
  }
  // Each element moves by its own remainder, alone.
  for (int32_t i : marked) {
    // Elements are looked up again by index for each step. As the offsets differ, the spacing
    // between elements can change, unlike in SnapEditorAreaToGrid.
    BitSet(Element(editor, i)->flags, kElementSelectedBit);
    SnapEditorElementToGrid(editor, i);
    BitClr(Element(editor, i)->flags, kElementSelectedBit);
  }
  for (int32_t i : marked) {
    DesignElement* e = Element(editor, i);
    BitSet(e->flags, kElementSelectedBit);
    BitClr(e->flags, kElementGridMarkBit);
  }
}

void MoveEditorElementToPoint(FootprintEditorRecord* editor, int32_t index) {
  const DesignElement* e = Element(editor, index);
  if (!e) return;
  const Point from = e->point;
  // The dialog starts from the present position, so leaving it unchanged gives a zero offset and
  // no move. From h 250, entering 300 moves the element by 50.
  Point to = from;
  AskHorzVertValues(0, 31000, &to);
  MoveOneElement(editor, index, Minus(to, from));
}

void SnapEditorAreaToGrid(FootprintEditorRecord* editor) {
  if (EmptyRect(&editor->selectionBounds)) return;
  const Rect& r = editor->selectionBounds;
  // The top-left corner of the selection decides one offset for everything selected, so the parts
  // keep their distances.
  MoveWholeSelection(editor, GridOffset(editor, Point{r.top, r.left}));
}

void MoveEditorAreaToPoint(FootprintEditorRecord* editor) {
  if (EmptyRect(&editor->selectionBounds)) return;
  const Point from{editor->selectionBounds.top, editor->selectionBounds.left};
  Point to = from;
  AskHorzVertValues(0, 32000, &to);
  MoveWholeSelection(editor, Minus(to, from));
}

// Returns 0 for a command that is not handled here and 1 for one that is, even when there is no
// editor to act on.
uint8_t DoEditorEditCommand(FootprintEditorRecord* editor, uint16_t id) {
  switch (id) {
    case kAlignDeviceToGridCommand:
    case kAlignDeviceToPointCommand:
    case kAlignAreaToGridCommand:
    case kAlignAreaToPointCommand:
    case kGraphicCommand:
    case kPinLabelsCommand:
    case kOtherSideCommand:
      break;
    default:
      return 0;
  }
  if (!editor) return 1;
  switch (id) {
    case kOtherSideCommand:
      ExchangeEditorSides(editor, nullptr);
      break;
    case kAlignDeviceToGridCommand:
      // A single current element snaps without the confirmation; several selected ones, or no
      // current element, go through the routine that asks first.
      if (editor->selectedCount < 2 && CurrentElement(editor))
        SnapEditorElementToGrid(editor, editor->currentElement);
      else
        SnapEditorSelectionToGrid(editor);
      break;
    case kAlignDeviceToPointCommand:
      if (CurrentElement(editor)) MoveEditorElementToPoint(editor, editor->currentElement);
      break;
    case kAlignAreaToGridCommand:
      SnapEditorAreaToGrid(editor);
      break;
    case kAlignAreaToPointCommand:
      MoveEditorAreaToPoint(editor);
      break;
    case kGraphicCommand:
      GraphicCommand(editor);
      // Returns past the HideElementInfo below, as GraphicCommand hides the info itself, and only
      // after an accepted change.
      return 1;
    case kPinLabelsCommand: {
      const DesignElement* e = CurrentElement(editor);
      if (e && IsElementLayered(e->kind)) {
        if (RepairPinNumberText(editor->footprintObject, editor->currentElement, kFootprintWindowKind))
          SetEditorModified(editor, true);
      }
      return 1;
    }
  }
  HideElementInfo(editor);
  return 1;
}

void InstallFootprintEditorTools() {
  InstallEditorLayoutCommands();
  gBoardEditingHooks.footprintEditCommand = EditCommandOfFrontEditor;
  gBoardEditingHooks.selectAllInEditor = SelectAllInEditor;
}
