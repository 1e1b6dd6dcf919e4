// Field forms: the package window's and the row windows' fields, captions,
// rules and pop-up buttons, built from a fixed table of layouts, drawn by the
// program and edited through one text-edit record moved from field to field.
//
//   FieldForm* form = BuildPackageFieldForm(kPackageFormLayout);
//   SetFormFieldText(form, 2, "DIP14");
//   int16_t hit = FormEntryAtPoint(form, where);      // 0: none
//   AttachEditToField(edit, form, port, NextEditableField(form, hit));
//   ...
//   DisposeFieldForm(form);
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/ui/TextEdit.h"

namespace packager {

enum FormEntryKind : uint8_t {
  kFormField = 0,
  kFormCaption = 1,
  kFormRule = 2,
  kFormPopUp = 4,
};

enum : uint8_t {
  kFormNotClickable = 0x01,
  kFormFramed = 0x02,
  kFormCentred = 0x04,  // pop-ups: no arrow
  kFormFlushRight = 0x08,
  kFormScrolls = 0x10,
  kFormWhite = 0x20,
};

enum FormLayout : int16_t {
  kPackageFormLayout = 0,
  kSectionHeadLayout = 3,
  kPairRowLayout = 4,
  kConnectionHeadLayout = 5,
  kPinRowLayout = 6,
};

struct FormEntry {
  uint8_t kind;
  uint8_t flags;
  uint16_t size;  // fields and captions: font size; rules: pen size; pop-ups: marked item
  Rect rect;
  int16_t font;      // fields and captions
  std::string text;  // fields and captions, at most 255 characters
  int16_t menuId;    // pop-ups: 0 for an inactive one
};

struct FieldForm {
  std::vector<FormEntry> entries;  // entry n is entries[n - 1]
};

constexpr int kMaxFormText = 255;

// A new form of layout 0, 3, 4, 5 or 6; none for any other.
FieldForm* BuildPackageFieldForm(int16_t layout);
void DisposeFieldForm(FieldForm* form);
void InsertFormEntry(FieldForm* form, const FormEntry& entry, int16_t position);
int16_t FormEntryCount(const FieldForm* form);
Rect GetFormEntryRect(const FieldForm* form, int16_t n);
std::string GetFormFieldText(const FieldForm* form, int16_t n);
void SetFormFieldText(FieldForm* form, int16_t n, const std::string& text);
// Entry n's text becomes TAB field `field` of the text, when it is there.
void SetFormFieldFromTabField(FieldForm* form, int16_t n, const std::string& text, int field);
void DrawFormEntry(const FieldForm* form, int16_t n);
void DrawFormEntries(const FieldForm* form, const Rect& area);
// The first clickable entry whose rectangle holds the point; 0 when none.
int16_t FormEntryAtPoint(const FieldForm* form, Point where);
// The next text field after n, wrapping round to the first.
int16_t NextEditableField(const FieldForm* form, int16_t n);
// Moves the edit record onto text field n of the form drawn in the port.
void AttachEditToField(TEHandle edit, const FieldForm* form, GrafPtr port, int16_t n);
// Entry n's text becomes the edit record's.
void StoreEditText(TEHandle edit, FieldForm* form, int16_t n);

// Paste into a field: the kit's text scrap, at most its first 60 characters,
// cut at the first control character or character the field refuses, then
// shortened to the room `limit` leaves; what is left replaces the edit
// record's selection. False when nothing was left to paste.
bool PasteScrapIntoField(TEHandle edit, const std::function<bool(uint8_t)>& accepted, int32_t limit);

}  // namespace packager
