// The wire, bus and net-symbol tools driven in the sheet window as a person
// draws: clicks from pin to pin and through free space, the names nets and
// buses take, stubs and their arrows, where a click ends a wire at every zoom,
// and the stretches refused or turned where they would look joined to what
// they do not join.
#include <gtest/gtest.h>

#include "tests/schematic/editor/tools/SheetWindowTestSupport.h"

namespace {

TEST_F(SheetWindowHandlerTest, TheBusToolDrawsSegmentsClickByClick) {
  SetSheetTool(sheet_, kBusTool);
  Click(Point{100, 100});
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  EXPECT_EQ(BusCount(), 0);
  // Closer than 9 both ways: nothing.
  Click(Point{105, 108});
  EXPECT_EQ(BusCount(), 0);
  // Mostly flat: a horizontal bar from the anchor.
  Click(Point{110, 300});
  ASSERT_EQ(BusCount(), 1);
  Handle bus = sheet_->firstBus;
  ASSERT_EQ(BusOf(bus)->segmentCount, 1);
  const BusSegment first = SegmentsOf(bus)[0];
  EXPECT_EQ(first.rect.top, 100);
  EXPECT_EQ(first.rect.left, 100);
  EXPECT_EQ(first.rect.right - 1, 300);
  EXPECT_FALSE(first.flags[0] & kSegmentDiagonal);
  // Between steep and flat: a 45-degree segment from the new anchor.
  Click(Point{170, 350});
  ASSERT_EQ(BusOf(bus)->segmentCount, 2);
  const BusSegment second = SegmentsOf(bus)[1];
  EXPECT_TRUE(second.flags[0] & kSegmentDiagonal);
  EXPECT_EQ(std::abs(second.rect.bottom - second.rect.top), std::abs(second.rect.right - second.rect.left));
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(PStrToString(BusOf(bus)->name), "BUS:1");
  // Escape ends the line and goes back to the selection tool.
  UserKeyDown(window_, kEscapeKey, 0);
  EXPECT_EQ(sheet_->currentTool, kSelectTool);
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
}

TEST_F(SheetWindowHandlerTest, AWireRunsFromPinToPinWithOneBend) {
  PinComponent(1, Point{100, 100});
  PinComponent(2, Point{200, 300});
  SetSheetTool(sheet_, kStraightWireTool);
  // A plain wire cannot start in empty space.
  Click(Point{400, 400});
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
  Click(Point{100, 100});
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  Click(Point{200, 300});
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
  ASSERT_EQ(NetCount(), 1);
  SheetNet* net = sheet_->firstNet;
  int32_t pins = 0;
  SheetWire* wire = nullptr;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    if (IsPinNode(node)) ++pins;
    if (node->wireSlots[0]) wire = node->wireSlots[0];
  }
  EXPECT_EQ(pins, 2);
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(wire->vertexCount, 1);
  // Leaving a horizontal pin, the wire runs horizontally first.
  EXPECT_EQ(WireVertices(wire)[0].v, 100);
  EXPECT_EQ(WireVertices(wire)[0].h, 300);
  EXPECT_TRUE(SheetIsModified(sheet_));
}

TEST_F(SheetWindowHandlerTest, AWireGoesOnThroughFreeSpaceUntilItLands) {
  PinComponent(1, Point{100, 100});
  PinComponent(2, Point{300, 100});
  SetSheetTool(sheet_, kWireTool);
  Click(Point{100, 100});
  Click(Point{100, 200});
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  EXPECT_EQ(ToolStateOf(sheet_).anchor.h, 200);
  Click(Point{300, 100});
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
  ASSERT_EQ(NetCount(), 1);
}

// A bus line drawn from one bus onto another joins them under the name the
// person keeps; refused, nothing is added and the sheet stays unmodified.
TEST_F(SheetWindowHandlerTest, ABusLineJoinsTheBusItEndsOn) {
  struct JoinCase {
    const char* what;
    int16_t choice;        // the surviving-name answer: 1 the first, 2 the second, 0 refuse
    int32_t buses;         // after the line
    const char* name;      // of the bus drawn from
    const char* nextFree;  // the name a new bus takes afterwards
  };
  const JoinCase cases[] = {
      {"the first name kept", 1, 1, "BUS:1", "BUS:2"},
      {"the second name kept", 2, 1, "BUS:2", "BUS:1"},
      {"the join refused", 0, 2, "BUS:1", "BUS:3"},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.what);
    static int16_t choice;
    choice = c.choice;
    gSchematicDatabaseHooks.chooseSurvivingName = [](bool buses, const unsigned char*, const unsigned char*) {
      return buses ? choice : int16_t(0);
    };
    SetSheetTool(sheet_, kBusTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    UserKeyDown(window_, kEscapeKey, 0);
    SetSheetTool(sheet_, kBusTool);
    Click(Point{200, 100});
    Click(Point{200, 300});
    UserKeyDown(window_, kEscapeKey, 0);
    ASSERT_EQ(BusCount(), 2);
    Handle first = sheet_->firstBus;
    ClearSheetModified(sheet_);
    // From the first bus down onto the second.
    SetSheetTool(sheet_, kBusTool);
    Click(Point{100, 200});
    Click(Point{200, 200});
    EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
    ASSERT_EQ(BusCount(), c.buses);
    EXPECT_EQ(PStrToString(BusOf(first)->name), c.name);
    EXPECT_EQ(SheetIsModified(sheet_), c.choice != 0);
    int32_t segments = 0;
    for (Handle b = sheet_->firstBus; b; b = BusOf(b)->next) segments += BusOf(b)->segmentCount;
    EXPECT_EQ(segments, c.choice ? 3 : 2);
    // The name given up is free again; a refused join keeps both.
    SetSheetTool(sheet_, kBusTool);
    Click(Point{400, 100});
    Click(Point{400, 300});
    UserKeyDown(window_, kEscapeKey, 0);
    EXPECT_EQ(PStrToString(BusOf(sheet_->lastBus)->name), c.nextFree);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
  }
  gSchematicDatabaseHooks.chooseSurvivingName = nullptr;
}

// A net-symbol tool draws a wire that ends in its symbol: from a pin to a
// click in free space (the symbol placed there), or from the symbol placed
// at the first click to a pin; either way the net takes the symbol's name.
TEST_F(SheetWindowHandlerTest, ANetSymbolToolWiresAPinToItsSymbol) {
  GroundSymbol ground;
  constexpr int16_t kGroundTool = GroundSymbol::kTool;
  struct SymbolCase {
    const char* what;
    bool fromPin;  // else from free space to the pin
  };
  for (const SymbolCase c : {SymbolCase{"from the pin", true}, SymbolCase{"from free space to the pin", false}}) {
    SCOPED_TRACE(c.what);
    SheetComponent* part = PinComponent(1, Point{100, 100});
    SetSheetTool(sheet_, kGroundTool);
    const int32_t before = ComponentCount();
    Click(c.fromPin ? Point{100, 100} : Point{100, 300});
    EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
    Click(c.fromPin ? Point{100, 300} : Point{100, 100});
    EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
    ASSERT_EQ(ComponentCount(), before + 1);
    SheetComponent* symbol = sheet_->lastComponent;
    EXPECT_TRUE(symbol->stored.componentFlags[0] & kComponentNetSymbol);
    ASSERT_EQ(NetCount(), 1);
    SheetNet* net = sheet_->firstNet;
    Str255 name;
    GetSheetNetName(net, sheet_->namePool, name);
    EXPECT_EQ(PStrToString(name), "GND");
    int32_t pins = 0;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      pins += IsPinNode(node) && (node->component == part || node->component == symbol);
    EXPECT_EQ(pins, 2);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    SetSheetTool(sheet_, kSelectTool);
    EmptySheet();
  }
}

// Every net a person draws has a name. A wire from pin to pin joins no named
// net, so its net takes the next automatic name (N:1, then N:2); so does a
// wire that goes on through free space before it lands on a pin. A wire that
// lands on a drawn wire joins that net and its name; the ground symbol, a bus
// break-out and the net-name tool give their own names; with automatic names
// off the person is asked for the name as the wire lands.
TEST_F(SheetWindowHandlerTest, EveryNetDrawnHasAName) {
  GroundSymbol ground;
  const struct {
    const char* what;
    std::function<void()> draw;
    std::vector<std::string> names;
  } cases[] = {
      {"pin to pin",
       [&] {
         PinComponent(1, Point{100, 100});
         FacingPin(2, Point{100, 300}, Point{100, 310});
         DrawWire({Point{100, 100}, Point{100, 300}}, kWireLands, kWireTool);
       },
       {"N:1"}},
      {"pin through free space to pin",
       [&] {
         PinComponent(1, Point{100, 100});
         PinComponent(2, Point{300, 100});
         DrawWire({Point{100, 100}, Point{100, 200}, Point{300, 100}}, kWireLands, kWireTool);
       },
       {"N:1"}},
      {"two pairs of pins", [&] { TwoWiredPairs(200); }, {"N:1", "N:2"}},
      {"pin to a drawn wire", [&] { ASSERT_NE(WiredT(), nullptr); }, {"N:1"}},
      {"pin to the ground symbol",
       [&] {
         PinComponent(1, Point{100, 100});
         SetSheetTool(sheet_, GroundSymbol::kTool);
         Click(Point{100, 100});
         Click(Point{100, 300});
         SetSheetTool(sheet_, kSelectTool);
       },
       {"GND"}},
      {"pin broken out onto a bus", [&] { BrokenOutPin(); }, {"D0"}},
      {"pin to pin, automatic names off",
       [&] {
         gSchematicPrefs->namingOptions &= uint16_t(~kAutoNetNames);
         PinComponent(1, Point{100, 100});
         FacingPin(2, Point{100, 300}, Point{100, 310});
         presenter_.ExpectDialog(kItemNameAttributesDialogId).ExpectText(3, "N:1").Paste(3, "clk").Hit(1);
         DrawWire({Point{100, 100}, Point{100, 300}}, kWireLands, kWireTool);
         gSchematicPrefs->namingOptions |= kAutoNetNames;
       },
       {"CLK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.draw();
    EXPECT_EQ(NetNames(), c.names);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EmptySheet();
    while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
    RebuildSheetNetNumberMap(sheet_);
  }
}

// Nets drawn from pin to pin carry default names, so Utilities > Resequence
// with "Renumber Default Net Names" (and the designators left alone)
// numbers them anew from the first new number.
TEST_F(SheetWindowHandlerTest, DrawnNetsAreRenumberedByTheResequencer) {
  TwoWiredPairs(200);
  ASSERT_EQ(NetNames(), (std::vector<std::string>{"N:1", "N:2"}));
  presenter_.ExpectDialog(1025).Toggle(3).Toggle(8).Type(9, "40").Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, kResequenceCommand), 1);
  EXPECT_EQ(NetNames(), (std::vector<std::string>{"N:40", "N:41"}));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A click on the net-name tool asks, in Signal Information with "Use
// Arrows", for the name the tool hangs on nets. A click on a free pin then
// starts a net of that name with an arrow bridge; a click on a wire of
// another net names that net too (both bridged, so they may share the name)
// and the bridge is turned out of the new junction by the drag. Alt takes the
// tool up again with its name; Cancel keeps the name it had.
TEST_F(SheetWindowHandlerTest, TheNetNameToolAsksItsNameAndHangsItOnPinsAndWires) {
  PinComponent(1, Point{100, 100});
  FacingPin(3, Point{300, 100}, Point{300, 90});
  FacingPin(4, Point{300, 300}, Point{300, 310});
  SetSheetTool(sheet_, kWireTool);
  Click(Point{300, 100});
  Click(Point{300, 300});
  ASSERT_EQ(NetCount(), 1);
  SheetNet* wired = sheet_->firstNet;
  gLabelName[0] = 0;
  gBridgeArrow = false;
  ClickPalette(kFirstPageButton + 1);
  presenter_.ExpectDialog(kItemNameDialogId)
      .ExpectText(9, "Net Name")
      .ExpectVisible(2, true)
      .ExpectVisible(10, true)
      .ExpectVisible(4, false)
      .ExpectVisible(8, false)
      .ExpectEnabled(1, false)
      .Paste(3, " clk ")
      .Toggle(10)
      .Hit(1);
  ClickPalette(kNetNameTool);
  EXPECT_EQ(sheet_->currentTool, kNetNameTool);
  EXPECT_EQ(PStrToString(gLabelName), "CLK");
  EXPECT_TRUE(gBridgeArrow);

  // The free pin: a net of its own named CLK, its bridge leaving the pin to the right.
  Click(Point{100, 100});
  ASSERT_EQ(NetCount(), 2);
  SheetNet* pinNet = sheet_->lastNet;
  EXPECT_EQ(NetNameOf(pinNet), "CLK");
  SheetWire* bridge = sheet_->currentWire;
  ASSERT_NE(bridge, nullptr);
  EXPECT_TRUE(bridge->flags[0] & kWireBridge);
  EXPECT_TRUE(bridge->flags[1] & kWireArrowBridge);
  EXPECT_EQ(bridge->end.h, 100 + 28);
  EXPECT_EQ(bridge->end.v, 100);

  // The wire at (300, 200): a junction there, the wire's net named CLK and a
  // bridge dragged downwards out of the junction.
  Drag({Point{300, 200}, Point{340, 200}});
  EXPECT_EQ(NetNameOf(wired), "CLK");
  Point at{300, 200};
  SheetNetNode* junction = FindSheetNetAtPoint(sheet_, &at, true, kJunctionSlots);
  ASSERT_NE(junction, nullptr);
  SheetWire* down = junction->wireSlots[3];
  ASSERT_NE(down, nullptr);
  EXPECT_TRUE(down->flags[0] & kWireBridge);
  EXPECT_EQ(down->end.v, 300 + 28);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");

  // Alt: no question, the same name.
  ClickPalette(kNetNameTool, kEventAlt);
  EXPECT_EQ(sheet_->currentTool, kNetNameTool);
  // Cancel: the name stays.
  presenter_.ExpectDialog(kItemNameDialogId).ExpectText(3, "CLK").ExpectValue(10, 1).Paste(3, "DATA").Hit(2);
  ClickPalette(kNetNameTool);
  EXPECT_EQ(PStrToString(gLabelName), "CLK");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  gLabelName[0] = 0;
  gBridgeArrow = false;
}

TEST_F(SheetWindowHandlerTest, AStubTurnsOnlyIntoFreeSlots) {
  SheetNetNode* node = Junction(Point{100, 100});
  CreateSheetWire(node->stored.position, node->net, node, 3, false);
  // Pressed at the node, turned to the left (taken), then up, and released.
  presenter_.QueueMousePath({Global(Point{100, 100}), Global(Point{100, 40}), Global(Point{40, 100})});
  // The button goes down where a double click of the symbol tool does nothing.
  SetSheetTool(sheet_, kPlaceSymbolTool);
  UserMouseDown(window_, Content(Point{100, 100}), kPrimaryButton, 0, 2);
  SetSheetTool(sheet_, kSelectTool);
  TrackWireStubDirection(sheet_, node->stored.position, node->net, node, false);
  ASSERT_NE(node->wireSlots[1], nullptr);
  EXPECT_EQ(sheet_->currentWire, node->wireSlots[1]);
  EXPECT_EQ(node->wireSlots[1]->end.v, 100 - 28);
  EXPECT_EQ(node->wireSlots[0], nullptr);
  sheet_->currentWire = nullptr;
  sheet_->currentNet = nullptr;
}

TEST_F(SheetWindowHandlerTest, SpaceTurnsTheArrowOfTheCurrentStub) {
  SheetNetNode* node = Junction(Point{100, 100});
  SheetWire* stub = CreateSheetWire(node->stored.position, node->net, node, 1, false);
  ASSERT_NE(stub, nullptr);
  ASSERT_TRUE(stub->flags[0] & kWireBridge);
  sheet_->currentWire = stub;
  UserKeyDown(window_, ' ', 0);
  EXPECT_TRUE(stub->flags[1] & kWireArrowBridge);
  UserKeyDown(window_, ' ', 0);
  EXPECT_FALSE(stub->flags[1] & kWireArrowBridge);
  // A plain wire has no arrow to turn.
  stub->flags[0] &= uint8_t(~kWireBridge);
  UserKeyDown(window_, ' ', 0);
  EXPECT_FALSE(stub->flags[1] & kWireArrowBridge);
  sheet_->currentWire = nullptr;
}

// A resistor wired to an IC, and two IC pins broken out onto a bus, drawn
// with the tools; the picture shows the palette and the tool strip beside it.
TEST_F(SheetWindowHandlerTest, PictureOfAWiredSheet) {
  SheetComponent* r = PinComponent(1, Point{100, 100});
  AppendSheetElement(NewRectElement(kElementRect, Point{92, 50}, Point{108, 90}, 1, 0, 0, false), &r->firstElement,
                     &r->lastElement);
  SetSheetComponentBounds(r, Rect{92, 50, 108, 100});
  SheetComponent* ic = NewSheetComponent();
  ic->stored.componentId = 2;
  ic->stored.position = Point{140, 310};
  for (int16_t v : {160, 200, 240}) AddPin(ic, Point{v, 300}, -1);
  AppendSheetElement(NewRectElement(kElementRect, Point{140, 310}, Point{260, 370}, 1, 0, 0, false), &ic->firstElement,
                     &ic->lastElement);
  SetSheetComponentBounds(ic, Rect{140, 300, 260, 370});
  AppendSheetComponent(ic, &sheet_->firstComponent, &sheet_->lastComponent);
  // The break-out wires take the names D0, D1, ...
  StringToPStr("D", sheet_->busMemberSequence.prefix);
  sheet_->busMemberSequence.first = 0;
  sheet_->busMemberSequence.last = 7;
  sheet_->busMemberSequence.step = 1;

  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  Click(Point{160, 300});
  SetSheetTool(sheet_, kBusTool);
  Click(Point{180, 200});
  Click(Point{330, 200});
  UserKeyDown(window_, kEscapeKey, 0);
  for (int16_t v : {200, 240}) {
    SetSheetTool(sheet_, kBusBreakOutTool);
    sheet_->busMemberSequence.next = int16_t(v == 200 ? 0 : 1);
    Click(Point{v, 300});
    Click(Point{int16_t(v + 20), 200});
    EXPECT_FALSE(ToolStateOf(sheet_).editInProgress) << v;
  }
  ASSERT_EQ(BusCount(), 1);
  Handle bus = sheet_->firstBus;
  EXPECT_EQ(BusOf(bus)->segmentCount, 1);
  ASSERT_EQ(BusOf(bus)->memberCount, 2);
  Str255 name;
  GetSheetNetName(MembersOf(bus)[0], sheet_->namePool, name);
  EXPECT_EQ(PStrToString(name), "D0");
  GetSheetNetName(MembersOf(bus)[1], sheet_->namePool, name);
  EXPECT_EQ(PStrToString(name), "D1");
  // The break-out wire's last stretch meets the bus at 45 degrees.
  for (SheetNet* net = sheet_->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* wire : node->wireSlots)
        if (wire && (wire->flags[0] & kWireBusEnd)) {
          ASSERT_GE(wire->vertexCount, 1);
          const Point last = WireVertices(wire)[wire->vertexCount - 1];
          EXPECT_EQ(wire->end.h, 200);
          EXPECT_EQ(std::abs(wire->end.v - last.v), std::abs(wire->end.h - last.h));
        }
  SetSheetTool(sheet_, kFirstPageButton + 1);
  // The parts were put on the sheet behind the window's back: all of it is drawn again.
  InvalWindowPane(window_, kAllPanes);
  UpdateWindows();
  QImage shown = window_pictures::WithChildren(window_, 0xFFFFFFFF);
  if (const char* out = std::getenv("QUORL_SCREENSHOT_DIR"))
    shown.save(QString::fromStdString(std::string(out) + "/wired-sheet.png"));
  // The wire from the resistor runs along v 100 to the IC's column (red
  // and green low in the wire colour, high on the background).
  const Point onWire = Content(Point{100, 250}), offWire = Content(Point{110, 250});
  EXPECT_LT((shown.pixel(onWire.h, onWire.v) >> 8) & 0xFF, 0x80u);
  EXPECT_GT((shown.pixel(offWire.h, offWire.v) >> 8) & 0xFF, 0x80u);
}

// A wire drawn from the middle of one named net's wire to the middle of
// another's asks which name survives; Cancel refuses the wire, and the
// window then shows what a whole redraw shows: no junction dots where the
// wire would have tapped the two (they stayed drawn until a scroll).
TEST_F(SheetWindowHandlerTest, ACancelledChoiceOfTheSurvivingNameLeavesNoJunctionDrawn) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  TwoWiredPairs(200);
  ASSERT_EQ(NetCount(), 2);
  const char* names[] = {"CLK", "DATA"};
  int n = 0;
  for (SheetNet* net = sheet_->firstNet; net; net = net->next) {
    Str255 name;
    StringToPStr(names[n++], name);
    SetSheetNetName(net, sheet_->namePool, name);
  }
  MainPaneRedrawn(window_);
  const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
  // The windows behind the question are drawn while it is up, as on the screen.
  presenter_.ExpectDialog(kSurvivingNameDialogId)
      .ExpectText(1, "You are combining two Nets.")
      .Inspect([](DialogRef) {
        UpdateWindows();
        FlushWindowDrawing();
      })
      .Hit(2);
  SetSheetTool(sheet_, kWireTool);
  Click(Point{100, 200});
  Click(Point{200, 200});
  UserKeyDown(window_, kEscapeKey, 0);
  SetSheetTool(sheet_, kSelectTool);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(NetCount(), 2);
  EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  const QImage after = MainPaneNow(window_);
  EXPECT_TRUE(after == MainPaneRedrawn(window_));
  // Beside each wire, where a dot would show: blank.
  for (Point beside : {Point{98, 200}, Point{202, 200}}) EXPECT_FALSE(InkAt(beside)) << beside.v << "," << beside.h;
}

// A wire ends on a pin, a junction or another wire's open end when the click
// that ends it comes within a few pixels of it, the same number of pixels at
// every zoom, and stays open (out of the net) beyond. The wire comes from a
// pin at (100, 160) along v 100 towards the target at (100, 100); the click
// lands offset pixels right of the target's pixel.
TEST_F(SheetWindowHandlerTest, AWireEndsOnWhatItsClickComesWithinAFewPixelsOfAtEveryZoom) {
  enum Target { kPinTarget, kJunctionTarget, kOpenEndTarget };
  const Point target{100, 100};
  // The components whose pins the target joins.
  auto build = [&](Target kind) -> std::vector<int32_t> {
    SetSheetTool(sheet_, kStraightWireTool);
    switch (kind) {
      case kPinTarget:
        PinComponent(2, target);
        return {2};
      case kJunctionTarget:
        // Wires up, down and left of a junction; its right side is free.
        FacingPin(3, Point{60, 100}, Point{50, 100});
        FacingPin(4, Point{140, 100}, Point{150, 100});
        PinComponent(5, Point{100, 40});
        Click(Point{60, 100});
        Click(Point{140, 100});
        Click(Point{100, 40});
        Click(target);
        return {3, 4, 5};
      case kOpenEndTarget:
        PinComponent(6, Point{100, 40});
        Click(Point{100, 40});
        Click(target);
        UserKeyDown(window_, kEscapeKey, 0);
        return {6};
    }
    return {};
  };
  // The components whose pins share a net with the pin of component 1.
  auto joinedToStart = [&]() {
    std::vector<int32_t> ids;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next) {
      bool start = false;
      std::vector<int32_t> here;
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        if (IsPinNode(node)) {
          start |= node->componentId == 1;
          if (node->componentId != 1) here.push_back(node->componentId);
        }
      if (start) ids = here;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  const Named<Target> targets[] = {
      {kPinTarget, "a pin"}, {kJunctionTarget, "a junction"}, {kOpenEndTarget, "an open end"}};
  for (int16_t zoom : {50, 100, 200})
    for (const Named<Target>& targetKind : targets)
      for (int16_t offset = 0; offset <= 12; ++offset) {
        const Target kind = targetKind.value;
        SCOPED_TRACE("zoom " + std::to_string(zoom) + "%, target " + targetKind.name + ", " + std::to_string(offset) +
                     " px");
        EmptySheet();
        SetViewScale(100, kSheetWindowKind);
        FacingPin(1, Point{100, 160}, Point{100, 170});
        const std::vector<int32_t> targetPins = build(kind);
        SetSheetTool(sheet_, kSelectTool);
        SetViewScale(zoom, kSheetWindowKind);
        ASSERT_EQ(sheet_->viewScale, zoom);
        SetSheetTool(sheet_, kStraightWireTool);
        Click(Point{100, 160});
        ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
        const Point pixel = Content(target);
        Rect b;
        GetWindowBounds(window_, &b);
        const Point at{pixel.v, int16_t(pixel.h + offset)};
        presenter_.QueueMousePath({Point{int16_t(b.top + at.v), int16_t(b.left + at.h)}});
        UserMouseDown(window_, at, kPrimaryButton, 0, 1);
        UpdateWindows();
        const bool within = offset <= kWireTargetPixels;
        EXPECT_EQ(ToolStateOf(sheet_).editInProgress, !within);
        UserKeyDown(window_, kEscapeKey, 0);
        EXPECT_EQ(joinedToStart(), within ? targetPins : std::vector<int32_t>{});
        EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
        EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      }
  SetViewScale(100, kSheetWindowKind);
}

// A stretch whose corner falls on a pin's connection point would be drawn
// through the pin's diamond, looking joined: it turns the other way instead,
// and when that way turns on a pin too it is not drawn and the person is
// told; the wire stays open at its last point.
TEST_F(SheetWindowHandlerTest, AStretchNeverTurnsOnAPinItDoesNotJoin) {
  FacingPin(1, Point{100, 160}, Point{100, 170});
  PinComponent(2, Point{100, 100});
  for (int16_t zoom : {50, 100, 200}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
    SetViewScale(zoom, kSheetWindowKind);
    UpdateWindows();
    SetSheetTool(sheet_, kStraightWireTool);
    Click(Point{100, 160});
    // Leaving its pin horizontally the stretch would turn at (100, 100), on
    // pin 2: it runs down first and turns at (140, 160).
    Click(Point{140, 100});
    EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
    UserKeyDown(window_, kEscapeKey, 0);
    UpdateWindows();
    ASSERT_EQ(NetCount(), 1);
    int32_t pins = 0;
    for (SheetNetNode* node = sheet_->firstNet->firstNode; node; node = node->next) pins += IsPinNode(node);
    EXPECT_EQ(pins, 1);
    for (SheetWire* w : SheetNetWires(sheet_->firstNet)) {
      ASSERT_EQ(w->vertexCount, 1);
      EXPECT_EQ(WireVertices(w)[0].v, 140);
      EXPECT_EQ(WireVertices(w)[0].h, 160);
    }
    // Nothing drawn between the pins along v 100.
    EXPECT_FALSE(InkAt(Point{100, 130}));
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
  // With a pin at the other corner too the stretch is refused.
  while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
  FacingPin(3, Point{140, 160}, Point{150, 160});
  SetViewScale(100, kSheetWindowKind);
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 160});
  const size_t messages = presenter_.Messages().size();
  Click(Point{140, 100});
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kWireTurnsOnWireEndMessage);
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  EXPECT_EQ(ToolStateOf(sheet_).anchor.h, 160);
  EXPECT_EQ(NetCount(), 0);
  UserKeyDown(window_, kEscapeKey, 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A stretch drawn across a pin's connection point, a junction or another
// wire's open end that it does not end at would look joined to it without
// being so, and the net list would leave it out. A stretch with a corner
// turns the other way instead; a straight one is refused and the person told
// where to click, whichever way the wire is then ended. From U1's pin at
// (100, 100), leaving right, along v 100 across the point (100, 200) of each
// kind (or 2 points beside it, a pin's diamond touching the line): straight,
// or turning towards v 140; to U2's pin at h 300, or to free space 8 px
// beyond the point, ended by Escape or by a double click there. The same
// for a stretch that runs along another net's wire, crossing none of its
// points: it is drawn over that wire without being joined to it (on the
// former code the net list put U1 with U2 alone, R2 and R3 in a net apart).
TEST_F(SheetWindowHandlerTest, AStretchNeverRunsAcrossAPointItDoesNotJoin) {
  enum Crossed { kFreePin, kPinBeside, kWiredPin, kJunction, kOpenEnd, kAlongAWire };
  enum Ending { kClickOnAPin, kEscape, kDoubleClick };
  const Point crossed{100, 200};
  auto part = [&](int16_t id, const char* designator, Point pin, Point body) {
    FacingPin(id, pin, body);
    sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
  };
  auto build = [&](Crossed kind) {
    part(1, "U1", Point{100, 100}, Point{100, 90});
    SetSheetTool(sheet_, kStraightWireTool);
    switch (kind) {
      case kFreePin:
        // R2's pin hangs down onto the line.
        part(3, "R2", crossed, Point{90, 200});
        break;
      case kPinBeside:
        // R2's pin reaches up to 2 points below the line: its diamond touches it.
        part(3, "R2", Point{102, 200}, Point{112, 200});
        break;
      case kWiredPin:
        // The same pin wired down to R3's.
        part(3, "R2", crossed, Point{90, 200});
        part(4, "R3", Point{160, 200}, Point{170, 200});
        Click(crossed);
        Click(Point{160, 200});
        break;
      case kJunction:
        // R2 wired down to R3 across the line, where R4's wire, coming down
        // at h 180 and turning onto the line, joins it in a T.
        part(3, "R2", Point{40, 200}, Point{30, 200});
        part(4, "R3", Point{160, 200}, Point{170, 200});
        part(5, "R4", Point{60, 180}, Point{50, 180});
        Click(Point{40, 200});
        Click(Point{160, 200});
        Click(Point{60, 180});
        Click(crossed);
        break;
      case kOpenEnd:
        // R2's wire comes down onto the line and ends there.
        part(3, "R2", Point{40, 200}, Point{30, 200});
        Click(Point{40, 200});
        Click(crossed);
        UserKeyDown(window_, kEscapeKey, 0);
        break;
      case kAlongAWire:
        // R2's wire comes down onto the line at h 150, runs along it and
        // goes up again at h 190 to R3: its ends and nodes lie off the line.
        part(3, "R2", Point{40, 150}, Point{30, 150});
        part(4, "R3", Point{40, 190}, Point{30, 190});
        Click(Point{40, 150});
        Click(Point{100, 150});
        Click(Point{100, 190});
        Click(Point{40, 190});
        break;
    }
    SetSheetTool(sheet_, kSelectTool);
  };
  const Named<Crossed> crossings[] = {
      {kFreePin, "a free pin"},   {kPinBeside, "a pin beside the line"},
      {kWiredPin, "a wired pin"}, {kJunction, "a junction"},
      {kOpenEnd, "an open end"},  {kAlongAWire, "along a wire"},
  };
  const Named<Ending> endings[] = {
      {kClickOnAPin, "a click on a pin"}, {kEscape, "Escape"}, {kDoubleClick, "a double click"}};
  for (int16_t zoom : {50, 100, 200})
    for (const Named<Crossed>& crossing : crossings)
      for (const Named<Ending>& how : endings)
        for (bool straight : {true, false}) {
          const Crossed kind = crossing.value;
          const Ending ending = how.value;
          SCOPED_TRACE("zoom " + std::to_string(zoom) + "%, crossed " + crossing.name + ", ended by " + how.name +
                       (straight ? ", straight" : ", turning"));
          EmptySheet();
          SetViewScale(100, kSheetWindowKind);
          build(kind);
          ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
          const int16_t beyond = int16_t(crossed.h + 8 * 100 / zoom);
          const Point end{straight ? int16_t(100) : int16_t(140), ending == kClickOnAPin ? int16_t(300) : beyond};
          if (ending == kClickOnAPin) part(2, "U2", end, Point{end.v, int16_t(end.h + 10)});
          SetViewScale(zoom, kSheetWindowKind);
          ASSERT_EQ(sheet_->viewScale, zoom);
          SetSheetTool(sheet_, kStraightWireTool);
          Click(Point{100, 100});
          ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
          const size_t messages = presenter_.Messages().size();
          Click(end);
          if (ending == kEscape) UserKeyDown(window_, kEscapeKey, 0);
          if (ending == kDoubleClick) {
            presenter_.QueueMousePath({Global(end)});
            UserMouseDown(window_, Content(end), kPrimaryButton, 0, 2);
            UpdateWindows();
          }
          EXPECT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
          const std::vector<std::string> withU1 = ListedWith(WrittenNetList(), "U1 1");
          if (straight) {
            // Refused, and told (once a click), the wire open at U1 until Escape.
            EXPECT_EQ(withU1, std::vector<std::string>{});
            EXPECT_GT(presenter_.Messages().size(), messages);
            for (size_t m = messages; m < presenter_.Messages().size(); ++m)
              EXPECT_EQ(presenter_.Messages()[m].request.text,
                        kind == kAlongAWire ? kWireRunsAlongWireMessage : kWireRunsAcrossWireEndMessage);
            EXPECT_EQ(ToolStateOf(sheet_).editInProgress, ending != kEscape);
          } else {
            // Down first, then along v 140.
            EXPECT_EQ(presenter_.Messages().size(), messages);
            const std::vector<std::string> expected =
                ending == kClickOnAPin ? std::vector<std::string>{"U1 1", "U2 1"} : std::vector<std::string>{"U1 1"};
            EXPECT_EQ(withU1, expected);
          }
          UserKeyDown(window_, kEscapeKey, 0);
          EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
          EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
        }
  SetViewScale(100, kSheetWindowKind);
}

// A wire drawn from a pin along the pin's own wire and on past that wire's
// open end runs across a point of its own net: it is drawn, and takes the
// old wire into it.
TEST_F(SheetWindowHandlerTest, AStretchAlongItsOwnWirePastItsOpenEndIsDrawn) {
  FacingPin(1, Point{100, 100}, Point{100, 90});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  Click(Point{100, 200});
  UserKeyDown(window_, kEscapeKey, 0);
  SetSheetTool(sheet_, kStraightWireTool);
  const size_t messages = presenter_.Messages().size();
  Click(Point{100, 100});
  Click(Point{100, 260});
  EXPECT_EQ(presenter_.Messages().size(), messages);
  UserKeyDown(window_, kEscapeKey, 0);
  ASSERT_EQ(NetCount(), 1);
  const std::vector<SheetWire*> wires = SheetNetWires(sheet_->firstNet);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(std::max(wires[0]->start.h, wires[0]->end.h), 260);
  EXPECT_EQ(wires[0]->vertexCount, 0);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Escape ends a wire whose rubber line follows the mouse onto a pin: the
// line goes with it, so nothing is left drawn onto the pin's diamond.
TEST_F(SheetWindowHandlerTest, EscapeLeavesNoRubberLineOnThePinTheMouseIsOn) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  FacingPin(1, Point{100, 160}, Point{100, 170});
  PinComponent(2, Point{60, 80});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 160});
  Click(Point{140, 130});
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  // The rubber line runs across from (140, 130) to h 80, then up to the pin.
  MoveMouseTo(Point{60, 80});
  UpdateWindows();
  ASSERT_TRUE(InkAt(Point{140, 100}));
  ASSERT_TRUE(InkAt(Point{100, 80}));
  UserKeyDown(window_, kEscapeKey, 0);
  UpdateWindows();
  EXPECT_FALSE(InkAt(Point{140, 100}));
  EXPECT_FALSE(InkAt(Point{100, 80}));
  EXPECT_FALSE(InkAt(Point{70, 80}));
}

}  // namespace
