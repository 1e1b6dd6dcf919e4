// Reading the board design file.
#include "board/database/files/DesignFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/FileTag.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

namespace {

// The file is read through a buffer of its own size up to a megabyte: a few
// reads of the system for the whole file instead of a read and a seek for
// every few kilobytes, which cost more than the reading itself.
constexpr int32_t kSmallestReadBuffer = 4096;
constexpr int32_t kLargestReadBuffer = 1 << 20;
constexpr int32_t kMaxObjects = 32767;   // object numbers are 16-bit
constexpr int32_t kMaxElements = 32767;  // an object's element count is 16-bit
constexpr uint32_t kMaxStoredHeader = 0xFFFF;
constexpr const char kFontLogLine[] =
    "Due to an font definition error in the source file some or all text may have been "
    "reassign to the default font.";
constexpr const char kMissingCornersMessage[] =
    "Missing trackpath data records have been encountered. Data Records will be adjusted to "
    "continue openning.";

// A conversion group of the stored block.
struct BlockGroup {
  int32_t offset;
  int32_t size;
  const char* templ;  // null: converted by its own routine
};

constexpr BlockGroup kBlockGroups[] = {
    {0, 28, "L5W2L"},       {38, 8, "W4"},       {46, 28, "W3B2LB4L2B2W"}, {74, 16, "LWL2W"},  {134, 14, "W7"},
    {150, 132, "L33"},      {326, 2, "W"},       {526, 48, "W5B2W2L8"},    {574, 2, "W"},      {1176, 42, "W6B16W7"},
    {1220, 22, "WLB4WLWL"}, {1306, 42, "L2W17"}, {1382, 4, "L"},           {1770, 128, "W64"}, {1898, 4, "W2"},
    {1902, 128, "W64"},
};
constexpr int32_t kViaStacksOffset = 2030;
constexpr int32_t kViaStacksSize = 16 * 32 * 36;
constexpr int32_t kNameTablesOffset = 20462;
constexpr int32_t kNameTablesSize = 3 * 32 * 6;
constexpr int32_t kDrillLayersOffset = 21042;
constexpr int32_t kLayerTableOffset = 21058;
constexpr int32_t kLayerTableSize = int32_t(sizeof(LayerDisplaySettings));

void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

void SeekSection(StreamRef stream, uint32_t offset) {
  if (offset > uint32_t(GetStreamLength(stream))) RaiseFailure(kErrEndOfFile);
  Check(SetStreamPosition(stream, int32_t(offset)));
}

void SkipBytes(StreamRef stream, int64_t count) {
  if (count <= 0) return;
  if (count > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
  Check(SkipStream(stream, int32_t(count)));
}

uint32_t ReadLong(StreamRef stream) {
  uint32_t value = 0;
  if (const char* bytes = TakeBufferedBytes(stream, 4))
    std::memcpy(&value, bytes, 4);
  else
    Check(ReadStreamExactly(stream, &value, 4));
  if (StreamIsSwapped(stream)) SwapLong(&value);
  return value;
}

// Reads a record stored with `stored` bytes into a buffer of `size` bytes:
// the bytes beyond the stored ones are 0, stored bytes beyond the buffer are
// skipped. The size is the record type's own, so that the usual copy, of a
// record stored at its size, is one of a constant length.
template <int32_t size>
void ReadSizedRecord(StreamRef stream, void* buffer, int64_t stored) {
  if (stored == size)
    if (const char* bytes = TakeBufferedBytes(stream, size)) {
      std::memcpy(buffer, bytes, size_t(size));
      return;
    }
  if (stored > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
  int32_t take = int32_t(std::min<int64_t>(stored, size));
  std::memset(buffer, 0, size_t(size));
  Check(ReadStreamExactly(stream, buffer, take));
  SkipBytes(stream, stored - take);
}

// A record stored after its length (a long), as elements are.
template <int32_t size>
void ReadRecordAfterLength(StreamRef stream, void* buffer) {
  // Most are stored at their own size, and are taken with their length at once.
  if (const char* bytes = TakeBufferedBytes(stream, 4 + size)) {
    uint32_t stored;
    std::memcpy(&stored, bytes, 4);
    if (StreamIsSwapped(stream)) SwapLong(&stored);
    if (stored == uint32_t(size)) {
      std::memcpy(buffer, bytes + 4, size_t(size));
      return;
    }
    Check(SkipStream(stream, -(4 + size)));
  }
  uint32_t stored = ReadLong(stream);
  ReadSizedRecord<size>(stream, buffer, stored);
}

// Reads an element array of records of the given size with its dummy slot 0;
// a store of another shape is damaged.
// Free slots take no bytes in a file, so a few bytes can ask for many of
// them: all the stores of a file together may take this much memory.
int64_t StoreMemoryBudget(StreamRef stream) { return (int64_t(64) << 20) + int64_t(GetStreamLength(stream)) * 64; }

ElementArray ReadStore(StreamRef stream, int32_t recordSize, void (*swap)(void*, int32_t), int64_t* memoryLeft) {
  ElementArray store = 0;
  Check(ReadElementArray(gApplicationZone, &store, stream, nullptr));
  const ElementArrayHeader* h = element_array_detail::Header(store);
  constexpr int32_t kShapeFlags =
      kElementsUnique | kElementsPacked | kElementsSorted | kElementsIndexTable | kElementsNoRecordData;
  *memoryLeft -= int64_t(h->indexLimit) * h->stride;
  if (h->elementSize != recordSize || (h->flags & kShapeFlags) || h->indexLimit < 1 || IsElementFree(store, 0) ||
      *memoryLeft < 0) {
    DisposeElementArray(store);
    RaiseFailure(kErrInvalidParameter);
  }
  SetElementArrayRefValue(store, 0);
  if (StreamIsSwapped(stream))
    // Slot 0 too: the walk starts after the index it is given.
    for (UsedElementWalk walk(store, -1); walk.Next();) swap(walk.record(), recordSize);
  return store;
}

// The first object of the list with each number 1..32767 (0: none), for
// finding the objects of pins again.
std::vector<Handle> ObjectsByNumber(Handle list) {
  std::vector<Handle> byNumber(size_t(kMaxObjects) + 1, 0);
  int32_t steps = 0;
  for (Handle object = list; IsValidHandle(object) && steps <= kMaxObjects + 1; ++steps) {
    auto* o = HandleAs<DesignObject>(object);
    if (o->number >= 1 && !byNumber[size_t(o->number)]) byNumber[size_t(o->number)] = object;
    object = o->next;
  }
  return byNumber;
}

// Sets bit number - 1 of the design's object-number pool, which grows to hold it.
void ReserveObjectNumber(DesignRecord* design, int32_t number) {
  if (number < 1) return;
  if (!design->objectNumberPool) {
    design->objectNumberPool = BitArrayNew(128);
    if (!design->objectNumberPool) RaiseFailure(kErrNoMemory);
  }
  if (!BitArraySet(design->objectNumberPool, number - 1)) RaiseFailure(kErrNoMemory);
}

// ---- Sections ----------------------------------------------------------------------

// Reads one number pool over the design's; none stored keeps the pool made
// at creation.
Handle ReadNumberPool(StreamRef stream, Handle pool) {
  Handle h = 0;
  OSErr err = ReadHandleBlock(stream, gApplicationZone, &h);
  if (err) {
    DisposeHandle(h);
    RaiseFailure(err);
  }
  if (!h) return pool;
  DisposeHandle(pool);
  return h;
}

void ReadNumberPools(StreamRef stream, DesignRecord* design) {
  design->objectNumberPool = ReadNumberPool(stream, design->objectNumberPool);
  design->netNumberPool = ReadNumberPool(stream, design->netNumberPool);
  design->linkNumberPool = ReadNumberPool(stream, design->linkNumberPool);
}

void ReadLabelPool(StreamRef stream, DesignRecord* design, uint32_t offset) {
  SeekSection(stream, offset);
  StringPool pool = 0;
  Check(ReadStringPool(stream, gApplicationZone, &pool));
  if (!pool) return;
  DisposeStringPool(design->labelPool);
  design->labelPool = pool;
}

// An element on a layer outside 1..32 (past the last data layer) goes to
// layer 32, where the layer sets count such elements, and its object's layer
// set and the design's take that layer in; otherwise it would lie on no layer
// any drawing, output or check reaches.
void MoveStrayElementLayers(DesignRecord* design, Handle object) {
  auto* o = HandleAs<DesignObject>(object);
  if (!IsValidHandle(o->elements) || o->elementCount <= 0) return;
  int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
  auto* elements = HandleAs<DesignElement>(o->elements);
  bool moved = false;
  for (int32_t e = 0; e < count; ++e) {
    if (elements[e].layer >= 1 && elements[e].layer <= 32) continue;
    elements[e].layer = 32;
    moved = true;
  }
  if (!moved) return;
  StoreLayerSet(o->layers, LoadLayerSet(o->layers) | LayerBit(32));
  StoreLayerSet(design->objectLayerSet, LoadLayerSet(design->objectLayerSet) | LayerBit(32));
}

void ReadObjects(StreamRef stream, DesignRecord* design, const DesignDirectory& dir) {
  SeekSection(stream, dir.objectsOffset);
  if (dir.objectCount > uint32_t(kMaxObjects)) RaiseFailure(kErrDesignTooLarge);
  uint32_t headerSize = dir.objectHeaderSize;
  if (headerSize > kMaxStoredHeader) RaiseFailure(kErrInvalidParameter);
  int32_t count = int32_t(dir.objectCount);
  if (int64_t(count) * (headerSize + 4) > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
  bool swapped = StreamIsSwapped(stream);
  for (int32_t i = 0; i < count; ++i) {
    Handle head = design->objectListHead, tail = design->objectListTail;
    Handle object = NewObjectHeader(&head, &tail);
    if (!object) RaiseFailure(kErrNoMemory);
    design->objectListHead = head;
    design->objectListTail = tail;
    uint8_t stored[kStoredObjectSize];
    ReadSizedRecord<kStoredObjectSize>(stream, stored, headerSize);
    if (swapped) SwapObjectHeader(stored, kStoredObjectSize);
    std::memcpy(HandleData(object) + kStoredObjectOffset, stored, kStoredObjectSize);
    ReserveObjectNumber(design, HandleAs<DesignObject>(object)->number);

    uint32_t elements = ReadLong(stream);
    if (elements > uint32_t(kMaxElements)) RaiseFailure(kErrDesignTooLarge);
    // Every element has at least its size word.
    if (int64_t(elements) * 4 > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
    if (elements > 0) {
      Handle block = NewHandleInZone(gApplicationZone, Size(elements * kElementSize), true);
      if (!block) RaiseFailure(kErrNoMemory);
      auto* o = HandleAs<DesignObject>(object);
      o->elements = block;  // owned by the object from here on
      o->elementCount = 0;
      // Neither block is resized while its elements are read, so neither moves.
      char* into = HandleData(block);
      for (uint32_t e = 0; e < elements; ++e, into += kElementSize) {
        ReadRecordAfterLength<kElementSize>(stream, into);
        if (swapped) SwapBoardElement(into, kElementSize);
        o->elementCount = int16_t(e + 1);
      }
    }
    if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
  }
}

// Reads the style list; the first style becomes the default. Fills the
// table of styles by number and gives the number of numbered styles.
void ReadTextStyles(StreamRef stream, DesignRecord* design, uint32_t offset, std::vector<TextStyle*>* byNumber) {
  SeekSection(stream, offset);
  DisposeTextStyleList(design->textStyles);
  design->textStyles = nullptr;
  if (design->defaultStyle) DisposeTextStyle(design->defaultStyle);
  design->defaultStyle = nullptr;
  TextStyleList list = nullptr;
  Check(ReadTextStyleList(&list, design->pool, stream));
  design->textStyles = list;
  if (StreamIsSwapped(stream))
    for (void* node = FirstNode(list); node; node = NextNode(list, node))
      ConvertForeignTextSize(0, static_cast<TextStyle*>(node), false);
  design->defaultStyle = static_cast<TextStyle*>(TakeFirstNode(list, false));
  if (!design->defaultStyle) {
    design->defaultStyle = NewTextStyle(design->pool, nullptr);
    if (!design->defaultStyle) RaiseFailure(-1);
    SetTextStyleSize(design->defaultStyle, 90);
  }
  int32_t count = NodeCount(list);
  byNumber->assign(size_t(count), nullptr);
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
    auto* style = static_cast<TextStyle*>(node);
    if (style->value >= 0 && style->value < count && !(*byNumber)[size_t(style->value)])
      (*byNumber)[size_t(style->value)] = style;
  }
}

void ReadTexts(StreamRef stream, DesignRecord* design, const DesignDirectory& dir,
               const std::vector<TextStyle*>& byNumber) {
  SeekSection(stream, dir.textsOffset);
  uint32_t count = dir.textCount;
  uint16_t size = dir.textRecordSize;
  if (count > 0 && size == 0) RaiseFailure(kErrInvalidParameter);
  if (int64_t(count) * size > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
  bool swapped = StreamIsSwapped(stream);
  uint32_t styles = uint32_t(byNumber.size());
  bool reassigned = false;
  for (uint32_t i = 0; i < count; ++i) {
    TextRecord* text = NewTextRecord(&design->textListHead, &design->textListTail);
    if (!text) RaiseFailure(kErrNoMemory);
    StoredTextRecord stored;
    ReadSizedRecord<kStoredTextSize>(stream, &stored, size);
    if (swapped) SwapTextRecord(&stored, kStoredTextSize);
    text->stored = stored;
    // With no numbered style, only number 0 counts as in range (the default).
    bool inRange = styles ? stored.styleNumber < styles : stored.styleNumber == 0;
    if (!inRange) {
      text->stored.styleNumber = 0;
      reassigned = true;
    }
    TextStyle* style = styles ? byNumber[text->stored.styleNumber] : nullptr;
    text->style = style ? style : design->defaultStyle;
  }
  if (reassigned && gDatabaseHooks.shell.writeLogEntry) {
    Str255 line;
    CToPStr(kFontLogLine, line);
    gDatabaseHooks.shell.writeLogEntry(line, 0);
  }
}

// Reads 4 bytes when they are there; false (nothing consumed) otherwise.
bool PeekRead(StreamRef stream, uint8_t bytes[4]) {
  if (StreamBytesLeft(stream) < 4) return false;
  Check(ReadStreamExactly(stream, bytes, 4));
  return true;
}

bool IsArrayMarker(const uint8_t b[4]) {
  return b[0] == 0xFF && b[1] == 0xFF && b[2] == 0xFF && (b[3] == 0xFF || b[3] == 0xFE);
}
bool IsArrayHeaderSize(const uint8_t b[4]) { return b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0x48; }
bool IsCornerTag(const uint8_t b[4]) { return b[0] == 'N' && b[1] == 'T' && b[2] == 'L' && b[3] == 'K'; }

// The reader's place in the corner records.
struct CornerState {
  bool inStep = true;
  bool endFlag = false;
  int64_t pendingNet = -1;
  int64_t pendingLink = -1;
};

void DropCorners(LinkRecord* link) {
  if (link->corners) DisposeHandle(link->corners);
  link->corners = 0;
  link->cornerCount = 0;
}

// Looks for the next corner record, or for the start of the next net's
// stores, after a damaged record (the stores begin with the element-array
// marker and the header size 72, both big-endian).
void ResyncCorners(StreamRef stream, CornerState* state, int64_t limit) {
  while (int64_t(GetStreamPosition(stream)) < limit - 3) {
    uint8_t b[4];
    if (!PeekRead(stream, b)) return;
    if (IsArrayMarker(b)) {
      uint8_t next[4];
      if (PeekRead(stream, next)) {
        if (IsArrayHeaderSize(next)) {
          state->endFlag = true;
          Check(SkipStream(stream, -8));
          state->pendingNet = -10;
          state->pendingLink = -20;
          return;
        }
        Check(SkipStream(stream, -4));
      }
    } else if (IsCornerTag(b)) {
      if (StreamBytesLeft(stream) >= 12) {
        state->pendingNet = ReadLong(stream);
        state->pendingLink = ReadLong(stream);
        ReadLong(stream);
        Check(SkipStream(stream, -16));
        return;
      }
    }
    Check(SkipStream(stream, -3));
  }
}

void ReadCorners(StreamRef stream, NetRecord* net, int32_t netIndex, CornerState* state, int64_t limit) {
  if (state->endFlag) {
    state->endFlag = false;
    state->inStep = true;
  }
  bool swapped = StreamIsSwapped(stream);
  // Reading a link's corners, and telling of missing ones, adds blocks but
  // resizes no store.
  for (UsedElementWalk walk(net->links); walk.Next();) {
    const int32_t index = walk.index();
    auto* link = static_cast<LinkRecord*>(walk.record());
    if (!state->inStep && state->pendingNet == netIndex && state->pendingLink == index) state->inStep = true;
    if (!state->inStep) {
      DropCorners(link);
      continue;
    }
    if (link->cornerCount <= 0) continue;
    uint8_t tag[4];
    if (!PeekRead(stream, tag)) RaiseFailure(kErrEndOfFile);
    if (IsCornerTag(tag)) {
      state->pendingNet = ReadLong(stream);
      state->pendingLink = ReadLong(stream);
      ReadLong(stream);  // the length again; the block's own length counts
      Handle corners = 0;
      OSErr err = ReadHandleBlock(stream, gApplicationZone, &corners);
      if (err) {
        DisposeHandle(corners);
        RaiseFailure(err);
      }
      link->corners = corners;
      if (!corners || GetHandleSize(corners) != int32_t(link->cornerCount) * kCornerSize) {
        // A block that does not hold the link's corners is not trusted.
        DropCorners(link);
        ReportOrLogMessageC(kMissingCornersMessage);
        continue;
      }
      if (swapped) SwapLinkCorner(HandleData(corners), GetHandleSize(corners));
      continue;
    }
    state->endFlag = false;
    if (IsArrayMarker(tag)) {
      uint8_t next[4];
      if (PeekRead(stream, next)) {
        state->endFlag = IsArrayHeaderSize(next);
        // Back to the next net's stores, or to the bytes after the marker.
        Check(SkipStream(stream, state->endFlag ? -8 : -4));
      }
      state->pendingNet = -10;
      state->pendingLink = -20;
    }
    ReportOrLogMessageC(kMissingCornersMessage);
    DropCorners(link);
    state->inStep = false;
    if (!state->endFlag) ResyncCorners(stream, state, limit);
  }
}

// Pin ties find their objects again by the stored numbers; references that
// name nothing are cleared, so no later code follows them. The walk over the
// ties notes which nets and ties are in use, so that the elements' references
// are checked against those notes rather than by a lookup in the stores for
// every element. The reader of a file takes each net's ties as it reads them,
// while they are still at hand.
class PinLinks {
 public:
  explicit PinLinks(DesignRecord* design)
      : objects_(ObjectsByNumber(design->objectListHead)), elementCounts_(objects_.size(), 0) {
    // Each object's count taken once: a tie's check against it then reads
    // no object block (the ties of a net come in no order of objects).
    for (size_t n = 1; n < objects_.size(); ++n)
      if (objects_[n]) elementCounts_[n] = HandleAs<DesignObject>(objects_[n])->elementCount;
  }

  // A net in use at that slot, whose ties (slots below tieLimit) follow.
  void Net(int32_t index, int32_t tieLimit) {
    if (nets_.size() <= size_t(index)) nets_.resize(size_t(index) + 1);
    current_ = &nets_[size_t(index)];
    current_->used = true;
    current_->first = uint32_t(tieUsed_.size());
    current_->limit = uint32_t(std::max(tieLimit, 0));
    // Marked for all the net's slots at once rather than grown tie by tie.
    tieUsed_.resize(size_t(current_->first) + current_->limit, 0);
  }
  // A tie in use of the current net: a pin finds its object.
  void Tie(int32_t index, TieRecord* tie) {
    if (uint32_t(index) < current_->limit) tieUsed_[size_t(current_->first) + uint32_t(index)] = 1;
    if (tie->kind != kTiePin) {
      tie->object = 0;
      return;
    }
    uint32_t number = tie->object;
    Handle object = (number >= 1 && number <= uint32_t(kMaxObjects)) ? objects_[number] : 0;
    if (object && (tie->element < 1 || int64_t(tie->element) > elementCounts_[number])) object = 0;
    tie->object = object;
    if (!object) tie->element = 0;
  }
  // Whether the current net's tie at that slot is in use.
  bool TieOfNetInUse(uint32_t index) const {
    return index >= 1 && index < current_->limit && tieUsed_[size_t(current_->first) + index];
  }
  // Every element's net and tie that name no tie in use are cleared.
  void CheckElements(DesignRecord* design) const {
    int32_t steps = 0;
    for (Handle object = design->objectListHead; IsValidHandle(object) && steps <= kMaxObjects; ++steps) {
      auto* o = HandleAs<DesignObject>(object);
      auto* elements = o->elementCount > 0 ? HandleAs<DesignElement>(o->elements) : nullptr;
      for (int32_t e = 0; e < o->elementCount; ++e) {
        DesignElement* element = elements + e;
        if (element->net == 0 && element->tie == 0) continue;
        if (!TieInUse(element->net, element->tie)) element->net = element->tie = 0;
      }
      object = o->next;
    }
  }

 private:
  struct NetTies {
    bool used = false;
    uint32_t first = 0;  // its ties' marks in tieUsed_
    uint32_t limit = 0;  // one past its highest tie slot
  };
  bool TieInUse(int32_t net, int32_t tie) const {
    if (net < 1 || size_t(net) >= nets_.size() || !nets_[size_t(net)].used) return false;
    const NetTies& marks = nets_[size_t(net)];
    return tie >= 1 && uint32_t(tie) < marks.limit && tieUsed_[size_t(marks.first) + uint32_t(tie)];
  }

  std::vector<Handle> objects_;
  std::vector<int32_t> elementCounts_;  // by object number
  std::vector<NetTies> nets_;
  std::vector<uint8_t> tieUsed_;  // bytes: marked and grown faster than bits
  NetTies* current_ = nullptr;
};

void ReadNets(StreamRef stream, DesignRecord* design, const DesignDirectory& dir, PinLinks* pins) {
  SeekSection(stream, dir.netsOffset);
  int64_t memoryLeft = StoreMemoryBudget(stream);
  ElementArray netStore = ReadStore(stream, kNetRecordSize, SwapNetRecord, &memoryLeft);
  // The handles a file holds mean nothing: every net starts without stores.
  for (UsedElementWalk walk(netStore, -1); walk.Next();) {
    auto* net = static_cast<NetRecord*>(walk.record());
    net->ties = net->links = 0;
    if (net->name[0] > kNetNameMax) net->name[0] = kNetNameMax;
    net->ownIndex = uint32_t(walk.index());
  }
  DisposeNetStore(design->netStore);
  design->netStore = netStore;

  CornerState state;
  int64_t limit = dir.masterRefOffset;
  // Reading a net's stores and corners adds blocks but resizes no store.
  for (UsedElementWalk nets(netStore); nets.Next();) {
    const int32_t index = nets.index();
    auto* net = static_cast<NetRecord*>(nets.record());
    ElementArray ties = ReadStore(stream, kTieRecordSize, SwapTieRecord, &memoryLeft);
    net->ties = ties;
    pins->Net(index, element_array_detail::Header(ties)->indexLimit);
    for (UsedElementWalk walk(ties, -1); walk.Next();) {
      auto* tie = static_cast<TieRecord*>(walk.record());
      const int32_t t = walk.index();
      tie->ownIndex = uint32_t(t);
      if (t >= 1) pins->Tie(t, tie);
    }
    ElementArray links = ReadStore(stream, kLinkRecordSize, SwapLinkRecord, &memoryLeft);
    for (UsedElementWalk walk(links, -1); walk.Next();) {
      auto* link = static_cast<LinkRecord*>(walk.record());
      const int32_t l = walk.index();
      link->corners = 0;
      link->ownIndex = uint32_t(l);
      if (link->cornerCount < 0) link->cornerCount = 0;
      if (l == 0) link->cornerCount = 0;
      if (!pins->TieOfNetInUse(link->startTie)) link->startTie = 0;
      if (!pins->TieOfNetInUse(link->endTie)) link->endTie = 0;
    }
    net->links = links;
    ReadCorners(stream, net, index, &state, limit);
    if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
  }
}

// The layer set of an object's elements (layer n as bit n - 1).
void ObjectElementLayers(Handle object, uint8_t set[4]) {
  auto* o = HandleAs<DesignObject>(object);
  int32_t count = o->elementCount;
  if (!o->elements || count <= 0) return;
  count = std::min<int32_t>(count, GetHandleSize(o->elements) / kElementSize);
  const auto* elements = HandleAs<DesignElement>(o->elements);
  for (int32_t e = 0; e < count; ++e)
    if (elements[e].kind != kNoElementKind && elements[e].layer >= 1 && elements[e].layer <= 32)
      BitSet(set, elements[e].layer - 1);
}

// Every object's layer set from its elements, and the design's union of them.
void UpdateObjectLayerSets(DesignRecord* design) {
  uint8_t all[4] = {};
  int32_t steps = 0;
  for (Handle object = design->objectListHead; IsValidHandle(object) && steps <= kMaxObjects; ++steps) {
    uint8_t set[4] = {};
    ObjectElementLayers(object, set);
    auto* o = HandleAs<DesignObject>(object);
    if (o->elements && o->elementCount > 0) std::memcpy(o->layers, set, 4);
    for (int i = 0; i < 4; ++i) all[i] |= o->layers[i];
    object = o->next;
  }
  std::memcpy(design->objectLayerSet, all, 4);
}

}  // namespace

void RemapLayersVersion816(LayerDisplaySettings* settings) {
  static const int16_t kNewPattern[14] = {0, 0, 1, 5, 6, 7, 8, 9, 10, 2, 1, 2, 3, 4};
  auto remap = [](int16_t old) { return old >= 0 && old < 14 ? kNewPattern[old] : int16_t(1); };
  if (!settings) return;
  for (auto& entry : settings->entries)
    for (auto& mode : entry.modes) mode.pattern = remap(mode.pattern);
  settings->resetFlag = remap(settings->resetFlag);
  gStandardPatternIndex = remap(gStandardPatternIndex);
}

void FinishDesignRead(DesignRecord* design) {
  int32_t steps = 0;
  for (Handle object = design->objectListHead; IsValidHandle(object) && steps <= kMaxObjects; ++steps) {
    MoveStrayElementLayers(design, object);
    object = HandleAs<DesignObject>(object)->next;
  }
  bool noVisibleLayers =
      !design->visibleLayers[0] && !design->visibleLayers[1] && !design->visibleLayers[2] && !design->visibleLayers[3];
  RebuildTextLayerSet();
  if (noVisibleLayers) {
    UpdateObjectLayerSets(design);
    CheckAllNets();  // also gives the design its net layer set
    for (int i = 0; i < 4; ++i)
      design->visibleLayers[i] = design->textLayerSet[i] | design->objectLayerSet[i] | design->netLayerSet[i];
  }
  if (design->defaultViaLayer < 1 || design->defaultViaLayer > 32) design->defaultViaLayer = 2;
  if (design->viaStackMarker != 0 && (design->viaStackCount < 1 || design->viaStackCount > 16))
    design->viaStackCount = 1;
  RebuildNetNumbers();
  if (gDatabaseHooks.shell.validateDesignSettings) gDatabaseHooks.shell.validateDesignSettings(design);
  BitSet(design->designFlags, 4);
  DrawFields(design)->editingField = 0;
}

// ---- Conversions -----------------------------------------------------------------------

void SwapStoredDesign(void* block, int32_t count) {
  auto* p = static_cast<uint8_t*>(block);
  if (!p) return;
  for (const BlockGroup& group : kBlockGroups)
    if (group.offset + group.size <= count) SwapByTemplate(p + group.offset, group.templ);
  SwapBoardElement(p + kViaStacksOffset, std::max(0, std::min(count - kViaStacksOffset, kViaStacksSize)));
  SwapNameTable(p + kNameTablesOffset, std::max(0, std::min(count - kNameTablesOffset, kNameTablesSize)));
  if (kDrillLayersOffset + 12 <= count) SwapByTemplate(p + kDrillLayersOffset, "W6");
  SwapLayerTable(p + kLayerTableOffset, std::max(0, std::min(count - kLayerTableOffset, kLayerTableSize)));
}

void SwapDesignDirectory(void* data, int32_t count) {
  if (data && count >= 58) SwapByTemplate(data, kDesignDirectoryTemplate);
}

void PresetDesignDirectory(DesignDirectory* d) {
  std::memset(d, 0, sizeof *d);
  d->objectHeaderSize = kStoredObjectHeaderSize;
  d->textRecordSize = kStoredTextRecordSize;
  d->netRecordSize = kNetRecordSize;
  d->tieRecordSize = kTieRecordSize;
  d->linkRecordSize = kLinkRecordSize;
}

// ---- Header --------------------------------------------------------------------------------

OSErr ReadDesignHeaderFromStream(StreamRef stream, StoredDesignHeader* header, int32_t* tagEnd, Boolean* swapped) {
  OSType type = 0;
  uint16_t version = 0;
  Boolean other = 0;
  OSErr err = ReadFileTag(stream, &type, &version, &other);
  if (err == kErrBadFileTag) return kErrNotDesignFile;
  if (err) return err;
  if (type != kDesignFileType) return kErrNotDesignFile;
  if (version < kOldestDesignFileVersion) return kErrDesignTooOld;
  if (version > kDesignFileVersion) return kErrDesignTooNew;
  int32_t end = GetStreamPosition(stream);
  err = ReadStreamExactly(stream, header, int32_t(sizeof *header));
  if (err) return err;
  if (other) SwapByTemplate(header, kStoredDesignHeaderTemplate);
  if (tagEnd) *tagEnd = end;
  if (swapped) *swapped = other;
  return noErr;
}

// ---- Opening -------------------------------------------------------------------------------

namespace {

// About the bytes a design's blocks take in memory, from its directory: the
// objects as stored, with each object's two blocks (its header and its
// elements, each a handle with its master entry) and the part of its header
// a file does not store; every text record's block; the nets' stores about
// twice as stored (each net's ties and links are stores of their own, held in
// whole chunks); the label pool as stored.
int64_t DesignRecordRoom(const DesignDirectory& dir, int32_t fileLength) {
  constexpr int64_t kBlockOverhead = 48;
  const uint32_t offsets[] = {dir.objectsOffset,   dir.textsOffset,     dir.netsOffset,
                              dir.labelPoolOffset, dir.masterRefOffset, dir.textStylesOffset};
  auto length = [&](uint32_t offset) -> int64_t {
    if (!offset) return 0;
    int64_t next = fileLength;
    for (uint32_t o : offsets)
      if (o > offset) next = std::min<int64_t>(next, o);
    return std::max<int64_t>(0, next - offset);
  };
  return length(dir.objectsOffset) +
         int64_t(dir.objectCount) * (2 * kBlockOverhead + int64_t(sizeof(DesignObject)) - kStoredObjectSize) +
         int64_t(dir.textCount) * kTextRecordBlockSize + 2 * length(dir.netsOffset) + length(dir.labelPoolOffset);
}

}  // namespace

void ReadDesignBody(StreamRef stream, DesignRecord* design, const DesignDirectory* directory, bool swapped,
                    bool masterReferenceFlag) {
  const DesignDirectory& dir = *directory;
  SetStreamSwapped(stream, swapped);
  if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();
  std::vector<TextStyle*> byNumber;
  ReadNumberPools(stream, design);
  ReadLabelPool(stream, design, dir.labelPoolOffset);
  // The objects', texts' and nets' blocks come one after another: their room
  // is readied at once, and no more of it than they take.
  PrepareForBlocks(DesignRecordRoom(dir, GetStreamLength(stream)));
  ReadObjects(stream, design, dir);
  ReadTextStyles(stream, design, dir.textStylesOffset, &byNumber);
  ReadTexts(stream, design, dir, byNumber);
  // The pins find their objects as the nets are read (the objects come first).
  PinLinks pins(design);
  ReadNets(stream, design, dir, &pins);
  SeekSection(stream, dir.masterRefOffset);
  ElementArray table = design->masterReferenceTable;
  design->masterReferenceTable = 0;  // the read frees it and makes the new one
  Check(ReadMasterReferenceTable(&table, stream, swapped, masterReferenceFlag));
  design->masterReferenceTable = table;
  pins.CheckElements(design);
  FinishDesignRead(design);
  if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();
}

namespace {

// Shows the messages of the open for the codes that have one, naming the
// file when there is one; gives 995 for them, the code otherwise.
OSErr TellOpenFailure(OSErr code, const FSSpec* spec) {
  const std::string where = spec && spec->name[0] ? "In \"" + FSSpecName(*spec) + "\": " : std::string();
  switch (code) {
    case kErrDesignTooOld:
      ShowInfoMessageText(where + "Can Not Open.. File Created under very old design version.");
      return kErrCancelled;
    case kErrDesignTooNew:
      ShowInfoMessageText(where + "Unable to open the file because it was created by a newer version.");
      return kErrCancelled;
    case kErrDesignTooLarge:
      ShowInfoMessageText(where + "The file size exceeds the maximum database capacity of this software.");
      return kErrCancelled;
    default:
      return code;
  }
}

// Reads the stored block at the tag's end and the directory after it.
void ReadBlockAndDirectory(StreamRef stream, int32_t tagEnd, bool swapped, DesignRecord* design, DesignDirectory* dir) {
  Check(SetStreamPosition(stream, tagEnd));
  uint32_t size = ReadLong(stream);
  if (size < sizeof(StoredDesignHeader)) RaiseFailure(kErrInvalidParameter);
  if (int64_t(size) > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
  int32_t take = int32_t(std::min<uint32_t>(size, kStoredDesignSize));
  // The size word is the block's first field: it is read again with the block.
  Check(SkipStream(stream, -4));
  Check(ReadStreamExactly(stream, StoredDesignBlock(design), take));
  SkipBytes(stream, int64_t(size) - take);
  if (swapped) SwapStoredDesign(StoredDesignBlock(design), take);
  design->fileVersion = kDesignFileVersion;
  design->storedSize = kStoredDesignSize;
  Check(ReadStreamExactly(stream, dir, kDesignDirectorySize));
  if (swapped) SwapDesignDirectory(dir, kDesignDirectorySize);
}

}  // namespace

OSErr OpenDesignFromStream(StreamRef stream, const FSSpec* spec, DesignRecord** out) {
  if (out) *out = nullptr;
  if (!stream) return kErrInvalidParameter;
  StoredDesignHeader header;
  int32_t tagEnd = 0;
  Boolean swapped = 0;
  OSErr err = ReadDesignHeaderFromStream(stream, &header, &tagEnd, &swapped);
  if (err) return TellOpenFailure(err, spec);
  // The stored header's version decides, and is not trusted beyond the tag's range.
  if (header.fileVersion < kOldestDesignFileVersion) return TellOpenFailure(kErrDesignTooOld, spec);
  if (header.fileVersion > kDesignFileVersion) return TellOpenFailure(kErrDesignTooNew, spec);
  uint16_t version = header.fileVersion;
  if (version < kDesignFileVersion &&
      ConfirmAlertText("This document is an older Format. Do you wish to upgrade it?", "Upgrade", "Cancel") != 1)
    return kErrCancelled;

  Str255 name;
  name[0] = 0;
  if (spec) PStrCopy(name, spec->name);
  DesignRecord* previous = gCurrentDesign;
  DesignRecord* design = gDatabaseHooks.shell.newDesignRecord ? gDatabaseHooks.shell.newDesignRecord(name) : nullptr;
  if (!design) {
    gCurrentDesign = previous;
    return kErrNoMemory;
  }
  gCurrentDesign = design;
  if (spec) design->fileSpec = *spec;

  uint16_t flags = stream->flags;
  OSErr code = ArmFailureFrame([&] {
    SetStreamSwapped(stream, swapped);
    DesignDirectory dir;
    ReadBlockAndDirectory(stream, tagEnd, swapped, design, &dir);
    if (design->designSerial == 0 && gDatabaseHooks.shell.newDesignSerial)
      design->designSerial = uint32_t(gDatabaseHooks.shell.newDesignSerial());
    BitClr(design->designFlags, 0);
    if (version == kOldestDesignFileVersion) {
      RemapLayersVersion816(&design->layerDisplayTable);
      BitSet(design->designFlags, 0);
    }
    ReadDesignBody(stream, design, &dir, swapped, true);
    if (version == kOldestDesignFileVersion && spec) {
      // Converted: saved under the upgraded name once the person says so.
      FSSpec upgraded;
      UpgradedDesignFileSpec(spec, &upgraded);
      design->fileSpec = FSSpec{};
      SetDesignSaveProposal(design, &upgraded);
    }
    if (design->viewScale < 2) design->viewScale = 2;
    if (design->viewScale > 100) design->viewScale = 100;
    DrawFields(design)->currentScale = design->viewScale;
    design->windowSettings.customScale = std::clamp<int32_t>(design->windowSettings.customScale, 2, 100);
    if (design->viaStackMarker == 0 && gDatabaseHooks.shell.initViaStacks) gDatabaseHooks.shell.initViaStacks(design);
  });
  stream->flags = flags;
  if (code) {
    if (gDatabaseHooks.shell.disposeDesign) gDatabaseHooks.shell.disposeDesign(design);
    gCurrentDesign = previous;
    return TellOpenFailure(code, spec);
  }
  gCurrentDesign = design;
  RememberDesignFileIdentity(design);
  if (out) *out = design;
  return noErr;
}

OSErr OpenDesignFileChecked(const FSSpec* spec) {
  if (!spec) return kErrInvalidParameter;
  int16_t file = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file);
  if (err) return err;
  StreamRef stream = nullptr;
  err = OpenStream(kStreamFile, file, &stream);
  if (!err) {
    const int32_t length = GetStreamLength(stream);
    err = SetStreamBuffer(stream, std::clamp(length, kSmallestReadBuffer, kLargestReadBuffer));
  }
  if (!err) err = OpenDesignFromStream(stream, spec, nullptr);
  if (stream) CloseStream(stream);
  FSClose(file);
  return err;
}

OSErr LoadDesignFile(const FSSpec* spec, DesignRecord** out) {
  if (out) *out = nullptr;
  if (!spec || !out) return kErrInvalidParameter;
  int16_t file = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file);
  if (err) return err;
  StreamRef stream = nullptr;
  Zone pool = nullptr;
  DesignRecord* design = nullptr;
  err = OpenStream(kStreamFile, file, &stream);
  StoredDesignHeader header;
  int32_t tagEnd = 0;
  Boolean swapped = 0;
  if (!err) err = ReadDesignHeaderFromStream(stream, &header, &tagEnd, &swapped);
  if (!err && header.fileVersion != kDesignFileVersion) {
    ShowInfoMessageText("You must first update this document to the current format used by this application.");
    err = kErrCancelled;
  }
  if (!err) {
    pool = MemPoolInit(0x8000);
    if (pool) MemPoolSetPageSize(pool, 8192);
    design = pool ? reinterpret_cast<DesignRecord*>(NewPtrInZone(pool, kDesignRecordSize, true)) : nullptr;
    if (design) design->labelPool = NewStringPool(gApplicationZone, 1024);
    if (!design || !design->labelPool) {
      ShowInfoMessageText("Unable to allocate sufficient RAM memory to complete operation.");
      if (pool) MemPoolFree(pool);
      pool = nullptr;
      design = nullptr;
      err = kErrCancelled;
    }
  }
  if (!err) {
    design->pool = pool;
    design->guard = kDesignGuard;
    err = ArmFailureFrame([&] {
      SetStreamSwapped(stream, swapped);
      DesignDirectory dir;
      ReadBlockAndDirectory(stream, tagEnd, swapped, design, &dir);
      ReadLabelPool(stream, design, dir.labelPoolOffset);
      if (design->viaStackMarker == 0 && gDatabaseHooks.shell.initViaStacks) gDatabaseHooks.shell.initViaStacks(design);
    });
    if (err) {
      DisposeStringPool(design->labelPool);
      MemPoolFree(pool);
      design = nullptr;
    }
  }
  if (stream) CloseStream(stream);
  FSClose(file);
  if (err) return TellOpenFailure(err, spec);
  *out = design;
  return noErr;
}

std::string FileErrorCause(OSErr code) {
  std::string text = FileSystemErrorText(code);
  return text.empty() ? "An error occurred (error code " + std::to_string(code) + ")." : text;
}

void ShowFileErrorAlert(OSErr code, const std::string& context) {
  if (code == noErr || code == kErrCancelled) return;
  // The file system's codes say their cause; the table of file errors holds
  // the texts of other codes (its numbers stand for other things there).
  std::string message = FileSystemErrorText(code);
  if (message.empty()) {
    Str255 text;
    FileErrorText(text, code);
    message = PStrToString(text);
  }
  bool small = (code >= 1 && code <= 10) || (code <= -1 && code >= -10);
  if (message.empty() && !small) message = "# " + std::to_string(code);
  if (small || !context.empty()) message += " -- " + context + " --";
  ShowErrorAlertText(message);
}

void UpgradedDesignFileSpec(const FSSpec* old, FSSpec* upgraded) {
  *upgraded = *old;
  std::string name = PStrToString(old->name);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  if (name.size() > 22) name.resize(22);
  name += "(2_5).QBD";
  StringToPStr(name, upgraded->name);
}

namespace {
std::map<const DesignRecord*, FSSpec>& SaveProposals() {
  static std::map<const DesignRecord*, FSSpec> proposals;
  return proposals;
}
}  // namespace

void SetDesignSaveProposal(const DesignRecord* design, const FSSpec* proposal) {
  if (!design || !proposal) return;
  SaveProposals()[design] = *proposal;
}

bool GetDesignSaveProposal(const DesignRecord* design, FSSpec* proposal) {
  auto it = SaveProposals().find(design);
  if (it == SaveProposals().end()) return false;
  if (proposal) *proposal = it->second;
  return true;
}

void ForgetDesignSaveProposal(const DesignRecord* design) { SaveProposals().erase(design); }

void ImportedDesignProposal(const FSSpec* source, const char* cutSuffix, const char* addition, FSSpec* proposal) {
  *proposal = *source;
  std::string name = PStrToString(source->name);
  if (cutSuffix) {
    const size_t n = std::strlen(cutSuffix);
    if (name.size() > n && EndsWithNoCase(name, cutSuffix)) name.resize(name.size() - n);
  } else if (size_t dot = name.find('.'); dot != std::string::npos && dot > 0) {
    name.resize(dot);
  }
  if (addition) name += addition;
  name += ".QBD";
  StringToPStr(name, proposal->name);
}
