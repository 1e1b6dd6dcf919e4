// The board editing code's hooks: what the design window, its tools, texts,
// drawing and menus ask of the other parts of the board editor (the footprint
// editor and library channels, the routing, the outputs, the dialogs) and of
// the program built on them. Each member starts as its default, safe without
// that part: clicks and keys in the design area do nothing, no route runs, no
// DRC report is browsed, no backup is offered, no placement is armed, no text
// is being typed, a footprint editor's share of a command is left out. The
// program fills the record at start-up (InstallBoardEditorHooks,
// InstallPhotoplotterHooks); BoardEditingHookRecord names the members for the
// start-up tests, and ResetEditingHooks puts every default back.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignSettings.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/HookRecords.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

struct DeviceAttributeEdit;
struct MoveLayerChoices;
struct PinAttributes;
struct ReadoutWindow;
struct ShadowFootprint;
struct TextListOwner;
struct TextMenuWindow;
struct TextOwner;
struct TextRecord;

using DesignProcHook = void (*)(DesignRecord* design);
using DesignClickHook = void (*)(DesignRecord* design, const WindowMessage* message);
using TextOwnerHook = bool (*)(int16_t windowKind, TextOwner* owner);

// What the open text-entry field of the text tool (the design's textEntry)
// holds, as the window reads it.
struct TextEntryContents {
  Str255 text;
  TextStyle* style;  // none: the design's default style
  Rect rect;         // where the field lies (board units)
};

// The defaults that do some work, each defined beside that work.
void ForgetCursorCrossHair(DesignRecord* design);  // marks the cross-hair not shown
void DropPendingRoute(DesignRecord* design);       // clears gRoutePending
void DropValidationRequest(DesignRecord* design);  // clears gValidateRequested
void CloseNoDrcReport(DesignRecord* design);       // clears the design's drcReportOpen
// Saves a design that has a file to that file and asks nothing; a design
// without a file is not saved.
bool SaveDesignToOwnFile(DesignRecord* design, int16_t outputKind, bool ask);
// The channel's file name and no footprint.
void ChannelPreviewNames(unsigned char* fileName, unsigned char* footprintName);
// Without the design window's own zoom tool (which also redraws the status
// bar's cell and the cursor) a click only disarms it.
void DisarmZoomTool(DesignRecord* design, const WindowMessage* message);

struct BoardEditingHooks {
  // ---- Clicks, keys and the tool cursor ------------------------------------------------------
  // A click or double click in the design area by tool.
  DesignClickHook designContentClick = [](DesignRecord*, const WindowMessage*) {};
  // A key in the design area by tool.
  void (*designKeyCommand)(DesignRecord* design, const WindowMessage* message, int16_t key) =
      [](DesignRecord*, const WindowMessage*, int16_t) {};
  // The placement shadow: its footprint prepared and the tool cursor tracked.
  DesignProcHook preparePlacementFootprint = [](DesignRecord*) {};
  void (*trackToolCursor)(DesignRecord* design, Point point, bool force) = [](DesignRecord*, Point, bool) {};
  DesignProcHook eraseCursorCrossHair = ForgetCursorCrossHair;
  // The coordinate read-out of the status bar.
  void (*showCursorCoordinates)(DesignRecord* design, Point point) = [](DesignRecord*, Point) {};
  // The shadow is to be rebuilt.
  void (*requestPlacementShadow)() = [] {};
  // Offered a selection-tool double click first; true when it took it.
  bool (*selectionDoubleClick)(DesignRecord* design, Point point) = [](DesignRecord*, Point) { return false; };
  // The click on traces, corners and vias that comes before the selection;
  // true when it handled the click.
  bool (*clickTraceOrTie)(DesignRecord* design, Point point) = [](DesignRecord*, Point) { return false; };
  // A click while the status bar's zoom tool is armed.
  void (*zoomToolClick)(DesignRecord* design, const WindowMessage* message) = DisarmZoomTool;

  // ---- Router, validation, backups, saving, menus --------------------------------------------
  DesignProcHook runRouter = DropPendingRoute;
  DesignProcHook validateDesignData = DropValidationRequest;
  // The first copy of a design's file and the rotation of the numbered backups:
  // true when made. While either is none the design window never asks for a
  // backup (there is nothing to make one with).
  bool (*makeInitialBackup)(DesignRecord* design) = nullptr;
  bool (*rotateBackups)(DesignRecord* design) = nullptr;
  // Save (design, output kind, ask): true when saved.
  bool (*saveDesignCommand)(DesignRecord* design, int16_t outputKind, bool ask) = SaveDesignToOwnFile;
  // The menu bar for a tool (mode, kind, page); (-1, 0, 0) for no open design.
  void (*installMenuBarForTool)(int16_t mode, int16_t kind, int16_t page) = [](int16_t, int16_t, int16_t) {};
  // The shell's dispatcher (window, command).
  void (*doMenuCommandId)(WindowRef window, int32_t command) = [](WindowRef, int32_t) {};
  // All DRC problems marked, and the DRC report ended.
  DesignProcHook markAllDrcProblems = [](DesignRecord*) {};
  DesignProcHook endDrcReport = CloseNoDrcReport;

  // ---- Library channels, placement and the palette's preview ----------------------------------
  // The footprint of the place tool is built again for the current channel
  // (the internal channel's by creation by tool, a library channel's read
  // again), after a rotation or a parameter changed.
  DesignProcHook buildToolFootprint = [](DesignRecord*) {};
  // A generator tool was chosen: its footprint is built into the internal
  // channel, which becomes current with the rotation of the channel before it.
  DesignProcHook useGeneratedFootprint = [](DesignRecord*) {};
  // The selection is rotated (rotation 1..6, angle, centre).
  void (*rotateSelection)(DesignRecord* design, int16_t rotation, int16_t angle, Point centre) =
      [](DesignRecord*, int16_t, int16_t, Point) {};
  // The incremental-rotation question: false when cancelled.
  bool (*askIncrementalRotation)(int16_t* angle, Point* centre) = [](int16_t*, Point*) { return false; };
  // The footprint editor opened on the channel's footprint for placement; the
  // channel's library footprint renamed (double clicks in the palette's
  // preview).
  void (*openFootprintEditorForPlacement)() = [] {};
  void (*renameLibraryFootprint)() = [] {};
  // The names the preview box shows: the channel's file name and the selected
  // footprint's name (empty: "EMPTY").
  void (*previewNames)(unsigned char* fileName, unsigned char* footprintName) = ChannelPreviewNames;
  // Draws the elements of the footprint to be placed in the preview box (in
  // the palette's port).
  void (*drawPreviewElements)(DesignRecord* design, const Rect* box) = [](DesignRecord*, const Rect*) {};
  // The library code's part of the status bar: making another channel current
  // (its buffer kept and loaded, its footprint loaded, the footprint menu
  // rebuilt), the library pop-up shown at a point of the screen, and the
  // pop-up's commands (6601..6799; 0: not handled).
  void (*switchLibraryChannel)(int16_t channel) = [](int16_t) {};
  void (*showLibraryPopUp)(Point where) = [](Point) {};
  uint8_t (*libraryCommand)(uint16_t command) = [](uint16_t) -> uint8_t { return 0; };
  // The placement buffer's footprint; false when nothing is ready to be placed.
  bool (*shadowFootprint)(ShadowFootprint* footprint) = [](ShadowFootprint*) { return false; };
  // While a device is picked up (tool mode 9) the shadow shows it instead, and
  // its rat lines are moved to the point (drawn) and drawn once more (erased)
  // with the shadow.
  bool (*pickUpShadow)(DesignRecord* design, ShadowFootprint* footprint) = [](DesignRecord*, ShadowFootprint*) {
    return false;
  };
  void (*pickUpMove)(DesignRecord* design, Point point, bool search) = [](DesignRecord*, Point, bool) {};
  DesignProcHook pickUpEraseRats = [](DesignRecord*) {};

  // ---- The text tool's entry field -------------------------------------------------------------
  void (*textEntryIdle)(void* field) = [](void*) {};
  void (*textEntryActivate)(void* field, bool active) = [](void*, bool) {};
  void (*textEntryKey)(void* field, int16_t key) = [](void*, int16_t) {};
  void (*textEntryDraw)(void* field) = [](void*) {};
  // False: no text.
  bool (*textEntryContents)(void* field, TextEntryContents* contents) = [](void*, TextEntryContents*) {
    return false;
  };
  void (*disposeTextEntry)(void* field) = [](void*) {};

  // ---- Dialogs that other parts of the program bring --------------------------------------------
  // The Net Name Editor (dialog 132): the name edited in place (at most 17
  // characters) and whether the name is to be shown; false when cancelled.
  bool (*editNetNameDialog)(bool cancelAllowed, unsigned char* name, uint8_t* show) =
      [](bool, unsigned char*, uint8_t*) { return false; };
  // A device's attributes edited; false when cancelled.
  bool (*editDeviceAttributesDialog)(DeviceAttributeEdit* attributes) = [](DeviceAttributeEdit*) { return false; };
  // The label text dialog (525) on a text record: its string edited, at most
  // maximum letters; true when confirmed.
  bool (*editLabelTextDialog)(TextRecord* text, StringPool pool, int16_t maximum, bool upperCase) =
      [](TextRecord*, StringPool, int16_t, bool) { return false; };
  // The same dialog on a bare string and its layer; true when confirmed.
  bool (*editLabelText)(unsigned char* string, int16_t maximum, bool upperCase, int16_t* layer) =
      [](unsigned char*, int16_t, bool, int16_t*) { return false; };
  // The pin attributes dialog; true when confirmed (the answers are then in
  // *attributes).
  bool (*editPinAttributes)(PinAttributes* attributes) = [](PinAttributes*) { return false; };
  // The tooling routines of the output code; each returns true when it changed
  // the window's document (which is then marked changed). Without one the
  // dialog says that the tooling is not part of the program yet.
  bool (*makeDrillTemplate)(int16_t kind, int16_t source, int16_t destination) = nullptr;
  bool (*makeSolderMask)(int16_t kind, int16_t source, int16_t destination, int16_t radius) = nullptr;
  bool (*makePlaneMask)(int16_t kind, int16_t source, int16_t destination, int16_t radius, int16_t reserved1,
                        int16_t reserved2) = nullptr;
  bool (*makeOutlineTemplate)(int16_t kind, int16_t source, int16_t destination) = nullptr;
  // Moves the chosen devices, traces and texts of the window from the source
  // layer to the destination layer; true when something moved (the window's
  // document is then marked changed). None: the command says that it is not
  // available.
  bool (*moveElementsToLayer)(int16_t windowKind, int16_t destination, int16_t source,
                              const MoveLayerChoices& choices) = nullptr;

  // ---- The footprint editor's share (window kind 265) ---------------------------------------------
  // Each is left out while no footprint editor is built in.
  // Its status bar and datum; false when no editor is open.
  bool (*editorReadoutWindow)(ReadoutWindow* window) = [](ReadoutWindow*) { return false; };
  // The owner of a text list of a window kind other than the design's; false
  // when there is none.
  TextOwnerHook textOwner = [](int16_t, TextOwner*) { return false; };
  // Its replay of its own undo record.
  void (*undoEditorOperation)() = nullptr;
  // Its grid for SnapToGrid when its window is in front: false when it does not
  // snap, else its step.
  bool (*editorSnapGrid)(WindowRef window, bool useTraceGrid, int32_t* step) = nullptr;
  // Its texts for the optimisation and the purge.
  bool (*editorTextList)(TextListOwner* owner) = nullptr;
  // Its texts, styles and entry field for the Text menu.
  bool (*editorTextMenuWindow)(TextMenuWindow* window) = nullptr;
  // Its display table (layer colours and patterns); none: the defaults' table
  // stands in.
  LayerDisplaySettings* (*editorDisplayTable)() = nullptr;
  // Its share of the Edit menu (the alignment commands, Graphic... 2341 and
  // Pin Labels...): 1 when it took the command.
  uint8_t (*footprintEditCommand)(uint16_t id) = nullptr;
  // Its share of the Line menu: set the width of its current line element, or
  // its drawing width when none is current; and the width the menu shows as
  // current (negative for none).
  void (*editorSetLineWidth)(int16_t width) = nullptr;
  int16_t (*editorCurrentLineWidth)() = nullptr;
  // Its Select All (the modes of SelectAllVisible).
  void (*selectAllInEditor)(int16_t mode) = nullptr;
};
extern BoardEditingHooks gBoardEditingHooks;

// The record's names table for the start-up tests.
HookRecordInfo BoardEditingHookRecord();

// Every member of gBoardEditingHooks back to its default.
void ResetEditingHooks();
