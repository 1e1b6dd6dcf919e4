// Edit > Replace Selection: every selected component of the front sheet is
// replaced by the current library symbol at its place. Its connected pins
// are matched to the new symbol's by pin-number text: a matched pin keeps
// its wire (turned and moved to start at the new pin), an unmatched one
// leaves its net. The designator and its visibility carry over; packaged
// components and net symbols are left alone and reported.
//
//   std::vector<std::string> told = ReplaceSelectedSymbols(sheet, symbol);
#pragma once

#include <string>
#include <vector>

#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/wiring/WireConnect.h"

inline constexpr const char kReplacePackagedMessage[] =
    "One or more symbols were not replaced because they are packaged.";
inline constexpr const char kReplaceNetSymbolMessage[] = "The selection included Net Symbols which cannot be replaced.";

// Replaces the selected components present when it starts; the messages of
// what was skipped, one per kind. A component whose new pins would come to
// rest on copper they are not joined to (the new pins of the other parts
// replaced with it included), or whose wires moved to the new pins would run
// across or along such copper (FindMoveBlock; a wire between two of them
// from new pin to new pin), is left as it was, the others weighed again with
// it staying, and the first such block given in *refused. After four such
// looks, the components a component left may then block (those whose new
// pins or wires would come near its pins or wires, or whose wire joins it)
// are left with it, and theirs in turn, without another look.
std::vector<std::string> ReplaceSelectedSymbols(SheetRecord* sheet, const LibrarySymbolRecord& symbol,
                                                MoveBlock* refused = nullptr);

// Whether moved wires keep their moved marks for a later reroute (the
// automatic rerouting option when the last replacement moved a wire).
extern bool gReplaceKeepsRerouteMarks;

// Edit > Replace Selection on the front sheet with the open library's current symbol.
void ReplaceSelectionCommand(SheetRecord* sheet);
