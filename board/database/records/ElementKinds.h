// The kinds of a board's drawing elements: the TYPEINDEX word of every
// DesignElement, and the element kind of a tool, which also names the
// footprint generators (a tool of kind kDipVKind makes a dual-in-line
// footprint, not one element). The values are those stored in design files,
// libraries and the ASCII database; they never change.
//
// Every place that handles a kind names it, so one search finds them all:
//
//   switch (shape.kind) {
//     case kSpokePadRoundKind:
//     case kSpokePadOvalKind:
//       DrawSpokePadRound(shape);
//       break;
//   }
//   if (kind >= kRoundPadKind && kind <= kRectPadVKind) ...  // the plain pads
//
// An unscoped enumeration on purpose: kinds are stored, compared and passed
// as 16-bit words everywhere, and an element's kind field stays an int16_t.
// A conditional that yields either a kind or an int16_t takes the kind as
// int16_t(kRoundPadKind), so that both arms have one type.
#pragma once

#include <cstdint>

enum ElementKind : int16_t {
  kNoElementKind = 0,  // a removed element; a tool that creates no element

  // Pads: W the outer size, ID the hole, L the second size. H pads lie (L
  // wide, W tall), V pads stand (W wide, L tall).
  kRoundPadKind = 1,
  kOvalPadHKind = 2,
  kOvalPadVKind = 3,
  kSquarePadKind = 4,
  kRectPadHKind = 5,
  kRectPadVKind = 6,

  kLineKind = 7,       // from the point by (dX, dY), pen LW
  kRectFrameKind = 8,  // a rectangle outline, pen LW; also an area's outline

  // Generators of dual-in-line packages: V rows vertical, H horizontal.
  kDipVKind = 9,
  kDipHKind = 10,

  kPlaceholderTextKind = 11,  // draws nothing; the tool makes a "?" text
  kHoleKind = 12,

  // Generators of D connectors (13, 14; 19, 20 with the second row on the
  // other side) and TO packages.
  kDConnectorVKind = 13,
  kDConnectorHKind = 14,
  kToPackageKind = 15,
  kIgnoredPartKind = 16,  // creates and draws nothing (first-generation parts on layer 1)

  kOvalFrameKind = 17,  // an oval outline in the rectangle, pen LW; also an area's outline
  kTargetKind = 18,

  kDConnectorMirroredVKind = 19,
  kDConnectorMirroredHKind = 20,

  // Generators of surface-mount dual-in-line and small-outline packages.
  kSmDipVKind = 21,
  kSmDipHKind = 22,
  kSoicVKind = 23,
  kSoicHKind = 24,
  kChipCarrierKind = 25,
  kFlatPackKind = 26,

  kRectFilledKind = 27,
  kOvalFilledKind = 28,

  // Generators sized by a drag: edge connectors (H: the fingers stacked
  // downwards, each running right; V: turned a quarter) and pad arrays.
  kEdgeConnectorHKind = 30,
  kEdgeConnectorVKind = 31,
  kPadArrayKind = 32,

  kArcKind = 33,       // an arc of the bounds' oval from Sa through dA, pen LW
  kArcWedgeKind = 34,  // the same arc painted as a wedge

  kEuroConnectorKind = 35,  // generator
  kPadPairKind = 36,        // generator: two through-hole pads with a body

  kTriangleFrameKind = 37,
  kTriangleFilledKind = 38,

  kPlaceholderFootprintKind = 39,  // generator: a part without a known footprint

  // Spoke pads: a pad with spokes of width Gap (PARAM4).
  kSpokePadRoundKind = 40,
  kSpokePadOvalKind = 41,
  kSpokePadSquareKind = 42,
  kSpokePadRectKind = 43,

  kLinePadKind = 44,  // a line used as a pad (an edge-connector finger)

  // Thermal pads: a ring (45, 46) or square (47, 48) of pen width Gap with gaps.
  kThermalRoundKind = 45,
  kThermalOvalKind = 46,
  kThermalSquareKind = 47,
  kThermalRectKind = 48,

  kOldOvalFrameKind = 49,  // an older oval outline, drawn as kOvalFrameKind
  kOldRectFrameKind = 50,  // an older rectangle outline, drawn as kRectFrameKind

  kMarkerKind = 55,  // a marker or drill symbol: size PARAM4, symbol number PININDEX

  // Flagged drawing: lines with a tick at their middle, arcs with a tick.
  kTickedLineKind = 56,  // tick on the right, as kTickedLineRightKind
  kTickedLineRightKind = 57,
  kTickedLineLeftKind = 58,
  kTickedArcInKind = 59,   // tick pointing inward
  kTickedArcOutKind = 60,  // tick pointing outward

  kPointElementKind = 73,  // an empty element at a point on layer 32
  kSmtPadPairKind = 74,    // generator: two surface pads with a body

  // Tools that make an area (its outline made as kRectFrameKind or
  // kOvalFrameKind; an element of these kinds draws painted), and frames of
  // four ticked lines or four ticked arcs.
  kAreaRectKind = 75,
  kAreaOvalKind = 76,
  kLineFrameKind = 77,
  kArcFrameKind = 78,

  kBackgroundImageKind = 88,  // the design's background image
};

// The highest kind a tool or element may hold.
constexpr int16_t kLastElementKind = kBackgroundImageKind;

// The pads one aperture flashes: the plain pads and the spoke and thermal
// pads (kLinePadKind, drawn as a line, is not one of them).
constexpr bool IsFlashedPadKind(int32_t kind) {
  return (kind >= kRoundPadKind && kind <= kRectPadVKind) ||
         (kind >= kSpokePadRoundKind && kind <= kThermalRectKind && kind != kLinePadKind);
}
