// Find: the text and number comparisons, and the search steps through a
// sheet shown in its window: each match selected in turn, the beep after
// the last, the walk starting over after it, texts and wires by their own
// rules, and the jump to a named net that leaves the person's search alone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/editor/find/Find.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

using namespace sheet_fixture;

void SetSearch(int16_t what, int16_t field, int16_t comparison, const char* text) {
  InitFindState();
  gFindState.what = what;
  gFindState.fieldEntry = field;
  gFindState.comparisonEntry = comparison;
  std::strncpy(gFindState.searchText, text, sizeof gFindState.searchText - 1);
  gFindState.searchSetUp = true;
}

TEST(FindMatch, TextComparisonsIgnoreCaseAndEndsWithTestsTheEnd) {
  struct Case {
    int16_t comparison;
    const char* search;
    const char* candidate;
    bool match;
  };
  const std::vector<Case> cases = {
      {kFindIs, "ABC", "abc", true},         {kFindIs, "ABC", "ABCD", false},
      {kFindContains, "bc", "ABCD", true},   {kFindContains, "X", "ABCD", false},
      {kFindBeginsWith, "ab", "ABCD", true}, {kFindBeginsWith, "BC", "ABCD", false},
      {kFindEndsWith, "AB", "ABAB", true},   {kFindEndsWith, "cd", "ABCD", true},
      {kFindEndsWith, "AB", "ABA", false},   {kFindEndsWith, "ABCDE", "BCDE", false},
  };
  for (const Case& c : cases) {
    SetSearch(kFindText, 1, c.comparison, c.search);
    EXPECT_EQ(MatchFindText(c.candidate), c.match) << c.comparison << " " << c.search << " " << c.candidate;
  }
  SetSearch(kFindSymbols, kFindClassId, kFindEqual, "42");
  const std::vector<std::pair<int16_t, std::vector<bool>>> numbers = {{kFindEqual, {false, true, false}},
                                                                      {kFindLess, {true, false, false}},
                                                                      {kFindGreater, {false, false, true}},
                                                                      {kFindNotEqual, {true, false, true}}};
  for (const auto& [comparison, expected] : numbers) {
    gFindState.comparisonEntry = comparison;
    EXPECT_EQ(MatchFindNumber(41), expected[0]) << comparison;
    EXPECT_EQ(MatchFindNumber(42), expected[1]) << comparison;
    EXPECT_EQ(MatchFindNumber(43), expected[2]) << comparison;
  }
  InitFindState();
}

class FindTest : public EditorTest {
 public:
  void SetUp() override {
    EditorTest::SetUp();
    InitFindState();
    sheet_ = NewUntitledSheet();
    ASSERT_NE(sheet_, nullptr);
    r1_ = AddComponent(sheet_, 1, Point{100, 100}, "RES");
    c1_ = AddComponent(sheet_, 2, Point{100, 300}, "CAP");
    r2_ = AddComponent(sheet_, 3, Point{2000, 3000}, "res");
    for (SheetComponent* c : {r1_, c1_, r2_}) {
      const Point p = c->stored.position;
      SetSheetComponentBounds(c, Rect{p.v, p.h, int16_t(p.v + 20), int16_t(p.h + 40)});
    }
    c1_->stored.classId = 7;
    AddText(sheet_, kTextRefDes, "R1", 1);
    AddText(sheet_, kTextRefDes, "C1", 2);
    AddText(sheet_, kTextRefDes, "R2", 3);
    free_ = AddText(sheet_, kTextLoose, "ABAB", 0);
    hidden_ = AddText(sheet_, kTextLoose, "XAB", 0);
    SetTextFlagsWord(hidden_, TextFlagsWord(hidden_) | kTextFlagHidden);

    // Net CLK: pin of R1, a junction; a wire between them, an open wire
    // from the junction, a bridge stub and a bus entry (both open).
    clk_ = NewSheetNet();
    AppendSheetNet(clk_, &sheet_->firstNet, &sheet_->lastNet);
    const unsigned char name[] = {3, 'C', 'L', 'K'};
    SetSheetNetName(clk_, sheet_->namePool, name);
    clk_->stored.priority = 5;
    SheetNetNode* pin = AddNode(clk_, Point{110, 140}, r1_);
    SheetNetNode* junction = AddNode(clk_, Point{110, 200}, nullptr);
    joined_ = AddWire(sheet_, pin, 1, junction, 3, Point{110, 140}, Point{110, 200}, 1);
    open_ = AddWire(sheet_, junction, 1, nullptr, 0, Point{110, 200}, Point{110, 260}, 2);
    SheetWire* bridge = AddWire(sheet_, junction, 2, nullptr, 0, Point{110, 200}, Point{82, 200}, 3);
    bridge->flags[0] |= kWireBridge;
    SheetWire* busEntry = AddWire(sheet_, junction, 4, nullptr, 0, Point{110, 200}, Point{110, 180}, 4);
    busEntry->flags[0] |= kWireBusEnd;
  }
  void TearDown() override {
    InitFindState();
    EditorTest::TearDown();
  }

  std::vector<SheetComponent*> SelectedComponents() const {
    std::vector<SheetComponent*> out;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (c->stored.componentFlags[0] & kComponentSelected) out.push_back(c);
    return out;
  }

  SheetRecord* sheet_ = nullptr;
  SheetComponent *r1_ = nullptr, *c1_ = nullptr, *r2_ = nullptr;
  SheetText *free_ = nullptr, *hidden_ = nullptr;
  SheetNet* clk_ = nullptr;
  SheetWire *joined_ = nullptr, *open_ = nullptr;
};

TEST_F(FindTest, EachMatchInTurnThenABeepThenFromTheStartAgain) {
  auto window = static_cast<WindowRef>(sheet_->window);
  const int16_t h = int16_t((r2_->stored.bounds.left + r2_->stored.bounds.right) / 2);
  const int16_t v = int16_t((r2_->stored.bounds.top + r2_->stored.bounds.bottom) / 2);
  auto shown = [&] {
    Rect visible;
    GetWindowVisibleRect(window, &visible);
    return h >= visible.left && h <= visible.right && v >= visible.top && v <= visible.bottom;
  };
  ASSERT_FALSE(shown());
  SetSearch(kFindSymbols, kFindSymbolName, kFindIs, "RES");
  const std::vector<SheetComponent*> expected = {r1_, r2_, nullptr, r1_};
  for (SheetComponent* want : expected) {
    const int32_t beeps = presenter_.Beeps();
    EXPECT_EQ(FindNext(false), want != nullptr);
    if (!want) {
      EXPECT_EQ(presenter_.Beeps(), beeps + 1);
      continue;
    }
    EXPECT_EQ(SelectedComponents(), std::vector<SheetComponent*>{want});
    Rect hilite;
    GetHiliteBounds(SheetHilite(sheet_), &hilite);
    EXPECT_EQ(hilite.top, want->stored.bounds.top);
    EXPECT_EQ(hilite.left, want->stored.bounds.left);
    // The far one was scrolled into view.
    if (want == r2_) {
      EXPECT_TRUE(shown());
    }
  }
  // A reference designator selects its component; "Find next" from the
  // Utilities menu runs the step.
  SetSearch(kFindSymbols, kFindRefDes, kFindIs, "c1");
  EXPECT_EQ(SendCommand(FrontWindow(), kFindNextCommand, 0), 1);
  EXPECT_EQ(SelectedComponents(), std::vector<SheetComponent*>{c1_});
}

// The part the next step would resume at (C1, after R1) freed by an edit
// that kept the search: the search lets go of its place, as an edit that
// marks the sheet modified makes it: the next step ends the sheet (a beep)
// and the one after starts it afresh (R1 again), rather than walk on from
// the freed block, or from a part made later in it. The former search kept
// the freed part as where it resumed.
TEST_F(FindTest, APartTheNextStepResumesAtFreedStartsTheSearchAfresh) {
  SetSearch(kFindSymbols, kFindSymbolName, kFindIs, "RES");
  ASSERT_TRUE(FindNext(false));
  ASSERT_EQ(SelectedComponents(), std::vector<SheetComponent*>{r1_});
  ASSERT_EQ(gFindState.nextComponent, c1_);
  {
    CurrentSheetFor current(sheet_);
    UnlinkSheetComponent(c1_, r1_, &sheet_->firstComponent, &sheet_->lastComponent);
    DisposeSheetComponent(c1_);
  }
  EXPECT_EQ(gFindState.nextComponent, nullptr);
  EXPECT_FALSE(gFindState.positioned);
  const int32_t beeps = presenter_.Beeps();
  EXPECT_FALSE(FindNext(false));
  EXPECT_EQ(presenter_.Beeps(), beeps + 1);
  ASSERT_TRUE(FindNext(false));
  EXPECT_EQ(SelectedComponents(), std::vector<SheetComponent*>{r1_});
}

TEST_F(FindTest, FieldsTextsAndWiresFollowTheirRules) {
  struct Case {
    const char* name;
    int16_t what, field, comparison;
    const char* text;
    std::function<bool(FindTest*)> selected;
  };
  const std::vector<Case> cases = {
      {"class id of the capacitor", kFindSymbols, kFindClassId, kFindEqual, "7",
       [](FindTest* t) { return t->SelectedComponents() == std::vector<SheetComponent*>{t->c1_}; }},
      {"text ending with AB, the hidden one left out", kFindText, 1, kFindEndsWith, "ab",
       [](FindTest* t) {
         return (TextFlagsWord(t->free_) & kTextFlagSelected) && !(TextFlagsWord(t->hidden_) & kTextFlagSelected) &&
                t->SelectedComponents().empty();
       }},
      {"wire by net name", kFindWires, kFindNetName, kFindIs, "clk",
       [](FindTest* t) { return t->sheet_->currentNet == t->clk_ && t->sheet_->currentWire == t->joined_; }},
      {"wire by priority", kFindWires, kFindNetPriority, kFindGreater, "4",
       [](FindTest* t) { return t->sheet_->currentNet == t->clk_ && t->sheet_->currentWire == t->joined_; }},
      {"unterminated wire, stubs and bus entries left out", kFindUnterminatedWires, 1, 1, "",
       [](FindTest* t) { return t->sheet_->currentWire == t->open_; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSearch(c.what, c.field, c.comparison, c.text);
    ASSERT_TRUE(FindNext(false));
    EXPECT_TRUE(c.selected(this));
    // Each of these has one match on the sheet: the next step beeps.
    const int32_t beeps = presenter_.Beeps();
    EXPECT_FALSE(FindNext(false));
    EXPECT_EQ(presenter_.Beeps(), beeps + 1);
  }
}

TEST_F(FindTest, JumpingToANamedNetLeavesTheSearchAsItWas) {
  SetSearch(kFindSymbols, kFindSymbolName, kFindIs, "RES");
  ASSERT_TRUE(FindNext(false));
  gCurrentSheet = sheet_;
  const unsigned char name[] = {3, 'c', 'l', 'k'};
  EXPECT_TRUE(FindNetWireByName(name));
  EXPECT_EQ(sheet_->currentWire, joined_);
  EXPECT_STREQ(gFindState.searchText, "RES");
  EXPECT_EQ(gFindState.what, kFindSymbols);
  // The search goes on after the first resistor.
  ASSERT_TRUE(FindNext(false));
  EXPECT_EQ(SelectedComponents(), std::vector<SheetComponent*>{r2_});
  const unsigned char none[] = {2, 'N', 'O'};
  EXPECT_FALSE(FindNetWireByName(none));
}

// The dialog as a person uses it: the field and comparison pop-ups follow
// what is searched, a number comparison keeps the text a number, and the
// project scopes are off for a sheet outside a project.
TEST_F(FindTest, TheDialogFollowsWhatIsSearched) {
  presenter_.ExpectDialog(kFindDialogId)
      .ExpectValue(kFindCurrentSheetItem, 1)
      .ExpectEnabled(kFindLoadedSheetsItem, false)
      .ExpectEnabled(kFindAllSheetsItem, false)
      .ExpectVisible(kFindSymbolFieldItem, true)
      .ExpectVisible(kFindWireFieldItem, false)
      .ExpectText(kFindTextComparisonItem, "contains")
      .ExpectEnabled(1, false)
      .Hit(kFindWhatItem)  // Wires
      .ExpectText(kFindWhatItem, "Wires")
      .ExpectVisible(kFindSymbolFieldItem, false)
      .ExpectVisible(kFindWireFieldItem, true)
      .ExpectText(kFindWireFieldItem, "Name")
      .Hit(kFindWireFieldItem)  // Priority
      .ExpectVisible(kFindTextComparisonItem, false)
      .ExpectVisible(kFindNumberComparisonItem, true)
      .ExpectText(kFindNumberComparisonItem, "is equal to")
      .Type(kFindTextItem, "12a")
      .ExpectText(kFindTextItem, "12")
      .ExpectEnabled(1, true)
      .Hit(kFindWhatItem)  // Unterminated Wires
      .ExpectVisible(kFindContentsItem, true)
      .ExpectVisible(kFindNoComparisonItem, true)
      .ExpectVisible(kFindNumberComparisonItem, false)
      .ExpectEnabled(kFindTextItem, false)
      .ExpectEnabled(kFindWhoseItem, false)
      .Hit(1);
  presenter_.ChoosePopUp(2);
  presenter_.ChoosePopUp(2);
  presenter_.ChoosePopUp(3);
  ASSERT_TRUE(FindNext(true));
  EXPECT_EQ(gFindState.what, kFindUnterminatedWires);
  EXPECT_EQ(sheet_->currentWire, open_);
  EXPECT_STREQ(gFindState.searchText, "12");

  // Cancelled: nothing is searched, the text typed is kept.
  presenter_.ExpectDialog(kFindDialogId)
      .ExpectText(kFindWhatItem, "Unterminated Wires")
      .Hit(kFindWhatItem)  // Text
      .ExpectVisible(kFindTextComparisonItem, true)
      .Paste(kFindTextItem, "abab")
      .Hit(2);
  presenter_.ChoosePopUp(4);
  const int32_t beeps = presenter_.Beeps();
  EXPECT_FALSE(FindNext(true));
  EXPECT_EQ(presenter_.Beeps(), beeps);
  EXPECT_STREQ(gFindState.searchText, "abab");
  EXPECT_FALSE(gFindState.confirmed);
}

}  // namespace

namespace {

// A project of two sheet files, neither loaded, each with a resistor.
class FindProjectTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    InitFindState();
    FSSpec project = SpecOf("p.SPR");
    ASSERT_TRUE(CreateProject(&project));
    FSSpec a = SpecOf("a.SCM"), b = SpecOf("b.SCM");
    for (auto [spec, number] : {std::pair{&a, 11u}, std::pair{&b, 12u}}) {
      SmallSheet small = BuildSmallSheet();
      small.sheet->stored.drawingNumber = number;
      ASSERT_TRUE(SafeSaveSchematic(small.sheet, spec, false));
      DisposeSheetRecord(small.sheet);
    }
    AddSheetsFromFiles({a, b});
    ASSERT_EQ(ProjectSheetCount(), 2);
  }
  void TearDown() override {
    InitFindState();
    CloseProjectSheets(0, kCloseDiscarding);
    CloseProjectState();
    EditorTest::TearDown();
  }
};

TEST_F(FindProjectTest, AllProjectSheetsOpensEachInTurnAndClosesItAgain) {
  SetSearch(kFindSymbols, kFindSymbolName, kFindIs, "res");
  gFindState.scope = kFindAllSheetsItem;
  for (int32_t s : {1, 2}) {
    SCOPED_TRACE(s);
    ASSERT_TRUE(FindNext(false));
    SheetRecord* sheet = GetProjectSheetRecord(s);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(gCurrentSheet, sheet);
    EXPECT_TRUE(sheet->firstComponent->stored.componentFlags[0] & kComponentSelected);
    // The sheet searched before, opened by the search and unchanged, is closed.
    if (s == 2) {
      EXPECT_EQ(GetProjectSheetRecord(1), nullptr);
    }
  }
  const int32_t beeps = presenter_.Beeps();
  EXPECT_FALSE(FindNext(false));
  EXPECT_EQ(presenter_.Beeps(), beeps + 1);
  EXPECT_EQ(GetProjectSheetRecord(2), nullptr);

  // Loaded sheets only: the one loaded is searched, the other left alone.
  SheetRecord* second = nullptr;
  ASSERT_EQ(LoadProjectSheet(2, &second), noErr);
  SetSearch(kFindSymbols, kFindSymbolName, kFindIs, "res");
  gFindState.scope = kFindLoadedSheetsItem;
  ASSERT_TRUE(FindNext(false));
  EXPECT_EQ(gCurrentSheet, second);
  EXPECT_EQ(GetProjectSheetRecord(1), nullptr);
  EXPECT_FALSE(FindNext(false));
  EXPECT_EQ(GetProjectSheetRecord(2), second);
}

}  // namespace
