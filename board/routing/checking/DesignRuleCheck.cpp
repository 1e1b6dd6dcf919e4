#include "board/routing/checking/DesignRuleCheck.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/routing/RoutingGeometry.h"
#include "board/routing/checking/CheckDrawing.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/draw/QtBridge.h"
#include "platform/ui/Events.h"

namespace {

using routing_geometry::Grown;
using routing_geometry::Meets;
using routing_geometry::Unite;

constexpr char kCrLf[] = "\r\n";
constexpr Rect kOpenConflict{32767, 32767, -32767, -32767};

// The elements of an object, copied out of its block (the count checked
// against the block's size).
std::vector<DesignElement> ObjectElements(Handle object) {
  std::vector<DesignElement> out;
  if (!object || !IsValidHandle(object)) return out;
  const DesignObject* o = HandleAs<DesignObject>(object);
  Handle elements = o->elements;
  if (!elements || !IsValidHandle(elements) || o->elementCount <= 0) return out;
  int32_t available = GetHandleSize(elements) / int32_t(sizeof(DesignElement));
  int32_t count = std::min<int32_t>(o->elementCount, available);
  const DesignElement* first = HandleAs<DesignElement>(elements);
  out.assign(first, first + count);
  return out;
}

bool ObjectHasLayer(Handle object, int16_t layer) {
  return layer >= 1 && layer <= 32 && BitTst(HandleAs<DesignObject>(object)->layers, layer - 1);
}
bool NetHasLayer(const NetRecord* net, int16_t layer) {
  return layer >= 1 && layer <= 32 && BitTst(net->layers, layer - 1);
}

void AddRect(Rect* into, const Rect& r) {
  if (EmptyRect(into))
    *into = r;
  else
    UnionRect(into, &r, into);
}

// Erases what was drawn into a check bitmap since its last erase: the same
// as erasing the whole bitmap, at the cost of what was drawn (the bitmaps
// keep the columns drawn in each row, TrackPortRows).
void EraseDrawn(GrafPtr port) {
  TakePortDirtyRect(port, nullptr);
  WhitenDrawnRows(port);
}

// What was drawn into the probe bitmap B since the last note: black drawing
// is where the bitmaps may overlap (erasing own pads and vias in white adds
// none).
void NoteProbe(DrcContext* c, bool black) {
  Rect drawn;
  if (!TakePortDirtyRect(c->probe, &drawn)) return;
  if (black) AddRect(&c->probeDrawn, drawn);
}
void EraseProbe(DrcContext* c) {
  EraseDrawn(c->probe);
  c->probeDrawn = Rect{0, 0, 0, 0};
}

// The objects and nets of the design sorted into the tiles they meet, in
// list and store order.
struct TileIndex {
  int32_t rows = 0;
  std::vector<std::vector<Handle>> objects;
  std::vector<std::vector<int32_t>> nets;
  // Per tile, the ties of each net whose pad or via reaches into it.
  std::vector<std::unordered_map<int32_t, std::vector<int32_t>>> ties;
  // Per tile, the traces of each net whose bounds meet it, in store order (a
  // long net's traces reach few of the tiles it crosses).
  std::vector<std::unordered_map<int32_t, std::vector<LinkRecord*>>> links;
  size_t Slot(int32_t column, int32_t row) const { return size_t(column) * rows + size_t(row); }
};

Rect TileRect(const Rect& area, int32_t column, int32_t row) {
  int32_t left = area.left + column * kDrcTileStep, top = area.top + row * kDrcTileStep;
  return Rect{Clamp16(top), Clamp16(left), Clamp16(top + kDrcTileSize), Clamp16(left + kDrcTileSize)};
}

template <typename Add>
void ForTilesMeeting(const Rect& area, int16_t columns, int16_t rows, const Rect& bounds, Add add) {
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return;
  int32_t c0 = std::max<int32_t>(0, (bounds.left - area.left - kDrcTileSize) / kDrcTileStep - 1);
  int32_t c1 = std::min<int32_t>(columns, (bounds.right - area.left) / kDrcTileStep + 1);
  int32_t r0 = std::max<int32_t>(0, (bounds.top - area.top - kDrcTileSize) / kDrcTileStep - 1);
  int32_t r1 = std::min<int32_t>(rows, (bounds.bottom - area.top) / kDrcTileStep + 1);
  for (int32_t c = c0; c <= c1; ++c)
    for (int32_t r = r0; r <= r1; ++r)
      if (Meets(bounds, TileRect(area, c, r))) add(c, r);
}

Rect TieReach(const TieRecord* tie, int16_t gap);

TileIndex BuildTileIndex(DesignRecord* design, const Rect& area, int16_t columns, int16_t rows, int16_t gap) {
  TileIndex index;
  index.rows = rows + 1;
  size_t tiles = size_t(columns + 1) * size_t(rows + 1);
  index.objects.resize(tiles);
  index.nets.resize(tiles);
  index.ties.resize(tiles);
  index.links.resize(tiles);
  for (Handle h = design->objectListHead; h && IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    Rect bounds = HandleAs<DesignObject>(h)->bounds;
    ForTilesMeeting(area, columns, rows, bounds,
                    [&](int32_t c, int32_t r) { index.objects[index.Slot(c, r)].push_back(h); });
  }
  int32_t n = 0;
  void* p = nullptr;
  while (design->netStore && NextUsedElement(design->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    ForTilesMeeting(area, columns, rows, net->bounds,
                    [&](int32_t c, int32_t r) { index.nets[index.Slot(c, r)].push_back(n); });
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      ForTilesMeeting(area, columns, rows, TieReach(static_cast<TieRecord*>(q), gap),
                      [&](int32_t c, int32_t r) { index.ties[index.Slot(c, r)][n].push_back(t); });
    }
    int32_t l = 0;
    while (net->links && NextUsedElement(net->links, &l, &q)) {
      auto* link = static_cast<LinkRecord*>(q);
      ForTilesMeeting(area, columns, rows, link->bounds,
                      [&](int32_t c, int32_t r) { index.links[index.Slot(c, r)][n].push_back(link); });
    }
  }
  return index;
}

// Polls Escape after every third object or net.
bool Continue(DrcContext* context) {
  if (!context->keepGoing) return false;
  SpinBoardBusyCursor();
  if (++context->pollCounter % 3 == 0 && IsEscapeKeyDown()) context->keepGoing = false;
  return context->keepGoing;
}

// The ties of net n that reach the tile.
template <typename Each>
void ForEachTileTie(const TileIndex& index, size_t slot, int32_t n, const NetRecord* net, Each each) {
  auto it = index.ties[slot].find(n);
  if (it == index.ties[slot].end()) return;
  for (int32_t t : it->second)
    if (TieRecord* tie = GetNetTie(t, net)) each(tie);
}
// The traces of net n whose bounds meet the tile.
template <typename Each>
void ForEachTileLink(const TileIndex& index, size_t slot, int32_t n, Each each) {
  auto it = index.links[slot].find(n);
  if (it == index.links[slot].end()) return;
  for (LinkRecord* link : it->second) each(link);
}

// The pad of a pin tie, or none.
bool PinPad(const TieRecord* tie, DesignElement* pad) {
  if (tie->kind != kTiePin || !tie->object) return false;
  Handle object = Handle(tie->object);
  if (!IsValidHandle(object) || HandleAs<DesignObject>(object)->elementCount <= 0) return false;
  const DesignElement* e = ObjectElement(object, int32_t(tie->element));
  if (!e) return false;
  *pad = *e;
  return true;
}

// Where a tie's pad or via reaches, grown by what the check may add: a tie
// draws nothing in a tile it does not reach, so each tile looks only at the
// ties that reach it (a plane net has pins all over the board).
Rect TieReach(const TieRecord* tie, int16_t gap) {
  Rect bounds{tie->point.v, tie->point.h, tie->point.v, tie->point.h};
  DesignElement pad;
  if (PinPad(tie, &pad)) {
    bounds = pad.bounds;
  } else if (tie->viaStack >= 0 && tie->viaStack < kViaStackCount) {
    bounds = gCurrentDesign->viaStackRects[tie->viaStack];
    OffsetRect(&bounds, tie->point.h, tie->point.v);
  }
  Unite(&bounds, Rect{tie->point.v, tie->point.h, tie->point.v, tie->point.h});
  return Grown(bounds, 2 * gap + 2);
}

// At true size as the check sizes it (odd widths rounded, CheckSized).
void DrawElementTrueSize(const DesignElement& element, uint8_t white = 0) {
  const DesignElement sized = CheckSized(element);
  DrawBoardElement(gCurrentDesign->diagonalSpokes, &sized, 0, 0, white, 0, nullptr);
}

// Draws into the accumulated bitmaps: A with odd widths rounded up, then the
// second one with them rounded down.
template <typename Draw>
void DrawAccumulated(DrcContext* c, Draw draw) {
  SetPort(c->accumulated);
  draw();
  if (!c->accumulatedDown || !c->tileHasOdd) return;
  SetPort(c->accumulatedDown);
  gCheckRoundDown = true;
  draw();
  gCheckRoundDown = false;
}

void DrawObjectElementsOnLayer(Handle object, const std::vector<DesignElement>& elements, int16_t layer, int16_t grow,
                               DrcContext* context) {
  const DesignObject* o = HandleAs<DesignObject>(object);
  gHideFlaggedElements = BitTst(o->flags, 5);
  gPatternedObject = BitTst(o->flags, 7);
  for (size_t i = elements.size(); i-- > 0;) {
    if (elements[i].layer != layer) continue;
    if (grow && !OddCheckShape(elements[i])) context->probeOdd = false;
    if (grow)
      DrawBoardElementForCheck(gCurrentDesign->diagonalSpokes, &elements[i], 0, 0, 0, grow, nullptr);
    else
      DrawElementTrueSize(elements[i]);
  }
  gHideFlaggedElements = gPatternedObject = 0;
}

void DrawNetLinks(const TileIndex& index, size_t slot, int32_t n, int16_t layer, int16_t extra, int parity = -1) {
  ForEachTileLink(index, slot, n, [&](LinkRecord* link) { DrawLinkForCheck(link, layer, extra, true, parity); });
}

// Whether a trace of the net in the tile has a segment of odd width on the layer.
bool HasOddSegment(const TileIndex& index, size_t slot, int32_t n, int16_t layer) {
  bool odd = false;
  ForEachTileLink(index, slot, n, [&](LinkRecord* link) {
    if (odd || BitTst(link->flags, kLinkWorkMarkBit)) return;
    const int32_t count = LinkCornerCount(link);
    TrackCorner v;
    for (int32_t k = 1; k <= count + 1 && !odd; ++k) {
      GetLinkVertex(link, k, &v);
      odd = v.track.layer == layer && (v.track.width & 1) != 0;
    }
  });
  return odd;
}

// Whether anything in the tile has a width of odd size, whatever its layer:
// only then can a shape be compared with the copper rounded down. A shape
// compared so (all of its widths odd, or a net's traces of odd width) is
// always one of these: an element of its objects (OddCheckShape) or a
// segment of the traces reaching it.
bool TileHasOddTraces(const TileIndex& index, size_t slot) {
  for (const auto& [n, links] : index.links[slot])
    for (const LinkRecord* link : links) {
      const int32_t count = LinkCornerCount(link);
      TrackCorner v;
      for (int32_t k = 1; k <= count + 1; ++k) {
        GetLinkVertex(link, k, &v);
        if (v.track.width & 1) return true;
      }
    }
  return false;
}
bool TileHasOddElements(const TileIndex& index, size_t slot) {
  for (Handle object : index.objects[slot]) {
    const DesignObject* o = HandleAs<DesignObject>(object);
    Handle elements = o->elements;
    if (!elements || !IsValidHandle(elements) || o->elementCount <= 0) continue;
    const int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(elements) / int32_t(sizeof(DesignElement)));
    const DesignElement* first = HandleAs<DesignElement>(elements);
    for (int32_t i = 0; i < count; ++i)
      if (OddCheckShape(first[i])) return true;
  }
  return false;
}

// A pixel of a check bitmap is drawn when it is not white.
constexpr uint32_t kCheckWhite = 0xFFFFFFu;

// Whether pixels [x0, x1) of two rows hold one drawn in both. Most rows hold
// none, so the whole span is read: in blocks without a test inside, which
// the compiler turns into vector code (a pixel-by-pixel loop that stops at
// the first find took most of a check's time). A block holds none when each
// of its pixels is white in one row or the other. Built twice, for processors
// with 256-bit vectors and for any other, chosen when the program starts.
__attribute__((target_clones("avx2", "default"))) bool RowsMeet(const uint32_t* a, const uint32_t* b, int32_t x0,
                                                                int32_t x1) {
  constexpr int32_t kBlock = 16;
  int32_t x = x0;
  for (; x + kBlock <= x1; x += kBlock) {
    uint32_t oneWhite = ~0u;
    for (int32_t k = 0; k < kBlock; ++k) {
      const bool whiteA = (a[x + k] & kCheckWhite) == kCheckWhite;
      const bool whiteB = (b[x + k] & kCheckWhite) == kCheckWhite;
      oneWhite &= (whiteA | whiteB) ? ~0u : 0u;
    }
    if (oneWhite != ~0u) return true;
  }
  for (; x < x1; ++x)
    if ((a[x] & kCheckWhite) != kCheckWhite && (b[x] & kCheckWhite) != kCheckWhite) return true;
  return false;
}

// ---- Layer mode passes ---------------------------------------------------------------

void PadPass(const TileIndex& index, size_t slot, DrcContext* c) {
  c->passName = "Pad to Pad";
  c->passNumber = kDrcPadToPad;
  const FabToolSet& tool = gCurrentDesign->fabTools[c->tool - 1];
  for (int16_t layer = 32; layer >= 1 && c->keepGoing; --layer) {
    if (!ToolHasLayer(tool, layer)) continue;
    c->layer = layer;
    ShowDrcProgress(c->passName, true, c);
    for (Handle object : index.objects[slot]) {
      if (!Continue(c)) break;
      const DesignObject* o = HandleAs<DesignObject>(object);
      if (BitTst(o->flags, 7) || !ObjectHasLayer(object, layer) || !Meets(o->bounds, c->tile)) continue;
      std::vector<DesignElement> elements = ObjectElements(object);
      gHideFlaggedElements = BitTst(o->flags, 5);
      gPatternedObject = 0;
      for (size_t i = elements.size(); i-- > 0;)
        if (elements[i].layer == layer) DrawTileWithGap(&elements[i], c);
      gHideFlaggedElements = 0;
    }
  }
}

void ViaPass(const TileIndex& index, size_t slot, DrcContext* c) {
  c->passName = "Via to Via/Pad";
  c->passNumber = kDrcViaToViaPad;
  const FabToolSet& tool = gCurrentDesign->fabTools[c->tool - 1];
  ShowDrcProgress(c->passName, true, c);
  for (int32_t n : index.nets[slot]) {
    if (!Continue(c)) break;
    const NetRecord* net = GetNet(gCurrentDesign->netStore, n);
    if (!net || !Meets(net->bounds, c->tile)) continue;
    EraseProbe(c);
    ForEachTileTie(index, slot, n, net, [&](TieRecord* tie) {
      if (!BitTst(tie->viaFlags, kTiePadShownBit)) return;
      Rect drawn = kOpenConflict;
      bool any = false;
      SetPort(c->probe);
      for (int16_t layer = 32; layer >= 1; --layer) {
        if (!ToolHasLayer(tool, layer)) continue;
        Rect bounds;
        if (DrawTieForCheck(tie, layer, c->gap, &bounds, false)) {
          Unite(&drawn, bounds);
          any = true;
        }
      }
      if (!any) return;
      c->probeOdd = false;
      CompareTileBitmaps(drawn, c);
      DrawAccumulated(c, [&] {
        for (int16_t layer = 32; layer >= 1; --layer)
          if (ToolHasLayer(tool, layer)) DrawTieForCheck(tie, layer, 0, nullptr, false);
      });
    });
  }
}

void TracePass(const TileIndex& index, size_t slot, bool netsBased, DrcContext* c) {
  c->passName = "Trace to Trace/Pad/Via";
  c->passNumber = kDrcTraceToTracePadVia;
  const FabToolSet& tool = gCurrentDesign->fabTools[c->tool - 1];
  for (int16_t layer = 32; layer >= 1 && c->keepGoing; --layer) {
    if (!ToolHasLayer(tool, layer)) continue;
    c->layer = layer;
    ShowDrcProgress(c->passName, true, c);
    for (int32_t n : index.nets[slot]) {
      if (!Continue(c)) break;
      const NetRecord* net = GetNet(gCurrentDesign->netStore, n);
      if (!net || !NetHasLayer(net, layer) || !Meets(net->bounds, c->tile)) continue;
      // 1. The net's traces on the layer, widened by the gap on each side:
      // those of odd width and those of even width in turns (CheckSized).
      for (int parity : {1, 0}) {
        if (parity == 1 && !HasOddSegment(index, slot, n, layer)) continue;
        EraseProbe(c);
        SetPort(c->probe);
        DrawNetLinks(index, slot, n, layer, int16_t(2 * c->gap), parity);
        NoteProbe(c, true);
        // 2. Its own pads (and in layer mode its own vias) are no clash; in
        // Nets Based Mode its vias are drawn grown, with the even widths.
        ForEachTileTie(index, slot, n, net, [&](TieRecord* tie) {
          if (netsBased) {
            if (parity == 0 && BitTst(tie->viaFlags, kTiePadShownBit))
              for (int16_t l = 32; l >= 1; --l)
                if (ToolHasLayer(tool, l)) DrawTieForCheck(tie, l, c->gap, nullptr, false);
            NoteProbe(c, true);
          } else {
            for (int16_t l = 32; l >= 1; --l) DrawTieForCheck(tie, l, 0, nullptr, true);
          }
          DesignElement pad;
          if (PinPad(tie, &pad)) DrawElementTrueSize(pad, 1);
          NoteProbe(c, false);
        });
        // 3. Compare where the widened traces lie: a clash sits in the gap
        // around the net's copper, which its bounds alone do not hold.
        c->probeOdd = parity == 1;
        CompareTileBitmaps(Grown(net->bounds, c->gap + 1), c);
      }
      c->probeOdd = false;
      // 4. Into A at true size.
      DrawAccumulated(c, [&] {
        ForEachTileTie(index, slot, n, net, [&](TieRecord* tie) {
          if (netsBased) {
            if (tie->kind == kTieVia)
              for (int16_t l = 32; l >= 1; --l)
                if (ToolHasLayer(tool, l)) DrawTieForCheck(tie, l, 0, nullptr, false);
            return;
          }
          DrawTieForCheck(tie, layer, 0, nullptr, false);
          DesignElement pad;
          if (!PinPad(tie, &pad)) return;
          if (pad.layer == layer || !IsElementValid(&pad) || LayersShareFabTool(pad.layer, layer))
            DrawElementTrueSize(pad);
        });
        DrawNetLinks(index, slot, n, layer, 0);
      });
    }
  }
}

void ObjectPass(const TileIndex& index, size_t slot, DrcContext* c) {
  c->passName = "Pad to Pad";
  c->passNumber = kDrcPadToPad;
  c->layer = 0;
  const FabToolSet& tool = gCurrentDesign->fabTools[c->tool - 1];
  ShowDrcProgress(c->passName, true, c);
  for (Handle object : index.objects[slot]) {
    if (!Continue(c)) break;
    const DesignObject* o = HandleAs<DesignObject>(object);
    if (!Meets(o->bounds, c->tile)) continue;
    bool skip = BitTst(o->flags, 7);
    // The pads were drawn grown by the gap: the clash lies in that ring.
    Rect area = Grown(o->bounds, c->gap + 1);
    std::vector<DesignElement> elements = ObjectElements(object);
    EraseProbe(c);
    SetPort(c->probe);
    c->probeOdd = true;
    for (int16_t layer = 32; layer >= 1; --layer)
      if (ToolHasLayer(tool, layer) && !skip && ObjectHasLayer(object, layer))
        DrawObjectElementsOnLayer(object, elements, layer, c->gap, c);
    Rect clipped;
    if (SectRect(&area, &c->tile, &clipped)) CompareTileBitmaps(clipped, c);
    c->probeOdd = false;
    DrawAccumulated(c, [&] {
      for (int16_t layer = 32; layer >= 1; --layer)
        if (ToolHasLayer(tool, layer) && !skip && ObjectHasLayer(object, layer))
          DrawObjectElementsOnLayer(object, elements, layer, 0, c);
    });
  }
}

// ---- The run ------------------------------------------------------------------------

// The check's three bitmaps, made on the first run and kept: making and
// clearing three 1024 x 1024 images cost more than the whole check of a small
// board. A run erases what the run before it drew, as it does between tiles.
struct KeptCheckPorts {
  GrafPtr accumulated = nullptr, accumulatedDown = nullptr, probe = nullptr;
};
KeptCheckPorts gKeptPorts;

void DisposeKeptCheckPorts() {
  for (GrafPtr* port : {&gKeptPorts.accumulated, &gKeptPorts.accumulatedDown, &gKeptPorts.probe}) {
    if (*port) DisposeOffscreenPort(*port);
    *port = nullptr;
  }
}

void ShowDrcMemoryAlert() {
  ShowErrorAlert("You need at least " + std::to_string(kDrcMemoryProbe) +
                 " bytes of free memory to run the DRC Utility.");
}

bool TakeCheckPorts(DrcContext* c) {
  if (!gKeptPorts.probe) {
    Rect bitmapRect{0, 0, kDrcTileSize, kDrcTileSize};
    KeptCheckPorts made;
    if (NewOffscreenPort(&made.accumulated, 1, &bitmapRect) != 0 ||
        NewOffscreenPort(&made.accumulatedDown, 1, &bitmapRect) != 0 ||
        NewOffscreenPort(&made.probe, 1, &bitmapRect) != 0 ||
        // The comparison reads only the rows the ports tracked: a port that
        // cannot track would compare as clean.
        !TrackPortRows(made.accumulated, true) || !TrackPortRows(made.accumulatedDown, true) ||
        !TrackPortRows(made.probe, true)) {
      for (GrafPtr port : {made.accumulated, made.accumulatedDown, made.probe})
        if (port) DisposeOffscreenPort(port);
      return false;
    }
    static bool registered = false;
    if (!registered) ReleaseAtExit(DisposeKeptCheckPorts);
    registered = true;
    gKeptPorts = made;
  }
  c->accumulated = gKeptPorts.accumulated;
  c->accumulatedDown = gKeptPorts.accumulatedDown;
  c->probe = gKeptPorts.probe;
  return true;
}

void RunCheck(Rect area, bool netsBased) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  if (EmptyRect(&area)) GetBoardBounds(&area);
  if (EmptyRect(&area)) {
    ShowErrorAlert("DRC was not run. Area specified was not valid!");
    return;
  }
  DrcContext context;
  DrcContext* c = &context;
  c->gap = gDesignDefaults && gDesignDefaults->minGap >= 2 ? gDesignDefaults->minGap : 10;
  int32_t width = int32_t(area.right) - area.left, height = int32_t(area.bottom) - area.top;
  if (width > kDrcAreaLimit || height > kDrcAreaLimit) {
    ShowErrorAlert("DRC was not run. Board Area appears larger than 32 by 32! Board Template maybe bad.");
    return;
  }
  c->columnCount = int16_t(width / kDrcTileStep);
  c->rowCount = int16_t(height / kDrcTileStep);
  if (Handle probe = NewHandle(kDrcMemoryProbe)) {
    DisposeHandle(probe);
  } else {
    ShowDrcMemoryAlert();
    return;
  }
  GrafPtr savedPort = GetPort();
  if (!TakeCheckPorts(c)) {
    // No bitmaps, no check: said, not passed off as a clean board.
    SetPort(savedPort);
    ShowDrcMemoryAlert();
    return;
  }
  c->rowBytes = kDrcTileSize / 8;
  c->rowsA.resize(size_t(c->rowBytes));
  c->rowsB.resize(size_t(c->rowBytes));
  if (!CreateDrcReport(&c->report)) {
    SetPort(savedPort);
    return;
  }
  SetCursorByID(kWatchCursor);
  ShowStatusNote(std::string_view());
  uint8_t savedMask = gMaskDrawing;
  int16_t savedZoom = gZoomScale;
  gMaskDrawing = 1;
  gZoomScale = 10;
  TileIndex index = BuildTileIndex(design, area, c->columnCount, c->rowCount, c->gap);
  bool anyTool = false;
  for (int16_t tool = 1; tool <= kToolsOffered && c->keepGoing; ++tool) {
    if (!ToolIsSelected(design->fabTools[tool - 1])) continue;
    anyTool = true;
    c->tool = tool;
    for (int16_t column = 0; column <= c->columnCount && c->keepGoing; ++column) {
      for (int16_t row = 0; row <= c->rowCount && c->keepGoing; ++row) {
        int32_t h = area.left + int32_t(column) * kDrcTileStep;
        int32_t v = area.top + int32_t(row) * kDrcTileStep;
        // A tile that would reach past the coordinate range holds nothing
        // that the tile before it did not check.
        if (h > 32767 - kDrcTileSize || v > 32767 - kDrcTileSize) continue;
        SpinBoardBusyCursor();
        c->column = column;
        c->row = row;
        EraseDrawn(c->accumulated);
        EraseDrawn(c->accumulatedDown);
        EraseProbe(c);
        c->origin = Point{int16_t(v), int16_t(h)};
        for (GrafPtr port : {c->accumulated, c->accumulatedDown, c->probe}) {
          SetPort(port);
          SetOrigin(int16_t(h), int16_t(v));
        }
        c->tile = TileRect(area, column, row);
        size_t slot = index.Slot(column, row);
        // After the pads only a net's traces of odd width are compared with
        // the copper rounded down.
        const bool oddTraces = TileHasOddTraces(index, slot);
        c->tileHasOdd = oddTraces || TileHasOddElements(index, slot);
        if (netsBased) {
          ObjectPass(index, slot, c);
          c->tileHasOdd = oddTraces;
        } else {
          PadPass(index, slot, c);
          c->tileHasOdd = oddTraces;
          ViaPass(index, slot, c);
        }
        TracePass(index, slot, netsBased, c);
      }
    }
  }
  // The bitmaps keep the rows drawn into them: the next run erases them at
  // its first tile.
  gMaskDrawing = savedMask;
  gZoomScale = savedZoom;
  ShowDrcProgress("", false, c);
  if (anyTool)
    FinishDrcReport(&c->report);
  else
    DeleteDrcReport(&c->report);
  SetPort(savedPort);
  SetCursorByID(kArrowCursor);
  if (anyTool)
    ShowNoteAlert("Number of DRC violations =  " + std::to_string(c->violations) + ".");
  else
    ShowErrorAlert("No Composite tools were selected for analysis.");
}

}  // namespace

// ---- Steps ----------------------------------------------------------------------------

bool DrawTileWithGap(const DesignElement* element, DrcContext* c) {
  EraseProbe(c);
  SetPort(c->probe);
  c->probeOdd = OddCheckShape(*element);
  DrawBoardElementForCheck(gCurrentDesign->diagonalSpokes, element, 0, 0, 0, c->gap, nullptr);
  Rect area = element->bounds;
  if (element->kind >= kSpokePadRoundKind && element->kind <= kSpokePadRectKind) {
    int32_t g = element->param[3];
    area = Grown(area, g / 2 + g + 1);
  }
  // One more for an odd width drawn one wider.
  area = Grown(area, c->gap + 1);
  bool found = CompareTileBitmaps(area, c);
  c->probeOdd = false;
  DrawAccumulated(c, [&] { DrawElementTrueSize(*element); });
  return found;
}

bool DrawTieForCheck(const TieRecord* tie, int16_t layer, int16_t grow, Rect* bounds, bool erase) {
  if (!tie || !gCurrentDesign || tie->kind != kTieVia || tie->connectionCount < 1 ||
      !BitTst(tie->viaFlags, kTiePadShownBit))
    return false;
  if (tie->viaStack < 0 || tie->viaStack >= kViaStackCount || layer < 1 || layer > 32) return false;
  DesignElement pad = gCurrentDesign->viaStacks[tie->viaStack][layer - 1];
  if (pad.kind == kNoElementKind) return false;
  pad.point = tie->point;
  OffsetRect(&pad.bounds, tie->point.h, tie->point.v);
  DrawBoardElementForCheck(gCurrentDesign->diagonalSpokes, &pad, 0, 0, erase ? 1 : 0, grow, nullptr);
  if (bounds) {
    Rect r = pad.bounds;
    if (pad.kind >= kSpokePadRoundKind && pad.kind <= kSpokePadRectKind) {
      int32_t g = pad.param[3];
      r = Grown(r, g / 2 + g + 1);
    }
    // The area the via covers as drawn, so that a clash in its gap ring is
    // inside the area that is compared.
    *bounds = Grown(r, grow + 1);
  }
  return true;
}

void DrawLinkForCheck(const LinkRecord* link, int16_t layer, int16_t extraWidth, bool skipMarked, int parity) {
  if (!link) return;
  if (skipMarked && BitTst(link->flags, kLinkWorkMarkBit)) return;
  int32_t count = LinkCornerCount(link);
  TrackCorner a, b;
  GetLinkVertex(link, 0, &a);
  ForeColorPacked(kPackedBlack);
  for (int32_t k = 1; k <= count + 1; ++k) {
    GetLinkVertex(link, k, &b);
    if (b.track.layer == layer && (parity < 0 || (b.track.width & 1) == parity)) {
      Point delta{Clamp16(b.point.v - a.point.v), Clamp16(b.point.h - a.point.h)};
      int16_t width = Clamp16(CheckWidth(b.track.width) + extraWidth);
      if (delta.h == 0 && delta.v == 0) {
        // A segment of no length still covers its pen's square.
        Rect dot = Grown(Rect{a.point.v, a.point.h, a.point.v, a.point.h}, width / 2);
        dot.bottom = Clamp16(dot.top + width);
        dot.right = Clamp16(dot.left + width);
        PaintRect(&dot);
      } else {
        DrawThickLineArea(&a.point, &delta, width, false);
      }
    }
    a = b;
  }
  ResetPen();
}

bool CompareTileBitmaps(Rect area, DrcContext* c) {
  c->source = area;
  c->found = false;
  c->open = false;
  c->conflict = kOpenConflict;
  Rect clipped;
  if (!SectRect(&area, &c->tile, &clipped)) return false;
  int32_t left = clipped.left - c->origin.h, right = clipped.right - c->origin.h;
  int32_t top = clipped.top - c->origin.v, bottom = clipped.bottom - c->origin.v;
  c->firstByte = left / 8;
  int32_t byteCount = (right + 7) / 8 - c->firstByte;
  bottom = std::min<int32_t>(bottom, kDrcTileSize - 2);
  if (byteCount <= 0 || bottom < top) return false;
  // Only where the probe holds something can the two overlap: the area is cut
  // to what was drawn into it since its last erase.
  NoteProbe(c, true);
  if (EmptyRect(&c->probeDrawn)) return false;
  top = std::max<int32_t>(top, c->probeDrawn.top);
  bottom = std::min<int32_t>(bottom, c->probeDrawn.bottom - 1);
  // The rows are read straight from the two images, only across the bytes
  // of the area: a drawn pixel is one that is not white. A row is packed
  // into bytes for FindRowOverlap only when it holds an overlap at all.
  GrafPtr compared = c->probeOdd && c->tileHasOdd && c->accumulatedDown ? c->accumulatedDown : c->accumulated;
  const QImage* a = PortImage(compared);
  const QImage* b = PortImage(c->probe);
  if (!a || !b) return false;
  const int32_t width = std::min(a->width(), b->width());
  const int32_t x0 = std::max<int32_t>(c->firstByte * 8, c->probeDrawn.left / 8 * 8);
  const int32_t x1 = std::min<int32_t>({(c->firstByte + byteCount) * 8, width, (c->probeDrawn.right + 7) / 8 * 8});
  // Per row, only the columns drawn into both since their last erase.
  int32_t topA = 0, bottomA = 0, topB = 0, bottomB = 0;
  const int32_t *firstA = nullptr, *endA = nullptr, *firstB = nullptr, *endB = nullptr;
  if (!PortDrawnRows(compared, &topA, &bottomA, &firstA, &endA) ||
      !PortDrawnRows(c->probe, &topB, &bottomB, &firstB, &endB))
    return false;
  top = std::max({top, topA, topB});
  bottom = std::min({bottom, bottomA - 1, bottomB - 1});
  uint8_t* rowA = c->rowsA.data();
  uint8_t* rowB = c->rowsB.data();
  const uchar* pixelsA = a->constBits();
  const uchar* pixelsB = b->constBits();
  const qsizetype strideA = a->bytesPerLine(), strideB = b->bytesPerLine();
  for (int32_t y = top; y <= bottom; ++y) {
    const int32_t from = std::max({x0, firstA[y], firstB[y]});
    const int32_t to = std::min({x1, endA[y], endB[y]});
    if (from >= to) continue;
    const auto* pa = reinterpret_cast<const uint32_t*>(pixelsA + y * strideA);
    const auto* pb = reinterpret_cast<const uint32_t*>(pixelsB + y * strideB);
    if (!RowsMeet(pa, pb, from, to)) continue;
    // Outside [from, to) one of the rows is white: only the bytes holding
    // those columns are packed, and the overlap found in them counted from
    // the area's first byte.
    const int32_t kFrom = from / 8 - c->firstByte, kTo = (to + 7) / 8 - c->firstByte;
    for (int32_t k = kFrom; k < kTo; ++k) {
      uint8_t bitsA = 0, bitsB = 0;
      for (int32_t bit = 0; bit < 8; ++bit) {
        int32_t x = (c->firstByte + k) * 8 + bit;
        bool inA = x < width && (pa[x] & kCheckWhite) != kCheckWhite;
        bool inB = x < width && (pb[x] & kCheckWhite) != kCheckWhite;
        bitsA = uint8_t((bitsA << 1) | (inA ? 0 : 1));
        bitsB = uint8_t((bitsB << 1) | (inB ? 0 : 1));
      }
      rowA[k - kFrom] = bitsA;
      rowB[k - kFrom] = bitsB;
    }
    c->bitmapRow = y;
    const uint32_t overlap = FindRowOverlap(rowA, rowB, int16_t(kTo - kFrom));
    if (overlap != 0xFFFFFFFFu) MergeConflictRow(overlap + ((uint32_t(kFrom) << 16) | uint32_t(kFrom)), c);
  }
  if (c->open) {
    NormalizeConflictRect(c);
    ++c->violations;
    WriteDrcConflict(&c->report, c->passNumber, c->conflict, c->tool);
    c->open = false;
  }
  return c->found;
}

void MergeConflictRow(uint32_t overlap, DrcContext* c) {
  int32_t first = int32_t(overlap >> 16), last = int32_t(overlap & 0xFFFF);
  int16_t left = Clamp16((c->firstByte + first) * 8 + c->origin.h);
  int16_t right = Clamp16((c->firstByte + last + 1) * 8 + c->origin.h);
  int16_t v = Clamp16(c->origin.v + c->bitmapRow);
  Rect span{v, left, v, right};
  c->found = true;
  if (!c->open) {
    c->conflict = span;
    c->open = true;
  } else if (v <= c->conflict.bottom + c->gap) {
    Unite(&c->conflict, span);
  } else {
    NormalizeConflictRect(c);
    ++c->violations;
    WriteDrcConflict(&c->report, c->passNumber, c->conflict, c->tool);
    c->conflict = span;
  }
}

void NormalizeConflictRect(DrcContext* c) {
  Rect& r = c->conflict;
  if (r.right == r.left) {
    r.left = Clamp16(r.left - 1);
    r.right = Clamp16(r.right + 1);
  }
  if (r.bottom == r.top) {
    r.top = Clamp16(r.top - 1);
    r.bottom = Clamp16(r.bottom + 1);
  }
}

void ShowDrcProgress(const char* passName, bool show, DrcContext* c) {
  if (!show) {
    HideStatusNote();
    return;
  }
  std::string text = "Checking Tool #" + std::to_string(c->tool) + " using gap of " + std::to_string(c->gap) +
                     " mils ." + kCrLf + passName + kCrLf + "Doing layer " + std::to_string(c->layer) +
                     " column tile " + std::to_string(c->column + 1) + " of " + std::to_string(c->columnCount + 1) +
                     " and row " + std::to_string(c->row + 1) + " of " + std::to_string(c->rowCount + 1) + ". " +
                     kCrLf + "ESCAPE key to STOP.      " + "DRC violations =  " + std::to_string(c->violations) + kCrLf;
  ShowStatusNote(text);
}

void RunDRC(Rect area) { RunCheck(area, false); }
void RunNetsBasedDRC(Rect area) { RunCheck(area, true); }
