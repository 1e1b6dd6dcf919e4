/*
 * Turns positions and sizes worked out in 32 bits into footprint elements with their pad-number
 * texts. Pads and body shapes all pass through AppendGeneratedElement, which checks range and
 * count before narrowing anything; a refusal shows an alert and then unwinds. A pad is made in a
 * fixed order, pin index, element, text, because AddGeneratedPadText describes whatever element is
 * last in the object. The creation globals defined here are shared by the generators and decide
 * how pads are numbered and labelled.
 */
#include "board/footprints/generators/GeneratedPads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/database/records/ShellHooks.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"

int16_t gCreationTarget = kDesignWindowKind;
// While this is null, NextPinIndex hands back the pad number itself, even for the footprint
// editor's window kind.
const EditorCreation* gEditorCreation = nullptr;
int16_t gFirstNewElement = 0;
TextRecord* gLastTextBefore = nullptr;
int16_t gFootprintNameValues[3] = {0, 0, 0};
Str255 gGeneratedName = {0};
int16_t gGeneratorPadShape = 1;
int32_t gGeneratorStep = 100;
StringPool gCreationPool = 0;

namespace {

bool InRange(int64_t x) { return x >= -kFootprintCoordinateLimit && x <= kFootprintCoordinateLimit; }

}  // namespace

WideRect Widen(const Rect& r) { return WideRect{r.left, r.top, r.right, r.bottom}; }

WideRect CentredBox(int32_t h, int32_t v, int32_t width, int32_t height) {
  return WideRect{h - width / 2, v - height / 2, h + width / 2, v + height / 2};
}

WideRect InsetWide(const WideRect& r, int32_t dh, int32_t dv) {
  return WideRect{r.left + dh, r.top + dv, r.right - dh, r.bottom - dv};
}

void RefuseFootprint(const char* message) {
  // The alert has to come first, as raising the failure normally does not return.
  ShowErrorAlertText(message);
  RaiseFailure(kErrCancelled);
}

void CheckElementCount(Handle object, int64_t more) {
  int64_t have = IsValidHandle(object) ? HandleAs<DesignObject>(object)->elementCount : 0;
  // Reaching exactly the maximum is allowed. A negative count of further elements is taken as 0,
  // so it cannot hide an object that is already too full.
  if (have + std::max<int64_t>(more, 0) > kMaxFootprintElements) RefuseFootprint(kFootprintTooManyMessage);
}

int32_t RoundPatternValue(double x) {
  // The limit is far wider than the board but keeps the conversion to int32_t defined and leaves
  // room to add a position; the exact range is checked when the element is appended.
  if (!std::isfinite(x) || std::fabs(x) > 1.0e6) {
    RefuseFootprint(kFootprintOutOfRangeMessage);
    return 0;
  }
  // Halves go upwards for both signs: 2.5 gives 3 and -2.5 gives -2.
  return int32_t(std::floor(x + 0.5));
}

void AppendGeneratedElement(Handle object, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int16_t pinIndex,
                            uint16_t flags, int16_t kind, int16_t layer, int32_t h, int32_t v, const WideRect& b) {
  if (!IsValidHandle(object)) RaiseFailure(kErrInvalidParameter);
  // Checked before the casts below, which would wrap without notice: 40000 would be stored as
  // -25536. The pin index is not among the checked values.
  for (int64_t x : {int64_t(p1), int64_t(p2), int64_t(p3), int64_t(p4), int64_t(h), int64_t(v), int64_t(b.left),
                    int64_t(b.top), int64_t(b.right), int64_t(b.bottom)}) {
    // The return matters when no failure frame is armed: RefuseFootprint then comes back, and
    // nothing must be appended.
    if (!InRange(x)) return RefuseFootprint(kFootprintOutOfRangeMessage);
  }
  if (HandleAs<DesignObject>(object)->elementCount >= kMaxFootprintElements)
    return RefuseFootprint(kFootprintTooManyMessage);
  DesignElement e;
  SetElement(&e, int16_t(p1), int16_t(p2), int16_t(p3), int16_t(p4), pinIndex, flags, kind, layer,
             Point{int16_t(v), int16_t(h)}, Rect{int16_t(b.top), int16_t(b.left), int16_t(b.bottom), int16_t(b.right)});
  if (!AppendElement(object, &e)) RaiseFailure(kErrNoMemory);
}

int16_t NextPinIndex(int16_t windowKind, int16_t number, bool take) {
  if (windowKind == kFootprintWindowKind && gEditorCreation) return gEditorCreation->nextPinIndex(take);
  return number;
}

void PadNumberString(int16_t number, unsigned char* out) {
  Str255 digits;
  NumToString(number, digits);
  // The prefix is optional, so the string starts out empty for the digits to be added to. With
  // prefix A, pad 12 reads A12.
  out[0] = 0;
  if (gCreationTarget == kFootprintWindowKind && gPadNumberPrefix[0]) PStrCopy(out, gPadNumberPrefix);
  PStrCat(out, digits);
}

void AddGeneratedPadText(Handle object, int16_t windowKind, int16_t pinIndex, ConstStringPtr number) {
  const DesignObject* o = HandleAs<DesignObject>(object);
  if (!o->elements || o->elementCount < 1) return;
  // Taken from the end of the list, so this must run straight after the pad is appended and before
  // any other element.
  const DesignElement element = HandleAs<DesignElement>(o->elements)[o->elementCount - 1];
  const int16_t objectNumber = o->number;
  TextOwner owner;
  if (!GetTextOwner(windowKind, &owner)) return;
  // Remembering the tail is how a failed addition is noticed: if it has not moved after the call,
  // no text was added. An empty number is let through without that test.
  TextRecord* before = *owner.tail;
  const unsigned char noName[1] = {0};
  AddPadNumberText(&element, pinIndex, nullptr, nullptr, number, noName, 0, 0, objectNumber, windowKind);
  // The text is what ties the pad to its net when the footprint is replaced;
  // a pad without it is not worth keeping.
  if (number && number[0] && *owner.tail == before) RaiseFailure(kErrNoMemory);
}

void MakePad(int32_t h, int32_t v, int16_t w, int16_t id, int16_t kind, int16_t gap, int16_t layer, int16_t padNumber,
             int16_t windowKind, Handle object, bool last) {
  // The odd unit goes to the right and bottom, so the box keeps its full size: w 7 spans -3 to +4.
  // CentredBox would make it 6 wide.
  const int32_t half = w / 2, rest = w - half;
  int32_t length = w;
  WideRect b{h - half, v - half, h + rest, v + rest};
  switch (kind) {
    case kOvalPadHKind:
    case kRectPadHKind:
      length = 2 * int32_t(w);
      b = WideRect{h - w, v - half, h + w, v + rest};
      break;
    case kOvalPadVKind:
    case kRectPadVKind:
    // Spoke and thermal pads of these kinds take the same standing box as the upright oblong pads,
    // twice as tall as wide.
    case kSpokePadOvalKind:
    case kSpokePadRectKind:
    case kThermalOvalKind:
    case kThermalRectKind:
      length = 2 * int32_t(w);
      b = WideRect{h - half, v - w, h + rest, v + w};
      break;
    default:
      break;
  }
  if (IsGapPadKind(kind)) gap = std::max<int16_t>(gap, 1);
  // Taken before the element is appended, since the element and its text must carry the same
  // index. In the footprint editor it can differ from padNumber, which is what the text shows.
  const int16_t pin = NextPinIndex(windowKind, padNumber, true);
  AppendGeneratedElement(object, w, id, length, gap, pin, 0, kind, layer, h, v, b);
  Str255 text;
  PadNumberString(padNumber, text);
  AddGeneratedPadText(object, windowKind, pin, text);
  // Bounds and name values are settled once, on the final pad; a caller that never passes last has
  // to call UnionElementBounds itself.
  if (last) {
    SetNameValues(w, id, length);
    UnionElementBounds(object);
  }
}

void MakeSurfacePad(int32_t h, int32_t v, int16_t layer, int16_t padNumber, int16_t windowKind, Handle object,
                    bool last) {
  const int32_t w = gSmtPadWidth, length = gSmtPadLength;
  const int16_t pin = NextPinIndex(windowKind, padNumber, true);
  // The far sides take the remainder of the halving, so an odd width or length is kept whole:
  // length 25 reaches 12 up and 13 down.
  AppendGeneratedElement(object, w, 0, length, 0, pin, 0, kRectPadVKind, layer, h, v,
                         WideRect{h - w / 2, v - length / 2, h + (w - w / 2), v + (length - length / 2)});
  Str255 text;
  PadNumberString(padNumber, text);
  AddGeneratedPadText(object, windowKind, pin, text);
  if (last) {
    SetNameValues(w, 0, length);
    UnionElementBounds(object);
  }
}

Rect UnionElementBounds(Handle object) {
  DesignObject* o = HandleAs<DesignObject>(object);
  Rect bounds = kEmptyBounds;
  if (o->elements && o->elementCount > 0) {
    const DesignElement* e = HandleAs<DesignElement>(o->elements);
    // Starting from the first element, not from the empty rectangle, keeps that rectangle's
    // coordinates out of the union.
    bounds = e[0].bounds;
    for (int16_t i = 1; i < o->elementCount; ++i) {
      bounds.left = std::min(bounds.left, e[i].bounds.left);
      bounds.top = std::min(bounds.top, e[i].bounds.top);
      bounds.right = std::max(bounds.right, e[i].bounds.right);
      bounds.bottom = std::max(bounds.bottom, e[i].bounds.bottom);
    }
  }
  o->bounds = bounds;
  return bounds;
}

void AppendBodyShape(Handle object, int16_t kind, const WideRect& r, int16_t layer) {
  // Width and height are range-checked along with the edges, so a shape can be refused for its
  // size although each edge lies within the board. The object's bounds are left for the caller to
  // set.
  AppendGeneratedElement(object, 10, r.right - r.left, r.bottom - r.top, 0, 0, 0, kind, layer, r.left, r.top, r);
}

void AlertImproperDimensioning() { ShowErrorAlertText(kImproperDimensioningMessage); }
