/*
 * Creates, finishes and removes the objects that tools make. A creation begins in the target its
 * window kind names, the generators append elements, and the finish brings layer set and flags
 * into line with them before the target takes the object. In a design an object's number ties it
 * to a bit in the number pool and to its texts, so creation and removal keep object list, pool and
 * texts in step.
 */
#include "board/footprints/creation/ToolObjects.h"

#include <unordered_set>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "platform/core/BitArrays.h"

namespace {

// The largest value of the 16-bit number field.
constexpr int32_t kMostObjectNumbers = 32767;

// The object's elements from the last to the first, in their layers' colours.
void DrawNewObject(DesignRecord* design, Handle object) {
  if (!design || !design->window) return;
  FocusDesignWindow();
  const DesignObject* o = HandleAs<DesignObject>(object);
  const bool selected = BitTst(o->flags, kObjectSelectedBit);
  for (int16_t i = o->elementCount; i >= 1; --i) {
    // The header is looked up again on each pass and the element is copied, so no pointer into a
    // handle is held across the drawing call.
    o = HandleAs<DesignObject>(object);
    const DesignElement e = HandleAs<DesignElement>(o->elements)[i - 1];
    DrawBoardElement(design->diagonalSpokes, &e, 0, selected ? 1 : 0, 0, 0, &design->layerDisplayTable);
  }
}

}  // namespace

// The pool counts from 0 and numbers from 1: bit 32766 is number 32767, the last one, so a first
// free bit of 32767 means full. A design without a pool is not full.
bool DesignObjectNumbersFull(DesignRecord* g) {
  if (!g || !g->objectNumberPool) return false;
  int32_t free = BitArrayFindFree(g->objectNumberPool);
  if (free < 0) free = BitArrayBits(g->objectNumberPool);
  return free >= kMostObjectNumbers;
}

Handle NewNumberedObject(DesignRecord* g) {
  if (!g) return 0;
  if (!g->objectNumberPool) g->objectNumberPool = BitArrayNew(128);
  if (!g->objectNumberPool) return 0;
  if (DesignObjectNumbersFull(g)) return 0;
  int32_t free = BitArrayFindFree(g->objectNumberPool);
  // A negative result is taken as no gap in the array, so the bit just past its end is used.
  if (free < 0) free = BitArrayBits(g->objectNumberPool);
  // The number is claimed before the header is made and given back if that fails.
  if (!BitArraySet(g->objectNumberPool, free)) return 0;
  Handle head = g->objectListHead, tail = g->objectListTail;
  Handle object = NewObjectHeader(&head, &tail);
  if (!object) {
    BitArrayClear(g->objectNumberPool, free);
    return 0;
  }
  // The list ends are written back once the header exists, so a failure leaves the design's list
  // as it was.
  g->objectListHead = head;
  g->objectListTail = tail;
  HandleAs<DesignObject>(object)->number = int16_t(free + 1);
  return object;
}

void DiscardDesignObject(DesignRecord* g, Handle object) { DiscardDesignObjects(g, {object}); }

// Works in passes: unlink the objects, release their numbers, delete the texts bearing those
// numbers, then free the memory. The numbers are read from the objects, so freeing comes last.
void DiscardDesignObjects(DesignRecord* g, const std::vector<Handle>& objects) {
  if (!g) return;
  // A set, so that a handle given twice is freed once.
  std::unordered_set<Handle> doomed;
  for (Handle object : objects)
    if (IsValidHandle(object)) doomed.insert(object);
  if (doomed.empty()) return;
  std::unordered_set<int16_t> numbers;
  Handle previous = 0;
  for (Handle h = g->objectListHead; IsValidHandle(h);) {
    const Handle next = HandleAs<DesignObject>(h)->next;
    if (!doomed.count(h)) {
      previous = h;
      h = next;
      continue;
    }
    // previous stays on the last object kept, so neighbours can go together. Removing B and C from
    // A, B, C, D links A to C, then A to D.
    if (previous)
      HandleAs<DesignObject>(previous)->next = next;
    else
      g->objectListHead = next;
    if (g->objectListTail == h) g->objectListTail = previous;
    h = next;
  }
  for (Handle object : doomed) {
    const int16_t number = HandleAs<DesignObject>(object)->number;
    // Number 0 is no given number; adding it to the set would delete the texts whose objectIndex
    // is 0.
    if (number == 0) continue;
    numbers.insert(number);
    if (number > 0 && g->objectNumberPool) BitArrayClear(g->objectNumberPool, number - 1);
  }
  TextRecord* before = nullptr;
  for (TextRecord* t = g->textListHead; t;) {
    TextRecord* next = t->next;
    if (numbers.count(t->stored.objectIndex))
      DeleteTextRecord(t, &g->textListHead, &g->textListTail, before);
    else
      before = t;
    t = next;
  }
  DesignEditState* edit = EditState(g);
  for (Handle object : doomed) {
    // The edit state must not keep a handle that is about to be disposed of.
    if (edit->currentObject == object) {
      edit->currentObject = 0;
      edit->currentElement = 0;
    }
    DesignObject* o = HandleAs<DesignObject>(object);
    if (o->elements) DisposeHandle(o->elements);
    DisposeHandle(object);
    if (gRecordCounts.objects > 0) --gRecordCounts.objects;
  }
}

// In the footprint editor this fails when no gEditorCreation is set. The design path resets the
// generated name and pad numbering here; BeginInternalFootprint does so itself.
bool BeginToolObject(int16_t windowKind, Handle* object) {
  *object = 0;
  switch (windowKind) {
    case kFootprintWindowKind:
      return gEditorCreation && gEditorCreation->beginObject(object);
    case kInternalFootprintKind:
      return BeginInternalFootprint(object);
    default:
      break;
  }
  *object = NewNumberedObject(gCurrentDesign);
  if (!*object) return false;
  gGeneratedName[0] = 0;
  gPadNumberCounter = 0;
  gPadNumberPrefix[0] = 0;
  return true;
}

void FinishToolObject(int16_t windowKind, Handle object, StringPool pool, bool draw) {
  if (!IsValidHandle(object)) return;
  UpdateObjectLayerSet(object);
  uint8_t changed = 1;
  NormalizeObjectFlags(object, pool, &changed);
  switch (windowKind) {
    case kInternalFootprintKind:
      return FinishInternalFootprint(object, pool, draw);
    case kFootprintWindowKind:
      if (gEditorCreation) gEditorCreation->finishObject(object, pool, draw);
      return;
    default:
      break;
  }
  // Without a name or a pool the object's footprint entry stays as it is.
  if (gGeneratedName[0] && pool) {
    NameEntry entry;
    InternNameEntry(gGeneratedName, &entry, pool);
    HandleAs<DesignObject>(object)->footprint = entry;
  }
  if (draw) DrawNewObject(gCurrentDesign, object);
}

void NormalizeObjectFlags(Handle object, StringPool pool, uint8_t* changed) {
  (void)pool;
  if (!IsValidHandle(object)) return;
  DesignObject* o = HandleAs<DesignObject>(object);
  const bool hasElements = o->elements && o->elementCount > 0;
  if (!o->elements) BitClr(o->flags, kObjectAreaBit);
  bool pads = false;
  if (hasElements) {
    const DesignElement* e = HandleAs<DesignElement>(o->elements);
    if (BitTst(o->flags, kObjectAreaBit) && e[0].kind != kRectFrameKind && e[0].kind != kOvalFrameKind)
      BitClr(o->flags, kObjectAreaBit);
    // One layered element is enough to make the object count as having pads, so the loop stops
    // there.
    for (int16_t i = 0; i < o->elementCount && !pads; ++i) pads = IsElementLayered(e[i].kind);
  } else {
    BitClr(o->flags, kObjectAreaBit);
  }
  if (pads) BitClr(o->flags, kObjectAreaBit);
  // Callers preset *changed to 1. A cleared area bit alone does not touch it.
  if (BitTst(o->flags, kObjectNoPadsBit) != !pads) {
    BitPut(o->flags, kObjectNoPadsBit, !pads);
    if (changed) *changed = 0;
  }
}

uint32_t UpdateObjectLayerSet(Handle object) {
  if (!IsValidHandle(object)) return 0;
  DesignObject* o = HandleAs<DesignObject>(object);
  if (!o->elements || o->elementCount <= 0) return 0;
  // The stored count is not trusted beyond the size of the element handle.
  const int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
  const uint32_t set = ElementLayerSet(HandleAs<DesignElement>(o->elements), count);
  StoreLayerSet(HandleAs<DesignObject>(object)->layers, set);
  return set;
}

void UpdateAllObjectLayerSets() {
  DesignRecord* g = gCurrentDesign;
  if (!g) return;
  uint32_t all = 0;
  for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    UpdateObjectLayerSet(h);
    // Reads the stored set and not the return value, so an object without elements still
    // contributes the set it kept.
    all |= LoadLayerSet(HandleAs<DesignObject>(h)->layers);
  }
  StoreLayerSet(g->objectLayerSet, all);
}
