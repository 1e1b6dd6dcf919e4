// What the change steps share and nothing outside eco/ uses: the listing of
// preview lines, the progress poll, names out of the two contexts, and the
// sheet searches by designator and net name.
#pragma once

#include <string>

#include "schematic/database/eco/EcoSteps.h"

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
// The ECO component of that number in the context, or null.
const EcoComponent* EcoComponentByNumber(const EcoContext* context, uint16_t number);

// The sheet component after the cursor (from the first when none) that
// carries the ECO number (name empty) or whose designator is the name (upper
// case, a section's without its letter); net symbols and plain graphics are
// passed over. For a section the package and section (from 1) come back too;
// a section whose package is missing raises kErrEcoPackageMissing.
SheetComponent* FindSheetComponentByRefDes(EcoRun* run, int32_t number, const std::string& name, SheetComponent* cursor,
                                           Handle* package, int32_t* section);

// Sets the footprint keys of the component's attribute string (made, hidden,
// when it has none) from the ECO component's footprint fields.
void SetFootprintFields(const EcoContext* file, const EcoComponent* fileComponent, SheetRecord* sheet,
                        SheetComponent* component);
// Drops the external-net nodes of the package matched to the ECO component;
// a net left empty goes (package membership changed).
void RemovePackageExternalNodes(EcoRun* run, uint16_t ecoComponent);

// The sheet net and the external net of the ECO net: by name when one is
// given, else by number; external nets only on sheet 1.
void FindEcoSheetNets(EcoRun* run, int32_t number, const std::string& name, SheetNet** sheetNet,
                      EcoExternalNet** externalNet);
// Pulls the open end of a wire back (last corner dropped, or half the way, or
// 9 points from its other end along the wire).
void RetractWireEnd(SheetWire* wire);
// Takes the pin of every sheet component carrying the ECO number off the
// sheet net (normalised afterwards; the pointer becomes none when the net
// goes) and off the external net. True when either lost it.
bool CutPinFromNet(EcoRun* run, SheetNet** sheetNet, EcoExternalNet* externalNet, int32_t number,
                   const std::string& pin);
// Deletes the net symbols whose pin lies on no net, or on the given net.
void DeleteLooseNetSymbols(EcoRun* run, SheetNet* net);
// Drops the net numbers of sheet nets no longer listed (after anything that
// may free nets), so that a net made later at a freed address gets none.
void ForgetGoneSheetNets(EcoRun* run);
