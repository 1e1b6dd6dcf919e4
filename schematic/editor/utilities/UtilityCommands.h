// The Utilities menu's tidying and renumbering commands: Quick connect...
// (811, QuickConnect.h), Compress sheet (812), Compress library (813) and
// Resequence (814), and Edit > Replace Selection (312, ReplaceSymbol.h), put
// in front of their menus' handlers at start-up.
// Resequencing a project loads each sheet in turn, renumbers it, saves it
// into its file and closes it; a run that has to stop says on which sheet
// and which sheets were done before it.
//
//   InstallUtilityCommands();              // after InstallSchematicCommands
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schematic/editor/utilities/Resequence.h"

inline constexpr const char kResequenceProjectQuestion[] =
    "This utility will modify all of the files in the project.  Are you sure you want to do this?";

void InstallUtilityCommands();

// Utilities > Compress sheet in a sheet window: every net of the sheet tidied
// (fixed junctions and hold marks dropped), then a short pause.
void CompressSheetCommand(SheetRecord* sheet);

// Utilities > Compress library: the open library compressed and the Libs menu rebuilt.
void CompressLibraryCommand();

// Utilities > Resequence...: the project in a project window, else the sheet
// window nearest the front (a beep without one).
void Resequence();
// Dialog 1025; false when cancelled or when neither renumbering remains.
bool RunResequenceOptions(ResequenceOptions* options);
// Dialog 1026 with the lines given.
void ShowLastUsedDesignators(const std::vector<std::string>& lines);

// How a project run ended: every sheet done, or stopped on one.
struct ResequenceRunResult {
  int32_t stoppedSheet = 0;   // 0: all done
  std::string reason;         // why it stopped
  std::vector<int32_t> done;  // sheets renumbered, saved and closed
};
// Every sheet of the open project in order: loaded, renumbered, saved into
// its file and closed; the project database follows the saved files at the end.
ResequenceRunResult ResequenceProjectSheets(ResequenceContext* context);
// What a stopped run tells: the sheet it stopped on and the sheets done.
std::string ResequenceStoppedMessage(const std::string& sheet, const std::string& reason,
                                     const std::vector<std::string>& done);
