/*
 * Writes one layer of the current design in one pass. PlotLayerGerber builds a LayerWalk, which
 * collects the layer's items and files each under the aperture positions it could match, and then
 * visits the positions from the top down to D10. An item that matches is written and marked there,
 * and what is still open at D10 is painted. The marks live in the design's own records, so
 * ClearPlotMarks has to run before the same items can be written again. An open GerberJobItems
 * keeps the collected lists from one call to the next.
 */
#include "photoplot/shapes/GerberLayer.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "photoplot/apertures/ApertureTable.h"
#include "photoplot/gerber/GerberHeader.h"
#include "photoplot/gerber/GerberOptions.h"
#include "photoplot/gerber/GerberPads.h"
#include "photoplot/gerber/GerberShapes.h"
#include "photoplot/gerber/GerberStream.h"
#include "photoplot/shapes/GerberElementWriters.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

// The position being plotted. The matching functions read it as a hidden input, so it must be set
// before any of them is called.
int16_t gAperturePosition = kFirstAperturePosition;
int16_t gTopPosition = kLastAperturePosition;
// False in single aperture mode: no sizes are compared then, and every item is visited at the one
// position walked.
bool gMatchMode = true;
bool gSpokeMatch = false;
// The position SelectPaintAperture chose last, kept so that the same aperture is not selected
// twice in a row. Each layer call sets it back to D10.
int16_t gSelectedPosition = kFirstAperturePosition;
Str255 gCurrentDcodeText = {0};
int16_t gPlotLayerNumber = 0;

// The via and text writers may be null. The walk then skips only the writing; the items are still
// marked as if written.
GerberViaWriter gGerberViaPadWriter = WriteViaPad;
GerberViaWriter gGerberViaThermalWriter = WriteViaThermal;
GerberTextWriter gGerberTextWriter = WriteTextItem;

namespace {

// ---- Element writers of this room -------------------------------------------------------

void WriteRoundPadElement(const GerberElementCall& c) {
  PaintRoundPad(c.point, c.element->param[0], c.element->param[1]);
}
void WriteOvalPadElement(const GerberElementCall& c) {
  PaintOvalPad(c.point, c.element->param[0], c.element->param[2], c.element->kind);
}
void WriteSquarePadElement(const GerberElementCall& c) {
  PaintSquarePad(c.point, c.element->param[0], c.element->param[1]);
}
void WriteRectPadElement(const GerberElementCall& c) {
  PaintRectPad(c.point, c.element->param[0], c.element->param[1], int16_t(c.element->param[2] / 2), c.element->kind);
}
void WriteHoleElement(const GerberElementCall& c) { PaintHole(c.point, c.element->param[1]); }
void WriteTargetElement(const GerberElementCall& c) { PaintTarget(c.point, c.element->param[0]); }

// Kinds whose items the generator writes (the others write nothing).
bool IsWrittenKind(int16_t kind) {
  switch (kind) {
    case kRoundPadKind:
    case kOvalPadHKind:
    case kOvalPadVKind:
    case kSquarePadKind:
    case kRectPadHKind:
    case kRectPadVKind:
    case kLineKind:
    case kRectFrameKind:
    case kHoleKind:
    case kDConnectorVKind:
    case kDConnectorHKind:
    case kToPackageKind:
    case kOvalFrameKind:
    case kTargetKind:
    case kDConnectorMirroredVKind:
    case kDConnectorMirroredHKind:
    case kChipCarrierKind:
    case kFlatPackKind:
    case kRectFilledKind:
    case kOvalFilledKind:
    case kArcKind:
    case kArcWedgeKind:
    case kTriangleFrameKind:
    case kTriangleFilledKind:
    case kMarkerKind:
      return true;
    default:
      // Both ranges rest on consecutive kind numbers: spoke pads through thermal rings, then the
      // ticked lines and arcs. A kind numbered in between would count as written.
      return kind >= kSpokePadRoundKind && kind <= kThermalRectKind
                 ? true
                 : (kind >= kTickedLineKind && kind <= kTickedArcOutKind);
  }
}

std::vector<GerberKindWriter>& KindTable() {
  static std::vector<GerberKindWriter> table = [] {
    // One entry more than there are kinds. The last one has no writer and stands for every kind
    // number out of range.
    std::vector<GerberKindWriter> t(kGerberKindCount + 1, GerberKindWriter{kPaintNone, 0, nullptr});
    auto set = [&t](std::initializer_list<int16_t> kinds, int16_t size, int16_t style, GerberElementWriter write) {
      for (int16_t k : kinds) t[size_t(k)] = GerberKindWriter{size, style, write};
    };
    set({kRoundPadKind}, kPaintWidth, kStyleRound, WriteRoundPadElement);
    set({kOvalPadHKind, kOvalPadVKind}, kPaintWidth, kStyleRound, WriteOvalPadElement);
    set({kSquarePadKind}, kPaintWidth, kStyleSquare, WriteSquarePadElement);
    set({kRectPadHKind, kRectPadVKind}, kPaintWidth, kStyleSquare, WriteRectPadElement);
    set({kHoleKind}, 10, kStyleRound, WriteHoleElement);
    set({kTargetKind}, 10, kStyleRound, WriteTargetElement);
    set({kLineKind}, kPaintWidth, kStyleRound, WriteLineElement);
    set({kRectFrameKind}, kPaintWidth, kStyleSquare, WriteRectangleElement);
    set({kDConnectorVKind, kDConnectorHKind, kDConnectorMirroredVKind, kDConnectorMirroredHKind}, kPaintNone, 0,
        WriteStaggeredElement);
    set({kToPackageKind}, kPaintNone, 0, WriteCircularElement);
    set({kOvalFrameKind}, kPaintWidth, kStyleRound, WriteOvalElement);
    set({kChipCarrierKind, kFlatPackKind}, kPaintNone, 0, WriteChipCarrierElement);
    set({kRectFilledKind}, kPaintWidth, kStyleSquare, WriteRectangleElement);
    set({kOvalFilledKind}, kPaintNone, 0, WriteOvalElement);
    set({kArcKind, kArcWedgeKind}, kPaintWidth, kStyleRound, WriteArcShapeElement);
    set({kTriangleFrameKind, kTriangleFilledKind}, kPaintWidth, kStyleRound, WriteTriangleElement);
    set({kSpokePadRoundKind, kSpokePadOvalKind}, kPaintParam4, kStyleRound, WriteThermalElement);
    set({kSpokePadSquareKind, kSpokePadRectKind}, kPaintParam4, kStyleSquare, WriteThermalElement);
    set({kLinePadKind, kTickedLineKind, kTickedLineRightKind, kTickedLineLeftKind}, kPaintWidth, 7, WriteLineElement);
    set({kThermalRoundKind, kThermalOvalKind}, kPaintParam4, kStyleRound, WriteRingElement);
    set({kThermalSquareKind, kThermalRectKind}, kPaintParam4, kStyleSquare, WriteRingElement);
    set({kMarkerKind}, 5, kStyleRound, WriteMarkerElement);
    set({kTickedArcInKind, kTickedArcOutKind}, kPaintWidth, 7, WriteArcShapeElement);
    return t;
  }();
  return table;
}

bool NoPositiveThermals() { return gDesignDefaults && gDesignDefaults->photoNoPositiveThermals; }

// ---- Matching ------------------------------------------------------------------------------

// An aperture an item may match: sizes, style and draw flag (-1 any), and
// which part of a thermal it is.
enum Part : uint8_t { kWhole, kPadPart, kSpokePart };
struct MatchKey {
  int16_t first, second, style, draw;
  Part part;
};

bool KeyMatches(const MatchKey& k, const ApertureEntry& e) {
  return e.firstSize == k.first && e.secondSize == k.second && e.style == k.style &&
         (k.draw < 0 || e.drawFlag == k.draw);
}

// With flashes and draws combined a line accepts either sort of aperture, otherwise only a draw
// one.
int16_t LineDrawFlag() { return gCombineFlashDraw ? int16_t(-1) : int16_t(kDrawCode); }

// The apertures an element matches by its kind; *all for an item that matches
// whatever aperture is plotted.
int ElementKeys(const DesignElement& e, int16_t pass, MatchKey k[3], bool* all) {
  *all = false;
  const int16_t p1 = e.param[0], p3 = e.param[2], p4 = e.param[3];
  const int16_t a = int16_t(std::abs(e.param[1])), b = int16_t(std::abs(e.param[2]));
  const bool noPositive = NoPositiveThermals();
  switch (e.kind) {
    case kRoundPadKind:
    case kOvalPadHKind:
    case kOvalPadVKind:
    case kSquarePadKind:
    case kRectPadHKind:
    case kRectPadVKind:
      k[0] = {p1, p3, e.kind, kFlashCode, kWhole};
      return 1;
    case kLineKind:
    case kLinePadKind:
    case kTickedLineKind:
    case kTickedLineRightKind:
    case kTickedLineLeftKind:
    case kTickedArcInKind:
    case kTickedArcOutKind:
      k[0] = {p1, p1, kStyleRound, LineDrawFlag(), kWhole};
      return 1;
    case kRectFilledKind:
      // In pass 1 the rectangle goes out as a region, which does not depend on the aperture's
      // size, so any position will do.
      if (pass == 1) {
        *all = true;
        return 0;
      }
      // The sides may be listed in either order: 60 across by 20 down matches a 60/20 entry of the
      // square or V style and a 20/60 entry of the H style.
      k[0] = {a, b, kStyleSquare, kFlashCode, kWhole};
      k[1] = {b, a, kStyleRectH, kFlashCode, kWhole};
      k[2] = {a, b, kStyleRectV, kFlashCode, kWhole};
      return 3;
    case kOvalFilledKind:
      k[0] = {a, b, kStyleRound, kFlashCode, kWhole};
      k[1] = {b, a, kStyleOvalH, kFlashCode, kWhole};
      k[2] = {a, b, kStyleOvalV, kFlashCode, kWhole};
      return 3;
    case kSpokePadRoundKind:
    case kSpokePadSquareKind:
      if (!noPositive) {
        k[0] = {p1, p3, e.kind, kFlashCode, kWhole};
        return 1;
      }
      // Without positive thermals the item needs two apertures, a flash for the pad and a draw for
      // the spokes. It is finished only after both have been visited.
      k[0] = {p1, p3, e.kind == kSpokePadRoundKind ? kStyleRound : kStyleSquare, kFlashCode, kPadPart};
      k[1] = {p4, p4, kStyleRound, kDrawCode, kSpokePart};
      return 2;
    case kSpokePadOvalKind:
    case kSpokePadRectKind:
      if (!noPositive) {
        k[0] = {p1, p3, e.kind, kFlashCode, kWhole};
        return 1;
      }
      // The shorter side comes first: p1 of 60 with p3 of 20 gives the key 20/60 in an H style.
      // Equal sides take the V style.
      if (p3 < p1)
        k[0] = {p3, p1, e.kind == kSpokePadOvalKind ? kStyleOvalH : kStyleRectH, kFlashCode, kPadPart};
      else
        k[0] = {p1, p3, e.kind == kSpokePadOvalKind ? kStyleOvalV : kStyleRectV, kFlashCode, kPadPart};
      k[1] = {p4, p4, kStyleRound, kDrawCode, kSpokePart};
      return 2;
    case kThermalRoundKind:
    case kThermalOvalKind:
    case kThermalSquareKind:
    case kThermalRectKind:
      k[0] = {p1, p3, e.kind, kFlashCode, kWhole};
      return 1;
    case kMarkerKind:
      // The size agrees with the marker's paint size in KindTable; change both together.
      k[0] = {5, 5, kStyleRound, LineDrawFlag(), kWhole};
      return 1;
    default:
      // Without keys an element is not a candidate at any position above D10 and waits to be
      // painted there.
      return 0;
  }
}

// The apertures a via pad matches.
int TiePadKeys(const DesignElement& pad, MatchKey k[2]) {
  const int16_t w = pad.param[0], l = pad.param[2], s = pad.param[3];
  const bool noPositive = NoPositiveThermals();
  int n = 0;
  switch (pad.kind) {
    case kRoundPadKind:
    case kOvalPadHKind:
    case kOvalPadVKind:
    case kSquarePadKind:
    case kRectPadHKind:
    case kRectPadVKind:
      k[n++] = {w, l, pad.kind, kFlashCode, noPositive ? kPadPart : kWhole};
      break;
    case kSpokePadRoundKind:
    case kSpokePadSquareKind:
      k[n++] = noPositive
                   ? MatchKey{w, l, pad.kind == kSpokePadRoundKind ? kStyleRound : kStyleSquare, kFlashCode, kPadPart}
                   : MatchKey{w, l, pad.kind, kFlashCode, kWhole};
      break;
    case kSpokePadOvalKind:
    case kSpokePadRectKind:
      if (!noPositive)
        k[n++] = {w, l, pad.kind, kFlashCode, kWhole};
      else if (w <= l)
        k[n++] = {w, l, pad.kind == kSpokePadOvalKind ? kStyleOvalV : kStyleRectV, kFlashCode, kPadPart};
      else
        k[n++] = {l, w, pad.kind == kSpokePadOvalKind ? kStyleOvalH : kStyleRectH, kFlashCode, kPadPart};
      break;
    case kThermalRoundKind:
    case kThermalOvalKind:
    case kThermalSquareKind:
    case kThermalRectKind:
      k[n++] = {w, l, pad.kind, kFlashCode, kWhole};
      // Rings leave here so that the spoke key below is not added for them.
      return n;
    default:
      return 0;
  }
  if (noPositive) k[n++] = {s, s, kStyleRound, kDrawCode, kSpokePart};
  return n;
}

const ApertureEntry& PlottedEntry() { return ApertureAt(gApertureTable, gAperturePosition); }

// The match of an element at the position being plotted, with its marks:
// a thermal's pad part or spoke part.
bool MatchElement(DesignElement* e, int16_t pass) {
  // The first matching key wins, so one position finishes at most one part of a thermal. The flag
  // set on the element tells Device later which parts are done.
  MatchKey keys[3];
  bool all = false;
  int n = ElementKeys(*e, pass, keys, &all);
  if (all) return true;
  for (int i = 0; i < n; ++i) {
    if (!KeyMatches(keys[i], PlottedEntry())) continue;
    if (keys[i].part == kPadPart) BitSet(e->flags, kElementPadPartBit);
    if (keys[i].part == kSpokePart) {
      gSpokeMatch = true;
      BitSet(e->flags, kElementSpokePartBit);
    }
    return true;
  }
  return false;
}

// ---- The walks of one call ----------------------------------------------------------------

uint64_t KeyCode(int16_t first, int16_t second, int16_t style, int16_t draw) {
  // Going through uint16_t keeps a negative value from spreading its sign bits into the
  // neighbouring fields, so different keys cannot share a code.
  return (uint64_t(uint16_t(first)) << 48) | (uint64_t(uint16_t(second)) << 32) | (uint64_t(uint16_t(style)) << 16) |
         uint16_t(draw);
}

struct DeviceRef {
  Handle object;
  int32_t index;
};

struct LinkRef {
  NetRecord* net;
  LinkRecord* link;
};

// An element of a plotted object on a layer.
struct LayerDevice {
  Handle object;
  int32_t index;
  bool plane;  // of a plane object
};

// The traces and vias of the design's nets in walking order (nets in store
// order, each net's links, then each net's ties), and the elements of its
// plotted objects by layer in walking order (objects in list order, each
// object's elements from its last).
struct NetItems {
  struct Net {
    NetRecord* net;
    size_t firstLink, endLink;
  };
  DesignRecord* design = nullptr;
  std::vector<Net> nets;  // nets with links
  // The links and ties point at the design's own records, so the lists are good only while those
  // records stay in place.
  std::vector<LinkRecord*> links;
  std::vector<TieRecord*> ties;
  uint64_t layersCollected = 0;                           // bit n: devices[n] holds layer n's elements
  bool elementsCleared = false;                           // the marks of every element were cleared
  uint64_t layersMarked = 0;                              // bit n: layer n was walked since the marks were cleared
  bool tracksMarked = false;                              // a trace segment was marked since then
  std::vector<LayerDevice> devices[kDataLayerCount + 1];  // by layer, 1..32
};

int32_t PlottedElementCount(const DesignObject* o) {
  // Takes the smaller of the stored count and what the block can hold: a count of 10 over a block
  // of 8 elements gives 8. No block gives 0.
  return o->elements ? std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize) : 0;
}

DesignElement* ElementOf(const LayerDevice& d) {
  // Looked up through the handles at each use; the lists keep a handle and an index, not an
  // element pointer.
  return HandleAs<DesignElement>(HandleAs<DesignObject>(d.object)->elements) + d.index;
}

// The elements of the plotted objects on a layer (1..32). A job collects
// every layer's in one walk of the objects, at its first use; a single call
// only its layer's.
const std::vector<LayerDevice>& CollectLayerDevices(const DesignRecord* design, int16_t layer, NetItems* items,
                                                    bool allLayers) {
  const uint64_t bit = uint64_t(1) << layer;
  if (items->layersCollected & bit) return items->devices[layer];
  // A job marks every layer as collected at once, so later layers return immediately, even empty
  // ones. The two modes must not be mixed on one NetItems: a layer collected alone would be
  // appended a second time by a later walk for all layers.
  items->layersCollected |= allLayers ? ~uint64_t(0) : bit;
  for (Handle h = design->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (BitTst(o->flags, kObjectNotPlottedBit)) continue;
    const bool plane = BitTst(o->flags, kObjectPlaneBit);
    const DesignElement* es = HandleAs<DesignElement>(o->elements);
    for (int32_t i = PlottedElementCount(o) - 1; i >= 0; --i) {
      const int16_t on = es[i].layer;
      // Layer numbers outside 1..32 are dropped, since they have no list in devices.
      if (on == layer || (allLayers && on >= 1 && on <= kDataLayerCount))
        items->devices[on].push_back(LayerDevice{h, i, plane});
    }
  }
  return items->devices[layer];
}

void CollectNetItems(DesignRecord* design, NetItems* items) {
  *items = NetItems();
  // The store was emptied just above, so its record of cleared and marked layers is gone too, and
  // the next ClearPlotMarks goes over every element again.
  items->design = design;
  void* p = nullptr;
  for (int32_t n = 0; design->netStore && NextUsedElement(design->netStore, &n, &p);) {
    auto* net = static_cast<NetRecord*>(p);
    void* q = nullptr;
    const size_t first = items->links.size();
    for (int32_t l = 0; net->links && NextUsedElement(net->links, &l, &q);)
      items->links.push_back(static_cast<LinkRecord*>(q));
    // Links of one net lie next to each other in links, so a net needs only its first and end
    // index. Nets without links are left out, but their ties are still collected.
    if (items->links.size() > first) items->nets.push_back({net, first, items->links.size()});
    for (int32_t t = 0; net->ties && NextUsedElement(net->ties, &t, &q);)
      items->ties.push_back(static_cast<TieRecord*>(q));
  }
}

// The items of the open photoplot job (collected at their first use), or none.
NetItems* gJobNetItems = nullptr;
NetItems gJobNetItemsStore;

// The design's net items: the job's, or collected into *local.
const NetItems& NetItemsOf(DesignRecord* design, NetItems* local) {
  if (!gJobNetItems) {
    CollectNetItems(design, local);
    return *local;
  }
  // A fresh store has no design, so the first use collects; a change of the current design
  // collects anew.
  if (gJobNetItems->design != design) CollectNetItems(design, gJobNetItems);
  return *gJobNetItems;
}

// The elements of a layer: the job's, or collected into *local.
const std::vector<LayerDevice>& LayerDevicesOf(DesignRecord* design, int16_t layer, NetItems* local) {
  if (!gJobNetItems) return CollectLayerDevices(design, layer, local, false);
  if (gJobNetItems->design != design) CollectNetItems(design, gJobNetItems);
  return CollectLayerDevices(design, layer, gJobNetItems, true);
}

// What one call of PlotLayerGerber walks: the layer's items in walking order
// and, per table position, the items that may match it. An item is written
// at a position only when it matches it there, so only those are visited;
// at D10 (and without matching) every item is.
class LayerWalk {
 public:
  LayerWalk(DesignRecord* design, int16_t pass, int16_t layer)
      : design_(design), pass_(pass), layer_(layer), bit_(LayerBit(layer)) {
    // Has to come first, because the items look up their keys in the index built here.
    IndexTable();
    CollectDevices();
    if (pass == 3) {
      // Outside a job this empties localItems_, the layer's elements included. It must therefore
      // follow CollectDevices, which has by then copied what it needs into devices_.
      const NetItems& items = NetItemsOf(design, &localItems_);
      CollectLinks(items);
      CollectTies(items);
    }
  }

  bool holdsPlane() const { return holdsPlane_; }
  const std::vector<int16_t>& positions() const { return positions_; }

  void Devices(int16_t p) {
    ShowPlotStatus("Devices");
    Visit(p, devices_.size(), deviceCandidates_, [this](size_t i) { Device(devices_[i]); });
  }
  void Nets(int16_t p) {
    ShowPlotStatus("Nets");
    // Only pass 3 fills the lists of links and ties. In the other passes the candidate lists have
    // no entry for p, so Nets and TiePoints must not be called.
    Visit(p, links_.size(), linkCandidates_, [this](size_t i) { Link(links_[i]); });
  }
  void TiePoints(int16_t p) {
    ShowPlotStatus("Tie Points");
    Visit(p, ties_->size(), tieCandidates_, [this](size_t i) { Tie((*ties_)[i]); });
  }
  void Texts(bool singlePenPass);

 private:
  template <typename F>
  void Visit(int16_t p, size_t count, const std::vector<std::vector<int32_t>>& candidates, F&& visit) {
    // At D10 every item has to be looked at, because those without a matching aperture are still
    // open. Items already written are turned away by their marks.
    if (p == kFirstAperturePosition || !gMatchMode) {
      for (size_t i = 0; i < count && !gPlotOutputFailed; ++i) {
        if (i % 256 == 0) IdleSpinCursor();
        visit(i);
      }
      return;
    }
    // The lists only narrow the search: each visit compares the item with the plotted entry again
    // and checks its marks.
    for (int32_t i : candidates[size_t(p)]) {
      if (gPlotOutputFailed) break;
      visit(size_t(i));
    }
  }

  // Positions of the table that hold the layer, top first, and their keys.
  void IndexTable() {
    int16_t top = gTopPosition;
    for (int16_t p = top; p >= kFirstAperturePosition; --p) {
      const ApertureEntry& e = ApertureAt(gApertureTable, p);
      // A position that does not list the layer is left out, D10 included. Without D10 the layer's
      // unmatched items and its texts are not written.
      if (!(e.layers & bit_)) continue;
      positions_.push_back(p);
      // D10 is not indexed, because Visit goes over all items there anyway.
      if (p > kFirstAperturePosition && e.firstSize > 0)
        index_[KeyCode(e.firstSize, e.secondSize, e.style, e.drawFlag)].push_back(p);
    }
  }

  // Adds item i to the candidates of every position holding one of the keys.
  void AddCandidates(std::vector<std::vector<int32_t>>& candidates, const MatchKey* keys, int n, int32_t i) {
    if (candidates.empty()) candidates.resize(kLastAperturePosition + 1);
    for (int k = 0; k < n; ++k)
      for (int16_t draw : {kFlashCode, kDrawCode}) {
        // The index holds exact draw flags, so a key that accepts any is looked up under both
        // codes.
        if (keys[k].draw >= 0 && keys[k].draw != draw) continue;
        auto it = index_.find(KeyCode(keys[k].first, keys[k].second, keys[k].style, draw));
        if (it == index_.end()) continue;
        for (int16_t p : it->second) {
          std::vector<int32_t>& list = candidates[size_t(p)];
          // Items arrive in rising order, so a comparison with the last entry is enough to avoid
          // duplicates: a link with three segments of width 12 is listed once.
          if (list.empty() || list.back() != i) list.push_back(i);
        }
      }
  }

  // Whether a plane object has a positive element on the layer.
  bool FindPlane(const std::vector<LayerDevice>& layerDevices) const {
    for (const LayerDevice& d : layerDevices)
      if (d.plane && !BitTst(ElementOf(d)->flags, kElementClearBit)) return true;
    return false;
  }

  // The layer's elements in walking order. Pass 1 writes only the elements of
  // plane objects and pass 2 only the layers that hold a plane: what these
  // passes would skip is not collected.
  void CollectDevices() {
    deviceCandidates_.resize(kLastAperturePosition + 1);
    const std::vector<LayerDevice>& layerDevices = LayerDevicesOf(design_, layer_, &localItems_);
    holdsPlane_ = FindPlane(layerDevices);
    if (pass_ == 2 && !holdsPlane_) return;
    devices_.reserve(layerDevices.size());
    for (const LayerDevice& d : layerDevices) {
      if (pass_ == 1 && !d.plane) continue;
      int32_t n = int32_t(devices_.size());
      devices_.push_back(DeviceRef{d.object, d.index});
      MatchKey keys[3];
      bool all = false;
      int k = ElementKeys(*ElementOf(d), pass_, keys, &all);
      if (all) {
        // Filed under every position of the layer. The first one visited writes the element, and
        // its mark turns away the rest.
        for (int16_t p : positions_) deviceCandidates_[size_t(p)].push_back(n);
      } else {
        AddCandidates(deviceCandidates_, keys, k, n);
      }
    }
  }

  void CollectLinks(const NetItems& items) {
    linkCandidates_.resize(kLastAperturePosition + 1);
    for (const NetItems::Net& n : items.nets) {
      NetRecord* net = n.net;
      if (!(LoadLayerSet(net->layers) & bit_)) continue;
      const bool ratsHidden = IsThermalRatHidden(net);
      for (size_t l = n.firstLink; l < n.endLink; ++l) {
        LinkRecord* link = items.links[l];
        if (ratsHidden && BitTst(link->flags, kLinkThermalRatBit)) continue;
        int32_t i = int32_t(links_.size());
        // Listed even if no segment finds an aperture, so that D10 can still paint it.
        links_.push_back(LinkRef{net, link});
        auto add = [&](const TrackEnd& t) {
          if (t.layer != layer_) return;
          MatchKey key{t.width, t.width, kStyleRound, LineDrawFlag(), kWhole};
          AddCandidates(linkCandidates_, &key, 1, i);
        };
        add(link->end);
        // Must make the same choice as Link, which ignores the corners of a straight link.
        if (!BitTst(link->flags, kLinkStraightBit))
          for (int32_t c = 0; c < CornerCount(link); ++c) add(Corners(link)[c].track);
      }
    }
  }

  void CollectTies(const NetItems& items) {
    tieCandidates_.resize(kLastAperturePosition + 1);
    ties_ = &items.ties;
    for (size_t i = 0; i < items.ties.size(); ++i) {
      const DesignElement* pad = ViaPad(items.ties[i]);
      if (!pad) continue;
      MatchKey keys[2];
      // The number counts all ties, those skipped above too, because TiePoints uses it as an index
      // into the shared list. TiePadKeys fills keys while the arguments are evaluated, before
      // AddCandidates reads them.
      AddCandidates(tieCandidates_, keys, TiePadKeys(*pad, keys), int32_t(i));
    }
  }

  static int32_t CornerCount(const LinkRecord* link) {
    if (!link->corners || link->cornerCount <= 0) return 0;
    return std::min<int32_t>(link->cornerCount, GetHandleSize(link->corners) / kCornerSize);
  }
  static TrackCorner* Corners(const LinkRecord* link) { return HandleAs<TrackCorner>(link->corners); }

  // The via stack's pad of a via tie on the layer, or none.
  const DesignElement* ViaPad(const TieRecord* tie) const {
    if (!BitTst(tie->viaFlags, kTieViaStackBit) || tie->kind != kTieVia) return nullptr;
    if (tie->viaStack < 0 || tie->viaStack >= kViaStackCount) return nullptr;
    // The stacks are indexed from 0 while layers count from 1, so layer 1 is entry 0. The result
    // may still be an entry without a pad kind, which Tie checks.
    return &design_->viaStacks[tie->viaStack][layer_ - 1];
  }

  void Device(const DeviceRef& ref);
  void Link(const LinkRef& ref);
  void Tie(TieRecord* tie);
  void Segment(Point from, Point to, TrackEnd* track);

  DesignRecord* design_;
  int16_t pass_;
  int16_t layer_;
  uint32_t bit_;
  bool holdsPlane_ = false;
  std::vector<int16_t> positions_;
  std::unordered_map<uint64_t, std::vector<int16_t>> index_;
  std::vector<DeviceRef> devices_;
  std::vector<std::vector<int32_t>> deviceCandidates_;
  std::vector<LinkRef> links_;
  std::vector<std::vector<int32_t>> linkCandidates_;
  NetItems localItems_;  // the items of a call outside a job
  // Points into this same object until CollectTies replaces it, so a LayerWalk must not be copied
  // or moved.
  const std::vector<TieRecord*>* ties_ = &localItems_.ties;
  std::vector<std::vector<int32_t>> tieCandidates_;
};

void LayerWalk::Device(const DeviceRef& ref) {
  const DesignObject* o = HandleAs<DesignObject>(ref.object);
  DesignElement* e = HandleAs<DesignElement>(o->elements) + ref.index;
  ResetGerberModalXY();
  bool plane = BitTst(o->flags, kObjectPlaneBit);
  // Only an uncleared element of a plane object counts as positive. A plane's cleared elements go
  // with the ordinary ones to passes 2 and 3.
  bool positive = plane && !BitTst(e->flags, kElementClearBit);
  // Pass 1 writes the planes, pass 2 what a plane layer clears, pass 3 the rest.
  if (positive) {
    if (pass_ != 1) return;
    SetGerberPolarity(kPolarityDark);
  } else {
    if (pass_ == 1) return;
    if (pass_ == 2 && !holdsPlane_) return;
  }
  // An element written in pass 2 keeps its mark, so pass 3 does not repeat it unless the marks are
  // cleared in between.
  if (BitTst(e->flags, kElementPlottedBit)) return;

  GerberElementCall call{e, e->point, e->point, e->bounds, pass_};
  // The far corner is computed in board coordinates and then shifted like the other points. All of
  // them are copies, so the design itself does not move.
  call.end = Point{int16_t(e->point.v + e->param[2]), int16_t(e->point.h + e->param[1])};
  Point topLeft{e->bounds.top, e->bounds.left}, bottomRight{e->bounds.bottom, e->bounds.right};
  for (Point* p : {&call.point, &call.end, &topLeft, &bottomRight}) ApplyPlotOffset(p);
  call.bounds = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};

  gElementMatches = gSpokeMatch = false;
  // D10 is compared too, so an element of exactly that size can be flashed there. Without matching
  // the flag stays false and filled shapes are stroked.
  if (gAperturePosition >= kFirstAperturePosition && gMatchMode) gElementMatches = MatchElement(e, pass_);
  if (!gElementMatches && gAperturePosition != kFirstAperturePosition && gMatchMode) return;

  const GerberKindWriter& writer = GerberKindWriterFor(e->kind);
  // Above D10 the matched aperture is already the right one. Only D10 has to look for one to paint
  // with, except for a region, which needs none.
  if (gAperturePosition == kFirstAperturePosition && writer.paintSize != kPaintNone &&
      !(e->kind == kRectFilledKind && pass_ == 1)) {
    int16_t size = writer.paintSize;
    if (size == kPaintWidth) {
      size = e->param[0];
      // Strokes use an aperture of half the width unless D10 has exactly the full width: with D10
      // at 10, widths of 10 and of 20 both look for size 10.
      if (ApertureAt(gApertureTable, kFirstAperturePosition).firstSize != std::abs(size)) size = int16_t(size / 2);
    } else if (size == kPaintParam4) {
      size = e->param[3];
    }
    SelectPaintAperture(size, writer.paintStyle);
  }
  if (writer.write) writer.write(call);

  bool thermal = e->kind >= kSpokePadRoundKind && e->kind <= kSpokePadRectKind;
  // A thermal put together from two parts stays open until both bits are set; marking it after the
  // first would keep the other aperture from writing its part.
  if (!thermal || !NoPositiveThermals() ||
      (BitTst(e->flags, kElementPadPartBit) && BitTst(e->flags, kElementSpokePartBit)))
    BitSet(e->flags, kElementPlottedBit);
}

void LayerWalk::Segment(Point from, Point to, TrackEnd* track) {
  if (track->layer != layer_ || (track->flags & kTrackPlottedMask)) return;
  bool matches = LinkWidthMatches(track->width);
  if (!matches && gAperturePosition != kFirstAperturePosition && gMatchMode) return;
  gElementMatches = matches;
  // from and to are this function's own copies, so Link can go on from the unshifted points.
  ApplyPlotOffset(&from);
  ApplyPlotOffset(&to);
  WriteLineBetween(from, to, track->width);
  track->flags = int16_t(track->flags | kTrackPlottedMask);
  // Without this note the next ClearPlotMarks of the job would leave the traces marked, and they
  // would be missing from later layers' output.
  if (gJobNetItems) gJobNetItems->tracksMarked = true;
}

void LayerWalk::Link(const LinkRef& ref) {
  LinkRecord* link = ref.link;
  ResetGerberModalXY();
  if (BitTst(link->flags, kLinkStraightBit)) {
    Segment(link->startPoint, link->endPoint, &link->end);
    return;
  }
  Point from = link->startPoint;
  TrackCorner* corners = Corners(link);
  // A corner's track describes the segment that ends at that corner, and link->end describes the
  // last one. from moves on even when a segment is skipped, so the next one starts in the right
  // place.
  for (int32_t c = 0, n = CornerCount(link); c < n && !gPlotOutputFailed; ++c) {
    Segment(from, corners[c].point, &corners[c].track);
    from = corners[c].point;
  }
  if (!gPlotOutputFailed) Segment(from, link->endPoint, &link->end);
}

void LayerWalk::Tie(TieRecord* tie) {
  // Both masks hold one bit per layer, for the pad and for the spokes, whereas kTiePlottedBit
  // closes the tie on all layers.
  uint32_t& padDone = tie->workValues[0];
  uint32_t& spokeDone = tie->workValues[1];
  if (BitTst(tie->viaFlags, kTiePlottedBit)) return;
  if ((padDone & bit_) && (spokeDone & bit_)) return;
  const DesignElement* pad = ViaPad(tie);
  // A tie that is not a stacked via has no pad to write. Marking it lets later visits return at
  // the top.
  if (!BitTst(tie->viaFlags, kTieViaStackBit) || tie->kind != kTieVia) {
    BitSet(tie->viaFlags, kTiePlottedBit);
    padDone |= bit_;
    spokeDone |= bit_;
    return;
  }
  if (!pad || pad->kind <= kNoElementKind) return;  // no pad on this layer: neither written nor marked
  gElementMatches = gSpokeMatch = false;
  // TiePadMatches also sets the layer's bit in padDone or spokeDone, which refer to the same work
  // values, so the tests after the write see what this position has added.
  gElementMatches = gMatchMode && TiePadMatches(pad, tie, layer_);
  if (!gElementMatches && gAperturePosition != kFirstAperturePosition && gMatchMode) return;
  ResetGerberModalXY();
  bool thermal = IsGapPadKind(pad->kind);
  GerberViaWriter write = thermal ? gGerberViaThermalWriter : gGerberViaPadWriter;
  if (write) write(tie, pad, layer_);
  if (pad->kind >= kSpokePadRoundKind && pad->kind <= kSpokePadRectKind) {
    if (!NoPositiveThermals()) {
      BitSet(tie->viaFlags, kTiePlottedBit);
      padDone |= bit_;
      spokeDone |= bit_;
    } else if ((padDone & bit_) && (spokeDone & bit_)) {
      // Each part set its own bit at its own aperture position; only with both is the thermal
      // complete.
      BitSet(tie->viaFlags, kTiePlottedBit);
    }
  } else if (!BitTst(tie->viaFlags, kTieNotMarkedPerLayerBit)) {
    padDone |= bit_;
    spokeDone |= bit_;
  }
}

void LayerWalk::Texts(bool singlePenPass) {
  ShowPlotStatus("Text");
  SelectPaintAperture(10, kStyleRound);
  if (pass_ != 3) return;
  for (TextRecord* t = design_->textListHead; t && !gPlotOutputFailed; t = t->next) {
    if (t->stored.layer != layer_ || TextFlag(t, kTextNotPlottedBit) || TextFlag(t, kTextPlottedBit)) continue;
    Str255 string;
    GetTextString(t, design_->labelPool, string);
    // The first byte of the string is its length. An empty text is passed over without being
    // marked.
    if (string[0] == 0) continue;
    ResetGerberModalXY();
    if (gGerberTextWriter) {
      GerberTextCall call;
      call.text = t;
      int16_t size = t->style ? t->style->size : 0;
      if (t->style) {
        TextStyleMetrics metrics{};
        GetTextStyleMetrics(t->style, &metrics);
        call.stackStep = metrics.ascent;
      } else {
        call.stackStep = 0;
      }
      // Both flags together give 270, the default case below.
      call.rotation = int16_t((TextFlag(t, kTextRot90) ? 90 : 0) + (TextFlag(t, kTextRot180) ? 180 : 0));
      call.mirrored = TextFlag(t, kTextDrawLeft);
      call.stacked = TextFlag(t, kTextVertical);
      const Rect& b = t->stored.bounds;
      // The start lies one text size in from the edge where the text begins: at rotation 0 with
      // size 12, top 100 and left 40 it is v 112, h 40. A mirrored text starts at the opposite end
      // of the same line, here at the right.
      switch (call.rotation) {
        case 0:
          call.start = Point{int16_t(b.top + size), call.mirrored ? b.right : b.left};
          break;
        case 90:
          call.start = Point{call.mirrored ? b.bottom : b.top, int16_t(b.right - size)};
          break;
        case 180:
          call.start = Point{int16_t(b.bottom - size), call.mirrored ? b.left : b.right};
          break;
        default:
          call.start = Point{call.mirrored ? b.top : b.bottom, int16_t(b.left + size)};
          break;
      }
      ApplyPlotOffset(&call.start);
      // Comes after the start point, which still depends on the real rotation; stacked text is
      // then handed on unrotated.
      if (call.stacked) call.rotation = 0;
      call.bold = t->style && t->style->face != 0;
      call.singlePenPass = singlePenPass;
      call.string = PStrToString(string);
      gGerberTextWriter(call);
    }
    SetTextFlag(t, kTextPlottedBit, true);
  }
}

std::string DcodeText(int16_t position) { return "D" + std::to_string(DcodeOfPosition(position)) + "*"; }

}  // namespace

// ---- Public ---------------------------------------------------------------------------------

GerberKindWriter& GerberKindWriterFor(int16_t kind) {
  std::vector<GerberKindWriter>& t = KindTable();
  // All kinds out of range share the spare entry, so a change made through the returned reference
  // would affect every one of them.
  return (kind >= 0 && kind < kGerberKindCount) ? t[size_t(kind)] : t[kGerberKindCount];
}

std::vector<int16_t> GerberKindsWithoutWriter() {
  std::vector<int16_t> kinds;
  for (int16_t k = 0; k < kGerberKindCount; ++k)
    if (IsWrittenKind(k) && !GerberKindWriterFor(k).write) kinds.push_back(k);
  return kinds;
}

bool GerberViasWritten() { return gGerberViaPadWriter && gGerberViaThermalWriter; }
bool GerberTextsWritten() { return gGerberTextWriter != nullptr; }

int16_t FindPaintAperture(int16_t size, int16_t style) {
  if (gSingleApertureMode || !gMatchMode) return kFirstAperturePosition;
  int16_t found = kFirstAperturePosition;
  // The search does not stop at the first hit, so among equal entries the lowest position wins.
  // D10 is the answer when nothing fits.
  for (int16_t p = gTopPosition; p > kFirstAperturePosition; --p) {
    const ApertureEntry& e = ApertureAt(gApertureTable, p);
    if (e.firstSize == size && e.secondSize == size && e.style == style &&
        (e.drawFlag == kDrawCode || gCombineFlashDraw))
      found = p;
  }
  return found;
}

bool SelectPaintAperture(int16_t size, int16_t style) {
  int16_t p = FindPaintAperture(size, style);
  if (p == gSelectedPosition) return false;
  QueueDcodeSelection(p);
  gSelectedPosition = p;
  // The pen is set together with the selection, so that strokes are laid out for the aperture that
  // will draw them.
  SetPenFromSize(ApertureAt(gApertureTable, p).firstSize);
  return true;
}

void QueueDcodeSelection(int16_t position) {
  // Nothing is written here: the line waits in gPendingDcodeLine, and a later selection replaces
  // it.
  std::string text = (position != kFirstAperturePosition && gMatchMode) ? DcodeText(position) : std::string("D10*");
  StringToPStr(text, gCurrentDcodeText);
  StringToPStr(text + "\r\n", gPendingDcodeLine);
  gDcodePending = true;
}

bool LinkWidthMatches(int16_t width) {
  // Traces are not matched at D10 but painted there, unlike elements and via pads, which may match
  // D10 as well.
  if (gAperturePosition <= kFirstAperturePosition || !gMatchMode) return false;
  const ApertureEntry& e = PlottedEntry();
  return e.style == kStyleRound && e.firstSize == width && e.secondSize == width &&
         (e.drawFlag == kDrawCode || gCombineFlashDraw);
}

bool TiePadMatches(const DesignElement* pad, TieRecord* tie, int16_t layer) {
  if (gAperturePosition < kFirstAperturePosition || !gMatchMode) return false;
  MatchKey keys[2];
  int n = TiePadKeys(*pad, keys);
  for (int i = 0; i < n; ++i) {
    if (!KeyMatches(keys[i], PlottedEntry())) continue;
    // The tie itself records which part this aperture supplies, so a call has a lasting effect and
    // is not a mere question.
    if (keys[i].part == kPadPart) tie->workValues[0] |= LayerBit(layer);
    if (keys[i].part == kSpokePart) {
      gSpokeMatch = true;
      tie->workValues[1] |= LayerBit(layer);
    }
    return true;
  }
  return false;
}

void ShowPlotStatus(const char* what) {
  std::string note = PStrToString(gPlotDesignName) + ":\nTool#" + std::to_string(gPlotToolNumber) + "  Data Layer #" +
                     std::to_string(gPlotLayerNumber) + " doing " + what + " using " + PStrToString(gCurrentDcodeText);
  ShowStatusNote(note);
}

void ClearPlotMarks() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  NetItems local;
  // Fetched before the job's fields are read, because a changed design starts them afresh.
  const NetItems& items = NetItemsOf(design, &local);
  auto clear = [](DesignElement* e) {
    for (int32_t bit : {kElementPlottedBit, kElementPadPartBit, kElementSpokePartBit}) BitClr(e->flags, bit);
  };
  if (gJobNetItems && gJobNetItems->elementsCleared) {
    // Since the job cleared every element, only the layers it walked were marked.
    for (int16_t layer = 1; layer <= kDataLayerCount; ++layer)
      if (gJobNetItems->layersMarked & (uint64_t(1) << layer))
        for (const LayerDevice& d : gJobNetItems->devices[layer]) clear(ElementOf(d));
  } else {
    for (Handle h = design->objectListHead; h;) {
      const DesignObject* o = HandleAs<DesignObject>(h);
      Handle next = o->next;
      if (o->elements) {
        DesignElement* es = HandleAs<DesignElement>(o->elements);
        for (int32_t i = 0, count = PlottedElementCount(o); i < count; ++i) clear(&es[i]);
      }
      h = next;
    }
  }
  // Once the job cleared every mark, the traces are cleared again only when a
  // walk marked one (the films of legends and masks mark none).
  const bool tracks = !gJobNetItems || !gJobNetItems->elementsCleared || gJobNetItems->tracksMarked;
  // tracks was worked out before these fields are reset. In the opposite order it would be false
  // in every job, and the traces would keep their marks.
  if (gJobNetItems) {
    gJobNetItems->elementsCleared = true;
    gJobNetItems->layersMarked = 0;
    gJobNetItems->tracksMarked = false;
  }
  for (TieRecord* tie : items.ties) {
    BitClr(tie->viaFlags, kTiePlottedBit);
    tie->workValues[0] = tie->workValues[1] = 0;
  }
  for (size_t l = 0; tracks && l < items.links.size(); ++l) {
    LinkRecord* link = items.links[l];
    link->end.flags = int16_t(link->end.flags & ~kTrackPlottedMask);
    // Corners are cleared for straight links too, though Link does not mark those.
    if (link->corners && link->cornerCount > 0) {
      int32_t count = std::min<int32_t>(link->cornerCount, GetHandleSize(link->corners) / kCornerSize);
      TrackCorner* c = HandleAs<TrackCorner>(link->corners);
      for (int32_t i = 0; i < count; ++i) c[i].track.flags = int16_t(c[i].track.flags & ~kTrackPlottedMask);
    }
  }
  for (TextRecord* t = design->textListHead; t; t = t->next) SetTextFlag(t, kTextPlottedBit, false);
}

// Only the outermost object owns the store; a nested one changes nothing, and its end leaves the
// lists in place. They point into the design, whose records must stay put while the job is open.
GerberJobItems::GerberJobItems() : owner_(gJobNetItems == nullptr) {
  if (!owner_) return;
  gJobNetItemsStore = NetItems();
  gJobNetItems = &gJobNetItemsStore;
}

GerberJobItems::~GerberJobItems() {
  if (!owner_) return;
  gJobNetItems = nullptr;
  gJobNetItemsStore = NetItems();
}

void PlotLayerGerber(int16_t pass, int16_t layer, bool singlePenPass) {
  gPlotLayerNumber = layer;
  gSelectedPosition = kFirstAperturePosition;
  gGerberPolarity = 0;
  gPlotOutputFailed = false;
  gGerberToFile = true;
  WriteApertureLog();
  SetPenFromSize(gPenSize);
  // Must be known before the walk is built, since IndexTable starts from it. In single aperture
  // mode only D10 remains.
  gTopPosition = gSingleApertureMode ? kFirstAperturePosition : ApertureTopPosition();
  DesignRecord* design = gCurrentDesign;
  if (!design || layer < 1 || layer > 32) return;
  LayerWalk walk(design, pass, layer);
  // Set after the walk is built, because building it may empty the job's store for a new design
  // and would lose the bit.
  if (gJobNetItems) gJobNetItems->layersMarked |= uint64_t(1) << layer;

  ResetGerberModalXY();
  // The call selects D10 itself: a selection the call before queued and
  // never used is dropped.
  gDcodePending = false;
  PutGerberText("D10*\r\n");
  // Pass 2 of a layer that holds a plane is clear from its start.
  bool clearPass = pass == 2 && walk.holdsPlane() && gRS274XOutput;
  SetGerberPolarity(clearPass ? kPolarityClear : kPolarityDark);
  // A layer without a plane has nothing to clear in pass 2, so its elements wait for pass 3.
  bool devicesThisPass = pass != 2 || walk.holdsPlane();

  // The order matters: positions run from the top down, so D10 comes last and paints only what no
  // other aperture has taken.
  for (int16_t p : walk.positions()) {
    if (gPlotOutputFailed) break;
    const ApertureEntry& entry = ApertureAt(gApertureTable, p);
    gAperturePosition = p;
    gMatchMode = !gSingleApertureMode;
    StringToPStr(DcodeText(p), gCurrentDcodeText);
    StringToPStr(DcodeText(p) + "\r\n", gPendingDcodeLine);
    // An entry without a size is passed over when matching. For D10 this leaves out the painting
    // and the texts as well.
    if (gMatchMode && entry.firstSize <= 0) continue;
    // Without matching the pen keeps gPenSize, set at the start of the call.
    if (gMatchMode) SetPenFromSize(entry.firstSize);
    if (p == kFirstAperturePosition || !gMatchMode) {
      StringToPStr("D10*", gCurrentDcodeText);
      StringToPStr("D10*\n\r", gPendingDcodeLine);
    }
    gDcodePending = true;
    if (devicesThisPass) walk.Devices(p);
    if (pass == 3 && !gPlotOutputFailed) {
      walk.Nets(p);
      walk.TiePoints(p);
    }
    // Texts are not matched by size, so one walk at D10 covers them all.
    if (p == kFirstAperturePosition && !gPlotOutputFailed) walk.Texts(singlePenPass);
  }
}
