// Writing the schematic sheet file.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <unordered_set>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/FileTag.h"
#include "kit/files/ChangedOnDisk.h"
#include "kit/files/FileRewrite.h"
#include "platform/core/BitArrays.h"
#include "platform/core/SafeWrite.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Printing.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/files/SheetFileInternal.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"
#include "suite/dialogs/CommonDialogs.h"

void (*gSheetSaveProbe)(int32_t point) = nullptr;
const SheetWriteExtras* gSheetWriteExtras = nullptr;

using namespace sheet_file_detail;

namespace {

constexpr int32_t kWriteBufferSize = 4096;
constexpr uint32_t kNoBlock = 0xFFFFFFFF;

void Probe(int32_t point) {
  if (gSheetSaveProbe) gSheetSaveProbe(point);
}

// The vertices a wire's block holds, at most its count.
int32_t VerticesToWrite(const SheetWire* wire) {
  if (!IsValidHandle(wire->vertices) || wire->vertexCount <= 0) return 0;
  return std::min<int32_t>(wire->vertexCount, GetHandleSize(wire->vertices) / 4);
}

// The current style stands at the head of the list while the list is written.
class CurrentStyleInFront {
 public:
  CurrentStyleInFront(TextStyleList list, TextStyle* style) : list_(list), style_(style) {
    if (style_) PushNode(list_, style_);
  }
  ~CurrentStyleInFront() {
    if (style_) RemoveNode(list_, style_, nullptr, false);
  }

 private:
  TextStyleList list_;
  TextStyle* style_;
};

class SheetWriter {
 public:
  SheetWriter(SheetRecord* sheet, StreamRef stream, SheetDirectory* directory, bool realPass)
      : sheet_(sheet), s_(stream), dir_(directory), real_(realPass) {}

  void Write() {
    SpinBusyCursor();
    Check(WriteFileTag(s_, kSheetFileType, kSheetFileVersion));
    Bytes(&sheet_->stored, kStoredSheetSize);
    static const uint8_t kZero[kSheetDirectoryOffset - kStoredSheetFileOffset - kStoredSheetSize] = {};
    Bytes(kZero, sizeof kZero);
    Bytes(dir_, kSheetDirectorySize);
    Mark(&dir_->namePoolOffset);
    Check(WriteHandleBlock(s_, sheet_->namePool));
    Mark(&dir_->componentsOffset);
    WriteComponents();
    Mark(&dir_->textStylesOffset);
    {
      CurrentStyleInFront front(sheet_->textStyles, sheet_->currentTextStyle);
      Check(WriteTextStyleList(sheet_->textStyles, s_));
    }
    Mark(&dir_->textsOffset);
    WriteTexts();
    Mark(&dir_->netsOffset);
    WriteNets();
    Mark(&dir_->busesOffset);
    WriteBuses();
    Mark(&dir_->packagesOffset);
    std::unordered_set<int32_t> names = WritePackages();
    Mark(&dir_->packageNamesOffset);
    WritePackageNames(names);
    Mark(&dir_->endOffset);
    WriteClassRecords();
  }

 private:
  // Counting pass: the value goes into the directory; real pass: it must be
  // what the counting pass put there. The fields are unaligned in the record.
  template <typename Field>
  void Agree(Field* field, uint32_t value) {
    if (!real_) {
      Field narrow = Field(value);
      std::memcpy(field, &narrow, sizeof narrow);
      return;
    }
    Field kept;
    std::memcpy(&kept, field, sizeof kept);
    if (uint32_t(kept) != value) RaiseFailure(kErrSheetSectionMoved);
  }
  void Mark(uint32_t* field) { Agree(field, uint32_t(GetStreamPosition(s_))); }
  void Bytes(const void* bytes, int32_t count) { Check(WriteStream(s_, bytes, count)); }
  void Long(uint32_t value) { Check(WriteStreamLong(s_, int32_t(value))); }
  void Word(uint16_t value) { Check(WriteStreamWord(s_, int16_t(value))); }
  static uint16_t Count16(size_t n) {
    if (n > 0xFFFF) RaiseFailure(kErrSheetTooLarge);
    return uint16_t(n);
  }
  // A block of exactly count bytes of the handle, -1 for none.
  void Block(Handle h, int32_t count) {
    if (!h || count <= 0) {
      Long(kNoBlock);
      return;
    }
    Long(uint32_t(count));
    Bytes(HandleData(h), count);
  }
  void WholeBlock(Handle h) { Block(IsValidHandle(h) ? h : 0, IsValidHandle(h) ? GetHandleSize(h) : 0); }

  void WriteComponents();
  void WriteClassRecords();
  void WriteTexts();
  void WriteNets();
  void WriteBuses();
  std::unordered_set<int32_t> WritePackages();
  void WritePackageNames(const std::unordered_set<int32_t>& names);

  SheetRecord* sheet_;
  StreamRef s_;
  SheetDirectory* dir_;
  bool real_;
};

void SheetWriter::WriteComponents() {
  size_t count = 0;
  for (SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) {
    SpinBusyCursor();
    ++count;
    StoredSheetComponent stored = c->stored;
    if (!gSheetWriteExtras) stored.link = 0;
    Bytes(&stored, sizeof stored);
    size_t elements = 0;
    int64_t total = 0;
    for (const SheetElement* e = c->firstElement; e; e = e->next) {
      ++elements;
      total += StoredElementSize(e);
    }
    const std::vector<uint8_t>* textBlock = nullptr;
    if (gSheetWriteExtras)
      if (auto it = gSheetWriteExtras->textBlocks.find(c);
          it != gSheetWriteExtras->textBlocks.end() && !it->second.empty())
        textBlock = &it->second;
    int64_t rest = 4 + (textBlock ? int64_t(textBlock->size()) : 0) + 2 + total;
    if (rest > INT32_MAX) RaiseFailure(kErrSheetTooLarge);
    Long(uint32_t(rest));
    if (textBlock) {
      Long(uint32_t(textBlock->size()));
      Bytes(textBlock->data(), int32_t(textBlock->size()));
    } else {
      Long(kNoBlock);
    }
    Word(Count16(elements));
    for (const SheetElement* e = c->firstElement; e; e = e->next) {
      Long(uint32_t(StoredElementSize(e)));
      Bytes(&e->head, sizeof e->head);
      Bytes(SheetElementData(e), 2 * int32_t(e->head.dataWords));
    }
  }
  Agree(&dir_->componentCount, Count16(count));
}

void SheetWriter::WriteClassRecords() {
  const size_t count = gSheetWriteExtras ? gSheetWriteExtras->classRecords.size() : 0;
  Agree(&dir_->zero4, Count16(count));
  // Each as its block in memory: a link word (no meaning in a file), then the record.
  for (size_t i = 0; i < count; ++i) {
    const std::vector<uint8_t>& record = gSheetWriteExtras->classRecords[i];
    if (record.size() > size_t(INT32_MAX) - 4) RaiseFailure(kErrSheetTooLarge);
    Long(uint32_t(4 + record.size()));
    Long(0);
    Bytes(record.data(), int32_t(record.size()));
  }
}

void SheetWriter::WriteTexts() {
  size_t count = 0;
  for (SheetText* t = WalkSheetTexts(sheet_); t; t = t->next) {
    SpinBusyCursor();
    ++count;
    t->stored.styleNumber = t->style ? uint32_t(t->style->value) : 0;
    Bytes(&t->stored, sizeof t->stored);
  }
  Agree(&dir_->textCount, Count16(count));
}

void SheetWriter::WriteNets() {
  size_t count = 0;
  std::vector<SheetWire*> wires;
  std::unordered_set<SheetWire*> seen;
  for (SheetNet* net = WalkSheetNets(sheet_); net; net = net->next) {
    SpinBusyCursor();
    net->stored.netIndex = uint32_t(++count);
    size_t nodes = 0;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (++nodes > 0x7FFF) RaiseFailure(kErrSheetTooLarge);
      node->stored.nodeIndex = int16_t(nodes);
    }
    // The distinct wires of the net, in node order and slot order: a sheet
    // read back writes them in the same order.
    wires.clear();
    seen.clear();
    int64_t wireBytes = 0;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* wire : node->wireSlots)
        if (wire && seen.insert(wire).second) {
          wires.push_back(wire);
          wireBytes += int64_t(sizeof(StoredSheetWire)) + 4 + 4 * VerticesToWrite(wire);
        }
    Bytes(&net->stored, sizeof net->stored);
    int64_t rest = 2 + int64_t(sizeof(StoredSheetNode)) * int64_t(nodes) + 2 + wireBytes;
    if (rest > INT32_MAX) RaiseFailure(kErrSheetTooLarge);
    Long(uint32_t(rest));
    Word(Count16(nodes));
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      StoredSheetNode stored = node->stored;
      if (IsPinNode(node))
        stored.slotCount = int16_t(-(node->component ? node->component->stored.componentId : node->componentId));
      int16_t used = 0;
      for (SheetWire* wire : node->wireSlots) used = int16_t(used + (wire ? 1 : 0));
      stored.wireCount = used;
      Bytes(&stored, sizeof stored);
    }
    Word(Count16(wires.size()));
    for (SheetWire* wire : wires) {
      StoredSheetWire stored;
      stored.bounds = wire->bounds;
      stored.start = wire->start;
      stored.end = wire->end;
      auto index = [&](const SheetNetNode* node) -> uint32_t {
        return node && node->net == net ? uint32_t(node->stored.nodeIndex) : 0;
      };
      stored.startNode = index(wire->startNode);
      stored.endNode = index(wire->endNode);
      stored.startSlot = wire->startSlot;
      stored.endSlot = wire->endSlot;
      std::memcpy(stored.flags, wire->flags, 2);
      stored.number = wire->number;
      stored.busSegment = wire->busSegment;
      stored.vertexCount = int16_t(VerticesToWrite(wire));
      Bytes(&stored, sizeof stored);
      Block(wire->vertices, 4 * int32_t(stored.vertexCount));
    }
  }
  Agree(&dir_->netCount, Count16(count));
}

void SheetWriter::WriteBuses() {
  size_t count = 0;
  for (Handle bus = sheet_->firstBus; bus; bus = BusOf(bus)->next) {
    SpinBusyCursor();
    ++count;
    SheetBus stored = *BusOf(bus);
    int32_t segments = stored.segments ? stored.segmentCount : 0;
    int32_t members = stored.members ? stored.memberCount : 0;
    stored.segmentCount = int16_t(segments);
    stored.memberCount = int16_t(members);
    Bytes(&stored, kStoredBusSize);
    Block(stored.segments, segments * int32_t(sizeof(BusSegment)));
    for (int32_t m = 0; m < members; ++m) {
      SheetNet* net = MembersOf(bus)[m];
      Long(net ? net->stored.netIndex : 0);
    }
  }
  Agree(&dir_->busCount, Count16(count));
}

std::unordered_set<int32_t> SheetWriter::WritePackages() {
  std::unordered_set<int32_t> names;
  std::unordered_set<const SheetComponent*> onSheet;
  for (SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) onSheet.insert(c);
  // A project sheet shares the project's package list, whose sections name
  // their components by codes of sheet and id: the file keeps the packages
  // with a section on this sheet, and those sections filled, so that the
  // sheet analysed again from its file gives its packages back.
  const int32_t project = sheet_->projectSheetNumber;
  auto filledHere = [&](const ComponentSection& section) {
    if (IsCodedSection(section)) return project > 0 && CodedSectionSheet(section) == project;
    return section.component && onSheet.count(section.component) > 0;
  };
  size_t count = 0;
  for (Handle package = sheet_->firstPackage; IsValidHandle(package); package = PackageOf(package)->next) {
    SheetPackage stored = *PackageOf(package);
    int32_t sections = stored.sections ? stored.sectionCount : 0;
    if (stored.sections)
      sections = std::min<int32_t>(sections, GetHandleSize(stored.sections) / int32_t(sizeof(ComponentSection)));
    stored.sectionCount = int16_t(std::max(sections, 0));
    if (project > 0 &&
        std::none_of(SectionsOf(stored.sections), SectionsOf(stored.sections) + stored.sectionCount, filledHere))
      continue;
    SpinBusyCursor();
    ++count;
    // The handles mean nothing in a file.
    Handle fields = stored.packageFields, hidden = stored.hiddenNames, table = stored.sections;
    stored.packageFields = stored.sections = stored.next = stored.hiddenNames = 0;
    Bytes(&stored, sizeof stored);
    WholeBlock(fields);
    WholeBlock(hidden);
    if (IsValidHandle(hidden)) {
      // The set's bits a word at a time: a set as long as the name list that
      // holds a few names costs its words, not a test of each bit.
      std::vector<int32_t> bits;
      BitArraySetBits(hidden, &bits);
      for (int32_t b : bits) names.insert(b + 1);
    }
    for (int32_t k = 0; k < stored.sectionCount; ++k) {
      const ComponentSection& section = SectionsOf(table)[k];
      StoredComponentSection entry{};
      const uint16_t id = IsCodedSection(section)
                              ? CodedSectionComponentId(section)
                              : uint16_t(section.component ? section.component->stored.componentId : 0);
      entry.component = filledHere(section) ? (0xFFFF0000u | id) : kEmptySectionReference;
      entry.classId = section.classId;
      entry.pinSwapCount = section.pinSwapCount;
      Bytes(&entry, sizeof entry);
    }
    for (int32_t k = 0; k < stored.sectionCount; ++k) WholeBlock(SectionsOf(table)[k].pinSwaps);
  }
  Agree(&dir_->packageCount, Count16(count));
  return names;
}

void SheetWriter::WritePackageNames(const std::unordered_set<int32_t>& names) {
  size_t count = 0;
  std::vector<uint8_t> copy;
  for (Handle record = sheet_->firstPackageName; IsValidHandle(record);
       record = HandleAs<PackageNameRecord>(record)->next) {
    if (!names.count(HandleAs<PackageNameRecord>(record)->index)) continue;
    SpinBusyCursor();
    ++count;
    int32_t size = GetHandleSize(record);
    copy.assign(HandleData(record), HandleData(record) + size);
    std::memset(copy.data() + offsetof(PackageNameRecord, next), 0, sizeof(Handle));
    Long(uint32_t(size));
    Bytes(copy.data(), size);
  }
  Agree(&dir_->packageNameCount, Count16(count));
}

int64_t NowSeconds() { return int64_t(std::time(nullptr)); }

}  // namespace

OSErr WriteSchematicBody(SheetRecord* sheet, StreamRef stream, SheetDirectory* directory, bool realPass) {
  return ArmFailureFrame([&] { SheetWriter(sheet, stream, directory, realPass).Write(); });
}

OSErr WriteSheetPrintBlock(StreamRef stream, SheetPrintBlock* block) {
  block->version = 1;
  block->length = sizeof(SheetPrintBlock);
  block->marker = -1;
  SheetPrintBlock stored = *block;
  stored.printRecord = 0;
  // The block is being written back now: the bit that asks for it is memory's.
  stored.flags &= uint16_t(~(kPrintBlockMustWrite | kPrintBlockWindowChanged));
  Handle record = block->printRecord;
  int32_t size = IsValidHandle(record) ? GetHandleSize(record) : -1;
  std::vector<uint8_t> bytes;
  if (size > 0) bytes.assign(HandleData(record), HandleData(record) + size);
  // Appended to a file of the other byte order, the block follows its order.
  bool swapped = StreamIsSwapped(stream);
  int32_t storedSize = size;
  if (swapped) {
    SwapByTemplate(&stored, "W10");  // the header, the window's frame and scroll position
    SwapWord(&stored.outputScale);
    SwapLong(&storedSize);
    if (size >= TemplateSize(kPrintRecordTemplate)) SwapByTemplate(bytes.data(), kPrintRecordTemplate);
  }
  OSErr err = WriteStream(stream, &stored, sizeof stored);
  if (!err) err = WriteStream(stream, &storedSize, 4);
  if (!err && size > 0) err = WriteStream(stream, bytes.data(), size);
  return err;
}

namespace {

// Drops the unused styles, numbers the rest and runs the counting pass: the
// directory holds the final offsets and counts, *length the sections' end.
OSErr CountSheetFile(SheetRecord* sheet, SheetDirectory* directory, int32_t* length) {
  OSErr code = ArmFailureFrame([&] {
    PurgeUnusedTextStyles(sheet->textStyles, WalkSheetTexts(sheet));
    NumberTextStyles(sheet->textStyles);
  });
  if (code) return code;
  PresetSheetDirectory(directory);
  StreamRef counter = nullptr;
  code = OpenStream(kStreamCount, 0, &counter);
  if (!code) code = WriteSchematicBody(sheet, counter, directory, false);
  *length = counter ? GetStreamLength(counter) : 0;
  if (counter) CloseStream(counter);
  return code;
}

// The stored part as this format writes it, for sections ending at length.
void StampStoredPart(SheetRecord* sheet, int32_t length) {
  StoredSheetPart& s = sheet->stored;
  s.storedSize = kStoredSheetSize;
  s.fileLength = uint32_t(length);
  s.directoryOffset = kSheetDirectoryOffset;
  s.version = kSheetFileVersion;
}

// The real pass and the page setup after it.
OSErr WriteCountedSheet(SheetRecord* sheet, StreamRef stream, SheetDirectory* directory, int32_t length) {
  return ArmFailureFrame([&] {
    Check(WriteSchematicBody(sheet, stream, directory, true));
    if (GetStreamLength(stream) != length) RaiseFailure(kErrSheetSectionMoved);
    Check(WriteSheetPrintBlock(stream, &sheet->printBlock));
  });
}

}  // namespace

OSErr WriteSheetToStream(SheetRecord* sheet, StreamRef stream) {
  SheetDirectory directory;
  int32_t length = 0;
  OSErr code = CountSheetFile(sheet, &directory, &length);
  if (code) return code;
  StampStoredPart(sheet, length);
  return WriteCountedSheet(sheet, stream, &directory, length);
}

namespace {

// A save that failed names the file and tells the way out (or the caller's words).
void TellSaveFailure(OSErr code, const FSSpec& target, const SheetSaveCaller& caller) {
  std::string words = SchematicErrorText(code);
  ReportSchematicFileError(code, target, "saved",
                           words + " " + (caller.failureHint.empty() ? kSaveAsHint : caller.failureHint));
}

}  // namespace

bool SafeSaveSchematic(SheetRecord* sheet, const FSSpec* target, bool saveAsCopy) {
  return SafeSaveSchematic(sheet, target, saveAsCopy, SheetSaveCaller{});
}

bool SafeSaveSchematic(SheetRecord* sheet, const FSSpec* target, bool saveAsCopy, const SheetSaveCaller& caller) {
  if (!sheet || !target) return false;
  // A locked or busy file fails before anything is written.
  if (FSpExists(target)) {
    int16_t file = 0;
    OSErr err = FSpOpenDF(target, fsRdWrPerm, &file);
    if (err) {
      TellSaveFailure(err, *target, caller);
      return false;
    }
    FSClose(file);
  }
  // The sheet's own file, saved by someone else since it was read or last
  // saved here, is replaced only when the person says so.
  if (SheetHasFile(sheet) && FSSpecPath(sheet->fileSpec) == FSSpecPath(*target) &&
      !MayReplaceChangedFile(*target, sheet->fileIdentity, "this sheet"))
    return false;
  NameUnnamedSheetNets(sheet);
  SheetDirectory directory;
  int32_t length = 0;
  OSErr code = CountSheetFile(sheet, &directory, &length);
  if (code) {
    TellSaveFailure(code, *target, caller);
    return false;
  }
  Probe(kSheetProbeCounted);

  // Room for the whole new file beside the old one, which stays until the
  // new one is complete: there is no writing straight into the target.
  int64_t need = int64_t(length / 1024) * 1024 + 2048;
  if (FreeBytesOfVolume(target->folder) < need) {
    ShowInfoMessage("\"" + FSSpecPath(*target) + "\": " + kNoVolumeSpaceMessage);
    return false;
  }

  SafeWrite output;
  code = BeginSafeWrite(target, &output);
  if (code) {
    TellSaveFailure(code, *target, caller);
    return false;
  }
  Probe(kSheetProbeTemporaryMade);

  // The save count (and the project's entry) is counted before the writing;
  // a save that fails puts everything back.
  const StoredSheetPart before = sheet->stored;
  const uint16_t printFlagsBefore = sheet->printBlock.flags;
  const int16_t project = sheet->projectSheetNumber;
  StampStoredPart(sheet, length);
  sheet->stored.saveCount += 1;
  sheet->stored.storedFlags &= uint16_t(~kStoredFlagClearedBySave);
  if (project > 0 && OpenProjectLink()) OpenProjectLink()->sheetSaveCount(project, sheet->stored.saveCount);
  sheet->printBlock.flags |= kPrintBlockMustWrite;

  StreamRef stream = nullptr;
  code = OpenStream(kStreamFile, output.refNum, &stream);
  if (!code) code = SetStreamBuffer(stream, kWriteBufferSize);
  if (!code) code = WriteCountedSheet(sheet, stream, &directory, length);
  if (!code) code = FlushStream(stream, true);
  if (!code) Probe(kSheetProbeWritten);
  if (stream) CloseStream(stream);
  bool told = false;
  if (!code && caller.beforeRename) {
    FSSpec written{};
    code = FSMakeFSSpecFromPath(output.temporaryPath, &written);
    if (!code) code = caller.beforeRename(written);
    told = code == kErrCancelled;
  }
  if (!code) {
    Probe(kSheetProbeBeforeRename);
    code = CommitSafeWrite(&output);
  } else {
    AbandonSafeWrite(&output);
  }
  if (code) {
    sheet->stored = before;
    sheet->printBlock.flags = printFlagsBefore;
    if (project > 0 && OpenProjectLink()) OpenProjectLink()->sheetSaveCount(project, before.saveCount);
    if (!told) TellSaveFailure(code, *target, caller);
    return false;
  }
  Probe(kSheetProbeRenamed);
  // Only now, with the new file in place, is the sheet no longer modified.
  if (!(project > 0 && saveAsCopy)) ClearSheetModified(sheet);
  sheet->printBlock.flags &= uint16_t(~kPrintBlockMustWrite);
  sheet->sheetDate = NowSeconds();
  if (project == 0) sheet->fileSpec = *target;
  if (FSSpecPath(sheet->fileSpec) == FSSpecPath(*target)) sheet->fileIdentity = CurrentFileIdentity(*target);
  if (gSchematicDatabaseHooks.refreshTitleBlockTexts) gSchematicDatabaseHooks.refreshTitleBlockTexts(sheet);
  return true;
}

OSErr SavePrintRecordInSheetFile(SheetRecord* sheet) {
  if (!sheet || !SheetHasFile(sheet)) return noErr;
  // Only the block is replaced in the file as it stands now, so nothing
  // someone else saved is lost; a file that was theirs stays theirs for the
  // next save's question.
  const bool own = FileIdentityKnown(sheet->fileIdentity) && !FileChangedSince(sheet->fileSpec, sheet->fileIdentity);
  // The file is written anew from its old contents with the new block at the
  // end of the sections: the old file stays whole until the new one is.
  OSErr code = RewriteFileKeepingTime(
      &sheet->fileSpec,
      [&](StreamRef out) {
        StoredSheetPart head;
        Boolean swapped = false;
        Check(ReadSchematicHeader(out, &head, nullptr, &swapped));
        if (head.fileLength < uint32_t(kSheetBodyStart) || head.fileLength > uint32_t(GetStreamLength(out)))
          Damaged("the sheet data end outside the file");
        SetStreamSwapped(out, swapped);
        Check(SetStreamLength(out, int32_t(head.fileLength)));
        Check(SetStreamPosition(out, int32_t(head.fileLength)));
        Check(WriteSheetPrintBlock(out, &sheet->printBlock));
        Probe(kSheetProbeWritten);
      },
      [] { Probe(kSheetProbeBeforeRename); });
  if (code) return code;
  sheet->printBlock.flags &= uint16_t(~kPrintBlockMustWrite);
  if (own) sheet->fileIdentity = CurrentFileIdentity(sheet->fileSpec);
  return noErr;
}
