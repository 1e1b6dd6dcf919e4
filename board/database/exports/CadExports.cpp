#include "board/database/exports/CadExports.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/exports/TextExport.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"

const char* CadFormatTag(int16_t format) {
  static const char* const kTags[] = {"QORL", "Grb", "Cly", "Sci", "CVis", "MLTW", "HP3070"};
  return format >= 0 && format < int16_t(std::size(kTags)) ? kTags[format] : "";
}

const char* CadKindExtension(int16_t kind) { return kind == kCadPartList ? ".PRT" : kind == kCadNetList ? ".NET" : ""; }

namespace {

constexpr const char* kLineEnd = "\r\n";
// The data lines of the tester and MultiWire lists, and the HP3070 headers.
constexpr const char* kTesterLineEnd = "\r\n\n";
// The longest field: fields are length-prefixed strings.
constexpr size_t kFieldMax = 255;

// ---- Fields ---------------------------------------------------------------------------------

std::string Field(std::string text) {
  if (text.size() > kFieldMax) text.resize(kFieldMax);
  return text;
}

std::string Number(int32_t value) { return std::to_string(value); }

// A field fitted to a column: a longer text keeps its last n characters, a
// shorter one is padded with the pad character on the right (left-aligned) or
// on the left (right-aligned).
std::string Fit(const std::string& text, size_t n, char pad = ' ', bool rightAligned = false) {
  if (text.size() >= n) return text.substr(text.size() - n);
  std::string fill(n - text.size(), pad);
  return rightAligned ? fill + text : text + fill;
}

std::string PoolName(const NameEntry& entry, StringPool pool) {
  Str255 text;
  text[0] = 0;
  if (pool) GetNameEntryPString(entry, pool, text);
  return PStrToString(text);
}

std::string NetName(const NetRecord& net) {
  return std::string(reinterpret_cast<const char*>(net.name + 1), size_t(NetNameLength(&net)));
}

void Put(const std::string& text) { PutTextOutput(text); }
void EndLine(const char* end = kLineEnd) {
  PutTextOutput(end);
  FlushTextOutput();
}
void Spin() {
  if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
}

// ---- The design ---------------------------------------------------------------------------

bool IsObjectHandle(Handle object) { return object && IsValidHandle(object) && GetHandleSize(object) >= kObjectSize; }

// Objects in list order; a list that runs into itself ends where it repeats.
std::vector<Handle> ObjectList(const DesignRecord* g) {
  std::vector<Handle> out;
  std::unordered_set<Handle> seen;
  for (Handle h = g->objectListHead; IsObjectHandle(h) && seen.insert(h).second; h = HandleAs<DesignObject>(h)->next)
    out.push_back(h);
  return out;
}

// A copy of the object's elements (as many as its block holds).
std::vector<DesignElement> ObjectElements(Handle object) {
  const auto* o = HandleAs<DesignObject>(object);
  if (o->elementCount <= 0 || !IsValidHandle(o->elements)) return {};
  int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
  const auto* first = HandleAs<DesignElement>(o->elements);
  return std::vector<DesignElement>(first, first + count);
}

// The texts the lists read, by object: pin numbers by pin index, and the
// first attribute text without and with text flag bit 3.
class ObjectTexts {
 public:
  explicit ObjectTexts(const DesignRecord* g) : pool_(g->labelPool) {
    for (const TextRecord* t = g->textListHead; t; t = t->next) {
      int16_t object = t->stored.objectIndex;
      int16_t node = t->stored.pinNode;
      if (node >= 0) {
        if (TextFlag(t, kTextNodeAttrib)) pinNumbers_.emplace(Key(object, node), t);
      } else if (node == kTextAttribute) {
        (TextFlag(t, kTextObjAttrib) ? second_ : first_).emplace(object, t);
      }
    }
  }

  // The pin number of the object's pin: "??5" for a negative index, "??MP"
  // when no pin-number text names it.
  std::string PinNumber(int16_t object, int32_t pinIndex) const {
    if (pinIndex < 0) return "??5";
    auto it = pinNumbers_.find(Key(object, pinIndex));
    return it == pinNumbers_.end() ? "??MP" : Text(it->second);
  }
  // The first attribute text (bit 3 clear) and the second (bit 3 set); a
  // blank when the object has none.
  std::string FirstAttribute(int16_t object) const { return Attribute(first_, object); }
  std::string SecondAttribute(int16_t object) const { return Attribute(second_, object); }

 private:
  static uint32_t Key(int32_t object, int32_t node) { return (uint32_t(uint16_t(object)) << 16) | uint16_t(node); }
  std::string Text(const TextRecord* t) const {
    Str255 text;
    text[0] = 0;
    GetTextString(t, pool_, text);
    return PStrToString(text);
  }
  std::string Attribute(const std::unordered_map<int16_t, const TextRecord*>& table, int16_t object) const {
    auto it = table.find(object);
    return it == table.end() ? " " : Text(it->second);
  }

  StringPool pool_;
  std::unordered_map<uint32_t, const TextRecord*> pinNumbers_;
  std::unordered_map<int16_t, const TextRecord*> first_, second_;
};

const char* AccessSide(const DesignRecord* g, const DesignElement& e) {
  if (e.param[1] > 1) return "BOTH";  // it has a hole
  if (e.layer < 1 || e.layer > kDataLayerCount) return "Unknown";
  switch (g->layerAttributes[e.layer - 1]) {
    case 4:
      return "TOP";
    case 21:
      return "BOTTOM";
    default:
      return "Unknown";
  }
}

// Points are written from the design's second datum, y upwards.
int32_t OutputX(const DesignRecord* g, Point p) { return int32_t(p.h) - g->datums[1].h; }
int32_t OutputY(const DesignRecord* g, Point p) { return -(int32_t(p.v) - g->datums[1].v); }

std::string DesignPath(const DesignRecord* g) {
  const FSSpec& spec = g->fileSpec;
  if (spec.name[0] == 0) return "Untitled";
  return FSSpecPath(spec);
}

std::string TimeStamp() {
  Str255 stamp;
  stamp[0] = 0;
  if (gDatabaseHooks.shell.formatTimeStamp) gDatabaseHooks.shell.formatTimeStamp(stamp);
  return PStrToString(stamp);
}

void WriteHP3070Header(const DesignRecord* g) {
  Put("REM: HP3070 FORMAT NETLIST from design : " + DesignPath(g));
  EndLine(kTesterLineEnd);
  Put("REM: " + TimeStamp());
  EndLine(kTesterLineEnd);
  Put("REM: DEVICE <tab> PIN# <tab> PinX <tab> PinY <tab> Net <tab> Access <cr/Lf>");
  EndLine(kTesterLineEnd);
}

void WriteMultiWireHeader(const DesignRecord* g) {
  Put("REM: MULTIWIRE FORMAT NETLIST from design : " + DesignPath(g));
  EndLine();
  Put("REM: " + TimeStamp());
  EndLine();
  Put("REM: Net# <tab> PinX <tab> PinY <tab> / <tab> Ref&Pin <tab> SigName <tab> HoleSize <cr>");
  EndLine();
}

// One HP3070 line: reference, pin, x, y, net (or layer), access.
void WriteTesterLine(const std::string& reference, const std::string& pin, int32_t x, int32_t y, const std::string& net,
                     const char* access, const char* end) {
  Put(Field(reference) + "\t" + Field(pin) + "\t" + Number(x) + "\t" + Number(y) + "\t" + Field(net) + "\t" + access);
  EndLine(end);
}

// Calls visit(net) for every net in slot order.
template <typename Visit>
void ForEachNet(const DesignRecord* g, Visit visit) {
  if (!g->netStore) return;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &index, &p)) {
    NetRecord net;
    std::memcpy(&net, p, sizeof net);
    visit(net);
  }
}

template <typename Visit>
void ForEachTie(const NetRecord& net, Visit visit) {
  if (!net.ties) return;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net.ties, &index, &p)) {
    TieRecord tie;
    std::memcpy(&tie, p, sizeof tie);
    visit(tie);
  }
}

// A via that the HP3070 lists name: a via tie marked for a thermal.
bool IsTesterVia(const TieRecord& tie) { return tie.kind != kTiePin && BitTst(tie.viaFlags, 7); }

// ---- Part list ------------------------------------------------------------------------------

// The net of a part's element, or the label of a thermal's layer, or "$NONE$".
std::string NetOrLayer(const DesignRecord* g, Handle object, int32_t elementIndex, const DesignElement& e) {
  NetRecord* net = nullptr;
  if (GetElementTie(object, elementIndex, &net) && net) return NetName(*net);
  if (!IsGapPadKind(e.kind)) return "$NONE$";
  std::string label;
  if (e.layer >= 1 && e.layer <= kDataLayerCount) label = PoolName(g->dataLayerNames[e.layer - 1], g->labelPool);
  return label.empty() ? "Untitled data layer #" + Number(e.layer) : label;
}

void WritePartList(DesignRecord* g, int16_t format) {
  if (format == kCadFormatHP3070) WriteHP3070Header(g);
  if (gDatabaseHooks.sortDevicesByReference) gDatabaseHooks.sortDevicesByReference(g);
  ObjectTexts texts(g);
  bool first = true;
  for (Handle object : ObjectList(g)) {
    if (!IsObjectHandle(object)) continue;
    DesignObject o;
    std::memcpy(&o, HandleData(object), sizeof o);
    if (BitTst(o.flags, 2)) continue;  // no element carries a layer
    Spin();
    std::string reference = PoolName(o.refDes, g->labelPool);
    if (format >= kCadFormatQuorl && format <= kCadFormatComputerVision) {
      if (first) {
        Put("Part List");
        EndLine();
      }
      first = false;
      Put(Field(PoolName(o.name, g->labelPool)) + "\t" + Field(reference) + "\t" +
          Field(texts.FirstAttribute(o.number)) + "\t" + Field(texts.SecondAttribute(o.number)) + "\t" +
          Field(PoolName(o.footprint, g->labelPool)));
      EndLine();
    } else if (format == kCadFormatHP3070) {
      std::vector<DesignElement> elements = ObjectElements(object);
      for (size_t k = 0; k < elements.size(); ++k) {
        const DesignElement& e = elements[k];
        if (!IsElementLayered(e.kind)) continue;
        WriteTesterLine(reference, texts.PinNumber(o.number, e.pinIndex), OutputX(g, e.point), OutputY(g, e.point),
                        NetOrLayer(g, object, int32_t(k + 1), e), AccessSide(g, e), kLineEnd);
      }
    }
  }
  if (format != kCadFormatHP3070) return;
  ForEachNet(g, [&](const NetRecord& net) {
    ForEachTie(net, [&](const TieRecord& tie) {
      if (IsTesterVia(tie))
        WriteTesterLine("VIA", "1", OutputX(g, tie.point), OutputY(g, tie.point), NetName(net), "BOTH", kLineEnd);
    });
  });
}

// ---- Net list -------------------------------------------------------------------------------

// What a net-list line says of one pin or via.
struct PinFields {
  std::string reference;  // the part's reference designator, "VIA" for a via
  std::string pin;
  int32_t x, y;
  int32_t hole;
  const char* access;
};

// The pin of a pin tie among the object's elements that carry a layer,
// searched from the last: the element the tie names, or else the first whose
// point is the tie's. A pin that is not found has pin index 0, no hole and an
// unknown access side.
PinFields FindTiePin(const DesignRecord* g, const TieRecord& tie, Handle object, const ObjectTexts& texts) {
  DesignObject o;
  std::memcpy(&o, HandleData(object), sizeof o);
  std::string reference = PoolName(o.refDes, g->labelPool);
  PinFields f{
      reference.empty() ? "?REFDESIG" : reference, "", OutputX(g, tie.point), OutputY(g, tie.point), 0, "Unknown"};
  int32_t pinIndex = 0;
  std::vector<DesignElement> elements = ObjectElements(object);
  for (size_t k = elements.size(); k-- > 0;) {
    const DesignElement& e = elements[k];
    if (!IsElementLayered(e.kind)) continue;
    bool match = tie.element > 0 ? tie.element == k + 1 : e.point.h == tie.point.h && e.point.v == tie.point.v;
    if (!match) continue;
    pinIndex = e.pinIndex;
    f.hole = e.param[1];
    f.access = AccessSide(g, e);
    break;
  }
  f.pin = texts.PinNumber(o.number, pinIndex);
  return f;
}

class NetListWriter {
 public:
  NetListWriter(const DesignRecord* g, int16_t format) : g_(g), format_(format) {}

  void Header() {
    switch (format_) {
      case kCadFormatQuorl:
        Put("NET List");
        EndLine();
        break;
      case kCadFormatGerber:
        Put("/A1\r\n/L1\r\n");
        EndLine();
        break;
      case kCadFormatSciCards:
        Put("NET LIST");
        EndLine();
        break;
      case kCadFormatComputerVision:
        Put(" ");
        break;
      case kCadFormatMultiWire:
        WriteMultiWireHeader(g_);
        break;
      case kCadFormatHP3070:
        WriteHP3070Header(g_);
        break;
      default:
        break;
    }
  }

  void BeginNet(const NetRecord& net, int32_t counter) {
    name_ = NetName(net);
    counter_ = counter;
    pins_ = 0;
  }

  void Pin(const PinFields& f) {
    bool first = pins_++ == 0;
    const std::string reference = Field(f.reference), pin = Field(f.pin);
    switch (format_) {
      case kCadFormatQuorl:
        Put((first ? name_ : std::string()) + "\t" + reference + "\t" + pin);
        EndLine();
        break;
      case kCadFormatGerber:
        Put((first ? "/S" : ";") + reference + "," + pin);
        break;
      case kCadFormatCalay:
        Put((first ? "/" + Fit(name_, 6) : std::string(",")) + " " + reference + "(" + pin + ")");
        break;
      case kCadFormatSciCards:
        if (first) {
          Put("NN " + Fit(name_, 5) + "$");
          EndLine();
        }
        Put(Fit(reference, 8) + Fit(pin, 8));
        break;
      case kCadFormatComputerVision:
        if (first) Put(Fit(Number(counter_), 3, '0', true) + "  " + Fit(name_, 21));
        Put(Fit(Field(reference + "-" + pin), 7));
        break;
      case kCadFormatMultiWire:
        Put(Number(counter_) + "\t" + Number(f.x) + "\t" + Number(f.y) + "\t/\t" + Field(reference + "-" + pin) + "\t" +
            name_ + "\t" + Number(f.hole));
        EndLine(kTesterLineEnd);
        break;
      case kCadFormatHP3070:
        WriteTesterLine(reference, pin, f.x, f.y, name_, f.access, kTesterLineEnd);
        break;
      default:
        break;
    }
  }

  void EndNet() {
    switch (format_) {
      case kCadFormatGerber:
      case kCadFormatSciCards:
      case kCadFormatComputerVision:
        EndLine();
        break;
      case kCadFormatCalay:
        Put(";");
        EndLine();
        break;
      default:
        FlushTextOutput();
        break;
    }
  }

  void End() {
    switch (format_) {
      case kCadFormatQuorl:
        Put("/END.");
        break;
      case kCadFormatGerber:
        Put("\r\n/E");
        break;
      case kCadFormatSciCards:
        Put("EOS");
        break;
      default:
        break;
    }
    EndLine();
  }

 private:
  const DesignRecord* g_;
  int16_t format_;
  std::string name_;
  int32_t counter_ = 0;
  int32_t pins_ = 0;
};

void WriteNetList(DesignRecord* g, int16_t format) {
  if (gDatabaseHooks.checkDuplicateNetNames) gDatabaseHooks.checkDuplicateNetNames(g);
  ObjectTexts texts(g);
  NetListWriter out(g, format);
  out.Header();
  int32_t counter = 0;
  ForEachNet(g, [&](const NetRecord& net) {
    Spin();
    out.BeginNet(net, ++counter);
    ForEachTie(net, [&](const TieRecord& tie) {
      if (tie.kind == kTiePin) {
        Handle object = Handle(tie.object);
        if (IsObjectHandle(object)) out.Pin(FindTiePin(g, tie, object, texts));
      } else if (format == kCadFormatHP3070 && IsTesterVia(tie)) {
        out.Pin(PinFields{"VIA", "1", OutputX(g, tie.point), OutputY(g, tie.point), 0, "BOTH"});
      }
    });
    out.EndNet();
  });
  out.End();
}

// ---- Files ----------------------------------------------------------------------------------

void ShowErrorCode(OSErr code) {
  if (gDatabaseHooks.shell.showErrorCodeAlert) gDatabaseHooks.shell.showErrorCodeAlert(code);
}

// Starts the export's file through the safe writer: the old file stays as it
// is until the export's file is complete. Going on in a file this export
// already wrote starts from what it holds.
OSErr OpenExportFile(const FSSpec* spec, bool goOn, SafeWrite* output) {
  OSErr err = BeginSafeWrite(spec, output);
  if (!err && goOn) err = CopyIntoSafeWrite(spec, output);
  if (err) AbandonSafeWrite(output);
  return err;
}

// Gives the written file its name, or drops it when the export failed.
OSErr CloseExportFile(SafeWrite* output, bool keep) {
  if (!output->refNum) return noErr;
  if (keep) return CommitSafeWrite(output);
  AbandonSafeWrite(output);
  return noErr;
}

// The export on its way through its files.
struct CadFileState {
  const CadExportRecord* record = nullptr;
  SafeWrite output;  // the file being written
  CadNextFileProc nextFile = nullptr;
  FSSpec current{};
  int32_t counter = 1;
  OSErr fileError = noErr;           // the first error of closing a file
  std::vector<std::string> written;  // the files written so far
};
CadFileState gCadFile;

void NoteFileError(OSErr err) {
  if (err && !gCadFile.fileError) gCadFile.fileError = err;
}

// The proposed name of continuation file n: the export name less the kind's
// extension, "-n", and the extension.
std::string ContinuationName(int16_t kind, int32_t n) {
  std::string name = PStrToString(gTextExport.exportName);
  std::string extension = CadKindExtension(kind);
  // The extensions are upper case: the name's ending is compared without case.
  if (EndsWithNoCase(name, extension)) name.resize(name.size() - extension.size());
  return name + "-" + Number(n) + extension;
}

// The text export's continuation: the volume is full. The file written so
// far is closed and another one asked for; the waiting line goes there.
bool ContinueInNewFile() {
  if (gTextExport.file) {
    FinishTextExport();  // what is held back goes to the file being closed
    NoteFileError(CloseExportFile(&gCadFile.output, gTextExport.firstError == noErr));
    gTextExport.file = 0;
  }
  ++gCadFile.counter;
  if (!gCadFile.nextFile) return false;
  int16_t kind = gCadFile.record->kind;
  FSSpec next{};
  if (!gCadFile.nextFile(kind, ContinuationName(kind, gCadFile.counter), &gCadFile.current, &next)) return false;
  // Going on in a file this export already wrote continues at its end
  // instead of writing over what it holds.
  std::string path = FSSpecPath(next);
  bool again = false;
  for (const std::string& w : gCadFile.written) again = again || w == path;
  OSErr err = OpenExportFile(&next, again, &gCadFile.output);
  if (err) {
    ShowErrorCode(err);
    return false;
  }
  if (!again) gCadFile.written.push_back(path);
  gCadFile.current = next;
  SwitchTextExportFile(gCadFile.output.refNum, GetVolumeFreeBytes(&next));
  return true;
}

}  // namespace

bool WriteTesterNetlist(const CadExportRecord* record) {
  if (!record || !record->design) return false;
  // The net stores are read through the current design; the one before comes
  // back however the writing ends.
  struct CurrentDesign {
    DesignRecord* previous = gCurrentDesign;
    ~CurrentDesign() { gCurrentDesign = previous; }
  } keep;
  gCurrentDesign = record->design;
  // The IPC-D-356A net list, and any other number, has no lines here.
  bool known = record->format >= kCadFormatQuorl && record->format <= kCadFormatHP3070;
  if (known && record->kind == kCadPartList)
    WritePartList(record->design, record->format);
  else if (known && record->kind == kCadNetList)
    WriteNetList(record->design, record->format);
  FinishTextExport();
  return TextExportComplete();
}

OSErr ExportCadFile(const CadExportRecord* record, const FSSpec* spec, CadNextFileProc nextFile) {
  if (!record || !record->design || !spec) return kErrInvalidParameter;
  gCadFile = CadFileState{};
  OSErr err = OpenExportFile(spec, false, &gCadFile.output);
  if (err) {
    ShowErrorCode(err);
    return kErrCancelled;
  }
  int16_t file = gCadFile.output.refNum;
  gCadFile.record = record;
  gCadFile.nextFile = nextFile;
  gCadFile.current = *spec;
  gCadFile.written.push_back(FSSpecPath(*spec));
  BeginTextExport(file, GetVolumeFreeBytes(spec));
  gTextExport.continueProc = ContinueInNewFile;
  bool complete = false;
  OSErr raised = ArmFailureFrame([&] { complete = WriteTesterNetlist(record); });
  FinishTextExport();
  if (gTextExport.file)
    NoteFileError(
        CloseExportFile(&gCadFile.output, gTextExport.firstError == noErr && (!raised || raised == kErrCancelled)));
  gTextExport.file = 0;
  gTextExport.continueProc = nullptr;
  OSErr writeError = gTextExport.firstError;
  complete = complete && TextExportComplete() && !raised;
  OSErr fileError = gCadFile.fileError;
  gCadFile = CadFileState{};
  if (writeError)
    ShowErrorCode(writeError);
  else if (fileError)
    ShowErrorCode(fileError);
  else if (raised && raised != kErrCancelled)
    ShowErrorCode(raised);
  else if (!complete && raised != kErrCancelled)
    ShowErrorAlertText(kCadOutputIncomplete);
  else if (complete)
    return noErr;
  return kErrCancelled;
}
