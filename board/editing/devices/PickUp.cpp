/*
 * Lets the user take a placed device in hand, carry its shadow and put it down elsewhere with its
 * texts and connections. DuplicateDevice starts a pick-up by storing a shadow copy and a
 * connection record in the design's pick state and switching to kToolPlaceDevice; the device
 * itself does not move yet. PlacePickedDevice then moves and turns the real device, puts its pin
 * ties on the pads and has the rat lines of its nets made anew. Every way out goes through
 * ReleasePickedDevice, which frees the shadow and the record. The GET commands choose the device
 * and feed it into the same path.
 */
#include "board/editing/devices/PickUp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/connectivity/RatLines.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/transform/Rotation.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"

namespace {

// Marks a device that an import left unplaced; putting it down at a new place or rotation clears
// the bit.
constexpr int kObjectImportMarkBit = 9;
constexpr int kLinkPickedBit = 4;  // both ends on pins of the picked device
constexpr int kObjectNotDeviceBit = 2;
constexpr int16_t kGetReferenceLimit = 17;

// ---- Small helpers -------------------------------------------------------------------------

DesignObject* Object(Handle h) { return HandleAs<DesignObject>(h); }

// Point holds v before h, so the vertical difference has to come first.
Point Minus(Point a, Point b) { return Point{int16_t(a.v - b.v), int16_t(a.h - b.h)}; }

int16_t ChannelRotation() {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel) return 1;
  // A code outside 1 to 6 is repaired in the channel itself, so later readers see the same value.
  // Code 1 means not turned.
  if (channel->placementRotation < 1 || channel->placementRotation > 6) channel->placementRotation = 1;
  return channel->placementRotation;
}

void SetChannelRotation(int16_t rotation) {
  if (LibraryChannel* channel = WorkingLibraryChannel()) channel->placementRotation = rotation;
}

// The object's bounds with its texts.
Rect ObjectArea(DesignRecord* design, Handle object) {
  // The margin of 11 applies to the body only; the bounds of texts carrying the device's number
  // are then joined as they are.
  Rect area = OutsetRect(Object(object)->bounds, 11);
  const int16_t number = Object(object)->number;
  for (TextRecord* t = design->textListHead; t; t = t->next)
    if (t->stored.objectIndex == number) UnionRect(&area, &t->stored.bounds, &area);
  return area;
}

void FocusMain(DesignRecord* design) {
  auto* window = static_cast<WindowRef>(design->window);
  if (!window || !IsValidWindow(window)) return;
  SetWindowPane(window, kMainPane);
  SetPortWindowPort(window);
}

// Ends the tool of the design window: a pick-up is released first.
void EndToolMode(DesignRecord* design) {
  FocusMain(design);
  // The tool mode tells whether a device is in hand, so this test must come before the mode is
  // reset below.
  if (ToolMode(design) == kToolPlaceDevice) ReleasePickedDevice(design);
  ToolElementKind(design) = kNoElementKind;
  ToolMode(design) = kToolSelect;
}

// ---- The connection record -------------------------------------------------------------------

// The links of the net that end on the tie, each turned so that it starts
// there; bit 4 marks a link whose two ends are pins of the device.
Handle CollectPinLinks(NetRecord* net, int32_t tie, Handle object, int16_t* count) {
  *count = 0;
  // An empty handle means a pin without links, while 0 means that memory ran out; the caller
  // relies on the difference.
  Handle list = NewHandle(0);
  if (!list) return 0;
  int32_t l = 0;
  void* p = nullptr;
  while (net->links && NextUsedElement(net->links, &l, &p)) {
    auto* link = static_cast<LinkRecord*>(p);
    if (int32_t(link->startTie) != tie && int32_t(link->endTie) != tie) continue;
    // The link is turned in the net itself, so later code can treat its start as the pin's end.
    if (int32_t(link->startTie) != tie) ReverseLink(link);
    // An end tie of 0 is a free end and cannot lie on a pin.
    const TieRecord* other = link->endTie ? GetNetTie(int32_t(link->endTie), net) : nullptr;
    const bool inside = other && other->kind == kTiePin && Handle(other->object) == object;
    BitPut(link->flags, kLinkPickedBit, inside);
    // The list holds link indexes rather than pointers, so it can be kept during the whole pick-up
    // and resolved again when the device is put down.
    const int32_t index = l;
    // When the list cannot grow it is given up entirely, so the caller never gets a shortened
    // list.
    if (SetHandleSize(list, (*count + 1) * int32_t(sizeof(int32_t))) != noErr) {
      DisposeHandle(list);
      *count = 0;
      return 0;
    }
    std::memcpy(reinterpret_cast<uint8_t*>(HandleData(list)) + *count * sizeof(int32_t), &index, sizeof index);
    ++*count;
  }
  return list;
}

// The points of the net's pin ties other than the pin's own.
Handle OtherPinPoints(NetRecord* net, int32_t ownTie, int16_t* count) {
  *count = 0;
  // The pin count sets the size of the block and also limits the loop. At least one point is
  // reserved, so a net without pins still yields a handle.
  const int32_t pins = CountNetPins(net);
  Handle points = NewHandle(std::max<int32_t>(pins, 1) * int32_t(sizeof(Point)));
  if (!points) return 0;
  int32_t t = 0;
  void* p = nullptr;
  while (net->ties && NextUsedElement(net->ties, &t, &p)) {
    auto* tie = static_cast<TieRecord*>(p);
    if (tie->kind != kTiePin || t == ownTie || *count >= pins) continue;
    reinterpret_cast<Point*>(HandleData(points))[*count] = tie->point;
    ++*count;
  }
  return points;
}

// ---- The shadow copy ---------------------------------------------------------------------------

Handle CopyShadowObject(Handle object) {
  Handle copy = NewHandle(sizeof(DesignObject));
  if (!copy) return 0;
  DesignObject* o = Object(copy);
  std::memcpy(o, Object(object), sizeof(DesignObject));
  // The copied structure still names the original's neighbour and elements. Clearing both at once
  // keeps the copy out of the design's list.
  o->next = 0;
  o->elements = 0;
  Handle elements = Object(object)->elements;
  if (elements) {
    const Size size = GetHandleSize(elements);
    Handle own = NewHandle(size);
    if (!own) {
      DisposeHandle(copy);
      return 0;
    }
    std::memcpy(HandleData(own), HandleData(elements), size_t(size));
    // The elements are duplicated as well, because DuplicateDevice shifts and turns the shadow,
    // which must not touch the real device.
    Object(copy)->elements = own;
  }
  return copy;
}

void DisposeShadowObject(Handle copy) {
  // A null handle is accepted, so releasing twice does no harm. The elements go first, since they
  // are reached through the copy.
  if (!copy) return;
  if (Object(copy)->elements) DisposeHandle(Object(copy)->elements);
  DisposeHandle(copy);
}

// ---- Putting the device down -------------------------------------------------------------------

// The pin ties go to their pads and the traces that ended on them get the work
// mark, to be thrown away with the net's rat lines; the layer for the net's
// new rat lines is left in each entry's first field.
void RestoreDeviceConnections(DesignRecord* design, Handle record, Handle object, Rect* area) {
  const int16_t n = ConnectionCount(record);
  PinConnection* entries = ConnectionEntries(record);
  for (int16_t i = 0; entries && i < n; ++i) {
    PinConnection& e = entries[i];
    NetRecord* net = e.net ? GetDesignNet(e.net) : nullptr;
    TieRecord* tie = net && e.tie ? GetNetTie(e.tie, net) : nullptr;
    // The pad is looked up while e.pin still holds the element number; the end of this pass
    // replaces it with a layer.
    const DesignElement* pad = ObjectElement(object, e.pin);
    // A pin without traces takes the design's rat-line layer for its net's
    // new rat lines (its element number is no layer).
    int16_t layer = gRatsNestLayer;
    if (tie && pad && !SamePoint(tie->point, pad->point)) {
      // The old tie point has no extent, so it is widened by 30 on each side to give an area worth
      // redrawing.
      const Rect was = OutsetRect(Rect{tie->point.v, tie->point.h, tie->point.v, tie->point.h}, 30);
      UnionRect(area, &was, area);
      tie->point = pad->point;
    }
    for (int16_t k = 0; net && e.links && k < e.linkCount; ++k) {
      int32_t index = 0;
      std::memcpy(&index, reinterpret_cast<uint8_t*>(HandleData(e.links)) + k * sizeof(int32_t), sizeof index);
      LinkRecord* link = GetNetLink(index, net);
      // Indexes that no longer name a link of the net are skipped.
      if (!link) continue;
      UnionRect(area, &link->bounds, area);
      SetLinkWorkMark(link, true);
      // A link between two pins of the device is in both pins' lists but starts at only one of
      // them, so the start follows the tie only where the two match.
      if (tie && int32_t(link->startTie) == e.tie) link->startPoint = tie->point;
      ComputeLinkBounds(link);
      // The last link found decides the layer. A pin whose links end on layers 1 and then 2 leaves
      // 2.
      layer = link->end.layer;
    }
    // From here on the entry holds a layer, so this function may run only once for a record, and
    // ReconnectPickedNets must come after it.
    e.pin = layer;
  }
  (void)design;
}

void ReconnectPickedNets(DesignRecord* design, Handle record) {
  const int16_t n = ConnectionCount(record);
  PinConnection* entries = ConnectionEntries(record);
  for (int16_t i = 0; entries && i < n; ++i) {
    const PinConnection e = entries[i];
    if (!e.net || !e.tie || !GetDesignNet(e.net)) continue;
    Rect before = GetDesignNet(e.net)->bounds;
    // The area is taken before the rat lines are rebuilt, because the net's bounds are different
    // afterwards.
    InvalidateDesignArea(design, before);
    // The layer left by RestoreDeviceConnections is forced into 1 to 32, so a 0 becomes layer 1.
    ReconnectRatLines(design->netStore, e.net, std::clamp<int16_t>(e.pin, 1, 32));
    // The net is fetched again after the rebuild instead of being kept across it.
    if (NetRecord* net = GetDesignNet(e.net)) {
      ComputeNetBoundsOf(net);
      InvalidateDesignArea(design, net->bounds);
      HighlightNet(design->netStore, e.net, false);
    }
  }
}

// Moves the device and the texts that belong to it by the offset.
void OffsetDevice(DesignRecord* design, Handle object, Point offset, Rect* area) {
  // Both areas begin empty, so only what the device and its texts cover before and after the shift
  // is added to the caller's area.
  Rect before = kEmptyBounds, after = kEmptyBounds;
  OffsetObjectElements(offset, object, design->textListHead, &before, &after);
  UnionRect(area, &before, area);
  UnionRect(area, &after, area);
}

}  // namespace

// ---- Saved connections ---------------------------------------------------------------------------

Handle CopyDeviceData(Handle object) {
  // Returns 0 only for an unusable device or when the record itself cannot be made. A device
  // without pins, or one whose entries find no memory, still gives a record, just without entries.
  if (!IsValidHandle(object) || !Object(object)->elements) return 0;
  Handle record = NewHandleClear(sizeof(DeviceConnections));
  if (!record) return 0;
  auto* r = HandleAs<DeviceConnections>(record);
  r->object = object;
  r->used = 1;
  const int16_t count = Object(object)->elementCount;
  int16_t pins = 0;
  // A first pass counts the layered elements, so that the entries can be allocated in one block.
  for (int16_t k = 1; k <= count; ++k)
    if (const DesignElement* e = ObjectElement(object, k); e && IsElementLayered(e->kind)) ++pins;
  if (pins == 0) return record;
  Handle entries = NewHandleClear(pins * int32_t(sizeof(PinConnection)));
  if (!entries) return record;
  HandleAs<DeviceConnections>(record)->entries = entries;
  int16_t filled = 0;
  for (int16_t k = 1; k <= count && filled < pins; ++k) {
    const DesignElement* pad = ObjectElement(object, k);
    if (!pad || !IsElementLayered(pad->kind)) continue;
    PinConnection entry{};
    entry.pin = k;
    entry.position = pad->point;
    entry.nearest = kNoPickPoint;
    NetRecord* net = nullptr;
    if (GetElementTie(object, k, &net) && net) {
      // The pad is fetched anew after the tie lookup before its point and tie are read.
      pad = ObjectElement(object, k);
      // The tie is searched for by position and pin first; the index stored in the pad serves only
      // when that finds nothing.
      int32_t tie = FindPinTie(pad->point, k, object, net);
      if (tie <= 0) tie = pad->tie;
      entry.net = pad->net;
      entry.tie = tie;
      entry.links = CollectPinLinks(net, tie, object, &entry.linkCount);
      if (!entry.links) {
        ShowErrorAlert(std::string_view("You are running low on memory!"));
        // The pin is left out and filled does not advance, so the entries stay without gaps and
        // pinCount may be lower than the pins counted.
        continue;
      }
    }
    reinterpret_cast<PinConnection*>(HandleData(entries))[filled++] = entry;
  }
  HandleAs<DeviceConnections>(record)->pinCount = filled;
  // The other pins of each pin's net.
  for (int16_t i = 0; i < filled; ++i) {
    PinConnection& e = reinterpret_cast<PinConnection*>(HandleData(entries))[i];
    NetRecord* net = e.net ? GetDesignNet(e.net) : nullptr;
    if (!net) continue;
    int16_t others = 0;
    Handle points = OtherPinPoints(net, e.tie, &others);
    // OtherPinPoints allocates memory, which can move handle blocks, so the entry's address is
    // taken again before it is written.
    PinConnection& again = reinterpret_cast<PinConnection*>(HandleData(entries))[i];
    // When memory is short the entries already done keep their points, and the remaining ones stay
    // with none.
    if (!points) break;
    again.others = points;
    again.otherCount = others;
  }
  FindNearestNetPins(record);
  return record;
}

void DisposeDeviceConnections(Handle record) {
  if (!record) return;
  const int16_t n = ConnectionCount(record);
  PinConnection* e = ConnectionEntries(record);
  for (int16_t i = 0; e && i < n; ++i) {
    // Each entry owns its two lists, so they have to be freed before the block that holds the
    // entries.
    if (e[i].links) DisposeHandle(e[i].links);
    if (e[i].others) DisposeHandle(e[i].others);
  }
  if (Handle entries = HandleAs<DeviceConnections>(record)->entries) DisposeHandle(entries);
  DisposeHandle(record);
}

void RotateDeviceConnections(Handle record, int16_t rotation, Point centre) {
  if (!record || rotation == 0) return;
  const int16_t n = ConnectionCount(record);
  PinConnection* e = ConnectionEntries(record);
  // Only pins that belong to a net are turned; the positions of the others stay as they were
  // copied.
  for (int16_t i = 0; e && i < n; ++i)
    if (e[i].net) RotatePointByStep(&e[i].position, rotation, centre, 0.0);
}

// ---- The pick-up ------------------------------------------------------------------------------

void ErasePickShadow(DesignRecord* design) {
  if (!design) return;
  // The rats are erased only if they were drawn, which gCrossHairShown records; the flag is
  // cleared last.
  if (gCrossHairShown && ToolMode(design) == kToolPlaceDevice) {
    FocusMain(design);
    EraseRatsOfShadow(design);
  }
  EraseCursorCrossHair(design);
  gCrossHairShown = 0;
}

// Frees what the pick-up owns and forgets the device, which stays in the design. The fields are
// zeroed after disposal, so a second call finds nothing to free, and callers such as
// DynamicPlaceCommand depend on that.
void ReleasePickedDevice(DesignRecord* design) {
  if (!design) return;
  DesignPickState* pick = PickState(design);
  DisposeShadowObject(pick->pickShadow);
  DisposeDeviceConnections(pick->pickConnections);
  pick->pickShadow = 0;
  pick->pickConnections = 0;
  pick->pickedObject = 0;
  DisposePlacementShadow();
  RequestPlacementShadow();
  // Any stored placement point belongs to the pick-up that is ending and must not be used by the
  // next one.
  gPlacementPoint = kNoPlacementPoint;
  ToolMode(design) = kToolSelect;
  NetState(design)->currentNet = 0;
  NetState(design)->currentLink = 0;
}

// Begins a pick-up from a device in the design. If the device is invalid or its shadow cannot be
// made, the tool goes back to selecting; a missing connection record does not stop the pick-up.
void DuplicateDevice(Handle object) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  if (!IsValidHandle(object)) {
    ToolMode(design) = kToolSelect;
    return;
  }
  Handle copy = CopyShadowObject(object);
  if (!copy) {
    ToolMode(design) = kToolSelect;
    return;
  }
  const Point anchor = Object(object)->datum;
  Handle record = CopyDeviceData(object);
  if (record) HandleAs<DeviceConnections>(record)->point = anchor;
  // The copy's datum goes to the origin, where the shadow is drawn from.
  const Point toOrigin{int16_t(-anchor.v), int16_t(-anchor.h)};
  OffsetObjectElements(toOrigin, copy, nullptr, nullptr, nullptr);
  const int16_t rotation = ChannelRotation();
  // The shadow and the recorded pin positions are turned about the same origin, so they keep
  // matching. With code 1 neither needs a turn.
  if (rotation != 1) {
    RotateObject(copy, rotation, Point{0, 0}, 0.0);
    if (record) {
      MoveDeviceConnections(Point{0, 0}, record);
      RotateDeviceConnections(record, rotation, Point{0, 0});
    }
  }
  DesignPickState* pick = PickState(design);
  pick->pickAnchor = anchor;
  pick->pickedObject = object;
  pick->pickShadow = copy;
  pick->pickConnections = record;
  DisposePlacementShadow();
  RequestPlacementShadow();
  gCrossHairShown = 0;
  gPlacementPoint = kNoPlacementPoint;
  // The mode changes only after the pick state is filled, since other code takes this mode to mean
  // that a device is in hand.
  ToolMode(design) = kToolPlaceDevice;
}

void RestartPickUp(DesignRecord* design) {
  if (!design) return;
  // The handle is saved first because the release clears it. DuplicateDevice then builds a new
  // shadow with the channel's present rotation.
  Handle device = PickState(design)->pickedObject;
  ErasePickShadow(design);
  ReleasePickedDevice(design);
  if (gLibraryChannelIndex != kChannelInternal) gBoardEditingHooks.switchLibraryChannel(kChannelInternal);
  if (IsValidHandle(device)) DuplicateDevice(device);
}

void PlacePickedDevice(DesignRecord* design, Point where) {
  if (!design) return;
  gCurrentDesign = design;
  DesignPickState* pick = PickState(design);
  Handle object = pick->pickedObject;
  // If the device has gone or there is no shadow, the pick-up ends without moving anything.
  if (!IsValidHandle(object) || !pick->pickShadow) {
    ReleasePickedDevice(design);
    return;
  }
  FocusMain(design);
  // The shadow stands where the click is before the device goes there.
  TrackToolCursor(design, where, false);
  ErasePickShadow(design);
  // The target is the point left by the tracking call, not the raw click, and it must be read
  // before the release resets it.
  const Point point = gPlacementPoint;
  if (SamePoint(point, kNoPlacementPoint)) return;  // outside the design area: still in the hand
  const int16_t rotation = ChannelRotation();
  const Point anchor = pick->pickAnchor;
  Handle record = pick->pickConnections;
  // A device set down on its old datum without a turn skips the move, so its connections are not
  // rebuilt.
  const bool moves = !SamePoint(point, anchor) || rotation != 1;
  if (moves) {
    Rect area = ObjectArea(design, object);
    InvalidateDesignArea(design, area);
    BitClr(Object(object)->flags, kObjectImportMarkBit);
    // Without a turn the device goes straight to the point: anchor 100, 200 and point 300, 500
    // give an offset of 200, 300. With one it is first moved by -100, -200 to the origin, turned
    // there, and then moved by 300, 500.
    const Point target = rotation == 1 ? point : Point{0, 0};
    OffsetDevice(design, object, Minus(target, anchor), &area);
    if (rotation != 1) {
      // The device's texts are separate records tied to it by this number, so they have to be
      // turned one by one.
      const int16_t number = Object(object)->number;
      RotateObject(object, rotation, Point{0, 0}, 0.0);
      for (TextRecord* t = design->textListHead; t; t = t->next)
        if (t->stored.objectIndex == number) RotateTextRecord(t, rotation, Point{0, 0}, 0.0);
      OffsetDevice(design, object, point, &area);
    }
    Rect nets = kEmptyBounds;
    // The pads must already be in their final place here, because the ties take over their points;
    // the rat lines are rebuilt only after that.
    RestoreDeviceConnections(design, record, object, &nets);
    InvalidateDesignArea(design, nets);
    ReconnectPickedNets(design, record);
    InvalidateDesignArea(design, ObjectArea(design, object));
  }
  // The record was needed up to this point and is freed here.
  ReleasePickedDevice(design);
  MarkDesignChanged();
  EndToolMode(design);
}

// ---- GET -----------------------------------------------------------------------------------------

Handle GetDeviceByReference(DesignRecord* design) {
  if (!design) return 0;
  DesignPickState* pick = PickState(design);
  Str255 answer;
  std::memcpy(answer, pick->lastGetReference, size_t(pick->lastGetReference[0]) + 1);
  // The length byte is cut to 17 so that the dialog does not start with more than it accepts.
  if (answer[0] > kGetReferenceLimit) answer[0] = kGetReferenceLimit;
  if (!AskFootprintName("GET Device", answer, kGetReferenceLimit, "GET")) return 0;
  UpperCaseName(answer);
  // The answer is remembered before the search, so a designator that was not found is offered
  // again next time.
  std::memcpy(pick->lastGetReference, answer, size_t(answer[0]) + 1);
  if (answer[0] == 0) return 0;
  Handle device = FindDeviceByReference(answer);
  if (!device) ToolMode(design) = kToolSelect;
  return device;
}

namespace {

// Takes the device up for placement as "Get Device..." does once it is found.
void TakeUpDevice(DesignRecord* design, Handle device) {
  DesignPickState* pick = PickState(design);
  // A device of 0 is stored too, which clears the fetched and the current object before the
  // function ends.
  pick->fetchedDevice = device;
  EditState(design)->currentObject = device;
  if (!device) return;
  if (gLibraryChannelIndex != kChannelInternal) gBoardEditingHooks.switchLibraryChannel(kChannelInternal);
  // A fetched device starts unturned. This comes after the channel switch, so that it reaches the
  // channel DuplicateDevice reads.
  SetChannelRotation(1);
  if (ViewState(design)->statusBarStrip && design->statusBarWindow)
    InvalWindowPane(static_cast<WindowRef>(design->statusBarWindow), kMainPane);
  DuplicateDevice(device);
}

// A set bit 2 marks an object that is no device.
bool IsDevice(Handle h) { return IsValidHandle(h) && !BitTst(Object(h)->flags, kObjectNotDeviceBit); }

// The next device after the fetched one (or the picked one, or from the
// start); with unplacedOnly, the next one an import left unplaced.
Handle NextDevice(DesignRecord* design, bool unplacedOnly) {
  DesignPickState* pick = PickState(design);
  Handle from = IsValidHandle(pick->fetchedDevice)  ? pick->fetchedDevice
                : IsValidHandle(pick->pickedObject) ? pick->pickedObject
                                                    : 0;
  // The search begins behind the starting device, so the same one is not returned again. It stops
  // at the end of the list without wrapping round.
  Handle h = from ? Object(from)->next : design->objectListHead;
  for (; IsValidHandle(h); h = Object(h)->next) {
    if (!IsDevice(h)) continue;
    if (unplacedOnly && !BitTst(Object(h)->flags, kObjectImportMarkBit)) continue;
    return h;
  }
  return 0;
}

}  // namespace

bool DynamicPlaceCommand(int16_t windowKind, int16_t id) {
  if (id < 3721 || id > 3724) return false;
  DesignRecord* design = gCurrentDesign;
  // The four ids belong to this function even without a design, so they still count as handled.
  if (windowKind != kDesignWindowKind || !design) return true;
  gStatusRefresh = 1;
  switch (id) {
    case 3721: {
      EndToolMode(design);
      Handle device = GetDeviceByReference(design);
      // The dialog may have taken the focus from the main pane.
      FocusMain(design);
      ReleasePickedDevice(design);
      TakeUpDevice(design, device);
      break;
    }
    case 3722:
    case 3724: {
      // The next device is chosen before the release below, which clears the picked object that
      // may serve as the starting point.
      Handle device = NextDevice(design, id == 3724);
      ErasePickShadow(design);
      EndToolMode(design);
      ReleasePickedDevice(design);
      if (!device) {
        // Forgetting the fetched device makes the next request start again from the head of the
        // list.
        PickState(design)->fetchedDevice = 0;
        ShowErrorAlert(std::string_view("End of Component List."));
        break;
      }
      TakeUpDevice(design, device);
      break;
    }
    case 3723: {
      // Takes the last fetched device up again. If that one no longer exists, 0 is passed on and
      // the stored reference is cleared.
      Handle device = PickState(design)->fetchedDevice;
      ErasePickShadow(design);
      EndToolMode(design);
      ReleasePickedDevice(design);
      TakeUpDevice(design, IsValidHandle(device) ? device : 0);
      break;
    }
  }
  return true;
}

void CancelPickUp(DesignRecord* design) {
  // The shadow is erased first, while the tool mode still says that a device is in hand; the
  // release resets that mode.
  ErasePickShadow(design);
  ReleasePickedDevice(design);
}

bool PutDownClick(DesignRecord* design, const WindowMessage* message) {
  if (!design || !message || message->pane != kMainPane || ToolMode(design) != kToolPlaceDevice ||
      ViewState(design)->zoomToolActive)
    return false;
  // The click is used up even when it falls outside the design area and the device stays in hand.
  PlacePickedDevice(design, message->where);
  return true;
}
