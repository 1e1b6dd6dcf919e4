/*
 * Keeps the state bits of gCurrentDesign and answers small questions about its objects and
 * elements. The marks and tests go through PutDesignBit and DesignBit, which check for a design
 * themselves, so their callers need no check of their own. Object names are looked up in the
 * current design's label pool, so a name test is only meaningful for an object of that design. The
 * bounds arithmetic and the hue step work on what they are given or on gRainbowAngle and need no
 * design.
 */
#include "board/shell/designs/DesignState.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "board/database/records/FabTools.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

int16_t gRainbowAngle = 0;

namespace {

void PutDesignBit(int32_t bit, bool on) {
  if (gCurrentDesign) BitPut(gCurrentDesign->designFlags, bit, on);
}

bool DesignBit(int32_t bit) { return gCurrentDesign && BitTst(gCurrentDesign->designFlags, bit); }

// The view points into buffer, so it lasts only as long as the caller's Str255; without a design
// it is empty.
std::string_view ObjectName(const DesignObject* object, unsigned char* buffer) {
  buffer[0] = 0;
  if (gCurrentDesign) GetNameEntryPString(object->name, gCurrentDesign->labelPool, buffer);
  return std::string_view(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

}  // namespace

// ---- Design state bits ------------------------------------------------------------

void MarkWindowDocumentDirty(int16_t kind) {
  if (kind == kDesignWindowKind) MarkDesignChanged();
  if (kind == kFootprintWindowKind && gBoardShellHooks.markFootprintEditorDirty)
    gBoardShellHooks.markFootprintEditorDirty();
}

void MarkDesignChanged() { PutDesignBit(kDesignChangedBit, true); }
void MarkDesignClean() { PutDesignBit(kDesignChangedBit, false); }
bool IsDesignChanged() { return DesignBit(kDesignChangedBit); }

void MarkDesignDamaged() { PutDesignBit(kDesignDamagedBit, true); }
void ClearDesignDamaged() { PutDesignBit(kDesignDamagedBit, false); }
bool IsDesignDamaged() { return DesignBit(kDesignDamagedBit); }

void SetDesignNeedsCompress() {
  PutDesignBit(kDesignNeedsCompressBit, true);
  if (gDesignDefaults) BitSet(gDesignDefaults->validateOptions, kDoAllChecksBit);
}
// Takes back the design's own bit only; "Do ALL Checks" stays set in the defaults.
void ClearDesignNeedsCompress() { PutDesignBit(kDesignNeedsCompressBit, false); }
bool DesignNeedsCompress() { return DesignBit(kDesignNeedsCompressBit); }

// ---- Nets and objects -------------------------------------------------------------

bool IsObjectFlag2Clear(Handle object) {
  const auto* o = HandleAs<DesignObject>(object);
  return o && !BitTst(o->flags, 2);
}

bool IsDrillTemplateObject(Handle object) {
  const auto* o = HandleAs<DesignObject>(object);
  if (!o || !gCurrentDesign) return false;
  Str255 name;
  return ObjectName(o, name) == "DRILL TEMPLATE";
}

void GetOutlineTemplateBounds(Rect* bounds) {
  *bounds = kEmptyBounds;
  if (!gCurrentDesign) return;
  const DesignObject* found = nullptr;
  // The whole list is walked, so a later match replaces an earlier one; the guard ends the walk
  // should the links form a circle.
  int32_t guard = 0;
  for (Handle h = gCurrentDesign->objectListHead; h && guard < 10000000; ++guard) {
    const auto* o = HandleAs<DesignObject>(h);
    if (!o) break;
    Str255 name;
    if (ObjectName(o, name).find("OUTLINE") != std::string_view::npos) found = o;
    h = o->next;
  }
  // A box of top 100, left 200, bottom 400, right 600 becomes 150, 250, 350, 550.
  if (!found) return;
  *bounds = Rect{int16_t(found->bounds.top + 50), int16_t(found->bounds.left + 50), int16_t(found->bounds.bottom - 50),
                 int16_t(found->bounds.right - 50)};
}

// ---- Bounds and moves -------------------------------------------------------------

void AddToBounds(Rect* bounds, const Rect& rect) {
  bounds->top = std::min(bounds->top, rect.top);
  bounds->left = std::min(bounds->left, rect.left);
  bounds->bottom = std::max(bounds->bottom, rect.bottom);
  bounds->right = std::max(bounds->right, rect.right);
}

void OffsetLoadedElement(Point delta, Handle elements, int32_t index, Rect* before, Rect* after) {
  // The handle size divided by kElementSize is the element count, so a partial element at the end
  // is not reachable.
  if (!elements || index < 1 || GetHandleSize(elements) / kElementSize < index) return;
  auto* e = HandleAs<DesignElement>(elements) + (index - 1);
  // Taken before the move, as after is taken once it is done; one rectangle passed for both ends
  // up covering the old and the new position.
  if (before) AddToBounds(before, e->bounds);
  e->point.v = int16_t(e->point.v + delta.v);
  e->point.h = int16_t(e->point.h + delta.h);
  e->bounds.top = int16_t(e->bounds.top + delta.v);
  e->bounds.bottom = int16_t(e->bounds.bottom + delta.v);
  e->bounds.left = int16_t(e->bounds.left + delta.h);
  e->bounds.right = int16_t(e->bounds.right + delta.h);
  if (after) AddToBounds(after, e->bounds);
}

// ---- Drawing values ---------------------------------------------------------------

int16_t StepRainbowAngle() {
  // From 340 the step gives 350 and answers 0; from 350 it reaches 360, which is stored as 0 and
  // answered with 1.
  gRainbowAngle = int16_t(gRainbowAngle + 10);
  if (gRainbowAngle < 360) return 0;
  gRainbowAngle = int16_t(gRainbowAngle % 360);
  return 1;
}
