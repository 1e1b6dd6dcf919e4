// The schematic editor's command dispatcher: every menu choice, key
// equivalent and command sent by code reaches DoSchematicMenuCommand, which
// finds the front window's kind and hands the command to the handler of its
// menu (File 200, Edit 300, Project 400, Text 500 and the Font menu's 8000,
// Layout 600, Grid 700, Utilities 800, Help 1200, the tool strip's Libs menu
// 1300 and library symbols 1500). The Window menu's items activate their
// windows.
//
// Each menu's handlers sit on a named chain (suite/menus/MenuHandlerChain.h),
// asked front to back: the code of a later part puts its handler in front,
// and what no handler takes reaches the built-in one at the back, which
// tells a command whose code is not in this program yet that it is not
// available. Close (203), Exit (208) and the edit commands of a dialog in
// front are left to the kit.
//
//   uint8_t ProjectCommands(SchematicCommandContext* c);  // 1 when taken
//   SchematicMenuGroupHandlers(400).PutInFront("project", ProjectCommands);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/TextStyle.h"
#include "platform/ui/Menus.h"
#include "suite/menus/MenuHandlerChain.h"

struct SheetRecord;

struct SchematicCommandContext {
  int16_t kind;  // the front window's kind: 101-105, 1 a modeless dialog, 0 none
  uint16_t id;
  MenuCommandRecord* record;
  WindowRef window;  // the front window (document or modeless dialog), or none
};
using SchematicGroupHandler = uint8_t (*)(SchematicCommandContext* context);

// The group of a command: its menu's id (8000 reads 500; 1501-1799 read 1500).
uint16_t SchematicCommandGroup(uint16_t command);
// The group's chain of handlers. The built-in ones are its last entries:
// "file menu" (200), "edit menu" (300), "not available yet" (400, 800),
// "text menu" (500), "layout menu" (600), "grid menu" (700), "window menu"
// (900), "help menu" (1200), "libs menu" (1300, 1400) and "library symbols"
// (1500).
using SchematicMenuGroupChain = MenuGroupChains<SchematicCommandContext>::Chain;
SchematicMenuGroupChain& SchematicMenuGroupHandlers(uint16_t group);
// Each group's handlers by name, front first (groups without any left out),
// for the start-up tests.
std::map<uint16_t, std::vector<std::string>> SchematicMenuGroupChainNames();

// The front window of the kit's documents and modeless dialogs, and its kind.
WindowRef FrontSchematicWindow();
int16_t FrontSchematicKind();

// The command handler the kit calls; 1 when the command was handled.
uint8_t DoSchematicMenuCommand(WindowRef window, MenuCommandRecord* record);
// Puts the built-in handlers in place (and takes out any put in front).
void InstallSchematicCommands();

// "<item>" is not available in this version of the schematic editor.
void ShowNotAvailable(uint16_t command);
std::string NotAvailableMessage(uint16_t command);
// The item's text as the menu shows it (mnemonic marks removed), "" for none.
std::string MenuItemTextOf(uint16_t command);

// The view scale of the front sheet window or symbol editor (percent; -1
// fits the drawing area into the window): the view it leaves becomes the
// Zoom that Edit > Undo goes back to. The grid of new sheets and of the
// front sheet.
void SetViewScale(int16_t scale, int16_t kind);
void SetGridSize(int16_t points, int16_t kind);
// Invalidates the front window whole and its panes.
void InvalFrontWindowPanes(bool whole, bool panes);

// Help > Quick Reference: "QuickRef.htm" of the folder "Help" beside the
// program, else of its sub-folder "Ostrel"; nothing when neither is there.
void OpenHelpFile(const char* page, const char* subfolder);

// Opens the library (a library that does not open has said why, and the
// open one stays), lists its folder in the Libs menu and builds its symbol
// menu; false when it did not open. Libs > New and Open, the libraries the
// menu lists and handed-over library files come here.
bool OpenSymbolLibraryFile(const FSSpec* file);
// Closes the open library and takes its symbol menu away.
void CloseSymbolLibraries();

// Applies a text attribute chosen in the Text menu (1 font, 2 size, 4 face:
// 0 plain, 1 bold, 2 italic) to the front window: the text window's whole
// text; in a sheet or symbol editor the text typed in place, else the
// selected texts, else the style of new texts (with remember a size then
// becomes the window's custom text size).
void ApplyTextAttribute(int16_t kind, int32_t value, int16_t attribute, bool remember);

// Command ids the editor's code names.
enum : uint16_t {
  kNewSheetCommand = 201,
  kOpenSheetCommand = 202,
  kCloseSheetCommand = 203,
  kSaveSheetCommand = 204,
  kSaveSheetAsCommand = 205,
  kExitCommand = 208,
  kExportReportCommand = 222,
  kExportAsciiCommand = 223,
  kExportDxfCommand = 224,
  kSchematicPageSetupCommand = 231,
  kPrintReportCommand = 242,
  kReportsPageSetupCommand = 232,
  kPlotterSetupCommand = 233,
  kPrintArtworkCommand = 241,
  kPrintLibraryCommand = 243,
  kUndoCommand = 301,
  kSelectAllCommand = 306,
  kPreferencesCommand = 307,
  kRerouteCommand = 311,
  kRedrawWindowCommand = 313,
  kSettingsCommand = 315,
  kCustomSizeCommand = 522,
  kSetCustomSizeCommand = 523,
  kPlainCommand = 550,
  kItalicCommand = 552,
  kHideShowTextCommand = 553,
  kTextEditorCommand = 554,
  kCustomScaleCommand = 607,
  kSetCustomScaleCommand = 608,
  kRulersCommand = 609,
  kPageBreaksCommand = 610,
  kMediaSizeCommand = 611,
  kShowGridCommand = 701,
  kGridLockCommand = 702,
  kCustomGridCommand = 710,
  kSetCustomGridCommand = 711,
  kNewLibraryCommand = 1301,
  kOpenLibraryCommand = 1302,
  kAboutCommand = 32050,
  kQuickRefCommand = 1802,
  kFontCommand = 8000,
};
