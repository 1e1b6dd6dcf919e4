#include "board/editing/validation/ArcRecords.h"

#include <algorithm>
#include <cmath>

#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"

namespace {

Handle FirstObjectOf(int16_t windowKind) {
  if (windowKind == kFootprintWindowKind) {
    TextListOwner owner;
    return gBoardEditingHooks.editorTextList && gBoardEditingHooks.editorTextList(&owner) ? owner.objects : 0;
  }
  DesignRecord* design = gCurrentDesign;
  return windowKind == kDesignWindowKind && design ? design->objectListHead : 0;
}

// Adjusts the object's arcs; its bounds become the union of its elements'
// when one changed.
int32_t AdjustObjectArcs(Handle object, bool keepSweep) {
  auto* o = HandleAs<DesignObject>(object);
  if (!IsValidHandle(o->elements)) return 0;
  auto* elements = HandleAs<DesignElement>(o->elements);
  const int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
  int32_t adjusted = 0;
  for (int32_t i = 0; i < count; ++i)
    if (AdjustOldArc(&elements[i], keepSweep)) ++adjusted;
  if (adjusted && count > 0) {
    Rect all = elements[0].bounds;
    for (int32_t i = 1; i < count; ++i) UnionRect(&all, &elements[i].bounds, &all);
    o->bounds = all;
  }
  return adjusted;
}

}  // namespace

bool AdjustOldArc(DesignElement* e, bool keepSweep) {
  if (!e || !IsArcKind(e->kind)) return false;
  const int32_t dh = e->param[1], dv = e->param[2];
  if (dh == 0 && dv == 0) return false;
  const int32_t ch = e->point.h + dh, cv = e->point.v + dv;
  const int32_t radius = int32_t(std::lround(std::hypot(double(dh), double(dv))));
  // Whole degrees clockwise from 12 o'clock (v grows downward) of the start
  // point seen from the centre.
  constexpr double kDegreesPerRadian = 57.29577951308232;
  int32_t start = int32_t(std::lround(std::atan2(double(-dh), double(dv)) * kDegreesPerRadian));
  start = ((start % 360) + 360) % 360;
  // The oval is framed with the line width inside it, so it reaches half the
  // width beyond the radius; ticked arcs leave room for their tick.
  const int32_t width = std::max<int32_t>(e->param[0], 1);
  const int32_t reach = radius + width / 2 + (e->kind == kTickedArcInKind || e->kind == kTickedArcOutKind ? 50 : 0);
  e->bounds = Rect{Clamp16(cv - reach), Clamp16(ch - reach), Clamp16(cv + reach), Clamp16(ch + reach)};
  e->param[3] = int16_t(start);
  if (!keepSweep) e->pinIndex = 90;
  // Arcs made now keep no offset; a stale one would be applied again by a
  // later update, after the arc has been moved or turned.
  e->param[1] = 0;
  e->param[2] = 0;
  return true;
}

int32_t AdjustArcRecords(int16_t windowKind) { return AdjustArcRecordsOf(FirstObjectOf(windowKind), windowKind); }

int32_t AdjustArcRecordsOf(Handle first, int16_t windowKind) {
  if (!IsValidHandle(first)) return 0;
  if (!ConfirmAlert("Do you want Arc records adjusted?", "Adjust", "NO")) return 0;
  const bool keepSweep = ConfirmAlert("Do you want to keep old Arc angle?", "Keep", "NO") != 0;
  int32_t adjusted = 0;
  for (Handle h = first; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    adjusted += AdjustObjectArcs(h, keepSweep);
  if (adjusted) MarkWindowDocumentDirty(windowKind);
  return adjusted;
}
