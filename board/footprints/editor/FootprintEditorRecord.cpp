/*
 * Holds the program-wide state of the footprint editors and the small operations on an editor's
 * record that other code shares: finding the record behind a window, ending tools, deselecting the
 * special texts and keeping the flag bits. The tool routines take a window kind instead of a
 * record; kind 265 leads to gFootprintEditor and kind 264 to gCurrentDesign, so the right one must
 * be current before the call. Missing records are tolerated throughout, which lets callers skip
 * their own tests.
 */
#include "board/footprints/editor/FootprintEditorRecord.h"

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/editing/devices/PickUp.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "platform/draw/QuickDraw.h"

FootprintEditorRecord* gFootprintEditor = nullptr;
WindowRef gFootprintEditorWindows[kMaxFootprintEditorSlots] = {};
uint32_t gNextSizeWarningTick = 0;
uint8_t gEditorDoubleClickPending = 0;
Point gEditorDoubleClickPoint = {0, 0};
uint8_t gFootprintCheckRequested = 0;

// The current text flag of the special texts (the name and label tools).
constexpr int32_t kTextCurrentBit = 8;

FootprintEditorRecord* GetFootprintEditorOfWindow(WindowRef window) {
  // The kind is tested before the cast, because the reference value of another kind of window need
  // not be an editor record.
  if (!window || GetWindowKind(window) != kFootprintWindowKind) return nullptr;
  return static_cast<FootprintEditorRecord*>(GetWRefCon(window));
}

void EndToolMode(int16_t windowKind) {
  if (windowKind == kFootprintWindowKind) {
    FootprintEditorRecord* editor = gFootprintEditor;
    if (!editor) return;
    // The main pane becomes the port even if the tool was started from a palette, so what the
    // caller draws next lands in the content.
    if (editor->window) {
      SetWindowPane(editor->window, kMainPane);
      SetPortWindowPort(editor->window);
    }
    editor->toolElementKind = kNoElementKind;
    editor->toolMode = kEditorSelectMode;
    return;
  }
  DesignRecord* design = gCurrentDesign;
  if (windowKind != kDesignWindowKind || !design) return;
  auto* window = static_cast<WindowRef>(design->window);
  if (window && IsValidWindow(window)) {
    SetWindowPane(window, kMainPane);
    SetPortWindowPort(window);
  }
  // The picked device is released while the mode still says that one is being placed; once the
  // mode is reset below, this test could no longer tell.
  if (ToolMode(design) == kToolPlaceDevice) ReleasePickedDevice(design);
  ToolElementKind(design) = kNoElementKind;
  ToolMode(design) = kToolSelect;
}

void EndZoomTool(int16_t windowKind) {
  if (windowKind == kFootprintWindowKind) {
    FootprintEditorRecord* editor = gFootprintEditor;
    if (editor) {
      // The cell is redrawn plain only if the tool was armed and the strip exists; the flag is
      // cleared in either case.
      if (editor->zoomToolActive && editor->statusBarStrip)
        DrawStripEntry(editor->statusBarStrip, kStatusZoomCell, false);
      editor->zoomToolActive = 0;
    }
  } else if (windowKind == kDesignWindowKind && gCurrentDesign) {
    DesignViewState* view = ViewState(gCurrentDesign);
    if (view->zoomToolActive && view->statusBarStrip) DrawStripEntry(view->statusBarStrip, kStatusZoomCell, false);
    view->zoomToolActive = 0;
  }
  SetAppCursor(0);
}

void ClearZoomToolFlag(int16_t windowKind) {
  if (windowKind == kFootprintWindowKind) {
    if (gFootprintEditor) gFootprintEditor->zoomToolActive = 0;
  } else if (windowKind == kDesignWindowKind && gCurrentDesign) {
    NetState(gCurrentDesign)->currentLink = 0;
    ViewState(gCurrentDesign)->zoomToolActive = 0;
  }
}

void DeselectEditorText(FootprintEditorRecord* editor) {
  if (!editor) return;
  // The label is looked at before the name, and the loop ends at the first current text, so one
  // call deselects at most one of them.
  for (TextRecord* text : {editor->labelText, editor->nameText}) {
    if (!text || !TextFlag(text, kTextCurrentBit)) continue;
    // The text's area needs redrawing only if a caret was drawn in it, so this test comes before
    // caretShown is cleared.
    if (editor->caretShown && editor->window) {
      Rect bounds = text->stored.bounds;
      InvalWindowRect(editor->window, &bounds);
    }
    SetTextFlag(text, kTextCurrentBit, false);
    SetTextFlag(text, kTextNotVisible, true);
    editor->caretShown = 0;
    ResetPen();
    return;
  }
}

void SetEditorModified(FootprintEditorRecord* editor, bool modified) {
  // The bits are numbered by the kit's scheme across both flag bytes, so they go through BitPut,
  // BitSet and BitTst, not through C masks.
  if (editor) BitPut(editor->editorFlags, kEditorModifiedBit, modified);
}
bool IsEditorModified(const FootprintEditorRecord* editor) {
  return editor && BitTst(editor->editorFlags, kEditorModifiedBit);
}
void SetCheckBeforeSave(FootprintEditorRecord* editor) {
  if (editor) BitSet(editor->editorFlags, kEditorCheckBeforeSaveBit);
}
void ClearCheckBeforeSave(FootprintEditorRecord* editor) {
  if (editor) BitClr(editor->editorFlags, kEditorCheckBeforeSaveBit);
}
bool NeedsCheckBeforeSave(const FootprintEditorRecord* editor) {
  return editor && BitTst(editor->editorFlags, kEditorCheckBeforeSaveBit);
}
void MarkFootprintEditorDirty() { SetEditorModified(gFootprintEditor, true); }
