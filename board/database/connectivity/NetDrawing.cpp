/*
 * Draws a net's links and via pads in the current design with QuickDraw calls. Link routines walk
 * the vertices pairwise, and each stretch ends in DrawThickLine, which applies the zoom; callers
 * therefore pass unscaled points and widths. Colour comes from the layer's display style, the
 * highlight colour or the connection colour, and has to be set before the stretch is drawn. Pen
 * mode, pattern and colour are shared global state, so the order of the pen calls matters. Pads
 * are scaled in DrawTie itself and then handed to a hook.
 */
#include "board/database/connectivity/NetDrawing.h"

#include <algorithm>
#include <cstring>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "kit/BitStrings.h"
#include "platform/draw/QuickDraw.h"

namespace {

void StandardPattern(int16_t index) {
  Pattern pat;
  GetStandardPattern(index, &pat);
  PenPat(&pat);
}

const uint8_t* DesignPattern() { return gCurrentDesign ? gCurrentDesign->selectionPattern : nullptr; }

// allLayers lifts the onlyLayer restriction but not the visibility test; a hidden layer still
// needs evenIfHidden.
bool SegmentShown(int16_t layer, bool allLayers, bool evenIfHidden, int16_t onlyLayer) {
  bool visible = evenIfHidden || (gCurrentDesign && IsLayerInMask(layer, gCurrentDesign->visibleLayers));
  return visible && (allLayers || layer == onlyLayer);
}

void DrawSegment(const TrackCorner& a, const TrackCorner& b, int16_t width) {
  Point offset{int16_t(b.point.v - a.point.v), int16_t(b.point.h - a.point.h)};
  DrawThickLine(&a.point, &offset, width, 0);
}

void SetConnectionColour() {
  if (!gCurrentDesign) return;
  const DesignToolState* tools = ToolState(gCurrentDesign);
  ForeColorPacked(PackedColor(gCurrentDesign->displayMode == kDisplayColour ? tools->connectionColourMode2
                                                                            : tools->connectionColour));
  StandardPattern(tools->standardPattern);
}

}  // namespace

// PenNormal restores pen size, mode and pattern but leaves the foreground colour, so callers
// choose a colour themselves. It also cancels an earlier PenMode, which is why xor mode must be
// set after this call.
void ResetPen() {
  PenNormal();
  gCachedDrawLayer = -1;
}

// Falls back to the standard pattern when the pattern is null, as DesignPattern gives without a
// design, and whenever gAllLayersMode is on. Otherwise the pointer must lead to 8 readable bytes.
void SetLayerPenPattern(bool usePattern, const uint8_t* pattern) {
  if (!usePattern || gAllLayersMode || !pattern) {
    StandardPattern(gStandardPatternIndex);
    return;
  }
  Pattern pat;
  std::memcpy(pat.pat, pattern, 8);
  PenPat(&pat);
}

void DrawThickLine(const Point* from, const Point* offset, int16_t width, int16_t) {
  if (!from || !offset) return;
  // Widened to 32 bits because a 16-bit coordinate times 10 can overflow 16 bits.
  int32_t fv = from->v, fh = from->h, dv = offset->v, dh = offset->h, w = width;
  if (gZoomScale > 10) {
    fv = fv * 10 / gZoomScale;
    fh = fh * 10 / gZoomScale;
    // The far end is scaled as a point of its own and the offset taken from the result, so that
    // consecutive stretches meet. At zoom 20, from 15 with offset 15 gives 7 and 15, hence a
    // length of 8; scaling the offset alone would give 7 and stop one short of where the next
    // stretch starts.
    int32_t tv = (int32_t(from->v) + offset->v) * 10 / gZoomScale;
    int32_t th = (int32_t(from->h) + offset->h) * 10 / gZoomScale;
    dv = tv - fv;
    dh = th - fh;
    w = w * 10 / gZoomScale;
  }
  // A pen of size 0 draws nothing, so thin tracks keep one unit however far they are scaled down.
  if (w < 1) w = 1;
  w = std::min<int32_t>(w, INT16_MAX);
  PenSize(int16_t(w), int16_t(w));
  // The QuickDraw pen hangs below and to the right of its position; stepping back by half the
  // width centres the line. With width 5 it covers 2 units on either side of the point.
  MoveTo(int16_t(fh - w / 2), int16_t(fv - w / 2));
  Line(int16_t(dh), int16_t(dv));
}

// A null link yields true, so callers test for null themselves.
bool ShouldDrawLink(const LinkRecord* link, bool skipMarked) {
  return !(skipMarked && link && BitTst(link->flags, kLinkWorkMarkBit));
}

void DrawLink(const LinkRecord* link, bool highlight, bool xorMode, bool allLayers, bool evenIfHidden, bool skipMarked,
              int16_t onlyLayer) {
  if (!link || !gCurrentDesign || !ShouldDrawLink(link, skipMarked)) return;
  ResetPen();
  if (highlight) SetLayerPenPattern(true, DesignPattern());
  if (xorMode) PenMode(srcXor);
  int32_t n = LinkCornerCount(link);
  int32_t lastLayer = -1;
  TrackCorner a, b;
  // n corners plus the two ends make n + 1 stretches, over vertices 0 to n + 1. Each stretch takes
  // its layer and width from its far vertex b, so a layer change shows from the vertex before it.
  for (int32_t k = 1; k <= n + 1; ++k) {
    GetLinkVertex(link, k - 1, &a);
    GetLinkVertex(link, k, &b);
    bool designPattern = highlight && !gPrinting;
    // The style is looked up again just when the layer changes; the initial -1 makes the first
    // stretch set it.
    if (b.track.layer != lastLayer) {
      lastLayer = b.track.layer;
      LayerDrawStyle style{};
      GetLayerDrawStyle(b.track.layer, &style, &gCurrentDesign->layerDisplayTable, highlight);
      ForeColorPacked(PackedColor(style.colour));
      SetLayerPenPattern(designPattern, DesignPattern());
      if (xorMode) PenMode(srcXor);
    }
    if (SegmentShown(b.track.layer, allLayers, evenIfHidden, onlyLayer)) DrawSegment(a, b, b.track.width);
  }
}

// Unlike DrawLink, this takes one colour from the layer of the link's end for the whole link, even
// where stretches lie on other layers.
void DrawLinkHighlighted(const LinkRecord* link, bool outlined, int16_t, bool allLayers, bool evenIfHidden,
                         bool skipMarked, int16_t onlyLayer) {
  if (!link || !gCurrentDesign || !ShouldDrawLink(link, skipMarked)) return;
  LayerDrawStyle style{};
  GetLayerDrawStyle(link->end.layer, &style, &gCurrentDesign->layerDisplayTable, false);
  ResetPen();
  int32_t n = LinkCornerCount(link);
  TrackCorner a, b;
  for (int32_t k = 1; k <= n + 1; ++k) {
    GetLinkVertex(link, k - 1, &a);
    GetLinkVertex(link, k, &b);
    if (!SegmentShown(b.track.layer, allLayers, evenIfHidden, onlyLayer)) continue;
    int16_t width = b.track.width;
    ForeColorPacked(PackedColor(width < 8 ? gHighlightColour : style.colour));
    DrawSegment(a, b, width);
    // Wide stretches are layered from the outside in: width 20 is drawn in the layer colour, then
    // 14 in the highlight colour, then 7 in its negated value. Width 8 leaves an inner band of 2
    // and gets no centre stripe. The widths are unscaled here, so the choice of bands does not
    // depend on the zoom.
    if (outlined && !gPrinting && width > 7) {
      int16_t inner = int16_t(width - 6);
      ForeColorPacked(PackedColor(gHighlightColour));
      DrawSegment(a, b, inner);
      if (inner > 2) {
        ForeColorPacked(PackedColor(-int32_t(gHighlightColour)));
        DrawSegment(a, b, int16_t(inner / 2));
      }
    }
  }
}

// Segments count from 1 to the corner count plus 1; others are ignored. Layer visibility is not
// consulted.
void DrawLinkSegment(const LinkRecord* link, int32_t segment) {
  if (!link || !gCurrentDesign || segment < 1) return;
  int32_t n = LinkCornerCount(link);
  if (segment > n + 1) return;
  SetConnectionColour();
  TrackCorner a, b;
  GetLinkVertex(link, segment - 1, &a);
  GetLinkVertex(link, segment, &b);
  DrawSegment(a, b, b.track.width);
}

void DrawTie(const TieRecord* tie, bool highlight, int16_t arg, bool setColour, int16_t layer) {
  if (!tie || !gCurrentDesign) return;
  // This happens before the tests below, so the pen colour and pattern change even for a tie that
  // draws no pad.
  if (setColour) {
    LayerDrawStyle style{};
    GetLayerDrawStyle(layer, &style, &gCurrentDesign->layerDisplayTable, highlight);
    ForeColorPacked(PackedColor(style.colour));
    SetLayerPenPattern(highlight && !gPrinting, DesignPattern());
  }
  if (tie->kind != kTieVia || tie->connectionCount < 1 || !BitTst(tie->viaFlags, kTiePadShownBit)) return;
  if (tie->viaStack < 0 || tie->viaStack >= kViaStackCount || layer < 1 || layer > 32) return;
  // A copy, because the position and scaling written below must not reach the via stack shared by
  // other ties.
  DesignElement pad = gCurrentDesign->viaStacks[tie->viaStack][layer - 1];
  if (pad.kind == kNoElementKind) return;
  pad.point = tie->point;
  if (gZoomScale > 10) {
    auto scale = [](int16_t v) { return int16_t(int32_t(v) * 10 / gZoomScale); };
    pad.point = Point{scale(pad.point.v), scale(pad.point.h)};
    pad.bounds = Rect{scale(pad.bounds.top), scale(pad.bounds.left), scale(pad.bounds.bottom), scale(pad.bounds.right)};
    for (int16_t& p : pad.param) p = scale(p);
    // Scaling truncates: a value of 1 at zoom 20 becomes 0, and is raised back to 1.
    if (pad.param[3] < 1) pad.param[3] = 1;
    // The bounds are moved by the point after both have been scaled, so the point must already
    // hold its scaled value.
    pad.bounds.top = int16_t(pad.bounds.top + pad.point.v);
    pad.bounds.bottom = int16_t(pad.bounds.bottom + pad.point.v);
    pad.bounds.left = int16_t(pad.bounds.left + pad.point.h);
    pad.bounds.right = int16_t(pad.bounds.right + pad.point.h);
  }
  if (gDatabaseHooks.connectivity.drawBoardElement)
    gDatabaseHooks.connectivity.drawBoardElement(gCurrentDesign->elementDrawStyle, &pad, highlight ? 1 : 0, arg);
}

// Turning the highlight off repaints the link in its ordinary layer colours rather than inverting
// it. Hidden layers stay undrawn both ways, and the final 0 has no effect because allLayers is
// true.
void HighlightCurrentNet(bool on) {
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  if (!GetCurrentNetTie(gCurrentDesign, &net, &link)) return;
  bool skipMarked = IsThermalRatHidden(net);
  if (on)
    DrawLinkHighlighted(link, true, 0, true, false, skipMarked, 0);
  else
    DrawLink(link, false, false, true, false, skipMarked, 0);
}
