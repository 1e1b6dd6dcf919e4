// Image ports with a coordinate scale (SetPortScale): local units map onto
// pixels by the scale, and shapes still become exact rows of pixels. The
// expected pixels are computed here from the rule itself: a span [a, b) of
// units covers the pixels whose centres lie in (a, b] scaled.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "tests/platform/draw/DrawTestSupport.h"

using draw_test::Canvas;
using draw_test::CountNonWhite;
using draw_test::R;

namespace {

const unsigned char* P(const char* s) {  // a length-prefixed string
  static unsigned char buf[4][256];
  static int next = 0;
  unsigned char* b = buf[next++ % 4];
  b[0] = uint8_t(std::strlen(s));
  std::memcpy(b + 1, s, b[0]);
  return b;
}

const int16_t kScales[] = {10, 25, 33, 50, 150, 200, 1000};

// Whether pixel p (counted from the pixel of local `origin`) lies in the units
// [a, b) at scale s: its centre p + 1/2 in (a s / 100, b s / 100].
bool Covered(int64_t a, int64_t b, int64_t origin, int64_t s, int64_t p) {
  int64_t centre = 100 * (2 * p + 1);  // 200 x (p + 1/2)
  return 2 * (a - origin) * s < centre && centre <= 2 * (b - origin) * s;
}

bool Black(GrafPtr port, int x, int y) { return draw_test::PixelAt(port, x, y) == 0; }

QImage Snapshot(GrafPtr port) { return PortImage(port)->copy(); }

// A canvas of w x h pixels whose local coordinates run at scale s from (left, top).
struct ScaledCanvas {
  ScaledCanvas(int w, int h, int16_t s, int16_t left = 0, int16_t top = 0) : canvas(int16_t(w), int16_t(h)) {
    EXPECT_EQ(SetPortScale(canvas.port(), s, s), noErr);
    SetOrigin(left, top);
  }
  GrafPtr port() const { return canvas.port(); }
  Canvas canvas;
};

// Fills the surface with a busy background, so that restoring is a real test.
void Background(GrafPtr port) {
  QImage* image = const_cast<QImage*>(PortImage(port));
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x) image->setPixel(x, y, ((x * 7 + y * 3) % 5) ? 0xFFFFFFFF : 0xFF3070B0);
}

TEST(PortScale, SetPortScaleSizesThePortInUnitsAndRejectsBadScales) {
  Canvas c(100, 50);
  EXPECT_EQ(SetPortScale(c.port(), 25, 50), noErr);
  int16_t sh = 0, sv = 0;
  GetPortScale(c.port(), &sh, &sv);
  EXPECT_EQ(sh, 25);
  EXPECT_EQ(sv, 50);
  EXPECT_EQ(c.port()->portBounds.right, 400);  // 100 pixels of 4 units
  EXPECT_EQ(c.port()->portBounds.bottom, 100);
  EXPECT_EQ(c.port()->portRect.right, 400);
  EXPECT_EQ(SetPortScale(c.port(), 30, 100), noErr);
  EXPECT_EQ(c.port()->portRect.right, 334);  // 333.3 units, rounded up
  for (auto [h, v] : {std::pair{0, 100}, {100, 1001}, {-5, 100}})
    EXPECT_EQ(SetPortScale(c.port(), int16_t(h), int16_t(v)), kErrInvalidParameter);
  GetPortScale(c.port(), &sh, &sv);
  EXPECT_EQ(sh, 30);  // unchanged
  QImage image(10, 10, QImage::Format_RGB32);
  GrafPort device;
  Rect area = R(0, 0, 10, 10);
  ASSERT_EQ(OpenPortOnDevice(&device, &image, &area), noErr);
  EXPECT_EQ(SetPortScale(&device, 50, 50), kErrInvalidParameter);
  ClosePort(&device);
  EXPECT_EQ(SetPortScale(nullptr, 50, 50), kErrInvalidParameter);
}

TEST(PortScale, ARectangleCoversExactlyTheMappedPixels) {
  // Including negative local coordinates and an origin that is not a
  // multiple of the units per pixel.
  const Rect rects[] = {R(0, 0, 40, 40), R(3, 7, 29, 11), R(-13, -9, 17, 5), R(5, 5, 6, 6), R(21, 2, 22, 35)};
  for (int16_t s : kScales) {
    for (int16_t origin : {0, -37}) {
      ScaledCanvas c(120, 120, s, origin, origin);
      for (const Rect& r : rects) {
        SCOPED_TRACE(testing::Message() << "scale " << s << " origin " << origin << " rect " << r.left << "," << r.top
                                        << "," << r.right << "," << r.bottom);
        Rect whole = c.port()->portRect;
        EraseRect(&whole);
        PaintRect(&r);
        int wrong = 0;
        for (int y = 0; y < 120; ++y)
          for (int x = 0; x < 120; ++x)
            wrong += Black(c.port(), x, y) !=
                     (Covered(r.left, r.right, origin, s, x) && Covered(r.top, r.bottom, origin, s, y));
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

TEST(PortScale, PolygonsRegionsAndCopiesFollowTheSameEdges) {
  // A rectangle as a polygon, as a region and as a copy's destination covers
  // the pixels of the rectangle itself.
  GrafPtr black = nullptr;
  Rect one = R(0, 0, 1, 1);
  ASSERT_EQ(NewOffscreenPort(&black, 32, &one), noErr);
  SetPort(black);
  PaintRect(&one);
  for (int16_t s : kScales) {
    SCOPED_TRACE(s);
    ScaledCanvas rect(120, 120, s, -7, 3), other(120, 120, s, -7, 3);
    Rect r = R(-2, 8, 31, 23);
    SetPort(rect.port());
    PaintRect(&r);
    const QImage expected = Snapshot(rect.port());
    SetPort(other.port());
    PolyHandle poly = OpenPoly();
    MoveTo(r.left, r.top);
    LineTo(r.right, r.top);
    LineTo(r.right, r.bottom);
    LineTo(r.left, r.bottom);
    LineTo(r.left, r.top);
    ClosePoly();
    PaintPoly(poly);
    KillPoly(poly);
    EXPECT_EQ(Snapshot(other.port()), expected) << "polygon";
    Rect all = other.port()->portRect;
    EraseRect(&all);
    RgnHandle rgn = NewRgn();
    RectRgn(rgn, &r);
    PaintRgn(rgn);
    DisposeRgn(rgn);
    EXPECT_EQ(Snapshot(other.port()), expected) << "region";
    EraseRect(&all);
    CopyBits(black, other.port(), &one, &r, srcCopy, nullptr);
    EXPECT_EQ(Snapshot(other.port()), expected) << "copy";
    SetPort(nullptr);
  }
  DisposeOffscreenPort(black);
}

TEST(PortScale, AdjacentRectanglesTileWithoutGapsOrOverlaps) {
  // A grid of rectangles with uneven cuts, each inverted once: every pixel of
  // the whole area is inverted exactly once, none outside it.
  std::mt19937 random(7);
  for (int16_t s : kScales) {
    SCOPED_TRACE(s);
    ScaledCanvas c(160, 160, s, -11, 5);
    std::vector<int> xs{-11}, ys{5};
    while (xs.back() < 80) xs.push_back(xs.back() + 1 + int(random() % 9));
    while (ys.back() < 90) ys.push_back(ys.back() + 1 + int(random() % 9));
    for (size_t i = 0; i + 1 < xs.size(); ++i)
      for (size_t j = 0; j + 1 < ys.size(); ++j) {
        Rect r = R(xs[i], ys[j], xs[i + 1], ys[j + 1]);
        InvertRect(&r);
      }
    int wrong = 0;
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 160; ++x)
        wrong += Black(c.port(), x, y) !=
                 (Covered(xs.front(), xs.back(), -11, s, x) && Covered(ys.front(), ys.back(), 5, s, y));
    EXPECT_EQ(wrong, 0);
  }
}

// Every kind of drawing that rubber bands, drag outlines and highlights use.
void DrawEverything() {
  Rect r = R(3, 4, 57, 39);
  PenSize(1, 1);
  FrameRect(&r);
  PenSize(3, 2);
  Rect o = R(10, 9, 44, 31);
  FrameOval(&o);
  FrameRoundRect(&r, 12, 8);
  FrameArc(&o, 30, 200);
  PaintArc(&o, 250, 70);
  MoveTo(2, 50);
  LineTo(60, 21);
  LineTo(30, 2);
  PenSize(1, 1);
  MoveTo(0, 0);
  LineTo(63, 41);
  PolyHandle poly = OpenPoly();
  MoveTo(20, 5);
  LineTo(50, 40);
  LineTo(5, 30);
  LineTo(20, 5);
  ClosePoly();
  PaintPoly(poly);
  FramePoly(poly);
  KillPoly(poly);
  RgnHandle rgn = NewRgn();
  OpenRgn();
  FrameOval(&o);
  Rect inner = R(15, 12, 30, 20);
  FrameRect(&inner);
  CloseRgn(rgn);
  PaintRgn(rgn);
  FrameRgn(rgn);
  DisposeRgn(rgn);
  TextSize(14);
  MoveTo(8, 28);
  DrawString(P("Xor"));
}

TEST(PortScale, XorDrawingTwiceRestoresEveryPixelAtEveryScale) {
  for (int16_t s : kScales) {
    SCOPED_TRACE(s);
    ScaledCanvas c(640, 520, s, -3, 2);
    Background(c.port());
    QImage before = Snapshot(c.port());
    for (int16_t mode : {patXor, notPatXor}) {
      PenMode(mode);
      PenPat(mode == patXor ? &qd.black : &qd.white);
      TextMode(srcXor);
      DrawEverything();
      EXPECT_NE(Snapshot(c.port()), before);
      DrawEverything();
      EXPECT_EQ(Snapshot(c.port()), before) << "mode " << mode;
    }
    // With a pattern too.
    PenMode(patXor);
    PenPat(&qd.gray);
    DrawEverything();
    DrawEverything();
    EXPECT_EQ(Snapshot(c.port()), before);
  }
}

// The ink's bounding box of the port's image.
QRect InkBox(GrafPtr port) {
  const QImage* image = PortImage(port);
  QRect box;
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x)
      if ((image->pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
  return box;
}

// The pixels that a local rectangle touches (what invalidating it redraws).
QRect Touched(const Rect& r, int16_t origin, int16_t s) {
  auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  int64_t left = floorDiv((r.left - origin) * s, 100), top = floorDiv((r.top - origin) * s, 100);
  int64_t right = -floorDiv(-(r.right - origin) * s, 100);
  int64_t bottom = -floorDiv(-(r.bottom - origin) * s, 100);
  return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

TEST(PortScale, AShapeDrawnAndErasedLeavesNoTrace) {
  // Each shape stays inside its rectangle mapped, so erasing that rectangle
  // takes it all away. A line stays within the pixels its pen's area touches
  // (a pen thinner than a pixel still draws one, which the area mapped may not
  // hold).
  struct Case {
    const char* name;
    Rect area;
    bool line;
    void (*draw)();
  } cases[] = {
      {"oval", R(7, 5, 43, 27), false,
       [] {
         Rect r = R(7, 5, 43, 27);
         PaintOval(&r);
       }},
      {"thick frame", R(7, 5, 43, 27), false,
       [] {
         Rect r = R(7, 5, 43, 27);
         PenSize(6, 4);
         FrameRect(&r);
       }},
      {"round rect", R(7, 5, 43, 27), false,
       [] {
         Rect r = R(7, 5, 43, 27);
         PenSize(2, 2);
         FrameRoundRect(&r, 16, 10);
       }},
      {"arc", R(7, 5, 43, 27), false,
       [] {
         Rect r = R(7, 5, 43, 27);
         PenSize(5, 5);
         FrameArc(&r, 45, 180);
       }},
      {"horizontal line", R(4, 9, 52, 14), true,
       [] {
         PenSize(3, 5);
         MoveTo(4, 9);
         LineTo(49, 9);
       }},
      {"vertical line", R(9, 3, 13, 40), true,
       [] {
         PenSize(4, 2);
         MoveTo(9, 3);
         LineTo(9, 38);
       }},
      {"diagonal line", R(6, 4, 49, 35), true,
       [] {
         PenSize(3, 3);
         MoveTo(46, 4);
         LineTo(6, 32);
       }},
  };
  const int16_t origin = 3;
  for (int16_t s : kScales) {
    ScaledCanvas c(520, 400, s, origin, origin);
    for (const Case& t : cases) {
      SCOPED_TRACE(testing::Message() << t.name << " at " << s);
      t.draw();
      PenNormal();
      EXPECT_GT(CountNonWhite(c.port()), 0);
      QRect ink = InkBox(c.port());
      QRect touched = Touched(t.area, origin, s);
      EXPECT_TRUE(touched.contains(ink)) << ink.left() << "," << ink.top() << " - " << ink.right() << ","
                                         << ink.bottom();
      if (t.line) {
        Rect all = c.port()->portRect;
        EraseRect(&all);
      } else {
        EraseRect(&t.area);
      }
      EXPECT_EQ(CountNonWhite(c.port()), 0);
    }
  }
}

TEST(PortScale, PatternsKeepOneBitPerPixelAndTheirPhase) {
  const Pattern columns = {{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}};
  const Pattern diagonal = {{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}};
  for (int16_t s : kScales) {
    SCOPED_TRACE(s);
    // Local 0 at pixel 0: pixel x takes bit x mod 8.
    {
      ScaledCanvas c(96, 40, s);
      Rect all = c.port()->portRect;
      FillRect(&all, &columns);
      for (int x = 0; x < 96; ++x) ASSERT_EQ(Black(c.port(), x, 20), x % 8 < 4) << x;
    }
    // Pieces filled one by one match one fill of the whole: the phase does not
    // depend on where a shape starts, and stays put under a moved origin.
    for (int16_t origin : {0, -29}) {
      ScaledCanvas whole(96, 64, s, origin, origin), pieces(96, 64, s, origin, origin);
      SetPort(whole.port());
      Rect all = whole.port()->portRect;
      FillRect(&all, &diagonal);
      SetPort(pieces.port());
      for (int i = 0; i < 5; ++i) {
        Rect part = all;
        part.left = int16_t(all.left + (all.right - all.left) * i / 5 + i);
        part.right = int16_t(all.left + (all.right - all.left) * (i + 1) / 5 + i + 1);
        FillRect(&part, &diagonal);
      }
      EXPECT_EQ(Snapshot(whole.port()), Snapshot(pieces.port())) << "origin " << origin;
      SetPort(nullptr);
    }
  }
}

TEST(PortScale, PensThinnerThanAPixelDrawOnePixel) {
  struct Case {
    int16_t scale;
    int pixels;  // a 1-unit pen's thickness
  } cases[] = {{10, 1}, {25, 1}, {50, 1}, {100, 1}, {200, 2}, {1000, 10}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.scale);
    int units = 8000 / t.scale;  // 80 pixels
    ScaledCanvas c(100, 100, t.scale);
    PenSize(1, 1);
    MoveTo(int16_t(units / 8), int16_t(units / 8));
    LineTo(int16_t(units * 7 / 8), int16_t(units / 8));
    Rect frame = R(units / 4, units / 4, units * 3 / 4, units * 3 / 4);
    FrameRect(&frame);
    int line = 0, top = 0, left = 0;
    for (int y = 0; y < 100; ++y) line += Black(c.port(), 40, y) && y < 20;
    for (int y = 20; y < 100; ++y) top += Black(c.port(), 40, y);
    for (int x = 0; x < 100; ++x) left += Black(c.port(), x, 40);
    EXPECT_EQ(line, t.pixels);
    EXPECT_EQ(top, 2 * t.pixels);  // top and bottom sides
    EXPECT_EQ(left, 2 * t.pixels);
    // An oval's frame shows all round, one pixel (or the scaled pen) thick.
    Rect all = c.port()->portRect;
    EraseRect(&all);
    FrameOval(&frame);
    int ovalTop = 0;
    for (int y = 0; y < 40; ++y) ovalTop += Black(c.port(), 40, y);
    EXPECT_GE(ovalTop, t.pixels);
    EXPECT_LE(ovalTop, t.pixels + 1);
  }
}

TEST(PortScale, TextScalesWithThePortAndMeasuresInUnits) {
  auto draw = [](int16_t s, int16_t mode, QRect* box, int16_t* width, int16_t* advance) {
    ScaledCanvas c(400, 200, s);
    TextFont(27);
    TextSize(20);
    TextMode(mode);
    int16_t x = int16_t(20 * 100 / s), y = int16_t(60 * 100 / s);
    MoveTo(x, y);
    *width = StringWidth(P("HgHgH"));
    DrawString(P("HgHgH"));
    Point pen;
    GetPen(&pen);
    *advance = int16_t(pen.h - x);
    *box = InkBox(c.port());
  };
  QRect plain;
  int16_t plainWidth, plainAdvance;
  draw(100, srcOr, &plain, &plainWidth, &plainAdvance);
  ASSERT_FALSE(plain.isEmpty());
  for (int16_t s : {50, 200}) {
    for (int16_t mode : {srcOr, notSrcOr}) {  // straight through Qt, and through a mask
      SCOPED_TRACE(testing::Message() << s << " mode " << mode);
      QRect box;
      int16_t width, advance;
      draw(s, mode, &box, &width, &advance);
      EXPECT_EQ(width, plainWidth);  // measured in local units, as before
      EXPECT_EQ(advance, plainAdvance);
      if (mode != srcOr) continue;  // notSrcOr inks the box around the glyphs
      double f = s / 100.0;
      EXPECT_NEAR(box.height(), plain.height() * f, 2 + plain.height() * f / 10);
      EXPECT_NEAR(box.width(), plain.width() * f, 2 + plain.width() * f / 10);
      // The baseline's left end at the pen, mapped (pixel 20, 60).
      EXPECT_NEAR(box.left(), 20, 3);
      EXPECT_NEAR(box.bottom(), 60 + (plain.bottom() - 60) * f, 2);
    }
  }
}

TEST(PortScale, ClipDirtyRectCopyBitsAndPixelsReadBackInPixels) {
  ScaledCanvas c(200, 200, 200, 10, 10);  // local (10, 10) at pixel (0, 0)
  Rect clip = R(20, 20, 40, 30);
  ClipRect(&clip);
  TakePortDirtyRect(c.port(), nullptr);
  Rect big = R(0, 0, 200, 200);
  PaintRect(&big);
  Rect dirty;
  ASSERT_TRUE(TakePortDirtyRect(c.port(), &dirty));
  EXPECT_EQ(dirty.left, 20);  // pixels of the clip
  EXPECT_EQ(dirty.top, 20);
  EXPECT_EQ(dirty.right, 60);
  EXPECT_EQ(dirty.bottom, 40);
  EXPECT_EQ(CountNonWhite(c.port()), 40 * 20);
  EXPECT_TRUE(GetPixel(20, 20));
  EXPECT_TRUE(GetPixel(39, 29));
  EXPECT_FALSE(GetPixel(40, 29));
  EXPECT_FALSE(GetPixel(19, 25));
  Rect wide = R(-32000, -32000, 32000, 32000);
  ClipRect(&wide);
  EraseRect(&big);

  // A 4 x 4 source onto 10 x 10 units: 20 x 20 pixels, nearest source pixel.
  GrafPtr src = nullptr;
  Rect srcBounds = R(0, 0, 4, 4);
  ASSERT_EQ(NewOffscreenPort(&src, 32, &srcBounds), noErr);
  SetPort(src);
  Rect half = R(0, 0, 2, 4);
  PaintRect(&half);
  SetPort(c.port());
  Rect dst = R(30, 40, 40, 50);
  CopyBits(src, c.port(), &srcBounds, &dst, srcCopy, nullptr);
  DisposeOffscreenPort(src);
  SetPort(c.port());
  for (int y = 58; y <= 101; ++y)
    for (int x = 38; x <= 81; ++x) {
      bool inside = x >= 40 && x < 60 && y >= 60 && y < 80;
      ASSERT_EQ(Black(c.port(), x, y), inside && x < 50) << x << "," << y;
    }
  // The scaled port as a source: its units onto an unscaled port's pixels.
  GrafPtr copy = nullptr;
  Rect copyBounds = R(0, 0, 10, 10);
  ASSERT_EQ(NewOffscreenPort(&copy, 32, &copyBounds), noErr);
  CopyBits(c.port(), copy, &dst, &copyBounds, srcCopy, nullptr);
  EXPECT_EQ(CountNonWhite(copy), 50);
  DisposeOffscreenPort(copy);
  SetPort(c.port());
}

}  // namespace
