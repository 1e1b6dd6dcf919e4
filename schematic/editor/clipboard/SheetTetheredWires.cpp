#include "schematic/editor/clipboard/SheetTetheredWires.h"

#include <unordered_set>
#include <utility>

#include "platform/draw/Geometry.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/editor/editing/SheetSelection.h"

namespace {
std::vector<ScrapTether> gScrapTethers;
// The sheet the cut that made the tethers took them from (none without
// tethers).
SheetRecord* gTetherSheet = nullptr;
// The points where tethers were joined to junctions (packed as v, h), for
// the tidy that asks of each fixed junction whether a paste back needs it:
// a set, not a walk of the tethers for each junction.
std::unordered_set<uint32_t> gScrapTetherJunctions;
uint32_t PackedPoint(Point p) { return uint32_t(uint16_t(p.v)) << 16 | uint16_t(p.h); }
}  // namespace

void SheetPartDesignators::Read() {
  read_ = true;
  SheetText* first = WalkSheetTexts(sheet_);
  const SheetOwnerTexts texts(first);
  for (const SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next)
    byId_.emplace(c->stored.componentId, GetSheetComponentRefDes(c, sheet_, false, texts));
  // The pin-number texts (a part's texts of its pins' numbers), each read
  // as a look-up of the pin's number reads it.
  for (const SheetText* t = first; t; t = t->next) {
    const int16_t pin = t->stored.textKind;
    const int32_t owner = t->stored.ownerId;
    if (pin <= 0 || owner <= 0) continue;
    const uint32_t key = uint32_t(owner) << 16 | uint16_t(pin);
    if (!pins_.count(key)) pins_.emplace(key, GetOwnerTextString(texts.Of(owner), sheet_->namePool, owner, pin));
  }
}

const std::string& SheetPartDesignators::Of(const SheetComponent* part) {
  static const std::string kNone;
  if (!read_) Read();
  const auto found = byId_.find(part->stored.componentId);
  return found == byId_.end() ? kNone : found->second;
}

std::string SheetPartDesignators::PinOf(const SheetComponent* part, int16_t pin) {
  if (!read_) Read();
  const auto shown = pins_.find(uint32_t(part->stored.componentId) << 16 | uint16_t(pin));
  return shown != pins_.end() && !shown->second.empty() ? shown->second : std::to_string(pin);
}

std::string DescribeNode(const SheetNetNode* node, SheetPartDesignators* designators) {
  // A junction on a pin's point (where a pin takes its second wire) is the pin's.
  if (node && !IsPinNode(node))
    for (const SheetWire* w : node->wireSlots) {
      const SheetNetNode* other = !w ? nullptr : w->startNode == node ? w->endNode : w->startNode;
      if (other && IsPinNode(other) && EqualPt(other->stored.position, node->stored.position)) {
        node = other;
        break;
      }
    }
  if (!node || !IsPinNode(node) || !node->component) return "a junction";
  std::string named = designators->Of(node->component);
  if (named.empty()) named = "a part";
  for (const SheetElement* e = node->component->firstElement; e; e = e->next)
    if (e->head.kind == kElementNode && EqualPt(e->head.points[0], node->stored.position))
      return named + " pin " + designators->PinOf(node->component, SheetElementData(e)[kNodePinNumber]);
  return named + "'s pin";
}

// A Cut takes the wires that join what it takes to copper it leaves (a pin
// of a part left behind, a junction that keeps a wire to something left
// behind): the cut deletes them from the sheet, so the scrap keeps them,
// their end there open and noted. (A junction whose wires all lead to what
// is taken goes with them, as a copy takes it.)
void TetherWiresLeavingTheCut(SheetNet* net, const std::function<bool(const SheetNetNode*)>& nodeTaken,
                              SheetPartDesignators* designators, std::vector<ScrapTether>* tethers) {
  auto stays = [&](const SheetNetNode* junction) {
    for (const SheetWire* w : junction->wireSlots)
      if (w && !nodeTaken(w->startNode == junction ? w->endNode : w->startNode)) return true;
    return false;
  };
  for (SheetWire* w : SheetNetWires(net)) {
    if (!w->startNode || !w->endNode || (w->flags[0] & kWireBusEnd)) continue;
    const bool start = nodeTaken(w->startNode), end = nodeTaken(w->endNode);
    if (start == end) continue;
    SheetNetNode* far = start ? w->endNode : w->startNode;
    if (!IsPinNode(far) && !stays(far)) continue;
    ScrapTether tether;
    tether.wire = w->number;
    tether.at = far->stored.position;
    tether.wasEnd = far == w->endNode;
    tether.slot = tether.wasEnd ? w->endSlot : w->startSlot;
    tether.part = IsPinNode(far) ? int16_t(far->componentId) : 0;
    // A junction on the wire's own pin (where the pin took a second wire) is
    // told as the junction it is, not as that pin.
    const SheetNetNode* near = far == w->endNode ? w->startNode : w->endNode;
    tether.joinedTo = !tether.part && EqualPt(near->stored.position, far->stored.position)
                          ? std::string("a junction")
                          : DescribeNode(far, designators);
    tethers->push_back(tether);
    DetachSheetWireFromNet(far, w);  // the open end is now the wire's start
  }
}

std::set<int32_t> KeepScrapTethers(std::vector<ScrapTether> tethers, Point origin, SheetRecord* sheet) {
  std::set<int32_t> parted;
  gScrapTetherJunctions.clear();
  for (ScrapTether& t : tethers) {
    t.scrapAt = Point{int16_t(t.at.v - origin.v), int16_t(t.at.h - origin.h)};
    parted.insert(t.wire);
    if (!t.part) gScrapTetherJunctions.insert(PackedPoint(t.at));
  }
  gScrapTethers = std::move(tethers);
  gTetherSheet = gScrapTethers.empty() ? nullptr : sheet;
  return parted;
}

void DropScrapTethers() {
  gScrapTethers.clear();
  gScrapTetherJunctions.clear();
  gTetherSheet = nullptr;
}

void ReleaseScrapTethers() {
  SheetRecord* sheet = gTetherSheet;
  DropScrapTethers();
  if (sheet) FreeJunctionsHeldFixed(sheet);
}

void ForgetScrapTethersOf(const SheetRecord* sheet) {
  if (!sheet || sheet != gTetherSheet) return;
  gTetherSheet = nullptr;
  gScrapTetherJunctions.clear();
}

bool ScrapHasTethers() { return !gScrapTethers.empty(); }

bool ScrapTethersCameFrom(const SheetRecord* sheet) { return sheet && sheet == gTetherSheet; }

SheetNetNode* TetherJunction(const SheetRecord* sheet, const ScrapTether& tether) {
  if (tether.part) return nullptr;
  Point at = tether.at;
  SheetNetNode* junction = FindSheetNetAtPointIndexed(sheet, &at, true, kJunctionSlots);
  return junction && !IsPinNode(junction) && EqualPt(at, tether.at) ? junction : nullptr;
}

void FixJunctionsForPasteBack(SheetRecord* sheet) {
  for (ScrapTether& t : gScrapTethers) {
    SheetNetNode* junction = TetherJunction(sheet, t);
    if (!junction || (junction->stored.flags[0] & kNodeFixedJunction)) continue;
    junction->stored.flags[0] |= kNodeFixedJunction;
    t.fixedByCut = true;
  }
}

bool FreeJunctionsHeldFixed(SheetRecord* sheet) {
  // The nets to tidy, found in one walk, before any is tidied (a tidy may
  // take its net out of the list).
  std::vector<SheetNet*> held;
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
    bool fixed = false;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (!IsPinNode(node) && (node->stored.flags[0] & kNodeFixedJunction)) {
        node->stored.flags[0] &= uint8_t(~kNodeFixedJunction);
        fixed = true;
      }
    if (fixed) held.push_back(net);
  }
  if (held.empty()) return false;
  CurrentSheetFor scope(sheet);
  // The undo of the sheet goes first: a wire change kept there names a net
  // the tidy may change.
  MarkSheetModified(sheet, true, false);
  for (SheetNet* net : held) {
    // The wire being edited may be one the tidy joins to another or takes
    // (its net's bounds hold it, drawn again without its hilite).
    if (net == sheet->currentNet) {
      InvalSheetArea(sheet, net->stored.bounds);
      sheet->currentWire = nullptr;
      sheet->currentNet = nullptr;
    }
    NormalizeSheetNet(&net, false);
  }
  return true;
}

bool KeepsJunctionForPasteBack(const SheetRecord* sheet, const SheetNetNode* node) {
  if (!sheet || !node || IsPinNode(node) || !ScrapTethersCameFrom(sheet)) return false;
  return gScrapTetherJunctions.count(PackedPoint(node->stored.position)) != 0;
}

Point PasteBackOrigin(const ScrapTether& tether) {
  return Point{int16_t(tether.at.v - tether.scrapAt.v), int16_t(tether.at.h - tether.scrapAt.h)};
}

PastedTethers TethersByPastedWire(const std::map<int32_t, int32_t>& wireOf) {
  PastedTethers byWire;
  for (const ScrapTether& t : gScrapTethers)
    if (const auto n = wireOf.find(t.wire); n != wireOf.end()) byWire.emplace(n->second, &t);
  return byWire;
}

void ReturnPinStubsToTheirJunctions(SheetRecord* pasted, const PastedTethers& byWire) {
  if (byWire.empty()) return;
  for (SheetNet* net = pasted->firstNet; net; net = net->next) {
    bool changed = false;
    for (SheetWire* w : SheetNetWires(net)) {
      const auto found = byWire.find(w->number);
      if (found == byWire.end() || found->second->part || w->vertexCount || (w->startNode && w->endNode)) continue;
      const Point at = found->second->scrapAt;
      const SheetNetNode* pin = w->startNode ? w->startNode : w->endNode;
      if (!pin || !IsPinNode(pin) || !EqualPt(pin->stored.position, at)) continue;
      w->start = w->end = at;
      GetSheetWireBounds(w);
      changed = true;
    }
    if (changed) GetSheetNetBounds(net);
  }
}

bool PlanTetheredWires(SheetRecord* sheet, SheetRecord* pasted, Point origin, const PastedTethers& byWire,
                       std::vector<TetherPlan>* plans) {
  if (byWire.empty()) return true;
  std::unordered_map<int32_t, SheetComponent*> parts;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) parts.emplace(c->stored.componentId, c);
  const bool source = ScrapTethersCameFrom(sheet);
  std::unordered_map<const SheetNetNode*, int32_t> slotsTaken;
  for (SheetNet* net = pasted->firstNet; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net)) {
      const auto found = byWire.find(w->number);
      if (found == byWire.end()) continue;
      const ScrapTether& t = *found->second;
      TetherPlan plan{w, &t, nullptr, true};
      const Point landed{int16_t(t.scrapAt.v + origin.v), int16_t(t.scrapAt.h + origin.h)};
      // The open end first (as the cut left it, unless a tidy of the scrap
      // turned the wire round since).
      if (!w->endNode && w->startNode && EqualPt(w->end, landed)) ReverseSheetWire(w);
      const bool open = !w->startNode && EqualPt(w->start, landed) && w->endNode;
      Point at = landed;
      if (source && open && EqualPt(landed, t.at) && t.part) {
        // The part's pin, free (its node went with the cut).
        const auto part = parts.find(t.part);
        Point pin = at;
        if (part != parts.end() && FindPinNearComponent(sheet, part->second, &pin, true, nullptr) && EqualPt(pin, at) &&
            !FindSheetNetAtPointIndexed(sheet, &pin, true, -t.part)) {
          SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
          if (!node) return false;
          node->net = net;
          node->stored.position = at;
          node->stored.slotCount = 1;
          node->component = part->second;
          node->componentId = t.part;
          node->wireSlots[0] = w;
          node->stored.wireCount = 1;
          w->startNode = node;
          w->startSlot = t.slot;
          if (t.wasEnd) ReverseSheetWire(w);  // it runs as it ran
          plan.leftOut = false;
        }
      } else if (source && open && EqualPt(landed, t.at)) {
        if (SheetNetNode* junction = TetherJunction(sheet, t)) {
          int32_t free = 0;
          for (const SheetWire* held : junction->wireSlots) free += held == nullptr;
          if (free > slotsTaken[junction]++) {
            plan.junction = junction;
            plan.leftOut = false;
          }
        }
      }
      plans->push_back(plan);
    }
  return true;
}

// The plans carried out once the paste is in the sheet (nothing is made):
// each wire planned to join a junction of the sheet is seated there and its
// net joins the junction's (which leaves the junction as the cut found it);
// then each planned to be left out goes, described in leftOut; then each net
// touched is tidied, once, divided where it falls apart. A tidy may dissolve
// a junction left with two wires in line and merge them into one, freeing
// the other, and a combine frees the net it merges: so every wire is seated
// before a wire goes, the nets are noted only once every combine is done,
// and no net is tidied before every wire is in or out (a net tidied changes
// no other).
void SettleTetheredWires(SheetRecord* sheet, const std::vector<TetherPlan>& plans, SheetPartDesignators* designators,
                         std::vector<std::string>* leftOut) {
  // The nets to tidy, each once, in the order first touched (a set beside
  // the list: a large paste back touches many).
  std::vector<SheetNet*> touched;
  std::unordered_set<const SheetNet*> seen;
  auto touch = [&](SheetNet* net) {
    if (net && seen.insert(net).second) touched.push_back(net);
  };
  std::vector<SheetNetNode*> seatedAt;
  for (const TetherPlan& plan : plans) {
    SheetWire* w = plan.wire;
    if (!plan.junction || w->startNode) continue;
    SheetNetNode* own = w->endNode;
    SheetNetNode* junction = plan.junction;
    const int16_t d = SheetWireSegmentDirection(w, 1, false);
    const int32_t k =
        (d >= 1 && d <= kJunctionSlots && !junction->wireSlots[d - 1]) ? d : FindFreeSheetNetSlot(junction);
    junction->wireSlots[k - 1] = w;
    ++junction->stored.wireCount;
    w->startNode = junction;
    w->startSlot = uint8_t(k);
    if (plan.tether->wasEnd) ReverseSheetWire(w);
    if (plan.tether->fixedByCut) junction->stored.flags[0] &= uint8_t(~kNodeFixedJunction);
    if (own && own->net != junction->net) CombineSheetNets(junction->net, own->net, false);
    InvalSheetArea(sheet, w->bounds);
    seatedAt.push_back(junction);
  }
  for (SheetNetNode* junction : seatedAt) touch(junction->net);
  for (const TetherPlan& plan : plans) {
    if (!plan.leftOut) continue;
    SheetWire* w = plan.wire;
    SheetNetNode* own = w->startNode ? w->startNode : w->endNode;
    leftOut->push_back("the wire from " + DescribeNode(own, designators) + " to " + plan.tether->joinedTo +
                       ", which it was connected to and which this paste does not put its end on");
    InvalSheetArea(sheet, w->bounds);
    if (own) touch(own->net);
    DeleteSheetWire(w, true);
  }
  for (SheetNet* net : touched) SplitDisconnectedNet(net, false);
}
