// The model side of wiring a sheet: what a wire end lands on, the corners of
// a new stretch, the stretch added to the wire being drawn with the nets at
// its ends joined, bridges hung in the middle of a wire, and the wire leaving
// a node in a direction. The editor's wire tools fill the sheet's
// wire-in-progress fields (wireStartPoint, wireStartNode, ...) and call
// FinishWireConnection on each click.
//
//   WireTarget target;
//   int16_t pinDirection = FindWireTargetAtPoint(&p, &target, true);
//   if (target.node) ...                 // a node, perhaps split out of a wire
//   else if (target.component) ...       // a free pin, leaving in pinDirection
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "schematic/database/wiring/NetNames.h"

// How near a wire end must come to a pin's connection point, a junction or
// another wire's open end to be joined to it: the same few pixels at every
// zoom, and never less than the half size of the pin's diamond and of the
// junction's dot (a wire ending on them looks joined).
constexpr int32_t kWireTargetPixels = 5;
constexpr int16_t kWireTargetMinimum = 2;
constexpr int16_t kWireTargetMaximum = 64;
// That distance in sheet points at the sheet's view scale.
int16_t WireTargetTolerance(const SheetRecord* sheet);

class MoveLook;

// The points of a wire's shape (start, corners, end), held in place up to
// four and on the heap beyond: a move that carries thousands of wires keeps
// each one's shape before and after it without a block of memory for each.
// A vector of points in what it offers.
class ShapePoints {
 public:
  ShapePoints() = default;
  ShapePoints(std::initializer_list<Point> points) { Assign(points.begin(), points.size()); }
  // Not explicit: a shape given as a vector of points is taken as it is.
  ShapePoints(const std::vector<Point>& points) { Assign(points.data(), points.size()); }
  ShapePoints(const ShapePoints& other) { Assign(other.data(), other.size()); }
  ShapePoints(ShapePoints&& other) noexcept { Take(&other); }
  ShapePoints& operator=(const ShapePoints& other) {
    if (this != &other) Assign(other.data(), other.size());
    return *this;
  }
  ShapePoints& operator=(ShapePoints&& other) noexcept {
    if (this != &other) Take(&other);
    return *this;
  }
  ~ShapePoints() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Point* data() { return heap_ ? heap_.get() : inline_; }
  const Point* data() const { return heap_ ? heap_.get() : inline_; }
  Point* begin() { return data(); }
  Point* end() { return data() + size_; }
  const Point* begin() const { return data(); }
  const Point* end() const { return data() + size_; }
  Point& operator[](size_t i) { return data()[i]; }
  const Point& operator[](size_t i) const { return data()[i]; }
  Point& front() { return data()[0]; }
  const Point& front() const { return data()[0]; }
  Point& back() { return data()[size_ - 1]; }
  const Point& back() const { return data()[size_ - 1]; }
  void clear() { size_ = 0; }
  void reserve(size_t count) {
    if (count <= capacity_) return;
    std::unique_ptr<Point[]> grown(new Point[count]);
    std::copy(begin(), end(), grown.get());
    heap_ = std::move(grown);
    capacity_ = uint32_t(count);
  }
  void push_back(Point p) {
    if (size_ == capacity_) reserve(2 * capacity_);
    data()[size_++] = p;
  }

 private:
  static constexpr uint32_t kInPlace = 4;
  void Assign(const Point* points, size_t count) {
    size_ = 0;
    reserve(count);
    std::copy(points, points + count, data());
    size_ = uint32_t(count);
  }
  void Take(ShapePoints* other) {
    heap_ = std::move(other->heap_);
    capacity_ = heap_ ? other->capacity_ : kInPlace;
    size_ = other->size_;
    if (!heap_) std::copy(other->inline_, other->inline_ + size_, inline_);
    other->capacity_ = kInPlace;
    other->size_ = 0;
  }
  uint32_t size_ = 0, capacity_ = kInPlace;
  std::unique_ptr<Point[]> heap_;
  Point inline_[kInPlace] = {};
};

// The room of the vectors that a look at a move fills anew each time, kept
// from one look to the next: a nudge of thousands of parts would otherwise
// take megabytes and give them back at each press, which the allocator hands
// back to the system and takes again page by page, at a fault for each page.
// TakeRoom gives an empty vector with the room of one given back before (the
// last, so that a run of looks that takes and gives alike gets the same
// room each time), or none; GiveRoomBack keeps a few of each kind.
template <typename T>
std::vector<std::vector<T>>& SpareRooms() {
  static std::vector<std::vector<T>> spares;
  return spares;
}
template <typename T>
std::vector<T> TakeRoom() {
  std::vector<std::vector<T>>& spares = SpareRooms<T>();
  if (spares.empty()) return {};
  std::vector<T> room = std::move(spares.back());
  spares.pop_back();
  return room;
}
template <typename T>
void GiveRoomBack(std::vector<T>* v) {
  constexpr size_t kKept = 12;
  std::vector<std::vector<T>>& spares = SpareRooms<T>();
  v->clear();
  if (v->capacity() > 0 && spares.size() < kKept) spares.push_back(std::move(*v));
  *v = std::vector<T>();
}

// What a wire end at a point would be joined to, found without changing the
// sheet: the nearest within the tolerance of a node (a pin's node, a junction,
// a plain node), a free pin's connection point and an open wire end (not of
// skip); else a wire under the point, split there; else nothing.
struct WireTargetSpot {
  enum Kind : uint8_t {
    kNone,     // free space (at: the point, snapped)
    kNode,     // node; a pin's node that holds its wire takes the end at a junction on it
    kPin,      // a free pin of component, leaving in pinDirection
    kOpenEnd,  // the open end of wire
    kWire,     // wire passes at (split there, or at hit)
    kFull,     // node is a junction that can take no more wires
  } kind = kNone;
  Point at{};
  SheetNetNode* node = nullptr;
  SheetComponent* component = nullptr;
  SheetWire* wire = nullptr;
  Point hit{};
  int16_t pinDirection = 0;
  int16_t wireDirection = 0;
};
// The nearest node, free pin or open wire end (not of skip) within tolerance
// points of the point (kNone when none).
WireTargetSpot LocateWireEnd(const SheetRecord* sheet, Point point, int16_t tolerance, const SheetWire* skip);
// Repeated until the point stops moving: a node, free pin or open wire end
// within the tolerance (the nearest), else a wire under the point, else the
// snapped point. The current wire is never a target.
WireTargetSpot LocateWireTarget(Point point);
// Makes what the spot found ready to take a wire end: a split wire's or an
// open end's node, a pin's junction. The point moves onto it. The pin's
// direction for a pin, else 0; the corner choice set from what is joined
// when asked.
int16_t TakeWireTarget(const WireTargetSpot& spot, Point* point, WireTarget* target, bool setCorner);
// The two above at once.
int16_t FindWireTargetAtPoint(Point* point, WireTarget* target, bool setCorner);
// Whether the segment from a to b (its ends included) passes within
// kWireTargetMinimum of p in both coordinates: whether it meets the square
// of that half side around p, the reach of a pin's diamond or a junction's
// dot drawn there, whatever the segment's slope. A wire drawn so looks
// joined to what lies at p. Exact for any 16-bit points.
bool NearSegment(Point p, Point a, Point b);
// The point nearest a where a wire end would be joined (a node, a pin's
// connection point, or an open end of a wire other than skip; a net-name
// stub's and a bus entry's ends left out), of neither of the nets joined,
// near the segment from a to b (NearSegment; its two ends left out): a wire
// drawn there runs through the pin's diamond or the junction's dot, looking
// joined to it without being so. False when there is none. Looks only at the
// nets and components near the segment.
bool FindWireEndAcross(const SheetRecord* sheet, Point a, Point b, const SheetWire* skip, const SheetNet* joined,
                       const SheetNet* alsoJoined, Point* at);
// A pin's connection point or a wire end that a move, a turn, a placing, a
// paste or the drag of a wire brings to rest, with the net it belongs to
// (none: a free pin, joined to nothing).
struct RestingPoint {
  Point at{};
  const SheetNet* net = nullptr;
};
// What moves along with the resting points (none: nothing else moves): the
// things that move are left out of the search, since they keep their places
// towards each other; a wire moves when a node at either of its ends does.
struct RestingMovers {
  std::function<bool(const SheetComponent*)> componentMoves;
  std::function<bool(const SheetNetNode*)> nodeMoves;
};
// A wire that a move changes (stretched, rerouted or carried whole): its
// points (start, corners, end) before the move and after it, and its net.
// Nothing before: a wire the move draws anew.
struct MovedWire {
  const SheetWire* wire = nullptr;  // its stored shape is left out of the search
  const SheetNet* net = nullptr;
  ShapePoints before, after;
  // Carried whole by the move that carries the resting points (and the
  // other wires so carried): it keeps its place towards them.
  bool carried = false;
};
// What a move brings to rest and what it stretches. before, when it holds as
// many points as after, is where each of them lies now, in the same order.
struct MoveOutcome {
  std::vector<RestingPoint> before, after;
  std::vector<MovedWire> wires;
};
enum class MoveBlock : uint8_t {
  kNone,
  kRest,    // a point comes to rest on what it is not joined to
  kAcross,  // a wire runs across (or turns on) a pin, a junction or an open
            // end it is not joined to, or turns on another net's wire corner
            // (drawn as a plain crossing)
  kAlong,   // a wire runs along a wire of another net
};
// The first way the move would draw copper joined that is not: a resting
// point within kWireTargetMinimum (in both coordinates) of what it is not
// joined to, a node or a wire of another net (NearSegment) or a free pin's
// connection point; or a moved wire's
// new shape across a pin's connection point, a node or an open end of
// another net (what the wire tool refuses across a stretch), along a wire of
// another net, or turning on another net's wire corner; against what stays
// and against what moves along. What a point or a wire already lay on or ran
// across before the move (before given; the same copper, the same point) may
// stay so, so that a sheet drawn before such moves were refused can be
// tidied; other copper may not be reached. *at is the point. One walk of the
// nets and one of the components: each of their points and stretches is
// tested only against the resting points and moved stretches near it (tables
// of them by a coarse grid). The sheet's layout index is not asked: a move
// changes the bounds it is built from, so it would be built anew at the next
// move's look. every, when given, gains the index of every resting point and
// of every moved wire so blocked (each perhaps more than once), and the
// search goes on past the first.
struct MoveBlocks {
  std::vector<uint32_t> points, wires;
};
MoveBlock FindMoveBlock(const SheetRecord* sheet, const MoveOutcome& move, const RestingMovers& movers, Point* at,
                        MoveBlocks* every = nullptr, MoveLook* look = nullptr);
// What the editor says when a move would run a wire across such a point, or
// along such a wire; MoveBlockMessage gives the one of the three for a block.
extern const char* const kMoveRunsWireAcrossMessage;
extern const char* const kMoveRunsWireAlongMessage;
const char* MoveBlockMessage(MoveBlock block);

// A look at a move kept for the rerouting that follows it, so that one walk
// of the sheet answers for the move and for the routes the rerouting gives
// the wires the move stretches. The caller tells it the move, which of the
// move's wires will be rerouted and where the move brings the copper it
// carries (its nodes, the pins of its parts that hold no wire, and the open
// ends of its wires but those of bridges and bus entries, as they will lie);
// FindMoveBlock, given the look, keeps what stays near the rerouted wires (in
// the cells of a coarse grid within kRouteReach of their new shapes) as its
// walk passes it. Once the sheet is moved and the wires rerouted,
// FindRouteBlock weighs the routes against what the look kept as
// FindMoveBlock would against the moved sheet: the same routes blocked, the
// first block found perhaps another.
//
//   MoveLook look;
//   look.Watch(std::move(move), rerouted, copper);   // its room goes back with the look
//   FindMoveBlock(sheet, look.Move(), movers, &at, nullptr, &look);
//   ... the move, the rerouting ...
//   if (!look.FindRouteBlock(routes, &block, &every)) block = FindMoveBlock(sheet, routes, {}, &at, &every);
class MoveLook {
 public:
  // How far from a rerouted wire's stretched shape its route is looked for.
  static constexpr int16_t kRouteReach = 72;

  // rerouted: indices into move.wires.
  void Watch(MoveOutcome move, const std::vector<uint32_t>& rerouted, const std::vector<RestingPoint>& copper);
  const MoveOutcome& Move() const { return move_; }
  // For FindMoveBlock's walk: whether a net or a part whose reach is the
  // rectangle may hold what is to be kept (a cheap test by the cells' extent),
  // whether a point or a stretch's rectangle lies in the cells, and keeping
  // them.
  bool Near(const Rect& r) const {
    return watching_ && r.left <= area_.right && area_.left <= r.right && r.top <= area_.bottom &&
           area_.top <= r.bottom;
  }
  bool Holds(Point p) const { return Meets(Rect{p.v, p.h, p.v, p.h}); }
  bool Meets(const Rect& r) const;
  void KeepPoint(Point p, const SheetNet* net) { points_.push_back(RestingPoint{p, net}); }
  void KeepStretch(Point a, Point b, bool corner, const SheetNet* net) {
    stretches_.push_back(KeptStretch{a, b, net, corner});
  }
  void Kept() { kept_ = watching_; }
  // The routes (each rerouted wire as the move left it, before, and as
  // rerouted, after) against what stays and what the move carried, as
  // FindMoveBlock with no movers: false, nothing found, when the look cannot
  // tell (a route outside the cells it kept, or a wire it was not told would
  // be rerouted).
  bool FindRouteBlock(const MoveOutcome& routes, MoveBlock* block, MoveBlocks* every) const;

 private:
  struct KeptStretch {
    Point a, b;
    const SheetNet* net;
    bool corner;  // b is a corner of its wire
  };
  // Whether the cells hold every point of the rectangle.
  bool Covers(const Rect& r) const;
  // Gives what it holds back to the spare rooms and watches nothing.
  void Clear();
  MoveOutcome move_;
  std::vector<const SheetWire*> rerouted_;  // sorted
  std::vector<uint32_t> near_;              // the moved wires that reach into the cells
  std::vector<RestingPoint> copper_;        // what the move carries into the cells, where it comes to rest
  std::vector<RestingPoint> points_;        // nodes, open ends and free pins that stay
  std::vector<KeptStretch> stretches_;      // stretches of the wires that stay
  // The cells: side by side from area_'s top left corner, columns_ to a row.
  Rect area_{32767, 32767, -32768, -32768};
  int32_t cellShift_ = 6, columns_ = 0;  // cells of 2^cellShift_ points
  std::vector<uint8_t> cells_;
  bool watching_ = false, kept_ = false;

 public:
  MoveLook() = default;
  MoveLook(const MoveLook&) = delete;
  MoveLook& operator=(const MoveLook&) = delete;
  // What it holds goes back to the spare rooms.
  ~MoveLook();
};
// A move's outcome in the room of ones given back before, and its room given back.
MoveOutcome TakeMoveOutcomeRoom();
void GiveMoveOutcomeRoomBack(MoveOutcome* move);
// What the editor says when it refuses such a move.
extern const char* const kRestsOnUnjoinedMessage;
// Whether the segment from a to b runs along (on top of, for some length) a
// wire other than skip of neither of the nets joined: drawn there, it looks
// joined to that wire without being so. *at is the point nearest a where the
// shared stretch begins. Looks only at the nets near the segment.
bool FindWireAlong(const SheetRecord* sheet, Point a, Point b, const SheetWire* skip, const SheetNet* joined,
                   const SheetNet* alsoJoined, Point* at);
// What a stretch would be drawn over without joining it.
enum class StretchBlock : uint8_t {
  kNone,
  kCorner,    // it turns on a node, a free pin or another wire's open end
  kCrossing,  // it runs across one, of a net other than those at its ends
  kAlong,     // it runs along a wire of such a net
};
// What the stretch that FinishWireConnection would lay from start to the
// spot's point (the sheet's wire fields and the corner choice as they stand;
// with bus, into the current bus by the bus-entry corner) is drawn over: its
// first corner that lies exactly on a node, a free pin or another wire's open
// end, else, segment by segment, the first such point across which it runs
// (see FindWireEndAcross) or the first wire it runs along (FindWireAlong);
// the nets of the wire being drawn, of its start and of what the spot joins
// do not count: along those the settling merges it. *at is that point.
StretchBlock FindStretchBlock(Point start, const WireTargetSpot& end, bool bus, Point* at);
// What the wire tools say when a stretch would turn on such a point, or run
// across one, whichever way its corner goes.
extern const char* const kWireTurnsOnWireEndMessage;
extern const char* const kWireRunsAcrossWireEndMessage;
extern const char* const kWireRunsAlongWireMessage;
// The one of the three that tells of the block.
const char* StretchBlockMessage(StretchBlock block);
// The bridge stub hung on a new junction at the wire's first corner (or its
// middle); none when nothing could be split.
SheetWire* AddBridgeAtWireMiddle(SheetWire* wire, bool arrow);
// The corner points of a stretch from a to b, both included: three with the
// bus-entry corner when de is -1 (a bus), one corner at most for the
// straight-wire tools, the router's path for the others. At most
// kMaxWirePathPoints points.
constexpr int16_t kMaxWirePathPoints = 100;
void MakeWirePath(Point* out, int16_t* count, Point a, Point b, int16_t ds, int16_t de);
// Adds the stretch of the sheet's wire-in-progress fields to the current
// wire (or a new one); true when it was added (or, for a click on the
// current wire's start, the wire deleted).
bool FinishWireConnection(bool reuseName);
// Settles both ends of a new wire into the direction slots of their nodes,
// merging it with the wires it runs along there: a wire lying wholly on
// others goes, a covered open wire goes, a shared stretch is cut back to where
// the wires part. True when something was merged. *alone (when given) tells
// that no wire ran its way at either end and no bridge was put in its place:
// then the wire is as it was and only the slots of its end nodes changed.
// touched (when given) gains every node the settling changed but those it
// made (which stand at the end of the net's list), each perhaps more than
// once: the wire's ends, and the ends of each wire it deleted, split or
// moved onto.
bool JoinCollinearWires(SheetWire* wire, bool* alone = nullptr, std::vector<SheetNetNode*>* touched = nullptr);
// The connection tool: joins two wires that cross at the point.
void JoinWireEndAtPoint(Point point);
// The first wire of the node whose segment at the node runs in direction d
// (and is horizontal or vertical, when asked).
SheetWire* FindWireInDirection(const SheetNetNode* node, int16_t d, bool orthogonalOnly);
