// The Layout and Text menus of a design window (grids, snap, units, datum,
// page breaks, background images; text face, size, font, reading direction
// and vector display) and the Edit menu's attribute commands that open the
// dialog of what is selected. The footprint editor's share of these menus
// is the editor's (gFootprintEditorCommandHook).
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "kit/TextStyle.h"

struct MenuCommandContext;
struct MenuCommandRecord;

// The place grid (and the trace grid while it follows the place grid); the
// grid panes are redrawn.
void SetPlaceGrid(int16_t kind, int32_t value);
// The trace grid; it no longer follows the place grid.
void SetTraceGrid(int16_t kind, int32_t value);

// The texts the Text menu changes in a window: the design's, or the footprint
// editor's (which its code hands over through the hook).
struct TextMenuWindow {
  TextRecord* texts = nullptr;
  StringPool pool = 0;
  TextStyleList styles{};
  int16_t selectedTextCount = 0;
  void* textEntry = nullptr;         // the field of the text being typed, none
  uint8_t* vectorDisplay = nullptr;  // the window's display-as-vector byte
};

// Applies a font (what 1, the font of the record's Font menu item), size
// (2, value) or face (4, value) to the selected texts, else to the text being
// typed, else to the window's style for new texts.
void ApplyTextMenuChoice(const MenuCommandRecord* record, int16_t kind, int16_t value, int32_t what);
// The selected texts take the masked parts (1 font, 2 size, 4 face) of the
// style; the design (or editor) is marked changed when any text was selected.
void ApplyStyleToSelectedTexts(TextStyle* style, int32_t mask, int16_t kind);
// New texts read left (or right), and so do the selected texts.
void SetTextReading(int16_t kind, bool leftReading);
// Toggles the stroke-font display of new texts; the selected texts and the
// window follow the new value.
void ToggleVectorText(int16_t kind);

// Layout (2500) commands of a design window (and Metric Units of no window);
// Text (2400, and the font command 8000) commands of a design window, a
// footprint editor or no window. 0 for the footprint editor's Layout commands
// and for the ids they leave to the handlers behind them.
uint8_t DoLayoutCommand(MenuCommandContext* context);
// A custom value asked for when the item was chosen with Ctrl held (the
// request flag cleared): the new value, or the stored one without the request
// or when the question was cancelled.
int32_t AskCustomValue(int32_t minimum, int32_t maximum, int32_t stored, int16_t kind);
// The grid step a Layout grid item stands for (2521..2528 place grid,
// 2531..2538 trace grid); 0 for any other item.
int32_t LayoutGridOfItem(uint16_t id);
uint8_t DoTextCommand(MenuCommandContext* context);
// Edit > Attributes > "Graphic..." on the selected element, text or via
// (the current trace's Net Data is the dialog commands'); 0 otherwise.
uint8_t DoAttributesCommand(MenuCommandContext* context);

// Puts the Layout and Text handlers in front of the groups' handlers.
void InstallViewCommands();
