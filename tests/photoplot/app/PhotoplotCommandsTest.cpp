// The photoplotter's menus and commands: the Gerber and File menus' texts
// and states by the front window, the Gerber options dialog whose clicks
// take effect at once, and the dispatcher's groups.
#include <gtest/gtest.h>

#include "board/shell/designs/DesignState.h"
#include "photoplot/app/PhotoplotCommands.h"
#include "photoplot/job/ApertureCompiler.h"
#include "platform/core/Strings.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::Element;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

// What the menu-adjust pass makes of one item.
struct Adjusted {
  bool enabled;
  bool checked;
  std::string text;  // "" when the item keeps its own
};

// Each test starts with a new design and known serial and mirror options. The helpers call the
// menu updates directly with a window kind, so no real menu or front window is involved.
class PhotoplotCommands : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    design_ = NewDesign();
    // The options dialog test changes all three of these globals and expects the dialog to open
    // with mirroring off and the modem port chosen, so they are set afresh for each test.
    gMirrorHorizontal = gSerialPortPrinter = false;
    gSerialBaudRate = 9600;
  }
  static Adjusted Gerber(int16_t kind, uint16_t command) { return Adjust(kind, command, UpdateGerberMenu); }
  static Adjusted File(int16_t kind, uint16_t command) { return Adjust(kind, command, UpdatePhotoplotFileMenu); }
  // Runs one update on a made-up menu record and returns what it left there. The File and Gerber
  // updates share a signature, so both go through here.
  static Adjusted Adjust(int16_t kind, uint16_t command, void (*update)(int16_t, MenuAdjustRecord*)) {
    // A Pascal string of length zero: if the update writes no text, the result reads back as "".
    Str255 text = {0};
    MenuAdjustRecord r{};
    r.itemText = text;
    r.command = command;
    // The item starts enabled, so a false in the result can only come from the update itself.
    r.enabled = 1;
    update(kind, &r);
    // The record points at the local text buffer, so the text is copied into a std::string before
    // the buffer goes away.
    return Adjusted{r.enabled != 0, r.checked != 0, PStrToString(text)};
  }
  DesignRecord* design_ = nullptr;
};

TEST_F(PhotoplotCommands, TheGerberItemsNeedADesignWindowInFront) {
  for (uint16_t id : {5201, 5203, 5204, 5205, 5207, 5209, 5210}) {
    EXPECT_TRUE(Gerber(kDesignWindowKind, id).enabled) << id;
    EXPECT_FALSE(Gerber(0, id).enabled) << id;
    EXPECT_FALSE(Gerber(kFootprintWindowKind, id).enabled) << id;
  }
  // The window kind alone is not enough: with no current design, 5201 is disabled even for a
  // design window.
  gCurrentDesign = nullptr;
  EXPECT_FALSE(Gerber(kDesignWindowKind, 5201).enabled);
  gCurrentDesign = design_;
  EXPECT_TRUE(Gerber(0, 5202).enabled);  // items without rules stay enabled
}

TEST_F(PhotoplotCommands, TheGerberItemsShowTheOptions) {
  // Each case sets its own option just before the item is adjusted, so the cases do not depend on
  // their order. The texts of 5201 and 5203 name the setting in force, while 5207 shows its
  // setting by the check mark alone.
  struct Case {
    const char* what;
    std::function<void()> set;
    uint16_t command;
    Adjusted expected;
  };
  const Case cases[] = {
      {"multiple apertures",
       [] { gSingleApertureMode = false; },
       5201,
       {true, false, "Convert with Multiple Apertures"}},
      {"single aperture", [] { gSingleApertureMode = true; }, 5201, {true, false, "Convert with Single Aperture"}},
      {"terse", [] { gGerberTerse = true; }, 5203, {true, false, "Terse Code Format"}},
      {"verbose", [] { gGerberTerse = false; }, 5203, {true, false, "Verbose Code Format"}},
      {"to a file", [] { gGerberToFile = true; }, 5207, {true, true, ""}},
      {"not to a file", [] { gGerberToFile = false; }, 5207, {true, false, ""}},
  };
  for (const Case& c : cases) {
    c.set();
    Adjusted a = Gerber(kDesignWindowKind, c.command);
    EXPECT_EQ(a.text, c.expected.text) << c.what;
    EXPECT_EQ(a.checked, c.expected.checked) << c.what;
  }
}

TEST_F(PhotoplotCommands, TheFileItemsFollowTheFrontWindow) {
  EXPECT_EQ(File(kDesignWindowKind, 2203).text, "Close PCB File");
  EXPECT_EQ(File(kFootprintWindowKind, 2203).text, "Close Footprint");
  EXPECT_EQ(File(262, 2203).text, "Close FreeMem");
  EXPECT_EQ(File(0, 2203).text, "Close");
  EXPECT_EQ(File(0, 2202).text, "Open Lamina File...");
  EXPECT_FALSE(File(kDesignWindowKind, 2201).enabled);
  EXPECT_FALSE(File(kDesignWindowKind, 2205).enabled);  // no changes
  // Only the changed bit differs between the two checks of 2205, so it alone turns Save on.
  BitSet(design_->designFlags, kDesignChangedBit);
  EXPECT_TRUE(File(kDesignWindowKind, 2205).enabled);
  EXPECT_EQ(File(kDesignWindowKind, 2205).text, "Save PCB Design");
  EXPECT_TRUE(File(kDesignWindowKind, 2271).enabled);
  EXPECT_FALSE(File(0, 2271).enabled);
  EXPECT_TRUE(File(0, 2218).enabled);
}

// Every click sets its option at once; OK and Cancel only close the dialog.
TEST_F(PhotoplotCommands, GerberOptionsTakeEffectAtOnceEvenWhenCancelled) {
  gSerialBaudRate = 4800;  // not a rate of the dialog: shown, and kept, as 9600
  // The script is laid down before the dialog runs. Values expected before the first hit are the
  // opening state; those after the last option hit show that the clicks changed the controls. Item
  // 2 then cancels.
  presenter_.ExpectDialog(kGerberOptionsDialogId)
      .ExpectValue(kOptionsMultipleAperture, 1)
      .ExpectValue(kOptionsFillNo, 1)
      .ExpectValue(kOptionsMirrorNo, 1)
      .ExpectValue(kOptionsToDisk, 1)
      .ExpectValue(kOptionsHeader, 1)
      .ExpectValue(kOptionsModem, 1)
      .ExpectValue(23, 1)
      .Hit(kOptionsSingleAperture)
      .Hit(kOptionsFillYes)
      .Hit(kOptionsMirrorYes)
      .Hit(kOptionsHeader)
      .Hit(kOptionsPrinter)
      .Hit(kOptionsBaud19200)
      .ExpectValue(kOptionsHeader, 0)
      .ExpectValue(kOptionsMultipleAperture, 0)
      .Hit(2);
  // The header option starts on, so the one scripted click on it must leave 0.
  gDesignDefaults->photoRS274XHeader = 1;
  RunGerberOptionsDialog();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // These checks come after Cancel: the clicked settings must still be there, with nothing rolled
  // back.
  EXPECT_TRUE(gSingleApertureMode);
  EXPECT_TRUE(gFillPadCenters);
  EXPECT_TRUE(gMirrorHorizontal);
  EXPECT_EQ(gDesignDefaults->photoRS274XHeader, 0);
  EXPECT_TRUE(gSerialPortPrinter);
  EXPECT_EQ(gSerialBaudRate, 19200);

  // The second run opens with what the cancelled one left, including 19200 baud as item 24, and
  // this time closes with OK.
  presenter_.ExpectDialog(kGerberOptionsDialogId)
      .ExpectValue(kOptionsSingleAperture, 1)
      .ExpectValue(kOptionsFillYes, 1)
      .ExpectValue(24, 1)
      .Hit(kOptionsMultipleAperture)
      .Hit(kOptionsFillNo)
      .Hit(1);
  RunGerberOptionsDialog();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_FALSE(gSingleApertureMode);
  EXPECT_FALSE(gFillPadCenters);
}

TEST_F(PhotoplotCommands, TheDispatcherLeavesTheGroupsWithoutMenusAlone) {
  for (uint16_t id : {2401, 2801, 2901, 3001, 3601, 3801, 5001, 5301, 5801, 6401, 8000}) {
    // A fresh record for every id, so nothing an earlier call wrote can carry over.
    MenuCommandRecord record{};
    record.kind = 15;
    record.command = id;
    EXPECT_EQ(DispatchPhotoplotCommand(nullptr, &record), 0) << id;
  }
  // The Gerber group is the photoplotter's own: toggles and no-effect ids.
  gGerberTerse = true;
  // Both options start true, so one command each must turn them false.
  gGerberToFile = true;
  // The handler is called directly here, not through the dispatcher. It answers 1 even for ids
  // that change nothing.
  EXPECT_EQ(DoGerberMenuCommand(kDesignWindowKind, 5203), 1);
  EXPECT_FALSE(gGerberTerse);
  EXPECT_EQ(DoGerberMenuCommand(kDesignWindowKind, 5207), 1);
  EXPECT_FALSE(gGerberToFile);
  EXPECT_EQ(DoGerberMenuCommand(kDesignWindowKind, 5202), 1);
  EXPECT_EQ(DoGerberMenuCommand(kDesignWindowKind, 5211), 1);
  // Printing the table checks the printer and prints nothing.
  EXPECT_EQ(DoGerberMenuCommand(kDesignWindowKind, 5210), 1);
  EXPECT_TRUE(presenter_.Dialogs().empty());
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(PhotoplotCommands, SortingCompilesTheTableOnlyOnProceed) {
  // One pad of size 60 gives the compiler a single aperture to place. It is expected at position
  // 11, since the default aperture takes 10.
  AddObject(design_, {Element(1, Pt(100, 100), 60, 0, 60)});
  presenter_.ExpectDialog(kApertureSortDialogId).Hit(kSortCancel);
  DoGerberMenuCommand(kDesignWindowKind, 5209);
  // Cancel has to be tried first: once Proceed has filled position 11, an empty entry could no
  // longer show that cancelling compiles nothing.
  EXPECT_TRUE(IsApertureEmpty(ApertureAt(gApertureTable, 11)));
  presenter_.ExpectDialog(kApertureSortDialogId).Hit(kSortProceed);
  DoGerberMenuCommand(kDesignWindowKind, 5209);
  EXPECT_EQ(ApertureAt(gApertureTable, 11).firstSize, 60);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
