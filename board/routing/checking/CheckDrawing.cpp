/*
 * Draws the shapes that the raster check compares, and finds where two packed bitmap rows overlap.
 * An element is first copied with its odd widths rounded by the current rounding direction, then
 * widened by the gap, so a gap of 0 yields the shape at its rounded size. Spoke pads are built
 * here from a painted pad and pen strokes, while other drawable kinds go through the shared shape
 * preparation with bounds and widths enlarged. Colour and pen mode depend on the global mask
 * state, which the caller must set beforehand.
 */
#include "board/routing/checking/CheckDrawing.h"

#include <algorithm>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/routing/RoutingGeometry.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/QuickDraw.h"

namespace {

Rect Around(Point p, int32_t halfH, int32_t halfV) {
  return Rect{Clamp16(p.v - halfV), Clamp16(p.h - halfH), Clamp16(p.v + halfV), Clamp16(p.h + halfH)};
}

// A line between two points with a square pen of the width, centred.
void CentredLine(int32_t h0, int32_t v0, int32_t h1, int32_t v1, int32_t width) {
  // The pen hangs right and down from its position, so both ends move back by half its width: a
  // pen of 8 at h 100 starts at 96 and covers 96 to 104.
  int16_t w = Clamp16(std::max<int32_t>(width, 1));
  PenSize(w, w);
  MoveTo(Clamp16(h0 - w / 2), Clamp16(v0 - w / 2));
  LineTo(Clamp16(h1 - w / 2), Clamp16(v1 - w / 2));
}

// Spoke pads 40..43 in the check: the pad W + 2g wide with half-length
// (2g + L) / 2, its spokes with a pen of Gap + 2g; the reach of the spokes and
// the diagonal inset stay those of the unwidened pad. No hole.
void DrawSpokePadForCheck(const DesignElement& el, int32_t g, uint8_t diagonalSpokes, bool recordArea) {
  const int16_t kind = el.kind;
  int32_t w = el.param[0], l = el.param[2], gap = std::max<int32_t>(el.param[3], 1);
  int32_t r = std::max<int32_t>((w + 2 * g) / 2, 1);
  int32_t half = (2 * g + l) / 2;
  int32_t hh = r, vh = r;
  bool oval = kind == kSpokePadRoundKind || kind == kSpokePadOvalKind;
  // With W 60, L 100 and g 10, the half-width is 40 and the half-height 60.
  if (w != l) vh = half;  // the oval and rectangular spoke pads stand
  if (w == l) vh = r;
  Rect pad = Around(el.point, hh, vh);
  if (oval)
    PaintOval(&pad);
  else
    PaintRect(&pad);
  Rect spokes = recordArea ? pad : el.bounds;
  int32_t pen = gap + 2 * g;
  if (!diagonalSpokes) {
    CentredLine(el.point.h, spokes.top - gap, el.point.h, spokes.bottom + gap, pen);
    CentredLine(spokes.left - gap, el.point.v, spokes.right + gap, el.point.v, pen);
  } else {
    int32_t inset;
    if (oval) {
      int32_t d = std::min<int32_t>(w, l);
      // The stroke should end gap beyond the radius along the diagonal, and 707/1000 approximates
      // the cosine of 45 degrees. With d 60 and gap 10: 30 - 40 * 707 / 1000 = 2.
      inset = d / 2 - (gap + d / 2) * 707 / 1000;
    } else {
      inset = -gap;
    }
    Rect s{Clamp16(spokes.top + inset), Clamp16(spokes.left + inset), Clamp16(spokes.bottom - inset),
           Clamp16(spokes.right - inset)};
    CentredLine(s.left, s.top, s.right, s.bottom, pen);
    CentredLine(s.left, s.bottom, s.right, s.top, pen);
  }
}

}  // namespace

// Set only while DrawAccumulated repeats its drawing into the rounded-down bitmap, then cleared
// again.
bool gCheckRoundDown = false;

bool OddCheckShape(const DesignElement& element) {
  const int16_t kind = element.kind;
  const bool oddWidth = (element.param[0] & 1) != 0;
  switch (kind) {
    case kRoundPadKind:
    case kSquarePadKind:
    case kLineKind:
    case kLinePadKind:
      return oddWidth;
    case kOvalPadHKind:
    case kOvalPadVKind:
    case kRectPadHKind:
    case kRectPadVKind:
      // A 7 by 10 pad is mixed, so it counts as not odd.
      return oddWidth && (element.param[2] & 1) != 0;
    default:
      return false;
  }
}

// Only the widths change; point and bounds stay those of the original. A width of 7 becomes 8, or
// 6 when rounding down.
DesignElement CheckSized(const DesignElement& element) {
  DesignElement sized = element;
  sized.param[0] = Clamp16(CheckWidth(element.param[0]));
  const int16_t kind = element.kind;
  if (IsFlashedPadKind(kind)) {
    sized.param[2] = Clamp16(CheckWidth(element.param[2]));
    sized.param[3] = Clamp16(CheckWidth(element.param[3]));
  }
  return sized;
}

void DrawBoardElementForCheck(uint8_t diagonalSpokes, const DesignElement* original, uint8_t recordArea,
                              uint8_t selected, uint8_t white, int16_t gap, const LayerDisplaySettings* table) {
  if (!original) return;
  const DesignElement sizedElement = CheckSized(*original);
  const DesignElement* element = &sizedElement;
  const int16_t kind = element->kind;
  const int32_t g = gap;
  Rect savedArea = gLastDrawnRect;
  // Colour and mode.
  if (!table) {
    ForeColorPacked(kPackedBlack);
    Pattern black;
    GetStandardPattern(1, &black);
    PenPat(&black);
  } else {
    GetLayerDrawStyle(std::clamp<int16_t>(element->layer, 1, 32), &gLayerDrawStyle, table, selected != 0);
    ForeColorPacked(PackedColor(gLayerDrawStyle.colour));
  }
  if (gMaskDrawing) {
    ForeColorPacked(white ? kPackedWhite : kPackedBlack);
    Pattern solid;
    GetStandardPattern(1, &solid);
    PenPat(&solid);
    // Flagged shapes are clearings, not copper: painted in the background colour, they leave empty
    // pixels that cannot clash.
    if (!white && gHideFlaggedElements && BitTst(element->flags, 15))
      ForeColorPacked(table ? PackedColor(gLayerDrawStyle.backColour) : kPackedWhite);
  } else {
    PenMode(white ? srcXor : srcCopy);
  }

  switch (kind) {
    case kPlaceholderTextKind:
    case kAreaRectKind:
    case kAreaOvalKind:
    case kBackgroundImageKind:
      break;
    case kSpokePadRoundKind:
    case kSpokePadOvalKind:
    case kSpokePadSquareKind:
    case kSpokePadRectKind:
      DrawSpokePadForCheck(*element, g, diagonalSpokes, recordArea != 0);
      break;
    default: {
      if (kind < kRoundPadKind || kind > kTickedArcOutKind) break;
      ElementShape e;
      PrepareElementShape(element, recordArea != 0, white != 0 && !gMaskDrawing, false, diagonalSpokes, &e);
      InsetRect(&e.bounds, Clamp16(-g), Clamp16(-g));
      // The gap counts once per side: a width of 7 rounded up to 8 with gap 10 gives 28.
      e.width = Clamp16(std::max<int32_t>(element->param[0] + 2 * g, 1));
      e.lineWidth = e.width;
      if (IsFlashedPadKind(kind)) {
        e.param2 = 0;  // no hole
        e.param3 = Clamp16(element->param[2] + 2 * g);
        e.param4 = Clamp16(element->param[3] + 2 * g);
      }
      DrawElementShape(e);
      break;
    }
  }
  ResetPen();
  gPenLayerState = 0xFFFF;
  // Puts back the rectangle saved on entry, so check drawing does not disturb it.
  gLastDrawnRect = savedArea;
}

uint32_t FindRowOverlap(const uint8_t* a, const uint8_t* b, int16_t count) {
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < count; ++i) {
    // Drawn pixels are 0 bits, so the OR keeps a 0 only where both rows are drawn: 0xF0 | 0xCF is
    // 0xFF, no overlap; 0xF0 | 0xFC is 0xFC, an overlap.
    if (uint8_t(a[i] | b[i]) != 0xFF) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return 0xFFFFFFFFu;
  // Bytes 2 to 5 give 0x00020005. The 16-bit count keeps both indexes below 0xFFFF, so no result
  // equals the "none" value.
  return (uint32_t(first) << 16) | uint32_t(last & 0xFFFF);
}
