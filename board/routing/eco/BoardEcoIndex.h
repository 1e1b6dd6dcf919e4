// The lookups the engineering-change exchange makes once per device, net or
// pin: devices by reference designator, by ECO index and by number, the texts
// of a device, nets by name and by ECO index. While an EcoDesignIndexing
// lives they answer from indexes of the design gathered on first use (one
// walk of each list), instead of walking the design's lists every time, which
// made an import grow with the square of the board. The answers are exactly
// those of the walks (the first match in list or slot order), the upper-casing
// of net names FindNetByName does on its way included.
//
// The ECO design operations (BoardEcoDesign.h) keep the indexes up to date
// with what they change themselves. Code that changes the design otherwise
// (deletes or adds devices, packs the texts, runs the thermals) is followed by
// NoteEcoDesignChanged(), after which the next lookup gathers afresh.
//
//   EcoDesignIndexing indexing;                // labels are interned through an index too
//   Handle device = FindEcoDevice(reference);  // FindDeviceByReference
//   DeleteBoardSelection(kDesignWindowKind, true);
//   NoteEcoDesignChanged();
//
// Without a live EcoDesignIndexing every lookup walks the lists, as before.
#pragma once

#include <cstdint>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "kit/StringPool.h"
#include "platform/core/Types.h"

class EcoDesignIndexing {
 public:
  EcoDesignIndexing();
  ~EcoDesignIndexing();
  EcoDesignIndexing(const EcoDesignIndexing&) = delete;
  EcoDesignIndexing& operator=(const EcoDesignIndexing&) = delete;

 private:
  StringPoolIndexing interning_;
};

// The design's objects, texts or nets (all three unless told which) were
// changed by code that does not keep the indexes: they are gathered again on
// the next lookup.
enum EcoDesignLists : uint32_t { kEcoObjects = 1, kEcoTexts = 2, kEcoNets = 4, kEcoAllLists = 7 };
void NoteEcoDesignChanged(uint32_t lists = kEcoAllLists);

// FindDeviceByReference in the current design.
Handle FindEcoDevice(ConstStringPtr reference);
// FindNetByName in the current design: the net named so exactly (the name
// upper-cased), else the first whose name upper-cased is, every net before it
// in the store upper-cased on the way (all of them when none is).
NetRecord* FindEcoNetByName(ConstStringPtr name);

// What the operations report after a change of their own: the object's
// reference designator or ECO index; the net in the slot (made, renamed,
// given an ECO index, merged or deleted); a text just appended to the
// design's list.
void EcoObjectChanged(Handle object);
void EcoNetChanged(int32_t slot);
void EcoTextAppended(TextRecord* text);

// The answers of the indexes; null (none is kept) means the caller walks.
namespace eco_index {
// The first object with the ECO index whose object flag 2 is clear; 0 none.
bool FindObjectByEcoIndex(int32_t index, Handle* object);
// The first net with the ECO index and its slot.
bool FindNetByEcoIndex(int32_t index, NetRecord** net, int32_t* slot);
// The texts of the design whose object number is the number, in list order.
const std::vector<TextRecord*>* DeviceTexts(const DesignRecord* design, int16_t number);
}  // namespace eco_index

// The first text of the design with the object number for which match holds,
// in list order.
template <typename Match>
TextRecord* FindEcoDeviceText(const DesignRecord* design, int16_t number, Match match) {
  if (const std::vector<TextRecord*>* texts = eco_index::DeviceTexts(design, number)) {
    for (TextRecord* t : *texts)
      if (match(t)) return t;
    return nullptr;
  }
  for (TextRecord* t = WalkDesignTexts(design); t; t = t->next)
    if (t->stored.objectIndex == number && match(t)) return t;
  return nullptr;
}
