/*
 * Draws a design into its window and keeps the marks on top of it in step: net highlights,
 * selected texts, the selection frame and the rubber band. DrawDesignContent runs an update from
 * the grid and board frame through objects, links, vias and texts to the highlights, with the
 * current layer drawn last so that it lies on top. Drawing is confined to a work area and to
 * visible layers, and Escape can cut the update's content passes short. The frames and the rubber
 * band are drawn in XOR mode, so each must be drawn again with the same geometry and pattern to
 * vanish before its state changes. The remaining functions clear selections, finish link edits and
 * turn a closed text entry into a text record.
 */
#include "board/editing/drawing/DesignDrawing.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/TextEntry.h"
#include "board/editing/state/Undo.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"

namespace {

// The second marking bit of texts (bit 8): no frame is drawn around it.
constexpr int32_t kTextMarked = 8;

// Edges that merely touch do not overlap: a right edge at 100 and a left edge at 100 give false. A
// rectangle of no width lying inside the other does overlap, so the bounds of a straight line are
// still found.
bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Rect Widened(Rect r, int16_t by) {
  return Rect{Clamp16(r.top - by), Clamp16(r.left - by), Clamp16(r.bottom + by), Clamp16(r.right + by)};
}

bool LayerVisible(DesignRecord* design, int16_t layer) { return IsLayerInMask(layer, design->visibleLayers); }

// Layer 1 is bit 0 of the set. A number outside 1 to 32 gives false instead of reading past the
// four bytes.
bool SetHas(const uint8_t* set, int16_t layer) { return layer >= 1 && layer <= 32 && BitTst(set, layer - 1); }

// Escape is looked at every few items of a long redraw, but the keyboard
// (which lets pending input through) at most once a tick.
class EscapeWatch {
 public:
  explicit EscapeWatch(int32_t every) : every_(every) {}
  bool Pressed() {
    // With every_ at 3, two calls return false at once and the third goes on to the clock.
    if (++count_ < every_) return false;
    count_ = 0;
    uint32_t now = TickCount();
    // A second look within the same tick is given up, and the count has already restarted, so the
    // next chance comes every_ items later. polled_ lets the first look through even when the
    // clock reads 0.
    if (polled_ && now == lastTick_) return false;
    polled_ = true;
    lastTick_ = now;
    return IsEscapeKeyDown();
  }

 private:
  int32_t every_;
  int32_t count_ = 0;
  uint32_t lastTick_ = 0;
  bool polled_ = false;
};

// Passes two bits of the object to the element drawing through globals. DrawObjectPart sets them
// and leaves them set, so whoever calls it must call ClearObjectDrawingFlags after its last
// object, or the flags would carry over to later drawing.
void SetObjectDrawingFlags(const DesignObject* o) {
  gHideFlaggedElements = BitTst(o->flags, 5) ? 1 : 0;
  gPatternedObject = BitTst(o->flags, 7) ? 1 : 0;
}

void ClearObjectDrawingFlags() {
  gHideFlaggedElements = 0;
  gPatternedObject = 0;
}

// Draws the object's elements that overlap the area and lie on a visible
// layer (and on onlyLayer when it is 1..32).
void DrawObjectPart(DesignRecord* design, Handle object, const Rect& area, bool selected, int16_t onlyLayer) {
  const DesignObject* o = HandleAs<DesignObject>(object);
  Handle elements = o->elements;
  if (!elements || !IsValidHandle(elements)) return;
  // The stored count is limited to what the block really holds, so a count that is too high cannot
  // read past its end.
  int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(elements) / kElementSize);
  SetObjectDrawingFlags(o);
  for (int32_t i = 0; i < count; ++i) {
    // The element is copied and the handle dereferenced anew on each pass, so no pointer into the
    // block is held while drawing.
    DesignElement e = HandleAs<DesignElement>(elements)[i];
    if (onlyLayer >= 1 && e.layer != onlyLayer) continue;
    if (!LayerVisible(design, e.layer) || !Overlap(e.bounds, area)) continue;
    DrawBoardElement(design->diagonalSpokes, &e, 0, selected ? 1 : 0, 0, 0, &design->layerDisplayTable);
  }
}

// Bit 0 of the flags is the selection mark, which DeselectAllObjects clears.
bool ObjectSelected(Handle object) { return BitTst(HandleAs<DesignObject>(object)->flags, 0); }

// The vias of a net that show a pad, drawn from their via stacks: the layers
// from 32 down, the current layer last, each when visible (onlyLayer: that
// layer alone).
void DrawNetVias(DesignRecord* design, NetRecord* net, const Rect& area, int16_t onlyLayer) {
  ElementArray ties = net->ties;
  int32_t index = 0;
  void* p = nullptr;
  int16_t current = DrawFields(design)->currentLayer;
  while (ties && NextUsedElement(ties, &index, &p)) {
    // A copy, so the drawing calls below do not work on a pointer into the array.
    TieRecord tie = *static_cast<TieRecord*>(p);
    if (tie.kind == kTiePin || !BitTst(tie.viaFlags, kTiePadShownBit)) continue;
    // The stack number indexes viaStackRects next, so a tie with a number out of range is passed
    // over.
    if (tie.viaStack < 0 || tie.viaStack >= kViaStackCount) continue;
    // The stored rectangle is relative to the via's point: -30 to 30 across becomes 470 to 530 for
    // a via at h = 500.
    Rect r = design->viaStackRects[tie.viaStack];
    OffsetRect(&r, tie.point.h, tie.point.v);
    if (!Overlap(r, area)) continue;
    if (onlyLayer >= 1) {
      if (LayerVisible(design, onlyLayer)) DrawTie(&tie, false, 0, true, onlyLayer);
      continue;
    }
    for (int16_t layer = 32; layer >= 1; --layer)
      if (layer != current && LayerVisible(design, layer)) DrawTie(&tie, false, 0, true, layer);
    if (LayerVisible(design, current)) DrawTie(&tie, false, 0, true, current);
  }
}

// A link counts as lying on the layer of its end vertex. With onlyLayer 0 the links of every layer
// are passed to DrawLink.
void DrawNetLinks(DesignRecord* design, NetRecord* net, const Rect& area, int16_t onlyLayer) {
  ElementArray links = net->links;
  bool skipMarked = IsThermalRatHidden(net);
  int32_t index = 0;
  void* p = nullptr;
  while (links && NextUsedElement(links, &index, &p)) {
    const LinkRecord* link = static_cast<const LinkRecord*>(p);
    if (onlyLayer >= 1 && link->end.layer != onlyLayer) continue;
    if (!Overlap(link->bounds, area)) continue;
    DrawLink(link, false, false, true, false, skipMarked, 0);
  }
}

// Texts of the list: either every text not on skipLayer, or the texts of
// onlyLayer alone. Colours and patterns are set when the layer changes.
bool DrawTexts(DesignRecord* design, const Rect& area, int16_t skipLayer, int16_t onlyLayer, bool plain = false) {
  EscapeWatch escape(10);
  // No layer has this number, so the first text always sets the colour and pattern.
  int16_t lastLayer = -1;
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    int16_t layer = t->stored.layer;
    // With onlyLayer 3 everything but layer 3 is passed over; with onlyLayer 0 and skipLayer 3
    // just layer 3 is. A skipLayer of 0 leaves out no layer from 1 to 32.
    if (onlyLayer >= 1 ? layer != onlyLayer : layer == skipLayer) continue;
    if (TextFlag(t, kTextNotVisible) || !LayerVisible(design, layer)) continue;
    if (!Overlap(t->stored.bounds, area)) continue;
    if (layer != lastLayer) {
      GetLayerDrawStyle(layer, &gLayerDrawStyle, &design->layerDisplayTable, false);
      ForeColorPacked(PackedColor(gLayerDrawStyle.colour));
      Pattern pat;
      // Pattern 1 stands in when the layer's own pattern number is not found.
      if (!GetStandardPattern(gLayerDrawStyle.pattern, &pat)) GetStandardPattern(1, &pat);
      PenPat(&pat);
      lastLayer = layer;
    }
    if (plain)
      DrawTextRecord(t, design->labelPool, 0);
    else
      DrawDesignText(design, t);
    // Looked at after the text is drawn; true tells the caller that the list was not finished.
    if (escape.Pressed()) return true;
  }
  return false;
}

// Without a window the whole board counts as visible.
Rect VisibleArea(DesignRecord* design) {
  Rect visible{0, 0, kBoardLimit, kBoardLimit};
  if (design->window) GetWindowVisibleRect(static_cast<WindowRef>(design->window), &visible);
  return visible;
}

// The area drawing and the highlights work in: the update's, or, outside an
// update, the visible area.
Rect WorkArea(DesignRecord* design) {
  Rect r = EditState(design)->updateRect;
  if (r.right <= r.left || r.bottom <= r.top) return VisibleArea(design);
  return r;
}

// Does nothing for a design without a valid window, so callers need not check first.
void FocusMainPane(DesignRecord* design) {
  auto* window = static_cast<WindowRef>(design->window);
  if (!window || !IsValidWindow(window)) return;
  SetWindowPane(window, kMainPane);
  SetPortWindowPort(window);
}

// Gives a pointer into the scrap handle's block, or null when there is none; use it at once and do
// not keep it.
ScrapDocument* Scrap() {
  return gScrapDocument && IsValidHandle(gScrapDocument) ? HandleAs<ScrapDocument>(gScrapDocument) : nullptr;
}

void ClearScrapSelection(DesignRecord* design) {
  EditState(design)->scrapSelection = 0;
  if (ScrapDocument* scrap = Scrap()) scrap->hasSelection = 0;
}

}  // namespace

// ---- The update -------------------------------------------------------------------------

void DrawDesignText(DesignRecord* design, TextRecord* text) {
  if (IsTextSelected(text) && !TextFlag(text, kTextMarked)) {
    // DrawTexts sets the pen pattern only when the layer changes, so the normal XOR pen used for
    // this frame must be undone before the text and those after it are drawn.
    PenState saved;
    GetPenState(&saved);
    PenNormal();
    PenMode(patXor);
    FrameRect(&text->stored.bounds);
    SetPenState(&saved);
  }
  DrawTextRecord(text, design->labelPool, 0);
}

// Draws all visible layers in one walk over the objects, nets and texts. The given layer's texts
// are left out, because DrawDesignContent calls DrawDesignLayer for it next, which puts that
// layer's objects, links, vias and texts on top.
void DrawDesignContentOnePass(DesignRecord* design, int16_t layer, bool* abort) {
  // The skipped redraw is noted in the design's flags. *abort is not written on this path, so the
  // caller must have set it to false.
  if (gDrawingDisabled) {
    BitSet(design->designFlags, kDesignRedrawSkippedBit);
    return;
  }
  const Rect area = WorkArea(design);
  bool aborted = false;
  EscapeWatch objects(3);
  for (Handle object = design->objectListHead; object && IsValidHandle(object) && !aborted;
       object = HandleAs<DesignObject>(object)->next) {
    // The margin of 10 catches objects whose drawing reaches a little past their bounds.
    if (Overlap(Widened(HandleAs<DesignObject>(object)->bounds, 10), area))
      DrawObjectPart(design, object, area, ObjectSelected(object), 0);
    if (objects.Pressed()) aborted = true;
  }
  ClearObjectDrawingFlags();
  if (!aborted && design->netStore) {
    // Nets are walked twice, first for links and then for vias. In a single walk the links of a
    // later net would cover the via pads of an earlier one.
    EscapeWatch nets(3);
    int32_t index = 0;
    void* p = nullptr;
    while (!aborted && NextUsedElement(design->netStore, &index, &p)) {
      auto* net = static_cast<NetRecord*>(p);
      if (Overlap(net->bounds, area)) DrawNetLinks(design, net, area, 0);
      if (nets.Pressed()) aborted = true;
    }
    EscapeWatch vias(3);
    // The index is the position of the walk, so it goes back to 0 for the second pass.
    index = 0;
    while (!aborted && NextUsedElement(design->netStore, &index, &p)) {
      auto* net = static_cast<NetRecord*>(p);
      // The net's bounds are not tested here; DrawNetVias tests the rectangle of each via instead.
      DrawNetVias(design, net, area, 0);
      if (vias.Pressed()) aborted = true;
    }
  }
  if (!aborted && TextsShownAtWindowScale()) aborted = DrawTexts(design, area, layer, 0);
  ResetPen();
  if (abort) *abort = aborted;
}

void DrawDesignLayer(DesignRecord* design, int16_t layer, bool* abort) {
  // Set first, so that the early returns below also leave the caller with a defined answer.
  if (abort) *abort = false;
  if (!LayerVisible(design, layer)) return;
  if (gDrawingDisabled) {
    BitSet(design->designFlags, kDesignRedrawSkippedBit);
    return;
  }
  const Rect area = WorkArea(design);
  bool aborted = false;
  EscapeWatch objects(3);
  for (Handle object = design->objectListHead; object && IsValidHandle(object) && !aborted;
       object = HandleAs<DesignObject>(object)->next) {
    const DesignObject* o = HandleAs<DesignObject>(object);
    // The object's layer set spares a walk through the elements of objects that have nothing on
    // this layer.
    if (SetHas(o->layers, layer) && Overlap(Widened(o->bounds, 10), area))
      DrawObjectPart(design, object, area, ObjectSelected(object), layer);
    if (objects.Pressed()) aborted = true;
  }
  ClearObjectDrawingFlags();
  if (!aborted && design->netStore) {
    EscapeWatch nets(3);
    int32_t index = 0;
    void* p = nullptr;
    while (!aborted && NextUsedElement(design->netStore, &index, &p)) {
      auto* net = static_cast<NetRecord*>(p);
      // Within one layer, links and vias are drawn net by net, and Escape is counted per net.
      if (SetHas(net->layers, layer)) {
        if (Overlap(net->bounds, area)) DrawNetLinks(design, net, area, layer);
        DrawNetVias(design, net, area, layer);
      }
      if (nets.Pressed()) aborted = true;
    }
  }
  if (!aborted && SetHas(design->textLayerSet, layer) && TextsShownAtWindowScale())
    aborted = DrawTexts(design, area, 0, layer);
  ResetPen();
  if (abort) *abort = aborted;
}

// Draws one layer within the caller's area without any selection marks: objects are drawn as
// unselected and texts without their frame. Unlike DrawDesignLayer it heeds neither
// gDrawingDisabled nor the test of whether texts show at the window's scale.
void DrawDesignLayerPlain(DesignRecord* design, int16_t layer, const Rect& area) {
  if (!LayerVisible(design, layer)) return;
  for (Handle object = design->objectListHead; object && IsValidHandle(object);
       object = HandleAs<DesignObject>(object)->next) {
    const DesignObject* o = HandleAs<DesignObject>(object);
    if (SetHas(o->layers, layer) && Overlap(Widened(o->bounds, 10), area))
      DrawObjectPart(design, object, area, false, layer);
  }
  ClearObjectDrawingFlags();
  ResetPen();
  int32_t index = 0;
  void* p = nullptr;
  while (design->netStore && NextUsedElement(design->netStore, &index, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    if (!SetHas(net->layers, layer)) continue;
    if (Overlap(net->bounds, area)) DrawNetLinks(design, net, area, layer);
    DrawNetVias(design, net, area, layer);
  }
  ResetPen();
  DrawTexts(design, area, 0, layer, true);
  ResetPen();
}

void DrawDesignContent(DesignRecord* design, const WindowMessage* message) {
  if (!design || BitTst(design->designFlags, kDesignDrawingSuspendedBit)) return;
  DesignEditState* edit = EditState(design);
  // Put back at the end, since nearly every step below sets its own colours.
  PackedColor fore = GetForeColorPacked(), back = GetBackColorPacked();
  ResetPen();
  ++edit->updateCounter;
  // Without a message the rectangle already in the edit state stays, and WorkArea falls back to
  // the visible area if that one is empty.
  if (message) edit->updateRect = message->updateRect;
  // Without a defaults record the grid goes behind the design and the content is drawn in one
  // pass.
  bool gridInFront = gDesignDefaults && gDesignDefaults->drawGridLast;
  bool byLayer = gDesignDefaults && gDesignDefaults->displayByLayers;
  if (!gridInFront) DrawWindowGrid(design);
  // The frame's pattern is copied, gaps and all, over what lies under it: it
  // goes on the grid behind the design, in the grid's colour (whatever the
  // last drawing left as the pen's), and the design drawn after it stays
  // whole where they cross.
  ForeColorPacked(RulerColour(design));
  DrawBoardFrame(design, false);
  // The value serves as a layer number from here on, so it is brought into 1 to 32.
  int16_t current = std::clamp<int16_t>(DrawFields(design)->currentLayer, 1, 32);
  bool aborted = false;
  if (!byLayer) {
    // The current layer is drawn twice on this path: once among the others and once more on top of
    // them.
    DrawDesignContentOnePass(design, current, &aborted);
    if (!aborted) DrawDesignLayer(design, current, &aborted);
  } else {
    // Runs downwards, so layer 1 covers layer 32, and the current layer, left out here, covers
    // them all. After Escape the remaining layers are not drawn, but the highlights and frames
    // below still are.
    for (int16_t layer = 32; layer >= 1 && !aborted; --layer)
      if (layer != current) DrawDesignLayer(design, layer, &aborted);
    if (!aborted) DrawDesignLayer(design, current, &aborted);
  }
  if (gridInFront) DrawWindowGrid(design);
  int16_t mode = ToolMode(design);
  DesignNetState* nets = NetState(design);
  if (mode == kToolSteer) {
    NetRecord* net = nullptr;
    LinkRecord* link = nullptr;
    if (GetCurrentNetTie(design, &net, &link)) {
      HighlightNet(design->netStore, nets->currentNet, true);
      // Drawn after the net's highlight, which would otherwise cover the segment being steered.
      DrawLinkSegment(link, nets->currentCorner);
      ClearNetsChangedFlag(design);
    }
  } else {
    HighlightCurrentNet(true);
  }
  DesignViewState* view = ViewState(design);
  if (view->pageBreaksShown) DrawDesignPageBreaks(design, true);
  if ((mode == kToolPlace || mode == kToolTrace || mode == kToolSteer || mode == kToolPlaceDevice) &&
      (!gCrossHairDesign || gCrossHairDesign == design)) {
    // The redraw wiped the rubber band and the placement shadow; another
    // window's stay where they stand.
    gCrossHairShown = 0;
    gCrossHairPoint = kNoPoint;
  }
  NotePlacementShadowWiped(design);
  // The screen has just been redrawn, so one XOR drawing in the recorded phase brings the frame
  // back. Advancing here would first try to erase a frame that is no longer there.
  if (!edit->frameAnimationHeld && edit->selectionFrameShown) DrawSelectionFrame(design, false);
  if (view->statusBarStrip && view->statusBarStrip->shown && !FrontDialog()) {
    if (mode == kToolText) {
      if (edit->textEntry) DrawTextEntry(edit->textEntry);
    }
    HighlightCurrentNet(true);
  }
  ForeColorPacked(fore);
  BackColorPacked(back);
}

// ---- Highlights ---------------------------------------------------------------------------

void HighlightNet(ElementArray netStore, int32_t netIndex, bool on) {
  // Index 0 stands for no net, so callers can pass currentNet without checking it.
  if (netIndex <= 0) return;
  NetRecord* net = GetNet(netStore, netIndex);
  if (!net) return;
  bool skipMarked = IsThermalRatHidden(net);
  int32_t index = 0;
  void* p = nullptr;
  while (net->links && NextUsedElement(net->links, &index, &p)) {
    auto* link = static_cast<LinkRecord*>(p);
    // Switching the highlight off is an ordinary redraw of the links, not a second XOR, so it may
    // be repeated freely.
    if (on)
      DrawLinkHighlighted(link, true, 0, true, false, skipMarked, 0);
    else
      DrawLink(link, false, false, true, false, skipMarked, 0);
  }
}

// Builds a colour from three sine waves a third of a turn apart, one for each byte. A wave value
// of 127 gives 127 + 127 = 254 and one of -127 gives 0, so the clamp is only a guard. The angle
// passed to IntSine can be up to 240 above the argument.
int32_t RainbowColour(int16_t angle) {
  auto part = [](int32_t a) {
    int16_t v = 0;
    IntSine(127, a, &v);
    return std::clamp<int32_t>(127 + v, 0, 255);
  };
  return (part(angle) << 16) | (part(angle + 240) << 8) | part(angle + 120);
}

// Draws one object as selected whatever its selection bit says, and clears the drawing flags
// itself, so it can be called on its own.
void DrawObjectFlash(DesignRecord* design, Handle object) {
  if (!design || !object || !IsValidHandle(object)) return;
  DrawObjectPart(design, object, WorkArea(design), true, 0);
  ClearObjectDrawingFlags();
}

// Redraws the selected objects as selected and the selected texts in the highlight colour, leaving
// the selection itself as it is.
void FlashSelection(DesignRecord* design) {
  if (!design) return;
  if (gDrawingDisabled) {
    BitSet(design->designFlags, kDesignRedrawSkippedBit);
    return;
  }
  PackedColor fore = GetForeColorPacked();
  const Rect area = WorkArea(design);
  for (Handle object = design->objectListHead; object && IsValidHandle(object);
       object = HandleAs<DesignObject>(object)->next) {
    if (ObjectSelected(object) && Overlap(HandleAs<DesignObject>(object)->bounds, area))
      DrawObjectFlash(design, object);
  }
  if (TextsShownAtWindowScale()) {
    for (TextRecord* t = design->textListHead; t; t = t->next) {
      if (!IsTextSelected(t) || TextFlag(t, kTextNotVisible)) continue;
      if (!LayerVisible(design, t->stored.layer) || !Overlap(t->stored.bounds, area)) continue;
      ForeColorPacked(PackedColor(gHighlightColour));
      DrawTextRecord(t, design->labelPool, 0);
    }
  }
  ResetPen();
  ForeColorPacked(fore);
}

// ---- Selection frame ----------------------------------------------------------------------

void NextFramePattern(DesignRecord* design) {
  DesignEditState* edit = EditState(design);
  // Phases run 1, 2, 3, 4 and back to 1; the 0 that EraseSelectionFrame leaves also leads to 1.
  // The pattern table counts from 0, hence the - 1 below.
  edit->framePhase = int16_t(edit->framePhase % 4 + 1);
  std::memcpy(edit->framePattern, gFramePatterns[edit->framePhase - 1], 8);
}

// Draws in XOR mode, so a second call with the same rectangle and phase removes the frame. Phase 0
// uses standard pattern 1, and 1 to 4 use the table of frame patterns. An empty rectangle draws
// nothing, as after EraseSelectionFrame has reset the bounds.
void FrameSelectionInPhase(const Rect& r, int16_t phase) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  PackedColor fore = GetForeColorPacked(), back = GetBackColorPacked();
  PenState pen;
  GetPenState(&pen);
  // Fixed colours make the second drawing flip the same pixels as the first, whatever colours were
  // in use in between.
  ForeColorPacked(kPackedBlack);
  BackColorPacked(kPackedWhite);
  Pattern pat;
  if (phase == 0)
    GetStandardPattern(1, &pat);
  else
    std::memcpy(pat.pat, gFramePatterns[(phase - 1) % 4], 8);
  PenPat(&pat);
  PenMode(patXor);
  PenSize(2, 2);
  FrameRect(&r);
  SetPenState(&pen);
  ForeColorPacked(fore);
  BackColorPacked(back);
}

namespace {

void FrameSelectionOnce(DesignRecord* design) {
  FrameSelectionInPhase(EditFields(design)->selectionBounds, EditState(design)->framePhase);
}

}  // namespace

void DrawSelectionFrame(DesignRecord* design, bool advance) {
  if (!design) return;
  if (advance) {
    // Takes the old frame off before the step. From phase 2: drawn in 2 it vanishes, the phase
    // becomes 3, and the call below shows it in 3. Without advance just that last call runs, which
    // is right only where no frame is on the screen.
    FrameSelectionOnce(design);
    NextFramePattern(design);
  }
  FrameSelectionOnce(design);
}

void EraseSelectionFrame(DesignRecord* design) {
  if (!design) return;
  DesignEditState* edit = EditState(design);
  // Must come before the resets below: the frame on the screen vanishes only when drawn with the
  // phase and bounds it was made with.
  FrameSelectionOnce(design);
  edit->framePhase = 0;
  std::memcpy(edit->framePattern, gFramePatterns[0], 8);
  edit->selectionFrameErase = 0;
  EditFields(design)->selectionBounds = kEmptyBounds;
}

void EndSelectionFrame(DesignRecord* design) {
  if (!design) return;
  FocusMainPane(design);
  DesignEditState* edit = EditState(design);
  // Erasing is drawing once more, so without this test a frame that is not shown would appear on
  // the screen.
  if (edit->selectionFrameShown) EraseSelectionFrame(design);
  edit->selectionFrameShown = 0;
}

// ---- Edit state ----------------------------------------------------------------------------

void DeselectAllObjects(DesignRecord* design) {
  if (!design) return;
  const Rect visible = VisibleArea(design);
  for (Handle object = design->objectListHead; object && IsValidHandle(object);
       object = HandleAs<DesignObject>(object)->next) {
    DesignObject* o = HandleAs<DesignObject>(object);
    if (!BitTst(o->flags, 0)) continue;
    // The mark is cleared on every selected object, but only those in the visible area are
    // redrawn, this time as unselected.
    BitClr(o->flags, 0);
    if (Overlap(o->bounds, visible)) DrawObjectPart(design, object, visible, false, 0);
  }
  ClearObjectDrawingFlags();
  ResetPen();
  EditState(design)->selectedCount = 0;
  EditState(design)->currentObject = 0;
  ClearScrapSelection(design);
}

void DeselectAllNets(DesignRecord* design) {
  if (!design) return;
  // Ties that lose their mark are redrawn on this layer alone, so it must be a valid number.
  int16_t viaLayer = std::clamp<int16_t>(design->defaultViaLayer, 1, 32);
  int32_t index = 0;
  void* p = nullptr;
  while (design->netStore && NextUsedElement(design->netStore, &index, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* tp = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &tp)) {
      auto* tie = static_cast<TieRecord*>(tp);
      if (!BitTst(tie->viaFlags, kTieMovingBit)) continue;
      BitClr(tie->viaFlags, kTieMovingBit);
      DrawTie(tie, false, 0, true, viaLayer);
    }
    int32_t l = 0;
    void* lp = nullptr;
    while (net->links && NextUsedElement(net->links, &l, &lp)) BitClr(static_cast<LinkRecord*>(lp)->flags, 0);
  }
  // Called while currentNet still holds the index; once it is set to 0 below, the highlighted net
  // could no longer be found.
  HighlightCurrentNet(false);
  ResetPen();
  ClearScrapSelection(design);
  NetState(design)->currentNet = 0;
  NetState(design)->currentLink = 0;
}

// Clears the three marks of each text. If unionRect is given it grows by the bounds of every text
// that was marked, shown or not; it is added to and not set, so the caller must give it a starting
// value.
void DeselectAllTexts(DesignRecord* design, Rect* unionRect) {
  if (!design) return;
  const Rect visible = VisibleArea(design);
  for (TextRecord* t = WalkDesignTexts(design); t; t = t->next) {
    bool marked = TextFlag(t, kTextSelected) || TextFlag(t, kTextSelected2) || TextFlag(t, kTextMarked);
    if (!marked) continue;
    bool shown =
        Overlap(t->stored.bounds, visible) && !TextFlag(t, kTextNotVisible) && LayerVisible(design, t->stored.layer);
    // The frame is drawn a second time in XOR mode to remove it. The text is then drawn again in
    // its layer's own colour, since the XOR may have crossed it.
    if (shown) {
      PenState saved;
      GetPenState(&saved);
      PenNormal();
      PenMode(patXor);
      FrameRect(&t->stored.bounds);
      SetPenState(&saved);
    }
    SetTextFlag(t, kTextSelected, false);
    SetTextFlag(t, kTextSelected2, false);
    SetTextFlag(t, kTextMarked, false);
    if (shown) {
      GetLayerDrawStyle(t->stored.layer, &gLayerDrawStyle, &design->layerDisplayTable, false);
      ForeColorPacked(PackedColor(gLayerDrawStyle.colour));
      DrawTextRecord(t, design->labelPool, 0);
    }
    if (unionRect) UnionRect(unionRect, &t->stored.bounds, unionRect);
  }
  ClearScrapSelection(design);
  EditState(design)->currentText = nullptr;
}

void ResetDesignEditState() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  FocusMainPane(design);
  // Comes first because erasing the frame needs the bounds and phase that are reset further down.
  EndSelectionFrame(design);
  Rect all{32767, 32767, -32767, -32767};
  DeselectAllObjects(design);
  DeselectAllNets(design);
  DeselectAllTexts(design, &all);
  DesignEditState* edit = EditState(design);
  ClearUndoRecord(design);
  edit->selectionFrameShown = 0;
  edit->selectedCount = 0;
  edit->selectedTextCount = 0;
  edit->framePhase = 0;
  edit->currentObject = 0;
  edit->currentElement = 0;
  edit->currentText = nullptr;
  edit->currentTieIndex = 0;
  EditFields(design)->selectionBounds = kEmptyBounds;
  ClearScrapSelection(design);
  NetState(design)->currentNet = 0;
  NetState(design)->currentLink = 0;
}

namespace {

// Whether the net bears a name the sheet or the person gave it: neither
// none, nor a fragment's "?" name, nor a number the program gave.
bool BearsGivenName(const NetRecord* net) {
  // A Str255 holds its length in byte 0 and its first character in byte 1, so an empty name fails
  // the first test and its character is never looked at.
  Str255 name;
  CopyNameMax17(net->name, name);
  return name[0] > 0 && name[1] != '?' && GeneratedNetNumber(name) == 0;
}

// The check of the current net after an edit of its trace, which takes no
// pin from it: a net of one pin under a given name (what a part's deletion
// left) keeps its pin and its name; a net the program numbered for a trace
// drawn from a lone pin is marked as a fragment.
void CheckEditedNet(NetRecord** net) {
  // The guard is made only for a net with a given name, and being held out here it lives until
  // CheckNet has returned. The name is read beforehand, as CheckNet can leave *net null.
  std::optional<OnePinNetsKept> kept;
  if (BearsGivenName(*net)) kept.emplace();
  CheckNet(net, false, true, false, kZeroRect);
}

}  // namespace

// Brings the net store into order after the current link was edited: splits the link at layer
// changes, normalises each piece, splits the net where it no longer hangs together, and checks the
// net. currentNet and currentLink are updated on the way and become 0 when what they name is gone.
void InstallCurrentLinkEdit(DesignRecord* design) {
  if (!design) return;
  DesignNetState* state = NetState(design);
  if (state->currentNet <= 0 || state->currentLink <= 0) return;
  NetRecord* net = GetNet(design->netStore, state->currentNet);
  if (!net) return;
  int32_t linkIndex = state->currentLink;
  const int32_t before = linkIndex;
  // Filled by the split with the indexes of the resulting links; the first 0 ends the list.
  int32_t pieces[kMaxLayerPieces] = {};
  SplitLinkAtLayerChanges(net, &linkIndex, pieces, 0);
  // The net is looked up again by its index after each step that may rebuild the store, because
  // the old pointer may no longer be valid.
  net = GetNet(design->netStore, state->currentNet);
  for (int32_t i = 0; i < kMaxLayerPieces && pieces[i] > 0; ++i) {
    if (!net || !GetNetLink(pieces[i], net)) {
      state->currentLink = 0;
      ShowErrorAlertText("An error was encountered while trying to install last operation.");
      return;
    }
    int16_t result = NormalizeLink(net, pieces[i], true);
    net = GetNet(design->netStore, state->currentNet);
    // The last piece decides. With pieces 5 and 9 the current link ends as 9, or as 0 if
    // normalising deletes 9.
    if (result == kLinkDeleted || result == kLinkSlotFree)
      state->currentLink = 0;
    else
      state->currentLink = pieces[i];
  }
  if (!net) return;
  // Also covers a split that returned no pieces, where currentLink is still the link that was
  // edited.
  if (state->currentLink > 0 && GetNetLink(state->currentLink, net)) {
    int16_t result = NormalizeLink(net, state->currentLink, true);
    net = GetNet(design->netStore, state->currentNet);
    if (result != kLinkDeleted && result != kLinkSlotFree && net) {
      // The corner number belonged to the earlier link, so it starts again at 1 on a different
      // one.
      if (state->currentLink != before) state->currentCorner = 1;
      // Locked because SplitNetByConnectivity works through the net pointer, which points into
      // this store.
      LockElementArray(design->netStore);
      int32_t link = state->currentLink;
      SplitNetByConnectivity(net, &link);
      UnlockElementArray(design->netStore);
      state->currentLink = link;
    } else {
      state->currentLink = 0;
    }
  }
  net = GetNet(design->netStore, state->currentNet);
  if (net) {
    CheckEditedNet(&net);
    // CheckEditedNet clears the pointer when the net did not survive the check.
    if (!net) state->currentNet = 0;
  }
  HighlightCurrentNet(true);
}

// Ends a running text entry. Typed text becomes a free text on the current layer; an empty entry
// leaves no record, but is disposed of just the same.
void CloseTextEntry(DesignRecord* design) {
  if (!design) return;
  DesignEditState* edit = EditState(design);
  if (!edit->textEntry) return;
  FocusMainPane(design);
  TextEntryContents contents{};
  bool hasText = ReadTextEntry(edit->textEntry, &contents);
  auto* window = static_cast<WindowRef>(design->window);
  // Invalidated whether or not text was typed, so that the entry box disappears with the next
  // update.
  if (window && IsValidWindow(window)) InvalWindowRect(window, &contents.rect);
  // Byte 0 of the text is its length.
  if (hasText && contents.text[0] > 0) {
    TextRecord* text = NewTextRecord(&design->textListHead, &design->textListTail);
    if (text) {
      // Style 0 means that none was chosen, so the design's default is used.
      SetTextStyle(text, contents.style ? contents.style : design->defaultStyle, 7, design->textStyles);
      InternTextString(contents.text, text, design->labelPool);
      // No object and the free-drawing node mark the text as belonging to no part or pin.
      text->stored.objectIndex = 0;
      text->stored.pinNode = kTextFreeDrawing;
      text->stored.layer = std::clamp<int16_t>(DrawFields(design)->currentLayer, 1, 32);
      SetTextFlag(text, kTextVector, gVectorTextDefault != 0);
      SetTextFlag(text, kTextDrawLeft, gLeftReadingDefault != 0);
      UpdateTextRecord(text, design->labelPool, Point{contents.rect.top, Clamp16(contents.rect.left + 1)}, nullptr);
    }
  }
  DisposeTextEntry(edit->textEntry);
  // A null entry makes a second call return at the top instead of disposing of it twice.
  edit->textEntry = nullptr;
}

void PlaceAttributeText(bool keepStyle, TextRecord* text, StringPool pool, int16_t objectNumber) {
  if (!text) return;
  if (!keepStyle && gCurrentDesign) SetTextStyle(text, gCurrentDesign->defaultStyle, 7, gCurrentDesign->textStyles);
  text->stored.objectIndex = objectNumber;
  // Saved first, because ComputeTextBounds overwrites the bounds. The old corner is then added to
  // the new ones: with left 200, new bounds from 0 to 80 become 200 to 280.
  Rect old = text->stored.bounds;
  ComputeTextBounds(text, pool);
  OffsetRect(&text->stored.bounds, old.left, old.top);
}

void FocusDesignWindow() {
  if (gCurrentDesign) FocusMainPane(gCurrentDesign);
}

// ---- Rubber band -------------------------------------------------------------------------

void DrawCursorCrossHair() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  int16_t mode = ToolMode(design);
  if (mode != kToolAutoTrace && mode != kToolTrace && mode != kToolSteer) return;
  DesignEditState* edit = EditState(design);
  PackedColor fore = GetForeColorPacked();
  int16_t layer = std::clamp<int16_t>(DrawFields(design)->currentLayer, 1, 32);
  GetLayerDrawStyle(layer, &gLayerDrawStyle, &design->layerDisplayTable, false);
  ForeColorPacked(PackedColor(gLayerDrawStyle.colour));
  // Both globals alter the drawing only while they are set, so they are reset before the function
  // ends.
  gOutlinePads = 1;
  gRubberBandFlag = 1;
  PenMode(srcXor);
  // A tool width of 0 still gives a line one unit wide.
  int16_t width = Clamp16(std::max<int32_t>(int32_t(design->toolLineWidth), 1));
  Point start = edit->traceStart, end = gCrossHairPoint;
  auto line = [&](Point a, Point b, int16_t w) {
    PenMode(srcXor);
    DrawLineBetween(&a, &b, w);
  };
  // Steering moves a corner between two fixed points, so two stretches meet at the cursor. The
  // second takes the width of the segment that follows the corner, or the tool's width when there
  // is none.
  if (mode == kToolSteer) {
    line(start, end, width);
    int16_t following = width;
    NetRecord* net = nullptr;
    LinkRecord* link = nullptr;
    if (GetCurrentNetTie(design, &net, &link)) {
      TrackCorner a, b;
      int32_t segment = NetState(design)->currentCorner + 1;
      // A link with 2 corners has vertices 0 to 3 and segments 1 to 3. Corner 1 is followed by
      // segment 2, from vertex 1 to vertex 2, and the width is read from the segment's end vertex.
      if (segment <= LinkCornerCount(link) + 1) {
        GetLinkVertex(link, segment - 1, &a);
        GetLinkVertex(link, segment, &b);
        following = b.track.width;
      }
    }
    line(end, edit->traceEnd, following);
  } else if (gBendStyle != 0 && start.h != end.h && start.v != end.v) {
    // A Point is given as v, then h. From h 100, v 100 to h 300, v 200, style 1 bends at h 100, v
    // 200, going vertically first; any other nonzero style bends at h 300, v 100. Points already
    // in line need no bend and get one straight stretch.
    Point corner = gBendStyle == 1 ? Point{end.v, start.h} : Point{start.v, end.h};
    line(start, corner, width);
    line(corner, end, width);
  } else {
    line(start, end, width);
  }
  gOutlinePads = 0;
  gRubberBandFlag = 0;
  ResetPen();
  ForeColorPacked(fore);
}
