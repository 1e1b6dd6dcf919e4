#include "schematic/editor/windows/SelectionHilite.h"

#include <algorithm>
#include <tuple>

namespace {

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

// The rectangle as a region, mapped when the hilite maps.
RgnHandle RegionOf(const SelectionHilite* hilite, const Rect& rect) {
  Rect r = rect;
  if (hilite->mapping) {
    const Rect& a = hilite->mapFrom;
    const Rect& b = hilite->mapTo;
    r.left = MapCoordinate(rect.left, a.left, a.right, b.left, b.right);
    r.right = MapCoordinate(rect.right, a.left, a.right, b.left, b.right);
    r.top = MapCoordinate(rect.top, a.top, a.bottom, b.top, b.bottom);
    r.bottom = MapCoordinate(rect.bottom, a.top, a.bottom, b.top, b.bottom);
  }
  RgnHandle region = NewRgn();
  if (region) RectRgn(region, &r);
  return region;
}

bool RegionsOverlap(RgnHandle a, RgnHandle b) {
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
