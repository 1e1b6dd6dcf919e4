#include "board/shell/menus/ExtractCadTextCommand.h"

#include "board/database/records/DesignRecord.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "platform/ui/Dialogs.h"

namespace {

// The record of dialog 509.
struct ExtractRecord {
  int16_t radio;  // the chosen report, 0 none
  uint8_t ok;
};

// The report of a drill choice: {mode, kind}.
struct DrillChoice {
  int16_t mode, kind;
};
constexpr DrillChoice kDrillChoices[] = {{1, 0}, {2, 0}, {1, 1}, {2, 1}};

void MakeReport(int16_t radio) {
  if (radio == kExtractPrintDrillList) {
    // Both programs install the printing code (their start-up tests hold it).
    if (gBoardShellHooks.printDrillList) gBoardShellHooks.printDrillList();
  } else if (radio >= kExtractDrillAbsolute && radio <= kExtractExcellonOffset) {
    const DrillChoice& c = kDrillChoices[radio - kExtractDrillAbsolute];
    if (gBoardShellHooks.exportDrillReports)
      gBoardShellHooks.exportDrillReports(c.mode, c.kind);
    else
      ShowCommandNotAvailable("Export Drill & OTHER...");
  } else if (radio == kExtractDeviceCentres || radio == kExtractPickAndPlace) {
    if (gBoardShellHooks.outputCommand)
      gBoardShellHooks.outputCommand(radio);
    else
      ShowCommandNotAvailable("Export Drill & OTHER...");
  }
}

int16_t ExtractProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ExtractRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      rec->radio = 0;
      EnableDialogItem(dialog, kExtractMakeIt, false);
      return 0;
    case kDialogItemHit: {
      int16_t item = message->item;
      if (item >= kExtractPrintDrillList && item <= kExtractPickAndPlace) {
        rec->radio = item;
        SelectRadioItem(dialog, item);
        EnableDialogItem(dialog, kExtractMakeIt, true);
        return 1;
      }
      if (item == kExtractMakeIt) {
        gPlotOutputFailed = false;
        if (gCurrentDesign && rec->radio) MakeReport(rec->radio);
        return 1;  // the dialog stays open for the next report
      }
      return 0;
    }
    case kDialogKey:
      // Escape leaves the dialog; it does not press "Make It", which sits
      // where a cancel button usually is.
      if (message->key == kEscapeKey) {
        EndDialogWithItem(dialog, kExtractDone);
        return 1;
      }
      return 0;
    case kDialogEnd:
      rec->ok = message->item == kExtractDone;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

void ExtractCadTextDialog() {
  ExtractRecord rec{};
  RunModalDialog(kExtractCadTextDialogId, kBoardDialogFlags, ExtractProc, &rec);
}
