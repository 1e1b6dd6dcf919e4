// Boards for the autorouter and the design-rule check, built in code: columns
// of two-pin nets, each a rat line (the work mark on the rats-nest layer)
// from a device's first pad straight down to another device's first pad, with
// a third device across the line half-way, so that every net needs a detour.
// Columns are `pitch` apart (at least 300 keeps neighbouring detours apart).
// Fabrication tool 1 (top pads and top traces) is switched on.
//
//   routing_boards::BuildColumns(design, 8);
//
// The design must have its lists, stores and pools (as NewDesignRecord makes
// them) and no objects or nets yet; it is current while it is filled.
#pragma once

#include <string>

#include "tests/board/support/SelectionFixture.h"

namespace routing_boards {

constexpr int16_t kTraceLayer = 3;
constexpr int16_t kRatsLayer = 20;

// A rat line between pad 1 of two devices; gives the net's index.
inline int32_t AddRatNet(DesignRecord* g, const std::string& name, Handle a, Handle b) {
  NetRecord* net = NewNet(g->netStore);
  const int32_t index = int32_t(net->ownIndex);
  StringToPStr(name.c_str(), net->name);
  const int32_t ta = selection_fixture::ConnectPin(GetNet(g->netStore, index), index, a, 1);
  const int32_t tb = selection_fixture::ConnectPin(GetNet(g->netStore, index), index, b, 1);
  net = GetNet(g->netStore, index);
  LinkRecord* link = InitLinkRecord(net->links);
  const int32_t linkIndex = int32_t(link->ownIndex);
  link->reference = TakeLinkNumber();
  link->startTie = uint32_t(ta);
  link->endTie = uint32_t(tb);
  link->startPoint = GetNetTie(ta, net)->point;
  link = GetNetLink(linkIndex, net);
  link->endPoint = GetNetTie(tb, net)->point;
  link->start = link->end = TrackEnd{10, kRatsLayer, 0};
  SetLinkWorkMark(link, true);
  ComputeLinkBounds(link);
  UpdateLinkAngles(link);
  ComputeNetLayers(net);
  ComputeNetBoundsOf(net);
  return index;
}

inline void BuildColumns(DesignRecord* g, int nets, int16_t top = 1000, int16_t left = 1000, int16_t pitch = 400) {
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = g;
  std::memset(g->visibleLayers, 0xFF, 4);
  g->placeGridStep = 25;
  g->snapToGridFlag = 0;
  g->viewOrigin = Point{0, 0};
  g->viewScale = 10;
  int16_t number = 0;
  for (int k = 0; k < nets; ++k) {
    const int16_t h = int16_t(left + pitch * k);
    auto device = [&](int16_t v, int16_t at) {
      ++number;
      return selection_fixture::AddDevice(g, number, ("U" + std::to_string(number)).c_str(), Point{v, at});
    };
    Handle a = device(top, h);
    Handle obstacle = device(int16_t(top + 500), h);
    (void)obstacle;
    Handle b = device(int16_t(top + 1000), h);
    AddRatNet(g, "N" + std::to_string(k + 1), a, b);
  }
  uint32_t objects = 0;
  for (Handle o = g->objectListHead; o; o = HandleAs<DesignObject>(o)->next)
    objects |= LoadLayerSet(HandleAs<DesignObject>(o)->layers);
  StoreLayerSet(g->objectLayerSet, objects);
  ComputeDesignNetLayers();
  for (LayerSet6& tool : g->fabTools) std::memset(tool.bits, 0, sizeof tool.bits);
  BitSet(g->fabTools[0].bits, 0);
  BitSet(g->fabTools[0].bits, selection_fixture::kPadLayer);
  BitSet(g->fabTools[0].bits, kTraceLayer);
  gCurrentDesign = previous ? previous : g;
}

}  // namespace routing_boards
