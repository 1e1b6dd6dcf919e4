// The start of every program: StartApplication makes the Qt application,
// records the program's name and command line with the kit, puts the view in
// place and calls the program's main. When the environment variable
// QUORL_SCRIPT names a script file, the program runs with no display
// (QT_QPA_PLATFORM=offscreen) and follows the script instead of a person
// (platform/testing/ScriptRunner.h, docs/testing.md).
#pragma once

#include <cstdint>
#include <string_view>

// Returns what appMain returns (a scripted run: 1 when the script failed, 2
// when it could not be read); the main window is destroyed before it returns.
// programName names the program's resource folder (resources/<programName>).
int StartApplication(int argc, char** argv, std::string_view programName, int16_t iconId,
                     int (*appMain)());
