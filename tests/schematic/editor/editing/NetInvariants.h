// The invariants every editing step keeps on a sheet's nets, checked
// independently of the code under test: each wire rests in a slot of the
// nodes its ends name and starts and ends where they stand; a node's wire
// count is its occupied slots; a pin node's component is on the sheet with
// that id; every wire number is taken in the sheet's set and unique; every
// open bus end lies on a segment of that number of the net's bus.
#pragma once

#include <set>
#include <string>

#include "platform/draw/Geometry.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/NumberSets.h"

namespace editing_test {

inline std::string NetInvariantFaults(const SheetRecord* sheet) {
  std::string faults;
  auto fault = [&](const std::string& what) { faults += what + "\n"; };
  std::set<int16_t> numbers;
  std::set<const SheetWire*> seen;
  for (const SheetNet* net = sheet->firstNet; net; net = net->next) {
    if (!net->firstNode) fault("a net without nodes");
    for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (node->net != net) fault("a node names another net");
      int16_t occupied = 0;
      for (int k = 0; k < kJunctionSlots; ++k) {
        const SheetWire* w = node->wireSlots[k];
        if (!w) continue;
        ++occupied;
        const bool atStart = w->startNode == node && EqualPt(w->start, node->stored.position);
        const bool atEnd = w->endNode == node && EqualPt(w->end, node->stored.position);
        if (!atStart && !atEnd) fault("wire " + std::to_string(w->number) + " does not rest where its node holds it");
        if (!seen.insert(w).second) continue;
        if (!numbers.insert(w->number).second) fault("wire number " + std::to_string(w->number) + " twice");
        if (!NumberInUse(sheet->wireNumberSet, w->number))
          fault("wire number " + std::to_string(w->number) + " not taken");
        if (!w->endNode && (w->flags[0] & kWireBusEnd)) {
          bool onBus = false;
          if (net->bus && net->bus != kBusNotOnSheet)
            for (int32_t n = 0; n < BusOf(net->bus)->segmentCount; ++n) {
              const BusSegment& s = SegmentsOf(net->bus)[n];
              onBus |= s.number == w->busSegment && w->end.h >= s.rect.left - 2 && w->end.h <= s.rect.right + 2 &&
                       w->end.v >= s.rect.top - 2 && w->end.v <= s.rect.bottom + 2;
            }
          if (!onBus) fault("wire " + std::to_string(w->number) + " ends off its bus segment");
        }
      }
      if (occupied != node->stored.wireCount) fault("a node's wire count is not its slots");
      if (IsPinNode(node)) {
        bool found = false;
        for (const SheetComponent* c = sheet->firstComponent; c; c = c->next)
          found |= c == node->component && c->stored.componentId == node->componentId;
        if (!found) fault("a pin node of a component not on the sheet");
      }
    }
  }
  return faults;
}

}  // namespace editing_test
