// Stand-ins until the editor window's undo and mark routines land (removed then).
#pragma once
#include "board/editing/transform/Undo.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
void RecordEditorUndo(FootprintEditorRecord* editor, int16_t kind, const UndoParameters& parameters);
void ClearEditorUndoRecord(FootprintEditorRecord* editor);
void MarkFootprintElementsAll();
void MarkFootprintElementsUsed();
