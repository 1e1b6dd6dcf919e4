#include "schematic/editor/tools/SheetToolFeedback.h"

#include <cstdint>

#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Windows.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/tools/SheetNetSymbolTool.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/ToolTracking.h"
#include "schematic/editor/windows/SheetWindows.h"

using namespace tool_tracking;

namespace {

// The bus tool's rubber band is as wide as a bus.
constexpr int16_t kBusPen = 2;
// Ticks a flip of the wire's corner side (Tab) stays before the next.
constexpr int32_t kCornerFlipPause = 12;

// ---- The place tool's drag image --------------------------------------------------------------

// The current library symbol as the place tool drags it: drawn once into a
// one-bit image whenever the placement buffer changes, then copied in XOR at
// the mouse at every step (twice: off at the old point, on at the new one). A
// symbol of more pixels than the image may hold, or any view below 50 %, is
// dragged as the XOR outline of its bounds.
struct SymbolDragImage {
  GrafPtr image = nullptr;
  Rect rect{};  // where the image lies with the symbol placed at (0, 0)
  bool exists = false;
  bool tooBig = false;
  uint32_t serial = 0;        // gPlacementSymbolSerial of the buffer it shows
  int16_t netSymbolTool = 0;  // the net-symbol tool whose symbol it shows; 0: the placement symbol
};
SymbolDragImage gDragImage;
constexpr int32_t kMaxDragImagePixels = 65536;
constexpr int16_t kSmallestImageScale = 50;
// Pens hang below and to the right of their lines, and grow with the line width.
constexpr int16_t kDragImageMargin = 4;

void DisposeSymbolDragImage() {
  if (gDragImage.image) DisposeOffscreenPort(gDragImage.image);
  gDragImage = SymbolDragImage{};
}

bool PlacementSymbolReady() {
  return gOpenSymbolLibrary.open && gOpenSymbolLibrary.currentOrdinal > 0 && SymbolHasElements(&gPlacementSymbol);
}

bool SymbolDragImageStale() {
  return !gDragImage.exists || gDragImage.netSymbolTool != 0 || gDragImage.serial != gPlacementSymbolSerial;
}

bool NetSymbolDragImageStale(int16_t tool) {
  return gNetSymbolBufferStale || gDragImage.netSymbolTool != tool || gDragImage.serial != gNetSymbolBufferSerial;
}

// The symbol's elements, and its texts that are shown and are no title-block
// fields, in black on white.
void BuildSymbolDragImage(const LibrarySymbolRecord* symbol, int16_t netSymbolTool, uint32_t serial) {
  static const bool registered = (ReleaseAtExit(DisposeSymbolDragImage), true);
  (void)registered;
  DisposeSymbolDragImage();
  gDragImage.serial = serial;
  gDragImage.netSymbolTool = netSymbolTool;
  if (!symbol || !SymbolHasElements(symbol)) return;
  Rect rect = symbol->fullBounds;
  InsetRect(&rect, -kDragImageMargin, -kDragImageMargin);
  gDragImage.rect = rect;
  gDragImage.exists = true;
  const int32_t pixels = int32_t(rect.right - rect.left) * int32_t(rect.bottom - rect.top);
  if (pixels > kMaxDragImagePixels || NewOffscreenPort(&gDragImage.image, 1, &rect) != noErr) {
    gDragImage.image = nullptr;
    gDragImage.tooBig = true;
    return;
  }
  GrafPtr saved = GetPort();
  SetPort(gDragImage.image);
  const bool pushed = PushSheetDrawFlags();
  gSheetDrawFlags &= ~kSheetDrawColor;
  for (SheetElement* e = symbol->firstElement; e; e = e->next) DrawSheetElement(e, false, false);
  for (SheetText* t = symbol->firstText; t; t = t->next)
    if (!(TextFlagsWord(t) & kTextFlagHidden) && !TitleFieldCode(t, symbol->namePool))
      DrawSheetText(t, symbol->namePool);
  if (pushed) PopSheetDrawFlags();
  SetPort(saved);
}

// The drag image with the symbol placed at p, in XOR.
void DrawSymbolDragImage(Point p) {
  if (!gDragImage.exists) return;
  Rect at = gDragImage.rect;
  OffsetRect(&at, p.h, p.v);
  if (gDragImage.tooBig || CurrentPortScalePercent() < kSmallestImageScale) {
    PenNormal();
    PenMode(patXor);
    FrameRect(&at);
    PenNormal();
    return;
  }
  CopyBits(gDragImage.image, GetPort(), &gDragImage.rect, &at, srcXor, nullptr);
}

// ---- Rubber band ---------------------------------------------------------------------------

bool FeedbackActive(SheetRecord* sheet) {
  const int16_t tool = sheet->currentTool;
  if (tool == kPlaceSymbolTool) return PlacementSymbolReady();
  if (IsNetSymbolWireTool(tool)) return true;
  return ToolStateOf(sheet).editInProgress &&
         (tool == kWireTool || tool == kStraightWireTool || tool == kBusTool || tool == kBusBreakOutTool);
}

}  // namespace

// The feedback of the tool from the anchor to p, in XOR.
void DrawToolFeedback(SheetRecord* sheet, Point p) {
  if (sheet->currentTool == kPlaceSymbolTool) {
    DrawSymbolDragImage(p);
    return;
  }
  const SheetToolState& state = ToolStateOf(sheet);
  // A net-symbol tool drags its symbol, at the wire's end while one is drawn.
  if (IsNetSymbolWireTool(sheet->currentTool)) {
    if (gDragImage.netSymbolTool == sheet->currentTool) DrawSymbolDragImage(p);
    if (!state.editInProgress) return;
  }
  const Point a = state.anchor;
  PenNormal();
  PenMode(patXor);
  switch (sheet->currentTool) {
    case kBusTool:
      PenSize(kBusPen, kBusPen);
      MoveTo(a.h, a.v);
      LineTo(p.h, p.v);
      break;
    case kBusBreakOutTool: {
      Point end = p, elbow{};
      BusEntryPoint(a, &end, &elbow, false);
      MoveTo(a.h, a.v);
      LineTo(elbow.h, elbow.v);
      LineTo(end.h, end.v);
      break;
    }
    default: {
      // One bend: horizontal first unless the corner side is switched.
      MoveTo(a.h, a.v);
      if (a.h != p.h && a.v != p.v) {
        const Point corner = gWireCornerChoice ? Point{p.v, a.h} : Point{a.v, p.h};
        LineTo(corner.h, corner.v);
      }
      LineTo(p.h, p.v);
      break;
    }
  }
  PenNormal();
}

void EraseToolFeedback(SheetRecord* sheet) {
  SheetToolState& state = ToolStateOf(sheet);
  if (state.feedbackShown && FocusSheet(sheet)) DrawToolFeedback(sheet, state.feedback);
  state.feedbackShown = false;
  state.feedback = Point{-1, -1};
}

void TrackToolFeedback(SheetRecord* sheet, Point mouse, bool tab) {
  SheetToolState& state = ToolStateOf(sheet);
  WindowRef window = WindowOfSheet(sheet);
  if (!window || FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0) != window) {
    EraseToolFeedback(sheet);
    return;
  }
  if (!FeedbackActive(sheet)) {
    // A symbol no longer there to place takes its image with it.
    if (sheet->currentTool == kPlaceSymbolTool) EraseToolFeedback(sheet);
    state.feedbackShown = false;
    return;
  }
  Rect visible{};
  GetWindowVisibleRect(window, &visible);
  if (mouse.h < visible.left || mouse.h >= visible.right || mouse.v < visible.top || mouse.v >= visible.bottom) {
    EraseToolFeedback(sheet);
    return;
  }
  Point p = mouse;
  SnapSheetPoint(&p);
  if (sheet->currentTool == kBusTool) ConstrainTo45Degrees(state.anchor, &p);
  const int16_t tool = sheet->currentTool;
  const bool stale = (tool == kPlaceSymbolTool && SymbolDragImageStale()) ||
                     (IsNetSymbolWireTool(tool) && NetSymbolDragImageStale(tool));
  if (state.feedbackShown && SamePoint(p, state.feedback) && !tab && !stale) return;
  FocusSheet(sheet);
  if (state.feedbackShown) DrawToolFeedback(sheet, state.feedback);
  // Taken off with the image it was drawn with; the next one shows the symbol now current.
  if (stale) {
    if (tool == kPlaceSymbolTool) {
      BuildSymbolDragImage(&gPlacementSymbol, 0, gPlacementSymbolSerial);
    } else {
      CurrentSheetFor acting(sheet);
      const LibrarySymbolRecord* symbol = NetSymbolPlacement();
      gNetSymbolBufferStale = false;
      BuildSymbolDragImage(symbol, tool, gNetSymbolBufferSerial);
    }
    FocusSheet(sheet);
  }
  // Tab held or tapped since the last pass with the straight-wire tool flips
  // the side the corner takes; the flip stays in view a moment, so that a tap
  // of the key flips it once and a key held flips it back and forth at that
  // pace.
  const bool flip = tab && sheet->currentTool == kStraightWireTool;
  if (flip) gWireCornerChoice = gWireCornerChoice ? 0 : 1;
  DrawToolFeedback(sheet, p);
  state.feedback = p;
  state.feedbackShown = true;
  if (flip) Delay(kCornerFlipPause);
}
