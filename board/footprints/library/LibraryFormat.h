// The footprint library file (".PLB"): its stored layouts and the records the
// library code keeps in memory. A library is a 22-byte header, a directory of
// 127 fixed entry slots from offset 128, and footprint blocks appended one
// after another from offset 21718. The header and the directory are in the
// byte order its first two header-length bytes tell; each block is in the
// order its directory entry says. Flag bytes and layer sets are bit strings
// and are never converted.
//
//   PlbHeader header;  bool bigEndian;
//   ReadPlbHeader(stream, &header, &bigEndian);
//   ReadPlbDirectory(stream, &head, &tail, header.symbolCount, bigEndian);
//   ... LoadLibrarySymbol(entry, &symbol) (LibraryFile.h)
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/designs/LibraryChannels.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Types.h"
#include "suite/library/LibraryFile.h"

// ---- The file ---------------------------------------------------------------------------
constexpr uint16_t kPlbVersion = 817;
constexpr uint32_t kPlbTypeTag = FourCC("QBDL");
constexpr OSType kPlbFileType = FourCC("PLB ");
constexpr OSType kPlbCreator = FourCC("QBDA");
constexpr int32_t kPlbDirectoryOffset = 128;
constexpr int32_t kPlbEntrySize = 170;
constexpr int16_t kPlbMaxEntries = 127;
// Where the first block goes, and the size of a library without footprints.
constexpr int32_t kPlbFirstBlockOffset = kPlbDirectoryOffset + kPlbMaxEntries * kPlbEntrySize;
constexpr int32_t kEmptyLibrarySize = kPlbFirstBlockOffset;
static_assert(kEmptyLibrarySize == 21718);
// The suite's library files (header, writer) in this layout.
constexpr LibraryLayout kFootprintLibraryLayout{kPlbVersion, kPlbTypeTag, kPlbDirectoryOffset, kPlbEntrySize,
                                                kPlbMaxEntries};
static_assert(kFootprintLibraryLayout.FirstBlockOffset() == kPlbFirstBlockOffset);
// The entry's flags, its layer set and the visible-layer words are bit
// strings: kept as bytes.
constexpr const char* kPlbEntryTemplate = "B26LB2LB4L3W7B8WLB4L2B2W32L3";

// ---- Directory entries ----------------------------------------------------------------------
#pragma pack(push, 2)
struct StoredPlbEntry {
  unsigned char name[26];       //   0  length byte and at most 25 characters
  int32_t classId;              //  26
  uint8_t flags[2];             //  30  kEntryNameChanged, kEntryLittleEndian
  int32_t blockOffset;          //  32  0: no block
  uint8_t layerSet[4];          //  36  layer n is bit n - 1
  int32_t gridStep;             //  40
  int32_t storedViewWords[2];   //  44
  int16_t viewOrigin[2];        //  52  vertical, horizontal
  int16_t zoomLevel;            //  56
  Rect windowFrame;             //  58
  uint8_t visibleLayers[4];     //  66
  uint8_t visibleLayerLong[4];  //  70  the 32-bit word of the visible-layer words
  int16_t visibleLayerWord;     //  74  and their 16-bit word
  int32_t lineWidth;            //  76
  uint8_t options[4];           //  80  snap to grid, grid shown, rulers shown, 0
  int32_t traceGridStep;        //  84
  int32_t gridStep2;            //  88  the grid step again
  uint8_t gridsLinked[2];       //  92  grids linked, 0
  int16_t layerTable[32];       //  94  maps the footprint's layers onto a design's
  uint8_t zero[12];             // 158
};
#pragma pack(pop)
static_assert(sizeof(StoredPlbEntry) == kPlbEntrySize);
static_assert(offsetof(StoredPlbEntry, classId) == 26);
static_assert(offsetof(StoredPlbEntry, flags) == 30);
static_assert(offsetof(StoredPlbEntry, blockOffset) == 32);
static_assert(offsetof(StoredPlbEntry, layerSet) == 36);
static_assert(offsetof(StoredPlbEntry, viewOrigin) == 52);
static_assert(offsetof(StoredPlbEntry, windowFrame) == 58);
static_assert(offsetof(StoredPlbEntry, visibleLayers) == 66);
static_assert(offsetof(StoredPlbEntry, visibleLayerWord) == 74);
static_assert(offsetof(StoredPlbEntry, lineWidth) == 76);
static_assert(offsetof(StoredPlbEntry, traceGridStep) == 84);
static_assert(offsetof(StoredPlbEntry, gridsLinked) == 92);
static_assert(offsetof(StoredPlbEntry, layerTable) == 94);

// Flag bits of an entry (bit 0 is the most significant bit of the first byte).
enum : int32_t {
  kEntryNameChanged = 0,   // renamed
  kEntryLittleEndian = 4,  // the block is little-endian (clear: big-endian)
};
constexpr int32_t kMaxEntryNameLength = 25;

// A directory node: the stored entry, its 1-based ordinal and the next node.
struct PlbEntry {
  StoredPlbEntry stored;
  int16_t ordinal;
  PlbEntry* next;
};

// ---- Footprint blocks ------------------------------------------------------------------------
constexpr int32_t kSymbolBlockHeaderSize = 32;
constexpr uint32_t kSymbolBlockTag = 0x2A4C422A;  // "*BL*" little-endian
// A block of this size or more is defective.
constexpr int32_t kSymbolBlockSizeLimit = 1000001;
// The most string-pool bytes a footprint may have.
constexpr int32_t kMaxSymbolPoolSize = 32000;
// The object flags are a bit string: kept as bytes.
constexpr const char* kSymbolBlockHeaderTemplate = "L2B2W5L3";

#pragma pack(push, 2)
struct FootprintBlockHeader {
  int32_t blockSize;       //  0  header included
  int32_t classId;         //  4
  uint8_t objectFlags[2];  //  8  of the footprint's object
  int16_t elementCount;    // 10  at least 1
  int16_t textCount;       // 12
  int16_t poolSize;        // 14  bytes of the texts' string pool
  int16_t gridStep;        // 16  positive
  int16_t styleCount;      // 18  styles stored, the default one included; positive
  uint32_t tag;            // 20  kSymbolBlockTag
  uint32_t drawStyle;      // 24  the footprint editor's element draw style in the low byte
  uint32_t zero;           // 28
};
#pragma pack(pop)
static_assert(sizeof(FootprintBlockHeader) == kSymbolBlockHeaderSize);
static_assert(offsetof(FootprintBlockHeader, elementCount) == 10);
static_assert(offsetof(FootprintBlockHeader, styleCount) == 18);
static_assert(offsetof(FootprintBlockHeader, tag) == 20);
static_assert(offsetof(FootprintBlockHeader, drawStyle) == 24);

// ---- A footprint as read --------------------------------------------------------------------
struct LoadedSymbol {
  unsigned char name[26];  // the entry's name
  uint8_t objectFlags[2];
  int32_t classId;
  Rect bounds;  // both the union of the element bounds
  Rect bounds2;
  int16_t gridStep;
  Handle elements;  // 36-byte DesignElements, relative to the footprint's origin
  int32_t elementCount;
  TextRecord* textHead;
  TextRecord* textTail;
  TextStyleList styleList;
  TextStyle* defaultStyle;  // taken off the front of the stored list
  StringPool stringPool;    // the texts' strings; 0 without texts
  uint8_t drawStyle;
};

// Frees what the record holds when dispose is set; in every case zeroes it.
void FreeLoadedSymbol(LoadedSymbol* symbol, bool dispose);
// Both bounds become the union of the element bounds (empty without elements).
void ComputeLoadedSymbolBounds(LoadedSymbol* symbol);
