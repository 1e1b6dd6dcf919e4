// What the tooling constructions (templates, masks) share: a new object built
// apart from the design's list, its number from the design's pool, and the
// two ways it ends: linked into the list keeping its number, or discarded
// with its number given back. Never both.
//
//   ToolingObject t(design);
//   if (!t.Begin()) return;          // no object: the command ends silently
//   t.TakeNumber();
//   if (!t.Add(element)) { t.Discard(); ShowErrorAlert(...); return; }
//   t.Fill("SOLDER MASK", destination, {kObjectNotPartBit});
//   t.LinkAtEnd();
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"

struct FootprintEditorRecord;

// Object flag bits (kit numbering) the constructions set or read.
enum : int32_t {
  kObjectSelectedBit = 0,
  kObjectAreaBit = 4,     // drawn with the area tools
  kObjectToolingBit = 5,  // drawn first; masks mark their clear shapes with it
  kObjectNotPartBit = 2,  // a graphic object, not an electrical device
  kObjectOutlineBit = 6,  // the board outline template
  kObjectHiddenBit = 7,
};
// Element flag bit (kit numbering) of an element selected in the footprint
// editor.
constexpr int32_t kElementSelectedBit = 0;
// Element flag bit of a plane mask's clear shapes.
constexpr int32_t kElementClearBit = 15;
// Via flag bit of a drilled via.
constexpr int32_t kViaDrilledBit = 7;

// What a construction works on: the current design (window kind 264) or the
// footprint editor (265), whose footprint is its one object. In the editor a
// construction's elements join the footprint itself, which is what the editor
// draws and saves.
struct ToolingWindow {
  DesignRecord* design = nullptr;
  FootprintEditorRecord* editor = nullptr;
  Handle objects = 0;  // the first object; the list goes on through `next`
};
// False when the window kind has no design or editor.
bool ToolingWindowOf(int16_t windowKind, ToolingWindow* window);

class ToolingObject {
 public:
  // design: none for an object that will join the footprint editor's footprint
  // (no number, no name).
  explicit ToolingObject(DesignRecord* design) : design_(design) {}
  ~ToolingObject();  // discards an object neither linked nor discarded
  ToolingObject(const ToolingObject&) = delete;
  ToolingObject& operator=(const ToolingObject&) = delete;

  // A new object in a list of its own; false without memory.
  bool Begin();
  // The next free object number of the design, stored in the object.
  void TakeNumber();
  // Appends the element and takes its bounds into the object's; false (the
  // object as it was) without memory.
  bool Add(const DesignElement& element);
  // Name (interned into the design's label pool), bounds and datum, the
  // destination's layer bit and the flag bits.
  void Fill(std::string_view name, int16_t destination, std::initializer_list<int32_t> flagBits);
  // Links the object at the end (or the front) of the design's list; it keeps
  // its number. The design's object layer union gains the destination and
  // the design is marked changed.
  void LinkAtEnd();
  void LinkAtFront();
  // Frees the object and gives its number back.
  void Discard();
  // Appends the elements to the target object, growing its bounds and layer
  // set, then frees this object. All or nothing: false without memory or
  // room, the target as it was.
  bool JoinInto(Handle target);

  Handle object() const { return object_; }
  int16_t elementCount() const;
  const Rect& bounds() const { return bounds_; }

 private:
  void Linked();
  DesignRecord* design_;
  Handle object_ = 0;
  int16_t number_ = 0;
  int16_t destination_ = 0;
  // The union of the elements' bounds: the first element's are taken as they
  // are, so that a board away from the origin does not reach back to it.
  Rect bounds_{0, 0, 0, 0};
  bool boundsEmpty_ = true;
};

// The construction joins the footprint editor's footprint and the editor's
// window is redrawn; true when it did. Without memory the message is shown
// and the footprint is as it was.
bool JoinEditorTooling(ToolingObject* construction, const char* memoryMessage);

// Deletes every object of the design with this name (the selection is
// cleared first; the clipboard is not touched).
// With templatesOnly the areas drawn with the area tools are left alone: an
// OUTLINE area is the perimeter an outline template is made from.
void DeleteObjectsNamed(DesignRecord* design, std::string_view name, bool templatesOnly = false);
// Whether an object of the design has this name (templatesOnly as above).
bool HasObjectsNamed(DesignRecord* design, std::string_view name, bool templatesOnly = false);
// The object's name from the design's label pool.
std::string_view ToolingObjectName(DesignRecord* design, const DesignObject* object, unsigned char* buffer);
// Rect grown by d on every side (d may be negative).
Rect GrownRect(Rect r, int32_t d);
// Every used slot of an element array, in index order.
template <typename Record, typename Visit>
void ForEachRecord(ElementArray array, Visit&& visit) {
  int32_t index = 0;
  void* p = nullptr;
  while (array && NextUsedElement(array, &index, &p)) visit(static_cast<Record*>(p), index);
}
