// The import of first-generation designs by replaying their drawing records.
#include "board/database/files/FirstGenImport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/files/OlderDesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/FileDialogs.h"

// Rebuilds a first-generation design by replaying its drawing records, layer by layer, as if each
// had been drawn with a tool. For each record the import sets the current layer and tool kind,
// spreads the parameters over gFirstGenTools and the design record, and lets the firstGenCreate
// hook make the object. Texts or labels follow, then the settings block, in the order the stream
// holds them. The menu entry supplies the new design through gCurrentDesign and discards it when
// the object limit is reached. gFirstGenTools is not reset between records, so a setting that a
// kind does not touch keeps its earlier value.
FirstGenToolSettings gFirstGenTools;

namespace {

constexpr int32_t kReadBufferSize = 4096;
// Also bounds the object list walk in UpdateObjectLayerSets.
constexpr int32_t kMaxObjectNumber = 32767;
constexpr int16_t kFirstGenTextType = -3;
constexpr const char kTooLarge[] = "The file size exceeds the maximum database capacity of this software.";

// Set when an object was refused because the design holds as many as its file
// can: such a design could be drawn but never saved.
bool gObjectLimitReached = false;

// True when every object number a design file can hold is taken: the next
// object of the import would make a design that could never be saved.
bool ObjectNumbersExhausted(DesignRecord* g) {
  if (!g->objectNumberPool) return false;
  // A negative result means that no bit is free, so the next number would be the array's length: a
  // full array of 64 bits gives 64, still below the limit.
  int32_t free = BitArrayFindFree(g->objectNumberPool);
  if (free < 0) free = BitArrayBits(g->objectNumberPool);
  return free >= kMaxObjectNumber;
}

void ReportCode(OSErr code) {
  if (gDatabaseHooks.shell.showErrorCodeAlert) gDatabaseHooks.shell.showErrorCodeAlert(code);
}

// ---- Tool settings ---------------------------------------------------------------------

int16_t PadShapeOf(int16_t p5) {
  switch (p5) {
    case 6:
      return kSquarePadKind;
    case 7:
      return kOvalPadHKind;
    case 8:
      return kOvalPadVKind;
    case 9:
      return kRectPadHKind;
    case 10:
      return kRectPadVKind;
    default:
      return kRoundPadKind;  // 5 and anything else
  }
}

// Sets what the record's kind takes from its parameters; gives the line flag.
bool ApplyToolSettings(int32_t kind, const int16_t p[5], DesignRecord* g, FirstGenToolSettings* t, Point* second) {
  // Kinds not listed change no setting and give false. The caller has already stored the record's
  // first point in the placement, which some kinds shift here.
  switch (kind) {
    case kRoundPadKind:
    case kOvalPadHKind:
    case kOvalPadVKind:
    case kSquarePadKind:
    case kRectPadHKind:
    case kRectPadVKind:
      t->padWidth = p[0];
      t->padHole = p[1];
      return false;
    case kLineKind:
    case kRectFrameKind:
    case kOvalFrameKind:
    case kRectFilledKind:
    case kOvalFilledKind:
      g->toolLineWidth = p[2];
      return true;
    case kDipVKind:
    case kSmDipVKind:
    case kSoicVKind:
    case kDipHKind:
    case kSmDipHKind:
    case kSoicHKind:
      // The dual-row packages order their parameters as hole, row spacing, pad width, pins per row
      // and pad shape code. The width goes to both the package's own field and the general pad
      // width.
      t->padHole = p[0];
      t->icPadWidth = p[2];
      t->icRowSpacing = p[1];
      t->icPinsPerRow = p[3];
      t->padWidth = p[2];
      t->padShape = PadShapeOf(p[4]);
      if (kind == kDipVKind || kind == kDipHKind)
        t->icPadSpace = 100;
      else if (kind == kSmDipVKind || kind == kSmDipHKind)
        t->icPadSpace = 70;
      else
        t->icPadSpace = 50;
      // Horizontal packages start one row spacing further along v: a placement at v 200 with a
      // spacing of 300 becomes 500. The sum is clamped to 16 bits.
      if (kind == kDipHKind || kind == kSmDipHKind || kind == kSoicHKind)
        t->placement.v = Clamp16(t->placement.v + p[1]);
      return false;
    case kPlaceholderTextKind:
      g->textSize = p[0];
      // A value above 9200 is stored here as 0, while the tool settings below keep it unchanged.
      g->textSettings[1] = p[4] <= 9200 ? p[4] : 0;
      t->textType = p[4];
      t->textOption = p[3];
      return false;
    case kHoleKind:
      t->padWidth = p[0];
      t->padHole = p[0];
      return false;
    case kDConnectorVKind:
    case kDConnectorHKind:
    case kToPackageKind:
    case kDConnectorMirroredVKind:
    case kDConnectorMirroredHKind:
      // Only a TO package with 8 or more leads gets the wider pad of 65; one with 3 leads gets 55.
      t->padWidth = kind == kToPackageKind && p[3] >= 8 ? 65 : 55;
      t->connectorPins = p[3];
      t->toLeads = p[3];
      t->padHole = p[1];
      if (kind == kDConnectorMirroredVKind || kind == kDConnectorMirroredHKind) t->connectorMirrored = 1;
      return false;
    case kTargetKind:
      t->padWidth = p[0];
      t->padHole = 0;
      return false;
    case kChipCarrierKind:
    case kFlatPackKind:
      t->smtPackageStyle = p[3];
      t->soicPadWidth = p[0];
      // The second point's h is replaced by a parameter, so the create hook receives this number
      // instead of the recorded coordinate.
      second->h = p[2];
      return true;
    default:
      return false;
  }
}

// ---- Texts and labels --------------------------------------------------------------------

// Texts of version 816 and later: their records, then the label bytes behind
// the labels the pool already holds.
OSErr ReadTextSection(StreamRef stream, DesignRecord* g, const FirstGenHeader& header) {
  std::vector<FirstGenText> texts;
  // Compared in 64 bits and before the buffer is sized, so a count larger than the rest of the
  // file ends as an end-of-file error.
  if (int64_t(header.textCount) * int64_t(sizeof(FirstGenText)) > StreamBytesLeft(stream)) return kErrEndOfFile;
  texts.resize(header.textCount);
  if (header.textCount) {
    OSErr err = ReadStreamExactly(stream, texts.data(), int32_t(texts.size() * sizeof(FirstGenText)));
    if (err) return err;
  }
  // Where the file's label bytes will start in the pool. It is taken before the texts are
  // converted, because their offsets count from the start of the file's own label bytes.
  int32_t labelBase = g->labelPool ? PoolUsed(g->labelPool) : kStringPoolHeaderSize;
  for (const FirstGenText& t : texts) {
    TextRecord* text = NewTextRecord(&g->textListHead, &g->textListTail);
    if (!text) return kErrNoMemory;
    LegacyText older{};
    // Widened through the unsigned type so that the sign is not extended: -1 becomes 65535.
    // Negative offsets are dealt with after the conversion.
    older.labelOffset = uint32_t(uint16_t(t.labelOffset));
    older.objectNumber = t.objectNumber;
    StoreBitWord(older.flags, uint16_t(t.flags));
    older.further = t.further;
    older.type = kFirstGenTextType;
    older.lengthWord = t.lengthWord;
    older.fontNumber = t.fontNumber;
    older.size = t.size;
    older.face = t.face;
    older.bounds = t.bounds;
    older.layer = t.layer;
    // A label outside the file's label bytes would name other labels.
    ConvertLegacyText(g->textStyles, text, &older, labelBase, header.labelBytes);
    if (t.labelOffset < 0) text->stored.token = 0;
  }
  int32_t count = header.labelBytes;
  if (count > StreamBytesLeft(stream)) return kErrEndOfFile;
  if (count == 0) return noErr;
  if (!g->labelPool) g->labelPool = NewStringPool(gApplicationZone, 1024);
  StringPool pool = g->labelPool;
  // With 100 bytes in use and 40 label bytes in the file, 140 are needed. The sum is checked
  // against the pool's maximum before it is narrowed to 32 bits.
  int64_t needed = int64_t(labelBase) + count;
  if (!pool || needed > kMaxPoolSize || (needed > PoolCapacity(pool) && GrowStringPool(pool, int32_t(needed)) != noErr))
    return kErrNoMemory;
  // The data address is taken only after the pool has grown, since growing may move it.
  OSErr err = ReadStreamExactly(stream, HandleData(pool) + labelBase, count);
  if (err) return err;
  // Raised only after the bytes have arrived, so a failed read leaves the pool's used length as it
  // was.
  PoolHeader(pool)->used = int32_t(needed);
  return noErr;
}

// Label records of files before version 816: the first text whose object
// number is the negated identifier takes the five characters.
OSErr ReadLabelRecords(StreamRef stream, DesignRecord* g, uint16_t count) {
  std::vector<TextRecord*> texts;
  // Maps an object number to the list positions of the texts bearing it. The set is ordered, so
  // its first entry is the earliest text in the list, found without walking the list for each
  // label.
  std::unordered_map<int32_t, std::set<size_t>> byNumber;
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    byNumber[t->stored.objectIndex].insert(texts.size());
    texts.push_back(t);
  }
  for (uint16_t i = 0; i < count; ++i) {
    FirstGenLabel label;
    OSErr err = ReadStreamExactly(stream, &label, int32_t(sizeof label));
    if (err) return err;
    // A label with identifier 12 looks for a text numbered -12.
    auto found = byNumber.find(-int32_t(label.identifier));
    // A label without a text is dropped. Its record has been read already, so the next one starts
    // at the right place.
    if (found == byNumber.end() || found->second.empty()) continue;
    size_t at = *found->second.begin();
    found->second.erase(found->second.begin());
    // The text's number becomes 0 below, so the index files it under 0 to keep matching the list.
    // The same text can then no longer be taken by a second label with this identifier.
    byNumber[0].insert(at);
    TextRecord* text = texts[at];
    Str255 string;
    // The characters need not end in a zero byte, so the length search stops at the field's size.
    string[0] = uint8_t(strnlen(label.characters, sizeof label.characters));
    std::memcpy(string + 1, label.characters, string[0]);
    text->stored.objectIndex = 0;
    text->stored.reserved = 0;
    UpdateTextRecord(text, g->labelPool, kKeepTextPoint, string);
  }
  return noErr;
}

// The settings block of version 1024 and later: u16 1024 and the block's
// length (with these 6 bytes). Its fields are passed over.
OSErr SkipSettingsBlock(StreamRef stream) {
  // Too few bytes for the marker and length means there is no block, which is not an error.
  if (StreamBytesLeft(stream) < 6) return noErr;
  uint16_t marker = 0;
  uint32_t length = 0;
  OSErr err = ReadStreamExactly(stream, &marker, 2);
  if (!err) err = ReadStreamExactly(stream, &length, 4);
  if (err || marker != kFirstGenSettingsVersion) return err;
  // The length counts the 6 bytes already read: 30 leaves 24 to skip. A length below 6 skips
  // nothing, and one beyond the file stops at its end.
  int64_t rest = std::min<int64_t>(int64_t(length) - 6, StreamBytesLeft(stream));
  return rest > 0 ? SkipStream(stream, int32_t(rest)) : noErr;
}

// Every object's layer set from its elements, and the design's union.
void UpdateObjectLayerSets(DesignRecord* g) {
  uint32_t all = 0;
  int32_t steps = 0;
  // The step limit ends the walk even if the list is linked into a ring.
  for (Handle object = g->objectListHead; IsValidHandle(object) && steps <= kMaxObjectNumber; ++steps) {
    auto* o = HandleAs<DesignObject>(object);
    if (o->elements && o->elementCount > 0) {
      // The stored count is held to what the element block really has room for.
      int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
      uint32_t set = ElementLayerSet(HandleAs<DesignElement>(o->elements), count);
      // Fetched again after the call, because a pointer taken from a handle holds only while its
      // block stays in place.
      o = HandleAs<DesignObject>(object);
      StoreLayerSet(o->layers, set);
    }
    // An object without elements keeps its stored set, and that set still counts in the union.
    all |= LoadLayerSet(o->layers);
    object = o->next;
  }
  StoreLayerSet(g->objectLayerSet, all);
}

}  // namespace

// Fills gCurrentDesign, which the caller must have set, from a stream positioned at the header.
// Errors are shown to the user here, so callers need not report them again. After
// kErrDesignTooLarge the layer sets have not been rebuilt and the design is to be discarded.
OSErr ImportFirstGenDesign(StreamRef stream, ConstStringPtr fileName) {
  DesignRecord* g = gCurrentDesign;
  if (!stream || !g) return kErrInvalidParameter;
  (void)fileName;  // the progress of the import is not shown
  FirstGenHeader header;
  OSErr err = ReadStreamExactly(stream, &header, int32_t(sizeof header));
  // Cleared for each import; otherwise one refused design would stop the next at its first record.
  gObjectLimitReached = false;
  if (!err) {
    BitSet(g->designFlags, 0);
    FirstGenToolSettings& tools = gFirstGenTools;
    DesignDrawFields* draw = DrawFields(g);
    for (int32_t layer = 0; layer < kFirstGenLayerCount && !err; ++layer) {
      draw->currentLayer = int16_t(layer);
      for (uint16_t r = 0; r < header.recordCounts[layer]; ++r) {
        FirstGenRecord record;
        err = ReadStreamExactly(stream, &record, int32_t(sizeof record));
        if (err) break;
        // Before the word-kind version the kind sits in the high byte: 0x0500 gives 5, and the
        // added 1 makes it kind 6.
        int32_t stored =
            header.version < kFirstGenWordKindVersion ? int32_t(uint16_t(record.kind) >> 8) : int32_t(record.kind);
        int32_t kind = stored + 1;
        // On layer 1 the through-hole parts and holes are replayed as the ignored kind, while the
        // surface-mount packages keep theirs.
        if (layer == 1 && (kind == kDipVKind || kind == kDipHKind || kind == kHoleKind || kind == kDConnectorVKind ||
                           kind == kDConnectorHKind || kind == kToPackageKind || kind == kDConnectorMirroredVKind ||
                           kind == kDConnectorMirroredHKind))
          kind = kIgnoredPartKind;
        int16_t p[5];
        std::memcpy(p, record.param, sizeof p);
        // These are upper limits only: 2000 becomes 1500 in the first and third parameters and
        // 1900 in the second. The last two pass unchanged.
        p[0] = std::min<int16_t>(p[0], 1500);
        p[1] = std::min<int16_t>(p[1], 1900);
        p[2] = std::min<int16_t>(p[2], 1500);
        if ((kind == kDipVKind || kind == kDipHKind) && p[2] == 0) p[2] = 50;
        draw = DrawFields(g);
        // The create hook gets no kind among its arguments, so the kind must be stored here before
        // the hook is called.
        draw->currentToolKind = Clamp16(kind);
        tools.placement = record.first;
        Point second = record.second;
        bool lineFlag = ApplyToolSettings(kind, p, g, &tools, &second);
        const bool text = kind == kPlaceholderTextKind;
        // Text records are exempt, so a design that has used up its object numbers can still take
        // texts.
        if (!text && ObjectNumbersExhausted(g)) gObjectLimitReached = true;
        // From the texts version on, text records only set the tools here, since the text section
        // brings the texts themselves. In older files the labels read later look for their texts
        // in the design's list, so those must be created first.
        if (!gObjectLimitReached && !(header.version >= kFirstGenTextsVersion && text) && gDatabaseHooks.firstGenCreate)
          gDatabaseHooks.firstGenCreate(g, tools.placement, second, lineFlag, tools);
        tools.connectorMirrored = 0;  // for the record that set it only
        if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
        if (gObjectLimitReached) {
          ShowInfoMessageText(kTooLarge);
          return kErrDesignTooLarge;
        }
      }
    }
    if (!err) {
      // The header's text count means text records in newer files and label records in older ones.
      if (header.version >= kFirstGenTextsVersion)
        err = ReadTextSection(stream, g, header);
      else
        err = ReadLabelRecords(stream, g, header.textCount);
    }
    if (!err && header.version >= kFirstGenSettingsVersion) err = SkipSettingsBlock(stream);
  }
  if (err) ReportCode(err);
  BitSet(g->designFlags, 0);
  // Runs after a read error too, so that the layer sets match whatever was imported before it.
  RebuildTextLayerSet();
  UpdateObjectLayerSets(g);
  return err;
}

bool ChooseFirstGenFile(FSSpec* spec) {
  if (!spec) return false;
  // Registered on first use only; later calls find the extension and skip this.
  if (FileTypeExtension(kFirstGenFileType).empty()) RegisterFileType(kFirstGenFileType, ".PLY", "Ply-1 Files");
  FileDialogRequest request;
  request.prompt = "Select Ply-1 document";
  request.filters = {{FileTypeDescription(kFirstGenFileType), {kFirstGenFileType}}, {kAllFilesDescription, {}}};
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  // A cancelled dialog leaves the caller's file specification untouched.
  if (!reply.sfGood) return false;
  *spec = reply.sfFile;
  return true;
}

// Creates a new design and imports the chosen file into it, giving true when that design stays.
// Failures before the import starts are reported here, those within it by ImportFirstGenDesign.
bool ImportFirstGenMenu(const FSSpec* spec) {
  if (!spec) return false;
  int16_t file = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file);
  if (err) {
    ReportCode(err);
    return false;
  }
  StreamRef stream = nullptr;
  err = OpenStream(kStreamFile, file, &stream);
  if (!err) err = SetStreamBuffer(stream, kReadBufferSize);
  if (!err) err = SetStreamPosition(stream, 0);
  // Kept so that the earlier design can become current again if no new one results.
  DesignRecord* previous = gCurrentDesign;
  DesignRecord* g = nullptr;
  if (!err) {
    g = gDatabaseHooks.shell.newDesignRecord ? gDatabaseHooks.shell.newDesignRecord(spec->name) : nullptr;
    if (!g) {
      gCurrentDesign = previous;
      err = kErrNoMemory;
    }
  }
  if (err) {
    ReportCode(err);
    if (stream) CloseStream(stream);
    FSClose(file);
    return false;
  }
  gCurrentDesign = g;
  // Off during the replay, so that the grid has no part in placing the recorded points; it is
  // switched on once the import is done.
  g->snapToGridFlag = 0;
  err = ImportFirstGenDesign(stream, spec->name);
  CloseStream(stream);
  FSClose(file);
  // Only this result discards the design. After any other error, already shown to the user, the
  // design stays open with what was read and the function still returns true.
  if (err == kErrDesignTooLarge) {
    // More objects than a design file holds: the design could never be saved.
    if (gDatabaseHooks.shell.disposeDesign) gDatabaseHooks.shell.disposeDesign(g);
    // Disposal comes first; then the global is pointed away from the disposed design.
    gCurrentDesign = previous;
    return false;
  }
  g->snapToGridFlag = 1;
  if (gDatabaseHooks.shell.validateDesignSettings) gDatabaseHooks.shell.validateDesignSettings(g);
  g->viewOrigin = kZeroPoint;
  FSSpec proposal;
  ImportedDesignProposal(spec, nullptr, nullptr, &proposal);
  SetDesignSaveProposal(g, &proposal);
  return true;
}
