// Element drawing by kind: the shapes that matter, at 1:1 and at a reduced
// scale (gZoomScale 20: every size halved), in pixels of an offscreen port.
#include "platform/ui/Printing.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

class ElementDrawing : public EditingTest {
 protected:
  // Draws in black (no display table); scaled applies gZoomScale.
  void Draw(const DesignElement& e, bool scaled = false, bool recordArea = false, uint8_t spokes = 0,
            bool xorMode = false) {
    DrawBoardElement(spokes, &e, recordArea, 0, xorMode, scaled, nullptr);
  }
};

struct PadCase {
  const char* name;
  int16_t kind;
  int16_t w, id, l;
  // Probes relative to the centre (h, v) and whether each is ink.
  std::vector<std::tuple<int, int, bool>> probes;
};

TEST_F(ElementDrawing, PadsOfEachKindWithTheirHoles) {
  const std::vector<PadCase> cases = {
      {"round",
       1,
       40,
       20,
       0,
       {{0, 0, false}, {-15, 0, true}, {15, 0, true}, {-21, 0, false}, {0, -21, false}, {-17, -17, false}}},
      {"round, hole as large as the pad", 1, 40, 40, 0, {{0, 0, true}, {-15, 0, true}}},
      {"oval lying", 2, 20, 0, 60, {{-28, 0, true}, {28, 0, true}, {0, -8, true}, {0, -12, false}, {-32, 0, false}}},
      {"oval standing", 3, 20, 0, 60, {{0, -28, true}, {0, 28, true}, {-8, 0, true}, {-12, 0, false}, {0, -32, false}}},
      {"square", 4, 40, 10, 0, {{-19, -19, true}, {19, 19, true}, {0, 0, false}, {-21, 0, false}}},
      {"rectangle lying", 5, 20, 0, 60, {{-29, -9, true}, {29, 9, true}, {0, -11, false}, {-31, 0, false}}},
      {"rectangle standing", 6, 20, 0, 60, {{-9, -29, true}, {9, 29, true}, {-11, 0, false}, {0, -31, false}}},
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int16_t zoom : {10, 20}) {
      SCOPED_TRACE(zoom);
      // At 20 an element twice as large comes out the same.
      Canvas canvas(200, 200);
      gZoomScale = zoom;
      int16_t f = int16_t(zoom / 10);
      DesignElement e = Element(c.kind, Pt(100 * f, 100 * f), int16_t(c.w * f), int16_t(c.id * f), int16_t(c.l * f));
      Draw(e, true);
      for (auto [dh, dv, ink] : c.probes) EXPECT_EQ(canvas.Ink(100 + dh, 100 + dv), ink) << "at " << dh << "," << dv;
    }
  }
}

TEST_F(ElementDrawing, PadWidthBelowTwoIsADiscOfRadiusOne) {
  Canvas canvas(20, 20);
  Draw(Element(1, Pt(10, 10), 0, 0));
  EXPECT_TRUE(canvas.Ink(9, 9));
  EXPECT_TRUE(canvas.Ink(10, 10));
  EXPECT_FALSE(canvas.Ink(12, 10));
  EXPECT_EQ(canvas.CountInk(), 4);  // the oval of (9, 9)..(11, 11)
}

TEST_F(ElementDrawing, RecordAreaLeavesThePadRectangle) {
  Canvas canvas(100, 100);
  Draw(Element(5, Pt(50, 50), 20, 0, 60), false, true);
  EXPECT_EQ(gLastDrawnRect.left, 20);
  EXPECT_EQ(gLastDrawnRect.right, 80);
  EXPECT_EQ(gLastDrawnRect.top, 40);
  EXPECT_EQ(gLastDrawnRect.bottom, 60);
}

TEST_F(ElementDrawing, PrintingSmallHolesLimitsTheHoleRadius) {
  DesignRecord* design = NewBareDesign();
  ViewState(design)->printPadHoleMode = 1;
  gPrinting = 1;
  Canvas canvas(100, 100);
  Draw(Element(1, Pt(50, 50), 60, 40));
  gPrinting = 0;
  EXPECT_FALSE(canvas.Ink(50, 50));
  EXPECT_FALSE(canvas.Ink(56, 50));  // radius 7
  EXPECT_TRUE(canvas.Ink(58, 50));   // not 20
  ViewState(design)->printPadHoleMode = 2;
  gPrinting = 1;
  Canvas second(100, 100);
  Draw(Element(1, Pt(50, 50), 60, 40));
  gPrinting = 0;
  EXPECT_TRUE(second.Ink(50, 50));  // no hole at all
}

TEST_F(ElementDrawing, LinesAreCentredAndScaleThemselvesOnlyWhenReduced) {
  // Kind 7 from (20, 100) by (100, 0), width 10.
  DesignElement line = Element(7, Pt(100, 20), 10, 100, 0);
  {
    Canvas canvas(200, 200);
    Draw(line, true);
    EXPECT_TRUE(canvas.Ink(15, 95));
    EXPECT_TRUE(canvas.Ink(124, 104));
    EXPECT_FALSE(canvas.Ink(14, 100));
    EXPECT_FALSE(canvas.Ink(125, 100));
    EXPECT_FALSE(canvas.Ink(60, 94));
    EXPECT_FALSE(canvas.Ink(60, 105));
  }
  {
    gZoomScale = 20;  // halved: from (10, 50) by (50, 0), width 5
    Canvas canvas(200, 200);
    Draw(line, true);
    EXPECT_TRUE(canvas.Ink(8, 48));
    EXPECT_TRUE(canvas.Ink(62, 52));
    EXPECT_FALSE(canvas.Ink(63, 50));
    EXPECT_FALSE(canvas.Ink(30, 53));
  }
  {
    gZoomScale = 5;  // at 5 lines stay as they are
    Canvas canvas(200, 200);
    Draw(line, true);
    EXPECT_TRUE(canvas.Ink(124, 104));
  }
}

TEST_F(ElementDrawing, LineWidthsAndEnds) {
  for (int16_t width : {1, 2, 5, 12, 25}) {
    SCOPED_TRACE(width);
    Canvas canvas(200, 200);
    // A diagonal line from (50, 50) to (150, 150): square pen ends.
    Draw(Element(44, Pt(50, 50), width, 100, 100));
    int half = width / 2;
    EXPECT_TRUE(canvas.Ink(50 - half, 50 - half));
    EXPECT_TRUE(canvas.Ink(150 - half + width - 1, 150 - half + width - 1));
    EXPECT_FALSE(canvas.Ink(50 - half - 1, 50 - half - 1));
    EXPECT_FALSE(canvas.Ink(150 - half + width, 150 - half + width));
  }
}

TEST_F(ElementDrawing, TicksStandOnTheirSideOfTheLine) {
  // A line to the right: kind 58 ticks to the left of travel (up), 56 and 57 to the right.
  for (int16_t kind : {56, 57, 58}) {
    SCOPED_TRACE(kind);
    Canvas canvas(200, 200);
    Draw(Element(kind, Pt(100, 20), 4, 160, 0));
    bool up = kind == 58;
    EXPECT_EQ(canvas.Ink(100, 70), up);
    EXPECT_EQ(canvas.Ink(100, 130), !up);
  }
  // A zero-length line gets no tick.
  Canvas canvas(200, 200);
  Draw(Element(58, Pt(100, 100), 4, 0, 0));
  EXPECT_EQ(canvas.CountInk(), 0);
}

TEST_F(ElementDrawing, ArcsFramedAndPainted) {
  // The arc of the oval (40, 40)..(160, 160) from 12 o'clock through 90 degrees.
  DesignElement arc = Element(33, Pt(100, 100), 4, 0, 0, 0, 90);
  arc.bounds = Box(40, 40, 160, 160);
  {
    Canvas canvas(200, 200);
    Draw(arc);
    EXPECT_TRUE(canvas.Ink(110, 41));    // on the ring, right of 12 o'clock
    EXPECT_FALSE(canvas.Ink(90, 41));    // left of it
    EXPECT_TRUE(canvas.Ink(158, 95));    // down to 3 o'clock
    EXPECT_FALSE(canvas.Ink(100, 158));  // not at 6 o'clock
    EXPECT_FALSE(canvas.Ink(120, 80));   // not inside
  }
  {
    arc.kind = kArcWedgeKind;
    Canvas canvas(200, 200);
    Draw(arc);
    EXPECT_TRUE(canvas.Ink(120, 80));  // the wedge
    EXPECT_FALSE(canvas.Ink(80, 120));
  }
  {
    arc.kind = kArcKind;
    gZoomScale = 20;  // the oval halves: (20, 20)..(80, 80)
    Canvas canvas(200, 200);
    Draw(arc, true);
    EXPECT_TRUE(canvas.Ink(55, 21));
    EXPECT_FALSE(canvas.Ink(45, 21));
  }
}

TEST_F(ElementDrawing, TickedArcsPutTheirTickInTheCornerOfTheMiddle) {
  struct Case {
    int16_t start, sweep;
    int h, v;  // a pixel of the tick
  };
  // Sa 0, dA 90: middle at 45 degrees, top-right. Sa -100, dA 20: middle -90, top-left.
  for (Case c : {Case{0, 90, 160, 40}, Case{-100, 20, 40, 40}}) {
    SCOPED_TRACE(c.start);
    Canvas canvas(200, 200);
    DesignElement arc = Element(60, Pt(100, 100), 2, 0, 0, c.start, c.sweep);
    arc.bounds = Box(30, 30, 170, 170);
    Draw(arc);
    EXPECT_TRUE(canvas.Ink(c.h, c.v));
    EXPECT_FALSE(canvas.Ink(200 - c.h, c.v));  // not in the other top corner
  }
}

TEST_F(ElementDrawing, ThermalRingsLeaveGapsAtTheFourPoints) {
  for (int16_t zoom : {10, 20}) {
    SCOPED_TRACE(zoom);
    gZoomScale = zoom;
    int16_t f = int16_t(zoom / 10);
    Canvas canvas(200, 200);
    // W = L = 60 about (100, 100), gap (pen) 6; the record-area oval is P1 outset by W/2, L/2.
    Draw(Element(45, Pt(100 * f, 100 * f), int16_t(60 * f), 20, int16_t(60 * f), int16_t(6 * f)), true, true);
    int c = 100, r = 30, p = 6;
    EXPECT_FALSE(canvas.Ink(c, c - r + 1));  // 12 o'clock
    EXPECT_FALSE(canvas.Ink(c + r - 1, c));  // 3 o'clock
    EXPECT_FALSE(canvas.Ink(c, c + r - 2));  // 6 o'clock
    int d = (r - p / 2) * 707 / 1000;        // 45 degrees, mid-ring
    EXPECT_TRUE(canvas.Ink(c + d, c - d));
    EXPECT_TRUE(canvas.Ink(c - d, c + d));
    EXPECT_FALSE(canvas.Ink(c, c));
  }
}

TEST_F(ElementDrawing, ThermalSquaresLeaveGapsInEachSide) {
  Canvas canvas(200, 200);
  Draw(Element(47, Pt(100, 100), 60, 20, 60, 6), false, true);  // rectangle (70..130)
  EXPECT_TRUE(canvas.Ink(115, 72));                             // top right piece
  EXPECT_TRUE(canvas.Ink(80, 72));                              // top left piece
  EXPECT_FALSE(canvas.Ink(100, 72));                            // the gap of the top side
  EXPECT_FALSE(canvas.Ink(72, 100));                            // of the left side
  EXPECT_TRUE(canvas.Ink(72, 115));
  EXPECT_FALSE(canvas.Ink(100, 100));
}

TEST_F(ElementDrawing, SpokePadsOrthogonalAndDiagonal) {
  DesignElement pad = Element(40, Pt(100, 100), 40, 10, 40, 4, 1, 2, 20);
  {
    Canvas canvas(200, 200);
    Draw(pad);
    EXPECT_TRUE(canvas.Ink(100, 77));   // the vertical spoke beyond the pad
    EXPECT_TRUE(canvas.Ink(123, 100));  // the horizontal one
    EXPECT_FALSE(canvas.Ink(90, 77));
    EXPECT_FALSE(canvas.Ink(100, 100));  // the hole
    EXPECT_FALSE(canvas.Ink(85, 85));    // off the pad at 45 degrees
  }
  {
    Canvas canvas(200, 200);
    Draw(pad, false, false, 1);
    EXPECT_TRUE(canvas.Ink(85, 85));    // a diagonal spoke past the circle
    EXPECT_FALSE(canvas.Ink(100, 77));  // no vertical spoke
    EXPECT_FALSE(canvas.Ink(100, 100));
  }
  {
    pad.kind = kSpokePadSquareKind;  // square: the spoke rectangle is outset by the gap
    Canvas canvas(200, 200);
    Draw(pad, false, false, 1);
    EXPECT_TRUE(canvas.Ink(77, 77));
  }
}

TEST_F(ElementDrawing, HolesAreRingsFiveWide) {
  Canvas canvas(100, 100);
  Draw(Element(12, Pt(50, 50), 1, 40), false, true);
  EXPECT_FALSE(canvas.Ink(50, 50));
  EXPECT_TRUE(canvas.Ink(32, 50));
  EXPECT_FALSE(canvas.Ink(37, 50));
  EXPECT_EQ(gLastDrawnRect.left, 30);
  EXPECT_EQ(gLastDrawnRect.right, 70);
}

TEST_F(ElementDrawing, RectanglesOvalsAndAreas) {
  struct Case {
    int16_t kind;
    bool centreInk;  // painted ones cover the middle
  };
  for (Case c : {Case{8, false}, Case{27, true}, Case{75, true}, Case{17, false}, Case{28, true}, Case{76, true}}) {
    SCOPED_TRACE(c.kind);
    Canvas canvas(200, 200);
    // From (40, 60) by (120, 80), pen 4.
    Draw(Element(c.kind, Pt(60, 40), 4, 120, 80));
    EXPECT_EQ(canvas.Ink(100, 100), c.centreInk);
    EXPECT_TRUE(canvas.Ink(100, 61));  // the top edge
    EXPECT_FALSE(canvas.Ink(100, 59));
    EXPECT_FALSE(canvas.Ink(100, 141));
  }
  // An oval with dX 0 draws nothing.
  Canvas canvas(200, 200);
  Draw(Element(28, Pt(60, 40), 4, 0, 80));
  EXPECT_EQ(canvas.CountInk(), 0);
}

TEST_F(ElementDrawing, PatternedAreasUseTheDiagonalPattern) {
  Canvas canvas(64, 64);
  gPatternedObject = 1;
  Draw(Element(27, Pt(0, 0), 1, 64, 64));
  gPatternedObject = 0;
  // Pattern 7: 11 22 44 88 ...: row v has bit (7 - v % 4) of its byte... one
  // pixel in four on each row, stepping left each row.
  int ink = canvas.CountInk();
  EXPECT_EQ(ink, 64 * 64 / 4);
  EXPECT_NE(canvas.Ink(7, 0), canvas.Ink(6, 0));
}

TEST_F(ElementDrawing, TrianglesSnapToEightDirections) {
  // (dh 10, dv 40) becomes vertical: corners (P1.h - dv, P1.v + dv) and (P1.h + dv, P1.v + dv).
  {
    Canvas canvas(200, 200);
    Draw(Element(38, Pt(50, 100), 2, 10, 40));
    EXPECT_TRUE(canvas.Ink(100, 70));  // inside the filled triangle
    EXPECT_TRUE(canvas.Ink(60, 89));   // near the corner (60, 90)
    EXPECT_TRUE(canvas.Ink(139, 89));  // and (140, 90)
    EXPECT_FALSE(canvas.Ink(70, 60));
  }
  {
    // (dh 20, dv 40) becomes diagonal with both 40: corners (P1.h, P1.v + 80) and (P1.h + 80,
    // P1.v).
    Canvas canvas(200, 200);
    Draw(Element(37, Pt(50, 50), 2, 20, 40));
    EXPECT_TRUE(canvas.Ink(50, 129));
    EXPECT_TRUE(canvas.Ink(129, 50));
    EXPECT_FALSE(canvas.Ink(70, 70));  // framed only
  }
}

TEST_F(ElementDrawing, TargetsAreACircleAndACross) {
  Canvas canvas(200, 200);
  Draw(Element(18, Pt(100, 100), 80));
  EXPECT_TRUE(canvas.Ink(100, 60));   // the circle
  EXPECT_TRUE(canvas.Ink(155, 100));  // the cross reaches 60 out (80 x 3 / 4)
  EXPECT_FALSE(canvas.Ink(165, 100));
  EXPECT_TRUE(canvas.Ink(100, 100));
  EXPECT_FALSE(canvas.Ink(80, 80));
  // Scaled, the cross is at the scaled centre too (drawn once, not scaled twice).
  gZoomScale = 20;
  Canvas reduced(200, 200);
  Draw(Element(18, Pt(100, 100), 80), true);
  EXPECT_TRUE(reduced.Ink(50, 50));
  EXPECT_TRUE(reduced.Ink(76, 50));
  EXPECT_FALSE(reduced.Ink(25, 25));
}

TEST_F(ElementDrawing, MarkerSizesFollowTheDesignsDrillSymbolMode) {
  DesignRecord* design = NewBareDesign();
  auto extent = [&](int16_t size, int16_t symbol) {
    Canvas canvas(200, 200);
    DesignElement e = Element(55, Pt(100, 100), 1, 0, 0, size, symbol);
    DrawBoardElement(0, &e, 1, 0, 0, 0, nullptr);
    return gLastDrawnRect.right - gLastDrawnRect.left;
  };
  design->drillSymbolMode = 0;
  EXPECT_EQ(extent(0, 1), 4);  // the minimum 5, halved and doubled
  design->drillSymbolMode = 2;
  design->drillSymbolSizeLimit = 40;
  EXPECT_EQ(extent(20, 1), 40);
  EXPECT_EQ(extent(60, 1), 60);
  design->drillSymbolMode = 1;
  EXPECT_EQ(extent(60, 1), 40);
  // Every symbol draws something; 22 and -1 draw as symbol 0.
  design->drillSymbolMode = 0;
  for (int16_t symbol = 1; symbol <= 21; ++symbol) {
    Canvas canvas(200, 200);
    DesignElement e = Element(55, Pt(100, 100), 1, 0, 0, 30, symbol);
    DrawBoardElement(0, &e, 0, 0, 0, 0, nullptr);
    EXPECT_GT(canvas.CountInk(), 10) << symbol;
  }
}

// The screen dots the centre of 2 to 6 and 15 but not of 9, 14, 18 and 21,
// whose films are dotted.
TEST_F(ElementDrawing, MarkersWithAndWithoutTheirCentreDot) {
  NewBareDesign();
  for (int16_t symbol : {2, 3, 4, 5, 6, 9, 14, 15, 18, 21}) {
    Canvas canvas(200, 200);
    DesignElement e = Element(55, Pt(100, 100), 1, 0, 0, 30, symbol);
    DrawBoardElement(0, &e, 0, 0, 0, 0, nullptr);
    const bool dotted = symbol != 9 && symbol != 14 && symbol != 18 && symbol != 21;
    EXPECT_EQ(canvas.Ink(99, 99), dotted) << symbol;
    EXPECT_EQ(canvas.Ink(101, 99), dotted) << symbol;
  }
}

TEST_F(ElementDrawing, XorDrawsTwiceToNothingAndMaskDrawingIsWhiteInXor) {
  Canvas canvas(200, 200);
  for (DesignElement e : {Element(1, Pt(100, 100), 40, 20), Element(4, Pt(100, 100), 40, 10),
                          Element(7, Pt(50, 50), 6, 100, 80), Element(45, Pt(100, 100), 60, 20, 60, 6)}) {
    Draw(e, false, true, 0, true);
    EXPECT_GT(canvas.CountInk(), 0) << e.kind;
    Draw(e, false, true, 0, true);
    EXPECT_EQ(canvas.CountInk(), 0) << e.kind;
  }
  // Mask drawing: black, or white in XOR mode, whatever the layer.
  DesignRecord* design = NewBareDesign();
  SetLayerColour(design, 2, kColourRed);
  gMaskDrawing = 1;
  DesignElement pad = Element(4, Pt(100, 100), 40);
  DrawBoardElement(0, &pad, 0, 0, 0, 0, &design->layerDisplayTable);
  EXPECT_EQ(canvas.At(100, 100), 0x000000u);
  DrawBoardElement(0, &pad, 0, 0, 1, 0, &design->layerDisplayTable);
  EXPECT_EQ(canvas.At(100, 100), 0xFFFFFFu);
  gMaskDrawing = 0;
}

TEST_F(ElementDrawing, LayerColoursSelectionAndHiddenFlaggedElements) {
  DesignRecord* design = NewBareDesign();
  SetLayerColour(design, 3, kColourRed);
  Canvas canvas(200, 200);
  DesignElement pad = Element(4, Pt(100, 100), 40, 0, 0, 0, 1, 3);
  DrawBoardElement(0, &pad, 0, 0, 0, 0, &design->layerDisplayTable);
  EXPECT_EQ(canvas.At(100, 100), 0xFF0000u);
  // Selected in the colour mode: the highlight colour.
  gHighlightColour = 0x0000FF00;
  DrawBoardElement(0, &pad, 0, 1, 0, 0, &design->layerDisplayTable);
  EXPECT_TRUE(canvas.At(100, 100) == 0x00FF00u || canvas.At(101, 100) == 0x00FF00u);
  // A flagged element of an object that hides them: the background colour.
  design->layerDisplayTable.colourBackground = 0x0000FFFF & 0x00FFFFFF;
  StoreBitWord(pad.flags, 0x0001);  // bit 15
  gHideFlaggedElements = 1;
  DrawBoardElement(0, &pad, 0, 0, 0, 0, &design->layerDisplayTable);
  gHideFlaggedElements = 0;
  EXPECT_EQ(canvas.At(100, 100), 0x00FFFFu);
}

TEST_F(ElementDrawing, UnknownKindsDrawNothing) {
  Canvas canvas(100, 100);
  for (int16_t kind : {0, 11, 13, 99, -4}) Draw(Element(kind, Pt(50, 50), 40, 20, 20));
  EXPECT_EQ(canvas.CountInk(), 0);
}

// ---- Arithmetic -------------------------------------------------------------------------------

TEST_F(ElementDrawing, IntegerTrigonometry) {
  int16_t v = 0;
  IntSine(1000, 30, &v);
  EXPECT_EQ(v, 500);
  IntSine(1000, -30, &v);
  EXPECT_EQ(v, -500);
  IntSine(1000, 210, &v);
  EXPECT_EQ(v, -500);
  IntCosine(1000, 120, &v);
  EXPECT_EQ(v, -500);
  EXPECT_EQ(CircleOffsetH(100, 90), 100);
  EXPECT_EQ(CircleOffsetV(100, 0), -100);  // 0 degrees points up
  Point p;
  PointOnCircle(Pt(100, 100), 50, 50, -90, &p);  // -90 is 270: to the left
  EXPECT_EQ(p.h, 50);
  EXPECT_EQ(p.v, 100);
}

TEST_F(ElementDrawing, BoardFrameIsPatternedAndXorErases) {
  DesignRecord* design = NewBareDesign();
  design->sheetFrameWidth = 150;
  design->sheetFrameHeight = 100;
  Canvas canvas(200, 200);
  DrawBoardFrame(design, true);
  int ink = canvas.CountInk();
  EXPECT_GT(ink, 0);
  EXPECT_LT(ink, 2 * 15 * (150 + 100));  // patterned: not every pixel of the 15-wide sides
  EXPECT_FALSE(canvas.Ink(160, 50));     // nothing past the frame
  DrawBoardFrame(design, true);
  EXPECT_EQ(canvas.CountInk(), 0);
}

TEST_F(ElementDrawing, PageBreaksNeedAPrintRecord) {
  DesignRecord* design = NewBareDesign();
  ViewState(design)->pageBreaksShown = 1;
  Canvas canvas(100, 100);
  DrawDesignPageBreaks(design, true);
  EXPECT_EQ(ViewState(design)->pageBreaksShown, 0);
  EXPECT_EQ(canvas.CountInk(), 0);
  // With a print record: a page of 8 x 10 inches inside the margins, at 100 %,
  // is 8000 x 10000 units, whatever the resolution.
  TPrint print{};
  FillPdfPrinterDefaults(&print);
  print.resolution = 100;
  print.paperWidth = 8 * 25400 + print.marginLeft + print.marginRight;
  print.paperHeight = 10 * 25400 + print.marginTop + print.marginBottom;
  ASSERT_TRUE(IsValidPrintRecord(print));
  Handle record = NewHandle(sizeof print);
  ASSERT_TRUE(record);
  std::memcpy(HandleData(record), &print, sizeof print);
  design->printTrailer.printRecord = record;
  design->printSettings.scale = 100;
  ViewState(design)->pageBreaksShown = 1;
  DrawDesignPageBreaks(design, true);
  EXPECT_EQ(gDesignDefaults->printLayoutWidth, 8000);
  EXPECT_EQ(gDesignDefaults->printLayoutHeight, 10000);
  EXPECT_GT(canvas.CountInk(), 0);  // the line at the origin
}

}  // namespace
