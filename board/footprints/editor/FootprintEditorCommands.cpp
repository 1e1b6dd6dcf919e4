/*
 * Connects the shell's menus and commands to the footprint editor. Installing the hooks fills the
 * shell's and the editing code's function tables; each function then looks up gFootprintEditor
 * when it is called and reports failure or does nothing when there is none. Some hooks hand out
 * pointers into the editor record for the caller to change, others copy settings in and out. View
 * settings are also written to the library directory entry, but only while the editor's footprint
 * is the one selected in the working channel.
 */
#include "board/footprints/editor/FootprintEditorCommands.h"

#include <algorithm>
#include <cstring>

#include "board/editing/clicks/TextEntryField.h"
#include "board/editing/commands/DialogCommands.h"
#include "board/editing/commands/FootprintValueMenus.h"
#include "board/editing/commands/ViewCommands.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/Undo.h"
#include "board/editing/transform/UndoReplay.h"
#include "board/footprints/editor/EditorTextEntry.h"
#include "board/footprints/editor/EditorUndo.h"
#include "board/footprints/editor/ElementInfo.h"
#include "board/footprints/editor/FootprintEditorDrawing.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/Zoom.h"
#include "board/shell/dialogs/LayerDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"

namespace {

// Indexed by menu item from 2702 on: 2702 is 100, 2705 is 10 and 2709 is 2. The order and the
// eight entries must match the id range tested in EditorScaleMenu.
constexpr int16_t kFixedScales[] = {100, 50, 20, 10, 7, 5, 3, 2};

// Takes null, so the commands' results can be passed on without a test; the whole content is
// marked for redrawing before the window comes to the front.
void BringForward(FootprintEditorRecord* editor) {
  if (!editor || !editor->window) return;
  InvalidateWholeEditor(editor);
  SelectWindow(editor->window);
}

// The hooks return nothing, so these wrappers drop the commands' success result.
void NewEditorHook() { NewFootprintEditorCommand(); }
void OpenEditorHook() { OpenFootprintEditorCommand(); }
void CloseEditorHook() {
  if (gFootprintEditor) CloseFootprintEditor(gFootprintEditor);
}

// Whether the editor edits the working channel's selected footprint.
PlbEntry* BoundEntry(const FootprintEditorRecord* editor) {
  LibraryChannel* channel = WorkingLibraryChannel();
  // A missing selection is ruled out first; otherwise an editor with no entry would match a
  // channel with none selected.
  if (!editor || !channel || !channel->selectedEntry) return nullptr;
  return editor->libraryEntry == channel->selectedEntry ? channel->selectedEntry : nullptr;
}

// One function for both directions: store false fills the working copy from the editor, store true
// writes it back. When writing, the bound directory entry gets the same three values, so the entry
// and the editor agree. False means there is no editor and nothing was copied.
bool EditorLayerSets(SettingsWorkingCopy* copy, bool store) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return false;
  if (!store) {
    std::memcpy(copy->visibleLayers, editor->visibleLayers, 4);
    std::memcpy(copy->savedLayers, editor->visibleLayerWords.longWord, 4);
    copy->swapFlag = editor->visibleLayerWords.word;
    return true;
  }
  std::memcpy(editor->visibleLayers, copy->visibleLayers, 4);
  std::memcpy(editor->visibleLayerWords.longWord, copy->savedLayers, 4);
  editor->visibleLayerWords.word = copy->swapFlag;
  if (PlbEntry* entry = BoundEntry(editor)) {
    std::memcpy(entry->stored.visibleLayers, copy->visibleLayers, 4);
    std::memcpy(entry->stored.visibleLayerLong, copy->savedLayers, 4);
    entry->stored.visibleLayerWord = copy->swapFlag;
  }
  return true;
}

// Head, tail, pool and serial counter are given by address, so that the text code can relink and
// repack the editor's own list. The design is null because these texts belong to no design.
bool EditorTextList(TextListOwner* owner) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return false;
  owner->head = &editor->textListHead;
  owner->tail = &editor->textListTail;
  owner->pool = &editor->stringPool;
  owner->objects = editor->footprintObject;
  owner->design = nullptr;
  owner->serialCounter = &editor->textSerialCounter;
  owner->flags = editor->editorFlags;
  owner->packingBit = kEditorTextsNeedPackingBit;
  owner->currentLayer = editor->currentLayer;
  return true;
}

// The editor's texts, styles and field as the Text menu changes them.
bool EditorTextMenuWindow(TextMenuWindow* w) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return false;
  w->texts = editor->textListHead;
  w->pool = editor->stringPool;
  w->styles = editor->textStyles;
  w->selectedTextCount = editor->selectedTextCount;
  w->textEntry = editor->textEntry;
  // An address, so the menu can switch the editor's flag itself; the other fields are handed over
  // as they stand.
  w->vectorDisplay = &editor->vectorTextFlag;
  return true;
}

void ApplyEditorScale(FootprintEditorRecord* editor, int16_t scale) {
  SetEditorModified(editor, true);
  // The scale being left is remembered for the zoom command, but choosing the present scale again
  // must not overwrite it: going from 10 to 50 keeps 10, and picking 50 once more still keeps 10.
  if (scale != editor->zoomLevel) editor->previousView.scale = editor->zoomLevel;
  editor->zoomLevel = scale;
  if (editor->window) SetWindowScale(editor->window, scale, scale);
}

// The editor's other view (scale and top-left) and the present one change places.
void ApplyFootprintEditorZoom(FootprintEditorRecord* editor) {
  if (!editor->window) return;
  Rect visible;
  // Has to be read before the scale changes, since it becomes the view to return to.
  GetWindowVisibleRect(editor->window, &visible);
  // Brings the remembered scale into the allowed range, whatever the record holds.
  const int16_t scale = std::clamp<int16_t>(editor->previousView.scale, kMinDesignScale, kMaxDesignScale);
  // A Point is built with the vertical part first, hence top before left.
  const Point origin{editor->previousView.visible.top, editor->previousView.visible.left};
  // The places are exchanged, so a second call goes back: at 10 with 50 remembered, the first call
  // shows 50 and keeps 10, the next shows 10 and keeps 50.
  editor->previousView.scale = editor->zoomLevel;
  editor->previousView.visible = visible;
  // DrawFootprintEditorContent returns at once while this bit is set, so nothing is drawn between
  // the new scale and the new scroll position. The bit must be cleared before the whole editor is
  // invalidated, or that redraw would be skipped too.
  BitSet(editor->editorFlags, kEditorDrawingSuspendedBit);
  editor->zoomLevel = scale;
  SetWindowScale(editor->window, scale, scale);
  ScrollWindowTo(editor->window, origin.h, origin.v);
  BitClr(editor->editorFlags, kEditorDrawingSuspendedBit);
  InvalidateWholeEditor(editor);
}

// Returns 1 when the item was dealt with, which includes the case of no editor window, and 0 for
// an item that is not the editor's.
uint8_t EditorScaleMenu(uint16_t id, WindowSettings* settings) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor || !editor->window) return 1;
  const int16_t current = editor->zoomLevel;
  if (id == 2701) {
    AskCustomScale(settings, kFootprintWindowKind);
    // Without a usable custom scale the normal one is taken. Clamping is done in 32 bits, before
    // the value is narrowed, so a large entry ends at the maximum and does not wrap.
    const int32_t custom = settings && settings->customScale > 0 ? settings->customScale : kNormalDesignScale;
    ApplyEditorScale(editor, int16_t(std::clamp<int32_t>(custom, kMinDesignScale, kMaxDesignScale)));
  } else if (id >= 2702 && id <= 2709) {
    ApplyEditorScale(editor, kFixedScales[id - 2702]);
  } else if (id == 2711) {
    ApplyEditorScale(editor, ZoomInScale(current));
  } else if (id == 2712) {
    if (ViewFitsAtScale(int16_t(current - 1))) ApplyEditorScale(editor, ZoomOutScale(current));
  } else if (id == 2714) {
    ApplyFootprintEditorZoom(editor);
  } else {
    return 0;  // Show Board: the board's outline is a design's
  }
  return 1;
}

// False means that no snapping applies, either because the window is no footprint editor or
// because snapping is off, and then step is not written. Otherwise the low 16 bits of the trace or
// placement grid step are returned.
bool EditorSnapGrid(WindowRef window, bool useTraceGrid, int32_t* step) {
  const FootprintEditorRecord* editor = GetFootprintEditorOfWindow(window);
  if (!editor || !editor->snapToGridFlag) return false;
  *step = int16_t((useTraceGrid ? editor->traceGridStep : editor->gridStep) & 0xFFFF);
  return true;
}

// What the menus read of the current editor.
bool EditorMenuState(FootprintEditorMenuState* state) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return false;
  *state = FootprintEditorMenuState{};
  int16_t count = 0;
  const DesignElement* elements = EditorElements(editor, &count);
  state->hasElements = count > 0;
  for (int16_t i = 0; i < count; ++i)
    if (BitTst(elements[i].flags, 0)) ++state->selectedElements;
  // An index outside the element array is reported as 0, so the kind below is read only for an
  // element that exists.
  state->currentElement =
      editor->currentElement >= 1 && editor->currentElement <= count ? editor->currentElement : int16_t(0);
  if (state->currentElement) state->currentElementKind = elements[state->currentElement - 1].kind;
  state->selectedTextCount = editor->selectedTextCount;
  if (const TextRecord* text = editor->currentText) {
    state->hasCurrentText = 1;
    state->currentTextMirrored = TextFlag(text, kTextDrawLeft);
    state->currentTextVector = TextFlag(text, kTextVector);
  }
  state->vectorDisplay = editor->vectorTextFlag;
  state->toolMode = editor->toolMode;
  // Text editing needs both the text tool and an open field; only then is the field asked for its
  // text.
  state->textEditActive = editor->toolMode == kEditorTextMode && editor->textEntry;
  if (state->textEditActive) {
    Str255 typed;
    GetTextEntryText(editor->textEntry, typed);
    state->textRange = typed[0] > 0;
  }
  // An undo kind counts only while the record's flag says that there is something to undo; 0
  // stands for none.
  state->undoKind = editor->undoRecord.flag ? editor->undoRecord.kind : int16_t(0);
  state->gridSnap = editor->snapToGridFlag;
  state->gridShown = editor->gridShown;
  state->datumShown = editor->locatorFlash;
  state->placeGrid = editor->gridStep;
  state->traceGrid = editor->traceGridStep;
  state->scale = editor->zoomScale;
  state->fromCurrentChannelLibrary = EditorFromChannelLibrary();
  // The Text menu shows the one selected text's style, the style of the text
  // being typed, else the editor's own; none while several are selected.
  if (editor->selectedTextCount > 1)
    state->menuTextStyle = nullptr;
  else if (editor->selectedTextCount == 1 && editor->currentText)
    state->menuTextStyle = TextStyleOf(editor->currentText);
  else
    state->menuTextStyle = editor->currentTextStyle;
  return true;
}

// The result points into the element array itself, so changes reach the footprint, and it must not
// be kept after the array may have changed. Null when there is no current element or it is not a
// line kind.
DesignElement* CurrentLineElement(FootprintEditorRecord* editor) {
  int16_t count = 0;
  DesignElement* elements = EditorElements(editor, &count);
  if (editor->currentElement < 1 || editor->currentElement > count) return nullptr;
  DesignElement* e = &elements[editor->currentElement - 1];
  return IsLineKind(e->kind) ? e : nullptr;
}

// The Line menu: the current line element's width, else the width of new
// lines.
void EditorSetLineWidth(int16_t width) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return;
  DesignElement* e = CurrentLineElement(editor);
  if (!e) {
    editor->lineWidth = width;
    return;
  }
  // Copied because the next call changes the bounds. Old and new outlines are joined so that a
  // narrowed line is erased too: 98 to 112 becoming 100 to 110 still redraws 96 to 114, after the
  // widening by 2 and before the margin that InvalidateEditorArea adds.
  const Rect before = e->bounds;
  SetLineElementWidth(e, width);
  Rect changed;
  UnionRect(&before, &e->bounds, &changed);
  InsetRect(&changed, -2, -2);
  InvalidateEditorArea(editor, changed);
  // The palette still shows the old LW value; hiding it makes the next idle update draw the new
  // one.
  HideElementInfo(editor);
  SetEditorModified(editor, true);
}

// Mirrors EditorSetLineWidth: a current line's own width comes first, then the width for new
// lines. Returns -1 without an editor.
int16_t EditorCurrentLineWidth() {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return -1;
  if (const DesignElement* e = CurrentLineElement(editor)) return e->param[0];
  return int16_t(editor->lineWidth);
}

}  // namespace

bool NewFootprintEditorCommand() {
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  if (!editor) return false;
  BringForward(editor);
  return true;
}

bool OpenFootprintEditorCommand() {
  FootprintEditorRecord* editor = OpenFootprintEditorForPlacement();
  if (!editor) return false;
  BringForward(editor);
  return true;
}

void StoreFootprintViewState() {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor || !editor->window) return;
  Rect frame;
  GetWindowBounds(editor->window, &frame);
  editor->windowFrame = frame;
  // The defaults take the frame whatever footprint is edited; the entry below takes it only when
  // it is the editor's own.
  if (gDesignDefaults) gDesignDefaults->footprintEditorFrame = frame;
  PlbEntry* entry = BoundEntry(editor);
  if (!entry) return;
  Rect visible;
  GetWindowVisibleRect(editor->window, &visible);
  entry->stored.windowFrame = frame;
  // The vertical position comes first, then the horizontal one.
  entry->stored.viewOrigin[0] = visible.top;
  entry->stored.viewOrigin[1] = visible.left;
  entry->stored.zoomLevel = editor->zoomLevel;
  entry->stored.gridStep = editor->gridStep;
}

// The order matters: a text still being typed is committed before the footprint is saved, so that
// it is part of what is written, and the view state is stored before the save as well. Only a
// plain Save drops the text selection.
void SaveFootprintEditorCommand(bool saveAs) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return;
  // The text tool's field becomes a label of the footprint, as a click
  // elsewhere would make it.
  if (editor->toolMode == kEditorTextMode)
    CommitFootprintTextEntry(editor);
  else if (editor->textEntry)
    CommitEditorTextEntry(editor);
  if (!saveAs) DeselectEditorText(editor);
  StoreFootprintViewState();
  SaveEditorToLibrary(saveAs);
  MarkLibraryListChanged();
}

// Must run before the shell uses any of these hooks. The small functions given here read
// gFootprintEditor at the time of the call, so they follow a change of editor and need no new
// installation.
void InstallEditorShellHooks() {
  gBoardShellHooks.newFootprintEditor = NewEditorHook;
  gBoardShellHooks.openFootprintEditor = OpenEditorHook;
  gBoardShellHooks.closeFootprintEditor = CloseEditorHook;
  gBoardShellHooks.saveFootprintEditor = SaveFootprintEditorCommand;
  gBoardShellHooks.editorLayerSets = EditorLayerSets;
  gBoardEditingHooks.editorTextList = EditorTextList;
  gBoardEditingHooks.editorTextMenuWindow = EditorTextMenuWindow;
  gBoardEditingHooks.undoEditorOperation = [] { UndoEditorOperation(kFootprintWindowKind); };
  gBoardShellHooks.editorScaleMenu = EditorScaleMenu;
  gBoardShellHooks.markFootprintEditorDirty = MarkFootprintEditorDirty;
  gBoardShellHooks.editorFromChannelLibrary = EditorFromChannelLibrary;
  gBoardEditingHooks.editorSnapGrid = EditorSnapGrid;
  gBoardShellHooks.footprintEditorMenuState = EditorMenuState;
  gBoardEditingHooks.editorSetLineWidth = EditorSetLineWidth;
  gBoardEditingHooks.editorCurrentLineWidth = EditorCurrentLineWidth;
  // Art > Assign Layer Attributes edits the layer types the footprint is
  // saved with (they map its layers onto a design's when it is placed).
  gBoardShellHooks.footprintLayerTypes = [] { return gFootprintEditor ? gFootprintEditor->layerTable : nullptr; };
  gBoardEditingHooks.editorDisplayTable = []() -> LayerDisplaySettings* {
    return gFootprintEditor ? &gFootprintEditor->displaySettings.layers : nullptr;
  };
}

bool EditorFromChannelLibrary() {
  const FootprintEditorRecord* editor = gFootprintEditor;
  LibraryChannel* channel = WorkingLibraryChannel();
  // An identity of 0 never matches, so a footprint that came from no library is not taken for one
  // of the channel's.
  return editor && channel && ChannelHasLibrary(channel) && editor->libraryIdentity != 0 &&
         editor->libraryIdentity == channel->header.creationTime;
}
