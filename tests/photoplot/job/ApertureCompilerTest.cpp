// The aperture compiler: the table limit, ties broken by the order of the
// walk, flashes and draws on their own or shared codes, thermals split into
// a pad and a spoke aperture for plotters without positive thermals, the
// size limit; its dialog's choices; and the validator's layer sets.
#include <gtest/gtest.h>

#include "photoplot/job/ApertureCompiler.h"
#include "platform/core/Ticks.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::Element;
using photoplot_test::Occurrences;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

// Builds small designs in memory, compiles their apertures and compares the resulting table with
// the expected rows. Data passes from the design's objects, traces and vias into gApertureList,
// which counts uses and gathers layers, and from there into gApertureTable, where the position is
// the D-code. The options, the layer range, the list and the table are globals, so SetUp gives the
// options and the range known values before a test changes them. The later tests go through the
// status texts, the validator and the sorting dialog, which work on the same globals.
class ApertureCompiler : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    design_ = NewDesign();
    // D10 to D249 make 240 codes. Together with the limit of 400 this is the state the dialog test
    // expects to find when the dialog first opens.
    gDesignDefaults->photoTopDCode = 249;
    gDesignDefaults->photoSequentialDCodes = 1;
    gDesignDefaults->photoApertureLimit = 400;
    gDesignDefaults->photoNoPositiveThermals = 0;
    gSortLayerFrom = 1;
    gSortLayerTo = 32;
  }
  // The positions after D10 that hold an aperture, as (sizes, style, draw).
  static std::vector<std::string> Table() {
    std::vector<std::string> rows;
    for (int16_t p = 11; p <= kLastAperturePosition; ++p) {
      const ApertureEntry& e = ApertureAt(gApertureTable, p);
      // Gaps are dropped, so row k stands for position 11 + k only while the table is filled
      // without holes. Tests that care about the position itself read ApertureAt directly.
      if (IsApertureEmpty(e)) continue;
      rows.push_back(std::to_string(e.firstSize) + "x" + std::to_string(e.secondSize) + " s" + std::to_string(e.style) +
                     (e.drawFlag ? " draw" : " flash"));
    }
    return rows;
  }
  // The order matters: the list must be collected before the table is filled from it, and the
  // table is reset in between so that a second call in the same test shows no rows of the first.
  // With allLayers false the collection keeps to gSortLayerFrom through gSortLayerTo.
  void Compile(bool allLayers = true) {
    CollectDesignApertures(allLayers);
    InitApertureTable(&gApertureTable);
    FillApertureTableByUse();
  }
  DesignRecord* design_ = nullptr;
};

TEST_F(ApertureCompiler, TheMostUsedApertureTakeTheTableUpToItsLimit) {
  // Thirty round pads, size 20 + i used i + 1 times; a table of 24 (D10 to D33).
  for (int i = 0; i < 30; ++i)
    for (int n = 0; n <= i; ++n)
      AddObject(design_, {Element(1, Pt(100 + 10 * n, 100 + 10 * i), int16_t(20 + i), 0, int16_t(20 + i))});
  // A top code of 33 leaves positions 11 to 33, that is 23 places, for the 30 sizes.
  gDesignDefaults->photoTopDCode = 33;
  gDesignDefaults->photoSequentialDCodes = 0;
  Compile();
  // The list still holds all thirty sizes: the limit applies when the table is filled, not when
  // uses are collected.
  EXPECT_EQ(gApertureListCount, 30);
  std::vector<std::string> table = Table();
  ASSERT_EQ(table.size(), 23u);
  // Sizes run down with their use: row 0 is size 49, used 30 times, and row 22 is size 27, used 8
  // times. Sizes 20 to 26, used 1 to 7 times, get no code.
  for (int p = 0; p < 23; ++p)
    EXPECT_EQ(table[size_t(p)], std::to_string(49 - p) + "x" + std::to_string(49 - p) + " s1 flash");
  EXPECT_TRUE(IsApertureEmpty(ApertureAt(gApertureTable, 34)));
  // D10 keeps the default aperture on every layer.
  EXPECT_EQ(ApertureAt(gApertureTable, 10).layers, kAllLayers);
}

// Each aperture here is used once, so the use count cannot decide and the order of the rows shows
// the order of the walk.
TEST_F(ApertureCompiler, EqualUsesGoToWhatTheWalkMetFirst) {
  // The trace's net is walked before the objects: its draw code comes first.
  AddObject(design_, {Element(1, Pt(100, 100), 40, 0, 40)});
  AddTrace(design_, Pt(200, 100), Pt(200, 500), 15, 2);
  AddObject(design_, {Element(4, Pt(300, 100), 50, 0, 50)});
  Compile();
  EXPECT_EQ(Table(), (std::vector<std::string>{"15x15 s1 draw", "40x40 s1 flash", "50x50 s4 flash"}));
  // Within an object, its elements from the last to the first.
  DisposeDesign(design_);
  design_ = NewDesign();
  AddObject(design_, {Element(1, Pt(100, 100), 40, 0, 40), Element(1, Pt(100, 200), 30, 0, 30)});
  Compile();
  EXPECT_EQ(Table(), (std::vector<std::string>{"30x30 s1 flash", "40x40 s1 flash"}));
}

TEST_F(ApertureCompiler, FlashesAndDrawsHaveTheirOwnCodesOrShareThem) {
  struct Case {
    bool combine;
    std::vector<std::string> table;
  };
  const Case cases[] = {
      {false, {"60x60 s1 draw", "60x60 s1 flash"}},
      {true, {"60x60 s1 flash"}},
  };
  AddTrace(design_, Pt(200, 100), Pt(200, 500), 60, 2);
  AddObject(design_, {Element(1, Pt(100, 100), 60, 0, 60)});
  // The trace and the pad are both 60 round. With separate codes they make two rows, the trace's
  // draw first; with shared codes they make one row, marked as a flash although the trace is
  // walked first.
  for (const Case& c : cases) {
    gCombineFlashDraw = c.combine;
    Compile();
    EXPECT_EQ(Table(), c.table) << c.combine;
  }
}

// The pad's row lists the smaller size first and tells wide from tall by its style: the oval of 80
// by 40 becomes 40x80 with style 2. The spoke's row is a round draw aperture as wide as the spoke,
// so a spoke of 10 adds no row because D10 already serves it. With positive thermals the whole
// thermal is one flash of its own kind.
TEST_F(ApertureCompiler, ThermalsSplitIntoPadAndSpokesWithoutPositiveThermals) {
  struct Case {
    const char* what;
    DesignElement thermal;
    bool noPositive;
    std::vector<std::string> table;
  };
  const Case cases[] = {
      {"round", Element(40, Pt(100, 100), 60, 30, 60, 12), true, {"12x12 s1 draw", "60x60 s1 flash"}},
      {"square", Element(42, Pt(100, 100), 60, 30, 60, 12), true, {"12x12 s1 draw", "60x60 s4 flash"}},
      {"oval, wider", Element(41, Pt(100, 100), 80, 30, 40, 8), true, {"8x8 s1 draw", "40x80 s2 flash"}},
      {"rectangle, taller", Element(43, Pt(100, 100), 40, 30, 80, 8), true, {"8x8 s1 draw", "40x80 s6 flash"}},
      {"a ring keeps its kind", Element(45, Pt(100, 100), 80, 30, 80, 8), true, {"8x8 s1 draw", "80x80 s45 flash"}},
      {"spokes as wide as D10 take D10", Element(40, Pt(100, 100), 60, 30, 60, 10), true, {"60x60 s1 flash"}},
      {"positive thermals", Element(40, Pt(100, 100), 60, 30, 60, 12), false, {"60x60 s40 flash"}},
  };
  for (const Case& c : cases) {
    DisposeDesign(design_);
    design_ = NewDesign();
    gDesignDefaults->photoNoPositiveThermals = c.noPositive;
    AddObject(design_, {c.thermal});
    Compile();
    EXPECT_EQ(Table(), c.table) << c.what;
  }
}

TEST_F(ApertureCompiler, AperturesOverTheSizeLimitGetNoCode) {
  AddObject(design_, {Element(1, Pt(1000, 1000), 500, 0, 500), Element(1, Pt(100, 100), 60, 0, 60)});
  // The 500 pad is over the limits of 250 and 400, which leaves the 60 pad alone; at 8000 both get
  // a code.
  for (auto [limit, rows] : {std::pair{250, 1u}, {400, 1u}, {8000, 2u}}) {
    gDesignDefaults->photoApertureLimit = limit;
    Compile();
    EXPECT_EQ(Table().size(), rows) << limit;
  }
}

TEST_F(ApertureCompiler, ElementsOfEveryKindFindTheirApertures) {
  // Negative extents count by their size: 60 by -60 gives a 60x60 square flash and -100 by 40
  // gives 40x100. The last two elements, kinds 55 and 99, add no row of their own.
  const DesignElement elements[] = {
      Element(7, Pt(100, 100), 12, 100, 0),       Element(8, Pt(200, 100), 8, 100, 50),
      Element(27, Pt(300, 100), 5, 100, 40),      Element(27, Pt(400, 100), 5, 40, 100),
      Element(27, Pt(500, 100), 5, 60, -60),      Element(28, Pt(600, 100), 5, -100, 40),
      Element(55, Pt(700, 100), 0, 40, 0, 40, 3), Element(99, Pt(800, 100), 30),
  };
  for (const DesignElement& e : elements) AddObject(design_, {e});
  Compile();
  std::vector<std::string> table = Table();
  // Sorting takes use counts and walk order out of the comparison. The rows sort as text, which
  // puts "40x100" before "5x5".
  std::sort(table.begin(), table.end());
  EXPECT_EQ(table, (std::vector<std::string>{"12x12 s1 draw", "40x100 s2 flash", "40x100 s5 flash", "40x100 s6 flash",
                                             "5x5 s1 draw", "60x60 s4 flash", "8x8 s4 draw"}));
}

TEST_F(ApertureCompiler, OnlyTheLayersInRangeAreSortedAndTheLayersAreKept) {
  // The last argument is the layer: size 60 lies on layers 2 and 7, size 70 on layer 5.
  AddObject(design_, {Element(1, Pt(100, 100), 60, 0, 60, 0, 0, 2)});
  AddObject(design_, {Element(1, Pt(100, 200), 70, 0, 70, 0, 0, 5)});
  AddObject(design_, {Element(1, Pt(100, 300), 60, 0, 60, 0, 0, 7)});
  gSortLayerFrom = 4;
  gSortLayerTo = 8;
  Compile(false);
  EXPECT_EQ(Table(), (std::vector<std::string>{"70x70 s1 flash", "60x60 s1 flash"}));
  // The 60 pad on layer 2 is outside the range 4 to 8, so it adds neither a use nor a layer. Both
  // sizes then have one use, and 70 comes first because it was met first.
  EXPECT_EQ(ApertureAt(gApertureTable, 12).layers, LayerBit(7));
  Compile(true);
  // Over all layers size 60 has two uses and moves up to position 11, with both of its layers. The
  // range set above is still 4 to 8 but no longer matters.
  EXPECT_EQ(ApertureAt(gApertureTable, 11).layers, LayerBit(2) | LayerBit(7));
}

TEST_F(ApertureCompiler, ViasAndTracesAreCountedOnceEach) {
  SetViaPad(design_, 1, 2, Element(1, Pt(0, 0), 50, 20, 50));
  SetViaPad(design_, 1, 3, Element(1, Pt(0, 0), 50, 20, 50));
  AddVia(design_, Pt(500, 500), 1);
  AddTrace(design_, Pt(100, 100), Pt(100, 500), 15, 2, {TrackCorner{Pt(300, 100), TrackEnd{20, 3, 0}}});
  CollectDesignApertures(true);
  // The list counts from 1, so its three entries are 1 to 3. The assertion stops the test before
  // the reads below if one is absent.
  ASSERT_EQ(gApertureListCount, 3);
  EXPECT_EQ(gApertureList[1].useCount, 2);  // the via's pad on two layers
  EXPECT_EQ(gApertureList[1].layers, LayerBit(2) | LayerBit(3));
  EXPECT_EQ(gApertureList[2].firstSize, 20);  // the corner's segment, then the end's
  EXPECT_EQ(gApertureList[3].firstSize, 15);
  // The walk leaves no marks behind.
  EXPECT_EQ(Occurrences(Capture([] { PlotLayerGerber(3, 2, false); }), "D01*") > 0, true);
}

TEST_F(ApertureCompiler, AZeroSizedApertureIsReportedAndStillListed) {
  AddObject(design_, {Element(1, Pt(100, 100), 0, 0, 0)});
  // The answer is queued first because the message comes up during the collection.
  presenter_.AnswerMessage(1);
  CollectDesignApertures(true);
  EXPECT_EQ(gApertureListCount, 1);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "Bad apert dimension");
}

TEST_F(ApertureCompiler, EachStatusTextStaysUpHalfASecond) {
  uint32_t start = TickCount();
  CompileApertureList(true);
  // Ticks are sixtieths of a second: two texts of 30 ticks each make at least 60.
  EXPECT_GE(TickCount() - start, 60u);
  std::vector<std::string> notes;
  for (const StatusMessageState& s : presenter_.StatusChanges()) notes.push_back(s.shown ? s.text : "(hidden)");
  // The texts are read from the end, so status changes before the last three do not disturb the
  // test.
  ASSERT_GE(notes.size(), 3u);
  EXPECT_EQ(notes[notes.size() - 3], "Compiling list of needed apertures.");
  EXPECT_EQ(notes[notes.size() - 2], "Organizing the list of apertures.");
  EXPECT_EQ(notes.back(), "(hidden)");
  // Without a design the table is only reset.
  SetAperture(20, 30, 30, kStyleRound, kFlashCode);
  // The aperture just put at position 20 must be gone afterwards, which shows that the reset
  // happens even with nothing to collect.
  gCurrentDesign = nullptr;
  CompileApertureList(true);
  EXPECT_TRUE(IsApertureEmpty(ApertureAt(gApertureTable, 20)));
  gCurrentDesign = design_;
}

// The layer sets start out wrong on purpose: none, a layer not in use, and all layers for a size
// the design lacks. The validator must work each one out anew from the pad on layer 3 and the
// trace on layer 4, and give D10 all layers whatever it held.
TEST_F(ApertureCompiler, TheValidatorFindsTheLayersOfAnEditedTable) {
  SetAperture(11, 60, 60, kStyleRound, kFlashCode, 0);
  SetAperture(12, 15, 15, kStyleRound, kDrawCode, LayerBit(9));
  SetAperture(13, 70, 70, kStyleRound, kFlashCode, kAllLayers);
  AddObject(design_, {Element(1, Pt(100, 100), 60, 0, 60, 0, 0, 3)});
  AddTrace(design_, Pt(100, 100), Pt(100, 500), 15, 4);
  ApertureAt(gApertureTable, 10).layers = 0;
  ValidateApertureTable();
  EXPECT_EQ(ApertureAt(gApertureTable, 10).layers, kAllLayers);
  EXPECT_EQ(ApertureAt(gApertureTable, 11).layers, LayerBit(3));
  EXPECT_EQ(ApertureAt(gApertureTable, 12).layers, LayerBit(4));
  EXPECT_EQ(ApertureAt(gApertureTable, 13).layers, 0u);
}

// Dialog 429: its check boxes and radios take effect at once, also when it
// is cancelled; the layer range only with "Proceed".
TEST_F(ApertureCompiler, SortingOptionsTakeEffectAtOnceTheRangeOnlyOnProceed) {
  // The script runs in order. Pasting a first layer also switches the choice from all layers to
  // the range, which the last expectation checks before the dialog is cancelled.
  presenter_.ExpectDialog(kApertureSortDialogId)
      .ExpectValue(kSortSeparateCodes, 1)
      .ExpectValue(kSortAllLayers, 1)
      .ExpectValue(kSortMax240, 1)
      .ExpectValue(kSortLimit400, 1)
      .ExpectValue(kSortNoPositiveThermals, 0)
      .ExpectText(kSortFirstLayer, "1")
      .ExpectText(kSortLastLayer, "32")
      .Hit(kSortSeparateCodes)
      .Hit(kSortMax24)
      .Hit(kSortLimit8000)
      .Hit(kSortNoPositiveThermals)
      .Paste(kSortFirstLayer, "3")
      .ExpectValue(kSortLayerRange, 1)
      .Hit(kSortCancel);
  bool allLayers = true;
  EXPECT_FALSE(RunApertureSortDialog(&allLayers));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(gCombineFlashDraw);
  EXPECT_EQ(gDesignDefaults->photoTopDCode, 33);
  EXPECT_EQ(gDesignDefaults->photoSequentialDCodes, 0);
  EXPECT_EQ(gDesignDefaults->photoApertureLimit, 8000);
  EXPECT_EQ(gDesignDefaults->photoNoPositiveThermals, 1);
  // The pasted 3 was dropped by the cancel, while the options above kept their new values.
  EXPECT_EQ(gSortLayerFrom, 1);

  // The second run opens with the options the cancelled one left behind, then commits a range of 3
  // to 9.
  presenter_.ExpectDialog(kApertureSortDialogId)
      .ExpectValue(kSortSeparateCodes, 0)
      .ExpectValue(kSortMax24, 1)
      .ExpectValue(kSortLimit8000, 1)
      .Paste(kSortFirstLayer, "3")
      .Paste(kSortLastLayer, "9")
      .Hit(kSortProceed);
  EXPECT_TRUE(RunApertureSortDialog(&allLayers));
  EXPECT_FALSE(allLayers);
  EXPECT_EQ(gSortLayerFrom, 3);
  EXPECT_EQ(gSortLayerTo, 9);

  // A first layer above the last sorts every layer.
  presenter_.ExpectDialog(kApertureSortDialogId)
      .Paste(kSortFirstLayer, "20")
      .Paste(kSortLastLayer, "4")
      .Hit(kSortProceed);
  EXPECT_TRUE(RunApertureSortDialog(&allLayers));
  // The run before left allLayers false, so this run must have set it to true itself.
  EXPECT_TRUE(allLayers);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
