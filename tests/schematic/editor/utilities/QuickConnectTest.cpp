// Quick connect as a person uses it: pins found by the label part of their
// node labels, with or without case, and joined to a net by a labelled stub;
// Attach All over every further match; the dialog's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/utilities/QuickConnect.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

class QuickConnectTest : public EditorTest {
 protected:
  // The dialog starts from the last label and net asked for, which other
  // cases (the random editing runs among them) may have left behind.
  void SetUp() override {
    EditorTest::SetUp();
    gQuickConnectLabel.clear();
    gQuickConnectNet.clear();
    gQuickConnectCaseSensitive = false;
  }
  void TearDown() override {
    gQuickConnectLabel.clear();
    gQuickConnectNet.clear();
    gQuickConnectCaseSensitive = false;
    EditorTest::TearDown();
  }
  // A front sheet with one component per label, each with one pin (number 1)
  // at (100 id, 100) whose node label is the label.
  SheetRecord* FrontSheet(const std::vector<std::string>& labels) {
    SheetRecord* sheet = NewUntitledSheet();
    int16_t id = 1;
    for (const std::string& label : labels) {
      const int16_t x = int16_t(100 * id);
      SheetComponent* c = sheet_fixture::AddComponent(sheet, id, Point{100, x}, "GATE");
      AppendSheetElement(NewNodeElement(Point{100, x}, Point{110, x}, 1, 1, 0, 1, 0, false), &c->firstElement,
                         &c->lastElement);
      sheet_fixture::AddText(sheet, kTextRefDes, ("U" + std::to_string(id)).c_str(), id);
      sheet_fixture::AddText(sheet, 1, label.c_str(), id);
      ++id;
    }
    return sheet;
  }
  static std::vector<std::string> Found(SheetRecord* sheet, const std::string& label, bool caseSensitive) {
    QuickConnectSearch search{sheet};
    std::vector<std::string> found;
    while (FindNextQuickConnectPin(&search, label, caseSensitive)) found.push_back(search.refDes);
    return found;
  }
};

TEST_F(QuickConnectTest, LabelsAreFoundByTheirLabelPart) {
  SheetRecord* sheet = FrontSheet({"CLK", "SYSCLK", "clk", JoinNameWithSeparator("DATA", "CLK"), "CL"});
  struct Case {
    const char* label;
    bool caseSensitive;
    std::vector<std::string> found;
  } cases[] = {
      {"CLK", false, {"U1", "U2", "U3"}},
      {"CLK", true, {"U1", "U2"}},
      {"clk", false, {"U1", "U2", "U3"}},
      {"DATA", false, {"U4"}},  // the attributes after the separator are not searched
      {"XYZ", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Found(sheet, c.label, c.caseSensitive), c.found);
  }
}

TEST_F(QuickConnectTest, AttachJoinsThePinToANamedNetWithALabelledStub) {
  SheetRecord* sheet = FrontSheet({"CLK", "SYSCLK"});
  QuickConnectSearch search{sheet};
  ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", false));
  SheetNet* net = QuickConnectNet(sheet, "clock");
  ASSERT_NE(net, nullptr);
  ASSERT_TRUE(AttachQuickConnectPin(&search, net));
  ASSERT_NE(net->firstNode, nullptr);
  SheetWire* stub = net->firstNode->wireSlots[0];
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(stub->start.h, 100);
  EXPECT_EQ(std::abs(stub->end.v - stub->start.v) + std::abs(stub->end.h - stub->start.h), 28);
  EXPECT_EQ(stub->end.v, 100 - 28);  // away from the pin's far end
  const SheetText* label = FindSheetWireLabelText(stub);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(SheetTextString(label, sheet->namePool), "CLOCK");
  // The same name again is the same (named) net; a plain net of the name is refused.
  EXPECT_EQ(QuickConnectNet(sheet, "CLOCK"), net);
  net->stored.flags[0] &= uint8_t(~kNetTransparent);
  EXPECT_EQ(QuickConnectNet(sheet, "CLOCK"), nullptr);
}

TEST_F(QuickConnectTest, TheDialogFindsAttachesAllAndTellsWhatItDid) {
  FrontSheet({"CLK", "SYSCLK", "DATA"});
  presenter_.ExpectDialog(1007)
      .ExpectEnabled(1, false)
      .Type(6, "clk")
      .Type(7, "CLOCK")
      .ExpectEnabled(3, false)
      .Hit(1)
      .ExpectText(9, "U1")
      .ExpectText(11, "CLK")
      .ExpectEnabled(3, true)
      .Hit(4)
      .ExpectText(8, "** Found and attached 2 pins **")
      .Hit(1)
      .ExpectText(9, "U1")
      .ExpectText(8, kQuickPinConnected)
      .Hit(4)
      .ExpectText(8, " ")  // every hit connected already: a blank
      .Erase(6)
      .Type(6, "NONE")
      .Hit(1)
      .ExpectText(8, kQuickPinNotFound)
      .Hit(2);
  EXPECT_EQ(DoMenuCommandId(nullptr, 811), 1);
  EXPECT_EQ(gQuickConnectLabel, "NONE");
  EXPECT_EQ(gQuickConnectNet, "CLOCK");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Attach All passes over a match whose pin a node of its own component
// wires already: in another net, or by the stub the run itself made for the
// same pin under an earlier label; a pin of another part wired at the same
// point does not count.
TEST_F(QuickConnectTest, AttachAllPassesOverPinsWiredAlready) {
  // U1 to U4 labelled CLK; U5's pin at U3's, labelled DATA, its body to the
  // right (its stub leaves across U3's, not along it); then a second CLK
  // label of U4's pin.
  SheetRecord* sheet = FrontSheet({"CLK", "CLK", "CLK", "CLK"});
  SheetComponent* u5 = sheet_fixture::AddComponent(sheet, 5, Point{100, 300}, "GATE");
  AppendSheetElement(NewNodeElement(Point{100, 300}, Point{100, 310}, 1, 1, 0, 1, 0, false), &u5->firstElement,
                     &u5->lastElement);
  sheet_fixture::AddText(sheet, kTextRefDes, "U5", 5);
  sheet_fixture::AddText(sheet, 1, "DATA", 5);
  sheet_fixture::AddText(sheet, 1, "CLK", 4);
  // U2 and U5 wired to the net OTHER first.
  SheetNet* other = QuickConnectNet(sheet, "OTHER");
  ASSERT_NE(other, nullptr);
  QuickConnectSearch search{sheet};
  ASSERT_TRUE(FindNextQuickConnectPin(&search, "DATA", true));
  ASSERT_TRUE(AttachQuickConnectPin(&search, other));
  search = QuickConnectSearch{sheet};
  ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", true));
  ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", true));
  ASSERT_EQ(search.refDes, "U2");
  ASSERT_TRUE(AttachQuickConnectPin(&search, other));

  search = QuickConnectSearch{sheet};
  ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", true));
  SheetNet* net = QuickConnectNet(sheet, "CLOCK");
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(AttachAllQuickConnectPins(&search, "CLK", true, net), 3);
  std::vector<int32_t> attached;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) attached.push_back(node->componentId);
  EXPECT_EQ(attached, std::vector<int32_t>({1, 3, 4}));
  std::vector<int32_t> wiredBefore;
  for (SheetNetNode* node = other->firstNode; node; node = node->next) wiredBefore.push_back(node->componentId);
  EXPECT_EQ(wiredBefore, std::vector<int32_t>({5, 2}));
}

// Attach All joins every further matching pin by its stub, and the net's
// bounds end as those of all its stubs, the one attached before included,
// though the bounds it came with were stale; the net is measured over all
// its wires, the sheet's texts and nets are walked and the name pool
// searched a number of times that does not grow with the pins attached.
TEST_F(QuickConnectTest, AttachAllWalksTheSheetAndMeasuresTheNetANumberOfTimesThatDoesNotGrow) {
  uint64_t walks[2] = {}, textWalks[2] = {}, poolBytes[2] = {}, netWalks[2] = {};
  for (int32_t size : {0, 1}) {
    const int32_t pins = size ? 80 : 20;
    std::vector<std::string> labels;
    for (int32_t i = 0; i < 2 * pins; ++i) labels.push_back(i % 2 ? "DATA" : "CLK");
    SheetRecord* sheet = FrontSheet(labels);
    QuickConnectSearch search{sheet};
    ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", false));
    SheetNet* net = QuickConnectNet(sheet, "CLOCK");
    ASSERT_NE(net, nullptr);
    ASSERT_TRUE(AttachQuickConnectPin(&search, net));
    SetSheetNetBounds(net, Rect{0, 0, 1, 1});
    ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", false));
    walks[size] = SheetNetBoundsWalks();
    textWalks[size] = SheetListWalks(kSheetTextList);
    poolBytes[size] = PoolBytesSearched();
    netWalks[size] = SheetListWalks(kSheetNetList);
    EXPECT_EQ(AttachAllQuickConnectPins(&search, "CLK", false, net), pins - 1);
    walks[size] = SheetNetBoundsWalks() - walks[size];
    textWalks[size] = SheetListWalks(kSheetTextList) - textWalks[size];
    poolBytes[size] = PoolBytesSearched() - poolBytes[size];
    netWalks[size] = SheetListWalks(kSheetNetList) - netWalks[size];
    Rect stubs{32767, 32767, -32767, -32767};
    int32_t attached = 0;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      ASSERT_NE(node->wireSlots[0], nullptr);
      const Rect& r = node->wireSlots[0]->bounds;
      stubs = Rect{std::min(stubs.top, r.top), std::min(stubs.left, r.left), std::max(stubs.bottom, r.bottom),
                   std::max(stubs.right, r.right)};
      EXPECT_EQ(node->component->stored.componentId % 2, 1) << "a CLK pin";
      ++attached;
    }
    EXPECT_EQ(attached, pins);
    const Rect& bounds = net->stored.bounds;
    EXPECT_EQ(std::vector<int16_t>({bounds.top, bounds.left, bounds.bottom, bounds.right}),
              std::vector<int16_t>({stubs.top, stubs.left, stubs.bottom, stubs.right}));
  }
  EXPECT_EQ(walks[1], walks[0]) << "walks of the net to measure it";
  EXPECT_EQ(textWalks[1], textWalks[0]) << "walks of the sheet's texts";
  EXPECT_EQ(poolBytes[1], poolBytes[0]) << "bytes of the pool searched";
  EXPECT_EQ(netWalks[1], netWalks[0]) << "walks of the sheet's nets";
}

// Whether each match's pin is wired already is answered without a walk of
// the net's nodes per match, though the net's bounds hold every pin once its
// first stub of the run joins the last pin's, attached before: the nodes of
// a net are walked a number of times that does not grow with the pins.
TEST_F(QuickConnectTest, AttachAllWalksTheNodesOfTheNetANumberOfTimesThatDoesNotGrow) {
  uint64_t nodeWalks[2] = {};
  for (int32_t size : {0, 1}) {
    const int32_t pins = size ? 80 : 20;
    std::vector<std::string> labels;
    for (int32_t i = 0; i < 2 * pins; ++i) labels.push_back(i % 2 ? "DATA" : "CLK");
    SheetRecord* sheet = FrontSheet(labels);
    SheetNet* net = QuickConnectNet(sheet, "CLOCK");
    ASSERT_NE(net, nullptr);
    QuickConnectSearch search{sheet};
    for (int32_t i = 0; i < pins; ++i) ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", false));
    ASSERT_TRUE(AttachQuickConnectPin(&search, net));
    search = QuickConnectSearch{sheet};
    ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", false));
    nodeWalks[size] = SheetNetNodeWalks();
    EXPECT_EQ(AttachAllQuickConnectPins(&search, "CLK", false, net), pins - 1);
    nodeWalks[size] = SheetNetNodeWalks() - nodeWalks[size];
    int32_t attached = 0;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      EXPECT_TRUE(BoundsHold(net->stored.bounds, node->stored.position)) << "the net's bounds hold every pin";
      ++attached;
    }
    EXPECT_EQ(attached, pins);
  }
  EXPECT_EQ(nodeWalks[1], nodeWalks[0]) << "walks of a net's nodes";
}

// A stub that would run across a pin, a junction or a wire end it does not
// connect to would be drawn joined to it without being so: Attach leaves
// the pin (the dialog says why), and Attach All passes over it and attaches
// the others. U1's stub runs 28 up from its pin at (100, 100); U9's free pin
// lies 14 up that way, or one step aside, 10 to the right of it. The former
// code drew the stub across U9's pin.
TEST_F(QuickConnectTest, AStubThatWouldRunAcrossAPinIsNotDrawn) {
  for (int16_t off : {0, 10}) {
    SCOPED_TRACE(off);
    SheetRecord* sheet = FrontSheet({"CLK", "CLK"});
    const Point u9Pin{86, int16_t(100 + off)};
    SheetComponent* u9 = sheet_fixture::AddComponent(sheet, 9, u9Pin, "GATE");
    AppendSheetElement(NewNodeElement(u9Pin, Point{86, int16_t(90 + off)}, 1, 1, 0, 1, 0, false), &u9->firstElement,
                       &u9->lastElement);
    sheet_fixture::AddText(sheet, kTextRefDes, "U9", 9);
    SheetNet* net = QuickConnectNet(sheet, "CLOCK");
    ASSERT_NE(net, nullptr);
    QuickConnectSearch search{sheet};
    ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", true));
    ASSERT_EQ(search.refDes, "U1");
    EXPECT_EQ(AttachQuickConnectPin(&search, net), off != 0);
    EXPECT_EQ(search.stubBlocked, off == 0);
    search = QuickConnectSearch{sheet};
    ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", true));
    int32_t blocked = -1;
    EXPECT_EQ(AttachAllQuickConnectPins(&search, "CLK", true, net, &blocked), 1);
    EXPECT_EQ(blocked, off == 0 ? 1 : 0);
    std::vector<int32_t> attached;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) attached.push_back(node->componentId);
    EXPECT_EQ(attached, off == 0 ? std::vector<int32_t>{2} : std::vector<int32_t>({1, 2}));
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Through the dialog, U1's Attach (or Attach All, U1 its only match) to the
// new name CLOCK is refused: its stub would run across U9's free pin. The
// refusal leaves the sheet as it was (no net CLOCK, its name not kept), and
// U2 is then attached to CLOCK. The former code kept the empty net it made
// for the refused attach, and every later attach to the name was refused
// with "** The specified net cannot be attached **".
TEST_F(QuickConnectTest, ARefusedAttachLeavesNothingBehindAndTheNameStaysFree) {
  for (int16_t refused : {int16_t(3), int16_t(4)}) {
    SCOPED_TRACE(refused == 3 ? "Attach" : "Attach All");
    SheetRecord* sheet = FrontSheet({"CLK", "DATA"});
    const Point u9Pin{86, 100};
    SheetComponent* u9 = sheet_fixture::AddComponent(sheet, 9, u9Pin, "GATE");
    AppendSheetElement(NewNodeElement(u9Pin, Point{86, 90}, 1, 1, 0, 1, 0, false), &u9->firstElement, &u9->lastElement);
    sheet_fixture::AddText(sheet, kTextRefDes, "U9", 9);
    const std::string before = sheet_fixture::WriteSheetBytes(sheet);
    presenter_.ExpectDialog(1007)
        .Type(6, "CLK")
        .Type(7, "CLOCK")
        .Hit(1)
        .ExpectText(9, "U1")
        .Hit(refused)
        .ExpectText(8, kQuickStubBlocked)
        .Inspect([&](DialogRef) {
          EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet), before), "same");
          EXPECT_FALSE(SheetIsModified(sheet));
        })
        .Erase(6)
        .Type(6, "DATA")
        .Hit(1)
        .ExpectText(9, "U2")
        .Hit(3)
        .ExpectText(8, "")
        .Hit(2);
    EXPECT_EQ(DoMenuCommandId(nullptr, 811), 1);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    std::vector<std::string> nets;
    for (SheetNet* net = sheet->firstNet; net; net = net->next) {
      Str255 name;
      GetSheetNetName(net, sheet->namePool, name);
      std::string pins;
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        if (IsPinNode(node)) pins += " U" + std::to_string(node->componentId);
      nets.push_back(PStrToString(name) + pins);
    }
    EXPECT_EQ(nets, std::vector<std::string>{"CLOCK U2"});
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  }
}

}  // namespace
