#include "schematic/database/routing/WireRouter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetRecords.h"

namespace {

constexpr int32_t kClearance = 5;
constexpr int32_t kStubLength = 9;
constexpr int32_t kLegHalfWidth = 4;
constexpr int32_t kEscapeShrink = 2;
constexpr int32_t kCloseStep = 10;
constexpr int32_t kMaxPasses = 99;
constexpr uint8_t kTransparentComponent = 0x02;  // componentFlags byte 0
constexpr OSErr kErrRoutePinMissing = -24107;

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

enum class Leg { kHorizontal, kDown, kUp };

// The obstacle nearest to F along the leg: scanned in list order, a later one
// replaces the blocker when its overlap begins nearer to F.
const SheetComponent* FindLegBlocker(Box leg, Leg kind) {
  const SheetComponent* blocker = nullptr;
  Box best{};
  for (const SheetComponent* c = FirstComponent(); c; c = c->next) {
    if (!IsObstacle(c)) continue;
    Box r = BoxOf(c->stored.bounds);
    if (!Meet(r, leg)) continue;
    Box overlap = Intersection(r, leg);
    bool nearer = !blocker || (kind == Leg::kHorizontal && overlap.left < best.left) ||
                  (kind == Leg::kDown && overlap.top < best.top) || (kind == Leg::kUp && overlap.bottom > best.bottom);
    if (nearer) blocker = c, best = overlap;
  }
  return blocker;
}

// The path between the two points, grown by 2 on every side, meets no obstacle.
bool RouteSegmentsClear(Point from, Point to1, Point to2) {
  Box a = Grown(Spanned(from, to1), 2), b = Grown(Spanned(from, to2), 2);
  for (const SheetComponent* c = FirstComponent(); c; c = c->next) {
    if (!IsObstacle(c)) continue;
    Box r = BoxOf(c->stored.bounds);
    if (Meet(r, a) || Meet(r, b)) return false;
  }
  return true;
}
bool SegmentClear(Point from, Point to) { return RouteSegmentsClear(from, to, to); }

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
    for (const SheetComponent* c = FirstComponent(); c; c = c->next) {
      if (!IsObstacle(c)) continue;
      Box shrunk = Grown(BoxOf(c->stored.bounds), -kEscapeShrink);
      if (Contains(shrunk, start.v, start.h) && Contains(shrunk, start.v - 1, start.h - 1))
        EscapeRouteObstacle(s, shrunk, false);
    }
    for (const SheetComponent* c = FirstComponent(); c; c = c->next) {
      if (!IsObstacle(c)) continue;
      Box shrunk = Grown(BoxOf(c->stored.bounds), -kEscapeShrink);
      if (Contains(shrunk, s.b.v, s.b.h) && Contains(shrunk, end.v - 1, end.h - 1))
        EscapeRouteObstacle(s, shrunk, true);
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
  if (!FindSymbolPinAtPoint(gCurrentSheet, WalkSheetComponents(gCurrentSheet), &point, true, &pin, &direction)) {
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
