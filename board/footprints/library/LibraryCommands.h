// Where the footprint libraries meet the rest of the board editor: the
// library pop-up of the status bar (New, Open, Find, the folders and the
// libraries of the current folder), the footprint menu's commands, File >
// Close and Save As in library mode, Utilities > Re-Pack Current Library...,
// libraries handed to the program as documents, the tool palette's preview
// and the idle preparation of the footprint to place. InstallFootprintLibraries
// puts all of it in place once the shell and the editing code have started.
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

// The commands of the library pop-up: 6601 New, 6602 Open, 6603 Find, 6604 to
// 6699 the library of that Libs menu item, 6701 to 6799 that folder. 1 when
// handled. A library made on EXT1 or EXT2 puts the channel in library mode
// (File > New makes a footprint for it); one opened or listed is there to
// place from and leaves the design's File menu as it is.
uint8_t DoLibraryCommand(uint16_t command);
// The library pop-up at a point of the screen; the chosen command is run.
void ShowLibraryPopUp(Point where);
// The partial-match choice of the footprint search, kept between searches.
extern uint8_t gFindPartialMatch;

// A footprint library handed over by the system: EXT1 becomes current, its
// library is closed and the file opened there, to place from (no library
// mode).
void OpenHandedLibrary(const FSSpec* spec);
// File > Close in library mode: the channel's library is closed and library
// mode ends.
void CloseLibraryCommand();
// File > Save As in library mode: the selected footprint is deleted from the
// library after the question.
void DeleteLibraryFootprintCommand();

// Installs the hooks and registers the remembered library folder.
void InstallFootprintLibraries();
