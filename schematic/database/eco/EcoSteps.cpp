// The run record and the bookkeeping every step shares.
#include "schematic/database/eco/EcoSteps.h"

#include "schematic/database/connectivity/SheetNets.h"

void DisposeEcoRun(EcoRun* run) {
  Handle wireNumbers = run->sheet ? run->sheet->wireNumberSet : 0;
  DisposeNetList(run->firstExternal, wireNumbers);
  DisposeNetList(run->firstSplitExternal, wireNumbers);
  run->firstExternal = run->lastExternal = nullptr;
  run->firstSplitExternal = run->lastSplitExternal = nullptr;
}

void NoteEcoChange(EcoRun* run) {
  if (run->preview) return;
  run->changesMade = true;
  if (run->sheet) run->sheet->sheetState[0] |= kSheetModified;
}
