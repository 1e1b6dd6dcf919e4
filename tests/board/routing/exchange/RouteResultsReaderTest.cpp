// The router results reader: the records a file gives, in order, with their
// slots and names; line ends, units, keywords that are names in their
// place, and bad input that fails the parse with the line it stopped on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/routing/exchange/RouteResults.h"
#include "platform/core/Files.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"

namespace {

// Feeds small router texts to RouteFileParse and compares the records it hands out. Parse writes
// the text to a scratch file, points gRecords at the result's own list and runs the reader, which
// calls Collect with a record and CollectError with a file error. Both callbacks are plain
// functions, so the list, the refused code and the errors travel through globals: gRecords is set
// just around a call, the other two are cleared in TearDown. The tests then pick records by code
// with Find or compare the whole order with Codes.
struct Record {
  int16_t code;
  std::vector<int32_t> slots;  // slots 1..7
  std::string name1, name2;
};

std::vector<Record>* gRecords = nullptr;
// The code at which Collect tells the reader to stop. The 0 it holds by default matches none of
// the codes these tests expect, so nothing is refused.
int16_t gRefuseCode = 0;
std::vector<OSErr> gErrors;

bool Collect(int16_t code, RouteParseContext* c) {
  // The range from slot + 1 up to slot + 8 leaves out its end, so slot 1 lands in slots[0] and
  // slot 7 in slots[6]: an index in the tests is one less than the slot number.
  Record r{code, std::vector<int32_t>(c->slot + 1, c->slot + 8), PStrToString(c->name1), PStrToString(c->name2)};
  // Stored before the answer is given, so a refused record is in the list too.
  gRecords->push_back(r);
  return code != gRefuseCode;
}

void CollectError(OSErr err) { gErrors.push_back(err); }

struct Parsed {
  bool ok;
  std::vector<Record> records;
  // Gives the nth record of a code, counted from 0, or null when there are fewer. nth goes down
  // only on a matching code, because && skips its right side otherwise. The pointer leads into
  // records and is good only while this Parsed lives.
  const Record* Find(int16_t code, int nth = 0) const {
    for (const Record& r : records)
      if (r.code == code && nth-- == 0) return &r;
    return nullptr;
  }
  std::vector<int16_t> Codes() const {
    std::vector<int16_t> codes;
    for (const Record& r : records) codes.push_back(r.code);
    return codes;
  }
};

class RouteResultsReaderTest : public ::testing::Test {
 protected:
  Parsed Parse(const std::string& text, int32_t userValue = 1000) {
    testing_platform::WriteWholeFile(scratch_.File("routed.ASC"), text);
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(scratch_.File("routed.ASC"), &spec), noErr);
    Parsed parsed;
    // Collect writes through this pointer without a check, so it must be set before the call. It
    // is cleared again before the list goes out to the caller.
    gRecords = &parsed.records;
    parsed.ok = RouteFileParse(&spec, CollectError, userValue, Collect);
    gRecords = nullptr;
    return parsed;
  }
  void TearDown() override {
    gRefuseCode = 0;
    gErrors.clear();
  }
  testing_platform::ScratchFolder scratch_;
};

TEST_F(RouteResultsReaderTest, NetConnectionsBecomeStartPointAndEndRecords) {
  Parsed p = Parse(
      "*TRAILBLAZER\r\n*USER 60\r\n"
      "*NET \"GND\" W:10 MIN:3 MAX:9 NOSHOVE\r\n"
      "U1.1 L:1 [600,1200] V:1 L:2 W:20 [1200,1200] U2.3\r\n"
      "R1.2 R2.1 LOCKED\r\n"
      "*END\r\n");
  ASSERT_TRUE(p.ok);
  // 2 and 3 frame the file, 30 is the net. The first connection gives 31, two points 32 and 33;
  // the second has no points and gives 31 and 33 alone.
  EXPECT_EQ(p.Codes(), (std::vector<int16_t>{2, 30, 31, 32, 32, 33, 31, 33, 3}));
  const Record* net = p.Find(kRouteRecordNet);
  EXPECT_EQ(net->name1, "GND");
  EXPECT_EQ(net->slots[0], 3);
  EXPECT_EQ(net->slots[1], 9);
  EXPECT_EQ(net->slots[3], 10);  // width x 60 / 60
  const Record* start = p.Find(kRouteRecordConnStart);
  EXPECT_EQ(start->name1, "U1");
  EXPECT_EQ(start->slots[0], 1);
  EXPECT_EQ(start->slots[2], 1);  // layer given before the first point
  // The first point carries what was given after it: via 1, layer 2, width 20.
  const Record* first = p.Find(kRouteRecordConnPoint, 0);
  // [600,1200] over the divisor 60 gives 10 and 20, while the connection's width of 20 comes
  // through undivided.
  EXPECT_EQ((std::vector<int32_t>(first->slots.begin(), first->slots.begin() + 5)),
            (std::vector<int32_t>{10, 20, 2, 20, 1}));
  const Record* second = p.Find(kRouteRecordConnPoint, 1);
  EXPECT_EQ(second->slots[0], 20);
  EXPECT_EQ(second->slots[4], 0);  // the via goes back to 0 after each point
  const Record* end = p.Find(kRouteRecordConnEnd);
  EXPECT_EQ(end->name1, "U2");
  EXPECT_EQ(end->slots[0], 3);
  // A connection without points: start and end only, each with its pin.
  EXPECT_EQ(p.Find(kRouteRecordConnStart, 1)->name1, "R1");
  EXPECT_EQ(p.Find(kRouteRecordConnEnd, 1)->name1, "R2");
}

TEST_F(RouteResultsReaderTest, LineEndsCountAlikeAndFailureNamesTheLine) {
  for (const char* eol : {"\r", "\n", "\r\n"}) {
    std::string e(eol);
    Parsed p = Parse("*TRACKER" + e + "*GRID 5" + e + "*NET \"A\" W:1" + e + "U1.1 ] U2.2" + e + "*END" + e);
    EXPECT_FALSE(p.ok) << int(eol[0]);
    const Record* failure = p.Find(kRouteRecordFailure);
    ASSERT_NE(failure, nullptr);
    // The bad "]" stands on the fourth line. Were "\r\n" counted as two line ends, the three lines
    // before it would make this 7.
    EXPECT_EQ(failure->slots[0], 4);
    EXPECT_EQ(failure->name1, "U1.1 ] U2.2");
    // The end record closes the list after a failure as well, so a receiver can finish its work
    // there.
    EXPECT_EQ(p.records.back().code, kRouteRecordEnd);
  }
}

TEST_F(RouteResultsReaderTest, UnitsFollowUserHeadersAndRoundHalfUp) {
  // Divisor 60 at the start: 89 / 60 rounds to 1, 90 / 60 to 2, -89 is cut toward 0.
  Parsed p = Parse("*OBS OUTLINE W:90 [89,90] [-89,0]\r\n*USER 30\r\n*OBS KEEPOUT [90,44]\r\n*END\r\n");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.Find(kRouteRecordObstacle)->slots[3], 0);  // cleared at the head
  const Record* a = p.Find(kRouteRecordObstaclePoint, 0);
  EXPECT_EQ(a->slots[0], 1);
  EXPECT_EQ(a->slots[1], 2);
  EXPECT_EQ(a->slots[3], 2);  // obstacle width scaled
  EXPECT_EQ(p.Find(kRouteRecordObstaclePoint, 1)->slots[0], -1);
  const Record* b = p.Find(kRouteRecordObstaclePoint, 2);
  // The second header is in force from its own line on: 90 / 30 = 3, and 44 / 30 = 1.47 rounds to
  // 1.
  EXPECT_EQ(b->slots[0], 3);
  EXPECT_EQ(b->slots[1], 1);
  EXPECT_EQ(p.Find(kRouteRecordObstacle, 1)->name1, "KEEPOUT");
}

TEST_F(RouteResultsReaderTest, DivisorOfZeroOrLessFailsTheParse) {
  for (const char* user : {"*USER 0", "*USER -60"}) {
    Parsed p = Parse(std::string("*TRACKER\r\n") + user + "\r\n*NET \"A\" W:1 U1.1 U2.1\r\n*END\r\n");
    EXPECT_FALSE(p.ok) << user;
    EXPECT_EQ(p.Find(kRouteRecordNet), nullptr) << user;
    EXPECT_EQ(p.Find(kRouteRecordFailure)->slots[0], 2) << user;
  }
  // The caller's own value is held to the same rule, even when the text has no "*USER" line.
  EXPECT_FALSE(Parse("*TRACKER\r\n*END\r\n", 0).ok);
}

TEST_F(RouteResultsReaderTest, KeywordsAreNamesWhereTheGrammarSaysSo) {
  Parsed p = Parse(
      "*COMP VIA [60,120] Rot=90 [3] Symbol=2 NOROUTE\r\n"
      "*NET \"N1\" W:5 ROUND.1 [0,0] ROUND.2\r\n"
      "*OBS Funny [0,0] NONET\r\n"
      "*END\r\n");
  ASSERT_TRUE(p.ok);
  const Record* comp = p.Find(kRouteRecordComponent);
  EXPECT_EQ(comp->name1, "VIA");
  // 60 / 60 and 120 / 60 give the position 1, 2; then come symbol 2, rotation 90 and the bracketed
  // 3, in slot order and not in the order of the text.
  EXPECT_EQ((std::vector<int32_t>(comp->slots.begin(), comp->slots.begin() + 5)),
            (std::vector<int32_t>{1, 2, 2, 90, 3}));
  EXPECT_EQ(p.Find(kRouteRecordConnStart)->name1, "ROUND");
  // An obstacle type the reader does not know is accepted and passed on as "OTHER".
  EXPECT_EQ(p.Find(kRouteRecordObstacle)->name1, "OTHER");
}

TEST_F(RouteResultsReaderTest, LayersViasPadsAndSymbols) {
  Parsed p = Parse(
      "*LAYER \"TOP\" SPACE 600 600 600\r\n*LAYER 3 \"MID\" SPACE 1 2 3 4\r\n"
      "*LAYER \"BOT\" SPACE 1 1 1\r\n*VIA 1\r\n"
      "*VIA 1 Layer=1 Shape=ROUND  W:120 &\r\nLayer=2 Shape=Hexagon W:60 H:120 XOFF:60 "
      "YOFF:-60 ROT=90 [45]\r\n"
      "*THRU 2 Layer=1 Shape=RECT W:60\r\n"
      "*SYMBOL 1 [0, 0] Thru=2 &\r\n[600, 0] Thru=1 7 [1200,0] Thru=X\r\n*END\r\n");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.Find(kRouteRecordLayer, 0)->slots[0], 1);  // lowest not given out
  EXPECT_EQ(p.Find(kRouteRecordLayer, 0)->name1, "TOP");
  EXPECT_EQ(p.Find(kRouteRecordLayer, 1)->slots[0], 3);
  // 1 went to "TOP" and 3 was claimed by "MID", so 2 is the lowest number left.
  EXPECT_EQ(p.Find(kRouteRecordLayer, 2)->slots[0], 2);
  EXPECT_EQ(p.Find(kRouteRecordVia)->slots[0], 1);
  const Record* pad = p.Find(kRouteRecordPadLayer, 1);
  EXPECT_EQ(pad->name2, "UNDEF");
  // Layer 2, width 60 / 60 = 1, height 120 / 60 = 2, rotation 90, the bracketed 45, then the
  // offsets 1 and -1. The pad stands on a line of its own, joined to its via by the "&" before it.
  EXPECT_EQ((pad->slots), (std::vector<int32_t>{2, 1, 2, 90, 45, 1, -1}));
  EXPECT_EQ(p.Find(kRouteRecordPadLayer, 0)->name2, "ROUND");
  EXPECT_EQ(p.Find(kRouteRecordThru)->slots[0], 2);
  EXPECT_EQ(p.Find(kRouteRecordPadLayer, 2)->name2, "RECT");
  EXPECT_EQ(p.Find(kRouteRecordSymbol)->slots[0], 1);
  // Pins without an id are counted; a pin with an id keeps its number.
  EXPECT_EQ(p.Find(kRouteRecordSymbolPin, 0)->slots[2], 1);
  EXPECT_EQ(p.Find(kRouteRecordSymbolPin, 1)->slots[0], 10);
  // The 7 stands before [1200,0] and so belongs to the third pin, not to the second, whose
  // "Thru=1" it follows.
  EXPECT_EQ(p.Find(kRouteRecordSymbolPin, 2)->slots[2], 7);
  EXPECT_EQ(p.Find(kRouteRecordSymbolPin, 2)->name2, "X");
  EXPECT_EQ(p.Find(kRouteRecordSymbolPin, 2)->slots[3], 0);
}

TEST_F(RouteResultsReaderTest, SegmentsGiveLayerPointViaAndPinRecords) {
  Parsed p = Parse(
      "*SEG \"S\" W:10\r\nP:U1.1\r\nP:U2.2\r\nV:1 [600,600]\r\n L:1 [0,0] [600,0] LOCKED\r\n"
      " L:2 W:20 [600,0] [600,600]\r\n\r\n*END\r\n");
  ASSERT_TRUE(p.ok);
  // A pin gives 41, the via 42, a layer change 43 and a point 44. LOCKED and the empty line leave
  // no record.
  EXPECT_EQ(p.Codes(), (std::vector<int16_t>{2, 40, 41, 41, 42, 43, 44, 44, 43, 44, 44, 3}));
  EXPECT_EQ(p.Find(kRouteRecordSegmentPin, 1)->name1, "U2");
  EXPECT_EQ(p.Find(kRouteRecordSegmentVia)->slots[4], 1);
  EXPECT_EQ(p.Find(kRouteRecordSegmentLayer, 1)->slots[3], 20);
}

TEST_F(RouteResultsReaderTest, BadInputFailsWithoutHarm) {
  const std::string longWord(5000, 'Q');
  const std::string cases[] = {
      "",                                                        // no "*END"
      "*NET \"A\" W:1 U1.1 [1,2 U2.2\r\n*END\r\n",               // broken point
      "*NOTE \"" + longWord,                                     // quoted to the end of the file
      "*GRID 99999999999999999999\r\n*TRACKER\r\n\xff*END\r\n",  // the end mark
      "*END\r\n*END\r\n",
  };
  for (const std::string& text : cases) {
    Parsed p = Parse(text);
    EXPECT_FALSE(p.ok) << text.substr(0, 40);
    EXPECT_NE(p.Find(kRouteRecordFailure), nullptr);
    EXPECT_EQ(p.records.back().code, kRouteRecordEnd);
  }
  // A long name is cut, not refused.
  Parsed cut = Parse("*COMP " + longWord + " [0,0] KEY\r\n*END\r\n");
  ASSERT_TRUE(cut.ok);
  // A Pascal string keeps its length in one byte, so 255 characters are the most it can hold.
  EXPECT_EQ(cut.Find(kRouteRecordComponent)->name1, std::string(255, 'Q'));
}

TEST_F(RouteResultsReaderTest, NumbersStopAtTheirRangeAndABackslashStaysInAName) {
  // Divisor 60: the largest 32-bit value scales to 35791394, the smallest to -35791394.
  Parsed p = Parse("*COMP \"A\\B\" [99999999999,-99999999999] KEY\r\n*END\r\n");
  ASSERT_TRUE(p.ok);
  const Record* comp = p.Find(kRouteRecordComponent);
  ASSERT_NE(comp, nullptr);
  EXPECT_EQ(comp->name1, "A\\B");
  // Rounding is the delicate step here: 2147483647 plus the half divisor of 30 no longer fits into
  // 32 bits.
  EXPECT_EQ(comp->slots[0], 35791394);
  EXPECT_EQ(comp->slots[1], -35791394);
}

TEST_F(RouteResultsReaderTest, RefusedRecordStopsTheReading) {
  gRefuseCode = kRouteRecordConnStart;
  Parsed p = Parse("*NET \"A\" W:1\r\nU1.1 U2.1\r\nU3.1 U4.1\r\n*END\r\n");
  EXPECT_FALSE(p.ok);
  // The refused 31 is still listed, since Collect stores before it answers. The failure 4 and the
  // end 3 follow, and the second connection gives nothing.
  EXPECT_EQ(p.Codes(), (std::vector<int16_t>{2, 30, 31, 4, 3}));
  EXPECT_EQ(p.Find(kRouteRecordFailure)->slots[0], 2);
}

TEST_F(RouteResultsReaderTest, MissingFileGoesToTheErrorProcedure) {
  FSSpec spec{};
  FSMakeFSSpecFromPath(scratch_.File("absent.ASC"), &spec);
  std::vector<Record> records;
  gRecords = &records;
  EXPECT_FALSE(RouteFileParse(&spec, CollectError, 1000, Collect));
  gRecords = nullptr;
  // Unlike bad text, a file that can't be opened gives no records at all, not even a failure and
  // an end.
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(gErrors.size(), 1u);
}

}  // namespace
