#include "schematic/editor/tools/SheetWindowHandler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/core/Ticks.h"
#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetNames.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetPinTexts.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/tools/SheetPalette.h"
#include "schematic/editor/tools/SheetSelectionTool.h"
#include "schematic/editor/tools/SheetTextTool.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/tools/SheetBusDrag.h"
#include "schematic/editor/tools/SheetWireDrag.h"
#include "schematic/editor/tools/ToolTracking.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetOverlay.h"
#include "schematic/editor/windows/SheetWindows.h"

using namespace tool_tracking;

namespace {

std::string UpperCased(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A bus click closer than this to the anchor both ways adds nothing.
constexpr int16_t kMinBusSpan = 9;
constexpr int16_t kBusPen = 2;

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
  uint32_t serial = 0;  // gPlacementSymbolSerial of the buffer it shows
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

// The net symbol of the current net-symbol tool as the tool places it (its
// pin 1 at the origin), read from the net symbols when the tool is chosen;
// turned by the tool strip, it is kept as turned until another tool is
// chosen. Its serial counts the readings and turns, for the drag image.
LibrarySymbolRecord gNetSymbolBuffer{};
int16_t gNetSymbolBufferTool = 0;
bool gKeepNetSymbolBuffer = false;
bool gNetSymbolBufferStale = true;
uint32_t gNetSymbolBufferSerial = 0;

void ReleaseNetSymbolBuffer() { DisposeLibrarySymbol(&gNetSymbolBuffer); }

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

bool FeedbackActive(SheetRecord* sheet) {
  const int16_t tool = sheet->currentTool;
  if (tool == kPlaceSymbolTool) return PlacementSymbolReady();
  if (IsNetSymbolWireTool(tool)) return true;
  return ToolStateOf(sheet).editInProgress &&
         (tool == kWireTool || tool == kStraightWireTool || tool == kBusTool || tool == kBusBreakOutTool);
}

// ---- Wire and bus edits --------------------------------------------------------------------

void ClearWireFields(SheetRecord* sheet) {
  sheet->wireStartNode = sheet->wireEndNode = nullptr;
  sheet->wireStartComponent = sheet->wireEndComponent = nullptr;
  sheet->wireStartDirection = sheet->wireEndDirection = 0;
}

void EndEdit(SheetRecord* sheet) {
  SheetToolState& state = ToolStateOf(sheet);
  state.editInProgress = false;
  state.bus = 0;
}

}  // namespace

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
  if (state.feedbackShown && SamePlace(p, state.feedback) && !tab && !stale) return;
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
  // Tab held with the straight-wire tool flips the side the corner takes.
  if (tab && sheet->currentTool == kStraightWireTool) gWireCornerChoice = gWireCornerChoice ? 0 : 1;
  DrawToolFeedback(sheet, p);
  state.feedback = p;
  state.feedbackShown = true;
}

void TrackBusLine(SheetRecord* sheet, Point click) {
  SheetToolState& state = ToolStateOf(sheet);
  Point q = click;
  SnapSheetPoint(&q);
  int16_t segmentIndex = 0;
  if (!state.editInProgress) {
    ClearWireFields(sheet);
    sheet->currentBus = 0;
    sheet->currentSegment = 0;
    state.bus = FindBusAtPoint(sheet, q, 0, &segmentIndex, false);
    if (state.bus) BeepIfWarningsOn();
    state.anchor = q;
    state.editInProgress = true;
    return;
  }
  EraseToolFeedback(sheet);
  const Point a = state.anchor;
  ConstrainTo45Degrees(a, &q);
  if (std::abs(q.h - a.h) < kMinBusSpan && std::abs(q.v - a.v) < kMinBusSpan) return;
  Rect rect{};
  if (q.h == a.h || q.v == a.v) {
    rect = SpanOf(a, q);
    MakeBusSegmentRect(&rect);
  } else {
    // A diagonal segment keeps its two end points as drawn.
    rect = Rect{a.v, a.h, q.v, q.h};
  }
  Handle hit = FindBusAtPoint(sheet, q, 0, &segmentIndex, false);
  Handle bus = state.bus;
  if (hit) {
    BeepIfWarningsOn();
    EndEdit(sheet);
    // The line joins the bus it ends on; refused, nothing is added.
    if (bus && bus != hit) {
      if (!MergeSheetBuses(sheet, bus, hit, true)) return;
      MarkSheetModified(sheet, true, true);
    }
    if (!bus) bus = hit;
  }
  BusSegment segment{};
  InitBusSegment(&segment, rect);
  segment.number = int16_t(TakeLowestNumber(sheet->busSegmentNumberSet, kMaxSixteenBitNumber));
  if (segment.number <= 0) {
    ReportSchematicError(kErrNoMemory);
    return;
  }
  Handle made = 0;
  if (!bus) {
    made = bus = NewSheetBus();
    if (!bus) {
      ReleaseNumber(sheet->busSegmentNumberSet, segment.number);
      ReportSchematicError(kErrNoMemory);
      return;
    }
  }
  const int32_t count = AddBusSegment(bus, segment);
  if (count == 0) {
    // No room for the segment: its number and a bus made for it go again.
    ReleaseNumber(sheet->busSegmentNumberSet, segment.number);
    if (made) DisposeSheetBus(made);
    ReportSchematicError(kErrNoMemory);
    return;
  }
  if (made) {
    AppendSheetBus(bus, &sheet->firstBus, &sheet->lastBus);
    SheetRecord* outer = gCurrentSheet;
    gCurrentSheet = sheet;
    NameNewBus(bus, true);
    gCurrentSheet = outer;
    if (sheet->projectSheetNumber > 0) RegisterProjectBus(bus, sheet);
  }
  MarkSheetModified(sheet, true, true);
  if (state.editInProgress) state.bus = bus;
  state.anchor = q;
  sheet->currentBus = bus;
  sheet->currentSegment = int16_t(count);
  Rect changed = rect;
  MergeOverlappingBusSegments(bus, false, &changed);
  InvalSheetRect(sheet, changed, 4);
}

void ForgetTurnedNetSymbol() {
  gKeepNetSymbolBuffer = false;
  gNetSymbolBufferStale = true;
}

LibrarySymbolRecord* NetSymbolPlacement() {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !IsNetSymbolWireTool(sheet->currentTool)) return nullptr;
  // A symbol turned for this tool is placed as it was turned.
  if (gKeepNetSymbolBuffer && gNetSymbolBufferTool == sheet->currentTool && SymbolHasElements(&gNetSymbolBuffer))
    return &gNetSymbolBuffer;
  gKeepNetSymbolBuffer = false;
  gNetSymbolBufferTool = sheet->currentTool;
  ++gNetSymbolBufferSerial;
  NetSymbolEntry entry{};
  // Only a symbol made placeable in its editor is placed.
  if (!GetNetSymbol(sheet->currentTool, &entry, false) || !(entry.flags & kNetSymbolDefined)) return nullptr;
  static const bool registered = (ReleaseAtExit(ReleaseNetSymbolBuffer), true);
  (void)registered;
  DisposeLibrarySymbol(&gNetSymbolBuffer);
  LibrarySymbolRecord& s = gNetSymbolBuffer;
  s = LibrarySymbolRecord{};
  const size_t length = std::min<size_t>(std::strlen(entry.name), sizeof s.name - 1);
  s.name[0] = uint8_t(length);
  std::memcpy(s.name + 1, entry.name, length);
  s.grid = sheet->stored.gridStep;
  s.namePool = NewStringPool(gApplicationZone, 256);
  s.textStyles = NewTextStyleList(gApplicationZone);
  s.defaultStyle = NewTextStyle(gApplicationZone, DefaultTextStyle());
  if (!s.namePool || !s.textStyles || !s.defaultStyle ||
      !CopyNetSymbolElements(entry, &s.firstElement, &s.lastElement, Point{0, 0}, 0)) {
    DisposeLibrarySymbol(&s);
    ReportSchematicError(kErrNoMemory);
    return nullptr;
  }
  ComputeSymbolBounds(&s);
  return &s;
}

void TrackSheetWire(SheetRecord* sheet, Point click, bool option) {
  SheetToolState& state = ToolStateOf(sheet);
  const int16_t tool = sheet->currentTool;
  const bool netSymbol = IsNetSymbolWireTool(tool);
  CurrentSheetFor acting(sheet);
  WireTarget target;
  Point p = click;
  if (!state.editInProgress) {
    ClearWireFields(sheet);
    sheet->currentNet = nullptr;
    sheet->currentWire = nullptr;
    // The net symbol's image followed the mouse here: its placement is pending.
    if (netSymbol) {
      if (!NetSymbolPlacement()) {
        MessageBeep(0);
        return;
      }
      sheet->placingNetSymbol = 1;
    }
    const int16_t pinDirection = FindWireTargetAtPoint(&p, &target, true);
    if (!target.node && !target.component) {
      // A plain wire cannot start in empty space; a net symbol's wire starts at the symbol.
      if (!netSymbol) return;
      EraseToolFeedback(sheet);
      SnapSheetPoint(&p);
      SheetComponent* symbol = PlaceNetSymbolComponent(p);
      if (!symbol) {
        sheet->placingNetSymbol = 0;
        return;
      }
      MarkSheetModified(sheet, true, true);
      sheet->placingNetSymbol = 0;
      SheetElement* pin = FindSheetComponentPin(sheet, symbol, 1, std::string());
      if (pin) p = pin->head.points[0];
      sheet->wireStartComponent = symbol;
      sheet->wireStartDirection = pin ? GetSymbolPinDirection(pin) : int16_t(0);
      state.anchor = p;
      state.editInProgress = true;
      InvalSheetRect(sheet, symbol->stored.bounds, 4);
      return;
    }
    if (netSymbol && !RenameSheetNetOrCombine(target, pinDirection)) {
      sheet->placingNetSymbol = 0;
      return;
    }
    if (!netSymbol) BeepIfWarningsOn();
    state.anchor = p;
    if (target.node) {
      sheet->wireStartNode = target.node;
    } else {
      sheet->wireStartComponent = target.component;
      sheet->wireStartDirection = pinDirection;
      // A wire leaves a pin along it: horizontally from a horizontal pin.
      gWireCornerChoice = (pinDirection == 2 || pinDirection == 4) ? 1 : 0;
    }
    state.editInProgress = true;
    return;
  }
  if (netSymbol && sheet->placingNetSymbol) {
    // The symbol goes at the wire's free end, which ends the wire; refused
    // (at the stretch's start), the placement stays pending.
    sheet->wireStartPoint = state.anchor;
    if (!PlaceNetSymbolAtWireEnd(p)) return;
    EraseToolFeedback(sheet);
    if (sheet->currentWire) InvalSheetRect(sheet, sheet->currentWire->bounds, 4);
    if (sheet->lastComponent) InvalSheetRect(sheet, sheet->lastComponent->stored.bounds, 4);
    EndEdit(sheet);
    sheet->placingNetSymbol = 0;
    sheet->currentNet = nullptr;
    sheet->currentWire = nullptr;
    ClearWireFields(sheet);
    return;
  }
  Handle bus = 0;
  int16_t segmentIndex = 0;
  int16_t pinDirection = 0;
  Point elbow = state.anchor;
  if (tool == kBusBreakOutTool) bus = FindBusAtPoint(sheet, p, 0, &segmentIndex, false);
  if (bus) {
    const BusSegment segment = SegmentsOf(bus)[segmentIndex - 1];
    if (segment.flags[0] & kSegmentDiagonal) return;
    sheet->currentBus = bus;
    sheet->currentSegment = segmentIndex;
    // Onto the bar's line, then the 45-degree entry with the grid let go.
    if (segment.rect.right - segment.rect.left < 5)
      p.h = segment.rect.left;
    else
      p.v = segment.rect.top;
    BusEntryPoint(state.anchor, &p, &elbow, false);
    if (SamePlace(p, state.anchor)) return;
    gBusEntryCorner = elbow;
  } else {
    sheet->currentBus = 0;
    sheet->currentSegment = 0;
    if (tool == kBusBreakOutTool) {
      Point end = p;
      BusEntryPoint(state.anchor, &end, &p, true);
    }
    pinDirection = FindWireTargetAtPoint(&p, &target, false);
    if (SamePlace(p, state.anchor)) return;
  }
  const bool landed = bus || target.node || target.component;
  // Landing on a net, a net symbol's wire offers that net the symbol's name.
  if (netSymbol && landed && !RenameSheetNetOrCombine(target, pinDirection)) return;
  MarkSheetModified(sheet, true, true);
  if (tool != kWireTool) EraseToolFeedback(sheet);
  if (!netSymbol && landed) BeepIfWarningsOn();
  sheet->wireStartPoint = state.anchor;
  sheet->wireEndPoint = p;
  sheet->wireEndNode = target.node;
  sheet->wireEndComponent = target.component;
  sheet->wireEndDirection = bus ? int16_t(-1) : target.component ? pinDirection : int16_t(0);
  const bool made = FinishWireConnection(option);
  SheetWire* wire = made ? sheet->currentWire : nullptr;
  if (wire) {
    const bool ended = landed;
    Rect area = wire->bounds;
    if (!ended) {
      // The edit goes on from the new end.
      state.anchor = p;
      sheet->wireStartNode = wire->endNode;
      sheet->wireStartComponent = nullptr;
      sheet->wireStartDirection = 0;
      if (netSymbol && sheet->currentNet) {
        sheet->currentNet->stored.flags[0] |= kNetTransparent | kNetHasNetSymbolEnd;
        wire->flags[0] |= kWireNetSymbolEnd;
      }
    } else if (netSymbol && sheet->currentNet) {
      // The net takes the symbol's name when it has none, and holds the symbol.
      NameNetFromNetSymbol(sheet->currentNet);
      AttachNetSymbolToNet(sheet->currentNet);
    }
    // A net drawn to its end has a name: a wire from pin to pin joins no
    // named net, so it takes the next automatic name (or, with automatic
    // names off, the one the person gives).
    if (ended && sheet->currentNet && IsSheetNetUnnamed(sheet->currentNet)) EditSheetNetInfo(sheet->currentNet, true);
    SheetNet* net = sheet->currentNet;
    JoinCollinearWires(wire);
    if (net) NormalizeSheetNet(&net, false);
    if (ended) {
      EndEdit(sheet);
      sheet->currentNet = nullptr;
      sheet->currentWire = nullptr;
    }
    InvalSheetRect(sheet, area, 4);
  } else {
    EndEdit(sheet);
    sheet->currentNet = nullptr;
    sheet->currentWire = nullptr;
  }
  sheet->currentBus = 0;
  sheet->currentSegment = 0;
  ClearWireFields(sheet);
  if (state.editInProgress) sheet->wireStartNode = wire ? wire->endNode : nullptr;
}

void TrackSheetShape(SheetRecord* sheet, Point start) {
  WindowRef window = WindowOfSheet(sheet);
  if (!window) return;
  Point a = start;
  ClampAndSnapPoint(&a);
  const uint8_t kind = sheet->currentTool == kOvalTool ? kElementOval : kElementRect;
  auto frame = [kind](const Rect& r) {
    PenNormal();
    PenMode(patXor);
    if (kind == kElementOval)
      FrameOval(&r);
    else
      FrameRect(&r);
    PenNormal();
  };
  Point last = a;
  bool shown = false;
  const bool stayed = FollowMouse(sheet, [&](Point p) {
    ClampAndSnapPoint(&p);
    if (shown && SamePlace(p, last)) return;
    if (shown) frame(SpanOf(a, last));
    last = p;
    frame(SpanOf(a, last));
    shown = true;
  });
  if (!stayed) return;
  if (shown) frame(SpanOf(a, last));
  // Dragged back to its start: nothing is made.
  if (SamePlace(a, last)) return;
  SheetElement* element =
      NewRectElement(kind, a, last, std::clamp<int16_t>(sheet->stored.lineWidth, 1, 4), 0, 0, false);
  if (!element) return;
  SheetComponent* component = NewSheetComponent();
  if (!component) {
    DisposeSheetElement(element);
    return;
  }
  component->stored.componentFlags[0] = kComponentPlainGraphic | kComponentDrawnOnSheet;
  StampSheetComponentSerial(component, sheet);
  if (!AddComponentToSheet(sheet, component)) {
    DisposeSheetElement(element);
    DisposeSheetComponent(component);
    return;
  }
  AppendSheetElement(element, &component->firstElement, &component->lastElement);
  SetSheetComponentBounds(component, SheetComponentBounds(component));
  const Rect span = SpanOf(a, last);
  component->stored.position = Point{span.top, span.left};
  MarkSheetModified(sheet, true, true);
  InvalSheetRect(sheet, component->stored.bounds, 4);
}

void DrawWireStub(Point start, int16_t direction) {
  const Point end = MovedInDirection(start, direction, kBridgeLength);
  MoveTo(start.h, start.v);
  LineTo(end.h, end.v);
}

void TrackWireStubDirection(SheetRecord* sheet, Point point, SheetNet* net, SheetNetNode* node, bool arrow) {
  // Only the node's own slots are offered: a pin has one.
  bool free[kJunctionSlots + 1] = {};
  int16_t direction = 0;
  const int16_t slots = std::min<int16_t>(node->stored.slotCount, kJunctionSlots);
  for (int16_t d = slots; d >= 1; --d) {
    free[d] = node->wireSlots[d - 1] == nullptr;
    if (free[d]) direction = d;
  }
  if (direction == 0) return;
  WindowRef window = WindowOfSheet(sheet);
  auto stub = [&](int16_t d) {
    if (!FocusSheet(sheet)) return;
    PenNormal();
    PenMode(patXor);
    DrawWireStub(point, d);
    PenNormal();
  };
  stub(direction);
  const bool stayed = FollowMouse(sheet, [&](Point mouse) {
    const int32_t dh = mouse.h - point.h, dv = mouse.v - point.v;
    int16_t d = std::abs(dh) >= std::abs(dv) ? (dh < 0 ? 3 : 1) : (dv < 0 ? 2 : 4);
    if (d != direction && d <= slots && free[d]) {
      stub(direction);
      direction = d;
      stub(direction);
    }
  });
  if (window && !stayed) return;
  stub(direction);
  CreateSheetWire(point, net, node, direction, arrow);
  sheet->currentNet = net;
  sheet->currentWire = node->wireSlots[direction - 1];
  if (sheet->currentWire) InvalSheetRect(sheet, sheet->currentWire->bounds, 4);
}

void SheetMouseDown(SheetRecord* sheet, const WindowMessage* message) {
  if (message->button == kSecondaryButton) SetSheetTool(sheet, kSelectTool);
  const Point where = message->where;
  if (message->pane != kMainPane || !InDrawingArea(where)) return;
  SheetToolState& state = ToolStateOf(sheet);
  WindowRef window = WindowOfSheet(sheet);
  if (state.magnifier) {
    int16_t scale = 0, oldScale = 0, oldScaleV = 0;
    Rect oldVisible{};
    if (window) GetWindowScale(window, &oldScale, &oldScaleV);
    if (window) GetWindowVisibleRect(window, &oldVisible);
    if (window && ZoomWindowToRect(window, &where, Rect{}, &scale)) {
      RecordSheetZoom(sheet, oldScale, Point{oldVisible.top, oldVisible.left});
      EndSheetMagnifier(sheet);
    }
    return;
  }
  if (!state.editInProgress) {
    if (sheet->currentWire) InvalSheetRect(sheet, sheet->currentWire->bounds, 4);
    sheet->currentNet = nullptr;
    sheet->currentWire = nullptr;
  }
  const int16_t tool = sheet->currentTool;
  if (tool == kSelectTool) {
    // A double click nothing takes is a single click.
    if (message->kind == kDoubleClickMessage && HandleSheetDoubleClick(sheet, message)) return;
    ClickWithSelectionTool(sheet, message);
  } else if (tool == kConnectionTool) {
    SheetRecord* outer = gCurrentSheet;
    gCurrentSheet = sheet;
    JoinWireEndAtPoint(where);
    gCurrentSheet = outer;
  } else if (tool == kNetNameTool) {
    if (message->button == kPrimaryButton) {
      SheetRecord* outer = gCurrentSheet;
      gCurrentSheet = sheet;
      NameNetFromLabel(sheet, where);
      gCurrentSheet = outer;
    }
  } else if (tool == kPlaceSymbolTool) {
    if (message->kind == kMouseDownMessage) {
      EraseToolFeedback(sheet);
      PlaceCurrentSymbolAt(sheet, where);
    }
  } else if (tool == kTextTool) {
    ClickWithTextTool(sheet, message);
  } else if (tool == kOvalTool || tool == kRectangleTool) {
    TrackSheetShape(sheet, where);
  } else if (tool == kBusTool) {
    TrackBusLine(sheet, where);
  } else if (IsWireDrawingTool(tool)) {
    TrackSheetWire(sheet, where, message->optionDown != 0);
  }
}

bool TypeToFindLibrarySymbol(WindowRef window, int16_t key) {
  bool fromStart = true;
  if (key == kTabKey) {
    fromStart = false;
  } else if (key != kReturnKey) {
    if (key < 32 || key > 255) return false;
    SymbolNameRequest request;
    request.name = std::string(1, char(key));
    request.message = "Find Library Symbol";
    request.findMode = true;
    if (!AskSymbolName(request) || request.name.empty()) return true;
    gLastSearchedSymbolName = request.name;
  }
  std::string wanted = gLastSearchedSymbolName;
  if (wanted.empty()) return true;
  if (gSearchAllLibraries) {
    SymbolSearchPlace place;
    if (SearchLibrariesForSymbol(&gSymbolLibraryFolders, &wanted, fromStart, &place)) {
      // The library found is opened as the Libs menu opens it.
      if (place.item != 0 && window) DoMenuCommandId(window, uint16_t(kLibsMenuId + place.item));
      SelectLibrarySymbol(int16_t(place.ordinal));
      return true;
    }
  } else if (gOpenSymbolLibrary.open) {
    const std::string needle = UpperCased(wanted);
    const auto& entries = gOpenSymbolLibrary.entries;
    for (size_t i = fromStart ? 0 : size_t(std::max<int16_t>(gOpenSymbolLibrary.currentOrdinal, 0)); i < entries.size(); ++i) {
      const uint8_t* name = entries[i].stored.name;
      const std::string entry(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], 17));
      if (UpperCased(entry).find(needle) != std::string::npos) {
        SelectLibrarySymbol(int16_t(i + 1));
        return true;
      }
    }
  }
  MessageBeep(0);
  return true;
}

// The keys of the sheet window; false for a key it leaves to the platform.
static bool SheetKey(SheetRecord* sheet, const WindowMessage* message) {
  if (message->key == kEscapeKey) {
    EraseToolFeedback(sheet);
    SetLibraryView(false);
    SetSheetTool(sheet, kSelectTool);
    return true;
  }
  if ((sheet->currentTool == kPlaceSymbolTool || gLibraryView) && sheet->currentTool != kStraightWireTool) {
    // The keys choose the symbol the tool places.
    EraseToolFeedback(sheet);
    const int16_t current = gOpenSymbolLibrary.currentOrdinal;
    if (message->key == kUpArrowKey || message->key == kDownArrowKey) {
      if (gOpenSymbolLibrary.open && !gOpenSymbolLibrary.entries.empty())
        SelectLibrarySymbol(int16_t(std::max(1, current + (message->key == kUpArrowKey ? -1 : 1))));
      return true;
    }
    if (TypeToFindLibrarySymbol(WindowOfSheet(sheet), message->key)) return true;
  }
  if (SheetTextBoxOpen(sheet)) {
    TypeIntoSheetTextBox(sheet, message->key);
    return true;
  }
  {
    if (message->key == kBackspaceKey || message->key == kDeleteKey) {
      DeleteSheetSelection(sheet, message->shiftDown != 0);
      return true;
    }
    if (sheet->currentTool == kSelectTool) {
      int16_t dh = 0, dv = 0;
      if (message->key == kLeftArrowKey) dh = -1;
      if (message->key == kRightArrowKey) dh = 1;
      if (message->key == kUpArrowKey) dv = -1;
      if (message->key == kDownArrowKey) dv = 1;
      if (dh || dv) {
        // A nudge stops at the drawing area's edge, as a drag does.
        LimitSelectionOffset(sheet, &dh, &dv);
        if (dh || dv) {
          MarkSheetModified(sheet, true, true);
          MoveSheetSelection(sheet, dh, dv);
        }
        return true;
      }
    }
  }
  // Space turns the current bridge stub's arrow on or off.
  if (message->key == ' ' && sheet->currentWire && (sheet->currentWire->flags[0] & kWireBridge)) {
    sheet->currentWire->flags[1] ^= kWireArrowBridge;
    InvalSheetRect(sheet, sheet->currentWire->bounds, 1);
    return true;
  }
  return false;
}

uint8_t SheetWindowHandler(WindowRef window, const WindowMessage* message) {
  SheetRecord* sheet = SheetOfWindow(window);
  if (!sheet) return DrawSheetWindowPane(window, message);
  switch (message->kind) {
    case kCreatedMessage:
      ResetToolState(sheet);
      return DrawSheetWindowPane(window, message);
    case kIdleMessage: {
      if (FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0) != window) return 1;
      SetPortWindowPort(window);
      SetWindowPane(window, kMainPane);
      Point mouse{};
      GetMouse(&mouse);
      Rect visible{};
      GetWindowVisibleRect(window, &visible);
      UpdateRulerMarks(window, PtInRect(mouse, &visible) ? &mouse : nullptr);
      if (sheet->currentTool == kTextTool) {
        IdleSheetTextBox(sheet);
        return 1;
      }
      TrackToolFeedback(sheet, mouse, sheet->currentTool == kStraightWireTool && IsKeyDown(kVKTab));
      if (WireBlinkDue(sheet, TickCount())) BlinkCurrentWire(sheet);
      return 1;
    }
    case kActivateMessage:
      if (message->activating) {
        gCurrentSheet = sheet;
        ActivateSheetTextBox(sheet, true);
      } else {
        EraseToolFeedback(sheet);
        ActivateSheetTextBox(sheet, false);
        EndSheetMagnifier(sheet);
      }
      return 0;
    case kUpdateMessage: {
      const uint8_t handled = DrawSheetWindowPane(window, message);
      SheetToolState& state = ToolStateOf(sheet);
      // The update drew over the rubber band: draw it again where it was.
      if (message->pane == kMainPane && state.feedbackShown) DrawToolFeedback(sheet, state.feedback);
      if (message->pane == kMainPane && sheet->currentTool == kTextTool) DrawSheetTextBox(sheet);
      return handled;
    }
    case kMouseDownMessage:
    case kDoubleClickMessage:
      // A click in the sheet leaves the library view.
      SetLibraryView(false);
      SheetMouseDown(sheet, message);
      return 1;
    case kKeyMessage:
      return SheetKey(sheet, message) ? 1 : 0;
    case kCloseBoxMessage:
      // The text typed so far is part of the sheet the close may save.
      CommitSheetTextEdit(sheet);
      return 1;
    default:
      return DrawSheetWindowPane(window, message);
  }
}

bool TransformPlacementOrSelection(SheetRecord* sheet, int16_t code) {
  if (!sheet) return false;
  const int16_t tool = sheet->currentTool;
  LibrarySymbolRecord* symbol = nullptr;
  if (tool == kPlaceSymbolTool || gLibraryView) {
    symbol = &gPlacementSymbol;
  } else if (IsNetSymbolWireTool(tool)) {
    CurrentSheetFor acting(sheet);
    symbol = NetSymbolPlacement();
  }
  if (symbol) {
    // The symbol to place turns about its origin; what follows the mouse
    // goes with the old shape and comes back with the new one.
    if (!SymbolHasElements(symbol)) return false;
    EraseToolFeedback(sheet);
    for (SheetElement* e = symbol->firstElement; e; e = e->next) TransformSheetElement(e, Point{0, 0}, code);
    for (SheetText* t = symbol->firstText; t; t = t->next) TransformSheetText(t, Point{0, 0}, code);
    ComputeSymbolBounds(symbol);
    if (symbol == &gPlacementSymbol) {
      ++gPlacementSymbolSerial;
      RefreshSymbolPreview();
    } else {
      gKeepNetSymbolBuffer = true;
      ++gNetSymbolBufferSerial;
    }
    return true;
  }
  // The selection turns about its centre; a turn that would leave the
  // drawing area changes nothing, not even the modified mark. A turn made
  // has recorded how to undo it: the mark keeps that record.
  if ((sheet->selectedComponentCount || sheet->selectedTextCount) &&
      TransformSheetSelection(sheet, kNoSheetPoint, code)) {
    MarkSheetModified(sheet, false, false);
    return true;
  }
  return false;
}

void InstallSheetTools() {
  gSheetContentProc = SheetWindowHandler;
  gSheetPaletteProc = SheetPaletteHandler;
  gSheetToolStripProc = SheetToolStripHandler;
  gSnapSheetPointHook = SnapSheetPoint;
  gTrackWireStubDirectionHook = TrackWireStubDirection;
  gNetSymbolPlacementHook = NetSymbolPlacement;
  InstallSheetTextTool();
}
