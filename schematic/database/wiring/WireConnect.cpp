#include "schematic/database/wiring/WireConnect.h"

#include <algorithm>
#include <climits>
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

// Things by the cell of a coarse grid they reach, so that what lies near a
// place is looked for among the few things of its cells. Each cell gives its
// things in the order they were entered. An array over the cells the things
// span when there are not many more of them than things (or they are not
// many), else the entries sorted by cell, each cell found by a binary search.
class CellTable {
 public:
  CellTable() : entries_(TakeRoom<Entry>()), starts_(TakeRoom<uint32_t>()), items_(TakeRoom<uint32_t>()) {}
  ~CellTable() {
    GiveRoomBack(&entries_);
    GiveRoomBack(&starts_);
    GiveRoomBack(&items_);
  }
  CellTable(const CellTable&) = delete;
  CellTable& operator=(const CellTable&) = delete;
  void Enter(int32_t v, int32_t h, uint32_t item) { entries_.push_back(Entry{v, h, item}); }
  void Build() {
    if (entries_.empty()) return;
    int32_t top = INT32_MAX, left = INT32_MAX, bottom = INT32_MIN, right = INT32_MIN;
    for (const Entry& e : entries_) {
      top = std::min(top, e.v), bottom = std::max(bottom, e.v);
      left = std::min(left, e.h), right = std::max(right, e.h);
    }
    const int64_t cells = int64_t(bottom - top + 1) * int64_t(right - left + 1);
    if (cells > 4 * int64_t(entries_.size()) + (1 << 16)) {
      std::sort(entries_.begin(), entries_.end(), Before);
      return;
    }
    dense_ = true;
    top_ = top, left_ = left, bottom_ = bottom, right_ = right;
    columns_ = right - left + 1;
    // Counted out: each cell's things follow those of the cells before it.
    starts_.assign(size_t(cells) + 1, 0);
    for (const Entry& e : entries_) ++starts_[Index(e.v, e.h) + 1];
    for (size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    items_.resize(entries_.size());
    for (const Entry& e : entries_) items_[starts_[Index(e.v, e.h)]++] = e.item;
    for (size_t c = starts_.size() - 1; c > 0; --c) starts_[c] = starts_[c - 1];
    starts_[0] = 0;
  }
  // Calls visit(thing) for the things of the cells top..bottom by
  // left..right, row by row.
  template <typename Visit>
  void ForEach(int32_t top, int32_t left, int32_t bottom, int32_t right, const Visit& visit) const {
    if (!dense_) {
      for (int32_t v = top; v <= bottom; ++v)
        for (int32_t h = left; h <= right; ++h)
          for (auto it = std::lower_bound(entries_.begin(), entries_.end(), Entry{v, h, 0}, Before);
               it != entries_.end() && it->v == v && it->h == h; ++it)
            visit(it->item);
      return;
    }
    top = std::max(top, top_), bottom = std::min(bottom, bottom_);
    left = std::max(left, left_), right = std::min(right, right_);
    if (left > right) return;
    // The cells of a row lie side by side.
    for (int32_t v = top; v <= bottom; ++v)
      for (uint32_t k = starts_[Index(v, left)], end = starts_[Index(v, right) + 1]; k < end; ++k) visit(items_[k]);
  }

 private:
  struct Entry {
    int32_t v, h;
    uint32_t item;
  };
  // By cell, and in a cell in the order entered (a thing enters a cell once).
  static bool Before(const Entry& x, const Entry& y) {
    return x.v < y.v || (x.v == y.v && (x.h < y.h || (x.h == y.h && x.item < y.item)));
  }
  size_t Index(int32_t v, int32_t h) const { return size_t(v - top_) * size_t(columns_) + size_t(h - left_); }
  std::vector<Entry> entries_;
  bool dense_ = false;
  int32_t top_ = 0, left_ = 0, bottom_ = -1, right_ = -1, columns_ = 0;
  std::vector<uint32_t> starts_, items_;
};

// The resting points (after, then before when given, numbered in that order)
// by the cell of a coarse grid they lie in, so that each point of what lies
// near them is tested against the few resting points near it, not against
// all of them.
class RestingCells {
 public:
  RestingCells(const std::vector<RestingPoint>& after, const std::vector<RestingPoint>* before)
      : after_(after), before_(before), count_(uint32_t(after.size() + (before ? before->size() : 0))) {
    for (uint32_t i = 0; i < count_; ++i) {
      const Point p = Of(i).at;
      table_.Enter(Cell(p.v), Cell(p.h), i);
      span_ = Rect{std::min(span_.top, p.v), std::min(span_.left, p.h), std::max(span_.bottom, p.v),
                   std::max(span_.right, p.h)};
    }
    table_.Build();
  }
  const RestingPoint& Of(uint32_t i) const {
    return i < after_.size() ? after_[i] : (*before_)[i - uint32_t(after_.size())];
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
    if (int64_t(bottom - top + 1) * (right - left + 1) > int64_t(count_)) {
      for (uint32_t i = 0; i < count_; ++i) hits(i, Of(i));
      return;
    }
    table_.ForEach(top, left, bottom, right, [&](uint32_t i) { hits(i, Of(i)); });
  }

 private:
  static int32_t Cell(int32_t c) { return c >> 4; }
  const std::vector<RestingPoint>& after_;
  const std::vector<RestingPoint>* before_;
  uint32_t count_;
  CellTable table_;
  Rect span_{32767, 32767, -32768, -32768};  // the points' box
};

// A stretch of a moved wire's new shape: from after[segment - 1] to after[segment].
struct MovedSegment {
  uint32_t wire;
  uint32_t segment;
};

// The stretches of the moved wires' new shapes (or of those not carried
// whole: loose) by the cells of a coarse grid they reach, so that each point
// and stretch of the sheet is tested only against the moved stretches near
// it.
class SegmentCells {
 public:
  SegmentCells(const std::vector<MovedWire>& wires, bool loose) : segments_(TakeRoom<MovedSegment>()) {
    for (uint32_t k = 0; k < wires.size(); ++k) {
      if (loose && wires[k].carried) continue;
      const ShapePoints& p = wires[k].after;
      for (uint32_t n = 1; n < p.size(); ++n) {
        Rect box = SpanOf(p[n - 1], p[n]);
        InsetRect(&box, int16_t(-kWireTargetMinimum), int16_t(-kWireTargetMinimum));
        span_ = Rect{std::min(span_.top, box.top), std::min(span_.left, box.left), std::max(span_.bottom, box.bottom),
                     std::max(span_.right, box.right)};
        for (int32_t v = Cell(box.top); v <= Cell(box.bottom); ++v)
          for (int32_t h = Cell(box.left); h <= Cell(box.right); ++h) table_.Enter(v, h, uint32_t(segments_.size()));
        segments_.push_back(MovedSegment{k, n});
      }
    }
    table_.Build();
  }
  ~SegmentCells() { GiveRoomBack(&segments_); }
  SegmentCells(const SegmentCells&) = delete;
  SegmentCells& operator=(const SegmentCells&) = delete;
  bool Empty() const { return segments_.empty(); }
  const std::vector<MovedSegment>& All() const { return segments_; }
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
    table_.ForEach(top, left, bottom, right, [&](uint32_t s) { visit(segments_[s]); });
  }

 private:
  static int32_t Cell(int32_t c) { return c >> 5; }
  CellTable table_;
  std::vector<MovedSegment> segments_;
  Rect span_{32767, 32767, -32768, -32768};
};

// The relations of a wire's shape to a point or a stretch that make it look
// joined without being so.
bool RunsAcross(const ShapePoints& shape, Point p) {
  for (size_t n = 1; n < shape.size(); ++n)
    if (NearSegment(p, shape[n - 1], shape[n])) return true;
  return false;
}
bool RunsAlong(const ShapePoints& shape, Point c, Point d) {
  Point from{};
  for (size_t n = 1; n < shape.size(); ++n)
    if (ShareAStretch(shape[n - 1], shape[n], c, d, &from)) return true;
  return false;
}
// Whether the shape turns at p (a corner, its ends left out).
bool TurnsAt(const ShapePoints& shape, Point p) {
  for (size_t n = 1; n + 1 < shape.size(); ++n)
    if (SamePoint(shape[n], p)) return true;
  return false;
}
// Whether two shapes run along one another or turn at one point.
bool Overlap(const ShapePoints& x, const ShapePoints& y, MoveBlock* how) {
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

// What stays, handed over piece by piece, against what a move brings to rest
// and the wires it moves, and the weighing of what was found:
// FindMoveBlock's walk hands over the sheet's nodes, open ends, stretches and
// free pins as it meets them, a look at routes those a move's look kept.
class MoveCheck {
 public:
  explicit MoveCheck(const MoveOutcome& move)
      : move_(move),
        weighBefore_(move.before.size() == move.after.size()),
        count_(uint32_t(move.after.size())),
        cells_(move.after, weighBefore_ ? &move.before : nullptr),
        segments_(move.wires, false),
        loose_(move.wires, true) {}
  const RestingCells& Cells() const { return cells_; }
  const SegmentCells& Segments() const { return segments_; }

  // A node that stays, of the net: true when a resting point comes within
  // the tolerance of it.
  bool Node(Point p, const SheetNet* net) {
    bool near = false;
    cells_.Visit(Rect{p.v, p.h, p.v, p.h}, [&](uint32_t i, const RestingPoint& r) {
      if (!NearPoint(r.at, p)) return;
      near = true;
      if (r.net != net) Lies(i, net);
    });
    Across(p, net);
    return near;
  }
  // A point that stays, of the net (none: a free pin), across which a moved
  // wire of another net would run. A point at a moved wire's own end is what
  // it ends on: what a point resting there meets is asked of the resting
  // point.
  void Across(Point p, const SheetNet* net) {
    segments_.Near(Rect{p.v, p.h, p.v, p.h}, [&](const MovedSegment& s) {
      if (move_.wires[s.wire].net == net || AtEnd(s.wire, p)) return;
      Point a{}, b{};
      SegmentOf(s, &a, &b);
      if (NearSegment(p, a, b)) hits_.push_back(WireHit{WireHit::kPoint, s.wire, 0, p, p, MoveBlock::kAcross, p});
    });
  }
  // The stretch from a to b of a wire of the net that stays; corner: b is a
  // corner of that wire.
  void Stretch(Point a, Point b, bool corner, const SheetNet* net) {
    const Rect box = SpanOf(a, b);
    cells_.Visit(box, [&](uint32_t i, const RestingPoint& r) {
      if (r.net != net && NearSegment(r.at, a, b)) Lies(i, net);
    });
    Rect grown = box;
    InsetRect(&grown, -1, -1);
    segments_.Near(grown, [&](const MovedSegment& s) {
      if (move_.wires[s.wire].net == net) return;
      Point c{}, d{}, from{};
      SegmentOf(s, &c, &d);
      if (ShareAStretch(c, d, a, b, &from))
        hits_.push_back(WireHit{WireHit::kStretch, s.wire, 0, a, b, MoveBlock::kAlong, from});
    });
    // Its corner on a moved wire's corner: drawn as a plain crossing.
    if (!corner) return;
    segments_.Near(Rect{b.v, b.h, b.v, b.h}, [&](const MovedSegment& s) {
      if (move_.wires[s.wire].net == net) return;
      const ShapePoints& shape = move_.wires[s.wire].after;
      const bool turns = (s.segment > 1 && SamePoint(shape[s.segment - 1], b)) ||
                         (s.segment + 1 < shape.size() && SamePoint(shape[s.segment], b));
      if (turns) hits_.push_back(WireHit{WireHit::kCorner, s.wire, 0, b, b, MoveBlock::kAcross, b});
    });
  }
  // The pin (its element) of a part that stays, holding no wire, at p.
  void FreePin(Point p, const void* element) {
    cells_.Visit(Rect{p.v, p.h, p.v, p.h}, [&](uint32_t i, const RestingPoint& r) {
      if (NearPoint(r.at, p)) Lies(i, element);
    });
    Across(p, nullptr);
  }
  // The moved wires against the points coming to rest and against each
  // other. A wire carried along keeps its place towards the points that move
  // and towards the other wires carried: only the wires that are not (the
  // loose ones) are looked for near them, and only the points and the
  // carried wires that come near a loose one can meet one.
  void MovedAgainstMoved() {
    if (loose_.Empty()) return;
    std::vector<uint32_t> points, carried;
    for (const MovedSegment& s : loose_.All()) {
      Point a{}, b{};
      SegmentOf(s, &a, &b);
      const Rect box = SpanOf(a, b);
      cells_.Visit(box, [&](uint32_t i, const RestingPoint&) {
        if (i < count_) points.push_back(i);
      });
      Rect grown = box;
      InsetRect(&grown, -1, -1);
      segments_.Near(grown, [&](const MovedSegment& t) {
        if (move_.wires[t.wire].carried) carried.push_back(t.wire);
      });
    }
    for (std::vector<uint32_t>* list : {&points, &carried}) {
      std::sort(list->begin(), list->end());
      list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    const std::vector<RestingPoint>& after = move_.after;
    for (uint32_t i : points) {
      const Point p = after[i].at;
      loose_.Near(Rect{p.v, p.h, p.v, p.h}, [&](const MovedSegment& s) {
        if (move_.wires[s.wire].net == after[i].net || AtEnd(s.wire, p)) return;
        Point a{}, b{};
        SegmentOf(s, &a, &b);
        if (NearSegment(p, a, b)) hits_.push_back(WireHit{WireHit::kResting, s.wire, i, p, p, MoveBlock::kAcross, p});
      });
    }
    auto next = carried.begin();
    for (uint32_t k = 0; k < move_.wires.size(); ++k) {
      const MovedWire& w = move_.wires[k];
      if (w.carried) {
        if (next == carried.end() || *next != k) continue;
        ++next;
      }
      const ShapePoints& shape = w.after;
      const SegmentCells& others = w.carried ? loose_ : segments_;
      for (uint32_t n = 1; n < shape.size(); ++n) {
        Rect box = SpanOf(shape[n - 1], shape[n]);
        InsetRect(&box, -1, -1);
        others.Near(box, [&](const MovedSegment& s) {
          if (s.wire <= k || move_.wires[s.wire].net == w.net) return;
          if (w.carried && move_.wires[s.wire].carried) return;
          MoveBlock how = MoveBlock::kNone;
          if (Overlap(shape, move_.wires[s.wire].after, &how))
            hits_.push_back(WireHit{WireHit::kMoved, k, s.wire, shape[n - 1], shape[n], how, shape[n - 1]});
        });
      }
    }
  }
  // What already lay so before the move may stay so; the first block of
  // what is left, or (every given) all of them.
  MoveBlock Weigh(Point* at, MoveBlocks* every) {
    std::sort(lay_.begin(), lay_.end());
    MoveBlock found = MoveBlock::kNone;
    for (const Rest& r : rests_) {
      if (weighBefore_ && std::binary_search(lay_.begin(), lay_.end(), Laid{r.point, r.copper})) continue;
      if (found == MoveBlock::kNone) {
        found = MoveBlock::kRest;
        *at = move_.after[r.point].at;
      }
      if (!every) return found;
      every->points.push_back(r.point);
    }
    for (const WireHit& hit : hits_) {
      const ShapePoints& before = move_.wires[hit.wire].before;
      bool was = false;
      MoveBlock how = MoveBlock::kNone;
      switch (hit.kind) {
        case WireHit::kPoint:
          was = RunsAcross(before, hit.p);
          break;
        case WireHit::kResting:
          was = weighBefore_ && RunsAcross(before, move_.before[hit.other].at);
          break;
        case WireHit::kStretch:
          was = RunsAlong(before, hit.p, hit.q);
          break;
        case WireHit::kCorner:
          was = TurnsAt(before, hit.p);
          break;
        case WireHit::kMoved:
          was = Overlap(before, move_.wires[hit.other].before, &how);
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

 private:
  // What a point comes to rest on, by the point and the copper (a net, or a
  // free pin's element); what a point lay on before, the same.
  struct Rest {
    uint32_t point;
    const void* copper;
  };
  using Laid = std::pair<uint32_t, const void*>;
  // Resting point i (or, numbered past the points that come to rest, the
  // place one lies now) lies on the copper.
  void Lies(uint32_t i, const void* copper) {
    if (i < count_)
      rests_.push_back(Rest{i, copper});
    else
      lay_.emplace_back(i - count_, copper);
  }
  void SegmentOf(const MovedSegment& s, Point* a, Point* b) const {
    const ShapePoints& shape = move_.wires[s.wire].after;
    *a = shape[s.segment - 1];
    *b = shape[s.segment];
  }
  bool AtEnd(uint32_t k, Point p) const {
    const ShapePoints& shape = move_.wires[k].after;
    return SamePoint(shape.front(), p) || SamePoint(shape.back(), p);
  }
  const MoveOutcome& move_;
  const bool weighBefore_;
  const uint32_t count_;
  const RestingCells cells_;
  const SegmentCells segments_, loose_;
  std::vector<Rest> rests_;
  std::vector<Laid> lay_;
  std::vector<WireHit> hits_;
};

}  // namespace

MoveBlock FindMoveBlock(const SheetRecord* sheet, const MoveOutcome& move, const RestingMovers& movers, Point* at,
                        MoveBlocks* every, MoveLook* look) {
  if (!sheet || (move.after.empty() && move.wires.empty())) return MoveBlock::kNone;
  MoveCheck check(move);
  const RestingCells& cells = check.Cells();
  const SegmentCells& segments = check.Segments();
  auto moves = [&](const SheetNetNode* node) { return node && movers.nodeMoves && movers.nodeMoves(node); };
  // The moved wires the movers do not tell of (their stored shape is left
  // out of the search), sorted.
  std::vector<const SheetWire*> moved;
  for (const MovedWire& w : move.wires)
    if (w.wire && !moves(w.wire->startNode) && !moves(w.wire->endNode)) moved.push_back(w.wire);
  std::sort(moved.begin(), moved.end());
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
    const bool keep = look && look->Near(reach);
    if (!cells.Meets(bounds) && !segments.Meets(reach) && !keep) continue;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (moves(node)) continue;
      const Point p = node->stored.position;
      const Rect spot{p.v, p.h, p.v, p.h};
      const bool near = check.Node(p, net);
      const bool kept = keep && look->Holds(p);
      if (kept) look->KeepPoint(p, net);
      if (IsPinNode(node) && (near || kept || segments.Meets(spot))) wiredPins.insert(pinKey(node->componentId, p));
      for (SheetWire* wire : node->wireSlots) {
        // Each wire once: from its start node, or from its end node when its start is open.
        if (!wire || (wire->startNode ? wire->startNode != node : wire->endNode != node)) continue;
        if (moves(wire->startNode) || moves(wire->endNode) || std::binary_search(moved.begin(), moved.end(), wire))
          continue;
        if (!(wire->flags[0] & (kWireBridge | kWireBusEnd))) {
          if (!wire->startNode) check.Across(wire->start, net);
          if (!wire->endNode) check.Across(wire->end, net);
          if (keep && !wire->startNode && look->Holds(wire->start)) look->KeepPoint(wire->start, net);
          if (keep && !wire->endNode && look->Holds(wire->end)) look->KeepPoint(wire->end, net);
        }
        for (int32_t n = 1; n <= wire->vertexCount + 1; ++n) {
          const Point a = WireCorner(wire, n - 1), b = WireCorner(wire, n);
          const bool corner = n <= wire->vertexCount;
          check.Stretch(a, b, corner, net);
          if (!keep) continue;
          Rect box = SpanOf(a, b);
          InsetRect(&box, int16_t(-kWireTargetMinimum), int16_t(-kWireTargetMinimum));
          if (look->Meets(box)) look->KeepStretch(a, b, corner, net);
        }
      }
    }
  }
  for (SheetComponent* component = WalkSheetComponents(sheet); component; component = component->next) {
    if (movers.componentMoves && movers.componentMoves(component)) continue;
    // Pins lie no farther from the part's extent than the pin search reaches.
    Rect reach = ComponentExtent(component);
    InsetRect(&reach, int16_t(-kTargetPinReach - 1), int16_t(-kTargetPinReach - 1));
    const bool keep = look && look->Near(reach);
    if (!cells.Meets(reach) && !segments.Meets(reach) && !keep) continue;
    for (SheetElement* e = component->firstElement; e; e = e->next) {
      if (e->head.kind != kElementNode) continue;
      const Point p = e->head.points[0];
      // A wired pin is its node, tested with its net above.
      if (wiredPins.count(pinKey(component->stored.componentId, p))) continue;
      check.FreePin(p, e);
      if (keep && look->Holds(p)) look->KeepPoint(p, nullptr);
    }
  }
  if (look) look->Kept();
  check.MovedAgainstMoved();
  const MoveBlock found = check.Weigh(at, every);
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

MoveOutcome TakeMoveOutcomeRoom() {
  MoveOutcome move;
  move.before = TakeRoom<RestingPoint>();
  move.after = TakeRoom<RestingPoint>();
  move.wires = TakeRoom<MovedWire>();
  return move;
}

void GiveMoveOutcomeRoomBack(MoveOutcome* move) {
  GiveRoomBack(&move->before);
  GiveRoomBack(&move->after);
  GiveRoomBack(&move->wires);
}

MoveLook::~MoveLook() { Clear(); }

void MoveLook::Clear() {
  GiveMoveOutcomeRoomBack(&move_);
  GiveRoomBack(&rerouted_);
  GiveRoomBack(&near_);
  GiveRoomBack(&copper_);
  GiveRoomBack(&points_);
  GiveRoomBack(&stretches_);
  GiveRoomBack(&cells_);
  area_ = Rect{32767, 32767, -32768, -32768};
  cellShift_ = 6;
  columns_ = 0;
  watching_ = kept_ = false;
}

void MoveLook::Watch(MoveOutcome move, const std::vector<uint32_t>& rerouted, const std::vector<RestingPoint>& copper) {
  Clear();
  move_ = std::move(move);
  rerouted_ = TakeRoom<const SheetWire*>();
  near_ = TakeRoom<uint32_t>();
  copper_ = TakeRoom<RestingPoint>();
  points_ = TakeRoom<RestingPoint>();
  stretches_ = TakeRoom<KeptStretch>();
  cells_ = TakeRoom<uint8_t>();
  // The cells lie within reach of the rerouted wires' new shapes.
  auto reachOf = [&](uint32_t k) {
    int32_t top = INT32_MAX, left = INT32_MAX, bottom = INT32_MIN, right = INT32_MIN;
    for (const Point p : move_.wires[k].after) {
      top = std::min<int32_t>(top, p.v), bottom = std::max<int32_t>(bottom, p.v);
      left = std::min<int32_t>(left, p.h), right = std::max<int32_t>(right, p.h);
    }
    return Rect{Clamp16(int64_t(top) - kRouteReach), Clamp16(int64_t(left) - kRouteReach),
                Clamp16(int64_t(bottom) + kRouteReach), Clamp16(int64_t(right) + kRouteReach)};
  };
  for (uint32_t k : rerouted) {
    if (move_.wires[k].after.empty()) continue;
    if (move_.wires[k].wire) rerouted_.push_back(move_.wires[k].wire);
    const Rect r = reachOf(k);
    area_ = Rect{std::min(area_.top, r.top), std::min(area_.left, r.left), std::max(area_.bottom, r.bottom),
                 std::max(area_.right, r.right)};
  }
  std::sort(rerouted_.begin(), rerouted_.end());
  if (area_.left > area_.right) return;
  // Cells of 64 points, or larger when the area would need more than 2^18 of them.
  int32_t rows = 0;
  for (;; ++cellShift_) {
    rows = ((area_.bottom - area_.top) >> cellShift_) + 1;
    columns_ = ((area_.right - area_.left) >> cellShift_) + 1;
    if (int64_t(rows) * columns_ <= (1 << 18)) break;
  }
  cells_.assign(size_t(rows) * size_t(columns_), 0);
  for (uint32_t k : rerouted) {
    if (move_.wires[k].after.empty()) continue;
    const Rect r = reachOf(k);
    for (int32_t v = (r.top - area_.top) >> cellShift_; v <= (r.bottom - area_.top) >> cellShift_; ++v)
      for (int32_t h = (r.left - area_.left) >> cellShift_; h <= (r.right - area_.left) >> cellShift_; ++h)
        cells_[size_t(v) * size_t(columns_) + size_t(h)] = 1;
  }
  watching_ = true;
  // What the move carries into the cells.
  for (const RestingPoint& r : copper)
    if (Holds(r.at)) copper_.push_back(r);
  for (uint32_t k = 0; k < move_.wires.size(); ++k) {
    const ShapePoints& shape = move_.wires[k].after;
    if (shape.empty()) continue;
    Rect box{shape[0].v, shape[0].h, shape[0].v, shape[0].h};
    for (const Point p : shape)
      box = Rect{std::min(box.top, p.v), std::min(box.left, p.h), std::max(box.bottom, p.v), std::max(box.right, p.h)};
    InsetRect(&box, int16_t(-kWireTargetMinimum), int16_t(-kWireTargetMinimum));
    if (Meets(box)) near_.push_back(k);
  }
}

bool MoveLook::Meets(const Rect& r) const {
  if (!Near(r)) return false;
  const int32_t top = (std::max(r.top, area_.top) - area_.top) >> cellShift_;
  const int32_t bottom = (std::min(r.bottom, area_.bottom) - area_.top) >> cellShift_;
  const int32_t left = (std::max(r.left, area_.left) - area_.left) >> cellShift_;
  const int32_t right = (std::min(r.right, area_.right) - area_.left) >> cellShift_;
  for (int32_t v = top; v <= bottom; ++v)
    for (int32_t h = left; h <= right; ++h)
      if (cells_[size_t(v) * size_t(columns_) + size_t(h)]) return true;
  return false;
}

bool MoveLook::Covers(const Rect& r) const {
  if (!watching_ || r.top < area_.top || r.left < area_.left || r.bottom > area_.bottom || r.right > area_.right)
    return false;
  for (int32_t v = (r.top - area_.top) >> cellShift_; v <= (r.bottom - area_.top) >> cellShift_; ++v)
    for (int32_t h = (r.left - area_.left) >> cellShift_; h <= (r.right - area_.left) >> cellShift_; ++h)
      if (!cells_[size_t(v) * size_t(columns_) + size_t(h)]) return false;
  return true;
}

bool MoveLook::FindRouteBlock(const MoveOutcome& routes, MoveBlock* block, MoveBlocks* every) const {
  *block = MoveBlock::kNone;
  if (routes.after.empty() && routes.wires.empty()) return true;
  if (!kept_ || !routes.after.empty()) return false;
  // Every route is that of a wire the look was told of, and all that comes
  // within reach of it lies in the cells kept.
  std::vector<const SheetWire*> taken;
  for (const MovedWire& route : routes.wires) {
    if (!route.wire || !std::binary_search(rerouted_.begin(), rerouted_.end(), route.wire)) return false;
    taken.push_back(route.wire);
    for (size_t n = 0; n < route.after.size(); ++n) {
      Rect box = SpanOf(route.after[n > 0 ? n - 1 : 0], route.after[n]);
      InsetRect(&box, int16_t(-kWireTargetMinimum - 1), int16_t(-kWireTargetMinimum - 1));
      if (!Covers(box)) return false;
    }
  }
  std::sort(taken.begin(), taken.end());
  MoveCheck check(routes);
  // What stays, and what the move carried as it now lies (but the wires
  // rerouted: they are the routes).
  for (const RestingPoint& p : points_) check.Across(p.at, p.net);
  for (const KeptStretch& s : stretches_) check.Stretch(s.a, s.b, s.corner, s.net);
  for (const RestingPoint& p : copper_) check.Across(p.at, p.net);
  for (uint32_t k : near_) {
    const MovedWire& w = move_.wires[k];
    if (w.wire && std::binary_search(taken.begin(), taken.end(), w.wire)) continue;
    for (uint32_t n = 1; n < w.after.size(); ++n)
      check.Stretch(w.after[n - 1], w.after[n], n + 1 < w.after.size(), w.net);
  }
  check.MovedAgainstMoved();
  Point at{};
  *block = check.Weigh(&at, every);
  return true;
}
