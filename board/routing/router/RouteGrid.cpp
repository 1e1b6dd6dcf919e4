#include "board/routing/router/RouteGrid.h"

#include <algorithm>
#include <cstdlib>
#include <queue>
#include <unordered_map>

#include "board/routing/RoutingGeometry.h"
#include "platform/core/Coordinates.h"

GridRouteCounts gGridRouteCounts;

namespace {

using routing_geometry::Grown;
using routing_geometry::Spanned;

// At most this many points a layer, and this many taken from the queue.
constexpr int64_t kMaxPoints = 400000;
constexpr int64_t kMaxVisits = 100000;
constexpr int32_t kUnreached = INT32_MAX;

struct Grid {
  Point origin{};  // the start, point (0, 0) of the grid
  int32_t step = 8;
  int32_t i0 = 0, j0 = 0, columns = 0, rows = 0;
  int32_t half = 8;  // half the trace's width
  int32_t Index(int32_t i, int32_t j) const { return (j - j0) * columns + (i - i0); }
  Point At(int32_t index) const {
    return Point{Clamp16(origin.v + (index / columns + j0) * step), Clamp16(origin.h + (index % columns + i0) * step)};
  }
  // Grid columns whose points lie in lo .. hi (whole units) along one axis.
  static void Span(int32_t lo, int32_t hi, int32_t base, int32_t step, int32_t* a, int32_t* b) {
    auto floorDiv = [](int32_t v, int32_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); };
    *a = -floorDiv(-(lo - base), step);  // ceil
    *b = floorDiv(hi - base, step);
  }
};

// The grid points (columns a0 .. a1, rows b0 .. b1) where a trace of the
// grid's width comes within the gap of the piece's box.
struct PointSpan {
  int32_t a0, a1, b0, b1;
};
PointSpan PointsNear(const RouteClearance& copper, const RouteClearance::Piece& piece, const Grid& g) {
  const int32_t reachOut = g.half + copper.Gap();
  PointSpan s{};
  Grid::Span(piece.box.left - reachOut + 1, piece.box.right + reachOut - 1, g.origin.h, g.step, &s.a0, &s.a1);
  Grid::Span(piece.box.top - reachOut + 1, piece.box.bottom + reachOut - 1, g.origin.v, g.step, &s.b0, &s.b1);
  s.a0 = std::max(s.a0, g.i0);
  s.b0 = std::max(s.b0, g.j0);
  s.a1 = std::min(s.a1, g.i0 + g.columns - 1);
  s.b1 = std::min(s.b1, g.j0 + g.rows - 1);
  return s;
}

// Whether a trace of the grid's width centred on the point would come within
// the gap of the piece. Where none of the net's own pads meets the piece
// (plain), a box shuts every point of its span (each of them comes within
// the gap of it), and a disc those whose pen, grown by the gap, reaches
// within its radius of its centre (BoxNear, worked out here for the many
// balls of a ball grid).
bool PieceShuts(const RouteClearance& copper, const RouteClearance::Piece& piece, bool plain,
                const std::vector<Rect>& ownPads, const Grid& g, Point p) {
  if (plain && !piece.radius) return true;
  if (plain) {
    const int64_t grown = g.half + copper.Gap(), radius2 = int64_t(piece.radius) * piece.radius;
    const int64_t dh = std::max<int64_t>(std::abs(p.h - piece.centre.h) - grown, 0),
                  dv = std::max<int64_t>(std::abs(p.v - piece.centre.v) - grown, 0);
    return dh * dh + dv * dv < radius2;
  }
  return copper.TraceNear(piece, Grown(Rect{p.v, p.h, p.v, p.h}, g.half), ownPads);
}

// Whether a trace of the grid's width centred on the point would cross part
// of a pad of its own net that holds neither end of the path: near it, not
// covering it whole when grown by the gap, and off the eight lines through
// its centre (along which a path may pass over the pad's centre, where it
// covers it whole; ThroughOwnPads puts the path's corners there). A pad
// wider than the trace grown by the gap is never covered whole (not
// coverable): no path passes it.
bool OwnPadShuts(const RouteClearance& copper, const RouteClearance::Piece& piece, bool coverable, const Rect& zone,
                 const Grid& g, Point p) {
  const bool covered = coverable && p.h >= zone.left && p.h <= zone.right && p.v >= zone.top && p.v <= zone.bottom;
  const int32_t dh = std::abs(2 * p.h - piece.box.left - piece.box.right),
                dv = std::abs(2 * p.v - piece.box.top - piece.box.bottom);
  const bool onLine = coverable && (dh == 0 || dv == 0 || dh == dv);
  return !covered && !onLine && copper.BoxNear(piece, Grown(Rect{p.v, p.h, p.v, p.h}, g.half));
}

// Fits the grid to the area round its origin: the step doubled until the
// grid holds at most kMaxPoints.
void Fit(Grid* g, const Rect& area) {
  for (;;) {
    int32_t i1, j1;
    Grid::Span(area.left, area.right, g->origin.h, g->step, &g->i0, &i1);
    Grid::Span(area.top, area.bottom, g->origin.v, g->step, &g->j0, &j1);
    g->columns = i1 - g->i0 + 1;
    g->rows = j1 - g->j0 + 1;
    if (int64_t(g->columns) * g->rows <= kMaxPoints) return;
    g->step *= 2;
  }
}

// The points of each routing layer where a trace of the request's width
// would come within the gap of copper it must keep clear of, worked out for
// a point when it is first asked about: a search reaches few of its grid's
// points, and marking the points of every piece round the connection over
// the whole grid beforehand cost several times the search. The pieces are
// listed by blocks of 8 x 8 points that their spans meet.
class BlockedPoints {
 public:
  BlockedPoints(const RouteClearance& copper, const GridRouteRequest& r, int32_t layers, const Grid& g,
                const Rect& area)
      : copper_(copper), g_(g) {
    for (int32_t k = 0; k < layers; ++k) state_[k].assign(size_t(g.columns) * size_t(g.rows), 0);
    gGridRouteCounts.gridPoints += int64_t(g.columns) * g.rows * layers;
    blockColumns_ = (g.columns + kBlockMask) >> kBlockBits;
    blocks_.resize(size_t(blockColumns_) * size_t((g.rows + kBlockMask) >> kBlockBits));
    const std::vector<const RouteClearance::Piece*> near = copper.PiecesNear(Grown(area, g.half));
    for (const RouteClearance::Piece* piece : near)
      if (r.net != 0 && piece->net == r.net && !piece->trace && piece->inner.right > piece->inner.left)
        ownPads_.push_back(piece->inner);
    const Point ends[2] = {r.start, r.end};
    for (const RouteClearance::Piece* piece : near) {
      Entry e{piece, PointsNear(copper, *piece, g), 0, false, false, false, {}};
      if (RouteClearance::OwnPadBetween(r.net, *piece, ends)) {
        e.ownPad = true;
        e.coverable = copper.CoverZone(*piece, g.half, &e.zone);
      } else if (r.net != 0 && piece->net == r.net && !piece->hazard) {
        continue;
      } else {
        e.plain = piece->reach == 0 && std::none_of(ownPads_.begin(), ownPads_.end(), [&](const Rect& pad) {
                    return pad.left <= piece->box.right && piece->box.left <= pad.right &&
                           pad.top <= piece->box.bottom && piece->box.top <= pad.bottom;
                  });
      }
      for (int32_t k = 0; k < layers; ++k)
        if (copper.LayersMeet(r.layers[k], piece->layer)) e.layers |= uint8_t(1u << k);
      if (!e.layers || e.span.a0 > e.span.a1 || e.span.b0 > e.span.b1) continue;
      const int32_t index = int32_t(entries_.size());
      entries_.push_back(e);
      for (int32_t bj = (e.span.b0 - g.j0) >> kBlockBits; bj <= (e.span.b1 - g.j0) >> kBlockBits; ++bj)
        for (int32_t bi = (e.span.a0 - g.i0) >> kBlockBits; bi <= (e.span.a1 - g.i0) >> kBlockBits; ++bi)
          blocks_[size_t(bj * blockColumns_ + bi)].push_back(index);
    }
  }
  // Whether the point of layer k (index in the grid) is shut.
  bool Shut(int32_t k, int32_t index) {
    uint8_t& known = state_[k][size_t(index)];
    if (!known) {
      known = Works(k, index) ? 2 : 1;
      ++gGridRouteCounts.pointsWorkedOut;
    }
    return known == 2;
  }
  size_t Points() const { return state_[0].size(); }

 private:
  static constexpr int32_t kBlockBits = 3, kBlockMask = (1 << kBlockBits) - 1;
  struct Entry {
    const RouteClearance::Piece* piece;
    PointSpan span;
    uint8_t layers;  // bit k: the piece is on copper routing layer k meets
    bool ownPad, coverable, plain;
    Rect zone;
  };
  // Whether a piece listed for the point's block shuts it.
  bool Works(int32_t k, int32_t index) const {
    const int32_t ci = index % g_.columns, cj = index / g_.columns;
    const int32_t i = ci + g_.i0, j = cj + g_.j0;
    const Point p = g_.At(index);
    for (int32_t n : blocks_[size_t((cj >> kBlockBits) * blockColumns_ + (ci >> kBlockBits))]) {
      const Entry& e = entries_[size_t(n)];
      if (!((e.layers >> k) & 1u) || i < e.span.a0 || i > e.span.a1 || j < e.span.b0 || j > e.span.b1) continue;
      if (e.ownPad ? OwnPadShuts(copper_, *e.piece, e.coverable, e.zone, g_, p)
                   : PieceShuts(copper_, *e.piece, e.plain, ownPads_, g_, p))
        return true;
    }
    return false;
  }

  const RouteClearance& copper_;
  const Grid& g_;
  std::vector<uint8_t> state_[2];  // per point: 0 not asked yet, 1 open, 2 shut
  std::vector<Rect> ownPads_;      // what the net's own pads surely cover
  std::vector<Entry> entries_;
  std::vector<std::vector<int32_t>> blocks_;
  int32_t blockColumns_ = 0;
};

// The last legs from a grid point near the end on the layer: along one axis,
// then the other; *corner gets the point between them.
bool FinalLegs(const RouteClearance& copper, const GridRouteRequest& r, Point p, int16_t layer, Point* corner) {
  for (Point c : {Point{p.v, r.end.h}, Point{r.end.v, p.h}}) {
    if (copper.SegmentClear(r.net, p, c, r.width, layer) && copper.SegmentClear(r.net, c, r.end, r.width, layer)) {
      *corner = c;
      return true;
    }
  }
  return false;
}

bool LayerAllowed(const GridRouteRequest& r, uint32_t mask, int32_t k) {
  const int16_t layer = r.layers[k];
  return layer >= 1 && layer <= 32 && (mask >> (layer - 1)) & 1u;
}

// The diagonal steps between open points of one layer: where both points
// beside the step are open too and the step is at most the trace's width,
// the trace's pen between them stays inside their boxes; else the step is
// tested exactly, once, whichever end the search meets it from.
class DiagonalSteps {
 public:
  DiagonalSteps(const RouteClearance& copper, const GridRouteRequest& r, const Grid& g, BlockedPoints& blocked)
      : copper_(copper), r_(r), g_(g), blocked_(blocked), known_(blocked.Points() * 4, 0) {}
  // From (i, j) to (i + di, j + dj), di and dj each 1 or -1, both in the grid.
  bool Open(int32_t k, int32_t i, int32_t j, int32_t di, int32_t dj) {
    const int32_t to = g_.Index(i + di, j + dj);
    if (blocked_.Shut(k, g_.Index(i, j)) || blocked_.Shut(k, to)) return false;
    if (g_.step <= 2 * g_.half && !blocked_.Shut(k, g_.Index(i + di, j)) && !blocked_.Shut(k, g_.Index(i, j + dj)))
      return true;
    // The step kept by its upper end (least j), and which way it leans.
    const int32_t lowI = dj > 0 ? i : i + di, lowJ = dj > 0 ? j : j + dj;
    const int32_t lean = (dj > 0) == (di > 0) ? 0 : 1;
    uint8_t& known = known_[(size_t(g_.Index(lowI, lowJ)) * 2 + size_t(lean)) * 2 + size_t(k)];
    if (!known) known = copper_.SegmentClear(r_.net, g_.At(g_.Index(i, j)), g_.At(to), r_.width, r_.layers[k]) ? 1 : 2;
    return known == 1;
  }

 private:
  const RouteClearance& copper_;
  const GridRouteRequest& r_;
  const Grid& g_;
  BlockedPoints& blocked_;
  std::vector<uint8_t> known_;  // per step: 0 not tested yet, 1 open, 2 shut
};

constexpr int32_t kDiagonalSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Room round an end for the test that it can be left at all.
constexpr int32_t kEndRoom = 80;

// Whether the points a path can leave the start from (or reach the end
// from: those within a step of it whose last legs are clear) join, over open
// points of the connection's own grid, the edge of the room round that end.
// Where they do not, and the other end lies outside the room, no path joins
// the two ends, and the grid over the whole connection need not be built to
// find that out (a ball of a fine grid shut in by its neighbours).
bool EndLeaves(const RouteClearance& copper, const GridRouteRequest& r, int32_t layers, const Grid& whole, bool start) {
  const Point end = start ? r.start : r.end, other = start ? r.end : r.start;
  const Rect room = Grown(Rect{end.v, end.h, end.v, end.h}, kEndRoom);
  if (std::abs(other.h - end.h) <= kEndRoom + whole.step && std::abs(other.v - end.v) <= kEndRoom + whole.step)
    return true;
  Grid g = whole;  // the same origin and step, over the room
  int32_t i1, j1;
  Grid::Span(room.left, room.right, g.origin.h, g.step, &g.i0, &i1);
  Grid::Span(room.top, room.bottom, g.origin.v, g.step, &g.j0, &j1);
  g.columns = i1 - g.i0 + 1;
  g.rows = j1 - g.j0 + 1;
  if (g.columns < 3 || g.rows < 3) return true;
  BlockedPoints blocked(copper, r, layers, g, room);
  DiagonalSteps diagonals(copper, r, g, blocked);
  std::vector<uint8_t> seen;
  std::vector<int32_t> todo;
  for (int32_t k = 0; k < layers; ++k) {
    if (!LayerAllowed(r, start ? r.startLayers : r.endLayers, k)) continue;
    seen.assign(blocked.Points(), 0);
    todo.clear();
    for (int32_t index = 0; index < int32_t(blocked.Points()); ++index) {
      const Point p = g.At(index);
      Point corner;
      const bool seed = start ? (p.h == r.start.h && p.v == r.start.v)
                              : (std::abs(p.h - r.end.h) <= g.step && std::abs(p.v - r.end.v) <= g.step &&
                                 FinalLegs(copper, r, p, r.layers[k], &corner));
      if (seed && !blocked.Shut(k, index)) {
        seen[size_t(index)] = 1;
        todo.push_back(index);
      }
    }
    while (!todo.empty()) {
      const int32_t index = todo.back();
      todo.pop_back();
      const int32_t i = index % g.columns + g.i0, j = index / g.columns + g.j0;
      if (i == g.i0 || j == g.j0 || i == g.i0 + g.columns - 1 || j == g.j0 + g.rows - 1) return true;
      for (const auto& m : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int32_t next = g.Index(i + m.first, j + m.second);
        if (!seen[size_t(next)] && !blocked.Shut(k, next)) {
          seen[size_t(next)] = 1;
          todo.push_back(next);
        }
      }
      for (const auto& m : kDiagonalSteps) {
        const int32_t next = g.Index(i + m[0], j + m[1]);
        if (!seen[size_t(next)] && diagonals.Open(k, i, j, m[0], m[1])) {
          seen[size_t(next)] = 1;
          todo.push_back(next);
        }
      }
    }
  }
  return false;
}

// Corners of the path beside a pad of its own net that holds neither end
// (the grid lets a path near one only along the lines through its centre)
// are moved onto the pad's centre, one corner for a run of them: there the
// trace covers the pad whole, as the check asks of a trace that meets one.
void ThroughOwnPads(const RouteClearance& copper, const GridRouteRequest& r, const Grid& g, const Rect& area,
                    std::vector<RoutePathEntry>* path) {
  if (r.net == 0 || path->size() < 3) return;
  const Point ends[2] = {r.start, r.end};
  std::vector<const RouteClearance::Piece*> pads;
  // The pads BlockedPoints saw.
  for (const RouteClearance::Piece* piece : copper.PiecesNear(Grown(area, g.half)))
    if (RouteClearance::OwnPadBetween(r.net, *piece, ends)) pads.push_back(piece);
  if (pads.empty()) return;
  auto padBeside = [&](const RoutePathEntry& e) -> const RouteClearance::Piece* {
    const Rect box = Grown(Rect{e.point.v, e.point.h, e.point.v, e.point.h}, g.half);
    for (const RouteClearance::Piece* pad : pads)
      if (copper.LayersMeet(e.layer, pad->layer) && copper.BoxNear(*pad, box)) return pad;
    return nullptr;
  };
  std::vector<RoutePathEntry> out{path->front()};
  const RouteClearance::Piece* last = nullptr;
  for (size_t k = 1; k + 1 < path->size(); ++k) {
    const RouteClearance::Piece* pad = padBeside((*path)[k]);
    if (pad && pad == last) continue;
    last = pad;
    RoutePathEntry e = (*path)[k];
    if (pad)
      e.point = pad->radius ? pad->centre
                            : Point{Clamp16((pad->box.top + pad->box.bottom) / 2),
                                    Clamp16((pad->box.left + pad->box.right) / 2)};
    out.push_back(e);
  }
  out.push_back(path->back());
  // Points moved onto one another are one.
  path->clear();
  for (const RoutePathEntry& e : out)
    if (path->empty() || e.point.h != path->back().point.h || e.point.v != path->back().point.v) path->push_back(e);
}

// The search's cost and way back per state, kept for the thread and marked
// valid per search: a search over a large grid reaches few of its states,
// and filling two arrays of them for every search cost more than it did.
class SearchMarks {
 public:
  static SearchMarks& Begin(size_t states) {
    thread_local SearchMarks marks;
    if (marks.stamp_.size() < states) {
      marks.cost_.resize(states);
      marks.parent_.resize(states);
      marks.stamp_.resize(states, 0);
    }
    if (++marks.now_ == 0) {
      std::fill(marks.stamp_.begin(), marks.stamp_.end(), 0u);
      marks.now_ = 1;
    }
    return marks;
  }
  int32_t Cost(int32_t state) const { return stamp_[size_t(state)] == now_ ? cost_[size_t(state)] : kUnreached; }
  int32_t Parent(int32_t state) const { return stamp_[size_t(state)] == now_ ? parent_[size_t(state)] : -1; }
  void Set(int32_t state, int32_t cost, int32_t parent) {
    stamp_[size_t(state)] = now_;
    cost_[size_t(state)] = cost;
    parent_[size_t(state)] = parent;
  }

 private:
  std::vector<int32_t> cost_, parent_;
  std::vector<uint32_t> stamp_;
  uint32_t now_ = 0;
};

struct Visit {
  int64_t cost;
  int32_t state;
  bool operator<(const Visit& o) const { return cost > o.cost; }
};

}  // namespace

bool GridRoute(const RouteClearance& copper, const GridRouteRequest& r, std::vector<RoutePathEntry>* path) {
  path->clear();
  if (!copper.Built() || r.layerCount < 1) return false;
  const int32_t layers = std::min<int32_t>(r.layerCount, 2);
  // Every path starts and ends with a trace over its end points: an end that
  // such a trace cannot reach on any layer it may take (a fine-pitch pad
  // closer than the gap to another net's copper) ends the search at once.
  auto endOpen = [&](Point p, uint32_t allowed) {
    for (int32_t k = 0; k < layers; ++k) {
      const int16_t layer = r.layers[k];
      if (layer >= 1 && layer <= 32 && (allowed >> (layer - 1)) & 1u &&
          copper.SegmentClear(r.net, p, p, r.width, layer))
        return true;
    }
    return false;
  };
  if (!endOpen(r.start, r.startLayers) || !endOpen(r.end, r.endLayers)) return false;
  Grid g;
  g.origin = r.start;
  g.half = (std::max<int32_t>(r.width, 1) + 1) / 2;
  g.step = std::clamp<int32_t>(g.half, 4, 12);
  const Rect area = Grown(Spanned(r.start, r.end), std::max<int32_t>(r.margin, 0));
  Fit(&g, area);
  if (!EndLeaves(copper, r, layers, g, true) || !EndLeaves(copper, r, layers, g, false)) return false;
  const int32_t points = g.columns * g.rows;
  // The open points of each layer.
  BlockedPoints blocked(copper, r, layers, g, area);
  auto layerAllowed = [&](uint32_t mask, int32_t k) { return LayerAllowed(r, mask, k); };
  // Lengths in tenths of a unit, a diagonal step 1.4 times a straight one;
  // what is left is the shortest such path with nothing in the way.
  auto remaining = [&](Point p) {
    const int64_t dh = std::abs(p.h - r.end.h), dv = std::abs(p.v - r.end.v);
    return 10 * std::max(dh, dv) + 4 * std::min(dh, dv);
  };
  auto finalLegs = [&](int32_t index, int32_t k, Point* corner) {
    return FinalLegs(copper, r, g.At(index), r.layers[k], corner);
  };

  const int32_t states = points * layers;
  SearchMarks& marks = SearchMarks::Begin(size_t(states));
  std::priority_queue<Visit> queue;
  const int32_t startIndex = g.Index(0, 0);
  for (int32_t k = 0; k < layers; ++k) {
    if (!layerAllowed(r.startLayers, k) || blocked.Shut(k, startIndex)) continue;
    const int32_t state = k * points + startIndex;
    marks.Set(state, 0, -1);
    queue.push(Visit{remaining(r.start), state});
  }
  const int32_t straightStep = 10 * g.step, diagonalStep = 14 * g.step;
  const int32_t bendCost = straightStep;
  DiagonalSteps diagonals(copper, r, g, blocked);
  int32_t goal = -1;
  Point goalCorner{};
  int64_t visits = 0;
  while (!queue.empty() && visits++ < kMaxVisits) {
    const Visit v = queue.top();
    queue.pop();
    const int32_t state = v.state, k = state / points, index = state % points;
    const Point p = g.At(index);
    if (v.cost - remaining(p) > marks.Cost(state)) continue;  // an older entry
    if (std::abs(p.h - r.end.h) <= g.step && std::abs(p.v - r.end.v) <= g.step && layerAllowed(r.endLayers, k) &&
        finalLegs(index, k, &goalCorner)) {
      goal = state;
      break;
    }
    const int32_t i = index % g.columns + g.i0, j = index / g.columns + g.j0;
    const int32_t from = marks.Parent(state);
    auto relax = [&](int32_t next, int32_t step) {
      int32_t c = marks.Cost(state) + step;
      // A bend costs a little, so that of equal paths the straighter wins.
      if (from >= 0 && from / points == k && next / points == k) {
        const int32_t before = from % points, after = next % points;
        if ((index - before) != (after - index)) c += bendCost;
      }
      if (c >= marks.Cost(next)) return;
      marks.Set(next, c, state);
      queue.push(Visit{int64_t(c) + remaining(g.At(next % points)), next});
    };
    const int32_t moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& m : moves) {
      const int32_t ni = i + m[0], nj = j + m[1];
      if (ni < g.i0 || nj < g.j0 || ni >= g.i0 + g.columns || nj >= g.j0 + g.rows) continue;
      const int32_t next = g.Index(ni, nj);
      if (!blocked.Shut(k, next)) relax(k * points + next, straightStep);
    }
    for (const auto& m : kDiagonalSteps) {
      const int32_t ni = i + m[0], nj = j + m[1];
      if (ni < g.i0 || nj < g.j0 || ni >= g.i0 + g.columns || nj >= g.j0 + g.rows) continue;
      if (diagonals.Open(k, i, j, m[0], m[1])) relax(k * points + g.Index(ni, nj), diagonalStep);
    }
  }
  if (goal < 0) return false;

  // The states from the start to the goal, then the corners: a point is kept
  // where the direction or the layer changes.
  std::vector<int32_t> states_;
  for (int32_t s = goal; s >= 0; s = marks.Parent(s)) states_.push_back(s);
  std::reverse(states_.begin(), states_.end());
  struct Leg {
    Point to;
    int16_t layer;
    int32_t dh, dv;  // its direction
  };
  std::vector<Leg> legs;  // each straight run on one layer, to its end point
  auto sign = [](int32_t d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); };
  Point at = r.start;
  auto go = [&](Point p, int16_t layer) {
    const int32_t dh = sign(p.h - at.h), dv = sign(p.v - at.v);
    if (!legs.empty() && legs.back().layer == layer && legs.back().dh == dh && legs.back().dv == dv)
      legs.back().to = p;
    else
      legs.push_back(Leg{p, layer, dh, dv});
    at = p;
  };
  for (size_t n = 1; n < states_.size(); ++n) {
    const Point p = g.At(states_[n] % points);
    if (p.h != at.h || p.v != at.v) go(p, r.layers[states_[n] / points]);
  }
  const int16_t lastLayer = r.layers[goal / points];
  for (Point c : {goalCorner, r.end})
    if (c.h != at.h || c.v != at.v) go(c, lastLayer);
  if (legs.empty()) return false;
  // The installed form takes the last segment's layer from the corner before
  // it: a change of layer right before the last segment needs a point of the
  // new layer inside that segment.
  if (legs.size() >= 2 && legs.back().layer != legs[legs.size() - 2].layer) {
    const Point a = legs[legs.size() - 2].to, b = legs.back().to;
    if (std::abs(a.h - b.h) + std::abs(a.v - b.v) < 2) return false;
    const Point mid{Clamp16((a.v + b.v) / 2), Clamp16((a.h + b.h) / 2)};
    if (mid.h != a.h && mid.v != a.v) return false;
    legs.insert(legs.end() - 1, Leg{mid, legs.back().layer, legs.back().dh, legs.back().dv});
  }
  if (int32_t(legs.size()) + 1 > kRoutePathMax) return false;
  path->push_back(RoutePathEntry{r.start, legs.front().layer});
  for (const Leg& leg : legs) path->push_back(RoutePathEntry{leg.to, leg.layer});
  ThroughOwnPads(copper, r, g, area, path);
  return true;
}
