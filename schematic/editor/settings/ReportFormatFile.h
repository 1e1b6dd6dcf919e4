// Choosing the report format: the Select Format File dialog compiles the
// chosen ".FRM" file (schematic/database/reports) and a good format becomes
// the current one, kept by the preferences from then on.
//
//   RegisterReportFormatFileType();  // at start-up, for the dialog's filter
//   ChooseReportFormatFile();        // the command
#pragma once

#include "platform/core/Types.h"

constexpr OSType kReportFormatFileType = FourCC("FRMT");

void RegisterReportFormatFileType();

// Asks for a format file in the folder remembered in dialog slot 2 (kept
// after a choice), compiles it and shows a failure; a format that came back
// replaces gReportFormat and marks the preferences' record 4 to be written.
// A cancelled dialog, errors in the file or a file without a report kind
// leave the current format as it is.
void ChooseReportFormatFile();
