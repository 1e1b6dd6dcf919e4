// The symbol editor's Cut, Copy, Paste and Select All: a selection with its
// pins' texts pasted into another symbol or back after a cut, a sheet's
// wiring pasted as lines, pins numbered afresh and never past 128, the net
// symbol's one pin, and the Edit menu of the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/TextStyle.h"
#include "platform/core/Testing.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/symbols/SymbolClipboard.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/symbols/SymbolTools.h"
#include "tests/schematic/editor/EditorTestSupport.h"

namespace {

// Builds small symbols by hand, runs Cut, Copy, Paste and Select All on them, and compares what
// the symbols hold afterwards. The fixture's builders write straight into a record's element and
// text lists, and Contents turns those lists back into sorted strings that can be compared. What
// is cut or copied travels through the global sheet scrap, which outlives an editor, so the
// fixture resets it around each test and several loops clear it again per round. Message counts
// are taken before an operation, so that only the messages it adds are judged.
class SymbolClipboard : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    gSheetScrap = SheetScrapState{};
  }
  void TearDown() override {
    // The scrap is cleared through its own function before the plain state is overwritten with
    // defaults, so no flag or origin reaches the next test.
    ClearSheetScrap();
    gSheetScrap = SheetScrapState{};
    // Picks up editors still open, as when a failed ASSERT returned from a test before its own
    // dispose calls. Windows without a symbol editor record are passed over.
    for (WindowRef w : GetWindowList())
      if (SymbolEditorRecord* r = SymbolEditorOfWindow(w)) DisposeSymbolEditor(r);
    EditorTest::TearDown();
  }

  // Points are given as {v, h}, vertical first, here and in the strings of Contents. The element
  // goes into the list as given, with no drawing tool and no snapping in between.
  SheetElement* AddRect(SymbolEditorRecord* r, Point a, Point b) {
    SheetElement* e = NewRectElement(kElementRect, a, b, 1, 0, 0, false);
    GetSheetElementBounds(e);
    AppendSheetElement(e, &r->symbol.firstElement, &r->symbol.lastElement);
    return e;
  }
  // Pins get their numbers in the order they are added: in a new symbol the first is pin 1 and the
  // second pin 2, which the expected strings rely on. Returns null when no pin could be made.
  SheetElement* AddPin(SymbolEditorRecord* r, Point a, Point b) {
    SheetElement* pin = NewSymbolPin(r, a, b);
    if (!pin) return nullptr;
    AddSymbolPin(r, pin);
    GetSheetElementBounds(pin);
    return pin;
  }
  // The kind ties a text to its owner: a pin's number for that pin's texts, kTextRefDes for a free
  // text. The bounds are an empty rectangle at the given point, so top and left are the position
  // Contents prints. The flags word is replaced as a whole, so a text can be marked selected only
  // after this call.
  SheetText* AddText(SymbolEditorRecord* r, int16_t kind, bool plain, const char* s, Point at) {
    SheetText* t = NewSheetText(&r->symbol.firstText, &r->symbol.lastText);
    t->style = InternTextStyle(DefaultTextStyle(), r->symbol.textStyles);
    SetSheetTextKind(t, kind);
    SetTextFlagsWord(t, plain ? kTextFlagFree : 0);
    t->stored.bounds = Rect{at.v, at.h, at.v, at.h};
    SetSheetTextString(t, r->symbol.namePool, s);
    return t;
  }
  void FillPins(SymbolEditorRecord* r, int32_t count) {
    // Pins stand 2 points apart, so no two share an end. Even the 128th stays well within int16_t,
    // at v = 200 + 2 * 127 = 454.
    for (int32_t i = 0; i < count; ++i) AddPin(r, Point{int16_t(200 + 2 * i), 400}, Point{int16_t(200 + 2 * i), 420});
  }
  static void Select(SheetText* t) { SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagSelected)); }

  // A rectangle, pin 1 with its number and label texts, pin 2, and a free
  // text; the rectangle, pin 1 and the free text selected.
  SymbolEditorRecord* BuildSelectedSymbol() {
    SymbolEditorRecord* r = NewSymbolEditor("SOURCE");
    // The element corners are multiples of this grid (117 = 13 * 9, 153 = 17 * 9), and so is the
    // paste offset of 36 = 4 * 9.
    r->gridSize = 9;
    SheetElement* rect = AddRect(r, Point{90, 90}, Point{180, 180});
    SheetElement* one = AddPin(r, Point{117, 63}, Point{117, 90});
    AddPin(r, Point{153, 63}, Point{153, 90});
    AddText(r, 1, true, "1", Point{108, 72});
    AddText(r, 1, false, "IN", Point{112, 95});
    AddText(r, 2, true, "2", Point{144, 72});
    // Of the texts only the note is selected. Those of pin 1 stay unselected, so their arrival
    // after a paste shows that they follow their pin.
    Select(AddText(r, kTextRefDes, true, "NOTE", Point{190, 100}));
    SetSymbolElementSelected(rect, true);
    SetSymbolElementSelected(one, true);
    UpdateSymbolSingleSelection(r);
    return r;
  }

  // What the symbol holds, relative to an offset: elements by kind and
  // points (pins with their numbers), texts by kind, string and corner.
  static std::vector<std::string> Contents(const SymbolEditorRecord* r, Point offset = Point{0, 0}) {
    std::vector<std::string> lines;
    // Subtracting the offset maps a pasted item back to where it came from: with an offset of
    // 36,36 a pin end at 153,99 prints as 117,63.
    auto pt = [&](Point p) { return std::to_string(p.v - offset.v) + "," + std::to_string(p.h - offset.h); };
    for (const SheetElement* e = r->symbol.firstElement; e; e = e->next) {
      std::string line =
          "element " + std::to_string(e->head.kind) + " " + pt(e->head.points[0]) + " " + pt(e->head.points[1]);
      if (e->head.kind == kElementNode) line += " pin " + std::to_string(SheetElementData(e)[kNodePinNumber]);
      lines.push_back(line);
    }
    for (const SheetText* t = r->symbol.firstText; t; t = t->next)
      lines.push_back("text " + std::to_string(t->stored.textKind) + " " + SheetTextString(t, r->symbol.namePool) +
                      " " + pt(Point{t->stored.bounds.top, t->stored.bounds.left}));
    // Sorting makes the comparison independent of list order, which a cut and a paste may change.
    // The order is that of strings, not numbers, so "153" comes before "99".
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  static int32_t Pins(const SymbolEditorRecord* r) {
    int32_t n = 0;
    for (const SheetElement* e = r->symbol.firstElement; e; e = e->next) n += e->head.kind == kElementNode;
    return n;
  }
};

TEST_F(SymbolClipboard, ASelectionTravelsWithItsPinTextsAndLandsByHowItLeft) {
  struct Case {
    const char* what;
    bool cut;
    bool intoOther;
    int16_t offset;  // of the pasted selection from where it was
    // Lines expected in the source after a cut: pin 2 and its number text, neither of them
    // selected. Empty for a copy, which is not checked against it.
    std::vector<std::string> leftBehind;
  };
  const Case cases[] = {
      {"copy into another symbol", false, true, 36, {}},
      {"cut and pasted back", true, false, 0, {"element 8 153,63 153,90 pin 2", "text 2 2 144,72"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSheetScrap();
    gSheetScrap = SheetScrapState{};
    SymbolEditorRecord* source = BuildSelectedSymbol();
    // Pin 1 with its two texts, the rectangle and the note.
    const std::vector<std::string> taken = {"element 3 90,90 180,180", "element 8 117,63 117,90 pin 1",
                                            "text -1 NOTE 190,100", "text 1 1 108,72", "text 1 IN 112,95"};
    ASSERT_TRUE(c.cut ? CutSymbolSelection(source) : CopySymbolSelection(source));
    // Both flags are masked out together, so a copy also fails here if it carries the cut flag.
    EXPECT_EQ(gSheetScrap.flags & (kScrapFromSymbolEditor | kScrapFromCut),
              c.cut ? kScrapFromSymbolEditor | kScrapFromCut : kScrapFromSymbolEditor);
    if (c.cut) {
      EXPECT_EQ(Contents(source), c.leftBehind);
      EXPECT_EQ(source->selectedElements, 0);
    }
    SymbolEditorRecord* target = c.intoOther ? NewSymbolEditor("TARGET") : source;
    ASSERT_TRUE(PasteScrapIntoSymbol(target));
    // One offset can serve the whole list, because the only row with something left behind is the
    // cut, whose offset is 0.
    std::vector<std::string> expected = taken;
    for (const std::string& line : c.leftBehind) expected.push_back(line);
    std::sort(expected.begin(), expected.end());
    // The cut comes back to its place, the copy 36 points on; what stayed is where it was.
    std::vector<std::string> now = Contents(target, Point{c.offset, c.offset});
    EXPECT_EQ(now, expected);
    // The two are the rectangle and pin 1; texts are counted separately, in selectedTexts.
    EXPECT_EQ(target->selectedElements, 2) << "what was pasted is selected";
    EXPECT_EQ(target->flags & kSymbolModified, kSymbolModified);
    DisposeSymbolEditor(source);
    // After a cut pasted back, target and source are the same record, which must not be disposed
    // twice.
    if (target != source) DisposeSymbolEditor(target);
  }
}

TEST_F(SymbolClipboard, PinsArePastedWithFreshNumbersAndNeverPast128) {
  struct Case {
    int32_t before;
    bool pasted;
  };
  // The two pins in the scrap probe the limit from both sides: 126 + 2 = 128 still fits, while 127
  // + 2 = 129 does not. The paste is then refused as a whole, so the one pin that would fit is not
  // added either.
  for (const Case& c : {Case{0, true}, Case{126, true}, Case{127, false}, Case{128, false}}) {
    SCOPED_TRACE(c.before);
    ClearSheetScrap();
    SymbolEditorRecord* source = NewSymbolEditor("TWO PINS");
    for (SheetElement* pin :
         {AddPin(source, Point{100, 50}, Point{100, 80}), AddPin(source, Point{130, 50}, Point{130, 80})})
      SetSymbolElementSelected(pin, true);
    AddText(source, 2, true, "2", Point{120, 55});
    ASSERT_TRUE(CopySymbolSelection(source));
    SymbolEditorRecord* target = NewSymbolEditor("FULL");
    FillPins(target, c.before);
    const size_t messages = presenter_.Messages().size();
    EXPECT_EQ(PasteScrapIntoSymbol(target), c.pasted);
    EXPECT_EQ(Pins(target), c.before + (c.pasted ? 2 : 0));
    // An ASSERT, since the check that follows reads back() of the message list.
    ASSERT_EQ(presenter_.Messages().size() - messages, c.pasted ? 0u : 1u);
    if (!c.pasted) {
      EXPECT_EQ(presenter_.Messages().back().request.text, kSymbolPinsFullMessage);
    }
    std::vector<int16_t> numbers;
    for (const SheetElement* e = target->symbol.firstElement; e; e = e->next)
      if (e->head.kind == kElementNode) numbers.push_back(SheetElementData(e)[kNodePinNumber]);
    std::sort(numbers.begin(), numbers.end());
    // std::unique compares neighbours only, so this finds duplicates only because the numbers were
    // just sorted.
    EXPECT_EQ(std::unique(numbers.begin(), numbers.end()), numbers.end()) << "every pin its own number";
    if (!numbers.empty()) {
      EXPECT_GE(numbers.front(), 1);
      EXPECT_LE(numbers.back(), kMaxSymbolPinNumber);
    }
    if (c.pasted) {
      // The number text of the old pin 2 follows it to its new number.
      const int16_t newest = numbers.back();
      // The text's kind must change to the new number while its string stays "2". With 126 pins
      // before, the pasted pins become 127 and 128, and the text is looked for under kind 128.
      // FillPins adds no texts, so exactly one can match.
      int32_t following = 0;
      for (const SheetText* t = target->symbol.firstText; t; t = t->next)
        following += t->stored.textKind == newest && SheetTextString(t, target->symbol.namePool) == "2";
      EXPECT_EQ(following, 1);
    }
    DisposeSymbolEditor(source);
    DisposeSymbolEditor(target);
  }
}

TEST_F(SymbolClipboard, ASheetSelectionPastesAsLinesAndItsPartsAsDrawing) {
  SheetRecord* sheet = NewSheetRecord();
  gCurrentSheet = sheet;
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  // Makes a selected part whose body lies left of its pin: for a pin at 99,99 the rectangle runs
  // from 79,49 to 119,89 and the pin's line from 99,99 to 99,89. Returns the net node that ties
  // the pin to the net, for the wire to end on.
  auto part = [&](int16_t id, Point pin) {
    SheetComponent* c = sheet_fixture::AddComponent(sheet, id, pin, "PART");
    AppendSheetElement(NewRectElement(kElementRect, Point{int16_t(pin.v - 20), int16_t(pin.h - 50)},
                                      Point{int16_t(pin.v + 20), int16_t(pin.h - 10)}, 1, 0, 0, false),
                       &c->firstElement, &c->lastElement);
    AppendSheetElement(NewNodeElement(pin, Point{pin.v, int16_t(pin.h - 10)}, 1, 1, 0, 0, 0, false), &c->firstElement,
                       &c->lastElement);
    GetComponentBounds(c);
    c->stored.componentFlags[0] |= kComponentSelected;
    // The flag was set by hand, so the sheet's count of selected parts has to be raised with it.
    ++sheet->selectedComponentCount;
    return sheet_fixture::AddNode(net, pin, c);
  };
  SheetNetNode* a = part(1, Point{99, 99});
  SheetNetNode* b = part(2, Point{153, 297});
  SheetWire* wire = sheet_fixture::AddWire(sheet, a, 1, b, 1, Point{99, 99}, Point{153, 297}, 1);
  // The two inner vertices bend the wire into three segments, 99,99 to 99,198, on to 153,198 and
  // on to 153,297, each expected as a line of its own.
  InsertSheetWireVertex(wire, 0x7FFF, Point{99, 198});
  InsertSheetWireVertex(wire, 0x7FFF, Point{153, 198});
  GetSheetWireBounds(wire);
  GetSheetNetBounds(net);
  sheet_fixture::AddText(sheet, kTextRefDes, "U1", 1);
  ASSERT_TRUE(CopySheetSelection(sheet, kSheetWindowKind, false));
  // Kept before the paste, because pasting moves the scrap's origin. The difference afterwards is
  // how far the drawing was shifted.
  const Point origin = gSheetScrap.origin;

  SymbolEditorRecord* r = NewSymbolEditor("FROM SHEET");
  r->gridSize = 9;
  ASSERT_TRUE(PasteScrapIntoSymbol(r));
  const Point to{int16_t(gSheetScrap.origin.v - origin.v), int16_t(gSheetScrap.origin.h - origin.h)};
  EXPECT_EQ(to.v, 36);
  EXPECT_EQ(to.h, 36);
  std::vector<std::string> lines;
  // The rfind calls at position 0 are prefix tests. They keep lines, pins and texts and leave out
  // the parts' rectangles, which are kind 3.
  for (const std::string& line : Contents(r, to))
    if (line.rfind("element 1 ", 0) == 0 || line.rfind("element 8 ", 0) == 0 || line.rfind("text", 0) == 0)
      lines.push_back(line);
  const std::vector<std::string> expected = {"element 1 153,198 153,297",   "element 1 99,198 153,198",
                                             "element 1 99,99 99,198",      "element 8 153,297 153,287 pin 2",
                                             "element 8 99,99 99,89 pin 1", "text -1 U1 0,0"};
  // Text lines sort after element lines, so the last one is the designator. Cutting at its last
  // space keeps "text -1 U1" and drops the position.
  lines.back() = lines.back().substr(0, lines.back().rfind(' ')) + " 0,0";  // the designator's place is the sheet's
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(Pins(r), 2);
  // Reset before the sheet is disposed, so the global never points at a freed record.
  gCurrentSheet = nullptr;
  DisposeSheetRecord(sheet);
  DisposeSymbolEditor(r);
}

TEST_F(SymbolClipboard, ANetSymbolTakesThePastedPinInPlaceOfItsOwn) {
  SymbolEditorRecord* source = NewSymbolEditor("PINS");
  for (SheetElement* pin :
       {AddPin(source, Point{100, 50}, Point{100, 80}), AddPin(source, Point{130, 50}, Point{130, 80})})
    SetSymbolElementSelected(pin, true);
  ASSERT_TRUE(CopySymbolSelection(source));
  SymbolEditorRecord* r = NewSymbolEditor("NET");
  r->netSymbol = 31;
  SheetElement* own = AddPin(r, Point{20, 20}, Point{20, 40});
  AddRect(r, Point{40, 10}, Point{60, 30});
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(PasteScrapIntoSymbol(r));
  EXPECT_EQ(Pins(r), 1) << "one pin: the first pasted, in place of its own";
  const SheetElement* pin = nullptr;
  for (const SheetElement* e = r->symbol.firstElement; e; e = e->next)
    if (e->head.kind == kElementNode) pin = e;
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(SheetElementData(pin)[kNodePinNumber], 1);
  EXPECT_EQ(SheetElementData(pin)[kNodePinType], 8);
  // The symbol's own pin stood at h = 20, so 86 shows that the remaining pin came from the scrap.
  EXPECT_EQ(pin->head.points[0].h, 50 + 36);
  // Cutting it leaves the pin: a net symbol keeps its one pin.
  SelectAllInSymbol(r, false);
  ASSERT_TRUE(CutSymbolSelection(r));
  EXPECT_EQ(Pins(r), 1);
  // With one pin counted above, an equal first and last element means the pin is alone: the
  // rectangle went, and the pin stayed although it was selected too.
  EXPECT_EQ(r->symbol.firstElement, r->symbol.lastElement);
  DisposeSymbolEditor(source);
  DisposeSymbolEditor(r);
}

// A cut or paste that runs out of memory at any of its allocations takes and
// adds nothing, and says so.
TEST_F(SymbolClipboard, ACutOrPasteShortOfMemoryLeavesTheSymbolWhole) {
  // Whether the armed failure was still waiting when the operation ended.
  auto untouched = [](int32_t after) {
    // Uses up allocations until the armed failure comes. If the operation made none, the failure
    // arrives at probe after + 1, hence the inclusive bound. With after = 2 and two allocations
    // made, the first probe already fails. Has to run while the FailingAllocation is still in
    // scope.
    for (int32_t k = 0; k <= after; ++k)
      if (platform_testing_hooks::AllocationShouldFail()) return true;
    return false;
  };
  int32_t refused = 0;
  // Each round lets the failure come one allocation later. There is no upper bound: the loop ends
  // once an operation finishes with the failure still waiting.
  for (int32_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    ClearSheetScrap();
    SymbolEditorRecord* r = BuildSelectedSymbol();
    const std::vector<std::string> whole = Contents(r);
    const size_t messages = presenter_.Messages().size();
    bool cut = false, ranThrough = false;
    {
      // The braces limit the failure to the operation and the probe, so building the symbol and
      // comparing strings are not hit by it.
      testing_platform::FailingAllocation fail(after);
      cut = CutSymbolSelection(r);
      ranThrough = untouched(after);
    }
    if (!cut) {
      ++refused;
      EXPECT_EQ(Contents(r), whole);
      EXPECT_EQ(gScrapSheet, nullptr);
      ASSERT_GT(presenter_.Messages().size(), messages);
      EXPECT_EQ(presenter_.Messages().back().request.text, kCopyNoMemoryMessage);
    }
    DisposeSymbolEditor(r);
    if (ranThrough) break;
  }
  // Without this the test would also pass if the failure never reached an allocation of the cut.
  EXPECT_GT(refused, 0);

  ClearSheetScrap();
  SymbolEditorRecord* source = BuildSelectedSymbol();
  ASSERT_TRUE(CopySymbolSelection(source));
  SymbolEditorRecord* target = NewSymbolEditor("TARGET");
  refused = 0;
  for (int32_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    SelectAllInSymbol(target, false);
    // The target is reused, so whatever an earlier round pasted is removed before the failure is
    // armed.
    DeleteSymbolSelection(target);
    const size_t messages = presenter_.Messages().size();
    bool pasted = false, ranThrough = false;
    {
      testing_platform::FailingAllocation fail(after);
      pasted = PasteScrapIntoSymbol(target);
      ranThrough = untouched(after);
    }
    if (!pasted) {
      ++refused;
      EXPECT_TRUE(Contents(target).empty());
      EXPECT_EQ(Pins(target), 0);
      ASSERT_GT(presenter_.Messages().size(), messages);
      EXPECT_EQ(presenter_.Messages().back().request.text, kPasteNoMemoryMessage);
    } else {
      // The five are the rectangle, pin 1, its number and label texts, and the note. A paste that
      // reports success must be complete, whether or not the failure was used up.
      EXPECT_EQ(Contents(target).size(), 5u);
    }
    if (ranThrough) break;
  }
  EXPECT_GT(refused, 0);
  DisposeSymbolEditor(source);
  DisposeSymbolEditor(target);
}

TEST_F(SymbolClipboard, SelectAllTakesElementsAndPlainTextsOrWithControlEveryVisibleText) {
  struct Case {
    bool textsOnly;
    int16_t elements, texts;
  };
  // Without control the rectangle, the pin and NOTE are taken; the pin's number text is not
  // counted although it is visible. With control no element is taken, but both the number text and
  // NOTE are.
  for (const Case& c : {Case{false, 2, 1}, Case{true, 0, 2}}) {
    SCOPED_TRACE(c.textsOnly);
    SymbolEditorRecord* r = NewSymbolEditor("");
    AddRect(r, Point{90, 90}, Point{180, 180});
    AddPin(r, Point{117, 63}, Point{117, 90});
    AddText(r, 1, true, "1", Point{108, 72});
    AddText(r, kTextRefDes, true, "NOTE", Point{190, 100});
    SheetText* hidden = AddText(r, kTextRefDes, true, "HIDDEN", Point{200, 100});
    SetTextFlagsWord(hidden, uint16_t(TextFlagsWord(hidden) | kTextFlagHidden));
    SelectAllInSymbol(r, c.textsOnly);
    EXPECT_EQ(r->selectedElements, c.elements);
    EXPECT_EQ(r->selectedTexts, c.texts);
    EXPECT_FALSE(TextFlagsWord(hidden) & kTextFlagSelected);
    DisposeSymbolEditor(r);
  }
}

TEST_F(SymbolClipboard, TheEditMenuFollowsTheSelectionAndThePinTool) {
  SymbolEditorRecord* r = NewSymbolEditor("");
  SheetElement* rect = AddRect(r, Point{90, 90}, Point{180, 180});
  EXPECT_FALSE(ItemOf(kCopyCommand).enabled);
  // Paste is expected to be enabled even though SetUp has just reset the scrap.
  EXPECT_TRUE(ItemOf(kPasteCommand).enabled);
  EXPECT_TRUE(ItemOf(kSelectAllCommand).enabled);
  SetSymbolElementSelected(rect, true);
  UpdateSymbolSingleSelection(r);
  EXPECT_TRUE(ItemOf(kCutCommand).enabled);
  EXPECT_TRUE(ItemOf(kCopyCommand).enabled);
  SetSymbolEditorTool(r, kSymbolPinTool);
  EXPECT_FALSE(ItemOf(kSelectAllCommand).enabled) << "not while the pin tool is out";
  DisposeSymbolEditor(r);
}

}  // namespace
