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
#include "board/editing/state/EditingState.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

#pragma pack(push, 2)

// One pin of the picked device: where it is (moved with the shadow), its net,
// the links that started at its tie when it was picked up, and the other pins
// of its net with the nearest of them.
struct PinConnection {
  int16_t pin;          // the pin's element index (from 1); after a put-down its rat layer
  Point position;
  int32_t net;          // 0: the pin has no net
  int16_t linkCount;
  Handle links;         // int32_t link indices, each starting at the pin's tie
  int32_t tie;
  Point nearest;        // (-100, -100) until the first search
  int16_t otherCount;
  Handle others;        // Points of the net's other pins
};
static_assert(sizeof(PinConnection) == 30);

// The saved connections of the picked device.
struct DeviceConnections {
  Handle object;
  uint8_t used;  // 1 until the first nearest-pin search ran
  uint8_t reserved;
  Point point;   // where the device's datum stands (it moves with the shadow)
  int16_t pinCount;
  Handle entries;  // PinConnection entries
};
static_assert(sizeof(DeviceConnections) == 16);

// The pick-up fields of a design record.
struct DesignPickState {
  Point pickAnchor;        // the device's datum when it was picked up
  Handle pickedObject;     // 0: no pick-up
  Handle pickShadow;       // the free-standing 66-byte copy (with its own elements)
  Handle pickConnections;  // DeviceConnections, 0 none
  Handle fetchedDevice;    // the device last fetched by Dynamic Place
  Str255 lastGetReference; // the text last typed into "GET Device"
};

#pragma pack(pop)

// The block lies just before the connectivity engine's at the end of the
// editing area, on an 8-byte boundary of the record, clear of the editing
// block at its start.
constexpr size_t kPickStateOffset =
    ((offsetof(DesignRecord, editingState) + kNetStateOffset - sizeof(DesignPickState)) &
     ~size_t(7)) -
    offsetof(DesignRecord, editingState);
static_assert(kEditStateOffset + sizeof(DesignEditState) <= kPickStateOffset,
              "the pick-up block reaches the editing block");

inline DesignPickState* PickState(DesignRecord* design) {
  return reinterpret_cast<DesignPickState*>(design->editingState + kPickStateOffset);
}

// The nearest pin of a pin before the first search.
constexpr Point kNoPickPoint{-100, -100};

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
// Every pin position of a pin with a net moves by point - the record's point.
void MoveDeviceConnections(Point point, Handle record);
// Turns every pin position of a pin with a net about the centre by the step.
void RotateDeviceConnections(Handle record, int16_t rotation, Point centre);
// The nearest other pin of the net (Manhattan distance) for every pin.
void FindNearestNetPins(Handle record);
// XOR lines from every pin with a net to its nearest pin.
void DrawConnectionRatLines(Handle record);

// ---- Utilities > Dynamic Place ---------------------------------------------------------------
// 3721 "Get Device...", 3722 "Get Next Device...", 3723 "Get Current
// Device...", 3724 "Get UnPlaced Device..." for a design window; true when the
// id is one of them.
bool DynamicPlaceCommand(int16_t windowKind, int16_t id);

// The hooks of the shadow that lead here, and the design area's clicks of
// tool mode 9 (start-up).
void InstallPickUp();
