#include "photoplot/shapes/GerberText.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "photoplot/gerber/GerberShapes.h"
#include "photoplot/gerber/GerberStream.h"
#include "suite/drawing/StrokeText.h"

namespace {

int16_t Clamp(int32_t v) { return int16_t(std::clamp<int32_t>(v, -kGerberCoordinateLimit, kGerberCoordinateLimit)); }

// One point of a glyph, both coordinates always, on a line of its own.
void WriteGlyphPoint(Point p, bool draw) {
  DesignToGerberPoint(&p);
  char text[40];
  char* end = PutGerberXY(text, p);
  const std::string_view code = draw ? "D01*\r\n" : "D02*\r\n";
  end = std::copy(code.begin(), code.end(), end);
  PutGerberRecord(std::string_view(text, size_t(end - text)));
}

}  // namespace

void WriteStrokeCharacter(Point* pen, int16_t divisor, int16_t height, int16_t rotation, uint8_t character,
                          bool mirrored) {
  const StrokeDirections directions = StrokeTextDirections(rotation, mirrored);
  const int32_t sx = directions.along, sy = directions.up;
  const StrokeGlyph& glyph = StrokeGlyphOf(character);
  const int32_t h = height, d = std::max<int16_t>(divisor, 1);
  const bool across = directions.across;
  // Heights count from the bottom of the font's grid (v = 0), which lies on
  // the start point as on the screen: descenders stay inside the text's bounds.
  auto at = [&](const StrokeGlyphEntry& e) {
    int32_t along = sx * std::abs(int32_t(e.h) * h / d);
    int32_t up = int32_t(e.v) * h * sy / 12;
    if (!across) return Point{Clamp(pen->v - up), Clamp(pen->h + along)};
    return Point{Clamp(pen->v - along), Clamp(pen->h + up)};
  };
  // The first entry is always written, even when it ends the glyph (the
  // space); the entries after an end entry are never drawn.
  int32_t k = 0;
  WriteGlyphPoint(at(glyph[0]), glyph[0].h >= 0);
  if (glyph[0].h != kStrokeEndH) {
    const int32_t n = StrokeGlyphLength(glyph);
    for (k = 1; k < n && !gPlotOutputFailed; ++k) WriteGlyphPoint(at(glyph[k]), glyph[k].h >= 0);
  }
  StrokeGlyphEntry end = k < kStrokeGlyphEntries ? glyph[k] : glyph[kStrokeGlyphEntries - 1];
  if (end.h != kStrokeEndH) end = StrokeGlyphEntry{kStrokeEndV, kStrokeEndH};
  Point next = at(end);
  if (across)
    pen->v = next.v;
  else
    pen->h = next.h;
  WriteGlyphPoint(next, false);
}

void WriteGerberText(Point start, Point topLeft, Point bottomRight, int16_t rotation, bool stacked, bool mirrored,
                     bool bold, bool singlePenPass, int16_t stackStep, std::string_view text) {
  if (text.empty()) return;
  int32_t passes = (bold && !singlePenPass) ? 2 : 1;
  const int32_t n = std::max<int32_t>(int32_t(text.size()), 1);
  const int32_t top = topLeft.v, left = topLeft.h, bottom = bottomRight.v, right = bottomRight.h;
  for (int32_t pass = 0; pass < passes && !gPlotOutputFailed; ++pass) {
    int32_t h, w;
    if (rotation == 90 || rotation == 270) {
      h = right - left;
      w = bottom - top - 2;
    } else if (stacked) {
      h = (bottom - top) / n;
      w = right - left - 4;
    } else {
      h = bottom - top;
      w = right - left - 2;
    }
    if (!stacked) w /= n;
    w = std::max<int32_t>(w, 1);
    int32_t d = std::max<int32_t>(h * 10 / w, 1);
    Point pen = start;
    for (size_t i = 0; i < text.size() && !gPlotOutputFailed; ++i) {
      if (stacked && i > 0) pen = Point{Clamp(pen.v + stackStep), start.h};
      WriteStrokeCharacter(&pen, int16_t(std::min<int32_t>(d, 32767)), Clamp(h), rotation, uint8_t(text[i]), mirrored);
    }
    start = Point{Clamp(start.v + gPenStep), Clamp(start.h + gPenStep)};
  }
  ResetGerberModalXY();
}
