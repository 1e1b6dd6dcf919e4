// Buses: named bundles of nets drawn as bus lines. A bus is a relocatable
// block with its segments (straight bars, each with a number unique on the
// sheet) and its member nets; member nets reach a segment with wires whose
// open end lies on it and which remember the segment's number.
//
// Bus and segment numbers live in the sheet's number sets
// (records/NumberSets.h); an automatic name "BUS:%d" reserves its number only
// within kMaxAutoBusNumber, so a hand-typed "BUS:2147483647" costs no memory.
//
//   Handle bus = NewSheetBus();
//   BusSegment segment;
//   InitBusSegment(&segment, rect);
//   segment.number = int16_t(TakeLowestNumber(sheet->busSegmentNumberSet, kMaxSixteenBitNumber));
//   AddBusSegment(bus, segment);
//   NameNewBus(bus, false);
//   AppendSheetBus(bus, &sheet->firstBus, &sheet->lastBus);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// Segment flags, byte 0.
enum : uint8_t {
  kSegmentSelected = 0x80,
  kSegmentDiagonal = 0x40,  // the words hold the two end points as drawn
  kSegmentToolMark2 = 0x20,
  kSegmentToolMark3 = 0x10,
};

#pragma pack(push, 2)
struct BusSegment {
  Rect rect;         //  0
  uint8_t flags[2];  //  8
  int16_t number;    // 10
};

// The bus record; its first 26 bytes are the stored bus record, its segments follow it in a file.
// Read by SheetReader::ReadBuses and written by SheetWriter::WriteBuses (files/SheetFileRead.cpp,
// files/SheetFileWrite.cpp); in the ASCII form read by Import::Bus and Import::BusSegment
// (ascii/SchematicAsciiNets.cpp) and written by Writer::Buses (ascii/SchematicAsciiWriter.cpp).
struct SheetBus {
  uint8_t flags[2];      //  0
  uint8_t name[18];      //  2: length-prefixed, at most 17 characters, upper case
  int16_t memberCount;   // 20
  int16_t segmentCount;  // 22
  int16_t priority;      // 24
  Handle members;        // 26: SheetNet pointers, or none (memberCount of them; the block may hold room for more)
  Handle segments;       // 30: BusSegment records, or none
  Handle next;           // 34
};
#pragma pack(pop)
static_assert(sizeof(BusSegment) == 12);
static_assert(offsetof(BusSegment, flags) == 8);
static_assert(offsetof(BusSegment, number) == 10);
static_assert(offsetof(SheetBus, name) == 2);
static_assert(offsetof(SheetBus, memberCount) == 20);
static_assert(offsetof(SheetBus, segmentCount) == 22);
static_assert(offsetof(SheetBus, priority) == 24);
static_assert(offsetof(SheetBus, members) == 26);
constexpr int32_t kStoredBusSize = 26;
constexpr const char* kStoredBusTemplate = "B20W3";
constexpr const char* kBusSegmentTemplate = "W4B2W";
constexpr int32_t kMaxBusNameLength = 17;

inline SheetBus* BusOf(Handle bus) { return HandleAs<SheetBus>(bus); }
inline BusSegment* SegmentsOf(Handle bus) { return HandleAs<BusSegment>(BusOf(bus)->segments); }
inline SheetNet** MembersOf(Handle bus) { return HandleAs<SheetNet*>(BusOf(bus)->members); }

// A cleared bus with priority 1; none when memory is short.
Handle NewSheetBus();
void DisposeSheetBus(Handle bus);
void DisposeBusList(Handle first);
void AppendSheetBus(Handle bus, Handle* first, Handle* last);
// previous kSearchPreviousBus: searched from the first.
void UnlinkSheetBus(Handle bus, Handle previous, Handle* first, Handle* last);
constexpr Handle kSearchPreviousBus = 0xFFFFFFFF;
// A copy with copied member and segment blocks, not linked; none when memory is short.
Handle DuplicateSheetBus(Handle bus);

// The new segment count; 0 when memory is short.
int32_t AddBusSegment(Handle bus, const BusSegment& segment);
// Segment n (clamped to 1..count) goes; its number is freed unless scrap;
// removing the last segment removes the bus.
void RemoveBusSegment(Handle bus, int32_t n, bool scrap);
// The four words copied, flags and number cleared; diagonal when both extents exceed 8.
void InitBusSegment(BusSegment* segment, const Rect& rect);
// The ordered rectangle of two points becomes a bar 2 points thick: vertical
// when taller than 4 points (right = left + 2, bottom + 1), else horizontal
// (bottom = top + 2, right + 1).
void MakeBusSegmentRect(Rect* rect);

// The 1-based place of the net among the members, or 0.
int32_t FindBusMemberIndex(const SheetNet* net, Handle bus);
// 0 when the net's bus link is the bus already, else its place (appended
// when it is not yet a member); -1 when memory is short. A list that has
// room for one more member takes it without asking for memory.
int32_t AddNetToBus(Handle bus, SheetNet* net);
// Takes the net out of the members (the list keeps its room); the net's own
// link and flag are the caller's.
void RemoveNetFromBus(Handle bus, SheetNet* net);

void RenumberBusSegmentInWires(Handle bus, int16_t from, int16_t to, bool markedOnly);
// True with n when the name is exactly "BUS:%d" of n.
bool ParseAutoBusNumber(Handle bus, int32_t* n);
void ReserveBusNumber(Handle bus);
void ReleaseBusNumber(Handle bus);
void RebuildBusNumberMap(SheetRecord* sheet);
// The bus of the current sheet with the (upper-cased) name, skipping except.
Handle FindBusByName(const unsigned char* name, Handle except);
// How many walks of a bus list FindBusByName began so far (the tests count).
uint64_t BusNameSearches();
// A sheet's buses by name, for a run that looks a name up for each of many
// nets while it only appends buses (the ASCII import): Find answers as
// FindBusByName(name, 0) does with the sheet current, as long as every bus
// appended to the sheet's list is added here in list order, and none is
// renamed or taken out while the index is used.
class BusNameIndex {
 public:
  void Add(Handle bus);
  Handle Find(const unsigned char* name) const;

 private:
  std::unordered_map<std::string, Handle> byName_;  // the first bus of each name
};
// Takes the bus out of the sheet's (or the scrap's) list and frees it; nets
// that still name it as their bus lose the link and the member flag.
void RemoveSheetBus(Handle bus, bool releaseProject, bool scrap);
// Gives the bus the lowest free automatic name "BUS:%d" that no bus of the
// current sheet carries, and reserves its number. The name dialog that ask
// opens (and combining with the bus of a typed name) belongs to the editor's
// dialogs, which are not built yet: until then ask also takes the automatic name.
void NameNewBus(Handle bus, bool ask);

// The member wires resting on segment n (clamped to 1..count): their count;
// with collectEnds their end points united into bounds; a wire whose end lies
// inside the bar (unmarked, with skipMarked) sets inside, joins the bounds and
// narrows the span towards the bar from the side of its start. A diagonal
// segment counts none.
struct BusSegmentWires {
  int32_t count = 0;
  Rect span{0, 0, 32767, 32767};
  Rect bounds = kEmptySheetRect;
  bool inside = false;
};
BusSegmentWires CountBusSegmentWires(Handle bus, int32_t n, bool skipMarked, bool collectEnds);

// Joins the intersecting straight segments of the bus (labels handed over or
// deleted, wires renumbered); the changed area is united into *changed.
void MergeOverlappingBusSegments(Handle bus, bool scrap, Rect* changed);

void SwapSheetBusRecord(void* record);
void SwapBusSegments(void* segments, int32_t count);
