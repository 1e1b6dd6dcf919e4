// The real board editor under scripts, doing what a layout designer does
// with traces: drawing a trace from one pad to another with corners,
// steering a segment, dragging a segment, a corner, a via and a jog point
// with the selection tool, nudging a device with the arrow keys and deleting
// a trace with Backspace. After each step the design is saved under a name
// of its own; each saved design is read back here, checked against the
// paths worked out by hand from the 45-degree rules, and must pass the
// connectivity check.
//
// The board is the selection fixture (tests/board/support/SelectionFixture.h)
// with two more devices and a net through a via:
//
//      U4 (2000,3000)-(2000,3100)        U5 (2500,3500)-(2500,3600)
//      N4: U4.2 -> (2000,3800) -> via (2200,3800) -> (2500,3800) -> U5.2
//
// The window opens at scale 10 without rulers: a board point (v, h) lies at
// the content pixel (50 + h / 10, 37 + v / 10).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "kit/BitStrings.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/SelectionFixture.h"

namespace {

using connectivity_check::LinkPath;
using connectivity_check::P;
using selection_fixture::At;

// Palette cells (content pixels): the routing page of the main page, its
// manual trace and steer tools, the selection tool of the main page.
constexpr const char* kRoutingPage = "13 72";
constexpr const char* kTraceTool = "24 37";
constexpr const char* kSteerTool = "24 108";
constexpr const char* kAutoTraceTool = "24 72";
constexpr const char* kHomeCell = "37 11";

class TraceScriptTest : public board_script::BoardScriptTest {
 protected:
  DesignRecord* step_ = nullptr;

  void SetUp() override {
    BoardScriptTest::SetUp();
    FSSpec spec = Spec("board.QBD");
    ASSERT_EQ(OpenDesignFileChecked(&spec), noErr);
    DesignRecord* g = gCurrentDesign;
    Handle u4 = selection_fixture::AddDevice(g, 4, "U4", At(2000, 3000));
    Handle u5 = selection_fixture::AddDevice(g, 5, "U5", At(2500, 3500));
    AddViaNet(g, u4, u5);
    selection_fixture::StoreObjectLayerUnion(g);
    ComputeDesignNetLayers();
    ASSERT_EQ(connectivity_check::ConnectivityProblems(g), "");
    ASSERT_TRUE(SaveDesignFile(g, &spec));
    DisposeDesign(g);
  }

  // N4 from U4's second pad to U5's second through a via that stays.
  static void AddViaNet(DesignRecord* g, Handle u4, Handle u5) {
    NetRecord* net = NewNet(g->netStore);
    const int32_t index = int32_t(net->ownIndex);
    StringToPStr("N4", net->name);
    const int32_t a = selection_fixture::ConnectPin(GetNet(g->netStore, index), index, u4, 2);
    const int32_t b = selection_fixture::ConnectPin(GetNet(g->netStore, index), index, u5, 2);
    net = GetNet(g->netStore, index);
    const int32_t via = NewNetTie(net, At(2200, 3800));
    TieRecord* v = GetNetTie(via, net);
    v->kind = kTieVia;
    BitSet(v->viaFlags, kTieForcedBit);
    BitSet(v->viaFlags, kTiePadShownBit);
    AddLink(net, a, via, {At(2000, 3800)});
    AddLink(GetNet(g->netStore, index), via, b, {At(2500, 3800)});
    net = GetNet(g->netStore, index);
    for (int32_t t : {a, b, via}) UpdateTieConnections(net, t);
    ComputeNetLayers(net);
    ComputeNetBoundsOf(net);
  }
  static void AddLink(NetRecord* net, int32_t from, int32_t to, std::vector<Point> corners) {
    LinkRecord* link = InitLinkRecord(net->links);
    const int32_t index = int32_t(link->ownIndex);
    link->reference = TakeLinkNumber();
    link->startTie = uint32_t(from);
    link->endTie = uint32_t(to);
    link->startPoint = GetNetTie(from, net)->point;
    link = GetNetLink(index, net);
    link->endPoint = GetNetTie(to, net)->point;
    link->start = link->end = TrackEnd{12, selection_fixture::kPadLayer, 0};
    for (Point c : corners) SetLinkCorners(link, kAppendCorner, c, false);
    ComputeLinkBounds(link);
    UpdateLinkAngles(link);
    GetNetTie(from, net)->connectionCount++;
    GetNetTie(to, net)->connectionCount++;
  }

  std::pair<int, std::string> Run(const std::string& script) {
    return BoardScriptTest::Run(
        "expect-window 264 1\n"
        "click 264 446 26\n" +  // the top pad layer becomes current
            script,
        {"board.QBD"});
  }
  // A step's design saved under its own name.
  static std::string SaveAs(const std::string& file) { return "file \"" + file + "\"\ncommand 2206\n"; }

  // The net of a saved design with that name, none when there is none.
  static NetRecord* Net(DesignRecord* g, const std::string& name) {
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(g->netStore, &index, &p))
      if (PStrToString(static_cast<NetRecord*>(p)->name) == name) return static_cast<NetRecord*>(p);
    return nullptr;
  }
  // The paths of a net's links, each read from the end that gives the
  // smaller text, in slot order.
  static std::vector<std::string> Paths(NetRecord* net) {
    std::vector<std::string> paths;
    int32_t index = 0;
    void* p = nullptr;
    while (net && NextUsedElement(net->links, &index, &p)) {
      auto* link = static_cast<LinkRecord*>(p);
      std::string forward = LinkPath(link);
      ReverseLink(link);
      std::string backward = LinkPath(link);
      ReverseLink(link);
      paths.push_back(std::min(forward, backward));
    }
    return paths;
  }
  // The net whose pins are these two pads.
  static NetRecord* NetOfPad(DesignRecord* g, int16_t object, int32_t pad) {
    const DesignElement* e = ObjectElement(Object(g, object), pad);
    return e ? GetNet(g->netStore, e->net) : nullptr;
  }
  // A step's saved design, read back (the one read before goes).
  DesignRecord* Step(const std::string& file) {
    if (step_) DisposeDesign(step_);
    DesignRecord* g = step_ = Saved(file);
    if (g) {
      EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "") << file;
    }
    return g;
  }
};

TEST_F(TraceScriptTest, ATraceDrawnPadToPadWithCornersThenASteeredSegmentAreSaved) {
  auto [code, errors] = Run(std::string("click 264 ") + kRoutingPage + "\n" + "click 264 " + kTraceTool + "\n" +
                            "# U4.1, two corners, U5.1\n"
                            "click 264 350 237\n"
                            "idle 2\n"
                            "click 264 350 267\n"
                            "idle 2\n"
                            "click 264 400 267\n"
                            "click 264 400 287\n" +
                            SaveAs("drawn.QBD") + "click 264 " + kSteerTool + "\n" +
                            "# N1's net, then its segment at (1300, 1500), a bend at\n"
                            "# (1500, 1500), and the drop on the segment's end (1300, 2000)\n"
                            "click 264 200 167\n"
                            "click 264 200 167\n"
                            "idle 2\n"
                            "click 264 200 187\n"
                            "click 264 250 167\n" +
                            SaveAs("steered.QBD") + "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Step("drawn.QBD");
  ASSERT_NE(g, nullptr);
  NetRecord* drawn = NetOfPad(g, 4, 1);
  ASSERT_NE(drawn, nullptr) << "U4.1 joined a net";
  EXPECT_EQ(NetOfPad(g, 5, 1), drawn) << "U5.1 joined the same net";
  EXPECT_EQ(CountNetPins(drawn), 2);
  EXPECT_EQ(Paths(drawn), std::vector<std::string>{"2000,3000 2300,3000 2300,3500 2500,3500"});
  const std::string name = PStrToString(drawn->name);
  EXPECT_EQ(name.rfind("N:", 0), 0u) << "a net drawn between two free pins gets a number name, " << name;
  const LinkRecord* link = GetNetLink(1, drawn);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->end.width, g->toolLineWidth);
  EXPECT_EQ(link->end.layer, selection_fixture::kPadLayer);

  g = Step("steered.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Paths(Net(g, "N1")), std::vector<std::string>{"1000,1100 1300,1100 1500,1500 1300,2000 1000,2000"});
}

TEST_F(TraceScriptTest, ThePointToPointToolRoutesBetweenTwoPadsInOneClick) {
  auto [code, errors] = Run(std::string("click 264 ") + kRoutingPage + "\n" + "click 264 " + kAutoTraceTool + "\n" +
                            "click 264 350 237\n"
                            "click 264 400 287\n" +
                            SaveAs("routed.QBD") + "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Step("routed.QBD");
  ASSERT_NE(g, nullptr);
  NetRecord* routed = NetOfPad(g, 4, 1);
  ASSERT_NE(routed, nullptr);
  EXPECT_EQ(NetOfPad(g, 5, 1), routed);
  ASSERT_EQ(Paths(routed).size(), 1u);
  const LinkRecord* link = GetNetLink(1, routed);
  ASSERT_NE(link, nullptr);
  const std::string ends = P(link->startPoint) + " " + P(link->endPoint);
  EXPECT_TRUE(ends == "2000,3000 2500,3500" || ends == "2500,3500 2000,3000") << ends;
  for (int32_t k = 1; k <= LinkCornerCount(link) + 1; ++k)
    EXPECT_TRUE(GetLinkSegment(link, k, nullptr)) << "segment " << k << " runs along an axis";
}

TEST_F(TraceScriptTest, ASegmentACornerAViaAndAJogDraggedWithTheSelectionToolAreSaved) {
  auto [code, errors] = Run(std::string("# N1's horizontal segment (v 1300) dragged down by 100\n"
                                        "drag 264 200 167 210 177\n") +
                            SaveAs("segment.QBD") +
                            "# N2's corner at (1000, 800) pulled into a chamfer\n"
                            "drag 264 130 137 135 142\n" +
                            SaveAs("corner.QBD") +
                            "# N4's via moved right by 100\n"
                            "drag 264 430 257 440 257\n" +
                            SaveAs("via.QBD") +
                            "# a jog into N3's horizontal segment at (2000, 1600), then\n"
                            "# its point pulled to (2100, 1700)\n"
                            "click 264 210 237 shift ctrl\n"
                            "drag 264 210 237 220 247\n" +
                            SaveAs("jog.QBD") + "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Step("segment.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Paths(Net(g, "N1")), std::vector<std::string>{"1000,1100 1400,1100 1400,2000 1000,2000"})
      << "a horizontal segment moves only vertically, its neighbours stretch";

  g = Step("corner.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Paths(Net(g, "N2")), std::vector<std::string>{"1000,1000 1000,900 1100,800 3000,800 3000,1000"})
      << "left then down, pulled down-right: a 45-degree chamfer of 100";

  g = Step("via.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Paths(Net(g, "N4")),
            (std::vector<std::string>{"2000,3100 2000,3900 2200,3900", "2200,3900 2500,3900 2500,3600"}))
      << "both traces stretch, their vertical segments at the via stay vertical";

  g = Step("jog.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Paths(Net(g, "N3")),
            std::vector<std::string>{"1000,2100 2000,2100 2100,1700 2000,1600 2000,1100 3000,1100"})
      << "the jog point, pulled out, bends the segment there";
}

TEST_F(TraceScriptTest, ArrowKeysNudgeADeviceAndBackspaceDeletesATrace) {
  auto [code, errors] = Run(std::string("# U3 by a click on its first pad below N2's end\n"
                                        "click 264 150 339\n"
                                        "key 264 right\n"
                                        "key 264 down shift\n"
                                        "key 264 left shift ctrl\n"
                                        "# the keys go up again before the save\n"
                                        "release ctrl\n"
                                        "release shift\n") +
                            SaveAs("nudged.QBD") +
                            "# N4's first trace, then Backspace: the net falls in two\n"
                            "click 264 380 237\n"
                            "key 264 backspace\n" +
                            SaveAs("deleted.QBD") + "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Step("nudged.QBD");
  ASSERT_NE(g, nullptr);
  // Right 1, down 10, left one place-grid step (50).
  EXPECT_EQ(P(HandleAs<DesignObject>(Object(g, 3))->datum), "3010,951");
  EXPECT_EQ(Paths(Net(g, "N2")), std::vector<std::string>{"1000,1000 1000,800 3000,800 3010,951"})
      << "the trace's end follows the pin; its corners stay";
  g = Step("deleted.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(NetOfPad(g, 4, 2), nullptr) << "N4 lost its trace to U4";
}

}  // namespace
