// Shapes as rows of pixel spans. Every shape here is computed exactly in
// integers (or checked exactly after a floating-point estimate), so that the
// same shape always covers the same pixels and the spans of one shape never
// overlap (which keeps xor drawing reversible).
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/draw/DrawInternal.h"

namespace draw_internal {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if ((a % b) != 0 && (a < 0)) --q;
  return q;
}

int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
  return -FloorDiv(-a, b);
}

// Hands rows to a sink: runs of consecutive one-span rows go together
// (sinks that keep shapes join equal rows themselves).
class RowEmitter {
 public:
  explicit RowEmitter(SpanSink& sink) : sink_(sink) {}
  ~RowEmitter() { Flush(); }
  void Row(int32_t y, const int32_t* xs, int32_t n) {
    if (n <= 0) return;
    if (n == 1) {
      if (count_ > 0 && (y != top_ + count_ || count_ == kCapacity)) Flush();
      if (count_ == 0) top_ = y;
      buffer_[2 * count_] = xs[0];
      buffer_[2 * count_ + 1] = xs[1];
      ++count_;
      return;
    }
    Flush();
    sink_.Band(y, y + 1, xs, n);
  }
  void Flush() {
    if (count_ > 0) sink_.Rows(top_, count_, buffer_);
    count_ = 0;
  }

 private:
  static constexpr int32_t kCapacity = 256;
  SpanSink& sink_;
  int32_t buffer_[2 * kCapacity];
  int32_t top_ = 0, count_ = 0;
};

// [a0, a1) minus [b0, b1) into out (0, 1 or 2 spans); returns the span count.
int32_t SubtractSpan(int32_t a0, int32_t a1, bool hasB, int32_t b0, int32_t b1, int32_t* out) {
  if (a1 <= a0) return 0;
  if (!hasB || b1 <= b0 || b1 <= a0 || b0 >= a1) {
    out[0] = a0;
    out[1] = a1;
    return 1;
  }
  int32_t n = 0;
  if (b0 > a0) {
    out[n * 2] = a0;
    out[n * 2 + 1] = b0;
    ++n;
  }
  if (b1 < a1) {
    out[n * 2] = b1;
    out[n * 2 + 1] = a1;
    ++n;
  }
  return n;
}

// The rows of [top, bottom) the sink wants.
void RowLimits(const SpanSink& sink, int32_t top, int32_t bottom, int32_t* first, int32_t* end) {
  *first = std::max(top, sink.firstRow);
  *end = int32_t(std::min<int64_t>(bottom, int64_t(sink.lastRow) + 1));
}

}  // namespace

// ---- RegionBuilder -----------------------------------------------------------

void RegionBuilder::Band(int32_t top, int32_t bottom, const int32_t* xs, int32_t n) {
  if (bottom <= top) return;
  // Canonical spans: touching neighbours joined.
  std::vector<int32_t> spans;
  spans.reserve(size_t(n) * 2);
  for (int32_t i = 0; i < n; ++i) {
    int32_t x0 = xs[2 * i], x1 = xs[2 * i + 1];
    if (x1 <= x0) continue;
    if (!spans.empty() && spans.back() >= x0) {
      spans.back() = std::max(spans.back(), x1);
    } else {
      spans.push_back(x0);
      spans.push_back(x1);
    }
  }
  if (hasPending_ && pendingBottom_ == top && spans == pending_) {
    pendingBottom_ = bottom;
    return;
  }
  Flush();
  if (spans.empty()) return;
  pending_ = std::move(spans);
  pendingTop_ = top;
  pendingBottom_ = bottom;
  hasPending_ = true;
}

void RegionBuilder::Flush() {
  if (!hasPending_) return;
  for (size_t i = 0; i + 1 < pending_.size(); i += 2)
    rects_.emplace_back(QPoint(pending_[i], pendingTop_), QPoint(pending_[i + 1] - 1, pendingBottom_ - 1));
  hasPending_ = false;
}

QRegion RegionBuilder::Take() {
  Flush();
  QRegion region;
  if (!rects_.empty()) region.setRects(rects_.data(), int(rects_.size()));
  rects_.clear();
  return region;
}

// ---- Rectangles ---------------------------------------------------------------

void RectBands(const IRect& r, SpanSink& sink) {
  if (r.Empty()) return;
  int32_t xs[2] = {r.left, r.right};
  sink.Band(r.top, r.bottom, xs, 1);
}

void FrameRectBands(const IRect& r, int32_t pw, int32_t ph, SpanSink& sink) {
  if (r.Empty() || pw <= 0 || ph <= 0) return;
  if (int64_t(pw) * 2 >= r.Width() || int64_t(ph) * 2 >= r.Height()) {
    RectBands(r, sink);
    return;
  }
  FrameRectBands(r, Inset(r, pw, ph), sink);
}

void FrameRectBands(const IRect& r, const IRect& inner, SpanSink& sink) {
  if (r.Empty()) return;
  if (inner.Empty()) {
    RectBands(r, sink);
    return;
  }
  int32_t full[2] = {r.left, r.right};
  int32_t sides[4] = {r.left, inner.left, inner.right, r.right};
  sink.Band(r.top, inner.top, full, 1);
  sink.Band(inner.top, inner.bottom, sides, 2);
  sink.Band(inner.bottom, r.bottom, full, 1);
}

// ---- Ovals ---------------------------------------------------------------------

bool OvalRowSpan(const IRect& r, int32_t y, int32_t* x0, int32_t* x1) {
  if (r.Empty() || y < r.top || y >= r.bottom) return false;
  // Pixel centre (x + 1/2, y + 1/2) lies in the oval when, in doubled
  // coordinates k = 2x + 1 - (left + right) and d = 2y + 1 - (top + bottom),
  // k^2 h^2 <= w^2 (h^2 - d^2). Exact in 64 bits up to 46340 a side, in 128
  // bits beyond.
  int64_t w = r.Width(), h = r.Height();
  int64_t d = 2 * int64_t(y) + 1 - (int64_t(r.top) + r.bottom);
  int64_t k;
  if (w <= 46340 && h <= 46340) {
    int64_t limit = w * w * (h * h - d * d), h2 = h * h;
    if (limit < 0) return false;
    k = int64_t(std::sqrt(double(limit)) / double(h));
    while ((k + 1) * (k + 1) * h2 <= limit) ++k;
    while (k > 0 && k * k * h2 > limit) --k;
  } else {
    __int128 limit = (__int128)w * w * ((__int128)h * h - (__int128)d * d);
    __int128 h2 = (__int128)h * h;
    if (limit < 0) return false;
    k = int64_t(std::sqrt(double(limit)) / double(h));
    while ((__int128)(k + 1) * (k + 1) * h2 <= limit) ++k;
    while (k > 0 && (__int128)k * k * h2 > limit) --k;
  }
  int64_t sum = int64_t(r.left) + r.right - 1;
  if (((k ^ sum) & 1) != 0) --k;  // k has the parity of left + right - 1
  if (k < 0) return false;
  *x0 = int32_t((sum - k) / 2);
  *x1 = int32_t((sum + k) / 2 + 1);
  return true;
}

namespace {

// The spans of an oval's rows depend only on its size (OvalRowSpan counts
// from its top and left edges): the rows of the last sizes filled are kept
// from the edges, since a drawing fills the same few sizes over and over (the
// pads of a board). Two numbers a row, [x0, x1) from the left edge, x1 <= x0
// for a row without pixels.
struct OvalRowsOfSize {
  int32_t width = 0, height = 0;
  std::vector<int32_t> spans;
};
constexpr int32_t kOvalRowsKept = 64;
constexpr int32_t kOvalRowsLargest = 2048;  // larger ovals are not kept

const OvalRowsOfSize* KeptOvalRows(int32_t width, int32_t height) {
  if (width > kOvalRowsLargest || height > kOvalRowsLargest) return nullptr;
  static thread_local OvalRowsOfSize kept[kOvalRowsKept];
  // Squares and near-squares (the usual pads) spread over the table.
  const uint32_t key = uint32_t(width) * 0x9E3779B1u + uint32_t(height) * 0x85EBCA77u;
  OvalRowsOfSize& entry = kept[(key >> 16) % uint32_t(kOvalRowsKept)];
  if (entry.width != width || entry.height != height) {
    const IRect atZero{0, 0, width, height};
    entry.spans.assign(size_t(2 * height), 0);
    for (int32_t y = 0; y < height; ++y)
      OvalRowSpan(atZero, y, &entry.spans[size_t(2 * y)], &entry.spans[size_t(2 * y + 1)]);
    entry.width = width;
    entry.height = height;
  }
  return &entry;
}

}  // namespace

void OvalBands(const IRect& r, SpanSink& sink) {
  if (r.Empty()) return;
  RowEmitter rows(sink);
  int32_t first, end;
  RowLimits(sink, r.top, r.bottom, &first, &end);
  if (const OvalRowsOfSize* kept = KeptOvalRows(r.Width(), r.Height())) {
    for (int32_t y = first; y < end; ++y) {
      const int32_t* span = &kept->spans[size_t(2 * (y - r.top))];
      if (span[1] <= span[0]) continue;
      const int32_t xs[2] = {r.left + span[0], r.left + span[1]};
      rows.Row(y, xs, 1);
    }
    return;
  }
  for (int32_t y = first; y < end; ++y) {
    int32_t xs[2];
    if (OvalRowSpan(r, y, &xs[0], &xs[1])) rows.Row(y, xs, 1);
  }
}

void FrameOvalBands(const IRect& r, int32_t pw, int32_t ph, SpanSink& sink) {
  if (r.Empty() || pw <= 0 || ph <= 0) return;
  FrameOvalBands(r, Inset(r, pw, ph), sink);
}

void FrameOvalBands(const IRect& r, const IRect& inner, SpanSink& sink) {
  if (r.Empty()) return;
  if (inner.Empty()) {
    OvalBands(r, sink);
    return;
  }
  RowEmitter rows(sink);
  int32_t first, end;
  RowLimits(sink, r.top, r.bottom, &first, &end);
  for (int32_t y = first; y < end; ++y) {
    int32_t a0, a1, b0 = 0, b1 = 0, xs[4];
    if (!OvalRowSpan(r, y, &a0, &a1)) continue;
    bool hasB = OvalRowSpan(inner, y, &b0, &b1);
    int32_t n = SubtractSpan(a0, a1, hasB, b0, b1, xs);
    if (n) rows.Row(y, xs, n);
  }
}

// ---- Rounded rectangles -----------------------------------------------------------

namespace {

bool RRectRowSpan(const IRect& r, int32_t ow, int32_t oh, int32_t y, int32_t* x0, int32_t* x1) {
  if (r.Empty() || y < r.top || y >= r.bottom) return false;
  ow = std::min(ow, r.Width());
  oh = std::min(oh, r.Height());
  *x0 = r.left;
  *x1 = r.right;
  if (ow <= 0 || oh <= 0) return true;
  int32_t i = y - r.top, h = r.Height();
  int32_t ovalRow;
  if (i < oh / 2) {
    ovalRow = i;
  } else if (i >= h - oh / 2) {
    ovalRow = i - (h - oh);
  } else {
    return true;
  }
  int32_t c0, c1;
  IRect corner{0, 0, ow, oh};
  if (!OvalRowSpan(corner, ovalRow, &c0, &c1)) return false;
  *x0 = r.left + c0;
  *x1 = r.right - (ow - c1);
  return *x1 > *x0;
}

}  // namespace

void RRectBands(const IRect& r, int32_t ow, int32_t oh, SpanSink& sink) {
  if (r.Empty()) return;
  if (ow <= 0 || oh <= 0) {
    RectBands(r, sink);
    return;
  }
  RowEmitter rows(sink);
  int32_t first, end;
  RowLimits(sink, r.top, r.bottom, &first, &end);
  for (int32_t y = first; y < end; ++y) {
    int32_t xs[2];
    if (RRectRowSpan(r, ow, oh, y, &xs[0], &xs[1])) rows.Row(y, xs, 1);
  }
}

void FrameRRectBands(const IRect& r, int32_t ow, int32_t oh, int32_t pw, int32_t ph, SpanSink& sink) {
  if (r.Empty() || pw <= 0 || ph <= 0) return;
  FrameRRectBands(r, ow, oh, Inset(r, pw, ph), ow - 2 * pw, oh - 2 * ph, sink);
}

void FrameRRectBands(const IRect& r, int32_t ow, int32_t oh, const IRect& inner, int32_t iow, int32_t ioh,
                     SpanSink& sink) {
  if (r.Empty()) return;
  if (inner.Empty()) {
    RRectBands(r, ow, oh, sink);
    return;
  }
  RowEmitter rows(sink);
  int32_t first, end;
  RowLimits(sink, r.top, r.bottom, &first, &end);
  for (int32_t y = first; y < end; ++y) {
    int32_t a0, a1, b0 = 0, b1 = 0, xs[4];
    if (!RRectRowSpan(r, ow, oh, y, &a0, &a1)) continue;
    bool hasB = RRectRowSpan(inner, iow, ioh, y, &b0, &b1);
    int32_t n = SubtractSpan(a0, a1, hasB, b0, b1, xs);
    if (n) rows.Row(y, xs, n);
  }
}

// ---- Arcs -------------------------------------------------------------------------

namespace {

struct ArcFilter {
  IRect r;
  int32_t start;   // 0..359
  int32_t extent;  // 1..359
  int64_t sum;     // left + right

  bool In(int32_t angle) const {
    int32_t rel = ((angle - start) % 360 + 360) % 360;
    return rel < extent;
  }
  int32_t AngleAt(int32_t x, int64_t dy2) const { return ScaledAngle(r, 2 * int64_t(x) + 1 - sum, dy2); }
  // Angle along the row without the wrap at 12 o'clock (upper-left pixels
  // that round to 0 count as 360).
  int32_t Unwrapped(int32_t x, int64_t dy2, bool leftHalf) const {
    int32_t a = AngleAt(x, dy2);
    if (dy2 < 0 && leftHalf && a < 180) a += 360;
    return a;
  }

  // Appends the parts of [pa, pb) inside the wedge; all of it lies on one
  // side of the centre column, where the angle is monotone along the row.
  void Part(int32_t pa, int32_t pb, int64_t dy2, bool leftHalf, std::vector<int32_t>& out) const {
    if (pb <= pa) return;
    if (dy2 == 0) {
      // The centre row: 270 on the left, 90 on the right, 0 at the centre.
      if (leftHalf) {
        if (In(270)) Push(pa, pb, out);
        return;
      }
      int32_t x = pa;
      if (2 * int64_t(pa) + 1 - sum == 0) {
        if (In(0)) Push(pa, pa + 1, out);
        ++x;
      }
      if (x < pb && In(90)) Push(x, pb, out);
      return;
    }
    bool increasing = dy2 < 0;
    int32_t ua = Unwrapped(pa, dy2, leftHalf), ub = Unwrapped(pb - 1, dy2, leftHalf);
    int32_t lo = std::min(ua, ub), hi = std::max(ua, ub);
    int32_t cuts[16];
    int32_t ncuts = 0;
    int32_t bounds[2] = {start, start + extent};
    for (int32_t b : bounds) {
      for (int32_t k = -1; k <= 2; ++k) {
        int32_t rep = b + 360 * k;
        if (rep <= lo || rep > hi) continue;
        // First x where the angle has crossed rep.
        int32_t l = pa, h = pb - 1;
        while (l < h) {
          int32_t m = l + (h - l) / 2;
          int32_t u = Unwrapped(m, dy2, leftHalf);
          bool crossed = increasing ? u >= rep : u < rep;
          if (crossed)
            h = m;
          else
            l = m + 1;
        }
        if (l > pa && ncuts < 16) cuts[ncuts++] = l;
      }
    }
    std::sort(cuts, cuts + ncuts);
    int32_t x = pa;
    for (int32_t i = 0; i <= ncuts; ++i) {
      int32_t end = i < ncuts ? cuts[i] : pb;
      if (end <= x) continue;
      if (In(AngleAt(x, dy2))) Push(x, end, out);
      x = end;
    }
  }

  static void Push(int32_t x0, int32_t x1, std::vector<int32_t>& out) {
    if (!out.empty() && out.back() == x0) {
      out.back() = x1;
    } else {
      out.push_back(x0);
      out.push_back(x1);
    }
  }
};

}  // namespace

void ArcBands(const IRect& r, int32_t startAngle, int32_t arcAngle, bool frame, int32_t pw, int32_t ph,
              SpanSink& sink) {
  if (frame && (pw <= 0 || ph <= 0)) return;
  ArcBands(r, startAngle, arcAngle, frame, Inset(r, pw, ph), sink);
}

void ArcBands(const IRect& r, int32_t startAngle, int32_t arcAngle, bool frame, const IRect& inner, SpanSink& sink) {
  if (r.Empty() || arcAngle == 0) return;
  if (arcAngle >= 360 || arcAngle <= -360) {
    if (frame)
      FrameOvalBands(r, inner, sink);
    else
      OvalBands(r, sink);
    return;
  }
  if (arcAngle < 0) {
    startAngle += arcAngle;
    arcAngle = -arcAngle;
  }
  ArcFilter filter{r, ((startAngle % 360) + 360) % 360, arcAngle, int64_t(r.left) + r.right};
  bool ring = frame && !inner.Empty();
  int32_t xc = int32_t(FloorDiv(int64_t(r.left) + r.right, 2));  // first pixel right of centre
  RowEmitter rows(sink);
  std::vector<int32_t> out;
  int32_t first, end;
  RowLimits(sink, r.top, r.bottom, &first, &end);
  for (int32_t y = first; y < end; ++y) {
    int32_t a0, a1, b0 = 0, b1 = 0, base[4];
    if (!OvalRowSpan(r, y, &a0, &a1)) continue;
    int32_t n = 1;
    base[0] = a0;
    base[1] = a1;
    if (ring) {
      bool hasB = OvalRowSpan(inner, y, &b0, &b1);
      n = SubtractSpan(a0, a1, hasB, b0, b1, base);
    }
    int64_t dy2 = 2 * int64_t(y) + 1 - (int64_t(r.top) + r.bottom);
    out.clear();
    for (int32_t i = 0; i < n; ++i) {
      int32_t s0 = base[2 * i], s1 = base[2 * i + 1];
      filter.Part(s0, std::min(s1, xc), dy2, true, out);
      filter.Part(std::max(s0, xc), s1, dy2, false, out);
    }
    if (!out.empty()) rows.Row(y, out.data(), int32_t(out.size() / 2));
  }
}

// ---- Polygons and edges ---------------------------------------------------------------

void PolyEdges(const std::vector<Point>& pts, bool close, std::vector<Edge>* edges) {
  size_t n = pts.size();
  if (n < 2) return;
  size_t count = close ? n : n - 1;
  for (size_t i = 0; i < count; ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % n];
    if (a.v == b.v) continue;
    edges->push_back({a.h, a.v, b.h, b.v});
  }
}

void EdgeBands(const std::vector<Edge>& input, SpanSink& sink) {
  // Edges oriented downwards, sorted by their top row. Each active edge keeps
  // the first pixel whose centre is at or right of its crossing with the row's
  // centre line, x = ceil(n / d) with n growing by a fixed step per row, as a
  // quotient and remainder.
  struct E {
    int32_t xa, ya, xb, yb;
    int64_t den, qStep, rStep;  // step = qStep * den + rStep, 0 <= rStep < den
    int64_t x, rem;             // x = ceil(n / den), rem = x * den - n
  };
  static thread_local std::vector<E> edges;
  edges.clear();
  for (const Edge& e : input) {
    if (e.y0 == e.y1) continue;
    E k{};
    if (e.y0 < e.y1)
      k.xa = e.x0, k.ya = e.y0, k.xb = e.x1, k.yb = e.y1;
    else
      k.xa = e.x1, k.ya = e.y1, k.xb = e.x0, k.yb = e.y0;
    edges.push_back(k);
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const E& a, const E& b) { return a.ya < b.ya; });
  int32_t yEnd = INT32_MIN;
  for (const E& e : edges) yEnd = std::max(yEnd, e.yb);
  auto start = [](E& e, int32_t y) {
    // At row y the crossing is at (2 (y - ya) + 1) (xb - xa) / (2 dy) + xa;
    // the pixel centre test moves it left by 1/2.
    int64_t dy = int64_t(e.yb) - e.ya;
    e.den = 2 * dy;
    int64_t step = 2 * (int64_t(e.xb) - e.xa);
    e.qStep = FloorDiv(step, e.den);
    e.rStep = step - e.qStep * e.den;
    int64_t n = (2 * (int64_t(y) - e.ya) + 1) * (int64_t(e.xb) - e.xa) + 2 * int64_t(e.xa) * dy - dy;
    e.x = CeilDiv(n, e.den);
    e.rem = e.x * e.den - n;
  };
  RowEmitter rows(sink);
  static thread_local std::vector<E*> active;
  static thread_local std::vector<int64_t> xs;
  static thread_local std::vector<int32_t> spans;
  active.clear();
  size_t next = 0;
  int32_t yFirst, yStop;
  RowLimits(sink, edges.front().ya, yEnd, &yFirst, &yStop);
  for (int32_t y = yFirst; y < yStop; ++y) {
    while (next < edges.size() && edges[next].ya <= y) {
      start(edges[next], y);
      active.push_back(&edges[next++]);
    }
    for (size_t i = 0; i < active.size();) {  // order does not matter: crossings are sorted
      if (active[i]->yb <= y) {
        active[i] = active.back();
        active.pop_back();
      } else {
        ++i;
      }
    }
    if (active.empty()) {
      if (next < edges.size()) y = edges[next].ya - 1;
      continue;
    }
    size_t count = active.size();
    xs.resize(count);
    int64_t* x = xs.data();
    for (size_t i = 0; i < count; ++i) {
      E* e = active[i];
      x[i] = e->x;
      // On to the next row.
      e->x += e->qStep;
      e->rem -= e->rStep;
      if (e->rem < 0) {
        e->rem += e->den;
        ++e->x;
      }
    }
    // Few crossings per row: insertion sort.
    for (size_t i = 1; i < count; ++i) {
      int64_t v = x[i];
      size_t j = i;
      for (; j > 0 && x[j - 1] > v; --j) x[j] = x[j - 1];
      x[j] = v;
    }
    spans.resize(count);
    int32_t* out = spans.data();
    size_t n = 0;
    for (size_t i = 0; i + 1 < count; i += 2) {
      int32_t x0 = int32_t(std::clamp<int64_t>(x[i], INT32_MIN / 2, INT32_MAX / 2));
      int32_t x1 = int32_t(std::clamp<int64_t>(x[i + 1], INT32_MIN / 2, INT32_MAX / 2));
      if (x1 <= x0) continue;
      if (n > 0 && out[n - 1] >= x0) {
        out[n - 1] = std::max(out[n - 1], x1);
      } else {
        out[n++] = x0;
        out[n++] = x1;
      }
    }
    if (n > 0) rows.Row(y, out, int32_t(n / 2));
  }
}

// ---- Lines ----------------------------------------------------------------------------------

void LineBands(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pw, int32_t ph, SpanSink& sink) {
  if (pw <= 0 || ph <= 0) return;
  int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (dx == 0 || dy == 0) {
    // Horizontal, vertical or a dot: one rectangle.
    int32_t xs[2] = {std::min(x0, x1), std::max(x0, x1) + pw};
    sink.Band(std::min(y0, y1), std::max(y0, y1) + ph, xs, 1);
    return;
  }
  // Points of the line: (round(x0 + i dx / n), round(y0 + i dy / n)) for
  // i = 0..n, rounding halves up, so that a line and its reverse cover the
  // same pixels. Kept per row as the least and greatest x, for the rows that
  // the wanted output rows need.
  int32_t ya = std::min(y0, y1), yb = std::max(y0, y1);
  int64_t wantLo = std::max<int64_t>(ya, int64_t(sink.firstRow) - ph + 1);
  int64_t wantHi = std::min<int64_t>(yb, sink.lastRow);
  if (wantLo > wantHi) return;
  int64_t den = 2 * n;
  auto yAt = [&](int64_t i) { return FloorDiv(2 * int64_t(y0) * n + 2 * i * dy + n, den); };
  // The points on the wanted rows form one run of i (y moves one way).
  auto firstI = [&](auto&& before) {  // first i in 0..n for which before(i) is false
    int64_t lo = 0, hi = n + 1;
    while (lo < hi) {
      int64_t mid = lo + (hi - lo) / 2;
      if (before(mid))
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  int64_t iLo, iHi;
  if (dy > 0) {
    iLo = firstI([&](int64_t i) { return yAt(i) < wantLo; });
    iHi = firstI([&](int64_t i) { return yAt(i) <= wantHi; }) - 1;
  } else {
    iLo = firstI([&](int64_t i) { return yAt(i) > wantHi; });
    iHi = firstI([&](int64_t i) { return yAt(i) >= wantLo; }) - 1;
  }
  if (iLo > iHi) return;
  size_t rowCount = size_t(wantHi - wantLo) + 1;
  static thread_local std::vector<int32_t> rowMin, rowMax;
  rowMin.assign(rowCount, INT32_MAX);
  rowMax.assign(rowCount, INT32_MIN);
  int64_t nx = 2 * int64_t(x0) * n + 2 * iLo * dx + n, ny = 2 * int64_t(y0) * n + 2 * iLo * dy + n;
  int64_t qx = FloorDiv(nx, den), rx = nx - qx * den;
  int64_t qy = FloorDiv(ny, den), ry = ny - qy * den;
  for (int64_t i = iLo;; ++i) {
    size_t row = size_t(qy - wantLo);
    int32_t x = int32_t(qx);
    if (x < rowMin[row]) rowMin[row] = x;
    if (x > rowMax[row]) rowMax[row] = x;
    if (i == iHi) break;
    rx += 2 * dx;  // |2 dx| and |2 dy| are at most den: one correction at most
    if (rx >= den) rx -= den, ++qx;
    if (rx < 0) rx += den, --qx;
    ry += 2 * dy;
    if (ry >= den) ry -= den, ++qy;
    if (ry < 0) ry += den, --qy;
  }
  bool together = (dx >= 0) == (dy >= 0);
  RowEmitter rows(sink);
  int64_t yFirst = std::max<int64_t>(ya, sink.firstRow);
  int64_t yStop = std::min<int64_t>(int64_t(yb) + ph, int64_t(sink.lastRow) + 1);
  for (int64_t y = yFirst; y < yStop; ++y) {
    int64_t lo = std::max<int64_t>(ya, y - ph + 1), hi = std::min<int64_t>(yb, y);
    size_t l = size_t(lo - wantLo), h = size_t(hi - wantLo);
    int32_t xmin = together ? rowMin[l] : rowMin[h];
    int32_t xmax = together ? rowMax[h] : rowMax[l];
    int32_t xs[2] = {xmin, xmax + pw};
    rows.Row(int32_t(y), xs, 1);
  }
}

// ---- Regions --------------------------------------------------------------------------------

MappedSink::MappedSink(const RasterMap& map, SpanSink& out) : map_(map), out_(out) {}

void MappedSink::Band(int32_t top, int32_t bottom, const int32_t* xs, int32_t n) {
  int32_t t = map_.Y(top), b = map_.Y(bottom);
  if (b <= t) return;
  spans_.clear();
  for (int32_t i = 0; i < n; ++i) {
    int32_t x0 = map_.X(xs[2 * i]), x1 = map_.X(xs[2 * i + 1]);
    if (x1 <= x0) continue;
    if (!spans_.empty() && spans_.back() >= x0) {
      spans_.back() = std::max(spans_.back(), x1);
    } else {
      spans_.push_back(x0);
      spans_.push_back(x1);
    }
  }
  if (!spans_.empty()) out_.Band(t, b, spans_.data(), int32_t(spans_.size() / 2));
}

QRegion MapRegion(const RasterMap& map, const QRegion& rgn) {
  if (!map.scaled) return rgn;
  RegionBuilder builder;
  MappedSink mapped(map, builder);
  RegionBands(rgn, mapped);
  return builder.Take();
}

void RegionBands(const QRegion& rgn, SpanSink& sink) {
  std::vector<int32_t> xs;
  int32_t top = 0, bottom = 0;
  for (const QRect& r : rgn) {
    int32_t t = r.top(), b = r.bottom() + 1;
    if (!xs.empty() && (t != top || b != bottom)) {
      sink.Band(top, bottom, xs.data(), int32_t(xs.size() / 2));
      xs.clear();
    }
    top = t;
    bottom = b;
    xs.push_back(r.left());
    xs.push_back(r.right() + 1);
  }
  if (!xs.empty()) sink.Band(top, bottom, xs.data(), int32_t(xs.size() / 2));
}

QRegion MorphRegion(const QRegion& rgn, int32_t shrink, bool horizontal) {
  if (shrink == 0 || rgn.isEmpty()) return rgn;
  bool erode = shrink > 0;
  int64_t m = erode ? shrink : -int64_t(shrink);
  int64_t length = 2 * m + 1;
  QRect box = rgn.boundingRect();
  if (erode && length > (horizontal ? box.width() : box.height())) return QRegion();
  auto shift = [horizontal](const QRegion& r, int64_t by) {
    return horizontal ? r.translated(int(by), 0) : r.translated(0, int(by));
  };
  // Built by doubling: for erosion E[0, a + b) = E[0, a) & (E[0, b) - a);
  // dilation alike with union and +.
  QRegion power = rgn;  // the operation over [0, 2^i)
  QRegion acc;
  int64_t accLength = 0;
  for (int64_t bit = 1; bit <= length; bit <<= 1) {
    if (length & bit) {
      if (accLength == 0)
        acc = power;
      else
        acc = erode ? acc.intersected(shift(power, -accLength)) : acc.united(shift(power, accLength));
      accLength += bit;
      if (erode && acc.isEmpty()) return QRegion();
    }
    if ((bit << 1) <= length) power = erode ? power.intersected(shift(power, -bit)) : power.united(shift(power, bit));
  }
  return shift(acc, erode ? m : -m);
}

}  // namespace draw_internal
