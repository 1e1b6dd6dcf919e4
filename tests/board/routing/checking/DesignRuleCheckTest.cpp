// The raster design-rule check on small boards with known clearances, in
// both modes, and the drawing it relies on.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "board/routing/checking/CheckDrawing.h"
#include "board/routing/checking/DesignRuleCheck.h"
#include "tests/board/routing/RoutingFixture.h"

namespace routing_test {
namespace {

// Narrower than a tile step both ways: one tile, no overlaps.
constexpr Rect kArea{500, 480, 1400, 1400};

class DesignRuleCheckTest : public RoutingTest {
 protected:
  // Runs the check in the mode on the area and gives the records written.
  std::vector<DrcRecord> Check(bool netsBased, Rect area = kArea) {
    if (netsBased)
      RunNetsBasedDRC(area);
    else
      RunDRC(area);
    return ReportRecords();
  }
  // A trace between two ties without pads (vias not shown), so that the net
  // carries the trace's layer.
  int32_t Trace(int32_t net, Point from, Point to, int16_t layer = 3, int16_t width = 15) {
    int32_t a = board_->AddVia(net, from), b = board_->AddVia(net, to);
    int32_t link = board_->AddTrace(net, a, b, layer, width);
    board_->Refresh(net);
    return link;
  }
  // Two nets with one straight trace each on layer 3, width 15, running
  // horizontally at v and v + spacing, ends free.
  void ParallelTraces(int16_t v, int16_t spacing) {
    int32_t a = board_->AddNet("A"), b = board_->AddNet("B");
    Trace(a, Pt(v, 500), Pt(v, 1500), 3);
    Trace(b, Pt(v + spacing, 500), Pt(v + spacing, 1500), 3);
  }
};

TEST_F(DesignRuleCheckTest, PadsOfOneFootprintCloserThanTheGapClashOnlyInLayerMode) {
  // Pads 60 wide whose edges are 5 apart (the gap is 10).
  AddDevice({Pad(Pt(1000, 1000)), Pad(Pt(1000, 1065))});
  std::vector<DrcRecord> layerMode = Check(false);
  ASSERT_EQ(layerMode.size(), 1u);
  EXPECT_EQ(layerMode[0].conflictClass, kDrcPadToPad);
  EXPECT_EQ(layerMode[0].tool, 1);
  EXPECT_EQ(layerMode[0].number, 0);
  // The clash lies between the two pads.
  EXPECT_LE(layerMode[0].area.left, 1035);
  EXPECT_GE(layerMode[0].area.right, 1030);
  EXPECT_EQ(LastMessage(), "Number of DRC violations =  1.");
  // The count informs: the information icon, not the stop icon of errors.
  EXPECT_EQ(presenter_.Messages().back().request.icon, kInfoMessageIcon);
  EXPECT_TRUE(Check(true).empty());
  EXPECT_EQ(LastMessage(), "Number of DRC violations =  0.");
}

TEST_F(DesignRuleCheckTest, PadsOfTwoFootprintsClashInBothModes) {
  AddDevice({Pad(Pt(1000, 1000))});
  AddDevice({Pad(Pt(1000, 1065))});
  EXPECT_EQ(Check(false).size(), 1u);
  EXPECT_EQ(Check(true).size(), 1u);
}

TEST_F(DesignRuleCheckTest, ParallelTracesAtJustUnderAndJustOverTheGap) {
  // Width 15: the copper between centres spacing apart is spacing - 15 clear.
  struct Case {
    int16_t spacing;
    size_t expected;
  };
  for (Case c : {Case{24, 1u}, Case{25, 0u}, Case{26, 0u}, Case{15, 1u}}) {
    for (bool netsBased : {false, true}) {
      SCOPED_TRACE("spacing " + std::to_string(c.spacing) + (netsBased ? " nets" : " layers"));
      SetUpBoardAgain();
      ParallelTraces(1000, c.spacing);
      std::vector<DrcRecord> records = Check(netsBased);
      ASSERT_EQ(records.size(), c.expected);
      if (c.expected) {
        EXPECT_EQ(records[0].conflictClass, kDrcTraceToTracePadVia);
        EXPECT_LE(records[0].area.left, 500);
        EXPECT_GE(records[0].area.right, 1500);
      }
    }
  }
}

// A pad of every shape, odd and even in its width and length, beside a round
// pad of odd or even width, at every clearance the whole-unit positions allow
// from one unit under the rule (10) to one over: a clearance under the rule
// is found (also half a unit under), the rule itself passes. A pad whose
// width and length differ in oddness is exact while it is checked against,
// and errs toward the clash when it is the one checked, so it comes first.
// Every pair has its own place on one board in one tile, one check a board.
TEST_F(DesignRuleCheckTest, PadClearancesJustUnderAndJustOverTheRule) {
  struct Shape {
    int16_t kind, w, l;
  };
  const Shape shapes[] = {{1, 11, 0}, {1, 12, 0}, {2, 11, 31}, {2, 12, 30}, {2, 11, 30}, {3, 11, 31}, {3, 12, 30},
                          {4, 11, 0}, {4, 12, 0}, {5, 11, 31}, {5, 12, 30}, {5, 12, 31}, {6, 11, 31}, {6, 12, 30}};
  constexpr int32_t kGap = 10;
  struct Pair {
    std::string name;
    Rect place;
    bool clash;
  };
  for (int16_t neighbour : {int16_t(10), int16_t(11)}) {
    SetUpBoardAgain();
    std::vector<Pair> pairs;
    for (const Shape& shape : shapes) {
      const bool uses = shape.kind != 1 && shape.kind != 4;
      const bool mixed = uses && (shape.w & 1) != (shape.l & 1);
      // Across the h axis: kinds 2 and 5 are L wide, the others W.
      const int32_t extent = (shape.kind == 2 || shape.kind == 5) ? shape.l : shape.w;
      for (bool shapeFirst : {true, false}) {
        if (mixed && !shapeFirst) continue;
        for (int32_t twice = 2 * kGap - 2; twice <= 2 * kGap + 2; ++twice) {
          if ((twice + extent + neighbour) % 2 != 0) continue;
          const int32_t slot = int32_t(pairs.size());
          const int16_t v = int16_t(560 + 60 * (slot / 7)), h = int16_t(520 + 120 * (slot % 7));
          const int16_t apart = int16_t((twice + extent + neighbour) / 2);
          DesignElement pad = Element(shape.kind, Pt(v, h), shape.w, 0, shape.l, 0, 1, 2);
          DesignElement round = Pad(Pt(v, int16_t(h + apart)), neighbour);
          AddDevice({shapeFirst ? pad : round});
          AddDevice({shapeFirst ? round : pad});
          pairs.push_back(
              Pair{"kind " + std::to_string(shape.kind) + " " + std::to_string(shape.w) + "x" +
                       std::to_string(shape.l) + " beside " + std::to_string(neighbour) +
                       (shapeFirst ? "" : " (checked second)") + ", clearance " + std::to_string(twice / 2.0),
                   Rect{int16_t(v - 30), int16_t(h - 20), int16_t(v + 30), int16_t(h + apart + 20)}, twice < 2 * kGap});
        }
      }
    }
    ASSERT_LE(pairs.size(), 98u);
    std::vector<int> found(pairs.size(), 0);
    for (const DrcRecord& r : Check(false)) {
      bool placed = false;
      for (size_t k = 0; k < pairs.size(); ++k) {
        const Rect& p = pairs[k].place;
        if (r.area.left >= p.left && r.area.right <= p.right && r.area.top >= p.top && r.area.bottom <= p.bottom) {
          ++found[k];
          placed = true;
        }
      }
      EXPECT_TRUE(placed) << "a clash outside every pair";
    }
    for (size_t k = 0; k < pairs.size(); ++k) EXPECT_EQ(found[k], pairs[k].clash ? 1 : 0) << pairs[k].name;
  }
}

// Traces of odd and even widths side by side, each pair in a row of its own:
// the same edges as for pads.
TEST_F(DesignRuleCheckTest, TraceClearancesOfOddAndEvenWidths) {
  struct Case {
    int16_t first, second, spacing;
    bool clash;
  };
  // Centre spacing minus half of each width is the clearance.
  const Case cases[] = {{16, 16, 25, true}, {16, 16, 26, false}, {15, 16, 25, true}, {15, 16, 26, false},
                        {16, 15, 25, true}, {16, 15, 26, false}, {15, 15, 24, true}, {15, 15, 25, false}};
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const int16_t v = int16_t(560 + 100 * k);
    int32_t a = board_->AddNet(("A" + std::to_string(k)).c_str());
    int32_t b = board_->AddNet(("B" + std::to_string(k)).c_str());
    Trace(a, Pt(v, 600), Pt(v, 900), 3, c.first);
    Trace(b, Pt(int16_t(v + c.spacing), 600), Pt(int16_t(v + c.spacing), 900), 3, c.second);
  }
  for (bool netsBased : {false, true}) {
    SCOPED_TRACE(netsBased ? "nets" : "layers");
    std::vector<int> found(std::size(cases), 0);
    for (const DrcRecord& r : Check(netsBased)) {
      const size_t k = size_t((r.area.top - 560 + 20) / 100);
      ASSERT_LT(k, std::size(cases));
      ++found[k];
    }
    for (size_t k = 0; k < std::size(cases); ++k)
      EXPECT_EQ(found[k], cases[k].clash ? 1 : 0)
          << cases[k].first << "/" << cases[k].second << " at " << cases[k].spacing;
  }
}

TEST_F(DesignRuleCheckTest, RowsFurtherApartThanTheGapGiveTwoConflicts) {
  // A vertical trace of net B crosses two horizontal traces of net A 100
  // apart: two separate clashes.
  int32_t a = board_->AddNet("A"), b = board_->AddNet("B");
  Trace(a, Pt(1000, 500), Pt(1000, 1500), 3);
  Trace(a, Pt(1100, 500), Pt(1100, 1500), 3);
  Trace(b, Pt(900, 1000), Pt(1200, 1000), 3);
  std::vector<DrcRecord> records = Check(false);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_LT(records[0].area.bottom, records[1].area.top);
}

TEST_F(DesignRuleCheckTest, TraceOnItsOwnPadAndViaIsNoClash) {
  int32_t n = board_->AddNet("N");
  Handle device = AddDevice({Pad(Pt(1000, 1000))});
  int32_t pin = board_->ConnectPin(n, device, 1);
  int32_t via = board_->AddVia(n, Pt(1000, 1400));
  BitSet(board_->Tie(n, via)->viaFlags, kTiePadShownBit);
  board_->AddTrace(n, pin, via, 3, 15);
  board_->Refresh(n);
  EXPECT_TRUE(Check(false).empty());
  EXPECT_TRUE(Check(true).empty());
}

TEST_F(DesignRuleCheckTest, TraceOfAnotherNetPastAPadOrAViaClashes) {
  int32_t n = board_->AddNet("N"), m = board_->AddNet("M");
  Handle device = AddDevice({Pad(Pt(1000, 1000))});
  int32_t pin = board_->ConnectPin(n, device, 1);
  int32_t via = board_->AddVia(n, Pt(1000, 1400));
  BitSet(board_->Tie(n, via)->viaFlags, kTiePadShownBit);
  board_->AddTrace(n, pin, via, 3, 15);
  // 5 clear from the pad's edge, and through the via.
  int32_t k = board_->AddNet("K");
  Trace(m, Pt(1042, 800), Pt(1042, 1100), 3);
  Trace(k, Pt(900, 1400), Pt(1100, 1400), 3);
  std::vector<DrcRecord> records = Check(false);
  ASSERT_EQ(records.size(), 2u);
  for (const DrcRecord& r : records) EXPECT_EQ(r.conflictClass, kDrcTraceToTracePadVia);
}

TEST_F(DesignRuleCheckTest, TraceAcrossAPlaneClearance) {
  // A thermal relief ring on the plane layer 4 and a trace of another net
  // on that layer through it.
  AddDevice({Element(45, Pt(1000, 1000), 80, 0, 80, 12, 1, 4, 40)});
  int32_t m = board_->AddNet("M");
  Trace(m, Pt(1000, 800), Pt(1000, 1200), 4);
  std::vector<DrcRecord> layerMode = Check(false);
  ASSERT_FALSE(layerMode.empty());
  for (const DrcRecord& r : layerMode) EXPECT_EQ(r.conflictClass, kDrcTraceToTracePadVia);
  EXPECT_EQ(Check(true).size(), layerMode.size());
  // Out of the plane layer's tool the same trace is not looked at.
  UseTool(1, {2, 3});
  EXPECT_TRUE(Check(false).empty());
}

TEST_F(DesignRuleCheckTest, AViaNearAPadIsAViaClash) {
  AddDevice({Pad(Pt(1000, 1000))});
  int32_t n = board_->AddNet("N");
  int32_t via = board_->AddVia(n, Pt(1000, 1060));  // 5 clear of the pad
  BitSet(board_->Tie(n, via)->viaFlags, kTiePadShownBit);
  board_->AddTrace(n, via, 0, 3, 15, {}, Pt(0, 0), Pt(1000, 1300));
  std::vector<DrcRecord> records = Check(false);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].conflictClass, kDrcViaToViaPad);
}

TEST_F(DesignRuleCheckTest, AClashInTheOverlapOfTwoTilesIsReportedByBoth) {
  // Tiles step by 924 and are 1024 wide: h 950 lies in columns 0 and 1.
  AddDevice({Pad(Pt(300, 950))});
  AddDevice({Pad(Pt(300, 1015))});
  std::vector<DrcRecord> records = Check(false, Rect{0, 0, 1500, 2000});
  EXPECT_EQ(records.size(), 2u);
}

TEST_F(DesignRuleCheckTest, ALongTraceIsCheckedInATileFarFromItsEnds) {
  // Net A runs through four tiles; in the third, far from A's ends, net B
  // runs beside it at exactly the rule and net C a unit closer (all of odd
  // width, compared as the check rounds them).
  int32_t a = board_->AddNet("A"), b = board_->AddNet("B"), c = board_->AddNet("C");
  Trace(a, Pt(1000, 500), Pt(1000, 3400), 3, 15);
  Trace(b, Pt(1025, 2700), Pt(1025, 3000), 3, 15);
  Trace(c, Pt(976, 2600), Pt(976, 2900), 3, 15);
  for (bool netsBased : {false, true}) {
    SCOPED_TRACE(netsBased ? "nets" : "layers");
    std::vector<DrcRecord> records = Check(netsBased, Rect{500, 480, 1400, 3500});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].conflictClass, kDrcTraceToTracePadVia);
    EXPECT_LE(records[0].area.bottom, 1000);
    EXPECT_GE(records[0].area.left, 2600 - 40);
    EXPECT_LE(records[0].area.right, 2900 + 40);
  }
}

TEST_F(DesignRuleCheckTest, AreaLimitsAndNoTools) {
  AddDevice({Pad(Pt(1000, 1000)), Pad(Pt(1000, 1065))});
  Check(false, Rect{500, -1234, 1400, 32767});  // 34001 wide
  EXPECT_EQ(LastMessage(), "DRC was not run. Board Area appears larger than 32 by 32! Board Template maybe bad.");
  EXPECT_FALSE(ReportExists());
  EXPECT_EQ(Check(false, Rect{500, -1233, 1400, 32767}).size(), 1u);  // 34000 wide
  // A run with no tool on removes the old report.
  std::memset(board_->Design()->fabTools, 0, sizeof board_->Design()->fabTools);
  Check(false);
  EXPECT_EQ(LastMessage(), "No Composite tools were selected for analysis.");
  EXPECT_FALSE(ReportExists());
}

TEST_F(DesignRuleCheckTest, TheWholeBoardAndAShorterRunCutsTheReport) {
  AddDevice({Pad(Pt(1000, 1000)), Pad(Pt(1000, 1065))});
  AddDevice({Pad(Pt(1500, 1000)), Pad(Pt(1500, 1065))});
  EXPECT_EQ(Check(false, kEmptyBounds).size(), 2u);
  UseTool(1, {3});  // no pads there
  UseTool(2, {2});
  EXPECT_EQ(Check(false, kEmptyBounds).size(), 2u);
  for (const DrcRecord& r : ReportRecords()) EXPECT_EQ(r.tool, 2);
  UseTool(2, {5});
  EXPECT_TRUE(Check(false, kEmptyBounds).empty());
  EXPECT_TRUE(ReportExists());
}

TEST_F(DesignRuleCheckTest, EscapeStopsTheRunWithTheRecordsSoFar) {
  for (int i = 0; i < 6; ++i) AddDevice({Pad(Pt(1000, 600 + 140 * i)), Pad(Pt(1000, 665 + 140 * i))});
  UserKeyState(kVKEscape, true);
  std::vector<DrcRecord> records = Check(false);
  UserKeyState(kVKEscape, false);
  EXPECT_LT(records.size(), 6u);
  EXPECT_NE(LastMessage().find("Number of DRC violations =  "), std::string::npos);
}

// The records as a text that names every field, for comparing whole reports.
std::string DescribedDrcRecords(const std::vector<DrcRecord>& records) {
  std::string out;
  for (const DrcRecord& r : records) {
    out += std::to_string(r.number) + " class " + std::to_string(r.conflictClass) + " tool " + std::to_string(r.tool) +
           " area " + std::to_string(r.area.top) + "," + std::to_string(r.area.left) + "," +
           std::to_string(r.area.bottom) + "," + std::to_string(r.area.right) + " text " +
           std::string(reinterpret_cast<const char*>(r.text + 1), r.text[0]) + "\n";
  }
  return out;
}

// Moves every element of a device, and its bounds, so that its first
// element stands at the point.
void MoveDrcDeviceTo(Handle device, Point to) {
  DesignObject* o = HandleAs<DesignObject>(device);
  DesignElement* elements = HandleAs<DesignElement>(o->elements);
  const int16_t dh = int16_t(to.h - elements[0].point.h), dv = int16_t(to.v - elements[0].point.v);
  for (int16_t i = 0; i < o->elementCount; ++i) {
    elements[i].point.h = int16_t(elements[i].point.h + dh);
    elements[i].point.v = int16_t(elements[i].point.v + dv);
    OffsetRect(&elements[i].bounds, dh, dv);
  }
  OffsetRect(&o->bounds, dh, dv);
}

TEST_F(DesignRuleCheckTest, RunsInARowAndAfterAnEditLeaveNothingOfTheRunBefore) {
  // Clashes of pads (one in the overlap of two tiles), of a pad pair of one
  // footprint and of traces; a large pad and a small one that clash with
  // nothing. The edit swaps the places of those two, so the small pad comes
  // to stand where the large one's copper was drawn: copper left over from
  // the run before would clash with it. Two pads in the corners hold the
  // board's bounds (and so the whole board's tiles) where they are.
  const Rect area{0, 0, 1500, 2000};
  AddDevice({Pad(Pt(100, 100))});
  AddDevice({Pad(Pt(1450, 1950))});
  AddDevice({Pad(Pt(300, 950))});
  AddDevice({Pad(Pt(300, 1015))});
  AddDevice({Pad(Pt(1000, 1000)), Pad(Pt(1000, 1065))});
  ParallelTraces(700, 20);
  Handle large = AddDevice({Pad(Pt(1200, 1700), 300)});
  Handle small = AddDevice({Pad(Pt(300, 1600))});
  struct RunCase {
    const char* name;
    bool netsBased;
    Rect area;
  };
  const RunCase runs[] = {
      {"layer mode", false, area}, {"nets based", true, area}, {"layer mode, whole board", false, kEmptyBounds}};
  std::vector<std::string> before;
  for (const RunCase& run : runs) {
    SCOPED_TRACE(run.name);
    const std::string first = DescribedDrcRecords(Check(run.netsBased, run.area));
    EXPECT_NE(first.find("Trace to Trace"), std::string::npos) << first;
    EXPECT_NE(first.find("Pad to Pad"), std::string::npos) << first;
    EXPECT_EQ(DescribedDrcRecords(Check(run.netsBased, run.area)), first);
    before.push_back(first);
  }
  // The runs of the modes in turn give each mode's report again.
  for (size_t i = 0; i < std::size(runs); ++i)
    EXPECT_EQ(DescribedDrcRecords(Check(runs[i].netsBased, runs[i].area)), before[i]) << runs[i].name;
  MoveDrcDeviceTo(large, Pt(300, 300));
  MoveDrcDeviceTo(small, Pt(1200, 1700));
  for (size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE(runs[i].name);
    EXPECT_EQ(DescribedDrcRecords(Check(runs[i].netsBased, runs[i].area)), before[i]);
    EXPECT_EQ(DescribedDrcRecords(Check(runs[i].netsBased, runs[i].area)), before[i]);
  }
  // An edit that adds a clash beside the small pad: one record more, and
  // the same again in the next run.
  const size_t clashes = Check(false, area).size();
  AddDevice({Pad(Pt(1200, 1765))});
  const std::string edited = DescribedDrcRecords(Check(false, area));
  EXPECT_EQ(Check(false, area).size(), clashes + 1);
  EXPECT_EQ(DescribedDrcRecords(Check(false, area)), edited);
}

// ---- The drawing -------------------------------------------------------------------

TEST(CheckDrawingTest, FindRowOverlap) {
  const uint8_t a1[] = {0xFF, 0x0F, 0xFF}, b1[] = {0xFF, 0xF0, 0x7F};
  EXPECT_EQ(FindRowOverlap(a1, b1, 3), 0xFFFFFFFFu);
  const uint8_t a2[] = {0xFE, 0xFF, 0xFE}, b2[] = {0xFE, 0xFF, 0xFF};
  EXPECT_EQ(FindRowOverlap(a2, b2, 3), 0u);
  const uint8_t a3[] = {0x00, 0xFF, 0x00, 0x00}, b3[] = {0x7F, 0x00, 0xFE, 0xFF};
  EXPECT_EQ(FindRowOverlap(a3, b3, 4), 2u);  // first 0, last 2
}

class CheckDrawingPixels : public RoutingTest {
 protected:
  // Draws the element grown by gap into a fresh one-bit bitmap; the drawn
  // width along the row through v and the column through h.
  void Measure(const DesignElement& e, int16_t gap, int* across, int* down, bool white = false) {
    Rect r{0, 0, 400, 400};
    GrafPtr port = nullptr;
    ASSERT_EQ(NewOffscreenPort(&port, 1, &r), 0);
    SetPort(port);
    gMaskDrawing = 1;
    if (white) PaintRect(&r);
    DrawBoardElementForCheck(0, &e, 0, 0, white ? 1 : 0, gap, nullptr);
    gMaskDrawing = 0;
    *across = *down = 0;
    for (int x = 0; x < 400; ++x) *across += GetPixel(int16_t(x), e.point.v) != white;
    for (int y = 0; y < 400; ++y) *down += GetPixel(e.point.h, int16_t(y)) != white;
    DisposeOffscreenPort(port);
  }
};

TEST_F(CheckDrawingPixels, ShapesGrowByTheGapOnEverySide) {
  int across = 0, down = 0;
  Measure(Element(1, Pt(200, 200), 60, 35), 10, &across, &down);  // hole ignored
  EXPECT_EQ(across, 80);
  EXPECT_EQ(down, 80);
  // A line of width 10 with gap 8 is 26 wide; its ends do not move.
  DesignElement line = Element(7, Pt(100, 100), 10, 0, 200);
  Measure(line, 8, &across, &down);
  EXPECT_EQ(across, 26);
  EXPECT_EQ(down, 200 + 26);
  // A painted rectangle keeps its size.
  Measure(Element(27, Pt(100, 100), 1, 100, 50), 10, &across, &down);
  EXPECT_EQ(across, 100);
  for (int16_t kind : {75, 76, 88, 11}) {
    Measure(Element(kind, Pt(100, 100), 1, 100, 50), 10, &across, &down);
    EXPECT_EQ(across + down, 0) << kind;
  }
  // White under mask drawing clears the widened area.
  Measure(Element(1, Pt(200, 200), 60), 10, &across, &down, true);
  EXPECT_EQ(across, 80);
}

}  // namespace
}  // namespace routing_test
