// The footprint editor: one library footprint edited outside any board design,
// in a document window of kind 265 with rulers, a tool palette down the left
// and a status bar along the top. Each editor window has a record of its own
// in a memory pool of its own; gFootprintEditor is the record the menu
// commands, the Edit menu and the shared drawing code act on (the editor
// window activated last), or none.
//
//   FootprintEditorRecord* editor = GetFootprintEditorOfWindow(FrontWindow());
//   if (!editor) return;             // the front window is no footprint editor
//   ...edit editor->footprintObject...
//   SetEditorModified(editor, true);
//
// The window, its lifecycle, drawing, keys and undo are in this folder's
// FootprintEditorWindow, FootprintEditorDrawing and EditorUndo files; the
// palettes, the click tools and the information read-outs with naming,
// checking and saving come with the other files of the folder, whose
// routines the window calls are declared below.
#pragma once

#include <cstdint>

#include "board/database/records/DesignSettings.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/window/ToolPalette.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/Zoom.h"
#include "kit/ImageStrip.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

struct PlbEntry;

// Bits of editorFlags (kit bit numbering over its two bytes).
enum : int32_t {
  kEditorDrawingSuspendedBit = 2,  // a zoom is being applied
  kEditorModifiedBit = 3,
  kEditorTextsNeedPackingBit = 4,
  kEditorNameUnassignedBit = 5,
  kEditorCheckBeforeSaveBit = 6,
};

// Palette pages of the editor's tool palette.
constexpr int16_t kEditorFirstPalettePage = 2300;
constexpr int16_t kEditorPalettePageCount = 4;
// Format version of a new footprint.
constexpr int16_t kNewFootprintVersion = 817;
// The footprint may grow past this many elements, but is warned about.
constexpr int32_t kFootprintElementWarningLimit = 6000;
constexpr uint32_t kFootprintSizeWarningInterval = 12000;  // ticks
// The editor's texts are packed once this many text numbers were handed out.
constexpr int32_t kEditorTextPackThreshold = 7501;
// The editor's window: where it opens, its extent and its two panes.
constexpr Rect kFootprintEditorInitialRect = {50, 50, 300, 300};
constexpr int16_t kFootprintEditorExtent = 32000;
constexpr int16_t kFootprintPaletteWidth = 48;
constexpr int16_t kFootprintStatusBarTop = 49;
constexpr int16_t kFootprintStatusBarHeight = 35;
// Tool modes the editor's window itself tests.
enum : int16_t {
  kEditorSelectMode = 0,
  kEditorTextMode = 1,
  kEditorCrossMode = 4,
  kEditorNameMode = 11,
  kEditorLabelMode = 12,
  kEditorDragSizedMode = 35,
  kEditorDrawMode = 36,
};

// The layer display table of the editor (the table element drawing reads),
// copied from the defaults when the editor opens, with the editor's
// selection-frame phase and pattern after it. colourMode is
// layers.displayMode (2: the alternative colour scheme) and rulerColour is
// layers.gridColour.
struct FootprintDisplaySettings {
  LayerDisplaySettings layers;
  int16_t framePhase;       // 1..4 of the selection-frame pattern, 0 plain
  uint8_t framePattern[8];  // the pen pattern of that phase
};

// The editor's one-level undo record: a move, taken back by Undo.
struct EditorUndoRecord {
  uint8_t flag;       // set while something can be taken back
  int16_t kind;       // kUndoMove or 0
  Handle parameters;  // an UndoParameters block in the editor's pool
};

// The two view words stored with the visible-layer set.
struct VisibleLayerWords {
  uint8_t longWord[4];
  int16_t word;
};

struct FootprintEditorRecord {
  Zone pool;         // freeing it frees the record and all in it
  WindowRef window;  // kind 265; its reference value is this record
  WindowRef toolPaletteWindow;
  WindowRef statusBarWindow;
  ImageStrip* paletteStrips[kEditorPalettePageCount];  // pages 2300..2303
  ImageStrip* toolPaletteStrip;                        // the page shown
  ImageStrip* statusBarStrip;
  uint32_t libraryIdentity;         // creation time of the footprint's library, 0 for a new one
  PlbEntry* libraryEntry;           // the entry being edited, none for a new footprint
  unsigned char footprintName[64];  // length-prefixed; also the window title
  int32_t classId;
  int16_t zoomScale;  // 10 = 1:1
  int16_t selectedTextCount;
  StringPool stringPool;
  TextStyleList textStyles;
  TextStyle* currentTextStyle;  // the style new texts get: the default one at size 90
  uint8_t closing;              // the editor is being disposed: updates draw nothing
  uint8_t frameAnimationHeld;   // a drag scrolls: the idle pass leaves the frame alone
  uint8_t editorFlags[2];       // kEditor...Bit
  Point rulerOrigin;            // the footprint's datum
  uint8_t locatorFlash;
  int32_t storedViewWords[2];  // kept with the directory entry and written back unchanged
  Rect windowFrame;
  int16_t electricDevice;  // 1 an electric device, 2 not
  int16_t formatVersion;
  TextRecord* currentText;
  void* textEntry;  // the text tool's open entry field, none
  int16_t toolMode;
  int16_t toolElementKind;
  int16_t paletteSubValue;  // pad shape of the composite pad tools (1, 3, 4, 6)
  int16_t savedSubValue;
  int16_t paletteCell;
  int16_t paletteSubCell;  // 17..20, 0 none
  int16_t savedSubCell;
  int16_t palettePage;   // 2300..2303
  int16_t currentLayer;  // 1..32
  TextRecord* textListHead;
  TextRecord* textListTail;
  uint8_t textLayerSet[4];  // layers holding texts (layer n is bit n - 1)
  uint8_t layerSet[4];      // layers the footprint uses
  Handle markArrays[4];     // 128-bit arrays: [1] elements, [2] pin numbers in use
  int32_t lineWidth;
  uint8_t snapToGridFlag;
  uint8_t gridShown;
  uint8_t rulersShown;
  int32_t traceGridStep;
  int32_t gridStep;  // snapping, nudging and the grid use its low 16 bits
  uint8_t gridsLinked;
  uint8_t vectorTextFlag;
  int32_t textSerialCounter;
  Handle footprintObject;    // the DesignObject being edited, 0 until it has an element
  int16_t currentElement;    // 1-based, 0 none
  uint8_t elementInfoShown;  // shown in the tool palette
  int16_t creationFirstElement;
  Rect handleRects[2];  // the current element's resize handles; empty: none
  uint32_t libraryChannelId;
  Rect selectionBounds;  // what the animated frame surrounds
  Rect bandBounds;       // the last rubber band
  Rect selectionFrame;   // union of the bounds of what is selected
  int16_t selectedCount;
  uint8_t selectionFrameShown;
  uint8_t visibleLayers[4];
  VisibleLayerWords visibleLayerWords;
  int16_t layerTable[32];
  int16_t lastColourMode;
  Point resizeOutline[2];
  EditorUndoRecord undoRecord;
  ZoomUndoEntry previousView;
  uint8_t zoomToolActive;
  uint8_t zoomed;
  int16_t zoomLevel;  // decides the zoom cursor
  Point viewOrigin;
  TextRecord* labelText;
  TextRecord* nameText;
  uint8_t caretShown;
  uint8_t optionBits[4];  // bit 10 mirrors snapToGridFlag
  FootprintDisplaySettings displaySettings;
  uint8_t elementDrawStyle;
  uint8_t solderMaskOptions[3];  // as a design's: all vias, line graphics, skip selected
};

// ---- Globals -------------------------------------------------------------------------------
// The editor the commands act on: the one activated last, none.
extern FootprintEditorRecord* gFootprintEditor;
// The editor windows by slot (gFootprintEditorLimit of them, at most 3): the
// slot number of an untitled editor is the n of its "New Symbol n" title.
constexpr int16_t kMaxFootprintEditorSlots = 3;
extern WindowRef gFootprintEditorWindows[kMaxFootprintEditorSlots];
// Tick stamp of the next size warning (program-wide).
extern uint32_t gNextSizeWarningTick;
// Requests the idle pass carries out: a double click in the content (set by
// the click tools, with its point) and the footprint check (Utilities >
// "Verify Current Design").
extern uint8_t gEditorDoubleClickPending;
extern Point gEditorDoubleClickPoint;
extern uint8_t gFootprintCheckRequested;

// ---- The record ------------------------------------------------------------------------------
// The record of an editor window, or null for a window of any other kind (and
// for no window).
FootprintEditorRecord* GetFootprintEditorOfWindow(WindowRef window);

// Kind 265: gFootprintEditor's tool becomes none (its window the port). Kind
// 264: the current design's, a device pick-up released first.
void EndToolMode(int16_t windowKind);
// Disarms the zoom tool of the editor (265) or the design (264), its status
// bar cell drawn plain; the cursor becomes the arrow.
void EndZoomTool(int16_t windowKind);
// Clears the zoom tool's flag (265) or the design's current link and flag (264).
void ClearZoomToolFlag(int16_t windowKind);
// Of the two special texts, the current one (text flag bit 8) is deselected.
void DeselectEditorText(FootprintEditorRecord* editor);
// HighlightPaletteCell and PaletteCellToTool, shared by both palettes, are in
// board/editing/window/ToolPalette.h.

void SetEditorModified(FootprintEditorRecord* editor, bool modified);
bool IsEditorModified(const FootprintEditorRecord* editor);
void SetCheckBeforeSave(FootprintEditorRecord* editor);
void ClearCheckBeforeSave(FootprintEditorRecord* editor);
bool NeedsCheckBeforeSave(const FootprintEditorRecord* editor);
// Sets the modified bit of gFootprintEditor (nothing without one).
void MarkFootprintEditorDirty();

// ---- Routines of the palettes (FootprintPalette*), the click tools
// (EditorTools*, EditorSelection*, EditorHandles*) and the information,
// naming, checking and saving files (ElementInfo*, FootprintNaming*,
// FootprintCheck*, FootprintSave*) ---------------------------------------------------------
uint8_t FootprintPaletteProc(WindowRef window, const WindowMessage* message);
uint8_t FootprintInfoPaletteProc(WindowRef window, const WindowMessage* message);
uint8_t ZoomEditorByDrag(FootprintEditorRecord* editor, Point point);
void FootprintEditorClick(FootprintEditorRecord* editor, const WindowMessage* message);
void EraseEditorFrame(FootprintEditorRecord* editor);
void DrawEditorFrame(FootprintEditorRecord* editor, bool advance);
void DrawElementHandles(FootprintEditorRecord* editor, bool xorMode);
void DrawResizeOutline(FootprintEditorRecord* editor);
uint8_t FindEditorElementAt(FootprintEditorRecord* editor, const uint8_t* layers, Point point);
void UpdateElementInfo(FootprintEditorRecord* editor);
void HideElementInfo(FootprintEditorRecord* editor);
void ShowCursorCoordinates(Point point, int16_t show, int16_t addOffset, int16_t windowKind);
void CommitEditorTextEntry(FootprintEditorRecord* editor);
void EditFootprintText(FootprintEditorRecord* editor);
void AssignFootprintName(FootprintEditorRecord* editor, const WindowMessage* message, StringPool pool, int16_t which);
uint8_t VerifyFootprint(FootprintEditorRecord* editor);
void MarkDegenerateElements(FootprintEditorRecord* editor);
void SaveFootprintEditor(FootprintEditorRecord* editor);

// The Install functions: the window's own (creation, opening, the shell's
// hooks) and those of the other files of the folder. Start-up calls each.
void InstallFootprintEditorWindow();
void InstallFootprintEditorTools();
void InstallFootprintEditorInfo();
