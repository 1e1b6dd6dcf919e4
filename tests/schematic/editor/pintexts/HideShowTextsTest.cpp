// Text > Hide/Show text: which switches and scopes the dialog offers, and
// which texts Hide and Show change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/qt/QtPresenter.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Presenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/editing/SheetPinTexts.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "tests/schematic/editor/QtDialogShot.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/DialogLayoutChecks.h"

using testing_platform::ScriptedPresenter;

namespace {

// A sheet with two components, on which the tests run the dialog by script. AddText puts texts on
// it, Context describes it to the code under test, and the two counters record what that code
// calls back.
class HideShowSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program whose resources are in use is a global setting, so it is kept here and put back
    // in TearDown for the tests that follow.
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
    sheet_ = NewSheetRecord();
    ASSERT_NE(sheet_, nullptr);
    for (int16_t id : {1, 2}) {
      SheetComponent* c = NewSheetComponent();
      c->stored.componentId = id;
      // Component 1 runs from 100 to 140 down the sheet and component 2 from 200 to 240. The test
      // of the name texts relies on that top edge of 200.
      SetSheetComponentBounds(c, Rect{int16_t(100 * id), 100, int16_t(100 * id + 40), 140});
      c->stored.symbolName = InternPoolText(sheet_->namePool, "INV", 3, nullptr);
      AppendSheetComponent(c, &sheet_->firstComponent, &sheet_->lastComponent);
    }
  }
  void TearDown() override {
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    DisposeSheetRecord(sheet_);
    SetResourceProgram(previous_);
  }
  // The sheet owns the new text, which joins the end of its list. The flags word is set as a
  // whole, so a test has to pass every flag it wants.
  SheetText* AddText(int16_t kind, int16_t owner, uint16_t flags) {
    SheetText* t = NewSheetText(&sheet_->firstText, &sheet_->lastText);
    t->style = InternTextStyle(DefaultTextStyle(), sheet_->textStyles);
    SetSheetTextKind(t, kind);
    SetSheetTextOwnerId(t, owner);
    SetTextFlagsWord(t, flags);
    SetSheetTextString(t, sheet_->namePool, "T");
    return t;
  }
  // The selection is worked out here once, so a test that changes a flag has to build a new
  // context before it runs the dialog again.
  PinTextContext Context(int16_t windowKind) {
    PinTextContext c;
    c.windowKind = windowKind;
    // The addresses of the list's ends are handed over, not their values, because showing names
    // can add texts to the sheet.
    c.firstText = &sheet_->firstText;
    c.lastText = &sheet_->lastText;
    c.namePool = sheet_->namePool;
    c.styles = sheet_->textStyles;
    // Window kind 101 is the sheet; the other kind used in these tests, 102, is a symbol window
    // and gets no components.
    c.firstComponent = windowKind == 101 ? sheet_->firstComponent.get() : nullptr;
    // The two kinds of call add different amounts, so a total of 1 means exactly one call, and one
    // that drops the undo.
    c.markModified = [this](bool dropUndo) { modified_ += dropUndo ? 1 : 100; };
    c.deselectText = [this](SheetText* t) {
      SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagSelected));
      ++deselected_;
    };
    c.textSelected = [](const SheetText* t) { return (TextFlagsWord(t) & kTextFlagSelected) != 0; };
    c.ownerSelected = [this](int16_t id) {
      SheetComponent* comp = FindSheetComponentById(sheet_->firstComponent, id);
      // An owner id without a component on the sheet counts as not selected.
      return comp && (comp->stored.componentFlags[0] & kComponentSelected);
    };
    for (SheetText* t = sheet_->firstText; t; t = t->next) c.textsSelected |= c.textSelected(t);
    for (SheetComponent* comp = sheet_->firstComponent; comp; comp = comp->next)
      c.devicesSelected |= (comp->stored.componentFlags[0] & kComponentSelected) != 0;
    return c;
  }
  static bool Hidden(const SheetText* t) { return (TextFlagsWord(t) & kTextFlagHidden) != 0; }

  ScriptedPresenter presenter_;
  std::string previous_;
  SheetRecord* sheet_ = nullptr;
  int modified_ = 0;
  int deselected_ = 0;
};

TEST_F(HideShowSheet, LayoutHoldsItsSwitchesScopesAndButtons) {
  using dialog_checks::ExpectLayoutItems;
  // Items 1 to 6 are the switches for the kinds of text, 7 to 9 the scopes, and 10 to 12 Hide,
  // Show and Cancel. The scripts below use these numbers, so changing the layout means changing
  // them too.
  const DialogItemKind B = kButtonDialogItem, C = kCheckBoxDialogItem, R = kRadioDialogItem, G = kGroupDialogItem;
  ExpectLayoutItems({kHideShowTextDialogId,
                     {{1, C},
                      {2, C},
                      {3, C},
                      {4, C},
                      {5, C},
                      {6, C},
                      {7, R},
                      {8, R},
                      {9, R},
                      {10, B},
                      {11, B},
                      {12, B},
                      {13, G},
                      {14, G}}});
}

TEST_F(HideShowSheet, QtDialogHoldsEveryItemInside) {
  // The real Qt dialog takes the place of the current presenter for this test, which has to be put
  // back at the end.
  Presenter* previous = GetPresenter();
  InstallQtPresenter();
  // Has to be arranged before the dialog is run, as the test gets control back only when the
  // dialog has closed.
  qt_dialog_shot::WhenShown("hide-show-text.png");
  HideShowRecord record;
  RunHideShowDialog(record);
  EXPECT_EQ(record.action, kHideShowCancelled);
  SetPresenter(previous);
}

TEST_F(HideShowSheet, DialogOffersWhatTheWindowAndSelectionAllow) {
  struct Row {
    const char* what;
    int16_t windowKind;
    bool textsSelected, devicesSelected;
    bool namesEnabled, selectedTextEnabled, selectedDevicesEnabled;
    // The scope the dialog opens with, given as the number of its radio button. When both texts
    // and devices are selected, the texts come first.
    int16_t scope;
  } rows[] = {
      {"sheet, nothing selected", 101, false, false, true, false, false, kScopeAllText},
      {"sheet, texts selected", 101, true, false, true, true, false, kScopeSelectedText},
      {"sheet, devices selected", 101, false, true, true, false, true, kScopeSelectedDevices},
      {"sheet, both selected", 101, true, true, true, true, true, kScopeSelectedText},
      {"symbol", 102, false, false, false, false, false, kScopeAllText},
  };
  for (const Row& r : rows) {
    HideShowRecord record;
    record.windowKind = r.windowKind;
    record.textsSelected = r.textsSelected;
    record.devicesSelected = r.devicesSelected;
    // The script is laid down first and played when the dialog runs below. Choosing a kind makes
    // Hide available, but Show stays off while the scope is the selected texts and comes on once
    // item 7 widens it to all text.
    presenter_.ExpectDialog(kHideShowTextDialogId)
        .ExpectEnabled(1, r.namesEnabled)
        .ExpectEnabled(2, r.namesEnabled)
        .ExpectEnabled(8, r.selectedTextEnabled)
        .ExpectEnabled(9, r.selectedDevicesEnabled)
        .ExpectValue(r.scope, 1)
        .ExpectEnabled(10, false)  // no kind chosen yet
        .ExpectEnabled(11, false)
        .Toggle(3)
        .ExpectEnabled(10, true)
        .ExpectEnabled(11, r.scope != kScopeSelectedText)
        .Hit(7)
        .ExpectEnabled(11, true)
        .Return()  // no default button: the switches stay
        .ExpectValue(1, 0)
        .ExpectOpen()
        .Escape();
    RunHideShowDialog(record);
    EXPECT_EQ(record.action, kHideShowCancelled) << r.what;
  }
}

TEST_F(HideShowSheet, HideAndShowChangeOnlyTheChosenKindsInScope) {
  // The free flag divides this kind in two: with it a text is a pin number (switch 3), without it
  // a label (switch 4). For designators it works the other way round, and the one without the flag
  // answers to switch 2.
  SheetText* number1 = AddText(3, 1, kTextFlagFree);
  SheetText* label1 = AddText(3, 1, 0);
  SheetText* number2 = AddText(3, 2, kTextFlagFree | kTextFlagSelected);
  SheetText* plain = AddText(kTextRefDes, 1, kTextFlagFree);
  SheetText* refDes = AddText(kTextRefDes, 1, 0);
  SheetText* user = AddText(kTextValue, 2, kTextFlagAttribute);
  // Pin numbers of every text hidden: the selected one loses its selection.
  presenter_.ExpectDialog(kHideShowTextDialogId).Hit(7).Toggle(3).Toggle(2).Hit(10);
  PinTextContext c = Context(101);
  EXPECT_TRUE(HideShowTexts(c));
  EXPECT_TRUE(Hidden(number1));
  EXPECT_TRUE(Hidden(number2));
  EXPECT_TRUE(Hidden(refDes));
  EXPECT_FALSE(Hidden(label1));
  EXPECT_FALSE(Hidden(plain));  // plain text is no designator
  EXPECT_FALSE(Hidden(user));
  // Of the three texts hidden, number2 was the only one selected.
  EXPECT_EQ(deselected_, 1);
  // One call for the whole command, however many texts it changed.
  EXPECT_EQ(modified_, 1);

  // Show in the selected devices' scope reaches component 2's texts only.
  sheet_->lastComponent->stored.componentFlags[0] |= kComponentSelected;
  presenter_.ExpectDialog(kHideShowTextDialogId).ExpectValue(9, 1).Toggle(3).Hit(11);
  c = Context(101);
  EXPECT_TRUE(HideShowTexts(c));
  EXPECT_FALSE(Hidden(number2));
  // Belongs to component 1, which is not selected, so it stays hidden.
  EXPECT_TRUE(Hidden(number1));

  // Cancel and a Hide that finds nothing to change leave the sheet unmodified.
  modified_ = 0;
  // Switch 6 would reach the attribute text of component 2, but item 12 cancels, so the choice
  // must have no effect.
  presenter_.ExpectDialog(kHideShowTextDialogId).Toggle(6).Hit(12);
  c = Context(101);
  EXPECT_FALSE(HideShowTexts(c));
  EXPECT_FALSE(Hidden(user));
  // Item 11 is Show and switch 4 stands for labels. The one label belongs to component 1, outside
  // the scope, and is not hidden, so there is nothing to change and the result is false.
  presenter_.ExpectDialog(kHideShowTextDialogId).Toggle(4).Hit(11);
  c = Context(101);
  EXPECT_FALSE(HideShowTexts(c));
  EXPECT_EQ(modified_, 0);
}

TEST_F(HideShowSheet, ShowNamesGivesComponentsWithoutOneANameText) {
  SheetComponent* net = NewSheetComponent();
  net->stored.componentId = 3;
  net->stored.componentFlags[0] = kComponentNetSymbol;
  net->stored.symbolName = InternPoolText(sheet_->namePool, "GND", 3, nullptr);
  AppendSheetComponent(net, &sheet_->firstComponent, &sheet_->lastComponent);
  // Component 1 already has a name text, a hidden one. It must be shown again and not joined by a
  // second.
  SheetText* name1 = AddText(kTextName, 1, kTextFlagHidden);
  presenter_.ExpectDialog(kHideShowTextDialogId).Toggle(1).Hit(11);
  PinTextContext c = Context(101);
  EXPECT_TRUE(HideShowTexts(c));
  EXPECT_FALSE(Hidden(name1));
  std::vector<int16_t> named;
  for (SheetText* t = sheet_->firstText; t; t = t->next)
    if (t->stored.textKind == kTextName) named.push_back(t->stored.ownerId);
  // Component 1 appears once, with its old text, and component 2 with the new one.
  EXPECT_EQ(named, (std::vector<int16_t>{1, 2}));  // the net symbol gets none
  for (SheetText* t = sheet_->firstText; t; t = t->next)
    if (t->stored.ownerId == 2) {
      // The new text takes its string from the component's symbol name.
      EXPECT_EQ(SheetTextString(t, sheet_->namePool), "INV");
      // Component 2 begins at 200, so the text's lower edge may touch it but not pass it.
      EXPECT_LT(t->stored.bounds.bottom, 201);  // above the component
    }
}

TEST_F(HideShowSheet, EveryTextKindStandsForItsSwitch) {
  // The expected value is the switch's item number less one, so a designator gives 1 and answers
  // to switch 2. A text that no switch stands for gives -1.
  struct Row {
    int16_t kind;
    uint16_t flags;
    int16_t expected;
  } rows[] = {{kTextName, 0, 0},
              {kTextRefDes, 0, 1},
              {kTextRefDes, kTextFlagFree, -1},
              {4, kTextFlagFree, 2},
              {4, 0, 3},
              {kTextValue, 0, 4},
              {kTextValue, kTextFlagAttribute, 5},
              {kTextSpice, 0, -1},
              {kTextInterface, 0, -1},
              {kTextLoose, 0, -1},
              {kTextNetLabel, 0, -1}};
  for (const Row& r : rows) {
    SheetText* t = AddText(r.kind, 1, r.flags);
    EXPECT_EQ(HideShowKindOf(t), r.expected) << r.kind << " " << r.flags;
  }
}

// Hide/Show on a sheet of many designated parts: hiding the designators of
// the selected devices and giving every part a name text walk the sheet's
// lists a number of times that does not grow with the parts.
TEST_F(HideShowSheet, HideAndShowOnManyPartsWalkTheSheetANumberOfTimesThatDoesNotGrow) {
  uint64_t walks[2][kSheetListKinds] = {};
  for (int32_t size : {0, 1}) {
    // The small sheet has 80 parts with 20 selected, the large one 320 with 80 selected.
    const int32_t selected = size ? 80 : 20;
    // The sheet from SetUp is exchanged for a new one, so its two components don't add to the
    // counts. TearDown disposes of the last one made.
    DisposeSheetRecord(sheet_);
    sheet_ = NewSheetRecord();
    sheet_fixture::AddDesignatedParts(sheet_, 4 * selected, selected);
    // The counters run on from sheet to sheet, so the state before the commands is kept and taken
    // away afterwards.
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
    // The scope opens on the selected devices; designators hidden.
    presenter_.ExpectDialog(kHideShowTextDialogId).ExpectValue(kScopeSelectedDevices, 1).Toggle(2).Hit(kHideTexts);
    HideShowSheetTexts(sheet_);
    // Names shown for every text: each part gets one.
    presenter_.ExpectDialog(kHideShowTextDialogId).Hit(kScopeAllText).Toggle(1).Hit(kShowTexts);
    HideShowSheetTexts(sheet_);
    // Read before the checks below go through the texts, so that the numbers cover the two
    // commands alone.
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
    std::vector<int16_t> hidden, named;
    for (SheetText* t = sheet_->firstText; t; t = t->next) {
      if (t->stored.textKind == kTextRefDes && Hidden(t)) hidden.push_back(t->stored.ownerId);
      if (t->stored.textKind == kTextName && SheetTextString(t, sheet_->namePool) == "RES")
        named.push_back(t->stored.ownerId);
    }
    std::vector<int16_t> all;
    for (int32_t i = 1; i <= 4 * selected; ++i) all.push_back(int16_t(i));
    // The selected parts are the first ones: ids 1 to 20 of 80 on the small sheet. Showing the
    // names for all text must leave these designators hidden.
    EXPECT_EQ(hidden, std::vector<int16_t>(all.begin(), all.begin() + selected)) << selected;
    EXPECT_EQ(named, all) << selected;
  }
  // The counts must be equal, not just close. A single walk for each part would already make the
  // large sheet's number 240 higher.
  for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << k;
}

}  // namespace
