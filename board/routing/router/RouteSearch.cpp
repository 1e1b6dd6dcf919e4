/*
 * Lays one connection greedily with two walkers, one from each end, that move by 70 % steps,
 * corners and detours until they meet. Their points fill gRouteWorkPath from its two ends inward,
 * and RouteConnection joins the halves, simplifies them and hands the result over in gRoutePath.
 * Each round marks out four strips along the sides of the rectangle between the walkers, and the
 * obstacles found in them decide the move. Obstacles come from elements near the route and, with
 * gAvoidanceActive set, from vias and the segment rectangles stored per design and link. The
 * helpers share the running search through gSearch and the layer through gRouteLayer, so both must
 * be set before objects are marked or points snapped.
 */
#include "board/routing/router/RouteSearch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/routing/RoutingGeometry.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Events.h"

int16_t gRouteLayer = 3;
uint8_t gAvoidanceActive = 0;
// Used from slot 1 to slot kRouteWorkSlots; slot 0 stays free, so that a point's index is also its
// count from the start.
RoutePoint gRouteWorkPath[kRouteWorkSlots + 1];

namespace {

using routing_geometry::Grown;
using routing_geometry::Inside;
using routing_geometry::Intersection;
using routing_geometry::Meets;
using routing_geometry::Spanned;
using routing_geometry::Unite;

Rect Union(const Rect& a, const Rect& b) {
  return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
              std::max(a.right, b.right)};
}

// 70 % of the way: d x 7 / 10 for a short distance (below 10), else
// (d / 10) x 7.
int32_t Step(int32_t d, bool* shortStep) {
  *shortStep = std::abs(d) < 10;
  // Dividing first would turn a short distance into no step at all: 9 gives 6 here, where (9 / 10)
  // x 7 gives 0. From 10 on the division drops the units, so 19 gives 7 and 100 gives 70.
  return *shortStep ? d * 7 / 10 : (d / 10) * 7;
}

// ---- Buffers ------------------------------------------------------------------------

using BufferTable = std::map<std::pair<int32_t, int32_t>, std::vector<SegmentRect>>;
// Never destroyed: a design may still go while the program's statics are.
std::map<const DesignRecord*, BufferTable>& Buffers() {
  static auto* table = new std::map<const DesignRecord*, BufferTable>;
  return *table;
}

// ---- Search state -------------------------------------------------------------------

enum Run { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };

struct NearLink {
  int32_t net;
  int32_t link;
};

struct Search {
  DesignRecord* design = nullptr;
  // The two walkers' present positions. Round swaps them so that f is the one further left, and
  // only f moves in a round.
  RoutePoint f{}, b{};
  Point start{}, end{};
  // The innermost slots filled from either end of gRouteWorkPath. The free slots lie strictly
  // between them.
  int32_t front = 1, back = kRouteWorkSlots;
  int32_t rounds = 0;
  bool swapped = false;
  bool fIsBack = false;  // the walker in F is the one that started at the end
  bool reversed = false, up = false;
  Rect area{};
  // The four strips of the present round and, for each, whether something lies in it and which
  // rectangle is met first. A kept entry means nothing unless its hit is set.
  Rect runs[4]{};
  bool hit[4]{};
  Rect kept[4]{};
  bool stuck = false;
  // Set after a walker got stuck: the next round turns its preferences round, and the one after
  // that changes layer. The counter holds the rounds begun in this state.
  bool pending = false;
  int32_t counter = 0;
  uint32_t tried = 0;
  int16_t layerClass = 0;
  // The margin is how far a detour's centre line stays from an obstacle, w the half width of the
  // four strips. With a 15 wide line and a gap of 10 they are 18 and 13.
  int16_t margin = 0, w = 0, gap = 10;
  std::vector<Handle> nearObjects;
  std::vector<NearLink> nearLinks;
  // Elements covering one of the connection's ends, whose bounds stand inverted while the search
  // runs. RouteConnection puts them back from this list.
  std::vector<std::pair<Handle, int32_t>> excluded;
  // The ties and links on one layer (layerCopperOf) in store order, each
  // net's ties before its links, gathered once for the many rounds and detour
  // legs of a search: no tie or link is added or removed while it runs.
  struct LayerCopper {
    int32_t n, l;
    NetRecord* net;
    TieRecord* tie;    // a tie on the layer, or
    LinkRecord* link;  // a link ending on it
    // A box holding all the entry can put in the way (its via square; a
    // link's segment rectangles and the squares of the vias at its ends):
    // an entry whose box meets none of the rectangles looked at is passed.
    Rect reach;
  };
  std::vector<LayerCopper> layerCopper;
  int16_t layerCopperOf = -1;
};
Search* gSearch = nullptr;

// The elements of an object in place (count checked against the block).
DesignElement* Elements(Handle object, int32_t* count) {
  *count = 0;
  if (!object || !IsValidHandle(object)) return nullptr;
  const DesignObject* o = HandleAs<DesignObject>(object);
  Handle elements = o->elements;
  // The smaller of the two counts keeps callers' loops inside the block even when the object
  // claims more elements than it holds.
  if (!elements || !IsValidHandle(elements) || o->elementCount <= 0) return nullptr;
  *count = std::min<int32_t>(o->elementCount, GetHandleSize(elements) / int32_t(sizeof(DesignElement)));
  return HandleAs<DesignElement>(elements);
}

bool NetHasLayer(const NetRecord* net, int16_t layer) {
  // Layers count from 1 and bits from 0. The range test comes first so that no bit outside the 32
  // is looked up.
  return layer >= 1 && layer <= 32 && BitTst(net->layers, layer - 1);
}
bool TieHasLayer(const TieRecord* tie, int16_t layer) {
  return layer >= 1 && layer <= 32 && BitTst(tie->linkLayers, layer - 1);
}

// RouteConnection puts the router's own grid into the design for the length of a search, so this
// snaps to that grid and not to the one used for placing.
void Snap(Point* p) {
  DesignRecord* d = gSearch ? gSearch->design : gCurrentDesign;
  if (d && d->snapToGridFlag) RoundPointToGrid(p, Clamp16(d->placeGridStep));
}

RoutePoint At(Point p) { return RoutePoint{p, gRouteLayer}; }

// ---- Obstacles offered to the four runs ----------------------------------------------

void Offer(Search* s, const Rect& r) {
  // Keeps, for each strip, the obstacle F would run into first. F is the left walker, so on a
  // horizontal strip that is the smallest left edge; on a vertical one it is the lowest bottom
  // edge when walking up, else the highest top edge. On a tie the earlier offer stays.
  for (int run = 0; run < 4; ++run) {
    if (!Meets(r, s->runs[run])) continue;
    Rect i = Intersection(r, s->runs[run]);
    if (!s->hit[run]) {
      // The whole rectangle is kept, not its part in the strip: detours need its far edges, and
      // Round compares the rectangles of opposite strips to see whether one obstacle lies across
      // both.
      s->kept[run] = r;
      s->hit[run] = true;
      continue;
    }
    bool nearer;
    if (run == kTop || run == kBottom)
      nearer = i.left < s->kept[run].left;
    else
      nearer = s->up ? i.bottom > s->kept[run].bottom : i.top < s->kept[run].top;
    if (nearer) s->kept[run] = r;
  }
}

Rect ViaSquare(const TieRecord* tie, const Search* s) {
  // The size comes from the design's default via, not from the tie. A diameter of 50 and a gap of
  // 10 make a square that reaches 35 to each side of the tie's point.
  int32_t half = (s->design ? s->design->defaultViaOD : 50) / 2;
  Rect r{tie->point.v, tie->point.h, tie->point.v, tie->point.h};
  return Grown(Grown(r, half), s->gap);
}
bool CountsAsVia(const TieRecord* tie) { return tie->kind > kTiePin && BitTst(tie->viaFlags, kTiePadShownBit); }

void CollectViaObstacle(const TieRecord* tie, Search* s) {
  if (CountsAsVia(tie)) Offer(s, ViaSquare(tie, s));
}

void CollectLinkObstacles(int32_t net, int32_t linkIndex, const LinkRecord* link, Search* s) {
  std::vector<SegmentRect>* buffer = LinkSegmentRects(net, linkIndex);
  if (!buffer) return;
  for (size_t k = 0; k < buffer->size(); ++k) {
    const SegmentRect& segment = (*buffer)[k];
    // The buffer counts segments from 0, LinkSegmentLayer from 1.
    if (LinkSegmentLayer(link, int32_t(k) + 1) != gRouteLayer) continue;
    if (BitTst(segment.flags, kSegmentDiagonalBit)) continue;
    Offer(s, segment.rect);
  }
}

template <typename Each>
void ForEachNet(DesignRecord* d, Each each) {
  int32_t n = 0;
  void* p = nullptr;
  while (d->netStore && NextUsedElement(d->netStore, &n, &p)) each(n, static_cast<NetRecord*>(p));
}
template <typename Each>
void ForEachLinkOf(NetRecord* net, Each each) {
  int32_t l = 0;
  void* p = nullptr;
  while (net->links && NextUsedElement(net->links, &l, &p)) each(l, static_cast<LinkRecord*>(p));
}
template <typename Each>
void ForEachTieOf(NetRecord* net, Each each) {
  int32_t t = 0;
  void* p = nullptr;
  while (net->ties && NextUsedElement(net->ties, &t, &p)) each(static_cast<TieRecord*>(p));
}

// Widens the box so that it holds r too; an empty box takes r.
void Include(Rect* box, const Rect& r, bool* any) {
  if (*any)
    Unite(box, r);
  else
    *box = r;
  *any = true;
}

const std::vector<Search::LayerCopper>& LayerCopperOf(Search* s) {
  // The list is good as long as gRouteLayer stays the same; the first call after a layer change
  // gathers it anew, into the same vector, so a reference held across the change sees the new
  // contents.
  if (s->layerCopperOf == gRouteLayer) return s->layerCopper;
  s->layerCopper.clear();
  ForEachNet(s->design, [&](int32_t n, NetRecord* net) {
    if (!NetHasLayer(net, gRouteLayer)) return;
    ForEachTieOf(net, [&](TieRecord* tie) {
      if (!TieHasLayer(tie, gRouteLayer)) return;
      const Rect reach = CountsAsVia(tie) ? ViaSquare(tie, s) : Rect{0, 0, 0, 0};
      s->layerCopper.push_back({n, 0, net, tie, nullptr, reach});
    });
    ForEachLinkOf(net, [&](int32_t l, LinkRecord* link) {
      if (link->end.layer != gRouteLayer) return;
      Rect reach{0, 0, 0, 0};
      bool any = false;
      for (uint32_t t : {link->startTie, link->endTie})
        if (const TieRecord* tie = GetNetTie(int32_t(t), net); tie && CountsAsVia(tie))
          Include(&reach, ViaSquare(tie, s), &any);
      // The box takes the segments of all layers, since it serves only to pass entries quickly;
      // the layer is tested segment by segment later. The near bit is left to the users of the
      // list too, because a detour may mark further links while the list stays as it is.
      if (const std::vector<SegmentRect>* buffer = LinkSegmentRects(n, l))
        for (const SegmentRect& segment : *buffer) Include(&reach, segment.rect, &any);
      s->layerCopper.push_back({n, l, net, nullptr, link, reach});
    });
  });
  s->layerCopperOf = gRouteLayer;
  return s->layerCopper;
}

void CollectObstacles(Search* s) {
  for (Handle object : s->nearObjects) {
    int32_t count = 0;
    DesignElement* e = Elements(object, &count);
    for (int32_t i = count - 1; i >= 0; --i) {
      // An element counts only if marked near and layered, and not if it covers an end of the
      // connection: otherwise the pads being joined would block their own route.
      if (!BitTst(e[i].flags, kRouteNearBit) || !IsElementLayered(e[i].kind) || BitTst(e[i].flags, kRouteExcludedBit))
        continue;
      Offer(s, Grown(e[i].bounds, s->gap));
    }
  }
  // Without avoidance the strips see only the elements of objects, and the nets' copper is left
  // out.
  if (!gAvoidanceActive) return;
  // One box round all four strips: an entry whose reach misses it cannot meet any of them, which
  // spares the look at its segments.
  Rect runs = s->runs[0];
  for (const Rect& run : s->runs) Unite(&runs, run);
  for (const Search::LayerCopper& entry : LayerCopperOf(s)) {
    if (!Meets(entry.reach, runs)) continue;
    if (entry.tie)
      CollectViaObstacle(entry.tie, s);
    else if (BitTst(entry.link->flags, kRouteNearBit))
      CollectLinkObstacles(entry.n, entry.l, entry.link, s);
  }
}

// ---- Legs of a detour --------------------------------------------------------------

void CheckDetourLegs(Point from, Point a, Point b, bool* aClear, bool* bClear, Search* s) {
  *aClear = *bClear = true;
  // A candidate outside the marked area could pass objects that are not in nearObjects yet.
  // Widening the area and marking again, without clearing, adds these and keeps the earlier marks.
  if (!Inside(a, s->area) || !Inside(b, s->area)) {
    s->area = Union(s->area, Spanned(a, b));
    MarkObjectsNearRoute(&s->area, true, false);
  }
  // The legs are widened by the margin, which already holds half the line and the gap, so the
  // elements are tested with their plain bounds here and not grown as in CollectObstacles.
  Rect legA = Grown(Spanned(from, a), s->margin), legB = Grown(Spanned(from, b), s->margin);
  for (Handle object : s->nearObjects) {
    if (!*aClear && !*bClear) break;
    int32_t count = 0;
    DesignElement* e = Elements(object, &count);
    for (int32_t i = 0; i < count; ++i) {
      if (!IsElementLayered(e[i].kind)) continue;
      if (Meets(e[i].bounds, legA)) *aClear = false;
      if (Meets(e[i].bounds, legB)) *bClear = false;
    }
  }
  // With both legs blocked the answer is settled, and the layer's copper need not be gathered.
  if (!*aClear && !*bClear) return;
  Rect legs = legA;
  Unite(&legs, legB);
  for (const Search::LayerCopper& entry : LayerCopperOf(s)) {
    if (!*aClear && !*bClear) break;
    const LinkRecord* link = entry.link;
    if (!link || !Meets(entry.reach, legs)) continue;
    // The vias at the link's ends, except those the connection itself
    // starts or ends on.
    for (uint32_t t : {link->startTie, link->endTie}) {
      const TieRecord* tie = GetNetTie(int32_t(t), entry.net);
      if (!tie || !CountsAsVia(tie) || SamePoint(tie->point, s->start) || SamePoint(tie->point, s->end)) continue;
      Rect square = ViaSquare(tie, s);
      if (Meets(square, legA)) *aClear = false;
      if (Meets(square, legB)) *bClear = false;
    }
    if (!BitTst(link->flags, kRouteNearBit)) continue;
    std::vector<SegmentRect>* buffer = LinkSegmentRects(entry.n, entry.l);
    if (!buffer) continue;
    for (size_t k = 0; k < buffer->size(); ++k) {
      const SegmentRect& segment = (*buffer)[k];
      if (BitTst(segment.flags, kSegmentDiagonalBit) || LinkSegmentLayer(link, int32_t(k) + 1) != gRouteLayer) continue;
      if (Meets(segment.rect, legA)) *aClear = false;
      if (Meets(segment.rect, legB)) *bClear = false;
    }
  }
}

// Picks the preferred candidate when its leg is clear, else the other.
bool Choose(Point from, Point preferred, Point other, Point* chosen, Search* s) {
  // The points are snapped before the test, so that the leg tested is the leg taken. When neither
  // is clear, *chosen is left as it was.
  Snap(&preferred);
  Snap(&other);
  bool preferredClear = false, otherClear = false;
  CheckDetourLegs(from, preferred, other, &preferredClear, &otherClear, s);
  if (preferredClear) {
    *chosen = preferred;
    return true;
  }
  if (otherClear) {
    *chosen = other;
    return true;
  }
  return false;
}

// Leads F round the obstacle in three points: up to it, sideways past one of its edges, then along
// it. Kind 0 meets it on a horizontal strip, kind 1 on a vertical one, with the axes exchanged.
// Say F is at v 100, h 0, B at v 100, h 400, the obstacle spans v 80 to 140 and h 100 to 200, and
// the margin is 18: without snapping the points are (100, 70), (62, 70) and (62, 218). When
// neither side is clear, stuck is set and the three outputs stay unset.
void DetourAroundObstacle(int kind, const Rect& o, RoutePoint* a1, RoutePoint* a2, RoutePoint* a3, Search* s) {
  s->stuck = false;
  const Point f = s->f.point, b = s->b.point;
  const int32_t margin = s->margin;
  bool shortStep = false;
  Point p1, p2, p3;
  if (kind == 0) {
    int32_t d = o.left - f.h;
    int32_t step = Step(d, &shortStep);
    // Closer than 10 to the obstacle there is no room to turn in front of it, so F backs off by
    // the margin instead of stepping on.
    p1 = shortStep ? Point{f.v, Clamp16(f.h - margin)} : Point{f.v, Clamp16(f.h + step)};
    // On the grid like the points after it, so that the detour stays square.
    Snap(&p1);
    // Sums the distances of both walkers to each edge and takes the side that costs less. With
    // both at v 100 and edges at 80 and 140 that is 40 against 80, so the top.
    bool top = std::abs((f.v - o.top) + (b.v - o.top)) < std::abs((o.bottom - f.v) + (o.bottom - b.v));
    // A walker that was stuck tries the other side first, or it would repeat the same choice.
    if (s->pending) top = !top;
    Point t{Clamp16(o.top - margin), p1.h}, u{Clamp16(o.bottom + margin), p1.h};
    if (!Choose(p1, top ? t : u, top ? u : t, &p2, s)) {
      s->stuck = true;
      return;
    }
    // The first candidate clears the far edge by the margin; the second stops short of it and is
    // the fallback, from where the next round looks again.
    Point p{p2.v, Clamp16(o.right + margin)}, q{p2.v, Clamp16(o.right - margin)};
    // Neither point may run past B, the walker this one is to meet.
    if (p.h > b.h) p.h = b.h;
    if (q.h > b.h) q.h = b.h;
    Snap(&p);
    Snap(&q);
    bool pClear = false, qClear = false;
    CheckDetourLegs(p2, p, q, &pClear, &qClear, s);
    p3 = pClear ? p : q;
  } else {
    // Turns the margin's sign so that subtracting m moves F away from the obstacle whether it
    // walks up or down; the edge is the one facing F.
    const int32_t m = s->up ? -margin : margin;
    const int16_t edge = s->up ? o.bottom : o.top;
    int32_t step = Step(edge - f.v, &shortStep);
    p1 = shortStep ? Point{Clamp16(f.v - m), f.h} : Point{Clamp16(f.v + step), f.h};
    Snap(&p1);
    bool left = std::abs((f.h - o.left) + (b.h - o.left)) < std::abs((o.right - f.h) + (o.right - b.h));
    if (s->pending) left = !left;
    Point l{p1.v, Clamp16(o.left - margin)}, r{p1.v, Clamp16(o.right + margin)};
    if (!Choose(p1, left ? l : r, left ? r : l, &p2, s)) {
      s->stuck = true;
      return;
    }
    Point p, q;
    if (!s->up) {
      p = Point{Clamp16(o.bottom + margin), p2.h};
      q = Point{Clamp16(o.bottom - margin), p2.h};
    } else {
      p = Point{Clamp16(o.top - margin), p2.h};
      q = Point{Clamp16(o.top + margin), p2.h};
    }
    if (p.v > b.v) p.v = b.v;
    if (q.v > b.v) q.v = b.v;
    Snap(&p);
    Snap(&q);
    bool pClear = false, qClear = false;
    CheckDetourLegs(p2, p, q, &pClear, &qClear, s);
    p3 = pClear ? p : q;
  }
  *a1 = At(p1);
  *a2 = At(p2);
  *a3 = At(p3);
}

// ---- The working path ------------------------------------------------------------

void SaveOne(Search* s) {
  // With no room nothing is saved, and no error is raised here; Round sets the stop flag from the
  // same two indexes.
  if (s->front > s->back - 4) return;
  if (!s->reversed)
    gRouteWorkPath[++s->front] = s->f;
  else
    gRouteWorkPath[--s->back] = s->f;
}

void SaveThree(const RoutePoint& a1, const RoutePoint& a2, const RoutePoint& a3, Search* s) {
  // The test leaves room for exactly three points: with front 6 and back 10 they take slots 7, 8
  // and 9. When it fails F does not move either, so its position still matches the last saved
  // point.
  if (s->front > s->back - 4) return;
  if (!s->reversed) {
    gRouteWorkPath[s->front + 1] = a1;
    gRouteWorkPath[s->front + 2] = a2;
    gRouteWorkPath[s->front + 3] = a3;
    s->front += 3;
  } else {
    gRouteWorkPath[s->back - 1] = a1;
    gRouteWorkPath[s->back - 2] = a2;
    gRouteWorkPath[s->back - 3] = a3;
    s->back -= 3;
  }
  // F goes on from the last point of the detour.
  s->f = a3;
}

int16_t LayerClassOf(int16_t layer) {
  if (layer <= 1 || !gDesignDefaults) return 0;
  return BitTst(gDesignDefaults->routingLayerFlags[layer - 2], 1) ? 1 : 0;
}

void ChangeLayer(Search* s) {
  gRouteLayer = NextRoutingLayer(&s->tried, s->layerClass);
  s->counter = 0;
  s->pending = false;
}

// Detours around the obstacle and saves them; false when stuck.
bool Detour(int kind, const Rect& o, Search* s) {
  RoutePoint a1, a2, a3;
  DetourAroundObstacle(kind, o, &a1, &a2, &a3, s);
  if (s->stuck) return false;
  SaveThree(a1, a2, a3, s);
  return true;
}

// Makes one move of the left walker: straight to B by one corner if a way round the rectangle is
// free, else a detour, else a 70 % step. Setting *stop does not cut the round short; it only ends
// the loop in RouteConnection afterwards.
void Round(Search* s, uint8_t* stop) {
  SpinBoardBusyCursor();
  ++s->rounds;
  if (s->front >= s->back - 4) *stop = 1;
  if (s->pending) {
    // The first pending round brings the counter to 1 and runs with the preferences turned round;
    // the second brings it to 2 and changes layer, which also ends the pending state.
    if (++s->counter > 1) ChangeLayer(s);
  } else {
    s->tried = 0;
  }
  if (s->rounds >= kRouteRoundLimit) *stop = 1;
  for (bool& h : s->hit) h = false;

  // Done once, before any obstacle is collected, for elements marked near by RouteConnection.
  // CheckDetourLegs does not test the excluded bit, so the bounds are turned inside out as well.
  if (s->rounds == 1) {
    for (Handle object : s->nearObjects) {
      int32_t count = 0;
      DesignElement* e = Elements(object, &count);
      for (int32_t i = count - 1; i >= 0; --i) {
        if (!BitTst(e[i].flags, kRouteNearBit) || !IsElementLayered(e[i].kind) || BitTst(e[i].flags, kRouteExcludedBit))
          continue;
        if (Inside(s->start, e[i].bounds) || Inside(s->end, e[i].bounds)) {
          InvertRectCorners(&e[i].bounds);
          BitSet(e[i].flags, kRouteExcludedBit);
          s->excluded.emplace_back(object, i);
        }
      }
    }
  }

  // Orientation: F is the left walker.
  if (s->b.point.h < s->f.point.h) {
    std::swap(s->f, s->b);
    // Remembers which end F started from, so that its points still go to that end's half of the
    // work path after the swap.
    s->fIsBack = !s->fIsBack;
  }
  s->reversed = s->fIsBack;
  const Point f = s->f.point, b = s->b.point;
  // The vertical coordinate grows downward, so a smaller v is higher up.
  s->up = b.v < f.v;

  const int16_t t = std::min(f.v, b.v), bottom = std::max(f.v, b.v), w = s->w;
  // The strips follow the sides of the rectangle between the walkers, each reaching w to both
  // sides of its line. F stands at the left strip, on the top one when walking down and on the
  // bottom one when walking up.
  s->runs[kTop] = Rect{Clamp16(t - w), f.h, Clamp16(t + w), b.h};
  s->runs[kBottom] = Rect{Clamp16(bottom - w), f.h, Clamp16(bottom + w), b.h};
  s->runs[kLeft] = Rect{t, Clamp16(f.h - w), bottom, Clamp16(f.h + w)};
  s->runs[kRight] = Rect{t, Clamp16(b.h - w), bottom, Clamp16(b.h + w)};
  CollectObstacles(s);

  // One corner.
  Point corner{};
  bool cornered = false;
  // Two adjoining free strips make an L from F to B. Walking down these are top then right, or
  // left then bottom; walking up, left then top, or bottom then right. The corner is where the two
  // meet.
  if (!s->up) {
    if (!s->hit[kTop] && !s->hit[kRight]) {
      corner = Point{f.v, b.h};
      cornered = true;
    } else if (!s->hit[kLeft] && !s->hit[kBottom]) {
      corner = Point{b.v, f.h};
      cornered = true;
    }
  } else {
    if (!s->hit[kTop] && !s->hit[kLeft]) {
      corner = Point{b.v, f.h};
      cornered = true;
    } else if (!s->hit[kRight] && !s->hit[kBottom]) {
      corner = Point{f.v, b.h};
      cornered = true;
    }
  }
  if (cornered) {
    s->f = At(corner);
    SaveOne(s);
    // Putting F on B's point is what ends the loop in RouteConnection.
    s->f = At(b);
    SaveOne(s);
    return;
  }

  // One obstacle across both runs.
  bool detoured = false;
  // The same rectangle in two opposite strips is taken as one obstacle lying across the whole way,
  // so stepping towards it gains nothing and F goes round at once.
  if (s->hit[kTop] && s->hit[kBottom] && std::memcmp(&s->kept[kTop], &s->kept[kBottom], sizeof(Rect)) == 0) {
    if (!Detour(0, s->kept[kTop], s)) s->pending = true;
    detoured = true;
  }
  if (s->hit[kLeft] && s->hit[kRight] && std::memcmp(&s->kept[kLeft], &s->kept[kRight], sizeof(Rect)) == 0) {
    if (!Detour(1, s->kept[kLeft], s)) s->pending = true;
    detoured = true;
  }
  if (detoured) return;

  // A step.
  const int horizontal = s->up ? kBottom : kTop;
  // From here on only the two strips that F itself stands on matter. The distances run to the
  // obstacle in the strip, or to B if it is free.
  const bool hHit = s->hit[horizontal], vHit = s->hit[kLeft];
  int32_t dh = (hHit ? s->kept[horizontal].left : b.h) - f.h;
  int32_t dv = (vHit ? (s->up ? s->kept[kLeft].bottom : s->kept[kLeft].top) : b.v) - f.v;
  bool shortH = false, shortV = false;
  int32_t stepH = Step(dh, &shortH), stepV = Step(dv, &shortV);
  Point ph{f.v, Clamp16(f.h + stepH)}, pv{Clamp16(f.v + stepV), f.h};
  Snap(&ph);
  Snap(&pv);
  // The longer distance goes first; a pending round takes the shorter one.
  bool preferH = std::abs(dv) < std::abs(dh);
  if (s->pending) preferH = !preferH;
  // At least one direction is open, so F steps along it. Only when both are open does the
  // preference decide.
  if (!hHit || !vHit) {
    Point to = vHit ? ph : (hHit ? pv : (preferH ? ph : pv));
    s->f = RoutePoint{to, s->f.layer};
    SaveOne(s);
    return;
  }
  s->stuck = false;
  // Both directions are blocked. If F is already within 10 of one obstacle, it goes round the one
  // in the other direction, where it has room to turn; close to both it is stuck.
  if (!shortH && !shortV) {
    if (preferH)
      Detour(0, s->kept[horizontal], s);
    else
      Detour(1, s->kept[kLeft], s);
  } else if (shortH && !shortV) {
    Detour(1, s->kept[kLeft], s);
  } else if (shortV && !shortH) {
    Detour(0, s->kept[horizontal], s);
  } else {
    MessageBeep(0);
    s->stuck = true;
  }
  if (!s->stuck) return;
  // Stuck a second time with the preferences already turned round, so the layer changes now and no
  // points are given up.
  if (s->pending) {
    ChangeLayer(s);
    return;
  }
  // Stuck for the first time: F goes back two saved points, at most to its own end, and later
  // saves overwrite the ones dropped. From front 5 it returns to slot 3, from front 2 to slot 1.
  if (s->reversed) {
    s->back = std::min(s->back + 2, kRouteWorkSlots);
    s->f = gRouteWorkPath[s->back];
  } else {
    s->front = std::max(s->front - 2, 1);
    s->f = gRouteWorkPath[s->front];
  }
  s->pending = true;
}

}  // namespace

// ---- Buffers ------------------------------------------------------------------------

std::vector<SegmentRect>* LinkSegmentRects(int32_t net, int32_t link) {
  // Looks in the current design's table only. The pointer leads into the map, so it holds until
  // this link's entry is erased or the design is forgotten; null means that nothing is stored.
  auto& table = Buffers();
  auto design = table.find(gCurrentDesign);
  if (design == table.end()) return nullptr;
  auto it = design->second.find({net, link});
  return it == design->second.end() ? nullptr : &it->second;
}

void SetLinkSegmentRects(int32_t net, int32_t link, std::vector<SegmentRect> buffer) {
  if (!gCurrentDesign) return;
  RegisterDesignForget(ForgetSegmentRects);
  BufferTable& table = Buffers()[gCurrentDesign];
  // An empty buffer removes the entry, so LinkSegmentRects answers with null and not with an empty
  // list.
  if (buffer.empty())
    table.erase({net, link});
  else
    table[{net, link}] = std::move(buffer);
}

// Drops the rectangles of the current design only; other designs keep theirs.
void FreeAllSegmentRects() { ForgetSegmentRects(gCurrentDesign); }

void ForgetSegmentRects(const DesignRecord* design) { Buffers().erase(design); }

int32_t SegmentRectDesignCount() { return int32_t(Buffers().size()); }

// Segment k, counted from 1, ends at corner k, and the last one at the link's end. With two
// corners, segments 1 and 2 take their layer from the corners and segment 3 from the end. A k
// below 1 would read before the corners.
int16_t LinkSegmentLayer(const LinkRecord* link, int32_t k) {
  int32_t corners = LinkCornerCount(link);
  if (k <= corners) return LinkCorners(link)[k - 1].track.layer;
  return link->end.layer;
}

// ---- Settings -----------------------------------------------------------------------

RouteSettings CurrentRouteSettings() {
  RouteSettings r{25, 10, 1, 15};
  if (!gDesignDefaults) return r;
  // A grid below 1 or a gap below 2 counts as unset and takes the default, so a gap of 1 becomes
  // 10. The line width is used as it stands.
  r.grid = gDesignDefaults->routerGrid < 1 ? int16_t(25) : gDesignDefaults->routerGrid;
  r.gap = gDesignDefaults->minGap < 2 ? int16_t(10) : gDesignDefaults->minGap;
  r.onGrid = gDesignDefaults->routeOnGrid;
  r.lineWidth = gDesignDefaults->routeLineWidth;
  return r;
}

// The first pass looks for an untried routing layer of the class asked for, the second for one of
// the other class, lowest number first. Without defaults and with class 0, successive calls give
// 3, then 6, then gRouteLayer unchanged. The layer returned and those not for routing are marked
// in *tried.
int16_t NextRoutingLayer(uint32_t* tried, int16_t layerClass) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int16_t layer = 1; layer <= 32; ++layer) {
      uint32_t bit = 1u << (layer - 1);
      if (*tried & bit) continue;
      const uint8_t* flags = gDesignDefaults ? gDesignDefaults->routingLayerFlags[layer - 1] : nullptr;
      bool notRouting = flags ? BitTst(flags, 0) : !(layer == 3 || layer == 6);
      if (notRouting) {
        *tried |= bit;
        continue;
      }
      int16_t cls = flags && BitTst(flags, 1) ? 1 : 0;
      if ((pass == 0) == (cls == layerClass)) {
        *tried |= bit;
        return layer;
      }
    }
  }
  return gRouteLayer;
}

// Its own reverse: a second call restores the rectangle, which is how RouteConnection undoes what
// the first round did.
void InvertRectCorners(Rect* r) {
  std::swap(r->top, r->bottom);
  std::swap(r->left, r->right);
}

// Grows the caller's rectangle in place, so passing the same one again widens it further. During a
// search the objects met are gathered in nearObjects as well as marked.
void MarkObjectsNearRoute(Rect* area, bool mark, bool clearFirst) {
  DesignRecord* d = gSearch ? gSearch->design : gCurrentDesign;
  if (!d) return;
  *area = Grown(*area, kNearRouteMargin);
  if (gSearch && clearFirst) {
    gSearch->nearObjects.clear();
    gSearch->nearLinks.clear();
  }
  for (Handle h = d->objectListHead; h && IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    DesignObject* o = HandleAs<DesignObject>(h);
    bool wasNear = BitTst(o->flags, kRouteNearBit);
    if (clearFirst) {
      BitClr(o->flags, kRouteNearBit);
      wasNear = false;
    }
    if (!mark || !Meets(o->bounds, *area)) continue;
    BitSet(HandleAs<DesignObject>(h)->flags, kRouteNearBit);
    // An object already near is in the list from an earlier call; adding it again would make each
    // round look at it twice.
    if (gSearch && !wasNear) gSearch->nearObjects.push_back(h);
    int32_t count = 0;
    DesignElement* e = Elements(h, &count);
    for (int32_t i = count - 1; i >= 0; --i) {
      if (clearFirst) BitClr(e[i].flags, kRouteNearBit);
      if (IsElementLayered(e[i].kind) && Meets(e[i].bounds, *area)) BitSet(e[i].flags, kRouteNearBit);
    }
  }
  ForEachNet(d, [&](int32_t n, NetRecord* net) {
    SpinBoardBusyCursor();
    ForEachLinkOf(net, [&](int32_t l, LinkRecord* link) {
      if (clearFirst) BitClr(link->flags, kRouteNearBit);
      std::vector<SegmentRect>* buffer = LinkSegmentRects(n, l);
      if (!buffer || !Meets(link->bounds, *area)) return;
      BitSet(link->flags, kRouteNearBit);
      for (SegmentRect& segment : *buffer) {
        if (mark && Meets(segment.rect, *area))
          BitSet(segment.flags, kRouteNearBit);
        else if (clearFirst)
          BitClr(segment.flags, kRouteNearBit);
      }
    });
  });
}

// ---- Simplification -------------------------------------------------------------------

void StraightenRouteSegments() {
  RoutePoint* p = gRouteWorkPath;
  // A slanting segment is made to carry on in the direction of the one before it: (v 10, h 50),
  // (30, 50), (60, 52) becomes ... (60, 50). Moving p[k] can slant the segment after it, which the
  // next k then sees.
  for (int32_t k = 3; k <= gRoutePathCount; ++k) {
    if (p[k - 1].point.h == p[k].point.h || p[k - 1].point.v == p[k].point.v) continue;
    if (p[k - 2].point.h == p[k - 1].point.h)
      p[k].point.h = p[k - 1].point.h;
    else
      p[k].point.v = p[k - 1].point.v;
  }
}

// Turns the middle of three points in line into a copy of the first, leaving the count as it is;
// RemoveDuplicateRoutePoints must follow to drop the copies. Four points A, B, C, D in line become
// A, A, A, D and then A, D.
void MarkCollinearRoutePoints() {
  RoutePoint* p = gRouteWorkPath;
  for (int32_t k = 3; k <= gRoutePathCount; ++k) {
    bool sameH = p[k - 2].point.h == p[k - 1].point.h && p[k - 1].point.h == p[k].point.h;
    bool sameV = p[k - 2].point.v == p[k - 1].point.v && p[k - 1].point.v == p[k].point.v;
    if (sameH || sameV) p[k - 1] = p[k - 2];
  }
}

void RemoveDuplicateRoutePoints() {
  RoutePoint* p = gRouteWorkPath;
  int32_t count = gRoutePathCount;
  if (count < 1) return;
  RoutePoint previous = p[1];
  int32_t out = 1;
  for (int32_t k = 2; k <= count; ++k) {
    RoutePoint current = p[k];
    // The first of several equal points stays, with its layer. Writing in place is sound because
    // out never passes k.
    if (!SamePoint(current.point, previous.point)) p[++out] = current;
    previous = current;
  }
  gRoutePathCount = int16_t(out);
}

void ShortcutRouteLoops() {
  RoutePoint* p = gRouteWorkPath;
  for (int32_t k = 5; k <= gRoutePathCount; ++k) {
    Rect r1 = Spanned(p[k - 4].point, p[k - 2].point);
    Rect r2 = Spanned(p[k - 2].point, p[k].point);
    Rect r3 = Spanned(p[k - 3].point, p[k - 1].point);
    if (!Meets(r1, r2)) continue;
    Rect i = Intersection(r1, r2);
    // Five points whose two halves overlap in just the rectangle of the middle ones cross
    // themselves. For (v 0, h 0), (0, 10), (10, 10), (10, 5), (-10, 5) the overlap is v 0 to 10, h
    // 5 to 10, and the corner (0, 5) replaces the loop.
    if (std::memcmp(&i, &r3, sizeof(Rect)) != 0) continue;
    RoutePoint c{Point{}, p[k - 4].layer};
    bool sameV = p[k - 1].point.v == p[k].point.v, sameH = p[k - 1].point.h == p[k].point.h;
    if (sameH)
      c.point = Point{p[k - 4].point.v, p[k].point.h};
    else if (sameV)
      c.point = Point{p[k].point.v, p[k - 4].point.h};
    else
      continue;
    p[k - 1] = c;
    p[k - 3] = p[k - 4];
    p[k - 2] = p[k - 4];
    // With the loop's own step this moves on by three, so the next five points begin at the new
    // corner.
    k += 2;
  }
}

void SimplifyRoutePath() {
  // The order matters: points in line are found by exact equality, so slants go first, and loops
  // are sought only among the points left, at least five of them.
  if (gRoutePathCount > 3) {
    StraightenRouteSegments();
    MarkCollinearRoutePoints();
    RemoveDuplicateRoutePoints();
  }
  if (gRoutePathCount > 4) {
    ShortcutRouteLoops();
    RemoveDuplicateRoutePoints();
  }
}

// ---- The search -----------------------------------------------------------------------

void RouteConnection(Point start, Point end, uint8_t* stop) {
  uint8_t stopped = 0;
  DesignRecord* d = gCurrentDesign;
  RouteSettings settings = CurrentRouteSettings();
  Search search;
  search.design = d;
  search.gap = settings.gap;
  search.margin = int16_t(settings.lineWidth / 2 + 1 + settings.gap);
  search.w = int16_t((settings.gap + settings.lineWidth) / 2 + 1);
  gRouteLayer = NextRoutingLayer(&search.tried, 0);
  search.layerClass = LayerClassOf(gRouteLayer);
  // Ends close together are joined straight, whatever lies between them.
  if (!d || (std::abs(start.h - end.h) < 2 * kDirectJoinHalf && std::abs(start.v - end.v) < 2 * kDirectJoinHalf)) {
    gRoutePath[0] = RoutePathEntry{start, gRouteLayer};
    gRoutePath[1] = RoutePathEntry{end, gRouteLayer};
    gRoutePathCount = 2;
    if (stop) *stop = 0;
    return;
  }
  // Snap reads the grid from the design, so the router's grid is lent to it here. Every way out
  // after this point has to restore both values and gSearch.
  int32_t savedStep = d->placeGridStep;
  uint8_t savedSnap = d->snapToGridFlag;
  d->placeGridStep = settings.grid;
  d->snapToGridFlag = settings.onGrid;
  Search* outer = gSearch;
  gSearch = &search;
  gRoutePathCount = 1;
  // The search starts with its front walker on the left; the path is turned back when it is copied
  // out.
  if (end.h < start.h) {
    std::swap(start, end);
    search.swapped = true;
  }
  search.start = start;
  search.end = end;
  search.f = At(start);
  search.b = At(end);
  search.area = Spanned(start, end);
  // Must come after gSearch is set, or the objects would be marked without being gathered for the
  // rounds.
  MarkObjectsNearRoute(&search.area, true, true);
  gRouteWorkPath[1] = search.f;
  gRouteWorkPath[kRouteWorkSlots] = search.b;
  do {
    Round(&search, &stopped);
  } while (!SamePoint(search.f.point, search.b.point) && !stopped);
  // The end pads come back into the design as they were.
  for (auto [object, index] : search.excluded) {
    int32_t count = 0;
    DesignElement* e = Elements(object, &count);
    // An index past the present count has no element left to restore.
    if (index >= count) continue;
    InvertRectCorners(&e[index].bounds);
    BitClr(e[index].flags, kRouteExcludedBit);
  }
  int32_t front = search.front;
  // Moves the end's half down against the start's: with front 4 and two slots filled at the back
  // the path has 6 points. After a stop this joins the walkers' last points directly, and *stop
  // tells the caller.
  for (int32_t k = search.back; k <= kRouteWorkSlots; ++k) gRouteWorkPath[++front] = gRouteWorkPath[k];
  gRoutePathCount = int16_t(front);
  if (gRoutePathCount > 3) SimplifyRoutePath();
  int32_t count = std::max<int32_t>(gRoutePathCount, 2);
  // The work path counts from 1 and gRoutePath from 0. With 4 points a swapped search reads slots
  // 4, 3, 2, 1, so the caller's start comes first.
  for (int32_t k = 0; k < count; ++k) gRoutePath[k] = gRouteWorkPath[search.swapped ? count - k : k + 1];
  gRoutePathCount = int16_t(count);
  d->placeGridStep = savedStep;
  d->snapToGridFlag = savedSnap;
  gSearch = outer;
  if (stop) *stop = stopped;
}
