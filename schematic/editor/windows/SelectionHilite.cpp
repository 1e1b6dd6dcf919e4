#include "schematic/editor/windows/SelectionHilite.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

namespace {

uint64_t gOverlapTests = 0;

bool Before(const Rect& a, const Rect& b) {
  return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
}

bool Same(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Intersect(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int16_t MapCoordinate(int16_t value, int16_t fromLow, int16_t fromHigh, int16_t toLow, int16_t toHigh) {
  const int32_t from = fromHigh - fromLow;
  if (from == 0) return toLow;
  return int16_t(toLow + (int32_t(value - fromLow) * (toHigh - toLow)) / from);
}

// The rectangle as the hilite shows it: mapped when the hilite maps.
Rect MappedRect(const SelectionHilite* hilite, const Rect& rect) {
  Rect r = rect;
  if (hilite->mapping) {
    const Rect& a = hilite->mapFrom;
    const Rect& b = hilite->mapTo;
    r.left = MapCoordinate(rect.left, a.left, a.right, b.left, b.right);
    r.right = MapCoordinate(rect.right, a.left, a.right, b.left, b.right);
    r.top = MapCoordinate(rect.top, a.top, a.bottom, b.top, b.bottom);
    r.bottom = MapCoordinate(rect.bottom, a.top, a.bottom, b.top, b.bottom);
  }
  return r;
}

// The rectangle as a region, mapped when the hilite maps.
RgnHandle RegionOf(const SelectionHilite* hilite, const Rect& rect) {
  const Rect r = MappedRect(hilite, rect);
  RgnHandle region = NewRgn();
  if (region) RectRgn(region, &r);
  return region;
}

bool RegionsOverlap(RgnHandle a, RgnHandle b) {
  ++gOverlapTests;
  Rect ba{}, bb{};
  GetRegionBounds(a, &ba);
  GetRegionBounds(b, &bb);
  if (!Intersect(ba, bb)) return false;
  RgnHandle common = NewRgn();
  if (!common) return false;
  SectRgn(a, b, common);
  const bool overlap = !EmptyRgn(common);
  DisposeRgn(common);
  return overlap;
}

// Unites the rectangle with the first region it overlaps, and that region
// with every later one it also overlaps; a new region when none does.
void MergeRect(SelectionHilite* hilite, const Rect& rect) {
  RgnHandle piece = RegionOf(hilite, rect);
  if (!piece) return;
  auto found = std::find_if(hilite->regions.begin(), hilite->regions.end(),
                            [&](RgnHandle r) { return RegionsOverlap(r, piece); });
  if (found == hilite->regions.end()) {
    hilite->regions.push_back(piece);
    return;
  }
  RgnHandle target = *found;
  for (auto it = found + 1; it != hilite->regions.end();) {
    if (RegionsOverlap(*it, piece)) {
      UnionRgn(target, *it, target);
      DisposeRgn(*it);
      it = hilite->regions.erase(it);
    } else {
      ++it;
    }
  }
  UnionRgn(target, piece, target);
  DisposeRgn(piece);
}

}  // namespace

SelectionHilite* NewSelectionHilite() { return new SelectionHilite; }

void ClearSelectionHilite(SelectionHilite* hilite) {
  if (!hilite) return;
  for (RgnHandle region : hilite->regions) DisposeRgn(region);
  hilite->regions.clear();
  hilite->rects.clear();
}

void DisposeSelectionHilite(SelectionHilite* hilite) {
  ClearSelectionHilite(hilite);
  delete hilite;
}

void AddHiliteRect(SelectionHilite* hilite, const Rect& rect) {
  auto at = std::lower_bound(hilite->rects.begin(), hilite->rects.end(), rect, Before);
  hilite->rects.insert(at, rect);
  MergeRect(hilite, rect);
}

namespace {

// The pieces (mapped rectangles) that share pixels, gathered into groups:
// a grid of square cells, each piece filed under the cells it covers, so
// that a piece is compared only with those of its cells (a piece of many
// cells is compared with every other instead).
class PieceGroups {
 public:
  explicit PieceGroups(const std::vector<Rect>& pieces) : pieces_(pieces), parent_(pieces.size()) {
    std::iota(parent_.begin(), parent_.end(), int32_t(0));
    int64_t extent = 0, counted = 0;
    for (const Rect& p : pieces_)
      if (HasArea(p)) {
        extent += std::max(p.right - p.left, p.bottom - p.top);
        ++counted;
      }
    if (counted == 0) return;
    const int64_t mean = extent / counted;
    while (cell_ < 4096 && cell_ < mean) cell_ *= 2;
    std::vector<std::pair<uint32_t, int32_t>> filed;  // (cell, piece)
    std::vector<int32_t> large;
    for (int32_t i = 0; i < int32_t(pieces_.size()); ++i) {
      const Rect& p = pieces_[size_t(i)];
      if (!HasArea(p)) continue;
      const int32_t h0 = Cell(p.left), h1 = Cell(p.right - 1), v0 = Cell(p.top), v1 = Cell(p.bottom - 1);
      if ((h1 - h0 + 1) * (v1 - v0 + 1) > kMostCells) {
        large.push_back(i);
        continue;
      }
      for (int32_t v = v0; v <= v1; ++v)
        for (int32_t h = h0; h <= h1; ++h) filed.emplace_back(uint32_t(v) << 16 | uint32_t(h), i);
    }
    std::sort(filed.begin(), filed.end());
    for (size_t at = 0; at < filed.size();) {
      size_t end = at + 1;
      while (end < filed.size() && filed[end].first == filed[at].first) ++end;
      for (size_t a = at; a < end; ++a)
        for (size_t b = a + 1; b < end; ++b) Join(filed[a].second, filed[b].second);
      at = end;
    }
    for (int32_t i : large)
      for (int32_t j = 0; j < int32_t(pieces_.size()); ++j)
        if (j != i && HasArea(pieces_[size_t(j)])) Join(i, j);
  }
  int32_t Root(int32_t i) {
    while (parent_[size_t(i)] != i) {
      parent_[size_t(i)] = parent_[size_t(parent_[size_t(i)])];
      i = parent_[size_t(i)];
    }
    return i;
  }

 private:
  static constexpr int32_t kMostCells = 64;
  static bool HasArea(const Rect& r) { return r.left < r.right && r.top < r.bottom; }
  int32_t Cell(int32_t coordinate) const { return (coordinate + 32768) / cell_; }
  void Join(int32_t a, int32_t b) {
    const int32_t ra = Root(a), rb = Root(b);
    if (ra == rb) return;
    ++gOverlapTests;
    if (!Intersect(pieces_[size_t(a)], pieces_[size_t(b)])) return;
    // The lower piece stays the root: the group's first piece.
    if (ra < rb)
      parent_[size_t(rb)] = ra;
    else
      parent_[size_t(ra)] = rb;
  }

  const std::vector<Rect>& pieces_;
  std::vector<int32_t> parent_;
  int32_t cell_ = 16;
};

// The union of the pieces' regions, merged in pairs so that a large group
// is not united one piece at a time into an ever larger region.
RgnHandle UniteRegions(std::vector<RgnHandle>* regions) {
  while (regions->size() > 1) {
    size_t kept = 0;
    for (size_t i = 0; i < regions->size(); i += 2) {
      RgnHandle a = (*regions)[i];
      if (i + 1 < regions->size()) {
        UnionRgn(a, (*regions)[i + 1], a);
        DisposeRgn((*regions)[i + 1]);
      }
      (*regions)[kept++] = a;
    }
    regions->resize(kept);
  }
  return regions->empty() ? nullptr : regions->front();
}

}  // namespace

void FillSelectionHilite(SelectionHilite* hilite, std::vector<Rect> rects) {
  ClearSelectionHilite(hilite);
  // Adding the rectangles one by one leaves a region for each group of
  // rectangles joined by shared pixels (each empty one a region of its own),
  // in the order of each group's first rectangle: the groups are found here
  // at once.
  std::vector<Rect> pieces(rects.size());
  for (size_t i = 0; i < rects.size(); ++i) pieces[i] = MappedRect(hilite, rects[i]);
  PieceGroups groups(pieces);
  std::vector<int32_t> slot(pieces.size(), -1);  // a group's root: its place among the regions
  std::vector<std::vector<RgnHandle>> members;
  for (int32_t i = 0; i < int32_t(pieces.size()); ++i) {
    RgnHandle piece = NewRgn();
    if (!piece) continue;
    RectRgn(piece, &pieces[size_t(i)]);
    int32_t& at = slot[size_t(groups.Root(i))];
    if (at < 0) {
      at = int32_t(members.size());
      members.emplace_back();
    }
    members[size_t(at)].push_back(piece);
  }
  hilite->regions.reserve(members.size());
  for (std::vector<RgnHandle>& group : members)
    if (RgnHandle region = UniteRegions(&group)) hilite->regions.push_back(region);
  std::sort(rects.begin(), rects.end(), Before);
  hilite->rects = std::move(rects);
}

uint64_t HiliteOverlapTests() { return gOverlapTests; }

void RemoveHiliteRect(SelectionHilite* hilite, const Rect& rect) {
  auto at = std::lower_bound(hilite->rects.begin(), hilite->rects.end(), rect, Before);
  if (at == hilite->rects.end() || !Same(*at, rect)) return;
  hilite->rects.erase(at);
  RgnHandle piece = RegionOf(hilite, rect);
  if (!piece) return;
  for (auto it = hilite->regions.begin(); it != hilite->regions.end(); ++it) {
    if (!RegionsOverlap(*it, piece)) continue;
    DiffRgn(*it, piece, *it);
    if (EmptyRgn(*it)) {
      DisposeRgn(*it);
      hilite->regions.erase(it);
    }
    break;
  }
  DisposeRgn(piece);
  // What the removed rectangle shared with the others stays hilited.
  for (const Rect& other : hilite->rects)
    if (Intersect(other, rect)) MergeRect(hilite, other);
}

void DrawSelectionHilite(SelectionHilite* hilite) {
  if (!hilite || !IsHiliteShown(hilite)) return;
  for (RgnHandle region : hilite->regions) StdRgn(kQDGrafVerbInvert, region);
}

void ShowSelectionHilite(SelectionHilite* hilite, bool show) {
  hilite->hideCount = int16_t(hilite->hideCount + (show ? 1 : -1));
}

bool IsHiliteShown(const SelectionHilite* hilite) { return hilite->hideCount >= 0; }

void OffsetSelectionHilite(SelectionHilite* hilite, int16_t h, int16_t v) {
  for (RgnHandle region : hilite->regions) OffsetRgn(region, h, v);
  for (Rect& r : hilite->rects) {
    r.left = int16_t(r.left + h);
    r.right = int16_t(r.right + h);
    r.top = int16_t(r.top + v);
    r.bottom = int16_t(r.bottom + v);
  }
}

void DrawHiliteDisplaced(SelectionHilite* hilite, int16_t h, int16_t v) {
  hilite->dragH = h;
  hilite->dragV = v;
  for (RgnHandle region : hilite->regions) {
    RgnHandle moved = region;
    if (hilite->regionCopy == 0) {
      moved = NewRgn();
      if (!moved) continue;
      CopyRgn(region, moved);
    }
    OffsetRgn(moved, h, v);
    FrameRgn(moved);
    if (moved != region)
      DisposeRgn(moved);
    else
      OffsetRgn(region, int16_t(-h), int16_t(-v));
  }
}

void GetHiliteBounds(const SelectionHilite* hilite, Rect* bounds) {
  *bounds = Rect{0, 0, 0, 0};
  bool first = true;
  for (const Rect& r : hilite->rects) {
    if (first) {
      *bounds = r;
      first = false;
      continue;
    }
    bounds->left = std::min(bounds->left, r.left);
    bounds->top = std::min(bounds->top, r.top);
    bounds->right = std::max(bounds->right, r.right);
    bounds->bottom = std::max(bounds->bottom, r.bottom);
  }
}
