// The texts of pads and devices, the string routines, and the master
// references that devices get.
#include <gtest/gtest.h>

#include <string>

#include "board/database/records/DesignServices.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/texts/NameStrings.h"
#include "board/editing/texts/PadTexts.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using editing_test::Element;
using editing_test::Pt;

// Reads the string through the pool it was interned in, because InternTextString ties a record to
// a pool. For these tests that is the design's labelPool.
std::string Text(const TextRecord* t, StringPool pool) {
  Str255 s;
  GetTextString(t, pool, s);
  return PStrToString(s);
}
// TrimBlanks works in place on a Pascal string, so the case is copied into a Str255 first and
// converted back for comparing.
std::string Trimmed(const std::string& in) {
  Str255 s;
  StringToPStr(in, s);
  TrimBlanks(s);
  return PStrToString(s);
}

// Fixture that gives each test its own bare design. Devices and texts are linked into that
// design's lists, which the tests then search or count.
class PadTextsTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    // Placement is set up before any pad text is made, since one test asserts exact offsets from
    // the pad.
    InitPadTextPlacement();
    design_ = NewBareDesign();
  }
  // A device with pads of the pin indices given (0: no pin).
  Handle Device(std::initializer_list<int16_t> pins, int16_t number = 5) {
    std::vector<DesignElement> pads;
    int16_t h = 0;
    Handle object = NewObjectHeader(&design_->objectListHead, &design_->objectListTail);
    for (int16_t pin : pins) {
      // Pads stand in one row, 100 apart: the first at h 100, the second at h 200. The pin index
      // may be 0 or out of order, as the tests need.
      DesignElement e = Element(1, Pt(100, h += 100), 60, 35, 0, 0, pin, 8);
      AppendElement(object, &e);
    }
    // Texts refer to a device by this number through their objectIndex, so the default 5 matches
    // the 5 used in the tests' texts and searches.
    HandleAs<DesignObject>(object)->number = number;
    return object;
  }
  // Walks the whole list, whatever the kind of text, so a deleted text has to be unlinked to lower
  // the count.
  int CountTexts() {
    int n = 0;
    for (TextRecord* t = design_->textListHead; t; t = t->next) ++n;
    return n;
  }
  DesignRecord* design_ = nullptr;
};

TEST_F(PadTextsTest, NextFreePinIndex) {
  EXPECT_EQ(NextFreePinIndex(Device({1, 2, 4})), 3);
  EXPECT_EQ(NextFreePinIndex(Device({})), 1);
  // Worked through: 1 is found on the last pad, so 2 is tried from the first pad again, then 3,
  // giving 4. A single pass would stop at 2, having already gone by the pads with 3 and 2.
  EXPECT_EQ(NextFreePinIndex(Device({3, 2, 1})), 4) << "the scan starts again after each find";
}

TEST_F(PadTextsTest, NewPadTextsArePlacedBesideThePadAndUpdatedInPlace) {
  const DesignElement pad = Element(1, Pt(1000, 2000), 60, 35, 0, 0, 7, 8);  // bounds 969..1031
  Str255 number, name;
  CToPStr("7", number);
  CToPStr("CLK", name);
  // The two nulls mean that neither text exists yet, so both are created. The 0 hides the number,
  // the 1 shows the name, and 5 is the device number the texts are filed under.
  AddPadNumberText(&pad, 7, nullptr, nullptr, number, name, 0, 1, 5, kDesignWindowKind);
  TextRecord* numberText = FindPadText(design_->textListHead, 5, 7, true);
  TextRecord* nameText = FindPadText(design_->textListHead, 5, 7, false);
  ASSERT_NE(numberText, nullptr);
  ASSERT_NE(nameText, nullptr);
  EXPECT_EQ(Text(numberText, design_->labelPool), "7");
  EXPECT_TRUE(TextFlag(numberText, kTextNodeAttrib));
  EXPECT_TRUE(TextFlag(numberText, kTextNotVisible)) << "shown only when asked";
  EXPECT_FALSE(TextFlag(nameText, kTextNotVisible));
  // A new pin-number text ends 5 left of the pad with its top 10 above it; a
  // new pin-name text ends at the pad's left edge, level with its top.
  EXPECT_EQ(numberText->stored.bounds.right, pad.bounds.left - 5);
  EXPECT_EQ(numberText->stored.bounds.top, pad.bounds.top - 10);
  EXPECT_EQ(nameText->stored.bounds.right, pad.bounds.left);
  EXPECT_EQ(nameText->stored.bounds.top, pad.bounds.top);
  Str255 found;
  EXPECT_EQ(FindNodeText(design_->textListHead, design_->labelPool, 5, 7, found), 1);
  EXPECT_EQ(PStrToString(found), "7");
  EXPECT_EQ(FindNodeLabel(design_->textListHead, design_->labelPool, 5, 7, found), 1);
  EXPECT_EQ(PStrToString(found), "CLK");
  // A pin without texts returns 0 and also empties the buffer, so the "CLK" of the search before
  // does not linger.
  EXPECT_EQ(FindNodeLabel(design_->textListHead, design_->labelPool, 5, 8, found), 0);
  EXPECT_EQ(found[0], 0);

  // An update keeps a text's top-left corner; an empty name deletes its text.
  OffsetRect(&numberText->stored.bounds, 300, 0);
  // Taken after the shift by 300, so the corner differs from where a new text would be placed. The
  // checks below can therefore tell keeping the corner from placing the text again.
  const Point corner{numberText->stored.bounds.top, numberText->stored.bounds.left};
  CToPStr("77", number);
  name[0] = 0;
  // The name is empty here, so nameText must not be read after this call.
  AddPadNumberText(&pad, 7, numberText, nameText, number, name, 1, 1, 5, kDesignWindowKind);
  EXPECT_EQ(CountTexts(), 1);
  EXPECT_EQ(FindPadText(design_->textListHead, 5, 7, false), nullptr);
  EXPECT_EQ(Text(numberText, design_->labelPool), "77");
  EXPECT_EQ(numberText->stored.bounds.top, corner.v);
  EXPECT_EQ(numberText->stored.bounds.left, corner.h);
  EXPECT_FALSE(TextFlag(numberText, kTextNotVisible));
}

TEST_F(PadTextsTest, PinNamesAreCheckedForLettersAndDigitsAndUse) {
  Handle object = Device({1, 2});
  Str255 s;
  CToPStr("A1", s);
  TextRecord* t = NewTextRecord(&design_->textListHead, &design_->textListTail);
  InternTextString(s, t, design_->labelPool);
  t->stored.objectIndex = 5;
  t->stored.pinNode = 2;
  // The text "A1" sits on pin 2 of device 5. "a1" clashes with it, so case is ignored, and " a1 "
  // clashes too, so outer blanks go before the check. A blank inside, or nothing left after
  // trimming, is illegal.
  struct Case {
    const char* name;
    int16_t expected;
  } cases[] = {{"a 1", kPinNameIllegal}, {"", kPinNameIllegal},   {"  ", kPinNameIllegal},  {"a-1", kPinNameIllegal},
               {"a1", kPinNameInUse},    {" a1 ", kPinNameInUse}, {"a2", kPinNameAccepted}, {"CLK", kPinNameAccepted}};
  for (const Case& c : cases) {
    CToPStr(c.name, s);
    EXPECT_EQ(ValidatePinName(object, s), c.expected) << "\"" << c.name << "\"";
  }
  // Texts of other objects do not count.
  t->stored.objectIndex = 6;
  CToPStr("a1", s);
  EXPECT_EQ(ValidatePinName(object, s), kPinNameAccepted);
}

TEST_F(PadTextsTest, TheDevicePinAttributesCommandMakesAMissingPinNumberText) {
  Handle object = Device({0, 2});
  // Stands in for the user's dialog: it fills in the attributes and returns true to accept them.
  gBoardEditingHooks.editPinAttributes = [](PinAttributes* a) {
    CToPStr("9", a->number);
    CToPStr("RST", a->name);
    a->showNumber = 1;
    a->showName = 1;
    return true;
  };
  // The 1 picks the first pad, counting from one. That pad has no pin index and 2 is taken, so it
  // becomes pin 1.
  RepairPinNumberText(object, 1, kDesignWindowKind);
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Messages()[0].request.text,
            "The original pin number record is missing. A new one has been added to correct this "
            "problem.");
  const DesignElement* pad = HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements);
  EXPECT_EQ(pad->pinIndex, 1) << "a pad without pin index gets the next free one";
  Str255 found;
  EXPECT_EQ(FindNodeText(design_->textListHead, design_->labelPool, 5, 1, found), 1);
  EXPECT_EQ(PStrToString(found), "9");
  EXPECT_EQ(FindNodeLabel(design_->textListHead, design_->labelPool, 5, 1, found), 1);
  EXPECT_EQ(PStrToString(found), "RST");
  // The hook is global and outlives the test, so it is set to decline again.
  gBoardEditingHooks.editPinAttributes = [](PinAttributes*) { return false; };
}

TEST_F(PadTextsTest, EditingATextStringKeepsItsLimit) {
  TextRecord* net = NewTextRecord(&design_->textListHead, &design_->textListTail);
  net->stored.pinNode = kTextNetName;
  bool asked = false;
  static bool* askedFlag = &asked;
  gBoardEditingHooks.editLabelText = [](unsigned char* string, int16_t maximum, bool, int16_t*) {
    *askedFlag = true;
    // Five characters too many, so the caller has to cut: a pin text with limit 17 gets 22 and
    // must keep 17.
    StringToPStr(std::string(size_t(maximum) + 5, 'X'), string);
    return true;
  };
  EXPECT_EQ(EditTextString(net, design_->labelPool), 0);
  EXPECT_FALSE(asked) << "net-name texts are not edited";
  TextRecord* pin = NewTextRecord(&design_->textListHead, &design_->textListTail);
  pin->stored.pinNode = 4;
  EXPECT_EQ(TextStringLimit(pin), 17);
  EXPECT_EQ(EditTextString(pin, design_->labelPool), 1);
  EXPECT_EQ(Text(pin, design_->labelPool), std::string(17, 'X'));
  TextRecord* free = NewTextRecord(&design_->textListHead, &design_->textListTail);
  free->stored.pinNode = kTextFreeDrawing;
  EXPECT_EQ(TextStringLimit(free), 250);
  gBoardEditingHooks.editLabelText = [](unsigned char*, int16_t, bool, int16_t*) { return false; };
}

TEST_F(PadTextsTest, TextLayersOutsideTheBoardGoToLayerOne) {
  TextRecord* stray = NewTextRecord(&design_->textListHead, &design_->textListTail);
  stray->stored.layer = 40;
  TextRecord* net = NewTextRecord(&design_->textListHead, &design_->textListTail);
  net->stored.layer = 5;
  net->stored.pinNode = kTextNetName;
  RebuildTextLayerSet();
  EXPECT_EQ(stray->stored.layer, 1);
  EXPECT_TRUE(TextFlag(net, kTextNotVisible)) << "net names are hidden";
  // Layer 40 leaves no bit, since its text moved to layer 1. The hidden net name still counts for
  // layer 5.
  EXPECT_EQ(LoadLayerSet(design_->textLayerSet), LayerBit(1) | LayerBit(5));
}

TEST(NameStrings, TrimmingAndCutting) {
  EXPECT_EQ(Trimmed("  AB \n"), "AB");
  EXPECT_EQ(Trimmed("   "), "");
  EXPECT_EQ(Trimmed("\nA B\n"), "A B");
  Str255 s;
  CToPStr(" a b ", s);
  // Outer blanks are dropped before the inner ones are replaced, otherwise the result would be
  // "_a_b_".
  UnderscoreNameBlanks(s);
  EXPECT_EQ(PStrToString(s), "a_b");
  CToPStr("ABCDEFGHIJKLMNOPQRSTU", s);
  // The result tells whether something was cut: 21 letters become 17, and the second call finds
  // nothing to do.
  EXPECT_TRUE(LimitStringLength(s, 17));
  EXPECT_EQ(PStrToString(s), "ABCDEFGHIJKLMNOPQ");
  EXPECT_FALSE(LimitStringLength(s, 17));
  Str255 copy;
  CopyNameMax17(s, copy);
  EXPECT_EQ(copy[0], 17);
}

TEST_F(PadTextsTest, ACutIsToldOrAskedAbout) {
  Str255 s;
  CToPStr("ABC", s);
  EXPECT_EQ(AskCutStringLength(true, s), 1);
  // The answer is queued before the call that opens the dialog. Hitting item 2 declines, hence the
  // 0.
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
  EXPECT_EQ(AskCutStringLength(false, s), 0);
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Messages()[0].request.text,
            "The number of characters has been reduced to * ABC * for this operation.");
  ASSERT_NE(presenter_.LastDialog(kConfirmDialogId), nullptr);
  EXPECT_NE(presenter_.LastDialog(kConfirmDialogId)->Text(3).find(" Do you wish to continue?"), std::string::npos);
}

TEST_F(PadTextsTest, MasterReferencesCountDownFromTheCounter) {
  Handle a = Device({1}, 1), b = Device({1}, 2);
  uint32_t counter = 100;
  ASSERT_TRUE(AssignMasterReference(a, &counter));
  ASSERT_TRUE(AssignMasterReference(b, &counter));
  // The counter is lowered before it is used: from 100 the first device gets 99 and the second 98,
  // which is also where the counter stays.
  EXPECT_EQ(counter, 98u);
  EXPECT_EQ(+HandleAs<DesignObject>(a)->serialIndex, 2) << "entry 1 is the table's empty one";
  Handle pairs = GetMasterReferencePairs(design_->masterReferenceTable, HandleAs<DesignObject>(b)->serialIndex);
  uint32_t serial = 0, number = 0;
  ASSERT_TRUE(GetPairFromHandle(pairs, 1, &serial, &number));
  EXPECT_EQ(serial, +design_->designSerial);
  EXPECT_EQ(number, 98u);
  // The pairs come back in a handle that the caller has to dispose of.
  DisposeHandle(pairs);
  // Devices whose entry is missing get one; the others keep theirs.
  Handle c = Device({1}, 3);
  // The table holds entries 1 to 3 at this point, so 77 points to none and the repair appends
  // entry 4.
  HandleAs<DesignObject>(c)->serialIndex = 77;
  // The repair takes no counter argument, so the design's own serial is given a starting value.
  design_->masterReferenceSerial = 50;
  EXPECT_EQ(RepairMasterReferences(design_), 1);
  EXPECT_EQ(+HandleAs<DesignObject>(a)->serialIndex, 2);
  EXPECT_EQ(+HandleAs<DesignObject>(c)->serialIndex, 4);
}

}  // namespace
