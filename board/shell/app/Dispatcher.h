// The board editor's command dispatcher: every menu choice, key equivalent
// and command issued by code (the kit's DoMenuCommandId) reaches
// DoMenuCommand. It finds the front document window, hands the handler of the
// command's hundred-block a working copy of that window's view settings,
// writes the copy back afterwards, and keeps a design that needs a full data
// compress from being edited.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignSettings.h"
#include "board/shell/settings/CommandContext.h"
#include "platform/ui/Menus.h"
#include "suite/menus/MenuHandlerChain.h"

// The working copy and the handlers' context: board/shell/settings/CommandContext.h.

// Set by most commands: the status line describes the selection anew.
extern uint8_t gStatusRefresh;
// The program-wide copies of the front design's current net and link.
extern NetRecord* gCurrentNetReference;
extern LinkRecord* gCurrentLinkReference;

// The board side's menu handlers: each hundred-block of commands (Edit 2300,
// Text 2400, Layout 2500, ...) has one chain of named handlers that the
// dispatcher offers the block's commands to, front to back, until one
// answers other than 0 (suite/menus/MenuHandlerChain.h). "In front" means
// asked first:
//
//   uint8_t EditorCommands(MenuCommandContext* c);  // 1 when taken
//   MenuGroupHandlers(2300).PutInFront("footprint editor info", EditorCommands);
//
// A handler that lets the others answer first goes behind them (PutBehind).
// The File (2200), Layout (2500), Art (2600) and Scale (2700) chains start
// with the shell's own handlers ("file menu", "visible layers", "art tools",
// "scale menu").
using MenuGroupChain = MenuGroupChains<MenuCommandContext>::Chain;
MenuGroupChain& MenuGroupHandlers(uint16_t group);
// Each group's handlers by name, front first (groups without any left out),
// for the start-up tests.
std::map<uint16_t, std::vector<std::string>> MenuGroupChainNames();

// Makes the handler the only one of a hundred-block; nullptr puts back the
// shell's own handlers alone: File 2200, Layout > Set Visible Layers 2500
// (DoSetVisibleLayersCommand), the tools' part of the Art menu 2600
// (DoArtToolCommand) and Scale 2700, the other groups none.
void SetMenuGroupHandler(uint16_t group, MenuGroupHandler handler);

// The group of a command: command / 100 * 100.
constexpr uint16_t CommandGroup(uint16_t command) { return uint16_t(command / 100 * 100); }
// Whether a design that needs a full data compress still allows the command:
// ids up to 200, 2200, 2203, 2218, 2500-2521, 2700-2721, 3700, 3704.
bool CompressGateAllows(uint16_t id);

// The command handler the kit calls (the window argument is not used).
// Answers 1 when the command was handled, 0 for the kit's standard handling.
uint8_t DoMenuCommand(WindowRef window, MenuCommandRecord* record);

// Command 6800: opens the quick-reference page "W_LAQuickRef.html" of the
// "Help" folder beside the program with the desktop's viewer (a browser). A
// missing page, and a desktop where no browser could open it, are told with
// a stop alert naming where the page is.
void OpenBoardHelpFile(const char* name);
// The Route menu (3601..3622) and the Utilities menu's Dynamic Place, DRC
// and DRC browsing commands (3721..3748, and any other Utilities command no
// handler takes but Find, Verify, Sort and Resequence) go to these hooks (window kind,
// command id) when they are set; the commands count as handled either way.
using CommandHook = bool (*)(int16_t kind, int16_t id);
