/*
 * Draws a footprint editor's window, its flashing selection and its picture for other programs,
 * and marks areas for redrawing. All three drawings go layer by layer through the same two
 * helpers, one for elements and one for texts, and a pass value decides whether selection is
 * shown, singled out or ignored. Drawing state kept in globals is set for the length of a draw and
 * put back afterwards. The idle steps limit themselves by tick counts that all editors share.
 */
#include "board/footprints/editor/FootprintEditorDrawing.h"

#include <algorithm>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/TextEntry.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"

namespace {

// The two limits are compared differently below: a flash may follow after 9 ticks, a frame step
// only after more than 5, so from the sixth on.
constexpr uint32_t kFlashTicks = 9;
constexpr uint32_t kFrameTicks = 5;
uint32_t gLastFlashTick = 0;
uint32_t gLastFrameTick = 0;

// Edges that only touch do not count: a right edge at 10 and a left edge at 10 do not overlap. A
// rectangle without width or height that lies inside the other does count, so a flat line's bounds
// are not skipped.
bool Overlaps(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Rect VisibleContent(const FootprintEditorRecord* editor) {
  // Without a window the full extent is used, so nothing is left out.
  Rect visible{0, 0, kFootprintEditorExtent, kFootprintEditorExtent};
  if (editor->window) GetWindowVisibleRect(editor->window, &visible);
  return visible;
}

bool TextsAtScale(const FootprintEditorRecord* editor) {
  int16_t h = kNormalDesignScale, v = kNormalDesignScale;
  if (editor->window) GetWindowScale(editor->window, &h, &v);
  // Without defaults the limit is 0 and texts are not suppressed for size. Only the horizontal
  // scale is compared.
  const double minimum = gDesignDefaults ? gDesignDefaults->textSuppressBelow : 0.0;
  return double(h) >= minimum;
}

const DesignObject* FootprintObjectOf(const FootprintEditorRecord* editor) {
  if (!editor->footprintObject || !IsValidHandle(editor->footprintObject)) return nullptr;
  return HandleAs<DesignObject>(editor->footprintObject);
}

// What a layer pass draws: everything as the window shows it, the selection
// alone (flashing), or everything plain as a picture for other programs.
enum class LayerPass { window, selection, picture };

// Draws the editor's elements of one layer that meet the area.
void DrawEditorLayerElements(FootprintEditorRecord* editor, int16_t layer, const Rect& area, LayerPass pass) {
  const bool selectedOnly = pass == LayerPass::selection;
  const DesignObject* o = FootprintObjectOf(editor);
  // Layers count from 1 and bits from 0. The footprint's stored layer set is trusted here: an
  // element on a layer missing from it is not drawn, so the set has to be updated when elements
  // gain a layer.
  if (!o || !BitTst(o->layers, layer - 1)) return;
  int16_t count = 0;
  const DesignElement* elements = EditorElements(editor, &count);
  for (int16_t i = 0; i < count; ++i) {
    const DesignElement e = elements[i];
    if (e.layer != layer || !Overlaps(e.bounds, area)) continue;
    // Bit 0 of the flags is the selection. A picture draws every element as unselected, so
    // highlighting does not reach other programs.
    const bool selected = BitTst(e.flags, 0) && pass != LayerPass::picture;
    if (selectedOnly && !selected) continue;
    DrawBoardElement(editor->elementDrawStyle, &e, 0, selected ? 1 : 0, 0, 0, &editor->displaySettings.layers);
  }
}

void DrawEditorLayerTexts(FootprintEditorRecord* editor, int16_t layer, const Rect& area, LayerPass pass) {
  const bool selectedOnly = pass == LayerPass::selection;
  if (!BitTst(editor->textLayerSet, layer - 1)) return;
  // The size limit is for the screen; a picture gets its texts at any scale.
  if (pass != LayerPass::picture && !TextsAtScale(editor)) return;
  // Colour and pen are set up at the first text that is really drawn, so a layer with none leaves
  // the port as it was.
  bool styled = false;
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    if (t->stored.layer != layer || TextFlag(t, kTextNotVisible)) continue;
    if (!Overlaps(t->stored.bounds, area)) continue;
    const bool selected = IsTextSelected(t) && pass != LayerPass::picture;
    if (selectedOnly && !selected) continue;
    if (!styled) {
      GetLayerDrawStyle(layer, &gLayerDrawStyle, &editor->displaySettings.layers, selectedOnly);
      ForeColorPacked(PackedColor(selectedOnly ? gHighlightColour : gLayerDrawStyle.colour));
      SetLayerPenPattern(false, editor->displaySettings.framePattern);
      styled = true;
    }
    if (selected && !selectedOnly) {
      // The frame needs a plain pen in XOR mode, while the texts need the layer's pen, so the
      // layer's state is saved and put back around it.
      PenState saved;
      GetPenState(&saved);
      PenNormal();
      PenMode(patXor);
      Rect b = t->stored.bounds;
      FrameRect(&b);
      SetPenState(&saved);
    }
    DrawTextRecord(t, editor->stringPool, 0);
  }
}

// Element drawing of the footprint object's flags 5 and 7, for the time of a draw.
class ObjectDrawingFlags {
 public:
  // The constructor keeps the three globals and sets them from the footprint; the destructor
  // restores them on any way out of the block. A scale of 0 or less is replaced by the normal one.
  explicit ObjectDrawingFlags(const FootprintEditorRecord* editor)
      : hide_(gHideFlaggedElements), pattern_(gPatternedObject), zoom_(gZoomScale) {
    const DesignObject* o = FootprintObjectOf(editor);
    gHideFlaggedElements = o && BitTst(o->flags, 5) ? 1 : 0;
    gPatternedObject = o && BitTst(o->flags, 7) ? 1 : 0;
    gZoomScale = editor->zoomScale > 0 ? editor->zoomScale : kNormalDesignScale;
  }
  ~ObjectDrawingFlags() {
    gHideFlaggedElements = hide_;
    gPatternedObject = pattern_;
    gZoomScale = zoom_;
  }
  // A copy would restore the globals a second time, perhaps in the middle of another draw.
  ObjectDrawingFlags(const ObjectDrawingFlags&) = delete;
  ObjectDrawingFlags& operator=(const ObjectDrawingFlags&) = delete;

 private:
  uint8_t hide_, pattern_;
  int16_t zoom_;
};

WindowGridView GridViewOf(const FootprintEditorRecord* editor) {
  WindowGridView view;
  view.window = editor->window;
  view.gridStep = int16_t(editor->gridStep & 0xFFFF);
  view.origin = editor->rulerOrigin;
  const LayerDisplaySettings& t = editor->displaySettings.layers;
  // A grid colour of 0 means that none is set, and black is used.
  view.colour = PackedColor(t.gridColour ? t.gridColour : kColourBlack);
  view.dots = !gDesignDefaults || gDesignDefaults->windowSettings.gridStyle == 0;
  view.rulersShown = editor->rulersShown != 0;
  return view;
}

}  // namespace

// Lets a caller start from an empty rectangle and collect areas. The first real one replaces it,
// so the empty start does not pull in its own corner: an area of all zeros plus 100 to 200 gives
// 100 to 200, not 0 to 200. Empty additions are ignored.
void AddToArea(Rect* area, const Rect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (area->right <= area->left || area->bottom <= area->top) {
    *area = r;
    return;
  }
  UnionRect(area, &r, area);
}

// Back to front: high layers first and the current one last, so that it lies on top. With layer 3
// current the order is 32 down to 4, then 2, 1 and 3. A current layer outside 1 to 32 gives plain
// 32 to 1.
void EditorLayerOrder(int16_t currentLayer, int16_t order[32]) {
  int n = 0;
  for (int16_t layer = 32; layer >= 1; --layer)
    if (layer != currentLayer) order[n++] = layer;
  if (currentLayer >= 1 && currentLayer <= 32) order[n++] = currentLayer;
  while (n < 32) order[n++] = 0;
}

uint32_t EditorBackgroundColour(const FootprintEditorRecord* editor) {
  const LayerDisplaySettings& t = editor->displaySettings.layers;
  return uint32_t(t.displayMode == kDisplayColour ? t.colourBackground : t.bwBackground);
}

// Changes the current port's background colour; restoring it is up to the caller.
void SetEditorBackground(FootprintEditorRecord* editor) {
  BackColorPacked(PackedColor(EditorBackgroundColour(editor)));
}

void DrawFootprintEditorGrid(FootprintEditorRecord* editor) {
  if (!editor->gridShown || !editor->window) return;
  DrawGridOfView(GridViewOf(editor));
}

void DrawFootprintEditorContent(FootprintEditorRecord* editor) {
  // Drawing is held back while the view is being changed; the code that sets the bit has to ask
  // for a redraw afterwards.
  if (BitTst(editor->editorFlags, kEditorDrawingSuspendedBit) || !editor->window) return;
  const PackedColor fore = GetForeColorPacked(), back = GetBackColorPacked();
  SetEditorBackground(editor);
  DrawFootprintEditorGrid(editor);
  // The text field, like the grid, is drawn before the layers and so lies beneath them.
  DrawTextEntry(editor->textEntry);
  const Rect area = VisibleContent(editor);
  {
    ObjectDrawingFlags flags(editor);
    int16_t order[32];
    EditorLayerOrder(editor->currentLayer, order);
    for (int16_t layer : order) {
      if (layer == 0 || !IsLayerInMask(layer, editor->visibleLayers)) continue;
      DrawEditorLayerElements(editor, layer, area, LayerPass::window);
      int16_t count = 0;
      const DesignElement* e = EditorElements(editor, &count);
      if (editor->currentElement >= 1 && editor->currentElement <= count &&
          BitTst(e[editor->currentElement - 1].flags, 2))
        DrawResizeOutline(editor);
      DrawEditorLayerTexts(editor, layer, area, LayerPass::window);
    }
    ResetPen();
  }
  const Rect& handle = editor->handleRects[0];
  // An empty first handle rectangle means that there are no handles to draw. Handles and selection
  // frame come after the layers so that they stay visible on top.
  if (handle.right > handle.left && handle.bottom > handle.top) DrawElementHandles(editor, false);
  if (!editor->frameAnimationHeld && editor->selectionFrameShown) DrawEditorFrame(editor, false);
  ForeColorPacked(fore);
  BackColorPacked(back);
}

// The area is the selection's bounds, but whatever meets it on a visible layer is drawn, selected
// or not. The current layer gets no special place: layers go from 32 down to 1. Empty bounds draw
// nothing.
void DrawFootprintToPicture(FootprintEditorRecord* editor) {
  const Rect area = editor->selectionBounds;
  if (area.right <= area.left || area.bottom <= area.top) return;
  ObjectDrawingFlags flags(editor);
  ResetPen();
  for (int16_t layer = 32; layer >= 1; --layer) {
    if (!IsLayerInMask(layer, editor->visibleLayers)) continue;
    DrawEditorLayerElements(editor, layer, area, LayerPass::picture);
    DrawEditorLayerTexts(editor, layer, area, LayerPass::picture);
  }
  ResetPen();
}

// Expects the pane's port to be current already. The bars are erased in full before the rulers and
// their marks are drawn; a pane that is neither a bar nor the corner gets the editor's content.
void DrawEditorPane(FootprintEditorRecord* editor, int16_t pane) {
  switch (pane) {
    case kHorizontalBarPane:
    case kVerticalBarPane: {
      GrafPtr port = GetPort();
      EraseRect(&port->portRect);
      DrawRulersOfView(GridViewOf(editor), pane);
      DrawRulerMarks(editor->window, pane);
      break;
    }
    case kCornerPane:
      DrawRulerCornerOfView(GridViewOf(editor));
      break;
    default:
      DrawFootprintEditorContent(editor);
      break;
  }
}

void FlashEditorSelection(FootprintEditorRecord* editor) {
  const uint32_t now = TickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFE to 3 it gives
  // 5.
  if (now - gLastFlashTick < kFlashTicks) return;
  if (BitTst(editor->editorFlags, kEditorDrawingSuspendedBit) || !editor->window) return;
  // The colour must be set before the layers are drawn, as the selection pass takes it for the
  // texts. It moves on by one step per flash.
  gHighlightColour = RainbowColour(StepRainbowAngle());
  const PackedColor fore = GetForeColorPacked();
  const Rect area = VisibleContent(editor);
  {
    ObjectDrawingFlags flags(editor);
    for (int16_t layer = 1; layer <= 32; ++layer) {
      if (!IsLayerInMask(layer, editor->visibleLayers)) continue;
      DrawEditorLayerElements(editor, layer, area, LayerPass::selection);
      DrawEditorLayerTexts(editor, layer, area, LayerPass::selection);
    }
  }
  const Rect& handle = editor->handleRects[0];
  // The flashing may have painted over the handles, so they are drawn again.
  if (handle.right > handle.left && handle.bottom > handle.top) DrawElementHandles(editor, false);
  ResetPen();
  ForeColorPacked(fore);
  gLastFlashTick = now;
}

void StepEditorFrame(FootprintEditorRecord* editor) {
  if (editor->frameAnimationHeld) return;
  if (!editor->selectionFrameShown) {
    // A phase other than 0 means that a frame has been drawn and not yet taken away, so it is
    // erased now that it should no longer show.
    if (editor->displaySettings.framePhase != 0) EraseEditorFrame(editor);
    return;
  }
  const uint32_t now = TickCount();
  if (now - gLastFrameTick <= kFrameTicks) return;
  DrawEditorFrame(editor, true);
  gLastFrameTick = now;
}

void InvalidateEditorArea(FootprintEditorRecord* editor, const Rect& area) {
  if (!editor->window || !IsValidWindow(editor->window)) return;
  // Tested before the widening: an empty area would otherwise grow to 24 units across and cause a
  // needless redraw.
  if (area.right <= area.left || area.bottom <= area.top) return;
  Rect r = area;
  // Negative insets enlarge: 100 to 110 becomes 88 to 122.
  InsetRect(&r, -12, -12);
  // The rectangle is in the main pane's coordinates, so that pane has to be chosen before the
  // window is told.
  SetWindowPane(editor->window, kMainPane);
  InvalWindowRect(editor->window, &r);
}

void InvalidateWholeEditor(FootprintEditorRecord* editor) {
  if (!editor->window || !IsValidWindow(editor->window)) return;
  Rect all{0, 0, kFootprintEditorExtent, kFootprintEditorExtent};
  SetWindowPane(editor->window, kMainPane);
  InvalWindowRect(editor->window, &all);
}
