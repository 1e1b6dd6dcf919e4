// Symbol libraries of older format versions (800 to 848, big-endian) made
// into new libraries of the current version, item by item. The old file is
// only read (whole, into memory); the new library is built whole and handed
// to the safe writer, so a failed or cancelled run leaves no new file and
// leaves the file the person chose to replace as it was.
//
//   UpdateSymbolLibrary(&spec);   // File > Update Library...: asks, converts, tells
//
// What is taken from the old file is checked against it: the directory
// against the file's length and the 255 entries a library of today holds,
// every item's elements, styles, texts and pool against the bytes that are
// there. Each converted item is read back with the library reader of today
// before it is written; an item that fails is damaged, and the person
// decides whether the others go on. Only converted items get an entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "schematic/database/library/SymbolLibrary.h"

constexpr uint16_t kOldestSymbolLibraryVersion = 800;
constexpr uint16_t kNewestOldSymbolLibraryVersion = 848;
constexpr uint32_t kOldLibraryHeaderLength = 22;
constexpr int32_t kOldLibraryItemHeaderSize = 32;
// Old files larger than this are not read (no old library came near it).
constexpr int64_t kMaxOldLibraryBytes = 64 << 20;

// The old header, converted.
struct OldLibraryHeader {
  uint16_t version = 0;
  uint32_t headerLength = 0;
  uint32_t creationTime = 0;
  int16_t marker = 0;
  uint32_t endOffset = 0;
  uint16_t itemCount = 0;
  uint32_t typeTag = 0;
};

// Old entry flags.
enum : uint8_t {
  kOldEntryOldestLayout = 0x02,  // an item of the oldest layout; cleared on conversion
  kOldEntryCodeBlock = 0x04,     // a version-800 item that has a block 2
};

inline constexpr const char kNotOldLibraryMessage[] =
    "The selected file is not a recognizable symbol library. It may first need to be updated using "
    "version 3.5 of symbolutility.";
inline constexpr const char kAlreadyUpdatedMessage[] = "This file is already in the updated format.";
inline constexpr const char kSaveOverOriginalMessage[] = "You cannot save the file over the original!";
inline constexpr const char kDamagedItemQuestion[] = "The item named \"%s\" is damaged.  Continue updating?";
// A library of today holds 255 items: an old one with more is refused whole
// rather than converted in part without a word.
inline constexpr const char kTooManyOldItemsMessage[] =
    "This library holds more than 255 items, more than an updated library can hold.";

// Reads the header of the file's bytes: *old is true for an old library (its
// type, or a type of 0 in versions 800 and 816, and version 848 or below).
// A file of 22 bytes or less is no library (*old false, no error).
void CheckOldLibraryHeader(const std::vector<uint8_t>& file, bool* old, OldLibraryHeader* header);
// The old directory's entries, converted. More than 255: kErrLibraryFull; a
// directory reaching past the file: kErrLibraryDamaged.
OSErr ReadOldLibraryDirectory(const std::vector<uint8_t>& file, const OldLibraryHeader& header,
                              std::vector<StoredLibraryEntry>* entries);
// The item of the entry as a block of today (its 32-byte header first); the
// entry's flags become those of a converted item. kErrEndOfFile for a
// damaged item (OldRecordDamageReason() says why), kErrNoMemory.
OSErr ConvertLibraryItem(const std::vector<uint8_t>& file, StoredLibraryEntry* entry, uint16_t version,
                         std::vector<uint8_t>* block);

// Asked for each damaged item with its name: true goes on with the next.
using DamagedItemQuestion = bool (*)(const std::string& name);
// Writes the new library of every item converted (a damaged one skipped when
// the question says so, cancelled with kErrCancelled otherwise) through the
// safe writer; *converted (optional) counts the items written.
OSErr UpdateLibraryItems(const std::vector<uint8_t>& file, const FSSpec* newSpec,
                         const std::vector<StoredLibraryEntry>& entries, uint16_t version, DamagedItemQuestion ask,
                         int32_t* converted);

// The name offered for the converted file: the old name less ".v36" + ext
// and less ext, plus ext; the old name itself becomes the name less ext plus
// ".v36" + ext. ext in upper case (".SLB", ".SCM"); any case matches.
std::string ProposedUpdateName(const std::string& oldName, const std::string& ext);

// File > "Update Library...": the whole conversion with its messages, the
// "Create Library:" dialog and the damaged-item question.
void UpdateSymbolLibrary(const FSSpec* file);
