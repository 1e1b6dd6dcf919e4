#include "schematic/editor/editing/NetMaintenance.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/draw/Geometry.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/routing/WireRouter.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/editing/EditingInternal.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetWindows.h"

namespace {

Point TransformPoint(Point p, Point o, int16_t code) {
  if (code == 0) return Point{int16_t(p.v + o.v), int16_t(p.h + o.h)};
  return RotatePointAbout(p, o, code);
}

Rect Grown(Rect r, int16_t by) {
  InsetRect(&r, int16_t(-by), int16_t(-by));
  return r;
}

// The rectangle of two points.
Rect Span(Point a, Point b) {
  return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// The first stretch of the wire from its start, or from its end.
Rect StartExtent(const SheetWire* w) { return Span(w->start, w->vertexCount ? WireVertices(w)[0] : w->end); }
Rect EndExtent(const SheetWire* w) {
  return Span(w->end, w->vertexCount ? WireVertices(w)[w->vertexCount - 1] : w->start);
}

bool AutoRerouting() { return gSchematicPrefs && (gSchematicPrefs->drawingOptions & kAutoReroute); }

bool ComponentSelected(const SheetComponent* c) { return c && (c->stored.componentFlags[0] & kComponentSelected); }

bool NodeMoves(const SheetNetNode* node) {
  return IsPinNode(node) ? ComponentSelected(node->component) : (node->stored.flags[0] & kNodeSelected) != 0;
}

// The segment of the bus with that number (0-based index), or -1.
int32_t SegmentIndexOf(Handle bus, int16_t number) {
  for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n)
    if (SegmentsOf(bus)[n].number == number) return n;
  return -1;
}

// An open end resting on a selected segment of a selected bus moves with it.
bool BusEndMoves(const SheetNet* net, const SheetWire* w) {
  if (!net->bus || net->bus == kBusNotOnSheet) return false;
  Handle bus = net->bus;
  if (!(BusOf(bus)->flags[0] & kSegmentSelected)) return false;
  const int32_t n = SegmentIndexOf(bus, w->busSegment);
  return n >= 0 && (SegmentsOf(bus)[n].flags[0] & kSegmentSelected);
}

// One end of the wire at a moving node: the end moves; the wire moves whole
// once both ends have (or the other end is open and goes along).
void MoveWireEnd(SheetNet* net, SheetWire* w, bool atStart, Point o, int16_t code, Rect* dirty, Handle wholeSet) {
  UniteChanged(dirty, atStart ? StartExtent(w) : EndExtent(w));
  Point& end = atStart ? w->start : w->end;
  Point& other = atStart ? w->end : w->start;
  SheetNetNode* otherNode = atStart ? w->endNode : w->startNode;
  end = TransformPoint(end, o, code);
  bool whole = false;
  if (!otherNode) {
    const bool onBus = (w->flags[0] & kWireBusEnd) != 0;
    if (!onBus || BusEndMoves(net, w)) {
      other = TransformPoint(other, o, code);
      whole = true;
    }
  } else if (!(w->flags[0] & kWireEndMoved)) {
    w->flags[0] |= kWireEndMoved;
    UniteChanged(dirty, atStart ? EndExtent(w) : StartExtent(w));
  } else {
    whole = true;
  }
  if (!whole) return;
  w->flags[0] |= kWireMovedWhole;
  UniteChanged(dirty, w->bounds);
  Point* v = WireVertices(w);
  for (int32_t i = 0; i < w->vertexCount; ++i) v[i] = TransformPoint(v[i], o, code);
  ReserveNumber(wholeSet, w->number, kMaxSixteenBitNumber);
}

// The member wires of the bus resting on the segment of that number.
std::vector<SheetWire*> SegmentWires(Handle bus, int16_t number) {
  std::vector<SheetWire*> wires;
  for (int32_t m = 0; m < BusOf(bus)->memberCount; ++m)
    for (SheetWire* w : SheetNetWires(MembersOf(bus)[m]))
      if ((w->flags[0] & kWireBusEnd) && w->busSegment == number) wires.push_back(w);
  return wires;
}

bool IsVerticalBar(const Rect& r) { return r.bottom - r.top > r.right - r.left; }

// The bar, vertical or horizontal, over the ends of the wires (at least one).
Rect BarOverWireEnds(const std::vector<SheetWire*>& wires, bool vertical) {
  Rect r{wires.front()->end.v, wires.front()->end.h, wires.front()->end.v, wires.front()->end.h};
  for (const SheetWire* w : wires) {
    r.top = std::min(r.top, w->end.v);
    r.left = std::min(r.left, w->end.h);
    r.bottom = std::max(r.bottom, w->end.v);
    r.right = std::max(r.right, w->end.h);
  }
  if (vertical) {
    r.right = int16_t(r.left + 2);
    r.bottom = int16_t(r.bottom + 1);
  } else {
    r.bottom = int16_t(r.top + 2);
    r.right = int16_t(r.right + 1);
  }
  return r;
}

}  // namespace

// ---- Moving ------------------------------------------------------------------------------

Handle NewWireNumberScratch() {
  Handle set = NewNumberSet();
  // Grown at once to hold every wire number, so marking one never fails later.
  if (set && !ReserveNumber(set, kMaxSixteenBitNumber, kMaxSixteenBitNumber)) {
    DisposeHandle(set);
    return 0;
  }
  if (set) ReleaseNumber(set, kMaxSixteenBitNumber);
  return set;
}

bool MoveSelectedNetParts(SheetRecord* sheet, Point o, int16_t code, Rect* dirty, Handle wholeSet) {
  CurrentSheetFor current(sheet);
  const bool rerouting = AutoRerouting();
  bool moved = false;
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    bool any = false;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (!NodeMoves(node)) {
        node->stored.flags[0] &= uint8_t(~kNodeMoved);
        continue;
      }
      any = true;
      node->stored.flags[0] |= kNodeMoved;
      int32_t wires = 0;
      for (SheetWire* w : node->wireSlots) {
        if (!w) continue;
        ++wires;
        moved = true;
        if (w->startNode == node) MoveWireEnd(net, w, true, o, code, dirty, wholeSet);
        if (w->endNode == node) MoveWireEnd(net, w, false, o, code, dirty, wholeSet);
      }
      node->stored.position = TransformPoint(node->stored.position, o, code);
      if (wires > 1) {
        const Point p = node->stored.position;
        UniteChanged(dirty, Grown(Rect{p.v, p.h, p.v, p.h}, 4));
      }
    }
    if (!any) continue;
    ForEachSheetNetWire(net, [&](SheetWire* w) {
      const bool whole = (w->flags[0] & kWireMovedWhole) != 0;
      const bool stretched = (w->flags[0] & kWireEndMoved) != 0;
      w->flags[0] &= uint8_t(~kWireEndMoved);
      if (!whole && !stretched) return;
      if (whole && !rerouting) {
        InvalSheetWire(w);
      }
      GetSheetWireBounds(w);
      UniteChanged(dirty, w->bounds);
    });
    GetSheetNetBounds(net);
  }
  MoveLabelsOfSet(sheet, o, code, wholeSet, kTextNetLabel, dirty);
  return moved;
}

bool NewBusNumberScratch(SheetRecord* sheet, std::vector<Handle>* sets) {
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    if (!(BusOf(bus)->flags[0] & kSegmentSelected)) continue;
    Handle set = NewWireNumberScratch();
    if (!set) {
      DisposeBusNumberScratch(sets);
      return false;
    }
    sets->push_back(set);
  }
  return true;
}

void DisposeBusNumberScratch(std::vector<Handle>* sets) {
  for (Handle set : *sets) DisposeHandle(set);
  sets->clear();
}

void TransformSelectedBusSegments(SheetRecord* sheet, Point o, int16_t code, std::vector<Handle>* sets, Rect* dirty) {
  CurrentSheetFor current(sheet);
  const bool apply = sets != nullptr;
  size_t next = 0;
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    if (!(BusOf(bus)->flags[0] & kSegmentSelected)) continue;
    // Each selected bus has its set, made before anything moved.
    Handle noted = apply && next < sets->size() ? (*sets)[next++] : 0;
    if (apply && !noted) continue;
    const int32_t count = BusOf(bus)->segmentCount;
    for (int32_t n = 0; n < count; ++n) {
      BusSegment s = SegmentsOf(bus)[n];
      if (!(s.flags[0] & kSegmentSelected)) continue;
      UniteChanged(dirty, Grown(s.rect, 2));
      if (!apply) break;
      Rect moved;
      if (code == 0) {
        moved = s.rect;
        OffsetRect(&moved, o.h, o.v);
      } else if (s.flags[0] & kSegmentDiagonal) {
        Point a = RotatePointAbout(Point{s.rect.top, s.rect.left}, o, code);
        Point b = RotatePointAbout(Point{s.rect.bottom, s.rect.right}, o, code);
        moved = Rect{a.v, a.h, b.v, b.h};
      } else {
        moved = TransformSymbolRect(s.rect, o, code, 2);
      }
      std::vector<SheetWire*> wires = SegmentWires(bus, s.number);
      const bool someStay =
          std::any_of(wires.begin(), wires.end(), [](const SheetWire* w) { return !(w->flags[0] & kWireMovedWhole); });
      Rect final;
      if (someStay) {
        // The segment stays for the wires that stay; the moved part is a new one.
        SegmentsOf(bus)[n].flags[0] &= uint8_t(~kSegmentSelected);
        const int16_t number = int16_t(TakeLowestNumber(sheet->busSegmentNumberSet, kMaxSixteenBitNumber));
        if (!number) {
          ReportSchematicError(kErrNoMemory);
          continue;
        }
        RenumberBusSegmentInWires(bus, s.number, number, true);
        std::vector<SheetWire*> going = SegmentWires(bus, number);
        if (going.empty()) {
          final = moved;
        } else {
          const bool vertical = IsVerticalBar(moved);
          final = BarOverWireEnds(going, vertical);
          if (going.size() == 1 && !(s.flags[0] & kSegmentDiagonal)) {
            if (vertical)
              final.top = int16_t(final.top - 9), final.bottom = int16_t(final.bottom + 9);
            else
              final.left = int16_t(final.left - 9), final.right = int16_t(final.right + 9);
          }
        }
        BusSegment added{};
        added.rect = final;
        added.flags[0] = uint8_t(uint8_t(kSegmentSelected) | uint8_t(kSegmentMoved) | (s.flags[0] & kSegmentDiagonal));
        added.number = number;
        if (!AddBusSegment(bus, added)) {
          RenumberBusSegmentInWires(bus, number, s.number, false);
          ReleaseNumber(sheet->busSegmentNumberSet, number);
          SegmentsOf(bus)[n].flags[0] |= kSegmentSelected;
          ReportSchematicError(kErrNoMemory);
          continue;
        }
        // The current segment (its 1-based place) follows the part that moved, added last.
        if (sheet->currentBus == bus && sheet->currentSegment == n + 1)
          sheet->currentSegment = BusOf(bus)->segmentCount;
        ReserveNumber(noted, number, kMaxSixteenBitNumber);
      } else {
        ReserveNumber(noted, s.number, kMaxSixteenBitNumber);
        final = moved;
        if (!wires.empty() && !(s.flags[0] & kSegmentDiagonal))
          UniteChanged(&final, BarOverWireEnds(wires, IsVerticalBar(moved)));
        SegmentsOf(bus)[n].rect = final;
        SegmentsOf(bus)[n].flags[0] |= kSegmentMoved;
      }
      UniteChanged(dirty, Grown(final, 2));
    }
    if (!apply) continue;
    MoveLabelsOfSet(sheet, o, code, noted, kTextBusLabel, dirty);
    MergeOverlappingBusSegments(bus, false, dirty);
  }
  if (apply) DisposeBusNumberScratch(sets);
}

void MoveLabelsOfSet(SheetRecord* sheet, Point o, int16_t code, Handle set, int16_t kind, Rect* dirty) {
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (t->stored.textKind != kind || !NumberInUse(set, t->stored.ownerNumber)) continue;
    if (TextFlagsWord(t) & kTextFlagSelected) continue;  // moved with the selection already
    UniteChanged(dirty, t->stored.bounds);
    if (code == 0)
      OffsetRect(&t->stored.bounds, o.h, o.v);
    else
      TransformSheetText(t, o, code);
    UniteChanged(dirty, t->stored.bounds);
  }
}

namespace {

// What a move and a transform share after the components and texts: the
// wiring, the buses, the anchors, the rerouting and the redraw.
void FollowWithWiring(SheetRecord* sheet, Point o, int16_t code, Rect* dirty, Handle wholeSet,
                      std::vector<Handle>* busSets, const MoveLook* look) {
  const bool wireEndMoved = MoveSelectedNetParts(sheet, o, code, dirty, wholeSet);
  DisposeHandle(wholeSet);
  TransformSelectedBusSegments(sheet, o, code, busSets, dirty);
  if (sheet->currentBus) {
    const int32_t n = sheet->currentSegment - 1;
    if (n >= 0 && n < BusOf(sheet->currentBus)->segmentCount) {
      const Rect& r = SegmentsOf(sheet->currentBus)[n].rect;
      sheet->anchorStart = Point{r.top, r.left};
      sheet->anchorEnd = Point{r.bottom, r.right};
    }
  }
  if (wireEndMoved) {
    if (AutoRerouting())
      RerouteSheetWires(sheet, look);
    else
      ClearWireFlags(sheet->firstNet, kWireMovedWhole, true);
  }
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) SegmentsOf(bus)[n].flags[0] &= uint8_t(~kSegmentMoved);
  if (dirty->left <= dirty->right) InvalSheetArea(sheet, Grown(*dirty, 3));
  MarkSheetModified(sheet, false, false);
}

// The ids of the components a move or transform carries: every text of the
// sheet asks whether its owner is among them, so they are marks by id, not a
// list searched per text.
class MovedIds {
 public:
  void insert(int16_t id) { bits_[uint16_t(id) >> 6] |= uint64_t(1) << (uint16_t(id) & 63); }
  bool count(int16_t id) const { return (bits_[uint16_t(id) >> 6] >> (uint16_t(id) & 63)) & 1; }

 private:
  std::vector<uint64_t> bits_ = std::vector<uint64_t>(1024);  // one bit for each of the 65,536 ids
};

bool TextMoves(const SheetText* t, const MovedIds& movedIds) {
  if (TextFlagsWord(t) & kTextFlagSelected) return true;
  if (t->stored.ownerId == 0 || t->stored.textKind == kTextNetLabel || t->stored.textKind == kTextBusLabel)
    return false;
  return movedIds.count(t->stored.ownerId);
}

void SetTextMoved(SheetText* t) {
  const uint16_t f = TextFlagsWord(t);
  SetTextFlagsWord(t, (f & kTextFlagSelected) ? uint16_t(f | kTextFlagMoved) : uint16_t(f & ~kTextFlagMoved));
}

void SetComponentMoved(SheetComponent* c) {
  if (c->stored.componentFlags[0] & kComponentSelected)
    c->stored.componentFlags[1] |= kComponentMoved;
  else
    c->stored.componentFlags[1] &= uint8_t(~kComponentMoved);
}

}  // namespace

void MoveSheetSelection(SheetRecord* sheet, int16_t dh, int16_t dv, const SelectionLook* look) {
  if (!sheet || (dh == 0 && dv == 0)) return;
  CurrentSheetFor current(sheet);
  // The wiring's and the buses' scratch is made before anything moves:
  // without it nothing does.
  Handle wholeSet = NewWireNumberScratch();
  std::vector<Handle> busSets;
  if (!wholeSet || !NewBusNumberScratch(sheet, &busSets)) {
    DisposeHandle(wholeSet);
    ReportSchematicError(kErrNoMemory);
    return;
  }
  Rect dirty = kEmptySheetRect;
  MovedIds movedIds;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    if (!(c->stored.componentFlags[0] & kComponentSelected)) continue;
    movedIds.insert(c->stored.componentId);
    UniteChanged(&dirty, ComponentExtent(c));
    OffsetSheetComponent(c, Point{dv, dh});
    UniteChanged(&dirty, ComponentExtent(c));
    SetComponentMoved(c);
  }
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (!TextMoves(t, movedIds)) continue;
    const bool visible = !(TextFlagsWord(t) & kTextFlagHidden);
    if (visible) UniteChanged(&dirty, t->stored.bounds);
    OffsetRect(&t->stored.bounds, dh, dv);
    if (visible) UniteChanged(&dirty, t->stored.bounds);
    SetTextMoved(t);
  }
  // The look at this very move, if one was handed over.
  const bool looked = look && look->sheet == sheet && look->code == 0 && look->o.v == dv && look->o.h == dh;
  FollowWithWiring(sheet, Point{dv, dh}, 0, &dirty, wholeSet, &busSets, looked ? &look->look : nullptr);
  if (const SheetUndoKeeping* undo = SheetUndoKeepingInUse())
    undo->set(sheet, kSheetUndoMove, Point{int16_t(-dv), int16_t(-dh)}, 0);
  if (SelectionHilite* hilite = SheetHilite(sheet)) OffsetSelectionHilite(hilite, dh, dv);
}

namespace {

// The bounds of what a move or transform carries: the selected components,
// the visible texts they own or that are selected, the selected bus segments.
Rect MeasureSelection(SheetRecord* sheet, MovedIds* movedIds) {
  Rect bounds = kEmptySheetRect;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentSelected) {
      movedIds->insert(c->stored.componentId);
      UniteChanged(&bounds, ComponentExtent(c));
    }
  for (SheetText* t = sheet->firstText; t; t = t->next)
    if (TextMoves(t, *movedIds) && !(TextFlagsWord(t) & kTextFlagHidden)) UniteChanged(&bounds, t->stored.bounds);
  TransformSelectedBusSegments(sheet, Point{}, 0, nullptr, &bounds);
  return bounds;
}

}  // namespace

void LimitSelectionOffset(SheetRecord* sheet, int16_t* dh, int16_t* dv) {
  if (!sheet) return;
  MovedIds ids;
  const Rect b = MeasureSelection(sheet, &ids);
  if (b.left > b.right) return;
  *dh = int16_t(std::clamp<int32_t>(*dh, std::min<int32_t>(0, kDrawingArea.left - b.left),
                                    std::max<int32_t>(0, kDrawingArea.right - b.right)));
  *dv = int16_t(std::clamp<int32_t>(*dv, std::min<int32_t>(0, kDrawingArea.top - b.top),
                                    std::max<int32_t>(0, kDrawingArea.bottom - b.bottom)));
}

std::vector<Point> WireShape(const SheetWire* wire) {
  const ShapePoints shape = WireShapePoints(wire);
  return std::vector<Point>(shape.begin(), shape.end());
}

ShapePoints WireShapePoints(const SheetWire* wire) {
  ShapePoints shape;
  shape.reserve(size_t(wire->vertexCount) + 2);
  shape.push_back(wire->start);
  for (int32_t i = 0; i < wire->vertexCount; ++i) shape.push_back(WireVertices(wire)[i]);
  shape.push_back(wire->end);
  return shape;
}

bool RefuseMoveOutcome(const SheetRecord* sheet, const MoveOutcome& move, const RestingMovers& movers, MoveLook* look) {
  Point at{};
  const MoveBlock block = FindMoveBlock(sheet, move, movers, &at, nullptr, look);
  if (block == MoveBlock::kNone) return false;
  MessageBeep(0);
  ShowInfoMessage(MoveBlockMessage(block));
  return true;
}

bool RefusePointsLandingOnUnjoined(const SheetRecord* sheet, const std::vector<RestingPoint>& points,
                                   const RestingMovers& movers) {
  MoveOutcome move;
  move.after = points;
  return RefuseMoveOutcome(sheet, move, movers);
}

namespace {

// The nets of pins by their part and place (keys below 2^48): a table open to
// linear probing, the first net given for a place counting, so that each pin
// of thousands that move finds its net without a block of memory for each.
class PinNets {
 public:
  explicit PinNets(const std::vector<std::pair<uint64_t, const SheetNet*>>& pins) : slots_(TakeRoom<Slot>()) {
    while (size_t(1) << bits_ < 2 * pins.size() + 2) ++bits_;
    slots_.assign(size_t(1) << bits_, Slot{kEmpty, nullptr});
    for (const auto& [key, net] : pins) {
      Slot& slot = slots_[SlotOf(key)];
      if (slot.key == kEmpty) slot = Slot{key, net};
    }
  }
  ~PinNets() { GiveRoomBack(&slots_); }
  PinNets(const PinNets&) = delete;
  PinNets& operator=(const PinNets&) = delete;
  const SheetNet* Find(uint64_t key) const { return slots_[SlotOf(key)].net; }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t(0);
  struct Slot {
    uint64_t key;
    const SheetNet* net;
  };
  // The key's slot, or the empty one where it would go.
  size_t SlotOf(uint64_t key) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_)) & mask;; i = (i + 1) & mask)
      if (slots_[i].key == key || slots_[i].key == kEmpty) return i;
  }
  int32_t bits_ = 1;
  std::vector<Slot> slots_;
};

}  // namespace

bool RefuseSelectionMove(SheetRecord* sheet, Point o, int16_t code, SelectionLook* look) {
  if (look) look->sheet = nullptr;  // serves no move until it is filled below
  if (!sheet || (code == 0 && o.h == 0 && o.v == 0)) return false;
  CurrentSheetFor current(sheet);
  // Where the points lie now (before) and where they come to rest (after);
  // the wires at the moving nodes, as they are and as the move leaves them.
  // The lists take the room the last look gave back.
  MoveOutcome move = TakeMoveOutcomeRoom();
  // With automatic rerouting on, the look is kept for the move: the wires
  // the rerouting will take (stretched, joined at both ends) and where the
  // copper the move carries comes to rest.
  const bool watch = look && AutoRerouting();
  std::vector<uint32_t> rerouted = TakeRoom<uint32_t>();
  std::vector<RestingPoint> copper = TakeRoom<RestingPoint>();
  // The junctions that move, the open ends their wires carry along, and the
  // nets of the moving pins that hold a wire (by their part and place).
  std::vector<std::pair<uint64_t, const SheetNet*>> pinNets = TakeRoom<std::pair<uint64_t, const SheetNet*>>();
  auto pinKey = [](const SheetComponent* c, Point p) {
    return uint64_t(uint16_t(c->stored.componentId)) << 32 | uint32_t(uint16_t(p.v)) << 16 | uint16_t(p.h);
  };
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (!NodeMoves(node)) continue;
      if (IsPinNode(node))
        pinNets.emplace_back(pinKey(node->component, node->stored.position), net);
      else
        move.before.push_back(RestingPoint{node->stored.position, net});
      if (watch) copper.push_back(RestingPoint{TransformPoint(node->stored.position, o, code), net});
      for (const SheetWire* w : node->wireSlots) {
        if (!w) continue;
        // As MoveWireEnd moves it: the ends at moving nodes; the whole wire
        // when both ends move or its open end goes along. Each wire once:
        // at its start node when that moves, else at its end node.
        const bool startMoves = w->startNode && NodeMoves(w->startNode), endMoves = w->endNode && NodeMoves(w->endNode);
        if (startMoves ? w->startNode != node : w->endNode != node) continue;
        const SheetNetNode* otherNode = startMoves ? w->endNode : w->startNode;
        const bool openGoes = !otherNode && (!(w->flags[0] & kWireBusEnd) || BusEndMoves(net, w));
        const bool whole = (startMoves && endMoves) || openGoes;
        MovedWire changed;
        changed.wire = w;
        changed.net = net;
        changed.carried = whole;
        changed.before = WireShapePoints(w);
        changed.after = changed.before;
        for (size_t i = 0; i < changed.after.size(); ++i) {
          const bool first = i == 0, last = i + 1 == changed.after.size();
          if (whole || (first && startMoves) || (last && endMoves))
            changed.after[i] = TransformPoint(changed.after[i], o, code);
        }
        if (watch) {
          if (!whole && w->startNode && w->endNode) rerouted.push_back(uint32_t(move.wires.size()));
          if (!(w->flags[0] & (kWireBridge | kWireBusEnd))) {
            if (!w->startNode) copper.push_back(RestingPoint{changed.after.front(), net});
            if (!w->endNode) copper.push_back(RestingPoint{changed.after.back(), net});
          }
        }
        move.wires.push_back(std::move(changed));
        if ((w->startNode && w->endNode) || (w->flags[0] & kWireBridge)) continue;
        if ((w->flags[0] & kWireBusEnd) && !BusEndMoves(net, w)) continue;
        move.before.push_back(RestingPoint{w->startNode ? w->end : w->start, net});
      }
    }
  {
    const PinNets wiredPins(pinNets);
    GiveRoomBack(&pinNets);
    for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next) {
      if (!ComponentSelected(c)) continue;
      for (SheetElement* e = c->firstElement; e; e = e->next) {
        if (e->head.kind != kElementNode) continue;
        const SheetNet* net = wiredPins.Find(pinKey(c, e->head.points[0]));
        move.before.push_back(RestingPoint{e->head.points[0], net});
        if (watch && !net) copper.push_back(RestingPoint{TransformPoint(e->head.points[0], o, code), nullptr});
      }
    }
  }
  move.after.reserve(move.before.size());
  for (const RestingPoint& r : move.before) move.after.push_back(RestingPoint{TransformPoint(r.at, o, code), r.net});
  RestingMovers movers;
  movers.componentMoves = [](const SheetComponent* c) { return ComponentSelected(c); };
  movers.nodeMoves = [](const SheetNetNode* node) { return NodeMoves(node); };
  bool refused = false;
  if (watch) {
    look->sheet = sheet;
    look->o = o;
    look->code = code;
    look->look.Watch(std::move(move), rerouted, copper);
    refused = RefuseMoveOutcome(sheet, look->look.Move(), movers, &look->look);
  } else {
    refused = RefuseMoveOutcome(sheet, move, movers);
  }
  GiveMoveOutcomeRoomBack(&move);
  GiveRoomBack(&rerouted);
  GiveRoomBack(&copper);
  return refused;
}

bool TransformSheetSelection(SheetRecord* sheet, Point centre, int16_t code, bool refuseUnjoined) {
  if (!sheet) return false;
  CurrentSheetFor current(sheet);
  // Pass 0 measures what the transform carries.
  MovedIds movedIds;
  const Rect bounds = MeasureSelection(sheet, &movedIds);
  if (bounds.left > bounds.right) return false;
  if (centre.h == kNoSheetPoint.h && centre.v == kNoSheetPoint.v) {
    centre = Point{int16_t((bounds.top + bounds.bottom) / 2), int16_t((bounds.left + bounds.right) / 2)};
    SnapWiringPoint(&centre);
  }
  const Rect after = TransformSymbolRect(bounds, centre, code, 2);
  if (after.left < kDrawingArea.left || after.top < kDrawingArea.top || after.right > kDrawingArea.right ||
      after.bottom > kDrawingArea.bottom) {
    MessageBeep(0);
    return false;
  }
  SelectionLook look;
  if (refuseUnjoined && RefuseSelectionMove(sheet, centre, code, &look)) return false;
  Handle wholeSet = NewWireNumberScratch();
  std::vector<Handle> busSets;
  if (!wholeSet || !NewBusNumberScratch(sheet, &busSets)) {
    DisposeHandle(wholeSet);
    ReportSchematicError(kErrNoMemory);
    return false;
  }
  // Pass 1 applies.
  Rect dirty = kEmptySheetRect;
  SelectionHilite* hilite = SheetHilite(sheet);
  std::vector<Rect> hilited;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    if (!(c->stored.componentFlags[0] & kComponentSelected)) continue;
    UniteChanged(&dirty, ComponentExtent(c));
    TransformSheetComponent(c, centre, code);
    UniteChanged(&dirty, ComponentExtent(c));
    if (hilite) hilited.push_back(ComponentExtent(c));
    SetComponentMoved(c);
  }
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (!TextMoves(t, movedIds)) continue;
    UniteChanged(&dirty, t->stored.bounds);
    TransformSheetText(t, centre, code);
    UniteChanged(&dirty, t->stored.bounds);
    if (hilite && (TextFlagsWord(t) & kTextFlagSelected)) hilited.push_back(t->stored.bounds);
    SetTextMoved(t);
  }
  if (hilite) FillSelectionHilite(hilite, std::move(hilited));
  FollowWithWiring(sheet, centre, code, &dirty, wholeSet, &busSets, look.sheet == sheet ? &look.look : nullptr);
  const int16_t reverse = code == kRotate90        ? int16_t(kRotateMinus90)
                          : code == kRotateMinus90 ? int16_t(kRotate90)
                                                   : code;
  if (const SheetUndoKeeping* undo = SheetUndoKeepingInUse()) undo->set(sheet, kSheetUndoTransform, centre, reverse);
  return true;
}

// ---- Rerouting -------------------------------------------------------------------------------

void ClearWireFlags(SheetNet* net, uint8_t flags, bool allNets) {
  for (; net; net = allNets ? net->next.get() : nullptr)
    ForEachSheetNetWire(net, [flags](SheetWire* w) { w->flags[0] &= uint8_t(~flags); });
}

const char* const kRerouteRunsWireAcrossMessage =
    "The rerouted wire would run across a pin, a junction or a wire end it is not connected to, or turn on another "
    "wire's corner, so it keeps its path. Move its parts so that its route runs beside that point, or connect that "
    "point first.";

const char* const kRerouteRunsWireAlongMessage =
    "The rerouted wire would run along a wire it is not connected to, so it keeps its path. Move its parts so that "
    "its route runs beside that wire, or connect that wire first.";

const char* RerouteBlockMessage(MoveBlock block) {
  return block == MoveBlock::kAlong ? kRerouteRunsWireAlongMessage : kRerouteRunsWireAcrossMessage;
}

namespace {

bool SameShape(const ShapePoints& x, const ShapePoints& y) {
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](Point a, Point b) { return EqualPt(a, b); });
}

// Gives the wire the shape (start, corners, end); false, unchanged, when
// memory is short.
bool SetWireShape(SheetWire* w, const ShapePoints& shape) {
  const int32_t corners = int32_t(shape.size()) - 2;
  Handle vertices = 0;
  if (corners > 0) {
    vertices = NewHandle(4 * corners);
    if (!vertices) return false;
    std::copy(shape.begin() + 1, shape.end() - 1, HandleAs<Point>(vertices));
  }
  if (w->vertices) DisposeHandle(w->vertices);
  w->vertices = vertices;
  w->vertexCount = int16_t(std::max(corners, 0));
  w->start = shape.front();
  w->end = shape.back();
  GetSheetWireBounds(w);
  return true;
}

// A rerouted wire the router ran across a pin, a junction or an open end it
// does not join, along another net's wire or onto its corner takes back the
// shape it had before (which the move's own look found clear); when the
// wires kept rerouted then meet those put back, none stays rerouted. The
// first such block (kNone: every wire keeps its route).
MoveBlock KeepRoutesClear(const SheetRecord* sheet, MoveOutcome* routes, const std::vector<SheetWire*>& routed,
                          const MoveLook* look) {
  // Against what the look at the move kept, else against a walk of the sheet.
  auto find = [&](MoveBlocks* every) {
    MoveBlock found = MoveBlock::kNone;
    if (look && look->FindRouteBlock(*routes, &found, every)) return found;
    Point at{};
    return FindMoveBlock(sheet, *routes, RestingMovers{}, &at, every);
  };
  MoveBlocks blocked;
  const MoveBlock block = find(&blocked);
  if (block == MoveBlock::kNone) return block;
  for (uint32_t k : blocked.wires) {
    MovedWire& route = routes->wires[k];
    if (SameShape(route.after, route.before)) continue;
    SetWireShape(routed[k], route.before);
    route.after = route.before;
  }
  if (find(nullptr) == MoveBlock::kNone) return block;
  for (size_t k = 0; k < routed.size(); ++k) {
    SetWireShape(routed[k], routes->wires[k].before);
    routes->wires[k].after = routes->wires[k].before;
  }
  return block;
}

}  // namespace

MoveBlock RerouteSheetWires(SheetRecord* sheet, const MoveLook* look) {
  if (!sheet) return MoveBlock::kNone;
  CurrentSheetFor current(sheet);
  if (SheetWire* w = sheet->currentWire) {
    w->flags[0] &= uint8_t(~kWireMovedWhole);
    // The router turns a wire whose start is open end for end first.
    const bool turned = !w->startNode;
    MoveOutcome route;
    route.wires.push_back(MovedWire{w, sheet->currentNet, WireShapePoints(w), {}});
    if (turned) std::reverse(route.wires[0].before.begin(), route.wires[0].before.end());
    const Rect was = w->bounds;
    RerouteWire(w, true);
    route.wires[0].after = WireShapePoints(w);
    Point at{};
    // A route drawn across what the wire does not join would look joined to
    // it: the wire keeps its path, unchanged, and the person is told.
    if (const MoveBlock block = FindMoveBlock(sheet, route, RestingMovers{}, &at); block != MoveBlock::kNone) {
      SetWireShape(w, route.wires[0].before);
      if (turned) ReverseSheetWire(w);
      return block;
    }
    InvalSheetArea(sheet, was);
    InvalSheetArea(sheet, w->bounds);
    JoinCollinearWires(w);
    // Joining may have merged the current wire into another or replaced it.
    SheetNet* net = sheet->currentNet;
    std::vector<SheetWire*> wires = net ? SheetNetWires(net) : std::vector<SheetWire*>{};
    SheetWire* still = sheet->currentWire;
    if (still && std::find(wires.begin(), wires.end(), still) == wires.end()) still = sheet->currentWire = nullptr;
    if (still)
      if (SheetText* label = FindSheetWireLabelText(still)) PositionSheetWireLabel(sheet, still, label);
    if (net) NormalizeSheetNet(&net, false);
    MarkSheetModified(sheet, true, true);
    return MoveBlock::kNone;
  }
  bool rerouted = false;
  Rect dirty = kEmptySheetRect;
  std::vector<SheetNet*> tidy;
  // Only wires and the nets' bounds change until the nets are tidied: the
  // routes share one index of the component bodies.
  std::optional<RouteObstaclePass> pass(std::in_place);
  // Each rerouted wire as it was and as the router leaves it.
  MoveOutcome routes;
  std::vector<SheetWire*> routed;
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    bool touched = false;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (!NodeMoves(node)) continue;
      for (SheetWire* w : node->wireSlots) {
        if (!w || !w->startNode || !w->endNode || (w->flags[0] & (kWireMovedWhole | kWireEndMoved))) continue;
        UniteChanged(&dirty, w->bounds);
        MovedWire route;
        route.wire = w;
        route.net = net;
        route.before = WireShapePoints(w);
        RerouteWire(w, false);
        route.after = WireShapePoints(w);
        routes.wires.push_back(std::move(route));
        routed.push_back(w);
        UniteChanged(&dirty, w->bounds);
        w->flags[0] |= kWireEndMoved;
        rerouted = touched = true;
      }
    }
    ClearWireFlags(net, kWireMovedWhole | kWireEndMoved, false);
    if (touched) tidy.push_back(net);
  }
  pass.reset();
  const MoveBlock block = KeepRoutesClear(sheet, &routes, routed, look);
  // Wires that all kept their paths leave the sheet unchanged, its undo kept.
  if (block != MoveBlock::kNone)
    rerouted = std::any_of(routes.wires.begin(), routes.wires.end(),
                           [](const MovedWire& route) { return !SameShape(route.after, route.before); });
  for (SheetNet* net : tidy) GetSheetNetBounds(net);
  NormalizeNetsStillOnSheet(sheet, tidy);
  if (rerouted) MarkSheetModified(sheet, true, true);
  if (dirty.left <= dirty.right) InvalSheetArea(sheet, Grown(dirty, 3));
  return block;
}
