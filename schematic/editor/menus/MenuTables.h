// The tables the schematic editor's menus share: the sizes of the Size menu,
// the scales of the Layout menu, the grids of the Grid menu, and the menu
// adjusting that shows each item enabled, checked and titled for the front
// window before a menu opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/TextStyle.h"
#include "platform/core/HookChain.h"
#include "platform/ui/Menus.h"
#include "suite/menus/WindowMenu.h"

struct SheetRecord;

struct CommandValue {
  uint16_t command;
  int16_t points;
};
// Items 511-521.
inline constexpr CommandValue kSizeItems[] = {{511, 7},  {512, 8},  {513, 9},  {514, 10}, {515, 12}, {516, 14},
                                              {517, 18}, {518, 24}, {519, 36}, {520, 48}, {521, 72}};
// Items 703-709: an eighth of an inch to an inch.
inline constexpr CommandValue kGridItems[] = {{703, 9},  {704, 12}, {705, 18}, {706, 24},
                                              {707, 36}, {708, 54}, {709, 72}};
// Items 601-606 (fit is -1).
inline constexpr CommandValue kScaleItems[] = {{601, 100}, {602, -1}, {603, 200}, {604, 75}, {605, 50}, {606, 25}};
// The largest view scale, also of a custom one.
constexpr int16_t kCustomScaleLimit = 950;

constexpr int16_t kWindowMenuId = 900;
// The Window menu's windows, by item - 1 (rebuilt when the menus are adjusted).
extern std::vector<WindowMenuItem> gWindowMenuEntries;

// What the menus read of the parts of the editor that keep state of their
// own (selection, undo, libraries, the project, packaging, the text window).
// Those above the menus fill it through the chain gMenuStateParts (below);
// without them every field keeps its empty value.
struct SchematicMenuState {
  bool longDrawing = false;  // a long drawing runs: every item disabled
  bool libraryView = false;  // the front sheet shows the open library
  bool libraryOpen = false;
  bool libraryDirectoryLoaded = false;
  bool libraryEntryEditable = false;  // the current library entry is not edit-locked
  bool libraryEntryCurrent = false;
  bool libraryCurrentSymbol = false;  // a current library symbol to place or replace with
  bool symbolEditorSavable = false;   // the front symbol editor may be saved
  bool symbolEditorSavableAs = false;
  bool textMode = false;             // the front window types text in place
  bool textBoxOpen = false;          // ... and a box of typed text is open
  bool textSelection = false;        // and its edit has a selection
  bool textWindowPasteFits = false;  // the clipboard text fits into the text window
  bool placing = false;              // a symbol, wire or net symbol being placed
  std::string undoText;              // "Undo <what>" / "Redo <what>", "" none
  int16_t selectedComponents = 0;    // in the front sheet or symbol editor
  int16_t selectedTexts = 0;
  int16_t removableTexts = 0;
  int16_t selectedBusSegments = 0;
  int16_t projectSelectedComponents = 0;  // over the whole project
  bool wireSelected = false;
  bool sheetHasComponents = false;
  bool sheetHasPackages = false;
  bool packageableComponent = false;  // one selected component with a class, not packaged
  bool projectOpen = false;
  bool projectWindowFront = false;
  std::string projectChosenSheet;      // the sheet chosen in the project window, "" none
  std::string packageReference;        // the open package reference file, "" none
  bool plotterMarked = false;          // the front sheet prints on the plotter
  TextStyle* selectedStyle = nullptr;  // the one selected text's style, or the edit's
  bool severalTextsSelected = false;
  int16_t customTextSize = 0;  // of the text window
};
// The parts above the menus that fill the menu state, each entry in turn,
// front first ("project", then "packaging").
extern HookChain<void(int16_t kind, WindowRef front, SchematicMenuState* state)> gMenuStateParts;

// What the Text, Layout and Grid menus reflect for the front window.
struct TextMenuState {
  TextStyle* style = nullptr;  // the current text style, none
  bool editOpen = false;
  int16_t scale = 0;
  int16_t customScale = 0;
  int16_t grid = 0;
  int16_t customGrid = 0;
  int16_t customTextSize = 0;
};
TextMenuState GatherTextMenuState(int16_t kind, WindowRef front, const SchematicMenuState& state, bool withSelection);

// The global menu-adjust hook; always true.
bool AdjustSchematicMenus(MenuAdjustRecord* record);
// The adjusting of one item for the front kind (what AdjustSchematicMenus
// does after finding the front window).
void AdjustSchematicItem(MenuAdjustRecord* record, int16_t kind, WindowRef front, const SchematicMenuState& state,
                         const TextMenuState& text);
// The Font menu's item (1-based) of the font, 0 when it does not list it.
int16_t FindFontMenuItem(const TextStyle* style);
