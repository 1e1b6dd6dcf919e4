#include "schematic/editor/utilities/ReplaceSymbol.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetSummary.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/tools/SheetSelectionTool.h"
#include "schematic/editor/tools/ToolTracking.h"

bool gReplaceKeepsRerouteMarks = false;

namespace {

// Wire marks of rerouting: moved whole, and moved at one end.
constexpr uint8_t kWireMovedWhole = 0x20;
constexpr uint8_t kWireMovedEnd = 0x40;

// A connected pin of the old component: its net, its node and its pin-number string.
struct PinSlot {
  SheetNet* net;
  SheetNetNode* node;
  std::string pin;
  bool used = false;
};

// A wired pin of a component: its net and its node there.
struct NetPin {
  SheetNet* net;
  SheetNetNode* node;
};

// The pins (NODE elements) of a component or a symbol with their pin-number
// strings (the number text, trimmed and cut, or the number), upper-cased as
// a replacement matches them: the first pin at a connection point, its
// bounds holding it, and the first of each string, as FindSymbolPinElement
// finds them, but without walking every pin, and every text for each, for
// each pin looked for (which, for each pin of a part, costs as the square or
// the cube of its pins). texts: the owner's among them count.
class PinTable {
 public:
  PinTable(const SheetElement* elements, const std::vector<SheetText*>& texts, StringPool pool, int32_t owner)
      : pool_(pool), owner_(owner) {
    for (SheetText* t : texts)
      if (t->stored.ownerId == owner && (TextFlagsWord(t) & kTextFlagFree)) numberTexts_.emplace(t->stored.textKind, t);
    for (const SheetElement* e = elements; e; e = e->next) {
      if (e->head.kind != kElementNode) continue;
      const Point p = e->head.points[0];
      if (PtInRect(p, &e->head.bounds)) at_.emplace(Key(p), e);
      named_.emplace(Name(e), e);
    }
  }
  const SheetElement* At(Point p) const {
    const auto found = at_.find(Key(p));
    return found == at_.end() ? nullptr : found->second;
  }
  // An empty string is looked for at the point (0, 0), as the search does.
  const SheetElement* Named(const std::string& upper) const {
    if (upper.empty()) return At(Point{0, 0});
    const auto found = named_.find(upper);
    return found == named_.end() ? nullptr : found->second;
  }
  // The pin's string (none: that of pin number 0).
  std::string Name(const SheetElement* pin) const {
    const int16_t number = pin ? SheetElementData(pin)[kNodePinNumber] : 0;
    const auto text = numberTexts_.find(number);
    SheetText* const* one = text == numberTexts_.end() ? nullptr : &text->second;
    return UpperAscii(GetOwnerTextString(SheetOwnerTexts::Range{one, one ? one + 1 : nullptr}, pool_, owner_, number));
  }

 private:
  static uint32_t Key(Point p) { return uint32_t(uint16_t(p.v)) << 16 | uint16_t(p.h); }
  StringPool pool_;
  int32_t owner_;
  std::unordered_map<int16_t, SheetText*> numberTexts_;  // the first free text of each kind
  std::unordered_map<uint32_t, const SheetElement*> at_;
  std::unordered_map<std::string, const SheetElement*> named_;
};

// What a replacement of many components keeps from one to the next, so that
// each costs what its own component, texts and nets hold, not a walk of the
// sheet: the texts by owner with the one before each (to take a
// component's texts out of the list), the designator numbers taken (each new
// component's designator is made from them), the component before each one
// still to be replaced, the wired pins of the components still to be
// replaced, and whether the moved marks are still to go.
//
// Each component's wired pins are kept in the order a walk of the sheet's
// nets and of each net's nodes meets them: the order its pins are settled
// and its nets normalised in, which can decide the order of the nets in the
// list and so the file. They are gathered in one walk of the sheet. A
// replacement changes only the nets of the replaced component's pins: it
// takes nodes out of them (the pins that lose their namesakes, the nodes
// normalising drops) and may remove such a net whole, but makes no node and
// no net and moves no node into another net or out of its order. So after
// each replacement the pins of the other components in those nets are taken
// from a walk of what is left of each, and the rest stand. Should anything
// else be seen (a node or a net made, a net freed that the replacement did
// not touch, a pin newly in a touched net or out of its order), the pins are
// gathered from the whole sheet again before the next replacement.
//
// A large net that many replaced components share (a ground or a supply net)
// is not walked for each of them. Once normalising has left it so that no
// node needs tidying, the pass keeps a summary of it: each node's place in
// the list, the node before it and what it gives the net's flags, pins and
// bounds. A replacement changes only its pins' nodes and the nodes at the
// other ends of their wires, and tidying a node changes only the nodes at the
// other ends of its wires; every other node still needs no tidying and gives
// what it gave. So the walk of the net's nodes that normalising is comes down
// to those nodes, taken in list order (a node the walk has passed is not
// tidied again, here as there), and the net is settled from the summary. The
// pins of the pending components in such a net are not looked for again:
// what the replacement took out of the net is taken out of them. Should a
// node be made or a net linked, the summaries go; a net the summary of which
// no longer tells its nodes (a node left needing tidying, a node of it
// changed while another net was normalised) is normalised whole again.
struct ReplacePass;

// Nets of fewer nodes are walked whole: a walk costs no more than a summary.
constexpr size_t kSummarisedNodes = 32;

struct ReplacePass {
  explicit ReplacePass(SheetRecord* sheet) : texts(sheet), designators(sheet) {}
  StringPoolIndexing interning;
  SheetLabelIndex texts;
  AutoSheetRefDes designators;
  std::unordered_map<SheetComponent*, SheetComponent*> before;  // none known: searched
  // clearMarks: the moved marks of every wire of the sheet are to go.
  // marksCleared: they went once in this pass; since then each replacement
  // whose marks are to go took its own back, so none is left to go.
  bool clearMarks = false, marksCleared = false;
  // What the replacements changed on the screen: the old parts with their
  // texts, the new ones grown by 32 (their texts placed about them).
  Rect area{32000, 32000, -32000, -32000};
  void Redraw(const Rect& r) { UnionRect(&area, &r, &area); }
  // The components still to be replaced, and the wired pins of those that
  // have any (valid while pinsKnown).
  std::unordered_set<const SheetComponent*> pending;
  std::unordered_map<const SheetComponent*, std::vector<NetPin>> pins;
  bool pinsKnown = false;
  // The nets the replacement under way works on; a net freed that is not
  // among them leaves the pins to be gathered again.
  std::vector<SheetNet*> touching;
  // The summarised nets, the net each of their nodes is summarised in, and
  // the counts of nodes made and nets linked they were last checked at.
  std::unordered_map<const SheetNet*, std::unique_ptr<NetSummary>> summaries;
  std::unordered_map<const SheetNetNode*, NetSummary*> summaryOf;
  uint64_t summaryNodesMade = 0, summaryNetsLinked = 0;
  // The pins of pending components the replacement under way took out of
  // summarised nets.
  std::vector<std::pair<const SheetComponent*, const SheetNetNode*>> pinsTaken;
  // The net symbols wired when the pass began.
  std::unordered_set<const SheetComponent*> wiredNetSymbols;
  SheetNetFreeWatch netsFreed{&HeardNetFreed, this};

  static void HeardNetFreed(void* context, const SheetNet* net) {
    auto* pass = static_cast<ReplacePass*>(context);
    if (std::find(pass->touching.begin(), pass->touching.end(), net) == pass->touching.end()) pass->pinsKnown = false;
    pass->DropSummary(net, false);
  }

  NetSummary* SummaryOf(const SheetNet* net) {
    auto found = summaries.find(net);
    return found == summaries.end() ? nullptr : found->second.get();
  }
  // The net's summary goes (its nodes are not read). regather: the pins of
  // the pending components are gathered again, since what the net loses from
  // now on is not told to them.
  void DropSummary(const SheetNet* net, bool regather) {
    auto found = summaries.find(net);
    if (found == summaries.end()) return;
    for (const auto& entry : found->second->shares) summaryOf.erase(entry.first);
    summaries.erase(found);
    if (regather) pinsKnown = false;
  }
  // Every summary goes when a node was made or a net linked since they were
  // last checked.
  void CheckSummaries() {
    if (SheetNetNodesMade() == summaryNodesMade && SheetNetsLinked() == summaryNetsLinked) return;
    if (!summaries.empty()) pinsKnown = false;
    summaries.clear();
    summaryOf.clear();
    summaryNodesMade = SheetNetNodesMade();
    summaryNetsLinked = SheetNetsLinked();
  }
  // The node left its summarised net (it is not read: it may be freed; next:
  // the node that was after it; component: the component it was a pin of,
  // if any); a pending component's pin among them is told to the pass.
  void TakeOutOfSummary(NetSummary* summary, const SheetNetNode* node, const SheetNetNode* next,
                        const SheetComponent* component) {
    if (!summary->shares.count(node)) return;
    summary->TakeOut(node, next);
    Forget(node, component);
  }
  // A node gone from a summary: a pending component's pin among them is
  // told to the pass.
  void Forget(const SheetNetNode* node, const SheetComponent* component) {
    if (component && pending.count(component)) pinsTaken.emplace_back(component, node);
    summaryOf.erase(node);
  }
};

// A summary of the net, when it is large and no node of it needs tidying.
void SummariseNet(ReplacePass& pass, SheetNet* net) {
  pass.CheckSummaries();
  if (!net || pass.summaries.count(net)) return;
  std::unique_ptr<NetSummary> summary = SummariseSheetNet(net, kSummarisedNodes);
  if (!summary) return;
  for (const auto& entry : summary->shares) pass.summaryOf[entry.first] = summary.get();
  pass.summaries[net] = std::move(summary);
}

// NormalizeSheetNet of a summarised net from the nodes the replacement
// changed; the summary goes when a node it read again is left needing
// tidying.
void NormalizeSummarisedNet(ReplacePass& pass, NetSummary* summary, SheetNet** netRef,
                            const std::vector<SheetNetNode*>& changed) {
  SheetNet* net = summary->net;
  SummarisedTidyHooks hooks;
  hooks.foreignNode = [&](SheetNetNode* node) {
    // A node of another summarised net changed: that net is walked whole
    // when it is next normalised.
    auto in = pass.summaryOf.find(node);
    if (in != pass.summaryOf.end() && in->second != summary) pass.DropSummary(in->second->net, true);
  };
  hooks.removed = [&](const SheetNetNode* node, const SheetComponent* component, Point) {
    pass.Forget(node, component);
  };
  const bool settled = ::NormalizeSummarisedNet(summary, netRef, changed, hooks);
  // A net removed took its summary with it.
  if (*netRef && !settled) pass.DropSummary(net, false);
}

// The wired pins of every component still to be replaced, from a walk of the
// whole sheet.
void GatherPins(SheetRecord* sheet, ReplacePass& pass) {
  pass.pins.clear();
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    for (SheetNetNode* node = WalkNetNodesForPins(net); node; node = node->next)
      if (IsPinNode(node) && pass.pending.count(node->component)) pass.pins[node->component].push_back({net, node});
  pass.pinsKnown = true;
}

// The nets the replacement of a component works on (those of its wired pins,
// in the order of the pins), whether normalising removed each, the other
// components still to be replaced with pins in them, and the counts that
// tell whether the replacement made a node or a net.
struct TouchedNets {
  std::vector<SheetNet*> nets;                // in the order of the component's pins
  std::vector<bool> removed;                  // by the normalising
  std::vector<const SheetComponent*> others;  // with pins in them, each once
  std::vector<bool> summarised;               // not walked: their pins are kept up as they lose nodes
  uint64_t nodesMade = 0, netsLinked = 0;
  bool Walked(const SheetNet* net) const {
    for (size_t i = 0; i < nets.size(); ++i)
      if (nets[i] == net) return !summarised[i];
    return false;
  }
};

// The component's wired pins, which leave the pass with it (it is pending no
// more), and the nets they lie in with the other pending components there.
// The kept pins are checked against a walk of those nets; should they differ,
// they are gathered from the whole sheet.
std::vector<NetPin> TakeWiredPins(SheetRecord* sheet, ReplacePass& pass, SheetComponent* c, TouchedNets* touched) {
  std::vector<NetPin> wired;
  pass.CheckSummaries();
  for (bool gathered = false;; gathered = true) {
    if (!pass.pinsKnown) {
      GatherPins(sheet, pass);
      gathered = true;
    }
    auto found = pass.pins.find(c);
    wired = found == pass.pins.end() ? std::vector<NetPin>() : found->second;
    touched->nets.clear();
    touched->summarised.clear();
    for (const NetPin& p : wired)
      if (std::find(touched->nets.begin(), touched->nets.end(), p.net) == touched->nets.end()) {
        touched->nets.push_back(p.net);
        touched->summarised.push_back(pass.SummaryOf(p.net) != nullptr);
      }
    // The kept pins of a summarised net are nodes of its summary; those of
    // the other nets are what a walk of them finds.
    bool same = true;
    for (const NetPin& p : wired) {
      if (touched->Walked(p.net)) continue;
      auto in = pass.summaryOf.find(p.node);
      if (in != pass.summaryOf.end() && in->second->net == p.net && p.node->component == c) continue;
      // Not as the summary has it: the net is walked (its pins gathered).
      same = false;
      pass.DropSummary(p.net, true);
      for (size_t i = 0; i < touched->nets.size(); ++i)
        if (touched->nets[i] == p.net) touched->summarised[i] = false;
    }
    std::vector<NetPin> seen, kept;
    for (const NetPin& p : wired)
      if (touched->Walked(p.net)) kept.push_back(p);
    std::unordered_set<const SheetComponent*> others;
    touched->others.clear();
    for (size_t i = 0; i < touched->nets.size(); ++i) {
      if (touched->summarised[i]) continue;
      SheetNet* net = touched->nets[i];
      for (SheetNetNode* node = WalkNetNodesForPins(net); node; node = node->next) {
        if (!IsPinNode(node)) continue;
        if (node->component == c)
          seen.push_back({net, node});
        else if (pass.pending.count(node->component) && others.insert(node->component).second)
          touched->others.push_back(node->component);
      }
    }
    same = same && std::equal(seen.begin(), seen.end(), kept.begin(), kept.end(),
                              [](const NetPin& a, const NetPin& b) { return a.net == b.net && a.node == b.node; });
    if (same || gathered) break;
    pass.pinsKnown = false;
  }
  pass.pins.erase(c);
  pass.pending.erase(c);
  touched->removed.assign(touched->nets.size(), false);
  touched->nodesMade = SheetNetNodesMade();
  touched->netsLinked = SheetNetsLinked();
  pass.touching = touched->nets;
  pass.pinsTaken.clear();
  return wired;
}

// After a replacement: the pins of the other pending components in the nets
// it touched are what a walk of each finds left (none in a net removed),
// each net's in the place its pins held.
void RefreshTouchedPins(ReplacePass& pass, const TouchedNets& touched) {
  pass.touching.clear();
  if (!pass.pinsKnown) return;
  if (SheetNetNodesMade() != touched.nodesMade || SheetNetsLinked() != touched.netsLinked) {
    pass.pinsKnown = false;
    return;
  }
  const std::unordered_set<const SheetComponent*> others(touched.others.begin(), touched.others.end());
  std::unordered_map<const SheetComponent*, std::vector<NetPin>> left;
  for (size_t i = 0; i < touched.nets.size(); ++i) {
    if (touched.removed[i] || touched.summarised[i]) continue;
    SheetNet* net = touched.nets[i];
    for (SheetNetNode* node = WalkNetNodesForPins(net); node; node = node->next) {
      if (!IsPinNode(node) || !pass.pending.count(node->component)) continue;
      if (!others.count(node->component)) {
        pass.pinsKnown = false;  // a pending component's pin that was not there
        return;
      }
      left[node->component].push_back({net, node});
    }
  }
  for (const SheetComponent* k : touched.others) {
    std::vector<NetPin>& kept = pass.pins[k];
    const std::vector<NetPin>& now = left[k];
    std::vector<NetPin> renewed;
    size_t matched = 0;  // of now
    for (size_t i = 0; i < kept.size();) {
      SheetNet* net = kept[i].net;
      size_t end = i;
      while (end < kept.size() && kept[end].net == net) ++end;
      if (!touched.Walked(net)) {
        renewed.insert(renewed.end(), kept.begin() + std::ptrdiff_t(i), kept.begin() + std::ptrdiff_t(end));
      } else {
        // What is left of the net's pins must be among those kept, in order.
        size_t at = i;
        for (const NetPin& p : now) {
          if (p.net != net) continue;
          while (at < end && kept[at].node != p.node) ++at;
          if (at == end) {
            pass.pinsKnown = false;
            return;
          }
          ++at;
          ++matched;
          renewed.push_back(p);
        }
      }
      i = end;
    }
    if (matched != now.size()) {  // pins in a net the component had none in
      pass.pinsKnown = false;
      return;
    }
    if (renewed.empty())
      pass.pins.erase(k);
    else
      kept = std::move(renewed);
  }
  // The pins the summarised nets lost.
  for (const auto& [component, node] : pass.pinsTaken) {
    auto found = pass.pins.find(component);
    if (found == pass.pins.end()) continue;
    std::vector<NetPin>& kept = found->second;
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&, node = node](const NetPin& p) { return p.node == node; }),
               kept.end());
    if (kept.empty()) pass.pins.erase(found);
  }
  pass.pinsTaken.clear();
}

// A component's own texts (not loose texts and labels that name it), in list
// order. The index keeps no texts of owner 0, which only a component read
// with id 0 would own: those are gathered from the list.
std::vector<SheetText*> OwnedTexts(SheetRecord* sheet, ReplacePass& pass, int16_t id) {
  std::vector<SheetText*> owned;
  auto take = [&](SheetText* t) {
    const int16_t kind = t->stored.textKind;
    if (kind != kTextLoose && kind != kTextNetLabel && kind != kTextBusLabel) owned.push_back(t);
  };
  if (id == 0) {
    for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
      if (t->stored.ownerId == 0) take(t);
  } else {
    for (SheetText* t : pass.texts.Owned(id)) take(t);
  }
  return owned;
}

SheetOwnerTexts::Range RangeOf(const std::vector<SheetText*>& texts) {
  return SheetOwnerTexts::Range{texts.data(), texts.data() + texts.size()};
}

// Takes the texts out of the sheet's list, in order; the designators among
// them no longer hold their numbers.
SheetText* TakeOwnedTexts(SheetRecord* sheet, ReplacePass& pass, const std::vector<SheetText*>& owned) {
  SheetText* head = nullptr;
  SheetText* tail = nullptr;
  for (SheetText* t : owned) {
    UnlinkSheetText(t, SheetLabelIndex::PredecessorIn(t, &sheet->firstText), &sheet->firstText, &sheet->lastText);
    (tail ? tail->next : head) = t;
    tail = t;
    if (CountsAsSheetDesignator(t)) pass.designators.Removed(SheetTextString(t, sheet->namePool));
  }
  return head;
}

// The component before c in the sheet's list (none for the first), as the
// pass knows it, else searched; the one after c takes it over as c leaves.
// SearchPredecessor when c is not in the list.
SheetComponent* Predecessor(SheetRecord* sheet, ReplacePass& pass, SheetComponent* c) {
  SheetComponent* predecessor = SearchPredecessor<SheetComponent>();
  auto known = pass.before.find(c);
  if (known != pass.before.end() && (known->second ? known->second->next == c : sheet->firstComponent == c)) {
    predecessor = known->second;
  } else {
    SheetComponent* previous = nullptr;
    for (SheetComponent* at = WalkSheetComponents(sheet); at; previous = at, at = at->next)
      if (at == c) {
        predecessor = previous;
        break;
      }
  }
  if (predecessor != SearchPredecessor<SheetComponent>() && c->next) pass.before[c->next] = predecessor;
  return predecessor;
}

// Texts taken out of the sheet leave the screen and the selection.
void TextsLeaveScreenAndSelection(SheetRecord* sheet, ReplacePass& pass, const SheetText* texts) {
  for (const SheetText* t = texts; t; t = t->next) {
    pass.Redraw(t->stored.bounds);
    if (!(TextFlagsWord(t) & kTextFlagSelected)) continue;
    --sheet->selectedTextCount;
    if (IsRemovableSheetText(t)) --sheet->selectedRemovableTextCount;
    if (sheet->singleSelectedText == t) sheet->singleSelectedText = nullptr;
  }
}

// The net symbols a pin node of which holds a wire.
std::unordered_set<const SheetComponent*> WiredNetSymbols(SheetRecord* sheet) {
  std::unordered_set<const SheetComponent*> wired;
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    for (const SheetNetNode* node = net->firstNode; node; node = node->next)
      if (IsPinNode(node) && node->component && node->stored.wireCount > 0 &&
          (node->component->stored.componentFlags[0] & kComponentNetSymbol))
        wired.insert(node->component);
  return wired;
}

// A net symbol whose wires all went with pins the new symbols lack would
// stand wired to nothing, naming no net: it goes too, with its texts, as a
// symbol goes with the part it is wired to alone when that part is deleted.
void RemoveNetSymbolsLeftUnwired(SheetRecord* sheet, ReplacePass& pass) {
  if (pass.wiredNetSymbols.empty()) return;
  const std::unordered_set<const SheetComponent*> wired = WiredNetSymbols(sheet);
  std::vector<SheetComponent*> going;
  for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next)
    if (pass.wiredNetSymbols.count(c) && !wired.count(c)) going.push_back(c);
  pass.wiredNetSymbols.clear();
  if (going.empty()) return;
  // A pin node of theirs left without a wire leaves its net, and a net
  // that held nothing more goes.
  const std::unordered_set<const SheetComponent*> gone(going.begin(), going.end());
  for (SheetNet* net = WalkSheetNets(sheet); net;) {
    SheetNet* next = net->next;
    bool changed = false;
    for (SheetNetNode *node = net->firstNode, *previous = nullptr; node;) {
      SheetNetNode* after = node->next;
      if (IsPinNode(node) && gone.count(node->component)) {
        MergeNetNodes(net, node, previous);
        changed = true;
      } else {
        previous = node;
      }
      node = after;
    }
    if (changed && !net->firstNode) RemoveSheetNet(net, true, false);
    net = next;
  }
  for (SheetComponent* c : going) {
    pass.Redraw(ComponentExtent(c));
    SheetText* texts = TakeOwnedTexts(sheet, pass, OwnedTexts(sheet, pass, c->stored.componentId));
    TextsLeaveScreenAndSelection(sheet, pass, texts);
    if (c->stored.componentFlags[0] & kComponentSelected) --sheet->selectedComponentCount;
    if (sheet->singleSelectedComponent == c) sheet->singleSelectedComponent = nullptr;
    RemoveComponentFromSheet(sheet, c, Predecessor(sheet, pass, c));
    DisposeTextList(texts);
    pass.before.erase(c);
    DisposeSheetComponent(c);
  }
}

// The texts from `first` on hold their designators' numbers.
void TellDesignators(SheetRecord* sheet, ReplacePass& pass, SheetText* first) {
  for (SheetText* t = first; t; t = t->next)
    if (CountsAsSheetDesignator(t)) pass.designators.Placed(SheetTextString(t, sheet->namePool));
}

// Every wire's moved marks go.
void ClearMovedMarks(SheetRecord* sheet) {
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* w : node->wireSlots)
        if (w) w->flags[0] &= uint8_t(~(kWireMovedWhole | kWireMovedEnd));
}

bool AutomaticRerouting() { return gSchematicPrefs && (gSchematicPrefs->drawingOptions & kAutoReroute); }

void PutTextsBack(SheetRecord* sheet, SheetText* head) {
  if (!head) return;
  (sheet->lastText ? sheet->lastText->next : sheet->firstText) = head;
  while (head->next) head = head->next;
  sheet->lastText = head;
}

// The node's wire starts at the new pin: kept whole when it already leaves
// the pin in its direction, else its start moved there (a stub drawn again).
bool SettleWireAtPin(SheetNet* net, SheetNetNode* node, Point pinPoint, int16_t direction) {
  SheetWire* wire = node->wireSlots[0];
  if (!wire) return false;
  if (wire->startNode != node) ReverseSheetWire(wire);
  bool startsThere = wire->start.h == pinPoint.h && wire->start.v == pinPoint.v;
  if (startsThere && SheetWireSegmentDirection(wire, 1, false) == direction) {
    wire->flags[0] |= kWireMovedWhole;
    return false;
  }
  wire->flags[0] &= uint8_t(~kWireMovedWhole);
  InvalSheetWire(wire);
  if (wire->flags[0] & kWireBridge) {
    // A stub is drawn again from the pin, keeping its arrow.
    const bool arrow = (wire->flags[1] & kWireArrowBridge) != 0;
    DeleteSheetWire(wire, true);
    node->stored.position = pinPoint;
    CreateSheetWire(pinPoint, net, node, direction, arrow);
    return true;
  }
  wire->start = pinPoint;
  wire->startSlot = uint8_t(direction);
  GetSheetWireBounds(wire);
  InvalSheetWire(wire);
  return true;
}

// One look at the components to be replaced: what their replacements bring
// to rest and move (FindMoveBlock's move), and the component (by its place
// among them) of each resting point and each moved wire. A wire between two
// of them moves at both ends and belongs to both (owners second: the other,
// or the first again).
struct ReplacementLook {
  MoveOutcome move;
  std::vector<size_t> pointOf;
  std::vector<std::pair<size_t, size_t>> wireOf;
};

// Which of the components to be replaced would put a new pin down on copper
// it is not joined to, or move a wire to a new pin across or along such
// copper: one look at the sheet for all of them (FindMoveBlock), the old
// components and their pins' nodes moving. A wire already leaving the new
// pin stays as it is; a stub is drawn again from the pin; a wire between
// two of them goes from new pin to new pin, as the two replacements leave
// it. The first block found; *refused marks each component so blocked.
MoveBlock FindReplacementBlocks(SheetRecord* sheet, ReplacePass& pass, const std::vector<SheetComponent*>& chosen,
                                const LibrarySymbolRecord& symbol, std::vector<bool>* refused, ReplacementLook* look) {
  refused->assign(chosen.size(), false);
  if (!pass.pinsKnown) GatherPins(sheet, pass);
  std::vector<SheetText*> symbolTexts;
  for (SheetText* t = symbol.firstText; t; t = t->next) symbolTexts.push_back(t);
  const PinTable symbolPins(symbol.firstElement, symbolTexts, symbol.namePool, 0);
  auto placed = [](Point p, Point position) { return Point{int16_t(p.v + position.v), int16_t(p.h + position.h)}; };
  MoveOutcome& move = look->move;
  std::vector<size_t>& pointOf = look->pointOf;
  std::unordered_set<const SheetComponent*> replaced(chosen.begin(), chosen.end());
  std::unordered_set<const SheetNetNode*> nodes;
  std::unordered_map<const SheetWire*, size_t> movedAt;  // each moved wire's place in the move
  for (size_t k = 0; k < chosen.size(); ++k) {
    SheetComponent* c = chosen[k];
    const int16_t id = c->stored.componentId;
    const Point position = c->stored.position;
    std::unordered_map<const SheetElement*, const SheetNet*> netOfPin;
    if (auto found = pass.pins.find(c); found != pass.pins.end()) {
      const PinTable pins(c->firstElement, OwnedTexts(sheet, pass, id), sheet->namePool, id);
      for (const NetPin& wired : found->second) {
        nodes.insert(wired.node);
        const SheetElement* namesake = symbolPins.Named(pins.Name(pins.At(wired.node->stored.position)));
        if (!namesake) continue;
        netOfPin[namesake] = wired.net;
        const SheetWire* wire = wired.node->wireSlots[0];
        if (!wire) continue;
        const Point at = placed(namesake->head.points[0], position);
        // The other end of a wire met already (a stub has one): its first
        // node is at the front of its shapes.
        if (const auto met = movedAt.find(wire); met != movedAt.end()) {
          move.wires[met->second].after.back() = at;
          look->wireOf[met->second].second = k;
          continue;
        }
        MovedWire moved;
        moved.wire = wire;
        moved.net = wired.net;
        moved.before = WireShape(wire);
        if (wire->startNode != wired.node) std::reverse(moved.before.begin(), moved.before.end());
        moved.after = moved.before;
        if (wire->flags[0] & kWireBridge)
          moved.after = {at, MovedInDirection(at, GetSymbolPinDirection(namesake), kBridgeLength)};
        else
          moved.after.front() = at;
        movedAt[wire] = move.wires.size();
        move.wires.push_back(std::move(moved));
        look->wireOf.emplace_back(k, k);
      }
    }
    for (const SheetElement* e = symbol.firstElement; e; e = e->next) {
      if (e->head.kind != kElementNode) continue;
      const auto wired = netOfPin.find(e);
      move.after.push_back(
          RestingPoint{placed(e->head.points[0], position), wired == netOfPin.end() ? nullptr : wired->second});
      pointOf.push_back(k);
    }
  }
  RestingMovers movers;
  movers.componentMoves = [&replaced](const SheetComponent* c) { return replaced.count(c) != 0; };
  movers.nodeMoves = [&nodes](const SheetNetNode* node) { return nodes.count(node) != 0; };
  MoveBlocks every;
  Point at{};
  MoveBlock block = FindMoveBlock(sheet, move, movers, &at, &every);
  for (uint32_t i : every.points) (*refused)[pointOf[i]] = true;
  for (uint32_t i : every.wires) (*refused)[look->wireOf[i].first] = (*refused)[look->wireOf[i].second] = true;
  // The new pins of two parts replaced at once against one another (a move
  // keeps its points apart; these come to rest anew): one on the other,
  // unless both hold the same net, is drawn joined without being so. By the
  // cell of a grid as coarse as the tolerance, each pin is tested against
  // those of its own and the neighbouring cells.
  constexpr int32_t kCell = kWireTargetMinimum + 1;
  auto cellKey = [](int32_t v, int32_t h) { return uint64_t(uint32_t(v)) << 32 | uint32_t(h); };
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
  for (uint32_t i = 0; i < move.after.size(); ++i) {
    const Point p = move.after[i].at;
    const int32_t v = (p.v + 32768) / kCell, h = (p.h + 32768) / kCell;
    for (int32_t dv = -1; dv <= 1; ++dv)
      for (int32_t dh = -1; dh <= 1; ++dh) {
        const auto near = cells.find(cellKey(v + dv, h + dh));
        if (near == cells.end()) continue;
        for (uint32_t j : near->second) {
          const RestingPoint& other = move.after[j];
          if (pointOf[j] == pointOf[i] || std::abs(other.at.v - p.v) > kWireTargetMinimum ||
              std::abs(other.at.h - p.h) > kWireTargetMinimum || (other.net && other.net == move.after[i].net))
            continue;
          (*refused)[pointOf[i]] = (*refused)[pointOf[j]] = true;
          if (block == MoveBlock::kNone) block = MoveBlock::kRest;
        }
      }
    cells[cellKey(v, h)].push_back(i);
  }
  return block;
}

// The looks at the parts to be replaced before those a part left may block
// are left without a look more.
constexpr int32_t kReplacementLooks = 4;

// To the parts a look left as they are (*left, by their places among
// parts), those still to be replaced that they may block, as the next look
// would weigh them: the parts whose new pins or moved wires come near a pin
// or a wire of a part left (in the cells of a coarse grid, the tolerance
// about them), or whose wire joins one (it would keep that end), and in turn
// those that these, left too, may block. A part not reached keeps what the
// look found of it, nothing near it changing: it is replaced, with no part
// put down on what it does not join.
void LeaveWhatTheLeftMayBlock(const ReplacePass& pass, const std::vector<SheetComponent*>& parts,
                              const ReplacementLook& look, std::vector<bool>* left) {
  constexpr int32_t kCell = 32, kReach = kWireTargetMinimum + 1;
  auto key = [](int32_t v, int32_t h) { return uint64_t(uint32_t(v)) << 32 | uint32_t(h); };
  // Calls visit(key) for each cell the box, grown by the tolerance, reaches.
  auto cellsOf = [&](const Rect& box, const auto& visit) {
    for (int32_t v = (box.top - kReach + 32768) / kCell; v <= (box.bottom + kReach + 32768) / kCell; ++v)
      for (int32_t h = (box.left - kReach + 32768) / kCell; h <= (box.right + kReach + 32768) / kCell; ++h)
        visit(key(v, h));
  };
  auto spot = [](Point p) { return Rect{p.v, p.h, p.v, p.h}; };
  // The parts still to be replaced by the cells their new pins and moved wires reach.
  std::unordered_map<uint64_t, std::vector<size_t>> cells;
  auto enter = [&](const Rect& box, size_t k) {
    if (!(*left)[k]) cellsOf(box, [&](uint64_t c) { cells[c].push_back(k); });
  };
  for (size_t i = 0; i < look.move.after.size(); ++i) enter(spot(look.move.after[i].at), look.pointOf[i]);
  for (size_t j = 0; j < look.move.wires.size(); ++j) {
    const auto& shape = look.move.wires[j].after;
    for (size_t n = 1; n < shape.size(); ++n)
      for (size_t k : {look.wireOf[j].first, look.wireOf[j].second})
        enter(tool_tracking::SpanOf(shape[n - 1], shape[n]), k);
  }
  std::unordered_map<const SheetComponent*, size_t> placeOf;
  std::vector<size_t> queue;
  for (size_t k = 0; k < parts.size(); ++k) {
    placeOf[parts[k]] = k;
    if ((*left)[k]) queue.push_back(k);
  }
  auto leave = [&](size_t k) {
    if ((*left)[k]) return;
    (*left)[k] = true;
    queue.push_back(k);
  };
  auto reach = [&](const Rect& box) {
    cellsOf(box, [&](uint64_t c) {
      if (const auto found = cells.find(c); found != cells.end())
        for (size_t k : found->second) leave(k);
    });
  };
  while (!queue.empty()) {
    const SheetComponent* c = parts[queue.back()];
    queue.pop_back();
    for (const SheetElement* e = c->firstElement; e; e = e->next)
      if (e->head.kind == kElementNode) reach(spot(e->head.points[0]));
    const auto wired = pass.pins.find(c);
    if (wired == pass.pins.end()) continue;
    for (const NetPin& pin : wired->second)
      for (const SheetWire* w : pin.node->wireSlots) {
        if (!w) continue;
        const std::vector<Point> shape = WireShape(w);
        for (size_t n = 1; n < shape.size(); ++n) reach(tool_tracking::SpanOf(shape[n - 1], shape[n]));
        for (const SheetNetNode* end : {w->startNode, w->endNode})
          if (end && end != pin.node && IsPinNode(end))
            if (const auto other = placeOf.find(end->component); other != placeOf.end()) leave(other->second);
      }
  }
}

// Replaces the component; the moved marks that are to go are left to the
// pass (FinishPass), unless the next replacement could keep marks it makes.
SheetComponent* ReplaceInPass(ReplacePass& pass, SheetRecord* sheet, SheetComponent* c,
                              const LibrarySymbolRecord& symbol) {
  const int16_t id = c->stored.componentId;
  const Point position = c->stored.position;
  const std::vector<SheetText*> owned = OwnedTexts(sheet, pass, id);
  const SheetOwnerTexts::Range ownedRange = RangeOf(owned);
  // The connected pins, by their number strings.
  TouchedNets touched;
  std::vector<PinSlot> slots;
  const std::vector<NetPin> wiredPins = TakeWiredPins(sheet, pass, c, &touched);
  // The nodes the replacement may change: the pins' own and those at the
  // other ends of their wires.
  std::vector<SheetNetNode*> changedNodes;
  for (const NetPin& wired : wiredPins) {
    changedNodes.push_back(wired.node);
    for (SheetWire* w : wired.node->wireSlots)
      if (w)
        for (SheetNetNode* end : {w->startNode, w->endNode})
          if (end && end != wired.node) changedNodes.push_back(end);
  }
  if (!wiredPins.empty()) {
    const PinTable pins(c->firstElement, owned, sheet->namePool, id);
    for (const NetPin& wired : wiredPins)
      slots.push_back({wired.net, wired.node, pins.Name(pins.At(wired.node->stored.position))});
  }
  // The designator and whether it shows.
  std::string designator;
  bool hidden = false;
  if (SheetText* t = FindComponentRefDesText(ownedRange, id)) {
    designator = SheetTextString(t, sheet->namePool);
    hidden = (TextFlagsWord(t) & kTextFlagHidden) != 0;
  }
  // The old component and its texts leave; the symbol is placed where it stood.
  RemoveComponentFromSheet(sheet, c, Predecessor(sheet, pass, c));
  SheetText* oldTexts = TakeOwnedTexts(sheet, pass, owned);
  SheetText* lastKept = sheet->lastText;
  SheetComponent* made = PlaceSymbolOnSheet(sheet, &symbol, position, PlacementOptions{true, true, &pass.designators});
  if (!made) {
    pass.before[c] = sheet->lastComponent;
    AddComponentToSheet(sheet, c);
    PutTextsBack(sheet, oldTexts);
    TellDesignators(sheet, pass, oldTexts);
    pass.touching.clear();
    return nullptr;
  }
  TellDesignators(sheet, pass, lastKept ? lastKept->next : sheet->firstText);
  // The old part and its texts leave the screen and the selection.
  pass.Redraw(ComponentExtent(c));
  TextsLeaveScreenAndSelection(sheet, pass, oldTexts);
  if (c->stored.componentFlags[0] & kComponentSelected) made->stored.componentFlags[0] |= kComponentSelected;
  if (sheet->singleSelectedComponent == c) sheet->singleSelectedComponent = made;
  DisposeTextList(oldTexts);
  for (PinSlot& s : slots) s.node->component = nullptr;
  pass.before.erase(c);
  DisposeSheetComponent(c);

  // Marks an earlier replacement left are gone before this one makes its
  // own, when this one may keep them (it moves a wire with rerouting on). The
  // sheet is walked for them once: the marks of the replacements after that
  // which are to go, each took back itself.
  if (pass.clearMarks && !slots.empty() && AutomaticRerouting()) {
    if (!pass.marksCleared) ClearMovedMarks(sheet);
    pass.marksCleared = true;
    pass.clearMarks = false;
  }
  // Each connected pin finds its namesake on the new symbol, or leaves its net.
  const std::vector<SheetText*> madeTexts = OwnedTexts(sheet, pass, made->stored.componentId);
  const SheetOwnerTexts::Range madeRange = RangeOf(madeTexts);
  std::optional<PinTable> madePins;
  if (!slots.empty()) madePins.emplace(made->firstElement, madeTexts, sheet->namePool, made->stored.componentId);
  bool moved = false;
  std::vector<SheetNetNode*> settled;
  for (PinSlot& s : slots) {
    const SheetElement* pin = madePins->Named(s.pin);
    if (!pin) {
      for (SheetWire* w : s.node->wireSlots)
        if (w) InvalSheetWire(w);
      pass.CheckSummaries();
      if (NetSummary* summary = pass.SummaryOf(s.net); summary && summary->shares.count(s.node)) {
        SheetNetNode* next = s.node->next;
        SheetNetNode* previous = summary->shares.at(s.node).previous;
        pass.TakeOutOfSummary(summary, s.node, next, nullptr);  // the replaced component's own
        MergeNetNodes(s.net, s.node, previous);
      } else {
        MergeNetNodes(s.net, s.node, SearchPredecessor<SheetNetNode>());
      }
      continue;
    }
    const Point at = pin->head.points[0];
    s.node->component = made;
    s.node->componentId = made->stored.componentId;
    moved |= SettleWireAtPin(s.net, s.node, at, GetSymbolPinDirection(pin));
    s.node->stored.position = at;
    settled.push_back(s.node);
  }
  // When the marks are to go after this replacement (it moved no wire and
  // the last that did kept none, or it moved one with rerouting off), those
  // it left on the wires it kept whole go now, before the nets are tidied
  // (which never read them): the rest of the sheet's are left to the pass.
  if (!(moved ? AutomaticRerouting() : gReplaceKeepsRerouteMarks))
    for (SheetNetNode* node : settled)
      if (SheetWire* w = node->wireSlots[0]) w->flags[0] &= uint8_t(~(kWireMovedWhole | kWireMovedEnd));
  // A summarised net the replacement changed without normalising it is
  // walked whole when it is next normalised.
  pass.CheckSummaries();
  for (SheetNetNode* node : changedNodes) {
    auto in = pass.summaryOf.find(node);
    if (in != pass.summaryOf.end() &&
        std::find(touched.nets.begin(), touched.nets.end(), in->second->net) == touched.nets.end())
      pass.DropSummary(in->second->net, true);
  }
  // The nets of the pins, in the order of the pins: a summarised one from
  // the nodes the replacement changed, the others whole (and summarised
  // when large and left with no node to tidy).
  for (size_t i = 0; i < touched.nets.size(); ++i) {
    SheetNet* n = touched.nets[i];
    pass.CheckSummaries();
    if (NetSummary* summary = pass.SummaryOf(n)) {
      NormalizeSummarisedNet(pass, summary, &n, changedNodes);
    } else {
      if (touched.summarised[i]) pass.pinsKnown = false;
      NormalizeSheetNet(&n, false);
      SummariseNet(pass, n);
    }
    touched.removed[i] = n == nullptr;
  }
  RefreshTouchedPins(pass, touched);

  // The designator carries over, at the same top left.
  if (SheetText* t = FindComponentRefDesText(madeRange, made->stored.componentId); t && !designator.empty()) {
    const Point topLeft{t->stored.bounds.top, t->stored.bounds.left};
    pass.designators.Removed(SheetTextString(t, sheet->namePool));
    SetSheetTextString(t, sheet->namePool, designator);
    pass.designators.Placed(SheetTextString(t, sheet->namePool));
    OffsetRect(&t->stored.bounds, int16_t(topLeft.h - t->stored.bounds.left),
               int16_t(topLeft.v - t->stored.bounds.top));
    uint16_t flags = TextFlagsWord(t);
    SetTextFlagsWord(t, hidden ? uint16_t(flags | kTextFlagHidden) : uint16_t(flags & ~kTextFlagHidden));
  }

  Rect grown = ComponentExtent(made);
  InsetRect(&grown, -32, -32);
  pass.Redraw(grown);
  for (SheetText* t : madeTexts) pass.Redraw(t->stored.bounds);

  // Without automatic rerouting the moved marks go again.
  if (moved) gReplaceKeepsRerouteMarks = AutomaticRerouting();
  if (!gReplaceKeepsRerouteMarks) pass.clearMarks = true;
  return made;
}

// The moved marks still to go, go. When a part was replaced, the area the
// replacements changed is drawn again, with the selection's hilite as the
// new parts have it, and the sheet is marked changed by an edit that cannot
// be undone: the undo record goes (a net it saved would come back with pins
// of the freed parts), and Find starts afresh.
void FinishPass(SheetRecord* sheet, ReplacePass& pass) {
  RemoveNetSymbolsLeftUnwired(sheet, pass);
  if (pass.clearMarks && !pass.marksCleared) ClearMovedMarks(sheet);
  pass.clearMarks = false;
  if (pass.area.left > pass.area.right) return;
  MarkSheetModified(sheet, true, true);
  InvalSheetArea(sheet, pass.area);
  FindSingleSelectedItems(sheet);
  RebuildSheetHilite(sheet);
}

}  // namespace

std::vector<std::string> ReplaceSelectedSymbols(SheetRecord* sheet, const LibrarySymbolRecord& symbol,
                                                MoveBlock* refused) {
  bool packaged = false, netSymbols = false;
  std::vector<SheetComponent*> chosen;
  ReplacePass pass(sheet);
  SheetComponent* previous = nullptr;
  for (SheetComponent* c = WalkSheetComponents(sheet); c; previous = c, c = c->next) {
    pass.before[c] = previous;
    if (!(c->stored.componentFlags[0] & kComponentSelected)) continue;
    if (c->stored.componentFlags[0] & kComponentPackaged)
      packaged = true;
    else if (c->stored.componentFlags[0] & kComponentNetSymbol)
      netSymbols = true;
    else
      chosen.push_back(c);
  }
  pass.pending.insert(chosen.begin(), chosen.end());
  // A part left as it is stays on the sheet with its wires, which the look
  // took to move away: the others are weighed again without it, until none
  // is left out. Each look walks the sheet, and a row of parts each of which
  // would land on the one after it, the last of which is left, would take
  // a look for each part: after a few looks, the parts the ones left may
  // block are left with them without another look.
  MoveBlock block = MoveBlock::kNone;
  std::vector<SheetComponent*> replacing = chosen;
  for (int32_t looks = 1; !replacing.empty(); ++looks) {
    std::vector<bool> left;
    ReplacementLook look;
    const MoveBlock found = FindReplacementBlocks(sheet, pass, replacing, symbol, &left, &look);
    if (found == MoveBlock::kNone) break;
    if (block == MoveBlock::kNone) block = found;
    // (A block laid to no part leaves them all.)
    if (std::find(left.begin(), left.end(), true) == left.end()) left.assign(left.size(), true);
    if (looks == kReplacementLooks) LeaveWhatTheLeftMayBlock(pass, replacing, look, &left);
    std::vector<SheetComponent*> still;
    for (size_t k = 0; k < replacing.size(); ++k) {
      if (!left[k]) {
        still.push_back(replacing[k]);
        continue;
      }
      // Left as it is, and told.
      pass.pending.erase(replacing[k]);
      pass.pins.erase(replacing[k]);
    }
    replacing = std::move(still);
    if (looks == kReplacementLooks) break;
  }
  if (!replacing.empty()) pass.wiredNetSymbols = WiredNetSymbols(sheet);
  for (SheetComponent* c : replacing) ReplaceInPass(pass, sheet, c, symbol);
  FinishPass(sheet, pass);
  std::vector<std::string> told;
  if (refused) *refused = block;
  if (packaged) told.push_back(kReplacePackagedMessage);
  if (netSymbols) told.push_back(kReplaceNetSymbolMessage);
  return told;
}

void ReplaceSelectionCommand(SheetRecord* sheet) {
  if (!sheet || !gOpenSymbolLibrary.open || gOpenSymbolLibrary.currentOrdinal < 1) return;
  LibrarySymbolRecord symbol{};
  if (ReadLibrarySymbol(gOpenSymbolLibrary, gOpenSymbolLibrary.currentOrdinal, &symbol) != noErr) return;
  MoveBlock refused = MoveBlock::kNone;
  std::vector<std::string> told = ReplaceSelectedSymbols(sheet, symbol, &refused);
  DisposeLibrarySymbol(&symbol);
  if (refused != MoveBlock::kNone) {
    // Told as every move onto copper it would not join is.
    MessageBeep(0);
    ShowInfoMessage(MoveBlockMessage(refused));
  }
  for (const std::string& message : told) ShowAlertMessage(kCautionAlert, message);
}
