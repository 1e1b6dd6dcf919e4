// The writers the layer generator calls for the element kinds, vias and
// texts of this room (GerberLayer.h, "Writers of other rooms"): each takes
// the element's parameters as its kind defines them and hands them to the
// figure, thermal, text or marker writer.
#pragma once

#include "photoplot/shapes/GerberLayer.h"

void WriteLineElement(const GerberElementCall& call);         // 7, 44, 56, 57, 58
void WriteRectangleElement(const GerberElementCall& call);    // 8, 27
void WriteOvalElement(const GerberElementCall& call);         // 17, 28
void WriteStaggeredElement(const GerberElementCall& call);    // 13, 14, 19, 20
void WriteCircularElement(const GerberElementCall& call);     // 15
void WriteChipCarrierElement(const GerberElementCall& call);  // 25, 26
void WriteArcShapeElement(const GerberElementCall& call);     // 33, 34, 59, 60
void WriteTriangleElement(const GerberElementCall& call);     // 37, 38
void WriteThermalElement(const GerberElementCall& call);      // 40..43
void WriteRingElement(const GerberElementCall& call);         // 45..48
void WriteMarkerElement(const GerberElementCall& call);       // 55

void WriteViaPad(TieRecord* tie, const DesignElement* pad, int16_t layer);
void WriteViaThermal(TieRecord* tie, const DesignElement* pad, int16_t layer);
void WriteTextItem(const GerberTextCall& call);
