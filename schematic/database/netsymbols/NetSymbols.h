// Net symbols: the small symbols that name a net when a wire ends at them,
// the cross-sheet connector CONNECT (number 7) and the power symbols 30..53.
// Each number is also the editor tool that places it. The built-in set comes
// from the program's resources; edited symbols live in the editor's
// preferences file as records of kind 7, one per symbol, each holding the
// stored form:
//
//   the 64-byte StoredNetSymbolHeader;
//   per element a u32 block size (counting the 4-byte link) and the block
//   from its head on (size - 4 bytes);
//   at the header's image offset a u32 byte count (76) and the 19 rows of 4
//   bytes of the 23 x 19 one-bit image (a black pixel is a 0 bit).
//
// Nothing of a stored symbol is trusted: counts, sizes and offsets are
// checked against what is left of the record, the name must end inside its
// 32 bytes, and numbers outside 7 and 30..53 are refused.
//
//   NetSymbolEntry symbol;
//   if (GetNetSymbol(30, &symbol, true)) CopyNetSymbolElements(symbol, &first, &last, at);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/DataStream.h"
#include "kit/RecordFile.h"
#include "schematic/database/records/SheetRecords.h"

constexpr int16_t kConnectNetSymbol = 7;
constexpr int16_t kFirstPowerNetSymbol = 30;
constexpr int16_t kLastPowerNetSymbol = 53;
constexpr int32_t kNetSymbolTableSize = 25;
constexpr uint8_t kNetSymbolRecordKind = 7;

constexpr int16_t kNetSymbolImageWidth = 23;
constexpr int16_t kNetSymbolImageHeight = 19;
constexpr int32_t kNetSymbolImageRowBytes = 4;
constexpr int32_t kNetSymbolImageBytes = kNetSymbolImageRowBytes * kNetSymbolImageHeight;  // 76

// Header flags.
enum : uint16_t {
  kNetSymbolShowName = 0x0001,  // the name shows when the symbol is placed
  kNetSymbolToWrite = 0x0002,   // to be written to the preferences file
  kNetSymbolDefined = 0x0004,   // the symbol can be placed
};

// What ReadNetSymbol reads beside the header.
enum : int16_t { kReadNetSymbolElements = 1, kReadNetSymbolImage = 2, kReadNetSymbolAll = 3 };

#pragma pack(push, 2)
struct StoredNetSymbolHeader {
  int16_t number;            //  0
  int16_t version;           //  2: 1 in stored symbols
  uint32_t elementCount;     //  4
  uint32_t imageOffset;      //  8: from the start of the record
  char name[32];             // 12: zero-terminated, upper case
  uint16_t flags;            // 44
  uint8_t simulationOutput;  // 46
  uint8_t zero[17];          // 47
};
#pragma pack(pop)
static_assert(sizeof(StoredNetSymbolHeader) == 64);
static_assert(offsetof(StoredNetSymbolHeader, elementCount) == 4);
static_assert(offsetof(StoredNetSymbolHeader, imageOffset) == 8);
static_assert(offsetof(StoredNetSymbolHeader, name) == 12);
static_assert(offsetof(StoredNetSymbolHeader, flags) == 44);
static_assert(offsetof(StoredNetSymbolHeader, simulationOutput) == 46);
static_assert(offsetof(StoredNetSymbolHeader, zero) == 47);

// A symbol in memory: the header's fields with the element list and the
// image block (76 bytes of pixel rows) in place of the stored count and offset.
struct NetSymbolEntry {
  int16_t number;  // 0: not loaded
  int16_t version;
  SheetElement* firstElement;
  SheetElement* lastElement;
  Handle image;
  char name[32];
  uint16_t flags;
  uint8_t simulationOutput;
};

// The table, by NetSymbolIndex; entries are loaded on first use.
extern NetSymbolEntry gNetSymbolTable[kNetSymbolTableSize];

// 0 for 7, n - 29 for 30..53, -1 otherwise.
int16_t NetSymbolIndex(int16_t number);

// Reads a stored symbol from the bytes into the entry (cleared first): the
// header, and as `what` asks the elements and the image. On an error nothing
// is left in the entry; kErrSheetDamaged (SheetDamageReason says why) or
// kErrNoMemory.
OSErr ReadNetSymbol(const uint8_t* bytes, int32_t size, NetSymbolEntry* entry, int16_t what);
// Writes the header as given, then every element counting them, then the
// image at the current position; header's element count and image offset
// become what was written.
OSErr WriteNetSymbol(StreamRef stream, const NetSymbolEntry& entry, StoredNetSymbolHeader* header);

// The whole stored form of the symbol (header filled in); false when memory is short.
bool NetSymbolBytes(const NetSymbolEntry& entry, std::string* bytes);

// The first record of kind 7 whose number is n: its data position, 0 for
// none. kErrInvalidHandle without a preferences file.
OSErr FindNetSymbolRecord(int16_t number, int32_t* position);
// The entry is cleared, then read from the symbol's record when there is one.
OSErr LoadNetSymbolFromPrefs(int16_t number, NetSymbolEntry* entry, int16_t what);
// Stores the symbol as a new record of kind 7; only once it is written is
// the symbol's old record freed, so a failed write keeps the old one.
OSErr SaveNetSymbolsToPrefs(NetSymbolEntry* entry);
// Frees the symbol's record and clears its table entry; a number outside the
// table is refused.
void RevertNetSymbol(int16_t number);

// Fills the table from the built-in resources (raw data "netsymbols/<index +
// 1>.netsymbol"); each symbol read is marked to be written.
void LoadBuiltinNetSymbols();
// Turns the text of a built-in resource into the stored form; false with the
// line's fault in *error.
bool ParseNetSymbolResource(const std::string& text, std::string* stored, std::string* error);

// The symbol, loaded from the preferences when needed; with makeDefault a
// symbol that has none gets a default (a bare pin, not placeable). The copy
// shares the table's elements and image. False for a number outside the table.
bool GetNetSymbol(int16_t number, NetSymbolEntry* copy, bool makeDefault);
// The name as a length-prefixed string, empty when the symbol is unavailable.
void GetNetSymbolName(int16_t number, unsigned char* name);
// The 76 bytes of the image, or none.
Handle GetNetSymbolImage(int16_t number);

// The "no point" offset of CopyNetSymbolElements: place the elements in the
// symbol editor's frame.
constexpr Point kNoPoint = {-32768, -32768};
// Copies the elements onto the list, each moved by the offset; with kNoPoint
// the offset is |60 - left|, |40 - top| of the elements' union, rounded to
// the grid step. False when memory is short (what was copied stays listed).
bool CopyNetSymbolElements(const NetSymbolEntry& entry, SheetElement** first, SheetElement** last, Point offset,
                           int16_t gridStep);

// Frees every loaded entry (at exit, in tests).
void ResetNetSymbolTable();
// Frees an entry's elements and image and clears it.
void ClearNetSymbolEntry(NetSymbolEntry* entry);
