// The ASCII import of buses and nets: bus and net records become the new
// sheet's buses, nets, nodes and wires. A net comes as wires whose ends name
// junctions, pins, net symbols, a bus, a bridge or nothing; or as PATH
// polylines and PIN records, merged and chained into paths that the net
// builder turns into wires; or as both.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/ascii/AsciiPathSegments.h"
#include "schematic/database/ascii/SchematicAsciiImportInternal.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetPaths.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"

namespace ascii_import {

namespace {

constexpr int16_t kBridgeReach = 28;   // a bridge's free end from its connected end, unscaled
constexpr int32_t kBusEntryReach = 9;  // a bus entry's slant, in file units
constexpr int32_t kNetAttributesMax = 255;

std::string UpperCut(const std::string& text, size_t length) { return UpperAscii(text.substr(0, length)); }

// Leading and trailing blanks of a net name become underscores, so that they
// are not trimmed away.
std::string BlanksToUnderscores(std::string name) {
  for (size_t i = 0; i < name.size() && name[i] == ' '; ++i) name[i] = '_';
  for (size_t i = name.size(); i > 0 && name[i - 1] == ' '; --i) name[i - 1] = '_';
  return name;
}

// The pin number of a wire end's pin string "#4", 1 to 128; 0 for any other
// string.
int16_t PinNumberName(const std::string& pin) {
  if (pin.size() < 2 || pin.size() > 4 || pin[0] != '#') return 0;
  int32_t number = 0;
  for (size_t i = 1; i < pin.size(); ++i) {
    if (pin[i] < '0' || pin[i] > '9') return 0;
    number = number * 10 + (pin[i] - '0');
  }
  return number >= 1 && number <= kMaxSymbolPinNumber ? int16_t(number) : int16_t(0);
}

// Whether a wire whose next point is at lies level with the pin's connection
// point (across or along the pin), whichever way it leaves.
bool LevelWithPin(const SheetElement* pin, Point at) {
  const Point p = pin->head.points[0];
  return at.v == p.v || at.h == p.h;
}

// Whether such a wire leaves the pin's connection point outward, and not
// back over the pin into its symbol.
bool LeavesPinOutward(const SheetElement* pin, Point at) {
  const Point p = pin->head.points[0], far = pin->head.points[1];
  auto away = [](int32_t step, int32_t inward) { return inward == 0 || (step < 0) != (inward < 0); };
  if (at.v == p.v && at.h == p.h) return true;
  if (at.v == p.v) return away(at.h - p.h, far.h - p.h);
  if (at.h == p.h) return away(at.v - p.v, far.v - p.v);
  return false;
}

}  // namespace

std::vector<Point> Import::ScaleVertices(const std::vector<AsciiPoint>& vertices) const {
  std::vector<Point> out;
  out.reserve(vertices.size());
  for (const AsciiPoint& v : vertices) out.push_back(ScalePoint(v, true));
  return out;
}

void Import::FreeNetState() {
  chainNodes_.clear();
  for (SheetNetNode* n = pinHead_; n;) {
    SheetNetNode* next = n->next;
    FreeSheetNetNode(n);
    n = next;
  }
  pinHead_ = pinTail_ = nullptr;
  if (segments_) DisposeElementArray(segments_);
  segments_ = 0;
  labels_.clear();  // the texts are the sheet's
  junctions_.clear();
  summary_.reset();
}

void Import::Bus(const AsciiRecord& r) {
  Handle bus = NewSheetBus();
  if (!bus) throw Stop{kAsciiImportNoMemory};
  if (r.text.size() > size_t(kMaxBusNameLength)) Note("bus name cut to 17 characters: " + r.text, "bus name cut");
  StringToPStr(UpperCut(r.text, kMaxBusNameLength), BusOf(bus)->name);
  AppendSheetBus(bus, &sheet_->firstBus, &sheet_->lastBus);
  busNames_.Add(bus);
  BusOf(bus)->priority = Range(r.number);
  bus_ = bus;
  net_ = nullptr;
}

void Import::BusSegment(const AsciiRecord& r) {
  if (!bus_) return;
  Point a = ScalePoint(r.points[0], true), b = ScalePoint(r.points[1], true);
  ::BusSegment segment{};
  if (std::abs(a.h - b.h) < 6 || std::abs(a.v - b.v) < 6) {
    Rect rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
    MakeBusSegmentRect(&rect);
    InitBusSegment(&segment, rect);
    segment.flags[0] &= uint8_t(~kSegmentDiagonal);
  } else {
    InitBusSegment(&segment, Rect{a.v, a.h, b.v, b.h});  // the two ends as drawn
    segment.flags[0] |= kSegmentDiagonal;
  }
  int32_t number = TakeLowestNumber(sheet_->busSegmentNumberSet, kMaxSixteenBitNumber);
  if (number < 1)
    throw Stop{NumberSetFull(sheet_->busSegmentNumberSet, kMaxSixteenBitNumber) ? kAsciiImportTooManyBusSegments
                                                                                : kAsciiImportNoMemory};
  segment.number = int16_t(number);
  number_ = segment.number;
  if (!AddBusSegment(bus_, segment)) throw Stop{kAsciiImportNoMemory};
}

void Import::NetHead(const AsciiRecord& r) {
  FreeNetState();
  netLine_ = r.line;
  netName_ = r.text;
  if (r.text.size() > size_t(kMaxBusNameLength)) Note("net name cut to 17 characters: " + r.text, "net name cut");
  std::string name = UpperCut(BlanksToUnderscores(r.text), kMaxBusNameLength);
  unsigned char pname[256];
  StringToPStr(name, pname);
  net_ = nullptr;
  bus_ = 0;
  if (!name.empty()) net_ = FirstSheetNetNamed(sheet_, name);
  if (net_) {
    if (net_->bus != kBusNotOnSheet) bus_ = net_->bus;
  } else {
    net_ = NewSheetNet();
    if (!net_) throw Stop{kAsciiImportNoMemory};
    AppendSheetNet(net_, &sheet_->firstNet, &sheet_->lastNet);
    SetSheetNetName(net_, sheet_->namePool, pname);
  }
  if (!r.text2.empty()) {
    unsigned char busName[256];
    StringToPStr(UpperCut(r.text2, kMaxBusNameLength), busName);
    if (net_->bus && net_->bus != kBusNotOnSheet) {
      if (PStrToString(BusOf(net_->bus)->name) != PStrToString(busName)) throw Stop{kAsciiImportNetInOtherBus};
    } else {
      bus_ = busNames_.Find(busName);
      if (!bus_) throw Stop{kAsciiImportUndefinedBus};
    }
  }
  if (!r.attributes.string.empty()) {
    unsigned char attributes[256];
    StringToPStr(r.attributes.string.substr(0, kNetAttributesMax), attributes);
    SetSheetNetAttributes(net_, sheet_->namePool, attributes);
  }
  if (r.number != kAsciiAbsent)
    net_->stored.priority = Range(r.number);
  else if (bus_)
    net_->stored.priority = BusOf(bus_)->priority;
  net_->stored.flags[0] |= kNetHold;  // kept while it has no pin yet
}

void Import::Junction(const AsciiRecord& r) {
  if (!net_) return;
  Point at = ScalePoint(r.points[0], true);
  SheetNetNode* node = NewSheetNetNode(&net_->firstNode, &net_->lastNode);
  if (!node) throw Stop{kAsciiImportNoMemory};
  node->net = net_;
  node->stored.position = at;
  node->stored.flags[0] |= kNodeFixedJunction;  // the tidying after each wire keeps it
  junctions_[r.number] = node;
}

// The pin node of the component's pin: found where one of this component
// stands at the pin already, else made (in the net, or for a PIN record in
// the PIN chain with the reader's mark). None when the pin is not there or
// is taken by another net (*otherNet set then).
SheetNetNode* Import::PinNode(SheetComponent* c, const std::string& pin, SheetWire* wire, bool pinRecord,
                              bool* otherNet) {
  // Wire ends meet the pin nodes of the nets; a PIN record also those of the
  // net's PIN records so far.
  auto existing = [&](Point at) -> SheetNetNode* {
    auto found = pinNodes_.find(PinKey(c, at));
    if (found != pinNodes_.end()) return found->second;
    if (!pinRecord) return nullptr;
    auto chained = chainNodes_.find(PinKey(c, at));
    return chained == chainNodes_.end() ? nullptr : chained->second;
  };
  SheetElement* e = nullptr;
  if (!pin.empty()) {
    e = PinByName(c, pin);
    // A pin whose name (its pin-number text, or its pin number) an earlier
    // pin of the component has too is written as "#" and its pin number,
    // which the import gives the decal's NODEs in order.
    if (!e)
      if (int16_t number = PinNumberName(pin)) e = FindSheetComponentPin(sheet_, c, number, std::string());
  } else {
    // Files of other writers give a pin without a pin-number text as "".
    // A component with several such pins leaves it open which one a wire
    // end means: the one its wire's next point lines up with, when that is
    // only one of them, whichever way the wire leaves it (a wire may run
    // from the connection point across the pin's far end); when it lines up
    // with several, the only one it leaves outward; otherwise the first such
    // pin no wire holds yet. Either way the import says which it took.
    SheetElement* firstFree = nullptr;
    SheetElement* level = nullptr;
    SheetElement* outward = nullptr;
    int32_t candidates = 0, levels = 0, outwards = 0;
    for (SheetElement* n = c->firstElement; n; n = n->next) {
      if (n->head.kind != kElementNode) continue;
      int16_t number = SheetElementData(n)[kNodePinNumber];
      if (pinTexts_.count({c->stored.componentId, number})) continue;
      ++candidates;
      if (!firstFree) {
        SheetNetNode* node = existing(n->head.points[0]);
        if (!node || !node->wireSlots[0]) firstFree = n;
      }
      if (!pinEnd_.neighbour || !LevelWithPin(n, *pinEnd_.neighbour)) continue;
      ++levels;
      level = n;
      if (LeavesPinOutward(n, *pinEnd_.neighbour)) {
        ++outwards;
        outward = n;
      }
    }
    const bool lined = candidates > 1 && (levels == 1 || (levels > 1 && outwards == 1));
    e = !lined ? firstFree : levels == 1 ? level : outward;
    if (e && candidates > 1 && pinEnd_.tell) {
      auto designator = designators_.find(c);
      pinEnd_.note = "line " + std::to_string(line_) + ": pin \"\" of " +
                     (designator != designators_.end() ? designator->second : std::string()) + " (component " +
                     std::to_string(c->stored.componentId) + ") may be any of its " + std::to_string(candidates) +
                     " pins without a pin number; took pin " + std::to_string(SheetElementData(e)[kNodePinNumber]) +
                     (lined ? ", which the wire lines up with" : ", the first no wire held");
      pinEnd_.noteKind = lined ? "pin \"\" taken where the wire lines up" : "pin \"\" taken as the first no wire held";
    }
  }
  if (!e) return nullptr;
  Point at = e->head.points[0];
  if (SheetNetNode* node = existing(at)) {
    if (node->net != net_ && !(node->stored.flags[0] & kNodeAsciiMark)) {
      *otherNet = true;
      return nullptr;
    }
    if (pinRecord) return node;
    // A pin holds one wire: a second wire ending there goes into a junction
    // on the pin.
    if (node->wireSlots[0] && node->wireSlots[0] != wire) return JunctionBesideNode(node);
    return node;
  }
  SheetNetNode* node =
      pinRecord ? NewSheetNetNode(&pinHead_, &pinTail_) : NewSheetNetNode(&net_->firstNode, &net_->lastNode);
  if (!node) throw Stop{kAsciiImportNoMemory};
  node->net = net_;
  node->stored.position = at;
  node->stored.slotCount = 1;
  node->component = c;
  node->componentId = c->stored.componentId;
  if (pinRecord) {
    node->stored.flags[0] |= kNodeAsciiMark;
    chainNodes_[PinKey(c, at)] = node;
  } else {
    pinNodes_[PinKey(c, at)] = node;
  }
  return node;
}

// A further wire ending at a node that holds all it can (a pin that holds a
// wire, a junction of four) or at the node the wire's other end took splits
// the node's first wire there (JunctionBeside): a junction on the node's
// point takes the rest of that wire and the new end, and a wire of no length
// ties the node to it. A node with no wire to split is a wire from a lone
// junction back to itself.
SheetNetNode* Import::JunctionBesideNode(SheetNetNode* node) {
  if (SheetNetNode* junction = JunctionBeside(node)) return junction;
  if (!WireToHandOver(node)) throw Stop{kAsciiImportSameJunction};
  throw Stop{NumberSetFull(sheet_->wireNumberSet, kMaxSixteenBitNumber) ? kAsciiImportTooManyWires
                                                                        : kAsciiImportNoMemory};
}

void Import::IndexComponents() {
  if (indexedLast_ == sheet_->lastComponent) return;
  byId_.clear();
  byDesignator_.clear();
  designators_.clear();
  pinTexts_.clear();
  for (SheetText* t = WalkSheetTexts(sheet_); t; t = t->next)
    if (t->stored.textKind > 0 && (TextFlagsWord(t) & kTextFlagFree))
      pinTexts_.insert({t->stored.ownerId, t->stored.textKind});
  pinNames_.clear();
  const SheetOwnerTexts texts(WalkSheetTexts(sheet_));
  for (SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) {
    byId_[c->stored.componentId] = c;
    const std::string& designator =
        designators_.insert_or_assign(c, GetSheetComponentRefDes(c, sheet_, false, texts)).first->second;
    byDesignator_.insert({designator, c});
    auto& names = pinNames_[c];
    for (SheetElement* e = c->firstElement; e; e = e->next)
      if (e->head.kind == kElementNode)
        names.emplace_back(UpperCut(GetOwnerTextString(texts, sheet_->namePool, c->stored.componentId,
                                                       SheetElementData(e)[kNodePinNumber]),
                                    std::string::npos),
                           e);
  }
  indexedLast_ = sheet_->lastComponent;
}

SheetElement* Import::PinByName(const SheetComponent* c, const std::string& name) const {
  auto pins = pinNames_.find(c);
  if (pins == pinNames_.end()) return nullptr;
  const std::string upper = UpperCut(name, std::string::npos);
  for (const auto& [pinName, e] : pins->second)
    if (pinName == upper) return e;
  return nullptr;
}

void Import::UnindexPinNodes(SheetNet* net) {
  for (SheetNetNode* node = net ? net->firstNode : nullptr; node; node = node->next)
    if (IsPinNode(node) && node->component) pinNodes_.erase(PinKey(node->component, node->stored.position));
}

void Import::IndexPinNodesOf(SheetNet* net) {
  for (SheetNetNode* node = net ? net->firstNode : nullptr; node; node = node->next)
    if (IsPinNode(node) && node->component) pinNodes_[PinKey(node->component, node->stored.position)] = node;
}

// The node a reference end names (J:, a pin, a net symbol). A wire's end
// gives the point next to it on the wire, when known.
SheetNetNode* Import::ReferenceNode(SheetWire* wire, const AsciiEnd& end, bool pinRecord, const Point* neighbour) {
  IndexComponents();
  // Only a component's pin named by its pin string is told of.
  struct PinEndScope {
    PinEnd& pinEnd;
    ~PinEndScope() { pinEnd = PinEnd{}; }
  } scope{pinEnd_};
  if (end.kind == AsciiEndKind::componentPin || end.kind == AsciiEndKind::namedPin) pinEnd_ = PinEnd{neighbour, true};
  auto componentById = [&](int32_t id) -> SheetComponent* {
    auto found = id >= 1 && id <= INT16_MAX ? byId_.find(id) : byId_.end();
    return found == byId_.end() ? nullptr : found->second;
  };
  switch (end.kind) {
    case AsciiEndKind::junction: {
      if (pinRecord) throw Stop{kAsciiImportBadPin};
      // A net's junctions stay in its node list while its records are read
      // (fixed, no tidying drops them), so a junction of the net is one
      // that names it.
      auto found = junctions_.find(end.number);
      if (found == junctions_.end() || found->second->net != net_) throw Stop{kAsciiImportUndefinedJunction};
      if (FindFreeSheetNetSlot(found->second) < 1) return JunctionBesideNode(found->second);
      return found->second;
    }
    case AsciiEndKind::componentPin: {
      SheetComponent* c = componentById(end.number);
      if (!c) throw Stop{kAsciiImportUndefinedComponent};
      bool otherNet = false;
      SheetNetNode* node = PinNode(c, end.pin, wire, pinRecord, &otherNet);
      if (!node) throw Stop{otherNet ? kAsciiImportPinTaken : kAsciiImportPinNotFound};
      if (!pinEnd_.note.empty()) Note(pinEnd_.note, pinEnd_.noteKind);
      return node;
    }
    case AsciiEndKind::namedPin: {
      bool tried = false, otherNet = false;
      auto [from, to] = byDesignator_.equal_range(end.component.substr(0, kDesignatorMax));
      for (auto it = from; it != to; ++it) {
        SheetComponent* c = it->second;
        tried = true;
        pinEnd_.note.clear();
        if (SheetNetNode* node = PinNode(c, end.pin, wire, pinRecord, &otherNet)) {
          if (!pinEnd_.note.empty()) Note(pinEnd_.note, pinEnd_.noteKind);
          return node;
        }
      }
      if (!tried) throw Stop{kAsciiImportUndefinedComponent};
      throw Stop{otherNet ? kAsciiImportPinTaken : kAsciiImportPinNotFound};
    }
    case AsciiEndKind::netSymbol:
    case AsciiEndKind::offPage: {
      SheetComponent* c = componentById(end.number);
      if (!c || !(c->stored.componentFlags[0] & kComponentNetSymbol)) throw Stop{kAsciiImportNotNetSymbol};
      unsigned char name[256];
      GetSheetNetName(net_, sheet_->namePool, name);
      SetSheetComponentSymbolName(c, sheet_->namePool, PStrToString(name));
      if (SheetText* t = FindComponentNameText(c, WalkSheetTexts(sheet_))) {
        Point anchor = DefaultTextAnchor(t);
        SetSheetTextString(t, sheet_->namePool, PStrToString(name));
        Point moved = DefaultTextAnchor(t);
        OffsetRect(&t->stored.bounds, int16_t(anchor.h - moved.h), int16_t(anchor.v - moved.v));
      }
      bool otherNet = false;
      SheetNetNode* node = PinNode(c, std::string(), wire, pinRecord, &otherNet);
      if (!node) {
        // Its pin: the first one, whatever its text.
        for (SheetElement* e = c->firstElement; e && !node; e = e->next)
          if (e->head.kind == kElementNode)
            node = PinNode(c, std::to_string(SheetElementData(e)[kNodePinNumber]), wire, pinRecord, &otherNet);
      }
      if (!node) throw Stop{otherNet ? kAsciiImportPinTaken : kAsciiImportPinNotFound};
      net_->stored.flags[0] |= kNetHasNetSymbolEnd;
      if (end.kind == AsciiEndKind::offPage) {
        net_->stored.flags[0] |= kNetLinked;
        c->stored.componentFlags[0] |= kComponentOffPage;
      }
      if (wire) wire->flags[0] |= kWireNetSymbolEnd;
      return node;
    }
    default:
      throw Stop{pinRecord ? kAsciiImportBadPin : kAsciiImportNoEndPoint};
  }
}

// The wire's start goes into the node: the slot of its first segment's
// direction, or another free one.
void Import::AttachStart(SheetWire* wire, SheetNetNode* node) {
  wire->start = node->stored.position;
  int16_t d = SheetWireSegmentDirection(wire, 1, false);
  if (IsPinNode(node)) {
    node->wireSlots[0] = wire;
    wire->startSlot = uint8_t(d);
  } else {
    int32_t slot = d;
    if (d < 1 || d > node->stored.slotCount || node->wireSlots[d - 1]) slot = FindFreeSheetNetSlot(node);
    if (slot < 1) throw Stop{kAsciiImportSameJunction};
    node->wireSlots[slot - 1] = wire;
    wire->startSlot = uint8_t(slot);
  }
  wire->startNode = node;
  node->stored.wireCount++;
}

// A free start (the wire's second end, turned round): on a bus, a bridge or open.
void Import::ConnectStart(SheetWire* wire, const AsciiEnd& end) {
  if (wire->vertexCount < 1) throw Stop{kAsciiImportNoEndPoint};
  Point next = WireVertices(wire)[0];
  wire->startNode = nullptr;
  wire->startSlot = 0;
  switch (end.kind) {
    case AsciiEndKind::bus: {
      wire->start = next;
      if (!bus_) throw Stop{kAsciiImportUnspecifiedBus};
      const SheetBus* bus = BusOf(bus_);
      const ::BusSegment* segments = bus->segments ? SegmentsOf(bus_) : nullptr;
      const ::BusSegment* on = nullptr;
      for (int32_t i = 0; segments && i < bus->segmentCount && !on; ++i) {
        if (segments[i].flags[0] & kSegmentDiagonal) continue;
        Rect r = segments[i].rect;
        InsetRect(&r, -2, -2);
        if (PtInRect(next, &r)) on = &segments[i];
      }
      if (!on) return;
      const Rect& r = on->rect;
      Point p;
      if (r.right - r.left < 5) {
        p.h = r.left;
        p.v = std::clamp<int16_t>(next.v, r.top, int16_t(r.bottom - 1));
      } else {
        p.v = r.top;
        p.h = std::clamp<int16_t>(next.h, r.left, int16_t(r.right - 1));
      }
      wire->start = p;
      if (wire->vertexCount > 1) {
        // The written end point (the writer's form): the corner before it
        // already makes the entry.
        RemoveSheetWireVertex(wire, 1);
      } else {
        // A lone corner becomes the 45-degree entry towards the other end.
        Point previous = wire->end;
        int16_t reach = std::max<int16_t>(1, ScaleValue(kBusEntryReach));
        int16_t dh = previous.h - p.h >= 0 ? reach : int16_t(-reach);
        int16_t dv = previous.v - p.v >= 0 ? reach : int16_t(-reach);
        WireVertices(wire)[0] = Point{Range(int32_t(p.v) + dv), Range(int32_t(p.h) + dh)};
      }
      wire->flags[0] |= kWireBusEnd;
      wire->busSegment = on->number;
      if (AddNetToBus(bus_, net_) < 0) throw Stop{kAsciiImportNoMemory};
      net_->bus = bus_;
      net_->stored.flags[0] |= kNetBusMember;
      return;
    }
    case AsciiEndKind::bridge:
    case AsciiEndKind::arrowBridge: {
      // Only the connected end counts: the free end goes a fixed reach from
      // it, along the wire's segment there.
      int16_t d = SheetWireSegmentDirection(wire, wire->vertexCount + 1, true);
      DisposeHandle(wire->vertices);
      wire->vertices = 0;
      wire->vertexCount = 0;
      wire->start = MovedInDirection(wire->end, d, kBridgeReach);
      wire->startSlot = uint8_t(OppositeDirection(d));
      wire->flags[0] |= kWireBridge;
      if (end.kind == AsciiEndKind::arrowBridge) wire->flags[1] |= kWireArrowBridge;
      net_->stored.flags[0] |= kNetHasBridge;
      return;
    }
    case AsciiEndKind::unterminated:
      wire->start = next;
      RemoveSheetWireVertex(wire, 1);
      return;
    default:
      throw Stop{kAsciiImportNoEndPoint};
  }
}

void Import::Wire(const AsciiRecord& r) {
  if (!net_) return;
  std::vector<Point> vertices = ScaleVertices(r.vertices);
  SheetWire* wire = NewSheetWire();
  if (!wire) throw Stop{kAsciiImportNoMemory};
  wire->number = int16_t(TakeLowestNumber(sheet_->wireNumberSet, kMaxSixteenBitNumber));
  number_ = wire->number;
  auto drop = [&](int16_t code) {
    ReleaseNumber(sheet_->wireNumberSet, wire->number);
    DisposeSheetWire(wire);
    throw Stop{code};
  };
  if (!wire->number)
    drop(NumberSetFull(sheet_->wireNumberSet, kMaxSixteenBitNumber) ? kAsciiImportTooManyWires : kAsciiImportNoMemory);
  for (Point p : vertices)
    if (!InsertSheetWireVertex(wire, 0x7FFF, p)) drop(kAsciiImportNoMemory);
  // Both ends are found before either is attached, so that a failure leaves
  // the wire nowhere.
  SheetNetNode* first = nullptr;
  SheetNetNode* second = nullptr;
  // A pin end's neighbour: the wire's corner next to it, or without
  // corners its other end when that is known (a junction, or the end found
  // first).
  std::optional<Point> neighbour;
  auto junctionAt = [&](const AsciiEnd& end) -> std::optional<Point> {
    if (end.kind != AsciiEndKind::junction) return std::nullopt;
    auto found = junctions_.find(end.number);
    if (found == junctions_.end()) return std::nullopt;
    return found->second->stored.position;
  };
  try {
    neighbour = !vertices.empty() ? std::optional<Point>(vertices.front()) : junctionAt(r.ends[1]);
    first = ReferenceNode(wire, r.ends[0], false, neighbour ? &*neighbour : nullptr);
    switch (r.ends[1].kind) {
      case AsciiEndKind::bus:
      case AsciiEndKind::bridge:
      case AsciiEndKind::arrowBridge:
      case AsciiEndKind::unterminated:
        if (vertices.empty()) throw Stop{kAsciiImportNoEndPoint};
        break;
      default:
        neighbour = !vertices.empty() ? vertices.back() : first->stored.position;
        second = ReferenceNode(wire, r.ends[1], false, &*neighbour);
        if (second == first) second = JunctionBesideNode(first);
        break;
    }
  } catch (const Stop& stop) {
    drop(stop.code);
  }
  wire->start = first->stored.position;
  wire->end = second ? second->stored.position : vertices.back();
  try {
    AttachStart(wire, first);
  } catch (const Stop& stop) {
    drop(stop.code);
  }
  ReverseSheetWire(wire);
  if (second)
    AttachStart(wire, second);
  else
    ConnectStart(wire, r.ends[1]);
  ReverseSheetWire(wire);
  GetSheetWireBounds(wire);
  InvalSheetWire(wire);
  std::vector<SheetNetNode*> changed{first, second};
  JoinCollinearWires(wire, nullptr, &changed);
  NormalizeAfterWire(changed);
}

// Nets of fewer nodes are walked whole after each wire: a walk costs no
// more than a summary.
constexpr size_t kSummarisedNodes = 32;

// The net after a wire, as a normalisation of the whole net leaves it. A
// summarised net is normalised from the nodes the wire changed (changed: its
// ends and those its settling told) and those made since the summary last
// looked, with the nodes at the other ends of their wires; any other net is
// normalised whole, and summarised when large and left with no node to tidy.
void Import::NormalizeAfterWire(std::vector<SheetNetNode*>& changed) {
  if (summary_ && summary_->net == net_ && TakeUpMadeNodes(changed)) {
    bool foreign = false;
    SummarisedTidyHooks hooks;
    hooks.foreignNode = [&](SheetNetNode*) { foreign = true; };
    // A pin's node that the tidying freed (a wire of no length dropped from
    // a pin that held nothing else) leaves the index of pin nodes.
    hooks.removed = [&](const SheetNetNode* node, const SheetComponent* c, Point at) {
      if (!c) return;
      auto found = pinNodes_.find(PinKey(c, at));
      if (found != pinNodes_.end() && found->second == node) pinNodes_.erase(found);
    };
    const bool settled = NormalizeSummarisedNet(summary_.get(), &net_, changed, hooks);
    summaryNodesMade_ = SheetNetNodesMade();
    if (!settled || foreign || !net_) summary_.reset();
    return;
  }
  // The whole net's tidying may free a pin's node: the net's pin nodes are
  // indexed again from those it keeps.
  UnindexPinNodes(net_);
  NormalizeSheetNet(&net_, false);
  IndexPinNodesOf(net_);
  summary_ = SummariseSheetNet(net_, kSummarisedNodes);
  summaryNodesMade_ = SheetNetNodesMade();
}

// The nodes made since the summary last looked join it, when they are all
// the net holds behind the summary's last node (they are appended to the
// list): each, and the nodes at the other ends of its wires, are changed.
// False when the nodes made are not all there (a PIN record's node stands
// in a list of its own): the net is then walked whole.
bool Import::TakeUpMadeNodes(std::vector<SheetNetNode*>& changed) {
  const uint64_t made = SheetNetNodesMade() - summaryNodesMade_;
  SheetNetNode* from = summary_->last ? summary_->last->next : net_->firstNode;
  uint64_t behind = 0;
  for (SheetNetNode* node = from; node; node = node->next)
    if (++behind > made) return false;
  if (behind != made) return false;
  for (SheetNetNode* node = from; node; node = node->next) {
    summary_->Append(node);
    changed.push_back(node);
    for (SheetWire* wire : node->wireSlots)
      if (wire) changed.insert(changed.end(), {wire->startNode, wire->endNode});
  }
  return true;
}

void Import::Pin(const AsciiRecord& r) {
  if (!net_) return;
  ReferenceNode(nullptr, r.ends[0], true);
}

void Import::Path(const AsciiRecord& r) {
  if (!net_) return;
  std::vector<Point> points = ScaleVertices(r.vertices);
  if (!segments_) segments_ = NewSegmentArray();
  if (!segments_) throw Stop{kAsciiImportNoMemory};
  Handle path = NewNetPath(points);
  if (!path) throw Stop{kAsciiImportNoMemory};
  bool ok = AppendPathSegments(segments_, path);
  DisposeHandle(path);
  if (!ok) throw Stop{kAsciiImportNoMemory};
}

void Import::NetLabel(const AsciiRecord& r) {
  if (!net_) return;
  unsigned char name[256];
  GetSheetNetName(net_, sheet_->namePool, name);
  AsciiTextAttributes a = r.attributes;
  a.string = PStrToString(name);
  a.hasAnchor = true;
  if (r.points[1].h == kAsciiAbsent && r.points[1].v == kAsciiAbsent) {
    int64_t c = int64_t(std::floor(1.0 / scale_ + 0.5));
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    a.anchor = AsciiPoint{clamp(r.points[0].h + c), clamp(r.points[0].v - c)};
  } else {
    a.anchor = r.points[1];
  }
  SheetText* t = NewText(kTextNetLabel, a, &sheet_->firstText, &sheet_->lastText, true, 0);
  labels_.push_back({ScalePoint(r.points[0], true), t});
}

// A wire's or a bus segment's label, owned by its number.
void Import::Label(const AsciiRecord& r) {
  AsciiTextAttributes a = r.attributes;
  unsigned char name[256] = {0};
  if (r.textKind == kTextNetLabel) {
    if (!net_ || !labelledWires_.insert(number_).second) return;  // one label a wire
    GetSheetNetName(net_, sheet_->namePool, name);
  } else {
    if (!bus_) return;
    std::memcpy(name, BusOf(bus_)->name, sizeof BusOf(bus_)->name);
  }
  a.string = PStrToString(name);
  SheetText* t = NewText(r.textKind, a, &sheet_->firstText, &sheet_->lastText, true, 0);
  SetSheetTextOwnerNumber(t, number_);
}

// A net whose wires could not be built: memory ran short, or what could not
// be built is told at the net's head.
void Import::StopNetBuild() {
  const NetBuildStop why = LastNetBuildStop();
  if (why == NetBuildStop::kNoMemory) throw Stop{kAsciiImportNoMemory};
  StopAtNetHead(why == NetBuildStop::kNoWireNumber ? kAsciiImportTooManyWires : kAsciiImportJunctionFull);
}

void Import::StopAtNetHead(int16_t code) {
  stopLine_ = netLine_;
  stopLineText_ = "*NET \"" + netName_ + "\"";
  throw Stop{code};
}

void Import::NetEnd() {
  if (!net_) return;
  for (SheetNetNode* n = net_->firstNode; n; n = n->next) n->stored.flags[0] &= uint8_t(~kNodeFixedJunction);
  Handle paths = 0;
  if (segments_) {
    bool ok = true;
    std::vector<Point> crossings = MergePathSegments(segments_, &ok);
    bool tooLong = false;
    if (ok) ok = ChainPathSegments(segments_, crossings, &paths, &tooLong);
    if (tooLong) StopAtNetHead(kAsciiImportPathTooLong);
    if (!ok) throw Stop{kAsciiImportNoMemory};
    DisposeElementArray(segments_);
    segments_ = 0;
  }
  bool ok = true;
  // A PIN record whose pin a wire of the net holds already adds nothing.
  chainNodes_.clear();
  for (SheetNetNode *n = pinHead_, *previous = nullptr; n;) {
    SheetNetNode* next = n->next;
    if (pinNodes_.count(PinKey(n->component, n->stored.position))) {
      (previous ? previous->next : pinHead_) = next;
      if (pinTail_ == n) pinTail_ = previous;
      FreeSheetNetNode(n);
    } else {
      previous = n;
    }
    n = next;
  }
  if (pinHead_) {
    if (net_->lastNode)
      net_->lastNode->next = pinHead_;
    else
      net_->firstNode = pinHead_;
    net_->lastNode = pinTail_;
    pinHead_ = pinTail_ = nullptr;
    ok = BuildNetFromPaths(paths, &net_);
    if (ok) ok = ConnectPinToNet(&net_, false);
    if (ok && net_) FinishNetFromPaths(&net_, 0, {}, {}, &labels_);
    if (ok && net_) ok = ReconnectNetGroups(net_);
  } else {
    ok = BuildNetFromPaths(paths, &net_);
  }
  DisposeNetPaths(paths);
  labels_.clear();
  if (!ok) StopNetBuild();
  if (!net_) return;
  net_->stored.flags[0] &= uint8_t(~kNetHold);
  UnindexPinNodes(net_);
  // The pieces split off go in front of the list, before the net that led it
  // (the net itself may lead it, and may go).
  SheetNet* formerFirst = sheet_->firstNet == net_ ? net_->next : sheet_->firstNet;
  NormalizeSheetNet(&net_, false);
  if (net_) {
    // Normalising a piece the split leaves the net with may free the net
    // itself: it is not read again once it went.
    struct Kept {
      SheetNet* net;
    } kept{net_};
    SheetNetFreeWatch watch(
        [](void* context, const SheetNet* net) {
          auto* k = static_cast<Kept*>(context);
          if (k->net == net) k->net = nullptr;
        },
        &kept);
    SplitDisconnectedNet(net_, false);
    net_ = kept.net;
  }
  // Only the pieces split off are walked. A net whose pieces do not meet is
  // split (the pieces take names of their own) rather than joined by its
  // name: the import says so.
  std::string pieces;
  int32_t split = 0;
  for (SheetNet* n = sheet_->firstNet; n && n != formerFirst; n = n->next) {
    if (n == net_) continue;
    IndexPinNodesOf(n);
    unsigned char name[256];
    GetSheetNetName(n, sheet_->namePool, name);
    pieces += ", " + PStrToString(name);
    ++split;
  }
  if (net_) IndexPinNodesOf(net_);
  if (net_ && split > 0) {
    unsigned char name[256];
    GetSheetNetName(net_, sheet_->namePool, name);
    Note("line " + std::to_string(netLine_) + ": net \"" + PStrToString(name) + "\" is in " +
             std::to_string(split + 1) + " pieces that do not meet; split into " + PStrToString(name) + pieces,
         "net split into pieces");
  }
  net_ = nullptr;
  summary_.reset();
}

}  // namespace ascii_import
