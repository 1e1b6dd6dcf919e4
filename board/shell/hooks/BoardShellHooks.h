// The board shell's hooks: what the shell's menus, dialogs, windows and
// start-up ask of the board editor's other parts (editing, footprints,
// outputs, routing) and of the program built on the shell. The program fills
// the record at start-up (InstallBoardEditorHooks); BoardShellHookRecord
// names its members for the start-up test.
#pragma once

#include <cstdint>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "kit/TextStyle.h"
#include "platform/core/Files.h"
#include "platform/core/HookRecords.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

struct DefaultsRecord;
struct FootprintEditorMenuState;
struct SettingsWorkingCopy;
struct WindowSettings;

// The shell's own close of a design window, the default of closeDesignWindow
// (defined beside File > Save, which it uses): a changed design first asks
// "Save changes before closing?" (Yes saves, and a failed save keeps the
// window; Cancel keeps it); then the design and its window go. False when
// the window stays.
bool CloseDesignWindowAsking(WindowRef window, int16_t flag);

struct BoardShellHooks {
  // Shows or hides the texts of the classes in the window's design or footprint
  // editor (all texts, or those of the current layer only), redrawing the
  // window when repaint is set; true when a text changed. None until the
  // editing code installs it.
  bool (*applyTextVisibility)(int16_t windowKind, uint8_t classes, bool show, bool currentLayerOnly,
                              bool repaint) = nullptr;
  void (*closeLibraryChannel)() = nullptr;
  void (*closeLibraryCommand)() = nullptr;
  void (*deleteLibraryFootprint)() = nullptr;
  // Deletes the objects given (the duplicate board outlines) from the design
  // window. None until the editing code installs it.
  void (*deleteObjects)(const Handle* objects, int32_t count) = nullptr;
  bool (*designRuleCommand)(int16_t kind, int16_t id) = nullptr;
  void (*ecoCommand)(uint16_t id) = nullptr;
  // Whether the footprint editor in front edits a footprint of the current
  // channel's library (File > Save needs that); installed by the editor.
  bool (*editorFromChannelLibrary)() = nullptr;
  // The footprint editor's own layer sets and swap flag, which stand in for the
  // defaults' in the working copy of a command for the editor: copied into the
  // copy (store false) or taken back from it (store true). False when no editor
  // is open (the defaults' sets are used). Installed by the editor.
  bool (*editorLayerSets)(SettingsWorkingCopy* copy, bool store) = nullptr;
  // The footprint editor's Scale menu (kind 265), which the editor installs.
  uint8_t (*editorScaleMenu)(uint16_t id, WindowSettings* settings) = nullptr;
  // A drill or placement report into a file, with the output-to-file flag
  // raised around it (mode 1 absolute, 2 offset; kind 0 drill list, 1
  // Excellon, 2 device centres, 3 GenCAD).
  void (*exportDrillReports)(int16_t mode, int16_t kind) = nullptr;
  bool (*footprintEditorMenuState)(FootprintEditorMenuState* state) = nullptr;
  // The 32 layer types a footprint editor window works on: those of the
  // current library channel; null while the footprint code keeps none (the
  // dialog then starts from no types and keeps its answers to itself).
  int16_t* (*footprintLayerTypes)() = nullptr;
  // Frees what a scrap document holds (the editing code's FreeScrapContents,
  // installed at start-up); disposing a scrap document calls it first.
  void (*freeScrapContents)(Handle scrap) = nullptr;
  // Utilities > Re-Pack Current Library... (3705) while no Utilities handler
  // is registered; the footprint library code installs it.
  void (*libraryMaintenance)() = nullptr;
  void (*markFootprintEditorDirty)() = nullptr;
  // Radios 8 and 9: the device-centre and GenCAD files; true when handled.
  bool (*outputCommand)(int16_t radio) = nullptr;
  // The pad inside-diameter question of the plotting code (dialog 460); without
  // it "Pad Holes" does nothing.
  void (*padHoleOption)() = nullptr;
  // Export "Plotter FAB File..." and "Plotter CHK File..." (check-print tools):
  // installed by the pen plotter; without it they are not available.
  void (*plotToolsCommand)(int16_t windowKind, bool checkTools) = nullptr;
  // The plotter offset dialog of the plotting code, on the plot origin and
  // the compensation (x, y); without it "Set Plot Window Origin" does nothing.
  void (*plotterOffsetDialog)(Point* origin, int16_t* compensation) = nullptr;
  // File > Printer Setup (2213) and Print > the tools (2271, 2272), the net and parts lists (2275,
  // 2276) and the library (2278): installed by the printing code; without it
  // they are not available.
  void (*printCommand)(int16_t windowKind, uint16_t id) = nullptr;
  // Radio 3: the printed drill list.
  void (*printDrillList)() = nullptr;
  // The printer set-up of the File menu (page set-up and output scale); true
  // when it was done. The printing code installs it; without it the set-up
  // counts as failed.
  bool (*printerSetup)() = nullptr;
  // A program with menu bars of its own (the photoplotter) chooses them here
  // instead, by the mode alone (-1 while no design can be edited).
  void (*programMenuBar)(int16_t mode) = nullptr;
  // Run at the end of the start callback, after the shell's own hooks are in
  // place: the program installs the code of its other parts there.
  void (*programStart)() = nullptr;
  void (*rebuildFootprintMenu)() = nullptr;
  bool (*routeCommand)(int16_t kind, int16_t id) = nullptr;
  // Import > the router items (2258-2260) on the current design; the routing
  // code installs it (without it the items are not available).
  void (*routeImportCommand)(uint16_t id) = nullptr;
  // Export > the router items (2239 Trailblazer, 2240 Tracker) on the current
  // design; installed by the routing code like the import.
  void (*routerExportCommand)(uint16_t id) = nullptr;
  // Selects footprint n of the current library channel (commands 6401-6599);
  // none until the footprint code installs it.
  void (*selectChannelFootprint)(int16_t footprint) = nullptr;
  void (*textMenuState)(int16_t kind, bool withSelection, TextStyle** style, uint8_t* editActive) = nullptr;
  // The IPC-D-356A net list (export format 7) belongs to the manufacturing
  // outputs, which install it.
  void (*exportIPC356Netlist)() = nullptr;
  // Import > "New Parts List..." (2255) and "Netlist..." (2256) on the current
  // design; the routing code installs it.
  void (*listImportCommand)(uint16_t id) = nullptr;
  // The via stack editor, which draws pads and so lives with the drawing code;
  // "Via Pad Stacks..." opens it.
  int16_t (*viaStackEditor)() = nullptr;
  // Closes a design window as the user asked (CloseDesignWindowAsUserAsked):
  // the editing code's close, which ends its tools first; the default is the
  // shell's own, CloseDesignWindowAsking.
  bool (*closeDesignWindow)(WindowRef window, int16_t flag) = CloseDesignWindowAsking;
  // Initialises the pen-plotter settings of the output code when the defaults
  // are made; the output code installs it.
  void (*initPlotterSettings)() = nullptr;
  // The footprint editor's File commands, which the editor installs: New and
  // Open in library mode, and Close, Save and Save As with the editor in front.
  void (*newFootprintEditor)() = nullptr;
  void (*openFootprintEditor)() = nullptr;
  void (*closeFootprintEditor)() = nullptr;
  void (*saveFootprintEditor)(bool saveAs) = nullptr;
  // The layer remapping dialog of pastes and instantiations: shows the
  // 32-entry map and lets the user change it in place; returns the item that
  // ended it. The editing code installs it; without it the map stands as built.
  int16_t (*layerRemapDialog)(int16_t* map) = nullptr;
};
extern BoardShellHooks gBoardShellHooks;

HookRecordInfo BoardShellHookRecord();
// The library's records, for the start-up tests of the programs built on it.
std::vector<HookRecordInfo> BoardShellHookRecords();
