// Many random edit sequences on a small sheet: wires drawn to free pins and
// between nets (also with the wire tool and settled), deleted, split, given
// bridges, joined by the connection tool; nets renamed and the sheet
// compressed. After every step the nets must be whole and in normal form.
// With free components moved and deleted as well, the wire tool's indexed
// point lookups must answer as the plain walks after every step.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetNames.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace wiring_test {
namespace {

class RandomEdits : public WiringSheet {
 protected:
  std::vector<SheetWire*> Wires() {
    std::set<SheetWire*> seen;
    std::vector<SheetWire*> wires;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        for (SheetWire* w : node->wireSlots)
          if (w && !(IsPinNode(node) && w != node->wireSlots[0]) && seen.insert(w).second) wires.push_back(w);
    return wires;
  }
  std::vector<SheetComponent*> FreePins() {
    std::set<SheetComponent*> used;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        if (IsPinNode(node)) used.insert(node->component);
    std::vector<SheetComponent*> free;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (!used.count(c)) free.push_back(c);
    return free;
  }
  static Point PointOf(const SheetWire* w, int32_t i) {
    if (i == 0) return w->start;
    if (i > w->vertexCount) return w->end;
    return WireVertices(w)[i - 1];
  }
  // A point strictly inside a straight segment of the wire, or false.
  bool InnerPoint(const SheetWire* w, Point* p) {
    int32_t segments = w->vertexCount + 1;
    int32_t s = std::uniform_int_distribution<int32_t>(1, segments)(random_);
    Point a = PointOf(w, s - 1), b = PointOf(w, s);
    if ((w->flags[0] & kWireBusEnd) && s == segments) return false;
    if (a.v == b.v && std::abs(a.h - b.h) > 2) {
      int16_t lo = std::min(a.h, b.h), hi = std::max(a.h, b.h);
      *p = Point{a.v, int16_t(std::uniform_int_distribution<int32_t>(lo + 1, hi - 1)(random_))};
      return true;
    }
    if (a.h == b.h && std::abs(a.v - b.v) > 2) {
      int16_t lo = std::min(a.v, b.v), hi = std::max(a.v, b.v);
      *p = Point{int16_t(std::uniform_int_distribution<int32_t>(lo + 1, hi - 1)(random_)), a.h};
      return true;
    }
    return false;
  }
  template <typename T>
  T* Pick(const std::vector<T*>& v) {
    if (v.empty()) return nullptr;
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(random_)];
  }
  SheetNetNode* SplitSomewhere(SheetWire* w) {
    Point p;
    if (!w || !InnerPoint(w, &p)) return nullptr;
    return SplitSheetWire(w, p);
  }
  void WireNodes(SheetNetNode* a, SheetNetNode* b) {
    int32_t sa = IsPinNode(a) ? 1 : FindFreeSheetNetSlot(a);
    int32_t sb = IsPinNode(b) ? 1 : FindFreeSheetNetSlot(b);
    if (!sa || !sb) return;
    Point pa = a->stored.position, pb = b->stored.position;
    if (pa.v == pb.v || pa.h == pb.h)
      Wire(a, uint8_t(sa), b, uint8_t(sb), pa, pb);
    else
      Wire(a, uint8_t(sa), b, uint8_t(sb), pa, pb, {Point{pa.v, pb.h}});
  }
  void Build() {
    for (int16_t i = 0; i < 16; ++i)
      Component(Point{int16_t(40 + 60 * (i / 4)), int16_t(40 + 60 * (i % 4))}, kDirRight);
    std::vector<SheetComponent*> pins = FreePins();
    for (size_t i = 0; i + 1 < 8; i += 2) {
      SheetNet* net = Net();
      EditSheetNetInfo(net, false);
      WireNodes(Pin(net, pins[i]), Pin(net, pins[i + 1]));
      GetSheetNetBounds(net);
    }
  }
  void Step(int32_t op) {
    std::vector<SheetWire*> wires = Wires();
    SheetWire* w = Pick(wires);
    switch (op) {
      case 0: {  // a wire from a point of a wire to a free pin
        SheetComponent* c = Pick(FreePins());
        SheetNetNode* node = c ? SplitSomewhere(w) : nullptr;
        if (!node) break;
        SheetNet* net = node->net;
        WireNodes(node, Pin(net, c));
        NormalizeSheetNet(&net, false);
        break;
      }
      case 1: {  // a wire between two nets
        SheetWire* other = Pick(wires);
        if (!w || !other) break;
        SheetNetNode* a = SplitSomewhere(w);
        if (!a) break;
        SheetNetNode* b = other == w ? nullptr : SplitSomewhere(other);
        if (!b || b->net == a->net) {
          // One net: both splits are tidied back together.
          SheetNet* net = a->net;
          NormalizeSheetNet(&net, false);
          break;
        }
        SheetNet* kept = a->net;
        if (!CombineSheetNets(kept, b->net, false)) break;
        WireNodes(a, b);
        NormalizeSheetNet(&kept, false);
        break;
      }
      case 2:  // the current wire deleted
        if (!w) break;
        sheet_->currentWire = w;
        sheet_->currentNet = (w->startNode ? w->startNode : w->endNode)->net;
        DeleteWireSplittingNet(false);
        break;
      case 3: {  // a bridge in the middle of a wire
        if (!w || (w->flags[0] & (kWireBridge | kWireBusEnd))) break;
        SheetNet* net = (w->startNode ? w->startNode : w->endNode)->net;
        AddBridgeAtWireMiddle(w, std::uniform_int_distribution<int32_t>(0, 1)(random_) == 1);
        NormalizeSheetNet(&net, false);
        break;
      }
      case 4: {  // split, then tidied back
        SheetNetNode* node = SplitSomewhere(w);
        if (!node) break;
        SheetNet* net = node->net;
        NormalizeSheetNet(&net, false);
        break;
      }
      case 5:
        CompressSheet(sheet_);
        break;
      case 7: {  // a stretch drawn with the wire tool between two points, then settled
        Point from, to;
        SheetWire* other = Pick(wires);
        if (!w || !other || !InnerPoint(w, &from) || !InnerPoint(other, &to)) break;
        WireTarget start, end;
        FindWireTargetAtPoint(&from, &start, true);
        FindWireTargetAtPoint(&to, &end, false);
        if (start.node && end.node) {
          sheet_->currentTool = 11;
          sheet_->wireStartPoint = from, sheet_->wireEndPoint = to;
          sheet_->wireStartNode = start.node, sheet_->wireEndNode = end.node;
          sheet_->wireStartComponent = sheet_->wireEndComponent = nullptr;
          sheet_->wireStartDirection = sheet_->wireEndDirection = 0;
          if (FinishWireConnection(true) && sheet_->currentWire) JoinCollinearWires(sheet_->currentWire);
        }
        // The wire ends; the splits made for the targets are tidied back where nothing was drawn.
        for (SheetNet* net = sheet_->firstNet; net;) {
          SheetNet* next = net->next;
          NormalizeSheetNet(&net, false);
          net = next;
        }
        break;
      }
      case 8: {  // the connection tool on a point of a wire
        Point p;
        if (w && InnerPoint(w, &p)) JoinWireEndAtPoint(p);
        break;
      }
      default:
        if (SheetNet* net = sheet_->firstNet) EditSheetNetInfo(net, false);
        break;
    }
  }
  // A stretch drawn with the wire tool from a point of a wire to a free pin,
  // the net normalised: the targets are found by the indexed lookups.
  void ConnectToFreePin(SheetWire* w) {
    Point from, to;
    SheetComponent* c = Pick(FreePins());
    if (!w || !c || !InnerPoint(w, &from)) return;
    to = c->firstElement->head.points[0];
    WireTarget start, end;
    int16_t ds = FindWireTargetAtPoint(&from, &start, true);
    int16_t de = FindWireTargetAtPoint(&to, &end, false);
    if (!start.node) return;
    sheet_->currentTool = 11;
    sheet_->wireStartPoint = from, sheet_->wireEndPoint = to;
    sheet_->wireStartNode = start.node, sheet_->wireEndNode = end.node;
    sheet_->wireStartComponent = start.component, sheet_->wireEndComponent = end.component;
    sheet_->wireStartDirection = ds, sheet_->wireEndDirection = de;
    if (FinishWireConnection(true) && sheet_->currentWire) JoinCollinearWires(sheet_->currentWire);
    for (SheetNet* net = sheet_->firstNet; net;) {
      SheetNet* next = net->next;
      NormalizeSheetNet(&net, false);
      net = next;
    }
  }
  // The steps of the sequences, and free components moved by a few points to
  // a few grid steps, or deleted.
  void EditStep(int32_t op) {
    if (op == 9) {
      if (SheetComponent* c = Pick(FreePins())) {
        std::uniform_int_distribution<int32_t> by(-70, 70);
        OffsetSheetComponent(c, Point{int16_t(by(random_)), int16_t(by(random_))});
      }
    } else if (op == 10) {
      if (SheetComponent* c = Pick(FreePins())) {
        UnlinkSheetComponent(c, SearchPredecessor<SheetComponent>(), &sheet_->firstComponent, &sheet_->lastComponent);
        DisposeSheetComponent(c);
      }
    } else if (op == 11) {
      ConnectToFreePin(Pick(Wires()));
    } else if (op == 12) {  // a net renamed to an automatic name, perhaps one taken
      std::vector<SheetNet*> nets;
      for (SheetNet* net = sheet_->firstNet; net; net = net->next) nets.push_back(net);
      if (SheetNet* net = Pick(nets)) {
        Str255 name;
        StringToPStr("N" + std::to_string(std::uniform_int_distribution<int32_t>(1, 9)(random_)), name);
        RenameSheetNet(net, name);
      }
    } else {
      Step(op);
    }
  }
  // The points to look up: every node and pin with points a little off, and
  // points anywhere on the sheet.
  std::vector<Point> ProbePoints() {
    std::vector<Point> at;
    auto around = [&](Point p) {
      for (Point d : {Point{0, 0}, Point{3, -3}, Point{-4, 0}, Point{2, 5}, Point{0, 75}, Point{-73, 0}})
        at.push_back(Point{int16_t(p.v + d.v), int16_t(p.h + d.h)});
    };
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next) around(node->stored.position);
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (c->firstElement) around(c->firstElement->head.points[0]);
    std::uniform_int_distribution<int32_t> anywhere(-100, 400);
    for (int32_t i = 0; i < 40; ++i) at.push_back(Point{int16_t(anywhere(random_)), int16_t(anywhere(random_))});
    return at;
  }
  // "" when the index gives every candidate the plain walks would test, in
  // their order, and every lookup the plain walk's answer.
  std::string IndexedLookupsDiffer() {
    std::vector<SheetNet*> nearNets;
    std::vector<SheetComponent*> nearComponents;
    for (Point p : ProbePoints()) {
      const std::string where = std::to_string(p.v) + "," + std::to_string(p.h);
      std::vector<SheetNet*> walked, indexed;
      for (SheetNet* net = sheet_->firstNet; net; net = net->next)
        if (BoundsHold(net->stored.bounds, p)) walked.push_back(net);
      SheetNetsNear(sheet_, p, &nearNets);
      for (SheetNet* net : nearNets)
        if (BoundsHold(net->stored.bounds, p)) indexed.push_back(net);
      if (walked != indexed) return "nets near " + where;
      std::vector<SheetComponent*> walkedComponents, indexedComponents;
      auto searched = [p](const SheetComponent* c) {
        const Rect& b = c->stored.bounds;
        return p.v >= b.top - 72 && p.v < b.bottom + 72 && p.h >= b.left - 72 && p.h < b.right + 72;
      };
      for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
        if (searched(c)) walkedComponents.push_back(c);
      SheetComponentsNear(sheet_, p, &nearComponents);
      for (SheetComponent* c : nearComponents)
        if (searched(c)) indexedComponents.push_back(c);
      if (walkedComponents != indexedComponents) return "components near " + where;
      for (bool exact : {false, true})
        for (int32_t selector : {0, 1, 4, -1, -5}) {
          Point plain = p, fast = p;
          if (FindSheetNetAtPoint(sheet_, &plain, exact, selector) !=
                  FindSheetNetAtPointIndexed(sheet_, &fast, exact, selector) ||
              plain.v != fast.v || plain.h != fast.h)
            return "node at " + where;
        }
      Point plain = p, fast = p;
      SheetElement *plainPin = nullptr, *fastPin = nullptr;
      int16_t plainDirection = -7, fastDirection = -7;
      if (FindSymbolPinAtPoint(sheet_, sheet_->firstComponent, &plain, false, &plainPin, &plainDirection) !=
              FindSymbolPinAtPointIndexed(sheet_, &fast, false, &fastPin, &fastDirection) ||
          plainPin != fastPin || plainDirection != fastDirection || plain.v != fast.v || plain.h != fast.h)
        return "pin at " + where;
    }
    Handle walked = BitArrayNew(128), indexed = BitArrayNew(128);
    CollectSheetNetNumbers(walked, sheet_);
    SetSheetAutoNetNumbers(sheet_, indexed);
    bool same = true;
    for (int32_t bit = 0; bit < std::max(BitArrayBits(walked), BitArrayBits(indexed)); ++bit)
      same = same && BitArrayTest(walked, bit) == BitArrayTest(indexed, bit);
    DisposeHandle(walked);
    DisposeHandle(indexed);
    return same ? "" : "automatic net numbers";
  }
  std::mt19937 random_;
};

TEST_F(RandomEdits, EverySequenceKeepsTheNetsWholeAndNormal) {
  // The sequences must really divide and join nets, not only fail to.
  int32_t divided = 0, joined = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
    DisposeSheetComponentList(sheet_->firstComponent);
    sheet_->firstComponent = sheet_->lastComponent = nullptr;
    random_.seed(seed);
    Build();
    ASSERT_EQ(sheet_fixture::CheckNormalForm(sheet_), "") << "seed " << seed;
    for (int32_t step = 0; step < 60; ++step) {
      int32_t op = std::uniform_int_distribution<int32_t>(0, 8)(random_);
      int32_t nets = NetCount();
      Step(op);
      if (op == 2 && NetCount() > nets) ++divided;
      if (op == 1 && NetCount() < nets) ++joined;
      sheet_->currentWire = nullptr;
      sheet_->currentNet = nullptr;
      sheet_->wireStartNode = sheet_->wireEndNode = nullptr;
      std::string problem = sheet_fixture::CheckNormalForm(sheet_);
      ASSERT_EQ(problem, "") << "seed " << seed << " step " << step << " op " << op;
    }
  }
  EXPECT_GT(divided, 0);
  EXPECT_GT(joined, 0);
}

// The index is looked up after every step, so that the next step's changes
// reach an index that is current: the ones it takes in (nets appended,
// unlinked, re-bounded by the wiring) and the ones that make it build afresh
// (components moved, deleted; nets compressed).
TEST_F(RandomEdits, IndexedLookupsAnswerAsThePlainWalksAfterEveryStep) {
  int32_t moved = 0, deleted = 0, kept = 0, steps = 0;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
    DisposeSheetComponentList(sheet_->firstComponent);
    sheet_->firstComponent = sheet_->lastComponent = nullptr;
    random_.seed(seed);
    Build();
    // Far pins: a net that reaches one spans more of the index's cells than it
    // files the net under one by one.
    Component(Point{300, 5000}, kDirLeft);
    Component(Point{-3000, 100}, kDirDown);
    ASSERT_EQ(IndexedLookupsDiffer(), "") << "seed " << seed;
    for (int32_t step = 0; step < 60; ++step) {
      const int32_t op = std::uniform_int_distribution<int32_t>(0, 12)(random_);
      const size_t components = FreePins().size();
      const uint64_t builds = SheetLayoutIndexBuilds();
      EditStep(op);
      if (op == 9 && components) ++moved;
      if (op == 10 && components) ++deleted;
      sheet_->currentWire = nullptr;
      sheet_->currentNet = nullptr;
      sheet_->wireStartNode = sheet_->wireEndNode = nullptr;
      // A stretch to a free pin is not settled here as the wire tool goes on
      // to settle it and may keep a junction of two wires: the nets are asked
      // to be whole (the sequences above ask for the normal form).
      ASSERT_EQ(sheet_fixture::CheckSheetNets(sheet_), "") << "seed " << seed << " step " << step << " op " << op;
      ASSERT_EQ(IndexedLookupsDiffer(), "") << "seed " << seed << " step " << step << " op " << op;
      // The step and the lookups after it ran on the index kept from before.
      if (SheetLayoutIndexBuilds() == builds) ++kept;
      ++steps;
    }
  }
  EXPECT_GT(moved, 0);
  EXPECT_GT(deleted, 0);
  // Wiring keeps the index: most steps make no new one (the answers above
  // were then given by the updated index, not a fresh build).
  EXPECT_GT(kept, steps / 2) << kept << " of " << steps;
}

}  // namespace
}  // namespace wiring_test
