/*
 * Creates, links and frees text records, and works out the rectangle each one covers. Records come
 * from one program-wide pool, while the list, string pool and style belong to the caller.
 * Measuring builds the rectangle at the origin from string, style and rotation, and the caller
 * then moves it into place, by its corner in UpdateTextRecord or by its baseline anchor in
 * RecomputeTextBounds. A change to string, style or rotation flags leaves the stored bounds stale
 * until one of these runs.
 */
#include "board/database/records/TextRecord.h"

#include <cstring>

#include "kit/BitStrings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Geometry.h"

FixedPool gTextRecordPool = nullptr;
int32_t gTextRecordCount = 0;

bool InitTextRecordPool() {
  // The pool is made once and then shared; after a failure the pointer stays null, so the next
  // call tries again.
  if (!gTextRecordPool) gTextRecordPool = NewFixedPool(gApplicationZone, kTextRecordBlockSize, 8192);
  return gTextRecordPool != nullptr;
}

bool TextFlag(const TextRecord* text, int32_t bit) { return BitTst(text->stored.flags, bit); }
void SetTextFlag(TextRecord* text, int32_t bit, bool on) { BitPut(text->stored.flags, bit, on); }

bool IsTextSelected(const TextRecord* text) { return TextFlag(text, kTextSelected) || TextFlag(text, kTextSelected2); }

int16_t TextRotation(const TextRecord* text) {
  return int16_t((TextFlag(text, kTextRot90) ? 90 : 0) + (TextFlag(text, kTextRot180) ? 180 : 0));
}

void SetTextRotation(TextRecord* text, int16_t degrees) {
  // Brings negative and large angles into 0 to 359: -90 becomes 270, which sets both bits, as 90 +
  // 180.
  degrees = int16_t(((degrees % 360) + 360) % 360);
  SetTextFlag(text, kTextRot90, degrees == 90 || degrees == 270);
  SetTextFlag(text, kTextRot180, degrees >= 180);
}

// This clears the list link and the style as well, so calling it on a linked record would cut off
// the texts after it.
void InitTextRecord(TextRecord* text) {
  std::memset(text, 0, sizeof *text);
  text->stored.layer = 1;
  text->stored.vectorLineWidth = 10;
}

TextRecord* NewTextRecord(TextRecord** head, TextRecord** tail) {
  if (!InitTextRecordPool()) return nullptr;
  auto* text = static_cast<TextRecord*>(FixedPoolAlloc(gTextRecordPool));
  if (!text) return nullptr;
  InitTextRecord(text);
  gTextRecordCount++;
  if (head) {
    if (!*head) {
      *head = text;
    } else {
      // The walk starts at the tail but still runs to the real end, so a tail that lags behind
      // loses no records.
      TextRecord* last = tail && *tail ? *tail : *head;
      while (last->next) last = last->next;
      last->next = text;
    }
    if (tail) *tail = text;
  }
  return text;
}

void UnlinkListNode(TextRecord* node, TextRecord* previous, TextRecord** head, TextRecord** tail) {
  if (!node || !head || !*head) return;
  // A given previous is used unchecked and must be the direct predecessor, or the nodes between
  // would drop out of the list.
  if (!previous) {
    if (*head != node) {
      previous = *head;
      while (previous && previous->next != node) previous = previous->next;
      if (!previous) return;  // not in this list
    }
  }
  if (previous)
    previous->next = node->next;
  else
    *head = node->next;
  // Removing the last node moves the tail back; for a list of one, previous is null and the tail
  // becomes null with the head.
  if (tail && *tail == node) *tail = previous;
  node->next = nullptr;
}

// The record is freed even when head is null, which suits one that NewTextRecord made without
// linking. Its string in the pool is left alone.
void DeleteTextRecord(TextRecord* text, TextRecord** head, TextRecord** tail, TextRecord* previous) {
  if (!text) return;
  UnlinkListNode(text, previous, head, tail);
  FixedPoolFree(gTextRecordPool, text);
  gTextRecordCount--;
}

// The head is passed by value, so the caller must clear its own head and tail afterwards.
void FreeTextList(TextRecord* head) {
  while (head) {
    TextRecord* next = head->next;
    FixedPoolFree(gTextRecordPool, head);
    gTextRecordCount--;
    head = next;
  }
}

void GetTextString(const TextRecord* text, StringPool pool, unsigned char* out) {
  GetPoolPString(text->stored.token, pool, out, 256);
}

void InternTextString(const unsigned char* string, TextRecord* text, StringPool pool) {
  text->stored.token = InternPoolPString(pool, string, nullptr);
}

// The default is returned but not stored, so the record's style stays null.
TextStyle* TextStyleOf(const TextRecord* text) {
  if (text->style) return text->style;
  InitTextStyles();
  return DefaultTextStyle();
}

namespace {

int16_t Measure(TextStyle* style, const void* bytes, int32_t count) {
  return MeasureFontText(style->fontNumber, style->size, style->face, bytes, count);
}

int16_t Ascent(const TextRecord* text) {
  TextStyleMetrics m;
  GetTextStyleMetrics(TextStyleOf(text), &m);
  return m.ascent;
}

}  // namespace

void ComputeTextBounds(TextRecord* text, StringPool pool) {
  TextStyle* style = TextStyleOf(text);
  TextStyleMetrics m;
  GetTextStyleMetrics(style, &m);
  int32_t height = m.ascent + m.descent + m.leading;
  Str255 s;
  GetTextString(text, pool, s);
  int32_t italicExtra = (style->face & kFaceItalic) ? Measure(style, "I", 1) : 0;
  int32_t width = Measure(style, s + 1, s[0]) + 2 + italicExtra;
  int16_t rotation = TextRotation(text);
  int32_t w, h;
  // A quarter turn swaps the sides: a text 40 wide and 12 high gets bounds 12 wide and 40 high.
  // Stacking counts only at rotation 0, where 5 characters of height 12 give 60.
  if (rotation == 90 || rotation == 270) {
    w = height;
    h = width;
  } else if (rotation == 0 && TextFlag(text, kTextVertical)) {
    w = Measure(style, "_", 1) + italicExtra;
    h = height * s[0];
  } else {
    w = width;
    h = height;
  }
  // Rectangle sides are 16 bits: 255 stacked characters of height 200 make 51000, which would turn
  // negative if not held at 32767.
  auto clamp = [](int32_t v) { return int16_t(v > 32767 ? 32767 : v); };
  text->stored.bounds = Rect{0, 0, clamp(h), clamp(w)};
}

// The anchor is where the baseline starts, so it turns with the text. Unrotated bounds with top
// 100, left 50 and an ascent of 9 give v 109, h 50.
Point GetTextAnchor(const TextRecord* text) {
  const Rect& b = text->stored.bounds;
  int16_t a = Ascent(text);
  switch (TextRotation(text)) {
    case 90:
      return Point{b.top, int16_t(b.right - a)};
    case 180:
      return Point{int16_t(b.bottom - a), b.right};
    case 270:
      return Point{b.bottom, int16_t(b.left + a)};
    default:
      return Point{int16_t(b.top + a), b.left};
  }
}

void ReanchorText(TextRecord* text, Point anchor) {
  Point now = GetTextAnchor(text);
  OffsetRect(&text->stored.bounds, int16_t(anchor.h - now.h), int16_t(anchor.v - now.v));
}

void RecomputeTextBounds(TextRecord* text, StringPool pool) {
  // The anchor must be read before measuring, which resets the bounds to the origin. It uses the
  // current rotation and style, so a caller changing those should take the anchor first and use
  // ReanchorText.
  Point anchor = GetTextAnchor(text);
  ComputeTextBounds(text, pool);
  ReanchorText(text, anchor);
}

void UpdateTextRecord(TextRecord* text, StringPool pool, Point topLeft, const unsigned char* string) {
  // The old corner is fetched before ComputeTextBounds discards it. As the new bounds start at
  // 0,0, the offset below equals the wanted position.
  if (topLeft.h == kKeepTextPoint.h && topLeft.v == kKeepTextPoint.v)
    topLeft = Point{text->stored.bounds.top, text->stored.bounds.left};
  if (string) InternTextString(string, text, pool);
  ComputeTextBounds(text, pool);
  OffsetRect(&text->stored.bounds, topLeft.h, topLeft.v);
}
