// The documents handed to the board editor by the system: command-line paths,
// a second start, double-clicks and "-p" print requests arrive through the
// application event handlers registered at start-up (open application, open
// documents, print documents, quit, and a fifth that does nothing). Also the
// small helpers through which the database code writes numbers and points to
// the session log.
//
// Opening designs and windows is the shell's: it installs the hooks below at
// start-up. Until then nothing is opened.
#pragma once

#include <cstdint>

#include "board/database/hooks/DatabaseHooks.h"
#include "platform/core/Files.h"
#include "platform/core/Types.h"

// The commands the handlers issue.
constexpr uint16_t kNewFileCommand = 2201;
constexpr uint16_t kExitFileCommand = 2218;
constexpr uint16_t kPrintFabricationToolsCommand = 2271;

// NewDesignIfRoom; true.
bool OpenApplicationHandler();
// A design file (type "QBD"/"QBDD" by its extension) opens in a window: true
// when it did. A footprint library (".PLB", "QBDL", ".LIB") opens in channel
// 1, after an untitled design is made when none is open: false. Anything
// else is told to the user (an ASCII board database opens with File > Open):
// false.
bool OpenDocumentsHandler(const FSSpec* spec);
// PrintDocumentFile; true.
bool PrintDocumentsHandler(const FSSpec* spec);
// Sends File > Exit; true.
bool QuitApplicationHandler();
// The fifth handler: true, nothing done.
bool ReopenApplicationHandler();

// With no file: "An invalid file pointer was specified...No FSspec sent" to
// the session log, false. A design file opens (true); other types are told
// to the user, false.
bool OpenDocumentFile(const FSSpec* spec);
// A design file is opened (or its window brought to the front), the print
// setting of the defaults is cleared and the design prints through File >
// Print > Fabrication Tools... (2271): the tools chosen and the print dialog
// answered first. A file that could not be opened was told and prints
// nothing; anything but a design is told as OpenDocumentFile tells it.
void PrintDocumentFile(const FSSpec* spec);
// Sends File > Exit (2218) through the command road, with no window.
void PostQuitCommand();
// File > New (2201) while fewer design windows than the limit are open.
void NewDesignIfRoom();

// Log helper: a level below 1 writes, any other level writes nothing.
// (LogSessionMessage is in ShellHooks.h.)
void LogSessionPoint(Point point, int16_t level);
