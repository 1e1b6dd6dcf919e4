// The circuit editor's one install at start-up: the menu handlers of every
// room and every hook of the records the schematic libraries call through
// (gSchematicDatabaseHooks, gSheetDocumentHooks, gSchematicEditorHooks, the
// project window's). SchematicEarlyInit calls it; the start-up test checks
// that it leaves no member empty that is not optional.
#pragma once

#include <vector>

#include "platform/core/HookRecords.h"

void InstallCircuitEditorHooks();

// The records the circuit editor fills.
std::vector<HookRecordInfo> CircuitEditorHookRecords();
