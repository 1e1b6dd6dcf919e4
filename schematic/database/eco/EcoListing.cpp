// The preview listing, the progress poll and names out of the contexts.

#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "schematic/database/eco/EcoStepsInternal.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/texts/SheetTexts.h"

void PollEcoProgress(EcoRun* run) {
  if (run->pollCancel && run->pollCancel()) RaiseFailure(kErrEcoCancelled);
}

void BeginEcoListing(EcoRun* run, const char* heading) {
  run->pendingHeading = heading;
  // What a step did goes under its heading without "to be": "Components
  // Relabeled:", "Pins connected:".
  if (!run->preview) {
    const size_t at = run->pendingHeading.find(" to be");
    if (at != std::string::npos) run->pendingHeading.erase(at, 6);
  }
  run->headingWritten = false;
}

void LogEcoChangeMade(EcoRun* run, const std::string& line) {
  if (run->preview || !run->writeLine) return;
  if (!run->headingWritten) run->writeLine(run->pendingHeading);
  run->headingWritten = true;
  run->writeLine(line);
}

void ListEcoChange(EcoRun* run, const std::string& line) {
  if (!run->preview) return;
  run->changesListed = true;
  if (!run->writeLine) return;
  if (!run->headingWritten) run->writeLine(run->pendingHeading);
  run->headingWritten = true;
  run->writeLine(line);
}

void EndEcoListing(EcoRun* run) {
  if (run->headingWritten && run->writeLine) run->writeLine(std::string());
  run->headingWritten = false;
}

std::string PadEcoName(const std::string& name) {
  std::string padded = name;
  if (padded.size() < 20) padded.resize(20, ' ');
  return padded;
}

std::string EcoComponentValue(const EcoContext* context, uint16_t number) {
  return EcoPoolText(context, EcoValueToken(context, number));
}

const EcoComponent* EcoComponentByNumber(const EcoContext* context, uint16_t number) {
  return FindEcoComponent(context, number);
}

SheetComponent* FindSheetComponentByRefDes(EcoRun* run, int32_t number, const std::string& name, SheetComponent* cursor,
                                           Handle* package, int32_t* section) {
  SheetRecord* sheet = run->sheet;
  if (package) *package = 0;
  if (section) *section = 0;
  if (!sheet) return nullptr;
  const std::string wanted = UpperAscii(name);
  for (SheetComponent* c = cursor ? cursor->next : WalkSheetComponents(sheet); c; c = c->next) {
    const uint8_t flags = c->stored.componentFlags[0];
    if (flags & (kComponentNetSymbol | kComponentPlainGraphic)) continue;
    if (wanted.empty()) {
      auto found = run->componentNumbers.find(c);
      if (found == run->componentNumbers.end() || found->second != number) continue;
    } else if (UpperAscii(GetSheetComponentRefDes(c, sheet, true)) != wanted) {
      continue;
    }
    if ((flags & kComponentPackaged) && (package || section)) {
      int32_t at = 0;
      Handle p = 0;
      {
        CurrentSheetFor on(sheet);
        p = FindPackageOfComponent(c, sheet->projectSheetNumber, &at);
      }
      if (!p) RaiseFailure(kErrEcoPackageMissing);
      if (package) *package = p;
      if (section) *section = at;
    }
    return c;
  }
  return nullptr;
}
