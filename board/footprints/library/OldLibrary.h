// Older footprint libraries (".SLB" of earlier releases): a 292-byte
// big-endian header, small fixed directory entries (64 bytes from 1024 + 64 x
// i, or 32 bytes at 32 x i before version 770) and blocks with shorter
// element and text records. Opening one converts every footprint into a new
// library of the current format beside it ("Parts.SLB" becomes
// "Parts(23).plb"), which is then opened in its place.
//
// The file is recognised by its contents, never by its extension: the
// schematic editor's symbol libraries share ".SLB". The conversion reads a
// copy of the file taken into memory, so the person's file is never written.
//
//   if (!OpenOldLibrary(&spec)) ...       // the questions and messages are its own
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/footprints/library/LibraryFile.h"
#include "board/footprints/library/LibraryFormat.h"
#include "platform/core/Files.h"

constexpr int32_t kOldLibraryHeaderSize = 292;
constexpr int32_t kOldEntrySize = 64;
constexpr int32_t kOldEarlyEntrySize = 32;
constexpr int32_t kOldBlockHeaderSize = 14;
constexpr int32_t kOldTextSize = 30;
constexpr int32_t kOldEarlyTextSize = 28;
constexpr uint16_t kOldestLibraryVersion = 768;
constexpr uint16_t kNewestOldLibraryVersion = 816;
constexpr uint16_t kFirstWideEntryVersion = 770;
// The older library's directory fills the file up to here.
constexpr int32_t kOldLibraryMinimumSize = 9216;
// The code of a directory with more than 127 entries.
constexpr OSErr kErrTooManyOldEntries = 26;

// The first 32 bytes: version, count, end offset, the kept longs, the visible
// layers (bit strings: kept as bytes), the 16-bit view word and a kept word.
constexpr const char* kOldLibraryHeaderTemplate = "W2L4B8W2";
// The entry's flags and layer set are bit strings: kept as bytes.
constexpr const char* kOldEntryTemplate = "B26WB2LB4L3W7";

#pragma pack(push, 2)
struct OldFootprintLibraryHeader {
  uint16_t version;          //   0
  uint16_t entryCount;       //   2
  uint32_t endOffset;        //   4  the first free byte
  uint8_t kept8[12];         //   8
  uint8_t visibleLayers[4];  //  20  given to every converted entry
  uint8_t viewLong[4];       //  24  the 32-bit visible-layer word of every entry
  int16_t viewWord;          //  28  the 16-bit visible-layer word of every entry
  uint8_t kept30[70];        //  30
  uint8_t layerSets[32][6];  // 100  per layer a 48-bit set: its lowest bit is the layer's entry
};
struct OldLibraryEntry {
  unsigned char name[18];  //  0  at most 17 characters
  uint8_t kept[8];         // 18
  int16_t classId;         // 26
  uint8_t flags[2];        // 28
  int32_t blockOffset;     // 30
  uint8_t layerSet[4];     // 34
  int32_t gridStep;        // 38
  int32_t viewWords[2];    // 42
  int16_t viewOrigin[2];   // 50
  int16_t zoom;            // 54
  int16_t top, left;       // 56
  int16_t height, width;   // 60
};
#pragma pack(pop)
static_assert(sizeof(OldFootprintLibraryHeader) == kOldLibraryHeaderSize);
static_assert(offsetof(OldFootprintLibraryHeader, visibleLayers) == 20);
static_assert(offsetof(OldFootprintLibraryHeader, viewWord) == 28);
static_assert(offsetof(OldFootprintLibraryHeader, layerSets) == 100);
static_assert(sizeof(OldLibraryEntry) == kOldEntrySize);
static_assert(offsetof(OldLibraryEntry, classId) == 26);
static_assert(offsetof(OldLibraryEntry, blockOffset) == 30);
static_assert(offsetof(OldLibraryEntry, gridStep) == 38);
static_assert(offsetof(OldLibraryEntry, viewOrigin) == 50);
static_assert(offsetof(OldLibraryEntry, top) == 56);

// What the image holds, by its contents.
enum class OldLibraryKind {
  kSymbolLibrary,  // the schematic editor's symbol library: not a footprint library
  kTooShort,       // shorter than the older header
  kConvertible,    // versions 768 to 816
  kDamaged,        // any other version: offered for recovery
};
OldLibraryKind ClassifyOldLibrary(const std::vector<uint8_t>& image);

// The header of an image, converted; the layer table made from its layer
// sets. For versions before 770 with a design current, the visible-layer
// words come from the design and the kept bytes 12..19 are zero.
void ReadOldLibraryHeader(const std::vector<uint8_t>& image, OldFootprintLibraryHeader* header, int16_t layerTable[32]);
// The converted directory entries of a convertible image (names cut to 17);
// kErrTooManyOldEntries above 127 entries.
OSErr ReadOldFootprintDirectory(const std::vector<uint8_t>& image, const OldFootprintLibraryHeader& header,
                                const int16_t layerTable[32], std::vector<StoredPlbEntry>* entries);
StoredPlbEntry OldEntryToPlbEntry(const OldLibraryEntry& old, const OldFootprintLibraryHeader& header,
                                  const int16_t layerTable[32]);
// Reads one older block into a footprint (its elements, texts, styles and
// string pool, owned by the footprint afterwards: FreeConvertedFootprint).
// kErrLibraryDamaged when the block lies outside the image or its counts
// run past it.
OSErr ConvertLibrarySymbol(const std::vector<uint8_t>& image, uint16_t version, StoredPlbEntry* entry,
                           LibraryFootprint* footprint);
void FreeConvertedFootprint(LibraryFootprint* footprint);
// The name of the converted library beside the old one: "Parts.SLB" gives
// "Parts(23).plb", then "Parts(23)_.plb", "Parts(23)__.plb" while taken.
FSSpec ConvertedLibrarySpec(const FSSpec& old);

// Opens an older library (asking for one with SelectOldLibraryFile when spec
// is null): after two questions its footprints go into a new library, which
// is opened on the current channel. True when a library is open there
// afterwards.
bool OpenOldLibrary(const FSSpec* spec);
// The open dialog "Select LA Library File" ("Lamina Library Files").
bool SelectOldLibraryFile(FSSpec* spec);
