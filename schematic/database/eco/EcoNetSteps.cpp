// The net steps: nets deleted, pins cut out of their nets, pins regrouped,
// nets renamed and merged, new pins wired in; and the sheet searches by net
// name and ECO number they use.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kit/FailureFrames.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/eco/EcoStepsInternal.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetPaths.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/NodeGrid.h"
#include "schematic/database/wiring/WireShapes.h"

namespace {

constexpr int16_t kRetractStep = 9;
constexpr int16_t kRetractFar = 8;

std::string NetNameOf(const SheetRecord* sheet, const SheetNet* net) {
  unsigned char name[256];
  GetSheetNetName(net, sheet->namePool, name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

void NameNet(SheetRecord* sheet, SheetNet* net, const std::string& name) {
  unsigned char text[256];
  text[0] = uint8_t(std::min<size_t>(name.size(), 255));
  std::copy_n(name.begin(), text[0], text + 1);
  SetSheetNetName(net, sheet->namePool, text);
}

// The first net of the sheet's list whose name (as NetNameOf reads it) is
// the name in any case: through the sheet's layout index, which follows the
// nets the steps add, rename, combine and free, instead of a walk per name.
SheetNet* SheetNetNamed(const SheetRecord* sheet, const std::string& name) {
  return FirstSheetNetNamedAnyCase(sheet, UpperAscii(name));
}

// The pin-number text of the pin at the node (the number when it has none).
std::string PinNameAtNode(const SheetRecord* sheet, const SheetNetNode* node) {
  if (!node->component) return {};
  int16_t direction = 0;
  SheetElement* e = FindSymbolPinElement(ComponentPins(sheet, node->component), 0, std::string(), node->stored.position,
                                         true, &direction);
  if (!e) return {};
  const int32_t id = node->component->stored.componentId;
  return GetOwnerTextString(EcoOwnerTexts(sheet, id), sheet->namePool, id, SheetElementData(e)[kNodePinNumber]);
}

// The component's pin whose pin-number text is the name (any case), as
// FindSheetComponentPin finds it, from the component's texts.
SheetElement* ComponentPinNamed(const SheetRecord* sheet, const SheetComponent* component, const std::string& name) {
  PinSource pins = ComponentPins(sheet, component);
  const SheetOwnerTexts::Range texts = EcoOwnerTexts(sheet, component->stored.componentId);
  pins.ownerTexts = &texts;
  return FindSymbolPinElement(pins, 0, name, Point{0, 0}, true, nullptr);
}

bool IsEcoComponentNode(const EcoRun* run, const SheetNetNode* node, int32_t number) {
  if (!IsPinNode(node) || !node->component) return false;
  auto found = run->componentNumbers.find(node->component);
  return found != run->componentNumbers.end() && found->second == number;
}

// The other end's node of the wire.
SheetNetNode* FarNode(const SheetWire* wire, const SheetNetNode* from) {
  return wire->startNode == from ? wire->endNode : wire->startNode;
}

EcoExternalNet* ExternalNetNamed(EcoRun* run, const std::string& name) {
  const std::string wanted = UpperAscii(name);
  for (EcoExternalNet& n : run->externalNets)
    if (UpperAscii(n.name) == wanted) return &n;
  return nullptr;
}

bool CutPinFromExternalNet(EcoRun* run, EcoExternalNet* net, int32_t number, const std::string& pin) {
  if (!net) return false;
  const std::string wanted = UpperAscii(pin);
  auto gone = std::remove_if(net->nodes.begin(), net->nodes.end(), [&](const EcoExternalNode& n) {
    return n.package >= 0 && run->packages[size_t(n.package)].ecoComponent == number && UpperAscii(n.pin) == wanted;
  });
  if (gone == net->nodes.end()) return false;
  net->nodes.erase(gone, net->nodes.end());
  run->packageMembershipChanged = true;
  return true;
}

void DropEmptyExternalNets(EcoRun* run) {
  auto& nets = run->externalNets;
  const size_t before = nets.size();
  nets.erase(std::remove_if(nets.begin(), nets.end(), [](const EcoExternalNet& n) { return n.nodes.empty(); }),
             nets.end());
  if (nets.size() != before) run->packageMembershipChanged = true;
}

}  // namespace

namespace {

// Cuts the pin out of a sheet net: true when one was cut.
bool CutPinFromSheetNet(EcoRun* run, SheetNet** netRef, int32_t number, const std::string& pin) {
  SheetNet* net = *netRef;
  if (!net) return false;
  SheetRecord* sheet = run->sheet;
  const std::string wanted = UpperAscii(pin);
  bool cut = false;
  for (bool again = true; again;) {
    again = false;
    SheetNetNode* previous = nullptr;
    for (SheetNetNode* node = net->firstNode; node; previous = node, node = node->next) {
      if (!IsEcoComponentNode(run, node, number) || UpperAscii(PinNameAtNode(sheet, node)) != wanted) continue;
      SheetWire* wire = node->wireSlots[0];
      if (wire && node->stored.wireCount == 1) {
        SheetNetNode* far = FarNode(wire, node);
        if (far && IsPinNode(far)) {
          DetachSheetWireFromNet(node, wire);
          RetractWireEnd(wire);
        }
      }
      MergeNetNodes(net, node, previous);
      cut = again = true;
      break;
    }
  }
  if (cut) {
    GetSheetNetBounds(net);
    NormalizeSheetNet(netRef, false);
  }
  return cut;
}

// A freed net's number goes with it.
void ForgetFreedNet(void* context, const SheetNet* net) { static_cast<EcoRun*>(context)->netNumbers.erase(net); }

}  // namespace

// ---- Sheet searches --------------------------------------------------------------------------

void NumberEcoNets(EcoRun* run, const EcoContext* current) {
  run->netNumbers.clear();
  run->numberedSheetNets.clear();
  if (!run->netFreeWatch) run->netFreeWatch = std::make_unique<SheetNetFreeWatch>(&ForgetFreedNet, run);
  for (EcoExternalNet& n : run->externalNets) n.ecoNumber = -1;
  // The external nets by name, the first of each as ExternalNetNamed finds it.
  std::unordered_map<std::string, EcoExternalNet*> externals;
  for (EcoExternalNet& n : run->externalNets) externals.emplace(UpperAscii(n.name), &n);
  int32_t number = 0;
  for (Handle net = current->nets; net; net = EcoNetOf(net)->next, ++number) {
    EcoNetOf(net)->number = uint16_t(number);
    const std::string name = EcoNetNameText(current, net);
    if (run->sheet)
      if (SheetNet* s = SheetNetNamed(run->sheet, name)) {
        run->netNumbers[s] = number;
        run->numberedSheetNets[number] = s;
      }
    if (auto e = externals.find(UpperAscii(name)); e != externals.end()) e->second->ecoNumber = number;
  }
}

void FindEcoSheetNets(EcoRun* run, int32_t number, const std::string& name, SheetNet** sheetNet,
                      EcoExternalNet** externalNet) {
  *sheetNet = nullptr;
  *externalNet = nullptr;
  if (run->sheet) {
    if (!name.empty()) {
      *sheetNet = SheetNetNamed(run->sheet, name);
    } else if (auto numbered = run->numberedSheetNets.find(number); numbered != run->numberedSheetNets.end()) {
      // The net still stands for the number unless it lost it (freed, or
      // numbered again under another number of the same name).
      auto found = run->netNumbers.find(numbered->second);
      if (found != run->netNumbers.end() && found->second == number) *sheetNet = numbered->second;
    }
  }
  if (!run->firstSheet) return;
  if (!name.empty()) {
    *externalNet = ExternalNetNamed(run, name);
  } else {
    for (EcoExternalNet& n : run->externalNets)
      if (n.ecoNumber == number) *externalNet = &n;
  }
}

void RetractWireEnd(SheetWire* wire) {
  const bool endOpen = wire->endNode == nullptr;
  if (wire->vertexCount > 0) {
    const Point last = WireVertices(wire)[wire->vertexCount - 1];
    const Point first = WireVertices(wire)[0];
    RemoveSheetWireVertex(wire, endOpen ? wire->vertexCount - 1 : 0);
    (endOpen ? wire->end : wire->start) = endOpen ? last : first;
  } else {
    Point& open = endOpen ? wire->end : wire->start;
    const Point fixed = endOpen ? wire->start : wire->end;
    const double distance = std::hypot(double(open.v - fixed.v), double(open.h - fixed.h));
    if (distance > kRetractFar) {
      open.v = int16_t(fixed.v + (open.v - fixed.v) / 2);
      open.h = int16_t(fixed.h + (open.h - fixed.h) / 2);
    } else {
      int16_t d = SheetWireSegmentDirection(wire, 1, false);
      if (d != kDirUp && d != kDirLeft && d != kDirDown) d = kDirRight;
      open = MovedInDirection(fixed, endOpen ? d : OppositeDirection(d), kRetractStep);
    }
  }
  GetSheetWireBounds(wire);
}

bool CutPinFromNet(EcoRun* run, SheetNet** sheetNet, EcoExternalNet* externalNet, int32_t number,
                   const std::string& pin) {
  CurrentSheetFor on(run->sheet);
  bool cut = CutPinFromSheetNet(run, sheetNet, number, pin);
  if (CutPinFromExternalNet(run, externalNet, number, pin)) cut = true;
  return cut;
}

Handle MappedFileNet(Handle net) {
  const int32_t count = EcoNetOf(net)->partnerCount;
  if (count < 1) return 0;
  const int32_t best = EcoNetPartners(net)[0].shared;
  return best >= 0 && best < count ? EcoNetPartners(net)[best].net : 0;
}

namespace {

template <typename Visit>
void ForEachConnection(EcoContext* context, Visit visit) {
  const int32_t last = LastEcoAttributeIndex(context->connections);
  for (int32_t i = 0; i <= last; ++i)
    if (EcoConnection* a = EcoAttributePointer(context, i)) visit(i, a);
}

std::string PinOf(const EcoContext* context, const EcoConnection* a) { return EcoPoolText(context, a->pinNameToken); }

// The temporary name of group g of the regrouped pins bound for file net n:
// the escape character cannot be typed, so no drawn net has it.
std::string TemporaryNetName(int32_t n, int32_t g) {
  char text[32];
  std::snprintf(text, sizeof text, "\x1b%d.%d", n, g);
  return text;
}

void RenameSheetNet(EcoRun* run, SheetNet* net, const std::string& name) {
  SheetRecord* sheet = run->sheet;
  const std::string old = NetNameOf(sheet, net);
  if (const ProjectLink* project = OpenProjectLink()) project->unlinkNet(net, sheet);
  NameNet(sheet, net, name);
  PlaceSheetNetLabel(sheet, old, name, net);
  sheet->sheetState[0] |= kSheetNetsChanged;
}

// A node that can take one more wire: a pin holds only one.
bool HasRoom(const SheetNetNode* node) { return !(IsPinNode(node) && node->wireSlots[0]); }

// Gives a net whose every node is full a junction on one of its wires (at
// its first corner, or the middle of a straight wire). False when none could be made.
bool MakeRoomOn(SheetNet* net) {
  for (SheetNetNode* n = net->firstNode; n; n = n->next)
    if (HasRoom(n)) return true;
  for (SheetWire* wire : SheetNetWires(net)) {
    Point at = wire->start;
    if (wire->vertexCount > 0) {
      at = WireVertices(wire)[0];
    } else if (wire->start.v == wire->end.v || wire->start.h == wire->end.h) {
      at = Point{int16_t((wire->start.v + wire->end.v) / 2), int16_t((wire->start.h + wire->end.h) / 2)};
    } else {
      continue;
    }
    if (SplitSheetWire(wire, at)) return true;
  }
  return false;
}

uint64_t gMergeNodeTests = 0;

// The nodes' distance, rounded to the nearest whole unit.
int64_t RoundedDistance(Point x, Point y) {
  const int64_t dv = x.v - y.v;
  const int64_t dh = x.h - y.h;
  return int64_t(std::floor(std::sqrt(double(dv * dv + dh * dh)) + 0.5));
}

// The pair of nodes with room, one of each net, nearest to each other; on
// equal distance a later node wins over a full one.
bool NearestNodes(SheetNet* a, SheetNet* b, SheetNetNode** fromA, SheetNetNode** fromB) {
  int64_t best = INT64_MAX;
  for (SheetNetNode* x = a->firstNode; x; x = x->next)
    for (SheetNetNode* y = b->firstNode; y; y = y->next) {
      ++gMergeNodeTests;
      if (!HasRoom(x) || !HasRoom(y)) continue;
      const int64_t d = RoundedDistance(x->stored.position, y->stored.position);
      if (d < best) best = d, *fromA = x, *fromB = y;
    }
  return best != INT64_MAX;
}

// The groups a net's wired nodes form, as GroupNetNodes counts them, without
// labelling the nodes; with of, whether that node is counted (has a wire).
struct NetPieces {
  int32_t groups = 0;
  bool counted = false;
};
NetPieces CountNetPieces(const SheetNet* net, const SheetNetNode* of) {
  auto counted = [](const SheetNetNode* n) { return n->stored.wireCount >= 1 && !(IsPinNode(n) && !n->wireSlots[0]); };
  NetPieces pieces;
  std::unordered_set<const SheetNetNode*> seen;
  std::vector<const SheetNetNode*> stack;
  for (const SheetNetNode* start = net->firstNode; start; start = start->next) {
    ++gMergeNodeTests;
    if (start == of) pieces.counted = counted(start);
    if (!counted(start) || !seen.insert(start).second) continue;
    ++pieces.groups;
    stack.push_back(start);
    while (!stack.empty()) {
      const SheetNetNode* node = stack.back();
      stack.pop_back();
      for (const SheetWire* wire : node->wireSlots) {
        if (!wire) continue;
        const SheetNetNode* other = FarNode(wire, node);
        if (other && counted(other) && seen.insert(other).second) stack.push_back(other);
      }
    }
  }
  return pieces;
}

// The merge targets of one step, kept between merges so that joining many
// nets into one costs what each joined net brings, not the growing target's
// size each time. A target is kept once a merge carried out in full left it
// normal (no node to tidy) and with a pin: its junctions (in a normal net a
// pin holds its wire, so these are the nodes with room) stand on a grid with
// their places in the list, and the flags and bounds its wires give and
// whether its wires hold it in one piece are noted. A merge into a kept
// target compares the joined net's nodes with the grid, knows whether the
// target was in one piece (a target in pieces stays so: its own nodes and
// wires stay), and normalises only the joined nodes and the junction wired
// to them; a merge that would reach further is carried out in full and the
// target taken up afresh.
class MergeTargets {
 public:
  struct Target {
    std::vector<std::pair<SheetNetNode*, uint32_t>> junctions;  // in list order, with places
    std::unique_ptr<NodeGrid> grid;
    size_t gridded = 0;  // the junctions on the grid when it was laid out
    uint32_t places = 0;
    NetPartSummary summary;
    bool onePiece = false;  // its wired nodes in one piece, else in several
  };

  MergeTargets() : watch_(&Forget, this) {}

  Target* Find(const SheetNet* net) {
    auto found = targets_.find(net);
    return found == targets_.end() ? nullptr : &found->second;
  }
  void Drop(const SheetNet* net) { targets_.erase(net); }

  // The target after a merge carried out in full (none: gone), taken up if it qualifies.
  void TakeUp(SheetNet* net) {
    if (!net) return;
    targets_.erase(net);
    Target target;
    for (SheetNetNode* n = net->firstNode; n; n = n->next, ++target.places) {
      ++gMergeNodeTests;
      // A pin with room (its wire not where a pin holds it) would be a candidate off the grid.
      if (NetNodeNeedsTidy(n) || (IsPinNode(n) && HasRoom(n))) return;
      if (IsPinNode(n))
        ++target.summary.pins;
      else
        target.junctions.emplace_back(n, target.places);
    }
    const int32_t groups = CountNetPieces(net, nullptr).groups;
    if (!target.summary.pins || target.junctions.empty() || groups < 1) return;
    target.onePiece = groups == 1;
    target.summary.flags = net->stored.flags[0];
    target.summary.bounds = net->stored.bounds;
    Grid(&target);
    targets_.emplace(net, std::move(target));
  }

  // After a merge into the kept target: its nodes after last are the joined
  // ones (touched: the junction wired to them), now normalised; onePiece:
  // a target in one piece still is. False when the target no longer
  // qualifies (and is dropped).
  bool Grow(SheetNet* net, SheetNetNode* last, const SheetNetNode* touched, bool onePiece) {
    Target* target = Find(net);
    if (!target) return false;
    if ((target->onePiece && !onePiece) || (touched && NetNodeNeedsTidy(touched))) {
      Drop(net);
      return false;
    }
    for (SheetNetNode* n = last->next; n; n = n->next, ++target->places) {
      ++gMergeNodeTests;
      if (NetNodeNeedsTidy(n) || (IsPinNode(n) && HasRoom(n))) {
        Drop(net);
        return false;
      }
      if (IsPinNode(n)) {
        ++target->summary.pins;
        continue;
      }
      target->junctions.emplace_back(n, target->places);
      target->grid->Add(n, target->places);
    }
    target->summary.flags = net->stored.flags[0];
    target->summary.bounds = net->stored.bounds;
    // Laid out afresh as the junctions double: the grid follows the net's growth.
    if (target->junctions.size() > 2 * target->gridded) Grid(target);
    return true;
  }

 private:
  static void Grid(Target* target) {
    GridSizer sizer;
    for (auto& [n, place] : target->junctions)
      sizer.Take(n->stored.position.v, n->stored.position.h, n->stored.position.v, n->stored.position.h);
    target->grid = std::make_unique<NodeGrid>(sizer, &gMergeNodeTests, NodeGrid::Measure::kRounded);
    for (auto& [n, place] : target->junctions) target->grid->Add(n, place);
    target->gridded = target->junctions.size();
  }
  static void Forget(void* context, const SheetNet* net) { static_cast<MergeTargets*>(context)->Drop(net); }

  std::unordered_map<const SheetNet*, Target> targets_;
  SheetNetFreeWatch watch_;
};

// NearestNodes with a kept target as a: the grid answers for each node of b
// with room (every junction has room); of equal distances the one first in
// a's list wins, then the one first in b's, as the walk of every pair finds.
bool NearestKeptNodes(const MergeTargets::Target& a, SheetNet* b, SheetNetNode** fromA, SheetNetNode** fromB) {
  NodeGrid::Found best;
  for (SheetNetNode* y = b->firstNode; y; y = y->next) {
    ++gMergeNodeTests;
    if (!HasRoom(y)) continue;
    const NodeGrid::Found found = a.grid->NearestWhere(y->stored.position, [](const SheetNetNode*) { return true; });
    if (!found.node) continue;
    if (found.distance < best.distance || (found.distance == best.distance && found.place < best.place)) {
      best = found;
      *fromB = y;
    }
  }
  *fromA = best.node;
  return best.node != nullptr;
}

// The net leaves its bus: the link and flag go, the wire ends that rested
// on the bus are pulled back, and the pieces the bus held together are
// joined by wires.
void DetachNetFromBus(SheetNet* net) {
  if (net->bus && net->bus != kBusNotOnSheet) RemoveNetFromBus(net->bus, net);
  net->bus = 0;
  net->stored.flags[0] &= uint8_t(~kNetBusMember);
  for (SheetWire* wire : SheetNetWires(net)) {
    if (!(wire->flags[0] & kWireBusEnd)) continue;
    wire->flags[0] &= uint8_t(~kWireBusEnd);
    wire->busSegment = 0;
    if (!wire->startNode || !wire->endNode) RetractWireEnd(wire);
  }
  ReconnectNetGroups(net);
}

enum class SheetMerge {
  kRefused,         // the nets stay apart: the net is untouched and still listed
  kJoined,          // one net now, under the name
  kCombinedNoWire,  // combined into the named net (the net record is gone), but no wire joins the pieces
};

// The net joins the sheet net of that name (wired to it when the two do not
// touch), or takes the name when there is none. With targets, a target kept
// there is joined without a walk of it (the same nodes, wires and order).
SheetMerge MergeSheetNetInto(EcoRun* run, SheetNet* net, const std::string& name, MergeTargets* targets = nullptr) {
  SheetRecord* sheet = run->sheet;
  SheetNet* target = SheetNetNamed(sheet, name);
  if (target == net) return SheetMerge::kJoined;
  // The joining net changes, whatever becomes of it.
  if (targets) targets->Drop(net);
  if (!target) {
    RenameSheetNet(run, net, name);
    return SheetMerge::kJoined;
  }
  SheetNetNode* a = nullptr;
  SheetNetNode* b = nullptr;
  const bool memberA = (target->stored.flags[0] & kNetBusMember) != 0;
  const bool memberB = (net->stored.flags[0] & kNetBusMember) != 0;
  if (memberA && memberB && target->bus != net->bus) DetachNetFromBus(net);
  MergeTargets::Target* kept = targets ? targets->Find(target) : nullptr;
  if (kept) {
    // A kept target has a junction: making room on it changes nothing.
    if (!MakeRoomOn(net) || !NearestKeptNodes(*kept, net, &a, &b)) return SheetMerge::kRefused;
    const NetPieces pieces = CountNetPieces(net, b);
    SheetNetNode* last = target->lastNode;
    const NetPartSummary before = kept->summary;
    const bool wasOnePiece = kept->onePiece;
    if (!CombineSheetNets(target, net, false)) return SheetMerge::kRefused;
    run->netNumbers.erase(net);
    // A target in one piece still is with a net of no wired node; one in pieces never is.
    bool joined = wasOnePiece && pieces.groups == 0;
    bool onePiece = joined;
    SheetNetNode* touched = nullptr;
    if (!joined) {
      // A junction with no free slot splits one of its wires and takes the
      // new wire at the node made there, which joins the list after the
      // net's nodes. The split may move a wire's flags: at a junction with
      // a bridge, bus end or net-symbol end the merge is finished in full.
      bool plain = true;
      for (const SheetWire* wire : a->wireSlots)
        if (wire && (wire->flags[0] & (kWireBridge | kWireBusEnd | kWireNetSymbolEnd))) plain = false;
      if (!FindFreeSheetNetSlot(a) && !plain) {
        joined = ConnectNodesWithWire(a, b, {}) != nullptr;
        GetSheetNetBounds(target);
        NormalizeSheetNet(&target, false);
        targets->TakeUp(target);
        return joined ? SheetMerge::kJoined : SheetMerge::kCombinedNoWire;
      }
      joined = ConnectNodesWithWire(a, b, {}) != nullptr;
      touched = joined ? a : nullptr;
      // The wire joins b's piece (or b alone) to the target's.
      onePiece = wasOnePiece && joined && pieces.groups - (pieces.counted ? 1 : 0) == 0;
    }
    if (touched && NetNodeNeedsTidy(touched)) {
      GetSheetNetBounds(target);
      NormalizeSheetNet(&target, false);
      targets->TakeUp(target);
    } else {
      NormalizeSheetNetAfter(&target, last, touched, before);
      targets->Grow(target, last, touched, onePiece);
    }
    return joined ? SheetMerge::kJoined : SheetMerge::kCombinedNoWire;
  }
  if (!MakeRoomOn(target) || !MakeRoomOn(net) || !NearestNodes(target, net, &a, &b)) return SheetMerge::kRefused;
  if (!CombineSheetNets(target, net, false)) return SheetMerge::kRefused;
  // The combine freed the net: its number must not pass to a net made later at its address.
  run->netNumbers.erase(net);
  const bool joined = IsSheetNetConnected(target, nullptr, true) || ConnectNodesWithWire(a, b, {}) != nullptr;
  GetSheetNetBounds(target);
  NormalizeSheetNet(&target, false);
  if (targets) targets->TakeUp(target);
  return joined ? SheetMerge::kJoined : SheetMerge::kCombinedNoWire;
}

void MergeExternalNetInto(EcoRun* run, EcoExternalNet* net, const std::string& name) {
  run->packageMembershipChanged = true;
  EcoExternalNet* target = ExternalNetNamed(run, name);
  if (!target || target == net) {
    net->name = name;
    return;
  }
  // The emptied net stays until the caller drops the empties: callers walk the list.
  target->nodes.insert(target->nodes.end(), net->nodes.begin(), net->nodes.end());
  net->nodes.clear();
}

// The pins on the nets of the sheet, for the connect step, which asks of
// every pin it would connect whether it lies on a net already: each pin
// node's component and position, counted, gathered in one walk of the nets
// and kept as the step adds nodes and wires a net's new pins in (which
// changes that net's nodes and no other's).
class SheetPinNodes {
 public:
  explicit SheetPinNodes(const SheetRecord* sheet) {
    for (SheetNet* n = sheet ? WalkSheetNets(sheet) : nullptr; n; n = n->next) Add(n);
  }
  bool Holds(const SheetComponent* component, Point at) const { return counts_.count(Key{component, at}) != 0; }
  void Add(const SheetNetNode* node) {
    if (IsPinNode(node)) ++counts_[Key{node->component, node->stored.position}];
  }
  void Add(const SheetNet* net) {
    for (SheetNetNode* node = net->firstNode; node; node = node->next) Add(node);
  }
  void Remove(const SheetNet* net) {
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (!IsPinNode(node)) continue;
      auto found = counts_.find(Key{node->component, node->stored.position});
      if (found != counts_.end() && --found->second == 0) counts_.erase(found);
    }
  }

 private:
  struct Key {
    const SheetComponent* component;
    Point at;
    bool operator==(const Key& k) const { return component == k.component && SamePoint(at, k.at); }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.component) ^ (size_t(uint16_t(k.at.v)) << 16 | uint16_t(k.at.h)) * 0x9E3779B1u;
    }
  };
  std::unordered_map<Key, int32_t, KeyHash> counts_;
};

// A pin the connect step put on a net, waiting for its wire.
struct NewPin {
  EcoConnection* connection;
  SheetComponent* component;
  Point at;
};

// The new pins of a net are wired in; a lone pin gets its stub, kept by the
// loose-wire cleanup. A pin that got no wire has left the net again when the
// net was normalised: its connection loses the done mark, so that the log
// lists it instead of the import claiming it.
void WireNewPins(SheetNet* net, std::vector<NewPin>* pins, SheetPinNodes* pinNodes) {
  if (!net) return;
  pinNodes->Remove(net);
  ConnectPinToNet(&net, true);
  if (net) pinNodes->Add(net);
  if (net && net->firstNode && !net->firstNode->next)
    if (SheetWire* stub = net->firstNode->wireSlots[0]) stub->flags[1] |= kWireEcoMark;
  for (const NewPin& p : *pins)
    if (p.connection && !pinNodes->Holds(p.component, p.at)) p.connection->flags &= uint16_t(~kEcoPinConnectDone);
  pins->clear();
}

// Pins put onto the sheet's nets by name, the pins of one net after those
// of another: a net's new pins are wired in when the pins of the next net
// start and at Finish.
class PinsOntoNets {
 public:
  explicit PinsOntoNets(SheetRecord* sheet) : sheet_(sheet), pinNodes_(sheet) {}
  // Whether the component's pin at the point lies on a net.
  bool Holds(const SheetComponent* component, Point at) const { return pinNodes_.Holds(component, at); }
  // The component's pin at the point onto the sheet net of the name (made
  // when the sheet has none); group tells the nets of the pins apart.
  void Put(EcoConnection* connection, SheetComponent* owner, Point at, const std::string& netName, Handle group) {
    if (group != group_) Finish();
    SheetNet* net = SheetNetNamed(sheet_, netName);
    if (!net) {
      net = NewSheetNet();
      if (!net) RaiseFailure(kErrNoMemory);
      AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
      NameNet(sheet_, net, netName);
    }
    SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
    if (!node) RaiseFailure(kErrNoMemory);
    node->net = net;
    node->stored.position = at;
    node->stored.slotCount = 1;
    node->stored.flags[0] |= kNodeAsciiMark;
    node->component = owner;
    node->componentId = owner->stored.componentId;
    pinNodes_.Add(node);
    pending_ = net;
    group_ = group;
    newPins_.push_back(NewPin{connection, owner, at});
  }
  void Finish() {
    WireNewPins(pending_, &newPins_, &pinNodes_);
    pending_ = nullptr;
  }

 private:
  SheetRecord* sheet_;
  SheetPinNodes pinNodes_;
  SheetNet* pending_ = nullptr;
  Handle group_ = 0;
  std::vector<NewPin> newPins_;
};

}  // namespace

// The pins on the sheet's nets before the deletion, by component and place.
struct EcoPinsKept::Before {
  explicit Before(const SheetRecord* sheet) {
    for (SheetNet* n = WalkSheetNets(sheet); n; n = n->next)
      for (SheetNetNode* node = n->firstNode; node; node = node->next)
        if (IsPinNode(node)) pins.emplace(node->component, PointKey(node->stored.position));
  }
  static uint32_t PointKey(Point p) { return uint32_t(uint16_t(p.v)) << 16 | uint16_t(p.h); }
  bool Held(const SheetComponent* component, Point at) const { return pins.count({component, PointKey(at)}) != 0; }
  std::set<std::pair<const SheetComponent*, uint32_t>> pins;
};

EcoPinsKept::EcoPinsKept(EcoRun* run) : run_(run) {
  if (run->sheet && !run->preview) before_ = std::make_unique<Before>(run->sheet);
}

EcoPinsKept::~EcoPinsKept() = default;

void EcoPinsKept::PutBack(EcoContext* current) {
  SheetRecord* sheet = run_->sheet;
  if (!before_ || !sheet) return;
  CurrentSheetFor on(sheet);
  EcoStepTexts texts(sheet);
  EcoStepComponents components(run_);
  std::optional<PinsOntoNets> onto;
  ForEachConnection(current, [&](int32_t, EcoConnection* a) {
    if (!a->net) return;
    const std::string pin = PinOf(current, a);
    for (SheetComponent* c : components.Numbered(a->component)) {
      SheetElement* e = ComponentPinNamed(sheet, c, pin);
      if (!e || !before_->Held(c, e->head.points[0])) continue;
      if (!onto) onto.emplace(sheet);
      if (onto->Holds(c, e->head.points[0])) continue;
      onto->Put(nullptr, c, e->head.points[0], EcoNetNameText(current, a->net), a->net);
      NoteEcoChange(run_);
    }
  });
  if (onto) onto->Finish();
}

namespace {

// A copy of the net for a group of its pins: new wire numbers, the copy's
// own name, the bus of the net it copies; the net symbols' pins stay with the
// original (their wires deleted when their far end is free, else pulled back).
SheetNet* CopyNetForRegroup(EcoRun* run, SheetNet* net, const std::string& name) {
  SheetRecord* sheet = run->sheet;
  CurrentSheetFor on(sheet);
  SheetNet* copy = DeepCopySheetNet(net, sheet->wireNumberSet, SimplifyCopiedWire);
  if (!copy) RaiseFailure(kErrNoMemory);
  copy->stored.flags[0] &= uint8_t(~(kNetHasNetSymbolEnd | kNetLinked));
  copy->bus = 0;
  AppendSheetNet(copy, &sheet->firstNet, &sheet->lastNet);
  NameNet(sheet, copy, name);
  if (net->bus && net->bus != kBusNotOnSheet) {
    if (AddNetToBus(net->bus, copy) < 0) RaiseFailure(kErrNoMemory);
  } else if (net->bus == kBusNotOnSheet) {
    copy->bus = kBusNotOnSheet;
  }
  for (bool again = true; again;) {
    again = false;
    SheetNetNode* previous = nullptr;
    for (SheetNetNode* node = copy->firstNode; node; previous = node, node = node->next) {
      if (!IsNetSymbolPinNode(node)) continue;
      if (SheetWire* wire = node->wireSlots[0]) {
        SheetNetNode* far = FarNode(wire, node);
        if (far && far->stored.wireCount > 1) {
          DetachSheetWireFromNet(node, wire);
          RetractWireEnd(wire);
        }
      }
      MergeNetNodes(copy, node, previous);
      again = true;
      break;
    }
  }
  GetSheetNetBounds(copy);
  NormalizeSheetNet(&copy, false);
  return copy;
}

}  // namespace

namespace {

// The net-symbol components of the sheet and the nets their pins lie on, for
// the delete step, which deletes the symbols left loose (their pin on no
// net) and those of each net it deletes: gathered in one walk of the
// components and one of the nets, and kept as the step deletes symbols (the
// nets that held nodes of theirs are looked at again) and nets (a net freed
// drops out).
class NetSymbolPins {
 public:
  explicit NetSymbolPins(const SheetRecord* sheet) : watch_(&Freed, this) {
    if (!sheet) return;
    size_t order = 0;
    for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next) {
      if (!(c->stored.componentFlags[0] & kComponentNetSymbol)) continue;
      for (SheetElement* e = c->firstElement; e; e = e->next)
        if (e->head.kind == kElementNode) {
          symbols_[c].pin = e->head.points[0];
          symbols_[c].order = order;
          loose_.emplace(order++, c);
          break;
        }
    }
    for (SheetNet* n = WalkSheetNets(sheet); n; n = n->next) Scan(n);
  }

  // The symbols whose pin lies on no net or on the net, in list order.
  std::vector<SheetComponent*> LooseOr(const SheetNet* net) const {
    std::map<size_t, SheetComponent*> found = loose_;
    if (auto on = held_.find(net); on != held_.end())
      for (const SheetComponent* c : on->second) {
        const Symbol& symbol = symbols_.at(c);
        if (symbol.pinNets.count(net)) found.emplace(symbol.order, const_cast<SheetComponent*>(c));
      }
    std::vector<SheetComponent*> symbols;
    for (const auto& [order, c] : found) symbols.push_back(c);
    return symbols;
  }

  // The symbols go with the selection: the nets that held nodes of theirs
  // change, and are looked at again once the deletion is over (Deleted).
  void Deleting(const std::vector<SheetComponent*>& symbols) {
    for (SheetComponent* c : symbols) {
      auto found = symbols_.find(c);
      if (found == symbols_.end()) continue;
      for (const SheetNet* n : found->second.nets) {
        changed_.insert(n);
        held_[n].erase(c);
      }
      loose_.erase(found->second.order);
      symbols_.erase(found);
    }
  }
  void Deleted() {
    for (const SheetNet* n : changed_) Scan(const_cast<SheetNet*>(n));
    changed_.clear();
  }

 private:
  struct Symbol {
    Point pin{};
    size_t order = 0;
    std::unordered_set<const SheetNet*> nets;              // nets holding any node of it
    std::unordered_map<const SheetNet*, int32_t> pinNets;  // nodes at its pin, by net
  };

  // The net's nodes of symbols, counted afresh.
  void Scan(SheetNet* net) {
    Drop(net);
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      auto found = symbols_.find(node->component);
      if (!node->component || found == symbols_.end()) continue;
      Symbol& symbol = found->second;
      symbol.nets.insert(net);
      held_[net].insert(node->component);
      if (!SamePoint(node->stored.position, symbol.pin)) continue;
      ++symbol.pinNets[net];
      loose_.erase(symbol.order);
    }
  }
  void Drop(const SheetNet* net) {
    auto held = held_.find(net);
    if (held == held_.end()) return;
    for (const SheetComponent* c : held->second) {
      Symbol& symbol = symbols_.at(c);
      symbol.nets.erase(net);
      symbol.pinNets.erase(net);
      if (symbol.pinNets.empty()) loose_.emplace(symbol.order, const_cast<SheetComponent*>(c));
    }
    held_.erase(held);
  }
  static void Freed(void* context, const SheetNet* net) {
    auto* self = static_cast<NetSymbolPins*>(context);
    self->Drop(net);
    self->changed_.erase(net);
  }

  std::unordered_map<const SheetComponent*, Symbol> symbols_;
  std::map<size_t, SheetComponent*> loose_;  // the symbols on no net, by their place in the list
  std::unordered_map<const SheetNet*, std::unordered_set<const SheetComponent*>> held_;  // a net's symbols
  std::unordered_set<const SheetNet*> changed_;
  SheetNetFreeWatch watch_;
};

// Deletes the net symbols whose pin lies on no net, or on the given net.
void DeleteLooseNetSymbols(EcoRun* run, SheetNet* net, NetSymbolPins* symbols) {
  SheetRecord* sheet = run->sheet;
  const std::vector<SheetComponent*> loose = symbols->LooseOr(net);
  if (loose.empty()) return;
  for (SheetComponent* c : loose) {
    if (!(c->stored.componentFlags[0] & kComponentSelected)) ++sheet->selectedComponentCount;
    c->stored.componentFlags[0] |= kComponentSelected;
  }
  if (!run->editor.deleteSelection) return;
  symbols->Deleting(loose);
  run->editor.deleteSelection(sheet);
  symbols->Deleted();
}

}  // namespace

void EcoDeleteNets(EcoRun* run, EcoContext* current) {
  BeginEcoListing(run, "Nets to be Deleted:");
  // The nets go with their wires' labels.
  EcoStepTexts texts(run->sheet);
  std::optional<NetSymbolPins> symbols;
  for (Handle net = current->nets; net; net = EcoNetOf(net)->next) {
    PollEcoProgress(run);
    if (!(EcoNetOf(net)->marks & kEcoNetDeleted)) continue;
    NoteEcoWork(run);
    const std::string name = EcoNetNameText(current, net);
    if (run->preview) {
      ListEcoChange(run, "    " + name);
      continue;
    }
    SheetNet* sheetNet = nullptr;
    EcoExternalNet* externalNet = nullptr;
    FindEcoSheetNets(run, EcoNetOf(net)->number, {}, &sheetNet, &externalNet);
    // A net an earlier step replaced (split, or combined into a new record)
    // is no longer known by its number but still carries its name.
    if (!sheetNet && !externalNet && !name.empty())
      FindEcoSheetNets(run, EcoNetOf(net)->number, name, &sheetNet, &externalNet);
    if (!sheetNet && !externalNet) {
      // The net is not here: never on this sheet, or tidied away with the
      // last pin a component deletion took. Either way it is not left to
      // delete; a sheet that still holds it finds and deletes it.
      EcoNetOf(net)->marks |= kEcoNetDoneDelete;
      continue;
    }
    if (sheetNet) {
      CurrentSheetFor on(run->sheet);
      if (!symbols) symbols.emplace(run->sheet);
      // The symbols' deletion may have taken the net with them.
      std::pair<const SheetNet*, bool> gone{sheetNet, false};
      {
        SheetNetFreeWatch watch(
            [](void* context, const SheetNet* freed) {
              auto* g = static_cast<std::pair<const SheetNet*, bool>*>(context);
              if (freed == g->first) g->second = true;
            },
            &gone);
        DeleteLooseNetSymbols(run, sheetNet, &*symbols);
      }
      if (!gone.second) RemoveSheetNet(sheetNet, true, false);
      run->netNumbers.erase(sheetNet);
    }
    if (externalNet) {
      externalNet->nodes.clear();
      DropEmptyExternalNets(run);
    }
    EcoNetOf(net)->marks |= kEcoNetDoneDelete;
    NoteEcoChange(run);
    LogEcoChangeMade(run, "    " + name);
  }
  EndEcoListing(run);
}

void EcoDisconnectPins(EcoRun* run, EcoContext* current) {
  BeginEcoListing(run, "Pins to be Disconnected:");
  EcoStepTexts texts(run->sheet);
  ForEachConnection(current, [&](int32_t, EcoConnection* a) {
    PollEcoProgress(run);
    if (a->match != -1 || !a->net || !(EcoNetOf(a->net)->marks & (kEcoNetSameName | kEcoNetOtherNames))) return;
    a->flags |= kEcoPinDisconnect;
    NoteEcoWork(run);
    const std::string component = EcoComponentNameText(current, a->component);
    const std::string pin = PinOf(current, a);
    const std::string line = "    " + component + "  pin  " + pin;
    if (run->preview) {
      ListEcoChange(run, line);
      return;
    }
    SheetNet* sheetNet = nullptr;
    EcoExternalNet* externalNet = nullptr;
    FindEcoSheetNets(run, EcoNetOf(a->net)->number, {}, &sheetNet, &externalNet);
    if (CutPinFromNet(run, &sheetNet, externalNet, a->component, pin)) {
      a->flags |= kEcoPinDisconnectDone;
      NoteEcoChange(run);
      LogEcoChangeMade(run, line);
    }
  });
  DropEmptyExternalNets(run);
  EndEcoListing(run);
}

void EcoRegroupPins(EcoRun* run, EcoContext* current, EcoContext* file) {
  BeginEcoListing(run, "Pins to be Regrouped in Different Nets:");
  EcoStepTexts texts(run->sheet);
  // The connections of each current net in connection order, and the file
  // nets' places in their list: gathered once, not walked per group.
  std::unordered_map<Handle, std::vector<EcoConnection*>> connectionsOf;
  ForEachConnection(current, [&](int32_t, EcoConnection* a) { connectionsOf[a->net].push_back(a); });
  std::unordered_map<Handle, int32_t> fileNetIndex;
  int32_t index = 0;
  for (Handle n = file->nets; n; n = EcoNetOf(n)->next, ++index) fileNetIndex.emplace(n, index);
  for (Handle net = current->nets; net; net = EcoNetOf(net)->next) {
    PollEcoProgress(run);
    if (!(EcoNetOf(net)->marks & kEcoNetSplit)) continue;
    NoteEcoWork(run);
    const std::string oldName = EcoNetNameText(current, net);
    const int32_t count = EcoNetOf(net)->partnerCount;
    const int32_t best = count > 0 ? EcoNetPartners(net)[0].shared : 0;
    for (int32_t g = 0; g < count; ++g) {
      Handle target = EcoNetPartners(net)[g].net;
      if (g == best || !target) continue;
      const std::string targetName = EcoNetNameText(file, target);
      // A group bound for a net that is itself being changed travels under a
      // temporary name until the merge step puts it under its own.
      const bool temporary = EcoNetPartners(net)[g].shared == kEcoNetSplitInvolved;
      const auto placed = fileNetIndex.find(target);
      const int32_t targetIndex = placed == fileNetIndex.end() ? -1 : placed->second;
      const std::string copyName = temporary ? TemporaryNetName(targetIndex, g) : targetName;
      std::vector<EcoConnection*> group, others;
      for (EcoConnection* a : connectionsOf[net]) {
        const EcoConnection* partner = a->match >= 0 ? EcoAttributePointer(file, a->match) : nullptr;
        (partner && partner->net == target ? group : others).push_back(a);
      }
      if (group.empty()) continue;
      auto line = [&](const EcoConnection* a) {
        return "    " + EcoComponentNameText(current, a->component) + "  pin  " + PinOf(current, a) + "  from  " +
               oldName + "  to  " + targetName;
      };
      if (run->preview) {
        for (EcoConnection* a : group) ListEcoChange(run, line(a));
        continue;
      }
      SheetNet* sheetNet = nullptr;
      EcoExternalNet* externalNet = nullptr;
      FindEcoSheetNets(run, EcoNetOf(net)->number, {}, &sheetNet, &externalNet);
      SheetNet* copy = nullptr;
      if (sheetNet) copy = CopyNetForRegroup(run, sheetNet, copyName);
      EcoExternalNet* externalCopy = nullptr;
      if (externalNet) {
        run->externalNets.push_back(EcoExternalNet{copyName, -1, externalNet->nodes});
        externalCopy = &run->externalNets.back();
        FindEcoSheetNets(run, EcoNetOf(net)->number, {}, &sheetNet, &externalNet);
        run->packageMembershipChanged = true;
      }
      for (EcoConnection* a : group) {
        a->flags |= kEcoPinRegroup;
        if (CutPinFromNet(run, &sheetNet, externalNet, a->component, PinOf(current, a))) {
          a->flags |= kEcoPinRegroupDone;
          NoteEcoChange(run);
          LogEcoChangeMade(run, line(a));
        }
      }
      for (EcoConnection* a : others) CutPinFromNet(run, &copy, externalCopy, a->component, PinOf(current, a));
      // A group bound for a net the sheet already has joins it rather than
      // standing beside it under the same name.
      if (copy && !temporary) {
        CurrentSheetFor on(run->sheet);
        MergeSheetNetInto(run, copy, copyName);
      }
    }
  }
  DropEmptyExternalNets(run);
  EndEcoListing(run);
}

void EcoRenameNets(EcoRun* run, EcoContext* current, EcoContext* file) {
  BeginEcoListing(run, "Nets to be Renamed:");
  // The renamed nets' labels are found through the sheet's label index.
  EcoStepTexts texts(run->sheet);
  for (Handle net = current->nets; net; net = EcoNetOf(net)->next) {
    PollEcoProgress(run);
    if (!(EcoNetOf(net)->marks & kEcoNetRenamed)) continue;
    NoteEcoWork(run);
    const std::string name = EcoNetNameText(current, net);
    const std::string newName = EcoNetNameText(file, MappedFileNet(net));
    const std::string line = "    " + PadEcoName(name) + "-->  " + newName;
    if (run->preview) {
      ListEcoChange(run, line);
      continue;
    }
    SheetNet* sheetNet = nullptr;
    EcoExternalNet* externalNet = nullptr;
    FindEcoSheetNets(run, EcoNetOf(net)->number, {}, &sheetNet, &externalNet);
    if (!sheetNet && !externalNet) continue;
    if (sheetNet) RenameSheetNet(run, sheetNet, newName);
    if (externalNet) {
      externalNet->name = newName;
      run->packageMembershipChanged = true;
    }
    EcoNetOf(net)->marks |= kEcoNetDoneRename;
    NoteEcoChange(run);
    LogEcoChangeMade(run, line);
  }
  EndEcoListing(run);
}

void EcoMergeNets(EcoRun* run, EcoContext* current, EcoContext* file) {
  BeginEcoListing(run, "Nets to be Merged:");
  EcoStepTexts texts(run->sheet);
  MergeTargets targets;
  for (Handle net = current->nets; net; net = EcoNetOf(net)->next) {
    PollEcoProgress(run);
    if (!(EcoNetOf(net)->marks & kEcoNetMerged)) continue;
    NoteEcoWork(run);
    const std::string name = EcoNetNameText(current, net);
    const std::string target = EcoNetNameText(file, MappedFileNet(net));
    const std::string line = "    " + name + "  into  " + target;
    if (run->preview) {
      ListEcoChange(run, line);
      continue;
    }
    SheetNet* sheetNet = nullptr;
    EcoExternalNet* externalNet = nullptr;
    FindEcoSheetNets(run, EcoNetOf(net)->number, {}, &sheetNet, &externalNet);
    if (!sheetNet && !externalNet) continue;
    bool merged = true;
    if (sheetNet) {
      CurrentSheetFor on(run->sheet);
      run->netNumbers.erase(sheetNet);
      // Combined without a wire is still merged: the net is gone into the target.
      merged = MergeSheetNetInto(run, sheetNet, target, &targets) != SheetMerge::kRefused;
    }
    if (externalNet) {
      MergeExternalNetInto(run, externalNet, target);
      DropEmptyExternalNets(run);
    }
    if (!merged) continue;
    EcoNetOf(net)->marks |= kEcoNetDoneMerge;
    NoteEcoChange(run);
    LogEcoChangeMade(run, line);
  }
  EndEcoListing(run);
  if (run->preview || !run->sheet) return;
  // The regrouped pins bound for changed nets come home under their names.
  // The sheet's nets under temporary names are gathered once, by the file
  // net they are bound for, in list order: a merge of one file net's groups
  // makes no net bound for another. A net freed meanwhile (a merge may
  // normalise the joined net away) is no longer listed and is passed over.
  std::unordered_map<std::string, std::vector<SheetNet*>> temporaryNets;
  std::unordered_set<const SheetNet*> freed;
  std::optional<SheetNetFreeWatch> watch;
  bool gathered = false;
  int32_t index = 0;
  for (Handle net = file->nets; net; net = EcoNetOf(net)->next, ++index) {
    if (!(EcoNetOf(net)->marks & kEcoNetSplitInvolved)) continue;
    const std::string prefix = TemporaryNetName(index, 0).substr(0, TemporaryNetName(index, 0).find('.') + 1);
    const std::string name = EcoNetNameText(file, net);
    CurrentSheetFor on(run->sheet);
    if (!gathered) {
      gathered = true;
      watch.emplace([](void* context, const SheetNet* n) { static_cast<decltype(freed)*>(context)->insert(n); },
                    &freed);
      for (SheetNet* n = WalkSheetNets(run->sheet); n; n = n->next) {
        const std::string named = NetNameOf(run->sheet, n);
        const size_t dot = named.find('.');
        if (named.rfind('\x1b', 0) == 0 && dot != std::string::npos)
          temporaryNets[named.substr(0, dot + 1)].push_back(n);
      }
    }
    for (SheetNet* n : temporaryNets[prefix]) {
      if (freed.count(n) || NetNameOf(run->sheet, n).rfind(prefix, 0) != 0) continue;
      // A name no one can type must not outlive the import, joined or not.
      if (MergeSheetNetInto(run, n, name, &targets) == SheetMerge::kRefused) RenameSheetNet(run, n, name);
    }
    for (EcoExternalNet& e : run->externalNets)
      if (e.name.rfind(prefix, 0) == 0) MergeExternalNetInto(run, &e, name);
    DropEmptyExternalNets(run);
  }
}

uint64_t EcoMergeNodeTests() { return gMergeNodeTests; }

void EcoConnectPins(EcoRun* run, EcoContext* file) {
  BeginEcoListing(run, "Pins to be connected:");
  SheetRecord* sheet = run->sheet;
  CurrentSheetFor on(sheet);
  EcoStepTexts texts(sheet);
  EcoStepComponents components(run);
  std::optional<PinsOntoNets> onto;
  ForEachConnection(file, [&](int32_t, EcoConnection* a) {
    PollEcoProgress(run);
    if (a->match != -1 || (a->flags & kEcoPinConnectDone) || !a->net) return;
    a->flags |= kEcoPinConnect;
    NoteEcoWork(run);
    const std::string netName = EcoNetNameText(file, a->net);
    const std::string component = EcoComponentNameText(file, a->component);
    const std::string pin = PinOf(file, a);
    const std::string line = "    " + PadEcoName(netName) + component + "  pin  " + pin;
    if (run->preview) {
      ListEcoChange(run, line);
      return;
    }
    if (!sheet) return;
    if (!onto) onto.emplace(sheet);
    SheetComponent* owner = nullptr;
    SheetElement* element = nullptr;
    for (SheetComponent* c : components.Named(component)) {
      SheetElement* e = ComponentPinNamed(sheet, c, pin);
      if (e && !onto->Holds(c, e->head.points[0])) {
        owner = c, element = e;
        break;
      }
    }
    if (!owner) return;
    onto->Put(a, owner, element->head.points[0], netName, a->net);
    a->flags |= kEcoPinConnectDone;
    NoteEcoChange(run);
    LogEcoChangeMade(run, line);
  });
  if (onto) onto->Finish();
  EndEcoListing(run);
}
