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
#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"

namespace {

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
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

double SegmentToSegment(Point a, Point b, Point c, Point d) {
  if (SegmentsCross(a, b, c, d)) return 0.0;
  return std::min({PointToSegment(a.h, a.v, c.h, c.v, d.h, d.v), PointToSegment(b.h, b.v, c.h, c.v, d.h, d.v),
                   PointToSegment(c.h, c.v, a.h, a.v, b.h, b.v), PointToSegment(d.h, d.v, a.h, a.v, b.h, b.v)});
}

bool InsideBox(Point p, const Rect& r) { return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom; }

double SegmentToBox(Point a, Point b, const Rect& r) {
  if (InsideBox(a, r) || InsideBox(b, r)) return 0.0;
  Point corners[4] = {{r.top, r.left}, {r.top, r.right}, {r.bottom, r.right}, {r.bottom, r.left}};
  double best = 1e18;
  for (int k = 0; k < 4; ++k) best = std::min(best, SegmentToSegment(a, b, corners[k], corners[(k + 1) % 4]));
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
  return Rect{Clamp16(e.point.v - vh), Clamp16(e.point.h - hh), Clamp16(e.point.v + vh), Clamp16(e.point.h + hh)};
}

bool Contains(const Rect& outer, const Rect& r) {
  return outer.left < outer.right && r.left >= outer.left && r.right <= outer.right && r.top >= outer.top &&
         r.bottom <= outer.bottom;
}

// Distances in the square's measure (the larger of the two axes'): the check
// draws traces with a square pen, so a trace of half side h meets what lies
// within h of its centre line in this measure, and grown by the gap, within
// h plus the gap.
//
// From a point to a segment: the measure along the segment is convex and
// piecewise linear, least at an end, where one axis's difference is nought
// or where the two are equal.
double SquareToSegment(double pv, double ph, Point a, Point b) {
  const double dv = double(b.v) - a.v, dh = double(b.h) - a.h;
  const double ev = pv - a.v, eh = ph - a.h;
  double best = 1e18;
  auto at = [&](double t) {
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::max(std::fabs(ev - t * dv), std::fabs(eh - t * dh)));
  };
  at(0.0);
  at(1.0);
  if (dv != 0) at(ev / dv);
  if (dh != 0) at(eh / dh);
  if (dv != dh) at((ev - eh) / (dv - dh));
  if (dv != -dh) at((ev + eh) / (dv + dh));
  return best;
}

// Between two segments that do not cross, the least is at an end of one.
double SquareSegmentToSegment(Point a, Point b, Point c, Point d) {
  if (SegmentsCross(a, b, c, d)) return 0.0;
  return std::min({SquareToSegment(a.v, a.h, c, d), SquareToSegment(b.v, b.h, c, d), SquareToSegment(c.v, c.h, a, b),
                   SquareToSegment(d.v, d.h, a, b)});
}

double SquareSegmentToBox(Point a, Point b, const Rect& r) {
  if (InsideBox(a, r) || InsideBox(b, r)) return 0.0;
  const Point corners[4] = {{r.top, r.left}, {r.top, r.right}, {r.bottom, r.right}, {r.bottom, r.left}};
  double best = 1e18;
  for (int k = 0; k < 4; ++k) best = std::min(best, SquareSegmentToSegment(a, b, corners[k], corners[(k + 1) % 4]));
  return best;
}

// The distance from a point to the copper a square pen of half side h lays
// along a..b (0 inside it): outside, the nearest point lies on the sides of
// the pen at the two ends or on the lines its corners sweep.
double PointToPenPath(double pv, double ph, Point a, Point b, double h) {
  if (SquareToSegment(pv, ph, a, b) <= h) return 0.0;
  const double corner[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};  // v, h
  double best = 1e18;
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    for (const Point& end : {a, b})
      best = std::min(best, PointToSegment(ph, pv, end.h + corner[k][1], end.v + corner[k][0], end.h + corner[n][1],
                                           end.v + corner[n][0]));
    best = std::min(
        best, PointToSegment(ph, pv, a.h + corner[k][1], a.v + corner[k][0], b.h + corner[k][1], b.v + corner[k][0]));
  }
  return best;
}

// The distance from a point to a box (0 inside it).
double PointToBox(double v, double h, const Rect& r) {
  const double dv = std::max({double(r.top) - v, v - double(r.bottom), 0.0});
  const double dh = std::max({double(r.left) - h, h - double(r.right), 0.0});
  return std::sqrt(dv * dv + dh * dh);
}

// A round pad's copper as a disc round the element's point, one unit wider
// all round than its width, rounded up, makes it (as boxes are taken).
void SetDisc(RouteClearance::Piece* piece, const DesignElement& e, Point at) {
  if (e.kind != kRoundPadKind || e.param[0] <= 0) return;
  piece->centre = at;
  piece->radius = (e.param[0] + 1) / 2 + 1;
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
    piece.half = half;
    piece.box = Grown(Spanned(a, b), piece.reach);
  } else {
    piece.box = Grown(Spanned(a, b), half);
  }
  Add(piece);
}

void RouteClearance::AddVia(int32_t net, Point p, int16_t stack, int32_t tie, bool shown) {
  Rect box;
  for (int16_t layer = 1; layer <= 32; ++layer) {
    if (!ViaBox(p, layer, &box, stack)) continue;
    Piece piece;
    piece.net = net;
    piece.layer = layer;
    piece.box = box;
    piece.tie = tie;
    piece.shown = shown;
    // The check draws a via's pad round the via's own point.
    SetDisc(&piece, design_->viaStacks[stack][layer - 1], p);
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
      // A pin no link reaches leaves its net at the next net check (its
      // tie goes), and its pad is then another net's copper to the check.
      if (tie->kind == kTiePin && tie->object && tie->connectionCount > 0) {
        Handle object = Handle(tie->object);
        if (!IsValidHandle(object)) continue;
        const DesignObject* o = HandleAs<DesignObject>(object);
        if (!o->elements || !IsValidHandle(o->elements)) continue;
        if (const DesignElement* e = ObjectElement(object, int32_t(tie->element)))
          pinNets[{object, int32_t(e - HandleAs<DesignElement>(o->elements))}] = n;
      } else if (tie->kind != kTiePin) {
        // Also a via not shown yet: a trace that reaches it makes it shown.
        AddVia(n, tie->point, tie->viaStack, t, BitTst(tie->viaFlags, kTiePadShownBit));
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
  for (Handle h = design->objectListHead; h && IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (!o->elements || !IsValidHandle(o->elements) || o->elementCount <= 0) continue;
    const int32_t count =
        std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / int32_t(sizeof(DesignElement)));
    for (int32_t i = 0; i < count; ++i) {
      const DesignElement& e = HandleAs<DesignElement>(HandleAs<DesignObject>(h)->elements)[i];
      if (!IsElementLayered(e.kind) || e.bounds.right <= e.bounds.left) continue;
      Piece piece;
      auto pin = pinNets.find({h, i});
      piece.net = pin == pinNets.end() ? 0 : pin->second;
      piece.layer = e.layer;
      piece.box = Grown(e.bounds, 1);
      SetDisc(&piece, e, e.point);
      if (piece.net) piece.inner = CoveredBox(e);
      Add(piece);
    }
  }
  built_ = true;
  std::set<std::pair<int32_t, int32_t>> hazards;
  for (const Piece& piece : pieces_)
    if (piece.tie && !piece.shown && !BoxClear(piece.net, piece.box, piece.layer, true, piece.tie))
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
  // A diagonal trace is taken by the reach of its pen round its centre line
  // and, as the check draws it, in the square's measure with its pen grown
  // by the gap; near when either finds it near.
  if (piece.reach)
    return SegmentToBox(piece.a, piece.b, box) < piece.reach + gap_ ||
           SquareSegmentToBox(piece.a, piece.b, box) < piece.half + gap_;
  if (BoxSeparation(box, piece.box) >= gap_) return false;
  // A disc against the box grown squarely by the gap (the check grows the
  // shape it checks; grown so, a box reaches furthest).
  return !piece.radius || PointToBox(piece.centre.v, piece.centre.h, Grown(box, gap_)) < piece.radius;
}

namespace {
// Where a box grown by the gap meets a piece's box.
Rect ClashArea(const Rect& box, int32_t gap, const Rect& piece) {
  const Rect grown = Grown(box, gap);
  return Rect{std::max(grown.top, piece.top), std::max(grown.left, piece.left), std::min(grown.bottom, piece.bottom),
              std::min(grown.right, piece.right)};
}
}  // namespace

bool RouteClearance::TraceNear(int32_t net, const Piece& piece, const Rect& box) const {
  if (!BoxNear(piece, box)) return false;
  if (piece.reach || net == 0) return true;
  // Near unless one of the net's own pads covers all of the clash.
  const Rect clash = ClashArea(box, gap_, piece.box);
  return NothingNear(clash,
                     [&](const Piece& own) { return own.net == net && !own.trace && Contains(own.inner, clash); });
}

bool RouteClearance::TraceNear(const Piece& piece, const Rect& box, const std::vector<Rect>& ownPads) const {
  if (!BoxNear(piece, box)) return false;
  if (piece.reach) return true;
  const Rect clash = ClashArea(box, gap_, piece.box);
  for (const Rect& pad : ownPads)
    if (Contains(pad, clash)) return false;
  return true;
}

int16_t PathSegmentLayer(const RoutePathEntry* path, int32_t count, int32_t k) {
  return k + 1 < count ? path[k].layer : path[std::max<int32_t>(k - 1, 0)].layer;
}

namespace {
// A via is made at corner k when the segments on its two sides differ.
bool ViaAt(const RoutePathEntry* path, int32_t count, int32_t k) {
  return k >= 1 && k + 1 < count && PathSegmentLayer(path, count, k) != PathSegmentLayer(path, count, k + 1);
}
}  // namespace

bool RouteClearance::OwnPadBetween(int32_t net, const Piece& piece, const Point* ends) {
  return ends && net != 0 && piece.net == net && !piece.trace && piece.tie == 0 && !InsideBox(ends[0], piece.box) &&
         !InsideBox(ends[1], piece.box);
}

bool RouteClearance::BoxClear(int32_t net, const Rect& box, int16_t layer, bool padsOfAnyNet, int32_t skipTie) const {
  std::vector<const Piece*> near;
  NothingNear(Grown(box, gap_ + 1), [&](const Piece& piece) {
    const bool own = net != 0 && piece.net == net &&
                     (skipTie && piece.tie == skipTie ? true : (piece.trace || (!padsOfAnyNet && !piece.hazard)));
    if (!own && LayersMeet(layer, piece.layer) && BoxNear(piece, box)) near.push_back(&piece);
    return false;
  });
  for (const Piece* piece : near)
    if (padsOfAnyNet || TraceNear(net, *piece, box)) return false;
  return true;
}

bool RouteClearance::DiagonalNear(const Piece& piece, Point a, Point b, int32_t half) const {
  // Near by the pens' reach round the centre lines, or in the square's
  // measure with the pen grown by the gap (see BoxNear).
  const int32_t reach = DiagonalReach(half);
  // Apart by more than the gap by their bounds (a disc's box reaches a unit
  // short of it at most): neither measure finds them near.
  if (BoxSeparation(Grown(Spanned(a, b), reach), piece.box) > gap_ + 1) return false;
  if (piece.reach)
    return SegmentToSegment(a, b, piece.a, piece.b) - piece.reach < reach + gap_ ||
           SquareSegmentToSegment(a, b, piece.a, piece.b) < half + piece.half + gap_;
  if (piece.radius)
    return PointToSegment(piece.centre.h, piece.centre.v, a.h, a.v, b.h, b.v) - piece.radius < reach + gap_ ||
           PointToPenPath(piece.centre.v, piece.centre.h, a, b, half + gap_) < piece.radius;
  return SegmentToBox(a, b, piece.box) < reach + gap_ || SquareSegmentToBox(a, b, piece.box) < half + gap_;
}

bool RouteClearance::SegmentClear(int32_t net, Point a, Point b, int16_t width, int16_t layer) const {
  if (!built_) return true;
  const int32_t half = HalfWidth(width);
  if (!Diagonal(a, b)) return BoxClear(net, Grown(Spanned(a, b), half), layer);
  // A diagonal trace against what lies near its bounds.
  return NothingNear(Grown(Spanned(a, b), DiagonalReach(half) + gap_ + 1), [&](const Piece& piece) {
    // The net's own copper, but for a via its trace would make a new clash
    // (as BoxClear).
    if ((net != 0 && piece.net == net && !piece.hazard) || !LayersMeet(layer, piece.layer)) return false;
    return DiagonalNear(piece, a, b, half);
  });
}

bool RouteClearance::OwnPadsCoveredWhole(int32_t net, const RoutePathEntry* path, int32_t count, int16_t width) const {
  if (net == 0 || count < 2) return true;
  const Point ends[2] = {path[0].point, path[count - 1].point};
  const int32_t half = HalfWidth(width);
  // Per pad met: whether a segment passes where it covers it whole.
  std::map<const Piece*, bool> met;
  for (int32_t k = 1; k < count; ++k) {
    const Point a = path[k - 1].point, b = path[k].point;
    const int16_t layer = PathSegmentLayer(path, count, k);
    const Rect box = Grown(Spanned(a, b), half);
    NothingNear(Grown(box, DiagonalReach(half) + gap_ + 1), [&](const Piece& piece) {
      if (!OwnPadBetween(net, piece, ends) || !LayersMeet(layer, piece.layer)) return false;
      if (!(Diagonal(a, b) ? DiagonalNear(piece, a, b, half) : BoxNear(piece, box))) return false;
      Rect zone;
      const bool covers = CoverZone(piece, half, &zone) && SquareSegmentToBox(a, b, zone) < 1e-6;
      met[&piece] = met[&piece] || covers;
      return false;
    });
  }
  for (const auto& entry : met)
    if (!entry.second) return false;
  return true;
}

bool RouteClearance::CoverZone(const Piece& piece, int32_t half, Rect* zone) const {
  const int32_t cover = half + gap_;
  *zone = Rect{Clamp16(piece.box.bottom - cover), Clamp16(piece.box.right - cover), Clamp16(piece.box.top + cover),
               Clamp16(piece.box.left + cover)};
  return zone->top <= zone->bottom && zone->left <= zone->right;
}

bool RouteClearance::ViaBox(Point p, int16_t layer, Rect* box, int16_t stack) const {
  if (!design_ || layer < 1 || layer > 32 || stack < 0 || stack >= kViaStackCount) return false;
  const DesignElement& pad = design_->viaStacks[stack][layer - 1];
  if (pad.kind == kNoElementKind) return false;
  *box = Grown(Rect{Clamp16(pad.bounds.top + p.v), Clamp16(pad.bounds.left + p.h), Clamp16(pad.bounds.bottom + p.v),
                    Clamp16(pad.bounds.right + p.h)},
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
  if (!built_ || tie.kind == kTiePin || BitTst(tie.viaFlags, kTiePadShownBit)) return true;
  Rect box;
  for (int16_t layer = 1; layer <= 32; ++layer)
    if (ViaBox(tie.point, layer, &box, tie.viaStack) && !BoxClear(net, box, layer, true, tieIndex)) return false;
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

bool RouteClearance::PathClear(int32_t net, const RoutePathEntry* path, int32_t count, int16_t width) const {
  if (!built_) return true;
  for (int32_t k = 1; k < count; ++k)
    if (!SegmentClear(net, path[k - 1].point, path[k].point, width, PathSegmentLayer(path, count, k))) return false;
  if (!OwnPadsCoveredWhole(net, path, count, width)) return false;
  std::vector<Point> vias;
  for (int32_t k = 1; k + 1 < count; ++k) {
    if (!ViaAt(path, count, k)) continue;
    if (!ViaClear(net, path[k].point)) return false;
    // The path's own vias keep the gap from each other as well.
    for (Point other : vias)
      for (int16_t stack : {int16_t(0), NetStack(net)})
        for (int16_t layer = 1; layer <= 32; ++layer) {
          Rect a, b;
          if (ViaBox(path[k].point, layer, &a, stack) && ViaBox(other, layer, &b, stack) && BoxSeparation(a, b) < gap_)
            return false;
        }
    vias.push_back(path[k].point);
  }
  return true;
}

void RouteClearance::AddPath(int32_t net, const RoutePathEntry* path, int32_t count, int16_t width) {
  if (!built_) return;
  for (int32_t k = 1; k < count; ++k)
    AddSegment(net, path[k - 1].point, path[k].point, width, PathSegmentLayer(path, count, k));
  for (int32_t k = 1; k + 1 < count; ++k)
    if (ViaAt(path, count, k)) {
      AddVia(net, path[k].point, 0);
      if (NetStack(net) != 0) AddVia(net, path[k].point, NetStack(net));
    }
}
