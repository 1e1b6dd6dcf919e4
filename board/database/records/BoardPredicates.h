// Small predicates and helpers on elements, layers, nets and names that the
// design database and the shell above it share. They need nothing of the
// shell, so they live here; the shell's headers include this one.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignSettings.h"
#include "platform/core/Types.h"

// ---- Element kinds
// ---------------------------------------------------------------- The pads
// (kRoundPadKind..kRectPadVKind) and the kinds kSpokePadRoundKind..kThermalRectKind:
// elements that carry a layer (pads and shapes).
bool IsElementLayered(int32_t kind);
// The spoke and thermal pads, whose PARAM4 is their gap (40..43, 45..48;
// kLinePadKind excluded).
bool IsGapPadKind(int32_t kind);
// kHoleKind and the layered kinds.
bool IsRouterElementKind(int32_t kind);
// The arcs: kArcKind, kArcWedgeKind and the ticked arcs.
bool IsArcKind(int32_t kind);
// The pads, spoke and thermal pads whose second parameter is 0 or 1;
// kLinePadKind always; everything else (and no element) false.
bool IsElementValid(const DesignElement* element);

// ---- Layers
// ---------------------------------------------------------------------- The
// program-wide all-layers mode: every layer counts as in every mask.
extern uint8_t gAllLayersMode;
// True in all-layers mode; else layer 1..32 with bit layer - 1 of the 4-byte
// mask set; false outside 1..32.
bool IsLayerInMask(int16_t layer, const uint8_t* mask);
// True when one of the current design's 30 fabrication tools holds both layers.
bool LayersShareFabTool(int16_t a, int16_t b);

// The program-wide units of lengths shown and reported: set, millimetres;
// clear, mils (the Layout menu's "Metric Units").
extern uint8_t gMetricUnits;

// The program-wide highlight colour (a packed colour).
extern int32_t gHighlightColour;
// The style of a layer (clamped to 1..32) in the settings' display mode: the
// mode's colour and pattern word from the layer's entry, and the second
// colour of the mode (the black-and-white background for modes 0 and 1, the
// colour background for mode 2); in mode 2 with highlight the colour is the
// program-wide highlight colour. Other modes leave the style as it was.
void GetLayerDrawStyle(int16_t layer, LayerDrawStyle* style, const LayerDisplaySettings* settings, bool highlight);

// ---- Nets
// ------------------------------------------------------------------------
// False for no net; else the current design hides thermal rats and bit 6 of
// the net's flags is set.
bool IsThermalRatHidden(const NetRecord* net);

// ---- Names
// -----------------------------------------------------------------------
// Upper-cases the ASCII letters of a length-prefixed name in place; names are
// compared upper-cased.
void UpperCaseName(unsigned char* name);
// The destination becomes the first min(length, 17) characters of the source.
void CopyNameMax17(const unsigned char* source, unsigned char* destination);
