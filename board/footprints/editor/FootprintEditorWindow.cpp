/*
 * Runs the life of a footprint editor window, from its record and memory pool through its messages
 * to its disposal. Opening loads a library symbol, builds a record and window for it and copies
 * the elements and texts in, moved to the editor's datum; from then on the window procedure routes
 * events to the idle, key, click and drawing code. Creation tools shared with the board design
 * reach the editor through a table of callbacks and through gFootprintEditor, which must therefore
 * name the right record before they run. The count of editors, the window slots and that global
 * change together when an editor is made or disposed.
 */
#include "board/footprints/editor/FootprintEditorWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/picture/CopyPicture.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/TextEntry.h"
#include "board/editing/texts/PadTexts.h"
#include "board/editing/transform/Rotation.h"
#include "board/editing/window/ToolPalette.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/editor/EditorUndo.h"
#include "board/footprints/editor/FootprintEditorCommands.h"
#include "board/footprints/editor/FootprintEditorDrawing.h"
#include "board/footprints/editor/FootprintPalette.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace {

constexpr int32_t kEditorPoolPageSize = 8192;
constexpr int16_t kEditorTextSize = 90;
constexpr int16_t kStringPoolQuantum = 64;
constexpr int32_t kMarkArrayBytes = 16;  // 128 bits
constexpr const char* kSizeWarning =
    "This library footprint exceeds the recommended limit of 6000 elements. Please reduce its "
    "size.";
// The key (virtual-key code 28, Convert) that, held with Shift in the pointer
// tool, selects the degenerate elements: on keyboards without it, the space
// bar (Events.h).
constexpr int16_t kDegenerateSelectKey = kVKConvert;
constexpr uint32_t kFrameStepTicks = 5;

// Kind 28 keys and Shift-held, read from the keyboard.
bool ShiftHeld(const WindowMessage* message) { return (message && message->shiftDown) || IsKeyDown(kVKShift); }
bool ControlHeld(const WindowMessage* message) { return (message && message->controlDown) || IsKeyDown(kVKControl); }

// Gives null while the editor has no footprint yet, which is the normal state of a new one until
// something is created; callers must allow for it.
DesignObject* FootprintOf(const FootprintEditorRecord* editor) {
  if (!editor || !editor->footprintObject || !IsValidHandle(editor->footprintObject)) return nullptr;
  return HandleAs<DesignObject>(editor->footprintObject);
}

// Frees what the record owns and clears the fields, testing the handles and stores first, so it
// also serves a record whose stores were only partly made. The window, the strips and the pool are
// left to the caller.
void FreeEditorContents(FootprintEditorRecord* editor) {
  if (editor->stringPool) DisposeStringPool(editor->stringPool);
  editor->stringPool = 0;
  if (DesignObject* o = FootprintOf(editor)) {
    // The elements go first, since their handle is kept inside the object block freed next.
    if (o->elements && IsValidHandle(o->elements)) DisposeHandle(o->elements);
    DisposeHandle(editor->footprintObject);
  }
  editor->footprintObject = 0;
  FreeTextList(editor->textListHead);
  editor->textListHead = editor->textListTail = nullptr;
  // These pointers refer to records of the list just freed, so they are cleared along with it.
  editor->labelText = editor->nameText = editor->currentText = nullptr;
  for (Handle& h : editor->markArrays) {
    if (h && IsValidHandle(h)) DisposeHandle(h);
    h = 0;
  }
  ClearEditorUndo(editor);
  if (editor->currentTextStyle) DisposeTextStyle(editor->currentTextStyle);
  editor->currentTextStyle = nullptr;
  if (editor->textStyles) DisposeTextStyleList(editor->textStyles);
  editor->textStyles = nullptr;
}

// The tool settings every editor starts from: the defaults' view block.
void TakeToolDefaults(FootprintEditorRecord* editor) {
  const DefaultsRecord* d = gDesignDefaults;
  if (!d) return;
  editor->lineWidth = d->toolLineWidth;
  editor->snapToGridFlag = d->snapToGridFlag;
  editor->gridShown = d->gridShown;
  editor->rulersShown = d->rulersShown;
  editor->traceGridStep = d->trackGridStep;
  editor->gridStep = d->placeGridStep;
  editor->gridsLinked = d->usePlaceGrid;
  // The option bit repeats the snap flag, so the two have to be set together.
  BitPut(editor->optionBits, 10, editor->snapToGridFlag != 0);
}

// The record's starting values (the name and the entry's fields apart).
void InitEditorState(FootprintEditorRecord* editor) {
  // Stays set for a new footprint; opening one from a library entry clears it again.
  BitSet(editor->editorFlags, kEditorNameUnassignedBit);
  StoreLayerSet(editor->textLayerSet, LayerBit(1));
  editor->electricDevice = 1;
  if (gDesignDefaults) editor->rulerOrigin = gDesignDefaults->footprintDatum;
  editor->palettePage = kEditorFirstPalettePage;
  editor->paletteCell = 1;
  editor->currentLayer = 2;
  editor->zoomLevel = kNormalDesignScale;
  editor->zoomScale = kNormalDesignScale;
  editor->creationFirstElement = 1;
  editor->previousView.scale = kNormalDesignScale;
  if (gDesignDefaults) {
    editor->displaySettings.layers = gDesignDefaults->layerDisplay;
    editor->elementDrawStyle = gDesignDefaults->elementDrawStyle;
  }
  // Starting equal to the display mode keeps the first idle pass from taking this for a change of
  // colours and redrawing the whole window.
  editor->lastColourMode = editor->displaySettings.layers.displayMode;
  editor->displaySettings.framePhase = 0;
  std::memcpy(editor->displaySettings.framePattern, gFramePatterns[0], 8);
  for (Rect* r : {&editor->handleRects[0], &editor->handleRects[1], &editor->selectionBounds, &editor->bandBounds,
                  &editor->selectionFrame})
    *r = Rect{0, 0, 0, 0};
  TakeToolDefaults(editor);
}

// Makes all the stores even after one has failed and reports the total result. On false the caller
// frees the ones that were made with FreeEditorContents.
bool MakeEditorStores(FootprintEditorRecord* editor) {
  editor->stringPool = NewStringPool(editor->pool, kStringPoolQuantum);
  editor->textStyles = NewTextStyleList(editor->pool);
  editor->currentTextStyle = NewTextStyle(editor->pool, DefaultTextStyle());
  if (editor->currentTextStyle) SetTextStyleSize(editor->currentTextStyle, kEditorTextSize);
  editor->vectorTextFlag = gVectorTextDefault;
  bool ok = editor->stringPool && editor->textStyles && editor->currentTextStyle;
  for (Handle& h : editor->markArrays) {
    // The arrays must start zeroed, since a clear bit means a free pin number or an unmarked
    // element. Their 16 bytes give 128 bits, the limit the marking routines test against.
    h = NewHandleInZone(editor->pool, kMarkArrayBytes, true);
    ok = ok && h;
  }
  return ok;
}

void ClaimSlot(WindowRef window) {
  // Takes the lowest empty slot, by the same search that gave the untitled window its number, so
  // title and slot agree.
  for (int16_t i = 0; i < kMaxFootprintEditorSlots; ++i)
    if (!gFootprintEditorWindows[i]) {
      gFootprintEditorWindows[i] = window;
      return;
    }
}

void ReleaseSlot(WindowRef window) {
  // Clearing by comparison makes this harmless for a window that never claimed a slot.
  for (WindowRef& w : gFootprintEditorWindows)
    if (w == window) w = nullptr;
}

// The front-most editor window's record, none.
FootprintEditorRecord* FrontEditor(const FootprintEditorRecord* except) {
  // Hidden windows are included in the walk. The disposal code passes a record whose memory is
  // already gone as the exception, so that pointer may be compared but not followed.
  for (WindowRef w = FindWindowOfKind(nullptr, kFootprintWindowKind, kFindHiddenWindows); w;
       w = FindWindowOfKind(w, kFootprintWindowKind, kFindHiddenWindows)) {
    FootprintEditorRecord* e = GetFootprintEditorOfWindow(w);
    if (e && e != except && !e->closing) return e;
  }
  return nullptr;
}

// ---- The editor's share of the shared code --------------------------------------------------------

bool EditorTextOwner(int16_t windowKind, TextOwner* owner) {
  // Describes the current editor's texts to the shared text code. Head and tail are passed as
  // addresses, so that records added or removed there change the editor's own list.
  FootprintEditorRecord* editor = gFootprintEditor;
  if (windowKind != kFootprintWindowKind || !editor) return false;
  owner->head = &editor->textListHead;
  owner->tail = &editor->textListTail;
  owner->pool = editor->stringPool;
  owner->styles = editor->textStyles;
  owner->style = editor->currentTextStyle;
  owner->layerSet = editor->textLayerSet;
  owner->visibleLayers = editor->visibleLayers;
  // Without a footprint the element fields keep what the caller put in them.
  if (DesignObject* o = FootprintOf(editor)) {
    owner->elements = o->elements;
    owner->elementCount = o->elementCount;
  }
  owner->isDesign = false;
  return true;
}

bool TextOwnerOfEditor(int16_t windowKind, TextOwner* owner) {
  return windowKind == kFootprintWindowKind && EditorTextOwner(windowKind, owner);
}

// Fills in what a creation tool needs to know from the current editor. The ring, gap and window
// settings are the defaults' own, because the editor has no design to take them from.
bool EditorToolState(CreationToolState* state) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return false;
  state->elementKind = editor->toolElementKind;
  state->padShape = editor->paletteSubValue;
  state->layer = editor->currentLayer;
  state->gridStep = editor->gridStep;
  state->lineWidth = int16_t(editor->lineWidth);
  if (gDesignDefaults) {
    state->settings = gDesignDefaults->windowSettings;
    state->padGap = int16_t(gDesignDefaults->padGap);
    state->minimumRing = int16_t(gDesignDefaults->minimumAnnularRing);
  }
  state->pool = editor->stringPool;
  return true;
}

// Declared ahead because EditorBeginObject asks for the next number before the definition appears.
int16_t EditorNextPinIndex(bool take);

// Prepares the footprint for new parts and notes where they will begin, so that EditorFinishObject
// can tell them from the old ones. The caller gets the editor's own handle, not a copy.
bool EditorBeginObject(Handle* object) {
  FootprintEditorRecord* editor = gFootprintEditor;
  *object = 0;
  if (!editor) return false;
  if (!FootprintOf(editor)) {
    // This handle is not requested from the editor's pool, which is why FreeEditorContents
    // disposes it explicitly.
    Handle made = NewHandleClear(sizeof(DesignObject));
    if (!made) return false;
    DesignObject* o = HandleAs<DesignObject>(made);
    o->number = 1;
    o->datum = editor->rulerOrigin;
    o->bounds = Rect{0, 0, 0, 0};
    editor->footprintObject = made;
    // A footprint begun from nothing numbers its pads from 1, whatever the
    // pads of a design's part or another footprint left the running number
    // at; within the footprint the numbering carries on.
    gPadNumberCounter = 0;
    gPadNumberPrefix[0] = 0;
  }
  DesignObject* o = FootprintOf(editor);
  // With 8 elements present the new ones begin at 9; the index is 1-based, so an empty footprint
  // gives 1.
  editor->creationFirstElement = int16_t(o->elementCount + 1);
  // The number is only looked up here, not taken; its bit is set when it is used.
  gFirstNewElement = EditorNextPinIndex(false);
  // Null when there are no texts yet, which EditorFinishObject reads as every text in the list
  // being new.
  gLastTextBefore = editor->textListTail;
  *object = editor->footprintObject;
  return true;
}

// The end of a creation in the editor: what it added is left unselected, or
// turned by the channel's rotation about its first point; the footprint's
// bounds take in every element and text.
void EditorFinishObject(Handle object, StringPool, bool draw) {
  FootprintEditorRecord* editor = gFootprintEditor;
  // A handle that is not the current editor's footprint belongs to something else and is left
  // alone.
  if (!editor || object != editor->footprintObject) return;
  if (!FootprintOf(editor)) return;
  int16_t count = 0;
  DesignElement* e = EditorElements(editor, &count);
  const int16_t first = std::max<int16_t>(editor->creationFirstElement, 1);
  // Nothing was added, so the bounds, the marks and the modified bit stay as they are.
  if (count < first) return;
  LibraryChannel* channel = WorkingLibraryChannel();
  // Rotation 1 means unturned, which is also assumed when there is no working channel; values from
  // 2 up take the turning branch.
  const int16_t rotation = channel ? channel->placementRotation : 1;
  Rect added{0, 0, 0, 0};
  if (rotation >= 2) {
    // Copied by value, because the first pass of the loop moves this very point and the later
    // elements still need the original.
    const Point centre = e[first - 1].point;
    for (int16_t i = first; i <= count; ++i) {
      // The area takes in the bounds both before and after the turn, so that the old place is
      // redrawn as well as the new one.
      AddToArea(&added, e[i - 1].bounds);
      // The steps turn about the origin: about the centre from there.
      e[i - 1].point.h = int16_t(e[i - 1].point.h - centre.h);
      e[i - 1].point.v = int16_t(e[i - 1].point.v - centre.v);
      OffsetRect(&e[i - 1].bounds, int16_t(-centre.h), int16_t(-centre.v));
      RotateElement(&e[i - 1], rotation, Point{0, 0}, 0.0);
      e[i - 1].point.h = int16_t(e[i - 1].point.h + centre.h);
      e[i - 1].point.v = int16_t(e[i - 1].point.v + centre.v);
      OffsetRect(&e[i - 1].bounds, centre.h, centre.v);
      AddToArea(&added, e[i - 1].bounds);
    }
    // The texts of this creation are those after the remembered tail, or the whole list if it was
    // empty then.
    TextRecord* t = gLastTextBefore ? gLastTextBefore->next : editor->textListHead;
    for (; t; t = t->next) {
      AddToArea(&added, t->stored.bounds);
      OffsetRect(&t->stored.bounds, int16_t(-centre.h), int16_t(-centre.v));
      RotateTextRecord(t, rotation, Point{0, 0}, 0.0);
      OffsetRect(&t->stored.bounds, centre.h, centre.v);
      AddToArea(&added, t->stored.bounds);
    }
  } else {
    for (int16_t i = first; i <= count; ++i) {
      // Bit 0 is the selected flag, cleared so that the new elements do not join the selection.
      BitClr(e[i - 1].flags, 0);
      AddToArea(&added, e[i - 1].bounds);
    }
  }
  // The footprint's bounds are rebuilt from nothing instead of being widened; AddToArea passes
  // over empty rectangles, so the zero start does not pull them to the origin.
  Rect all{0, 0, 0, 0};
  for (int16_t i = 0; i < count; ++i) AddToArea(&all, e[i].bounds);
  if (rotation >= 2)
    for (TextRecord* t = editor->textListHead; t; t = t->next) AddToArea(&all, t->stored.bounds);
  FootprintOf(editor)->bounds = all;
  // The numbers used by the new pads are marked here, so that the next search does not hand them
  // out again.
  MarkFootprintElementsUsed();
  MarkFootprintElementsAll();
  SetEditorModified(editor, true);
  if (draw && editor->window) InvalidateEditorArea(editor, added);
}

// Finds the lowest pin number not in use, where bit n stands for number n + 1. With numbers 1, 2
// and 4 marked, bit 2 is the first clear one and the answer is 3.
int16_t EditorNextPinIndex(bool take) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor || !editor->markArrays[2]) return 1;
  const auto* bits = HandleAs<uint8_t>(editor->markArrays[2]);
  for (int32_t n = 0; n < kMarkArrayBytes * 8; ++n)
    if (!BitTst(bits, n)) {
      if (take) BitSet(HandleAs<uint8_t>(editor->markArrays[2]), n);
      return int16_t(n + 1);
    }
  // With all 128 bits set the answer is 129, which has no bit and so cannot be marked as taken.
  return int16_t(kMarkArrayBytes * 8 + 1);
}

// The design's styles are interned by font, size and face.
TextStyle* EditorStyleLike(FootprintEditorRecord* editor, TextStyle* style) {
  // Finds or adds the equivalent style in the editor's own list, since the given one may belong to
  // a symbol that is freed soon. Any failure falls back on the current style.
  if (!style || !editor->textStyles) return editor->currentTextStyle;
  TextStyle scratch{};
  CopyTextStyleParts(style, &scratch, 1 | 2 | 4);
  TextStyle* found = InternTextStyle(&scratch, editor->textStyles);
  return found ? found : editor->currentTextStyle;
}

// The design window's palette opens the editor on the channel's footprint,
// or on a new empty one when the channel's library shows none (a new
// library has none to show): the channel goes into library mode (File > New,
// Open, Close and Save As then act on the library).
void OpenForPlacementHook() {
  LibraryChannel* shown = WorkingLibraryChannel();
  const bool empty = ChannelHasLibrary(shown) && !shown->selectedEntry;
  // If no editor could be opened the channel's mode is left unchanged.
  if (!(empty ? NewFootprintEditorRecord(nullptr) : OpenFootprintEditorForPlacement())) return;
  if (LibraryChannel* channel = WorkingLibraryChannel()) {
    channel->editingLibrary = 1;
    SaveLibraryChannelBuffer();
  }
}

// The size warning: shown while the footprint is over the limit, at most
// once every kFootprintSizeWarningInterval ticks; the footprint is kept.
void CheckFootprintSize(FootprintEditorRecord* editor) {
  // The limit itself is still accepted: 6000 elements give no warning, 6001 do.
  const DesignObject* o = FootprintOf(editor);
  if (!o || o->elementCount <= kFootprintElementWarningLimit) return;
  const uint32_t now = TickCount();
  // The signed difference keeps working when the tick counter wraps. With the next warning due at
  // 0xFFFFFFF0 and the counter at 5, the difference is 21 and the warning is shown, where a plain
  // comparison would hold it back.
  if (int32_t(now - gNextSizeWarningTick) < 0) return;
  ShowErrorAlert(kSizeWarning);
  // Counted from the time read before the alert, so the minutes it stays open are part of the
  // interval.
  gNextSizeWarningTick = now + kFootprintSizeWarningInterval;
}

// The double click the click tools left for the idle pass: on empty space
// the footprint labels (no current text) or the current text's own dialog;
// on a pad, its pin-number text is checked. Each marks the editor modified
// only when its dialog changed something: one cancelled asks nothing to be saved.
void RunEditorDoubleClick(FootprintEditorRecord* editor) {
  // Cleared before anything else, so that one double click is acted on once, even on the paths
  // that return early.
  gEditorDoubleClickPending = 0;
  uint8_t layers[4] = {0, 0, 0, 0};
  // The search is confined to the current layer, so an element on another layer counts as empty
  // space here.
  StoreLayerSet(layers, LayerBit(editor->currentLayer));
  const uint8_t found = FindEditorElementAt(editor, layers, gEditorDoubleClickPoint);
  if (!FootprintOf(editor)) return;
  if (!found) {
    TextRecord* text = editor->currentText;
    if (!text) {
      EditFootprintText(editor);
      return;
    }
    if (EditTextString(text, editor->stringPool)) {
      SetEditorModified(editor, true);
      StoreLayerSet(editor->textLayerSet, LoadLayerSet(editor->textLayerSet) | LayerBit(text->stored.layer));
      InvalidateEditorArea(editor, text->stored.bounds);
    }
    return;
  }
  int16_t count = 0;
  const DesignElement* e = EditorElements(editor, &count);
  const int16_t index = editor->currentElement;
  // The index is 1-based and is checked against the count before use; kinds that are not layered
  // have no pin-number text to check.
  if (index >= 1 && index <= count && IsElementLayered(e[index - 1].kind) &&
      RepairPinNumberText(editor->footprintObject, index, kFootprintWindowKind))
    SetEditorModified(editor, true);
}

}  // namespace

// The shared creation code calls the editor through this table. The entries are matched by
// position: tool state, begin, finish, next pin number.
const EditorCreation kFootprintEditorCreation = {EditorToolState, EditorBeginObject, EditorFinishObject,
                                                 EditorNextPinIndex};

// ---- Creation ------------------------------------------------------------------------------------

int16_t FirstFreeEditorSlot() {
  // The limit is a setting, so it is clamped to the size of the slot array before it bounds the
  // loop.
  const int16_t slots = std::clamp<int16_t>(gFootprintEditorLimit, 0, kMaxFootprintEditorSlots);
  for (int16_t i = 0; i < slots; ++i)
    if (!gFootprintEditorWindows[i]) return int16_t(i + 1);
  return 0;
}

// Builds the document window with its two child panes, or nothing at all: a failed child takes the
// whole window with it, and the two results stay null.
WindowRef NewLibraryEditorWindow(Zone, FootprintEditorRecord* editor, std::string_view title, WindowRef* palette,
                                 WindowRef* statusBar) {
  *palette = *statusBar = nullptr;
  Rect r = kFootprintEditorInitialRect;
  WindowRef w = NewDocumentWindow(&r, title, true, kFootprintWindowKind, kDesignWindowStyle, FootprintEditorProc,
                                  editor, kFootprintWindowIconId);
  if (!w) return nullptr;
  // The inset keeps the content clear of the palette on the left and the bar along the top.
  SetWindowDrawingInset(w, kDesignDrawingInsetLeft, kDesignDrawingInsetTop);
  Rect extent{0, 0, kFootprintEditorExtent, kFootprintEditorExtent};
  SetWindowExtent(w, &extent);
  // The order is top, left, bottom, right: columns 1 to 49 give the palette its width of 48, over
  // the full height.
  Rect paletteBounds{1, 1, int16_t(kFootprintEditorExtent + 1), kFootprintPaletteWidth + 1};
  WindowRef p = NewChildWindow(w, &paletteBounds, 0, FootprintPaletteProc, editor);
  // Starting at column 50, the bar lies to the right of the palette; rows 1 to 36 give it a height
  // of 35.
  Rect statusBounds{1, kFootprintStatusBarTop + 1, kFootprintStatusBarHeight + 1, int16_t(kFootprintEditorExtent + 1)};
  WindowRef s = p ? NewChildWindow(w, &statusBounds, 0, FootprintInfoPaletteProc, editor) : nullptr;
  if (!p || !s) {
    // Only the parent is disposed here; the record and its pool remain the caller's to free.
    DisposeWindow(w);
    return nullptr;
  }
  BringToFront(p);
  BringToFront(s);
  SetWindowEdgeBars(w, kDesignEdgeBarSize, kDesignEdgeBarSize);
  *palette = p;
  *statusBar = s;
  return w;
}

// Sets the name, the class and the view from the channel's selected entry, or from the defaults
// when none is selected.
void InitFootprintEditorView(FootprintEditorRecord* editor) {
  LibraryChannel* channel = WorkingLibraryChannel();
  const PlbEntry* entry = channel ? channel->selectedEntry : nullptr;
  if (entry) {
    const StoredPlbEntry& s = entry->stored;
    std::memcpy(editor->footprintName, s.name, sizeof s.name);
    // The stored length byte is limited after the copy, so a damaged entry cannot claim a name
    // longer than is allowed.
    editor->footprintName[0] = std::min<uint8_t>(s.name[0], kMaxEntryNameLength);
    editor->classId = s.classId;
    editor->formatVersion = int16_t(channel->header.version);
    std::memcpy(editor->layerSet, s.layerSet, 4);
    editor->storedViewWords[0] = s.storedViewWords[0];
    editor->storedViewWords[1] = s.storedViewWords[1];
    editor->windowFrame = s.windowFrame;
    std::memcpy(editor->visibleLayers, s.visibleLayers, 4);
    std::memcpy(editor->visibleLayerWords.longWord, s.visibleLayerLong, 4);
    editor->visibleLayerWords.word = s.visibleLayerWord;
    for (int i = 0; i < 32; ++i)
      if (s.layerTable[i] != 0) editor->layerTable[i] = s.layerTable[i];
  } else {
    editor->footprintName[0] = 0;
    editor->classId = 0;
    editor->formatVersion = kNewFootprintVersion;
    StoreLayerSet(editor->layerSet, 0xFFFFFFFFu);
    editor->storedViewWords[0] = editor->storedViewWords[1] = 0;
    if (const DefaultsRecord* d = gDesignDefaults) {
      editor->windowFrame = d->footprintEditorFrame;
      std::memcpy(editor->visibleLayers, d->viewLayers, 4);
      std::memcpy(editor->visibleLayerWords.longWord, d->viewLayers2, 4);
      editor->visibleLayerWords.word = d->viewWord;
      std::memcpy(editor->layerTable, d->layerAttributes, sizeof editor->layerTable);
    }
  }
  // No layer visible at all (the factory defaults, or an entry stored
  // without its view) would show nothing and let nothing be picked: every
  // layer is shown instead.
  if (LoadLayerSet(editor->visibleLayers) == 0) StoreLayerSet(editor->visibleLayers, 0xFFFFFFFFu);
  // The zoom always starts at normal scale with the origin at the corner, whichever branch
  // supplied the rest of the view.
  editor->zoomLevel = editor->zoomScale = kNormalDesignScale;
  editor->viewOrigin = Point{0, 0};
  TakeToolDefaults(editor);
}

// Makes an editor with no elements or texts, whose title and name come from the given name if
// there is one. Null is returned for the internal channel, at the limit of open editors, or when
// memory or the window fails; nothing is counted or claimed until all of that has succeeded.
FootprintEditorRecord* NewFootprintEditorRecord(const unsigned char* name) {
  if (gLibraryChannelIndex == kChannelInternal) return nullptr;
  if (gFootprintEditorCount >= gFootprintEditorLimit) return nullptr;
  const int16_t slot = FirstFreeEditorSlot();
  if (slot == 0) return nullptr;
  Zone pool = NewZonePool(kEditorPoolPageSize);
  if (!pool) return nullptr;
  auto* editor =
      reinterpret_cast<FootprintEditorRecord*>(NewPtrInZone(pool, Size(sizeof(FootprintEditorRecord)), true));
  if (!editor) {
    MemPoolFree(pool);
    return nullptr;
  }
  editor->pool = pool;
  // The record has to be filled in before the window exists, because the created message already
  // uses its display settings for the background.
  InitEditorState(editor);
  InitFootprintEditorView(editor);
  std::string title = name && name[0] ? PStrToString(name) : std::string();
  if (title.empty()) title = "New Symbol " + std::to_string(slot);
  WindowRef palette = nullptr, status = nullptr;
  WindowRef window = NewLibraryEditorWindow(pool, editor, title, &palette, &status);
  if (!window || !MakeEditorStores(editor)) {
    // The window goes first, as its procedure reads the record; the record lies in the pool, so
    // the pool goes last.
    if (window) DisposeWindow(window);
    FreeEditorContents(editor);
    MemPoolFree(pool);
    return nullptr;
  }
  ++gFootprintEditorCount;
  editor->window = window;
  editor->toolPaletteWindow = palette;
  editor->statusBarWindow = status;
  if (name && name[0]) {
    // The field has 64 bytes including the length byte, so at most 63 characters fit.
    const uint8_t n = std::min<uint8_t>(name[0], 63);
    std::memcpy(editor->footprintName + 1, name + 1, n);
    editor->footprintName[0] = n;
  }
  if (LibraryChannel* channel = WorkingLibraryChannel()) editor->libraryChannelId = channel->channelIdentity;
  ClaimSlot(window);
  Rect frame = editor->windowFrame;
  // An empty stored frame, or one that cannot be fitted to the desktop, leaves the window at its
  // initial place.
  if (frame.right - frame.left > 0 && frame.bottom - frame.top > 0 && FitRectToDesktop(&frame))
    SetWindowBounds(window, &frame);
  // Made current at once and not left to the activate message, since the code that fills the
  // editor acts on the global.
  gFootprintEditor = editor;
  SetWindowScale(window, editor->zoomLevel, editor->zoomLevel);
  ScrollWindowTo(window, editor->viewOrigin.h, editor->viewOrigin.v);
  return editor;
}

// Copies a loaded symbol into an empty editor, shifted from its own origin to the datum. On false
// the texts copied so far stay in the record, and the caller disposes the whole editor.
bool PlaceFootprintInEditor(FootprintEditorRecord* editor, const LoadedSymbol& symbol) {
  const Point p = editor->rulerOrigin;
  if (symbol.elements && symbol.elementCount > 0) {
    // The count is held to what the handle really contains, so a wrong count in the symbol cannot
    // make the copy read past its end.
    const int32_t count = std::min<int32_t>(symbol.elementCount, GetHandleSize(symbol.elements) / kElementSize);
    Handle copy = NewHandle(count * kElementSize);
    Handle object = copy ? NewHandleClear(sizeof(DesignObject)) : 0;
    if (!object) {
      // Both blocks are made before the editor is touched, so failing here leaves it without a
      // half-made footprint.
      if (copy) DisposeHandle(copy);
      return false;
    }
    std::memcpy(HandleData(copy), HandleData(symbol.elements), size_t(count) * kElementSize);
    DesignElement* e = HandleAs<DesignElement>(copy);
    Rect bounds{0, 0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
      // With the datum at h 1000, an element stored at h -25 comes to lie at 975.
      e[i].point.h = int16_t(e[i].point.h + p.h);
      e[i].point.v = int16_t(e[i].point.v + p.v);
      OffsetRect(&e[i].bounds, p.h, p.v);
      // Connections belong to a board design; in the editor the elements start without any.
      e[i].net = e[i].tie = 0;
      BitClr(e[i].flags, 0);
      AddToArea(&bounds, e[i].bounds);
    }
    DesignObject* o = HandleAs<DesignObject>(object);
    o->number = 1;
    std::memcpy(o->flags, symbol.objectFlags, 2);
    o->classId = int16_t(symbol.classId);
    o->datum = p;
    o->bounds = bounds;
    // The object now owns the copy, and FreeEditorContents disposes it through the object.
    o->elements = copy;
    o->elementCount = int16_t(count);
    editor->footprintObject = object;
  }
  // Remembers the editor's style for each style of the symbol, so that texts sharing one are
  // looked up only the first time.
  std::unordered_map<TextStyle*, TextStyle*> styles;
  for (const TextRecord* from = symbol.textHead; from; from = from->next) {
    Str255 string;
    // The string goes out of the symbol's pool and into the editor's below, because the symbol's
    // pool does not outlive the opening.
    GetTextString(from, symbol.stringPool, string);
    TextRecord* t = NewTextRecord(&editor->textListHead, &editor->textListTail);
    if (!t) return false;
    // The new record's link is kept aside and put back, so that copying the stored part leaves the
    // list intact.
    TextRecord* next = t->next;
    t->stored = from->stored;
    t->next = next;
    InternTextString(string, t, editor->stringPool);
    auto found = styles.find(from->style);
    if (found == styles.end()) found = styles.emplace(from->style, EditorStyleLike(editor, from->style)).first;
    t->style = found->second;
    OffsetRect(&t->stored.bounds, p.h, p.v);
    SetTextFlag(t, kTextSelected, false);
    SetTextFlag(t, kTextSelected2, false);
  }
  return true;
}

// Opens the channel's selected entry, or brings its window forward if it is being edited already.
// Null means that nothing was opened.
FootprintEditorRecord* OpenFootprintEditorForPlacement() {
  if (gLibraryChannelIndex == kChannelInternal) return nullptr;
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel || !channel->selectedEntry) return nullptr;
  PlbEntry* entry = channel->selectedEntry;
  for (WindowRef w = FindWindowOfKind(nullptr, kFootprintWindowKind, kFindHiddenWindows); w;
       w = FindWindowOfKind(w, kFootprintWindowKind, kFindHiddenWindows)) {
    FootprintEditorRecord* e = GetFootprintEditorOfWindow(w);
    // Compared by entry, not by name, so two entries with the same name can be open side by side.
    if (e && e->libraryEntry == entry) {
      SelectWindow(w);
      gFootprintEditor = e;
      return e;
    }
  }
  // Tested after the search, so that an entry already open can still be brought forward when the
  // limit is reached.
  if (gFootprintEditorCount >= gFootprintEditorLimit) return nullptr;
  if (channel->placementRotation != 1 && !ConfirmAlert("Do you want the device rotated as specified?", "YES", "NO")) {
    // Declining resets the rotation and opens nothing; the next request finds it at 1 and does not
    // ask again.
    channel->placementRotation = 1;
    SaveLibraryChannelBuffer();
    MarkLibraryListChanged();
    return nullptr;
  }
  LoadedSymbol symbol{};
  bool loaded = false;
  // The load runs inside a failure frame, so an error raised deep in it comes back here as a code.
  // Loaded stays false then, and whatever part was read is freed.
  int32_t code = ArmFailureFrame([&] { loaded = LoadLibrarySymbol(entry, &symbol); });
  if (code || !loaded) {
    FreeLoadedSymbol(&symbol, true);
    return nullptr;
  }
  FootprintEditorRecord* editor = NewFootprintEditorRecord(symbol.name);
  if (!editor) {
    FreeLoadedSymbol(&symbol, true);
    return nullptr;
  }
  const bool placed = PlaceFootprintInEditor(editor, symbol);
  // Everything needed has been copied by now, so the symbol is freed on success and failure alike.
  FreeLoadedSymbol(&symbol, true);
  if (!placed) {
    ShowErrorAlert("There is not enough memory to open the footprint in the editor.");
    // Disposing gives back the count and the slot as well, which freeing the pool alone would not
    // do.
    DisposeFootprintEditor(editor);
    return nullptr;
  }
  BitClr(editor->editorFlags, kEditorNameUnassignedBit);
  // This link is what the search above recognises an open entry by.
  editor->libraryEntry = entry;
  editor->libraryIdentity = channel->header.creationTime;
  if (DesignObject* o = FootprintOf(editor)) {
    uint32_t set = 0;
    int16_t count = 0;
    const DesignElement* e = EditorElements(editor, &count);
    // The footprint's layers are collected from its elements: elements on layers 1 and 3 set bits
    // 0 and 2, a value of 5.
    for (int16_t i = 0; i < count; ++i) set |= LayerBit(e[i].layer);
    StoreLayerSet(o->layers, set);
    // The marking routines work on gFootprintEditor, which NewFootprintEditorRecord has just set
    // to this editor.
    MarkFootprintElementsUsed();
    MarkFootprintElementsAll();
  }
  RebuildEditorTextLayerSet();
  return editor;
}

// ---- Disposal ------------------------------------------------------------------------------------

void DisposeFootprintEditor(FootprintEditorRecord* editor) {
  if (!editor) return;
  // An open entry field is committed while the texts and the string pool it writes to still exist.
  if (editor->textEntry) CommitEditorTextEntry(editor);
  // Set before the contents go, so that an update arriving during the disposal draws nothing.
  editor->closing = 1;
  // Both are copied out, because the record itself disappears with its pool.
  WindowRef window = editor->window;
  Zone pool = editor->pool;
  FreeEditorContents(editor);
  // Every editor gives back its count and its slot, whichever was current.
  if (gFootprintEditorCount > 0) --gFootprintEditorCount;
  ReleaseSlot(window);
  // Noted before the pool is freed; afterwards another editor is made current only if this one
  // was.
  const bool wasCurrent = gFootprintEditor == editor;
  DisposeFootprintEditorStrips(editor);
  // The window is disposed before the pool, since its procedure may still be called and finds the
  // record through the window.
  if (window && IsValidWindow(window)) DisposeWindow(window);
  MemPoolFree(pool);
  if (wasCurrent) gFootprintEditor = FrontEditor(editor);
}

// ---- Footprint bookkeeping -------------------------------------------------------------------------

DesignElement* EditorElements(const FootprintEditorRecord* editor, int16_t* count) {
  *count = 0;
  DesignObject* o = FootprintOf(editor);
  if (!o || !o->elements || !IsValidHandle(o->elements)) return nullptr;
  *count = int16_t(std::clamp<int32_t>(o->elementCount, 0, GetHandleSize(o->elements) / kElementSize));
  return HandleAs<DesignElement>(o->elements);
}

// Marks the pin numbers the footprint uses. Bits are added but not cleared, so a number stays
// taken here after its pad has gone. Numbers outside 1 to 128 have no bit and are passed over.
void MarkFootprintElementsUsed() {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor || !editor->markArrays[2]) return;
  int16_t count = 0;
  const DesignElement* e = EditorElements(editor, &count);
  auto* bits = HandleAs<uint8_t>(editor->markArrays[2]);
  for (int16_t i = 0; i < count; ++i)
    if (IsElementLayered(e[i].kind) && e[i].pinIndex > 0 && e[i].pinIndex <= kMarkArrayBytes * 8)
      BitSet(bits, e[i].pinIndex - 1);
}

// Marks every element by its position; those past the first 128 have no bit.
void MarkFootprintElementsAll() {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor || !editor->markArrays[1]) return;
  int16_t count = 0;
  EditorElements(editor, &count);
  auto* bits = HandleAs<uint8_t>(editor->markArrays[1]);
  for (int16_t i = 0; i < count && i < kMarkArrayBytes * 8; ++i) BitSet(bits, i);
}

// ---- Messages ------------------------------------------------------------------------------------

int16_t EditorContentCursor(const FootprintEditorRecord* editor, bool controlHeld) {
  if (editor->zoomToolActive) {
    // The limits depend on the Control key. At level 2 the held key gives 203 and the plain tool
    // 200; at level 100 it is the other way about, 201 with the key and 203 without.
    if (controlHeld) return editor->zoomLevel < 3 || editor->zoomLevel > 100 ? 203 : 201;
    return editor->zoomLevel < 2 || editor->zoomLevel > 99 ? 203 : 200;
  }
  switch (editor->toolMode) {
    case kEditorCrossMode:
      return 2;
    case kEditorDragSizedMode:
    case kEditorDrawMode:
      // The kinds from the horizontal edge connector to the pad array are a contiguous range with
      // a cursor of their own.
      return editor->toolElementKind >= kEdgeConnectorHKind && editor->toolElementKind <= kPadArrayKind ? 1027 : 2;
    default:
      return 0;
  }
}

int16_t EditorToolCursor(const FootprintEditorRecord* editor) {
  // The design window's cursors, but for the zoom tool's own.
  return editor->zoomToolActive ? 203 : ToolCursorId(editor->toolMode);
}

void SetEditorToolCursor(FootprintEditorRecord* editor) {
  if (editor) SetCursorByID(EditorToolCursor(editor));
}

// One pass of background work. It runs whether or not the pointer is over the content; only the
// coordinates and the cursor depend on that.
void FootprintEditorIdle(FootprintEditorRecord* editor, const WindowMessage* message) {
  WindowRef window = editor->window;
  Point mouse{0, 0};
  // The pane and port are set before the mouse is read, because GetMouse answers in the
  // coordinates of the current port.
  SetWindowPane(window, kMainPane);
  SetPortWindowPort(window);
  GetMouse(&mouse);
  if (editor->toolMode == kEditorTextMode && editor->textEntry) TextEntryIdle(editor->textEntry);
  if (editor->locatorFlash) FlashLocatorCross(editor->rulerOrigin, editor->zoomScale);
  UpdateElementInfo(editor);
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  const bool inContent = PtInRect(mouse, &visible);
  if (inContent) ShowCursorCoordinates(mouse, 1, 0, kFootprintWindowKind);
  FlashEditorSelection(editor);
  StepEditorFrame(editor);
  if (editor->toolMode == kEditorNameMode || editor->toolMode == kEditorLabelMode) {
    AssignFootprintName(editor, message, editor->stringPool, editor->toolMode == kEditorNameMode ? 0 : 1);
  } else {
    // Any other tool ends the special text left current by the name or label tool; with none
    // current the call does nothing.
    DeselectEditorText(editor);
  }
  CheckFootprintSize(editor);
  if (gEditorDoubleClickPending) RunEditorDoubleClick(editor);
  if (gFootprintCheckRequested) {
    // Cleared before the check runs, so that a single request leads to a single check.
    gFootprintCheckRequested = 0;
    VerifyFootprint(editor);
  }
  // Any number handed out marks the texts as worth packing, but the packing itself waits until the
  // counter exceeds 7501.
  if (editor->textSerialCounter != 0) {
    BitSet(editor->editorFlags, kEditorTextsNeedPackingBit);
    if (editor->textSerialCounter > kEditorTextPackThreshold) OptimizeTextRecords(kFootprintWindowKind);
  }
  if (editor->statusBarStrip && editor->statusBarWindow) {
    // The bar draws in its own port, so the window's is restored for the steps that follow.
    SetPortWindowPort(editor->statusBarWindow);
    FootprintInfoPaletteProc(editor->statusBarWindow, message);
    SetPortWindowPort(window);
  }
  // Comparing with the mode last seen catches a change made anywhere and redraws the window once
  // for it.
  if (editor->lastColourMode != editor->displaySettings.layers.displayMode) {
    InvalidateWholeEditor(editor);
    editor->lastColourMode = editor->displaySettings.layers.displayMode;
  }
  if (inContent) SetCursorByID(EditorContentCursor(editor, ControlHeld(nullptr)));
}

// An open text field takes keys before the selection does, so Backspace edits the text there and
// deletes elements only when no field is open.
void FootprintEditorKey(FootprintEditorRecord* editor, const WindowMessage* message) {
  const int16_t key = message->key;
  StoreLayerSet(editor->textLayerSet, LoadLayerSet(editor->textLayerSet) | LayerBit(editor->currentLayer));
  if (key == kEscapeKey) return;
  if (key == kShiftTabKey) {
    ToggleRelativeReadout();
    return;
  }
  if (editor->textEntry) {
    // Return is swallowed, so it neither enters a line break nor marks the editor modified.
    if (key == kReturnKey) return;
    // The field applies its style and grows with what is typed.
    TextEntryKey(editor->textEntry, key);
    SetEditorModified(editor, true);
    return;
  }
  if (key == kBackspaceKey || key == kClearKey || key == kDeleteKey) {
    DeleteEditorSelection(editor);
    return;
  }
  // Nudging and the degenerate selection belong to the pointer tool alone.
  if (editor->toolMode != kEditorSelectMode) return;
  Point step{0, 0};
  switch (key) {
    case kUpArrowKey:
      // The step is the opposite of the wanted move, because it is recorded as a move to be taken
      // back: v grows downwards, so undoing +1 shifts the selection up.
      step.v = 1;
      break;
    case kDownArrowKey:
      step.v = -1;
      break;
    case kRightArrowKey:
      step.h = -1;
      break;
    case kLeftArrowKey:
      step.h = 1;
      break;
    default:
      break;
  }
  if (step.h != 0 || step.v != 0) {
    const bool shift = ShiftHeld(message), control = ControlHeld(message);
    int16_t factor = 1;
    if (shift && !control) factor = 10;
    // The plain step is 1, with Shift 10, with Shift and Control the grid step; Control alone
    // changes nothing. With a grid of 25, Shift, Control and Left record h 25 and move the
    // selection 25 to the left.
    if (shift && control) factor = int16_t(editor->gridStep & 0xFFFF);
    step.h = int16_t(step.h * factor);
    step.v = int16_t(step.v * factor);
    UndoParameters p{};
    p.point = step;
    // The nudge is carried out by recording its reverse and undoing it, so the moving itself is
    // left to the undo routine. This replaces whatever the one-level undo held.
    RecordEditorUndo(editor, kUndoMove, p);
    UndoEditorOperation(kFootprintWindowKind);
    SetEditorModified(editor, true);
    return;
  }
  if (ShiftHeld(message) && IsKeyDown(kDegenerateSelectKey)) MarkDegenerateElements(editor);
}

uint8_t FootprintEditorProc(WindowRef window, const WindowMessage* message) {
  if (!message) return 0;
  FootprintEditorRecord* editor = GetFootprintEditorOfWindow(window);
  // Messages that come before the window refers to its record have nothing to act on.
  if (!editor) return 0;
  switch (message->kind) {
    case kCloseBoxMessage:
      // If the editor is still there after the attempt to save, the close that the system has
      // begun must be called off.
      if (!CloseFootprintEditor(editor)) CancelWindowClose();
      return 1;
    case kCreatedMessage:
      // Stored here already, since this message can arrive before NewFootprintEditorRecord gets
      // the window back.
      editor->window = window;
      SetEditorBackground(editor);
      return 0;
    case kIdleMessage:
      FootprintEditorIdle(editor, message);
      return 1;
    case kActivateMessage:
      if (!message->activating) {
        // Losing activation commits the open text, but gFootprintEditor stays, so that commands
        // keep a target until another editor is activated.
        if (editor->textEntry) CommitEditorTextEntry(editor);
      } else {
        gFootprintEditor = editor;
        if (editor->textEntry) TextEntryActivate(editor->textEntry, true);
      }
      return 0;
    case kFrameChangedMessage: {
      Rect frame;
      GetWindowBounds(window, &frame);
      if (!EqualRect(&frame, &editor->windowFrame)) editor->windowFrame = frame;
      return 0;
    }
    case kUpdateMessage: {
      // The background goes in before the default procedure and the editor's own drawing comes
      // after it, on top.
      if (message->pane == kMainPane) SetEditorBackground(editor);
      const uint8_t result = DefaultWindowProc(window, message);
      if (!editor->closing) DrawEditorPane(editor, message->pane);
      return result;
    }
    case kMouseDownMessage:
    case kDoubleClickMessage:
      FootprintEditorClick(editor, message);
      return 1;
    case kKeyMessage:
      FootprintEditorKey(editor, message);
      return 1;
    default:
      return 0;
  }
}

// Answers whether the window has really gone. Saving may dispose the editor, so the window is read
// beforehand and the record is not touched afterwards.
bool CloseFootprintEditor(FootprintEditorRecord* editor) {
  WindowRef window = editor->window;
  SaveFootprintEditor(editor);
  return !IsValidWindow(window);
}

// ---- Deleting ------------------------------------------------------------------------------------

void DeleteEditorSelection(FootprintEditorRecord* editor) {
  // A cut into the spare scrap, freed at once: the clipboard keeps what it holds.
  FootprintEditorRecord* const current = gFootprintEditor;
  // The shared deletion is told only a window kind and finds the editor through the global, so
  // this one is put there for the call and the former one restored after it.
  gFootprintEditor = editor;
  DeleteBoardSelection(kFootprintWindowKind, true);
  gFootprintEditor = current;
  HideElementInfo(editor);
  SetEditorModified(editor, true);
}

// ---- Installation --------------------------------------------------------------------------------

void InstallFootprintEditorWindow() {
  InstallEditorScrap();
  // Copy > To External and Shift+Cut put the footprint's picture on the clipboard.
  gBoardEditingHooks.footprintPictureSelection = [](Rect* bounds) {
    if (!gFootprintEditor) return false;
    *bounds = gFootprintEditor->selectionBounds;
    return true;
  };
  gBoardEditingHooks.drawFootprintPicture = [] {
    if (gFootprintEditor) DrawFootprintToPicture(gFootprintEditor);
  };
  // The entry is tried for other window kinds too, and TextOwnerOfEditor declines those.
  gTextOwners.PutInFront("footprint editor", TextOwnerOfEditor);
  gBoardEditingHooks.openFootprintEditorForPlacement = OpenForPlacementHook;
  // The stamp starts at the present tick, so the first footprint found too large is warned about
  // without delay.
  gNextSizeWarningTick = TickCount();
  InstallEditorShellHooks();
}
