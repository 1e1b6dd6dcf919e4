/*
 * Turns an older footprint library into one of the current format and opens the result on the
 * working channel. The file is read whole into memory and classified by its bytes; a convertible
 * image then passes through header, directory and block conversion, in that order, because the
 * directory needs the version and layer table and the blocks need the entries. Footprints go one
 * at a time through a library writer, and the new directory lists just those whose block was
 * appended. An image of an unknown version goes to the recovery walk instead, through a read-only
 * file reference placed on the channel.
 */
#include "board/footprints/library/OldLibrary.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/database/files/OlderDesignFile.h"
#include "board/database/records/DesignRecords.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryRepair.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/SessionLog.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/NodeList.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/FileDialogs.h"

namespace {

// An older library larger than this is not taken into memory.
constexpr int64_t kMaxOldLibraryBytes = int64_t(256) << 20;
// Template of the kept words and longs of the header beyond its first 32 bytes.
constexpr int32_t kKeptWords[] = {32, 34, 36};
// Byte offsets from the start of the header. The last long, 96 to 99, ends where the layer sets
// begin at 100; those stay in file order because they are bit strings.
constexpr int32_t kKeptLongs[] = {40, 48, 52, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96};

// Built byte by byte, so the result does not depend on the machine's own order: bytes 3 and 0 give
// 768.
uint16_t BigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Zero height or width already counts as empty: a top and bottom both at 10 is enough.
bool EmptyBounds(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The schematic editor's symbol library: header length 22 and the type 'QCEL'
// in either byte order.
bool IsSymbolLibrary(const std::vector<uint8_t>& image) {
  // The tag ends at byte 21, so 22 bytes are the least that can be tested. The length is the long
  // at 2 to 5, and it must agree with the tag on one byte order; a mixed pair is not accepted.
  if (image.size() < 22) return false;
  const uint8_t* p = image.data();
  bool big = p[2] == 0 && p[3] == 0 && p[4] == 0 && p[5] == 22 && std::memcmp(p + 18, "QCEL", 4) == 0;
  bool little = p[2] == 22 && p[3] == 0 && p[4] == 0 && p[5] == 0 && std::memcmp(p + 18, "LECQ", 4) == 0;
  return big || little;
}

bool ReadWholeFile(const FSSpec* spec, std::vector<uint8_t>* image, OSErr* error) {
  int16_t ref = 0;
  *error = FSpOpenDF(spec, fsRdPerm, &ref);
  if (*error) return false;
  *error = ReadWholeLibraryFile(ref, kMaxOldLibraryBytes, image);
  // Closed after a failed read too; the error handed back is the read's, not the close's.
  FSClose(ref);
  return *error == noErr;
}

// Leaves the channel describing no library. The directory list is freed before its pointers are
// dropped, or it would leak. The file reference is not touched, so a caller whose channel still
// holds a library closes it first.
void ClearChannelForOldLibrary(LibraryChannel* channel) {
  FreePlbDirectory(channel->directoryHead);
  channel->directoryHead = channel->directoryTail = nullptr;
  channel->selectedEntry = nullptr;
  channel->selectedOrdinal = 0;
  std::memset(channel->oldHeaderWords, 0, sizeof channel->oldHeaderWords);
  std::memset(channel->oldLayerTable, 0, sizeof channel->oldLayerTable);
  std::memset(&channel->header, 0, sizeof channel->header);
  std::memset(&channel->fileSpec, 0, sizeof channel->fileSpec);
  channel->libraryName[0] = 0;
  channel->channelIdentity = 0;
  SaveLibraryChannelBuffer();
}

// Writes every convertible footprint of the image into a new library beside
// the old one and opens it on the channel.
OSErr ConvertLibrarySymbols(const std::vector<uint8_t>& image, const OldFootprintLibraryHeader& header,
                            const FSSpec& oldSpec, std::vector<StoredPlbEntry> entries) {
  FSSpec target = ConvertedLibrarySpec(oldSpec);
  PlbHeader fresh{};
  fresh.creationTime = LibraryTimeNow();
  LibraryWriter writer;
  OSErr err = BeginLibraryWrite(&target, fresh, nullptr, 0, &writer);
  if (err) {
    ReportFileError(err, target, "written");
    return err;
  }
  std::vector<StoredPlbEntry> written;
  // A footprint that can not be converted is reported and left out, and the loop goes on; an error
  // in building or writing a block ends it, and the new file is abandoned.
  for (StoredPlbEntry& entry : entries) {
    std::string name = PStrToString(entry.name);
    ShowStatusNote("Converting Symbol: " + name);
    BitClr(entry.flags, kEntryNameChanged);
    LibraryFootprint footprint;
    // The entry is changed as well as read: the conversion adds the layers of the elements it
    // keeps to the entry's layer set.
    OSErr read = ConvertLibrarySymbol(image, header.version, &entry, &footprint);
    if (read) {
      ShowErrorAlert(name + " is defective and cannot be loaded.");
      continue;
    }
    if (footprint.elementCount < 1) {
      ShowErrorAlert("There should be at least one graphic element in the symbol!");
      FreeConvertedFootprint(&footprint);
      continue;
    }
    // The texts are ordered and their strings packed as a save of the
    // footprint leaves them: longest first.
    TextRecord* tail = nullptr;
    for (TextRecord* t = footprint.texts; t; t = t->next) tail = t;
    TextListOwner owner;
    owner.head = &footprint.texts;
    owner.tail = &tail;
    owner.pool = &footprint.pool;
    OptimizeTextList(owner);
    if (footprint.pool && GetHandleSize(footprint.pool) > kMaxSymbolPoolSize) {
      ShowErrorAlert("This symbol contains more text than is allowed.");
      FreeConvertedFootprint(&footprint);
      continue;
    }
    Handle block = 0;
    err = BuildFootprintBlock(footprint, &block);
    // Freed whether or not the block was built, since from here on only the block is used.
    FreeConvertedFootprint(&footprint);
    int32_t offset = 0;
    // A block exactly at the limit is refused too. The error code is still noErr here, so skipping
    // this footprint does not end the conversion.
    if (!err && GetHandleSize(block) >= kSymbolBlockSizeLimit) {
      ShowErrorAlert(name + " is defective and cannot be loaded.");
      DisposeHandle(block);
      continue;
    }
    if (!err) err = AppendLibraryBlock(&writer, HandleData(block), GetHandleSize(block), &offset);
    if (block) DisposeHandle(block);
    if (err) break;
    // Until now the offset pointed into the old image. It is replaced only after the append
    // succeeded, so no listed entry can carry an old offset.
    entry.blockOffset = offset;
    BitSet(entry.flags, kEntryLittleEndian);
    written.push_back(entry);
  }
  HideStatusNote();
  if (err) {
    AbandonLibraryWrite(&writer);
    ReportFileError(err, target, "written");
    return err;
  }
  err = FinishLibraryWrite(&writer, written);
  if (err) {
    ReportFileError(err, target, "written");
    return err;
  }
  // The channel still carries the old library's name, header and tables, which must go before the
  // new library is opened on it. If that opening fails the caller gets kErrCancelled and clears
  // the channel again.
  ClearChannelForOldLibrary(WorkingLibraryChannel());
  return OpenFootprintLibrary(&target) ? noErr : kErrCancelled;
}

}  // namespace

// The symbol library is tested first because its 22-byte header can belong to a file shorter than
// 292 bytes, which would otherwise be called too short. Both ends of the version range are
// included.
OldLibraryKind ClassifyOldLibrary(const std::vector<uint8_t>& image) {
  if (IsSymbolLibrary(image)) return OldLibraryKind::kSymbolLibrary;
  if (image.size() < size_t(kOldLibraryHeaderSize)) return OldLibraryKind::kTooShort;
  uint16_t version = BigEndian16(image.data());
  if (version >= kOldestLibraryVersion && version <= kNewestOldLibraryVersion) return OldLibraryKind::kConvertible;
  return OldLibraryKind::kDamaged;
}

// An image shorter than the header leaves the remaining fields zero. The template must be applied
// before the version is compared, since until then the number is in file order.
void ReadOldLibraryHeader(const std::vector<uint8_t>& image, OldFootprintLibraryHeader* header,
                          int16_t layerTable[32]) {
  std::memset(header, 0, sizeof *header);
  std::memcpy(header, image.data(), std::min(image.size(), sizeof *header));
  SwapByTemplate(header, kOldLibraryHeaderTemplate);
  auto* bytes = reinterpret_cast<uint8_t*>(header);
  for (int32_t at : kKeptWords) SwapWord(bytes + at);
  for (int32_t at : kKeptLongs) SwapLong(bytes + at);
  if (header->version < kFirstWideEntryVersion && gCurrentDesign) {
    std::memcpy(header->visibleLayers, gCurrentDesign->visibleLayers, 4);
    std::memcpy(header->viewLong, gCurrentDesign->visibleLayers2, 4);
    header->viewWord = gCurrentDesign->drawLayersMode;
    std::memset(bytes + 12, 0, 8);
  }
  // The lowest set bit wins: a set holding bits 5 and 9 gives 5. An empty set gives 0, which is
  // the same value as a set whose lowest bit is 0.
  for (int layer = 0; layer < 32; ++layer) {
    layerTable[layer] = 0;
    for (int bit = 0; bit < 48; ++bit)
      if (BitTst(header->layerSets[layer], bit)) {
        layerTable[layer] = int16_t(bit);
        break;
      }
  }
}

StoredPlbEntry OldEntryToPlbEntry(const OldLibraryEntry& old, const OldFootprintLibraryHeader& header,
                                  const int16_t layerTable[32]) {
  StoredPlbEntry e{};
  unsigned char name[256];
  // The field has 18 bytes including the length byte, so a length byte of 200 is cut to 17 and the
  // copy stays inside the name.
  name[0] = uint8_t(std::min<int>(old.name[0], 17));
  std::memcpy(name + 1, old.name + 1, name[0]);
  SetEntryName(&e, name);
  e.classId = old.classId;
  std::memcpy(e.flags, old.flags, 2);
  e.blockOffset = old.blockOffset;
  std::memcpy(e.layerSet, old.layerSet, 4);
  e.gridStep = old.gridStep;
  e.storedViewWords[0] = old.viewWords[0];
  e.storedViewWords[1] = old.viewWords[1];
  e.viewOrigin[0] = old.viewOrigin[0];
  e.viewOrigin[1] = old.viewOrigin[1];
  e.zoomLevel = old.zoom;
  // The old entry stores a size where the new one stores edges: top 40, left 60, height 300, width
  // 400 become the frame 40, 60, 340, 460.
  e.windowFrame = Rect{old.top, old.left, int16_t(old.top + old.height), int16_t(old.left + old.width)};
  std::memcpy(e.visibleLayers, header.visibleLayers, 4);
  std::memcpy(e.visibleLayerLong, header.viewLong, 4);
  e.visibleLayerWord = header.viewWord;
  // The fields read from an old entry hold nothing for these settings, so each converted entry
  // starts with the same values.
  e.lineWidth = 20;
  e.options[0] = e.options[1] = e.options[2] = 1;
  e.traceGridStep = 100;
  e.gridStep2 = 100;
  e.gridsLinked[0] = 1;
  std::memcpy(e.layerTable, layerTable, sizeof e.layerTable);
  return e;
}

OSErr ReadOldFootprintDirectory(const std::vector<uint8_t>& image, const OldFootprintLibraryHeader& header,
                                const int16_t layerTable[32], std::vector<StoredPlbEntry>* entries) {
  entries->clear();
  // Checked before anything is read, so a refused directory leaves the list empty.
  if (header.entryCount > kPlbMaxEntries) return kErrTooManyOldEntries;
  bool wide = header.version >= kFirstWideEntryVersion;
  for (int32_t i = 1; i <= header.entryCount; ++i) {
    OldLibraryEntry old{};
    // Entries count from 1: the first lies at 1024 + 64 = 1088 in the wide form and at 32 in the
    // early one.
    size_t at = wide ? size_t(1024 + kOldEntrySize * i) : size_t(kOldEarlyEntrySize * i);
    // Beyond the end of a short file the directory reads as zeros, as in a
    // file grown to its full directory.
    auto* bytes = reinterpret_cast<uint8_t*>(&old);
    if (wide) {
      if (at < image.size()) std::memcpy(bytes, image.data() + at, std::min<size_t>(kOldEntrySize, image.size() - at));
    } else {
      // An early entry has no kept bytes between name and class. Its first 18 bytes are the name,
      // and the next 12 go to offset 26, filling class, flags, block offset and layer set up to
      // 37. The grid and view fields stay zero.
      if (at < image.size()) std::memcpy(bytes, image.data() + at, std::min<size_t>(18, image.size() - at));
      if (at + 18 < image.size())
        std::memcpy(bytes + 26, image.data() + at + 18, std::min<size_t>(12, image.size() - at - 18));
    }
    SwapByTemplate(&old, kOldEntryTemplate);
    if (!wide) {
      old.gridStep = 0;
      old.viewWords[0] = old.viewWords[1] = 0;
    }
    entries->push_back(OldEntryToPlbEntry(old, header, layerTable));
  }
  return noErr;
}

// The footprint is reset at the end, so a second call finds nothing left to release.
void FreeConvertedFootprint(LibraryFootprint* f) {
  if (f->elements) DisposeHandle(f->elements);
  FreeTextList(f->texts);
  if (f->defaultStyle) DisposeTextStyle(f->defaultStyle);
  if (f->styles) DisposeTextStyleList(f->styles);
  if (f->pool) DisposeStringPool(f->pool);
  *f = LibraryFootprint();
}

// A block is its header, the elements, the texts and then the strings. The position advances over
// each record, also over one that is skipped, or the strings would be read from the wrong place.
// The caller's footprint stays empty unless the whole conversion succeeds.
OSErr ConvertLibrarySymbol(const std::vector<uint8_t>& image, uint16_t version, StoredPlbEntry* entry,
                           LibraryFootprint* out) {
  *out = LibraryFootprint();
  if (version < kFirstWideEntryVersion) std::memset(entry->flags, 0, 2);
  int64_t at = entry->blockOffset;
  const int64_t size = int64_t(image.size());
  // Offset zero is the library's own header, so it can not be a block. The sums are made in 64
  // bits so that a huge offset can not wrap around and pass.
  if (at <= 0 || at + kOldBlockHeaderSize > size) return kErrLibraryDamaged;
  uint8_t head[kOldBlockHeaderSize];
  std::memcpy(head, image.data() + at, sizeof head);
  SwapWords(head, 10);
  int16_t elementCount, textCount, poolSize;
  std::memcpy(&elementCount, head + 4, 2);
  std::memcpy(&textCount, head + 6, 2);
  std::memcpy(&poolSize, head + 8, 2);
  const int32_t textSize = version < kFirstWideEntryVersion ? kOldEarlyTextSize : kOldTextSize;
  at += kOldBlockHeaderSize;
  if (elementCount < 0 || textCount < 0 || poolSize < 0) return kErrLibraryDamaged;
  // This one test covers the whole block, which is why the copies below do not check the image's
  // end again.
  if (at + int64_t(elementCount) * kLegacyElementSize + int64_t(textCount) * textSize + poolSize > size)
    return kErrLibraryDamaged;
  LibraryFootprint f;
  // A grid outside 1 to 32767 becomes 25; entries before version 770 always take this path, as
  // their grid was read as 0. The entry keeps its own value.
  f.gridStep = int16_t(entry->gridStep >= 1 && entry->gridStep <= 32767 ? entry->gridStep : 25);
  f.classId = entry->classId;
  // Remembers the texts in reading order for the second pass, which deletes some of them from the
  // list.
  std::vector<TextRecord*> texts;
  // A failure raised inside comes back as the code, and the partly filled footprint is then freed
  // in one place.
  OSErr code = ArmFailureFrame([&] {
    f.elements = NewHandle(int32_t(elementCount) * kElementSize);
    if (!f.elements) RaiseFailure(kErrNoMemory);
    auto* elements = reinterpret_cast<DesignElement*>(HandleData(f.elements));
    for (int32_t i = 0; i < elementCount; ++i, at += kLegacyElementSize) {
      DesignElement e{};
      std::memcpy(&e, image.data() + at, kLegacyElementSize);
      SwapLegacyElement(&e, kLegacyElementSize);
      // Empty elements are not kept: five stored with two empty leave a count of three. The handle
      // was sized for the stored count and is shrunk afterwards. The count may reach zero, which
      // the caller refuses.
      if (EmptyBounds(e.bounds)) continue;
      elements[f.elementCount++] = e;
      // Layers 1 to 32 are bits 0 to 31. An element on another layer is kept but leaves no mark in
      // the set.
      if (e.layer >= 1 && e.layer <= 32) BitSet(entry->layerSet, e.layer - 1);
    }
    SetHandleSize(f.elements, f.elementCount * kElementSize);
    f.styles = NewTextStyleList(gApplicationZone);
    f.defaultStyle = NewTextStyle(gApplicationZone, DefaultTextStyle());
    if (!f.styles || !f.defaultStyle) RaiseFailure(kErrNoMemory);
    SetTextStyleSize(f.defaultStyle, 90);
    TextRecord* tail = nullptr;
    for (int32_t i = 0; i < textCount; ++i, at += textSize) {
      LegacyText old{};
      auto* bytes = reinterpret_cast<uint8_t*>(&old);
      // An early text lacks the first two bytes of the record, so its 28 bytes are placed at
      // offset 2 and the gap stays zero.
      std::memcpy(bytes + (kOldTextSize - textSize), image.data() + at, size_t(textSize));
      SwapByTemplate(&old, kLegacyTextTemplate);
      // Zero, or a word with its top bit set, means no text. The length is only the low ten bits:
      // 0x0805 gives 5.
      if (int16_t(old.lengthWord) <= 0) continue;
      // A text whose string lies outside the block's strings has none.
      int64_t length = old.lengthWord & 0x3FF;
      // A string may end exactly at the end: in 100 bytes of strings, offset 90 with length 10 is
      // kept and offset 91 is not.
      if (int64_t(old.labelOffset) + length > poolSize) continue;
      BitClr(old.flags, kTextSelected);
      if (BitTst(old.flags, kTextObjAttrib) && old.type == kTextRefDes) {
        BitClr(old.flags, kTextObjAttrib);
        BitSet(old.flags, kTextNodeAttrib);
      }
      TextRecord* text = NewTextRecord(&f.texts, &tail);
      if (!text) RaiseFailure(kErrNoMemory);
      ConvertLegacyText(f.styles, text, &old, kStringPoolHeaderSize, uint32_t(poolSize));
      if (!text->style) text->style = f.defaultStyle;
      texts.push_back(text);
    }
    f.pool = NewStringPool(gApplicationZone, kMinPoolQuantum);
    if (!f.pool) RaiseFailure(kErrNoMemory);
    if (poolSize > 0) {
      // Growing may move the pool, so its data address is taken afterwards. The used size counts
      // the pool's header too, because the strings start behind it.
      RaiseFailure(GrowStringPool(f.pool, kStringPoolHeaderSize + poolSize));
      std::memcpy(HandleData(f.pool) + kStringPoolHeaderSize, image.data() + at, size_t(poolSize));
      PoolHeader(f.pool)->used = kStringPoolHeaderSize + poolSize;
    }
  });
  if (code) {
    FreeConvertedFootprint(&f);
    return code;
  }
  // Texts whose string is only blanks go; the others are measured again
  // where they stand and belong to the footprint's object.
  TextRecord* tail = nullptr;
  for (TextRecord* t = f.texts; t; t = t->next) tail = t;
  // Walks the remembered texts rather than the list, so deleting one does not break the walk. The
  // list's tail is looked up first because a deletion may have to change it.
  for (TextRecord* t : texts) {
    Str255 s;
    GetTextString(t, f.pool, s);
    int32_t n = s[0];
    while (n > 0 && s[n] == ' ') --n;
    if (n == 0) {
      DeleteTextRecord(t, &f.texts, &tail);
      continue;
    }
    // Measuring may move the box, so it is shifted back to its old top left corner with the new
    // size. An old left of 100 measured as 96 to 156 gives a shift of 4 and ends as 100 to 160.
    Point topLeft{t->stored.bounds.top, t->stored.bounds.left};
    ComputeTextBounds(t, f.pool);
    int16_t dh = int16_t(topLeft.h - t->stored.bounds.left);
    int16_t dv = int16_t(topLeft.v - t->stored.bounds.top);
    t->stored.bounds.left = int16_t(t->stored.bounds.left + dh);
    t->stored.bounds.right = int16_t(t->stored.bounds.right + dh);
    t->stored.bounds.top = int16_t(t->stored.bounds.top + dv);
    t->stored.bounds.bottom = int16_t(t->stored.bounds.bottom + dv);
    t->stored.objectIndex = 1;
  }
  *out = f;
  return noErr;
}

// The name is cut at its first dot, so "Parts.old.SLB" also gives "Parts(23).plb"; a name without
// a dot is used whole. In the loop the name has no dot left, so each round just adds an
// underscore. No file is created here.
FSSpec ConvertedLibrarySpec(const FSSpec& old) {
  std::string name = FSSpecName(old);
  name = name.substr(0, name.find('.')) + "(23)";
  FSSpec spec{};
  FSMakeFSSpec(old.folder, name + ".plb", &spec);
  while (FSpExists(&spec)) {
    name = name.substr(0, name.find('.')) + "_";
    FSMakeFSSpec(old.folder, name + ".plb", &spec);
  }
  return spec;
}

bool SelectOldLibraryFile(FSSpec* spec) {
  FSSpec remembered{};
  int16_t filter = 1;
  RecallDialogLocation(kLibraryDialogLocation, &remembered, &filter);
  FileDialogRequest request;
  request.prompt = "Select LA Library File";
  request.filters.push_back({"Lamina Library Files", {FourCC("SLB ")}});
  request.filterIndex = 1;
  // Only the folder is taken from the remembered location; the filter always starts at 1. The
  // caller's spec is written only when a file was chosen.
  request.folder = remembered.folder;
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  int16_t chosen = reply.sfFilterIndex > 0 ? reply.sfFilterIndex : 1;
  RememberDialogLocation(kLibraryDialogLocation, &reply.sfFile, chosen > 1 ? int16_t(chosen + 10) : chosen);
  *spec = reply.sfFile;
  return true;
}

bool OpenOldLibrary(const FSSpec* given) {
  FSSpec spec{};
  if (given)
    spec = *given;
  else if (!SelectOldLibraryFile(&spec))
    return false;
  std::vector<uint8_t> image;
  OSErr err = noErr;
  if (!ReadWholeFile(&spec, &image, &err)) {
    WriteLogEntry("Can not open selected file!", false);
    ReportFileError(err, spec, "read");
    return false;
  }
  OldLibraryKind kind = ClassifyOldLibrary(image);
  // Returns without a message, so a caller learns only that nothing was opened.
  if (kind == OldLibraryKind::kSymbolLibrary) return false;
  if (kind == OldLibraryKind::kTooShort) {
    ReportFileError(kErrEndOfFile, spec, "read");
    return false;
  }
  // Comes after the file has been read and its kind accepted; the returns above happen before the
  // channel is touched.
  VacateLibraryChannel();
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel) return false;
  OldFootprintLibraryHeader header;
  int16_t layerTable[32];
  ReadOldLibraryHeader(image, &header, layerTable);

  if (kind == OldLibraryKind::kDamaged) {
    if (!AskToRecoverDamagedLibrary()) return false;
    // The blocks are looked for in the file itself, opened for reading only.
    int16_t ref = 0;
    err = FSpOpenDF(&spec, fsRdPerm, &ref);
    if (err) {
      ReportFileError(err, spec, "opened");
      return false;
    }
    channel = WorkingLibraryChannel();
    channel->fileRef = ref;
    channel->fileSpec = spec;
    LibraryNameOf(spec, channel->libraryName);
    channel->header.symbolCount = header.entryCount;
    // The end offset is the file's true length, not the figure in the header.
    channel->header.endOffset = uint32_t(image.size());
    bool rebuilt = false;
    if (!RecoverFootprintLibrary(&rebuilt)) ShowErrorAlert("Unable to recover anything from this Library file!");
    // Recovery also returns true when nothing was done, so only this flag tells whether there is a
    // new library. Without one, the old file may still be open on the channel and is closed before
    // the fields are cleared.
    if (!rebuilt) {
      if (ChannelHasLibrary(WorkingLibraryChannel())) CloseLibraryChannel();
      ClearChannelForOldLibrary(WorkingLibraryChannel());
      return false;
    }
    return ChannelHasLibrary(WorkingLibraryChannel());
  }

  // Versions 768 to 816.
  channel->fileSpec = spec;
  StringToPStr(FSSpecName(spec), channel->libraryName);
  channel->selectedOrdinal = 1;
  std::memset(channel->searchName, 0, sizeof channel->searchName);
  channel->channelIdentity = LibraryTimeNow();
  channel->header.version = header.version;
  channel->header.symbolCount = header.entryCount;
  channel->header.endOffset = header.endOffset;
  channel->header.headerLength = kPlbHeaderLength;
  // Bytes 12 to 59 of the converted header, which include the visible layers and both view words.
  std::memcpy(channel->oldHeaderWords, reinterpret_cast<const uint8_t*>(&header) + 12, 48);
  std::memcpy(channel->oldLayerTable, layerTable, sizeof channel->oldLayerTable);
  // The second question is asked only after a YES to the first. Nothing has been written yet, so a
  // NO to either just clears the channel.
  if (!ConfirmAlert("This Library version is older and may be incompatible with this application. Do you "
                    "wish to Upgrade it?",
                    "YES", "NO") ||
      !ConfirmAlert("Once Updated this library will not work with older versions of Lamina. Do you wish to "
                    "proceed?",
                    "YES", "NO")) {
    ClearChannelForOldLibrary(WorkingLibraryChannel());
    return false;
  }
  std::vector<StoredPlbEntry> entries;
  err = ReadOldFootprintDirectory(image, header, layerTable, &entries);
  if (err) {
    if (err == kErrTooManyOldEntries)
      ShowErrorAlert(PStrToString(WorkingLibraryChannel()->libraryName) +
                     "   This library has more than 63 entries. To preserve this library it must "
                     "be sent to TELK for conversion!.");
    else
      ReportFileError(err, spec, "read");
    ShowErrorAlert(
        "Library file was not openned or Library Header may be damaged. The Library was not "
        "upgraded.");
    ClearChannelForOldLibrary(WorkingLibraryChannel());
    return false;
  }
  // The copy is grown to the full older directory, as the conversion expects.
  if (header.endOffset < uint32_t(kOldLibraryMinimumSize) && image.size() < size_t(kOldLibraryMinimumSize))
    image.resize(size_t(kOldLibraryMinimumSize), 0);
  channel = WorkingLibraryChannel();
  // The conversion runs with rotation 1 whatever was set before, and the old value is put back on
  // success and failure alike. The channel is fetched again because the new library has been
  // opened on it meanwhile.
  int16_t rotation = channel->placementRotation;
  channel->placementRotation = 1;
  err = ConvertLibrarySymbols(image, header, spec, entries);
  channel = WorkingLibraryChannel();
  channel->placementRotation = rotation;
  if (err) {
    if (ChannelHasLibrary(channel)) CloseLibraryChannel();
    ClearChannelForOldLibrary(WorkingLibraryChannel());
    return false;
  }
  channel->header.version = kPlbVersion;
  return ChannelHasLibrary(channel);
}
