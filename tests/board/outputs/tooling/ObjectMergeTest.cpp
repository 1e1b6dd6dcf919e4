// Object merge and layer edits on small designs: the element limit, unique
// pin numbers, the order of the clear shapes, a merge without memory, the
// pin ties, moving devices, traces and texts between layers, and repaired
// element points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/editing/commands/DialogCommands.h"
#include "board/editing/state/EditingState.h"
#include "board/outputs/printing/PrintCommands.h"
#include "board/outputs/tooling/MergeCommand.h"
#include "board/outputs/tooling/ObjectMerge.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "tests/board/outputs/tooling/ToolingTestSupport.h"
#include "tests/board/support/MenuCommandFixture.h"
#include "tests/board/support/NetFixtures.h"

namespace {

// Builds tiny designs by hand, runs a merge or layer edit on them and reads the records back.
// Device and PinText give objects, elements and texts predictable numbers, so an expected result
// can be worked out from the arguments alone; both write into gCurrentDesign, so a design has to
// be open first. The first tests call the merge, layer and repair functions directly. Two later
// fixtures reach the same kind of work through menu commands, and therefore install their handlers
// after the base SetUp and take them away before the base TearDown.
class MergeTest : public ToolingTest {
 protected:
  // An object of n pads on layer 2 whose pin indexes run 1..n (flag bit 15
  // on the elements the predicate picks).
  Handle Device(int16_t number, int n, bool (*clear)(int) = nullptr) {
    Handle h = cad_fixture::AddObject(gCurrentDesign, number, "DEV", "U", "", true);
    // Pool bits count from 0 and object numbers from 1, so number 1 is bit 0. Without this mark
    // the number would still look free to code that draws from the pool.
    BitArraySet(gCurrentDesign->objectNumberPool, number - 1);
    DesignObject* o = Object(h);
    o->elements = NewHandle(n * kElementSize);
    o->elementCount = int16_t(n);
    for (int i = 0; i < n; ++i) {
      // The element is filled in as a local and then stored through a fresh dereference of the
      // handle, so no pointer into the block is held meanwhile.
      DesignElement e;
      SetElement(&e, 60, 30, 0, 0, int16_t(i + 1), clear && clear(i) ? 0x0001 : 0, kRoundPadKind, 2,
                 Point{int16_t(100 * number), int16_t(i)}, Rect{0, int16_t(i), 10, int16_t(i + 10)});
      HandleAs<DesignElement>(Object(h)->elements)[i] = e;
    }
    // Layer sets count bits from the high end, with layer n at bit n - 1: 0x40 is bit 1, which is
    // layer 2, the layer given to the elements above.
    Object(h)->layers[0] = 0x40;
    // The number shifts each device down by 100, so a union of bounds is easy to recognise: device
    // 1 ends at 110 with its top at 100, device 2 at 210.
    Object(h)->bounds = Rect{int16_t(100 * number), 0, int16_t(100 * number + 10), int16_t(n + 10)};
    return h;
  }
  // Adds a text at the tail of the list and returns that record. The pin ends up in stored.pinNode
  // and the owner in stored.objectIndex, the two fields a merge may rewrite; pinNumberText sets or
  // clears the attribute that decides whether a text follows its pin.
  TextRecord* PinText(int16_t owner, int16_t pin, bool pinNumberText = true) {
    cad_fixture::AddText(gCurrentDesign, "T", pin, owner, {});
    TextRecord* t = gCurrentDesign->textListTail;
    SetTextFlag(t, kTextNodeAttrib, pinNumberText);
    return t;
  }
};

TEST_F(MergeTest, TheMergedObjectHoldsAtMost9500Elements) {
  // 4000 + 5500 is exactly 9500 and passes; 4000 + 5501 is 9501 and is refused.
  for (int second : {5500, 5501}) {
    SCOPED_TRACE(second);
    OpenEmptyDesign();
    Handle a = Device(1, 4000), b = Device(2, second);
    // The presenter keeps its messages across both passes, so each pass compares only what was
    // added after this count.
    const size_t messages = MessageTexts().size();
    const bool merged = MergeObjects(a, b);
    EXPECT_EQ(merged, second == 5500);
    EXPECT_EQ(Object(a)->elementCount, merged ? 9500 : 4000);
    // The source keeps its count after a successful merge too: MergeObjects copies the elements
    // and leaves removing the source to its caller.
    EXPECT_EQ(Object(b)->elementCount, second);
    EXPECT_EQ(MessagesSince(messages),
              merged ? std::vector<std::string>{} : std::vector<std::string>{kMergeCountMessage});
    CloseDesigns();
  }
}

TEST_F(MergeTest, SourcePinNumbersAlreadyUsedMoveOnToFreeOnes) {
  OpenEmptyDesign();
  Handle a = Device(1, 2), b = Device(2, 3);
  // The source's pins now read 1, 2, 1, which shows which of two equal pins follows the text when
  // its number changes.
  HandleAs<DesignElement>(Object(b)->elements)[2].pinIndex = 1;  // two elements with pin 1
  // Texts of the target occupy pins 1 and 2, so the source's texts for 1 and 2 collide while its
  // text for 5 does not.
  PinText(1, 1);
  PinText(1, 2);
  TextRecord* b1 = PinText(2, 1);
  TextRecord* b2 = PinText(2, 2);
  TextRecord* b5 = PinText(2, 5);
  TextRecord* label = PinText(2, kTextRefDes, false);
  TextRecord* refDes = PinText(2, kTextRefDes, true);
  TextRecord* attribute = PinText(2, kTextAttribute);
  TextRecord* high = PinText(2, 9000);

  ASSERT_TRUE(MergeObjects(a, b));
  // The target's two elements stay in front, so source element k is found at e[2 + k].
  const std::vector<DesignElement> e = Elements(a);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(b1->stored.pinNode, 0) << "0 is the first free number";
  EXPECT_EQ(e[2 + 2].pinIndex, 0) << "the last source element with pin 1";
  // Only one element follows the renumbered text. The search settles on the last match, so the
  // first source element keeps pin 1.
  EXPECT_EQ(e[2 + 0].pinIndex, 1);
  // With 0 just given to the first text and 1 and 2 in use, the next free number is 3.
  EXPECT_EQ(b2->stored.pinNode, 3);
  EXPECT_EQ(e[2 + 1].pinIndex, 3);
  EXPECT_EQ(b5->stored.pinNode, 5);
  for (TextRecord* t : {b1, b2, b5, attribute}) EXPECT_EQ(t->stored.objectIndex, 1);
  // A reference designator text without the node attribute turns into free drawing text, whereas
  // the one with the attribute, checked below, keeps its kind.
  EXPECT_EQ(label->stored.pinNode, kTextFreeDrawing);
  EXPECT_EQ(label->stored.objectIndex, 2) << "stays the source's";
  EXPECT_EQ(refDes->stored.pinNode, kTextRefDes);
  EXPECT_EQ(refDes->stored.objectIndex, 2);
  // A pin number as large as 9000 is left out of the renumbering, and the text keeps both its
  // number and its owner.
  EXPECT_EQ(high->stored.objectIndex, 2);
  EXPECT_EQ(high->stored.pinNode, 9000);
  // The target's bounds grow to take in the source: device 1 ended at 110, device 2 ends at 2 *
  // 100 + 10 = 210.
  EXPECT_EQ(Object(a)->bounds.bottom, 210);
}

TEST_F(MergeTest, ClearShapesComeFirst) {
  OpenEmptyDesign();
  // One clear element at the end of the target and two in the source, at indexes 1 and 3, make
  // three. They have to be gathered from both objects to fill positions 0 to 2 of the merged
  // seven.
  Handle a = Device(1, 3, [](int i) { return i == 2; });
  Handle b = Device(2, 4, [](int i) { return i % 2 == 1; });
  ASSERT_TRUE(MergeObjects(a, b));
  const std::vector<DesignElement> e = Elements(a);
  ASSERT_EQ(e.size(), 7u);
  for (size_t i = 0; i < e.size(); ++i) EXPECT_EQ(LoadBitWord(e[i].flags) != 0, i < 3) << i;
}

// Without memory for the merged elements, neither object changes (the
// texts keep their owners and numbers too) and the person is told.
TEST_F(MergeTest, AMergeWithoutMemoryLeavesBothObjectsAsTheyWere) {
  OpenEmptyDesign();
  Handle a = Device(1, 2), b = Device(2, 2);
  PinText(1, 1);
  TextRecord* b1 = PinText(2, 1);
  // Elements returns copies, so these snapshots do not change with the objects and can be compared
  // byte by byte afterwards.
  const std::vector<DesignElement> beforeA = Elements(a), beforeB = Elements(b);
  const Rect bounds = Object(a)->bounds;
  bool merged;
  {
    // The inner scope limits the failing allocations to the merge itself; the checks after it run
    // with memory available again.
    testing_platform::FailingAllocation failing(0, true);
    merged = MergeObjects(a, b);
  }
  EXPECT_FALSE(merged);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kMergeMemoryMessage});
  ASSERT_EQ(Elements(a).size(), beforeA.size());
  EXPECT_EQ(std::memcmp(Elements(a).data(), beforeA.data(), beforeA.size() * kElementSize), 0);
  EXPECT_EQ(std::memcmp(Elements(b).data(), beforeB.data(), beforeB.size() * kElementSize), 0);
  EXPECT_EQ(Object(a)->bounds.bottom, bounds.bottom);
  EXPECT_EQ(b1->stored.objectIndex, 2);
  EXPECT_EQ(b1->stored.pinNode, 1);
}

TEST_F(MergeTest, PinTiesOfTheSourceNameTheTargetAndItsNewElement) {
  OpenEmptyDesign();
  Handle a = Device(1, 3), b = Device(2, 2);
  int32_t net = cad_fixture::AddNet(gCurrentDesign, "N1");
  // Ties name elements from 1, so this one points at the second pad of b.
  int32_t onB = cad_fixture::AddTie(gCurrentDesign, net, kTiePin, b, 2, Point{200, 1});
  int32_t onA = cad_fixture::AddTie(gCurrentDesign, net, kTiePin, a, 1, Point{100, 0});
  ASSERT_TRUE(MergeObjects(a, b));
  // The third argument is the target's element count before the merge, used as an offset: element
  // 2 of b becomes 3 + 2 = 5. It has to be the old count, because Object(a)->elementCount is
  // already 5 here.
  RetargetPinTies(b, a, 3);
  // Looks the tie up again through the net at each use, so no pointer into the tie store is kept.
  auto tie = [&](int32_t i) {
    return static_cast<TieRecord*>(ElementPointer(cad_fixture::NetAt(gCurrentDesign, net)->ties, i));
  };
  // The tie's fields are packed: compared by value.
  EXPECT_EQ(uint32_t(tie(onB)->object), uint32_t(a));
  EXPECT_EQ(uint32_t(tie(onB)->element), 5u);
  // The tie that named the target from the start must not be shifted by the offset.
  EXPECT_EQ(uint32_t(tie(onA)->element), 1u);
}

TEST_F(MergeTest, MoveElementsToLayerMovesTheChosenDevicesAndTexts) {
  OpenEmptyDesign();
  Handle a = Device(1, 2), b = Device(2, 2);
  // Flag bit 0 is the object's selection, so only b counts as chosen in the first move.
  BitSet(Object(b)->flags, 0);
  cad_fixture::AddText(gCurrentDesign, "SEL", kTextFreeDrawing, 0, {kTextSelected2});
  TextRecord* selected = gCurrentDesign->textListTail;
  selected->stored.layer = 2;
  cad_fixture::AddText(gCurrentDesign, "OTHER", kTextFreeDrawing, 0, {});
  TextRecord* other = gCurrentDesign->textListTail;
  other->stored.layer = 2;

  // The new layer comes before the old one: this moves from layer 2 to layer 5.
  MoveElementsToLayer(kDesignWindowKind, 5, 2, kMoveSelectedFootprints, kMoveNoTraces, kMoveSelectedText);
  EXPECT_EQ(Elements(a)[0].layer, 2);
  EXPECT_EQ(Elements(b)[0].layer, 5);
  EXPECT_EQ(Elements(b)[1].layer, 5);
  // The object's own layer set has to follow its elements: bit 4 for layer 5 comes on and bit 1
  // for layer 2 goes off, since nothing of b is left there.
  EXPECT_TRUE(BitTst(Object(b)->layers, 4));
  EXPECT_FALSE(BitTst(Object(b)->layers, 1));
  EXPECT_EQ(selected->stored.layer, 5);
  EXPECT_EQ(other->stored.layer, 2);
  EXPECT_TRUE(BitTst(gCurrentDesign->textLayerSet, 4));
  EXPECT_TRUE(IsDesignChanged());

  // After the first move only a and the text OTHER are still on layer 2, and neither is selected,
  // so this shows that the "all" choices ignore selection.
  MoveElementsToLayer(kDesignWindowKind, 7, 2, kMoveAllFootprints, kMoveNoTraces, kMoveAllText);
  EXPECT_EQ(Elements(a)[0].layer, 7);
  EXPECT_EQ(other->stored.layer, 7);
}

// The layers of a trace's segments, from the start.
std::vector<int16_t> SegmentLayers(TestBoard& board, int32_t net) {
  std::vector<int16_t> layers;
  for (int32_t link : board.Links(net)) {
    LinkRecord* l = board.Link(net, link);
    const TrackCorner* c = LinkCorners(l);
    // Each corner carries the track of one segment and the link's end carries the last, so a trace
    // with two corners yields three layers.
    for (int32_t k = 0; k < l->cornerCount; ++k) layers.push_back(c[k].track.layer);
    layers.push_back(l->end.layer);
  }
  return layers;
}

TEST(LayerEdit, AllTracesOfTheLayerMove) {
  TestBoard board;
  const int32_t net = board.AddNet("N1");
  Handle device = board.AddDevice({Pt(0, 0), Pt(0, 300)}, 1);
  const int32_t a = board.ConnectPin(net, device, 1), b = board.ConnectPin(net, device, 2);
  board.AddTrace(net, a, b, 2, 10, {Pt(100, 0), Pt(100, 300)});
  MoveElementsToLayer(kDesignWindowKind, 5, 2, kMoveNoFootprints, kMoveAllTraces, kMoveNoText);
  // Two corners make three segments, and all of them must change, including the last one, whose
  // layer sits in the link's end and not in a corner.
  EXPECT_EQ(SegmentLayers(board, net), (std::vector<int16_t>{5, 5, 5}));
  EXPECT_TRUE(BitTst(board.Net(net)->layers, 4));
}

TEST(LayerEdit, SelectedTraceSegmentMovesAlone) {
  TestBoard board;
  const int32_t net = board.AddNet("N1");
  Handle device = board.AddDevice({Pt(0, 0), Pt(0, 300)}, 1);
  const int32_t a = board.ConnectPin(net, device, 1), b = board.ConnectPin(net, device, 2);
  const int32_t link = board.AddTrace(net, a, b, 2, 10, {Pt(100, 0), Pt(100, 300)});
  // The segment to move is taken from the net state, so net, link and corner must all be set
  // before the call.
  NetState(board.Design())->currentNet = net;
  NetState(board.Design())->currentLink = link;
  NetState(board.Design())->currentCorner = 2;
  MoveElementsToLayer(kDesignWindowKind, 5, 2, kMoveNoFootprints, kMoveSelectedSegment, kMoveNoText);
  std::vector<int16_t> layers = SegmentLayers(board, net);
  // Counting the layers fixes how many segments move, one of three, without fixing which position
  // the current corner stands for.
  EXPECT_EQ(std::count(layers.begin(), layers.end(), 5), 1) << ::testing::PrintToString(layers);
  EXPECT_EQ(std::count(layers.begin(), layers.end(), 2), 2) << ::testing::PrintToString(layers);
}

TEST_F(MergeTest, RepairElementPointsPutsStrayPointsInTheCentre) {
  OpenEmptyDesign();
  Handle a = Device(1, 2);
  DesignElement* e = HandleAs<DesignElement>(Object(a)->elements);
  // The centre of this box is v = 40 / 2 = 20 and h = 50 / 2 = 25, and the different sides would
  // expose swapped coordinates.
  e[0].bounds = Rect{0, 0, 40, 50};
  e[0].point = Point{100, 100};
  e[1].point = Point{5, 5};
  e[1].bounds = Rect{0, 0, 10, 10};
  RepairElementPoints();
  // The block is dereferenced again after the call instead of trusting the earlier pointer.
  e = HandleAs<DesignElement>(Object(a)->elements);
  EXPECT_EQ(e[0].point.v, 20);
  EXPECT_EQ(e[0].point.h, 25);
  EXPECT_EQ(e[1].point.v, 5) << "a point inside stays";
  EXPECT_EQ(presenter_.Beeps(), 1);
}

}  // namespace

namespace {

// Utilities > Verify Current Design in a design window of the populated
// board, as a person chooses it, with the program's handlers in place.
class VerifyDesign : public menu_command_test::MenuCommandTest {
 protected:
  void SetUp() override {
    MenuCommandTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be tested
    // for here before handlers are installed on a half-built fixture.
    if (HasFatalFailure()) return;
    InstallPrintCommands();
    InstallDialogCommands();
  }
  void TearDown() override {
    // The handlers go before the base tears down what they work on, and so do not stay installed
    // for the next test.
    RemoveGroupHandlers({2300, 2400, 2500, 2600, 2700, 3400, 3700, 6000});
    MenuCommandTest::TearDown();
  }
};

// The general check (the purge of invalid records) puts a pad's point that
// lies outside its bounds back in their centre, with one beep for the
// device, at the window's next idle moment; the pads whose points lie inside
// stay as they were. The checks without the purge leave the point alone.
TEST_F(VerifyDesign, TheGeneralCheckPutsAStrayPadPointInTheCentreWithABeep) {
  struct Case {
    int16_t item;  // the one check chosen in the dialog
    bool repaired;
  };
  // The order matters, as both passes share one design: the repairing pass leaves no stray point
  // behind. Run the other way round, the unrepaired pad would still be there and add a second
  // beep.
  for (const Case& c : {Case{kMaintenanceAll + 1, true}, Case{kMaintenanceAll + 4, false}}) {
    SCOPED_TRACE(c.item);
    const Handle pad = editing_test::EditingTest::AddObject(
        design_, {editing_test::Element(4, editing_test::Pt(2000, 3000), 40, 0, 0, 0, 1, 2),
                  editing_test::Element(4, editing_test::Pt(2000, 3200), 40, 0, 0, 0, 2, 2)});
    DesignElement* e = HandleAs<DesignElement>(HandleAs<DesignObject>(pad)->elements);
    const Rect bounds = e[0].bounds;
    const Point inside = e[1].point;
    e[0].point = Point{5000, 5000};
    // The dialog line is toggled, not set, so an option left on by the previous pass would be
    // switched off or run along with the chosen one.
    std::memset(gDesignDefaults->validateOptions, 0, sizeof gDesignDefaults->validateOptions);
    presenter_.ExpectDialog(kMaintenanceUtilitiesDialogId).Toggle(c.item).Hit(1);
    EXPECT_EQ(Command(3704), 1);
    // Read between the command and the idle event: the command only files the request, and the
    // beep belongs to the event that serves it.
    const int32_t beeps = presenter_.Beeps();
    RunNullEvent();
    EXPECT_EQ(gValidateRequested, 0) << "the request is served";
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    e = HandleAs<DesignElement>(HandleAs<DesignObject>(pad)->elements);
    // Worked out from the bounds saved before the check ran, with the same whole-number halving
    // for both axes.
    const Point centre{int16_t(bounds.top + (bounds.bottom - bounds.top) / 2),
                       int16_t(bounds.left + (bounds.right - bounds.left) / 2)};
    EXPECT_EQ(e[0].point.v, c.repaired ? centre.v : 5000);
    EXPECT_EQ(e[0].point.h, c.repaired ? centre.h : 5000);
    EXPECT_EQ(e[1].point.v, inside.v);
    EXPECT_EQ(e[1].point.h, inside.h);
    EXPECT_EQ(presenter_.Beeps() - beeps, c.repaired ? 1 : 0);
  }
}

}  // namespace

namespace {

class MergeCommandTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    ASSERT_TRUE(NewScrapDocument());
    OpenEmptyDesign();
    InstallMergeCommand();
  }
  void TearDown() override {
    SetMenuGroupHandler(2300, nullptr);
    MergeTest::TearDown();
  }
  // Sets the selection flag and the design's count together, since the command depends on a
  // consistent selection. The count rises on every call, so call it once for each object.
  void Select(Handle h) {
    BitSet(Object(h)->flags, 0);
    ++EditState(gCurrentDesign)->selectedCount;
  }
};

TEST_F(MergeCommandTest, OneSelectedObjectCannotBeMerged) {
  Handle a = Device(1, 2);
  Device(2, 3);
  Select(a);
  // The result 1 says that the command was handled; the refusal shows only in the message and the
  // unchanged object list.
  EXPECT_EQ(DoMenuCommandId(nullptr, 2314), 1);
  EXPECT_TRUE(MessageShown("Operation can not be completed."));
  EXPECT_EQ(Objects().size(), 2u);
}

TEST_F(MergeCommandTest, TheObjectThatKeepsItsNameReceivesTheOthersElements) {
  Handle first = Device(1, 2);
  Handle second = Device(2, 3);
  Handle third = Device(3, 1);
  // Flag bit 5 decides the direction: the object that has it set keeps its name and receives the
  // elements, although the other comes first in the list.
  BitClr(Object(first)->flags, 5);
  BitSet(Object(second)->flags, 5);
  Select(first);
  Select(second);
  // Cancel leaves both.
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
  DoMenuCommandId(nullptr, 2314);
  // All three objects are still listed and the selection stands, so the same command can be given
  // again below.
  EXPECT_EQ(Objects().size(), 3u);
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
  DoMenuCommandId(nullptr, 2314);
  // Unlike MergeObjects alone, the command also removes the source from the design.
  EXPECT_EQ(Objects(), (std::vector<Handle>{second, third}));
  // The receiver's own 3 elements plus 2 from the first device.
  EXPECT_EQ(Object(second)->elementCount, 5);
  EXPECT_TRUE(BitTst(Object(second)->flags, 0)) << "the merged object stays selected";
  EXPECT_FALSE(BitTst(Object(third)->flags, 0));
  EXPECT_EQ(EditState(gCurrentDesign)->selectedCount, 1);
  EXPECT_TRUE(BitTst(gCurrentDesign->designFlags, kDesignChangedBit));
}

}  // namespace
