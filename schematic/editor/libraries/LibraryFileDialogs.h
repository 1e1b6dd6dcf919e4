// The open and create dialogs of symbol libraries: "Open Library" with the
// filters "Library Files" (".SLB") and "All Files", and "Create Library:" with
// "Library Files"; both start in the folder remembered in the editor's
// library slot and remember the folder chosen there (the symbol-library
// utility passes no slot: it neither starts in nor remembers one).
//
//   FSSpec spec;
//   if (ChooseLibraryFile(&librarySlot, &spec) && OpenSymbolLibrary(&spec) == noErr) ...
#pragma once

#include "platform/core/Files.h"
#include "suite/settings/DialogLocations.h"

// Registers the library file type (".SLB", "Library Files") in the program's table.
void RegisterSymbolLibraryFileType();
// True when a file was chosen.
bool ChooseLibraryFile(DialogLocation* slot, FSSpec* spec);
// spec in: the name offered; out: the file chosen. True when one was chosen.
bool ChooseNewLibraryFile(DialogLocation* slot, FSSpec* spec);
