// An offscreen port of 32 bits made the current port for a test's drawing,
// with pixel probes; at a scale (pixels per 100 local units) when asked, so
// that the image keeps its size in pixels and the port covers more or fewer
// units. The previous port is current again when it goes.
//
//   test_canvas::Canvas canvas(100, 100, 25);   // 400 x 400 units
//   DrawSomething();
//   EXPECT_TRUE(canvas.Ink(9, 9));
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"

namespace test_canvas {

class Canvas {
 public:
  Canvas(int16_t width, int16_t height, int16_t scale = 100) {
    Rect bounds{0, 0, height, width};
    saved_ = GetPort();
    EXPECT_EQ(NewOffscreenPort(&port_, 32, &bounds), noErr);
    if (scale != 100) {
      EXPECT_EQ(SetPortScale(port_, scale, scale), noErr);
    }
    SetPort(port_);
  }
  ~Canvas() {
    SetPort(saved_ == port_ ? nullptr : saved_);
    DisposeOffscreenPort(port_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  GrafPtr port() const { return port_; }
  // Pixels of the image (not local units).
  uint32_t At(int h, int v) const { return PortImage(port_)->pixel(h, v) & 0x00FFFFFFu; }
  bool Ink(int h, int v) const { return At(h, v) != 0xFFFFFFu; }
  int CountInk() const {
    const QImage* image = PortImage(port_);
    int n = 0;
    for (int y = 0; y < image->height(); ++y)
      for (int x = 0; x < image->width(); ++x) n += (image->pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
    return n;
  }
  QImage Copy() const { return PortImage(port_)->copy(); }

 private:
  GrafPtr port_ = nullptr;
  GrafPtr saved_ = nullptr;
};

}  // namespace test_canvas
