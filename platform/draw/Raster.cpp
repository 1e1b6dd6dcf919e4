// Writing spans into a port's image with a transfer mode and a pattern.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/draw/DrawInternal.h"

namespace draw_internal {

namespace {

// Turns a transfer mode, a pattern and a port's colours into an ink, then writes that ink into the
// port's 32-bit pixels. MakeInk reduces uniform patterns to plain fills or xors, and a PixelSink
// built from the ink takes spans in local coordinates through Band or Rows. The sink subtracts the
// raster offset, clips to the device clip and passes the surviving runs to the pixel loops. It
// gathers the extent of what it wrote and reports it through MarkDrawn in its destructor, so the
// sink must be destroyed before the port knows of the drawing.
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;
constexpr uint32_t kBlackPixel = 0xFF000000u;

// Filling is most of the work of drawing: the C library's wide-character
// fill is a 32-bit fill with vector stores.
static_assert(sizeof(wchar_t) == 4, "wmemset fills 32-bit pixels here");
inline void FillPixels(uint32_t* p, size_t n, uint32_t color) {
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) p[i] = color;
    return;
  }
  wmemset(reinterpret_cast<wchar_t*>(p), wchar_t(color), n);
}

inline void XorPixels(uint32_t* p, size_t n, uint32_t mask) {
  size_t i = 0;
  if (n >= 4) {
    // Two pixels per 64-bit word.
    uint64_t m2 = (uint64_t(mask) << 32) | mask;
    // The words go through memcpy because p need only be aligned for 32 bits. Both halves of m2
    // are equal, so byte order does not matter. With n = 7, three words are done here and the loop
    // below takes the last pixel.
    for (; i + 2 <= n; i += 2) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      w ^= m2;
      std::memcpy(p + i, &w, 8);
    }
  }
  for (; i < n; ++i) p[i] ^= mask;
}

bool AllBytes(const uint8_t* p, uint8_t value) {
  for (int i = 0; i < 8; ++i)
    if (p[i] != value) return false;
  return true;
}

}  // namespace

// Modes 8 to 15 fold onto 0 to 7, so 10 becomes 2 (xor). Anything outside 0 to 15 is treated as 0
// (copy).
int32_t BaseMode(int32_t mode) {
  if (mode < 0 || mode > 15) return 0;
  return mode & 7;
}

// At depth 1 only pure white stays white and other colours turn black. BackPixel leans the other
// way, so one mid grey used for both still gives black on white.
uint32_t ForePixel(GrafPtr port) {
  uint32_t rgb = PackedColorToRGB(port->fgColor);
  if (port->portDepth == 1) return rgb == 0xFFFFFF ? kWhitePixel : kBlackPixel;
  return kOpaque | rgb;
}

uint32_t BackPixel(GrafPtr port) {
  uint32_t rgb = PackedColorToRGB(port->bkColor);
  if (port->portDepth == 1) return rgb == 0 ? kBlackPixel : kWhitePixel;
  return kOpaque | rgb;
}

Ink MakeInk(GrafPtr port, int32_t mode, const Pattern& pat) {
  Ink ink;
  int32_t base = BaseMode(mode);
  uint8_t p[8];
  // Bit 2 of the mode inverts the pattern first, which leaves the low two bits to pick the
  // operation. Mode 12 folds to 4, so a pattern of all ones becomes all zeros and the copy case
  // fills with the back colour.
  for (int i = 0; i < 8; ++i) p[i] = (base & 4) ? uint8_t(~pat.pat[i]) : pat.pat[i];
  bool all1 = AllBytes(p, 0xFF), all0 = AllBytes(p, 0x00);
  uint32_t fore = ForePixel(port), back = BackPixel(port);
  std::copy(p, p + 8, ink.pat);
  switch (base & 3) {
    case 0:  // copy
      if (all1 || all0) {
        ink.op = InkOp::kFill;
        ink.color = all1 ? fore : back;
      } else {
        ink.op = InkOp::kPatCopy;
        ink.color = fore;
        ink.color2 = back;
      }
      break;
    case 1:  // or
    case 3:  // bic
      // Zero bits leave the image alone in this case and in xor, so an all-zero pattern keeps the
      // ink's default op.
      if (all0) break;
      ink.op = all1 ? InkOp::kFill : InkOp::kPatFill;
      ink.color = (base & 3) == 1 ? fore : back;
      break;
    case 2:  // xor
      // Xor with fore ^ back swaps the two colours: for black on white, 0xFFFFFFFF becomes
      // 0xFF000000 and back again. The top byte is masked off so that pixels keep their alpha.
      // Equal colours give a zero mask and nothing to draw.
      ink.xorMask = (fore ^ back) & 0x00FFFFFFu;
      if (all0 || ink.xorMask == 0) break;
      ink.op = all1 ? InkOp::kXor : InkOp::kPatXor;
      break;
  }
  return ink;
}

Ink InvertInk() {
  Ink ink;
  ink.op = InkOp::kXor;
  ink.xorMask = 0x00FFFFFFu;
  return ink;
}

// ---- PixelSink ---------------------------------------------------------------

PixelSink::PixelSink(GrafPtr port, const Ink& ink)
    : port_(port), ink_(ink), minX_(INT32_MAX), minY_(INT32_MAX), maxX_(INT32_MIN), maxY_(INT32_MIN) {
  // Without an ink or pixels the clip is not set up, which is why Band and Rows test bits_ before
  // they touch clip_.
  if (ink_.op == InkOp::kNone) return;
  bits_ = PixelsForWrite(port, &stride_);
  if (!bits_) return;
  if (port->priv->tracksRows) rows_ = port->priv;
  clip_ = &GetDeviceClip(port);
  RasterMap map = GetRasterMap(port);
  offX_ = map.offX;
  offY_ = map.offY;
  // An empty clip gives a reversed range that holds no row. Otherwise both ends are inclusive
  // local rows, since QRect's bottom() is the last row inside.
  if (clip_->box.isEmpty()) {
    firstRow = 1;
    lastRow = 0;
  } else {
    firstRow = clip_->box.top() + offY_;
    lastRow = clip_->box.bottom() + offY_;
  }
  if (!clip_->isRect) {
    clipRects_ = clip_->region.begin();
    clipCount_ = int32_t(clip_->region.end() - clip_->region.begin());
  }
}

PixelSink::~PixelSink() {
  // The extents start reversed, at INT32_MAX and INT32_MIN, so a sink that wrote nothing marks
  // nothing.
  if (maxX_ > minX_ && maxY_ > minY_) MarkDrawn(port_, minX_, minY_, maxX_, maxY_, rows_ != nullptr);
}

void PixelSink::Band(int32_t top, int32_t bottom, const int32_t* xs, int32_t n) {
  if (!bits_ || clip_->box.isEmpty()) return;
  const QRect& box = clip_->box;
  // The subtraction is done in 64 bits so that extreme rows cannot overflow. With offY_ = 10 and a
  // clip box of rows 0 to 99, a band from 5 to 20 covers device rows 0 to 9.
  int64_t sy0 = std::max<int64_t>(int64_t(top) - offY_, box.top());
  int64_t sy1 = std::min<int64_t>(int64_t(bottom) - offY_, int64_t(box.bottom()) + 1);
  if (sy0 >= sy1) return;
  int32_t boxLeft = box.left(), boxRight = box.right() + 1;
  if (clip_->isRect) {
    // The spans clipped once for all rows of the band.
    int32_t clipped[32];
    int32_t count = 0, bandMin = INT32_MAX, bandMax = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
      int32_t a = int32_t(std::max<int64_t>(int64_t(xs[2 * i]) - offX_, boxLeft));
      int32_t b = int32_t(std::min<int64_t>(int64_t(xs[2 * i + 1]) - offX_, boxRight));
      if (a >= b) continue;
      bandMin = std::min(bandMin, a);
      bandMax = std::max(bandMax, b);
      clipped[count++] = a;
      clipped[count++] = b;
      // The buffer holds 16 spans. When full it is painted over the band's rows and reused, while
      // bandMin and bandMax carry on across batches.
      if (count == 32) {
        RunRows(int32_t(sy0), int32_t(sy1), clipped, count);
        count = 0;
      }
    }
    if (count > 0) RunRows(int32_t(sy0), int32_t(sy1), clipped, count);
    if (bandMin < bandMax) {
      if (rows_) TrackRows(rows_, int32_t(sy0), int32_t(sy1), bandMin, bandMax);
      minX_ = std::min(minX_, bandMin);
      maxX_ = std::max(maxX_, bandMax);
      minY_ = std::min(minY_, int32_t(sy0));
      maxY_ = std::max(maxY_, int32_t(sy1));
    }
    return;
  }
  for (int32_t sy = int32_t(sy0); sy < sy1; ++sy) {
    uint32_t* row = bits_ + size_t(sy) * size_t(stride_);
    int32_t localY = sy + offY_;
    int32_t rowMin = INT32_MAX, rowMax = INT32_MIN;
    // The clip's band holding this row.
    const QRect* first = std::lower_bound(clipRects_, clipRects_ + clipCount_, sy,
                                          [](const QRect& r, int32_t y) { return r.bottom() < y; });
    for (int32_t i = 0; i < n; ++i) {
      int64_t x0 = int64_t(xs[2 * i]) - offX_, x1 = int64_t(xs[2 * i + 1]) - offX_;
      // QRegion keeps its rectangles sorted in bands from top to bottom, so the walk can stop at
      // the first one that starts below sy. If sy falls between two bands, first already lies
      // below it and nothing is drawn.
      for (const QRect* c = first; c < clipRects_ + clipCount_ && c->top() <= sy; ++c) {
        int32_t a = int32_t(std::max<int64_t>(x0, c->left()));
        int32_t b = int32_t(std::min<int64_t>(x1, int64_t(c->right()) + 1));
        if (a >= b) continue;
        Run(row, a, b, localY);
        rowMin = std::min(rowMin, a);
        rowMax = std::max(rowMax, b);
      }
    }
    if (rowMin < rowMax) {
      if (rows_) TrackRows(rows_, sy, sy + 1, rowMin, rowMax);
      minX_ = std::min(minX_, rowMin);
      maxX_ = std::max(maxX_, rowMax);
      minY_ = std::min(minY_, sy);
      maxY_ = std::max(maxY_, sy + 1);
    }
  }
}

void PixelSink::Rows(int32_t top, int32_t count, const int32_t* xs) {
  if (!bits_ || clip_->box.isEmpty()) return;
  if (!clip_->isRect) {
    SpanSink::Rows(top, count, xs);
    return;
  }
  const QRect& box = clip_->box;
  int64_t sy0 = std::max<int64_t>(int64_t(top) - offY_, box.top());
  int64_t sy1 = std::min<int64_t>(int64_t(top) + count - offY_, int64_t(box.bottom()) + 1);
  if (sy0 >= sy1) return;
  int32_t boxLeft = box.left(), boxRight = box.right() + 1;
  // Counts the entries of xs to skip, one span per row. With top = 5, offY_ = 10 and sy0 = 0,
  // local rows 5 to 9 are cut off and first is 5.
  int32_t first = int32_t(sy0 + offY_ - top);
  int32_t rowMin = INT32_MAX, rowMax = INT32_MIN, yMin = INT32_MAX, yMax = INT32_MIN;
  uint32_t* row = bits_ + size_t(sy0) * size_t(stride_);
  const int32_t* span = xs + 2 * first;
  for (int32_t sy = int32_t(sy0); sy < sy1; ++sy, row += stride_, span += 2) {
    int32_t a = int32_t(std::max<int64_t>(int64_t(span[0]) - offX_, boxLeft));
    int32_t b = int32_t(std::min<int64_t>(int64_t(span[1]) - offX_, boxRight));
    if (a >= b) continue;
    switch (ink_.op) {
      case InkOp::kFill:
        FillPixels(row + a, size_t(b - a), ink_.color);
        break;
      case InkOp::kXor:
        XorPixels(row + a, size_t(b - a), ink_.xorMask);
        break;
      default:
        Run(row, a, b, sy + offY_);
        break;
    }
    if (rows_) TrackRows(rows_, sy, sy + 1, a, b);
    rowMin = std::min(rowMin, a);
    rowMax = std::max(rowMax, b);
    yMin = std::min(yMin, sy);
    yMax = sy + 1;
  }
  if (rowMin < rowMax) {
    minX_ = std::min(minX_, rowMin);
    maxX_ = std::max(maxX_, rowMax);
    minY_ = std::min(minY_, yMin);
    maxY_ = std::max(maxY_, yMax);
  }
}

void PixelSink::RunRows(int32_t sy0, int32_t sy1, const int32_t* spans, int32_t count) {
  for (int32_t sy = sy0; sy < sy1; ++sy) {
    uint32_t* row = bits_ + size_t(sy) * size_t(stride_);
    for (int32_t k = 0; k < count; k += 2) Run(row, spans[k], spans[k + 1], sy + offY_);
  }
}

// Expects x0 < x1 in device pixels, already clipped: there is no bounds check here, and a negative
// length would turn into a huge size_t.
void PixelSink::Run(uint32_t* row, int32_t x0, int32_t x1, int32_t localY) {
  switch (ink_.op) {
    case InkOp::kNone:
      return;
    case InkOp::kFill:
      FillPixels(row + x0, size_t(x1 - x0), ink_.color);
      return;
    case InkOp::kXor:
      XorPixels(row + x0, size_t(x1 - x0), ink_.xorMask);
      return;
    default:
      break;
  }
  // Patterns: local pixel (h, v) takes bit h mod 8 (bit 7 leftmost) of byte v mod 8.
  uint8_t bits = ink_.pat[localY & 7];
  if (bits == 0) {
    if (ink_.op == InkOp::kPatCopy) std::fill(row + x0, row + x1, ink_.color2);
    return;
  }
  // Adding offX_ turns a device column back into a local one, so neighbouring shapes share one
  // pattern grid. The & 7 also works for negative columns: -3 gives 5.
  int32_t phase = offX_;
  switch (ink_.op) {
    case InkOp::kPatCopy: {
      uint32_t colors[8];
      for (int k = 0; k < 8; ++k) colors[k] = (bits & (0x80 >> k)) ? ink_.color : ink_.color2;
      for (int32_t x = x0; x < x1; ++x) row[x] = colors[(x + phase) & 7];
      return;
    }
    case InkOp::kPatFill:
      for (int32_t x = x0; x < x1; ++x)
        if (bits & (0x80 >> ((x + phase) & 7))) row[x] = ink_.color;
      return;
    case InkOp::kPatXor:
      for (int32_t x = x0; x < x1; ++x)
        if (bits & (0x80 >> ((x + phase) & 7))) row[x] ^= ink_.xorMask;
      return;
    default:
      return;
  }
}

}  // namespace draw_internal
