/*
 * Turns fixed layout tables into forms of numbered entries, draws them in the current port and
 * moves one text-edit record between their text fields. Entry numbers start at 1, and 0 means
 * none. The edit record works on a copy of an entry's text: AttachEditToField loads it, and
 * StoreEditText must bring it back before the edit record moves on, or the typing is lost. Setting
 * a text draws the entry at once, whereas storing from the edit record does not.
 */
#include "packager/forms/FieldForm.h"

#include <algorithm>

#include "platform/draw/Fonts.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"

namespace packager {
namespace {

constexpr PackedColor kWhiteBackground = 0x0BFFFFFF;
constexpr int16_t kFormTextSize = 8;

struct LayoutEntry {
  uint8_t kind, flags;
  uint16_t size;
  int16_t top, left, bottom, right;
  const char* text;
};

// Layouts 1 and 2 are not built by the program.
const std::vector<LayoutEntry>& Layout(int16_t layout) {
  static const std::vector<LayoutEntry> kLayouts[7] = {
      {
          {kFormCaption, 0x01, 8, 12, 6, 26, 80, "Package Name"},
          {kFormField, 0x22, 8, 12, 86, 26, 204, ""},
          {kFormCaption, 0x01, 8, 12, 236, 26, 322, "Designator Prefix"},
          {kFormField, 0x22, 8, 12, 328, 26, 392, ""},
          {kFormRule, 0x01, 1, 40, 0, 41, 1000, nullptr},
          {kFormCaption, 0x09, 8, 52, 74, 66, 146, "Shape"},
          {kFormField, 0x32, 8, 52, 152, 66, 276, ""},
          {kFormPopUp, 0x20, 700, 51, 282, 67, 301, nullptr},
          {kFormCaption, 0x09, 8, 78, 5, 92, 58, "PN{}"},
          {kFormField, 0x32, 8, 78, 64, 92, 120, ""},
          {kFormPopUp, 0x20, 0, 77, 126, 93, 145, nullptr},
          {kFormCaption, 0x09, 8, 78, 150, 92, 209, "SP{}"},
          {kFormField, 0x32, 8, 78, 215, 92, 271, ""},
          {kFormCaption, 0x09, 8, 78, 287, 92, 337, "HT{}"},
          {kFormField, 0x32, 8, 78, 343, 92, 399, ""},
          {kFormRule, 0x01, 1, 101, 0, 103, 1000, nullptr},
          {kFormCaption, 0x00, 8, 105, 4, 117, 120, "Component Sections"},
          {kFormCaption, 0x00, 8, 105, 140, 117, 254, "Hidden Connections"},
      },
      {},
      {},
      {
          {kFormRule, 0x01, 1, 30, -1, 58, 2000, nullptr},
          {kFormField, 0x22, 8, 8, 88, 22, 176, ""},
          {kFormCaption, 0x01, 8, 8, 40, 22, 82, "Class ID"},
          {kFormCaption, 0x05, 8, 31, 1, 43, 230, "PIN NUMBERS"},
          {kFormCaption, 0x05, 8, 43, 1, 55, 113, "UNPACKAGED"},
          {kFormCaption, 0x05, 8, 43, 117, 55, 230, "PACKAGED"},
      },
      {
          {kFormField, 0x02, 8, 1, 5, 15, 111, ""},
          {kFormField, 0x02, 8, 1, 120, 15, 225, ""},
      },
      {
          {kFormRule, 0x01, 1, 42, -1, 58, 2000, nullptr},
          {kFormField, 0x22, 8, 15, 74, 29, 188, ""},
          {kFormCaption, 0x01, 8, 15, 20, 29, 68, "Net Name"},
          {kFormCaption, 0x05, 8, 43, 1, 55, 230, "PIN NUMBERS"},
      },
      {
          {kFormField, 0x02, 8, 1, 52, 15, 178, ""},
      },
  };
  return kLayouts[layout];
}

// Null stands for a null form or a number out of range. The pointer holds only until an entry is
// inserted, which may move the vector's storage.
const FormEntry* EntryOf(const FieldForm* form, int16_t n) {
  if (!form || n < 1 || n > int16_t(form->entries.size())) return nullptr;
  return &form->entries[size_t(n - 1)];
}

bool HasText(const FormEntry& e) { return e.kind == kFormField || e.kind == kFormCaption; }

}  // namespace

FieldForm* BuildPackageFieldForm(int16_t layout) {
  if (layout != 0 && (layout < 3 || layout > 6)) return nullptr;
  int16_t arial = 0;
  if (!GetFNum("Arial", &arial)) arial = applFont;
  auto* form = new FieldForm;
  for (const LayoutEntry& l : Layout(layout)) {
    FormEntry e{};
    e.kind = l.kind;
    e.flags = l.flags;
    e.rect = Rect{l.top, l.left, l.bottom, l.right};
    // In the table a pop-up's size column carries its menu ID: 700 gives an active button, 0 an
    // inactive one. The entry's own size starts at 0.
    if (l.kind == kFormPopUp) {
      e.menuId = int16_t(l.size);
      e.size = 0;
    } else {
      e.size = l.size;
    }
    if (HasText(e)) {
      e.font = arial;
      e.text = l.text ? l.text : "";
      if (!e.size) e.size = kFormTextSize;
    }
    form->entries.push_back(e);
  }
  return form;
}

void DisposeFieldForm(FieldForm* form) { delete form; }

// A position outside 1 to count + 1 appends. Entries from the position onward go up by one number,
// so numbers kept elsewhere must be adjusted.
void InsertFormEntry(FieldForm* form, const FormEntry& entry, int16_t position) {
  int16_t count = FormEntryCount(form);
  if (position < 1 || position > count + 1) position = int16_t(count + 1);
  form->entries.insert(form->entries.begin() + (position - 1), entry);
}

int16_t FormEntryCount(const FieldForm* form) { return int16_t(form->entries.size()); }

Rect GetFormEntryRect(const FieldForm* form, int16_t n) {
  const FormEntry* e = EntryOf(form, n);
  return e ? e->rect : Rect{};
}

std::string GetFormFieldText(const FieldForm* form, int16_t n) {
  const FormEntry* e = EntryOf(form, n);
  return e ? e->text.substr(0, kMaxFormText) : std::string();
}

void SetFormFieldText(FieldForm* form, int16_t n, const std::string& text) {
  const FormEntry* e = EntryOf(form, n);
  if (!e || !HasText(*e)) return;
  form->entries[size_t(n - 1)].text = text.substr(0, kMaxFormText);
  DrawFormEntry(form, n);
}

// For field 2 of "A\tB\tC" the loop steps past the tab at index 1, start becomes 2, the next tab
// is at 3, and "B" is set. A field that is not there leaves the entry unchanged, but an empty one
// clears it.
void SetFormFieldFromTabField(FieldForm* form, int16_t n, const std::string& text, int field) {
  size_t start = 0;
  for (int i = 1; i < field; ++i) {
    size_t tab = text.find('\t', start);
    if (tab == std::string::npos) return;
    start = tab + 1;
  }
  size_t end = text.find('\t', start);
  SetFormFieldText(form, n, text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

void DrawFormEntry(const FieldForm* form, int16_t n) {
  const FormEntry* e = EntryOf(form, n);
  if (!e || !GetPort()) return;
  Rect r = e->rect;
  PackedColor before = GetBackColorPacked();
  switch (e->kind) {
    case kFormField:
    case kFormCaption: {
      if (e->flags & kFormWhite) BackColorPacked(kWhiteBackground);
      if (e->flags & kFormFramed) {
        // The frame lies 2 pixels outside the text rectangle, and the gap is erased along with the
        // inside.
        Rect frame = r;
        InsetRect(&frame, -2, -2);
        EraseRect(&frame);
        PenSize(1, 1);
        FrameRect(&frame);
      }
      TextFont(e->font);
      TextSize(int16_t(e->size));
      TextFace(0);
      int16_t just = (e->flags & kFormFlushRight) ? teFlushRight : (e->flags & kFormCentred) ? teCenter : teFlushLeft;
      TETextBox(e->text.data(), int32_t(e->text.size()), &r, just, kTETextBoxNoWrap);
      break;
    }
    case kFormRule:
      if (e->size) {
        PenSize(1, 1);
        // A rule one pixel high is a line; a taller one, such as 101 to 103, is drawn as a frame.
        if (r.bottom - r.top == 1) {
          MoveTo(r.left, r.top);
          LineTo(int16_t(r.right - 1), r.top);
        } else {
          FrameRect(&r);
        }
      }
      break;
    case kFormPopUp: {
      Rect frame = r;
      InsetRect(&frame, -1, -1);
      // An inactive pop-up is wiped together with its frame and shadow, in the port's current
      // background, since white is set only further down.
      if (!e->menuId) {
        EraseRect(&frame);
        break;
      }
      if (e->flags & kFormWhite) BackColorPacked(kWhiteBackground);
      EraseRect(&r);
      PenSize(1, 1);
      FrameRect(&frame);
      // The shadow along the right and bottom edges.
      MoveTo(int16_t(r.left + 3), r.bottom);
      LineTo(r.right, r.bottom);
      LineTo(r.right, int16_t(r.top + 3));
      if (!(e->flags & kFormCentred)) {
        // The arrow is four rows, each a pixel shorter at both ends: with right 301 and top 51
        // they go from 284 to 291 at height 57, down to 287 to 288 at height 60.
        int16_t h = int16_t(r.right - 17), v = int16_t(r.top + 6);
        for (int16_t i = 0; i < 4; ++i) {
          MoveTo(int16_t(h + i), int16_t(v + i));
          LineTo(int16_t(h + 7 - i), int16_t(v + i));
        }
      }
      break;
    }
    default:
      break;
  }
  BackColorPacked(before);
}

void DrawFormEntries(const FieldForm* form, const Rect& area) {
  for (int16_t n = 1; n <= FormEntryCount(form); ++n) {
    Rect r = GetFormEntryRect(form, n);
    // Grown by 2 pixels because a framed field draws that far outside its rectangle.
    InsetRect(&r, -2, -2);
    Rect common;
    if (SectRect(&r, &area, &common)) DrawFormEntry(form, n);
  }
}

int16_t FormEntryAtPoint(const FieldForm* form, Point where) {
  for (int16_t n = 1; n <= FormEntryCount(form); ++n) {
    const FormEntry* e = EntryOf(form, n);
    if (e->flags & kFormNotClickable) continue;
    if (PtInRect(where, &e->rect)) return n;
  }
  return 0;
}

int16_t NextEditableField(const FieldForm* form, int16_t n) {
  int16_t count = FormEntryCount(form);
  for (int16_t step = 1; step <= count; ++step) {
    // Wraps from the last entry to the first: among 18 entries, a step of 4 from entry 15 gives 18
    // % 18 + 1 = 1. The last step comes back to n itself, so a lone field is its own successor.
    int16_t i = int16_t((n - 1 + step) % count + 1);
    if (i >= 1 && EntryOf(form, i)->kind == kFormField) return i;
  }
  return 0;
}

void AttachEditToField(TEHandle edit, const FieldForm* form, GrafPtr port, int16_t n) {
  const FormEntry* e = EntryOf(form, n);
  if (!e || e->kind != kFormField) return;
  bool active = TEIsActive(edit);
  // The edit record is inactive while its port, style, rectangles and text change, and active
  // again afterwards only if it was before.
  if (active) TEDeactivate(edit);
  TESetPort(port, edit);
  TESetTextStyle(e->font, int16_t(e->size), 0, edit);
  Rect view = e->rect, dest = e->rect;
  // A scrolling field gets a destination twice as wide as its view: 152 to 276 gives a right edge
  // of 152 + 248 = 400.
  if (e->flags & kFormScrolls) dest.right = int16_t(dest.left + 2 * (dest.right - dest.left));
  TESetRects(&dest, &view, edit);
  TEAutoView((e->flags & kFormScrolls) != 0, edit);
  TESetText(e->text.data(), int32_t(e->text.size()), edit);
  if (active) TEActivate(edit);
}

void StoreEditText(TEHandle edit, FieldForm* form, int16_t n) {
  const FormEntry* e = EntryOf(form, n);
  if (!e || e->kind != kFormField) return;
  form->entries[size_t(n - 1)].text = TEGetText(edit).substr(0, kMaxFormText);
}

bool PasteScrapIntoField(TEHandle edit, const std::function<bool(uint8_t)>& accepted, int32_t limit) {
  std::string text = TEGetScrapText().substr(0, 60);
  std::string kept;
  for (char c : text) {
    // The cast keeps characters above 127 from turning negative and being taken for control
    // characters.
    if (uint8_t(c) < 32 || !accepted(uint8_t(c))) break;
    kept += c;
  }
  int32_t start = 0, end = 0;
  TEGetSelection(edit, &start, &end);
  // The selection will be replaced, so its length counts as free: limit 10, length 8 and 3
  // selected leave 5. Text already over the limit can make this negative, which is taken as 0
  // below.
  int32_t room = limit - (TEGetTextLength(edit) - (end - start));
  kept = kept.substr(0, size_t(std::max<int32_t>(0, room)));
  // Returning before TEDelete keeps the selection when there is nothing to put in its place.
  if (kept.empty()) return false;
  TEDelete(edit);
  TEInsert(kept.data(), int32_t(kept.size()), edit);
  return true;
}

}  // namespace packager
