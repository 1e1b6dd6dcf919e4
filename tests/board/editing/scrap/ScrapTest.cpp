// Cut, copy, paste and delete through the Edit menu of a design window: what
// lands where, what the nets keep, and what a cut that runs out of memory
// leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/editing/commands/MenuRules.h"
#include "board/editing/commands/ScrapCommands.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Testing.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Scrap.h"
#include "suite/dialogs/CommonDialogs.h"
#include "tests/board/support/BoardGenerator.h"
#include "tests/board/support/DesignSnapshot.h"
#include "tests/board/support/SelectionTestSupport.h"

namespace {

using connectivity_check::LinkPath;
using connectivity_check::P;
using connectivity_check::TraceNumbers;
using selection_test::Pt;

using design_snapshot::Name;
using design_snapshot::Snapshot;

Handle FindDevice(DesignRecord* g, const std::string& reference, int nth = 1) {
  for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    Str255 ref;
    GetNameEntryPString(HandleAs<DesignObject>(h)->refDes, g->labelPool, ref);
    if (Name(ref) == reference && --nth == 0) return h;
  }
  return 0;
}

class ScrapTest : public selection_test::SelectionWindowTest {
 protected:
  // The first trace of net n1 made current and copied.
  void CopyFirstTraceOfN1() {
    NetState(design_)->currentNet = board_.n1;
    int32_t l = 0;
    NextUsedElement(GetNet(design_->netStore, board_.n1)->links, &l, nullptr);
    NetState(design_)->currentLink = l;
    Command(kCopyInternalCommand);
  }
  void SetUp() override {
    SelectionWindowTest::SetUp();
    ASSERT_TRUE(NewScrapDocument());
    SetCommandHandler(DoMenuCommand);
    gRememberedScrapCount = -1;
    gDesignDefaults->relabelAfterPaste = 0;
  }
  void TearDown() override {
    SetCommandHandler(nullptr);
    SelectionWindowTest::TearDown();
  }

  void Command(uint16_t id, DesignRecord* design = nullptr) {
    design = design ? design : design_;
    SelectWindow(WindowOf(design));
    gCurrentDesign = design;
    DoMenuCommandId(WindowOf(design), id);
    Redraw();
  }
  // Runs the command with the allocation after `after` others failing; false
  // when the command made fewer allocations than that (it ran without a failure).
  bool CommandFailingAt(uint16_t id, int32_t after) {
    testing_platform::FailingAllocation fail(after);
    Command(id);
    // Still armed: the command made fewer allocations than that.
    for (int32_t k = 0; k <= after; ++k)
      if (platform_testing_hooks::AllocationShouldFail()) return false;
    return true;
  }
  // The traces of every net.
  int TraceCount() const {
    int count = 0;
    int32_t k = 0;
    void* q = nullptr;
    while (NextUsedElement(design_->netStore, &k, &q)) count += CountElements(static_cast<NetRecord*>(q)->links);
    return count;
  }
  void WithKey(int16_t key, const std::function<void()>& f) {
    UserKeyState(key, true);
    f();
    UserKeyState(key, false);
  }
  void SelectAll() { Command(kSelectAllCommand); }
  ScrapDocument* Scrap() { return ScrapOf(gScrapDocument); }
  int ScrapObjects() {
    int n = 0;
    for (Handle h = Scrap()->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) ++n;
    return n;
  }
  int ScrapNets() { return Scrap()->netStore ? CountElements(Scrap()->netStore) - 1 : 0; }
};

TEST_F(ScrapTest, CutThenPasteBringsEverythingBackToItsPlaceAndASecondPasteSteps500) {
  const std::string before = Snapshot(design_);
  SelectAll();
  Command(kEditCutCommand);
  EXPECT_EQ(CountObjects(design_), 0);
  EXPECT_EQ(design_->textListHead, nullptr);
  EXPECT_EQ(CountElements(design_->netStore), 1);  // the placeholder alone
  EXPECT_EQ(Problems(), "");
  EXPECT_EQ(ScrapObjects(), 3);
  EXPECT_EQ(ScrapNets(), 3);

  Command(kPasteNormalCommand);
  EXPECT_EQ(Snapshot(design_), before);
  EXPECT_EQ(Problems(), "");
  EXPECT_EQ(Edit()->selectedCount, 4);  // three devices and the note

  // The second paste lands 500 right and 500 down, with nets of new names.
  Command(kPasteNormalCommand);
  EXPECT_EQ(CountObjects(design_), 6);
  Handle second = FindDevice(design_, "U1", 2);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(P(Datum(second)), P(Pt(1500, 1500)));
  EXPECT_EQ(Problems(), "");
  // Every pad of a pasted device sits on a pin of a net of its own copy.
  for (Handle h = design_->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    for (int32_t e = 1; e <= 2; ++e) {
      const DesignElement* pad = ObjectElement(h, e);
      NetRecord* net = GetNet(design_->netStore, pad->net);
      ASSERT_NE(net, nullptr);
      const TieRecord* tie = GetNetTie(pad->tie, net);
      ASSERT_NE(tie, nullptr);
      EXPECT_EQ(Handle(tie->object), h);
      EXPECT_EQ(P(tie->point), P(pad->point));
    }
}

TEST_F(ScrapTest, CopyOfOneDeviceTakesNetsOnlyWithCtrlAndPastesStepped) {
  Click(Pt(1000, 1000));  // U1
  ASSERT_TRUE(Selected(board_.u1));
  Command(kCopyInternalCommand);
  EXPECT_EQ(ScrapObjects(), 1);
  EXPECT_EQ(ScrapNets(), 0);
  WithKey(kVKControl, [&] { Command(kCopyInternalCommand); });
  EXPECT_EQ(ScrapObjects(), 1);
  // N1 and N2 come along; their pins on other devices became vias, which the
  // check takes away, leaving the traces with free ends.
  EXPECT_EQ(ScrapNets(), 2);
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(Scrap()->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      EXPECT_EQ(tie->kind, kTiePin) << Name(net->name);
    }
  }
  const std::string designBefore = Snapshot(design_);
  Command(kPasteNormalCommand);
  Handle copy = FindDevice(design_, "U1", 2);
  ASSERT_NE(copy, 0u);
  // The copy's origin is the snapped top-left corner of the selection.
  const Rect sel = Scrap()->bounds;
  EXPECT_EQ(sel.top, 0);
  EXPECT_EQ(P(Datum(copy)), P(Pt(Datum(board_.u1).v + 500, Datum(board_.u1).h + 500)));
  EXPECT_EQ(Problems(), "");
  // The original is untouched by the copy.
  EXPECT_EQ(P(Datum(board_.u1)), P(Pt(1000, 1000)));
  (void)designBefore;
}

TEST_F(ScrapTest, APasteAfterASelectionClickPutsTheOriginOnTheSnappedClickPoint) {
  design_->snapToGridFlag = 1;
  Click(Pt(1000, 1000));
  Command(kCopyInternalCommand);
  // The copy's origin: the selection's top-left corner on the place grid.
  const Point origin = Scrap()->referencePoint;
  EXPECT_EQ(origin.v % 50, 0);
  EXPECT_EQ(origin.h % 50, 0);
  Click(Pt(5010, 6020));  // empty board: the new reference point
  Command(kPasteNormalCommand);
  Handle copy = FindDevice(design_, "U1", 2);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(P(Datum(copy)), P(Pt(1000 + 5000 - origin.v, 1000 + 6000 - origin.h)));
  // Without a click in between the next paste steps from there.
  Command(kPasteNormalCommand);
  Handle third = FindDevice(design_, "U1", 3);
  ASSERT_NE(third, 0u);
  EXPECT_EQ(P(Datum(third)), P(Pt(1500 + 5000 - origin.v, 1500 + 6000 - origin.h)));
}

TEST_F(ScrapTest, CopyBetweenTwoDesignsKeepsTheConnections) {
  // U1 and U2 with the net between them (N1), and the halves of N2, N3.
  Drag(Pt(850, 850), Pt(1150, 2150));
  ASSERT_TRUE(Selected(board_.u1));
  ASSERT_TRUE(Selected(board_.u2));
  Command(kCopyInternalCommand);
  DesignRecord* other = NewDesignWindow(10, editing_test::Box(100, 100, 700, 600));
  std::memset(other->visibleLayers, 0xFF, 4);
  other->placeGridStep = 50;
  gCurrentDesign = other;
  Command(kPasteNormalCommand, other);
  EXPECT_EQ(CountObjects(other), 2);
  NetRecord* n1 = nullptr;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(other->netStore, &n, &p))
    if (Name(static_cast<NetRecord*>(p)->name) == "N1") n1 = static_cast<NetRecord*>(p);
  ASSERT_NE(n1, nullptr);
  Handle u1 = FindDevice(other, "U1"), u2 = FindDevice(other, "U2");
  ASSERT_TRUE(u1 && u2);
  EXPECT_EQ(GetNet(other->netStore, ObjectElement(u1, 2)->net), n1);
  EXPECT_EQ(GetNet(other->netStore, ObjectElement(u2, 1)->net), n1);
  EXPECT_EQ(CountElements(n1->links), 2);  // one trace and the placeholder
  gCurrentDesign = other;
  EXPECT_EQ(connectivity_check::ConnectivityProblems(other), "");
  EXPECT_EQ(Problems(), "");
}

TEST_F(ScrapTest, CutWithCtrlLeavesTheTracesAndWithoutItTakesThem) {
  Click(Pt(1000, 1000));  // U1 alone
  WithKey(kVKControl, [&] { Command(kEditCutCommand); });
  EXPECT_EQ(FindDevice(design_, "U1"), 0u);
  EXPECT_EQ(Problems(connectivity_check::kPinsKept), "");
  // N1's trace keeps its corners and ends where U1's pin was; N1 keeps U2's
  // pin under its own name.
  const NetRecord* n1 = GetNet(design_->netStore, board_.n1);
  ASSERT_NE(n1, nullptr);
  EXPECT_EQ(Name(n1->name), "N1");
  EXPECT_EQ(Pad(board_.u2, 1).net, board_.n1);
  int32_t l = 0;
  void* q = nullptr;
  ASSERT_TRUE(NextUsedElement(n1->links, &l, &q));
  const std::string path = LinkPath(static_cast<LinkRecord*>(q));
  EXPECT_NE(path.find("1300,1100 1300,2000"), std::string::npos) << path;
  EXPECT_NE(path.find("1000,1100"), std::string::npos) << path;

  // Cut U2 without Ctrl: its traces go with it (N1 and N3 lose them).
  Click(Pt(1000, 2000));
  ASSERT_TRUE(Selected(board_.u2));
  Command(kEditCutCommand);
  EXPECT_EQ(Problems(connectivity_check::kPinsKept), "");
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(design_->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    while (NextUsedElement(net->ties, &t, &q))
      EXPECT_NE(P(static_cast<TieRecord*>(q)->point), P(Pt(1000, 2000))) << Name(net->name);
  }
}

TEST_F(ScrapTest, ThePasteItemIsTitledByWhatTheScrapHolds) {
  auto title = [&]() {
    Str255 text{0};
    MenuAdjustRecord r{};
    r.itemText = text;
    r.command = kPasteNormalCommand;
    r.enabled = 1;
    AdjustEditMenu(kDesignWindowKind, &r, true);
    return Name(text);
  };
  auto outlineEnabled = [&]() {
    MenuAdjustRecord r{};
    r.command = kPasteAsOutlineCommand;
    r.enabled = 1;
    AdjustEditMenu(kDesignWindowKind, &r, true);
    return r.enabled != 0;
  };
  Click(Pt(1000, 1000));
  Command(kCopyInternalCommand);
  EXPECT_EQ(title(), "Paste");
  SelectAll();
  Command(kCopyInternalCommand);
  EXPECT_EQ(title(), "Paste Circuit");
  EXPECT_TRUE(outlineEnabled());
  CopyFirstTraceOfN1();
  EXPECT_EQ(title(), "Paste Trace Path");
  EXPECT_FALSE(outlineEnabled());
  // Another program's copy: the board editor's scrap is not offered.
  PutScrapPicture("", "x");
  EXPECT_EQ(title(), "Paste External Data");
  const int objects = CountObjects(design_);
  Command(kPasteNormalCommand);
  EXPECT_EQ(CountObjects(design_), objects);
}

TEST_F(ScrapTest, APastedTraceStartsOnThePinAtTheReferencePoint) {
  CopyFirstTraceOfN1();
  // A click on U3's second pad: the trace starts there.
  Click(Pt(3000, 1100));
  NetState(design_)->currentNet = NetState(design_)->currentLink = 0;
  Command(kPasteNormalCommand);
  const NetRecord* n3 = GetNet(design_->netStore, board_.n3);
  ASSERT_NE(n3, nullptr);
  std::vector<std::string> paths;
  int32_t k = 0;
  void* q = nullptr;
  while (NextUsedElement(n3->links, &k, &q)) paths.push_back(LinkPath(static_cast<LinkRecord*>(q)));
  EXPECT_NE(std::find(paths.begin(), paths.end(), "3000,1100 3300,1100 3300,2000 3000,2000"), paths.end())
      << ::testing::PrintToString(paths);
  // A point where nothing lies is refused with its coordinates.
  Click(Pt(6000, 7000));
  NetState(design_)->currentNet = NetState(design_)->currentLink = 0;
  Command(kPasteNormalCommand);
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_NE(presenter_.Messages().back().request.text.find("This is not a valid start point for the trace!"),
            std::string::npos);
  EXPECT_EQ(Problems(), "");
}

// A copied trace (U1.2 to U2.1: 900 to the right through two corners) pasted
// at a pin with no net, or at a point inside another trace: it joins what
// lies at its other end, or stays in progress from there.
TEST_F(ScrapTest, APastedTraceJoinsWhatItsEndsLandOnOrStaysInProgress) {
  // U4 and U5 have no nets; U5's first pad lies 900 right of U4's.
  const Handle u4 = selection_fixture::AddDevice(design_, 4, "U4", Pt(4000, 1000));
  const Handle u5 = selection_fixture::AddDevice(design_, 5, "U5", Pt(4000, 1900));
  CopyFirstTraceOfN1();
  struct Case {
    const char* name;
    Point start;
    bool finished;   // the end landed on a pin
    Point traceEnd;  // where a trace left in progress goes on
  };
  // The last one leaves a net of one pin and a trace in progress: a fragment
  // until the trace tool ends it, so the net check is not asked after it.
  const std::vector<Case> cases = {
      {"between two unconnected pins", Pt(4000, 1000), true, Pt(0, 0)},
      {"from the middle of trace N3 to nothing", Pt(2000, 1500), false, Pt(2000, 2400)},
      {"from a pin with no net to nothing", Pt(4000, 2000), false, Pt(4000, 2900)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(c.start);
    NetState(design_)->currentNet = NetState(design_)->currentLink = 0;
    Edit()->traceInProgress = 0;
    Command(kPasteNormalCommand);
    EXPECT_EQ(Edit()->traceInProgress, c.finished ? 0 : 1);
    if (!c.finished) {
      EXPECT_EQ(P(Edit()->traceStart), P(c.traceEnd));
      const int32_t net = NetState(design_)->currentNet;
      ASSERT_GT(net, 0);
      // The start lies on the trace's net: a tie there.
      bool tied = false;
      int32_t t = 0;
      void* q = nullptr;
      while (NextUsedElement(GetNet(design_->netStore, net)->ties, &t, &q))
        tied = tied || P(static_cast<TieRecord*>(q)->point) == P(c.start);
      EXPECT_TRUE(tied);
      Edit()->traceInProgress = 0;
    }
    if (&c != &cases.back()) {
      EXPECT_EQ(Problems(), "");
    }
  }
  // U4.1 and U5.1 are one net now, with a name of its own.
  const int32_t joined = Pad(u4, 1).net;
  ASSERT_GT(joined, 0);
  EXPECT_EQ(Pad(u5, 1).net, joined);
  const NetRecord* net = GetNet(design_->netStore, joined);
  ASSERT_NE(net, nullptr);
  EXPECT_GT(net->name[0], 0);
  EXPECT_NE(net->name[1], '?');
  // The trace from the middle of N3 left N3 whole, on one net.
  EXPECT_GT(Pad(board_.u2, 2).net, 0);
  EXPECT_EQ(Pad(board_.u2, 2).net, Pad(board_.u3, 2).net);
}

TEST_F(ScrapTest, DeleteRemovesTheSelectionAndLeavesTheScrapAsItWas) {
  Click(Pt(1000, 1000));
  Command(kCopyInternalCommand);
  Click(Pt(1000, 2000));  // U2
  ASSERT_TRUE(Selected(board_.u2));
  Command(kEditDeleteCommand);
  EXPECT_EQ(FindDevice(design_, "U2"), 0u);
  EXPECT_EQ(Problems(connectivity_check::kPinsKept), "");
  // The scrap still holds the copy of U1.
  ASSERT_EQ(ScrapObjects(), 1);
  Str255 ref;
  GetNameEntryPString(HandleAs<DesignObject>(Scrap()->objectListHead)->refDes, Scrap()->labelPool, ref);
  EXPECT_EQ(Name(ref), "U1");
  EXPECT_TRUE(BitTst(design_->designFlags, 0));  // changed
}

TEST_F(ScrapTest, PastedTracesTakeNewNumbersFromTheDesignsPool) {
  SelectAll();
  Command(kCopyInternalCommand);
  Command(kPasteNormalCommand);
  Command(kPasteNormalCommand);
  std::set<int16_t> numbers;
  int links = 0;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(design_->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t l = 0;
    void* q = nullptr;
    while (NextUsedElement(net->links, &l, &q)) {
      const auto* link = static_cast<LinkRecord*>(q);
      ++links;
      EXPECT_GT(link->reference, 0);
      EXPECT_TRUE(BitArrayTest(design_->linkNumberPool, link->reference - 1));
      numbers.insert(link->reference);
    }
  }
  EXPECT_EQ(links, 9);
  EXPECT_EQ(numbers.size(), 9u);
  // The scrap keeps its own marks: negated numbers, never the pool's.
  n = 0;
  while (NextUsedElement(Scrap()->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t l = 0;
    void* q = nullptr;
    while (NextUsedElement(net->links, &l, &q)) EXPECT_LT(static_cast<LinkRecord*>(q)->reference, 0);
  }
}

TEST_F(ScrapTest, APastedDeviceWhoseReferenceExistsIsRelabelledWithItsNumber) {
  gDesignDefaults->relabelAfterPaste = 1;
  Click(Pt(1000, 1000));
  Command(kCopyInternalCommand);
  Command(kPasteNormalCommand);
  Handle copy = design_->objectListTail;
  const int16_t number = HandleAs<DesignObject>(copy)->number;
  EXPECT_EQ(number, 4);
  Str255 ref;
  GetNameEntryPString(HandleAs<DesignObject>(copy)->refDes, design_->labelPool, ref);
  EXPECT_EQ(Name(ref), "#4");
  // Its visible reference text shows the label.
  int shown = 0;
  for (TextRecord* t = design_->textListHead; t; t = t->next) {
    if (t->stored.pinNode != kTextRefDes || t->stored.objectIndex != number) continue;
    Str255 text;
    GetTextString(t, design_->labelPool, text);
    EXPECT_EQ(Name(text), "#4");
    ++shown;
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(FindDevice(design_, "U1"), board_.u1);
}

TEST_F(ScrapTest, ACutThatRunsOutOfMemoryLeavesTheDesignAsItWasAtEveryAllocation) {
  const std::string before = Snapshot(design_);
  int refused = 0, done = 0;
  for (int32_t after = 0;; ++after) {
    ASSERT_LT(after, 5000) << "the cut never ran to its end";
    SelectAll();
    const size_t messages = presenter_.Messages().size();
    if (!CommandFailingAt(kEditCutCommand, after)) {
      // The last round ran without a failure: the cut completed.
      EXPECT_EQ(CountObjects(design_), 0);
      break;
    }
    if (CountObjects(design_) == 3) {
      ++refused;
      EXPECT_EQ(Snapshot(design_), before) << "failing allocation " << after;
      ASSERT_GT(presenter_.Messages().size(), messages);
      EXPECT_EQ(presenter_.Messages().back().request.text, kCutFailedMessage);
      for (size_t m = messages; m < presenter_.Messages().size(); ++m)
        EXPECT_EQ(presenter_.Messages()[m].request.text.find("error code"), std::string::npos)
            << "the cause in words: " << presenter_.Messages()[m].request.text;
      EXPECT_EQ(ScrapObjects(), 0);
    } else {
      // A failure after the copy was complete: the cut is whole and sound.
      ++done;
      EXPECT_EQ(CountObjects(design_), 0) << "failing allocation " << after;
      EXPECT_EQ(ScrapObjects(), 3) << "failing allocation " << after;
      EXPECT_EQ(Problems(), "") << "failing allocation " << after;
      Command(kPasteNormalCommand);
      EXPECT_EQ(Snapshot(design_), before) << "failing allocation " << after;
    }
    EXPECT_EQ(Problems(), "") << "failing allocation " << after;
    ResetDesignEditState();
  }
  EXPECT_GT(refused, 10);
}

// A trace pasted while memory runs out either lies in the design or the
// paste says it failed: it never does nothing without a word.
TEST_F(ScrapTest, ATracePasteThatRunsOutOfMemoryIsToldAtEveryAllocation) {
  CopyFirstTraceOfN1();
  int refused = 0;
  for (int32_t after = 0;; ++after) {
    ASSERT_LT(after, 5000) << "the paste never ran to its end";
    Click(Pt(3000, 1100));  // U3's second pad
    NetState(design_)->currentNet = NetState(design_)->currentLink = 0;
    Edit()->traceInProgress = 0;
    const int links = TraceCount();
    const size_t messages = presenter_.Messages().size();
    if (!CommandFailingAt(kPasteNormalCommand, after)) break;
    if (TraceCount() > links) continue;  // laid all the same
    ++refused;
    ASSERT_GT(presenter_.Messages().size(), messages) << "failing allocation " << after;
    EXPECT_EQ(presenter_.Messages().back().request.text, kPasteFailedMessage) << "failing allocation " << after;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(ScrapTest, CopyingTheCurrentTraceTakesItAloneAnchoredAtItsLeftEnd) {
  CopyFirstTraceOfN1();
  ASSERT_EQ(Scrap()->hasTrace, 1);
  EXPECT_EQ(ScrapObjects(), 0);
  // U1.2 (1000, 1100) is its left end: (1000, 1100) -> (1300, 1100) ->
  // (1300, 2000) -> (1000, 2000).
  EXPECT_EQ(LinkPath(&Scrap()->copiedTrace), "0,0 300,0 300,900 0,900");
}

// A generated board (pads of many kinds, vias, thermal reliefs on a plane
// net, rat lines, texts) cut whole and pasted back comes back as it was.
class GeneratedBoardScrapTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    design_ = NewDesignWindow(10);
    board_generator::Options options;
    options.elements = 3000;
    ASSERT_TRUE(board_generator::GenerateBoard(design_, options));
    gCurrentDesign = design_;
    InstallSelectionCommands();
    ASSERT_TRUE(NewScrapDocument());
    SetCommandHandler(DoMenuCommand);
    gDesignDefaults->relabelAfterPaste = 0;
  }
  void TearDown() override {
    SetCommandHandler(nullptr);
    EditingTest::TearDown();
  }
  void Command(uint16_t id) {
    gCurrentDesign = design_;
    DoMenuCommandId(WindowOf(design_), id);
  }
  DesignRecord* design_ = nullptr;
};

TEST_F(GeneratedBoardScrapTest, CutAndPasteOfTheWholeBoardGivesItBack) {
  gCurrentDesign = design_;
  ASSERT_EQ(connectivity_check::ConnectivityProblems(design_), "");
  const std::string before = Snapshot(design_);
  Command(kSelectAllCommand);
  Command(kEditCutCommand);
  EXPECT_EQ(design_->objectListHead, 0u);
  Command(kPasteNormalCommand);
  EXPECT_EQ(Snapshot(design_), before);
  gCurrentDesign = design_;
  EXPECT_EQ(connectivity_check::ConnectivityProblems(design_), "");
}

TEST_F(GeneratedBoardScrapTest, ACopyPastedBesideTheBoardIsWholeAndConnected) {
  const std::string before = Snapshot(design_);
  Command(kSelectAllCommand);
  Command(kCopyInternalCommand);
  DesignRecord* other = NewDesignWindow(10, editing_test::Box(100, 100, 700, 600));
  std::memset(other->visibleLayers, 0xFF, 4);
  std::memcpy(other->layerAttributes, design_->layerAttributes, sizeof other->layerAttributes);
  std::memcpy(other->dataLayerNames, design_->dataLayerNames, sizeof other->dataLayerNames);
  // The next paste steps 500 from the reference point: from there it lands
  // where it was copied from.
  ScrapDocument* scrap = ScrapOf(gScrapDocument);
  scrap->referencePoint = Pt(scrap->referencePoint.v - 500, scrap->referencePoint.h - 500);
  other->snapToGridFlag = 0;
  gCurrentDesign = other;
  DoMenuCommandId(WindowOf(other), kPasteWithoutRemapCommand);
  EXPECT_EQ(Snapshot(other), before);
  gCurrentDesign = other;
  EXPECT_EQ(connectivity_check::ConnectivityProblems(other), "");
}

// A generated board of that many elements in the design, made current.
board_generator::Summary GenerateCurrentBoard(DesignRecord* design, int32_t elements) {
  board_generator::Options options;
  options.elements = elements;
  board_generator::Summary summary;
  EXPECT_TRUE(board_generator::GenerateBoard(design, options, &summary));
  gCurrentDesign = design;
  return summary;
}

// What a rubber band over the rectangle selects, on every layer.
void SelectInBand(DesignRecord* design, const Rect& band) {
  gClickCtrl = gClickShift = 0;
  gAllLayersClick = 1;
  SelectionContext context = NewSelectionContext(design, Point{band.top, band.left});
  EditFields(design)->selectionBounds = band;
  SelectObjectsInBand(&context);
}

// The records of the nets' stores walked by a Select All and a Delete of a
// whole generated board with its traces, at 1,500 and 6,000 elements: its
// plane net (GND) grows with the board, and each of its ties leaving the net
// must not walk all the net's links (at most five times the walks for four
// times the board).
class BoardDeleteWorkTest : public editing_test::EditingTest {
 protected:
  uint64_t DeleteWork(int32_t elements, bool removeTraces = true) {
    DesignRecord* design = NewDesignWindow(10);
    board_generator::Options options;
    options.elements = elements;
    EXPECT_TRUE(board_generator::GenerateBoard(design, options));
    gCurrentDesign = design;
    SelectAllVisible(kDesignWindowKind, 1);
    const uint64_t before = NetRecordsWalked();
    DeleteBoardSelection(kDesignWindowKind, removeTraces);
    const uint64_t walked = NetRecordsWalked() - before;
    EXPECT_EQ(design->objectListHead, 0u);
    gCurrentDesign = design;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design), "");
    return walked;
  }
};

TEST_F(BoardDeleteWorkTest, DeletingAWholeBoardWalksEachLargeNetInWorkThatGrowsWithIt) {
  ASSERT_TRUE(NewScrapDocument());
  const uint64_t small = DeleteWork(1500);
  const uint64_t large = DeleteWork(6000);
  EXPECT_LE(large, 5 * small + 64) << small << " and " << large << " records walked";
}

// With Ctrl held every tie inside becomes a via and the traces stay: the
// check after each net's split connects the cleared trace ends to the vias
// again and joins the traces at each via between two of them, all in the
// plane net's one check.
TEST_F(BoardDeleteWorkTest, DeletingAWholeBoardKeepingTracesChecksEachNetInWorkThatGrowsWithIt) {
  ASSERT_TRUE(NewScrapDocument());
  const uint64_t small = DeleteWork(1500, false);
  const uint64_t large = DeleteWork(6000, false);
  EXPECT_LE(large, 5 * small + 64) << small << " and " << large << " records walked";
}

// The bytes of a record, in hex.
template <typename Record>
std::string Hex(const Record& record) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t k = 0; k < sizeof record; ++k) {
    const uint8_t b = reinterpret_cast<const uint8_t*>(&record)[k];
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Every net's content, whatever slots its ties and links take in their
// stores: its slot, name and flags; its ties in slot order (a pin by its
// object's number and element, and whether the pad names the tie back); its
// links in slot order with their corners and their ends as positions in that
// order of the ties. The scratch values of the searches are left out.
std::string NetContents(DesignRecord* design) {
  std::string out;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(design->netStore, &n, &p)) {
    const auto* net = static_cast<const NetRecord*>(p);
    NetRecord record = *net;
    record.ownIndex = 0;
    record.ties = record.links = 0;
    out += "net " + std::to_string(n) + " " + Hex(record) + "\n";
    std::map<uint32_t, int32_t> position;
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      TieRecord tie = *static_cast<const TieRecord*>(q);
      const int32_t at = int32_t(position.size()) + 1;
      position[uint32_t(t)] = at;
      std::string pin;
      if (tie.kind == kTiePin) {
        const DesignElement* pad = ObjectElement(Handle(tie.object), int32_t(tie.element));
        pin = IsValidHandle(Handle(tie.object))
                  ? " of " + std::to_string(HandleAs<DesignObject>(Handle(tie.object))->number)
                  : " of none";
        pin += pad && pad->net == n && pad->tie == t ? " named back" : " astray";
      }
      tie.ownIndex = tie.tempReference = tie.object = 0;
      tie.workValues[0] = tie.workValues[1] = 0;
      out += " tie " + Hex(tie) + pin + "\n";
    }
    int32_t l = 0;
    while (NextUsedElement(net->links, &l, &q)) {
      LinkRecord link = *static_cast<const LinkRecord*>(q);
      std::string corners;
      for (int32_t k = 0; k < LinkCornerCount(&link); ++k) corners += " " + Hex(LinkCorners(&link)[k]);
      auto end = [&](uint32_t tie) { return position.count(tie) ? position[tie] : 0; };
      out += " link " + std::to_string(end(link.startTie)) + "-" + std::to_string(end(link.endTie));
      link.startTie = link.endTie = link.ownIndex = link.tempReference = 0;
      link.corners = 0;
      link.workValues[0] = link.workValues[1] = 0;
      out += " " + Hex(link) + corners + "\n";
    }
  }
  return out;
}

// A whole generated board cut and pasted back, at 1,500 and 6,000 elements:
// every pasted object's names and every text are interned into the design's
// label pool (which still holds them all) through its index, not a search of
// all the pool's bytes for each (which grew with the square of the board).
TEST_F(BoardDeleteWorkTest, PastingAWholeBoardBackSearchesTheLabelPoolInWorkThatGrowsWithIt) {
  ASSERT_TRUE(NewScrapDocument());
  auto pasteWork = [this](int32_t elements) {
    DesignRecord* design = NewDesignWindow(10);
    board_generator::Options options;
    options.elements = elements;
    EXPECT_TRUE(board_generator::GenerateBoard(design, options));
    gCurrentDesign = design;
    const std::string before = Snapshot(design);
    SelectAllVisible(kDesignWindowKind, 1);
    EXPECT_TRUE(ClearBoardSelection(kDesignWindowKind));
    const uint64_t searched = PoolBytesSearched();
    gCurrentDesign = design;
    PasteBoardScrap(kDesignWindowKind, false, false);
    const uint64_t work = PoolBytesSearched() - searched;
    EXPECT_EQ(Snapshot(design), before);
    return work;
  };
  const uint64_t small = pasteWork(1500);
  const uint64_t large = pasteWork(6000);
  EXPECT_LE(large, 5 * small + 64) << small << " and " << large << " bytes of the label pool searched";
}

// A whole generated board, and a block of its top-left quarter, copied and
// pasted into the same board with the devices relabelled, at 1,500 and 6,000
// elements: every pasted net's name is taken, so each gets a generated one,
// and every pasted device's reference is taken, so each is relabelled. The
// names in use and the devices' reference texts are learnt once per paste,
// not from a walk of every net for each name tried and of every text for
// each device (which grew with the square of the board).
TEST_F(BoardDeleteWorkTest, PastingACopyIntoItsOwnBoardWalksItsNetsAndTextsOnce) {
  ASSERT_TRUE(NewScrapDocument());
  gDesignDefaults->relabelAfterPaste = 1;
  auto pasteWork = [this](int32_t elements, bool block) {
    DesignRecord* design = NewDesignWindow(10);
    const Rect board = GenerateCurrentBoard(design, elements).outline;
    if (block) {
      SelectInBand(design, Rect{board.top, board.left, int16_t((board.top + board.bottom) / 2),
                                int16_t((board.left + board.right) / 2)});
    } else {
      SelectAllVisible(kDesignWindowKind, 1);
    }
    EXPECT_TRUE(CopyBoardSelection(kDesignWindowKind, true));
    const uint64_t walked = NetNameRecordsWalked() + RelabelTextRecordsWalked();
    gCurrentDesign = design;
    PasteBoardScrap(kDesignWindowKind, false, false);
    const uint64_t work = NetNameRecordsWalked() + RelabelTextRecordsWalked() - walked;
    gCurrentDesign = design;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design), "");
    CloseDesignWindow(WindowOf(design), true);
    return work;
  };
  for (bool block : {false, true}) {
    const uint64_t small = pasteWork(1500, block);
    const uint64_t large = pasteWork(6000, block);
    EXPECT_LE(large, 5 * small + 64) << (block ? "block: " : "whole board: ") << small << " and " << large
                                     << " nets and texts walked";
  }
}

// Deletes and cuts that keep the traces, of random bands of random generated
// boards (nets falling into several groups, ties joined at vias, fragments
// renamed), write the same design whether the connectivity lookups come from
// the kept indexes or from plain walks of the stores, as every former check
// answered them.
class KeepTracesDeleteTest : public editing_test::EditingTest {
 protected:
  // A board of the seed, of 300 and up to `more` elements more and up to
  // `unrouted` % rat lines (drawn from the seed's sequence), made current,
  // the lookups indexed or not.
  DesignRecord* RandomBoard(uint32_t seed, board_generator::Random* random, int32_t more, int32_t unrouted,
                            bool indexed, board_generator::Summary* made) {
    DesignRecord* design = NewDesignWindow(10);
    board_generator::Options options;
    options.elements = 300 + random->Below(more);
    options.seed = seed;
    options.unroutedPercent = random->Below(unrouted);
    EXPECT_TRUE(board_generator::GenerateBoard(design, options, made));
    gCurrentDesign = design;
    SetNetIndexEnabled(indexed);
    return design;
  }
  // The design's saved bytes after the seed's edits, lookups indexed or not.
  std::string EditedBytes(uint32_t seed, bool indexed) { return SavedAndClosed(EditedDesign(seed, indexed)); }
  DesignRecord* EditedDesign(uint32_t seed, bool indexed) {
    board_generator::Random random(seed);
    board_generator::Summary made;
    DesignRecord* design = RandomBoard(seed, &random, 1200, 20, indexed, &made);
    const Rect board = made.outline;
    const int32_t height = board.bottom - board.top, width = board.right - board.left;
    for (int edit = 0, edits = 1 + random.Below(3); edit < edits; ++edit) {
      gCurrentDesign = design;
      const int16_t top = int16_t(board.top + random.Below(height));
      const int16_t left = int16_t(board.left + random.Below(width));
      const int16_t bottom = int16_t(std::min<int32_t>(board.bottom, top + 1 + random.Below(height / 2 + 1)));
      const int16_t right = int16_t(std::min<int32_t>(board.right, left + 1 + random.Below(width / 2 + 1)));
      gClickCtrl = gClickShift = 0;
      gAllLayersClick = 1;
      SelectionContext context = NewSelectionContext(design, Point{top, left});
      EditFields(design)->selectionBounds = Rect{top, left, bottom, right};
      SelectObjectsInBand(&context);
      if (random.Percent(50)) {
        DeleteBoardSelection(kDesignWindowKind, false);
      } else {
        EditState(design)->cutRemovesTraces = 0;
        ClearBoardSelection(kDesignWindowKind);
        // The scrap's nets were split too: they come back shifted.
        gCurrentDesign = design;
        PasteBoardScrap(kDesignWindowKind, false, false);
      }
    }
    SetNetIndexEnabled(true);
    return design;
  }
  // Nets of random generated boards broken into many groups (every other link
  // between two pins deleted, or links at random) and split, each new net
  // named: the saved design is the same whether the split finds the names in
  // use from an index or from walks of every net.
  std::string SplitBytes(uint32_t seed, bool indexed) { return SavedAndClosed(SplitBoard(seed, indexed, false)); }
  // That board, its nets split into all their groups at once, or (oneAtATime)
  // one group after another, as splits were made before.
  // pinLinksOnly: only links between two pins are deleted (every other one).
  DesignRecord* SplitBoard(uint32_t seed, bool indexed, bool oneAtATime, bool pinLinksOnly = false) {
    board_generator::Random random(seed);
    board_generator::Summary made;
    DesignRecord* design = RandomBoard(seed, &random, 1500, 40, indexed, &made);
    std::vector<int32_t> nets;
    int32_t n = 0;
    while (NextUsedElement(design->netStore, &n, nullptr)) nets.push_back(n);
    for (int32_t index : nets) {
      NetRecord* net = GetNet(design->netStore, index);
      if (!net || !random.Percent(40)) continue;
      if (random.Percent(50) || pinLinksOnly) {
        board_generator::DeleteEveryOtherPinLink(design, index);
      } else {
        std::vector<int32_t> links;
        int32_t l = 0;
        while (NextUsedElement(net->links, &l, nullptr)) links.push_back(l);
        for (int32_t link : links)
          if (random.Percent(30)) DeleteLink(net, link, 0);
      }
      if (oneAtATime)
        SplitOneGroupAtATime(design->netStore, index);
      else
        SplitNetIntoGroups(design->netStore, index, false);
    }
    SetNetIndexEnabled(true);
    return design;
  }
  // The split as it was made before: a group split off the net, then one off
  // the new net, and so on while the new net is not one group.
  static void SplitOneGroupAtATime(ElementArray store, int32_t index) {
    NetIndexKeeping keeping;
    NetNameIndexKeeping names;
    NetRecord* net = GetNet(store, index);
    if (NetIsOneGroup(net, 0)) {
      CheckNet(&net, false, false, false, Rect{0, 0, 0, 0});
      return;
    }
    for (int32_t made = SplitOffNetGroup(store, net, 0, false); made;) {
      NetRecord* part = GetNet(store, made);
      if (NetIsOneGroup(part, 0)) break;
      made = SplitOffNetGroup(store, part, 0, false);
    }
  }
  // The design's saved bytes; the design is closed.
  std::string SavedAndClosed(DesignRecord* design) {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("edited"), &spec);
    gCurrentDesign = design;
    // What differs from run to run: the serial each new design draws, and
    // the master references the pastes made, stamped with the clock.
    design->designSerial = 0;
    DisposeMasterReferenceTable(design->masterReferenceTable);
    design->masterReferenceTable = 0;
    EXPECT_TRUE(SaveDesignFile(design, &spec));
    CloseDesignWindow(WindowOf(design), true);
    return testing_platform::ReadWholeFile(scratch_.File("edited"));
  }
  // Both saves of each of 24 seeds are the same.
  void ExpectSameIndexedOrWalked(const std::function<std::string(uint32_t, bool)>& bytes) {
    for (uint32_t seed = 1; seed <= 24; ++seed) {
      const std::string walked = bytes(seed, false);
      const std::string indexed = bytes(seed, true);
      ASSERT_GT(walked.size(), 1000u);
      EXPECT_TRUE(walked == indexed) << "seed " << seed;
    }
  }
  void TearDown() override {
    SetCommandHandler(nullptr);
    SetNetIndexEnabled(true);
    SetStringPoolIndexingEnabled(true);
    SetPasteIndexesEnabled(true);
    editing_test::EditingTest::TearDown();
  }
  testing_platform::ScratchFolder scratch_;
};

TEST_F(KeepTracesDeleteTest, RandomBandsGiveTheSameDesignIndexedOrWalked) {
  ASSERT_TRUE(NewScrapDocument());
  ExpectSameIndexedOrWalked([this](uint32_t seed, bool indexed) { return EditedBytes(seed, indexed); });
}

TEST_F(KeepTracesDeleteTest, RandomSplitsIntoManyGroupsGiveTheSameDesignIndexedOrWalked) {
  ASSERT_TRUE(NewScrapDocument());
  ExpectSameIndexedOrWalked([this](uint32_t seed, bool indexed) { return SplitBytes(seed, indexed); });
}

// Random bands of random generated boards copied or cut and pasted once or
// twice (stepped), the references of pasted devices made anew or kept: the
// saved design is the same whether the names are interned through the label
// pool's index or by a search of its bytes, as before (a name found inside a
// longer one among them, as "#1" inside "#12"), and whether the paste learns
// the names of the design's nets and the reference texts of its devices from
// its indexes or walks every net and text for each pasted net and device (and
// searches the trace-number pool from the last number taken or from 1).
TEST_F(KeepTracesDeleteTest, RandomPastesSaveTheSameDesignWithTheNamesIndexedOrSearched) {
  ASSERT_TRUE(NewScrapDocument());
  const uint8_t relabel = gDesignDefaults->relabelAfterPaste;
  auto pasted = [&](uint32_t seed, bool indexed) {
    board_generator::Random random(seed);
    board_generator::Summary made;
    DesignRecord* design = RandomBoard(seed, &random, 1200, 20, true, &made);
    SetStringPoolIndexingEnabled(indexed);
    SetPasteIndexesEnabled(indexed);
    gDesignDefaults->relabelAfterPaste = uint8_t(random.Percent(50));
    const Rect board = made.outline;
    const int32_t height = board.bottom - board.top, width = board.right - board.left;
    const int16_t top = int16_t(board.top + random.Below(height));
    const int16_t left = int16_t(board.left + random.Below(width));
    gClickCtrl = gClickShift = 0;
    gAllLayersClick = 1;
    SelectionContext context = NewSelectionContext(design, Point{top, left});
    EditFields(design)->selectionBounds =
        Rect{top, left, int16_t(std::min<int32_t>(board.bottom, top + 1 + random.Below(height))),
             int16_t(std::min<int32_t>(board.right, left + 1 + random.Below(width)))};
    SelectObjectsInBand(&context);
    if (random.Percent(50))
      EXPECT_TRUE(ClearBoardSelection(kDesignWindowKind));
    else
      EXPECT_TRUE(CopyBoardSelection(kDesignWindowKind, true));
    for (int paste = 0, pastes = 1 + random.Below(2); paste < pastes; ++paste) {
      gCurrentDesign = design;
      PasteBoardScrap(kDesignWindowKind, false, false);
    }
    SetStringPoolIndexingEnabled(true);
    SetPasteIndexesEnabled(true);
    gDesignDefaults->relabelAfterPaste = relabel;
    return SavedAndClosed(design);
  };
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const std::string searched = pasted(seed, false);
    const std::string indexed = pasted(seed, true);
    ASSERT_GT(searched.size(), 1000u);
    EXPECT_TRUE(searched == indexed) << "seed " << seed;
  }
}

// The ground plane net of a generated board (its pins joined pin to pin by
// rat lines) with every other rat line deleted falls into a group for each
// pair of pins, each of which keeps its pins: the split names every new net
// after one walk of the nets, not a walk of every net for each name.
TEST_F(KeepTracesDeleteTest, NamingManyNewNetsWalksTheNetsOnce) {
  auto work = [&](int32_t elements, int32_t* made) {
    DesignRecord* design = NewDesignWindow(10);
    board_generator::Options options;
    options.elements = elements;
    board_generator::Summary summary;
    EXPECT_TRUE(board_generator::GenerateBoard(design, options, &summary));
    gCurrentDesign = design;
    EXPECT_GT(board_generator::DeleteEveryOtherPinLink(design, summary.planeNet), 10);
    const int32_t before = CountElements(design->netStore);
    const uint64_t walked = NetNameRecordsWalked();
    SplitNetIntoGroups(design->netStore, summary.planeNet, false);
    *made = CountElements(design->netStore) - before;
    return NetNameRecordsWalked() - walked;
  };
  int32_t fewer = 0, more = 0;
  const uint64_t small = work(1500, &fewer);
  const uint64_t large = work(6000, &more);
  EXPECT_GT(fewer, 20) << "the plane net falls into many groups";
  EXPECT_GT(more, 2 * fewer);
  EXPECT_LE(large, 5 * small + 64) << small << " and " << large << " nets walked for " << fewer << " and " << more
                                   << " new nets";
}

// Nets of random generated boards broken into many groups and split into all
// their groups at once hold what splitting off one group after another made
// of them: the same nets in the same slots with the same names, each with the
// same ties and traces (only the slots of the ties and traces inside each
// new net's stores differ: they are numbered afresh from 1).
TEST_F(KeepTracesDeleteTest, SplittingIntoAllGroupsAtOnceMakesTheNetsOfOneGroupAtATime) {
  ASSERT_TRUE(NewScrapDocument());
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    DesignRecord* atOnce = SplitBoard(seed, true, false, true);
    const std::string made = NetContents(atOnce);
    gCurrentDesign = atOnce;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(atOnce), "") << "seed " << seed;
    CloseDesignWindow(WindowOf(atOnce), true);
    DesignRecord* oneByOne = SplitBoard(seed, true, true, true);
    const std::string former = NetContents(oneByOne);
    CloseDesignWindow(WindowOf(oneByOne), true);
    ASSERT_GT(made.size(), 1000u);
    EXPECT_TRUE(made == former) << "seed " << seed;
  }
}

// The traces that a split moves into the new nets keep their numbers taken in
// the design's pool: a trace drawn afterwards gets a number no trace has.
TEST_F(KeepTracesDeleteTest, ASplitKeepsTheNumbersOfTheTracesItMovesTaken) {
  DesignRecord* design = NewDesignWindow(10);
  const board_generator::Summary summary = GenerateCurrentBoard(design, 1500);
  ASSERT_GT(board_generator::DeleteEveryOtherPinLink(design, summary.planeNet), 10);
  const int32_t before = CountElements(design->netStore);
  SplitNetIntoGroups(design->netStore, summary.planeNet, false);
  EXPECT_GT(CountElements(design->netStore), before + 10);
  const TraceNumbers numbers(design);
  EXPECT_GT(numbers.numbered, 100);
  EXPECT_EQ(numbers.free, 0) << "of " << numbers.numbered << " numbered traces";
  EXPECT_EQ(connectivity_check::ConnectivityProblems(design), "");
}

// One trace that divides the plane net of a generated board, deleted with
// Edit > Delete ("Delete" answered to the question) or taken with Edit > Cut,
// and a band of the board copied or cut (the clipboard's nets are checked
// and split too): every trace that lives on keeps its number taken, no two
// traces hold one, and a trace drawn afterwards takes a number no trace has.
TEST_F(KeepTracesDeleteTest, EveryTraceNumberStaysTakenAndUniqueAfterADeleteCutOrCopy) {
  ASSERT_TRUE(NewScrapDocument());
  InstallSelectionCommands();
  SetCommandHandler(DoMenuCommand);
  gDatabaseHooks.shell.confirmAlert = ConfirmAlert;  // the question as the program asks it
  enum class Edit { deleteTrace, cutTrace, copyBand, cutBand };
  const char* const kEdits[] = {"Delete of a dividing trace", "Cut of a dividing trace", "Copy of a band",
                                "Cut of a band"};
  for (const Edit edit : {Edit::deleteTrace, Edit::cutTrace, Edit::copyBand, Edit::cutBand}) {
    SCOPED_TRACE(kEdits[int(edit)]);
    DesignRecord* design = NewDesignWindow(10);
    const board_generator::Summary summary = GenerateCurrentBoard(design, 1500);
    ASSERT_EQ(TraceNumbers(design).Problems(), "");
    const int32_t nets = CountElements(design->netStore);
    testing_platform::ScriptedPresenter presenter;
    if (edit == Edit::deleteTrace || edit == Edit::cutTrace) {
      // The plane net's first trace whose going divides it.
      NetRecord* plane = GetNet(design->netStore, summary.planeNet);
      int32_t dividing = 0, l = 0;
      while (!dividing && NextUsedElement(plane->links, &l, nullptr))
        if (!NetIsOneGroup(plane, l)) dividing = l;
      ASSERT_NE(dividing, 0);
      SetCurrentNetLink(summary.planeNet, dividing);
      if (edit == Edit::deleteTrace)
        presenter.ExpectDialog(kConfirmDialogId)
            .ExpectText(3, "Deleting this Trace will divide the net into 2 seperate nets!")
            .Hit(1);
    } else {
      const Rect board = summary.outline;
      const int32_t height = board.bottom - board.top;
      SelectInBand(design, Rect{int16_t(board.top + height * 3 / 8), board.left, int16_t(board.top + height * 5 / 8),
                                board.right});
    }
    SelectWindow(WindowOf(design));
    gCurrentDesign = design;
    DoMenuCommandId(WindowOf(design), edit == Edit::deleteTrace ? kEditDeleteCommand
                                      : edit == Edit::copyBand  ? kCopyInternalCommand
                                                                : kEditCutCommand);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
    gCurrentDesign = design;
    if (edit == Edit::deleteTrace || edit == Edit::cutTrace) {
      EXPECT_EQ(CountElements(design->netStore), nets + 1) << "the plane net divided in two";
    }
    EXPECT_EQ(TraceNumbers(design).Problems(), "");
    // A trace drawn next between two pins of the first net that has two.
    std::vector<int32_t> pins;
    int32_t n = 0;
    void* p = nullptr;
    while (pins.size() < 2 && NextUsedElement(design->netStore, &n, &p)) {
      pins.clear();
      int32_t t = 0;
      void* q = nullptr;
      while (pins.size() < 2 && NextUsedElement(static_cast<NetRecord*>(p)->ties, &t, &q))
        if (static_cast<const TieRecord*>(q)->kind == kTiePin) pins.push_back(t);
    }
    ASSERT_EQ(pins.size(), 2u);
    const int32_t drawn = AddNewLink(design->netStore, n, pins[0], pins[1], 10, 1);
    ASSERT_NE(drawn, 0);
    EXPECT_EQ(TraceNumbers(design).Problems(), "")
        << "the trace drawn next took number " << GetNetLink(drawn, GetNet(design->netStore, n))->reference;
    CloseDesignWindow(WindowOf(design), true);
  }
}

// A split that runs out of memory at any allocation leaves every trace in
// one net and every pin named back by its pad: the groups stay in the net
// when they cannot be taken out of it, and no trace is lost.
TEST_F(KeepTracesDeleteTest, ASplitThatRunsOutOfMemoryLosesNoTraceAtEveryAllocation) {
  // The traces of every net by number; false when a number is in two nets.
  auto traces = [](DesignRecord* design, std::set<int32_t>* numbers) {
    bool once = true;
    int32_t n = 0;
    void* p = nullptr;
    while (NextUsedElement(design->netStore, &n, &p)) {
      int32_t l = 0;
      void* q = nullptr;
      while (NextUsedElement(static_cast<NetRecord*>(p)->links, &l, &q))
        once = numbers->insert(static_cast<const LinkRecord*>(q)->reference).second && once;
    }
    return once;
  };
  std::set<int32_t> whole;
  int failed = 0;
  for (int32_t after = -1;; ++after) {
    ASSERT_LT(after, 5000) << "the split never ran to its end";
    DesignRecord* design = NewDesignWindow(10);
    board_generator::Options options;
    options.elements = 250;
    board_generator::Summary summary;
    ASSERT_TRUE(board_generator::GenerateBoard(design, options, &summary));
    gCurrentDesign = design;
    ASSERT_GT(board_generator::DeleteEveryOtherPinLink(design, summary.planeNet), 3);
    // Still armed afterwards: the split made fewer allocations than that.
    bool ran = after < 0;
    {
      std::optional<testing_platform::FailingAllocation> failing;
      if (after >= 0) failing.emplace(after);
      SplitNetIntoGroups(design->netStore, summary.planeNet, false);
      for (int32_t k = 0; after >= 0 && k <= after; ++k)
        if (platform_testing_hooks::AllocationShouldFail()) ran = true;
    }
    std::set<int32_t> numbers;
    EXPECT_TRUE(traces(design, &numbers)) << "a trace in two nets, failing allocation " << after;
    if (after < 0) whole = numbers;
    EXPECT_TRUE(std::includes(numbers.begin(), numbers.end(), whole.begin(), whole.end()))
        << "traces lost, failing allocation " << after;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design), "") << "failing allocation " << after;
    CloseDesignWindow(WindowOf(design), true);
    if (after >= 0 && ran) break;
    failed += after >= 0;
  }
  EXPECT_GT(failed, 5);
}

// A whole generated board copied and pasted into itself, at 1,500 and 6,000
// elements: every pasted trace takes a new number, each from where the last
// one was found, not from a search of the pool from 1 (which grew with the
// square of the traces pasted); the numbers stay unique.
TEST_F(BoardDeleteWorkTest, PastingACopyIntoItsOwnBoardStepsOverEachTraceNumberOnce) {
  ASSERT_TRUE(NewScrapDocument());
  auto pasteWork = [this](int32_t elements) {
    DesignRecord* design = NewDesignWindow(10);
    GenerateCurrentBoard(design, elements);
    SelectAllVisible(kDesignWindowKind, 1);
    EXPECT_TRUE(CopyBoardSelection(kDesignWindowKind, true));
    const uint64_t stepped = LinkNumberSlotsStepped();
    gCurrentDesign = design;
    PasteBoardScrap(kDesignWindowKind, false, false);
    const uint64_t work = LinkNumberSlotsStepped() - stepped;
    gCurrentDesign = design;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design), "");
    EXPECT_EQ(TraceNumbers(design).Problems(), "");
    CloseDesignWindow(WindowOf(design), true);
    return work;
  };
  const uint64_t small = pasteWork(1500);
  const uint64_t large = pasteWork(6000);
  EXPECT_LE(large, 5 * small + 64) << small << " and " << large << " pool slots stepped over";
}

// A band down the middle quarter of a generated board's width deleted,
// without and with Ctrl: the plane net, its pins chained row by row, is cut
// where the band crosses the rows, and the pins on either side are joined
// again by rat lines, the net whole, in work that grows with the net, not
// with the net once per place cut: the records that the nets' checks and
// lookups step through grow at most four times for four times the board
// (about 2.2 and 2.4 times when the rejoining came; a split into a net per
// piece, one piece at a time, grew 6.6 and 4.2 times).
TEST_F(BoardDeleteWorkTest, DeletingABandDownTheBoardRejoinsThePlaneNetInWorkThatGrowsWithIt) {
  ASSERT_TRUE(NewScrapDocument());
  auto work = [&](int32_t elements, bool removeTraces) {
    DesignRecord* design = NewDesignWindow(10);
    board_generator::Options options;
    options.elements = elements;
    board_generator::Summary summary;
    EXPECT_TRUE(board_generator::GenerateBoard(design, options, &summary));
    gCurrentDesign = design;
    const Rect board = summary.outline;
    const int32_t width = board.right - board.left;
    gClickCtrl = gClickShift = 0;
    gAllLayersClick = 1;
    SelectionContext context = NewSelectionContext(design, Point{board.top, board.left});
    EditFields(design)->selectionBounds =
        Rect{board.top, int16_t(board.left + width * 3 / 8), board.bottom, int16_t(board.left + width * 5 / 8)};
    SelectObjectsInBand(&context);
    // The plane net's pins (all, or those of the parts the band leaves).
    auto planePins = [&](bool all) {
      int32_t pins = 0, t = 0;
      void* q = nullptr;
      const NetRecord* plane = GetNet(design->netStore, summary.planeNet);
      while (plane && NextUsedElement(plane->ties, &t, &q)) {
        const auto* tie = static_cast<const TieRecord*>(q);
        if (tie->kind == kTiePin && (all || !BitTst(HandleAs<DesignObject>(Handle(tie->object))->flags, 0))) ++pins;
      }
      return pins;
    };
    const int32_t kept = planePins(false);
    const uint64_t walked = NetRecordsWalked() + CheckedNetRecordsWalked();
    DeleteBoardSelection(kDesignWindowKind, removeTraces);
    const uint64_t work = NetRecordsWalked() + CheckedNetRecordsWalked() - walked;
    gCurrentDesign = design;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design, connectivity_check::kPinsKept), "");
    EXPECT_EQ(planePins(true), kept) << "the plane net keeps every pin of the parts left";
    NetRecord* plane = GetNet(design->netStore, summary.planeNet);
    if (plane) {
      EXPECT_TRUE(NetIsOneGroup(plane, 0)) << "the plane net's pins on both sides of the band are joined";
    }
    CloseDesignWindow(WindowOf(design), true);
    return work;
  };
  for (bool removeTraces : {true, false}) {
    const uint64_t small = work(1500, removeTraces);
    const uint64_t large = work(6000, removeTraces);
    EXPECT_LE(large, 4 * small) << (removeTraces ? "Delete: " : "Ctrl+Delete: ") << small << " and " << large
                                << " records walked";
  }
}

// ---- A part cut and pasted back on a generated board ----------------------------------

// Every net of the design by name: its pins ("<designator>.<element>") and
// its traces (each read from the end that gives the smaller text).
struct NetByName {
  std::set<std::string> pins;
  std::multiset<std::string> traces;
  std::multiset<std::string> vias;  // their points
};
std::map<std::string, NetByName> NetsByName(DesignRecord* design) {
  std::map<std::string, NetByName> nets;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(design->netStore, &n, &p)) {
    const auto* net = static_cast<const NetRecord*>(p);
    NetByName& into = nets[std::string(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net))];
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      const auto* tie = static_cast<const TieRecord*>(q);
      if (tie->kind != kTiePin) {
        into.vias.insert(P(tie->point));
        continue;
      }
      Str255 reference;
      GetNameEntryPString(HandleAs<DesignObject>(Handle(tie->object))->refDes, design->labelPool, reference);
      into.pins.insert(Name(reference) + "." + std::to_string(tie->element));
    }
    int32_t l = 0;
    while (NextUsedElement(net->links, &l, &q)) {
      const auto* link = static_cast<const LinkRecord*>(q);
      if (LinkWorkMarked(link)) continue;
      std::string path = LinkPath(link);
      std::vector<std::string> vertices;
      for (size_t at = 0, next; at <= path.size(); at = next + 1) {
        next = path.find(' ', at);
        if (next == std::string::npos) next = path.size();
        vertices.push_back(path.substr(at, next - at));
      }
      std::string back;
      for (auto v = vertices.rbegin(); v != vertices.rend(); ++v) back += (back.empty() ? "" : " ") + *v;
      into.traces.insert(std::min(path, back));
    }
  }
  return nets;
}

// The part of a generated board of 10,000 elements that has the most pins,
// a ball grid of 256 balls (its inner ground balls on the plane net through
// vias beside them), found and cut as Find selects it (its bounds), and
// pasted back: every pin is back on the net it left, under that net's name
// (the former paste put 124 of its 128 connected pins on nets of new names),
// and every net holds its pins joined. The nets the part held in part keep
// every trace they had; a net whose every pin was the part's went with the
// cut, its copper outside the part too (a net left without a pin goes), and
// comes back whole from the scrap, every trace and via as it was (the
// former cut lost those outside the part, and the paste joined the pins
// they joined by rat lines instead).
TEST_F(BoardDeleteWorkTest, TheLargestPartOfABoardCutAndPastedBackGoesBackOnItsNets) {
  ASSERT_TRUE(NewScrapDocument());
  InstallSelectionCommands();
  SetCommandHandler(DoMenuCommand);
  DesignRecord* design = NewDesignWindow(10);
  board_generator::Options options;
  options.elements = 10000;
  options.nets = 1000;
  ASSERT_TRUE(board_generator::GenerateBoard(design, options));
  Handle part = 0;
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    if (!part || HandleAs<DesignObject>(h)->elementCount > HandleAs<DesignObject>(part)->elementCount) part = h;
  Str255 reference;
  GetNameEntryPString(HandleAs<DesignObject>(part)->refDes, design->labelPool, reference);
  const std::string prefix = Name(reference) + ".";
  const auto before = NetsByName(design);
  BitSet(HandleAs<DesignObject>(part)->flags, 0);
  EditFields(design)->selectionBounds = HandleAs<DesignObject>(part)->bounds;
  EditState(design)->selectedCount = 1;
  gCurrentDesign = design;
  DoMenuCommandId(WindowOf(design), kEditCutCommand);
  gCurrentDesign = design;
  DoMenuCommandId(WindowOf(design), kPasteNormalCommand);
  gCurrentDesign = design;
  const auto after = NetsByName(design);
  int32_t partPins = 0, wholly = 0;
  for (const auto& [name, net] : before) {
    SCOPED_TRACE(name);
    ASSERT_EQ(after.count(name), 1u);
    EXPECT_EQ(after.at(name).pins, net.pins);
    const bool whole = std::all_of(net.pins.begin(), net.pins.end(),
                                   [&](const std::string& pin) { return pin.rfind(prefix, 0) == 0; });
    for (const std::string& pin : net.pins) partPins += pin.rfind(prefix, 0) == 0;
    wholly += whole;
    EXPECT_EQ(after.at(name).traces, net.traces);
    EXPECT_EQ(after.at(name).vias, net.vias);
  }
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(partPins, 128);
  EXPECT_GT(wholly, 0);
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(design->netStore, &n, &p)) EXPECT_TRUE(NetIsOneGroup(static_cast<NetRecord*>(p), 0));
  EXPECT_EQ(connectivity_check::ConnectivityProblems(design, connectivity_check::kPinsKept), "");
  SetCommandHandler(nullptr);
  CloseDesignWindow(WindowOf(design), true);
}

// A band over a generated board's top-left quarter cut and pasted back, at
// 1,500 and 6,000 elements: every piece of a net goes back into the net of
// its name, each such net taken in whole once (merged into, its free trace
// ends joined, checked, its rat lines weighed), not once per piece, and
// every net is as it was, its traces and vias too (the former cut lost the
// copper outside the band that it left joined to no pin, a pin's trace to
// its via, and the paste did not bring it back): the records of the nets'
// stores that the cut and the paste each step through grow at most five
// times for four times the board.
TEST_F(BoardDeleteWorkTest, PastingABandBackIntoItsBoardTakesEachNetInOnce) {
  ASSERT_TRUE(NewScrapDocument());
  uint64_t cut = 0;
  auto work = [this, &cut](int32_t elements) {
    DesignRecord* design = NewDesignWindow(10);
    const Rect board = GenerateCurrentBoard(design, elements).outline;
    const auto before = NetsByName(design);
    SelectInBand(design, Rect{board.top, board.left, int16_t((board.top + board.bottom) / 2),
                              int16_t((board.left + board.right) / 2)});
    const uint64_t start = NetRecordsWalked() + CheckedNetRecordsWalked() + MergedNetRecordsWalked();
    EXPECT_TRUE(ClearBoardSelection(kDesignWindowKind));
    const uint64_t walked = NetRecordsWalked() + CheckedNetRecordsWalked() + MergedNetRecordsWalked();
    cut = walked - start;
    gCurrentDesign = design;
    PasteBoardScrap(kDesignWindowKind, false, false);
    const uint64_t work = NetRecordsWalked() + CheckedNetRecordsWalked() + MergedNetRecordsWalked() - walked;
    gCurrentDesign = design;
    const auto after = NetsByName(design);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, net] : before) {
      EXPECT_EQ(after.count(name) ? after.at(name).pins : std::set<std::string>{}, net.pins) << name;
      EXPECT_EQ(after.count(name) ? after.at(name).traces : std::multiset<std::string>{}, net.traces) << name;
      EXPECT_EQ(after.count(name) ? after.at(name).vias : std::multiset<std::string>{}, net.vias) << name;
    }
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design, connectivity_check::kPinsKept), "");
    CloseDesignWindow(WindowOf(design), true);
    return work;
  };
  const uint64_t small = work(1500), smallCut = cut;
  const uint64_t large = work(6000), largeCut = cut;
  EXPECT_LE(large, 5 * small) << small << " and " << large << " records walked";
  EXPECT_LE(largeCut, 5 * smallCut) << smallCut << " and " << largeCut << " records walked by the cut";
}

}  // namespace

// Pastes stepping 500 right and down reach the last coordinates: a paste
// that would reach past them is refused and says so, instead of bringing
// its contents round to the far negative side of the design (or tearing a
// part across it); a click where it should go pastes there again.
TEST_F(ScrapTest, APasteThatWouldReachPastTheLastCoordinatesIsRefused) {
  Click(Pt(1000, 1000));  // U1
  Command(kCopyInternalCommand);
  int pasted = 0;
  for (int k = 0; k < 80 && presenter_.Messages().empty(); ++k) {
    Command(kPasteNormalCommand);
    if (presenter_.Messages().empty()) ++pasted;
  }
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages().back().request.text, kPasteBeyondEdgeMessage);
  EXPECT_EQ(CountObjects(design_), 3 + pasted);
  EXPECT_GT(pasted, 50);
  for (Handle h = design_->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    const Rect& b = HandleAs<DesignObject>(h)->bounds;
    EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.left <= b.right && b.top <= b.bottom)
        << b.left << "," << b.top << " " << b.right << "," << b.bottom;
  }
  EXPECT_EQ(Problems(), "");
  // The scrap's origin just short of the edge: the part would straddle it.
  Scrap()->referencePoint = Pt(32700, 32700);
  Scrap()->clickedSinceCopy = 1;
  Command(kPasteNormalCommand);
  EXPECT_EQ(presenter_.Messages().size(), 2u);
  EXPECT_EQ(CountObjects(design_), 3 + pasted);
  Click(Pt(1000, 5000));
  Command(kPasteNormalCommand);
  EXPECT_EQ(presenter_.Messages().size(), 2u);
  EXPECT_EQ(CountObjects(design_), 4 + pasted);
  EXPECT_EQ(Problems(), "");
}
