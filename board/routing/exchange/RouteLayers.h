// The routing layers of a design as the router files see them: the layers
// whose type (the layer order's identifier) is 5 to 20, the first position of
// each type, and whether the "Active Autorouting Layers" choice enables it.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "kit/BitStrings.h"

// The position (1..32) of the first layer of the type, 0 when none has it.
inline int16_t RoutingLayerPosition(const DesignRecord* g, int16_t code) {
  for (int16_t p = 1; p <= 32; ++p)
    if (g->layerAttributes[p - 1] == code) return p;
  return 0;
}

// Whether the position is enabled for routing.
inline bool RoutingLayerEnabled(const DesignRecord* g, int16_t position) {
  return position >= 1 && position <= 32 && BitTst(g->allowedTraceLayers, position - 1);
}
