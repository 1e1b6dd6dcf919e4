/*
 * Keeps the rat lines of a picked-up device in step with its shadow and hands that device's
 * footprint to the shadow code. The saved pin positions are shifted, the nearest pins searched if
 * asked, and the lines drawn in XOR. Because XOR erases by repeating the same lines, the old ones
 * must be erased before positions or nearest pins change.
 */
#include "board/editing/drawing/PickedDevice.h"

#include <algorithm>
#include <cstdlib>

#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/shell/designs/LibraryChannels.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr int32_t kFirstSearchDistance = 100000;

}  // namespace

PinConnection* ConnectionEntries(Handle record) {
  if (!record) return nullptr;
  auto* r = HandleAs<DeviceConnections>(record);
  return r->entries ? reinterpret_cast<PinConnection*>(HandleData(r->entries)) : nullptr;
}

int16_t ConnectionCount(Handle record) { return record ? HandleAs<DeviceConnections>(record)->pinCount : 0; }

// Works by difference, so a repeated call with the same point changes nothing. From a record point
// of h 100, v 200 to h 110, v 195, a pin at h 130, v 250 goes to h 140, v 245.
void MoveDeviceConnections(Point point, Handle record) {
  if (!record) return;
  auto* r = HandleAs<DeviceConnections>(record);
  if (SamePoint(point, r->point)) return;
  const int16_t dh = int16_t(point.h - r->point.h), dv = int16_t(point.v - r->point.v);
  PinConnection* e = ConnectionEntries(record);
  for (int16_t i = 0; e && i < r->pinCount; ++i) {
    if (!e[i].net) continue;
    e[i].position.h = int16_t(e[i].position.h + dh);
    e[i].position.v = int16_t(e[i].position.v + dv);
  }
  r->point = point;
}

void FindNearestNetPins(Handle record) {
  if (!record) return;
  auto* r = HandleAs<DeviceConnections>(record);
  const bool first = r->used != 0;
  const int16_t n = r->pinCount;
  PinConnection* e = ConnectionEntries(record);
  for (int16_t i = 0; e && i < n; ++i) {
    if (!e[i].others || e[i].otherCount == 0) continue;
    const Point* others = reinterpret_cast<const Point*>(HandleData(e[i].others));
    const Point at = e[i].position;
    auto distance = [at](Point p) { return std::abs(p.h - at.h) + std::abs(p.v - at.v); };
    // The first search starts from a fixed bound, since the placeholder in nearest could otherwise
    // win as the closest point. Later searches start from the current nearest pin at its new
    // distance, and the strict comparison below keeps it on a tie.
    int32_t best = first ? kFirstSearchDistance : distance(e[i].nearest);
    for (int16_t k = 0; k < e[i].otherCount; ++k) {
      if (distance(others[k]) < best) {
        best = distance(others[k]);
        e[i].nearest = others[k];
      }
    }
  }
  r->used = 0;
}

// Erases (or draws) the rat lines in XOR where they stand.
void DrawConnectionRatLines(Handle record) {
  const int16_t n = ConnectionCount(record);
  PinConnection* e = ConnectionEntries(record);
  if (!e) return;
  PenState pen;
  GetPenState(&pen);
  PackedColor fore = GetForeColorPacked();
  PenNormal();
  ForeColorPacked(kPackedBlack);
  PenMode(patXor);
  PenSize(1, 1);
  for (int16_t i = 0; i < n; ++i) {
    if (e[i].net == 0 || e[i].otherCount == 0) continue;
    // No search has found a pin yet, so a line would run to the placeholder.
    if (e[i].nearest.h == kNoPickPoint.h && e[i].nearest.v == kNoPickPoint.v) continue;
    MoveTo(e[i].position.h, e[i].position.v);
    LineTo(e[i].nearest.h, e[i].nearest.v);
  }
  SetPenState(&pen);
  ForeColorPacked(fore);
}

// The elements handle is shared with the picked copy, not duplicated. The fields are filled even
// when the result is false for missing elements.
bool PickedShadowFootprint(DesignRecord* design, ShadowFootprint* f) {
  Handle copy = PickState(design)->pickShadow;
  if (!copy || !IsValidHandle(copy)) return false;
  const DesignObject* o = HandleAs<DesignObject>(copy);
  f->elements = o->elements;
  f->count = o->elementCount;
  f->bounds = o->bounds;
  f->channel = kChannelInternal;
  return o->elements != 0;
}

void MoveRatsWithShadow(DesignRecord* design, Point point, bool search) {
  Handle record = PickState(design)->pickConnections;
  if (!record) return;
  MoveDeviceConnections(point, record);
  // Searching must follow the move, as distances are measured from the new pin positions.
  if (search) FindNearestNetPins(record);
  DrawConnectionRatLines(record);
}

void EraseRatsOfShadow(DesignRecord* design) {
  Handle record = PickState(design)->pickConnections;
  if (record) DrawConnectionRatLines(record);
}
