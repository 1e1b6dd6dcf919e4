/*
 * Builds a complete packaging file as bytes in memory, hands it to the safe writer, and lists and
 * reads package records from an open file. A save writes a blank root, the package records, the
 * class-ID links and sorted index, and last the filled-in root. That order is needed because the
 * index uses the record positions and the root uses the index position. Stored forms are in memory
 * order except while their own record is being written. The progress notice is state shared by all
 * saves.
 */
#include "packager/file/PackagingFile.h"

#include <cstring>
#include <map>

#include "kit/ByteOrder.h"
#include "kit/ElementArray.h"
#include "packager/model/StoredPackage.h"
#include "platform/core/SafeWrite.h"

namespace packager {

namespace {

IndexProgressNotice gIndexProgress = nullptr;

void IndexProgress(int16_t phase) {
  if (gIndexProgress) gIndexProgress(phase);
}

// The IDs are compared, not subtracted: 0xFFFFFFFF minus 1 would turn negative in the signed
// result and sort the larger ID first. Both elements must still be in native byte order.
int32_t CompareClassIds(const void* key, const void* record) {
  uint32_t a = static_cast<const PackageIndexElement*>(key)->classId;
  uint32_t b = static_cast<const PackageIndexElement*>(record)->classId;
  return a < b ? -1 : a > b ? 1 : 0;
}

OSErr WriteAt(RecordFile* file, int32_t position, const void* bytes, int32_t count) {
  OSErr err = SetStreamPosition(file->stream, position);
  return err ? err : WriteStream(file->stream, bytes, count);
}

// The class-ID index: entries chained per class in file order, the sorted
// elements naming each chain's first entry.
OSErr WriteIndex(RecordFile* file, const std::vector<Handle>& stored, const std::vector<int32_t>& positions,
                 PackagingRoot* root) {
  std::map<uint32_t, uint32_t> chains;  // class ID -> first entry position so far
  if (GetStreamLength(file->stream) > kQuietIndexRebuildLength) IndexProgress(kPackageProgressStart);
  // Records are taken from last to first, so the entry to link to has already been placed. With a
  // class in the first entry of records at 100 and 300, 308 is met first and keeps link 0; then
  // 108 gets link 308 and becomes the chain's first.
  for (size_t r = stored.size(); r-- > 0;) {
    IndexProgress(kPackageProgressStep);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(stored[r]));
    StoredPackageHead head;
    std::memcpy(&head, bytes, sizeof head);
    for (int i = 0; i < head.classIdCount; ++i) {
      int32_t entryAt = 8 + 8 * i;
      StoredClassEntry entry;
      std::memcpy(&entry, bytes + entryAt, sizeof entry);
      uint32_t classId;
      // The distance counts from the entry itself, not from the record's start. Copying the bytes
      // avoids an unaligned read.
      std::memcpy(&classId, bytes + entryAt + entry.distance, 4);
      uint32_t filePosition = static_cast<uint32_t>(positions[r] + entryAt);
      auto [it, added] = chains.emplace(classId, 0);
      // The stored form is back in memory order by now, so the link goes straight to the file in
      // big-endian and the caller's copy stays unchanged.
      uint32_t link = ToBigEndian32(it->second);
      it->second = filePosition;
      if (added) continue;  // the last entry of its chain keeps the link 0 it was written with
      OSErr err = WriteAt(file, static_cast<int32_t>(filePosition), &link, 4);
      if (err) return err;
    }
  }
  // With no class IDs no index record is written, and the root says so with position 0 and count
  // 0.
  root->indexPosition = 0;
  root->indexCount = static_cast<uint32_t>(chains.size());
  if (chains.empty()) return noErr;

  ElementArray index = NewElementArray(nullptr, sizeof(PackageIndexElement), 0, kElementsSorted | kElementsUnique);
  if (!index) return kErrNoMemory;
  SetElementArrayCompare(index, CompareClassIds);
  for (auto [classId, first] : chains) {
    PackageIndexElement native{first, classId};
    if (InsertElementData(index, &native) < 0) {
      DisposeElementArray(index);
      return kErrNoMemory;
    }
  }
  // The stored elements are big-endian; the array's own order was made before.
  for (int32_t i = 0; i < CountElements(index); ++i) SwapByTemplate(ElementPointer(index, i), kPackagingRootTemplate);
  StreamRef block = nullptr;
  Handle bytes = NewHandle(0);
  OSErr err = bytes ? OpenStream(kStreamBlock, static_cast<int32_t>(bytes), &block) : kErrNoMemory;
  uint32_t count = ToBigEndian32(static_cast<uint32_t>(chains.size()));
  if (!err) err = WriteStream(block, &count, sizeof count);
  if (!err) err = WriteElementArray(index, block, nullptr);
  // The length is taken before the stream closes; the handle outlives the stream and is disposed
  // below.
  int32_t length = block ? GetStreamLength(block) : 0;
  if (block) CloseStream(block);
  DisposeElementArray(index);
  int32_t position = 0;
  if (!err) {
    HLock(bytes);
    err = WriteRecordById(file, kPackageIndexId, length, HandleData(bytes), &position);
    HUnlock(bytes);
  }
  if (bytes) DisposeHandle(bytes);
  if (!err) root->indexPosition = static_cast<uint32_t>(position);
  return err;
}

}  // namespace

OSErr OpenPackagingFile(const FSSpec* spec, PackageReferenceState* file) {
  OSErr err = OpenPackageReferenceFile(spec, true, file);
  if (err) return err;
  if (file->file.kind != kPackagingFileKind) {
    ClosePackageReferenceFile(file);
    return kErrNotRecordFile;
  }
  return noErr;
}

void ClosePackagingFile(PackageReferenceState* file) {
  if (PackageReferenceIsOpen(file)) ClosePackageReferenceFile(file);
}

OSErr ListStoredPackages(PackageReferenceState* file, std::vector<int32_t>* positions) {
  positions->clear();
  int32_t position = 0, size = 0;
  uint8_t id = 0;
  for (;;) {
    // Set anew on each pass, because NextRecord takes it by address and may change it.
    id = kPackageRecordId;  // the kind looked for
    OSErr err = NextRecord(&file->file, &position, &size, &id);
    if (err) return err;
    if (position == 0) return noErr;
    positions->push_back(position);
  }
}

// The handle passes to the caller only on noErr; a malformed record is disposed here and *stored
// stays 0.
OSErr ReadStoredPackage(PackageReferenceState* file, int32_t position, Handle* stored) {
  *stored = 0;
  Handle bytes = 0;
  OSErr err = ReadPackageRecord(file, position, &bytes);
  if (err) return err;
  // The index is built from the class-ID entries: each must lead to a section head.
  if (!IsWellFormedStoredPackage(reinterpret_cast<uint8_t*>(HandleData(bytes)), GetHandleSize(bytes), false)) {
    DisposeHandle(bytes);
    return kErrEndOfFile;
  }
  *stored = bytes;
  return noErr;
}

OSErr BuildPackagingImage(const std::vector<Handle>& stored, Handle* image, std::vector<int32_t>* positions) {
  *image = 0;
  positions->assign(stored.size(), 0);
  Handle bytes = NewHandle(0);
  if (!bytes) return kErrNoMemory;
  StreamRef stream = nullptr;
  OSErr err = OpenStream(kStreamBlock, static_cast<int32_t>(bytes), &stream);
  if (!err) err = CreateRecordFileOnStream(stream, kPackagingFileKind, 0);
  RecordFile file{};
  if (!err) {
    err = OpenRecordFileOnStream(stream, false, &file);
    stream = nullptr;  // the record file owns it now, failed or not
  }
  if (stream) CloseStream(stream);
  // Written as zeros first to fix its place; the index position and count are known only at the
  // end, when the same bytes are overwritten.
  PackagingRoot root{};
  int32_t rootPosition = 0;
  if (!err) err = WriteRecordById(&file, kPackageRootId, sizeof root, &root, &rootPosition);
  for (size_t i = 0; !err && i < stored.size(); ++i) {
    // The caller's own handle is turned to file order and back, even when the write fails, so
    // WriteIndex and the caller find memory order again.
    SwapStoredPackage(stored[i], true);
    HLock(stored[i]);
    err = WriteRecordById(&file, kPackageRecordId, GetHandleSize(stored[i]), HandleData(stored[i]), &(*positions)[i]);
    HUnlock(stored[i]);
    SwapStoredPackage(stored[i], false);
  }
  if (!err) err = WriteIndex(&file, stored, *positions, &root);
  // Sent after a failure too, so a listener that showed progress can end it.
  IndexProgress(kPackageProgressDone);
  if (!err) {
    SwapByTemplate(&root, kPackagingRootTemplate);
    err = WriteAt(&file, rootPosition, &root, sizeof root);
  }
  if (file.stream) {
    OSErr closed = CloseRecordFile(&file, false);
    if (!err) err = closed;
  }
  if (err) {
    DisposeHandle(bytes);
    return err;
  }
  *image = bytes;
  return noErr;
}

void HandIndexProgress(IndexProgressNotice progress) { gIndexProgress = progress; }
IndexProgressNotice IndexProgressInUse() { return gIndexProgress; }

// A build error returns before the disk file is touched. The positions are already filled in if
// the safe write then fails, so use them only after noErr.
OSErr WritePackagingFile(const FSSpec* spec, const std::vector<Handle>& stored, std::vector<int32_t>* positions) {
  Handle image = 0;
  OSErr err = BuildPackagingImage(stored, &image, positions);
  if (err) return err;
  HLock(image);
  err = SafeWriteWholeFile(spec, HandleData(image), int32_t(GetHandleSize(image)));
  HUnlock(image);
  DisposeHandle(image);
  return err;
}

}  // namespace packager
