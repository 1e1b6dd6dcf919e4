// The pin and component information dialogs, the preferences with their
// colour settings, the document settings and the About box, driven as a
// person would; Cancel gives nothing back.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/PartDialogs.h"
#include "schematic/editor/dialogs/SettingsDialogs.h"
#include "tests/support/DialogLayoutChecks.h"

using testing_platform::ScriptedFiles;
using testing_platform::ScriptedPresenter;

namespace {

// Drives the dialogs that edit pins, components, preferences, colours and document settings. A
// test fills a record or byte block, queues a script on presenter_, runs the dialog and compares
// the record with what was typed. Some dialogs open a second one, a pop-up, or a colour or folder
// chooser while they run; the answers to these are queued separately, but also before the outer
// call, because that call does not return until they are used up.
class SettingsDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before it is replaced, so that TearDown can restore it for whatever runs next in the
    // same process.
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
  }
  void TearDown() override {
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    SetResourceProgram(previous_);
  }
  ScriptedPresenter presenter_;
  std::string previous_;
};

TEST_F(SettingsDialogs, LayoutsHoldTheItemsTheirProceduresUse) {
  using dialog_checks::ExpectLayoutItems;
  const DialogItemKind B = kButtonDialogItem, C = kCheckBoxDialogItem, R = kRadioDialogItem, E = kEditDialogItem,
                       S = kStaticDialogItem, G = kGroupDialogItem, U = kUserDialogItem, I = kIconDialogItem;
  ExpectLayoutItems({1001,
                     {{1, B},
                      {2, B},
                      {3, E},
                      {4, E},
                      {5, E},
                      {6, C},
                      {7, C},
                      {11, R},
                      {12, R},
                      {13, R},
                      {14, R},
                      {108, S},
                      {109, S},
                      {110, S}}});
  ExpectLayoutItems(
      {1005, {{1, B},  {2, B},  {3, E},  {4, E},  {5, E},  {6, E},  {7, E},   {8, C},   {9, C},   {10, C},
              {11, C}, {12, C}, {13, C}, {14, R}, {15, R}, {16, R}, {103, S}, {104, S}, {105, S}, {106, S}}});
  // A subset of dialog 1005: items 3, 4, 8, 9, 13, 103 and 104 are left out, and the rest keep
  // their number and kind, so one procedure can serve both layouts.
  ExpectLayoutItems({1006,
                     {{1, B},
                      {2, B},
                      {5, E},
                      {6, E},
                      {7, E},
                      {10, C},
                      {11, C},
                      {12, C},
                      {14, R},
                      {15, R},
                      {16, R},
                      {105, S},
                      {106, S}}});
  ExpectLayoutItems({1003,
                     {{1, B},
                      {2, B},
                      {3, C},
                      {4, C},
                      {5, C},
                      {6, C},
                      {7, C},
                      {8, C},
                      {9, C},
                      {10, C},
                      {11, E},
                      {14, E},
                      {15, G},
                      {16, B},
                      {17, B},
                      {111, S},
                      {112, S},
                      {113, S}}});
  // The eight buttons 6 to 13 pair with the eight user items 14 to 21 at a distance of 8: the test
  // below uses 6 with swatch 14 and 13 with swatch 21.
  ExpectLayoutItems(
      {1018, {{1, B},  {2, B},  {3, B},   {4, R},   {5, R},   {6, B},   {7, B},   {8, B},   {9, B},   {10, B},
              {11, B}, {12, B}, {13, B},  {14, U},  {15, U},  {16, U},  {17, U},  {18, U},  {19, U},  {20, U},
              {21, U}, {30, G}, {122, S}, {123, S}, {124, S}, {125, S}, {126, S}, {127, S}, {128, S}, {129, S}}});
  ExpectLayoutItems({1017,
                     {{1, B},
                      {2, B},
                      {3, G},
                      {4, E},
                      {6, E},
                      {7, G},
                      {8, B},
                      {9, E},
                      {10, S},
                      {11, S},
                      {12, C},
                      {13, B},
                      {103, S},
                      {105, S}}});
  ExpectLayoutItems({1040, {{1, U}, {2, S}, {3, S}, {4, S}, {5, I}}});
}

TEST_F(SettingsDialogs, PinNumberInUseFlashesAndStaysOpen) {
  NodeInfoRecord r;
  r.pinNumber = "1";
  r.pinLabel = "IN";
  // The dialog puts the typed number to this callback when OK is hit. Here "2" and "0" are refused
  // for different reasons and everything else is free.
  r.checkPinNumber = [](const std::string& number) {
    if (number == "2") return kPinNumberInUse;
    if (number == "0") return kPinNumberIllegal;
    return kPinNumberFree;
  };
  // A refused number leaves the dialog open with the text kept and selected whole, so that typing
  // replaces it. The accepted " a3 " comes back trimmed and in capitals.
  presenter_.ExpectDialog(kNodeInfoDialogId)
      .ExpectText(3, "1")
      .ExpectVisible(11, false)
      .Paste(3, "2")
      .Hit(1)
      .ExpectOpen()
      .ExpectSelectedWhole(3)
      .ExpectText(3, "2")
      .Paste(3, "0")
      .Hit(1)
      .ExpectOpen()
      .Paste(3, " a3 ")
      .Toggle(6)
      .Hit(1);
  EXPECT_TRUE(RunNodeInfoDialog(r));
  EXPECT_EQ(r.pinNumber, "A3");
  EXPECT_TRUE(r.numberVisible);
  // The flashes: "In Use", then "Illegal", each shown for 90 ticks.
  ASSERT_EQ(presenter_.Delays().size(), 2u);
  EXPECT_EQ(presenter_.Delays()[0].ticks, 90);
  bool inUse = false, illegal = false;
  // Each delay record keeps the item texts as they stood during the flash. All items are searched,
  // so the test does not depend on which one shows the word.
  for (const auto& item : presenter_.Delays()[0].items) inUse = inUse || item.text == "In Use";
  for (const auto& item : presenter_.Delays()[1].items) illegal = illegal || item.text == "Illegal";
  EXPECT_TRUE(inUse);
  EXPECT_TRUE(illegal);
  // A fixed number cannot be edited; Cancel gives nothing back.
  r.numberFixed = true;
  presenter_.ExpectDialog(kNodeInfoDialogId).ExpectEnabled(3, false).Paste(4, "OUT").Hit(2);
  EXPECT_FALSE(RunNodeInfoDialog(r));
  // "OUT" was pasted before Cancel, so the old label shows that the edit was dropped.
  EXPECT_EQ(r.pinLabel, "IN");
}

TEST_F(SettingsDialogs, ComponentTextsSwitchAndClassIdAsksFirst) {
  ComponentInfoRecord r;
  r.deviceName = "7400";
  r.refDes = "U1";
  r.classId = 7;
  r.texts[kUserText] = "user";
  r.texts[kSpiceText] = "spice";
  // Item 7 is one field shared by several texts, with radios 14 and 16 choosing the user or the
  // spice text. Switching must save the current text before loading the next, or "user changed"
  // would be lost. OK stores the hidden text too, here without its trailing space.
  presenter_.ExpectDialog(kComponentInfoDialogId)
      .ExpectText(7, "user")
      .ExpectEnabled(11, true)
      .Paste(7, "user changed")
      .Hit(16)
      .ExpectText(7, "spice")
      .ExpectEnabled(11, false)
      .Paste(7, "spice changed ")
      .Hit(14)
      .ExpectText(7, "user changed")
      .Paste(6, "9")
      .Hit(1)
      .ExpectOpen()  // the class ID question was declined
      .Hit(1);
  // The class ID went from 7 to 9, so each OK asks. The first answer, Cancel, returns to the open
  // dialog with the edits intact; the second, Yes, lets it close. These two scripts are used in
  // the order they are queued.
  presenter_.ExpectDialog(kConfirmationDialogId).ExpectText(3, "Are you sure you want to modify the Class ID?").Hit(2);
  presenter_.ExpectDialog(kConfirmationDialogId).ExpectText(1, "Yes").Hit(1);
  EXPECT_TRUE(RunComponentDialog(r));
  EXPECT_EQ(r.classId, 9u);
  EXPECT_EQ(r.texts[kUserText], "user changed");
  EXPECT_EQ(r.texts[kSpiceText], "spice changed");
  // With Ctrl held no question is asked.
  presenter_.ExpectDialog(kComponentInfoDialogId).Paste(6, "4000000000").Hit(1, kControlDown);
  EXPECT_TRUE(RunComponentDialog(r));
  // 4000000000 is beyond the signed 32-bit maximum of 2147483647, so the field has to be read as
  // unsigned.
  EXPECT_EQ(r.classId, 4000000000u);
  // Cancel gives nothing back.
  presenter_.ExpectDialog(kComponentInfoDialogId).Paste(4, "U9").Hit(2);
  EXPECT_FALSE(RunComponentDialog(r));
  EXPECT_EQ(r.refDes, "U1");
}

TEST_F(SettingsDialogs, PackagedComponentsKeepTheirDeviceName) {
  ComponentInfoRecord r;
  r.deviceName = "7400";
  r.refDes = "U1";
  r.packaged = true;
  // Packaging locks the device name (3) and the class ID (6), while the reference designator (4)
  // stays editable but may not be empty.
  presenter_.ExpectDialog(kComponentInfoDialogId)
      .ExpectEnabled(3, false)
      .ExpectEnabled(6, false)
      .ExpectVisible(13, false)
      .Erase(4)
      .ExpectEnabled(1, false)
      .Paste(4, "U2")
      .Hit(1);
  EXPECT_TRUE(RunComponentDialog(r));
  EXPECT_EQ(r.refDes, "U2");
  EXPECT_EQ(r.deviceName, "7400");
  ComponentInfoRecord none;
  none.hasComponent = false;
  // Without a component the smaller layout is used, with the same item numbers: 5 is still the
  // value and 12 the transparent box. The flags are compared whole, so no other bit may be set.
  presenter_.ExpectDialog(kComponentInfoNoComponentDialogId).Paste(5, "10K").Toggle(12).Hit(1);
  EXPECT_TRUE(RunComponentDialog(none));
  EXPECT_EQ(none.value, "10K");
  EXPECT_EQ(none.flags, kComponentTransparent);
}

TEST_F(SettingsDialogs, PreferencesOkStoresCancelKeeps) {
  ScriptedFiles files(&presenter_);
  testing_platform::ScratchFolder folder;
  std::string libs = folder.File("libs");
  // The folder chooser below answers with this path, so the test stops at once if the folder
  // cannot be made.
  ASSERT_EQ(MakeFolder(libs), noErr);
  PreferenceChoices c;
  c.naming = kNamingAutoNetNames;
  SetDefaultSheetColors(c.colors);
  PreferenceChoices before = c;
  // Both number fields are limited while typing: 150 becomes 100 and 40 becomes 32. All the edits
  // are then dropped by Cancel.
  presenter_.ExpectDialog(kPreferencesDialogId)
      .ExpectValue(3, 1)
      .ExpectValue(4, 0)
      .Toggle(3)
      .Toggle(9)
      .Paste(11, "150")
      .ExpectText(11, "100")
      .Paste(14, "40")
      .ExpectText(14, "32")
      .Hit(2);
  EXPECT_FALSE(RunPreferencesDialog(c));
  EXPECT_FALSE(c.confirmed);
  EXPECT_EQ(c.naming, before.naming);
  EXPECT_EQ(c.drawing, before.drawing);
  presenter_.ExpectDialog(kPreferencesDialogId).Toggle(3).Toggle(9).Paste(14, "8").Hit(17).Hit(1);
  // Used up when item 17 is hit inside the dialog, so it must be queued before the call.
  files.ChooseFolder(libs).ExpectPrompt("Select Library Directory");
  // The return value tells whether the colours changed, not whether OK was hit; for that a caller
  // must look at c.confirmed, which is true here although the call returns false.
  EXPECT_FALSE(RunPreferencesDialog(c)) << "the colours did not change";
  EXPECT_TRUE(c.confirmed);
  EXPECT_EQ(c.naming, 0);
  EXPECT_EQ(c.drawing, kDrawingAutoReroute);
  EXPECT_EQ(c.tabSize, 8);
  EXPECT_EQ(c.libraryFolder, libs);
}

TEST_F(SettingsDialogs, ColourPopUpsSwatchesAndWarnings) {
  PackedColor colors[kSheetColorCount];
  SetDefaultSheetColors(colors);
  bool mode = true;
  presenter_.ExpectDialog(kColorSettingsDialogId)
      .ExpectText(6, "Green")
      .ExpectText(7, "Black")
      .ExpectText(12, "Gray")
      .Inspect([](DialogRef d) {
        const QImage* swatch = GetDialogItemPicture(d, 14);
        ASSERT_NE(swatch, nullptr);
        // The mask removes the alpha byte that QImage::pixel returns on top of red, green and
        // blue. The middle of the swatch is sampled, clear of its edges.
        EXPECT_EQ(swatch->pixel(swatch->width() / 2, swatch->height() / 2) & 0xFFFFFF, 0x00FF00u);
      })
      .Hit(13)  // Hilite: Blue, the Wires colour
      .ExpectText(13, "Blue")
      .Hit(1)  // asked once, answered Cancel: still open, colours as they were
      .ExpectOpen()
      .ExpectText(13, "Blue")
      .Hit(21)  // the Hilite swatch: the colour chooser
      .ExpectText(13, "Other...")
      .Hit(1);
  // Answers the pop-up opened by item 13: choice 4 is Blue, which clashes with the Wires colour
  // and so brings up the question on OK.
  presenter_.ChoosePopUp(4);
  presenter_.ExpectDialog(kConfirmationDialogId)
      .ExpectText(3, "The Hilite color should not be the same as the Bus or Wire colors!")
      .Hit(2);
  // Answers the chooser opened by the Hilite swatch. The colour is not one of the named ones, so
  // the pop-up reads "Other..."; as it no longer clashes, the second OK asks nothing.
  presenter_.ChooseColor(0x123456).ExpectPrompt("Choose a color.");
  EXPECT_TRUE(RunColorSettingsDialog(colors, &mode));
  EXPECT_EQ(PackedColorToRGB(colors[kSheetColorHilite]), 0x123456u);
  EXPECT_TRUE(mode);
  // Black and white: only Hilite stays; Cancel keeps everything.
  PackedColor kept[kSheetColorCount];
  std::memcpy(kept, colors, sizeof kept);
  // Item 5 switches to black and white: the swatches are redrawn black and the colour pop-ups
  // disabled, apart from Hilite. Item 3 brings the colour radio, 4, back on.
  presenter_.ExpectDialog(kColorSettingsDialogId)
      .Hit(5)
      .ExpectEnabled(6, false)
      .ExpectEnabled(13, true)
      .Inspect([](DialogRef d) {
        const QImage* swatch = GetDialogItemPicture(d, 14);
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->pixel(swatch->width() / 2, swatch->height() / 2) & 0xFFFFFF, 0u);
      })
      .Hit(3)
      .ExpectValue(4, 1)
      .Hit(2);
  EXPECT_FALSE(RunColorSettingsDialog(colors, &mode));
  // Both the switch to black and white and the hit on item 3 happened before Cancel, so equal
  // bytes show that the dialog works on a copy until OK.
  EXPECT_EQ(std::memcmp(kept, colors, sizeof kept), 0);
}

TEST_F(SettingsDialogs, DocumentSettingsPrefixesAndSaveAsDefault) {
  uint8_t block[256] = {};
  // Prefixes are stored as a length byte followed by the characters, with no closing zero needed:
  // 1, 'N' is the prefix "N".
  block[kSettingsNetPrefix] = 1;
  block[kSettingsNetPrefix + 1] = 'N';
  // A prefix is cut to seven characters in the field, "sig_longer" becoming "sig_lon", and
  // capitalised only when stored, which gives "SIG_LON".
  presenter_.ExpectDialog(kDocumentSettingsDialogId)
      .ExpectText(6, "N")
      .ExpectVisible(13, false)
      .ExpectEnabled(8, false)
      .Paste(4, "REF")
      .Paste(6, "sig_longer")
      .ExpectText(6, "sig_lon")
      .Toggle(12)
      .Hit(1);
  EXPECT_EQ(RunDocumentSettingsDialog(block, nullptr, true), kSettingsChanged);
  // The length byte sets how many characters are read, so a wrong length fails the comparison as
  // surely as wrong text.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + kSettingsRefDesPrefix + 1), block[kSettingsRefDesPrefix]),
            "REF");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + kSettingsNetPrefix + 1), block[kSettingsNetPrefix]), "SIG_LON");
  EXPECT_EQ(block[kSettingsPrintBlackAndWhite], 1);
  // Item 13 shows when the last argument is false. Hitting it closes the dialog without OK and has
  // a result of its own, so callers must handle three outcomes.
  presenter_.ExpectDialog(kDocumentSettingsDialogId).ExpectVisible(13, true).Hit(13);
  EXPECT_EQ(RunDocumentSettingsDialog(block, nullptr, false), kSettingsSavedAsDefault);
  uint8_t kept[256];
  std::memcpy(kept, block, 256);
  presenter_.ExpectDialog(kDocumentSettingsDialogId).Paste(4, "X").Toggle(12).Hit(2);
  EXPECT_EQ(RunDocumentSettingsDialog(block, nullptr, false), kSettingsUnchanged);
  // All 256 bytes are compared, so Cancel may not touch settings that this dialog does not show
  // either.
  EXPECT_EQ(std::memcmp(kept, block, 256), 0);
}

TEST_F(SettingsDialogs, AboutShowsTitleAndVersionAndClosesOnAClick) {
  presenter_.ExpectDialog(kSchematicAboutDialogId)
      .ExpectText(2, "Quorl Dozuvevara")
      .ExpectText(3, "Version 3.8.11  for Windows")
      .Inspect([](DialogRef d) { EXPECT_NE(GetDialogItemPicture(d, 1), nullptr); })
      .Hit(3);
  ShowSchematicAbout();
  // The click landed on item 3, a static text, yet the dialog ends with item 1, as though the
  // picture had been hit.
  EXPECT_EQ(presenter_.Dialogs().back().endItem, 1);
}

}  // namespace
