// Cut, Copy and Paste in the sheet window: what a cut part's wires and net
// symbols do when it is pasted back (the example's sheet among them), where
// copies pasted again and again land, and the wires a paste leaves out rather
// than end them in free space or across what they do not join.
#include <gtest/gtest.h>

#include "tests/schematic/editor/tools/SheetWindowTestSupport.h"

namespace {

// A part copied with its wire, whose open end the paste's offset (36 down,
// 36 right) lands on another net's wire: the wire stays out of the paste, so
// nothing of the pasted part looks joined where it is not. With the
// preference "Make pasted Reference Designators unique" the copy of "#2"
// gets a designator of its own.
TEST_F(SheetWindowHandlerTest, APastedWireNeverEndsUnjoinedOnAnotherNet) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  gSchematicPrefs->namingOptions |= kUniquePastedRefDes;
  PinComponent(2, Point{100, 100});  // bounds 95..105, 80..100
  SheetText* refDes = AddSheetTextOfKind(sheet_, kTextRefDes, "#2");
  SetSheetTextOwnerId(refDes, 2);
  OffsetRect(&refDes->stored.bounds, 80, 80);
  // Its wire runs out to (100, 200) and stops there, open.
  SetSheetTool(sheet_, kWireTool);
  Click(Point{100, 100});
  Click(Point{100, 200});
  UserKeyDown(window_, kEscapeKey, 0);
  // Another net crosses (136, 236), where the copy's open end will land
  // (across the copy's wire: one run along it the paste steps past).
  PinComponent(3, Point{50, 236});
  FacingPin(4, Point{300, 236}, Point{310, 236});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{50, 236});
  Click(Point{300, 236});
  SetSheetTool(sheet_, kSelectTool);
  ASSERT_EQ(NetCount(), 2);
  Click(Point{100, 90});
  ASSERT_EQ(sheet_->selectedComponentCount, 1);
  UserKeyDown(window_, 'C', kEventControl);
  UserKeyDown(window_, 'V', kEventControl);
  gSchematicPrefs->namingOptions &= uint16_t(~kUniquePastedRefDes);
  ASSERT_EQ(ComponentCount(), 4);
  SheetComponent* copy = sheet_->lastComponent;
  EXPECT_EQ(copy->stored.position.h, 136);
  EXPECT_EQ(copy->stored.position.v, 136);
  // Every wire's open end lies off the other nets' copper; the crossing net
  // still joins only its own two pins.
  for (SheetNet* net = sheet_->firstNet; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net))
      for (Point end : {w->startNode ? kNoSheetPoint : w->start, w->endNode ? kNoSheetPoint : w->end})
        EXPECT_FALSE(end.h == 236 && end.v > 50 && end.v < 300) << end.v << "," << end.h;
  EXPECT_EQ(NetCount(), 2);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  // The copy's designator is its own.
  SheetText* copied = FindComponentRefDesText(sheet_->firstText, copy->stored.componentId);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(SheetTextString(copied, sheet_->namePool), "#2");
  EXPECT_EQ(SheetTextString(copied, sheet_->namePool).substr(0, 1), "#");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A part copied without the part its wire leads to is pasted without that
// wire, which would end in free space: wired straight to another pin, or
// through a junction whose other wires stay behind. Copied with it, the wire
// comes along.
TEST_F(SheetWindowHandlerTest, APastedPartBringsNoWireThatWouldEndInFreeSpace) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  struct Case {
    const char* name;
    bool junction;       // a third pin wired to the middle of the wire
    bool bothCopied;     // the part at the wire's other end copied too
    int32_t pastedNets;  // nets the paste adds
  };
  const Case cases[] = {
      {"to another pin", false, false, 0},
      {"through a junction", true, false, 0},
      {"with the other part", false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmptySheet();
    PinComponent(2, Point{100, 100});  // bounds 95..105, 80..100
    FacingPin(3, Point{100, 200}, Point{100, 220});
    SetSheetTool(sheet_, kWireTool);
    Click(Point{100, 100});
    Click(Point{100, 200});
    if (c.junction) {
      FacingPin(4, Point{160, 150}, Point{170, 150});
      Click(Point{160, 150});
      Click(Point{100, 150});
    }
    SetSheetTool(sheet_, kSelectTool);
    ASSERT_EQ(NetCount(), 1);
    Click(Point{100, 90});
    if (c.bothCopied) Drag({Point{100, 215}}, kEventShift);
    ASSERT_EQ(sheet_->selectedComponentCount, c.bothCopied ? 2 : 1);
    UserKeyDown(window_, 'C', kEventControl);
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(NetCount(), 1 + c.pastedNets);
    // No wire end lies open: each rests on a pin or a junction.
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetWire* w : SheetNetWires(net)) {
        EXPECT_NE(w->startNode, nullptr) << w->start.v << "," << w->start.h;
        EXPECT_NE(w->endNode, nullptr) << w->end.v << "," << w->end.h;
      }
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
}

// Cut then Paste puts a wired part back exactly where it was, with its
// wires joined as they were: the drawing and the net list are as before the
// cut. Its wire to a part left behind is joined again to that part's pin
// (free, or holding another wire), or to the junction it ended on (which
// the cut keeps, fixed, for it: also when the junction is left with one
// wire, to U1, as two parts are cut). Pasted a second time, 36 points on, the
// wire would end in free space where it was joined: it is left out, and the
// message says so. The former code dropped that wire from the cut's scrap,
// so the part came back joined to nothing (the net list empty, or without
// it), without a word.
TEST_F(SheetWindowHandlerTest, CutThenPasteGivesAWiredPartBackJoinedAsItWas) {
  RunNullEvent();
  SelectWindow(window_);
  // A part whose pin at pin reaches out of its body at body; the body a box
  // 20 points on, where a click selects the part.
  auto part = [&](int16_t id, const char* designator, Point pin, Point body) {
    SheetComponent* c = FacingPin(id, pin, body);
    const int16_t dv = int16_t(body.v - pin.v), dh = int16_t(body.h - pin.h);
    const Point far{int16_t(body.v + 2 * dv + (dh ? 5 : 0)), int16_t(body.h + 2 * dh + (dv ? 5 : 0))};
    const Point near{int16_t(body.v - (dh ? 5 : 0)), int16_t(body.h - (dv ? 5 : 0))};
    AppendSheetElement(NewRectElement(kElementRect, Point{std::min(near.v, far.v), std::min(near.h, far.h)},
                                      Point{std::max(near.v, far.v), std::max(near.h, far.h)}, 1, 0, 0, false),
                       &c->firstElement, &c->lastElement);
    GetComponentBounds(c);
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
    ReserveNumber(sheet_->componentIdSet, id, kMaxSixteenBitNumber);  // as a placed part's
    return Point{int16_t(body.v + dv), int16_t(body.h + dh)};         // inside the body
  };
  enum Wiring { kPinToPin, kToAJunction, kToAPinHoldingAWire, kTwoCutAtAJunction };
  const Named<Wiring> wirings[] = {
      {kPinToPin, "wired pin to pin"},
      {kToAJunction, "wired to a junction"},
      {kToAPinHoldingAWire, "wired to a pin holding another wire"},
      {kTwoCutAtAJunction, "two cut at a junction"},
  };
  for (const Named<Wiring>& wired : wirings) {
    const Wiring wiring = wired.value;
    SCOPED_TRACE(wired.name);
    EmptySheet();
    part(1, "U1", Point{100, 100}, Point{100, 90});
    Point cut = part(2, "U2", Point{100, 300}, Point{100, 310});
    Point alsoCut = cut;
    SetSheetTool(sheet_, kStraightWireTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    if (wiring == kToAJunction || wiring == kTwoCutAtAJunction) {
      // U3 wired up to a junction in the middle of U1's wire; U3 is cut
      // (and U2 with it, the junction keeping U1's wire alone).
      cut = part(3, "U3", Point{200, 200}, Point{210, 200});
      Click(Point{200, 200});
      Click(Point{100, 200});
    } else if (wiring == kToAPinHoldingAWire) {
      // U3 wired to U1's pin too, which then holds two wires.
      part(3, "U3", Point{200, 100}, Point{210, 100});
      Click(Point{200, 100});
      Click(Point{100, 100});
    }
    SetSheetTool(sheet_, kSelectTool);
    const std::string netList = WrittenNetList();
    const std::vector<std::string> drawn = DrawnSheet(sheet_);
    ASSERT_FALSE(ListedWith(netList, "U1 1").empty());
    const size_t messages = presenter_.Messages().size();
    Click(cut);
    if (wiring == kTwoCutAtAJunction) Drag({alsoCut}, kEventShift);
    // The cut parts' pins, and where the cut set the scrap's origin.
    std::vector<std::pair<std::string, Point>> cutPins;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (c->stored.componentFlags[0] & kComponentSelected)
        cutPins.emplace_back(GetSheetComponentRefDes(c, sheet_, false), c->firstElement->head.points[0]);
    UserKeyDown(window_, 'X', kEventControl);
    const Point cutOrigin = gSheetScrap.origin;
    ASSERT_NE(DrawnSheet(sheet_), drawn);
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(presenter_.Messages().size(), messages);
    EXPECT_EQ(WrittenNetList(), netList);
    EXPECT_EQ(DrawnSheet(sheet_), drawn);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    // Once more: 36 points on, the wire to what stayed is left out, and said.
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(presenter_.Messages().size(), messages + 1);
    const std::string said = presenter_.Messages().size() > messages ? presenter_.Messages().back().request.text : "";
    EXPECT_EQ(said.rfind(wiring == kTwoCutAtAJunction ? "The paste left out 2 wires: the wire from "
                                                      : "The paste left out the wire from ",
                         0),
              0u)
        << said;
    EXPECT_NE(said.find(wiring == kToAJunction || wiring == kTwoCutAtAJunction ? " to a junction, " : " to U1 pin 1, "),
              std::string::npos)
        << said;
    EXPECT_EQ(ListedWith(WrittenNetList(), "U1 1"), ListedWith(netList, "U1 1"));
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    // And at a click near the drawing area's left edge, 200 points right of
    // where that wire, left out, would begin: the paste lands at the click.
    const Point clicked{400, 100};
    Click(clicked);
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(presenter_.Messages().size(), messages + 2);
    const Point landed = SnapScrapPoint(sheet_->stored.gridStep, clicked);
    for (const auto& [part, pin] : cutPins) {
      const Point expected{int16_t(pin.v + landed.v - cutOrigin.v), int16_t(pin.h + landed.h - cutOrigin.h)};
      int32_t found = 0;
      for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
        found +=
            (c->stored.componentFlags[0] & kComponentSelected) && EqualPt(c->firstElement->head.points[0], expected);
      EXPECT_EQ(found, 1) << part << " expected at " << expected.v << "," << expected.h;
    }
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    ClearSheetSelection(sheet_);
  }
}

// Cut then Paste of the example's parts, clicked and cut in the sheet window
// with Ctrl+X and put back with Ctrl+V: the drawing and the net list come
// back as they were, with one symbol of each name. A resistor's net symbol,
// wired to it alone, goes with it (the sheet shows none of it until the
// paste) and comes back with it; one wired to a part left behind (R3, with
// the shared GND) stays, keeping R3 on GND, and the wire to it comes back.
// Delete takes what the cut takes: the symbol wired to the part alone goes
// with it, the shared one stays with R3. An ASCII export between the cut and
// the paste (which tidies the sheet's nets first) keeps the junction MID the
// cut kept for the wire back. Two parts on the junction MID (R1 or R2 with
// U1), or R1 and R2 cut and pasted back twice (the second Cut takes what the
// Paste left selected), come back with MID's dot; each sheet pasted back is
// exported as an ASCII database that reads again, and saved, closed and
// opened again with the same drawing and net list. The former code's cut
// took the symbol into the scrap and left it on the sheet too: the paste back
// was refused (its pin would lie on the one left), and Delete left the
// symbol wired to nothing. Its paste back of two wires to MID seated the
// first and tidied its net at once, which dissolved MID (left with two wires
// in line) and merged them, and seated the second at the freed junction: the
// dot was gone, the export did not read ("undefined junction"), and the
// sheet saved could not be opened again.
TEST_F(SheetWindowHandlerTest, CutThenPasteGivesTheExamplesPartsBackWithOneSymbolEach) {
  struct Row {
    const char* name;
    std::vector<Point> clicks;  // on the parts' bodies, the later ones with Shift
    bool sharedGround;
    bool del;          // Delete instead of Cut (and no paste)
    bool exportAscii;  // File > Export > ASCII Database... between the cut and the paste
    int32_t symbolsLeft;
    int32_t rounds = 1;  // Cut and Paste back, again and again
  };
  const Point r1{110, 105}, r2{210, 105}, r3{210, 45}, u1{170, 215};
  const Row rows[] = {
      {"R1", {r1}, false, false, false, 1},
      {"R2", {r2}, false, false, false, 1},
      {"R1 and R2", {r1, r2}, false, false, false, 0},
      {"U1", {u1}, false, false, false, 2},
      {"R1 and U1 on the junction MID", {r1, u1}, false, false, false, 1},
      {"R2 and U1 on the junction MID", {r2, u1}, false, false, false, 1},
      {"R1 and R2 twice", {r1, r2}, false, false, false, 0, 2},
      {"R2 sharing GND with R3", {r2}, true, false, false, 2},
      {"R2 and R3 sharing GND", {r2, r3}, true, false, false, 1},
      {"R2, an export between", {r2}, false, false, true, 1},
      {"R2 deleted", {r2}, false, true, false, 1},
      {"R2 sharing GND deleted", {r2}, true, true, false, 2},
  };
  auto symbols = [](const SheetRecord* sheet) {
    int32_t n = 0;
    for (const SheetComponent* c = sheet->firstComponent; c; c = c->next)
      n += (c->stored.componentFlags[0] & kComponentNetSymbol) != 0;
    return n;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(OpenExampleSheet(row.sharedGround));
    const std::string netList = WrittenNetList();
    const std::vector<std::string> drawn = DrawnSheet(sheet_);
    ASSERT_EQ(symbols(sheet_), 2);
    ASSERT_EQ(ListedWith(netList, "R2 1"), (std::vector<std::string>{"R1 2", "R2 1", "U1 3"}));
    const size_t messages = presenter_.Messages().size();
    Click(row.clicks.front());
    for (size_t k = 1; k < row.clicks.size(); ++k) Drag({row.clicks[k]}, kEventShift);
    ASSERT_EQ(sheet_->selectedComponentCount, int16_t(row.clicks.size()));
    // R3, left behind, keeps the GND it shares with the part cut or deleted
    // (the net list written in between, as File > Export > Report writes it).
    const bool r3Stays = row.sharedGround && !EqualPt(row.clicks.back(), r3);
    if (row.del)
      UserKeyDown(window_, kDeleteKey, 0);
    else
      UserKeyDown(window_, 'X', kEventControl);
    EXPECT_EQ(symbols(sheet_), row.symbolsLeft);
    EXPECT_EQ(WrittenNetList().find("GND\tR3\t2\r\n") != std::string::npos, r3Stays);
    if (row.del) {
      // R2 is gone, MID joins R1 and U1 still.
      EXPECT_EQ(ListedWith(WrittenNetList(), "R1 2"), (std::vector<std::string>{"R1 2", "U1 3"}));
    } else {
      // The file holds the junction kept as the junction it is, and reads.
      if (row.exportAscii) {
        ASSERT_NO_FATAL_FAILURE(ExportedAsciiReads("BETWEEN.ASC"));
      }
      UserKeyDown(window_, 'V', kEventControl);
      for (int32_t round = 1; round < row.rounds; ++round) {
        // The paste left the parts and the symbols that went with them selected.
        ASSERT_EQ(sheet_->selectedComponentCount, int16_t(row.clicks.size() + 2 - row.symbolsLeft));
        UserKeyDown(window_, 'X', kEventControl);
        EXPECT_EQ(symbols(sheet_), row.symbolsLeft);
        UserKeyDown(window_, 'V', kEventControl);
      }
      EXPECT_EQ(presenter_.Messages().size(), messages);
      EXPECT_EQ(symbols(sheet_), 2);
      EXPECT_EQ(WrittenNetList(), netList);
      EXPECT_EQ(DrawnSheet(sheet_), drawn);
      EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
      ASSERT_NO_FATAL_FAILURE(ExportedAsciiReads("AFTER.ASC"));
      // Saved, closed and opened again: the same drawing and net list (but
      // for the list's first line, which names the file).
      files_.SaveFile(scratch_.File("AMP.SCM"));
      ASSERT_EQ(SendCommand(window_, kSaveSheetAsCommand, 0), 1);
      ASSERT_EQ(SendCommand(window_, kCloseSheetCommand, 0), 1);
      files_.OpenFile(scratch_.File("AMP.SCM"));
      ASSERT_EQ(DoMenuCommandId(nullptr, kOpenSheetCommand), 1);
      ASSERT_NE(gCurrentSheet, nullptr);
      sheet_ = gCurrentSheet;
      window_ = static_cast<WindowRef>(sheet_->window);
      UpdateWindows();
      auto body = [](const std::string& list) { return list.substr(std::min(list.size(), list.find('\n'))); };
      EXPECT_EQ(body(WrittenNetList()), body(netList));
      EXPECT_EQ(DrawnSheet(sheet_), drawn);
    }
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files_.Clean()) << files_.Report();
    CloseCaseSheet();
  }
  sheet_ = nullptr;
  window_ = nullptr;
}

// A Cut of R2 of the example with the shared GND keeps two junctions for
// its wires to come back to: MID (with R1's and U1's wires) and the one on
// the GND symbol's pin (with R3's and the symbol's); R3's wire deleted then
// leaves the latter a dead end of the symbol's wire, drawn with a dot. Once
// the clipboard takes something else (a Copy, a Cut pasted back, a Copy in
// another sheet, another program's text pasted), no paste back of R2 can
// come: both are freed and tidied as any junction (MID's two wires become
// one, the symbol's wire its stub), and the symbol cut later and pasted back
// comes back wired. The former code kept them fixed for ever: the symbol's
// cut left its wire out of the scrap and the symbol came back wired to
// nothing (random editing runs 949 and 6880 found it so).
TEST_F(SheetWindowHandlerTest, JunctionsKeptForAPasteBackAreFreedOnceTheClipboardTakesSomethingElse) {
  enum Other { kCopy, kCutPastedBack, kCopyInAnotherSheet, kAnotherProgramsText };
  const Named<Other> others[] = {
      {kCopy, "U1 copied"},
      {kCutPastedBack, "U1 cut and pasted back"},
      {kCopyInAnotherSheet, "R1 copied in another sheet"},
      {kAnotherProgramsText, "another program's text pasted"},
  };
  const Point r1{110, 105}, r2{210, 105}, u1{170, 215}, ground{260, 105};
  auto fixedJunctions = [&] {
    int32_t n = 0;
    for (const SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (const SheetNetNode* node = net->firstNode; node; node = node->next)
        n += !IsPinNode(node) && (node->stored.flags[0] & kNodeFixedJunction);
    return n;
  };
  auto groundWired = [&] {
    for (const SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (const SheetNetNode* node = net->firstNode; node; node = node->next)
        if (IsPinNode(node) && node->component && (node->component->stored.componentFlags[0] & kComponentNetSymbol) &&
            EqualPt(node->stored.position, Point{250, 105}))
          return node->stored.wireCount > 0;
    return false;
  };
  for (const Named<Other>& other : others) {
    SCOPED_TRACE(other.name);
    ASSERT_NO_FATAL_FAILURE(OpenExampleSheet(true));
    const size_t messages = presenter_.Messages().size();
    Click(r2);
    UserKeyDown(window_, 'X', kEventControl);
    ASSERT_EQ(fixedJunctions(), 2);
    // R3's wire to the symbol's junction clicked and deleted.
    Click(Point{250, 75});
    ASSERT_NE(sheet_->currentWire, nullptr);
    UserKeyDown(window_, kDeleteKey, 0);
    ASSERT_EQ(fixedJunctions(), 2);
    ASSERT_TRUE(groundWired());
    switch (other.value) {
      case kCopy:
        Click(u1);
        UserKeyDown(window_, 'C', kEventControl);
        break;
      case kCutPastedBack:
        Click(u1);
        UserKeyDown(window_, 'X', kEventControl);
        UserKeyDown(window_, 'V', kEventControl);
        break;
      case kCopyInAnotherSheet: {
        SheetRecord* first = sheet_;
        ASSERT_NO_FATAL_FAILURE(OpenExampleSheet(false));
        Click(r1);
        UserKeyDown(window_, 'C', kEventControl);
        ClearSheetModified(sheet_);
        CloseSheetWindow(window_);
        sheet_ = gCurrentSheet = first;
        window_ = static_cast<WindowRef>(first->window);
        SelectWindow(window_);
        UpdateWindows();
        break;
      }
      case kAnotherProgramsText:
        ASSERT_EQ(PutScrapText("NOTE"), noErr);
        Click(Point{400, 100});
        UserKeyDown(window_, 'V', kEventControl);
        break;
    }
    EXPECT_EQ(fixedJunctions(), 0);
    // Drawn without a dot at either: MID joins R1 and U1 by one wire.
    for (const std::string& drawn : DrawnSheet(sheet_))
      EXPECT_EQ(drawn.rfind("junction", 0), std::string::npos) << drawn;
    EXPECT_EQ(ListedWith(WrittenNetList(), "R1 2"), (std::vector<std::string>{"R1 2", "U1 3"}));
    EXPECT_TRUE(groundWired());
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    // The symbol cut alone and pasted back comes back wired.
    Click(ground);
    ASSERT_EQ(sheet_->selectedComponentCount, 1);
    UserKeyDown(window_, 'X', kEventControl);
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_TRUE(groundWired());
    EXPECT_EQ(presenter_.Messages().size(), messages);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    CloseCaseSheet();
  }
  sheet_ = nullptr;
  window_ = nullptr;
}

// R1 and U1 of the example cut, their wires to MID parted from it, the
// sheet saved (with MID kept for them), closed and opened again: the sheet
// is another, the clipboard no longer takes it for the one the cut came
// from, and the paste, where the cut left off, leaves those wires out and
// tells them by the pins they end on as the pins show them (U1's pin 3,
// whose pin-number text reads 3). The former clipboard kept the closed
// sheet's address (a sheet opened where it had lain took the wires back),
// and named U1's pin by its place among U1's pins, "pin 1".
TEST_F(SheetWindowHandlerTest, WiresACutPartedAreLeftOutOfTheSheetOpenedAgainAndToldByTheirPins) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleSheet(false));
  const size_t messages = presenter_.Messages().size();
  Click(Point{110, 105});                // R1
  Drag({Point{170, 215}}, kEventShift);  // U1
  ASSERT_EQ(sheet_->selectedComponentCount, 2);
  UserKeyDown(window_, 'X', kEventControl);
  files_.SaveFile(scratch_.File("AMP.SCM"));
  ASSERT_EQ(SendCommand(window_, kSaveSheetAsCommand, 0), 1);
  ASSERT_EQ(SendCommand(window_, kCloseSheetCommand, 0), 1);
  EXPECT_EQ(gSheetScrap.source, nullptr);
  files_.OpenFile(scratch_.File("AMP.SCM"));
  ASSERT_EQ(DoMenuCommandId(nullptr, kOpenSheetCommand), 1);
  ASSERT_NE(gCurrentSheet, nullptr);
  sheet_ = gCurrentSheet;
  window_ = static_cast<WindowRef>(sheet_->window);
  UpdateWindows();
  const std::string netList = WrittenNetList();
  UserKeyDown(window_, 'V', kEventControl);
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text,
            "The paste left out 2 wires: the wire from U1 pin 3 to a junction, which it was connected to and which "
            "this paste does not put its end on; the wire from R1 pin 2 to a junction, which it was connected to and "
            "which this paste does not put its end on.");
  // Only R1's +5V comes back joined.
  EXPECT_EQ(ListedWith(WrittenNetList(), "R1 1"), (std::vector<std::string>{"R1 1"}));
  EXPECT_EQ(ListedWith(WrittenNetList(), "R2 1"), ListedWith(netList, "R2 1"));
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  CloseCaseSheet();
  sheet_ = nullptr;
  window_ = nullptr;
}

// A second wire drawn with the wire tool from the example's GND symbol pin
// to a free spot: the pin takes it through a junction on its own point,
// joined to the pin by a wire of no length. The symbol cut alone keeps
// that junction for its wire (R2's and the new wire stay there), and put
// back, its pin resting on the junction, it comes back joined to it; so
// does R2, cut alone, after it, or with it (the junction then keeps only
// the new wire, its net no pin: it stays, kept, also through an ASCII
// export between). Each cut and paste back gives the drawing and the net
// list back as they were. The former paste back of
// the symbol was refused (its pin would rest on a junction it was not
// joined to) and left it out of the sheet, and R2 cut next lost its way back
// to GND with the junction gone.
TEST_F(SheetWindowHandlerTest, ANetSymbolCutFromTheJunctionOnItsPinComesBackJoined) {
  const Point r2{210, 105}, ground{260, 105};
  struct Row {
    const char* name;
    std::vector<std::vector<Point>> rounds;  // each selected, cut and pasted back
    bool exportBetween = false;              // File > Export > ASCII Database... between each cut and paste
  } rows[] = {
      {"the GND symbol", {{ground}}},
      {"R2", {{r2}}},
      {"the GND symbol, then R2", {{ground}, {r2}}},
      {"R2 and the GND symbol together", {{r2, ground}}},
      {"R2 and the GND symbol together, an export between", {{r2, ground}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(OpenExampleSheet(false));
    SetSheetTool(sheet_, kWireTool);
    Click(Point{250, 105});
    Click(Point{250, 160});
    UserKeyDown(window_, kEscapeKey, 0);
    SetSheetTool(sheet_, kSelectTool);
    const std::vector<std::string> drawn = DrawnSheet(sheet_);
    ASSERT_NE(std::find(drawn.begin(), drawn.end(), "junction 250,105"), drawn.end());
    const std::string netList = WrittenNetList();
    ASSERT_EQ(ListedWith(netList, "R2 2"), (std::vector<std::string>{"R2 2"}));
    ASSERT_NE(netList.find("GND\tR2\t2"), std::string::npos);
    const size_t messages = presenter_.Messages().size();
    for (const std::vector<Point>& parts : row.rounds) {
      ClearSheetSelection(sheet_);
      Click(parts.front());
      for (size_t k = 1; k < parts.size(); ++k) Drag({parts[k]}, kEventShift);
      ASSERT_EQ(sheet_->selectedComponentCount, int16_t(parts.size()));
      UserKeyDown(window_, 'X', kEventControl);
      ASSERT_NE(DrawnSheet(sheet_), drawn);
      if (row.exportBetween) {
        ASSERT_NO_FATAL_FAILURE(ExportedAsciiReads("BETWEEN.ASC"));
      }
      UserKeyDown(window_, 'V', kEventControl);
      EXPECT_EQ(presenter_.Messages().size(), messages) << presenter_.Messages().back().request.text;
      EXPECT_EQ(DrawnSheet(sheet_), drawn);
      EXPECT_EQ(WrittenNetList(), netList);
      EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    }
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    CloseCaseSheet();
  }
  sheet_ = nullptr;
  window_ = nullptr;
}

// Every set of the example's parts (R1, R2 and U1 on the junction MID, R1
// on +5V, R2 on GND; with the shared GND also R3, whose pin is on GND's
// symbol too) clicked, cut and pasted back three times over: after each
// round the drawing (MID's dot included) and the net list are as they were
// and the nets sound, and the sheet written as its file reads back the same.
// The former paste back lost MID whenever two of its three wires came back
// together, and the sheet it wrote did not read.
TEST_F(SheetWindowHandlerTest, EverySetOfTheExamplesPartsCutAndPastedBackAgainAndAgainGivesTheSheetBack) {
  const Point r1{110, 105}, r2{210, 105}, r3{210, 45}, u1{170, 215};
  auto body = [](const std::string& list) { return list.substr(std::min(list.size(), list.find('\n'))); };
  for (bool sharedGround : {false, true}) {
    std::vector<Point> parts{r1, r2, u1};
    if (sharedGround) parts.push_back(r3);
    for (uint32_t set = 1; set < (1u << parts.size()); ++set) {
      SCOPED_TRACE((sharedGround ? "shared GND, set " : "set ") + std::to_string(set));
      ASSERT_NO_FATAL_FAILURE(OpenExampleSheet(sharedGround));
      const std::string netList = WrittenNetList();
      const std::vector<std::string> drawn = DrawnSheet(sheet_);
      for (int32_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ClearSheetSelection(sheet_);
        bool first = true;
        for (size_t k = 0; k < parts.size(); ++k) {
          if (!(set & (1u << k))) continue;
          if (first)
            Click(parts[k]);
          else
            Drag({parts[k]}, kEventShift);
          first = false;
        }
        UserKeyDown(window_, 'X', kEventControl);
        UserKeyDown(window_, 'V', kEventControl);
        ASSERT_EQ(editing_test::NetInvariantFaults(sheet_), "");
        ASSERT_EQ(WrittenNetList(), netList);
        ASSERT_EQ(DrawnSheet(sheet_), drawn);
      }
      SheetRecord* reread = nullptr;
      ASSERT_EQ(sheet_fixture::ReadSheetBytes(sheet_fixture::WriteSheetBytes(sheet_), &reread), noErr);
      EXPECT_EQ(editing_test::NetInvariantFaults(reread), "");
      EXPECT_EQ(body(WrittenNetList(reread)), body(netList));
      EXPECT_EQ(DrawnSheet(reread), drawn);
      DisposeSheetRecord(reread);
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      CloseCaseSheet();
    }
  }
  sheet_ = nullptr;
  window_ = nullptr;
}

// Copy and Paste, again and again, into the sheet the copy came from: each
// copy lands clear of the sheet's copper, joined as the copied parts were
// (a net of its own each, of their two pins), going on 36 points at a time
// past the places where a pin of it would lie on a wire (U1's pin 36 points
// on lies on the copied wire's level stretch, and each copy's pin on the
// one before). The former code refused the first paste already, and every
// later one.
TEST_F(SheetWindowHandlerTest, CopiesPastedOneAfterAnotherLandClearAndJoinedAsCopied) {
  RunNullEvent();
  SelectWindow(window_);
  FacingPin(1, Point{100, 100}, Point{100, 90});
  FacingPin(2, Point{136, 300}, Point{136, 310});
  for (int16_t id : {1, 2}) {
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, id == 1 ? "U1" : "U2", id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
  }
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  Click(Point{136, 100});
  Click(Point{136, 300});
  SetSheetTool(sheet_, kSelectTool);
  UserKeyDown(window_, 'A', kEventControl);
  UserKeyDown(window_, 'C', kEventControl);
  const size_t messages = presenter_.Messages().size();
  for (int copies = 1; copies <= 3; ++copies) {
    SCOPED_TRACE("copy " + std::to_string(copies));
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(presenter_.Messages().size(), messages);
    // Each copy 72 points on from the one before (the step between them
    // lands U1's copy on the wire of the one before).
    const int16_t on = int16_t(72 * copies);
    const Point pins[2] = {Point{int16_t(100 + on), int16_t(100 + on)}, Point{int16_t(136 + on), int16_t(300 + on)}};
    int32_t found = 0;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      for (const Point& pin : pins) found += EqualPt(c->firstElement->head.points[0], pin);
    EXPECT_EQ(found, 2);
    // The net list: the copied net and one of two pins for each copy.
    const std::string netList = WrittenNetList();
    int32_t nets = 0;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next) {
      const std::vector<std::string> with = ListedWith(netList, GetSheetComponentRefDes(c, sheet_, false) + " 1");
      EXPECT_EQ(with.size(), 2u) << GetSheetComponentRefDes(c, sheet_, false);
      ++nets;
    }
    EXPECT_EQ(nets, 2 * (copies + 1));
    EXPECT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ClearSheetSelection(sheet_);
}

// A copied wired pair whose wire, pasted at the first place 36 points on,
// would run through a third part's free pin, through another net's open
// end, or along another net's wire (each drawn joined, not joined) goes on
// to the next clear place, 72 points on, where its wire runs clear: the
// copy joins its own two pins and the other part stays out of its net.
TEST_F(SheetWindowHandlerTest, APastedWireNeverRunsAcrossWhatItDoesNotJoin) {
  struct Row {
    const char* name;
    std::vector<Point> wire;  // another part's pin (X3, the first point), then the wire drawn from it
  };
  // The copy's wire at the first place runs level at v 136 from h 136 to 236.
  const Row rows[] = {
      {"a free pin", {Point{136, 186}}},
      {"an open end", {Point{250, 186}, Point{136, 186}}},
      {"along a wire", {Point{60, 150}, Point{136, 150}, Point{136, 220}}},
  };
  RunNullEvent();
  SelectWindow(window_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EmptySheet();
    auto designate = [&](int16_t id, const char* designator) {
      ReserveNumber(sheet_->componentIdSet, id, kMaxSixteenBitNumber);
      SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
      SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
    };
    FacingPin(1, Point{100, 100}, Point{100, 90});
    FacingPin(2, Point{100, 200}, Point{100, 210});
    designate(1, "U1");
    designate(2, "U2");
    SetSheetTool(sheet_, kStraightWireTool);
    Click(Point{100, 100});
    Click(Point{100, 200});
    SetSheetTool(sheet_, kSelectTool);
    UserKeyDown(window_, 'A', kEventControl);
    UserKeyDown(window_, 'C', kEventControl);
    ClearSheetSelection(sheet_);
    const Point pin = row.wire.front();
    FacingPin(3, pin, Point{int16_t(pin.v + (pin.v > 136 ? 10 : -10)), pin.h});
    designate(3, "X3");
    if (row.wire.size() > 1) {
      SetSheetTool(sheet_, kStraightWireTool);
      for (Point p : row.wire) Click(p);
      UserKeyDown(window_, kEscapeKey, 0);
      SetSheetTool(sheet_, kSelectTool);
    }
    ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
    const std::string before = WrittenNetList();
    const size_t messages = presenter_.Messages().size();
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(presenter_.Messages().size(), messages);
    ASSERT_EQ(ComponentCount(), 5);
    // The copies of U1 and U2 (the last two parts) 72 points on.
    std::vector<Point> pasted;
    std::string where;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (c->stored.componentFlags[0] & kComponentSelected) {
        pasted.push_back(c->firstElement->head.points[0]);
        where += std::to_string(pasted.back().v) + "," + std::to_string(pasted.back().h) + " ";
      }
    EXPECT_EQ(where, "172,172 172,272 ");
    EXPECT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
    // X3 lies in the net it lay in before; the copy's net holds its two pins.
    const std::string after = WrittenNetList();
    EXPECT_EQ(ListedWith(after, "X3 1"), ListedWith(before, "X3 1"));
    int32_t copiedNets = 0;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next) {
      int32_t pins = 0;
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        pins += IsPinNode(node) &&
                std::any_of(pasted.begin(), pasted.end(), [&](Point p) { return EqualPt(p, node->stored.position); });
      copiedNets += pins == 2;
    }
    EXPECT_EQ(copiedNets, 1);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    ClearSheetSelection(sheet_);
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// On a sheet where every place the paste would go on to lies on a wire (a
// wire running through each of them), the paste is refused: the
// message says where it would have landed first, that the next places are
// taken too, and that a click on a free spot places it; the sheet is as it
// was. A click on a free spot and Paste then put the copy there.
TEST_F(SheetWindowHandlerTest, APasteWithNoClearPlaceSaysWhereAndAClickPlacesIt) {
  RunNullEvent();
  SelectWindow(window_);
  // R7, its pin at (27, 27) reaching up out of a box below it.
  SheetComponent* r7 = FacingPin(7, Point{27, 27}, Point{37, 27});
  AppendSheetElement(NewRectElement(kElementRect, Point{37, 22}, Point{57, 32}, 1, 0, 0, false), &r7->firstElement,
                     &r7->lastElement);
  GetComponentBounds(r7);
  // A wire through each of (27 + 36k, 27 + 36k), k = 1 to 10, from the pin
  // of a part 20 points left of it to an open end 20 points right of it.
  for (int16_t k = 1; k <= 10; ++k) {
    const int16_t at = int16_t(27 + 36 * k);
    FacingPin(int16_t(10 + k), Point{at, int16_t(at - 20)}, Point{at, int16_t(at - 30)});
    SetSheetTool(sheet_, kStraightWireTool);
    Click(Point{at, int16_t(at - 20)});
    Click(Point{at, int16_t(at + 20)});
    UserKeyDown(window_, kEscapeKey, 0);
  }
  SetSheetTool(sheet_, kSelectTool);
  Click(Point{48, 27});
  ASSERT_TRUE(r7->stored.componentFlags[0] & kComponentSelected);
  UserKeyDown(window_, 'C', kEventControl);
  const Point origin = gSheetScrap.origin;
  const std::string netList = WrittenNetList();
  const int32_t components = ComponentCount();
  sheet_->sheetState[0] &= uint8_t(~kSheetModified);
  const size_t messages = presenter_.Messages().size();
  UserKeyDown(window_, 'V', kEventControl);
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  const std::string& said = presenter_.Messages().back().request.text;
  EXPECT_EQ(said, PasteNowhereMessage(Point{int16_t(origin.v + 36), int16_t(origin.h + 36)}, kPasteTries));
  EXPECT_NE(said.find("paste again"), std::string::npos);
  EXPECT_EQ(ComponentCount(), components);
  EXPECT_FALSE(SheetIsModified(sheet_));
  EXPECT_EQ(WrittenNetList(), netList);
  // A click on a free spot on the grid, and the paste lands there.
  const Point spot{27, 405};
  Click(spot);
  UserKeyDown(window_, 'V', kEventControl);
  EXPECT_EQ(presenter_.Messages().size(), messages + 1);
  ASSERT_EQ(ComponentCount(), components + 1);
  const Point pin = sheet_->lastComponent->firstElement->head.points[0];
  EXPECT_TRUE(EqualPt(pin, Point{int16_t(spot.v + 27 - origin.v), int16_t(spot.h + 27 - origin.h)}))
      << pin.v << "," << pin.h;
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ClearSheetSelection(sheet_);
}

}  // namespace
