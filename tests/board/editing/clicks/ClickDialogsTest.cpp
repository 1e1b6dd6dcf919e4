// The design area's double clicks with the real dialogs in place: the Net
// Name Editor on a trace, Device Attributes on a device (Ctrl) and the label
// text dialog on a text, each answered as a person would.
#include <gtest/gtest.h>

#include <string>

#include "board/editing/clicks/ClickDialogs.h"
#include "board/editing/dialogs/TextDialogs.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/window/DesignWindow.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "tests/board/support/SelectionTestSupport.h"

namespace {

using selection_test::Pt;

class ClickDialogsTest : public selection_test::SelectionWindowTest {
 protected:
  void SetUp() override {
    SelectionWindowTest::SetUp();
    InstallEditingProcs();
    gDesignContentClicks.Remove("selection tool only");  // the design window's own clicks
    ASSERT_TRUE(NewScrapDocument());
    // The dialogs as the board editor's install puts them in.
    gBoardEditingHooks.editNetNameDialog = NetNameForDoubleClick;
    gBoardEditingHooks.editDeviceAttributesDialog = DeviceAttributesForDoubleClick;
    gBoardEditingHooks.editLabelTextDialog = LabelTextForDoubleClick;
  }
  void DoubleClick(Point board, uint8_t modifiers = 0) {
    presenter_.QueueMousePath({Global(board)});
    UserMouseDown(WindowOf(design_), Content(board), kPrimaryButton, modifiers, 2);
    Redraw();
  }
  std::string NameEntry(const NameEntry& entry) {
    Str255 s;
    GetNameEntryPString(entry, design_->labelPool, s);
    return PStrToString(s);
  }
  std::string String(const TextRecord* t) {
    Str255 s;
    GetTextString(t, design_->labelPool, s);
    return PStrToString(s);
  }
};

TEST_F(ClickDialogsTest, ADoubleClickOnATraceRenamesItsNetInTheNetNameEditor) {
  presenter_.ExpectDialog(kNetNameEditorDialogId).ExpectText(kNetNameField, "N1").Paste(kNetNameField, "CLOCK").Hit(1);
  DoubleClick(Pt(1300, 1500));  // N1's middle segment
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(PStrToString(GetNet(design_->netStore, board_.n1)->name), "CLOCK");
  // Cancelled: the name stays.
  presenter_.ExpectDialog(kNetNameEditorDialogId).Paste(kNetNameField, "DATA").Hit(2);
  DoubleClick(Pt(1300, 1500));
  EXPECT_EQ(PStrToString(GetNet(design_->netStore, board_.n1)->name), "CLOCK");
}

TEST_F(ClickDialogsTest, ACtrlDoubleClickOnADeviceEditsItsReferenceInDeviceAttributes) {
  presenter_.ExpectDialog(kDeviceAttributesDialogId)
      .ExpectText(kDeviceRefField, "U3")
      .Paste(kDeviceRefField, "IC7")
      .Hit(1);
  DoubleClick(Pt(3020, 1000), kEventControl);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(NameEntry(HandleAs<DesignObject>(board_.u3)->refDes), "IC7");
}

TEST_F(ClickDialogsTest, ADoubleClickOnTheCurrentTextEditsItInTheLabelTextDialog) {
  TextRecord* text = nullptr;
  for (TextRecord* t = design_->textListHead; t && !text; t = t->next)
    if (t->stored.pinNode == kTextFreeDrawing) text = t;
  ASSERT_NE(text, nullptr);
  EditState(design_)->currentText = text;
  const std::string before = String(text);
  presenter_.ExpectDialog(kLabelTextDialogId).ExpectText(kLabelText, before).Paste(kLabelText, "REV B").Hit(1);
  DoubleClick(Pt(2500, 2500));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(String(text), "REV B");
}

}  // namespace
