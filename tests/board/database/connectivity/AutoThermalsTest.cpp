#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/database/connectivity/AutoThermals.h"
#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Testing.h"
#include "tests/board/support/NetFixtures.h"

namespace {

constexpr int16_t kPlane = 4;      // the layer labelled "GND"
constexpr int16_t kPadGap = 12;    // the design's thermal pad gap
constexpr int16_t kGap = 7;        // the defaults' router and design-rule gap
constexpr int16_t kTrack = 17;     // the defaults' router track width
constexpr int16_t kStackPad = 50;  // third parameter of every via-stack slot

ThermalDefaults gTestDefaults;
void TestDefaults(ThermalDefaults* defaults) { *defaults = gTestDefaults; }

std::vector<std::string> gNotes;
void KeepNote(ConstStringPtr text) {
  gNotes.push_back(text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string("<hidden>"));
}

std::vector<DesignElement> Elements(Handle object) {
  std::vector<DesignElement> out;
  for (int32_t k = 1; k <= HandleAs<DesignObject>(object)->elementCount; ++k) out.push_back(*ObjectElement(object, k));
  return out;
}

bool HasLayer(const uint8_t* set, int16_t layer) { return (LoadLayerSet(set) & LayerBit(layer)) != 0; }

// A board whose layer 4 is labelled "GND", with via stacks as a new design
// has them (stack 0 a round pad on layer 2, every slot 50/35/50 with bounds
// of +-25), and the thermal defaults and status notes of the test.
class AutoThermals : public ::testing::Test {
 protected:
  void SetUp() override {
    Label(kPlane, "GND");
    Label(9, "VCC");
    DesignRecord* g = board.Design();
    g->padGap = kPadGap;
    g->viaStackMarker = 1;
    g->viaStackCount = 1;
    for (int s = 0; s < kViaStackCount; ++s) {
      for (int l = 0; l < 32; ++l)
        SetElement(&g->viaStacks[s][l], kStackPad, 35, kStackPad, 10, 0, 0, l == 1 ? 1 : 0, 2, kZeroPoint,
                   Rect{-25, -25, 25, 25});
      g->viaStackRects[s] = Rect{-25, -25, 25, 25};
    }
    gTestDefaults = ThermalDefaults{true, kGap, kTrack};
    gDatabaseHooks.connectivity.thermalDefaults = TestDefaults;
    gNotes.clear();
    gDatabaseHooks.shell.showStatusNote = KeepNote;
  }
  void TearDown() override {
    ResetThermalDefaultsHook();
    platform_testing_hooks::SetFailingAllocation(-1, false);
  }

  void Label(int16_t layer, const char* name) {
    Str255 text;
    CToPStr(name, text);
    InternNameEntry(text, &board.Design()->dataLayerNames[layer - 1], board.Design()->labelPool);
  }

  // A device with a pad of the kind at each point (parameters 60, hole, 80),
  // every pad a pin of the net; hole 0 makes them surface-mount pads.
  Handle Device(int32_t net, std::initializer_list<Point> pads, int16_t kind = 1, int16_t hole = 35,
                int16_t layer = 2) {
    Handle h = board.AddDevice(pads, layer, 20);
    for (int32_t k = 1; k <= HandleAs<DesignObject>(h)->elementCount; ++k) {
      DesignElement* e = ObjectElement(h, k);
      e->kind = kind;
      e->param[0] = 60;
      e->param[1] = hole;
      e->param[2] = 80;
      if (net) board.ConnectPin(net, h, k);
    }
    return h;
  }

  int32_t PinTie(Handle object, int32_t element) { return ObjectElement(object, element)->tie; }

  // The vias (not pins) of the net.
  std::vector<int32_t> Vias(int32_t net) {
    std::vector<int32_t> out;
    for (int32_t t : board.Ties(net))
      if (board.Tie(net, t)->kind != kTiePin) out.push_back(t);
    return out;
  }

  // Everything automatic thermals may change, as one comparable value.
  std::string Snapshot() {
    std::string s = "stacks " + std::to_string(board.Design()->viaStackCount);
    for (Handle h = board.Design()->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
      s += " | obj";
      for (const DesignElement& e : Elements(h)) s += " " + std::to_string(e.kind) + "@" + std::to_string(e.layer);
    }
    for (int32_t n : std::vector<int32_t>{1, 2, 3, 4}) {
      if (!board.Net(n)) continue;
      s += " | net " + std::to_string(n) + ": ties " + std::to_string(board.CountTies(n)) + " links " +
           std::to_string(board.CountLinks(n));
      for (int32_t t : board.Ties(n)) {
        const TieRecord* tie = board.Tie(n, t);
        s += " " + std::to_string(tie->kind) + "/" + std::to_string(tie->viaStack) + "/" +
             std::to_string(tie->viaFlags[0]);
      }
    }
    return s;
  }

  TestBoard board;
};

// ---- Through-hole pins ------------------------------------------------------------------

TEST_F(AutoThermals, ThroughHolePadsGetAThermalOfTheirShape) {
  struct Case {
    int16_t kind;
    int16_t thermalKind;
    bool exchanged;  // first and third parameters
  };
  const Case cases[] = {{1, 40, false}, {2, 41, true}, {3, 41, false}, {4, 42, false}, {5, 43, true}, {6, 43, false}};
  int32_t gnd = board.AddNet("GND");
  std::vector<Handle> devices;
  int v = 100;
  for (const Case& c : cases) devices.push_back(Device(gnd, {Pt(v += 200, 300)}, c.kind));

  EXPECT_TRUE(AutoThermalsForNet(board.Net(gnd), false));
  for (size_t i = 0; i < devices.size(); ++i) {
    SCOPED_TRACE(cases[i].kind);
    std::vector<DesignElement> e = Elements(devices[i]);
    ASSERT_EQ(e.size(), 2u);
    const DesignElement& pad = e[0];
    const DesignElement& thermal = e[1];
    EXPECT_EQ(thermal.kind, cases[i].thermalKind);
    EXPECT_EQ(thermal.layer, kPlane);
    EXPECT_EQ(thermal.param[0], cases[i].exchanged ? 80 : 60);
    EXPECT_EQ(thermal.param[1], 0);
    EXPECT_EQ(thermal.param[2], cases[i].exchanged ? 60 : 80);
    EXPECT_EQ(thermal.param[3], kPadGap);
    EXPECT_TRUE(BitTst(thermal.flags, kElementThermalBit));
    EXPECT_FALSE(BitTst(pad.flags, kElementThermalBit));
    EXPECT_EQ(thermal.net, 0);
    EXPECT_EQ(thermal.tie, 0);
    EXPECT_TRUE(SamePoint(thermal.point, pad.point));
    EXPECT_TRUE(HasLayer(HandleAs<DesignObject>(devices[i])->layers, kPlane));
    // The pin itself is untouched and still refers to its pad.
    EXPECT_EQ(pad.kind, cases[i].kind);
    EXPECT_EQ(pad.net, gnd);
  }
  // Through-hole pins make no via and no trace.
  EXPECT_TRUE(Vias(gnd).empty());
  EXPECT_EQ(board.CountLinks(gnd), 0);
}

// ---- Surface-mount pins ------------------------------------------------------------------

TEST_F(AutoThermals, SurfaceMountPadsGetAViaOutsideTheComponentEdgeTheyLieOn) {
  int32_t gnd = board.AddNet("GND");
  // Pads (20 wide) along the edges of one component, in two of its corners
  // and in its middle; the edges are tried right, top, left, bottom.
  Handle dev = Device(
      gnd,
      {Pt(1000, 1100), Pt(1100, 1000), Pt(1100, 1200), Pt(1200, 1100), Pt(1000, 1200), Pt(1200, 1000), Pt(1100, 1100)},
      1, 0);
  // Half the pad + half the plane slot's third parameter + gap + 1.
  const int d = 10 + kStackPad / 2 + kGap + 1;
  struct Case {
    int32_t element;
    Point via;
  } cases[] = {
      {1, Pt(1000 - d, 1100)},  // top edge: up
      {2, Pt(1100, 1000 - d)},  // left edge: left
      {3, Pt(1100, 1200 + d)},  // right edge: right
      {4, Pt(1200 + d, 1100)},  // bottom edge: down
      {5, Pt(1000, 1200 + d)},  // top right corner: right
      {6, Pt(1200, 1000 - d)},  // bottom left corner: left
      {7, Pt(1100, 1100 + d)},  // on no edge: right
  };

  EXPECT_TRUE(AutoThermalsForNet(board.Net(gnd), false));
  EXPECT_EQ(Elements(dev).size(), 7u);  // no thermal element for a surface-mount pad
  EXPECT_EQ(Vias(gnd).size(), 7u);
  // The thermal via stack: a copy of stack 0 with a kind-40 thermal of the
  // pad gap on the plane layer.
  const DesignRecord* g = board.Design();
  EXPECT_EQ(g->viaStackCount, 2);
  EXPECT_EQ(g->viaStacks[1][kPlane - 1].kind, 40);
  EXPECT_EQ(g->viaStacks[1][kPlane - 1].param[3], kPadGap);
  EXPECT_EQ(g->viaStacks[1][1].kind, 1);
  EXPECT_EQ(g->viaStacks[0][kPlane - 1].kind, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    int32_t pin = PinTie(dev, c.element);
    int32_t via = FindTieAtPoint(c.via, kTieVia, false, 0, true, board.Net(gnd));
    ASSERT_NE(via, 0);
    const TieRecord* t = board.Tie(gnd, via);
    EXPECT_EQ(t->viaStack, 1);
    EXPECT_TRUE(BitTst(t->viaFlags, kTieThermalMadeBit));
    EXPECT_TRUE(BitTst(t->viaFlags, kTieThermalMarkBit));
    EXPECT_TRUE(HasLayer(t->linkLayers, kPlane));
    EXPECT_TRUE(HasLayer(t->linkLayers, 2));
    int32_t link = FindLinkBetweenTies(board.Net(gnd), via, pin);
    ASSERT_NE(link, 0);
    const LinkRecord* l = board.Link(gnd, link);
    EXPECT_EQ(l->end.width, kTrack);
    EXPECT_EQ(l->end.layer, 2);
    EXPECT_EQ(+l->startTie, uint32_t(via));
    EXPECT_GT(l->bounds.bottom, l->bounds.top);
  }
  EXPECT_TRUE(HasLayer(board.Net(gnd)->layers, 2));
}

TEST_F(AutoThermals, TheTraceOfATopOrBottomPadRunsOnTheTraceLayerBesideIt) {
  DesignRecord* g = board.Design();
  struct Case {
    int16_t padCode;
    int16_t traceCode;  // 0: no layer of that code exists
    int16_t expected;
  } cases[] = {{4, 5, 3}, {21, 20, 6}, {4, 0, 8}, {21, 0, 8}, {3, 0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.padCode * 100 + c.traceCode);
    TestBoard local;
    std::swap(local.Design()->labelPool, g->labelPool);  // the labels of the fixture
    DesignRecord* d = local.Design();
    std::memcpy(d->viaStacks, g->viaStacks, sizeof d->viaStacks);
    d->viaStackCount = 1;
    d->layerAttributes[8 - 1] = c.padCode;
    if (c.traceCode) d->layerAttributes[c.expected - 1] = c.traceCode;
    std::memcpy(d->dataLayerNames, g->dataLayerNames, sizeof d->dataLayerNames);
    int32_t gnd = local.AddNet("GND");
    Handle dev = local.AddDevice({Pt(500, 500)}, 8, 20);
    int32_t pin = local.ConnectPin(gnd, dev, 1);
    EXPECT_TRUE(AutoThermalsForNet(local.Net(gnd), false));
    ASSERT_EQ(local.CountLinks(gnd), 1);
    const LinkRecord* l = local.Link(gnd, local.Links(gnd)[0]);
    EXPECT_EQ(l->end.layer, c.expected);
    EXPECT_EQ(+l->endTie, uint32_t(pin));
    EXPECT_TRUE(HasLayer(local.Tie(gnd, int32_t(l->startTie))->linkLayers, c.expected));
    std::swap(local.Design()->labelPool, g->labelPool);
  }
}

// ---- The switch and the runs over all nets -------------------------------------------------

TEST_F(AutoThermals, ImportsPlaceThermalsOnlyWhenThePlaneSwitchIsSet) {
  int32_t gnd = board.AddNet("gnd");  // matched against the label ignoring case
  Device(gnd, {Pt(300, 300)});
  Device(gnd, {Pt(600, 300)}, 1, 0);
  int32_t vcc = board.AddNet("VCC");
  Device(vcc, {Pt(300, 900)});
  const std::string before = Snapshot();

  gTestDefaults.connectPlanes = false;
  EXPECT_TRUE(AutoThermalsAfterImport(false));
  EXPECT_TRUE(AutoThermalsAfterImport(true));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(gNotes.empty());
  // The switch is read at each run, not once.
  gTestDefaults.connectPlanes = true;
  EXPECT_TRUE(AutoThermalsAfterImport(false));
  EXPECT_NE(Snapshot(), before);
  EXPECT_EQ(gNotes, (std::vector<std::string>{"Doing Therms on layer 4 with net gnd",
                                              "Doing Therms on layer 9 with net VCC", "<hidden>"}));
  EXPECT_TRUE(BitTst(board.Net(gnd)->flags, kNetPlaneBit));
  EXPECT_EQ(Vias(gnd).size(), 1u);
  EXPECT_EQ(Vias(vcc).size(), 0u);
}

TEST_F(AutoThermals, NonPlaneNetsAreLeftAlone) {
  int32_t sig = board.AddNet("SIG");
  Handle th = Device(sig, {Pt(300, 300)});
  Device(sig, {Pt(600, 300)}, 1, 0);
  BitSet(board.Net(sig)->flags, kNetPlaneBit);  // a stale flag does not count
  const std::string before = Snapshot();

  EXPECT_TRUE(DoAutoThermals(false));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(BitTst(board.Net(sig)->flags, kNetPlaneBit));
  EXPECT_EQ(gNotes, std::vector<std::string>{"<hidden>"});

  EXPECT_FALSE(AutoThermalsForNet(board.Net(sig), false));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{"Automatic Thermal placement can not proceed. A Data layer "
                                                          "with the name >> SIG << can not be found!"});
  EXPECT_EQ(Elements(th).size(), 1u);
}

TEST_F(AutoThermals, RunningTwiceAddsNothingMore) {
  int32_t gnd = board.AddNet("GND");
  Device(gnd, {Pt(300, 300), Pt(300, 400)});
  Device(gnd, {Pt(700, 300), Pt(700, 400)}, 2, 0);
  Device(gnd, {Pt(1000, 300)}, 44, 0);
  // Rat lines join the pins, as a net-list import leaves them.
  std::vector<int32_t> pins = board.Ties(gnd);
  for (size_t i = 1; i < pins.size(); ++i)
    SetLinkWorkMark(board.Link(gnd, board.AddTrace(gnd, pins[i - 1], pins[i], 20)), true);
  struct Run {
    const char* name;
    bool (*run)(TestBoard&);
  } runs[] = {
      {"all nets", [](TestBoard&) { return DoAutoThermals(false); }},
      {"one net", [](TestBoard& b) { return AutoThermalsForNet(b.Net(1), false); }},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(r.run(board));
    const std::string once = Snapshot();
    EXPECT_TRUE(r.run(board));
    EXPECT_EQ(Snapshot(), once);
    // A full check keeps the thermal vias (they are forced), so a further
    // run still finds them.
    CheckAllNets();
    const std::string checked = Snapshot();
    EXPECT_EQ(Vias(gnd).size(), 3u);
    EXPECT_TRUE(r.run(board));
    EXPECT_EQ(Snapshot(), checked);
  }
  EXPECT_EQ(board.Design()->viaStackCount, 2);
}

TEST_F(AutoThermals, ARunOverAllNetsClearsThePlaneLayerFirst) {
  int32_t gnd = board.AddNet("GND");
  Handle a = Device(gnd, {Pt(300, 300)});
  Handle b = Device(gnd, {Pt(600, 300)});
  EXPECT_TRUE(DoAutoThermals(false));
  ASSERT_EQ(Elements(b).size(), 2u);
  // The pin leaves the net: its thermal goes with the next run.
  DeleteTieAndLinks(board.Net(gnd), PinTie(b, 1), true, true);
  EXPECT_TRUE(DoAutoThermals(false));
  EXPECT_EQ(Elements(a).size(), 2u);
  EXPECT_EQ(Elements(b).size(), 1u);
}

// ---- Pins already connected, pins that are no pads ---------------------------------------

TEST_F(AutoThermals, PinsAlreadyConnectedGetNoNewVia) {
  int32_t gnd = board.AddNet("GND");
  // A surface-mount pin whose copper on its pad layer leads to a via.
  Handle a = Device(gnd, {Pt(300, 300)}, 1, 0);
  int32_t farVia = board.AddVia(gnd, Pt(300, 800));
  BitSet(board.Tie(gnd, farVia)->viaFlags, kTiePadShownBit);
  board.AddTrace(gnd, PinTie(a, 1), farVia, 2);
  // A surface-mount pin whose copper leads to a through-hole pin of the net.
  Handle b = Device(gnd, {Pt(600, 300)}, 1, 0);
  Handle c = Device(gnd, {Pt(600, 800)});
  board.AddTrace(gnd, PinTie(b, 1), PinTie(c, 1), 2);
  // A through-hole pin that already has its thermal on the plane layer.
  Handle d = Device(gnd, {Pt(900, 300)});
  DesignElement relief = *ObjectElement(d, 1);
  relief.kind = kSpokePadRoundKind;
  relief.layer = kPlane;
  relief.net = relief.tie = 0;
  AppendElement(d, &relief);
  const int32_t links = board.CountLinks(gnd);

  EXPECT_TRUE(AutoThermalsForNet(board.Net(gnd), false));
  EXPECT_EQ(Vias(gnd), std::vector<int32_t>{farVia});
  EXPECT_EQ(board.CountLinks(gnd), links);
  const TieRecord* v = board.Tie(gnd, farVia);
  EXPECT_EQ(v->viaStack, 1);
  EXPECT_TRUE(BitTst(v->viaFlags, kTieThermalMadeBit));
  EXPECT_TRUE(HasLayer(v->linkLayers, kPlane));
  // The through-hole pin is no via: it gets its thermal, not via flags.
  const TieRecord* pin = board.Tie(gnd, PinTie(c, 1));
  EXPECT_EQ(pin->kind, kTiePin);
  EXPECT_EQ(pin->viaStack, 0);
  EXPECT_FALSE(BitTst(pin->viaFlags, kTieThermalMadeBit));
  EXPECT_EQ(Elements(c).size(), 2u);
  EXPECT_EQ(Elements(d).size(), 2u);
  EXPECT_EQ(Elements(a).size(), 1u);
}

TEST_F(AutoThermals, PinsThatAreNoPadsOrAlreadyThermalsAreLeftAlone) {
  struct Case {
    const char* name;
    int16_t kind;
    int16_t hole;
    bool result;
  } cases[] = {
      {"a line, no layer", 20, 35, false},
      {"a hole, no layer", 12, 35, false},
      {"a thermal pin", 41, 35, true},
      {"a surface thermal", 45, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard local;
    DesignRecord* d = local.Design();
    std::swap(d->labelPool, board.Design()->labelPool);
    std::memcpy(d->dataLayerNames, board.Design()->dataLayerNames, sizeof d->dataLayerNames);
    std::memcpy(d->viaStacks, board.Design()->viaStacks, sizeof d->viaStacks);
    d->viaStackCount = 1;
    int32_t gnd = local.AddNet("GND");
    Handle dev = local.AddDevice({Pt(400, 400)}, 2, 20);
    ObjectElement(dev, 1)->kind = c.kind;
    ObjectElement(dev, 1)->param[1] = c.hole;
    local.ConnectPin(gnd, dev, 1);
    EXPECT_EQ(AutoThermalsForNet(local.Net(gnd), false), c.result);
    EXPECT_EQ(HandleAs<DesignObject>(dev)->elementCount, 1);
    EXPECT_EQ(local.CountTies(gnd), 1);
    EXPECT_EQ(d->viaStackCount, 1);
    std::swap(d->labelPool, board.Design()->labelPool);
  }
}

// ---- Via mode ------------------------------------------------------------------------------

TEST_F(AutoThermals, ViaModeMarksRoutedViasAndMakesNone) {
  int32_t gnd = board.AddNet("GND");
  Handle smt = Device(gnd, {Pt(300, 300)}, 1, 0);
  Handle th = Device(gnd, {Pt(300, 900)});
  int32_t marked = board.AddVia(gnd, Pt(300, 600), 0);
  BitSet(board.Tie(gnd, marked)->viaFlags, kTieThermalMarkBit);
  int32_t plain = board.AddVia(gnd, Pt(300, 700), 3);
  board.AddTrace(gnd, PinTie(smt, 1), marked);
  board.AddTrace(gnd, marked, plain);

  gTestDefaults.connectPlanes = true;
  EXPECT_TRUE(AutoThermalsAfterImport(true));
  EXPECT_EQ(Vias(gnd), (std::vector<int32_t>{marked, plain}));
  const TieRecord* m = board.Tie(gnd, marked);
  EXPECT_EQ(m->viaStack, 1);
  EXPECT_TRUE(BitTst(m->viaFlags, kTieThermalMadeBit));
  const TieRecord* p = board.Tie(gnd, plain);
  EXPECT_EQ(p->viaStack, 3);
  EXPECT_EQ(p->viaFlags[0], 0);
  EXPECT_EQ(Elements(smt).size(), 1u);
  EXPECT_EQ(Elements(th).size(), 2u);  // through-hole pins get their thermal in via mode too
}

// ---- Via stacks ------------------------------------------------------------------------------

TEST_F(AutoThermals, ThermalViaStacksAreFoundMadeOrFallBackToStackZero) {
  DesignRecord* g = board.Design();
  EXPECT_EQ(GetThermalViaStack(kPlane), 1);
  EXPECT_EQ(GetThermalViaStack(kPlane), 1);  // found again
  EXPECT_EQ(GetThermalViaStack(9), 2);       // another layer, another stack
  EXPECT_EQ(g->viaStackCount, 3);
  EXPECT_EQ(g->viaStacks[2][kPlane - 1].kind, 0);
  EXPECT_EQ(g->viaStacks[2][9 - 1].kind, 40);
  // A thermal of any kind but 44 counts.
  g->viaStacks[0][11 - 1].kind = kLinePadKind;
  g->viaStacks[0][12 - 1].kind = kThermalRoundKind;
  EXPECT_EQ(GetThermalViaStack(12), 0);
  EXPECT_EQ(GetThermalViaStack(11), 3);
  // All 16 in use: stack 0.
  g->viaStackCount = kViaStackCount;
  EXPECT_EQ(GetThermalViaStack(13), 0);
  EXPECT_EQ(g->viaStackCount, kViaStackCount);
  // Outside the layers: stack 0, nothing made.
  g->viaStackCount = 4;
  EXPECT_EQ(GetThermalViaStack(0), 0);
  EXPECT_EQ(GetThermalViaStack(33), 0);
  EXPECT_EQ(g->viaStackCount, 4);
}

TEST_F(AutoThermals, CopyViaStackTakesTheSlotsAndPadRectangle) {
  DesignRecord* g = board.Design();
  g->viaStacks[2][5].kind = kOvalPadVKind;
  g->viaStackRects[2] = Rect{-40, -30, 40, 30};
  EXPECT_TRUE(CopyViaStack(2, 7));
  EXPECT_EQ(g->viaStacks[7][5].kind, 3);
  EXPECT_EQ(g->viaStackRects[7].top, -40);
  for (auto [from, to] : {std::pair{-1, 3}, {3, 16}, {16, 0}, {0, -1}})
    EXPECT_FALSE(CopyViaStack(int16_t(from), int16_t(to)));
  EXPECT_EQ(g->viaStacks[3][5].kind, 0);
}

// ---- Clearing ---------------------------------------------------------------------------------

TEST_F(AutoThermals, ClearingALayerRemovesItsThermalsAndKeepsPinsOnTheirElements) {
  int32_t gnd = board.AddNet("GND");
  int32_t sig = board.AddNet("SIG");
  // Elements: 1 thermal on the plane, 2 a pad (pin of SIG), 3 a kind-44 pad
  // on the plane, 4 a thermal on layer 9, 5 a connected thermal pin on the
  // plane, 6 a thermal on the plane, 7 a pad (pin of GND).
  Handle dev =
      board.AddDevice({Pt(0, 0), Pt(0, 100), Pt(0, 200), Pt(0, 300), Pt(0, 400), Pt(0, 500), Pt(0, 600)}, kPlane, 20);
  const int16_t kinds[] = {40, 1, 44, 41, 42, 43, 1};
  for (int k = 1; k <= 7; ++k) ObjectElement(dev, k)->kind = kinds[k - 1];
  ObjectElement(dev, 4)->layer = 9;
  ObjectElement(dev, 2)->layer = 2;
  ObjectElement(dev, 7)->layer = 2;
  StoreLayerSet(HandleAs<DesignObject>(dev)->layers, LayerBit(2) | LayerBit(9) | LayerBit(kPlane));
  int32_t sigPin = board.ConnectPin(sig, dev, 2);
  int32_t thermalPin = board.ConnectPin(gnd, dev, 5);
  int32_t gndPin = board.ConnectPin(gnd, dev, 7);

  EXPECT_TRUE(ClearLayerThermals(kPlane));
  std::vector<DesignElement> e = Elements(dev);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].kind, 1);
  EXPECT_EQ(e[1].kind, 44);
  EXPECT_EQ(e[2].kind, 41);
  EXPECT_EQ(e[3].kind, 42);
  EXPECT_EQ(e[4].kind, 1);
  // The ties follow their elements.
  EXPECT_EQ(+board.Tie(sig, sigPin)->element, 1u);
  EXPECT_EQ(+board.Tie(gnd, thermalPin)->element, 4u);
  EXPECT_EQ(+board.Tie(gnd, gndPin)->element, 5u);
  EXPECT_TRUE(SamePoint(ObjectElement(dev, 5)->point, board.Tie(gnd, gndPin)->point));
  EXPECT_EQ(ObjectElement(dev, 5)->tie, gndPin);
  // The plane layer is still used (the kind-44 pad, the thermal pin).
  EXPECT_EQ(LoadLayerSet(HandleAs<DesignObject>(dev)->layers), LayerBit(2) | LayerBit(9) | LayerBit(kPlane));
}

TEST_F(AutoThermals, ClearingLeavesAComponentOfOnlyThermalsEmptyAndOffTheLayer) {
  int32_t gnd = board.AddNet("GND");
  Handle pads = Device(gnd, {Pt(300, 300), Pt(300, 400)});
  Handle spare = board.AddDevice({Pt(800, 800)}, kPlane, 20);
  ObjectElement(spare, 1)->kind = kSpokePadRoundKind;
  StoreLayerSet(HandleAs<DesignObject>(spare)->layers, LayerBit(kPlane));
  EXPECT_TRUE(AutoThermalsForNet(board.Net(gnd), false));
  EXPECT_TRUE(HasLayer(HandleAs<DesignObject>(pads)->layers, kPlane));
  EXPECT_TRUE(ClearLayerThermals(kPlane));
  EXPECT_EQ(Elements(pads).size(), 2u);
  EXPECT_FALSE(HasLayer(HandleAs<DesignObject>(pads)->layers, kPlane));
  EXPECT_EQ(HandleAs<DesignObject>(spare)->elementCount, 0);
  EXPECT_EQ(HandleAs<DesignObject>(spare)->elements, 0u);
  EXPECT_EQ(LoadLayerSet(HandleAs<DesignObject>(spare)->layers), 0u);
}

TEST_F(AutoThermals, PurgingAllNetsLeavesNoNetAndNoReference) {
  int32_t gnd = board.AddNet("GND");
  int32_t sig = board.AddNet("N:3");
  Handle a = Device(gnd, {Pt(300, 300), Pt(300, 400)});
  Device(sig, {Pt(600, 300), Pt(600, 400)});
  EXPECT_TRUE(DoAutoThermals(false));
  EXPECT_EQ(Elements(a).size(), 4u);
  SetCurrentNetLink(gnd, 0);

  ClearPlaneNetThermals();
  EXPECT_EQ(board.CountNets(), 0);
  EXPECT_EQ(Elements(a).size(), 2u);  // the thermals of the plane went with it
  for (Handle h = board.Design()->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
    for (const DesignElement& e : Elements(h)) {
      EXPECT_EQ(e.net, 0);
      EXPECT_EQ(e.tie, 0);
    }
  EXPECT_EQ(NetState(board.Design())->currentNet, 0);
  EXPECT_FALSE(BitArrayTest(board.Design()->netNumberPool, 2));  // "N:3" released
}

// ---- Smaller operations -------------------------------------------------------------------------

TEST_F(AutoThermals, DetachingAnObjectTurnsItsPinsIntoJunctions) {
  int32_t gnd = board.AddNet("GND");
  Handle a = Device(gnd, {Pt(300, 300), Pt(300, 400)});
  Handle b = Device(gnd, {Pt(600, 300)});
  int32_t pinA = PinTie(a, 2);
  EXPECT_TRUE(DetachObjectFromNets(a));
  const TieRecord* t = board.Tie(gnd, pinA);
  EXPECT_EQ(t->kind, kTieVia);
  EXPECT_EQ(+t->object, 0u);
  EXPECT_EQ(+t->element, 0u);
  EXPECT_EQ(ObjectElement(a, 1)->net, 0);
  EXPECT_EQ(ObjectElement(a, 2)->tie, 0);
  EXPECT_EQ(ObjectElement(b, 1)->net, gnd);
  EXPECT_FALSE(DetachObjectFromNets(a));
  EXPECT_FALSE(DetachObjectFromNets(0));
}

TEST_F(AutoThermals, NetTieLayersSetTheStackOfViasOnly) {
  int32_t gnd = board.AddNet("GND");
  Handle a = Device(gnd, {Pt(300, 300)});
  int32_t via = board.AddVia(gnd, Pt(300, 600));
  SetNetTieLayers(board.Net(gnd), 5);
  EXPECT_EQ(board.Tie(gnd, via)->viaStack, 5);
  EXPECT_EQ(board.Tie(gnd, PinTie(a, 1))->viaStack, 0);
  for (int16_t bad : {-1, 16, 17}) {
    SetNetTieLayers(board.Net(gnd), bad);
    EXPECT_EQ(board.Tie(gnd, via)->viaStack, 5);
  }
}

TEST_F(AutoThermals, AViaThatCannotBeJoinedToItsPinIsNotLeftBehind) {
  // Whatever allocation fails, a surface-mount pin gets its via and trace or
  // neither, and says which. Links already in the net move the point where
  // the stores have to grow.
  bool sawFailure = false, sawSuccess = false;
  for (int32_t extra = 0; extra < 12; ++extra) {
    for (int32_t after = 0; after < 3; ++after) {
      SCOPED_TRACE(extra * 10 + after);
      TestBoard local;
      DesignRecord* d = local.Design();
      std::swap(d->labelPool, board.Design()->labelPool);
      std::memcpy(d->dataLayerNames, board.Design()->dataLayerNames, sizeof d->dataLayerNames);
      std::memcpy(d->viaStacks, board.Design()->viaStacks, sizeof d->viaStacks);
      d->viaStackCount = 1;
      int32_t gnd = local.AddNet("GND");
      int32_t pin = local.AddPin(gnd, Pt(400, 400));
      int32_t a = local.AddVia(gnd, Pt(900, 900)), b = local.AddVia(gnd, Pt(900, 1000));
      for (int32_t k = 0; k < extra; ++k) local.AddTrace(gnd, a, b);
      const int32_t ties = local.CountTies(gnd), links = local.CountLinks(gnd);
      platform_testing_hooks::SetFailingAllocation(after, true);
      bool ok = AddSmtThermalVia(local.Store(), gnd, pin, kPlane);
      platform_testing_hooks::SetFailingAllocation(-1, false);
      EXPECT_EQ(local.CountTies(gnd), ties + (ok ? 1 : 0));
      EXPECT_EQ(local.CountLinks(gnd), links + (ok ? 1 : 0));
      EXPECT_EQ(local.Tie(gnd, pin)->connectionCount, ok ? 1 : 0);
      (ok ? sawSuccess : sawFailure) = true;
      std::swap(d->labelPool, board.Design()->labelPool);
    }
  }
  EXPECT_TRUE(sawSuccess);
  EXPECT_TRUE(sawFailure);
}

}  // namespace
