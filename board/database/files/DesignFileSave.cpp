// Saving the board design file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/database/connectivity/NetCheck.h"
#include "board/database/files/DesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "kit/FileTag.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "kit/files/ChangedOnDisk.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"

void (*gDesignSaveProbe)(int32_t point) = nullptr;

namespace {

constexpr int32_t kWriteBufferSize = 4096;
constexpr uint32_t kMaxObjects = 32767;
constexpr const char kCornerTag[4] = {'N', 'T', 'L', 'K'};

void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

void Probe(int32_t point) {
  if (gDesignSaveProbe) gDesignSaveProbe(point);
}

// First pass: remember the value; second pass: it must be the same. The
// slot is a u32 of a packed record, at any alignment.
void Agree(void* slot, uint32_t value, bool secondPass) {
  if (!secondPass) {
    std::memcpy(slot, &value, 4);
    return;
  }
  uint32_t kept;
  std::memcpy(&kept, slot, 4);
  if (kept != value) RaiseFailure(kErrSectionMoved);
}

// An element array freed when the scope ends (also when a failure passes).
struct OwnedArray {
  ElementArray array = 0;
  ~OwnedArray() { DisposeElementArray(array); }
};

// The same for a master-reference table, whose pair bytes are a block of
// their own that goes with it.
struct OwnedMasterReferenceTable {
  ElementArray array = 0;
  ~OwnedMasterReferenceTable() { DisposeMasterReferenceTable(array); }
};

// The stored form keeps the free-list bookkeeping of an array; a reader
// rebuilds it in slot order. The copies written are put in that order first,
// so a design read back writes the same bytes.
void CanonicalFreeList(ElementArray array) {
  ElementArrayHeader* h = element_array_detail::Header(array);
  if (!h || h->indexLimit < 1 || (h->flags & kElementsPacked)) return;
  h->lowestFreed = 0;
  h->highestFreed = h->indexLimit - 1;
  RebuildFreeList(array);
}

// A copy of a store for writing; a missing store is written as an empty one
// with its dummy slot, as every store of a design has.
ElementArray CopyStore(ElementArray store, int32_t recordSize) {
  ElementArray copy = 0;
  if (store) {
    copy = CloneElementArray(gApplicationZone, store);
  } else {
    copy = NewElementArray(gApplicationZone, recordSize, 0, 0);
    void* dummy = nullptr;
    if (copy && (AddElement(copy, &dummy) != 0 || !dummy)) {
      DisposeElementArray(copy);
      copy = 0;
    }
    if (dummy) std::memset(dummy, 0, size_t(recordSize));
  }
  if (!copy) RaiseFailure(-1);
  CanonicalFreeList(copy);
  return copy;
}

std::string BoardPointText(Point point) {
  Str255 text;
  FormatBoardPoint(point, text);
  return PStrToString(text);
}

void WriteCornerRecord(StreamRef stream, int32_t netIndex, int32_t linkIndex, const LinkRecord& link) {
  Check(WriteStream(stream, kCornerTag, 4));
  Check(WriteStreamLong(stream, netIndex));
  Check(WriteStreamLong(stream, linkIndex));
  Check(WriteStreamLong(stream, int32_t(link.cornerCount) * kCornerSize));
  Check(WriteHandleBlock(stream, link.corners));
}

// The default style goes in front of the list while the list is written.
struct DefaultStyleInFront {
  TextStyleList list;
  TextStyle* style;
  DefaultStyleInFront(TextStyleList l, TextStyle* s) : list(l), style(s) { PushNode(list, style); }
  ~DefaultStyleInFront() { RemoveNode(list, style, nullptr, false); }
};

void WriteTextStyles(StreamRef stream, DesignRecord* design) {
  TextStyleList list = design->textStyles;
  TextStyleList own = nullptr;
  TextStyle* ownDefault = nullptr;
  struct Cleanup {
    TextStyleList* list;
    TextStyle** style;
    ~Cleanup() {
      if (*list) DisposeTextStyleList(*list);
      if (*style) DisposeTextStyle(*style);
    }
  } cleanup{&own, &ownDefault};
  if (!list) {
    own = list = NewTextStyleList(gApplicationZone);
    if (!list) RaiseFailure(kErrNoMemory);
  }
  TextStyle* style = design->defaultStyle;
  if (!style) {
    // The section always starts with a default style: readers take the
    // first style as the default.
    ownDefault = style = NewTextStyle(gApplicationZone, nullptr);
    if (!style) RaiseFailure(kErrNoMemory);
  }
  DefaultStyleInFront front(list, style);
  Check(WriteTextStyleList(list, stream));
}

void WriteTexts(StreamRef stream, DesignRecord* design, uint32_t* count, bool secondPass) {
  uint32_t n = 0;
  for (TextRecord* text = design->textListHead; text; text = text->next) {
    if (secondPass) text->stored.styleNumber = text->style ? uint32_t(text->style->value) : 0;
    Check(WriteStream(stream, &text->stored, kStoredTextSize));
    ++n;
    if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
  }
  *count = n;
}

}  // namespace

void MarkBoardSectionOffset(StreamRef stream, void* slot, bool secondPass) {
  Agree(slot, uint32_t(GetStreamPosition(stream)), secondPass);
}

void WriteObjectsSection(StreamRef stream, Handle objectList, uint32_t* count) {
  uint32_t n = 0;
  for (Handle object = objectList; IsValidHandle(object);) {
    if (n >= kMaxObjects) RaiseFailure(kErrDesignTooLarge);
    uint8_t stored[kStoredObjectSize];
    std::memcpy(stored, HandleData(object) + kStoredObjectOffset, kStoredObjectSize);
    Check(WriteStream(stream, stored, kStoredObjectSize));
    auto* o = HandleAs<DesignObject>(object);
    Handle elements = o->elements;
    int32_t elementCount = o->elementCount > 0 && IsValidHandle(elements)
                               ? std::min<int32_t>(o->elementCount, GetHandleSize(elements) / kElementSize)
                               : 0;
    Check(WriteStreamLong(stream, elementCount));
    for (int32_t e = 0; e < elementCount; ++e) {
      DesignElement element;
      std::memcpy(&element, HandleData(elements) + e * kElementSize, kElementSize);
      Check(WriteStreamLong(stream, kElementSize));
      Check(WriteStream(stream, &element, kElementSize));
    }
    ++n;
    if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
    object = HandleAs<DesignObject>(object)->next;
  }
  *count = n;
}

void WriteNetsSection(StreamRef stream, ElementArray netStore, uint32_t* count, bool secondPass) {
  // Handles mean nothing in a file: the written copies carry 0 in their place,
  // so that the same design always gives the same bytes.
  {
    OwnedArray nets{CopyStore(netStore, kNetRecordSize)};
    int32_t index = -1;
    void* record = nullptr;
    while (NextUsedElement(nets.array, &index, &record)) {
      auto* net = static_cast<NetRecord*>(record);
      net->ties = net->links = 0;
    }
    Check(WriteElementArray(nets.array, stream, nullptr));
  }
  uint32_t n = 0;
  int32_t index = 0;
  void* record = nullptr;
  while (NextUsedElement(netStore, &index, &record)) {
    NetRecord net = *static_cast<NetRecord*>(record);
    // The ties the net holds (slot 0 is a dummy): a link's reference to any
    // other tie (one deleted since, or the dummy link's as the file gave it)
    // is written as none, as reading the file would take it, so that the
    // file read back writes the same bytes.
    std::vector<uint8_t> tieHeld;
    {
      OwnedArray ties{CopyStore(net.ties, kTieRecordSize)};
      int32_t t = -1;
      void* tp = nullptr;
      while (NextUsedElement(ties.array, &t, &tp)) {
        if (t >= 1) {
          if (tieHeld.size() <= size_t(t)) tieHeld.resize(size_t(t) + 1, 0);
          tieHeld[size_t(t)] = 1;
        }
        auto* tie = static_cast<TieRecord*>(tp);
        if (tie->kind != kTiePin) {
          tie->object = 0;
          continue;
        }
        Handle object = Handle(tie->object);
        if (t > 0 && IsValidHandle(object)) {
          tie->object = uint32_t(uint16_t(HandleAs<DesignObject>(object)->number));
        } else {
          tie->object = 0;
          if (t > 0 && secondPass)
            ShowErrorAlertText("Detached track at  " + BoardPointText(tie->point) + " . \nPlease note it and repair.");
        }
      }
      Check(WriteElementArray(ties.array, stream, nullptr));
    }
    {
      OwnedArray links{CopyStore(net.links, kLinkRecordSize)};
      int32_t l = -1;
      void* lp = nullptr;
      auto held = [&](uint32_t tie) { return tie < tieHeld.size() && tieHeld[tie]; };
      while (NextUsedElement(links.array, &l, &lp)) {
        auto* link = static_cast<LinkRecord*>(lp);
        link->corners = 0;
        if (!held(link->startTie)) link->startTie = 0;
        if (!held(link->endTie)) link->endTie = 0;
      }
      Check(WriteElementArray(links.array, stream, nullptr));
    }
    int32_t l = 0;
    void* lp = nullptr;
    while (net.links && NextUsedElement(net.links, &l, &lp)) {
      LinkRecord link = *static_cast<LinkRecord*>(lp);
      if (link.cornerCount > 0) WriteCornerRecord(stream, index, l, link);
    }
    ++n;
    if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
  }
  *count = n;
}

void WriteDesignBody(DesignRecord* design, StreamRef stream, DesignDirectory* dir, bool secondPass) {
  Check(WriteFileTag(stream, kDesignFileType, kDesignFileVersion));
  Agree(&design->directoryOffset, uint32_t(GetStreamPosition(stream)) + kStoredDesignSize, secondPass);
  Check(WriteStream(stream, StoredDesignBlock(design), kStoredDesignSize));
  Check(WriteStream(stream, dir, kDesignDirectorySize));
  Check(WriteHandleBlock(stream, design->objectNumberPool));
  Check(WriteHandleBlock(stream, design->netNumberPool));
  Check(WriteHandleBlock(stream, design->linkNumberPool));

  int32_t section = 0;
  auto mark = [&](void* slot) {
    MarkBoardSectionOffset(stream, slot, secondPass);
    if (secondPass) Probe(kSaveProbeSection + section);
    ++section;
  };
  mark(&dir->labelPoolOffset);
  Check(WriteStringPool(design->labelPool, stream));

  uint32_t count = 0;
  mark(&dir->objectsOffset);
  WriteObjectsSection(stream, design->objectListHead, &count);
  Agree(&dir->objectCount, count, secondPass);

  mark(&dir->textStylesOffset);
  WriteTextStyles(stream, design);

  mark(&dir->textsOffset);
  WriteTexts(stream, design, &count, secondPass);
  Agree(&dir->textCount, count, secondPass);

  mark(&dir->netsOffset);
  WriteNetsSection(stream, design->netStore, &count, secondPass);
  Agree(&dir->netCount, count, secondPass);

  mark(&dir->masterRefOffset);
  if (design->masterReferenceTable) {
    Check(WriteMasterReferenceTable(design->masterReferenceTable, stream));
  } else {
    OwnedMasterReferenceTable empty{NewMasterReferenceTable()};
    if (!empty.array) RaiseFailure(kErrNoMemory);
    Check(WriteMasterReferenceTable(empty.array, stream));
  }
}

namespace {

// A save that failed names the file, says why and shows the way out.
void TellSaveFailure(OSErr code, const FSSpec* spec) {
  if (code == noErr || code == kErrCancelled) return;
  ShowErrorAlertText("The design could not be saved to \"" + FSSpecName(*spec) + "\". " + FileErrorCause(code) +
                     " Choose Save As... to save it under another name or in another folder.");
}

// Saving over the design's own file, which someone changed on disk since the
// design was read from it or last saved into it, replaces their work: the
// user is asked first. False when the save is not to go on.
bool MayReplaceDesignFile(DesignRecord* design, const FSSpec* spec) {
  if (design->fileSpec.name[0] == 0 || FSSpecPath(design->fileSpec) != FSSpecPath(*spec)) return true;
  if (!FileChangedSince(*spec, design->fileIdentity)) return true;
  return ConfirmAlertText(ChangedOnDiskQuestion(*spec, "this design"), "Replace", "Cancel") == 1;
}

// The trailer at the end of the sections: its size is measured first, so that
// a failure to make it leaves the stream as it was.
void WriteTrailerAtEnd(StreamRef stream, DesignRecord* design) {
  StreamRef counter = nullptr;
  Check(OpenStream(kStreamCount, 0, &counter));
  OSErr counted = ArmFailureFrame([&] { WritePrintTrailer(counter, &design->printTrailer); });
  CloseStream(counter);
  Check(counted);
  WritePrintTrailer(stream, &design->printTrailer);
}

}  // namespace

void RememberDesignFileIdentity(DesignRecord* design) {
  if (design) design->fileIdentity = CurrentFileIdentity(design->fileSpec);
}

bool SafeSaveDesign(DesignRecord* design, const FSSpec* spec) {
  if (!design || !spec) return false;
  // A locked or busy file fails before anything is written.
  if (FSpExists(spec)) {
    int16_t file = 0;
    OSErr err = FSpOpenDF(spec, fsRdWrPerm, &file);
    if (err) {
      TellSaveFailure(err, spec);
      return false;
    }
    FSClose(file);
  }
  if (!MayReplaceDesignFile(design, spec)) return false;
  MergeTextStyles(design->textStyles, design->textListHead);
  NumberTextStyles(design->textStyles);

  DesignDirectory dir;
  PresetDesignDirectory(&dir);
  StoredDesignHeader before;
  std::memcpy(&before, StoredDesignBlock(design), sizeof before);
  auto restoreHeader = [&] { std::memcpy(StoredDesignBlock(design), &before, sizeof before); };

  StreamRef counter = nullptr;
  OSErr code = OpenStream(kStreamCount, 0, &counter);
  if (!code) code = ArmFailureFrame([&] { WriteDesignBody(design, counter, &dir, false); });
  int32_t length = counter ? GetStreamLength(counter) : 0;
  if (counter) CloseStream(counter);
  if (code) {
    restoreHeader();
    TellSaveFailure(code, spec);
    return false;
  }

  // Room for the whole new file: the old one stays until the new one is complete.
  int64_t need = int64_t(length / 1024) * 1024 + 2048;
  if (FreeBytesOfVolume(spec->folder) < need) {
    restoreHeader();
    ShowInfoMessageText("The design could not be saved to \"" + FSSpecName(*spec) +
                        "\". There is not enough space available on the volume to save the file.");
    return false;
  }

  SafeWrite output;
  code = BeginSafeWrite(spec, &output);
  if (code) {
    restoreHeader();
    TellSaveFailure(code, spec);
    return false;
  }
  int16_t file = output.refNum;
  Probe(kSaveProbeTemporaryMade);

  design->storedSize = kStoredDesignSize;
  design->fileLength = uint32_t(length);
  design->saveCounter += 1;
  design->fileVersion = kDesignFileVersion;

  StreamRef stream = nullptr;
  if (!code) code = OpenStream(kStreamFile, file, &stream);
  if (!code) code = SetStreamBuffer(stream, kWriteBufferSize);
  if (!code) {
    code = ArmFailureFrame([&] {
      WriteDesignBody(design, stream, &dir, true);
      if (GetStreamLength(stream) != length) RaiseFailure(kErrSectionMoved);
      Probe(kSaveProbeWritten);
      // The print settings follow the sections in the same new file, so the
      // file on disk is never without them.
      WriteTrailerAtEnd(stream, design);
      Probe(kSaveProbeTrailer);
      Check(FlushStream(stream, true));
    });
  }
  if (stream) CloseStream(stream);
  if (!code) {
    Probe(kSaveProbeFlushed);
    code = CommitSafeWrite(&output);
  } else {
    AbandonSafeWrite(&output);
  }
  if (code) {
    restoreHeader();
    TellSaveFailure(code, spec);
    return false;
  }
  Probe(kSaveProbeRenamed);
  BitClr(design->designFlags, 0);
  design->fileSpec = *spec;
  // The design is named after its file from now on, as it is when that file
  // is opened: a new design saved for the first time, or saved under another
  // name, no longer names its former self ("Untitled 3") in the net lists,
  // plots and printouts that carry the design's name.
  CopyNameMax17(spec->name, design->name);
  RememberDesignFileIdentity(design);
  return true;
}

void WritePrintTrailer(StreamRef stream, PrintTrailer* trailer) {
  trailer->one = 1;
  trailer->size = 42;
  trailer->marker = 0xFFFF;
  PrintTrailer stored = *trailer;
  stored.printRecord = 0;  // a handle means nothing in a file
  Check(WriteStream(stream, &stored, int32_t(sizeof stored)));
  Handle record = trailer->printRecord;
  if (!IsValidHandle(record)) {
    Check(WriteStreamLong(stream, 0));
    return;
  }
  int32_t size = GetHandleSize(record);
  Check(WriteStreamLong(stream, size));
  if (size > 0) {
    HLock(record);
    OSErr err = WriteStream(stream, HandleData(record), size);
    HUnlock(record);
    Check(err);
  }
}

bool SaveDesignFile(DesignRecord* design, const FSSpec* spec) {
  if (!design || !spec) return false;
  if (gDatabaseHooks.shell.endDesignTextEntry) gDatabaseHooks.shell.endDesignTextEntry(design);
  if (gDatabaseHooks.shell.resetDesignEditState) gDatabaseHooks.shell.resetDesignEditState();
  return SafeSaveDesign(design, spec);
}
