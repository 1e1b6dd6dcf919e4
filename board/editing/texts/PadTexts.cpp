/*
 * Keeps the number text and the name text of each pad as records in a linked list, matched by
 * object number and pin index. A window kind is first resolved to a TextOwner, and the list,
 * string pool, style and layer set found there are what the other functions work on. The pin
 * dialog reads a pad's texts, takes them off the screen and passes its answer to AddPadNumberText,
 * which stores both records through SetPadText before it measures, places and draws them. Two
 * global offset tables steer the placement.
 */
#include "board/editing/texts/PadTexts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/texts/NameStrings.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/draw/QuickDraw.h"

int16_t gPadNumberCounter = 0;
Str255 gPadNumberPrefix = {0};

namespace {

// Points are written {v, h}: the last entry, {-10, -5}, puts a text's top-right corner 10 above
// and 5 to the left of the pad's top-left corner.
constexpr Point kStartPinNumberOffsets[4] = {{5, -20}, {35, -5}, {5, 35}, {-10, -5}};
constexpr Point kStartPinNameOffsets[4] = {{5, 35}, {-25, 5}, {5, -30}, {0, 0}};
// New pad texts take the fourth entry, a moved one is remembered in the second.
constexpr int kNewTextEntry = 3;
constexpr int kRememberedEntry = 1;

// A pinNode below 0 holds a text type instead of a pin index, so such texts must not match even
// when pinIndex is negative.
bool IsPadText(const TextRecord* t, int16_t objectNumber, int16_t pinIndex) {
  return t->stored.pinNode >= 0 && t->stored.pinNode == pinIndex && t->stored.objectIndex == objectNumber;
}

bool IsEmpty(ConstStringPtr s) { return !s || s[0] == 0; }

// The text drawn in its layer's colour in the owner's window, when the
// owner is the design and the layer is visible.
void DrawShownText(const TextOwner& owner, TextRecord* text) {
  DesignRecord* design = gCurrentDesign;
  if (!owner.isDesign || !design || !design->window) return;
  if (!IsLayerInMask(text->stored.layer, design->visibleLayers)) return;
  FocusDesignWindow();
  GetLayerDrawStyle(text->stored.layer, &gLayerDrawStyle, &design->layerDisplayTable, false);
  const PackedColor fore = GetForeColorPacked();
  ForeColorPacked(PackedColor(gLayerDrawStyle.colour));
  DrawTextRecord(text, owner.pool, 1);
  ForeColorPacked(fore);
}

// A new pad text: its top-right corner at the pad's top-left corner plus the
// offset.
void PlaceNewPadText(TextRecord* text, const Rect& pad, Point offset) {
  // Only the size of the present bounds is used, so the text must be measured first. With the pad
  // at left 100, top 50, offset {-10, -5} and a text 30 by 12, the result is top 40, left 65,
  // bottom 52, right 95.
  const int16_t width = int16_t(text->stored.bounds.right - text->stored.bounds.left);
  const int16_t height = int16_t(text->stored.bounds.bottom - text->stored.bounds.top);
  const int16_t right = int16_t(pad.left + offset.h), top = int16_t(pad.top + offset.v);
  text->stored.bounds = Rect{top, int16_t(right - width), int16_t(top + height), right};
}

void SetTextString(TextRecord* text, StringPool pool, ConstStringPtr string) {
  Str255 copy;
  PStrCopy(copy, string);
  InternTextString(copy, text, pool);
}

}  // namespace

Point gPinNumberTextOffsets[4] = {kStartPinNumberOffsets[0], kStartPinNumberOffsets[1], kStartPinNumberOffsets[2],
                                  kStartPinNumberOffsets[3]};
Point gPinNameTextOffsets[4] = {kStartPinNameOffsets[0], kStartPinNameOffsets[1], kStartPinNameOffsets[2],
                                kStartPinNameOffsets[3]};

void InitPadTextPlacement() {
  // This also drops the offset that RememberPadTextOffset left in the second entry.
  std::copy(std::begin(kStartPinNumberOffsets), std::end(kStartPinNumberOffsets), gPinNumberTextOffsets);
  std::copy(std::begin(kStartPinNameOffsets), std::end(kStartPinNameOffsets), gPinNameTextOffsets);
}

bool GetTextOwner(int16_t windowKind, TextOwner* owner) {
  if (!owner) return false;
  *owner = TextOwner{};
  if (windowKind != kDesignWindowKind) return gTextOwners.Run(windowKind, owner);
  // The owner gets pointers into the design record itself, so list changes made through it reach
  // the design at once. It must not be kept beyond the design's life.
  DesignRecord* design = gCurrentDesign;
  if (!design) return false;
  owner->head = &design->textListHead;
  owner->tail = &design->textListTail;
  owner->pool = design->labelPool;
  owner->styles = design->textStyles;
  owner->style = design->defaultStyle;
  owner->layerSet = design->textLayerSet;
  owner->visibleLayers = design->visibleLayers;
  owner->isDesign = true;
  return true;
}

// ---- Pad texts -------------------------------------------------------------------------------

void SetPadText(ConstStringPtr string, bool isPinName, bool shown, bool* exists, const TextRecord& templ,
                const TextOwner& owner, TextRecord** text) {
  TextRecord model = templ;
  *exists = *text != nullptr;
  if (*text) {
    // An existing text keeps just its flags, bounds and layer; object number and pin index come
    // from the template. The two flag calls below then override the copied bits.
    std::memcpy(model.stored.flags, (*text)->stored.flags, 2);
    model.stored.bounds = (*text)->stored.bounds;
    model.stored.layer = (*text)->stored.layer;
  }
  SetTextFlag(&model, kTextNodeAttrib, !isPinName);
  SetTextFlag(&model, kTextNotVisible, !shown);
  if (*text && IsEmpty(string)) {
    DeleteTextRecord(*text, owner.head, owner.tail);
    *text = nullptr;
    return;
  }
  // With no record and an empty string nothing is made, and the next line leaves *text null.
  if (!*text && !IsEmpty(string)) *text = NewTextRecord(owner.head, owner.tail);
  if (!*text) return;
  TextRecord* t = *text;
  // The link is held over the assignment, so the record keeps its place in the list.
  TextRecord* next = t->next;
  t->stored = model.stored;
  t->next = next;
  SetTextStyle(t, owner.style, 7, owner.styles);
  SetTextString(t, owner.pool, string);
}

void AddPadNumberText(const DesignElement* element, int16_t pinIndex, TextRecord* numberText, TextRecord* nameText,
                      ConstStringPtr number, ConstStringPtr name, uint8_t showNumber, uint8_t showName,
                      int16_t objectNumber, int16_t windowKind) {
  TextOwner owner;
  if (!element || !GetTextOwner(windowKind, &owner)) return;
  if (owner.isDesign) FocusDesignWindow();
  TextRecord templ;
  InitTextRecord(&templ);
  templ.stored.objectIndex = objectNumber;
  templ.stored.pinNode = pinIndex;
  templ.stored.bounds = kEmptyBounds;
  templ.style = owner.style;
  bool nameExisted = false, numberExisted = false;
  // The two text pointers are this function's own copies. A record deleted or added here is not
  // reported back, so a caller has to look its texts up again.
  SetPadText(name, true, showName != 0, &nameExisted, templ, owner, &nameText);
  SetPadText(number, false, showNumber != 0, &numberExisted, templ, owner, &numberText);
  struct Placed {
    TextRecord* text;
    bool existed;
    Point offset;
    bool shown;
  };
  const Placed placed[2] = {{nameText, nameExisted, gPinNameTextOffsets[kNewTextEntry], showName != 0},
                            {numberText, numberExisted, gPinNumberTextOffsets[kNewTextEntry], showNumber != 0}};
  for (const Placed& p : placed) {
    if (!p.text) continue;
    // The old corner is read before the text is measured anew, and the measured box is then
    // shifted by it. A box of 0, 0, 12, 36 with old corner (40, 65) becomes 40, 65, 52, 101, so a
    // longer string grows from the same corner.
    const Point topLeft{p.text->stored.bounds.top, p.text->stored.bounds.left};
    ComputeTextBounds(p.text, owner.pool);
    if (p.existed)
      OffsetRect(&p.text->stored.bounds, topLeft.h, topLeft.v);
    else
      PlaceNewPadText(p.text, element->bounds, p.offset);
    // Layers 1 to 32 are bits 0 to 31; a layer of 0 counts as 1 and 40 as 32, without changing the
    // record. Bits are added here but not cleared when a text is deleted.
    if (owner.layerSet) BitSet(owner.layerSet, std::clamp<int16_t>(p.text->stored.layer, 1, 32) - 1);
    if (p.shown) DrawShownText(owner, p.text);
  }
}

TextRecord* MakePinNumberText(const TextOwner& owner, int16_t objectNumber, const DesignElement* element) {
  if (!element) return nullptr;
  TextRecord* text = NewTextRecord(owner.head, owner.tail);
  if (!text) return nullptr;
  text->stored.objectIndex = objectNumber;
  text->stored.pinNode = element->pinIndex;
  SetTextFlag(text, kTextNodeAttrib, true);
  SetTextFlag(text, kTextNotVisible, true);
  // Style and string must be set before measuring, and measuring must come before placing, which
  // relies on the measured width and height.
  SetTextStyle(text, owner.style, 7, owner.styles);
  Str255 digits;
  NumToString(element->pinIndex, digits);
  SetTextString(text, owner.pool, digits);
  ComputeTextBounds(text, owner.pool);
  PlaceNewPadText(text, element->bounds, gPinNumberTextOffsets[kNewTextEntry]);
  return text;
}

bool RepairPinNumberText(Handle object, int32_t elementIndex, int16_t windowKind) {
  TextOwner owner;
  if (!IsValidHandle(object) || !GetTextOwner(windowKind, &owner)) return false;
  DesignObject* o = HandleAs<DesignObject>(object);
  // Element indices count from 1, so the last valid one equals elementCount.
  if (elementIndex < 1 || elementIndex > o->elementCount || !IsValidHandle(o->elements)) return false;
  const int16_t objectNumber = o->number;
  // Both handles are resolved again at each use, because a call that allocates can move their
  // blocks and leave a kept reference dangling.
  auto element = [&]() -> DesignElement& {
    return HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements)[elementIndex - 1];
  };
  TextRecord* number = FindPadText(*owner.head, objectNumber, element().pinIndex, true);
  bool added = false;
  PinAttributes answers{};
  answers.object = object;
  answers.windowKind = windowKind;
  if (number) {
    GetTextString(number, owner.pool, answers.number);
    answers.showNumber = TextFlag(number, kTextNotVisible) ? 0 : 1;
    // A shown text is hidden while the dialog is up; showNumber remembers that it has to come
    // back.
    if (answers.showNumber) SetTextShown(false, true, number, owner.pool);
  } else {
    ShowErrorAlert(
        std::string_view("The original pin number record is missing. A new one has been added to correct this "
                         "problem."));
    // The index is assigned before the copy is taken, so the new text carries it. The name lookup
    // further down then uses it as well.
    if (element().pinIndex == 0) element().pinIndex = NextFreePinIndex(object);
    const DesignElement pad = element();
    number = MakePinNumberText(owner, objectNumber, &pad);
    // The record added stays, whatever the dialog answers.
    added = number != nullptr;
    if (owner.isDesign) MarkDesignChanged();
    if (number) GetTextString(number, owner.pool, answers.number);
  }
  TextRecord* name = FindPadText(*owner.head, objectNumber, element().pinIndex, false);
  if (name) {
    GetTextString(name, owner.pool, answers.name);
    answers.showName = TextFlag(name, kTextNotVisible) ? 0 : 1;
    if (answers.showName) SetTextShown(false, true, name, owner.pool);
  }
  // The dialog writes into answers, so the show flags from before are needed to undo the hiding
  // after a cancel.
  const PinAttributes before = answers;
  if (gBoardEditingHooks.editPinAttributes(&answers)) {
    const DesignElement pad = element();
    AddPadNumberText(&pad, pad.pinIndex, number, name, answers.number, answers.name, answers.showNumber,
                     answers.showName, objectNumber, windowKind);
    if (owner.isDesign) MarkDesignChanged();
    return true;
  }
  // A number text added above stays hidden after a cancel, since its showNumber was still 0.
  if (number && before.showNumber) SetTextShown(true, true, number, owner.pool);
  if (name && before.showName) SetTextShown(true, true, name, owner.pool);
  return added;
}

int16_t NextFreePinIndex(Handle object) {
  if (!IsValidHandle(object)) return 1;
  const DesignObject* o = HandleAs<DesignObject>(object);
  // The count is capped by what the handle really holds, so a count that is too high cannot lead
  // the scan past the block.
  const int32_t count =
      IsValidHandle(o->elements) ? std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize) : 0;
  const DesignElement* elements = count > 0 ? HandleAs<DesignElement>(o->elements) : nullptr;
  // Each hit raises n and restarts the scan, as the elements are in no fixed order. Pins 1, 3, 2
  // take n through 2 and 3 to the result 4; pins 2 and 3 alone give 1.
  int16_t n = 1;
  for (int32_t e = 0; e < count;) {
    if (IsElementLayered(elements[e].kind) && elements[e].pinIndex == n) {
      ++n;
      e = 0;
      continue;
    }
    ++e;
  }
  return n;
}

TextRecord* FindPadText(TextRecord* texts, int16_t objectNumber, int16_t pinIndex, bool number) {
  for (TextRecord* t = texts; t; t = t->next)
    if (IsPadText(t, objectNumber, pinIndex) && TextFlag(t, kTextNodeAttrib) == number) return t;
  return nullptr;
}

namespace {

uint8_t PadTextString(TextRecord* texts, StringPool pool, int16_t objectNumber, int16_t pinIndex, bool number,
                      unsigned char* string) {
  string[0] = 0;
  TextRecord* t = FindPadText(texts, objectNumber, pinIndex, number);
  if (!t) return 0;
  GetTextString(t, pool, string);
  return 1;
}

}  // namespace

uint8_t FindNodeText(TextRecord* texts, StringPool pool, int16_t objectNumber, int16_t pinIndex,
                     unsigned char* string) {
  return PadTextString(texts, pool, objectNumber, pinIndex, true, string);
}

uint8_t FindNodeLabel(TextRecord* texts, StringPool pool, int16_t objectNumber, int16_t pinIndex,
                      unsigned char* string) {
  return PadTextString(texts, pool, objectNumber, pinIndex, false, string);
}

int16_t ValidatePinName(Handle object, ConstStringPtr name) {
  Str255 wanted;
  PStrCopy(wanted, name);
  TrimBlanks(wanted);
  // The wanted name and the stored ones get the same treatment, so " a12 " collides with "A12". A
  // blank inside a name remains and makes it illegal.
  UpperCaseName(wanted);
  if (wanted[0] == 0) return kPinNameIllegal;
  for (int32_t i = 1; i <= wanted[0]; ++i)
    if (!std::isalnum(wanted[i])) return kPinNameIllegal;
  TextOwner owner;
  int16_t number = 0;
  if (IsValidHandle(object)) {
    number = HandleAs<DesignObject>(object)->number;
    // Without an owner there are no texts to compare with, so the name passes.
    if (!GetTextOwner(kDesignWindowKind, &owner)) return kPinNameAccepted;
  } else if (!GetTextOwner(kFootprintWindowKind, &owner)) {
    return kPinNameAccepted;
  }
  for (TextRecord* t = *owner.head; t; t = t->next) {
    // Number texts and name texts both take part; texts of a negative pinNode belong to no pad.
    if (t->stored.objectIndex != number || t->stored.pinNode < 0) continue;
    Str255 other;
    GetTextString(t, owner.pool, other);
    TrimBlanks(other);
    UpperCaseName(other);
    if (PStrEqual(other, wanted)) return kPinNameInUse;
  }
  return kPinNameAccepted;
}

void RememberPadTextOffset(const TextRecord* text) {
  TextOwner owner;
  if (!text || !GetTextOwner(kFootprintWindowKind, &owner) || !IsValidHandle(owner.elements)) return;
  const auto* elements = HandleAs<DesignElement>(owner.elements);
  const int32_t count = std::min<int32_t>(owner.elementCount, GetHandleSize(owner.elements) / kElementSize);
  for (int32_t e = 0; e < count; ++e) {
    const DesignElement& pad = elements[e];
    const bool padKind = IsElementLayered(pad.kind);
    if (!padKind || pad.pinIndex != text->stored.pinNode) continue;
    // With the pad's point at v 100, h 200 and the text's bottom at 110 and right at 190, the
    // offset is {10, -10}. The first layered element with the text's pin index decides.
    const Point offset{int16_t(text->stored.bounds.bottom - pad.point.v),
                       int16_t(text->stored.bounds.right - pad.point.h)};
    if (TextFlag(text, kTextNodeAttrib))
      gPinNumberTextOffsets[kRememberedEntry] = offset;
    else
      gPinNameTextOffsets[kRememberedEntry] = offset;
    return;
  }
}

// ---- Showing and hiding -----------------------------------------------------------------------

void SetTextShown(bool show, bool draw, TextRecord* text, StringPool pool) {
  if (!text) return;
  // The flag changes even if nothing is drawn, and it has to change before the drawing, which
  // depends on it.
  SetTextFlag(text, kTextNotVisible, !show);
  if (!draw) return;
  DesignRecord* design = gCurrentDesign;
  if (!design || !design->window || !IsLayerInMask(text->stored.layer, design->visibleLayers)) return;
  FocusDesignWindow();
  // A hidden text draws in the background colour of its layer style.
  GetLayerDrawStyle(text->stored.layer, &gLayerDrawStyle, &design->layerDisplayTable, false);
  const PackedColor fore = GetForeColorPacked();
  ForeColorPacked(PackedColor(gLayerDrawStyle.colour));
  DrawTextRecord(text, pool, 1);
  ForeColorPacked(fore);
}

// ---- Reference texts ----------------------------------------------------------------------------

// ---- Editing a text's string --------------------------------------------------------------------

int16_t TextStringLimit(const TextRecord* text) {
  // One field serves two uses: from 0 up it is a pin index, below 0 a text type. A limit of 0
  // marks a type that EditTextString refuses.
  const int16_t type = text->stored.pinNode;
  if (type >= 0) return 17;
  switch (type) {
    case kTextRefDes:
      return TextFlag(text, kTextNodeAttrib) ? 250 : 17;
    case kTextFreeDrawing:
      return 250;
    case kTextAttribute:
    case kTextObjectName:
      return 17;
    default:
      return 0;
  }
}

uint8_t EditTextString(TextRecord* text, StringPool pool) {
  if (!text) return 0;
  const int16_t limit = TextStringLimit(text);
  if (limit == 0) return 0;
  Str255 string;
  GetTextString(text, pool, string);
  LimitStringLength(string, limit);
  Str255 before;
  // The comparison copy is taken after the cut, so the cut alone is no change: a stored string of
  // 20 characters that the user leaves as shown, cut to 17, stays stored with 20.
  PStrCopy(before, string);
  int16_t layer = text->stored.layer;
  if (!gBoardEditingHooks.editLabelText(string, limit, text->stored.pinNode == kTextObjectName, &layer)) return 0;
  LimitStringLength(string, limit);
  // A layer outside 1 to 32 from the dialog is ignored, while the string is still taken.
  const bool layerChanged = layer != text->stored.layer && layer >= 1 && layer <= 32;
  if (layerChanged) text->stored.layer = layer;
  if (PStrEqual(before, string)) return layerChanged ? 1 : 0;
  SetTextString(text, pool, string);
  RecomputeTextBounds(text, pool);
  return 1;
}

uint32_t RebuildEditorTextLayerSet() {
  TextOwner owner;
  if (!GetTextOwner(kFootprintWindowKind, &owner)) return 0;
  uint32_t set = 0;
  for (TextRecord* t = *owner.head; t; t = t->next) {
    // The records themselves are corrected along the way: texts on layers 1, 3 and 40 end up on 1,
    // 3 and 1, and the set holds layers 1 and 3.
    if (t->stored.layer < 1 || t->stored.layer > 32) t->stored.layer = 1;
    set |= LayerBit(t->stored.layer);
  }
  if (owner.layerSet) StoreLayerSet(owner.layerSet, set);
  return set;
}
