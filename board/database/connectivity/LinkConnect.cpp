/*
 * Cuts, joins and tidies the links of a net and keeps their ends in step with the ties they refer
 * to. Vertex 0 of a link is its start, 1 to n are its corners and n + 1 is its end; segment k
 * leads to vertex k, which holds that segment's width and layer. The splitting functions copy the
 * link record, share out the corners and mostly pass the parts to NormalizeLink, which may delete
 * a part. Making a record or a tie can move the stores, so link pointers are fetched again by
 * index after such calls. Picking a connection point builds on the split to put a tie on a link.
 */
#include "board/database/connectivity/LinkConnect.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "kit/BitStrings.h"

namespace {

LinkRecord* L(const NetRecord* net, int32_t index) { return GetNetLink(index, net); }

// Replaces the link's corner list by n corners (none: no list). False when
// memory is short (the link is then left without corners).
bool SetCornerList(LinkRecord* link, const TrackCorner* corners, int32_t n) {
  // The old list goes before the new one is filled, so the corners passed in must not lie in this
  // link's own block; callers pass a CopyCorners vector.
  if (link->corners) DisposeHandle(link->corners);
  link->corners = 0;
  link->cornerCount = 0;
  if (n <= 0) return true;
  Handle h = NewHandleInZone(gApplicationZone, Size(n * kCornerSize), false);
  if (!h) return false;
  std::memcpy(HandleData(h), corners, size_t(n) * kCornerSize);
  link->corners = h;
  link->cornerCount = int16_t(n);
  return true;
}

std::vector<TrackCorner> CopyCorners(const LinkRecord* link) {
  // The vector is independent of the handle, so it stays good while the lists of both parts are
  // replaced.
  int32_t n = LinkCornerCount(link);
  const TrackCorner* c = LinkCorners(link);
  return std::vector<TrackCorner>(c, c + n);
}

bool IsCurrentLink(const NetRecord* net, int32_t linkIndex) {
  if (!gCurrentDesign) return false;
  DesignNetState* state = NetState(gCurrentDesign);
  // Callers hold a net pointer, not its index, so the current net is looked up and compared by
  // address; the link index alone would also match links of other nets.
  return state->currentLink == linkIndex && state->currentNet >= 1 && GetDesignNet(state->currentNet) == net;
}

bool DesignPlacing() { return gCurrentDesign && ToolState(gCurrentDesign)->toolMode == kToolPlacingDevice; }

// A new link record in the net (the old pointers are stale afterwards): the
// copy of the template's record with its own slot and a number of its own
// unless the template holds none. 0 when no record can be had.
int32_t NewLinkLike(NetRecord* net, int32_t templateIndex) {
  // Copied by value first, because InitLinkRecord may move the link store and leave a pointer to
  // the template stale.
  LinkRecord copy = *L(net, templateIndex);
  LinkRecord* made = InitLinkRecord(net->links);
  if (!made) return 0;
  int32_t index = int32_t(made->ownIndex);
  copy.ownIndex = uint32_t(index);
  // The corner block still belongs to the template. If both records kept the handle, disposing one
  // list would pull it from under the other.
  copy.corners = 0;
  copy.cornerCount = 0;
  if (!BitTst(copy.flags, kLinkUnnumberedBit)) {
    copy.reference = TakeLinkNumber();
    // With no number to be had, the link is flagged as unnumbered, so that a later join does not
    // release a number it does not hold.
    if (copy.reference == 0) BitSet(copy.flags, kLinkUnnumberedBit);
  }
  *L(net, index) = copy;
  NoteNetChange();
  return index;
}

// The corners kept before a cut in segment k at P (P on corner k keeps it).
int32_t CornersKeptBefore(const LinkRecord* link, int32_t k, Point p) {
  // With three corners and k = 2, a P between corners 1 and 2 keeps 1 corner, while a P on corner
  // 2 keeps 2. For the last segment, k = 4, all 3 are kept.
  int32_t n = LinkCornerCount(link);
  if (k <= n && SamePoint(LinkCorners(link)[k - 1].point, p)) return k;
  return std::min(k - 1, n);
}

}  // namespace

// ---- Ends and ties
// -----------------------------------------------------------------------

void SyncPinTie(TieRecord* tie) {
  // Brings a pin tie to the point of its element. Stale references (no object, a block too small,
  // an element number out of range) leave the tie as it is.
  if (!tie || tie->kind != kTiePin) return;
  Handle object = Handle(tie->object);
  if (!object || !IsValidHandle(object) || GetHandleSize(object) < kObjectSize) return;
  const auto* o = HandleAs<DesignObject>(object);
  if (tie->element < 1 || int32_t(tie->element) > o->elementCount) return;
  // The object's element list is marked as on its way to the clipboard, so the tie lets go of the
  // pin and stays behind as a via at its old point.
  if (IsMarkedReference(o->elements)) {
    tie->kind = kTieVia;
    tie->object = 0;
    tie->element = 0;
    return;
  }
  const DesignElement* e = ObjectElement(object, int32_t(tie->element));
  if (e && !SamePoint(e->point, tie->point)) {
    tie->point = e->point;
    NoteNetChange();
  }
}

void SyncLinkEndTies(NetRecord* net, LinkRecord* link) {
  if (!net || !link) return;
  // The records are packed: their fields are read and written by value.
  for (int side = 0; side < 2; ++side) {
    uint32_t end = side == 0 ? link->startTie : link->endTie;
    // A tie number that finds no tie is cleared to 0, and the change is noted only if the number
    // was not 0 already. Valid ties are first moved to their pins.
    TieRecord* tie = int32_t(end) > 0 ? GetNetTie(int32_t(end), net) : nullptr;
    if (tie) {
      SyncPinTie(tie);
      continue;
    }
    if (end != 0) NoteNetChange();
    if (side == 0)
      link->startTie = 0;
    else
      link->endTie = 0;
  }
}

void SnapLinkEndsToTies(NetRecord* net, LinkRecord* link) {
  if (!net || !link) return;
  // Dead tie numbers are dropped first, so that below a null s or e simply means a free end, which
  // keeps its point.
  if (link->startTie != 0 && !GetNetTie(int32_t(link->startTie), net)) {
    link->startTie = 0;
    NoteNetChange();
  }
  if (link->endTie != 0 && !GetNetTie(int32_t(link->endTie), net)) {
    link->endTie = 0;
    NoteNetChange();
  }
  const TieRecord* s = GetNetTie(int32_t(link->startTie), net);
  const TieRecord* e = GetNetTie(int32_t(link->endTie), net);
  // The start is free or already in place, so only the end may have to move.
  if (!s || SamePoint(link->startPoint, s->point)) {
    if (e && !SamePoint(link->endPoint, e->point)) link->endPoint = e->point;
    return;
  }
  if (e) {
    if (SamePoint(link->endPoint, e->point)) {
      link->startPoint = s->point;
    } else if (SamePoint(link->endPoint, s->point)) {
      // The end point lies on the start's tie: the link is stored the other way round from its
      // ties, so the tie references are exchanged instead of dragging the end across.
      uint32_t start = link->startTie;  // packed: no references to the fields
      link->startTie = link->endTie;
      link->endTie = start;
    } else {
      link->startPoint = s->point;
      link->endPoint = e->point;
    }
    return;
  }
  link->startPoint = s->point;
}

bool DeleteDegenerateLink(NetRecord* net, int32_t linkIndex) {
  const LinkRecord* link = L(net, linkIndex);
  // Only a link without corners, with both ends on one point and on the same tie (or both free),
  // counts. A loop with corners stays, as does a link between two different ties at one point.
  // After true, pointers to the link are stale.
  if (!link || LinkCornerCount(link) != 0 || !SamePoint(link->startPoint, link->endPoint) ||
      link->startTie != link->endTie)
    return false;
  DeleteLink(net, linkIndex, 0);
  return true;
}

bool PointsInSameDirection(Point a, Point b, Point c) {
  // A c that falls back on a counts as the same direction, since a point has no angle to itself; b
  // is then the tip of a spike.
  if (SamePoint(c, a)) return true;
  return PointAngle(a, b) == PointAngle(a, c);
}

// ---- Normalisation
// -----------------------------------------------------------------------

int16_t NormalizeLink(NetRecord* net, int32_t linkIndex, bool invalidate) {
  // Snaps the ends to their ties, takes corners on the end points into the ends, removes corners
  // that change nothing, then recomputes bounds and angles. The caller must check for kLinkDeleted
  // before it uses the link again.
  if (!net || !net->links || linkIndex < 1) return kLinkNormalized;
  if (IsElementFree(net->links, linkIndex)) return kLinkSlotFree;
  if (DesignPlacing()) return kLinkNormalized;
  LinkRecord* link = L(net, linkIndex);
  // Kept from before any change, because the redraw further down has to cover the area where the
  // link used to lie.
  Rect oldBounds = link->bounds;
  Point oldStart = link->startPoint, oldEnd = link->endPoint;
  SnapLinkEndsToTies(net, link);
  bool changed = !SamePoint(oldStart, link->startPoint) || !SamePoint(oldEnd, link->endPoint);
  BitClr(link->flags, kLinkRecheckBit);
  SetLinkWorkMark(link, link->start.layer == gRatsNestLayer);
  auto deleted = [&]() -> int16_t {
    // The remembered index would otherwise name an empty slot, or later a different link.
    if (gTrackedLink == linkIndex) gTrackedLink = 0;
    return kLinkDeleted;
  };
  auto fixEndLayers = [&] {
    // An end layer outside 1..32 cannot be used, so both ends are put on layer 2.
    if (link->end.layer < 1 || link->end.layer > 32) link->start.layer = link->end.layer = 2;
  };
  // Both ends on one point: a free start goes to the end, a free end moves
  // one unit along h (only a link tied to one tie at both ends stays
  // degenerate, and goes).
  auto separateEnds = [&] {
    if (!SamePoint(link->startPoint, link->endPoint)) return;
    // If start and end are both at h = 20 and only the start is free, reversing makes the free
    // side the end, which then moves to h = 21. With both ends tied nothing moves.
    if (link->startTie == 0) ReverseLink(link);
    if (link->endTie == 0) link->endPoint.h = int16_t(link->endPoint.h + 1);
    changed = true;
  };

  // Without a corner list.
  if (!IsValidHandle(link->corners)) {
    // The handle names no block, so it is only forgotten, not disposed.
    link->corners = 0;
    if (link->cornerCount != 0) {
      fixEndLayers();
      link->cornerCount = 0;
    }
    separateEnds();
    if (DeleteDegenerateLink(net, linkIndex)) return deleted();
    // Without corners there is a single segment, and its attributes are those of the end; the
    // start must agree with them.
    link->start.width = link->end.width;
    link->start.layer = link->end.layer;
    ComputeLinkBounds(link);
    UpdateLinkAngles(link);
    return kLinkNormalized;
  }
  // A count that the list cannot hold is cut to what it holds.
  link->cornerCount = int16_t(LinkCornerCount(link));
  if (link->cornerCount == 0) {
    fixEndLayers();
    DisposeHandle(link->corners);
    link->corners = 0;
    ComputeLinkBounds(link);
    UpdateLinkAngles(link);
    return kLinkNormalized;
  }

  // Corners on the end points go into the ends.
  if (SamePoint(LinkCorners(link)[0].point, link->startPoint)) {
    // The segment up to this corner has no length, so the corner disappears. It is copied first,
    // because removing it changes the list.
    TrackCorner first = LinkCorners(link)[0];
    link->startPoint = first.point;
    link->start = first.track;
    RemoveLinkCorner(link, 1);
    changed = true;
  }
  // The count is read again, since the removal above may have emptied the list.
  if (int32_t n = LinkCornerCount(link); n > 0 && SamePoint(LinkCorners(link)[n - 1].point, link->endPoint)) {
    TrackCorner last = LinkCorners(link)[n - 1];
    link->endPoint = last.point;
    // The segment that led to this corner is now the last one, so its width and layer replace
    // those of the zero-length segment behind it.
    link->end = last.track;
    RemoveLinkCorner(link, n);
    changed = true;
  }
  auto startFromFirstSegment = [&] {
    // The start repeats the attributes of segment 1, which are held by corner 1, or by the end
    // when there are no corners.
    const TrackEnd& first = LinkCornerCount(link) > 0 ? LinkCorners(link)[0].track : link->end;
    link->start.width = first.width;
    link->start.layer = first.layer;
  };
  startFromFirstSegment();

  // Redundant corners, until a whole pass removes none.
  bool multiLayer = false;
  bool current = IsCurrentLink(net, linkIndex);
  for (bool removed = true; removed;) {
    removed = false;
    // After a removal i stays, so the same a is tested against its new neighbours; the outer loop
    // runs again because a removal can line up corners already passed.
    for (int32_t i = 0; i + 1 <= LinkCornerCount(link);) {
      TrackCorner a, b, c;
      GetLinkVertex(link, i, &a);
      GetLinkVertex(link, i + 1, &b);
      GetLinkVertex(link, i + 2, &c);
      if (b.track.layer != link->end.layer) multiLayer = true;
      // Both segments at b must agree in width and layer; otherwise b is where the track changes
      // and has to stay, even on a straight line.
      bool sameTrack = b.track.width == c.track.width && b.track.layer == c.track.layer;
      bool onLine =
          (a.point.h == b.point.h && b.point.h == c.point.h) || (a.point.v == b.point.v && b.point.v == c.point.v);
      bool remove = false;
      if (sameTrack && onLine) {
        remove = true;
      } else if (SamePoint(b.point, c.point)) {
        // The segment from b to c has no length. The one from a to b will now end at c, so c takes
        // over b's width and layer.
        c.track = b.track;
        SetLinkVertex(link, i + 2, c);
        remove = true;
      } else if (sameTrack && b.point.v != a.point.v && b.point.h != a.point.h && b.point.v != c.point.v &&
                 b.point.h != c.point.h && PointsInSameDirection(a.point, b.point, c.point)) {
        remove = true;
      }
      if (!remove) {
        ++i;
        continue;
      }
      RemoveLinkCorner(link, i + 1);
      // Corners behind the removed one move down by one: with corner 4 selected and corner 2
      // removed, the selection becomes 3.
      if (current && NetState(gCurrentDesign)->currentCorner > i + 1) NetState(gCurrentDesign)->currentCorner--;
      removed = changed = true;
    }
  }
  // The start copies the first segment (removing corner 1 may have given it
  // the end's attributes while another corner remains).
  startFromFirstSegment();

  if (LinkCornerCount(link) == 0 && SamePoint(link->startPoint, link->endPoint)) {
    separateEnds();
    if (DeleteDegenerateLink(net, linkIndex)) return deleted();
  }
  if (gEditedLink == linkIndex) {
    // The link being edited is redrawn with 6 units more on each side, and its editing state ends
    // here even if no corner changed.
    oldBounds = GrownRect(oldBounds, 6);
    gEditedLink = 0;
    gEditedLinkPending = 0;
    changed = true;
  }
  if (changed && invalidate) InvalidateBoardRect(oldBounds);
  // The mark set near the top outlasts this only if some corner's layer differed from the end's.
  // Links without a corner list returned earlier and keep theirs.
  if (!multiLayer) SetLinkWorkMark(link, false);
  if (!IsValidHandle(link->corners) || LinkCornerCount(link) == 0) {
    if (link->corners && LinkCornerCount(link) == 0) {
      DisposeHandle(link->corners);
      link->corners = 0;
      link->cornerCount = 0;
    }
    if (DeleteDegenerateLink(net, linkIndex)) return deleted();
  }
  ComputeLinkBounds(link);
  UpdateLinkAngles(link);
  return multiLayer ? kLinkMultiLayer : kLinkNormalized;
}

// ---- Splitting
// ---------------------------------------------------------------------------

int32_t SplitLinkAtPoint(NetRecord* net, int32_t* linkIndex, Point p, int32_t segment, int32_t* newLink,
                         bool normalizeNew, int16_t) {
  // Returns the tie at P, or 0 on failure. *newLink stays 0 when P is an end of the link, because
  // then nothing is cut off; a caller that needs two parts must check both.
  if (newLink) *newLink = 0;
  if (!net || !linkIndex) return 0;
  int32_t index = *linkIndex;
  LinkRecord* link = L(net, index);
  if (!link) return 0;
  if (link->cornerCount <= 0 && link->corners) {
    DisposeHandle(link->corners);
    link->corners = 0;
    link->cornerCount = 0;
  }
  bool atStart = SamePoint(link->startPoint, p) && link->startTie == 0;
  bool atEnd = SamePoint(link->endPoint, p) && link->endTie == 0;
  if (atStart) {
    // A free start at P is turned into a free end, so that below only the end has to be handled as
    // the case without a second part.
    ReverseLink(link);
    atEnd = true;
  }
  int32_t n = LinkCornerCount(link);
  if (segment == 0) {
    Point snap;
    int16_t angle;
    uint8_t nearEnd;
    segment = FindLinkSegmentAtPoint(link, true, &p, nullptr, nullptr, &snap, &angle, false, true, &nearEnd);
    if (segment == 0) return 0;
  }
  segment = std::clamp(segment, 1, n + 1);
  // P is an end that already has its tie: that tie is the answer and the link stays whole.
  if (link->startTie && SamePoint(link->startPoint, p) && GetNetTie(int32_t(link->startTie), net))
    return int32_t(link->startTie);
  if (link->endTie && SamePoint(link->endPoint, p) && GetNetTie(int32_t(link->endTie), net))
    return int32_t(link->endTie);

  // The split vertex: the attributes of the segment that leaves P.
  TrackCorner v;
  GetLinkVertex(link, segment, &v);
  // On a corner, the track that leaves P belongs to the next vertex. With corner 2 on layer 3 and
  // corner 3 on layer 5, a cut on corner 2 starts the new part on layer 5.
  if (segment <= n && SamePoint(v.point, p)) GetLinkVertex(link, segment + 1, &v);
  if (n == 0 && SamePoint(link->startPoint, p)) v.track = link->start;
  v.point = p;
  int16_t endLayer = link->end.layer;

  // A tie of this net already at the point is used again, so that two ties do not lie on top of
  // each other.
  int32_t tie = FindTieAtPoint(p, 0, true, endLayer, false, net);
  if (!tie) {
    tie = NewNetTie(net, p);
    if (!tie) return 0;
  }
  TieRecord* t = GetNetTie(tie, net);
  StoreLayerSet(t->linkLayers, LoadLayerSet(t->linkLayers) | LayerBit(endLayer));

  int32_t made = 0;
  if (!atEnd) {
    made = NewLinkLike(net, index);
    if (!made) return 0;
    link = L(net, index);
    LinkRecord* part = L(net, made);
    part->startTie = uint32_t(tie);
    part->startPoint = p;
    part->start = v.track;
    // Cleared after the record was copied, so the new part keeps the bit as the link had it.
    BitClr(link->flags, kLinkSplitBit);
    int32_t kept = CornersKeptBefore(link, segment, p);
    // Both lists are cut from one copy, since setting either replaces a block. With three corners
    // and a cut inside segment 2, the old part keeps corner 1 and the new one gets 2 and 3.
    std::vector<TrackCorner> corners = CopyCorners(link);
    SetCornerList(part, corners.data() + kept, n - kept);
    SetCornerList(link, corners.data(), kept);
    if (newLink) *newLink = made;
  }
  link = L(net, index);
  link->endTie = uint32_t(tie);
  link->endPoint = p;
  // A tie put on a free end changes no segment, so the end then keeps its own width and layer.
  if (!atEnd) link->end = v.track;
  // Cut on a corner: that corner is the old part's last vertex now, and its
  // segment's attributes are the end's (as normalisation would make them).
  if (int32_t kept = LinkCornerCount(link); kept > 0 && SamePoint(LinkCorners(link)[kept - 1].point, p)) {
    link->end = LinkCorners(link)[kept - 1].track;
    RemoveLinkCorner(link, kept);
    if (LinkCornerCount(link) > 0) {
      link->start.width = LinkCorners(link)[0].track.width;
      link->start.layer = LinkCorners(link)[0].track.layer;
    }
  }
  NoteNetChange();

  bool newDeleted = false;
  if (made && normalizeNew) {
    // Normalising may delete the new part, when it has no length and both its ends are on this
    // tie; the angles below are then left alone.
    newDeleted = NormalizeLink(net, made, true) == kLinkDeleted;
    if (!newDeleted) {
      LinkRecord* part = L(net, made);
      part->start.layer = LinkCornerCount(part) > 0 ? LinkCorners(part)[0].track.layer : part->end.layer;
    }
  }
  link = L(net, index);
  if (!newDeleted) {
    // An end angle looks from the end back into the link, hence the half turn: a last segment at
    // 270 degrees gives (270 + 180) % 360 = 90. The start angle is that of segment 1 as it stands.
    link->endAngle = int16_t((LinkSegmentAngle(link, LinkCornerCount(link) + 1) + 180) % 360);
    if (LinkRecord* part = made ? L(net, made) : nullptr) part->startAngle = LinkSegmentAngle(part, 1);
  }
  ComputeLinkBounds(link);
  if (LinkRecord* part = made ? L(net, made) : nullptr) ComputeLinkBounds(part);

  UpdateTieConnections(net, tie);
  // Fetched after the connections were updated, so the flag is read in its new state. Pin ties do
  // not get the pad shown.
  t = GetNetTie(tie, net);
  SetViaPadShown(t, t->kind > kTiePin && BitTst(t->viaFlags, kTieSeveralLayersBit));
  return tie;
}

// Puts a new via in place of corner k, or on a free end that lies at the point. A via can come
// back with *newLink still 0: after an end was tied, or when no record could be had for the second
// part.
int32_t SplitLinkWithNewVia(NetRecord* net, int32_t* linkIndex, int32_t* newLink, uint8_t* atStartOut,
                            uint8_t* atEndOut, int32_t* viaOut, int32_t k, int16_t layer, Point* point) {
  if (newLink) *newLink = 0;
  if (viaOut) *viaOut = 0;
  if (!net || !linkIndex) return 0;
  int32_t index = *linkIndex;
  LinkRecord* link = L(net, index);
  if (!link) return 0;
  int32_t n = LinkCornerCount(link);
  TrackCorner at;
  GetLinkVertex(link, k, &at);
  Point p = point ? *point : at.point;
  bool atStart = SamePoint(p, link->startPoint) && link->startTie == 0;
  bool atEnd = SamePoint(p, link->endPoint) && link->endTie == 0;
  if (atStartOut) *atStartOut = atStart;
  if (atEndOut) *atEndOut = atEnd;
  if (!atStart && !atEnd && (k < 1 || k > n)) return 0;  // an end with its tie already
  int32_t via = NewNetTie(net, p);
  if (!via) return 0;
  if (viaOut) *viaOut = via;
  link = L(net, index);
  // Tying a free end cuts nothing, so the via has one connection and no second link is made.
  if (atStart || atEnd) {
    if (atStart)
      link->startTie = uint32_t(via);
    else
      link->endTie = uint32_t(via);
    GetNetTie(via, net)->connectionCount = 1;
    NoteNetChange();
    NormalizeLink(net, index, true);
    return via;
  }
  int32_t made = NewLinkLike(net, index);
  if (!made) return via;
  link = L(net, index);
  std::vector<TrackCorner> corners = CopyCorners(link);
  LinkRecord* part = L(net, made);
  TrackCorner after;
  GetLinkVertex(link, k + 1, &after);
  part->startTie = uint32_t(via);
  part->startPoint = p;
  part->start = after.track;
  // Corner k goes into neither list, because the via takes its place. With four corners and k = 2,
  // the old part keeps corner 1 and the new one gets 3 and 4.
  SetCornerList(part, corners.data() + k, n - k);
  TrackEnd cornerTrack = corners[size_t(k - 1)].track;
  SetCornerList(link, corners.data(), k - 1);
  link->endTie = uint32_t(via);
  link->endPoint = p;
  link->end = cornerTrack;
  // The old part ends with segment k, so it takes that segment's width, but the layer is the
  // caller's.
  link->end.layer = layer;
  GetNetTie(via, net)->connectionCount = 2;
  NoteNetChange();
  if (newLink) *newLink = made;
  bool oldDeleted = NormalizeLink(net, index, true) == kLinkDeleted;
  NormalizeLink(net, made, true);
  if (!oldDeleted) {
    link = L(net, index);
    // Set once more, because normalising may have taken the end's attributes from a corner lying
    // on the via. With a single segment left, the start has to follow.
    link->end.layer = layer;
    if (LinkCornerCount(link) == 0) link->start.layer = layer;
    link->endAngle = int16_t((LinkSegmentAngle(link, LinkCornerCount(link) + 1) + 180) % 360);
  }
  // The lookup is tested because normalising may have deleted the new part.
  if (LinkRecord* p2 = L(net, made)) p2->startAngle = LinkSegmentAngle(p2, 1);
  if (point) *point = p;
  return via;
}

int32_t IsolateSegmentOnLayer(NetRecord* net, int32_t linkIndex, int32_t k, int16_t layer) {
  // Puts segment k into a link of its own by cutting at vertex k and then at k - 1. With five
  // corners and k = 3, the first cut leaves start to corner 3, and the second splits off corner 2
  // to corner 3. Returns the last via made, or 0.
  if (k == 0 || !net) return 0;
  LinkRecord* link = L(net, linkIndex);
  if (!link) return 0;
  TrackCorner corner;
  GetLinkVertex(link, k, &corner);
  int32_t index = linkIndex, made = 0, via = 0, lastVia = 0;
  uint8_t atStart = 0, atEnd = 0;
  Point p = corner.point;
  if (SplitLinkWithNewVia(net, &index, &made, &atStart, &atEnd, &via, k, layer, &p)) {
    SetViaPadShown(GetNetTie(via, net), true);
    lastVia = via;
  }
  // The part before corner k now ends there; cut it again at vertex k - 1.
  link = L(net, index);
  // If the second cut makes no new link, as for k = 1 where vertex 0 is the start, the old link
  // already is the isolated segment.
  int32_t isolated = index;
  if (link) {
    TrackCorner prev;
    GetLinkVertex(link, k - 1, &prev);
    p = prev.point;
    int32_t second = 0;
    via = 0;
    if (SplitLinkWithNewVia(net, &index, &second, &atStart, &atEnd, &via, k - 1, prev.track.layer, &p)) {
      SetViaPadShown(GetNetTie(via, net), true);
      lastVia = via;
    }
    if (second) isolated = second;
  }
  SetCurrentNetLink(gCurrentDesign ? NetIndexOf(gCurrentDesign->netStore, net) : 0, isolated);
  // The corner numbers belonged to the link before the cuts, so no corner stays selected.
  if (gCurrentDesign) NetState(gCurrentDesign)->currentCorner = 0;
  return lastVia;
}

int32_t CutLinkAt(NetRecord* net, int32_t linkIndex, Point p, int32_t k) {
  // Cuts without a tie: both parts get a free end at P, to be tied by the caller. A result of 0
  // can also mean that the new part was normalised away, with the old link already shortened.
  LinkRecord* link = L(net, linkIndex);
  if (!link) return 0;
  int32_t n = LinkCornerCount(link);
  k = std::clamp(k, 1, n + 1);
  TrackCorner v;
  GetLinkVertex(link, k, &v);
  int32_t made = NewLinkLike(net, linkIndex);
  if (!made) return 0;
  link = L(net, linkIndex);
  int32_t kept = CornersKeptBefore(link, k, p);
  std::vector<TrackCorner> corners = CopyCorners(link);
  LinkRecord* part = L(net, made);
  part->startTie = 0;
  part->startPoint = p;
  // P is taken to lie in segment k, so the ends on both sides of the cut carry that segment's
  // width and layer.
  part->start = v.track;
  SetCornerList(part, corners.data() + kept, n - kept);
  SetCornerList(link, corners.data(), kept);
  link->endTie = 0;
  link->endPoint = p;
  link->end = v.track;
  NoteNetChange();
  NormalizeLink(net, linkIndex, false);
  if (NormalizeLink(net, made, false) == kLinkDeleted) return 0;
  return made;
}

int32_t SplitLinkAtNewTie(NetRecord* net, int32_t linkIndex, int32_t* tie, Point p, int32_t k) {
  if (!tie || !GetNetTie(*tie, net)) return 0;
  if (!L(net, linkIndex)) return 0;
  int32_t made = CutLinkAt(net, linkIndex, p, k);
  int16_t attached = 0;
  // The first part ends at the tie even when the second was normalised away.
  if (LinkRecord* first = L(net, linkIndex); first && first->endTie == 0) {
    first->endTie = uint32_t(*tie);
    // Set from the tie rather than from P, because normalising may have moved a free end by one
    // unit.
    first->endPoint = GetNetTie(*tie, net)->point;
    ++attached;
  }
  if (LinkRecord* second = made ? L(net, made) : nullptr) {
    second->startTie = uint32_t(*tie);
    second->startPoint = GetNetTie(*tie, net)->point;
    ++attached;
  }
  TieRecord* t = GetNetTie(*tie, net);
  // Counts only the ends really attached, 0 to 2, since either part may have gone in the cut.
  t->connectionCount = int16_t(t->connectionCount + attached);
  NoteNetChange();
  return made;
}

// True only when the link was cut in two; then *linkIndex is the part before the change and
// *newLink the rest. False may still have corrected a layer at one end.
bool SplitAtFirstLayerChange(int32_t* linkIndex, int32_t* newLink, NetRecord* net, uint8_t* done, uint8_t* flag) {
  if (newLink) *newLink = 0;
  if (done) *done = 1;
  if (flag) *flag = 0;
  LinkRecord* link = linkIndex ? L(net, *linkIndex) : nullptr;
  if (!link) return false;
  int32_t n = LinkCornerCount(link);
  if (n == 0) return false;
  const TrackCorner* c = LinkCorners(link);
  // A start that disagrees with segment 1 is a stale copy, not a change of layer along the track,
  // so it is corrected without a cut.
  if (link->start.layer != c[0].track.layer) {
    link->start.layer = c[0].track.layer;
    return false;
  }
  int32_t at = 0;  // the corner to split at
  // A corner's layer is that of the segment leading to it, so the change lies at the earlier
  // corner of the pair: layers 1, 1, 3 give at = 2.
  for (int32_t i = 0; i + 1 < n && !at; ++i)
    if (c[i].track.layer != c[i + 1].track.layer) at = i + 1;
  if (!at) {
    if (c[n - 1].track.layer == link->end.layer) return false;
    // The last segment has no length, so there is nothing to split off; the end just takes the
    // corner's layer.
    if (SamePoint(link->endPoint, c[n - 1].point)) {
      link->end.layer = c[n - 1].track.layer;
      return false;
    }
    at = n;
  }
  Point p = c[at - 1].point;
  int32_t made = 0;
  int32_t tie = SplitLinkAtPoint(net, linkIndex, p, at, &made, true, 0);
  if (!tie || !made) return false;
  if (newLink) *newLink = made;
  if (done) *done = 0;
  if (flag) *flag = 1;
  return true;
}

void SplitLinkAtLayerChanges(NetRecord* net, int32_t* linkIndex, int32_t* pieces, int16_t) {
  if (!net || !linkIndex || !L(net, *linkIndex)) return;
  int32_t count = 0;
  auto record = [&](int32_t piece) {
    // Pieces beyond kMaxLayerPieces are still split off, but not listed.
    if (pieces && count < kMaxLayerPieces) pieces[count++] = piece;
  };
  record(*linkIndex);
  int32_t current = *linkIndex;
  // Every split takes at least one corner off the piece, so this ends.
  while (LinkRecord* link = L(net, current)) {
    if (LinkCornerCount(link) == 0) break;
    int32_t made = 0;
    uint8_t done = 0, flag = 0;
    int32_t before = current;
    if (!SplitAtFirstLayerChange(&current, &made, net, &done, &flag)) break;
    // Looked up after the split, because making the new link may have moved the records.
    LinkRecord* piece = L(net, made);
    DrawLink(L(net, before), false, false, true, false, false, 0);
    DrawLink(piece, false, false, true, false, false, 0);
    DrawTie(GetNetTie(int32_t(piece->startTie), net), false, 0, true, piece->start.layer);
    SetLinkWorkMark(L(net, made), false);
    record(made);
    // The part before the cut lies on one layer, so the search goes on in the new part. At the end
    // *linkIndex names the last piece.
    current = made;
  }
  *linkIndex = current;
}

// ---- Joining
// -----------------------------------------------------------------------------

bool JoinLinksAtTie(NetRecord* net, NetRecord*, int32_t first, int32_t second, int32_t tie, int16_t* status,
                    int32_t* joined) {
  // Merges two links that share the tie into one that runs through its point; the tie itself
  // stays. True with *joined 0 means that no joined link is left.
  if (status) *status = 0;
  if (joined) *joined = 0;
  if (tie < 1 || !net || first == second) return false;
  LinkRecord* a = L(net, first);
  LinkRecord* b = L(net, second);
  if (!a || !b) return false;
  uint32_t t = uint32_t(tie);
  // The cases below swap or reverse the links until the first ends and the second starts at the
  // tie. A swap exchanges the indices too, so the surviving index may be the one passed as second.
  if (a->endTie == t && b->startTie == t) {
  } else if (a->startTie == t && b->endTie == t) {
    std::swap(first, second);
    std::swap(a, b);
  } else if (a->startTie == t && b->startTie == t) {
    ReverseLink(a);
  } else if (a->endTie == t && b->endTie == t) {
    ReverseLink(b);
  } else {
    return false;
  }
  if (a->startTie != 0 && a->startTie == b->endTie) {
    // The two close a loop between the same two ties.
    return NormalizeLink(net, second, true) == kLinkDeleted;
  }
  if (IsCurrentLink(net, second)) {
    // The selection moves to the surviving link before the other is freed; the pointers are then
    // fetched anew.
    NetState(gCurrentDesign)->currentLink = first;
    HighlightCurrentNet(true);
    a = L(net, first);
    b = L(net, second);
  }
  TrackEnd firstEnd = a->end;
  Point junction = a->endPoint;
  std::vector<TrackCorner> corners = CopyCorners(a);
  // The tie's point becomes a corner with the first link's last width and layer, so a change of
  // track there survives. Links with 2 and 3 corners join into one with 6.
  corners.push_back(TrackCorner{junction, firstEnd});
  std::vector<TrackCorner> more = CopyCorners(b);
  corners.insert(corners.end(), more.begin(), more.end());
  // The record is packed: its ends are reached by name, never by address.
  const uint32_t oldStart = a->startTie, oldEnd = a->endTie;
  a->endTie = b->endTie;
  a->endPoint = b->endPoint;
  a->end = b->end;
  a->endAngle = b->endAngle;
  // The corner count is a 16-bit field, so a longer list is refused.
  if (corners.size() > size_t(INT16_MAX) || !SetCornerList(a, corners.data(), int32_t(corners.size()))) {
    NoteLinkEndsMoved(net, first, oldStart, oldEnd);
    return false;
  }
  if (!BitTst(b->flags, kLinkUnnumberedBit)) ReleaseLinkNumber(b->reference);
  // Both areas are read while the second record still exists; they are needed if the joined link
  // is deleted below.
  Rect both = a->bounds;
  UniteRect(&both, b->bounds);
  if (b->corners) DisposeHandle(b->corners);
  b->corners = 0;
  CountRecordsOut(&DesignRecordCounts::links);
  NoteLinkFreed(net, second);
  // The slot is freed last, after the record's number, corners and count have been dealt with,
  // since those steps still read it or its index.
  DeleteElement(net->links, second);
  NoteLinkEndsMoved(net, first, oldStart, oldEnd);
  a = L(net, first);
  // With no tie at either end the joined track connects nothing, so it is removed as well.
  if (a->startTie == 0 && a->endTie == 0) {
    if (!BitTst(a->flags, kLinkUnnumberedBit)) InvalidateBoardRect(both);
    DeleteLink(net, first, 0);
    return true;
  }
  if (joined) *joined = first;
  return true;
}

void RemoveViaBetweenLinks(NetRecord* net, int32_t first, int32_t second, int32_t tie, int16_t* status, Rect* tieRect,
                           Rect* invalRect, uint8_t* changed, uint8_t* joinedFlag) {
  int32_t joined = 0;
  int16_t s = 0;
  if (JoinLinksAtTie(net, net, first, second, tie, &s, &joined)) {
    // Only after the join, when neither link ends at the tie any more; deleting it earlier could
    // take the links along.
    DeleteTieAndLinks(net, tie, false, true);
    if (changed) *changed = 1;
    if (joinedFlag) *joinedFlag = 1;
    // If the track runs straight through with the same width and layer, this removes the corner
    // left at the via's place.
    if (joined) NormalizeLink(net, joined, true);
    if (invalRect && tieRect) UniteRect(invalRect, *tieRect);
  } else if (TieRecord* t = GetNetTie(tie, net)) {
    // The links could not be joined, so the tie stays and only its pad is hidden.
    BitClr(t->viaFlags, kTiePadShownBit);
  }
  if (status) *status = s;
}

// ---- Picking a connection point
// -----------------------------------------------------------

int16_t PickConnectionPoint(Point* point, int32_t* tie, int32_t excludeTie, int16_t, Handle* object,
                            int32_t* elementIndex, int32_t* netIndex, int32_t* tieIndex, int32_t* linkIndex,
                            bool checkLayer) {
  auto none = [&] {
    if (tie) *tie = 0;
    if (object) *object = 0;
    if (elementIndex) *elementIndex = 0;
    if (netIndex) *netIndex = 0;
    if (tieIndex) *tieIndex = 0;
    if (linkIndex) *linkIndex = 0;
  };
  // Looks for a pin, then a tie, then a link, and the first hit wins. 0 is returned for a hit and
  // for a miss alike, so the caller has to look at the outputs; -1 means that the excluded tie was
  // hit.
  none();
  if (!gCurrentDesign || !point) return 0;
  ElementArray store = gCurrentDesign->netStore;
  // A pin.
  Handle pinObject = 0;
  int32_t pinElement = 0, pinNet = 0, pinTie = 0;
  Rect bounds;
  // The searches work on a copy, so the caller's point changes only after a hit.
  Point p = *point;
  if (FindPinAtPoint(&p, false, nullptr, &pinElement, &pinNet, &pinTie, &bounds, &pinObject, 0)) {
    *point = p;
    if (object) *object = pinObject;
    if (elementIndex) *elementIndex = pinElement;
    if (netIndex) *netIndex = pinNet;
    if (tieIndex) *tieIndex = pinTie;
    if (tie) *tie = pinTie;
    NetState(gCurrentDesign)->pickedPinBounds = bounds;
    return 0;
  }
  // A tie.
  int32_t startNet = 0;
  if (gReconnecting) {
    startNet = gConnectNet;
    if (startNet >= 1 && !GetNet(store, startNet)) {
      int32_t next = startNet;
      // The reconnection's net may have gone; the search then starts at the next used slot, or at
      // 0 if there is none.
      startNet = NextUsedElement(store, &next, nullptr) ? next : 0;
    }
  }
  p = *point;
  TieRecord* found = nullptr;
  int32_t foundNet = 0;
  int32_t t = FindTieNearPoint(&p, false, checkLayer, 0, 0, nullptr, &found, &foundNet, startNet);
  if (t) {
    if (t == excludeTie) return -1;
    *point = p;
    if (tie) *tie = t;
    if (tieIndex) *tieIndex = t;
    if (netIndex) *netIndex = foundNet;
    return 0;
  }
  // A link, which gets a tie at the point.
  p = *point;
  int32_t segment = 0;
  LinkRecord* link = nullptr;
  NetRecord* net = nullptr;
  int32_t l = FindLinkAtPoint(&p, false, &segment, true, &link, &net);
  if (!l) return 0;
  int32_t n = NetIndexOf(store, net);
  Point snapped = p;
  if (gDatabaseHooks.connectivity.snapToGrid) gDatabaseHooks.connectivity.snapToGrid(&snapped, 0);
  {
    Point tried = snapped, snap;
    int16_t angle;
    uint8_t nearEnd;
    // The grid point is taken only if it still lies on the link; otherwise the point found on the
    // link is used, so that the split can find its segment.
    if (FindLinkSegmentAtPoint(link, true, &tried, nullptr, nullptr, &snap, &angle, false, false, &nearEnd))
      p = snapped;
  }
  // The store is locked because net points into it while the split makes ties and links.
  LockElementArray(store);
  int32_t newLink = 0;
  int32_t made = SplitLinkAtPoint(net, &l, p, 0, &newLink, true, 0);
  UnlockElementArray(store);
  *point = p;
  if (netIndex) *netIndex = n;
  if (linkIndex) *linkIndex = l;
  if (tie) *tie = made;
  if (tieIndex) *tieIndex = made;
  // A single connection means that a free end was tied, so the via is drawn only where links
  // really meet.
  if (const TieRecord* via = GetNetTie(made, net); via && via->connectionCount > 1)
    DrawTie(via, false, 0, true, CurrentDrawingLayer(gCurrentDesign));
  return 0;
}
