// The schematic editor's hooks. The editor calls nothing out of itself but
// its program's start (programStart); what it calls inside itself is a plain
// call, or handed down by the room above (the sheet windows get the tools'
// handlers, the editing code the undo's record keeping, the text being typed
// and Find's reset, the drawing the printer's page, the palette the symbol
// editor's and the project's commands, the project window its actions, the
// text window its save question), and the menus' state is the named chain
// gMenuStateParts. The record holds the program's start and the editor's test
// seams, each defaulting to the editor's own work. SchematicEditorHookRecord
// names the members for the start-up tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/HookRecords.h"

// The seams' defaults, each defined beside its work: the quit sequence's
// closing of the open project (false when a sheet's save question was
// cancelled: the quit stops) and, once every window closed, of the open
// symbol library and the package reference file (menus/ProjectCommands,
// menus/SchematicCommands); the number dialog, a value from 1 to maximum
// asked with the prompt and the unit beside the field, *value shown first,
// true when confirmed (dialogs/EditorDialogs).
bool CloseCurrentProject();
void CloseSymbolLibraries();
bool AskSchematicNumber(const char* prompt, const char* unit, int32_t maximum, int32_t* value);

struct SchematicEditorHooks {
  // Run by SchematicEarlyInit once the application is set up: the program
  // installs the code of the editor's rooms and its own there
  // (InstallCircuitEditorHooks).
  void (*programStart)() = nullptr;

  // ---- Test seams ------------------------------------------------------------------------
  bool (*closeProject)() = CloseCurrentProject;
  void (*closeLibraries)() = CloseSymbolLibraries;
  bool (*askSchematicNumber)(const char* prompt, const char* unit, int32_t maximum,
                             int32_t* value) = AskSchematicNumber;
};
extern SchematicEditorHooks gSchematicEditorHooks;

HookRecordInfo SchematicEditorHookRecord();
// The library's records, for the start-up tests of the programs built on it.
std::vector<HookRecordInfo> SchematicEditorLibraryHookRecords();
