// Reading board design files of the older generations.
#include "board/database/files/OlderDesignFile.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/CheckedStreamReader.h"
#include "kit/FailureFrames.h"
#include "kit/FileTag.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Events.h"

namespace {

// Older files are big-endian: on a little-endian machine every number is
// converted.
constexpr bool kConvert = std::endian::native == std::endian::little;
// What the I/O check raises when the user chose recovery: the section ends
// and the read goes on with the next one.
constexpr int32_t kRecoverSection = 0x0BAD5EC7;
constexpr int32_t kReadBufferSize = 4096;
constexpr int32_t kMaxObjects = 32767;   // object numbers are 16-bit
constexpr int32_t kMaxElements = 32767;  // an object's element count is 16-bit
constexpr int32_t kLegacyHeaderSize = 28;
constexpr int32_t kLegacyElementCount = 16 * 32;

constexpr const char kRecoveryQuestion[] = "Do you wish to proceed with recovery if possible?";
constexpr const char kDamagedObjects[] =
    "This Input data file has some damaged records. Some design elements may be missing.";
constexpr const char kDamagedTies[] = "This Data File has some damaged records. Some of the information may be missing";
constexpr const char kTieKindLog[] = "Tie data kind is out of range for tie at :";
constexpr const char kBadTieData[] = "BAD TIEDATA in file";
constexpr const char kTie1Damaged[] = "Tie1/Link Reference is damaged. The integrity of this file is questionable!";
constexpr const char kTie2Damaged[] = "Tie2/Link Reference is damaged. The integrity of this file may be questionable!";
constexpr const char kTooManyCorners[] = "Data File I/O error: Too many corners in  Link segment from Net: ";
constexpr const char kNoLabelMemory[] = "Could Not allocate Memmory for labels.";
constexpr const char kTooLarge[] = "The file size exceeds the maximum database capacity of this software.";
constexpr const char kLockedQuestion[] = "This File is Locked and can not be altered. Do you wish to open it?";
constexpr const char kConversionNotice[] =
    "Run Full *VERIFY DESIGN DATABASE* (Utilities Menu) immediately after this design "
    "conversion. Then save it under a new file name.";

void Convert(void* record, const char* templ) {
  if (kConvert) SwapByTemplate(record, templ);
}

// The older block's conversion groups.
struct LegacyGroup {
  int32_t offset;
  const char* templ;
};
constexpr LegacyGroup kLegacyGroups[] = {
    {0, "WL2WL4"}, {30, "W4"},        {38, "W3B2LB4L2B2W"}, {66, "LWL2W"},     {126, "W7"},        {142, "W33"},
    {222, "W"},    {422, "W5B2W2L8"}, {470, "W"},           {1072, "W6B16W7"}, {1116, "WLB4WLWL"}, {1202, "L14W7"},
    {1278, "L"},   {2050, "W2"},      {2054, "W64"},        {17098, "W6"},
};
constexpr int32_t kLegacyViaStacksAt = 2182;
constexpr int32_t kLegacyNameTablesSize = 3 * 32 * 6;

int16_t Word(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void PutWord(uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); }
void PutLong(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// The lowest bit (0..31, Toolbox numbering) set in an older 6-byte layer set.
int16_t LowestSetBit(const uint8_t* set) {
  for (int16_t bit = 0; bit < 32; ++bit)
    if (BitTst(set, bit)) return bit;
  return 0;
}

// A name moves up by the label base; an empty name stays empty. A name that
// does not lie within the file's labels (labelCount bytes) names nothing: it
// would point past the labels into whatever follows them.
void ShiftName(NameEntry* entry, int32_t labelBase, uint32_t labelCount) {
  if (entry->length == 0) return;
  int64_t end = int64_t(entry->offset) + entry->length;
  int64_t moved = int64_t(entry->offset) + labelBase;
  if (entry->length < 0 || entry->offset < 0 || end > int64_t(labelCount) || moved > INT32_MAX) {
    *entry = NameEntry{0, 0};
    return;
  }
  entry->offset = int32_t(moved);
}

std::string HexText(int32_t value) {
  char buffer[16];
  if (value < 0)
    std::snprintf(buffer, sizeof buffer, "-%X", unsigned(-int64_t(value)));
  else
    std::snprintf(buffer, sizeof buffer, "%X", unsigned(value));
  return buffer;
}

std::string NetName(const unsigned char* name) {
  return std::string(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], size_t(kNetNameMax)));
}

void ReportCode(OSErr code) {
  if (gDatabaseHooks.shell.showErrorCodeAlert) gDatabaseHooks.shell.showErrorCodeAlert(code);
}

// ---- The reader -----------------------------------------------------------------------

// Every read is checked against the file's length: running past it is an end
// of file for the I/O check.
class LegacyReader : CheckedStreamReader {
 public:
  LegacyReader(StreamRef stream, DesignRecord* design, int16_t generation)
      : CheckedStreamReader(stream, kConvert, Extent{0, GetStreamLength(stream)}),
        g_(design),
        generation_(generation) {}

  // Every section; raises kErrOlderReadEnded when a failure ended the read.
  void Run() {
    labelBase_ = g_->labelPool ? PoolUsed(g_->labelPool) : kStringPoolHeaderSize;
    watchForDamage_ = IsKeyDown(kVKShift) && IsKeyDown(kVKControl);
    Section([&] { ReadHead(); });
    if (!haveDirectory_) return;
    Section([&] { ReadObjects(); });
    Section([&] { ReadTexts(); });
    Section([&] { ReadNets(); });
    Section([&] { ReadLabels(); });
    // The master references follow the labels: without them, their place is not known.
    if (generation_ >= kMasterReferenceGeneration && labelsRead_) Section([&] { ReadMasterReferences(); });
  }

 private:
  // ---- The I/O check and checked reads
  // A code of 0 passes. Others are shown with the system's text; at the end
  // of the file the user may choose recovery (asked once per read; later
  // ends of file end their sections quietly); otherwise the read ends.
  void IoCheck(OSErr err) {
    if (!err) return;
    if (err == kErrEndOfFile && recovering_) RaiseFailure(kRecoverSection);
    ReportCode(err);
    if (err == kErrEndOfFile && ConfirmAlertText(kRecoveryQuestion, "YES", "NO") == 1) {
      recovering_ = true;
      RaiseFailure(kRecoverSection);
    }
    RaiseFailure(kErrOlderReadEnded);
  }

  template <typename Work>
  void Section(Work&& work) {
    int32_t code = ArmFailureFrame(work);
    if (code && code != kRecoverSection) RaiseFailure(code);
  }

  void RunsShort(const char*) override { IoCheck(kErrEndOfFile); }
  void Failed(OSErr err) override { IoCheck(err); }

  // ---- Stored block, number pools and directory
  void ReadHead() {
    Seek(0);
    uint8_t head[6];
    Read(head, 6);
    uint32_t size = 0;
    std::memcpy(&size, head + kLegacyStoredSizeAt, 4);
    if (kConvert) SwapLong(&size);
    if (size < uint32_t(kLegacyHeaderSize)) IoCheck(kErrInvalidParameter);
    Seek(0);
    Need(size);
    int32_t take = int32_t(std::min<uint32_t>(size, kLegacyStoredBlockSize));
    std::vector<uint8_t> block(size_t(kLegacyStoredBlockSize), 0);
    Read(block.data(), take);
    Skip(int64_t(size) - take);
    if (kConvert) SwapLegacyStoredDesign(block.data(), take);
    std::memcpy(&labelCount_, block.data() + kLegacyLabelCountAt, 4);
    ConvertLegacyStoredDesign(block.data(), g_, labelBase_, labelCount_);
    if (g_->viewScale < 1) g_->viewScale = 2;
    if (g_->viewScale > 100) g_->viewScale = 100;
    int32_t scale = g_->windowSettings.customScale;
    g_->windowSettings.customScale = scale < 1 ? 2 : std::min(scale, 100);
    if (g_->viaStackMarker == 0 && gDatabaseHooks.shell.initViaStacks) gDatabaseHooks.shell.initViaStacks(g_);

    for (int32_t pool = 0; pool < 3; ++pool) MergeNumberPool(pool);
    int32_t skipped = int32_t(Long());
    if (skipped < -1) IoCheck(kErrInvalidParameter);
    Skip(skipped);
    Read(&dir_, kLegacyDirectorySize);
    Convert(&dir_, kLegacyDirectoryTemplate);
    haveDirectory_ = true;
  }

  // The pool of the file joins the design's (a new design's pools are empty,
  // so it takes the file's numbers; a design read into keeps its own too).
  // Pools 0, 1 and 2: the object-, net- and link-number pools.
  void MergeNumberPool(int32_t which) {
    Handle stored = 0;
    OSErr err = ReadHandleBlock(stream_, gApplicationZone, &stored);
    if (err) {
      DisposeHandle(stored);
      IoCheck(err);
    }
    if (!stored) return;
    Handle pool = which == 0 ? g_->objectNumberPool : which == 1 ? g_->netNumberPool : g_->linkNumberPool;
    if (!pool) {
      if (which == 0) g_->objectNumberPool = stored;
      if (which == 1) g_->netNumberPool = stored;
      if (which == 2) g_->linkNumberPool = stored;
      return;
    }
    int32_t size = GetHandleSize(stored), had = GetHandleSize(pool);
    if (size > had) {
      if (SetHandleSize(pool, size)) {
        DisposeHandle(stored);
        IoCheck(kErrNoMemory);
      }
      std::memset(HandleData(pool) + had, 0, size_t(size - had));
    }
    uint8_t* to = reinterpret_cast<uint8_t*>(HandleData(pool));
    const uint8_t* from = reinterpret_cast<const uint8_t*>(HandleData(stored));
    for (int32_t i = 0; i < size; ++i) to[i] |= from[i];
    DisposeHandle(stored);
  }

  // ---- Objects
  void ReadObjects() {
    Seek(dir_.objectsOffset);
    if (dir_.objectCount > kMaxObjects) {
      ShowInfoMessageText(kTooLarge);
      RaiseFailure(kErrOlderReadEnded);
    }
    objectsByNumber_.assign(size_t(kMaxObjects) + 1, 0);
    std::vector<DesignElement> elements;
    for (int32_t i = 0; i < dir_.objectCount; ++i) {
      Need(kLegacyObjectSize + 2);
      uint8_t raw[kLegacyObjectSize];
      Read(raw, kLegacyObjectSize);
      Convert(raw, kLegacyObjectTemplate);
      Handle head = g_->objectListHead, tail = g_->objectListTail;
      Handle object = NewObjectHeader(&head, &tail);
      if (!object) IoCheck(kErrNoMemory);
      g_->objectListHead = head;
      g_->objectListTail = tail;
      std::memcpy(HandleData(object) + kStoredObjectOffset, raw, kLegacyObjectSize);
      auto* o = HandleAs<DesignObject>(object);
      NameEntry names[3] = {o->name, o->refDes, o->footprint};
      for (NameEntry& name : names) ShiftName(&name, labelBase_, labelCount_);
      o->name = names[0];
      o->refDes = names[1];
      o->footprint = names[2];
      o->datum = kZeroPoint;
      int16_t number = o->number;
      if (number >= 1) {
        if (!objectsByNumber_[size_t(number)]) objectsByNumber_[size_t(number)] = object;
        // The file's pool should hold it; a pool that does not would let a
        // new object take the same number.
        if (!g_->objectNumberPool) g_->objectNumberPool = BitArrayNew(128);
        if (!g_->objectNumberPool || !BitArraySet(g_->objectNumberPool, number - 1)) IoCheck(kErrNoMemory);
      }

      uint16_t count = Word();
      if (count > kMaxElements) IoCheck(kErrInvalidParameter);
      Need(int64_t(count) * kLegacyElementSize);
      elements.clear();
      bool stop = false;
      for (uint16_t e = 0; e < count && !stop; ++e) {
        DesignElement element{};
        Read(&element, kLegacyElementSize);
        if (kConvert) SwapLegacyElement(&element, kLegacyElementSize);
        element.net = element.tie = 0;
        elements.push_back(element);
        if (watchForDamage_ && uint32_t(GetStreamPosition(stream_)) > dir_.textsOffset) stop = true;
      }
      if (!elements.empty()) {
        Size bytes = Size(elements.size() * kElementSize);
        Handle block = NewHandleInZone(gApplicationZone, bytes, false);
        if (!block) IoCheck(kErrNoMemory);
        std::memcpy(HandleData(block), elements.data(), size_t(bytes));
        o = HandleAs<DesignObject>(object);
        o->elements = block;
        o->elementCount = int16_t(elements.size());
        o->datum = elements[0].point;
      }
      if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
      if (stop) {
        ShowErrorAlertText(kDamagedObjects);
        return;
      }
    }
  }

  // ---- Texts
  void ReadTexts() {
    Seek(dir_.textsOffset);
    Need(int64_t(dir_.textCount) * kLegacyTextSize);
    for (int32_t i = 0; i < dir_.textCount; ++i) {
      LegacyText raw;
      Read(&raw, kLegacyTextSize);
      Convert(&raw, kLegacyTextTemplate);
      TextRecord* text = NewTextRecord(&g_->textListHead, &g_->textListTail);
      if (!text) IoCheck(kErrNoMemory);
      ConvertLegacyText(g_->textStyles, text, &raw, labelBase_, labelCount_);
    }
  }

  // ---- Nets, ties, links and corners
  NetRecord* Net(int32_t index) { return static_cast<NetRecord*>(ElementPointer(g_->netStore, index)); }

  void ReadNets() {
    Seek(dir_.netsOffset);
    if (!g_->netStore) {
      g_->netStore = NewElementArray(gApplicationZone, kNetRecordSize, 0, 0);
      void* dummy = nullptr;
      if (!g_->netStore || AddElement(g_->netStore, &dummy) != 0 || !dummy) IoCheck(kErrNoMemory);
      std::memset(dummy, 0, kNetRecordSize);
    }
    // Every net has at least its record and its two counts.
    Need(int64_t(dir_.netCount) * (kLegacyNetSize + 4));
    for (int32_t n = 0; n < dir_.netCount; ++n) {
      LegacyNet raw;
      Read(&raw, kLegacyNetSize);
      Convert(&raw, kLegacyNetTemplate);
      NetRecord* net = NewNet(g_->netStore);
      if (!net) IoCheck(kErrNoMemory);
      int32_t index = int32_t(net->ownIndex);
      std::memcpy(net->name, raw.name, sizeof raw.name);
      if (net->name[0] > kNetNameMax) net->name[0] = kNetNameMax;
      std::memcpy(net->flags, raw.flags, 2);
      std::memcpy(net->layers, raw.layers, 4);
      net->bounds = raw.bounds;
      net->priority = raw.priority;
      net->absoluteIndex = 0;
      std::string name = NetName(net->name);

      uint16_t tieCount = Word();
      Need(int64_t(tieCount) * kLegacyTieSize + 2);
      std::unordered_map<uint32_t, int32_t> tiesByNumber;
      for (uint16_t t = 0; t < tieCount; ++t)
        if (!ReadTie(index, name, &tiesByNumber)) break;
      uint16_t linkCount = Word();
      if (damaged_) {
        LogSessionMessageC(kBadTieData, 0);
        if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
        continue;
      }
      Need(int64_t(linkCount) * kLegacyLinkSize);
      for (uint16_t l = 0; l < linkCount; ++l)
        if (!ReadLink(index, name, tieCount, tiesByNumber)) break;
      if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
    }
  }

  // False when the tie was damaged: no more ties of the net are read.
  bool ReadTie(int32_t netIndex, const std::string& netName, std::unordered_map<uint32_t, int32_t>* byNumber) {
    LegacyTie raw;
    Read(&raw, kLegacyTieSize);
    Convert(&raw, kLegacyTieTemplate);
    TieRecord* tie = InitTieRecord(Net(netIndex)->ties);
    if (!tie) IoCheck(kErrNoMemory);
    int32_t slot = int32_t(tie->ownIndex);
    tie->kind = raw.kind < 0 ? kTiePin : raw.kind;
    tie->viaStack = raw.viaStack;
    tie->viaFlags[0] = raw.viaFlags;
    tie->point = raw.point;
    tie->connectionCount = raw.connections;
    tie->tempReference = raw.tieNumber;
    std::memcpy(tie->linkLayers, raw.linkLayers, 4);
    if (raw.kind == 0 || raw.kind > 4) {
      ReportOrLogMessageC(kDamagedTies);
      LogSessionMessageC(kTieKindLog, 0);
      Str255 point;
      FormatBoardPoint(raw.point, point);
      LogSessionMessage(point, 0);
      LogSessionMessageC("In Net : ", 0);
      LogSessionMessageC(netName.c_str(), 0);
      damaged_ = true;
      return false;
    }
    byNumber->emplace(raw.tieNumber, slot);
    if (tie->kind != kTiePin) return true;

    // A pin: its object by number, its element by the magnitude of the kind.
    int32_t objectWord = raw.connections;
    int32_t element = raw.kind < 0 ? -int32_t(raw.kind) : 0;
    tie->connectionCount = objectWord < 0 ? 0 : 1;
    tie->object = 0;
    tie->element = 0;
    int32_t number = objectWord < 0 ? -objectWord : objectWord;
    Handle object =
        (number >= 1 && number <= kMaxObjects && !objectsByNumber_.empty()) ? objectsByNumber_[size_t(number)] : 0;
    if (!object) return true;
    auto* o = HandleAs<DesignObject>(object);
    if (element < 1 || element > o->elementCount) {
      // Index 0 names no element either: the pin cannot be connected.
      Str255 point;
      FormatBoardPoint(raw.point, point);
      ReportOrLogMessageC(("A pin at location " + PStrToString(point) +
                           " is not connected properly. After loading this file be sure to "
                           "reconnect it!")
                              .c_str());
      return true;
    }
    tie->object = object;
    tie->element = uint32_t(element);
    DesignElement* e = HandleAs<DesignElement>(o->elements) + (element - 1);
    e->net = netIndex;
    e->tie = slot;
    return true;
  }

  // The slot of the tie a link end names, 0 for none.
  int32_t LinkEnd(uint32_t number, uint16_t tieCount, const std::unordered_map<uint32_t, int32_t>& byNumber,
                  const char* damaged) {
    if (number > tieCount) {
      ReportOrLogMessageC(damaged);
      return 0;
    }
    auto found = byNumber.find(number);
    return found == byNumber.end() ? 0 : found->second;
  }

  // False when no more links of the net are read.
  bool ReadLink(int32_t netIndex, const std::string& netName, uint16_t tieCount,
                const std::unordered_map<uint32_t, int32_t>& byNumber) {
    LegacyLink raw;
    Read(&raw, kLegacyLinkSize);
    Convert(&raw, kLegacyLinkTemplate);
    ElementArray links = Net(netIndex)->links;
    LinkRecord* link = InitLinkRecord(links);
    if (!link) IoCheck(kErrNoMemory);
    int32_t slot = int32_t(link->ownIndex);
    link->reference = raw.reference;
    std::memcpy(link->flags, raw.flags, 2);
    link->startPoint = raw.startPoint;
    link->start = raw.start;
    link->endPoint = raw.endPoint;
    link->end = raw.end;
    link->startAngle = raw.startAngle;
    link->endAngle = raw.endAngle;
    link->bounds = raw.bounds;
    link->cornerCount = 0;
    uint32_t start = uint32_t(LinkEnd(raw.startTie, tieCount, byNumber, kTie1Damaged));
    uint32_t end = uint32_t(LinkEnd(raw.endTie, tieCount, byNumber, kTie2Damaged));
    link = static_cast<LinkRecord*>(ElementPointer(links, slot));
    link->startTie = start;
    link->endTie = end;

    int16_t count = raw.cornerCount;
    if (count <= 0) return true;
    int64_t bytes = int64_t(count) * kCornerSize;
    if (count > kLegacyCornerLimit && GetStreamPosition(stream_) + bytes > int64_t(dir_.labelsOffset)) {
      // The corners are not read, so the link keeps none: a count without
      // its corner block would send later code past the block's end.
      ReportOrLogMessageC((kTooManyCorners + netName).c_str());
      damaged_ = true;
      return false;
    }
    Need(bytes);
    Handle corners = NewHandleInZone(gApplicationZone, Size(bytes), false);
    if (!corners) IoCheck(kErrNoMemory);
    OSErr err = ReadStreamExactly(stream_, HandleData(corners), int32_t(bytes));
    if (err) {
      DisposeHandle(corners);
      IoCheck(err);
    }
    if (kConvert) SwapLinkCorner(HandleData(corners), int32_t(bytes));
    link = static_cast<LinkRecord*>(ElementPointer(links, slot));
    link->corners = corners;
    link->cornerCount = count;
    return true;
  }

  // ---- Labels and master references
  void ReadLabels() {
    Seek(dir_.labelsOffset);
    int64_t count = labelCount_;
    Need(count);
    if (!g_->labelPool) g_->labelPool = NewStringPool(gApplicationZone, 1024);
    StringPool pool = g_->labelPool;
    int64_t needed = int64_t(labelBase_) + count;
    bool room = pool && needed <= kMaxPoolSize &&
                (needed <= PoolCapacity(pool) || GrowStringPool(pool, int32_t(needed)) == noErr);
    if (!room) {
      ReportOrLogMessageC(kNoLabelMemory);
      Skip(count);
      labelsRead_ = true;
      return;
    }
    if (count > 0) IoCheck(ReadStreamExactly(stream_, HandleData(pool) + labelBase_, int32_t(count)));
    PoolHeader(pool)->used = int32_t(needed);
    labelsRead_ = true;
  }

  void ReadMasterReferences() {
    ElementArray table = g_->masterReferenceTable;
    g_->masterReferenceTable = 0;  // the read frees it and makes the new one
    OSErr err = ReadMasterReferenceTable(&table, stream_, kConvert, false);
    g_->masterReferenceTable = table;
    IoCheck(err);
  }

  DesignRecord* g_;
  int16_t generation_;
  int32_t labelBase_ = kStringPoolHeaderSize;
  uint32_t labelCount_ = 0;
  LegacyDirectory dir_{};
  bool haveDirectory_ = false;
  bool recovering_ = false;
  bool damaged_ = false;
  bool watchForDamage_ = false;
  bool labelsRead_ = false;  // the stream stands after the labels
  std::vector<Handle> objectsByNumber_;
};

// The fix-ups every read ends with, also after a failure, so that the design
// left open is consistent.
void FinishLegacyRead(DesignRecord* design) {
  gCurrentDesign = design;
  if (!design->masterReferenceTable) design->masterReferenceTable = NewMasterReferenceTable();
  ArmFailureFrame([&] { FinishDesignRead(design); });
  // Converted, it is nowhere in the current form yet.
  BitSet(design->designFlags, 0);
  DrawFields(design)->currentScale = design->viewScale;
  if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();
}

enum class VersionVerdict { read, refused, declined };

// Steps of the version word: the refusals and the conversion question. The
// refusals name the file when its name is known.
VersionVerdict CheckVersion(uint16_t version, int16_t* generation, OSErr* result, ConstStringPtr file = nullptr) {
  const std::string where = file && file[0] ? "In \"" + PStrToString(file) + "\": " : std::string();
  std::string name;
  int32_t v = version;
  if (v < kOldestLegacyVersion) {
    ShowErrorAlertText(where + "Can Not Open..Design File Created under Unknown design version : " + HexText(v - 512) +
                       " .");
    *result = kErrOlderDesignUnknown;
    return VersionVerdict::refused;
  }
  if (v > kDesignFileVersion) {
    ShowErrorAlertText(where + "Can Not Open..Design File Created under newer design version : " + HexText(v - 290) +
                       " .");
    *result = kErrOlderDesignUnknown;
    return VersionVerdict::refused;
  }
  LegacyDesignVersion(version, &name, generation);
  *result = noErr;
  if (v < kFirstConvertedVersion) {
    ShowErrorAlertText(where +
                       "This document must first be upgraded to 2.0 format on an appropriate Macintosh Design "
                       "system : " +
                       name + " .");
    return VersionVerdict::refused;
  }
  if (v < kDesignFileVersion) {
    if (ConfirmAlertText("Do you wish to convert this version (" + name + ") design file to the current version?",
                         "Convert", "NO") != 1)
      return VersionVerdict::declined;
    ShowErrorAlertText(kConversionNotice);
  }
  return VersionVerdict::read;
}

// Reads the version word; then, for a version that is read, the stored size
// and the long at 16 (the reader takes both from the block again). A failure
// is shown and ends the open with 1.
OSErr ReadLegacyHeader(StreamRef stream, uint16_t* version, bool longs) {
  uint8_t head[20];
  OSErr err = SetStreamPosition(stream, 0);
  if (!err) err = ReadStreamExactly(stream, head, longs ? int32_t(sizeof head) : 2);
  if (err) {
    ReportCode(err);
    return kErrOlderReadEnded;
  }
  std::memcpy(version, head, 2);
  if (kConvert) SwapWord(version);
  return noErr;
}

}  // namespace

// ---- Versions and conversions ----------------------------------------------------------

bool LegacyDesignVersion(uint16_t version, std::string* name, int16_t* generation) {
  struct Entry {
    uint16_t first, last;
    const char* name;
    int16_t generation;
  };
  static constexpr Entry kVersions[] = {
      {768, 768, "1.0 thru 1.04", 0}, {769, 769, "1.05 thru 1.09", 0}, {770, 799, "1.1 thru 1.1s", 1},
      {800, 800, "1.2 thru 1.2d", 2}, {801, 801, "1.2e thru 1.2k", 3}, {802, 802, "2.0", 4},
      {803, 818, "2.x", 4},
  };
  for (const Entry& entry : kVersions)
    if (version >= entry.first && version <= entry.last) {
      if (name) *name = entry.name;
      if (generation) *generation = entry.generation;
      return true;
    }
  return false;
}

void SwapLegacyStoredDesign(void* block, int32_t count) {
  auto* p = static_cast<uint8_t*>(block);
  if (!p) return;
  for (const LegacyGroup& group : kLegacyGroups)
    if (group.offset + TemplateSize(group.templ) <= count) SwapByTemplate(p + group.offset, group.templ);
  SwapLegacyElement(p + kLegacyViaStacksAt,
                    std::clamp(count - kLegacyViaStacksAt, 0, kLegacyElementCount * kLegacyElementSize));
  SwapNameTable(p + kLegacyNameTablesAt, std::clamp(count - kLegacyNameTablesAt, 0, kLegacyNameTablesSize));
}

void ConvertLegacyStoredDesign(const uint8_t* old, DesignRecord* design, int32_t labelBase, uint32_t labelCount) {
  uint8_t* cur = StoredDesignBlock(design);
  constexpr int32_t kKeptAt = 21058, kKeptSize = 22284 - 21058;
  uint8_t kept[kKeptSize];
  std::memcpy(kept, cur + kKeptAt, kKeptSize);
  std::memset(cur, 0, kConvertedStoredSize);
  auto copy = [&](int32_t to, int32_t from, int32_t size) { std::memcpy(cur + to, old + from, size_t(size)); };

  // The header: size, directory offset, serial and the long at 16.
  copy(22, 0, 2);
  copy(0, 2, 4);
  copy(8, 6, 4);
  copy(16, 12, 4);
  copy(24, 16, 4);
  // Flags, window top and left; the older frame is top, left, height, width.
  copy(36, 28, 6);
  PutWord(cur + 42, Clamp16(Word(old + 30) + Word(old + 34)));
  PutWord(cur + 44, Clamp16(Word(old + 32) + Word(old + 36)));
  copy(46, 38, 44);
  copy(90, 82, 42);
  copy(132, 124, 16);
  // Window settings: the grid style, 33 words widened, three longs as they are.
  cur[148] = old[140];
  for (int32_t k = 0; k < 33; ++k) PutLong(cur + 150 + 4 * k, Word(old + 142 + 2 * k));
  copy(282, 208, 12);
  copy(326, 222, 200);
  copy(526, 422, 48);
  copy(574, 470, 602);
  copy(1176, 1072, 43);
  copy(1220, 1116, 160);
  copy(1382, 1278, 388);
  // Layer types from the older layer sets.
  for (int32_t n = 0; n < 32; ++n) {
    PutWord(cur + 1770 + 2 * n, LowestSetBit(old + 1666 + 6 * n));
    PutWord(cur + 1834 + 2 * n, LowestSetBit(old + 1858 + 6 * n));
  }
  copy(1898, 2050, 132);
  // Via stacks: the older elements have no net and tie.
  for (int32_t k = 0; k < kLegacyElementCount; ++k)
    copy(2030 + kElementSize * k, kLegacyViaStacksAt + kLegacyElementSize * k, kLegacyElementSize);
  for (int32_t e = 0; e < 3 * 32; ++e) {
    NameEntry entry;
    std::memcpy(&entry, old + kLegacyNameTablesAt + 6 * e, 6);
    ShiftName(&entry, labelBase, labelCount);
    std::memcpy(cur + 20462 + 6 * e, &entry, 6);
  }
  copy(21038, 17094, 20);
  std::memcpy(cur + kKeptAt, kept, kKeptSize);
  cur[22285] = old[17114];
  copy(22286, 17118, 32);

  design->placeGridStep = 100;
  design->windowSettings.customPlaceGrid = 100;
  design->fileVersion = kDesignFileVersion;
  design->storedSize = kConvertedStoredSize;
  if (design->designSerial == 0 && gDatabaseHooks.shell.newDesignSerial)
    design->designSerial = uint32_t(gDatabaseHooks.shell.newDesignSerial());
}

void ConvertLegacyText(TextStyleList styles, TextRecord* text, const LegacyText* old, int32_t labelBase,
                       uint32_t labelCount) {
  InitTextStyles();
  TextStyle style{};
  CopyTextStyleParts(DefaultTextStyle(), &style, 1 | 2 | 4);
  Str255 font;
  GetFontName(old->fontNumber, font);
  SetTextStyleFontName(&style, font);
  SetTextStyleSize(&style, old->size);
  // The memory form keeps the Toolbox face bits the older files hold; the
  // stored style list moves bits 2 to 4 to bits 4 to 6 when it is written.
  SetTextStyleFace(&style, int16_t(old->face & 0x1F));
  text->style = styles ? InternTextStyle(&style, styles) : nullptr;

  StoredTextRecord& s = text->stored;
  s.bounds = old->bounds;
  // The token holds the label's place in 22 bits: a label outside the file's
  // labels, or beyond what a token can hold, gives no label.
  uint32_t length = old->lengthWord & 0x3FFu;
  int64_t at = int64_t(labelBase) + old->labelOffset;
  bool inside = int64_t(old->labelOffset) + length <= int64_t(labelCount) && at < (int64_t(1) << 22);
  s.token = inside ? uint32_t(at) << 10 | length : 0;
  s.spare = 0;
  s.pinNode = old->type;
  std::memcpy(s.flags, old->flags, 2);
  s.objectIndex = old->objectNumber;
  s.layer = old->layer;
  s.reserved = old->further;
  s.vectorLineWidth = 10;
  s.styleNumber = 0;
}

// ---- Reading ------------------------------------------------------------------------------

OSErr ReadLegacyDesignFromStream(StreamRef stream, ConstStringPtr name, bool newWindow, int16_t generation,
                                 DesignRecord** out) {
  if (out) *out = nullptr;
  if (!stream) return kErrInvalidParameter;
  uint16_t version = 0;
  if (OSErr err = ReadLegacyHeader(stream, &version, true)) return err;

  DesignRecord* design = gCurrentDesign;
  if (newWindow || !design) {
    Str255 title = {0};
    if (name) PStrCopy(title, name);
    DesignRecord* previous = gCurrentDesign;
    design = gDatabaseHooks.shell.newDesignRecord ? gDatabaseHooks.shell.newDesignRecord(title) : nullptr;
    if (!design) {
      gCurrentDesign = previous;
      ReportCode(kErrNoMemory);
      return kErrNoMemory;
    }
  }
  gCurrentDesign = design;
  if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();

  uint16_t flags = stream->flags;
  SetStreamSwapped(stream, kConvert);
  stream->flags |= kStreamBigEndianLengths;
  LegacyReader reader(stream, design, generation);
  int32_t code = ArmFailureFrame([&] { reader.Run(); });
  stream->flags = flags;
  FinishLegacyRead(design);
  if (out) *out = design;
  return code ? kErrOlderReadEnded : noErr;
}

OSErr OpenOlderDesignFromStream(StreamRef stream, ConstStringPtr name, bool newWindow, DesignRecord** out) {
  if (out) *out = nullptr;
  if (!stream) return kErrInvalidParameter;
  if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();
  uint16_t version = 0;
  if (OSErr err = ReadLegacyHeader(stream, &version, false)) return err;
  int16_t generation = 0;
  OSErr result = noErr;
  if (CheckVersion(version, &generation, &result, name) != VersionVerdict::read) return result;
  return ReadLegacyDesignFromStream(stream, name, newWindow, generation, out);
}

OSErr ReadLegacyDesign(const FSSpec* spec, bool newWindow, bool readOnly, int16_t generation) {
  if (!spec) return kErrInvalidParameter;
  (void)readOnly;  // the reader only reads: the file is always opened read-only
  int16_t file = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file);
  if (err) {
    ReportCode(err);
    return err;
  }
  StreamRef stream = nullptr;
  err = OpenStream(kStreamFile, file, &stream);
  if (!err) err = SetStreamBuffer(stream, kReadBufferSize);
  DesignRecord* design = nullptr;
  if (err)
    ReportCode(err);
  else
    err = ReadLegacyDesignFromStream(stream, spec->name, newWindow, generation, &design);
  // Converted into a design of its own, saved in the current format only
  // where the person chooses: its first save proposes the name with ".QBD".
  if (design && design->fileSpec.name[0] == 0) {
    FSSpec proposal;
    ImportedDesignProposal(spec, nullptr, nullptr, &proposal);
    SetDesignSaveProposal(design, &proposal);
  }
  if (stream) CloseStream(stream);
  FSClose(file);
  return err;
}

OSErr OpenOlderDesign(const FSSpec* spec, bool newWindow) {
  if (!spec) return kErrInvalidParameter;
  if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();
  int16_t file = 0;
  bool readOnly = false;
  OSErr err = FSpOpenDF(spec, fsRdWrPerm, &file);
  if (err) {
    OSErr openErr = err;
    if (FSpOpenDF(spec, fsRdPerm, &file) != noErr) {
      // The open's own error, not that of closing a file never opened.
      ReportCode(openErr);
      return openErr;
    }
    if (ConfirmAlertText(kLockedQuestion, "Yes", "No") != 1) {
      FSClose(file);
      return kErrOlderReadEnded;
    }
    readOnly = true;
  }
  StreamRef stream = nullptr;
  uint16_t version = 0;
  int16_t generation = 0;
  OSErr result = noErr;
  VersionVerdict verdict = VersionVerdict::refused;
  err = OpenStream(kStreamFile, file, &stream);
  if (err)
    ReportCode(err);
  else
    err = ReadLegacyHeader(stream, &version, false);
  if (!err) verdict = CheckVersion(version, &generation, &result, spec->name);
  if (!err && verdict == VersionVerdict::read) err = ReadLegacyHeader(stream, &version, true);
  if (stream) CloseStream(stream);
  FSClose(file);
  if (err) return err;
  if (verdict != VersionVerdict::read) return result;
  return ReadLegacyDesign(spec, newWindow, readOnly, generation);
}

std::string UnreadableDesignHeadCause(const FSSpec* spec) {
  constexpr char kAsciiHeadMark = '*';  // every ASCII database's first byte
  constexpr int32_t kLegacyHeadSize = 20;
  if (!spec) return {};
  int16_t file = 0;
  if (FSpOpenDF(spec, fsRdPerm, &file) != noErr) return {};
  uint8_t head[kFileTagSize] = {};
  int32_t count = int32_t(sizeof head), length = 0;
  const OSErr read = FSRead(file, &count, head);
  const OSErr measured = GetEOF(file, &length);
  FSClose(file);
  if ((read && read != kErrEndOfFile) || measured) return {};
  // The current generation's tag: the version word, the byte-order mark and
  // the file type, then the tag's own mark.
  uint32_t type = 0;
  std::memcpy(&type, head + 4, sizeof type);
  const bool marked = count >= 4 && ((head[2] == 0xFF && head[3] == 0xFF) || (head[2] == 0 && head[3] == 0));
  const uint32_t swapped = (type >> 24) | ((type >> 8) & 0xFF00u) | ((type << 8) & 0xFF0000u) | (type << 24);
  const bool typed = count >= 8 && (type == kDesignFileType || swapped == kDesignFileType);
  if (marked && (count < 8 || typed)) {
    if (length < kFileTagSize)
      return "It ends after " + std::to_string(length) + " bytes, inside the head of a board design: it is truncated.";
    return "It begins as a board design does, but its head is damaged.";
  }
  if (count >= 1 && head[0] == uint8_t(kAsciiHeadMark))
    return "It begins as an ASCII board database does (\"*\"), but its head is damaged: it is no ASCII board "
           "database or design.";
  // An older design's first word is its version, big-endian: 0x0200 to
  // 0x03FF for every generation, known or not. Its head takes 20 bytes.
  if (count < 2 || (head[0] != 2 && head[0] != 3)) return "It is not a board design.";
  if (length < kLegacyHeadSize)
    return "It is " + std::to_string(length) + " bytes long, shorter than the head of a board design: it is truncated.";
  return {};
}
