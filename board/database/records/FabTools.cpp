/*
 * Turns 1-based numbers into built-in defaults: tool layer sets, layer types, and names, parameter
 * labels and error texts. Constant tables indexed by the number minus one hold the answers, so a
 * row's position is its meaning and rows may not be reordered. The layer sets of both tool
 * families go through one filler, and the text functions check their own range, then share one
 * copier that turns a missing text into an empty string. The two slot searches instead read a
 * layer-type list passed in by the caller. Nothing here keeps changeable state, so calls need no
 * order.
 */
#include "board/database/records/FabTools.h"

#include <cstring>

#include "platform/core/Strings.h"

namespace {

// Copies a fixed text (nullptr for none) into a length-prefixed buffer.
void CopyFixed(unsigned char* buffer, const char* text) {
  // A null buffer makes the call do nothing, which covers the text functions below, as they pass
  // their buffer on unchecked.
  if (!buffer) return;
  // A missing text still writes a zero length, so the buffer never keeps what it held before the
  // call.
  CToPStr(text ? text : "", buffer);
}

// Indexed by data layer minus one. Layers 19 and 21 have no name; their nullptr entries must stay,
// or the later names would move to the wrong layers.
const char* const kDataLayerNames[32] = {"Top Silk",
                                         "Common Pads",
                                         "TOP Trace",
                                         "Inner 1",
                                         "Inner 2",
                                         "Bottom Trace",
                                         "Bottom Silk",
                                         "Top Pads",
                                         "Bottom Pads",
                                         "Info (Copper)",
                                         "Targets",
                                         "Tooling Holes",
                                         "Plating Bars",
                                         "Thermals: Gnd",
                                         "Thermals: Pwr",
                                         "Mask Lines: Pwr",
                                         "Mask Lines: Solder",
                                         "Mask Lines: Gnd",
                                         nullptr,
                                         "Rats Nest",
                                         nullptr,
                                         "Inner 3",
                                         "Inner 4",
                                         "Inner 5",
                                         "Inner 6",
                                         "Drill Tooling",
                                         "Mask: Stencil",
                                         "Mask: Pwr",
                                         "Mask: Gnd",
                                         "Mask: Top Solder",
                                         "Mask: Bottom Solder",
                                         "Board Outline"};

// A tool's default name and data layers (0 ends the list).
struct ToolDefault {
  // Stays nullptr in the {} entries, which the name functions report as an empty string.
  const char* name;
  // Layer numbers of 1 to 32, in any order. Elements not listed are zero, which is what ends a
  // shorter list; the longest one here, X-Ray, uses 13 of the 16.
  int8_t layers[16];
};

// The entry at index n - 1 belongs to tool n, so the {} rows hold places: Fabrication Detail must
// stay at index 23 to be tool 24. A deleted row would still compile, since the array fills up with
// empty entries at the end, but each later tool would move down by one number.
const ToolDefault kFabTools[32] = {
    {"Top Legend", {1, 11}},
    {"Top Solder Resist", {11, 30}},
    {"Top Copper", {2, 3, 8, 11}},
    {"Inner Signal 1", {2, 4, 11}},
    {"Inner Signal 2", {2, 5, 11}},
    {"Bottom Copper", {2, 6, 9, 11}},
    {"Gnd Plane", {29}},
    {"Pwr Plane", {28}},
    {"Bottom Solder Resist", {31}},
    {"Bottom Legend", {7, 11}},
    {"Drill Chart", {11, 26}},
    {"Solder Stencil", {27}},
    {"Inner Signal 3", {2, 11, 22}},
    {"Inner Signal 4", {2, 11, 23}},
    {"Inner Signal 5", {2, 11, 24}},
    {"Inner Signal 6", {2, 11, 25}},
    {},
    {},
    {},
    {},
    {},
    {},
    {},  // 17..23
    {"Fabrication Detail", {1, 11, 12, 32}},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},  // 25..32
};

// Numbered like the fabrication tools, with a gap at 12 to 17 that keeps Assembly Top at 18 and
// Rats Nest at 21.
const ToolDefault kCheckTools[32] = {
    {"Board Top", {1, 2, 3, 8, 10, 12, 13, 32}},
    {"Board Bottom", {2, 6, 7, 9, 12, 13, 32}},
    {"X-Ray", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 32}},
    {"Gnd Plane", {1, 2, 11, 14, 29, 32}},
    {"Pwr Plane", {1, 2, 11, 15, 28, 32}},
    {"Inner Signal 1", {1, 2, 4, 11, 32}},
    {"Inner Signal 2", {1, 2, 5, 11, 32}},
    {"Inner Signal 3", {1, 2, 11, 22, 32}},
    {"Inner Signal 4", {1, 2, 11, 23, 32}},
    {"Inner Signal 5", {1, 2, 11, 24, 32}},
    {"Inner Signal 6", {1, 2, 11, 25, 32}},
    {},
    {},
    {},
    {},
    {},
    {},  // 12..17
    {"Assembly Top", {1, 2, 8, 10, 11, 12, 32}},
    {"Assembly Bottom", {2, 7, 9, 10, 11, 12, 32}},
    {"Board Specifications", {10, 11, 12, 32}},
    {"Rats Nest", {1, 2, 8, 9, 11, 12, 13, 20, 32}},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},  // 22..32
};
static_assert(sizeof kFabTools / sizeof kFabTools[0] == 32);
static_assert(sizeof kCheckTools / sizeof kCheckTools[0] == 32);

// The type code of each data layer, itself a 1-based index into kLayerTypeNames. Data layer 22,
// for example, holds 8, whose name is "Inner 3", the same as that layer's own name. Layers 13 to
// 15, 19 and 21 hold 0, no type. Layer 20 holds 30, which must agree with kRatsNestLayerType for a
// search by that type to find it.
const int16_t kDefaultLayerTypes[32] = {1,  3,  5, 6,  7, 20, 23, 4,  21, 26, 26, 26, 0,  0, 0,  25,
                                        25, 25, 0, 30, 0, 8,  9,  10, 11, 27, 25, 24, 24, 2, 22, 26};

// Indexed by type code minus one; the "--" entries fill codes without a name of their own, so that
// "Rats Nest" stays at code 30.
const char* const kLayerTypeNames[36] = {"Top Silk",    "Top SolderMask",
                                         "Common Pads", "Top Pads",
                                         "Top Traces",  "Inner 1",
                                         "Inner 2",     "Inner 3",
                                         "Inner 4",     "Inner 5",
                                         "Inner 6",     "Inner 7",
                                         "Inner 8",     "Inner 9",
                                         "Inner 10",    "Inner 11",
                                         "Inner 12",    "Inner 13",
                                         "Inner 14",    "Bottom Traces",
                                         "Bottom Pads", "Bottom SolderMask",
                                         "Bottom Silk", "Plane Mask",
                                         "Mask",        "Fabrication Detail",
                                         "Drill",       "--",
                                         "--",          "Rats Nest",
                                         "--",          "--",
                                         "--",          "--",
                                         "--",          "--"};

// Eight groups of five, one row per group. Parameter 2 of group 3 has index 5 x 3 + 2 = 17, which
// reads entry 16, "Delta.h". A group needs all five entries, with "..." as filler, or the groups
// after it shift.
const char* const kElementLabels[40] = {"Pad OD",    "Pad ID",  "Pad Length", "...",       "...",    // pads
                                        "Pad OD",    "...",     "...",        "...",       "...",    // holes
                                        "LineWidth", "Delta.h", "Delta.v",    "Angle",     "...",    // lines
                                        "LineWidth", "Delta.h", "Delta.v",    "S-Angle",   "Angle",  // arcs
                                        "Pad OD",    "Pad ID",  "Pad Length", "RingWidth", "...",    // pads with gap
                                        "Pad OD",    "Pad ID",  "Padlegth",   "Ringwidth", "...",
                                        "Pad Width", "...",     "Pad Length", "SMT Type",  "...",
                                        "...",       "...",     "...",        "...",       "..."};

// Texts of error numbers 21..64.
const char* const kFileSystemErrors[44] = {"-21- Bad Unit Number",
                                           "-22- No such entry in unit table",
                                           "-23- Driver error during open",
                                           "-24- Driver error during close",
                                           "-25- Open driver",
                                           "-26- Non-existent driver",
                                           "-27- Driver Operation aborted",
                                           "-28- Driver not open",
                                           "-29-",
                                           "-30-",
                                           "-31-",
                                           "-32-",
                                           "-33- Directory full",
                                           "-34- Disk full",
                                           "-35- No such volume",
                                           "-36- Disk I/O error",
                                           "-37- Bad name",
                                           "-38- File not open",
                                           "-39- Attempt to read past end-of-file",
                                           "-40- Attempt to position before start of file",
                                           "-41- Memory (system heap) full",
                                           "-42- Too many files open (more than 12)",
                                           "-43- File not found",
                                           "-44- Disk is write-protected",
                                           "-45- File locked",
                                           "-46- Volume locked",
                                           "-47- File busy",
                                           "-48- Duplicate file name",
                                           "-49- File already open for writing",
                                           "-50- Invalid parameter list",
                                           "-51- Invalid reference number",
                                           "-52- Error during GetFPos",
                                           "-53- Volume off-line",
                                           "-54- Permission violation",
                                           "-55- Volume already on-line",
                                           "-56- No such drive",
                                           "-57- Non-Macintosh disk",
                                           "-58- External file system",
                                           "-59- Unable to rename file",
                                           "-60- Bad master directory block",
                                           "-61- No write permission",
                                           "-62- no comment",
                                           "-63- no comment",
                                           "-64- LastDskErr {Low-level disk error}"};

const char* const kImportErrors[4] = {"Matching REF Designator Not Found", "Pin Number Not Found",
                                      "Unable to locate Matching Object Index with appropriate Pin Index.",
                                      "File Header on first line does not match"};

// Looks up tool n in either family's table and sets one bit per listed layer. Fabrication tool 7,
// for example, gets bit 29 alone.
void FillToolSet(const ToolDefault* table, int16_t n, LayerSet6* set) {
  if (!set) return;
  // Clearing comes before the range check, so a number outside 1..32 yields an empty set and not
  // the caller's old bits.
  std::memset(set->bits, 0, sizeof set->bits);
  if (n < 1 || n > kToolSlots) return;
  for (int8_t layer : table[n - 1].layers) {
    // Besides ending the list, stopping at 0 keeps bit 0 clear; that bit means "selected for
    // output", not a layer.
    if (layer == 0) break;
    // The layer number is the bit number, with no minus one, matching what ToolHasLayer tests.
    BitSet(set->bits, layer);
  }
}

}  // namespace

void DefaultFabToolSet(int16_t n, LayerSet6* set) { FillToolSet(kFabTools, n, set); }
void DefaultCheckToolSet(int16_t n, LayerSet6* set) { FillToolSet(kCheckTools, n, set); }

int16_t DefaultLayerType(int16_t n) { return n >= 1 && n <= kDataLayerCount ? kDefaultLayerTypes[n - 1] : 0; }

// Walks the slots in ascending order, counting matches. In the default types, code 25 sits at
// slots 16, 17, 18 and 27: n = 2 gives 17, while n = 9 runs out of matches and gives 27.
int16_t FindLayerSlot(const int16_t* list, int16_t code, int16_t n) {
  // The fallback 1 is also a valid slot, so a caller can't tell "not found" from a match at slot 1
  // by the result alone.
  if (!list || code < 1 || code > kDataLayerCount) return 1;
  int16_t last = 0, seen = 0;
  for (int16_t slot = 1; slot <= kDataLayerCount; ++slot) {
    if (list[slot - 1] != code) continue;
    last = slot;
    // Counted before comparing, so the first match is n = 1. An n of 0 or less is never reached
    // and ends with the last match.
    if (++seen == n) return slot;
  }
  return last ? last : 1;
}

// Reads the code straight from the slot, without searching.
int16_t FindLayerSlotInverse(const int16_t* list, int16_t slot, int16_t) {
  if (!list || slot < 1 || slot > kDataLayerCount) return 1;
  int16_t code = list[slot - 1];
  // A slot holding 0, no type, also gives 1, so the result is always usable as a 1-based index.
  return code >= 1 && code <= kDataLayerCount ? code : 1;
}

void DataLayerDefaultName(unsigned char* name, int16_t n) {
  CopyFixed(name, n >= 1 && n <= kDataLayerCount ? kDataLayerNames[n - 1] : nullptr);
}

void FabToolDefaultName(unsigned char* name, int16_t n) {
  CopyFixed(name, n >= 1 && n <= kToolSlots ? kFabTools[n - 1].name : nullptr);
}

void CheckToolDefaultName(unsigned char* name, int16_t n) {
  CopyFixed(name, n >= 1 && n <= kToolSlots ? kCheckTools[n - 1].name : nullptr);
}

void DataLayerDefaultNameWide(unsigned char* name, int16_t n) {
  // The bound 36 is the length of kLayerTypeNames and must change with it; it is larger than the
  // number of data layers because this counts types.
  CopyFixed(name, n >= 1 && n <= 36 ? kLayerTypeNames[n - 1] : nullptr);
}

void ElementAttributeLabel(unsigned char* label, int16_t index) {
  CopyFixed(label, index >= 1 && index <= 40 ? kElementLabels[index - 1] : nullptr);
}

void FileErrorText(unsigned char* text, int32_t code) {
  // Codes in neither range, such as 0, 5 to 20 or a negative number, leave this null and produce
  // an empty string.
  const char* s = nullptr;
  // The two ranges have their own tables, each offset by its first code: 43 reads entry 22 of the
  // file-system texts, "-43- File not found".
  if (code >= 1 && code <= 4)
    s = kImportErrors[code - 1];
  else if (code >= 21 && code <= 64)
    s = kFileSystemErrors[code - 21];
  CopyFixed(text, s);
}
