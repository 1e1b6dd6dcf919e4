// The run record and the bookkeeping every step shares.
#include "schematic/database/eco/EcoSteps.h"

void DisposeEcoRun(EcoRun* run) {
  run->externalNets.clear();
  run->splitExternalNets.clear();
  run->packages.clear();
  run->componentNumbers.clear();
  run->netNumbers.clear();
  run->numberedSheetNets.clear();
  run->netFreeWatch.reset();
}

void NoteEcoChange(EcoRun* run) {
  if (run->preview) return;
  run->changesMade = true;
  if (run->sheet) run->sheet->sheetState[0] |= kSheetModified;
}
