// Renumbering reference designators and default net names, on one sheet or
// on every sheet of the project in turn. Designators are renumbered per
// letter prefix in the order of their old designators (R2 before R10);
// components sharing a designator through their Reference Link flag keep
// sharing one; a packaged component is renumbered through its package, whose
// sections all take the new designator. A net keeps a name of its own; a
// default name (the prefix and a number without leading zeros) is numbered
// anew from the first new number, and in a project a net that is one
// project net on several sheets gets one new number on all of them.
//
//   ResequenceOptions options;             // from dialog 1025 (RunResequenceOptions)
//   ResequenceContext context;
//   if (BeginResequence(options, projectRun, &context) == noErr) {
//     ResequenceSheet(sheet, &context);    // each sheet in order
//     ...
//   }
//   EndResequence(&context);
//
// The run stops when memory runs short (context.lowMemory): the sheet being
// renumbered is left after the current component or net.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Memory.h"
#include "schematic/database/records/SheetRecords.h"

struct SheetNet;

// What dialog 1025 chose.
struct ResequenceOptions {
  bool designators = true;
  bool specific = false;     // only the prefixes of the list, from their numbers
  std::string specificList;  // commas or tabs between the designators
  bool nets = false;
  int32_t firstNetNumber = 1;  // 1 to 9999999
};

// An entry of the number table: a designator prefix (the last number given
// out), a whole old designator with the Reference Link flag (its new number),
// or an old net name of a project net (its new number, negated).
#pragma pack(push, 2)
struct ResequenceEntry {
  uint8_t name[18];    // length byte and at most 17 characters
  int32_t projectNet;  // net entries: the project net's index
  int32_t number;      // wide enough for every first net number the dialog takes
  uint16_t flags;
};
#pragma pack(pop)
enum : uint16_t {
  kResequenceGivenOut = 0x0001,
  kResequenceLinked = 0x0002,
  kResequenceSpanning = 0x0008,  // a net used on several sheets
};

// Package flag 1 (Toolbox numbering): the package was renumbered in this run.
constexpr uint8_t kPackageResequenced = 0x40;

struct ResequenceContext {
  Handle table = 0;  // ResequenceEntry records
  // The table's entries by upper-cased name, in table order, up to the
  // count taken in: a run renumbering many linked designators or project
  // nets finds an entry without a look at every one.
  std::unordered_map<std::string, std::vector<int32_t>> entriesByName;
  int32_t entriesTakenIn = 0;
  int32_t netCounter = 0;
  bool project = false;
  bool designators = false;
  bool nets = false;
  bool specific = false;
  bool lowMemory = false;  // an allocation failed: the run ends
};

// The number table made (error -24100 reported and returned when it cannot
// be), the net counter at the first number less 1, the entries of the
// specific designators made.
OSErr BeginResequence(const ResequenceOptions& options, bool project, ResequenceContext* context);
void EndResequence(ResequenceContext* context);
int32_t CountResequenceEntries(const ResequenceContext& context);
ResequenceEntry* ResequenceEntries(const ResequenceContext& context);
// Appends an entry (flags 0); none, with error -24100 reported and lowMemory
// set, when memory runs out.
ResequenceEntry* AddResequenceEntry(const std::string& name, int32_t number, ResequenceContext* context);

// The sort key of a designator: trimmed, cut to 17 characters and before its
// first ".", every run of digits widened to 10 digits with leading zeros.
std::string RefDesSortKey(std::string_view designator);
// Reorder the sheet's lists: components by designator without regard to
// case, nets by name with it. Items of equal keys end up in reverse order.
void SortSheetComponentsByRefDes(SheetRecord* sheet);
void SortSheetNetsByName(SheetRecord* sheet);

// Renumbers one designator; true when it was given a number (it may be the
// same as before). Specific mode leaves a prefix without an entry alone.
bool RenumberRefDes(std::string* designator, bool linked, const std::string& defaultPrefix, ResequenceContext* context);
// True when the name is the prefix followed by a decimal number without
// leading zeros or signs.
bool IsDefaultNetName(const std::string& name, const std::string& prefix);
// The name a project net's sheet net takes when another sheet of the run
// named it already ("" when not: the caller numbers it with the prospective
// number, which the table keeps for the sheets after).
std::string ProjectNetNewName(const std::string& oldName, const SheetNet* net, SheetRecord* sheet, int32_t prospective,
                              const std::string& prefix, ResequenceContext* context);

// The default prefixes: the project's for a project run, else the sheet's.
std::string ResequenceRefDesPrefix(const SheetRecord* sheet, bool project);
std::string ResequenceNetPrefix(const SheetRecord* sheet, bool project);

// Renumbers the sheet (made current meanwhile). Errors -24103 (a packaged
// component without its package) and -24104 (a package without fields) are
// reported and the run goes on.
void ResequenceSheet(SheetRecord* sheet, ResequenceContext* context);

// Clears the renumbered mark of every package of the list.
void ClearResequenceMarks(Handle firstPackage);

// The lines of dialog 1026: "%-10s %d" for each prefix that gave out
// numbers, in the natural order of the prefixes.
std::vector<std::string> LastUsedDesignatorLines(const ResequenceContext& context);
