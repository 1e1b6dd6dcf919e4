// The via stack editor (710) and the via stack reference (215) driven as a
// person would, with their effect on the design's stacks.
#include <gtest/gtest.h>

#include "board/editing/dialogs/ViaStackDialogs.h"
#include "board/shell/dialogs/PreferenceDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

// Layers count from 1 here and the radio items are consecutive, so Radio(1) is the first item
// itself and Radio(3) lies two items after it.
constexpr int16_t Radio(int layer) { return int16_t(kViaFirstLayerRadio + layer - 1); }

class ViaStackDialogs : public EditingTest {
 protected:
  // The base fixture must be set up before a design can be made. A failed ASSERT here keeps the
  // test body from running, so the tests use design_ without checking it.
  void SetUp() override {
    EditingTest::SetUp();
    design_ = NewBareDesign();
    ASSERT_NE(design_, nullptr);
    // This ring width enters the drill limit that the drill test below expects.
    design_->minimumAnnularRing = 5;
  }
  // The stack index counts from 0 but the layer from 1: Pad(1, 5) is layer 5 of the stack that the
  // dialogs show as "2". Layer 0 would index before the array.
  DesignElement& Pad(int stack, int layer) { return design_->viaStacks[stack][layer - 1]; }
  DesignRecord* design_ = nullptr;
};

TEST_F(ViaStackDialogs, TypedPadValuesReachTheDesignOnlyWithOk) {
  const DesignElement before = Pad(0, 3);
  // A script is queued before the call that opens its dialog, and its steps run in order. The gap
  // typed as 5000 reads back as 1000, its upper limit.
  presenter_.ExpectDialog(kViaStackEditorDialogId)
      .ExpectValue(Radio(1), 1)
      .ExpectText(kViaStackShown, "1")
      .ExpectText(kViaStackCountShown, "1")
      .Hit(Radio(3))
      .Paste(kViaKind, "1")
      .Paste(kViaOutside, "60")
      .ExpectText(kViaLength, "60")  // a round pad's length follows
      .Paste(kViaGap, "5000")
      .ExpectText(kViaGap, "1000")
      .Escape();
  EXPECT_EQ(ViaStackEditorDialog(), 2);
  // Comparing the whole element also catches fields that the dialog derives, such as the length,
  // and not just the typed ones.
  EXPECT_EQ(std::memcmp(&Pad(0, 3), &before, sizeof before), 0) << "CANCEL stores nothing";

  presenter_.ExpectDialog(kViaStackEditorDialogId)
      .Hit(Radio(3))
      .Paste(kViaKind, "1")
      .Paste(kViaOutside, "60")
      .Paste(kViaKind, "7")  // not a pad kind: not taken
      .Hit(1);
  EXPECT_EQ(ViaStackEditorDialog(), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Pad(0, 3).kind, 1);
  EXPECT_EQ(Pad(0, 3).param[0], 60);
  // No length was typed in this script; param[2] is 60 because a round pad's length follows its
  // outside diameter.
  EXPECT_EQ(Pad(0, 3).param[2], 60);
  EXPECT_EQ(Pad(0, 3).layer, 3);
  EXPECT_GE(design_->viaStackRects[0].right - design_->viaStackRects[0].left, 60)
      << "the stack's bounds cover its widest pad";
}

TEST_F(ViaStackDialogs, DrillIsFittedToThePadAndGoesToEveryLayerOfTheStack) {
  // The expected drill follows from the pad's smaller dimension less a ring on both sides: 40 - 2
  // x 5 = 30, so 50 is cut to 30 with one alert.
  Pad(0, 2) = Element(41, Pt(0, 0), 60, 10, 40, 0, 0, 2);  // OD 60, length 40
  presenter_.ExpectDialog(kViaStackEditorDialogId)
      .Hit(Radio(2))
      .Paste(kViaDrill, "50")
      .ExpectText(kViaDrill, "30")
      .Hit(1);
  ViaStackEditorDialog();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{kPadIdMessage});
  for (int layer = 1; layer <= 32; ++layer) EXPECT_EQ(Pad(0, layer).param[1], 30) << layer;
}

TEST_F(ViaStackDialogs, StacksWrapAreAddedAndCopied) {
  // The stack shown goes 2, 1, 2, 1, so the copies start from stack 1. Target 2 is valid only
  // because New Stack has already raised the count.
  presenter_.ExpectDialog(kViaStackEditorDialogId)
      .Hit(kViaNewStack)
      .ExpectText(kViaStackShown, "2")
      .ExpectText(kViaStackCountShown, "2")
      .Hit(kViaNext)
      .ExpectText(kViaStackShown, "1")  // from the last stack to the first
      .Hit(kViaPrevious)
      .ExpectText(kViaStackShown, "2")
      .Hit(kViaPrevious)
      .Hit(Radio(2))  // the factory via's pad layer
      .Paste(kViaCopyTarget, "2")
      .Hit(kViaCopyToStack)
      .Paste(kViaCopyTarget, "9")
      .Hit(kViaCopyToStack)  // no stack 9: a beep
      .Escape();
  int beeps = presenter_.Beeps();
  ViaStackEditorDialog();
  EXPECT_EQ(presenter_.Beeps(), beeps + 1);
  EXPECT_EQ(design_->viaStackCount, 2) << "a new stack stays counted after CANCEL";
  EXPECT_EQ(Pad(1, 5).kind, 0) << "nothing else was stored";

  // The copy comes before All Layers Same, so stack 2 must get its 32 equal pads from the copy
  // alone, while stack 1 still has differing layers.
  presenter_.ExpectDialog(kViaStackEditorDialogId)
      .Hit(Radio(2))
      .Paste(kViaCopyTarget, "2")
      .Hit(kViaCopyToStack)
      .Hit(kViaAllLayersSame)
      .Hit(1);
  ViaStackEditorDialog();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  for (int layer = 1; layer <= 32; ++layer) {
    EXPECT_EQ(Pad(1, layer).kind, Pad(0, 2).kind) << layer;
    EXPECT_EQ(Pad(0, layer).kind, Pad(0, 2).kind) << layer;
  }
}

TEST_F(ViaStackDialogs, SixteenStacksDisableNewStackAndEmptyStacksAreReported) {
  design_->viaStackCount = 16;
  for (int layer = 1; layer <= 32; ++layer) Pad(15, layer).kind = kNoElementKind;
  // An arbitrary rectangle serves as a marker: OK must report the empty stack 16 and leave its
  // stored bounds untouched.
  const Rect kept{-7, -7, 7, 7};
  design_->viaStackRects[15] = kept;
  presenter_.ExpectDialog(kViaStackEditorDialogId).ExpectEnabled(kViaNewStack, false).Hit(1);
  ViaStackEditorDialog();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "Via Stack Index # 16 specfication errors. Please fix it.");
  EXPECT_EQ(std::memcmp(&design_->viaStackRects[15], &kept, sizeof kept), 0);
}

TEST_F(ViaStackDialogs, MiniaturesShowThePadsOfTheStack) {
  Pad(0, 9) = Element(45, Pt(0, 0), 80, 20, 80, 10, 0, 9);
  presenter_.ExpectDialog(kViaStackEditorDialogId)
      .Inspect([](DialogRef d) {
        // Counts the pixels that are not white, leaving out a border two pixels wide so that a
        // cell's edge is not taken for pad ink.
        auto inked = [](const QImage* image) {
          int n = 0;
          for (int y = 2; y < image->height() - 2; ++y)
            for (int x = 2; x < image->width() - 2; ++x)
              if (image->pixelColor(x, y) != Qt::white) ++n;
          return n;
        };
        // Cells count from 0, so layer 9 is at +8; +9 is layer 10, which has no pad.
        const QImage* padCell = GetDialogItemPicture(d, kViaFirstCell + 8);
        const QImage* emptyCell = GetDialogItemPicture(d, kViaFirstCell + 9);
        // A failed ASSERT leaves only this lambda; the script still goes on to close the dialog.
        ASSERT_TRUE(padCell && emptyCell);
        EXPECT_EQ(padCell->width(), 20);
        EXPECT_EQ(padCell->height(), 16);
        EXPECT_GT(inked(padCell), 20);
        EXPECT_GT(inked(GetDialogItemPicture(d, kViaFirstCell + 1)), 20);
        EXPECT_EQ(inked(emptyCell), 0);
      })
      .Hit(2);
  ViaStackEditorDialog();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(ViaStackDialogs, ReferenceShowsTheStackAndStoresOnlyAnIndexInRange) {
  design_->viaStackCount = 2;
  for (int layer = 1; layer <= 32; ++layer) Pad(1, layer).kind = kNoElementKind;
  design_->viaStackRects[1] = Rect{0, 0, 0, 0};
  int16_t tie[2] = {0, 0};
  presenter_.ExpectDialog(kViaStackReferenceDialogId)
      .ExpectText(kViaRefIndex, "1")
      .ExpectText(kViaRefDiameter, "50")
      .ExpectText(kViaRefRange, "Via Indexes from 1 thru 2")
      .Paste(kViaRefIndex, "5")
      .Hit(1);
  // OK returns true even when the typed index is refused, so the result alone does not tell
  // whether tie changed.
  EXPECT_TRUE(ViaStackReferenceDialog(tie));
  EXPECT_EQ(tie[1], 0) << "index 5 is outside the design's stacks";
  presenter_.ExpectDialog(kViaStackReferenceDialogId).Paste(kViaRefIndex, "2").Hit(1);
  EXPECT_TRUE(ViaStackReferenceDialog(tie));
  // The dialog's index counts from 1 and the stored one from 0: typing 2 stores 1.
  EXPECT_EQ(tie[1], 1);
  presenter_.ExpectDialog(kViaStackReferenceDialogId)
      .ExpectText(kViaRefDiameter, "??")
      .Hit(kViaRefEdit)
      .Paste(kViaRefIndex, "1")
      .Hit(2);
  // The editor opens from within the reference dialog, so its script must be queued before the
  // single call below that runs both.
  presenter_.ExpectDialog(kViaStackEditorDialogId).Hit(2);
  EXPECT_FALSE(ViaStackReferenceDialog(tie));
  EXPECT_EQ(tie[1], 1);
  // No dialog is scripted for the null call; it has to return false by itself.
  EXPECT_FALSE(ViaStackReferenceDialog(nullptr));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(ViaStackDialogs, DocumentPreferencesOpenTheEditor) {
  // Preferences reach the editor through a global hook, which is cleared again below so that it
  // does not stay set for later tests.
  InstallViaStackEditor();
  presenter_.ExpectDialog(kDocumentPrefsDialogId).Hit(kPrefsViaStacks).Escape();
  presenter_.ExpectDialog(kViaStackEditorDialogId).Hit(2);
  DocumentPreferencesDialog(nullptr, kDesignWindowKind);
  gBoardShellHooks.viaStackEditor = nullptr;
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
