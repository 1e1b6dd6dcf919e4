// The Layout and Text menus and the Edit menu's attribute commands chosen in
// a design window through the dispatcher, with what they leave in the
// design, its selected texts and the program-wide values.
#include <gtest/gtest.h>

#include <string>

#include "board/editing/clicks/DesignClicks.h"
#include "board/editing/clicks/TextEntryField.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/commands/ViewCommands.h"
#include "board/editing/dialogs/ElementParametersDialog.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/Preferences.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Scrap.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/MenuCommandFixture.h"

namespace {

using namespace editing_test;

// The values checked live in the design, in its text records and in program-wide variables. The
// last outlive a test, so both SetUp and TearDown set them to 0.
class ViewCommands : public menu_command_test::MenuCommandTest {
 protected:
  void SetUp() override {
    MenuCommandTest::SetUp();
    // A fatal assertion in the base SetUp ends just that function, so without this test the lines
    // below would work on a fixture that was not fully built.
    if (HasFatalFailure()) return;
    InstallSelectionCommands();
    gSetCustomValueRequested = 0;
    // The toggles start from off, whatever a test before this one left.
    gLeftReadingDefault = gVectorTextDefault = gMetricUnits = gShowTrackLength = 0;
  }
  void TearDown() override {
    RemoveGroupHandlers({2300, 2400, 2500});
    gLeftReadingDefault = gVectorTextDefault = gMetricUnits = gShowTrackLength = 0;
    gBoardEditingHooks.editLabelTextDialog = [](TextRecord*, StringPool, int16_t, bool) { return false; };
    MenuCommandTest::TearDown();
  }
  std::vector<TextRecord*> Texts() {
    std::vector<TextRecord*> out;
    for (TextRecord* t = design_->textListHead; t; t = t->next) out.push_back(t);
    return out;
  }
  // Selects the first n texts (the others are left unselected).
  void SelectTexts(size_t n) {
    std::vector<TextRecord*> texts = Texts();
    // At least one text must be left over as the unselected one to compare with. A failure here
    // ends this helper, not the test that called it.
    ASSERT_GT(texts.size(), n);
    // The selection is held three times: a flag on the text, the count, and currentText, which is
    // set just for a single text. They are set together so that a command finds the same selection
    // whichever it reads.
    for (size_t i = 0; i < texts.size(); ++i) SetTextFlag(texts[i], kTextSelected, i < n);
    EditState(design_)->selectedTextCount = int16_t(n);
    EditState(design_)->currentText = n == 1 ? texts[0] : nullptr;
  }
  bool Changed() const { return BitTst(design_->designFlags, kDesignChangedBit); }
};

TEST_F(ViewCommands, GridItemsSetThePlaceAndTraceGrids) {
  struct Case {
    uint16_t command;
    uint8_t tracesFollow;  // before
    int32_t place, trace;  // after
    uint8_t follows;       // after
  } cases[] = {
      {2524, 0, 50, 10, 0},    // place .050
      {2528, 1, 156, 156, 1},  // place .156, the trace grid follows
      {2533, 1, 20, 25, 0},    // trace .025 no longer follows
      {2541, 0, 20, 20, 1},    // Use Place Grid: the trace grid takes the place grid
      {2541, 1, 20, 10, 0},    // and off again: the trace grid stays
  };
  for (const Case& c : cases) {
    // Each case starts again from 20 and 10, so in the last row the trace grid of 10 is this
    // starting value, not the 20 the row before ended with.
    design_->placeGridStep = 20;
    design_->trackGridStep = 10;
    design_->usePlaceGrid = c.tracesFollow;
    EXPECT_EQ(Command(c.command), 1);
    EXPECT_EQ(design_->placeGridStep, c.place) << c.command;
    EXPECT_EQ(design_->trackGridStep, c.trace) << c.command;
    EXPECT_EQ(design_->usePlaceGrid, c.follows) << c.command;
  }
}

TEST_F(ViewCommands, ACustomGridIsAskedOnlyWhenTheMenuOfferedToSetIt) {
  design_->windowSettings.customPlaceGrid = 30;
  EXPECT_EQ(Command(2529), 1);  // no request: the stored value, no dialog
  EXPECT_EQ(design_->placeGridStep, 30);
  gPrefsDirty = 0;
  // With Control down the same command opens the number dialog first; the answer 12 replaces the
  // stored 30 and becomes the place grid at once.
  UserKeyState(kVKControl, true);
  presenter_.ExpectDialog(kLimitedNumberDialogId).Paste(4, "12").Hit(1);
  EXPECT_EQ(Command(2529), 1);
  UserKeyState(kVKControl, false);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(design_->windowSettings.customPlaceGrid, 12) << "the working copy went back into the design";
  EXPECT_EQ(design_->placeGridStep, 12);
  EXPECT_EQ(gSetCustomValueRequested, 0);
  EXPECT_TRUE(gPrefsDirty & kPrefsDefaultsBit);
  // A trace grid slot never set reads as .100.
  design_->windowSettings.customTraceGrid = 0;
  EXPECT_EQ(Command(2539), 1);
  EXPECT_EQ(design_->trackGridStep, 100);
}

TEST_F(ViewCommands, TogglesAndTheDatum) {
  // These three come with the fixture's design, so just a change is expected. The two program-wide
  // values were set to 0 in SetUp and can be checked against 1.
  const uint8_t snap = design_->snapToGridFlag, grid = design_->gridShown, datum = design_->datumsShown;
  Command(2501);
  Command(2502);
  Command(2506);
  Command(2553);
  Command(2561);
  EXPECT_NE(design_->snapToGridFlag, snap);
  EXPECT_NE(design_->gridShown, grid);
  EXPECT_NE(design_->datumsShown, datum);
  EXPECT_EQ(gMetricUnits, 1);
  EXPECT_EQ(gShowTrackLength, 1);

  presenter_.ExpectDialog(kHorzVertDialogId).Paste(4, "1234").Paste(6, "567").Hit(1);
  Command(2563);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(design_->datums[1].h, 1234);
  EXPECT_EQ(design_->datums[1].v, 567);
  EXPECT_TRUE(Changed());

  // Position Datum on nearest grid, whatever the snap says.
  design_->snapToGridFlag = 0;
  // With a step of 100, 1234 goes down to 1200 and 567 goes up to 600, so the pair tells rounding
  // to the nearest line from cutting off.
  design_->placeGridStep = 100;
  Command(2565);
  EXPECT_EQ(design_->datums[1].h, 1200);
  EXPECT_EQ(design_->datums[1].v, 600);
  EXPECT_EQ(design_->snapToGridFlag, 0);

  // Move Datum to the selected node.
  Handle object = design_->objectListHead;
  EditState(design_)->currentObject = object;
  // currentElement counts from 1, so element 2 is the entry at index 1 read below.
  EditState(design_)->currentElement = 2;
  Command(2564);
  const Point node = HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements)[1].point;
  EXPECT_EQ(design_->datums[1].h, node.h);
  EXPECT_EQ(design_->datums[1].v, node.v);
}

TEST_F(ViewCommands, BackgroundImageItemsChooseTheImageShown) {
  // The image number is the command less 2567, so the steps expect 2, 4 and 0. Ending on 0 shows
  // that the number also goes back after another image was chosen.
  for (uint16_t command : {2569, 2571, 2567}) {
    Command(command);
    EXPECT_EQ(ViewState(design_)->backgroundImageNumber, command - 2567);
  }
}

TEST_F(ViewCommands, FaceAndSizeGoToTheSelectedTextsOnly) {
  SelectTexts(2);
  std::vector<TextRecord*> texts = Texts();
  const int16_t otherSize = TextStyleOf(texts[2])->size, otherFace = TextStyleOf(texts[2])->face;
  Command(2402);  // Bold
  Command(2418);  // 0.120
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(TextStyleOf(texts[i])->face, 1) << i;
    EXPECT_EQ(TextStyleOf(texts[i])->size, 120) << i;
  }
  EXPECT_EQ(TextStyleOf(texts[2])->size, otherSize);
  EXPECT_EQ(TextStyleOf(texts[2])->face, otherFace);
  EXPECT_TRUE(Changed());
  Command(2401);  // Plain keeps the size
  EXPECT_EQ(TextStyleOf(texts[0])->face, 0);
  EXPECT_EQ(TextStyleOf(texts[0])->size, 120);
}

TEST_F(ViewCommands, AFontOfTheFontMenuGoesToTheSelectedTexts) {
  const std::vector<std::string> fonts = GetInstalledFontNames();
  ASSERT_GE(fonts.size(), 2u) << "the pinned fonts are installed";
  SelectTexts(2);
  // Items count from 1, so item 2 is fonts[1]. Choosing 2 and then 1 forces a change of font in
  // the second step, whichever font the texts began with.
  for (int16_t item : {2, 1}) {
    MenuCommandRecord record{};
    record.kind = 15;
    // The command is the same for both fonts and the item tells them apart, so a whole record is
    // passed instead of a bare command number.
    record.command = 8000;
    record.item = item;
    EXPECT_EQ(DoMenuCommand(nullptr, &record), 1);
    for (size_t i = 0; i < 2; ++i) {
      char name[256];
      GetTextStyleFontName(TextStyleOf(Texts()[i]), name);
      EXPECT_EQ(std::string(name), Utf8ToWin1252(fonts[size_t(item - 1)])) << item;
    }
  }
}

TEST_F(ViewCommands, WithoutASelectedTextTheStyleOfNewTextsChanges) {
  SelectTexts(0);
  const int16_t before = TextStyleOf(Texts()[0])->size;
  Command(2421);  // 0.240
  Command(2403);  // Italic
  EXPECT_EQ(design_->defaultStyle->size, 240);
  EXPECT_EQ(design_->defaultStyle->face, 2);
  EXPECT_EQ(TextStyleOf(Texts()[0])->size, before);
}

TEST_F(ViewCommands, ReadingAndVectorFollowTheMenuForSelectedAndNewTexts) {
  SelectTexts(1);
  TextRecord* selected = Texts()[0];
  TextRecord* other = Texts()[1];
  SetTextFlag(selected, kTextDrawLeft, false);
  SetTextFlag(other, kTextDrawLeft, false);
  Command(2405);  // Left Reading
  EXPECT_EQ(gLeftReadingDefault, 1);
  EXPECT_TRUE(TextFlag(selected, kTextDrawLeft));
  EXPECT_FALSE(TextFlag(other, kTextDrawLeft));
  Command(2402);  // Bold does not undo the reading direction
  EXPECT_TRUE(TextFlag(selected, kTextDrawLeft));
  Command(2404);
  EXPECT_FALSE(TextFlag(selected, kTextDrawLeft));
  // The command inverts a value, so just a difference is expected here; the text's flag and the
  // design's vectorFont must then match the new program-wide value.
  const uint8_t vector = gVectorTextDefault;
  Command(2410);
  EXPECT_NE(gVectorTextDefault, vector);
  EXPECT_EQ(TextFlag(selected, kTextVector), gVectorTextDefault != 0) << "the selected text takes the new value";
  EXPECT_EQ(design_->vectorFont, gVectorTextDefault);
}

// The menu checks the design's own setting, so the toggle turns off a setting
// the design came with even when new texts were not vectors.
TEST_F(ViewCommands, VectorTogglesTheDesignsOwnSetting) {
  // The two settings disagree on purpose. Inverting the program-wide 0 would give 1; the expected
  // 0 in both shows that the design's 1 is inverted and the result copied to the program-wide
  // value.
  design_->vectorFont = 1;
  gVectorTextDefault = 0;
  Command(2410);
  EXPECT_EQ(design_->vectorFont, 0);
  EXPECT_EQ(gVectorTextDefault, 0);
  Command(2410);
  EXPECT_EQ(design_->vectorFont, 1);
  EXPECT_EQ(gVectorTextDefault, 1);
}

TEST_F(ViewCommands, ACustomTextSizeIsAskedWithinItsLimits) {
  SelectTexts(1);
  UserKeyState(kVKControl, true);
  presenter_.ExpectDialog(kLimitedNumberDialogId).Paste(4, "75").Hit(1);
  Command(2413);
  UserKeyState(kVKControl, false);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(design_->windowSettings.customTextSize, 75);
  EXPECT_EQ(TextStyleOf(Texts()[0])->size, 75);
  // A slot that was never set is no size: nothing changes.
  design_->windowSettings.customTextSize = 0;
  // Control is up again, so the command goes by the stored 0 without asking, and the text keeps
  // its 75.
  Command(2413);
  EXPECT_EQ(TextStyleOf(Texts()[0])->size, 75);
}

TEST_F(ViewCommands, GraphicOpensTheDialogOfWhatIsSelected) {
  // A text: the label dialog with the text's length limit.
  static int16_t limit;
  // A lambda without captures can still write limit because that is static. It records the maximum
  // it was given and returns false without opening a dialog.
  gBoardEditingHooks.editLabelTextDialog = [](TextRecord*, StringPool, int16_t maximum, bool) {
    limit = maximum;
    return false;
  };
  // The node stored in the text decides the length limit: 250 for kTextFreeDrawing, 17 for the two
  // name kinds and for node 3.
  struct Case {
    int16_t node;
    int16_t limit;
  } cases[] = {{kTextFreeDrawing, 250}, {kTextRefDes, 17}, {kTextObjectName, 17}, {3, 17}};
  for (const Case& c : cases) {
    SelectTexts(1);
    Texts()[0]->stored.pinNode = c.node;
    // Three cases in a row expect 17, so without this reset a hook that was not called could pass
    // on the value of the case before.
    limit = 0;
    EXPECT_EQ(Command(2341), 1);
    EXPECT_EQ(limit, c.limit) << c.node;
  }
  // An element of the current object: its parameters.
  SelectTexts(0);
  EditState(design_)->currentObject = design_->objectListHead;
  EditState(design_)->currentElement = 1;
  presenter_.ExpectDialog(kElementParametersDialogId).Escape();
  EXPECT_EQ(Command(2341), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(ViewCommands, ATypedTextReadsAndDrawsAsTheMenuLastSaid) {
  SelectTexts(0);
  Command(2405);  // Left Reading
  Command(2410);  // Display as Vector
  // The command inverts the design's own vectorFont, which SetUp does not set. Had the design come
  // with it on, the command would have turned it off and the checks below would mean nothing.
  ASSERT_EQ(gVectorTextDefault, 1);
  ToolMode(design_) = kToolText;
  Str255 typed;
  CToPStr("NEW", typed);
  // CloseTextEntry is given just the design, so the open field has to be stored in its editing
  // state first.
  EditState(design_)->textEntry = OpenTextEntry(design_, design_->defaultStyle, Pt(200, 200), typed);
  ASSERT_NE(EditState(design_)->textEntry, nullptr);
  CloseTextEntry(design_);
  TextRecord* made = design_->textListTail;
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(TextFlag(made, kTextDrawLeft));
  EXPECT_TRUE(TextFlag(made, kTextVector));
}

TEST_F(ViewCommands, TheTextToolsFieldIsWhatTheClipboardCommandsWorkOn) {
  ToolMode(design_) = kToolText;
  Str255 typed;
  CToPStr("R12", typed);
  void* field = OpenTextEntry(design_, design_->defaultStyle, Pt(100, 100), typed);
  ASSERT_NE(field, nullptr);
  EditState(design_)->textEntry = field;
  const int objects = [&] {
    int n = 0;
    for (Handle h = design_->objectListHead; h; h = HandleAs<DesignObject>(h)->next) ++n;
    return n;
  }();
  auto fieldText = [&] {
    Str255 t;
    GetTextEntryText(field, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
  };
  // Each step works on what the one before left, so the order matters: 2351 keeps the field, 2302
  // empties it, 2321 adds R12 each time, and 2305 empties it again. The scrap still holds R12
  // after 2305, not the R12R12 that was removed.
  struct Step {
    uint16_t command;
    const char* field;
  } steps[] = {{2351, "R12"}, {2302, ""}, {2321, "R12"}, {2321, "R12R12"}, {2305, ""}};
  for (const Step& step : steps) {
    EXPECT_EQ(Command(step.command), 1);
    EXPECT_EQ(fieldText(), step.field) << step.command;
    EXPECT_EQ(GetScrapData("text/plain"), "R12") << step.command;
  }
  int after = 0;
  for (Handle h = design_->objectListHead; h; h = HandleAs<DesignObject>(h)->next) ++after;
  EXPECT_EQ(after, objects) << "the selection and the board scrap are left alone";
  // Taken out of the editing state before it is disposed of, so that the design does not keep a
  // pointer to a field that is gone.
  EditState(design_)->textEntry = nullptr;
  DisposeTextEntry(field);
}

}  // namespace

namespace {

// The footprint editor's handlers may be installed before these: its
// commands pass through untouched, whatever the command.
TEST(ViewCommandsChain, TheEditorsLayoutCommandsReachTheHandlerBehindAndTheTextMenuIsTakenHere) {
  static std::vector<uint16_t> seen;
  seen.clear();
  const MenuGroupHandler editor = [](MenuCommandContext* c) -> uint8_t {
    seen.push_back(c->id);
    return 1;
  };
  // The editor's handler has to be in place before InstallViewCommands, which then puts its own in
  // front and passes on what it does not take.
  for (uint16_t group : {2400, 2500}) SetMenuGroupHandler(group, editor);
  InstallViewCommands();
  const uint8_t metric = gMetricUnits, vector = gVectorTextDefault;
  uint8_t refresh = 0;
  for (uint16_t id : {2402, 2410, 2418, 8000, 2501, 2506, 2524, 2563}) {
    MenuCommandContext c{kFootprintWindowKind, id, nullptr, nullptr, &refresh};
    // Font items share the command 8000, which lies outside the Text menu's own numbers, so its
    // group 2400 is named here instead of being worked out from the command.
    EXPECT_EQ(MenuGroupHandlers(id == 8000 ? 2400 : CommandGroup(id)).Run(&c), 1) << id;
  }
  // The Text menu works on the editor's texts through the editor's own hook.
  EXPECT_EQ(seen, (std::vector<uint16_t>{2501, 2506, 2524, 2563}));
  // In a design window 2506 switches the units; here it goes through to the editor, so
  // gMetricUnits stays. 2410 is taken in front even for a footprint window and inverts the vector
  // default.
  EXPECT_EQ(gMetricUnits, metric);
  EXPECT_NE(gVectorTextDefault, vector);
  // There is no fixture to tidy up after this test, so the changed default is restored and both
  // group handlers are cleared by hand.
  gVectorTextDefault = vector;
  for (uint16_t group : {2400, 2500}) SetMenuGroupHandler(group, nullptr);
}

}  // namespace
