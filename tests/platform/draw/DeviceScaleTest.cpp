// Device ports whose drawing is shown scaled: a recording replayed at a scale
// (the windows' scaled panes) and a port drawing onto an image at a scale.
// 8 x 8 patterns keep one pattern bit per pixel shown, and pens thinner than a
// pixel shown still draw one pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPicture>

#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"

namespace {

// Four black columns, four white ones: 0xF0 on every row.
const Pattern kColumns = {{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}};

bool Black(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; }

// Draws with the procedure on a recording of the local area, shown at the
// scale (pixels per local unit), and gives the picture replayed that way.
template <typename Draw>
QImage Replayed(const Rect& area, double scale, Draw draw) {
  QPicture picture;
  GrafPort port;
  EXPECT_EQ(OpenPortOnDevice(&port, &picture, &area, 1.0), noErr);
  SetPortShownScale(&port, scale, scale);
  GrafPtr saved = GetPort();
  SetPort(&port);
  draw();
  FlushPort(&port);
  SetPort(saved);
  ClosePort(&port);
  int w = int((area.right - area.left) * scale), h = int((area.bottom - area.top) * scale);
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(0xFFFFFFFF);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.scale(scale, scale);
  painter.drawPicture(0, 0, picture);
  painter.end();
  return image;
}

TEST(DeviceScale, PatternsKeepOneBitPerPixelShownWhenAReplayIsScaled) {
  for (double scale : {0.1, 0.25, 0.5, 2.0}) {
    SCOPED_TRACE(scale);
    Rect area{0, 0, int16_t(640 / scale), int16_t(640 / scale)};
    QImage image = Replayed(area, scale, [&] {
      PenPat(&kColumns);
      PaintRect(&area);
    });
    // Every row: runs of 4 black and 4 white pixels (the phase is the same on
    // every row; where it starts does not matter).
    int phase = -1;
    for (int x = 0; x < 8; ++x)
      if (Black(image, x, 10) && !Black(image, (x + 7) % 8, 10)) phase = x;
    ASSERT_GE(phase, 0);
    for (int y : {0, 7, 100, 333, 639})
      for (int x = 0; x < 640; ++x) ASSERT_EQ(Black(image, x, y), ((x - phase + 8) % 8) < 4) << x << "," << y;
  }
}

TEST(DeviceScale, PatternsOfAPortDrawingOnAnImageAtAScale) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(0xFFFFFFFF);
  GrafPort port;
  Rect area{0, 0, 2000, 2000};
  ASSERT_EQ(OpenPortOnDevice(&port, &image, &area, 0.1), noErr);
  GrafPtr saved = GetPort();
  SetPort(&port);
  PenPat(&kColumns);
  PaintRect(&area);
  FlushPort(&port);
  SetPort(saved);
  ClosePort(&port);
  for (int x = 0; x < 200; ++x) ASSERT_EQ(Black(image, x, 50), x % 8 < 4) << x;
}

TEST(DeviceScale, PensThinnerThanAPixelShownDrawOnePixel) {
  // A 1-unit pen at one pixel per 10 units: a line and a frame still show.
  Rect area{0, 0, 1000, 1000};
  QImage image = Replayed(area, 0.1, [] {
    PenSize(1, 1);
    MoveTo(100, 100);
    LineTo(900, 100);
    Rect frame{200, 200, 800, 800};
    FrameRect(&frame);
    Rect oval{300, 300, 700, 700};
    FrameOval(&oval);
  });
  int lineInk = 0;
  for (int y = 8; y <= 12; ++y) lineInk += Black(image, 50, y);
  EXPECT_EQ(lineInk, 1);                                      // one pixel thick
  EXPECT_TRUE(Black(image, 50, 20) || Black(image, 50, 21));  // the frame's top side
  EXPECT_FALSE(Black(image, 50, 25));
  int ovalInk = 0;
  for (int y = 27; y <= 33; ++y) ovalInk += Black(image, 50, y);  // the oval's top
  EXPECT_GE(ovalInk, 1);
  EXPECT_LE(ovalInk, 2);
  // A pen as wide as several pixels keeps its width.
  QImage wide = Replayed(area, 0.1, [] {
    PenSize(40, 40);
    MoveTo(100, 480);
    LineTo(900, 480);
  });
  int wideInk = 0;
  for (int y = 40; y <= 60; ++y) wideInk += Black(wide, 50, y);
  EXPECT_EQ(wideInk, 4);
}

}  // namespace
