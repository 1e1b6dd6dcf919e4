// The files of symbol and footprint libraries, as far as every kind of
// library shares them: a 22-byte header (PlbHeader) at the start, in the byte
// order its header-length field tells, a directory of fixed entry slots
// after it, and the blocks of the library's items appended from the end of
// the directory area on. What an entry and a block hold is the library
// kind's own (LibraryLayout names where its directory lies).
//
// Readers trust nothing: the header probe reads only the bytes the header
// says it has, and a file too short for a header is no library.
//
// Every write goes through the safe writer: the library is written anew into
// a temporary file beside it (its bytes so far, then what changes) and only a
// complete file takes its name, so a failed save leaves the file as it was.
//
//   LibraryWriter w;
//   BeginLibraryWrite(kLayout, &spec, header, source, keep, &w);  // source 0: empty
//   AppendLibraryBlock(&w, bytes, size, &offset);                 // any number of blocks
//   FinishLibraryWrite(&w, entries.data(), count);                // header and directory, commit
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/DataStream.h"
#include "platform/core/Files.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Types.h"

#pragma pack(push, 2)
// The header of a library file (22 bytes at its start). Its first two
// header-length bytes tell the file's byte order: both zero, big-endian.
struct PlbHeader {
  uint16_t version;       // the library kind's version when written
  uint32_t headerLength;  // 22
  uint32_t creationTime;  // seconds since 1904, local time: the library's identity
  uint16_t marker;        // 0xFFFF
  uint32_t endOffset;     // where the next block goes
  uint16_t symbolCount;   // meaningful directory entries
  uint32_t typeTag;       // the library kind's four characters
};
#pragma pack(pop)
static_assert(sizeof(PlbHeader) == 22);
static_assert(offsetof(PlbHeader, headerLength) == 2);
static_assert(offsetof(PlbHeader, creationTime) == 6);
static_assert(offsetof(PlbHeader, marker) == 10);
static_assert(offsetof(PlbHeader, endOffset) == 12);
static_assert(offsetof(PlbHeader, symbolCount) == 16);
static_assert(offsetof(PlbHeader, typeTag) == 18);

constexpr uint32_t kPlbHeaderLength = 22;
constexpr uint16_t kPlbMarker = 0xFFFF;
constexpr const char* kPlbHeaderTemplate = "WL2WLWL";

// Where one kind of library keeps its directory, and what its header says.
struct LibraryLayout {
  uint16_t version;         // written into every header
  uint32_t typeTag;         // the kind's four characters
  int32_t directoryOffset;  // where entry 0 lies
  int32_t entrySize;        // bytes of a stored entry
  int32_t maxEntries;       // slots of the directory
  // Where the first block goes: the end of the directory's slots, which is
  // also the size of an empty library.
  constexpr int32_t FirstBlockOffset() const { return directoryOffset + maxEntries * entrySize; }
};

// Seconds since 1 January 1904, local time: a new library's identity.
uint32_t LibraryTimeNow();
// The whole of an open file, read from its start (a file longer than limit
// gives kErrInvalidParameter).
OSErr ReadWholeLibraryFile(int16_t fileRef, int64_t limit, std::vector<uint8_t>* bytes);

// Reads the header at the stream's start. The file is big-endian when the
// first two bytes of its header length (offset 2) are both zero; then the
// header is converted. Only min(header length, 22) bytes are read (a shorter
// header leaves the rest, the type tag among it, 0). 0 or the read's error.
OSErr ReadPlbHeader(StreamRef stream, PlbHeader* header, bool* bigEndian);
// The header probe: recognised when the file holds more than 22 bytes and
// its header's type tag is the one given; then *header (when given) holds
// the header read. 0 or the read's error.
OSErr ProbeLibraryFile(StreamRef stream, uint32_t typeTag, bool* recognised, PlbHeader* header);

// ---- Writing -------------------------------------------------------------------------------
struct LibraryWriter {
  SafeWrite write;
  LibraryLayout layout{};
  PlbHeader header{};
  int32_t end = 0;  // where the next block goes
  // Set before BeginLibraryWrite: every byte written is kept in copy too, so
  // that a program holding its library's bytes holds what the file holds.
  bool keepCopy = false;
  std::vector<uint8_t> copy;
};
// Starts the new file for the target: the bytes [0, keep) of the source when
// there is one (filled with zeros up to the first block offset), else an
// empty library; blocks then go from keep on (the first block offset at
// least).
OSErr BeginLibraryWrite(const LibraryLayout& layout, const FSSpec* target, const PlbHeader& header, StreamRef source,
                        int32_t keep, LibraryWriter* writer);
// Appends a block; *offset (optional) is where it went.
OSErr AppendLibraryBlock(LibraryWriter* writer, const void* bytes, int32_t size, int32_t* offset);
// Writes the header (the layout's version and type tag, length 22, the
// marker, the end offset and the count of entries; the creation time of the
// header given at the start) and count stored entries of the layout's size
// from the directory offset, then commits. The header written is left in
// writer->header. Slots beyond the entries keep their bytes. More entries
// than the directory has slots: kErrInvalidParameter, nothing written.
OSErr FinishLibraryWrite(LibraryWriter* writer, const void* entries, int32_t count);
void AbandonLibraryWrite(LibraryWriter* writer);

// Creates (or replaces) the file with an empty library: the layout's
// version, the creation time now, the end offset at the first block offset,
// no entries. With fileRef the new file is left open for reading and
// writing; with header its header is copied out.
OSErr CreateEmptyLibraryFile(const LibraryLayout& layout, const FSSpec* spec, int16_t* fileRef, PlbHeader* header);
