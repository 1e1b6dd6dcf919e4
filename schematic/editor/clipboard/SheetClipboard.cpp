#include "schematic/editor/clipboard/SheetClipboard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include <QBuffer>
#include <QImage>

#include "kit/DataStream.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/QtBridge.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "platform/ui/Scrap.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetNames.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/editor/clipboard/SheetTetheredWires.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/picture/PictureImport.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SheetWindows.h"

SheetScrapState gSheetScrap;

namespace {
// The clipboard's change count after the last Cut or Copy put the scrap's
// picture there; -1 before any.
int32_t gScrapSequence = -1;

// The contents' bounds without the wires a Cut parted from the sheet's
// copper (SheetTetheredWires.h): a paste anywhere but back where they were
// leaves them out, so they do not hold a paste off the place a
// click chose when pinning it into the drawing area. (Put back, they lie
// where they lay, inside it.)
Rect gScrapKeptBounds{};
// What a paste into a sheet puts down (relative to the origin), to be kept
// inside the drawing area.
const Rect& SheetPasteBounds() { return ScrapHasTethers() ? gScrapKeptBounds : gSheetScrap.bounds; }
}  // namespace

namespace {

// Off, a Copy and a Paste read every text of the sheet for the labels of each
// wire and net, as before the label index (for the tests that compare the two).
bool gClipboardLabelIndexEnabled = true;
// Off, a Paste into a project sheet reads every net of every loaded sheet of
// the project for each net it names afresh, as before the numbers were
// gathered for it (for the tests that compare the two).
bool gClipboardProjectNetNumbersGathered = true;

constexpr int16_t kPasteStep = 36;
// Diagnostic 9: a pasted package without its name and designator fields.
constexpr OSErr kDiagnosticPackageWithoutName = -24104;

void ShowMemoryAlert(const char* message) { ShowAlertMessage(kStopAlert, message); }

// A sheet made from the bytes a save of the source writes: every record,
// string and link copied, nothing shared. None when memory is short.
SheetRecord* CopySheetThroughBytes(SheetRecord* source) {
  Handle block = NewHandle(0);
  if (!block) return nullptr;
  StreamRef stream = nullptr;
  SheetRecord* copy = nullptr;
  if (OpenStream(kStreamBlock, int32_t(block), &stream) == noErr && WriteSheetToStream(source, stream) == noErr &&
      SetStreamPosition(stream, 0) == noErr)
    if (OpenSchematicStream(stream, nullptr, 0, 0, &copy) != noErr) copy = nullptr;
  if (stream) CloseStream(stream);
  DisposeHandle(block);
  return copy;
}

// A project sheet's packages are the project's, their sections naming
// components by sheet codes, which a sheet's bytes do not carry: the copy's
// packages (written in the same order) take its components of this sheet's
// codes again, so that a copied part keeps its package.
void LinkCopiedProjectSections(const SheetRecord* source, SheetRecord* copy) {
  const int32_t s = source->projectSheetNumber;
  if (s <= 0) return;
  for (Handle from = source->firstPackage, to = copy->firstPackage; from && to;
       from = PackageOf(from)->next, to = PackageOf(to)->next) {
    const int32_t count = std::min(PackageOf(from)->sectionCount, PackageOf(to)->sectionCount);
    for (int32_t k = 0; k < count; ++k)
      if (SectionSheet(PackageOf(from)->sections, k) == s)
        SectionsOf(PackageOf(to)->sections)[k].component =
            FindSheetComponentById(copy->firstComponent, SectionComponentId(PackageOf(from)->sections, k));
  }
}

bool TextSelected(const SheetText* t) { return (TextFlagsWord(t) & kTextFlagSelected) != 0; }
bool IsLabelKind(int16_t kind) { return kind == kTextNetLabel || kind == kTextBusLabel; }

void UnlinkNode(SheetNet* net, SheetNetNode* node) {
  SheetNetNode* previous = nullptr;
  for (SheetNetNode* n = net->firstNode; n && n != node; n = n->next) previous = n;
  if (previous)
    previous->next = node->next;
  else
    net->firstNode = node->next;
  if (net->lastNode == node) net->lastNode = previous;
  node->next = nullptr;
}

// The components a copy takes: the selected ones (without wiring, net
// symbols left out and deselected); with wiring also the net symbols whose
// pin is wired straight to a pin of a selected component. A cut takes those
// only when they are wired to nothing else, the ones its deletion takes
// with the selection (a symbol that stays is not in the scrap as well, and
// the wire to it comes back as a wire parted from a part left behind).
std::set<int16_t> TakenComponentIds(SheetRecord* sheet, bool withoutWiring, bool cut) {
  std::set<int16_t> taken;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    if (!(c->stored.componentFlags[0] & kComponentSelected)) continue;
    if (withoutWiring && (c->stored.componentFlags[0] & kComponentNetSymbol)) continue;
    taken.insert(c->stored.componentId);
  }
  if (withoutWiring || taken.empty()) return taken;
  if (cut) {
    for (const SheetComponent* symbol : NetSymbolsGoingWithSelection(sheet)) taken.insert(symbol->stored.componentId);
    return taken;
  }
  std::set<int16_t> symbols;
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net)) {
      SheetNetNode* ends[2] = {w->startNode, w->endNode};
      for (int k = 0; k < 2; ++k) {
        SheetNetNode *here = ends[k], *there = ends[1 - k];
        if (!here || !there || !IsPinNode(here) || !IsPinNode(there) || !there->component) continue;
        if (taken.count(int16_t(here->componentId)) &&
            (there->component->stored.componentFlags[0] & kComponentNetSymbol))
          symbols.insert(int16_t(there->componentId));
      }
    }
  taken.insert(symbols.begin(), symbols.end());
  return taken;
}

void DropAllBuses(SheetRecord* sheet) {
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    net->bus = 0;
    net->stored.flags[0] &= uint8_t(~kNetBusMember);
    for (SheetWire* w : SheetNetWires(net)) {
      w->flags[0] &= uint8_t(~kWireBusEnd);
      w->busSegment = 0;
    }
  }
  DisposeBusList(sheet->firstBus);
  sheet->firstBus = sheet->lastBus = 0;
}

// Keeps the bus segments that are selected or that a wire of the scrap rests
// on; a bus left without segments goes. The numbers of the segments kept.
std::set<int32_t> PruneBuses(SheetRecord* copy) {
  std::set<int32_t> resting;
  for (SheetNet* net = copy->firstNet; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net))
      if (w->flags[0] & kWireBusEnd) resting.insert(w->busSegment);
  std::set<int32_t> kept;
  for (Handle bus = copy->firstBus; bus;) {
    Handle next = BusOf(bus)->next;
    for (int32_t n = BusOf(bus)->segmentCount; n >= 1; --n) {
      const BusSegment segment = SegmentsOf(bus)[n - 1];
      if ((segment.flags[0] & kSegmentSelected) || resting.count(segment.number)) {
        kept.insert(segment.number);
        continue;
      }
      const bool last = BusOf(bus)->segmentCount == 1;
      RemoveBusSegment(bus, n, false);
      if (last) break;  // the bus went with its last segment
    }
    bus = next;
  }
  return kept;
}

// A wire the copy would leave ending in free space where the sheet has it
// joined does not come: one that reaches a pin of a part left behind, and then
// one left alone at a junction whose other wires stayed behind (the junction
// would turn into its open end), and so on along the wires. A wire already
// open in the sheet comes as it is.
template <typename Taken>
void DropWiresLeftOpen(SheetNet* net, const Taken& isTaken) {
  auto leftOpen = [&](const SheetNetNode* node) {
    if (IsPinNode(node)) return !isTaken(node->componentId);
    const SheetWire* only = nullptr;
    for (const SheetWire* w : node->wireSlots) {
      if (!w || w == only) continue;
      if (only) return false;
      only = w;
    }
    return only != nullptr;
  };
  std::vector<SheetNetNode*> work;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) work.push_back(node);
  while (!work.empty()) {
    SheetNetNode* node = work.back();
    work.pop_back();
    if (!leftOpen(node)) continue;
    SheetWire* wires[kJunctionSlots] = {};
    std::copy(std::begin(node->wireSlots), std::end(node->wireSlots), wires);
    for (int32_t k = 0; k < kJunctionSlots; ++k) {
      SheetWire* w = wires[k];
      if (!w || std::find(wires, wires + k, w) != wires + k) continue;
      SheetNetNode* other = w->startNode == node ? w->endNode : w->startNode;
      DeleteSheetWire(w, true);
      if (other && other != node) work.push_back(other);
    }
  }
}

// Prunes a copy of the source to what the selection takes: the taken
// components, the wires at their pins and at selected junctions (but none
// that would end open where the sheet has it joined, at a pin of a part left
// behind or at a junction), the texts of step by step
// rules, the packages of taken components, the bus segments that are
// selected or carry its wires (none without wiring). A split that
// finds no memory leaves its net whole, which is still a sound scrap.
void PruneToSelection(SheetRecord* copy, bool withoutWiring, std::vector<ScrapTether>* tethers) {
  CurrentSheetFor scope(copy);
  // (The sheet holds no junction fixed: those kept for an earlier cut's
  // paste back were freed as this copy began.)
  // The designators of the parts the cut leaves, told of in its tethers,
  // read from one walk of the copy's texts for them all.
  SheetPartDesignators designators(copy);
  const std::set<int16_t> taken = TakenComponentIds(copy, withoutWiring, tethers != nullptr);
  auto isTaken = [&](int32_t id) { return taken.count(int16_t(id)) != 0; };
  if (withoutWiring) DropAllBuses(copy);
  std::vector<SheetNet*> nets;
  for (SheetNet* net = copy->firstNet; net; net = net->next) nets.push_back(net);
  // The copy's nets indexed: each net that goes (left empty here, or without
  // pins when tidied) is unlinked after the net the index knows before it,
  // not after one searched for from the list's head.
  if (!withoutWiring) LowestFreeSheetAutoNetNumber(copy);
  for (SheetNet* net : nets) {
    if (withoutWiring) {
      RemoveSheetNet(net, false, false);
      continue;
    }
    auto nodeTaken = [&](const SheetNetNode* n) {
      return n && (IsPinNode(n) ? isTaken(n->componentId) : (n->stored.flags[0] & kNodeSelected) != 0);
    };
    if (tethers) TetherWiresLeavingTheCut(net, nodeTaken, &designators, tethers);
    for (SheetWire* w : SheetNetWires(net))
      if (!nodeTaken(w->startNode) && !nodeTaken(w->endNode)) DeleteSheetWire(w, true);
    DropWiresLeftOpen(net, isTaken);
    for (SheetNetNode* node = net->firstNode; node;) {
      SheetNetNode* next = node->next;
      const bool pinLeft = IsPinNode(node) && !isTaken(node->componentId);
      bool empty = true;
      for (SheetWire* w : node->wireSlots) empty &= w == nullptr;
      if (pinLeft || (!IsPinNode(node) && empty)) {
        for (SheetWire* w : node->wireSlots)
          if (w) DetachSheetWireFromNet(node, w);
        UnlinkNode(net, node);
        FreeSheetNetNode(node);
      }
      node = next;
    }
    if (!net->firstNode) {
      RemoveSheetNet(net, false, false);
      continue;
    }
    GetSheetNetBounds(net);
    SplitDisconnectedNet(net, false);
  }
  std::set<int32_t> wireNumbers;
  for (SheetNet* net = copy->firstNet; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net)) wireNumbers.insert(w->number);
  const std::set<int32_t> segments = PruneBuses(copy);
  // The texts and components that go are unlinked after the last one kept
  // (found in the same walk), not after one searched for from the list's head.
  SheetText* keptText = nullptr;
  for (SheetText* t = copy->firstText; t;) {
    SheetText* next = t->next;
    const int16_t kind = t->stored.textKind;
    const bool owned = t->stored.ownerId != 0 && !IsLabelKind(kind);
    const bool labelKept = (kind == kTextNetLabel && wireNumbers.count(t->stored.ownerNumber)) ||
                           (kind == kTextBusLabel && segments.count(t->stored.ownerNumber));
    const bool keep = TextSelected(t) || (owned && isTaken(t->stored.ownerId)) || labelKept;
    if (!keep) {
      UnlinkSheetText(t, keptText, &copy->firstText, &copy->lastText);
      DisposeSheetText(t);
      t = next;
      continue;
    }
    if ((owned && !isTaken(t->stored.ownerId)) || (IsLabelKind(kind) && !labelKept)) {
      // Its owner stayed behind: a free text from here on.
      SetSheetTextKind(t, kTextLoose);
      SetSheetTextOwnerId(t, 0);
      SetSheetTextOwnerNumber(t, 0);
      SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~(kTextFlagAttribute | kTextFlagFree)));
    }
    keptText = t;
    t = next;
  }
  // Packages keep the sections of taken components (before the others are
  // freed); a package left without any goes.
  Handle previous = 0;
  for (Handle p = copy->firstPackage; p;) {
    Handle next = PackageOf(p)->next;
    bool any = false;
    for (int16_t s = 0; s < PackageOf(p)->sectionCount; ++s) {
      ComponentSection& section = SectionsOf(PackageOf(p)->sections)[s];
      if (section.component && !isTaken(section.component->stored.componentId)) section.component = nullptr;
      any |= section.component != nullptr;
    }
    if (!any) {
      if (previous)
        PackageOf(previous)->next = next;
      else
        copy->firstPackage = next;
      if (copy->lastPackage == p) copy->lastPackage = previous;
      PackageOf(p)->next = 0;
      DisposeSheetPackage(p);
    } else {
      previous = p;
    }
    p = next;
  }
  SheetComponent* keptComponent = nullptr;
  for (SheetComponent* c = copy->firstComponent; c;) {
    SheetComponent* next = c->next;
    if (!isTaken(c->stored.componentId)) {
      RemoveComponentFromSheet(copy, c, keptComponent);
      DisposeSheetComponent(c);
    } else {
      c->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
      keptComponent = c;
    }
    c = next;
  }
}

// Moves everything of the sheet by the offset (v, h).
void OffsetSheetContents(SheetRecord* sheet, Point offset) {
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) OffsetSheetComponent(c, offset);
  for (SheetText* t = sheet->firstText; t; t = t->next) OffsetRect(&t->stored.bounds, offset.h, offset.v);
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      node->stored.position.h = int16_t(node->stored.position.h + offset.h);
      node->stored.position.v = int16_t(node->stored.position.v + offset.v);
    }
    for (SheetWire* w : SheetNetWires(net)) OffsetSheetWire(w, offset, false);
    GetSheetNetBounds(net);
  }
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) OffsetRect(&SegmentsOf(bus)[n].rect, offset.h, offset.v);
}

void UniteInto(Rect* into, const Rect& r) {
  if (r.left > r.right || r.top > r.bottom) return;
  into->top = std::min(into->top, r.top);
  into->left = std::min(into->left, r.left);
  into->bottom = std::max(into->bottom, r.bottom);
  into->right = std::max(into->right, r.right);
}

// The bounds of the selection: components, selected texts, selected bus segments.
Rect SelectionBounds(SheetRecord* sheet) {
  Rect bounds = kEmptySheetRect;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentSelected) UniteInto(&bounds, ComponentExtent(c));
  for (SheetText* t = sheet->firstText; t; t = t->next)
    if (TextSelected(t)) UniteInto(&bounds, t->stored.bounds);
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n)
      if (SegmentsOf(bus)[n].flags[0] & kSegmentSelected) UniteInto(&bounds, SegmentsOf(bus)[n].rect);
  return bounds;
}

// The contents' bounds (components, wires, texts) of a scrap relative to its
// origin; without the wires of the numbers given and their labels, when given.
Rect ContentBounds(SheetRecord* scrap, const std::set<int32_t>* without = nullptr) {
  Rect bounds = kEmptySheetRect;
  for (SheetComponent* c = scrap->firstComponent; c; c = c->next) UniteInto(&bounds, ComponentExtent(c));
  for (SheetText* t = scrap->firstText; t; t = t->next)
    if (!(TextFlagsWord(t) & kTextFlagHidden) &&
        !(without && t->stored.textKind == kTextNetLabel && without->count(t->stored.ownerNumber)))
      UniteInto(&bounds, t->stored.bounds);
  for (SheetNet* net = scrap->firstNet; net; net = net->next) {
    if (!without) {
      UniteInto(&bounds, net->stored.bounds);
      continue;
    }
    for (const SheetWire* w : SheetNetWires(net))
      if (!without->count(w->number)) UniteInto(&bounds, w->bounds);
  }
  for (Handle bus = scrap->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) UniteInto(&bounds, SegmentsOf(bus)[n].rect);
  return bounds;
}

Point SnapToGrid(SheetRecord* sheet, Point p) { return SnapScrapPoint(sheet ? sheet->stored.gridStep : 1, p); }

}  // namespace

Point SnapScrapPoint(int16_t gridStep, Point p) {
  const int32_t grid = gridStep > 0 ? gridStep : 1;
  auto snap = [&](int32_t x) {
    const int32_t down = x >= 0 ? x / grid * grid : -((-x + grid - 1) / grid * grid);
    return int16_t(x - down >= (grid + 1) / 2 ? down + grid : down);
  };
  return Point{snap(p.v), snap(p.h)};
}

bool ScrapPasteIsExact() {
  return ((gSheetScrap.flags & kScrapFromCut) && !(gSheetScrap.flags & kScrapPasted)) || gSheetScrap.originSet;
}

Point TakeScrapPasteOrigin(int16_t gridStep, const Rect& bounds) {
  Point origin = gSheetScrap.origin;
  if (!ScrapPasteIsExact()) {
    origin.v = int16_t(origin.v + kPasteStep);
    origin.h = int16_t(origin.h + kPasteStep);
  }
  gSheetScrap.originSet = false;
  return PlaceScrapOrigin(gridStep, origin, bounds);
}

Point PlaceScrapOrigin(int16_t gridStep, Point origin, const Rect& bounds) {
  const Rect b = bounds;
  if (b.left <= b.right) {
    // Pinned into the drawing area.
    origin.h =
        int16_t(std::clamp<int32_t>(origin.h, kDrawingArea.left - b.left,
                                    std::max<int32_t>(kDrawingArea.left - b.left, kDrawingArea.right - b.right)));
    origin.v =
        int16_t(std::clamp<int32_t>(origin.v, kDrawingArea.top - b.top,
                                    std::max<int32_t>(kDrawingArea.top - b.top, kDrawingArea.bottom - b.bottom)));
  }
  return SnapScrapPoint(gridStep, origin);
}

namespace {

// The handle grown to hold at least size bytes (a new one when none); none
// when memory is short. (The bus record is packed: its handles are passed by
// value, never by address.)
Handle HoldAtLeast(Handle h, Size size) {
  if (!h) return NewHandleClear(size);
  return GetHandleSize(h) >= size || SetHandleSize(h, size) == noErr ? h : 0;
}

// Room in the sheet's bus of each scrap bus's name for the scrap bus's
// segments and members, made before anything of the paste is linked.
bool MakeRoomInNamedBuses(SheetRecord* p) {
  for (Handle bus = p->firstBus; bus; bus = BusOf(bus)->next) {
    Handle target = FindBusByName(BusOf(bus)->name, 0);
    if (!target) continue;
    const Size segments = Size(sizeof(BusSegment)) * (BusOf(target)->segmentCount + BusOf(bus)->segmentCount);
    const Handle segmentBlock = HoldAtLeast(BusOf(target)->segments, segments);
    if (!segmentBlock) return false;
    BusOf(target)->segments = segmentBlock;
    const Size members = Size(sizeof(SheetNet*)) * (BusOf(target)->memberCount + BusOf(bus)->memberCount);
    if (members == 0) continue;
    const Handle memberBlock = HoldAtLeast(BusOf(target)->members, members);
    if (!memberBlock) return false;
    BusOf(target)->members = memberBlock;
  }
  return true;
}

// The scrap's buses into the sheet (the copy's nets already moved there): a
// bus whose name the sheet has takes the segments and member nets into that
// bus (room made beforehand), merging what overlaps; another comes whole.
// The segments selected.
void PasteBuses(SheetRecord* sheet, SheetRecord* p) {
  while (Handle bus = p->firstBus) {
    UnlinkSheetBus(bus, 0, &p->firstBus, &p->lastBus);
    BusOf(bus)->next = 0;
    BusOf(bus)->flags[0] |= kSegmentSelected;
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) SegmentsOf(bus)[n].flags[0] |= kSegmentSelected;
    sheet->selectedSegmentCount = int16_t(sheet->selectedSegmentCount + BusOf(bus)->segmentCount);
    Handle target = FindBusByName(BusOf(bus)->name, 0);
    if (!target) {
      AppendSheetBus(bus, &sheet->firstBus, &sheet->lastBus);
      ReserveBusNumber(bus);
      continue;
    }
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n)
      SegmentsOf(target)[BusOf(target)->segmentCount++] = SegmentsOf(bus)[n];
    for (int32_t m = 0; m < BusOf(bus)->memberCount; ++m) {
      SheetNet* net = MembersOf(bus)[m];
      MembersOf(target)[BusOf(target)->memberCount++] = net;
      net->bus = target;
    }
    BusOf(target)->flags[0] |= kSegmentSelected;
    DisposeSheetBus(bus);
    Rect changed = kEmptySheetRect;
    MergeOverlappingBusSegments(target, false, &changed);
  }
}

// The preference "Make pasted Reference Designators unique": a pasted part
// (not a graphic shape, net symbol or packaged part) whose designator another
// designator of the sheet has gets a new automatic one of its letters. A part
// pasted without a designator stays without one: the preference is on from
// the start, and a part the person left bare is not the clash it mends.
// Raises kErrNoMemory when memory runs short.
void MakePastedRefDesUnique(SheetRecord* sheet, const std::vector<SheetComponent*>& pasted) {
  // One walk of the sheet's texts: the owner index and how many parts carry
  // each designator, kept up to date as pasted parts are renumbered, so a
  // large paste onto a large sheet costs the sum of the two, not the product.
  // The numbers taken under each prefix are gathered once too and told of
  // each fresh designator; a renumbered designator keeps its number taken,
  // as another part still carries it.
  const SheetOwnerTexts owners(sheet->firstText);
  AutoSheetRefDes numbers(sheet);
  std::map<std::string, int> carriers;
  for (SheetText* o = sheet->firstText; o; o = o->next)
    if (o->stored.textKind == kTextRefDes && !(TextFlagsWord(o) & kTextFlagFree))
      ++carriers[SheetTextString(o, sheet->namePool)];
  for (SheetComponent* c : pasted) {
    if (c->stored.componentFlags[0] & (kComponentPlainGraphic | kComponentPackaged | kComponentNetSymbol)) continue;
    SheetText* t = FindComponentRefDesText(owners, c->stored.componentId);
    if (!t || (TextFlagsWord(t) & kTextFlagFree)) continue;
    const std::string designator = SheetTextString(t, sheet->namePool);
    if (designator.empty() || carriers[designator] < 2) continue;
    size_t letters = 0;
    while (letters < designator.size() && !std::isdigit(static_cast<unsigned char>(designator[letters]))) ++letters;
    const std::string fresh = numbers.Make(std::string_view(designator).substr(0, letters));
    if (fresh.empty()) RaiseFailure(kErrNoMemory);
    numbers.Placed(fresh);
    InvalSheetArea(sheet, t->stored.bounds);
    SetSheetTextString(t, sheet->namePool, fresh);
    InvalSheetArea(sheet, t->stored.bounds);
    --carriers[designator];
    ++carriers[fresh];
  }
}

// What the paste's packages will join, made before anything is linked.
struct PackagePlan {
  Handle package;
  Handle target;  // the sheet's package it completes, none: joins as new
  bool designatorTaken;
};

// Matches the pasted packages with the current sheet's and finds or adds
// their hidden names in its list. A package without its fields is told
// (diagnostic 9) and left out: its components come unpackaged. False when
// memory ran short (the names added stay for the caller to take out).
bool PlanPastedPackages(SheetRecord* pasted, std::vector<PackagePlan>* plans) {
  // The sheet's list is gathered once for all the packages (nothing joins it yet).
  const PackagingRunHolder run = StartPackagingRun();
  for (Handle package = pasted->firstPackage; package; package = PackageOf(package)->next) {
    if (!PackageOf(package)->packageFields) {
      ReportSchematicError(kDiagnosticPackageWithoutName);
      continue;
    }
    PackagePlan plan{package, 0, false};
    if (ArmFailureFrame([&] {
          plan.target = PreparePastedPackage(package, pasted->firstPackageName, &plan.designatorTaken, run.get());
        }) != noErr)
      return false;
    plans->push_back(plan);
  }
  return true;
}

// The planned packages join the sheet's (their sections now point at
// components of the sheet); the others are freed. Raises kErrNoMemory when
// memory ran short for a designator or its texts; *joining is the package
// taken out of the copy and not yet through (none once it is).
void JoinPastedPackages(SheetRecord* pasted, const std::vector<PackagePlan>& plans, Handle* joining) {
  std::unordered_map<Handle, const PackagePlan*> planOf;
  for (const PackagePlan& plan : plans) planOf.emplace(plan.package, &plan);
  // One run for all of them: the sheet's designator numbers and texts by
  // owner are gathered once (the pasted components and texts are in already).
  const PackagingRunHolder run = StartPackagingRun();
  while (Handle package = pasted->firstPackage) {
    pasted->firstPackage = PackageOf(package)->next;
    if (!pasted->firstPackage) pasted->lastPackage = 0;
    PackageOf(package)->next = 0;
    const auto plan = planOf.find(package);
    if (plan == planOf.end()) {
      DisposeSheetPackage(package);
      continue;
    }
    *joining = package;
    const bool joined = JoinPastedPackage(package, plan->second->target, plan->second->designatorTaken, run.get());
    *joining = 0;
    if (!joined) RaiseFailure(kErrNoMemory);
  }
}

// The bus a pasted net will be a member of once the paste's buses are in
// the sheet: the sheet's bus of its bus's name, else its own.
Handle BusAfterPaste(const SheetRecord* pasted, const SheetNet* net) {
  for (Handle bus = pasted->firstBus; bus; bus = BusOf(bus)->next)
    if (bus == net->bus) {
      const Handle named = FindBusByName(BusOf(bus)->name, 0);
      return named ? named : bus;
    }
  return net->bus;
}

// Names the pasted nets (linked into the sheet, the buses still in the
// copy) against the sheet's: two nets named by net symbols or bridges, or two
// members of one bus, with one name are one net and join; another pasted
// net whose name is taken gets a fresh automatic name. Two pasted nets join
// at once; a pasted net joins one of the sheet's only later (in `joins`),
// when nothing can run short of memory any more. Raises kErrNoMemory.
void NamePastedNets(SheetRecord* sheet, const SheetRecord* pasted, const std::vector<SheetNet*>& nets,
                    std::vector<std::pair<SheetNet*, SheetNet*>>* joins) {
  const std::set<const SheetNet*> ours(nets.begin(), nets.end());
  // A block pasted beside the one it was copied from renames every pasted
  // net: each rename finds the labels of the net's wires and the names of its
  // net symbols through one index of the sheet's texts, kept for them all,
  // instead of reading every text of the sheet (labels/SheetLabels.h).
  std::optional<SheetLabelIndex> labels;
  if (gClipboardLabelIndexEnabled && !SheetLabelIndex::Of(sheet)) labels.emplace(sheet);
  // On a project sheet each fresh name is new over every loaded sheet of the
  // project: the numbers the other sheets take are gathered once for them
  // all (nothing here names or frees a net of another sheet), the sheet's
  // own followed by its layout index as the nets are named and joined.
  std::optional<ProjectNetNumbers> numbers;
  if (gClipboardProjectNetNumbersGathered) numbers.emplace(sheet);
  // The sheet's names looked up from one walk of its nets, kept through the
  // joins and renames below; each pasted net a join takes out of the list
  // finds the net before it there without a walk from the head.
  SheetNetNameIndex names;
  SheetNetPredecessors kept(sheet);
  for (SheetNet* net : nets) {
    Str255 name;
    GetSheetNetName(net, sheet->namePool, name);
    SheetNet* same = name[0] ? names.Find(name, net) : nullptr;
    const uint8_t both = same ? uint8_t(same->stored.flags[0] & net->stored.flags[0]) : 0;
    // Members of different buses never join.
    const bool joined = (both & (kNetTransparent | kNetBusMember)) &&
                        (!(both & kNetBusMember) || BusAfterPaste(pasted, same) == BusAfterPaste(pasted, net));
    if (joined && !ours.count(same)) {
      joins->push_back({same, net});
      continue;
    }
    if (joined && CombineSheetNets(same, net, false)) {
      names.Removed(net);
      continue;
    }
    if (same || (net->stored.flags[0] & kNetSplitInScrap)) {
      EditSheetNetInfo(net, false);
      names.Renamed(net);
      // No memory for the automatic name leaves the net without one.
      if (IsSheetNetUnnamed(net)) RaiseFailure(kErrNoMemory);
    } else
      ReserveSheetNetNumber(net);
  }
}

// How many members the bus will count once the paste's buses are in the
// sheet: its own and those of the pasted buses of its name.
int32_t MembersAfterPaste(const SheetRecord* pasted, Handle bus) {
  int32_t n = BusOf(bus)->memberCount;
  for (Handle b = pasted->firstBus; b; b = BusOf(b)->next)
    if (b != bus && FindBusByName(BusOf(b)->name, 0) == bus) n += BusOf(b)->memberCount;
  return n;
}

// Room made before the paste is past taking back, for what it does after:
// the sheet's number of each pasted bus that comes whole with an automatic
// name is reserved, and a bus a pasted member belongs to gets room for each
// sheet net outside any bus that joins such a member (it becomes a member
// too). Raises kErrNoMemory.
void MakeRoomForJoins(const SheetRecord* pasted, const std::vector<std::pair<SheetNet*, SheetNet*>>& joins) {
  for (Handle bus = pasted->firstBus; bus; bus = BusOf(bus)->next) {
    int32_t n = 0;
    // (A number past the automatic range reserves nothing, here or later.)
    if (!FindBusByName(BusOf(bus)->name, 0) && ParseAutoBusNumber(bus, &n) && n >= 1 && n <= kMaxAutoBusNumber &&
        !ReserveNumber(gCurrentSheet->busNumberSet, n, kMaxAutoBusNumber))
      RaiseFailure(kErrNoMemory);
  }
  std::map<Handle, int32_t> joining;
  for (const auto& [sheetNet, pastedNet] : joins)
    if ((pastedNet->stored.flags[0] & kNetBusMember) && !(sheetNet->stored.flags[0] & kNetBusMember) &&
        pastedNet->bus && pastedNet->bus != kBusNotOnSheet)
      ++joining[BusAfterPaste(pasted, pastedNet)];
  for (const auto& [bus, more] : joining) {
    const Handle block =
        HoldAtLeast(BusOf(bus)->members, Size(sizeof(SheetNet*)) * (MembersAfterPaste(pasted, bus) + more));
    if (!block) RaiseFailure(kErrNoMemory);
    BusOf(bus)->members = block;
  }
}

// What a paste changes of the sheet besides the objects it adds, kept before
// it makes anything: a paste that runs short of memory puts it back.
struct PasteMark {
  SheetComponent* lastComponent = nullptr;
  SheetText* lastText = nullptr;
  SheetNet* lastNet = nullptr;
  PackageListTails packages;
  int32_t poolUsed = 0, poolCapacity = 0;
  uint32_t lastComponentSerial = 0;
  uint8_t state = 0;
  Handle netNumbers = 0;  // a copy of the sheet's set
  Handle busNumbers = 0;  // a copy of the sheet's set
  SheetWire* currentWire = nullptr;
  SheetNet* currentNet = nullptr;
  Handle currentBus = 0;
  int16_t currentSegment = 0;
  // On a project sheet, what the paste may change of the project through
  // the sheet: its change bits, its net and bus tables (nets named and
  // joined) and the sheet's component table (parts registered). Its package
  // lists are the sheet's, cut back by their tails.
  int32_t projectSheet = 0;
  uint8_t projectChanges = 0;
  std::vector<ProjectNet> projectNets;
  std::vector<ProjectBus> projectBuses;
  std::vector<ProjectComponentEntry> projectComponents;
};

// False when memory is short for the copy of the net or bus numbers.
bool MarkSheetBeforePaste(SheetRecord* sheet, PasteMark* mark) {
  mark->lastComponent = sheet->lastComponent;
  mark->lastText = sheet->lastText;
  mark->lastNet = sheet->lastNet;
  mark->packages = GetPackageListTails();
  mark->poolUsed = PoolUsed(sheet->namePool);
  mark->poolCapacity = PoolCapacity(sheet->namePool);
  mark->lastComponentSerial = sheet->stored.lastComponentSerial;
  mark->state = sheet->sheetState[0];
  mark->currentWire = sheet->currentWire;
  mark->currentNet = sheet->currentNet;
  mark->currentBus = sheet->currentBus;
  mark->currentSegment = sheet->currentSegment;
  if (gProject.open && sheet->projectSheetNumber > 0 && sheet->projectSheetNumber <= ProjectSheetCount()) {
    mark->projectSheet = sheet->projectSheetNumber;
    mark->projectChanges = gProject.changeFlags;
    mark->projectNets = gProject.nets;
    mark->projectBuses = gProject.buses;
    mark->projectComponents = gProject.sheets[size_t(mark->projectSheet)].components;
  }
  mark->netNumbers = HandToHand(sheet->netNumberSet);
  mark->busNumbers = mark->netNumbers ? HandToHand(sheet->busNumberSet) : 0;
  return mark->busNumbers != 0;
}

// The project as the mark kept it (after the take-back's own steps, which
// set change bits of their own).
void PutProjectBack(PasteMark* mark) {
  const int32_t s = mark->projectSheet;
  if (s <= 0 || !gProject.open || s > ProjectSheetCount()) return;
  gProject.nets.swap(mark->projectNets);
  gProject.buses.swap(mark->projectBuses);
  gProject.sheets[size_t(s)].components.swap(mark->projectComponents);
  gProject.changeFlags = mark->projectChanges;
}

// What a paste took and made so far, for taking it back.
struct PasteTakeBack {
  PasteMark mark;
  SheetRecord* pasted = nullptr;  // the copy being pasted
  std::vector<int32_t> ids, wireNumbers, segmentNumbers;
  std::vector<SheetComponent*> components;  // linked into the sheet
  Handle joining = 0;                       // a package between the copy and the sheet's list
};

// Moves what a list holds after `mark` (its old tail) into the empty list `to`.
template <typename T, typename Link>
void MoveListTail(Link* first, Link* last, T* mark, Link* toFirst, Link* toLast) {
  T* added = mark ? static_cast<T*>(mark->next) : static_cast<T*>(*first);
  if (!added) return;
  if (mark)
    mark->next = nullptr;
  else
    *first = nullptr;
  *toFirst = added;
  *toLast = *last;
  *last = mark;
}

// Takes a paste that ran short of memory back: what it linked returns to the
// copy and goes with it, the packages and names it added go, the sections it
// filled are emptied, the numbers it took are free again, and the name pool,
// net and bus numbers, component serial, modified mark, current wire and
// the project's tables and change bits are as the mark kept them. The sheet
// and the project save as they did before the paste.
void TakeBackPaste(SheetRecord* sheet, PasteTakeBack* back) {
  PasteMark& mark = back->mark;
  RemovePackagesAfter(mark.packages, back->components);
  if (back->joining && !PackageListed(back->joining)) DisposeSheetPackage(back->joining);
  if (const ProjectLink* project = OpenProjectLink(); sheet->projectSheetNumber > 0 && project)
    for (SheetComponent* c : back->components) project->unregisterComponent(sheet, c);
  if (SheetRecord* p = back->pasted) {
    MoveListTail(&sheet->firstComponent, &sheet->lastComponent, mark.lastComponent, &p->firstComponent,
                 &p->lastComponent);
    MoveListTail(&sheet->firstText, &sheet->lastText, mark.lastText, &p->firstText, &p->lastText);
    MoveListTail(&sheet->firstNet, &sheet->lastNet, mark.lastNet, &p->firstNet, &p->lastNet);
    // The texts' styles name the sheet's list: none of them is the copy's to free.
    DisposeSheetRecord(p);
  }
  for (int32_t id : back->ids) ReleaseNumber(sheet->componentIdSet, id);
  for (int32_t n : back->wireNumbers) ReleaseNumber(sheet->wireNumberSet, n);
  for (int32_t n : back->segmentNumbers) ReleaseNumber(sheet->busSegmentNumberSet, n);
  if (mark.netNumbers) {
    DisposeHandle(sheet->netNumberSet);
    sheet->netNumberSet = mark.netNumbers;
  }
  if (mark.busNumbers) {
    DisposeHandle(sheet->busNumberSet);
    sheet->busNumberSet = mark.busNumbers;
  }
  CutStringPoolBack(sheet->namePool, mark.poolUsed, mark.poolCapacity);
  sheet->stored.lastComponentSerial = mark.lastComponentSerial;
  sheet->sheetState[0] = uint8_t((sheet->sheetState[0] & ~kSheetModified) | (mark.state & kSheetModified));
  sheet->currentWire = mark.currentWire;
  sheet->currentNet = mark.currentNet;
  sheet->currentBus = mark.currentBus;
  sheet->currentSegment = mark.currentSegment;
  PutProjectBack(&mark);
}

}  // namespace

uint32_t Retoken(uint32_t token, StringPool from, StringPool to, bool* ok) {
  if ((token & 0x3FF) == 0) return 0;
  const std::string s = PoolStringOf(token, from);
  const uint32_t t = InternPoolText(to, s.data(), int16_t(s.size()), nullptr);
  if (!t) *ok = false;
  return t;
}

namespace {
bool HandScrapToOffer(SheetRecord* scrap);

// A sheet that closes is no longer the one the scrap came from (a sheet
// opened later may lie where it lay), and no paste back into it can come.
void ForgetClosingSheet(SheetRecord* sheet) {
  if (gSheetScrap.source == sheet) gSheetScrap.source = nullptr;
  ForgetScrapTethersOf(sheet);
}
// Put in once, at the start and by every Cut or Copy (which names a sheet),
// so that no sheet the clipboard names outlives its record unseen.
void WatchClosingSheets() { gSheetDisposals.PutInFront("clipboard", ForgetClosingSheet); }
}  // namespace

void ReleaseSheetScrapAtExit() {
  DropScrapTethers();
  ClearSheetScrap();
}

void ClearSheetScrap() {
  ReleaseScrapTethers();
  if (gScrapSheet) {
    SheetRecord* scrap = gScrapSheet;
    gScrapSheet = nullptr;
    if (!HandScrapToOffer(scrap)) DisposeSheetRecord(scrap);
  }
  const Rect bounds = gSheetScrap.bounds;
  const Point origin = gSheetScrap.origin;
  const bool originSet = gSheetScrap.originSet;
  gSheetScrap = SheetScrapState{};
  gSheetScrap.bounds = bounds;
  gSheetScrap.origin = origin;
  gSheetScrap.originSet = originSet;
}

namespace {

// Copy and Cut's copy; a cut's copy keeps the wires it parts from the sheet
// (see ScrapTether).
bool CopySelectionIntoScrap(SheetRecord* sheet, int16_t windowKind, bool withoutWiring, bool cut) {
  // The symbol editor's copy joins here with its window kind.
  if (!sheet || windowKind != kSheetWindowKind) return false;
  SpinBusyCursor();
  WatchClosingSheets();
  gSheetScrap.originSet = false;
  DisposeSheetUndo(sheet);
  // The clipboard takes something else: no paste back of what it holds can
  // come any more, so the junctions kept for one are freed and tidied, on
  // the sheet of its cut and on this one (a sheet saved with such a junction
  // and opened again holds it too). What is taken is what the tidy leaves.
  const bool wireSelected = sheet->currentWire != nullptr;
  ReleaseScrapTethers();
  FreeJunctionsHeldFixed(sheet);
  const Rect selected = SelectionBounds(sheet);
  if (const FindParts* find = FindPartsInUse()) find->reset(false);
  if (selected.left > selected.right) {
    // Nothing the scrap can carry: a wire selected alone (for which Edit
    // offers Cut and Copy) stays in the sheet, selected, and the beep says
    // that nothing was taken. A wire hangs on a pin or junction at one end
    // at least and a net lives by its pins, so a copy of a wire without the
    // parts it joins would be a wire of no net, which the sheet cannot hold.
    ClearSheetScrap();
    if (wireSelected) MessageBeep(0);
    return false;
  }
  if (withoutWiring)
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
      if ((c->stored.componentFlags[0] & (kComponentSelected | kComponentNetSymbol)) ==
          (kComponentSelected | kComponentNetSymbol)) {
        c->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
        --sheet->selectedComponentCount;
      }
  const Point origin = SnapToGrid(sheet, Point{selected.top, selected.left});
  SheetRecord* copy = CopySheetThroughBytes(sheet);
  std::vector<ScrapTether> tethers;
  if (copy) {
    LinkCopiedProjectSections(sheet, copy);
    // The wires the selection leaves behind go from the copy with their
    // labels, and each piece of a net it parts is named afresh with its
    // labels: each finds them (and the text before each label it unlinks)
    // through one index of the copy's texts, not a walk of them all.
    std::optional<SheetLabelIndex> labels;
    if (gClipboardLabelIndexEnabled) labels.emplace(copy);
    PruneToSelection(copy, withoutWiring, cut ? &tethers : nullptr);
  }
  if (!copy) {
    ClearSheetScrap();
    ShowMemoryAlert(kCopyNoMemoryMessage);
    return false;
  }
  OffsetSheetContents(copy, Point{int16_t(-origin.v), int16_t(-origin.h)});
  ClearSheetScrap();
  ReleaseAtExit(ReleaseSheetScrapAtExit);
  gScrapSheet = copy;
  gSheetScrap.source = sheet;
  gSheetScrap.origin = origin;
  gSheetScrap.bounds = ContentBounds(copy);
  gSheetScrap.flags = kScrapHoldsContents;
  const std::set<int32_t> parted = KeepScrapTethers(std::move(tethers), origin, sheet);
  gScrapKeptBounds = parted.empty() ? gSheetScrap.bounds : ContentBounds(copy, &parted);
  return true;
}

}  // namespace

bool CopySheetSelection(SheetRecord* sheet, int16_t windowKind, bool withoutWiring) {
  return CopySelectionIntoScrap(sheet, windowKind, withoutWiring, false);
}

bool CutSheetSelection(SheetRecord* sheet, int16_t windowKind, bool withoutWiring) {
  if (!CopySelectionIntoScrap(sheet, windowKind, withoutWiring, true)) return false;
  gSheetScrap.flags |= kScrapFromCut;
  // Only now, with the scrap whole, does the selection leave the sheet. A
  // selected bus segment that wires rest on stays, deselected.
  {
    CurrentSheetFor scope(sheet);
    for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
      for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) {
        BusSegment& segment = SegmentsOf(bus)[n];
        if ((segment.flags[0] & kSegmentSelected) && CountBusSegmentWires(bus, n + 1, false, false).count > 0) {
          segment.flags[0] &= uint8_t(~kSegmentSelected);
          --sheet->selectedSegmentCount;
          Rect r = segment.rect;
          InsetRect(&r, -2, -2);
          InvalSheetArea(sheet, r);
        }
      }
  }
  // A junction that a wire of the cut leaves stays, fixed, for a paste to
  // join that wire to again without making anything.
  FixJunctionsForPasteBack(sheet);
  sheet->currentWire = nullptr;
  sheet->currentNet = nullptr;
  sheet->currentBus = 0;
  sheet->currentSegment = 0;
  sheet->singleSelectedComponent = nullptr;  // a lone net symbol goes whole, not only its wire
  DeleteSheetSelection(sheet, withoutWiring);
  return true;
}

namespace {

// The nets whose copper lies at each of a set of points: one of their nodes
// (a pin, a junction, a wire's end) or a wire passing over the point, tested
// as a walk of the whole net list tests each net (only where its bounds hold
// the point, a wire only where its own do), for a pass that asks about many
// points: the wire ends a paste leaves open. A walk of the list per point
// made the paste grow with the product of the open ends and the sheet; this
// is built from one walk for all the points together, each wire segment
// finding the points it may pass over by a search among the points sorted
// by row and by column. It keeps for each point the first two nets in list
// order that have copper there, which answer whether one other than a given
// net has. It is meant for a pass that changes nothing between its
// look-ups, and vouches for itself: once a list link, or a net's or a
// component's bounds or name, changed since it was built (gSheetLayoutCount
// moved), or the sheet is another, it is built again at the next look-up;
// so is it when asked about a point it was not given.
class NetCopperAtPoints {
 public:
  NetCopperAtPoints(const SheetRecord* sheet, std::vector<Point> points) : sheet_(sheet), points_(std::move(points)) {}
  // Whether copper of a net other than own lies at the point.
  bool OtherNetAt(const SheetNet* own, Point p) {
    auto at = holders_.find(Key(p));
    if (at == holders_.end() || !Vouches()) {
      if (at == holders_.end()) points_.push_back(p);
      Build();
      at = holders_.find(Key(p));
    }
    const Holders& h = at->second;
    return (h.first && h.first != own) || (h.second && h.second != own);
  }

 private:
  struct Holders {
    SheetNet* first = nullptr;
    SheetNet* second = nullptr;
  };
  static uint32_t Key(Point p) { return uint32_t(uint16_t(p.v)) << 16 | uint16_t(p.h); }
  bool Vouches() const { return built_ && sheet_ == builtFor_ && gSheetLayoutCount == stamp_; }
  static bool ByRow(Point a, Point b) { return a.v != b.v ? a.v < b.v : a.h < b.h; }
  static bool ByColumn(Point a, Point b) { return a.h != b.h ? a.h < b.h : a.v < b.v; }

  // The net's copper is at p (the list is walked in order: the first two
  // nets noted are the first two of the list).
  void Note(Point p, SheetNet* net) {
    Holders& h = holders_[Key(p)];
    if (h.first == net || h.second == net) return;
    if (!h.first)
      h.first = net;
    else if (!h.second)
      h.second = net;
  }
  // Whether a point still needs this net tested: it has fewer than two
  // other nets noted.
  bool Open(Point p, const SheetNet* net) {
    const Holders& h = holders_[Key(p)];
    return !h.second && h.first != net;
  }
  // The wire passes over p as the hit test of a whole walk finds it.
  static bool WireHolds(const SheetWire* w, Point p) {
    Point at = p, from{}, to{};
    int16_t direction = 0;
    return BoundsHold(w->bounds, p) && HitTestSheetWire(w, true, &at, &from, &to, &direction, false) > 0 &&
           EqualPt(at, p);
  }
  static Point WirePointAt(const SheetWire* w, int32_t i) {
    if (i == 0) return w->start;
    if (i > w->vertexCount) return w->end;
    return WireVertices(w)[i - 1];
  }
  // The given points that the segment a-b may pass over (those inside the
  // box it spans, ends included), each handed to test.
  template <typename Test>
  void PointsOnSegment(Point a, Point b, Test test) const {
    const int16_t top = std::min(a.v, b.v), bottom = std::max(a.v, b.v);
    const int16_t left = std::min(a.h, b.h), right = std::max(a.h, b.h);
    if (a.h == b.h) {
      const auto from = std::lower_bound(byColumn_.begin(), byColumn_.end(), Point{top, left}, ByColumn);
      const auto to = std::upper_bound(from, byColumn_.end(), Point{bottom, left}, ByColumn);
      for (auto q = from; q != to; ++q) test(*q);
      return;
    }
    const auto from = std::lower_bound(byRow_.begin(), byRow_.end(), Point{top, left}, ByRow);
    const auto to = std::upper_bound(from, byRow_.end(), Point{bottom, right}, ByRow);
    for (auto q = from; q != to; ++q)
      if (q->h >= left && q->h <= right) test(*q);
  }
  void Build() {
    holders_.clear();
    for (Point p : points_) holders_[Key(p)];
    byRow_.clear();
    for (const auto& entry : holders_)
      byRow_.push_back(Point{int16_t(entry.first >> 16), int16_t(entry.first & 0xFFFF)});
    byColumn_ = byRow_;
    std::sort(byRow_.begin(), byRow_.end(), ByRow);
    std::sort(byColumn_.begin(), byColumn_.end(), ByColumn);
    for (SheetNet* net = WalkSheetNets(sheet_); net; net = net->next) {
      const Rect bounds = net->stored.bounds;
      for (SheetNetNode* node = net->firstNode; node; node = node->next) {
        const Point p = node->stored.position;
        if (holders_.count(Key(p)) && BoundsHold(bounds, p)) Note(p, net);
      }
      for (SheetWire* w : SheetNetWires(net))
        for (int32_t n = 1; n <= w->vertexCount + 1; ++n)
          PointsOnSegment(WirePointAt(w, n - 1), WirePointAt(w, n), [&](Point p) {
            if (Open(p, net) && BoundsHold(bounds, p) && WireHolds(w, p)) Note(p, net);
          });
    }
    builtFor_ = sheet_;
    stamp_ = gSheetLayoutCount;
    built_ = true;
  }

  const SheetRecord* sheet_;
  std::vector<Point> points_;
  const SheetRecord* builtFor_ = nullptr;
  uint64_t stamp_ = 0;
  bool built_ = false;
  std::unordered_map<uint32_t, Holders> holders_;
  std::vector<Point> byRow_, byColumn_;
};

// A pasted wire whose open end (an end without a node) lands on another
// net's copper would look joined to it without being so: such a wire is left
// out of the paste (described in leftOut), and what remains of its net is
// tidied (divided where it falls apart, gone when no pin is left).
void DropPastedWiresOnOtherNets(SheetRecord* sheet, const std::set<int32_t>& pastedWires,
                                SheetPartDesignators* designators, std::vector<std::string>* leftOut) {
  std::vector<std::pair<SheetNet*, SheetWire*>> open;
  std::vector<Point> ends;
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    for (SheetWire* w : SheetNetWires(net)) {
      if (!pastedWires.count(w->number) || (w->flags[0] & kWireBusEnd) || (w->startNode && w->endNode)) continue;
      open.emplace_back(net, w);
      if (!w->startNode) ends.push_back(w->start);
      if (!w->endNode) ends.push_back(w->end);
    }
  NetCopperAtPoints copper(sheet, std::move(ends));
  std::vector<std::pair<SheetNet*, SheetWire*>> dropped;
  for (auto [net, w] : open)
    if ((!w->startNode && copper.OtherNetAt(net, w->start)) || (!w->endNode && copper.OtherNetAt(net, w->end)))
      dropped.emplace_back(net, w);
  std::vector<SheetNet*> touched;
  for (auto [net, w] : dropped) {
    leftOut->push_back("the wire from " + DescribeNode(w->startNode ? w->startNode : w->endNode, designators) +
                       ", whose open end would lie on a wire, a junction or a pin it is not connected to");
    InvalSheetArea(sheet, w->bounds);
    DeleteSheetWire(w, true);
    if (std::find(touched.begin(), touched.end(), net) == touched.end()) touched.push_back(net);
  }
  for (SheetNet* net : touched) SplitDisconnectedNet(net, false);
}

// Where a pasted wire is put down: at every place, or (a wire a cut parted
// from the sheet's copper) only back where it was, at the cut's origin on
// the sheet it came from; elsewhere the paste leaves it out.
struct WireLanding {
  bool everywhere = true;
  Point onlyAt = kNoSheetPoint;
};

// The origin at which none of the pasted pins and junctions (resting, placed
// relative to the origin) lies on copper of the sheet it is not connected
// to, and none of the pasted wires put down there (their shapes relative to
// the origin) runs across a pin, a junction or a wire end of the sheet, along
// one of its wires or turns on one of its corners (each would be drawn joined
// without being so): the one given, else (unless the paste goes exactly
// there) the first of the places 36 points further on each, up to
// kPasteTries in all and inside the drawing area. The first place is looked
// at alone, the further ones together in one more walk of the sheet (the
// pasted wires are carried whole, so those at one place are not weighed
// against those at another). False when none is clear; *tried is how many
// places were looked at.
bool FindPasteLanding(const SheetRecord* sheet, const std::vector<RestingPoint>& resting,
                      const std::vector<MovedWire>& wires, const std::vector<WireLanding>& landings, bool exact,
                      Point* origin, int32_t* tried) {
  std::vector<Point> places{*origin};
  while (!exact && int32_t(places.size()) < kPasteTries) {
    const Point last = places.back();
    const Point next = PlaceScrapOrigin(
        sheet->stored.gridStep, Point{int16_t(last.v + kPasteStep), int16_t(last.h + kPasteStep)}, SheetPasteBounds());
    if (EqualPt(next, last)) break;  // held in the drawing area's corner
    places.push_back(next);
  }
  *tried = int32_t(places.size());
  // The place each point and wire of the search was put down for.
  std::vector<size_t> pointPlace, wirePlace;
  auto placed = [&](size_t k, MoveOutcome* out) {
    const Point o = places[k];
    auto shifted = [o](Point p) { return Point{int16_t(p.v + o.v), int16_t(p.h + o.h)}; };
    for (const RestingPoint& r : resting) {
      out->after.push_back(RestingPoint{shifted(r.at), r.net});
      pointPlace.push_back(k);
    }
    for (size_t n = 0; n < wires.size(); ++n) {
      if (!landings[n].everywhere && !EqualPt(landings[n].onlyAt, o)) continue;
      MovedWire moved{nullptr, wires[n].net, {}, {}, true};
      moved.after.reserve(wires[n].after.size());
      for (Point p : wires[n].after) moved.after.push_back(shifted(p));
      out->wires.push_back(std::move(moved));
      wirePlace.push_back(k);
    }
  };
  MoveOutcome first;
  placed(0, &first);
  Point at{};
  if (FindMoveBlock(sheet, first, {}, &at) == MoveBlock::kNone) return true;
  if (places.size() == 1) return false;
  pointPlace.clear();
  wirePlace.clear();
  MoveOutcome further;
  for (size_t k = 1; k < places.size(); ++k) placed(k, &further);
  MoveBlocks every;
  FindMoveBlock(sheet, further, {}, &at, &every);
  std::vector<uint8_t> blocked(places.size());
  for (uint32_t i : every.points) blocked[pointPlace[i]] = 1;
  for (uint32_t i : every.wires) blocked[wirePlace[i]] = 1;
  for (size_t k = 1; k < places.size(); ++k)
    if (!blocked[k]) {
      *origin = places[k];
      return true;
    }
  return false;
}

// Whether every number of the set up to the limit is taken (a set that
// merely could not grow has some left).
bool NumbersUsedUp(Handle set, int32_t limit) {
  for (int32_t n = 1; n <= limit; ++n)
    if (!NumberInUse(set, n)) return false;
  return true;
}

int32_t CountSheetComponents(const SheetRecord* sheet) {
  int32_t n = 0;
  for (const SheetComponent* c = sheet->firstComponent; c; c = c->next) ++n;
  return n;
}

std::string InchesText(int32_t points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", points / 72.0);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// What a paste has made and found so far, handed from step to step.
struct PasteWork {
  explicit PasteWork(SheetRecord* into) : sheet(into) {}
  SheetRecord* sheet;
  PasteTakeBack back;                                  // what to take back when it runs short
  SheetRecord* p = nullptr;                            // the copy of the scrap being pasted
  std::string tooMany;                                 // why the numbers ran out ("": they did not)
  std::map<int32_t, int32_t> idOf, wireOf, segmentOf;  // the scrap's numbers to the sheet's
  std::vector<PackagePlan> packagePlans;
  std::vector<SheetNet*> nets;  // linked into the sheet
  std::vector<SheetText*> texts, selectedTexts;
  std::vector<SheetNetNode*> selectedNodes;
  std::vector<std::pair<SheetNet*, SheetNet*>> joins;  // a sheet's net, a pasted net that joins it
};

// The sheet marked and the scrap copied aside. False when memory ran short.
bool CopyScrapAside(PasteWork* work) {
  if (!MarkSheetBeforePaste(work->sheet, &work->back.mark)) return false;
  work->p = work->back.pasted = CopySheetThroughBytes(gScrapSheet);
  return work->p != nullptr;
}

// The numbers the copy's parts, wires and bus segments take in the sheet.
// Parts, wires and bus segments are numbered with 16-bit numbers: a paste
// that needs more than the sheet has left is refused for that (tooMany says
// how many it would need), a set that could not grow for memory. False when
// either ran out.
bool TakePasteNumbers(PasteWork* work) {
  SheetRecord* sheet = work->sheet;
  SheetRecord* p = work->p;
  PasteTakeBack& back = work->back;
  auto take = [&](Handle set, std::vector<int32_t>* taken, const char* things, int32_t pasted) {
    const int32_t n = TakeLowestNumber(set, kMaxSixteenBitNumber);
    if (!n && NumbersUsedUp(set, kMaxSixteenBitNumber))
      work->tooMany = PasteTooManyMessage(things, kMaxSixteenBitNumber - int32_t(taken->size()), pasted);
    taken->push_back(n);
    return n;
  };
  const int32_t pastedParts = CountSheetComponents(p);
  for (SheetComponent* c = p->firstComponent; c; c = c->next) {
    const int32_t id = take(sheet->componentIdSet, &back.ids, "parts", pastedParts);
    if (!id) return false;
    work->idOf[c->stored.componentId] = id;
  }
  int32_t wireCount = 0;
  for (SheetNet* net = p->firstNet; net; net = net->next) wireCount += int32_t(SheetNetWires(net).size());
  for (SheetNet* net = p->firstNet; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net)) {
      const int32_t n = take(sheet->wireNumberSet, &back.wireNumbers, "wires", wireCount);
      if (!n) return false;
      work->wireOf[w->number] = n;
    }
  int32_t pastedSegments = 0;
  for (Handle bus = p->firstBus; bus; bus = BusOf(bus)->next) pastedSegments += BusOf(bus)->segmentCount;
  for (Handle bus = p->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) {
      const int32_t number = take(sheet->busSegmentNumberSet, &back.segmentNumbers, "bus segments", pastedSegments);
      if (!number) return false;
      work->segmentOf[SegmentsOf(bus)[n].number] = number;
    }
  return true;
}

// Room in the sheet's buses and package names for what the copy brings, and
// the copy's names, texts and styles in the sheet's pool and style list.
// False when memory ran short.
bool MakeRoomForPaste(PasteWork* work) {
  SheetRecord* sheet = work->sheet;
  SheetRecord* p = work->p;
  bool ok = MakeRoomInNamedBuses(p) && PlanPastedPackages(p, &work->packagePlans);
  for (SheetComponent* c = ok ? p->firstComponent.get() : nullptr; c && ok; c = c->next)
    c->stored.symbolName = Retoken(c->stored.symbolName, p->namePool, sheet->namePool, &ok);
  for (SheetText* t = ok ? p->firstText : nullptr; t && ok; t = t->next) {
    t->stored.string = Retoken(t->stored.string, p->namePool, sheet->namePool, &ok);
    t->stored.altString = Retoken(t->stored.altString, p->namePool, sheet->namePool, &ok);
    if (t->style && !(t->style = InternTextStyle(t->style, sheet->textStyles))) ok = false;
  }
  for (SheetNet* net = ok ? p->firstNet.get() : nullptr; net && ok; net = net->next) {
    SetSheetNetNameToken(net, Retoken(net->stored.name, p->namePool, sheet->namePool, &ok));
    net->stored.attributes = Retoken(net->stored.attributes, p->namePool, sheet->namePool, &ok);
  }
  return ok;
}

// The copy renumbered against the sheet.
void RenumberPaste(PasteWork* work) {
  SheetRecord* p = work->p;
  auto& idOf = work->idOf;
  auto& wireOf = work->wireOf;
  auto& segmentOf = work->segmentOf;
  for (SheetComponent* c = p->firstComponent; c; c = c->next)
    c->stored.componentId = int16_t(idOf[c->stored.componentId]);
  for (SheetNet* net = p->firstNet; net; net = net->next) {
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (IsPinNode(node)) node->componentId = idOf[node->componentId];
    for (SheetWire* w : SheetNetWires(net)) {
      w->number = int16_t(wireOf[w->number]);
      if (w->flags[0] & kWireBusEnd) w->busSegment = int16_t(segmentOf[w->busSegment]);
    }
  }
  for (Handle bus = p->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n)
      SegmentsOf(bus)[n].number = int16_t(segmentOf[SegmentsOf(bus)[n].number]);
  for (SheetText* t = p->firstText; t; t = t->next) {
    if (t->stored.textKind == kTextNetLabel)
      SetSheetTextOwnerNumber(t, int16_t(wireOf[t->stored.ownerNumber]));
    else if (t->stored.textKind == kTextBusLabel)
      SetSheetTextOwnerNumber(t, int16_t(segmentOf[t->stored.ownerNumber]));
    else if (t->stored.ownerId != 0 && idOf.count(t->stored.ownerId))
      SetSheetTextOwnerId(t, int16_t(idOf[t->stored.ownerId]));
  }
}

// Where the copy lands. A pasted pin or junction put down on the sheet's
// wires, junctions, pins or wire ends, or a pasted wire run across them,
// along a wire of the sheet or turning on its corner, would look joined to
// them without being so: the paste goes on 36 points at a time to the first
// place where none is (a cut pasted back, or a paste where a click put it,
// goes there or nowhere). A wire a cut parted from the sheet's copper lands
// only back where it was. (A pasted wire whose open end lands on another
// net is left out of the paste later, and said.) False when no place is
// clear; *tried is how many were looked at.
bool LandPaste(const PasteWork& work, const PastedTethers& parted, bool exact, Point* origin, int32_t* tried) {
  const bool source = ScrapTethersCameFrom(work.sheet);
  // A pin the cut parted from the junction on its own point (a net
  // symbol's pin that took a second wire there), put back where it was,
  // rests on that junction's net: the wire between them joins it again.
  std::unordered_map<uint32_t, const SheetNet*> rejoined;
  auto key = [](Point p) { return uint32_t(uint16_t(p.v)) << 16 | uint16_t(p.h); };
  for (SheetNet* net = exact && source ? work.p->firstNet.get() : nullptr; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net)) {
      const auto t = parted.find(w->number);
      if (t == parted.end() || !EqualPt(PasteBackOrigin(*t->second), *origin)) continue;
      const SheetNetNode* pin = w->startNode ? w->startNode : w->endNode;
      if (!pin || !IsPinNode(pin) || !EqualPt(pin->stored.position, t->second->scrapAt)) continue;
      if (const SheetNetNode* junction = TetherJunction(work.sheet, *t->second))
        rejoined.emplace(key(t->second->scrapAt), junction->net);
    }
  std::vector<RestingPoint> resting;
  for (SheetComponent* c = work.p->firstComponent; c; c = c->next)
    for (SheetElement* e = c->firstElement; e; e = e->next)
      if (e->head.kind == kElementNode) {
        const auto on = rejoined.find(key(e->head.points[0]));
        resting.push_back(RestingPoint{e->head.points[0], on == rejoined.end() ? nullptr : on->second});
      }
  for (SheetNet* net = work.p->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (!IsPinNode(node)) resting.push_back(RestingPoint{node->stored.position, net});
  std::vector<MovedWire> wires;
  std::vector<WireLanding> landings;
  for (SheetNet* net = work.p->firstNet; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net)) {
      wires.push_back(MovedWire{nullptr, net, {}, WireShape(w), true});
      WireLanding landing;
      if (const auto t = parted.find(w->number); t != parted.end()) {
        landing.everywhere = false;
        if (source) {
          landing.onlyAt = PasteBackOrigin(*t->second);
          // Put back, it joins the net of the junction the cut kept for it:
          // that net's copper it may run along or across, as it did.
          if (const SheetNetNode* junction = TetherJunction(work.sheet, *t->second)) wires.back().net = junction->net;
        }
      }
      landings.push_back(landing);
    }
  return FindPasteLanding(work.sheet, resting, wires, landings, exact, origin, tried);
}

// The copy's parts, texts and nets linked into the sheet (the copy keeps
// its buses and packages for the next steps).
void LinkPasteIntoSheet(PasteWork* work) {
  SheetRecord* sheet = work->sheet;
  SheetRecord* p = work->p;
  if (sheet->currentWire) InvalSheetArea(sheet, sheet->currentWire->bounds);
  sheet->currentWire = nullptr;
  sheet->currentNet = nullptr;
  sheet->currentBus = 0;
  sheet->currentSegment = 0;
  for (SheetComponent* c = p->firstComponent; c;) {
    SheetComponent* next = c->next;
    c->next = nullptr;
    c->stored.componentFlags[0] = uint8_t((c->stored.componentFlags[0] | kComponentSelected) & ~kComponentPackaged);
    StampSheetComponentSerial(c, sheet);
    AppendSheetComponent(c, &sheet->firstComponent, &sheet->lastComponent);
    if (sheet->projectSheetNumber > 0 && OpenProjectLink()) OpenProjectLink()->registerComponent(sheet, c);
    work->back.components.push_back(c);
    c = next;
  }
  for (SheetText* t = p->firstText; t;) {
    SheetText* next = t->next;
    t->next = nullptr;
    if (sheet->lastText)
      sheet->lastText->next = t;
    else
      sheet->firstText = t;
    sheet->lastText = t;
    work->texts.push_back(t);
    if (TextSelected(t)) work->selectedTexts.push_back(t);
    t = next;
  }
  for (SheetNet* net = p->firstNet; net;) {
    SheetNet* next = net->next;
    net->next = nullptr;
    net->stored.flags[0] &= uint8_t(~(kNetSelected | kNetLinked));
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    work->nets.push_back(net);
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (node->stored.flags[0] & kNodeSelected) work->selectedNodes.push_back(node);
    net = next;
  }
  p->firstComponent = p->lastComponent = nullptr;
  p->firstText = p->lastText = nullptr;
  p->firstNet = p->lastNet = nullptr;
}

// The pasted parts joined to the sheet's packages, the pasted texts and nets
// to its names (the nets that join the sheet's noted in joins), room made
// for what follows. These may still run short of memory, and change nothing
// of the sheet's own until they are through: an error, and the paste can be
// taken back whole.
OSErr JoinPasteToSheet(PasteWork* work) {
  SheetRecord* sheet = work->sheet;
  SheetRecord* p = work->p;
  const OSErr err = ArmFailureFrame([&] {
    JoinPastedPackages(p, work->packagePlans, &work->back.joining);
    // Title-block fields read from the sheet they are now on (the scrap has no file).
    for (SheetText* t : work->texts) RefreshTitleBlockText(sheet, t);
    NamePastedNets(sheet, p, work->nets, &work->joins);
    if (gSchematicPrefs && (gSchematicPrefs->namingOptions & kUniquePastedRefDes))
      MakePastedRefDesUnique(sheet, work->back.components);
    MakeRoomForJoins(p, work->joins);
    // A bus the sheet does not have joins the project's buses, through which
    // its member nets link to the other sheets.
    if (sheet->projectSheetNumber > 0)
      for (Handle bus = p->firstBus; bus; bus = BusOf(bus)->next)
        if (!FindBusByName(BusOf(bus)->name, 0)) RegisterProjectBus(bus, sheet);
  });
  if (err == noErr) {
    DisposeHandle(work->back.mark.netNumbers);
    DisposeHandle(work->back.mark.busNumbers);
  }
  return err;
}

// The sheet's selection is the paste.
void SelectPaste(PasteWork* work) {
  SheetRecord* sheet = work->sheet;
  ClearSheetSelection(sheet);
  for (SheetComponent* c : work->back.components) {
    c->stored.componentFlags[0] |= kComponentSelected;
    ++sheet->selectedComponentCount;
    sheet->singleSelectedComponent = c;
  }
  for (SheetText* t : work->selectedTexts) {
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagSelected));
    ++sheet->selectedTextCount;
    if (IsRemovableSheetText(t)) ++sheet->selectedRemovableTextCount;
    sheet->singleSelectedText = t;
  }
  for (SheetNetNode* node : work->selectedNodes) node->stored.flags[0] |= kNodeSelected;
}

// The paste's buses into the sheet and the copy gone, then its nets joined
// to the sheet's: those named alike, the wires a cut parted put back (or
// left out), and the pasted wires whose open end would lie on another net
// left out (described in leftOut).
void SettlePaste(PasteWork* work, const std::vector<TetherPlan>& tetherPlans, std::vector<std::string>* leftOut) {
  SheetRecord* sheet = work->sheet;
  PasteBuses(sheet, work->p);
  DisposeSheetRecord(work->p);
  work->p = work->back.pasted = nullptr;
  // Each join below takes a pasted net out of the list, found after the net
  // the list knows before it, and renames the labels of the net whose name
  // goes, found through one index of the sheet's texts for them all (a
  // block pasted back joins a net for each wire it rejoins: a walk of the
  // list or of every text for each grew with the block times the sheet).
  const SheetNetPredecessors kept(sheet);
  std::optional<SheetLabelIndex> labels;
  if (gClipboardLabelIndexEnabled && !SheetLabelIndex::Of(sheet)) labels.emplace(sheet);
  // Two nets named by net symbols or bridges, or two members of one bus
  // with one name, are one net: the pasted net joins the sheet's.
  for (const auto& [sheetNet, pastedNet] : work->joins) CombineSheetNets(sheetNet, pastedNet, false);
  // The designators of the sheet's parts, read once for every wire told of.
  SheetPartDesignators designators(sheet);
  SettleTetheredWires(sheet, tetherPlans, &designators, leftOut);
  std::set<int32_t> pastedWires;
  for (const auto& [from, to] : work->wireOf) pastedWires.insert(to);
  DropPastedWiresOnOtherNets(sheet, pastedWires, &designators, leftOut);
}

}  // namespace

std::string PasteNowhereMessage(Point first, int32_t tried) {
  std::string text = "The paste was not put down: with its top left corner at " + InchesText(first.h) +
                     " in across and " + InchesText(first.v) +
                     " in down, a pin or a junction of it would lie on, or a wire of it would run across or along, a "
                     "wire, a junction, a pin or a wire end it is not connected to";
  if (tried > 1)
    text += ", and so it would at each of the next " + std::to_string(tried - 1) +
            " places, each 36 points further down and right";
  return text + ". Click a free spot with the selection tool and paste again: the paste lands there.";
}

std::string PasteTooManyMessage(const char* things, int32_t held, int32_t pasted) {
  auto grouped = [](int32_t n) {
    std::string digits = std::to_string(n), text;
    for (size_t k = 0; k < digits.size(); ++k) {
      if (k && (digits.size() - k) % 3 == 0) text += ',';
      text += digits[k];
    }
    return text;
  };
  return std::string("The paste was not put down: a sheet holds at most ") + grouped(kMaxSixteenBitNumber) + " " +
         things + ", and this one holds " + grouped(held) + " and the paste brings " + grouped(pasted) + ", " +
         grouped(held + pasted) + " in all. Paste fewer " + things + " at a time, or put them on another sheet.";
}

std::string PasteLeftOutMessage(const std::vector<std::string>& wires) {
  constexpr size_t kNamed = 5;
  std::string text =
      wires.size() == 1 ? "The paste left out " : "The paste left out " + std::to_string(wires.size()) + " wires: ";
  for (size_t k = 0; k < wires.size() && k < kNamed; ++k) text += (k ? "; " : "") + wires[k];
  if (wires.size() > kNamed) text += "; and " + std::to_string(wires.size() - kNamed) + " more";
  return text + ".";
}

bool PasteSheetScrap(SheetRecord* sheet, int16_t windowKind) {
  // The symbol editor's paste joins here with its window kind.
  if (!sheet || windowKind != kSheetWindowKind || !gScrapSheet || !(gSheetScrap.flags & kScrapHoldsContents))
    return false;
  SpinBusyCursor();
  CurrentSheetFor scope(sheet);
  StringPoolIndexing interning;  // every pasted name, text and designator is interned
  const SheetScrapState scrapBefore = gSheetScrap;
  const bool exact = ScrapPasteIsExact();
  Point origin = TakeScrapPasteOrigin(sheet->stored.gridStep, SheetPasteBounds());
  PasteWork work(sheet);
  // Taken back whole, the paste can be tried again as it was.
  auto takeBack = [&] {
    TakeBackPaste(sheet, &work.back);
    gSheetScrap = scrapBefore;
  };
  auto refuse = [&] {
    takeBack();
    if (!work.tooMany.empty())
      ShowAlertMessage(kStopAlert, work.tooMany);
    else
      ShowMemoryAlert(kPasteNoMemoryMessage);
    return false;
  };

  // Everything the paste adds is made aside first.
  if (!CopyScrapAside(&work) || !TakePasteNumbers(&work) || !MakeRoomForPaste(&work)) return refuse();
  RenumberPaste(&work);
  const PastedTethers parted = TethersByPastedWire(work.wireOf);
  ReturnPinStubsToTheirJunctions(work.p, parted);
  int32_t tried = 0;
  const Point first = origin;
  if (!LandPaste(work, parted, exact, &origin, &tried)) {
    // Nowhere clear: the person is told where it would have landed and how to place it.
    takeBack();
    MessageBeep(0);
    ShowInfoMessage(PasteNowhereMessage(first, tried));
    return false;
  }
  OffsetSheetContents(work.p, origin);
  std::vector<TetherPlan> tetherPlans;
  if (!PlanTetheredWires(sheet, work.p, origin, parted, &tetherPlans)) return refuse();

  // Linked into the sheet. The steps that join the pasted parts to the
  // sheet's packages and names may still run short of memory: until they
  // are through, nothing of the sheet's own is changed, so that the paste
  // can be taken back whole (the selection changes only after them).
  LinkPasteIntoSheet(&work);
  if (JoinPasteToSheet(&work) != noErr) return refuse();

  // From here on nothing needs memory it was not given beforehand.
  SelectPaste(&work);
  gSheetScrap.flags |= kScrapPasted;
  gSheetScrap.origin = origin;
  std::vector<std::string> leftOut;
  SettlePaste(&work, tetherPlans, &leftOut);
  if (sheet->selectedComponentCount != 1) sheet->singleSelectedComponent = nullptr;
  if (sheet->selectedTextCount != 1) sheet->singleSelectedText = nullptr;
  RebuildSheetHilite(sheet);
  Rect pasted = gSheetScrap.bounds;
  if (pasted.left <= pasted.right) {
    OffsetRect(&pasted, origin.h, origin.v);
    InvalSheetArea(sheet, pasted);
  }
  MarkSheetModified(sheet, true, true);
  if (!leftOut.empty()) ShowInfoMessage(PasteLeftOutMessage(leftOut));
  return true;
}

void SelectAllInSheet(SheetRecord* sheet, int16_t windowKind, bool textsOnly) {
  // The symbol editor's select all joins here with its window kind.
  if (!sheet || windowKind != kSheetWindowKind) return;
  sheet->currentWire = nullptr;
  sheet->currentNet = nullptr;
  sheet->singleSelectedComponent = nullptr;
  if (!textsOnly) {
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
      if (!(c->stored.componentFlags[0] & kComponentSelected)) {
        c->stored.componentFlags[0] |= kComponentSelected;
        ++sheet->selectedComponentCount;
      }
    for (SheetNet* net = sheet->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        if (!IsPinNode(node)) node->stored.flags[0] |= kNodeSelected;
    for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
      BusOf(bus)->flags[0] |= kSegmentSelected;
      for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n)
        if (!(SegmentsOf(bus)[n].flags[0] & kSegmentSelected)) {
          SegmentsOf(bus)[n].flags[0] |= kSegmentSelected;
          ++sheet->selectedSegmentCount;
        }
    }
  }
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    const uint16_t f = TextFlagsWord(t);
    if ((f & (kTextFlagHidden | kTextFlagSelected)) || (!textsOnly && t->stored.textKind != kTextLoose)) continue;
    SetTextFlagsWord(t, uint16_t(f | kTextFlagSelected));
    ++sheet->selectedTextCount;
    if (IsRemovableSheetText(t)) ++sheet->selectedRemovableTextCount;
  }
  sheet->singleSelectedComponent = nullptr;
  if (sheet->selectedComponentCount == 1)
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
      if (c->stored.componentFlags[0] & kComponentSelected) sheet->singleSelectedComponent = c;
  sheet->singleSelectedText = nullptr;
  RebuildSheetHilite(sheet);
}

void SetScrapOriginByClick(SheetRecord* sheet, Point point) {
  gSheetScrap.origin = SnapToGrid(sheet, point);
  gSheetScrap.originSet = true;
}

namespace {

constexpr int16_t kPictureMargin = 16;

void DrawScrapContents(SheetRecord* scrap) {
  for (SheetComponent* c = scrap->firstComponent; c; c = c->next) DrawSheetComponent(c);
  for (SheetNet* net = scrap->firstNet; net; net = net->next) {
    for (SheetWire* w : SheetNetWires(net)) DrawSheetWire(w, false, false);
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (!IsPinNode(node)) DrawNetJunction(node, false, false);
  }
  for (SheetText* t = scrap->firstText; t; t = t->next)
    if (!(TextFlagsWord(t) & kTextFlagHidden)) DrawSheetText(t, scrap->namePool);
}

}  // namespace

namespace {

// The PNG rendering is at most this many pixels along its longer side.
constexpr double kRenderingSide = 2000.0;

uint64_t gScrapPicturesDrawn = 0;

// The picture's frame: the contents with the junctions' dots, grown by 16 points.
Rect ScrapFrame(SheetRecord* scrap) {
  Rect frame = kEmptySheetRect;
  UniteInto(&frame, ContentBounds(scrap));
  for (SheetNet* net = scrap->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      const Point p = node->stored.position;
      UniteInto(&frame, Rect{int16_t(p.v - 4), int16_t(p.h - 4), int16_t(p.v + 4), int16_t(p.h + 4)});
    }
  if (frame.left > frame.right) frame = Rect{0, 0, 0, 0};
  InsetRect(&frame, -kPictureMargin, -kPictureMargin);
  return frame;
}

// Paints the frame in the background colour and the scrap over it, with a
// port on the device whose top-left corner is the frame's.
void DrawScrapOnDevice(SheetRecord* scrap, QPaintDevice* device, const Rect& frame, double scale) {
  ++gScrapPicturesDrawn;
  GrafPtr saved = GetPort();
  GrafPort port{};
  if (OpenPortOnDevice(&port, device, &frame, scale) != noErr) return;
  SetPort(&port);
  RGBColor background{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&background);
  PaintRect(&frame);
  PenNormal();
  if (PushSheetDrawFlags()) {
    gSheetDrawFlags = (gSheetDrawFlags | kSheetDrawColor) & ~(kSheetDrawPinMarkers | kSheetDrawPrinting);
    DrawScrapContents(scrap);
    PopSheetDrawFlags();
  }
  FlushPort(&port);
  ClosePort(&port);
  SetPort(saved);
}

bool ScrapHoldsContents() { return gScrapSheet && (gSheetScrap.flags & kScrapHoldsContents); }

std::string ScrapPicture(SheetRecord* scrap) {
  const Rect frame = ScrapFrame(scrap);
  MetafileRecorder recorder(frame);
  recorder.Comment(kOwnPictureComment, sizeof kOwnPictureComment);
  DrawScrapOnDevice(scrap, &recorder, frame, 1.0);
  return recorder.Finish();
}

std::string ScrapRendering(SheetRecord* scrap) {
  const Rect frame = ScrapFrame(scrap);
  const double width = frame.right - frame.left, height = frame.bottom - frame.top;
  const double scale = std::min(1.0, kRenderingSide / std::max(width, height));
  QImage image(std::max(1, int(width * scale)), std::max(1, int(height * scale)), QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.fill(Qt::white);
  DrawScrapOnDevice(scrap, &image, frame, scale);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), size_t(bytes.size()));
}

// The scrap's picture as the clipboard offers it: drawn only when a program
// asks for it (a Copy draws nothing), from the scrap the Copy made, in the
// colours and with the drawing flags the Copy saw, so that what is pasted
// elsewhere is what was copied whatever changed since. The scrap is the
// clipboard module's while it is current; when it is cleared while still
// offered (a Copy that took nothing leaves the clipboard as it was), the
// offer keeps it, and it goes with the offer once the clipboard's contents
// are replaced.
class ScrapOffer;
ScrapOffer* gScrapOffer = nullptr;  // the one on the clipboard

class ScrapOffer final : public ScrapPictureSource {
 public:
  explicit ScrapOffer(SheetRecord* scrap)
      : scrap_(scrap), settings_(gSheetDrawingSettings), drawFlags_(gSheetDrawFlags) {
    gScrapOffer = this;
  }
  ~ScrapOffer() override { Withdraw(); }
  ScrapOffer(const ScrapOffer&) = delete;
  ScrapOffer& operator=(const ScrapOffer&) = delete;
  std::string Picture() override { return DrawnAsCopied(ScrapPicture); }
  std::string Rendering() override { return DrawnAsCopied(ScrapRendering); }
  bool TakeOver(SheetRecord* scrap) {
    if (!scrap || scrap != scrap_) return false;
    owned_ = true;
    return true;
  }
  // It draws nothing more, its scrap gone if it held it.
  void Withdraw() {
    if (gScrapOffer == this) gScrapOffer = nullptr;
    SheetRecord* scrap = scrap_;
    scrap_ = nullptr;
    if (owned_) DisposeSheetRecord(scrap);
    owned_ = false;
  }

 private:
  std::string DrawnAsCopied(std::string (*draw)(SheetRecord*)) {
    if (!scrap_) return {};
    const SheetDrawingSettings settings = gSheetDrawingSettings;
    const uint32_t drawFlags = gSheetDrawFlags;
    gSheetDrawingSettings = settings_;
    gSheetDrawFlags = drawFlags_;
    std::string bytes = draw(scrap_);
    gSheetDrawingSettings = settings;
    gSheetDrawFlags = drawFlags;
    return bytes;
  }
  SheetRecord* scrap_;
  bool owned_ = false;  // handed over by ClearSheetScrap
  const SheetDrawingSettings settings_;
  const uint32_t drawFlags_;
};

bool HandScrapToOffer(SheetRecord* scrap) { return gScrapOffer && gScrapOffer->TakeOver(scrap); }

// At the end of the run the offer lets its scrap go (the clipboard may
// outlive every release).
void WithdrawScrapOffer() {
  if (gScrapOffer) gScrapOffer->Withdraw();
}

}  // namespace

std::string MakeScrapPicture() { return ScrapHoldsContents() ? ScrapPicture(gScrapSheet) : std::string(); }

std::string MakeScrapRendering() { return ScrapHoldsContents() ? ScrapRendering(gScrapSheet) : std::string(); }

uint64_t ScrapPicturesDrawn() { return gScrapPicturesDrawn; }

void RunSheetCopyCommand(SheetRecord* sheet, bool cut, bool withoutWiring) {
  // The system clipboard is emptied only once there is something to put on
  // it: a copy that failed leaves what another program had put there.
  PutScrapOnClipboard(cut ? CutSheetSelection(sheet, kSheetWindowKind, withoutWiring)
                          : CopySheetSelection(sheet, kSheetWindowKind, withoutWiring));
}

void PutScrapOnClipboard(bool done) {
  if (done) {
    OSErr err = ZeroScrap();
    if (!err && ScrapHoldsContents()) {
      ReleaseAtExit(WithdrawScrapOffer);
      err = OfferScrapPicture(std::make_unique<ScrapOffer>(gScrapSheet));
    }
    if (err) ShowAlertMessage(kStopAlert, kClipboardWriteMessage);
  }
  gScrapSequence = GetScrapChangeCount();
}

void InstallSheetClipboard() {
  gSchematicDatabaseHooks.keepsFixedJunction = KeepsJunctionForPasteBack;
  WatchClosingSheets();
}

void RunSheetPasteCommand(SheetRecord* sheet, bool fillRectangles) {
  if (!sheet) return;
  const ForeignClipboard foreign = TakeForeignClipboard(sheet->currentTextStyle, fillRectangles);
  if (foreign != kClipboardOurs) DisposeSheetUndo(sheet);
  if (foreign == kClipboardRefused) return;
  // Nothing to paste yet: a beep rather than nothing at all.
  if (!gScrapSheet || !(gSheetScrap.flags & kScrapHoldsContents)) {
    MessageBeep(0);
    return;
  }
  PasteSheetScrap(sheet, kSheetWindowKind);
}

ForeignClipboard TakeForeignClipboard(TextStyle* textStyle, bool fillRectangles) {
  const int32_t now = GetScrapChangeCount();
  if (now != gScrapSequence) {
    // Another program wrote to the clipboard: its picture becomes the scrap.
    gScrapSequence = now;
    std::string emf = GetScrapData("image/emf");
    if (emf.empty()) {
      const std::string text = GetScrapData("text/plain");
      if (!text.empty()) emf = TypesetTextPicture(text, textStyle);
    }
    if (!emf.empty()) {
      PictureImport picture;
      std::string problem;
      if (!ImportMetafile(emf, fillRectangles, &picture, &problem)) {
        // The picture was refused: nothing is pasted (not an older scrap).
        ShowAlertMessage(kStopAlert, problem);
        DisposePictureImport(&picture);
        return kClipboardRefused;
      } else if (PictureImportMadeSomething(picture)) {
        SheetRecord* scrap = NewSheetRecord();
        Rect bounds{};
        if (scrap && MovePictureIntoScrap(&picture, scrap, &bounds)) {
          const Point origin = gSheetScrap.origin;
          const bool originSet = gSheetScrap.originSet;
          ClearSheetScrap();
          ReleaseAtExit(ReleaseSheetScrapAtExit);
          gScrapSheet = scrap;
          gSheetScrap.source = reinterpret_cast<const void*>(intptr_t(-1));
          gSheetScrap.bounds = bounds;
          gSheetScrap.origin = origin;
          gSheetScrap.originSet = originSet;
          gSheetScrap.flags = kScrapHoldsContents;
        } else {
          if (scrap) DisposeSheetRecord(scrap);
          ShowMemoryAlert(kPasteNoMemoryMessage);
          DisposePictureImport(&picture);
          return kClipboardRefused;
        }
      } else {
        // Another program's picture that holds nothing to draw: nothing is
        // pasted either, rather than our older scrap.
        DisposePictureImport(&picture);
        MessageBeep(0);
        return kClipboardRefused;
      }
      DisposePictureImport(&picture);
      return kClipboardImported;
    }
  }
  return kClipboardOurs;
}

void SetClipboardLabelIndexEnabled(bool enabled) { gClipboardLabelIndexEnabled = enabled; }

void SetClipboardProjectNetNumbersGathered(bool gathered) { gClipboardProjectNetNumbersGathered = gathered; }
