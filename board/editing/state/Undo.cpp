/*
 * Keeps one operation per design, stored as the reverse that takes it back. RecordUndo writes it
 * for the current design, and CopyUndoRecord with RestoreUndoRecord carry it past code that may
 * clear it. The kind and pending flag sit in the undo record itself, the parameters in a separate
 * handle reused until ClearUndoRecord frees it.
 */
#include "board/editing/state/Undo.h"

#include <cstring>

#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/FailureFrames.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Windows.h"

namespace {

UndoRecord& RecordOf(DesignRecord* design) { return EditState(design)->undo; }

// The parameter block, made on first use; 0 when it cannot be had.
Handle ParameterBlock(DesignRecord* design) {
  UndoRecord& undo = RecordOf(design);
  Handle block = Handle(undo.undoParameters);
  if (IsValidHandle(block)) return block;
  block = NewHandleInZone(gApplicationZone, sizeof(UndoParameters), true);
  undo.undoParameters = int32_t(block);
  return block;
}

}  // namespace

int16_t InverseRotationStep(int16_t step) {
  if (step == kRotateQuarter) return kRotateQuarterBack;
  if (step == kRotateQuarterBack) return kRotateQuarter;
  return step;
}

void RecordUndo(int16_t kind, const UndoParameters& parameters) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  if (kind == kUndoMove || kind == kUndoRotation || kind == kUndoSideExchange) {
    Handle block = ParameterBlock(design);
    if (!block) return;
    auto* p = HandleAs<UndoParameters>(block);
    if (kind == kUndoMove) {
      // A move is stored negated: an offset of v 10, h -25 is kept as v -10, h 25.
      p->point = Point{int16_t(-parameters.point.v), int16_t(-parameters.point.h)};
    } else if (kind == kUndoRotation) {
      p->point = parameters.point;
      // Step and angle are both reversed about the same centre: step 2 with angle 90 is kept as
      // step 4 with angle -90.
      p->step = InverseRotationStep(parameters.step);
      p->angle = int16_t(-parameters.angle);
    } else {
      p->point = parameters.point;
    }
  }
  UndoRecord& undo = RecordOf(design);
  undo.undoKind = kind;
  undo.undoPending = 1;
}

bool GetUndoParameters(DesignRecord* design, UndoParameters* parameters) {
  if (!design || !parameters) return false;
  Handle block = Handle(RecordOf(design).undoParameters);
  if (!IsValidHandle(block)) return false;
  std::memcpy(parameters, HandleData(block), sizeof *parameters);
  return true;
}

UndoRecordCopy CopyUndoRecord(DesignRecord* design) {
  UndoRecordCopy copy;
  copy.kind = PendingUndoKind(design);
  // A kind whose parameters cannot be read is copied as none, so restoring it later changes
  // nothing.
  if (copy.kind != kUndoNone && !GetUndoParameters(design, &copy.parameters)) copy.kind = kUndoNone;
  return copy;
}

void RestoreUndoRecord(DesignRecord* design, const UndoRecordCopy& copy) {
  if (!design || copy.kind == kUndoNone) return;
  Handle block = ParameterBlock(design);
  if (!block) return;
  // The copy already holds the reverse, so it goes in as it stands; passing it through RecordUndo
  // would negate a move's offset again.
  std::memcpy(HandleData(block), &copy.parameters, sizeof copy.parameters);
  UndoRecord& undo = RecordOf(design);
  undo.undoKind = copy.kind;
  undo.undoPending = 1;
}

void ClearUndoRecord(DesignRecord* design) {
  if (!design) return;
  UndoRecord& undo = RecordOf(design);
  Handle block = Handle(undo.undoParameters);
  if (IsValidHandle(block)) DisposeHandle(block);
  // Zeroed so that the next ParameterBlock call makes a new block instead of testing a handle
  // already freed.
  undo.undoParameters = 0;
  undo.undoKind = kUndoNone;
  undo.undoPending = 0;
}

int16_t PendingUndoKind(DesignRecord* design) {
  if (!design || !RecordOf(design).undoPending) return kUndoNone;
  return RecordOf(design).undoKind;
}

const char* UndoCommandTitle(DesignRecord* design) {
  switch (PendingUndoKind(design)) {
    case kUndoMove:
      return "Undo Move";
    case kUndoRotation:
      return "Undo Rotate";
    case kUndoSideExchange:
      return "Undo Side Exchange";
    default:
      return "Undo";
  }
}
