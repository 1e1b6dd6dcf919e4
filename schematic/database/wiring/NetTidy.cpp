#include "schematic/database/wiring/NetTidy.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetNames.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"

namespace {

constexpr uint8_t kNormalizedFlags = kNetTransparent | kNetBusMember | kNetLinked | kNetHasBridge | kNetHasNetSymbolEnd;

SheetRecord* OwnerOf(bool scrap) { return scrap ? gScrapSheet : gCurrentSheet; }

bool OnProjectSheet(const SheetNet* net, bool scrap) {
  return !scrap && gCurrentSheet && gCurrentSheet->projectSheetNumber > 0 && net->bus != kBusNotOnSheet;
}

std::string NameOf(const SheetNet* net, bool scrap) {
  SheetRecord* owner = OwnerOf(scrap);
  if (!owner) return {};
  Str255 name;
  GetSheetNetName(net, owner->namePool, name);
  return PStrToString(name);
}

void TakeOutOfSlots(SheetNetNode* node, SheetWire* wire) {
  for (SheetWire*& slot : node->wireSlots)
    if (slot == wire) {
      slot = nullptr;
      node->stored.wireCount--;
    }
}

SheetNetNode* OtherEnd(const SheetWire* wire, const SheetNetNode* node) {
  return wire->startNode == node ? wire->endNode : wire->startNode;
}

bool OneLabel(const SheetNet* net) {
  int32_t first = 0;
  for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
    int32_t label = node->group;
    if (label < 1) continue;
    if (!first) first = label;
    if (label != first) return false;
  }
  return true;
}

uint64_t gNodesNormalized = 0;
uint64_t gNetNodesGrouped = 0;

// The node's wires, each once; how many.
int32_t DistinctWires(const SheetNetNode* node, SheetWire* wires[kJunctionSlots]) {
  int32_t count = 0;
  for (SheetWire* wire : node->wireSlots)
    if (wire && std::find(wires, wires + count, wire) == wires + count) wires[count++] = wire;
  return count;
}

// A straight wire of no length leaving the node for nowhere.
bool IsStubOf(const SheetWire* wire, const SheetNetNode* node) {
  return !OtherEnd(wire, node) && wire->vertexCount == 0 && wire->start.v == wire->end.v &&
         wire->start.h == wire->end.h;
}

// A linked net stays linked through this wire: it ends at an off-page net
// symbol (a connector).
bool WireKeepsLink(const SheetWire* wire) {
  return (wire->flags[0] & kWireNetSymbolEnd) && WireEndsAtOffPageSymbol(wire);
}

// What the node's wires tell of their net's flags (old: the net's flags so far).
uint8_t NodeWireFlags(const SheetNetNode* node, uint8_t old) {
  ++gNodesNormalized;
  uint8_t found = 0;
  for (SheetWire* wire : node->wireSlots) {
    if (!wire) continue;
    uint8_t f = wire->flags[0];
    if (f & (kWireBridge | kWireNetSymbolEnd)) found |= kNetTransparent;
    if (f & kWireBridge) found |= kNetHasBridge;
    if (f & kWireBusEnd) found |= kNetBusMember;
    if (f & kWireNetSymbolEnd) found |= kNetHasNetSymbolEnd;
    if ((old & kNetLinked) && WireKeepsLink(wire)) found |= kNetLinked;
  }
  return found;
}

void UniteWireBounds(Rect* bounds, const SheetNetNode* node) {
  for (SheetWire* wire : node->wireSlots) {
    if (!wire) continue;
    bounds->top = std::min(bounds->top, wire->bounds.top);
    bounds->left = std::min(bounds->left, wire->bounds.left);
    bounds->bottom = std::max(bounds->bottom, wire->bounds.bottom);
    bounds->right = std::max(bounds->right, wire->bounds.right);
  }
}

// Tidies the nodes after previous (none: every node), in list order.
void TidyNodesAfter(SheetNet* net, SheetNetNode* previous, Rect* changed) {
  for (SheetNetNode* node = previous ? previous->next : net->firstNode; node;) {
    ++gNodesNormalized;
    SheetNetNode* next = node->next;
    if (!TidyNetNode(net, node, previous, changed)) previous = node;
    node = next;
  }
}

// Whether a junction of the net is fixed: as long as one is, the net stays
// without a pin (a cut keeps the junction for its paste back, which joins
// the net's pins to it again).
bool HoldsFixedJunction(const SheetNet* net) {
  for (const SheetNetNode* node = net->firstNode; node; node = node->next)
    if (!IsPinNode(node) && (node->stored.flags[0] & kNodeFixedJunction)) return true;
  return false;
}

// The end of a normalisation, once the nodes are tidied: the flags found
// on the wires (old: the net's before), the pins counted and the bounds
// (none: taken from the wires) settle the net, or remove it.
void SettleNormalizedNet(SheetNet** netRef, bool scrap, Rect changed, uint8_t old, uint8_t found, int32_t pins,
                         const Rect* bounds) {
  SheetNet* net = *netRef;
  bool project = OnProjectSheet(net, scrap);
  int32_t projectBus = project ? FindProjectNetOfNet(net) : -1;
  std::string formerName = project ? NameOf(net, scrap) : std::string();
  uint8_t dropped = uint8_t(old & ~found);
  SheetRecord* owner = OwnerOf(scrap);
  if (pins == 0 && !(net->stored.flags[0] & kNetHold) && !HoldsFixedJunction(net)) {
    if (!scrap) UniteChanged(&changed, net->stored.bounds);
    RemoveSheetNet(net, true, scrap);
    *netRef = nullptr;
    if (!scrap && owner && owner->window) InvalWiringRect(changed);
    return;
  }
  net->stored.flags[0] = uint8_t((net->stored.flags[0] & ~kNormalizedFlags) | found);
  if (dropped & kNetBusMember) {
    if (net->bus && net->bus != kBusNotOnSheet) RemoveNetFromBus(net->bus, net);
    net->bus = 0;
  }
  if (project && (dropped & (kNetBusMember | kNetLinked))) {
    UnregisterProjectNetName(formerName, projectBus, gCurrentSheet->projectSheetNumber);
    if (found & (kNetBusMember | kNetLinked)) LinkNetToProject(net, gCurrentSheet);
  }
  if (bounds)
    SetSheetNetBounds(net, *bounds);
  else
    GetSheetNetBounds(net);
  if (!scrap && owner && owner->window) InvalWiringRect(changed);
}

}  // namespace

int32_t FindProjectNetOfNet(const SheetNet* net) {
  if ((net->stored.flags[0] & kNetBusMember) && net->bus && net->bus != kBusNotOnSheet)
    return FindProjectBus(PStrToString(BusOf(net->bus)->name));
  return -1;
}

void DropNetNode(SheetNet* net, SheetNetNode* node, SheetNetNode* previous, Rect* changed) {
  Point p = node->stored.position;
  UniteChanged(changed, Rect{int16_t(p.v - 5), int16_t(p.h - 5), int16_t(p.v + 5), int16_t(p.h + 5)});
  MergeNetNodes(net, node, previous);
}

bool TidyNetNode(SheetNet* net, SheetNetNode* node, SheetNetNode* previous, Rect* changed) {
  if (node->stored.flags[0] & kNodeFixedJunction) return false;
  SheetWire* wires[kJunctionSlots];
  const int32_t count = DistinctWires(node, wires);
  if (count == 0) {
    DropNetNode(net, node, previous, changed);
    return true;
  }
  if (count == 1 && !IsPinNode(node)) {
    SheetWire* wire = wires[0];
    TakeOutOfSlots(node, wire);
    if (wire->startNode == node) ReverseSheetWire(wire);
    wire->endNode = nullptr;
    if (!wire->startNode) DeleteSheetWire(wire, true);
    DropNetNode(net, node, previous, changed);
    return true;
  }
  if (count == 1) {
    SheetWire* wire = wires[0];
    if (!IsStubOf(wire, node)) return false;
    if (wire->flags[0] & kWireNetSymbolEnd) {
      ExtendNetSymbolStub(wire, node);
      return false;
    }
    DeleteSheetWire(wire, true);
    DropNetNode(net, node, previous, changed);
    return true;
  }
  if (count == 2 && node->stored.wireCount == 2) {
    SheetWire* a = wires[0];
    SheetWire* b = wires[1];
    TakeOutOfSlots(node, a);
    TakeOutOfSlots(node, b);
    JoinWiresAtNode(a, b, node);
    DropNetNode(net, node, previous, changed);
    return true;
  }
  if (count == 1 && node->stored.wireCount == 2) {
    // A wire with both ends in this node closes on itself: it connects nothing.
    TakeOutOfSlots(node, wires[0]);
    DeleteSheetWire(wires[0], true);
    DropNetNode(net, node, previous, changed);
    return true;
  }
  return false;
}

bool GroupNetNodes(SheetNet* net, const SheetWire* leftOut) {
  int32_t next = 0;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    ++gNetNodesGrouped;
    node->group = 0;
    if (node->stored.wireCount < 1) continue;
    if (IsPinNode(node) && node->wireSlots[0] == leftOut) continue;
    node->group = ++next;
  }
  // Each group takes the smallest label of its nodes: the first node met in
  // list order spreads its label over everything it reaches.
  std::deque<SheetNetNode*> queue;
  // Breadth-first over the wires; visited nodes are told apart by a set.
  std::unordered_set<SheetNetNode*> visited;
  for (SheetNetNode* start = net->firstNode; start; start = start->next) {
    if (start->group < 1 || visited.count(start)) continue;
    int32_t label = start->group;
    visited.insert(start);
    queue.push_back(start);
    while (!queue.empty()) {
      SheetNetNode* node = queue.front();
      queue.pop_front();
      for (SheetWire* wire : node->wireSlots) {
        if (!wire || wire == leftOut) continue;
        SheetNetNode* other = OtherEnd(wire, node);
        if (!other || other->group < 1 || visited.count(other)) continue;
        visited.insert(other);
        other->group = label;
        queue.push_back(other);
      }
    }
  }
  return OneLabel(net);
}

void MergeNamedNodeGroups(SheetNet* net, const SheetWire* leftOut, uint8_t mask) {
  SheetNetNode* head = nullptr;
  SheetNetNode* headPrevious = nullptr;
  std::unordered_set<int32_t> groups;
  SheetNetNode* previous = nullptr;
  for (SheetNetNode* node = net->firstNode; node; previous = node, node = node->next) {
    if (node->group < 1) continue;
    for (SheetWire* wire : node->wireSlots) {
      if (!wire || wire == leftOut || !(wire->flags[0] & mask)) continue;
      if (!head) head = node, headPrevious = previous;
      groups.insert(node->group);
      break;
    }
  }
  if (!head) return;
  int32_t target = head->group;
  for (SheetNetNode* node = net->firstNode; node; node = node->next)
    if (node->group >= 1 && groups.count(node->group)) node->group = target;
  if (headPrevious) {
    headPrevious->next = head->next;
    if (net->lastNode == head) net->lastNode = headPrevious;
    head->next = net->firstNode;
    net->firstNode = head;
  }
}

bool IsSheetNetConnected(SheetNet* net, const SheetWire* leftOut, bool plainOnly) {
  bool connected = GroupNetNodes(net, leftOut);
  if (connected || plainOnly) return connected;
  if (net->stored.flags[0] & kNetBusMember) MergeNamedNodeGroups(net, leftOut, kWireBusEnd);
  MergeNamedNodeGroups(net, leftOut, kWireBridge | kWireNetSymbolEnd);
  return OneLabel(net);
}

void NormalizeSheetNet(SheetNet** netRef, bool scrap) {
  SheetNet* net = *netRef;
  if (!net) return;
  Rect changed = kEmptySheetRect;
  TidyNodesAfter(net, nullptr, &changed);
  // Every node's wires are looked at, so that the flags always follow the
  // wires (a bridge added to a net whose flags already matched is found too).
  const uint8_t old = net->stored.flags[0] & kNormalizedFlags;
  uint8_t found = 0;
  int32_t pins = 0;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    if (IsPinNode(node)) ++pins;
    found |= NodeWireFlags(node, old);
  }
  SettleNormalizedNet(netRef, scrap, changed, old, found, pins, nullptr);
}

uint8_t NormalizedNodeFlags(const SheetNetNode* node, uint8_t netFlags) { return NodeWireFlags(node, netFlags); }

bool SheetNetKeepsLink(const SheetNet* net) {
  for (const SheetNetNode* node = net->firstNode; node; node = node->next)
    for (const SheetWire* wire : node->wireSlots)
      if (wire && WireKeepsLink(wire)) return true;
  return false;
}

void SettleTidiedSheetNet(SheetNet** netRef, Rect changed, uint8_t found, int32_t pins, const Rect& bounds) {
  SheetNet* net = *netRef;
  if (!net) return;
  SettleNormalizedNet(netRef, false, changed, net->stored.flags[0] & kNormalizedFlags, found, pins, &bounds);
}

uint64_t NodesNormalized() { return gNodesNormalized; }
uint64_t NetNodesGrouped() { return gNetNodesGrouped; }

bool NetNodeNeedsTidy(const SheetNetNode* node) {
  if (node->stored.flags[0] & kNodeFixedJunction) return false;
  SheetWire* wires[kJunctionSlots];
  const int32_t count = DistinctWires(node, wires);
  if (count == 0 || (count == 1 && !IsPinNode(node))) return true;
  if (count == 1) return IsStubOf(wires[0], node);
  return count == 2 && node->stored.wireCount == 2;
}

void NormalizeSheetNetAfter(SheetNet** netRef, SheetNetNode* last, SheetNetNode* touched,
                            const NetPartSummary& before) {
  NormalizeSheetNetAfter(netRef, last, std::initializer_list<SheetNetNode*>{touched}, before);
}

void NormalizeSheetNetAfter(SheetNet** netRef, SheetNetNode* last, std::initializer_list<SheetNetNode*> touched,
                            const NetPartSummary& before) {
  SheetNet* net = *netRef;
  if (!net) return;
  Rect changed = kEmptySheetRect;
  TidyNodesAfter(net, last, &changed);
  const uint8_t old = net->stored.flags[0] & kNormalizedFlags;
  // The part's flags answer unless the net became linked since: then only
  // a walk tells whether one of the part's wires ends at an off-page symbol.
  const bool known = !(old & kNetLinked) || (before.flags & kNetLinked);
  uint8_t found = known ? uint8_t(before.flags & kNormalizedFlags) : 0;
  int32_t pins = before.pins;
  Rect bounds = before.bounds;
  for (SheetNetNode* node = last->next; node; node = node->next) {
    if (IsPinNode(node)) ++pins;
    found |= NodeWireFlags(node, old);
    UniteWireBounds(&bounds, node);
  }
  for (SheetNetNode* node : touched) {
    if (!node) continue;
    found |= NodeWireFlags(node, old);
    UniteWireBounds(&bounds, node);
  }
  for (SheetNetNode* node = net->firstNode; !known && node; node = node->next) {
    found |= NodeWireFlags(node, old);
    if (node == last) break;
  }
  SettleNormalizedNet(netRef, false, changed, old, found, pins, &bounds);
}

SheetNet* SplitOffNetPiece(SheetNet* net, int32_t keep, const unsigned char* name, bool renameOld, bool scrap) {
  SheetRecord* owner = OwnerOf(scrap);
  if (!owner) return nullptr;
  SheetNet* copy = NewSheetNet();
  if (!copy) return nullptr;
  if (!scrap) ReleaseSheetNetNumber(net);
  SetStoredSheetNet(copy, net->stored);
  copy->stored.reserved20 = 0;
  copy->bus = net->bus;
  PrependSheetNet(copy, &owner->firstNet, &owner->lastNet);
  if ((net->stored.flags[0] & kNetBusMember) && net->bus && net->bus != kBusNotOnSheet) {
    copy->bus = 0;
    if (AddNetToBus(net->bus, copy) < 0) copy->stored.flags[0] &= uint8_t(~kNetBusMember);
  } else if (net->bus != kBusNotOnSheet) {
    copy->bus = 0;
  }
  if (keep == 0 && net->firstNode) keep = net->firstNode->group;
  SheetNetNode* previous = nullptr;
  for (SheetNetNode* node = net->firstNode; node;) {
    SheetNetNode* next = node->next;
    int32_t label = node->group;
    if (label != keep && label >= 1) {
      if (previous)
        previous->next = next;
      else
        net->firstNode = next;
      if (net->lastNode == node) net->lastNode = previous;
      node->next = nullptr;
      if (copy->lastNode)
        copy->lastNode->next = node;
      else
        copy->firstNode = node;
      copy->lastNode = node;
      node->net = copy;
    } else {
      previous = node;
    }
    node = next;
  }
  if (scrap) {
    copy->stored.flags[0] |= kNetSplitInScrap;
  } else {
    SheetNet* named = renameOld ? net : copy;
    SheetNet* other = renameOld ? copy : net;
    if (!name || !name[0]) {
      EditSheetNetInfo(named, false);
    } else {
      std::string former = NameOf(named, false);
      SetSheetNetName(named, owner->namePool, name);
      ReserveSheetNetNumber(named);
      std::string now = NameOf(named, false);
      if (now != former) PlaceSheetNetLabel(owner, former, now, named);
    }
    // The net that keeps the name keeps its automatic number too.
    ReserveSheetNetNumber(other);
    if (owner->projectSheetNumber > 0 && (named->stored.flags[0] & (kNetBusMember | kNetLinked)))
      LinkNetToProject(named, owner);
  }
  NormalizeSheetNet(&net, scrap);
  NormalizeSheetNet(&copy, scrap);
  return copy;
}

namespace {

// Whether a text could read a name the splitting gives: an automatic name
// (the prefix, or the start of it, and digits; blanks aside), or none.
bool MayReadAutomaticName(const std::string& text, const unsigned char* prefix) {
  std::string stem, start;
  for (char c : text)
    if (c != ' ') stem += char(std::toupper(static_cast<unsigned char>(c)));
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
  for (int32_t i = 1; i <= prefix[0]; ++i)
    if (prefix[i] != ' ') start += char(std::toupper(prefix[i]));
  return start.compare(0, stem.size(), stem) == 0 && stem.size() <= start.size();
}

// Links the nodes in order as the net's whole list.
template <typename Nodes>
void ChainNodes(SheetNet* net, const Nodes& nodes, size_t from, size_t to) {
  net->firstNode = net->lastNode = nullptr;
  for (size_t i = from; i < to; ++i) {
    SheetNetNode* node = nodes[i];
    node->next = nullptr;
    node->net = net;
    if (net->lastNode)
      net->lastNode->next = node;
    else
      net->firstNode = node;
    net->lastNode = node;
  }
}

// The pieces of a net whose first piece was split off already (the rest
// normalised then, its groups numbered just now), split off one after the
// other as the loop of SplitOffNetPiece does, when nothing of that loop
// can depend on the nodes of the pieces still to come: no node needs
// tidying, no wire names the net (bus entries, bridges, net-symbol ends) and
// the net carries none of the flags they give, and no net label or name text
// of the sheet could read a name a piece takes on the way. Then each piece
// is what the grouping found, and splitting it off changes only its own
// nodes; the net left with the rest is given the bounds and pins of the rest
// it would find, and its nodes are linked only when it is normalised for
// good. Each piece takes the same net, name, number, place in the list and
// node order as in the loop. False (nothing changed) when the pass might
// differ from the loop; *netRef is otherwise what the loop would go on with.
bool SplitStablePieces(SheetNet** netRef, bool scrap) {
  SheetNet* net = *netRef;
  SheetRecord* owner = OwnerOf(scrap);
  if (!owner || !net || (net->stored.flags[0] & kNormalizedFlags)) return false;
  constexpr uint8_t kNamingWires = kWireBusEnd | kWireBridge | kWireNetSymbolEnd;
  std::vector<SheetNetNode*> nodes;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    // (A fixed junction keeps a piece without a pin, which the loop splits
    // off on its own: the loop goes on with such a net.)
    if (node->group < 1 || NetNodeNeedsTidy(node) || (!IsPinNode(node) && (node->stored.flags[0] & kNodeFixedJunction)))
      return false;
    for (const SheetWire* wire : node->wireSlots)
      if (wire && (wire->flags[0] & kNamingWires)) return false;
    nodes.push_back(node);
  }
  if (!scrap) {
    const unsigned char* prefix = SheetNetNamePrefix(owner);
    const std::string name = NameOf(net, false);
    for (const SheetText* t = owner->firstText; t; t = t->next) {
      if (t->stored.textKind != kTextNetLabel && t->stored.textKind != kTextName) continue;
      const std::string text = SheetTextString(t, owner->namePool);
      if (text == name || MayReadAutomaticName(text, prefix)) return false;
    }
  }
  // The pieces in the order of their first nodes (a group's label is the
  // place of its first node), each piece's nodes in list order.
  std::vector<int32_t> pieceOfLabel(nodes.size() + 2, -1);
  std::vector<int32_t> pieceOf(nodes.size());
  int32_t pieces = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const size_t label = size_t(nodes[i]->group);
    if (label >= pieceOfLabel.size()) return false;
    if (pieceOfLabel[label] < 0) pieceOfLabel[label] = pieces++;
    pieceOf[i] = pieceOfLabel[label];
  }
  if (pieces < 2) return false;
  std::vector<size_t> start(size_t(pieces) + 1, 0);
  for (int32_t piece : pieceOf) ++start[size_t(piece) + 1];
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<SheetNetNode*> byPiece(nodes.size());
  {
    std::vector<size_t> at(start.begin(), start.end() - 1);
    for (size_t i = 0; i < nodes.size(); ++i) byPiece[at[size_t(pieceOf[i])]++] = nodes[i];
  }
  // The pins and the bounds of the wires of each piece and the pieces after it.
  std::vector<int32_t> pinsFrom(size_t(pieces) + 1, 0);
  std::vector<Rect> boundsFrom(size_t(pieces) + 1, Rect{32767, 32767, -32767, -32767});
  for (int32_t k = pieces - 1; k >= 0; --k) {
    pinsFrom[size_t(k)] = pinsFrom[size_t(k) + 1];
    boundsFrom[size_t(k)] = boundsFrom[size_t(k) + 1];
    for (size_t i = start[size_t(k)]; i < start[size_t(k) + 1]; ++i) {
      if (IsPinNode(byPiece[i])) ++pinsFrom[size_t(k)];
      UniteWireBounds(&boundsFrom[size_t(k)], byPiece[i]);
    }
  }
  // The nodes of the pieces from k on, in list order.
  auto restFrom = [&](int32_t k) {
    std::vector<SheetNetNode*> rest;
    for (size_t i = 0; i < nodes.size(); ++i)
      if (pieceOf[i] >= k) rest.push_back(nodes[i]);
    return rest;
  };
  SheetNet* rest = net;  // holds the pieces from k on
  for (int32_t k = 0; k + 1 < pieces; ++k) {
    SheetNet* copy = NewSheetNet();
    if (!copy) {
      // The loop stops with the rest whole, grouped.
      if (k > 0) {
        std::vector<SheetNetNode*> left = restFrom(k);
        ChainNodes(rest, left, 0, left.size());
        GroupNetNodes(rest, nullptr);
      }
      *netRef = nullptr;
      return true;
    }
    if (!scrap) ReleaseSheetNetNumber(rest);
    SetStoredSheetNet(copy, rest->stored);
    copy->stored.reserved20 = 0;
    copy->bus = rest->bus;
    PrependSheetNet(copy, &owner->firstNet, &owner->lastNet);
    if (rest->bus != kBusNotOnSheet) copy->bus = 0;
    // The rest keeps its first piece, numbered first as the grouping of the
    // rest numbers it; the copy takes the others.
    ChainNodes(rest, byPiece, start[size_t(k)], start[size_t(k) + 1]);
    for (SheetNetNode* node = rest->firstNode; node; node = node->next) node->group = 1;
    if (scrap) {
      copy->stored.flags[0] |= kNetSplitInScrap;
    } else {
      EditSheetNetInfo(copy, false);
      ReserveSheetNetNumber(rest);
      if (owner->projectSheetNumber > 0 && (copy->stored.flags[0] & (kNetBusMember | kNetLinked)))
        LinkNetToProject(copy, owner);
    }
    SheetNet* kept = rest;
    NormalizeSheetNet(&kept, scrap);
    const bool last = k + 2 == pieces;
    if (last || (pinsFrom[size_t(k) + 1] == 0 && !(copy->stored.flags[0] & kNetHold))) {
      // Normalised for good (or removed without a pin, ending the loop).
      std::vector<SheetNetNode*> left = restFrom(k + 1);
      ChainNodes(copy, left, 0, left.size());
      NormalizeSheetNet(&copy, scrap);
      *netRef = copy;
      return true;
    }
    SetSheetNetBounds(copy, boundsFrom[size_t(k) + 1]);
    rest = copy;
  }
  *netRef = rest;
  return true;
}

}  // namespace

void SplitDisconnectedNet(SheetNet* net, bool scrap) {
  bool split = false;
  bool tried = false;
  while (net && !IsSheetNetConnected(net, nullptr, false)) {
    // Once the first piece went, the rest is normalised: its pieces go in
    // one pass when they can only go as the loop would take them.
    if (split && !tried) {
      tried = true;
      if (SplitStablePieces(&net, scrap)) continue;
    }
    split = true;
    net = SplitOffNetPiece(net, 0, nullptr, false, scrap);
  }
  if (!split && net) NormalizeSheetNet(&net, scrap);
}

int16_t ChooseSurvivingName(bool buses, const unsigned char* first, const unsigned char* second) {
  return gSchematicDatabaseHooks.chooseSurvivingName ? gSchematicDatabaseHooks.chooseSurvivingName(buses, first, second)
                                                     : int16_t(1);
}

bool CombineSheetNets(SheetNet* a, SheetNet* b, bool ask) {
  if (!a || !b || a == b || !gCurrentSheet) return false;
  SheetRecord* sheet = gCurrentSheet;
  bool memberA = (a->stored.flags[0] & kNetBusMember) != 0, memberB = (b->stored.flags[0] & kNetBusMember) != 0;
  if (memberA && memberB && a->bus != b->bus) {
    ShowInfoMessage("Nets contained in different busses cannot be combined.");
    return false;
  }
  bool namedA = !IsSheetNetUnnamed(a), namedB = !IsSheetNetUnnamed(b);
  int16_t choice = 1;
  if (namedA && namedB && ask) {
    Str255 first, second;
    GetSheetNetName(a, sheet->namePool, first);
    GetSheetNetName(b, sheet->namePool, second);
    choice = ChooseSurvivingName(false, first, second);
  }
  if (choice < 1) return false;
  std::string formerA = NameOf(a, false), formerB = NameOf(b, false);
  if (!namedA && !namedB) {
    EditSheetNetInfo(a, false);
    formerA = NameOf(a, false);
  }
  bool exchanged = IsSheetNetUnnamed(a) || choice == 2;
  if (exchanged) {
    const uint32_t name = a->stored.name;
    SetSheetNetNameToken(a, b->stored.name);
    SetSheetNetNameToken(b, name);
  }
  SheetNet* renamed = exchanged ? a : b;
  SheetNet* other = exchanged ? b : a;
  std::string renamedFormer = exchanged ? formerA : formerB;
  std::string finalName = NameOf(a, false);
  if (finalName != renamedFormer) PlaceSheetNetLabel(sheet, renamedFormer, finalName, renamed);

  bool project = sheet->projectSheetNumber > 0;
  constexpr uint8_t kProjectBits = kNetBusMember | kNetLinked;
  uint8_t rFlags = renamed->stored.flags[0], oFlags = other->stored.flags[0];
  bool otherRegistered = (oFlags & kProjectBits) != 0;
  if (project) {
    int32_t r = FindProjectNetOfNet(renamed), o = FindProjectNetOfNet(other);
    bool same = finalName == renamedFormer;
    int32_t s = sheet->projectSheetNumber;
    if (rFlags & kProjectBits) {
      bool keep =
          same && ((r == o && (rFlags & kNetLinked) == (oFlags & kNetLinked)) || (r >= 0 && (rFlags & kNetLinked)));
      if (!keep) {
        UnregisterProjectNetName(renamedFormer, r, s);
        if (same) otherRegistered = false;
      }
    }
    bool oneOfO = ((oFlags & kNetBusMember) != 0) != ((oFlags & kNetLinked) != 0);
    if (oneOfO && !same && (rFlags & kProjectBits) && (rFlags & kProjectBits) != (oFlags & kProjectBits)) {
      UnregisterProjectNetName(finalName, o, s);
      otherRegistered = false;
    }
  }

  for (SheetNetNode* node = b->firstNode; node; node = node->next) node->net = a;
  if (b->firstNode) {
    if (a->lastNode)
      a->lastNode->next = b->firstNode;
    else
      a->firstNode = b->firstNode;
    a->lastNode = b->lastNode;
  }
  b->firstNode = b->lastNode = nullptr;
  Rect united = a->stored.bounds;
  UniteChanged(&united, b->stored.bounds);
  SetSheetNetBounds(a, united);
  if (b->stored.priority && (!a->stored.priority || b->stored.priority < a->stored.priority))
    a->stored.priority = b->stored.priority;
  a->stored.flags[0] |=
      uint8_t(b->stored.flags[0] & (kNetTransparent | kNetHasBridge | kNetHasNetSymbolEnd | kNetLinked));
  if (memberB && !memberA) {
    if (b->bus && b->bus != kBusNotOnSheet) {
      AddNetToBus(b->bus, a);
    } else {
      a->bus = b->bus;
      a->stored.flags[0] |= kNetBusMember;
    }
  }
  if (project && (a->stored.flags[0] & kProjectBits) && !otherRegistered) LinkNetToProject(a, sheet);
  RemoveSheetNet(b, false, false);
  // b's removal releases the number of the name it carried last, which a may
  // carry as well (two transparent nets of one name).
  ReserveSheetNetNumber(a);
  return true;
}

void SnapshotBeforeNetChange(SheetRecord* sheet, SheetComponent* component) {
  if (gSchematicDatabaseHooks.deleteNetSymbolComponent)
    gSchematicDatabaseHooks.deleteNetSymbolComponent(sheet, component);
}

void DeleteWireSplittingNet(bool ask) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !sheet->currentNet || !sheet->currentWire) return;
  SheetNet* net = sheet->currentNet;
  SheetWire* wire = sheet->currentWire;
  bool split = !IsSheetNetConnected(net, wire, false);
  if (split && ask && !AskWiringConfirmation("Deleting this wire will divide the Net into 2 separate Nets!", "Proceed"))
    return;
  if (wire->flags[0] & kWireNetSymbolEnd) {
    if (SheetComponent* symbol = FindWireEndNetSymbolNode(wire, nullptr)) {
      SnapshotBeforeNetChange(sheet, symbol);
      return;
    }
  }
  InvalWiringRect(wire->bounds);
  DeleteSheetWire(wire, true);
  sheet->currentNet = nullptr;
  sheet->currentWire = nullptr;
  MarkSheetModified(sheet);
  if (split)
    SplitOffNetPiece(net, 0, nullptr, false, false);
  else
    NormalizeSheetNet(&net, false);
}

void CompressSheet(SheetRecord* sheet, bool everyFixedJunction) {
  if (!sheet) return;
  CurrentSheetFor current(sheet);
  const auto keeps = everyFixedJunction ? nullptr : gSchematicDatabaseHooks.keepsFixedJunction;
  for (SheetNet* net = WalkSheetNets(sheet); net;) {
    SheetNet* next = net->next;
    SpinBusyCursor();
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if ((node->stored.flags[0] & kNodeFixedJunction) && !(keeps && keeps(sheet, node)))
        node->stored.flags[0] &= uint8_t(~kNodeFixedJunction);
    net->stored.flags[0] &= uint8_t(~kNetHold);
    NormalizeSheetNet(&net, false);
    net = next;
  }
}
