/*
 * Keeps packaging files in memory as linked lists of entries and moves them to and from disk.
 * Loading reads each record just for its name; GetEntryRecord reads the full stored form later,
 * when it is asked for, through the file the document holds open. An entry owns its stored form,
 * and a document owns its entries, both listed and removed. Package windows are reached only
 * through a table of functions handed in at start-up. A save gathers the forms, writes a new file,
 * then gives the entries their new positions and reopens it.
 */
#include "packager/document/PackageDocument.h"

#include <cstring>
#include <vector>

#include "kit/files/ChangedOnDisk.h"
#include "packager/file/PackagingFile.h"
#include "packager/model/PackageModel.h"
#include "packager/model/StoredPackage.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "schematic/database/records/SheetRecords.h"
#include "suite/dialogs/CommonDialogs.h"

namespace packager {

bool gOperationAborted = false;
PackageDocument* gFirstDocument = nullptr;
PackageDocument* gCurrentDocument = nullptr;

namespace {

FixedPool gEntryPool = nullptr;

void ReleaseEntryPool() {
  DisposeFixedPool(gEntryPool);
  gEntryPool = nullptr;
}

// One pool serves the entries of all documents. It is made on first use, its release is registered
// once, and a failed attempt is tried again at the next call.
FixedPool EntryPool() {
  if (!gEntryPool) {
    gEntryPool = NewFixedPool(nullptr, sizeof(PackageListEntry), 8192);
    if (gEntryPool) ReleaseAtExit(ReleaseEntryPool);
  }
  return gEntryPool;
}

void CloseFile(PackageDocument* document) {
  if (document->fileOpen) ClosePackagingFile(&document->file);
  document->fileOpen = false;
}

// Reads the next link before freeing the entry. The caller has to reset the list head, which still
// points at freed memory.
void DisposeEntries(PackageListEntry* entry) {
  while (entry) {
    PackageListEntry* next = entry->next;
    DisposePackageEntry(entry);
    entry = next;
  }
}

}  // namespace

void ReportPackagerError(OSErr code, const FSSpec& file, std::string_view failed) {
  // SavePackageFile also uses kErrCancelled for an error already shown, so it must stay silent
  // here.
  if (code == noErr || code == kErrCancelled) return;
  ReportSchematicFileError(code, file, failed, code == kErrNotRecordFile ? kNotPackagingFileCause : "");
}

namespace {
// The table is kept by pointer, not copied, so it has to outlive its use.
const EntryWindows* gEntryWindows = nullptr;
}  // namespace

void HandEntryWindows(const EntryWindows* windows) { gEntryWindows = windows; }
const EntryWindows* EntryWindowsInUse() { return gEntryWindows; }

void CommitEntryWindow(PackageListEntry* entry) {
  if (gEntryWindows && entry->packageWindow) gEntryWindows->commit(entry);
}
void CloseEntryWindow(PackageListEntry* entry) {
  if (gEntryWindows && entry->packageWindow) gEntryWindows->close(entry);
}
bool EntryWindowHasChanges(PackageListEntry* entry) {
  return gEntryWindows && entry->packageWindow && gEntryWindows->changed(entry);
}

// The entry owns the stored form only if this succeeds; on null the caller still has to free it. A
// form given here marks the entry modified, while loading passes none and leaves it unmarked.
PackageListEntry* NewPackageEntry(const std::string& name, Handle storedForm, int32_t position) {
  FixedPool pool = EntryPool();
  auto* entry = pool ? static_cast<PackageListEntry*>(FixedPoolAlloc(pool)) : nullptr;
  if (!entry) return nullptr;
  SetEntryName(entry, name);
  entry->storedForm = storedForm;
  entry->position = position;
  if (storedForm) entry->flags |= kEntryModified;
  return entry;
}

void DisposePackageEntry(PackageListEntry* entry) {
  if (!entry) return;
  if (entry->storedForm) DisposeHandle(entry->storedForm);
  FixedPoolFree(gEntryPool, entry);
}

// Cuts the name to 17 characters, which with the length byte fill the 18 bytes of the field.
void SetEntryName(PackageListEntry* entry, const std::string& name) {
  std::string kept = name.empty() ? kUnnamedPackage : name.substr(0, kMaxPackageName);
  StringToPStr(kept, entry->name);
}

std::string EntryName(const PackageListEntry* entry) { return PStrToString(entry->name); }

// Passing the handle the entry already holds frees nothing and just marks it modified, which suits
// a form edited in place.
void SetEntryRecord(PackageListEntry* entry, Handle storedForm) {
  if (entry->storedForm && entry->storedForm != storedForm) DisposeHandle(entry->storedForm);
  entry->storedForm = storedForm;
  entry->flags |= kEntryModified;
}

// The handle stays the entry's own, so callers must not free it. A form read from the file is kept
// without the modified mark, which lets UnloadEntryRecord drop it again. Null without a message
// also comes back for an entry that has neither form nor position.
Handle GetEntryRecord(PackageListEntry* entry) {
  if (entry->storedForm || entry->position == 0) return entry->storedForm;
  PackageDocument* document = entry->document;
  if (!document || !document->fileOpen) return 0;
  Handle stored = 0;
  OSErr err = ReadStoredPackage(&document->file, entry->position, &stored);
  if (err == kErrNoMemory || (err && MemError() == kErrNoMemory)) {
    gOperationAborted = true;  // the operation stops and says so itself
    return 0;
  }
  if (err) {
    ReportPackagerError(err, document->spec, "read");
    return 0;
  }
  entry->storedForm = stored;
  return stored;
}

// Drops just what can be read again: a modified form, or one without a position, exists nowhere
// else.
void UnloadEntryRecord(PackageListEntry* entry) {
  if (entry->storedForm && !(entry->flags & kEntryModified) && entry->position) {
    DisposeHandle(entry->storedForm);
    entry->storedForm = 0;
  }
}

// On true the entry is freed and the pointer dead. A stored entry stays in the list, and its
// record is read again to restore the name, which may have been changed.
bool RevertEntry(PackageListEntry* entry) {
  CloseEntryWindow(entry);
  PackageDocument* document = entry->document;
  if (entry->position) {
    if (entry->storedForm) DisposeHandle(entry->storedForm);
    entry->storedForm = 0;
    entry->flags &= static_cast<uint16_t>(~kEntryModified);
    Handle stored = GetEntryRecord(entry);
    if (stored) {
      SetEntryName(entry, StoredPackageName(stored));
      UnloadEntryRecord(entry);
    }
    return false;
  }
  if (document) {
    for (PackageListEntry** link = &document->firstEntry; *link; link = &(*link)->next) {
      if (*link != entry) continue;
      *link = entry->next;
      --document->entryCount;
      break;
    }
  }
  DisposePackageEntry(entry);
  return true;
}

// Leaves the original loaded or unloaded as it was. The copy belongs to no document until it is
// appended.
PackageListEntry* DuplicatePackageEntry(PackageListEntry* entry) {
  bool wasLoaded = entry->storedForm != 0;
  Handle stored = GetEntryRecord(entry);
  if (!stored) return nullptr;
  Handle copy = HandToHand(stored);
  PackageListEntry* duplicate = copy ? NewPackageEntry(EntryName(entry), copy, 0) : nullptr;
  if (!duplicate && copy) DisposeHandle(copy);
  if (!wasLoaded) UnloadEntryRecord(entry);
  return duplicate;
}

bool DocumentHasChanges(PackageDocument* document) {
  if (document->firstRemovedEntry) return true;
  for (PackageListEntry* e = document->firstEntry; e; e = e->next)
    if ((e->flags & kEntryModified) || EntryWindowHasChanges(e)) return true;
  return false;
}

namespace {
uint64_t gEntryListEndSteps = 0;
}  // namespace

uint64_t EntryListEndSteps() { return gEntryListEndSteps; }

// The end is the address of the link to fill: the list head when empty, else the last entry's next
// field. Appending therefore needs no special case for an empty list.
EntryAppender::EntryAppender(PackageDocument* document) : document_(document), end_(&document->firstEntry) {
  for (; *end_; end_ = &(*end_)->next) ++gEntryListEndSteps;
}

void EntryAppender::operator()(PackageListEntry* entry) {
  entry->document = document_;
  entry->next = nullptr;
  *end_ = entry;
  end_ = &entry->next;
  ++document_->entryCount;
}

void AppendEntry(PackageDocument* document, PackageListEntry* entry) {
  EntryAppender append(document);
  append(entry);
}

// An entry never stored is freed here, so its pointer is dead afterwards. A stored one moves to
// the removed list, where DocumentHasChanges counts it as a change.
void RemoveEntry(PackageDocument* document, PackageListEntry* entry) {
  for (PackageListEntry** link = &document->firstEntry; *link; link = &(*link)->next) {
    if (*link != entry) continue;
    *link = entry->next;
    --document->entryCount;
    break;
  }
  if (entry->position) {
    entry->next = document->firstRemovedEntry;
    document->firstRemovedEntry = entry;
    entry->flags &= static_cast<uint16_t>(~kEntrySelected);
  } else {
    DisposePackageEntry(entry);
  }
}

int32_t CountEntries(const PackageDocument* document) {
  int32_t count = 0;
  for (const PackageListEntry* e = document->firstEntry; e; e = e->next) ++count;
  return count;
}

// Null for a negative index or one past the end.
PackageListEntry* EntryAt(PackageDocument* document, int32_t index) {
  PackageListEntry* e = document->firstEntry;
  for (int32_t i = 0; e && i < index; ++i) e = e->next;
  return index >= 0 ? e : nullptr;
}

// Each record is freed once its name is taken, so a long list does not hold all forms in memory.
// An error leaves the entries read so far in the list, for the caller to deal with.
OSErr LoadPackageList(PackageDocument* document) {
  gOperationAborted = false;
  std::vector<int32_t> positions;
  OSErr err = ListStoredPackages(&document->file, &positions);
  if (err) return err;
  EntryAppender append(document);
  for (int32_t position : positions) {
    SetCursorByID(kWatchCursor);
    Handle stored = 0;
    err = ReadStoredPackage(&document->file, position, &stored);
    if (err == kErrNoMemory || (err && MemError() == kErrNoMemory)) {
      gOperationAborted = true;
      return err;
    }
    if (err) return err;
    std::string name = StoredPackageName(stored);
    DisposeHandle(stored);
    PackageListEntry* entry = NewPackageEntry(name, 0, position);
    if (!entry) {
      gOperationAborted = true;
      return kErrNoMemory;
    }
    append(entry);
  }
  return noErr;
}

OSErr OpenPackageDocument(const FSSpec* spec, PackageDocument** out) {
  *out = nullptr;
  PackageDocument* document = NewUnsavedPackageDocument(spec);
  if (!document) return kErrNoMemory;
  // Taken before the file is read, so that a change made by someone else meanwhile can still be
  // noticed at save.
  document->identity = CurrentFileIdentity(*spec);
  OSErr err = OpenPackagingFile(spec, &document->file);
  if (!err) {
    document->fileOpen = true;
    err = LoadPackageList(document);
  }
  if (err) {
    DisposePackageDocument(document);
    return err;
  }
  *out = document;
  return noErr;
}

// Cleared memory gives empty lists and a closed file, so the document can be disposed of at once.
PackageDocument* NewUnsavedPackageDocument(const FSSpec* spec) {
  auto* document = reinterpret_cast<PackageDocument*>(NewPtrClear(sizeof(PackageDocument)));
  if (document) document->spec = *spec;
  return document;
}

OSErr CreatePackageDocument(const FSSpec* spec, PackageDocument** out) {
  *out = nullptr;
  std::vector<int32_t> positions;
  OSErr err = WritePackagingFile(spec, {}, &positions);
  if (err) return err;
  return OpenPackageDocument(spec, out);
}

// Every form is loaded before writing starts, and the handles gathered are borrowed from the
// entries. Positions and lists change only after the write has succeeded.
OSErr SavePackageFile(PackageDocument* document, DroppedPackageNotice dropped) {
  std::vector<Handle> stored;
  std::vector<PackageListEntry*> kept;
  OSErr err = noErr;
  for (PackageListEntry* e = document->firstEntry; e && !err; e = e->next) {
    SetCursorByID(kWatchCursor);
    CommitEntryWindow(e);
    Handle form = GetEntryRecord(e);
    if (!form) {
      err = e->position ? kErrCancelled : noErr;  // a read error was shown
      if (!e->position && dropped) dropped(EntryName(e));
      continue;
    }
    if (!StoredPackageHasNames(form)) {
      if (dropped) dropped(EntryName(e));
      continue;
    }
    stored.push_back(form);
    kept.push_back(e);
  }
  std::vector<int32_t> positions;
  // Packages not loaded are read from the file as it was opened (it stays
  // open), so replacing a file changed since keeps this document whole.
  if (!err && !MayReplaceChangedFile(document->spec, document->identity, "the packaging file as it is here"))
    return kErrCancelled;
  if (!err) err = WritePackagingFile(&document->spec, stored, &positions);
  if (err) {
    ReportPackagerError(err, document->spec, "saved");
    return err;
  }
  // The new file stands; the document follows it.
  document->identity = CurrentFileIdentity(document->spec);
  CloseFile(document);
  DisposeEntries(document->firstRemovedEntry);
  document->firstRemovedEntry = nullptr;
  // Old positions mean nothing in the new file. With A, B and C listed and B incomplete, kept
  // holds A and C, which take positions[0] and positions[1], while B stays at 0 and is recognized
  // by that below.
  for (PackageListEntry* e = document->firstEntry; e; e = e->next) e->position = 0;
  for (size_t i = 0; i < kept.size(); ++i) kept[i]->position = positions[i];
  for (PackageListEntry** link = &document->firstEntry; *link;) {
    PackageListEntry* e = *link;
    if (e->position == 0 && !e->packageWindow) {  // dropped as incomplete
      *link = e->next;
      --document->entryCount;
      DisposePackageEntry(e);
      continue;
    }
    e->flags &= static_cast<uint16_t>(~kEntryModified);
    // The form is now in the new file and can be read from there on demand.
    if (e->position) {
      DisposeHandle(e->storedForm);
      e->storedForm = 0;
    }
    link = &e->next;
  }
  err = OpenPackagingFile(&document->spec, &document->file);
  // If reopening fails the new file is still written, but unloaded records cannot be read until
  // RevertPackageFile opens it.
  document->fileOpen = err == noErr;
  if (err) ReportPackagerError(err, document->spec, "opened");
  return err;
}

OSErr RevertPackageFile(PackageDocument* document) {
  // The windows refer to the entries, so they close before the entries are freed.
  for (PackageListEntry* e = document->firstEntry; e; e = e->next) CloseEntryWindow(e);
  DisposeEntries(document->firstEntry);
  DisposeEntries(document->firstRemovedEntry);
  document->firstEntry = document->firstRemovedEntry = nullptr;
  document->entryCount = 0;
  if (!document->fileOpen) {
    OSErr err = OpenPackagingFile(&document->spec, &document->file);
    if (err) return err;
    document->fileOpen = true;
  }
  return LoadPackageList(document);
}

// Neither unlinks the document nor closes its windows; for a listed document ClosePackageDocument
// does both first.
void DisposePackageDocument(PackageDocument* document) {
  if (!document) return;
  CloseFile(document);
  DisposeEntries(document->firstEntry);
  DisposeEntries(document->firstRemovedEntry);
  DisposePtr(reinterpret_cast<Ptr>(document));
}

std::string DocumentFileName(const PackageDocument* document) { return FSSpecName(document->spec); }

// Adding a listed document again would link the list into a ring, so it is skipped.
void AddOpenDocument(PackageDocument* document) {
  for (PackageDocument* d = gFirstDocument; d; d = d->next)
    if (d == document) return;
  document->next = gFirstDocument;
  gFirstDocument = document;
}

void RemoveOpenDocument(PackageDocument* document) {
  for (PackageDocument** link = &gFirstDocument; *link; link = &(*link)->next) {
    if (*link != document) continue;
    *link = document->next;
    break;
  }
  if (gCurrentDocument == document) gCurrentDocument = nullptr;
}

PackageDocument* FindOpenDocument(const FSSpec* spec) {
  for (PackageDocument* d = gFirstDocument; d; d = d->next)
    if (FSSpecPath(d->spec) == FSSpecPath(*spec)) return d;
  return nullptr;
}

// Cuts at the first dot, but a leading dot counts as part of the name: ".parts" with "qpk" gives
// ".parts.qpk".
std::string ReplaceExtension(const std::string& name, const std::string& extension) {
  size_t dot = name.find('.');
  std::string base = dot != std::string::npos && dot != 0 ? name.substr(0, dot) : name;
  return base + "." + extension;
}

}  // namespace packager
