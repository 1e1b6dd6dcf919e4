/*
 * Holds each drill-marker symbol as a constant list of strokes and plays a list back for one
 * output. DrawMarkerParts gets the kind's list from MarkerSymbolParts, skips parts whose output
 * bits do not match, and passes the rest in list order to the caller's MarkerStrokes, which does
 * the drawing. MarkerSymbolSize and MarkerCornerOffset are plain arithmetic for sizing the
 * symbol's square and placing its corners.
 */
#include "suite/drawing/MarkerSymbols.h"

#include <algorithm>
#include <array>

namespace {

using enum MarkerStroke;
constexpr MarkerCorner kTL = MarkerCorner::kTopLeft, kTR = MarkerCorner::kTopRight, kBL = MarkerCorner::kBottomLeft,
                       kBR = MarkerCorner::kBottomRight;

constexpr MarkerPart All(MarkerStroke stroke) { return MarkerPart{stroke, kMarkerOnAll}; }
constexpr MarkerPart On(uint8_t outputs, MarkerStroke stroke) { return MarkerPart{stroke, outputs}; }
// The two corners only fill the positions before the flags; the last true is encloses. In the
// tables such a part follows the plus or X it surrounds.
constexpr MarkerPart Enclosing(MarkerStroke stroke) { return MarkerPart{stroke, kMarkerOnAll, kTL, kTL, false, true}; }
constexpr MarkerPart LineOn(uint8_t outputs, MarkerCorner from, MarkerCorner to) {
  return MarkerPart{kLine, outputs, from, to};
}
// A line along a circle's square, which the screen draws short.
constexpr MarkerPart CircleLine(MarkerCorner from, MarkerCorner to) {
  return MarkerPart{kLine, kMarkerOnAll, from, to, true};
}

// The pen plot and film bits give 2 | 4 = 6, so the screen's bit 1 finds no match and draws no
// dot.
constexpr MarkerPart kPlotDot = On(kMarkerOnPlots, kDot);

constexpr MarkerPart k1[] = {All(kX)};
constexpr MarkerPart k2[] = {All(kFrame), All(kDot)};
constexpr MarkerPart k3[] = {All(kTriangleUp), All(kDot)};
constexpr MarkerPart k4[] = {All(kCircle), All(kDot)};
constexpr MarkerPart k5[] = {All(kDiamond), All(kDot)};
constexpr MarkerPart k6[] = {All(kHexagon), All(kDot)};
constexpr MarkerPart k7[] = {All(kPlus), Enclosing(kFrame)};
constexpr MarkerPart k8[] = {All(kPlus), Enclosing(kCircle)};
constexpr MarkerPart k9[] = {kPlotDot, All(kCircle), CircleLine(kTL, kTR)};
constexpr MarkerPart k10[] = {All(kDiamond), All(kPlus)};
constexpr MarkerPart k11[] = {All(kHexagon), All(kPlus)};
constexpr MarkerPart k12[] = {All(kX), Enclosing(kFrame)};
constexpr MarkerPart k13[] = {All(kX), Enclosing(kCircle)};
constexpr MarkerPart k14[] = {kPlotDot, All(kCircle), CircleLine(kTL, kTR), CircleLine(kBL, kBR)};
constexpr MarkerPart k15[] = {All(kDiamond), All(kDot), All(kHalfX)};
// The right side runs down on the pen plot and up elsewhere; the bottom of
// 17 runs right to left except on the film.
constexpr MarkerPart k16[] = {All(kX), LineOn(kMarkerOnAll, kTL, kBL), LineOn(kMarkerOnPenPlot, kTR, kBR),
                              LineOn(kMarkerOnScreen | kMarkerOnGerber, kBR, kTR)};
// The pen plot's right side ends at kBR, where its bottom line starts. The film draws the right
// side up from kBR, then the bottom from kBL to kBR.
constexpr MarkerPart k17[] = {All(kX),
                              LineOn(kMarkerOnAll, kTL, kBL),
                              LineOn(kMarkerOnPenPlot, kTR, kBR),
                              LineOn(kMarkerOnScreen | kMarkerOnGerber, kBR, kTR),
                              LineOn(kMarkerOnScreen | kMarkerOnPenPlot, kBR, kBL),
                              LineOn(kMarkerOnGerber, kBL, kBR)};
// The pen plot dots first, the film last; the screen draws the circle
// before the frame and no dot.
constexpr MarkerPart k18[] = {On(kMarkerOnPenPlot, kDot), On(kMarkerOnScreen, kCircle), All(kFrame),
                              On(kMarkerOnPlots, kCircle), On(kMarkerOnGerber, kDot)};
constexpr MarkerPart k19[] = {All(kFrame), LineOn(kMarkerOnAll, kTL, kBR)};
constexpr MarkerPart k20[] = {All(kCircle), CircleLine(kTL, kBR)};
constexpr MarkerPart k21[] = {All(kTriangleUp), All(kTriangleDown), kPlotDot};

// The position is the kind less one, so the order matters: a symbol inserted in between would
// renumber the kinds after it.
constexpr std::array<std::span<const MarkerPart>, kMarkerSymbolKinds> kSymbols = {
    k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14, k15, k16, k17, k18, k19, k20, k21};

}  // namespace

// Kinds 1 and 21 give kSymbols[0] and kSymbols[20]; 0, 22 and negative kinds give an empty span,
// for which DrawMarkerParts draws nothing.
std::span<const MarkerPart> MarkerSymbolParts(int16_t kind) {
  if (kind < 1 || kind > kMarkerSymbolKinds) return {};
  return kSymbols[size_t(kind - 1)];
}

void DrawMarkerParts(int16_t kind, uint8_t output, MarkerStrokes& strokes) {
  for (const MarkerPart& part : MarkerSymbolParts(kind)) {
    if (!(part.outputs & output)) continue;
    switch (part.stroke) {
      case kDot:
        strokes.Dot();
        break;
      case kX:
        strokes.X();
        break;
      case kHalfX:
        strokes.HalfX();
        break;
      case kPlus:
        strokes.Plus();
        break;
      case kTriangleUp:
        strokes.Triangle(1);
        break;
      case kTriangleDown:
        strokes.Triangle(-1);
        break;
      case kHexagon:
        strokes.Hexagon();
        break;
      case kDiamond:
        strokes.Diamond();
        break;
      case kCircle:
        // Circle, Frame and Line get the whole part, since its corners and flags can change how an
        // output draws them.
        strokes.Circle(part);
        break;
      case kFrame:
        strokes.Frame(part);
        break;
      case kLine:
        strokes.Line(part);
        break;
    }
  }
}

// With limit 5, a size of 3 becomes 5, 5 and 3 under modes 1, 2 and 0, and a size of 8 becomes 5,
// 8 and 8.
int32_t MarkerSymbolSize(int32_t size, int16_t mode, int32_t limit) {
  if (mode == 1) return limit;
  if (mode == 2) return std::max(size, limit);
  return size;
}

// v grows downwards: with r 5, kTopRight gives {5, -5} and kBottomLeft {-5, 5}.
MarkerOffset MarkerCornerOffset(MarkerCorner corner, int32_t r) {
  const bool right = corner == MarkerCorner::kTopRight || corner == MarkerCorner::kBottomRight;
  const bool bottom = corner == MarkerCorner::kBottomLeft || corner == MarkerCorner::kBottomRight;
  return MarkerOffset{right ? r : -r, bottom ? r : -r};
}
