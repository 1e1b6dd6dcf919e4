/*
 * Turns clicks and rubber bands into a selection kept as flag bits in the object, text and tie
 * records, with counts and rectangles in the design's edit state. A SelectionContext carries one
 * click: HitTestObjects and SelectObjectsInBand look for candidates and pass an object to
 * SelectHitObject, which changes its flag, counts it and redraws it. Texts take a separate path
 * through SetTextSelected and HitOrDragText, and SelectAllVisible sets the flags directly, without
 * a context. The click globals must be set before a context is made. Several routines act on
 * gCurrentDesign instead of a design passed in.
 */
#include "board/editing/selection/Selection.h"

#include <algorithm>
#include <cstring>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/Dragging.h"
#include "board/editing/selection/ElementHitTest.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"

// SelectionToolClick sets these three before it hands the click on. NewSelectionContext copies
// them, while HitOrDragText and FindObjectAtPoint read the globals directly.
uint8_t gAllLayersClick = 0;
uint8_t gClickShift = 0;
uint8_t gClickCtrl = 0;

namespace {

// The import mark of objects placed by an import and not yet by hand.
constexpr int32_t kImportMarkBit = 9;
// The current text, while it is dragged.
constexpr int32_t kTextCurrentBit = 8;

// All four edges count as inside, unlike QuickDraw's PtInRect, which leaves out the right and
// bottom edges: with left 0 and right 10, h = 10 is still a hit.
bool Contains(const Rect& r, Point p) { return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom; }

// Rectangles that only share an edge meet too: one ending at h = 20 meets one starting at h = 20
// if their vertical ranges touch.
bool Meets(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The element count that can be read without passing the end of the block. The smaller of the
// stored count and what the handle holds wins: a count of 12 over a block with room for 10 gives
// 10. An invalid handle or a count of zero or less gives 0, so the callers' loops do not run.
int32_t UsableElements(const DesignObject* o) {
  if (!IsValidHandle(o->elements) || o->elementCount <= 0) return 0;
  return std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
}

bool TextHidden(const TextRecord* t) { return TextFlag(t, kTextNotVisible); }

// The area a text is redrawn in: its bounds outset by 10 and by 300 more to
// the right, where a text may draw past its bounds.
Rect TextRedrawArea(const Rect& bounds) {
  Rect r = OutsetRect(bounds, 10);
  // Coordinates are 16 bits wide, so the sum is made in 32 bits and capped. A right edge of 32600
  // is 32610 after the outset and 32910 after the addition, which would wrap to a negative number;
  // it becomes 32767.
  r.right = int16_t(std::min<int32_t>(r.right + 300, 32767));
  return r;
}

// Null when there is no scrap document, so the setters below test the result and then leave the
// scrap alone.
ScrapDocument* Scrap() {
  return gScrapDocument && IsValidHandle(gScrapDocument) ? HandleAs<ScrapDocument>(gScrapDocument) : nullptr;
}

// Fills the shared gLayerDrawStyle for the text's layer and draws with its colour. The fore colour
// is put back afterwards, so later drawing does not inherit the layer's colour; gLayerDrawStyle
// keeps the new style.
void DrawTextInLayerColour(DesignRecord* design, TextRecord* text, bool highlighted) {
  GetLayerDrawStyle(text->stored.layer, &gLayerDrawStyle, &design->layerDisplayTable, highlighted);
  PackedColor fore = GetForeColorPacked();
  ForeColorPacked(PackedColor(gLayerDrawStyle.colour));
  DrawTextRecord(text, design->labelPool, 0);
  ForeColorPacked(fore);
}

// The XOR frame of a text's bounds that shows it selected.
void FrameTextXor(const Rect& bounds) {
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  // In XOR mode a second call with the same rectangle removes the frame. Callers therefore have to
  // pair their calls and pass exactly the rectangle that was drawn.
  PenMode(patXor);
  FrameRect(&bounds);
  SetPenState(&saved);
}

// Selects a text (flag 7; flag 0 too for a free drawing text) or takes it
// out of the selection, and redraws it.
void SetTextSelected(DesignRecord* design, TextRecord* text, bool on) {
  SetTextFlag(text, kTextSelected2, on);
  SetTextFlag(text, kTextSelected, on && text->stored.pinNode == kTextFreeDrawing);
  DrawTextInLayerColour(design, text, on);
}

void ShowSelectionFrameAround(DesignRecord* design, const Rect& bounds) {
  // The fields are filled before DrawSelectionFrame, which is handed the design but no rectangle.
  EditFields(design)->selectionBounds = bounds;
  EditState(design)->bandBounds = bounds;
  EditState(design)->selectionFrameShown = 1;
  DrawSelectionFrame(design, false);
}

}  // namespace

// ---- Contexts and layers -----------------------------------------------------------------

SelectionContext NewSelectionContext(DesignRecord* design, Point clickPoint) {
  // Zeroing leaves object, elements, found and hitInObject clear until a hit fills them. The rest
  // is a snapshot: later changes to the click globals or to the design's counts do not reach the
  // context.
  SelectionContext c{};
  c.clickPoint = clickPoint;
  c.ctrlDown = gClickCtrl;
  c.shiftDown = gClickShift;
  c.allLayers = gAllLayersClick;
  c.labelPool = design->labelPool;
  c.redrawRect = EditFields(design)->selectionBounds;
  c.count = EditState(design)->selectedCount;
  c.drawStyle = design->elementDrawStyle;
  return c;
}

bool IsSelectableLayer(DesignRecord* design, int16_t layer, bool allLayers) {
  // A layer that is not visible is refused even when allLayers is set.
  if (!IsLayerInMask(layer, design->visibleLayers)) return false;
  return allLayers || layer == DrawFields(design)->currentLayer;
}

// One shared layer is enough: a set with layers 2 and 5 against a mask showing only 5 passes at
// layer 5. An empty set passes in mode 0 and fails in the other modes.
bool LayerSetIsSelectable(uint32_t layerSet, const LayerFilter& filter) {
  if (filter.mode == 0) return true;
  for (int16_t layer = 1; layer <= 32; ++layer)
    if ((layerSet & LayerBit(layer)) && IsLayerInMask(layer, filter.mask)) return true;
  return false;
}

// ---- The scrap's share ---------------------------------------------------------------------

void SetScrapSelection(DesignRecord* design, bool hasSelection) {
  // The design and the scrap each keep a copy of the answer. Either may be absent, and the other
  // is still updated.
  if (design) EditState(design)->scrapSelection = hasSelection ? 1 : 0;
  if (ScrapDocument* scrap = Scrap()) scrap->hasSelection = hasSelection ? 1 : 0;
}

void SetScrapReferencePoint(Point point) {
  if (ScrapDocument* scrap = Scrap()) scrap->referencePoint = point;
}

void NoteSelectionToolClick() {
  if (ScrapDocument* scrap = Scrap()) scrap->clickedSinceCopy = 1;
}

// ---- Objects by point ------------------------------------------------------------------------

void SelectHitObject(int32_t elementIndex, SelectionContext* c) {
  // The caller must have put a valid object in the context, and a current design must exist;
  // neither is tested here.
  DesignRecord* design = gCurrentDesign;
  auto* o = HandleAs<DesignObject>(c->object);
  c->count += 1;
  if (!c->shiftDown) {
    BitSet(o->flags, 0);
  } else if (BitTst(o->flags, 0)) {
    BitClr(o->flags, 0);
    // Takes back the 1 added above and one more for the object leaving the selection: a count of 3
    // goes to 4 and then to 2.
    c->count -= 2;
  } else {
    BitSet(o->flags, 0);
  }
  c->hitInObject = 1;
  c->found = 1;
  SetScrapSelection(design, true);
  DesignEditState* edit = EditState(design);
  edit->currentObject = c->object;
  // Element numbers start at 1 here, because HitTestObjects passes its index plus 1. The band
  // passes 0, as it picks a whole object and no particular element.
  edit->currentElement = elementIndex;
  // Selecting changes what the next command works on, not the design: a
  // click asks nothing to be saved.
  gCachedDrawLayer = -1;
  gPenLayerState = 0xFFFF;
  // The object as it is now: highlighted when selected.
  o = HandleAs<DesignObject>(c->object);
  const bool selected = BitTst(o->flags, 0);
  // These two globals describe the object being drawn and hold for the loop below only. They go
  // back to 0 after it, so that objects drawn later do not take on this one's flags.
  gHideFlaggedElements = BitTst(o->flags, 5) ? 1 : 0;
  gPatternedObject = BitTst(o->flags, 7) ? 1 : 0;
  for (int32_t e = UsableElements(o) - 1; e >= 0; --e) {
    // The element is copied out and both handles are dereferenced again on each pass, so no
    // pointer into a handle's block is kept across the drawing call.
    DesignElement element = HandleAs<DesignElement>(HandleAs<DesignObject>(c->object)->elements)[e];
    if (!IsLayerInMask(element.layer, design->visibleLayers)) continue;
    DrawBoardElement(design->diagonalSpokes, &element, 0, selected ? 1 : 0, 0, 0, &design->layerDisplayTable);
  }
  gHideFlaggedElements = 0;
  gPatternedObject = 0;
}

void HitTestObjects(bool clearFirst, SelectionContext* c) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  DesignEditState* edit = EditState(design);
  edit->currentObject = 0;
  edit->currentElement = 0;
  if (clearFirst) {
    if (!c->shiftDown) {
      ResetDesignEditState();
      edit->selectedCount = 0;
      edit->selectedTextCount = 0;
    }
    // The rectangles are emptied even when Shift keeps the selected items; a hit fills them again
    // at the end.
    EditFields(design)->selectionBounds = kEmptyBounds;
    edit->selectionFrame = kEmptyBounds;
  }
  // This comes after the clearing, so a Ctrl click can still drop the old selection although it
  // picks no object.
  if (c->ctrlDown) return;
  Handle hit = 0;
  for (Handle h = design->objectListHead; IsValidHandle(h) && !hit; h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    // The object's bounds are a cheap first test; the elements are examined only for objects that
    // pass it.
    if (!Contains(o->bounds, c->clickPoint)) continue;
    c->object = h;
    c->elements = o->elements;
    for (int32_t e = UsableElements(o) - 1; e >= 0; --e) {
      const DesignElement element = HandleAs<DesignElement>(o->elements)[e];
      if (!IsSelectableLayer(design, element.layer, c->allLayers)) continue;
      if (!ElementHitTest(&element, c->clickPoint, false, c->drawStyle)) continue;
      SelectHitObject(e + 1, c);
      // Picking an object by a click ends its import mark. The rubber band leaves the mark as it
      // is.
      BitClr(HandleAs<DesignObject>(h)->flags, kImportMarkBit);
      edit->selectedCount += 1;
      hit = h;
      break;
    }
  }
  if (hit && clearFirst) {
    // A margin of 11 on each side: an object from 100 to 200 across gives 89 to 211.
    const Rect r = OutsetRect(HandleAs<DesignObject>(hit)->bounds, 11);
    EditFields(design)->selectionBounds = r;
    edit->selectionFrame = r;
  }
}

// Relies on currentObject, so SelectHitObject has to run first, as it does in the band. Without a
// valid current object the rectangle stays unchanged.
void AddCurrentObjectBounds(Rect* rect) {
  DesignRecord* design = gCurrentDesign;
  if (!design || !rect) return;
  Handle object = EditState(design)->currentObject;
  if (!IsValidHandle(object)) return;
  AddToBounds(rect, OutsetRect(HandleAs<DesignObject>(object)->bounds, 11));
}

uint8_t FindObjectAtPoint(Point clickPoint) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return 0;
  DesignEditState* edit = EditState(design);
  edit->currentObject = 0;
  edit->selectedCount = 0;
  EditFields(design)->selectionBounds = kEmptyBounds;
  edit->selectionFrame = kEmptyBounds;
  uint8_t found = 0;
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (!Contains(o->bounds, clickPoint)) continue;
    for (int32_t e = UsableElements(o) - 1; e >= 0; --e) {
      const DesignElement element = HandleAs<DesignElement>(o->elements)[e];
      if (!IsSelectableLayer(design, element.layer, gAllLayersClick)) continue;
      if (!ElementHitTest(&element, clickPoint, false, design->elementDrawStyle)) continue;
      edit->currentObject = h;
      found = 1;
      // Leaves the element loop only. The walk over the objects goes on, so a later object under
      // the point replaces this one, whereas HitTestObjects stops at its first hit.
      break;
    }
  }
  return found;
}

// ---- The rubber band -------------------------------------------------------------------------

void SelectObjectsInBand(SelectionContext* c) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  DesignEditState* edit = EditState(design);
  // The band arrives in selectionBounds. It is copied first because the same field is rewritten at
  // the end when one item is selected.
  const Rect band = EditFields(design)->selectionBounds;
  edit->selectionFrame = kEmptyBounds;
  edit->currentObject = 0;
  bool frameSet = false, objectSelected = false;
  // With Ctrl the objects are passed over, and so are the ties, which need a selected object; the
  // band then takes texts only.
  if (!c->ctrlDown) {
    for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
      const DesignObject* o = HandleAs<DesignObject>(h);
      if (!Meets(o->bounds, band)) continue;
      // Two opposite corners are enough, since both rectangles are upright.
      const bool wholeInside = Contains(band, Point{o->bounds.top, o->bounds.left}) &&
                               Contains(band, Point{o->bounds.bottom, o->bounds.right});
      for (int32_t e = UsableElements(o) - 1; e >= 0; --e) {
        const DesignElement element = HandleAs<DesignElement>(o->elements)[e];
        if (!IsSelectableLayer(design, element.layer, c->allLayers)) continue;
        if (!Meets(element.bounds, band)) continue;
        // The bounds of a frame or oval take in the space it encloses, so without this test a
        // small band drawn inside a large frame would select it.
        if ((element.kind == kRectFrameKind || element.kind == kOvalFrameKind) && !wholeInside) continue;
        const Rect bounds = HandleAs<DesignObject>(h)->bounds;
        if (!frameSet) {
          edit->selectionFrame = bounds;
          frameSet = true;
        }
        AddToBounds(&edit->selectionFrame, bounds);
        c->object = h;
        c->elements = o->elements;
        SelectHitObject(0, c);
        AddCurrentObjectBounds(&c->redrawRect);
        // Read back from the flag because Shift may just have switched the object off. Only an
        // object that ends up selected lets the ties be marked.
        objectSelected = objectSelected || BitTst(HandleAs<DesignObject>(h)->flags, 0);
        // One touched element settles the object. A second SelectHitObject call would count it
        // again or, with Shift, switch it back.
        break;
      }
    }
  }
  const int16_t current = DrawFields(design)->currentLayer;
  if (objectSelected && IsLayerInMask(current, design->visibleLayers)) {
    ForEachDesignTie(design, [&](TieRecord* tie) {
      // The tie's point must lie in the band. Marked ties move along with the selection but do not
      // add to the count.
      const bool onLayer = c->allLayers || (LoadLayerSet(tie->linkLayers) & LayerBit(current));
      if (onLayer && Contains(band, tie->point)) BitSet(tie->viaFlags, kTieMovingBit);
    });
  }
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    if (TextHidden(t) || !IsSelectableLayer(design, t->stored.layer, c->allLayers)) continue;
    if (!Meets(t->stored.bounds, band)) continue;
    if (!frameSet) {
      edit->selectionFrame = t->stored.bounds;
      frameSet = true;
    }
    AddToBounds(&edit->selectionFrame, t->stored.bounds);
    InvalidateDesignArea(design, TextRedrawArea(t->stored.bounds));
    const bool selected = TextFlag(t, kTextSelected2);
    // An unselected text is added with or without Shift. A selected one leaves only with Shift;
    // otherwise its flags and both counts stay as they are.
    if (!selected) {
      c->count += 1;
      edit->selectedTextCount += 1;
      SetTextSelected(design, t, true);
    } else if (c->shiftDown) {
      c->count -= 1;
      edit->selectedTextCount -= 1;
      SetTextSelected(design, t, false);
    }
    if (t->stored.pinNode == kTextFreeDrawing && TextFlag(t, kTextSelected2)) SetScrapSelection(design, true);
    AddToBounds(&c->redrawRect, t->stored.bounds);
    c->found = 1;
  }
  // The running count began as selectedCount when the context was made, so it replaces the field
  // instead of being added to it.
  edit->selectedCount = c->count;
  // Exactly one item gets its own rectangle with the margin; for any other count selectionBounds
  // still holds the band.
  if (c->count == 1) EditFields(design)->selectionBounds = OutsetRect(edit->selectionFrame, 11);
}

// ---- Texts -----------------------------------------------------------------------------------

uint8_t HitOrDragText(DesignRecord* design, Point clickPoint, bool clearFirst) {
  if (!design) return 0;
  DesignEditState* edit = EditState(design);
  const bool shift = gClickShift != 0, ctrl = gClickCtrl != 0;
  if (!shift && clearFirst) ResetDesignEditState();
  Point start = clickPoint;
  SnapToGrid(&start, false);
  edit->currentText = nullptr;
  TextRecord* text = nullptr;
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    if (TextHidden(t) || !IsSelectableLayer(design, t->stored.layer, gAllLayersClick)) continue;
    if (!Contains(t->stored.bounds, clickPoint)) continue;
    text = t;
    break;
  }
  // With 0 the click is still open, and ClickInOrder goes on to DragSelection.
  if (!text) return 0;
  FocusDesignWindow();
  if (ctrl && shift) {
    // Invalidated before and after the turn, because the bounds may differ and both the old and
    // the new area need redrawing. This path returns before currentText is set.
    InvalidateDesignArea(design, text->stored.bounds);
    RotateTextQuarterTurn(text, design->labelPool);
    InvalidateDesignArea(design, text->stored.bounds);
    MarkDesignChanged();
    return 1;
  }
  edit->currentText = text;
  if (shift) {
    if (TextFlag(text, kTextSelected2)) {
      // The XOR frame comes off before the text is redrawn plain. In the other branch the text is
      // drawn first and the frame goes on top.
      FrameTextXor(text->stored.bounds);
      SetTextSelected(design, text, false);
      edit->selectedCount -= 1;
      edit->selectedTextCount -= 1;
    } else {
      SetTextSelected(design, text, true);
      edit->selectedCount += 1;
      edit->selectedTextCount += 1;
      FrameTextXor(text->stored.bounds);
    }
    Rect all;
    // Measures what is still selected after the toggle; when nothing is left, the frame is set to
    // the empty rectangle.
    SelectionBounds(kDesignWindowKind, &all);
    ShowSelectionFrameAround(design, EmptyRect(&all) ? kEmptyBounds : all);
    return 0;
  }
  SetTextFlag(text, kTextSelected, true);
  SetTextFlag(text, kTextSelected2, true);
  edit->selectedCount += 1;
  edit->selectedTextCount += 1;
  FrameTextXor(text->stored.bounds);
  if (text->stored.pinNode == kTextFreeDrawing) SetScrapSelection(design, true);
  EditFields(design)->selectionBounds = text->stored.bounds;
  // The record's bounds stay put during the drag. Every outline is worked out from this copy, and
  // the record moves once, at the end.
  const Rect picked = text->stored.bounds;
  InvalidateDesignArea(design, TextRedrawArea(picked));
  // The drag: the text's frame follows the mouse.
  SetTextFlag(text, kTextCurrentBit, true);
  Point offset{0, 0};
  const bool moved = TrackDragOutline(
      design, clickPoint,
      [&](Point by) {
        // Starts from the picked rectangle each time, so the offset counts from the pick, not from
        // the previous step: left 100 with an offset of 30 gives 130.
        Rect r = picked;
        OffsetRect(&r, by.h, by.v);
        FrameTextXor(r);
      },
      &offset);
  // The frame was drawn once at the pick and once per step; the last one goes.
  FrameTextXor(Rect{int16_t(picked.top + offset.v), int16_t(picked.left + offset.h), int16_t(picked.bottom + offset.v),
                    int16_t(picked.right + offset.h)});
  SetTextFlag(text, kTextCurrentBit, false);
  edit->selectionFrameShown = 0;
  if (moved) {
    // The old area was invalidated before the drag and the new one is invalidated below. Undo gets
    // the distance moved, not a position. Without a move there is no undo record and the design is
    // not marked changed.
    OffsetRect(&text->stored.bounds, offset.h, offset.v);
    OffsetRect(&EditFields(design)->selectionBounds, offset.h, offset.v);
    UndoParameters undo{};
    undo.point = offset;
    RecordUndo(kUndoMove, undo);
    InvalidateDesignArea(design, TextRedrawArea(text->stored.bounds));
    MarkDesignChanged();
  }
  DrawTextInLayerColour(design, text, true);
  // Also 1 when the mouse did not move, since the text has been picked.
  return 1;
}

// ---- Select All ------------------------------------------------------------------------------

void SelectAllVisible(int16_t windowKind, int16_t mode) {
  if (windowKind == kFootprintWindowKind) {
    // The editor's hook may be unset, and the command then does nothing in that window.
    if (gBoardEditingHooks.selectAllInEditor) gBoardEditingHooks.selectAllInEditor(mode);
    return;
  }
  DesignRecord* design = gCurrentDesign;
  if (windowKind != kDesignWindowKind || !design) return;
  // The first rectangle gathers objects and texts for the frame and the reference point. The
  // second gathers objects alone: they are redrawn by the invalidation at the end, while texts are
  // inverted on the spot.
  Rect all = kEmptyBounds, added = kEmptyBounds;
  ResetPen();
  FocusDesignWindow();
  const LayerFilter filter{mode, design->visibleLayers};
  if (gCrossHairShown) EraseToolCursor(design);
  HighlightCurrentNet(false);
  EndSelectionFrame(design);
  DesignEditState* edit = EditState(design);
  edit->selectionFrameShown = 0;
  edit->framePhase = 0;
  edit->selectedCount = 0;
  NetState(design)->currentLink = 0;
  NetState(design)->currentNet = 0;
  edit->currentObject = 0;
  int32_t count = 0, texts = 0;
  if (mode == 0 || mode == 1) {
    for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
      auto* o = HandleAs<DesignObject>(h);
      // Cleared before the layer test, so an object selected earlier drops out if it fails the
      // test.
      BitClr(o->flags, 0);
      if (!LayerSetIsSelectable(LoadLayerSet(o->layers), filter)) continue;
      ++count;
      AddToBounds(&all, o->bounds);
      BitSet(o->flags, 0);
      AddToBounds(&added, o->bounds);
    }
    ForEachDesignTie(design, [&](TieRecord* tie) {
      if (LayerSetIsSelectable(LoadLayerSet(tie->linkLayers), filter)) BitSet(tie->viaFlags, kTieMovingBit);
    });
  }
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    if (!IsLayerInMask(t->stored.layer, design->visibleLayers)) continue;
    const bool ownType = t->stored.pinNode == kTextFreeDrawing;
    // Texts that are not free drawing texts are taken in mode 2 only.
    if (!ownType && mode != 2) continue;
    if (ownType) ++count;
    // A text already selected must be skipped, because inverting it a second time would remove its
    // highlight.
    if (TextHidden(t) || TextFlag(t, kTextSelected2)) continue;
    SetTextFlag(t, kTextSelected2, true);
    if (ownType) SetTextFlag(t, kTextSelected, true);
    ++texts;
    AddToBounds(&all, t->stored.bounds);
    InvertRect(&t->stored.bounds);
  }
  // The count covers objects and free drawing texts; ties and other texts do not raise it.
  if (count > 0) {
    SetScrapSelection(design, true);
    all = OutsetRect(all, 10);
    // Taken after the outset: a selection starting at left 100, top 50 gives a reference point of
    // 90 across and 40 down.
    SetScrapReferencePoint(Point{all.top, all.left});
    EditFields(design)->selectionBounds = all;
    edit->selectionFrame = all;
    edit->selectedTextCount = int16_t(texts);
    // The field is 16 bits wide, so 40000 items are stored as 32767.
    edit->selectedCount = int16_t(std::min<int32_t>(count, 32767));
    // A single item gets no moving frame. For more, phase and pattern are set first, so that the
    // frame is drawn with the starting pattern.
    if (count > 1) {
      edit->framePhase = 1;
      std::memcpy(edit->framePattern, gFramePatterns[0], 8);
      DrawSelectionFrame(design, false);
      edit->selectionFrameShown = 1;
    }
  }
  InvalidateDesignArea(design, added);
}
