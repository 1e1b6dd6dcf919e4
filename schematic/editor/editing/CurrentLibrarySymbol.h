// The current library symbol: the entry of the open library that the symbol
// tool places, chosen from the library's symbol menu (1501 onward) or by
// the keys and searches of the tools. Choosing one reads it into the
// placement buffer (gPlacementSymbol), moves the menu's check mark to it and
// has the palettes show it.
//
//   SelectLibrarySymbol(command - kLibrarySymbolMenuId);
#pragma once

#include <cstdint>

// n below 1 keeps the current entry (read again); otherwise the n-th entry,
// n limited to the library's symbol count. Without an open library, or with
// an empty one, the buffer is left empty. False when the symbol could not be
// read (told; the buffer stays empty).
bool SelectLibrarySymbol(int16_t n);
// Counts the symbols read into the placement buffer: what was made of the
// buffer (the place tool's drag image) is made again when it changed.
extern uint32_t gPlacementSymbolSerial;
// The sheet windows' palettes show the current symbol again (its name after
// a rename).
void RefreshSymbolPreview();

// The sheet window's library view: while it is on, File's New, Open, Close
// and Save As act on the open library (a new library symbol, the current
// one edited, the library closed, the current one deleted).
extern bool gLibraryView;
// Switches it on or off; the sheet windows' palettes show it (the preview
// inverted while it is on).
void SetLibraryView(bool on);
