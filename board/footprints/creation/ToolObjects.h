// The objects that creation by tool makes and the bookkeeping every new or
// changed object goes through: beginning and finishing the object of a
// creation in its target, the normalisation of an object's flags against its
// elements, its layer set, the master references of a design's devices and
// the import mark.
//
//   Handle object = 0;
//   if (!BeginToolObject(kDesignWindowKind, &object)) return false;
//   ...append elements...
//   FinishToolObject(kDesignWindowKind, object, gCreationPool, true);
#pragma once

#include <vector>

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignSettings.h"
#include "board/database/records/TextRecord.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/Types.h"

// Object flag bits (kit numbering) that creation sets or reads.
enum : int32_t {
  kObjectSelectedBit = 0,
  kObjectNoPadsBit = 2,       // not a device: no pad elements
  kObjectFlaggedToolBit = 4,  // drawn with a flagged drawing tool
  kObjectKeepInBit = 6,
  kObjectAreaBit = 7,        // OUTLINE, AVOID, NOVIA, KEEPOUT
  kObjectImportMarkBit = 9,  // added by an import, not yet placed by hand
};

// The tool state a creation reads from its target: the design's tool, or
// the footprint editor's.
struct CreationToolState {
  int16_t elementKind = 0;
  int16_t padShape = 0;  // pad kind 1..6 of the generators
  int16_t layer = 1;
  int32_t gridStep = 0;
  int16_t lineWidth = 0;
  WindowSettings settings{};
  int16_t padGap = 0;
  int16_t minimumRing = 0;
  StringPool pool = 0;  // names and texts are interned here
};

// The footprint editor's share of creation by tool is handed down with each
// creation in its window (EditorCreation, generators/GeneratorState.h).

// A new object of the window kind's target (264 design, 265 footprint
// editor, 266 internal footprint); the design's gets the lowest free object
// number. False when none could be had.
bool BeginToolObject(int16_t windowKind, Handle* object);
// Layer set and flags of the object, then: the internal footprint takes it
// over; in a design its kind name (gGeneratedName) becomes its footprint
// description and, with draw, its elements are drawn.
void FinishToolObject(int16_t windowKind, Handle object, StringPool pool, bool draw);

// A new object at the end of the design's list with the lowest free object
// number; 0 when memory or numbers ran out.
Handle NewNumberedObject(DesignRecord* design);
// True when every object number a design can give (1..32767) is taken.
bool DesignObjectNumbersFull(DesignRecord* design);
// Takes an object out of the design's list and frees it with its elements,
// its number and its texts (the texts of its number).
void DiscardDesignObject(DesignRecord* design, Handle object);
// The same for several objects, in one walk of the object list and one of
// the texts.
void DiscardDesignObjects(DesignRecord* design, const std::vector<Handle>& objects);

// An object without elements, or an area whose first element is not a
// rectangle or an oval, is no area; an object with pads is no area either;
// bit 2 tells whether it has no pads. *changed is cleared when bit 2 changed.
void NormalizeObjectFlags(Handle object, StringPool pool, uint8_t* changed);
// The object's layer set becomes its elements' (0, and the set kept, without
// elements).
uint32_t UpdateObjectLayerSet(Handle object);
// Every object of the current design, and the design's object layer set.
void UpdateAllObjectLayerSets();
