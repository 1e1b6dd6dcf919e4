#include "board/routing/netlist/NetListImport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "board/database/connectivity/AutoThermals.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/connectivity/RatLines.h"
#include "board/database/files/DesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/netlist/PartsListImport.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/SessionLog.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Windows.h"

namespace {

constexpr const char* kMemoryFailure =
    "A memory error has occurred and the read operation has been in mid operation. DO NOT SAVE "
    "THIS DESIGN FILE!!";
constexpr const char* kMergeFailure =
    "Netlist processing error. Unable to complete update! DO NOT SAVE this current state to "
    "disk!!";

std::string Text(const unsigned char* s) { return PStrToString(s); }

// The mode of the run under way, when it is not the stored one (0: none).
int16_t gRunMergeMode = 0;

int16_t MergeMode() {
  if (gRunMergeMode) return gRunMergeMode;
  const int16_t mode = gDesignDefaults ? gDesignDefaults->netListMergeMode : int16_t(kNetListRevise);
  return mode >= kNetListReplace && mode <= kNetListDeleteNets ? mode : int16_t(kNetListRevise);
}

// A board without nets has nothing to merge the list with: the run takes the
// list whole, as "Replace" does, whatever mode is stored. Revising would
// delete the list's one-pin nets, and the other modes only differ in what
// they do to nets already there. The stored mode stays for the next import.
class RunMergeModeScope {
 public:
  explicit RunMergeModeScope(ElementArray store) {
    int32_t first = 0;
    if (!store || !NextUsedElement(store, &first, nullptr)) gRunMergeMode = kNetListReplace;
  }
  ~RunMergeModeScope() { gRunMergeMode = 0; }
  RunMergeModeScope(const RunMergeModeScope&) = delete;
  RunMergeModeScope& operator=(const RunMergeModeScope&) = delete;
};

int16_t RatsNestLayer(DesignRecord* g) { return FindLayerSlot(g->layerAttributes, 30, 1); }

bool TieListed(const TieRecord* t) { return BitTst(t->viaFlags, kTieListedBit); }
void MarkTie(TieRecord* t) {
  BitSet(t->viaFlags, kTieListedBit);
  BitClr(t->viaFlags, kTieCheckedBit);
}

int32_t RealTies(const NetRecord* net) { return net && net->ties ? CountElements(net->ties) - 1 : 0; }

// Lookups of one run: parts by reference designator and pads by pin name,
// built once, so that each connection costs no walk of the design's lists.
class DesignIndex {
 public:
  explicit DesignIndex(DesignRecord* g) {
    Str255 name;
    for (Handle o = g->objectListHead; o; o = HandleAs<DesignObject>(o)->next) {
      GetNameEntryPString(HandleAs<DesignObject>(o)->refDes, g->labelPool, name);
      UpperCaseName(name);
      if (name[0] > 0) parts_.emplace(PStrToString(name), o);
    }
    // Pin-number texts win over pin-name texts; the first of each kind counts.
    for (bool numbers : {true, false})
      for (const TextRecord* t = g->textListHead; t; t = t->next) {
        if (t->stored.pinNode < 0 || TextFlag(t, kTextNodeAttrib) != numbers) continue;
        GetTextString(t, g->labelPool, name);
        pins_.emplace(std::make_pair(t->stored.objectIndex, PStrToString(name)), t->stored.pinNode);
      }
  }
  Handle Part(const unsigned char* reference) const {
    auto it = parts_.find(PStrToString(reference));
    return it == parts_.end() ? 0 : it->second;
  }
  int32_t Pin(int16_t objectNumber, const unsigned char* pin) const {
    auto it = pins_.find(std::make_pair(objectNumber, PStrToString(pin)));
    return it == pins_.end() ? -1 : it->second;
  }

 private:
  std::unordered_map<std::string, Handle> parts_;
  std::map<std::pair<int16_t, std::string>, int32_t> pins_;
};

// The state of one run.
struct NetListRun {
  DesignRecord* g = nullptr;
  ElementArray store = 0;
  int16_t ratsLayer = 20;
  int16_t mode = kNetListRevise;
  Str255 netName;        // the current net's name, "?" before the first
  int32_t net = 0;       // the current net, 0 none
  bool created = false;  // the current net was made by this run
  int32_t previousTie = 0;
  bool planeNet = false;
  int16_t planeLayer = 0;
  bool failed = false;
  const ImportFile* file = nullptr;  // the list being read, for its messages
  // Nets by name, as FindNetByName finds them (the exact name first, then
  // the name upper-cased), so that a list of many nets is not a walk of the
  // store per net. Entries are checked against the store when used.
  std::unordered_map<std::string, int32_t> exactNames;
  std::unordered_map<std::string, int32_t> upperNames;
  // The names of the nets this run has started, and of those the list names
  // more than once (a schematic names its power nets once for the drawn
  // wires and once for the hidden power pins): such a net keeps the pins its
  // first lines listed and is finished once, after the list.
  std::unordered_set<std::string> started;
  std::set<std::string> repeated;
  std::string currentName;
  // The nets this run made: a pin of another net that such a net's later
  // lines name is taken from that net, as on the net's first lines, rather
  // than merging the two.
  std::unordered_set<std::string> made;
  // The merges into the current net (a net of the board that the list gives
  // the pins of many others), each appending to it; one run per net.
  std::optional<NetMergeRun> merges;
};

void IndexNet(NetListRun& run, int32_t index) {
  NetRecord* net = GetNet(run.store, index);
  if (!net) return;
  Str255 name;
  CopyNameMax17(net->name, name);
  run.exactNames.emplace(PStrToString(name), index);
  UpperCaseName(name);
  run.upperNames.emplace(PStrToString(name), index);
}

void IndexNets(NetListRun& run) {
  int32_t index = 0;
  while (NextUsedElement(run.store, &index, nullptr)) IndexNet(run, index);
}

// The net of the name (upper-cased already), or none.
NetRecord* FindRunNet(NetListRun& run, const unsigned char* name) {
  const std::string key = PStrToString(name);
  for (auto* names : {&run.exactNames, &run.upperNames}) {
    auto it = names->find(key);
    if (it == names->end()) continue;
    NetRecord* net = GetNet(run.store, it->second);
    Str255 stored;
    if (net) CopyNameMax17(net->name, stored);
    if (net && names == &run.upperNames) UpperCaseName(stored);
    if (net && PStrToString(stored) == key) return net;
    // The net went (merged) or its slot holds another: ask the store.
    return FindNetByName(name);
  }
  return nullptr;
}

// What a look over the lines the run would read finds, before the run.
struct NetListScan {
  // The end line ("/END." with no reference) is there: a list without it was
  // cut short (a copy that stopped, a full disc), and applying its part would
  // take the pins it leaves out from their nets, routed traces and all.
  bool complete = false;
  // The names of nets the list names on more than one line group: such a
  // net is finished once, after the whole list, so that the pins of its
  // later lines are not taken from it (traces and all) when its first lines
  // are finished.
  std::set<std::string> repeated;
};

// The list is read again from its start after. A read error counts as
// complete here: the run itself meets and reports it.
NetListScan ScanNetList(ImportFile* file) {
  NetListScan scan;
  ImportLine line;
  bool header = true;
  std::unordered_set<std::string> named;
  while (!scan.complete && ReadImportLine(&line, file, kImportLineEnd)) {
    if (header) {
      header = false;
      continue;
    }
    int32_t at = 0;
    Str255 net, reference;
    NextImportField(line, &at, 1, net);
    NextImportField(line, &at, 1, reference);
    CutImportField(net, kListNetNameMax);
    UpperCaseField(net);
    scan.complete = reference[0] == 0 && PStrToString(net) == "/END.";
    if (!scan.complete && net[0] > 0 && !named.insert(PStrToString(net)).second)
      scan.repeated.insert(PStrToString(net));
  }
  const bool unreadable = file->error != noErr;
  if (RewindImportFile(file) != noErr || unreadable) scan.complete = true;
  return scan;
}

void ClearNetListedMarks(ElementArray store) {
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(store, &index, &p)) BitClr(static_cast<NetRecord*>(p)->flags, kNetListedBit);
}

// What a failed run leaves, shown after the failure itself.
std::string StoppedImportText(const ImportFile* file) {
  const std::string name = ImportFileName(file);
  return "The net list import stopped at line " + std::to_string(file->lineNumber) +
         (name.empty() ? std::string() : " of \"" + name + "\"") +
         ". The nets read before it are in the design but unfinished (rat lines as read, unlisted "
         "pins kept). The design stays marked changed: check it or close it without saving.";
}

void Fail(NetListRun& run, const std::string& message) {
  if (!message.empty()) ShowErrorAlertText(InImportFile(run.file, message));
  run.failed = true;
}

// A pin named for a new net leaves the net it was in.
void TakePinFromNet(NetListRun& run, DesignElement* pad, const unsigned char* pin, const unsigned char* reference) {
  const int32_t otherIndex = pad->net, tie = pad->tie;
  NetRecord* other = GetNet(run.store, otherIndex);
  if (!other) return;
  UpdateTieConnections(other, tie);
  const TieRecord* t = GetNetTie(tie, other);
  Str255 otherName;
  CopyNameMax17(other->name, otherName);
  if (!t || t->connectionCount < 2) {
    DeleteTieAndLinks(other, tie, true, true);
  } else {
    TieRecord* via = GetNetTie(tie, other);
    via->kind = kTieVia;
    via->object = 0;
    via->element = 0;
  }
  pad->net = 0;
  pad->tie = 0;
  Str255 entry;
  StringToPStr("The Net " + Text(otherName) + " has been disconected from pin " + Text(pin) + " on device " +
                   Text(reference) + " due to conflict with Net " + Text(run.netName) + ".",
               entry);
  if (gDatabaseHooks.shell.writeLogEntry) gDatabaseHooks.shell.writeLogEntry(entry, false);
}

// Finishes the previous net and makes the named one current.
bool StartNet(NetListRun& run) {
  run.merges.reset();
  if (run.net && !run.repeated.count(run.currentName))
    FinishImportedNet(run.store, run.net, run.planeNet, run.planeLayer);
  run.merges.emplace();
  run.net = 0;
  run.previousTie = 0;
  NetRecord* net = FindRunNet(run, run.netName);
  const std::string name = PStrToString(run.netName);
  run.created = net == nullptr || run.made.count(name) != 0;
  if (!net) {
    net = NewNet(run.store);
    if (!net) {
      Fail(run, kMemoryFailure);
      return false;
    }
    std::memcpy(net->name, run.netName, size_t(std::min<int>(run.netName[0], kNetNameMax)) + 1);
    net->name[0] = uint8_t(std::min<int>(run.netName[0], kNetNameMax));
    net->flags[0] = net->flags[1] = 0;
    std::memset(net->layers, 0xFF, sizeof net->layers);
    net->bounds = kEmptyBounds;
    ReserveNetNumber(net);
    IndexNet(run, int32_t(net->ownIndex));
    run.made.insert(name);
  } else {
    const bool again = run.started.count(name) != 0;
    int32_t index = 0;
    void* p = nullptr;
    bool first = true;
    while (NextUsedElement(net->ties, &index, &p)) {
      if (!again) BitClr(static_cast<TieRecord*>(p)->viaFlags, kTieListedBit);
      if (first) run.previousTie = index;
      first = false;
    }
  }
  run.currentName = name;
  run.started.insert(name);
  run.net = int32_t(net->ownIndex);
  run.planeLayer = 0;
  run.planeNet = FindPlaneLayerForNet(net, &run.planeLayer);
  return true;
}

// Ties the pad into the current net, with a rat line from the chain's last tie.
bool AttachPad(NetListRun& run, Handle object, int32_t element, const unsigned char* pin,
               const unsigned char* reference) {
  DesignElement* pad = ObjectElement(object, element);
  if (pad->net != 0 && pad->net != run.net && GetNet(run.store, pad->net)) {
    if (run.created) {
      TakePinFromNet(run, pad, pin, reference);
    } else {
      int32_t firstTie = 0, appendBase = 0;
      const int32_t otherIndex = pad->net;
      if (!MergeNets(run.store, run.net, otherIndex, true, &firstTie, &appendBase)) {
        Fail(run, kMergeFailure);
        return false;
      }
      if (firstTie) run.previousTie = firstTie;
      if (!GetNet(run.store, run.net)) {
        // This net had no ties (a net of the board without pins, or one whose
        // pins a net made earlier in the list took): the other carries on in
        // its own slot under the name that survived, and the chain goes on
        // from its first tie.
        run.net = otherIndex;
        NetRecord* survivor = GetNet(run.store, run.net);
        int32_t first = 0;
        run.previousTie = survivor && survivor->ties && NextUsedElement(survivor->ties, &first, nullptr) ? first : 0;
        if (survivor) run.planeNet = FindPlaneLayerForNet(survivor, &run.planeLayer);
      }
    }
    pad = ObjectElement(object, element);
  }
  NetRecord* net = GetNet(run.store, run.net);
  int32_t tie = FindPinTie(pad->point, element, object, net);
  if (!tie) {
    tie = NewNetTie(net, pad->point);
    if (!tie) {
      Fail(run, kMemoryFailure);
      return false;
    }
    net = GetNet(run.store, run.net);
    TieRecord* t = GetNetTie(tie, net);
    t->kind = kTiePin;
    t->object = object;
    t->element = uint32_t(element);
    pad = ObjectElement(object, element);
    pad->net = run.net;
    pad->tie = tie;
    if (run.previousTie && GetNetTie(run.previousTie, net)) {
      // The new tie has no link yet, so none joins it to the chain.
      const int32_t link = AddNewLink(run.store, run.net, run.previousTie, tie, kListRatLineWidth, run.ratsLayer);
      if (link) {
        LinkRecord* l = GetNetLink(link, GetNet(run.store, run.net));
        ComputeLinkBounds(l);
        SetLinkWorkMark(l, true);
      }
    }
    run.previousTie = tie;
  }
  if (TieRecord* t = GetNetTie(tie, GetNet(run.store, run.net))) MarkTie(t);
  return true;
}

// The pad of the object with the pin index: its first pad element.
int32_t PadOfPin(Handle object, int32_t pinIndex) {
  const auto* o = HandleAs<DesignObject>(object);
  for (int32_t k = 1; k <= o->elementCount; ++k) {
    const DesignElement* e = ObjectElement(object, k);
    if (e && IsElementLayered(e->kind) && e->pinIndex == pinIndex) return k;
  }
  return 0;
}

// The options dialog (NetListImportOptionsDialog) over the import's options;
// they change only on "Continue" (false on Cancel).
bool AskNetListImportOptions(NetListImportOptions* o) {
  NetListImportChoices c{o->autoConnectPlanes, o->placeNetsOnOneLayer, {}, o->netListLayer, o->defaultTraceWidth};
  std::memcpy(c.routingLayers, o->allowedLayers, sizeof c.routingLayers);
  if (!NetListImportOptionsDialog(&c)) return false;
  o->autoConnectPlanes = c.autoConnect;
  o->placeNetsOnOneLayer = c.oneLayer;
  std::memcpy(o->allowedLayers, c.routingLayers, sizeof o->allowedLayers);
  o->netListLayer = c.layer;
  o->defaultTraceWidth = c.width;
  return true;
}

}  // namespace

bool ChooseNetListFile(FSSpec* spec) {
  return ChooseListFile("Select Net List File", "Nets Files", {FourCC("NET ")}, kNetListLocation, spec);
}

void ImportNetList() {
  DesignRecord* g = gCurrentDesign;
  if (!g || !gDesignDefaults) return;
  int16_t mode = MergeMode();
  // How to merge is a question only when there are nets to merge with; the
  // first list is taken whole (RunMergeModeScope).
  int32_t firstNet = 0;
  const bool hasNets = g->netStore && NextUsedElement(g->netStore, &firstNet, nullptr);
  if (hasNets && !AskNetListMergeMode(&mode)) return;
  gDesignDefaults->netListMergeMode = mode;
  FSSpec spec{};
  if (!ChooseNetListFile(&spec)) return;
  NetListImportOptions options{gDesignDefaults->autoConnectPlanes,
                               gDesignDefaults->placeNetsOnOneLayer,
                               {},
                               RatsNestLayer(g),
                               gDesignDefaults->defaultTraceWidth};
  std::memcpy(options.allowedLayers, g->allowedTraceLayers, 4);
  if (!AskNetListImportOptions(&options)) return;
  gDesignDefaults->autoConnectPlanes = options.autoConnectPlanes;
  gDesignDefaults->placeNetsOnOneLayer = options.placeNetsOnOneLayer;
  gDesignDefaults->netListLayer = options.netListLayer;
  gDesignDefaults->defaultTraceWidth = options.defaultTraceWidth;
  std::memcpy(g->allowedTraceLayers, options.allowedLayers, 4);
  ImportNetListFile(&spec);
}

bool ImportNetListFile(const FSSpec* spec) {
  return ReadListFile(spec, [](ImportFile* file) { return ReadNetList(file); });
}

void ReadNetListLine(const ImportLine& line, NetListLine* connection) {
  int32_t at = 0;
  Str255 asRead;
  NextImportField(line, &at, 1, connection->netName);
  PStrCopy(asRead, connection->netName);
  if (CutImportField(connection->netName, kListNetNameMax))
    ReportOrLogMessageC(("A Net Name [ " + Text(asRead) +
                         " ] has been trimmed to 17 characters "
                         "to permit Net List processing to continue. Please correct Input file.")
                            .c_str());
  UpperCaseField(connection->netName);
  NextImportField(line, &at, 1, connection->reference);
  PStrCopy(asRead, connection->reference);
  if (CutImportField(connection->reference, kReferenceMax))
    ReportOrLogMessageC(("A Reference Designator " + Text(asRead) +
                         " has been trimmed to 17 "
                         "characters to permit Net List processing to continue. Please correct "
                         "Input file.")
                            .c_str());
  UpperCaseField(connection->reference);
  NextImportField(line, &at, 1, connection->pin);
  CutImportField(connection->pin, kPinNameMax);
  UpperCaseField(connection->pin);
}

bool ReadNetList(ImportFile* file) {
  DesignRecord* g = gCurrentDesign;
  if (!g || !g->netStore) return false;
  NetListRun run;
  run.file = file;
  run.g = g;
  run.store = g->netStore;
  run.ratsLayer = RatsNestLayer(g);
  const RunMergeModeScope modeScope(g->netStore);
  run.mode = MergeMode();
  CToPStr("?", run.netName);
  const NetListScan scan = ScanNetList(file);
  const bool complete = scan.complete;
  run.repeated = scan.repeated;
  ResetReportOrLog();
  // The net store is not locked for the run: a locked store cannot grow its
  // last chunk, and a list of many nets needs new ones. Records are reached
  // by index after every change instead.
  const DesignIndex index(g);
  IndexNets(run);
  // Pins join a net one at a time and nets of the board merge into it, some
  // of them nets of thousands of ties: the nets' indexes are kept up to date
  // meanwhile (until the nets are finished).
  std::optional<NetIndexKeeping> keeping(std::in_place);
  bool header = true, ended = false;
  ListSource source;
  ImportLine line;
  ImportProgress progress("net list");
  while (!run.failed && ReadImportLine(&line, file, kImportLineEnd)) {
    IdleSpinCursor();
    if (progress.Stopped(*file)) {
      // Escape: what was read stays, unfinished, and is told as a stop.
      run.failed = true;
      break;
    }
    if (header) {
      int32_t at = 0;
      Str255 first;
      NextImportField(line, &at, 1, first);
      UpperCaseField(first);
      if (PStrToString(first) != "NET LIST") {
        ShowListErrorAlert(file, 4, "NET List");
        ResetReportOrLog();
        return false;
      }
      if (!complete) {
        ShowErrorAlertText(
            InImportFile(file,
                         "The net list is incomplete: it has no \"/END.\" line, so it was cut short. Nothing "
                         "of it was applied."));
        ResetReportOrLog();
        return false;
      }
      ReadListHeader(line, at, &source);
      if (!ConfirmListSource(source, CountElements(run.store) > 1, true)) {
        ResetReportOrLog();
        return false;
      }
      // The first change: a list refused above leaves the design as it was.
      MarkDesignChanged();
      // The marks of what a list named are this run's: those an earlier run
      // left on its nets would keep a net this list leaves out from going.
      ClearNetListedMarks(run.store);
      if (run.mode == kNetListReplace) ClearPlaneNetThermals();
      header = false;
      continue;
    }
    NetListLine c;
    ReadNetListLine(line, &c);
    const bool named = c.netName[0] > 0;
    if (c.reference[0] == 0 && PStrToString(c.netName) == "/END.") {
      ended = true;
      break;
    }
    if (named) PStrCopy(run.netName, c.netName);
    if (!named && run.net == 0) {
      Fail(run, OnImportLine(file->lineNumber,
                             "the connection of " + Text(c.reference) + " " + Text(c.pin) + " names no net."));
      break;
    }
    const Handle object = index.Part(c.reference);
    if (!object) {
      ShowListErrorAlert(file, 1, Text(c.reference));
      Fail(run, "");
      break;
    }
    const std::string context = "NET:" + Text(run.netName) + ": " + Text(c.reference) + " -- " + Text(c.pin);
    const int32_t pinIndex = index.Pin(HandleAs<DesignObject>(object)->number, c.pin);
    if (pinIndex < 0) {
      ShowListErrorAlert(file, 2, context);
      Fail(run, "");
      break;
    }
    const int32_t element = PadOfPin(object, pinIndex);
    if (!element) {
      ShowListErrorAlert(file, 3, context);
      Fail(run, "");
      break;
    }
    if (named && !StartNet(run)) break;
    if (!AttachPad(run, object, element, c.pin, c.reference)) break;
  }
  (void)ended;
  if (!run.failed && file->error != noErr) {
    ReportImportReadError(file);
    run.failed = true;
  }
  if (run.failed) {
    // What was read before the failing line stays in the design, unfinished:
    // the design is not called clean (closing it would then drop the edits
    // made before the import without a question), and the user is told.
    MarkDesignDamaged();
    ShowErrorAlertText(StoppedImportText(file));
    ResetReportOrLog();
    return false;
  }
  if (header) {
    ResetReportOrLog();
    return false;
  }
  run.merges.reset();
  if (run.net && !run.repeated.count(run.currentName))
    FinishImportedNet(run.store, run.net, run.planeNet, run.planeLayer);
  for (const std::string& name : run.repeated) {
    Str255 pascal;
    StringToPStr(name, pascal);
    NetRecord* net = FindRunNet(run, pascal);
    if (!net) continue;
    int16_t planeLayer = 0;
    const bool planeNet = FindPlaneLayerForNet(net, &planeLayer);
    FinishImportedNet(run.store, int32_t(net->ownIndex), planeNet, planeLayer);
  }
  keeping.reset();
  FinishNetListImport(source);
  return true;
}

void FinishImportedNet(ElementArray netStore, int32_t netIndex, bool planeNet, int16_t planeLayer) {
  NetRecord* net = GetNet(netStore, netIndex);
  if (!net || !gCurrentDesign) return;
  const int16_t mode = MergeMode();
  if (mode >= kNetListDelete) return;
  BitSet(net->flags, kNetListedBit);
  if (mode != kNetListReplace) {
    PruneUnlistedPins(net, planeNet, planeLayer);
    net = GetNet(netStore, netIndex);
  }
  ComputeNetLayers(net);
  ComputeNetBounds(netStore, netIndex);
  ReconnectRatLines(netStore, netIndex, RatsNestLayer(gCurrentDesign));
}

void PruneUnlistedPins(NetRecord* net, bool planeNet, int16_t planeLayer) {
  if (!net || !net->ties) return;
  if (planeNet) {
    ClearLayerThermals(planeLayer);
    SetNetTieLayers(net, 0);
  }
  std::vector<int32_t> unlisted;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    auto* t = static_cast<TieRecord*>(p);
    BitClr(t->viaFlags, kTieCheckedBit);
    if (t->kind != kTiePin) {
      BitClr(t->viaFlags, kTieListedBit);
    } else if (!TieListed(t)) {
      unlisted.push_back(index);
    }
  }
  for (int32_t tie : unlisted) {
    UpdateTieConnections(net, tie);
    TieRecord* t = GetNetTie(tie, net);
    if (!t) continue;
    const int16_t links = t->connectionCount;
    if (links < 2) {
      DeleteTieAndLinks(net, tie, true, true);
      continue;
    }
    if (DesignElement* e = ObjectElement(Handle(t->object), int32_t(t->element))) {
      e->net = 0;
      e->tie = 0;
    }
    t = GetNetTie(tie, net);
    t->kind = kTieVia;
    t->object = 0;
    t->element = 0;
    if (links == 2) {
      Rect area = kEmptyBounds;
      CheckTie(net, tie, 0, &area, 0);
    }
  }
}

void FinishNetListImport(const ListSource& source) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return;
  ElementArray store = g->netStore;
  LockElementArray(store);
  if (MergeMode() == kNetListRevise) {
    std::vector<int32_t> doomed;
    int32_t index = 0;
    void* p = nullptr;
    // A net the list names keeps even a single pin: the list holds it so (a
    // part deleted on the sheet or the board leaves such nets); a net with
    // no tie, or one the list does not name, goes.
    while (NextUsedElement(store, &index, &p)) {
      auto* net = static_cast<NetRecord*>(p);
      if (RealTies(net) < 1 || !BitTst(net->flags, kNetListedBit))
        doomed.push_back(index);
      else
        BitClr(net->flags, kNetListedBit);
    }
    for (int32_t n : doomed) {
      NetRecord* net = GetNet(store, n);
      DeleteNet(store, &net, false);
    }
  }
  if (gDesignDefaults && gDesignDefaults->autoConnectPlanes && !DoAutoThermals(false))
    ShowErrorAlertText("Problem in making Auto-Thermals. Check layer labeling and/or add memory.");
  ComputeDesignNetLayers();
  StoreLayerSet(g->visibleLayers, LoadLayerSet(g->visibleLayers) | LoadLayerSet(g->netLayerSet));
  MarkWindowDocumentDirty(kDesignWindowKind);
  StoreListSource(source);
  const int16_t rats = RatsNestLayer(g);
  if (!(LoadLayerSet(g->visibleLayers) & LayerBit(rats)) &&
      ConfirmAlertText(("The rats nest layer is currently hidden. Do you wish to set it "
                        "to visible?"),
                       "Yes", "No"))
    StoreLayerSet(g->visibleLayers, LoadLayerSet(g->visibleLayers) | LayerBit(rats));
  if (g->window) InvalWindowPane(static_cast<WindowRef>(g->window), kAllPanes);
  if (CheckDamagedNet())
    ShowErrorAlertText(
        "Net List import operation has left some incomplete nets. Check Schematic source and/or "
        "Run Validate Database.");
  UnlockElementArray(store);
  ResetReportOrLog();
  SetAppCursor(kArrowCursor);
}
