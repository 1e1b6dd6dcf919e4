// Wires rerouted in the sheet window, by Edit > Reroute and by the automatic
// rerouting of a move: a route that would run across what it does not join
// is refused, and a nudge or a drag with rerouting looks at the sheet once.
#include <gtest/gtest.h>

#include "tests/schematic/editor/tools/SheetWindowTestSupport.h"

namespace {

// Edit > Reroute with U1's wire to U2 selected ("Reroute Wire") or with U1
// selected ("Reroute Selection"): the router runs it straight along the row
// between the two pins, across the point (100, 200), where the open end of
// another net's wire or the middle of another net's level wire lies (a free
// pin there it goes round, by the part's body). There the route would look
// joined without being so: the wire keeps the path it had (up, across and
// down), the person is told, and the sheet stays unchanged, its undo kept. With what lies there one grid step below
// the row, the wire is rerouted straight, joining nothing more. On the former
// code the current wire was rerouted across without a word, and the selected
// part's wire kept its path without a word.
TEST_F(SheetWindowHandlerTest, AReroutedWireNeverRunsAcrossWhatItDoesNotJoin) {
  RunNullEvent();
  SelectWindow(window_);
  enum Target { kOpenEnd, kAlongWire };
  auto designate = [&](int16_t id, const char* designator) {
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
  };
  const Named<Target> targets[] = {{kOpenEnd, "an open end"}, {kAlongWire, "along a wire"}};
  for (bool selection : {false, true})
    for (const Named<Target>& targetKind : targets)
      for (int16_t off : {0, 10}) {
        const Target kind = targetKind.value;
        SCOPED_TRACE(std::string(selection ? "selection" : "wire") + ", across " + targetKind.name + ", off " +
                     std::to_string(off));
        EmptySheet();
        ClearSheetSelection(sheet_);
        // U1's pin faces right from a body 10 to 30 points left of it.
        SheetComponent* u1 = FacingPin(1, Point{100, 100}, Point{100, 90});
        AppendSheetElement(NewRectElement(kElementRect, Point{95, 70}, Point{105, 90}, 1, 0, 0, false),
                           &u1->firstElement, &u1->lastElement);
        GetComponentBounds(u1);
        designate(1, "U1");
        FacingPin(2, Point{100, 300}, Point{100, 310});
        designate(2, "U2");
        const int16_t v = int16_t(100 + off);
        switch (kind) {
          case kOpenEnd:
            FacingPin(3, Point{160, 200}, Point{170, 200});
            designate(3, "U3");
            DrawWire({Point{160, 200}, Point{v, 200}}, kWireLeftOpen);
            break;
          case kAlongWire:
            FacingPin(3, Point{160, 180}, Point{170, 180});
            designate(3, "U3");
            FacingPin(4, Point{160, 220}, Point{170, 220});
            designate(4, "U4");
            DrawWire({Point{160, 180}, Point{v, 180}, Point{v, 220}, Point{160, 220}});
            break;
        }
        DrawWire({Point{100, 100}, Point{40, 100}, Point{40, 300}, Point{100, 300}});
        SheetWire* w = WireEndingAt(Point{100, 300});
        ASSERT_NE(w, nullptr);
        const std::vector<std::pair<int, int>> shape = PointsFrom(w, Point{100, 300});
        ASSERT_EQ(shape.size(), 4u);
        ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
        if (selection) {
          Click(Point{100, 80});
          ASSERT_TRUE(u1->stored.componentFlags[0] & kComponentSelected);
        } else {
          Click(Point{40, 200});
          ASSERT_EQ(sheet_->currentWire, w);
        }
        const std::string netList = WrittenNetList();
        ClearSheetModified(sheet_);
        const size_t messages = presenter_.Messages().size();
        EXPECT_EQ(SendCommand(window_, kRerouteCommand, 0), 1);
        w = WireEndingAt(Point{100, 300});
        ASSERT_NE(w, nullptr);
        if (off == 0) {
          EXPECT_EQ(presenter_.Messages().size(), messages + 1);
          if (presenter_.Messages().size() > messages) {
            EXPECT_EQ(presenter_.Messages().back().request.text,
                      kind == kAlongWire ? kRerouteRunsWireAlongMessage : kRerouteRunsWireAcrossMessage);
          }
          EXPECT_EQ(PointsFrom(w, Point{100, 300}), shape);
          EXPECT_FALSE(SheetIsModified(sheet_));
          EXPECT_EQ(WrittenNetList(), netList);
        } else {
          EXPECT_EQ(presenter_.Messages().size(), messages);
          EXPECT_EQ(PointsFrom(w, Point{100, 300}), (std::vector<std::pair<int, int>>{{100, 300}, {100, 100}}));
          EXPECT_EQ(ListedWith(WrittenNetList(), "U1 1"), (std::vector<std::string>{"U1 1", "U2 1"}));
        }
        EndWiringCase();
      }
}

// One press of an arrow key, or one drag, looks at the sheet once: with
// automatic wire rerouting on, the routes of the wires the move stretches
// are weighed against what that look saw, and the sheet's lists of nets and
// parts are walked as often as with rerouting off (the parts once more, for
// the router's own index of their bodies). U1's wire runs up, across and down
// to U2 beside a row of 40 parts; U1 nudged (or dragged) right with rerouting
// off and back with it on takes the straight route. On the former code the
// rerouting walked the nets and the parts again to weigh the routes, and the
// nets once more to tidy them.
TEST_F(SheetWindowHandlerTest, ANudgeOrADragWithReroutingLooksAtTheSheetOnce) {
  RunNullEvent();
  SelectWindow(window_);
  const uint16_t options = gSchematicPrefs->drawingOptions;
  SheetComponent* u1 = FacingPin(1, Point{100, 100}, Point{100, 90});
  AppendSheetElement(NewRectElement(kElementRect, Point{95, 70}, Point{105, 90}, 1, 0, 0, false), &u1->firstElement,
                     &u1->lastElement);
  GetComponentBounds(u1);
  FacingPin(2, Point{100, 300}, Point{100, 310});
  for (int16_t k = 0; k < 40; ++k)
    FacingPin(int16_t(10 + k), Point{400, int16_t(40 + 12 * k)}, Point{410, int16_t(40 + 12 * k)});
  SetSheetTool(sheet_, kStraightWireTool);
  for (Point p : {Point{100, 100}, Point{40, 100}, Point{40, 300}, Point{100, 300}}) Click(p);
  SetSheetTool(sheet_, kSelectTool);
  Click(Point{100, 80});
  ASSERT_TRUE(u1->stored.componentFlags[0] & kComponentSelected);
  struct Walks {
    uint64_t nets, parts;
  };
  auto walksOf = [&](bool rerouting, const std::function<void()>& move) {
    gSchematicPrefs->drawingOptions = rerouting ? uint16_t(options | kAutoReroute) : uint16_t(options & ~kAutoReroute);
    const Walks before{SheetListWalks(kSheetNetList), SheetListWalks(kSheetComponentList)};
    move();
    return Walks{SheetListWalks(kSheetNetList) - before.nets, SheetListWalks(kSheetComponentList) - before.parts};
  };
  for (bool keys : {true, false}) {
    SCOPED_TRACE(keys ? "arrow keys" : "drag");
    const Walks off = walksOf(false, [&] {
      if (keys)
        UserKeyDown(window_, kRightArrowKey, 0);
      else
        Drag({Point{100, 80}, Point{100, 85}, Point{100, 89}});
    });
    ASSERT_NE(u1->firstElement->head.points[0].h, 100);
    const Walks on = walksOf(true, [&] {
      if (keys)
        UserKeyDown(window_, kLeftArrowKey, 0);
      else
        Drag({Point{100, 89}, Point{100, 85}, Point{100, 80}});
    });
    EXPECT_TRUE(EqualPt(u1->firstElement->head.points[0], Point{100, 100}));
    SheetWire* w = WireEndingAt(Point{100, 300});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PointsFrom(w, Point{100, 300}), (std::vector<std::pair<int, int>>{{100, 300}, {100, 100}}));
    EXPECT_EQ(on.nets, off.nets);
    EXPECT_EQ(on.parts, off.parts + 1);
  }
  gSchematicPrefs->drawingOptions = options;
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ClearSheetSelection(sheet_);
}

}  // namespace
