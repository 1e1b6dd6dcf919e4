/*
 * Keeps one reversible operation for the footprint editor and replays it. Recording turns the
 * parameters of a move or turn into their opposite and stores them in a block that the editor's
 * undo record owns; undoing copies that block out, runs the matching operation and leaves the new
 * reverse in its place. Callers move the selection first and then record the offset they applied.
 * Copying and restoring carry a stored reverse past code that may clear it.
 */
#include "board/footprints/editor/EditorUndo.h"

#include <cstring>

#include "board/database/records/BoardPredicates.h"
#include "board/footprints/editor/EditorSideExchange.h"
#include "board/footprints/editor/FootprintEditorDrawing.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/footprints/editor/FootprintPalette.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Windows.h"

namespace {

// An empty rectangle stays where it is, so cleared handles at 0,0,0,0 do not become 5,5,5,5 after
// a move by 5.
void OffsetIfSet(Rect* r, Point offset) {
  if (r->right > r->left && r->bottom > r->top) OffsetRect(r, offset.h, offset.v);
}

// Whether the text is a pin text of one of the selected pads.
bool FollowsSelectedPad(const TextRecord* text, const DesignElement* e, int16_t count) {
  // Labels carry pinNode -1, so without this test one could match a pad whose pinIndex holds the
  // same value.
  if (text->stored.pinNode <= 0) return false;
  for (int16_t i = 0; i < count; ++i)
    if (BitTst(e[i].flags, 0) && IsElementLayered(e[i].kind) && e[i].pinIndex == text->stored.pinNode) return true;
  return false;
}

}  // namespace

void ShiftEditorSelection(FootprintEditorRecord* editor, Point offset) {
  if (!editor || (offset.h == 0 && offset.v == 0)) return;
  Rect before{0, 0, 0, 0}, after{0, 0, 0, 0};
  int16_t count = 0;
  DesignElement* e = EditorElements(editor, &count);
  for (int16_t i = 0; i < count; ++i) {
    if (!BitTst(e[i].flags, 0)) continue;
    // The old bounds must be added before OffsetRect changes them, or the place the element leaves
    // would not be redrawn.
    AddToArea(&before, e[i].bounds);
    e[i].point.h = int16_t(e[i].point.h + offset.h);
    e[i].point.v = int16_t(e[i].point.v + offset.v);
    OffsetRect(&e[i].bounds, offset.h, offset.v);
    AddToArea(&after, e[i].bounds);
  }
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    // One test covers both reasons to move, so a text that is selected and also belongs to a
    // selected pad moves only once.
    if (!IsTextSelected(t) && !FollowsSelectedPad(t, e, count)) continue;
    AddToArea(&before, t->stored.bounds);
    OffsetRect(&t->stored.bounds, offset.h, offset.v);
    AddToArea(&after, t->stored.bounds);
  }
  if (editor->footprintObject && IsValidHandle(editor->footprintObject)) {
    Rect all{0, 0, 0, 0};
    // The object's bounds are rebuilt from every element, selected or not, because an element that
    // stayed behind may still form an outer edge.
    for (int16_t i = 0; i < count; ++i) AddToArea(&all, e[i].bounds);
    HandleAs<DesignObject>(editor->footprintObject)->bounds = all;
  }
  for (Rect* r :
       {&editor->selectionBounds, &editor->selectionFrame, &editor->handleRects[0], &editor->handleRects[1]}) {
    AddToArea(&before, *r);
    OffsetIfSet(r, offset);
    AddToArea(&after, *r);
  }
  InvalidateEditorArea(editor, before);
  InvalidateEditorArea(editor, after);
}

namespace {

// The record's parameter block, made on first use; false when it cannot be had.
bool HaveParameterBlock(FootprintEditorRecord* editor) {
  EditorUndoRecord& r = editor->undoRecord;
  // A valid block is used again, so later recordings overwrite it until ClearEditorUndo disposes
  // of it.
  if (!r.parameters || !IsValidHandle(r.parameters))
    r.parameters = NewHandleInZone(editor->pool, sizeof(UndoParameters), true);
  return r.parameters != 0;
}

}  // namespace

void RecordEditorUndo(FootprintEditorRecord* editor, int16_t kind, const UndoParameters& parameters) {
  if (!editor || (kind != kUndoMove && kind != kUndoRotation && kind != kUndoSideExchange)) return;
  EditorUndoRecord& r = editor->undoRecord;
  if (!HaveParameterBlock(editor)) return;
  UndoParameters reverse = parameters;
  if (kind == kUndoMove) {
    // A move by h 10, v -5 is stored as h -10, v 5. A turn below keeps its centre and reverses
    // only step and angle, and a side exchange is stored unchanged because repeating it about the
    // same centre takes it back.
    reverse.point.h = int16_t(-parameters.point.h);
    reverse.point.v = int16_t(-parameters.point.v);
  } else if (kind == kUndoRotation) {
    reverse.step = InverseRotationStep(parameters.step);
    reverse.angle = int16_t(-parameters.angle);
  }
  std::memcpy(HandleData(r.parameters), &reverse, sizeof reverse);
  r.kind = kind;
  r.flag = 1;
}

void UndoEditorOperation(int16_t windowKind) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (windowKind != kFootprintWindowKind || !editor) return;
  EditorUndoRecord& r = editor->undoRecord;
  if (!r.flag || !r.parameters || !IsValidHandle(r.parameters)) return;
  UndoParameters p{};
  // The replay records into this same block, so it must work from a copy.
  std::memcpy(&p, HandleData(r.parameters), sizeof p);
  // Each replay records its own reverse, so a second Undo redoes.
  switch (r.kind) {
    case kUndoMove:
      ShiftEditorSelection(editor, p.point);
      // ShiftEditorSelection records nothing itself. After a move by 10 the block holds -10;
      // undoing shifts by -10 and records 10 for the next Undo.
      RecordEditorUndo(editor, kUndoMove, p);
      break;
    case kUndoRotation:
      TurnEditorSelection(editor, &editor->selectionBounds, p.step, p.angle, p.point);
      break;
    case kUndoSideExchange:
      ExchangeEditorSides(editor, &p.point);
      break;
    default:
      return;
  }
  SetEditorModified(editor, true);
}

void ClearEditorUndo(FootprintEditorRecord* editor) {
  if (!editor) return;
  EditorUndoRecord& r = editor->undoRecord;
  if (r.parameters && IsValidHandle(r.parameters)) DisposeHandle(r.parameters);
  // Zeroing the handle along with the flag makes the next recording allocate a new block instead
  // of reaching for the disposed one.
  r = EditorUndoRecord{0, 0, 0};
}

int16_t PendingEditorUndoKind(const FootprintEditorRecord* editor) {
  return editor && editor->undoRecord.flag ? editor->undoRecord.kind : 0;
}

UndoRecordCopy CopyEditorUndo(const FootprintEditorRecord* editor) {
  UndoRecordCopy copy;
  const Handle block = editor ? editor->undoRecord.parameters : 0;
  if (PendingEditorUndoKind(editor) == kUndoNone || !block || !IsValidHandle(block)) return copy;
  copy.kind = editor->undoRecord.kind;
  std::memcpy(&copy.parameters, HandleData(block), sizeof copy.parameters);
  return copy;
}

void RestoreEditorUndo(FootprintEditorRecord* editor, const UndoRecordCopy& copy) {
  if (!editor || copy.kind == kUndoNone || !HaveParameterBlock(editor)) return;
  EditorUndoRecord& r = editor->undoRecord;
  // The copy already holds the reverse, so it is written back directly; passing it through
  // RecordEditorUndo would negate a move a second time.
  std::memcpy(HandleData(r.parameters), &copy.parameters, sizeof copy.parameters);
  r.kind = copy.kind;
  r.flag = 1;
}
