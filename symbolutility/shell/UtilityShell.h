// The symbol-library utility's shell: its command ids, the window type codes
// its menu rules test, the command road (DispatchUtilityCommand), the menu
// rules (AdjustUtilityMenus) and the handlers of documents handed over or
// dropped. The shell owns no conversion of its own: the start-up hands it
// the table of the entries of the rooms above it (the ASCII library, the
// updaters, the Device Mover and Sorter), and the shell calls them.
//
//   UtilityCommands commands;                     // start-up
//   commands.exportLibraryToAscii = ExportLibraryToAscii;
//   PutUpdaterCommands(&commands);                // each room its entries
//   HandUtilityCommands(commands);
//   SetCommandHandler(DispatchUtilityCommand);
//   SetMenuAdjustHook(nullptr, AdjustUtilityMenus);
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

inline constexpr const char kUtilityProgram[] = "symbolutility";
constexpr int16_t kUtilityIconId = 128;
constexpr int16_t kUtilityMenuBarId = 1;

// Menus and command ids.
enum : uint16_t {
  kUtilityFileMenu = 200,
  kUtilityEditMenu = 300,
  kUtilitySortMenu = 1100,
  kUtilityHelpMenu = 1200,
  kUtilityExitCommand = 208,
  kUpdateSchematicCommand = 250,
  kUpdateLibraryCommand = 251,
  kAsciiToLibraryCommand = 252,
  kLibraryToAsciiCommand = 253,
  kDeviceMoverCommand = 254,
  kDeviceSorterCommand = 255,
  kUtilityUndoCommand = 301,
  kUtilityCutCommand = 302,
  kUtilityCopyCommand = 303,
  kUtilityPasteCommand = 304,
  kUtilityDeleteCommand = 305,
  kUtilityAboutCommand = 32050,
};

// The type codes of the windows the menu rules test: the Device Mover (the one
// dialog that stays open beside the menus), the Device Sorter, a sheet.
enum : int16_t {
  kUtilityDialogWindowType = 1,
  kDeviceSorterWindowType = 201,
  kUtilitySheetWindowType = 101,
};

// A library without items: the Sorter has nothing to show and an old one
// nothing to update.
inline constexpr const char kLibraryHasNoItemsMessage[] = "The library contains no items!";

// The Device Mover (either list) and the Device Sorter each keep a library's
// directory and rewrite the file from it: a second directory of the same file
// (the other tool opening it, a conversion writing over it) would lose what
// one of them wrote, so whatever would make one is refused with these.
inline constexpr const char kLibraryInMoverMessage[] = "This library is open in the Device Mover already.";
inline constexpr const char kLibraryInSorterMessage[] = "This library is open in the Device Sorter already.";

// What a dropped file or a handed-over library holds, as the updaters tell it.
enum class OldFileKind : uint8_t { none, oldSheet, oldLibrary };

// The entries of the rooms above the shell, handed down at start-up; an
// entry left empty makes its command do nothing.
struct UtilityCommands {
  void (*updateSchematicFile)(const FSSpec* file) = nullptr;  // 250, sheets handed over
  void (*updateSymbolLibrary)(const FSSpec* file) = nullptr;  // 251, old libraries
  void (*importAsciiLibrary)(const FSSpec* file) = nullptr;   // 252, ".ASC" files
  void (*exportLibraryToAscii)() = nullptr;                   // 253
  void (*openDeviceMover)() = nullptr;                        // 254
  void (*sortLibraryDevices)(const FSSpec* file) = nullptr;   // 255, current libraries
  // The Sort menu's commands (1100-1199) while the Device Sorter is open.
  void (*sortCommand)(WindowRef window, uint16_t command) = nullptr;
  // What the file holds by its contents: an old sheet, an old library, or
  // neither (error: a failure to read it, reported by the shell).
  OldFileKind (*classifyOldFile)(const FSSpec* file, OSErr* error) = nullptr;
  // Quitting: closes the library the Device Sorter had open.
  void (*closeSorterLibrary)() = nullptr;
  // The Device Mover stays open beside the menus: it gets a pass at every
  // idle moment (what the person did on it reaches it, and once it has ended
  // it is put away), and is closed when the program quits.
  void (*serveDeviceMover)() = nullptr;
  void (*closeDeviceMover)() = nullptr;
  // The tool that holds the file open, as its refusal (kLibraryInMoverMessage,
  // kLibraryInSorterMessage); nullptr when none does.
  const char* (*libraryHolder)(const FSSpec* file) = nullptr;
};
// The shell keeps a copy of the table (an empty one before any is handed).
void HandUtilityCommands(const UtilityCommands& commands);
const UtilityCommands& UtilityCommandsInUse();

// Whether both name one file: its device and inode, whatever the names or
// links; false when either is missing.
bool SameLibraryFile(const FSSpec& a, const FSSpec& b);
// True, once the person is told, when the Device Mover or the Device Sorter
// holds the file: opening it in the other tool, or a conversion writing it,
// stops there.
bool RefuseLibraryInUse(const FSSpec* file);

// The type code of the front document or dialog window, 0 when there is none.
int16_t FrontUtilityWindowType(WindowRef* front);

uint8_t DispatchUtilityCommand(WindowRef window, MenuCommandRecord* record);
// True when handled; 208 is not, so that the kit's standard quit runs.
bool DoUtilityFileMenu(int16_t windowType, uint16_t command);
bool AdjustUtilityMenus(MenuAdjustRecord* record);

// Every document handed over at start, by a second start or by the shell.
bool OpenUtilityDocuments(const FSSpec* file);
bool ReportPrintingUnsupported(const FSSpec* file);
// The drop handler: a file dropped on the main frame is converted by its
// contents while the status line names it. A file dropped on any other
// window is passed over (false).
bool UpdateDroppedFile(const FSSpec* file, WindowRef window, int32_t index, int32_t count);
// The quit hook: every window asked to close, then the Device Mover and the
// Sorter's library closed.
bool CloseUtilityWindows();
// The program's event hook: at every idle moment the Device Mover's pass; all
// events go on.
bool HandleUtilityEvent(const EventRecord* event);
void ShowUtilityAbout();
