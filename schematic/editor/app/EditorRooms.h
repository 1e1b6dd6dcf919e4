// The install of the schematic editor's rooms, in the order they build on
// each other: every room's menu handlers (the menus' named chain
// gMenuStateParts among them), the sheet windows, wiring, editing with its
// undo and Find, the tools and the project's sheets, each handing what it
// offers down to the rooms below it. A program built on the editor runs it
// from its own install (circuiteditor/CircuitEditorHooks.h), which adds what
// is the program's own to choose.
#pragma once

void InstallSchematicEditorRooms();
