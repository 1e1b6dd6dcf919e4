// Dialog 430 "Gerber Aperture Table", driven as a person would: panels, the
// D-code buttons, typed sizes, the style button, Save and Load, OK and Cancel.
#include <gtest/gtest.h>

#include "photoplot/apertures/ApertureFiles.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::PhotoplotTest;

// Plays scripted sessions of the aperture dialog and checks what they leave in gApertureTable. A
// test first queues its steps with ExpectDialog, then RunApertureTableDialog carries them out
// until OK or Cancel ends the dialog. Edits reach the global table through OK, while Cancel leaves
// it as it was. The set-up fixes the numbering options, so that a D-code equals its position
// unless a test changes them.
class ApertureDialog : public PhotoplotTest {
 protected:
  // The base set-up runs first, so that these two values stand over what it leaves. A top position
  // of 249 makes 240 positions from 10 on, which is 30 panels of 8 rows.
  void SetUp() override {
    PhotoplotTest::SetUp();
    gDesignDefaults->photoSequentialDCodes = 1;
    gDesignDefaults->photoTopDCode = 249;
  }
  const testing_platform::ShownDialog& Last() {
    const testing_platform::ShownDialog* d = presenter_.LastDialog(kApertureTableDialogId);
    EXPECT_NE(d, nullptr);
    return *d;
  }
};

TEST_F(ApertureDialog, RowButtonsShowTheDcodesOfThePanel) {
  // Panel n shows positions (n - 1) x 8 + 10 on: panel 3 holds 26..33.
  for (int16_t p = 26; p < 34; ++p) SetAperture(p, 20, 20, kStyleRound, kFlashCode);
  // Items 13 to 20 are the D-code buttons of the eight rows, so on panel 3 item 20 is position 26
  // + 7 = 33. The sign after the code shows the draw flag: "-" for draw, "*" for flash.
  presenter_.ExpectDialog(kApertureTableDialogId)
      .ExpectText(13, "D10-")
      .ExpectText(14, "D11*")
      .Hit(kApertureNextPanel)
      .Hit(kApertureNextPanel)
      .ExpectText(kAperturePanelField, "3")
      .ExpectText(13, "D26*")
      .ExpectText(20, "D33*")
      .Hit(kApertureCancel);
  RunApertureTableDialog(nullptr);
  // Without sequential numbering, positions from 30 on read 40 higher. Panel 3 starts at 26, so
  // item 16 is still D29 and item 17, position 30, is D70.
  gDesignDefaults->photoSequentialDCodes = 0;
  // Panel 30 starts at 29 x 8 + 10 = 242 and ends at 249, shown as D289. Next on the last panel
  // and Previous on the first stay where they are; the panels do not wrap.
  presenter_.ExpectDialog(kApertureTableDialogId)
      .Type(kAperturePanelField, "3")
      .ExpectText(16, "D29*")
      .ExpectText(17, "D70*")
      .ExpectText(20, "D73*")
      .Hit(kApertureLastPanel)
      .ExpectText(kAperturePanelField, "30")
      .ExpectText(20, "D289*")
      .Hit(kApertureNextPanel)
      .ExpectText(kAperturePanelField, "30")
      .Hit(kApertureFirstPanel)
      .Hit(kAperturePreviousPanel)
      .ExpectText(kAperturePanelField, "1")
      .Hit(kApertureCancel);
  RunApertureTableDialog(nullptr);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// The table keeps the smaller size first and puts the direction into the style. H 50 over V 20 is
// therefore stored as 20, 50 with kStyleOvalH, and V 50 as the same pair with kStyleOvalV.
TEST_F(ApertureDialog, TypedSizesMakeOvalsAndRoundsAgain) {
  struct Row {
    int16_t item;  // of row 1 (position 11): 25 "H Size", 26 "V Size"
    const char* typed;
    int16_t first, second, style;
    const char* h;
    const char* v;
  };
  const Row rows[] = {
      {25, "50", 20, 50, kStyleOvalH, "50", "20"},  // wider: a horizontal oval
      {26, "50", 20, 50, kStyleOvalV, "20", "50"},  // taller: a vertical oval
      {25, "20", 20, 20, kStyleRound, "20", "20"},  // equal again: round
  };
  for (const Row& r : rows) {
    // Each row starts again from a round 20 x 20, because OK has stored the result of the row
    // before.
    SetAperture(11, 20, 20, kStyleRound, kFlashCode);
    presenter_.ExpectDialog(kApertureTableDialogId)
        .Type(r.item, r.typed)
        .ExpectText(25, r.h)
        .ExpectText(26, r.v)
        .Hit(kApertureOk);
    RunApertureTableDialog(nullptr);
    const ApertureEntry& e = ApertureAt(gApertureTable, 11);
    EXPECT_EQ(e.firstSize, r.first) << r.item << " " << r.typed;
    EXPECT_EQ(e.secondSize, r.second) << r.item << " " << r.typed;
    EXPECT_EQ(e.style, r.style) << r.item << " " << r.typed;
  }
  // Squares become rectangles the same way, and back.
  SetAperture(11, 30, 30, kStyleSquare, kFlashCode);
  // Item 25 is the H size, so the square becomes 80 wide and 30 high: a horizontal rectangle
  // stored as 30, 80.
  presenter_.ExpectDialog(kApertureTableDialogId).Type(25, "80").Hit(kApertureOk);
  RunApertureTableDialog(nullptr);
  EXPECT_EQ(ApertureAt(gApertureTable, 11).style, kStyleRectH);
  EXPECT_EQ(ApertureAt(gApertureTable, 11).firstSize, 30);
  EXPECT_EQ(ApertureAt(gApertureTable, 11).secondSize, 80);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// The limit of 1000 belongs to the typed fields; a table file may carry sizes up to 32000. The
// test leaves open what replaces the refused entry and only bounds both stored sizes.
TEST_F(ApertureDialog, SizesAboveAThousandAreNotTaken) {
  SetAperture(11, 20, 20, kStyleRound, kFlashCode);
  presenter_.ExpectDialog(kApertureTableDialogId).Type(25, "5000").Hit(kApertureOk);
  RunApertureTableDialog(nullptr);
  EXPECT_LE(ApertureAt(gApertureTable, 11).secondSize, 1000);
  EXPECT_LE(ApertureAt(gApertureTable, 11).firstSize, 1000);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(ApertureDialog, CancelLeavesTheTableAndOkValidatesOnlyAChangedOne) {
  // Being static, the counter can be used by the lambda without a capture, so the lambda can still
  // convert to a plain function pointer.
  static int validations;
  // A static keeps its value if the test is repeated in the same process, hence the reset.
  validations = 0;
  const auto validate = [] { ++validations; };
  SetAperture(11, 20, 20, kStyleRound, kFlashCode);
  ApertureTable before = gApertureTable;
  presenter_.ExpectDialog(kApertureTableDialogId)
      .Type(25, "70")
      .Hit(14)  // the D11 button: flash becomes draw
      .ExpectText(14, "D11-")
      .Hit(kApertureStyleButton)
      .Hit(kApertureCancel);
  RunApertureTableDialog(validate);
  // Compares the whole table, so a change to another position or to the layers would show as well.
  EXPECT_EQ(std::memcmp(&before, &gApertureTable, sizeof before), 0);
  EXPECT_EQ(validations, 0);

  // OK without an edit must not call the validation.
  presenter_.ExpectDialog(kApertureTableDialogId).Hit(kApertureOk);
  RunApertureTableDialog(validate);
  EXPECT_EQ(validations, 0);

  // Position 11 is still a flash after the cancelled session, so one hit makes it a draw. That
  // counts as a change and validates once.
  presenter_.ExpectDialog(kApertureTableDialogId).Hit(14).Hit(kApertureOk);
  RunApertureTableDialog(validate);
  EXPECT_EQ(validations, 1);
  EXPECT_EQ(ApertureAt(gApertureTable, 11).drawFlag, kDrawCode);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(ApertureDialog, TheStyleButtonCyclesThePositionTypedLast) {
  SetAperture(12, 20, 20, kStyleRound, kFlashCode);
  // The H size items run in steps of two from 23 for a panel's first row, so item 27 is position
  // 12. Typing the 20 it already holds changes no size, yet makes the row current. Two hits then
  // step from round over the horizontal to the vertical oval, which stays although both sizes are
  // equal.
  presenter_.ExpectDialog(kApertureTableDialogId)
      .Type(27, "20")  // position 12 becomes the current position
      .Hit(kApertureStyleButton)
      .Hit(kApertureStyleButton)
      .Hit(kApertureOk);
  RunApertureTableDialog(nullptr);
  EXPECT_EQ(ApertureAt(gApertureTable, 12).style, kStyleOvalV);
  // At open the current position is D10.
  presenter_.ExpectDialog(kApertureTableDialogId).Hit(kApertureStyleButton).Hit(kApertureOk);
  RunApertureTableDialog(nullptr);
  EXPECT_EQ(ApertureAt(gApertureTable, 10).style, kStyleOvalH);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// The shape area shows each row's style centred on the row's line; empty
// positions show nothing.
TEST_F(ApertureDialog, EachRowShowsAPictureOfItsStyle) {
  SetAperture(11, 60, 60, kStyleRound, kFlashCode);
  SetAperture(12, 60, 60, kStyleRingRound, kFlashCode);
  SetAperture(13, 20, 50, kStyleRectH, kFlashCode);
  // Samples one pixel, offset by dh and dv from the middle of a row, and takes a grey below 128 as
  // drawn. Rows are 25 pixels apart with their line at 11, so row 2 is sampled at height 61. As
  // the lambda returns a value it cannot use ASSERT, and so tests the pointer again before reading
  // the pixel.
  auto shape = [](DialogRef d, int row, int dh, int dv = 0) {
    const QImage* p = GetDialogItemPicture(d, kApertureShapeArea);
    EXPECT_NE(p, nullptr);
    return p && qGray(p->pixel(p->width() / 2 + dh, row * 25 + 11 + dv)) < 128;
  };
  presenter_.ExpectDialog(kApertureTableDialogId)
      .Inspect([&](DialogRef d) {
        Rect area;
        GetDialogItemRect(d, kApertureShapeArea, &area);
        const QImage* p = GetDialogItemPicture(d, kApertureShapeArea);
        // A failure here leaves only this lambda; the steps queued after it still run.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width(), area.right - area.left);
        EXPECT_EQ(p->height(), area.bottom - area.top);
        EXPECT_TRUE(shape(d, 0, 0));   // D10, round
        EXPECT_TRUE(shape(d, 1, 0));   // round
        EXPECT_FALSE(shape(d, 2, 0));  // a ring: open in its middle
        EXPECT_TRUE(shape(d, 2, -6, -3));
        EXPECT_TRUE(shape(d, 3, 14));  // a wide rectangle
        EXPECT_FALSE(shape(d, 4, 0));  // empty
      })
      .Type(33, "40")  // position 15: H 40 over 0
      .Inspect([&](DialogRef d) {
        // The picture follows the typed size while the dialog is open, before any OK.
        EXPECT_TRUE(shape(d, 5, 14));  // now a wide oval
      })
      .Hit(kApertureCancel);
  RunApertureTableDialog(nullptr);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(ApertureDialog, SaveWritesBesideTheDesignAndLoadReadsAFile) {
  DesignRecord* d = NewDesign();
  // The design's file gives the folder and the name for Save: CPU.QBD leads to CPU.GAT beside it.
  FSMakeFSSpec(scratch_.Path(), "CPU.QBD", &d->fileSpec);
  SetAperture(11, 60, 60, kStyleRound, kFlashCode);
  presenter_.ExpectDialog(kApertureTableDialogId).Hit(kApertureSave).Hit(kApertureCancel);
  RunApertureTableDialog(nullptr);
  // The columns are position, first size, second size, style and draw flag, with a line for each
  // position in use. The file remains although the dialog was then cancelled.
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("CPU.GAT")), "10\t10\t10\t1\t1\r\n11\t60\t60\t1\t0\r\n");

  testing_platform::WriteWholeFile(scratch_.File("other.GAT"), "12\t40\t40\t1\t0\r\n");
  // The answer to the file prompt has to be queued before the dialog runs, because Load asks for
  // it from inside.
  files_.OpenFile(scratch_.File("other.GAT"))
      .ExpectPrompt("Select Aperture Document")
      .ExpectFilters({"Gerber Aperture Table Files", "All Files"});
  // Items 15 and 27 are the button and the H size of position 12, so the loaded entry shows before
  // OK stores it.
  presenter_.ExpectDialog(kApertureTableDialogId)
      .Hit(kApertureLoad)
      .ExpectText(15, "D12*")
      .ExpectText(27, "40")
      .Hit(kApertureOk);
  RunApertureTableDialog(nullptr);
  EXPECT_EQ(ApertureAt(gApertureTable, 12).firstSize, 40);
  EXPECT_EQ(ApertureAt(gApertureTable, 11).firstSize, 60);  // not named in the file
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

TEST_F(ApertureDialog, AFileWithABadLineIsReportedAndNothingOfItStays) {
  // The first two lines are good; the third names position 250, one above the last. Positions 12
  // and 13 must stay empty all the same.
  testing_platform::WriteWholeFile(scratch_.File("bad.GAT"),
                                   "12\t40\t40\t1\t0\r\n13\t40\t40\t1\t0\r\n250\t1\t1\t1\t0\r\n");
  files_.OpenFile(scratch_.File("bad.GAT"));
  presenter_.ExpectDialog(kApertureTableDialogId).Hit(kApertureLoad).ExpectText(27, "0").Hit(kApertureOk);
  RunApertureTableDialog(nullptr);
  // Asserted and not just expected, since the next line indexes the first message.
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, std::string(kApertureSyntaxError) + " (Line 3)");
  EXPECT_TRUE(IsApertureEmpty(ApertureAt(gApertureTable, 12)));
  EXPECT_TRUE(IsApertureEmpty(ApertureAt(gApertureTable, 13)));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
