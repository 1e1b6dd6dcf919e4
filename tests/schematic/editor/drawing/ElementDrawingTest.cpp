// Graphic elements and texts drawn in an offscreen port, probed pixel by
// pixel: each kind at the sizes the editor makes them, xor drawing that
// undoes itself, the colours by mode, and bounds that end on any angles.
#include <cstring>
#include <tuple>
#include <vector>

#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/PictureChecks.h"

namespace {

using namespace editor_test;

// Takes the vertical coordinate first, while the probes and Canvas::Ink take the horizontal one
// first: P(10, 50) is probed as (50, 10). The casts are needed because braces refuse to narrow a
// non-constant int.
Point P(int v, int h) { return Point{int16_t(v), int16_t(h)}; }

class ElementDrawing : public DrawingTest {
 protected:
  // The base set-up runs first, so the cleared flags are what a test starts from. Tests that need
  // markers or colour set gSheetDrawFlags again themselves.
  void SetUp() override {
    DrawingTest::SetUp();
    // Black on white: every probe is ink or not.
    gSheetDrawFlags = 0;
  }
};

// make is a plain function pointer, so the lambdas in the table cannot capture anything. The
// element is built when its case runs, and the loop disposes of it.
struct ElementCase {
  const char* name;
  SheetElement* (*make)();
  std::vector<std::tuple<int, int, bool>> probes;  // (h, v, ink)
};

// Each case gets a fresh canvas, so ink from one element cannot satisfy a probe of the next. Blank
// probes sit just past an edge or in an interior, to catch shapes one pixel too large or wrongly
// filled.
TEST_F(ElementDrawing, EachKindCoversItsPixels) {
  // Corner points are inclusive: the rectangle from h 10 to h 40 inks column 40 and leaves 41
  // blank. A pen of 3 is centred on its line, so the line at v 20 from h 10 covers rows 19 to 21
  // and begins at column 9.
  const std::vector<ElementCase> cases = {
      {"line, pen 1",
       [] { return NewRectElement(-kElementLine, P(10, 10), P(10, 50), 1, 0, 0, false); },
       {{10, 10, true}, {50, 10, true}, {30, 10, true}, {30, 11, false}, {51, 10, false}}},
      {"line, pen 3, moved up and left by one",
       [] { return NewRectElement(-kElementLine, P(20, 10), P(20, 50), 3, 0, 0, false); },
       {{30, 19, true}, {30, 21, true}, {30, 18, false}, {30, 22, false}, {9, 20, true}, {8, 20, false}}},
      {"rectangle framed",
       [] { return NewRectElement(kElementRect, P(10, 10), P(30, 40), 1, 0, 0, false); },
       {{10, 20, true}, {40, 20, true}, {25, 10, true}, {25, 30, true}, {20, 20, false}, {41, 20, false}}},
      {"rectangle filled",
       [] { return NewRectElement(kElementRect, P(10, 10), P(30, 40), 1, 0, 0, true); },
       {{20, 20, true}, {40, 30, true}, {41, 20, false}, {20, 31, false}}},
      {"oval filled",
       [] { return NewRectElement(kElementOval, P(10, 10), P(50, 50), 1, 0, 0, true); },
       {{30, 30, true}, {11, 11, false}, {49, 49, false}, {30, 11, true}}},
      {"rounded rectangle framed, corners 18",
       [] { return NewRectElement(kElementRoundRect, P(10, 10), P(60, 80), 1, 18, 18, false); },
       {{45, 10, true}, {10, 35, true}, {10, 10, false}, {45, 35, false}}},
      {"arc 0 over 90, filled: the upper right quarter",
       [] { return NewArcElement(P(0, 0), P(40, 40), 0, 90, 1, true); },
       {{30, 10, true}, {10, 10, false}, {10, 30, false}, {30, 30, false}}},
      {"arc 90 over 90, filled: the lower right quarter",
       [] { return NewArcElement(P(0, 0), P(40, 40), 90, 90, 1, true); },
       {{30, 30, true}, {30, 10, false}, {10, 30, false}}},
      {"arc 180 over 90, filled: the lower left quarter",
       [] { return NewArcElement(P(0, 0), P(40, 40), 180, 90, 1, true); },
       {{10, 30, true}, {30, 30, false}, {10, 10, false}}},
      {"arc 270 over 90, filled: the upper left quarter",
       [] { return NewArcElement(P(0, 0), P(40, 40), 270, 90, 1, true); },
       {{10, 10, true}, {30, 10, false}, {10, 30, false}}},
      {"arc 0 over -90, filled: counterclockwise into the upper left",
       [] { return NewArcElement(P(0, 0), P(40, 40), 0, -90, 1, true); },
       {{10, 10, true}, {30, 10, false}}},
      {"arrow pen 1, head 10 at 23 degrees, pointing right",
       [] { return NewArrowElement(P(50, 10), P(50, 90), 1, 10, 23); },
       {{50, 50, true},
        {87, 50, true},
        {83, 52, true},
        {83, 48, true},
        {83, 55, false},
        {83, 45, false},
        {91, 50, false}}},
      {"arrow shorter than its head: a plain line",
       [] { return NewArrowElement(P(50, 10), P(50, 18), 1, 10, 23); },
       {{10, 50, true}, {18, 50, true}, {16, 52, false}, {16, 48, false}}},
      {"polygon filled",
       [] {
         // Three points of two 16-bit coordinates take 12 bytes, which must match the sizeof pts
         // copied in below.
         Handle h = NewHandle(3 * 4);
         Point pts[3] = {P(10, 10), P(10, 50), P(50, 10)};
         std::memcpy(HandleData(h), pts, sizeof pts);
         SheetElement* e = NewPolyElement(3, h, 1, true);
         // The handle goes before the element is drawn, so the test relies on the element keeping
         // points of its own. The slanted side runs along h + v = 60: the probe (20, 20) adds up
         // to 40 and is inside, (45, 45) adds up to 90 and is outside.
         DisposeHandle(h);
         return e;
       },
       {{20, 20, true}, {45, 45, false}, {11, 40, true}}},
      {"pin pen 3 pointing right: a framed dot of 5 at the body end",
       [] { return NewNodeElement(P(20, 40), P(20, 10), 3, 1, 0, 1, 0, false); },
       {{11, 20, true}, {15, 20, true}, {13, 20, false}, {13, 18, true}, {30, 20, true}, {40, 20, true}}},
      {"pin pen 3 filled: the dot is painted",
       [] { return NewNodeElement(P(20, 40), P(20, 10), 3, 1, 0, 1, 0, true); },
       {{13, 20, true}, {12, 19, true}}},
      {"pin pen 3, 8 long: no dot, the line runs to the end",
       [] { return NewNodeElement(P(20, 18), P(20, 10), 3, 1, 0, 1, 0, true); },
       {{10, 20, true}, {18, 20, true}, {12, 18, false}, {12, 22, false}}},
      {"pin pen 2 pointing down: dot of 3 below the body end",
       [] { return NewNodeElement(P(40, 20), P(10, 20), 2, 1, 0, 1, 0, true); },
       {{20, 11, true}, {20, 13, true}, {19, 12, true}, {21, 12, true}, {22, 12, false}, {20, 30, true}}},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.name);
    // DrawSheetElement is given no port, so the canvas has to exist before the call.
    Canvas canvas(100, 100);
    SheetElement* e = c.make();
    // An assertion rather than an expectation, because the pointer is dereferenced below; a
    // failure ends the whole test, not just this case.
    ASSERT_NE(e, nullptr);
    // The second argument asks for the outline only and the third for xor drawing; this is the
    // plain picture.
    DrawSheetElement(e, false, false);
    for (auto [h, v, ink] : c.probes) EXPECT_EQ(canvas.Ink(h, v), ink) << "at " << h << "," << v;
    // Nothing is drawn outside the element's bounds.
    Rect ink = picture_checks::InkBounds(canvas.Copy());
    // A reference into the element, so the comparisons must come before the disposal. They ask for
    // containment, not equality: bounds larger than the ink pass.
    const Rect& b = e->head.bounds;
    EXPECT_LE(b.left, ink.left);
    EXPECT_LE(b.top, ink.top);
    EXPECT_GE(b.right, ink.right);
    EXPECT_GE(b.bottom, ink.bottom);
    DisposeSheetElement(e);
  }
}

TEST_F(ElementDrawing, XorTwiceLeavesNothing) {
  Handle h = NewHandle(3 * 4);
  Point pts[3] = {P(10, 10), P(10, 50), P(50, 30)};
  std::memcpy(HandleData(h), pts, sizeof pts);
  // The mix covers lines, frames, fills and a pin with a painted dot, since a shape made of
  // several strokes must repeat exactly the same pixels to cancel itself.
  std::vector<SheetElement*> elements = {
      NewRectElement(-kElementLine, P(5, 5), P(60, 70), 2, 0, 0, false),
      NewArrowElement(P(50, 10), P(50, 90), 2, 13, 21),
      NewRectElement(kElementRect, P(10, 10), P(30, 40), 1, 0, 0, true),
      NewRectElement(kElementOval, P(10, 10), P(50, 60), 2, 0, 0, false),
      NewRectElement(kElementRoundRect, P(10, 10), P(60, 80), 1, 18, 18, true),
      NewArcElement(P(0, 0), P(40, 40), 45, 200, 1, true),
      NewPolyElement(3, h, 1, true),
      NewNodeElement(P(20, 40), P(20, 10), 3, 1, 0, 1, 0, true),
  };
  DisposeHandle(h);
  // With markers on, the pin's diamond has to undo itself as well.
  gSheetDrawFlags = kSheetDrawPinMarkers;
  for (SheetElement* e : elements) {
    SCOPED_TRACE(int(e->head.kind));
    Canvas canvas(100, 100);
    DrawSheetElement(e, false, true);
    // Without this check an element that draws nothing would pass the test. The second call must
    // have the same arguments, because xor restores a pixel only when it is flipped twice.
    EXPECT_GT(canvas.CountInk(), 0);
    DrawSheetElement(e, false, true);
    EXPECT_EQ(canvas.CountInk(), 0);
    DisposeSheetElement(e);
  }
}

TEST_F(ElementDrawing, OutlineOnlyFramesAFilledShapeAndKeepsItsFill) {
  Canvas canvas(100, 100);
  SheetElement* e = NewRectElement(kElementRect, P(10, 10), P(30, 40), 1, 0, 0, true);
  // The frame column at h 10 is inked and the interior at (20, 20) is not. The fill flag is read
  // afterwards because the outline request applies to this one drawing and must not change the
  // stored element.
  DrawSheetElement(e, true, false);
  EXPECT_TRUE(canvas.Ink(10, 20));
  EXPECT_FALSE(canvas.Ink(20, 20));
  EXPECT_TRUE(e->head.elementFlags[0] & kElementFilled);
  DisposeSheetElement(e);
}

TEST_F(ElementDrawing, PinMarkersShowOnTheScreenButNotForNetSymbols) {
  SheetElement* pin = NewNodeElement(P(20, 40), P(20, 10), 3, 1, 0, 1, 0, false);
  // The net symbol flag wins over the marker flag when both are set. One pin serves the three
  // passes, each on a new canvas.
  for (auto [flags, marked] : std::vector<std::pair<uint32_t, bool>>{
           {0, false}, {kSheetDrawPinMarkers, true}, {kSheetDrawPinMarkers | kSheetDrawNetSymbol, false}}) {
    SCOPED_TRACE(flags);
    gSheetDrawFlags = flags;
    Canvas canvas(100, 100);
    DrawSheetElement(pin, false, false);
    // The diamond's right and lower corners beside the pin's start (40, 20).
    EXPECT_EQ(canvas.Ink(42, 20), marked);
    // Both probes lie two pixels off the pin's start, past the reach of its line, so ink there can
    // come only from the marker.
    EXPECT_EQ(canvas.Ink(40, 22), marked);
  }
  DisposeSheetElement(pin);
}

// The direction runs from end to start, the way the pin points: 1 right, 2 up, 3 left, 4 down, and
// 0 for a diagonal or zero length. A pin that is too short or has pen 1 still reports its
// direction, though it has no dot.
struct PinGeometryCase {
  const char* name;
  Point start, end;
  int16_t pen;
  int16_t direction;
  Rect dot;  // empty: no dot
  // Where the line stops: at the pin's end without a dot, otherwise at the dot's side away from
  // the body. For the right-pointing pin ending at h 10, the dot covers columns 11 to 15 and the
  // line stops at 15.
  Point lineEnd;
};

TEST_F(ElementDrawing, PinGeometryByDirection) {
  // Rectangles are top, left, bottom, right, with the last two exclusive: {18, 11, 23, 16} is a 5
  // x 5 square centred on row 20. The 8 and 9 long cases pin down the shortest length that gets a
  // dot with pen 3.
  const std::vector<PinGeometryCase> cases = {
      {"pen 1: no dot", P(20, 40), P(20, 10), 1, 1, {0, 0, 0, 0}, P(20, 10)},
      {"diagonal: no direction", P(20, 40), P(30, 10), 3, 0, {0, 0, 0, 0}, P(30, 10)},
      {"zero length", P(20, 20), P(20, 20), 3, 0, {0, 0, 0, 0}, P(20, 20)},
      {"right, pen 3", P(20, 40), P(20, 10), 3, 1, {18, 11, 23, 16}, P(20, 15)},
      {"left, pen 3", P(20, 10), P(20, 40), 3, 3, {18, 35, 23, 40}, P(20, 35)},
      {"up, pen 3", P(10, 20), P(40, 20), 3, 2, {35, 18, 40, 23}, P(35, 20)},
      {"down, pen 3", P(40, 20), P(10, 20), 3, 4, {11, 18, 16, 23}, P(15, 20)},
      {"right, 8 long: too short", P(20, 18), P(20, 10), 3, 1, {0, 0, 0, 0}, P(20, 10)},
      {"right, 9 long: a dot", P(20, 19), P(20, 10), 3, 1, {18, 11, 23, 16}, P(20, 15)},
  };
  for (const PinGeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    SheetElement* e = NewNodeElement(c.start, c.end, c.pen, 1, 0, 1, 0, false);
    // Both outputs are compared in every case, so GetPinGeometry has to fill them even when it
    // answers 0.
    Rect dot;
    Point lineEnd;
    EXPECT_EQ(GetPinGeometry(e, &dot, &lineEnd), c.direction);
    EXPECT_EQ(dot.top, c.dot.top);
    EXPECT_EQ(dot.left, c.dot.left);
    EXPECT_EQ(dot.bottom, c.dot.bottom);
    EXPECT_EQ(dot.right, c.dot.right);
    EXPECT_EQ(lineEnd.v, c.lineEnd.v);
    EXPECT_EQ(lineEnd.h, c.lineEnd.h);
    DisposeSheetElement(e);
  }
}

TEST_F(ElementDrawing, ArrowHeadGeometry) {
  // Pointing right from (50, 10) to (50, 90): the barbs lie 10 back at 23
  // degrees either side: (50 -+ 10 sin 23, 90 - 10 cos 23) = (46 and 54, 81).
  SheetElement* e = NewArrowElement(P(50, 10), P(50, 90), 1, 10, 23);
  // The head is a closed outline: the tip, the two barbs, then the tip again.
  Point head[4], shaftEnd;
  ASSERT_TRUE(GetArrowGeometry(e, head, &shaftEnd));
  EXPECT_EQ(head[0].h, 90);
  EXPECT_EQ(head[0].v, 50);
  EXPECT_EQ(head[1].h, 81);
  EXPECT_EQ(head[2].h, 81);
  // Taking the smaller and the larger row leaves open which barb comes first. The exact values
  // 46.1 and 53.9 round to 46 and 54.
  EXPECT_EQ(std::min(head[1].v, head[2].v), 46);
  EXPECT_EQ(std::max(head[1].v, head[2].v), 54);
  EXPECT_EQ(head[3].h, 90);
  // The shaft stops (10 / 3) x 2 = 6 before the tip.
  EXPECT_EQ(shaftEnd.h, 84);
  // Column 84 lies between the barbs at 81 and the tip at 90, so the shaft ends inside the head
  // and its blunt end does not show at the point.
  EXPECT_EQ(shaftEnd.v, 50);
  DisposeSheetElement(e);
}

struct ArcBoundsCase {
  const char* name;
  // Both are 16-bit, and the extreme cases use the full range: 32767 + 32767 is 65534, which needs
  // a wider type for the end angle.
  int16_t start, sweep;
};

// A bounds calculation that steps through the angles must finish for any start and sweep; one that
// did not would hang here instead of failing. The exact rectangle is not checked, just its limits.
TEST_F(ElementDrawing, ArcBoundsEndOnAnyAngles) {
  const std::vector<ArcBoundsCase> cases = {
      {"negative start", -720, 90},    {"negative span", 45, -400},
      {"largest both", 32767, 32767},  {"smallest both", -32768, -32768},
      {"full turn", 0, 360},           {"zero span", 90, 0},
      {"start on a quarter", 180, 90}, {"huge start, small span", 30000, 10},
  };
  for (const ArcBoundsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A filled arc is a wedge that reaches the centre and an unfilled one is just the curve, so
    // the two can have different extents.
    for (bool filled : {false, true}) {
      SheetElement* e = NewArcElement(P(0, 0), P(40, 60), c.start, c.sweep, 1, filled);
      ASSERT_NE(e, nullptr);
      const Rect& b = e->head.bounds;
      // Inside the oval's rectangle grown by the pen, and not empty.
      EXPECT_GE(b.top, -1);
      // The oval is 40 high and 60 wide, so one pixel of pen allows -1 to 41 down and -1 to 61
      // across.
      EXPECT_GE(b.left, -1);
      EXPECT_LE(b.bottom, 41);
      EXPECT_LE(b.right, 61);
      EXPECT_LE(b.top, b.bottom);
      EXPECT_LE(b.left, b.right);
      DisposeSheetElement(e);
    }
  }
}

struct ColorCase {
  const char* name;
  bool colorMode;
  uint32_t flags;
  int16_t index;
  PackedColor expected;
};

TEST_F(ElementDrawing, ColoursByModeAndFlags) {
  // The expected values below are these defaults, so changing a default colour means changing the
  // table too.
  SetDefaultSheetColors(gSheetDrawingSettings.colors);
  // Colour needs both the mode and the flag: wires turn black with the flag clear, and text turns
  // black with the mode off. Hilite is the exception and keeps its colour in black and white. An
  // index with the hilite bit gives the hilite colour whatever its lower bits say, here 3.
  const std::vector<ColorCase> cases = {
      {"colour: symbols green", true, kSheetDrawColor, kSheetColorSymbols, 0x0200FF00},
      {"colour: hilite bit means hilite", true, kSheetDrawColor, int16_t(kSheetHiliteBit | 3), 0x05FF00FF},
      {"colour flag clear: wires black", true, 0, kSheetColorWires, kPackedBlack},
      {"black and white: text black", false, kSheetDrawColor, kSheetColorText, kPackedBlack},
      {"black and white: background white", false, kSheetDrawColor, kSheetColorBackground, kPackedWhite},
      {"black and white: hilite keeps its colour", false, kSheetDrawColor, kSheetColorHilite, 0x05FF00FF},
      {"printing on an image port: white stays white", true, kSheetDrawColor | kSheetDrawPrinting,
       kSheetColorBackground, 0x0BFFFFFF},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // SheetDrawColor receives just the index and reads the mode and flags from these globals, so
    // both are set before every call.
    gSheetDrawingSettings.colorMode = c.colorMode;
    gSheetDrawFlags = c.flags;
    EXPECT_EQ(SheetDrawColor(c.index), c.expected);
  }
}

TEST_F(ElementDrawing, NetSymbolsDrawInTheWiresColour) {
  SetDefaultSheetColors(gSheetDrawingSettings.colors);
  gSheetDrawingSettings.colorMode = true;
  gSheetDrawFlags = kSheetDrawColor;
  SheetComponent* c = NewSheetComponent();
  // The component's list takes the element over, and DisposeSheetComponent at the end is its only
  // disposal here. Both ends of the list are passed so that an append to an empty list can set
  // them.
  AppendSheetElement(NewRectElement(kElementRect, P(10, 10), P(30, 40), 1, 0, 0, true), &c->firstElement,
                     &c->lastElement);
  for (auto [flags, colour] :
       std::vector<std::pair<uint8_t, uint32_t>>{{0, 0x00FF00}, {kComponentNetSymbol, 0x0000FF}}) {
    // The same component is redrawn with just this flag changed, so the switch from green to blue
    // comes from the flag alone.
    c->stored.componentFlags[0] = flags;
    Canvas canvas(60, 60);
    DrawSheetComponent(c);
    EXPECT_EQ(canvas.At(20, 20), colour);
    // The global flags must come back as they were, or a change made for one component would
    // colour those drawn after it.
    EXPECT_EQ(gSheetDrawFlags, uint32_t(kSheetDrawColor));
  }
  DisposeSheetComponent(c);
}

// Unlike ElementDrawing, this fixture does not clear the draw flags, so each test does so itself.
class TextDrawing : public DrawingTest {};

TEST_F(TextDrawing, RotatedTextsStayInTheirRectangles) {
  // The ink's extent depends on the font's metrics, so the test stops here if the pinned fonts are
  // not in place.
  ASSERT_EQ(testing_platform::PinnedFontsProblem(), "");
  SheetRecord* sheet = NewSheetRecord();
  gSheetDrawFlags = 0;
  struct RotationCase {
    uint16_t flags;
    Rect bounds;
  };
  // The rectangle is 12 by 50 and the table swaps its sides for a quarter turn; a half turn keeps
  // the shape. Four wide letters make the long side of the ink unmistakable.
  const std::vector<RotationCase> cases = {
      {0, {40, 20, 52, 70}},
      {kTextFlagRotated90, {20, 40, 70, 52}},
      {kTextFlagRotated180, {40, 20, 52, 70}},
      {kTextFlagRotated90 | kTextFlagRotated180, {20, 40, 70, 52}},
  };
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(c.flags);
    SheetText* t = sheet_fixture::AddText(sheet, kTextLoose, "WWWW", 0);
    SetTextFlagsWord(t, c.flags);
    // Set last, so the rectangle tested is the one from the table whatever AddText chose.
    t->stored.bounds = c.bounds;
    Canvas canvas(100, 100);
    DrawSheetText(t, sheet->namePool);
    QImage image = canvas.Copy();
    Rect ink = picture_checks::InkBounds(image);
    // With no ink the rectangle would be empty and the comparisons below would mean nothing.
    ASSERT_LT(ink.left, ink.right);
    // Two pixels of slack on each side allow for glyph edges that reach past the rectangle.
    EXPECT_GE(ink.left, c.bounds.left - 2);
    EXPECT_GE(ink.top, c.bounds.top - 2);
    EXPECT_LE(ink.right, c.bounds.right + 2);
    EXPECT_LE(ink.bottom, c.bounds.bottom + 2);
    // Turned texts are taller than wide, the others wider than tall.
    bool upright = (ink.right - ink.left) > (ink.bottom - ink.top);
    EXPECT_EQ(upright, (c.flags & kTextFlagRotated90) == 0);
  }
  DisposeSheetRecord(sheet);
}

TEST_F(TextDrawing, HiddenTextsAndSmallScalesShowNothing) {
  ASSERT_EQ(testing_platform::PinnedFontsProblem(), "");
  SheetRecord* sheet = NewSheetRecord();
  gSheetDrawFlags = 0;
  SheetText* t = sheet_fixture::AddText(sheet, kTextLoose, "WWWW", 0);
  t->stored.bounds = Rect{40, 20, 52, 70};
  {
    SetTextFlagsWord(t, kTextFlagHidden);
    Canvas canvas(100, 100);
    DrawSheetText(t, sheet->namePool);
    EXPECT_EQ(canvas.CountInk(), 0);
  }
  {
    // The same text now has to appear, which shows that the blank canvas above came from the
    // hidden flag and the one below comes from the scale.
    SetTextFlagsWord(t, 0);
    Canvas canvas(100, 100);
    DrawSheetText(t, sheet->namePool);
    EXPECT_GT(canvas.CountInk(), 0);
    // Drawing must leave the stored flags alone.
    EXPECT_EQ(TextFlagsWord(t), 0);
  }
  {
    // The canvas is at 25 percent, below the smallest scale of 50 set here, so the text is left
    // out.
    gSheetDrawingSettings.smallestTextScale = 50;
    Canvas canvas(100, 100, 25);
    DrawSheetText(t, sheet->namePool);
    EXPECT_EQ(canvas.CountInk(), 0);
  }
  DisposeSheetRecord(sheet);
}

TEST_F(TextDrawing, PinTextsStopAtTheirEscape) {
  ASSERT_EQ(testing_platform::PinnedFontsProblem(), "");
  SheetRecord* sheet = NewSheetRecord();
  gSheetDrawFlags = 0;
  SheetText* whole = sheet_fixture::AddText(sheet, 3, "WW", 0);
  // The hex escape ends at the first W because that is not a hex digit; a following digit or a
  // letter from A to F would be read as part of it.
  SheetText* cut = sheet_fixture::AddText(sheet, 3, "WW\x1bWWWW", 0);
  int widths[2];
  for (int i = 0; i < 2; ++i) {
    SheetText* t = i == 0 ? whole : cut;
    // At 190 wide the rectangle leaves ample room for either text, so a difference in width could
    // come only from the letters after the escape.
    t->stored.bounds = Rect{40, 10, 52, 200};
    Canvas canvas(220, 100);
    DrawSheetText(t, sheet->namePool);
    Rect ink = picture_checks::InkBounds(canvas.Copy());
    widths[i] = ink.right - ink.left;
  }
  EXPECT_EQ(widths[0], widths[1]);
  DisposeSheetRecord(sheet);
}

}  // namespace
