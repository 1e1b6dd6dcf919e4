// The board editing code's hooks: what the design window, its tools, texts,
// drawing and menus ask of the libraries above it (the footprint editor and
// library channels, the routing, the outputs) and of the program built on
// them. Each member starts as its default, safe without that part: no route
// runs, no DRC report is browsed, no backup is offered, no placement is
// armed, a footprint editor's share of a command is left out. The program
// fills the record at start-up (InstallBoardEditorHooks,
// InstallPhotoplotterHooks); BoardEditingHookRecord names the members for
// the start-up tests, and ResetEditingHooks puts every default back.
//
// What the editing code calls inside itself is a plain call. Its test seams
// (the questions of its own dialogs, the menu bar and the save, which tests
// answer) are at the end, each defaulting to the editing code's own work.
// Two calls several parts answer are chains of named entries:
// gDesignContentClicks (a click in the design area, offered to the tools of
// the libraries above before the editing code's own) and gTextOwners (who
// keeps the texts of a window kind other than the design's).
#pragma once

#include <cstdint>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignSettings.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/menus/FileMenu.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/HookChain.h"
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

// The defaults that do some work, each defined beside that work.
void DropPendingRoute(DesignRecord* design);  // clears gRoutePending
void CloseNoDrcReport(DesignRecord* design);  // clears the design's drcReportOpen
// The channel's file name and no footprint.
void ChannelPreviewNames(unsigned char* fileName, unsigned char* footprintName);

// The test seams' defaults: the editing code's own work, each defined beside
// it (clicks/DesignClicks, commands/SelectionCommands, dialogs/TextDialogs;
// AskRotationOfSelection with the record).
void DesignKeyCommand(DesignRecord* design, const WindowMessage* message, int16_t key);
void RotateSelectionForPalette(DesignRecord* design, int16_t rotation, int16_t angle, Point centre);
// The incremental-rotation dialog on the current design's selection; false
// when cancelled.
bool AskRotationOfSelection(int16_t* angle, Point* centre);
bool EditLabelTextDialog(unsigned char* string, int16_t maximum, bool upperCase, int16_t* layer);
bool EditPinAttributesDialog(PinAttributes* attributes);

struct BoardEditingHooks {
  // ---- Router, backups, the DRC report ---------------------------------------------------------
  DesignProcHook runRouter = DropPendingRoute;
  // The first copy of a design's file and the rotation of the numbered backups:
  // true when made. While either is none the design window never asks for a
  // backup (there is nothing to make one with).
  bool (*makeInitialBackup)(DesignRecord* design) = nullptr;
  bool (*rotateBackups)(DesignRecord* design) = nullptr;
  // All DRC problems marked, and the DRC report ended.
  DesignProcHook markAllDrcProblems = [](DesignRecord*) {};
  DesignProcHook endDrcReport = CloseNoDrcReport;

  // ---- Library channels, placement and the palette's preview ----------------------------------
  // The placement shadow's footprint prepared for the current channel.
  DesignProcHook preparePlacementFootprint = [](DesignRecord*) {};
  // The footprint of the place tool is built again for the current channel
  // (the internal channel's by creation by tool, a library channel's read
  // again), after a rotation or a parameter changed.
  DesignProcHook buildToolFootprint = [](DesignRecord*) {};
  // A generator tool was chosen: its footprint is built into the internal
  // channel, which becomes current with the rotation of the channel before it.
  DesignProcHook useGeneratedFootprint = [](DesignRecord*) {};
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

  // ---- The double clicks' dialogs, which a program brings -------------------------------------
  // The Net Name Editor (dialog 132): the name edited in place (at most 17
  // characters) and whether the name is to be shown; false when cancelled.
  bool (*editNetNameDialog)(bool cancelAllowed, unsigned char* name, uint8_t* show) = [](bool, unsigned char*,
                                                                                         uint8_t*) { return false; };
  // A device's attributes edited; false when cancelled.
  bool (*editDeviceAttributesDialog)(DeviceAttributeEdit* attributes) = [](DeviceAttributeEdit*) { return false; };
  // The label text dialog (525) on a text record: its string edited, at most
  // maximum letters; true when confirmed.
  bool (*editLabelTextDialog)(TextRecord* text, StringPool pool, int16_t maximum,
                              bool upperCase) = [](TextRecord*, StringPool, int16_t, bool) { return false; };

  // ---- The outputs' tooling -------------------------------------------------------------------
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
  // The data validation's element check on the current design: each layered
  // element whose point lies outside its bounds gets their centre, with a
  // beep for each object so repaired.
  void (*repairElementPoints)() = nullptr;

  // ---- The footprint editor's share (window kind 265) ---------------------------------------------
  // Each is left out while no footprint editor is built in.
  // Its status bar and datum; false when no editor is open.
  bool (*editorReadoutWindow)(ReadoutWindow* window) = [](ReadoutWindow*) { return false; };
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
  // Its picture for Copy as picture: its selection bounds (false without an
  // editor) and the drawing of what meets them into the current port.
  bool (*footprintPictureSelection)(Rect* bounds) = nullptr;
  void (*drawFootprintPicture)() = nullptr;
  // Its Copy, Cut and Paste; Copy and Cut answer false when nothing was taken
  // because memory ran out.
  bool (*copyEditorSelection)() = nullptr;
  bool (*cutEditorSelection)() = nullptr;
  void (*pasteIntoEditor)(bool remapLayers) = nullptr;

  // ---- Test seams ------------------------------------------------------------------------------
  // A key in the design area by tool.
  void (*designKeyCommand)(DesignRecord* design, const WindowMessage* message, int16_t key) = DesignKeyCommand;
  // Save (design, output kind, ask): true when saved.
  bool (*saveDesignCommand)(DesignRecord* design, int16_t outputKind, bool ask) = SaveDesignCommand;
  // The menu bar for a tool (mode, kind, page); (-1, 0, 0) for no open design.
  void (*installMenuBarForTool)(int16_t mode, int16_t kind, int16_t page) = InstallMenuBarForTool;
  // The selection is rotated (rotation 1..6, angle, centre).
  void (*rotateSelection)(DesignRecord* design, int16_t rotation, int16_t angle,
                          Point centre) = RotateSelectionForPalette;
  // The incremental-rotation question: false when cancelled.
  bool (*askIncrementalRotation)(int16_t* angle, Point* centre) = AskRotationOfSelection;
  // The label text dialog on a bare string and its layer; true when confirmed.
  bool (*editLabelText)(unsigned char* string, int16_t maximum, bool upperCase, int16_t* layer) = EditLabelTextDialog;
  // The pin attributes dialog; true when confirmed (the answers are then in
  // *attributes).
  bool (*editPinAttributes)(PinAttributes* attributes) = EditPinAttributesDialog;
};
extern BoardEditingHooks gBoardEditingHooks;

// The record's names table for the start-up tests.
HookRecordInfo BoardEditingHookRecord();
// The library's records, for the start-up tests of the programs built on it.
std::vector<HookRecordInfo> BoardEditingHookRecords();

// A click or double click in the design area, offered front first to the
// tools of the libraries above the editing code (the footprint code's
// placement and creation tools); an entry answers true when it took the
// click. What no entry takes goes to the editing code's own tools.
extern HookChain<bool(DesignRecord* design, const WindowMessage* message)> gDesignContentClicks;
// The owner of the texts of a window kind other than the design's (the
// footprint editor's, the internal footprint's): the entry of that kind
// fills owner and answers true; false from all: none.
extern HookChain<bool(int16_t windowKind, TextOwner* owner)> gTextOwners;

// Every member of gBoardEditingHooks back to its default.
void ResetEditingHooks();
