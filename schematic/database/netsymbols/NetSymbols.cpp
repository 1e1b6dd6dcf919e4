/*
 * Keeps a table of net symbols, the symbols numbered 7 and 30 to 53, and converts them between
 * three forms: the entry in memory, the stored bytes of a preferences record and the text of a
 * built-in resource. A lookup takes a filled table slot first, then the preferences' record, and
 * turns to the built-in text only when there is no preferences file. Built-in text is first turned
 * into stored bytes and then read like a record, so both sources pass the same checks. The table
 * owns the elements and images; lookups hand out copies of the entry that share those pointers, so
 * clearing a slot invalidates them.
 */
#include "schematic/database/netsymbols/NetSymbols.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "kit/FailureFrames.h"
#include "platform/core/Resources.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/SheetElements.h"

// A slot whose number is 0 is empty, and the next lookup tries to fill it. NetSymbolIndex gives
// the place of a number.
NetSymbolEntry gNetSymbolTable[kNetSymbolTableSize];

namespace {

// A damaged symbol is told as a damaged file, with what was wrong.
OSErr Damaged(const char* reason) {
  NoteSheetDamage(reason);
  return kErrSheetDamaged;
}

// Copies the bytes because a length may stand at an address not aligned for a 32-bit read. The
// value is taken in the machine's byte order.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Null when the hook is not set or gives no file. The callers turn that into kErrInvalidHandle,
// which GetNetSymbol and RevertNetSymbol take to mean that there is no preferences file.
RecordFile* PrefsRecords() {
  return gSchematicDatabaseHooks.netSymbolRecords ? gSchematicDatabaseHooks.netSymbolRecords() : nullptr;
}

// Leaves the enclosing ArmFailureFrame block at the first error, so call it only inside such a
// block.
void CheckStream(OSErr err) {
  if (err) RaiseFailure(err);
}

// The element count and image offset stay 0 here, since WriteNetSymbol learns them while writing.
// The last byte of the name is forced to 0 because ReadNetSymbol refuses a name without a
// terminator.
StoredNetSymbolHeader HeaderOf(const NetSymbolEntry& entry) {
  StoredNetSymbolHeader header{};
  header.number = entry.number;
  header.version = entry.version;
  std::memcpy(header.name, entry.name, sizeof header.name);
  header.name[sizeof header.name - 1] = 0;
  header.flags = entry.flags;
  header.simulationOutput = entry.simulationOutput;
  return header;
}

// A blank image: every pixel white (1 bits, as are the bits past the width).
Handle NewBlankNetSymbolImage() {
  Handle image = NewHandle(kNetSymbolImageBytes);
  if (image) std::memset(HandleAs<uint8_t>(image), 0xFF, kNetSymbolImageBytes);
  return image;
}

// Resource numbers start at 1, so slot 0 comes from resource 1. The entry is touched only after
// the text was parsed, read back and found to carry the slot's own number; on false it keeps what
// it had.
bool LoadBuiltinNetSymbol(int32_t index, NetSymbolEntry* entry) {
  std::string text, stored, error;
  if (!LoadResource("netsymbols", index + 1, "netsymbol", text)) return false;
  if (!ParseNetSymbolResource(text, &stored, &error)) return false;
  NetSymbolEntry read{};
  if (ReadNetSymbol(reinterpret_cast<const uint8_t*>(stored.data()), int32_t(stored.size()), &read, kReadNetSymbolAll))
    return false;
  if (NetSymbolIndex(read.number) != index) {
    ClearNetSymbolEntry(&read);
    return false;
  }
  // The old contents are freed only now that the new symbol is complete. The assignment then hands
  // over the elements and image, so the local entry must not be cleared afterwards.
  ClearNetSymbolEntry(entry);
  *entry = read;
  return true;
}

}  // namespace

// Number 7 has slot 0 and the numbers from 30 on follow it: 30 gives 1 and 53 gives 24. Anything
// else gives -1, which callers must test before indexing the table.
int16_t NetSymbolIndex(int16_t number) {
  if (number == kConnectNetSymbol) return 0;
  if (number >= kFirstPowerNetSymbol && number <= kLastPowerNetSymbol) return int16_t(number - 29);
  return -1;
}

// Frees what the entry owns and sets its number back to 0. Never pass a copy obtained from
// GetNetSymbol: its pointers belong to the table, which would be left with freed elements.
void ClearNetSymbolEntry(NetSymbolEntry* entry) {
  DisposeSheetElementList(entry->firstElement);
  if (entry->image) DisposeHandle(entry->image);
  *entry = NetSymbolEntry{};
}

void ResetNetSymbolTable() {
  for (NetSymbolEntry& entry : gNetSymbolTable) ClearNetSymbolEntry(&entry);
}

// ---- The stored form ----------------------------------------------------------------------

OSErr ReadNetSymbol(const uint8_t* bytes, int32_t size, NetSymbolEntry* entry, int16_t what) {
  *entry = NetSymbolEntry{};
  // The entry was emptied above without freeing anything, so it must own nothing when passed in.
  // On failure it stays empty.
  if (!bytes || size < int32_t(sizeof(StoredNetSymbolHeader)))
    return Damaged("a net symbol is shorter than its 64-byte header");
  StoredNetSymbolHeader header;
  std::memcpy(&header, bytes, sizeof header);
  if (NetSymbolIndex(header.number) < 0) return Damaged("a net symbol's number is not 7 or 30 to 53");
  if (!std::memchr(header.name, 0, sizeof header.name)) return Damaged("a net symbol's name is not terminated");

  // The symbol is built in a local entry, and fail() frees whatever it holds so far. The caller's
  // entry receives it only when every requested part has been read.
  NetSymbolEntry read{};
  read.number = header.number;
  read.version = header.version;
  std::memcpy(read.name, header.name, sizeof read.name);
  // The to-write mark concerns the entry in memory, so one found in a stored record is dropped.
  read.flags = uint16_t(header.flags & ~kNetSymbolToWrite);
  read.simulationOutput = header.simulationOutput;
  auto fail = [&](OSErr err) {
    ClearNetSymbolEntry(&read);
    return err;
  };

  if (what & kReadNetSymbolElements) {
    int32_t at = int32_t(sizeof header);
    std::vector<uint8_t> block;
    for (uint32_t i = 0; i < header.elementCount; ++i) {
      if (size - at < 4) return fail(Damaged("a net symbol's element count runs past the record"));
      uint32_t blockSize = ReadU32(bytes + at);
      at += 4;
      // The stored length counts its own four bytes, so a length of 30 is followed by 26 bytes.
      // This test must precede the next one: a length below 4 would wrap round in the unsigned
      // subtraction.
      if (blockSize < uint32_t(kStoredElementHeadSize))
        return fail(Damaged("a net symbol's element is shorter than 26 bytes"));
      if (blockSize - 4 > uint32_t(size - at)) return fail(Damaged("a net symbol's element runs past the record"));
      block.assign(bytes + at, bytes + at + (blockSize - 4));
      at += int32_t(blockSize - 4);
      const char* damage = nullptr;
      SheetElement* element = ElementFromStoredBlock(block.data(), blockSize, false, &damage);
      // Without a damage reason the block itself was not at fault, and the failure is told as lack
      // of memory.
      if (!element) return fail(damage ? Damaged(damage) : kErrNoMemory);
      AppendSheetElement(element, &read.firstElement, &read.lastElement);
    }
  }
  if (what & kReadNetSymbolImage) {
    uint32_t offset = header.imageOffset;
    // The offset is compared with the size before it is subtracted, so the unsigned difference
    // cannot wrap. A symbol without elements has its image at 64: 4 bytes of length and 76 of
    // pixels make a record of 144 bytes.
    if (offset < sizeof header || offset > uint32_t(size) || uint32_t(size) - offset < 4)
      return fail(Damaged("a net symbol's image lies outside the record"));
    if (ReadU32(bytes + offset) != uint32_t(kNetSymbolImageBytes))
      return fail(Damaged("a net symbol's image is not 76 bytes"));
    if (uint32_t(size) - offset - 4 < uint32_t(kNetSymbolImageBytes))
      return fail(Damaged("a net symbol's image runs past the record"));
    read.image = NewHandle(kNetSymbolImageBytes);
    if (!read.image) return fail(kErrNoMemory);
    std::memcpy(HandleAs<uint8_t>(read.image), bytes + offset + 4, kNetSymbolImageBytes);
  }
  *entry = read;
  return noErr;
}

// Writes the header first only to hold its place, then the elements and the image, filling in the
// count and image offset in the caller's header. The caller must go back to the start and write
// that header again, as NetSymbolBytes does.
OSErr WriteNetSymbol(StreamRef stream, const NetSymbolEntry& entry, StoredNetSymbolHeader* header) {
  return ArmFailureFrame([&] {
    int32_t start = GetStreamPosition(stream);
    CheckStream(WriteStream(stream, header, sizeof *header));
    header->elementCount = 0;
    for (const SheetElement* e = entry.firstElement; e; e = e->next) {
      CheckStream(WriteStreamLong(stream, StoredElementSize(e)));
      CheckStream(WriteStream(stream, &e->head, sizeof e->head));
      CheckStream(WriteStream(stream, SheetElementData(e), 2 * int32_t(e->head.dataWords)));
      ++header->elementCount;
    }
    // Counted from the symbol's own start, not the stream's, because the reader applies it to the
    // record's bytes.
    header->imageOffset = uint32_t(GetStreamPosition(stream) - start);
    uint8_t blank[kNetSymbolImageBytes];
    std::memset(blank, 0xFF, sizeof blank);
    // A symbol without an image is stored with an all-white one, since the reader insists on 76
    // bytes of pixels.
    const void* pixels = entry.image ? static_cast<const void*>(HandleAs<uint8_t>(entry.image)) : blank;
    CheckStream(WriteStreamLong(stream, kNetSymbolImageBytes));
    CheckStream(WriteStream(stream, pixels, kNetSymbolImageBytes));
  });
}

bool NetSymbolBytes(const NetSymbolEntry& entry, std::string* bytes) {
  Handle block = NewHandle(0);
  StreamRef out = nullptr;
  StoredNetSymbolHeader header = HeaderOf(entry);
  // Each step runs only if those before it succeeded. The second header write, at position 0,
  // replaces the unfinished one with the count and offset now known.
  bool ok = block && !OpenStream(kStreamBlock, int32_t(block), &out) && !WriteNetSymbol(out, entry, &header) &&
            !SetStreamPosition(out, 0) && !WriteStream(out, &header, sizeof header);
  if (ok) bytes->assign(HandleAs<char>(block), size_t(GetHandleSize(block)));
  CloseStream(out);
  if (block) DisposeHandle(block);
  return ok;
}

// ---- The preferences' records ---------------------------------------------------------------

namespace {

// The data positions of the records of kind 7 whose first word is the
// number, in file order (only the first when asked).
OSErr FindNetSymbolRecords(RecordFile* file, int16_t number, bool firstOnly, std::vector<int32_t>* positions) {
  // The position serves as the cursor of the search: each call goes on from the last record found,
  // and 0 means there are no more. Finding nothing is therefore noErr with an empty list.
  int32_t at = 0, size = 0;
  for (;;) {
    OSErr err = FindRecordById(file, kNetSymbolRecordKind, &at, &size, false);
    if (err || !at) return err;
    if (size < 2) continue;
    int16_t word = 0;
    int32_t count = 2;
    err = ReadRecordData(file, at, &word, &count);
    if (err) return err;
    if (count != 2 || word != number) continue;
    positions->push_back(at);
    if (firstOnly) return noErr;
  }
}

}  // namespace

// Success with a position of 0 means that the preferences hold no record for the number; callers
// must test both.
OSErr FindNetSymbolRecord(int16_t number, int32_t* position) {
  *position = 0;
  RecordFile* file = PrefsRecords();
  if (!file) return kErrInvalidHandle;
  std::vector<int32_t> found;
  OSErr err = FindNetSymbolRecords(file, number, true, &found);
  if (!err && !found.empty()) *position = found.front();
  return err;
}

// A number without a record gives noErr and an empty entry, so look at entry->number to tell
// whether a symbol was loaded. The entry is overwritten without being freed first.
OSErr LoadNetSymbolFromPrefs(int16_t number, NetSymbolEntry* entry, int16_t what) {
  *entry = NetSymbolEntry{};
  RecordFile* file = PrefsRecords();
  if (!file) return kErrInvalidHandle;
  int32_t position = 0;
  OSErr err = FindNetSymbolRecord(number, &position);
  if (err || !position) return err;
  Handle data = 0;
  err = ReadRecordHandle(file, position, &data);
  if (err) return err;
  err = ReadNetSymbol(HandleAs<uint8_t>(data), GetHandleSize(data), entry, what);
  DisposeHandle(data);
  return err;
}

OSErr SaveNetSymbolsToPrefs(NetSymbolEntry* entry) {
  RecordFile* file = PrefsRecords();
  if (!file) return kErrInvalidHandle;
  if (NetSymbolIndex(entry->number) < 0) return kErrInvalidParameter;
  int32_t written = 0;
  OSErr err = ArmFailureFrame([&] {
    entry->version = 1;
    std::string bytes;
    if (!NetSymbolBytes(*entry, &bytes)) RaiseFailure(kErrNoMemory);
    // Every record of the number so far: the first is the symbol, any other
    // one is left over from a store that could not free it.
    std::vector<int32_t> old;
    // Collected before the new record is written; otherwise the new one would be among those freed
    // below.
    CheckStream(FindNetSymbolRecords(file, entry->number, false, &old));
    // The new record first: a failed write leaves the old one in place.
    CheckStream(WriteRecordById(file, kNetSymbolRecordKind, int32_t(bytes.size()), bytes.data(), &written));
    for (int32_t position : old) CheckStream(FreeRecord(file, position));
  });
  // An error with a position already in written means that an old record could not be freed after
  // the new one was stored, so the new one is taken out again.
  if (err && written) FreeRecord(file, written);
  return err;
}

void RevertNetSymbol(int16_t number) {
  int16_t index = NetSymbolIndex(number);
  if (index < 0) return;
  int32_t position = 0;
  OSErr err = FindNetSymbolRecord(number, &position);
  if (!err && position) err = FreeRecord(PrefsRecords(), position);
  // Without a preferences file there is no record to free.
  if (err && err != kErrInvalidHandle) ReportSchematicError(err);
  // With the slot empty, the next GetNetSymbol searches the preferences again. Copies handed out
  // earlier now point at freed elements and must be dropped.
  ClearNetSymbolEntry(&gNetSymbolTable[index]);
}

// ---- The table ----------------------------------------------------------------------------

void LoadBuiltinNetSymbols() {
  ReleaseAtExit(ResetNetSymbolTable);
  // A slot whose built-in symbol does not load keeps its contents. The mark is set after loading
  // because ReadNetSymbol strips it.
  for (int32_t i = 0; i < kNetSymbolTableSize; ++i)
    if (LoadBuiltinNetSymbol(i, &gNetSymbolTable[i])) gNetSymbolTable[i].flags |= kNetSymbolToWrite;
}

// The copy shares its elements and image with the table, so the caller must neither free nor keep
// them past a change to the slot. False means that there is no such symbol or that loading failed.
bool GetNetSymbol(int16_t number, NetSymbolEntry* copy, bool makeDefault) {
  *copy = NetSymbolEntry{};
  int16_t index = NetSymbolIndex(number);
  if (index < 0) return false;
  ReleaseAtExit(ResetNetSymbolTable);
  NetSymbolEntry* entry = &gNetSymbolTable[index];
  if (!entry->number) {
    OSErr err = LoadNetSymbolFromPrefs(number, entry, kReadNetSymbolAll);
    if (err == kErrInvalidHandle) {
      // A program running without its preferences file (a newer one left
      // alone) still has the built-in symbols.
      LoadBuiltinNetSymbol(index, entry);
    } else if (err) {
      ReportSchematicError(err);
      return false;
    }
  }
  // Still empty when the preferences have no record, or when there is no preferences file and the
  // built-in symbol did not load. Without makeDefault the slot stays empty and a later call
  // searches again.
  if (!entry->number) {
    if (!makeDefault) return false;
    NetSymbolEntry made{};
    made.number = number;
    made.version = 1;
    if (number == kConnectNetSymbol) std::strcpy(made.name, "CONNECT");
    // The default symbol is a single pin. Point takes v before h, so the pin runs vertically from
    // the origin to v 18.
    SheetElement* pin = NewNodeElement(Point{0, 0}, Point{18, 0}, 1, 1, 8, 1, 0, false);
    made.image = NewBlankNetSymbolImage();
    if (!pin || !made.image) {
      // The pin is not in the entry's list yet, so it has to be freed on its own; clearing the
      // entry frees only the image.
      if (pin) DisposeSheetElement(pin);
      ClearNetSymbolEntry(&made);
      return false;
    }
    AppendSheetElement(pin, &made.firstElement, &made.lastElement);
    *entry = made;
  }
  *copy = *entry;
  return true;
}

// Gives a length-prefixed string, empty when there is no symbol. The buffer must have room for the
// length byte and sizeof symbol.name - 1 characters.
void GetNetSymbolName(int16_t number, unsigned char* name) {
  NetSymbolEntry symbol;
  name[0] = 0;
  if (!GetNetSymbol(number, &symbol, false)) return;
  size_t n = strnlen(symbol.name, sizeof symbol.name - 1);
  name[0] = uint8_t(n);
  std::memcpy(name + 1, symbol.name, n);
}

// The image remains the table's: do not dispose of it, and do not use it after the slot is cleared
// or reverted.
Handle GetNetSymbolImage(int16_t number) {
  NetSymbolEntry symbol;
  return GetNetSymbol(number, &symbol, false) ? symbol.image : 0;
}

// An offset of kNoPoint asks for the symbol's top-left corner to go to v 40, h 60. A corner at v
// 10, h 100 gives the offset 30, -40, which is then rounded when a grid step is given. When a copy
// fails, the result is false and the copies made before it are left in the caller's list.
bool CopyNetSymbolElements(const NetSymbolEntry& entry, SheetElement** first, SheetElement** last, Point offset,
                           int16_t gridStep) {
  if (offset.v == kNoPoint.v && offset.h == kNoPoint.h) {
    Rect u = kEmptySheetRect;
    for (const SheetElement* e = entry.firstElement; e; e = e->next) {
      u.top = std::min(u.top, e->head.bounds.top);
      u.left = std::min(u.left, e->head.bounds.left);
    }
    // Signed, so that a symbol right of the frame's corner moves back to it.
    offset = Point{int16_t(40 - u.top), int16_t(60 - u.left)};
    if (gridStep > 0) RoundPointToGrid(&offset, gridStep);
  }
  for (const SheetElement* e = entry.firstElement; e; e = e->next) {
    SheetElement* copy = CopySheetElement(e, first, last);
    if (!copy) return false;
    OffsetSheetElement(copy, offset);
  }
  return true;
}

// ---- Built-in resources ----------------------------------------------------------------------

namespace {

// Base 0 accepts hexadecimal such as 0x10 and reads a leading zero as octal, so 010 is 8. The
// range takes in both signed and unsigned 16-bit values, because flags may use the top bit.
bool ParseInt(const std::string& word, int32_t* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 0);
  if (*end || v < -32768 || v > 65535) return false;
  *value = int32_t(v);
  return true;
}

}  // namespace

// Reads the text line by line, each line being a keyword with its arguments, except for the 19
// pixel rows that follow an image line. The stored bytes are set only on success; otherwise the
// error names the line reached.
bool ParseNetSymbolResource(const std::string& text, std::string* stored, std::string* error) {
  NetSymbolEntry entry{};
  std::vector<uint8_t> image;
  std::istringstream lines(text);
  std::string line;
  int32_t lineNumber = 0;
  bool ok = true;
  auto fault = [&](const std::string& what) {
    *error = "line " + std::to_string(lineNumber) + ": " + what;
    ok = false;
  };
  // -1 until an image line is met, 0 to 18 while rows are expected, 19 when the image is complete.
  int32_t imageRows = -1;
  while (ok && std::getline(lines, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Pixel rows are handled before comments are cut off, because '#' is a black pixel here and
    // starts a comment on the other lines. An empty line among the rows is a fault.
    if (imageRows >= 0 && imageRows < kNetSymbolImageHeight) {
      // A row of 23 pixels: '#' black, '.' white.
      if (int32_t(line.size()) != kNetSymbolImageWidth || line.find_first_not_of("#.") != std::string::npos) {
        fault("an image row is 23 characters of '#' and '.'");
        break;
      }
      uint8_t row[kNetSymbolImageRowBytes];
      std::memset(row, 0xFF, sizeof row);
      // The leftmost pixel is the highest bit, and black clears it. Pixel 10 lies in byte 1 under
      // the mask 0x20, turning 0xFF into 0xDF. The 23 pixels fill less than three of the row's
      // four bytes, and the rest stays 1.
      for (int32_t x = 0; x < kNetSymbolImageWidth; ++x)
        if (line[size_t(x)] == '#') row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
      image.insert(image.end(), row, row + sizeof row);
      ++imageRows;
      continue;
    }
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword)) continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    // Numbers are gathered apart from the word "filled", so the counts tested below do not include
    // it: "rect 0 0 18 18 1 filled" has five numbers.
    std::vector<int32_t> numbers;
    bool filled = false;
    for (const std::string& a : args) {
      int32_t v = 0;
      if (a == "filled")
        filled = true;
      else if (ParseInt(a, &v))
        numbers.push_back(v);
    }
    SheetElementDescription d{};
    d.pen = 1;
    // Coordinates come in pairs, v before h. Four numbers must exist from the given place on,
    // which the count tests ensure before each call.
    auto points = [&](size_t at) {
      d.a = Point{int16_t(numbers[at]), int16_t(numbers[at + 1])};
      d.b = Point{int16_t(numbers[at + 2]), int16_t(numbers[at + 3])};
    };
    bool element = true;
    if (keyword == "number" && numbers.size() == 1) {
      entry.number = int16_t(numbers[0]);
      element = false;
    } else if (keyword == "name" && args.size() == 1 && args[0].size() < sizeof entry.name) {
      std::strcpy(entry.name, args[0].c_str());
      element = false;
    } else if (keyword == "flags" && numbers.size() == 1) {
      entry.flags = uint16_t(numbers[0]);
      element = false;
    } else if (keyword == "image" && args.empty()) {
      imageRows = 0;
      element = false;
    } else if ((keyword == "line" || keyword == "rect" || keyword == "oval") && numbers.size() == 5) {
      d.kind = keyword == "line" ? kElementLine : keyword == "rect" ? kElementRect : kElementOval;
      points(0);
      d.pen = int16_t(numbers[4]);
      d.filled = filled;
    } else if (keyword == "arc" && numbers.size() == 7) {
      d.kind = kElementArc;
      points(0);
      d.startAngle = int16_t(numbers[4]);
      d.arcAngle = int16_t(numbers[5]);
      d.pen = int16_t(numbers[6]);
      d.filled = filled;
    } else if (keyword == "pin" && numbers.size() == 8) {
      d.kind = kElementNode;
      points(0);
      d.pen = int16_t(numbers[4]);
      d.pinNumber = int16_t(numbers[5]);
      d.pinFlags = int16_t(numbers[6]);
      d.pinValue = int16_t(numbers[7]);
    } else if (keyword == "poly" && numbers.size() >= 5 && numbers.size() % 2 == 1) {
      // The pen comes first and the vertices follow in pairs, which makes the count odd. "poly 1 0
      // 0 18 9" has five numbers, and 5 / 2 gives two vertices: 0, 0 and 18, 9.
      d.kind = kElementPoly;
      d.pen = int16_t(numbers[0]);
      d.filled = filled;
      d.vertexCount = int16_t(numbers.size() / 2);
      d.vertices = NewHandle(4 * d.vertexCount);
      if (!d.vertices) {
        fault("no memory");
        break;
      }
      Point* v = HandleAs<Point>(d.vertices);
      for (int32_t i = 0; i < d.vertexCount; ++i)
        v[i] = Point{int16_t(numbers[size_t(1 + 2 * i)]), int16_t(numbers[size_t(2 + 2 * i)])};
    } else {
      fault("\"" + keyword + "\" is not a net symbol line this reader knows");
      break;
    }
    if (!element) continue;
    SheetElement* e = NewElementFromStored(&entry.firstElement, &entry.lastElement, d);
    // The vertex handle serves only to describe this line's element and is freed whether or not
    // the element could be made.
    if (d.vertices) DisposeHandle(d.vertices);
    if (!e) fault("the element cannot be made");
  }
  // Also refuses a text without an image line, where the count is still -1. The copy below relies
  // on this: 19 rows of 4 bytes are exactly the 76 it takes.
  if (ok && imageRows != kNetSymbolImageHeight) fault("the image has not 19 rows");
  if (ok && NetSymbolIndex(entry.number) < 0) fault("the number is not 7 or 30 to 53");
  if (ok) {
    entry.version = 1;
    entry.image = NewHandle(kNetSymbolImageBytes);
    if (entry.image) std::memcpy(HandleAs<uint8_t>(entry.image), image.data(), kNetSymbolImageBytes);
    if (!entry.image || !NetSymbolBytes(entry, stored)) fault("no memory");
  }
  // The entry was only a working form, freed on success and failure alike; the result lives in the
  // stored bytes.
  ClearNetSymbolEntry(&entry);
  return ok;
}
