// Menus: menus and menu bars loaded from resources, their items with command
// ids, key equivalents, enabled states, check marks and submenus; the
// menu-adjust hooks; and the command road: a menu choice, a key equivalent or a
// command issued by code becomes a MenuCommandRecord that the program's command
// handler gets first, then the front window's procedure, then the kit's
// standard handling (close 203, quit 208, and cut, copy, paste and clear
// 302-305 in the front dialog).
//
// Texts are Windows-1252 bytes. An item text may carry a mnemonic ("&File");
// its key equivalent is kept apart from the text (docs/resources.md: "`N").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

struct MenuRecord;
using MenuRef = MenuRecord*;

// The kit's standard commands.
enum : uint16_t {
  kCloseCommand = 203,
  kQuitCommand = 208,
  kCutCommand = 302,
  kCopyCommand = 303,
  kPasteCommand = 304,
  kClearCommand = 305,
};

// ---- Menus ---------------------------------------------------------------------------
// The menu with this id: loaded from its resource on first use ("menus/<id>.menu",
// docs/resources.md) and kept, with every change, for the rest of the run.
// nullptr when there is no such menu or its resource is not valid.
MenuRef GetMenuHandle(int16_t menuId);
// A new empty menu (it replaces a menu of that id already loaded).
MenuRef NewMenu(int16_t menuId, std::string_view title);
int16_t GetMenuID(MenuRef menu);
std::string GetMenuTitle(MenuRef menu);
// The title's enabled state (a disabled title disables the whole menu).
bool IsMenuEnabled(MenuRef menu);

// Items count from 1; separators are items.
int16_t CountMenuItems(MenuRef menu);
// Appends an item (text "-" appends a separator) with a command id; returns its number.
int16_t AppendMenuItem(MenuRef menu, std::string_view text, uint16_t command);
// Inserts after item afterItem (0: at the top); returns its number.
int16_t InsertMenuItem(MenuRef menu, int16_t afterItem, std::string_view text, uint16_t command);
void DeleteMenuItem(MenuRef menu, int16_t item);
bool IsMenuItemSeparator(MenuRef menu, int16_t item);
void SetMenuItemText(MenuRef menu, int16_t item, std::string_view text);
std::string GetMenuItemText(MenuRef menu, int16_t item);
void SetMenuItemCommandID(MenuRef menu, int16_t item, uint16_t command);
uint16_t GetMenuItemCommandID(MenuRef menu, int16_t item);
void EnableMenuItem(MenuRef menu, int16_t item, bool enabled);
bool IsMenuItemEnabled(MenuRef menu, int16_t item);
void CheckMenuItem(MenuRef menu, int16_t item, bool checked);
bool IsMenuItemChecked(MenuRef menu, int16_t item);
// The item's Ctrl key equivalent: an upper-case letter or a digit, 0 for none;
// or kDeleteKeyLabel (written "`Del" after the text in a menu resource): the
// item is what the plain Delete key does in the window, which it shows.
constexpr char kDeleteKeyLabel = 0x7F;
char GetMenuItemKey(MenuRef menu, int16_t item);
// An icon resource shown with the item (0: none).
void SetMenuItemIconID(MenuRef menu, int16_t item, int16_t iconId);
int16_t GetMenuItemIconID(MenuRef menu, int16_t item);
// The submenu an item opens (0: none).
void SetMenuItemSubmenu(MenuRef menu, int16_t item, int16_t submenuId);
int16_t GetMenuItemSubmenu(MenuRef menu, int16_t item);
// The first item of the menu (or its submenus, depth first) carrying the command; 0 none.
int16_t FindMenuItemByCommand(MenuRef menu, uint16_t command, MenuRef* found = nullptr);

// The items whose text is "<fonts>" become one item per installed font
// (GetInstalledFontNames), each with the same command id and the font's text.
// Returns the number of fonts put in.
int16_t ExpandFontsItem(MenuRef menu);
// Appends the names of the program's resources of a kind: "fonts" appends the
// installed fonts, any other kind the ids of "<kind>/<id>.*" resources. Each new
// item carries the menu's command for it (menu id x 100 + item).
void AppendResMenu(MenuRef menu, std::string_view resourceKind);

// The same, by command id over the menus of the current menu bar (and their
// submenus): every item carrying the command.
void EnableMenuCommand(uint16_t command, bool enabled);
void CheckMenuCommand(uint16_t command, bool checked);

// ---- Menu bars ------------------------------------------------------------------------
// Shows menu bar barId ("menubars/<id>.menubar"): its menus in order. False,
// with the bar unchanged, when it cannot be loaded or one of its menus is missing.
bool SetMenuBar(int16_t barId);
int16_t GetMenuBarID();
// The menus of the current bar, in order.
std::vector<MenuRef> GetMenuBarMenus();
// Tells the view that menus changed (texts, items, states).
void DrawMenuBar();
// Puts the menu on the current bar before the menu beforeId (0, or a menu
// not on the bar: at the end); nothing when it is on the bar already. A
// menu bar shown later (SetMenuBar) does not have it.
void InsertMenu(MenuRef menu, int16_t beforeId);
// Takes the menu off the current bar; it stays known.
void DeleteMenu(int16_t menuId);
// Takes the menu off the bar and forgets it: its MenuRef is no longer valid,
// and GetMenuHandle loads it anew from its resource when it has one.
void DisposeMenu(int16_t menuId);

// ---- Pop-up menus ---------------------------------------------------------------------
// Shows the menu (and its submenus) at a point of the screen (global
// coordinates) and waits for the person's choice: the chosen item's command
// id, or 0 when nothing was chosen. The adjust pass does not run for it.
uint16_t PopUpMenuSelect(MenuRef menu, Point where);

// ---- Menu adjusting ------------------------------------------------------------------------
// What the kit hands a menu-adjust hook, once per menu title and per item of
// the current bar (submenus included).
struct MenuAdjustRecord {
  WindowRef window;         // the window whose hook runs; nullptr for the global hook
  unsigned char* itemText;  // a length-prefixed buffer of 255 bytes that arrives empty;
                            // a text left in it becomes the item's text (items only)
  uint16_t command;         // title: the menu id; an item with a submenu: the submenu's
                            // id; any other item: its command id
  uint8_t enabled;          // in/out; arrives 1
  uint8_t checked;          // in/out; arrives as the item's check mark
  uint8_t hasSubmenu;       // 1 for a title or an item that opens a submenu
  uint8_t descend;          // in/out; arrives as hasSubmenu; cleared: the items below are skipped
  uint8_t modalUp;          // 1 while a modal dialog is up
  uint8_t titlesOnly;       // 1 in the pass at window activation: only titles are visited
};
// A hook answers true to end the chain (the front window's hook runs before the global one).
using MenuAdjustHook = bool (*)(MenuAdjustRecord* record);
// The hook of a window (window nullptr: the global hook); nullptr removes it.
void SetMenuAdjustHook(WindowRef window, MenuAdjustHook hook);
// Runs the adjust pass over the current menu bar. The kit runs it before a menu
// is shown, before a key equivalent is matched, and with titlesOnly when a
// window is activated. After the hooks: the check mark is applied to entries
// without a submenu, the enabled state when it differs, the text when the hook
// left one.
void AdjustMenuBar(bool titlesOnly);

// ---- Commands -------------------------------------------------------------------------------
#pragma pack(push, 2)
struct MenuCommandRecord {
  int32_t kind;      // 15 for a menu command
  uint16_t command;  // the command id
  int16_t item;      // the item's position in its menu; for an expanded font item the
                     // font's number in GetInstalledFontNames (from 1)
  uint8_t byKey;     // 1 from a key equivalent
  uint8_t shiftDown;
  uint8_t optionDown;  // Alt
  uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(MenuCommandRecord) == 12);
enum : int32_t { kMenuCommandKind = 15 };

// The program's command handler: gets the front window (nullptr for none) and
// the record; answers 1 when it handled the command. It may rewrite the
// record's command for the kit's standard handling that follows a 0.
using CommandHandler = uint8_t (*)(WindowRef window, MenuCommandRecord* record);
void SetCommandHandler(CommandHandler handler);
CommandHandler GetCommandHandler();

// The command road for a record: the command handler with the front window,
// then (left) the front window's procedure with kCommandMessage, then (left)
// the kit's standard handling. True when something handled it.
bool DispatchMenuCommand(MenuCommandRecord* record);
// Issues a command by id through the same road (a record with only the command
// set, as code issues commands). Answers 1 when it was handled.
uint8_t DoMenuCommandId(WindowRef window, uint16_t command);
// The same with modifier bits (Events.h kEventShift, kEventAlt).
uint8_t SendCommand(WindowRef window, uint16_t command, uint8_t modifiers);
// The kit's standard handling of a command nothing else took: 203 closes the
// front window (so does a Close whose id ends in 203 in a hundred-block of the
// program's own, such as 2203), 208 quits (RequestQuit), 302-305 cut, copy,
// paste and clear in the front dialog's edit item. True when it acted.
bool StandardCommand(const MenuCommandRecord* record);

// A menu choice by the person: menuId's item (expanded font items give the
// font's number as the record's item). False when the item cannot be chosen;
// handled, when given, tells what the command road answered (DispatchMenuCommand).
bool ChooseMenuItem(int16_t menuId, int16_t item, uint8_t modifiers, bool* handled = nullptr);
// Ctrl + key: the adjust pass runs, then the first enabled item of the bar
// (under enabled titles, submenus included) with that key equivalent is
// chosen. False when no item has it (the key goes on to the window).
bool MenuKey(char key, uint8_t modifiers);

// ---- Menu resources ----------------------------------------------------------------------------
// One menu of a resource as parsed.
struct MenuItemSpec {
  bool separator = false;
  std::string text;  // Windows-1252, without the key equivalent
  uint16_t command = 0;
  char key = 0;
  bool enabled = true;
  bool checked = false;
  int16_t submenu = 0;
  int16_t iconId = 0;
};
struct MenuSpec {
  int16_t id = 0;
  std::string title;
  bool enabled = true;
  std::vector<MenuItemSpec> items;
};
// Reads the text of a menu resource: one or more menus. False, with a message
// naming the line, when it is not valid.
bool ParseMenuResource(std::string_view text, std::vector<MenuSpec>& menus, std::string* error = nullptr);
// Reads the text of a menu-bar resource.
bool ParseMenuBarResource(std::string_view text, int16_t* barId, std::vector<int16_t>& menuIds,
                          std::string* error = nullptr);
// Forgets every menu and the menu bar (tests).
void ResetMenus();
