// The options of an ASCII database written by Save As: the format version
// (kept for the session, it does not change what is written) and the detail
// level the ASCII writer receives (gAsciiDetailLevel: Minimum 3, Standard 2,
// Robust 1).
#pragma once

#include <cstdint>

enum : int32_t { kAsciiExportDialogId = 1037 };
enum : int16_t { kAsciiExportFormatList = 3, kAsciiExportDetailList = 4 };

// The format row chosen last in this session (0 "Version 2.3", 1 "Version 2.5").
extern int16_t gAsciiExportFormat;

// Shows dialog 1037 with the format and the level chosen last ("Minimum"
// before any choice). OK keeps both and sets gAsciiDetailLevel; Cancel
// changes nothing and answers false.
bool AsciiExportOptionsDialog();
