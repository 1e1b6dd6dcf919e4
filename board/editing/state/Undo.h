// The recording half of the one-level undo of a design window: the last move
// of the selection, the last rotation or the last side exchange records how
// to take itself back in the design's undo record. The replay
// (board/editing/transform/UndoReplay.h) is itself a move, rotation or side
// exchange and records its own reverse, so a second Undo does the operation
// again (Undo and Redo alternate under one command).
//
//   MoveSelectionByOffset(offset, &before, &after);  // records kind 1
//   UndoLastOperation(kDesignWindowKind);            // moves back, records the redo
//
// The parameter block is a handle of the application zone made on first use
// and kept until the record is cleared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Types.h"

// Rotation steps (the library channel's rotation code holds the current one).
enum : int16_t {
  kRotateFree = 1,         // a free angle about a centre
  kRotateQuarter = 2,      // (h, v) becomes (v, -h)
  kRotateHalf = 3,         // (h, v) becomes (-h, -v)
  kRotateQuarterBack = 4,  // (h, v) becomes (-v, h)
  kMirrorLeftRight = 5,    // h becomes -h
  kMirrorTopBottom = 6,    // v becomes -v
};

enum : int16_t {
  kUndoNone = 0,
  kUndoMove = 1,
  kUndoRotation = 4,
  kUndoSideExchange = 5,
};

#pragma pack(push, 2)
// The parameter block; only the fields named are used.
struct UndoParameters {
  uint8_t reserved0[14];
  Point point;    // move: the offset that takes it back; rotation and side exchange: the centre
  int16_t step;   // rotation: the step that takes it back
  int16_t angle;  // rotation: the angle that takes it back (degrees)
};
#pragma pack(pop)
static_assert(sizeof(UndoParameters) == 22);
static_assert(offsetof(UndoParameters, point) == 14);
static_assert(offsetof(UndoParameters, step) == 18);
static_assert(offsetof(UndoParameters, angle) == 20);

// The step that takes a rotation step back: 2 and 4 exchange, the others
// (free angle, half turn, mirrors) are their own reverse.
int16_t InverseRotationStep(int16_t step);

// Records an operation of the current design: a move passes the offset it
// applied (point), a rotation its centre, step and angle, a side exchange the
// centre of the mirror that goes with it. The record then holds the reverse.
// When the parameter block cannot be made, the previous record stays.
void RecordUndo(int16_t kind, const UndoParameters& parameters);
// Empties the design's record and frees its parameter block.
void ClearUndoRecord(DesignRecord* design);
// The record's kind (0 when nothing is recorded) and the Edit menu's name of
// the Undo command for it: "Undo Move", "Undo Rotate", "Undo Side Exchange",
// otherwise "Undo".
int16_t PendingUndoKind(DesignRecord* design);
const char* UndoCommandTitle(DesignRecord* design);
// A copy of the record's parameter block; false when there is none.
bool GetUndoParameters(DesignRecord* design, UndoParameters* parameters);

// The record kept aside while something that may clear it runs, and put back
// as it was (a click that leaves the selection as it found it keeps the way
// back of the last move, rotation or side exchange).
struct UndoRecordCopy {
  int16_t kind = kUndoNone;  // none: nothing was recorded
  UndoParameters parameters{};
};
UndoRecordCopy CopyUndoRecord(DesignRecord* design);
// Makes the copy the design's record again (nothing for an empty copy, or
// when the parameter block cannot be had).
void RestoreUndoRecord(DesignRecord* design, const UndoRecordCopy& copy);
