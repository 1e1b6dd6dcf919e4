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
int StartApplication(int argc, char** argv, std::string_view programName, int16_t iconId, int (*appMain)());

// Before the Qt application is made: screens of 1.5 device pixels per pixel
// or more show at a whole-number scale (1.5 becomes 2, 1.25 stays 1), so the
// one-bit images of palettes, rulers and status bars are enlarged by whole
// pixels and stay sharp. A fractional QT_SCALE_FACTOR is rounded the same
// way; QT_SCALE_FACTOR_ROUNDING_POLICY, when a person sets it, still wins.
void PrepareDisplayScaling();

// After the Qt application is made (it adopts the person's locale): numbers
// in files and fields are converted by the C rules whatever the locale, so
// "12.5" is twelve and a half under a German locale too.
void KeepNumbersLocaleIndependent();

// Ends the front-most modal box (a dialog, a message box, a file dialog) as
// cancelled, without asking its procedure, for a termination request that
// arrives while one is open. False when none is open.
bool CancelFrontModalBox();
