// Clicks, double clicks, drags and arrow keys on parts in the sheet window:
// what a click selects and what it leaves where it was, where a drag or a
// nudge stops, what a sheet opens with selected, the dialogs a double click
// opens, a wire selected alone and deleted, and a part drawn by its pin alone
// handled as a part with a body; a steady click whose hand drifts moves
// nothing, through the scripted presenter and through the Qt view on a real
// X server.
#include <gtest/gtest.h>

#include <QCursor>
#include <QStyleHints>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Presenter.h"
#include "tests/schematic/editor/tools/SheetWindowTestSupport.h"
#include "tests/support/HandStrokes.h"
#include "tests/support/IdlePasses.h"
#include "tests/support/QtKeyboard.h"
#include "tests/support/XServer.h"

namespace {

TEST_F(SheetWindowHandlerTest, ArrowKeysNudgeTheSelectionUpToTheDrawingAreasEdge) {
  // Its bounds touch the left edge (the pin at h 20, the body reaching to 0).
  SheetComponent* c = PinComponent(1, Point{100, 20});
  c->stored.componentFlags[0] |= kComponentSelected;
  sheet_->selectedComponentCount = 1;
  sheet_->singleSelectedComponent = c;
  RebuildSheetHilite(sheet_);
  struct NudgeCase {
    const char* what;
    int16_t key;
    Point expected;  // the component's position after the key
  };
  const NudgeCase cases[] = {
      {"left, against the edge: it stays", kLeftArrowKey, {100, 20}},
      {"right, off the edge", kRightArrowKey, {100, 21}},
      {"left, back to the edge", kLeftArrowKey, {100, 20}},
      {"left again, against the edge", kLeftArrowKey, {100, 20}},
      {"up", kUpArrowKey, {99, 20}},
      {"down", kDownArrowKey, {100, 20}},
  };
  for (const NudgeCase& n : cases) {
    SCOPED_TRACE(n.what);
    UserKeyDown(window_, n.key, 0);
    EXPECT_EQ(c->stored.position.v, n.expected.v);
    EXPECT_EQ(c->stored.position.h, n.expected.h);
  }
  // Other tools leave the arrows alone.
  SetSheetTool(sheet_, kBusTool);
  c->stored.componentFlags[0] |= kComponentSelected;
  sheet_->selectedComponentCount = 1;
  UserKeyDown(window_, kRightArrowKey, 0);
  EXPECT_EQ(c->stored.position.h, 20);
}

TEST_F(SheetWindowHandlerTest, AClickSelectsAComponentAndADragStopsAtTheEdge) {
  SheetComponent* c = PinComponent(1, Point{200, 200});  // bounds 195..205, 180..200
  Drag({Point{200, 190}, Point{230, 210}, Point{250, 240}});
  EXPECT_TRUE(c->stored.componentFlags[0] & kComponentSelected);
  EXPECT_EQ(sheet_->selectedComponentCount, 1);
  EXPECT_EQ(c->stored.position.v, 250);
  EXPECT_EQ(c->stored.position.h, 250);
  EXPECT_TRUE(SheetIsModified(sheet_));
  // Far past the left and top edges: the bounds stop on them.
  Drag({Point{250, 240}, Point{-300, -300}});
  EXPECT_EQ(c->stored.bounds.left, 0);
  EXPECT_EQ(c->stored.bounds.top, 0);
  // A click on nothing clears the selection.
  Click(Point{300, 500});
  EXPECT_EQ(sheet_->selectedComponentCount, 0);
  EXPECT_FALSE(c->stored.componentFlags[0] & kComponentSelected);
}

// A click, a double click and a Shift-click move nothing and mark nothing
// changed, whatever they land on and wherever the grid's lines fall (every
// part of the shipped example lies off its 9-point grid): the drag begins at
// the press's own point, rounded as every later point is. A drag still moves
// by the mouse's travel, a part landing on the grid.
TEST_F(SheetWindowHandlerTest, AClickMovesNothingAndADragLandsAPartOnTheGrid) {
  enum What { kPart, kText, kJunction, kWire, kBusBar, kBusEnd, kStub, kBusEntry };
  enum How { kClick, kDoubleClick, kShiftClick, kAltClick, kDrag };
  struct ClickCase {
    const char* name;
    What what;
    int16_t grid;
    Point at;     // the part's place, or the text's top left corner
    Point press;  // where the mouse goes down
    How how;
    Point travel;  // a drag's
  };
  const ClickCase cases[] = {
      {"part off the odd grid", kPart, 9, {100, 100}, {100, 90}, kClick, {}},
      {"part off the odd grid, double click", kPart, 9, {100, 100}, {100, 90}, kDoubleClick, {}},
      {"part off the odd grid, Shift", kPart, 9, {100, 100}, {100, 90}, kShiftClick, {}},
      {"part on the odd grid", kPart, 9, {99, 99}, {103, 85}, kClick, {}},
      {"part on the even grid, half a step off", kPart, 10, {100, 100}, {103, 85}, kClick, {}},
      {"part on the even grid, double click", kPart, 10, {100, 100}, {103, 85}, kDoubleClick, {}},
      {"part off the even grid", kPart, 10, {104, 96}, {100, 85}, kClick, {}},
      {"part off the odd grid, dragged", kPart, 9, {100, 100}, {100, 90}, kDrag, {27, 18}},
      {"part on the even grid, dragged", kPart, 10, {100, 100}, {103, 85}, kDrag, {20, 30}},
      {"text off the grid", kText, 10, {103, 104}, {108, 123}, kClick, {}},
      {"text off the grid, double click", kText, 9, {103, 104}, {108, 123}, kDoubleClick, {}},
      {"beside a junction", kJunction, 9, {}, {102, 201}, kClick, {}},
      {"beside a wire", kWire, 9, {}, {102, 150}, kClick, {}},
      {"a bus bar off the grid", kBusBar, 10, {}, {101, 203}, kClick, {}},
      {"beside a bus bar's end", kBusEnd, 9, {}, {101, 302}, kClick, {}},
      {"a stub at a junction, Alt", kStub, 9, {}, {101, 85}, kAltClick, {}},
      {"a bus entry's end, Alt", kBusEntry, 9, {}, {}, kAltClick, {}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmptySheet();
    while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
    sheet_->stored.gridLock = 0;  // what the case builds lands where it is clicked
    SheetComponent* part = nullptr;
    if (c.what == kPart) {
      part = PinComponent(1, c.at);  // its body 20 to the left of its pin
    } else if (c.what == kText) {
      SheetText* t = sheet_fixture::AddText(sheet_, kTextLoose, "NOTE", 0);
      t->stored.bounds = Rect{c.at.v, c.at.h, int16_t(c.at.v + 12), int16_t(c.at.h + 36)};
    } else if (c.what == kJunction || c.what == kWire) {
      WiredT();  // its junction at (100, 200) on the wire along v 100
    } else if (c.what == kStub) {
      SheetNetNode* node = Junction(Point{100, 100});
      CreateSheetWire(node->stored.position, node->net, node, 3, false);  // to the left
    } else if (c.what == kBusEntry) {
      BrokenOutPin();
      // Its end 9 before its corner along the bus: a press level with the
      // corner once sent it 9 beyond.
      SheetWire* entry = WireEndingAt(Point{200, 300});
      ASSERT_NE(entry, nullptr);
      const Point corner = WireVertices(entry)[entry->vertexCount - 1];
      if (entry->end.v > corner.v) Drag({entry->end, Point{int16_t(corner.v - 30), 200}}, kEventAlt);
      ASSERT_EQ(entry->end.v, corner.v - 9);
    } else {
      BusBarAlongV100(c.what == kBusEnd);  // a bar's end: its handles show
    }
    sheet_->stored.gridLock = 1;
    sheet_->stored.gridStep = c.grid;
    ClearSheetModified(sheet_);
    DisposeSheetUndo(sheet_);
    const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
    Point press = c.press;
    if (c.what == kBusEntry) {
      // On the entry's last stretch, level with its corner.
      SheetWire* entry = WireEndingAt(Point{200, 300});
      const Point corner = WireVertices(entry)[entry->vertexCount - 1];
      press = Point{corner.v, int16_t(corner.h + (entry->end.h < corner.h ? -2 : 2))};
    }
    switch (c.how) {
      case kClick:
        Click(c.press);
        break;
      case kAltClick:
        Drag({press}, kEventAlt);
        break;
      case kShiftClick:
        Drag({c.press}, kEventShift);
        break;
      case kDoubleClick:
        Click(c.press);
        if (c.what == kPart) presenter_.ExpectDialog(kComponentInfoDialogId).Hit(2);
        presenter_.QueueMousePath({Global(c.press)});
        UserMouseDown(window_, Content(c.press), kPrimaryButton, 0, 2);
        UpdateWindows();
        break;
      case kDrag:
        Drag({c.press, Point{int16_t(c.press.v + c.travel.v), int16_t(c.press.h + c.travel.h)}});
        break;
    }
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    // What the click selected goes; the bar whose handle was clicked stays selected.
    if (c.what != kBusEnd) ClearSheetSelection(sheet_);
    if (c.how == kDrag) {
      Point landed{int16_t(c.at.v + c.travel.v), int16_t(c.at.h + c.travel.h)};
      RoundPointToGrid(&landed, c.grid);
      EXPECT_EQ(part->stored.position.v, landed.v);
      EXPECT_EQ(part->stored.position.h, landed.h);
      EXPECT_TRUE(SheetIsModified(sheet_));
      continue;
    }
    if (part) {
      EXPECT_EQ(part->stored.position.v, c.at.v);
      EXPECT_EQ(part->stored.position.h, c.at.h);
    }
    EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
    EXPECT_FALSE(SheetIsModified(sheet_));
    EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);
    ClearSheetSelection(sheet_);
  }
  sheet_->stored.gridLock = 0;
}

// A sheet saved with its parts selected (Select All, then Save As) opens
// with nothing selected: Cut, Copy and Clear are off, a drag moves the one
// part it grabs, and Delete then takes that part alone.
TEST_F(SheetWindowHandlerTest, ASheetSavedWithItsPartsSelectedOpensWithNothingSelected) {
  TwoWiredPairs(200);  // parts at h 100 and 300 on rows v 100 and 200, each pair wired
  ASSERT_EQ(SendCommand(window_, kSelectAllCommand, 0), 1);
  ASSERT_EQ(sheet_->selectedComponentCount, 4);
  files_.SaveFile(scratch_.File("PICKED.SCM"));
  ASSERT_EQ(SendCommand(window_, kSaveSheetAsCommand, 0), 1);
  ASSERT_EQ(SendCommand(window_, kCloseSheetCommand, 0), 1);
  files_.OpenFile(scratch_.File("PICKED.SCM"));
  ASSERT_EQ(DoMenuCommandId(nullptr, kOpenSheetCommand), 1);
  ASSERT_TRUE(files_.Clean()) << files_.Report();
  sheet_ = gCurrentSheet;
  ASSERT_NE(sheet_, nullptr);
  window_ = static_cast<WindowRef>(sheet_->window);
  UpdateWindows();
  auto flagged = [&] {
    int32_t n = 0;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      n += (c->stored.componentFlags[0] & kComponentSelected) != 0;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        n += (node->stored.flags[0] & kNodeSelected) != 0;
    for (SheetText* t = sheet_->firstText; t; t = t->next) n += (TextFlagsWord(t) & kTextFlagSelected) != 0;
    return n;
  };
  EXPECT_EQ(flagged(), 0);
  EXPECT_EQ(sheet_->selectedComponentCount, 0);
  Rect hilite{};
  GetHiliteBounds(SheetHilite(sheet_), &hilite);
  EXPECT_TRUE(EmptyRect(&hilite));
  for (uint16_t command : {uint16_t(302), uint16_t(303), uint16_t(305)})
    EXPECT_FALSE(ItemOf(command).enabled) << command;
  // The part of the pin at (100, 100), its body to the left, dragged up 30.
  auto placeOf = [&](int16_t id) {
    const SheetComponent* c = FindSheetComponentById(sheet_->firstComponent, id);
    return c ? std::make_pair(int(c->stored.position.v), int(c->stored.position.h)) : std::make_pair(-1, -1);
  };
  Drag({Point{100, 90}, Point{85, 90}, Point{70, 90}});
  EXPECT_EQ(placeOf(1), std::make_pair(70, 100));
  EXPECT_EQ(placeOf(2), std::make_pair(100, 300));
  EXPECT_EQ(placeOf(3), std::make_pair(200, 100));
  EXPECT_EQ(placeOf(4), std::make_pair(200, 300));
  EXPECT_EQ(sheet_->selectedComponentCount, 1);
  UserKeyDown(window_, kDeleteKey, 0);
  EXPECT_EQ(ComponentCount(), 3);
  EXPECT_EQ(placeOf(1), std::make_pair(-1, -1));
  EXPECT_EQ(NetCount(), 1);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

TEST_F(SheetWindowHandlerTest, DoubleClicksEditPinTextsAndComponentTexts) {
  SheetComponent* c = PinComponent(4, Point{200, 200});  // body 180..200, pin end at 200
  c->stored.symbolName = InternPoolText(sheet_->namePool, "BUF", 3, nullptr);
  auto doubleClick = [&](Point at) {
    presenter_.QueueMousePath({Global(at)});
    UserMouseDown(window_, Content(at), kPrimaryButton, 0, 2);
    UpdateWindows();
  };
  presenter_.ExpectDialog(kNodeInfoDialogId).ExpectText(3, "1").Paste(4, "OUT").Toggle(7).Hit(1);
  doubleClick(Point{200, 200});
  SheetText* label = nullptr;
  for (SheetText* t = sheet_->firstText; t; t = t->next)
    if (t->stored.ownerId == 4 && t->stored.textKind == 1 && !(TextFlagsWord(t) & kTextFlagFree)) label = t;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(SheetTextString(label, sheet_->namePool), "OUT");
  EXPECT_FALSE(TextFlagsWord(label) & kTextFlagHidden);
  EXPECT_TRUE(SheetIsModified(sheet_));
  // On the body: the item dialog; its value becomes a text below the body.
  presenter_.ExpectDialog(kComponentInfoDialogId).ExpectText(3, "BUF").Paste(5, "2K2").Toggle(10).Hit(1);
  doubleClick(Point{200, 190});
  SheetText* value = nullptr;
  for (SheetText* t = sheet_->firstText; t; t = t->next)
    if (t->stored.ownerId == 4 && t->stored.textKind == kTextValue) value = t;
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(SheetTextString(value, sheet_->namePool), "2K2");
  EXPECT_EQ(value->stored.bounds.top, c->stored.bounds.bottom + 4);
  // Text > Hide/Show text hides the pin labels of the whole sheet.
  presenter_.ExpectDialog(kHideShowTextDialogId).Toggle(4).Hit(10);
  EXPECT_EQ(SendCommand(window_, kHideShowTextCommand, 0), 1);
  EXPECT_TRUE(TextFlagsWord(label) & kTextFlagHidden);
  EXPECT_FALSE(TextFlagsWord(value) & kTextFlagHidden);
}

TEST_F(SheetWindowHandlerTest, ClicksOutsideTheDrawingAreaOrWithTheOtherButton) {
  SetSheetTool(sheet_, kBusTool);
  // Small enough that the pane shows past the drawing area's right edge.
  SetWindowScale(window_, 10, 10);
  UpdateWindows();
  Rect visible;
  GetWindowVisibleRect(window_, &visible);
  ASSERT_GT(visible.right, 3340);
  Click(Point{100, 3330});
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
  Click(Point{100, 3300});
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  // The secondary button makes the selection tool current first.
  Click(Point{100, 3200}, kSecondaryButton);
  EXPECT_EQ(sheet_->currentTool, kSelectTool);
}

// A wire selected alone: Edit offers Cut, Copy and Delete (not Paste);
// Edit > Delete and the Delete key take it off the sheet while it blinks, and
// the window then shows what a whole redraw shows (the pins' stubs whole).
TEST_F(SheetWindowHandlerTest, AWireSelectedAloneIsDeletedThroughTheMenuOrTheKeyAndRedrawn) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  PinComponent(1, Point{100, 100});
  FacingPin(2, Point{100, 300}, Point{100, 310});
  testing_platform::FixedTicks ticks(1000);
  struct Way {
    const char* what;
    std::function<void()> act;
  };
  const Way ways[] = {
      {"Edit > Delete", [&] { EXPECT_EQ(DoMenuCommandId(nullptr, kClearCommand), 1); }},
      {"the Delete key", [&] { UserKeyDown(window_, kDeleteKey, 0); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    SetSheetTool(sheet_, kWireTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    SetSheetTool(sheet_, kSelectTool);
    MainPaneRedrawn(window_);
    Click(Point{100, 200});
    ASSERT_NE(sheet_->currentWire, nullptr);
    // The selected wire blinks while the mouse rests.
    for (int i = 0; i < 3; ++i) {
      ticks.Advance(10);
      RunNullEvent();
    }
    EXPECT_TRUE(ItemOf(kCutCommand).enabled);
    EXPECT_TRUE(ItemOf(kCopyCommand).enabled);
    EXPECT_TRUE(ItemOf(kClearCommand).enabled);
    EXPECT_FALSE(ItemOf(kPasteCommand).enabled);
    way.act();
    EXPECT_EQ(sheet_->firstNet, nullptr);
    EXPECT_TRUE(SheetIsModified(sheet_));
    const QImage after = MainPaneNow(window_);
    EXPECT_TRUE(after == MainPaneRedrawn(window_));
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A part drawn by its pin alone (a pin and no graphic element, its stored
// bounds empty, as the ASCII import leaves the parts of other writers'
// sheets) is drawn, wired, selected, moved, turned and deleted in the window
// as a part with a body is, and counts in the sheet's content: U1's pin at
// (100, 100) reaching left, P2's at (100, 300) reaching right to (100, 310),
// P2 drawn by its pin alone or with a body beyond the pin. Each row wires
// straight between the pins (either way round) and reads the written net
// list, or selects P2 with a marquee round it or a click on it and deletes
// it with the Delete key, drags it 40 points down and right, or turns it
// with the tool strip; the selection is lit, and the window then shows what
// a whole redraw shows. Once the pin alone was found nowhere (its search
// area was its empty bounds grown): the window never drew it, a wire ended
// on it was left open and the net list left P2 out, no click or marquee took
// P2, and the sheet's content left it out.
TEST_F(SheetWindowHandlerTest, APartDrawnByItsPinAloneIsWiredSelectedAndChangedAsAPartWithABody) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  UserKeyState(kVKEscape, false);  // Escape, pressed by earlier cases, is up: it would cancel the marquee
  enum Action { kWireToIt, kWireFromIt, kMarqueeAndDelete, kClickAndDelete, kDragToMove, kClickAndTurn };
  const Named<Action> actions[] = {
      {kWireToIt, "wired to it"},
      {kWireFromIt, "wired from it"},
      {kMarqueeAndDelete, "taken by a marquee and deleted"},
      {kClickAndDelete, "clicked and deleted"},
      {kDragToMove, "dragged"},
      {kClickAndTurn, "clicked and turned"},
  };
  const Point u1Pin{100, 100}, p2Pin{100, 300}, onPin{100, 305};
  for (bool pinAlone : {true, false})
    for (const Named<Action>& done : actions) {
      const Action action = done.value;
      SCOPED_TRACE(std::string(pinAlone ? "pin alone" : "with a body") + ", " + done.name);
      EmptySheet();
      ClearSheetSelection(sheet_);
      FacingPin(1, u1Pin, Point{100, 90});
      sheet_fixture::AddText(sheet_, kTextRefDes, "U1", 1);
      SheetComponent* p2 = PartP2(pinAlone);
      ASSERT_EQ(EmptyRect(&p2->stored.bounds), pinAlone);
      // P2's designator above its pin (a turn keeps it in the drawing area).
      OffsetRect(&sheet_fixture::AddText(sheet_, kTextRefDes, "P2", 2)->stored.bounds, 280, 60);
      Rect content{};
      GetSheetContentBounds(sheet_, &content, false);
      EXPECT_TRUE(PtInRect(onPin, &content));
      content = SheetContentBounds(sheet_);  // what a print tiles
      EXPECT_TRUE(PtInRect(onPin, &content));
      MainPaneRedrawn(window_);
      EXPECT_TRUE(InkAt(onPin));
      const Point grip{100, 308};  // on the pin's line (and on the body's edge)
      switch (action) {
        case kWireToIt:
        case kWireFromIt:
          SetSheetTool(sheet_, kStraightWireTool);
          Click(action == kWireToIt ? u1Pin : p2Pin);
          Click(action == kWireToIt ? p2Pin : u1Pin);
          SetSheetTool(sheet_, kSelectTool);
          EXPECT_EQ(ListedWith(WrittenNetList(), "U1 1"), (std::vector<std::string>{"P2 1", "U1 1"}));
          EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
          continue;
        case kMarqueeAndDelete:
          Click(Point{250, 250});
          Drag({Point{80, 280}, Point{120, 340}});
          break;
        case kClickAndDelete:
        case kClickAndTurn:
          Click(grip);
          break;
        case kDragToMove:
          Drag({grip, Point{120, 328}, Point{140, 348}});
          break;
      }
      EXPECT_EQ(sheet_->selectedComponentCount, 1);
      EXPECT_NE(p2->stored.componentFlags[0] & kComponentSelected, 0);
      Rect lit{};
      GetHiliteBounds(SheetHilite(sheet_), &lit);
      // Lit: the pin, or the body (which alone the bounds of a part with one hold).
      const Point shown = pinAlone ? (action == kDragToMove ? Point{140, 345} : onPin) : Point{100, 320};
      const int16_t moved = action == kDragToMove ? 40 : 0;
      EXPECT_TRUE(
          PtInRect(Point{int16_t(shown.v + (pinAlone ? 0 : moved)), int16_t(shown.h + (pinAlone ? 0 : moved))}, &lit))
          << lit.top << "," << lit.left << " " << lit.bottom << "," << lit.right;
      const SheetElement* pin = p2->lastElement;
      switch (action) {
        case kMarqueeAndDelete:
        case kClickAndDelete:
          UserKeyDown(window_, kDeleteKey, 0);
          ASSERT_EQ(ComponentCount(), 1);
          EXPECT_EQ(sheet_->firstComponent->stored.componentId, 1);
          break;
        case kDragToMove:
          EXPECT_TRUE(EqualPt(pin->head.points[0], Point{140, 340}));
          EXPECT_TRUE(EqualPt(pin->head.points[1], Point{140, 350}));
          break;
        case kClickAndTurn:
          ClickCell(kSheetToolStripKind, ToolStripCells(), kRotateRightEntry);
          // Upright now.
          EXPECT_EQ(pin->head.points[0].h, pin->head.points[1].h);
          EXPECT_NE(pin->head.points[0].v, pin->head.points[1].v);
          break;
        default:
          break;
      }
      const QImage after = MainPaneNow(window_);
      EXPECT_TRUE(after == MainPaneRedrawn(window_));
      // The selection's hilite inverts the pin; let go, the pin is drawn where
      // it now is, and nowhere else.
      Click(Point{250, 250});
      if (action == kDragToMove || action == kClickAndTurn) {
        const Point middle{int16_t((pin->head.points[0].v + pin->head.points[1].v) / 2),
                           int16_t((pin->head.points[0].h + pin->head.points[1].h) / 2)};
        EXPECT_TRUE(InkAt(middle));
      }
      if (action != kClickAndTurn) {
        EXPECT_FALSE(InkAt(onPin));
      }
      EXPECT_TRUE(MainPaneNow(window_) == MainPaneRedrawn(window_));
    }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// The texts a person makes appear on a part drawn by its pin alone land
// beside its pin, as those of a part with a body land beside the body: P2's
// pin at (100, 300) reaching right to (100, 310), alone or with a body beyond
// it. A double click on P2 opens its item dialog, where the designator, the
// name and the value are typed and shown; or Text > Hide/Show text shows the
// names, which gives P2 a name text. The designator goes left above the part
// (right edge 2 left of it, bottom 10 above it), the name above it (left edge
// 4 right of its left), the value below it (top 4 below it); each is drawn in
// the window, inside the drawing area. Once the texts of a part of a pin alone
// were placed by its empty bounds: near (32767, 32767) or above the sheet's
// top, outside the drawing area.
TEST_F(SheetWindowHandlerTest, TextsShownOnAPartDrawnByItsPinAloneLandBesideThePart) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  enum Route { kItemDialog, kHideShowNames };
  const Point p2Pin{100, 300};
  for (bool pinAlone : {true, false})
    for (Route route : {kItemDialog, kHideShowNames}) {
      SCOPED_TRACE(std::string(pinAlone ? "pin alone" : "with a body") +
                   (route == kItemDialog ? ", item dialog" : ", Hide/Show text"));
      EmptySheet();
      ClearSheetSelection(sheet_);
      SheetComponent* p2 = PartP2(pinAlone);
      ASSERT_EQ(EmptyRect(&p2->stored.bounds), pinAlone);
      p2->stored.symbolName = InternPoolText(sheet_->namePool, "CONN", 4, nullptr);
      MainPaneRedrawn(window_);
      // What the texts go beside: the pin's line and its drawn bounds, or the body.
      const SheetElement* pin = p2->lastElement;
      Rect part = p2->stored.bounds;
      if (pinAlone) {
        part = pin->head.bounds;
        for (const Point p : pin->head.points)
          part = Rect{std::min(part.top, p.v), std::min(part.left, p.h), std::max(part.bottom, p.v),
                      std::max(part.right, p.h)};
      }
      if (route == kItemDialog) {
        presenter_.ExpectDialog(kComponentInfoDialogId)
            .ExpectText(3, "CONN")
            .Paste(4, "P2")
            .Toggle(8)
            .Toggle(9)
            .Paste(5, "10K")
            .Toggle(10)
            .Hit(1);
        const Point onPart{100, 308};  // on the pin's line, clear of its end (and on the body's edge)
        presenter_.QueueMousePath({Global(onPart)});
        UserMouseDown(window_, Content(onPart), kPrimaryButton, 0, 2);
        UpdateWindows();
      } else {
        presenter_.ExpectDialog(kHideShowTextDialogId).Hit(kScopeAllText).Toggle(1).Hit(kShowTexts);
        EXPECT_EQ(SendCommand(window_, kHideShowTextCommand, 0), 1);
      }
      ASSERT_TRUE(presenter_.Clean()) << presenter_.Report();
      SheetText *refDes = nullptr, *name = nullptr, *value = nullptr;
      for (SheetText* t = sheet_->firstText; t; t = t->next) {
        if (t->stored.ownerId != 2) continue;
        if (t->stored.textKind == kTextRefDes) refDes = t;
        if (t->stored.textKind == kTextName) name = t;
        if (t->stored.textKind == kTextValue) value = t;
      }
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(SheetTextString(name, sheet_->namePool), "CONN");
      EXPECT_EQ(name->stored.bounds.bottom, part.top - 10);
      EXPECT_EQ(name->stored.bounds.left, part.left + 4);
      std::vector<SheetText*> shown{name};
      if (route == kItemDialog) {
        ASSERT_NE(refDes, nullptr);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(refDes->stored.bounds.bottom, part.top - 10);
        EXPECT_EQ(refDes->stored.bounds.right, part.left - 2);
        EXPECT_EQ(value->stored.bounds.top, part.bottom + 4);
        EXPECT_EQ(value->stored.bounds.left, part.left);
        shown.push_back(refDes);
        shown.push_back(value);
      }
      UpdateWindows();
      for (SheetText* t : shown) {
        const Rect& r = t->stored.bounds;
        SCOPED_TRACE(SheetTextString(t, sheet_->namePool));
        EXPECT_FALSE(TextFlagsWord(t) & kTextFlagHidden);
        // Next to the pin, inside the drawing area.
        EXPECT_TRUE(r.top >= kDrawingArea.top && r.left >= kDrawingArea.left && r.bottom <= kDrawingArea.bottom &&
                    r.right <= kDrawingArea.right)
            << r.top << "," << r.left << " " << r.bottom << "," << r.right;
        EXPECT_LT(std::max(std::abs(r.top - p2Pin.v), std::abs(r.bottom - p2Pin.v)), 60);
        EXPECT_LT(std::max(std::abs(r.left - p2Pin.h), std::abs(r.right - p2Pin.h)), 80);
        bool ink = false;
        for (int16_t v = r.top; v < r.bottom && !ink; ++v)
          for (int16_t h = r.left; h < r.right && !ink; ++h) ink = InkAt(Point{v, h});
        EXPECT_TRUE(ink);
      }
      EXPECT_TRUE(MainPaneNow(window_) == MainPaneRedrawn(window_));
    }
}

// A steady click moves nothing: a person's hand drifts a pixel or two between
// the press and the release, and where the drift crossed one of the grid's
// snapping lines the part, wire, junction or bus bar under the click moved a
// grid step and the sheet was marked changed. A press is a click until the
// mouse leaves the square of the drag distance around it, in pixels of the
// screen at every scale; a drag beyond it moves from the press as before.
// Driven through the scripted presenter at 50, 100 and 200 %, and through the
// Qt view on a real X server, whose hand is XTest's.
class SteadyClickTest : public SheetWindowHandlerTest {
 protected:
  enum What { kPart, kSegment, kJunction, kBusBar, kBusEnd, kPaper };
  struct Target {
    const char* name;
    What what;
    Point press;  // sheet points: on or beside what is grabbed
  };
  static constexpr int16_t kGrid = 9;
  static constexpr int16_t kPartAt = 100;  // the part's pin, (100, 100), on no line of the grid

  // The sheet of the target alone (built at 100 %, unscrolled, where its
  // clicks land), the grid locked.
  void Build(What what) {
    SetWindowScale(window_, 100, 100);
    ScrollWindowTo(window_, 0, 0);
    EmptySheet();
    while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
    ClearSheetSelection(sheet_);
    sheet_->stored.gridLock = 0;  // what is built lands where it is clicked
    if (what == kPart || what == kPaper) {
      PinComponent(1, Point{kPartAt, kPartAt});  // its body 20 to the left of its pin
    } else if (what == kSegment || what == kJunction) {
      WiredT();  // its junction at (100, 200) on the wire along v 100
    } else {
      BusBarAlongV100(what == kBusEnd);  // a bar's end: its handles show
    }
    sheet_->stored.gridLock = 1;
    sheet_->stored.gridStep = kGrid;
  }
  // The scale, and the press some way in from the main pane's top left.
  void Show(int16_t scale, Point press) {
    SetWindowScale(window_, scale, scale);
    ScrollWindowTo(window_, int16_t(press.h - 40), int16_t(press.v - 40));
    Rect main{};
    GetWindowPaneRect(window_, kMainPane, &main);
    const Point content = Content(press);
    ASSERT_TRUE(content.h > main.left + 4 && content.h < main.right - 4 && content.v > main.top + 4 &&
                content.v < main.bottom - 4)
        << "the press lies in the main pane";
  }
  // The sheet point the kit reads for a global pixel of the main pane.
  Point SheetPointAt(Point global) const {
    SetPortWindowPort(window_);
    SetWindowPane(window_, kMainPane);
    GlobalToLocal(&global);
    return global;
  }
  // A press at the sheet point, the mouse then through the pixels `moves`
  // away from the press's own pixel, released at the last.
  void PressAndMove(Point press, const std::vector<Point>& moves, uint8_t modifiers = 0) {
    const Point at = Global(press);
    std::vector<Point> path{at};
    for (Point m : moves) path.push_back(Point{int16_t(at.v + m.v), int16_t(at.h + m.h)});
    presenter_.QueueMousePath(path);
    UserMouseDown(window_, Content(press), kPrimaryButton, modifiers, 1);
    UpdateWindows();
  }
  // The sheet as it is, with what a click selects forgotten (the bar whose
  // handle is pressed stays selected: its handles show only so).
  std::string Bytes(What what) {
    if (what != kBusEnd) ClearSheetSelection(sheet_);
    return sheet_fixture::WriteSheetBytes(sheet_);
  }
  // Whether the drift from the pixel of the press lands in another cell of
  // the grid than the press: where a press that followed the mouse at once
  // moved what it grabbed.
  bool CrossesALine(Point press, Point drift) const {
    const Point at = Global(press);
    Point from = SheetPointAt(at);
    Point to = SheetPointAt(Point{int16_t(at.v + drift.v), int16_t(at.h + drift.h)});
    RoundPointToGrid(&from, kGrid);
    RoundPointToGrid(&to, kGrid);
    return !EqualPt(from, to);
  }

  static const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"a part", kPart, {103, 94}},
        {"a wire's segment", kSegment, {102, 148}},
        {"a junction", kJunction, {102, 202}},
        {"a bus bar", kBusBar, {101, 203}},
        {"a bus bar's end", kBusEnd, {101, 302}},
        // Three points right of the part's pin, just beyond where a click takes it.
        {"the paper beside a part", kPaper, {kPartAt, kPartAt + 3}},
    };
    return targets;
  }
};

// Every drift of one or two pixels either way, at 50, 100 and 200 %, on each
// thing a drag moves or reshapes, leaves the sheet's bytes, its changed mark
// and its undo alone, and a click on the paper selects nothing; at each scale
// some of the drifts cross a snapping line (on the former code those moved
// what was grabbed a grid step, or took the part beside the paper into a band
// a grid step wide). A drag beyond the square still moves, the part by the
// mouse's whole travel from the press (its first pixel inside the square
// included), landing on the grid.
TEST_F(SteadyClickTest, ADriftOfAPixelOrTwoMovesNothingAtEveryScaleAndADragStillMoves) {
  ASSERT_GE(GetPresenter()->DragDistance(), 3) << "a drift of 2 pixels stays inside the square";
  std::vector<Point> drifts;
  for (int16_t v = -2; v <= 2; ++v)
    for (int16_t h = -2; h <= 2; ++h)
      if (v || h) drifts.push_back(Point{v, h});
  for (const Target& target : Targets()) {
    for (int16_t scale : {50, 100, 200}) {
      SCOPED_TRACE(std::string(target.name) + " at " + std::to_string(scale) + " %");
      Build(target.what);
      Show(scale, target.press);
      ClearSheetModified(sheet_);
      DisposeSheetUndo(sheet_);
      const std::string before = Bytes(target.what);
      int crossing = 0;
      for (Point drift : drifts) {
        SCOPED_TRACE("drift " + std::to_string(drift.h) + "," + std::to_string(drift.v));
        crossing += CrossesALine(target.press, drift);
        PressAndMove(target.press, {drift});
        EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
        if (target.what == kPaper) {
          EXPECT_EQ(sheet_->selectedComponentCount, 0) << "the band took the part";
        }
        EXPECT_EQ(sheet_fixture::FirstDifference(Bytes(target.what), before), "same");
        EXPECT_FALSE(SheetIsModified(sheet_));
        EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);
      }
      EXPECT_GT(crossing, 0) << "no drift crossed a snapping line: the case shows nothing";
      if (target.what == kPaper) continue;
      // A drag 30 pixels down and across, its first step a pixel: it moves.
      const Point at = Global(target.press);
      Point from = SheetPointAt(at), to = SheetPointAt(Point{int16_t(at.v + 30), int16_t(at.h + 30)});
      PressAndMove(target.press, {Point{1, 1}, Point{10, 10}, Point{30, 30}});
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      EXPECT_NE(sheet_fixture::FirstDifference(Bytes(target.what), before), "same") << "the drag moved nothing";
      EXPECT_TRUE(SheetIsModified(sheet_));
      if (target.what == kPart) {
        // By the travel between the press and the release, each on the
        // grid, the part itself then put on the grid.
        RoundPointToGrid(&from, kGrid);
        RoundPointToGrid(&to, kGrid);
        Point landed{int16_t(kPartAt + to.v - from.v), int16_t(kPartAt + to.h - from.h)};
        RoundPointToGrid(&landed, kGrid);
        ASSERT_NE(sheet_->firstComponent, nullptr);
        EXPECT_EQ(sheet_->firstComponent->stored.position.v, landed.v);
        EXPECT_EQ(sheet_->firstComponent->stored.position.h, landed.h);
      }
    }
  }
  SetWindowScale(window_, 100, 100);
  sheet_->stored.gridLock = 0;
}

// Clicks of a real hand through the Qt view on a real X
// server, at 50, 100 and 200 %, on four parts lying off the grid, each press
// let go a pixel or two away, drifts that cross snapping lines among them.
// Nothing moves and the sheet is not marked changed (on the former code a
// part moved a grid step at each drift that crossed a line). A drag beyond
// the desktop's drag distance (Qt's, read from the platform) still moves the
// part it grabs.
TEST_F(SteadyClickTest, ARealHandsClickThroughTheQtViewMovesNothing) {
  if (x_server::RanOnAPrivateXServer()) return;
  // A child of the test program, its Qt on the X server.
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  // Four parts far enough apart that no two clicks in a row make a double
  // click, each pressed on its body a point short of a snapping line (the
  // grid's lines of rounding lie between 103 and 104, 148 and 149, ...).
  const Point pins[] = {{100, 100}, {100, 154}, {154, 100}, {154, 154}};
  auto pressOn = [&](size_t i) { return Point{int16_t(pins[i % 4].v + 3), int16_t(pins[i % 4].h - 6)}; };
  auto placeParts = [&] {
    EmptySheet();
    for (int16_t i = 0; i < 4; ++i) PinComponent(int16_t(i + 1), pins[i]);
    sheet_->stored.gridLock = 1;
    sheet_->stored.gridStep = kGrid;
  };
  idle_passes::Counting counting;
  const Point drifts[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {0, 2}, {0, -2}, {2, 0}, {-2, 0}, {1, 1}, {-2, -2}};
  bool waited = true;
  qt_keyboard::WithTheQtViewInPlace([&](QtPresenter& view) {
    MainWindowView* main = qt_keyboard::ShowMainWindow(view);
    EXPECT_EQ(view.DragDistance(), QGuiApplication::styleHints()->startDragDistance());
    auto screenOf = [&](Point sheet) { return main->ToScreen(Global(sheet)); };
    for (int16_t scale : {50, 100, 200}) {
      SCOPED_TRACE(std::to_string(scale) + " %");
      placeParts();
      SetWindowScale(window_, scale, scale);
      ScrollWindowTo(window_, 40, 40);
      main->SyncNow();
      qt_keyboard::Settle();
      ClearSheetModified(sheet_);
      DisposeSheetUndo(sheet_);
      const std::string before = Bytes(kPart);
      // The clicks, each on the next part.
      std::vector<hand_strokes::Stroke> clicks;
      int crossing = 0;
      for (size_t i = 0; i < std::size(drifts); ++i) {
        const Point press = pressOn(i);
        Rect pane{};
        GetWindowPaneRect(window_, kMainPane, &pane);
        ASSERT_TRUE(PtInRect(Content(press), &pane)) << "the press shows";
        crossing += CrossesALine(press, drifts[i]);
        clicks.push_back(hand_strokes::Click(screenOf(press), drifts[i]));
      }
      EXPECT_GT(crossing, 0) << "no drift crossed a snapping line: the case shows nothing";
      waited = waited && hand_strokes::RunWhileAHandStrokes(view, main, clicks);
      EXPECT_EQ(sheet_fixture::FirstDifference(Bytes(kPart), before), "same");
      EXPECT_FALSE(SheetIsModified(sheet_));
      EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);
    }
    // At 200 %, a drag its first pixel at a time, then a grid step beyond
    // the desktop's drag distance: the part it grabs moves.
    const int reach = view.DragDistance() + 2 * kGrid;
    waited = waited &&
             hand_strokes::RunWhileAHandStrokes(view, main, {hand_strokes::DragAcross(screenOf(pressOn(0)), reach)});
  });
  ASSERT_TRUE(waited) << "the program stopped running its idle passes, or XTest is missing";
  EXPECT_TRUE(SheetIsModified(sheet_)) << "the drag moved nothing";
  EXPECT_GT(sheet_->firstComponent->stored.position.h, pins[0].h);
  SetWindowScale(window_, 100, 100);
}

}  // namespace
