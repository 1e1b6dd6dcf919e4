// The updaters' entries in the shell's command table: File > "Update
// Schematic..." and "Update Library...", old sheets and libraries handed over
// or dropped, and telling an old sheet or library by its contents.
//
//   PutUpdaterCommands(&commands);   // start-up, into the table handed to the shell
#pragma once

#include "symbolutility/shell/UtilityShell.h"

// An old sheet or library by its header; none for anything else (also a file too short
// to tell). *error is the failure to read it.
OldFileKind ClassifyOldFile(const FSSpec* file, OSErr* error);

void PutUpdaterCommands(UtilityCommands* commands);
