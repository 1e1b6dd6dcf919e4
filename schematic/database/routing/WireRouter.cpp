#include "schematic/database/routing/WireRouter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/routing/GridCells.h"

namespace {

constexpr int32_t kClearance = 5;
constexpr int32_t kStubLength = 9;
constexpr int32_t kLegHalfWidth = 4;
constexpr int32_t kEscapeShrink = 2;
constexpr int32_t kCloseStep = 10;
constexpr int32_t kMaxPasses = 99;
constexpr uint8_t kTransparentComponent = 0x02;  // componentFlags byte 0
constexpr OSErr kErrRoutePinMissing = -24107;
constexpr int32_t kPinSearchReach = 72;  // a pin is searched for in a component's bounds grown by this

Point MakePoint(int32_t v, int32_t h) { return Point{Clamp16(v), Clamp16(h)}; }
int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }

// A box in 32-bit coordinates, so that grown and shifted boxes never wrap.
struct Box {
  int32_t top, left, bottom, right;
};
Box BoxOf(Rect r) { return Box{r.top, r.left, r.bottom, r.right}; }
Box Spanned(Point a, Point b) {
  return Box{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}
Box Grown(Box b, int32_t by) { return Box{b.top - by, b.left - by, b.bottom + by, b.right + by}; }
Box Intersection(Box a, Box b) {
  return Box{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
             std::min(a.right, b.right)};
}
// Boxes meet when they share area (a line of zero width meets nothing).
bool Meet(Box a, Box b) {
  Box s = Intersection(a, b);
  return s.top < s.bottom && s.left < s.right;
}
bool Contains(Box b, int32_t v, int32_t h) { return v >= b.top && v < b.bottom && h >= b.left && h < b.right; }

bool IsObstacle(const SheetComponent* c) { return !(c->stored.componentFlags[0] & kTransparentComponent); }
const SheetComponent* FirstComponent() { return gCurrentSheet ? WalkSheetComponents(gCurrentSheet) : nullptr; }

uint64_t gObstacleTests = 0;

// Where the components of the current sheet lie: a uniform grid whose cells
// hold every component whose bounds reach into them (their list order kept
// with them), so that a leg, a segment or a wire's end is tested against the
// components near it only and still gets the answer of a walk of the whole
// list. The bounds and the Transparent mark are read live at each test; the
// grid only narrows down whom to test.
class ObstacleGrid {
 public:
  void Build(const SheetRecord* sheet) {
    items_.clear();
    GridSizer sizer;
    int32_t order = 0;
    for (const SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next, ++order) {
      const Box r = Spread(c->stored.bounds);
      items_.push_back(Item{c, order});
      sizer.Take(r.top, r.left, r.bottom, r.right);
    }
    grid_ = sizer.Cells();
    cells_.assign(grid_.Count(), {});
    seen_.assign(items_.size(), 0);
    for (uint32_t i = 0; i < items_.size(); ++i) {
      const Box r = Spread(items_[i].component->stored.bounds);
      grid_.ForEach(r.top, r.left, r.bottom, r.right, [&](size_t cell) { cells_[cell].push_back(i); });
    }
  }
  // Calls visit(component, list order) once for each component whose bounds
  // may share area with the box or hold one of its points.
  template <typename Visit>
  void Near(Box b, Visit visit) {
    if (++stamp_ == 0) std::fill(seen_.begin(), seen_.end(), 0), stamp_ = 1;
    grid_.ForEach(b.top, b.left, b.bottom, b.right, [&](size_t cell) {
      for (uint32_t i : cells_[cell]) {
        if (seen_[i] == stamp_) continue;
        seen_[i] = stamp_;
        visit(items_[i].component, items_[i].order);
      }
    });
  }
  // The components Near gives for the box, in list order.
  std::vector<const SheetComponent*> InListOrder(Box b) {
    std::vector<std::pair<int32_t, const SheetComponent*>> near;
    Near(b, [&near](const SheetComponent* c, int32_t order) { near.emplace_back(order, c); });
    std::sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<const SheetComponent*> out;
    out.reserve(near.size());
    for (const auto& n : near) out.push_back(n.second);
    return out;
  }

 private:
  struct Item {
    const SheetComponent* component;
    int32_t order;
  };
  // The bounds with their edges in order: a box that holds whatever the
  // bounds hold, grown by any amount, even when they are upside down.
  static Box Spread(const Rect& r) {
    return Box{std::min(r.top, r.bottom), std::min(r.left, r.right), std::max(r.top, r.bottom),
               std::max(r.left, r.right)};
  }
  GridCells grid_;
  std::vector<Item> items_;
  std::vector<std::vector<uint32_t>> cells_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
};

// The grid of the current sheet, kept while the sheet's component list and
// their bounds stay as they were (gSheetLayoutCount has not moved), or for a
// whole reroute pass, whose components stay put while the nets' bounds change.
// Outside a pass, a sheet whose grid is stale is walked as before for the
// first few tests of a route, which is what a short route needs; a longer
// one, or the next route, makes the grid, so one route never costs more than
// the walks it replaces. A pass makes the grid at its first test: a route
// walks the list at least six times.
struct ObstacleCache {
  ObstacleGrid grid;
  const SheetRecord* sheet = nullptr;  // the sheet the grid holds, none before the first
  uint64_t count = 0;
  const SheetComponent* first = nullptr;
  int32_t passes = 0;                   // RouteObstaclePass scopes open
  const SheetRecord* pinned = nullptr;  // the sheet of the pass, whose grid holds
  const SheetRecord* waitSheet = nullptr;
  uint64_t waitCount = 0;
  int32_t walks = 0;  // walks since the grid went stale
};
ObstacleCache gObstacles;
constexpr int32_t kWalksBeforeGrid = 8;

ObstacleGrid* Obstacles() {
  const SheetRecord* sheet = gCurrentSheet;
  ObstacleCache& o = gObstacles;
  if (!sheet) return nullptr;
  const bool held = o.sheet == sheet && o.first == sheet->firstComponent &&
                    (o.count == gSheetLayoutCount || (o.passes > 0 && o.pinned == sheet));
  if (held) return &o.grid;
  if (o.waitSheet != sheet || o.waitCount != gSheetLayoutCount)
    o.waitSheet = sheet, o.waitCount = gSheetLayoutCount, o.walks = 0;
  // A pass of many wires makes the grid at once.
  if (o.passes == 0 && ++o.walks <= kWalksBeforeGrid) return nullptr;
  o.grid.Build(sheet);
  o.sheet = sheet, o.count = gSheetLayoutCount, o.first = sheet->firstComponent;
  if (o.passes > 0) o.pinned = sheet;
  return &o.grid;
}

enum class Leg { kHorizontal, kDown, kUp };

// The obstacle nearest to F along the leg: scanned in list order, a later one
// replaces the blocker when its overlap begins nearer to F (so of equally
// near ones the first in the list).
const SheetComponent* FindLegBlocker(Box leg, Leg kind) {
  const SheetComponent* blocker = nullptr;
  Box best{};
  int32_t bestOrder = 0;
  auto test = [&](const SheetComponent* c, int32_t order) {
    ++gObstacleTests;
    if (!IsObstacle(c)) return;
    Box r = BoxOf(c->stored.bounds);
    if (!Meet(r, leg)) return;
    Box overlap = Intersection(r, leg);
    int32_t key = kind == Leg::kHorizontal ? overlap.left : kind == Leg::kDown ? overlap.top : -overlap.bottom;
    int32_t bestKey = kind == Leg::kHorizontal ? best.left : kind == Leg::kDown ? best.top : -best.bottom;
    if (!blocker || key < bestKey || (key == bestKey && order < bestOrder))
      blocker = c, best = overlap, bestOrder = order;
  };
  if (ObstacleGrid* grid = Obstacles()) {
    grid->Near(leg, test);
  } else {
    int32_t order = 0;
    for (const SheetComponent* c = FirstComponent(); c; c = c->next) test(c, order++);
  }
  return blocker;
}

// The path between the two points, grown by 2 on every side, meets no obstacle.
bool RouteSegmentsClear(Point from, Point to1, Point to2) {
  Box a = Grown(Spanned(from, to1), 2), b = Grown(Spanned(from, to2), 2);
  bool clear = true;
  auto test = [&](const SheetComponent* c, int32_t) {
    ++gObstacleTests;
    if (!IsObstacle(c)) return;
    Box r = BoxOf(c->stored.bounds);
    if (Meet(r, a) || Meet(r, b)) clear = false;
  };
  if (ObstacleGrid* grid = Obstacles()) {
    grid->Near(a, test);
    if (clear) grid->Near(b, test);
  } else {
    for (const SheetComponent* c = FirstComponent(); c && clear; c = c->next) test(c, 0);
  }
  return clear;
}
bool SegmentClear(Point from, Point to) { return RouteSegmentsClear(from, to, to); }

// The obstacles whose bounds shrunk by kEscapeShrink hold the point, in list order.
std::vector<const SheetComponent*> ObstaclesHolding(int32_t v, int32_t h) {
  std::vector<const SheetComponent*> out;
  auto test = [&](const SheetComponent* c) {
    ++gObstacleTests;
    if (IsObstacle(c) && Contains(Grown(BoxOf(c->stored.bounds), -kEscapeShrink), v, h)) out.push_back(c);
  };
  if (ObstacleGrid* grid = Obstacles()) {
    for (const SheetComponent* c : grid->InListOrder(Box{v, h, v, h})) test(c);
  } else {
    for (const SheetComponent* c = FirstComponent(); c; c = c->next) test(c);
  }
  return out;
}

// The search of one call. Slots are numbered 1..100: the front part fills
// from slot 1 up, the back part from slot 100 down.
struct RouteState {
  Point slots[kRoutePathPoints + 1];
  int32_t frontCount = 1;
  int32_t backIndex = kRoutePathPoints;
  Point f{}, b{};
  // F heads the back part: true after an odd number of exchanges of F and B,
  // so what F's side appends always lands on the side it grows from.
  bool fOnBack = false;
  bool deadEnd = false;
};

bool HasRoom(const RouteState& s) { return s.backIndex - 4 >= s.frontCount; }

void AppendOnSide(RouteState& s, const Point* points, int32_t n, bool back) {
  if (!HasRoom(s)) return;
  for (int32_t i = 0; i < n; ++i) {
    if (back)
      s.slots[--s.backIndex] = points[i];
    else
      s.slots[++s.frontCount] = points[i];
  }
}
void AppendRoutePoints(RouteState& s, const Point* points, int32_t n) { AppendOnSide(s, points, n, s.fOnBack); }

// Moves F (or B) out of the obstacle toward the other point, along the
// shorter side of the obstacle's overlap with the box of the two points.
void EscapeRouteObstacle(RouteState& s, Box shrunk, bool back) {
  Point& p = back ? s.b : s.f;
  Point other = back ? s.f : s.b;
  Box o = Intersection(shrunk, Spanned(s.f, s.b));
  int32_t height = std::max(0, o.bottom - o.top), width = std::max(0, o.right - o.left);
  bool vertical = height < width;
  // A point level with the other one can only move along the other axis.
  if (vertical && p.v == other.v) vertical = false;
  if (!vertical && p.h == other.h && p.v != other.v) vertical = true;
  if (vertical)
    p = MakePoint(p.v + Sign(other.v - p.v) * (height + 10), p.h);
  else
    p = MakePoint(p.v, p.h + Sign(other.h - p.h) * (width + 10));
  AppendOnSide(s, &p, 1, back);
}

int32_t SevenTenths(int32_t d) { return d * 7 / 10; }

// Three points around the obstacle: P1 short of its near edge, P2 beside it,
// P3 past it; false when neither side is clear.
bool DetourRouteObstacle(Point f, Point b, bool up, bool vertical, Rect obstacle, Point out[3]) {
  Box r = BoxOf(obstacle);
  Point p1, first, second, far1, far2;
  if (vertical) {
    int32_t nearEdge = up ? r.bottom : r.top;
    int32_t v = std::abs(f.v - nearEdge) < kCloseStep ? f.v + (up ? kClearance : -kClearance)
                                                      : f.v + SevenTenths(nearEdge - f.v);
    p1 = MakePoint(v, f.h);
    Point left = MakePoint(v, r.left - kClearance), right = MakePoint(v, r.right + kClearance);
    bool preferRight = std::abs(f.h + b.h - 2 * r.left) >= std::abs(2 * r.right - f.h - b.h);
    first = preferRight ? right : left;
    second = preferRight ? left : right;
  } else {
    int32_t nearEdge = r.left;
    int32_t h = std::abs(f.h - nearEdge) < kCloseStep ? f.h - kClearance : f.h + SevenTenths(nearEdge - f.h);
    p1 = MakePoint(f.v, h);
    Point upper = MakePoint(r.top - kClearance, h), lower = MakePoint(r.bottom + kClearance, h);
    bool preferLower = std::abs(f.v + b.v - 2 * r.top) >= std::abs(2 * r.bottom - f.v - b.v);
    first = preferLower ? lower : upper;
    second = preferLower ? upper : lower;
  }
  Point p2;
  if (SegmentClear(p1, first))
    p2 = first;
  else if (SegmentClear(p1, second))
    p2 = second;
  else
    return false;
  if (vertical) {
    int32_t v1 = up ? r.top - kClearance : r.bottom + kClearance;
    int32_t v2 = up ? r.top + kClearance : r.bottom - kClearance;
    far1 = MakePoint(std::min<int32_t>(v1, b.v), p2.h);
    far2 = MakePoint(std::min<int32_t>(v2, b.v), p2.h);
  } else {
    far1 = MakePoint(p2.v, std::min<int32_t>(r.right + kClearance, b.h));
    far2 = MakePoint(p2.v, std::min<int32_t>(r.right - kClearance, b.h));
  }
  out[0] = p1;
  out[1] = p2;
  out[2] = SegmentClear(p2, far1) ? far1 : far2;
  return true;
}

int32_t StepToward(int32_t d) { return std::abs(d) < kCloseStep ? (2 * d) / 3 : (d / 10) * 7; }

bool TryDetour(RouteState& s, bool up, bool vertical, const SheetComponent* around) {
  Point points[3];
  if (!DetourRouteObstacle(s.f, s.b, up, vertical, around->stored.bounds, points)) return false;
  AppendRoutePoints(s, points, 3);
  s.f = points[2];
  return true;
}

void BackUp(RouteState& s) {
  if (s.fOnBack) {
    s.backIndex = std::min<int32_t>(kRoutePathPoints, s.backIndex + 2);
    s.f = s.slots[s.backIndex];
  } else {
    s.frontCount = std::max<int32_t>(1, s.frontCount - 2);
    s.f = s.slots[s.frontCount];
  }
}

Point Stub(Point p, int16_t direction) {
  switch (direction) {  // the direction the wire leaves the end
    case 1:
      return MakePoint(p.v, p.h + kStubLength);
    case 2:
      return MakePoint(p.v - kStubLength, p.h);
    case 3:
      return MakePoint(p.v, p.h - kStubLength);
    case 4:
      return MakePoint(p.v + kStubLength, p.h);
    default:
      return p;
  }
}

void RunPass(RouteState& s, int32_t pass, Point start, Point end) {
  if (pass == 1) {
    // Each escape moves the point, so the obstacles are taken in list order:
    // those holding the fixed point one up and left of the end, each tested
    // against where the point stands by then.
    for (const SheetComponent* c : ObstaclesHolding(start.v - 1, start.h - 1)) {
      Box shrunk = Grown(BoxOf(c->stored.bounds), -kEscapeShrink);
      if (Contains(shrunk, start.v, start.h)) EscapeRouteObstacle(s, shrunk, false);
    }
    for (const SheetComponent* c : ObstaclesHolding(end.v - 1, end.h - 1)) {
      Box shrunk = Grown(BoxOf(c->stored.bounds), -kEscapeShrink);
      if (Contains(shrunk, s.b.v, s.b.h)) EscapeRouteObstacle(s, shrunk, true);
    }
  }
  if (s.b.h < s.f.h) {
    std::swap(s.f, s.b);
    s.fOnBack = !s.fOnBack;
  }
  const Point f = s.f, b = s.b;
  const bool up = b.v < f.v;
  const int32_t left = f.h, right = b.h;
  const int32_t top = std::min(f.v, b.v), bottom = std::max(f.v, b.v);
  const Leg vertical = up ? Leg::kUp : Leg::kDown;
  const SheetComponent* hf =
      FindLegBlocker(Box{f.v - kLegHalfWidth, left, f.v + kLegHalfWidth, right}, Leg::kHorizontal);
  const SheetComponent* hb =
      FindLegBlocker(Box{b.v - kLegHalfWidth, left, b.v + kLegHalfWidth, right}, Leg::kHorizontal);
  const SheetComponent* vf = FindLegBlocker(Box{top, f.h - kLegHalfWidth, bottom, f.h + kLegHalfWidth}, vertical);
  const SheetComponent* vb = FindLegBlocker(Box{top, b.h - kLegHalfWidth, bottom, b.h + kLegHalfWidth}, vertical);

  if (!vf && !hb && (hf || vb)) {
    Point points[2] = {MakePoint(b.v, f.h), b};
    AppendRoutePoints(s, points, 2);
    s.f = b;
    return;
  }
  if (!hf && !vb) {
    Point points[2] = {MakePoint(f.v, b.h), b};
    AppendRoutePoints(s, points, 2);
    s.f = b;
    return;
  }
  if (hf && hf == hb && TryDetour(s, up, false, hf)) return;
  if (vf && vf == vb && TryDetour(s, up, true, vf)) return;

  const SheetComponent* hLeg = up ? hb : hf;
  int32_t dh = (hLeg ? hLeg->stored.bounds.left : b.h) - f.h;
  int32_t dv = (vf ? (up ? vf->stored.bounds.bottom : vf->stored.bounds.top) : b.v) - f.v;
  Point a = MakePoint(f.v, f.h + StepToward(dh)), c = MakePoint(f.v + StepToward(dv), f.h);
  if (!hLeg || !vf) {
    if (vf)
      s.f = a;
    else if (hLeg)
      s.f = c;
    else
      s.f = std::abs(dv) < std::abs(dh) ? a : c;
    AppendRoutePoints(s, &s.f, 1);
    return;
  }
  bool closeH = std::abs(dh) < kCloseStep, closeV = std::abs(dv) < kCloseStep;
  bool detoured = false;
  if (closeH && closeV) {
    s.deadEnd = true;
  } else {
    bool aroundVertical = closeH ? true : closeV ? false : std::abs(dv) >= std::abs(dh);
    detoured = TryDetour(s, up, aroundVertical, aroundVertical ? vf : hLeg);
  }
  if (!detoured) BackUp(s);
}

bool IsSlanted(Point a, Point b) { return a.v != b.v && a.h != b.h; }

}  // namespace

// ---- Cleanup --------------------------------------------------------------------------------

void StraightenRoutePath(Point* path, int16_t* count) {
  int32_t n = *count;
  // The last point is the wire's end: it never moves.
  for (int32_t i = 2; i < n - 1; ++i) {
    if (!IsSlanted(path[i - 1], path[i])) continue;
    if (path[i - 2].h == path[i - 1].h)
      path[i].h = path[i - 1].h;
    else
      path[i].v = path[i - 1].v;
  }
  if (n < 3 || n >= kRoutePathPoints || !IsSlanted(path[n - 2], path[n - 1])) return;
  Point prev = path[n - 2], last = path[n - 1];
  bool beforeVertical = path[n - 3].h == prev.h;
  path[n - 1] = beforeVertical ? Point{prev.v, last.h} : Point{last.v, prev.h};
  path[n] = last;
  *count = int16_t(n + 1);
}

void DropCollinearRoutePoints(Point* path, int16_t count) {
  for (int32_t i = 1; i + 1 < count; ++i) {
    Point a = path[i - 1], b = path[i], c = path[i + 1];
    if ((a.v == b.v && b.v == c.v) || (a.h == b.h && b.h == c.h)) path[i] = a;
  }
}

void DropDuplicateRoutePoints(Point* path, int16_t* count) {
  int32_t n = 0;
  for (int32_t i = 0; i < *count; ++i)
    if (n == 0 || !SamePoint(path[i], path[n - 1])) path[n++] = path[i];
  *count = int16_t(n);
}

void DropRouteJogs(Point* path, int16_t count) {
  for (int32_t i = 0; i + 4 < count;) {
    Point a = path[i], b = path[i + 1], c = path[i + 2], d = path[i + 3], e = path[i + 4];
    // Boxes with their edges: the two halves always share c.
    Box overlap = Intersection(Spanned(a, c), Spanned(c, e)), bd = Spanned(b, d);
    bool loop =
        overlap.top == bd.top && overlap.left == bd.left && overlap.bottom == bd.bottom && overlap.right == bd.right;
    if (!loop) {
      ++i;
      continue;
    }
    path[i + 1] = a;
    path[i + 2] = a;
    path[i + 3] = d.v == e.v ? Point{e.v, a.h} : Point{a.v, e.h};
    i += 3;
  }
}

void CleanRoutePath(Point* path, int16_t* count) {
  if (*count <= 3) return;
  StraightenRoutePath(path, count);
  DropCollinearRoutePoints(path, *count);
  DropDuplicateRoutePoints(path, count);
  if (*count > 4) {
    DropRouteJogs(path, *count);
    DropDuplicateRoutePoints(path, count);
  }
}

// ---- Routing --------------------------------------------------------------------------------

void RouteWire(Point path[kRoutePathPoints], int16_t* count, Point start, int16_t startDirection, Point end,
               int16_t endDirection) {
  SetCursorByID(kWatchCursor);
  const bool reversed = end.h < start.h;
  if (reversed) {
    std::swap(start, end);
    std::swap(startDirection, endDirection);
  }
  RouteState s;
  s.slots[1] = start;
  s.slots[kRoutePathPoints] = end;
  s.f = start;
  s.b = end;
  if (startDirection >= 1 && startDirection <= 4) s.f = s.slots[++s.frontCount] = Stub(start, startDirection);
  if (endDirection >= 1 && endDirection <= 4) s.b = s.slots[--s.backIndex] = Stub(end, endDirection);

  bool lastPass = false;
  for (int32_t pass = 1; !lastPass; ++pass) {
    lastPass = !(s.backIndex - 4 > s.frontCount) || pass > kMaxPasses;
    RunPass(s, pass, start, end);
    if (SamePoint(s.f, s.b)) break;
  }

  int16_t n = 0;
  for (int32_t i = 1; i <= s.frontCount; ++i) path[n++] = s.slots[i];
  for (int32_t i = s.backIndex; i <= kRoutePathPoints; ++i) path[n++] = s.slots[i];
  CleanRoutePath(path, &n);
  // A start on the end itself: the path still names both.
  if (n < 2) path[n++] = end;
  if (reversed) std::reverse(path, path + n);
  *count = n;
  if (s.deadEnd) MessageBeep(0);
  SetCursorByID(kArrowCursor);
}

// ---- Rerouting a wire -------------------------------------------------------------------------

namespace {

// The direction of the pin the end rests on, or the fallback when the end is
// not on a pin node; a pin node whose pin is not there is reported.
int16_t PinDirectionAt(const SheetNetNode* node, Point point, int16_t fallback) {
  if (!node || !IsPinNode(node) || !gCurrentSheet) return fallback;
  SheetElement* pin = nullptr;
  int16_t direction = 0;
  // The first component of the list whose pin is there, as
  // FindSymbolPinAtPoint finds it; with the grid, among those near the point.
  bool found = false;
  if (ObstacleGrid* grid = Obstacles()) {
    const int32_t reach = kPinSearchReach + 1;
    for (const SheetComponent* c :
         grid->InListOrder(Box{point.v - reach, point.h - reach, point.v + reach, point.h + reach}))
      if ((pin = FindPinNearComponent(gCurrentSheet, c, &point, true, &direction))) {
        found = true;
        break;
      }
  } else {
    found = FindSymbolPinAtPoint(gCurrentSheet, WalkSheetComponents(gCurrentSheet), &point, true, &pin, &direction);
  }
  if (!found) {
    ReportSchematicError(kErrRoutePinMissing);
    return fallback;
  }
  return direction;
}

}  // namespace

void RerouteWire(SheetWire* wire, bool ignoreOldDirections) {
  if (!wire) return;
  if (!wire->startNode) ReverseSheetWire(wire);
  const bool busEnd = (wire->flags[0] & kWireBusEnd) != 0;
  // A bus-entry wire without a corner has nothing before its bus-entry segment.
  if (busEnd && (wire->vertexCount < 1 || !wire->vertices)) return;
  const int32_t lastSegment = busEnd ? wire->vertexCount : wire->vertexCount + 1;
  Point start = wire->start;
  Point end = busEnd ? WireVertices(wire)[wire->vertexCount - 1] : wire->end;
  int16_t startDirection = 0, endDirection = 0;
  if (!ignoreOldDirections) {
    startDirection = SheetWireSegmentDirection(wire, 1, false);
    endDirection = SheetWireSegmentDirection(wire, lastSegment, true);
  }
  startDirection = PinDirectionAt(wire->startNode, start, startDirection);
  if (!busEnd) endDirection = PinDirectionAt(wire->endNode, end, endDirection);

  Point path[kRoutePathPoints];
  int16_t count = 0;
  RouteWire(path, &count, start, startDirection, end, endDirection);
  if (count < 2) {
    if (busEnd) return;
    count = 2;
  }
  const int32_t vertexCount = busEnd ? count - 1 : count - 2;
  Handle vertices = 0;
  if (vertexCount > 0) {
    vertices = NewHandle(4 * vertexCount);
    if (!vertices) return;  // the old wire stays as it was
    std::memcpy(HandleAs<Point>(vertices), path + 1, size_t(vertexCount) * sizeof(Point));
  }
  if (wire->vertices) DisposeHandle(wire->vertices);
  wire->vertices = vertices;
  wire->vertexCount = int16_t(vertexCount);
  GetSheetWireBounds(wire);
}

RouteObstaclePass::RouteObstaclePass() {
  ObstacleCache& o = gObstacles;
  // A grid current as the pass begins holds for all of it.
  if (o.passes++ == 0 && gCurrentSheet && o.sheet == gCurrentSheet && o.count == gSheetLayoutCount &&
      o.first == gCurrentSheet->firstComponent)
    o.pinned = gCurrentSheet;
}
RouteObstaclePass::~RouteObstaclePass() {
  if (--gObstacles.passes == 0) gObstacles.pinned = nullptr;
}

uint64_t RouteObstacleTests() { return gObstacleTests; }
