// The board design file (type QBDD, creator QBDA, extension ".QBD"): one
// design record's stored block, a section directory and the design's lists
// (number pools, label pool, objects with their elements, text styles, texts,
// nets with their ties, links and corners, master references), written in the
// byte order of the writing machine; the file tag tells a reader the order and
// a reader of the other order converts every record by its template.
//
// Version 818 is written; 816 and 817 are read after the user agrees to
// upgrade. The reader never trusts the file: every size word, count and
// offset is checked against what is left to read, and a damaged file is
// refused with a code and leaves nothing open.
//
// Saving is two-pass: a counting pass measures the file and fills the
// directory, and the second pass writes it into a temporary file in the same
// folder, checking every section position against the first pass; the
// temporary file is flushed to disk and then renamed over the old file, so a
// failed or interrupted save never replaces a good file with a damaged one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignSettings.h"
#include "kit/DataStream.h"
#include "platform/core/Files.h"

constexpr OSType kDesignFileType = FourCC("QBDD");
constexpr OSType kDesignFileCreator = FourCC("QBDA");
constexpr uint16_t kOldestDesignFileVersion = 816;
constexpr uint16_t kUpgradeDesignFileVersion = 817;

// Result codes of the design file code.
constexpr OSErr kErrDesignTooLarge = 1;          // more objects or elements than fit
constexpr OSErr kErrDesignTooOld = 0x20002710;   // version below 816
constexpr OSErr kErrDesignTooNew = 0x20002711;   // version above 818
constexpr OSErr kErrNotDesignFile = 0x20002712;  // bad tag or another file type
constexpr OSErr kErrSectionMoved = -4109;        // the two passes of a save disagree

// The stored sizes the directory names.
constexpr uint32_t kStoredObjectHeaderSize = 46;
constexpr uint16_t kStoredTextRecordSize = 32;
constexpr int32_t kDesignDirectorySize = 66;
constexpr int32_t kDesignBlockFileOffset = 32;  // the stored block follows the tag
constexpr int32_t kDesignDirectoryFileOffset = kDesignBlockFileOffset + kStoredDesignSize;

#pragma pack(push, 2)
// The section directory that follows the stored block.
struct DesignDirectory {
  uint32_t objectsOffset;     //  0
  uint32_t objectCount;       //  4
  uint32_t objectHeaderSize;  //  8  46
  uint32_t textsOffset;       // 12
  uint32_t textCount;         // 16
  uint16_t textRecordSize;    // 20  32
  uint32_t netsOffset;        // 22
  uint32_t netCount;          // 26
  uint16_t netRecordSize;     // 30  50
  uint16_t tieRecordSize;     // 32  48
  uint16_t linkRecordSize;    // 34  66
  uint32_t labelPoolOffset;   // 36
  uint32_t reserved40;        // 40
  uint32_t masterRefOffset;   // 44
  uint32_t reserved48;        // 48
  uint32_t textStylesOffset;  // 52
  uint16_t reserved56;        // 56
  uint8_t zero[8];            // 58
};
#pragma pack(pop)
static_assert(sizeof(DesignDirectory) == kDesignDirectorySize);
static_assert(offsetof(DesignDirectory, textRecordSize) == 20);
static_assert(offsetof(DesignDirectory, netsOffset) == 22);
static_assert(offsetof(DesignDirectory, linkRecordSize) == 34);
static_assert(offsetof(DesignDirectory, labelPoolOffset) == 36);
static_assert(offsetof(DesignDirectory, masterRefOffset) == 44);
static_assert(offsetof(DesignDirectory, textStylesOffset) == 52);
static_assert(offsetof(DesignDirectory, zero) == 58);

// Conversion templates of the stored header and the directory.
constexpr const char* kStoredDesignHeaderTemplate = "L5W2L";
constexpr const char* kDesignDirectoryTemplate = "L5WL2W3L5W";

// Converts the groups of a stored block that lie within count bytes
// (the block is 22322 bytes; a shorter block converts the groups it holds).
void SwapStoredDesign(void* block, int32_t count);
void SwapDesignDirectory(void* data, int32_t count);
// The directory with the record sizes set and every offset and count 0.
void PresetDesignDirectory(DesignDirectory* directory);

// ---- Reading ---------------------------------------------------------------------------

// The same on a stream (left positioned after the header).
OSErr ReadDesignHeaderFromStream(StreamRef stream, StoredDesignHeader* header, int32_t* tagEnd, Boolean* swapped);

// Opens a design file into a new design that becomes gCurrentDesign (the
// shell's NewDesignRecord through its hook). Versions below 818 first ask
// "This document is an older Format. Do you wish to upgrade it?" (Cancel:
// 995). Too old, too new and too large are told with their messages and give
// 995; a file that is not a design gives kErrNotDesignFile; a damaged one its
// code. On every failure nothing is left open and the current design is the
// one before.
OSErr OpenDesignFileChecked(const FSSpec* spec);
// The same from a stream positioned anywhere (the file spec is copied into the
// design when given). The new design is handed out in *design.
OSErr OpenDesignFromStream(StreamRef stream, const FSSpec* spec, DesignRecord** design);
// Reads every section after the directory into the design; raises on failure.
void ReadDesignBody(StreamRef stream, DesignRecord* design, const DesignDirectory* directory, bool swapped,
                    bool masterReferenceFlag);
// The fix-ups after the sections of a design are read (its pin ties already
// joined to their objects), on the current design: the layer sets are rebuilt
// (and the nets checked) when no layer is visible, the default via layer and
// via-stack count are repaired, nets renumbered, settings repaired
// (ValidateDesignSettings), bit 4 of the flags set and the editing field
// cleared.
void FinishDesignRead(DesignRecord* design);

// The pattern renumbering of version-816 designs (the design file reader's
// and the ASCII reader's): the pattern words of the three styles of the 33
// display records, the settings' last word and the program-wide standard
// pattern index.
void RemapLayersVersion816(LayerDisplaySettings* settings);
// Reads only the stored block, the directory and the label pool of a
// version-818 file into a new design record without window in a pool of its
// own, to copy settings from. The caller disposes the label pool and the pool.
OSErr LoadDesignFile(const FSSpec* spec, DesignRecord** design);
// Tells a file error: nothing for 0 and 995. A code of the file system as the
// cause it stands for ("The file ends too early: it is truncated or
// damaged."); other codes as their text of the file-error table or "# " and
// the number. Codes 1..10 (either sign), and any code when a context (the
// file's name) is given, are followed by " -- ", the context and " --".
// Through the error alert (logged).
void ShowFileErrorAlert(OSErr code, const std::string& context);
// The cause of a failure as a sentence: the file system's text for its codes,
// else "An error occurred (error code N)."
std::string FileErrorCause(OSErr code);
// The name a version-816 design is saved under after its upgrade: the file
// name cut at its first ".", at most 22 characters, then "(2_5).QBD"; the
// folder is kept.
void UpgradedDesignFileSpec(const FSSpec* old, FSSpec* upgraded);

// ---- Designs that have no file of their own yet -----------------------------------
// A design read from an ASCII database, an older format or a first-generation
// file has no file of its own until it is saved: its first Save asks for a
// name, so nothing is ever written beside the source without the person
// choosing it. What the save dialog then proposes is kept here, per design:
// the source's folder and its name with ".QBD" (ImportedDesignProposal).
void SetDesignSaveProposal(const DesignRecord* design, const FSSpec* proposal);
// False (and *proposal untouched) when the design has none.
bool GetDesignSaveProposal(const DesignRecord* design, FSSpec* proposal);
// Forgets it: the design has a file now, or is disposed.
void ForgetDesignSaveProposal(const DesignRecord* design);
// The proposal for a design made from source: the source's folder and its
// name less cutSuffix (when the name ends with it, any case; none: cut at the
// first "."), then addition, then ".QBD".
void ImportedDesignProposal(const FSSpec* source, const char* cutSuffix, const char* addition, FSSpec* proposal);

// ---- Saving ----------------------------------------------------------------------------

// Writes the design to the file (see above) with the print trailer after its
// sections; true on success. Saving over the design's own file that changed
// on disk since it was read or last saved first asks whether to replace it
// ("Cancel" saves nothing). Failures are shown (an error alert that names the
// file, says why and suggests Save As, or "There is not enough space
// available on the volume to save the file."), and then the old file, the
// design's modified flag and its stored header are as they were.
bool SafeSaveDesign(DesignRecord* design, const FSSpec* spec);
// What the Save command does once the file is known: ends the design's text
// entry, resets its edit state and saves safely.
bool SaveDesignFile(DesignRecord* design, const FSSpec* spec);
// Notes the design file as it is on disk now (after a read or a save), so
// that a later save can tell whether someone else changed it meanwhile.
void RememberDesignFileIdentity(DesignRecord* design);
// Writes the whole file from offset 0. The first pass fills the directory;
// the second writes it and raises kErrSectionMoved when a section position or
// count differs from the first. Raises on every failure.
void WriteDesignBody(DesignRecord* design, StreamRef stream, DesignDirectory* directory, bool secondPass);
// First pass: the stream position goes into the slot (a u32 of a packed
// record, at any alignment); second pass: a different position raises
// kErrSectionMoved.
void MarkBoardSectionOffset(StreamRef stream, void* slot, bool secondPass);
// The objects and the nets sections; each counts what it wrote. Raise on
// failure. A pin tie without an object is written with object 0 and, on the
// second pass, told with "Detached track at  ".
void WriteObjectsSection(StreamRef stream, Handle objectList, uint32_t* count);
void WriteNetsSection(StreamRef stream, ElementArray netStore, uint32_t* count, bool secondPass);
// The 42-byte trailer (first words 1, 42, 0xFFFF; the print record's handle
// written as 0) and the print record (a u32 length, 0 for none, then its
// bytes). Raises on failure.
void WritePrintTrailer(StreamRef stream, PrintTrailer* trailer);

// Points inside a save that tests can stop at (a child process that exits
// there shows what an interrupted save leaves behind).
enum : int32_t {
  kSaveProbeTemporaryMade = 1,  // the temporary file exists, empty
  // + n: the second pass reached section n (0 the label pool, then the
  // objects, text styles, texts, nets and 5 the master references).
  kSaveProbeSection = 10,
  kSaveProbeWritten = 20,  // every section is written
  kSaveProbeTrailer = 21,  // the print trailer follows them, not yet flushed
  kSaveProbeFlushed = 22,  // flushed to disk
  kSaveProbeRenamed = 23,  // renamed over the old file
};
extern void (*gDesignSaveProbe)(int32_t point);
