// The attributes asked when a footprint is placed: the device attributes
// dialog, then the miscellaneous attributes, each answered as a person would.
#include <gtest/gtest.h>

#include "board/footprints/placement/PlacementAttributes.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "platform/core/Strings.h"
#include "tests/board/support/FootprintFixture.h"

namespace {

// Dialog answers are scripted on presenter_ before AskPlacementAttributes runs, the device dialog
// first and the miscellaneous one second, and the record passed in is then compared with what was
// typed.
class PlacementAttributes : public footprint_test::FootprintTest {
 protected:
  // The zeroed record leaves nameVisible and attributesVisible at 0, so one Toggle of either must
  // give 1.
  static DeviceAttributes Start() {
    DeviceAttributes a{};
    StringToPStr("#3", a.referenceDesignator);
    StringToPStr("DIP14", a.name);
    a.classId = 5;
    StringToPStr("LM339", a.value);
    StringToPStr("QUAD", a.attributes);
    a.referenceVisible = 1;
    a.valueVisible = 1;
    return a;
  }
};

TEST_F(PlacementAttributes, BothDialogsAnswerTheDevicesTextsAndCancelInEitherKeepsThem) {
  DeviceAttributes a = Start();
  // The pasted "u 3" must come back as "U_3": upper case, with the blank turned into an
  // underscore.
  presenter_.ExpectDialog(kDeviceAttributesDialogId)
      .ExpectText(kDeviceRefField, "#3")
      .Paste(kDeviceRefField, "u 3")
      .Toggle(kDeviceNameVisible)
      .Hit(1);
  // The trailing blank of the pasted text must be gone from the stored attributes, while the inner
  // one stays.
  presenter_.ExpectDialog(kMiscAttributesDialogId)
      .ExpectText(kMiscAttributesField, "QUAD")
      .Paste(kMiscAttributesField, "QUAD COMPARATOR ")
      .Toggle(kMiscAttributesVisible)
      .Hit(1);
  EXPECT_TRUE(AskPlacementAttributes(&a));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(PStrToString(a.referenceDesignator), "U_3");
  EXPECT_EQ(a.nameVisible, 1);
  EXPECT_EQ(PStrToString(a.attributes), "QUAD COMPARATOR");
  EXPECT_EQ(a.attributesVisible, 1);
  EXPECT_EQ(PStrToString(a.value), "LM339");
  EXPECT_EQ(a.classId, 5);

  // The first dialog is accepted with "R9" and the second escaped: the record must still hold
  // "#3", so accepting the first alone may not change the caller's copy.
  DeviceAttributes b = Start();
  presenter_.ExpectDialog(kDeviceAttributesDialogId).Paste(kDeviceRefField, "R9").Hit(1);
  presenter_.ExpectDialog(kMiscAttributesDialogId).Escape();
  EXPECT_FALSE(AskPlacementAttributes(&b));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(PStrToString(b.referenceDesignator), "#3");
}

}  // namespace
