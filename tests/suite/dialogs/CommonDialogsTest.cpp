// The common alerts and small dialogs, driven through the scripted presenter
// as a person would drive them.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Alerts.h"
#include "suite/dialogs/AboutPicture.h"
#include "suite/dialogs/CommonDialogs.h"
#include "tests/support/DialogLayoutChecks.h"

using testing_platform::DialogScript;
using testing_platform::ScriptedPresenter;

namespace {

using Script = std::function<void(DialogScript&)>;

// The layouts are the board editor's resources (every program carries them).
class CommonDialogs : public ::testing::Test {
 protected:
  // The old program name is read before it is replaced, so that TearDown can put it back. The
  // application name set here is the title the alert tests expect.
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("boardeditor");
    SetApplicationName("Quorl Test");
    HideStatusNote();
  }
  // The log callback, the note and both names outlive a test object, so they are reset here to
  // keep one test from affecting the next.
  void TearDown() override {
    SetErrorAlertLog(nullptr);
    HideStatusNote();
    SetApplicationName("");
    SetResourceProgram(previous_);
  }
  std::string previous_;
};

// ---- ConfirmAlert -------------------------------------------------------------------

TEST_F(CommonDialogs, ConfirmAlertAnswersOneOnlyForTheFirstButton) {
  struct Case {
    const char* what;
    Script answer;
    int16_t result;
  } cases[] = {
      {"first button", [](auto& s) { s.Hit(1); }, 1},  {"Return", [](auto& s) { s.Return(); }, 1},
      {"second button", [](auto& s) { s.Hit(2); }, 0}, {"Escape", [](auto& s) { s.Escape(); }, 0},
      {"close box", [](auto& s) { s.CloseBox(); }, 0},
  };
  // A fresh presenter for each case keeps a mismatch in one from showing up in the report of
  // another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPresenter presenter;
    // The script is queued before the alert is called, since the call returns only once the dialog
    // has been answered. The case's own answer is appended after the text checks, so the texts are
    // compared while the dialog is still open.
    auto& script = presenter.ExpectDialog(kConfirmDialogId)
                       .ExpectText(1, "Confirm")
                       .ExpectText(2, "Cancel")
                       .ExpectText(3, "Delete the net?");
    c.answer(script);
    // Empty titles select the standard ones, the "Confirm" and "Cancel" expected above.
    EXPECT_EQ(ConfirmAlert("Delete the net?", "", ""), c.result);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  }
}

TEST_F(CommonDialogs, ConfirmAlertShowsTheCallersTitlesAndHidesTheStatusNote) {
  ScriptedPresenter presenter;
  ShowStatusNote("Routing net 12...");
  // Without this check the inspection below could pass merely because the note had never been
  // shown.
  ASSERT_TRUE(GetStatusMessageState().shown);
  // The inspection runs before the button is hit, so it proves that the note is gone while the
  // question is still on screen and not just afterwards.
  presenter.ExpectDialog(kConfirmDialogId)
      .ExpectText(1, "YES")
      .ExpectText(2, "NO")
      .Inspect([](DialogRef) { EXPECT_FALSE(GetStatusMessageState().shown); })
      .Hit(2);
  // This test passes Pascal strings, whose first byte holds the length, where the one above passes
  // literals.
  Str255 message, yes, no;
  StringToPStr("Continue?", message);
  StringToPStr("YES", yes);
  StringToPStr("NO", no);
  EXPECT_EQ(ConfirmAlert(message, yes, no), 0);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(CommonDialogs, StatusNoteShowsAtPositionOneAndHides) {
  ScriptedPresenter presenter;
  ShowStatusNote("One Moment Please...");
  EXPECT_TRUE(GetStatusMessageState().shown);
  EXPECT_EQ(GetStatusMessageState().position, 1);
  EXPECT_EQ(GetStatusMessageState().text, "One Moment Please...");
  HideStatusNote();
  EXPECT_FALSE(GetStatusMessageState().shown);
}

// ---- ShowErrorAlert and ReportOSError ---------------------------------------------------

std::vector<std::string> gLogged;

TEST_F(CommonDialogs, ShowErrorAlertLogsHidesTheNoteAndShowsTheMessage) {
  ScriptedPresenter presenter;
  // No log is installed yet, so this message reaches the screen alone. It still takes index 0 in
  // the presenter's list, which is why the next alert is looked up at index 1.
  EXPECT_EQ(ShowErrorAlert("Not logged: no log is installed"), 1);
  // The list is shared by two tests and keeps its contents between them, so it has to be emptied
  // before use. Being at namespace scope, it can be reached by a callback that captures nothing.
  gLogged.clear();
  SetErrorAlertLog([](std::string_view message) { gLogged.emplace_back(message); });
  ShowStatusNote("Importing...");
  EXPECT_EQ(ShowErrorAlert("The COPY was not successful!"), 1);
  // An assertion that ends the test is needed here, because the lines below index the list and
  // would read past its end if a message were absent.
  ASSERT_EQ(presenter.Messages().size(), 2u);
  EXPECT_EQ(presenter.Messages()[1].request.title, "Quorl Test");
  EXPECT_EQ(presenter.Messages()[1].request.text, "The COPY was not successful!");
  EXPECT_EQ(presenter.Messages()[1].request.buttons.size(), 1u);
  EXPECT_FALSE(GetStatusMessageState().shown);
  EXPECT_EQ(gLogged, std::vector<std::string>{"The COPY was not successful!"});
  // Messages are cut at 255 bytes, in the log as on the screen.
  ShowErrorAlert(std::string(300, 'x'));
  // Of the 300 characters 255 remain, the most a Pascal string's length byte can count.
  EXPECT_EQ(presenter.Messages()[2].request.text, std::string(255, 'x'));
  EXPECT_EQ(gLogged.back(), std::string(255, 'x'));
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(CommonDialogs, ReportOSErrorShowsCodesButNotZeroOrCancelled) {
  ScriptedPresenter presenter;
  gLogged.clear();
  SetErrorAlertLog([](std::string_view message) { gLogged.emplace_back(message); });
  ReportOSError(noErr);
  ReportOSError(kErrCancelled);
  // Success and a cancelled operation are both silent, so the disk error that follows is the first
  // message and has index 0.
  EXPECT_TRUE(presenter.Messages().empty());
  ReportOSError(kErrDiskFull);
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_EQ(presenter.Messages()[0].request.title, "Quorl Test");
  EXPECT_EQ(presenter.Messages()[0].request.text, "An error occurred (error code 112). The disk is full.");
  // Not logged: the log writer reports its own errors this way.
  EXPECT_TRUE(gLogged.empty());
}

// ---- AskLimitedNumber ---------------------------------------------------------------

TEST_F(CommonDialogs, LimitedNumberGuardsTheField) {
  struct Case {
    const char* what;
    int32_t minimum, maximum, start;
    Script answer;
    bool ok;
    int32_t value;
  } cases[] = {
      {"a value above the maximum is lowered", 1, 1000, 50,
       [](auto& s) {
         // The start value is selected as a whole, so typing replaces the 50 instead of adding to
         // it. The 5000 is lowered to 1000 in the field itself, before OK is hit, and OK therefore
         // stays enabled.
         s.ExpectText(3, "Min = 1 ...Max = 1000")
             .ExpectText(4, "50")
             .ExpectSelectedWhole(4)
             .Type(4, "5000")
             .ExpectText(4, "1000")
             .ExpectEnabled(1, true)
             .Hit(1);
       },
       true, 1000},
      {"an emptied field gets the minimum, selected", 1, 1000, 50,
       [](auto& s) { s.Erase(4).ExpectText(4, "1").ExpectSelectedWhole(4).Return(); }, true, 1},
      {"a prefix below a minimum of 20 is kept, OK disabled", 20, 100, 50,
       [](auto& s) {
         // Typing adds at the insertion point: 2 replaces the selected 50, and 5 then makes it 25.
         // The 2 has to stay although it is below 20, because raising it at once would make 25
         // impossible to type.
         s.Type(4, "2")
             .ExpectText(4, "2")
             .ExpectEnabled(1, false)
             .Return()  // a disabled OK does not end the dialog
             .ExpectOpen()
             .Type(4, "5")
             .ExpectText(4, "25")
             .ExpectEnabled(1, true)
             .Return();
       },
       true, 25},
      {"Cancel keeps the value", 1, 1000, 50, [](auto& s) { s.Type(4, "7").Hit(2); }, false, 50},
      {"a start value outside the range disables OK", 1, 10, 50,
       [](auto& s) { s.ExpectEnabled(1, false).Type(4, "9").ExpectEnabled(1, true).Hit(1); }, true, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPresenter presenter;
    c.answer(presenter.ExpectDialog(kLimitedNumberDialogId));
    // The variable carries the start value in and the answer out. In the Cancel case it must still
    // be 50 afterwards, although the field held 7.
    int32_t value = c.start;
    // With an empty prompt the dialog shows the range text that the first case expects in item 3.
    EXPECT_EQ(AskLimitedNumber(c.minimum, c.maximum, &value, ""), c.ok);
    EXPECT_EQ(value, c.value);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  }
}

TEST_F(CommonDialogs, LimitedNumberShowsTheCallersPrompt) {
  ScriptedPresenter presenter;
  // A prompt from the caller takes the place of the range text in item 3.
  presenter.ExpectDialog(kLimitedNumberDialogId).ExpectText(3, "Pins per row:").Hit(2);
  int32_t value = 8;
  EXPECT_FALSE(AskLimitedNumber(1, 64, &value, "Pins per row:"));
  EXPECT_EQ(value, 8);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// ---- AskHorzVertValues ----------------------------------------------------------------

TEST_F(CommonDialogs, HorzVertValuesWriteThePointOnlyOnOk) {
  {
    ScriptedPresenter presenter;
    // Item 4 is the horizontal value and item 6 the vertical one. The 750 is lowered to 500 as it
    // is typed, while 25 lies within 1 to 500 and is kept.
    presenter.ExpectDialog(kHorzVertDialogId)
        .ExpectText(3, "Allowed Min = 1 ...Max = 500")
        .ExpectText(4, "100")
        .ExpectText(6, "200")
        .Type(4, "750")
        .ExpectText(4, "500")
        .Type(6, "25")
        .Hit(1);
    // A Point lists the vertical value first, so this one has v = 200 and h = 100, which is why
    // item 4 starts at 100.
    Point p{200, 100};
    AskHorzVertValues(1, 500, &p);
    EXPECT_EQ(p.h, 500);
    EXPECT_EQ(p.v, 25);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  }
  {
    ScriptedPresenter presenter;
    // The 7 is a valid entry, so it is Cancel alone that keeps it out of the point.
    presenter.ExpectDialog(kHorzVertDialogId).Type(4, "7").Hit(2);
    Point p{200, 100};
    AskHorzVertValues(1, 500, &p);
    EXPECT_EQ(p.h, 100);
    EXPECT_EQ(p.v, 200);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  }
}

TEST_F(CommonDialogs, HorzVertValueBelowAMinimumOfTwoOrMoreCannotBeConfirmed) {
  ScriptedPresenter presenter;
  // With a minimum of 10 the 5 stays in the field but disables OK. The 0 is added behind it,
  // giving 50, which is in range and enables OK again.
  presenter.ExpectDialog(kHorzVertDialogId)
      .Type(6, "5")
      .ExpectEnabled(1, false)
      .Type(6, "0")
      .ExpectText(6, "50")
      .ExpectEnabled(1, true)
      .Hit(1);
  Point p{100, 100};
  AskHorzVertValues(10, 200, &p);
  EXPECT_EQ(p.v, 50);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// ---- AskSaveBeforeClose -----------------------------------------------------------------

TEST_F(CommonDialogs, SaveBeforeCloseAnswers) {
  // No and Cancel both leave save at 0, so the return value is what tells a caller whether to go
  // on closing.
  struct Case {
    const char* what;
    Script answer;
    bool proceed;
    uint8_t save;
  } cases[] = {
      {"Yes", [](auto& s) { s.Hit(1); }, true, 1},
      {"Return", [](auto& s) { s.Return(); }, true, 1},
      {"No", [](auto& s) { s.Hit(2); }, true, 0},
      {"Cancel", [](auto& s) { s.Hit(3); }, false, 0},
      {"Escape is Cancel", [](auto& s) { s.Escape(); }, false, 0},
      {"the close box is Cancel", [](auto& s) { s.CloseBox(); }, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPresenter presenter;
    c.answer(presenter.ExpectDialog(kSaveBeforeCloseDialogId).ExpectText(104, "Save changes before closing?"));
    // Starting from 7, which is neither answer, shows that save is written in each case, Cancel
    // included.
    uint8_t save = 7;
    EXPECT_EQ(AskSaveBeforeClose(&save), c.proceed);
    EXPECT_EQ(save, c.save);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  }
}

// Given the document's name, the question names it on the line above.
TEST_F(CommonDialogs, SaveBeforeCloseNamesTheDocumentWhenGivenOne) {
  ScriptedPresenter presenter;
  // The quoted name and a line break come before the usual question in the same item. Without a
  // name the question stands alone, as the cases above expect.
  presenter.ExpectDialog(kSaveBeforeCloseDialogId).ExpectText(104, "\"board\"\nSave changes before closing?").Hit(2);
  uint8_t save = 7;
  EXPECT_TRUE(AskSaveBeforeClose(&save, "board"));
  EXPECT_EQ(save, 0);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// Dialog code addresses its items by number, so a layout with shifted numbers or changed kinds
// would still compile and fail only when used. Each entry pairs a layout's number with the item
// numbers and kinds it must have.
TEST_F(CommonDialogs, EveryLayoutLoadsWithTheItemsItsProcedureUses) {
  const dialog_checks::LayoutItems cases[] = {
      {303, {{1, kButtonDialogItem}, {2, kButtonDialogItem}, {3, kStaticDialogItem}, {104, kIconDialogItem}}},
      {1257,
       {{1, kButtonDialogItem},
        {2, kButtonDialogItem},
        {3, kStaticDialogItem},
        {4, kEditDialogItem},
        {105, kStaticDialogItem}}},
      {1258,
       {{1, kButtonDialogItem},
        {2, kButtonDialogItem},
        {3, kStaticDialogItem},
        {4, kEditDialogItem},
        {6, kEditDialogItem},
        {105, kStaticDialogItem},
        {107, kStaticDialogItem}}},
      {260,
       {{1, kButtonDialogItem},
        {2, kButtonDialogItem},
        {3, kButtonDialogItem},
        {104, kStaticDialogItem},
        {105, kIconDialogItem}}},
  };
  for (const auto& c : cases) dialog_checks::ExpectLayoutItems(c);
}

// ---- The About picture -----------------------------------------------------------------

// The logo drawn into item 1 of an About box: the orange band across the
// top, the black mark below it.
TEST_F(CommonDialogs, TheAboutPictureIsDrawnIntoItemOne) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(1040)
      .Inspect([](DialogRef d) {
        const QImage* logo = GetDialogItemPicture(d, 1);
        // Inside the lambda this assertion leaves only the lambda, which is enough to keep the
        // null picture from being read below; the test itself goes on.
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->pixelColor(300, 20), QColor(0xFF, 0x80, 0x00));
        // Counting starts at row 50, below the row sampled for the band. Pixels must be exactly
        // black, so blended edges do not count towards the 500.
        int black = 0;
        for (int y = 50; y < logo->height(); ++y)
          for (int x = 0; x < logo->width(); ++x)
            if (logo->pixelColor(x, y) == Qt::black) ++black;
        EXPECT_GT(black, 500);
      })
      .Key('a');
  // The logo is drawn on the init message, so it is in place when the inspection runs. The
  // scripted key then ends the dialog with item 1; other messages return 0.
  auto proc = [](DialogRef dialog, const DialogMessage* message) -> int16_t {
    if (message->kind == kDialogInit) DrawAboutLogo(dialog);
    if (message->kind != kDialogKey) return 0;
    EndDialogWithItem(dialog, 1);
    return 1;
  };
  RunModalDialog(1040, kCommonDialogFlags, proc, nullptr);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

}  // namespace
