// The menu-adjust pass of the board editor: before a menu opens, before a key
// equivalent is matched and (titles only) when a window is activated, the kit
// offers every title and item of the menu bar to AdjustMenus, which sets its
// enabled state, check mark and text from the front window, the current
// design and the program-wide values. It also rebuilds the Window menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/database/records/DesignSettings.h"
#include "board/shell/settings/CommandContext.h"
#include "kit/TextStyle.h"
#include "platform/ui/Menus.h"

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
extern std::vector<WindowMenuEntry> gBoardWindowMenuEntries;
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

// What the menus read of the open footprint editor; the editor fills it
// through gBoardShellHooks.footprintEditorMenuState (false, or no hook: no editor record).
struct FootprintEditorMenuState {
  uint8_t hasElements;       // an element list
  int16_t selectedElements;  // elements with their selected flag
  int16_t currentElement;    // from 1, 0 none
  int16_t currentElementKind;
  int16_t selectedTextCount;
  uint8_t currentTextMirrored;  // the current (selected) text's left-reading bit
  uint8_t currentTextVector;    // and its vector bit
  uint8_t hasCurrentText;
  uint8_t vectorDisplay;   // the editor's display-as-vector flag
  int16_t toolMode;        // 1 the text tool
  uint8_t textEditActive;  // a text is being typed
  uint8_t textRange;       // and it holds characters
  int16_t undoKind;        // 0 nothing to undo
  uint8_t gridSnap;
  uint8_t gridShown;
  uint8_t datumShown;
  int32_t placeGrid;
  int32_t traceGrid;
  int16_t scale;
  uint8_t fromCurrentChannelLibrary;  // its footprint comes from the current channel's library
  TextStyle* menuTextStyle;           // what the Text menu reflects: the one selected text's style, the
                                      // style of the text being typed, else the editor's default (none
                                      // while several texts are selected)
};
// The open footprint editor's state; false when there is no editor record.
bool GetFootprintEditorMenuState(FootprintEditorMenuState* state);

// Program-wide values of the Layout and Text menus.
extern uint8_t gShowTrackLength;     // Layout > Design Info > Show Track Length
extern uint8_t gLeftReadingDefault;  // new texts read left (mirrored)
extern uint8_t gVectorTextDefault;   // new texts are drawn with the stroke font

// The Scale menu (2700) and the Art menu (2600).
void AdjustScaleMenu(int16_t kind, MenuAdjustRecord* record, bool document);
void AdjustArtMenu(int16_t kind, MenuAdjustRecord* record, bool document);

// What the Text menu reflects for the front window: the design's default
// style (none for other windows), refined by the editing code's hook (the
// selected text, the text being typed).
void SetTextMenuState(int16_t kind, bool withSelection);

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

// v below 1000: "." and three digits (5 gives .005); else v / 1000, "." and
// three digits (1250 gives 1.250).
std::string FormatThousandths(int32_t value);

// ---- Items that show a remembered custom value ------------------------------------------
// How the number of a custom-value item reads: thousandths of an inch, a
// plain count, a pin count stored per row (shown doubled), an angle in
// degrees, or the custom scale in tenths (shown times ten).
enum class CustomNumber : uint8_t { kThousandths, kDecimal, kDoubled, kAngle, kTenfold };
// The settings block the custom values of the front window come from: the
// front design's, else the defaults record's; none without either.
const WindowSettings* AdjustSettings(int16_t kind);
// With Ctrl down the item reads setText (choosing it with Ctrl still held
// asks for a new value: the dispatcher reads Ctrl as the item is chosen,
// gSetCustomValueRequested); otherwise it reads the low 16 bits of
// the slot as the form says, a separator (two blanks, " Deg. " for angles)
// and the word. Leaves the check mark and enabled state to the caller.
void AdjustCustomValueItem(MenuAdjustRecord* record, int32_t slot, CustomNumber form, const char* word,
                           const char* setText);

// The DXF menu (2000): 2001 and 2003 need a current design, the others a
// design window in front.
void AdjustDXFMenu(int16_t kind, MenuAdjustRecord* record, bool document);
