/*
 * Stores and edits the shape of a link, derives its angles and bounds, and finds which link, tie
 * or pin lies under a point. A link is a chain of vertices: vertex 0 is its start, 1 to n are the
 * corners in a handle, n + 1 is its end. Segment k runs from vertex k - 1 to vertex k and takes
 * its width and layer from vertex k. The searches screen by stored net and link bounds before they
 * look at segments, so bounds must be recomputed after an edit that changes them. Searches move
 * the caller's point onto what they found and leave it alone on a miss.
 */
#include "board/database/connectivity/LinkGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Events.h"

namespace {

// The comparison is strict: a point 4 units from an end snaps to it, one 5 units away does not.
constexpr int32_t kEndSnapDistance = 5;

TrackCorner StartVertex(const LinkRecord* l) { return TrackCorner{l->startPoint, l->start}; }
TrackCorner EndVertex(const LinkRecord* l) { return TrackCorner{l->endPoint, l->end}; }

// Two equal points give a rectangle of no height and width, which is why the users grow it or
// unite it with others.
Rect SpanRect(Point a, Point b) {
  return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

void ResetHotRects() { gHotRects[0] = gHotRects[1] = kNoBounds; }

bool ShiftHeld() { return IsKeyDown(kVKShift); }
bool ControlHeld() { return IsKeyDown(kVKControl); }

// The segment's test rectangle: the span grown by grow, bottom and right + 1.
Rect SegmentTestRect(Point a, Point b, int32_t grow) {
  // A point test leaves out the bottom and right edges, so the extra unit keeps the far edge
  // inside. With grow 0, a horizontal segment at v = 10 would span 10 to 10 and hold nothing; with
  // bottom 11 it holds v = 10. Clamping stops the sum from wrapping at the coordinate limit.
  Rect r = GrownRect(SpanRect(a, b), grow);
  r.bottom = Clamp16(r.bottom + 1);
  r.right = Clamp16(r.right + 1);
  return r;
}

// Projects the point onto a vertical or horizontal segment and gives the
// angle; for another segment tests the drawn line. False when not hit.
bool HitSegment(Point* point, const TrackCorner& a, const TrackCorner& b, bool snapEnds, int16_t* angle) {
  // The vertical and horizontal branches return true however far away the point is, because they
  // clamp it onto the segment. The caller must have tested the segment's rectangle first.
  Point pa = a.point, pb = b.point;
  // A segment of no length also lands here, and the point becomes that vertex.
  if (pa.h == pb.h) {
    int16_t v = std::clamp(point->v, std::min(pa.v, pb.v), std::max(pa.v, pb.v));
    // A is tried before B, and B's test sees the already snapped value. On a segment from v = 10
    // to v = 13, a point at 11 first goes to 10, then, being 3 from B, to 13.
    if (snapEnds) {
      if (std::abs(v - pa.v) < kEndSnapDistance) v = pa.v;
      if (std::abs(v - pb.v) < kEndSnapDistance) v = pb.v;
    }
    *point = Point{v, pa.h};
    *angle = pb.v < pa.v ? 0 : 180;
    return true;
  }
  if (pa.v == pb.v) {
    int16_t h = std::clamp(point->h, std::min(pa.h, pb.h), std::max(pa.h, pb.h));
    if (snapEnds) {
      if (std::abs(h - pa.h) < kEndSnapDistance) h = pa.h;
      if (std::abs(h - pb.h) < kEndSnapDistance) h = pb.h;
    }
    *point = Point{pa.v, h};
    *angle = pb.h < pa.h ? 270 : 90;
    return true;
  }
  // A slanted segment leaves the point where it was, and snapEnds has no effect on it.
  if (!LineHitTest(pa, pb, *point, b.track.width)) return false;
  int32_t dv = pb.v - pa.v, dh = pb.h - pa.h;
  // The angle is reduced to the nearest axis direction: dv = 30, dh = -40 gives 270. An exact
  // diagonal counts as horizontal.
  if (std::abs(dv) > std::abs(dh))
    *angle = dv > 0 ? 180 : 0;
  else
    *angle = dh >= 0 ? 90 : 270;
  return true;
}

// A hidden layer fails in either mode. With gClickMessageFlag set any visible layer passes,
// otherwise just the current drawing layer.
bool LayerCounts(int16_t layer) {
  if (!gCurrentDesign) return false;
  if (!IsLayerInMask(layer, gCurrentDesign->visibleLayers)) return false;
  return gClickMessageFlag || layer == CurrentDrawingLayer(gCurrentDesign);
}

// Offers the end points as snap points (the square around A grown by half
// B's width, bottom and right exclusive, then the same around B).
void NearSegmentEnd(Point point, const TrackCorner& a, const TrackCorner& b, Point* snapPoint, uint8_t* nearEnd) {
  // On a miss neither output is written, so a result from an earlier segment survives the later
  // calls.
  int32_t grow = b.track.width / 2;
  for (const TrackCorner* end : {&a, &b}) {
    if (PointInRect(point, PointRect(end->point, grow))) {
      *snapPoint = end->point;
      *nearEnd = 1;
      return;
    }
  }
}

// Tests the bounds as they stand; the margin was already added when ComputeLinkBounds stored them.
bool InflatedContains(const Rect& bounds, Point p) { return PointInRect(p, bounds); }

}  // namespace

// ---- Corners and vertices
// ---------------------------------------------------------------

int32_t LinkCornerCount(const LinkRecord* link) {
  // Takes the smaller of the stored count and what the block can hold, so that loops over the
  // corners stay inside the block even when the two disagree.
  if (!link || link->cornerCount <= 0 || !IsValidHandle(link->corners)) return 0;
  return std::min<int32_t>(link->cornerCount, GetHandleSize(link->corners) / kCornerSize);
}

// The pointer goes straight into the handle's block, and a resize may move that block. Fetch it
// again after SetHandleSize, as the functions below do.
TrackCorner* LinkCorners(const LinkRecord* link) {
  return link && IsValidHandle(link->corners) ? HandleAs<TrackCorner>(link->corners) : nullptr;
}

// An index below 0 gives the start and one beyond n + 1 gives the end, so callers can walk
// segments 1 to n + 1 with k - 1 and k and need no special case for a cornerless link.
void GetLinkVertex(const LinkRecord* link, int32_t k, TrackCorner* vertex) {
  int32_t n = LinkCornerCount(link);
  if (k <= 0)
    *vertex = StartVertex(link);
  else if (k > n)
    *vertex = EndVertex(link);
  else
    std::memcpy(vertex, LinkCorners(link) + (k - 1), sizeof *vertex);
}

// Uses the same numbering as GetLinkVertex. Bounds and angles are not refreshed here, and changing
// corner 1 does not update the start's copy of the first segment's width and layer.
void SetLinkVertex(LinkRecord* link, int32_t k, const TrackCorner& vertex) {
  int32_t n = LinkCornerCount(link);
  if (k <= 0) {
    link->startPoint = vertex.point;
    link->start = vertex.track;
  } else if (k > n) {
    link->endPoint = vertex.point;
    link->end = vertex.track;
  } else {
    std::memcpy(LinkCorners(link) + (k - 1), &vertex, sizeof vertex);
  }
}

// Inserts one corner, which becomes corner number position counted from 1; a position past the end
// appends. The count is raised after the storage has been obtained, so a failed allocation returns
// false with the shape unchanged.
bool SetLinkCorners(LinkRecord* link, int32_t position, Point point, bool fromPrevious) {
  if (!link || position < 1) return false;
  int32_t old = LinkCornerCount(link);
  int32_t count = old + 1;
  if (count > INT16_MAX) return false;
  Size bytes = Size(count * kCornerSize);
  if (!IsValidHandle(link->corners)) {
    link->corners = NewHandleInZone(gApplicationZone, bytes, true);
    if (!link->corners) return false;
  } else if (GetHandleSize(link->corners) < bytes) {
    Size had = GetHandleSize(link->corners);
    if (SetHandleSize(link->corners, bytes) != noErr) return false;
    // Growing a handle does not clear the added bytes, so they are zeroed here.
    std::memset(HandleData(link->corners) + had, 0, size_t(bytes - had));
  }
  link->cornerCount = int16_t(count);
  if (position > count) position = count;
  TrackCorner* c = LinkCorners(link);
  // Opens the gap by moving the corners from position on up by one. With 3 corners and position 2,
  // corners 2 and 3 move to 3 and 4. The ranges overlap, hence memmove.
  if (position <= old) std::memmove(c + position, c + position - 1, size_t(old - position + 1) * kCornerSize);
  TrackCorner& made = c[position - 1];
  made.point = point;
  const TrackEnd* from;
  // By default the new corner copies the vertex after it, whose track describes the segment being
  // split, so both halves keep their width and layer. With fromPrevious the first half takes over
  // the values of the segment before it, or the start's when the corner is the first.
  if (!fromPrevious)
    from = position == count ? &link->end : &c[position].track;
  else
    from = position == 1 ? &link->start : &c[position - 2].track;
  made.track.width = from->width;
  made.track.layer = from->layer;
  return true;
}

// A corner number outside 1 to n leaves the link as it is. Bounds and angles are left to the
// caller.
void RemoveLinkCorner(LinkRecord* link, int32_t k) {
  int32_t n = LinkCornerCount(link);
  if (k < 1 || k > n) return;
  // Removing the sole corner leaves one segment, described by the end's track, so the start takes
  // that over. The handle is released and zeroed, which keeps a cornerless link from owning an
  // empty block.
  if (n == 1) {
    DisposeHandle(link->corners);
    link->corners = 0;
    link->cornerCount = 0;
    link->start = link->end;
    return;
  }
  TrackCorner* c = LinkCorners(link);
  std::memmove(c + k - 1, c + k, size_t(n - k) * kCornerSize);
  SetHandleSize(link->corners, Size((n - 1) * kCornerSize));
  link->cornerCount = int16_t(n - 1);
  if (k == 1) link->start = (n - 1 >= 2) ? LinkCorners(link)[0].track : link->end;
}

// Swaps the direction of travel while each segment keeps its own width and layer. The two angles
// can simply trade places, since both point from their end into the link.
void ReverseLink(LinkRecord* link) {
  if (!link) return;
  uint32_t startTie = link->startTie;  // packed: no references to the fields
  link->startTie = link->endTie;
  link->endTie = startTie;
  std::swap(link->startAngle, link->endAngle);
  int32_t n = LinkCornerCount(link);
  // The one segment takes its width and layer from the end, so exchanging the points is enough.
  if (n == 0) {
    std::swap(link->startPoint, link->endPoint);
    return;
  }
  TrackCorner* c = LinkCorners(link);
  TrackEnd start = link->start;
  // Tracks belong to the vertex a segment arrives at, and arrival changes sides when the link is
  // reversed. Each track is therefore shifted back one vertex before the order is turned round.
  // With two corners and segments s1, s2, s3, the corners hold s1, s2 and the end s3; afterwards
  // the corners hold s3, s2 and the end s1.
  link->start = c[0].track;
  for (int32_t i = 0; i + 1 < n; ++i) c[i].track = c[i + 1].track;
  c[n - 1].track = link->end;
  link->end = start;
  std::reverse(c, c + n);
  std::swap(link->startPoint, link->endPoint);
  std::swap(link->start, link->end);
}

// Shifts the stored bounds along with the points, so no recomputation is needed, and the angles
// stay valid because the shape is unchanged. Sums are cut to 16 bits without clamping: the delta
// must keep the link within the coordinate range.
void OffsetLink(LinkRecord* link, Point delta, bool opposite) {
  if (!link) return;
  int16_t dv = opposite ? int16_t(-delta.v) : delta.v;
  int16_t dh = opposite ? int16_t(-delta.h) : delta.h;
  auto move = [&](Point& p) {
    p.v = int16_t(p.v + dv);
    p.h = int16_t(p.h + dh);
  };
  move(link->startPoint);
  move(link->endPoint);
  int32_t n = LinkCornerCount(link);
  TrackCorner* c = LinkCorners(link);
  for (int32_t i = 0; i < n; ++i) move(c[i].point);
  link->bounds.top = int16_t(link->bounds.top + dv);
  link->bounds.bottom = int16_t(link->bounds.bottom + dv);
  link->bounds.left = int16_t(link->bounds.left + dh);
  link->bounds.right = int16_t(link->bounds.right + dh);
}

void RemapLinkLayers(LinkRecord* link) {
  if (!link || !gCurrentDesign) return;
  const int16_t* table = ToolState(gCurrentDesign)->layerRemap;
  auto remap = [table](int16_t& layer) {
    // Layers count from 1 and the table from 0, so layer 3 reads table[2]. A layer outside 1 to 32
    // is kept. Each field is looked up once, so a table that exchanges two layers works as
    // expected.
    if (layer >= 1 && layer <= 32) layer = table[layer - 1];
  };
  remap(link->start.layer);
  remap(link->end.layer);
  int32_t n = LinkCornerCount(link);
  TrackCorner* c = LinkCorners(link);
  for (int32_t i = 0; i < n; ++i) remap(c[i].track.layer);
}

// Drops the corners and leaves one segment from start to end with the end's width and layer.
// Bounds and angles still describe the old shape until the caller renews them.
void StraightenLink(LinkRecord* link) {
  if (!link) return;
  SetLinkWorkMark(link, true);
  if (link->corners) DisposeHandle(link->corners);
  link->corners = 0;
  link->cornerCount = 0;
}

void StraightenLinks(bool currentOnly) {
  if (!gCurrentDesign) return;
  // In this mode the work is confined to the link that GetCurrentNetTie reports; when it reports
  // none, nothing changes.
  if (currentOnly) {
    LinkRecord* link = nullptr;
    if (GetCurrentNetTie(gCurrentDesign, nullptr, &link)) StraightenLink(link);
    return;
  }
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(gCurrentDesign->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t l = 0;
    void* q = nullptr;
    while (NextUsedElement(net->links, &l, &q)) StraightenLink(static_cast<LinkRecord*>(q));
  }
}

void ClampLinkAttributes(LinkRecord* link) {
  if (!link) return;
  BitClr(link->flags, kLinkRecheckBit);
  auto clean = [](TrackEnd& t) {
    // Out-of-range values are replaced, not moved to the nearest limit: layer 0 becomes 32, width
    // 2001 becomes 51 and width 0 becomes 9. Width 2000 is still accepted.
    if (t.layer < 1 || t.layer > 32) t.layer = 32;
    if (t.width > 2000)
      t.width = 51;
    else if (t.width < 1)
      t.width = 9;
  };
  clean(link->start);
  clean(link->end);
  int32_t n = LinkCornerCount(link);
  TrackCorner* c = LinkCorners(link);
  for (int32_t i = 0; i < n; ++i) clean(c[i].track);
  // Has to come last, because the margin of the bounds depends on the start width that may just
  // have been replaced.
  ComputeLinkBounds(link);
}

// ---- Derived values
// ---------------------------------------------------------------------

int16_t PointAngle(Point from, Point to) {
  // Differences are taken in 32 bits because two 16-bit coordinates can lie up to 65535 apart.
  // Equal points have no direction and give kNoAngle.
  int32_t dv = int32_t(to.v) - from.v, dh = int32_t(to.h) - from.h;
  if (dv == 0 && dh == 0) return kNoAngle;
  // The offset must fit a point; halving keeps its direction.
  while (dv > INT16_MAX || dv < INT16_MIN || dh > INT16_MAX || dh < INT16_MIN) {
    dv /= 2;
    dh /= 2;
  }
  // PtToAngle measures relative to the shape of its rectangle, with 45 degrees through the corner.
  // A square centred on the origin makes the result the true angle: 0 is up and 90 is right.
  Rect r{-1000, -1000, 1000, 1000};
  int16_t angle = 0;
  PtToAngle(&r, Point{int16_t(dv), int16_t(dh)}, &angle);
  // Folds 360 into 0 so that equal directions compare equal.
  return int16_t(angle % 360);
}

int16_t LinkSegmentAngle(const LinkRecord* link, int32_t k) {
  int32_t n = LinkCornerCount(link);
  // Segment numbers out of range fall to the first or last segment, so 0 means segment 1.
  k = std::clamp(k, 1, n + 1);
  TrackCorner a, b;
  GetLinkVertex(link, k - 1, &a);
  GetLinkVertex(link, k, &b);
  return PointAngle(a.point, b.point);
}

void UpdateLinkAngles(LinkRecord* link) {
  if (!link) return;
  link->startAngle = LinkSegmentAngle(link, 1);
  // The end angle looks from the end back into the link. A straight link running right has start
  // angle 90 and end angle (90 + 180) % 360 = 270.
  link->endAngle = int16_t((LinkSegmentAngle(link, LinkCornerCount(link) + 1) + 180) % 360);
}

bool GetLinkSegment(const LinkRecord* link, int32_t k, bool* diagonal45) {
  int32_t n = LinkCornerCount(link);
  k = std::clamp(k, 1, n + 1);
  TrackCorner a, b;
  GetLinkVertex(link, k - 1, &a);
  GetLinkVertex(link, k, &b);
  // True means vertical or horizontal, which includes a segment of no length. In that case
  // diagonal45 is not written, so the caller must set it beforehand.
  if (a.point.v == b.point.v || a.point.h == b.point.h) return true;
  if (diagonal45) *diagonal45 = std::abs(a.point.v - b.point.v) == std::abs(a.point.h - b.point.h);
  return false;
}

void ComputeLinkBounds(LinkRecord* link) {
  if (!link) return;
  Rect r = SpanRect(link->startPoint, link->endPoint);
  int32_t n = LinkCornerCount(link);
  const TrackCorner* c = LinkCorners(link);
  for (int32_t i = 0; i < n; ++i) UniteRect(&r, SpanRect(c[i].point, c[i].point));
  // The margin comes from the start's width, so a new start width calls for new bounds. A
  // horizontal link at v = 100 with width 8 gets top 91 and bottom 109, then 110 for the exclusive
  // edge.
  r = GrownRect(r, link->start.width + 1);
  r.bottom = Clamp16(r.bottom + 1);
  r.right = Clamp16(r.right + 1);
  link->bounds = r;
}

// Unites the pads and pins with the stored bounds of the links. The links' own bounds are not
// recomputed, so they have to be current before this call.
void ComputeNetBoundsOf(NetRecord* net) {
  if (!net) return;
  CountNetRecordsWalked(net->ties);
  CountNetRecordsWalked(net->links);
  Rect bounds = kNoBounds;
  int32_t index = 0;
  void* p = nullptr;
  while (net->ties && NextUsedElement(net->ties, &index, &p)) {
    const auto* t = static_cast<const TieRecord*>(p);
    bool padShown = BitTst(t->viaFlags, kTiePadShownBit);
    // A shown pad counts with its full rectangle moved to the tie, and a pin with a small square
    // round its point. A tie with a hidden pad adds its point when its connectionCount is 0;
    // otherwise it contributes nothing itself.
    if (t->kind > kTiePin && padShown) {
      if (gCurrentDesign && t->viaStack >= 0 && t->viaStack < kViaStackCount) {
        Rect pad = gCurrentDesign->viaStackRects[t->viaStack];
        OffsetRect(&pad, t->point.h, t->point.v);
        UniteRect(&bounds, pad);
      }
    } else if (t->kind == kTiePin || (!padShown && t->connectionCount == 0)) {
      UniteRect(&bounds, PointRect(t->point, 1));
    }
  }
  // The index is the walk's cursor and must return to 0 before the second store is walked.
  index = 0;
  while (net->links && NextUsedElement(net->links, &index, &p))
    UniteRect(&bounds, static_cast<const LinkRecord*>(p)->bounds);
  net->bounds = bounds;
}

void ComputeNetBounds(ElementArray netStore, int32_t netIndex) {
  if (netIndex < 1) return;
  ComputeNetBoundsOf(GetNet(netStore, netIndex));
}

// ---- Hit tests
// ---------------------------------------------------------------------------

bool LineHitTest(Point from, Point to, Point point, int16_t width) {
  // The pen is a square of the width centred on the line (as the traces are
  // drawn); the point is covered when the line passes through the square of
  // line positions whose pen holds it, with half a unit for the raster.
  int32_t w = std::max<int32_t>(1, std::abs(int32_t(width)));
  double lo[2], hi[2], a[2] = {double(from.h), double(from.v)}, d[2] = {double(to.h) - from.h, double(to.v) - from.v};
  double p[2] = {double(point.h), double(point.v)};
  for (int axis = 0; axis < 2; ++axis) {
    // An even width is not symmetric about the line. Width 4 gives p - 1.5 to p + 2.5, while width
    // 5 gives p - 2.5 to p + 2.5.
    lo[axis] = p[axis] - (w - 1 - w / 2) - 0.5;
    hi[axis] = p[axis] + w / 2 + 0.5;
  }
  // t runs from 0 at from to 1 at to; t0 and t1 bound the stretch of the line that is inside the
  // square on the axes done so far. For a line from (0, 0) to (10, 10), the point (5, 5) and width
  // 1, both axes give 0.45 to 0.55, a hit.
  double t0 = 0, t1 = 1;
  for (int axis = 0; axis < 2; ++axis) {
    // A line parallel to the other axis never changes here, so it is either inside for its whole
    // length or misses. This also avoids a division by zero and handles a line of no length.
    if (d[axis] == 0) {
      if (a[axis] < lo[axis] || a[axis] > hi[axis]) return false;
      continue;
    }
    double ta = (lo[axis] - a[axis]) / d[axis], tb = (hi[axis] - a[axis]) / d[axis];
    // A line running toward smaller coordinates reaches the upper limit first, so the two
    // crossings are put in order.
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

// Tells whether the click was meant for one of the segment's ends. Some paths return without
// writing the outputs, so the caller must initialise them.
void SnapToSegmentEnd(Point clicked, Point* snapPoint, uint8_t* nearEnd, const TrackCorner& a, const TrackCorner& b) {
  if (SamePoint(a.point, b.point)) {
    *nearEnd = 0;
    *snapPoint = b.point;
    return;
  }
  if (SamePoint(clicked, a.point) || SamePoint(clicked, b.point)) {
    *nearEnd = 1;
    *snapPoint = clicked;
    return;
  }
  int32_t d = std::abs(a.point.v - b.point.v) + std::abs(a.point.h - b.point.h);
  if (d <= 2) {
    *nearEnd = 0;
    *snapPoint = b.point;
    return;
  }
  int32_t w = std::max<int32_t>(1, b.track.width);
  // The catch distance shrinks on short segments so that their middle can still be picked. With
  // width 10, length 40 gives 5, length 20 gives 3 and length 6 gives 2. Length here is the sum of
  // both offsets, not the diagonal.
  int32_t t = d > 3 * w ? w / 2 : std::min(d, w) / 3;
  bool shift = ShiftHeld();
  // Shift with Control cuts the distance to a third. The next test comes afterwards, so with
  // gClickMessageFlag set Shift yields exactly 1 whatever was computed before.
  if (shift && ControlHeld()) t /= 3;
  if (shift && gClickMessageFlag) t = 1;
  ResetHotRects();
  // A distance of 0, as for a long segment of width 1, means no catching at all; exact hits on an
  // end were already answered above.
  if (t < 1) return;
  for (const TrackCorner* end : {&a, &b}) {
    if (std::abs(clicked.v - end->point.v) <= t && std::abs(clicked.h - end->point.h) <= t) {
      *nearEnd = 1;
      *snapPoint = end->point;
      return;
    }
  }
}

// Gives the number of the first segment under the point, or 0. The vertex outputs are written for
// each segment examined, so after a miss they hold the last segment and not a result.
int32_t FindLinkSegmentAtPoint(const LinkRecord* link, bool tight, Point* point, TrackCorner* vertexA,
                               TrackCorner* vertexB, Point* snapPoint, int16_t* angle, bool snapEnds, bool anyLayer,
                               uint8_t* nearEnd) {
  uint8_t near = 0;
  Point snap{0, 0};
  int16_t ang = 0;
  ResetHotRects();
  int32_t found = 0;
  if (link && point) {
    int32_t n = LinkCornerCount(link);
    Point clicked = *point;
    TrackCorner a, b;
    for (int32_t k = 1; k <= n + 1; ++k) {
      GetLinkVertex(link, k - 1, &a);
      GetLinkVertex(link, k, &b);
      if (vertexA) *vertexA = a;
      if (vertexB) *vertexB = b;
      // Half the width rounded up, with two more units of tolerance unless tight is set: width 9
      // reaches 5 units out, or 7.
      Rect test = SegmentTestRect(a.point, b.point, (b.track.width + 1) / 2 + (tight ? 0 : 2));
      if (!anyLayer && !LayerCounts(b.track.layer)) continue;
      if (!PointInRect(clicked, test)) continue;
      Point moved = clicked;
      if (!HitSegment(&moved, a, b, snapEnds, &ang)) continue;
      *point = moved;
      found = k;
      if (gCurrentDesign && b.track.layer == CurrentDrawingLayer(gCurrentDesign)) {
        // The end test is left out when the projected point is the link's own start or end, so
        // nearEnd speaks of corners or of clicks beside the ends. It uses the original click,
        // because the projected point has already lost its distance from the line.
        bool atStart = k == 1 && SamePoint(a.point, moved);
        bool atEnd = k == n + 1 && SamePoint(b.point, moved);
        if (!atStart && !atEnd) SnapToSegmentEnd(clicked, &snap, &near, a, b);
      }
      break;
    }
  }
  if (snapPoint) *snapPoint = snap;
  if (angle) *angle = ang;
  if (nearEnd) *nearEnd = near;
  return found;
}

// Returns the link's index within its net; the net itself comes back through netOut alone. The
// first match in store order wins, even when another link runs closer.
int32_t FindLinkAtPoint(Point* point, bool tight, int32_t* segment, bool snapEnds, LinkRecord** linkOut,
                        NetRecord** netOut) {
  if (segment) *segment = 0;
  if (linkOut) *linkOut = nullptr;
  if (netOut) *netOut = nullptr;
  if (!gCurrentDesign || !gCurrentDesign->netStore || !point) return 0;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(gCurrentDesign->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    if (!InflatedContains(net->bounds, *point) || !net->links) continue;
    int32_t l = 0;
    void* q = nullptr;
    while (NextUsedElement(net->links, &l, &q)) {
      auto* link = static_cast<LinkRecord*>(q);
      if (!InflatedContains(link->bounds, *point)) continue;
      // Works on a copy: a segment may be hit and then rejected by the flag test below, and the
      // next link must still see the original click.
      Point tried = *point;
      Point snap;
      int16_t angle;
      uint8_t nearEnd;
      int32_t k =
          FindLinkSegmentAtPoint(link, tight, &tried, nullptr, nullptr, &snap, &angle, snapEnds, false, &nearEnd);
      // A link with kLinkFirstSegmentBit set can be picked by its first segment alone.
      if (k == 0 || (BitTst(link->flags, kLinkFirstSegmentBit) && k != 1)) continue;
      *point = tried;
      if (segment) *segment = k;
      if (linkOut) *linkOut = link;
      if (netOut) *netOut = net;
      return l;
    }
  }
  return 0;
}

// Differs from FindLinkSegmentAtPoint in that it ignores layers, modifier keys and the hot
// rectangles.
int32_t LinkSegmentNearPoint(const LinkRecord* link, bool tight, Point* point, TrackCorner* vertexA,
                             TrackCorner* vertexB, Point* snapPoint, int16_t* angle, bool snapEnds, uint8_t* nearEnd) {
  uint8_t near = 0;
  Point snap{0, 0};
  int16_t ang = 0;
  int32_t found = 0;
  if (link && point) {
    int32_t n = LinkCornerCount(link);
    Point clicked = *point;
    TrackCorner a, b;
    for (int32_t k = 1; k <= n + 1; ++k) {
      GetLinkVertex(link, k - 1, &a);
      GetLinkVertex(link, k, &b);
      if (vertexA) *vertexA = a;
      if (vertexB) *vertexB = b;
      // A click exactly on the link's own start or end is not offered as a snap point when its
      // first or last segment is examined. The other vertices are tested before the rectangle, so
      // nearEnd can be set although no segment is hit.
      bool skip =
          (k == 1 && SamePoint(clicked, link->startPoint)) || (k == n + 1 && SamePoint(clicked, link->endPoint));
      if (!skip) NearSegmentEnd(clicked, a, b, &snap, &near);
      Rect test = SegmentTestRect(a.point, b.point, tight ? 0 : b.track.width / 2);
      if (!PointInRect(clicked, test)) continue;
      Point moved = clicked;
      if (!HitSegment(&moved, a, b, snapEnds, &ang)) continue;
      *point = moved;
      found = k;
      break;
    }
  }
  if (snapPoint) *snapPoint = snap;
  if (angle) *angle = ang;
  if (nearEnd) *nearEnd = near;
  return found;
}

bool FindNetLinkNearPoint(Point* point, const NetRecord* net, int32_t* segment, int32_t* link) {
  if (segment) *segment = 0;
  if (link) *link = 0;
  if (!net || !net->links || !point || !InflatedContains(net->bounds, *point)) return false;
  int32_t l = 0;
  void* q = nullptr;
  while (NextUsedElement(net->links, &l, &q)) {
    const auto* record = static_cast<const LinkRecord*>(q);
    Point tried = *point;
    Point snap;
    int16_t angle;
    uint8_t nearEnd;
    // Searches with tolerance and end snapping on, so on a vertical or horizontal segment a point
    // within 4 units of a vertex comes back as that vertex.
    int32_t k = LinkSegmentNearPoint(record, false, &tried, nullptr, nullptr, &snap, &angle, true, &nearEnd);
    if (k == 0 || (BitTst(record->flags, kLinkFirstSegmentBit) && k != 1)) continue;
    *point = tried;
    if (segment) *segment = k;
    if (link) *link = l;
    return true;
  }
  return false;
}

// Finds the first tie at the point or, when area is given, the first one touching that rectangle.
// The point must be supplied even then, since it receives the tie's position.
int32_t FindTieNearPoint(Point* point, bool exact, bool checkLayer, int32_t kindFilter, int32_t elementIndex,
                         const Rect* area, TieRecord** tieOut, int32_t* netIndexOut, int32_t startNet) {
  if (tieOut) *tieOut = nullptr;
  if (netIndexOut) *netIndexOut = 0;
  if (!gCurrentDesign || !gCurrentDesign->netStore || !point) return 0;
  ElementArray store = gCurrentDesign->netStore;
  int16_t currentLayer = CurrentDrawingLayer(gCurrentDesign);
  auto searchNet = [&](int32_t netIndex, NetRecord* net) -> int32_t {
    if (!net->ties) return 0;
    if (area ? !RectsIntersect(net->bounds, *area) : !InflatedContains(net->bounds, *point)) return 0;
    int32_t t = 0;
    void* q = nullptr;
    std::vector<int32_t> links;
    while (NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      // Cheap screening before the links at a tie are collected: a tie more than 200 units away on
      // either axis is skipped. It does not apply to an area search.
      if (!area && (std::abs(tie->point.v - point->v) > 200 || std::abs(tie->point.h - point->h) > 200)) continue;
      if (kindFilter > 0 && tie->kind != kindFilter) continue;
      // A negative filter carries an object number: -7 with elementIndex 3 accepts just the pin
      // tie of element 3 on object number 7. Zero accepts all kinds.
      if (kindFilter < 0) {
        const DesignObject* o =
            IsValidHandle(Handle(tie->object)) ? HandleAs<DesignObject>(Handle(tie->object)) : nullptr;
        if (tie->kind != kTiePin || !o || o->number != -kindFilter || tie->element != uint32_t(elementIndex)) continue;
      }
      bool hit;
      // An exact search compares positions alone; neither pad size nor checkLayer plays a part.
      if (exact && !area) {
        hit = SamePoint(tie->point, *point);
      } else {
        bool padShown = BitTst(tie->viaFlags, kTiePadShownBit);
        Rect r;
        if (padShown && tie->viaStack >= 0 && tie->viaStack < kViaStackCount) {
          r = gCurrentDesign->viaStackRects[tie->viaStack];
          OffsetRect(&r, tie->point.h, tie->point.v);
        } else {
          // Without a shown pad the target is sized by the traces that end here: a third of the
          // widest on each side, at least 1. A widest trace of 12 gives 4; with no trace, 2 / 3
          // rounds to 0 and is raised to 1.
          int32_t widest = 0;
          LinksAtTie(net, t, &links);
          for (int32_t l : links) {
            const LinkRecord* link = GetNetLink(l, net);
            if (link->startTie == uint32_t(t)) widest = std::max<int32_t>(widest, link->start.width);
            if (link->endTie == uint32_t(t)) widest = std::max<int32_t>(widest, link->end.width);
          }
          r = PointRect(tie->point, std::max(1, std::max(2, widest) / 3));
          tie = GetNetTie(t, net);
        }
        // A shown pad can be picked from any layer, while a tie without one must have a link on
        // the current layer according to linkLayers.
        if (checkLayer && !area && !padShown && !(LoadLayerSet(tie->linkLayers) & LayerBit(currentLayer))) continue;
        hit = area ? RectsIntersect(r, *area) : PointInRect(*point, r);
      }
      if (!hit) continue;
      *point = tie->point;
      if (tieOut) *tieOut = tie;
      if (netIndexOut) *netIndexOut = netIndex;
      return t;
    }
    return 0;
  };
  // A positive startNet confines the search to that net; it is not a place from which the search
  // carries on.
  if (startNet > 0) {
    NetRecord* net = GetNet(store, startNet);
    return net ? searchNet(startNet, net) : 0;
  }
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(store, &n, &p))
    if (int32_t t = searchNet(n, static_cast<NetRecord*>(p))) return t;
  return 0;
}

bool FindPinAtPoint(Point* point, bool exact, int16_t* angle, int32_t* elementIndexOut, int32_t* netIndexOut,
                    int32_t* tieIndexOut, Rect* elementBounds, Handle* object, int16_t layerFilter) {
  if (!gCurrentDesign || !point) return false;
  // A valid handle in *object makes the search begin at that object and run to the end of the
  // list, without returning to the objects before it.
  Handle h = (object && *object) ? *object : gCurrentDesign->objectListHead;
  int16_t currentLayer = CurrentDrawingLayer(gCurrentDesign);
  Point clicked = *point;
  // A damaged list that loops is cut off after more objects than a design can
  // number.
  for (int32_t steps = 0; steps < 65536 && IsValidHandle(h); ++steps) {
    auto* o = HandleAs<DesignObject>(h);
    Handle next = o->next;
    if (PointInRect(clicked, GrownRect(o->bounds, 3))) {
      for (int32_t k = 1; k <= o->elementCount; ++k) {
        DesignElement* e = ObjectElement(h, k);
        if (!e) break;
        if (layerFilter > 0 && e->layer != layerFilter) continue;
        if (!IsElementLayered(e->kind)) continue;
        if (exact) {
          if (!SamePoint(e->point, clicked)) continue;
        } else {
          if (!PointInRect(clicked, e->bounds)) continue;
          // When no hit test hook is installed, an inexact search finds nothing.
          if (!gDatabaseHooks.connectivity.elementHitTest ||
              !gDatabaseHooks.connectivity.elementHitTest(e, clicked, false, 0))
            continue;
        }
        // A valid element on another layer is accepted only when both layers share a fabrication
        // tool. An element that fails IsElementValid skips this test.
        if (IsElementValid(e) && e->layer != currentLayer && !LayersShareFabTool(e->layer, currentLayer)) continue;
        // The pin's references must name a pin tie of this very element.
        NetRecord* net = GetDesignNet(e->net);
        const TieRecord* tie = e->tie >= 1 ? GetNetTie(e->tie, net) : nullptr;
        // The search can write to the design: stale references are cleared in the element itself,
        // and the caller then receives 0 for both net and tie.
        if (!tie || tie->kind != kTiePin || tie->object != h || tie->element != uint32_t(k)) {
          e->net = 0;
          e->tie = 0;
        }
        NetState(gCurrentDesign)->pickedPin = int16_t(k);
        if (elementBounds) *elementBounds = e->bounds;
        *point = e->point;
        if (elementIndexOut) *elementIndexOut = k;
        if (netIndexOut) *netIndexOut = e->net;
        if (tieIndexOut) *tieIndexOut = e->tie;
        if (object) *object = h;
        if (angle) {
          int16_t a = 0;
          // Measured from the original click within the element's own bounds, so on an oblong
          // element the angle is scaled to its shape and a corner still lies at 45 degrees from
          // the vertical.
          PtToAngle(&e->bounds, clicked, &a);
          *angle = a;
        }
        return true;
      }
    }
    h = next;
  }
  return false;
}

// Looks through the pin ties of one net, without regard to layers. The element handed back is a
// copy, so changes to it do not reach the design.
bool FindNetPinAtPoint(const NetRecord* net, Point* point, DesignElement* element, int32_t* elementIndex,
                       Rect* elementBounds, Handle* object) {
  if (!net || !net->ties || !point) return false;
  int32_t t = 0;
  void* q = nullptr;
  while (NextUsedElement(net->ties, &t, &q)) {
    const auto* tie = static_cast<const TieRecord*>(q);
    DesignElement e;
    int32_t index;
    Handle h;
    // Ties that yield no pin element are passed over, so the outputs below are filled from a
    // successful lookup.
    if (!GetTiePinElement(tie, &e, &index, &h)) continue;
    if (!gDatabaseHooks.connectivity.elementHitTest ||
        !gDatabaseHooks.connectivity.elementHitTest(&e, *point, false, 0))
      continue;
    *point = tie->point;
    if (element) *element = e;
    if (elementIndex) *elementIndex = index;
    if (elementBounds) *elementBounds = e.bounds;
    if (object) *object = h;
    return true;
  }
  return false;
}
