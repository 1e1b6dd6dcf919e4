// Moving the selected devices to the other side of the board: their pads on
// the current pad layer go to the pad layer of the other side, their top and
// bottom silk elements and texts exchange layers, and the selection is
// mirrored left to right.
//
//   ExchangeSidesOfSelection(kDesignWindowKind);  // "Move to other side"
//   UndoLastOperation(kDesignWindowKind);         // back on the first side
//
// The layers come from the design's layer roles (layerAttributes: the role of
// each data layer): role 4 top pads and 21 bottom pads, role 1 and role 23
// the two layers that exchange with them.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Types.h"

enum : int16_t {
  kRoleTopPads = 4,
  kRoleBottomPads = 21,
  kRoleTopSide = 1,
  kRoleBottomSide = 23,
};

inline constexpr const char kSideExchangeLayerMessage[] =
    "This operation will only execute when footprints are selected from either Top Pads or "
    "Bottom Pads Layers!";

int16_t LayerOfRoleIn(const int16_t roles[32], int16_t role);

// The layers of a side exchange from the current layer, by the roles of the
// window's layers: target the other side's pad layer, a and b the two layers
// that exchange with each other.
struct SideExchangeLayers {
  int16_t target = 0;
  int16_t a = 0;
  int16_t b = 0;
  // Where a selected element on the layer goes: the current layer to the
  // target, a and b to each other, any other layer stays.
  int16_t ElementLayer(int16_t layer, int16_t current) const { return layer == current ? target : TextLayer(layer); }
  int16_t TextLayer(int16_t layer) const {
    if (!a || !b) return layer;
    return layer == a ? b : layer == b ? a : layer;
  }
};
// False, with the message shown, when the current layer is neither pad
// layer; false also when the other pad layer has no layer.
bool SideExchangeLayersOf(const int16_t roles[32], int16_t currentLayer, SideExchangeLayers* layers);

// The exchange of layers alone (no mirror): the current layer must have the
// role of top or bottom pads, else "This operation will only execute when
// footprints are selected from either Top Pads or Bottom Pads Layers!" is
// shown and nothing changes (0). Records a side exchange for undo, makes the
// other pad layer the design's current layer and returns 1. Window kinds
// other than the design window: 0.
int16_t SideExchange(int16_t windowKind, int16_t currentLayer);
// The Edit menu's "Move to other side": SideExchange on the design's current
// layer, then the mirror of the selection about the centre of its bounds.
// The pair is recorded as one side exchange with the mirror's centre, so that
// Undo brings the devices back to their side and their places. False when the
// exchange did not run.
bool ExchangeSidesOfSelection(int16_t windowKind);
// The undo of a recorded side exchange: the exchange from the current layer
// and the mirror about the recorded centre, recorded again (the redo).
bool RepeatSideExchange(int16_t windowKind, Point mirrorCentre);
