#include "schematic/database/project/ProjectNetNames.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/records/SheetLabelIndex.h"

namespace {

std::string NetName(const SheetNet* net, const SheetRecord* sheet) {
  Str255 name;
  GetSheetNetName(net, sheet->namePool, name);
  return PStrToString(name);
}

// The prefix of the project's automatic net names (length-prefixed).
const unsigned char* ProjectPrefix() {
  static const unsigned char none[1] = {0};
  const ProjectLink* link = OpenProjectLink();
  return link ? link->netPrefix() : none;
}

// Linked to no other sheet, on no bus and named by no net symbol: a net the
// project's lists tell apart from the nets of other sheets by its name alone.
bool LocalNet(const SheetNet* net) {
  return !(net->stored.flags[0] & (kNetLinked | kNetBusMember | kNetHasNetSymbolEnd));
}

bool AutomaticName(const SheetNet* net, const SheetRecord* sheet) {
  int32_t n = 0;
  return (ProjectPrefix()[0] && ParseAutoNetNumberWith(net, sheet->namePool, ProjectPrefix(), &n)) ||
         (sheet->stored.netNamePrefix[0] &&
          ParseAutoNetNumberWith(net, sheet->namePool, sheet->stored.netNamePrefix, &n));
}

// Per name of the sheet's nets, in the order the nets first give it: whether
// every net of the name is local and one of them named automatically.
struct SheetName {
  std::string name;
  bool local = true;
  bool automatic = false;
};

std::vector<SheetName> NamesOf(const SheetRecord* sheet) {
  std::vector<SheetName> names;
  std::unordered_map<std::string, size_t> at;
  for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
    std::string name = NetName(net, sheet);
    if (name.empty()) continue;
    auto [found, added] = at.try_emplace(name, names.size());
    if (added) names.push_back({std::move(name)});
    SheetName& entry = names[found->second];
    entry.local = entry.local && LocalNet(net);
    entry.automatic = entry.automatic || AutomaticName(net, sheet);
  }
  return names;
}

// The nets of the sheet named as a key of `renamed` take its value; their
// labels follow, and the sheet is marked modified.
void RenameSheetNets(SheetRecord* sheet, const std::unordered_map<std::string, std::string>& renamed) {
  {
    CurrentSheetFor current(sheet);
    // The labels of every net renamed found through an index, not by a walk
    // of the sheet's texts for each net.
    SheetLabelIndex labels(sheet);
    for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
      const std::string old = NetName(net, sheet);
      const auto to = renamed.find(old);
      if (to == renamed.end()) continue;
      Str255 name;
      StringToPStr(to->second, name);
      SetSheetNetName(net, sheet->namePool, name);
      PlaceSheetNetLabel(sheet, old, to->second, net);
    }
  }
  RebuildSheetNetNumberMap(sheet);
  MarkSheetModified(sheet);
}

}  // namespace

void ProjectNetNames::Gather(int32_t except) {
  gathered_ = true;
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    if (s == except) continue;
    if (const SheetRecord* loaded = GetProjectSheetRecord(s)) {
      Add(loaded);
      continue;
    }
    FSSpec spec;
    SheetRecord* read = nullptr;
    if (!GetProjectSheetFileSpec(s, &spec) || OpenSchematicFile(&spec, 0, &read) != noErr) continue;
    Add(read);
    DisposeSheetRecord(read);
  }
}

bool ProjectNetNames::Clash(int32_t s, const SheetRecord* sheet) {
  const std::vector<SheetName> names = NamesOf(sheet);
  bool candidates = false;
  for (const SheetName& n : names) candidates = candidates || (n.local && n.automatic);
  if (!candidates) return false;
  if (!gathered_) Gather(s);
  for (const SheetName& n : names)
    if (n.local && n.automatic && names_.count(n.name)) return true;
  return false;
}

int32_t ProjectNetNames::Renumber(SheetRecord* sheet) {
  const std::vector<SheetName> names = NamesOf(sheet);
  std::unordered_set<std::string> own;
  for (const SheetName& n : names) own.insert(n.name);
  std::unordered_map<std::string, std::string> renamed;
  const std::string prefix = UpperAscii(PStrToString(ProjectPrefix()));
  int32_t number = 1;
  for (const SheetName& n : names) {
    if (!n.local || !n.automatic || !names_.count(n.name)) continue;
    std::string name;
    for (;; ++number) {
      name = prefix + std::to_string(number);
      if (!names_.count(name) && !own.count(name)) break;
    }
    own.insert(name);
    renamed[n.name] = name;
  }
  if (renamed.empty()) return 0;
  RenameSheetNets(sheet, renamed);
  return int32_t(renamed.size());
}

void ProjectNetNames::Add(const SheetRecord* sheet) {
  if (!gathered_) return;  // a later gathering reads it from the project
  for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    if (std::string name = NetName(net, sheet); !name.empty()) names_.insert(std::move(name));
}

std::string ListNetName(const std::string& name) {
  constexpr size_t kListNameLength = 17;
  return UpperAscii(name.substr(0, kListNameLength));
}

ProjectNetNameSettling::ProjectNetNameSettling() {
  if (!gProject.open) return;
  for (const ProjectNet& net : gProject.nets) projectNames_.insert(ListNetName(net.name));
}

std::vector<ProjectNetNameSettling::Renaming> ProjectNetNameSettling::Settle(SheetRecord* sheet, const Names& giveUp,
                                                                             const Names& taken) {
  auto givenUp = [&](const std::string& listName) { return projectNames_.count(listName) || giveUp(listName); };
  // A look at each net first: a sheet whose local automatic names nothing
  // else holds costs no more than that.
  bool clash = false;
  for (const SheetNet* net = WalkSheetNets(sheet); net && !clash; net = net->next)
    clash = LocalNet(net) && AutomaticName(net, sheet) && givenUp(ListNetName(NetName(net, sheet)));
  if (!clash) return {};
  // Per name in the lists' form, in the order the nets first give it: its
  // spellings on the sheet, and whether the sheet may rename it.
  struct ListName {
    std::string name;
    std::vector<std::string> spellings;
    bool local = true;
    bool automatic = false;
  };
  std::vector<ListName> names;
  std::unordered_map<std::string, size_t> at;
  for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
    std::string spelling = NetName(net, sheet);
    if (spelling.empty()) continue;
    auto [found, added] = at.try_emplace(ListNetName(spelling), names.size());
    if (added) names.push_back({found->first});
    ListName& entry = names[found->second];
    if (std::find(entry.spellings.begin(), entry.spellings.end(), spelling) == entry.spellings.end())
      entry.spellings.push_back(std::move(spelling));
    entry.local = entry.local && LocalNet(net);
    entry.automatic = entry.automatic || AutomaticName(net, sheet);
  }
  const std::string prefix = PStrToString(SheetNetNamePrefix(sheet));
  std::vector<Renaming> renamings;
  std::unordered_map<std::string, std::string> renamed;
  int32_t number = 1;
  for (const ListName& n : names) {
    if (!n.local || !n.automatic || !givenUp(n.name)) continue;
    std::string name, listName;
    for (;; ++number) {
      name = prefix + std::to_string(number);
      listName = ListNetName(name);
      if (!projectNames_.count(listName) && !at.count(listName) && !taken(listName)) break;
    }
    at.emplace(listName, names.size());
    for (const std::string& spelling : n.spellings) renamed[spelling] = name;
    renamings.push_back({n.name, name});
  }
  // A name the first look found may be one the sheet cannot rename (a piece
  // of it is not local): then nothing changes, and the sheet is not marked.
  if (renamed.empty()) return {};
  RenameSheetNets(sheet, renamed);
  return renamings;
}

std::vector<int32_t> SettleLoadedProjectNetNames() {
  std::vector<int32_t> settled;
  if (!gProject.open) return settled;
  // Every sheet is at hand: the names joined by name across the sheets, and
  // every name, are known before the first sheet settles.
  std::unordered_set<std::string> joined, all, before;
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
    if (const SheetRecord* sheet = GetProjectSheetRecord(s))
      for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
        if (std::string name = NetName(net, sheet); !name.empty()) {
          if (!LocalNet(net)) joined.insert(ListNetName(name));
          all.insert(ListNetName(name));
        }
  ProjectNetNameSettling settling;
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    SheetRecord* sheet = GetProjectSheetRecord(s);
    if (!sheet) continue;
    const auto renamings = settling.Settle(
        sheet, [&](const std::string& listName) { return before.count(listName) || joined.count(listName); },
        [&](const std::string& listName) { return all.count(listName) != 0; });
    for (const auto& [from, to] : renamings) all.insert(ListNetName(to));
    if (!renamings.empty()) settled.push_back(s);
    for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
      if (std::string name = NetName(net, sheet); !name.empty()) before.insert(ListNetName(name));
  }
  return settled;
}
