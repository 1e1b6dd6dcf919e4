// Placing footprints as devices (from the internal footprint of channel INT
// and from a library channel) and replacing a device's footprint with its
// connections kept by pin name.
#include <gtest/gtest.h>

#include <set>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/placement/ReplaceFootprint.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/FootprintFixture.h"
#include "tests/board/support/SelectionFixture.h"

namespace {

using connectivity_check::ConnectivityProblems;
using connectivity_check::NetSnapshot;
using editing_test::Pt;
using footprint_test::FootprintTest;
using footprint_test::Pad;

constexpr const char kInternalQuestion[] =
    "Are you sure you want to replace item   (#1)  with current internal library footprint?  If "
    "the pin numbers do not match, some nets may be deleted!";

int16_t gAnswer = 1;
std::vector<std::string> gQuestions;
int16_t AnswerQuestion(ConstStringPtr message, ConstStringPtr, ConstStringPtr) {
  gQuestions.push_back(PStrToString(message));
  return gAnswer;
}

class PlacementTest : public FootprintTest {
 protected:
  void SetUp() override {
    FootprintTest::SetUp();
    g_ = Design(0, 2);
    gHoleSize = 35;
    gLibraryChannelIndex = kChannelInternal;
    gAnswer = 1;
    gQuestions.clear();
    gDatabaseHooks.shell.confirmAlert = AnswerQuestion;
  }
  // The footprint of the tool kind built into channel INT.
  void Generate(int16_t kind) {
    ToolElementKind(g_) = kind;
    Point start = Pt(0, 0), end = Pt(0, 0);
    FreePlacementBuffer();
    ASSERT_TRUE(CreateByTool(&start, &end, kDesignWindowKind, true, false, true, false));
  }
  Handle Place(Point at) {
    EXPECT_EQ(InstantiateFootprint(0, at, true), noErr);
    return LastObject(g_);
  }
  // The device's master reference (read by value: the record is packed).
  static int32_t Master(Handle device) { return int32_t(HandleAs<DesignObject>(device)->serialIndex); }
  std::string RefDes(Handle device) { return Entry(g_, HandleAs<DesignObject>(device)->refDes); }
  std::string Name(Handle device) { return Entry(g_, HandleAs<DesignObject>(device)->name); }
  // The device's reference text ("none" without one).
  std::string ReferenceText(Handle device) {
    for (TextRecord* t = g_->textListHead; t; t = t->next)
      if (t->stored.objectIndex == HandleAs<DesignObject>(device)->number && t->stored.pinNode == kTextRefDes) {
        Str255 s;
        GetTextString(t, g_->labelPool, s);
        return PStrToString(s);
      }
    return "none";
  }
  // The pad of the device whose pin text is the name.
  const DesignElement* PadNamed(Handle device, const std::string& name) {
    const std::vector<DesignElement> e = Elements(device);
    for (size_t i = 0; i < e.size(); ++i)
      if (IsPadKind(e[i].kind) && PinText(g_, device, e[i].pinIndex) == name)
        return ObjectElement(device, int32_t(i + 1));
    return nullptr;
  }
  int32_t ElementIndexNamed(Handle device, const std::string& name) {
    const std::vector<DesignElement> e = Elements(device);
    for (size_t i = 0; i < e.size(); ++i)
      if (IsPadKind(e[i].kind) && PinText(g_, device, e[i].pinIndex) == name) return int32_t(i + 1);
    return 0;
  }
  // A net with a straight trace from a pad of one device to a pad of another.
  int32_t Connect(const char* net, Handle a, const std::string& pinA, Handle b, const std::string& pinB) {
    return selection_fixture::AddNet(g_, net, a, ElementIndexNamed(a, pinA), b, ElementIndexNamed(b, pinB), {});
  }
  TieRecord* TieOf(int32_t net, int32_t index) {
    std::vector<int32_t> ties;
    NetRecord* n = GetNet(g_->netStore, net);
    int32_t t = 0;
    void* p = nullptr;
    while (NextUsedElement(n->ties, &t, &p)) ties.push_back(t);
    return GetNetTie(ties.at(size_t(index)), n);
  }
  void MakeCurrent(Handle device) { EditState(g_)->currentObject = device; }

  DesignRecord* g_ = nullptr;
};

// ---- Placing ----------------------------------------------------------------------------------

TEST_F(PlacementTest, FootprintsOfChannelIntBecomeNumberedDevices) {
  Generate(9);
  const Handle first = Place(Pt(1000, 2000));
  const Handle second = Place(Pt(3000, 2000));
  ASSERT_EQ(CountObjects(g_), 2);
  EXPECT_EQ(RefDes(first), "#1");
  EXPECT_EQ(RefDes(second), "#2");
  EXPECT_EQ(ReferenceText(second), "#2");
  EXPECT_EQ(Name(first), "");  // INT gives no name
  EXPECT_EQ(HandleAs<DesignObject>(second)->datum.v, 3000);
  const std::vector<Pad> pads = Pads(g_, second);
  ASSERT_EQ(pads.size(), 14u);
  EXPECT_EQ(pads[0].h, 2000);
  EXPECT_EQ(pads[0].v, 3000);
  EXPECT_EQ(pads[13].text, "14");
  EXPECT_EQ(pads[7].h, 2300);
  // Each device has its own master reference.
  EXPECT_GT(Master(first), 0);
  EXPECT_NE(Master(first), Master(second));
}

TEST_F(PlacementTest, ALibraryFootprintIsPlacedWithItsEntryName) {
  library_test::TestFootprint footprint(3, 1);
  const std::string path = scratch_.File("parts.plb");
  library_test::WriteLibrary(path, {{"CONN3", &footprint.Get()}});
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  SelectChannelFootprint(1, true);
  FreePlacementBuffer();
  const Handle device = Place(Pt(500, 500));
  ASSERT_NE(device, Handle(0));
  EXPECT_EQ(Name(device), "CONN3");
  EXPECT_EQ(Entry(g_, HandleAs<DesignObject>(device)->footprint), "\\F.CONN3\t\t\t");
  EXPECT_EQ(RefDes(device), "#1");
  const std::vector<DesignElement> e = Elements(device);
  ASSERT_EQ(e.size(), 3u);
  // The footprint's elements stand relative to its origin.
  EXPECT_EQ(e[1].point.h - e[0].point.h, 100);
  EXPECT_EQ(e[0].point.v, e[1].point.v);
}

TEST_F(PlacementTest, WithoutASelectedLibraryFootprintNothingIsPlaced) {
  library_test::WriteNumberedLibrary(scratch_.File("parts.plb"), 2);
  ASSERT_TRUE(OpenOn(kChannelExternal1, scratch_.File("parts.plb")));
  Channel()->selectedEntry = nullptr;
  FreePlacementBuffer();
  EXPECT_EQ(InstantiateFootprint(0, Pt(500, 500), true), noErr);
  EXPECT_EQ(CountObjects(g_), 0);
}

TEST_F(PlacementTest, AFootprintWithoutPadsGetsNoReferenceDesignator) {
  g_->toolLineWidth = 10;
  ToolElementKind(g_) = 8;
  Point start = Pt(0, 0), end = Pt(200, 300);
  ASSERT_TRUE(CreateByTool(&start, &end, kDesignWindowKind, true, false, true, false));
  const Handle device = Place(Pt(1000, 1000));
  EXPECT_EQ(RefDes(device), "");
  EXPECT_EQ(ReferenceText(device), "none");
}

TEST_F(PlacementTest, CancellingTheAttributesDialogLeavesTheDesignAsItWas) {
  Generate(15);
  Place(Pt(1000, 1000));
  const int texts = CountTexts(g_);
  gDesignDefaults->autoRefLabeling = 1;
  gFootprintHooks.editDeviceAttributes = [](DeviceAttributes*) { return false; };
  EXPECT_NE(InstantiateFootprint(0, Pt(2000, 2000), true), noErr);
  EXPECT_EQ(CountObjects(g_), 1);
  EXPECT_EQ(CountTexts(g_), texts);
  // Given, the answers become the device's.
  gFootprintHooks.editDeviceAttributes = [](DeviceAttributes* a) {
    CToPStr("Q7", a->referenceDesignator);
    CToPStr("2N2222", a->value);
    a->valueVisible = 1;
    return true;
  };
  const Handle device = Place(Pt(2000, 2000));
  EXPECT_EQ(RefDes(device), "Q7");
  EXPECT_EQ(ReferenceText(device), "Q7");
  bool value = false;
  for (TextRecord* t = g_->textListHead; t; t = t->next)
    value = value ||
            (t->stored.objectIndex == HandleAs<DesignObject>(device)->number && t->stored.pinNode == kTextAttribute);
  EXPECT_TRUE(value);
}

TEST_F(PlacementTest, APlacementBeyondTheBoardIsRefused) {
  Generate(9);
  EXPECT_NE(InstantiateFootprint(0, Pt(32000, 32000), true), noErr);
  EXPECT_EQ(CountObjects(g_), 0);
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{kPlacementOutOfRangeMessage});
}

// ---- Replacing ----------------------------------------------------------------------------------

// Two dual-in-line devices joined by two nets; the first is current.
class ReplaceTest : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    Generate(9);
    u1_ = Place(Pt(1000, 1000));
    u2_ = Place(Pt(1000, 3000));
    n1_ = Connect("N1", u1_, "1", u2_, "1");
    n2_ = Connect("N2", u1_, "8", u2_, "14");
    ASSERT_EQ(ConnectivityProblems(g_), "");
    MakeCurrent(u1_);
  }
  Handle u1_ = 0, u2_ = 0;
  int32_t n1_ = 0, n2_ = 0;
};

TEST_F(ReplaceTest, PinsOfTheSameNamesKeepTheirConnections) {
  gSoicPinsPerSide = 7;
  gSurfaceMountTool = 1;
  Generate(23);  // a small outline of 14 pins: the same names, other places
  gSurfaceMountTool = 0;
  const int32_t oldMaster = Master(u1_);
  ReplaceFootprint();
  EXPECT_EQ(gQuestions.at(0), kInternalQuestion);
  ASSERT_EQ(CountObjects(g_), 2);
  const Handle fresh = LastObject(g_);
  ASSERT_NE(fresh, u2_);
  EXPECT_EQ(EditState(g_)->currentObject, fresh);
  EXPECT_EQ(RefDes(fresh), "#1");
  EXPECT_EQ(ReferenceText(fresh), "#1");
  EXPECT_EQ(Master(fresh), oldMaster);  // Repair
  EXPECT_EQ(HandleAs<DesignObject>(fresh)->datum.h, 1000);
  // The ties moved to the new pads of their names.
  for (auto [net, pin] : {std::pair{n1_, "1"}, std::pair{n2_, "8"}}) {
    const TieRecord* tie = TieOf(net, 0);
    const DesignElement* pad = PadNamed(fresh, pin);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(tie->kind, kTiePin);
    EXPECT_EQ(Handle(tie->object), fresh);
    EXPECT_EQ(tie->point.h, pad->point.h);
    EXPECT_EQ(tie->point.v, pad->point.v);
    EXPECT_EQ(int32_t(pad->net), net);
  }
  EXPECT_EQ(PadNamed(fresh, "8")->param[1], 0);  // it is the small outline
  EXPECT_EQ(PadNamed(fresh, "8")->point.h, 1000 + 200);
  EXPECT_EQ(ConnectivityProblems(g_), "");
}

TEST_F(ReplaceTest, NewReleasesTheOldMasterReference) {
  Generate(10);
  const int32_t oldMaster = Master(u1_);
  gAnswer = 1;
  // YES to the first question, New to the second.
  gDatabaseHooks.shell.confirmAlert = [](ConstStringPtr m, ConstStringPtr, ConstStringPtr) -> int16_t {
    gQuestions.push_back(PStrToString(m));
    return gQuestions.size() == 1 ? 1 : 0;
  };
  ReplaceFootprint();
  ASSERT_EQ(gQuestions.size(), 2u);
  EXPECT_EQ(gQuestions[1],
            "If this operation was to update or repair the original footprint select REPAIR "
            "otherwise select NEW. ");
  const Handle fresh = LastObject(g_);
  EXPECT_NE(Master(fresh), oldMaster);
  EXPECT_GT(Master(fresh), 0);
  EXPECT_EQ(ConnectivityProblems(g_), "");
}

TEST_F(ReplaceTest, PinsTheNewFootprintLacksBecomeFreeTies) {
  gToLeadCount = 3;
  Generate(15);  // pins 1 to 3 only
  ReplaceFootprint();
  const Handle fresh = LastObject(g_);
  EXPECT_EQ(Handle(TieOf(n1_, 0)->object), fresh);
  const TieRecord* lost = TieOf(n2_, 0);
  EXPECT_EQ(lost->kind, kTieVia);
  EXPECT_EQ(uint32_t(lost->object), 0u);
  // The trace still ends where the old pin was.
  EXPECT_EQ(lost->point.h, 1300);
  EXPECT_EQ(lost->point.v, 1600);
}

TEST_F(ReplaceTest, PinNamesMatchWithoutRegardToCase) {
  // Name the old pin 1 "a1": the EURO connector's "A1" takes its tie.
  for (TextRecord* t = g_->textListHead; t; t = t->next)
    if (t->stored.objectIndex == HandleAs<DesignObject>(u1_)->number && t->stored.pinNode == 1 &&
        TextFlag(t, kTextNodeAttrib)) {
      Str255 s;
      CToPStr("a1", s);
      UpdateTextRecord(t, g_->labelPool, kKeepTextPoint, s);
    }
  gEuroStyle = 1;
  Generate(35);
  ReplaceFootprint();
  const Handle fresh = LastObject(g_);
  const TieRecord* tie = TieOf(n1_, 0);
  ASSERT_EQ(Handle(tie->object), fresh);
  EXPECT_EQ(PinText(g_, fresh, ObjectElement(fresh, int32_t(tie->element))->pinIndex), "A1");
  EXPECT_EQ(TieOf(n2_, 0)->kind, kTieVia);  // no pin "8" on it
}

TEST_F(ReplaceTest, NoToTheQuestionOrNoFootprintChangesNothing) {
  const std::string nets = NetSnapshot(g_);
  gAnswer = 0;
  Generate(23);
  ReplaceFootprint();
  EXPECT_EQ(gQuestions.size(), 1u);
  EXPECT_EQ(LastObject(g_), u2_);
  EXPECT_EQ(NetSnapshot(g_), nets);
  // No internal footprint at all.
  DiscardInternalFootprint();
  FreePlacementBuffer();
  gAnswer = 1;
  ReplaceFootprint();
  EXPECT_EQ(gQuestions.size(), 1u);
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{"New footprint is Unspecified!"});
  EXPECT_EQ(NetSnapshot(g_), nets);
  EXPECT_EQ(CountObjects(g_), 2);
}

// The old device stays until the new one is placed: a placement that fails
// for want of memory leaves the design as it was, and says so.
TEST_F(ReplaceTest, AFailedPlacementLeavesTheOldDevice) {
  gSoicPinsPerSide = 7;
  Generate(23);
  const std::string nets = NetSnapshot(g_);
  const int texts = CountTexts(g_);
  int failed = 0;
  std::set<std::string> told;
  for (int32_t after = 0; after < 200; ++after) {
    DefaultHookAlerts().clear();
    {
      testing_platform::FailingAllocation fail(after);
      ReplaceFootprint();
    }
    if (LastObject(g_) != u2_) break;  // replaced
    ++failed;
    EXPECT_EQ(CountObjects(g_), 2);
    EXPECT_EQ(CountTexts(g_), texts);
    EXPECT_EQ(NetSnapshot(g_), nets) << after;
    EXPECT_EQ(EditState(g_)->currentObject, u1_);
    EXPECT_EQ(DefaultHookAlerts().size(), 1u) << after;
    told.insert(DefaultHookAlerts().begin(), DefaultHookAlerts().end());
  }
  EXPECT_GT(failed, 0);
  // Failing while the new device was being placed (not only while the
  // footprint was being read) was seen and told.
  EXPECT_EQ(told.count("Not enough Memory to perform the operation! The footprint was not "
                       "replaced; the design is as it was."),
            1u)
      << ::testing::PrintToString(told);
  EXPECT_NE(LastObject(g_), u2_);
  EXPECT_EQ(CountObjects(g_), 2);
  EXPECT_EQ(ConnectivityProblems(g_), "");
}

}  // namespace
