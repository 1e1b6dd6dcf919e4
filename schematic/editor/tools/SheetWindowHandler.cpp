/*
 * Routes the messages of a sheet window to the editing tools. The window handler looks up the
 * sheet behind the window, and a window without one is only drawn. Clicks go to the sheet's
 * current tool, keys pass through a fixed order of claimants, and idle time moves the rubber band
 * or symbol image and blinks the current wire. What the tools carry from one message to the next
 * lives in the sheet record and its SheetToolState. Feedback is drawn in XOR, so it has to come
 * off before the sheet changes under it and go back on after an update.
 */
#include "schematic/editor/tools/SheetWindowHandler.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/wiring/NetNames.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/tools/SheetBusTool.h"
#include "schematic/editor/tools/SheetNetSymbolTool.h"
#include "schematic/editor/tools/SheetPalette.h"
#include "schematic/editor/tools/SheetPlaceTool.h"
#include "schematic/editor/tools/SheetSelectionTool.h"
#include "schematic/editor/tools/SheetShapeTool.h"
#include "schematic/editor/tools/SheetStubDirection.h"
#include "schematic/editor/tools/SheetTextTool.h"
#include "schematic/editor/tools/SheetToolFeedback.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/SheetWireTool.h"
#include "schematic/editor/tools/ToolTracking.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SheetOverlay.h"
#include "schematic/editor/windows/SheetWindows.h"

using namespace tool_tracking;

void SheetMouseDown(SheetRecord* sheet, const WindowMessage* message) {
  // Done before the pane and area tests, so a secondary click outside the drawing area still
  // switches tools. SetSheetTool also ends a pending wire and disarms the magnifier, so inside the
  // area the same click goes on as a selection click and does not zoom.
  if (message->button == kSecondaryButton) SetSheetTool(sheet, kSelectTool);
  const Point where = message->where;
  if (message->pane != kMainPane || !InDrawingArea(where)) return;
  SheetToolState& state = ToolStateOf(sheet);
  WindowRef window = WindowOfSheet(sheet);
  // An armed magnifier takes the click whatever the tool. If the zoom does not succeed, nothing is
  // recorded and the magnifier stays armed for another click.
  if (state.magnifier) {
    int16_t scale = 0, oldScale = 0, oldScaleV = 0;
    Rect oldVisible{};
    // Scale and visible corner are read before the zoom changes them, since RecordSheetZoom needs
    // the view being left.
    if (window) GetWindowScale(window, &oldScale, &oldScaleV);
    if (window) GetWindowVisibleRect(window, &oldVisible);
    if (window && ZoomWindowToRect(window, &where, Rect{}, &scale)) {
      RecordSheetZoom(sheet, oldScale, Point{oldVisible.top, oldVisible.left});
      EndSheetMagnifier(sheet);
    }
    return;
  }
  // Between edits the last wire may still be current. Its area is invalidated first, because the
  // bounds can't be reached once the pointer is dropped. During an edit both pointers stay, as the
  // next click continues that wire.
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
    CurrentSheetFor current(sheet);
    JoinWireEndAtPoint(where);
  } else if (tool == kNetNameTool) {
    if (message->button == kPrimaryButton) {
      CurrentSheetFor current(sheet);
      NameNetFromLabel(sheet, where);
    }
  } else if (tool == kPlaceSymbolTool) {
    // Only a plain press places a symbol; the double-click message places none.
    if (message->kind == kMouseDownMessage) {
      // The image is taken off while the sheet still looks as it did when the image was drawn; XOR
      // over changed pixels would leave traces.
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

// The keys of the sheet window; false for a key it leaves to the platform.
static bool SheetKey(SheetRecord* sheet, const WindowMessage* message) {
  if (message->key == kEscapeKey) {
    EraseToolFeedback(sheet);
    SetLibraryView(false);
    SetSheetTool(sheet, kSelectTool);
    return true;
  }
  // This comes before the text box and the nudge, so the arrows choose symbols here even if a text
  // box is open or items are selected. A key the type-to-find does not take falls through to the
  // tests below.
  if ((sheet->currentTool == kPlaceSymbolTool || gLibraryView) && sheet->currentTool != kStraightWireTool) {
    // The keys choose the symbol the tool places.
    EraseToolFeedback(sheet);
    const int16_t current = gOpenSymbolLibrary.currentOrdinal;
    if (message->key == kUpArrowKey || message->key == kDownArrowKey) {
      // The ordinal never goes below 1: Up at 1 gives max(1, 0) = 1, and Down with none chosen (0)
      // gives 1. The arrows are used up even when no library is open.
      if (gOpenSymbolLibrary.open && !gOpenSymbolLibrary.entries.empty())
        SelectLibrarySymbol(int16_t(std::max(1, current + (message->key == kUpArrowKey ? -1 : 1))));
      return true;
    }
    if (TypeToFindLibrarySymbol(WindowOfSheet(sheet), message->key)) return true;
  }
  // An open text box takes every key that gets this far, so Backspace edits the text and does not
  // delete the selection.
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
        SelectionLook look;
        // The limit may have cut the step to zero at the edge, and then nothing is marked
        // modified. The arrow key still counts as handled. Point takes v before h.
        if ((dh || dv) && !RefuseSelectionMove(sheet, Point{dv, dh}, 0, &look)) {
          MarkSheetModified(sheet, true, true);
          MoveSheetSelection(sheet, dh, dv, &look);
        }
        return true;
      }
    }
  }
  // Space turns the current bridge stub's arrow on or off.
  if (message->key == ' ' && sheet->currentWire && (sheet->currentWire->flags[0] & kWireBridge)) {
    // XOR flips just the arrow bit and leaves the wire's other flags alone.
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
      // GetMouse answers in the current port's coordinates, so port and pane are set before it is
      // asked.
      SetPortWindowPort(window);
      SetWindowPane(window, kMainPane);
      Point mouse{};
      GetMouse(&mouse);
      Rect visible{};
      GetWindowVisibleRect(window, &visible);
      UpdateRulerMarks(window, PtInRect(mouse, &visible) ? &mouse : nullptr);
      if (sheet->currentTool == kTextTool) {
        // The text tool has no rubber band, so its idle pass ends here without feedback or wire
        // blinking.
        IdleSheetTextBox(sheet);
        return 1;
      }
      // A tap of Tab that came and went since the last pass counts as held, once.
      TrackToolFeedback(sheet, mouse, sheet->currentTool == kStraightWireTool && TakeKeyHeldOrTapped(kVKTab));
      if (WireBlinkDue(sheet, TickCount())) BlinkCurrentWire(sheet);
      return 1;
    }
    case kActivateMessage:
      if (message->activating) {
        gCurrentSheet = sheet;
        ActivateSheetTextBox(sheet, true);
      } else {
        // Erasing keeps the anchor and the edit in progress, so a wire begun before the window was
        // deactivated can go on afterwards.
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
      // 0 hands an unclaimed key back to the platform.
      return SheetKey(sheet, message) ? 1 : 0;
    case kCloseBoxMessage:
      // The text typed so far is part of the sheet the close may save.
      CommitSheetTextEdit(sheet);
      return 1;
    default:
      return DrawSheetWindowPane(window, message);
  }
}

// Connects the tools to the window code and to the database hooks, through which the wiring code
// reaches the editor's snapping, stub tracking and net symbols.
void InstallSheetTools() {
  HandSheetWindowHandlers({SheetWindowHandler, SheetPaletteHandler, SheetToolStripHandler});
  gSheetDisposals.PutInFront("tools", ForgetToolState);
  gSchematicDatabaseHooks.snapSheetPoint = SnapSheetPoint;
  gSchematicDatabaseHooks.trackWireStubDirection = TrackWireStubDirection;
  gSchematicDatabaseHooks.netSymbolPlacement = NetSymbolPlacement;
  InstallSheetTextTool();
}
