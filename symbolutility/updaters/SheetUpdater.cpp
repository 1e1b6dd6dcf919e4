/*
 * Converts a whole sheet of the old big-endian format into a current sheet record and saves that
 * under a name the user picks. UpdateSchematicFile screens the file by its tag and version,
 * ReadOldSheet runs one OldSheetReader inside a failure frame, and SaveOldSheet writes the result
 * together with the extras the record itself has no place for. The reader takes one section after
 * another into the same sheet, and later sections look up what earlier ones left in its maps, so
 * the order in Read is part of the format's logic. Damage and memory shortage are raised, not
 * returned. New records are linked into the sheet early, so that disposing of the sheet frees a
 * half-read one.
 */
#include "symbolutility/updaters/SheetUpdater.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/FileTag.h"
#include "kit/NodeList.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"
#include "suite/dialogs/CommonDialogs.h"
#include "suite/library/LibraryFile.h"
#include "symbolutility/shell/UtilityShell.h"
#include "symbolutility/updaters/LibraryUpdater.h"
#include "symbolutility/updaters/OldNetNames.h"
#include "symbolutility/updaters/OldRecords.h"

namespace {

// Ends the label part of a component's text. TextPass translates only what stands before the first
// of these and carries the separator and the rest over unchanged.
constexpr uint8_t kLabelSeparator = 27;
// Diagnostic error 30: a bus segment number used twice (told; reading goes on).
constexpr OSErr kErrBusSegmentUsedTwice = -24125;
// The fixed fields of the old records, the least a directory's size may say.
constexpr uint16_t kOldComponentFields = 42;
// These minimums are compared with the record sizes the directory states. A stated size may be
// larger: the reader takes the fields it knows and then seeks to the record's start plus the
// stated size, so extra bytes are passed over.
constexpr uint16_t kOldNetFields = 32;
constexpr uint16_t kOldNodeFields = 12;
constexpr uint16_t kOldWireFields = 34;
constexpr uint16_t kOldBusFields = kStoredBusSize;
constexpr uint16_t kOldSegmentFields = 12;
constexpr uint16_t kOldTextFieldsOldest = 26;
constexpr uint16_t kOldPackageFields = sizeof(SheetPackage);
// A section entry holds at least its component link, class and the length of
// its pin-swap text; the oldest ones end there, today's add the pair count.
constexpr uint16_t kOldSectionFieldsOldest = 12;
constexpr uint16_t kOldSectionFields = sizeof(StoredComponentSection);
// The class record of the oldest sheets after its key: the value 4 and
// twelve bytes of code the old program ran (inert here).
constexpr uint8_t kOldestClassRecordTail[16] = {0,    0,    0,    4,    0x00, 0x00, 0x20, 0x6F,
                                                0x00, 0x04, 0x30, 0xBC, 0x00, 0x03, 0x4E, 0x75};

// Neither helper checks the range: the caller must know that two (or four) bytes stand at the
// offset. The bytes 0x03 0x20 give 0x0320, which is 800.
uint16_t BigWordAt(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
uint32_t BigLongAt(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(BigWordAt(b, at)) << 16 | BigWordAt(b, at + 2);
}

// The old section directory, converted.
struct OldSheetDirectory {
  // The offsets count from the start of the file. The counts have 16 bits and the loops over them
  // use 32-bit counters, so a count of 65535 still ends.
  uint32_t classOffset;
  uint16_t classCount;
  uint32_t componentOffset;
  uint16_t componentCount, componentSize;
  uint32_t textOffset;
  uint16_t textCount, textSize;
  uint32_t netOffset;
  uint16_t netCount, netSize, nodeSize, wireSize;
  uint32_t busOffset;
  uint16_t busCount, busSize, segmentSize;
  uint32_t packageOffset;
  uint16_t packageCount, packageSize, entrySize;
  uint32_t packageNameOffset;
  uint16_t packageNameCount;
  uint32_t poolOffset, poolLength;
  uint32_t styleOffset;
  uint16_t styleCount;
};

// One old net as read: the net and its old name.
struct OldNet {
  // The sheet owns the net; this is only a reference to it.
  SheetNet* net;
  std::string name;
};

// Holds the state of one conversion and is used for one Read. The cursor in_ is shared by all the
// methods, so each section begins by seeking to its own offset, except the package names, which go
// on from where the packages ended.
class OldSheetReader {
 public:
  // The file's bytes are referred to, not copied, and the cursor points into them, so the vector
  // must outlive the reader and keep its size.
  OldSheetReader(const std::vector<uint8_t>& file, SheetRecord* sheet, OldSheetExtras* extras)
      : file_(file), in_(file.data(), file.size()), sheet_(sheet), extras_(extras) {}

  // Must run inside a failure frame. The directory comes before all sections; the pool check
  // before any pooled name; components before the nets and packages that name them by id; styles
  // before texts; texts before the renaming that changes labels; nets before the buses that list
  // them. The text pass is last because it needs the class keys, the component ids and all the
  // marks.
  void Read() {
    ReadHeader();
    ReadDirectory();
    ReadNamePool();
    ReadClassRecords();
    ReadComponents();
    ReadTextStyles();
    ReadTexts();
    ReadNets();
    RenameNets();
    ReadBuses();
    ReadPackages();
    TextPass();
  }

 private:
  // Called only for sections with a count above 0, so an empty section may state any record size,
  // 0 included.
  void Need(uint16_t stored, uint16_t fields, const char* reason) {
    if (stored < fields) OldRecordDamaged(reason);
  }
  // The stored part's field at the offset takes a value in memory order.
  template <typename T>
  void Stored(size_t offset, T value) {
    // Copied bytewise because the stored part is packed and a field may lie at an unaligned
    // address. The type given as T decides how many bytes are written, so it must match the
    // field's width.
    std::memcpy(reinterpret_cast<uint8_t*>(&sheet_->stored) + offset, &value, sizeof value);
  }
  Rect ReadRect() {
    Rect r;
    r.top = int16_t(in_.Word());
    r.left = int16_t(in_.Word());
    r.bottom = int16_t(in_.Word());
    r.right = int16_t(in_.Word());
    return r;
  }
  Point ReadPoint() {
    Point p;
    p.v = int16_t(in_.Word());
    p.h = int16_t(in_.Word());
    return p;
  }
  // A length-prefixed name of at most max characters held in `field` bytes.
  std::string ReadFieldName(size_t field, size_t max) {
    // The field includes its length byte: one of 18 bytes holds at most 17 characters, and a
    // length of 18 is damage, while a length above max is only cut. The characters are taken
    // through Here(), which checks nothing, so the caller must first have skipped over the whole
    // record to prove it is there. The cursor ends after the field, whatever the length.
    size_t start = in_.Position();
    uint8_t length = in_.Byte();
    if (length > field - 1) OldRecordDamaged("a name is longer than its field");
    std::string name(reinterpret_cast<const char*>(in_.Here()), std::min<size_t>(length, max));
    in_.Seek(start + field);
    return name;
  }
  // A length-prefixed name at an offset of the old pool.
  std::string PoolName(uint32_t offset, size_t max) {
    // Reads the file's own pool bytes, so the offset is the old one without base_. The first test
    // makes the length byte readable and keeps the subtraction in the second from going below 0.
    // In a pool of 10 bytes, a name at offset 6 may have 3 characters, at 7, 8 and 9.
    if (offset >= dir_.poolLength) OldRecordDamaged("a name lies outside the name pool");
    const uint8_t* at = file_.data() + dir_.poolOffset + offset;
    if (at[0] > dir_.poolLength - offset - 1) OldRecordDamaged("a name runs past the name pool");
    return std::string(reinterpret_cast<const char*>(at + 1), std::min<size_t>(at[0], max));
  }
  // An empty text is token 0 and is not put in the pool. That is why a 0 from the pool for a text
  // that is not empty can be taken as a shortage of memory. Texts are cut at 1023 characters.
  uint32_t Intern(const std::string& text) {
    if (text.empty()) return 0;
    uint32_t token =
        InternPoolText(sheet_->namePool, text.data(), int16_t(std::min<size_t>(text.size(), 1023)), nullptr);
    if (!token) RaiseFailure(kErrNoMemory);
    return token;
  }
  std::string PoolText(uint32_t token) {
    unsigned char buffer[1025];
    GetPoolPString(token, sheet_->namePool, buffer, sizeof buffer);
    return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
  }
  // The text in what is the reason noted when the number is 0 or less. Numbers from the old file
  // are kept and entered in the sheet's set, not dealt out anew.
  void Reserve(Handle set, int32_t n, const char* what) {
    if (n < 1) OldRecordDamaged(what);
    if (!ReserveNumber(set, n, kMaxSixteenBitNumber)) RaiseFailure(kErrNoMemory);
  }
  bool Before(uint16_t version) const { return header_.version < version; }
  bool Oldest() const { return header_.version == kOldestSheetVersion; }

  void ReadHeader();
  void ReadDirectory();
  void ReadNamePool();
  void ReadClassRecords();
  void ReadComponents();
  void ReadTextStyles();
  void ReadTexts();
  void ReadNets();
  void ReadNet();
  void RenameNets();
  void ReadBuses();
  void ReadPackages();
  void ReadPackage(bool wholeEntries);
  void ReadPackageSections(Handle package, int16_t count, bool wholeEntries);
  void ReadPackageNames();
  void TextPass();
  // length bytes of the file in a new block (none for 0); kErrEndOfFile with
  // the reason when they are not there.
  Handle TakeBlock(uint32_t length, const char* reason) {
    // The length is checked before the block is made, so a damaged length does not ask for a huge
    // block, and the Take below cannot fail while the block has no owner. The caller owns the
    // result and should hang it on its record before anything else can raise.
    if (length > in_.Left()) OldRecordDamaged(reason);
    if (length == 0) return 0;
    Handle h = NewHandle(Size(length));
    if (!h) RaiseFailure(kErrNoMemory);
    in_.Take(HandleData(h), length);
    return h;
  }

  const std::vector<uint8_t>& file_;
  OldRecordReader in_;
  SheetRecord* sheet_;
  OldSheetExtras* extras_;
  OldSheetHeader header_;
  // Filled once by ReadDirectory; all its values come from the file, so they are tested before
  // they are used.
  OldSheetDirectory dir_{};
  // Where the old pool's bytes begin in the sheet's pool. Old string offsets of texts become
  // tokens by adding it.
  int32_t base_ = 0;
  // The first four bytes of each class record. TextPass leaves the labels of components of these
  // classes as they are.
  std::set<uint32_t> classKeys_;
  // In file order. The names stay the old ones even after RenameNets, because the buses list their
  // members by them.
  std::vector<OldNet> nets_;
  // Texts whose stored rectangle no longer fits their string or style. Any step that changes
  // either one puts the text here, and TextPass measures it anew.
  std::set<const SheetText*> marked_;
  std::unordered_map<int32_t, SheetComponent*> byId_;  // the first component of each id
  // The packaged components of each id (its low half), in list order.
  std::unordered_map<uint16_t, std::vector<SheetComponent*>> packagedById_;
  // Tells a map not yet filled from a sheet that has no packaged components, which would leave the
  // map empty too.
  bool packagedGathered_ = false;
};

// Copies header values into the sheet's stored part by offset. The 28-byte minimum is certain once
// ReadOldSheetHeader succeeds; anything further on is copied only when the header is long enough
// to hold it.
void OldSheetReader::ReadHeader() {
  OSErr err = ReadOldSheetHeader(file_, &header_);
  if (err) RaiseFailure(err);
  // The fields past the first 28 bytes, where the header holds them.
  auto held = [&](size_t offset, size_t size) { return offset + size <= header_.headerLength; };
  // Must come before the copies below: held compares with the length the header states, and only
  // this test ties that length to the bytes really there.
  if (header_.headerLength > file_.size()) OldRecordDamaged("the header runs past the end of the file");
  Stored<uint32_t>(offsetof(StoredSheetPart, saveCount), header_.saveCount);
  if (!Before(832)) Stored<uint32_t>(offsetof(StoredSheetPart, drawingNumber), header_.drawingNumber);
  const struct {
    size_t from, to;
  } words[] = {{42, 34}, {46, 36}, {48, 38}, {50, 40}, {54, 32}, {82, 336}, {84, 338}, {86, 340}, {88, 342}};
  // The pair {42, 34} takes the word at bytes 42 and 43 of the file to offset 34 of the stored
  // part, if the header has at least 44 bytes. A shorter header leaves the new sheet's own value
  // in place.
  for (const auto& w : words)
    if (held(w.from, 2)) Stored<uint16_t>(w.to, BigWordAt(file_, w.from));
  const struct { size_t from, to; } bytes[] = {{52, 44}, {53, 45}, {56, 46}, {57, 47}, {58, 48}};
  // Single bytes have no order to turn, so they are copied as they stand.
  for (const auto& b : bytes)
    if (held(b.from, 1)) Stored<uint8_t>(b.to, file_[b.from]);
  if (held(72, 4)) Stored<uint32_t>(320, BigLongAt(file_, 72));
  // In the oldest version these two places are set to 0 outright, whatever the header's length,
  // and the header's bytes 70 and 80 are not looked at.
  if (!Oldest()) {
    if (held(70, 2)) Stored<uint16_t>(344, BigWordAt(file_, 70));
    if (held(80, 2)) Stored<uint16_t>(346, BigWordAt(file_, 80));
  } else {
    Stored<uint16_t>(344, 0);
    Stored<uint16_t>(346, 0);
  }
}

// The fields are read strictly in file order, so a field added, dropped or moved here shifts all
// those after it. The skipped bytes are part of the layout and must stay counted.
void OldSheetReader::ReadDirectory() {
  in_.Seek(header_.directoryOffset);
  in_.Skip(kOldSheetDirectorySize);  // the whole directory is there before a field is taken
  in_.Seek(header_.directoryOffset);
  OldSheetDirectory& d = dir_;
  d.classOffset = in_.Long();
  d.classCount = in_.Word();
  in_.Skip(4);
  d.componentOffset = in_.Long();
  d.componentCount = in_.Word();
  d.componentSize = in_.Word();
  d.textOffset = in_.Long();
  d.textCount = in_.Word();
  d.textSize = in_.Word();
  d.netOffset = in_.Long();
  d.netCount = in_.Word();
  d.netSize = in_.Word();
  d.nodeSize = in_.Word();
  d.wireSize = in_.Word();
  d.busOffset = in_.Long();
  d.busCount = in_.Word();
  d.busSize = in_.Word();
  d.segmentSize = in_.Word();
  d.packageOffset = in_.Long();
  d.packageCount = in_.Word();
  d.packageSize = in_.Word();
  d.entrySize = in_.Word();
  d.packageNameOffset = in_.Long();
  d.packageNameCount = in_.Word();
  in_.Skip(2);
  d.poolOffset = in_.Long();
  d.poolLength = in_.Long();
  d.styleOffset = in_.Long();
  d.styleCount = in_.Word();
  // With the count at 0 the rest of the reader treats the oldest sheets as files without a style
  // section: ReadTextStyles does nothing and the texts get styles from their own size and face.
  if (Oldest()) d.styleOffset = 0, d.styleCount = 0;
  // From here on the stated sizes are tested once for the section, so the record loops need only
  // test that each record lies within the file.
  if (d.componentCount) Need(d.componentSize, kOldComponentFields, "a component record is smaller than its fields");
  if (d.textCount)
    Need(d.textSize, Oldest() ? kOldTextFieldsOldest : uint16_t(kOldTextRecordSize),
         "a text record is smaller than its fields");
  if (d.netCount) {
    Need(d.netSize, kOldNetFields, "a net record is smaller than its fields");
    Need(d.nodeSize, kOldNodeFields, "a node record is smaller than its fields");
    Need(d.wireSize, kOldWireFields, "a wire record is smaller than its fields");
  }
  if (d.busCount) {
    Need(d.busSize, kOldBusFields, "a bus record is smaller than its fields");
    Need(d.segmentSize, kOldSegmentFields, "a bus segment record is smaller than its fields");
  }
  if (d.packageCount) {
    Need(d.packageSize, kOldPackageFields, "a package record is smaller than its fields");
    Need(d.entrySize, kOldSectionFieldsOldest, "a package section entry is smaller than its fields");
    // Larger entries are read as today's 14-byte entries in one piece: any
    // other size would put every entry after the first out of step.
    if (d.entrySize > kOldSectionFields) OldRecordDamaged("a package section entry is larger than 14 bytes");
  }
}

void OldSheetReader::ReadNamePool() {
  // The offset is tested first so that the subtraction cannot wrap. Adding offset and length
  // instead could overflow 32 bits and let a huge length pass.
  if (dir_.poolOffset > file_.size() || dir_.poolLength > file_.size() - dir_.poolOffset)
    OldRecordDamaged("the name pool runs past the end of the file");
  base_ = AppendOldPoolBytes(sheet_->namePool, file_.data() + dir_.poolOffset, dir_.poolLength);
}

// Each record is a 32-bit length, not counting itself, and that many bytes, of which the first
// four are the key. In the oldest sheets only the key is kept and the fixed tail put behind it,
// which makes 20 bytes whatever the stored length was.
void OldSheetReader::ReadClassRecords() {
  if (!dir_.classCount) return;
  in_.Seek(dir_.classOffset);
  for (uint32_t i = 0; i < dir_.classCount; ++i) {
    uint32_t length = in_.Long();
    if (length < 4 || length > in_.Left()) OldRecordDamaged("a class record's length disagrees with the file");
    std::vector<uint8_t> record(in_.Here(), in_.Here() + length);
    in_.Skip(length);
    if (Oldest()) {
      record.resize(4);
      record.insert(record.end(), std::begin(kOldestClassRecordTail), std::end(kOldestClassRecordTail));
    }
    // The key is read before the next line moves the record away and leaves it empty.
    classKeys_.insert(BigLongAt(record, 0));
    extras_->classRecords.insert(extras_->classRecords.begin(), std::move(record));  // newest first
  }
}

// After each fixed record stand a word and that many bytes of text block, then a word and that
// many graphic elements. Both parts vary in length, so the next component can only be found by
// reading this one to its end.
void OldSheetReader::ReadComponents() {
  if (!dir_.componentCount) return;
  in_.Seek(dir_.componentOffset);
  for (uint32_t i = 0; i < dir_.componentCount; ++i) {
    SpinBusyCursor();
    SheetComponent* c = NewSheetComponent();
    if (!c) RaiseFailure(kErrNoMemory);
    AppendSheetComponent(c, &sheet_->firstComponent, &sheet_->lastComponent);
    const size_t start = in_.Position();
    // Proves that the record is there, so that the peeks and seeks within it below stay inside the
    // file.
    in_.Skip(dir_.componentSize);
    // The flag byte at 24 is looked at first because its bit 0x40 decides how the record's first
    // 18 bytes are read: as a pool offset with a serial at 14, or as a name held in place.
    in_.Seek(start + 24);
    const bool pooled = (in_.Byte() & 0x40) != 0;
    in_.Seek(start);
    std::string name;
    StoredSheetComponent& s = c->stored;
    if (pooled) {
      name = PoolName(in_.Long(), kMaxSymbolNameLength);
      in_.Seek(start + 14);
      s.serial = in_.Long();
    } else {
      name = ReadFieldName(18, kMaxSymbolNameLength);
    }
    in_.Seek(start + 18);
    s.classId = in_.Long();
    s.componentId = int16_t(in_.Word());
    in_.Take(s.componentFlags, 2);
    // The name is interned below in either case, so the mark of a pooled name has lost its meaning
    // and is cleared.
    s.componentFlags[0] &= uint8_t(~0x40);
    SetSheetComponentBounds(c, ReadRect());
    s.position = ReadPoint();
    in_.Take(&s.link, 4);  // copied as it is stored
    in_.Seek(start + dir_.componentSize);
    // A component stored with its name in the record keeps no serial there:
    // those bytes are the name's.
    // (The stored parts are packed: their fields are copied, never bound.)
    const uint32_t last = sheet_->stored.lastComponentSerial, serial = s.serial;
    // Below version 832, or without a pooled name, the component gets the next serial. Otherwise
    // it keeps its own and the sheet's last one is raised to it if needed. With the last at 7, a
    // kept serial 12 makes the last 12, and a following component without one gets 13.
    if (Before(832) || !pooled)
      s.serial = sheet_->stored.lastComponentSerial = last + 1;
    else
      sheet_->stored.lastComponentSerial = std::max(last, serial);
    TranslateOldText(&name);
    s.symbolName = Intern(name);
    Reserve(sheet_->componentIdSet, s.componentId, "a component's id is 0 or less");
    // Emplace does not replace: when an id comes twice, pin nodes and texts keep finding the first
    // component that has it.
    byId_.emplace(s.componentId, c);
    const uint16_t blockLength = in_.Word();
    std::vector<uint8_t> block(blockLength);
    in_.Take(block.data(), block.size());
    // Kept as raw bytes under the component's address, even when empty. The entry is of use only
    // as long as that component lives.
    extras_->textBlocks[c] = std::move(block);
    const uint16_t elements = in_.Word();
    for (uint32_t e = 0; e < elements; ++e)
      AppendSheetElement(ReadOldElement(&in_, Oldest()), &c->firstElement, &c->lastElement);
  }
}

void OldSheetReader::ReadTextStyles() {
  if (!dir_.styleCount) return;
  in_.Seek(dir_.styleOffset);
  TextStyle* zero = nullptr;
  for (uint32_t i = 0; i < dir_.styleCount; ++i) {
    TextStyle* style = ReadOldTextStyle(&in_);
    // Tested before the style is linked in. At this point the list does not own it yet, so it is
    // disposed of here before the damage is raised.
    if (FindTextStyleByNumber(sheet_->textStyles, style->value)) {
      DisposeTextStyle(style);
      OldRecordDamaged("two text styles have the same number");
    }
    PushNode(sheet_->textStyles, style);  // linked in at the front, and owned by the list at once
    if (style->value == 0) zero = style;
  }
  if (!zero) return;
  // Style 0 is linked in last, so that it ends up first.
  RemoveNode(sheet_->textStyles, zero, nullptr, false);
  // Styles read in the order 3, 0, 5 stand as 5, 0, 3 after the loop and as 0, 5, 3 after this.
  PushNode(sheet_->textStyles, zero);
  // The sheet's current style is a separate one made from style 0, not the one in the list. It is
  // made before the old one is disposed of, so a shortage of memory leaves the sheet with a style
  // it can still free.
  TextStyle* current = NewTextStyle(gApplicationZone, zero);
  if (!current) RaiseFailure(kErrNoMemory);
  if (sheet_->currentTextStyle) DisposeTextStyle(sheet_->currentTextStyle);
  sheet_->currentTextStyle = current;
}

// Needs the style list and the current style as ReadTextStyles left them; the current style serves
// as the default one. The fallback is held across the whole loop so that texts naming missing
// styles share a single added copy.
void OldSheetReader::ReadTexts() {
  if (!dir_.textCount) return;
  in_.Seek(dir_.textOffset);
  const bool hasStyles = dir_.styleCount > 0;
  TextStyle* fallback = nullptr;
  for (uint32_t i = 0; i < dir_.textCount; ++i) {
    OldTextRecord old = ReadOldTextRecord(&in_, dir_.textSize);
    SheetText* t = NewSheetText(&sheet_->firstText, &sheet_->lastText);
    if (!t) RaiseFailure(kErrNoMemory);
    FillTextFromOld(old, Oldest(), base_, dir_.poolLength, t);
    bool mark = ChooseOldTextStyle(sheet_->textStyles, hasStyles, old, sheet_->currentTextStyle, &fallback, t);
    // A text whose style carries this flag is measured anew as well, even if it found the style it
    // named.
    if (TextStyleFlag(t->style, kStyleNotInstalled)) mark = true;
    if (mark) marked_.insert(t);
  }
}

void OldSheetReader::ReadNets() {
  if (!dir_.netCount) return;
  in_.Seek(dir_.netOffset);
  for (uint32_t i = 0; i < dir_.netCount; ++i) ReadNet();
}

// Reads a net's fixed record, a word with the node count, the nodes, a word with the wire count
// and the wires. Wires name their nodes by index, so all the nodes must be in the table before the
// first wire is read.
void OldSheetReader::ReadNet() {
  SpinBusyCursor();
  SheetNet* net = NewSheetNet();
  if (!net) RaiseFailure(kErrNoMemory);
  AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
  const size_t start = in_.Position();
  in_.Skip(dir_.netSize);
  in_.Seek(start + 18);
  // Bit 0x80 of the byte at 18 says that the record begins with a pool offset and not with an
  // 18-byte name field. It is cleared below, once the name has been read.
  const bool pooled = (in_.Byte() & 0x80) != 0;
  in_.Seek(start);
  std::string name = pooled ? PoolName(in_.Long(), kMaxOldNetNameLength) : ReadFieldName(18, kMaxOldNetNameLength);
  // Only noted here. The net itself gets its name in RenameNets, since the conversion looks at the
  // names of all nets together.
  nets_.push_back({net, name});
  StoredSheetNet& s = net->stored;
  in_.Seek(start + 18);
  in_.Take(s.flags, 2);
  s.flags[0] &= uint8_t(~0x80);
  // In the oldest sheets bit 0x10 puts out bit 0x08: flags of 0x18 become 0x10, while 0x08 alone
  // stays.
  if (Oldest() && (s.flags[0] & 0x10)) s.flags[0] &= uint8_t(~0x08);
  s.priority = int16_t(in_.Word());
  s.reserved20 = in_.Word();
  SetSheetNetBounds(net, ReadRect());
  in_.Seek(start + dir_.netSize);

  // The nodes by their index in the net.
  std::vector<SheetNetNode*> table(80, nullptr);
  const uint16_t nodeCount = in_.Word();
  for (uint32_t j = 0; j < nodeCount; ++j) {
    const size_t at = in_.Position();
    in_.Skip(dir_.nodeSize);
    in_.Seek(at);
    SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
    if (!node) RaiseFailure(kErrNoMemory);
    node->net = net;
    const uint16_t kind = in_.Word();
    in_.Take(node->stored.flags, 2);
    node->stored.position = ReadPoint();
    const int16_t value = int16_t(in_.Word());
    const int16_t index = int16_t(in_.Word());
    in_.Seek(at + dir_.nodeSize);
    if (index < 1) OldRecordDamaged("a node index lies outside its net");
    // Indexes may have gaps, so the table grows to the index and not to the count: index 95 makes
    // 96 places. The test for indexes below 1 must come first; place 0 stays empty because a wire
    // uses index 0 for an end without a node.
    if (size_t(index) >= table.size()) table.resize(size_t(index) + 1, nullptr);
    if (table[size_t(index)]) OldRecordDamaged("two nodes of a net have one index");
    table[size_t(index)] = node;
    if (kind == 1) {
      // For a pin node the value is the component's id, and its sign is dropped. It is widened to
      // 32 bits first, so -32768 becomes 32768 without overflow; no component can have that id, so
      // it is refused as missing.
      const int32_t id = std::abs(int32_t(value));
      auto found = byId_.find(id);
      node->component = found == byId_.end() ? nullptr : found->second;
      if (id < 1 || !node->component) OldRecordDamaged("a pin node names a component that is not on the sheet");
      node->componentId = id;
      node->stored.slotCount = 1;
    } else if (value == kJunctionSlots) {
      node->stored.slotCount = kJunctionSlots;
    } else {
      OldRecordDamaged("a node's slot count is neither a junction's nor a pin's");
    }
  }
  // Node indexes are renumbered from 1 in list order when the sheet is written.
  const uint16_t wireCount = in_.Word();
  // Gathers the first flag byte of all the net's wires; two of its bits are passed on to the net
  // at the end.
  uint8_t combined = 0;
  for (uint32_t k = 0; k < wireCount; ++k) {
    const size_t at = in_.Position();
    in_.Skip(dir_.wireSize);
    in_.Seek(at);
    // Until it rests in a node's slot nothing owns the wire, so each refusal between here and
    // there has to dispose of it before raising.
    SheetWire* wire = NewSheetWire();
    if (!wire) RaiseFailure(kErrNoMemory);
    wire->number = int16_t(in_.Word());
    in_.Take(wire->flags, 2);
    in_.Skip(2);
    const uint32_t startIndex = in_.Long();
    wire->start = ReadPoint();
    const uint32_t endIndex = in_.Long();
    wire->end = ReadPoint();
    wire->startSlot = in_.Byte();
    wire->endSlot = in_.Byte();
    in_.Skip(8);
    const int16_t vertices = int16_t(in_.Word());
    in_.Seek(at + dir_.wireSize);
    // Gives null for index 0, an end that rests in no node. An index with no node behind it
    // disposes of the wire and raises, so the callers get either a node of this net or null.
    auto nodeAt = [&](uint32_t index) -> SheetNetNode* {
      if (index == 0) return nullptr;
      if (index >= table.size() || !table[index]) {
        DisposeSheetWire(wire);
        OldRecordDamaged("a wire names a node outside its net");
      }
      return table[index];
    };
    wire->startNode = nodeAt(startIndex);
    wire->endNode = nodeAt(endIndex);
    // Turns a stored slot, counted from 1, into an index of wireSlots: a junction's slot 3 becomes
    // 2. A pin has the one slot 0, whatever its byte says up to the limit. The result is -1 for no
    // node and -2 for a slot out of range.
    auto slotOf = [&](SheetNetNode* node, uint8_t slot) -> int32_t {
      if (!node) return -1;
      if (slot > kJunctionSlots) return -2;  // a pin's slot byte too, as today's reader holds it
      if (IsPinNode(node)) return 0;
      if (slot < 1) return -2;
      return slot - 1;
    };
    const int32_t s1 = slotOf(wire->startNode, wire->startSlot), s2 = slotOf(wire->endNode, wire->endSlot);
    // The order of these tests matters. Slots of -2 are refused before s1 and s2 are used as
    // indexes, and a wire without nodes before the two ends are compared. Both ends in one slot of
    // the same node need their own test, as that slot still looks empty here. The corners, four
    // bytes each, are counted against the rest of the file before a block is made for them.
    const char* damage = nullptr;
    if (!wire->startNode && !wire->endNode)
      damage = "a wire rests in no node";
    else if (s1 == -2 || s2 == -2)
      damage = "a wire slot lies outside 1 to 4";
    else if ((wire->startNode && wire->startNode->wireSlots[s1]) || (wire->endNode && wire->endNode->wireSlots[s2]) ||
             (wire->startNode == wire->endNode && s1 == s2))
      damage = "two wires take one slot of a node";
    else if (vertices < 0 || size_t(vertices) * 4 > in_.Left())
      damage = "a wire's corners run past the end of the file";
    if (damage) {
      DisposeSheetWire(wire);
      OldRecordDamaged(damage);
    }
    // From here the net owns the wire through its nodes' slots.
    if (wire->startNode) wire->startNode->wireSlots[s1] = wire;
    if (wire->endNode) wire->endNode->wireSlots[s2] = wire;
    // Starts as the box around the two ends and is widened by each corner below. The file's own
    // rectangle for the wire, if any, is not used.
    Rect bounds = {std::min(wire->start.v, wire->end.v), std::min(wire->start.h, wire->end.h),
                   std::max(wire->start.v, wire->end.v), std::max(wire->start.h, wire->end.h)};
    if (vertices > 0) {
      wire->vertices = NewHandle(4 * int32_t(vertices));
      if (!wire->vertices) RaiseFailure(kErrNoMemory);
      for (int32_t v = 0; v < vertices; ++v) {
        Point p = ReadPoint();
        WireVertices(wire)[v] = p;
        bounds.top = std::min(bounds.top, p.v), bounds.left = std::min(bounds.left, p.h);
        bounds.bottom = std::max(bounds.bottom, p.v), bounds.right = std::max(bounds.right, p.h);
      }
    }
    wire->vertexCount = vertices;
    wire->bounds = bounds;
    Reserve(sheet_->wireNumberSet, wire->number, "a wire's number is 0 or less");
    combined |= wire->flags[0];
  }
  // The count is taken from the slots really filled, not from the file: a junction with wires in
  // its first and third slot gets 2.
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    int16_t used = 0;
    for (SheetWire* w : node->wireSlots) used = int16_t(used + (w ? 1 : 0));
    node->stored.wireCount = used;
  }
  // These bits are only added. A net flag already set in the file stays, even if no wire bears it
  // out.
  if (combined & kWireBridge) s.flags[0] |= kNetHasBridge;
  if (combined & kWireNetSymbolEnd) s.flags[0] |= kNetHasNetSymbolEnd;
}

// Converts all old names in one call, whose results stand in the order of the nets, then names
// each net and brings its labels along. It must run after ReadTexts, or there would be no labels
// to change.
void OldSheetReader::RenameNets() {
  std::vector<std::string> old;
  for (const OldNet& n : nets_) old.push_back(n.name);
  const std::vector<std::string> names = ConvertOldNetNames(old);
  // The labels that showed a renamed net's old name show the new one. They
  // are found by the name they show, gathered in one walk of the texts, so
  // that renaming every net of a large sheet does not walk the texts once
  // per net; a label a rename moved to a name a later net gives up moves on
  // with that net, as it did when each rename looked at every text.
  std::unordered_map<std::string, std::vector<SheetText*>> labels;
  bool renamed = false;
  // The walk over the texts is spared when no net with a name changes it. A net without an old
  // name does not count, as no label can be traced to it.
  for (size_t i = 0; i < nets_.size(); ++i) renamed = renamed || (names[i] != old[i] && !old[i].empty());
  if (renamed)
    for (SheetText* t = WalkSheetTexts(sheet_); t; t = t->next)
      if (t->stored.textKind == kTextNetLabel) labels[PoolText(t->stored.string)].push_back(t);
  for (size_t i = 0; i < nets_.size(); ++i) {
    unsigned char pascal[256];
    pascal[0] = uint8_t(names[i].size());
    std::memcpy(pascal + 1, names[i].data(), names[i].size());
    // Done for unchanged names too, because ReadNet did not set any. The length goes into one byte
    // and the buffer has 256, so a converted name must not exceed 255 characters.
    SetSheetNetName(nets_[i].net, sheet_->namePool, pascal);
    if (names[i] == old[i] || old[i].empty()) continue;
    auto shown = labels.find(old[i]);
    if (shown == labels.end() || shown->second.empty()) continue;
    std::vector<SheetText*> moved;
    // The list is taken out before the map is touched again: looking up the new name below may add
    // an entry and rehash the map, which would make the iterator shown invalid. It also leaves
    // nothing under the old name, so a second net of that name finds no labels to move.
    moved.swap(shown->second);
    const uint32_t token = Intern(names[i]);
    for (SheetText* t : moved) {
      t->stored.string = token;
      marked_.insert(t);
    }
    // With nets renamed A to B and then B to C, a label showing A is entered under B here and
    // found again there, so it ends as C.
    std::vector<SheetText*>& now = labels[names[i]];
    now.insert(now.end(), moved.begin(), moved.end());
  }
}

// Each bus is a fixed record, its segments, and then its member names, each with a length byte.
// The nets must have been read, since the members are joined to them here.
void OldSheetReader::ReadBuses() {
  if (!dir_.busCount) return;
  in_.Seek(dir_.busOffset);
  for (uint32_t i = 0; i < dir_.busCount; ++i) {
    Handle bus = NewSheetBus();
    if (!bus) RaiseFailure(kErrNoMemory);
    AppendSheetBus(bus, &sheet_->firstBus, &sheet_->lastBus);
    const size_t start = in_.Position();
    in_.Skip(dir_.busSize);
    in_.Seek(start);
    SheetBus* b = BusOf(bus);
    in_.Take(b->flags, 2);
    std::string name = ReadFieldName(18, kMaxBusNameLength);
    std::memset(b->name, 0, sizeof b->name);
    b->name[0] = uint8_t(name.size());
    std::memcpy(b->name + 1, name.data(), name.size());
    const int16_t members = int16_t(in_.Word()), segments = int16_t(in_.Word());
    const int16_t priority = int16_t(in_.Word());
    // Below version 816 the stored word is read over, to keep the cursor in step, and the priority
    // is 1.
    b->priority = Before(816) ? 1 : priority;
    in_.Seek(start + dir_.busSize);
    if (members < 0 || segments < 0) OldRecordDamaged("a bus's counts are below 0");
    for (int32_t k = 0; k < segments; ++k) {
      const size_t at = in_.Position();
      in_.Skip(dir_.segmentSize);
      in_.Seek(at);
      BusSegment segment{};
      segment.rect = ReadRect();
      in_.Take(segment.flags, 2);
      segment.number = int16_t(in_.Word());
      in_.Seek(at + dir_.segmentSize);
      if (segment.number < 1) OldRecordDamaged("a bus segment's number is 0 or less");
      // A number used twice is reported but does not stop the reading: the segment is still added,
      // with that number. Only a number not yet in use is reserved.
      if (NumberInUse(sheet_->busSegmentNumberSet, segment.number))
        ReportSchematicError(kErrBusSegmentUsedTwice);
      else if (!ReserveNumber(sheet_->busSegmentNumberSet, segment.number, kMaxSixteenBitNumber))
        RaiseFailure(kErrNoMemory);
      if (!AddBusSegment(bus, segment)) RaiseFailure(kErrNoMemory);
    }
    for (int32_t m = 0; m < members; ++m) {
      std::string member(in_.Byte(), '\0');
      in_.Take(member.data(), member.size());
      // Compares with the names as the file had them, not with the converted ones, and takes the
      // first net that matches. An unknown member ends the conversion with its own error and not
      // as damage.
      auto found = std::find_if(nets_.begin(), nets_.end(), [&](const OldNet& n) { return n.name == member; });
      if (found == nets_.end()) RaiseFailure(kErrBusMemberMissing);
      // A net points to a single bus, so a second bus claiming it is refused. A net listed twice
      // in the same bus passes this test.
      if (found->net->bus && found->net->bus != bus) OldRecordDamaged("a net is a member of more than one bus");
      if (AddNetToBus(bus, found->net) < 0) RaiseFailure(kErrNoMemory);
      found->net->stored.flags[0] |= kNetBusMember;
    }
  }
}

// A package: its record (today's 20 bytes, whose field slots hold the length
// of the text at +4 and of the hidden-name set at +16), the text, the set
// when its length is above 0, the section entries and each entry's pin-swap
// text (its length in the entry's slot at +8).
void OldSheetReader::ReadPackages() {
  if (!dir_.packageCount) return;
  in_.Seek(dir_.packageOffset);
  // Entries of 14 bytes carry a pin-pair count, shorter ones do not. The same test also tells the
  // oldest packages, whose flags and comma-separated texts need converting.
  const bool wholeEntries = dir_.entrySize >= kOldSectionFields;
  for (uint32_t i = 0; i < dir_.packageCount; ++i) ReadPackage(wholeEntries);
  // Must follow the last package directly: it compares the cursor's place with the offset of the
  // names and does not seek there.
  ReadPackageNames();
}

void OldSheetReader::ReadPackage(bool wholeEntries) {
  SpinBusyCursor();
  Handle package = NewSheetPackage(&sheet_->firstPackage, &sheet_->lastPackage);
  if (!package) RaiseFailure(kErrNoMemory);
  const size_t start = in_.Position();
  in_.Skip(dir_.packageSize);
  in_.Seek(start);
  uint8_t flags[2];
  in_.Take(flags, 2);
  const int16_t count = int16_t(in_.Word());
  const uint32_t textLength = in_.Long();
  in_.Skip(8);  // the section and link slots mean nothing in a file
  // Read as signed, so a length of 0 or below means no set of hidden names and is not damage.
  const int32_t hiddenLength = int32_t(in_.Long());
  in_.Seek(start + dir_.packageSize);
  // Tested before the count sizes any block or moves the cursor.
  if (count < 0 || count > kMaxPackageSections) OldRecordDamaged("a package has more than 26 sections");
  if (!wholeEntries) flags[0] = kPackageMark, flags[1] = 0;  // the oldest packages
  std::memcpy(PackageOf(package)->packageFlags, flags, 2);
  Handle text = TakeBlock(textLength, "a package's text runs past the end of the file");
  PackageOf(package)->packageFields = text;
  if (text && !wholeEntries) std::replace(HandleData(text), HandleData(text) + GetHandleSize(text), ',', '\t');
  if (hiddenLength > 0)
    PackageOf(package)->hiddenNames =
        TakeBlock(uint32_t(hiddenLength), "a package's hidden names run past the end of the file");
  ReadPackageSections(package, count, wholeEntries);
}

void OldSheetReader::ReadPackageSections(Handle package, int16_t count, bool wholeEntries) {
  // Room for at least one section is made even when the count is 0, so the package has a block in
  // any case. It is cleared, so a section no component fills has none, and one whose text is not
  // read yet holds no stray reference.
  Handle sections = NewHandleClear(Size(sizeof(ComponentSection)) * std::max<int32_t>(count, 1));
  if (!sections) RaiseFailure(kErrNoMemory);
  PackageOf(package)->sections = sections;
  PackageOf(package)->sectionCount = count;
  const size_t stride = wholeEntries ? kOldSectionFields : dir_.entrySize;
  // With a stride of 14 and 3 sections this moves 42 bytes forward, which raises if they are not
  // there, and then back again.
  in_.Skip(stride * size_t(count));  // every entry is there before one is taken
  in_.Seek(in_.Position() - stride * size_t(count));
  std::vector<uint32_t> links(static_cast<size_t>(count)), lengths(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    // Always 14 bytes of zeros, of which a shorter stride fills only the first 12 or 13, so the
    // lookups by offset below stay inside the vector.
    std::vector<uint8_t> entry(kOldSectionFields, 0);
    in_.Take(entry.data(), stride);
    links[size_t(k)] = BigLongAt(entry, 0);
    lengths[size_t(k)] = BigLongAt(entry, 8);
    ComponentSection& section = SectionsOf(sections)[k];
    section.classId = BigLongAt(entry, 4);
    // Entries shorter than today's hold no pair count (a 13th byte is padding).
    section.pinSwapCount = stride >= kOldSectionFields ? BigWordAt(entry, 12) : 0;
  }
  // A second loop, because the pin-swap texts stand after all the entries, in the entries' order.
  // Lengths and links therefore had to be put aside in the first one.
  for (int32_t k = 0; k < count; ++k) {
    Handle swaps = TakeBlock(lengths[size_t(k)], "a section's pin-swap text runs past the end of the file");
    SectionsOf(sections)[k].pinSwaps = swaps;
    // A section with a count keeps its text untouched. One without it, which can be an entry of
    // full size that holds 0, has it parsed from the text: "2,A,B" gives the count 2 and leaves
    // "A", a tab and "B".
    if (!swaps || SectionsOf(sections)[k].pinSwapCount) continue;
    // Without its count the text begins with it: "count,pin,pin,...".
    std::string text(HandleData(swaps), size_t(GetHandleSize(swaps)));
    std::replace(text.begin(), text.end(), ',', '\t');
    const size_t tab = text.find('\t');
    std::string number = text.substr(0, tab);
    // Strips blanks at both ends. For a text of blanks only, the search finds nothing and the
    // minimum with the size makes this erase all of it; for an empty one the next line's position
    // wraps to 0 and erases nothing more.
    number.erase(0, std::min(number.size(), number.find_first_not_of(' ')));
    number.erase(std::min(number.size(), number.find_last_not_of(' ') + 1));
    // The limit of five digits is tested before the conversion, so stoul cannot overflow and
    // throw. 65535 is taken, 65536 refused.
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(number) > UINT16_MAX)
      OldRecordDamaged("a section's pin-swap count is not a number");
    SectionsOf(sections)[k].pinSwapCount = uint16_t(std::stoul(number));
    const std::string rest = tab == std::string::npos ? std::string() : text.substr(tab + 1);
    if (rest.empty()) {
      // The section lets go of the block before it is freed, so the two never both count on it.
      SectionsOf(sections)[k].pinSwaps = 0;
      DisposeHandle(swaps);
      continue;
    }
    // The rest is shorter than the text it was cut from, so the block shrinks. The characters come
    // from a copy, so it does not matter that the source and target were the same block.
    if (SetHandleSize(swaps, Size(rest.size()))) RaiseFailure(kErrNoMemory);
    std::memcpy(HandleData(swaps), rest.data(), rest.size());
  }
  // A packaged component fills the first section that names its id (the low
  // half of the link; -1 is an empty section): the components of an id take
  // its sections in the order of both. The packaged components are gathered
  // by id once for all packages, not walked again for each.
  if (!packagedGathered_) {
    for (SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next)
      if (c->stored.componentFlags[0] & kComponentPackaged) packagedById_[uint16_t(c->stored.componentId)].push_back(c);
    packagedGathered_ = true;
  }
  // Made anew for each package. If components X and Y both have id 7 and three sections name 7,
  // the first gets X, the second Y and the third stays empty; another package naming 7 starts with
  // X again.
  std::unordered_map<uint16_t, size_t> placed;  // of each id, the components that have a section
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t link = links[size_t(k)];
    if (link == kEmptySectionReference) continue;
    // Both sides are cut to 16 unsigned bits, so the id compares equal whatever the upper half of
    // the link holds.
    const uint16_t id = uint16_t(link & 0xFFFF);
    auto components = packagedById_.find(id);
    if (components == packagedById_.end()) continue;
    size_t& next = placed[id];
    if (next < components->second.size()) SectionsOf(sections)[k].component = components->second[next++];
  }
}

// The package names follow the packages; a file whose packages end
// elsewhere has none that can be told apart from other bytes.
void OldSheetReader::ReadPackageNames() {
  if (!dir_.packageNameCount) return;
  if (in_.Position() != dir_.packageNameOffset) {
    // Names that cannot be located matter only if some package uses them. A hidden-name set with a
    // byte other than 0 does, and that makes the file damaged; otherwise the names are left out
    // without a word.
    for (Handle p = sheet_->firstPackage; p; p = PackageOf(p)->next) {
      Handle set = PackageOf(p)->hiddenNames;
      if (set && std::any_of(HandleData(set), HandleData(set) + GetHandleSize(set), [](char b) { return b != 0; }))
        OldRecordDamaged("the package names do not follow the packages");
    }
    return;  // nothing names them: today's writer would leave them out as well
  }
  std::set<int16_t> indexes;
  for (uint32_t i = 0; i < dir_.packageNameCount; ++i) {
    SpinBusyCursor();
    const int16_t index = int16_t(in_.Word());
    in_.Skip(4);
    const uint8_t length = in_.Byte();
    if (length == 0) {
      // Below version 832 an empty name is followed by one byte more, which must be passed over to
      // reach the next record: 2 + 4 + 1 + 1, 8 bytes in all. Such records are dropped, and their
      // index is not tested.
      if (Before(832)) in_.Skip(1);
      continue;
    }
    std::string name(length, '\0');
    in_.Take(name.data(), length);
    if (index < 1) OldRecordDamaged("a package name's index is below 1");
    if (!indexes.insert(index).second) OldRecordDamaged("two package names have one index");
    if (Before(832)) std::replace(name.begin(), name.end(), ',', '\t');
    // The block has the head, the length byte and the characters, but not less than the minimum
    // size; what a short name leaves over is 0.
    Handle record = NewHandleClear(std::max<Size>(kPackageNameMinimumSize, kPackageNameHeadSize + 1 + Size(length)));
    if (!record) RaiseFailure(kErrNoMemory);
    HandleAs<PackageNameRecord>(record)->index = index;
    HandleAs<PackageNameRecord>(record)->name[0] = length;
    std::memcpy(HandleAs<PackageNameRecord>(record)->name + 1, name.data(), length);
    AppendPackageNameRecord(record, &sheet_->firstPackageName, &sheet_->lastPackageName);
  }
}

// Goes over the sheet's texts once, converts characters by the kind of text, and measures again
// where needed. A changed string gets a new token; the old pool entry is left alone, since other
// texts may share it.
void OldSheetReader::TextPass() {
  for (SheetText* t = sheet_->firstText; t; t = t->next) {
    const int16_t kind = t->stored.textKind;
    const bool free = (TextFlagsWord(t) & kTextFlagFree) != 0;
    // Loose texts, and reference designators with the free flag, are translated as a whole, as
    // they have no separator to respect.
    if (kind == kTextLoose || (kind == kTextRefDes && free)) {
      std::string text = PoolText(t->stored.string);
      if (TranslateOldText(&text)) {
        t->stored.string = Intern(text);
        marked_.insert(t);
      }
    } else if (kind > 0 && !free) {
      auto found = byId_.find(t->stored.ownerId);
      SheetComponent* owner = found == byId_.end() ? nullptr : found->second;
      // Labels of components whose class has a class record stay as they are. The continue also
      // skips the measuring below, so these texts keep their stored bounds even in old versions
      // and when marked.
      if (owner && classKeys_.count(owner->stored.classId)) continue;
      std::string text = PoolText(t->stored.string);
      // Without a separator the whole text is the label, and the part carried over is empty.
      const size_t cut = std::min(text.find(char(kLabelSeparator)), text.size());
      std::string label = text.substr(0, cut);
      if (TranslateOldText(&label)) {
        // The mark "!" is put in front only when translating changed the label; an unchanged label
        // keeps its token and gets no mark.
        t->stored.string = Intern("!" + label + text.substr(cut));
        marked_.insert(t);
      }
    } else if (kind > 0 && free && Before(816)) {
      std::string text = PoolText(t->stored.string);
      std::string upper = UpperAscii(text);
      // Needs no mark: this branch is for versions below 816, and those are below 832 too, so the
      // text is measured anyway.
      if (upper != text) t->stored.string = Intern(upper);
    }
    if (Before(832) || marked_.count(t)) {
      // Measured anew from its string and style, keeping its top-left corner.
      const Rect r = ComputeSheetTextBounds(t, sheet_->namePool);
      const Rect b = t->stored.bounds;
      // The computed rectangle's bottom and right serve as height and width. A text at top 40 and
      // left 100 that measures 12 by 60 gets the bounds 40, 100, 52, 160.
      t->stored.bounds = Rect{b.top, b.left, int16_t(b.top + r.bottom), int16_t(b.left + r.right)};
    }
  }
}

}  // namespace

// Judges only whether this can be an old sheet's header; it does not test the version's range or
// whether the header's length and offsets lie within the file. Its callers do that. On a refusal
// past the size test the header already holds the values read.
OSErr ReadOldSheetHeader(const std::vector<uint8_t>& file, OldSheetHeader* header) {
  *header = OldSheetHeader{};
  if (file.size() < kOldSheetHeaderMinimum) return kErrNotSchematic;
  header->version = BigWordAt(file, 0);
  header->headerLength = BigLongAt(file, 2);
  header->directoryOffset = BigLongAt(file, 6);
  header->saveCount = BigLongAt(file, 12);
  header->drawingNumber = BigLongAt(file, 16);
  header->fileType = BigLongAt(file, 20);
  // Files of versions 800 and 816 may have 0 where the file type stands; in other versions a 0
  // there is refused like a wrong type.
  const bool untyped = (header->version == 800 || header->version == 816) && header->fileType == 0;
  if (header->headerLength < kOldSheetHeaderMinimum) return kErrNotSchematic;
  if (!untyped && header->fileType != kSheetFileType) return kErrNotSchematic;
  return noErr;
}

// On success the caller owns the sheet and must dispose of it. On an error the sheet is null and
// the extras are empty, so nothing is left that refers to the components disposed of here.
OSErr ReadOldSheet(const std::vector<uint8_t>& file, SheetRecord** sheet, OldSheetExtras* extras) {
  *sheet = nullptr;
  *extras = OldSheetExtras{};
  SheetRecord* made = NewSheetRecord();
  if (!made) return kErrNoMemory;
  // Every component's, text's and net's names are interned in the sheet's
  // pool: searched through an index, not through all the pool's bytes.
  StringPoolIndexing indexing;
  OSErr err = ArmFailureFrame([&] { OldSheetReader(file, made, extras).Read(); });
  if (err == -1) err = kErrNoMemory;  // no failure frame could be had
  if (err) {
    *extras = OldSheetExtras{};
    DisposeSheetRecord(made);
    return err;
  }
  *sheet = made;
  return noErr;
}

// The writer finds the extras through a global that is set only for this one save. They must be
// those read with this very sheet, since the text blocks are found by component address.
bool SaveOldSheet(SheetRecord* sheet, const OldSheetExtras& extras, const FSSpec* target) {
  gSheetWriteExtras = &extras;
  const bool saved = SafeSaveSchematic(sheet, target, true);
  gSheetWriteExtras = nullptr;
  return saved;
}

// Tells the user about each refusal itself and returns nothing. The old file is only opened for
// reading; the result goes to a file chosen in the save dialog.
void UpdateSchematicFile(const FSSpec* file) {
  // A file tag is a file of today: of the sheet type it needs nothing.
  StreamRef stream = nullptr;
  OSErr err = OpenFileStream(file, fsRdPerm, &stream);
  if (!err) {
    OSType type = 0;
    uint16_t version = 0;
    Boolean swapped = false;
    err = ReadFileTag(stream, &type, &version, &swapped);
    CloseFileStream(stream, false);
    if (!err && type == kSheetFileType) {
      ShowInfoMessage(FileErrorText(kErrNotSchematic, FSSpecPath(*file), "updated", kAlreadyUpdatedMessage));
      return;
    }
    // Here a good tag names another type, so the file is no sheet. A bad tag is the expected case,
    // since old sheets have none: the error is cleared and reading goes on. Other errors stay and
    // are reported below.
    if (!err)
      err = kErrNotSchematic;
    else if (err == kErrBadFileTag)
      err = noErr;
  }
  std::vector<uint8_t> bytes;
  int16_t ref = 0;
  if (!err) err = FSpOpenDF(file, fsRdPerm, &ref);
  if (!err) {
    err = ReadWholeLibraryFile(ref, kMaxOldSheetBytes, &bytes);
    FSClose(ref);
  }
  // The version is tested before the rest is read, so that a sheet older than 800 gets its own
  // message. A file of fewer than two bytes passes by here and is refused for its size in
  // ReadOldSheet.
  if (!err && bytes.size() >= 2) {
    const uint16_t version = BigWordAt(bytes, 0);
    if (version > kNewestOldSheetVersion)
      err = kErrNotSchematic;
    else if (version < kOldestSheetVersion) {
      ShowInfoMessage(FileErrorText(kErrSheetTooOld, FSSpecPath(*file), "updated", kOldSheetTooOldMessage));
      return;
    }
  }
  SheetRecord* sheet = nullptr;
  OldSheetExtras extras;
  if (!err) err = ReadOldSheet(bytes, &sheet, &extras);
  if (err) {
    // The reader raises the end-of-file error for all damage, so it is turned into the sheet's
    // damage error here, with the noted reason, before the user is told.
    if (err == kErrEndOfFile) NoteSheetDamage(OldRecordDamageReason()), err = kErrSheetDamaged;
    ReportSchematicFileError(err, *file, "updated");
    return;
  }
  FSSpec proposed{};
  // When no file specification can be made from the proposed name, the original's serves as the
  // proposal; saving over it is still refused below.
  if (FSMakeFSSpec(file->folder, ProposedUpdateName(FSSpecName(*file), ".SCM"), &proposed) != noErr) proposed = *file;
  sheet->fileSpec = proposed;
  FSSpec target{};
  if (SaveDocumentAs(sheet, kSheetDocument, &target)) {
    FileIdentity a{}, b{};
    // Comparing paths alone would miss one file reached under two names, so the file identities
    // are compared as well. A target that does not exist yet has none, and then only the paths
    // count.
    if (FSSpecPath(target) == FSSpecPath(*file) ||
        (FSpGetFileIdentity(file, &a) == noErr && FSpGetFileIdentity(&target, &b) == noErr && SameFileIdentity(a, b))) {
      ShowInfoMessage("\"" + FSSpecPath(target) + "\": " + kSaveOverOriginalMessage);
    } else if (!RefuseLibraryInUse(&target)) {
      SetCursorByID(kWatchCursor);
      SaveOldSheet(sheet, extras, &target);
    }
  }
  // Reached whether the save was done, refused or cancelled, as the sheet belongs to this function
  // from the moment ReadOldSheet succeeds.
  DisposeSheetRecord(sheet);
}
