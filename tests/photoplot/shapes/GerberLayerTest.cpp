// The layer generator: what one layer of one pass writes, aperture by
// aperture; the marks that keep every item to one writing per tool; the
// paint aperture at D10; single-aperture mode; and the element kinds whose
// writers are still to come.
#include <gtest/gtest.h>

#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::Element;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

constexpr uint16_t kPlaneObject = 0x8000 >> kObjectPlaneBit;
constexpr uint16_t kClearElement = 0x8000 >> kElementClearBit;

class GerberLayer : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    design_ = NewDesign();
    gRS274XOutput = true;
    gDesignDefaults->photoRS274XHeader = 0;  // the header has its own tests
    gDesignDefaults->photoNoPositiveThermals = 0;
    gDesignDefaults->photoSequentialDCodes = 1;
    gDesignDefaults->photoTopDCode = 249;
  }
  std::string Plot(int16_t pass, int16_t layer) {
    return Capture([=] { PlotLayerGerber(pass, layer, false); });
  }
  static bool Plotted(Handle object, int index) {
    return BitTst(HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements)[index].flags, kElementPlottedBit);
  }
  DesignRecord* design_ = nullptr;
};

TEST_F(GerberLayer, ALayerWithOnlyTheDefaultApertureIsPaintedWithIt) {
  AddObject(design_, {Element(1, Pt(100, 100), 20)});
  std::string text = Plot(3, 2);
  // The opening lines, then the selection of D10 in front of the first record.
  const std::string opening = "D10*\r\n%LPD*%D10*\n\rX00105Y-00100D02*";
  EXPECT_EQ(text.substr(0, opening.size()), opening);
  EXPECT_EQ(text.find("D03*"), std::string::npos);
}

TEST_F(GerberLayer, APadOfATableApertureIsOneFlashAfterItsSelection) {
  SetAperture(11, 60, 60, kStyleRound, kFlashCode, LayerBit(2));
  Handle o = AddObject(design_, {Element(1, Pt(100, 200), 60, 0, 60)});
  EXPECT_EQ(Plot(3, 2), "D10*\r\n%LPD*%D11*\r\nX00200Y-00100D03*\r\n");
  EXPECT_TRUE(Plotted(o, 0));
  // Written once per tool: a second call has nothing left.
  EXPECT_EQ(Plot(3, 2), "D10*\r\n%LPD*%");
  ClearPlotMarks();
  EXPECT_FALSE(Plotted(o, 0));
}

TEST_F(GerberLayer, APadOnALayerOutsideTheAperturesLayersIsPainted) {
  SetAperture(11, 60, 60, kStyleRound, kFlashCode, LayerBit(3));
  AddObject(design_, {Element(1, Pt(100, 200), 60, 0, 60)});
  std::string text = Plot(3, 2);
  EXPECT_EQ(text.find("D11*"), std::string::npos);
  EXPECT_EQ(text.find("D03*"), std::string::npos);
  EXPECT_NE(text.find("D10*\n\r"), std::string::npos);
}

TEST_F(GerberLayer, PadsAreMatchedByShapeAndSizes) {
  SetAperture(11, 50, 80, kStyleOvalH, kFlashCode, LayerBit(2));
  SetAperture(12, 40, 40, kStyleSquare, kFlashCode, LayerBit(2));
  SetAperture(13, 40, 40, kStyleRound, kFlashCode, LayerBit(2));
  // Kind 2 (W 50, L 80), a square and a round of 40, and a square of 40 whose
  // length says 30 (no aperture of its sizes).
  AddObject(design_, {Element(2, Pt(100, 100), 50, 0, 80), Element(4, Pt(100, 300), 40, 0, 40),
                      Element(1, Pt(100, 500), 40, 0, 40), Element(4, Pt(100, 700), 40, 0, 30)});
  std::string text = Plot(3, 2);
  // Top position first: D13, D12, D11, then the rest painted at D10.
  const std::string flashes =
      "D10*\r\n%LPD*%D13*\r\nX00500Y-00100D03*\r\nD12*\r\nX00300Y-00100D03*\r\n"
      "D11*\r\nX00100Y-00100D03*\r\nD10*\n\r";
  EXPECT_EQ(text.substr(0, flashes.size()), flashes);
  EXPECT_EQ(text.find("X00700Y-00100D03*"), std::string::npos);
}

TEST_F(GerberLayer, SingleApertureModePaintsEverythingWithD10) {
  gSingleApertureMode = true;
  SetAperture(11, 60, 60, kStyleRound, kFlashCode);
  SetAperture(12, 30, 30, kStyleRound, kDrawCode);
  AddObject(design_, {Element(1, Pt(100, 200), 60, 0, 60)});
  std::string text = Plot(3, 2);
  EXPECT_EQ(text.find("D11*"), std::string::npos);
  EXPECT_EQ(text.find("D12*"), std::string::npos);
  EXPECT_EQ(text.find("D03*"), std::string::npos);
  EXPECT_EQ(text.substr(0, 18), "D10*\r\n%LPD*%D10*\n\r");
}

TEST_F(GerberLayer, AtD10ThePadIsPaintedWithAFittingRoundDrawAperture) {
  // A 60 pad, no 60 flash: painted at D10 with a round draw aperture of half
  // its size when the table has one.
  SetAperture(40, 30, 30, kStyleRound, kDrawCode, LayerBit(3));
  AddObject(design_, {Element(1, Pt(0, 0), 60, 0, 60)});
  std::string text = Plot(3, 2);
  size_t select = text.find("D40*\r\n");
  ASSERT_NE(select, std::string::npos) << text;
  // With the 30 pen the outer circle has radius 60 / 2 - 15.
  EXPECT_EQ(text.compare(select + 6, 17, "X00015Y00000D02*\r"), 0) << text;
}

// With only the default aperture in the table, nothing is a flash of it: a
// pad and a via pad are painted at their sizes (concentric circles round the
// hole), never flashed with the smaller default aperture.
TEST_F(GerberLayer, WithOnlyTheDefaultApertureNoPadIsFlashed) {
  AddObject(design_, {Element(1, Pt(100, 100), 50, 35, 50)});
  SetViaPad(design_, 1, 2, Element(1, Pt(0, 0), 50, 35, 50));
  AddVia(design_, Pt(300, 300), 1);
  const std::string text = Plot(3, 2);
  EXPECT_EQ(text.find("D03*"), std::string::npos) << text;
  // The outer circles: radius 25 less the pen's half (5) about each centre.
  EXPECT_NE(text.find("X00120Y-00100D02*"), std::string::npos) << text;
  EXPECT_NE(text.find("X00320Y-00300D02*"), std::string::npos) << text;
}

TEST_F(GerberLayer, PassOneWritesOnlyPlanesAndPassTwoOnlyPlaneLayers) {
  AddObject(design_, {Element(1, Pt(100, 100), 60, 0, 60)});
  EXPECT_EQ(Plot(1, 2), "D10*\r\n%LPD*%");
  EXPECT_EQ(Plot(2, 2), "D10*\r\n%LPD*%");  // no plane here: the pad waits for pass 3
  EXPECT_NE(Plot(3, 2), "D10*\r\n%LPD*%");
}

TEST_F(GerberLayer, APlaneLayersSecondPassIsClearFromItsStart) {
  SetAperture(11, 400, 400, kStyleSquare, kFlashCode, LayerBit(29));
  SetAperture(12, 60, 60, kStyleRound, kFlashCode, LayerBit(29));
  // A pad of an ordinary object and a clearance of a plane object, both
  // listed before the plane: on the plane's layer both are clear.
  AddObject(design_, {Element(1, Pt(100, 700), 60, 0, 60, 0, 0, 29)});
  DesignElement clearance = Element(1, Pt(400, 400), 60, 0, 60, 0, 0, 29);
  clearance.flags[1] = uint8_t(kClearElement);
  AddObject(design_, {clearance}, 0, kPlaneObject);
  AddObject(design_, {Element(4, Pt(300, 300), 400, 0, 400, 0, 0, 29)}, 0, kPlaneObject);
  EXPECT_EQ(Plot(1, 29), "D10*\r\n%LPD*%D11*\r\nX00300Y-00300D03*\r\n");
  EXPECT_EQ(Plot(2, 29), "D10*\r\n%LPC*%D12*\r\nX00700Y-00100D03*\r\nX00400Y-00400D03*\r\n");
  EXPECT_EQ(Plot(3, 29), "D10*\r\n%LPD*%");
}

TEST_F(GerberLayer, APlaneRectangleIsOneRegionInPassOne) {
  Handle plane = AddObject(design_, {Element(27, Pt(100, 100), 10, 300, 200)}, 0, kPlaneObject);
  std::string text = Plot(1, 2);
  EXPECT_EQ(text.substr(0, 12), "D10*\r\n%LPD*%");
  size_t region = text.find("G36*");
  ASSERT_NE(region, std::string::npos) << text;
  EXPECT_EQ(text.compare(region, 21, "G36*X00100Y-00100D02*"), 0) << text;
  EXPECT_NE(text.find("G37*\r\n"), std::string::npos) << text;
  EXPECT_TRUE(Plotted(plane, 0));
  EXPECT_EQ(Plot(2, 2), "D10*\r\n%LPC*%");  // the plane's layer: clear, nothing left
  EXPECT_EQ(Plot(3, 2), "D10*\r\n%LPD*%");
  // Without RS-274X the region is left out.
  ClearPlotMarks();
  gRS274XOutput = false;
  EXPECT_EQ(Plot(1, 2).find("G36"), std::string::npos);
}

TEST_F(GerberLayer, TracesAreStrokesOfTheirWidth) {
  SetAperture(11, 12, 12, kStyleRound, kDrawCode, LayerBit(3));
  AddTrace(design_, Pt(100, 100), Pt(100, 600), 12, 3);
  AddTrace(design_, Pt(300, 100), Pt(300, 400), 8, 3, {TrackCorner{Pt(500, 400), TrackEnd{12, 3, 0}}});
  std::string text = Plot(3, 3);
  // D11: the 12 wide straight trace, and the corner of the second trace;
  // at D10 the 8 wide rest: its first segment and its end.
  EXPECT_EQ(text,
            "D10*\r\n%LPD*%D11*\r\nX00100Y-00100D02*X00600D01*\r\n"
            "X00100Y-00300D02*X00400Y-00500D01*\r\n"
            "D10*\n\rX00400Y-00500D02*Y-00300D01*\r\n");
}

// A photoplot job collects the traces and vias of the nets once: the layers
// it writes, and the clearing of the marks between its tools, are as when
// each layer collects them itself.
TEST_F(GerberLayer, TheNetItemsAJobCollectsOnceWriteTheSameLayers) {
  SetAperture(11, 12, 12, kStyleRound, kDrawCode, LayerBit(3));
  AddTrace(design_, Pt(100, 100), Pt(100, 600), 12, 3);
  AddTrace(design_, Pt(300, 100), Pt(300, 400), 8, 3, {TrackCorner{Pt(500, 400), TrackEnd{12, 2, 0}}});
  SetViaPad(design_, 0, 3, Element(1, Pt(0, 0), 40, 0, 40));
  AddVia(design_, Pt(700, 700), 0);
  AddObject(design_, {Element(1, Pt(900, 900), 60, 0, 60, 0, 0, 3), Element(4, Pt(900, 1200), 30, 0, 30, 0, 0, 2)});
  auto tool = [&] {
    std::string films = Plot(3, 3) + "|" + Plot(3, 2);
    ClearPlotMarks();
    return films;
  };
  const std::string alone = tool();
  EXPECT_NE(alone.find("X00100Y-00100D02*X00600D01*"), std::string::npos) << alone;
  // The second trace's segment on layer 2.
  EXPECT_NE(alone.find("X00100Y-00300D02*X00400Y-00500D01*"), std::string::npos) << alone;
  EXPECT_NE(alone.find("X00720Y-00700D02*"), std::string::npos) << alone;  // the via's ring
  EXPECT_NE(alone.find("X00925Y-00900D02*"), std::string::npos) << alone;  // the round pad
  EXPECT_NE(alone.find("X01190Y-00910D02*"), std::string::npos) << alone;  // the square pad
  {
    GerberJobItems job;
    EXPECT_EQ(tool(), alone);
    EXPECT_EQ(tool(), alone);  // the marks of the collected items were cleared
  }
  EXPECT_EQ(tool(), alone);
}

TEST_F(GerberLayer, ATraceAtD10IsNotTakenForTheItemMatchedBeforeIt) {
  // A pad that matches D10 itself (D10 made a 10 round flash), then a trace
  // 30 wide: the trace is painted 30 wide, not stroked with the 10 pen.
  SetAperture(10, 10, 10, kStyleRound, kFlashCode);
  AddObject(design_, {Element(1, Pt(900, 900), 10, 0, 10, 0, 0, 3)});
  AddTrace(design_, Pt(100, 100), Pt(100, 600), 30, 3);
  std::string text = Plot(3, 3);
  EXPECT_NE(text.find("X00900Y-00900D03*"), std::string::npos);
  EXPECT_EQ(text.find("X00100Y-00100D02*X00600D01*"), std::string::npos) << text;
  EXPECT_NE(text.find("X00110Y-00100D02*"), std::string::npos) << text;  // a painted end
}

TEST_F(GerberLayer, ObjectsNotPlottedAreLeftOut) {
  AddObject(design_, {Element(1, Pt(100, 100), 60, 0, 60)}, 0, 0x8000 >> kObjectNotPlottedBit);
  EXPECT_EQ(Plot(3, 2), "D10*\r\n%LPD*%");
}

// Every element kind the generator writes has its writer, and so have vias
// and texts: each kind puts records into the file at D10 and is marked.
TEST_F(GerberLayer, EveryKindThatIsWrittenHasItsWriter) {
  EXPECT_TRUE(GerberKindsWithoutWriter().empty());
  EXPECT_TRUE(GerberViasWritten());
  EXPECT_TRUE(GerberTextsWritten());
  for (int16_t kind : {7,  8,  13, 14, 15, 17, 19, 20, 25, 26, 27, 28, 33, 34, 37, 38,
                       40, 41, 42, 43, 44, 45, 46, 47, 48, 55, 56, 57, 58, 59, 60}) {
    ClearPlotMarks();
    Handle o = AddObject(design_, {Element(kind, Pt(300, 300), 20, 60, 60, 4, 90)});
    std::string text = Plot(3, 2);
    EXPECT_NE(text.find('X'), std::string::npos) << kind;
    EXPECT_TRUE(Plotted(o, 0)) << kind;
    DisposeDesign(design_);
    design_ = NewDesign();
  }
}

}  // namespace
