// An open packaging file: its package list (entries in file order, each with
// the package's name, its record's position in the file and, once loaded or
// changed, its stored form) and the entries removed since the last save.
// Editing changes only the entries; Save writes the whole file anew through
// the safe writer, and the file on disk is only ever read until then.
//
//   PackageDocument* document = nullptr;
//   if (OpenPackageDocument(&spec, &document) == noErr) {
//     Handle stored = GetEntryRecord(document->firstEntry);   // loaded on demand
//     ...
//     SavePackageFile(document);
//     DisposePackageDocument(document);
//   }
#pragma once

#include <string>
#include <string_view>

#include "kit/RecordFile.h"
#include "schematic/database/packages/PackageReference.h"

namespace packager {

struct PackageDocument;

enum : uint16_t {
  kEntrySelected = 1,
  kEntryModified = 2,
};

constexpr int kMaxPackageName = 17;
constexpr const char* kUnnamedPackage = "Unnamed Package";

struct PackageListEntry {
  PackageListEntry* next;
  PackageDocument* document;
  void* packageWindow;  // the package window's state, or none
  Handle storedForm;    // memory order, or none when not loaded
  int32_t position;     // 0 when never stored
  uint16_t flags;
  unsigned char name[kMaxPackageName + 1];  // length-prefixed
};

struct PackageDocument {
  PackageDocument* next;
  PackageListEntry* firstEntry;
  PackageListEntry* firstRemovedEntry;
  void* listWindow;
  int32_t entryCount;
  int32_t visibleRows;
  bool creatingWindow;
  bool fileOpen;
  PackageReferenceState file;  // open for reading while fileOpen
  FSSpec spec;
  // The file as it was opened or last saved: a save over a file someone else
  // saved since asks first. All zero for a file not written yet.
  FileIdentity identity;
};

// The operation abort flag: set when an allocation fails inside a long list
// operation (copy, paste, duplicate, loading, text import), which then stops.
extern bool gOperationAborted;

// Reports the error of a file in a stop alert that names the file, says what
// could not be done with it ("opened", "read", "written") and why, in words
// (no bare code). Nothing for no error or a cancelled operation.
void ReportPackagerError(OSErr code, const FSSpec& file, std::string_view failed);
// The words for a file that is not a packaging file.
inline constexpr const char kNotPackagingFileCause[] =
    "It is not a packaging file (a packaging text is converted through File > Open...).";

// What the document asks of an entry's package window, handed down by the
// window room at start-up (InstallPackageWindowHooks; none: no window is
// open): its commit before the entry's stored form is used, its close
// without questions, discarding what it did not commit, and whether it holds
// changes not committed.
struct EntryWindows {
  void (*commit)(PackageListEntry* entry);
  void (*close)(PackageListEntry* entry);
  bool (*changed)(PackageListEntry* entry);
};
void HandEntryWindows(const EntryWindows* windows);
const EntryWindows* EntryWindowsInUse();

// Commits the package window of an entry before its stored form is used
// (without a window nothing is open to commit).
void CommitEntryWindow(PackageListEntry* entry);
// Closes the entry's package window without questions, discarding what it did not commit.
void CloseEntryWindow(PackageListEntry* entry);
bool EntryWindowHasChanges(PackageListEntry* entry);

// ---- Entries ---------------------------------------------------------------------------

PackageListEntry* NewPackageEntry(const std::string& name, Handle storedForm, int32_t position);
void DisposePackageEntry(PackageListEntry* entry);
void SetEntryName(PackageListEntry* entry, const std::string& name);
std::string EntryName(const PackageListEntry* entry);
// Takes a new stored form (marked modified); the old one is freed.
void SetEntryRecord(PackageListEntry* entry, Handle storedForm);
// Loaded from the file when needed (errors reported); none on failure.
Handle GetEntryRecord(PackageListEntry* entry);
void UnloadEntryRecord(PackageListEntry* entry);
// Discards the entry's changes; an entry never stored is unlinked and
// disposed (true then).
bool RevertEntry(PackageListEntry* entry);
// A modified copy without a position; none when memory is short.
PackageListEntry* DuplicatePackageEntry(PackageListEntry* entry);
bool DocumentHasChanges(PackageDocument* document);
void AppendEntry(PackageDocument* document, PackageListEntry* entry);
// Appends entry after entry, finding the list's end once rather than for
// each (a load, an import or a copy of thousands of packages). Only the
// appender may change the document's list while it is in use.
//
//   EntryAppender append(document);
//   for (...) append(NewPackageEntry(name, 0, position));
class EntryAppender {
 public:
  explicit EntryAppender(PackageDocument* document);
  void operator()(PackageListEntry* entry);

 private:
  PackageDocument* document_;
  PackageListEntry** end_;
};
// The entries stepped over to find a list's end so far (counted, so that
// tests can tell that appending does not walk the list for each entry).
uint64_t EntryListEndSteps();
// Unlinks it; it goes to the removed list when it has a position, else is disposed.
void RemoveEntry(PackageDocument* document, PackageListEntry* entry);
int32_t CountEntries(const PackageDocument* document);
PackageListEntry* EntryAt(PackageDocument* document, int32_t index);  // from 0

// ---- Documents -------------------------------------------------------------------------

// A new document of a packaging file: the file opened for reading and its
// package list loaded. kErrNotRecordFile for a file to convert as text.
OSErr OpenPackageDocument(const FSSpec* spec, PackageDocument** document);
// A new document of a new, empty packaging file written at the place.
OSErr CreatePackageDocument(const FSSpec* spec, PackageDocument** document);
// A document of a file that is not written yet (the first Save writes it).
PackageDocument* NewUnsavedPackageDocument(const FSSpec* spec);
OSErr LoadPackageList(PackageDocument* document);
// Writes the whole file anew: every entry's package in list order (the
// incomplete ones left out, each named by `dropped` first), root and index.
// On failure the file and the document stay as they were. A file someone
// else saved since it was opened or last saved here is replaced only after
// the person agrees (kErrCancelled, not reported, when they do not).
using DroppedPackageNotice = void (*)(const std::string& name);
OSErr SavePackageFile(PackageDocument* document, DroppedPackageNotice dropped);
// Drops every change and loads the list again from the file.
OSErr RevertPackageFile(PackageDocument* document);
void DisposePackageDocument(PackageDocument* document);
std::string DocumentFileName(const PackageDocument* document);

// The open documents, the most recently added first.
extern PackageDocument* gFirstDocument;
extern PackageDocument* gCurrentDocument;
void AddOpenDocument(PackageDocument* document);
void RemoveOpenDocument(PackageDocument* document);
PackageDocument* FindOpenDocument(const FSSpec* spec);

// "parts.lib.txt" with "qpk" gives "parts.qpk".
std::string ReplaceExtension(const std::string& name, const std::string& extension);

}  // namespace packager
