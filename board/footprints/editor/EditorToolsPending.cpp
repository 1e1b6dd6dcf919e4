/*
 * Flags the editor's undo record as filled with the given kind but without a parameter block, and
 * empties it again on request.
 */
#include "board/footprints/editor/EditorToolsPending.h"
void RecordEditorUndo(FootprintEditorRecord* editor, int16_t kind, const UndoParameters& p) {
  if (!editor) return;
  editor->undoRecord.flag = 1;
  editor->undoRecord.kind = kind;
  editor->undoRecord.parameters = 0;
  (void)p;
}
void ClearEditorUndoRecord(FootprintEditorRecord* editor) {
  if (editor) editor->undoRecord = EditorUndoRecord{};
}
void MarkFootprintElementsAll() {}
void MarkFootprintElementsUsed() {}
