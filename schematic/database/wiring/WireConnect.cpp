#include "schematic/database/wiring/WireConnect.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"

namespace {

// The nets whose bounds may come within the tolerance of the point: those of
// the cells at the corners of the square around it, each once, in list order.
void NetsWithin(const SheetRecord* sheet, Point point, int16_t tolerance, std::vector<SheetNet*>* nets) {
  std::vector<SheetNet*> near;
  nets->clear();
  for (int16_t dv : {int16_t(-tolerance), tolerance})
    for (int16_t dh : {int16_t(-tolerance), tolerance}) {
      SheetNetsNear(sheet, Point{Clamp16(point.v + dv), Clamp16(point.h + dh)}, &near);
      for (SheetNet* net : near)
        if (std::find(nets->begin(), nets->end(), net) == nets->end()) nets->push_back(net);
    }
}

bool NearPoint(Point p, Point q) {
  return std::abs(p.v - q.v) <= kWireTargetMinimum && std::abs(p.h - q.h) <= kWireTargetMinimum;
}

// Whether p lies on the segment from a to b (ends included) or, beside a
// level or upright one, so near that a pin's diamond or a junction's dot
// drawn there touches it.
bool NearSegment(Point p, Point a, Point b) {
  const Rect box{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
  if (a.v == b.v || a.h == b.h)
    return std::abs(p.v - std::clamp(p.v, box.top, box.bottom)) <= kWireTargetMinimum &&
           std::abs(p.h - std::clamp(p.h, box.left, box.right)) <= kWireTargetMinimum;
  if (p.v < box.top || p.v > box.bottom || p.h < box.left || p.h > box.right) return false;
  return int32_t(b.v - a.v) * (p.h - a.h) == int32_t(b.h - a.h) * (p.v - a.v);
}

// The points of a wire in order: start, vertices, end.
Point WireCorner(const SheetWire* wire, int32_t i) {
  if (i == 0) return wire->start;
  if (i > wire->vertexCount) return wire->end;
  return WireVertices(wire)[i - 1];
}

// How far outside a component's extent its pins are looked for (as
// FindPinNearComponent does).
constexpr int16_t kTargetPinReach = 72;

bool Within(Rect r, Point point, int16_t tolerance) {
  InsetRect(&r, int16_t(-tolerance - 1), int16_t(-tolerance - 1));
  return PtInRect(point, &r);
}

// The wire (other than skip) passing within the tolerance of the point, with
// the point on it and the direction of the segment there: the first in the
// sheet's net order. A slanting segment is hit where it is drawn.
SheetWire* WireUnder(const SheetRecord* sheet, Point point, int16_t tolerance, const SheetWire* skip, Point* hit,
                     int16_t* direction) {
  std::vector<SheetNet*> nets;
  NetsWithin(sheet, point, tolerance, &nets);
  for (SheetNet* net : nets) {
    if (!Within(net->stored.bounds, point, tolerance)) continue;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* wire : node->wireSlots) {
        if (!wire || wire == skip || !Within(wire->bounds, point, tolerance)) continue;
        for (int32_t n = 1; n <= wire->vertexCount + 1; ++n) {
          const Point a = WireCorner(wire, n - 1), b = WireCorner(wire, n);
          const bool vertical = a.h == b.h, horizontal = !vertical && a.v == b.v;
          Point p = point;
          int16_t d = 0;
          if (vertical || horizontal) {
            p = Point{std::clamp(point.v, std::min(a.v, b.v), std::max(a.v, b.v)),
                      std::clamp(point.h, std::min(a.h, b.h), std::max(a.h, b.h))};
            if (std::abs(point.v - p.v) > tolerance || std::abs(point.h - p.h) > tolerance) continue;
            if (vertical)
              d = a.v == b.v ? int16_t(kDirNone) : (b.v < a.v ? int16_t(kDirUp) : int16_t(kDirDown));
            else
              d = b.h < a.h ? int16_t(kDirLeft) : int16_t(kDirRight);
          } else {
            if (HitTestSheetWire(wire, false, &p, nullptr, nullptr, &d, false) != n) continue;
          }
          *hit = p;
          *direction = d;
          return wire;
        }
      }
  }
  return nullptr;
}

// The rectangle the segment from a to b spans, its ends included.
Rect SpanOf(Point a, Point b) {
  return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// Of the points offered, the one nearest a (the first of equals), kept in *at.
struct NearestTo {
  Point a;
  Point* at;
  bool found = false;
  int32_t distance = 0;
  void Offer(Point p) {
    const int32_t d = std::max(std::abs(p.v - a.v), std::abs(p.h - a.h));
    if (found && d >= distance) return;
    found = true;
    distance = d;
    *at = p;
  }
};

// Whether the two rectangles meet, edges included.
bool Meet(const Rect& r, const Rect& area) {
  return r.left <= area.right && area.left <= r.right && r.top <= area.bottom && area.top <= r.bottom;
}

// The nets but the two joined ones whose bounds meet the area (edges
// included), found through the layout index.
void OtherNetsMeeting(const SheetRecord* sheet, const Rect& area, const SheetNet* joined, const SheetNet* alsoJoined,
                      std::vector<SheetNet*>* out) {
  SheetNetsMeeting(sheet, area, out);
  std::erase_if(
      *out, [&](const SheetNet* net) { return net == joined || net == alsoJoined || !Meet(net->stored.bounds, area); });
}

// Whether the segments a-b and c-d lie on one line and share a stretch of
// some length; *from is the end of that stretch nearer a.
bool ShareAStretch(Point a, Point b, Point c, Point d, Point* from) {
  const int64_t dv = b.v - a.v, dh = b.h - a.h;
  auto cross = [&](Point p) { return dh * (p.v - a.v) - dv * (p.h - a.h); };
  if (cross(c) != 0 || cross(d) != 0) return false;
  // Positions along a-b: a at 0, b at its length squared.
  auto along = [&](Point p) { return dh * (p.h - a.h) + dv * (p.v - a.v); };
  int64_t tc = along(c), td = along(d);
  if (tc > td) {
    std::swap(tc, td);
    std::swap(c, d);
  }
  if (std::max<int64_t>(0, tc) >= std::min(dh * dh + dv * dv, td)) return false;
  *from = tc > 0 ? c : a;
  return true;
}

}  // namespace

const char* const kWireTurnsOnWireEndMessage =
    "A wire cannot turn on a pin, a junction or a wire end it does not connect to. Click a point on the way first.";

const char* const kWireRunsAcrossWireEndMessage =
    "A wire cannot run across a pin, a junction or a wire end it does not connect to. Click that point to connect "
    "it, or a point beside it first.";

const char* const kWireRunsAlongWireMessage =
    "A wire cannot run along a wire it does not connect to. Click that wire to connect it, or a point beside it "
    "first.";

const char* StretchBlockMessage(StretchBlock block) {
  switch (block) {
    case StretchBlock::kCorner:
      return kWireTurnsOnWireEndMessage;
    case StretchBlock::kAlong:
      return kWireRunsAlongWireMessage;
    default:
      return kWireRunsAcrossWireEndMessage;
  }
}

const char* const kNoRoomForWireEndMessage =
    "A wire cannot be connected here. Click a pin, a junction with a free side, or a wire.";

int16_t WireTargetTolerance(const SheetRecord* sheet) {
  const int32_t scale = sheet && sheet->viewScale > 0 ? sheet->viewScale : 100;
  return int16_t(std::clamp<int32_t>(kWireTargetPixels * 100 / scale, kWireTargetMinimum, kWireTargetMaximum));
}

WireTargetSpot LocateWireEnd(const SheetRecord* sheet, Point point, int16_t tolerance, const SheetWire* skip) {
  WireTargetSpot best;
  int32_t bestDistance = tolerance + 1, bestSquare = 0;
  // Whether c lies within the tolerance and nearer than the best so far (the
  // first found wins a tie).
  auto nearer = [&](const WireTargetSpot& c, int32_t* distance, int32_t* square) {
    const int32_t dv = std::abs(c.at.v - point.v), dh = std::abs(c.at.h - point.h);
    *distance = std::max(dv, dh);
    *square = dv * dv + dh * dh;
    return *distance <= tolerance && (*distance < bestDistance || (*distance == bestDistance && *square < bestSquare));
  };
  auto consider = [&](const WireTargetSpot& c) {
    int32_t distance = 0, square = 0;
    if (!nearer(c, &distance, &square)) return;
    best = c;
    bestDistance = distance;
    bestSquare = square;
  };
  std::vector<SheetNet*> nets;
  NetsWithin(sheet, point, tolerance, &nets);
  for (SheetNet* net : nets) {
    if (!Within(net->stored.bounds, point, tolerance)) continue;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      WireTargetSpot c;
      c.kind = WireTargetSpot::kNode;
      c.node = node;
      c.at = node->stored.position;
      consider(c);
      for (SheetWire* wire : node->wireSlots) {
        if (!wire || wire == skip) continue;
        // A net-name stub's free end and a bus entry's end take no wire.
        if (wire->flags[0] & (kWireBridge | kWireBusEnd)) continue;
        for (int k = 0; k < 2; ++k) {
          if ((k == 0 ? wire->startNode : wire->endNode) != nullptr) continue;
          WireTargetSpot e;
          e.kind = WireTargetSpot::kOpenEnd;
          e.wire = wire;
          e.at = k == 0 ? wire->start : wire->end;
          consider(e);
        }
      }
    }
  }
  std::vector<SheetComponent*> components;
  SheetComponentsNear(sheet, point, &components);
  for (SheetComponent* component : components) {
    // Pins are looked for as far from the component's extent as the pin search goes.
    if (!Within(ComponentExtent(component), point, kTargetPinReach)) continue;
    for (SheetElement* e = component->firstElement; e; e = e->next) {
      if (e->head.kind != kElementNode) continue;
      WireTargetSpot c;
      c.kind = WireTargetSpot::kPin;
      c.component = component;
      c.at = e->head.points[0];
      c.pinDirection = GetSymbolPinDirection(e);
      int32_t distance = 0, square = 0;
      if (!nearer(c, &distance, &square)) continue;
      // A wired pin is found as its node.
      Point exact = c.at;
      if (FindSheetNetAtPointIndexed(sheet, &exact, true, -component->stored.componentId)) continue;
      best = c;
      bestDistance = distance;
      bestSquare = square;
    }
  }
  return best;
}

bool FindWireEndAcross(const SheetRecord* sheet, Point a, Point b, const SheetWire* skip, const SheetNet* joined,
                       const SheetNet* alsoJoined, Point* at) {
  if (!sheet || SamePoint(a, b)) return false;
  const Rect box = SpanOf(a, b);
  NearestTo nearest{a, at};
  // Whether p, not an end, lies on the segment or, beside a level or upright
  // one, so near it that the pin's diamond or the junction's dot drawn there
  // touches it.
  auto across = [&](Point p) { return !SamePoint(p, a) && !SamePoint(p, b) && NearSegment(p, a, b); };
  auto consider = [&](Point p) { nearest.Offer(p); };
  // The look-up reaches as far past the segment as a point may lie (the
  // records' bounds leave their right and bottom edges out); each candidate
  // is tested as above.
  Rect area = box;
  InsetRect(&area, int16_t(-kWireTargetMinimum), int16_t(-kWireTargetMinimum));
  std::vector<SheetNet*> nets;
  OtherNetsMeeting(sheet, area, joined, alsoJoined, &nets);
  for (SheetNet* net : nets) {
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (across(node->stored.position)) consider(node->stored.position);
      for (SheetWire* wire : node->wireSlots) {
        if (!wire || wire == skip || (wire->flags[0] & (kWireBridge | kWireBusEnd))) continue;
        if (!wire->startNode && across(wire->start)) consider(wire->start);
        if (!wire->endNode && across(wire->end)) consider(wire->end);
      }
    }
  }
  std::vector<SheetComponent*> components;
  SheetComponentsMeeting(sheet, area, &components);
  for (SheetComponent* component : components)
    for (SheetElement* e = component->firstElement; e; e = e->next) {
      if (e->head.kind != kElementNode || !across(e->head.points[0])) continue;
      // A wired pin is its node, found above with its net.
      Point exact = e->head.points[0];
      if (FindSheetNetAtPointIndexed(sheet, &exact, true, -component->stored.componentId)) continue;
      consider(e->head.points[0]);
    }
  return nearest.found;
}

bool FindWireAlong(const SheetRecord* sheet, Point a, Point b, const SheetWire* skip, const SheetNet* joined,
                   const SheetNet* alsoJoined, Point* at) {
  if (!sheet || SamePoint(a, b)) return false;
  const Rect box = SpanOf(a, b);
  NearestTo nearest{a, at};
  // The look-up takes the right and bottom edges out, as the records' bounds do.
  Rect area = box;
  InsetRect(&area, -1, -1);
  std::vector<SheetNet*> nets;
  OtherNetsMeeting(sheet, area, joined, alsoJoined, &nets);
  for (SheetNet* net : nets)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* wire : node->wireSlots) {
        // Each wire once: at its start node, or at its end node when its start is open.
        if (!wire || wire == skip || (wire->startNode ? wire->startNode != node : wire->endNode != node)) continue;
        if (!Meet(wire->bounds, box)) continue;
        for (int32_t n = 1; n <= wire->vertexCount + 1; ++n) {
          Point from{};
          if (ShareAStretch(a, b, WireCorner(wire, n - 1), WireCorner(wire, n), &from)) nearest.Offer(from);
        }
      }
  return nearest.found;
}

const char* const kRestsOnUnjoinedMessage =
    "A pin or a wire end cannot be put down on a wire, a junction, a pin or a wire end it is not connected to. Put "
    "it down beside that point and draw a wire to connect it.";

namespace {

// The resting points by the cell of a coarse grid they lie in, so that each
// point of what lies near them is tested against the few resting points near
// it, not against all of them.
class RestingCells {
 public:
  explicit RestingCells(const std::vector<RestingPoint>& points) : points_(points) {
    for (uint32_t i = 0; i < points.size(); ++i) {
      const Point p = points[i].at;
      cells_[Key(Cell(p.v), Cell(p.h))].push_back(i);
      span_ = Rect{std::min(span_.top, p.v), std::min(span_.left, p.h), std::max(span_.bottom, p.v),
                   std::max(span_.right, p.h)};
    }
  }
  // Whether anything within the tolerance of the box may hold a point: a
  // cheap test that leaves out most of a sheet when few things move.
  bool Meets(const Rect& box) const {
    return box.left - kWireTargetMinimum <= span_.right && span_.left <= box.right + kWireTargetMinimum &&
           box.top - kWireTargetMinimum <= span_.bottom && span_.top <= box.bottom + kWireTargetMinimum;
  }
  // The first resting point, blocked by what lies within the tolerance of the
  // box's points (the box grown by it holds it; cells outside are skipped),
  // for which hits says so; -1 when none.
  template <typename Hits>
  int32_t Find(Rect box, const Hits& hits) const {
    if (!Meets(box)) return -1;
    InsetRect(&box, int16_t(-kWireTargetMinimum), int16_t(-kWireTargetMinimum));
    const int32_t top = Cell(box.top), bottom = Cell(box.bottom), left = Cell(box.left), right = Cell(box.right);
    // A long stretch over few resting points: each point is tested at once.
    if (int64_t(bottom - top + 1) * (right - left + 1) > int64_t(points_.size())) {
      for (uint32_t i = 0; i < points_.size(); ++i)
        if (hits(points_[i])) return int32_t(i);
      return -1;
    }
    for (int32_t v = top; v <= bottom; ++v)
      for (int32_t h = left; h <= right; ++h) {
        auto it = cells_.find(Key(v, h));
        if (it == cells_.end()) continue;
        for (uint32_t i : it->second)
          if (hits(points_[i])) return int32_t(i);
      }
    return -1;
  }

 private:
  static int32_t Cell(int32_t c) { return c >> 4; }
  static uint32_t Key(int32_t v, int32_t h) { return uint32_t(uint16_t(v)) << 16 | uint16_t(h); }
  const std::vector<RestingPoint>& points_;
  std::unordered_map<uint32_t, std::vector<uint32_t>> cells_;
  Rect span_{32767, 32767, -32768, -32768};  // the points' box
};

}  // namespace

bool FindRestOnUnjoined(const SheetRecord* sheet, const std::vector<RestingPoint>& points, const RestingMovers& movers,
                        Point* at, std::vector<uint8_t>* touching) {
  if (!sheet || points.empty()) return false;
  const RestingCells cells(points);
  auto moves = [&](const SheetNetNode* node) { return node && movers.nodeMoves && movers.nodeMoves(node); };
  auto found = [&](int32_t i) {
    if (i < 0) return false;
    *at = points[size_t(i)].at;
    return true;
  };
  // A point that lies on what it is not joined to: the first ends the search,
  // unless every one is to be marked (the search then goes on past it).
  auto blocked = [&](const RestingPoint& r, bool near) {
    if (!near || !touching) return near;
    (*touching)[size_t(&r - points.data())] = 1;
    return false;
  };
  // The pins near the points that hold a wire (by part and place): the
  // walk of the components below leaves them to their nets.
  std::unordered_set<uint64_t> wiredPins;
  auto pinKey = [](int32_t componentId, Point p) {
    return uint64_t(uint32_t(componentId)) << 32 | uint32_t(uint16_t(p.v)) << 16 | uint16_t(p.h);
  };
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
    // The net's bounds hold its nodes and wires (their right and bottom
    // edges left out).
    Rect bounds = net->stored.bounds;
    InsetRect(&bounds, -1, -1);
    if (!cells.Meets(bounds)) continue;
    auto foreign = [net](const RestingPoint& r) { return r.net != net; };
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (moves(node)) continue;
      const Point p = node->stored.position;
      const Rect spot{p.v, p.h, p.v, p.h};
      if (found(cells.Find(spot, [&](const RestingPoint& r) { return blocked(r, foreign(r) && NearPoint(r.at, p)); })))
        return true;
      if (IsPinNode(node) && cells.Find(spot, [&](const RestingPoint& r) { return NearPoint(r.at, p); }) >= 0)
        wiredPins.insert(pinKey(node->componentId, p));
      for (SheetWire* wire : node->wireSlots) {
        // Each wire once: from its start node, or from its end node when its start is open.
        if (!wire || (wire->startNode ? wire->startNode != node : wire->endNode != node)) continue;
        if (moves(wire->startNode) || moves(wire->endNode)) continue;
        for (int32_t n = 1; n <= wire->vertexCount + 1; ++n) {
          const Point a = WireCorner(wire, n - 1), b = WireCorner(wire, n);
          const Rect box{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
          if (found(cells.Find(
                  box, [&](const RestingPoint& r) { return blocked(r, foreign(r) && NearSegment(r.at, a, b)); })))
            return true;
        }
      }
    }
  }
  for (SheetComponent* component = WalkSheetComponents(sheet); component; component = component->next) {
    if (movers.componentMoves && movers.componentMoves(component)) continue;
    // Pins lie no farther from the part's extent than the pin search reaches.
    Rect reach = ComponentExtent(component);
    InsetRect(&reach, int16_t(-kTargetPinReach - 1), int16_t(-kTargetPinReach - 1));
    if (!cells.Meets(reach)) continue;
    for (SheetElement* e = component->firstElement; e; e = e->next) {
      if (e->head.kind != kElementNode) continue;
      const Point p = e->head.points[0];
      // A wired pin is its node, tested with its net above.
      if (wiredPins.count(pinKey(component->stored.componentId, p))) continue;
      if (found(cells.Find(Rect{p.v, p.h, p.v, p.h},
                           [&](const RestingPoint& r) { return blocked(r, NearPoint(r.at, p)); })))
        return true;
    }
  }
  return false;
}

WireTargetSpot LocateWireTarget(Point point) {
  WireTargetSpot spot;
  const SheetRecord* sheet = gCurrentSheet;
  if (!sheet) {
    spot.at = point;
    return spot;
  }
  const int16_t tolerance = WireTargetTolerance(sheet);
  for (;;) {
    spot = LocateWireEnd(sheet, point, tolerance, sheet->currentWire);
    // A junction that can take no more wires gives way to a wire passing there.
    const bool fullJunction =
        spot.kind == WireTargetSpot::kNode && !FindFreeSheetNetSlot(spot.node) && !IsPinNode(spot.node);
    if (spot.kind != WireTargetSpot::kNone && !fullJunction) return spot;
    Point hit{};
    int16_t d = 0;
    if (SheetWire* wire = WireUnder(sheet, point, tolerance, sheet->currentWire, &hit, &d)) {
      Point snapped = point;
      SnapWiringPoint(&snapped);
      Point split = (d == 1 || d == 3) ? Point{hit.v, snapped.h} : Point{snapped.v, hit.h};
      Point check = split;
      if (!HitTestSheetWire(wire, true, &check, nullptr, nullptr, nullptr, false) || !SamePoint(check, split))
        split = hit;
      spot = WireTargetSpot{};
      spot.kind = WireTargetSpot::kWire;
      spot.wire = wire;
      spot.at = split;
      spot.hit = hit;
      spot.wireDirection = d;
      return spot;
    }
    if (fullJunction) {
      // A junction with no free slot and no wire of its own under the point.
      spot.kind = WireTargetSpot::kFull;
      return spot;
    }
    Point snapped = point;
    SnapWiringPoint(&snapped);
    if (SamePoint(snapped, point)) {
      spot = WireTargetSpot{};
      spot.at = point;
      return spot;
    }
    point = snapped;
  }
}

int16_t TakeWireTarget(const WireTargetSpot& spot, Point* point, WireTarget* target, bool setCorner) {
  *target = WireTarget{};
  *point = spot.at;
  SheetRecord* sheet = gCurrentSheet;
  switch (spot.kind) {
    case WireTargetSpot::kNone:
      return 0;
    case WireTargetSpot::kFull:
      *point = spot.node->stored.position;
      target->noRoom = true;
      return 0;
    case WireTargetSpot::kNode: {
      SheetNetNode* node = spot.node;
      if (FindFreeSheetNetSlot(node)) {
        target->node = node;
        return 0;
      }
      // A pin that holds a wire takes another at a junction on its point,
      // which leaves the pin as a free pin would (along it).
      target->node = JunctionOnPin(node);
      target->noRoom = !target->node;
      if (target->node && setCorner && node->component) {
        Point pinAt = node->stored.position;
        int16_t pinDirection = 0;
        FindPinNearComponent(sheet, node->component, &pinAt, true, &pinDirection);
        gWireCornerChoice = (pinDirection == 2 || pinDirection == 4) ? 1 : 0;
      }
      return 0;
    }
    case WireTargetSpot::kPin:
      target->component = spot.component;
      return spot.pinDirection;
    case WireTargetSpot::kOpenEnd: {
      // The open end becomes a node; a wire drawn from it goes on along it.
      SheetWire* wire = spot.wire;
      const bool atStart = SamePoint(wire->start, spot.at) && !wire->startNode;
      const int16_t d = SheetWireSegmentDirection(wire, atStart ? 1 : wire->vertexCount + 1, false);
      SheetNetNode* made = SplitSheetWire(wire, spot.at);
      target->node = made;
      target->noRoom = !made;
      if (made && setCorner) gWireCornerChoice = (d == 2 || d == 4) ? 1 : 0;
      return 0;
    }
    case WireTargetSpot::kWire: {
      if (setCorner) gWireCornerChoice = uint8_t(spot.wireDirection & 1);
      Point split = spot.at;
      SheetNetNode* made = SplitSheetWire(spot.wire, split);
      // The grid put the point on the wire's end in a node that is full (a
      // short wire): the point clicked splits it instead.
      if (!made && !SamePoint(split, spot.hit) && (made = SplitSheetWire(spot.wire, spot.hit))) split = spot.hit;
      target->node = made;
      target->noRoom = !made;
      *point = split;
      if (made && made->stored.wireCount > 1 && gSchematicDatabaseHooks.drawNetJunction)
        gSchematicDatabaseHooks.drawNetJunction(made, false, false);
      return 0;
    }
  }
  return 0;
}

int16_t FindWireTargetAtPoint(Point* point, WireTarget* target, bool setCorner) {
  *target = WireTarget{};
  if (!gCurrentSheet) return 0;
  return TakeWireTarget(LocateWireTarget(*point), point, target, setCorner);
}

SheetWire* AddBridgeAtWireMiddle(SheetWire* wire, bool arrow) {
  Point p;
  if (wire->vertexCount > 0) {
    p = WireVertices(wire)[0];
  } else {
    p.v = int16_t(wire->start.v + (wire->end.v - wire->start.v) / 2);
    p.h = int16_t(wire->start.h + (wire->end.h - wire->start.h) / 2);
  }
  SheetNetNode* node = SplitSheetWire(wire, p);
  if (!node) return nullptr;
  if (gSchematicDatabaseHooks.drawNetJunction) gSchematicDatabaseHooks.drawNetJunction(node, false, false);
  int16_t slot = 0;
  for (int16_t k = 1; k <= kJunctionSlots && !slot; ++k)
    if (!node->wireSlots[k - 1]) slot = k;
  if (!slot) return nullptr;
  return CreateSheetWire(node->stored.position, node->net, node, slot, arrow);
}

SheetWire* FindWireInDirection(const SheetNetNode* node, int16_t d, bool orthogonalOnly) {
  for (SheetWire* wire : node->wireSlots) {
    if (!wire) continue;
    bool fromStart = wire->startNode == node;
    int32_t segment = fromStart ? 1 : wire->vertexCount + 1;
    if (SheetWireSegmentDirection(wire, segment, !fromStart) != d) continue;
    if (orthogonalOnly && !IsSheetWireSegmentOrthogonal(wire, segment)) continue;
    return wire;
  }
  return nullptr;
}
