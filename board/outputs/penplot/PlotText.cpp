/*
 * Turns texts and drill marks into pen moves. PlotText works out one character cell from the
 * text's bounds and passes each character to PlotStrokeChar, which moves the running point on to
 * the next cell. PlotMarker settles the symbol size, then DrawMarkerParts calls back into
 * PenStrokes for a known kind; other kinds go to PlotDrillCode, which returns to PlotText for the
 * label. The text loops end early once gPlotOutputFailed is set.
 */
#include "board/outputs/penplot/PlotText.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "board/editing/drawing/ElementDrawing.h"
#include "board/outputs/penplot/PlotShapes.h"
#include "board/outputs/penplot/PlotterSettings.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "platform/core/Coordinates.h"
#include "suite/drawing/MarkerSymbols.h"
#include "suite/drawing/StrokeText.h"

namespace {

int32_t R() { return PlotRatio(); }

}  // namespace

void PlotStrokeChar(int32_t* x, int32_t* y, int32_t aspect, int32_t ch, int16_t rotation, uint8_t character,
                    bool mirrored) {
  const StrokeDirections directions = StrokeTextDirections(rotation, mirrored);
  const int32_t sx = directions.along, sy = directions.up;
  const StrokeGlyph& glyph = StrokeGlyphOf(character);  // a space outside the font
  const bool across = directions.across;
  auto at = [&](const StrokeGlyphEntry& entry) {
    // The sign of h is only the pen flag used in the loop below, so the distance takes its
    // absolute value. A cell 200 high and 100 wide has aspect 20, and h = 10 then gives 10 * 200 /
    // 20 = 100, one full cell.
    const int32_t along = sx * std::abs(entry.h * ch / aspect);
    // v = 4 lies on the baseline and 12 units make the cell height, so v = 16 is ch above it and v
    // below 4 hangs under the line.
    const int32_t up = ((entry.v - 4) * ch * sy) / 12;
    return across ? PlotPt{*x + up, *y - along} : PlotPt{*x + along, *y - up};
  };
  const int32_t n = StrokeGlyphLength(glyph);
  int32_t k = 0;
  for (; k < n && !gPlotOutputFailed; ++k) PlotScaledPoint(at(glyph[k]), glyph[k].h >= 0);
  // After a full loop k points to the entry behind the last stroke, whose position is the start of
  // the next character. The minimum keeps the index inside a glyph that uses every entry. Only the
  // writing axis is stored back, so a rise in that entry does not add up over a text.
  const PlotPt end = at(glyph[std::min(k, kStrokeGlyphEntries - 1)]);
  if (across)
    *y = end.v;
  else
    *x = end.h;
  PlotScaledPoint(end, false);
}

void PlotText(PlotPt anchor, const PlotRect& b, int32_t, int16_t rotation, bool stacked, bool mirrored, bool bold,
              bool singlePass, int32_t height, std::string_view text) {
  if (text.empty()) return;
  int32_t x0 = R() * anchor.h, y0 = R() * anchor.v;
  const int32_t lineHeight = height * R();
  // With a pen 14 wide and a ratio of 2, plain text gets 30 / 14 = 2 passes and bold text 60 / 14
  // = 4. A wide pen can give 0, which the next line raises to 1. penWidth must not be zero here.
  int32_t passes = (bold ? 30 * R() : 15 * R()) / gPlotterSettings.penWidth;
  if (singlePass || passes < 1) passes = 1;
  const int32_t n = std::max<int32_t>(int32_t(text.size()), 1);
  for (int32_t pass = 0; pass < passes && !gPlotOutputFailed; ++pass) {
    int32_t ch, cw;
    // Text on its side runs along the height of the box, so height and width change places.
    if (rotation == 90 || rotation == 270) {
      ch = (b.right - b.left) * R();
      cw = (b.bottom - b.top - 2) * R();
    } else if (stacked) {
      ch = ((b.bottom - b.top) / n) * R();
      cw = (b.right - b.left - 4) * R();
    } else {
      ch = (b.bottom - b.top) * R();
      cw = (b.right - b.left - 2) * R();
    }
    // Stacked characters each keep the full width; in a line they share it. A box 102 wide and 50
    // high at ratio 2 with four characters gives cw = 200 / 4 = 50, ch = 100 and an aspect of 20.
    if (!stacked) cw /= n;
    // cw and aspect are both kept at 1 or more because they are divisors, cw on the next line and
    // aspect in PlotStrokeChar.
    cw = std::max<int32_t>(cw, 1);
    const int32_t aspect = std::max<int32_t>(ch * 10 / cw, 1);
    int32_t x = x0, y = y0;
    for (size_t i = 0; i < text.size() && !gPlotOutputFailed; ++i) {
      // PlotStrokeChar has moved x past the last glyph, so it must go back to the start of this
      // pass.
      if (stacked && i > 0) {
        x = x0;
        y += lineHeight;
      }
      PlotStrokeChar(&x, &y, aspect, ch, rotation, uint8_t(text[i]), mirrored);
    }
    // strokeStep is added without R() because x0 and y0 are already in plot units. Each pass lies
    // diagonally beside the one before.
    x0 += gPlotterSettings.strokeStep;
    y0 += gPlotterSettings.strokeStep;
  }
}

// ---- Markers --------------------------------------------------------------------

namespace {

// PlotRect takes top, left, bottom, right, so y comes before x.
PlotRect BoxAbout(int32_t x, int32_t y, int32_t r) { return PlotRect{y - r, x - r, y + r, x + r}; }

// A stroke of straight lines, ending with the pen lifted.
void Path(std::initializer_list<PlotPt> points) {
  bool first = true;
  for (PlotPt p : points) {
    PlotPoint(p, !first);
    first = false;
  }
  SetPlotPen(false);
}

struct Marker {
  int32_t x, y, size, r;
};

void Dot(const Marker& m) {
  PlotPoint({m.x, m.y}, false);
  SetPlotPen(true);
  SetPlotPen(false);
}

// The far ends are the start plus size, not the centre plus h, so an odd size keeps its full
// length: size 5 runs from -2 to +3.
void Plus(const Marker& m) {
  const int32_t h = m.size / 2;
  PlotPoint({m.x, m.y - h}, false);
  PlotPoint({m.x, m.y - h + m.size}, true);
  PlotPoint({m.x - h, m.y}, false);
  PlotPoint({m.x - h + m.size, m.y}, true);
  SetPlotPen(false);
}

void Cross(const Marker& m, int32_t r) {
  PlotPoint({m.x - r, m.y - r}, false);
  PlotPoint({m.x + r, m.y + r}, true);
  PlotPoint({m.x + r, m.y - r}, false);
  PlotPoint({m.x - r, m.y + r}, true);
  SetPlotPen(false);
}

// upright multiplies every extent, the minimums included, so a negative value turns the figure
// over. Size 20 with upright 1 runs through (0, -10), (-10, 8), (10, 8) and back to the start.
void Triangle(const Marker& m, int32_t upright) {
  const int32_t t = m.size * upright;
  int32_t h = t / 2, u = t * 9 / 10;
  if (std::abs(h) < 3) h = 3 * upright;
  if (std::abs(u) < 2) u = 2 * upright;
  Path({{m.x, m.y - h}, {m.x - h, m.y - h + u}, {m.x - h + t, m.y - h + u}, {m.x - 2 * h + t, m.y - h}});
}

// Size 20 gives r = 10 and q = 5, with corners at (0, -10), (-10, -5), (-10, 5), (0, 10) and their
// mirror images.
void Hexagon(const Marker& m) {
  const int32_t r = std::max<int32_t>(m.size / 2, 2), q = std::max<int32_t>((m.size / 2) / 2, 1);
  Path({{m.x, m.y - r},
        {m.x - r, m.y - r + q},
        {m.x - r, m.y + q},
        {m.x, m.y + 2 * q},
        {m.x + r, m.y + q},
        {m.x + r, m.y + q - r},
        {m.x, m.y - r}});
}

void Diamond(const Marker& m) {
  Path({{m.x, m.y - m.r}, {m.x - m.r, m.y}, {m.x, m.y + m.r}, {m.x + m.r, m.y}, {m.x, m.y - m.r}});
}

// The centre is passed unscaled, but the radius is multiplied by R().
void Circle(const Marker& m) { PlotCircle({m.x, m.y}, R() * m.r); }

// A square border of width 5 with its top-left corner at the box's.
void Frame(const Marker& m, const PlotRect& box) { PlotRectangle({box.left, box.top}, {m.size, m.size}, 5, false); }

PlotPt Corner(const Marker& m, MarkerCorner corner) {
  const MarkerOffset offset = MarkerCornerOffset(corner, m.r);
  return PlotPt{m.x + offset.h, m.y + offset.v};
}

// The pen plot's strokes: moves and draws of the pen, circles and frames of
// the plot shapes.
struct PenStrokes : MarkerStrokes {
  explicit PenStrokes(const Marker& marker) : m(marker) {}
  // The members hide the free functions of the same name, so the calls need the leading ::.
  void Dot() override { ::Dot(m); }
  void X() override { Cross(m, m.r); }
  void HalfX() override { Cross(m, std::max<int32_t>((m.size / 2) / 2, 1)); }
  void Plus() override { ::Plus(m); }
  void Triangle(int32_t upright) override { ::Triangle(m, upright); }
  void Hexagon() override { ::Hexagon(m); }
  void Diamond() override { ::Diamond(m); }
  void Circle(const MarkerPart&) override { ::Circle(m); }
  void Frame(const MarkerPart&) override { ::Frame(m, BoxAbout(m.x, m.y, m.r)); }
  void Line(const MarkerPart& part) override { Path({Corner(m, part.from), Corner(m, part.to)}); }
  const Marker m;
};

}  // namespace

void PlotMarker(PlotPt point, int32_t size, int32_t, int16_t kind) {
  // The code names the drill itself, whatever size the symbol is drawn at.
  const int32_t drill = size;
  // Without a current design the caller's size stands.
  if (const DesignRecord* design = gCurrentDesign)
    size = MarkerSymbolSize(size, design->drillSymbolMode, design->drillSymbolSizeLimit);
  size = std::max<int32_t>(size, 5);
  if (kind <= 0 || kind > kMarkerSymbolKinds) {
    PlotDrillCode(point, size, drill);
    return;
  }
  const Marker m{point.h, point.v, size, std::max<int32_t>(size / 2, 1)};
  PenStrokes strokes(m);
  DrawMarkerParts(kind, kMarkerOnPenPlot, strokes);
}

void PlotDrillCode(PlotPt point, int32_t size, int32_t code) {
  if (size <= 0) return;
  Plus(Marker{point.h, point.v, size, std::max<int32_t>(size / 2, 1)});
  SetPlotPen(false);
  // The drill's letter in a field of three, or its size in decimal.
  std::string text = "   ";
  if (code != 0) {
    Str255 number;
    PinNumberText(Clamp16(code), number);
    // number is a Pascal string: its length is in byte 0 and the characters follow.
    std::string written(reinterpret_cast<const char*>(number + 1), number[0]);
    // A lone letter takes the first of the three places, while a lone digit replaces the whole
    // text and is one character wide.
    if (written.size() == 1 && !(written[0] >= '0' && written[0] <= '9'))
      text[0] = written[0];
    else
      text = written;
  }
  const PlotPt anchor{point.h + 10, point.v + size / 2};
  // Each character gets 50 of width, so three make 150; at ratio 1 PlotText then uses a cell 148 /
  // 3 = 49 wide.
  const PlotRect bounds{anchor.v, anchor.h, anchor.v + 90, anchor.h + 50 * int32_t(text.size())};
  PlotText(anchor, bounds, 144, 0, false, false, false, true, 144, text);
}
