// The board editor's File menu (commands 2201-2278): new and open, save and
// save as, close, the preferences commands and exit, with the dialogs that
// choose design files. The commands whose work belongs to code that is not
// part of the program yet (imports, exports, printing and plotting, the
// footprint libraries) say so in a note and change nothing.
#pragma once

#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignSettings.h"
#include "platform/core/Files.h"

// The handler: 1 for every command of the group except Close from a window
// that is no design window (0: the kit closes it) and Exit (0: the kit quits).
uint8_t DoFileMenu(int16_t kind, uint16_t id, WindowSettings* settings);

// The Save command on a design (asking first when it may be damaged); a
// design without a file asks for a name. True when it was saved.
bool SaveDesignFromMenu(DesignRecord* design);
// Save (kind 1) and Save As: a design without a file, or any kind other than
// 1, asks for a name first (BoardSaveAsDialog). Kind 1 writes the design file
// with the window's present view as its stored view. True when saved.
bool SaveDesignCommand(DesignRecord* design, int16_t kind, bool askName);
// The save dialog "Save as:" for a design: offers the design's file name (or
// "Untitled" in the remembered folder) with ".ASC", ".PIC" or ".DXF" for kinds
// 3, 4 and 5, filtered to ASCII files for kind 3 and design files otherwise.
// A file that another design window shows is refused with
// SaveOverShownFileMessage. Remembers the folder.
bool BoardSaveAsDialog(DesignRecord* design, int16_t kind, FSSpec* spec);
// Why a save onto the file another window shows was refused.
inline std::string SaveOverShownFileMessage(const std::string& fileName) {
  return "Unable to save as \"" + fileName +
         "\": another window shows that file. Close that window first, or save under another name.";
}
// The open dialog "Select Lamina document": design files, ASCII files (when
// asked) and all files, starting in the remembered folder with the
// remembered filter. True when a file was chosen (it is remembered).
bool ChooseDesignFile(FSSpec* spec, bool asciiToo);
// File > Open once a file is chosen: the ASCII reader for a file whose first
// 512 bytes hold the ASCII header, the design file reader otherwise.
void OpenChosenDesignFile(const FSSpec* spec);

// Channels 1 and 2 are closed at the end of a session and with Close All
// (their library files and loaded footprints); the current channel stays
// current. The footprint library code installs the closing of one channel,
// and the library side of File > Close and Save As in library mode (without
// them those items are not available).
void CloseExternalLibraryChannels();

// Export "ECO..." (2231) and Import "ECO..." (2253) on the current design;
// the engineering-change code installs it (without it the items are not
// available).
constexpr uint16_t kExportEcoCommand = 2231;
constexpr uint16_t kImportEcoCommand = 2253;

// The note of a command whose work is not part of the program yet.
void ShowCommandNotAvailable(const std::string& command);
