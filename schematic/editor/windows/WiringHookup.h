// Connects the schematic database's wiring code to the editor: the Signal
// Information, Bus Members, Cross-Sheet Connection and confirmation dialogs,
// the surviving-name question, the Shift key, the warning beep, the
// automatic-naming preference, and the redrawing of what it changes on the
// current sheet (its rectangles, wires, junctions and labels are drawn again
// at the window's next update).
// Called once at start-up.
//
//   InstallWiringHooks();
#pragma once

#include <cstdint>
#include <string>

void InstallWiringHooks();

// Dialog 1044: two nets (or buses) are combined and both have names; the
// first name is on button 3 and the second on button 4. 1 or 2 for the name
// that survives, 0 for Cancel.
constexpr int32_t kSurvivingNameDialogId = 1044;
int16_t RunSurvivingNameDialog(bool buses, const std::string& first, const std::string& second);
