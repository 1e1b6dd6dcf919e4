// Services on a design's data that its files rely on: the master-reference
// table with its stored form, the text-style bookkeeping done before a save
// and after a read, and the text layer set.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "kit/DataStream.h"
#include "kit/ElementArray.h"
#include "kit/TextStyle.h"

// ---- Master references ------------------------------------------------------------
// A master-reference table is an element array of 6-byte records {u32 offset,
// u16 length} into its pair data: a handle attached to the table holding the
// pairs {u32 design serial, u32 counter} that the records name.
constexpr int32_t kMasterReferenceSize = 6;

#pragma pack(push, 2)
struct MasterReference {
  uint32_t offset;
  uint16_t length;
};
#pragma pack(pop)
static_assert(sizeof(MasterReference) == kMasterReferenceSize);

// A new table in the application zone with a zero dummy record in slot 0 and
// no pair data; 0 when it cannot be had.
ElementArray NewMasterReferenceArray();
// The pair data attached to the table (0 none), and attaching new data (the
// old data is not freed).
Handle MasterReferencePairData(ElementArray table);
void SetMasterReferencePairData(ElementArray table, Handle pairs);
// Frees the table and its pair data.
void DisposeMasterReferenceTable(ElementArray table);

// Adds records of pairs to a table, the pair data growing by half again as
// much whenever it is full (a design of many components is read in linear
// time instead of copying the data once per component). Finish, or the end
// of the appender's life, gives the data its exact size; until then the
// table is not to be written or read through other routines.
//
//   MasterReferenceAppender add(design->masterReferenceTable);
//   object->serialIndex = add.Add(pairs, pairCount);   // 0 without memory
//   add.Finish();
class MasterReferenceAppender {
 public:
  explicit MasterReferenceAppender(ElementArray table);
  ~MasterReferenceAppender() { Finish(); }
  MasterReferenceAppender(const MasterReferenceAppender&) = delete;
  MasterReferenceAppender& operator=(const MasterReferenceAppender&) = delete;
  // A new record holding the pairs (bytes of at most 65535, whole pairs); its
  // index, or 0 when there is no memory (nothing is added then).
  int32_t Add(const uint32_t* pairs, int32_t pairCount);
  void Finish();

 private:
  ElementArray table_;
  int32_t used_ = 0;  // bytes of pair data in use; -1 once finished
};
// The table in the element-array stored form, then a u32 byte count and the
// bytes of the pair data (0 and none without data). 0 or the first failure.
OSErr WriteMasterReferenceTable(ElementArray table, StreamRef stream);
// Reads what WriteMasterReferenceTable wrote into a new table that replaces
// (and frees) the one in *slot; records and pair data are converted when
// swapped. When the pair data cannot be had, the alert "Unable to allocate
// Memory for internal master reference. Allocate more memory and reload
// Document!" is shown and the table goes on without it. A damaged table
// (counts beyond the bytes left, records of another size, no dummy slot)
// gives its code and leaves *slot 0; fileFlag is kept for the callers that
// tell the kinds of file apart and changes nothing here.
OSErr ReadMasterReferenceTable(ElementArray* slot, StreamRef stream, bool swapped, bool fileFlag);

// ---- Text styles --------------------------------------------------------------------
// The point-size conversion of a style read from a file of the other byte
// order: 9 -> 7, 10 -> 8, 12 -> 10, 14 -> 12, 18 -> 14, any other size s ->
// s x 0.75 + 0.5 rounded down (0 stays 0); with mark, flag bit 3 is set.
// Returns 0 (it serves as a walk procedure; the value is not used).
int32_t ConvertForeignTextSize(intptr_t unused, TextStyle* style, bool mark);
// Number fields (the styles' value) become the count of texts using each
// style; the most used style (the first on a tie) moves to the front.
void CountTextStyleUse(TextStyleList list, TextRecord* texts);
// Numbers the styles 0, 1, 2, ... in list order (the numbers files carry).
void NumberTextStyles(TextStyleList list);
// Adds a copy of the program's standard style to the list; gives a text
// whose style is not in the list (none, or a style of its own) the list's
// style that matches it, added when there is none; points texts at the first
// of styles that match in font, size and face; then removes every style that
// no text uses. Afterwards every text's style is a style of the list.
void MergeTextStyles(TextStyleList list, TextRecord* texts);
// The first style whose number field equals the number, or null.
TextStyle* FindTextStyleByNumber(TextStyleList list, int32_t number);

// ---- Layer sets ---------------------------------------------------------------------
// On the current design: texts on a layer outside 1..32 go to layer 1, the
// design's text layer set becomes the set of its texts' layers, and texts of
// type -5 (net names) get flag bit 2.
void RebuildTextLayerSet();
