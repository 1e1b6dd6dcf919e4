// The display grid and the rulers of a design window (and of any window
// that hands its grid and ruler values over as a WindowGridView).
//
// The design area and the rulers draw in board units along the scaled axes
// (the window's scale gives pixels per 100 units), so whatever must come out
// one pixel wide or at one pixel's step is sized from the scale here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/database/connectivity/NetDrawing.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"
#include "suite/drawing/StrokeText.h"

namespace {

// Drawing loops stop here, below the 16-bit coordinate limit of 32767, so that lines past the end
// do not pile up on the clamped edge.
constexpr int32_t kExtent = 32000;

// Units per pixel along an axis of the given scale (pixels per 100 units).
int32_t UnitsPerPixel(int16_t scale) { return std::max<int32_t>(1, (100 + scale - 1) / std::max<int16_t>(scale, 1)); }

// Rounds down for negative values too, where plain division rounds toward zero: FloorDiv(-7, 5) is
// -2 and FloorMod(-7, 5) is 3. This keeps grid positions evenly spaced across zero. The divisor
// must be positive.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int32_t FloorMod(int32_t a, int32_t b) { return a - FloorDiv(a, b) * b; }

// Unlike GetDesignOfWindow this does not climb to the parent, so a child window gives no design.
DesignRecord* DesignOf(WindowRef window) {
  if (!window || GetWindowKind(window) != kDesignWindowKind) return nullptr;
  return static_cast<DesignRecord*>(GetWRefCon(window));
}

// The grid step drawn and the ruler multiplier: k = 500 / (step x scale), at least 1.
int32_t GridMultiplier(int32_t step, int16_t scale) {
  // Widens the grid to about five pixels when its own step is too fine to show. Step 25 at scale
  // 10 gives 500 / 250 = 2, so dots stand 50 units or 5 pixels apart. Step 100 at scale 100 gives
  // 0, which is raised to 1. The product is 64 bits wide so that a large step cannot overflow it.
  int64_t product = int64_t(std::max<int32_t>(step, 1)) * std::max<int16_t>(scale, 1);
  return std::max<int32_t>(1, int32_t(500 / product));
}

// ---- Grid dot rows ---------------------------------------------------------------------------

// One row of grid dots in pixels, in the background and grid colours, kept
// while the same row is wanted.
struct GridRow {
  // Null while no row is kept; the fields below are then not compared.
  GrafPtr port = nullptr;
  int32_t width = 0, step = 0, phase = 0, scale = 0;
  PackedColor back = 0, dot = 0;
  int32_t left = 0;
};
GridRow gGridRow;

GrafPtr GridDotRow(int32_t width, int32_t left, int32_t step, int32_t phase, int16_t scale, PackedColor back,
                   PackedColor dot) {
  GridRow& r = gGridRow;
  // Everything that affects the pixels is part of the comparison. A new input to the row must be
  // added here and stored below, or a stale row would be returned. The port stays owned by
  // gGridRow, so callers must not dispose of it.
  if (r.port && r.width == width && r.step == step && r.phase == phase && r.scale == scale && r.back == back &&
      r.dot == dot && r.left == left)
    return r.port;
  if (r.port) DisposeOffscreenPort(r.port);
  // Emptied before the new port is made, so a failure leaves no pointer to the disposed one.
  r = GridRow{};
  Rect bounds{0, 0, 1, Clamp16(width)};
  GrafPtr port = nullptr;
  if (width < 1 || width > 32767 || NewOffscreenPort(&port, 32, &bounds) != noErr) return nullptr;
  GrafPtr saved = GetPort();
  SetPort(port);
  ForeColorPacked(back);
  PaintRect(&bounds);
  ForeColorPacked(dot);
  for (int32_t x = phase; x < left + width * 100 / scale + step; x += step) {
    // Board units become pixels from the left edge: with left at 1000 and scale 50, a dot at 1100
    // lands on pixel 50. Dots outside the row are skipped.
    int32_t px = int32_t(int64_t(x - left) * scale / 100);
    if (px < 0 || px >= width) continue;
    Rect d{0, Clamp16(px), 1, Clamp16(px + 1)};
    PaintRect(&d);
  }
  SetPort(saved);
  r.port = port;
  r.width = width;
  r.step = step;
  r.phase = phase;
  r.scale = scale;
  r.back = back;
  r.dot = dot;
  r.left = left;
  return port;
}

// ---- Ruler numbers ---------------------------------------------------------------------------

// Writes digits with the stroke font: the baseline starts at (h, v) and runs
// along (alongH, alongV) per pixel; the glyphs stand toward (upH, upV) per
// pixel. Glyphs are glyphPixels high.
void DrawRulerNumber(int32_t h, int32_t v, int32_t number, double alongH, double alongV, double upH, double upV,
                     int32_t glyphPixels) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "%d", int(number));
  // A glyph cell is 0.6 of the height wide and the next digit starts 0.9 of a cell further on: at
  // 9 pixels the cell is 5.4 and the digits are 4.86 pixels apart.
  double cell = glyphPixels * 0.6;
  for (int i = 0; i < n; ++i) {
    uint8_t code = uint8_t(text[i]);
    const StrokeGlyph& glyph = StrokeGlyphOf(code);
    const int32_t length = StrokeGlyphLength(glyph);
    for (int k = 0; k < length; ++k) {
      // The sign of h is a pen command and not a position: a negative h moves to the point, any
      // other draws a line to it. The absolute value gives the place across the cell.
      double across = i * cell * 0.9 + std::abs(glyph[k].h) * cell / 10.0;
      double up = (glyph[k].v - kStrokeEndV) * glyphPixels / 12.0;
      int16_t x = Clamp16(std::lround(h + across * alongH + up * upH));
      int16_t y = Clamp16(std::lround(v + across * alongV + up * upV));
      if (glyph[k].h < 0)
        MoveTo(x, y);
      else
        LineTo(x, y);
    }
  }
}

}  // namespace

void DrawWindowGrid(DesignRecord* design) {
  if (!design || !design->gridShown || !design->window) return;
  WindowGridView view;
  view.window = static_cast<WindowRef>(design->window);
  view.gridStep = design->placeGridStep;
  view.origin = ViewState(design)->rulerOrigin;
  view.colour = RulerColour(design);
  view.dots = design->windowSettings.gridStyle == 0;
  // An update rectangle with no extent makes DrawGridOfView cover the whole visible area.
  view.update = EditState(design)->updateRect;
  view.rulersShown = design->rulersShown != 0;
  DrawGridOfView(view);
}

void DrawGridOfView(const WindowGridView& view) {
  WindowRef window = view.window;
  if (!window) return;
  int32_t s = view.gridStep;
  // A step of 0 beeps and falls back to 100 for this drawing; the caller's view is not changed.
  if (s == 0) {
    MessageBeep(0);
    s = 100;
  }
  s = std::max<int32_t>(s, 1);
  int16_t scaleH = 100, scaleV = 100;
  GetWindowScale(window, &scaleH, &scaleV);
  // The horizontal scale sets the step for both directions, which keeps the grid square in board
  // units.
  int32_t step = s * GridMultiplier(s, scaleH);
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  const Rect& update = view.update;
  Rect area;
  if (update.right > update.left && update.bottom > update.top) {
    if (!SectRect(&visible, &update, &area)) return;
  } else {
    area = visible;
  }
  if (area.right <= area.left || area.bottom <= area.top) return;
  Point origin = view.origin;
  PackedColor fore = GetForeColorPacked(), back = GetBackColorPacked();
  PenState pen;
  GetPenState(&pen);
  PackedColor colour = view.colour;
  int32_t uppH = UnitsPerPixel(scaleH), uppV = UnitsPerPixel(scaleV);
  // Finds the grid line at or before the edge that is in step with the origin. With origin 130,
  // step 50 and top 20, the remainder is 30 and the first row is -20; the next ones are 30 and 80.
  // Columns work the same way.
  int32_t firstRow = FloorMod(origin.v, step) + FloorDiv(area.top - FloorMod(origin.v, step), step) * step;
  int32_t firstColumn = FloorMod(origin.h, step) + FloorDiv(area.left - FloorMod(origin.h, step), step) * step;
  int32_t lastRow = area.bottom + 2 * step;
  if (view.dots) {
    bool inFront = gDesignDefaults && gDesignDefaults->drawGridLast;
    if (inFront) {
      // Over the design: dot by dot.
      ForeColorPacked(colour);
      PenNormal();
      for (int32_t y = firstRow; y < lastRow && y <= kExtent; y += step)
        for (int32_t x = firstColumn; x < area.right; x += step) {
          Rect d{Clamp16(y), Clamp16(x), Clamp16(y + uppV), Clamp16(x + uppH)};
          PaintRect(&d);
        }
    } else {
      // Under the design: one prepared row of dots copied per grid row,
      // whose gaps are the background.
      int32_t left = visible.left;
      // Rounded up so that a partly visible last pixel is covered: 1001 units at scale 50 give 501
      // pixels.
      int32_t width = int32_t((int64_t(visible.right - visible.left) * scaleH + 99) / 100);
      GrafPtr row = GridDotRow(width, left, step, FloorMod(origin.h, step), scaleH, back, colour);
      if (row) {
        // CopyBits tints what it copies with the port's colours; black on white brings the
        // prepared row over with its own colours.
        ForeColorPacked(kPackedBlack);
        BackColorPacked(kPackedWhite);
        Rect source{0, 0, 1, Clamp16(width)};
        for (int32_t y = firstRow; y < lastRow && y <= kExtent; y += step) {
          if (y < area.top - uppV) continue;
          // The row on a whole pixel of the pane.
          int32_t py = int32_t(int64_t(y - visible.top) * scaleV / 100);
          // Going to pixels and back puts the row on a whole pixel. With the visible top at 0 and
          // scale 30, y = 55 becomes pixel 16 and then 53 units. Without this, rounding could make
          // some rows thicker or drop them.
          int32_t top = visible.top + int32_t(int64_t(py) * 100 / scaleV);
          Rect d{Clamp16(top), Clamp16(left), Clamp16(top + uppV), Clamp16(left + int64_t(width) * 100 / scaleH)};
          CopyBits(row, GetPort(), &source, &d, srcCopy, nullptr);
        }
      }
    }
  } else {
    ForeColorPacked(colour);
    PenPat(&qd.gray);
    // The pen is sized in board units, so it needs the units of one pixel in each direction to
    // give lines one pixel thick.
    PenSize(Clamp16(uppH), Clamp16(uppV));
    for (int32_t y = firstRow; y < lastRow && y <= kExtent; y += step) {
      MoveTo(area.left, Clamp16(y));
      LineTo(area.right, Clamp16(y));
    }
    for (int32_t x = firstColumn; x < area.right + step && x <= kExtent; x += step) {
      MoveTo(Clamp16(x), area.top);
      LineTo(Clamp16(x), area.bottom);
    }
  }
  // Pen and both colours go back to what the caller had; the early returns above come before
  // anything is changed.
  SetPenState(&pen);
  ForeColorPacked(fore);
  BackColorPacked(back);
}

// The design's view of the window for the rulers (none for other windows).
static bool DesignRulerView(WindowRef window, WindowGridView* view) {
  // The grid style and the update rectangle are not filled in, since the ruler drawing does not
  // read them.
  DesignRecord* design = DesignOf(window);
  if (!design) return false;
  view->window = window;
  view->gridStep = design->placeGridStep;
  view->origin = ViewState(design)->rulerOrigin;
  view->colour = RulerColour(design);
  view->rulersShown = design->rulersShown != 0;
  return true;
}

void DrawRulerCorner(WindowRef window) {
  WindowGridView view;
  if (DesignRulerView(window, &view)) DrawRulerCornerOfView(view);
}

void DrawRulerCornerOfView(const WindowGridView& view) {
  PackedColor fore = GetForeColorPacked();
  ForeColorPacked(view.colour);
  // A frame is drawn just inside its rectangle, so the bottom and right edges fall on 13, in line
  // with the border that DrawRulersOfView draws along both rulers.
  Rect box{-1, -1, 14, 14};
  PenNormal();
  PenPat(&qd.gray);
  PaintRect(&box);
  PenNormal();
  FrameRect(&box);
  ForeColorPacked(fore);
}

void DrawRulers(WindowRef window, int16_t pane) {
  WindowGridView view;
  if (DesignRulerView(window, &view)) DrawRulersOfView(view, pane);
}

void DrawRulersOfView(const WindowGridView& view, int16_t pane) {
  WindowRef window = view.window;
  PackedColor fore = GetForeColorPacked();
  ForeColorPacked(kPackedBlack);
  ForeColorPacked(view.colour);
  if (!view.rulersShown || (pane != kHorizontalBarPane && pane != kVerticalBarPane)) {
    ForeColorPacked(fore);
    return;
  }
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  visible.right = Clamp16(std::min<int32_t>(visible.right, kExtent));
  visible.bottom = Clamp16(std::min<int32_t>(visible.bottom, kExtent));
  int16_t scaleH = 100, scaleV = 100;
  GetWindowScale(window, &scaleH, &scaleV);
  const bool horizontal = pane == kHorizontalBarPane;
  const int16_t scale = horizontal ? scaleH : scaleV;
  const int32_t upp = UnitsPerPixel(scale);
  const int32_t low = horizontal ? visible.left : visible.top;
  const int32_t high = horizontal ? visible.right : visible.bottom;
  const int32_t originCoordinate = horizontal ? view.origin.h : view.origin.v;
  const bool metric = gMetricUnits != 0;
  // Label positions: whole inches (1000 units) or centimetres (100000 / 254).
  auto labelPosition = [&](int32_t i) { return metric ? int32_t(int64_t(i) * 100000 / 254) : i * 1000; };
  // The margin of two units lets a label that starts before the visible part still show its end.
  // In metric, 127 / 50 is 2.54 centimetres per inch: a low edge of 5000 gives 12, less 2 is 10.
  int32_t first = metric ? (low / 1000) * 127 / 50 - 2 : low / 1000 - 2;
  int32_t last = metric ? (high / 1000) * 127 / 50 + 2 : high / 1000 + 1;
  // Splits the origin into whole units and a rest, so that label 0 falls exactly on it. In inches,
  // 2300 gives unit 2 and remainder 300: mark 2 is drawn at 2300 as 0 and mark 3 at 3300 as 1. In
  // centimetres the unit is 5, which lies at 1968, and the remainder is 332, again 2300.
  int32_t originUnit = metric ? int32_t(int64_t(originCoordinate) * 127 / 50000) : originCoordinate / 1000;
  int32_t originBack = metric ? int32_t(int64_t(originUnit) * 50000 / 127) : originUnit * 1000;
  int32_t remainder = originCoordinate - originBack;
  int32_t step = std::max<int32_t>(view.gridStep, 1);
  int32_t k = GridMultiplier(step, scale);
  PenNormal();
  // Along the ruler a pen one pixel wide.
  if (horizontal)
    PenSize(Clamp16(upp), 1);
  else
    PenSize(1, Clamp16(upp));
  // Draws a mark across the ruler at a board position. The axis along the ruler is in scaled board
  // units while the one across it is in plain pixels, which is why the pen is widened in one
  // direction only.
  auto across = [&](int32_t at, int32_t from, int32_t to) {
    if (horizontal) {
      MoveTo(Clamp16(at), Clamp16(from));
      LineTo(Clamp16(at), Clamp16(to));
    } else {
      MoveTo(Clamp16(from), Clamp16(at));
      LineTo(Clamp16(to), Clamp16(at));
    }
  };
  auto along = [&](int32_t pixel) {
    if (horizontal) {
      MoveTo(Clamp16(low), Clamp16(pixel));
      LineTo(Clamp16(high), Clamp16(pixel));
    } else {
      MoveTo(Clamp16(pixel), Clamp16(low));
      LineTo(Clamp16(pixel), Clamp16(high));
    }
  };
  along(13);
  if (!horizontal) along(0);
  for (int32_t i = first; i <= last; ++i) {
    int32_t at = labelPosition(i) + remainder;
    // The allowance of 2000 units keeps marks just outside the view whose digits may still reach
    // into it.
    if (at < low - 2000 || at > high + 2000) continue;
    across(at, 0, 13);
    // Numbers count from the origin, so those before it come out negative.
    int32_t label = i - originUnit;
    if (horizontal)
      DrawRulerNumber(at + 50, 9, label, double(upp), 0, 0, -1, 9);
    else
      DrawRulerNumber(10, at - 10, label, 0, -double(upp), -1, 0, 9);
  }
  // Grid ticks are left out once GridMultiplier has to widen the step, which happens at 2.5 pixels
  // or less; they would run together. The first tick is found as in DrawGridOfView, so ticks and
  // grid lines agree.
  if (k == 1) {
    int32_t firstTick =
        FloorMod(originCoordinate, step) + FloorDiv(low - FloorMod(originCoordinate, step), step) * step;
    for (int32_t at = firstTick; at <= high + step; at += step) across(at, 10, 13);
  }
  PenNormal();
  ForeColorPacked(fore);
}
