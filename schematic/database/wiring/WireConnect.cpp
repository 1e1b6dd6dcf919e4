#include "schematic/database/wiring/WireConnect.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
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

bool NearSegment(Point p, Point a, Point b) {
  constexpr int32_t t = kWireTargetMinimum;
  // Apart along either axis: the square lies beyond an end or to one side.
  if (p.v + t < std::min(a.v, b.v) || p.v - t > std::max(a.v, b.v) || p.h + t < std::min(a.h, b.h) ||
      p.h - t > std::max(a.h, b.h))
    return false;
  // Apart across the segment: the line through a and b leaves every corner
  // of the square on one side. Measured from the square's middle, the
  // corners lie at most t (|dv| + |dh|) further either way. Exact in 64
  // bits for any two 16-bit points (each product below 2^33).
  const int64_t dv = int64_t(b.v) - a.v, dh = int64_t(b.h) - a.h;
  const int64_t across = dh * (int64_t(p.v) - a.v) - dv * (int64_t(p.h) - a.h);
  return std::abs(across) <= t * (std::abs(dv) + std::abs(dh));
}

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
  // Whether p, not an end, lies so near the segment that the pin's diamond or
  // the junction's dot drawn there touches it.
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

const char* const kMoveRunsWireAcrossMessage =
    "A wire that follows the move would run across a pin, a junction or a wire end it is not connected to, or "
    "turn on another wire's corner. Move it so that its wires run beside that point, or connect that point first.";

const char* const kMoveRunsWireAlongMessage =
    "A wire that follows the move would run along a wire it is not connected to. Move it so that its wires run "
    "beside that wire, or connect that wire first.";

const char* MoveBlockMessage(MoveBlock block) {
  switch (block) {
    case MoveBlock::kAcross:
      return kMoveRunsWireAcrossMessage;
    case MoveBlock::kAlong:
      return kMoveRunsWireAlongMessage;
    default:
      return kRestsOnUnjoinedMessage;
  }
}

namespace {

// The resting points by the cell of a coarse grid they lie in, so that each
// point of what lies near them is tested against the few resting points near
// it, not against all of them.
class RestingCells {
 public:
  explicit RestingCells(const std::vector<RestingPoint>& points) : points_(points) {
    cells_.reserve(points.size());
    for (uint32_t i = 0; i < points.size(); ++i) {
      const Point p = points[i].at;
      cells_.push_back(Entry{Key(Cell(p.v), Cell(p.h)), i});
      span_ = Rect{std::min(span_.top, p.v), std::min(span_.left, p.h), std::max(span_.bottom, p.v),
                   std::max(span_.right, p.h)};
    }
    std::sort(cells_.begin(), cells_.end(),
              [](const Entry& x, const Entry& y) { return x.key < y.key || (x.key == y.key && x.point < y.point); });
  }
  // Whether anything within the tolerance of the box may hold a point: a
  // cheap test that leaves out most of a sheet when few things move.
  bool Meets(const Rect& box) const {
    return box.left - kWireTargetMinimum <= span_.right && span_.left <= box.right + kWireTargetMinimum &&
           box.top - kWireTargetMinimum <= span_.bottom && span_.top <= box.bottom + kWireTargetMinimum;
  }
  // Offers hits each resting point that may lie within the tolerance of the
  // box's points (the box grown by it holds it; cells outside are skipped).
  template <typename Hits>
  void Visit(Rect box, const Hits& hits) const {
    if (!Meets(box)) return;
    InsetRect(&box, int16_t(-kWireTargetMinimum), int16_t(-kWireTargetMinimum));
    const int32_t top = Cell(box.top), bottom = Cell(box.bottom), left = Cell(box.left), right = Cell(box.right);
    // A long stretch over few resting points: each point is tested at once.
    if (int64_t(bottom - top + 1) * (right - left + 1) > int64_t(points_.size())) {
      for (uint32_t i = 0; i < points_.size(); ++i) hits(i, points_[i]);
      return;
    }
    for (int32_t v = top; v <= bottom; ++v)
      for (int32_t h = left; h <= right; ++h) {
        const uint32_t key = Key(v, h);
        auto it =
            std::lower_bound(cells_.begin(), cells_.end(), key, [](const Entry& e, uint32_t k) { return e.key < k; });
        for (; it != cells_.end() && it->key == key; ++it) hits(it->point, points_[it->point]);
      }
  }

 private:
  struct Entry {
    uint32_t key;
    uint32_t point;
  };
  static int32_t Cell(int32_t c) { return c >> 4; }
  static uint32_t Key(int32_t v, int32_t h) { return uint32_t(uint16_t(v)) << 16 | uint16_t(h); }
  const std::vector<RestingPoint>& points_;
  std::vector<Entry> cells_;                 // sorted by cell
  Rect span_{32767, 32767, -32768, -32768};  // the points' box
};

// A stretch of a moved wire's new shape: from after[segment - 1] to after[segment].
struct MovedSegment {
  uint32_t wire;
  uint32_t segment;
};

// The stretches of the moved wires' new shapes by the cells of a coarse grid
// they reach (one entry a cell), sorted by cell, so that each point and
// stretch of the sheet is tested only against the moved stretches near it.
class SegmentCells {
 public:
  explicit SegmentCells(const std::vector<MovedWire>& wires) {
    for (uint32_t k = 0; k < wires.size(); ++k) {
      const std::vector<Point>& p = wires[k].after;
      for (uint32_t n = 1; n < p.size(); ++n) {
        Rect box = SpanOf(p[n - 1], p[n]);
        InsetRect(&box, int16_t(-kWireTargetMinimum), int16_t(-kWireTargetMinimum));
        span_ = Rect{std::min(span_.top, box.top), std::min(span_.left, box.left), std::max(span_.bottom, box.bottom),
                     std::max(span_.right, box.right)};
        for (int32_t v = Cell(box.top); v <= Cell(box.bottom); ++v)
          for (int32_t h = Cell(box.left); h <= Cell(box.right); ++h)
            entries_.push_back(Entry{Key(v, h), MovedSegment{k, n}});
        segments_.push_back(MovedSegment{k, n});
      }
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
  }
  bool Empty() const { return segments_.empty(); }
  // Whether a moved stretch may come within the tolerance of the box.
  bool Meets(const Rect& box) const {
    return box.left <= span_.right && span_.left <= box.right && box.top <= span_.bottom && span_.top <= box.bottom;
  }
  // Offers visit each moved stretch that may come within the tolerance of the
  // box (some perhaps more than once).
  template <typename Visit>
  void Near(const Rect& box, const Visit& visit) const {
    if (segments_.empty() || !Meets(box)) return;
    const int32_t top = Cell(box.top), bottom = Cell(box.bottom), left = Cell(box.left), right = Cell(box.right);
    if (int64_t(bottom - top + 1) * (right - left + 1) > int64_t(segments_.size())) {
      for (const MovedSegment& s : segments_) visit(s);
      return;
    }
    for (int32_t v = top; v <= bottom; ++v)
      for (int32_t h = left; h <= right; ++h) {
        const uint32_t key = Key(v, h);
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, uint32_t k) { return e.key < k; });
        for (; it != entries_.end() && it->key == key; ++it) visit(it->segment);
      }
  }

 private:
  struct Entry {
    uint32_t key;
    MovedSegment segment;
  };
  static int32_t Cell(int32_t c) { return c >> 5; }
  static uint32_t Key(int32_t v, int32_t h) { return uint32_t(uint16_t(v)) << 16 | uint16_t(h); }
  std::vector<Entry> entries_;
  std::vector<MovedSegment> segments_;
  Rect span_{32767, 32767, -32768, -32768};
};

// The relations of a wire's shape to a point or a stretch that make it look
// joined without being so.
bool RunsAcross(const std::vector<Point>& shape, Point p) {
  for (size_t n = 1; n < shape.size(); ++n)
    if (NearSegment(p, shape[n - 1], shape[n])) return true;
  return false;
}
bool RunsAlong(const std::vector<Point>& shape, Point c, Point d) {
  Point from{};
  for (size_t n = 1; n < shape.size(); ++n)
    if (ShareAStretch(shape[n - 1], shape[n], c, d, &from)) return true;
  return false;
}
// Whether the shape turns at p (a corner, its ends left out).
bool TurnsAt(const std::vector<Point>& shape, Point p) {
  for (size_t n = 1; n + 1 < shape.size(); ++n)
    if (SamePoint(shape[n], p)) return true;
  return false;
}
// Whether two shapes run along one another or turn at one point.
bool Overlap(const std::vector<Point>& x, const std::vector<Point>& y, MoveBlock* how) {
  for (size_t n = 1; n < y.size(); ++n)
    if (RunsAlong(x, y[n - 1], y[n])) {
      *how = MoveBlock::kAlong;
      return true;
    }
  for (size_t n = 1; n + 1 < y.size(); ++n)
    if (TurnsAt(x, y[n])) {
      *how = MoveBlock::kAcross;
      return true;
    }
  return false;
}

// What a moved wire's new shape was found to meet, to be weighed against its
// shape before the move once the walk is done.
struct WireHit {
  enum Kind : uint8_t {
    kPoint,    // a point that stays (p)
    kResting,  // resting point other
    kStretch,  // a stretch that stays, p to q, run along
    kCorner,   // a corner that stays at p
    kMoved,    // moved wire other
  } kind;
  uint32_t wire;
  uint32_t other;
  Point p, q;
  MoveBlock block;
  Point at;
};

}  // namespace

MoveBlock FindMoveBlock(const SheetRecord* sheet, const MoveOutcome& move, const RestingMovers& movers, Point* at,
                        MoveBlocks* every) {
  if (!sheet || (move.after.empty() && move.wires.empty())) return MoveBlock::kNone;
  const std::vector<RestingPoint>& after = move.after;
  const bool weighBefore = move.before.size() == after.size();
  const uint32_t count = uint32_t(after.size());
  // Where the points come to rest and, after them, where they lie now: one
  // walk answers what each lies on now and what it would lie on.
  std::vector<RestingPoint> points = after;
  if (weighBefore) points.insert(points.end(), move.before.begin(), move.before.end());
  const RestingCells cells(points);
  const SegmentCells segments(move.wires);
  std::unordered_set<const SheetWire*> moved;
  for (const MovedWire& w : move.wires)
    if (w.wire) moved.insert(w.wire);
  auto moves = [&](const SheetNetNode* node) { return node && movers.nodeMoves && movers.nodeMoves(node); };
  // What each point lies on now and would lie on: by the point and the copper
  // (a net, or a free pin's element).
  std::set<std::pair<uint32_t, const void*>> lay;
  struct Rest {
    uint32_t point;
    const void* copper;
  };
  std::vector<Rest> rests;
  auto rest = [&](uint32_t i, const void* copper) {
    if (i < count)
      rests.push_back(Rest{i, copper});
    else
      lay.emplace(i - count, copper);
  };
  std::vector<WireHit> hits;
  auto segmentOf = [&](const MovedSegment& s, Point* a, Point* b) {
    const std::vector<Point>& shape = move.wires[s.wire].after;
    *a = shape[s.segment - 1];
    *b = shape[s.segment];
  };
  // A point that stays, of the net (none: a free pin), across which a moved wire of another net would run.
  // A point at a moved wire's own end is what it ends on: what a point
  // resting there meets is asked of the resting point.
  auto atEnd = [&](uint32_t k, Point p) {
    const std::vector<Point>& shape = move.wires[k].after;
    return SamePoint(shape.front(), p) || SamePoint(shape.back(), p);
  };
  auto pointAcross = [&](Point p, const SheetNet* net) {
    segments.Near(Rect{p.v, p.h, p.v, p.h}, [&](const MovedSegment& s) {
      if (move.wires[s.wire].net == net || atEnd(s.wire, p)) return;
      Point a{}, b{};
      segmentOf(s, &a, &b);
      if (NearSegment(p, a, b)) hits.push_back(WireHit{WireHit::kPoint, s.wire, 0, p, p, MoveBlock::kAcross, p});
    });
  };
  // The pins near the points or the moved stretches that hold a wire (by
  // part and place): the walk of the components below leaves them to their nets.
  std::unordered_set<uint64_t> wiredPins;
  auto pinKey = [](int32_t componentId, Point p) {
    return uint64_t(uint32_t(componentId)) << 32 | uint32_t(uint16_t(p.v)) << 16 | uint16_t(p.h);
  };
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
    // The net's bounds hold its nodes and wires (their right and bottom
    // edges left out).
    Rect bounds = net->stored.bounds;
    InsetRect(&bounds, -1, -1);
    Rect reach = bounds;
    InsetRect(&reach, int16_t(-kWireTargetMinimum), int16_t(-kWireTargetMinimum));
    if (!cells.Meets(bounds) && !segments.Meets(reach)) continue;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (moves(node)) continue;
      const Point p = node->stored.position;
      const Rect spot{p.v, p.h, p.v, p.h};
      bool near = false;
      cells.Visit(spot, [&](uint32_t i, const RestingPoint& r) {
        if (!NearPoint(r.at, p)) return;
        near = true;
        if (r.net != net) rest(i, net);
      });
      pointAcross(p, net);
      if (IsPinNode(node) && (near || segments.Meets(spot))) wiredPins.insert(pinKey(node->componentId, p));
      for (SheetWire* wire : node->wireSlots) {
        // Each wire once: from its start node, or from its end node when its start is open.
        if (!wire || (wire->startNode ? wire->startNode != node : wire->endNode != node)) continue;
        if (moves(wire->startNode) || moves(wire->endNode) || moved.count(wire)) continue;
        if (!(wire->flags[0] & (kWireBridge | kWireBusEnd))) {
          if (!wire->startNode) pointAcross(wire->start, net);
          if (!wire->endNode) pointAcross(wire->end, net);
        }
        for (int32_t n = 1; n <= wire->vertexCount + 1; ++n) {
          const Point a = WireCorner(wire, n - 1), b = WireCorner(wire, n);
          const Rect box = SpanOf(a, b);
          cells.Visit(box, [&](uint32_t i, const RestingPoint& r) {
            if (r.net != net && NearSegment(r.at, a, b)) rest(i, net);
          });
          Rect grown = box;
          InsetRect(&grown, -1, -1);
          segments.Near(grown, [&](const MovedSegment& s) {
            if (move.wires[s.wire].net == net) return;
            Point c{}, d{}, from{};
            segmentOf(s, &c, &d);
            if (ShareAStretch(c, d, a, b, &from))
              hits.push_back(WireHit{WireHit::kStretch, s.wire, 0, a, b, MoveBlock::kAlong, from});
          });
          // Its corner on a moved wire's corner: drawn as a plain crossing.
          if (n > wire->vertexCount) continue;
          segments.Near(Rect{b.v, b.h, b.v, b.h}, [&](const MovedSegment& s) {
            if (move.wires[s.wire].net == net) return;
            const std::vector<Point>& shape = move.wires[s.wire].after;
            const bool turns = (s.segment > 1 && SamePoint(shape[s.segment - 1], b)) ||
                               (s.segment + 1 < shape.size() && SamePoint(shape[s.segment], b));
            if (turns) hits.push_back(WireHit{WireHit::kCorner, s.wire, 0, b, b, MoveBlock::kAcross, b});
          });
        }
      }
    }
  }
  for (SheetComponent* component = WalkSheetComponents(sheet); component; component = component->next) {
    if (movers.componentMoves && movers.componentMoves(component)) continue;
    // Pins lie no farther from the part's extent than the pin search reaches.
    Rect reach = ComponentExtent(component);
    InsetRect(&reach, int16_t(-kTargetPinReach - 1), int16_t(-kTargetPinReach - 1));
    if (!cells.Meets(reach) && !segments.Meets(reach)) continue;
    for (SheetElement* e = component->firstElement; e; e = e->next) {
      if (e->head.kind != kElementNode) continue;
      const Point p = e->head.points[0];
      // A wired pin is its node, tested with its net above.
      if (wiredPins.count(pinKey(component->stored.componentId, p))) continue;
      cells.Visit(Rect{p.v, p.h, p.v, p.h}, [&](uint32_t i, const RestingPoint& r) {
        if (NearPoint(r.at, p)) rest(i, e);
      });
      pointAcross(p, nullptr);
    }
  }
  // The moved wires against the points coming to rest and against each other
  // (wires carried along keep their places towards both: when every moved
  // wire is carried, as in a paste, there is nothing to look at).
  const bool allCarried =
      std::all_of(move.wires.begin(), move.wires.end(), [](const MovedWire& w) { return w.carried; });
  for (uint32_t i = 0; i < count && !allCarried; ++i) {
    const Point p = after[i].at;
    segments.Near(Rect{p.v, p.h, p.v, p.h}, [&](const MovedSegment& s) {
      // A wire carried along keeps its place towards the points that move.
      if (move.wires[s.wire].carried || move.wires[s.wire].net == after[i].net || atEnd(s.wire, p)) return;
      Point a{}, b{};
      segmentOf(s, &a, &b);
      if (NearSegment(p, a, b)) hits.push_back(WireHit{WireHit::kResting, s.wire, i, p, p, MoveBlock::kAcross, p});
    });
  }
  for (uint32_t k = 0; k < move.wires.size() && !allCarried; ++k) {
    const std::vector<Point>& shape = move.wires[k].after;
    for (uint32_t n = 1; n < shape.size(); ++n) {
      Rect box = SpanOf(shape[n - 1], shape[n]);
      InsetRect(&box, -1, -1);
      segments.Near(box, [&](const MovedSegment& s) {
        if (s.wire <= k || move.wires[s.wire].net == move.wires[k].net) return;
        if (move.wires[k].carried && move.wires[s.wire].carried) return;
        MoveBlock how = MoveBlock::kNone;
        if (Overlap(shape, move.wires[s.wire].after, &how))
          hits.push_back(WireHit{WireHit::kMoved, k, s.wire, shape[n - 1], shape[n], how, shape[n - 1]});
      });
    }
  }
  // What already lay so before the move may stay so.
  MoveBlock found = MoveBlock::kNone;
  for (const Rest& r : rests) {
    if (weighBefore && lay.count({r.point, r.copper})) continue;
    if (found == MoveBlock::kNone) {
      found = MoveBlock::kRest;
      *at = after[r.point].at;
    }
    if (!every) return found;
    every->points.push_back(r.point);
  }
  for (const WireHit& hit : hits) {
    const std::vector<Point>& before = move.wires[hit.wire].before;
    bool was = false;
    MoveBlock how = MoveBlock::kNone;
    switch (hit.kind) {
      case WireHit::kPoint:
        was = RunsAcross(before, hit.p);
        break;
      case WireHit::kResting:
        was = weighBefore && RunsAcross(before, move.before[hit.other].at);
        break;
      case WireHit::kStretch:
        was = RunsAlong(before, hit.p, hit.q);
        break;
      case WireHit::kCorner:
        was = TurnsAt(before, hit.p);
        break;
      case WireHit::kMoved:
        was = Overlap(before, move.wires[hit.other].before, &how);
        break;
    }
    if (was) continue;
    if (found == MoveBlock::kNone) {
      found = hit.block;
      *at = hit.at;
    }
    if (!every) return found;
    every->wires.push_back(hit.wire);
    if (hit.kind == WireHit::kMoved) every->wires.push_back(hit.other);
  }
  return found;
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
