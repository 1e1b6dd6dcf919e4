// The picked-up device as the placement shadow draws it: the pick-up block
// of a design record, the saved connections of the device's pins, the rat
// lines from each pin to the nearest other pin of its net, and the shadow's
// footprint. The pick-up itself (devices/PickUp.h) fills them; the shadow
// (PlacementShadow.h), which follows the mouse below it, reads them.
//
//   if (PickedShadowFootprint(design, &footprint)) ...   // tool mode 9
//   MoveRatsWithShadow(design, point, true);            // the lines follow
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/editing/state/EditingState.h"
#include "platform/core/Types.h"

struct ShadowFootprint;

#pragma pack(push, 2)

// One pin of the picked device: where it is (moved with the shadow), its net,
// the links that started at its tie when it was picked up, and the other pins
// of its net with the nearest of them.
struct PinConnection {
  int16_t pin;  // the pin's element index (from 1); after a put-down its rat layer
  Point position;
  int32_t net;  // 0: the pin has no net
  int16_t linkCount;
  Handle links;  // int32_t link indices, each starting at the pin's tie
  int32_t tie;
  Point nearest;  // (-100, -100) until the first search
  int16_t otherCount;
  Handle others;  // Points of the net's other pins
};
static_assert(sizeof(PinConnection) == 30);

// The saved connections of the picked device.
struct DeviceConnections {
  Handle object;
  uint8_t used;  // 1 until the first nearest-pin search ran
  uint8_t reserved;
  Point point;  // where the device's datum stands (it moves with the shadow)
  int16_t pinCount;
  Handle entries;  // PinConnection entries
};
static_assert(sizeof(DeviceConnections) == 16);

// The pick-up fields of a design record.
struct DesignPickState {
  Point pickAnchor;         // the device's datum when it was picked up
  Handle pickedObject;      // 0: no pick-up
  Handle pickShadow;        // the free-standing 66-byte copy (with its own elements)
  Handle pickConnections;   // DeviceConnections, 0 none
  Handle fetchedDevice;     // the device last fetched by Dynamic Place
  Str255 lastGetReference;  // the text last typed into "GET Device"
};

#pragma pack(pop)

// The block lies just before the connectivity engine's at the end of the
// editing area, on an 8-byte boundary of the record, clear of the editing
// block at its start.
constexpr size_t kPickStateOffset =
    ((offsetof(DesignRecord, editingState) + kNetStateOffset - sizeof(DesignPickState)) & ~size_t(7)) -
    offsetof(DesignRecord, editingState);
static_assert(kEditStateOffset + sizeof(DesignEditState) <= kPickStateOffset,
              "the pick-up block reaches the editing block");

inline DesignPickState* PickState(DesignRecord* design) {
  return reinterpret_cast<DesignPickState*>(design->editingState + kPickStateOffset);
}

// The nearest pin of a pin before the first search.
constexpr Point kNoPickPoint{-100, -100};

// The entries of the saved connections and their number (none: 0).
PinConnection* ConnectionEntries(Handle record);
int16_t ConnectionCount(Handle record);
// Every pin position of a pin with a net moves by point - the record's point.
void MoveDeviceConnections(Point point, Handle record);
// The nearest other pin of the net (Manhattan distance) for every pin.
void FindNearestNetPins(Handle record);
// XOR lines from every pin with a net to its nearest pin.
void DrawConnectionRatLines(Handle record);

// The picked device's copy as the shadow's footprint; false without one.
bool PickedShadowFootprint(DesignRecord* design, ShadowFootprint* footprint);
// The rat lines moved with the shadow to the point (the nearest pins searched
// again with search) and drawn; drawn once more where they stand (erased).
void MoveRatsWithShadow(DesignRecord* design, Point point, bool search);
void EraseRatsOfShadow(DesignRecord* design);
