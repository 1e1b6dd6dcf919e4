/*
 * Answers small questions about element kinds, layers, nets and names, and picks a layer's drawing
 * style. The kind tests depend on their arguments alone, while the layer and net helpers also read
 * program-wide state: the all-layers mode, the highlight colour and the current design. The two
 * checks that need a design answer false when none is open. Only the style lookup and the two name
 * routines write through their arguments.
 */
#include "board/database/records/BoardPredicates.h"

#include <algorithm>
#include <cstring>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"

uint8_t gAllLayersMode = 0;
uint8_t gMetricUnits = 0;
int32_t gHighlightColour = kColourWhite;

// ---- Element kinds
// ----------------------------------------------------------------

bool IsElementLayered(int32_t kind) {
  // Both ranges rely on the numeric order of the kind constants; kLinePadKind falls inside the
  // second and so counts as layered.
  return (kind >= kRoundPadKind && kind <= kRectPadVKind) || (kind >= kSpokePadRoundKind && kind <= kThermalRectKind);
}

bool IsGapPadKind(int32_t kind) {
  return kind >= kSpokePadRoundKind && kind <= kThermalRectKind && kind != kLinePadKind;
}

bool IsRouterElementKind(int32_t kind) { return kind == kHoleKind || IsElementLayered(kind); }

bool IsArcKind(int32_t kind) {
  return kind == kArcKind || kind == kArcWedgeKind || kind == kTickedArcInKind || kind == kTickedArcOutKind;
}

bool IsElementValid(const DesignElement* element) {
  if (!element) return false;
  if (element->kind == kLinePadKind) return true;
  if (!IsFlashedPadKind(element->kind)) return false;
  return element->param[1] == 0 || element->param[1] == 1;
}

// ---- Layers
// -----------------------------------------------------------------------

bool IsLayerInMask(int16_t layer, const uint8_t* mask) {
  // Tested before the arguments, so in this mode even layer 0 or a null mask gives true.
  if (gAllLayersMode) return true;
  if (layer < 1 || layer > kDataLayerCount || !mask) return false;
  return BitTst(mask, layer - 1);
}

bool LayersShareFabTool(int16_t a, int16_t b) {
  if (!gCurrentDesign) return false;
  // The design stores 32 tool slots, but only the first kToolsOffered are searched.
  for (int16_t t = 0; t < kToolsOffered; ++t) {
    const FabToolSet& tool = gCurrentDesign->fabTools[t];
    if (ToolHasLayer(tool, a) && ToolHasLayer(tool, b)) return true;
  }
  return false;
}

void GetLayerDrawStyle(int16_t layer, LayerDrawStyle* style, const LayerDisplaySettings* settings, bool highlight) {
  if (!style || !settings) return;
  int16_t mode = settings->displayMode;
  if (mode < kDisplayBlackWhite || mode > kDisplayColour) return;
  // Keeps the index inside the table: layer 0 takes the style of layer 1, layer 40 that of layer
  // 32.
  layer = std::clamp<int16_t>(layer, 1, kDataLayerCount);
  const LayerDrawStyle& entry = settings->entries[layer].modes[mode];
  style->colour = (mode == kDisplayColour && highlight) ? gHighlightColour : entry.colour;
  style->backColour = mode == kDisplayColour ? settings->colourBackground : settings->bwBackground;
  style->pattern = entry.pattern;
}

// ---- Nets
// -------------------------------------------------------------------------

bool IsThermalRatHidden(const NetRecord* net) {
  if (!net || !gCurrentDesign) return false;
  return gCurrentDesign->hideThermalRats != 0 && BitTst(net->flags, 6);
}

// ---- Names
// ------------------------------------------------------------------------

void UpperCaseName(unsigned char* name) { PStrToUpper(name); }

void CopyNameMax17(const unsigned char* source, unsigned char* destination) {
  int n = source[0] < kNetNameMax ? source[0] : kNetNameMax;
  // The ranges may overlap, hence memmove; a source length of 20 copies 17 characters, so the
  // destination needs 18 bytes with its length byte.
  std::memmove(destination + 1, source + 1, size_t(n));
  destination[0] = uint8_t(n);
}
