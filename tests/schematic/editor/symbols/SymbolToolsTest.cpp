// The symbol editor's drawing tools without a window: which handles an
// element shows and what dragging each does (refused shapes put back with a
// beep), the 128 pin numbers and every tool path that adds pins, rows of
// pins, polygons, triangles and arcs from a drag, and pin ends lined up on
// the body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/symbols/SymbolTools.h"

namespace {

using Slots = std::vector<int16_t>;

// Points and rectangles here put the vertical coordinate first, so Point{10, 30} is 10 down and 30
// across. Braced points in the cases below read the same way.
bool Same(Point a, Point b) { return a.v == b.v && a.h == b.h; }

// Tests build elements straight into record_.symbol, call the tools on record_, then look at the
// elements and at what presenter_ counted. Tests that want a fresh symbol for each case call
// TearDown themselves and assign a new record straight after, so no pointer to a disposed element,
// such as singleElement, carries over into the next case.
class SymbolToolsTest : public ::testing::Test {
 protected:
  // A polygon still being clicked together is held in building and not in the element list, so it
  // is disposed separately. Texts are not disposed here: a test that makes them has to free them
  // itself.
  void TearDown() override {
    DropSymbolUndo(&record_);
    if (record_.building) DisposeSheetElement(record_.building);
    DisposeSheetElementList(record_.symbol.firstElement);
  }
  // The list takes the element over and TearDown disposes it with the rest. The returned pointer
  // is for looking at and changing the element, not for disposing it.
  SheetElement* Add(SheetElement* e) {
    AppendSheetElement(e, &record_.symbol.firstElement, &record_.symbol.lastElement);
    return e;
  }
  // This sets singleElement but not the element's own selected mark, which the tests for moving
  // and turning set through SetSymbolElementSelected. The reshape flag is only ever added, so pass
  // a fresh element when normal mode is wanted. Handles are computed last because they depend on
  // both settings.
  void SelectOnly(SheetElement* e, bool reshape) {
    record_.singleElement = e;
    if (reshape) e->head.elementFlags[0] |= kSymbolElementReshape;
    ComputeSymbolHandles(&record_);
  }
  // Lists the shown handles in ascending order so a case can compare them in one go. Polygon point
  // i has the number -i - 1, so three points are pushed as -1, -2, -3 and reversed to -3, -2, -1.
  // The fixed slots from 0 upward follow.
  Slots SlotsInUse() const {
    Slots inUse;
    for (size_t i = 0; i < record_.polygonHandles.size(); ++i) inUse.push_back(int16_t(-int32_t(i) - 1));
    std::reverse(inUse.begin(), inUse.end());
    // The fixed slots are an array of constant size, so an unused one is recognised by holding the
    // kNoHandle point.
    for (int16_t s = 0; s < kSymbolHandleSlots; ++s)
      if (!Same(record_.handles[s], kNoHandle)) inUse.push_back(s);
    return inUse;
  }
  int32_t Pins() const {
    int32_t n = 0;
    for (const SheetElement* e = record_.symbol.firstElement; e; e = e->next) n += e->head.kind == kElementNode;
    return n;
  }
  // Adds pins one below the other, each 20 long, by the same two calls a single drawn pin takes.
  // The ASSERT leaves only this helper on failure, so a test goes on and then sees the shortfall
  // in its own pin count.
  void FillPins(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      SheetElement* pin = NewSymbolPin(&record_, Point{int16_t(10 + i), 10}, Point{int16_t(10 + i), 30});
      ASSERT_NE(pin, nullptr);
      AddSymbolPin(&record_, pin);
    }
  }

  // Its beeps and messages add up over a whole test, so the checks compare the count before and
  // after a call instead of expecting a total.
  testing_platform::ScriptedPresenter presenter_;
  SymbolEditorRecord record_;
};

// Makes a closed triangle: four stored points, the last repeating the first. Words alternate v and
// h, so point i is at words 2i and 2i + 1; the third corner's v is word 4 and the closing point is
// words 6 and 7. The bounds are worked out last because the words are written directly, after the
// element was made.
SheetElement* Closed4(Point a, Point b, Point c) {
  SheetElement* e = NewPolyElement(4, 0, 1, false);
  int16_t* d = SheetElementData(e);
  const Point pts[4] = {a, b, c, a};
  for (int i = 0; i < 4; ++i) d[2 * i] = pts[i].v, d[2 * i + 1] = pts[i].h;
  GetSheetElementBounds(e);
  return e;
}

// ---- Handles -----------------------------------------------------------------------------------

TEST_F(SymbolToolsTest, HandlesFollowKindSizeAndReshapeMode) {
  // Each case makes its element through a lambda without captures, which converts to a plain
  // function pointer, so nothing is allocated until the case runs.
  struct Case {
    const char* what;
    SheetElement* (*make)();
    bool reshape;
    Slots inUse;
  };
  const Case cases[] = {
      {"rectangle 27 wide, 27 high: corners only",
       [] {
         // 37 - 10 = 27 on both axes, one short of the 28 from which the middle handles appear.
         // The next two cases lengthen one axis at a time to show that width and height are judged
         // separately.
         return NewRectElement(kElementRect, {10, 10}, {37, 37}, 1, 0, 0, false);
       },
       false,
       {0, 1, 2, 3}},
      {"rectangle 28 wide: top and bottom middles",
       [] {
         return NewRectElement(kElementRect, {10, 10}, {37, 38}, 1, 0, 0, false);
       },
       false,
       {0, 1, 2, 3, 4, 5}},
      {"rectangle 28 high: left and right middles",
       [] {
         return NewRectElement(kElementRect, {10, 10}, {38, 37}, 1, 0, 0, false);
       },
       false,
       {0, 1, 2, 3, 6, 7}},
      {"oval in reshape mode keeps its frame",
       [] {
         // An oval has no reshape handle of its own, so the mode changes nothing. At 40 by 40 both
         // axes are over the limit and all eight frame handles show.
         return NewRectElement(kElementOval, {0, 0}, {40, 40}, 1, 0, 0, false);
       },
       true,
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"line: its two points",
       [] {
         return NewRectElement(-kElementLine, {5, 5}, {5, 50}, 1, 0, 0, false);
       },
       false,
       {8, 9}},
      {"line in reshape mode: the same",
       [] {
         return NewRectElement(-kElementLine, {5, 5}, {5, 50}, 1, 0, 0, false);
       },
       true,
       {8, 9}},
      {"pin: its two points",
       [] {
         return NewNodeElement({5, 5}, {5, 25}, 1, 1, 0, 0, 0, false);
       },
       false,
       {8, 9}},
      {"arrow: its points",
       [] {
         // The last two numbers are the head's length, 10, and its half angle, 23. Reshape mode
         // swaps the two end handles for one that sets both.
         return NewArrowElement({5, 5}, {5, 60}, 1, 10, 23);
       },
       false,
       {8, 9}},
      {"arrow in reshape mode: the head",
       [] {
         return NewArrowElement({5, 5}, {5, 60}, 1, 10, 23);
       },
       true,
       {10}},
      {"rounded rectangle in reshape mode: the corner",
       [] {
         return NewRectElement(kElementRoundRect, {0, 0}, {30, 40}, 1, 18, 18, false);
       },
       true,
       {11}},
      {"arc in reshape mode: its two angles",
       [] {
         return NewArcElement({0, 0}, {40, 40}, 0, 90, 1, false);
       },
       true,
       {12, 13}},
      {"closed triangle in reshape mode: three points, the closing one counted once",
       [] {
         return Closed4({0, 0}, {0, 40}, {30, 20});
       },
       true,
       {-3, -2, -1}},
      {"polygon in normal mode: its frame",
       [] {
         // The frame comes from the bounds, 30 high and 40 wide, so both pairs of middles show as
         // well as the corners.
         return Closed4({0, 0}, {0, 40}, {30, 20});
       },
       false,
       {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetElement* e = Add(c.make());
    SelectOnly(e, c.reshape);
    EXPECT_EQ(SlotsInUse(), c.inUse);
    // Elements of earlier cases stay in the list until TearDown. The handles expected are those of
    // the current single element alone.
    record_.singleElement = nullptr;
  }
}

TEST_F(SymbolToolsTest, HandlePlacesAndHitReach) {
  // The corner oval is given as width 18, then height 12, while points are v first. Half of 12
  // therefore goes to v, giving 16, and half of 18 to h, giving 29.
  SheetElement* rr = Add(NewRectElement(kElementRoundRect, {10, 20}, {50, 80}, 1, 18, 12, false));
  SelectOnly(rr, true);
  // Top left plus half the corner oval.
  EXPECT_TRUE(Same(record_.handles[11], Point{int16_t(10 + 6), int16_t(20 + 9)}));
  // Within 3 units either way is a hit; 4 away is not.
  EXPECT_EQ(FindSymbolHandleAt(&record_, Point{19, 32}), 11);
  // Three units off on both axes still hits, so the reach is a square and not a circle: the
  // straight distance here is over 4. The next check is 4 off on v alone and misses.
  EXPECT_EQ(FindSymbolHandleAt(&record_, Point{13, 26}), 11);
  EXPECT_EQ(FindSymbolHandleAt(&record_, Point{20, 29}), kNoSymbolHandle);

  // The arc starts at 90 and runs 90 further. The second handle therefore stands at 90 + 90 = 180,
  // not at the stored arc length.
  SheetElement* arc = Add(NewArcElement({0, 0}, {40, 40}, 90, 90, 1, false));
  SelectOnly(arc, true);
  // 90 is 3 o'clock, 180 is 6 o'clock on the oval (QuickDraw angles).
  EXPECT_TRUE(Same(record_.handles[12], Point{20, 40}));
  EXPECT_TRUE(Same(record_.handles[13], Point{40, 20}));

  SheetElement* arrow = Add(NewArrowElement({0, 0}, {0, 100}, 1, 10, 23));
  SelectOnly(arrow, true);
  EXPECT_TRUE(Same(record_.handles[10], Point{0, 90})) << "the head length back from the end";
}

TEST_F(SymbolToolsTest, AHandleBeyondTheCornerIsStillAHandle) {
  // An arrow head longer than its line near the far corner puts the head
  // handle beyond 16 bits each way; it stops one short of the empty slot's
  // point (-32768, -32768), so it is still shown and hit.
  SheetElement* arrow = Add(NewArrowElement({-32700, -32700}, {-32600, -32600}, 1, 1000, 23));
  SelectOnly(arrow, true);
  EXPECT_EQ(SlotsInUse(), Slots{10});
  // Going 1000 back along this diagonal is about 707 on each axis, from -32600 to about -33307,
  // which 16 bits cannot hold. Stopping at -32768 would make the handle equal to kNoHandle and so
  // hide it.
  EXPECT_TRUE(Same(record_.handles[10], Point{-32767, -32767}));
  EXPECT_EQ(FindSymbolHandleAt(&record_, Point{-32766, -32766}), 10);
}

TEST_F(SymbolToolsTest, ReshapeRulesAndRefusals) {
  // A case drags one handle to mouse. Whether it is accepted settles four things together: the
  // return value, the beep, the undo kind and the modified flag. check then looks at the shape
  // itself, which after a refusal must be as it was. Negative slots are polygon points, -1 being
  // the first.
  struct Case {
    const char* what;
    SheetElement* (*make)();
    bool reshape;
    int16_t slot;
    Point mouse;
    bool accepted;
    void (*check)(const SheetElement*);
  };
  const Case cases[] = {
      {"a pin's second point onto its first is refused",
       [] {
         return NewNodeElement({10, 10}, {10, 30}, 1, 1, 0, 0, 0, false);
       },
       false,
       9,
       {10, 10},
       false,
       [](const SheetElement* e) {
         EXPECT_TRUE(Same(e->head.points[1], Point{10, 30}));
       }},
      {"a line's first point moves",
       [] {
         return NewRectElement(-kElementLine, {10, 10}, {10, 60}, 1, 0, 0, false);
       },
       false,
       8,
       {40, 20},
       true,
       [](const SheetElement* e) {
         EXPECT_TRUE(Same(e->head.points[0], Point{40, 20}));
       }},
      {"a bottom-right corner dragged past the top left turns the rectangle round",
       [] {
         // The corner opposite the dragged one stays at {20, 20}. With the mouse at {5, 10} that
         // fixed corner becomes the bottom right, and the two points are stored in sorted order.
         return NewRectElement(kElementRect, {20, 20}, {60, 80}, 1, 0, 0, false);
       },
       false,
       3,
       {5, 10},
       true,
       [](const SheetElement* e) {
         EXPECT_TRUE(Same(e->head.points[0], Point{5, 10}));
         EXPECT_TRUE(Same(e->head.points[1], Point{20, 20}));
       }},
      {"a side dragged onto the other grows by one",
       [] {
         // Slot 7 is the right side, and the mouse is exactly on the left side at h 20. The right
         // side is put at 21 so the oval keeps a width of 1. The mouse's v of 40 has no effect on
         // a side handle.
         return NewRectElement(kElementOval, {20, 20}, {60, 80}, 1, 0, 0, false);
       },
       false,
       7,
       {40, 20},
       true,
       [](const SheetElement* e) {
         EXPECT_EQ(e->head.points[0].h, 20);
         EXPECT_EQ(e->head.points[1].h, 21);
         EXPECT_EQ(e->head.points[1].v, 60) << "the other sides stay";
       }},
      {"the rounded corner is at most the rectangle",
       [] {
         // The handle is at half the corner oval, so the mouse asks for twice its distance from
         // the top left: 200 wide and 20 high. The width is cut to the rectangle's 40, and the
         // height fits.
         return NewRectElement(kElementRoundRect, {0, 0}, {30, 40}, 1, 18, 18, false);
       },
       true,
       11,
       {10, 100},
       true,
       [](const SheetElement* e) {
         EXPECT_EQ(SheetElementData(e)[0], 40);
         EXPECT_EQ(SheetElementData(e)[1], 20);
       }},
      {"the arrow head: length at most the line, half angle at most 45",
       [] {
         // The mouse is about 206 from the arrow's end at {0, 100} and about 76 degrees off the
         // line. Both values are over their limits, so the line's length of 100 and the half angle
         // of 45 are stored.
         return NewArrowElement({0, 0}, {0, 100}, 1, 10, 23);
       },
       true,
       10,
       {-200, 50},
       true,
       [](const SheetElement* e) {
         EXPECT_EQ(SheetElementData(e)[0], 100);
         EXPECT_EQ(SheetElementData(e)[1], 45);
       }},
      {"the arc's end handle: arc = end - start",
       [] {
         // {20, 0} is the left of the oval, 270 in QuickDraw angles. The start stays at 90, so the
         // arc becomes 270 - 90 = 180.
         return NewArcElement({0, 0}, {40, 40}, 90, 90, 1, false);
       },
       true,
       13,
       {20, 0},
       true,
       [](const SheetElement* e) {
         EXPECT_EQ(SheetElementData(e)[0], 90);
         EXPECT_EQ(SheetElementData(e)[1], 180);
       }},
      {"the arc's start onto its end makes a full turn",
       [] {
         // The end stays at 180 while the start moves there too. The difference would be 0, an arc
         // with nothing to draw, so 360 is stored instead.
         return NewArcElement({0, 0}, {40, 40}, 90, 90, 1, false);
       },
       true,
       12,
       {40, 20},
       true,
       [](const SheetElement* e) {
         EXPECT_EQ(SheetElementData(e)[0], 180);
         EXPECT_EQ(SheetElementData(e)[1], 360);
       }},
      {"a closed polygon's first point takes the closing point along",
       [] {
         // Slot -1 is the first point, words 0 and 1. Words 6 and 7 must change with it, or the
         // outline would no longer end where it begins.
         return Closed4({0, 0}, {0, 40}, {30, 20});
       },
       true,
       -1,
       {5, 5},
       true,
       [](const SheetElement* e) {
         const int16_t* d = SheetElementData(e);
         EXPECT_EQ(d[0], 5);
         EXPECT_EQ(d[1], 5);
         EXPECT_EQ(d[6], 5);
         EXPECT_EQ(d[7], 5);
       }},
      {"a polygon flattened onto one row is refused",
       [] {
         // Slot -3 is the third point. Moved to v 0 it would leave the three corners on one row,
         // so word 4 must be back at 30 after the refusal.
         return Closed4({0, 0}, {0, 40}, {30, 20});
       },
       true,
       -3,
       {0, 20},
       false,
       [](const SheetElement* e) { EXPECT_EQ(SheetElementData(e)[4], 30); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetElement* e = Add(c.make());
    SelectOnly(e, c.reshape);
    // One record serves all the cases, so the undo and the flags left by an accepted drag have to
    // go before the next case. Otherwise a refused one would seem to have recorded something.
    DropSymbolUndo(&record_);
    record_.flags = 0;
    const int32_t beeps = presenter_.Beeps();
    EXPECT_EQ(ReshapeSymbolElement(&record_, c.slot, c.mouse), c.accepted);
    EXPECT_EQ(presenter_.Beeps() - beeps, c.accepted ? 0 : 1);
    EXPECT_EQ(record_.undo.kind, c.accepted ? kSymbolUndoReshape : kSymbolUndoNone);
    EXPECT_EQ((record_.flags & kSymbolModified) != 0, c.accepted);
    c.check(e);
  }
}

TEST_F(SymbolToolsTest, UndoOfAReshapePutsTheShapeBackAndRedoes) {
  SheetElement* e = Add(NewRectElement(kElementRect, {20, 20}, {60, 80}, 1, 0, 0, false));
  SelectOnly(e, false);
  // Slot 0 is the top left corner, so this drag changes points[0] and leaves points[1] alone.
  ASSERT_TRUE(ReshapeSymbolElement(&record_, 0, Point{0, 0}));
  EXPECT_TRUE(Same(e->head.points[0], Point{0, 0}));
  ASSERT_TRUE(UndoSymbolReshape(&record_));
  EXPECT_TRUE(Same(e->head.points[0], Point{20, 20}));
  EXPECT_TRUE(Same(record_.handles[0], Point{20, 20})) << "handles follow";
  // The same call undoes and redoes: each time it puts back the shape that the call before
  // replaced. Here the corner goes from {0, 0} to {20, 20} and to {0, 0} again.
  ASSERT_TRUE(UndoSymbolReshape(&record_));
  EXPECT_TRUE(Same(e->head.points[0], Point{0, 0}));
}

// ---- Moving and turning the selection ----------------------------------------------------------

TEST_F(SymbolToolsTest, TurnsStayInsideTheDrawingAreaAndRecordTheirInverse) {
  // Codes 90 and -90 are turns and 1 is a mirror. The rectangle is 10 high and 100 wide, so turned
  // it needs 100 of height. It is refused when it lies 20 below the top and accepted 200 down,
  // with undoCode holding the code that reverses it.
  struct Case {
    const char* what;
    Point a, b;  // the selected rectangle's corners
    int16_t code;
    bool accepted;
    int16_t undoCode;
  };
  const Case cases[] = {
      {"100 wide, 10 high, 20 below the top: turned by 90 it would reach above the top",
       {20, 100},
       {30, 200},
       90,
       false,
       0},
      {"the same lower down turns", {200, 100}, {210, 200}, 90, true, -90},
      {"turned back the other way", {200, 100}, {210, 200}, -90, true, 90},
      {"a mirror is its own inverse", {20, 100}, {30, 200}, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old elements must be disposed before the record is replaced, because the record holds
    // the pointers to them.
    TearDown();
    record_ = SymbolEditorRecord{};
    record_.gridLock = false;
    SheetElement* rect = Add(NewRectElement(kElementRect, c.a, c.b, 1, 0, 0, false));
    SheetElement* other = Add(NewRectElement(kElementOval, {300, 300}, {340, 360}, 1, 0, 0, false));
    SetSymbolElementSelected(rect, true);
    const Rect before = rect->head.bounds, otherBefore = other->head.bounds;
    const int32_t beeps = presenter_.Beeps();
    Rect changed{};
    EXPECT_EQ(RotateFlipSymbolSelection(&record_, nullptr, c.code, &changed), c.accepted);
    EXPECT_EQ(presenter_.Beeps() - beeps, c.accepted ? 0 : 1);
    EXPECT_EQ(record_.undo.kind, c.accepted ? kSymbolUndoRotate : kSymbolUndoNone);
    if (c.accepted) {
      EXPECT_EQ(record_.undo.code, c.undoCode);
      // A quarter turn swaps the sides, so the 100 wide rectangle becomes 10 wide. A mirror keeps
      // its width.
      const bool turned = c.code == 90 || c.code == -90;
      EXPECT_EQ(rect->head.bounds.right - rect->head.bounds.left,
                turned ? before.bottom - before.top : before.right - before.left);
    } else {
      // Rect has no comparison of its own. It is four 16-bit numbers with no padding between them,
      // so comparing the bytes compares the values.
      EXPECT_EQ(std::memcmp(&rect->head.bounds, &before, sizeof before), 0);
      EXPECT_EQ(record_.flags & kSymbolModified, 0);
    }
    EXPECT_EQ(std::memcmp(&other->head.bounds, &otherBefore, sizeof otherBefore), 0) << "unselected stays";
  }
}

// A text belongs to a pin when its kind is the pin's number, so the label of kind 3 moves with the
// pin made with 3. The loose text belongs to no pin and stays, although the selection moves.
TEST_F(SymbolToolsTest, MovingTakesAPinsTextsAlong) {
  SheetElement* pin = Add(NewNodeElement({50, 50}, {50, 80}, 1, 3, 0, 0, 2, false));
  SheetElement* rest = Add(NewRectElement(kElementRect, {0, 0}, {20, 20}, 1, 0, 0, false));
  SheetText* label = NewSheetText(&record_.symbol.firstText, &record_.symbol.lastText);
  SetSheetTextKind(label, 3);
  label->stored.bounds = Rect{40, 60, 48, 80};
  SheetText* loose = NewSheetText(&record_.symbol.firstText, &record_.symbol.lastText);
  SetSheetTextKind(loose, kTextLoose);
  loose->stored.bounds = Rect{0, 0, 8, 8};
  SetSymbolElementSelected(pin, true);
  // The move takes h first, then v, the other way round from Point. 5 right and 2 up bring the pin
  // from {50, 50} to {48, 55} and the label's left from 60 to 65. The undo offset is the reverse
  // move as a Point, {2, -5}.
  MoveSymbolSelection(&record_, 5, -2);
  EXPECT_TRUE(Same(pin->head.points[0], Point{48, 55}));
  EXPECT_EQ(label->stored.bounds.left, 65);
  EXPECT_EQ(label->stored.bounds.top, 38);
  EXPECT_EQ(loose->stored.bounds.left, 0);
  EXPECT_TRUE(Same(rest->head.points[0], Point{0, 0}));
  EXPECT_TRUE(pin->head.elementFlags[0] & kSymbolElementMoved);
  EXPECT_FALSE(rest->head.elementFlags[0] & kSymbolElementMoved);
  EXPECT_EQ(record_.undo.kind, kSymbolUndoMove);
  EXPECT_TRUE(Same(record_.undo.offset, Point{2, -5}));
  for (SheetText* t = record_.symbol.firstText; t;) {
    // The next pointer is read before the text is disposed, since it lies in the memory being
    // freed.
    SheetText* next = t->next;
    DisposeSheetText(t);
    t = next;
  }
  record_.symbol.firstText = record_.symbol.lastText = nullptr;
}

// Each kind of change is made once, undone and redone through the same call, and the menu text has
// to switch between Undo and Redo each time. The bounds are compared with copies taken before and
// after the change, so a round trip that is off by one unit fails.
TEST_F(SymbolToolsTest, UndoAlternatesWithRedoForEachKind) {
  struct Case {
    const char* what;
    int16_t kind;
    std::string text;
  };
  for (const Case& c : {Case{"move", kSymbolUndoMove, "Move"}, Case{"turn", kSymbolUndoRotate, "Rotate/Flip"},
                        Case{"reshape", kSymbolUndoReshape, "Reshape"}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    record_ = SymbolEditorRecord{};
    record_.gridLock = false;
    SheetElement* rect = Add(NewRectElement(kElementRect, {100, 100}, {130, 160}, 1, 0, 0, false));
    SheetElement* other = Add(NewRectElement(kElementOval, {300, 300}, {340, 360}, 1, 0, 0, false));
    SetSymbolElementSelected(rect, true);
    // The reshape call takes a slot but no element; it works on singleElement. The move and the
    // turn go by the selected mark, so both are set.
    record_.singleElement = rect;
    const Rect original = rect->head.bounds;
    Rect changed{};
    if (c.kind == kSymbolUndoMove) MoveSymbolSelection(&record_, 7, 9);
    if (c.kind == kSymbolUndoRotate) RotateFlipSymbolSelection(&record_, nullptr, 90, &changed);
    if (c.kind == kSymbolUndoReshape) ReshapeSymbolElement(&record_, 3, Point{150, 190});
    const Rect edited = rect->head.bounds;
    ASSERT_EQ(SymbolUndoMenuText(&record_), "Undo " + c.text);
    // Undo works from the moved marks, whatever is selected now.
    SetSymbolElementSelected(rect, false);
    SetSymbolElementSelected(other, true);
    ASSERT_TRUE(UndoSymbolChange(&record_, &changed));
    EXPECT_EQ(std::memcmp(&rect->head.bounds, &original, sizeof original), 0);
    EXPECT_TRUE(Same(other->head.points[0], Point{300, 300})) << "what the operation did not move stays";
    EXPECT_EQ(SymbolUndoMenuText(&record_), "Redo " + c.text);
    ASSERT_TRUE(UndoSymbolChange(&record_, &changed));
    EXPECT_EQ(std::memcmp(&rect->head.bounds, &edited, sizeof edited), 0);
    EXPECT_EQ(SymbolUndoMenuText(&record_), "Undo " + c.text);
  }
}

// ---- Attributes of the selection ---------------------------------------------------------------

TEST_F(SymbolToolsTest, SelectionAttributesSetPensBubblesAndFillsByKind) {
  // mask names the one attribute to apply, and the other values are passed but must have no
  // effect. For a pin, pen is the size of its bubble: 1 means none, and digit n gives n + 1, so 3
  // becomes 4 and 0 goes back to 1.
  struct Case {
    const char* what;
    uint8_t kind;
    uint8_t pen;
    bool filled;
    int16_t mask, width, bubble;
    bool fill;
    uint8_t penAfter;
    bool filledAfter;
  };
  const Case cases[] = {
      {"digit 3 gives a pin a bubble of 4", kElementNode, 1, false, kSymbolSetBubble, 0, 3, false, 4, false},
      {"digit 0 takes the bubble and its fill", kElementNode, 4, true, kSymbolSetBubble, 0, 0, false, 1, false},
      {"a bubble can be filled", kElementNode, 4, false, kSymbolSetFill, 0, 0, true, 4, true},
      {"a pin without a bubble is not filled", kElementNode, 1, false, kSymbolSetFill, 0, 0, true, 1, false},
      {"a line is never filled", kElementLine, 1, false, kSymbolSetFill, 0, 0, true, 1, false},
      {"a rectangle is", kElementRect, 1, false, kSymbolSetFill, 0, 0, true, 1, true},
      {"a rectangle takes the width", kElementRect, 1, false, kSymbolSetPen, 3, 0, false, 3, false},
      {"a pin keeps its size", kElementNode, 1, false, kSymbolSetPen, 3, 0, false, 1, false},
      {"a bubble size is not a line width", kElementRect, 2, false, kSymbolSetBubble, 0, 5, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    record_ = SymbolEditorRecord{};
    SheetElement* e = c.kind == kElementNode ? NewNodeElement(Point{50, 50}, Point{50, 80}, c.pen, 1, 0, 0, 0, c.filled)
                                             : NewRectElement(c.kind == kElementLine ? -kElementLine : c.kind,
                                                              Point{40, 40}, Point{90, 120}, c.pen, 0, 0, c.filled);
    Add(e);
    GetSheetElementBounds(e);
    SetSymbolElementSelected(e, true);
    const Rect changed = SetSymbolSelectionAttributes(&record_, c.mask, c.width, c.bubble, c.fill);
    EXPECT_EQ(e->head.pen, c.penAfter);
    EXPECT_EQ((e->head.elementFlags[0] & kElementFilled) != 0, c.filledAfter);
    // The symbol counts as modified, and an area is returned for redrawing, just when the element
    // really changed. Asking to fill a line must leave the flag clear and the area empty.
    const bool any = c.penAfter != c.pen || c.filledAfter != c.filled;
    EXPECT_EQ((record_.flags & kSymbolModified) != 0, any);
    EXPECT_EQ(changed.right > changed.left, any) << "the area redrawn";
  }
}

// Without a single element the palette shows the width for new elements, 2. The rectangle's own
// pen of 4 takes its place, but the pin's 3 does not.
TEST_F(SymbolToolsTest, ThePaletteMarksTheSingleElementsWidthElseTheNewOnes) {
  record_.lineWidth = 2;
  EXPECT_EQ(SymbolIndicatedLineWidth(&record_), 2);
  SheetElement* rect = Add(NewRectElement(kElementRect, Point{10, 10}, Point{40, 40}, 4, 0, 0, false));
  SheetElement* pin = Add(NewNodeElement(Point{50, 50}, Point{50, 80}, 3, 1, 0, 0, 0, false));
  record_.singleElement = rect;
  EXPECT_EQ(SymbolIndicatedLineWidth(&record_), 4);
  record_.singleElement = pin;
  EXPECT_EQ(SymbolIndicatedLineWidth(&record_), 2) << "a pin's size is its bubble, not a width";
}

// ---- Pins --------------------------------------------------------------------------------------

TEST_F(SymbolToolsTest, PinNumbersAreTheLowestFreeAndNeverZero) {
  // A set of zero bytes means that no number is taken. Taking numbers one after another must then
  // give 1, 2, 3 and so on up to the maximum, and once 77 is released it is the sole free number.
  uint8_t set[kSymbolPinSetBytes] = {};
  for (int16_t n = 1; n <= kMaxSymbolPinNumber; ++n) ASSERT_EQ(TakeSymbolPinNumber(set), n);
  EXPECT_EQ(TakeSymbolPinNumber(set), 0) << "full: no number, not pin 0 or 129";
  ReleaseSymbolPinNumber(set, 77);
  EXPECT_EQ(TakeSymbolPinNumber(set), 77);
}

TEST_F(SymbolToolsTest, EveryWayOfAddingPinsStopsAtTheFullSymbol) {
  // before is how many pins the symbol holds already, made is how many the step can still add, and
  // told is whether the user hears that the symbol is full. The symbol holds 128, so 126 leaves
  // room for two pins of a row of three.
  struct Case {
    const char* what;
    int32_t before;
    bool row;
    Point start, end;
    int32_t made;
    bool told;
  };
  const Case cases[] = {
      {"a single pin into 127", 127, false, {200, 10}, {200, 30}, 1, false},
      {"a single pin into 128", 128, false, {200, 10}, {200, 30}, 0, true},
      {"a row of 3 into 126", 126, true, {200, 0}, {206, 12}, 2, true},
      {"a wide row into an empty symbol", 0, true, {0, 0}, {20, 1800}, 128, true},
      {"a row into 120 with room", 120, true, {300, 0}, {306, 12}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    record_ = SymbolEditorRecord{};
    FillPins(c.before);
    const size_t messages = presenter_.Messages().size();
    int32_t made = 0;
    if (c.row) {
      // With a spacing of 6, a side of 12 asks for 12 / 6 + 1 = 3 pins and one of 1800 for 301.
      // The row keeps what fits and reports the full symbol itself, once. For a single pin the
      // caller has to report it when NewSymbolPin returns null, as the last branch does.
      made = AddSymbolPinRow(&record_, c.start, c.end, 6);
    } else if (SheetElement* pin = NewSymbolPin(&record_, c.start, c.end)) {
      AddSymbolPin(&record_, pin);
      made = 1;
    } else {
      ReportSymbolPinsFull();
    }
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(Pins(), c.before + c.made);
    // This has to be an ASSERT, because the check below reads the last message and there may be
    // none.
    ASSERT_EQ(presenter_.Messages().size() - messages, c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(presenter_.Messages().back().request.text, kSymbolPinsFullMessage);
    }
    Slots numbers;
    for (const SheetElement* e = record_.symbol.firstElement; e; e = e->next) {
      const int16_t n = SheetElementData(e)[kNodePinNumber];
      EXPECT_GE(n, 1);
      EXPECT_LE(n, kMaxSymbolPinNumber);
      numbers.push_back(n);
    }
    // std::unique finds equal neighbours only, so the numbers are sorted first. It returns the end
    // when no number occurs twice.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::unique(numbers.begin(), numbers.end()), numbers.end()) << "every pin its own number";
    EXPECT_EQ(int32_t(numbers.size()), Pins());
  }
}

// The first drag is 6 high and 12 wide, so three upright pins stand at h 10, 16 and 22, each
// running from v 10 to 16. The second swaps the axes. The pins are checked in list order, so they
// must also be added from the drag's start onwards.
TEST_F(SymbolToolsTest, RowsOfPinsRunAcrossTheLongerSide) {
  struct Case {
    Point start, end;
    bool vertical;
  };
  for (const Case& c : {Case{{10, 10}, {16, 22}, true}, Case{{10, 10}, {22, 16}, false}}) {
    TearDown();
    record_ = SymbolEditorRecord{};
    ASSERT_EQ(AddSymbolPinRow(&record_, c.start, c.end, 6), 3);
    int32_t i = 0;
    for (const SheetElement* e = record_.symbol.firstElement; e; e = e->next, ++i) {
      const Point a = e->head.points[0], b = e->head.points[1];
      if (c.vertical) {
        EXPECT_EQ(a.h, c.start.h + 6 * i);
        EXPECT_EQ(b.h, a.h);
        EXPECT_EQ(a.v, c.start.v);
        EXPECT_EQ(b.v, c.end.v);
      } else {
        EXPECT_EQ(a.v, c.start.v + 6 * i);
        EXPECT_EQ(b.v, a.v);
        EXPECT_EQ(a.h, c.start.h);
        EXPECT_EQ(b.h, c.end.h);
      }
    }
  }
}

// ---- Polygons and shapes -----------------------------------------------------------------------

TEST_F(SymbolToolsTest, PolygonsFinishAsLinePolygonOrNothing) {
  AddSymbolPolygonPoint(&record_, Point{10, 10});
  FinishSymbolPolygon(&record_, true);
  EXPECT_EQ(record_.symbol.firstElement, nullptr) << "one point is dropped";

  // The first click begins a polygon with no setup call, and a true result means the click
  // finished it. {11, 11} is close enough to the last point to count as a finishing click and is
  // not added as a point.
  AddSymbolPolygonPoint(&record_, Point{10, 10});
  EXPECT_TRUE(AddSymbolPolygonPoint(&record_, Point{11, 11})) << "a click near the last point finishes";
  EXPECT_EQ(record_.symbol.firstElement, nullptr) << "a polygon of one point is dropped";

  AddSymbolPolygonPoint(&record_, Point{10, 10});
  AddSymbolPolygonPoint(&record_, Point{10, 50});
  FinishSymbolPolygon(&record_, true);
  ASSERT_NE(record_.symbol.firstElement, nullptr);
  EXPECT_EQ(record_.symbol.firstElement->head.kind, kElementLine) << "two points make a line";
  EXPECT_TRUE(IsSymbolElementSelected(record_.symbol.firstElement));

  AddSymbolPolygonPoint(&record_, Point{0, 0});
  EXPECT_FALSE(AddSymbolPolygonPoint(&record_, Point{0, 40}));
  EXPECT_FALSE(AddSymbolPolygonPoint(&record_, Point{30, 20}));
  EXPECT_TRUE(AddSymbolPolygonPoint(&record_, Point{1, 2})) << "within 2 of the first point closes it";
  // The line from the step before is still the first element, so the polygon is looked for at the
  // end of the list.
  const SheetElement* poly = record_.symbol.lastElement;
  ASSERT_EQ(poly->head.kind, kElementPoly);
  // Four points of two words each. The closing point is a copy of the first, {0, 0}, and not the
  // {1, 2} that was clicked.
  ASSERT_EQ(poly->head.dataWords, 8);
  EXPECT_EQ(SheetElementData(poly)[6], 0);
  EXPECT_EQ(SheetElementData(poly)[7], 0);
  EXPECT_EQ(record_.building, nullptr);
}

// Whole-number division picks the shape: 30 / 11 gives 2, which is not over 2, so that drag makes
// a right-angled triangle, while 30 / 10 points it sideways. With equal signs the legs are 2dv =
// 22. With opposite signs they are 2dh, so 12 and -10 give 24, not 20.
TEST_F(SymbolToolsTest, TrianglesFromTheDrag) {
  struct Case {
    int16_t dh, dv;
    std::vector<Point> expected;  // after P, before the closing P
  };
  const Point p{100, 100};
  const Case cases[] = {
      {30, 10, {{130, 130}, {70, 130}}},   // 30 / 10 = 3 > 2: points sideways
      {30, 11, {{122, 100}, {100, 122}}},  // both, same signs: 2dv down and across
      {0, -20, {{80, 120}, {80, 80}}},     // straight up
      {-20, 0, {{80, 80}, {120, 80}}},     // sideways to the left
      {12, -10, {{100, 124}, {76, 100}}},  // opposite signs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dh) + "," + std::to_string(c.dv));
    Point out[4];
    TrianglePoints(p, c.dh, c.dv, out);
    EXPECT_TRUE(Same(out[0], p));
    EXPECT_TRUE(Same(out[3], p));
    EXPECT_TRUE(Same(out[1], c.expected[0]));
    EXPECT_TRUE(Same(out[2], c.expected[1]));
  }
}

TEST_F(SymbolToolsTest, QuarterArcsJoinTheDragsEnds) {
  // The corner choice is a global that other code reads, so it is put back at the end. The checks
  // in between are EXPECTs, which do not leave the test early and so cannot skip that.
  const uint8_t corner = gWireCornerChoice;
  for (uint8_t flag : {uint8_t(1), uint8_t(0)}) {
    gWireCornerChoice = flag;
    // The four mouse positions lie in the four diagonal directions from the start at {100, 100}.
    // Height and width differ, 30 and 40, so swapped axes would show.
    for (Point mouse : {Point{70, 140}, Point{130, 140}, Point{130, 60}, Point{70, 60}}) {
      SheetElement* arc = NewSymbolShape(kSymbolArcTool, 1, false, false);
      ShapeFromDrag(arc, kSymbolArcTool, Point{100, 100}, mouse);
      const int16_t* d = SheetElementData(arc);
      EXPECT_EQ(d[1], 90);
      // The arc's two ends are the drag's start and the mouse.
      const Rect oval{arc->head.points[0].v, arc->head.points[0].h, arc->head.points[1].v, arc->head.points[1].h};
      // QuickDraw angles start at the top and run clockwise, hence minus cosine for v and plus
      // sine for h. Angle 0 gives the middle of the top edge and 90 the middle of the right edge.
      auto at = [&](int a) {
        const double r = a * 3.14159265358979 / 180;
        return Point{
            int16_t(std::lround((oval.top + oval.bottom) / 2.0 - (oval.bottom - oval.top) / 2.0 * std::cos(r))),
            int16_t(std::lround((oval.left + oval.right) / 2.0 + (oval.right - oval.left) / 2.0 * std::sin(r)))};
      };
      // An arc always runs clockwise from its start, so it may begin at the mouse and end at the
      // drag's start; either order passes. For example, an oval centred on {100, 140} and starting
      // at 270 would run from {100, 100} to {70, 140}.
      const Point s = at(d[0]), e = at(d[0] + 90);
      EXPECT_TRUE((Same(s, Point{100, 100}) && Same(e, mouse)) || (Same(e, Point{100, 100}) && Same(s, mouse)))
          << "flag " << int(flag) << " mouse " << mouse.h << "," << mouse.v << " start " << d[0];
      // This arc was never added to the symbol's list, so TearDown would not free it.
      DisposeSheetElement(arc);
    }
  }
  gWireCornerChoice = corner;
}

TEST_F(SymbolToolsTest, ShapesTakePenAndFillButNeverFillLines) {
  record_.lineWidth = 3;
  record_.fillNew = true;
  EXPECT_EQ(AddSymbolShape(&record_, kSymbolRectTool, Point{5, 5}, Point{5, 5}, false), nullptr)
      << "a drag that ends where it began";
  // Dragged from the bottom right to the top left, the rectangle must still be stored with its top
  // left point first.
  SheetElement* rect = AddSymbolShape(&record_, kSymbolRectTool, Point{40, 50}, Point{10, 20}, false);
  // The last argument asks for a dashed line. fillNew is still on, so this also shows that a line
  // ignores it.
  SheetElement* line = AddSymbolShape(&record_, kSymbolLineTool, Point{10, 20}, Point{40, 50}, true);
  ASSERT_TRUE(rect && line);
  EXPECT_TRUE(Same(rect->head.points[0], Point{10, 20}));
  EXPECT_EQ(rect->head.pen, 3);
  EXPECT_TRUE(rect->head.elementFlags[0] & kElementFilled);
  EXPECT_FALSE(line->head.elementFlags[0] & kElementFilled);
  EXPECT_TRUE(line->head.elementFlags[1] & kElementDashed);
  EXPECT_TRUE(record_.flags & kSymbolModified);
}

// Each pin has an outer end, points[0], and an inner end that touches the body. Aligning moves the
// outer end along the pin's own direction onto the nearest side of the enlarged body. Nothing is
// selected here, so it does not depend on the selection.
TEST_F(SymbolToolsTest, PinEndsMoveOntoTheBody) {
  record_.gridSize = 10;
  Add(NewRectElement(kElementRect, {40, 40}, {80, 80}, 1, 0, 0, false));
  SheetElement* right = Add(NewNodeElement({60, 0}, {60, 50}, 1, 1, 0, 0, 0, false));     // points right
  SheetElement* left = Add(NewNodeElement({50, 120}, {50, 70}, 1, 2, 0, 0, 1, false));    // points left
  SheetElement* down = Add(NewNodeElement({0, 60}, {0 + 50, 60}, 1, 3, 0, 0, 2, false));  // points down
  AlignSymbolPinEnds(&record_);
  // The body: the rectangle's bounds grown by one grid, on the grid.
  Rect body = record_.symbol.firstElement->head.bounds;
  // A negative inset makes the rectangle larger. Sides at about 40 and 80 grow by 10 and are
  // rounded to the grid, which gives 30 and 90. The expected values are derived from the bounds,
  // so they hold even if the bounds include the pen.
  InsetRect(&body, -10, -10);
  Point tl{body.top, body.left}, br{body.bottom, body.right};
  RoundPointToGrid(&tl, 10);
  RoundPointToGrid(&br, 10);
  EXPECT_EQ(right->head.points[0].h, tl.h);
  EXPECT_EQ(left->head.points[0].h, br.h);
  EXPECT_EQ(down->head.points[0].v, tl.v);
  EXPECT_EQ(right->head.points[1].h, 50) << "the inner end stays";
}

}  // namespace
