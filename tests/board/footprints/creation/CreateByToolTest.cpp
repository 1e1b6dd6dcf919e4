// Creation by tool in a design: what each tool makes from a click (or a
// given extent), what it refuses and says, the numbering and names of what
// it makes, and that a failure inside a creation leaves the design as it was.
#include <gtest/gtest.h>

#include "board/database/records/FabTools.h"
#include "board/database/records/PlaceholderFootprints.h"
#include "kit/BitStrings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/FootprintFixture.h"

namespace {

using editing_test::Pt;
using footprint_test::FootprintTest;
using footprint_test::Pad;

constexpr const char kPadIdMessage[] =
    "The ID of the pad has been modified becausethe requested size is larger than the "
    "specifiedOD.";
constexpr const char kImproper[] = "Improper dimensioning!";

class CreateByToolTest : public FootprintTest {
 protected:
  void SetUp() override {
    FootprintTest::SetUp();
    g_ = Design(0, 2);
    g_->toolLineWidth = 50;
    g_->minimumAnnularRing = 0;
  }
  // Creates with the tool kind at the point (and the given extent, when any).
  bool Create(int16_t kind, Point at, Point extent = Pt(0, 0), bool given = true, bool outline = false) {
    ToolElementKind(g_) = kind;
    Point start = at, end = extent;
    return CreateByTool(&start, &end, kDesignWindowKind, false, false, given, outline);
  }
  std::vector<DesignElement> LastElements() { return Elements(LastObject(g_)); }
  std::string LastName() { return Entry(g_, HandleAs<DesignObject>(LastObject(g_))->name); }
  std::string LastFootprint() { return Entry(g_, HandleAs<DesignObject>(LastObject(g_))->footprint); }

  DesignRecord* g_ = nullptr;
};

TEST_F(CreateByToolTest, LinesNeedAnExtentAndRunLeftToRight) {
  EXPECT_FALSE(Create(7, Pt(1000, 1000)));  // a click without a drag
  EXPECT_EQ(CountObjects(g_), 0);
  // Drawn from right to left: stored from its left end.
  ASSERT_TRUE(Create(7, Pt(1000, 1000), Pt(0, -400)));
  std::vector<DesignElement> e = LastElements();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, 7);
  EXPECT_EQ(e[0].point.h, 600);
  EXPECT_EQ(e[0].param[1], 400);
  EXPECT_EQ(e[0].param[0], 50);
  EXPECT_EQ(e[0].bounds.left, 600 - 26);
  // A flagged line keeps its direction, grows by 50 and flags its object.
  ASSERT_TRUE(Create(56, Pt(1000, 1000), Pt(0, -400)));
  e = LastElements();
  EXPECT_EQ(e[0].point.h, 1000);
  EXPECT_EQ(e[0].param[1], -400);
  EXPECT_EQ(LoadBitWord(e[0].flags), 1);
  EXPECT_EQ(e[0].bounds.left, 550);
  EXPECT_TRUE(BitTst(HandleAs<DesignObject>(LastObject(g_))->flags, kObjectFlaggedToolBit));
}

TEST_F(CreateByToolTest, ShapesSmallerThanTheLineWidthAreImproperlyDimensioned) {
  struct Case {
    int16_t kind;
    Point extent;
    bool made;
    int16_t madeKind;
  } cases[] = {
      {8, Pt(200, 30), false, 0},   {17, Pt(30, 200), false, 0},    {8, Pt(0, 0), false, 0},
      {8, Pt(200, 300), true, 8},   {27, Pt(200, 300), true, 27},   {75, Pt(200, 300), true, 8},
      {76, Pt(200, 300), true, 17}, {28, Pt(-200, -300), true, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    DefaultHookAlerts().clear();
    const int before = CountObjects(g_);
    EXPECT_EQ(Create(c.kind, Pt(1000, 1000), c.extent), c.made);
    EXPECT_EQ(CountObjects(g_), before + (c.made ? 1 : 0));
    const bool warned = !c.made && (c.extent.h || c.extent.v);
    EXPECT_EQ(DefaultHookAlerts(), warned ? std::vector<std::string>{kImproper} : std::vector<std::string>{});
    if (!c.made) continue;
    const DesignElement e = LastElements().at(0);
    EXPECT_EQ(e.kind, c.madeKind);
    EXPECT_EQ(e.param[1], std::abs(c.extent.h));
    EXPECT_EQ(e.param[2], std::abs(c.extent.v));
    EXPECT_EQ(e.point.h, std::min(1000, 1000 + c.extent.h));
    EXPECT_EQ(e.point.v, std::min(1000, 1000 + c.extent.v));
  }
}

TEST_F(CreateByToolTest, AreasAreNamedByTheObstacleSetting) {
  struct Case {
    int16_t obstacle;
    const char* name;
  } cases[] = {{0, ""}, {1, "OUTLINE"}, {2, "AVOID"}, {3, "NOVIA"}, {4, "KEEPOUT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.obstacle);
    gObstacleKind = c.obstacle;
    ASSERT_TRUE(Create(75, Pt(1000, 1000), Pt(400, 400)));
    const DesignObject* o = HandleAs<DesignObject>(LastObject(g_));
    EXPECT_EQ(BitTst(o->flags, kObjectAreaBit), c.obstacle != 0);
    EXPECT_EQ(LastName(), c.name);
    EXPECT_EQ(LastElements()[0].pinIndex, c.obstacle);
    EXPECT_EQ(LastElements()[0].kind, 8);
  }
  gObstacleKind = 0;
}

TEST_F(CreateByToolTest, TheHoleIsFittedToThePadWithItsRing) {
  struct Case {
    int16_t kind, pad, hole, ring;
    bool made;
    int16_t madeHole;
    bool told;
  } cases[] = {
      {1, 70, 60, 15, true, 40, true},   // 70 < 60 + 15
      {1, 70, 50, 15, true, 50, false},  // fits
      {1, 70, 70, 0, true, 70, false},   // a plain pad is made whatever the hole
      {4, 70, 70, 0, true, 70, false},
      {40, 70, 70, 0, false, 0, false},  // spoke pads and thermals need room for the hole
      {45, 70, 70, 0, false, 0, false},
      {48, 70, 60, 0, true, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " hole " + std::to_string(c.hole));
    DefaultHookAlerts().clear();
    gPadSize = c.pad;
    gHoleSize = c.hole;
    g_->minimumAnnularRing = c.ring;
    const int before = CountObjects(g_);
    EXPECT_EQ(Create(c.kind, Pt(1000, 1000)), c.made);
    EXPECT_EQ(CountObjects(g_), before + (c.made ? 1 : 0));
    EXPECT_EQ(!DefaultHookAlerts().empty(), c.told);
    if (c.told) {
      EXPECT_EQ(DefaultHookAlerts()[0], kPadIdMessage);
    }
    if (!c.made) continue;
    const DesignElement e = LastElements().at(0);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.param[1], c.madeHole);
    EXPECT_EQ(e.pinIndex, 1);
    EXPECT_EQ(PinText(g_, LastObject(g_), 1), "1");
  }
}

TEST_F(CreateByToolTest, TheSurfaceMountToolMakesNoHoles) {
  gSurfaceMountTool = 1;
  gHoleSize = 35;
  const int16_t kinds[] = {1, 9, 13, 15, 35, 36};
  for (int16_t kind : kinds) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(Create(kind, Pt(2000, 2000)));
    for (const DesignElement& e : LastElements())
      if (IsPadKind(e.kind)) {
        EXPECT_EQ(e.param[1], 0);
      }
  }
}

TEST_F(CreateByToolTest, ShiftPutsATargetOnEveryLayer) {
  ASSERT_TRUE(Create(18, Pt(1000, 1000)));
  EXPECT_EQ(LastElements().size(), 1u);
  EXPECT_EQ(LastElements()[0].layer, 2);
  UserKeyState(kVKShift, true);
  ASSERT_TRUE(Create(18, Pt(1000, 1000)));
  UserKeyState(kVKShift, false);
  const std::vector<DesignElement> e = LastElements();
  ASSERT_EQ(e.size(), 32u);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(e[size_t(i)].layer, i + 1);
    EXPECT_EQ(e[size_t(i)].kind, 18);
    EXPECT_EQ(e[size_t(i)].param[1], 1);
  }
}

TEST_F(CreateByToolTest, HolesTakeTheHoleSetting) {
  gHoleSize = 40;
  ASSERT_TRUE(Create(12, Pt(1000, 1000)));
  const DesignElement e = LastElements().at(0);
  EXPECT_EQ(e.kind, 12);
  EXPECT_EQ(e.param[0], 40);
  EXPECT_EQ(e.bounds.right - e.bounds.left, 42);
  // A hole of 0 leaves an empty object.
  gHoleSize = 0;
  ASSERT_TRUE(Create(12, Pt(1000, 1000)));
  EXPECT_TRUE(LastElements().empty());
}

TEST_F(CreateByToolTest, FramesAreFourFlaggedSides) {
  ASSERT_TRUE(Create(77, Pt(1000, 1000), Pt(300, 400)));
  std::vector<DesignElement> e = LastElements();
  ASSERT_EQ(e.size(), 4u);
  const int16_t ends[4][2] = {{1000, 1000}, {1000, 1400}, {1300, 1400}, {1300, 1000}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e[i].kind, 58);
    EXPECT_EQ(LoadBitWord(e[i].flags), 1);
    EXPECT_EQ(e[i].point.v, ends[i][0]);
    EXPECT_EQ(e[i].point.h, ends[i][1]);
  }
  ASSERT_TRUE(Create(78, Pt(1000, 1000), Pt(300, 400)));
  e = LastElements();
  ASSERT_EQ(e.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e[i].kind, 60);
    EXPECT_EQ(e[i].param[3], int16_t(90 * i));
    EXPECT_EQ(e[i].pinIndex, 90);
  }
  EXPECT_TRUE(BitTst(HandleAs<DesignObject>(LastObject(g_))->flags, kObjectFlaggedToolBit));
}

TEST_F(CreateByToolTest, PadPairsHaveTheirBodyBetweenThePads) {
  gPadSize = 70;
  gHoleSize = 35;
  gPadPairSpace = 600;
  ASSERT_TRUE(Create(36, Pt(1000, 1000)));
  std::vector<DesignElement> e = LastElements();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[1].point.h, 1600);
  EXPECT_EQ(e[2].kind, 8);
  EXPECT_EQ(e[2].bounds.left, 1000 - 35 + 70);
  EXPECT_EQ(e[2].bounds.right, 1600 + 35 - 70);
  EXPECT_EQ(LastFootprint(), "PADPR\t70\t35\t600");
  ASSERT_TRUE(Create(74, Pt(1000, 1000)));
  e = LastElements();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].kind, 6);
  EXPECT_EQ(e[0].param[0], gSmtPadWidth);
  EXPECT_EQ(e[0].param[2], gSmtPadLength);
  EXPECT_EQ(e[1].point.h, 1000 + gSmtPadSpace);
  EXPECT_EQ(LastFootprint(), "SMTPR\t40\t0\t60");
}

// Every design object numbers its pads from 1 and carries the kind name of
// the tool it was made with.
TEST_F(CreateByToolTest, GeneratedFootprintsAreNumberedAndNamedByTheirTool) {
  struct Case {
    int16_t kind;
    const char* name;
    size_t pads;
  } cases[] = {
      {9, "VDIP\t14\t300\t50", 14}, {10, "HVIP\t14\t300\t50", 14}, {13, "VDBS\t9\t0\t0", 9},
      {14, "HDBS\t9\t0\t0", 9},     {15, "TOS\t3\t35\t50", 3},     {25, "CCP\t1\t0\t0", 16},
      {35, "EURO\t3\t35\t0", 96},   {1, "PADS\t70\t35\t70", 1},    {39, "UnKnown", 14},
  };
  gHoleSize = 35;
  gPadSize = 70;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gChipCarrierStyle = 1;
    ASSERT_TRUE(Create(c.kind, Pt(4000, 4000)));
    const std::vector<Pad> pads = Pads(g_, LastObject(g_));
    ASSERT_EQ(pads.size(), c.pads);
    std::set<std::string> texts;
    for (const Pad& p : pads) texts.insert(p.text);
    EXPECT_EQ(texts.size(), c.pads);  // each pad its own number
    EXPECT_EQ(LastFootprint(), c.name);
    EXPECT_EQ(BitTst(HandleAs<DesignObject>(LastObject(g_))->flags, kObjectNoPadsBit), false);
  }
}

// The placeholder of an unknown footprint keeps its box off copper: on the top
// legend (the slot of layer type 1), whatever the current layer, while its
// pads stay on that layer with the hole given. An imported one (object flag
// bit 3) reads as a placeholder; a footprint made by a tool does not.
TEST_F(CreateByToolTest, TheUnknownPlaceholdersBoxGoesToTheLegendWhateverTheLayer) {
  gHoleSize = 35;
  const int16_t legend = FindLayerSlot(g_->layerAttributes, 1, 1);
  for (int16_t layer : {2, 3, 6}) {
    SCOPED_TRACE(layer);
    DrawFields(g_)->currentLayer = layer;
    ASSERT_TRUE(Create(39, Pt(4000, 4000)));
    int boxes = 0, pads = 0;
    for (const DesignElement& e : LastElements()) {
      if (e.kind == 8 && e.param[0] == kUnknownBoxPen) {
        ++boxes;
        EXPECT_EQ(e.layer, legend);
        EXPECT_EQ(e.param[1], kUnknownBoxWidth);
        EXPECT_EQ(e.param[2], kUnknownBoxHeight);
      } else if (e.kind >= 1 && e.kind <= 6) {
        ++pads;
        EXPECT_EQ(e.layer, layer);
        EXPECT_EQ(e.param[1], 35);
      }
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(pads, 14);
    const Handle made = LastObject(g_);
    EXPECT_FALSE(IsPlaceholderFootprint(made));
    BitSet(HandleAs<DesignObject>(made)->flags, 3);
    EXPECT_TRUE(IsPlaceholderFootprint(made));
  }
  // A dual-in-line footprint imported beside it is no placeholder.
  ASSERT_TRUE(Create(9, Pt(1000, 1000)));
  BitSet(HandleAs<DesignObject>(LastObject(g_))->flags, 3);
  EXPECT_FALSE(IsPlaceholderFootprint(LastObject(g_)));
  EXPECT_EQ(PlaceholderFootprints(g_).size(), 3u);
}

TEST_F(CreateByToolTest, APitchOfFiftyMakesTheSurfaceMountDualInLineWhateverTheTool) {
  gIcPadSpace = 50;
  gSurfaceMountTool = 1;
  ASSERT_TRUE(Create(9, Pt(1000, 1000)));
  const std::vector<DesignElement> e = LastElements();
  ASSERT_EQ(e.size(), 14u);
  EXPECT_EQ(e[1].point.v - e[0].point.v, 50);   // the ICs pitch, not the SOIC one
  EXPECT_EQ(e[7].point.h - e[0].point.h, 300);  // the ICs row spacing
  EXPECT_NE(e[0].kind, e[1].kind);              // pin 1 marked, as small outlines never are
  EXPECT_EQ(e[0].param[1], 0);
  EXPECT_EQ(LastFootprint(), "VDIP\t14\t300\t50");  // named by the tool
  gSurfaceMountTool = 0;
  gIcPadSpace = 100;
  ASSERT_TRUE(Create(23, Pt(1000, 1000)));
  EXPECT_EQ(LastFootprint(), "VSOT\t14\t300\t50");
}

TEST_F(CreateByToolTest, DragSizedFootprintsTakeTheGivenExtent) {
  gPadSize = 70;
  gHoleSize = 35;
  ASSERT_TRUE(Create(30, Pt(1000, 1000), Pt(1000, 400)));
  EXPECT_EQ(LastElements().size(), 21u);  // 1000 / 50 + 1 fingers
  EXPECT_EQ(LastFootprint(), "EDGECON\t21\t50\t400");
  // An array: the pad at most 7/10 of the grid step, a pad every step; the
  // hole must fit the smaller pad.
  EXPECT_FALSE(Create(32, Pt(1000, 1000), Pt(200, 300)));
  gHoleSize = 20;
  ASSERT_TRUE(Create(32, Pt(1000, 1000), Pt(200, 300)));
  const std::vector<DesignElement> e = LastElements();
  ASSERT_EQ(e.size(), 24u);  // 6 columns, 4 rows
  EXPECT_EQ(e[0].param[0], 35);
  EXPECT_EQ(LastFootprint(), "ARRY\t6\t50\t4");
  // Too narrow for the pad.
  DefaultHookAlerts().clear();
  EXPECT_FALSE(Create(32, Pt(1000, 1000), Pt(200, 40)));
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{kImproper});
}

TEST_F(CreateByToolTest, AFailureInsideACreationEndsItWithNothingLeft) {
  // Fail each allocation of a 14-pin dual-in-line in turn: the creation says
  // false and leaves no object and no text behind, whichever it was.
  gHoleSize = 35;
  int failures = 0;
  for (int32_t after = 0; after < 400; ++after) {
    const int objects = CountObjects(g_), texts = CountTexts(g_);
    bool made = false;
    {
      testing_platform::FailingAllocation fail(after);
      made = Create(9, Pt(1000, 1000));
    }
    if (made) {
      EXPECT_EQ(CountObjects(g_), objects + 1);
      break;
    }
    ++failures;
    EXPECT_EQ(CountObjects(g_), objects) << after;
    EXPECT_EQ(CountTexts(g_), texts) << after;
  }
  EXPECT_GT(failures, 2);  // the creation allocates as it goes
  EXPECT_EQ(Pads(g_, LastObject(g_)).size(), 14u);
}

TEST_F(CreateByToolTest, TheInternalFootprintTakesTheGeneratedFootprintAndItsName) {
  gHoleSize = 35;
  ToolElementKind(g_) = 15;
  gToLeadCount = 4;
  Point start = Pt(0, 0), end = Pt(0, 0);
  ASSERT_TRUE(CreateByTool(&start, &end, kDesignWindowKind, true, false, false, false));
  EXPECT_EQ(CountObjects(g_), 0);  // nothing in the design
  ASSERT_TRUE(gInternalFootprint.present);
  EXPECT_EQ(gInternalFootprint.elementCount, 4);
  EXPECT_EQ(PStrToString(gInternalFootprint.name), "TOS\t4\t35\t50");
  int texts = 0;
  for (TextRecord* t = gInternalFootprint.textHead; t; t = t->next) ++texts;
  EXPECT_EQ(texts, 4);  // each pad's number text
}

}  // namespace
