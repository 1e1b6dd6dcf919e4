// File > Import > "ECO...": the board state against the file's state, and
// the differences applied in a fixed order: devices deleted, relabelled and
// added; nets deleted, pins removed, nets split, renamed and merged, pins
// added; thermals; then names, keys and descriptions. Every problem is
// reported and makes the import incomplete, which ends with the choice to
// keep what was done or to go back to the saved design.
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "board/database/connectivity/AutoThermals.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/connectivity/RatLines.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/footprints/placement/ReplaceFootprint.h"
#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/eco/BoardEco.h"
#include "board/routing/eco/BoardEcoDesign.h"
#include "board/routing/eco/BoardEcoIndex.h"
#include "board/routing/hooks/RoutingHooks.h"
#include "board/routing/placement/AutoPlace.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/SessionLog.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "platform/core/Files.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Windows.h"

ElementArray gEcoPlacementAttributes = 0;

namespace {

constexpr int32_t kEcoOptionsDialogId = 166;
enum : int16_t {
  kItemImport = 1,
  kItemComponentsOnly = 3,
  kItemAutoThermals = 4,
  kItemByReference = 5,
  kItemSource = 6,
};
constexpr int64_t kSeconds1904To1970 = 2082844800;
constexpr char kTemporaryNetMark = 0x1B;

std::string PoolText(const EcoContext* c, uint32_t token) {
  if (!token || !c->pool) return {};
  Str255 text;
  GetPoolPString(token, c->pool, text);
  return PStrToString(text);
}

std::string ComponentName(const EcoContext* c, uint16_t number) {
  Str255 text;
  GetEcoComponentName(c, number, text);
  return PStrToString(text);
}

std::string NetName(const EcoContext* c, Handle net) {
  return net ? PoolText(c, EcoNetOf(net)->nameToken) : std::string();
}

// The footprint of a description: up to its first TAB or ",".
std::string FirstField(const std::string& description) {
  return description.substr(0, description.find_first_of("\t,"));
}

// A length-prefixed copy of at most 255 bytes.
struct PStr {
  explicit PStr(const std::string& text) { StringToPStr(text.substr(0, 255), bytes); }
  operator ConstStringPtr() const { return bytes; }
  Str255 bytes;
};

std::vector<EcoConnection*> Connections(EcoContext* c) {
  std::vector<EcoConnection*> out;
  const int32_t last = LastEcoAttributeIndex(c->connections);
  for (int32_t i = 0; i <= last; ++i)
    if (EcoConnection* r = EcoAttributePointer(c, i)) out.push_back(r);
  return out;
}

// ---- The options dialog ------------------------------------------------------------------------

struct OptionsRecord {
  EcoImportOptions* options;
  std::string source;
  bool ok;
};

int16_t OptionsProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<OptionsRecord*>(GetDialogUserData(dialog));
  EcoImportOptions* o = rec->options;
  switch (message->kind) {
    case kDialogInit:
      SetCheckBoxItem(dialog, kItemComponentsOnly, o->componentsOnly);
      SetCheckBoxItem(dialog, kItemAutoThermals, o->autoThermals);
      SetCheckBoxItem(dialog, kItemByReference, o->byReference);
      SetDialogItemVisible(dialog, kItemByReference, o->byReference);
      SetDialogItemText(dialog, kItemSource, rec->source);
      return 0;
    case kDialogItemHit: {
      bool* flag = message->item == kItemComponentsOnly ? &o->componentsOnly
                   : message->item == kItemAutoThermals ? &o->autoThermals
                   : message->item == kItemByReference  ? &o->byReference
                                                        : nullptr;
      if (!flag) return 0;
      *flag = !*flag;
      SetCheckBoxItem(dialog, message->item, *flag);
      return 1;
    }
    case kDialogEnd:
      rec->ok = message->item == kItemImport;
      return 0;
    default:
      return 0;
  }
}

std::string RevisionText(uint32_t time) {
  if (time == 0) return "unknown";
  const std::time_t t = std::time_t(int64_t(time) - kSeconds1904To1970);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d  %H:%M", &local);
  return text;
}

// ---- One import ----------------------------------------------------------------------------------

class EcoImport {
 public:
  EcoImport(EcoContext* board, EcoContext* file, const EcoImportOptions& options)
      : board_(board), file_(file), options_(options) {}

  // The parts the comparison could not tell apart stay as they are: the
  // import is incomplete.
  void ReportUndecidedComponents() {
    for (const EcoUndecidedSet& set : UndecidedEcoSets(board_, file_))
      Report("Unable to match DEVICE: " + DescribeUndecidedEcoSet(set, " or ", " with ") +
             "; none of them was changed.");
  }

  void MapBoardComponents() {
    SetObjectEcoIndex(0, kNoEcoIndex, true);
    for (EcoComponent* c = board_->components; c; c = c->next) {
      std::string name = ComponentName(board_, c->number);
      if ((c->marks & kEcoMarkRelabelled) && c->formerNameToken) name = PoolText(board_, c->formerNameToken);
      if (Handle device = FindEcoDevice(PStr(name)))
        SetObjectEcoIndex(device, c->number, false);
      else
        Report("Unable to locate DEVICE: " + name);
    }
  }

  void MapBoardNets() {
    SetNetEcoIndex(nullptr, kNoEcoIndex, true);
    int32_t number = 0;
    for (Handle net = board_->nets; net; net = EcoNetOf(net)->next, ++number) {
      boardNetNumber_[net] = number;
      const std::string name = NetName(board_, net);
      if (NetRecord* n = FindEcoNetByName(PStr(name)))
        SetNetEcoIndex(n, number, false);
      else
        Report("Unable to locate NET: " + name);
    }
  }

  void DeleteMarkedComponents() {
    // Each device is selected here and all leave their nets in one pass over
    // the nets, rather than each walking them on its own.
    std::vector<Handle> deleted;
    for (EcoComponent* c = board_->components; c; c = c->next) {
      if (!(c->marks & kEcoMarkDeleted)) continue;
      if (Handle device = SelectComponentByEcoIndex(c->number)) {
        deleted.push_back(device);
        Told(ComponentName(board_, c->number) + " deleted");
      } else
        Report("Could not delete component with ECO index: " + std::to_string(c->number));
    }
    if (deleted.empty()) return;
    DetachObjectsFromNets(deleted);
    DeleteBoardSelection(kDesignWindowKind, !IsKeyDown(kVKControl));
    NoteEcoDesignChanged();
    Changed();
  }

  void RelabelMarkedComponents() {
    for (EcoComponent* c = board_->components; c; c = c->next) {
      if (!(c->marks & kEcoMarkRelabelled) || !c->formerNameToken) continue;
      const std::string name = ComponentName(board_, c->number);
      if (RelabelDevice(PStr(name), c->number)) {
        Changed();
        Told(PoolText(board_, c->formerNameToken) + " -> " + name);
      } else
        Report("Could not relabel component with ECO index:" + std::to_string(c->number) + " to " + name + ".");
    }
  }

  void AddMarkedComponents() {
    DesignRecord* g = gCurrentDesign;
    const Handle last = g->objectListTail;
    bool placed = false;
    for (EcoComponent* c = file_->components; c; c = c->next) {
      if (!(c->marks & kEcoMarkAdded)) continue;
      // The placement's devices and texts are gathered afresh.
      NoteEcoDesignChanged();
      const std::string reference = UpperAscii(ComponentName(file_, c->number));
      if (const Handle device = PlaceFileComponent(c)) {
        BitSet(HandleAs<DesignObject>(device)->flags, 9);
        placed = true;
        Changed();
        Told(reference + " added");
      } else {
        Report("Unable to place DEVICE: " + reference);
      }
    }
    if (placed && gRoutingHooks.ecoAutoPlace) gRoutingHooks.ecoAutoPlace(last);
  }

  // A device whose footprint the file changed gets the new footprint where
  // it stands, made as a parts-list line makes it: the pins of the same
  // names keep their connections and their traces, and the device its
  // designator and identity; a pin the new footprint lacks leaves its net as
  // a pin the file takes off a net does, the pins it joined staying joined.
  // This comes before the net steps, which may connect pins that only the
  // new footprint has.
  void ExchangeChangedFootprints() {
    DesignRecord* g = gCurrentDesign;
    std::vector<std::pair<EcoComponent*, Handle>> changed;
    for (EcoComponent* c = file_->components; c; c = c->next)
      if (c->marks & kEcoMarkPackageChanged)
        if (const Handle device = FindEcoDevice(PStr(ComponentName(file_, c->number)))) changed.emplace_back(c, device);
    if (changed.empty()) return;
    std::vector<FootprintExchange> exchanges;
    std::unordered_map<Handle, int32_t> component;  // the ECO index of each old device
    for (const auto& [c, old] : changed) {
      const std::string name = ComponentName(file_, c->number);
      const std::string footprint = FirstField(UpperAscii(PoolText(file_, c->packageToken)));
      TextRecord* const textsBefore = g->textListTail;
      const Handle placed = PlaceFileComponent(c);
      if (!placed) {
        Report("Could not give DEVICE " + name + " the footprint " + footprint + ".");
        continue;
      }
      // Made at the design's origin, it moves to where the old one stands,
      // with the texts the placement made for it.
      OffsetObjectElements(DeviceReferencePoint(old), placed, textsBefore ? textsBefore->next : g->textListHead,
                           nullptr, nullptr);
      SetObjectEcoIndex(placed, int32_t(HandleAs<DesignObject>(old)->absoluteIndex), false);
      component[old] = int32_t(HandleAs<DesignObject>(old)->absoluteIndex);
      exchanges.push_back(FootprintExchange{old, placed});
      Changed();
      Told(name + " footprint " + footprint);
    }
    std::vector<DroppedPin> dropped;
    {
      NetIndexKeeping keeping;
      ExchangeDeviceFootprints(exchanges, true, &dropped);
    }
    {
      EcoPinsTakenTogether together;
      for (const DroppedPin& pin : dropped) {
        TakeEcoPinTie(pin.net, pin.tie);
        droppedPins_.emplace(component[pin.old], pin.name);
      }
    }
    NoteEcoDesignChanged();
  }

  void ApplyNetChanges() {
    // Pins move on and off nets one at a time, some of them nets of
    // thousands of ties: their indexes are kept up to date meanwhile.
    NetIndexKeeping keeping;
    EcoNetBoundsLater bounds;
    DeleteMarkedNets();
    RemoveMarkedPins();
    SplitMarkedNets();
    RenameMarkedNets();
    MergeMarkedNets();
    AddMarkedPins();
  }

  void UpdateComponentAttributes() {
    DesignRecord* g = gCurrentDesign;
    for (EcoComponent* c = file_->components; c; c = c->next) {
      // A part of a set the comparison could not tell apart is left as it
      // is, though a device bears its designator.
      if (c->marks & kEcoMarkUndecided) continue;
      Handle device = FindEcoDevice(PStr(ComponentName(file_, c->number)));
      if (!device) continue;
      Str255 value, current;
      GetEcoComponentValue(file_, c->number, value);
      GetNameEntryPString(HandleAs<DesignObject>(device)->name, g->labelPool, current);
      if (PStrToString(value) != PStrToString(current)) {
        SetDeviceName(value, device);
        Changed();
        Told(ComponentName(file_, c->number) + " named " + PStrToString(value));
      }
      if (!(c->marks & kEcoMarkAllPins)) ReplaceKeys(c, device);
    }
  }

  bool errorFree() const { return errorFree_; }
  bool changed() const { return changed_; }
  const std::vector<std::string>& told() const { return told_; }
  void MarkIncomplete() { errorFree_ = false; }

 private:
  // The file component made as a parts-list line makes a part, at the
  // design's origin: name, designator and footprint description upper-cased,
  // the description cut into the shape or library name and three numbers at
  // TAB or ",". The new device, or 0 when nothing was made.
  Handle PlaceFileComponent(EcoComponent* c) {
    DesignRecord* g = gCurrentDesign;
    Str255 value;
    GetEcoComponentValue(file_, c->number, value);
    const std::string reference = UpperAscii(ComponentName(file_, c->number));
    const std::string description = UpperAscii(PoolText(file_, c->packageToken));
    std::string field[4];
    size_t at = 0;
    for (std::string& f : field) {
      if (at > description.size()) break;
      const size_t end = description.find_first_of("\t,", at);
      f = description.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? description.size() + 1 : end + 1;
    }
    const Handle before = g->objectListTail;
    bool made = false;
    {
      // The component's pin names, for the placement while it runs (also
      // when a failure unwinds through it).
      struct Attributes {
        Attributes(ElementArray a) { gEcoPlacementAttributes = a; }
        ~Attributes() {
          if (gEcoPlacementAttributes) DisposeElementArray(gEcoPlacementAttributes);
          gEcoPlacementAttributes = 0;
        }
      } attributes(CollectComponentAttributes(file_, c));
      made = gRoutingHooks.ecoPlacePart &&
             gRoutingHooks.ecoPlacePart(value, PStr(reference), PStr(description), PStr(field[0]),
                                        std::atoi(field[1].c_str()), std::atoi(field[2].c_str()),
                                        std::atoi(field[3].c_str()));
    }
    const Handle device = g->objectListTail;
    return made && device != before && IsValidHandle(device) ? device : 0;
  }

  // Every problem is reported and makes the import incomplete.
  void Report(const std::string& message) {
    ReportOrLogMessage(message);
    errorFree_ = false;
  }
  void Changed() { changed_ = true; }
  // What changed, as the person reads it ("R1 -> R9", "net N:2 renamed OUT").
  void Told(std::string change) { told_.push_back(std::move(change)); }

  NetRecord* BoardNet(Handle net, int32_t* index) {
    auto found = boardNetNumber_.find(net);
    return found == boardNetNumber_.end() ? nullptr : FindNetByEcoIndex(found->second, index);
  }
  int32_t Number(Handle net) const {
    auto found = boardNetNumber_.find(net);
    return found == boardNetNumber_.end() ? -1 : found->second;
  }
  // The kept part of a board net: the same-name partner, else the best one.
  static int32_t KeptPart(Handle net) { return EcoNetOf(net)->partnerCount > 0 ? EcoNetPartners(net)[0].shared : 0; }
  std::string KeptName(Handle net) {
    const int32_t kept = KeptPart(net);
    if (kept >= EcoNetOf(net)->partnerCount) return {};
    return NetName(file_, EcoNetPartners(net)[kept].net);
  }
  std::string TemporaryName(Handle boardNet, int32_t part) {
    return std::string(1, kTemporaryNetMark) + std::to_string(Number(boardNet)) + "." + std::to_string(part);
  }

  void DeleteMarkedNets() {
    for (Handle net = board_->nets; net; net = EcoNetOf(net)->next) {
      if (!(EcoNetOf(net)->marks & kEcoNetDeleted)) continue;
      // A net whose last pin a part's new footprint lacked is gone already.
      if (DeleteNetByEcoIndex(Number(net)) || EcoNetLeftEmpty(Number(net))) {
        Changed();
        Told("net " + NetName(board_, net) + " deleted");
      } else
        Report("Could not delete net with index:" + std::to_string(Number(net)) + ".");
    }
  }

  // Whether the pin of the record is one that its part's new footprint
  // lacks (it left its net with the old footprint).
  bool Dropped(const EcoConnection* r) const {
    return !droppedPins_.empty() &&
           droppedPins_.count({int32_t(r->component), UpperAscii(PoolText(board_, r->pinNameToken))}) != 0;
  }

  void RemoveMarkedPins() {
    // Each net is joined again once, for all the pins it loses.
    EcoPinsTakenTogether together;
    for (EcoConnection* r : Connections(board_)) {
      if (!r->net) continue;
      if (r->match >= 0) {
        // The file keeps the pin on a net, but the part's new footprint has
        // no such pin to keep there.
        if (Dropped(r)) ReportDroppedPinKept(r);
        continue;
      }
      if (!(EcoNetOf(r->net)->marks & (kEcoNetSameName | kEcoNetOtherNames))) continue;
      Handle device = FindObjectByEcoIndex(r->component);
      if (!device) {
        MessageBeep(0);
        continue;
      }
      Str255 reference;
      GetNameEntryPString(HandleAs<DesignObject>(device)->refDes, gCurrentDesign->labelPool, reference);
      const int32_t number = Number(r->net);
      if (Dropped(r) ||
          RemovePinFromNet(reference, PStr(PoolText(board_, r->pinNameToken)), PStr(NetName(board_, r->net)), number)) {
        Changed();
        Told(PStrToString(reference) + "." + PoolText(board_, r->pinNameToken) + " off net " + NetName(board_, r->net));
      } else
        Report("Could not delete pin from net with ECO index:" + std::to_string(number) + ".");
    }
  }

  void ReportDroppedPinKept(const EcoConnection* r) {
    const EcoConnection* partner = EcoAttributePointer(file_, r->match);
    Handle device = FindObjectByEcoIndex(r->component);
    Str255 reference{};
    if (device) GetNameEntryPString(HandleAs<DesignObject>(device)->refDes, gCurrentDesign->labelPool, reference);
    Report("*Unable to add pin to net " + (partner ? NetName(file_, partner->net) : NetName(board_, r->net)) + " at " +
           PStrToString(reference) + "." + PoolText(board_, r->pinNameToken));
  }

  void SplitMarkedNets() {
    // The matched pin records of each board net by the file net of their
    // partner, in record order, gathered once.
    std::unordered_map<Handle, std::unordered_map<Handle, std::vector<EcoConnection*>>> records;
    for (EcoConnection* r : Connections(board_)) {
      if (r->match < 0) continue;
      if (const EcoConnection* partner = EcoAttributePointer(file_, r->match))
        records[r->net][partner->net].push_back(r);
    }
    // Each net split is joined again once, for all the pins it gives away.
    EcoPinsTakenTogether together;
    for (Handle net = board_->nets; net; net = EcoNetOf(net)->next) {
      if (!(EcoNetOf(net)->marks & kEcoNetSplit)) continue;
      int32_t from = 0;
      if (!BoardNet(net, &from)) continue;
      const int32_t kept = KeptPart(net);
      for (int32_t part = 0; part < EcoNetOf(net)->partnerCount; ++part) {
        const EcoNetPartner entry = EcoNetPartners(net)[part];
        if (part == kept || !entry.net) continue;
        const bool gathered = part > 0 && entry.shared == kEcoNetSplitInvolved;
        const std::string name = gathered ? TemporaryName(net, part) : NetName(file_, entry.net);
        const int32_t to = NewNamedNet(PStr(name));
        if (!to) {
          Report("Could not make net " + name + ".");
          continue;
        }
        Changed();
        if (!gathered) Told("net " + NetName(board_, net) + " split: " + name);
        for (EcoConnection* r : records[net][entry.net]) {
          if (Dropped(r)) continue;  // told by RemoveMarkedPins
          Handle device = FindObjectByEcoIndex(r->component);
          if (!device) {
            MessageBeep(0);
            continue;
          }
          const std::string pin = PoolText(board_, r->pinNameToken);
          if (!TransferPin(device, PStr(pin), from, to)) {
            Str255 reference;
            GetNameEntryPString(HandleAs<DesignObject>(device)->refDes, gCurrentDesign->labelPool, reference);
            Report("Could not transfer pin " + pin + " from device " + PStrToString(reference) + " to net:" + name +
                   ".");
          }
        }
        PayEcoNetBounds(to);
        if (gCurrentDesign) ReconnectRatLines(gCurrentDesign->netStore, to, gEcoLayerSlot);
      }
    }
  }

  void RenameMarkedNets() {
    for (Handle net = board_->nets; net; net = EcoNetOf(net)->next) {
      if (!(EcoNetOf(net)->marks & kEcoNetRenamed)) continue;
      const std::string name = KeptName(net);
      if (!name.empty() && RenameNetByEcoIndex(Number(net), PStr(name))) {
        Changed();
        Told("net " + NetName(board_, net) + " renamed " + name);
      } else
        Report("Could not relabel net with index:" + std::to_string(Number(net)) + " to " + name + ".");
    }
  }

  void MergeMarkedNets() {
    // Many nets may join one (small nets all renamed to a ground net): each
    // merge into the net the previous one kept appends to it.
    NetMergeRun run;
    for (Handle net = board_->nets; net; net = EcoNetOf(net)->next) {
      if (!(EcoNetOf(net)->marks & kEcoNetMerged)) continue;
      const std::string target = KeptName(net);
      int32_t absorbed = 0;
      BoardNet(net, &absorbed);
      NetRecord* into = FindEcoNetByName(PStr(target));
      const int32_t keep = into ? NetIndexOf(gCurrentDesign->netStore, into) : 0;
      if (absorbed > 0 && keep > 0 && keep != absorbed && MergeNetsJoined(keep, absorbed, &run) > 0) {
        Changed();
        Told("net " + NetName(board_, net) + " merged into " + target);
      } else
        Report("Unable to combine " + NetName(board_, net) + " into " + target + ".");
    }
    // Split parts gathered into a file net that other parts feed too.
    for (Handle net = file_->nets; net; net = EcoNetOf(net)->next) {
      if (!(EcoNetOf(net)->marks & kEcoNetSplitInvolved)) continue;
      const std::string final = NetName(file_, net);
      for (int32_t i = 0; i < EcoNetOf(net)->partnerCount; ++i) {
        const EcoNetPartner entry = EcoNetPartners(net)[i];
        if (!entry.net || entry.reverse == 0 || entry.reverse >= EcoNetOf(entry.net)->partnerCount) continue;
        if (EcoNetPartners(entry.net)[entry.reverse].shared != kEcoNetSplitInvolved) continue;
        if (!(EcoNetOf(entry.net)->marks & kEcoNetSplit)) continue;
        const std::string temporary = TemporaryName(entry.net, entry.reverse);
        if (MergeNetsByName(PStr(final), PStr(temporary), &run)) {
          Changed();
          Told("part of net " + NetName(board_, entry.net) + " joins " + final);
        } else
          Report("*Unable to combine " + temporary + " to " + final + ".");
      }
    }
  }

  void AddMarkedPins() {
    for (EcoConnection* r : Connections(file_)) {
      if (r->match >= 0 || !r->net) continue;
      const std::string name = NetName(file_, r->net);
      if (name.empty()) continue;  // as the board's own state leaves such pins out
      const std::string reference = ComponentName(file_, r->component);
      const std::string pin = PoolText(file_, r->pinNameToken);
      NetRecord* net = FindEcoNetByName(PStr(name));
      int32_t index = net ? NetIndexOf(gCurrentDesign->netStore, net) : NewNamedNet(PStr(name));
      if (index > 0 && AddPinToNet(index, PStr(reference), PStr(pin))) {
        Changed();
        Told(reference + "." + pin + " on net " + name);
      } else
        Report("*Unable to add pin to net " + name + " at " + reference + "." + pin);
    }
  }

  // The component's keys become the device's master-reference entry.
  void ReplaceKeys(EcoComponent* c, Handle device) {
    DesignRecord* g = gCurrentDesign;
    if (!keysGathered_) {
      // Each component's keys in the order of the file's list, gathered once.
      for (EcoPin* pin = file_->pins; pin; pin = pin->next) {
        std::vector<uint32_t>& keys = keys_[pin->component];
        keys.push_back(uint32_t(pin->key1));
        keys.push_back(uint32_t(pin->key2));
      }
      keysGathered_ = true;
    }
    const std::vector<uint32_t>& pairs = keys_[c];
    if (pairs.empty() || !g->masterReferenceTable) return;
    const int32_t index = AddMasterReferencePairs(g->masterReferenceTable, pairs.data(), int32_t(pairs.size() / 2));
    if (index < 1) {
      Report("Could not store the keys of DEVICE: " + ComponentName(file_, c->number));
      return;
    }
    auto* o = HandleAs<DesignObject>(device);
    if (o->serialIndex > 0) ReleaseMasterReference(g->masterReferenceTable, o->serialIndex);
    o->serialIndex = index;
    Changed();
  }

  EcoContext* board_;
  EcoContext* file_;
  EcoImportOptions options_;
  std::unordered_map<Handle, int32_t> boardNetNumber_;
  std::unordered_map<const EcoComponent*, std::vector<uint32_t>> keys_;
  // The pins the parts' new footprints lack: (ECO index, name upper-cased).
  std::set<std::pair<int32_t, std::string>> droppedPins_;
  bool keysGathered_ = false;
  bool errorFree_ = true;
  bool changed_ = false;
  std::vector<std::string> told_;
};

// The saved file opens and holds something to read.
bool SavedFileReadable(const FSSpec& spec) {
  int16_t ref = 0;
  if (FSpOpenDF(&spec, fsRdPerm, &ref) != noErr) return false;
  int32_t length = 0;
  const bool readable = GetEOF(ref, &length) == noErr && length > 0;
  FSClose(ref);
  return readable;
}

// Back to the saved design, or an unsaved design emptied.
void RevertDesign(DesignRecord* design) {
  if (IsEmptyFileSpec(design->fileSpec)) {
    SelectAllVisible(kDesignWindowKind, 1);
    DeleteBoardSelection(kDesignWindowKind, true);
    MarkDesignChanged();
  } else {
    const FSSpec spec = design->fileSpec;
    // The design is closed before its saved file is read again: a file that
    // is gone or cannot be read would leave the person with no design at
    // all, so the design is then kept as the import left it.
    if (!SavedFileReadable(spec)) {
      ShowErrorAlert("The design cannot be reverted: its saved file \"" + PStrToString(spec.name) +
                     "\" cannot be read. The design is kept as the ECO import left it.");
      WriteLogEntry("Could not revert: the saved design file cannot be read.", false);
      return;
    }
    WriteLogEntry("Reverting to last saved version prior to ECO import.", false);
    MarkDesignClean();
    if (auto* w = static_cast<WindowRef>(design->window); w && IsValidWindow(w)) {
      CloseDesignWindowAsUserAsked(w, 0);
    }
    // The closed design's record is given back; the reopened one may lie at
    // the same address, so the window count tells whether the open worked.
    const int16_t openBefore = gOpenDesignWindows;
    OpenChosenDesignFile(&spec);
    if (gOpenDesignWindows > openBefore && gCurrentDesign && gCurrentDesign->window) {
      RefreshWindowAppearance(kDesignWindowKind);
      MarkDesignChanged();
    }
  }
  WriteLogEntry("Done Reverting design file.", false);
}

}  // namespace

std::string EcoChangesNote(const std::vector<std::string>& changes) {
  if (changes.empty()) return "The ECO file and the design agree: nothing was changed.";
  constexpr size_t kNoteMax = 255;
  const std::string kRest = " more (the session log lists them all).";
  std::string note = "ECO changes: ";
  size_t told = 0;
  for (; told < changes.size(); ++told) {
    const std::string next = (told ? "; " : "") + changes[told];
    // Room for this change and, when more follow, for the count of the rest.
    const bool last = told + 1 == changes.size();
    const size_t tail = last ? 1 : std::string("; and 99999").size() + kRest.size();
    if (note.size() + next.size() + tail > kNoteMax) break;
    note += next;
  }
  if (told == changes.size()) return note + ".";
  if (told == 0) return "ECO changes: " + std::to_string(changes.size()) + kRest.substr(5);
  return note + "; and " + std::to_string(changes.size() - told) + kRest;
}

std::string DescribeEcoSource(const EcoContext* state) {
  const char* kind = state->sourceKind == kEcoSourceBoard       ? "PCB"
                     : state->sourceKind == kEcoSourceSchematic ? "Schematic"
                                                                : "Unknown";
  return "ECO SOURCE DESIGN:\n  Name:   " + PoolText(state, state->sourceName) + "\n  Kind:   " + kind +
         "\n  Rev:    " + RevisionText(state->sourceTime) + "\n";
}

bool ReadEcoFileWithOptions(EcoContext* fileState, EcoImportOptions* options) {
  FSSpec spec{};
  if (ChooseEcoFile(&spec) != noErr) return false;
  OSErr err = ReadEcoFile(&spec, fileState, true);
  if (err == noErr) {
    if (fileState->flags & kEcoWriterMode) options->byReference = true;
    OptionsRecord rec{options, DescribeEcoSource(fileState), false};
    DisposeEcoContext(fileState);
    RunModalDialog(kEcoOptionsDialogId, kBoardDialogFlags, OptionsProc, &rec);
    if (!rec.ok) return false;
    err = ReadEcoFile(&spec, fileState, false);
  }
  if (err != noErr) {
    ReportFileError(
        err, spec, "read",
        err == kErrEcoDanglingReference ? "It refers to a part or a net it does not hold: the file is damaged." : "");
    return false;
  }
  return true;
}

EcoApplyResult ApplyBoardEco(EcoContext* fileState, const EcoImportOptions& options,
                             std::vector<std::string>* changes) {
  DesignRecord* design = gCurrentDesign;
  // Every step looks up devices, texts and nets once per component, net or
  // pin: through indexes, and names are interned through one.
  EcoDesignIndexing indexing;
  // 4. The board's own state.
  if (!design || !BuildBoardEcoState(design)) return EcoApplyResult::kNotStarted;
  // 5.
  WriteLogEntry("Importing ECO data", false);
  gEcoLayerSlot = FindLayerSlot(design->layerAttributes, kRatsNestLayerType, 1);
  // 6. The comparison.
  if (BitTst(design->designFlags, kDesignEcoByReferenceBit)) {
    gBoardEcoState.flags = kEcoWriterMode;
    fileState->flags = options.byReference ? 0u : uint32_t(kEcoCompareValues);
  } else {
    fileState->flags = kEcoComparePackages;
  }
  EcoImport import(&gBoardEcoState, fileState, options);
  ForgetEcoNetsLeftEmpty();
  const OSErr failed = ArmFailureFrame([&] {
    DiffEcoStates(&gBoardEcoState, fileState, 1);
    import.ReportUndecidedComponents();
    import.MapBoardComponents();       // 7
    import.MapBoardNets();             // 8
    ResetDesignEditState();            // 9
    import.DeleteMarkedComponents();   // 10
    import.RelabelMarkedComponents();  // 11
    import.AddMarkedComponents();      // 12
    import.ExchangeChangedFootprints();
    NoteNetChange();  // 13
    OptimizeTextRecords(kDesignWindowKind);
    // The texts stand in another order now.
    NoteEcoDesignChanged(kEcoTexts);
    if (!options.componentsOnly) {  // 14
      import.ApplyNetChanges();
      if (options.autoThermals) {
        if (!DoAutoThermals(false)) {
          ShowErrorAlert("Problem in making Auto-Thermals. Check layer labeling and/or add memory.");
          import.MarkIncomplete();
        }
        NoteEcoDesignChanged();  // what the thermals changed is gathered afresh
      }
      if (CheckDamagedNet(OnePinNets::kComplete))
        ShowErrorAlert(
            "ECO operation has left some incomplete nets. Check Schematic source and/or Run "
            "Validate Database.");
      if (gDesignDefaults) gDesignDefaults->autoConnectPlanes = options.autoThermals ? 1 : 0;
    }
    import.UpdateComponentAttributes();  // 15
  });
  if (import.changed()) {
    // Parts added or relabelled leave the devices out of the order of their
    // designators, which the next import or export would restore, changing
    // the saved design again: the order is restored now.
    if (failed == noErr) SortDevicesByReference(design);
    NoteEcoDesignChanged();
    MarkDesignChanged();
  }
  if (changes) *changes = import.told();
  // 16.
  DisposeBoardEcoState(failed);
  ToolMode(design) = 0;
  return failed == noErr && import.errorFree() ? EcoApplyResult::kComplete : EcoApplyResult::kIncomplete;
}

void ImportBoardEco() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  // 1. A new batch of reports; the placement options are put back at the end.
  ResetReportOrLog();
  const uint8_t askAttributes = gDesignDefaults ? gDesignDefaults->autoRefLabeling : 0;
  // 2. Ctrl and Shift: match components by reference designator only.
  if (IsKeyDown(kVKControl) && IsKeyDown(kVKShift)) BitSet(design->designFlags, kDesignEcoByReferenceBit);
  EcoImportOptions options;
  options.byReference = BitTst(design->designFlags, kDesignEcoByReferenceBit);
  options.autoThermals = gDesignDefaults && gDesignDefaults->autoConnectPlanes != 0;
  // 3. The file.
  EcoContext fileState{};
  if (!ReadEcoFileWithOptions(&fileState, &options)) {
    DisposeEcoContext(&fileState);
    BitClr(design->designFlags, kDesignEcoByReferenceBit);
    return;
  }
  // 4 to 16, the placement options off meanwhile.
  if (gDesignDefaults) gDesignDefaults->autoRefLabeling = 0;
  std::vector<std::string> changes;
  const EcoApplyResult result = ApplyBoardEco(&fileState, options, &changes);
  // What changed, or that nothing did: each change in the session log, and
  // as many as fit in a note.
  if (result != EcoApplyResult::kNotStarted) {
    for (const std::string& change : changes) WriteLogEntry("ECO: " + change, false);
    ShowNoteAlert(EcoChangesNote(changes));
  }
  // 17. Keep or revert an incomplete import.
  if (result == EcoApplyResult::kIncomplete &&
      !ConfirmAlert("All ECO Updates were not implemented because of errors. Do you wish to Revert or Keep "
                    "the changes?",
                    "KEEP", "REVERT"))
    RevertDesign(design);
  // 18.
  if (gCurrentDesign) BitClr(gCurrentDesign->designFlags, kDesignEcoByReferenceBit);
  RefreshWindowControls(kDesignWindowKind, 0);
  WriteLogEntry("Completed Importing ECO data", false);
  if (gDesignDefaults) gDesignDefaults->autoRefLabeling = askAttributes;
  DisposeEcoContext(&fileState);
  ResetReportOrLog();
}

void PlaceEcoParts(Handle after) {
  if (after)
    AutoPlaceParts(kEcoPlacementArea, 1, after);
  else
    AutoPlaceParts(kEcoPlacementArea, 0, 0);
}

void InstallBoardEco() {
  gBoardShellHooks.ecoCommand = [](uint16_t id) {
    if (id == kExportEcoCommand)
      ExportBoardEco();
    else
      ImportBoardEco();
  };
}
