/*
 * Turns lines and circles into pen strokes, using the pen state defined here and read by
 * GerberPads too. WriteGerberLine writes one segment when the item matches or the pen is wide
 * enough; otherwise it paints both ends as pads and fills the body with nested outlines, the
 * routine chosen by the line's direction. Circles go point by point through WriteCountedPoint
 * instead, so they must reset the modal coordinates afterwards. The fill loops stop once
 * gPlotOutputFailed is set.
 */
#include "photoplot/gerber/GerberShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "board/shell/designs/DesignBounds.h"
#include "photoplot/gerber/GerberPads.h"
#include "photoplot/gerber/GerberStream.h"
#include "platform/draw/Geometry.h"

int16_t gPenSize = 10;
int16_t gPenHalf = 5;
int16_t gPenStep = 5;
bool gElementMatches = false;

namespace {

int16_t Clamp(int32_t v) { return int16_t(std::clamp<int32_t>(v, -kGerberCoordinateLimit, kGerberCoordinateLimit)); }

Point Pt(int32_t h, int32_t v) { return Point{Clamp(v), Clamp(h)}; }

// Moves each corner of an outline by its own offset, then writes it.
struct Outline {
  // Corners stay in 32 bits and are clamped only in Write, so a clamped coordinate does not
  // distort later steps.
  int32_t h[4], v[4];
  void Write() const { WriteGerberOutline(Pt(h[0], v[0]), Pt(h[1], v[1]), Pt(h[2], v[2]), Pt(h[3], v[3])); }
};

// The offsets of a circle's points at 0, 15, ..., 90 degrees.
void CircleStepOffset(int32_t r, int32_t dh[7], int32_t dv[7]) {
  int32_t c15 = r * 3 / 50 + r * 9 / 10, s15 = r / 20 + r / 5;
  int32_t c30 = r * 7 / 100 + r * 4 / 5, s30 = r / 2;
  int32_t c45 = r * 7 / 10 + r / 100;
  const int32_t h[7] = {r, c15, c30, c45, s30, s15, 0};
  const int32_t v[7] = {0, s15, s30, c45, c30, c15, r};
  for (int i = 0; i < 7; ++i) dh[i] = h[i], dv[i] = v[i];
}

// One point of a circle: both coordinates always, a draw or a move; the
// circle's own column count breaks its lines.
void WriteCirclePoint(bool draw, Point centre, int32_t dh, int32_t dv, int16_t* column) {
  WriteCountedPoint(Pt(centre.h + dh, centre.v + dv), draw, column);
}

}  // namespace

void WriteCountedPoint(Point point, bool draw, int16_t* column) {
  DesignToGerberPoint(&point);
  char text[40];
  char* end = PutGerberXY(text, point);
  const std::string_view code = draw ? "D01*" : "D02*\r\n";
  end = std::copy(code.begin(), code.end(), end);
  *column = int16_t(*column + int16_t(end - text));
  // The break follows a complete record, so a line may pass 64 characters but no coordinate is
  // split.
  if (*column >= 64) {
    *end++ = '\r';
    *end++ = '\n';
    *column = 0;
  }
  PutGerberRecord(std::string_view(text, size_t(end - text)));
}

void SetPenFromSize(int16_t size) {
  // The floor of 2 keeps gPenStep at 1 or more, which the painting loops divide by.
  gPenSize = std::max<int16_t>(size, 2);
  gPenHalf = gPenStep = std::max<int16_t>(int16_t(gPenSize / 2), 1);
}

void WriteGerberLine(Point start, Point delta, int16_t w) {
  if (delta.h == 0 && delta.v == 0) return;
  Point end = Pt(int32_t(start.h) + delta.h, int32_t(start.v) + delta.v);
  if (gElementMatches || w <= gPenSize) {
    WriteGerberSegment(start, end);
    return;
  }
  // gElementMatches is false from here on, so the pad calls paint the line's ends instead of
  // flashing them.
  if (w <= 20) {
    PaintSquarePad(start, w, 0);
    PaintSquarePad(end, w, 0);
  } else {
    PaintRoundPad(start, w, 0);
    PaintRoundPad(end, w, 0);
  }
  int16_t half = int16_t(w / 2);
  if (delta.v == 0)
    PaintHorizontalLine(half, start, end);
  else if (delta.h == 0)
    PaintVerticalLine(half, start, end);
  else
    PaintDiagonalLine(half, start, end, delta);
}

void WriteLineBetween(Point from, Point to, int16_t width) {
  WriteGerberLine(from, Point{int16_t(to.v - from.v), int16_t(to.h - from.h)}, width);
}

void PaintHorizontalLine(int16_t half, Point start, Point end) {
  Outline o{
      {start.h + gPenHalf, end.h - gPenHalf, end.h - gPenHalf, start.h + gPenHalf},
      {start.v + half - gPenHalf, start.v + half - gPenHalf, start.v - half + gPenHalf, start.v - half + gPenHalf}};
  o.Write();
  // The first outline lies half - gPenHalf from the axis; up to this width its strokes already
  // meet there.
  if (half <= gPenSize) return;
  // Every corner a step towards the middle in both coordinates.
  const int32_t sh[4] = {1, -1, -1, 1}, sv[4] = {-1, -1, 1, 1};
  // Starts at 2 because one outline is already written. Half 30 with a pen of 10 puts that one at
  // 25, and i from 2 to 6 adds 20, 15, 10, 5 and 0.
  for (int32_t i = 2; i <= half / gPenStep && !gPlotOutputFailed; ++i) {
    for (int c = 0; c < 4; ++c) o.h[c] += sh[c] * gPenStep, o.v[c] += sv[c] * gPenStep;
    o.Write();
  }
}

void PaintVerticalLine(int16_t half, Point start, Point end) {
  Outline o{
      {start.h + half - gPenHalf, start.h + half - gPenHalf, start.h - half + gPenHalf, start.h - half + gPenHalf},
      {start.v + gPenHalf, end.v - gPenHalf, end.v - gPenHalf, start.v + gPenHalf}};
  o.Write();
  if (half <= gPenSize) return;
  // The corners run along one side and back along the other, unlike the horizontal case, so the
  // signs differ.
  const int32_t sh[4] = {-1, -1, 1, 1}, sv[4] = {1, -1, -1, 1};
  for (int32_t i = 2; i <= half / gPenStep && !gPlotOutputFailed; ++i) {
    for (int c = 0; c < 4; ++c) o.h[c] += sh[c] * gPenStep, o.v[c] += sv[c] * gPenStep;
    o.Write();
  }
}

void PaintDiagonalLine(int16_t half, Point start, Point end, Point delta) {
  int16_t k = int16_t(std::max((std::abs(delta.v) + std::abs(delta.h)) / 2, 1));
  // PtToAngle measures relative to the rectangle's shape, so it must be a square centred on start
  // to give the true angle, in whole degrees.
  Rect square{int16_t(start.v - k), int16_t(start.h - k), int16_t(start.v + k), int16_t(start.h + k)};
  int16_t angle = 0;
  PtToAngle(&square, end, &angle);
  double s = std::sin(angle / 57.29583), c = std::cos(angle / 57.29583);
  int32_t r = half - gPenHalf;
  // The angle counts clockwise from vertical, so cosine for h and sine for v point across the
  // line, not along it.
  int32_t oh = int32_t(c * r), ov = int32_t(s * r);
  Outline o{{start.h - oh, end.h - oh, end.h + oh, start.h + oh}, {start.v - ov, end.v - ov, end.v + ov, start.v + ov}};
  o.Write();
  if (half < gPenSize) return;
  int32_t n = std::max(half / gPenStep, 1);
  int32_t mh = int32_t(c * gPenStep), mv = int32_t(s * gPenStep);
  // Both sides move across the line only, so the length stays. At 45 degrees, half 30 and a pen of
  // 10, each offset starts at 17 and six steps of 3 take it to -1, just past the axis.
  for (int32_t i = 0; i < n && !gPlotOutputFailed; ++i) {
    o.h[0] += mh, o.v[0] += mv, o.h[1] += mh, o.v[1] += mv;
    o.h[2] -= mh, o.v[2] -= mv, o.h[3] -= mh, o.v[3] -= mv;
    o.Write();
  }
}

void WriteGerberCircle(Point centre, int16_t radius) {
  if (radius < 1) return;
  int32_t dh[7], dv[7];
  CircleStepOffset(radius, dh, dv);
  int16_t column = 0;
  WriteCirclePoint(false, centre, dh[0], dv[0], &column);
  // The four loops mirror one quarter's offsets and skip the points shared on the axes; with the
  // closing draw they make 24 sides.
  for (int i = 1; i <= 6; ++i) WriteCirclePoint(true, centre, dh[i], dv[i], &column);
  for (int i = 5; i >= 0; --i) WriteCirclePoint(true, centre, -dh[i], dv[i], &column);
  for (int i = 1; i <= 6; ++i) WriteCirclePoint(true, centre, -dh[i], -dv[i], &column);
  for (int i = 5; i >= 1; --i) WriteCirclePoint(true, centre, dh[i], -dv[i], &column);
  WriteCirclePoint(true, centre, dh[0], dv[0], &column);
  // Ends the figure with a move on the starting point, so the last record is not a draw.
  WriteCirclePoint(false, centre, dh[0], dv[0], &column);
  // The records above write both coordinates without the terse bookkeeping:
  // the next record must not leave out a coordinate that the circle moved.
  ResetGerberModalXY();
}
