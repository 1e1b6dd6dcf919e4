// The footprint editor's one-level undo: a move of the selection records the
// offset that takes it back, a turn its centre and the turn back, a side
// exchange the centre of its mirror; Undo replays that, which records its
// own reverse (so Undo and Redo alternate under one command). The arrow keys
// nudge the selection through the same record.
//
//   UndoParameters p{};
//   p.point = step;                              // the offset applied
//   RecordEditorUndo(editor, kUndoMove, p);      // the record holds -step
//   UndoEditorOperation(kFootprintWindowKind);   // moves the selection by -step
#pragma once

#include <cstdint>

#include "board/editing/state/Undo.h"
#include "board/footprints/editor/FootprintEditorRecord.h"

// Records an operation of the editor: a move passes the offset it applied, a
// turn its centre, step and angle, a side exchange its mirror's centre.
// The record then holds the reverse; when its block cannot be had the
// previous record stays.
void RecordEditorUndo(FootprintEditorRecord* editor, int16_t kind, const UndoParameters& parameters);
// Replays gFootprintEditor's record (window kind 265): nothing when nothing
// is recorded or for another kind.
void UndoEditorOperation(int16_t windowKind);
// Empties the record and frees its block.
void ClearEditorUndo(FootprintEditorRecord* editor);
// The kind recorded, 0 none.
int16_t PendingEditorUndoKind(const FootprintEditorRecord* editor);
// The record kept aside while something that may clear it runs, and put
// back as it was (nothing for an empty copy, or when the block cannot be
// had).
UndoRecordCopy CopyEditorUndo(const FootprintEditorRecord* editor);
void RestoreEditorUndo(FootprintEditorRecord* editor, const UndoRecordCopy& copy);
// Moves the selected elements, the pin texts of the selected pads and the
// selected texts by the offset; the selection's rectangles and handles go
// with them and the areas before and after are redrawn.
void ShiftEditorSelection(FootprintEditorRecord* editor, Point offset);
