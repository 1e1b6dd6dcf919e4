// The preview listing, the progress poll, names out of the contexts, and
// the sheet's texts and components as a step looks them up.

#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "schematic/database/eco/EcoStepsInternal.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/texts/SheetTexts.h"

// Gives the import steps their report output, cancellation and lookups. A step opens a listing
// with a heading, sends lines that count either as planned changes in a preview or as changes made
// otherwise, then closes it. The heading is held back until the first line goes out, so a step
// with nothing to report writes nothing. Component lookups walk the sheet on first use and answer
// later asks from maps. Polling raises a failure once the cancel callback returns true.
void PollEcoProgress(EcoRun* run) {
  if (run->pollCancel && run->pollCancel()) RaiseFailure(kErrEcoCancelled);
}

void BeginEcoListing(EcoRun* run, const char* heading) {
  run->pendingHeading = heading;
  // What a step did goes under its heading without "to be": "Components
  // Relabeled:", "Pins connected:".
  if (!run->preview) {
    // The six characters include the leading space, so "Nets to be Deleted:" becomes "Nets
    // Deleted:".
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
  // Set before the writer is checked, so a preview without a writer still records that it found
  // changes.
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
  // A 6-character name gains 14 spaces; one of 20 or more comes back whole, never cut.
  if (padded.size() < 20) padded.resize(20, ' ');
  return padded;
}

std::string EcoComponentValue(const EcoContext* context, uint16_t number) {
  return EcoPoolText(context, EcoValueToken(context, number));
}

// The range only borrows its pointers. Without a label index they lie in one shared array that the
// next such call refills, so use a range up before asking again.
SheetOwnerTexts::Range EcoOwnerTexts(const SheetRecord* sheet, int32_t owner) {
  if (SheetLabelIndex* index = SheetLabelIndex::Of(sheet)) {
    const std::vector<SheetText*>& texts = index->Owned(owner);
    return SheetOwnerTexts::Range{texts.data(), texts.data() + texts.size()};
  }
  // Outside a step: the list itself, for this one ask.
  static std::vector<SheetText*> found;
  found.clear();
  for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
    if (t->stored.ownerId == owner) found.push_back(t);
  return SheetOwnerTexts::Range{found.data(), found.data() + found.size()};
}

namespace {

bool PassedOver(const SheetComponent* c) {
  return (c->stored.componentFlags[0] & (kComponentNetSymbol | kComponentPlainGraphic)) != 0;
}

// A miss returns this by reference, so it must outlive the call.
const std::vector<SheetComponent*> kNoComponents;

}  // namespace

const std::vector<SheetComponent*>& EcoStepComponents::Numbered(int32_t number) {
  if (!numbered_ && run_->sheet) {
    // Set before the walk, so a sheet with no match is not walked again; while it stays set, later
    // changes to the numbers go unseen.
    numbered_ = true;
    for (SheetComponent* c = WalkSheetComponents(run_->sheet); c; c = c->next) {
      if (PassedOver(c)) continue;
      auto found = run_->componentNumbers.find(c);
      if (found != run_->componentNumbers.end()) byNumber_[found->second].push_back(c);
    }
  }
  auto found = byNumber_.find(number);
  return found == byNumber_.end() ? kNoComponents : found->second;
}

const std::vector<SheetComponent*>& EcoStepComponents::Named(const std::string& name) {
  SheetRecord* sheet = run_->sheet;
  if (!named_ && sheet) {
    named_ = true;
    const SheetOwnerTexts texts(WalkSheetTexts(sheet));
    // Components sharing a designator are kept together in sheet order, under an upper-case key,
    // so "u1" finds "U1".
    for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next)
      if (!PassedOver(c)) byName_[UpperAscii(GetSheetComponentRefDes(c, sheet, true, texts))].push_back(c);
  }
  // A component without a designator is found by no name.
  if (name.empty()) return kNoComponents;
  auto found = byName_.find(UpperAscii(name));
  return found == byName_.end() ? kNoComponents : found->second;
}

Handle EcoStepComponents::PackageOf(SheetComponent* component, int32_t* section) {
  *section = 0;
  // An unpackaged component is a normal answer: 0, with section 0.
  if (!(component->stored.componentFlags[0] & kComponentPackaged)) return 0;
  SheetRecord* sheet = run_->sheet;
  CurrentSheetFor on(sheet);
  if (!packages_) packages_.emplace(sheet->projectSheetNumber);
  const Handle package = packages_->Find(component, section);
  // A component flagged as packaged must have a package, so 0 never stands for a failed search.
  if (!package) RaiseFailure(kErrEcoPackageMissing);
  return package;
}
