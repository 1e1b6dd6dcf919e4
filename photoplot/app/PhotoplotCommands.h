// The photoplotter's menus and commands. The program is built on the board
// editor's shell: the same design windows, readers, scale and file commands,
// with its own menu bar (File, Edit, Layout, Art, Scale, Gerber, Utilities,
// Window, Help), its own dispatcher in front of the board editor's, its own
// menu-adjust hook and the Gerber options. Its start-up and its one install
// of the libraries' hooks are the program's own (photoplotter/PhotoplotterStart.h).
#pragma once

#include <cstdint>

#include "photoplot/hooks/PhotoplotHooks.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

inline constexpr const char kPhotoplotterProgram[] = "photoplotter";
inline constexpr const char kPhotoplotterName[] = "Quorl-Photoplot";
inline constexpr const char kPhotoplotterLogName[] = "Gbr_logfile.txt";
constexpr int16_t kPhotoplotterIconId = 1128;

// Options of the Gerber options dialog that the outputs do not read.
extern bool gMirrorHorizontal;
extern bool gSerialPortPrinter;
extern int32_t gSerialBaudRate;

// The photoplotter's own menu handlers (File, Edit, Layout, Utilities,
// Gerber) in front of those the board code installed, which keep the
// commands passed on.
void InstallPhotoplotMenuHandlers();

// Layout > Design Info > Get Drill Table builds the table as the board
// editor does (its checks of the drill templates and their messages), but
// the photoplotter has no tool to place it: it says so instead of offering
// the table for placement.
inline constexpr const char kPhotoplotDrillTableMessage[] =
    "The Drill Table is built, but the photoplotter has no tool to place it: place it on the board with "
    "the board editor's Layout > Design Info > Get Drill Table.";
// Option defaults, the aperture table, the scrap documents and the normal
// menu bar.
void InitPhotoplotGlobals();
// InstallPhotoplotMenuBar (bar 56 for mode -1, 66 otherwise) is in
// photoplot/hooks/PhotoplotHooks.h.

// Issues a command through the dispatcher as code does.
bool SendPhotoplotCommand(WindowRef window, uint16_t command);
// The command handler: the photoplotter's handlers by the command's group;
// the groups the photoplotter has no menu for are not handled.
uint8_t DispatchPhotoplotCommand(WindowRef window, MenuCommandRecord* record);
// The menus' handlers: the front window's kind and the command; 1 when handled.
uint8_t DoGerberMenuCommand(int16_t kind, uint16_t id);

// The menu-adjust hook and the updaters of the File and Gerber menus.
bool UpdatePhotoplotMenuBar(MenuAdjustRecord* record);
void UpdatePhotoplotFileMenu(int16_t kind, MenuAdjustRecord* record);
void UpdateGerberMenu(int16_t kind, MenuAdjustRecord* record);

// Dialog 431 "Gerber Photo Plotter Options": a click sets its option at
// once; OK and Cancel only close the dialog.
constexpr int32_t kGerberOptionsDialogId = 431;
enum : int16_t {
  kOptionsMultipleAperture = 4,
  kOptionsSingleAperture = 5,
  kOptionsFillYes = 7,
  kOptionsFillNo = 8,
  kOptionsMirrorYes = 10,
  kOptionsMirrorNo = 11,
  kOptionsToDisk = 14,
  kOptionsToSerial = 15,
  kOptionsHeader = 16,
  kOptionsPrinter = 18,
  kOptionsModem = 19,
  kOptionsBaud1200 = 21,
  kOptionsBaud19200 = 24,
};
void RunGerberOptionsDialog();
int16_t GerberOptionsDialogProc(DialogRef dialog, const DialogMessage* message);
void UpdateGerberOptionsDialog(DialogRef dialog);
