/*
 * Builds footprints by appending pads, lines and body shapes to the object handed in: leads on a
 * circle, fingers or pads at a fixed step, grid arrays and placeholders. The circle,
 * edge-connector and pad-array code numbers its pads through the shared gPadNumberCounter, which
 * it advances and does not reset, while grid arrays and the pin-list placeholder count pins
 * locally. SetNameValues then leaves three numbers describing the result. Where a circle or grid
 * gets an outline, the bounds are measured from the pads first and written back afterwards, so the
 * outline does not enlarge the object.
 */
#include "board/footprints/generators/ToAndArrayGenerators.h"

#include <algorithm>
#include <cmath>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/PlaceholderFootprints.h"
#include "board/database/records/ShellHooks.h"
#include "board/footprints/generators/GeneratedPads.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/footprints/generators/InLineGenerators.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "platform/core/Strings.h"

namespace {

constexpr double kDegreesPerRadian = 57.295827908797776;

void TurnIdleCursor() {
  // The hook is optional; without one the long loops simply run on with no cursor feedback.
  if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
}

// The first-quadrant offset (dh, dv) of a lead at the angle.
void FirstQuadrantOffset(int32_t r, int32_t angle, int32_t* dh, int32_t* dv) {
  // Cosine and sine are replaced by integer fractions, and the division drops the remainder:
  // radius 150 at 45 degrees gives 150 * 71 / 100 = 106 both ways. Changing a fraction moves the
  // pads of the standard patterns.
  switch (angle) {
    case 30:
      *dh = r * 87 / 100;
      *dv = r / 2;
      return;
    case 36:
      *dh = r * 81 / 100;
      *dv = r * 59 / 100;
      return;
    case 45:
      *dh = r * 71 / 100;
      *dv = r * 71 / 100;
      return;
    case 60:
      *dh = r / 2;
      *dv = r * 87 / 100;
      return;
    case 72:
      *dh = r * 31 / 100;
      *dv = r * 19 / 20;
      return;
    case 90:
      *dh = 0;
      *dv = r;
      return;
    // Angle 0 arrives here, and so does an angle without a case of its own, which is placed on the
    // horizontal axis.
    default:
      *dh = r;
      *dv = 0;
      return;
  }
}

struct ToPattern {
  // leads is both the key that MakeStandardTo searches for and the number of angles in use; the
  // rest of the twelve entries stay zero and are not read.
  int16_t leads, w, r;
  int16_t angles[12];
};
constexpr ToPattern kToPatterns[] = {
    {3, 55, 50, {0, 90, 180}},
    {4, 55, 50, {0, 90, 180, 270}},
    {6, 55, 100, {0, 45, 135, 180, 225, 315}},
    {8, 65, 150, {0, 45, 90, 135, 180, 225, 270, 315}},
    {10, 65, 200, {0, 36, 72, 108, 144, 180, 216, 252, 288, 324}},
    {12, 65, 200, {0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330}},
};

}  // namespace

// Folds the angle into the first quadrant, looks up the offset there and restores the signs, so
// the four quadrants mirror each other exactly. With radius 200, angle 216 becomes 36, which gives
// (162, 118) and then dh -162, dv -118.
Point ToLeadOffset(int32_t radius, int32_t angle) {
  angle %= 360;
  // The remainder keeps the sign of a negative angle, so -90 has to become 270 before the quadrant
  // tests.
  if (angle < 0) angle += 360;
  int32_t dh = 0, dv = 0;
  if (angle <= 90) {
    FirstQuadrantOffset(radius, angle, &dh, &dv);
  } else if (angle <= 180) {
    FirstQuadrantOffset(radius, 180 - angle, &dh, &dv);
    dh = -dh;
  } else if (angle <= 270) {
    FirstQuadrantOffset(radius, angle - 180, &dh, &dv);
    dh = -dh;
    dv = -dv;
  } else {
    FirstQuadrantOffset(radius, 360 - angle, &dh, &dv);
    dv = -dv;
  }
  // Point holds v before h, hence the swapped order.
  return Point{int16_t(dv), int16_t(dh)};
}

// Searches the table for the lead count and places one round pad per listed angle, in table order,
// so the pin numbers follow the angles. Four leads of radius 50 stand at (50, 0), (0, 50), (-50,
// 0) and (0, -50) from P, as h and v.
void MakeStandardTo(Handle object, Point p, int16_t leads, int16_t hole, int16_t layer, int16_t gap,
                    int16_t windowKind) {
  const ToPattern* pattern = nullptr;
  for (const ToPattern& t : kToPatterns)
    if (t.leads == leads) pattern = &t;
  if (pattern) {
    const int16_t w = std::max<int16_t>(pattern->w, 2);
    for (int16_t i = 0; i < pattern->leads; ++i) {
      const Point d = ToLeadOffset(pattern->r, pattern->angles[i]);
      ++gPadNumberCounter;
      // The last argument is true just for the final pad of the pattern; the circle and pad-array
      // loops pass it the same way.
      MakePad(p.h + d.h, p.v + d.v, w, hole, kRoundPadKind, gap, layer, gPadNumberCounter, windowKind, object,
              i == pattern->leads - 1);
    }
  }
  // A count without a pattern has no radius to tell.
  SetNameValues(leads, hole, pattern ? pattern->r : 0);
}

void StandardToFront(Point p, Handle object, int16_t hole, int16_t layer, int16_t windowKind) {
  MakeStandardTo(object, p, gToLeadCount, hole, layer, 0, windowKind);
}

// Walks the circle from startAngle, in degrees, adding the step after each pad. With equalStep the
// given stepAngle is ignored: 8 leads stand 45 degrees apart.
void MakeToCircle(Handle object, Point p, int32_t radius, double stepAngle, double startAngle, int32_t leads, int16_t w,
                  int16_t hole, int16_t layer, int16_t gap, int16_t windowKind, bool equalStep, bool outline) {
  // At least one lead is made, which also keeps 360 / n from dividing by zero.
  const int32_t n = std::max<int32_t>(leads, 1);
  // The extra element leaves room for the outline, and the sum is taken in 64 bits so that a huge
  // count cannot overflow it.
  CheckElementCount(object, int64_t(n) + 1);
  const double step = equalStep ? 360.0 / n : stepAngle;
  double a = startAngle;
  for (int32_t i = 1; i <= n; ++i) {
    const double radians = a / kDegreesPerRadian;
    // Floor of the value plus 0.5 rounds to the nearest unit and sends halves the same way on both
    // sides of the centre, -2.5 to -2 and 2.5 to 3; a plain cast would pull both towards zero.
    const int32_t h = p.h + int32_t(std::floor(std::cos(radians) * radius + 0.5));
    const int32_t v = p.v + int32_t(std::floor(std::sin(radians) * radius + 0.5));
    ++gPadNumberCounter;
    MakePad(h, v, w, hole, kRoundPadKind, gap, layer, gPadNumberCounter, windowKind, object, i == n);
    a += step;
  }
  const Rect bounds = UnionElementBounds(object);
  if (outline) {
    AppendBodyShape(object, kOvalFrameKind, Widen(bounds), 1);
    // Puts back the bounds of the pads alone, as measured before the oval was appended.
    HandleAs<DesignObject>(object)->bounds = bounds;
  }
}

void MakeCustomTo(Point p, Handle object, const WindowSettings& settings, int16_t hole, int16_t layer,
                  int16_t windowKind) {
  // No outline is asked for here, and the gap is 0.
  MakeToCircle(object, p, gToRadius, double(settings.toStepAngle), double(settings.toStartAngle), gToLeadCount,
               gPadSize, hole, layer, 0, windowKind, gToEqualStep != 0, false);
  SetNameValues(gToLeadCount, hole, gToRadius);
}

// ---- Edge connectors and pad arrays ------------------------------------------------------------

void MakeEdgeConnector(Handle object, Point corner, Point extent, int16_t kind, int16_t fingerWidth, int32_t step,
                       int16_t layer, int16_t windowKind) {
  // Must come before the division below; a refused step leaves the counter, the object and the
  // name values untouched.
  if (step < 1) return AlertImproperDimensioning();
  const bool across = kind == kEdgeConnectorHKind;  // fingers stacked downwards, each running right
  // The finger at the corner counts too: a length of 350 at step 100 gives 3 + 1 = 4 fingers, at
  // 0, 100, 200 and 300.
  const int32_t fingers = (across ? extent.v : extent.h) / step + 1;
  CheckElementCount(object, fingers);
  const int32_t runH = across ? extent.h : 0, runV = across ? 0 : extent.v;
  // Half the finger's width plus one unit of margin, so that the bounds cover the stroke and not
  // just its centre line.
  const int32_t grow = fingerWidth / 2 + 1;
  for (int32_t i = 0; i < fingers; ++i) {
    TurnIdleCursor();
    const int32_t h = corner.h + (across ? 0 : step * i);
    const int32_t v = corner.v + (across ? step * i : 0);
    ++gPadNumberCounter;
    const int16_t pin = NextPinIndex(windowKind, gPadNumberCounter, true);
    // The run may be negative when the extent points left or up, so the ends are sorted before the
    // bounds are widened.
    const WideRect bounds{std::min(h, h + runH) - grow, std::min(v, v + runV) - grow, std::max(h, h + runH) + grow,
                          std::max(v, v + runV) + grow};
    AppendGeneratedElement(object, fingerWidth, runH, runV, 0, pin, 0, kLinePadKind, layer, h, v, bounds);
    Str255 text;
    PadNumberString(gPadNumberCounter, text);
    AddGeneratedPadText(object, windowKind, pin, text);
  }
  UnionElementBounds(object);
  SetNameValues(fingers, step, across ? extent.h : extent.v);
}

// Divides the extent by the step and, if the product is over the limit, shrinks the larger count
// and keeps the smaller. An extent of 3000 by 2000 at step 50 gives 60 by 40 = 2400, so the
// columns drop to 500 / 40 = 12, making 480 pads. On a tie the columns give way.
void PadArrayCounts(Point extent, int32_t step, int32_t* columns, int32_t* rows) {
  constexpr int32_t kMost = 500;
  // Capping each count first keeps the product within 250000, and a step of zero or less gives a
  // single pad instead of a division by zero. Unlike the edge connector, no extra position is
  // added: 350 at step 100 gives 3.
  int32_t c = step > 0 ? std::min<int32_t>(extent.h / step, kMost) : 1;
  int32_t r = step > 0 ? std::min<int32_t>(extent.v / step, kMost) : 1;
  c = std::max(c, 1);
  r = std::max(r, 1);
  if (c * r > kMost) {
    if (c >= r)
      c = kMost / r;
    else
      r = kMost / c;
  }
  *columns = std::max(c, 1);
  *rows = std::max(r, 1);
}

void MakePadArray(Handle object, Point corner, Point extent, int32_t step, int16_t padSize, int16_t hole,
                  int16_t padShape, int16_t gap, int16_t layer, int16_t windowKind) {
  int32_t columns = 0, rows = 0;
  PadArrayCounts(extent, step, &columns, &rows);
  int16_t kind = padShape;
  // A shape outside the plain pad kinds falls back to a round pad.
  if (kind < kRoundPadKind || kind > kRectPadVKind) kind = kRoundPadKind;
  ++gPadNumberCounter;
  for (int32_t r = 0; r < rows; ++r) {
    TurnIdleCursor();
    for (int32_t c = 0; c < columns; ++c) {
      MakePad(corner.h + c * step, corner.v + r * step, padSize, hole, kind, gap, layer, gPadNumberCounter, windowKind,
              object, r == rows - 1 && c == columns - 1);
      // The counter already holds the next pad's number here, so numbering runs on from one row
      // into the next.
      ++gPadNumberCounter;
    }
  }
  SetNameValues(columns, step, rows);
}

// ---- Grid arrays
// ---------------------------------------------------------------------------------

void GridPinName(int32_t row, int32_t column, unsigned char* name) {
  static const char kLetters[] = "ABCDEFGHJKLMNPRTUVWY";
  name[0] = 0;
  if (row < 0 || row >= kGridArrayRows) return;
  if (row >= 20) {
    // Rows from 20 on take a prefix letter: row 45 has 45 / 20 - 1 = 1, "B", then 45 % 20 = 5,
    // "F", so column 11 is named "BF12". Raising the length byte first makes it the index of the
    // new character.
    name[++name[0]] = uint8_t("ABC"[row / 20 - 1]);
  }
  name[++name[0]] = uint8_t(kLetters[row % 20]);
  Str255 digits;
  NumToString(column + 1, digits);
  PStrCat(name, digits);
}

// Checks the whole pattern before appending anything, then visits the grid row by row. A PGA
// position makes one element; a BGA position makes three: the via, its pad and the line joining
// them.
void MakeGridArray(const GridArrayPattern& pattern, Point p, int16_t windowKind, Handle object, bool outline) {
  const bool pga = pattern.pga != 0;
  const int32_t padDiameter = RoundPatternValue(pattern.padDiameter);
  const int32_t viaDiameter = RoundPatternValue(pattern.viaDiameter);
  int32_t drill = RoundPatternValue(pattern.drill);
  const double pitch = pattern.pitch;
  RoundPatternValue(pitch);
  const int32_t drilled = pga ? padDiameter : viaDiameter;
  // The hole must stay smaller than the pad or via it goes through: a drill of 14 in a diameter of
  // 12 becomes 11. A diameter of 0 would give -1, which the next line raises to 0.
  if (drill >= drilled) drill = drilled - 1;
  drill = std::max(drill, 0);
  const int32_t n = pattern.pinsPerEdge;
  const int16_t padLayer = pattern.padLayer, viaLayer = pattern.viaLayer;
  if (n > kGridArrayRows)
    return RefuseFootprint("This footprint cannot be made: a grid array has at most 80 rows (A to CY).");
  // The via layer matters just for a BGA, and an empty grid passes without a layer check because
  // it places nothing.
  if (n > 0 && (padLayer < 1 || padLayer > 32 || (!pga && (viaLayer < 1 || viaLayer > 32))))
    return RefuseFootprint("This footprint cannot be made: the grid array's pad and via layers must be 1 to 32.");
  const bool stagger = pattern.stagger != 0;
  // Three elements per BGA position and one per PGA position, plus two for the outline shapes; a
  // BGA of 10 by 10 asks for 302. Staggering needs fewer, so this is an upper bound.
  CheckElementCount(object, int64_t(std::max(n, 0)) * std::max(n, 0) * (pga ? 1 : 3) + 2);
  const int32_t half = int32_t(std::floor((padDiameter + 0.5) / 2));
  auto box = [&](int32_t h, int32_t v) {
    // Measuring the far side from the near one keeps the full width for odd diameters: 25 gives
    // half 12, so the box runs from h - 12 to h + 13.
    return WideRect{h - half, v - half, h + padDiameter - half, v + padDiameter - half};
  };
  const int32_t halfPitch = int32_t(std::floor(pitch / 2 + 0.5));
  int16_t count = 0;
  WideRect first{};
  bool haveFirst = false;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      // Keeps positions whose row and column are both even or both odd, as on a chessboard: 5 of
      // the 9 in a 3 by 3 grid. Position (0, 0) is kept, so the first-pin mark still has its
      // place.
      if (stagger && (r % 2) != (c % 2)) continue;
      // Rounding the full product each time keeps the error of a fractional pitch from adding up
      // along the row.
      const int32_t h = p.h + RoundPatternValue(c * pitch);
      const int32_t v = p.v + RoundPatternValue(r * pitch);
      Str255 name;
      GridPinName(r, c, name);
      ++count;
      const int32_t diameter = pga ? padDiameter : viaDiameter;
      AppendGeneratedElement(object, diameter, drill, diameter, 0, count, 0, kRoundPadKind, pga ? padLayer : viaLayer,
                             h, v, box(h, v));
      AddGeneratedPadText(object, windowKind, count, name);
      if (r == 0 && c == 0) {
        first = box(h, v);
        haveFirst = true;
      }
      if (pga) continue;
      // The pad gets a pin index of its own: the first BGA position has pin 1, "A1", on the via
      // and pin 2, "A1a", on the pad.
      ++count;
      const int32_t ph = h + halfPitch;
      // The pad moves diagonally just when viaOn45 is set and the grid is not staggered; otherwise
      // it moves to the right only.
      const int32_t pv = v + (pattern.viaOn45 && !stagger ? halfPitch : 0);
      AppendGeneratedElement(object, padDiameter, 0, padDiameter, 0, count, 0, kRoundPadKind, padLayer, ph, pv,
                             box(ph, pv));
      PStrCatC(name, "a");
      AddGeneratedPadText(object, windowKind, count, name);
      AppendGeneratedElement(
          object, 8, ph - h, pv - v, 0, 0, 0, kLineKind, padLayer, h, v,
          WideRect{std::min(h, ph) - 4, std::min(v, pv) - 4, std::max(h, ph) + 4, std::max(v, pv) + 4});
    }
  }
  // Set before the early return, so an empty grid also replaces the name values of an earlier
  // footprint.
  SetNameValues(0, 0, 0);
  if (n <= 0) return;
  const Rect bounds = UnionElementBounds(object);
  if (!outline) return;
  const int32_t grow = (pga ? padDiameter : viaDiameter) - 15;
  AppendBodyShape(object, kRectFrameKind, InsetWide(Widen(bounds), -grow, -grow), 1);
  // An oval around the first position marks pin 1 in addition to the frame.
  if (haveFirst) AppendBodyShape(object, kOvalFrameKind, first, 1);
  HandleAs<DesignObject>(object)->bounds = bounds;
}

// ---- Placeholders
// --------------------------------------------------------------------------------

void MakePlaceholderFootprint(Point p, int16_t windowKind, Handle object, const std::vector<std::string>& pinNames,
                              const int16_t* layerAttributes) {
  // Names beyond the element limit are dropped; the three extra elements in the next line are the
  // box and its two diagonals.
  const int32_t count = int32_t(std::min<size_t>(pinNames.size(), kMaxFootprintElements));
  CheckElementCount(object, int64_t(count) + 3);
  const int32_t m = count + (count % 2);
  // k is the number of rows in a column. Up to four names stand in one column; more are split in
  // two, with an odd count rounded up: 5 names give m = 6 and k = 3, so three pads on the left and
  // two on the right. Three names still give a box four rows high.
  const int32_t k = m > 4 ? m / 2 : m;
  const int16_t drawLayer = FindLayerSlot(layerAttributes, 1, 1);
  const int16_t padLayer = FindLayerSlot(layerAttributes, 3, 1);
  const WideRect box{p.h, p.v, p.h + kPinListBoxWidth, p.v + k * 100};
  AppendBodyShape(object, kRectFrameKind, box, drawLayer);
  const int32_t lineGrow = kPinListBoxPen / 2 + 1;
  const int32_t height = box.bottom - box.top;
  AppendGeneratedElement(object, kPinListBoxPen, kPinListBoxWidth, height, 0, 0, 0, kLineKind, drawLayer, box.left,
                         box.top, InsetWide(box, -lineGrow, -lineGrow));
  // The second diagonal starts at the bottom left and rises, hence the negative height.
  AppendGeneratedElement(object, kPinListBoxPen, kPinListBoxWidth, -height, 0, 0, 0, kLineKind, drawLayer, box.left,
                         box.bottom, InsetWide(box, -lineGrow, -lineGrow));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t h = i < k ? p.h : p.h + 200;
    const int32_t v = p.v + 100 * (i < k ? i : i - k);
    // Pin indices begin at 4, after the three shapes appended above, and the text below must use
    // the same index as its pad.
    const int16_t pin = int16_t(i + 4);
    AppendGeneratedElement(object, 50, 32, 50, 0, pin, 1, kRoundPadKind, padLayer, h, v,
                           WideRect{h - 25, v - 25, h + 25, v + 25});
    Str255 name;
    // A Pascal string keeps its length in one byte, so longer names are cut to 255 characters.
    CToPStr(pinNames[size_t(i)].substr(0, 255).c_str(), name);
    AddGeneratedPadText(object, windowKind, pin, name);
  }
  DesignObject* o = HandleAs<DesignObject>(object);
  // Set by hand: the pads are centred on the box's left and top edges, so their radius of 25
  // reaches outside it.
  o->bounds = Rect{int16_t(box.top - 25), int16_t(box.left - 25), int16_t(box.bottom + 25), int16_t(box.right + 25)};
  o->datum = p;
}

void MakeUnknownFootprint(Point p, Handle object, int16_t hole, int16_t layer, int16_t windowKind, bool outline,
                          const int16_t* layerAttributes) {
  // Makes the pads and leaves the name values; the box added below does not change those values.
  MakeDualInLine(p, kSmDipVKind, object, outline, hole, layer, windowKind);
  // The box lies along the first column of pads: on the pads' layer (a
  // copper one) it would join them on the films. It goes to the top legend,
  // as the engineering-change placeholder's box does, whatever the tool's
  // layer is.
  const int16_t boxLayer = FindLayerSlot(layerAttributes, 1, 1);
  const WideRect box{p.h, p.v, p.h + kUnknownBoxWidth, p.v + kUnknownBoxHeight};
  AppendGeneratedElement(object, kUnknownBoxPen, kUnknownBoxWidth, kUnknownBoxHeight, 0, 0, 0, kRectFrameKind, boxLayer,
                         p.h, p.v, box);
  // Measured again so that the bounds take in the box as well as the pads.
  UnionElementBounds(object);
}
