// Drags in the sheet window of what is not a part: drawn shapes, junctions,
// wire segments and bus bars, their ends and entries, undone and redone byte
// for byte; the marquee; Delete and double clicks on bus bars and wires.
#include <gtest/gtest.h>

#include "tests/schematic/editor/tools/SheetWindowTestSupport.h"

namespace {

TEST_F(SheetWindowHandlerTest, ShapesAreDraggedOnTheGridAndNotMadeWhenDraggedBack) {
  SetSheetTool(sheet_, kRectangleTool);
  sheet_->stored.gridLock = 1;
  sheet_->stored.gridStep = 9;
  sheet_->stored.lineWidth = 2;
  Drag({Point{100, 100}, Point{150, 140}, Point{190, 240}, Point{200, 250}});
  ASSERT_EQ(ComponentCount(), 1);
  SheetComponent* shape = sheet_->firstComponent;
  EXPECT_EQ(shape->stored.componentFlags[0], 0x22);
  EXPECT_EQ(shape->stored.position.v, 99);
  EXPECT_EQ(shape->stored.position.h, 99);
  ASSERT_NE(shape->firstElement, nullptr);
  EXPECT_EQ(shape->firstElement->head.kind, kElementRect);
  EXPECT_EQ(shape->firstElement->head.pen, 2);
  EXPECT_EQ(shape->firstElement->head.points[1].v, 198);
  EXPECT_EQ(shape->firstElement->head.points[1].h, 252);
  EXPECT_TRUE(SheetIsModified(sheet_));
  // An oval dragged away and back to where it began.
  SetSheetTool(sheet_, kOvalTool);
  Drag({Point{300, 300}, Point{350, 400}, Point{300, 300}});
  EXPECT_EQ(ComponentCount(), 1);
}

// A junction dragged takes every wire along, each bending at one new corner;
// a click that does not move changes nothing, a drag back to the start counts.
TEST_F(SheetWindowHandlerTest, AJunctionDragsItsWiresAlong) {
  struct JunctionCase {
    const char* what;
    std::vector<Point> path;
    bool modified;
    Point at;  // the junction afterwards
  };
  const JunctionCase cases[] = {
      {"a click", {{100, 200}}, false, {100, 200}},
      {"dragged away and back", {{100, 200}, {130, 230}, {100, 200}}, true, {100, 200}},
      {"dragged away", {{100, 200}, {130, 230}, {150, 220}}, true, {150, 220}},
  };
  for (const JunctionCase& c : cases) {
    SCOPED_TRACE(c.what);
    SheetNetNode* node = WiredT();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->stored.wireCount, 3);
    ClearSheetModified(sheet_);
    Drag(c.path);
    EXPECT_EQ(SheetIsModified(sheet_), c.modified);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    Point at = c.at;
    SheetNetNode* moved = FindSheetNetAtPoint(sheet_, &at, true, 4);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->stored.wireCount, 3);
    if (EqualPt(c.at, Point{150, 220})) {
      // Each wire leaves along its old direction to the far end's line, then turns to it.
      using Points = std::vector<std::pair<int, int>>;
      EXPECT_EQ(PointsFrom(WireEndingAt(Point{100, 100}), c.at), (Points{{150, 220}, {150, 100}, {100, 100}}));
      EXPECT_EQ(PointsFrom(WireEndingAt(Point{100, 300}), c.at), (Points{{150, 220}, {150, 300}, {100, 300}}));
      EXPECT_EQ(PointsFrom(WireEndingAt(Point{200, 200}), c.at), (Points{{150, 220}, {200, 220}, {200, 200}}));
    } else {
      for (Point far : {Point{100, 100}, Point{100, 300}, Point{200, 200}})
        EXPECT_EQ(WireEndingAt(far)->vertexCount, 0) << far.v << "," << far.h;
    }
    ASSERT_EQ(NetCount(), 1);
    EmptySheet();
  }
}

// A junction or wire-segment drag is undone to the sheet as it was and redone
// to the dragged one, byte for byte.
TEST_F(SheetWindowHandlerTest, AWireOrJunctionDragIsUndoneAndRedoneByteForByte) {
  struct DragCase {
    const char* what;
    std::vector<Point> path;
  };
  const DragCase cases[] = {
      {"junction", {{100, 200}, {130, 230}, {150, 220}}},
      {"segment", {{100, 150}, {120, 150}, {140, 150}}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(WiredT(), nullptr);
    const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
    Drag(c.path);
    const std::string after = sheet_fixture::WriteSheetBytes(sheet_);
    ASSERT_NE(before, after);
    ASSERT_EQ(GetSheetUndo(sheet_)->kind, kUndoWireChange);
    for (int round = 0; round < 2; ++round) {
      UndoSheetChange(sheet_);
      EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
      EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
      UndoSheetChange(sheet_);
      EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), after), "same");
      EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    }
    DisposeSheetUndo(sheet_);
    EmptySheet();
  }
}

TEST_F(SheetWindowHandlerTest, AWireSegmentMovesAcrossItsLengthAndAltAddsCorners) {
  PinComponent(1, Point{100, 100});
  FacingPin(2, Point{100, 300}, Point{100, 310});
  SetSheetTool(sheet_, kWireTool);
  Click(Point{100, 100});
  Click(Point{100, 300});
  SetSheetTool(sheet_, kSelectTool);
  SheetWire* wire = WireEndingAt(Point{100, 100});
  ASSERT_NE(wire, nullptr);
  ClearSheetModified(sheet_);
  // Dragged down and sideways: only the move across counts; the pins stay.
  Drag({Point{100, 200}, Point{120, 230}, Point{140, 250}});
  using Points = std::vector<std::pair<int, int>>;
  wire = WireEndingAt(Point{100, 100});
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(PointsFrom(wire, Point{100, 100}), (Points{{100, 100}, {140, 100}, {140, 300}, {100, 300}}));
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  // Alt on the middle stretch: two corners at the point, nothing moves.
  ClearSheetModified(sheet_);
  Drag({Point{141, 200}}, kEventAlt);
  wire = WireEndingAt(Point{100, 100});
  EXPECT_EQ(PointsFrom(wire, Point{100, 100}),
            (Points{{100, 100}, {140, 100}, {140, 200}, {140, 200}, {140, 300}, {100, 300}}));
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(sheet_->currentWire, wire);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

// Shift on a segment drag takes along the stretches of other wires lying on
// the grabbed one; the nets' undo cannot give those back, so there is none.
TEST_F(SheetWindowHandlerTest, ShiftDragsTheStretchesOfOtherWiresLyingOnTheSegment) {
  // Two nets, each a wire between facing pins whose middle is dragged onto v 140.
  TwoWiredPairs(180);
  Drag({Point{100, 200}, Point{120, 200}, Point{140, 200}});
  // A drag would not lay the second net's stretch on the first (a wire
  // along another net's is refused): a sheet drawn before has it there.
  SheetWire* second = WireEndingAt(Point{180, 100});
  ASSERT_NE(second, nullptr);
  const bool fromLeft = EqualPt(second->start, Point{180, 100});
  ASSERT_TRUE(InsertSheetWireVertex(second, 1, Point{140, int16_t(fromLeft ? 100 : 300)}));
  ASSERT_TRUE(InsertSheetWireVertex(second, 2, Point{140, int16_t(fromLeft ? 300 : 100)}));
  GetSheetWireBounds(second);
  GetSheetNetBounds(second->startNode->net);
  using Points = std::vector<std::pair<int, int>>;
  ASSERT_EQ(PointsFrom(WireEndingAt(Point{100, 100}), Point{100, 100}),
            (Points{{100, 100}, {140, 100}, {140, 300}, {100, 300}}));
  ASSERT_EQ(PointsFrom(WireEndingAt(Point{180, 100}), Point{180, 100}),
            (Points{{180, 100}, {140, 100}, {140, 300}, {180, 300}}));
  ASSERT_EQ(NetCount(), 2);
  // With Shift the stretch of the other net moves along.
  Drag({Point{140, 200}, Point{150, 200}, Point{160, 200}}, kEventShift);
  EXPECT_EQ(PointsFrom(WireEndingAt(Point{100, 100}), Point{100, 100}),
            (Points{{100, 100}, {160, 100}, {160, 300}, {100, 300}}));
  EXPECT_EQ(PointsFrom(WireEndingAt(Point{180, 100}), Point{180, 100}),
            (Points{{180, 100}, {160, 100}, {160, 300}, {180, 300}}));
  EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);
  EXPECT_EQ(NetCount(), 2);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

// The label of a bus entry (the name its member net takes on the bus),
// clicked and deleted alone, stays with the entry, as a stub's label does:
// without it the entry would no longer show what it joins. The former code
// deleted it and left the entry unnamed.
TEST_F(SheetWindowHandlerTest, ABusEntrysLabelDeletedAloneStaysWithTheEntry) {
  BrokenOutPin();
  SheetWire* wire = WireEndingAt(Point{200, 300});
  ASSERT_NE(wire, nullptr);
  ASSERT_TRUE(wire->flags[0] & kWireBusEnd);
  const SheetText* label = FindSheetWireLabelText(wire);
  ASSERT_NE(label, nullptr);
  const std::string name = SheetTextString(label, sheet_->namePool);
  const Rect r = label->stored.bounds;
  Click(Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)});
  ASSERT_EQ(sheet_->singleSelectedText, label);
  ASSERT_EQ(sheet_->selectedComponentCount, 0);
  UserKeyDown(window_, kDeleteKey, 0);
  UpdateWindows();
  const SheetText* kept = FindSheetWireLabelText(wire);
  ASSERT_NE(kept, nullptr) << "the entry lost its label";
  EXPECT_EQ(SheetTextString(kept, sheet_->namePool), name);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A break-out wire's end on the bus: Alt slides it to 9 points before or
// beyond its last corner, and the bar grows to reach it.
TEST_F(SheetWindowHandlerTest, ABusEntrySlidesToTheOtherSideOfItsCorner) {
  BrokenOutPin();
  SheetWire* wire = WireEndingAt(Point{200, 300});
  ASSERT_NE(wire, nullptr);
  ASSERT_TRUE(wire->flags[0] & kWireBusEnd);
  ASSERT_GE(wire->vertexCount, 1);
  const Point corner = WireVertices(wire)[wire->vertexCount - 1];
  const Point end = wire->end;
  const int16_t before = int16_t(corner.v - 9), beyond = int16_t(corner.v + 9);
  ASSERT_TRUE(end.v == before || end.v == beyond);
  const int16_t other = end.v == before ? beyond : before;
  struct SlideCase {
    const char* what;
    int16_t mouseV;  // where the mouse is let go along the bus
    int16_t expected;
  };
  // Anywhere on the other side gives the one point 9 beyond; a step back on
  // the same side brings it back.
  const SlideCase cases[] = {
      {"far along the other side", int16_t(other + (other - corner.v) * 5), other},
      {"a step back on its first side", int16_t(end.v + (end.v - corner.v) / 9), end.v},
      {"just past the corner to the other side", int16_t(corner.v + (other - corner.v) / 9), other},
  };
  for (const SlideCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Point press = wire->end;
    Drag({press, Point{int16_t((press.v + c.mouseV) / 2), 200}, Point{c.mouseV, 200}}, kEventAlt);
    EXPECT_EQ(wire->end.v, c.expected) << c.mouseV;
    EXPECT_EQ(wire->end.h, 200);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
}

// With wires resting on it a bus bar moves only across its length, taking
// the wires' entries with it; the secondary button moves it freely.
TEST_F(SheetWindowHandlerTest, ABusSegmentMovesWithItsEntries) {
  BrokenOutPin();
  Handle bus = sheet_->firstBus;
  ASSERT_NE(bus, 0);
  const Rect bar = SegmentsOf(bus)[0].rect;
  SheetWire* wire = WireEndingAt(Point{200, 300});
  const Point end = wire->end;
  ClearSheetModified(sheet_);
  // Across (left) and along (down): only the move across is taken.
  Drag({Point{170, 200}, Point{190, 180}, Point{210, 160}});
  EXPECT_EQ(SegmentsOf(bus)[0].flags[0] & kSegmentSelected, kSegmentSelected);
  EXPECT_EQ(sheet_->selectedSegmentCount, 1);
  EXPECT_EQ(SegmentsOf(bus)[0].rect.left, bar.left - 40);
  EXPECT_EQ(SegmentsOf(bus)[0].rect.top, bar.top);
  EXPECT_EQ(wire->end.h, end.h - 40);
  EXPECT_EQ(wire->end.v, end.v);
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  // Shift on the selected bar deselects it.
  Drag({Point{170, 160}}, kEventShift);
  EXPECT_EQ(sheet_->selectedSegmentCount, 0);
  EXPECT_FALSE(SegmentsOf(bus)[0].flags[0] & kSegmentSelected);
  // The secondary button moves it both ways (and the selection tool stays).
  Drag({Point{170, 160}, Point{180, 170}}, 0, kSecondaryButton);
  EXPECT_EQ(SegmentsOf(bus)[0].rect.left, bar.left - 30);
  EXPECT_EQ(SegmentsOf(bus)[0].rect.top, bar.top + 10);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

// A bus bar's drag is undone with its entries and its label, and redone,
// byte for byte.
TEST_F(SheetWindowHandlerTest, ABusSegmentDragIsUndoneAndRedoneByteForByte) {
  BrokenOutPin();
  Handle bus = sheet_->firstBus;
  ASSERT_NE(bus, 0);
  SheetText* label = sheet_fixture::AddText(sheet_, kTextBusLabel, "D", 0);
  SetSheetTextOwnerNumber(label, SegmentsOf(bus)[0].number);
  label->stored.bounds = Rect{160, 180, 172, 196};
  const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
  Drag({Point{170, 200}, Point{190, 180}, Point{210, 160}});
  ASSERT_EQ(GetSheetUndo(sheet_)->kind, kUndoBusChange);
  EXPECT_EQ(label->stored.bounds.left, 140);
  // The redo comes back unselected.
  ClearSheetSelection(sheet_);
  const std::string after = sheet_fixture::WriteSheetBytes(sheet_);
  ASSERT_NE(before, after);
  for (int round = 0; round < 2; ++round) {
    UndoSheetChange(sheet_);
    EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
    EXPECT_EQ(label->stored.bounds.left, 180);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    UndoSheetChange(sheet_);
    EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), after), "same");
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
  EXPECT_EQ(GetUndoMenuText(kSheetWindowKind, window_), "Undo Bus Change");
}

// A selected bar's end handle drags that end at 0, 45 or 90 degrees from
// the other; an end too near the other is refused.
TEST_F(SheetWindowHandlerTest, ABusBarsEndDragsAtRightAnglesOrFortyFive) {
  struct EndCase {
    const char* what;
    Point to;  // where the second handle is let go
    bool accepted;
    Point end;  // the bar's far end afterwards
    bool diagonal;
  };
  const EndCase cases[] = {
      {"flat enough: horizontal", {104, 400}, true, {100, 400}, false},
      {"too near the other end", {100, 105}, false, {100, 300}, false},
      {"between: 45 degrees, as long as the move across", {300, 310}, true, {310, 310}, true},
      {"steep: vertical", {300, 120}, true, {300, 100}, false},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetSheetTool(sheet_, kBusTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    UserKeyDown(window_, kEscapeKey, 0);
    Handle bus = sheet_->firstBus;
    ASSERT_NE(bus, Handle{0});
    Click(Point{100, 200});  // selects the bar: its handles show
    ASSERT_EQ(sheet_->currentBus, bus);
    ASSERT_NE(sheet_->anchorEnd.h, kNoSheetPoint.h);
    ClearSheetModified(sheet_);
    Drag({sheet_->anchorEnd, Point{int16_t((sheet_->anchorEnd.v + c.to.v) / 2), c.to.h}, c.to});
    const BusSegment s = SegmentsOf(bus)[0];
    EXPECT_EQ(SheetIsModified(sheet_), c.accepted);
    EXPECT_EQ((s.flags[0] & kSegmentDiagonal) != 0, c.diagonal);
    const Point far = c.diagonal                       ? Point{s.rect.bottom, s.rect.right}
                      : s.rect.right - s.rect.left < 5 ? Point{int16_t(s.rect.bottom - 1), s.rect.left}
                                                       : Point{s.rect.top, int16_t(s.rect.right - 1)};
    EXPECT_EQ(far.v, c.end.v);
    EXPECT_EQ(far.h, c.end.h);
    while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
  }
}

// Delete takes the bar clicked, also when its number differs from its place
// in its bus (the second bus drawn holds segment number 2 at place 1).
TEST_F(SheetWindowHandlerTest, DeleteTakesTheClickedBusBar) {
  for (int16_t v : {100, 200}) {
    SetSheetTool(sheet_, kBusTool);
    Click(Point{v, 100});
    Click(Point{v, 300});
    UserKeyDown(window_, kEscapeKey, 0);
  }
  ASSERT_EQ(BusCount(), 2);
  Handle first = sheet_->firstBus;
  Click(Point{200, 200});
  ASSERT_EQ(sheet_->currentBus, sheet_->lastBus);
  presenter_.ExpectDialog(kConfirmationDialogId).Hit(1);
  UserKeyDown(window_, kDeleteKey, 0);
  ASSERT_EQ(BusCount(), 1);
  EXPECT_EQ(sheet_->firstBus, first);
  EXPECT_EQ(SegmentsOf(first)[0].rect.top, 100);
}

// The marquee takes components meeting it (a drawn shape only when wholly
// inside), free texts meeting it, bus bars wholly inside; with Alt only texts,
// of every kind.
TEST_F(SheetWindowHandlerTest, AMarqueeSelectsWhatItCovers) {
  // Escape, pressed by earlier cases, is up: it would cancel the marquee.
  UserKeyState(kVKEscape, false);
  SheetComponent* part = PinComponent(1, Point{100, 100});  // bounds 95..105, 80..100
  SetSheetTool(sheet_, kRectangleTool);
  Drag({Point{90, 150}, Point{130, 200}});
  SetSheetTool(sheet_, kSelectTool);
  SheetComponent* shape = sheet_->lastComponent;
  ASSERT_NE(shape, part);
  SheetText* freeText = AddSheetTextOfKind(sheet_, kTextLoose, "NOTE");
  OffsetRect(&freeText->stored.bounds, 85, 110);
  SheetText* refDes = AddSheetTextOfKind(sheet_, kTextRefDes, "R1");
  SetSheetTextOwnerId(refDes, 1);
  OffsetRect(&refDes->stored.bounds, 85, 80);
  struct MarqueeCase {
    const char* what;
    std::vector<Point> path;
    uint8_t modifiers;
    bool part, shape, freeText, refDes;
  };
  const MarqueeCase cases[] = {
      {"over the part and both texts, half over the shape", {{60, 60}, {120, 170}}, 0, true, false, true, false},
      {"over the part, the shape and both texts", {{60, 60}, {140, 210}}, 0, true, true, true, false},
      {"the same with Alt: texts alone", {{60, 60}, {140, 210}}, kEventAlt, false, false, true, true},
  };
  for (const MarqueeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Click(Point{250, 250});
    Drag(c.path, c.modifiers);
    EXPECT_EQ((part->stored.componentFlags[0] & kComponentSelected) != 0, c.part);
    EXPECT_EQ((shape->stored.componentFlags[0] & kComponentSelected) != 0, c.shape);
    EXPECT_EQ((TextFlagsWord(freeText) & kTextFlagSelected) != 0, c.freeText);
    EXPECT_EQ((TextFlagsWord(refDes) & kTextFlagSelected) != 0, c.refDes);
    EXPECT_EQ(sheet_->selectedComponentCount, int(c.part) + int(c.shape));
    EXPECT_EQ(sheet_->selectedTextCount, int(c.freeText) + int(c.refDes));
    EXPECT_EQ(sheet_->singleSelectedComponent, c.part && !c.shape ? part : nullptr);
  }
  // A click on a free text selects it alone and drags it.
  Click(Point{250, 250});
  EXPECT_EQ(sheet_->selectedTextCount, 0);
  const Rect was = freeText->stored.bounds;
  const Point grip{int16_t(was.bottom - 1), int16_t((was.left + was.right) / 2)};
  ASSERT_EQ(FindComponentAtPoint(sheet_->firstComponent, grip, 2), nullptr);
  Drag({grip, Point{int16_t(grip.v + 20), int16_t(grip.h + 30)}});
  EXPECT_EQ(sheet_->singleSelectedText, freeText);
  EXPECT_EQ(freeText->stored.bounds.top, was.top + 20);
  EXPECT_EQ(freeText->stored.bounds.left, was.left + 30);
}

// A double click on a wire opens its net's dialog, on a bus bar the bus's;
// cancelled, nothing changes. On nothing it is a plain click.
TEST_F(SheetWindowHandlerTest, DoubleClicksOpenTheNetAndBusDialogs) {
  BrokenOutPin();
  SheetWire* wire = WireEndingAt(Point{200, 300});
  ASSERT_NE(wire, nullptr);
  auto doubleClick = [&](Point at) {
    presenter_.QueueMousePath({Global(at)});
    UserMouseDown(window_, Content(at), kPrimaryButton, 0, 2);
    UpdateWindows();
  };
  ClearSheetModified(sheet_);
  presenter_.ExpectDialog(kItemNameAttributesDialogId).Hit(2);
  doubleClick(Point{200, 260});
  EXPECT_EQ(sheet_->currentWire, wire);
  presenter_.ExpectDialog(kItemNameDialogId).ExpectText(3, "BUS:1").Hit(2);
  doubleClick(Point{170, 200});
  EXPECT_EQ(sheet_->currentBus, sheet_->firstBus);
  EXPECT_FALSE(SheetIsModified(sheet_));
  doubleClick(Point{400, 400});
  EXPECT_EQ(sheet_->currentBus, Handle{0});
  EXPECT_EQ(sheet_->selectedSegmentCount, 0);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

}  // namespace
