// Reading and writing footprint library files (layouts in LibraryFormat.h),
// on the library files of the suite (suite/library/LibraryFile.h).
//
// Readers work on a data stream over the file (or over its bytes in memory)
// and trust nothing in it: a directory of more than 127 entries, an end
// offset or a block offset outside the file, a block whose header, tag or
// extent is wrong, counts that run past the block, texts whose strings lie
// outside the block's pool or whose style is missing make the library (or
// the footprint) damaged instead of being read.
//
// Every write goes through the suite's whole-file writer: the library is
// written anew into a temporary file beside it (its bytes so far, then what
// changes) and only a complete file takes its name, so a failed save leaves
// the file, and the directory held in memory, as they were.
//
//   LibraryWriter w;
//   BeginLibraryWrite(&spec, header, source, keep, &w);   // source 0: an empty library
//   AppendLibraryBlock(&w, bytes, size, &offset);          // any number of blocks
//   FinishLibraryWrite(&w, entries);                       // header and directory, commit
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/library/LibraryFormat.h"
#include "kit/DataStream.h"
#include "suite/library/LibraryFile.h"

// The code of a library or footprint that is damaged (it is not read).
constexpr OSErr kErrLibraryDamaged = -1;
// A text whose style is not in the block.
constexpr OSErr kErrBadStyleReference = 1;
// Saving needs more room than the disk has.
constexpr OSErr kErrLibraryDiskFull = 1;

// ---- Header and directory ----------------------------------------------------------------
// The header is read with ReadPlbHeader (suite/library/LibraryFile.h).
// recognised: the file holds more than 22 bytes and its type tag is 'QBDL';
// versionOk: a recognised file's version is 816 or 817.
OSErr SniffPlbFile(StreamRef stream, bool* recognised, bool* versionOk);
// Reads count entries from offset 128 into a list numbered 1..n (names cut
// to 25 characters); kErrLibraryDamaged for a count above 127. On failure
// nothing is left allocated and *head, *tail are null.
OSErr ReadPlbDirectory(StreamRef stream, PlbEntry** head, PlbEntry** tail, int32_t count, bool bigEndian);
// Stores the ordinals 1..n along the list; n.
int16_t NumberPlbEntries(PlbEntry* head);
void FreePlbDirectory(PlbEntry* head);
// Whether a directory read from a file of that length can be used: an end
// offset within [21718, length] and every block offset 0 or leaving room
// for a block header before the end offset.
bool PlbDirectoryIsSound(const PlbHeader& header, const PlbEntry* head, int32_t fileLength);
// The stored entries of a list, in order.
std::vector<StoredPlbEntry> DirectoryEntries(const PlbEntry* head);
// A new node (zero-filled) with the stored entry, not linked; null without memory.
PlbEntry* NewPlbEntry(const StoredPlbEntry* stored);
bool EntryFlag(const PlbEntry* entry, int32_t bit);
// The entry's name cut to 25 characters.
void SetEntryName(StoredPlbEntry* entry, const unsigned char* name);

// ---- Footprint blocks ------------------------------------------------------------------------
// Reads the 32-byte block header at the entry's block offset, converted when
// the entry says the block is big-endian. kErrLibraryDamaged for an entry
// without a block.
OSErr ReadSymbolBlockHeader(StreamRef stream, const PlbEntry* entry, FootprintBlockHeader* header, bool* bigEndian);
// 0 when the header may be read: its tag, a size from 32 below 1000001, at
// least one element, a positive grid step and style count, no negative
// text count or pool size; -1 otherwise.
int32_t ValidateSymbolBlockHeader(const FootprintBlockHeader& header);
// What a mending read changed in a block: texts that named a style the block
// lacks (given the default style) and texts whose string lies outside the
// block's pool (dropped).
struct SymbolBlockMends {
  int32_t restyledTexts = 0;
  int32_t droppedTexts = 0;
};
// Reads one block held in memory (its header first, in the given order) into
// the symbol, turning its elements and texts by the rotation (1..6) about
// (0, 0). 0; kErrLibraryDamaged when anything in it is wrong;
// kErrBadStyleReference for a text without its style; kErrNoMemory. On
// failure the symbol holds nothing. With symbol null the block is only checked.
// With mends given, those two faults of a text are mended and counted there
// instead of failing the read.
OSErr ParseSymbolBlock(const uint8_t* bytes, int32_t size, bool bigEndian, int16_t rotation, LoadedSymbol* symbol,
                       SymbolBlockMends* mends = nullptr);
// Reads the entry's block from the library: its header checked, its extent
// checked against the stream's length, then ParseSymbolBlock. The symbol gets
// the entry's name.
OSErr ReadLibraryFootprint(StreamRef stream, const PlbEntry* entry, int16_t rotation, LoadedSymbol* symbol);

// What a footprint block is written from (the footprint editor's footprint,
// or a footprint converted from an older library).
struct LibraryFootprint {
  int32_t classId = 0;
  uint8_t objectFlags[2] = {0, 0};
  Handle elements = 0;  // 36-byte DesignElements
  int32_t elementCount = 0;
  Point origin = {0, 0};  // stored element and text coordinates are relative to it
  TextRecord* texts = nullptr;
  TextStyleList styles = nullptr;  // the styles the texts use
  TextStyle* defaultStyle = nullptr;
  StringPool pool = 0;
  int16_t gridStep = 1;
  uint8_t drawStyle = 0;
};
// Builds the block's bytes (little-endian) in a new handle: header, elements
// relative to the origin, the style list with the default style first, the
// texts with their style numbers, the pool. Every text's style must be the
// default style or a style of the list (which may hold the default style
// too: it is written first and put back where it was). kErrNoMemory, or 0.
OSErr BuildFootprintBlock(const LibraryFootprint& footprint, Handle* block);

// ---- Writing -------------------------------------------------------------------------------
// The suite's library writer (suite/library/LibraryFile.h) with the layout of
// a footprint library: version 817, the tag, 127 entries of 170 bytes from
// offset 128, the first block at 21718.
OSErr BeginLibraryWrite(const FSSpec* target, const PlbHeader& header, StreamRef source, int32_t keep,
                        LibraryWriter* writer);
OSErr FinishLibraryWrite(LibraryWriter* writer, const std::vector<StoredPlbEntry>& entries);
// An empty footprint library (see CreateEmptyLibraryFile of the suite).
OSErr CreateEmptyLibraryFile(const FSSpec* spec, int16_t* fileRef, PlbHeader* header);
