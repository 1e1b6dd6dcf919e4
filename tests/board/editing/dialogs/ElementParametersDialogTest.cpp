// Element Parameters (508) and Hidden Attributes (514) driven as a person
// would: typed values, the checks at OK, the kind and its labels, the
// bounds, the preview, and what reaches the object.
#include <gtest/gtest.h>

#include <QImage>

#include "board/editing/dialogs/ElementParametersDialog.h"
#include "kit/BitStrings.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

// The edited object is built by hand and linked into no design, so the fixture owns it together
// with its element list and frees both in TearDown.
class ElementParameters : public EditingTest {
 protected:
  void TearDown() override {
    if (object_) {
      // The list goes first, because its handle is stored in the object and could not be reached
      // once that is disposed of.
      DisposeHandle(HandleAs<DesignObject>(object_)->elements);
      DisposeHandle(object_);
    }
    EditingTest::TearDown();
  }
  // An object holding the elements given.
  Handle MakeObject(std::initializer_list<DesignElement> elements) {
    object_ = NewHandleClear(sizeof(DesignObject));
    auto* o = HandleAs<DesignObject>(object_);
    o->elementCount = int16_t(elements.size());
    Handle list = NewHandle(int32_t(elements.size() * sizeof(DesignElement)));
    // The object is looked up again instead of using o, so that nothing depends on that pointer
    // staying valid across the allocation of the list.
    HandleAs<DesignObject>(object_)->elements = list;
    int i = 0;
    for (const DesignElement& e : elements) HandleAs<DesignElement>(list)[i++] = e;
    return object_;
  }
  // Elements count from 1 here, as in EditElementParameters. The reference points into the list's
  // storage, so the tests call this anew after a dialog instead of keeping it.
  DesignElement& At(int index) { return HandleAs<DesignElement>(HandleAs<DesignObject>(object_)->elements)[index - 1]; }
  std::vector<std::string> Alerts() const {
    std::vector<std::string> texts;
    // The messages gather over the whole test, so where several dialogs are run the expected list
    // spans them all, in the order shown.
    for (const auto& m : presenter_.Messages()) texts.push_back(m.request.text);
    return texts;
  }
  Handle object_ = 0;
};

TEST_F(ElementParameters, PadChecksAtOkAndANewPadGetsTheFirstFreePinNumber) {
  // Pins 1 and 2 are taken and the third pad comes with pin 0, so the first free number it can get
  // is 3.
  Handle object =
      MakeObject({Element(1, Pt(100, 100), 60, 20, 60, 0, 1, 2), Element(1, Pt(100, 300), 60, 20, 60, 0, 2, 2),
                  Element(1, Pt(500, 500), 60, 20, 60, 0, 0, 2)});
  // Three tries at OK on a pad of 60: a length of 50 differs from 60 and is refused, an inner size
  // of 70 exceeds 60 and is refused, and 30 on layer 7 passes. ExpectOpen shows that a refusal
  // keeps the dialog up with its values.
  presenter_.ExpectDialog(kElementParametersDialogId)
      .ExpectText(kElementFirstLabel, "Pad OD")
      .ExpectText(kElementFirstParam, "60")
      .ExpectEnabled(kElementFirstParam + 3, false)  // "..."
      .ExpectEnabled(kElementDeltaH, false)
      .ExpectText(kElementDeltaH, "")
      .Paste(kElementFirstParam + 2, "50")
      .Hit(1)
      .ExpectOpen()
      .Paste(kElementFirstParam + 2, "60")
      .Paste(kElementFirstParam + 1, "70")
      .Hit(1)
      .ExpectOpen()
      .Paste(kElementFirstParam + 1, "30")
      .Paste(kElementLayer, "7")
      .Hit(1);
  EXPECT_TRUE(EditElementParameters(0, object, 3));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Alerts(),
            (std::vector<std::string>{"Padlength and PadOd are not equal!! Possibly use a different pad style.",
                                      "PadID exceeds PadOD or Padlength!!"}));
  EXPECT_EQ(At(3).param[1], 30);
  EXPECT_EQ(At(3).layer, 7);
  EXPECT_EQ(At(3).pinIndex, 3);
  const auto* o = HandleAs<DesignObject>(object);
  // Layers count from 1 and the bits from 0, so layer 7 is bit 6.
  EXPECT_TRUE(BitTst(o->layers, 6));
  EXPECT_EQ(o->bounds.top, At(1).bounds.top);
  EXPECT_EQ(o->bounds.right, At(3).bounds.right);
  EXPECT_EQ(o->bounds.bottom, At(3).bounds.bottom);
}

TEST_F(ElementParameters, AnOvalPadOfEqualSidesAndALineWithoutLengthAreRefused) {
  Handle object = MakeObject({Element(2, Pt(100, 100), 60, 20, 40), Element(7, Pt(0, 0), 10, 200, 0)});
  // Raising 40 to 60 makes both sides equal, which this kind of pad may not have. OK is refused,
  // so the dialog is left with Cancel and the object keeps 40.
  presenter_.ExpectDialog(kElementParametersDialogId).Paste(kElementFirstParam + 2, "60").Hit(1).Hit(2);
  EXPECT_FALSE(EditElementParameters(0, object, 1));
  EXPECT_EQ(At(1).param[2], 40);
  // A pad of no size or with a negative hole never reaches the object,
  // whatever its kind.
  presenter_.ExpectDialog(kElementParametersDialogId)
      .Paste(kElementFirstParam, "-60")
      .Hit(1)
      .Paste(kElementFirstParam, "60")
      .Paste(kElementFirstParam + 1, "-5")
      .Hit(1)
      .Hit(2);
  EXPECT_FALSE(EditElementParameters(0, object, 1));
  EXPECT_EQ(At(1).param[0], 60);
  EXPECT_EQ(At(1).param[1], 20);

  // The line starts at 0,0, so its end point and its deltas are the same numbers. A horizontal
  // delta of 0 leaves both deltas 0 and is refused; an end of -150 gives a vertical delta of -150.
  // A width of 0 is then refused and 12 passes.
  presenter_.ExpectDialog(kElementParametersDialogId)
      .ExpectText(kElementFirstLabel + 1, "Delta.h")
      .ExpectText(kElementEndH, "200")
      .Paste(kElementDeltaH, "0")
      .ExpectText(kElementFirstParam + 1, "0")
      .Hit(1)
      .ExpectOpen()
      .Paste(kElementEndV, "-150")  // the end point gives the delta
      .ExpectText(kElementDeltaV, "-150")
      .Paste(kElementFirstParam, "0")
      .Hit(1)
      .ExpectOpen()
      .Paste(kElementFirstParam, "12")
      .Hit(1);
  EXPECT_TRUE(EditElementParameters(0, object, 2));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Alerts(),
            (std::vector<std::string>{"Padlength and PadOd are equal!! Use a different pad style.",
                                      "Padlength and PadOd must be greater than zero.", "PadID must not be negative.",
                                      "Horizontal or Vertical dimension must not equal zero!",
                                      "Linewidth must be greater than zero!"}));
  EXPECT_EQ(At(2).param[0], 12);
  EXPECT_EQ(At(2).param[1], 0);
  EXPECT_EQ(At(2).param[2], -150);
  EXPECT_EQ(At(2).pinIndex, 0);  // a line gets no pin number
}

TEST_F(ElementParameters, TheKindStepsThroughTheEditableKindsAndSetsTheLabels) {
  Handle object = MakeObject({Element(8, Pt(100, 100), 10, 100, 100)});
  // The next kind after 8 is 12, as those between are not edited here. A typed 95 turns into 1,
  // and stepping on from 60 comes round to 1.
  presenter_.ExpectDialog(kElementParametersDialogId)
      .ExpectText(kElementFirstLabel, "LineWidth")
      .Hit(kElementNextKind)
      .ExpectText(kElementKind, "12")
      .ExpectText(kElementFirstLabel, "Pad OD")
      .ExpectEnabled(kElementFirstParam + 1, false)
      .Type(kElementKind, "95")
      .ExpectText(kElementKind, "1")
      .Paste(kElementKind, "60")
      .ExpectText(kElementFirstLabel + 4, "Angle")
      .Hit(kElementNextKind)
      .ExpectText(kElementKind, "1")
      .Paste(kElementKind, "11")  // not one the dialog edits: no OK, labels kept
      .ExpectEnabled(1, false)
      .ExpectText(kElementFirstLabel, "Pad OD")
      .Hit(2);
  EXPECT_FALSE(EditElementParameters(0, object, 1));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(At(1).kind, 8);

  // An element of a kind the dialog does not edit opens nothing.
  At(1).kind = kPlaceholderTextKind;
  EXPECT_FALSE(EditElementParameters(0, object, 1));
  // The one dialog counted is that of the first call, so the second call opened none.
  EXPECT_TRUE(presenter_.Dialogs().size() == 1u);
}

TEST_F(ElementParameters, BoundsGrowWithTheShapeButNeverShrinkAndTypedBoundsStay) {
  Handle object = MakeObject({Element(1, Pt(1000, 1000), 100, 0, 100)});
  const Rect before = At(1).bounds;
  // Going from 100 to 20 leaves the bounds as they were. The right edge is then typed as 1500,
  // well beyond the 1150 a pad of 300 reaches, so an edge worked out from the shape would show.
  // The left edge was not typed and moves out.
  presenter_.ExpectDialog(kElementParametersDialogId)
      .Paste(kElementFirstParam, "20")
      .Paste(kElementFirstParam + 2, "20")
      .ExpectText(kElementBoundsLeft, std::to_string(before.left))
      .ExpectText(kElementBoundsBottom, std::to_string(before.bottom))
      .Paste(kElementBoundsRight, "1500")
      .Paste(kElementFirstParam, "300")
      .Paste(kElementFirstParam + 2, "300")
      .Inspect([before](DialogRef d) {
        EXPECT_LT(GetDialogItemNumber(d, kElementBoundsLeft), before.left);
        EXPECT_EQ(GetDialogItemNumber(d, kElementBoundsRight), 1500);
      })
      .Hit(1);
  EXPECT_TRUE(EditElementParameters(0, object, 1));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(At(1).bounds.right, 1500);
  EXPECT_LE(At(1).bounds.top, 1000 - 150);
}

// The preview draws the element with the design window's drawing, its point
// at the centre, divided until it spans less than half the preview.
TEST_F(ElementParameters, ThePreviewShowsTheElementScaledToFit) {
  Handle object = MakeObject({Element(1, Pt(5000, 5000), 600, 0, 600)});
  auto inkBox = [](DialogRef d) {
    const QImage* image = GetDialogItemPicture(d, kElementPreview);
    QRect box;
    if (!image) return box;
    // Inside the frame: the one-pixel border is not the element.
    for (int y = 1; y < image->height() - 1; ++y)
      for (int x = 1; x < image->width() - 1; ++x)
        if ((image->pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) box |= QRect(x, y, 1, 1);
    return box;
  };
  QRect small, large;
  Rect area{};
  presenter_.ExpectDialog(kElementParametersDialogId)
      .Inspect([&](DialogRef d) {
        GetDialogItemRect(d, kElementPreview, &area);
        large = inkBox(d);
      })
      .Hit(2);
  EditElementParameters(0, object, 1);
  At(1) = Element(1, Pt(5000, 5000), 30, 0, 30);
  presenter_.ExpectDialog(kElementParametersDialogId).Inspect([&](DialogRef d) { small = inkBox(d); }).Hit(2);
  EditElementParameters(0, object, 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Half the shorter side is the limit for the drawn width. If that side were 200, half would be
  // 100 and the width would have to lie from 76 to 99, so a pad shrunk far more than needed fails
  // too.
  const int half = std::min(area.right - area.left, area.bottom - area.top) / 2;
  ASSERT_FALSE(large.isEmpty());
  // 600 board units shrink to fit under half the area, but not far under it.
  EXPECT_LT(large.width(), half);
  EXPECT_GT(large.width(), half * 3 / 4);
  // The picture's pixels count from its own corner, so the centre is half the item's width and
  // height and not the middle of its place in the dialog.
  EXPECT_NEAR(large.center().x(), (area.right - area.left) / 2, 2);
  EXPECT_NEAR(large.center().y(), (area.bottom - area.top) / 2, 2);
  // A small pad is drawn at its own size.
  ASSERT_FALSE(small.isEmpty());
  EXPECT_NEAR(small.width(), 30, 2);
}

TEST_F(ElementParameters, HiddenAttributesToggleOnlyTheirMeaningfulBitsAndChangeOnlyOnOk) {
  // Bits count from the top of the first byte: item 4 is bit 0, or 0x80 there, while items 18 and
  // 19 are bits 14 and 15, or 0x02 and 0x01 in the second byte.
  uint8_t flags[2] = {0x00, 0x01};  // bit 15 (MASK) set
  presenter_.ExpectDialog(kHiddenAttributesDialogId)
      .ExpectValue(19, 1)
      .Toggle(4)
      .Toggle(7)  // reserved: stays clear
      .ExpectValue(7, 0)
      .Toggle(19)
      .Toggle(18)
      .Escape();
  EXPECT_FALSE(HiddenAttributesDialog(flags));
  EXPECT_EQ(flags[0], 0x00);
  EXPECT_EQ(flags[1], 0x01);
  presenter_.ExpectDialog(kHiddenAttributesDialogId).Toggle(4).Toggle(19).Toggle(18).Hit(1);
  EXPECT_TRUE(HiddenAttributesDialog(flags));
  EXPECT_EQ(flags[0], 0x80);
  EXPECT_EQ(flags[1], 0x02);

  // From the element dialog: the flags reach the element with its OK.
  Handle object = MakeObject({Element(1, Pt(100, 100), 60, 20, 60, 0, 1)});
  // The dialogs are listed in the order they open. The flags button brings up the second one in
  // the middle of this script, and the last Hit(1) is the element dialog's own OK after that has
  // closed.
  presenter_.ExpectDialog(kElementParametersDialogId).Hit(kElementFlags).Hit(1);
  presenter_.ExpectDialog(kHiddenAttributesDialogId).Toggle(4).Hit(1);
  EXPECT_TRUE(EditElementParameters(0, object, 1));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(BitTst(At(1).flags, 0));
}

}  // namespace
