// The status bar of a design window: the library channel buttons, the
// rotation cells, the snap switch and the zoom tool (drawn from their strip),
// the current layer's name and the 32 layer cells.
#include <algorithm>
#include <cstring>

#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/devices/PickUp.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/window/DesignWindow.h"
#include "board/editing/window/StatusReadouts.h"
#include "board/editing/window/ToolPalette.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/designs/Zoom.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"

namespace {

// The status bar's 7-point text: the platform's sizes are pixels, and 7
// points are 9 pixels on a screen of 96 dots per inch (7 pixels do not show
// the layer numbers legibly).
constexpr int16_t kSevenPoint = 9;
constexpr int16_t kLayerCellsLeft = 337;
constexpr int16_t kLayerCellSize = 17;
// The library book between the channel cells and the rotation cells.
constexpr int16_t kBookLeft = 31;
constexpr int16_t kBookRight = 75;

// One value serves the status bars of every design. Starting at 0, which is no layer number, it
// makes the first idle pass draw a name.
int16_t gShownLayer = 0;
uint32_t gLayerBlinkTick = 0;

// Climbs the parent chain to the topmost window, because the design is looked up by that window
// and not by its children.
DesignRecord* DesignOfChild(WindowRef window) {
  WindowRef root = window;
  while (root && GetWindowParent(root)) root = GetWindowParent(root);
  return GetDesignOfWindow(root);
}

constexpr Point kLayerCellsOrigin{0, kLayerCellsLeft};

Rect LayerCell(int16_t layer) { return LayerCellRect(kLayerCellsOrigin, layer); }
int16_t LayerAt(Point p) { return DrawLayerPalette(p, kLayerCellsOrigin); }

// The layer is recorded even when nothing could be drawn, for instance for a number outside 1 to
// 32, so the idle pass does not try again on each call.
void ShowLayerName(DesignRecord* design, int16_t layer) {
  ShowDesignLayerName(design, layer, kDesignWindowKind);
  gShownLayer = layer;
}

// The result doubles as a strip entry number: entries 1 to 6 are the rotation cells. A value
// outside that range is set to 1 in the channel itself, so later readers find the repaired value;
// without a working channel the answer is 1.
int16_t ChannelRotation() {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel) return 1;
  if (channel->placementRotation < 1 || channel->placementRotation > 6) channel->placementRotation = 1;
  return channel->placementRotation;
}

void StatusUpdate(DesignRecord* design, WindowRef status, const WindowMessage* m) {
  DefaultWindowProc(status, m);
  DesignViewState* view = ViewState(design);
  ImageStrip* strip = view->statusBarStrip;
  if (strip && strip->shown) {
    // The strip is drawn plain first and the active cells are marked on top. This file uses the
    // same DrawStripEntry call to light a cell and to unlight it, so each call must go with a
    // change of the recorded state, or the picture and the record drift apart.
    DrawImageStrip(strip, nullptr);
    // The bit is used here, not the design's snap flag, because it records what the bar shows. The
    // idle pass compares the two and toggles the cell if they differ.
    if (view->menuAdjustBits & kMenuAdjustSnapOn) DrawStripEntry(strip, kStatusSnapCell, true);
    if (view->zoomToolActive) DrawStripEntry(strip, kStatusZoomCell, true);
    DrawStripEntry(strip, ChannelRotation(), true);
    if (ToolMode(design) == kToolPlace && view->lastChannelButton > 0)
      DrawStripEntry(strip, view->lastChannelButton, true);
  }
  DrawStatusBarLayerCells(design);
  ShowLayerName(design, DrawFields(design)->currentLayer);
}

// Inverting twice restores the pixels. The 5 ticks between, about a twelfth of a second, block the
// caller. The clamp keeps the rectangle on a real cell if the current layer is out of range.
void BlinkCurrentLayer(DesignRecord* design) {
  Rect r = LayerCell(std::clamp<int16_t>(DrawFields(design)->currentLayer, 1, 32));
  InvertRect(&r);
  Delay(5);
  InvertRect(&r);
}

// Brings the bar into line with state that may have changed elsewhere: each part compares the live
// value with the one last shown and draws only on a difference. GetMouse answers in the
// coordinates of the current port, so the status bar's port has to be current for the hit tests to
// work.
uint8_t StatusIdle(DesignRecord* design, WindowRef status) {
  DesignViewState* view = ViewState(design);
  ImageStrip* strip = view->statusBarStrip;
  Point mouse;
  GetMouse(&mouse);
  Rect bounds;
  GetWindowBounds(status, &bounds);
  Rect local{0, 0, int16_t(bounds.bottom - bounds.top), int16_t(bounds.right - bounds.left)};
  int16_t current = DrawFields(design)->currentLayer;
  if (PtInRect(mouse, &local)) {
    // Over a layer cell the name of that layer is shown, elsewhere that of the current layer. The
    // cells span 337 to 337 + 16 * 17 = 609; 609 itself passes this test but lies outside the last
    // cell, so LayerAt gives 0.
    int16_t layer = (mouse.h >= 337 && mouse.h <= 609) ? LayerAt(mouse) : 0;
    if (layer == 0) layer = current;
    if (layer != gShownLayer) ShowLayerName(design, layer);
  } else if (gShownLayer != current) {
    ShowLayerName(design, current);
  }
  DescribeObject(design);
  // A tick is a sixtieth of a second, so the cell blinks about once a second. The time is taken
  // again after the blink, which keeps its delay out of the next pause.
  if (TickCount() - gLayerBlinkTick > 61) {
    BlinkCurrentLayer(design);
    gLayerBlinkTick = TickCount();
  }
  if (strip && strip->shown) {
    // Follows the global channel index, so a channel changed without a click on its cell, as
    // BookClick does, still gets its mark moved here.
    int16_t channelCell = int16_t(kStatusChannelCell + gLibraryChannelIndex);
    if (ToolMode(design) == kToolPlace) {
      if (view->lastChannelButton != channelCell) {
        if (view->lastChannelButton > 0) DrawStripEntry(strip, view->lastChannelButton, true);
        DrawStripEntry(strip, channelCell, true);
        view->lastChannelButton = channelCell;
      }
    } else if (view->lastChannelButton > 0) {
      DrawStripEntry(strip, view->lastChannelButton, true);
      // A positive number means the cell is lit, a negative one that it was lit before the place
      // tool was left. If 12 becomes -12, a return to the place tool finds -12 different from 12
      // and lights the cell without first unlighting one.
      view->lastChannelButton = int16_t(-view->lastChannelButton);
    }
  }
  int16_t mode = design->layerDisplayTable.displayMode;
  if (mode != view->colourModeShown) {
    view->colourModeShown = mode;
    if (design->window) InvalWindowPane(static_cast<WindowRef>(design->window), kAllPanes);
  }
  // The bit changes even when the strip is hidden, and StatusUpdate then marks the cell from it
  // once the strip is drawn again.
  bool snapShown = (view->menuAdjustBits & kMenuAdjustSnapOn) != 0;
  if (bool(design->snapToGridFlag) != snapShown) {
    if (strip && strip->shown) DrawStripEntry(strip, kStatusSnapCell, true);
    if (design->snapToGridFlag)
      view->menuAdjustBits |= kMenuAdjustSnapOn;
    else
      view->menuAdjustBits &= uint16_t(~kMenuAdjustSnapOn);
  }
  return 1;
}

// The drawing colour and pen pattern of the design window become the layer's.
void SetDrawingLayerPen(DesignRecord* design, int16_t layer) {
  auto* window = static_cast<WindowRef>(design->window);
  if (!window || !IsValidWindow(window)) return;
  LayerDrawStyle style{kColourBlack, kColourWhite, 1, 1};
  GetLayerDrawStyle(layer, &style, &design->layerDisplayTable, false);
  // Colour and pen pattern belong to a port, so the design window's port is made current for these
  // calls. The window's pane and the caller's port are put back at the end.
  GrafPtr saved = GetPort();
  int16_t pane = GetWindowPane(window);
  SetWindowPane(window, kMainPane);
  SetPortWindowPort(window);
  ForeColorPacked(PackedColor(style.colour));
  Pattern pat;
  if (!GetStandardPattern(style.pattern, &pat)) GetStandardPattern(1, &pat);
  PenPat(&pat);
  SetWindowPane(window, pane);
  SetPort(saved);
}

// Shift on a layer cell with a trace picked: the trace's segment (with Ctrl
// the whole trace) goes to the layer.
void ChangeTraceLayer(DesignRecord* design, int16_t layer, bool wholeLink) {
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  // The net routines below run with this design as the current one. Both ways out must restore the
  // previous design, including the early return when no trace is picked.
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = design;
  if (!GetCurrentNetTie(design, &net, &link)) {
    gCurrentDesign = previous;
    return;
  }
  DesignNetState* nets = NetState(design);
  int32_t index = nets->currentLink;
  // The bounds from before the change are kept and later joined with the new ones, so that the
  // redrawn area covers the trace as it was and as it becomes.
  Rect area = link->bounds;
  const int32_t corners = LinkCornerCount(link);
  // The layer is stored at both ends and again in the track of each corner; they must be set
  // together or the link would lie on mixed layers.
  auto wholeOnLayer = [layer](LinkRecord* l) {
    l->start.layer = l->end.layer = layer;
    TrackCorner* c = LinkCorners(l);
    for (int32_t k = 0, n = LinkCornerCount(l); c && k < n; ++k) c[k].track.layer = layer;
  };
  if (corners == 0 || wholeLink) {
    wholeOnLayer(link);
  } else {
    // Segment s runs from vertex s - 1 to vertex s (the start is vertex 0).
    const int32_t segment = std::clamp<int32_t>(nets->currentCorner, 1, corners + 1);
    TrackCorner vertex;
    // With 3 corners there are 4 segments and vertices 0 to 4; a current corner of 0 is taken as
    // segment 1 and one of 9 as segment 4. An end segment needs one cut, at the corner next to it,
    // while a middle one has to be separated on both sides.
    if (segment == 1) {
      GetLinkVertex(link, 1, &vertex);
      int32_t after = 0;
      SplitLinkAtPoint(net, &index, vertex.point, 1, &after, false, 0);
      // After the cut, index names the piece before the corner, which is the first segment alone.
      if (LinkRecord* first = GetNetLink(index, net)) wholeOnLayer(first);
    } else if (segment == corners + 1) {
      GetLinkVertex(link, corners, &vertex);
      int32_t after = 0;
      SplitLinkAtPoint(net, &index, vertex.point, corners, &after, false, 0);
      // For the last segment the wanted piece is the one behind the cut. If after is still 0 there
      // is no such piece and no layer is changed.
      if (LinkRecord* last = after ? GetNetLink(after, net) : nullptr) wholeOnLayer(last);
    } else {
      IsolateSegmentOnLayer(net, index, segment, layer);
    }
  }
  // The link is fetched again by its index, since the pointer from before the split may no longer
  // describe it.
  if ((link = GetNetLink(nets->currentLink, net))) UnionRect(&area, &link->bounds, &area);
  InvalidateDesignArea(design, OutsetRect(area, 20));
  CheckNet(&net, false, false, false, Rect{0, 0, 0, 0});
  ClearNetsChangedFlag(design);
  gCurrentDesign = previous;
}

// A channel cell: its channel becomes current and the place tool is chosen.
void ChannelCellClick(DesignRecord* design, int16_t cell) {
  DesignViewState* view = ViewState(design);
  ImageStrip* strip = view->statusBarStrip;
  int16_t channel = int16_t(cell - kStatusChannelCell);
  // The rotation mark comes off before the channel changes, because each channel keeps its own
  // rotation. Going from a channel with rotation 2 to one with 5 unlights cell 2 here and lights
  // cell 5 at the end; with the same channel the cell goes off and on again.
  DrawStripEntry(strip, ChannelRotation(), true);
  if (channel != gLibraryChannelIndex) {
    if (channel == kChannelInternal) {
      int16_t cursor = GetCursorID();
      SetCursorByID(kWatchCursor);
      gBoardEditingHooks.useGeneratedFootprint(design);
      SetCursorByID(cursor);
    }
    // The index is tested again because the footprint hook may already have made the internal
    // channel current.
    if (channel != gLibraryChannelIndex) gBoardEditingHooks.switchLibraryChannel(channel);
  }
  ToolMode(design) = kToolPlace;
  // Only a positive number is a lit cell that must be unlit. After a change of tool the number is
  // negative, so it differs from the clicked cell and that cell is lit below.
  if (view->lastChannelButton > 0 && view->lastChannelButton != cell)
    DrawStripEntry(strip, view->lastChannelButton, true);
  if (view->lastChannelButton != cell) DrawStripEntry(strip, cell, true);
  view->lastChannelButton = cell;
  DrawStripEntry(strip, ChannelRotation(), true);
  view->palettePreviewStale = 1;
  RequestPlacementShadow();
}

// The library book: the internal channel gives way to EXT1, then the
// library pop-up opens at the book's bottom-left corner (not with Ctrl).
void BookClick(DesignRecord* design, WindowRef status, const WindowMessage* m) {
  if (gLibraryChannelIndex == kChannelInternal) gBoardEditingHooks.switchLibraryChannel(kChannelExternal1);
  // The index is read again after the switch: if the internal channel is still current, no pop-up
  // opens.
  if (gLibraryChannelIndex == kChannelInternal || m->controlDown) return;
  // The right edge of a Rect is exclusive, so 75 + 1 = 76 includes the last column that
  // StatusClick counts as the book.
  Rect book{0, kBookLeft, 32, int16_t(kBookRight + 1)};
  SetPortWindowPort(status);
  InvertRect(&book);
  Point where{book.bottom, book.left};
  LocalToGlobal(&where);
  gBoardEditingHooks.showLibraryPopUp(where);
  // The window may have gone while the pop-up was open, and the port may have changed; both are
  // dealt with before the book is inverted back.
  if (IsValidWindow(status)) {
    SetPortWindowPort(status);
    InvertRect(&book);
  }
  (void)design;
}

// Tests the strip's cells first, then the book by its horizontal position alone, then the layer
// cells; the first match ends the search. The strip is used unchecked, which relies on
// DesignStatusBarProc having built it.
uint8_t StatusClick(DesignRecord* design, WindowRef status, const WindowMessage* m) {
  DesignViewState* view = ViewState(design);
  ImageStrip* strip = view->statusBarStrip;
  int32_t cell = FindStripEntryAt(strip, m->where);
  if (cell >= 1 && cell <= 6) {
    int16_t old = ChannelRotation();
    // A click on the rotation already set must do nothing, since drawing its cell twice would only
    // toggle it.
    if (old != cell) {
      DrawStripEntry(strip, old, true);
      DrawStripEntry(strip, int16_t(cell), true);
      // The new rotation is stored before the shadow, the pick-up or the footprint is asked for
      // anew.
      if (LibraryChannel* channel = WorkingLibraryChannel()) channel->placementRotation = int16_t(cell);
      RequestPlacementShadow();
      // A picked-up device is taken up again to show the new rotation.
      if (ToolMode(design) == kToolPlaceDevice)
        RestartPickUp(design);
      else
        gBoardEditingHooks.buildToolFootprint(design);
    }
    return 1;
  }
  if (cell == kStatusSnapCell) {
    // Flag and bit change together with the drawing, so the next idle pass sees no difference and
    // does not toggle the cell back.
    design->snapToGridFlag = design->snapToGridFlag ? 0 : 1;
    DrawStripEntry(strip, kStatusSnapCell, true);
    if (design->snapToGridFlag)
      view->menuAdjustBits |= kMenuAdjustSnapOn;
    else
      view->menuAdjustBits &= uint16_t(~kMenuAdjustSnapOn);
    return 1;
  }
  if (cell == kStatusZoomCell) {
    if (!view->zoomToolActive) {
      DrawStripEntry(strip, kStatusZoomCell, true);
      view->zoomToolActive = 1;
    } else {
      CancelZoomTool(design);
    }
    // In a double click from the idle state the first click turns the tool on and the second turns
    // it off above. The zoom is then applied, and the last cancel finds the tool off, so it draws
    // nothing and only sets the cursor.
    if (m->kind == kDoubleClickMessage) {
      RefreshWindowControls(kDesignWindowKind, 0);
      ApplyDesignZoom(design);
      CancelZoomTool(design);
    }
    return 1;
  }
  if (cell >= kStatusChannelCell && cell <= int32_t(kStatusChannelCell) + int32_t(kChannelExternal2)) {
    ChannelCellClick(design, int16_t(cell));
    return 1;
  }
  if (m->where.h >= kBookLeft && m->where.h <= kBookRight) {
    BookClick(design, status, m);
    return 1;
  }
  int16_t layer = LayerAt(m->where);
  if (layer >= 1) {
    bool control = m->controlDown != 0, shift = m->shiftDown != 0;
    if (control && !shift) {
      // Bit 0 stands for layer 1. Ctrl alone changes only the visibility and returns before the
      // current layer is touched.
      BitPut(design->visibleLayers, layer - 1, !BitTst(design->visibleLayers, layer - 1));
      DrawStatusBarLayerCells(design);
      DisposeViaStackImages(design);
      if (design->window) InvalWindowPane(static_cast<WindowRef>(design->window), kMainPane);
      return 1;
    }
    DrawFields(design)->currentLayer = layer;
    ShowLayerName(design, layer);
    SetDrawingLayerPen(design, layer);
    if (ToolMode(design) == kToolPlace && gLibraryChannelIndex == kChannelInternal)
      gBoardEditingHooks.buildToolFootprint(design);
    // Shift alone moves one segment, Shift with Ctrl the whole trace.
    if (shift) ChangeTraceLayer(design, layer, control);
    SetPortWindowPort(status);
    if (design->window) InvalWindowPane(static_cast<WindowRef>(design->window), kMainPane);
  }
  return 1;
}

}  // namespace

// Draws the text eight times, one pixel off in each direction, in the halo colour and then once in
// the middle in the ink colour. The foreground is left black, not as the caller had it.
void DrawOutlinedLabel(Point point, const unsigned char* text, bool inverse) {
  PackedColor halo = inverse ? kPackedBlack : kPackedWhite;
  PackedColor ink = inverse ? kPackedWhite : kPackedBlack;
  ForeColorPacked(halo);
  for (int dv = -1; dv <= 1; ++dv)
    for (int dh = -1; dh <= 1; ++dh) {
      if (!dv && !dh) continue;
      MoveTo(int16_t(point.h + dh), int16_t(point.v + dv));
      DrawString(text);
    }
  ForeColorPacked(ink);
  MoveTo(point.h, point.v);
  DrawString(text);
  ForeColorPacked(kPackedBlack);
}

// Odd layers are in the top row and even ones below them. With the status bar's origin, layer 5
// has column 2 and row 0, so left is 337 + 34 = 371 and top 0; layer 32 has column 15 and row 1,
// so left is 592 and top 17.
Rect LayerCellRect(Point origin, int16_t layer) {
  int16_t column = int16_t((layer - 1) / 2), row = int16_t((layer - 1) % 2);
  int16_t left = int16_t(origin.h + column * kLayerCellSize);
  int16_t top = int16_t(origin.v + row * kLayerCellSize);
  return Rect{top, left, int16_t(top + kLayerCellSize), int16_t(left + kLayerCellSize)};
}

// Draws nothing: it returns the layer whose cell holds the point, or 0. Right and bottom edges are
// exclusive, so a point belongs to at most one cell.
int16_t DrawLayerPalette(Point point, Point origin) {
  for (int16_t layer = 1; layer <= 32; ++layer) {
    Rect r = LayerCellRect(origin, layer);
    if (PtInRect(point, &r)) return layer;
  }
  return 0;
}

// Pen state and foreground colour are restored at the end; the text font, size, face and mode stay
// as set here.
void DrawLayerCells(Point origin, const LayerDisplaySettings& table, const uint8_t* visibleLayers) {
  PackedColor fore = GetForeColorPacked();
  PenState pen;
  GetPenState(&pen);
  TextFont(applFont);
  TextSize(kSevenPoint);
  TextFace(0);
  // With srcOr only the strokes of the letters are painted, so the nine passes of an outlined
  // label do not wipe each other out.
  TextMode(srcOr);
  Rect all{origin.v, int16_t(origin.h - 2), int16_t(origin.v + 2 * kLayerCellSize + 1),
           int16_t(origin.h + 16 * kLayerCellSize + 1)};
  PenNormal();
  PaintRect(&all);
  for (int16_t layer = 1; layer <= 32; ++layer) {
    Rect cell = LayerCellRect(origin, layer);
    PenNormal();
    ForeColorPacked(kPackedWhite);
    FrameRect(&cell);
    LayerDrawStyle style{kColourBlack, kColourWhite, 1, 1};
    GetLayerDrawStyle(layer, &style, &table, false);
    ForeColorPacked(PackedColor(style.colour));
    Pattern pat;
    if (!GetStandardPattern(style.pattern, &pat)) GetStandardPattern(1, &pat);
    PenPat(&pat);
    Rect inside = cell;
    // The inset keeps the white frame visible: a cell of 17 pixels has an inside of 15.
    InsetRect(&inside, 1, 1);
    PaintRect(&inside);
    PenNormal();
    Str31 label;
    // The label is a Pascal string with its length in byte 0: layer 27 gives 2, '2', '7'.
    label[0] = uint8_t(layer >= 10 ? 2 : 1);
    if (layer >= 10) {
      label[1] = uint8_t('0' + layer / 10);
      label[2] = uint8_t('0' + layer % 10);
    } else {
      label[1] = uint8_t('0' + layer);
    }
    DrawOutlinedLabel(Point{int16_t(cell.top + 13), int16_t(cell.left + (layer >= 10 ? 3 : 6))}, label, true);
    // A hidden layer gets a line near the top of its cell, drawn with exclusive or so that it
    // contrasts with the fill. For a cell from 337 to 354 it runs from 340 to 350, three pixels
    // clear of each side.
    if (!IsLayerInMask(layer, visibleLayers)) {
      ForeColorPacked(kPackedBlack);
      PenMode(patXor);
      MoveTo(int16_t(cell.left + 3), int16_t(cell.top + 2));
      LineTo(int16_t(cell.right - 3 - 1), int16_t(cell.top + 2));
      PenNormal();
    }
  }
  SetPenState(&pen);
  ForeColorPacked(fore);
}

void DrawStatusBarLayerCells(DesignRecord* design) {
  if (design) DrawLayerCells(kLayerCellsOrigin, design->layerDisplayTable, design->visibleLayers);
}

void CancelZoomTool(DesignRecord* design) {
  if (!design) return;
  DesignViewState* view = ViewState(design);
  // The cell is unlit only if the tool is on, so the test must come before the flag is cleared.
  // Repeated calls therefore do not toggle it again.
  if (view->zoomToolActive && view->statusBarStrip) DrawStripEntry(view->statusBarStrip, kStatusZoomCell, true);
  view->zoomToolActive = 0;
  SetToolCursor(design);
}

uint8_t DesignStatusBarProc(WindowRef status, const WindowMessage* message) {
  if (!message) return 0;
  DesignRecord* design = DesignOfChild(status);
  if (!design) return 0;
  // The strips are built on the first message that needs them. If that fails the message is not
  // handled, so the handlers below can count on a strip.
  if (!ViewState(design)->statusBarStrip && !BuildDesignStrips(design)) return 0;
  switch (message->kind) {
    case kCreatedMessage:
      BackColorPacked(kPackedWhite);
      return 0;
    case kIdleMessage:
      return StatusIdle(design, status);
    case kUpdateMessage:
      StatusUpdate(design, status, message);
      return 1;
    case kMouseDownMessage:
    case kDoubleClickMessage:
      return StatusClick(design, status, message);
    case kCommandMessage:
      return gBoardEditingHooks.libraryCommand(message->command);
    default:
      return 1;
  }
}
