/*
 * Provides the object under construction that the template makers fill, along with helpers to
 * find, name and delete objects. A ToolingObject owns its object from Begin until it is linked
 * into a design, joined into a footprint or discarded, and its destructor discards whatever is
 * still held. The order for a design is Begin, TakeNumber, Add for each element, Fill, then one of
 * the Link calls, since Fill stores the bounds gathered by Add and linking uses the destination
 * layer set by Fill. For the footprint editor JoinEditorTooling takes the place of Fill and
 * linking.
 */
#include "board/outputs/tooling/ToolingInternal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/validation/DesignValidation.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"

// On success either the design or the editor is set, not both, and callers tell the windows apart
// by testing the design. `objects` can still be 0 when the list is empty.
bool ToolingWindowOf(int16_t windowKind, ToolingWindow* window) {
  *window = ToolingWindow{};
  if (windowKind == kDesignWindowKind && gCurrentDesign) {
    window->design = gCurrentDesign;
    window->objects = gCurrentDesign->objectListHead;
    return true;
  }
  if (windowKind != kFootprintWindowKind || !gFootprintEditor) return false;
  window->editor = gFootprintEditor;
  window->objects = IsValidHandle(gFootprintEditor->footprintObject) ? gFootprintEditor->footprintObject : 0;
  return true;
}

ToolingObject::~ToolingObject() {
  if (object_) Discard();
}

bool ToolingObject::Begin() {
  // The list ends are local, so the new object is not yet part of the design's list and can be
  // thrown away without unlinking.
  Handle head = 0, tail = 0;
  object_ = NewObjectHeader(&head, &tail);
  bounds_ = Rect{0, 0, 0, 0};
  boundsEmpty_ = true;
  return object_ != 0;
}

void ToolingObject::TakeNumber() {
  // A second call keeps the first number. In the footprint editor there is no design and therefore
  // no pool, so the number stays 0.
  if (!object_ || number_ || !design_) return;
  const int32_t bit = BitArrayTakeFree(design_->objectNumberPool);
  // Object numbers are 16 bits: a pool grown past them gives its bit back.
  if (bit >= INT16_MAX) BitArrayClear(design_->objectNumberPool, bit);
  // Pool bit n stands for object number n + 1, so bit 0 gives 1 and bit 32766 gives 32767, the
  // largest that fits. With no usable bit the number is 0.
  number_ = bit < 0 || bit >= INT16_MAX ? 0 : int16_t(bit + 1);
  HandleAs<DesignObject>(object_)->number = number_;
}

bool ToolingObject::Add(const DesignElement& element) {
  if (!object_ || !AppendElement(object_, &element)) return false;
  // The first element sets the bounds outright. Uniting it with the zero rectangle from Begin
  // would stretch them to the origin, so that an element at 100 to 140 would yield 0 to 140.
  if (boundsEmpty_)
    bounds_ = element.bounds;
  else
    AddToBounds(&bounds_, element.bounds);
  boundsEmpty_ = false;
  return true;
}

int16_t ToolingObject::elementCount() const { return object_ ? HandleAs<DesignObject>(object_)->elementCount : 0; }

// Call it after the last Add, since the bounds and the datum at their top left corner are taken as
// they stand now.
void ToolingObject::Fill(std::string_view name, int16_t destination, std::initializer_list<int32_t> flagBits) {
  if (!object_ || !design_) return;
  destination_ = destination;
  Str255 text;
  CToPStr(std::string(name).c_str(), text);
  NameEntry entry{};
  InternNameEntry(text, &entry, design_->labelPool);
  DesignObject* o = HandleAs<DesignObject>(object_);
  o->name = entry;
  o->bounds = bounds_;
  o->datum = Point{bounds_.top, bounds_.left};
  std::fill(std::begin(o->layers), std::end(o->layers), uint8_t(0));
  if (destination >= 1 && destination <= 32) BitSet(o->layers, destination - 1);
  for (int32_t bit : flagBits) BitSet(o->flags, bit);
}

void ToolingObject::Linked() {
  if (destination_ >= 1 && destination_ <= 32) BitSet(design_->objectLayerSet, destination_ - 1);
  BitSet(design_->designFlags, kDesignChangedBit);
  // The design owns the object from here on. Clearing the handle keeps the destructor from
  // disposing of a record that is now in the list.
  object_ = 0;
  number_ = 0;
}

// Needs a design, like LinkAtFront. When the stored tail is not valid, the last object is found by
// walking from the head.
void ToolingObject::LinkAtEnd() {
  if (!object_) return;
  Handle last = design_->objectListTail;
  if (!IsValidHandle(last)) {
    last = design_->objectListHead;
    while (IsValidHandle(last) && IsValidHandle(HandleAs<DesignObject>(last)->next))
      last = HandleAs<DesignObject>(last)->next;
  }
  if (IsValidHandle(last))
    HandleAs<DesignObject>(last)->next = object_;
  else
    design_->objectListHead = object_;
  design_->objectListTail = object_;
  Linked();
}

void ToolingObject::LinkAtFront() {
  if (!object_) return;
  HandleAs<DesignObject>(object_)->next = design_->objectListHead;
  design_->objectListHead = object_;
  // In a list that was empty the new object is also the last one.
  if (!design_->objectListTail) design_->objectListTail = object_;
  Linked();
}

void ToolingObject::Discard() {
  if (!object_) return;
  DesignObject* o = HandleAs<DesignObject>(object_);
  if (IsValidHandle(o->elements)) DisposeHandle(o->elements);
  DisposeHandle(object_);
  --gRecordCounts.objects;
  // Gives the number back to the pool by the reverse of the step in TakeNumber: number 5 frees bit
  // 4.
  if (number_ > 0 && design_) BitArrayClear(design_->objectNumberPool, number_ - 1);
  object_ = 0;
  number_ = 0;
}

// Copies the elements to the end of the target's and then discards the construction. On false the
// construction is still held and the caller has to discard it. With nothing to add it returns true
// and leaves the target unchanged.
bool ToolingObject::JoinInto(Handle target) {
  if (!object_ || !IsValidHandle(target)) return false;
  const int32_t added = elementCount();
  if (added == 0) {
    Discard();
    return true;
  }
  DesignObject* o = HandleAs<DesignObject>(target);
  const int32_t had = IsValidHandle(o->elements) ? o->elementCount : 0;
  // The count is a 16-bit field: 32000 + 800 = 32800 would not fit and is refused before any
  // memory is touched.
  if (had + added > INT16_MAX) return false;
  const Handle from = HandleAs<DesignObject>(object_)->elements;
  if (!IsValidHandle(o->elements)) {
    const Handle block = NewHandle(Size(added) * kElementSize);
    if (!block) return false;
    HandleAs<DesignObject>(target)->elements = block;
  } else if (SetHandleSize(o->elements, Size(had + added) * kElementSize) != 0) {
    return false;
  }
  // Fetched again because the allocation above can move memory.
  o = HandleAs<DesignObject>(target);
  std::memcpy(HandleAs<DesignElement>(o->elements) + had, HandleAs<DesignElement>(from), size_t(added) * kElementSize);
  o->elementCount = int16_t(had + added);
  if (had == 0)
    o->bounds = bounds_;
  else
    AddToBounds(&o->bounds, bounds_);
  // Only the appended elements are looked at; the target's set already covers the earlier ones.
  const DesignElement* e = HandleAs<DesignElement>(o->elements) + had;
  for (int32_t i = 0; i < added; ++i)
    if (e[i].layer >= 1 && e[i].layer <= 32) BitSet(o->layers, e[i].layer - 1);
  // The elements were copied, so this frees only the construction's own blocks.
  Discard();
  return true;
}

bool JoinEditorTooling(ToolingObject* construction, const char* memoryMessage) {
  FootprintEditorRecord* editor = gFootprintEditor;
  // A missing editor and a failed join end the same way, with the construction discarded and the
  // caller's message shown.
  if (!editor || !construction->JoinInto(editor->footprintObject)) {
    construction->Discard();
    ShowErrorAlert(memoryMessage);
    return false;
  }
  if (editor->window) InvalWindowPane(editor->window, kAllPanes);
  return true;
}

// The buffer receives a Pascal string: a length byte, then the characters. The returned view
// points into it, so it holds only until the buffer is reused, and the buffer must have room for a
// Str255.
std::string_view ToolingObjectName(DesignRecord* design, const DesignObject* object, unsigned char* buffer) {
  buffer[0] = 0;
  GetNameEntryPString(object->name, design->labelPool, buffer);
  return std::string_view(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

namespace {

bool IsNamedTemplate(DesignRecord* design, const DesignObject* o, std::string_view name, bool templatesOnly,
                     unsigned char* buffer) {
  // Area objects can bear the same name as a template made from them, so this flag sets them apart
  // before names are compared.
  if (templatesOnly && BitTst(o->flags, kObjectAreaBit)) return false;
  return ToolingObjectName(design, o, buffer) == name;
}

}  // namespace

bool HasObjectsNamed(DesignRecord* design, std::string_view name, bool templatesOnly) {
  Str255 buffer;
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    if (IsNamedTemplate(design, HandleAs<DesignObject>(h), name, templatesOnly, buffer)) return true;
  return false;
}

void DeleteObjectsNamed(DesignRecord* design, std::string_view name, bool templatesOnly) {
  // The delete takes whatever is selected, so the user's selection is cleared first or it would be
  // deleted as well. It is cleared even when no object bears the name.
  DeselectAllObjects(design);
  DeselectAllTexts(design, nullptr);
  Str255 buffer;
  bool any = false;
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    DesignObject* o = HandleAs<DesignObject>(h);
    if (!IsNamedTemplate(design, o, name, templatesOnly, buffer)) continue;
    BitSet(o->flags, kObjectSelectedBit);
    any = true;
  }
  if (any) DeleteSelectedRecords(design);
}

// The sums are made in 32 bits and brought back to 16 by Clamp16. A negative d shrinks the
// rectangle, and nothing here stops the sides from crossing.
Rect GrownRect(Rect r, int32_t d) {
  return Rect{Clamp16(r.top - d), Clamp16(r.left - d), Clamp16(r.bottom + d), Clamp16(r.right + d)};
}
