/*
 * Keeps one footprint in a global record, either half built or finished. Beginning one frees the
 * predecessor and sets up a style list, a string pool and a loose object header for the generators
 * to fill; finishing moves the elements from the header into the record. The record can then be
 * turned and lent to the placement buffer, which shares its handles and text list instead of
 * copying them. For that reason the buffer has to let go before anything here is freed.
 */
#include "board/footprints/creation/InternalFootprint.h"

#include <algorithm>
#include <cstring>

#include "board/database/connectivity/NetStore.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/texts/PadTexts.h"
#include "board/editing/transform/Rotation.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/shell/designs/LibraryChannels.h"
#include "kit/BitStrings.h"
#include "platform/ui/Events.h"

InternalFootprint gInternalFootprint = {};

namespace {

constexpr int32_t kInternalPoolSize = 1024;

// The stand-alone object header while a footprint is being built.
Handle gHeader = 0;

// Hands out the addresses of the record's own list ends, so texts added by the caller land in
// gInternalFootprint. It also answers while the footprint is being built, because pad texts arrive
// before it is finished.
bool InternalTextOwner(int16_t windowKind, TextOwner* owner) {
  if (windowKind != kInternalFootprintKind) return false;
  InternalFootprint& f = gInternalFootprint;
  if (!f.building && !f.present) return false;
  owner->head = &f.textHead;
  owner->tail = &f.textTail;
  owner->pool = f.pool;
  owner->styles = f.styles;
  owner->style = f.style;
  owner->layerSet = f.textLayers;
  return true;
}

// The placement buffer forgets the internal footprint it refers to.
void ForgetInBuffer() {
  if (!gPlacementBuffer.internalFootprint) return;
  const int16_t source = gPlacementBuffer.sourceChannel;
  // Zeroed and not freed: the handles in it belong to gInternalFootprint. The chosen source
  // channel survives.
  std::memset(&gPlacementBuffer, 0, sizeof gPlacementBuffer);
  gPlacementBuffer.sourceChannel = source;
}

// Unites the element bounds; texts do not count. Without elements the result is kEmptyBounds.
void RecomputeBounds() {
  InternalFootprint& f = gInternalFootprint;
  Rect bounds = kEmptyBounds;
  const DesignElement* e = f.elements ? HandleAs<DesignElement>(f.elements) : nullptr;
  for (int16_t i = 0; e && i < f.elementCount; ++i) {
    bounds.left = std::min(bounds.left, e[i].bounds.left);
    bounds.top = std::min(bounds.top, e[i].bounds.top);
    bounds.right = std::max(bounds.right, e[i].bounds.right);
    bounds.bottom = std::max(bounds.bottom, e[i].bounds.bottom);
  }
  f.bounds = bounds;
}

void TurnBy(int16_t step) {
  InternalFootprint& f = gInternalFootprint;
  const Point origin{0, 0};
  DesignElement* e = f.elements ? HandleAs<DesignElement>(f.elements) : nullptr;
  for (int16_t i = 0; e && i < f.elementCount; ++i) RotateElement(&e[i], step, origin, 0.0);
  for (TextRecord* t = f.textHead; t; t = t->next) RotateTextRecord(t, step, origin, 0.0);
  RecomputeBounds();
}

}  // namespace

void InstallInternalFootprintTexts() { gTextOwners.PutInFront("internal footprint", InternalTextOwner); }

// Works at any stage, since each part is tested by itself. Before the finish the elements hang on
// gHeader, afterwards on f.elements with gHeader at 0, so they are freed once.
void DiscardInternalFootprint() {
  InternalFootprint& f = gInternalFootprint;
  ForgetInBuffer();
  if (gHeader) {
    DesignObject* o = HandleAs<DesignObject>(gHeader);
    if (o->elements) DisposeHandle(o->elements);
    DisposeHandle(gHeader);
    gHeader = 0;
    if (gRecordCounts.objects > 0) --gRecordCounts.objects;
  }
  if (f.elements) DisposeHandle(f.elements);
  FreeTextList(f.textHead);
  if (f.pool) {
    // The generators' pool may be this one; clearing it keeps gCreationPool from pointing at a
    // disposed pool.
    if (gCreationPool == f.pool) gCreationPool = 0;
    DisposeStringPool(f.pool);
  }
  if (f.styles) DisposeTextStyleList(f.styles);
  std::memset(&f, 0, sizeof f);
  f.appliedRotation = 1;
}

bool BeginInternalFootprint(Handle* object) {
  *object = 0;
  DiscardInternalFootprint();
  // A footprint still waiting to be placed when the program ends is given back.
  ReleaseAtExit(DiscardInternalFootprint);
  InternalFootprint& f = gInternalFootprint;
  DesignRecord* g = gCurrentDesign;
  f.styles = NewTextStyleList(gApplicationZone);
  f.pool = NewStringPool(gApplicationZone, kInternalPoolSize);
  if (f.styles) {
    TextStyle scratch{};
    CopyTextStyleParts(g && g->defaultStyle ? g->defaultStyle : DefaultTextStyle(), &scratch, 1 | 2 | 4);
    // The size falls back to 90 when no design is current.
    SetTextStyleSize(&scratch, g ? g->textSize : 90);
    SetTextStyleFace(&scratch, 0);
    f.style = InternTextStyle(&scratch, f.styles);
  }
  // The list ends are local, so the header joins no design's object list.
  Handle head = 0, tail = 0;
  // A missing list, style or pool leaves gHeader at 0, so one failure path below gives back
  // whatever was made.
  gHeader = f.styles && f.style && f.pool ? NewObjectHeader(&head, &tail) : 0;
  if (!gHeader) {
    DiscardInternalFootprint();
    return false;
  }
  HandleAs<DesignObject>(gHeader)->number = 1;
  f.building = true;
  f.appliedRotation = 1;
  gCreationPool = f.pool;
  gGeneratedName[0] = 0;
  gPadNumberCounter = 0;
  gPadNumberPrefix[0] = 0;
  *object = gHeader;
  return true;
}

void FinishInternalFootprint(Handle object, StringPool pool, bool draw) {
  (void)draw;  // the internal footprint is drawn only as the placement shadow
  InternalFootprint& f = gInternalFootprint;
  // Accepts just the header made by the last begin; with another handle nothing changes.
  if (!IsValidHandle(object) || object != gHeader) return;
  UpdateObjectLayerSet(object);
  uint8_t changed = 1;
  NormalizeObjectFlags(object, pool, &changed);
  DesignObject* o = HandleAs<DesignObject>(object);
  f.elements = o->elements;
  f.elementCount = o->elementCount;
  f.bounds = o->bounds;
  f.flags[0] = o->flags[0];
  f.flags[1] = o->flags[1];
  BitClr(f.flags, kObjectSelectedBit);
  f.classId = o->classId;
  // The element handle now belongs to the record, so it is taken out of the header before that is
  // disposed of.
  o->elements = 0;
  DisposeHandle(gHeader);
  gHeader = 0;
  if (gRecordCounts.objects > 0) --gRecordCounts.objects;
  if (pool) f.pool = pool;
  // The first byte is the length, so a name of 5 characters copies 6 bytes.
  std::memcpy(f.name, gGeneratedName, size_t(gGeneratedName[0]) + 1);
  std::memset(f.textLayers, 0, sizeof f.textLayers);
  // Layers 1 to 32 become bits 0 to 31 of the four bytes; a text on another layer is left out of
  // the set.
  for (TextRecord* t = f.textHead; t; t = t->next)
    if (t->stored.layer >= 1 && t->stored.layer <= 32) BitSet(f.textLayers, t->stored.layer - 1);
  f.reference = Point{0, 0};
  // The reference is the mouse position in the design window's coordinates, or the origin when no
  // window is open.
  if (gCurrentDesign && gCurrentDesign->window) {
    FocusDesignWindow();
    GetMouse(&f.reference);
  }
  f.appliedRotation = 1;
  f.building = false;
  f.present = true;
}

void TurnInternalFootprint(int16_t step) {
  InternalFootprint& f = gInternalFootprint;
  if (!f.present) return;
  auto turns = [](int16_t s) { return s >= kRotateQuarter && s <= kMirrorTopBottom; };
  // A step outside the turning range counts as 1, as built.
  if (!turns(step)) step = 1;
  if (f.appliedRotation == step) return;
  // Quarter turns undo each other; the half turn and the mirrors undo themselves.
  if (turns(f.appliedRotation))
    TurnBy(f.appliedRotation == kRotateQuarter       ? int16_t(kRotateQuarterBack)
           : f.appliedRotation == kRotateQuarterBack ? int16_t(kRotateQuarter)
                                                     : f.appliedRotation);
  // The footprint is back as built at this point, so steps replace each other and do not add up.
  // From kRotateQuarter to kRotateQuarterBack it turns back twice: once to undo, once to apply.
  if (turns(step)) TurnBy(step);
  f.appliedRotation = step;
}

bool ReferInternalFootprint(int16_t step) {
  InternalFootprint& f = gInternalFootprint;
  if (!f.present) return false;
  // A buffer with contents of its own is freed first. One that already refers to the internal
  // footprint must not be, since that would free the handles about to be lent again.
  if (!gPlacementBuffer.internalFootprint) FreePlacementBuffer();
  // Has to come before the copying below, because the bounds are copied by value and change with
  // the turn.
  TurnInternalFootprint(step);
  PlacementBuffer& b = gPlacementBuffer;
  std::memset(&b, 0, sizeof b);
  b.elements = f.elements;
  b.elementCount = f.elementCount;
  b.textHead = f.textHead;
  b.textTail = f.textTail;
  b.pool = f.pool;
  b.styles = f.styles;
  b.defaultStyle = f.style;
  b.bounds = f.bounds;
  if (f.elements && f.elementCount > 0) {
    // The count is capped by what the handle really holds: with 36-byte elements, 72 bytes give at
    // most 2, whatever elementCount says.
    const int32_t count = std::min<int32_t>(f.elementCount, GetHandleSize(f.elements) / kElementSize);
    StoreLayerSet(b.elementLayers, ElementLayerSet(HandleAs<DesignElement>(f.elements), count));
  }
  std::memcpy(b.textLayers, f.textLayers, sizeof b.textLayers);
  b.objectFlags[0] = f.flags[0];
  b.objectFlags[1] = f.flags[1];
  b.classId = f.classId;
  std::memcpy(b.description, f.name, size_t(f.name[0]) + 1);
  b.sourceChannel = kChannelInternal;
  b.internalFootprint = 1;
  return true;
}
