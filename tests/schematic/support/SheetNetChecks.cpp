/*
 * Walks a sheet's linked records and writes a phrase for each mismatch into one string, so an
 * empty result means success. CheckSheetNets goes from nets to nodes to slots, then back from the
 * wires it met to their end nodes, which catches links that are right in one direction only. The
 * nets and wire numbers gathered on the way are what the later reservation, label and bus loops
 * compare with, so the order of the loops matters. CheckNormalForm puts those findings first and
 * adds its own.
 */
#include "tests/schematic/support/SheetNetChecks.h"

#include <map>
#include <set>
#include <sstream>

#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/NumberSets.h"

namespace sheet_fixture {

namespace {

// A junction's slots count from 1, so slot 3 is wireSlots[2], and slot 0 gives -1 and is refused
// before indexing. A pin node keeps its wire in the first place, whatever the slot number says.
bool SlotHolds(const SheetNetNode* node, uint8_t slot, const SheetWire* wire) {
  int32_t k = IsPinNode(node) ? 0 : slot - 1;
  return k >= 0 && k < kJunctionSlots && node->wireSlots[k] == wire;
}

}  // namespace

std::string CheckSheetNets(SheetRecord* sheet) {
  std::ostringstream out;
  std::map<const SheetWire*, const SheetNet*> wireNet;
  std::set<int16_t> numbers;
  std::set<const SheetNet*> nets;
  int32_t index = 0;
  const SheetNet* lastNet = nullptr;
  for (SheetNet* net = sheet->firstNet; net; lastNet = net, net = net->next, ++index) {
    nets.insert(net);
    if (!net->firstNode && !(net->stored.flags[0] & kNetHold)) out << "net " << index << " is empty; ";
    const SheetNetNode* lastNode = nullptr;
    for (SheetNetNode* node = net->firstNode; node; lastNode = node, node = node->next) {
      if (node->net != net) out << "a node of net " << index << " names another net; ";
      int16_t occupied = 0;
      for (int32_t k = 0; k < kJunctionSlots; ++k) {
        SheetWire* wire = node->wireSlots[k];
        if (IsPinNode(node) && k > 0) break;  // the component's place
        if (!wire) continue;
        ++occupied;
        // One matching end is enough, since the wire's other end normally rests on a different
        // node.
        bool atStart = wire->startNode == node && SlotHolds(node, wire->startSlot, wire);
        bool atEnd = wire->endNode == node && SlotHolds(node, wire->endSlot, wire);
        if (!atStart && !atEnd) out << "wire " << wire->number << " does not rest where a slot holds it; ";
        auto seen = wireNet.find(wire);
        if (seen != wireNet.end() && seen->second != net) out << "wire " << wire->number << " is in two nets; ";
        wireNet[wire] = net;
      }
      if (occupied != node->stored.wireCount)
        out << "a node of net " << index << " counts " << node->stored.wireCount << " wires, holds " << occupied
            << "; ";
      if (IsPinNode(node) && !node->component) out << "a pin node of net " << index << " has no component; ";
    }
    // For a net without nodes lastNode is still null here, so the stored last node must be null
    // too.
    if (net->lastNode != lastNode) out << "net " << index << " has a wrong last node; ";
  }
  if (sheet->lastNet != lastNet) out << "the sheet has a wrong last net; ";
  for (auto& [wire, net] : wireNet) {
    // One null end is allowed, as for a stub that hangs free; two are not.
    if (!wire->startNode && !wire->endNode) out << "wire " << wire->number << " has no node; ";
    for (SheetNetNode* end : {wire->startNode, wire->endNode}) {
      if (!end) continue;
      if (end->net != net) out << "wire " << wire->number << " ends in another net; ";
      bool held = false;
      for (SheetWire* w : end->wireSlots) held = held || w == wire;
      if (!held) out << "wire " << wire->number << " is missing from its end node; ";
    }
    // The second member of insert's result is false for a number already in the set. The set has
    // to be complete before the loops below read it.
    if (!numbers.insert(wire->number).second) out << "wire number " << wire->number << " is used twice; ";
    if (!NumberInUse(sheet->wireNumberSet, wire->number)) out << "wire number " << wire->number << " is not reserved; ";
    if ((wire->flags[0] & kWireBridge) && !FindSheetWireLabelText(wire))
      out << "bridge " << wire->number << " has no label; ";
  }
  // The sets the tests make stay within the first few thousand numbers.
  for (int32_t n = 1; n <= 4096; ++n) {
    // The reverse of the check above: this finds a number that stays reserved although no wire met
    // on the sheet carries it.
    if (NumberInUse(sheet->wireNumberSet, n) && !numbers.count(int16_t(n)))
      out << "wire number " << n << " is reserved but unused; ";
  }
  for (SheetText* t = sheet->firstText; t; t = t->next)
    if (t->stored.textKind == kTextNetLabel && !numbers.count(t->stored.ownerNumber))
      out << "a label is owned by no wire (" << t->stored.ownerNumber << "); ";
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t i = 0; i < BusOf(bus)->memberCount; ++i)
      if (!nets.count(MembersOf(bus)[i])) out << "a bus keeps a net that is not on the sheet; ";
  for (const SheetNet* net : nets) {
    // This value is a marker and not a bus, so it must be passed over before the member lookup.
    if (net->bus == kBusNotOnSheet) continue;
    if (net->bus && !FindBusMemberIndex(net, net->bus)) out << "a net names a bus that does not hold it; ";
  }
  return out.str();
}

std::string CheckNormalForm(SheetRecord* sheet) {
  std::ostringstream out;
  out << CheckSheetNets(sheet);
  int32_t index = 0;
  for (SheetNet* net = sheet->firstNet; net; net = net->next, ++index) {
    bool pin = false;
    uint8_t found = 0;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      pin = pin || IsPinNode(node);
      // A junction of two wires is reported, one of three is not; a fixed junction may have fewer.
      if (!IsPinNode(node) && !(node->stored.flags[0] & kNodeFixedJunction) && node->stored.wireCount < 3)
        out << "net " << index << " keeps a junction of " << node->stored.wireCount << " wires; ";
      for (SheetWire* wire : node->wireSlots) {
        if (!wire || (IsPinNode(node) && wire != node->wireSlots[0])) continue;
        // A bridge therefore calls for two flags, transparent and has-bridge, while a bus end
        // calls for the bus flag alone.
        if (wire->flags[0] & (kWireBridge | kWireNetSymbolEnd)) found |= kNetTransparent;
        if (wire->flags[0] & kWireBridge) found |= kNetHasBridge;
        if (wire->flags[0] & kWireBusEnd) found |= kNetBusMember;
        if (wire->flags[0] & kWireNetSymbolEnd) found |= kNetHasNetSymbolEnd;
      }
    }
    if (!pin && !(net->stored.flags[0] & kNetHold)) out << "net " << index << " has no pin; ";
    constexpr uint8_t kFollow = kNetTransparent | kNetHasBridge | kNetBusMember | kNetHasNetSymbolEnd;
    // Comparing for equality finds both a missing flag and one left over after its wire went.
    // Flags outside the mask are ignored.
    if ((net->stored.flags[0] & kFollow) != found)
      out << "net " << index << " flags " << int(net->stored.flags[0] & kFollow) << " where its wires give "
          << int(found) << "; ";
  }
  return out.str();
}

}  // namespace sheet_fixture
