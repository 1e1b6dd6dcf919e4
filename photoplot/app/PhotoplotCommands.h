// The photoplotter's start-up, menus and commands. It is built on the board
// editor's shell: the same design windows, readers, scale and file commands,
// with its own menu bar (File, Edit, Layout, Art, Scale, Gerber, Utilities,
// Window, Help), its own dispatcher in front of the board editor's, its own
// menu-adjust hook and the Gerber options.
//
//   int main(int argc, char** argv) {
//     return StartApplication(argc, argv, kPhotoplotterProgram, kPhotoplotterIconId,
//                             [] { return AppMainFor(kPhotoplotterProgram,
//                                                    kPhotoplotterName, PhotoplotStartCallback); });
//   }
#pragma once

#include <cstdint>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

inline constexpr const char kPhotoplotterProgram[] = "photoplotter";
inline constexpr const char kPhotoplotterName[] = "Quorl-Photoplot";
inline constexpr const char kPhotoplotterLogName[] = "Gbr_logfile.txt";
constexpr int16_t kPhotoplotterIconId = 1128;
constexpr int16_t kPhotoplotMenuBar = 66;    // the normal bar
constexpr int16_t kPhotoplotJobMenuBar = 56; // while a photoplot job runs

// Options of the Gerber options dialog that the outputs do not read.
extern bool gMirrorHorizontal;
extern bool gSerialPortPrinter;
extern int32_t gSerialBaudRate;

// The board editor's start-up with the photoplotter's command handler, menu
// adjust hook, globals, log name and menu bars; then the start hooks, the
// program's hooks (InstallPhotoplotterHooks), and the design-open dialog
// (command 2202) unless the command line names designs. Always true.
bool PhotoplotStartCallback();
// The photoplotter's one install of the hooks and handlers of the libraries
// it uses: the board code's drawing and report export, its own menus' handlers
// in front of the board code's, and the photoplot record (PhotoplotHooks.h).
void InstallPhotoplotterHooks();
// Option defaults, the aperture table, the scrap documents and the normal
// menu bar.
void InitPhotoplotGlobals();
// Installs bar 56 for mode -1 and bar 66 otherwise.
void InstallPhotoplotMenuBar(int16_t mode);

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
