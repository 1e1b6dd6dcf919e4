/*
 * Turns footprint library data from file bytes into records in memory and back. A library is a
 * header, a directory of entries and one block for each stored footprint; the directory becomes a
 * linked list, and a block is read by checking its header, copying its bytes and parsing them into
 * a LoadedSymbol. BuildFootprintBlock does the reverse. Parsing and building run inside a failure
 * frame: a raised error leaves the frame as a code, and the code after it releases what was made
 * so far. Data in big-endian order is swapped as it is read.
 */
#include "board/footprints/library/LibraryFile.h"

#include <algorithm>
#include <cstring>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignServices.h"
#include "board/editing/transform/Rotation.h"
#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/NodeList.h"
#include "platform/core/Memory.h"

namespace {

// Zero width or height counts as empty, so a rectangle with top and bottom both 10 is empty.
bool EmptyBounds(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Kinds that keep their element when a turn leaves its bounds empty.
bool KeptWhenEmptyAfterTurn(int16_t kind) { return kind == 104 || (kind >= 107 && kind <= 110); }

// Reads exactly count bytes at the stream's position; a short read is damage.
void ReadExactly(StreamRef stream, void* dest, int32_t count) {
  // The count is checked against what the stream still holds before anything is read. Errors are
  // raised, not returned, so this may be called only inside an armed failure frame.
  if (count < 0 || count > StreamBytesLeft(stream)) RaiseFailure(kErrLibraryDamaged);
  OSErr err = ReadStreamExactly(stream, dest, count);
  if (err) RaiseFailure(err == kErrEndOfFile ? kErrLibraryDamaged : err);
}

// The point and the bounds move by the same amount, which keeps them in step; sums are cut back to
// 16 bits.
void OffsetElement(DesignElement* e, int16_t dh, int16_t dv) {
  e->point.h = int16_t(e->point.h + dh);
  e->point.v = int16_t(e->point.v + dv);
  e->bounds.left = int16_t(e->bounds.left + dh);
  e->bounds.right = int16_t(e->bounds.right + dh);
  e->bounds.top = int16_t(e->bounds.top + dv);
  e->bounds.bottom = int16_t(e->bounds.bottom + dv);
}

// The style a text's stored number names: a style of the list first (a
// library may number its list from 0, as the block's default style is), and
// only when the list has none of that number the default style (which this
// program's writer numbers 0, its list from 1).
TextStyle* StyleNumbered(const LoadedSymbol& symbol, uint32_t number) {
  // A number above 0x7FFFFFFF would turn negative as a list number, so the list is not asked for
  // it.
  if (number <= 0x7FFFFFFF)
    if (TextStyle* listed = FindTextStyleByNumber(symbol.styleList, int32_t(number))) return listed;
  if (symbol.defaultStyle && uint32_t(symbol.defaultStyle->value) == number) return symbol.defaultStyle;
  return nullptr;
}

// A token that lies inside the pool's strings (token 0: no text).
bool TokenInPool(uint32_t token, StringPool pool) {
  int32_t length = PoolTokenLength(token);
  if (length == 0) return true;
  if (!pool) return false;
  int64_t offset = PoolTokenOffset(token);
  // Offsets count from the start of the pool, header included, so a string may not begin inside
  // the header. With 100 bytes used, a string of 5 at offset 95 fits and one of 6 does not. The
  // sum is made in 64 bits and cannot overflow.
  return offset >= kStringPoolHeaderSize && offset + length <= PoolUsed(pool);
}

}  // namespace

// ---- Loaded footprints -------------------------------------------------------------------

void FreeLoadedSymbol(LoadedSymbol* symbol, bool dispose) {
  if (!symbol) return;
  // With dispose false the parts are forgotten, not released, so they must belong to someone else
  // or never have been set. Either way the record ends up all zero and can be used again.
  if (dispose) {
    if (symbol->elements) DisposeHandle(symbol->elements);
    FreeTextList(symbol->textHead);
    // The default style was taken off the list when the block was parsed, so disposing of the list
    // would not reach it.
    if (symbol->defaultStyle) DisposeTextStyle(symbol->defaultStyle);
    if (symbol->styleList) DisposeTextStyleList(symbol->styleList);
    if (symbol->stringPool) DisposeStringPool(symbol->stringPool);
  }
  std::memset(symbol, 0, sizeof *symbol);
}

void ComputeLoadedSymbolBounds(LoadedSymbol* symbol) {
  Rect bounds{0, 0, 0, 0};
  bool any = false;
  const auto* elements =
      symbol->elements ? reinterpret_cast<const DesignElement*>(HandleData(symbol->elements)) : nullptr;
  for (int32_t i = 0; elements && i < symbol->elementCount; ++i) {
    const Rect& r = elements[i].bounds;
    // The first element sets the box. Starting from the zero rectangle would pull in the origin: a
    // single element from 10 to 20 would give 0 to 20. Texts do not count, and without elements
    // the box stays zero.
    if (!any) {
      bounds = r;
      any = true;
      continue;
    }
    bounds.top = std::min(bounds.top, r.top);
    bounds.left = std::min(bounds.left, r.left);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
    bounds.right = std::max(bounds.right, r.right);
  }
  symbol->bounds = bounds;
  symbol->bounds2 = bounds;
}

// ---- Header and directory ----------------------------------------------------------------

OSErr SniffPlbFile(StreamRef stream, bool* recognised, bool* versionOk) {
  // A file that is not recognised reports its version as fine, so callers must look at recognised
  // first. Versions 816 and 817 are accepted.
  PlbHeader header{};
  OSErr err = ProbeLibraryFile(stream, kPlbTypeTag, recognised, &header);
  *versionOk = !*recognised || (header.version >= 816 && header.version <= 817);
  return err;
}

PlbEntry* NewPlbEntry(const StoredPlbEntry* stored) {
  auto* entry = reinterpret_cast<PlbEntry*>(NewPtrInZone(gApplicationZone, sizeof(PlbEntry), true));
  if (entry && stored) entry->stored = *stored;
  return entry;
}

void FreePlbDirectory(PlbEntry* head) {
  while (head) {
    // The link is read before the entry that holds it is released.
    PlbEntry* next = head->next;
    DisposePtr(reinterpret_cast<Ptr>(head));
    head = next;
  }
}

// Ordinals run from 1 in list order, and the last one is returned as the count; an empty list
// gives 0.
int16_t NumberPlbEntries(PlbEntry* head) {
  int16_t n = 0;
  for (PlbEntry* e = head; e; e = e->next) e->ordinal = ++n;
  return n;
}

// Head and tail are cleared at the start and set only at the end, so a failure never hands back
// part of a list. On success the caller owns the entries and releases them with FreePlbDirectory.
OSErr ReadPlbDirectory(StreamRef stream, PlbEntry** head, PlbEntry** tail, int32_t count, bool bigEndian) {
  *head = *tail = nullptr;
  // The limit comes before the count is used to size the buffer and the read.
  if (count < 0 || count > kPlbMaxEntries) return kErrLibraryDamaged;
  // The entries in one read: a library is searched through its directory alone.
  std::vector<StoredPlbEntry> stored(static_cast<size_t>(count));
  OSErr err = SetStreamPosition(stream, kPlbDirectoryOffset);
  if (!err && count > 0) err = ReadStreamExactly(stream, stored.data(), count * kPlbEntrySize);
  if (err) return err;
  PlbEntry* first = nullptr;
  PlbEntry* last = nullptr;
  for (StoredPlbEntry& s : stored) {
    if (bigEndian) SwapByTemplate(&s, kPlbEntryTemplate);
    // A length byte beyond the field would make later copies of the name run past it.
    if (s.name[0] > kMaxEntryNameLength) s.name[0] = kMaxEntryNameLength;
    PlbEntry* entry = NewPlbEntry(&s);
    if (!entry) {
      // The entries made so far are linked from first, so this releases all of them.
      FreePlbDirectory(first);
      return kErrNoMemory;
    }
    (last ? last->next : first) = entry;
    last = entry;
  }
  NumberPlbEntries(first);
  *head = first;
  *tail = last;
  return noErr;
}

// Checks that the directory fits before endOffset, that endOffset lies within the file, and that
// each block's header lies between the two. The size of a block is checked only when the block is
// read. Sums are made in 64 bits, so large offsets cannot wrap round and pass.
bool PlbDirectoryIsSound(const PlbHeader& header, const PlbEntry* head, int32_t fileLength) {
  int64_t directoryEnd = kPlbDirectoryOffset + int64_t(header.symbolCount) * kPlbEntrySize;
  if (header.symbolCount > kPlbMaxEntries) return false;
  if (int64_t(header.endOffset) < directoryEnd || int64_t(header.endOffset) > fileLength) return false;
  for (const PlbEntry* e = head; e; e = e->next) {
    int64_t offset = e->stored.blockOffset;
    // Offset 0 marks an entry without a block, which is allowed here; ReadSymbolBlockHeader
    // refuses such an entry.
    if (offset == 0) continue;
    if (offset < directoryEnd || offset + kSymbolBlockHeaderSize > int64_t(header.endOffset)) return false;
  }
  return true;
}

std::vector<StoredPlbEntry> DirectoryEntries(const PlbEntry* head) {
  std::vector<StoredPlbEntry> entries;
  for (const PlbEntry* e = head; e; e = e->next) entries.push_back(e->stored);
  return entries;
}

bool EntryFlag(const PlbEntry* entry, int32_t bit) { return BitTst(entry->stored.flags, bit); }

void SetEntryName(StoredPlbEntry* entry, const unsigned char* name) {
  // The whole field is cleared first, so nothing of a longer old name stays behind the new one.
  std::memset(entry->name, 0, sizeof entry->name);
  int32_t length = std::min<int32_t>(name[0], kMaxEntryNameLength);
  entry->name[0] = uint8_t(length);
  std::memcpy(entry->name + 1, name + 1, size_t(length));
}

// ---- Footprint blocks ------------------------------------------------------------------------

OSErr ReadSymbolBlockHeader(StreamRef stream, const PlbEntry* entry, FootprintBlockHeader* header, bool* bigEndian) {
  // The byte order comes from the entry's own flag and not from the file, so each block is read in
  // the order its entry states.
  std::memset(header, 0, sizeof *header);
  *bigEndian = !EntryFlag(entry, kEntryLittleEndian);
  int32_t offset = entry->stored.blockOffset;
  if (offset <= 0 || int64_t(offset) + kSymbolBlockHeaderSize > GetStreamLength(stream)) return kErrLibraryDamaged;
  OSErr err = SetStreamPosition(stream, offset);
  if (!err) err = ReadStreamExactly(stream, header, kSymbolBlockHeaderSize);
  if (err) return err == kErrEndOfFile ? kErrLibraryDamaged : err;
  if (*bigEndian) SwapByTemplate(header, kSymbolBlockHeaderTemplate);
  return noErr;
}

// Gives 0 for a header whose sizes and counts agree and -1 otherwise. At least one style is
// required because the default style is stored as the first of the list.
int32_t ValidateSymbolBlockHeader(const FootprintBlockHeader& h) {
  if (h.tag != kSymbolBlockTag) return -1;
  if (h.blockSize < kSymbolBlockHeaderSize || h.blockSize >= kSymbolBlockSizeLimit) return -1;
  if (h.styleCount <= 0 || h.gridStep <= 0 || h.poolSize < 0 || h.textCount < 0) return -1;
  if (h.elementCount < 1) return -1;
  // A pool is either absent or at least as large as its own header.
  if (h.poolSize > 0 && h.poolSize < kStringPoolHeaderSize) return -1;
  // This is a lower limit: the style list has no fixed size and is left out, so a block that
  // passes can still prove too short when its styles are read.
  int64_t least = kSymbolBlockHeaderSize + int64_t(h.elementCount) * kElementSize +
                  int64_t(h.textCount) * kStoredTextSize + h.poolSize;
  return least <= h.blockSize ? 0 : -1;
}

// Parses a whole block, given from its header on. Without mends a text with an unknown style or a
// bad string token fails the block; with mends such texts get the default style or are dropped,
// and are counted. A null out only checks the block. Otherwise the name already in out is kept,
// and on success out owns all the parts. A failure in the frame clears out, while the refusals
// before it leave out untouched.
OSErr ParseSymbolBlock(const uint8_t* bytes, int32_t size, bool bigEndian, int16_t rotation, LoadedSymbol* out,
                       SymbolBlockMends* mends) {
  if (!bytes || size < kSymbolBlockHeaderSize) return kErrLibraryDamaged;
  FootprintBlockHeader header;
  std::memcpy(&header, bytes, sizeof header);
  if (bigEndian) SwapByTemplate(&header, kSymbolBlockHeaderTemplate);
  if (ValidateSymbolBlockHeader(header) != 0 || header.blockSize > size) return kErrLibraryDamaged;
  // The block is read through a stream that ends where the block ends.
  Handle copy = NewHandle(header.blockSize);
  if (!copy) return kErrNoMemory;
  std::memcpy(HandleData(copy), bytes, size_t(header.blockSize));
  StreamRef stream = nullptr;
  OSErr err = OpenStream(kStreamBlock, int32_t(copy), &stream);
  if (err) {
    DisposeHandle(copy);
    return err;
  }
  SetStreamSwapped(stream, bigEndian);
  LoadedSymbol symbol{};
  if (out) std::memcpy(symbol.name, out->name, sizeof symbol.name);
  // Texts to measure again once the strings are in. The vector holds bare pointers, so a text that
  // is deleted must leave it too.
  std::vector<TextRecord*> stale;
  OSErr code = ArmFailureFrame([&] {
    // Results go straight into RaiseFailure, which lets noErr pass and leaves the frame on
    // anything else.
    RaiseFailure(SetStreamPosition(stream, kSymbolBlockHeaderSize));
    symbol.objectFlags[0] = header.objectFlags[0];
    symbol.objectFlags[1] = header.objectFlags[1];
    symbol.classId = header.classId;
    symbol.gridStep = header.gridStep;
    symbol.drawStyle = uint8_t(header.drawStyle & 0xFF);
    // Elements.
    symbol.elements = NewHandle(int32_t(header.elementCount) * kElementSize);
    if (!symbol.elements) RaiseFailure(kErrNoMemory);
    auto* kept = reinterpret_cast<DesignElement*>(HandleData(symbol.elements));
    for (int32_t i = 0; i < header.elementCount; ++i) {
      DesignElement e;
      ReadExactly(stream, &e, kElementSize);
      if (bigEndian) SwapBoardElement(&e, kElementSize);
      if (EmptyBounds(e.bounds)) continue;
      // A footprint loaded with the channel's rotation turns about its origin
      // as the selection does.
      if (rotation >= 2 && rotation <= 6) {
        RotateElement(&e, rotation, Point{0, 0}, 0.0);
        if (EmptyBounds(e.bounds) && !KeptWhenEmptyAfterTurn(e.kind)) continue;
      }
      kept[symbol.elementCount++] = e;
    }
    // Text styles: the default one first.
    TextStyleList styles = nullptr;
    OSErr styleErr = ReadTextStyleList(&styles, gApplicationZone, stream);
    if (styleErr) RaiseFailure(styleErr == kErrNoMemory ? kErrNoMemory : kErrLibraryDamaged);
    symbol.styleList = styles;
    // Sizes are converted while the default style is still on the list, so that it is converted
    // with the others.
    if (bigEndian)
      for (void* node = FirstNode(styles); node; node = NextNode(styles, node))
        ConvertForeignTextSize(0, static_cast<TextStyle*>(node), true);
    // From here the default style is held apart from the list, which is why StyleNumbered looks in
    // both places.
    symbol.defaultStyle = static_cast<TextStyle*>(TakeFirstNode(styles, false));
    if (!symbol.defaultStyle) RaiseFailure(kErrLibraryDamaged);
    // Texts.
    for (int32_t i = 0; i < header.textCount; ++i) {
      StoredTextRecord stored;
      ReadExactly(stream, &stored, kStoredTextSize);
      if (bigEndian) SwapTextRecord(&stored, kStoredTextSize);
      // The record joins the symbol's list at once, so a later failure releases it with the rest.
      TextRecord* text = NewTextRecord(&symbol.textHead, &symbol.textTail);
      if (!text) RaiseFailure(kErrNoMemory);
      text->stored = stored;
      if (text->stored.objectIndex == 0) text->stored.objectIndex = 1;
      // The stored number is turned into a pointer here; the lists have to be complete before the
      // first text is read.
      text->style = StyleNumbered(symbol, stored.styleNumber);
      bool restyled = false;
      if (!text->style) {
        if (!mends) RaiseFailure(kErrBadStyleReference);
        text->style = symbol.defaultStyle;
        restyled = true;
        ++mends->restyledTexts;
      }
      // Measured again below: its style is not the one it was measured in.
      if (restyled || TextStyleFlag(text->style, kStyleNotInstalled)) stale.push_back(text);
    }
    // The texts' strings.
    if (header.poolSize > 0) {
      StringPool pool = NewHandle(header.poolSize);
      if (!pool) RaiseFailure(kErrNoMemory);
      symbol.stringPool = pool;
      ReadExactly(stream, HandleData(pool), header.poolSize);
      if (bigEndian) SwapStringPoolHeader(HandleData(pool), header.poolSize);
      // The pool is checked as a whole before any token is tested against it.
      if (CheckStringPool(pool) != noErr) RaiseFailure(kErrLibraryDamaged);
    }
    // Tokens can be tested only now, because the strings follow the texts in the block.
    for (TextRecord* t = symbol.textHead; t;) {
      TextRecord* next = t->next;
      if (!TokenInPool(t->stored.token, symbol.stringPool)) {
        if (!mends) RaiseFailure(kErrLibraryDamaged);
        // Without this the measuring after the frame would touch a deleted record.
        stale.erase(std::remove(stale.begin(), stale.end(), t), stale.end());
        DeleteTextRecord(t, &symbol.textHead, &symbol.textTail);
        ++mends->droppedTexts;
      }
      t = next;
    }
  });
  // Reached on success and on failure alike; the stream reads from the copy, so it is closed
  // first.
  CloseStream(stream);
  DisposeHandle(copy);
  if (code) {
    FreeLoadedSymbol(&symbol, true);
    if (out) FreeLoadedSymbol(out, false);
    return code;
  }
  if (!out) {
    FreeLoadedSymbol(&symbol, true);
    return noErr;
  }
  SetHandleSize(symbol.elements, symbol.elementCount * kElementSize);
  // Measuring needs the strings, and it comes before the turn so that the new bounds are turned
  // with the text. The elements were already turned as they were read.
  for (TextRecord* t : stale) RecomputeTextBounds(t, symbol.stringPool);
  if (rotation >= 2 && rotation <= 6)
    for (TextRecord* t = symbol.textHead; t; t = t->next) RotateTextRecord(t, rotation, Point{0, 0}, 0.0);
  ComputeLoadedSymbolBounds(&symbol);
  *out = symbol;
  return noErr;
}

OSErr ReadLibraryFootprint(StreamRef stream, const PlbEntry* entry, int16_t rotation, LoadedSymbol* symbol) {
  // The old contents are dropped without being released, so the caller must have freed them or
  // passed them on. The name goes in next because ParseSymbolBlock takes it over from its out
  // argument.
  FreeLoadedSymbol(symbol, false);
  std::memcpy(symbol->name, entry->stored.name, sizeof symbol->name);
  FootprintBlockHeader header;
  bool bigEndian = false;
  OSErr err = ReadSymbolBlockHeader(stream, entry, &header, &bigEndian);
  if (err) return err;
  // The header is checked before its block size is used to size the buffer.
  if (ValidateSymbolBlockHeader(header) != 0) return kErrLibraryDamaged;
  int64_t end = int64_t(entry->stored.blockOffset) + header.blockSize;
  if (end > GetStreamLength(stream)) return kErrLibraryDamaged;
  std::vector<uint8_t> bytes(size_t(header.blockSize));
  err = SetStreamPosition(stream, entry->stored.blockOffset);
  if (!err) err = ReadStreamExactly(stream, bytes.data(), header.blockSize);
  if (err) return err == kErrEndOfFile ? kErrLibraryDamaged : err;
  return ParseSymbolBlock(bytes.data(), header.blockSize, bigEndian, rotation, symbol);
}

// Writes a footprint as one block: header, elements, style list, texts, then the string pool.
// Positions are stored relative to the footprint's origin. The caller's style list is changed
// during the write and its order restored afterwards, but its styles keep the numbers given to
// them here. On success the caller owns the block; on failure block is 0.
OSErr BuildFootprintBlock(const LibraryFootprint& footprint, Handle* block) {
  *block = 0;
  Handle bytes = NewHandle(0);
  if (!bytes) return kErrNoMemory;
  StreamRef stream = nullptr;
  OSErr err = OpenStream(kStreamBlock, int32_t(bytes), &stream);
  if (err) {
    DisposeHandle(bytes);
    return err;
  }
  TextStyleList styles = footprint.styles;
  // What is made here stands in for a missing list or default style and is released at the end;
  // the caller's own are only borrowed.
  TextStyleList ownList = nullptr;
  TextStyle* defaultStyle = footprint.defaultStyle;
  TextStyle* ownDefault = nullptr;
  bool pushed = false;
  bool heldAt = false;          // the list held the default style
  void* listedAfter = nullptr;  // the node it followed there
  OSErr code = ArmFailureFrame([&] {
    if (!styles) {
      styles = ownList = NewTextStyleList(gApplicationZone);
      if (!styles) RaiseFailure(kErrNoMemory);
    }
    if (!defaultStyle) {
      defaultStyle = ownDefault = NewTextStyle(gApplicationZone, nullptr);
      if (!defaultStyle) RaiseFailure(kErrNoMemory);
    }
    FootprintBlockHeader header{};
    // A blank header holds the place, since the block size is known only after everything else is
    // written.
    RaiseFailure(WriteStream(stream, &header, kSymbolBlockHeaderSize));
    const auto* elements =
        footprint.elements ? reinterpret_cast<const DesignElement*>(HandleData(footprint.elements)) : nullptr;
    for (int32_t i = 0; elements && i < footprint.elementCount; ++i) {
      DesignElement e = elements[i];
      // With an origin at h 100, an element whose left edge is 130 is stored with 30.
      OffsetElement(&e, int16_t(-footprint.origin.h), int16_t(-footprint.origin.v));
      RaiseFailure(WriteStream(stream, &e, kElementSize));
    }
    // The default style goes first, numbered 0, for the time of the write
    // (from where it stands, when the list holds it).
    for (void* node = FirstNode(styles); node; node = NextNode(styles, node)) {
      if (node == defaultStyle) {
        // Given a list A, D, B with D the default, listedAfter is A and the list is written as D,
        // A, B. Afterwards D goes back behind A. When D stood first, listedAfter stays null.
        RemoveNode(styles, defaultStyle, nullptr, false);
        heldAt = true;
        break;
      }
      listedAfter = node;
    }
    PushNode(styles, defaultStyle);
    pushed = true;
    NumberTextStyles(styles);
    int32_t styleCount = NodeCount(styles);
    RaiseFailure(WriteTextStyleList(styles, stream));
    int32_t texts = 0;
    for (TextRecord* t = footprint.texts; t; t = t->next, ++texts) {
      StoredTextRecord stored = t->stored;
      stored.bounds.left = int16_t(stored.bounds.left - footprint.origin.h);
      stored.bounds.right = int16_t(stored.bounds.right - footprint.origin.h);
      stored.bounds.top = int16_t(stored.bounds.top - footprint.origin.v);
      stored.bounds.bottom = int16_t(stored.bounds.bottom - footprint.origin.v);
      // Must follow NumberTextStyles, which sets the values used here. A text without a style is
      // stored with 0, the number of the default style.
      stored.styleNumber = t->style ? uint32_t(std::max(0, t->style->value)) : 0;
      RaiseFailure(WriteStream(stream, &stored, kStoredTextSize));
    }
    int32_t poolSize = footprint.pool ? GetHandleSize(footprint.pool) : 0;
    if (poolSize > 0) RaiseFailure(WriteStream(stream, HandleData(footprint.pool), poolSize));
    // Taken while the stream still ends after the pool; the blank header is part of the length, as
    // blockSize requires.
    header.blockSize = GetStreamLength(stream);
    header.classId = footprint.classId;
    header.objectFlags[0] = footprint.objectFlags[0];
    header.objectFlags[1] = footprint.objectFlags[1];
    header.elementCount = int16_t(std::clamp<int32_t>(footprint.elementCount, 0, 32767));
    header.textCount = int16_t(std::clamp<int32_t>(texts, 0, 32767));
    header.poolSize = int16_t(std::clamp<int32_t>(poolSize, 0, 32767));
    // A step below 1 would make ValidateSymbolBlockHeader refuse the block when it is read back.
    header.gridStep = std::max<int16_t>(footprint.gridStep, 1);
    header.styleCount = int16_t(std::clamp<int32_t>(styleCount, 1, 32767));
    header.tag = kSymbolBlockTag;
    header.drawStyle = footprint.drawStyle;
    RaiseFailure(SetStreamPosition(stream, 0));
    RaiseFailure(WriteStream(stream, &header, kSymbolBlockHeaderSize));
  });
  // Runs after a failure as well, so the caller's list never keeps the style pushed to its front.
  // It also has to come before the disposals below, since the default style is released apart from
  // the list.
  if (pushed) {
    RemoveNode(styles, defaultStyle, nullptr, false);
    if (heldAt) InsertNodeAfter(styles, listedAfter, defaultStyle);
  }
  CloseStream(stream);
  if (ownList) DisposeTextStyleList(ownList);
  if (ownDefault) DisposeTextStyle(ownDefault);
  if (code) {
    DisposeHandle(bytes);
    return code;
  }
  *block = bytes;
  return noErr;
}

// ---- Writing -------------------------------------------------------------------------------

OSErr BeginLibraryWrite(const FSSpec* target, const PlbHeader& header, StreamRef source, int32_t keep,
                        LibraryWriter* writer) {
  // The footprint versions of these three calls only add the footprint layout, or unpack the
  // entries, for the more general ones of the same name.
  return BeginLibraryWrite(kFootprintLibraryLayout, target, header, source, keep, writer);
}

OSErr FinishLibraryWrite(LibraryWriter* writer, const std::vector<StoredPlbEntry>& entries) {
  return FinishLibraryWrite(writer, entries.data(), int32_t(entries.size()));
}

OSErr CreateEmptyLibraryFile(const FSSpec* spec, int16_t* fileRef, PlbHeader* header) {
  return CreateEmptyLibraryFile(kFootprintLibraryLayout, spec, fileRef, header);
}
