// The footprint editor's status bar: the rotation cells of the current
// library channel, the snap switch, the zoom tool with its rubber band, the
// 32 layer cells (current layer, shown layers) and the name of the layer
// under the mouse; and the start-up installation of both palettes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/transform/Rotation.h"
#include "board/footprints/editor/EditorUndo.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/footprints/editor/FootprintPalette.h"
#include "board/footprints/generators/GeneratedPads.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/library/LibraryFormat.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/designs/Zoom.h"
#include "kit/BitStrings.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

namespace {

// The option bit that mirrors the snap switch as the snap cell shows it.
constexpr int32_t kSnapShownBit = 10;
// Cells 1 to 6 are the rotation cells, and their numbers are also the values of the channel's
// placementRotation.
constexpr int16_t kSnapCell = 7;
constexpr int16_t kZoomCell = 8;
// Scale menu commands a zoom-tool click issues.
constexpr int32_t kZoomInCommand = 2711;
constexpr int32_t kZoomOutCommand = 2712;
constexpr uint32_t kLayerBlinkTicks = 61;
// How far round a turned element the window is redrawn.
constexpr int16_t kObjectMargin = 11;

// The layer whose name the status bars show now, and the last blink.
int16_t gLastNamedLayer = 0;
uint32_t gLayerBlinkTick = 0;

// Remembers the layer it named, so that StatusIdle calls the hook when the name has to change and
// not at every idle message.
void NameLayer(int16_t layer) {
  gFootprintHooks.showLayerName(layer, kFootprintWindowKind);
  gLastNamedLayer = layer;
}

bool ControlHeld() { return IsKeyDown(kVKControl) || (GetModifierKeys() & kEventControl); }

// The window's bounds moved to the origin, to compare with the mouse in local coordinates: {100,
// 50, 132, 650} (top, left, bottom, right) gives {0, 0, 32, 600}.
Rect LocalBounds(WindowRef window) {
  Rect b;
  GetWindowBounds(window, &b);
  return Rect{0, 0, int16_t(b.bottom - b.top), int16_t(b.right - b.left)};
}

// The editor's window (its main pane) becomes the port.
void EditorPort(FootprintEditorRecord* editor) {
  if (!editor->window || !IsValidWindow(editor->window)) return;
  SetWindowPane(editor->window, kMainPane);
  SetPortWindowPort(editor->window);
}

Point VisibleTopLeft(WindowRef window) {
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  return Point{visible.top, visible.left};
}

constexpr uint16_t kShowPreviousViewCommand = 2714;

// The editor's other view and the one shown change places (the Scale menu's
// "Show Previous View"): after a zoom rectangle, the view before it.
void ExchangeEditorViews(FootprintEditorRecord* editor) {
  WindowRef window = editor->window;
  if (!window || !IsValidWindow(window)) return;
  WithCurrentEditor(editor, [] { DoScaleMenu(kFootprintWindowKind, kShowPreviousViewCommand, nullptr); });
  // The command changes the view, so the scale and the origin are brought up to date after it has
  // run.
  editor->zoomScale = editor->zoomLevel;
  editor->viewOrigin = VisibleTopLeft(window);
}

void EndEditorZoomTool(FootprintEditorRecord* editor) {
  WithCurrentEditor(editor, [] { EndZoomTool(kFootprintWindowKind); });
}

// A click turns the tool on, or, when it is on, ends it and returns to the previous view if a
// rectangle was zoomed to. A double click exchanges the views and ends the tool.
void ZoomCellClick(FootprintEditorRecord* editor, const WindowMessage* m) {
  if (!editor->zoomToolActive) {
    DrawStripEntry(editor->statusBarStrip, kZoomCell, true);
    editor->zoomToolActive = 1;
  } else {
    // The kind test keeps a double click from exchanging the views here and again below, which
    // would cancel out.
    if (m->kind == kMouseDownMessage && editor->zoomed) {
      ExchangeEditorViews(editor);
      editor->zoomed = 0;
    }
    EndEditorZoomTool(editor);
  }
  if (m->kind == kDoubleClickMessage) {
    RefreshWindowControls(kFootprintWindowKind, 0);
    ExchangeEditorViews(editor);
    // Needed when the double click found the tool inactive, since the first branch has then just
    // turned it on.
    EndEditorZoomTool(editor);
  }
}

void SnapCellClick(FootprintEditorRecord* editor) {
  editor->snapToGridFlag = editor->snapToGridFlag ? 0 : 1;
  DrawStripEntry(editor->statusBarStrip, kSnapCell, true);
  // Records what the cell now shows, so StatusIdle does not draw it again for this change.
  BitPut(editor->optionBits, kSnapShownBit, editor->snapToGridFlag != 0);
}

// The old rotation is read first, since it names the cell to redraw. The new one is in the channel
// before RotateEditorSelection runs, which is not given the cell.
void RotationCellClick(FootprintEditorRecord* editor, int16_t cell) {
  int16_t old = EditorChannelRotation();
  DrawStripEntry(editor->statusBarStrip, old, true);
  DrawStripEntry(editor->statusBarStrip, cell, true);
  if (LibraryChannel* channel = WorkingLibraryChannel()) channel->placementRotation = cell;
  RotateEditorSelection(editor);
}

// Returns 1 for a strip cell or a Ctrl click on a layer cell. A plain click on a layer cell
// changes the current layer but still returns 0.
uint8_t StatusClick(FootprintEditorRecord* editor, const WindowMessage* m) {
  int32_t cell = FindStripEntryAt(editor->statusBarStrip, m->where);
  if (cell >= 1 && cell <= 6) {
    RotationCellClick(editor, int16_t(cell));
  } else if (cell == kSnapCell) {
    SnapCellClick(editor);
  } else if (cell == kZoomCell) {
    ZoomCellClick(editor, m);
  } else if (!ClickEditorLayerPalette(editor, m->where, m->controlDown != 0)) {
    return 0;
  }
  return 1;
}

uint8_t StatusUpdate(FootprintEditorRecord* editor, WindowRef status, const WindowMessage* m) {
  uint8_t result = DefaultWindowProc(status, m);
  ImageStrip* strip = editor->statusBarStrip;
  if (!strip || !strip->shown) return result;
  // The plain strip goes down first and the lit cells over it; in the other order the strip would
  // cover them.
  DrawImageStrip(strip, nullptr);
  if (BitTst(editor->optionBits, kSnapShownBit)) DrawStripEntry(strip, kSnapCell, true);
  if (editor->zoomToolActive) DrawStripEntry(strip, kZoomCell, true);
  DrawStripEntry(strip, EditorChannelRotation(), true);
  DrawEditorLayerPalette(editor);
  // Also resets gLastNamedLayer, so the next idle message names a layer under the mouse afresh.
  NameLayer(editor->currentLayer);
  return result;
}

uint8_t StatusIdle(FootprintEditorRecord* editor, WindowRef status) {
  Point mouse;
  GetMouse(&mouse);
  Rect local = LocalBounds(status);
  int16_t named = editor->currentLayer;
  if (PtInRect(mouse, &local) && PtInRect(mouse, &kEditorLayerArea)) {
    // A result of 0 means no cell under the mouse, and the current layer's name stays.
    if (int16_t layer = DrawLayerPalette(mouse, kEditorLayerCellsOrigin)) named = layer;
  }
  if (named != gLastNamedLayer) NameLayer(named);
  // Blinks the current layer's cell about once a second. Inverting twice restores its pixels, and
  // the tick is taken after the blink, so the wait counts from its end. The range test keeps a
  // layer outside 1 to 32 away from LayerCellRect.
  if (TickCount() - gLayerBlinkTick > kLayerBlinkTicks && editor->currentLayer >= 1 && editor->currentLayer <= 32) {
    Rect cell = LayerCellRect(kEditorLayerCellsOrigin, editor->currentLayer);
    InvertRect(&cell);
    Delay(5);
    InvertRect(&cell);
    gLayerBlinkTick = TickCount();
  }
  // Catches a snap switch changed without a click on its cell: the cell is redrawn once and the
  // shown bit catches up.
  if (BitTst(editor->optionBits, kSnapShownBit) != (editor->snapToGridFlag != 0)) {
    if (editor->statusBarStrip) DrawStripEntry(editor->statusBarStrip, kSnapCell, true);
    BitPut(editor->optionBits, kSnapShownBit, editor->snapToGridFlag != 0);
  }
  const int16_t colourMode = editor->displaySettings.layers.displayMode;
  // A change of display mode is noticed here and redraws the editor's panes once, as the mode is
  // then remembered.
  if (editor->lastColourMode != colourMode) {
    if (editor->window) InvalWindowPane(editor->window, kAllPanes);
    editor->lastColourMode = colourMode;
  }
  return 1;
}

// The program's drawing colour and pattern become the layer's (in the
// editor window's port, where the tools draw).
void SetEditorLayerPen(FootprintEditorRecord* editor, int16_t layer) {
  if (!editor->window || !IsValidWindow(editor->window)) return;
  LayerDrawStyle style{kColourBlack, kColourWhite, 1, 1};
  GetLayerDrawStyle(layer, &style, &editor->displaySettings.layers, false);
  GrafPtr saved = GetPort();
  // EditorPort changes both the pane and the port, so both are noted here and put back at the end.
  // Otherwise the status bar's later drawing would land in the editor's main pane.
  int16_t pane = GetWindowPane(editor->window);
  EditorPort(editor);
  ForeColorPacked(PackedColor(style.colour));
  Pattern pattern;
  if (!GetStandardPattern(style.pattern, &pattern)) GetStandardPattern(1, &pattern);
  PenPat(&pattern);
  SetWindowPane(editor->window, pane);
  SetPort(saved);
}

// The channel's selected entry keeps the shown layers of its footprint when
// the editor edits that very entry of the channel's library.
void StoreVisibleLayersInEntry(FootprintEditorRecord* editor) {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel || channel->channelIdentity != editor->libraryChannelId) return;
  PlbEntry* entry = channel->selectedEntry;
  // The same pointer is not enough: the creation time ties the entry to the library it was taken
  // from.
  if (!entry || entry != editor->libraryEntry || channel->header.creationTime != editor->libraryIdentity) return;
  std::memcpy(entry->stored.visibleLayers, editor->visibleLayers, 4);
}

void ShiftElement(DesignElement* e, Point delta) {
  e->point.h = int16_t(e->point.h + delta.h);
  e->point.v = int16_t(e->point.v + delta.v);
  OffsetRect(&e->bounds, delta.h, delta.v);
}

// A negative inset grows the rectangle: {10, 10, 20, 20} grown by 11 is {-1, -1, 31, 31}.
Rect Grown(Rect r, int16_t d) {
  InsetRect(&r, int16_t(-d), int16_t(-d));
  return r;
}

void InvalidateEditorRect(FootprintEditorRecord* editor, const Rect& r) {
  if (editor->window && r.right > r.left && r.bottom > r.top) InvalWindowRect(editor->window, &r);
}

}  // namespace

void TurnEditorSelection(FootprintEditorRecord* editor, Rect* bounds, int16_t step, int16_t angle, Point centre) {
  if (!editor || !bounds || (angle == 0 && step == kRotateFree)) return;
  // Snapped before anything moves, so that elements, texts and the undo record share one centre.
  WithCurrentEditor(editor, [&] { SnapToGrid(&centre, false); });
  // bounds may be the editor's own selectionBounds, as RotateEditorSelection passes it, so the old
  // area is invalidated before it is overwritten.
  InvalidateEditorRect(editor, *bounds);
  const double radians = DegToRad(angle);
  const Point toOrigin{int16_t(-centre.v), int16_t(-centre.h)};
  Rect before = kEmptyBounds, after = kEmptyBounds, selection = kEmptyBounds;
  int16_t count = 0;
  DesignElement* elements = EditorElements(editor, &count);
  std::vector<int16_t> pins;
  for (int16_t i = 0; i < count; ++i) {
    DesignElement* e = &elements[i];
    if (!BitTst(e->flags, 0)) continue;
    AddToBounds(&before, Grown(e->bounds, kObjectMargin));
    // The element is moved so that the centre lies at 0, 0, turned there and moved back. With the
    // centre at h 100, a point at h 120 becomes 20, a half turn makes it -20, and it ends at 80.
    ShiftElement(e, toOrigin);
    RotateElement(e, step, Point{0, 0}, radians);
    ShiftElement(e, centre);
    AddToBounds(&after, Grown(e->bounds, kObjectMargin));
    AddToBounds(&selection, Grown(e->bounds, kObjectMargin));
    // Notes the pins of the turned pads, by which the loop below finds the texts that go with
    // them.
    if (IsElementLayered(e->kind) && e->pinIndex > 0) pins.push_back(e->pinIndex);
  }
  // A selected pad's texts turn with it; selected texts turn by themselves.
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    const bool selected = TextFlag(t, kTextSelected2);
    // A text that is selected and also on a noted pin counts as selected, so it turns once. A text
    // that merely follows its pin widens the redrawn areas but not the selection.
    const bool onPin = !selected && std::find(pins.begin(), pins.end(), t->stored.pinNode) != pins.end();
    if (!selected && !onPin) continue;
    Rect r = t->stored.bounds;
    AddToBounds(&before, r);
    OffsetRect(&r, toOrigin.h, toOrigin.v);
    t->stored.bounds = r;
    RotateTextRecord(t, step, Point{0, 0}, radians);
    r = t->stored.bounds;
    OffsetRect(&r, centre.h, centre.v);
    t->stored.bounds = r;
    AddToBounds(&after, r);
    if (selected) AddToBounds(&selection, r);
  }
  if (editor->footprintObject) UnionElementBounds(editor->footprintObject);
  if (selection.right <= selection.left) selection = kEmptyBounds;
  InvalidateEditorRect(editor, before);
  InvalidateEditorRect(editor, after);
  InvalidateEditorRect(editor, Grown(selection, 20));
  *bounds = selection;
  editor->selectionBounds = selection;
  editor->selectionFrame = selection;
  SetEditorModified(editor, true);
  UndoParameters turn{};
  // The snapped centre is recorded, not the one passed in, so the undo record describes the turn
  // as it was made.
  turn.point = centre;
  turn.step = step;
  turn.angle = angle;
  RecordEditorUndo(editor, kUndoRotation, turn);
}

int16_t EditorChannelRotation() {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel) return 1;
  // A value such as 0 or 7 is mended in the channel itself, so later readers find 1 there too.
  // Without a channel the answer is 1 and nothing is stored.
  if (channel->placementRotation < 1 || channel->placementRotation > 6) channel->placementRotation = 1;
  return channel->placementRotation;
}

void DrawEditorLayerPalette(FootprintEditorRecord* editor) {
  if (!editor) return;
  DrawLayerCells(kEditorLayerCellsOrigin, editor->displaySettings.layers, editor->visibleLayers);
}

uint8_t ClickEditorLayerPalette(FootprintEditorRecord* editor, Point point, bool control) {
  if (!editor) return 0;
  int16_t layer = DrawLayerPalette(point, kEditorLayerCellsOrigin);
  if (layer == 0) return 0;
  if (control) {
    // Layers count from 1 and bits from 0: layer 32 is bit 31.
    BitPut(editor->visibleLayers, layer - 1, !BitTst(editor->visibleLayers, layer - 1));
    StoreVisibleLayersInEntry(editor);
    DrawEditorLayerPalette(editor);
    if (editor->window) InvalWindowPane(editor->window, kMainPane);
    return 1;
  }
  SetEditorCurrentLayer(editor, layer);
  return 0;
}

void SetEditorCurrentLayer(FootprintEditorRecord* editor, int16_t layer) {
  if (!editor || layer < 1 || layer > 32) return;
  editor->currentLayer = layer;
  SetEditorLayerPen(editor, layer);
  // The current layer is drawn over the others.
  if (editor->window) InvalWindowPane(editor->window, kMainPane);
}

void RotateEditorSelection(FootprintEditorRecord* editor) {
  if (!editor) return;
  // With these tools nothing is turned. The text's rectangle is invalidated so that it is drawn
  // again, after a cell click has already stored the new rotation in the channel.
  if (editor->toolMode == kEditorNameToolMode || editor->toolMode == kEditorLabelToolMode) {
    TextRecord* text = editor->toolMode == kEditorLabelToolMode ? editor->labelText : editor->nameText;
    if (text && editor->window) {
      Rect bounds = text->stored.bounds;
      InvalWindowRect(editor->window, &bounds);
    }
    return;
  }
  int16_t rotation, angle;
  Point centre;
  if (AskSelectionRotation(editor->selectionBounds, &rotation, &angle, &centre))
    TurnEditorSelection(editor, &editor->selectionBounds, rotation, angle, centre);
}

// Follows the drag until the button is released, then decides by size. A large enough rectangle is
// zoomed to and gives 1; a smaller one counts as a click, zooms in, or out with Ctrl, and gives 0.
uint8_t ZoomEditorByDrag(FootprintEditorRecord* editor, Point point) {
  if (!editor || !editor->window || !IsValidWindow(editor->window)) return 0;
  WindowRef window = editor->window;
  // Also keeps the division for the least size, further down, from dividing by zero.
  if (editor->zoomLevel < 2) editor->zoomLevel = 10;
  // Read before the drag, so pressing or releasing Ctrl during it makes no difference.
  const bool control = ControlHeld();
  EditorPort(editor);
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  PenMode(patXor);
  Rect band{point.v, point.h, point.v, point.h};
  bool drawn = false;
  Point last = point;
  while (StillDown()) {
    Point p;
    GetMouse(&p);
    if (p.h == last.h && p.v == last.v) {
      Delay(1);
      continue;
    }
    // In patXor mode, framing the same rectangle twice restores the pixels, so the old band is
    // erased before band changes. The last one is erased after the loop.
    if (drawn) FrameRect(&band);
    band = Rect{std::min(point.v, p.v), std::min(point.h, p.h), std::max(point.v, p.v), std::max(point.h, p.h)};
    FrameRect(&band);
    drawn = true;
    last = p;
  }
  if (drawn) FrameRect(&band);
  SetPenState(&pen);
  int16_t scaleH = 100, scaleV = 100;
  GetWindowScale(window, &scaleH, &scaleV);
  const int32_t widthPixels = int32_t(band.right - band.left) * scaleH / 100;
  const int32_t heightPixels = int32_t(band.bottom - band.top) * scaleV / 100;
  // At zoom level 10 the limit is 20 pixels. A band 15 wide is 30 pixels at a horizontal scale of
  // 200 and zooms; at 100 it is 15, and the height must then pass the limit.
  const int32_t least = 200 / editor->zoomLevel;
  if (widthPixels > least || heightPixels > least) {
    // The view it leaves goes to previousView ("Show Previous View").
    int16_t scale = editor->zoomLevel;
    if (ZoomDesignToRect(window, nullptr, &band, &scale, &editor->previousView, control)) {
      editor->zoomScale = editor->zoomLevel = scale;
      editor->viewOrigin = VisibleTopLeft(window);
    }
    editor->zoomed = 1;
    return 1;
  }
  DoMenuCommandId(window, control ? kZoomOutCommand : kZoomInCommand);
  return 0;
}

uint8_t FootprintInfoPaletteProc(WindowRef window, const WindowMessage* message) {
  if (!message) return 0;
  FootprintEditorRecord* editor = EditorOfChildWindow(window);
  if (!editor) return 0;
  // The strips are built by the first message that finds none. If that fails the message gives 0,
  // and the next one tries again.
  if (!editor->statusBarStrip && !BuildFootprintEditorStrips(editor)) return 0;
  switch (message->kind) {
    case kCreatedMessage:
      BackColorPacked(kPackedWhite);
      return 1;
    case kIdleMessage:
      return StatusIdle(editor, window);
    case kUpdateMessage:
      return StatusUpdate(editor, window, message);
    case kMouseDownMessage:
    case kDoubleClickMessage:
      return StatusClick(editor, message);
    default:
      return 1;
  }
}
