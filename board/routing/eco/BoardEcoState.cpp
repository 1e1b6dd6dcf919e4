// The board's engineering-change state and File > Export > "ECO...".
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/ShellHooks.h"
#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/eco/BoardEco.h"
#include "board/routing/eco/BoardEcoIndex.h"
#include "board/routing/eco/BoardEcoInternal.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Windows.h"

// Turns a design into the ECO state held in gBoardEcoState and writes that state to a file the
// user picks. ExportBoardEco drives it: BuildBoardEcoState sorts and checks the design, empties
// the state and refills it device by device and pin by pin, SaveEcoFileAs asks for the file and
// writes it, and DisposeBoardEcoState frees the state and shows an error code. These steps share
// the one global state, so they run in that order and a new build replaces the one before.
// ChooseEcoFile stands apart: it is the open dialog for an ECO file.
EcoContext gBoardEcoState{};

namespace {

constexpr OSType kEcoFileType = FourCC("ECO ");
constexpr OSType kBoardCreator = FourCC("QBDA");
// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kSeconds1904To1970 = 2082844800;

// The board state's nets by name while AddDevicesToEcoState fills a state
// that held none before: the net FindEcoNet would find (each name is interned
// once, where it first occurs), without searching the state's pool and its
// list of nets for every pad.
std::unordered_map<std::string, Handle>* gStateNets = nullptr;

// What tells whether a sort moved anything: the objects in list order and
// the net names slot by slot.
struct ListOrder {
  std::vector<Handle> objects;
  std::vector<std::string> nets;
  bool operator==(const ListOrder&) const = default;
};

ListOrder OrderOf(const DesignRecord* design) {
  ListOrder order;
  for (Handle h = WalkDesignObjects(design); IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    order.objects.push_back(h);
  int32_t index = 0;
  void* p = nullptr;
  ElementArray nets = WalkDesignNets(design);
  while (nets && NextUsedElement(nets, &index, &p)) {
    const auto* net = static_cast<const NetRecord*>(p);
    // The slot number is part of the entry, so a net GND that moves from slot 3 to slot 5 compares
    // as different even when the sequence of names stays the same.
    order.nets.push_back(std::to_string(index) + ":" + eco_internal::NetNameText(net));
  }
  return order;
}

// Stops at the first fault with one alert, so duplicate net names are not looked for until the
// devices pass. The result does not tell whether the sort moved anything; BuildBoardEcoState
// compares the orders for that.
bool SortAndCheck(DesignRecord* design) {
  if (!SortDevicesByReference(design)) {
    ShowErrorAlert(kEcoDuplicatePartsMessage);
    return false;
  }
  if (!CheckDuplicateNetNames(design)) {
    ShowErrorAlert(kEcoDuplicateNetsMessage);
    return false;
  }
  return true;
}

std::string PointText(Point p) {
  Str255 text;
  FormatBoardPoint(p, text);
  return PStrToString(text);
}

// The title the design's window shows, else its file's name less ".QBD".
std::string DesignTitle(const DesignRecord* design) {
  if (auto* w = static_cast<WindowRef>(design->window); w && IsValidWindow(w)) {
    std::string title = GetWTitle(w);
    if (!title.empty()) return title;
  }
  std::string name = FSSpecName(design->fileSpec);
  // "Amp.QBD" gives "Amp". A name of just four characters is kept whole, so that stripping never
  // leaves an empty title.
  if (name.size() > 4 && (name.ends_with(".QBD") || name.ends_with(".qbd"))) name.resize(name.size() - 4);
  return name;
}

}  // namespace

// ---- The board state ----------------------------------------------------------------------

bool BuildBoardEcoState(DesignRecord* design) {
  if (!design) return false;
  const ListOrder before = OrderOf(design);
  const bool checked = SortAndCheck(design);
  NoteEcoDesignChanged();  // the devices and nets may stand in another order
  // Compared before the result of the check is acted on: a check that fails after the sort has
  // moved something must still mark the design as changed.
  if (!(OrderOf(design) == before)) {
    // MarkDesignChanged takes no design, so this one is made current for the call and the previous
    // one is put back.
    DesignRecord* previous = gCurrentDesign;
    gCurrentDesign = design;
    MarkDesignChanged();
    gCurrentDesign = previous;
  }
  if (!checked) return false;
  DisposeEcoContext(&gBoardEcoState);
  bool complete = false;
  const OSErr code = ArmFailureFrame([&] {
    InitEcoContext(&gBoardEcoState, kEcoWithPools);
    if (!gBoardEcoState.pool) RaiseFailure(kErrNoMemory);
    complete = AddDevicesToEcoState(design);
  });
  // A raised failure and a device that could not be added end the same way: the partly filled
  // state is disposed of, so a caller that gets false has nothing to free.
  if (code != noErr || !complete) {
    DisposeEcoContext(&gBoardEcoState);
    return false;
  }
  return true;
}

bool AddDevicesToEcoState(DesignRecord* design) {
  ResetReportOrLog();
  // Lives for the whole walk, so that the pin text lookups in AddDevicePinsToEcoState are answered
  // from the index instead of walking the texts for every pad.
  EcoDesignIndexing indexing;
  std::unordered_map<std::string, Handle> nets;
  struct Nets {
    explicit Nets(std::unordered_map<std::string, Handle>* map) : before(gStateNets) {
      // The map starts empty and knows nothing of nets already in the state. Using it on a state
      // that has some would add those nets a second time, so then gStateNets is left alone and
      // FindEcoNet does the search.
      if (!gBoardEcoState.nets) gStateNets = map;
    }
    // Puts the earlier pointer back on leaving, so gStateNets does not outlive the local map it
    // points to.
    ~Nets() { gStateNets = before; }
    std::unordered_map<std::string, Handle>* before;
  } byName(&nets);
  bool all = true;
  for (Handle h = WalkDesignObjects(design); IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    IdleSpinCursor();
    if (!IsObjectFlag2Clear(h)) continue;
    // A failed device does not stop the walk, so one run can report the faults of several devices,
    // though the result is then false.
    if (!AddDeviceToEcoState(design, h)) all = false;
  }
  ResetReportOrLog();
  return all;
}

// Adds the device's name, its component, its keys and then its pins; each step needs the index or
// node the one before gave. Faults in the design's data are gathered in failed, so a missing
// designator and a missing master reference are both reported in one pass, while a failure to add
// the name or the component returns at once.
bool AddDeviceToEcoState(DesignRecord* design, Handle device) {
  auto* o = HandleAs<DesignObject>(device);
  Str255 reference, name, description;
  GetNameEntryPString(o->refDes, design->labelPool, reference);
  GetNameEntryPString(o->name, design->labelPool, name);
  GetNameEntryPString(o->footprint, design->labelPool, description);
  bool failed = false;
  if (eco_internal::Trimmed(reference).empty()) {
    ReportOrLogMessage("Device at " + PointText(Point{o->bounds.top, o->bounds.left}) +
                       " lacks a valid Reference Designator. Please fix this!");
    // Object number 12 goes on as "NoRef12", which lets the remaining checks run and name the
    // device. The device still counts as failed and its pins are not read.
    StringToPStr("NoRef" + std::to_string(o->number), reference);
    failed = true;
  }
  if (description[0] == 0) StringToPStr("Undefined", description);
  const int32_t component = AddEcoComponentName(&gBoardEcoState, reference, name);
  if (component < 0) return false;
  EcoComponent* node = AddEcoComponent(&gBoardEcoState, uint16_t(component), description);
  if (!node || node->packageToken == 0) return false;

  // The keys: the pairs of the device's master-reference entry.
  o = HandleAs<DesignObject>(device);
  Handle pairs = o->serialIndex > 0 && design->masterReferenceTable
                     ? GetMasterReferencePairs(design->masterReferenceTable, o->serialIndex)
                     : 0;
  const int32_t count = CountHandlePairs(pairs);
  if (count == 0) {
    ReportOrLogMessage("Device " + PStrToString(reference) + " has no master reference. Please fix this!");
    failed = true;
  }
  const bool byReference = BitTst(design->designFlags, kDesignEcoByReferenceBit);
  for (int32_t n = 1; n <= count; ++n) {
    uint32_t first = 0, second = 0;
    GetPairFromHandle(pairs, n, &first, &second);
    // With the by-reference bit set the pairs are stored as zeros: a device with three pairs still
    // gets three entries, but none carries a key.
    if (byReference) first = second = 0;
    if (!AddEcoPin(&gBoardEcoState, int32_t(first), int32_t(second), node)) failed = true;
  }
  // The list is this function's to free, and it must go before the return for a failed device.
  if (pairs) DisposeHandle(pairs);
  if (failed) return false;
  return AddDevicePinsToEcoState(design, device, component);
}

// Elements that are not layered, have no tie or no net, or lie on an unnamed net are passed over
// without a fault. A tied pad without a pin number text is a fault and ends the device there, with
// the pins before it already added.
bool AddDevicePinsToEcoState(DesignRecord* design, Handle device, int32_t component) {
  const int16_t count = HandleAs<DesignObject>(device)->elementCount;
  for (int32_t k = 1; k <= count; ++k) {
    DesignElement* e = ObjectElement(device, k);
    if (!e || !IsElementLayered(e->kind)) continue;
    NetRecord* net = nullptr;
    if (!GetElementTie(device, k, &net) || !net) continue;
    e = ObjectElement(device, k);
    // Further gap pads on a net the device has already reached are left out, so the ECO lists that
    // connection once.
    if (IsRepeatedGapPad(device, k, e->net)) continue;
    const int16_t pinIndex = e->pinIndex;
    const TextRecord* pinText =
        FindEcoDeviceText(design, HandleAs<DesignObject>(device)->number, [pinIndex](const TextRecord* t) {
          // The test for a negative node keeps a text with pinNode -1 from matching a pad whose
          // pinIndex is also -1.
          return t->stored.pinNode >= 0 && t->stored.pinNode == pinIndex && TextFlag(t, kTextNodeAttrib);
        });
    if (!pinText) {
      ReportOrLogMessage("The device pin at " + PointText(e->point) +
                         " does not have a valid Pin Number. Please correct this.");
      return false;
    }
    Str255 pin;
    GetTextString(pinText, design->labelPool, pin);
    Str255 netName;
    // Copies the length byte and the characters, six bytes for a name of five. The length byte is
    // then set from NetNameLength, which is also what eco_internal::NetNameText goes by.
    std::memcpy(netName, net->name, size_t(NetNameLength(net)) + 1);
    netName[0] = uint8_t(NetNameLength(net));
    if (netName[0] == 0) continue;
    Handle node = 0;
    if (gStateNets) {
      // Looking up a new name makes an entry of 0, which AddEcoNet then fills, so two pads on GND
      // share one ECO net. If AddEcoNet gives 0 the entry stays 0, and a later pad on that net
      // tries again.
      Handle& named = (*gStateNets)[std::string(reinterpret_cast<const char*>(netName + 1), netName[0])];
      if (!named) named = AddEcoNet(&gBoardEcoState, netName);
      node = named;
    } else {
      node = FindEcoNet(&gBoardEcoState, netName);
      if (!node) node = AddEcoNet(&gBoardEcoState, netName);
    }
    if (!node || AddEcoAttribute(&gBoardEcoState, node, uint16_t(component), pin) < 0) return false;
  }
  return true;
}

// True when the k-th element is a gap pad and an earlier element, of whatever kind, is on the same
// net. With elements 2 and 5 on net 7, element 5 is a repeat if it is a gap pad, and element 2 is
// not. A net index below 1 means no net and never counts as a repeat.
bool IsRepeatedGapPad(Handle device, int32_t k, int32_t netIndex) {
  if (!IsValidHandle(device) || HandleAs<DesignObject>(device)->elementCount < 1) return false;
  if (k <= 1 || netIndex < 1) return false;
  const DesignElement* e = ObjectElement(device, k);
  if (!e || !IsGapPadKind(e->kind)) return false;
  for (int32_t j = 1; j < k; ++j) {
    const DesignElement* before = ObjectElement(device, j);
    if (before && before->net == netIndex) return true;
  }
  return false;
}

void DisposeBoardEcoState(OSErr code) {
  DisposeEcoContext(&gBoardEcoState);
  // Every code our files give is positive: all but the cancel code are shown,
  // so that an export that wrote nothing never passes for one that did.
  if (code != noErr && code != kErrCancelled && gDatabaseHooks.shell.showErrorCodeAlert)
    gDatabaseHooks.shell.showErrorCodeAlert(code);
}

// ---- The export ---------------------------------------------------------------------------

void ExportBoardEco() {
  gPlotOutputFailed = false;
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  // The header takes its time from the design's file, so a design that has no file yet is turned
  // away before anything is sorted or built.
  if (IsEmptyFileSpec(design->fileSpec)) {
    ShowErrorAlert(kEcoNotSavedMessage);
    return;
  }
  if (!BuildBoardEcoState(design)) {
    ShowErrorAlert(kEcoBuildFailedMessage);
    return;
  }
  // SaveEcoFileAs raises a failure when the file cannot be written. The frame catches it here, so
  // that the state is disposed of on every way out.
  const OSErr code = ArmFailureFrame([&] {
    int64_t modified = 0, created = 0;
    FSpGetFileTimes(&design->fileSpec, &modified, &created);
    Str255 title;
    StringToPStr(DesignTitle(design), title);
    // Moves the start of counting from 1970 to 1904: a modified of 0 becomes 2082844800. The sum
    // fits 32 unsigned bits up to a modified of 2212122495.
    SetEcoSourceHeader(&gBoardEcoState, title, uint32_t(modified + kSeconds1904To1970), kEcoSourceBoard);
    SaveEcoFileAs(design);
  });
  DisposeBoardEcoState(code);
}

void SaveEcoFileAs(DesignRecord* design) {
  FSSpec remembered{};
  RecallDialogLocation(kEcoSaveLocation, &remembered, nullptr);
  std::string name = "Untitled";
  std::string folder = remembered.folder;
  if (!IsEmptyFileSpec(design->fileSpec)) {
    name = DesignTitle(design);
    folder = design->fileSpec.folder;
  }
  // Cut at the first dot, not the last: "Amp.rev2" is offered as "Amp.ECO".
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  FileDialogRequest request;
  request.prompt = "Save PCB ECO As...";
  request.filters.push_back({"PCB ECO File", {kEcoFileType}});
  request.folder = folder;
  request.name = name + ".ECO";
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  // Leaving the dialog raises nothing, so the export ends with noErr and no alert.
  if (!reply.sfGood) return;
  RememberDialogLocation(kEcoSaveLocation, &reply.sfFile, 0);
  SetAppCursor(kWatchCursor);
  // A file that cannot be made or written is named with its cause; the
  // failure then ends the export without a second message.
  auto fail = [&](OSErr err) {
    SetAppCursor(kArrowCursor);
    ReportFileError(err, reply.sfFile, "written");
    RaiseFailure(kErrCancelled);
  };
  OSErr err = FSpCreate(&reply.sfFile, kBoardCreator, kEcoFileType, 0);
  // A file that exists already is no error here; WriteEcoFile goes on with it.
  if (err != noErr && err != kErrFileExists) fail(err);
  // The same design bit made AddDeviceToEcoState store zero keys, and here the writer is told of
  // it through the state's flags.
  if (BitTst(design->designFlags, kDesignEcoByReferenceBit)) gBoardEcoState.flags |= kEcoWriterMode;
  err = WriteEcoFile(&reply.sfFile, &gBoardEcoState);
  SetAppCursor(kArrowCursor);
  if (err != noErr) fail(err);
  // Set once only, so that exporting again does not mark an otherwise unchanged design as changed.
  if (!(design->printTrailer.flags & kDesignEcoExportedFlag)) {
    // The flag is kept with the design: it changed.
    design->printTrailer.flags |= kDesignEcoExportedFlag;
    DesignRecord* previous = gCurrentDesign;
    gCurrentDesign = design;
    MarkDesignChanged();
    gCurrentDesign = previous;
  }
}

// On cancel the result is kErrCancelled and spec is left as it was.
OSErr ChooseEcoFile(FSSpec* spec) {
  FSSpec remembered{};
  int16_t filter = 1;
  RecallDialogLocation(kEcoOpenLocation, &remembered, &filter);
  FileDialogRequest request;
  request.prompt = "Select ECO document";
  request.filters.push_back({"ECO Files", {kEcoFileType}});
  request.filters.push_back({kAllFilesDescription, {}});
  // Filters count from 1 and there are two, so a remembered 0 or 3 falls back to the first.
  request.filterIndex = filter >= 1 && filter <= 2 ? filter : 1;
  request.folder = remembered.folder;
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return kErrCancelled;
  const int16_t chosen = reply.sfFilterIndex > 0 ? reply.sfFilterIndex : request.filterIndex;
  RememberDialogLocation(kEcoOpenLocation, &reply.sfFile, chosen);
  *spec = reply.sfFile;
  return noErr;
}
