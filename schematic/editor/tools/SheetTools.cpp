#include "schematic/editor/tools/SheetTools.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/core/KeptPastReleases.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/tools/SheetNetSymbolTool.h"
#include "schematic/editor/tools/SheetToolFeedback.h"
#include "schematic/editor/windows/SheetWindows.h"

namespace {

// Freeing the sheet the clipboard holds at exit, a release, forgets its state.
std::map<const SheetRecord*, SheetToolState>& ToolStates() {
  static auto& states = KeptPastReleases<std::map<const SheetRecord*, SheetToolState>>();
  return states;
}

// The break-out wire's last stretch is 9 points each way.
constexpr int16_t kBusEntryStep = 9;

int16_t ClampTo(int32_t value, int32_t low, int32_t high) {
  return int16_t(std::clamp(value, low, std::max(low, high)));
}

}  // namespace

bool IsSheetTool(int16_t id) {
  return (id >= kSelectTool && id <= kNetNameTool) || (id >= kWireTool && id <= kBusBreakOutTool) ||
         IsNetSymbolTool(id);
}

bool IsWireDrawingTool(int16_t tool) {
  return tool == kWireTool || tool == kStraightWireTool || tool == kBusBreakOutTool || IsNetSymbolWireTool(tool);
}

int16_t SheetToolCursorId(int16_t tool, bool magnifier) {
  if (magnifier) return kMagnifierCursor;
  if (tool == kSelectTool) return kArrowCursor;
  if (tool == kTextTool) return kIBeamCursor;
  return kCrossCursor;
}

SheetToolState& ToolStateOf(SheetRecord* sheet) {
  // A sheet shown in another window than the state was made for (or a new
  // sheet where a closed one was) starts afresh, with the selection tool.
  SheetToolState& state = ToolStates()[sheet];
  if (state.window != sheet->window) {
    state = SheetToolState{sheet->window};
    if (!IsSheetTool(sheet->currentTool)) sheet->currentTool = kSelectTool;
  }
  return state;
}

void ForgetToolState(SheetRecord* sheet) { ToolStates().erase(sheet); }

void ResetToolState(SheetRecord* sheet) {
  ToolStates()[sheet] = SheetToolState{sheet->window};
  sheet->currentTool = kSelectTool;
}

void SnapSheetPoint(Point* point) {
  SheetRecord* sheet = SheetOfWindow(FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0));
  if (!sheet || !sheet->stored.gridLock) return;
  RoundPointToGrid(point, sheet->stored.gridStep);
}

void ClampAndSnapPoint(Point* point) {
  point->h = ClampTo(point->h, kDrawingArea.left, kDrawingArea.right);
  point->v = ClampTo(point->v, kDrawingArea.top, kDrawingArea.bottom);
  SnapSheetPoint(point);
}

void ConstrainTo45Degrees(Point anchor, Point* point) {
  const int32_t dh = std::abs(int32_t(point->h) - anchor.h);
  const int32_t dv = std::abs(int32_t(point->v) - anchor.v);
  if (dv >= dh && dv / 2 >= dh) {
    point->h = anchor.h;
  } else if (dh > dv && dh / 2 >= dv) {
    point->v = anchor.v;
  } else {
    const int32_t d = std::max(dh, dv);
    point->h = int16_t(point->h < anchor.h ? anchor.h - d : anchor.h + d);
    point->v = int16_t(point->v < anchor.v ? anchor.v - d : anchor.v + d);
  }
}

void BusEntryPoint(Point anchor, Point* point, Point* elbow, bool snap) {
  const Point raw = *point;
  Point p = raw;
  if (snap) SnapSheetPoint(&p);
  const int32_t dh = std::abs(int32_t(anchor.h) - p.h), dv = std::abs(int32_t(anchor.v) - p.v);
  Point e{};
  bool behind = false;
  if (dh < dv) {
    // Up (2) or down (4): the elbow lies on the anchor's vertical, 9 short of the point.
    p.v = raw.v;
    const bool down = anchor.v < p.v;
    e = Point{int16_t(down ? p.v - kBusEntryStep : p.v + kBusEntryStep), anchor.h};
    behind = down ? e.v <= anchor.v : e.v >= anchor.v;
    if (!behind) p.h = int16_t(e.h < p.h ? e.h + kBusEntryStep : e.h - kBusEntryStep);
  } else {
    // Right (1) or left (3): the elbow lies on the anchor's horizontal.
    p.h = raw.h;
    const bool left = p.h < anchor.h;
    e = Point{anchor.v, int16_t(left ? p.h + kBusEntryStep : p.h - kBusEntryStep)};
    behind = left ? e.h >= anchor.h : e.h <= anchor.h;
    if (!behind) p.v = int16_t(p.v < e.v ? e.v - kBusEntryStep : e.v + kBusEntryStep);
  }
  if (behind) p = e = anchor;
  *point = p;
  if (elbow) *elbow = e;
}

void SetSheetToolCursor(SheetRecord* sheet) {
  // The state first: a sheet seen in its window for the first time gets its
  // tool there (a new sheet's is none until then).
  const bool magnifier = ToolStateOf(sheet).magnifier;
  SetCursorByID(SheetToolCursorId(sheet->currentTool, magnifier));
}

void EndSheetMagnifier(SheetRecord* sheet) {
  SheetToolState& state = ToolStateOf(sheet);
  if (!state.magnifier) return;
  state.magnifier = false;
  WindowRef window = static_cast<WindowRef>(sheet->window);
  if (!window || !IsValidWindow(window)) return;
  for (WindowRef pane : GetChildWindows(window))
    if (GetWindowKind(pane) == kSheetToolStripKind) InvalWindowPane(pane, kMainPane);
  SetSheetToolCursor(sheet);
}

void EndPendingWireEdit(SheetRecord* sheet) {
  SheetToolState& state = ToolStateOf(sheet);
  if (state.editInProgress && sheet->wireStartNode && sheet->wireStartNode->net) {
    SheetNet* net = sheet->wireStartNode->net;
    NormalizeSheetNet(&net, false);
  }
  if (sheet->currentWire) InvalWiringRect(sheet->currentWire->bounds);
  sheet->currentNet = nullptr;
  sheet->currentWire = nullptr;
  if (sheet->currentBus && sheet->currentSegment >= 1 &&
      sheet->currentSegment <= BusOf(sheet->currentBus)->segmentCount) {
    Rect r = SegmentsOf(sheet->currentBus)[sheet->currentSegment - 1].rect;
    InsetRect(&r, -3, -3);
    InvalWiringRect(r);
  }
  sheet->currentBus = 0;
  sheet->currentSegment = 0;
  sheet->wireStartNode = sheet->wireEndNode = nullptr;
  sheet->placingNetSymbol = 0;
  sheet->busMemberSequence.next = -1;
  state.editInProgress = false;
  state.bus = 0;
  state.anchor = state.elbow = kNoPoint;
}

void SetSheetTool(SheetRecord* sheet, int16_t tool) {
  SheetToolState& state = ToolStateOf(sheet);
  WindowRef window = static_cast<WindowRef>(sheet->window);
  // What follows the mouse goes first, drawn as it was shown (with the anchor
  // the edit still has).
  EraseToolFeedback(sheet);
  if (window) SetPortWindowPort(window);
  EndPendingWireEdit(sheet);
  CommitSheetTextEdit(sheet);
  EndSheetMagnifier(sheet);
  ClearSheetSelection(sheet);
  if (tool == sheet->currentTool) return;
  ForgetTurnedNetSymbol();
  if (tool >= kFirstPageButton && tool <= kLastPageButton) {
    state.palettePage = int16_t(tool - kFirstPageButton);
    tool = gSchematicPrefs ? gSchematicPrefs->paletteTools[state.palettePage] : int16_t(kSelectTool);
  }
  // A remembered slot that names no tool (a damaged preferences file) selects.
  if (!IsSheetTool(tool)) tool = kSelectTool;
  sheet->currentTool = tool;
  if (window) {
    for (WindowRef pane : GetChildWindows(window))
      if (GetWindowKind(pane) == kSheetPaletteKind) InvalWindowPane(pane, kMainPane);
  }
  SetSheetToolCursor(sheet);
}
