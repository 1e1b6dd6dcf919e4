/*
 * Checks the net store by building small boards and reading back the records and number pools its
 * functions leave behind. Each test makes its own TestBoard, adds nets, ties and links through it,
 * then calls the store directly with net, link and tie numbers, where 0 stands for none. Much of
 * the checking concerns state shared through the design: the two pools of numbers in use, in which
 * bit k stands for number k + 1, the current net and link, and the references between ties and
 * object elements. Derived data such as connection counts is refreshed before it is asked for, and
 * two tests compare a fast path with a plain search of the same data.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "kit/BitStrings.h"
#include "platform/core/BitArrays.h"
#include "tests/board/support/NetFixtures.h"

namespace {

// Asks the design for the handle at each use, so a test never works with one kept from before a
// call that grew the pool.
Handle NetPool(TestBoard& board) { return board.Design()->netNumberPool; }

// A number of 0 means that the name is not a generated one and takes no bit in the pool.
struct NumberCase {
  const char* name;
  int32_t number;
};

TEST(NetStore, GeneratedNamesHoldTheirNumbers) {
  // A number is read only from a capital N, a colon and plain digits: a leading zero, blank, sign
  // or trailing letter makes it 0.
  const NumberCase cases[] = {
      {"N:7", 7},          {"N:07", 0}, {"N:7x", 0},
      {"N: 7", 0},         {"N:-3", 0}, {"N:0", 0},
      {"N:", 0},           {"n:7", 0},  {"N:1048576", 1048576},
      {"N:2000000000", 0},  // far beyond any design: holds no (huge) pool bit
  };
  for (const NumberCase& c : cases) {
    Str255 name;
    CToPStr(c.name, name);
    EXPECT_EQ(GeneratedNetNumber(name), c.number) << c.name;
  }
  TestBoard board;
  int32_t n7 = board.AddNet("N:7");
  board.AddNet("N:07");
  board.AddNet("N:2000000000");
  // Number 7 is held by bit 6.
  EXPECT_TRUE(BitArrayTest(NetPool(board), 6));
  // Neither N:07 nor N:2000000000 took a bit, so the lowest one is still free.
  EXPECT_EQ(BitArrayFindFree(NetPool(board)), 0);
  // One bit for each number up to 2000000000 would take some 250 million bytes.
  EXPECT_LE(GetHandleSize(NetPool(board)), 16) << "no huge pool for a huge number";
  // Released before a rename, bit 6 is free for the next generated name.
  ReleaseNetNumber(board.Net(n7));
  EXPECT_FALSE(BitArrayTest(NetPool(board), 6));
  // The net is still called N:7, so a rebuild from the names takes bit 6 again.
  RebuildNetNumbers();
  EXPECT_TRUE(BitArrayTest(NetPool(board), 6));
}

TEST(NetStore, AssignNetNumberNameSkipsNamesInUse) {
  TestBoard board;
  int32_t a = board.AddNet("N:1");
  board.AddNet("N:2");
  BitArrayClearAll(NetPool(board));  // the pool lost track of them
  int32_t n = board.AddNet("FRESH");
  // The cleared pool offers 1 and 2 first; both names are found in use, so the search must go on
  // to 3.
  AssignNetNumberName(board.Net(n), false);
  EXPECT_EQ(board.Name(n), "N:3");
  // The numbers passed over are marked too, so bits 0 to 2 are set and not just bit 2 of the new
  // name.
  for (int bit = 0; bit < 3; ++bit) EXPECT_TRUE(BitArrayTest(NetPool(board), bit)) << bit;
  // With every number of the pool taken, the pool grows instead of naming N:0.
  for (int bit = 0; bit < BitArrayBits(NetPool(board)); ++bit) BitArraySet(NetPool(board), bit);
  // Read before the call, which grows the pool: if it held 64 bits, the new name would be N:65.
  int32_t bits = BitArrayBits(NetPool(board));
  AssignNetNumberName(board.Net(a), false);
  EXPECT_EQ(board.Name(a), "N:" + std::to_string(bits + 1));
}

TEST(NetStore, AskedNamesAreRepeatedUntilFree) {
  TestBoard board;
  board.AddNet("VCC");
  int32_t n = board.AddNet("X");
  // Static, so that the hook below can count without capturing; it outlives the test and so is set
  // to 0 at the start.
  static int calls;
  calls = 0;
  gDatabaseHooks.connectivity.autoNameNets = [] { return false; };
  // The first answer is a name in use, which must raise the alert and ask again; the second is
  // free and ends the loop.
  gDatabaseHooks.connectivity.editNetName = [](unsigned char* name) { CToPStr(++calls == 1 ? "VCC" : "MYNET", name); };
  AssignNetNumberName(board.Net(n), true);
  EXPECT_EQ(board.Name(n), "MYNET");
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(DefaultHookAlerts().size(), 1u);
  EXPECT_EQ(DefaultHookAlerts()[0], "The Net -> VCC <- already exists!");
}

TEST(NetStore, NamesInUse) {
  TestBoard board;
  int32_t first = board.AddNet("?FRAG");
  board.AddNet("?FRAG");  // "?" names may repeat
  board.AddNet("A");
  int32_t last = board.AddNet("LAST");
  Str255 name;
  CToPStr("LAST", name);
  EXPECT_EQ(NetAlreadyExists(name, nullptr, false), board.Net(last));
  // The net passed as second argument is left out of the search, so a net does not clash with its
  // own name.
  EXPECT_EQ(NetAlreadyExists(name, board.Net(last), false), nullptr);
  CToPStr("?FRAG", name);
  EXPECT_EQ(NetAlreadyExists(name, nullptr, true), nullptr);
  // The first byte of a Str255 is its length, so this makes the name empty.
  name[0] = 0;
  EXPECT_NE(NetAlreadyExists(name, nullptr, false), nullptr) << "an empty name is taken";
  EXPECT_TRUE(DefaultHookAlerts().empty());
  // Found upper-cased; the stored name is upper-cased on the way.
  StringToPStr("Vcc", board.Net(first)->name);
  CToPStr("vcc", name);
  // The lookup matches without regard to case and also writes to the record: Vcc is stored as VCC
  // afterwards.
  EXPECT_EQ(FindNetByName(name), board.Net(first));
  EXPECT_EQ(board.Name(first), "VCC");
}

TEST(NetStore, AddLinkAndDeleteLink) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, Pt(0, 100));
  uint8_t existed = 0;
  int32_t l = AddLink(board.Store(), n, &existed, a, b, 12, 3);
  ASSERT_NE(l, 0);
  EXPECT_EQ(existed, 0);
  LinkRecord* link = board.Link(n, l);
  // The first link takes number 1 from an empty pool, which is bit 0.
  EXPECT_EQ(link->reference, 1);
  EXPECT_TRUE(SamePoint(link->endPoint, Pt(0, 100)));
  EXPECT_EQ(link->startAngle, 90);
  EXPECT_EQ(board.Tie(n, a)->connectionCount, 1);
  EXPECT_EQ(LoadLayerSet(board.Tie(n, b)->linkLayers), LayerBit(3));
  // The same two ties in the other order, with other values, give the link already there instead
  // of a second one.
  EXPECT_EQ(AddLink(board.Store(), n, &existed, b, a, 5, 5), l);
  EXPECT_EQ(existed, 1);
  // Refused with 0: a link from a tie to itself, one without a second tie, and one in net 0.
  EXPECT_EQ(AddLink(board.Store(), n, &existed, a, a, 5, 5), 0);
  EXPECT_EQ(AddLink(board.Store(), n, &existed, a, 0, 5, 5), 0);
  EXPECT_EQ(AddLink(board.Store(), 0, &existed, a, b, 5, 5), 0);
  // Made current so that deleting it has a reference to clear; a stale one would name a freed
  // slot.
  SetCurrentNetLink(n, l);
  DeleteLink(board.Net(n), l, 0);
  EXPECT_EQ(board.CountLinks(n), 0);
  EXPECT_EQ(board.Tie(n, a)->connectionCount, 0);
  EXPECT_EQ(NetState(board.Design())->currentLink, 0);
  EXPECT_FALSE(BitArrayTest(board.Design()->linkNumberPool, 0));
  // A link that holds no number leaves the pool alone.
  l = AddLink(board.Store(), n, &existed, a, b, 12, 3);
  BitArraySet(board.Design()->linkNumberPool, 40);
  board.Link(n, l)->reference = 41;
  // Reference 41 would point at bit 40, but the flag says that the number is not held, so the
  // deletion must not clear that bit.
  BitSet(board.Link(n, l)->flags, kLinkUnnumberedBit);
  DeleteLink(board.Net(n), l, 0);
  EXPECT_TRUE(BitArrayTest(board.Design()->linkNumberPool, 40));
  DeleteLink(board.Net(n), l, 0);  // a free slot: nothing
  DeleteLink(board.Net(n), -3, 0);
}

TEST(NetStore, DisposingAStoreGivesBackEveryBlock) {
  TestBoard board;
  const ElementArray kept = board.Store();
  // Counted while only the board's own store exists; the second store must bring the count back to
  // exactly this.
  const int32_t before = MemPoolBlockCount(gApplicationZone);
  board.Design()->netStore = NewElementArray(nullptr, kNetRecordSize, 0, 0);
  // Uses up slot 0 so that the nets added next get numbers other than 0, which means no net.
  NewNet(board.Store());  // slot 0
  for (const char* name : {"A", "B"}) {
    int32_t n = board.AddNet(name);
    int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, Pt(0, 100));
    uint8_t existed = 0;
    int32_t l = AddLink(board.Store(), n, &existed, a, b, 12, 3);
    ASSERT_NE(l, 0);
    // Corners are a block of their own hanging from the link, so freeing the link array alone
    // would leave them counted.
    board.Link(n, l)->corners = NewHandle(20);
    // The dummy link in slot 0 holds corners too: they go with the store.
    static_cast<LinkRecord*>(ElementPointer(board.Net(n)->links, 0))->corners = NewHandle(10);
  }
  EXPECT_GT(MemPoolBlockCount(gApplicationZone), before);
  DisposeNetStore(board.Store());
  // The board gets its first store back before it is torn down, as the design would otherwise
  // still name the disposed one.
  board.Design()->netStore = kept;
  EXPECT_EQ(MemPoolBlockCount(gApplicationZone), before);
  DisposeNetStore(0);  // none: nothing
}

TEST(NetStore, LinkNumbersStopAtSixteenBits) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, Pt(0, 100));
  Handle pool = board.Design()->linkNumberPool;
  // Takes numbers 1 to 32767, the largest a signed 16-bit field can hold.
  for (int32_t bit = 0; bit < 32767; ++bit) BitArraySet(pool, bit);
  uint8_t existed = 0;
  int32_t l = AddLink(board.Store(), n, &existed, a, b, 10, 2);
  ASSERT_NE(l, 0);
  // The link is still made, but with reference 0 and the unnumbered flag; bit 32767, which would
  // be number 32768, stays clear.
  EXPECT_EQ(board.Link(n, l)->reference, 0);
  EXPECT_TRUE(BitTst(board.Link(n, l)->flags, kLinkUnnumberedBit));
  EXPECT_FALSE(BitArrayTest(pool, 32767));
}

// Numbers taken and given back in random orders, while a run keeps the lowest
// possibly free number and between runs: each number taken is the one a
// search of the whole pool from 1 gives (0 past the 16-bit numbers), from an
// empty pool, one full but for scattered holes, and one full up to near the
// last number.
TEST(NetStore, ARunOfTakesGivesTheNumbersAPlainSearchGives) {
  struct PoolCase {
    const char* name;
    int32_t filled;  // bits set before the run
    int32_t holes;   // of them cleared again at random
  };
  const PoolCase cases[] = {{"empty", 0, 0}, {"holes", 3000, 400}, {"near the end", 32740, 10}};
  for (const PoolCase& c : cases) {
    TestBoard board;
    Handle pool = board.Design()->linkNumberPool;
    // The seed is fixed for each case, so a failing step comes out the same on the next run.
    std::mt19937 random(unsigned(c.filled + 7));
    for (int32_t bit = 0; bit < c.filled; ++bit) BitArraySet(pool, bit);
    // A bit may be drawn twice, so c.holes is the most that are cleared, not the exact number.
    for (int32_t k = 0; k < c.holes; ++k) BitArrayClear(pool, int32_t(random() % uint32_t(c.filled)));
    std::vector<int32_t> held;
    // Optional, so that a run can be started and ended in the middle of the loop rather than by a
    // scope.
    std::optional<LinkNumberRun> run;
    for (int32_t step = 0; step < 6000; ++step) {
      // Runs begin and end between numbers taken and given back outside one.
      if (step % 1000 == 0) {
        // Runs start at steps 0, 2000 and 4000 and end at steps 1000, 3000 and 5000.
        if (run)
          run.reset();
        else
          run.emplace();
      }
      if (held.empty() || random() % 5 < 3) {
        int32_t free = BitArrayFindFree(pool);
        // With no bit free, the next number is the first one past the pool: 64 full bits give bit
        // 64, number 65.
        if (free < 0) free = BitArrayBits(pool);
        // Bit 32766 gives 32767, the last number; from bit 32767 on the answer is 0.
        const int32_t expected = free < 32767 ? free + 1 : 0;
        ASSERT_EQ(TakeLinkNumber(), expected) << c.name << ", step " << step;
        if (expected > 0) held.push_back(expected);
      } else if (c.filled > 0 && random() % 3 == 0) {
        // The number may also be in held, which then keeps it and can release it a second time
        // later. Releasing a free number, or one below the run's lowest possible free number, must
        // leave later takes right.
        ReleaseLinkNumber(1 + int32_t(random() % uint32_t(c.filled)));  // one held before, or free already
      } else {
        const size_t at = random() % held.size();
        ReleaseLinkNumber(held[at]);
        // The last entry fills the gap, since the order of held does not matter.
        held[at] = held.back();
        held.pop_back();
      }
    }
    ReleaseLinkNumber(0);  // nothing: no number 0
  }
}

TEST(NetStore, TieLayersAndConnections) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t t = board.AddVia(n, Pt(0, 0));
  int32_t x = board.AddVia(n, Pt(0, 100)), y = board.AddVia(n, Pt(100, 0));
  board.AddTrace(n, t, x, 2);
  int32_t rat = board.AddTrace(n, y, t, 20);  // a rat line
  UpdateTieConnections(board.Net(n), t);
  EXPECT_EQ(board.Tie(n, t)->connectionCount, 2);
  // The tie has a trace on layer 2 and the rat line on 20; both count as connections, but the rat
  // line does not count as a second layer.
  EXPECT_FALSE(TieHasSeveralLayers(board.Tie(n, t)));
  EXPECT_TRUE(TieJoinsLayers(board.Net(n), t, true, true));
  EXPECT_FALSE(TieJoinsLayers(board.Net(n), t, true, false));
  EXPECT_EQ(FirstTieLayer(board.Tie(n, t)), 2);
  // Moved to layer 3, the same line does count. The link is edited directly, so the tie must be
  // updated again before it is asked.
  board.Link(n, rat)->start.layer = board.Link(n, rat)->end.layer = 3;
  UpdateTieConnections(board.Net(n), t);
  EXPECT_TRUE(TieHasSeveralLayers(board.Tie(n, t)));
  int16_t layer = 0, width = 0;
  EXPECT_TRUE(LinkAttributesAtTie(board.Net(n), y, &layer, &width));
  EXPECT_EQ(layer, 3);
  int32_t lonely = board.AddVia(n, Pt(50, 50));
  EXPECT_FALSE(LinkAttributesAtTie(board.Net(n), lonely, &layer, &width));
  // Without a link at the tie the call fails but still fills in layer 32 and width 10.
  EXPECT_EQ(layer, 32);
  EXPECT_EQ(width, 10);
  SetViaPadShown(board.Tie(n, lonely), false);
  EXPECT_FALSE(BitTst(board.Tie(n, lonely)->viaFlags, kTiePadShownBit));
  BitSet(board.Tie(n, lonely)->viaFlags, kTieForcedBit);
  // The forced bit overrides the request to hide: the pad, hidden just before, is shown again.
  SetViaPadShown(board.Tie(n, lonely), false);
  EXPECT_TRUE(BitTst(board.Tie(n, lonely)->viaFlags, kTiePadShownBit));
  ComputeDesignNetLayers();
  EXPECT_EQ(LoadLayerSet(board.Design()->netLayerSet), LayerBit(2) | LayerBit(3));
}

TEST(NetStore, FindTieAtPointPrefersAFreeTie) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  std::vector<int32_t> full;
  int32_t busy = board.AddVia(n, Pt(0, 0));
  int32_t spare = board.AddVia(n, Pt(0, 0));
  // Four traces end at busy and one at spare, both on the same point.
  for (int k = 0; k < 4; ++k) board.AddTrace(n, busy, board.AddVia(n, Pt(10 * k + 10, 0)), 2);
  board.AddTrace(n, spare, board.AddVia(n, Pt(0, 50)), 2);
  // Brings the ties' counts and layers up to date, as the search chooses by them.
  board.Refresh(n);
  // The less used tie wins, although the busy one was added first.
  EXPECT_EQ(FindTieAtPoint(Pt(0, 0), 4, false, 2, false, board.Net(n)), spare);
  // Neither tie has a link on layer 3, so the tie is found there only when the fifth argument is
  // true.
  EXPECT_EQ(FindTieAtPoint(Pt(0, 0), 4, false, 3, false, board.Net(n)), 0);
  EXPECT_EQ(FindTieAtPoint(Pt(0, 0), 4, false, 3, true, board.Net(n)), spare);
  EXPECT_EQ(FindTieAtPoint(Pt(0, 0), 4, false, 40, false, board.Net(n)), 0);
  EXPECT_EQ(FindTieAtPoint(Pt(0, 1), 0, true, 2, true, board.Net(n)), 0);
}

TEST(NetStore, ElementTieReferences) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  Handle object = 0;
  int32_t pin = board.AddPin(n, Pt(0, 0), 2, &object);
  NetRecord* found = nullptr;
  EXPECT_TRUE(GetElementTie(object, 1, &found));
  EXPECT_EQ(found, board.Net(n));
  // A via on the element's point becomes its pin.
  int32_t via = board.AddVia(n, Pt(0, 0));
  // The element is pointed at the via by hand; the lookup accepts it because the points agree, and
  // turns its kind into a pin.
  ObjectElement(object, 1)->tie = via;
  EXPECT_TRUE(GetElementTie(object, 1, &found));
  EXPECT_EQ(board.Tie(n, via)->kind, kTiePin);
  // Someone else's pin: the references go.
  ObjectElement(object, 1)->tie = pin;
  // The pin now claims element 2 while element 1 still refers to it. The mismatch makes the lookup
  // fail, clear the element's net and set found to null.
  board.Tie(n, pin)->element = 2;
  EXPECT_FALSE(GetElementTie(object, 1, &found));
  EXPECT_EQ(ObjectElement(object, 1)->net, 0);
  EXPECT_EQ(found, nullptr);
  DesignElement copy;
  int32_t index = 0;
  Handle h = 0;
  // The opposite direction, from a tie to its element; it works for the via because the lookup
  // above tied it to the object.
  EXPECT_TRUE(GetTiePinElement(board.Tie(n, via), &copy, &index, &h));
  EXPECT_EQ(h, object);
  EXPECT_FALSE(GetTiePinElement(board.Tie(n, pin), &copy, &index, &h)) << "element 2 missing";
  // Both ties lie on this point, but the first pin now names element 2, so the via is the one for
  // element 1.
  EXPECT_EQ(FindPinTie(Pt(0, 0), 1, object, board.Net(n)), via);
}

TEST(NetStore, DeletingANetUnlinksOnlyItsOwnPins) {
  TestBoard board;
  int32_t n = board.AddNet("A"), m = board.AddNet("B");
  Handle object = 0;
  int32_t pin = board.AddPin(n, Pt(0, 0), 2, &object);
  board.AddTrace(n, pin, board.AddVia(n, Pt(0, 50)));
  Handle other = board.AddDevice({Pt(0, 500)});
  // Net A keeps its tie to this element even after the next line makes the element refer to net B.
  board.ConnectPin(n, other, 1);
  int32_t moved = board.ConnectPin(m, other, 1);  // the element now names net B
  int32_t links = gRecordCounts.links, ties = gRecordCounts.ties;
  NetRecord* net = board.Net(n);
  DeleteNet(board.Store(), &net, false);
  EXPECT_EQ(net, nullptr);
  EXPECT_EQ(board.Net(n), nullptr);
  EXPECT_EQ(ObjectElement(object, 1)->net, 0);
  // Deleting net A must compare before clearing: this element names B, so its net and tie stay.
  EXPECT_EQ(ObjectElement(other, 1)->net, m);
  EXPECT_EQ(ObjectElement(other, 1)->tie, moved);
  EXPECT_EQ(+gRecordCounts.links, links - 2) << "the link and the dummy";
  // The pin, the via, the tie left on the other device, and the dummy tie of slot 0.
  EXPECT_EQ(+gRecordCounts.ties, ties - 4);
}

TEST(NetStore, CurrentNetAndLink) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  // A link without ties, its ends given as plain points.
  int32_t l = board.AddTrace(n, 0, 0, 2, 10, {}, Pt(0, 0), Pt(0, 9));
  SetCurrentNetLink(n, l);
  // Set so that the next check can show a successful lookup clearing it.
  NetState(board.Design())->netsChanged = 1;
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  EXPECT_TRUE(GetCurrentNetTie(board.Design(), &net, &link));
  EXPECT_EQ(NetState(board.Design())->netsChanged, 0);
  // Net n has no link 77: the current link is dropped, but the net stays current.
  SetCurrentNetLink(n, 77);
  EXPECT_FALSE(GetCurrentNetTie(board.Design(), &net, &link));
  EXPECT_EQ(NetState(board.Design())->currentLink, 0);
  EXPECT_EQ(NetState(board.Design())->currentNet, n);
  // With no net 99 the current net is dropped as well.
  SetCurrentNetLink(99, 1);
  EXPECT_FALSE(GetCurrentNetTie(board.Design(), &net, &link));
  EXPECT_EQ(NetState(board.Design())->currentNet, 0);
  // A null link counts as marked, so callers must test for null themselves if that matters.
  EXPECT_TRUE(LinkWorkMarked(nullptr));
}

// While indexes are kept, ties freed one after another (as a cut frees a
// large net's) leave the kept ties by point only when next asked, and the
// answers are those of the walks: after many frees, after a few, and after
// new ties at the points of freed ones.
TEST(NetStore, KeptTiesByPointAnswerAsTheWalksAfterManyFrees) {
  TestBoard board;
  const int32_t gnd = board.AddNet("GND");
  std::vector<int32_t> vias;
  // The remainders by 7 and 11 repeat together only after 77 steps, so the 60 vias lie on 60
  // different points.
  for (int16_t i = 0; i < 60; ++i)
    vias.push_back(board.AddVia(gnd, Pt(int16_t((i % 7) * 100), int16_t((i % 11) * 100))));
  for (size_t i = 1; i < vias.size(); ++i) board.AddTrace(gnd, vias[i - 1], vias[i]);
  // Asks at all 77 points of the grid, 17 of them empty at first, and in three rectangles, the
  // last of which covers the whole grid.
  auto answers = [&] {
    std::vector<std::vector<int32_t>> all;
    std::vector<int32_t> ties;
    for (int16_t v = 0; v < 700; v += 100)
      for (int16_t h = 0; h < 1100; h += 100) {
        TiesAtPoint(board.Net(gnd), Pt(v, h), &ties);
        all.push_back(ties);
      }
    for (const Rect& r : {Rect{0, 0, 350, 450}, Rect{150, 250, 700, 1100}, Rect{-10, -10, 1000, 1200}}) {
      TiesInRect(board.Net(gnd), r, &ties);
      all.push_back(ties);
    }
    return all;
  };
  auto expectWalked = [&](const char* when) {
    SCOPED_TRACE(when);
    // The kept index is asked first, while its frees are still pending; only then is it switched
    // off for the walk. The lists are compared as they are, so the order of the ties must agree
    // too.
    const auto kept = answers();
    SetNetIndexEnabled(false);
    const auto walked = answers();
    SetNetIndexEnabled(true);
    EXPECT_EQ(kept, walked);
  };
  // Keeps the indexes until the test ends, so the changes below meet an index already built.
  NetIndexKeeping keeping;
  ASSERT_TRUE(NetIndexKept());
  expectWalked("built");
  for (size_t i = 0; i < vias.size(); i += 2) DeleteTieAndLinks(board.Net(gnd), vias[i], true, true);
  expectWalked("thirty freed");
  for (size_t i = 1; i < 7; i += 2) DeleteTieAndLinks(board.Net(gnd), vias[i], true, true);
  expectWalked("three freed");
  // Nine of these twelve points lost their tie; those of vias 7, 9 and 11 still have one, so they
  // now hold two.
  for (int16_t i = 0; i < 12; ++i) board.AddVia(gnd, Pt(int16_t((i % 7) * 100), int16_t((i % 11) * 100)));
  expectWalked("twelve added where ties were");
}

}  // namespace
