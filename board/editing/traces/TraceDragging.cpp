/*
 * Turns a click on copper into an edit of the design's net store. ClickTraceOrTie looks for a via
 * first and then for a trace, and starts a via drag, a jog, or the drag of a segment or corner.
 * While the mouse moves, working copies of the points are drawn as XOR rubber bands; their new
 * positions reach the records after the release. Changed links are then normalised and the net is
 * checked. The two slide functions hold the geometry that keeps diagonals at their angle, and
 * share gDragLimit with the drag loop from one mouse move to the next.
 */
#include "board/editing/traces/TraceDragging.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/traces/TraceTracking.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"

// The unsnapped click, set by ClickTraceOrTie; DragTraceSegment measures its first movement from
// here, so it must be current before a drag starts.
Point gLastTraceClick{0, 0};
// The slide rules narrow this to a quadrant during a drag. It has to be wide open again before the
// next one, or SlideCorner would pin the mouse to an old area.
Rect gDragLimit{-32100, -32100, 32100, 32100};
int32_t gPendingJogLink = 0;
int32_t gPendingJogNet = 0;
uint8_t gJogPending = 0;

namespace {

constexpr Rect kWholeDragLimit{-32100, -32100, 32100, 32100};

bool Same(Point a, Point b) { return a.v == b.v && a.h == b.h; }
bool IsDiagonalAngle(int16_t a) { return a == 45 || a == 135 || a == 225 || a == 315; }
// Angles are in degrees with 0 and 180 along v, so 90 and 270 run along h.
bool IsHorizontalAngle(int16_t a) { return a == 90 || a == 270; }
bool IsVerticalAngle(int16_t a) { return a == 0 || a == 180; }

void PinIntoRect(Point* p, const Rect& r) {
  // Both edges are included, and std::clamp requires top <= bottom and left <= right.
  p->v = std::clamp(p->v, r.top, r.bottom);
  p->h = std::clamp(p->h, r.left, r.right);
}

void SnapTrace(Point* p) { SnapToGrid(p, true); }

// The check after a drag of a net's copper: a drag moves traces and vias and
// takes no pin from the net, so a net of one pin (one a part's deletion left)
// keeps its pin and its name.
void CheckMovedCopper(NetRecord** net) {
  // The guard is a named object so that it lives until CheckNet has returned.
  OnePinNetsKept kept;
  CheckNet(net, false, true, false, Rect{0, 0, 0, 0});
}

// The quadrants from a pivot that the slide rules let the mouse into.
enum class Quadrant { kUpLeft, kDownRight, kUpRight, kDownLeft };
Rect QuadrantFrom(Point t, Quadrant q) {
  // v grows downwards, so "up" is the side of smaller v. From v 100, h 200 the up-right quadrant
  // has top -32000, left 200, bottom 100 and right 32000.
  switch (q) {
    case Quadrant::kUpLeft:
      return Rect{-32000, -32000, t.v, t.h};
    case Quadrant::kDownRight:
      return Rect{t.v, t.h, 32000, 32000};
    case Quadrant::kUpRight:
      return Rect{-32000, t.h, t.v, 32000};
    case Quadrant::kDownLeft:
    default:
      return Rect{t.v, -32000, 32000, t.h};
  }
}
Rect AroundPoint(Point p, int16_t by) {
  // Clamping keeps a box near the end of the 16-bit range from wrapping round.
  return Rect{Clamp16(p.v - by), Clamp16(p.h - by), Clamp16(p.v + by), Clamp16(p.h + by)};
}

bool CodeIn(int32_t code, std::initializer_list<int32_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The neighbour code of a diagonal segment: ten times the previous angle
// plus the next; the pairs that the diagonal's own direction turns round
// are told apart by its sign and size.
int32_t DiagonalCode(int16_t previousAngle, int16_t thisAngle, int16_t nextAngle) {
  // For angles in steps of 45 up to 315 no two pairs share a code, as ten times a step is 450.
  // Angles 270 and then 0 give 2700.
  int32_t code = 10 * int32_t(previousAngle) + nextAngle;
  if (!IsDiagonalAngle(thisAngle)) return code;
  // One direction of the diagonal flips the sign and the opposite one also doubles: code 2700
  // becomes -2700 at 225 and -5400 at 45, and stays 2700 at 135 or 315.
  auto turn = [&](int16_t once, int16_t twice) {
    if (thisAngle == once)
      code = -code;
    else if (thisAngle == twice)
      code = -2 * code;
  };
  switch (code) {
    case 2700:
    case 1080:
      turn(225, 45);
      break;
    case 1890:
    case 270:
      turn(45, 225);
      break;
    case 2880:
      turn(135, 315);
      break;
    case 90:
    case 900:
      turn(315, 135);
      break;
    case 2070:
      turn(135, 315);
      break;
    default:
      break;
  }
  return code;
}

// ---- The drawing of a drag ---------------------------------------------------------------

// The current layer's colour in XOR, put back when the scope ends.
class XorBandScope {
 public:
  explicit XorBandScope(DesignRecord* design) {
    // Pen and colour are saved before anything changes them. The destructor also runs on an early
    // return from a drag.
    GetPenState(&pen_);
    fore_ = GetForeColorPacked();
    const int16_t layer = std::clamp<int16_t>(DrawFields(design)->currentLayer, 1, 32);
    GetLayerDrawStyle(layer, &gLayerDrawStyle, &design->layerDisplayTable, false);
    ForeColorPacked(PackedColor(gLayerDrawStyle.colour));
    gOutlinePads = 1;
    gRubberBandFlag = 1;
  }
  ~XorBandScope() {
    // The two flags are set to 0 rather than to their earlier values, so these scopes must not be
    // nested.
    gOutlinePads = 0;
    gRubberBandFlag = 0;
    ResetPen();
    SetPenState(&pen_);
    ForeColorPacked(fore_);
  }

 private:
  PenState pen_;
  PackedColor fore_;
};

void XorLine(Point a, Point b, int16_t width) {
  // A second call with the same points and width removes the line again, which is how the bands
  // are erased. The pen stays in XOR until the surrounding scope ends.
  PenMode(srcXor);
  DrawLineBetween(&a, &b, std::max<int16_t>(width, 1));
}

// One link as it was before a drag, to put back when the drag is cancelled.
struct LinkSnapshot {
  // The record holds a corner handle, not the corners, so the corners need a copy of their own.
  LinkRecord record{};
  std::vector<TrackCorner> corners;

  void Take(const LinkRecord* link) {
    record = *link;
    const int32_t n = LinkCornerCount(link);
    corners.assign(LinkCorners(link), LinkCorners(link) + n);
  }
  void Restore(LinkRecord* link) const {
    // The link keeps the handle it has now: inserting corners may have created or replaced one
    // since Take, and the handle in the saved record could be out of date.
    const Handle list = link->corners;
    *link = record;
    link->corners = list;
    const int32_t n = int32_t(corners.size());
    // A link that had no corners must lose the list which the drag gave it.
    if (n == 0) {
      if (IsValidHandle(list)) DisposeHandle(list);
      link->corners = 0;
      link->cornerCount = 0;
      return;
    }
    // The list is cut back to its old length before the copy, which removes the corners inserted
    // for the drag.
    if (IsValidHandle(list) && SetHandleSize(list, Size(n * int32_t(sizeof(TrackCorner)))) == noErr) {
      std::memcpy(HandleData(list), corners.data(), corners.size() * sizeof(TrackCorner));
      link->cornerCount = int16_t(n);
    }
  }
};

// ---- The trace click's parts ----------------------------------------------------------------

// Ctrl+Shift on a horizontal or vertical segment of the current layer: two
// corners at the clicked point of the segment, which the next click drags
// or tidies away.
bool InsertJog(DesignRecord* design, NetRecord* net, int32_t netIndex, int32_t linkIndex, int32_t segment,
               Point probe) {
  LinkRecord* link = GetNetLink(linkIndex, net);
  if (!link || link->end.layer != CurrentDrawingLayer(design)) return false;
  if (!GetLinkSegment(link, segment, nullptr)) return false;
  TrackCorner a, b;
  Point onSegment = probe, snap;
  int16_t angle = 0;
  uint8_t nearEnd = 0;
  if (!FindLinkSegmentAtPoint(link, false, &onSegment, &a, &b, &snap, &angle, false, false, &nearEnd))
    onSegment = probe;
  Point jog = probe;
  SnapTrace(&jog);
  // The point stays on the segment's line: the grid only places it along it.
  const int16_t segmentAngle = LinkSegmentAngle(link, segment);
  // If the grid point is v 100, h 200 and the horizontal segment lies at v 103, the jog goes to v
  // 103, h 200. Without this the grid would bend the trace.
  if (IsHorizontalAngle(segmentAngle)) jog.v = onSegment.v;
  if (IsVerticalAngle(segmentAngle)) jog.h = onSegment.h;
  // Two corners on one point enclose a segment of no length, so the trace looks the same until
  // something pulls them apart.
  if (!SetLinkCorners(link, segment, jog, false) || !SetLinkCorners(link, segment, jog, false)) return false;
  gJogPending = 0;
  gPendingJogLink = linkIndex;
  gPendingJogNet = netIndex;
  MarkDesignChanged();
  // A cross of two diagonals marks the jog.
  XorBandScope scope(design);
  // A trace 10 wide gives an arm of 20, so the cross reaches beyond the copper on each side. It is
  // drawn once and not erased here.
  const int16_t arm = int16_t((LinkCorners(link)[segment - 1].track.width + 30) / 2);
  XorLine(Point{Clamp16(jog.v - arm), Clamp16(jog.h - arm)}, Point{Clamp16(jog.v + arm), Clamp16(jog.h + arm)}, 10);
  XorLine(Point{Clamp16(jog.v - arm), Clamp16(jog.h + arm)}, Point{Clamp16(jog.v + arm), Clamp16(jog.h - arm)}, 10);
  return true;
}

}  // namespace

// ---- The slide rules ------------------------------------------------------------------------

bool SlideDiagonalSegment(Point mouse, Point* previous, Point delta, int16_t nextAngle, int16_t thisAngle,
                          int16_t previousAngle, Point* a, Point* b, Rect* limit, int16_t* cursor) {
  // An end segment lacks a neighbour on one side and has no line to slide along, so it is refused
  // before the mouse position is recorded.
  if (nextAngle == kNoAngle || thisAngle == kNoAngle || previousAngle == kNoAngle) return false;
  const int32_t code = DiagonalCode(previousAngle, thisAngle, nextAngle);
  // *previous moves on to this point now, which is why the caller has to work out delta before the
  // call.
  SnapTrace(&mouse);
  *previous = mouse;
  // The pivot is where the lines of the two neighbours cross. pivotA suits a horizontal neighbour
  // at A and a vertical one at B, pivotB the reverse.
  const Point pivotA{a->v, b->h}, pivotB{b->v, a->h};
  // Sets limit and cursor, then computes both ends from the mouse's distance to the pivot. Nothing
  // adds up from move to move, so rounding or a skipped event leaves no error behind.
  auto slide = [&](Point t, Quadrant q, int16_t shownCursor, auto move, auto clampWhen, auto clampTo) {
    *limit = QuadrantFrom(t, q);
    *cursor = shownCursor;
    const int32_t dv = mouse.v - t.v, dh = mouse.h - t.h;
    move(t, dv, dh);
    // Past the pivot the diagonal would turn inside out, so both ends collapse onto the pivot
    // instead.
    if (clampWhen()) clampTo();
    return true;
  };
  Point& A = *a;
  Point& B = *b;
  // Code 1080 is 90 followed by 180. With the pivot at v 100, h 200 and the mouse at v 110, h 180,
  // dv is 10 and dh -20: A.h becomes 170 and B.v 130, and the 45-degree line between them runs
  // through the mouse.
  if (CodeIn(code, {-2880, -1800, 1080}))
    return slide(
        pivotA, Quadrant::kDownLeft, 275,
        [&](Point t, int32_t dv, int32_t dh) {
          A.h = Clamp16(t.h + dh - dv);
          B.v = Clamp16(t.v - dh + dv);
        },
        [&] { return A.h > B.h || A.v > B.v; }, [&] { A.h = B.h, B.v = A.v; });
  if (CodeIn(code, {-5760, -900, 2700}))
    return slide(
        pivotA, Quadrant::kUpRight, 275,
        [&](Point t, int32_t dv, int32_t dh) {
          B.v = Clamp16(t.v - dh + dv);
          A.h = Clamp16(t.h + dh - dv);
        },
        [&] { return A.h < B.h || A.v < B.v; }, [&] { B.v = A.v, A.h = B.h; });
  // This diagonal leans the other way, so the sum of dh and dv counts. From the pivot v 100, h 200
  // a mouse at v 110, h 220 gives A.h 230 and B.v 130.
  if (CodeIn(code, {-2700, -1080, 2880}))
    return slide(
        pivotA, Quadrant::kDownRight, 276,
        [&](Point t, int32_t dv, int32_t dh) {
          A.h = Clamp16(t.h + dh + dv);
          B.v = Clamp16(t.v + dh + dv);
        },
        [&] { return A.h < B.h || A.v > B.v; }, [&] { A.h = B.h, B.v = A.v; });
  // From here the pivotB cases mirror those above: A moves along v and B along h, each staying on
  // its neighbour's line.
  if (CodeIn(code, {-3780, -540, 2070}))
    return slide(
        pivotB, Quadrant::kUpLeft, 276,
        [&](Point t, int32_t dv, int32_t dh) {
          A.v = Clamp16(t.v + dh + dv);
          B.h = Clamp16(t.h + dh + dv);
        },
        [&] { return A.h < B.h || A.v > B.v; }, [&] { B.h = A.h, A.v = B.v; });
  if (CodeIn(code, {-2070, -180, 1890}))
    return slide(
        pivotB, Quadrant::kUpRight, 275,
        [&](Point t, int32_t dv, int32_t dh) {
          B.h = Clamp16(t.h + dh - dv);
          A.v = Clamp16(t.v - dh + dv);
        },
        [&] { return A.h > B.h || A.v > B.v; }, [&] { A.v = B.v, B.h = A.h; });
  if (CodeIn(code, {-4140, -90, 270}))
    return slide(
        pivotB, Quadrant::kDownLeft, 275,
        [&](Point t, int32_t dv, int32_t dh) {
          A.v = Clamp16(t.v - dh + dv);
          B.h = Clamp16(t.h + dh - dv);
        },
        [&] { return A.h < B.h || A.v < B.v; }, [&] { B.h = A.h, A.v = B.v; });
  if (CodeIn(code, {-5400, -2160, 900}))
    return slide(
        pivotA, Quadrant::kUpLeft, 276,
        [&](Point t, int32_t dv, int32_t dh) {
          A.h = Clamp16(t.h + dh + dv);
          B.v = Clamp16(t.v + dh + dv);
        },
        [&] { return A.h > B.h || A.v < B.v; }, [&] { A.h = B.h, B.v = A.v; });
  if (CodeIn(code, {-1890, -270, 90}))
    return slide(
        pivotB, Quadrant::kDownRight, 276,
        [&](Point t, int32_t dv, int32_t dh) {
          A.v = Clamp16(t.v + dh + dv);
          B.h = Clamp16(t.h + dh + dv);
        },
        [&] { return A.h > B.h || A.v < B.v; }, [&] { B.h = A.h, A.v = B.v; });
  // Codes such as 180 (0 and 180) and 1980 (180 twice) mean two vertical neighbours. The whole
  // segment shifts by delta along v, and both ends stay on their lines.
  if (CodeIn(code, {-10000, -9820, -1000, 0, 180, 800, 1800, 1980})) {
    *cursor = kVerticalSlideCursor;
    A.v = Clamp16(A.v + delta.v);
    B.v = Clamp16(B.v + delta.v);
    return true;
  }
  // The same for two horizontal neighbours, such as 990 (90 twice) and 1170 (90 and 270): the
  // shift goes along h.
  if (CodeIn(code, {-9910, -9730, -100, 990, 1170, 1700, 2790, 2970})) {
    *cursor = kHorizontalSlideCursor;
    A.h = Clamp16(A.h + delta.h);
    B.h = Clamp16(B.h + delta.h);
    return true;
  }
  *limit = AroundPoint(mouse, 100);
  *cursor = kMoveRefusedCursor;
  // A diagonal neighbour ends here, for example 45 and 0 with code 450; A and B keep their places.
  return false;
}

bool SlideCorner(Point mouse, Point* previous, Point* a, Point* b, Point corner, int16_t thisAngle, int16_t nextAngle,
                 Rect* limit, int16_t* cursor) {
  // A and B start on the same point, the split corner. A then moves back along the segment before
  // it and B forward along the one after it, and the line between them is the chamfer.
  const int32_t code = 10 * int32_t(thisAngle) + nextAngle;
  // The pinning uses the limit of the previous call and comes before the measuring, so travel
  // outside the quadrant does not pile up in the steps.
  PinIntoRect(&mouse, *limit);
  SnapTrace(&mouse);
  // Unlike SlideDiagonalSegment this works in steps since the last call, so a and b must come in
  // with the positions reached so far.
  const int32_t dv = mouse.v - previous->v, dh = mouse.h - previous->h;
  *previous = mouse;
  Point& A = *a;
  Point& B = *b;
  const int32_t sum = dv + dh, across = dh - dv;
  auto add = [](int16_t& v, int32_t by) { v = Clamp16(v + by); };
  switch (code) {
    case 900:
      *limit = QuadrantFrom(corner, Quadrant::kUpLeft);
      *cursor = 272;
      // With the corner at v 100, h 200, a step of dv -10 and dh -20 gives sum -30: A.h becomes
      // 170 and B.v 70.
      add(B.v, sum), add(A.h, sum);
      // If the ends pass each other, both return to the corner itself, which closes the chamfer.
      if (B.h < A.h || B.v > A.v) A.h = B.h, B.v = A.v;
      return true;
    case 2070:
      *limit = QuadrantFrom(corner, Quadrant::kUpLeft);
      *cursor = 272;
      add(B.h, sum), add(A.v, sum);
      if (B.h > A.h || B.v < A.v) B.h = A.h, A.v = B.v;
      return true;
    case 90:
      *limit = QuadrantFrom(corner, Quadrant::kDownRight);
      *cursor = 274;
      add(B.h, sum), add(A.v, sum);
      if (B.h < A.h || B.v > A.v) B.h = A.h, A.v = B.v;
      return true;
    case 2880:
      *limit = QuadrantFrom(corner, Quadrant::kDownRight);
      *cursor = 274;
      add(B.v, sum), add(A.h, sum);
      if (B.h > A.h || B.v < A.v) A.h = B.h, B.v = A.v;
      return true;
    case 1890:
      *limit = QuadrantFrom(corner, Quadrant::kUpRight);
      *cursor = 271;
      add(B.h, across), add(A.v, -across);
      if (B.h < A.h || B.v < A.v) B.h = A.h, A.v = B.v;
      return true;
    case 2700:
      *limit = QuadrantFrom(corner, Quadrant::kUpRight);
      *cursor = 271;
      // In the quadrants up-right and down-left dv and dh have opposite signs, so their difference
      // counts. A step of dv -10 and dh 20 makes across 30, moving A.h from 200 to 230 and B.v
      // from 100 to 70.
      add(B.v, -across), add(A.h, across);
      if (B.h > A.h || B.v > A.v) A.h = B.h, B.v = A.v;
      return true;
    case 270:
      *limit = QuadrantFrom(corner, Quadrant::kDownLeft);
      *cursor = 273;
      add(B.h, across), add(A.v, -across);
      if (B.h > A.h || B.v > A.v) B.h = A.h, A.v = B.v;
      return true;
    case 1080:
      *limit = QuadrantFrom(corner, Quadrant::kDownLeft);
      *cursor = 273;
      add(B.v, -across), add(A.h, across);
      if (B.h < A.h || B.v < A.v) A.h = B.h, B.v = A.v;
      return true;
    default:
      *limit = AroundPoint(corner, 100);
      *cursor = kMoveRefusedCursor;
      // The caller answers false by moving the corner freely.
      return false;
  }
}

// ---- Drawing and lists ------------------------------------------------------------------------

void DrawSegmentRubberBand(const Point points[4], int16_t width) {
  for (int i = 0; i < 3; ++i) {
    // An unset point drops the lines that touch it, so a band can lack a neighbour on either side.
    if (Same(points[i], kUnsetDragPoint) || Same(points[i + 1], kUnsetDragPoint)) continue;
    XorLine(points[i], points[i + 1], width);
  }
}

bool AppendLinkIndex(Handle* list, int32_t index, int32_t* count) {
  // The list grows by one entry per call. *count rises only on success, and after a failure the
  // caller still has the old list to dispose of.
  const Size bytes = Size((*count + 1) * int32_t(sizeof(int32_t)));
  if (!*list || !IsValidHandle(*list)) {
    *list = NewHandleInZone(gApplicationZone, bytes, true);
    if (!*list) return false;
  } else if (SetHandleSize(*list, bytes) != noErr) {
    return false;
  }
  // The data pointer is taken after the resize, since that can move the block.
  std::memcpy(HandleData(*list) + *count * sizeof(int32_t), &index, sizeof index);
  ++*count;
  return true;
}

void UnionSegmentRect(Point p1, Point p2, Rect* rect) {
  const Rect r{std::min(p1.v, p2.v), std::min(p1.h, p2.h), std::max(p1.v, p2.v), std::max(p1.h, p2.h)};
  // Only a rectangle without extent in both directions counts as empty, so kEmptyBounds does not
  // pull 0, 0 into the union. The flat box of a horizontal segment is kept.
  if (rect->left >= rect->right && rect->top >= rect->bottom) {
    *rect = r;
    return;
  }
  rect->top = std::min(rect->top, r.top);
  rect->left = std::min(rect->left, r.left);
  rect->bottom = std::max(rect->bottom, r.bottom);
  rect->right = std::max(rect->right, r.right);
}

// ---- Dragging a via ----------------------------------------------------------------------------

namespace {

// One trace end on the dragged via: which vertex lies on it, the corner
// that follows it, and the direction that corner keeps.
struct ViaEnd {
  // An index rather than a pointer, so the link can be looked up again after the drag.
  int32_t link;
  bool atStart;
  int16_t width;
  int16_t angle;  // the stored angle of the link at that end
  bool hasCorner;
  Point endPoint;     // where the end is now (follows the mouse)
  Point corner;       // the corner next to it (or the link's other end)
  Point startCorner;  // that corner before the drag
};

void DrawViaEnd(const ViaEnd& end) { XorLine(end.endPoint, end.corner, end.width); }

void FollowVia(ViaEnd* end, Point mouse) {
  end->endPoint = mouse;
  if (!end->hasCorner) return;
  // A horizontal or vertical end segment keeps its direction: with the corner at v 100, h 200 and
  // the mouse at v 120, h 90 the corner goes to v 120, h 200. A diagonal one turns about its
  // corner, which stays.
  if (IsHorizontalAngle(end->angle))
    end->corner.v = mouse.v;
  else if (IsVerticalAngle(end->angle))
    end->corner.h = mouse.h;
}

}  // namespace

void DragTie(DesignRecord* design, int32_t tieIndex, int32_t netIndex) {
  MessageBeep(0);
  NetRecord* net = GetNet(design->netStore, netIndex);
  TieRecord* tie = net ? GetNetTie(tieIndex, net) : nullptr;
  if (!tie) return;
  const Point start = tie->point;
  Handle list = 0;
  int32_t count = 0;
  std::vector<ViaEnd> ends;
  Rect redraw = kEmptyBounds;
  int16_t widest = 1;
  int32_t index = 0;
  void* p = nullptr;
  bool collected = true;
  while (net->links && NextUsedElement(net->links, &index, &p)) {
    auto* link = static_cast<LinkRecord*>(p);
    const bool atStart = link->startTie == uint32_t(tieIndex);
    if (!atStart && link->endTie != uint32_t(tieIndex)) continue;
    if (!AppendLinkIndex(&list, index, &count)) {
      collected = false;
      break;
    }
    // The stored angles are brought up to date first, because FollowVia decides by them for the
    // whole drag.
    UpdateLinkAngles(link);
    const int32_t n = LinkCornerCount(link);
    ViaEnd end{};
    end.link = index;
    end.atStart = atStart;
    end.width = atStart ? link->start.width : link->end.width;
    end.angle = atStart ? link->startAngle : link->endAngle;
    end.hasCorner = n > 0;
    end.endPoint = atStart ? link->startPoint : link->endPoint;
    TrackCorner c;
    GetLinkVertex(link, atStart ? 1 : n, &c);
    // Without corners the neighbour is the link's other end, which stays put while this end moves.
    if (n == 0) c.point = atStart ? link->endPoint : link->startPoint;
    end.corner = end.startCorner = c.point;
    widest = std::max(widest, end.width);
    UnionSegmentRect(end.endPoint, end.corner, &redraw);
    ends.push_back(end);
  }
  if (list) DisposeHandle(list);
  if (!collected) return;
  // The union covers centre lines, so half the widest trace is added to take in its edges.
  redraw = OutsetRect(redraw, widest / 2 + 1);

  WindowRef window = static_cast<WindowRef>(design->window);
  Point last = start;
  TraceDragEnd how;
  {
    XorBandScope scope(design);
    SetCursorByID(kViaDragCursor);
    how = TrackTraceDrag(window, [&](Point mouse) {
      SnapTrace(&mouse);
      // The comparison is made after snapping, so the bands are redrawn only when the mouse
      // reaches another grid point.
      if (Same(mouse, last)) return;
      for (ViaEnd& end : ends) {
        // The old line has to be drawn once more before the points change, or it could not be
        // erased.
        DrawViaEnd(end);
        FollowVia(&end, mouse);
        DrawViaEnd(end);
      }
      last = mouse;
    });
    if (how == TraceDragEnd::kWindowGone) return;
    for (ViaEnd& end : ends) DrawViaEnd(end);
  }
  SetCursorByID(kArrowCursor);
  // No point has been written to a record so far, so a cancelled drag needs no restoring.
  if (how != TraceDragEnd::kReleased || Same(last, start)) return;
  MarkDesignChanged();
  // The net is fetched again by its index instead of relying on a pointer from before the
  // tracking.
  net = GetNet(design->netStore, netIndex);
  if (!net) return;
  for (const ViaEnd& end : ends) {
    LinkRecord* link = GetNetLink(end.link, net);
    if (!link) continue;
    const int32_t n = LinkCornerCount(link);
    if (end.atStart)
      link->startPoint = end.endPoint;
    else
      link->endPoint = end.endPoint;
    if (end.hasCorner) LinkCorners(link)[end.atStart ? 0 : n - 1].point = end.corner;
    ComputeLinkBounds(link);
    // redraw already covers the old place of the end segments; this adds the new bounds of each
    // link.
    UnionSegmentRect(Point{link->bounds.top, link->bounds.left}, Point{link->bounds.bottom, link->bounds.right},
                     &redraw);
  }
  // The via gets the same point as the trace ends before any link is normalised, so the two agree
  // again by then.
  if (TieRecord* moved = GetNetTie(tieIndex, net)) moved->point = last;
  LockElementArray(design->netStore);
  for (const ViaEnd& end : ends) {
    net = GetNet(design->netStore, netIndex);
    // Normalising one link can change the net, so net and link are looked up again on each turn
    // and a link that is gone is skipped.
    if (!net || !GetNetLink(end.link, net)) continue;
    const int16_t result = NormalizeLink(net, end.link, false);
    if (result != kLinkDeleted && result != kLinkSlotFree) RecheckMarkedLinks(end.link, net);
  }
  net = GetNet(design->netStore, netIndex);
  if (net) CheckMovedCopper(&net);
  UnlockElementArray(design->netStore);
  InvalidateDesignArea(design, OutsetRect(redraw, 10));
}

// ---- Dragging a segment or corner ----------------------------------------------------------------

bool DragTraceSegment(DesignRecord* design, int32_t netIndex, int32_t linkIndex, int32_t segment, Point point,
                      bool* moved) {
  // The result is true only when the link no longer exists after the drag; moved tells whether a
  // drag was kept. A caller needs both.
  if (moved) *moved = false;
  MessageBeep(0);
  NetRecord* net = GetNet(design->netStore, netIndex);
  LinkRecord* link = net ? GetNetLink(linkIndex, net) : nullptr;
  if (!link) return false;
  TrackCorner va, vb;
  Point hit = point, snap{0, 0};
  int16_t angle = 0;
  uint8_t nearEnd = 0;
  int32_t k = FindLinkSegmentAtPoint(link, false, &hit, &va, &vb, &snap, &angle, false, false, &nearEnd);
  // If the point misses the link, the caller's segment is forced into 1 to corner count + 1, and
  // the drag takes the segment, not a corner.
  if (k == 0) {
    k = std::clamp<int32_t>(segment, 1, LinkCornerCount(link) + 1);
    GetLinkVertex(link, k - 1, &va);
    GetLinkVertex(link, k, &vb);
    nearEnd = 0;
  }
  LinkSnapshot before;
  // The snapshot must come before the corners are inserted below.
  before.Take(link);
  const int32_t n = LinkCornerCount(link);
  const bool orthogonal = GetLinkSegment(link, k, nullptr);
  // A click on an inner corner drags the corner; anywhere else the segment.
  int32_t corner = 0;
  if (nearEnd) {
    // Segment k runs from vertex k - 1 to vertex k, and the link's own ends are not corners. With
    // 2 corners and k = 3, a click near vb is at the end of the link and drags the segment.
    if (Same(snap, vb.point) && k <= n)
      corner = k;
    else if (Same(snap, va.point) && k >= 2)
      corner = k - 1;
  }
  int16_t previousAngle = kNoAngle, thisAngle, nextAngle;
  int32_t aIndex;
  Point cornerPoint{0, 0};
  if (corner > 0) {
    thisAngle = LinkSegmentAngle(link, corner);
    nextAngle = LinkSegmentAngle(link, corner + 1);
    cornerPoint = LinkCorners(link)[corner - 1].point;
    // The corner is split in two: A ends the segment before it, B starts
    // the one after; between them grows the chamfer.
    if (!SetLinkCorners(link, corner + 1, cornerPoint, true)) return false;
    aIndex = corner;
  } else {
    if (k > 1) previousAngle = LinkSegmentAngle(link, k - 1);
    thisAngle = LinkSegmentAngle(link, k);
    // kNoAngle for a missing neighbour makes SlideDiagonalSegment refuse the move.
    nextAngle = k <= n ? LinkSegmentAngle(link, k + 1) : kNoAngle;
    // A and B become corners of their own, so that the segment moves while
    // its old ends stay where they are.
    if (!SetLinkCorners(link, k, va.point, false) || !SetLinkCorners(link, k + 1, vb.point, false)) {
      before.Restore(link);
      return false;
    }
    aIndex = k;
  }
  NetState(design)->currentCorner = int16_t(aIndex + 1);
  // aIndex counts from 1 and the array from 0. A link without corners has k = 1, so A is corner 1
  // and B corner 2.
  Point A = LinkCorners(link)[aIndex - 1].point, B = LinkCorners(link)[aIndex].point;
  const Point startA = A, startB = B;
  TrackCorner outer;
  GetLinkVertex(link, aIndex - 1, &outer);
  // These outer points stay fixed while A and B move. In a segment drag they are the old ends of
  // the segment, so connecting pieces grow between them and the new position.
  const Point before0 = outer.point;
  GetLinkVertex(link, aIndex + 2, &outer);
  const Point after3 = outer.point;
  const int16_t width = std::max<int16_t>(link->start.width, 1);
  Rect oldArea = OutsetRect(before.record.bounds, width);

  WindowRef window = static_cast<WindowRef>(design->window);
  // Shift is read once here, so pressing or releasing it during the drag changes nothing.
  const bool shift = gClickShift || IsKeyDown(kVKShift);
  // The rules measure the mouse's movement from where the click was.
  Point previous = gLastTraceClick;
  SnapTrace(&previous);
  Point band[4] = {before0, A, B, after3};
  TraceDragEnd how;
  {
    XorBandScope scope(design);
    // This first drawing is paired with the one after the tracking, so the XOR lines cancel out
    // and the screen is left as it was.
    DrawSegmentRubberBand(band, width);
    how = TrackTraceDrag(window, [&](Point mouse) {
      Point snapped = mouse;
      SnapTrace(&snapped);
      Point a = A, b = B;
      int16_t cursor = kFreeMoveCursor;
      if (corner > 0) {
        const bool ruled =
            !shift && SlideCorner(mouse, &previous, &a, &b, cornerPoint, thisAngle, nextAngle, &gDragLimit, &cursor);
        if (!ruled) {
          cursor = kFreeMoveCursor;
          // In a free move both halves of the split corner share one point, so no chamfer appears.
          a = b = snapped;
          previous = snapped;
        }
      } else if (!orthogonal && !shift) {
        // delta is the step since the last move and needs the old previous, which the next call
        // overwrites.
        const Point delta{Clamp16(snapped.v - previous.v), Clamp16(snapped.h - previous.h)};
        SlideDiagonalSegment(mouse, &previous, delta, nextAngle, thisAngle, previousAngle, &a, &b, &gDragLimit,
                             &cursor);
      } else {
        // A horizontal segment takes just the mouse's v, so it stays horizontal and keeps its
        // length.
        if (IsHorizontalAngle(thisAngle)) {
          a.v = b.v = snapped.v;
          cursor = kVerticalSlideCursor;
        } else {
          a.h = b.h = snapped.h;
          cursor = kHorizontalSlideCursor;
        }
        previous = snapped;
      }
      SetCursorByID(cursor);
      if (Same(a, A) && Same(b, B)) return;
      // The old band is erased before A and B are replaced.
      DrawSegmentRubberBand(band, width);
      A = a, B = b;
      band[1] = A, band[2] = B;
      DrawSegmentRubberBand(band, width);
    });
    if (how == TraceDragEnd::kWindowGone) return false;
    DrawSegmentRubberBand(band, width);
  }
  SetCursorByID(kArrowCursor);
  gDragLimit = kWholeDragLimit;
  net = GetNet(design->netStore, netIndex);
  link = net ? GetNetLink(linkIndex, net) : nullptr;
  if (!link) return false;
  // A drag that ends where it began is restored too, otherwise the two inserted corners would stay
  // in the link.
  if (how != TraceDragEnd::kReleased || (Same(A, startA) && Same(B, startB))) {
    before.Restore(link);
    NetState(design)->currentCorner = int16_t(k);
    return false;
  }
  MarkDesignChanged();
  if (!orthogonal || corner > 0 || shift) SetLinkWorkMark(link, false);
  LinkCorners(link)[aIndex - 1].point = A;
  LinkCorners(link)[aIndex].point = B;
  if (moved) *moved = true;
  // The link may be gone after this, so the result is tested before it is fetched again for its
  // new bounds.
  const int16_t result = NormalizeLink(net, linkIndex, false);
  if (result == kLinkDeleted || result == kLinkSlotFree) {
    InvalidateDesignArea(design, oldArea);
    return true;
  }
  link = GetNetLink(linkIndex, net);
  ComputeLinkBounds(link);
  InvalidateDesignArea(design, oldArea);
  InvalidateDesignArea(design, OutsetRect(link->bounds, width));
  return false;
}

// ---- The click ---------------------------------------------------------------------------------

bool ClickTraceOrTie(DesignRecord* design, Point clickPoint) {
  if (!design || !design->netStore) return false;
  gCurrentDesign = design;
  // Starts with an open limit, since a drag whose window vanished returns without resetting it.
  gDragLimit = kWholeDragLimit;
  gLastTraceClick = clickPoint;
  Point probe{Clamp16(clickPoint.v + 1), clickPoint.h};
  DesignEditState* edit = EditState(design);
  DesignNetState* state = NetState(design);
  edit->currentTieIndex = 0;
  const bool jog = gClickCtrl && gClickShift;
  const int16_t layer = CurrentDrawingLayer(design);

  // A via under the click is dragged with its traces.
  {
    Point p = probe;
    TieRecord* tie = nullptr;
    int32_t tieNet = 0;
    const int32_t tieIndex = FindTieNearPoint(&p, false, true, kTieVia, 0, nullptr, &tie, &tieNet, 0);
    if (tieIndex > 0 && tie) {
      // A via that does not reach the current layer ends the click; a trace beneath it is not
      // tried.
      if (!(LoadLayerSet(tie->linkLayers) & LayerBit(layer))) return false;
      state->currentNet = tieNet;
      edit->currentTieCopy = *tie;
      edit->currentTieIndex = tieIndex;
      // A via and a trace are not current at the same time: choosing one clears the indices of the
      // other.
      state->currentLink = 0;
      state->currentCorner = 0;
      DragTie(design, tieIndex, tieNet);
      HighlightCurrentNet(true);
      return true;
    }
  }

  // Else a trace: the current link first (past its first segment), then any.
  int32_t netIndex = 0, linkIndex = 0, segment = 0;
  Point p = probe;
  // Where traces overlap, this keeps the click on the one already chosen.
  if (state->currentNet > 0 && state->currentLink > 0) {
    NetRecord* current = GetNet(design->netStore, state->currentNet);
    if (const LinkRecord* link = current ? GetNetLink(state->currentLink, current) : nullptr) {
      Point tried = probe, snap;
      int16_t angle;
      uint8_t nearEnd;
      const int32_t k =
          FindLinkSegmentAtPoint(link, false, &tried, nullptr, nullptr, &snap, &angle, false, false, &nearEnd);
      if (k >= 2) {
        netIndex = state->currentNet;
        linkIndex = state->currentLink;
        segment = k;
      }
    }
  }
  if (!linkIndex) {
    LinkRecord* link = nullptr;
    NetRecord* net = nullptr;
    linkIndex = FindLinkAtPoint(&p, false, &segment, false, &link, &net);
    if (linkIndex) netIndex = NetIndexOf(design->netStore, net);
  }
  if (!linkIndex || netIndex <= 0) {
    // A click on nothing clears the whole current selection.
    state->currentNet = 0;
    edit->currentTieIndex = 0;
    state->currentLink = 0;
    state->currentCorner = 0;
    return false;
  }
  state->currentNet = netIndex;
  state->currentLink = linkIndex;
  state->currentCorner = int16_t(segment);
  edit->currentTieIndex = 0;
  NetRecord* net = GetNet(design->netStore, netIndex);
  const LinkRecord* link = GetNetLink(linkIndex, net);
  // Such a link becomes current but cannot be dragged.
  if (IsThermalRatHidden(net) && LinkWorkMarked(link)) return false;

  if (jog) return InsertJog(design, net, netIndex, linkIndex, segment, probe);

  Point dragPoint = probe;
  SnapTrace(&dragPoint);
  bool moved = false;
  // True means the link is gone, so its index must not be used below.
  if (DragTraceSegment(design, netIndex, linkIndex, segment, dragPoint, &moved)) return true;
  if (moved) {
    LockElementArray(design->netStore);
    net = GetNet(design->netStore, netIndex);
    if (net && GetNetLink(linkIndex, net)) {
      const int16_t result = NormalizeLink(net, linkIndex, false);
      if (result != kLinkDeleted && result != kLinkSlotFree) RecheckMarkedLinks(linkIndex, net);
    }
    net = GetNet(design->netStore, netIndex);
    if (net) CheckMovedCopper(&net);
    UnlockElementArray(design->netStore);
    // Normalising and checking can alter the links, so the trace is looked up afresh at the click
    // point. If none lies there, the current link and corner become 0 while the net stays.
    Point again = probe;
    LinkRecord* found = nullptr;
    NetRecord* foundNet = nullptr;
    int32_t k = 0;
    const int32_t l = FindLinkAtPoint(&again, false, &k, false, &found, &foundNet);
    if (l && foundNet) state->currentNet = NetIndexOf(design->netStore, foundNet);
    state->currentLink = l;
    state->currentCorner = int16_t(k);
  }
  HighlightCurrentNet(true);
  return true;
}

void TidyPendingJog(DesignRecord* design) {
  if (!design || !gJogPending) return;
  // Net and link are looked up by index, since either may have gone since the jog was made.
  NetRecord* net = GetNet(design->netStore, gPendingJogNet);
  if (!net || !GetNetLink(gPendingJogLink, net)) return;
  NormalizeLink(net, gPendingJogLink, true);
}
