// Backups of a design file and the settings taken from another design.
//
// Before a design file is first overwritten it is kept as its first copy
// ("org_" + its name); later backups rotate through up to three numbered
// copies beside it, as many as the defaults' backup count says. The numbered
// copies carry the design's name ("Board.BACKUP1.qbd" for "Board.QBD"), so
// that two designs in one folder keep their own.
//
//   if (!view->initialBackupDone) MakeFirstBackup(design); else RotateBackups(design);
#pragma once

#include <string>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Files.h"

constexpr int16_t kMostBackups = 3;

// The name of numbered backup n (1..3) of a design file name.
std::string BackupFileName(const std::string& designFileName, int16_t n);
// The first names tried for the first copy: "org_" + the name cut to 26
// characters, then with "!" put in front while it stays under 31 characters.
std::string FirstCopyName(const std::string& designFileName, int16_t exclamations);

// Keeps the design file as its first copy and saves the design under its own
// name (a design without a file is saved with Save As); true when saved. When
// the save fails the first copy gets the design's own name back.
bool MakeFirstBackup(DesignRecord* design);
// Shifts the numbered backups, makes the design file the newest and saves the
// design; true when done. When the save fails the design file gets its own
// name back.
bool RotateBackups(DesignRecord* design);

// File > "Get Prefs from Design File...": reads another design's settings into
// the current design (asking for the file when none is given); true when done.
bool CopySettingsFromDesign(const FSSpec* spec);

// Installs the backups in the design window's idle pass and the settings copy
// in the File menu.
void InstallDesignFileServices();
