// What the change steps share and nothing outside eco/ uses: the listing of
// preview lines, the progress poll, names out of the two contexts, and the
// sheet searches by designator and net name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "schematic/database/eco/EcoSteps.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetLabelIndex.h"

// Raises Cancel when the run's poll says so.
void PollEcoProgress(EcoRun* run);
// Notes that the step met a record of its kind on this sheet.
inline void NoteEcoWork(EcoRun* run) { run->sheetHasWork = true; }

// Listing: BeginEcoListing names the step's heading; ListEcoChange writes it
// before the step's first line of a preview, LogEcoChangeMade before the
// first change the step made (the heading then without "to be", the line as
// the preview has it); EndEcoListing writes the empty line after the last one.
void BeginEcoListing(EcoRun* run, const char* heading);
void ListEcoChange(EcoRun* run, const std::string& line);
void LogEcoChangeMade(EcoRun* run, const std::string& line);
void EndEcoListing(EcoRun* run);
// The name filled with spaces to 20 characters.
std::string PadEcoName(const std::string& name);

// EcoPoolText, EcoComponentNameText and EcoNetNameText come with the kit's EcoContext.h.
std::string EcoComponentValue(const EcoContext* context, uint16_t number);

// ---- What the steps look up on the sheet -----------------------------------------------------
//
// A step asks after the texts, components and nets of many ECO records: each
// is found through an index made once for the step (or kept for the run), so
// that the work grows with the sheet, not with its square.

// The sheet's texts by owner while a step runs: the sheet's label index
// (records/SheetLabelIndex.h), one made for the step when none lives, which
// follows every text the step adds, deletes or changes. While it lives the
// renames of nets (PlaceSheetNetLabel) find the labels through it too.
class EcoStepTexts {
 public:
  explicit EcoStepTexts(const SheetRecord* sheet) {
    if (sheet && !SheetLabelIndex::Of(sheet)) own_.emplace(sheet);
  }

 private:
  std::optional<SheetLabelIndex> own_;
};
// The owner's texts in list order, from the sheet's living label index
// (gathered from the list for this ask when none lives); valid until the
// next change of a text.
SheetOwnerTexts::Range EcoOwnerTexts(const SheetRecord* sheet, int32_t owner);

// The sheet's components a step looks up, gathered at its first ask in one
// walk of the list: by the ECO number they carry and by designator (upper
// case, a section's without its letter), each in list order, net symbols and
// plain graphics passed over; and a packaged one's package. The steps that
// ask neither add nor remove components nor change designators or packages'
// sections meanwhile.
class EcoStepComponents {
 public:
  explicit EcoStepComponents(EcoRun* run) : run_(run) {}
  const std::vector<SheetComponent*>& Numbered(int32_t number);
  const std::vector<SheetComponent*>& Named(const std::string& name);
  // The package and section (from 1) of a packaged component; none and 0 for
  // another. A section whose package is missing raises kErrEcoPackageMissing.
  Handle PackageOf(SheetComponent* component, int32_t* section);

 private:
  EcoRun* run_;
  bool numbered_ = false;
  bool named_ = false;
  std::unordered_map<int32_t, std::vector<SheetComponent*>> byNumber_;
  std::unordered_map<std::string, std::vector<SheetComponent*>> byName_;
  std::optional<PackageSectionIndex> packages_;
};

// Sets the footprint keys of the component's attribute string (made, hidden,
// when it has none) from the ECO component's footprint fields.
void SetFootprintFields(const EcoContext* file, const EcoComponent* fileComponent, SheetRecord* sheet,
                        SheetComponent* component);
// Drops the external-net nodes of the packages matched to the ECO
// components; a net left empty goes (package membership changed).
void RemovePackageExternalNodes(EcoRun* run, const std::unordered_set<int32_t>& ecoComponents);

// A deletion of parts takes the wires at their pins, and with them the net
// of a pin of another part whose only wire ran to a deleted one; the
// deletion takes the parts alone: the pins on the sheet's nets are noted
// before it, and after it each pin of a part left that lost its net goes
// back onto the net of its connection in the current state (a lone pin on a
// stub, which the loose-wire cleanup keeps).
//
//   EcoPinsKept kept(run);
//   ... the selection deleted ...
//   kept.PutBack(current);
class EcoPinsKept {
 public:
  explicit EcoPinsKept(EcoRun* run);
  ~EcoPinsKept();
  EcoPinsKept(const EcoPinsKept&) = delete;
  EcoPinsKept& operator=(const EcoPinsKept&) = delete;
  void PutBack(EcoContext* current);

 private:
  struct Before;
  EcoRun* run_;
  std::unique_ptr<Before> before_;
};

// The sheet net and the external net of the ECO net: by name when one is
// given, else by number; external nets only on sheet 1.
void FindEcoSheetNets(EcoRun* run, int32_t number, const std::string& name, SheetNet** sheetNet,
                      EcoExternalNet** externalNet);
// Pulls the open end of a wire back (last corner dropped, or half the way, or
// 9 points from its other end along the wire).
void RetractWireEnd(SheetWire* wire);
// Takes the pin of every sheet component carrying the ECO number off the
// sheet net (normalised afterwards; the pointer becomes none when the net
// goes) and off the external net. True when either lost it. The step keeps
// an EcoStepTexts living (the pins are named by their pin-number texts).
bool CutPinFromNet(EcoRun* run, SheetNet** sheetNet, EcoExternalNet* externalNet, int32_t number,
                   const std::string& pin);
