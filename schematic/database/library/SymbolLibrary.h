// The symbol library file (".SLB", type QCEL, version 864): the 22-byte
// header, a directory of 255 entry slots of 30 bytes from offset 64, and the
// symbol blocks appended from 7714 on (a new library is exactly 7714 bytes).
// A symbol block is a 32-byte header, the graphic elements (each behind its
// length), the text styles (the default style first), the texts (28 bytes,
// the last 4 the number of the text's style), the name pool and the two
// blocks of the symbol's simulation model (its text and its code).
//
// The editor keeps one library open (gOpenSymbolLibrary). Its file is never
// written in place: saving, renaming and deleting build the library's new
// bytes in a temporary file beside it (the old blocks copied, the new block
// appended, the new directory written) and only a complete file takes its
// name, so a failed save leaves the old file and the old directory. The old
// blocks come from the bytes the library holds (read with its directory),
// never from the file again: another copy of a program may have rearranged
// the file since, and a directory only ever goes with its own blocks.
//
//   if (OpenSymbolLibrary(&spec) == noErr) {           // told already when not
//     LibrarySymbolRecord symbol{};
//     if (ReadLibrarySymbol(gOpenSymbolLibrary, 1, &symbol) == noErr) ... place it ...
//     DisposeLibrarySymbol(&symbol);
//   }
//
// Readers trust nothing: the header's entry count and file length, every
// entry's block offset, every element, style, text, token and pin number are
// checked, and a symbol that does not read whole is emptied (never placeable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/DataStream.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "schematic/database/records/SheetRecords.h"
#include "suite/library/LibraryFile.h"

constexpr OSType kSymbolLibraryType = FourCC("QCEL");  // in the header
constexpr OSType kSymbolLibraryFileType = FourCC("SLB ");
constexpr uint16_t kSymbolLibraryVersion = 864;
constexpr int32_t kSymbolDirectoryOffset = 64;
constexpr int32_t kSymbolEntrySize = 30;
constexpr int32_t kMaxLibrarySymbols = 255;
constexpr LibraryLayout kSymbolLibraryLayout = {kSymbolLibraryVersion, kSymbolLibraryType, kSymbolDirectoryOffset,
                                                kSymbolEntrySize, kMaxLibrarySymbols};
constexpr int32_t kSymbolBlocksOffset = kSymbolLibraryLayout.FirstBlockOffset();  // 7714
static_assert(kSymbolBlocksOffset == 7714);
constexpr int32_t kMaxSymbolNameLength = 17;
constexpr int32_t kMaxSymbolPoolText = 32000;
constexpr int16_t kMaxSymbolPinNumber = 128;

#pragma pack(push, 2)
struct StoredLibraryEntry {
  uint32_t blockOffset;  //  0: 0 for a name without a stored symbol
  uint8_t name[18];      //  4: length-prefixed, at most 17 characters
  uint8_t flags;         // 22: kEntryLittleEndian, kEntryUpdateMark
  uint8_t unused23;      // 23
  uint32_t classId;      // 24
  uint8_t unused28[2];   // 28: never converted
};
struct SymbolBlockHeader {
  uint32_t blockLength;       //  0: header included
  uint32_t classId;           //  4
  uint16_t pinNumbering;      //  8
  uint8_t componentFlags[2];  // 10
  uint16_t elementCount;      // 12
  uint16_t textCount;         // 14
  uint16_t poolLength;        // 16
  uint16_t grid;              // 18: 0 read as 9
  uint16_t modelTextLength;   // 20: block 1, the simulation model's text
  uint16_t modelCodeLength;   // 22: block 2, its code
  uint16_t staticQuarter;     // 24: the model's static count / 4
  uint16_t styleCount;        // 26: the style list and the default style
  uint32_t zero28;            // 28: never converted
};
#pragma pack(pop)
static_assert(sizeof(StoredLibraryEntry) == kSymbolEntrySize);
static_assert(offsetof(StoredLibraryEntry, name) == 4);
static_assert(offsetof(StoredLibraryEntry, flags) == 22);
static_assert(offsetof(StoredLibraryEntry, classId) == 24);
static_assert(sizeof(SymbolBlockHeader) == 32);
static_assert(offsetof(SymbolBlockHeader, pinNumbering) == 8);
static_assert(offsetof(SymbolBlockHeader, componentFlags) == 10);
static_assert(offsetof(SymbolBlockHeader, elementCount) == 12);
static_assert(offsetof(SymbolBlockHeader, poolLength) == 16);
static_assert(offsetof(SymbolBlockHeader, grid) == 18);
static_assert(offsetof(SymbolBlockHeader, styleCount) == 26);
constexpr const char* kLibraryEntryTemplate = "LB20L";
constexpr const char* kSymbolHeaderTemplate = "L2WB2W8";

// Entry flags.
enum : uint8_t {
  kEntryLittleEndian = 0x08,  // the block is stored little-endian
  kEntryUpdateMark = 0x04,    // set by the library update; a save clears it
};

// A directory entry in memory: the stored part and its 1-based place.
struct SymbolLibraryEntry {
  StoredLibraryEntry stored;
  uint16_t ordinal;
};

// The open library (all empty when none is open).
struct SymbolLibrary {
  bool open = false;
  PlbHeader header{};  // creationTime: the library stamp; endOffset: the append offset
  FSSpec spec{};
  // The file as it was read or last written: a rewrite over a file someone
  // else wrote since asks first.
  FileIdentity identity{};
  // The file's bytes as they were read or last written here, the blocks the
  // directory points at among them. Every write that keeps blocks (a save,
  // rename, delete, sort, compression, copy) takes them from here, so a file
  // another copy sorted or compressed meanwhile and then replaced at the
  // person's word gets this directory with its own blocks. Empty for a
  // library held only to be read (a walk over the libraries): its file is
  // read when needed and must still be the one read.
  std::vector<uint8_t> bytes;
  std::string name;  // the file name without ".SLB"
  std::vector<SymbolLibraryEntry> entries;
  int16_t currentOrdinal = 0;  // the current library symbol's entry, 0 none
};
extern SymbolLibrary gOpenSymbolLibrary;

// One symbol read from a library: the template of its placements.
struct LibrarySymbolRecord {
  uint8_t name[18];
  uint8_t componentFlags[2];
  uint32_t classId;
  int16_t pinNumbering;
  Rect graphicBounds;  // elements other than NODE
  Rect elementBounds;  // every element
  Rect fullBounds;     // elements and the visible texts that are not placeholders
  int16_t grid;
  SheetElement* firstElement;
  SheetElement* lastElement;
  SheetText* firstText;
  SheetText* lastText;
  TextStyleList textStyles;
  TextStyle* defaultStyle;
  StringPool namePool;
  Handle modelText;     // block 1, none without
  Handle modelCode;     // block 2, none without
  int16_t staticCount;  // the model's static count (the stored quarter x 4)
};
// Frees the symbol's elements, texts, styles and pool and empties it.
void DisposeLibrarySymbol(LibrarySymbolRecord* symbol);
bool SymbolHasElements(const LibrarySymbolRecord* symbol);

// Result codes of the library: SheetRecords.h keeps the others and the
// damage reason.
constexpr OSErr kErrNoRoomForSymbol = 1;  // the disk is full

inline constexpr const char kNotSymbolLibraryMessage[] =
    "The selected file is not a recognizable symbol library. It may need to be updated.";
inline constexpr const char kLibraryFullMessage[] = "No more symbols can be saved to this Library file.";
inline constexpr const char kSymbolTooMuchTextMessage[] = "This symbol contains more text than is allowed.";
inline constexpr const char kSymbolNoGraphicsMessage[] = "There must be at least one graphic element in the symbol!";
inline constexpr const char kNoRoomForSymbolMessage[] = "There is not enough room on the disk to save the symbol!";

// ---- Reading ----------------------------------------------------------------------------

// ok only for a file of more than 22 bytes whose header has the type QCEL and
// version 864; a shorter file is no library and no error.
OSErr IsSymbolLibrary(StreamRef stream, bool* ok);
// Reads and checks the header and the directory: an entry count above 255, a
// file length other than the file's own (or inside the directory area) and a
// block offset outside the blocks are damage (kErrLibraryDamaged); names
// longer than 17 are cut to 17. Not a library: kErrNotSymbolLibrary.
OSErr ReadSymbolLibraryDirectory(StreamRef stream, PlbHeader* header, std::vector<SymbolLibraryEntry>* entries);
// The same from a file, opened read-only and closed again; with bytes, the
// whole file too, read from the same opening.
OSErr ReadSymbolLibraryFile(const FSSpec* spec, PlbHeader* header, std::vector<SymbolLibraryEntry>* entries,
                            std::vector<uint8_t>* bytes = nullptr);
// Reads the entry's symbol into an empty record. The block must lie in the
// file and hold what its header says: elements whose data fit their kind,
// styles, texts whose style numbers the block has, a sound name pool whose
// tokens the texts name, pins numbered 1..128. On any failure the record is
// emptied again (its name kept) and the code returned; an entry without a
// block gives a named symbol without elements.
OSErr ReadLibrarySymbolFromStream(StreamRef stream, const StoredLibraryEntry& entry, LibrarySymbolRecord* symbol);
// Entry n (1-based) of the library, read from the bytes it holds (else from
// its file).
OSErr ReadLibrarySymbol(const SymbolLibrary& library, int16_t ordinal, LibrarySymbolRecord* symbol);

// ---- The open library ---------------------------------------------------------------------

// Creates (or replaces) the file with an empty library of 7714 bytes; the
// header copied out when asked. Through the safe writer.
OSErr CreateSymbolLibraryFile(const FSSpec* spec, PlbHeader* header);
// Closes the open library first when it is that file; the new library is not opened.
OSErr NewSymbolLibrary(const FSSpec* spec);
// A library's name as lists show it: the file name without ".SLB" (any case).
std::string SymbolLibraryName(const FSSpec& spec);
// Makes the file the open library, its bytes held (nothing when it is open already). Not a
// library: kNotSymbolLibraryMessage is shown, 995 comes back and the open
// library stays. Other failures come back as their code, the open library kept.
OSErr OpenSymbolLibrary(const FSSpec* spec);
void CloseSymbolLibrary();
// Writes the library anew with the library's header and directory (the blocks
// kept) through the safe writer; the header's entry count follows the
// directory. The library state changes only when the file was written.
OSErr WriteLibraryDirectory(SymbolLibrary* library, const std::vector<SymbolLibraryEntry>& entries);
// A file that changed behind the program's back is not written over: the
// stream must still be the library's file as it was read (its stamp, and at
// least its append offset long); else kErrLibraryDamaged with the reason.
OSErr CheckLibraryUnchanged(StreamRef stream, const SymbolLibrary& library);
// Before the library's file is written anew: when someone else wrote it
// since it was read or last written here, the person is asked whether the
// library as this program holds it replaces it. kErrCancelled when not.
OSErr MayRewriteLibrary(const SymbolLibrary& library);
// Remembers the file as it is now (after it was read or written).
void RememberLibraryFile(SymbolLibrary* library);
// The library's bytes as this program holds them, as a stream to take blocks
// from: a block stream over a copy of the bytes held, or, for a library that
// holds none, its file opened read-only once CheckLibraryUnchanged passed.
// Closed again with CloseLibraryBytes.
OSErr OpenLibraryBytes(const SymbolLibrary& library, StreamRef* stream);
void CloseLibraryBytes(StreamRef stream);
// Begins the library's new file (the caller asked MayRewriteLibrary first):
// the bytes it holds up to the append offset copied first (keepBlocks), or
// nothing, for a file whose blocks are all appended anew. A library that
// holds its bytes has the writer keep a copy of what it writes.
OSErr BeginLibraryRewrite(const SymbolLibrary& library, bool keepBlocks, LibraryWriter* writer);
// After the new file took the library's name: the library takes the header
// written, the bytes the writer kept (when it holds its bytes) and the file's
// identity.
void TakeLibraryWrite(SymbolLibrary* library, LibraryWriter* writer);

// ---- Saving, renaming, deleting -------------------------------------------------------

// What saving needs to know of the symbol being edited beside its records.
struct SymbolSaveState {
  uint32_t libraryStamp = 0;  // the creation time of the library it came from
  int16_t entryOrdinal = 0;   // its directory entry there, 0 none
  bool saveAs = false;        // must be saved under a new name
  bool modified = false;
  Point storedOrigin = {0, -32767};  // h -32767: none
  // The new name of a save as when none is given, asked once the symbol
  // passed its checks: in, the symbol's name; out, the answer. False (or no
  // question): the save is cancelled.
  bool (*askName)(uint8_t name[18]) = nullptr;
};
// The point that becomes (0, 0) in the file: the stored origin when there is
// one; else the first point of the NODE nearest the top-left of the elements'
// union (ties keep the earlier); else that top-left.
Point SymbolOrigin(const LibrarySymbolRecord* symbol, Point storedOrigin);
// The block of the symbol as the file holds it, relative to the origin.
OSErr BuildSymbolBlock(const LibrarySymbolRecord* symbol, Point origin, std::vector<uint8_t>* block);
// Gives every NODE a unique pin number 1..128 (from its pin-number text when
// usePinTexts and that text reads as a free number), moving the pin texts of
// the owner with their NODE; pinSet (16 bytes, may be null) receives the
// numbers in use. kErrInvalidParameter when there are more than 128 pins.
OSErr RenumberSymbolPins(SheetElement* elements, SheetText* texts, StringPool pool, int16_t owner, bool usePinTexts,
                         uint8_t* pinSet);
// Saves the symbol into the open library under newName (none: the symbol's
// own name, or for a save as the name state->askName gives): checks,
// renumbers its pins, compacts its pool, purges its styles, appends its block
// and commits the new directory. A new name makes a new entry.
// The messages of the refusals are shown; the code comes back (0 saved).
OSErr SaveLibrarySymbol(LibrarySymbolRecord* symbol, SymbolSaveState* state, const unsigned char* newName);
// Renames the current entry (17 characters at most) and rewrites the directory.
OSErr RenameLibrarySymbol(const unsigned char* newName);
// Takes the current entry out of the directory; the entry of its ordinal
// becomes current (the last when it was the last).
OSErr DeleteLibrarySymbol();
