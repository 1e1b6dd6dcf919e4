#include "board/routing/router/RouteClearance.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/routing/RoutingGeometry.h"
#include "kit/BitStrings.h"
#include "platform/core/Memory.h"

namespace {

using routing_geometry::Clamp16;
using routing_geometry::Grown;
using routing_geometry::Spanned;

constexpr int32_t kCell = 256;

int64_t CellKey(int32_t cx, int32_t cy) { return (int64_t(cx) << 32) ^ int64_t(uint32_t(cy)); }

// Half a trace's width, an odd width taken one wider.
int32_t HalfWidth(int32_t width) { return (std::max<int32_t>(width, 1) + 1) / 2; }

// How far a square pen of that half side reaches from the centre of its
// path in any direction, rounded up.
int32_t DiagonalReach(int32_t half) { return int32_t(std::ceil(half * 1.41422)) + 1; }

bool Diagonal(Point a, Point b) { return a.h != b.h && a.v != b.v; }

double PointToSegment(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double len = dx * dx + dy * dy;
  double t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  double x = ax + t * dx - px, y = ay + t * dy - py;
  return std::sqrt(x * x + y * y);
}

// Orientation of c against the line a..b.
double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool SegmentsCross(Point a, Point b, Point c, Point d) {
  double d1 = Cross(c.h, c.v, d.h, d.v, a.h, a.v), d2 = Cross(c.h, c.v, d.h, d.v, b.h, b.v);
  double d3 = Cross(a.h, a.v, b.h, b.v, c.h, c.v), d4 = Cross(a.h, a.v, b.h, b.v, d.h, d.v);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 &&
         d4 != 0;
}

double SegmentToSegment(Point a, Point b, Point c, Point d) {
  if (SegmentsCross(a, b, c, d)) return 0.0;
  return std::min({PointToSegment(a.h, a.v, c.h, c.v, d.h, d.v),
                   PointToSegment(b.h, b.v, c.h, c.v, d.h, d.v),
                   PointToSegment(c.h, c.v, a.h, a.v, b.h, b.v),
                   PointToSegment(d.h, d.v, a.h, a.v, b.h, b.v)});
}

bool InsideBox(Point p, const Rect& r) {
  return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom;
}

double SegmentToBox(Point a, Point b, const Rect& r) {
  if (InsideBox(a, r) || InsideBox(b, r)) return 0.0;
  Point corners[4] = {{r.top, r.left}, {r.top, r.right}, {r.bottom, r.right}, {r.bottom, r.left}};
  double best = 1e18;
  for (int k = 0; k < 4; ++k)
    best = std::min(best, SegmentToSegment(a, b, corners[k], corners[(k + 1) % 4]));
  return best;
}

// The separation of two boxes in the square's measure (0 when they meet).
int32_t BoxSeparation(const Rect& a, const Rect& b) {
  int32_t dx = std::max<int32_t>(b.left - a.right, a.left - b.right);
  int32_t dy = std::max<int32_t>(b.top - a.bottom, a.top - b.bottom);
  return std::max<int32_t>({dx, dy, 0});
}

// A box the pad's copper covers: a rectangular pad's own, the square
// inside a round or oval one; empty for other kinds.
Rect CoveredBox(const DesignElement& e) {
  const int32_t w = e.param[0], l = e.param[2];
  int32_t hh = w / 2, vh = w / 2;
  switch (e.kind) {
    case kRoundPadKind:
      hh = vh = w * 7 / 20;  // the inscribed square, a little less
      break;
    case kSquarePadKind:
      break;
    case kOvalPadHKind:
      hh = l / 2 - w / 2 + w * 7 / 20;
      vh = w * 7 / 20;
      break;
    case kOvalPadVKind:
      vh = l / 2 - w / 2 + w * 7 / 20;
      hh = w * 7 / 20;
      break;
    case kRectPadHKind:
      hh = l / 2;
      break;
    case kRectPadVKind:
      vh = l / 2;
      break;
    default:
      return Rect{0, 0, 0, 0};
  }
  if (hh <= 0 || vh <= 0) return Rect{0, 0, 0, 0};
  return Rect{Clamp16(e.point.v - vh), Clamp16(e.point.h - hh), Clamp16(e.point.v + vh),
              Clamp16(e.point.h + hh)};
}

bool Contains(const Rect& outer, const Rect& r) {
  return outer.left < outer.right && r.left >= outer.left && r.right <= outer.right &&
         r.top >= outer.top && r.bottom <= outer.bottom;
}

}  // namespace

template <typename Each>
void RouteClearance::ForCells(const Rect& r, Each each) const {
  auto floorDiv = [](int32_t v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); };
  for (int32_t cx = floorDiv(r.left); cx <= floorDiv(r.right); ++cx)
    for (int32_t cy = floorDiv(r.top); cy <= floorDiv(r.bottom); ++cy) each(CellKey(cx, cy));
}

void RouteClearance::Clear() {
  built_ = false;
  pieces_.clear();
  cells_.clear();
  seen_.clear();
  netStacks_.clear();
}

bool RouteClearance::LayersMeet(int16_t a, int16_t b) const {
  if (a < 1 || a > 32 || b < 1 || b > 32) return false;
  return (meets_[a] >> (b - 1)) & 1u;
}

void RouteClearance::Add(const Piece& piece) {
  const int32_t index = int32_t(pieces_.size());
  pieces_.push_back(piece);
  seen_.push_back(0);
  ForCells(piece.box, [&](int64_t key) { cells_[key].push_back(index); });
}

void RouteClearance::AddSegment(int32_t net, Point a, Point b, int16_t width, int16_t layer) {
  Piece piece;
  piece.net = net;
  piece.layer = layer;
  piece.trace = true;
  const int32_t half = HalfWidth(width);
  if (Diagonal(a, b)) {
    piece.a = a;
    piece.b = b;
    piece.reach = DiagonalReach(half);
    piece.box = Grown(Spanned(a, b), piece.reach);
  } else {
    piece.box = Grown(Spanned(a, b), half);
  }
  Add(piece);
}

void RouteClearance::AddVia(int32_t net, Point p, int16_t stack, int32_t tie) {
  Rect box;
  for (int16_t layer = 1; layer <= 32; ++layer) {
    if (!ViaBox(p, layer, &box, stack)) continue;
    Piece piece;
    piece.net = net;
    piece.layer = layer;
    piece.box = box;
    piece.tie = tie;
    Add(piece);
  }
}

void RouteClearance::Build(DesignRecord* design, int16_t gap) {
  Clear();
  design_ = design;
  gap_ = gap;
  if (!design) return;
  for (int16_t a = 1; a <= 32; ++a) {
    meets_[a] = 0;
    for (int16_t b = 1; b <= 32; ++b)
      if (a == b || LayersShareFabTool(a, b)) meets_[a] |= 1u << (b - 1);
  }
  // The nets of the pins' pads.
  std::map<std::pair<Handle, int32_t>, int32_t> pinNets;
  int32_t n = 0;
  void* p = nullptr;
  while (design->netStore && NextUsedElement(design->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      const auto* tie = static_cast<const TieRecord*>(q);
      if (tie->kind == kTiePin && tie->object) {
        Handle object = Handle(tie->object);
        if (!IsValidHandle(object)) continue;
        const DesignObject* o = HandleAs<DesignObject>(object);
        if (!o->elements || !IsValidHandle(o->elements)) continue;
        if (const DesignElement* e = ObjectElement(object, int32_t(tie->element)))
          pinNets[{object, int32_t(e - HandleAs<DesignElement>(o->elements))}] = n;
      } else if (tie->kind != kTiePin) {
        // Also a via not shown yet: a trace that reaches it makes it shown.
        AddVia(n, tie->point, tie->viaStack, t);
        netStacks_.emplace(n, tie->viaStack);
      }
    }
    int32_t l = 0;
    void* r = nullptr;
    while (net->links && NextUsedElement(net->links, &l, &r)) {
      const auto* link = static_cast<const LinkRecord*>(r);
      if (BitTst(link->flags, kLinkWorkMarkBit)) continue;
      const int32_t count = LinkCornerCount(link);
      TrackCorner from, to;
      GetLinkVertex(link, 0, &from);
      for (int32_t k = 1; k <= count + 1; ++k) {
        GetLinkVertex(link, k, &to);
        AddSegment(n, from.point, to.point, to.track.width, to.track.layer);
        from = to;
      }
    }
  }
  for (Handle h = design->objectListHead; h && IsValidHandle(h);
       h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (!o->elements || !IsValidHandle(o->elements) || o->elementCount <= 0) continue;
    const int32_t count = std::min<int32_t>(
        o->elementCount, GetHandleSize(o->elements) / int32_t(sizeof(DesignElement)));
    for (int32_t i = 0; i < count; ++i) {
      const DesignElement& e = HandleAs<DesignElement>(HandleAs<DesignObject>(h)->elements)[i];
      if (!IsElementLayered(e.kind) || e.bounds.right <= e.bounds.left) continue;
      Piece piece;
      auto pin = pinNets.find({h, i});
      piece.net = pin == pinNets.end() ? 0 : pin->second;
      piece.layer = e.layer;
      piece.box = Grown(e.bounds, 1);
      if (piece.net) piece.inner = CoveredBox(e);
      Add(piece);
    }
  }
  built_ = true;
  std::set<std::pair<int32_t, int32_t>> hazards;
  for (const Piece& piece : pieces_)
    if (piece.tie && !BoxClear(piece.net, piece.box, piece.layer, true, piece.tie))
      hazards.insert({piece.net, piece.tie});
  for (Piece& piece : pieces_)
    if (piece.tie && hazards.count({piece.net, piece.tie})) piece.hazard = true;
}

template <typename TooClose>
bool RouteClearance::NothingNear(const Rect& area, TooClose tooClose) const {
  if (++stamp_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0u);
    stamp_ = 1;
  }
  bool clear = true;
  ForCells(area, [&](int64_t key) {
    if (!clear) return;
    auto it = cells_.find(key);
    if (it == cells_.end()) return;
    for (int32_t index : it->second) {
      if (seen_[size_t(index)] == stamp_) continue;
      seen_[size_t(index)] = stamp_;
      if (tooClose(pieces_[size_t(index)])) {
        clear = false;
        return;
      }
    }
  });
  return clear;
}

bool RouteClearance::BoxNear(const Piece& piece, const Rect& box) const {
  return piece.reach ? SegmentToBox(piece.a, piece.b, box) < piece.reach + gap_
                     : BoxSeparation(box, piece.box) < gap_;
}

namespace {
// Where a box grown by the gap meets a piece's box.
Rect ClashArea(const Rect& box, int32_t gap, const Rect& piece) {
  const Rect grown = Grown(box, gap);
  return Rect{std::max(grown.top, piece.top), std::max(grown.left, piece.left),
              std::min(grown.bottom, piece.bottom), std::min(grown.right, piece.right)};
}
}  // namespace

bool RouteClearance::TraceNear(int32_t net, const Piece& piece, const Rect& box) const {
  if (!BoxNear(piece, box)) return false;
  if (piece.reach || net == 0) return true;
  // Near unless one of the net's own pads covers all of the clash.
  const Rect clash = ClashArea(box, gap_, piece.box);
  return NothingNear(clash, [&](const Piece& own) {
    return own.net == net && !own.trace && Contains(own.inner, clash);
  });
}

bool RouteClearance::TraceNear(const Piece& piece, const Rect& box,
                               const std::vector<Rect>& ownPads) const {
  if (!BoxNear(piece, box)) return false;
  if (piece.reach) return true;
  const Rect clash = ClashArea(box, gap_, piece.box);
  for (const Rect& pad : ownPads)
    if (Contains(pad, clash)) return false;
  return true;
}

bool RouteClearance::BoxClear(int32_t net, const Rect& box, int16_t layer, bool padsOfAnyNet,
                              int32_t skipTie) const {
  std::vector<const Piece*> near;
  NothingNear(Grown(box, gap_ + 1), [&](const Piece& piece) {
    const bool own = net != 0 && piece.net == net &&
                     (skipTie && piece.tie == skipTie ? true
                                                      : (piece.trace || (!padsOfAnyNet && !piece.hazard)));
    if (!own && LayersMeet(layer, piece.layer) && BoxNear(piece, box)) near.push_back(&piece);
    return false;
  });
  for (const Piece* piece : near)
    if (padsOfAnyNet || TraceNear(net, *piece, box)) return false;
  return true;
}

bool RouteClearance::SegmentClear(int32_t net, Point a, Point b, int16_t width,
                                  int16_t layer) const {
  if (!built_) return true;
  const int32_t half = HalfWidth(width);
  if (!Diagonal(a, b)) return BoxClear(net, Grown(Spanned(a, b), half), layer);
  // A diagonal trace against what lies near its bounds.
  const int32_t reach = DiagonalReach(half);
  return NothingNear(Grown(Spanned(a, b), reach + gap_ + 1), [&](const Piece& piece) {
    if ((net != 0 && piece.net == net) || !LayersMeet(layer, piece.layer)) return false;
    double d = piece.reach ? SegmentToSegment(a, b, piece.a, piece.b) - piece.reach
                           : SegmentToBox(a, b, piece.box);
    return d < reach + gap_;
  });
}

bool RouteClearance::ViaBox(Point p, int16_t layer, Rect* box, int16_t stack) const {
  if (!design_ || layer < 1 || layer > 32 || stack < 0 || stack >= kViaStackCount) return false;
  const DesignElement& pad = design_->viaStacks[stack][layer - 1];
  if (pad.kind == kNoElementKind) return false;
  *box = Grown(Rect{Clamp16(pad.bounds.top + p.v), Clamp16(pad.bounds.left + p.h),
                    Clamp16(pad.bounds.bottom + p.v), Clamp16(pad.bounds.right + p.h)},
               1);
  return true;
}

int16_t RouteClearance::NetStack(int32_t net) const {
  auto it = netStacks_.find(net);
  return it == netStacks_.end() ? int16_t(0) : it->second;
}

bool RouteClearance::ViaClear(int32_t net, Point p) const {
  if (!built_ || !design_) return true;
  Rect box;
  for (int16_t stack : {int16_t(0), NetStack(net)})
    for (int16_t layer = 1; layer <= 32; ++layer)
      if (ViaBox(p, layer, &box, stack) && !BoxClear(net, box, layer, true)) return false;
  return true;
}

bool RouteClearance::TieViaClear(int32_t net, int32_t tieIndex, const TieRecord& tie) const {
  if (!built_ || tie.kind == kTiePin) return true;
  Rect box;
  for (int16_t layer = 1; layer <= 32; ++layer)
    if (ViaBox(tie.point, layer, &box, tie.viaStack) &&
        !BoxClear(net, box, layer, true, tieIndex))
      return false;
  return true;
}

std::vector<const RouteClearance::Piece*> RouteClearance::PiecesNear(const Rect& area) const {
  std::vector<const Piece*> out;
  NothingNear(Grown(area, gap_ + 1), [&](const Piece& piece) {
    out.push_back(&piece);
    return false;
  });
  return out;
}

namespace {
// The layer of segment k (1 .. count - 1) of a path as it is installed: that
// of its end corner, the last corner's for the last segment.
int16_t SegmentLayer(const RoutePathEntry* path, int32_t count, int32_t k) {
  return k + 1 < count ? path[k].layer : path[std::max<int32_t>(k - 1, 0)].layer;
}
// A via is made at corner k when the segments on its two sides differ.
bool ViaAt(const RoutePathEntry* path, int32_t count, int32_t k) {
  return k >= 1 && k + 1 < count && SegmentLayer(path, count, k) != SegmentLayer(path, count, k + 1);
}
}  // namespace

bool RouteClearance::PathClear(int32_t net, const RoutePathEntry* path, int32_t count,
                               int16_t width) const {
  if (!built_) return true;
  for (int32_t k = 1; k < count; ++k)
    if (!SegmentClear(net, path[k - 1].point, path[k].point, width, SegmentLayer(path, count, k)))
      return false;
  std::vector<Point> vias;
  for (int32_t k = 1; k + 1 < count; ++k) {
    if (!ViaAt(path, count, k)) continue;
    if (!ViaClear(net, path[k].point)) return false;
    // The path's own vias keep the gap from each other as well.
    for (Point other : vias)
      for (int16_t stack : {int16_t(0), NetStack(net)})
        for (int16_t layer = 1; layer <= 32; ++layer) {
          Rect a, b;
          if (ViaBox(path[k].point, layer, &a, stack) && ViaBox(other, layer, &b, stack) &&
              BoxSeparation(a, b) < gap_)
            return false;
        }
    vias.push_back(path[k].point);
  }
  return true;
}

void RouteClearance::AddPath(int32_t net, const RoutePathEntry* path, int32_t count,
                             int16_t width) {
  if (!built_) return;
  for (int32_t k = 1; k < count; ++k)
    AddSegment(net, path[k - 1].point, path[k].point, width, SegmentLayer(path, count, k));
  for (int32_t k = 1; k + 1 < count; ++k)
    if (ViaAt(path, count, k)) {
      AddVia(net, path[k].point, 0);
      if (NetStack(net) != 0) AddVia(net, path[k].point, NetStack(net));
    }
}
