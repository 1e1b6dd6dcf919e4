/*
 * Adapts one design element, via or text to the writers that draw it, picking the parameters that
 * its kind uses. Element points arrive with the plot offset applied, while WriteTextItem still has
 * to shift the text's bounds itself. LayerWalk in GerberLayer.cpp reaches these functions through
 * its kind table and three writer pointers. It sets gElementMatches before each element, and that
 * flag decides whether a filled rectangle or oval is one flash or a set of strokes.
 */
#include "photoplot/shapes/GerberElementWriters.h"

#include "board/database/records/DesignRecord.h"
#include "board/shell/designs/DesignBounds.h"
#include "photoplot/gerber/GerberShapes.h"
#include "photoplot/gerber/GerberStream.h"
#include "photoplot/shapes/GerberFigures.h"
#include "photoplot/shapes/GerberMarkers.h"
#include "photoplot/shapes/GerberText.h"
#include "photoplot/shapes/GerberThermals.h"
#include "platform/draw/Geometry.h"

namespace {

const DesignElement& E(const GerberElementCall& c) { return *c.element; }
// (PARAM2, PARAM3) as a delta.
Point Delta(const GerberElementCall& c) { return Point{E(c).param[2], E(c).param[1]}; }
Rect Spanned(const GerberElementCall& c) {
  Rect r;
  Pt2Rect(c.point, c.end, &r);
  return r;
}
// The centre of a rectangle or oval element: point + (PARAM2 / 2, PARAM3 / 2).
Point HalfwayPoint(const GerberElementCall& c) {
  // A flash is placed by its centre while the element stores a corner. The halves truncate: h 100
  // with a PARAM2 of 31 gives 115.
  return Point{int16_t(c.point.v + E(c).param[2] / 2), int16_t(c.point.h + E(c).param[1] / 2)};
}
int16_t SpokeStyle() { return gCurrentDesign ? gCurrentDesign->diagonalSpokes : 0; }

}  // namespace

void WriteLineElement(const GerberElementCall& c) { WriteGerberLine(c.point, Delta(c), E(c).param[0]); }

void WriteRectangleElement(const GerberElementCall& c) {
  // The order of the tests matters: in pass 1 a filled rectangle matches at whatever aperture is
  // plotted, so testing gElementMatches before the pass would flash it instead of writing a
  // region.
  if (E(c).kind == kRectFrameKind) {
    PaintRectangle(c.point, Delta(c), E(c).param[0], false);
  } else if (c.pass == 1) {
    WriteRegionRectangle(c.point, Delta(c));
  } else if (gElementMatches) {
    WriteGerberFlash(HalfwayPoint(c));
  } else {
    PaintRectangle(c.point, Delta(c), E(c).param[0], true);
  }
}

void WriteOvalElement(const GerberElementCall& c) {
  if (E(c).kind == kOvalFilledKind && gElementMatches)
    WriteGerberFlash(HalfwayPoint(c));
  else
    WriteGerberArc(Spanned(c), 0, 360, E(c).param[0], E(c).kind == kOvalFilledKind);
}

void WriteStaggeredElement(const GerberElementCall& c) {
  const int16_t kind = E(c).kind;
  int16_t offset = (kind == kDConnectorVKind || kind == kDConnectorHKind) ? 112 : -112;
  PaintStaggeredRows(c.point, E(c).param[3], E(c).param[1], offset,
                     kind == kDConnectorHKind || kind == kDConnectorMirroredHKind);
}

void WriteCircularElement(const GerberElementCall& c) { PaintCircularPads(c.point, E(c).param[3], E(c).param[1]); }

void WriteChipCarrierElement(const GerberElementCall& c) {
  // Flat packs use the same writer with the style moved up by 20: a PARAM4 of 3 becomes style 23.
  int16_t style = int16_t(E(c).param[3] + (E(c).kind == kFlatPackKind ? 20 : 0));
  PaintChipCarrier(c.point, style, E(c).param[0], E(c).param[2], E(c).pinIndex);
}

void WriteArcShapeElement(const GerberElementCall& c) {
  // For arcs param[3] is the start angle and pinIndex the extent in degrees, not a pin.
  WriteArcElement(c.bounds, E(c).param[3], E(c).pinIndex, E(c).param[0], E(c).kind == kArcWedgeKind);
}

void WriteTriangleElement(const GerberElementCall& c) {
  PaintTriangle(c.point, c.end, E(c).param[0], E(c).kind == kTriangleFilledKind);
}

void WriteThermalElement(const GerberElementCall& c) {
  const DesignElement& e = E(c);
  // Relies on the round and oval kind numbers lying below the square and rectangular ones.
  if (e.kind <= kSpokePadOvalKind)
    PaintRoundThermal(SpokeStyle(), c.point, e.param[0], e.param[1], e.param[2], e.param[3], c.bounds);
  else
    PaintSquareThermal(SpokeStyle(), c.point, e.param[0], e.param[1], e.param[2], e.param[3], c.bounds);
}

void WriteRingElement(const GerberElementCall& c) {
  if (E(c).kind <= kThermalOvalKind)
    PaintArcRing(c.point, E(c).param[3], c.bounds);
  else
    PaintSquareRing(c.point, E(c).param[3], c.bounds);
}

void WriteMarkerElement(const GerberElementCall& c) { WriteMarkerSymbol(c.point, E(c).param[1], E(c).pinIndex); }

void WriteViaPad(TieRecord* tie, const DesignElement*, int16_t layer) { PaintViaPad(tie, layer); }

void WriteViaThermal(TieRecord* tie, const DesignElement*, int16_t layer) { PaintViaThermal(tie, layer); }

void WriteTextItem(const GerberTextCall& call) {
  const Rect& b = call.text->stored.bounds;
  // Copies are shifted, so the stored bounds stay as they are. call.start was already shifted by
  // LayerWalk::Texts and must not be shifted again.
  Point topLeft{b.top, b.left}, bottomRight{b.bottom, b.right};
  ApplyPlotOffset(&topLeft);
  ApplyPlotOffset(&bottomRight);
  WriteGerberText(call.start, topLeft, bottomRight, call.rotation, call.stacked, call.mirrored, call.bold,
                  call.singlePenPass, call.stackStep, call.string);
}
