/*
 * Keeps symbol library files: a header, a directory of entries and the blocks the entries point
 * at. Opening reads the header, the directory and the file's bytes into gOpenSymbolLibrary, and a
 * symbol is later decoded from those bytes by its 1-based ordinal. Saving, renaming and deleting
 * work on a copy of the entries, write the whole file anew through RewriteLibrary and take the
 * copy over only when the write succeeded. Decoding reports damage by raising a failure, which the
 * frame in ReadLibrarySymbolFromBytes turns into an error code. BuildSymbolBlock and
 * SymbolReader::Read must agree on the order of a block's parts.
 */
#include "schematic/database/library/SymbolLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/files/ChangedOnDisk.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"
#include "suite/dialogs/CommonDialogs.h"

// The one library that saving, renaming and deleting act on. Its header, entries and bytes
// describe the same state of the file, so they have to change together.
SymbolLibrary gOpenSymbolLibrary;

namespace {

// Notes the reason, then leaves the reader by raising a failure. Call it only below an armed
// failure frame; what the reader has built so far must already hang on the symbol or on the
// frame's outer variables to be released.
[[noreturn]] void Damaged(const char* reason) {
  NoteLibraryDamage(reason);
  RaiseFailure(kErrLibraryDamaged);
  std::abort();  // the symbol reader runs inside a failure frame
}

// Turns an error code into a raised failure, so the reader's steps need no error paths of their
// own.
void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

// Copies a length-prefixed name into an 18-byte buffer, cutting it to kMaxSymbolNameLength. The
// buffer is cleared first, so no old bytes remain behind a shorter name and reach the file with
// the entry.
void CopyName(uint8_t* to, const uint8_t* from) {
  int32_t n = std::min<int32_t>(from[0], kMaxSymbolNameLength);
  std::memset(to, 0, 18);
  to[0] = uint8_t(n);
  std::memcpy(to + 1, from + 1, size_t(n));
}

// Reads one symbol block held in memory (a block stream over its bytes).
class SymbolReader {
 public:
  SymbolReader(StreamRef stream, bool swapped, LibrarySymbolRecord* symbol)
      : s_(stream), swapped_(swapped), symbol_(symbol) {}

  // Reads the parts in the order BuildSymbolBlock writes them: elements, styles, texts, pool,
  // model text, model code. Texts come before the pool that holds their strings, so their tokens
  // are checked and their bounds recomputed only at the end.
  void Read(const SymbolBlockHeader& header) {
    for (uint32_t i = 0; i < header.elementCount; ++i) ReadElement();
    ReadStyles();
    std::vector<SheetText*> texts;
    for (uint32_t i = 0; i < header.textCount; ++i) texts.push_back(ReadText());
    if (header.poolLength > 0) ReadPool(header.poolLength);
    symbol_->modelText = ReadModelBlock(header.modelTextLength, "the model text runs past the symbol's block");
    symbol_->modelCode = ReadModelBlock(header.modelCodeLength, "the model code runs past the symbol's block");
    // The mask keeps 13 bits, so the largest result is 4 * 8191 = 32764, which still fits an
    // int16_t.
    symbol_->staticCount = int16_t(4 * (header.staticQuarter & 0x1FFF));
    // Without a pool the used length is just the header size, so a text token of nonzero length is
    // refused as damage.
    int32_t used = symbol_->namePool ? PoolUsed(symbol_->namePool) : kStringPoolHeaderSize;
    for (SheetText* t : texts) {
      CheckToken(t->stored.string, used);
      CheckToken(t->stored.altString, used);
    }
    // ReadText sets this flag on texts whose style's font is not installed. Their stored bounds
    // were measured with another font, so they are measured again here, where the pool is loaded
    // and its tokens are checked; the flag is then cleared.
    for (SheetText* t : texts) {
      uint16_t flags = TextFlagsWord(t);
      if (!(flags & kTextFlagFontReplaced)) continue;
      SetTextFlagsWord(t, uint16_t(flags & ~kTextFlagFontReplaced));
      RecomputeSheetTextBounds(t, symbol_->namePool);
    }
  }

 private:
  int64_t Left() const { return int64_t(GetStreamLength(s_)) - GetStreamPosition(s_); }
  // Checks the count against what is left before reading, so a block cut short is reported as
  // damage with its own reason and not as a plain read error.
  void Take(void* buffer, int64_t count, const char* reason) {
    if (count < 0 || count > Left()) Damaged(reason);
    Check(ReadStreamExactly(s_, buffer, int32_t(count)));
  }
  // An empty token passes whatever its offset. Any other must lie wholly between the pool's header
  // and its used end; the sum is taken in 64 bits so that it cannot overflow.
  static void CheckToken(uint32_t token, int32_t used) {
    int32_t length = PoolTokenLength(token);
    if (length == 0) return;
    int64_t offset = PoolTokenOffset(token);
    if (offset < kStringPoolHeaderSize || offset + length > used) Damaged("a token lies outside the name pool");
  }

  void ReadElement() {
    uint32_t length = 0;
    Take(&length, 4, "an element runs past the symbol's block");
    if (swapped_) SwapLong(&length);
    // This check has to come before the subtractions below: the length is unsigned, and one
    // smaller than the head offset would wrap to a huge size in the resize.
    if (length < uint32_t(kStoredElementHeadSize)) Damaged("an element is shorter than 26 bytes");
    // The stored length counts its own leading field as well, so only the rest is compared with
    // the bytes left and then read.
    if (int64_t(length) - kElementHeadFileOffset > Left()) Damaged("an element runs past the symbol's block");
    scratch_.resize(length - kElementHeadFileOffset);
    Take(scratch_.data(), int64_t(scratch_.size()), "an element runs past the symbol's block");
    const char* damage = nullptr;
    SheetElement* e = ElementFromStoredBlock(scratch_.data(), length, swapped_, &damage);
    if (damage) Damaged(damage);
    if (!e) RaiseFailure(kErrNoMemory);
    // The element joins the symbol before its pin number is checked, so that a failure there still
    // leaves it to DisposeLibrarySymbol.
    AppendSheetElement(e, &symbol_->firstElement, &symbol_->lastElement);
    if (e->head.kind == kElementNode) {
      int16_t pin = SheetElementData(e)[kNodePinNumber];
      if (pin < 1 || pin > kMaxSymbolPinNumber) Damaged("a pin is numbered outside 1 to 128");
    }
  }

  // Reads the style list and splits off its first node, which is the default style, as
  // BuildSymbolBlock writes it. Lack of memory is passed on as such; other errors count as damage
  // to the symbol.
  void ReadStyles() {
    TextStyleList list = nullptr;
    OSErr err = ReadTextStyleList(&list, gApplicationZone, s_);
    if (err == kErrNoMemory) RaiseFailure(err);
    if (err) Damaged("the text styles are damaged");
    // The symbol owns the list from here on, so the failure below for a missing default style does
    // not leak it.
    symbol_->textStyles = list;
    if (swapped_)
      for (void* node = FirstNode(list); node; node = NextNode(list, node))
        InitTextStyleRecord(static_cast<TextStyle*>(node), true);
    symbol_->defaultStyle = static_cast<TextStyle*>(TakeFirstNode(list, false));
    if (!symbol_->defaultStyle) Damaged("the symbol has no default style");
  }

  // Links the new text into the symbol before filling it, so a failure halfway leaves it to
  // DisposeLibrarySymbol. The styles must have been read already, since the stored style number is
  // resolved to a pointer here.
  SheetText* ReadText() {
    SheetText* t = NewSheetText(&symbol_->firstText, &symbol_->lastText);
    if (!t) RaiseFailure(kErrNoMemory);
    Take(&t->stored, sizeof t->stored, "a text runs past the symbol's block");
    if (swapped_) SwapByTemplate(&t->stored, kStoredTextTemplate);
    // An unknown number must not leave the text without a style.
    t->style = FindTextStyleByNumber(symbol_->textStyles, int32_t(t->stored.styleNumber));
    if (!t->style) Damaged("a text names a style that the symbol does not have");
    if (TextStyleFlag(t->style, kStyleNotInstalled))
      SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagFontReplaced));
    return t;
  }

  // Returns a handle the caller stores in the symbol, or 0 for a length of zero. Until it returns
  // nobody else knows the handle, so a failed read disposes of it before raising.
  Handle ReadModelBlock(uint16_t length, const char* reason) {
    if (length == 0) return 0;
    if (length > Left()) Damaged(reason);
    Handle block = NewHandle(length);
    if (!block) RaiseFailure(kErrNoMemory);
    OSErr err = ReadStreamExactly(s_, HandleData(block), length);
    if (err) {
      DisposeHandle(block);
      RaiseFailure(err);
    }
    return block;
  }

  void ReadPool(uint16_t length) {
    if (length > Left()) Damaged("the name pool runs past the symbol's block");
    Handle pool = NewHandle(length);
    if (!pool) RaiseFailure(kErrNoMemory);
    // Handed to the symbol before it is filled, so that the read and the checks below may raise
    // without leaking it.
    symbol_->namePool = pool;
    Check(ReadStreamExactly(s_, HandleData(pool), length));
    // The header must be in native order before CheckStringPool looks at it.
    if (swapped_) SwapStringPoolHeader(HandleData(pool), length);
    if (CheckStringPool(pool) != noErr) Damaged("the name pool is damaged");
  }

  StreamRef s_;
  bool swapped_;
  LibrarySymbolRecord* symbol_;
  // Kept as a member so that one buffer serves all the elements of the block.
  std::vector<uint8_t> scratch_;
};

// Opens the file of the library read-only as a stream.
OSErr OpenLibraryStream(const FSSpec* spec, StreamRef* stream) { return OpenFileStream(spec, fsRdPerm, stream); }

// Strips the entries to the part the file holds. The ordinal is not stored:
// ReadSymbolLibraryDirectory derives it from the entry's position.
std::vector<StoredLibraryEntry> StoredEntries(const std::vector<SymbolLibraryEntry>& entries) {
  std::vector<StoredLibraryEntry> out;
  out.reserve(entries.size());
  for (const SymbolLibraryEntry& e : entries) out.push_back(e.stored);
  return out;
}

// Ordinals are positions counted from 1, so they have to be set again after an entry is removed.
void Renumber(std::vector<SymbolLibraryEntry>* entries) {
  for (size_t i = 0; i < entries->size(); ++i) (*entries)[i].ordinal = uint16_t(i + 1);
}

// Writes the library anew: its bytes up to the append offset, the block
// (when given) appended, then header and directory; commits. *offset is where
// the block went.
OSErr RewriteLibrary(SymbolLibrary* library, const std::vector<SymbolLibraryEntry>& entries,
                     const std::vector<uint8_t>* block, int32_t* offset) {
  // Asks before anything is written; a refusal comes back as kErrCancelled with the library
  // untouched.
  if (OSErr asked = MayRewriteLibrary(*library)) return asked;
  LibraryWriter writer;
  OSErr err = BeginLibraryRewrite(*library, true, &writer);
  if (err) return err;
  if (block) {
    err = AppendLibraryBlock(&writer, block->data(), int32_t(block->size()), offset);
    if (err) {
      AbandonLibraryWrite(&writer);
      return err;
    }
  }
  // The directory goes out after the block, so the entries passed in must already hold the new
  // block's offset.
  std::vector<StoredLibraryEntry> stored = StoredEntries(entries);
  err = FinishLibraryWrite(&writer, stored.data(), int32_t(stored.size()));
  if (err) return err;
  // Only after a finished write does the library in memory take over the new header and bytes. The
  // entries are left to the caller.
  TakeLibraryWrite(library, &writer);
  return noErr;
}

// A write into the open library failed: its name and why.
void ReportLibraryFailure(OSErr err) {
  const FSSpec& file = gOpenSymbolLibrary.spec;
  if (err == kErrNotSymbolLibrary)
    ShowInfoMessage(FileErrorText(err, FSSpecPath(file), "written", kNotSymbolLibraryMessage));
  else if (err == kErrNoRoomForSymbol || err == kErrDiskFull)
    ShowInfoMessage(FileErrorText(err, FSSpecPath(file), "written", kNoRoomForSymbolMessage));
  else
    ReportSchematicFileError(err, file, "written");
}

}  // namespace

// Compares the file with the header held in memory: it must still be a symbol library, carry the
// same creation time and reach at least to the held end offset. A longer file passes. Errors of
// the probe itself are returned as they are.
OSErr CheckLibraryUnchanged(StreamRef stream, const SymbolLibrary& library) {
  bool ok = false;
  PlbHeader onDisk{};
  OSErr err = ProbeLibraryFile(stream, kSymbolLibraryType, &ok, &onDisk);
  if (!err && (!ok || onDisk.creationTime != library.header.creationTime ||
               int64_t(library.header.endOffset) > GetStreamLength(stream))) {
    NoteLibraryDamage("the library file changed since it was opened");
    err = kErrLibraryDamaged;
  }
  return err;
}

OSErr MayRewriteLibrary(const SymbolLibrary& library) {
  return MayReplaceChangedFile(library.spec, library.identity, "the library as this program holds it") ? noErr
                                                                                                       : kErrCancelled;
}

// To be called after each write of this program's own; otherwise the next MayRewriteLibrary would
// compare the file with its identity before that write.
void RememberLibraryFile(SymbolLibrary* library) { library->identity = CurrentFileIdentity(library->spec); }

// Gives a stream over the library's bytes: a block stream over a copy of the bytes held in memory,
// or the file itself when none are held. On failure the stream is null and nothing is left open.
// Close it with CloseLibraryBytes, which knows both kinds.
OSErr OpenLibraryBytes(const SymbolLibrary& library, StreamRef* stream) {
  *stream = nullptr;
  if (library.bytes.empty()) {
    OSErr err = OpenLibraryStream(&library.spec, stream);
    if (!err) err = CheckLibraryUnchanged(*stream, library);
    if (err && *stream) {
      CloseFileStream(*stream, false);
      *stream = nullptr;
    }
    return err;
  }
  // The handle's size is passed as an int32_t, so a larger library is refused before the cast.
  if (library.bytes.size() > size_t(INT32_MAX)) return kErrNoMemory;
  Handle copy = NewHandle(int32_t(library.bytes.size()));
  if (!copy) return kErrNoMemory;
  std::memcpy(HandleData(copy), library.bytes.data(), library.bytes.size());
  OSErr err = OpenStream(kStreamBlock, int32_t(copy), stream);
  if (err) {
    DisposeHandle(copy);
    *stream = nullptr;
  }
  return err;
}

// Counterpart of OpenLibraryBytes; null is accepted. A block stream does not own its handle here,
// so the copy is disposed of separately.
void CloseLibraryBytes(StreamRef stream) {
  if (!stream) return;
  if (stream->kind != kStreamBlock) {
    CloseFileStream(stream, false);
    return;
  }
  // Taken out first, because the stream must not be read once it is closed.
  const Handle copy = Handle(stream->reference);
  CloseStream(stream);
  DisposeHandle(copy);
}

// Starts a new file, with the old bytes up to the end offset copied in when keepBlocks is set. The
// source is needed only during this call and is closed whether or not it succeeded.
OSErr BeginLibraryRewrite(const SymbolLibrary& library, bool keepBlocks, LibraryWriter* writer) {
  StreamRef source = nullptr;
  OSErr err = OpenLibraryBytes(library, &source);
  if (err) return err;
  // A library held in memory needs the new file's bytes as well; TakeLibraryWrite moves them over.
  writer->keepCopy = !library.bytes.empty();
  err = BeginLibraryWrite(kSymbolLibraryLayout, &library.spec, library.header, keepBlocks ? source : nullptr,
                          keepBlocks ? int32_t(library.header.endOffset) : 0, writer);
  CloseLibraryBytes(source);
  return err;
}

// Call only after FinishLibraryWrite succeeded. It replaces the header and, for a library held in
// memory, the bytes, then remembers the file's new identity.
void TakeLibraryWrite(SymbolLibrary* library, LibraryWriter* writer) {
  library->header = writer->header;
  if (writer->keepCopy) library->bytes = std::move(writer->copy);
  writer->copy.clear();
  RememberLibraryFile(library);
}

// Frees all that the symbol owns and zeroes the record, so a second call does nothing. The record
// must be zeroed or hold a symbol before the first call, as each pointer that is not null is
// freed.
void DisposeLibrarySymbol(LibrarySymbolRecord* symbol) {
  DisposeSheetElementList(symbol->firstElement);
  DisposeTextList(symbol->firstText);
  if (symbol->textStyles) DisposeTextStyleList(symbol->textStyles);
  if (symbol->defaultStyle) DisposeTextStyle(symbol->defaultStyle);
  if (symbol->namePool) DisposeStringPool(symbol->namePool);
  if (symbol->modelText) DisposeHandle(symbol->modelText);
  if (symbol->modelCode) DisposeHandle(symbol->modelCode);
  std::memset(symbol, 0, sizeof *symbol);
}

bool SymbolHasElements(const LibrarySymbolRecord* symbol) { return symbol->firstElement != nullptr; }

// ---- Reading ----------------------------------------------------------------------------------

OSErr IsSymbolLibrary(StreamRef stream, bool* ok) {
  PlbHeader header{};
  bool recognised = false;
  OSErr err = ProbeLibraryFile(stream, kSymbolLibraryType, &recognised, &header);
  *ok = !err && recognised && header.version == kSymbolLibraryVersion;
  return err;
}

// Reads the header and directory into native byte order and numbers the entries from 1. The file
// must be exactly as long as the header says. After an error the list is empty, so the caller
// never sees half a directory.
OSErr ReadSymbolLibraryDirectory(StreamRef stream, PlbHeader* header, std::vector<SymbolLibraryEntry>* entries) {
  entries->clear();
  bool ok = false;
  OSErr err = IsSymbolLibrary(stream, &ok);
  if (err) return err;
  if (!ok) return kErrNotSymbolLibrary;
  bool bigEndian = false;
  err = ReadPlbHeader(stream, header, &bigEndian);
  if (err) return err;
  int64_t length = GetStreamLength(stream);
  // Checked before the count sizes the buffer below.
  if (header->symbolCount > kMaxLibrarySymbols) {
    NoteLibraryDamage("the header counts more than 255 symbols");
    return kErrLibraryDamaged;
  }
  // The blocks end where the header says; a shorter or longer file is not
  // the one the header describes.
  if (header->endOffset < uint32_t(kSymbolBlocksOffset) || int64_t(header->endOffset) != length) {
    NoteLibraryDamage("the header's file length differs from the file's");
    return kErrLibraryDamaged;
  }
  std::vector<StoredLibraryEntry> stored(header->symbolCount);
  err = SetStreamPosition(stream, kSymbolDirectoryOffset);
  if (!err && !stored.empty())
    err = ReadStreamExactly(stream, stored.data(), int32_t(stored.size() * sizeof(StoredLibraryEntry)));
  if (err) return err;
  for (size_t i = 0; i < stored.size(); ++i) {
    StoredLibraryEntry& e = stored[i];
    if (bigEndian) SwapByTemplate(&e, kLibraryEntryTemplate);
    // Cut here because the length byte decides how many characters later code takes from the fixed
    // name field.
    if (e.name[0] > kMaxSymbolNameLength) e.name[0] = uint8_t(kMaxSymbolNameLength);
    // Offset 0 marks an entry without a block and passes; it later reads as a symbol with a name
    // and no elements. Any other offset must leave room for at least a whole block header.
    if (e.blockOffset != 0 && (e.blockOffset < uint32_t(kSymbolBlocksOffset) ||
                               int64_t(e.blockOffset) + int64_t(sizeof(SymbolBlockHeader)) > length)) {
      NoteLibraryDamage("an entry's block lies outside the symbol blocks");
      entries->clear();
      return kErrLibraryDamaged;
    }
    entries->push_back({e, uint16_t(i + 1)});
  }
  return noErr;
}

// Reads the directory and, when bytes is given, the whole file through the same open stream, so
// that both come from one opening. If the bytes cannot be had, the vector is left empty and the
// error returned.
OSErr ReadSymbolLibraryFile(const FSSpec* spec, PlbHeader* header, std::vector<SymbolLibraryEntry>* entries,
                            std::vector<uint8_t>* bytes) {
  StreamRef stream = nullptr;
  OSErr err = OpenLibraryStream(spec, &stream);
  if (err) return err;
  err = ReadSymbolLibraryDirectory(stream, header, entries);
  // The directory reader found the file exactly as long as its header says.
  if (!err && bytes) {
    // An allocation failure becomes an error code here, so the stream below is still closed.
    try {
      bytes->resize(size_t(GetStreamLength(stream)));
    } catch (const std::bad_alloc&) {
      err = kErrNoMemory;
    }
    if (!err) err = SetStreamPosition(stream, 0);
    if (!err) err = ReadStreamExactly(stream, bytes->data(), int32_t(bytes->size()));
    if (err) bytes->clear();
  }
  CloseFileStream(stream, false);
  return err;
}

namespace {

// Reads count bytes of the library's file from offset on (within its length).
using LibraryByteReader = std::function<OSErr(int64_t offset, void* buffer, int32_t count)>;

// The entry's symbol from the library's bytes, fileLength of them, read through read.
OSErr ReadLibrarySymbolFromBytes(int64_t fileLength, const LibraryByteReader& read, const StoredLibraryEntry& entry,
                                 LibrarySymbolRecord* symbol) {
  // Clears what the record held before, so it must come before the name is copied in: disposing
  // zeroes the name too.
  DisposeLibrarySymbol(symbol);
  CopyName(symbol->name, entry.name);
  symbol->graphicBounds = symbol->elementBounds = symbol->fullBounds = Rect{0, 0, 0, 0};
  if (entry.blockOffset == 0) return noErr;
  // Byte order is a property of each entry, not of the file. Saving a symbol marks its entry
  // little-endian while its neighbours keep theirs, so one library may hold blocks of both orders.
  const bool swapped = !(entry.flags & kEntryLittleEndian);
  // The block and its stream are declared outside the frame so that they can be released below
  // when the reader raises a failure halfway.
  Handle block = 0;
  StreamRef blockStream = nullptr;
  OSErr err = ArmFailureFrame([&] {
    SymbolBlockHeader header{};
    if (int64_t(entry.blockOffset) + int64_t(sizeof header) > fileLength)
      Damaged("the symbol's block lies outside the file");
    Check(read(entry.blockOffset, &header, sizeof header));
    if (swapped) SwapByTemplate(&header, kSymbolHeaderTemplate);
    // The block length includes the header. A smaller value would make the body size below wrap,
    // and a larger one than the file allows would read past its end.
    if (header.blockLength < sizeof header || int64_t(entry.blockOffset) + header.blockLength > fileLength)
      Damaged("the symbol's block length disagrees with the file");
    int32_t body = int32_t(header.blockLength - sizeof header);
    block = NewHandle(body);
    if (!block) RaiseFailure(kErrNoMemory);
    if (body) Check(read(int64_t(entry.blockOffset) + int64_t(sizeof header), HandleData(block), body));
    Check(OpenStream(kStreamBlock, int32_t(block), &blockStream));
    SetStreamSwapped(blockStream, swapped);
    SymbolReader(blockStream, swapped, symbol).Read(header);
    symbol->classId = header.classId;
    symbol->pinNumbering = int16_t(header.pinNumbering);
    std::memcpy(symbol->componentFlags, header.componentFlags, 2);
    symbol->grid = int16_t(header.grid);
    // Comes last, since the bounds depend on the elements and texts just read.
    ComputeSymbolBounds(symbol);
  });
  // The stream reads from the handle, so it is closed before the handle goes.
  if (blockStream) CloseStream(blockStream);
  if (block) DisposeHandle(block);
  if (err) {
    // A symbol that did not read whole is never placed: only its name stays.
    uint8_t name[18];
    // Disposing zeroes the whole record, so the name is carried across it in a local copy.
    std::memcpy(name, symbol->name, sizeof name);
    DisposeLibrarySymbol(symbol);
    std::memcpy(symbol->name, name, sizeof name);
  }
  return err;
}

}  // namespace

OSErr ReadLibrarySymbolFromStream(StreamRef stream, const StoredLibraryEntry& entry, LibrarySymbolRecord* symbol) {
  return ReadLibrarySymbolFromBytes(
      GetStreamLength(stream),
      [stream](int64_t offset, void* buffer, int32_t count) {
        OSErr err = SetStreamPosition(stream, int32_t(offset));
        return err ? err : ReadStreamExactly(stream, buffer, count);
      },
      entry, symbol);
}

// Takes ordinals from 1 to the number of entries; others give kErrInvalidParameter and leave the
// symbol as it was. The bytes held in memory are used when there are any, so a symbol stays
// readable even if the file has changed since.
OSErr ReadLibrarySymbol(const SymbolLibrary& library, int16_t ordinal, LibrarySymbolRecord* symbol) {
  if (!library.open || ordinal < 1 || size_t(ordinal) > library.entries.size()) return kErrInvalidParameter;
  const StoredLibraryEntry& entry = library.entries[size_t(ordinal - 1)].stored;
  if (!library.bytes.empty()) {
    const std::vector<uint8_t>& bytes = library.bytes;
    return ReadLibrarySymbolFromBytes(
        int64_t(bytes.size()),
        [&bytes](int64_t offset, void* buffer, int32_t count) {
          // The reader works on plain memory, so this range check stands in for the end-of-file
          // error a stream would give.
          if (offset < 0 || count < 0 || offset + count > int64_t(bytes.size())) return OSErr(kErrEndOfFile);
          std::memcpy(buffer, bytes.data() + offset, size_t(count));
          return OSErr(noErr);
        },
        entry, symbol);
  }
  StreamRef stream = nullptr;
  OSErr err = OpenLibraryStream(&library.spec, &stream);
  if (err) return err;
  err = ReadLibrarySymbolFromStream(stream, entry, symbol);
  CloseFileStream(stream, false);
  return err;
}

// ---- The open library ---------------------------------------------------------------------------

OSErr CreateSymbolLibraryFile(const FSSpec* spec, PlbHeader* header) {
  return CreateEmptyLibraryFile(kSymbolLibraryLayout, spec, nullptr, header);
}

// If the path is that of the open library, that library is closed first: its held header, entries
// and bytes would no longer describe the newly written file.
OSErr NewSymbolLibrary(const FSSpec* spec) {
  if (gOpenSymbolLibrary.open && FSSpecPath(gOpenSymbolLibrary.spec) == FSSpecPath(*spec)) CloseSymbolLibrary();
  return CreateSymbolLibraryFile(spec, nullptr);
}

// The file name without its extension, whatever the case: "Analog.slb" gives "Analog". A name with
// another extension is kept whole.
std::string SymbolLibraryName(const FSSpec& spec) {
  std::string name(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  if (EndsWithNoCase(name, ".SLB")) name.resize(name.size() - 4);
  return name;
}

// Opening the library that is already open does nothing and keeps its current symbol. A file of
// the wrong kind is reported here and returned as kErrCancelled; other errors are left to the
// caller to report.
OSErr OpenSymbolLibrary(const FSSpec* spec) {
  if (gOpenSymbolLibrary.open && FSSpecPath(gOpenSymbolLibrary.spec) == FSSpecPath(*spec)) return noErr;
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  std::vector<uint8_t> bytes;
  // Taken before the file is read, so a change made during the reading shows up as a difference at
  // the next rewrite.
  const FileIdentity identity = CurrentFileIdentity(*spec);
  OSErr err = ReadSymbolLibraryFile(spec, &header, &entries, &bytes);
  if (err == kErrNotSymbolLibrary) {
    ShowInfoMessage(FileErrorText(err, FSSpecPath(*spec), "opened", kNotSymbolLibraryMessage));
    return kErrCancelled;
  }
  if (err) return err;
  // Only now, with the new library read whole, is the old one given up; a failed opening leaves it
  // open.
  CloseSymbolLibrary();
  SymbolLibrary& lib = gOpenSymbolLibrary;
  lib.open = true;
  lib.header = header;
  lib.spec = *spec;
  lib.identity = identity;
  lib.bytes = std::move(bytes);
  lib.name = SymbolLibraryName(*spec);
  lib.entries = std::move(entries);
  lib.currentOrdinal = lib.entries.empty() ? 0 : 1;
  return noErr;
}

void CloseSymbolLibrary() { gOpenSymbolLibrary = SymbolLibrary{}; }

// Writes the directory anew and keeps the blocks as they are. A block that no entry points at any
// longer therefore stays in the file. The library's entries change only when the write succeeded.
OSErr WriteLibraryDirectory(SymbolLibrary* library, const std::vector<SymbolLibraryEntry>& entries) {
  if (!library->open) return kErrInvalidParameter;
  std::vector<SymbolLibraryEntry> renumbered = entries;
  Renumber(&renumbered);
  OSErr err = RewriteLibrary(library, renumbered, nullptr, nullptr);
  if (!err) library->entries = std::move(renumbered);
  return err;
}

// ---- Saving -----------------------------------------------------------------------------------

Point SymbolOrigin(const LibrarySymbolRecord* symbol, Point storedOrigin) {
  // A stored origin is used unless its h is -32767, which marks it as not set. Otherwise the
  // origin is the pin nearest the top-left corner of all elements, or that corner when there are
  // no pins. With the corner at (0, 0), a pin at h 3, v 4 (distance 5) wins over one at h 10, v 0.
  if (storedOrigin.h != -32767) return storedOrigin;
  Rect all = kEmptySheetRect;
  for (const SheetElement* e = symbol->firstElement; e; e = e->next) {
    Point a = e->head.points[0], b = e->head.points[1];
    Rect r = {int16_t(std::min(a.v, b.v)), int16_t(std::min(a.h, b.h)), int16_t(std::max(a.v, b.v)),
              int16_t(std::max(a.h, b.h))};
    // A horizontal or vertical line has no height or width of its own, so it is given one unit.
    if (r.bottom == r.top) ++r.bottom;
    if (r.right == r.left) ++r.right;
    all.top = std::min(all.top, r.top);
    all.left = std::min(all.left, r.left);
    all.bottom = std::max(all.bottom, r.bottom);
    all.right = std::max(all.right, r.right);
  }
  if (!symbol->firstElement) return Point{0, 0};
  Point corner = {all.top, all.left};
  int32_t best = 32000;
  Point origin = corner;
  for (const SheetElement* e = symbol->firstElement; e; e = e->next) {
    if (e->head.kind != kElementNode) continue;
    double dx = e->head.points[0].h - corner.h, dy = e->head.points[0].v - corner.v;
    int32_t d = int32_t(std::floor(std::sqrt(dx * dx + dy * dy) + 0.5));
    // Distances are rounded to whole units and compared strictly, so of two pins equally near the
    // one earlier in the list is taken.
    if (d < best) {
      best = d;
      origin = e->head.points[0];
    }
  }
  return origin;
}

// Builds the block in native byte order with all coordinates relative to the origin; the symbol is
// not changed. Space for the header is reserved first and filled at the end, when counts and
// lengths are known. On error the output is incomplete and must not be used.
OSErr BuildSymbolBlock(const LibrarySymbolRecord* symbol, Point origin, std::vector<uint8_t>* out) {
  out->assign(sizeof(SymbolBlockHeader), 0);
  // Moves the origin to (0, 0): an origin at h 40, v 24 gives an offset of h -40, v -24.
  Point offset = {int16_t(-origin.v), int16_t(-origin.h)};
  SymbolBlockHeader header{};
  for (const SheetElement* e = symbol->firstElement; e; e = e->next) {
    // The move is done on a copy, so the symbol being edited keeps its coordinates.
    SheetElement* copy = CopySheetElement(e, nullptr, nullptr);
    if (!copy) return kErrNoMemory;
    OffsetSheetElement(copy, offset);
    uint32_t size = uint32_t(StoredElementSize(copy));
    size_t at = out->size();
    out->resize(at + size);
    std::memcpy(out->data() + at, &size, 4);
    std::memcpy(out->data() + at + 4, &copy->head, sizeof copy->head);
    std::memcpy(out->data() + at + 4 + sizeof copy->head, SheetElementData(copy), size_t(copy->head.dataWords) * 2);
    DisposeSheetElement(copy);
    ++header.elementCount;
  }
  // The styles: the default style, then the list, through a block stream.
  Handle styles = NewHandle(0);
  StreamRef stream = nullptr;
  OSErr err = styles ? OpenStream(kStreamBlock, int32_t(styles), &stream) : kErrNoMemory;
  TextStyleList list = nullptr;
  if (!err) {
    list = NewTextStyleList(gApplicationZone);
    if (!list) err = kErrNoMemory;
  }
  int32_t styleCount = 0;
  // The default style has to be the first node, because SymbolReader::ReadStyles takes the first
  // one off as the default. Without one a fresh default is written, so the block can be read back.
  if (!err) {
    TextStyle* first =
        symbol->defaultStyle ? NewTextStyle(gApplicationZone, symbol->defaultStyle) : NewDefaultTextStyle();
    if (!first)
      err = kErrNoMemory;
    else
      AppendNode(list, first), ++styleCount;
    for (void* node = FirstNode(symbol->textStyles); !err && node; node = NextNode(symbol->textStyles, node)) {
      TextStyle* copy = NewTextStyle(gApplicationZone, static_cast<TextStyle*>(node));
      if (!copy) {
        err = kErrNoMemory;
      } else {
        // The texts name their style by this number.
        copy->value = static_cast<TextStyle*>(node)->value;
        AppendNode(list, copy), ++styleCount;
      }
    }
  }
  if (!err) err = WriteTextStyleList(list, stream);
  if (!err) {
    int32_t n = GetStreamLength(stream);
    out->insert(out->end(), HandleData(styles), HandleData(styles) + n);
  }
  if (stream) CloseStream(stream);
  if (list) DisposeTextStyleList(list);
  if (styles) DisposeHandle(styles);
  if (err) return err;
  header.styleCount = uint16_t(styleCount);
  for (const SheetText* t = symbol->firstText; t; t = t->next) {
    StoredSheetText stored = t->stored;
    OffsetRect(&stored.bounds, offset.h, offset.v);
    // The pointer means nothing in a file, so the style's current number is stored. The styles
    // must be numbered before this function is called.
    stored.styleNumber = t->style ? uint32_t(t->style->value) : 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&stored);
    out->insert(out->end(), bytes, bytes + sizeof stored);
    ++header.textCount;
  }
  if (symbol->namePool) {
    int32_t used = PoolUsed(symbol->namePool);
    // The header holds the pool's length in 16 bits; the model blocks below have the same limit.
    if (used > 0xFFFF) return kErrSymbolTooMuchText;
    size_t at = out->size();
    out->insert(out->end(), HandleData(symbol->namePool), HandleData(symbol->namePool) + used);
    // Stored as long as it is used: the block read back is the whole pool.
    StringPoolHeader ph;
    std::memcpy(&ph, out->data() + at, sizeof ph);
    ph.capacity = used;
    std::memcpy(out->data() + at, &ph, sizeof ph);
    header.poolLength = uint16_t(used);
  }
  const Handle models[2] = {symbol->modelText, symbol->modelCode};
  uint16_t* lengths[2] = {&header.modelTextLength, &header.modelCodeLength};
  for (int i = 0; i < 2; ++i) {
    const int32_t length = models[i] ? GetHandleSize(models[i]) : 0;
    if (length > 0xFFFF) return kErrSymbolTooMuchText;
    if (length > 0) out->insert(out->end(), HandleData(models[i]), HandleData(models[i]) + length);
    *lengths[i] = uint16_t(length);
  }
  // Stored in units of four and rounded down: 10 is stored as 2 and reads back as 8. The clamp
  // keeps the quarter within the 13 bits the reader takes, as 32767 / 4 = 8191.
  header.staticQuarter = uint16_t(std::clamp<int32_t>(symbol->staticCount, 0, INT16_MAX) / 4);
  header.blockLength = uint32_t(out->size());
  header.classId = symbol->classId;
  header.pinNumbering = uint16_t(symbol->pinNumbering);
  std::memcpy(header.componentFlags, symbol->componentFlags, 2);
  header.grid = uint16_t(symbol->grid);
  std::memcpy(out->data(), &header, sizeof header);
  return noErr;
}

// Saves into the open library, either over the symbol's entry or as a new one. Checks and tidying
// come first, then the name, the entry, the block and the rewrite. The tidying changes the symbol
// itself, and this remains so when the user then cancels or the write fails; the library's entries
// and the save state change only on success.
OSErr SaveLibrarySymbol(LibrarySymbolRecord* symbol, SymbolSaveState* state, const unsigned char* newName) {
  SymbolLibrary& lib = gOpenSymbolLibrary;
  if (!lib.open) return kErrInvalidParameter;
  bool graphic = false, pins = false;
  // NODE elements are pins, all others count as graphics. A symbol of pins alone is refused below.
  for (const SheetElement* e = symbol->firstElement; e; e = e->next)
    (e->head.kind == kElementNode ? pins : graphic) = true;
  if (!graphic) {
    ShowInfoMessage(kSymbolNoGraphicsMessage);
    return kErrSymbolNoGraphics;
  }
  if (pins)
    symbol->componentFlags[0] &= uint8_t(~kComponentPlainGraphic);
  else
    symbol->componentFlags[0] |= kComponentPlainGraphic;
  OSErr err = RenumberSymbolPins(symbol->firstElement, symbol->firstText, symbol->namePool, 0,
                                 symbol->pinNumbering != 0, nullptr);
  // Compacted before the size check below, so that the limit applies to the pool as it will be
  // stored.
  if (!err && symbol->namePool) err = CompactNamePool(&symbol->namePool, &symbol->firstText, &symbol->lastText);
  if (err) {
    ReportLibraryFailure(err);
    return err;
  }
  // Unused styles go first and the rest are numbered after, so the numbers BuildSymbolBlock writes
  // into the texts match the styles it writes.
  if (symbol->textStyles) {
    PurgeUnusedTextStyles(symbol->textStyles, symbol->firstText);
    NumberTextStyles(symbol->textStyles);
  }
  if (symbol->namePool && PoolUsed(symbol->namePool) - kStringPoolHeaderSize > kMaxSymbolPoolText) {
    ShowInfoMessage(kSymbolTooMuchTextMessage);
    return kErrSymbolTooMuchText;
  }
  uint8_t asked[18];
  if (state->saveAs && !newName) {
    CopyName(asked, symbol->name);
    if (!state->askName || !state->askName(asked)) return kErrCancelled;
    newName = asked;
  }
  uint8_t name[18];
  CopyName(name, newName ? newName : symbol->name);
  // Ordinal 0 stands for a new entry. A new name always leads to one, so saving under another name
  // leaves the old entry alone.
  int16_t ordinal = newName ? 0 : state->entryOrdinal;
  // The stamp tells which library the ordinal belongs to. If another one is open now, the number
  // would point at an unrelated symbol, so a new entry is made.
  if (state->libraryStamp != lib.header.creationTime) ordinal = 0;
  if (ordinal < 0 || size_t(ordinal) > lib.entries.size()) ordinal = 0;
  std::vector<SymbolLibraryEntry> entries = lib.entries;
  if (ordinal == 0) {
    if (entries.size() >= size_t(kMaxLibrarySymbols)) {
      ShowInfoMessage(kLibraryFullMessage);
      return kErrLibraryFull;
    }
    SymbolLibraryEntry fresh{};
    entries.push_back(fresh);
    ordinal = int16_t(entries.size());
    entries.back().ordinal = uint16_t(ordinal);
    std::memcpy(entries.back().stored.name, name, sizeof name);
  }
  std::vector<uint8_t> block;
  err = BuildSymbolBlock(symbol, SymbolOrigin(symbol, state->storedOrigin), &block);
  if (err == kErrSymbolTooMuchText) {
    ShowInfoMessage(kSymbolTooMuchTextMessage);
    return err;
  }
  // The entry points at the block only in the directory written with it.
  StoredLibraryEntry& entry = entries[size_t(ordinal - 1)].stored;
  entry.classId = symbol->classId;
  entry.flags = uint8_t((entry.flags | kEntryLittleEndian) & ~kEntryUpdateMark);
  // The rewrite keeps the bytes up to this end offset and appends the block after them. A replaced
  // symbol's earlier block is thus left in the file, with no entry pointing at it.
  entry.blockOffset = lib.header.endOffset;
  int32_t offset = 0;
  if (!err) err = RewriteLibrary(&lib, entries, &block, &offset);
  if (err) {
    ReportLibraryFailure(err);
    return err == kErrDiskFull ? kErrNoRoomForSymbol : err;
  }
  entry.blockOffset = uint32_t(offset);
  lib.entries = std::move(entries);
  std::memcpy(symbol->name, name, sizeof name);
  // Ties the symbol to its entry, so the next plain save replaces it. The stamp is read from the
  // header after the rewrite has replaced it.
  state->entryOrdinal = ordinal;
  state->libraryStamp = lib.header.creationTime;
  state->modified = false;
  state->saveAs = false;
  lib.currentOrdinal = ordinal;
  return noErr;
}

// Renames the current symbol in the directory only; its block is not touched. The name is cut to
// the maximum length by CopyName. On failure the entries keep the old name.
OSErr RenameLibrarySymbol(const unsigned char* newName) {
  SymbolLibrary& lib = gOpenSymbolLibrary;
  if (!lib.open || lib.currentOrdinal < 1 || size_t(lib.currentOrdinal) > lib.entries.size())
    return kErrInvalidParameter;
  std::vector<SymbolLibraryEntry> entries = lib.entries;
  CopyName(entries[size_t(lib.currentOrdinal - 1)].stored.name, newName);
  OSErr err = WriteLibraryDirectory(&lib, entries);
  if (err) ReportLibraryFailure(err);
  return err;
}

OSErr DeleteLibrarySymbol() {
  SymbolLibrary& lib = gOpenSymbolLibrary;
  if (!lib.open || lib.currentOrdinal < 1 || size_t(lib.currentOrdinal) > lib.entries.size())
    return kErrInvalidParameter;
  std::vector<SymbolLibraryEntry> entries = lib.entries;
  int16_t ordinal = lib.currentOrdinal;
  entries.erase(entries.begin() + (ordinal - 1));
  OSErr err = WriteLibraryDirectory(&lib, entries);
  if (err) {
    ReportLibraryFailure(err);
    return err;
  }
  // The ordinal stays, so the next symbol becomes current: after deleting 2 of 5 it is 2. Deleting
  // the last, 5 of 5, gives 4, and deleting the only one gives 0, meaning none.
  lib.currentOrdinal = int16_t(std::min<size_t>(size_t(ordinal), lib.entries.size()));
  return noErr;
}

// ---- Pins ----------------------------------------------------------------------------------------

OSErr RenumberSymbolPins(SheetElement* elements, SheetText* texts, StringPool pool, int16_t owner, bool usePinTexts,
                         uint8_t* pinSet) {
  // The pins are counted before anything is changed, so a symbol with more than 128 is refused
  // with its numbers, texts and pinSet untouched.
  int32_t count = 0;
  for (SheetElement* e = elements; e; e = e->next)
    if (e->head.kind == kElementNode) ++count;
  if (count > kMaxSymbolPinNumber) return kErrInvalidParameter;
  // Pin-number texts and node labels of the owner follow their NODE; only a
  // pin-number text (free-text flag set) gives a number.
  auto isPinText = [&](const SheetText* t) { return t->stored.ownerId == owner; };
  auto isNumberText = [&](const SheetText* t) { return (TextFlagsWord(t) & kTextFlagFree) != 0; };
  // Mark the old numbers: n becomes -n - 100 on the NODE and its texts.
  for (SheetElement* e = elements; e; e = e->next)
    if (e->head.kind == kElementNode) {
      // Old numbers 1 to 128 become -101 to -228, which no new number can equal. Without this, a
      // pin changed from 1 to 2 would have its texts taken for those of the old pin 2 and numbered
      // again.
      int16_t& n = SheetElementData(e)[kNodePinNumber];
      n = int16_t(-n - 100);
    }
  for (SheetText* t = texts; t; t = t->next)
    if (isPinText(t) && t->stored.textKind > 0) SetSheetTextKind(t, int16_t(-t->stored.textKind - 100));
  bool used[kMaxSymbolPinNumber + 1] = {};
  for (SheetElement* e = elements; e; e = e->next) {
    if (e->head.kind != kElementNode) continue;
    int16_t marked = SheetElementData(e)[kNodePinNumber];
    int32_t number = 0;
    // Takes the first of the pin's number texts that gives a free number from 1 to 128. Pins are
    // served in list order, so if two carry the text "5", the earlier gets 5 and the later falls
    // through to the lowest free number.
    if (usePinTexts) {
      for (SheetText* t = texts; t && !number; t = t->next) {
        if (!isPinText(t) || !isNumberText(t) || t->stored.textKind != marked) continue;
        char buffer[256];
        GetPoolCString(t->stored.string, pool, buffer, sizeof buffer);
        std::string s(buffer);
        s.erase(0, s.find_first_not_of(' '));
        s.erase(s.find_last_not_of(' ') + 1);
        // At most three digits and nothing else, so the conversion cannot throw. "007" gives 7;
        // "A1" and an empty text give no number.
        if (!s.empty() && s.size() <= 3 && s.find_first_not_of("0123456789") == std::string::npos) {
          int32_t n = std::stoi(s);
          if (n >= 1 && n <= kMaxSymbolPinNumber && !used[n]) number = n;
        }
      }
    }
    // Falls back to the lowest free number. One is always found, since there are at most 128 pins
    // and each takes one number.
    if (!number)
      for (int32_t n = 1; n <= kMaxSymbolPinNumber && !number; ++n)
        if (!used[n]) number = n;
    used[number] = true;
    SheetElementData(e)[kNodePinNumber] = int16_t(number);
    // All texts of the pin follow it, labels included, not only the one that gave the number. If
    // two pins had the same old number, the first takes the texts of both.
    for (SheetText* t = texts; t; t = t->next)
      if (isPinText(t) && t->stored.textKind == marked) SetSheetTextKind(t, int16_t(number));
  }
  // A set of 128 bits in 16 bytes, with pin 1 as the top bit of the first byte. Pin 10 is byte (10
  // - 1) / 8 = 1, bit 0x80 >> 1 = 0x40.
  if (pinSet) {
    std::memset(pinSet, 0, 16);
    for (int32_t n = 1; n <= kMaxSymbolPinNumber; ++n)
      if (used[n]) pinSet[(n - 1) / 8] |= uint8_t(0x80 >> ((n - 1) % 8));
  }
  return noErr;
}
