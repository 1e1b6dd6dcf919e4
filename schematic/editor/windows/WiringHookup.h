// Connects the schematic database's wiring code to the editor: the Signal
// Information, Bus Members, Cross-Sheet Connection and confirmation dialogs,
// the Shift key, the warning beep and the automatic-naming preference.
// Called once at start-up.
//
//   InstallWiringHooks();
#pragma once

void InstallWiringHooks();
