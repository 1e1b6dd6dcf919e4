// The element information of the footprint editor's tool palette: the lines
// of each kind of element, the pin texts of pads, and when the idle pass
// shows and hides them.
#include "board/footprints/editor/ElementInfo.h"

#include "board/database/hooks/DatabaseHooks.h"
#include "tests/board/footprints/editor/EditorInfoSupport.h"

namespace {

using namespace editor_info_test;

// Fixture for the palette lines of the current element. Lines() joins them with "|", so one string
// comparison checks their wording, order and number, and an empty string means that nothing is
// shown.
class ElementInfo : public BareEditorTest {
 protected:
  std::string Lines() {
    std::string all;
    for (const std::string& line : ElementInfoLines(editor_)) all += (all.empty() ? "" : "|") + line;
    return all;
  }
  // An element of the kind with distinct parameters and bounds, current.
  void MakeCurrent(int16_t kind) {
    DesignElement e{};
    // The distinct values expose a mixed-up field. Pt and Rect take the vertical coordinate first,
    // so Pt(-20, 40) shows as X: 40, Y: -20. The 3 is the pin index that finds a pad's texts, and
    // kinds 33 and 60 show the same field as dA.
    SetElement(&e, 60, 35, 80, 12, 3, 0, kind, 5, Pt(-20, 40), Rect{-30, 10, -10, 70});
    editor_->currentElement = Add(e);
  }
};

TEST_F(ElementInfo, EachKindShowsItsLinesWithTheRawRecordValues) {
  AddText("7", 3)->stored.flags[0] = 0x40;  // flag bit 1: the pin-number text of pin 3
  AddText("VCC", 3);                        // its pin-name text
  struct Case {
    int16_t kind;
    const char* lines;
  } cases[] = {
      {1, "Pin#: 7|W: 60|L: 80|ID: 35|X: 40|Y: -20|Layer: 5"},
      {6, "Pin#: 7|W: 60|L: 80|ID: 35|X: 40|Y: -20|Layer: 5"},
      {40, "Pin#: 7|W: 60|L: 80|ID: 35|X: 40|Y: -20|Gap: 12|Layer: 5"},
      {48, "Pin#: 7|W: 60|L: 80|ID: 35|X: 40|Y: -20|Gap: 12|Layer: 5"},
      {44, "Pin#: 7|LW: 60|dX: 35|dY: 80|X1: 40|Y1: -20|X2: 75|Y2: 60|Layer: 5"},
      {7, "LW: 60|dX: 35|dY: 80|X1: 40|Y1: -20|X2: 75|Y2: 60|Layer: 5"},
      {76, "LW: 60|dX: 35|dY: 80|X1: 40|Y1: -20|X2: 75|Y2: 60|Layer: 5"},
      {12, "Hole: 60|X: 40|Y: -20|Layer: 5"},
      {33, "LW: 60|Sa: 12|dA: 3|X1: 10|Y1: -30|X2: 70|Y2: -10|Layer: 5"},
      {60, "LW: 60|Sa: 12|dA: 3|X1: 10|Y1: -30|X2: 70|Y2: -10|Layer: 5"},
      {55, ""},
      {88, ""},
  };
  // Each pass adds another element and makes it current, so the earlier ones stay in the
  // footprint. For kinds 44, 7 and 76 the second point is computed: X2 = 40 + 35 = 75 and Y2 = -20
  // + 80 = 60.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    MakeCurrent(c.kind);
    EXPECT_EQ(Lines(), c.lines);
  }
  editor_->currentElement = 0;
  EXPECT_EQ(Lines(), "");
}

TEST_F(ElementInfo, PinTextsAreFoundByPinIndexOneOfEachKind) {
  DesignElement pad = Element(1, Pt(0, 0), 60, 35, 0, 0, 4);
  Str255 number, name;
  FindPinTexts(&pad, editor_->stringPool, editor_->textListHead, number, name);
  EXPECT_EQ(PStrToString(number), "?");
  EXPECT_EQ(PStrToString(name), "");
  AddText("A0", 4);
  // Both texts belong to pin 4; only the kTextNodeAttrib flag makes this one the number and leaves
  // "A0" as the name.
  TextRecord* first = AddText("12", 4);
  SetTextFlag(first, kTextNodeAttrib, true);
  SetTextFlag(AddText("99", 4), kTextNodeAttrib, true);  // a later duplicate is not shown
  SetTextFlag(AddText("5", 2), kTextNodeAttrib, true);   // another pin's
  FindPinTexts(&pad, editor_->stringPool, editor_->textListHead, number, name);
  EXPECT_EQ(PStrToString(number), "12");
  EXPECT_EQ(PStrToString(name), "A0");
}

TEST_F(ElementInfo, TheIdlePassShowsTheLinesOnceAndHidesThemWhenNothingIsCurrent) {
  UpdateElementInfo(editor_);
  EXPECT_EQ(editor_->elementInfoShown, 0) << "no element is current";
  MakeCurrent(12);
  UpdateElementInfo(editor_);
  EXPECT_EQ(editor_->elementInfoShown, 1);
  // Hiding leaves currentElement as it is, so the next idle pass shows the lines again.
  HideElementInfo(editor_);  // a change of the current element
  EXPECT_EQ(editor_->elementInfoShown, 0);
  UpdateElementInfo(editor_);
  EXPECT_EQ(editor_->elementInfoShown, 1);
  editor_->currentElement = 0;
  UpdateElementInfo(editor_);
  EXPECT_EQ(editor_->elementInfoShown, 0);
  editor_->currentElement = 9;  // beyond the footprint's elements
  UpdateElementInfo(editor_);
  EXPECT_EQ(editor_->elementInfoShown, 0);
}

}  // namespace

namespace {

using namespace editor_info_test;

// Captures the log in lines_, which is static because the hook's lambda captures nothing. It
// therefore outlives each test and must be cleared in SetUp.
class TextLog : public BareEditorTest {
 protected:
  void SetUp() override {
    BareEditorTest::SetUp();
    lines_.clear();
    gDatabaseHooks.shell.writeLogEntry = [](ConstStringPtr message, uint8_t) {
      lines_.push_back(PStrToString(message));
    };
  }
  // Runs after a failed test too, so the keys don't stay held for later tests.
  void TearDown() override {
    UserKeyState(23, false);
    UserKeyState(56, false);
    BareEditorTest::TearDown();
  }
  static inline std::vector<std::string> lines_;
};

TEST_F(TextLog, APickedTextIsLoggedOnlyWhileBothKeysAreHeld) {
  TextRecord* t = AddText("R1", kTextRefDes, 4, Rect{10, 20, 30, 40});
  SetTextFlag(t, kTextNodeAttrib, true);
  SetTextFlag(t, kTextRot90, true);
  LogTextRecordInfo(t);
  UserKeyState(23, true);
  LogTextRecordInfo(t);
  EXPECT_TRUE(lines_.empty());
  UserKeyState(56, true);
  LogTextRecordInfo(t);
  // 17408 is 0x4400, the flags as one word with the first byte high: 0x4000 for kTextNodeAttrib
  // plus 0x0400 for kTextRot90.
  EXPECT_EQ(lines_,
            (std::vector<std::string>{"======= TXT INFO ======", "Objectindex 0", "NodeNumber -1", "Text Layer 4",
                                      "Text Bounds 10 20 30 40", "17408", " not selected", "node #/ FreeText",
                                      "Visible", "+Rotated", "======= END TXT INFO ======"}));
}

}  // namespace
