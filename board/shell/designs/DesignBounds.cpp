/*
 * Computes the rectangles that enclose a design's contents and moves objects or elements together
 * with their texts. The bounds functions work on gCurrentDesign and start from kEmptyBounds, which
 * is also the result when nothing contributes. The two move functions work on the handles and text
 * list they are given, and add the old and new areas to before and after. Those rectangles are
 * only ever enlarged and may be null, so a caller who passes them must set them up first.
 */
#include "board/shell/designs/DesignBounds.h"

#include "board/shell/designs/DesignState.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "platform/draw/Geometry.h"
#include "suite/dialogs/CommonDialogs.h"

bool gPlotOutputFailed = false;

namespace {

// Walks the object list; a damaged list cannot loop for ever.
template <typename Visit>
void ForEachObject(Handle head, Visit&& visit) {
  int32_t guard = 0;
  for (Handle h = head; h && guard < 10000000; ++guard) {
    auto* o = HandleAs<DesignObject>(h);
    if (!o) break;
    // Read before the visit, so that the walk goes on correctly even if the visitor changes the
    // object's link.
    Handle next = o->next;
    visit(h, o);
    h = next;
  }
}

// Both ranges include their ends and rely on the pad kinds being numbered without other kinds in
// between.
bool IsPadLikeKind(int16_t kind) {
  return (kind >= kRoundPadKind && kind <= kRectPadVKind) || (kind >= kSpokePadRoundKind && kind <= 63);
}

void MoveRect(Rect* r, Point delta) { OffsetRect(r, delta.h, delta.v); }

// A negative inset moves each edge outwards: 0, 0, 10, 10 grown by 11 becomes -11, -11, 21, 21.
// The argument itself is not changed.
Rect Grown(const Rect& r, int16_t by) {
  Rect g = r;
  InsetRect(&g, int16_t(-by), int16_t(-by));
  return g;
}

}  // namespace

void SelectionBounds(int16_t kind, Rect* rect) {
  *rect = kEmptyBounds;
  if (kind != kDesignWindowKind || !gCurrentDesign) return;
  ForEachObject(gCurrentDesign->objectListHead, [&](Handle, DesignObject* o) {
    IdleSpinCursor();
    if (BitTst(o->flags, 0)) AddToBounds(rect, o->bounds);
  });
  for (TextRecord* t = gCurrentDesign->textListHead; t; t = t->next)
    if (IsTextSelected(t)) AddToBounds(rect, t->stored.bounds);
}

void ComputeObjectsBounds(Rect* rect) {
  *rect = kEmptyBounds;
  if (!gCurrentDesign) return;
  ForEachObject(gCurrentDesign->objectListHead, [&](Handle, DesignObject* o) {
    IdleSpinCursor();
    AddToBounds(rect, o->bounds);
  });
  ElementArray nets = gCurrentDesign->netStore;
  void* p = nullptr;
  // The failure flag is tested before each net, so a failed plot ends this loop with the nets
  // gathered so far.
  for (int32_t index = 0; nets && !gPlotOutputFailed && NextUsedElement(nets, &index, &p);) {
    IdleSpinCursor();
    AddToBounds(rect, static_cast<NetRecord*>(p)->bounds);
  }
  for (TextRecord* t = gCurrentDesign->textListHead; t; t = t->next)
    if (!TextFlag(t, kTextNotVisible)) AddToBounds(rect, t->stored.bounds);
}

void GetBoardBounds(Rect* rect) {
  GetOutlineTemplateBounds(rect);
  // An outline without positive height and width counts as missing, and the bounds are then taken
  // from the contents.
  if (rect->bottom > rect->top && rect->right > rect->left) return;
  ShowStatusNote("No Board Outline Template exists!! Computing Temporary Bounds.\r\nComputing approximate Area.");
  ComputeObjectsBounds(rect);
  HideStatusNote();
}

void OffsetElement(Point delta, Handle elements, int32_t index, TextRecord* texts, Rect* before, Rect* after) {
  // The block's size gives the number of elements: with three elements, index 4 is refused and
  // nothing moves.
  if (!elements || index < 1 || GetHandleSize(elements) / int32_t(sizeof(DesignElement)) < index) return;
  OffsetLoadedElement(delta, elements, index, before, after);
  const DesignElement& e = HandleAs<DesignElement>(elements)[index - 1];
  if (!IsPadLikeKind(e.kind)) return;
  for (TextRecord* t = texts; t; t = t->next) {
    // The match is by pin number alone, so the list should hold only texts that belong with this
    // element's object.
    if (t->stored.pinNode != e.pinIndex) continue;
    if (before) AddToBounds(before, t->stored.bounds);
    MoveRect(&t->stored.bounds, delta);
    if (after) AddToBounds(after, t->stored.bounds);
  }
}

void OffsetObjectElements(Point delta, Handle object, TextRecord* texts, Rect* before, Rect* after) {
  auto* o = HandleAs<DesignObject>(object);
  if (!o) return;
  // The old area has to be recorded before anything moves, and the new one at the very end.
  if (before) AddToBounds(before, Grown(o->bounds, 11));
  MoveRect(&o->bounds, delta);
  o->datum.h = int16_t(o->datum.h + delta.h);
  o->datum.v = int16_t(o->datum.v + delta.v);
  int32_t count = o->elements ? GetHandleSize(o->elements) / int32_t(sizeof(DesignElement)) : 0;
  for (int32_t i = 0; i < count; ++i) {
    DesignElement& e = HandleAs<DesignElement>(o->elements)[i];
    e.point.h = int16_t(e.point.h + delta.h);
    e.point.v = int16_t(e.point.v + delta.v);
    MoveRect(&e.bounds, delta);
  }
  // The object's texts (its reference) may lie outside its bounds: where they
  // were and where they go are drawn again too.
  for (TextRecord* t = texts; t; t = t->next) {
    // Texts of other objects stay put, and so do those with the kTextSelected2 flag.
    if (t->stored.objectIndex != o->number || TextFlag(t, kTextSelected2)) continue;
    if (before) AddToBounds(before, Grown(t->stored.bounds, 11));
    MoveRect(&t->stored.bounds, delta);
    if (after) AddToBounds(after, Grown(t->stored.bounds, 11));
  }
  if (after) AddToBounds(after, Grown(o->bounds, 11));
}
