/*
 * Turns a drill marker into film output: strokes, a flashed dot, a circle or a square border.
 * WriteMarkerSymbol fixes the size, packs point, size and half size into one Marker and passes a
 * FilmStrokes to DrawMarkerParts, whose calls come back to the small shape functions here. A kind
 * outside the known range becomes a plus with a letter or number beside it instead. Shapes are
 * computed in 32 bits and narrowed to film coordinates only when a Point is made.
 */
#include "photoplot/shapes/GerberMarkers.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "photoplot/gerber/GerberShapes.h"
#include "photoplot/gerber/GerberStream.h"
#include "photoplot/shapes/GerberFigures.h"
#include "photoplot/shapes/GerberText.h"
#include "suite/drawing/MarkerSymbols.h"
#include "suite/text/StrokeFont.h"

namespace {

constexpr int16_t kStrokeWidth = 5;

// Pins an overshooting value to the coordinate limit, so that narrowing to 16 bits cannot wrap it
// to the far side of the film.
int16_t Clamp(int32_t v) { return int16_t(std::clamp<int32_t>(v, -kGerberCoordinateLimit, kGerberCoordinateLimit)); }
// Takes h first, while Point stores v first; the swap here is intended.
Point Pt(int32_t h, int32_t v) { return Point{Clamp(v), Clamp(h)}; }

// The symbol's square about the point: top, left, bottom, right.
struct Box {
  int32_t top, left, bottom, right;
};

// The symbol being written: the point, its size and half of it.
struct Marker {
  int32_t h, v, s, r;
};

void Line(int32_t h1, int32_t v1, int32_t h2, int32_t v2) { WriteLineBetween(Pt(h1, v1), Pt(h2, v2), kStrokeWidth); }

// Lines through a list of points, (h, v) pairs.
void Polyline(std::initializer_list<std::pair<int32_t, int32_t>> points) {
  const std::pair<int32_t, int32_t>* previous = nullptr;
  for (const auto& p : points) {
    // Once output has failed the remaining segments are skipped. A list of fewer than two points
    // writes nothing.
    if (previous && !gPlotOutputFailed) Line(previous->first, previous->second, p.first, p.second);
    previous = &p;
  }
}

void Dot(const Marker& m) { WriteGerberFlash(Pt(m.h, m.v)); }

// The far ends are start plus size, not centre plus half, so an odd size keeps its full length:
// size 25 runs from -12 to +13.
void Plus(const Marker& m) {
  int32_t h = m.s / 2;
  Line(m.h, m.v - h, m.h, m.v - h + m.s);
  Line(m.h - h, m.v, m.h - h + m.s, m.v);
}

void Cross(const Marker& m, int32_t r) {
  Line(m.h - r, m.v - r, m.h + r, m.v + r);
  Line(m.h + r, m.v - r, m.h - r, m.v + r);
}

// The sign of direction flips the figure about the point. Size 20 with direction 1 gives a = 10
// and b = 18: apex at y - 10, base at y + 8 from x - 10 to x + 10. With -1 the apex is at y + 10
// and the base at y - 8.
void Triangle(const Marker& m, int32_t direction) {
  int32_t t = m.s * direction;
  int32_t a = t / 2, b = t * 9 / 10;
  if (std::abs(a) < 3) a = 3 * direction;
  if (std::abs(b) < 2) b = 2 * direction;
  const int32_t x = m.h, y = m.v;
  Polyline({{x, y - a}, {x - a, y - a + b}, {x - a + t, y - a + b}, {x - 2 * a + t, y - a}});
}

// Size 40 gives R = 20 and q = 10: tips at y - 20 and y + 20, upright sides at x - 20 and x + 20
// between y - 10 and y + 10.
void Hexagon(const Marker& m) {
  int32_t R = std::max<int32_t>(m.s / 2, 2), q = std::max<int32_t>((m.s / 2) / 2, 1);
  const int32_t x = m.h, y = m.v;
  Polyline(
      {{x, y - R}, {x - R, y - R + q}, {x - R, y + q}, {x, y + 2 * q}, {x + R, y + q}, {x + R, y + q - R}, {x, y - R}});
}

void Diamond(const Marker& m) {
  const int32_t x = m.h, y = m.v, r = m.r;
  Polyline({{x, y - r}, {x - r, y}, {x, y + r}, {x + r, y}, {x, y - r}});
}

void Circle(const Marker& m) { WriteGerberCircle(Pt(m.h, m.v), Clamp(m.r)); }

// A square border 5 wide on the box, as big as the marker.
void Frame(const Marker& m, const Box& b) { PaintRectangle(Pt(b.left, b.top), Pt(m.s, m.s), kStrokeWidth, false); }

Box Square(const Marker& m) { return Box{m.v - m.r, m.h - m.r, m.v + m.r, m.h + m.r}; }

void CornerLine(const Marker& m, MarkerCorner from, MarkerCorner to) {
  const MarkerOffset a = MarkerCornerOffset(from, m.r), b = MarkerCornerOffset(to, m.r);
  Line(m.h + a.h, m.v + a.v, m.h + b.h, m.v + b.v);
}

// The film's strokes: lines 5 wide, flashed dots, 24-sided circles.
struct FilmStrokes : MarkerStrokes {
  explicit FilmStrokes(const Marker& marker) : m(marker) {}
  // The :: is needed in these overrides, since the member of the same name hides the free
  // function.
  void Dot() override { ::Dot(m); }
  void X() override { Cross(m, m.r); }
  void HalfX() override {
    // The arms reach a quarter of the size: size 40 gives a cross from -10 to +10.
    const int32_t half = std::max<int32_t>(m.s / 2, 1);
    Cross(m, std::max<int32_t>(half / 2, 1));
  }
  void Plus() override { ::Plus(m); }
  void Triangle(int32_t direction) override { ::Triangle(m, direction); }
  void Hexagon() override { ::Hexagon(m); }
  void Diamond() override { ::Diamond(m); }
  void Circle(const MarkerPart&) override { ::Circle(m); }
  void Frame(const MarkerPart&) override { ::Frame(m, Square(m)); }
  void Line(const MarkerPart& part) override { CornerLine(m, part.from, part.to); }
  const Marker m;
};

// Without a current design the size is used as given. The floor of 5 applies either way.
int16_t MarkerSize(int16_t size) {
  int32_t s = size;
  if (const DesignRecord* d = gCurrentDesign) s = MarkerSymbolSize(s, d->drillSymbolMode, d->drillSymbolSizeLimit);
  return int16_t(std::max<int32_t>(s, 5));
}

}  // namespace

void WriteMarkerSymbol(Point point, int16_t size, int16_t kind) {
  const int32_t s = MarkerSize(size);
  if (kind < 1 || kind > kMarkerSymbolKinds) {
    WriteMarkerCrossLabel(point, int16_t(s));
    return;
  }
  const Marker m{point.h, point.v, s, std::max<int32_t>(s / 2, 1)};
  FilmStrokes strokes(m);
  DrawMarkerParts(kind, kMarkerOnGerber, strokes);
}

void WriteMarkerCrossLabel(Point point, int16_t size) {
  if (size <= 0) return;
  const Marker m{point.h, point.v, size, std::max<int32_t>(size / 2, 1)};
  Plus(m);
  std::string label = "   ";
  char letter = 0;
  // There is no early exit, so the last matching entry decides the letter.
  for (const DrillSymbolLetter& entry : gDrillSymbolLetters)
    if (entry.holeSize == size && entry.holeSize != 0 && entry.letter) letter = char(entry.letter);
  // A letter replaces the first of three blanks, so the label stays three characters long; a size
  // without a letter is written in decimal digits.
  if (letter)
    label[0] = letter;
  else
    label = std::to_string(size);
  Point start = Pt(point.h + 10, point.v + size / 2);
  // The text box allows 50 per character and 90 across: the label "40" at h 1000, v 2000 runs from
  // (1010, 2020) to (1110, 2110).
  Point corner = Pt(point.h + 10 + 50 * int32_t(label.size()), point.v + size / 2 + 90);
  WriteGerberText(start, start, corner, 0, false, false, false, true, 0, label);
}
