// The design window: the one road by which the kit's messages for a board
// design (idle ticks, creation, activation, frame changes, updates, clicks,
// keys, scrolling, the close box) reach the board editor, and the closing of
// a design window.
//
// The shell makes the window (kind 264, with the design record as its
// reference value), its tool palette and status bar child windows, and gives
// them DesignWindowProc, DesignToolPaletteProc and DesignStatusBarProc
// (board/editing/window/ToolPalette.h).
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "platform/ui/Windows.h"

// The message procedure of a design window: nonzero when the message was
// handled; 0 for a window without a design.
uint8_t DesignWindowProc(WindowRef window, const WindowMessage* message);
// The design of a window of kind 264 (the root of a child window), or none.
DesignRecord* GetDesignOfWindow(WindowRef window);
// Closes the window's design, asking whether to save a modified design unless
// skipSaveQuestion; a cancelled question or a failed save keeps it (false).
// The window, its design and its slot of the shell go together.
bool CloseDesignWindow(WindowRef window, bool skipSaveQuestion);
// The idle pass of the design window (also run by DesignWindowProc for idle
// messages): returns the value of the palette or status bar procedure.
uint8_t DesignWindowIdle(DesignRecord* design, WindowRef window);
// The cursor of the design area for the design's tool and zoom state.
int16_t DesignAreaCursor(DesignRecord* design, bool controlHeld);
// The automatic-backup check of the idle pass.
void CheckAutomaticBackup(DesignRecord* design);
// The rectangle that marks a design-rule problem: its area grown about its
// centre to at least kDrcMarkPixels of the design window each way, so that
// the mark shows at any zoom (an area of a few mils is less than a pixel
// when the whole board is in view).
constexpr int16_t kDrcMarkPixels = 16;
Rect DrcMarkRect(DesignRecord* design, const Rect& area);

// Points the hooks of the libraries below at the editing code: the element
// drawing, hit test, grid snapping and window focus of the connectivity
// engine, the text entry and edit state that saving ends, the design window
// procedures, the close and the duplicate outlines' deletion of the shell.
// The program calls it once at start-up, after the shell's own installations.
void InstallEditingProcs();
