/*
 * Turns points and radii into HP-GL or DMP text and hands it to WritePlotterCommand, one command
 * at a time, through the shared gPenPlotLineBuffer. A point in design units is offset by the
 * caller, multiplied by the ratio in Scaled, then mirrored and range-checked in PlotCoordinates.
 * Functions that take plot units skip the multiplication, so the two kinds of point must not be
 * mixed. Settings are read afresh on each call, so they must not change between a layer's preamble
 * and its closing.
 */
#include "board/outputs/penplot/PlotLanguage.h"

#include <algorithm>
#include <cstdlib>

#include "board/outputs/penplot/PlotChannel.h"
#include "board/outputs/penplot/PlotterSettings.h"
#include "board/shell/designs/DesignBounds.h"
#include "platform/draw/Geometry.h"

Point gPenPlotOrigin{0, 0};
bool gPlotRangeExceeded = false;

namespace {

constexpr int64_t kPlotterNumberMin = -32768;
constexpr int64_t kPlotterNumberMax = 32767;

// A number as the plotter takes it; one it cannot take stops the plot.
std::string Number(int64_t value) {
  // The digits are returned even when the check fails, so callers need no error path. The text is
  // complete before Write runs, so the flags are already set by then.
  if (value < kPlotterNumberMin || value > kPlotterNumberMax) {
    gPlotRangeExceeded = true;
    gPlotOutputFailed = true;
  }
  return std::to_string(value);
}

PlotPt Scaled(PlotPt p) { return PlotPt{p.h * PlotRatio(), p.v * PlotRatio()}; }

void Write(std::string command) {
  gPenPlotLineBuffer = std::move(command);
  WritePlotterCommand();
}

}  // namespace

int32_t ClampPlotCoordinate(int32_t value) { return std::clamp(value, -kPlotCoordinateLimit, kPlotCoordinateLimit); }

PlotPt OffsetPlotPoint(PlotPt p) {
  // Board points and the origin are 16-bit, so their difference stays within 65535 and the clamp
  // can only act on 32-bit points.
  return PlotPt{ClampPlotCoordinate(p.h - gPenPlotOrigin.h), ClampPlotCoordinate(p.v - gPenPlotOrigin.v)};
}

PlotPt OffsetPlotPoint(Point p) { return OffsetPlotPoint(PlotPt{p.h, p.v}); }

PlotRect OffsetPlotRect(const Rect& r) {
  PlotPt a = OffsetPlotPoint(Point{r.top, r.left}), b = OffsetPlotPoint(Point{r.bottom, r.right});
  return PlotRect{a.v, a.h, b.v, b.h};
}

// Takes plot units, after the ratio: design x 200 at ratio 2 becomes 400 and is written as 31600.
int32_t MirrorPlotX(int32_t x) { return gPlotterSettings.mirrored ? x : kPlotExtent - x; }

int16_t PlotVectorAngle(int32_t dh, int32_t dv) {
  // Halving both keeps the direction and brings long vectors into the
  // square's 16-bit range.
  constexpr int32_t kHalf = 16000;
  // For example (40000, -20000) is halved twice to (10000, -5000).
  while (std::abs(dh) > kHalf || std::abs(dv) > kHalf) {
    dh /= 2;
    dv /= 2;
  }
  Rect square{-kHalf, -kHalf, kHalf, kHalf};
  int16_t angle = 0;
  PtToAngle(&square, Point{int16_t(dv), int16_t(dh)}, &angle);
  return angle;
}

bool PlotIsHpgl() { return IsHpglLanguage(gPlotterSettings.plotterLanguage); }

int32_t PlotRatio() { return gPlotterSettings.outputRatio; }

std::string PlotCoordinates(PlotPt p) { return Number(MirrorPlotX(p.h)) + "," + Number(p.v); }

void PlotScaledPoint(PlotPt p, bool penDown) {
  if (PlotIsHpgl())
    Write(std::string(penDown ? " PD;PA " : " PU;PA ") + PlotCoordinates(p) + ";  ");
  else
    Write(std::string(penDown ? " A D " : " A U ") + PlotCoordinates(p) + "   ");
}

void PlotPoint(PlotPt p, bool penDown) { PlotScaledPoint(Scaled(p), penDown); }

void SetPlotPen(bool penDown) {
  if (PlotIsHpgl())
    Write(penDown ? " PD;" : " PU;");
  else
    Write(penDown ? " D " : " U ");
}

void PlotCircle(PlotPt centre, int32_t radius) {
  if (radius < 1) radius = 1;
  std::string at = PlotCoordinates(Scaled(centre));
  if (PlotIsHpgl())
    Write(" PU;PA" + at + ";CI" + Number(radius) + ",10;   ");
  else
    Write(" A CC " + at + "," + Number(radius) + ",  ");
}

void PlotEllipseDMP(PlotPt centre, int32_t radiusH, int32_t radiusV) {
  Write(" A CE " + PlotCoordinates(Scaled(centre)) + "," + Number(radiusH) + ",0,0," + Number(radiusV) + ",   ");
}

void PlotArcMove(PlotPt p) {
  Write((PlotIsHpgl() ? " PU;PA" : " U A ") + PlotCoordinates(p) + (PlotIsHpgl() ? ";" : ","));
}

void PlotArcDraw(PlotPt p) {
  Write((PlotIsHpgl() ? " PD;PA" : " D A ") + PlotCoordinates(p) + (PlotIsHpgl() ? ";" : ","));
}

void PlotQuadPlotUnits(const PlotPt points[4], bool close) {
  const bool hpgl = PlotIsHpgl();
  static const char* const kHpglPrefixes[] = {" PU;PA ", " PD;PA ", " PD ", " PD ", " PD "};
  static const char* const kDmpPrefixes[] = {" A U ", " A D ", ",", ",", ","};
  const char* separator = hpgl ? ";" : " ";
  std::string command = " ";
  // The first prefix moves with the pen up and the second lowers it; later points rely on the pen
  // and the absolute mode staying as they are. Closing adds a fifth point, where i % 4 returns to
  // the first corner.
  for (int i = 0; i < (close ? 5 : 4); ++i) {
    command += hpgl ? kHpglPrefixes[i] : kDmpPrefixes[i];
    command += PlotCoordinates(points[i % 4]);
    command += separator;
    command += "  ";
  }
  Write(std::move(command));
}

void PlotQuad(PlotPt p1, PlotPt p2, PlotPt p3, PlotPt p4) {
  const PlotPt points[4] = {Scaled(p1), Scaled(p2), Scaled(p3), Scaled(p4)};
  PlotQuadPlotUnits(points, true);
}

void PlotHalfCircleRow(PlotPt start, PlotPt centre, bool vertical, bool secondEnd) {
  std::string s = PlotCoordinates(Scaled(start)), c = PlotCoordinates(Scaled(centre));
  if (vertical) {
    // Mirroring reverses the sense of rotation on paper, so the sweep changes sign to keep the
    // half circle on the pad's outer side. The row starts with a bare PA, so the pen must already
    // be up, as PlotCircle and the previous row leave it.
    const char* sweep = gPlotterSettings.mirrored ? "180;PU;  " : "-180;PU;  ";
    Write(" PA" + s + ";   PD;AA" + c + "," + sweep + " ");
  } else if (!secondEnd) {
    Write(" PA" + s + "; PD; AA" + c + ",180;PU;   ");
  } else {
    Write(" PA" + s + ";   PD;AA" + c + ",180;PU;     ");
  }
}

void WriteLayerPreamble(int16_t pen) {
  const PlotterSettings& s = gPlotterSettings;
  const std::string speed = std::to_string(s.penSpeed);
  if (!PlotIsHpgl()) {
    std::string code(reinterpret_cast<const char*>(s.dmpPaperCode + 1), s.dmpPaperCode[0]);
    Write(" ;: H O A EC1, " + code + " P" + std::to_string(pen) + ", V" + speed + ",  ");
    return;
  }
  Write("\x1b.Y;");
  // IN resets the plotter, so it must precede the pen choice and the IP and SC scaling.
  Write("IN;\x1b.@80;3: VS" + std::to_string(s.penSpeed * 5 / 2) + "; SP " + std::to_string(pen) + ";   ");
  const int32_t* c = s.hardClip;
  // An HP-GL plotter unit is 0.025 mm, 1016 to the inch, hence 1000/1016 = 125/127: a clip width
  // of 10160 gives 10000 mils. A compensation of 50 lowers that to 9950 units over the same paper,
  // which enlarges the plot slightly.
  int64_t w = (int64_t(c[2]) - c[0]) * 125 / 127;
  w -= s.compensationH * w / 10000;
  int64_t h = (int64_t(c[3]) - c[1]) * 125 / 127;
  h -= s.compensationV * h / 10000;
  Write(" IP" + Number(c[0]) + "," + Number(c[1]) + "," + Number(c[2]) + "," + Number(c[3]) + ";  SC0," + Number(w) +
        ",0," + Number(h) + "; ");
}

void WriteLayerClosing() { Write(PlotIsHpgl() ? " SP; " : " H  H "); }
