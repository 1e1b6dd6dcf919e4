// The name and label texts of a footprint in the editor, the name tool's
// question, and the value and attributes texts of the "Misc. Attributes"
// dialog.
#include "board/footprints/editor/FootprintNaming.h"

#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "platform/testing/Testing.h"
#include "tests/board/footprints/editor/EditorInfoSupport.h"

namespace {

using namespace editor_info_test;

// Runs the text tools and the attributes dialog of a footprint editor against scripted dialog
// answers, then checks the text records, flags and positions left in the editor. The naming tests
// set a tool mode and take one idle step, which is where texts are made or found and the name is
// asked for; the last test calls the dialog directly. A dialog's answers have to be queued on the
// presenter before the call that opens it. The blink tick and the two text positions are globals,
// so setup clears them to keep one test's values out of the next.
class FootprintNaming : public BareEditorTest {
 protected:
  void SetUp() override {
    BareEditorTest::SetUp();
    gCaretBlinkTick = 0;
    gLabelTextPosition = gNameTextPosition = Pt(0, 0);
  }
  // One idle step of the name (0) or label (1) tool, some ticks later.
  void Idle(int16_t which) {
    // The mode is set again on every step because a cancelled name question drops the editor back
    // to select mode. The 20 ticks let the caret's blink interval pass, so a second step can be
    // seen to toggle it.
    ticks_.Advance(20);
    editor_->toolMode = which ? kEditorLabelMode : kEditorNameMode;
    AssignFootprintName(editor_, nullptr, editor_->stringPool, which);
  }
  testing_platform::FixedTicks ticks_{1000};
  // Pt takes the vertical coordinate first, while P prints the horizontal one first: a text with
  // top 300 and left 200 reads "200,300".
  static Point TopLeft(const TextRecord* t) { return Pt(t->stored.bounds.top, t->stored.bounds.left); }
  static std::string P(Point p) { return std::to_string(p.h) + "," + std::to_string(p.v); }
};

TEST_F(FootprintNaming, NoTextsAreMadeBeforeTheFootprintHasAnObject) {
  Idle(0);
  Idle(1);
  EXPECT_EQ(editor_->textListHead, nullptr);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(FootprintNaming, TheNameToolMakesBothTextsBelowTheFootprintAndAsksForTheName) {
  // Of these bounds only the bottom, 531, and the left, 369, matter to the text positions checked
  // below.
  Add(Element(1, Pt(500, 400), 60, 35, 0, 0, 1, 2));  // bounds 469..531 x 369..431
  presenter_.ExpectDialog(kFootprintNameDialogId).ExpectText(4, "Assign Footprint Name").Paste(3, "SOIC8").Hit(1);
  Idle(0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_NE(editor_->labelText, nullptr);
  ASSERT_NE(editor_->nameText, nullptr);
  EXPECT_EQ(String(editor_->labelText), "\\L");
  EXPECT_EQ(editor_->labelText->stored.pinNode, kTextRefDes);
  EXPECT_EQ(editor_->nameText->stored.pinNode, kTextObjectName);
  EXPECT_EQ(String(editor_->nameText), "SOIC8");
  EXPECT_EQ(PStrToString(editor_->footprintName), "SOIC8");
  EXPECT_FALSE(BitTst(editor_->editorFlags, kEditorNameUnassignedBit));
  EXPECT_TRUE(IsEditorModified(editor_));
  for (TextRecord* t : {editor_->labelText, editor_->nameText}) {
    EXPECT_EQ(t->stored.objectIndex, 1);
    const int16_t height = int16_t(t->stored.bounds.bottom - t->stored.bounds.top);
    EXPECT_GT(height, 0);
    // Both texts get the same corner, one text height plus 4 below the bottom edge: with a height
    // of 12 the top would be 531 + 12 + 4 = 547.
    EXPECT_EQ(P(TopLeft(t)), P(Pt(531 + height + 4, 369))) << "below the footprint's bounds";
  }
  // The name tool only blinks from now on: no second question.
  const uint8_t caret = editor_->caretShown;
  Idle(0);
  EXPECT_NE(editor_->caretShown, caret);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(CountTexts(), 2);
}

TEST_F(FootprintNaming, CancellingTheNameEndsTheToolAndAsksAgainNextTime) {
  // An object has to exist, or the idle step would stop before asking anything.
  Add(Element(1, Pt(500, 400), 60, 35, 0, 0, 1, 2));
  presenter_.ExpectDialog(kFootprintNameDialogId).Hit(2);
  Idle(0);
  EXPECT_EQ(editor_->toolMode, kEditorSelectMode);
  EXPECT_TRUE(BitTst(editor_->editorFlags, kEditorNameUnassignedBit));
  EXPECT_EQ(PStrToString(editor_->footprintName), "");
  // A name of 30 characters cannot be confirmed (the limit is 17).
  presenter_.ExpectDialog(kFootprintNameDialogId)
      .Paste(3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123")
      .ExpectEnabled(1, false)
      .Paste(3, "DIP14")
      .Hit(1);
  Idle(0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(PStrToString(editor_->footprintName), "DIP14");
}

TEST_F(FootprintNaming, EmptyObjectBoundsPutTheTextsAt1000AndTextsAreFoundAgain) {
  Add(Element(1, Pt(500, 400), 60, 35, 0, 0, 1, 2));
  // The element stays, so texts are still made; only the bounds they would be placed by are gone.
  Object().bounds = kEmptyBounds;
  Idle(1);  // the label tool asks nothing
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_NE(editor_->labelText, nullptr);
  EXPECT_EQ(P(TopLeft(editor_->labelText)), "1000,1000");
  EXPECT_EQ(P(TopLeft(editor_->nameText)), "1000,1000");
  // Choosing another palette cell forgets them; they are found again where
  // they lie, not made twice.
  TextRecord* label = editor_->labelText;
  label->stored.bounds = Rect{300, 200, 312, 220};
  // Only the shortcuts are cleared. The records stay in the editor's list, which is what the next
  // step has to search.
  editor_->labelText = editor_->nameText = nullptr;
  Idle(1);
  EXPECT_EQ(editor_->labelText, label);
  EXPECT_EQ(CountTexts(), 2);
  // Finding a text also takes over its present corner as the tool's position, replacing the
  // 1000,1000 it was made at.
  EXPECT_EQ(P(gLabelTextPosition), "200,300");
  EXPECT_EQ(P(TopLeft(label)), "200,300");
}

TEST_F(FootprintNaming, TheLabelsDialogMakesChangesAndDeletesTheValueAndAttributesTexts) {
  Add(Element(1, Pt(500, 400), 60, 35, 0, 0, 1, 2));
  editor_->classId = 12;
  presenter_.ExpectDialog(kMiscAttributesDialogId)
      .ExpectText(kMiscClassIdField, "12")
      .ExpectValue(kMiscElectricDevice, 1)
      .Paste(kMiscClassIdField, "44")
      .Toggle(kMiscElectricDevice)
      .Paste(kMiscValueField, "10k")
      .Paste(kMiscAttributesField, "1%")
      .Toggle(kMiscAttributesVisible)
      .Hit(1);
  EditFootprintText(editor_);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(editor_->classId, 44);
  // The box starts ticked and the toggle clears it; the cleared state is stored as 2, not 0.
  EXPECT_EQ(editor_->electricDevice, 2);
  ASSERT_EQ(CountTexts(), 2);
  TextRecord* value = editor_->textListHead;
  TextRecord* attributes = value->next;
  EXPECT_EQ(String(value), "10k");
  EXPECT_EQ(String(attributes), "1%");
  EXPECT_EQ(value->stored.pinNode, kTextAttribute);
  // Both texts belong to the same dialog, and this flag tells them apart: clear for the value, set
  // for the attributes.
  EXPECT_FALSE(TextFlag(value, kTextObjAttrib));
  EXPECT_TRUE(TextFlag(attributes, kTextObjAttrib));
  EXPECT_FALSE(TextFlag(value, kTextNotVisible));
  EXPECT_TRUE(TextFlag(attributes, kTextNotVisible));
  const int16_t height = int16_t(value->stored.bounds.bottom - value->stored.bounds.top);
  // Unlike the name and label, the value starts just 4 below the bounds with no text height added,
  // at 535; the attributes follow one text height lower.
  EXPECT_EQ(P(TopLeft(value)), P(Pt(531 + 4, 369)));
  EXPECT_EQ(P(TopLeft(attributes)), P(Pt(531 + 4 + height, 369)));
  // Emptying the value deletes its text; a new string keeps a moved text's corner.
  attributes->stored.bounds = Rect{50, 60, int16_t(50 + height), 90};
  presenter_.ExpectDialog(kMiscAttributesDialogId)
      .ExpectText(kMiscValueField, "10k")
      .ExpectText(kMiscAttributesField, "1%")
      .ExpectValue(kMiscAttributesVisible, 0)
      .Erase(kMiscValueField)
      .Paste(kMiscAttributesField, "1% 0.25W")
      .Hit(1);
  EditFootprintText(editor_);
  ASSERT_EQ(CountTexts(), 1);
  // The same record is now the list's head, so its string was replaced in place rather than the
  // text being deleted and made again.
  EXPECT_EQ(editor_->textListHead, attributes);
  EXPECT_EQ(String(attributes), "1% 0.25W");
  EXPECT_EQ(P(TopLeft(attributes)), "60,50");
  // Filling it again makes it anew below the footprint; Cancel changes nothing.
  presenter_.ExpectDialog(kMiscAttributesDialogId).Paste(kMiscValueField, "22k").Hit(1);
  EditFootprintText(editor_);
  EXPECT_EQ(CountTexts(), 2);
  // One edit changes a number and the other would delete a text, so the cancel is checked against
  // both kinds of change.
  presenter_.ExpectDialog(kMiscAttributesDialogId).Paste(kMiscClassIdField, "3").Erase(kMiscAttributesField).Hit(2);
  EditFootprintText(editor_);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(CountTexts(), 2);
  EXPECT_EQ(editor_->classId, 44);
}

}  // namespace
