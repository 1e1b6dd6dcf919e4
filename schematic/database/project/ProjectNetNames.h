// The net names of a project's sheets, for sheets that join it. A sheet
// drawn on its own numbered its nets' automatic names by itself, so that a
// local net of it (linked to no other sheet, on no bus and named by no net
// symbol) may carry an automatic name that a net of another sheet of the
// project carries too: the project's lists would hold two nets of one name
// (and refuse to write an engineering change), a board made of them one net.
// A joining sheet gives such nets the next automatic names the project has
// free; names the person gave are left as they are.
//
//   ProjectNetNames names;                     // for the sheets joining now
//   ... sheet s joins ...
//   if (names.Clash(s, sheet)) names.Renumber(sheet);
//   names.Add(sheet);                          // for the next one joining
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "schematic/database/records/SheetRecords.h"

class ProjectNetNames {
 public:
  // True when a local net of the sheet that joined the open project as
  // sheet s (its records, loaded or read from its file) has an automatic
  // name, by the project's net prefix or the sheet's own, that a net of
  // another sheet of the project has. The first question about a sheet with
  // such names gathers the names of the other sheets' nets: a loaded
  // sheet's from memory, another's read from its file where the project
  // last found it (a file that cannot be read adds none).
  bool Clash(int32_t s, const SheetRecord* sheet);
  // Every such name of the sheet (all its nets of that name local) becomes
  // the project's prefix and the lowest number that no gathered net and no
  // net of the sheet has; the nets' labels and net-symbol names follow, and
  // the sheet is marked modified. The count of names given.
  int32_t Renumber(SheetRecord* sheet);
  // The sheet's net names join the gathered ones (once they are gathered).
  void Add(const SheetRecord* sheet);

 private:
  void Gather(int32_t except);
  bool gathered_ = false;
  std::unordered_set<std::string> names_;
};
