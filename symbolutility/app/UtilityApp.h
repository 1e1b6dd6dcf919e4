// The symbol-library utility's start-up: the same early set-up as the
// schematic editor (the application zone, failure frames, the kit's
// application with menu bar 1) with this program's handlers, the editor's
// fixed preferences in place of a preferences file, and every room's
// commands installed into the shell.
//
//   int main(int argc, char** argv) {
//     return StartApplication(argc, argv, kUtilityProgram, kUtilityIconId, SymbolUtilityMain);
//   }
#pragma once

#include <vector>

#include "platform/core/HookRecords.h"

// The single-instance check, the memory, StartUtility and the run loop; 0.
int SymbolUtilityMain();
// Everything after the memory, without the run loop (tests call it too).
void StartUtility();
// The schematic libraries' records as the utility uses them (the members
// its work never reaches optional, each with why), for its start-up test.
std::vector<HookRecordInfo> UtilitySchematicHookRecords();
