// Pictures compared with pictures: the ink of a picture (its dark pixels),
// where it lies, and the ink of one picture that lies far from all ink of
// another, for outputs drawn by an independent reader (gerbv, hp2xx) and by
// the program's own drawing code.
//
//   EXPECT_TRUE(picture_checks::InkFarFrom(plotted, drawn, 3).empty());
#pragma once

#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace picture_checks {

inline bool IsInk(const QImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return false;
  return qGray(image.pixel(x, y)) < 128;
}

// Ink pixels of a picture that lie farther than `tolerance` pixels from every
// ink pixel of the other picture, a's pixel (x, y) set against b's (x + dx,
// y + dy); at most `limit` of them, as "(x, y)" texts.
inline std::vector<std::string> InkFarFrom(const QImage& a, const QImage& b, int tolerance, size_t limit = 10,
                                           int dx = 0, int dy = 0) {
  std::vector<std::string> far;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (!IsInk(a, x, y)) continue;
      bool near = false;
      for (int ny = -tolerance; ny <= tolerance && !near; ++ny)
        for (int nx = -tolerance; nx <= tolerance && !near; ++nx)
          near = nx * nx + ny * ny <= tolerance * tolerance && IsInk(b, x + dx + nx, y + dy + ny);
      if (!near && far.size() < limit) far.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + ")");
      if (!near && far.size() >= limit) return far;
    }
  return far;
}

// The extent of a picture's ink: left, top, right, bottom (exclusive).
inline Rect InkBounds(const QImage& image) {
  int left = image.width(), top = image.height(), right = 0, bottom = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsInk(image, x, y)) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
      }
  return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

}  // namespace picture_checks
