// The footprint parameter menus: Pads, Line, ICs, DBs, TOs, Holes, SMT,
// EURO, Space, SOIC, Pad_W, Pad_L, the pad-spacing Space menu, Obstacle and
// PGA_BGA. Each item sets one of the program-wide generator values
// (GeneratorSettings.h) or a value of the front window's settings; the
// footprint under the cursor of the place tool is then built again so that
// it shows the new shape. The menus' check marks, texts and enabled states
// come from the same tables.
//
//   InstallFootprintValueMenus();  // with the editing code's other handlers
#pragma once

#include <cstdint>

#include "platform/ui/Menus.h"

struct DesignElement;

// The place tool's footprint is built again after a parameter changed: only
// for the design window while the place tool is active with a generated
// footprint or a footprint of channel EXT1 or EXT2.
void RegenerateToolFootprint(int16_t kind);

// The Line menu's width: the footprint editor's current line element or its
// drawing width (through gBoardEditingHooks.editorSetLineWidth); in a design the current
// line width, and the current trace (every segment with Ctrl held) or else
// the current line element of the current object.
void SetLineWidth(int16_t kind, int16_t width);

// Whether width is the width the Line menu shows as current: the current
// trace segment's, else the selected line element's, else the window's
// current line width; the check mark is set when it is.
bool IsCurrentLineWidth(int16_t kind, int16_t width);

// The element kinds drawn with a line width (its first parameter).
bool IsLineKind(int16_t kind);
// A line element takes the width; its bounds grow or shrink by half the
// change on each side, the odd unit going to the left and top.
void SetLineElementWidth(DesignElement* element, int16_t width);

// One handler for every one of these menus (a command of a menu that no
// table names does nothing and is handled).
uint8_t DoFootprintValueMenu(int16_t kind, uint16_t id, struct SettingsWorkingCopy* copy);
// The adjust routine of these menus.
void AdjustFootprintValueMenu(int16_t kind, MenuAdjustRecord* record, bool document);

// Puts the handlers and the adjust routines in place for groups 2800..3400,
// 3800, 5000..5600 and 6000, each handler behind any already there.
void InstallFootprintValueMenus();
