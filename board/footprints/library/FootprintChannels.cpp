/*
 * Opens, closes, switches and rewrites footprint libraries through one shared working channel,
 * whose state is copied back to its slot after changes. Opening checks a file completely before
 * the library already on the channel is given up, then installs the directory, builds the menu and
 * selects the first footprint. Selecting loads that footprint from the open file and reduces it
 * for the preview. Rename, delete and save build a changed list of entries, pass it to
 * RewriteChannelLibrary, and touch the directory in memory only once the write has succeeded.
 * Steps that may show a dialog or rewrite the file are mostly followed by fetching the channel
 * again.
 */
#include "board/footprints/library/FootprintChannels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/library/LibraryFolders.h"
#include "board/footprints/library/LibraryRepair.h"
#include "board/footprints/library/OldLibrary.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/files/ChangedOnDisk.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Menus.h"

namespace {

// Paths are compared in upper case, so "Parts.plb" and "PARTS.PLB" in one folder count as the same
// file.
bool SameFile(const FSSpec& a, const FSSpec& b) { return UpperAscii(FSSpecPath(a)) == UpperAscii(FSSpecPath(b)); }

LibraryChannel* Channel() { return WorkingLibraryChannel(); }

// Counts from 1 along the linked list: n = 3 takes two steps from the head. A value below 1 gives
// the head, and one past the end gives null, so callers check the lower bound themselves.
PlbEntry* NthEntry(LibraryChannel* channel, int16_t n) {
  PlbEntry* e = channel->directoryHead;
  for (int16_t i = 1; e && i < n; ++i) e = e->next;
  return e;
}

// Compares addresses and reads nothing through entry, so it can be asked about an entry that may
// have left the directory since the caller noted it.
bool InDirectory(const LibraryChannel* channel, const PlbEntry* entry) {
  for (const PlbEntry* e = channel->directoryHead; e; e = e->next)
    if (e == entry) return true;
  return false;
}

// Counts from 0, unlike the ordinals, to match the vector that DirectoryEntries makes; -1 means
// the entry is not in the list.
int32_t IndexOf(const LibraryChannel* channel, const PlbEntry* entry) {
  int32_t i = 0;
  for (const PlbEntry* e = channel->directoryHead; e; e = e->next, ++i)
    if (e == entry) return i;
  return -1;
}

// Frees what the symbol holds before the record itself, then clears the pointer, so a second call
// does nothing.
void ReleaseLoadedSymbol(LibraryChannel* channel) {
  if (!channel->loadedSymbol) return;
  FreeLoadedSymbol(channel->loadedSymbol, true);
  DisposePtr(reinterpret_cast<Ptr>(channel->loadedSymbol));
  channel->loadedSymbol = nullptr;
}

// Makes the open file the channel's library (the channel must be empty).
void InstallLibrary(LibraryChannel* channel, int16_t fileRef, const FSSpec& spec, const PlbHeader& header,
                    PlbEntry* head, PlbEntry* tail) {
  channel->fileRef = fileRef;
  channel->fileSpec = spec;
  channel->header = header;
  LibraryNameOf(spec, channel->libraryName);
  channel->directoryHead = head;
  channel->directoryTail = tail;
  channel->selectedEntry = nullptr;
  channel->selectedOrdinal = 0;
  RememberChannelLibraryIdentity(channel);
}

// The flag tells SelectChannelFootprint whether there is a footprint menu whose check marks it
// must move; it has to go whenever the menu is disposed of.
void ClearSlotMenuFlag() { gMenuFlags &= ~kFootprintMenuFlag; }

// The slot of the current channel follows the working buffer after every
// change, so that a slot never holds a closed file or freed entries.
void KeepChannel() {
  if (gLibraryChannel) SaveLibraryChannelBuffer();
}

// The damaged library's directory, offered for recovery: true when the
// library open on the channel afterwards is the recovered one.
bool OfferRecovery(int16_t fileRef, const FSSpec& spec, const PlbHeader& header, PlbEntry* head, PlbEntry* tail) {
  if (!AskToRecoverDamagedLibrary()) {
    FreePlbDirectory(head);
    FSClose(fileRef);
    return false;
  }
  // The earlier library is given up only after the user has agreed to the recovery; refusing
  // leaves it open on the channel.
  VacateLibraryChannel();
  LibraryChannel* channel = Channel();
  if (!channel) {
    FreePlbDirectory(head);
    FSClose(fileRef);
    return false;
  }
  InstallLibrary(channel, fileRef, spec, header, head, tail);
  KeepChannel();
  // A count beyond the slots is kept, so that recovery sees a library with entries.
  bool rebuilt = false;
  // The return value decides only whether the alert is shown. Whether the library stays open
  // depends on rebuilt, so a damaged directory does not remain on the channel when nothing was
  // rebuilt.
  if (!RecoverFootprintLibrary(&rebuilt)) ShowErrorAlert("Unable to recover anything from this Library file!");
  if (!rebuilt) {
    CloseLibraryChannel();
    return false;
  }
  return ChannelHasLibrary(Channel());
}

}  // namespace

void LibraryNameOf(const FSSpec& spec, unsigned char* name) {
  std::string text = FSSpecName(spec);
  // The length test keeps substr within the text for names shorter than four characters.
  // "Parts.plb" becomes "Parts", while "Parts.old" stays whole.
  if (text.size() >= 4 && UpperAscii(text.substr(text.size() - 4)) == ".PLB") text.resize(text.size() - 4);
  StringToPStr(text, name);
}

// ---- Opening and closing -----------------------------------------------------------------

bool OpenFootprintLibrary(const FSSpec* spec) {
  LibraryChannel* channel = Channel();
  if (!channel || !spec) return false;
  // Answering here keeps the selection and the loaded footprint; going on would close the library
  // and install it again.
  if (ChannelHasLibrary(channel) && SameFile(channel->fileSpec, *spec)) return true;
  int16_t fileRef = 0;
  // The file is opened into local variables, so a failure or a cancelled question up to
  // VacateLibraryChannel leaves the channel's present library as it was.
  OSErr err = FSpOpenDF(spec, fsRdWrPerm, &fileRef);
  if (err) {
    ReportFileError(err, *spec, "opened", err == kErrLibraryDamaged ? "It is damaged." : "");
    return false;
  }
  StreamRef stream = nullptr;
  err = OpenStream(kStreamFile, fileRef, &stream);
  bool recognised = false, versionOk = false;
  if (!err) err = SniffPlbFile(stream, &recognised, &versionOk);
  PlbHeader header{};
  bool bigEndian = false;
  if (!err && recognised) err = ReadPlbHeader(stream, &header, &bigEndian);
  int32_t length = stream ? GetStreamLength(stream) : 0;
  // Read errors are dealt with before recognised is looked at, because a failed sniff leaves it
  // false and would otherwise offer an upgrade for a file that could not be read.
  if (err) {
    if (stream) CloseStream(stream);
    FSClose(fileRef);
    ReportFileError(err, *spec, "opened", err == kErrLibraryDamaged ? "It is damaged." : "");
    return false;
  }
  // Both the stream and the file are closed before the question, since OpenOldLibrary starts again
  // from the spec.
  if (!recognised) {
    CloseStream(stream);
    FSClose(fileRef);
    if (!ConfirmAlert("The selected file is not a recognizable footprint library. It may need to be "
                      "updated.",
                      "Update", "Cancel"))
      return false;
    if (OpenOldLibrary(spec)) return true;
    ShowErrorAlert("The selected file could not be upgraded. The document version may be too old.");
    return false;
  }
  if (header.version == 800 &&
      !ConfirmAlert("WARNING:  If you open this library, it will no longer be usable under version 3.2!", "Open",
                    "Cancel")) {
    CloseStream(stream);
    FSClose(fileRef);
    return false;
  }
  PlbEntry* head = nullptr;
  PlbEntry* tail = nullptr;
  // A count above kPlbMaxEntries is treated as damage without reading that many slots.
  err = header.symbolCount > kPlbMaxEntries ? kErrLibraryDamaged
                                            : ReadPlbDirectory(stream, &head, &tail, header.symbolCount, bigEndian);
  // A count beyond the slots still leaves the first slot as the model that
  // recovery gives every entry it rebuilds.
  if (err == kErrLibraryDamaged) ReadPlbDirectory(stream, &head, &tail, 1, bigEndian);
  CloseStream(stream);
  // Three cases lead to recovery: a directory reported as damaged, a file that ends too early, and
  // one that reads without error but fails the soundness check against the header and the file's
  // length. OfferRecovery then owns the file and the entries.
  if (err == kErrLibraryDamaged || err == kErrEndOfFile || (!err && !PlbDirectoryIsSound(header, head, length)))
    return OfferRecovery(fileRef, *spec, header, head, tail);
  if (err) {
    FSClose(fileRef);
    ReportFileError(err, *spec, "opened", err == kErrLibraryDamaged ? "It is damaged." : "");
    return false;
  }
  // From here the open succeeds, so the old library can go. It must leave before InstallLibrary,
  // which overwrites the channel's pointers without freeing what they held.
  VacateLibraryChannel();
  channel = Channel();
  InstallLibrary(channel, fileRef, *spec, header, head, tail);
  KeepChannel();
  ListFolderLibraries(&gFootprintFolders, spec, 2);
  CheckLibraryMenuItem(&gFootprintFolders, spec);
  RebuildFootprintMenu();
  // Comes after the menu is rebuilt, so that the check mark lands on the new menu's first item. In
  // an empty library this selects nothing.
  SelectChannelFootprint(1, true);
  return true;
}

// Takes the menu down, closes the file, frees the directory and the loaded symbol, then clears the
// remaining fields and stores the empty channel in its slot. A failing FSClose is reported, but
// the clearing goes on, so the channel ends up without a library either way.
bool CloseLibraryChannel() {
  if (gLibraryChannelIndex == kChannelInternal) return false;
  LibraryChannel* channel = Channel();
  if (!channel) return false;
  DisposeMenu(kFootprintMenuId);
  ClearSlotMenuFlag();
  DrawMenuBar();
  if (channel->fileRef) {
    OSErr err = FSClose(channel->fileRef);
    if (err) ReportFileError(err, channel->fileSpec, "closed");
  }
  FreeChannelDirectory();
  ReleaseLoadedSymbol(channel);
  // The placement buffer is dropped only when it was filled from this channel; a footprint taken
  // from another channel or from the design survives the close.
  if (gPlacementBuffer.sourceChannel == gLibraryChannelIndex && !gPlacementBuffer.internalFootprint)
    FreePlacementBuffer();
  channel->fileRef = 0;
  std::memset(&channel->fileSpec, 0, sizeof channel->fileSpec);
  std::memset(&channel->header, 0, sizeof channel->header);
  channel->libraryName[0] = 0;
  channel->selectedOrdinal = 0;
  std::memset(channel->searchName, 0, sizeof channel->searchName);
  channel->channelIdentity = 0;
  channel->fileIdentity = FileIdentity{};
  // Library mode without a library would leave File > New showing "New
  // Library Footprint..." disabled for every design.
  channel->editingLibrary = 0;
  // Saved last, after all the fields are cleared, so that the slot does not bring back the closed
  // library at the next channel switch.
  SaveLibraryChannelBuffer();
  return true;
}

// Goes further than CloseLibraryChannel: the placement buffer is emptied whichever channel it came
// from. Without a library on the channel nothing happens, and the buffer is kept.
void VacateLibraryChannel() {
  if (!ChannelHasLibrary(Channel())) return;
  CloseLibraryChannel();
  FreePlacementBuffer();
  RequestPlacementShadow();
}

void NewLibraryFile(const FSSpec* spec) {
  LibraryChannel* channel = Channel();
  if (!spec) return;
  if (ChannelHasLibrary(channel) && SameFile(channel->fileSpec, *spec)) {
    // The file must not be replaced while the channel holds it open. When the close is refused, as
    // on the internal channel, no file is created.
    if (!CloseLibraryChannel()) {
      RequestPlacementShadow();
      return;
    }
  }
  OSErr err = CreateEmptyLibraryFile(spec, nullptr, nullptr);
  if (err) ReportFileError(err, *spec, "created");
  FreePlacementBuffer();
  RequestPlacementShadow();
}

bool SelectLibraryFile(FSSpec* spec) {
  FSSpec remembered{};
  int16_t filter = 1;
  RecallDialogLocation(kLibraryDialogLocation, &remembered, &filter);
  FileDialogRequest request;
  request.prompt = "Select Library";
  request.filters.push_back({"Library Files", {kPlbTypeTag}});
  request.filters.push_back({kAllFilesDescription, {}});
  // The slot is shared with the older-library dialog, which stores its
  // choices 10 higher.
  if (filter > 10) filter = int16_t(filter - 10);
  // Only two filters exist, so a stored 0 becomes 1 and anything larger than 2 becomes 2.
  request.filterIndex = std::clamp<int16_t>(filter, 1, 2);
  request.folder = remembered.folder;
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  // A reply without a filter index keeps the one the dialog was opened with. A cancelled dialog
  // has already returned, leaving both the remembered location and *spec unchanged.
  RememberDialogLocation(kLibraryDialogLocation, &reply.sfFile,
                         reply.sfFilterIndex > 0 ? reply.sfFilterIndex : request.filterIndex);
  *spec = reply.sfFile;
  return true;
}

bool CreateLibraryFile(FSSpec* spec) {
  FSSpec remembered{};
  RecallDialogLocation(kLibraryDialogLocation, &remembered, nullptr);
  FileDialogRequest request;
  request.prompt = "Create Library:";
  request.filters.push_back({"Library Files", {kPlbTypeTag}});
  // The caller's own folder wins; the remembered one is used only when spec names none.
  request.folder = spec->folder[0] ? std::string(spec->folder) : std::string(remembered.folder);
  request.name = FSSpecName(*spec);
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return false;
  RememberDialogLocation(kLibraryDialogLocation, &reply.sfFile, 1);
  *spec = reply.sfFile;
  return true;
}

// The steps depend on their order: the buffer is saved under the old index, the index moves, and
// the new slot is loaded before its symbol and menu are made from it. Changing the index first
// would write the old channel over the new one's slot. Numbers outside the channel range are
// ignored.
void SwitchLibraryChannel(int16_t n) {
  if (n < kChannelInternal || n > kChannelExternal2) return;
  // Library mode is the work on the current channel's library: the channel
  // left takes none with it, so that coming back to place from it (its cell,
  // a parts-list import taking a footprint from it) leaves the design's File
  // menu and imports as they are.
  if (n != gLibraryChannelIndex)
    if (LibraryChannel* left = WorkingLibraryChannel()) left->editingLibrary = 0;
  SaveLibraryChannelBuffer();
  gLibraryChannelIndex = n;
  LoadLibraryChannelBuffer();
  LoadChannelSymbol();
  RebuildFootprintMenu();
  MarkLibraryListChanged();
}

// ---- The footprint menu and the selection -------------------------------------------------

void RebuildFootprintMenu() {
  // The old menu goes even when the channel has no library, and the bar is redrawn in both cases,
  // so no menu of a closed library stays visible.
  ClearSlotMenuFlag();
  DisposeMenu(kFootprintMenuId);
  LibraryChannel* channel = Channel();
  if (ChannelHasLibrary(channel)) {
    gMenuFlags |= kFootprintMenuFlag;
    MenuRef menu = NewMenu(kFootprintMenuId, PStrToString(channel->libraryName));
    for (PlbEntry* e = channel->directoryHead; e; e = e->next) {
      // The name as it stands: set after the item is made, so that a name
      // such as "-" does not become a separator.
      int16_t item = AppendMenuItem(menu, "?", uint16_t(kFootprintMenuId + e->ordinal));
      SetMenuItemText(menu, item, PStrToString(e->stored.name));
      IdleSpinCursor();
    }
    if (!channel->directoryHead) {
      AppendMenuItem(menu, "EMPTY", kFootprintMenuId + 1);
      EnableMenuItem(menu, 1, false);
    }
    if (channel->selectedEntry) CheckMenuItem(menu, channel->selectedEntry->ordinal, true);
    SetAppCursor(kArrowCursor);
    InsertMenu(menu, 0);
  }
  DrawMenuBar();
}

bool SelectChannelFootprint(int16_t n, bool markChanged) {
  LibraryChannel* channel = Channel();
  if (!channel) return true;
  PlbEntry* entry = nullptr;
  if (n >= 1) {
    // A number past the end selects the last footprint: 9 in a library of 5 gives 5. In an empty
    // library it becomes 0, no entry is found and the selection stays as it is.
    n = std::min<int16_t>(n, int16_t(channel->header.symbolCount));
    if (n >= 1) entry = NthEntry(channel, n);
  }
  if (!entry) return true;
  n = entry->ordinal;
  if (MenuRef menu = (gMenuFlags & kFootprintMenuFlag) ? GetMenuHandle(kFootprintMenuId) : nullptr) {
    // The old mark is removed through selectedEntry, so this must run before the field is
    // replaced, and selectedEntry must not point at a freed entry.
    if (channel->selectedEntry) CheckMenuItem(menu, channel->selectedEntry->ordinal, false);
    CheckMenuItem(menu, n, true);
  }
  channel->selectedOrdinal = n;
  channel->selectedEntry = entry;
  // LoadChannelSymbol reads the selection from the channel, so it follows once both selection
  // fields are set and stored.
  KeepChannel();
  LoadChannelSymbol();
  if (markChanged) MarkLibraryListChanged();
  return true;
}

void LoadChannelSymbol() {
  DesignRecord* design = gCurrentDesign;
  // An external footprint waiting in the buffer is kept while the place tool is active. The test
  // needs the buffer's old sourceChannel, which is overwritten a few lines below.
  if (design && ToolMode(design) != kToolPlaceDevice && !PlacementBufferEmpty() &&
      !gPlacementBuffer.internalFootprint && gPlacementBuffer.sourceChannel != kChannelInternal)
    FreePlacementBuffer();
  if (gPlacementBuffer.internalFootprint && gLibraryChannelIndex != kChannelInternal)
    std::memset(&gPlacementBuffer, 0, sizeof gPlacementBuffer);
  gPlacementBuffer.sourceChannel = gLibraryChannelIndex;
  LibraryChannel* channel = Channel();
  if (!channel || !channel->selectedEntry) return;
  // Loading goes into a local symbol, so that an unreadable or empty footprint leaves the
  // channel's previous loaded symbol in place.
  LoadedSymbol fresh{};
  LoadLibrarySymbol(channel->selectedEntry, &fresh);
  // The content decides here, not the return value of LoadLibrarySymbol: a symbol with text but no
  // elements is still kept.
  if (fresh.elementCount == 0 && !fresh.textHead) {
    FreeLoadedSymbol(&fresh, true);
    return;
  }
  channel = Channel();
  ReleaseLoadedSymbol(channel);
  auto* kept = reinterpret_cast<LoadedSymbol*>(NewPtrInZone(gApplicationZone, sizeof(LoadedSymbol), true));
  if (!kept) {
    FreeLoadedSymbol(&fresh, true);
    return;
  }
  *kept = fresh;
  // The plain copy hands the handles in fresh over to kept, so fresh must not be freed after it.
  channel->loadedSymbol = kept;
  KeepChannel();
  // Works through the pointer that the channel already holds, so the reduced elements need no
  // further store.
  FitLoadedSymbolToPreview(kept, kChannelPreviewBox, kChannelPreviewOrigin);
}

// Frees what symbol held before, so the caller must pass an initialised record. The name is filled
// in even when the result is false, and an entry with block offset 0 fails without a message
// because there is no block to read.
bool LoadLibrarySymbol(const PlbEntry* entry, LoadedSymbol* symbol) {
  FreeLoadedSymbol(symbol, false);
  if (!entry) return false;
  std::memcpy(symbol->name, entry->stored.name, sizeof symbol->name);
  LibraryChannel* channel = Channel();
  if (!ChannelHasLibrary(channel) || entry->stored.blockOffset == 0) return false;
  StreamRef stream = nullptr;
  OSErr code = OpenStream(kStreamFile, channel->fileRef, &stream);
  if (!code) {
    code = ReadLibraryFootprint(stream, entry, channel->placementRotation, symbol);
    CloseStream(stream);
  }
  if (!code) return true;
  // The failed read may have changed the name, so it is set again from the entry.
  std::memcpy(symbol->name, entry->stored.name, sizeof symbol->name);
  // The two codes of the library's own are told in words; no bare number follows.
  if (code == kErrLibraryDamaged)
    ShowErrorAlert(PStrToString(entry->stored.name) + " is defective and cannot be loaded.");
  else if (code == kErrBadStyleReference)
    ShowErrorAlert("Bad Style Reference!! Discard this symbol!");
  else
    ReportFileError(code, channel->fileSpec, "read");
  return false;
}

void ScaleElementForPreview(DesignElement* e, int32_t divisor, Point origin) {
  if (!e || e->kind == kNoElementKind || divisor == 0) return;
  // Multiplies by ten before dividing, in 32 bits, and rounds to the nearest whole number: with
  // divisor 200, 840 becomes 42 and 25 becomes 1.
  auto scale = [divisor](int16_t v) { return int16_t(std::lround(double(int32_t(v) * 10) / double(divisor))); };
  for (int i = 0; i < 3; ++i) e->param[i] = scale(e->param[i]);
  // A first parameter that rounds to 0 is raised to 1; 5 with divisor 200 would otherwise vanish.
  if (std::abs(e->param[0]) < 1) e->param[0] = 1;
  e->point.h = int16_t(scale(e->point.h) + origin.h);
  e->point.v = int16_t(scale(e->point.v) + origin.v);
  e->bounds.left = int16_t(scale(e->bounds.left) + origin.h);
  e->bounds.right = int16_t(scale(e->bounds.right) + origin.h);
  e->bounds.top = int16_t(scale(e->bounds.top) + origin.v);
  e->bounds.bottom = int16_t(scale(e->bounds.bottom) + origin.v);
}

// Moves the elements so that the bounds start at 0, then picks one divisor from the width alone
// and applies it to both directions, which keeps the proportions. The height is not fitted. The
// elements are changed in place, so a second call would start from the reduced values.
void FitLoadedSymbolToPreview(LoadedSymbol* symbol, const Rect& box, Point origin) {
  if (!symbol || !symbol->elements || symbol->elementCount <= 0) return;
  ComputeLoadedSymbolBounds(symbol);
  const Rect b = symbol->bounds;
  auto* elements = reinterpret_cast<DesignElement*>(HandleData(symbol->elements));
  for (int32_t i = 0; i < symbol->elementCount; ++i) {
    DesignElement& e = elements[i];
    e.point.h = int16_t(e.point.h - b.left);
    e.point.v = int16_t(e.point.v - b.top);
    e.bounds.left = int16_t(e.bounds.left - b.left);
    e.bounds.right = int16_t(e.bounds.right - b.left);
    e.bounds.top = int16_t(e.bounds.top - b.top);
    e.bounds.bottom = int16_t(e.bounds.bottom - b.top);
  }
  int32_t width = int32_t(b.right) - b.left;
  int32_t room = std::max<int32_t>(box.right - box.left - 6, 1);
  int32_t divisor;
  // With a room of 42, a width of 840 gives divisor 200 and fills the 42 pixels. A width of 20
  // would give 4 but is held at 8, so tiny footprints are enlarged to 25 pixels, not to the full
  // box.
  if (width < 3200) {
    divisor = std::max<int32_t>(std::abs(width * 10 / room), 8);
  } else {
    // Rounded up, so that the footprint never overhangs the box.
    divisor = std::max<int32_t>((width * 10 + room - 1) / room, 1);
  }
  for (int32_t i = 0; i < symbol->elementCount; ++i) ScaleElementForPreview(&elements[i], divisor, origin);
}

void RenameLibraryFootprint() {
  LibraryChannel* channel = Channel();
  if (!ChannelHasLibrary(channel) || !channel->selectedEntry) return;
  Str255 name;
  std::memcpy(name, channel->selectedEntry->stored.name, size_t(channel->selectedEntry->stored.name[0]) + 1);
  // Cancelling leaves the library untouched; the dialog edits a local copy of the name.
  if (!AskFootprintName("Rename Library Symbol: ", name, 17, "Rename")) return;
  channel = Channel();
  PlbEntry* entry = channel->selectedEntry;
  std::vector<StoredPlbEntry> entries = DirectoryEntries(channel->directoryHead);
  // A reference into the local vector: it stays valid over the write, because
  // RewriteChannelLibrary works on its own copy.
  StoredPlbEntry& changed = entries[size_t(IndexOf(channel, entry))];
  SetEntryName(&changed, name);
  BitSet(changed.flags, kEntryNameChanged);
  // No block is passed, so the entry keeps its block offset and only the directory differs. On an
  // error the code returns without using entry, since a failed reopen closes the channel and frees
  // its entries.
  OSErr err = RewriteChannelLibrary(channel, entries, 0, -1, nullptr);
  if (err) {
    ReportFileError(err, channel->fileSpec, "written");
    return;
  }
  channel = Channel();
  entry->stored = changed;
  KeepChannel();
  MarkLibraryListChanged();
  RebuildFootprintMenu();
  SelectChannelFootprint(entry->ordinal, false);
}

// Writes the directory without the entry first, and unlinks it from the list only after that
// succeeded, so a refused or failed write does not lose it from memory alone.
void DeleteSelectedFootprint(bool reselect) {
  LibraryChannel* channel = Channel();
  if (!ChannelHasLibrary(channel) || !channel->selectedEntry) return;
  PlbEntry* doomed = channel->selectedEntry;
  int16_t ordinal = doomed->ordinal;
  std::vector<StoredPlbEntry> entries;
  for (PlbEntry* e = channel->directoryHead; e; e = e->next)
    if (e != doomed) entries.push_back(e->stored);
  OSErr err = RewriteChannelLibrary(channel, entries, 0, -1, nullptr);
  if (err) {
    ReportFileError(err, channel->fileSpec, "written");
    return;
  }
  channel = Channel();
  PlbEntry* previous = nullptr;
  for (PlbEntry* e = channel->directoryHead; e && e != doomed; e = e->next) previous = e;
  (previous ? previous->next : channel->directoryHead) = doomed->next;
  if (channel->directoryTail == doomed) channel->directoryTail = previous;
  DisposePtr(reinterpret_cast<Ptr>(doomed));
  channel->selectedEntry = nullptr;
  channel->selectedOrdinal = 0;
  channel->header.symbolCount = uint16_t(NumberPlbEntries(channel->directoryHead));
  KeepChannel();
  // The remaining entries are renumbered by now. Deleting the third of five selects the former
  // fourth; deleting the fifth selects the new last one, because the number is cut to 4.
  if (reselect) SelectChannelFootprint(ordinal, false);
}

void FreeChannelDirectory() {
  LibraryChannel* channel = Channel();
  if (!channel) return;
  FreePlbDirectory(channel->directoryHead);
  channel->directoryHead = channel->directoryTail = nullptr;
  channel->selectedEntry = nullptr;
  KeepChannel();
}

void MarkLibraryListChanged() {
  if (gCurrentDesign) ViewState(gCurrentDesign)->palettePreviewStale = 1;
}

// ---- Writing -----------------------------------------------------------------------------------

void RememberChannelLibraryIdentity(LibraryChannel* channel) {
  // Has to be taken again after each write of our own; otherwise MayReplaceChannelLibrary would
  // take that write for a change by someone else.
  channel->fileIdentity = CurrentFileIdentity(channel->fileSpec);
}

bool MayReplaceChannelLibrary(LibraryChannel* channel) {
  if (!channel) return false;
  return MayReplaceChangedFile(channel->fileSpec, channel->fileIdentity, "the library as this program holds it");
}

// Copies the old file's bytes, appends the optional block and finishes with the directory, then
// moves the channel to the new file. The caller keeps ownership of block. An error before the
// finish leaves the channel on its old file and header, and *blockOffset is set only on success.
OSErr RewriteChannelLibrary(LibraryChannel* channel, const std::vector<StoredPlbEntry>& given, Handle block,
                            int32_t blockEntry, int32_t* blockOffset) {
  if (!ChannelHasLibrary(channel)) return kErrInvalidHandle;
  if (!MayReplaceChannelLibrary(channel)) return kErrCancelled;
  std::vector<StoredPlbEntry> entries = given;
  StreamRef source = nullptr;
  OSErr err = OpenStream(kStreamFile, channel->fileRef, &source);
  if (err) return err;
  // Cut to the real length, so a header whose end offset lies beyond the file does not ask for
  // bytes that are not there.
  int32_t keep = int32_t(std::min<int64_t>(channel->header.endOffset, GetStreamLength(source)));
  LibraryWriter writer;
  err = BeginLibraryWrite(&channel->fileSpec, channel->header, source, keep, &writer);
  CloseStream(source);
  if (err) return err;
  int32_t offset = 0;
  if (block) {
    err = AppendLibraryBlock(&writer, HandleData(block), GetHandleSize(block), &offset);
    if (err) {
      AbandonLibraryWrite(&writer);
      return err;
    }
    // The block's place is known only after it has been appended, so the entry is pointed at it
    // here, in the local copy; callers learn the value through blockOffset.
    if (blockEntry >= 0 && size_t(blockEntry) < entries.size()) entries[size_t(blockEntry)].blockOffset = offset;
  }
  err = FinishLibraryWrite(&writer, entries);
  if (err) return err;
  // The channel reads the new file from now on.
  int16_t fresh = 0;
  OSErr reopened = FSpOpenDF(&channel->fileSpec, fsRdWrPerm, &fresh);
  FSClose(channel->fileRef);
  channel->fileRef = fresh;
  channel->header = writer.header;
  RememberChannelLibraryIdentity(channel);
  if (reopened) {
    // With the new file unopenable the channel has no usable fileRef, so it is closed. This frees
    // the directory, and callers must not use their entry pointers after an error.
    if (channel == WorkingLibraryChannel()) CloseLibraryChannel();
    return reopened;
  }
  if (blockOffset) *blockOffset = offset;
  return noErr;
}

// Checks the refusals first, builds the block, writes the file, and only then updates or adds the
// entry in memory. Overwriting keeps the entry's name and flags and ignores the name parameter,
// which serves new entries alone.
bool SaveFootprintToLibrary(const LibraryFootprint& footprint, const unsigned char* name, const StoredPlbEntry& view,
                            PlbEntry** entryInOut) {
  LibraryChannel* channel = Channel();
  if (!ChannelHasLibrary(channel)) return false;
  if (footprint.elementCount < 1) {
    ShowErrorAlert("There should be at least one graphic element in the symbol!");
    return false;
  }
  if (footprint.pool && GetHandleSize(footprint.pool) > kMaxSymbolPoolSize) {
    ShowErrorAlert("This symbol contains more text than is allowed.");
    return false;
  }
  PlbEntry* entry = entryInOut ? *entryInOut : nullptr;
  // An entry deleted since the footprint was taken from it is forgotten, and the footprint is
  // saved as a new one. The limit on entries below therefore applies to it too, but not to an
  // overwrite.
  if (entry && !InDirectory(channel, entry)) entry = nullptr;
  if (!entry && channel->header.symbolCount >= kPlbMaxEntries) {
    ShowErrorAlert("No more symbols can be saved to this Library file.");
    return false;
  }
  // The largest block a library can be read back with.
  int64_t least = kSymbolBlockHeaderSize + int64_t(footprint.elementCount) * kElementSize +
                  (footprint.pool ? GetHandleSize(footprint.pool) : 0);
  Handle block = 0;
  // The smallest possible size is worked out in 64 bits, so a hopeless block is not built.
  // Skipping it leaves block null with no error, which leads to the same "too large" message as a
  // built block over the limit.
  OSErr err = least < kSymbolBlockSizeLimit ? BuildFootprintBlock(footprint, &block) : noErr;
  if (!err && (!block || GetHandleSize(block) >= kSymbolBlockSizeLimit)) {
    if (block) DisposeHandle(block);
    ShowErrorAlert("This symbol is too large to be saved to a Library file.");
    return false;
  }
  if (err) {
    ReportOSError(err);
    return false;
  }
  // The room the new file needs, as the disk-space probe asks for it.
  channel = Channel();
  int64_t needed = int64_t(channel->header.endOffset) + GetHandleSize(block) + 1024;
  if (FreeBytesOfVolume(channel->fileSpec.folder) < needed) {
    DisposeHandle(block);
    ShowErrorAlert("There is not enough room on the disk to save the symbol!");
    return false;
  }
  StoredPlbEntry stored = view;
  std::memset(stored.name, 0, sizeof stored.name);
  stored.blockOffset = 0;
  stored.classId = footprint.classId;
  int32_t index;
  std::vector<StoredPlbEntry> entries = DirectoryEntries(channel->directoryHead);
  if (entry) {
    std::memcpy(stored.name, entry->stored.name, sizeof stored.name);
    std::memcpy(stored.flags, entry->stored.flags, sizeof stored.flags);
    index = IndexOf(channel, entry);
    entries[size_t(index)] = stored;
  } else {
    SetEntryName(&stored, name);
    std::memset(stored.flags, 0, sizeof stored.flags);
    index = int32_t(entries.size());
    entries.push_back(stored);
  }
  // Must follow the flags being copied or cleared above, since either would undo it.
  BitSet(entries[size_t(index)].flags, kEntryLittleEndian);
  int32_t offset = 0;
  err = RewriteChannelLibrary(channel, entries, block, index, &offset);
  DisposeHandle(block);
  // RewriteChannelLibrary set the offset in its own copy, so it is repeated here before the entry
  // goes into the directory in memory.
  entries[size_t(index)].blockOffset = offset;
  if (err) {
    if (err == kErrDiskFull)
      ShowErrorAlert("There is not enough room on the disk to save the symbol!");
    else
      ReportFileError(err, channel->fileSpec, "written");
    return false;
  }
  channel = Channel();
  if (!entry) {
    entry = NewPlbEntry(&entries[size_t(index)]);
    if (!entry) {
      ReportOSError(kErrNoMemory);
      return false;
    }
    (channel->directoryTail ? channel->directoryTail->next : channel->directoryHead) = entry;
    channel->directoryTail = entry;
    NumberPlbEntries(channel->directoryHead);
  } else {
    entry->stored = entries[size_t(index)];
  }
  if (entryInOut) *entryInOut = entry;
  KeepChannel();
  RebuildFootprintMenu();
  SelectChannelFootprint(entry->ordinal, true);
  return true;
}

bool SaveEditorToLibrary(bool saveAs) {
  if (gLibraryChannelIndex == kChannelInternal) {
    ShowErrorAlert(
        "The Contents of this edit window can only be saved to a Library which is open on "
        "either EXT1 or EXT2.");
    return false;
  }
  if (!ChannelHasLibrary(Channel())) {
    ShowErrorAlert(
        "The Contents of this edit window can not be saved because there is no Open Library "
        "connected to the current channel.");
    return false;
  }
  // An unset hook counts as a save that did not happen.
  return gFootprintHooks.saveSymbolToLibrary ? gFootprintHooks.saveSymbolToLibrary(saveAs) : false;
}
