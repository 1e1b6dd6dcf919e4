// The route import: nets, links, corners and vias of the current design from
// the records of a router results file.
//
// Every value of a record is checked before it touches the design: router
// layers outside the layer map, coordinates outside the board's range and
// pin numbers beyond a device's pads fail the record with its report, which
// stops the reading.
#include "board/routing/exchange/RouteImport.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "board/database/connectivity/AutoThermals.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/routing/exchange/RouteLayers.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/SessionLog.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"

// Holds the progress of the one import that is running. ImportRouteFile creates it and hands
// ApplyRouteRecord to RouteFileParse as the callback, which sends each record to its builder.
// MakeNet sets the current net, BeginLink the current link, AddCorner extends that link, and
// EndLink with FinishLink closes it and ties it to the pads. A net record therefore has to come
// before its connections, and a start before its corners and its end. The pointer is null outside
// an import, and ApplyRouteRecord then refuses.
RouteImportRecord* gRouteImport = nullptr;

namespace {

constexpr int16_t kDefaultLayerCode = 30;  // the rats-nest layer's type
constexpr int16_t kFirstRoutingCode = 5;
constexpr int16_t kLastRoutingCode = 20;
constexpr int32_t kReportMax = 250;

// The element index (1-based) of the pin-th router pin of the device, 0 when
// it has fewer.
int16_t FindRouterPin(Handle device, int32_t pin) {
  if (!IsValidHandle(device) || pin < 1) return 0;
  auto* o = HandleAs<DesignObject>(device);
  int32_t count = 0;
  for (int16_t k = 1; k <= o->elementCount; ++k) {
    DesignElement* e = ObjectElement(device, k);
    // Only router kinds are counted: if elements 1 and 3 are router pins and 2 is not, pin 2 gives
    // element 3.
    if (e && IsRouterElementKind(e->kind) && ++count == pin) return k;
  }
  return 0;
}

// Pad 0 covers both faults, as FindRouterPin gives 0 for an invalid device handle as well as for a
// pin number the device does not reach.
bool FindPin(const RouteParseContext* c, Handle* device, int16_t* pad) {
  *device = FindDeviceByReference(c->name1);
  *pad = FindRouterPin(*device, c->slot[1]);
  return *pad > 0;
}

// Values that pass fit 16 bits, so the casts to Point coordinates in AddCorner lose nothing.
bool InBoardRange(int32_t v) { return v >= -32767 && v <= 32767; }

bool RouterLayerKnown(int32_t layer) { return layer >= 0 && layer < kRouteLayerMapSize; }

// Router layer n stands for the n-th enabled routing layer. Layer 0, and numbers above the count
// of enabled layers, give the fallback that BuildRouteLayerMap filled in.
int16_t MappedLayer(int32_t layer) { return gRouteImport->layerMap[RouterLayerKnown(layer) ? layer : 0]; }

// Brings a width into what the 16-bit field holds: -5 becomes 0 and 40000 becomes 32767.
int16_t Width(int32_t width) { return int16_t(std::clamp(width, 0, 32767)); }

NetRecord* CurrentNet() { return GetDesignNet(gRouteImport->currentNet); }

LinkRecord* CurrentLink() {
  NetRecord* net = CurrentNet();
  return net ? GetNetLink(gRouteImport->currentLink, net) : nullptr;
}

// Gives false, so that a builder can report and fail its record in one return.
bool Report(const std::string& message) {
  ReportOrLogMessage(message);
  return false;
}

std::string PinReport(const char* what, const RouteParseContext* c) {
  return std::string(what) + UpperAscii(PStrToString(c->name1)) + " PinIndex " + std::to_string(c->slot[1]);
}

// ---- Records ------------------------------------------------------------------------------------

bool CheckLayerCount(const RouteParseContext* c) {
  if (c->slot[1] <= gRouteImport->layerCount) return true;
  ReportOrLogMessage("Quantity of input routing layers [" + std::to_string(c->slot[1]) +
                     "] is greater than those enabled [" + std::to_string(gRouteImport->layerCount) +
                     "] in Lamina. Please enable more and then restart procedure.");
  return false;
}

bool MakeNet(const RouteParseContext* c) {
  NetRecord* net = NewNet(gCurrentDesign->netStore);
  std::string name = UpperAscii(PStrToString(c->name1));
  if (!net) return Report("Problem with creating Net data records.-- " + name);
  if (name.size() > size_t(kNetNameMax)) {
    // A name that is too long is cut and reported, but the record still succeeds and the import
    // goes on.
    name.resize(kNetNameMax);
    ReportOrLogMessage(
        "A Net name has been trimmed to 17 characters to permit Net List processing to "
        "continue. Please correct Input file.");
  }
  StringToPStr(name, net->name);
  if (GeneratedNetNumber(net->name) > 0) ReserveNetNumber(net);
  gRouteImport->currentNet = int32_t(net->ownIndex);
  // A link index counts within its net, so the last net's index must not be looked up in the new
  // one.
  gRouteImport->currentLink = 0;
  return true;
}

// Starts a link at the source pin, with slot 1 as the pin number, slot 3 as the router layer and
// slot 4 as the width. Everything the file supplies is checked before a number or a record is
// taken.
bool BeginLink(const RouteParseContext* c) {
  RouteImportRecord& r = *gRouteImport;
  Handle device = 0;
  int16_t pad = 0;
  NetRecord* net = CurrentNet();
  if (!net || !RouterLayerKnown(c->slot[3]) || !FindPin(c, &device, &pad))
    return Report(PinReport("Problem with source pin data.-- ", c));
  int16_t number = TakeLinkNumber();
  LinkRecord* link = number ? InitLinkRecord(net->links) : nullptr;
  if (!link) {
    // The number was taken before the record was made, so it is given back when there is no record
    // to carry it.
    ReleaseLinkNumber(number);
    return Report(PinReport("Problem with source pin data.-- ", c));
  }
  link->reference = number;
  int16_t width = Width(gDesignDefaults ? gDesignDefaults->defaultTraceWidth : 10);
  link->start = link->end = TrackEnd{width, 1, 0};
  link->startAngle = 90;
  // Both ends start on the source pad; EndLink moves the end point to the destination.
  link->startPoint = link->endPoint = ObjectElement(device, pad)->point;
  link->start.layer = link->end.layer = MappedLayer(c->slot[3]);
  link->start.width = link->end.width = Width(c->slot[4]);
  if (c->slot[3] == 0) SetLinkWorkMark(link, true);
  // Layer and width are kept as the file gives them, and are mapped and clamped only when written
  // to a link.
  r.currentLayer = int16_t(c->slot[3]);
  r.currentWidth = c->slot[4];
  r.startDevice = device;
  r.startPad = pad;
  r.currentLink = int32_t(link->ownIndex);
  return true;
}

bool AddCorner(const RouteParseContext* c) {
  RouteImportRecord& r = *gRouteImport;
  NetRecord* net = CurrentNet();
  LinkRecord* link = CurrentLink();
  std::string failure =
      "Unable to insert segment at -- H: " + std::to_string(c->slot[1]) + " & V: " + std::to_string(c->slot[2]);
  if (!net || !link || !RouterLayerKnown(c->slot[3]) || !InBoardRange(c->slot[1]) || !InBoardRange(c->slot[2]))
    return Report(failure);
  // A corner carries the trace that arrives at it: the values given before
  // its point; the end carries those given after it, until the next corner.
  const TrackEnd arriving{Width(r.currentWidth), MappedLayer(r.currentLayer), 0};
  link->end.layer = arriving.layer;
  link->end.width = arriving.width;
  r.currentLayer = int16_t(c->slot[3]);
  r.currentWidth = c->slot[4];
  // A Point takes the vertical value first: a record with H 100 and V 200 gives Point{200, 100}.
  Point point{int16_t(c->slot[2]), int16_t(c->slot[1])};
  // The position asked for is one past the last, which appends: with two corners it is 3, and the
  // new corner is then entry 2 of the array.
  if (!SetLinkCorners(link, LinkCornerCount(link) + 1, point, true)) return Report(failure);
  // If the start gave layer 1 and width 10 and this record gives layer 2 and width 8, the corner
  // gets 1 and 10, and the link's end gets 2 and 8 below.
  LinkCorners(link)[LinkCornerCount(link) - 1].track = arriving;
  link->end.layer = MappedLayer(r.currentLayer);
  link->end.width = Width(r.currentWidth);
  // A via is wanted. A tie the net already has at the point is used before a new one is made, and
  // it gets the flag only if it is a via, so a pin's tie there stays as it is.
  if (c->slot[5] > 0) {
    int32_t tie = FindTieAtPoint(point, 0, true, 0, true, net);
    TieRecord* via = tie ? GetNetTie(tie, net) : nullptr;
    if (!via) {
      tie = NewNetTie(net, point);
      via = tie ? GetNetTie(tie, net) : nullptr;
      if (!via) return Report(failure);
      BitSet(via->viaFlags, 7);
    } else if (via->kind == kTieVia) {
      BitSet(via->viaFlags, 7);
    }
  }
  return true;
}

bool EndLink(const RouteParseContext* c) {
  RouteImportRecord& r = *gRouteImport;
  Handle device = 0;
  int16_t pad = 0;
  LinkRecord* link = CurrentLink();
  if (!link || !FindPin(c, &device, &pad)) return Report(PinReport("Problem with destination pin data.-- ", c));
  link->endAngle = 270;
  link->endPoint = ObjectElement(device, pad)->point;
  // Kept for FinishLink, which needs the device and pad of both ends to find or make their ties.
  r.endDevice = device;
  r.endPad = pad;
  ComputeLinkBounds(link);
  return true;
}

// The pin tie of the device's pad at the point, made when the net has none;
// 0 when no tie can be had.
int32_t PinTieAt(NetRecord* net, Handle device, int16_t pad, Point point) {
  int32_t tie = FindPinTie(point, pad, device, net);
  if (tie) return tie;
  TieRecord* made = InitTieRecord(net->ties);
  if (!made) return 0;
  made->kind = kTiePin;
  made->point = point;
  made->object = uint32_t(device);
  made->element = uint32_t(pad);
  tie = int32_t(made->ownIndex);
  // The pad must point back to the net and the tie that now name it. When FindPinTie finds a tie,
  // the pad is not touched.
  if (DesignElement* e = ObjectElement(device, pad)) {
    e->net = int32_t(net->ownIndex);
    e->tie = tie;
  }
  return tie;
}

bool FinishLink() {
  RouteImportRecord& r = *gRouteImport;
  NetRecord* net = CurrentNet();
  if (!net || !CurrentLink())
    return Report(
        "A processing error has occurred. Unable to complete the Import. Try Import "
        "again.");
  const char* memory =
      "A memory error has occurred. Unable to complete the Import. Try allocating more memory "
      "to the application.";
  Point startPoint = CurrentLink()->startPoint, endPoint = CurrentLink()->endPoint;
  int32_t startTie = PinTieAt(net, r.startDevice, r.startPad, startPoint);
  // No end tie is made when the start tie failed, and the report below then covers either case.
  int32_t endTie = startTie ? PinTieAt(net, r.endDevice, r.endPad, endPoint) : 0;
  // Looked up again, as making ties has added records to the net since the link was last fetched.
  LinkRecord* link = CurrentLink();
  if (!startTie || !endTie || !link) return Report(memory);
  link->startTie = uint32_t(startTie);
  link->endTie = uint32_t(endTie);
  // Each end adds its layer and one connection to its tie. A link whose two ends share a tie is
  // counted there twice.
  for (auto [tieIndex, layer] : {std::pair{startTie, link->start.layer}, std::pair{endTie, link->end.layer}}) {
    TieRecord* tie = GetNetTie(tieIndex, net);
    StoreLayerSet(tie->linkLayers, LoadLayerSet(tie->linkLayers) | LayerBit(layer));
    ++tie->connectionCount;
  }
  UpdateLinkAngles(link);
  ComputeLinkBounds(link);
  UnionRect(&net->bounds, &link->bounds, &net->bounds);

  int32_t linkIndex = r.currentLink;
  // A link that runs over several layers is split where the layer changes. The list of pieces ends
  // at the first 0 or after kMaxLayerPieces entries, and each piece is normalized, then the link
  // that linkIndex names. The index is passed by address, so the split can change it.
  if (NormalizeLink(net, linkIndex, false) == kLinkMultiLayer) {
    int32_t pieces[kMaxLayerPieces + 1] = {};
    SplitLinkAtLayerChanges(net, &linkIndex, pieces, 0);
    for (int32_t k = 0; k < kMaxLayerPieces && pieces[k] > 0; ++k) NormalizeLink(net, pieces[k], false);
    NormalizeLink(net, linkIndex, false);
  }
  r.currentLink = 0;
  return true;
}

// Always fails, so a failure record in the file ends the import as failed, even when all records
// before it went in.
bool FailureRecord(const RouteParseContext* c) {
  std::string head = "An error has occurred on line number [" + std::to_string(c->slot[1]) + "] : \r\n";
  std::string text = head + PStrToString(c->name1);
  // The limit takes in the heading with the line number, so a long text from the file loses its
  // end.
  if (text.size() > size_t(kReportMax)) text.resize(kReportMax);
  ReportOrLogMessage(text);
  return false;
}

}  // namespace

// Gives router layers 1, 2, 3 and so on to the enabled routing layers in order of their codes. If
// only codes 5, 7 and 20 are enabled, entries 1 to 3 hold their positions, layerCount is 3 and all
// other entries keep the fallback. False when no layer is enabled.
bool BuildRouteLayerMap(RouteImportRecord* import) {
  DesignRecord* g = gCurrentDesign;
  int16_t fallback = RoutingLayerPosition(g, kDefaultLayerCode);
  if (fallback == 0) fallback = 1;
  std::fill(std::begin(import->layerMap), std::end(import->layerMap), fallback);
  import->layerCount = 0;
  for (int16_t code = kFirstRoutingCode; code <= kLastRoutingCode; ++code) {
    int16_t position = RoutingLayerPosition(g, code);
    if (!RoutingLayerEnabled(g, position)) continue;
    // Entry 0 is not handed out, so one fewer than the map's size can be. The test comes before
    // the entry is written, which keeps the index inside the map.
    if (import->layerCount == kRouteLayerMapSize - 1) {
      ShowErrorAlert(
          "More than 16 Routing Layers in Lamina is not permitted!! Adjust the Routing "
          "Parameters.");
      return false;
    }
    import->layerMap[++import->layerCount] = position;
  }
  return import->layerCount > 0;
}

// Runs one record inside a failure frame, so a failure raised deep in the database ends as a plain
// false. Record codes without a case succeed and are passed over.
bool ApplyRouteRecord(int16_t code, RouteParseContext* context) {
  if (!gRouteImport || !gCurrentDesign) return false;
  bool result = false;
  int32_t err = ArmFailureFrame([&] {
    switch (code) {
      case kRouteRecordLayer:
        result = CheckLayerCount(context);
        break;
      case kRouteRecordNet:
        result = MakeNet(context);
        break;
      case kRouteRecordConnStart:
        result = BeginLink(context);
        break;
      case kRouteRecordConnPoint:
        result = AddCorner(context);
        break;
      case kRouteRecordConnEnd:
        result = EndLink(context) && FinishLink();
        // FinishLink runs only when the end pin was found; otherwise it would tie the link to the
        // end pad of an earlier connection.
        break;
      case kRouteRecordFailure:
        result = FailureRecord(context);
        break;
      default:
        result = true;
        break;
    }
  });
  return err == 0 && result;
}

bool ImportRouteFile(const FSSpec* file, const RouteImportOptions& options) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return false;
  OptimizeTextRecords(kDesignWindowKind);
  ResetReportOrLog();
  ShowStatusNote("Preparing for Router data input.");
  auto* import = new (std::nothrow) RouteImportRecord();
  if (!import) {
    ShowErrorAlert("Memory Allocation problem. Possible memory shortage.");
    HideStatusNote();
    return false;
  }
  gRouteImport = import;
  // Every routed trace takes a number: each search goes on from the last one.
  LinkNumberRun numbers;
  // The layer map is built in both modes, as it comes first in the condition; the mode only
  // decides whether the plane nets' thermals are cleared. This must precede the parse, which reads
  // the map.
  if (BuildRouteLayerMap(import) && options.mergeMode == kRouteReplaceTraces) ClearPlaneNetThermals();
  bool ok = RouteFileParse(file, gDatabaseHooks.shell.showErrorCodeAlert, 1000, ApplyRouteRecord);
  // What was made before a failure stays in the design, so a failed import
  // changes the design as well.
  MarkDesignChanged();
  if (ok) {
    // Thermals and the net check wait for a complete parse. If the thermals fail the user is told,
    // but the import still counts as done.
    if (options.autoThermals && !DoAutoThermals(true))
      ShowErrorAlert("Problem in making Auto-Thermals. Check layer labeling and/or add memory.");
    CheckAllNets();
  } else {
    WriteLogEntry("Parse Failure while importing route file.", false);
  }
  // Cleared before the delete, so the global never points to a freed record.
  gRouteImport = nullptr;
  delete import;
  HideStatusNote();
  ResetReportOrLog();
  return ok;
}
