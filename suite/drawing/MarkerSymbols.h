// The drill-chart marker symbols (the 21 kinds of a marker element) as lists
// of basic strokes about the marker's point. The screen, the pen plot and the
// Gerber film each draw a stroke in their own way (pixels and QuickDraw
// frames, plotter commands, Gerber records), but they all walk these lists,
// so a symbol is defined once. Not every output draws every part: the screen
// draws no centre dot in some symbols, and where the outputs draw a part in
// another order or a line the other way round, the list holds it once per
// order or direction, each marked with the outputs that draw it so.
//
//   struct FilmStrokes : MarkerStrokes { void Dot() override { ... } ... };
//   FilmStrokes strokes{point, std::max<int32_t>(MarkerSymbolSize(size, mode, limit), 5)};
//   DrawMarkerParts(kind, kMarkerOnGerber, strokes);
#pragma once

#include <cstdint>
#include <span>

// Symbol kinds 1..kMarkerSymbolKinds have parts; every other kind is drawn
// by each output as its drill code (or pin mark on the screen).
constexpr int16_t kMarkerSymbolKinds = 21;

enum class MarkerStroke : uint8_t {
  kDot,           // the centre dot
  kX,             // the two diagonals of the symbol's square
  kHalfX,         // the X of a symbol of half the size
  kPlus,          // an upright cross as wide and high as the symbol
  kTriangleUp,    // the upright triangle
  kTriangleDown,  // the inverted one
  kHexagon,
  kDiamond,  // the square's side midpoints joined
  kCircle,   // the circle in the symbol's square
  kFrame,    // the symbol's square framed
  kLine,     // a line from one corner of the symbol's square to another
};

enum class MarkerCorner : uint8_t { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

// The outputs a part is drawn by, as bits.
enum : uint8_t {
  kMarkerOnScreen = 1,
  kMarkerOnPenPlot = 2,
  kMarkerOnGerber = 4,
  kMarkerOnPlots = kMarkerOnPenPlot | kMarkerOnGerber,
  kMarkerOnAll = kMarkerOnScreen | kMarkerOnPlots,
};

struct MarkerPart {
  MarkerStroke stroke;
  uint8_t outputs;
  // A line runs from one corner to the other.
  MarkerCorner from = MarkerCorner::kTopLeft;
  MarkerCorner to = MarkerCorner::kTopLeft;
  // The screen draws this line 2 units short of the far corner: it stays
  // inside the circle's square, which the screen frames 2 units larger.
  bool shortOnScreen = false;
  // A frame or circle round the plus or X before it; the screen leaves its
  // square as the drawn area.
  bool encloses = false;
};

// The parts of a symbol kind in the order drawn; none for another kind.
std::span<const MarkerPart> MarkerSymbolParts(int16_t kind);

// How one output draws each basic stroke about the marker's point.
class MarkerStrokes {
 public:
  virtual ~MarkerStrokes() = default;
  virtual void Dot() = 0;
  virtual void X() = 0;
  virtual void HalfX() = 0;
  virtual void Plus() = 0;
  virtual void Triangle(int32_t direction) = 0;  // 1 upright, -1 inverted
  virtual void Hexagon() = 0;
  virtual void Diamond() = 0;
  virtual void Circle(const MarkerPart& part) = 0;
  virtual void Frame(const MarkerPart& part) = 0;
  virtual void Line(const MarkerPart& part) = 0;
};
// Draws the parts of the kind that the output draws, in order.
void DrawMarkerParts(int16_t kind, uint8_t output, MarkerStrokes& strokes);

// The size a marker of the design is drawn at, by the design's drill-symbol
// rule: mode 1 always the limit, mode 2 at least the limit, any other mode
// the marker's own size. Each output then raises it to its minimum.
int32_t MarkerSymbolSize(int32_t size, int16_t mode, int32_t limit);

// A corner of the square of half-side r about the point, as offsets.
struct MarkerOffset {
  int32_t h, v;
};
MarkerOffset MarkerCornerOffset(MarkerCorner corner, int32_t r);
