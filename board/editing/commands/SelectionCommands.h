// The Edit menu's commands on the selection of a design window, reached by
// their command ids through the command dispatcher: Undo (2301), "Select All
// Visible Layers" (2307), "Rotate Selected" (2317), "Move to other side"
// (2318), the "Align Selected" submenu (2331 to 2334) and "Pin Labels..."
// (2343). The whole Edit menu handler calls DoSelectionCommand for these ids;
// until it is there, InstallSelectionCommands puts a handler of the Edit
// group in place that answers them (and leaves the other ids of the group to
// the standard handling).
//
//   DoMenuCommandId(window, 2317);  // rotates the selection by the channel's step
//
// InstallSelectionCommands also points the connectivity engine's element hit
// test and the shell's scrap disposal at the editing code.
#pragma once

#include <cstdint>

enum : uint16_t {
  kUndoCommand = 2301,
  kSelectAllCommand = 2307,
  kRotateSelectedCommand = 2317,
  kOtherSideCommand = 2318,
  kAlignDeviceToGridCommand = 2331,
  kAlignDeviceToPointCommand = 2332,
  kAlignAreaToGridCommand = 2333,
  kAlignAreaToPointCommand = 2334,
  kPinLabelsCommand = 2343,
};

// 1 when the id is one of the commands above (whatever it did), else 0.
uint8_t DoSelectionCommand(int16_t windowKind, uint16_t id, bool shiftDown);
// The hooks and the Edit group's handler (when the group has none yet).
void InstallSelectionCommands();
