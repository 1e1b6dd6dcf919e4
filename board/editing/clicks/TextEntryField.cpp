/*
 * Implements the text tool's entry field, a framed box holding one Pascal string that is typed at
 * its end. OpenTextEntry allocates the record and hands it out as an untyped pointer; keys,
 * drawing, reading and disposal then arrive through the operations table in its head, while the
 * remaining functions take the pointer directly. Changes to the text or style adjust the rectangle
 * and invalidate that area of the design, and the drawing happens later.
 */
#include "board/editing/clicks/TextEntryField.h"

#include <algorithm>
#include <cstring>

#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/TextEntry.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace {

// The head must stay the first member, so that the operations lie at the very address handed out.
// The design and style are referenced, not owned.
struct TextEntryFieldRecord {
  TextEntryHead head;  // the field's operations, first
  DesignRecord* design;
  TextStyle* style;
  Str255 text;
  Rect rect;
  bool active;
};

TextEntryFieldRecord* Field(void* field) { return static_cast<TextEntryFieldRecord*>(field); }

// Supplies usable numbers when there is no style or its metrics are empty: 9 up, 2 down and a
// width of 9. An empty field without style is thus 11 high and 2 * 9 + 3 = 21 wide.
TextStyleMetrics MetricsOf(TextStyle* style) {
  TextStyleMetrics m{};
  if (style) GetTextStyleMetrics(style, &m);
  if (m.ascent + m.descent <= 0) m.ascent = 9, m.descent = 2;
  if (m.widMax <= 0) m.widMax = std::max<int16_t>(1, int16_t(m.ascent));
  return m;
}

// The width the text needs: the style's widest character for each one, plus
// two more, so the field is never narrower than what it shows.
int16_t NeededWidth(TextEntryFieldRecord* f) {
  const TextStyleMetrics m = MetricsOf(f->style);
  return Clamp16((int32_t(f->text[0]) + 2) * m.widMax + 3);
}

void Redraw(TextEntryFieldRecord* f) {
  if (f->design) InvalidateDesignArea(f->design, f->rect);
}

void EntryIdle(void*) {}

void EntryActivate(void* field, bool active) {
  if (auto* f = Field(field)) f->active = active;
}

// Backspace shortens the string but leaves the box at its width. Codes outside 32 to 255, and
// letters beyond the 255th, are dropped without a redraw.
void EntryKey(void* field, int16_t key) {
  TextEntryFieldRecord* f = Field(field);
  if (!f) return;
  if (key == kBackspaceKey) {
    if (f->text[0] > 0) --f->text[0];
  } else if (key >= 32 && key <= 255 && f->text[0] < 255) {
    f->text[++f->text[0]] = uint8_t(key);
    const int16_t needed = NeededWidth(f);
    // The box grows to the right only, and only when the text needs it, so its top left corner
    // stays where the user clicked.
    if (f->rect.right - f->rect.left < needed) f->rect.right = Clamp16(f->rect.left + needed);
  } else {
    return;
  }
  Redraw(f);
}

void EntryDraw(void* field) {
  TextEntryFieldRecord* f = Field(field);
  if (!f) return;
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  FrameRect(&f->rect);
  const TextStyleMetrics m = MetricsOf(f->style);
  if (f->style) TextSize(f->style->size);
  MoveTo(Clamp16(f->rect.left + 1), Clamp16(f->rect.top + m.ascent));
  DrawString(f->text);
  SetPenState(&pen);
}

bool EntryContents(void* field, TextEntryContents* contents) {
  TextEntryFieldRecord* f = Field(field);
  if (!f || !contents) return false;
  // Copies only the length byte and the letters in use; the receiving buffer must have room for
  // 256 bytes.
  std::memcpy(contents->text, f->text, size_t(f->text[0]) + 1);
  contents->style = f->style;
  contents->rect = f->rect;
  return true;
}

void EntryDispose(void* field) { delete Field(field); }

const TextEntryOps kFieldOps = {EntryIdle, EntryActivate, EntryKey, EntryDraw, EntryContents, EntryDispose};

}  // namespace

void* OpenTextEntry(DesignRecord* design, TextStyle* style, Point topLeft, const unsigned char* text) {
  auto* f = new (std::nothrow) TextEntryFieldRecord{};
  if (!f) return nullptr;
  f->head.ops = &kFieldOps;
  f->design = design;
  f->style = style;
  // Has to precede the width below, which is worked out from the string's length. Without a text
  // the zeroed record is an empty string.
  if (text) std::memcpy(f->text, text, size_t(text[0]) + 1);
  const TextStyleMetrics m = MetricsOf(style);
  const int16_t height = Clamp16(m.ascent + m.descent + m.leading);
  f->rect = Rect{topLeft.v, topLeft.h, Clamp16(topLeft.v + height), topLeft.h};
  f->rect.right = Clamp16(topLeft.h + std::max<int32_t>(NeededWidth(f), m.widMax + 3));
  f->active = true;
  Redraw(f);
  return f;
}

Rect TextEntryRect(void* field) {
  TextEntryFieldRecord* f = Field(field);
  return f ? f->rect : kEmptyBounds;
}

// The point is ignored: a click only makes the field active, and typing continues at the end.
void TextEntryClick(void* field, Point) {
  if (auto* f = Field(field)) f->active = true;
}

void RestyleTextEntry(void* field, const TextStyle* style, int32_t mask) {
  TextEntryFieldRecord* f = Field(field);
  if (!f || !f->style || !style) return;
  // Invalidated before and after the change, so that both the old and the new rectangle are
  // redrawn when the box shrinks.
  Redraw(f);
  // The parts go into the style the field was opened with, not a copy, so other users of that
  // style see them too.
  CopyTextStyleParts(style, f->style, mask);
  const TextStyleMetrics m = MetricsOf(f->style);
  f->rect.bottom = Clamp16(f->rect.top + m.ascent + m.descent + m.leading);
  f->rect.right = Clamp16(f->rect.left + std::max<int32_t>(NeededWidth(f), m.widMax + 3));
  Redraw(f);
}

void SetTextEntryText(void* field, const unsigned char* text) {
  TextEntryFieldRecord* f = Field(field);
  if (!f || !text) return;
  Redraw(f);
  std::memcpy(f->text, text, size_t(text[0]) + 1);
  const TextStyleMetrics m = MetricsOf(f->style);
  f->rect.right = Clamp16(f->rect.left + std::max<int32_t>(NeededWidth(f), m.widMax + 3));
  Redraw(f);
}

void GetTextEntryText(void* field, unsigned char* text) {
  TextEntryFieldRecord* f = Field(field);
  // Set first, so that a null field yields an empty string.
  text[0] = 0;
  if (f) std::memcpy(text, f->text, size_t(f->text[0]) + 1);
}
