// Reading the schematic sheet file.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/CheckedStreamReader.h"
#include "kit/FailureFrames.h"
#include "kit/FileTag.h"
#include "kit/files/ChangedOnDisk.h"
#include "platform/core/Memory.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Printing.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/files/SheetFileInternal.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"
#include "suite/dialogs/CommonDialogs.h"

bool gEcoImportInProgress = false;

void InitSheetFileModule() { gEcoImportInProgress = false; }

void RegisterSheetFileTypes() {
  RegisterFileType(kSheetFileType, ".SCM", "Schematic Files");
  RegisterFileType(kAsciiSchematicType, ".ASC", "ASCII Files");
  RegisterFileType(kDxfFileType, ".DXF", "DXF Files");
}

void SwapSheetDirectory(void* directory) { SwapByTemplate(directory, kSheetDirectoryTemplate); }

void PresetSheetDirectory(SheetDirectory* d) {
  std::memset(d, 0, sizeof *d);
  SheetRecordSizes sizes;
  d->componentSize = sizes.component;
  d->textSize = sizes.text;
  d->netSize = sizes.net;
  d->nodeSize = sizes.node;
  d->wireSize = sizes.wire;
  d->busSize = sizes.bus;
  d->segmentSize = sizes.segment;
  d->packageSize = sizes.package;
  d->sectionEntrySize = sizes.sectionEntry;
  d->packageNameSize = sizes.packageName;
}

namespace sheet_file_detail {

[[noreturn]] void Damaged(const char* reason) {
  NoteSheetDamage(reason);
  RaiseFailure(kErrSheetDamaged);
  std::abort();  // readers run inside a failure frame
}

void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

}  // namespace sheet_file_detail

using namespace sheet_file_detail;

namespace {

// The file is read through a buffer of its size, within these bounds.
constexpr int32_t kSmallestReadBuffer = 4096;
constexpr int32_t kLargestReadBuffer = 1 << 20;

// The reader's state over one file: the stream, the sheet being filled and
// where the sheet data end. Whatever runs past that end, or a section outside
// the body, is damage.
class SheetReader : CheckedStreamReader {
 public:
  SheetReader(StreamRef stream, SheetRecord* sheet, bool swapped, int32_t end)
      : CheckedStreamReader(stream, swapped,
                            Extent{kSheetBodyStart, end, "a record runs past the end of the sheet data",
                                   "a section lies outside the sheet data"}),
        sheet_(sheet) {}

  void ReadDirectory(uint32_t offset);
  // About the bytes the sheet's records take in memory, from the directory:
  // the room readied before they are read.
  int64_t RecordRoom() const;
  void ReadBody(int16_t projectSheetNumber);

 private:
  void RunsShort(const char* reason) override { Damaged(reason); }
  void Failed(OSErr err) override { RaiseFailure(err); }

  // A handle block: none for the length -1; a length beyond the data is damage.
  Handle Block(const char* reason) {
    int32_t length = int32_t(Long());
    if (length == -1) return 0;
    Need(length, reason);
    Handle h = NewHandle(length);
    if (!h) RaiseFailure(kErrNoMemory);
    OSErr err = ReadStreamExactly(stream_, HandleData(h), length);
    if (err) {
      DisposeHandle(h);
      RaiseFailure(err);
    }
    return h;
  }
  void CheckToken(uint32_t token) const {
    int32_t length = PoolTokenLength(token);
    if (length == 0) return;
    int64_t offset = PoolTokenOffset(token);
    // The pool's size as read, not asked of the pool for each of the
    // sheet's tens of thousands of tokens.
    const int64_t used = sheet_->namePool == readPool_ ? readPoolUsed_ : PoolUsed(sheet_->namePool);
    if (offset < kStringPoolHeaderSize || offset + length > used) Damaged("a token lies outside the name pool");
  }
  static void CheckNumber(int32_t n) {
    if (n <= 0) Damaged("an id or number is 0 or less");
  }
  // The busy cursor turns as the records are read; the clock is read at
  // every 32nd record, not at each of the tens of thousands.
  static void Spin(uint32_t record) {
    if ((record & 31) == 0) SpinBusyCursor();
  }
  void Reserve(Handle set, int32_t n) {
    if (!ReserveNumber(set, n, kMaxSixteenBitNumber)) RaiseFailure(kErrNoMemory);
  }

  void ReadNamePool();
  void ReadComponents();
  SheetElement* ReadElement(int64_t entryEnd);
  void ReadTextStyles();
  void ReadTexts();
  void ReadNets();
  void ReadNet(SheetNet* net);
  void ReadWire(const std::vector<SheetNetNode*>& table, uint8_t* combined);
  void ReadBuses();
  void ReadPackages();
  void ReadPackage();
  void ReadPackageNames();

  // The first component of each id (as FindSheetComponentById finds it), by
  // a table rather than a walk of the list per pin.
  SheetComponent* ComponentById(int32_t id) {
    if (byId_.empty()) {
      byId_.assign(size_t(kMaxSixteenBitNumber) + 1, nullptr);
      for (SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) {
        int16_t own = c->stored.componentId;
        if (own >= 1 && !byId_[size_t(own)]) byId_[size_t(own)] = c;
      }
    }
    return id >= 1 && id <= kMaxSixteenBitNumber ? byId_[size_t(id)] : nullptr;
  }

  // The packaged components of each id (as stored, 16 bits) in list order,
  // gathered once for all the packages instead of a walk of the list each.
  const std::vector<SheetComponent*>& PackagedComponents(uint16_t id) {
    if (!packagedKnown_) {
      for (SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next)
        if (c->stored.componentFlags[0] & kComponentPackaged) packaged_[uint16_t(c->stored.componentId)].push_back(c);
      packagedKnown_ = true;
    }
    static const std::vector<SheetComponent*> kNone;
    auto found = packaged_.find(id);
    return found == packaged_.end() ? kNone : found->second;
  }

  SheetRecord* sheet_;
  StringPool readPool_ = 0;  // the name pool as read, and its size then
  int64_t readPoolUsed_ = 0;
  std::vector<SheetComponent*> byId_;
  std::unordered_map<uint16_t, std::vector<SheetComponent*>> packaged_;
  bool packagedKnown_ = false;
  SheetDirectory dir_{};
  SheetRecordSizes sizes_;
  std::vector<uint8_t> scratch_;
  std::vector<SheetNetNode*> nodes_;  // the net being read's nodes by index
};

void SheetReader::ReadDirectory(uint32_t offset) {
  if (offset < uint32_t(kStoredSheetFileOffset + kStoredSheetSize) || int64_t(offset) + kSheetDirectorySize > End())
    Damaged("the directory lies outside the sheet data");
  Check(SetStreamPosition(stream_, int32_t(offset)));
  Check(ReadStreamExactly(stream_, &dir_, kSheetDirectorySize));
  if (swapped_) SwapSheetDirectory(&dir_);
  // The class records a converted sheet keeps run from the sections' end to
  // the stored file length, each a 32-bit length and its bytes; they mean
  // nothing to this program and are passed over.
  if (dir_.endOffset > uint32_t(End()) || (dir_.zero4 == 0 && dir_.endOffset != uint32_t(End())))
    Damaged("the directory's end differs from the stored file length");
  if (dir_.zero4 > 0) {
    Seek(dir_.endOffset);
    for (uint32_t i = 0; i < dir_.zero4; ++i) {
      uint32_t length = Long();
      if (length < 8) Damaged("a class record is shorter than its link and key");
      Skip(length);
    }
    if (GetStreamPosition(stream_) != End()) Damaged("the class records do not end at the stored file length");
  }
  // Larger records than this format's are read to this format's size and their
  // surplus skipped; smaller ones cannot hold the fields.
  const uint16_t stored[] = {dir_.componentSize,    dir_.textSize,       dir_.netSize,     dir_.nodeSize,
                             dir_.wireSize,         dir_.busSize,        dir_.segmentSize, dir_.packageSize,
                             dir_.sectionEntrySize, dir_.packageNameSize};
  const uint16_t format[] = {sizes_.component, sizes_.text,    sizes_.net,     sizes_.node,         sizes_.wire,
                             sizes_.bus,       sizes_.segment, sizes_.package, sizes_.sectionEntry, sizes_.packageName};
  for (size_t i = 0; i < std::size(stored); ++i)
    if (stored[i] < format[i]) Damaged("a record size in the directory is below the format's");
}

int64_t SheetReader::RecordRoom() const {
  // Each section runs from its offset to the next section's (or the data's end).
  const uint32_t offsets[] = {dir_.namePoolOffset, dir_.componentsOffset,  dir_.textStylesOffset,
                              dir_.textsOffset,    dir_.netsOffset,        dir_.busesOffset,
                              dir_.packagesOffset, dir_.packageNamesOffset};
  auto length = [&](uint32_t offset) -> int64_t {
    if (!offset) return 0;
    int64_t next = End();
    for (uint32_t o : offsets)
      if (o > offset) next = std::min<int64_t>(next, o);
    return std::max<int64_t>(0, next - offset);
  };
  // A component's record and its elements (a stored element of 26 bytes and
  // its data is a block of 32 and the data, rounded up to 8); a text's
  // record; a net's records, whose nodes and wires take about four times
  // what they are stored in (a 12-byte node is a block of 80, a wire of 38
  // bytes one of 64 with its corners' block); the name pool and the rest as
  // stored.
  const int64_t components = length(dir_.componentsOffset);
  const int64_t elements = std::max<int64_t>(0, components - int64_t(dir_.componentCount) * (dir_.componentSize + 10));
  return int64_t(dir_.componentCount) * int64_t(sizeof(SheetComponent)) + elements * 13 / 10 +
         int64_t(dir_.textCount) * int64_t(sizeof(SheetText)) + length(dir_.netsOffset) * 4 +
         length(dir_.namePoolOffset) + length(dir_.textStylesOffset) + length(dir_.busesOffset) +
         length(dir_.packagesOffset) + length(dir_.packageNamesOffset);
}

void SheetReader::ReadBody(int16_t projectSheetNumber) {
  ReadNamePool();
  ReadComponents();
  ReadTextStyles();
  ReadTexts();
  ReadNets();
  ReadBuses();
  if (projectSheetNumber == 0) {
    ReadPackages();
    ReadPackageNames();
  }
  for (SheetText* t = WalkSheetTexts(sheet_); t; t = t->next) {
    uint16_t flags = TextFlagsWord(t);
    if (!(flags & kTextFlagFontReplaced)) continue;
    SetTextFlagsWord(t, uint16_t(flags & ~kTextFlagFontReplaced));
    RecomputeSheetTextBounds(t, sheet_->namePool);
  }
}

void SheetReader::ReadNamePool() {
  Seek(dir_.namePoolOffset);
  Handle pool = Block("the name pool runs past the end of the sheet data");
  if (!pool) Damaged("the sheet has no name pool");
  if (swapped_) SwapStringPoolHeader(HandleData(pool), GetHandleSize(pool));
  if (CheckStringPool(pool) != noErr) {
    DisposeHandle(pool);
    Damaged("the name pool is damaged");
  }
  DisposeStringPool(sheet_->namePool);
  sheet_->namePool = pool;
  readPool_ = pool;
  readPoolUsed_ = PoolUsed(pool);
}

void SheetReader::ReadComponents() {
  if (!dir_.componentCount) return;
  Seek(dir_.componentsOffset);
  for (uint32_t i = 0; i < dir_.componentCount; ++i) {
    Spin(i);
    SheetComponent* c = NewSheetComponent();
    if (!c) RaiseFailure(kErrNoMemory);
    AppendSheetComponent(c, &sheet_->firstComponent, &sheet_->lastComponent);
    StoredSheetComponent stored{};
    Record(&stored, sizeof stored, dir_.componentSize);
    if (swapped_) SwapByTemplate(&stored, kStoredComponentTemplate);
    SetStoredSheetComponent(&c->stored, stored);
    CheckNumber(c->stored.componentId);
    CheckToken(c->stored.symbolName);
    Reserve(sheet_->componentIdSet, c->stored.componentId);
    uint32_t n = Long();
    Need(n, "a component entry runs past the end of the sheet data");
    int64_t entryEnd = GetStreamPosition(stream_) + int64_t(n);
    if (entryEnd - GetStreamPosition(stream_) < 6) Damaged("a component entry's length disagrees with its elements");
    int32_t block = int32_t(Long());
    if (block < -1 || block > entryEnd - GetStreamPosition(stream_))
      Damaged("a component entry's length disagrees with its elements");
    if (block > 0) Skip(block);
    if (entryEnd - GetStreamPosition(stream_) < 2) Damaged("a component entry's length disagrees with its elements");
    uint16_t elements = Word();
    for (uint32_t e = 0; e < elements; ++e) {
      SheetElement* element = ReadElement(entryEnd);
      AppendSheetElement(element, &c->firstElement, &c->lastElement);
    }
    if (GetStreamPosition(stream_) != entryEnd) Damaged("a component entry's length disagrees with its elements");
    c->workLink = 0;
  }
}

SheetElement* SheetReader::ReadElement(int64_t entryEnd) {
  if (entryEnd - GetStreamPosition(stream_) < 4) Damaged("an element runs past its component entry");
  uint32_t length = Long();
  if (length < uint32_t(kStoredElementHeadSize)) Damaged("an element is shorter than 26 bytes");
  int64_t rest = int64_t(length) - kElementHeadFileOffset;
  if (rest > entryEnd - GetStreamPosition(stream_)) Damaged("an element runs past its component entry");
  scratch_.resize(size_t(rest));
  Read(scratch_.data(), int32_t(rest));
  const char* damage = nullptr;
  SheetElement* element = ElementFromStoredBlock(scratch_.data(), length, swapped_, &damage);
  if (damage) Damaged(damage);
  if (!element) RaiseFailure(kErrNoMemory);
  return element;
}

void SheetReader::ReadTextStyles() {
  Seek(dir_.textStylesOffset);
  if (sheet_->currentTextStyle) DisposeTextStyle(sheet_->currentTextStyle);
  sheet_->currentTextStyle = nullptr;
  DisposeTextStyleList(sheet_->textStyles);
  sheet_->textStyles = nullptr;
  TextStyleList list = nullptr;
  OSErr err = ReadTextStyleList(&list, gApplicationZone, stream_);
  if (err == kErrNoMemory) RaiseFailure(err);
  if (err) Damaged("the text styles are damaged");
  sheet_->textStyles = list;
  if (GetStreamPosition(stream_) > End()) Damaged("the text styles run past the end of the sheet data");
  if (swapped_)
    for (void* node = FirstNode(list); node; node = NextNode(list, node))
      InitTextStyleRecord(static_cast<TextStyle*>(node), true);
  sheet_->currentTextStyle = static_cast<TextStyle*>(TakeFirstNode(list, false));
  if (!sheet_->currentTextStyle) Damaged("the text styles section holds no style");
}

void SheetReader::ReadTexts() {
  if (!dir_.textCount) return;
  Seek(dir_.textsOffset);
  Need(int64_t(dir_.textCount) * dir_.textSize, "the texts run past the end of the sheet data");
  // A text finds its style by the number stored with it (the first style of
  // that number, the current style left out).
  std::unordered_map<int64_t, TextStyle*> byNumber;
  for (void* node = FirstNode(sheet_->textStyles); node; node = NextNode(sheet_->textStyles, node)) {
    auto* style = static_cast<TextStyle*>(node);
    byNumber.emplace(style->value, style);
  }
  for (uint32_t i = 0; i < dir_.textCount; ++i) {
    Spin(i);
    SheetText* t = NewSheetText(&sheet_->firstText, &sheet_->lastText);
    if (!t) RaiseFailure(kErrNoMemory);
    Record(&t->stored, sizeof t->stored, dir_.textSize);
    if (swapped_) SwapByTemplate(&t->stored, kStoredTextTemplate);
    CheckToken(t->stored.string);
    CheckToken(t->stored.altString);
    auto found = byNumber.find(int64_t(int32_t(t->stored.styleNumber)));
    if (found == byNumber.end()) Damaged("a text names a style that the sheet does not have");
    t->style = found->second;
    if (TextStyleFlag(t->style, kStyleNotInstalled))
      SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagFontReplaced));
  }
}

void SheetReader::ReadNets() {
  if (!dir_.netCount) return;
  Seek(dir_.netsOffset);
  for (uint32_t i = 0; i < dir_.netCount; ++i) {
    Spin(i);
    SheetNet* net = NewSheetNet();
    if (!net) RaiseFailure(kErrNoMemory);
    AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
    ReadNet(net);
  }
}

void SheetReader::ReadNet(SheetNet* net) {
  StoredSheetNet stored{};
  Record(&stored, sizeof stored, dir_.netSize);
  if (swapped_) SwapSheetNetRecord(&stored);
  SetStoredSheetNet(net, stored);
  CheckToken(net->stored.name);
  CheckToken(net->stored.attributes);
  uint32_t n = Long();
  Need(n, "a net entry runs past the end of the sheet data");
  int64_t entryEnd = GetStreamPosition(stream_) + int64_t(n);
  auto within = [&](int64_t bytes) {
    if (bytes > entryEnd - GetStreamPosition(stream_))
      Damaged("a net entry's length disagrees with its nodes and wires");
  };
  within(2);
  uint16_t nodeCount = Word();
  within(int64_t(nodeCount) * dir_.nodeSize);
  std::vector<SheetNetNode*>& table = nodes_;
  table.assign(size_t(nodeCount) + 1, nullptr);
  for (uint32_t j = 0; j < nodeCount; ++j) {
    SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
    if (!node) RaiseFailure(kErrNoMemory);
    node->net = net;
    Record(&node->stored, sizeof node->stored, dir_.nodeSize);
    if (swapped_) SwapSheetNodeRecord(&node->stored);
    int32_t index = node->stored.nodeIndex;
    if (index < 1 || index > nodeCount) Damaged("a node index lies outside its net");
    if (table[size_t(index)]) Damaged("two nodes of a net have one index");
    table[size_t(index)] = node;
    int16_t slotCount = node->stored.slotCount;
    if (slotCount < 1) {
      int32_t id = -int32_t(slotCount);
      CheckNumber(id);
      node->component = ComponentById(id);
      if (!node->component) Damaged("a pin node names a component that is not on the sheet");
      node->componentId = id;
      node->stored.slotCount = 1;
    } else if (slotCount != kJunctionSlots) {
      Damaged("a node's slot count is neither a junction's nor a pin's");
    }
  }
  within(2);
  uint16_t wireCount = Word();
  uint8_t combined = 0;
  for (uint32_t k = 0; k < wireCount; ++k) {
    within(dir_.wireSize);
    ReadWire(table, &combined);
  }
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    int32_t used = 0;
    for (SheetWire* wire : node->wireSlots) used += wire ? 1 : 0;
    if (used != node->stored.wireCount) Damaged("a node's wire count disagrees with its wires");
  }
  if (GetStreamPosition(stream_) != entryEnd) Damaged("a net entry's length disagrees with its nodes and wires");
  if (combined & kWireBridge) net->stored.flags[0] |= kNetHasBridge;
  if (combined & kWireNetSymbolEnd) net->stored.flags[0] |= kNetHasNetSymbolEnd;
}

void SheetReader::ReadWire(const std::vector<SheetNetNode*>& table, uint8_t* combined) {
  StoredSheetWire stored;
  Record(&stored, sizeof stored, dir_.wireSize);
  if (swapped_) SwapSheetWireRecord(&stored);
  auto node = [&](uint32_t index) -> SheetNetNode* {
    if (index == 0) return nullptr;
    if (index >= table.size()) Damaged("a wire names a node outside its net");
    return table[index];
  };
  SheetNetNode* start = node(stored.startNode);
  SheetNetNode* end = node(stored.endNode);
  if (!start && !end) Damaged("a wire rests in no node");
  // The slot each end takes: a pin's only slot, or the slot its byte names.
  auto slotOf = [&](SheetNetNode* at, uint8_t slot) -> int32_t {
    if (!at) return -1;
    if (IsPinNode(at)) {
      if (slot > kJunctionSlots) Damaged("a wire slot lies outside 1 to 4");
      return 0;
    }
    if (slot < 1 || slot > kJunctionSlots) Damaged("a wire slot lies outside 1 to 4");
    return slot - 1;
  };
  int32_t startSlot = slotOf(start, stored.startSlot), endSlot = slotOf(end, stored.endSlot);
  if ((start && start->wireSlots[startSlot]) || (end && end->wireSlots[endSlot]) ||
      (start && start == end && startSlot == endSlot))
    Damaged("two wires take one slot of a node");
  CheckNumber(stored.number);
  if (stored.vertexCount < 0) Damaged("a vertex count does not fit its block");
  Handle vertices = Block("a wire's vertices run past the end of the sheet data");
  int32_t need = 4 * int32_t(stored.vertexCount);
  if (stored.vertexCount > 0 && (!vertices || GetHandleSize(vertices) < need)) {
    DisposeHandle(vertices);
    Damaged("a vertex count does not fit its block");
  }
  if (stored.vertexCount == 0) {
    DisposeHandle(vertices);
    vertices = 0;
  }
  if (vertices && swapped_) SwapWords(HandleData(vertices), need);
  SheetWire* wire = NewSheetWire();
  if (!wire) {
    DisposeHandle(vertices);
    RaiseFailure(kErrNoMemory);
  }
  wire->vertices = vertices;
  wire->bounds = stored.bounds;
  wire->start = stored.start;
  wire->end = stored.end;
  wire->startNode = start;
  wire->endNode = end;
  wire->startSlot = stored.startSlot;
  wire->endSlot = stored.endSlot;
  std::memcpy(wire->flags, stored.flags, 2);
  wire->number = stored.number;
  wire->busSegment = stored.busSegment;
  wire->vertexCount = stored.vertexCount;
  // Once in its nodes' slots the wire belongs to the net (freed with it).
  if (start) start->wireSlots[startSlot] = wire;
  if (end) end->wireSlots[endSlot] = wire;
  Reserve(sheet_->wireNumberSet, wire->number);
  *combined |= wire->flags[0];
}

void SheetReader::ReadBuses() {
  if (!dir_.busCount) return;
  Seek(dir_.busesOffset);
  std::unordered_map<uint32_t, SheetNet*> byIndex;
  for (SheetNet* net = WalkSheetNets(sheet_); net; net = net->next) byIndex.emplace(net->stored.netIndex, net);
  for (uint32_t i = 0; i < dir_.busCount; ++i) {
    SpinBusyCursor();
    Handle bus = NewSheetBus();
    if (!bus) RaiseFailure(kErrNoMemory);
    AppendSheetBus(bus, &sheet_->firstBus, &sheet_->lastBus);
    uint8_t stored[kStoredBusSize];
    Record(stored, kStoredBusSize, dir_.busSize);
    if (swapped_) SwapSheetBusRecord(stored);
    std::memcpy(BusOf(bus), stored, kStoredBusSize);
    SheetBus* b = BusOf(bus);
    if (b->name[0] > kMaxBusNameLength) Damaged("a bus name is longer than its 18-byte field");
    int32_t members = b->memberCount, segments = b->segmentCount;
    b->memberCount = b->segmentCount = 0;
    if (members < 0 || segments < 0) Damaged("a bus's counts are below 0");
    Handle block = Block("a bus's segments run past the end of the sheet data");
    BusOf(bus)->segments = block;
    if ((segments == 0) != (block == 0) || (block && GetHandleSize(block) != segments * int32_t(sizeof(BusSegment))))
      Damaged("a bus's segments do not fit their block");
    BusOf(bus)->segmentCount = int16_t(segments);
    if (block && swapped_) SwapBusSegments(HandleData(block), GetHandleSize(block));
    for (int32_t k = 0; k < segments; ++k) {
      int16_t number = SegmentsOf(bus)[k].number;
      CheckNumber(number);
      Reserve(sheet_->busSegmentNumberSet, number);
    }
    Need(int64_t(members) * 4, "a bus's members run past the end of the sheet data");
    for (int32_t m = 0; m < members; ++m) {
      uint32_t index = Long();
      auto found = byIndex.find(index);
      if (found == byIndex.end()) {
        // Told, and left out: nothing stands for it in the bus.
        ReportSchematicError(kErrBusMemberMissing);
        continue;
      }
      SheetNet* net = found->second;
      if (net->bus || FindBusMemberIndex(net, bus)) Damaged("a net is a member of more than one bus");
      if (!segments) {
        net->bus = 0;
        net->stored.flags[0] &= uint8_t(~kNetBusMember);
        continue;
      }
      int32_t n = BusOf(bus)->memberCount;
      Handle list = BusOf(bus)->members;
      if (!list) {
        list = NewHandle(sizeof(SheetNet*));
        if (!list) RaiseFailure(kErrNoMemory);
        BusOf(bus)->members = list;
      } else if (SetHandleSize(list, Size(sizeof(SheetNet*)) * (n + 1)) != noErr) {
        RaiseFailure(kErrNoMemory);
      }
      MembersOf(bus)[n] = net;
      BusOf(bus)->memberCount = int16_t(n + 1);
      net->bus = bus;
    }
    if (!segments) {
      UnlinkSheetBus(bus, kSearchPreviousBus, &sheet_->firstBus, &sheet_->lastBus);
      DisposeSheetBus(bus);
    }
  }
}

void SheetReader::ReadPackages() {
  if (!dir_.packageCount) return;
  Seek(dir_.packagesOffset);
  for (uint32_t i = 0; i < dir_.packageCount; ++i) {
    SpinBusyCursor();
    ReadPackage();
  }
}

void SheetReader::ReadPackage() {
  Handle package = NewSheetPackage(&sheet_->firstPackage, &sheet_->lastPackage);
  if (!package) RaiseFailure(kErrNoMemory);
  SheetPackage stored;
  Record(&stored, sizeof stored, dir_.packageSize);
  if (swapped_) SwapPackageRecord(&stored, sizeof stored);
  if (stored.sectionCount < 0 || stored.sectionCount > kMaxPackageSections)
    Damaged("a package has more than 26 sections");
  Handle fields = Block("a package's fields run past the end of the sheet data");
  PackageOf(package)->packageFields = fields;
  Handle hidden = Block("a package's names run past the end of the sheet data");
  PackageOf(package)->hiddenNames = hidden;
  std::memcpy(PackageOf(package)->packageFlags, stored.packageFlags, 2);
  int32_t count = stored.sectionCount;
  Handle sections = NewHandleClear(Size(sizeof(ComponentSection)) * std::max(count, 1));
  if (!sections) RaiseFailure(kErrNoMemory);
  PackageOf(package)->sections = sections;
  PackageOf(package)->sectionCount = int16_t(count);
  std::vector<uint32_t> references(size_t(count), kEmptySectionReference);
  for (int32_t k = 0; k < count; ++k) {
    StoredComponentSection entry;
    Record(&entry, sizeof entry, dir_.sectionEntrySize);
    if (swapped_) SwapPackageEntries(&entry, sizeof entry);
    references[size_t(k)] = entry.component;
    ComponentSection& section = SectionsOf(sections)[k];
    section.component = nullptr;
    section.classId = entry.classId;
    section.pinSwapCount = entry.pinSwapCount;
  }
  for (int32_t k = 0; k < count; ++k) {
    Handle swaps = Block("a section's pin swaps run past the end of the sheet data");
    SectionsOf(PackageOf(package)->sections)[k].pinSwaps = swaps;
  }
  // A packaged component fills the first section that names its id and is
  // still empty, the components taken in list order: the sections naming an
  // id take that id's packaged components in turn.
  std::vector<std::pair<uint16_t, size_t>> taken;  // by id, how many of its components are placed
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t r = references[size_t(k)];
    if ((r >> 16) != 0xFFFF) continue;
    const std::vector<SheetComponent*>& ofId = PackagedComponents(uint16_t(r & 0xFFFF));
    auto at = std::find_if(taken.begin(), taken.end(), [&](const auto& t) { return t.first == uint16_t(r & 0xFFFF); });
    if (at == taken.end()) at = taken.insert(taken.end(), {uint16_t(r & 0xFFFF), 0});
    if (at->second < ofId.size()) SectionsOf(PackageOf(package)->sections)[k].component = ofId[at->second++];
  }
}

void SheetReader::ReadPackageNames() {
  if (!dir_.packageNameCount) return;
  Seek(dir_.packageNamesOffset);
  for (uint32_t i = 0; i < dir_.packageNameCount; ++i) {
    Handle record = Block("a package name runs past the end of the sheet data");
    int32_t size = record ? GetHandleSize(record) : 0;
    if (size < kPackageNameMinimumSize ||
        size < kPackageNameHeadSize + 1 + HandleAs<PackageNameRecord>(record)->name[0]) {
      DisposeHandle(record);
      Damaged("a package-name block is shorter than its name");
    }
    if (swapped_) SwapPackageNameIndex(HandleData(record), size);
    AppendPackageNameRecord(record, &sheet_->firstPackageName, &sheet_->lastPackageName);
  }
}

// Reads what follows the tag: the stored part, the page setup and the body.
void ReadSheet(StreamRef stream, SheetRecord* sheet, bool swapped, int16_t projectSheetNumber) {
  StoredSheetPart head;
  Check(SetStreamPosition(stream, kStoredSheetFileOffset));
  Check(ReadStreamExactly(stream, &head, 32));
  if (swapped) SwapSheetRecord(&head, 32);
  if (head.storedSize != uint32_t(kStoredSheetSize)) Damaged("the stored part is not 348 bytes");
  if (head.fileLength < uint32_t(kSheetBodyStart) || head.fileLength > uint32_t(GetStreamLength(stream)))
    Damaged("the sheet data end outside the file");
  int32_t end = int32_t(head.fileLength);
  ReadPrintBlockOfSheetFile(sheet, stream, end, swapped);
  Check(SetStreamPosition(stream, kStoredSheetFileOffset));
  Check(ReadStreamExactly(stream, &sheet->stored, kStoredSheetSize));
  if (swapped) SwapSheetRecord(&sheet->stored, kStoredSheetSize);
  // The tag's version decided; a stored part of another version is damage.
  if (sheet->stored.version != kSheetFileVersion) Damaged("the stored part's version differs from the tag's");
  sheet->projectSheetNumber = projectSheetNumber;
  ClearSheetModified(sheet);
  SheetReader reader(stream, sheet, swapped, end);
  reader.ReadDirectory(sheet->stored.directoryOffset);
  // The records come one after another: their room is readied at once
  // rather than a page at a time as each record first touches it, and no
  // more of it than they take.
  PrepareForBlocks(reader.RecordRoom());
  reader.ReadBody(projectSheetNumber);
}

}  // namespace

OSErr ReadSchematicHeader(StreamRef stream, StoredSheetPart* head, int32_t* bodyStart, Boolean* swapped) {
  *swapped = false;
  OSType type = 0;
  uint16_t version = 0;
  OSErr err = ReadFileTag(stream, &type, &version, swapped);
  if (err == kErrBadFileTag || (!err && type != kSheetFileType)) return kErrNotSchematic;
  if (err) return err;
  if (version < kSheetFileVersion) return kErrSheetTooOld;
  if (version > kSheetFileVersion) return kErrSheetTooNew;
  if (GetStreamLength(stream) < kStoredSheetFileOffset + 32) return kErrNotSchematic;
  err = SetStreamPosition(stream, kStoredSheetFileOffset);
  if (!err) err = ReadStreamExactly(stream, head, 32);
  if (err) return err;
  if (*swapped) SwapSheetRecord(head, 32);
  if (bodyStart) *bodyStart = kStoredSheetFileOffset;
  return noErr;
}

void ReadPrintBlockOfSheetFile(SheetRecord* sheet, StreamRef stream, int32_t fileLength, bool swapped) {
  SheetPrintBlock& block = sheet->printBlock;
  DisposeSheetPrintRecord(&block);
  std::memset(&block, 0, sizeof block);
  const int64_t fileEnd = GetStreamLength(stream);
  if (fileEnd - fileLength < 6) return;  // the file ends with the sections: no page setup
  uint8_t raw[sizeof(SheetPrintBlock)] = {};
  Check(SetStreamPosition(stream, fileLength));
  Check(ReadStreamExactly(stream, raw, 6));
  SheetPrintBlock probe{};
  std::memcpy(&probe, raw, 6);
  if (swapped) SwapByTemplate(&probe, "W3");
  if (probe.marker == 0) return;
  uint16_t length = probe.length;
  if (length > sizeof(SheetPrintBlock)) Damaged("the page setup is longer than its 40 bytes");
  if (fileEnd - fileLength < length) return;
  Check(SetStreamPosition(stream, fileLength));
  Check(ReadStreamExactly(stream, raw, length));
  SheetPrintBlock read;
  std::memcpy(&read, raw, sizeof read);
  if (swapped) {
    // Written in its machine's order like every record of the file: its words
    // convert with the rest (unconverted, its length would read as 10240).
    SwapByTemplate(&read, "W10");  // the header, the window's frame and scroll position
    SwapWord(&read.outputScale);
  }
  read.printRecord = 0;
  read.flags &= uint16_t(~(kPrintBlockMustWrite | kPrintBlockWindowChanged));
  // The print record: its length, then its bytes (-1 for none). One cut short
  // leaves the sheet without page setup.
  int64_t left = fileEnd - GetStreamPosition(stream);
  if (left < 4) return;
  int32_t size = 0;
  Check(ReadStreamExactly(stream, &size, 4));
  if (swapped) SwapLong(&size);
  if (size != -1) {
    if (size < 0 || size > left - 4) return;
    Handle record = NewHandle(size);
    if (!record) RaiseFailure(kErrNoMemory);
    OSErr err = ReadStreamExactly(stream, HandleData(record), size);
    if (err) {
      DisposeHandle(record);
      RaiseFailure(err);
    }
    if (swapped && size >= TemplateSize(kPrintRecordTemplate)) SwapByTemplate(HandleData(record), kPrintRecordTemplate);
    PrValidate(record);
    read.printRecord = record;
  }
  block = read;
}

void DisposeSheetPrintRecord(SheetPrintBlock* block) {
  if (block->printRecord) DisposePrintRecord(block->printRecord);
  block->printRecord = 0;
}

OSErr OpenSchematicStream(StreamRef stream, const FSSpec* spec, int64_t fileDate, int16_t projectSheetNumber,
                          SheetRecord** out) {
  *out = nullptr;
  StoredSheetPart head;
  Boolean swapped = false;
  OSErr err = ReadSchematicHeader(stream, &head, nullptr, &swapped);
  if (err == kErrSheetTooOld || err == kErrSheetTooNew) {
    const char* text = err == kErrSheetTooOld ? kSheetTooOldMessage : kSheetTooNewMessage;
    ShowInfoMessage(spec ? FileErrorText(err, FSSpecPath(*spec), "opened", text) : std::string(text));
    return kErrCancelled;
  }
  if (err) return err;
  SheetRecord* sheet = NewSheetRecord();
  if (!sheet) return kErrNoMemory;
  if (spec) sheet->fileSpec = *spec;
  sheet->sheetDate = fileDate;
  bool wasSwapped = SetStreamSwapped(stream, swapped);
  int32_t oldBuffer = stream->bufferSize;
  SetStreamBuffer(stream, std::clamp(GetStreamLength(stream), kSmallestReadBuffer, kLargestReadBuffer));
  err = ArmFailureFrame([&] { ReadSheet(stream, sheet, swapped, projectSheetNumber); });
  SetStreamBuffer(stream, oldBuffer);
  SetStreamSwapped(stream, wasSwapped);
  if (err) {
    DisposeSheetRecord(sheet);
    return err;
  }
  RebuildSheetNetNumberMap(sheet);
  RebuildBusNumberMap(sheet);
  if (gSchematicDatabaseHooks.refreshTitleBlockTexts) gSchematicDatabaseHooks.refreshTitleBlockTexts(sheet);
  *out = sheet;
  return noErr;
}

namespace {

// A selection is what the person picked in one window's session, kept in
// the records' marks, which a save writes as they stand: the marks a file
// holds are dropped, so that the sheet opens with nothing selected rather
// than with a selection no window shows and every command would act on.
void DropStoredSelection(SheetRecord* sheet) {
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    c->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
  for (SheetText* t = sheet->firstText; t; t = t->next)
    if (TextFlagsWord(t) & kTextFlagSelected) SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagSelected));
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    net->stored.flags[0] &= uint8_t(~kNetSelected);
    for (SheetNetNode* node = net->firstNode; node; node = node->next) node->stored.flags[0] &= uint8_t(~kNodeSelected);
  }
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    BusOf(bus)->flags[0] &= uint8_t(~kSegmentSelected);
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) SegmentsOf(bus)[n].flags[0] &= uint8_t(~kSegmentSelected);
  }
}

}  // namespace

OSErr OpenSchematicFile(const FSSpec* spec, int16_t projectSheetNumber, SheetRecord** sheet) {
  *sheet = nullptr;
  int64_t modified = 0;
  OSErr err = FSpGetFileTimes(spec, &modified, nullptr);
  // Taken before the bytes are read: a change while they are read shows at
  // the next save as a change by someone else.
  const FileIdentity identity = CurrentFileIdentity(*spec);
  StreamRef stream = nullptr;
  if (!err) err = OpenFileStream(spec, fsRdPerm, &stream);
  if (err) return err;
  err = OpenSchematicStream(stream, spec, modified, projectSheetNumber, sheet);
  CloseFileStream(stream, false);
  if (err) return err;
  (*sheet)->fileIdentity = identity;
  DropStoredSelection(*sheet);
  return noErr;
}
