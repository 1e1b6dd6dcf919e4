// The text tool in the sheet window: the box a click opens, what commits it
// as a free text, a free text opened again, and the Edit commands and text
// attributes acting on the box.
#include <gtest/gtest.h>

#include "tests/schematic/editor/tools/SheetWindowTestSupport.h"

namespace {

class SheetTextToolTest : public SheetWindowHandlerTest {
 protected:
  void Type(const std::string& keys) {
    for (char k : keys) UserKeyDown(window_, int16_t(uint8_t(k)), 0);
    UpdateWindows();
  }
  int32_t TextCount() const {
    int32_t n = 0;
    for (SheetText* t = sheet_->firstText; t; t = t->next) ++n;
    return n;
  }
  std::string BoxText() { return TEGetText(SheetTextBoxRecord(sheet_)); }
};

TEST_F(SheetTextToolTest, TypedTextBecomesAFreeTextWhenTheBoxIsCommitted) {
  struct Case {
    const char* how;
    std::function<void()> commit;
  };
  const Case cases[] = {
      {"a click away from the box",
       [this] {
         Click(Point{350, 150});
       }},
      {"another tool", [this] { SetSheetTool(sheet_, kSelectTool); }},
      {"Escape", [this] { UserKeyDown(window_, kEscapeKey, 0); }},
      {"the window deactivated",
       [this] {
         WindowMessage m{};
         m.kind = kActivateMessage;
         m.activating = 0;
         SheetWindowHandler(window_, &m);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    EmptySheet();
    SetSheetTool(sheet_, kTextTool);
    Click(Point{200, 300});
    ASSERT_TRUE(SheetTextBoxOpen(sheet_));
    Type("R12\r");  // Return is ignored: one line
    EXPECT_EQ(BoxText(), "R12");
    EXPECT_EQ(TextCount(), 0);
    c.commit();
    EXPECT_FALSE(SheetTextBoxOpen(sheet_));
    ASSERT_EQ(TextCount(), 1);
    SheetText* t = sheet_->firstText;
    EXPECT_EQ(t->stored.textKind, kTextLoose);
    EXPECT_EQ(SheetTextString(t, sheet_->namePool), "R12");
    EXPECT_EQ(t->stored.bounds.top, 200);
    EXPECT_EQ(t->stored.bounds.left, 300);
    EXPECT_EQ(t->stored.ownerId, 0);
    EXPECT_TRUE(SheetIsModified(sheet_));
  }
  // A box left empty leaves nothing behind.
  EmptySheet();
  SetSheetTool(sheet_, kTextTool);
  Click(Point{200, 300});
  ASSERT_TRUE(SheetTextBoxOpen(sheet_));
  Click(Point{350, 120});
  EXPECT_FALSE(SheetTextBoxOpen(sheet_));
  EXPECT_EQ(TextCount(), 0);
}

TEST_F(SheetTextToolTest, AClickOnAFreeTextReopensItUnlessItIsTurned) {
  SetSheetTool(sheet_, kTextTool);
  Click(Point{200, 300});
  Type("AB");
  Click(Point{350, 150});
  ASSERT_EQ(TextCount(), 1);
  const Rect at = sheet_->firstText->stored.bounds;
  // The click lands in the text: it leaves the sheet for a box at its place.
  Click(Point{int16_t(at.top + 2), int16_t(at.left + 2)});
  ASSERT_TRUE(SheetTextBoxOpen(sheet_));
  EXPECT_EQ(TextCount(), 0);
  EXPECT_EQ(BoxText(), "AB");
  TESetSelect(2, 2, SheetTextBoxRecord(sheet_));
  Type("C");
  SetSheetTool(sheet_, kSelectTool);
  ASSERT_EQ(TextCount(), 1);
  EXPECT_EQ(SheetTextString(sheet_->firstText, sheet_->namePool), "ABC");
  EXPECT_EQ(sheet_->firstText->stored.bounds.top, at.top);
  EXPECT_EQ(sheet_->firstText->stored.bounds.left, at.left);
  // A turned text stays where it is; the click opens an empty box.
  SetTextFlagsWord(sheet_->firstText, uint16_t(TextFlagsWord(sheet_->firstText) | kTextFlagRotated90));
  SetSheetTool(sheet_, kTextTool);
  Click(Point{int16_t(at.top + 2), int16_t(at.left + 2)});
  ASSERT_TRUE(SheetTextBoxOpen(sheet_));
  EXPECT_EQ(BoxText(), "");
  EXPECT_EQ(TextCount(), 1);
}

TEST_F(SheetTextToolTest, EditCommandsAndTextAttributesActOnTheBox) {
  SetSheetTool(sheet_, kTextTool);
  // In text mode without a box there is nothing to paste into: Paste is
  // disabled, and a command sent all the same does nothing.
  EXPECT_FALSE(ItemOf(kPasteCommand).enabled);
  EXPECT_EQ(SendCommand(window_, kPasteCommand, 0), 1);
  EXPECT_EQ(TextCount(), 0);
  Click(Point{200, 300});
  EXPECT_TRUE(ItemOf(kPasteCommand).enabled);
  Type("ABC");
  TEHandle te = SheetTextBoxRecord(sheet_);
  // Cut, Copy and Clear follow the box's selection.
  EXPECT_FALSE(ItemOf(kCopyCommand).enabled);
  TESetSelect(0, 3, te);
  EXPECT_TRUE(ItemOf(kCopyCommand).enabled);
  EXPECT_TRUE(ItemOf(kCutCommand).enabled);
  EXPECT_EQ(SendCommand(window_, kCopyCommand, 0), 1);
  EXPECT_EQ(TEGetScrapText(), "ABC");
  EXPECT_EQ(SendCommand(window_, kCutCommand, 0), 1);
  EXPECT_EQ(BoxText(), "");
  EXPECT_EQ(SendCommand(window_, kPasteCommand, 0), 1);
  EXPECT_EQ(SendCommand(window_, kPasteCommand, 0), 1);
  EXPECT_EQ(BoxText(), "ABCABC");
  TESetSelect(0, 3, te);
  EXPECT_EQ(SendCommand(window_, kClearCommand, 0), 1);
  EXPECT_EQ(BoxText(), "ABC");
  const Rect before = SheetTextBoxBounds(sheet_);
  // A size goes to the box, not to the style of new texts.
  const int16_t newTexts = sheet_->currentTextStyle->size;
  ApplyTextAttribute(kSheetWindowKind, 24, 2, false);
  EXPECT_EQ(SheetTextBoxStyle(sheet_)->size, 24);
  EXPECT_EQ(sheet_->currentTextStyle->size, newTexts);
  // The box takes the taller line.
  const Rect after = SheetTextBoxBounds(sheet_);
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
  SetSheetTool(sheet_, kSelectTool);
  ASSERT_EQ(TextCount(), 1);
  EXPECT_EQ(SheetTextString(sheet_->firstText, sheet_->namePool), "ABC");
  EXPECT_EQ(sheet_->firstText->style->size, 24);
}

}  // namespace
