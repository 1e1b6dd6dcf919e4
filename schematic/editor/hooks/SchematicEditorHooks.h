// The schematic editor's hooks: where a lower room of the editor calls into a
// higher one (the windows into editing and undo, the menus into the symbol
// editor and the project, start-up into the code that opens, prints and
// closes documents). The program fills the record at start-up
// (InstallCircuitEditorHooks); SchematicEditorHookRecord names the members
// for the start-up test.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/Files.h"
#include "platform/core/HookRecords.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

struct PinTextContext;
struct PrinterPageInfo;
struct SchematicMenuState;
struct SheetComponent;
struct SheetRecord;
struct SheetTextEditState;

struct SchematicEditorHooks {
  // ---- Documents (start-up and quit) -------------------------------------------------------

  // Opening a symbol library or a project, printing a sheet: false when it
  // could not be done (the person was told).
  bool (*openSymbolLibrary)(const FSSpec* file) = nullptr;
  bool (*openProject)(const FSSpec* file) = nullptr;
  bool (*printSheet)(const FSSpec* file) = nullptr;
  // The quit sequence's steps of the project and the libraries: closing the
  // open project (false when a sheet's save question was cancelled: the quit
  // stops), then, once every window closed, closing the open symbol library
  // and the package reference file.
  bool (*closeProject)() = nullptr;
  void (*closeLibraries)() = nullptr;

  // ---- The sheet window ---------------------------------------------------------------------

  // The procedures of the sheet window's drawing area and of its two panes
  // (the palette and the tool strip), put in place by the tool code; none:
  // the platform's handling.
  WindowProc sheetContentProc = nullptr;
  WindowProc sheetPaletteProc = nullptr;
  WindowProc sheetToolStripProc = nullptr;

  // ---- Editing the sheet -------------------------------------------------------------------

  // The sheet's undo record: disposed, and set after a move (kind 1 with the
  // reversing offset in where) or a rotation or mirror (kind 4 with the
  // centre in where and the reversing code).
  void (*disposeSheetUndo)(SheetRecord* sheet) = nullptr;
  void (*setSheetUndo)(SheetRecord* sheet, int16_t kind, Point where, int16_t code) = nullptr;
  // The component text dialog for a newly placed component (when automatic
  // designators are off).
  void (*editComponentTexts)(SheetRecord* sheet, SheetComponent* component) = nullptr;
  // The text being typed in place in the sheet (SheetTextEditState). Empty:
  // no text is typed.
  SheetTextEditState* (*sheetTextEdit)(SheetRecord* sheet) = nullptr;
  // A project sheet's window closes and the sheet stays loaded: what is being
  // typed in it is committed, its selection cleared and its zoom forgotten.
  void (*projectSheetWindowClosing)(SheetRecord* sheet) = nullptr;
  // Resets the find state (Find sits above the editing room).
  void (*resetFind)(bool all) = nullptr;
  // Find's selection of the first wire of the current sheet's net of that
  // name (length-prefixed).
  bool (*findNetWireByName)(const unsigned char* name) = nullptr;

  // ---- The palette and the tool strip ------------------------------------------------------

  // A double click on the preview: the symbol editor's opening of the
  // current library symbol.
  void (*editCurrentLibrarySymbol)() = nullptr;
  // A double click on the current net-symbol tool: the symbol editor's
  // opening of that net symbol.
  void (*editNetSymbol)(int16_t n) = nullptr;
  // A double click on the symbol's name: the symbol editor's renaming of the
  // current library symbol.
  void (*renameLibrarySymbol)() = nullptr;
  // The tool strip's sheet buttons: project sheet n shown in the window
  // (none: in its own window, opened or brought forward); false when it could
  // not be loaded.
  bool (*showProjectSheet)(int32_t sheet, WindowRef window) = nullptr;

  // ---- Menus, texts and pages --------------------------------------------------------------

  // The menus' view of the parts that keep state of their own (selection,
  // undo, libraries, the project, packaging, the text window); each part
  // fills its fields and hands on to the one installed before it.
  void (*schematicMenuState)(int16_t kind, WindowRef front, SchematicMenuState* state) = nullptr;
  // The symbol editor describes its window's texts here (false: not one of
  // its windows); empty, Hide/Show text does nothing in a symbol window.
  bool (*symbolPinTextContext)(WindowRef window, PinTextContext* context) = nullptr;
  // The About box.
  void (*showSchematicAbout)() = nullptr;
  // The number dialog: a value from 1 to maximum asked with the prompt and
  // the unit beside the field, *value shown first; true when confirmed.
  // Empty: the commands that ask for a number say they are not available.
  bool (*askSchematicNumber)(const char* prompt, const char* unit, int32_t maximum, int32_t* value) = nullptr;
  // The save question of a modified text (the window's title): 1 save, 2
  // discard, 0 cancel. Empty: the window is kept (nothing is lost).
  int16_t (*askSaveText)(std::string_view title) = nullptr;
  // The printer's page for the sheet (its print record); false when there is
  // none (page breaks are then not drawn).
  bool (*sheetPageInfo)(SheetRecord* sheet, PrinterPageInfo* info) = nullptr;
};
extern SchematicEditorHooks gSchematicEditorHooks;

HookRecordInfo SchematicEditorHookRecord();
