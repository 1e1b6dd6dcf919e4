// The menu-adjust pass of the board editor: before a menu opens, before a key
// equivalent is matched and (titles only) when a window is activated, the kit
// offers every title and item of the menu bar to AdjustMenus, which sets its
// enabled state, check mark and text from the front window, the current
// design and the program-wide values. It also rebuilds the Window menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/TextStyle.h"
#include "platform/ui/Menus.h"

// Set when a custom-value item is shown in its set form (Ctrl held); the
// item's handler asks for a new value and clears it.
extern uint8_t gSetCustomValueRequested;
// The style the Text menu reflects and whether a text is being typed
// (SetTextMenuState).
extern TextStyle* gMenuTextStyle;
extern uint8_t gTextEditActive;
// Printer Setup was completed in this run.
extern uint8_t gPrinterSetUpDone;

// One entry of the Window menu.
struct WindowMenuEntry {
  WindowRef window;
  std::string title;
  int16_t iconId;
};
extern std::vector<WindowMenuEntry> gWindowMenuEntries;
constexpr int16_t kWindowMenuId = 6100;
constexpr int32_t kMaxWindowMenuEntries = 80;

// The hook; always true.
bool AdjustMenus(MenuAdjustRecord* record);

// The routine of one menu's hundred-block (the menus whose rules come with
// their handlers); it receives the front window's kind, the record and
// whether a document window is in front. None leaves the entries as the kit
// delivered them.
using MenuAdjustRoutine = void (*)(int16_t kind, MenuAdjustRecord* record, bool document);
void SetMenuAdjustRoutine(uint16_t group, MenuAdjustRoutine routine);

// The File menu's texts and enabled states.
void AdjustFileMenu(int16_t kind, MenuAdjustRecord* record, bool document);

// What the Text menu reflects for the front window: the design's default
// style (none for other windows), refined by the editing code's hook (the
// selected text, the text being typed).
void SetTextMenuState(int16_t kind, bool withSelection);
// Whether the footprint editor in front edits a footprint of the current
// channel's library (File > Save needs that); installed by the editor.
extern bool (*gEditorFromChannelLibraryHook)();
extern void (*gTextMenuStateHook)(int16_t kind, bool withSelection, TextStyle** style,
                                  uint8_t* editActive);

// The Font submenu's item carrying the check mark, 0 for none.
extern int16_t gFontMenuCheckedItem;
// The 1-based position of the style's font in the Font menu's font table
// (gFontTable); 0 for no style or a font the menu does not list.
int16_t FontMenuItemOfStyle(const TextStyle* style);
// The Font submenu entry of the Text menu: its items are not visited; the
// check mark moves to the font of gMenuTextStyle (none when it is not listed).
void AdjustFontSubmenu(MenuAdjustRecord* record);

// Rebuilds the Window menu from the windows, front first (at most 80),
// sorted by title in natural order; "None", disabled, when there is none.
bool BuildWindowMenu(WindowRef front);
// The natural order of two titles: runs of digits compare by value, letters
// without case. Negative, 0 or positive.
int CompareLabelsNatural(const std::string& a, const std::string& b);

// v below 1000: "." and three digits (5 gives .005); else v / 1000, "." and
// three digits (1250 gives 1.250).
std::string FormatThousandths(int32_t value);
