/*
 * Checks text records: how they are linked into a list, how their strings are kept in the owner's
 * pool, and how bounds and anchor follow the string, the rotation and stacked letters. Each test
 * works on a TextList, whose Add links a record, gives it the shared style and then sets place and
 * string. Later changes are followed by a call that computes the bounds anew.
 */
#include <gtest/gtest.h>

#include "board/database/records/TextRecord.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Geometry.h"
#include "platform/testing/Testing.h"

namespace {

struct TextList {
  TextRecord* head = nullptr;
  TextRecord* tail = nullptr;
  StringPool pool = NewStringPool(nullptr, 256);
  TextStyle* style = NewTextStyle(nullptr, nullptr);
  // The records go first, since they refer to the pool and the style.
  ~TextList() {
    FreeTextList(head);
    DisposeStringPool(pool);
    DisposeTextStyle(style);
  }
  TextRecord* Add(const char* text) {
    TextRecord* t = NewTextRecord(&head, &tail);
    if (!t) return nullptr;
    // The style must be in place before the update, which measures the string with it. The point
    // is given as v, h, so the bounds start at top 100 and left 200.
    t->style = style;
    Str255 s;
    CToPStr(text, s);
    UpdateTextRecord(t, pool, Point{100, 200}, s);
    return t;
  }
};

std::string StringOf(const TextRecord* t, StringPool pool) {
  Str255 s;
  GetTextString(t, pool, s);
  return PStrToString(s);
}

}  // namespace

TEST(TextRecord, NewRecordsAppendAndDeletingMovesTheTail) {
  TextList list;
  // The count is global, so the test compares with its value on entry.
  int32_t before = gTextRecordCount;
  TextRecord* a = list.Add("A");
  TextRecord* b = list.Add("B");
  TextRecord* c = list.Add("C");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(gTextRecordCount, before + 3);
  EXPECT_EQ(list.head, a);
  EXPECT_EQ(list.tail, c);
  EXPECT_EQ(a->stored.layer, 1);
  EXPECT_EQ(a->stored.vectorLineWidth, 10);
  DeleteTextRecord(c, &list.head, &list.tail);
  EXPECT_EQ(list.tail, b);
  EXPECT_EQ(b->next, nullptr);
  DeleteTextRecord(a, &list.head, &list.tail);
  EXPECT_EQ(list.head, b);
  EXPECT_EQ(gTextRecordCount, before + 1);
  TextRecord stranger;
  InitTextRecord(&stranger);
  UnlinkListNode(&stranger, nullptr, &list.head, &list.tail);  // not in the list: nothing
  EXPECT_EQ(list.head, b);
  EXPECT_EQ(list.tail, b);
}

TEST(TextRecord, ExhaustedPoolLeavesTheListAlone) {
  TextList list;
  TextRecord* a = list.Add("A");
  ASSERT_NE(a, nullptr);
  {
    testing_platform::FailingAllocation fail(0, true);
    EXPECT_EQ(NewTextRecord(&list.head, &list.tail), nullptr);
  }
  EXPECT_EQ(list.head, a);
  EXPECT_EQ(list.tail, a);
}

TEST(TextRecord, StringsLiveInTheOwnersPool) {
  TextList list;
  TextRecord* t = list.Add("R12");
  EXPECT_EQ(StringOf(t, list.pool), "R12");
}

TEST(TextRecord, BoundsFollowRotationAndStacking) {
  TextList list;
  TextRecord* t = list.Add("HELLO");
  TextStyleMetrics m;
  GetTextStyleMetrics(list.style, &m);
  int16_t lineHeight = int16_t(m.ascent + m.descent + m.leading);
  Str255 s;
  CToPStr("HELLO", s);
  // The width is that of the five characters after the length byte plus 2.
  int16_t width = int16_t(MeasureFontText(list.style->fontNumber, list.style->size, 0, s + 1, 5) + 2);
  // A reference, so the checks below see each new computation.
  const Rect& b = t->stored.bounds;
  EXPECT_EQ(b.top, 100);
  EXPECT_EQ(b.left, 200);
  EXPECT_EQ(b.bottom - b.top, lineHeight);
  EXPECT_EQ(b.right - b.left, width);
  SetTextRotation(t, 90);
  ComputeTextBounds(t, list.pool);
  EXPECT_EQ(b.right - b.left, lineHeight);
  EXPECT_EQ(b.bottom - b.top, width);
  SetTextRotation(t, 0);
  SetTextFlag(t, kTextVertical, true);
  ComputeTextBounds(t, list.pool);
  // Stacked letters take one line height each, and the column is as wide as an underscore.
  EXPECT_EQ(b.bottom - b.top, lineHeight * 5);
  EXPECT_EQ(b.right - b.left, MeasureFontText(list.style->fontNumber, list.style->size, 0, "_", 1));
}

TEST(TextRecord, AnchorsStayPutWhenTheStringChanges) {
  TextList list;
  for (int16_t rotation : {0, 90, 180, 270}) {
    TextRecord* t = list.Add("AB");
    SetTextRotation(t, rotation);
    ComputeTextBounds(t, list.pool);
    // Moves the text away from where Add put it, so an anchor rebuilt from the old place would
    // show.
    OffsetRect(&t->stored.bounds, 300, 400);
    Point before = GetTextAnchor(t);
    Str255 s;
    CToPStr("A much longer string", s);
    InternTextString(s, t, list.pool);
    RecomputeTextBounds(t, list.pool);
    Point after = GetTextAnchor(t);
    EXPECT_EQ(after.h, before.h) << rotation;
    EXPECT_EQ(after.v, before.v) << rotation;
    if (rotation == 90) {
      TextStyleMetrics m;
      GetTextStyleMetrics(list.style, &m);
      // Turned by 90 degrees, the text runs down from the top, and its baseline lies one ascent in
      // from the right edge.
      EXPECT_EQ(t->stored.bounds.right - m.ascent, before.h);
      EXPECT_EQ(t->stored.bounds.top, before.v);
    }
  }
}

TEST(TextRecord, UpdateWithTheKeepPointKeepsTheTopLeft) {
  TextList list;
  TextRecord* t = list.Add("X");
  Str255 s;
  CToPStr("XYZ", s);
  // The special point leaves the position as Add set it and changes only the string.
  UpdateTextRecord(t, list.pool, kKeepTextPoint, s);
  EXPECT_EQ(t->stored.bounds.top, 100);
  EXPECT_EQ(t->stored.bounds.left, 200);
  EXPECT_EQ(StringOf(t, list.pool), "XYZ");
}
