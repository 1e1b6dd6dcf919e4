// The circuit editor's one install at start-up, in the program's own folder:
// the schematic editor's rooms (InstallSchematicEditorRooms) and the
// program's answers to the schematic database's calls out (a sheet read or
// saved has its title block expanded, opening a sheet makes its folder a
// library folder). Main sets it as the editor's program start
// (gSchematicEditorHooks.programStart), which SchematicEarlyInit runs; the
// start-up test runs the very same install over the records of every library
// the program links (CircuitEditorHookRecords).
#pragma once

#include <vector>

#include "platform/core/HookRecords.h"

void InstallCircuitEditorHooks();

// The records of the libraries the circuit editor is built from.
std::vector<HookRecordInfo> CircuitEditorHookRecords();
