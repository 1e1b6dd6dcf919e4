/*
 * Turns an older big-endian symbol library, held whole in memory, into a new library file of the
 * current format. UpdateSymbolLibrary runs the steps in order: check the header, read the
 * directory, settle the target file, then let UpdateLibraryItems convert and write. Each directory
 * entry leads to one item, which is decoded into a LibrarySymbolRecord, built into a current
 * block, read back as a test and appended to the writer. Damage inside an item is raised as
 * kErrEndOfFile and caught by the frame in ConvertLibraryItem, so one bad item can be skipped
 * while other errors end the run.
 */
#include "symbolutility/updaters/LibraryUpdater.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/NodeList.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/libraries/LibraryFileDialogs.h"
#include "suite/dialogs/CommonDialogs.h"
#include "suite/library/LibraryFile.h"
#include "symbolutility/shell/UtilityShell.h"
#include "symbolutility/updaters/OldRecords.h"

namespace {

// Both helpers build the value from single bytes, so neither the machine's byte order nor the
// alignment of p matters. They check no length: the caller must have two or four bytes at p. The
// bytes 03 20 give 0x0320, which is 800.
uint16_t BigWord(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t BigLong(const uint8_t* p) { return uint32_t(BigWord(p)) << 16 | BigWord(p + 2); }

// The old item's 32-byte header ("B2LW9").
struct OldItemHeader {
  // The fields stand in stored order and take the first 24 bytes; the last 8 of the 32 are passed
  // over. poolLength, block1 and block2 are lengths in bytes, while elements, texts and styles
  // count records.
  uint8_t flags[2];
  uint32_t classId;
  uint16_t action, elements, texts, poolLength, grid, block1, block2, staticCount, styles;
};

OldItemHeader ReadOldItemHeader(OldRecordReader* in) {
  size_t start = in->Position();
  // Skipping the whole header first raises the damage of a cut-off one before any field is taken.
  in->Skip(kOldLibraryItemHeaderSize);
  in->Seek(start);
  OldItemHeader h{};
  in->Take(h.flags, 2);
  h.classId = in->Long();
  h.action = in->Word();
  h.elements = in->Word();
  h.texts = in->Word();
  h.poolLength = in->Word();
  h.grid = in->Word();
  h.block1 = in->Word();
  h.block2 = in->Word();
  h.staticCount = in->Word();
  h.styles = in->Word();
  in->Seek(start + kOldLibraryItemHeaderSize);
  return h;
}

// The code block an item without one of its own gets (inert bytes: never run).
constexpr uint8_t kStandardCodeBlock[12] = {0x00, 0x00, 0x20, 0x6F, 0x00, 0x04, 0x30, 0xBC, 0x00, 0x05, 0x4E, 0x75};

// Builds the item's symbol from the old bytes; the caller disposes of it.
void ReadOldItem(OldRecordReader* in, const OldItemHeader& h, bool oldest, LibrarySymbolRecord* symbol,
                 std::vector<uint8_t>* block1, std::vector<uint8_t>* block2) {
  // The reader moves forward through elements, styles, text records, name pool and the two code
  // blocks, so the order of these steps is the file's layout. Each element joins the symbol as
  // soon as it is read, which lets the caller dispose of it if a later part is damaged.
  for (uint32_t i = 0; i < h.elements; ++i)
    AppendSheetElement(ReadOldElement(in, oldest), &symbol->firstElement, &symbol->lastElement);
  symbol->textStyles = NewTextStyleList(gApplicationZone);
  if (!symbol->textStyles) RaiseFailure(kErrNoMemory);
  TextStyleList list = symbol->textStyles;
  const bool hasStyles = !oldest && h.styles > 0;
  if (hasStyles)
    for (uint32_t i = 0; i < h.styles; ++i) {
      TextStyle* style = ReadOldTextStyle(in);
      // The new style is not in the list yet, so it is disposed of here before the failure leaves
      // the function. Numbers must be unique because texts find their style by number.
      if (FindTextStyleByNumber(list, style->value)) {
        DisposeTextStyle(style);
        OldRecordDamaged("two text styles have the same number");
      }
      AppendNode(list, style);
    }
  // The item's default style: its style 0, else a standard one.
  TextStyle* zero = FindTextStyleByNumber(list, 0);
  // A separate copy, so that the symbol's default style and the list's style 0 are two objects.
  symbol->defaultStyle = zero ? NewTextStyle(gApplicationZone, zero) : NewDefaultTextStyle();
  if (!symbol->defaultStyle) RaiseFailure(kErrNoMemory);
  std::vector<OldTextRecord> texts;
  // The shorter record ends with the bounds; the longer one adds two 4-byte string offsets and 4
  // bytes that are not used.
  const size_t textSize = oldest ? 26 : 38;
  // The records come before the pool in the file, but a text can be filled in only when the pool's
  // base is known, so they wait here.
  for (uint32_t i = 0; i < h.texts; ++i) texts.push_back(ReadOldTextRecord(in, textSize));
  StringPool pool = NewStringPool(gApplicationZone, 256);
  if (!pool) RaiseFailure(kErrNoMemory);
  symbol->namePool = pool;
  if (h.poolLength > in->Left()) OldRecordDamaged("the name pool runs past the end of the file");
  // Old string offsets count from the start of the old pool; base is where those bytes begin in
  // the new one and is added to each offset.
  int32_t base = AppendOldPoolBytes(pool, in->Here(), h.poolLength);
  in->Skip(h.poolLength);
  TextStyle* fallback = nullptr;  // the default style's place in the list, made when a text needs it
  for (const OldTextRecord& old : texts) {
    SheetText* t = NewSheetText(&symbol->firstText, &symbol->lastText);
    if (!t) RaiseFailure(kErrNoMemory);
    FillTextFromOld(old, oldest, base, h.poolLength, t);
    // A text that finds its own style keeps its stored bounds. A style chosen or made here calls
    // for new bounds, worked out with the strings already in the pool.
    if (ChooseOldTextStyle(list, hasStyles, old, symbol->defaultStyle, &fallback, t)) RecomputeSheetTextBounds(t, pool);
  }
  block1->resize(h.block1);
  in->Take(block1->data(), block1->size());
  block2->resize(h.block2);
  in->Take(block2->data(), block2->size());
}

// The block read back by the library reader of today: what it refuses
// would be a library item nobody can place.
void CheckConvertedBlock(const std::vector<uint8_t>& block, const StoredLibraryEntry& entry) {
  // The block is laid behind kSymbolBlocksOffset zero bytes and read through a memory stream, so
  // that the reader finds it at that offset as it would in a file.
  Handle bytes = NewHandle(kSymbolBlocksOffset + int32_t(block.size()));
  if (!bytes) RaiseFailure(kErrNoMemory);
  std::memset(HandleData(bytes), 0, size_t(kSymbolBlocksOffset));
  std::memcpy(HandleData(bytes) + kSymbolBlocksOffset, block.data(), block.size());
  StreamRef stream = nullptr;
  OSErr err = OpenStream(kStreamBlock, int32_t(bytes), &stream);
  LibrarySymbolRecord symbol{};
  if (!err) {
    // A copy takes the test offset, because the entry itself must not be changed by the check.
    StoredLibraryEntry at = entry;
    at.blockOffset = uint32_t(kSymbolBlocksOffset);
    err = ReadLibrarySymbolFromStream(stream, at, &symbol);
    CloseStream(stream);
  }
  // Everything is released before an error is raised, since raising leaves the function at once.
  DisposeLibrarySymbol(&symbol);
  DisposeHandle(bytes);
  // The reader's damage code becomes kErrEndOfFile here, which UpdateLibraryItems takes as a
  // damaged item; other errors go on unchanged and end the run.
  if (err == kErrLibraryDamaged) OldRecordDamaged(LibraryDamageReason());
  if (err) RaiseFailure(err);
}

// The name has its length in byte 0 and its characters from byte 1, so the length, capped at
// kMaxSymbolNameLength, decides where it ends.
std::string EntryName(const StoredLibraryEntry& e) {
  return std::string(reinterpret_cast<const char*>(e.name + 1), std::min<size_t>(e.name[0], kMaxSymbolNameLength));
}

bool AskToContinue(const std::string& name) {
  char message[256];
  std::snprintf(message, sizeof message, kDamagedItemQuestion, name.c_str());
  return AskConfirmation(message, "Continue", "Cancel");
}

// A model block as the symbol record holds it: none when empty.
Handle HandleOfBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return 0;
  // The new handle belongs to the caller, which hangs it on the symbol record.
  Handle h = NewHandle(int32_t(bytes.size()));
  if (!h) RaiseFailure(kErrNoMemory);
  std::memcpy(HandleData(h), bytes.data(), bytes.size());
  return h;
}

}  // namespace

void CheckOldLibraryHeader(const std::vector<uint8_t>& file, bool* old, OldLibraryHeader* header) {
  *old = false;
  *header = OldLibraryHeader{};
  if (file.size() <= kOldLibraryHeaderLength) return;
  // The header's own length first; at most 22 bytes of it are taken.
  uint8_t bytes[kOldLibraryHeaderLength] = {};
  // Bytes past the stated header length stay zero, so a header of 18 bytes yields a typeTag of 0.
  // At least 6 bytes are copied even when the stated length is smaller, since version and length
  // lie in them.
  uint32_t length = std::min(BigLong(file.data() + 2), kOldLibraryHeaderLength);
  std::memcpy(bytes, file.data(), std::max<uint32_t>(length, 6));
  OldLibraryHeader& h = *header;
  h.version = BigWord(bytes);
  h.headerLength = BigLong(bytes + 2);
  h.creationTime = BigLong(bytes + 6);
  h.marker = int16_t(BigWord(bytes + 10));
  h.endOffset = BigLong(bytes + 12);
  h.itemCount = BigWord(bytes + 16);
  h.typeTag = BigLong(bytes + 18);
  // Version 800 has its item count at offset 10, where later versions have the marker. Moving it
  // over lets the callers use itemCount whatever the version.
  if (h.version == kOldestSymbolLibraryVersion) {
    h.itemCount = uint16_t(h.marker);
    h.marker = -1;
  }
  bool typed = h.typeTag == kSymbolLibraryType || (h.typeTag == 0 && (h.version == 800 || h.version == 816));
  *old = typed && h.version >= kOldestSymbolLibraryVersion && h.version <= kNewestOldSymbolLibraryVersion;
}

OSErr ReadOldLibraryDirectory(const std::vector<uint8_t>& file, const OldLibraryHeader& header,
                              std::vector<StoredLibraryEntry>* entries) {
  entries->clear();
  if (header.itemCount > kMaxLibrarySymbols) return kErrLibraryFull;
  size_t end = size_t(kSymbolDirectoryOffset) + size_t(header.itemCount) * kSymbolEntrySize;
  if (end > file.size()) {
    // The reason is noted but not raised: this function answers with an error code, and
    // UpdateSymbolLibrary calls it outside a failure frame.
    NoteOldRecordDamage("the directory runs past the end of the file");
    return kErrLibraryDamaged;
  }
  for (size_t i = 0; i < header.itemCount; ++i) {
    StoredLibraryEntry e{};
    // The entry is copied out because its place in the file need not suit the struct's alignment;
    // the template then converts its fields.
    std::memcpy(&e, file.data() + kSymbolDirectoryOffset + i * kSymbolEntrySize, sizeof e);
    SwapByTemplate(&e, kLibraryEntryTemplate);
    // A length beyond the limit is cut rather than refused, so the name gets shorter and the item
    // is still converted.
    if (e.name[0] > kMaxSymbolNameLength) e.name[0] = uint8_t(kMaxSymbolNameLength);
    entries->push_back(e);
  }
  return noErr;
}

// Decodes the item, rebuilds it and tests the result inside one failure frame, so damage at any
// depth comes back as an error code with an empty block. The entry's blockOffset still points into
// the old file afterwards; UpdateLibraryItems replaces it once the block is written.
OSErr ConvertLibraryItem(const std::vector<uint8_t>& file, StoredLibraryEntry* entry, uint16_t version,
                         std::vector<uint8_t>* block) {
  block->clear();
  // Declared outside the frame so that whatever was read before a failure can still be disposed of
  // after it.
  LibrarySymbolRecord symbol{};
  OSErr err = ArmFailureFrame([&] {
    // The layout is settled for each item: an entry's flag can mark the oldest one in a file of a
    // later version.
    const bool oldest = (entry->flags & kOldEntryOldestLayout) || version == kOldestSymbolLibraryVersion;
    OldRecordReader in(file.data(), file.size());
    // This is the lower bound of the offset; Seek checks the upper one.
    if (entry->blockOffset < uint32_t(kSymbolDirectoryOffset)) OldRecordDamaged("an item lies inside the header");
    in.Seek(entry->blockOffset);
    OldItemHeader h = ReadOldItemHeader(&in);
    std::vector<uint8_t> block1, block2;
    ReadOldItem(&in, h, oldest, &symbol, &block1, &block2);
    std::memcpy(symbol.name, entry->name, sizeof symbol.name);
    symbol.classId = h.classId;
    symbol.pinNumbering = int16_t(h.action);
    std::memcpy(symbol.componentFlags, h.flags, 2);
    symbol.grid = int16_t(h.grid);
    // The code blocks stay inert bytes behind the pool, counted in the header
    // with the static word as it was stored.
    if (oldest) block1.insert(block1.begin(), 0xFF);
    // The oldest layout's second block is replaced whatever it held. A later item gets the
    // standard block when it has a first block but no second, and with neither it stays without
    // both.
    if (oldest || (!block1.empty() && block2.empty())) block2.assign(kStandardCodeBlock, kStandardCodeBlock + 12);
    // A stored length is at most 65535, so it takes the byte added above to go over: 65535 becomes
    // 65536.
    if (block1.size() > 0xFFFF) OldRecordDamaged("the item's first code block is too long");
    symbol.modelText = HandleOfBytes(block1);
    symbol.modelCode = HandleOfBytes(block2);
    // The count times four must fit 16 signed bits, so it is first held to 32767 / 4 = 8191. A
    // stored 3 gives 12, 10000 gives 32764, and the oldest layout gives 4.
    symbol.staticCount = int16_t(std::min<int32_t>(oldest ? 1 : h.staticCount, INT16_MAX / 4) * 4);
    // The elements keep their coordinates: the old origin is the new one.
    OSErr built = BuildSymbolBlock(&symbol, Point{0, 0}, block);
    if (built == kErrSymbolTooMuchText) OldRecordDamaged("the item holds more text than a symbol may");
    if (built) RaiseFailure(built);
    uint8_t flags = uint8_t((entry->flags & ~kOldEntryOldestLayout) | kEntryLittleEndian);
    // This looks at the length in the file and not at block2, which may hold the standard block by
    // now.
    if (version == kOldestSymbolLibraryVersion && h.block2 > 0) flags |= kOldEntryCodeBlock;
    entry->flags = flags;
    entry->classId = h.classId;
    // The entry must have its new flags and class before this call, since the reader is given a
    // copy of it.
    CheckConvertedBlock(*block, *entry);
  });
  DisposeLibrarySymbol(&symbol);
  if (err) block->clear();
  return err;
}

// Blocks go to the writer as they are converted, while their entries collect in memory and follow
// at the end. Once BeginLibraryWrite has succeeded, each way out must pass AbandonLibraryWrite or
// FinishLibraryWrite. *converted stays 0 unless the finish succeeds.
OSErr UpdateLibraryItems(const std::vector<uint8_t>& file, const FSSpec* newSpec,
                         const std::vector<StoredLibraryEntry>& entries, uint16_t version, DamagedItemQuestion ask,
                         int32_t* converted) {
  if (converted) *converted = 0;
  if (entries.size() > size_t(kMaxLibrarySymbols)) return kErrLibraryFull;
  PlbHeader start{};
  start.creationTime = LibraryTimeNow();
  LibraryWriter writer;
  OSErr err = BeginLibraryWrite(kSymbolLibraryLayout, newSpec, start, nullptr, 0, &writer);
  if (err) return err;
  std::vector<StoredLibraryEntry> written;
  for (const StoredLibraryEntry& old : entries) {
    StoredLibraryEntry entry = old;
    std::vector<uint8_t> block;
    err = ConvertLibraryItem(file, &entry, version, &block);
    // Without a question function a damaged item counts as answered with no, which ends the run.
    if (err == kErrEndOfFile) {
      err = ask && ask(EntryName(old)) ? noErr : kErrCancelled;
      if (err) break;
      continue;  // the damaged item gets no entry
    }
    // Other errors, such as a lack of memory, do not belong to one item and stop the run without a
    // question.
    if (err) break;
    int32_t offset = 0;
    err = AppendLibraryBlock(&writer, block.data(), int32_t(block.size()), &offset);
    if (err) break;
    entry.blockOffset = uint32_t(offset);
    written.push_back(entry);
  }
  if (err) {
    AbandonLibraryWrite(&writer);
    return err;
  }
  err = FinishLibraryWrite(&writer, written.data(), int32_t(written.size()));
  if (!err && converted) *converted = int32_t(written.size());
  return err;
}

std::string ProposedUpdateName(const std::string& oldName, const std::string& ext) {
  std::string stem = oldName;
  // The longer ending is tested first because such a name ends in ext too. With ".SLB",
  // "Parts.v36.SLB" gives "Parts.SLB", and so does plain "Parts"; "Parts.SLB" would give itself
  // and therefore becomes "Parts.v36.SLB".
  if (EndsWithNoCase(stem, ".v36" + ext))
    stem.resize(stem.size() - 4 - ext.size());
  else if (EndsWithNoCase(stem, ext))
    stem.resize(stem.size() - ext.size());
  std::string proposed = stem + ext;
  if (proposed == oldName) {
    std::string base = oldName;
    if (EndsWithNoCase(base, ext)) base.resize(base.size() - ext.size());
    proposed = base + ".v36" + ext;
  }
  return proposed;
}

void UpdateSymbolLibrary(const FSSpec* file) {
  const std::string path = FSSpecPath(*file);
  auto tell = [&](const char* text) { ShowInfoMessage(FileErrorText(kErrNotSymbolLibrary, path, "updated", text)); };
  std::vector<uint8_t> bytes;
  int16_t ref = 0;
  OSErr err = FSpOpenDF(file, fsRdPerm, &ref);
  if (!err) {
    err = ReadWholeLibraryFile(ref, kMaxOldLibraryBytes, &bytes);
    // Closed whether or not the read worked; the conversion needs just the bytes in memory.
    FSClose(ref);
  }
  if (err) {
    ReportSchematicFileError(err, *file, "read");
    return;
  }
  bool old = false;
  OldLibraryHeader header;
  CheckOldLibraryHeader(bytes, &old, &header);
  if (!old) {
    // Only a file that reads as a library of today is already updated: a
    // sheet or a footprint library under a library's name is no library.
    PlbHeader today{};
    std::vector<SymbolLibraryEntry> todayEntries;
    err = ReadSymbolLibraryFile(file, &today, &todayEntries);
    if (err == noErr)
      tell(kAlreadyUpdatedMessage);
    else if (err == kErrLibraryDamaged)
      ReportSchematicFileError(err, *file, "updated");
    else
      tell(kNotOldLibraryMessage);
    return;
  }
  if (header.itemCount == 0) {
    tell(kLibraryHasNoItemsMessage);  // no new library of nothing, and not without a word
    return;
  }
  std::vector<StoredLibraryEntry> entries;
  err = ReadOldLibraryDirectory(bytes, header, &entries);
  if (err == kErrLibraryFull) {
    tell(kTooManyOldItemsMessage);
    return;
  }
  // What is left here is a directory that runs past the end of the file.
  if (err) {
    tell(kNotOldLibraryMessage);
    return;
  }
  FSSpec target{};
  if (FSMakeFSSpec(file->folder, ProposedUpdateName(FSSpecName(*file), ".SLB"), &target) != noErr)
    target = *file;  // a name too long to offer: the person names the file
  if (!ChooseNewLibraryFile(nullptr, &target)) return;
  FileIdentity a{}, b{};
  // Equal paths settle it at once; the identities find one file behind two different paths. A
  // target whose identity cannot be read, such as one not made yet, counts as another file.
  if (FSSpecPath(target) == FSSpecPath(*file) ||
      (FSpGetFileIdentity(file, &a) == noErr && FSpGetFileIdentity(&target, &b) == noErr && SameFileIdentity(a, b))) {
    ShowInfoMessage("\"" + FSSpecPath(target) + "\": " + kSaveOverOriginalMessage);
    return;
  }
  if (RefuseLibraryInUse(&target)) return;
  err = UpdateLibraryItems(bytes, &target, entries, header.version, AskToContinue, nullptr);
  ReportSchematicFileError(err, target, "written");
}
