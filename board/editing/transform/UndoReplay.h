// The replaying half of the one-level undo of a design window: the record
// (board/editing/state/Undo.h) is taken back by a move, rotation or side
// exchange, which records its own reverse in turn.
#pragma once

#include <cstdint>

// Replays the design's undo record (window kind 264; the design's window is
// brought to the front first). Nothing when nothing is recorded.
void UndoLastOperation(int16_t windowKind);
