// Small offscreen ports and pictures of their pixels for the drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"

namespace draw_test {

// An offscreen port made current for the life of the object.
class Canvas {
 public:
  Canvas(int16_t width, int16_t height, int16_t depth = 32, int16_t left = 0, int16_t top = 0) {
    Rect bounds = {top, left, int16_t(top + height), int16_t(left + width)};
    GetPort(&saved_);
    EXPECT_EQ(NewOffscreenPort(&port_, depth, &bounds), noErr);
    SetPort(port_);
  }
  ~Canvas() {
    SetPort(saved_ == port_ ? nullptr : saved_);
    DisposeOffscreenPort(port_);
  }
  GrafPtr port() const { return port_; }

 private:
  GrafPtr port_ = nullptr;
  GrafPtr saved_ = nullptr;
};

inline uint32_t PixelAt(GrafPtr port, int x, int y) {  // surface coordinates
  return PortImage(port)->pixel(x, y) & 0x00FFFFFFu;
}

// The port's whole surface as text: '#' black, '.' white, 'r', 'g', 'b' for
// pure red, green and blue, '?' anything else; rows end with '\n'.
inline std::string Dump(GrafPtr port) {
  const QImage* image = PortImage(port);
  std::string out;
  for (int y = 0; y < image->height(); ++y) {
    for (int x = 0; x < image->width(); ++x) {
      uint32_t c = image->pixel(x, y) & 0x00FFFFFFu;
      char ch = '?';
      if (c == 0)
        ch = '#';
      else if (c == 0xFFFFFF)
        ch = '.';
      else if (c == 0xFF0000)
        ch = 'r';
      else if (c == 0x00FF00)
        ch = 'g';
      else if (c == 0x0000FF)
        ch = 'b';
      out += ch;
    }
    out += '\n';
  }
  return out;
}

// Rows given one string per row, joined as Dump gives them.
inline std::string Rows(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* r : rows) {
    out += r;
    out += '\n';
  }
  return out;
}

inline int CountNonWhite(GrafPtr port) {
  const QImage* image = PortImage(port);
  int n = 0;
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x)
      if ((image->pixel(x, y) & 0x00FFFFFFu) != 0x00FFFFFFu) ++n;
  return n;
}

inline Rect R(int left, int top, int right, int bottom) {
  return {int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

}  // namespace draw_test
