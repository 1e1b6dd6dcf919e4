// Moves refused in the sheet window where what they bring to rest or stretch
// would be drawn joined to what it does not join: a pin, an open end or a
// junction put down on another net's copper, a wire stretched across or along
// it, a bus bar's entries; one grid step aside each move is made, and a pin
// let onto its own net's wire exports and opens again.
#include <gtest/gtest.h>

#include "tests/schematic/editor/tools/SheetWindowTestSupport.h"

namespace {

// A pin's connection point or a wire's open end brought to rest on a wire's
// middle, a junction, a free pin or another wire's open end of another net
// would be drawn joined without being so (the net list leaves the part out):
// a part dragged, nudged by the arrow keys, turned, placed from the library
// or pasted, or a wire's open end or a junction dragged, is refused with a message and
// everything stays as it was, not marked changed. One grid step beside the
// point (not touching) the move is made as before, and a drag is undone. R2's
// pin (or its wire's open end, or its net's junction) comes to rest at the point (100, 200) or 10
// points below it, each way bringing it up from below.
TEST_F(SheetWindowHandlerTest, APinNeverComesToRestOnWhatItIsNotJoinedTo) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  enum Target { kWireMiddle, kJunction, kFreePin, kOpenEnd };
  enum Way { kDrag, kKeys, kTurn, kPlace, kPaste, kWireEnd, kJunctionDrag };
  const Point target{100, 200};
  auto part = [&](int16_t id, const char* designator, Point pin, Point body) {
    FacingPin(id, pin, body);
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
  };
  // R2: its pin at pin, its pin line to the body at 10 points down (or
  // right), the body 20 points on.
  auto r2 = [&](Point pin, bool across) {
    const Point body = across ? Point{pin.v, int16_t(pin.h + 10)} : Point{int16_t(pin.v + 10), pin.h};
    part(7, "R2", pin, body);
    SheetComponent* c = sheet_->lastComponent;
    const Point far =
        across ? Point{int16_t(pin.v + 5), int16_t(pin.h + 30)} : Point{int16_t(pin.v + 30), int16_t(pin.h + 5)};
    const Point near = across ? Point{int16_t(pin.v - 5), body.h} : Point{body.v, int16_t(pin.h - 5)};
    AppendSheetElement(NewRectElement(kElementRect, near, far, 1, 0, 0, false), &c->firstElement, &c->lastElement);
    GetComponentBounds(c);
    return c;
  };
  auto build = [&](Target kind) {
    part(1, "U1", Point{100, 100}, Point{100, 90});
    part(2, "U2", Point{100, 300}, Point{100, 310});
    SetSheetTool(sheet_, kStraightWireTool);
    if (kind == kWireMiddle || kind == kJunction) {
      Click(Point{100, 100});
      Click(Point{100, 300});
    }
    if (kind == kJunction || kind == kOpenEnd) {
      // U3's wire comes down onto the point: a T on U1's wire, or an open end.
      part(3, "U3", Point{40, 200}, Point{30, 200});
      Click(Point{40, 200});
      Click(target);
      if (kind == kOpenEnd) UserKeyDown(window_, kEscapeKey, 0);
    }
    if (kind == kFreePin) part(5, "U5", target, Point{90, 200});
    SetSheetTool(sheet_, kSelectTool);
  };
  TakeUpAmplifierToPlace();
  const Point ampPin = AmplifierPin();
  SetSheetTool(sheet_, kSelectTool);
  const Named<Target> targets[] = {{kWireMiddle, "the middle of a wire"},
                                   {kJunction, "a junction"},
                                   {kFreePin, "a free pin"},
                                   {kOpenEnd, "an open end"}};
  const Named<Way> ways[] = {
      {kDrag, "a part dragged"},
      {kKeys, "a part nudged by the arrow keys"},
      {kTurn, "a part turned"},
      {kPlace, "a part placed from the library"},
      {kPaste, "a part pasted"},
      {kWireEnd, "a wire's open end dragged"},
      {kJunctionDrag, "a junction dragged"},
  };
  for (const Named<Target>& targetKind : targets)
    for (const Named<Way>& moveWay : ways)
      for (int16_t off : {0, 10}) {
        const Target kind = targetKind.value;
        const Way way = moveWay.value;
        SCOPED_TRACE(std::string("onto ") + targetKind.name + ", " + moveWay.name + ", off " + std::to_string(off));
        EmptySheet();
        build(kind);
        const Point at{int16_t(target.v + off), target.h};
        auto shifted = [](Point p, int v, int h) { return Point{int16_t(p.v + v), int16_t(p.h + h)}; };
        SheetComponent* mover = nullptr;
        Point start{};
        switch (way) {
          case kDrag:
            mover = r2(start = shifted(at, 40, 0), false);
            break;
          case kKeys:
            mover = r2(start = shifted(at, 3, 0), false);
            break;
          case kTurn:
            mover = r2(start = shifted(at, 20, -20), true);
            break;
          case kPaste:
            mover = r2(start = shifted(at, -36, -36), false);
            break;
          case kWireEnd:
            // R2's wire runs left from its pin 20 points below and stops
            // open there, below the point.
            part(7, "R2", shifted(at, 20, 40), shifted(at, 20, 50));
            start = shifted(at, 20, 0);
            SetSheetTool(sheet_, kStraightWireTool);
            Click(shifted(at, 20, 40));
            Click(start);
            UserKeyDown(window_, kEscapeKey, 0);
            SetSheetTool(sheet_, kSelectTool);
            break;
          case kJunctionDrag:
            // R8 wired to R2 across, and R9 up to the junction in between, 20
            // points below the point.
            part(7, "R2", shifted(at, 20, 40), shifted(at, 20, 50));
            part(8, "R8", shifted(at, 20, -40), shifted(at, 20, -50));
            part(9, "R9", shifted(at, 50, 0), shifted(at, 60, 0));
            start = shifted(at, 20, 0);
            SetSheetTool(sheet_, kStraightWireTool);
            Click(shifted(at, 20, -40));
            Click(shifted(at, 20, 40));
            Click(shifted(at, 50, 0));
            Click(start);
            SetSheetTool(sheet_, kSelectTool);
            break;
          case kPlace:
            break;
        }
        const std::string before = WrittenNetList();
        const std::vector<std::string> withU1 = ListedWith(before, "U1 1");
        if (mover) Click(shifted(start, way == kTurn ? 0 : 20, way == kTurn ? 20 : 0));
        sheet_->sheetState[0] &= uint8_t(~kSheetModified);
        const int32_t components = ComponentCount();
        const size_t messages = presenter_.Messages().size();
        switch (way) {
          case kDrag:
            Drag({shifted(start, 20, 0), shifted(start, 0, 0), shifted(at, 20, 0)});
            break;
          case kKeys:
            for (int n = 0; n < 3; ++n) UserKeyDown(window_, kUpArrowKey, 0);
            break;
          case kTurn: {
            const Point centre = shifted(start, 0, 20);
            const int16_t code =
                EqualPt(RotatePointAbout(start, centre, kRotate90), at) ? int16_t(kRotate90) : int16_t(kRotateMinus90);
            ASSERT_TRUE(EqualPt(RotatePointAbout(start, centre, code), at));
            TransformPlacementOrSelection(sheet_, code);
            break;
          }
          case kPlace:
            ClickPalette(kPlaceSymbolTool);
            Click(shifted(at, -ampPin.v, -ampPin.h));
            SetSheetTool(sheet_, kSelectTool);
            break;
          case kPaste:
            UserKeyDown(window_, 'C', kEventControl);
            UserKeyDown(window_, 'V', kEventControl);
            break;
          case kWireEnd:
            // Its stretch grabbed and dragged up by 20: the open end with it.
            Drag({shifted(start, 0, 10), shifted(start, -10, 10), shifted(at, 0, 10)});
            break;
          case kJunctionDrag:
            Drag({start, shifted(start, -10, 0), at});
            break;
        }
        auto junctionAt = [&](Point p) { return FindSheetNetAtPoint(sheet_, &p, true, 4) != nullptr; };
        // The pin that came to rest (or would have): the mover's, or the new part's.
        const bool adds = way == kPlace || way == kPaste;
        // A paste goes on 36 points to the next place, which is clear.
        const bool steps = way == kPaste && off == 0;
        const bool refused = off == 0 && !steps;
        if (refused) {
          // Each of the three nudges is refused.
          EXPECT_EQ(presenter_.Messages().size(), messages + (way == kKeys ? 3 : 1));
          if (presenter_.Messages().size() > messages) {
            EXPECT_EQ(presenter_.Messages().back().request.text, kRestsOnUnjoinedMessage);
          }
          EXPECT_FALSE(SheetIsModified(sheet_));
          EXPECT_EQ(ComponentCount(), components);
          if (mover) {
            EXPECT_TRUE(EqualPt(mover->firstElement->head.points[0], start));
          }
          if (way == kWireEnd) {
            SheetWire* w = WireEndingAt(start);
            EXPECT_TRUE(w && w->vertexCount == 0);
          }
          if (way == kJunctionDrag) {
            EXPECT_TRUE(junctionAt(start));
          }
          EXPECT_EQ(WrittenNetList(), before);
        } else {
          EXPECT_EQ(presenter_.Messages().size(), messages);
          EXPECT_EQ(ComponentCount(), components + (adds ? 1 : 0));
          if (way == kWireEnd) {
            EXPECT_NE(WireEndingAt(at), nullptr);
          } else if (way == kJunctionDrag) {
            EXPECT_TRUE(junctionAt(at));
          } else {
            SheetComponent* rested = adds ? sheet_->lastComponent : mover;
            const Point pin = rested->firstElement->head.kind == kElementNode
                                  ? rested->firstElement->head.points[0]
                                  : shifted(rested->stored.position, ampPin.v, ampPin.h);
            EXPECT_TRUE(EqualPt(pin, steps ? shifted(at, 36, 36) : at)) << pin.v << "," << pin.h;
          }
          EXPECT_EQ(ListedWith(WrittenNetList(), "U1 1"), withU1);
          if (way == kDrag) {
            // Undo gives the part back where it was.
            UndoSheetChange(sheet_);
            EXPECT_TRUE(EqualPt(mover->firstElement->head.points[0], start));
          }
        }
        // R2 joins nothing more (its pin holds the dragged wire alone, or its
        // net through the junction).
        const std::vector<std::string> withR2 = ListedWith(WrittenNetList(), "R2 1");
        if (way == kJunctionDrag) {
          EXPECT_EQ(withR2, (std::vector<std::string>{"R2 1", "R8 1", "R9 1"}));
        } else {
          EXPECT_TRUE(withR2.empty() || withR2 == std::vector<std::string>{"R2 1"}) << withR2.size();
        }
        EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
        EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
        ClearSheetSelection(sheet_);
      }
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
}

// A resistor dragged across a wire so that both its pins rest on it would
// short its own pins in the drawing and join neither in the net list: the
// drag is refused and the resistor stays where it was.
TEST_F(SheetWindowHandlerTest, APartMovedAcrossAWireDoesNotShortItsOwnPins) {
  RunNullEvent();
  SelectWindow(window_);
  auto designate = [&](int16_t id, const char* designator) {
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
  };
  FacingPin(1, Point{40, 400}, Point{30, 400});
  designate(1, "X1");
  FacingPin(2, Point{200, 400}, Point{210, 400});
  designate(2, "X2");
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{40, 400});
  Click(Point{200, 400});
  SetSheetTool(sheet_, kSelectTool);
  // R3 upright beside the wire, its pins at v 80 and 120, h 440.
  SheetComponent* r3 = NewSheetComponent();
  r3->stored.componentId = 3;
  r3->stored.position = Point{80, 440};
  AppendSheetElement(NewNodeElement(Point{80, 440}, Point{90, 440}, 1, 1, 0, 1, 0, false), &r3->firstElement,
                     &r3->lastElement);
  AppendSheetElement(NewNodeElement(Point{120, 440}, Point{110, 440}, 1, 2, 0, 1, 1, false), &r3->firstElement,
                     &r3->lastElement);
  AppendSheetElement(NewRectElement(kElementRect, Point{90, 435}, Point{110, 445}, 1, 0, 0, false), &r3->firstElement,
                     &r3->lastElement);
  GetComponentBounds(r3);
  AppendSheetComponent(r3, &sheet_->firstComponent, &sheet_->lastComponent);
  designate(3, "R3");
  const std::string before = WrittenNetList();
  sheet_->sheetState[0] &= uint8_t(~kSheetModified);
  const size_t messages = presenter_.Messages().size();
  Drag({Point{100, 440}, Point{100, 420}, Point{100, 400}});
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kRestsOnUnjoinedMessage);
  EXPECT_EQ(r3->stored.position.h, 440);
  EXPECT_FALSE(SheetIsModified(sheet_));
  const std::string after = WrittenNetList();
  EXPECT_EQ(after, before);
  EXPECT_EQ(ListedWith(after, "X1 1"), (std::vector<std::string>{"X1 1", "X2 1"}));
  EXPECT_EQ(ListedWith(after, "R3 1"), std::vector<std::string>{});
  EXPECT_EQ(ListedWith(after, "R3 2"), std::vector<std::string>{});
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A sheet drawn before such moves were refused may hold a pin already lying
// on a wire it is not joined to: the arrow keys take it off again (the first
// two nudges still touch the wire, as it did), and once off, a nudge back
// onto the wire is refused.
TEST_F(SheetWindowHandlerTest, APinAlreadyLyingOnAWireItIsNotJoinedToCanBeNudgedOff) {
  RunNullEvent();
  SelectWindow(window_);
  FacingPin(1, Point{100, 100}, Point{90, 100});
  FacingPin(2, Point{300, 100}, Point{310, 100});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  Click(Point{300, 100});
  SetSheetTool(sheet_, kSelectTool);
  // R2's pin on the middle of that wire, its body to the right.
  SheetComponent* r2 = FacingPin(7, Point{200, 100}, Point{200, 110});
  const std::string before = WrittenNetList();
  Click(Point{200, 108});
  ASSERT_TRUE(r2->stored.componentFlags[0] & kComponentSelected);
  const size_t messages = presenter_.Messages().size();
  for (int n = 0; n < 3; ++n) UserKeyDown(window_, kRightArrowKey, 0);
  EXPECT_EQ(presenter_.Messages().size(), messages);
  EXPECT_TRUE(EqualPt(r2->firstElement->head.points[0], Point{200, 103}));
  // Back by one: 2 points from the wire, touching it again.
  UserKeyDown(window_, kLeftArrowKey, 0);
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kRestsOnUnjoinedMessage);
  EXPECT_TRUE(EqualPt(r2->firstElement->head.points[0], Point{200, 103}));
  EXPECT_EQ(WrittenNetList(), before);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ClearSheetSelection(sheet_);
}

// A wire that a move stretches or carries along would be drawn across a
// pin's connection point, a junction or an open end of another net, along
// another net's wire, or turning on another net's wire corner (drawn as a
// plain crossing), looking joined without being so while the net list leaves
// it out: the move is refused with a message and everything stays as it was,
// not marked changed. One grid step beside it the move is made as before,
// with nothing said, and the moved wire's net joins nothing more. The point
// (100, 200) is a free pin, a junction, an open end or the corner of another
// net's wire (arms up and right); the way of moving is a drag of a part, an
// arrow key, a quarter turn (each stretching a straight wire from R2's pin to
// R8's on a slant through the point, or, for the corner, carrying an L-shaped
// wire whole with R2 and R8 onto it), a drag of a wire's segment (its arm
// stretched through the point) or of a junction (its wire turned and
// stretched through the point), or Replace Selection (the amplifier's pin
// 1 put above the point, the wire of R2's pin moved to it through the point);
// the step is 10 points down (across a slant or a corner) or right (across an
// upright arm). A slant is checked as a level wire is: it is refused also when
// it passes within 2 points of the point in both coordinates (the pin's
// diamond, the junction's dot): R8 put 1, 3, 5 or 8 points further right, the
// slant passes within 0.23 to 1.94 points of it in both coordinates (0.3 to 2.7
// points square to the wire); put 10 points right, 2.2 to 2.4 points (3.1 to
// 3.4 square), the move is made. An arrow key moves R2's pin 1 point, and the
// slant's middle half that: its rows start at the nearest place above where the
// slant is clear of the point, and the one press brings the slant within the 2
// points (or, where the move is made, beside them). On the former code every
// exact row and every slanted row within the 2 points was let through without a
// word.
TEST_F(SheetWindowHandlerTest, WhatAMoveStretchesNeverRunsAcrossWhatItDoesNotJoin) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  enum Target { kFreePin, kJunction, kOpenEnd, kCorner };
  enum Way { kDrag, kKeys, kTurn, kSegmentDrag, kJunctionDrag, kReplace };
  const Point target{100, 200};
  auto shifted = [](Point p, int v, int h) { return Point{int16_t(p.v + v), int16_t(p.h + h)}; };
  TakeUpAmplifierToPlace();
  SetSheetTool(sheet_, kSelectTool);
  const Point ampPin = AmplifierPin();
  auto part = [&](int16_t id, const char* designator, Point pin, Point body) {
    return DesignatedPart(id, designator, pin, body);
  };
  // A part whose pin faces right, its body 10 to 30 points left of the pin:
  // grabbed 20 points left of it.
  auto leftBodied = [&](int16_t id, const char* designator, Point pin) {
    SheetComponent* c = part(id, designator, pin, shifted(pin, 0, -10));
    AppendSheetElement(NewRectElement(kElementRect, shifted(pin, -5, -30), shifted(pin, 5, -10), 1, 0, 0, false),
                       &c->firstElement, &c->lastElement);
    GetComponentBounds(c);
    return c;
  };
  auto build = [&](Target kind) {
    SetSheetTool(sheet_, kStraightWireTool);
    switch (kind) {
      case kFreePin:
        part(5, "U5", target, Point{90, 200});
        break;
      case kJunction:
        // U3's wire comes down onto U1's wire to U2 in a T.
        part(1, "U1", Point{100, 100}, Point{100, 90});
        part(2, "U2", Point{100, 300}, Point{100, 310});
        part(3, "U3", Point{40, 200}, Point{30, 200});
        Click(Point{100, 100});
        Click(Point{100, 300});
        Click(Point{40, 200});
        Click(target);
        break;
      case kOpenEnd:
        part(3, "U3", Point{40, 200}, Point{30, 200});
        Click(Point{40, 200});
        Click(target);
        UserKeyDown(window_, kEscapeKey, 0);
        break;
      case kCorner:
        // U3's wire comes down onto the point and turns right there to U6.
        part(3, "U3", Point{40, 200}, Point{30, 200});
        part(6, "U6", Point{100, 260}, Point{100, 270});
        Click(Point{40, 200});
        Click(target);
        Click(Point{100, 260});
        break;
    }
    SetSheetTool(sheet_, kSelectTool);
  };
  auto junctionAt = [&](Point p) { return FindSheetNetAtPoint(sheet_, &p, true, 4) != nullptr; };
  // How far right of where the slant would run through the point R8 stands:
  // within the 2 points below kBeyond.
  constexpr int16_t kBeyond = 10;
  const struct { int16_t off, miss; } rows[] = {{0, 0}, {0, 1}, {0, 3}, {0, 5}, {0, 8}, {0, kBeyond}, {10, 0}};
  const Named<Target> targets[] = {
      {kFreePin, "a free pin"}, {kJunction, "a junction"}, {kOpenEnd, "an open end"}, {kCorner, "a wire's corner"}};
  const Named<Way> ways[] = {
      {kDrag, "a part dragged"},
      {kKeys, "a part nudged by an arrow key"},
      {kTurn, "a part turned"},
      {kSegmentDrag, "a wire's segment dragged"},
      {kJunctionDrag, "a junction dragged"},
      {kReplace, "Replace Selection"},
  };
  for (const Named<Target>& targetKind : targets)
    for (const Named<Way>& moveWay : ways)
      for (const auto [off, miss] : rows) {
        const Target kind = targetKind.value;
        const Way way = moveWay.value;
        // A turn carries no wire whole: it meets the corner in no row.
        if (kind == kCorner && way == kTurn) continue;
        const bool slant = (way == kDrag || way == kKeys || way == kTurn) && kind != kCorner;
        if (miss && !slant) continue;
        const bool refused = off == 0 && miss < kBeyond;
        SCOPED_TRACE(std::string("across ") + targetKind.name + ", " + moveWay.name + ", off " + std::to_string(off) +
                     ", miss " + std::to_string(miss));
        EmptySheet();
        ClearSheetSelection(sheet_);
        build(kind);
        ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
        const bool upright = way == kSegmentDrag || way == kJunctionDrag || way == kReplace;
        const Point at = upright ? shifted(target, 0, off) : shifted(target, off, 0);
        const bool carried = kind == kCorner && !upright;
        SheetComponent* r2 = nullptr;
        Point before{}, after{};  // R2's pin, or the point that shows the moved wire
        Point grab{};
        int16_t code = 0;
        switch (way) {
          case kDrag:
          case kKeys:
          case kTurn: {
            if (carried) {
              // An L from R2's pin 60 left of its corner to R8's pin 60 below it.
              const Point corner = way == kDrag ? shifted(at, 120, 0) : shifted(at, 1, 0);
              r2 = leftBodied(7, "R2", shifted(corner, 0, -60));
              part(8, "R8", shifted(corner, 60, 0), shifted(corner, 70, 0));
              DrawWire({shifted(corner, 0, -60), shifted(corner, 60, 0)});
              ASSERT_NE(WireEndingAt(shifted(corner, 60, 0)), nullptr);
              ASSERT_EQ(PointsFrom(WireEndingAt(shifted(corner, 60, 0)), shifted(corner, 60, 0)),
                        (std::vector<std::pair<int, int>>{
                            {corner.v + 60, corner.h}, {corner.v, corner.h}, {corner.v, corner.h - 60}}));
              before = shifted(corner, 0, -60);
              after = shifted(at, 0, -60);
              grab = shifted(before, 0, -20);
              Click(grab);
              Drag({shifted(corner, 67, 3)}, kEventShift);
              break;
            }
            // R2's pin comes to rest about 60 up and left of the point, R8's
            // pin as far down and right of it: the wire between them runs
            // through it.
            const Point wanted = shifted(at, -60, -60);
            after = wanted;
            if (way == kDrag) before = Point{int16_t(at.v + 60), wanted.h};
            if (way == kKeys) {
              // One press down from the nearest place above that leaves the
              // slant to R8 clear of the point.
              const Point q = shifted(at, 60, 60 + miss);
              int16_t k = 1;
              while (TouchesSquareAround(target, shifted(wanted, -k, 0), q)) ++k;
              before = shifted(wanted, -k, 0);
            }
            if (way == kTurn) {
              // About R2's centre, 15 left of its pin: the turn that brings
              // the pin up.
              for (int16_t c : {int16_t(kRotate90), int16_t(kRotateMinus90)}) {
                const Point d = RotatePointAbout(Point{0, 15}, Point{0, 0}, c);
                if (d.v > 0) code = c, before = shifted(wanted, -d.v, 15 - d.h);
              }
            }
            r2 = leftBodied(7, "R2", before);
            if (way == kTurn) {
              // Where the turn takes the pin, about the centre the turn finds.
              const Rect b = ComponentExtent(r2);
              Point centre{int16_t((b.top + b.bottom) / 2), int16_t((b.left + b.right) / 2)};
              SnapWiringPoint(&centre);
              after = RotatePointAbout(before, centre, code);
            }
            const Point q{int16_t(2 * at.v - after.v), int16_t(2 * at.h - after.h + miss)};
            part(8, "R8", q, shifted(q, 0, 10));
            // The slant a move brings: through the point, or within the 2
            // points of it in both coordinates, or beyond them.
            ASSERT_EQ(TouchesSquareAround(target, after, q), refused);
            if (way == kKeys) {
              ASSERT_FALSE(TouchesSquareAround(target, before, q));
            }
            // Drawn level from beside R8, R2 put where the move starts.
            const Point drawn{q.v, before.h};
            auto carry = [&](Point from, Point to) {
              if (EqualPt(from, to)) return;
              Click(shifted(from, 0, -20));
              MoveSheetSelection(sheet_, int16_t(to.h - from.h), int16_t(to.v - from.v));
              ClearSheetSelection(sheet_);
            };
            carry(before, drawn);
            DrawWire({drawn, q});
            carry(drawn, before);
            ASSERT_TRUE(EqualPt(r2->firstElement->head.points[0], before));
            grab = shifted(before, 0, -20);
            Click(grab);
            break;
          }
          case kSegmentDrag:
            // From R2's pin 80 below the point up to v 120, right 60 and down
            // to R8's pin: the level stretch dragged up to v 60.
            r2 = part(7, "R2", shifted(at, 80, 0), shifted(at, 90, 0));
            part(8, "R8", shifted(at, 80, 60), shifted(at, 90, 60));
            SetSheetTool(sheet_, kStraightWireTool);
            Click(shifted(at, 80, 0));
            Click(shifted(at, 20, 0));
            Click(shifted(at, 20, 60));
            Click(shifted(at, 80, 60));
            SetSheetTool(sheet_, kSelectTool);
            before = shifted(at, 20, 0);
            after = shifted(at, -40, 0);
            break;
          case kJunctionDrag:
            // R2's pin 40 below the point, wired right to R8 through a
            // junction 60 right of it, and R9 below the junction: the junction
            // dragged up 80 turns the wire to R2 up through the point.
            r2 = part(7, "R2", shifted(at, 40, 0), shifted(at, 40, -10));
            part(8, "R8", shifted(at, 40, 120), shifted(at, 40, 130));
            part(9, "R9", shifted(at, 100, 60), shifted(at, 110, 60));
            SetSheetTool(sheet_, kStraightWireTool);
            Click(shifted(at, 40, 0));
            Click(shifted(at, 40, 120));
            Click(shifted(at, 100, 60));
            Click(shifted(at, 40, 60));
            SetSheetTool(sheet_, kSelectTool);
            ASSERT_TRUE(junctionAt(shifted(at, 40, 60)));
            before = shifted(at, 40, 60);
            after = shifted(at, -40, 60);
            break;
          case kReplace:
            // R2's pin 40 below the point, wired down to R8's; the
            // amplifier's pin 1 comes 80 above the point, and the wire's
            // start moves there, up through the point.
            before = shifted(at, 40, 0);
            after = shifted(at, -80, 0);
            r2 = part(7, "R2", before, shifted(before, -10, 0));
            r2->stored.position = shifted(after, -ampPin.v, -ampPin.h);
            part(8, "R8", shifted(at, 80, 0), shifted(at, 90, 0));
            DrawWire({before, shifted(at, 80, 0)});
            Click(shifted(before, -8, 0));
            ASSERT_TRUE(r2->stored.componentFlags[0] & kComponentSelected);
            break;
        }
        ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
        const std::string netList = WrittenNetList();
        sheet_->sheetState[0] &= uint8_t(~kSheetModified);
        const size_t messages = presenter_.Messages().size();
        switch (way) {
          case kDrag:
            Drag({grab, shifted(grab, (after.v - before.v) / 2, 0), shifted(grab, after.v - before.v, 0)});
            break;
          case kKeys:
            UserKeyDown(window_, carried ? kUpArrowKey : kDownArrowKey, 0);
            break;
          case kTurn:
            TransformPlacementOrSelection(sheet_, code);
            break;
          case kSegmentDrag:
            Drag({shifted(before, 0, 30), shifted(before, -30, 30), shifted(after, 0, 30)});
            break;
          case kJunctionDrag:
            Drag({before, shifted(before, -40, 0), after});
            break;
          case kReplace:
            // Edit > Replace Selection puts the amplifier's pin 1 where R2 stands.
            EXPECT_EQ(SendCommand(window_, kReplaceSelectionCommand, 0), 1);
            break;
        }
        // Where the moved thing is: R2's pin, the segment's corner, the junction.
        auto standsAt = [&](Point p) {
          if (way == kJunctionDrag) return junctionAt(p);
          if (way == kReplace) {
            SheetWire* w = WireEndingAt(shifted(at, 80, 0));
            return w && PointsFrom(w, shifted(at, 80, 0)).back() == std::pair<int, int>{p.v, p.h};
          }
          if (way == kSegmentDrag) {
            SheetWire* w = WireEndingAt(shifted(at, 80, 0));
            return w && w->vertexCount >= 1 && PointsFrom(w, shifted(at, 80, 0))[1] == std::pair<int, int>{p.v, p.h};
          }
          return EqualPt(r2->firstElement->head.points[0], p);
        };
        if (refused) {
          EXPECT_EQ(presenter_.Messages().size(), messages + 1);
          const std::string told =
              presenter_.Messages().size() > messages ? presenter_.Messages().back().request.text : std::string();
          EXPECT_TRUE(told == kMoveRunsWireAcrossMessage || told == kMoveRunsWireAlongMessage) << told;
          EXPECT_FALSE(SheetIsModified(sheet_));
          EXPECT_TRUE(standsAt(before));
          EXPECT_EQ(WrittenNetList(), netList);
        } else {
          EXPECT_EQ(presenter_.Messages().size(), messages);
          EXPECT_TRUE(standsAt(after));
          // R2 stays with its own net alone.
          const std::vector<std::string> withR2 = ListedWith(WrittenNetList(), "R2 1");
          if (way == kJunctionDrag) {
            EXPECT_EQ(withR2, (std::vector<std::string>{"R2 1", "R8 1", "R9 1"}));
          } else {
            EXPECT_EQ(withR2, (std::vector<std::string>{"R2 1", "R8 1"}));
          }
        }
        EndWiringCase();
      }
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
}

// A bus bar dragged across its length takes its entries along: the last
// corner of each moves with it and the stretch before that corner grows. One
// that would grow across a free pin or the open end of another net's wire is
// refused, and the bar and its entry stay as they were; one grid step below
// that point the bar moves. The former code moved it without a word.
TEST_F(SheetWindowHandlerTest, ABusBarNeverStretchesItsEntriesAcrossWhatTheyDoNotJoin) {
  enum Target { kFreePin, kOpenEnd };
  const Named<Target> targets[] = {{kFreePin, "a free pin"}, {kOpenEnd, "an open end"}};
  for (const Named<Target>& targetKind : targets)
    for (int16_t off : {0, 10}) {
      const Target kind = targetKind.value;
      SCOPED_TRACE(std::string("across ") + targetKind.name + ", off " + std::to_string(off));
      while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
      EmptySheet();
      BrokenOutPin();
      Handle bus = sheet_->firstBus;
      ASSERT_NE(bus, 0);
      SheetWire* entry = WireEndingAt(Point{200, 300});
      ASSERT_NE(entry, nullptr);
      ASSERT_GE(entry->vertexCount, 1);
      const std::vector<std::pair<int, int>> shape = PointsFrom(entry, Point{200, 300});
      // The stretch from the pin to the entry's corner, level: 20 beyond
      // the corner the bar's drag (40 left) takes it across the point.
      const Point corner{int16_t(shape[shape.size() - 2].first), int16_t(shape[shape.size() - 2].second)};
      ASSERT_EQ(corner.v, 200);
      const Point at{int16_t(corner.v + off), int16_t(corner.h - 20)};
      if (kind == kFreePin) {
        FacingPin(5, at, Point{int16_t(at.v - 10), at.h});
      } else {
        // U3's wire comes up onto the point and ends there.
        FacingPin(3, Point{int16_t(at.v + 60), at.h}, Point{int16_t(at.v + 70), at.h});
        SetSheetTool(sheet_, kStraightWireTool);
        Click(Point{int16_t(at.v + 60), at.h});
        Click(at);
        UserKeyDown(window_, kEscapeKey, 0);
        SetSheetTool(sheet_, kSelectTool);
      }
      sheet_fixture::AddText(sheet_, kTextRefDes, "U5", kind == kFreePin ? 5 : 3);
      ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
      const Rect bar = SegmentsOf(bus)[0].rect;
      const std::string netList = WrittenNetList();
      ClearSheetModified(sheet_);
      const size_t messages = presenter_.Messages().size();
      Drag({Point{170, 200}, Point{170, 180}, Point{170, 160}});
      if (off == 0) {
        EXPECT_EQ(presenter_.Messages().size(), messages + 1);
        if (presenter_.Messages().size() > messages) {
          EXPECT_EQ(presenter_.Messages().back().request.text, kMoveRunsWireAcrossMessage);
        }
        EXPECT_EQ(SegmentsOf(bus)[0].rect.left, bar.left);
        EXPECT_EQ(PointsFrom(entry, Point{200, 300}), shape);
        EXPECT_FALSE(SheetIsModified(sheet_));
        EXPECT_EQ(WrittenNetList(), netList);
      } else {
        EXPECT_EQ(presenter_.Messages().size(), messages);
        EXPECT_EQ(SegmentsOf(bus)[0].rect.left, bar.left - 40);
        EXPECT_EQ(ListedWith(WrittenNetList(), "U5 1").size(), kind == kFreePin ? 0u : 1u);
      }
      EndWiringCase();
    }
}

// A pin that already lies on a wire it is not joined to (a sheet drawn
// before such moves were refused) may leave that wire, but not come to rest
// on another: R2's pin on the wire of U1 and U2 dragged 60 points down onto
// the wire of U3 and U4 is refused, and R2 stays where it was, in neither net.
// The former code let it through: drawn on the second wire, left out of its net.
TEST_F(SheetWindowHandlerTest, APinLyingOnOneWireIsNotPutDownOnAnother) {
  RunNullEvent();
  SelectWindow(window_);
  TwoWiredPairs(160);
  for (int16_t id : {1, 2, 3, 4}) sheet_fixture::AddText(sheet_, kTextRefDes, ("U" + std::to_string(id)).c_str(), id);
  SheetComponent* r2 = FacingPin(7, Point{100, 200}, Point{110, 200});
  sheet_fixture::AddText(sheet_, kTextRefDes, "R2", 7);
  const std::string before = WrittenNetList();
  Click(Point{108, 200});
  ASSERT_TRUE(r2->stored.componentFlags[0] & kComponentSelected);
  ClearSheetModified(sheet_);
  const size_t messages = presenter_.Messages().size();
  Drag({Point{108, 200}, Point{138, 200}, Point{168, 200}});
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kRestsOnUnjoinedMessage);
  EXPECT_TRUE(EqualPt(r2->firstElement->head.points[0], Point{100, 200}));
  EXPECT_FALSE(SheetIsModified(sheet_));
  EXPECT_EQ(WrittenNetList(), before);
  EXPECT_EQ(ListedWith(before, "R2 1"), std::vector<std::string>{});
  // Along its own wire it still moves.
  UserKeyDown(window_, kRightArrowKey, 0);
  EXPECT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_TRUE(EqualPt(r2->firstElement->head.points[0], Point{100, 201}));
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ClearSheetSelection(sheet_);
}

// A part dragged so that its pin comes to rest in the middle of a wire of its
// own net (let through: the pin touches only copper it is joined to), then
// exported through File > Export > ASCII Database... and the file opened
// again: the sheet read back has the same net list. The import once stopped
// on such a sheet with "There is not enough memory.".
TEST_F(SheetWindowHandlerTest, APinDraggedOntoAWireOfItsNetExportsAndOpensAgain) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  ASSERT_NE(WiredT(), nullptr);
  // U3's pin from (200, 200) to (100, 250), on the wire from the junction at
  // (100, 200) to U2's pin at (100, 300).
  Drag({Point{205, 200}, Point{150, 225}, Point{105, 250}});
  SheetComponent* u3 = FindSheetComponentById(sheet_->firstComponent, 3);
  ASSERT_NE(u3, nullptr);
  ASSERT_EQ(u3->stored.position.v, 100);
  ASSERT_EQ(u3->stored.position.h, 250);
  ASSERT_EQ(NetCount(), 1);
  bool inside = false;
  for (SheetWire* w : SheetNetWires(sheet_->firstNet)) {
    Point at{100, 250};
    inside |= !EqualPt(w->start, at) && !EqualPt(w->end, at) &&
              HitTestSheetWire(w, true, &at, nullptr, nullptr, nullptr, false) && EqualPt(at, Point{100, 250});
  }
  ASSERT_TRUE(inside) << "the pin rests inside a wire of its net";
  for (int16_t id = 1; id <= 3; ++id)
    SetSheetTextOwnerId(AddSheetTextOfKind(sheet_, kTextRefDes, "U" + std::to_string(id)), id);
  const std::string listed = WrittenNetList();
  EXPECT_EQ(ListedWith(listed, "U3 1"), (std::vector<std::string>{"U1 1", "U2 1", "U3 1"})) << listed;

  presenter_.ExpectDialog(1037).Hit(1);
  files_.SaveFile(scratch_.File("dragged.ASC"));
  ASSERT_EQ(DoMenuCommandId(nullptr, kExportAsciiCommand), 1);
  FSSpec spec{};
  FSMakeFSSpec(scratch_.Path(), "dragged.ASC", &spec);
  presenter_.ExpectDialog(1043).Hit(1);
  SheetRecord* read = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(read, nullptr) << presenter_.Report();
  EXPECT_EQ(WrittenNetList(read), listed);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
