/*
 * Lets the user edit one element of an object in a modal dialog, with a second dialog for its
 * sixteen flag bits. EditElementParameters copies the element into a record, the dialog procedure
 * changes that copy, and the object is written after the copy has passed ValidationMessage on OK.
 * A typed value passes through TakeTypedValue, GrowBounds, ShowFields and RedrawPreview in that
 * order, so fields and picture show the bounds as grown. The kind decides what the element's
 * parameter words mean, and with that the labels, the enabled fields, the scaling and the tests.
 */
#include "board/editing/dialogs/ElementParametersDialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/FabTools.h"
#include "board/editing/dialogs/DialogDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"

namespace {

// Stays inside the 16-bit range, so a value read within this limit can be stored in the element's
// int16_t members unchanged.
constexpr int32_t kCoordinateLimit = 32000;

// True for a kind in the list or in the range from..to, both ends included.
bool InKinds(int16_t kind, std::initializer_list<int16_t> singles, int16_t from, int16_t to) {
  if (kind >= from && kind <= to) return true;
  return std::find(singles.begin(), singles.end(), kind) != singles.end();
}

// Kinds whose two deltas are one diameter: typing one sets the other.
bool DeltasFollow(int16_t kind) { return kind == kHoleKind || kind == kOvalFrameKind || kind == kOvalFilledKind; }

// The label group of a kind; -1 for a kind outside the table.
int16_t LabelGroup(int16_t kind) {
  if ((kind >= kRoundPadKind && kind <= kRectPadVKind) || kind == kTargetKind || kind == kMarkerKind) return 0;
  if (kind == kHoleKind) return 1;
  if (InKinds(kind,
              {kLineKind, kRectFrameKind, kOvalFrameKind, kRectFilledKind, kOvalFilledKind, kTriangleFrameKind,
               kTriangleFilledKind, kLinePadKind},
              kTickedLineKind, kTickedLineLeftKind))
    return 2;
  if (IsArcKind(kind)) return 3;
  if (IsGapPadKind(kind)) return 4;
  return -1;
}

// Parameter n (1..5) of the element: the four shape words, then the pin number's place.
int16_t& Param(DesignElement& e, int n) { return n <= 4 ? e.param[n - 1] : e.pinIndex; }

// The state shared with ElementProc through the dialog's user data. The element is a working copy,
// group is the last label group found for a kind, and ok stays 0 until OK passes validation.
struct ElementRecord {
  uint8_t numbering;
  DesignElement element;
  int16_t group;
  uint8_t ok;
};

// ---- Preview ------------------------------------------------------------------------

int16_t DivideSize(int16_t value, int16_t k) {
  // Zero and negative sizes pass unchanged. A positive size never falls below 1, so a line of
  // width 3 divided by 10 is still drawn 1 wide.
  if (value <= 0) return value;
  return int16_t(std::max<int32_t>(1, value / k));
}

// Unlike a size, a delta has a direction that must survive the division: -5 / 10 gives 0 and is
// returned as -1. A true zero stays zero, so a horizontal line stays horizontal.
int16_t DivideDelta(int16_t value, int16_t k) {
  if (value == 0) return 0;
  const int32_t d = value / k;
  if (d > -2 && d < 2) return int16_t(value < 0 ? -1 : 1);
  return int16_t(d);
}

// The element scaled by 1 / k about its point, the point at the origin given.
DesignElement ScaledForPreview(const DesignElement& e, int16_t k, Point origin) {
  DesignElement s = e;
  const bool twoPoint = IsTwoPointKind(e.kind);
  for (int n = 1; n <= 4; ++n) {
    int16_t& p = Param(s, n);
    // Words 2 and 3 of a two-point kind are signed deltas; the other words are sizes, except an
    // arc's fourth word, which is kept as it is. The fifth, a pin number or a sweep angle, lies
    // outside the loop and must not be scaled.
    if ((n == 2 || n == 3) && twoPoint)
      p = DivideDelta(p, k);
    else if (!(n == 4 && IsArcKind(e.kind)))
      p = DivideSize(p, k);
  }
  // Scales the offset from the element's point, not the coordinate itself. With the point at 100,
  // an edge at 140, k = 4 and the origin at 50, the edge lands at 50 + 40 / 4 = 60.
  auto scale = [&](int16_t v, int16_t from, int16_t to) { return int16_t(to + (v - from) / k); };
  s.bounds = Rect{scale(e.bounds.top, e.point.v, origin.v), scale(e.bounds.left, e.point.h, origin.h),
                  scale(e.bounds.bottom, e.point.v, origin.v), scale(e.bounds.right, e.point.h, origin.h)};
  s.point = origin;
  return s;
}

struct PreviewData {
  const ElementRecord* rec;
};

// The element drawn as the design window draws it, black on white, its point
// at the centre, divided until its bounds span less than half the area.
void DrawPreview(const Rect& area, void* data) {
  const ElementRecord* rec = static_cast<PreviewData*>(data)->rec;
  const DesignElement& e = rec->element;
  // Half the shorter side less 1, but at least 2: with a limit of 0 the loop below would run to
  // its cap for any element.
  const int32_t limit = std::max(2, std::min(area.right - area.left, area.bottom - area.top) / 2 - 1);
  const int32_t width = int32_t(e.bounds.right) - e.bounds.left;
  const int32_t height = int32_t(e.bounds.bottom) - e.bounds.top;
  // Finds the smallest divisor that fits. In an area of 100 x 80 the limit is 39, so a width of
  // 200 needs k = 6, since 200 / 5 = 40 is still too wide. The cap keeps k within int16_t for
  // ScaledForPreview.
  int32_t k = 1;
  while (k < 32767 && (width / k >= limit || height / k >= limit)) ++k;
  const Point origin{int16_t((area.top + area.bottom) / 2), int16_t((area.left + area.right) / 2)};
  ForeColorPacked(PackedColor(kColourBlack));
  BackColorPacked(PackedColor(kColourWhite));
  EraseRect(&area);
  ClipRect(&area);
  // A kind that cannot be edited leaves an empty framed area.
  if (IsElementKindEditable(e.kind)) {
    const DesignElement scaled = ScaledForPreview(e, int16_t(k), origin);
    DrawBoardElement(rec->numbering, &scaled, 0, 0, 0, 0, nullptr);
  }
  PenNormal();
  Rect frame = area;
  ClipRect(&frame);
  FrameRect(&frame);
}

void RedrawPreview(DialogRef dialog, const ElementRecord* rec) {
  PreviewData data{rec};
  DrawDialogItemPicture(dialog, kElementPreview, DrawPreview, &data);
}

// ---- Fields --------------------------------------------------------------------------

void SetLabels(DialogRef dialog, ElementRecord* rec) {
  const int16_t group = LabelGroup(rec->element.kind);
  // A kind without a group keeps the labels shown before. kDialogInit sets the group to 0, so the
  // label index below is valid even then.
  if (group >= 0) rec->group = group;
  for (int16_t n = 1; n <= 5; ++n) {
    Str255 label;
    // Five labels per group, counted from 1: group 2, parameter 3 is label 13.
    ElementAttributeLabel(label, int16_t(rec->group * 5 + n));
    const std::string text = PStrToString(label);
    SetDialogItemText(dialog, int16_t(kElementFirstLabel + n - 1), text);
    // A label starting with a dot marks a parameter the kind does not use, and its field is
    // disabled. The first parameter's field is left out of this test.
    if (n >= 2) EnableDialogItem(dialog, int16_t(kElementFirstParam + n - 1), text.empty() || text[0] != '.');
  }
}

// The field being typed in is not rewritten, which would disturb a half-entered number. A typing
// of 0 matches no field, so all are refreshed.
void ShowNumber(DialogRef dialog, int16_t item, int16_t typing, int32_t value) {
  if (item != typing) SetDialogItemNumber(dialog, item, value);
}

void ShowFields(DialogRef dialog, const ElementRecord* rec, int16_t typing) {
  // Copied because Param hands out a non-const reference and the record is const here.
  DesignElement e = rec->element;
  for (int16_t n = 1; n <= 5; ++n) ShowNumber(dialog, int16_t(kElementFirstParam + n - 1), typing, Param(e, n));
  ShowNumber(dialog, kElementStartH, typing, e.point.h);
  ShowNumber(dialog, kElementStartV, typing, e.point.v);
  const bool twoPoint = IsTwoPointKind(e.kind);
  for (int16_t item : {kElementDeltaH, kElementDeltaV, kElementEndH, kElementEndV}) {
    EnableDialogItem(dialog, item, twoPoint);
    if (!twoPoint && item != typing) SetDialogItemText(dialog, item, "");
  }
  if (twoPoint) {
    ShowNumber(dialog, kElementDeltaH, typing, e.param[1]);
    ShowNumber(dialog, kElementDeltaV, typing, e.param[2]);
    // Added in 32 bits because the sum can leave the 16-bit range: 30000 + 30000 is shown as
    // 60000.
    ShowNumber(dialog, kElementEndH, typing, int32_t(e.point.h) + e.param[1]);
    ShowNumber(dialog, kElementEndV, typing, int32_t(e.point.v) + e.param[2]);
  }
  ShowNumber(dialog, kElementKind, typing, e.kind);
  ShowNumber(dialog, kElementLayer, typing, e.layer);
  ShowNumber(dialog, kElementBoundsLeft, typing, e.bounds.left);
  ShowNumber(dialog, kElementBoundsTop, typing, e.bounds.top);
  ShowNumber(dialog, kElementBoundsRight, typing, e.bounds.right);
  ShowNumber(dialog, kElementBoundsBottom, typing, e.bounds.bottom);
  // OK is disabled while the kind is one that cannot be edited, apart from kNoElementKind.
  EnableDialogItem(dialog, 1, e.kind == kNoElementKind || IsElementKindEditable(e.kind));
}

// The bounds grow to what the element covers when drawn; they never shrink here.
void GrowBounds(DesignElement* e) {
  if (!IsElementKindEditable(e->kind)) return;
  const Rect drawn = MeasureElementArea(*e);
  // An empty area means nothing was drawn. Merging its zero rectangle would stretch the bounds to
  // the coordinate origin.
  if (drawn.bottom <= drawn.top || drawn.right <= drawn.left) return;
  Rect& b = e->bounds;
  // A typed bound that cuts into the drawn area is moved out again here; one that leaves room
  // around it is kept.
  b.top = std::min(b.top, drawn.top);
  b.left = std::min(b.left, drawn.left);
  b.bottom = std::max(b.bottom, drawn.bottom);
  b.right = std::max(b.right, drawn.right);
}

int16_t ReadSigned(DialogRef dialog, int16_t item) {
  return int16_t(GuardedDialogNumber(dialog, item, -kCoordinateLimit, kCoordinateLimit, true));
}

// Kinds count from 1 and wrap: after kLastElementKind the next candidate is 1. The last step comes
// back to the starting kind, so a sole editable kind would return itself.
int16_t NextEditableKind(int16_t kind) {
  for (int16_t step = 1; step <= kLastElementKind; ++step) {
    const int16_t next = int16_t((kind + step - 1) % kLastElementKind + 1);
    if (IsElementKindEditable(next)) return next;
  }
  return 1;
}

// A typed value goes into the element; false when the item holds none.
bool TakeTypedValue(DialogRef dialog, ElementRecord* rec, int16_t item) {
  DesignElement& e = rec->element;
  if (item >= kElementFirstParam && item < kElementFirstParam + 5) {
    Param(e, item - kElementFirstParam + 1) = ReadSigned(dialog, item);
  } else if (item == kElementStartH) {
    // Only the point moves. The deltas of a two-point kind are kept, so its end travels along with
    // its start.
    e.point.h = ReadSigned(dialog, item);
  } else if (item == kElementStartV) {
    e.point.v = ReadSigned(dialog, item);
  } else if (item == kElementDeltaH || item == kElementDeltaV || item == kElementEndH || item == kElementEndV) {
    const bool horizontal = item == kElementDeltaH || item == kElementEndH;
    int32_t delta = ReadSigned(dialog, item);
    // Ends are not stored, only deltas: an end of 500 with the start at 120 becomes a delta of
    // 380.
    if (item == kElementEndH) delta -= e.point.h;
    if (item == kElementEndV) delta -= e.point.v;
    // The subtraction can reach -32000 - 32000 = -64000, which would wrap when narrowed to
    // int16_t.
    delta = std::clamp<int32_t>(delta, -kCoordinateLimit, kCoordinateLimit);
    e.param[horizontal ? 1 : 2] = int16_t(delta);
    if (DeltasFollow(e.kind)) e.param[horizontal ? 2 : 1] = int16_t(delta);
  } else if (item == kElementKind) {
    const int32_t typed = GuardedDialogNumber(dialog, item, -32767, 32767, true);
    const int32_t kind = NumberOrFallback(dialog, item, typed, 0, kLastElementKind, 1, false);
    e.kind = int16_t(kind);
  } else if (item == kElementNextKind) {
    e.kind = NextEditableKind(e.kind);
  } else if (item == kElementLayer) {
    e.layer = int16_t(std::clamp<int32_t>(GuardedDialogNumber(dialog, item, 1, kDataLayerCount), 1, kDataLayerCount));
  } else if (item >= kElementBoundsLeft && item <= kElementBoundsBottom) {
    const int16_t v = ReadSigned(dialog, item);
    if (item == kElementBoundsLeft) e.bounds.left = v;
    if (item == kElementBoundsTop) e.bounds.top = v;
    if (item == kElementBoundsRight) e.bounds.right = v;
    if (item == kElementBoundsBottom) e.bounds.bottom = v;
  } else {
    return false;
  }
  return true;
}

// The first failing test's message, or null.
const char* ValidationMessage(const DesignElement& e) {
  // These names fit the pads. For lines and frames the same three words are the line width and the
  // horizontal and vertical deltas.
  const int16_t od = e.param[0], id = e.param[1], length = e.param[2];
  const int16_t kind = e.kind;
  if (e.bounds.bottom <= e.bounds.top || e.bounds.right <= e.bounds.left) return "The element Bounds are improper!!";
  const char* kNotEqual = "Padlength and PadOd are not equal!! Possibly use a different pad style.";
  const char* kEqual = "Padlength and PadOd are equal!! Use a different pad style.";
  const char* kIdTooLarge = "PadID exceeds PadOD or Padlength!!";
  const char* kLineWidth = "Linewidth must be greater than zero!";
  const bool idFits = id <= od && id <= length;
  // A pad or hole of no size, or a negative hole, is refused whatever its kind.
  if (IsElementLayered(kind) || kind == kTargetKind || kind == kMarkerKind || kind == kHoleKind) {
    if (od < 1 || (kind != kHoleKind && length < 1)) return "Padlength and PadOd must be greater than zero.";
    if (id < 0 && kind != kHoleKind) return "PadID must not be negative.";
  }
  if (kind == kRoundPadKind || kind == kSquarePadKind || kind == kTargetKind || kind == kMarkerKind) {
    // Kinds with equal sides demand equal sizes and the elongated kinds below demand different
    // ones, so a shape cannot be entered under the other's kind.
    if (length != od) return kNotEqual;
    if (!idFits) return kIdTooLarge;
  } else if (kind == kOvalPadHKind || kind == kOvalPadVKind || kind == kRectPadHKind || kind == kRectPadVKind) {
    if (length == od) return kEqual;
    if (!idFits) return kIdTooLarge;
  } else if (InKinds(kind,
                     {kLineKind, kRectFrameKind, kOvalFrameKind, kRectFilledKind, kOvalFilledKind, kTriangleFrameKind,
                      kTriangleFilledKind, kLinePadKind},
                     kTickedLineKind, kTickedLineLeftKind)) {
    // Fails only when both deltas are zero: a line of 300 by 0 passes.
    if (e.param[1] == 0 && e.param[2] == 0) return "Horizontal or Vertical dimension must not equal zero!";
    if (e.param[0] <= 0) return kLineWidth;
  } else if (IsArcKind(kind)) {
    if (e.param[0] < 1) return kLineWidth;
    // An arc keeps its sweep angle in pinIndex, the word that holds the pin number of a pad.
    if (e.pinIndex == 0) return "Sweep angle must not equal zero!";
  } else if (kind == kSpokePadRoundKind || kind == kSpokePadSquareKind || kind == kThermalRoundKind ||
             kind == kThermalSquareKind) {
    if (length != od) return kNotEqual;
    if (od < 1 || length < 1) return "Padlength and PadOd must be greater than zero.";
    if (!idFits) return kIdTooLarge;
  } else if (kind == kSpokePadOvalKind || kind == kSpokePadRectKind || kind == kThermalOvalKind ||
             kind == kThermalRectKind) {
    if (length == od) return kEqual;
    if (!idFits) return kIdTooLarge;
  }
  return nullptr;
}

// Runs the dialog on the ElementRecord. A hit answered with 1 has been dealt with here, as when OK
// is refused with a message; 0 leaves the item to the dialog's own handling.
int16_t ElementProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ElementRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      rec->group = 0;
      SetLabels(dialog, rec);
      ShowFields(dialog, rec, 0);
      RedrawPreview(dialog, rec);
      return 0;
    case kDialogUpdate:
      RedrawPreview(dialog, rec);
      return 0;
    case kDialogItemHit: {
      const int16_t item = message->item;
      if (item == kElementFlags) {
        // The flags are edited in a copy and taken over on OK; they still reach the object only if
        // this dialog is accepted too.
        uint8_t flags[2] = {rec->element.flags[0], rec->element.flags[1]};
        if (HiddenAttributesDialog(flags)) std::memcpy(rec->element.flags, flags, 2);
        return 1;
      }
      if (item == 1) {
        if (const char* failure = ValidationMessage(rec->element)) {
          ShowErrorAlert(std::string_view(failure));
          return 1;
        }
        rec->ok = 1;
        return 0;
      }
      const int16_t kindBefore = rec->element.kind;
      if (!TakeTypedValue(dialog, rec, item)) return 0;
      // Must come before ShowFields and RedrawPreview, which both read the bounds: one shows them,
      // the other picks its scale from them.
      GrowBounds(&rec->element);
      if (rec->element.kind != kindBefore) SetLabels(dialog, rec);
      // The next-kind item is a button, not a field, so all fields are rewritten, the kind number
      // included.
      ShowFields(dialog, rec, item == kElementNextKind ? int16_t(0) : item);
      RedrawPreview(dialog, rec);
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Hidden Attributes (514) -----------------------------------------------------------

struct HiddenRecord {
  uint8_t flags[2];
  uint8_t ok;
};

void ShowHiddenBits(DialogRef dialog, const HiddenRecord* rec) {
  // Items 4 to 19 stand for bits 0 to 15.
  for (int16_t bit = 0; bit < 16; ++bit) SetCheckBoxItem(dialog, int16_t(4 + bit), BitTst(rec->flags, bit));
}

int16_t HiddenProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<HiddenRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowHiddenBits(dialog, rec);
      return 0;
    case kDialogItemHit: {
      const int16_t item = message->item;
      if (item < 4 || item > 19) return 0;
      const int16_t bit = int16_t(item - 4);
      // Only "Marked", bit 14 and "MASK" mean anything; the reserved boxes stay as they are.
      if (bit == 0 || bit == 14 || bit == 15) BitPut(rec->flags, bit, !BitTst(rec->flags, bit));
      // All boxes are set again from the flags, so a click on a reserved box leaves it showing its
      // stored bit.
      ShowHiddenBits(dialog, rec);
      return 1;
    }
    case kDialogEnd:
      // The outcome is settled when the dialog ends: item 1 accepts, and any other item leaves the
      // caller's flags untouched.
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// Decides whether the dialog opens, OK is enabled and the element is drawn or measured. A kind
// added here also needs a group in LabelGroup, or the dialog keeps the previous kind's labels.
bool IsElementKindEditable(int16_t kind) {
  return InKinds(kind,
                 {kHoleKind, kOvalFrameKind, kTargetKind, kRectFilledKind, kOvalFilledKind, kArcKind, kArcWedgeKind,
                  kTriangleFrameKind, kTriangleFilledKind, kMarkerKind},
                 kRoundPadKind, kRectFrameKind) ||
         (kind >= kSpokePadRoundKind && kind <= kThermalRectKind) ||
         (kind >= kTickedLineRightKind && kind <= kTickedArcOutKind);
}

// For these kinds param[1] and param[2] are signed offsets from the point to the other end. The
// answer governs the delta and end fields as well as the preview's scaling.
bool IsTwoPointKind(int16_t kind) {
  return InKinds(kind,
                 {kLineKind, kRectFrameKind, kOvalFrameKind, kRectFilledKind, kOvalFilledKind, kArcKind, kArcWedgeKind,
                  kTriangleFrameKind, kTriangleFilledKind, kLinePadKind},
                 kTickedLineRightKind, kTickedArcOutKind);
}

// Finds the smallest positive number that no layered element carries: pins 1, 2 and 4 give 3. An
// object without elements gives 1.
int16_t NextFreePinNumber(Handle object) {
  if (!IsValidHandle(object)) return 1;
  const auto* o = HandleAs<DesignObject>(object);
  if (!IsValidHandle(o->elements) || o->elementCount <= 0) return 1;
  const auto* elements = HandleAs<DesignElement>(o->elements);
  int16_t candidate = 1;
  for (int16_t i = 0; i < o->elementCount; ++i) {
    // Other kinds are passed over because their pinIndex need not be a pin number. The restart
    // catches numbers out of order: for pins 2, 1 the second element raises the candidate to 2,
    // the new pass meets the 2, and the result is 3. The search ends because the candidate rises
    // with each restart.
    if (IsElementLayered(elements[i].kind) && elements[i].pinIndex == candidate) {
      ++candidate;
      i = -1;  // taken: look again from the first element
    }
  }
  return candidate;
}

// The index counts from 1. Returns true only when the element was written back; on Cancel, a bad
// index or a kind that cannot be edited the object is unchanged.
bool EditElementParameters(uint8_t numbering, Handle object, int16_t index) {
  if (!IsValidHandle(object)) return false;
  auto* o = HandleAs<DesignObject>(object);
  if (!IsValidHandle(o->elements) || index < 1 || index > o->elementCount) return false;
  ElementRecord rec{};
  rec.numbering = numbering;
  rec.element = HandleAs<DesignElement>(o->elements)[index - 1];
  if (!IsElementKindEditable(rec.element.kind)) return false;
  RunModalDialog(kElementParametersDialogId, kBoardDialogFlags, ElementProc, &rec);
  if (!rec.ok) return false;
  // A pad left at pin 0 gets a free number. The object still holds the old element here, so that
  // element's number counts as taken if it was a layered kind.
  if (rec.element.pinIndex == 0 && IsElementLayered(rec.element.kind)) rec.element.pinIndex = NextFreePinNumber(object);
  // Fetched again because a handle's block can move while the dialog runs, which would leave the
  // earlier pointer stale.
  o = HandleAs<DesignObject>(object);
  auto* elements = HandleAs<DesignElement>(o->elements);
  elements[index - 1] = rec.element;
  // The object's bounds are rebuilt from all its elements, so they can shrink as well as grow.
  Rect bounds = elements[0].bounds;
  for (int16_t i = 1; i < o->elementCount; ++i) {
    const Rect& b = elements[i].bounds;
    bounds.top = std::min(bounds.top, b.top);
    bounds.left = std::min(bounds.left, b.left);
    bounds.bottom = std::max(bounds.bottom, b.bottom);
    bounds.right = std::max(bounds.right, b.right);
  }
  o->bounds = bounds;
  // Layers count from 1 and bits from 0: layer 3 sets bit 2. The bit of a layer the element has
  // left is not cleared, as other elements may still be on it.
  if (rec.element.layer >= 1 && rec.element.layer <= kDataLayerCount) BitSet(o->layers, rec.element.layer - 1);
  return true;
}

// Expects two bytes of flags and overwrites them only on OK; null returns false without a dialog.
bool HiddenAttributesDialog(uint8_t* flags) {
  if (!flags) return false;
  HiddenRecord rec{{flags[0], flags[1]}, 0};
  RunModalDialog(kHiddenAttributesDialogId, kBoardDialogFlags, HiddenProc, &rec);
  if (rec.ok) std::memcpy(flags, rec.flags, 2);
  return rec.ok != 0;
}
