// The route import on a small board: two devices, two enabled routing
// layers. A results file's connections become links, corners and vias; bad
// pins, layers and names are reported and stop the reading.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/routing/exchange/RouteImport.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/NetFixtures.h"
#include "tests/board/support/ShellTestSupport.h"

namespace {

using testing_platform::ScriptedPresenter;

// Every test starts from the same wired-up board, and Import runs one text through the file reader
// and ApplyRouteRecord, so a test needs only the router text and the state it expects afterwards.
class RouteImportTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    board_ = std::make_unique<TestBoard>();
    InstallLogHooks();
    DesignRecord* g = board_->Design();
    // A layer's position is its index here plus one. Bits 0 and 1 set below enable positions 1 and
    // 2, so position 4 has a routing attribute yet must stay out of the layer map.
    g->layerAttributes[0] = 5;   // position 1: the first routing layer
    g->layerAttributes[1] = 6;   // position 2: the second
    g->layerAttributes[2] = 30;  // position 3: the rats-nest layer
    g->layerAttributes[3] = 7;   // position 4: routing, not enabled
    BitSet(g->allowedTraceLayers, 0);
    BitSet(g->allowedTraceLayers, 1);
    // Must agree with the position given the rats-nest attribute above, since the map's default
    // entry is expected to be this value.
    gRatsNestLayer = 3;
    // Pt takes the vertical coordinate first: U1.2 is at v 100, h 0 and U2.2 at v 100, h 600.
    // Points in a results file are written the other way, horizontal first.
    u1_ = Device("U1", {Pt(0, 0), Pt(100, 0)});
    u2_ = Device("U2", {Pt(0, 600), Pt(100, 600)});
  }
  void TearDown() override {
    // The board goes before the base fixture is torn down, the reverse of the order in SetUp.
    board_.reset();
    ShellTest::TearDown();
  }
  // The reference is interned into the object's refDes because the results file names pins by it,
  // as in "U1.2" for the second pad.
  Handle Device(const char* reference, std::initializer_list<Point> pads) {
    Handle h = board_->AddDevice(pads, 1);
    design_fixture::Intern(board_->Design(), reference, &HandleAs<DesignObject>(h)->refDes);
    return h;
  }
  bool Import(const std::string& text) {
    testing_platform::WriteWholeFile(scratch_.File("routed.ASC"), text);
    FSSpec spec{};
    FSMakeFSSpecFromPath(scratch_.File("routed.ASC"), &spec);
    RouteImportRecord record{};
    // The global points at a local record, so it is valid only during the parse and is cleared
    // before returning. The layer map is built first because the connections' layers are looked up
    // in it.
    gRouteImport = &record;
    EXPECT_TRUE(BuildRouteLayerMap(&record));
    bool ok = RouteFileParse(&spec, nullptr, 1000, ApplyRouteRecord);
    gRouteImport = nullptr;
    return ok;
  }
  std::unique_ptr<TestBoard> board_;
  testing_platform::ScratchFolder scratch_;
  Handle u1_ = 0, u2_ = 0;
};

TEST_F(RouteImportTest, LayerMapTakesEnabledRoutingLayersInIdentifierOrder) {
  RouteImportRecord record{};
  ASSERT_TRUE(BuildRouteLayerMap(&record));
  EXPECT_EQ(record.layerCount, 2);
  EXPECT_EQ(record.layerMap[0], 3);  // the default: the rats-nest layer
  EXPECT_EQ(record.layerMap[1], 1);
  EXPECT_EQ(record.layerMap[2], 2);
  EXPECT_EQ(record.layerMap[3], 3);
  // With no trace layer allowed, building the map has to fail instead of returning only the
  // default.
  std::memset(board_->Design()->allowedTraceLayers, 0, 4);
  EXPECT_FALSE(BuildRouteLayerMap(&record));
}

TEST_F(RouteImportTest, ConnectionsBecomeLinksSplitAtTheirVias) {
  ScriptedPresenter presenter;  // no report expected
  // File units are 60 to one board unit, so [18000,0] is h 300 and [36000,0] is h 600, the place
  // of U2.1. The first connection therefore changes layer halfway, at h 300.
  ASSERT_TRUE(
      Import("*TRAILBLAZER\r\n*USER 60\r\n*NET \"gnd\" W:10\r\n"
             "U1.1 L:1 [0,0] [18000,0] V:1 L:2 [36000,0] U2.1\r\n"
             "U1.2 U2.2\r\n*END\r\n"));
  // The split at the layer change makes its own via; the net check that ends
  // every import leaves one.
  CheckAllNets();
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  // The file spells the net "gnd"; it must be found as "GND".
  int32_t net = board_->NetNamed("GND");
  ASSERT_NE(net, 0);
  EXPECT_EQ(board_->CountNets(), 1);
  // Two pins of each device and the via between the layers.
  int32_t pins = 0, vias = 0;
  // Only a via at h 300, v 0 is counted; a stray one elsewhere would not change the total.
  for (int32_t t : board_->Ties(net)) {
    TieRecord* tie = board_->Tie(net, t);
    if (tie->kind == kTiePin)
      ++pins;
    else if (tie->point.h == 300 && tie->point.v == 0)
      ++vias;
  }
  EXPECT_EQ(pins, 4);
  EXPECT_EQ(vias, 1);
  // The routed connection is split at its layer change; the other is straight.
  int32_t onLayer1 = 0, onLayer2 = 0, straight = 0;
  for (int32_t l : board_->Links(net)) {
    LinkRecord* link = board_->Link(net, l);
    // Copies: the packed record's fields may lie off their alignment.
    const int16_t reference = link->reference;
    const uint32_t startTie = link->startTie, endTie = link->endTie;
    EXPECT_GT(reference, 0);
    EXPECT_NE(startTie, 0u);
    EXPECT_NE(endTie, 0u);
    // Both ends must share the layer. The second connection names no layer and so is counted on
    // neither, which also shows that L:2 does not carry over from the connection before it.
    if (link->start.layer == 1 && link->end.layer == 1) ++onLayer1;
    if (link->start.layer == 2 && link->end.layer == 2) ++onLayer2;
    // The routed connection runs along v 0, so only the link between the second pads matches.
    if (link->startPoint.v == 100 && link->endPoint.v == 100) ++straight;
  }
  EXPECT_EQ(onLayer1, 1);
  EXPECT_EQ(onLayer2, 1);
  EXPECT_EQ(straight, 1);
  // The pads point at their ties.
  const int32_t padNet = ObjectElement(u2_, 1)->net, padTie = ObjectElement(u2_, 1)->tie;
  EXPECT_EQ(padNet, net);
  EXPECT_NE(padTie, 0);
}

TEST_F(RouteImportTest, RouterLayerZeroUsesTheDefaultLayerAndTheWorkMark) {
  ScriptedPresenter presenter;
  ASSERT_TRUE(Import("*NET \"A\" W:10\r\nU1.1 U2.1\r\n*END\r\n"));
  int32_t net = board_->NetNamed("A");
  // An assertion, because the next line indexes the first link.
  ASSERT_EQ(board_->Links(net).size(), 1u);
  LinkRecord* link = board_->Link(net, board_->Links(net)[0]);
  // Without an L: field the router layer is 0, and entry 0 of the layer map gives layer 3.
  EXPECT_EQ(link->start.layer, 3);
  EXPECT_TRUE(LinkWorkMarked(link));
}

TEST_F(RouteImportTest, BadRecordsAreReportedAndStopTheReading) {
  struct Case {
    std::string text;
    std::string report;
  };
  // A bad layer before the first point is reported against the source pin, one after it against
  // the segment. Segment positions are in board units: 6000000 / 60 gives H 100000.
  const Case cases[] = {
      {"*NET \"A\" W:1\r\nU1.9 U2.1\r\n*END\r\n", "Problem with source pin data.-- U1 PinIndex 9"},
      {"*NET \"A\" W:1\r\nU1.1 U2.3\r\n*END\r\n", "Problem with destination pin data.-- U2 PinIndex 3"},
      {"*NET \"A\" W:1\r\nU9.1 U2.1\r\n*END\r\n", "Problem with source pin data.-- U9 PinIndex 1"},
      {"*NET \"A\" W:1\r\nU1.1 L:17 [0,0] U2.1\r\n*END\r\n", "Problem with source pin data.-- U1 PinIndex 1"},
      {"*NET \"A\" W:1\r\nU1.1 [0,0] L:-1 [60,60] U2.1\r\n*END\r\n", "Unable to insert segment at -- H: 0 & V: 0"},
      {"*NET \"A\" W:1\r\nU1.1 [0,0] [6000000,60] U2.1\r\n*END\r\n", "Unable to insert segment at -- H: 100000 & V: 1"},
      {"*LAYER 3 SPACE 1 1 1\r\n*END\r\n",
       "Quantity of input routing layers [3] is greater than those enabled [2] in Lamina."},
  };
  for (const Case& c : cases) {
    ScriptedPresenter presenter;
    presenter.ExpectDialog(kConfirmDialogId).ExpectText(1, "Bal. To Log").Hit(1);
    // Each case expects the dialog anew, so the choice made in the previous pass has to be
    // forgotten first.
    ResetReportOrLog();
    EXPECT_FALSE(Import(c.text)) << c.text;
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
    EXPECT_NE(ApplicationLogText().find(c.report), std::string::npos) << c.report;
    EXPECT_NE(ApplicationLogText().find("An error has occurred on line number [2]"), std::string::npos);
  }
}

TEST_F(RouteImportTest, LongNetNamesAreCutAndReported) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(kConfirmDialogId).Hit(2);
  ResetReportOrLog();
  ASSERT_TRUE(Import("*NET \"ABCDEFGHIJKLMNOPQR\" W:1\r\nU1.1 U2.1\r\n*END\r\n"));
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  // The name in the file has 18 letters, A to R; the net is stored under the first 17. Unlike a
  // bad record, this is reported but the import still succeeds.
  EXPECT_NE(board_->NetNamed("ABCDEFGHIJKLMNOPQ"), 0);
}

}  // namespace
