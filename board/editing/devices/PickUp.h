// Picking up a placed device and putting it down elsewhere. The device is
// copied into a free-standing shadow that follows the cursor (tool mode 9)
// while lines run from each of its pins to the nearest other pin of the same
// net; the next click moves the device itself there with its texts, turned by
// the current library channel's rotation, removes the traces that ended on
// its pins and shows its nets' open connections as rat lines again.
//
//   Handle device = FindDeviceByReference(text);   // also "GET Device..."
//   DuplicateDevice(device);                       // tool mode 9
//   ... TrackToolCursor moves the shadow and the rat lines ...
//   PlacePickedDevice(design, click);              // or ReleasePickedDevice
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/editing/drawing/PickedDevice.h"
#include "board/editing/state/EditingState.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

// ---- GET by reference --------------------------------------------------------------------
// "GET Device": asks for a reference designator (at most 17 characters,
// starting from the last answer, kept upper-cased in lastGetReference) and
// finds the device; none for Cancel, an empty answer or no such device (the
// tool then returns to selection).
Handle GetDeviceByReference(DesignRecord* design);

// ---- The pick-up ---------------------------------------------------------------------------
// Starts the pick-up of the device of the current design: the shadow copy,
// the saved connections, tool mode 9. Nothing (and tool mode 0) for no
// device or when the copy cannot be made.
void DuplicateDevice(Handle object);
// The click of tool mode 9: the device is put down at the snapped click
// point (board units); a point outside the design area keeps it in the hand.
void PlacePickedDevice(DesignRecord* design, Point where);
// Ends a pick-up without moving anything: frees the shadow and the saved
// connections; tool mode 0, no current net or link.
void ReleasePickedDevice(DesignRecord* design);
// Erases a shown shadow (and in mode 9 the rat lines of the pins).
void ErasePickShadow(DesignRecord* design);
// Escape in tool mode 9: ErasePickShadow, then ReleasePickedDevice.
void CancelPickUp(DesignRecord* design);
// Drops the device from the hand and picks it up again, as after a change
// of the rotation.
void RestartPickUp(DesignRecord* design);

// ---- The saved connections -----------------------------------------------------------------
// Builds the record of the device's pins (none without elements). A pin whose
// link list cannot be had is reported ("You are running low on memory!") and
// left out.
Handle CopyDeviceData(Handle object);
void DisposeDeviceConnections(Handle record);
// Turns every pin position of a pin with a net about the centre by the step.
void RotateDeviceConnections(Handle record, int16_t rotation, Point centre);

// ---- Utilities > Dynamic Place ---------------------------------------------------------------
// 3721 "Get Device...", 3722 "Get Next Device...", 3723 "Get Current
// Device...", 3724 "Get UnPlaced Device..." for a design window; true when the
// id is one of them.
bool DynamicPlaceCommand(int16_t windowKind, int16_t id);

// The design area's click of tool mode 9 (the zoom tool not armed): the
// device is put down at the click (PlacePickedDevice); false for every other
// click, which goes on to the tools.
bool PutDownClick(DesignRecord* design, const WindowMessage* message);
