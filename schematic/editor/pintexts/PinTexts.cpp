/*
 * Edits the texts that belong to pins and to their owner, which is a placed component or, when
 * context.component is null, the symbol being edited. A pin text carries its pin's number as its
 * kind, and the free flag separates the number text from the label. The dialog commands find the
 * texts, copy them into a record and hide them while the dialog runs; cancelling restores their
 * visibility, confirming stores the strings first and sets visibility last. New texts start hidden
 * for that reason. Restyling works on the selected texts and keeps their anchors in place.
 */
#include "schematic/editor/pintexts/PinTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Events.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "suite/settings/PreferencesFile.h"

namespace {

// Offsets from the pin's connection point for directions 1 to 4, vertical first: {1, -14} puts the
// text's corner 1 below the connection and 14 to its left.
constexpr Point kNumberDefaults[4] = {{1, -14}, {19, 1}, {1, 17}, {-17, 1}};
constexpr Point kLabelDefaults[4] = {{7, -18}, {22, 8}, {7, 22}, {-18, 8}};
constexpr uint16_t kRotationFlags = kTextFlagRotated90 | kTextFlagRotated180 | kTextFlagRotated270;

enum Corner { kBottomLeft, kBottomRight, kTopRight };

// The corner of a pin text that sits at its offset, by direction 1-4.
Corner PinTextCorner(int16_t direction, bool isNumber) {
  static constexpr Corner kNumber[4] = {kBottomLeft, kBottomRight, kBottomRight, kTopRight};
  static constexpr Corner kLabel[4] = {kBottomRight, kTopRight, kBottomLeft, kBottomRight};
  const int index = std::clamp<int>(direction, 1, 4) - 1;
  return isNumber ? kNumber[index] : kLabel[index];
}

// Reads back the corner that PlaceSymbolPinText builds a rectangle from; the two must agree for a
// measured offset to reproduce a position.
Point CornerOf(const Rect& r, Corner corner) {
  switch (corner) {
    case kBottomLeft:
      return Point{r.bottom, r.left};
    case kBottomRight:
      return Point{r.bottom, r.right};
    default:
      return Point{r.top, r.right};
  }
}

bool IsHidden(const SheetText* t) { return (TextFlagsWord(t) & kTextFlagHidden) != 0; }

void SetHidden(SheetText* t, bool hidden) {
  const uint16_t flags = TextFlagsWord(t);
  SetTextFlagsWord(t, hidden ? uint16_t(flags | kTextFlagHidden) : uint16_t(flags & ~kTextFlagHidden));
}

void Redraw(const PinTextContext& c, const SheetText* t) {
  if (c.invalidate && t) c.invalidate(t->stored.bounds);
}

// Hiding takes a selected text's selection away first.
void SetVisible(const PinTextContext& c, SheetText* t, bool visible) {
  // Null texts and texts already in the wanted state are left alone, so callers can pass empty
  // slots and a repeated call causes no redraw. SetHidden reads the flags afresh, after
  // deselectText may have changed them.
  if (!t || IsHidden(t) == !visible) return;
  if (!visible && (TextFlagsWord(t) & kTextFlagSelected) && c.deselectText) c.deselectText(t);
  SetHidden(t, !visible);
  Redraw(c, t);
}

void DeleteText(const PinTextContext& c, SheetText* t) {
  if (!t) return;
  if ((TextFlagsWord(t) & kTextFlagSelected) && c.deselectText) c.deselectText(t);
  // The area is invalidated before the deletion because the bounds go with the text. The pointer
  // is dead afterwards, so callers replace theirs with null.
  Redraw(c, t);
  DeleteSheetText(t, c.firstText, c.lastText);
}

// A new hidden text of the owner in the current style; none when memory is short.
SheetText* NewOwnedText(const PinTextContext& c, int16_t kind, uint16_t flags) {
  TextStyle* style = InternTextStyle(c.currentStyle ? c.currentStyle : DefaultTextStyle(), c.styles);
  SheetText* t = style ? NewSheetText(c.firstText, c.lastText) : nullptr;
  if (!t) return nullptr;
  t->style = style;
  SetSheetTextKind(t, kind);
  SetSheetTextOwnerId(t, c.ownerId);
  // The text has no string or place yet. Staying hidden keeps it from being shown half made, and
  // SetVisible or SetHidden reveals it once both are set.
  SetTextFlagsWord(t, uint16_t(flags | kTextFlagHidden));
  return t;
}

bool PinNumberCharactersOk(const std::string& s) {
  if (s.empty()) return false;
  // Letters and digits pass, so "A12" is accepted and "A-1" is not. The cast matters because
  // isalnum is undefined for negative char values.
  return std::all_of(s.begin(), s.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; });
}

SheetElement* FindPinElement(SheetElement* first, int16_t pinNumber) {
  for (SheetElement* e = first; e; e = e->next)
    if (e->head.kind == kElementNode && SheetElementData(e)[kNodePinNumber] == pinNumber) return e;
  return nullptr;
}

// The owner's attribute texts the item dialog edits.
enum OwnerSlot { kRefDesSlot, kValueSlot, kUserSlot, kNameSlot, kSpiceSlot, kInterfaceSlot, kOwnerSlots };
struct OwnerTexts {
  SheetText* slot[kOwnerSlots] = {};
};

OwnerTexts FindOwnerTexts(const PinTextContext& c) {
  OwnerTexts found;
  for (SheetText* t = *c.firstText; t; t = t->next) {
    if (t->stored.ownerId != c.ownerId) continue;
    const uint16_t flags = TextFlagsWord(t);
    SheetText** slot = nullptr;
    switch (t->stored.textKind) {
      case kTextRefDes:
        // The free flag is excluded because MakeFreeSymbolText gives ownerless texts this same
        // kind; they must not be taken for the component's own text.
        if (c.component && !(flags & kTextFlagFree)) slot = &found.slot[kRefDesSlot];
        break;
      case kTextValue:
        slot = (flags & kTextFlagAttribute) ? &found.slot[kUserSlot] : &found.slot[kValueSlot];
        break;
      case kTextName:
        if (c.component) slot = &found.slot[kNameSlot];
        break;
      case kTextSpice:
        slot = &found.slot[kSpiceSlot];
        break;
      case kTextInterface:
        slot = &found.slot[kInterfaceSlot];
        break;
      default:
        break;
    }
    // The first match in list order fills the slot, and later duplicates are neither shown nor
    // edited.
    if (slot && !*slot) *slot = t;
  }
  return found;
}

// What new texts of the owner are placed below: the component's extent (its
// bounds, or the pins of a part drawn by its pins alone), or the union of the
// edited symbol's elements.
Rect OwnerBounds(const PinTextContext& c) {
  if (c.component) return ComponentExtent(c.component);
  Rect bounds = kEmptySheetRect;
  for (const SheetElement* e = c.firstElement; e; e = e->next) {
    const Rect& b = e->head.bounds;
    bounds = Rect{std::min(bounds.top, b.top), std::min(bounds.left, b.left), std::max(bounds.bottom, b.bottom),
                  std::max(bounds.right, b.right)};
  }
  return bounds;
}

// Moves the text so that its rectangle's top left is at the point.
void MoveTextTo(SheetText* t, int16_t top, int16_t left) {
  OffsetRect(&t->stored.bounds, int16_t(left - t->stored.bounds.left), int16_t(top - t->stored.bounds.top));
}

// An attribute text: updated, deleted when empty and not kept, or made.
// placeNew puts a new text in its place. Gives the text (none when deleted).
SheetText* StoreOwnerText(const PinTextContext& c, SheetText* t, const std::string& string, int16_t kind,
                          uint16_t flags, bool keepEmpty, const std::function<void(SheetText*)>& placeNew) {
  // keepEmpty protects an existing text from deletion when its string becomes empty. It does not
  // create one: without a text, an empty string gives null below in either case.
  if (string.empty() && !keepEmpty) {
    DeleteText(c, t);
    return nullptr;
  }
  if (t) {
    Redraw(c, t);
    SetSheetTextString(t, c.namePool, string);
    return t;
  }
  if (string.empty()) return nullptr;
  t = NewOwnedText(c, kind, flags);
  if (!t) return nullptr;
  // The string is set before placement because placeBelow uses the height of the text's bounds.
  SetSheetTextString(t, c.namePool, string);
  if (placeNew) placeNew(t);
  return t;
}

}  // namespace

// ---- Pins ----------------------------------------------------------------------------------

int16_t SymbolPinDirection(const SheetElement* pin) {
  // Measures from the connection, points[0], to points[1]: 1 is left, 2 down, 3 right, 4 up. From
  // h 50 to h 30 on one level dh is -20, which gives 1. Equal distances count as horizontal, and a
  // pin of no length gives 3.
  const int dh = pin->head.points[1].h - pin->head.points[0].h;
  const int dv = pin->head.points[1].v - pin->head.points[0].v;
  if (std::abs(dh) >= std::abs(dv)) return dh < 0 ? 1 : 3;
  return dv > 0 ? 2 : 4;
}

SheetText* FindPinText(const PinTextContext& context, int16_t pinNumber, bool numberText) {
  for (SheetText* t = *context.firstText; t; t = t->next)
    if (t->stored.textKind == pinNumber && t->stored.ownerId == context.ownerId &&
        ((TextFlagsWord(t) & kTextFlagFree) != 0) == numberText)
      return t;
  return nullptr;
}

PinNumberCheck FindSymbolPinConflict(const PinTextContext& context, int16_t pinNumber, std::string_view candidate) {
  const std::string wanted = NormalizedSchematicName(candidate);
  if (!PinNumberCharactersOk(wanted)) return kPinNumberIllegal;
  for (const SheetText* t = *context.firstText; t; t = t->next) {
    // A pin's own number is passed over, so keeping it is no conflict. Callers pass 0 to leave no
    // pin out, since kinds of 0 and below are skipped anyway.
    if (t->stored.textKind <= 0 || t->stored.textKind == pinNumber || t->stored.ownerId != context.ownerId) continue;
    if (!(TextFlagsWord(t) & kTextFlagFree)) continue;
    if (NormalizedSchematicName(SheetTextString(t, context.namePool)) == wanted) return kPinNumberInUse;
  }
  return kPinNumberFree;
}

std::string NextFreeSymbolPinNumber(const PinTextContext& context) {
  // Every number text but one can stand in the way, so this ends by then.
  for (int32_t n = 1;; ++n) {
    // Gaps are filled first: with 1, 2 and 4 taken the result is 3. Each candidate walks the whole
    // text list once.
    std::string candidate = std::to_string(n);
    if (FindSymbolPinConflict(context, 0, candidate) == kPinNumberFree) return candidate;
  }
}

Point PinTextOffsetFor(int16_t direction, bool isNumber) {
  const int index = std::clamp<int>(direction, 1, 4) - 1;
  if (gSchematicPrefs) {
    // The record keeps each offset vertical first, as the defaults show.
    const PinTextOffset& o =
        isNumber ? gSchematicPrefs->pinNumberOffsets[index] : gSchematicPrefs->pinLabelOffsets[index];
    return Point{o.x, o.y};
  }
  return isNumber ? kNumberDefaults[index] : kLabelDefaults[index];
}

void PlaceSymbolPinText(SheetText* text, StringPool pool, Point connection, int16_t direction, bool isNumber) {
  uint16_t flags = uint16_t(TextFlagsWord(text) & ~kRotationFlags);
  // Labels of vertical pins are turned to run along the pin, while numbers stay level. The flags
  // must be stored before the bounds are computed, as the rotation affects width and height.
  if (!isNumber && (direction == 2 || direction == 4)) flags |= kTextFlagRotated90;
  SetTextFlagsWord(text, flags);
  const Rect size = ComputeSheetTextBounds(text, pool);
  const int16_t width = int16_t(size.right - size.left);
  const int16_t height = int16_t(size.bottom - size.top);
  const Point offset = PinTextOffsetFor(direction, isNumber);
  // This is where the chosen corner goes. With the default offset, a number of direction 1 at
  // connection v 100, h 200 gets its bottom left at v 101, h 186; a text 20 wide and 10 high then
  // has top 91, left 186, bottom 101, right 206.
  const Point at{int16_t(connection.v + offset.v), int16_t(connection.h + offset.h)};
  Rect r{};
  switch (PinTextCorner(direction, isNumber)) {
    case kBottomLeft:
      r = Rect{int16_t(at.v - height), at.h, at.v, int16_t(at.h + width)};
      break;
    case kBottomRight:
      r = Rect{int16_t(at.v - height), int16_t(at.h - width), at.v, at.h};
      break;
    case kTopRight:
      r = Rect{at.v, int16_t(at.h - width), int16_t(at.v + height), at.h};
      break;
  }
  text->stored.bounds = r;
}

SheetText* AddNextPinNumberText(PinTextContext& context, SheetElement* pin) {
  if (!pin || pin->head.kind != kElementNode || !context.firstText) return nullptr;
  const int16_t pinNumber = SheetElementData(pin)[kNodePinNumber];
  if (pinNumber < 1 || pinNumber > kMaxSymbolPinNumber) return nullptr;
  const std::string number = NextFreeSymbolPinNumber(context);
  SheetText* t = NewOwnedText(context, pinNumber, kTextFlagFree);
  if (!t) return nullptr;
  SetSheetTextString(t, context.namePool, number);
  PlaceSymbolPinText(t, context.namePool, pin->head.points[0], SymbolPinDirection(pin), true);
  SetHidden(t, false);
  Redraw(context, t);
  return t;
}

bool EditSymbolPinTexts(PinTextContext& context, SheetElement* pin) {
  if (!pin || pin->head.kind != kElementNode || !context.firstText) return false;
  const int16_t pinNumber = SheetElementData(pin)[kNodePinNumber];
  if (pinNumber < 1 || pinNumber > kMaxSymbolPinNumber) return false;
  const bool symbol = context.component == nullptr;
  SheetText* number = FindPinText(context, pinNumber, true);
  SheetText* label = FindPinText(context, pinNumber, false);

  NodeInfoRecord r;
  // For a symbol, a text yet to be made takes the visibility last confirmed in this dialog. An
  // existing text's own state replaces it below.
  r.numberVisible = symbol && context.newNumbersVisible && *context.newNumbersVisible;
  r.labelVisible = symbol && context.newLabelsVisible && *context.newLabelsVisible;
  r.numberFixed = !symbol && (context.component->stored.componentFlags[0] & kComponentPackaged);
  if (number) {
    r.pinNumber = SheetTextString(number, context.namePool);
    r.numberVisible = !IsHidden(number);
  } else {
    r.pinNumber = NextFreeSymbolPinNumber(context);
  }
  if (label) {
    SplitNameAtSeparator(SheetTextString(label, context.namePool), &r.pinLabel, &r.attributes);
    r.labelVisible = !IsHidden(label);
  }
  // The check passes this pin's number along so that its present number text does not count as in
  // use. It holds the context by reference and must not outlive this call.
  r.checkPinNumber = [&context, pinNumber](const std::string& s) {
    return FindSymbolPinConflict(context, pinNumber, s);
  };
  // Both states are taken before the hiding below; afterwards the flags could no longer tell a
  // cancelled dialog what to restore.
  const bool numberWasVisible = number && !IsHidden(number);
  const bool labelWasVisible = label && !IsHidden(label);
  // The texts are hidden while the dialog shows them.
  SetVisible(context, number, false);
  SetVisible(context, label, false);
  if (!RunNodeInfoDialog(r)) {
    SetVisible(context, number, numberWasVisible);
    SetVisible(context, label, labelWasVisible);
    return false;
  }
  if (context.markModified) context.markModified(true);
  if (symbol) {
    if (context.newNumbersVisible) *context.newNumbersVisible = r.numberVisible;
    if (context.newLabelsVisible) *context.newLabelsVisible = r.labelVisible;
  }
  const Point connection = pin->head.points[0];
  const int16_t direction = SymbolPinDirection(pin);

  if (r.pinNumber.empty()) {
    DeleteText(context, number);
    number = nullptr;
  } else if (number) {
    SetSheetTextString(number, context.namePool, r.pinNumber);
  } else if ((number = NewOwnedText(context, pinNumber, kTextFlagFree)) != nullptr) {
    SetSheetTextString(number, context.namePool, r.pinNumber);
    // Only a new text is placed. One that already exists keeps the position it has, even when its
    // string changes.
    PlaceSymbolPinText(number, context.namePool, connection, direction, true);
  }

  const std::string joined = JoinNameWithSeparator(r.pinLabel, r.attributes);
  // A label with attributes but no visible name is still stored, but stays hidden whatever the
  // dialog's box says.
  const bool labelVisible = r.labelVisible && !r.pinLabel.empty();
  if (joined.empty()) {
    DeleteText(context, label);
    label = nullptr;
  } else if (label) {
    SetSheetTextString(label, context.namePool, joined);
  } else if ((label = NewOwnedText(context, pinNumber, 0)) != nullptr) {
    SetSheetTextString(label, context.namePool, joined);
    PlaceSymbolPinText(label, context.namePool, connection, direction, false);
  }
  SetVisible(context, number, r.numberVisible);
  SetVisible(context, label, labelVisible);
  Redraw(context, number);
  Redraw(context, label);
  return true;
}

// The free flag together with this kind marks a text that belongs to nothing, so FindOwnerTexts
// and HideShowKindOf both pass over it. The attribute flag is cleared and the text's other flags
// stay.
void MakeFreeSymbolText(SheetText* text) {
  SetSheetTextKind(text, kTextRefDes);
  SetSheetTextOwnerId(text, 0);
  SetSheetTextOwnerNumber(text, 0);
  SetTextFlagsWord(text, uint16_t((TextFlagsWord(text) | kTextFlagFree) & ~kTextFlagAttribute));
}

void TrackPinText(PinTextContext& context, SheetText* text) {
  if (!text || text->stored.textKind <= 0) return;
  SheetElement* pin = FindPinElement(context.firstElement, text->stored.textKind);
  if (!pin) {
    MakeFreeSymbolText(text);
    if (context.markModified) context.markModified(true);
    return;
  }
  const bool isNumber = (TextFlagsWord(text) & kTextFlagFree) != 0;
  const int16_t direction = SymbolPinDirection(pin);
  // The same corner must be measured as PlaceSymbolPinText anchors. For a number of direction 1
  // with its connection at v 100, h 200, a rectangle with bottom 105 and left 180 gives dv 5 and
  // dh -20, and later pins of that direction get their numbers there.
  const Point corner = CornerOf(text->stored.bounds, PinTextCorner(direction, isNumber));
  const int dv = corner.v - pin->head.points[0].v;
  const int dh = corner.h - pin->head.points[0].h;
  if (std::abs(dv) > kMaxPinTextOffset || std::abs(dh) > kMaxPinTextOffset) return;
  if (!IsKeyDown(kVKControl) || !gSchematicPrefs) return;
  // SymbolPinDirection gives 1 to 4, so direction - 1 is a valid index without clamping.
  PinTextOffset& slot =
      isNumber ? gSchematicPrefs->pinNumberOffsets[direction - 1] : gSchematicPrefs->pinLabelOffsets[direction - 1];
  slot = PinTextOffset{int16_t(dv), int16_t(dh)};
  MarkPreferencesDirty(kPrefsRecordBit);
}

// ---- Owner texts ---------------------------------------------------------------------------

bool EditComponentTexts(PinTextContext& context) {
  if (!context.firstText) return false;
  SheetComponent* component = context.component;
  OwnerTexts texts = FindOwnerTexts(context);
  ComponentInfoRecord r;
  r.hasComponent = component != nullptr;
  auto stringOf = [&](const SheetText* t) { return t ? SheetTextString(t, context.namePool) : std::string(); };
  auto shown = [](const SheetText* t) { return t && !IsHidden(t); };
  if (component) {
    r.packaged = (component->stored.componentFlags[0] & kComponentPackaged) != 0;
    r.deviceName = PoolStringOf(component->stored.symbolName, context.namePool);
    r.classId = component->stored.classId;
    r.flags = uint8_t(component->stored.componentFlags[0] & (kComponentRefLink | kComponentTransparent));
    r.refDes = stringOf(texts.slot[kRefDesSlot]);
    r.refDesVisible = shown(texts.slot[kRefDesSlot]);
    r.deviceVisible = shown(texts.slot[kNameSlot]);
  } else {
    r.classId = context.symbolClass ? uint32_t(*context.symbolClass) : 0;
    r.flags = context.symbolFlags ? uint8_t(*context.symbolFlags & (kComponentRefLink | kComponentTransparent)) : 0;
  }
  r.value = stringOf(texts.slot[kValueSlot]);
  r.valueVisible = shown(texts.slot[kValueSlot]);
  r.userVisible = shown(texts.slot[kUserSlot]);
  r.texts[kUserText] = stringOf(texts.slot[kUserSlot]);
  r.texts[kInterfaceText] = stringOf(texts.slot[kInterfaceSlot]);
  r.texts[kSpiceText] = stringOf(texts.slot[kSpiceSlot]);

  // Every text the dialog shows is hidden meanwhile, the selection hilite off.
  bool wasShown[kOwnerSlots];
  for (int i = 0; i < kOwnerSlots; ++i) {
    // Kept for two uses: putting everything back on cancel, and deciding about the spice and
    // interface texts at the end, which have no visibility setting in the record.
    wasShown[i] = shown(texts.slot[i]);
    SetVisible(context, texts.slot[i], false);
  }
  if (context.showHilite) context.showHilite(false);
  const bool confirmed = RunComponentDialog(r);
  if (!confirmed) {
    for (int i = 0; i < kOwnerSlots; ++i) SetVisible(context, texts.slot[i], wasShown[i]);
    if (context.showHilite) context.showHilite(true);
    return false;
  }

  if (context.markModified) context.markModified(true);
  if (component) {
    // A packaged component keeps its stored symbol name, whatever the record holds. For others an
    // empty name is stored as 0.
    if (!r.packaged) {
      component->stored.symbolName = r.deviceName.empty() ? 0
                                                          : InternPoolText(context.namePool, r.deviceName.data(),
                                                                           int16_t(r.deviceName.size()), nullptr);
    }
    // Only the two flags the dialog edits are replaced; the others in this byte, such as the
    // packaged and selected bits, must survive.
    component->stored.componentFlags[0] =
        uint8_t((component->stored.componentFlags[0] & ~(kComponentRefLink | kComponentTransparent)) |
                (r.flags & (kComponentRefLink | kComponentTransparent)));
    component->stored.classId = r.classId;
    if (context.componentStored) context.componentStored(component);
  } else {
    if (context.symbolClass) *context.symbolClass = int32_t(r.classId);
    if (context.symbolFlags)
      *context.symbolFlags = uint16_t((*context.symbolFlags & ~(kComponentRefLink | kComponentTransparent)) |
                                      (r.flags & (kComponentRefLink | kComponentTransparent)));
  }

  // Computed after componentStored has run, and copied into the placers, so the new texts are all
  // placed against the same rectangle.
  const Rect bounds = OwnerBounds(context);
  auto placeLeftAbove = [component](SheetText* t) {
    if (component) PlaceTextLeftAboveComponent(component, t);
  };
  auto placeAbove = [component](SheetText* t) {
    if (component) PlaceTextAboveComponent(component, t);
  };
  auto placeBelow = [bounds](int lines) {
    return [bounds, lines](SheetText* t) {
      const int16_t height = int16_t(t->stored.bounds.bottom - t->stored.bounds.top);
      MoveTextTo(t, int16_t(bounds.bottom + 4 + lines * height), bounds.left);
    };
  };
  auto emptyRect = [](SheetText* t) { t->stored.bounds = Rect{}; };

  if (component) {
    // This text and the name text are kept when emptied, unlike those further down, which are
    // deleted. They exist for components alone, so a symbol skips both.
    texts.slot[kRefDesSlot] =
        StoreOwnerText(context, texts.slot[kRefDesSlot], r.refDes, kTextRefDes, 0, true, placeLeftAbove);
    texts.slot[kNameSlot] =
        StoreOwnerText(context, texts.slot[kNameSlot], r.deviceName, kTextName, 0, true, placeAbove);
  }
  // The slot takes the returned pointer because the old text may have been deleted. The visibility
  // and redraw steps below rely on null there.
  texts.slot[kValueSlot] =
      StoreOwnerText(context, texts.slot[kValueSlot], r.value, kTextValue, 0, false, placeBelow(0));
  texts.slot[kUserSlot] = StoreOwnerText(context, texts.slot[kUserSlot], r.texts[kUserText], kTextValue,
                                         kTextFlagAttribute, false, placeBelow(1));
  texts.slot[kSpiceSlot] =
      StoreOwnerText(context, texts.slot[kSpiceSlot], r.texts[kSpiceText], kTextSpice, 0, false, emptyRect);
  texts.slot[kInterfaceSlot] =
      StoreOwnerText(context, texts.slot[kInterfaceSlot], r.texts[kInterfaceText], kTextInterface, 0, false, emptyRect);

  SetVisible(context, texts.slot[kRefDesSlot], r.refDesVisible);
  SetVisible(context, texts.slot[kNameSlot], r.deviceVisible);
  SetVisible(context, texts.slot[kValueSlot], r.valueVisible);
  SetVisible(context, texts.slot[kUserSlot], r.userVisible);
  // A spice or interface text is shown again only if it was visible before. One just made was
  // absent then, so it stays hidden, in keeping with its empty rectangle.
  SetVisible(context, texts.slot[kSpiceSlot], wasShown[kSpiceSlot] && texts.slot[kSpiceSlot]);
  SetVisible(context, texts.slot[kInterfaceSlot], wasShown[kInterfaceSlot] && texts.slot[kInterfaceSlot]);
  for (int i = 0; i < kOwnerSlots; ++i) Redraw(context, texts.slot[i]);
  if (context.showHilite) context.showHilite(true);
  return true;
}

bool EditNetSymbolSettings(bool* showNetName, int16_t* simulationOutput) {
  if (!showNetName || !simulationOutput) return false;
  uint8_t value = uint8_t(std::clamp<int16_t>(*simulationOutput, 0, 2));
  // Bit 0 carries showNetName into the dialog and is read back only after it was confirmed.
  uint16_t flags = *showNetName ? 0x1 : 0;
  if (!RunNetSymbolInfoDialog(&value, &flags)) return false;
  *showNetName = (flags & 0x1) != 0;
  return true;
}

// ---- The Text menu on selected texts ---------------------------------------------------------

bool RestyleSelectedTexts(PinTextContext& context, const TextStyle* style, int32_t mask) {
  if (!context.firstText || !context.textSelected || !style) return false;
  bool selected = false;
  // This first pass looks for a selected text, so that without one the call returns before the
  // hilite is touched.
  for (SheetText* t = *context.firstText; t && !selected; t = t->next) selected = context.textSelected(t);
  if (!selected) return false;
  if (context.showHilite) context.showHilite(false);
  bool changed = false;
  for (SheetText* t = *context.firstText; t; t = t->next) {
    if (!context.textSelected(t)) continue;
    TextStyle* from = t->style ? t->style : DefaultTextStyle();
    // A scratch copy of the text's own style takes over the parts named by the mask, leaving its
    // other parts alone. The result is interned in the context's list, and the scratch copy is
    // disposed of whether or not that worked.
    TextStyle* wanted = NewTextStyle(gApplicationZone, from);
    if (wanted) CopyTextStyleParts(style, wanted, mask);
    const bool same = wanted && TextStylesMatch(wanted, from, 1 | 2 | 4);
    TextStyle* kept = wanted && !same && context.styles ? InternTextStyle(wanted, context.styles) : nullptr;
    if (wanted) DisposeTextStyle(wanted);
    if (same) continue;
    if (!kept) {
      // The texts that changed keep their new style; the rest stay as they were.
      ReportSchematicError(kErrNoMemory);
      break;
    }
    SpinBusyCursor();
    if (context.invalidate) context.invalidate(t->stored.bounds);
    // The text stays where it was anchored in its old style.
    const Point anchor = DefaultTextAnchor(t);
    t->style = kept;
    // The new style can change the size, so the bounds are recomputed before the text is moved
    // back to the anchor taken under the old style. The area was invalidated before the change and
    // is again after it.
    RecomputeSheetTextBounds(t, context.namePool);
    ReanchorSheetText(t, anchor);
    if (context.invalidate) context.invalidate(t->stored.bounds);
    changed = true;
  }
  if (changed && context.refreshHilite) context.refreshHilite();
  if (context.showHilite) context.showHilite(true);
  if (changed && context.markModified) context.markModified(true);
  // True says that there was a selection to work on, even when its texts already had the style or
  // memory ran out on the way.
  return true;
}
