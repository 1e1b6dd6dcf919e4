// The about box, the footprint save name and the library print question
// driven as a person would.
#include <gtest/gtest.h>

#include <QImage>

#include "board/shell/dialogs/NamingDialogs.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

using NamingDialogs = AppShellTest;

// Both scripts are queued before any box opens and are used in order: the menu command 32050 takes
// the first, the direct call to ShowAboutBox takes the second. Each way in must return 1.
TEST_F(NamingDialogs, AboutBoxShowsTheVersionAndItsLogoAndCloses) {
  presenter_.ExpectDialog(kAboutBoxDialogId)
      .ExpectText(2, "Quorl Lamina")
      .ExpectText(3, "Ver. 2.5.0_17 for MSWin 98/ME/XP/NT/2K")
      .Inspect([](DialogRef d) {
        // The logo (tests/suite/dialogs): its orange band across the top.
        const QImage* logo = GetDialogItemPicture(d, 1);
        // ASSERT inside a lambda leaves only the lambda. It stops the null logo from being read on
        // the next line, but the rest of the script still plays.
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->pixelColor(300, 20), QColor(0xFF, 0x80, 0x00));
      })
      .Key('a');
  presenter_.ExpectDialog(kAboutBoxDialogId).Hit(3);
  EXPECT_EQ(DoMenuCommandId(nullptr, 32050), 1);
  EXPECT_EQ(ShowAboutBox(), 1) << "a click anywhere closes it";
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The first box was ended by the letter key, yet it reports item 1.
  EXPECT_EQ(presenter_.Dialogs()[0].endItem, 1);
}

// The 20 letters pasted are cut to the 17 up to Q while still in the field. Emptying the field
// disables OK, so only Cancel is left there.
TEST_F(NamingDialogs, SaveNameIsCutTo17AndAnEmptyNameKeepsTheCallers) {
  Str255 name;
  CToPStr("OLD", name);
  presenter_.ExpectDialog(kFootprintSaveNameDialogId)
      .ExpectText(4, "Save Symbol As:")
      .ExpectText(3, "OLD")
      .ExpectVisible(5, false)
      .Paste(3, "ABCDEFGHIJKLMNOPQRST")
      .ExpectText(3, "ABCDEFGHIJKLMNOPQ")
      .Hit(1);
  EXPECT_EQ(AskFootprintSaveName(name, "Save Symbol As:", 0), 1);
  EXPECT_EQ(PStrToString(name), "ABCDEFGHIJKLMNOPQ");
  presenter_.ExpectDialog(kFootprintSaveNameDialogId).Erase(3).ExpectEnabled(1, false).Hit(2);
  EXPECT_EQ(AskFootprintSaveName(name, "Save Symbol As:", 0), 0);
  presenter_.ExpectDialog(kFootprintSaveNameDialogId).Paste(3, "NEW").Escape();
  EXPECT_EQ(AskFootprintSaveName(name, "Save Symbol As:", 0), 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // One check covers both refusals, Cancel after erasing and Escape after typing NEW, since
  // neither call may write to the caller's string.
  EXPECT_EQ(PStrToString(name), "ABCDEFGHIJKLMNOPQ");
}

TEST_F(NamingDialogs, LibraryPrintQuestionNamesTheLibrary) {
  Str255 library;
  CToPStr("PARTS", library);
  presenter_.ExpectDialog(310).ExpectText(4, "Print Contents of PARTS Library.").Hit(2);
  presenter_.ExpectDialog(310).CloseBox();
  EXPECT_EQ(AskPrintLibraryContents(library), 2);
  EXPECT_EQ(AskPrintLibraryContents(library), 3) << "the close box cancels";
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
