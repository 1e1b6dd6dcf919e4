// The symbol editor's half of Cut, Copy, Paste and Select All. A copy puts
// one component into the scrap holding the selected elements and pins (each
// pin with its number and label texts) and the selected texts, so that it
// pastes into another symbol or onto a sheet; a paste into a symbol brings
// every element of the scrap's components, its wires as lines, its junctions
// as dots and its bus segments as lines of pen 2, its pins numbered afresh
// from the symbol's free numbers.
//
//   CopySymbolSelection(r);            // the scrap holds r's selection
//   PasteScrapIntoSymbol(other);       // selected, 36 points on
#pragma once

#include "schematic/editor/symbols/SymbolEditorRecord.h"

// Copies the selection into the scrap (origin: the selection's top-left on
// the grid). False, with the scrap empty, when nothing is selected or memory
// ran short (told).
bool CopySymbolSelection(SymbolEditorRecord* record);
// The copy, then the selection deleted (a net symbol keeps its one pin,
// deselected). False when the copy failed: nothing was taken away.
bool CutSymbolSelection(SymbolEditorRecord* record);
// Pastes the scrap into the symbol, selected. A paste that would take the
// symbol past 128 pins says so and pastes nothing; short of memory the
// symbol stays as it was (told). False when nothing was pasted.
bool PasteScrapIntoSymbol(SymbolEditorRecord* record);
// Selects every element and every visible plain text; with textsOnly every
// visible text only.
void SelectAllInSymbol(SymbolEditorRecord* record, bool textsOnly);
// A click of the pointer tool: the next paste lands with its top-left grid
// point there.
void SetScrapOriginBySymbolClick(SymbolEditorRecord* record, Point point);

// Edit > Cut and Copy with the scrap's picture on the system clipboard;
// Edit > Paste, taking another program's picture first when it wrote to the
// clipboard since.
void RunSymbolCopyCommand(SymbolEditorRecord* record, bool cut);
void RunSymbolPasteCommand(SymbolEditorRecord* record);
