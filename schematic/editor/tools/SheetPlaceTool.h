// The place tool's symbol: chosen by keys (arrows, or typed to find it in
// the libraries) and, like a net-symbol tool's symbol or else the selection,
// turned by the tool strip.
//
//   if (TypeToFindLibrarySymbol(window, key)) return true;   // a key of the place tool
//   TransformPlacementOrSelection(sheet, -90);               // the tool strip's rotate
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"

// The symbol tool's keys: Tab finds the remembered text again after the
// current entry, Return from the first entry, a character asks for the text
// ("Find Library Symbol", prefilled with it). The open library's first entry
// whose name holds the text (case ignored) becomes current; with "Search all
// libraries" the libraries of every folder are searched and the one found is
// opened from the Libs menu of the window. No hit beeps. False for keys it
// leaves alone.
bool TypeToFindLibrarySymbol(WindowRef window, int16_t key);
// The tool strip's rotate (-90, 90) and mirror (1 horizontally, 2
// vertically) codes: the symbol the place tool (or the library view) or a
// net-symbol tool is about to place turns, else the selection; true when
// something turned.
bool TransformPlacementOrSelection(SheetRecord* sheet, int16_t code);
