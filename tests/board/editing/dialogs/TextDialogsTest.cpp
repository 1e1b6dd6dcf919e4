// The label-text dialog (525) and "Device Pin Attributes" (129) driven as a
// person would, through the pad texts' commands that open them.
#include <gtest/gtest.h>

#include "board/editing/dialogs/TextDialogs.h"
#include "board/editing/texts/PadTexts.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

// Each test first queues a script with presenter_.ExpectDialog and then calls the command, which
// plays it. Clean() tells afterwards whether the steps went as written, so it must come after the
// last dialog.
class TextDialogs : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    InitPadTextPlacement();
    design_ = NewBareDesign();
    // A fatal failure here makes the test body be skipped, so no test runs with a null design.
    ASSERT_NE(design_, nullptr);
  }
  // Adds a text tied to one pin of object 5. The letters are interned in the design's label pool,
  // and number decides whether the record is flagged as the pin's number. A test that needs the
  // object itself must give it the number 5 too.
  TextRecord* AddPinText(const char* string, int16_t pin, bool number) {
    TextRecord* t = NewTextRecord(&design_->textListHead, &design_->textListTail);
    Str255 s;
    CToPStr(string, s);
    InternTextString(s, t, design_->labelPool);
    t->stored.objectIndex = 5;
    t->stored.pinNode = pin;
    SetTextFlag(t, kTextNodeAttrib, number);
    return t;
  }
  std::string Text(TextRecord* t) {
    Str255 s;
    GetTextString(t, design_->labelPool, s);
    return PStrToString(s);
  }
  DesignRecord* design_ = nullptr;
};

TEST_F(TextDialogs, LabelTextCountsLettersAndKeepsTheLayerInRange) {
  TextRecord* free = NewTextRecord(&design_->textListHead, &design_->textListTail);
  free->stored.pinNode = kTextFreeDrawing;
  free->stored.layer = 4;
  TextRecord* pin = AddPinText("A1", 3, true);
  pin->stored.layer = 2;
  // The counter takes the text as typed: 2 spaces, 11 letters and 2 spaces make 15, while the
  // stored text is trimmed to 11. The layer is held between 1 and 32 during typing, so 40 becomes
  // 32 and 0 becomes 1.
  presenter_.ExpectDialog(kLabelTextDialogId)
      .ExpectEnabled(1, false)  // an empty text cannot be confirmed
      .ExpectText(kLabelLayer, "4")
      .Paste(kLabelText, "  Board rev B  ")
      .ExpectText(kLabelCount, "15")
      .Paste(kLabelLayer, "40")
      .ExpectText(kLabelLayer, "32")
      .Paste(kLabelLayer, "0")
      .ExpectText(kLabelLayer, "1")
      .Paste(kLabelLayer, "9")
      .Hit(1);
  EXPECT_EQ(EditTextString(free, design_->labelPool), 1);
  EXPECT_EQ(Text(free), "Board rev B");
  EXPECT_EQ(free->stored.layer, 9);
  // A pin text may have at most 17 letters; the 18th disables the confirm button. "B2" would be
  // valid again, so it is Escape alone that leaves "A1" in place.
  presenter_.ExpectDialog(kLabelTextDialogId)
      .Paste(kLabelText, std::string(17, 'X'))
      .ExpectEnabled(1, true)
      .Paste(kLabelText, std::string(18, 'X'))
      .ExpectEnabled(1, false)
      .Paste(kLabelText, "B2")
      .Escape();
  EXPECT_EQ(EditTextString(pin, design_->labelPool), 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Text(pin), "A1");
  EXPECT_EQ(pin->stored.layer, 2);
}

TEST_F(TextDialogs, DeviceNamesAreUpperCased) {
  unsigned char name[256];
  CToPStr("u7", name);
  int16_t layer = 3;
  // The trailing space is dropped as well as the letters raised: "u12 " ends as "U12".
  presenter_.ExpectDialog(kLabelTextDialogId).Paste(kLabelText, "u12 ").Hit(1);
  EXPECT_TRUE(EditLabelTextDialog(name, 17, true, &layer));
  EXPECT_EQ(PStrToString(name), "U12");
}

TEST_F(TextDialogs, PinNumbersInUseOrIllegalKeepTheDialogOpen) {
  Handle object = NewObjectHeader(&design_->objectListHead, &design_->objectListTail);
  DesignElement pad = Element(1, Pt(100, 100), 60, 35, 0, 0, 1, 8);
  AppendElement(object, &pad);
  // Must equal the objectIndex that AddPinText stores, or the texts would not belong to this
  // object.
  HandleAs<DesignObject>(object)->number = 5;
  AddPinText("7", 1, true);
  AddPinText("CLK", 2, true);
  presenter_.ExpectDialog(kPinAttributesDialogId)
      .ExpectVisible(kPinNextDefaults, false)  // only in the footprint editor
      .ExpectText(kPinNumber, "7")
      .Hit(1);  // the unchanged number is taken without a check
  RepairPinNumberText(object, 1, kDesignWindowKind);
  // "clk" collides with the "CLK" of pin 2, so the comparison ignores case. "A-1" is refused for
  // its hyphen, and an empty number cannot be confirmed at all. " 12 " is trimmed and accepted.
  presenter_.ExpectDialog(kPinAttributesDialogId)
      .Paste(kPinNumber, "clk")
      .Hit(1)
      .ExpectOpen()
      .ExpectText(kPinNumber, "clk")
      .Paste(kPinNumber, "A-1")
      .Hit(1)
      .Erase(kPinNumber)
      .ExpectEnabled(1, false)
      .Paste(kPinNumber, " 12 ")
      .Paste(kPinLabel, "RESET")
      .Toggle(kPinLabelVisible)
      .Hit(1);
  RepairPinNumberText(object, 1, kDesignWindowKind);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Two refusals make two delays; the first dialog, with its unchanged number, adds none.
  ASSERT_EQ(presenter_.Delays().size(), 2u);
  // Picks what the number field showed during a delay. The reason stands there briefly in place of
  // the typed number, which the script finds restored. An absent item gives an empty string, which
  // fails the comparison.
  auto shown = [](const testing_platform::DelayRecord& d) {
    for (const auto& item : d.items)
      if (item.number == kPinNumber) return item.text;
    return std::string();
  };
  EXPECT_EQ(shown(presenter_.Delays()[0]), "In Use");
  EXPECT_EQ(shown(presenter_.Delays()[1]), "Illegal");
  EXPECT_EQ(presenter_.Delays()[0].ticks, 60);
  Str255 found;
  EXPECT_EQ(FindNodeText(design_->textListHead, design_->labelPool, 5, 1, found), 1);
  EXPECT_EQ(PStrToString(found), "12");
  // The number and the label are separate texts on the same pin, so each has its own lookup.
  EXPECT_EQ(FindNodeLabel(design_->textListHead, design_->labelPool, 5, 1, found), 1);
  EXPECT_EQ(PStrToString(found), "RESET");
}

// The number is split at its trailing digits: "A12" gives "A" and 12, "12" gives an empty prefix
// and 12, and "GND" has no digits, so all of it is prefix and the counter is 0.
TEST_F(TextDialogs, NextPinDefaultsComeFromTheTypedNumber) {
  struct Case {
    const char* number;
    const char* prefix;
    int16_t next;
  } cases[] = {{"A12", "A", 12}, {"12", "", 12}, {"GND", "GND", 0}};
  for (const Case& c : cases) {
    unsigned char number[256], label[256];
    CToPStr(c.number, number);
    CToPStr("", label);
    uint8_t showNumber = 1, showLabel = 0;
    presenter_.ExpectDialog(kPinAttributesDialogId)
        .ExpectVisible(kPinNextDefaults, true)
        .Hit(kPinNextDefaults)
        .ExpectText(kPinNumber, c.number)
        .Hit(2);
    // Item 2 cancels with 0, yet the prefix and counter stay set: the button acts at once and does
    // not wait for confirmation.
    EXPECT_EQ(
        EditPinNameDialog(kPinAttributesDialogId, kFootprintWindowKind, number, label, &showNumber, &showLabel, 0), 0);
    EXPECT_EQ(PStrToString(gPadNumberPrefix), c.prefix) << c.number;
    EXPECT_EQ(gPadNumberCounter, c.next) << c.number;
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
