/*
 * Builds the packager's forms from their layout numbers and checks their entries, clicks, Tab
 * order, texts and drawn pixels. Entries are numbered from 1, which leaves 0 to say that a click
 * hit none. The tests dispose of the forms they build, and the drawing test also puts back the
 * port it replaced.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "packager/forms/FieldForm.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"

using namespace packager;

TEST(FieldForm, LayoutsHaveTheirEntries) {
  struct Case {
    int16_t layout;
    int16_t count;
    std::vector<int16_t> fields;
  } cases[] = {
      {kPackageFormLayout, 18, {2, 4, 7, 10, 13, 15}},
      {kSectionHeadLayout, 6, {2}},
      {kPairRowLayout, 2, {1, 2}},
      {kConnectionHeadLayout, 4, {2}},
      {kPinRowLayout, 1, {1}},
  };
  for (const Case& c : cases) {
    FieldForm* form = BuildPackageFieldForm(c.layout);
    ASSERT_TRUE(form) << c.layout;
    EXPECT_EQ(FormEntryCount(form), c.count);
    std::vector<int16_t> fields;
    // Entry numbers start at 1 but the entries vector at 0, hence n - 1.
    for (int16_t n = 1; n <= FormEntryCount(form); ++n)
      if (form->entries[size_t(n - 1)].kind == kFormField) fields.push_back(n);
    EXPECT_EQ(fields, c.fields) << c.layout;
    DisposeFieldForm(form);
  }
  // A number without a layout gives null, not an empty form.
  EXPECT_EQ(BuildPackageFieldForm(1), nullptr);
  EXPECT_EQ(BuildPackageFieldForm(7), nullptr);
}

TEST(FieldForm, ClicksFindClickableEntriesAndTabWraps) {
  FieldForm* form = BuildPackageFieldForm(kPackageFormLayout);
  struct Case {
    Point where;  // v, h
    int16_t entry;
  } cases[] = {
      {{18, 40}, 0},                     // the "Package Name" caption is not clickable
      {{18, 100}, 2},                    // the name field
      {{40, 500}, 0},                    // the rule
      {{110, 50}, 17},                   // "Component Sections": the radio button's place
      {{110, 200}, 18}, {{58, 290}, 8},  // the shape pop-up
  };
  for (const Case& c : cases) EXPECT_EQ(FormEntryAtPoint(form, c.where), c.entry) << c.where.h;
  // The fields are 2, 4, 7, 10, 13 and 15. Tab steps over the entries between them, and 15 wraps
  // to 2.
  EXPECT_EQ(NextEditableField(form, 2), 4);
  EXPECT_EQ(NextEditableField(form, 7), 10);
  EXPECT_EQ(NextEditableField(form, 15), 2);
  // Longer text is cut to 255 characters, not refused.
  SetFormFieldText(form, 2, std::string(300, 'x'));
  EXPECT_EQ(GetFormFieldText(form, 2), std::string(255, 'x'));
  // TAB fields count from 1, so 2 picks the U.
  SetFormFieldFromTabField(form, 4, "DIP14\tU\tHDIP", 2);
  EXPECT_EQ(GetFormFieldText(form, 4), "U");
  SetFormFieldFromTabField(form, 7, "DIP14\tU", 3);  // no third field: unchanged
  EXPECT_EQ(GetFormFieldText(form, 7), "");
  DisposeFieldForm(form);
}

TEST(FieldForm, FramedFieldsAreDrawnWithTheirFrame) {
  GrafPtr port = nullptr;
  Rect bounds{0, 0, 120, 412};
  ASSERT_EQ(NewOffscreenPort(&port, 32, &bounds), noErr);
  GrafPtr saved = GetPort();
  SetPort(port);
  EraseRect(&bounds);
  FieldForm* form = BuildPackageFieldForm(kPackageFormLayout);
  SetFormFieldText(form, 2, "DIP14");
  DrawFormEntries(form, bounds);
  const QImage& image = *PortImage(port);
  // A gray below 100 of 255 counts as black, so strokes need not be fully dark.
  auto black = [&](int h, int v) { return qGray(image.pixel(h, v)) < 100; };
  EXPECT_TRUE(black(150, 10));  // the top of the name field's frame, 2 pixels out
  EXPECT_TRUE(black(84, 20));   // its left side
  EXPECT_TRUE(black(300, 40));  // the rule
  // The area is 14 rows by 34 columns inside the frame. A low bound shows that text was drawn
  // without tying the test to a font's exact shapes.
  int ink = 0;
  for (int v = 12; v < 26; ++v)
    for (int h = 86; h < 120; ++h) ink += black(h, v);
  EXPECT_GT(ink, 10);  // the name's letters
  DisposeFieldForm(form);
  // The saved port comes back first, so the current port is not the one being disposed of.
  SetPort(saved);
  DisposeOffscreenPort(port);
}
