/*
 * Exercises joining two nets into one, splitting a net when a trace is deleted, repairing wrong
 * pin references, planning a path, and copying a net. The recurring rule is that references run
 * both ways: a tie names its object and element, the element names its net and tie, and links name
 * ties by number, so merges and splits must renumber all of these together. Trace deletion and
 * routed connections take their input from the design's current state, which the tests set before
 * each call. Questions, reports and log lines are read back from the default hooks.
 */
#include <gtest/gtest.h>

#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "kit/BitStrings.h"
#include "platform/core/BitArrays.h"
#include "tests/board/support/NetFixtures.h"

namespace {

// Two pins joined by a trace in a net of the name.
int32_t TwoPinNet(TestBoard& board, const char* name, int v) {
  // The pins lie 100 apart in row v, so nets built with different rows share no point and
  // coordinates tell whose tie is whose. C++ leaves the order of the two AddPin calls open, so do
  // not rely on which pin is added first.
  int32_t n = board.AddNet(name);
  board.AddTrace(n, board.AddPin(n, Pt(v, 0)), board.AddPin(n, Pt(v, 100)));
  return n;
}

TEST(NetMerge, KeptNameWithoutAsking) {
  TestBoard board;
  int32_t keep = TwoPinNet(board, "N:4", 0), other = TwoPinNet(board, "VCC", 500);
  int32_t firstTie = -1, appendBase = -1;
  int32_t ties = gRecordCounts.ties;
  // With the fourth argument false the first net's name stays, even a generated one such as N:4
  // against VCC.
  ASSERT_TRUE(MergeNets(board.Store(), keep, other, false, &firstTie, &appendBase));
  EXPECT_EQ(board.Name(keep), "N:4");
  EXPECT_EQ(board.Net(other), nullptr);
  EXPECT_EQ(board.CountTies(keep), 4);
  EXPECT_EQ(board.CountLinks(keep), 2);
  EXPECT_EQ(firstTie, 1);
  // The kept net's two ties stay in front, so the absorbed ones are appended beyond number 2.
  EXPECT_GT(appendBase, 2);
  // Unary plus turns the field into a plain value, so the macro does not bind a reference to the
  // field itself.
  EXPECT_EQ(+gRecordCounts.ties, ties - 1) << "only the absorbed net's dummy goes";
  // Every pin points at the kept net and its own tie; link ends are renumbered.
  for (int32_t t : board.Ties(keep)) {
    const TieRecord* tie = board.Tie(keep, t);
    EXPECT_EQ(+tie->ownIndex, uint32_t(t));
    const DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
    ASSERT_NE(e, nullptr);
    // An absorbed pin changes both its net and its tie number, so the element has to be updated in
    // both fields.
    EXPECT_EQ(e->net, keep);
    EXPECT_EQ(e->tie, t);
  }
  for (int32_t l : board.Links(keep)) {
    const LinkRecord* link = board.Link(keep, l);
    // The nets came from rows 0 and 500, so a link end still holding a tie number from before the
    // merge would show up as a mismatch of points.
    EXPECT_TRUE(SamePoint(board.Tie(keep, int32_t(link->startTie))->point, link->startPoint));
    EXPECT_TRUE(SamePoint(board.Tie(keep, int32_t(link->endTie))->point, link->endPoint));
  }
  // The absorbed links keep their numbers in the pool.
  EXPECT_TRUE(BitArrayTest(board.Design()->linkNumberPool, 1));
}

TEST(NetMerge, FragmentsAndEmptyNets) {
  TestBoard board;
  int32_t a = TwoPinNet(board, "?A", 0), b = TwoPinNet(board, "?B", 500);
  // Both output pointers may be null when the caller does not need the tie positions.
  ASSERT_TRUE(MergeNets(board.Store(), a, b, true, nullptr, nullptr));
  EXPECT_EQ(board.Name(a), "N:1") << "two fragments: a fresh generated name";
  int32_t frag = TwoPinNet(board, "?C", 900), named = TwoPinNet(board, "CLK", 1200);
  ASSERT_TRUE(MergeNets(board.Store(), frag, named, true, nullptr, nullptr));
  EXPECT_EQ(board.Name(frag), "CLK") << "a fragment's name gives way";
  // Merging into a net without ties: the other carries on under the name.
  int32_t empty = board.AddNet("EMPTY");
  int32_t full = TwoPinNet(board, "FULL", 1500);
  // Here the surviving number is that of the second net, while the name comes from the first. A
  // caller must not assume that the net passed first still exists after a successful merge.
  ASSERT_TRUE(MergeNets(board.Store(), empty, full, false, nullptr, nullptr));
  EXPECT_EQ(board.Net(empty), nullptr);
  EXPECT_EQ(board.Name(full), "EMPTY");
  // Merging a net with itself, or with net number 0, is refused.
  EXPECT_FALSE(MergeNets(board.Store(), full, full, false, nullptr, nullptr));
  EXPECT_FALSE(MergeNets(board.Store(), 0, full, false, nullptr, nullptr));
}

TEST(NetMerge, AChosenNameAndACancel) {
  TestBoard board;
  int32_t keep = TwoPinNet(board, "N:4", 0), other = TwoPinNet(board, "VCC", 500);
  // Static, so the hook needs no capture. It reads the value at each call, so a new answer takes
  // effect without installing the hook again.
  static int16_t answer;
  gDatabaseHooks.connectivity.askCombineChoice = [](ConstStringPtr, ConstStringPtr, ConstStringPtr) { return answer; };
  answer = 0;
  // Answer 0 cancels: the merge returns false and both nets remain.
  EXPECT_FALSE(MergeNets(board.Store(), keep, other, true, nullptr, nullptr));
  EXPECT_EQ(board.CountNets(), 2);
  answer = 2;
  ASSERT_TRUE(MergeNets(board.Store(), keep, other, true, nullptr, nullptr));
  EXPECT_EQ(board.Name(keep), "VCC");
  // Generated numbers count from 1 and pool bits from 0, so N:4 is bit 3. It is clear again once
  // the name is dropped.
  EXPECT_FALSE(BitArrayTest(board.Design()->netNumberPool, 3)) << "N:4 went with the other";
}

TEST(NetMerge, GroupsAndSplits) {
  TestBoard board;
  int32_t n = board.AddNet("SIG");
  int32_t p[4];
  for (int k = 0; k < 4; ++k) p[k] = board.AddPin(n, Pt(0, 100 * k));
  int32_t l1 = board.AddTrace(n, p[0], p[1]);
  int32_t l2 = board.AddTrace(n, p[1], p[2]);
  board.AddTrace(n, p[2], p[3]);
  EXPECT_TRUE(NetIsOneGroup(board.Net(n), 0));
  // The second argument names a link to leave out, and 0 leaves out none. Without the middle
  // trace, the chain of four pins falls into two pairs.
  EXPECT_FALSE(NetIsOneGroup(board.Net(n), l2));
  EXPECT_EQ(TieGroupLabel(board.Tie(n, p[0])), l1);
  EXPECT_EQ(TieGroupLabel(board.Tie(n, p[1])), l1);
  // The labels come from the grouping done just before with l2 left out. Each group carries the
  // number of its own link: l1 for the first pair and l2 + 1, the third trace, for the second.
  EXPECT_EQ(TieGroupLabel(board.Tie(n, p[3])), l2 + 1);
  // Deleting the middle trace asks; the default answer keeps it.
  SetCurrentNetLink(n, l2);
  // Takes no net or link, but works on the pair given to SetCurrentNetLink, which is why that call
  // comes before each deletion.
  DeleteTraceSplitNet(true);
  EXPECT_EQ(board.CountLinks(n), 3);
  ASSERT_EQ(DefaultHookQuestions().size(), 1u);
  EXPECT_EQ(DefaultHookQuestions()[0], "Deleting this Trace will divide the net into 2 seperate nets!");
  // Without asking: the part with the first labelled tie keeps the name.
  SetCurrentNetLink(n, l2);
  DeleteTraceSplitNet(false);
  EXPECT_EQ(board.CountNets(), 2);
  EXPECT_EQ(board.Name(n), "SIG");
  EXPECT_EQ(board.CountTies(n), 2);
  int32_t part = board.NetNamed("N:1");
  ASSERT_NE(part, 0);
  EXPECT_EQ(board.CountTies(part), 2);
  EXPECT_EQ(board.CountLinks(part), 1);
  for (int32_t t : board.Ties(part)) {
    const TieRecord* tie = board.Tie(part, t);
    // The split-off ties belong to a new net, so their elements must name that net and the tie's
    // number in it.
    const DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
    EXPECT_EQ(e->net, part);
    EXPECT_EQ(e->tie, t);
  }
}

TEST(NetMerge, DeletingTheOnlyTraceOfTwoPinsDeletesTheNet) {
  TestBoard board;
  int32_t n = board.AddNet("PAIR");
  Handle a = 0, b = 0;
  // The device handles are kept because the ties vanish with the net, and the pin element must
  // still be reached afterwards.
  int32_t l = board.AddTrace(n, board.AddPin(n, Pt(0, 0), 2, &a), board.AddPin(n, Pt(0, 100), 2, &b));
  SetCurrentNetLink(n, l);
  DeleteTraceSplitNet(true);
  EXPECT_TRUE(DefaultHookQuestions().empty()) << "not asked";
  EXPECT_EQ(board.Net(n), nullptr);
  // Each half would be a lone pin, so no net is left and the element's net goes back to 0.
  EXPECT_EQ(ObjectElement(a, 1)->net, 0);
  ASSERT_FALSE(DefaultHookLogEntries().empty());
  EXPECT_EQ(DefaultHookLogEntries().back(), "Net with name PAIR was deleted because it had no member pins.");
}

TEST(NetMerge, DeletingATraceOfALoopKeepsOneNet) {
  TestBoard board;
  int32_t n = board.AddNet("LOOP");
  int32_t a = board.AddPin(n, Pt(0, 0)), b = board.AddPin(n, Pt(0, 100));
  int32_t c = board.AddPin(n, Pt(100, 50));
  int32_t l = board.AddTrace(n, a, b);
  board.AddTrace(n, b, c);
  board.AddTrace(n, c, a);
  SetCurrentNetLink(n, l);
  // The path from b through c to a still joins the pins, so nothing is split and no question is
  // asked.
  DeleteTraceSplitNet(true);
  EXPECT_TRUE(DefaultHookQuestions().empty());
  EXPECT_EQ(board.CountNets(), 1);
  EXPECT_EQ(board.CountLinks(n), 2);
}

TEST(NetMerge, SplittingIntoEveryGroup) {
  TestBoard board;
  int32_t n = board.AddNet("MANY");
  for (int k = 0; k < 4; ++k) board.AddTrace(n, board.AddPin(n, Pt(200 * k, 0)), board.AddPin(n, Pt(200 * k, 100)));
  // Four separate traces make four groups: one keeps MANY and the other three get generated names.
  EXPECT_EQ(SplitNetIntoGroups(board.Store(), n, false), 0);
  EXPECT_EQ(board.CountNets(), 4);
  for (const char* name : {"MANY", "N:1", "N:2", "N:3"}) {
    int32_t part = board.NetNamed(name);
    ASSERT_NE(part, 0) << name;
    EXPECT_EQ(board.CountTies(part), 2) << name;
  }
  // Net n still exists after the split, now with a single group, so the call succeeds without
  // changing anything. Net 40 does not exist and gives -1.
  EXPECT_EQ(SplitNetIntoGroups(board.Store(), n, false), 0) << "one group: checked";
  EXPECT_EQ(SplitNetIntoGroups(board.Store(), 40, false), -1);
}

TEST(NetMerge, ShortsAndBrokenPinReferences) {
  TestBoard board;
  int32_t n = TwoPinNet(board, "A", 0), m = TwoPinNet(board, "B", 500);
  // A pin of A whose element names a pin tie of net B: a physical short.
  Handle device = board.AddDevice({Pt(900, 0)});
  int32_t inA = board.ConnectPin(n, device, 1);
  board.AddTrace(n, inA, board.Ties(n)[0]);
  // The order matters: connecting the same pin to B second makes the element name B, while A's tie
  // still points at it.
  int32_t inB = board.ConnectPin(m, device, 1);
  board.AddTrace(m, inB, board.Ties(m)[0]);
  // A pin tie without an object, and one whose element lost its references
  // while lying on the tie.
  int32_t orphan = board.AddPin(n, Pt(50, 50));
  board.Tie(n, orphan)->object = 0;
  Handle quiet = 0;
  int32_t relink = board.AddPin(n, Pt(70, 70), 2, &quiet);
  // The element still lies on its tie, so the check can restore both references without a report.
  // That is why only two reports are expected for three faults.
  ObjectElement(quiet, 1)->net = 0;
  ObjectElement(quiet, 1)->tie = 0;
  // Counted before the check, which merges the nets, so that the added connection can be told
  // apart.
  int32_t links = board.CountLinks(n) + board.CountLinks(m);
  CheckNetShorts(false);
  const auto& reports = DefaultHookReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0],
            "Two different nets <<A >> and << B >> at location H: "
            "0 V: 900 appear to be "
            "connected physically. Please correct this.");
  EXPECT_EQ(reports[1],
            "Trace signal <<A >>  does not appear to be properly connected to the "
            "device pin at "
            "location H: 50 V: 50. Please reconnect to the pin to correct this.");
  // A pin tie without an object cannot stay a pin, so it is turned into a via at the same point.
  EXPECT_EQ(board.Tie(n, orphan)->kind, kTieVia);
  EXPECT_EQ(ObjectElement(quiet, 1)->net, n);
  EXPECT_EQ(ObjectElement(quiet, 1)->tie, relink);
  EXPECT_EQ(board.Net(m), nullptr);
  EXPECT_EQ(board.CountNets(), 1);
  // One unrouted connection joins what came from the two nets.
  EXPECT_EQ(board.CountLinks(n), links + 1);
  // The connection added by the check carries the work mark, which sets it apart from the real
  // traces.
  int32_t rats = 0;
  for (int32_t l : board.Links(n))
    if (LinkWorkMarked(board.Link(n, l))) ++rats;
  EXPECT_EQ(rats, 1);
  // The element now points at the kept net; the full check folds the two
  // pin ties of the device into one (the element names the one that stays)
  // and the net stays one piece.
  EXPECT_EQ(ObjectElement(device, 1)->net, n);
  CheckAllNets();
  EXPECT_TRUE(NetIsOneGroup(board.Net(n), 0));
  int32_t devicePins = 0;
  for (int32_t t : board.Ties(n))
    if (board.Tie(n, t)->object == device) {
      ++devicePins;
      EXPECT_EQ(ObjectElement(device, 1)->tie, t);
    }
  EXPECT_EQ(devicePins, 1);
  // An indexing error: the element names this net but another tie.
  size_t before = DefaultHookReports().size();
  Handle wrong = 0;
  int32_t pin = board.AddPin(n, Pt(300, 300), 2, &wrong);
  board.AddTrace(n, pin, board.Ties(n)[0]);
  // The net still matches and only the tie number is wrong, which separates this case from the
  // lost references above.
  ObjectElement(wrong, 1)->tie = board.Ties(n)[0];
  CheckNetShorts(false);
  ASSERT_EQ(DefaultHookReports().size(), before + 1);
  EXPECT_EQ(DefaultHookReports().back(),
            "An indexing error exists between the wire <<A >> at location H: 300 V: "
            "300 and the "
            "device pin. Please correct this by reconnecting to the device pin.");
  EXPECT_EQ(board.Tie(n, pin)->kind, kTieVia);
}

TEST(NetMerge, ManualPathPlanning) {
  TestBoard board;
  ToolState(board.Design())->toolMode = kToolManualTrace;
  ToolState(board.Design())->cornerStyle = 1;
  PlanConnectionPath(Pt(0, 0), Pt(100, 50), 0, 0);
  ASSERT_EQ(gRoutePathCount, 3);
  // Points are v then h, so corner style 1 goes down column 0 first and then across; style 2 does
  // the reverse. The three points are start, corner and end.
  EXPECT_TRUE(SamePoint(gRoutePath[1].point, Pt(100, 0)));
  EXPECT_EQ(gRoutePath[1].layer, 2);
  ToolState(board.Design())->cornerStyle = 2;
  PlanConnectionPath(Pt(0, 0), Pt(100, 50), 0, 0);
  EXPECT_TRUE(SamePoint(gRoutePath[1].point, Pt(0, 50)));
  PlanConnectionPath(Pt(0, 0), Pt(0, 50), 0, 0);
  // The ends share a row, so no corner is needed and the path is just its two ends.
  EXPECT_EQ(gRoutePathCount, 2);
  ToolState(board.Design())->toolMode = 0;  // the router, which finds nothing here
  PlanConnectionPath(Pt(0, 0), Pt(100, 50), 0, 0);
  // A failed route clears the two points left by the previous plan, so a count of 0 means there is
  // no path.
  EXPECT_EQ(gRoutePathCount, 0);
  EXPECT_EQ(DefaultHookLogEntries().back(), "Cant_do that route");
}

TEST(NetMerge, AddingADrawnConnectionBetweenTwoPins) {
  TestBoard board;
  ToolState(board.Design())->toolMode = kToolManualTrace;
  ToolState(board.Design())->cornerStyle = 1;
  Handle a = board.AddDevice({Pt(0, 0)}), b = board.AddDevice({Pt(100, 50)});
  DesignNetState* state = NetState(board.Design());
  // Each end names its point, the device and element 1 of it. Neither pin has a net yet, so the
  // call has to create one.
  state->ends[0] = ConnectionEnd{Pt(0, 0), 0, 0, a, 1, 0};
  state->ends[1] = ConnectionEnd{Pt(100, 50), 0, 0, b, 1, 0};
  ASSERT_TRUE(AddRoutedConnection());
  int32_t n = state->currentNet;
  ASSERT_NE(board.Net(n), nullptr);
  // The single corner follows style 1, as in the path planning test: down to v 100, then across to
  // h 50.
  EXPECT_EQ(board.Path(n, state->currentLink), (std::vector<std::string>{"0,0", "100,0", "100,50"}));
  EXPECT_EQ(ObjectElement(a, 1)->net, n);
  EXPECT_EQ(ObjectElement(b, 1)->net, n);
  EXPECT_EQ(board.CountTies(n), 2);
  NetRecord* net = board.Net(n);
  EXPECT_EQ(CheckNet(&net, false, false, false, Rect{0, 0, 0, 0}), 0);
}

TEST(NetMerge, DuplicatesOwnTheirCopies) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  board.AddTrace(n, board.AddPin(n, Pt(0, 0)), board.AddPin(n, Pt(100, 100)), 2, 10, {Pt(0, 100)});
  NetRecord copy;
  ASSERT_TRUE(DuplicateNet(board.Net(n), &copy));
  // The copy must have its own arrays, and its own corner block for each link, or changing or
  // freeing one net would damage the other. The handles must differ while the corner bytes match.
  EXPECT_NE(+copy.ties, +board.Net(n)->ties);
  const LinkRecord* original = board.Link(n, 1);
  const auto* copied = static_cast<const LinkRecord*>(ElementPointer(copy.links, 1));
  EXPECT_NE(+copied->corners, +original->corners);
  EXPECT_EQ(std::memcmp(HandleData(+copied->corners), HandleData(+original->corners), kCornerSize), 0);
  NetRecord* doomed = &copy;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(copy.links, &index, &p)) DisposeHandle(static_cast<LinkRecord*>(p)->corners);
  // The corner handles sit inside the link records, so they are freed first and the links array
  // after them. The copy is a local record outside the net store, so the test releases it itself.
  DisposeElementArray(copy.links);
  DisposeElementArray(copy.ties);
  (void)doomed;
}

}  // namespace
