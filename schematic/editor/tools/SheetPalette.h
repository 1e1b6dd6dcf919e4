// The two panes beside a sheet's drawing: the palette down the left (tool
// buttons on five pages, the last three holding the 24 net-symbol buttons,
// the page buttons below them) and the tool strip along the top (grid lock,
// magnifier, line widths and the "Sheet n of m" caption). Each pane lays out
// its entries as a list of cells and draws their pictures itself.
//
//   HandSheetWindowHandlers({SheetWindowHandler, SheetPaletteHandler, SheetToolStripHandler});  // start-up
//   int16_t id = PaletteEntryAt(page, where);     // a click: tool, page button or -1
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

// The palette's other entries: the preview of the current library symbol and its name.
enum : int16_t { kSymbolPreviewEntry = 101, kSymbolNameEntry = 102 };
// The tool strip's entries.
enum : int16_t {
  kPreviousSheetEntry = 1,
  kSheetListEntry = 2,
  kNextSheetEntry = 3,
  kLibraryEntry = 5,
  kGridLockEntry = 6,
  kMagnifierEntry = 7,
  kRotateLeftEntry = 8,
  kMirrorHorizontalEntry = 9,
  kRotateRightEntry = 10,
  kMirrorVerticalEntry = 11,
  kFirstLineWidthEntry = 12,  // to 15: widths 1 to 4
  kLastLineWidthEntry = 15,
};

struct PaneCell {
  int16_t id;
  Rect rect;  // pane pixels
};
// The cells of a palette page (0..4) and of the tool strip.
std::vector<PaneCell> PalettePageCells(int16_t page);
const std::vector<PaneCell>& ToolStripCells();
// The id of the cell holding the pixel, -1 for none.
int16_t CellAt(const std::vector<PaneCell>& cells, Point where);

uint8_t SheetPaletteHandler(WindowRef pane, const WindowMessage* message);

// What the palette's double clicks and sheet buttons reach in the rooms above
// it, handed down by the menus at start-up: the symbol editor's opening of the
// current library symbol (the preview), of the current net-symbol tool's
// symbol and its renaming of the current library symbol (the symbol's name)
// (InstallSymbolEditorCommands); the project's showing of a project sheet,
// in the window given or (none) in its own, false when it could not be
// loaded (InstallProjectCommands). None: the double click does nothing, the
// sheet buttons beep.
struct PaletteSymbolEditing {
  void (*editCurrentSymbol)();
  void (*editNetSymbol)(int16_t n);
  void (*renameSymbol)();
};
void HandPaletteSymbolEditing(const PaletteSymbolEditing* editing);
void HandPaletteProjectSheets(bool (*showProjectSheet)(int32_t sheet, WindowRef window));
// What the rooms above handed down (the program's start-up test reads them).
const PaletteSymbolEditing* PaletteSymbolEditingInUse();
bool PaletteProjectSheetsHanded();
uint8_t SheetToolStripHandler(WindowRef pane, const WindowMessage* message);
// "Sheet n of m" (both 1 outside a project).
std::string SheetCaption(int16_t sheetNumber, int32_t sheetCount);
