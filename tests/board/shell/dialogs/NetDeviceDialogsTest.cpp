// The net name editor, the net data dialog, the device and miscellaneous
// attributes and the soldermask options driven as a person would, with what
// each leaves in the net, the design or the caller's record.
#include <gtest/gtest.h>

#include <cstring>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/ConnectivityDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "platform/core/Strings.h"
#include "tests/board/support/AppShellSupport.h"
#include "tests/board/support/CadFixture.h"

namespace {

using cad_fixture::AddNet;
using cad_fixture::NetAt;

// Fixture for dialogs that edit nets and attribute records. A test queues its scripts on the
// presenter, calls the dialog, then reads the record or net and the alerts shown on the way.
class NetDeviceDialogs : public AppShellTest {
 protected:
  // A failed EXPECT does not stop the test, so callers check the returned pointer with ASSERT_NE
  // before using it.
  DesignRecord* NewDesign() {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    return gCurrentDesign;
  }
  // Collects the text of each message shown since the test began, oldest first, so a later call in
  // the same test also returns the earlier alerts.
  std::vector<std::string> Alerts() const {
    std::vector<std::string> texts;
    for (const auto& m : presenter_.Messages()) texts.push_back(m.request.text);
    return texts;
  }
  static std::string S(ConstStringPtr p) { return PStrToString(p); }
};

// The 19-character name is refused and the dialog stays open; the control character \x01 turns
// into a question mark as it is pasted. Upper-casing shows only in the caller's string, since the
// field itself still reads "vcc? x".
TEST_F(NetDeviceDialogs, NetNamesAreUpperCasedHeldTo17CharactersAndCancelPutsTheNameBack) {
  Str255 name;
  StringToPStr("N:4", name);
  uint8_t visible = 1;
  presenter_.ExpectDialog(kNetNameEditorDialogId)
      .ExpectVisible(2, true)
      .ExpectVisible(4, false)
      .ExpectText(kNetNameField, "N:4")
      .Type(kNetNameField, "vcc_3v3_main_rail_x")  // 19 characters
      .Hit(1)
      .ExpectOpen()
      .Erase(kNetNameField)
      .ExpectEnabled(1, false)
      .Paste(kNetNameField, "vcc\x01 x")
      .ExpectText(kNetNameField, "vcc? x")
      .Hit(1);
  EXPECT_EQ(EditNetNameDialog(1, 0, name, &visible), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(S(name), "VCC? X");
  // The flag went in as 1 and comes back 0, though the script touches no item but the name field
  // and OK.
  EXPECT_EQ(visible, 0);
  // The too-long flash, then the typed name again.
  const auto& delays = presenter_.Delays();
  // ASSERT guards the reads of delays[0] below. Exactly one pause also shows that the second,
  // accepted name caused none.
  ASSERT_EQ(delays.size(), 1u);
  EXPECT_EQ(delays[0].ticks, 70);
  bool flashed = false;
  // Each recorded delay carries the item texts as they stood during the pause. That is the only
  // place the message can be seen, because the field has moved on by the time the dialog returns.
  for (const auto& item : delays[0].items)
    if (item.number == kNetNameField) flashed = item.text == "Too Many Char.";
  EXPECT_TRUE(flashed);

  presenter_.ExpectDialog(kNetNameEditorDialogId).Type(kNetNameField, "gnd").Escape();
  // Leaving by Escape returns 2, not 0, and the typed "gnd" never reaches the caller's name.
  EXPECT_EQ(EditNetNameDialog(1, 0, name, &visible), 2);
  EXPECT_EQ(S(name), "VCC? X");
  // Without the cancel choice the Cancel button is not there.
  presenter_.ExpectDialog(kNetNameEditorDialogId).ExpectVisible(2, false).Hit(1);
  // The first argument decides whether Cancel is offered; here it is 0.
  EditNetNameDialog(0, 0, name, &visible);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// The net store asks for a name when nets are not named automatically and
// asks again while the name typed is another net's.
TEST_F(NetDeviceDialogs, TheNetStoreAsksTheEditorAgainWhileTheNameIsTaken) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  AddNet(g, "GND");
  const int32_t fresh = AddNet(g, "");
  InstallConnectivityHooks();
  // Set after InstallConnectivityHooks so that this lambda is the last value written to the hook.
  // Returning false sends the net store to the dialog instead of a generated name.
  gDatabaseHooks.connectivity.autoNameNets = [] { return false; };
  // The lower-case "gnd" must clash with the existing "GND", so the comparison is made on the
  // upper-cased name.
  presenter_.ExpectDialog(kNetNameEditorDialogId).ExpectVisible(2, false).Paste(kNetNameField, "gnd").Hit(1);
  presenter_.ExpectDialog(kNetNameEditorDialogId).Paste(kNetNameField, "sense").Hit(1);
  // This one call uses both queued dialogs: the first answer is refused with an alert, the second
  // becomes the name.
  AssignNetNumberName(NetAt(g, fresh), true);
  // The hooks are global, so they are put back before the checks and do not carry over to other
  // tests.
  ResetConnectivityHooks();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(S(NetAt(g, fresh)->name), "SENSE");
  EXPECT_EQ(Alerts(), std::vector<std::string>{"The Net -> GND <- already exists!"});
}

// Four presses of OK are refused before the fifth is taken. The 18-letter name is one over the
// limit, and the widths 0 and 1001 lie just outside 1 to 1000, with 1000 itself accepted.
TEST_F(NetDeviceDialogs, NetDataRefusesTakenAndLongNamesAndWidthsOutsideTheRange) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  AddNet(g, "GND");
  const int32_t mine = AddNet(g, "N:7");
  ReserveNetNumber(NetAt(g, mine));
  // Starting from -1 makes it plain that the dialog wrote both results.
  int16_t width = -1, mode = -1;
  presenter_.ExpectDialog(kNetDataDialogId)
      .ExpectText(kNetDataName, "N:7")
      .ExpectText(kNetDataWidth, "12")
      .ExpectText(kNetDataLayer, "3")
      .ExpectValue(kNetDataSegment, 1)
      .Paste(kNetDataName, "gnd")
      .Paste(kNetDataWidth, "20")
      .Hit(1)  // another net's name, though the width is good
      .Paste(kNetDataName, "ABCDEFGHIJKLMNOPQR")
      .Hit(1)
      .Paste(kNetDataName, "clock_out")
      .Paste(kNetDataWidth, "0")
      .Hit(1)
      .Paste(kNetDataWidth, "1001")
      .Hit(1)
      .Paste(kNetDataWidth, "1000")
      .Hit(kNetDataSegment + 2)
      .Hit(1);
  EXPECT_TRUE(NetDataDialog(NetDataStart{NetAt(g, mine), 12, 3}, &width, &mode));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // One alert for each refused OK, in script order. The first press gives only the name alert, and
  // the last two share a text because both were about the width.
  EXPECT_EQ(Alerts(), (std::vector<std::string>{
                          "Net name is already in use by different circuit!", "Net name has more than 17 characters!",
                          "Specified linewidth is not allowed.", "Specified linewidth is not allowed."}));
  EXPECT_EQ(S(NetAt(g, mine)->name), "CLOCK_OUT");
  EXPECT_EQ(width, 1000);
  // The mode counts from 1 along the segment buttons: the third button, kNetDataSegment + 2, gives
  // 3.
  EXPECT_EQ(mode, 3);
  // The old generated name's number is free again.
  const int32_t next = AddNet(g, "");
  AssignNetNumberName(NetAt(g, next), false);
  EXPECT_EQ(S(NetAt(g, next)->name), "N:1");

  presenter_.ExpectDialog(kNetDataDialogId).Paste(kNetDataName, "OTHER").Paste(kNetDataWidth, "5").Hit(2);
  // Both edits here are valid, so only Cancel can be what keeps them out. The width still holds
  // the 1000 of the accepted run.
  EXPECT_FALSE(NetDataDialog(NetDataStart{NetAt(g, mine), 12, 3}, &width, &mode));
  EXPECT_EQ(S(NetAt(g, mine)->name), "CLOCK_OUT");
  EXPECT_EQ(width, 1000);
  // No net: no dialog.
  EXPECT_FALSE(NetDataDialog(NetDataStart{nullptr, 12, 3}, &width, &mode));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// One layer field serves both the reference and the name. It shows the reference's layer 1 at
// first, takes 40 as 32 for the reference, and switches to the name's layer 26 once the name is
// typed.
TEST_F(NetDeviceDialogs, DeviceAttributesUnderscoreTheReferenceAndTellTheFieldLastTyped) {
  DeviceAttributeRecord record{};
  // The dialog has no business with this field; 77 is a marker that must come through the edit
  // unchanged.
  record.carried = 77;
  StringToPStr("U1", record.referenceDesignator);
  StringToPStr("SO8", record.footprintName);
  record.referenceVisible = 1;
  record.referenceLayer = 1;
  record.nameLayer = 26;
  presenter_.ExpectDialog(kDeviceAttributesDialogId)
      .ExpectText(kDeviceLetters, "2")
      .ExpectText(kDeviceTextLayer, "1")
      .Paste(kDeviceRefField, "U 12 A")
      .ExpectText(kDeviceLetters, "6")
      .Paste(kDeviceTextLayer, "40")
      .ExpectText(kDeviceTextLayer, "32")
      .Paste(kDeviceNameField, "  SOIC-8  ")
      .ExpectText(kDeviceTextLayer, "26")
      .Toggle(kDeviceNameVisible)
      .Toggle(kDeviceRefVisible)
      .Hit(1);
  EXPECT_TRUE(EditDeviceAttributesDialog(&record));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Spaces inside the reference become underscores, so its length stays 6, while the name only
  // loses the spaces at its ends.
  EXPECT_EQ(S(record.referenceDesignator), "U_12_A");
  EXPECT_EQ(S(record.footprintName), "SOIC-8");
  EXPECT_EQ(record.referenceLayer, 32);
  EXPECT_EQ(record.nameLayer, 26);
  // The two toggles go opposite ways, since the name flag started at 0 and the reference flag at
  // 1.
  EXPECT_EQ(record.nameVisible, 1);
  EXPECT_EQ(record.referenceVisible, 0);
  EXPECT_EQ(record.carried, 77);

  // A reference longer than 17 characters is not taken; Cancel keeps the names.
  presenter_.ExpectDialog(kDeviceAttributesDialogId)
      .Paste(kDeviceRefField, "R123456789012345678")
      .ExpectText(kDeviceLetters, "17")
      .Hit(1)
      .ExpectOpen()
      .Toggle(kDeviceRefVisible)
      .Escape();
  // The pasted reference has 19 characters, but the counter stops at 17. OK leaves the dialog open
  // without an alert, so Escape is what ends it.
  EXPECT_FALSE(EditDeviceAttributesDialog(&record));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(S(record.referenceDesignator), "U_12_A");
  // The box was toggled before Escape, so the 0 shows that the visible flag is written back only
  // on OK, like the names.
  EXPECT_EQ(record.referenceVisible, 0);
  EXPECT_EQ(Alerts().size(), 0u);
}

// The first run ends with Cancel and the second presses only OK, so the trimming of both strings
// seen afterwards comes from OK alone and not from typing.
TEST_F(NetDeviceDialogs, MiscAttributesTakeTypingAtOnceAndTidyUpOnOk) {
  MiscAttributeRecord record{};
  record.classId = -4;
  StringToPStr(" 10uF ", record.value);
  StringToPStr("X7R", record.attributes);
  presenter_.ExpectDialog(kMiscAttributesDialogId)
      .ExpectText(kMiscAttributesField, "X7R")
      .Paste(kMiscAttributesField, " 25V X5R ")
      .Toggle(kMiscAttributesVisible)
      .Hit(2);
  EXPECT_FALSE(EditMiscAttributesDialog(&record));
  EXPECT_EQ(S(record.attributes), " 25V X5R ");  // typing is kept even by Cancel
  EXPECT_EQ(record.attributesVisible, 1);
  presenter_.ExpectDialog(kMiscAttributesDialogId).Hit(1);
  EXPECT_TRUE(EditMiscAttributesDialog(&record));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(S(record.attributes), "25V X5R");
  EXPECT_EQ(S(record.value), "10uF");
  // The negative class set at the start comes back as 0 once OK is pressed.
  EXPECT_EQ(record.classId, 0);
}

// The second script starts again from the caller's values and not from the toggles of the closed
// dialog: 1, 0, 0 flipped once each gives 0, 1, 1.
TEST_F(NetDeviceDialogs, SolderMaskOptionsAreWrittenOnlyOnOk) {
  uint8_t vias = 1, lines = 0, exclude = 0;
  presenter_.ExpectDialog(kSolderMaskOptionsDialogId).ExpectValue(4, 1).Toggle(4).Toggle(6).CloseBox();
  EXPECT_FALSE(SolderMaskOptionsDialog(&vias, &lines, &exclude));
  EXPECT_EQ(vias, 1);
  EXPECT_EQ(exclude, 0);
  presenter_.ExpectDialog(kSolderMaskOptionsDialogId).Toggle(4).Toggle(5).Toggle(6).Hit(1);
  EXPECT_TRUE(SolderMaskOptionsDialog(&vias, &lines, &exclude));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(vias, 0);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(exclude, 1);
}

}  // namespace
