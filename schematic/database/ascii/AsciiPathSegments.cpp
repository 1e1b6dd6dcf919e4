#include "schematic/database/ascii/AsciiPathSegments.h"

#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <tuple>

#include "schematic/database/wiring/NetPaths.h"

namespace {

enum class Line { horizontal, vertical, diagonal };

Line LineOf(const PathSegment& s) {
  if (s.a.h == s.b.h) return Line::vertical;
  if (s.a.v == s.b.v) return Line::horizontal;
  return Line::diagonal;
}

bool Same(Point a, Point b) { return a.v == b.v && a.h == b.h; }

// Points ordered as the point map orders them: as one signed 32-bit value
// with the horizontal coordinate in its high half.
struct PointOrder {
  static int32_t Key(Point p) { return int32_t(uint32_t(uint16_t(p.h)) << 16 | uint16_t(p.v)); }
  bool operator()(Point a, Point b) const { return Key(a) < Key(b); }
};

std::vector<PathSegment> ReadSegments(ElementArray segments) {
  std::vector<PathSegment> all(size_t(std::max(0, CountElements(segments))));
  for (size_t i = 0; i < all.size(); ++i) GetElementData(segments, int32_t(i), &all[i]);
  return all;
}

// The coordinate along the line and the line's own coordinate.
int16_t Along(Point p, Line line) { return line == Line::horizontal ? p.h : p.v; }
int16_t Across(Point p, Line line) { return line == Line::horizontal ? p.v : p.h; }
Point OnLine(int16_t along, int16_t across, Line line) {
  return line == Line::horizontal ? Point{across, along} : Point{along, across};
}

}  // namespace

std::vector<Point> MergePathSegments(ElementArray segments, bool* ok) {
  if (ok) *ok = true;
  std::vector<PathSegment> all = ReadSegments(segments);
  std::vector<bool> kept(all.size(), true);
  struct Merged {
    size_t order;  // the lowest index of the run, for a stable output
    PathSegment segment;
  };
  std::vector<Merged> merged;

  // Duplicates of a diagonal segment, in either direction, go.
  std::set<std::tuple<int32_t, int32_t>> diagonals;
  // Straight segments by line: their intervals along it.
  struct Interval {
    int16_t low, high;
    size_t index;
  };
  std::map<std::tuple<int, int16_t>, std::vector<Interval>> lines;
  for (size_t i = 0; i < all.size(); ++i) {
    const PathSegment& s = all[i];
    Line line = LineOf(s);
    if (line == Line::diagonal) {
      int32_t a = PointOrder::Key(s.a), b = PointOrder::Key(s.b);
      if (!diagonals.insert({std::min(a, b), std::max(a, b)}).second) kept[i] = false;
      continue;
    }
    int16_t x = Along(s.a, line), y = Along(s.b, line);
    lines[{int(line), Across(s.a, line)}].push_back({std::min(x, y), std::max(x, y), i});
  }
  for (auto& [key, intervals] : lines) {
    Line line = Line(std::get<0>(key));
    int16_t across = std::get<1>(key);
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const Interval& a, const Interval& b) { return a.low < b.low; });
    for (size_t start = 0; start < intervals.size();) {
      // A run of intervals that share at least a point with the run so far.
      size_t end = start + 1;
      int16_t high = intervals[start].high;
      while (end < intervals.size() && intervals[end].low <= high) high = std::max(high, intervals[end++].high);
      if (end - start > 1) {
        int16_t low = intervals[start].low;
        // One member that spans the whole run stays where it is; otherwise
        // the run becomes one new segment after the rest.
        size_t spanning = SIZE_MAX, order = SIZE_MAX;
        for (size_t k = start; k < end; ++k) {
          order = std::min(order, intervals[k].index);
          if (intervals[k].low == low && intervals[k].high == high) spanning = std::min(spanning, intervals[k].index);
        }
        for (size_t k = start; k < end; ++k)
          if (intervals[k].index != spanning) kept[intervals[k].index] = false;
        if (spanning == SIZE_MAX)
          merged.push_back({order, PathSegment{OnLine(low, across, line), OnLine(high, across, line)}});
      }
      start = end;
    }
  }
  std::stable_sort(merged.begin(), merged.end(), [](const Merged& a, const Merged& b) { return a.order < b.order; });

  std::vector<PathSegment> result;
  for (size_t i = 0; i < all.size(); ++i)
    if (kept[i]) result.push_back(all[i]);
  for (const Merged& m : merged) result.push_back(m.segment);

  // Crossings: a vertical and a horizontal segment through the middles of both.
  std::vector<PathSegment> horizontals;
  for (const PathSegment& s : result)
    if (LineOf(s) == Line::horizontal) horizontals.push_back(s);
  std::sort(horizontals.begin(), horizontals.end(),
            [](const PathSegment& a, const PathSegment& b) { return a.a.v < b.a.v; });
  std::set<Point, PointOrder> crossings;
  for (const PathSegment& s : result) {
    if (LineOf(s) != Line::vertical) continue;
    int16_t x = s.a.h, top = std::min(s.a.v, s.b.v), bottom = std::max(s.a.v, s.b.v);
    auto first = std::lower_bound(horizontals.begin(), horizontals.end(), top,
                                  [](const PathSegment& h, int16_t v) { return h.a.v < v; });
    for (auto it = first; it != horizontals.end() && it->a.v <= bottom; ++it) {
      int16_t y = it->a.v, left = std::min(it->a.h, it->b.h), right = std::max(it->a.h, it->b.h);
      if (x <= left || x >= right || y == top || y == bottom) continue;
      crossings.insert(Point{y, x});
    }
  }

  // Written back only once everything is known, so a short memory leaves the
  // array as it was.
  ElementArray fresh = NewSegmentArray();
  bool written = fresh != 0;
  for (const PathSegment& s : result)
    if (written && InsertElementData(fresh, &s) < 0) written = false;
  if (fresh) DisposeElementArray(fresh);
  if (!written) {
    if (ok) *ok = false;
    return {};
  }
  // The trial leaves little to fail, yet every insert is checked: a short now
  // empties the array rather than leave half of the net in it.
  ClearElementArray(segments);
  for (const PathSegment& s : result)
    if (InsertElementData(segments, &s) < 0) {
      ClearElementArray(segments);
      if (ok) *ok = false;
      return {};
    }
  return std::vector<Point>(crossings.begin(), crossings.end());
}

bool ChainPathSegments(ElementArray segments, const std::vector<Point>& crossings, Handle* first, bool* tooLong) {
  *first = 0;
  if (tooLong) *tooLong = false;
  std::vector<PathSegment> all = ReadSegments(segments);
  std::list<std::vector<Point>> paths;  // the front is the newest

  struct Entry {
    int32_t first = -1, second = -1;
  };
  std::map<Point, Entry, PointOrder> map;
  for (size_t i = 0; i < all.size(); ++i) {
    const PathSegment& s = all[i];
    if (LineOf(s) == Line::diagonal) {
      paths.push_front({s.a, s.b});
      continue;
    }
    for (Point p : {s.a, s.b}) {
      auto [it, added] = map.try_emplace(p);
      if (added)
        it->second.first = int32_t(i);
      else
        it->second.second = int32_t(i);
    }
  }
  while (!map.empty()) {
    auto at = std::find_if(map.begin(), map.end(), [](const auto& e) { return e.second.second == -1; });
    if (at == map.end()) at = map.begin();
    std::vector<Point> path;
    int32_t walked = -1;
    for (;;) {
      Point p = at->first;
      Entry entry = at->second;
      path.push_back(p);
      map.erase(at);
      int32_t next = entry.first == walked ? entry.second : entry.first;
      if (next < 0) break;
      const PathSegment& s = all[size_t(next)];
      Point other = Same(s.a, p) ? s.b : s.a;
      walked = next;
      at = map.find(other);
      if (at == map.end()) {
        path.push_back(other);
        break;
      }
    }
    paths.push_front(std::move(path));
  }

  // Cut the paths at the crossings, so that the wires built from them meet there.
  for (Point c : crossings) {
    for (auto it = paths.begin(); it != paths.end(); ++it) {
      std::vector<Point>& path = *it;
      if (path.size() < 2 || Same(path.front(), c) || Same(path.back(), c)) continue;
      size_t k = 0;  // the segment from point k - 1 to point k (0-based) holding c
      for (size_t i = 1; i < path.size() && !k; ++i) {
        Point a = path[i - 1], b = path[i];
        bool straight = a.h == b.h || a.v == b.v;
        if (straight && std::min(a.h, b.h) <= c.h && c.h <= std::max(a.h, b.h) && std::min(a.v, b.v) <= c.v &&
            c.v <= std::max(a.v, b.v))
          k = i;
      }
      if (!k) continue;
      std::vector<Point> copy;
      if (!Same(path[k], c)) copy.push_back(c);
      copy.insert(copy.end(), path.begin() + std::ptrdiff_t(k), path.end());
      if (copy.size() == 1) copy.push_back(c);
      path.resize(k);
      path.push_back(c);
      paths.push_front(std::move(copy));
    }
  }

  // A path too long for a wire is told, not taken for a lack of memory.
  for (const std::vector<Point>& path : paths)
    if (path.size() > kMaxNetPathPoints) {
      if (tooLong) *tooLong = true;
      return false;
    }
  // The handles, linked in list order.
  Handle head = 0, tail = 0;
  for (const std::vector<Point>& path : paths) {
    Handle h = NewNetPath(path);
    if (!h) {
      DisposeNetPaths(head);
      return false;
    }
    if (tail)
      HandleAs<NetPathHead>(tail)->next = h;
    else
      head = h;
    tail = h;
  }
  *first = head;
  return true;
}
