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
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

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

// The sheets of the open project as they come together: Load all sheets,
// and the project-wide lists (net list, reports, engineering changes), which
// read every sheet in the project's order. A sheet may have taken an
// automatic name while another sheet that holds it was not in memory (or
// was edited outside the project): the lists would hold two nets of one
// name, which an engineering change refuses and a board joins. The later
// sheet gives way to an earlier one, and any sheet to a net joined by name
// across the sheets (linked, on a bus, or named by a net symbol): each local
// net of it whose automatic name, as the lists hold names (upper case, at
// most 17 characters), it must give up takes the sheet's prefix and the
// lowest number whose name nothing holds. The names the person gave, and
// the nets joined by name, keep their names.
//
//   ProjectNetNameSettling settling;            // reads the project's nets
//   for (each sheet in order)
//     settling.Settle(sheet, heldBefore, heldAnywhere);
class ProjectNetNameSettling {
 public:
  // Whether a name (in the lists' form) is held.
  using Names = std::function<bool(const std::string&)>;
  // A name given up, in the lists' form, and the name given for it.
  struct Renaming {
    std::string from, to;
  };

  ProjectNetNameSettling();
  // The sheet gives up its local automatic names that `giveUp` holds, or a
  // net the project links across its sheets or along a bus; the new numbers
  // pass the names `taken` holds, the project's and the sheet's. The sheet,
  // with its labels following its nets, is then marked modified.
  std::vector<Renaming> Settle(SheetRecord* sheet, const Names& giveUp, const Names& taken);

 private:
  std::unordered_set<std::string> projectNames_;  // the project's linked and bus nets, in the lists' form
};

// A net name as the lists hold it: upper case, at most 17 characters.
std::string ListNetName(const std::string& name);

// Settles the loaded sheets of the open project (what Load all sheets
// brought together), in its order; the numbers of the sheets renamed.
std::vector<int32_t> SettleLoadedProjectNetNames();
