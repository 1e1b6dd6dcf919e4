/*
 * Keeps the index of a multi-sheet project in gProject: its sheets, which nets, buses and
 * components each sheet uses, and the packages the sheets share. AnalyseProjectSheet feeds a sheet
 * in through EnterSheet, from the loaded record or from its file, and ForgetProjectSheet takes the
 * same entries out again. Sheets count from 1, and that number is baked into bit positions, link
 * codes and package section codes, so adding, removing or moving a sheet has to rewrite all of
 * these together. UpdateProjectDatabase replays forget and analyse for the sheets marked as
 * waiting.
 */
#include "schematic/database/project/ProjectDatabase.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/ProjectLink.h"

// Table entry 0 of sheets is a placeholder, so that a sheet's number is also its index.
ProjectState gProject;

namespace {

constexpr int16_t kStatusPosition = 3;
constexpr OSErr kErrComponentTwice = -24118;
// Marks a sheet whose file was not located. UpdateProjectDatabase leaves this one outcome
// unreported and keeps the sheet waiting.
constexpr OSErr kErrSheetNotFound = 2;

// ---- Sheet sets ----

bool SetBit(const ProjectBitSet& set, int32_t n) {
  // A bit past the end of the set reads as clear, so sets of different lengths can be asked about
  // any sheet.
  return n >= 0 && (n >> 3) < int32_t(set.size()) && BitTst(set.data(), n);
}
void PutBit(ProjectBitSet& set, int32_t n, bool on) {
  if (n < 0) return;
  if ((n >> 3) >= int32_t(set.size())) {
    // Clearing a bit beyond the end needs no storage, because SetBit already reads it as clear.
    // Only setting a bit grows the set.
    if (!on) return;
    set.resize(size_t((n >> 3) + 1), 0);
  }
  BitPut(set.data(), n, on);
}
// Looks at whole bytes, padding included, so a stray bit above the last sheet would keep an entry
// alive.
bool SetEmpty(const ProjectBitSet& set) {
  return std::all_of(set.begin(), set.end(), [](uint8_t b) { return b == 0; });
}
// The growable bit arrays' size in bytes of b bits.
int32_t BytesOfBits(int32_t bits) { return ((bits + 31) >> 3) & ~3; }

// Moves bit `from` to `to` and everything between one place towards `from`.
void RotateBits(ProjectBitSet& set, int32_t from, int32_t to) {
  // The moving bit is saved first, since the loop overwrites its place. From 1 to 3: bit 1 takes
  // bit 2, bit 2 takes bit 3, then bit 3 takes the saved value.
  bool moving = SetBit(set, from);
  if (from < to)
    for (int32_t n = from; n < to; ++n) PutBit(set, n, SetBit(set, n + 1));
  else
    for (int32_t n = from; n > to; --n) PutBit(set, n, SetBit(set, n - 1));
  PutBit(set, to, moving);
}

// ---- Names ----

std::string PoolName(uint32_t token, StringPool pool) {
  Str255 name;
  GetPoolPString(token, pool, name);
  return PStrToString(name);
}

// The name's tab-separated field n (from 1) of a package's field strings.
std::string TabField(Handle fields, int32_t n) {
  // A missing field and an empty one both give "", so comparisons treat them as equal. For
  // "a\tb\tc" and n = 2, start is 2 and end is 3, which gives "b".
  if (!fields) return "";
  std::string all(HandleData(fields), size_t(GetHandleSize(fields)));
  size_t start = 0;
  for (int32_t k = 1; k < n; ++k) {
    size_t tab = all.find('\t', start);
    if (tab == std::string::npos) return "";
    start = tab + 1;
  }
  size_t end = all.find('\t', start);
  return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool ValidSheet(int32_t s) { return s >= 1 && s <= ProjectSheetCount(); }

// The pointer leads into gProject.sheets, so it must not be kept across an insertion or removal of
// sheets.
std::vector<ProjectComponentEntry>* ComponentTable(int32_t s) {
  return ValidSheet(s) ? &gProject.sheets[size_t(s)].components : nullptr;
}

// The entries the removals from the component tables passed or moved.
uint64_t gComponentEntriesPassed = 0;

// ---- Package lists ----

void ForEachPackage(Handle first, auto&& visit) {
  for (Handle p = first, next = 0; p; p = next) {
    // The successor is read before the visit, so the visitor may unlink, relink or dispose the
    // package it is given, but not the one after it.
    next = PackageOf(p)->next;
    visit(p);
  }
}

// Takes the package out of the list without disposing it. The sheets' copies of the list heads are
// stale afterwards until SharePackageLists runs.
void UnlinkProjectPackage(Handle package) {
  Handle prev = 0;
  for (Handle p = gProject.firstPackage; p; prev = p, p = PackageOf(p)->next) {
    if (p != package) continue;
    Handle next = PackageOf(p)->next;
    if (prev)
      PackageOf(prev)->next = next;
    else
      gProject.firstPackage = next;
    // When the only package goes, prev is 0 and both ends of the list become 0.
    if (gProject.lastPackage == p) gProject.lastPackage = prev;
    PackageOf(p)->next = 0;
    return;
  }
}

}  // namespace

// Every loaded sheet carries its own copy of the project's list heads and tails. This must run
// after anything that may change them, or a sheet would keep pointing at a disposed or outdated
// handle.
void SharePackageLists() {
  for (size_t s = 1; s < gProject.sheets.size(); ++s)
    if (SheetRecord* sheet = gProject.sheets[s].sheet) {
      sheet->firstPackage = gProject.firstPackage;
      sheet->lastPackage = gProject.lastPackage;
      sheet->firstPackageName = gProject.firstPackageName;
      sheet->lastPackageName = gProject.lastPackageName;
    }
}

namespace {

PackageNameRecord* NameRecord(Handle h) { return HandleAs<PackageNameRecord>(h); }

// The project's package name of that text, added with the lowest free index
// when missing, through the index of the project's list kept for the pass.
int16_t FindOrAddProjectPackageName(const std::string& text, PackageNameIndex* names) {
  int16_t index = names->FindOrAdd(text, &gProject.firstPackageName, &gProject.lastPackageName);
  // Index 0 means that the name could not be added. The failure leaves through RaiseFailure, so
  // callers need a failure frame around them.
  if (!index) RaiseFailure(kErrNoMemory);
  return index;
}

bool HasEmptySection(Handle p) {
  SheetPackage* package = PackageOf(p);
  for (int32_t k = 0; k < package->sectionCount; ++k)
    if (!SectionsOf(package->sections)[k].component) return true;
  return false;
}

bool AnySectionOccupied(Handle p) {
  SheetPackage* package = PackageOf(p);
  for (int32_t k = 0; k < package->sectionCount; ++k)
    if (SectionsOf(package->sections)[k].component) return true;
  return false;
}

// Renumbers every package section coded with a sheet by the mapping.
void RecodePackageSections(auto&& newSheet) {
  ForEachPackage(gProject.firstPackage, [&](Handle p) {
    for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k) {
      Handle sections = PackageOf(p)->sections;
      int32_t s = SectionSheet(sections, k);
      // Sections that are empty or carry no sheet code have nothing to renumber.
      if (s <= 0) continue;
      int32_t to = newSheet(s);
      if (to != s) SetSectionCode(sections, k, ProjectLinkCode(to, SectionComponentId(sections, k)));
    }
  });
}

// The sheets' own numbers and component tables follow their places in the table.
void RenumberSheets(int32_t from, int32_t to) {
  // The range is clipped to the present table, so a caller may pass bounds that reach past its
  // ends.
  for (int32_t s = std::max(1, from); s <= std::min(to, ProjectSheetCount()); ++s) {
    if (SheetRecord* sheet = gProject.sheets[size_t(s)].sheet) sheet->projectSheetNumber = int16_t(s);
    RenumberProjectComponents(s);
  }
}

}  // namespace

// ---- The project ----

void SetUpProjectState(const FSSpec& file) {
  // An earlier project is released first, because its sheets and package lists are owned through
  // gProject and would be lost when it is filled anew.
  CloseProjectState();
  gProject.open = true;
  gProject.file = file;
  gProject.settings.version = kProjectFormatVersion;
  if (gSchematicDatabaseHooks.projectDocumentPrefs)
    gSchematicDatabaseHooks.projectDocumentPrefs(gProject.documentPrefs);
  // Creates the placeholder entry 0; ProjectSheetCount is still 0 after this.
  gProject.sheets.resize(1);
  gProject.sheetsToAnalyse.assign(size_t(BytesOfBits(kMinProjectBitSetBits)), 0);
  gProject.lastFoundFolder = file.folder;
  // The sheets below the database reach the open project through its link.
  LinkOpenProject(&kOpenProjectLink);
}

void CloseProjectState() {
  for (size_t s = 1; s < gProject.sheets.size(); ++s)
    if (SheetRecord* sheet = gProject.sheets[s].sheet) {
      // The sheets only share the package lists. Clearing their heads keeps the disposal of a
      // sheet away from the lists, which are disposed once, after the loop.
      sheet->firstPackage = sheet->lastPackage = 0;
      sheet->firstPackageName = sheet->lastPackageName = 0;
      DisposeSheetRecord(sheet);
    }
  DisposePackageLists(gProject.firstPackage, gProject.firstPackageName);
  // Resetting comes after the disposals, since it drops the last handles to the lists. It also
  // clears open, which makes ProjectSheetCount return 0.
  gProject = ProjectState();
  LinkOpenProject(nullptr);
}

int32_t ProjectSheetCount() {
  return gProject.open && !gProject.sheets.empty() ? int32_t(gProject.sheets.size()) - 1 : 0;
}

uint8_t SetProjectChangeFlags(uint8_t bits) {
  // Zero clears the flags but leaves changeCount alone. Other values add to the flags already set,
  // and the count rises even if the bits were set before.
  if (bits == 0) {
    gProject.changeFlags = 0;
  } else {
    gProject.changeFlags |= bits;
    ++gProject.changeCount;
  }
  return gProject.changeFlags;
}

// ---- Sheets ----

std::string CheckProjectSheetName(const std::string& name) {
  if (name.empty()) return "A project sheet needs a file name.";
  if (name.size() > size_t(kMaxProjectSheetName))
    return "The name of \"" + name + "\" is too long for a project (at most 69 characters).";
  if (name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    return "\"" + name + "\" is not the name of a file in the project's folder.";
  // The character is taken as unsigned so that bytes above 0x7F pass instead of comparing as
  // negative and being refused.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return "A project sheet's file name holds a control character.";
  return "";
}

// Ignores case and compares at most the width of the name field. The result 0 means not found, as
// no sheet has that number.
int32_t FindProjectSheetByName(const char* name) {
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
    if (strncasecmp(gProject.sheets[size_t(s)].name, name, kProjectSheetNameField) == 0) return s;
  return 0;
}

bool GetProjectSheetFileSpec(int32_t s, FSSpec* spec) {
  std::memset(spec, 0, sizeof *spec);
  if (!ValidSheet(s)) return false;
  const ProjectSheet& entry = gProject.sheets[size_t(s)];
  if (entry.folder.empty()) return false;
  return FSMakeFSSpec(entry.folder, entry.name, spec) == noErr || FSpExists(spec);
}

SheetRecord* GetProjectSheetRecord(int32_t s) { return ValidSheet(s) ? gProject.sheets[size_t(s)].sheet : nullptr; }

// Zero counts as taken, so it is never offered as a free number. The sheet in except may keep its
// own number.
bool DrawingNumberInUse(uint32_t number, int32_t except) {
  if (number == 0) return true;
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
    if (s != except && gProject.sheets[size_t(s)].drawingNumber == number) return true;
  return false;
}

OSErr AddSheetToProject(const FSSpec* file, SheetRecord* sheet, int32_t* s) {
  *s = 0;
  if (ProjectSheetCount() >= kMaxProjectSheets) return kErrProjectFull;
  std::string name = FSSpecName(*file);
  // This check has to precede the copy below, since it is what bounds the length.
  if (!CheckProjectSheetName(name).empty()) return kErrProjectSheetName;
  ProjectSheet entry;
  std::memcpy(entry.name, name.data(), name.size());
  entry.folder = file->folder;
  entry.sheet = sheet;
  gProject.sheets.push_back(std::move(entry));
  *s = ProjectSheetCount();
  ResizeProjectBitSets();
  if (sheet) sheet->projectSheetNumber = int16_t(*s);
  // The entry is in the table and *s is set before the analysis. If that fails, the sheet stays in
  // the project and the caller gets the error.
  OSErr err = AnalyseProjectSheet(*s);
  SetProjectChangeFlags(kProjectAllChanged);
  return err;
}

void RemoveProjectSheetEntry(int32_t s) {
  if (!ValidSheet(s)) return;
  // Must run while s still has its old number; after the erase the same number means the next
  // sheet.
  ForgetProjectSheet(s);
  int32_t count = ProjectSheetCount();
  gProject.sheets.erase(gProject.sheets.begin() + s);
  gProject.selectedRow = 0;
  // count was taken before the erase, so count - 1 is the number of the last remaining sheet.
  RenumberSheets(s, count - 1);
  // No section is coded with s any more, so only the higher sheets step down by one.
  RecodePackageSections([&](int32_t m) { return m > s ? m - 1 : m; });
  // The bits of the sheets above s move down by one sheet; the top ones empty.
  for (ProjectNet& net : gProject.nets)
    for (int32_t m = s; m <= count; ++m) {
      // Sheet m's used bit is 2m - 1 and its linked bit 2m - 2. Going upwards reads each source
      // before it is overwritten: with s = 2 of 4 sheets, 2 takes 3, 3 takes 4, and 4 is cleared.
      PutBit(net.sheets, 2 * m - 1, m < count && SetBit(net.sheets, 2 * m + 1));
      PutBit(net.sheets, 2 * m - 2, m < count && SetBit(net.sheets, 2 * m));
    }
  for (ProjectBus& bus : gProject.buses)
    for (int32_t m = s; m <= count; ++m) PutBit(bus.sheets, m - 1, m < count && SetBit(bus.sheets, m));
  for (int32_t m = s; m <= count; ++m)
    PutBit(gProject.sheetsToAnalyse, m - 1, m < count && SetBit(gProject.sheetsToAnalyse, m));
  // The sets may shrink here, which loses nothing because the top sheet's bits have just been
  // cleared.
  ResizeProjectBitSets();
  SetProjectChangeFlags(kProjectAllChanged);
}

void MoveProjectSheet(int32_t from, int32_t to) {
  int32_t count = ProjectSheetCount();
  to = std::clamp(to, 1, count);
  if (!ValidSheet(from) || from == to) return;
  ProjectSheet entry = std::move(gProject.sheets[size_t(from)]);
  gProject.sheets.erase(gProject.sheets.begin() + from);
  // After the erase, inserting at index to is right in both directions. Moving 2 to 4 of four
  // sheets: the rest is 1, 3, 4, and the entry lands behind them at index 4.
  gProject.sheets.insert(gProject.sheets.begin() + to, std::move(entry));
  int32_t low = std::min(from, to), high = std::max(from, to);
  RenumberSheets(low, high);
  // Sheets between the two places shift one step towards from. Moving 2 to 4 maps 2 to 4, 3 to 2
  // and 4 to 3, and the rest stays.
  RecodePackageSections([&](int32_t m) {
    if (m < low || m > high) return m;
    if (m == from) return to;
    return to > from ? m - 1 : m + 1;
  });
  for (ProjectNet& net : gProject.nets) {
    // Used and linked bits alternate, yet a plain rotation would mix them.
    RotateBits(net.sheets, 2 * from - 1, 2 * to - 1);
    RotateBits(net.sheets, 2 * from - 2, 2 * to - 2);
  }
  for (ProjectBus& bus : gProject.buses) RotateBits(bus.sheets, from - 1, to - 1);
  RotateBits(gProject.sheetsToAnalyse, from - 1, to - 1);
  gProject.selectedRow = to;
  SetProjectChangeFlags(kProjectAllChanged);
}

// ---- Sheet sets ----

int32_t ProjectBitSetSize(bool nets) {
  int32_t count = ProjectSheetCount();
  // Nets take two bits per sheet, buses and the waiting set one. The minimum keeps small projects
  // at a constant size.
  return BytesOfBits(std::max(kMinProjectBitSetBits, nets ? 2 * count : count));
}

void ResizeProjectBitSets() {
  size_t netBytes = size_t(ProjectBitSetSize(true)), busBytes = size_t(ProjectBitSetSize(false));
  for (ProjectNet& net : gProject.nets) net.sheets.resize(netBytes, 0);
  for (ProjectBus& bus : gProject.buses) bus.sheets.resize(busBytes, 0);
  gProject.sheetsToAnalyse.resize(busBytes, 0);
}

// ---- Nets ----

int32_t FindProjectNet(const std::string& name, int32_t mode, int32_t* first) {
  auto& nets = gProject.nets;
  auto it = std::lower_bound(nets.begin(), nets.end(), name,
                             [](const ProjectNet& n, const std::string& key) { return n.name < key; });
  int32_t at = int32_t(it - nets.begin());
  if (it == nets.end() || it->name != name) {
    *first = -1;
    return int32_t(0x80000000u | uint32_t(at));
  }
  *first = at;
  if (mode == kFindFirstOfName) return at;
  int32_t i = at;
  for (; i < int32_t(nets.size()) && nets[size_t(i)].name == name; ++i) {
    const ProjectNet& net = nets[size_t(i)];
    if (mode == kFindFirstInBus) {
      if (net.bus != -1) return i;
    } else if (mode >= kFindFirstOnSheet && mode <= kFindFirstOnSheet + 0xFFFF) {
      if (NetUsedOnSheet(i, mode - kFindFirstOnSheet)) return i;
    } else {
      if (net.bus == mode) return i;
      // Stopping here gives the insertion place. If the name has buses -1, 2 and 5 from index 10,
      // a search for 3 stops at 12.
      if (net.bus > mode) break;
    }
  }
  return int32_t(0x80000000u | uint32_t(i));
}

int32_t RegisterProjectNet(const std::string& name, int32_t bus, int32_t s, bool linked) {
  int32_t first = 0;
  int32_t i = FindProjectNet(name, bus, &first);
  if (i < 0) {
    // Strips the miss mark and leaves the place that keeps the table sorted, on which the binary
    // search relies.
    i = i & 0x7FFFFFFF;
    ProjectNet net;
    net.name = name;
    net.sheets.assign(size_t(ProjectBitSetSize(true)), 0);
    net.bus = bus;
    gProject.nets.insert(gProject.nets.begin() + i, std::move(net));
  }
  ProjectNet& net = gProject.nets[size_t(i)];
  PutBit(net.sheets, 2 * s - 1, true);
  // A net outside any bus always counts as linked. For a bus member the flag is overwritten with
  // each registration, so the latest call decides.
  PutBit(net.sheets, 2 * s - 2, bus == -1 ? true : linked);
  SetProjectChangeFlags(kProjectNetsChanged);
  return i;
}

void ReleaseProjectNetAt(int32_t i, int32_t s) {
  if (i < 0 || i >= int32_t(gProject.nets.size())) return;
  ProjectNet& net = gProject.nets[size_t(i)];
  PutBit(net.sheets, 2 * s - 1, false);
  PutBit(net.sheets, 2 * s - 2, false);
  // An entry lives as long as some sheet uses it. Its removal shifts all later indices down by
  // one, so callers must not keep them.
  if (SetEmpty(net.sheets)) gProject.nets.erase(gProject.nets.begin() + i);
  SetProjectChangeFlags(kProjectNetsChanged);
}

void UnregisterProjectNetName(const std::string& name, int32_t bus, int32_t s) {
  int32_t first = 0;
  int32_t i = FindProjectNet(name, bus, &first);
  if (i >= 0) ReleaseProjectNetAt(i, s);
}

bool NetUsedOnSheet(int32_t i, int32_t s) {
  return i >= 0 && i < int32_t(gProject.nets.size()) && SetBit(gProject.nets[size_t(i)].sheets, 2 * s - 1);
}

// With s above 0 this reads that sheet's linked bit. With s = 0 it asks whether any sheet has the
// net linked, stepping through the even bits only.
bool ProjectNetSheetState(int32_t i, int32_t s) {
  if (i < 0 || i >= int32_t(gProject.nets.size())) return false;
  const ProjectBitSet& set = gProject.nets[size_t(i)].sheets;
  if (s > 0) return SetBit(set, 2 * s - 2);
  for (int32_t n = 0; n < int32_t(set.size()) * 8; n += 2)
    if (SetBit(set, n)) return true;
  return false;
}

namespace {

// The name, project bus and linked flag of a sheet net; false when it does
// not belong in the project.
bool NetLinkInfo(SheetNet* net, SheetRecord* sheet, std::string* name, int32_t* bus, bool* linked) {
  if (!sheet || sheet->projectSheetNumber <= 0) return false;
  uint8_t flags = net->stored.flags[0];
  *linked = (flags & kNetLinked) != 0;
  // A net enters the project if it is linked or a bus member, and has a name; purely local nets
  // are refused.
  if (!*linked && !(flags & kNetBusMember)) return false;
  *name = PoolName(net->stored.name, sheet->namePool);
  if (name->empty()) return false;
  *bus = -1;
  if ((flags & kNetBusMember) && net->bus && net->bus != kBusNotOnSheet) {
    *bus = FindProjectBus(PStrToString(BusOf(net->bus)->name));
    if (*bus < 0) ReportSchematicError(-24112);
  }
  return true;
}

}  // namespace

int32_t LinkNetToProject(SheetNet* net, SheetRecord* sheet) {
  std::string name;
  int32_t bus = -1;
  bool linked = false;
  if (!NetLinkInfo(net, sheet, &name, &bus, &linked)) return -1;
  return RegisterProjectNet(name, bus, sheet->projectSheetNumber, linked);
}

// The key is worked out anew from the net, so this has to run before the net's name, flags or bus
// change. Otherwise the old entry is not found.
void UnlinkNetFromProject(SheetNet* net, SheetRecord* sheet) {
  std::string name;
  int32_t bus = -1;
  bool linked = false;
  if (NetLinkInfo(net, sheet, &name, &bus, &linked)) UnregisterProjectNetName(name, bus, sheet->projectSheetNumber);
}

// Returns indices of net entries, not sheet numbers. If CLK stands at 4 and 6 linked and at 5
// unlinked, asking for the bus of 6 gives {4, 6}, and asking for the bus of 5 gives {5} alone.
std::vector<int32_t> CollectSheetsOfProjectNet(const std::string& name, int32_t bus) {
  int32_t first = 0, found = FindProjectNet(name, bus, &first);
  if (found < 0) return {};
  std::vector<int32_t> linked;
  for (int32_t i = first; i < int32_t(gProject.nets.size()) && gProject.nets[size_t(i)].name == name; ++i)
    if (ProjectNetSheetState(i, 0)) linked.push_back(i);
  if (std::find(linked.begin(), linked.end(), found) != linked.end()) return linked;
  return {found};
}

// Answers true when the name stands under at least two different buses; a single entry gives
// false.
bool ProjectNetExists(const std::string& name) {
  int32_t first = 0;
  if (FindProjectNet(name, kFindFirstOfName, &first) < 0) return false;
  for (int32_t i = first + 1; i < int32_t(gProject.nets.size()) && gProject.nets[size_t(i)].name == name; ++i)
    if (gProject.nets[size_t(i)].bus != gProject.nets[size_t(first)].bus) return true;
  return false;
}

// ---- Buses ----

int32_t RegisterProjectBus(Handle bus, SheetRecord* sheet) {
  if (!sheet || sheet->projectSheetNumber <= 0) return -1;
  return RegisterProjectBusName(PStrToString(BusOf(bus)->name), sheet->projectSheetNumber);
}

void ReleaseProjectBus(Handle bus, SheetRecord* sheet) {
  if (sheet && sheet->projectSheetNumber > 0)
    ReleaseProjectBusName(PStrToString(BusOf(bus)->name), sheet->projectSheetNumber);
}

// The table is in order of registration, not sorted, because the nets refer to buses by index. The
// comparison is case-sensitive.
int32_t FindProjectBus(const std::string& name) {
  for (size_t i = 0; i < gProject.buses.size(); ++i)
    if (gProject.buses[i].name == name) return int32_t(i);
  return -1;
}

int32_t RegisterProjectBusName(const std::string& name, int32_t s) {
  int32_t i = FindProjectBus(name);
  if (i < 0) {
    ProjectBus bus;
    bus.name = name;
    bus.sheets.assign(size_t(ProjectBitSetSize(false)), 0);
    // Appending leaves the indices of the other buses, and so the nets' references, as they are.
    gProject.buses.push_back(std::move(bus));
    i = int32_t(gProject.buses.size()) - 1;
  }
  PutBit(gProject.buses[size_t(i)].sheets, s - 1, true);
  SetProjectChangeFlags(kProjectBusesChanged);
  return i;
}

void ReleaseProjectBusName(const std::string& name, int32_t s) {
  int32_t i = FindProjectBus(name);
  if (i < 0) return;
  PutBit(gProject.buses[size_t(i)].sheets, s - 1, false);
  if (SetEmpty(gProject.buses[size_t(i)].sheets)) {
    // The table closes the hole; the nets' bus indices follow (their order
    // within a name stays ascending).
    gProject.buses.erase(gProject.buses.begin() + i);
    // Erasing bus 2 turns 3 into 2 and 4 into 3, while -1 stays. Nets of the erased bus should be
    // released beforehand, as an entry still holding its index would then name the bus that moved
    // in.
    for (ProjectNet& net : gProject.nets)
      if (net.bus > i) --net.bus;
  }
  SetProjectChangeFlags(kProjectBusesChanged);
}

bool BusUsedOnSheet(int32_t i, int32_t s) {
  return i >= 0 && i < int32_t(gProject.buses.size()) && SetBit(gProject.buses[size_t(i)].sheets, s - 1);
}

// ---- Components ----

int32_t FindProjectComponent(int32_t s, uint16_t id) {
  auto* table = ComponentTable(s);
  if (!table) return -1;
  auto it = std::lower_bound(table->begin(), table->end(), id,
                             [](const ProjectComponentEntry& e, uint16_t key) { return e.componentId < key; });
  int32_t at = int32_t(it - table->begin());
  if (it == table->end() || it->componentId != id) return int32_t(0x80000000u | uint32_t(at));
  return at;
}

void RegisterProjectComponent(int32_t s, uint16_t id, uint32_t classId) {
  auto* table = ComponentTable(s);
  if (!table) return;
  int32_t i = FindProjectComponent(s, id);
  // The first registration of an id stays; a second is reported and changes nothing.
  if (i >= 0) {
    ReportSchematicError(kErrComponentTwice);
    return;
  }
  // The link code is derived from the sheet number, 7 for sheet 3, so RenumberProjectComponents
  // must rewrite it whenever the sheet changes its place.
  ProjectComponentEntry entry{uint16_t(s * 2 + 1), id, classId, {0, 0}};
  table->insert(table->begin() + (i & 0x7FFFFFFF), entry);
  SetProjectChangeFlags(kProjectComponentsChanged);
}

void UnregisterProjectComponent(int32_t s, uint16_t id) {
  int32_t i = FindProjectComponent(s, id);
  if (i < 0) return;
  auto* table = ComponentTable(s);
  // Counts the erased entry and those behind it, which the erase moves down.
  gComponentEntriesPassed += table->size() - size_t(i);
  table->erase(table->begin() + i);
}

int32_t UnregisterProjectComponents(int32_t s, std::vector<uint16_t> ids) {
  auto* table = ComponentTable(s);
  if (!table || ids.empty()) return 0;
  // The table is sorted by id: one walk beside the sorted ids keeps the
  // entries that stay in their order.
  std::sort(ids.begin(), ids.end());
  // The position is captured by reference, since remove_if may copy its predicate and every copy
  // must go on from the same place. With ids {7, 3, 7} and a table of 2, 3, 5, 7, the entries 2
  // and 5 remain and the result is 2; repeated ids do no harm.
  auto going = ids.begin();
  const size_t before = table->size();
  gComponentEntriesPassed += before;
  table->erase(std::remove_if(table->begin(), table->end(),
                              [&](const ProjectComponentEntry& e) {
                                while (going != ids.end() && *going < e.componentId) ++going;
                                return going != ids.end() && *going == e.componentId;
                              }),
               table->end());
  return int32_t(before - table->size());
}

uint64_t ProjectComponentEntriesPassed() { return gComponentEntriesPassed; }

void SetProjectComponentClass(int32_t s, uint16_t id, uint32_t classId) {
  int32_t i = FindProjectComponent(s, id);
  if (i < 0) return;
  (*ComponentTable(s))[size_t(i)].classId = classId;
  SetProjectChangeFlags(kProjectComponentsChanged);
}

void SetProjectComponentFlag(int32_t s, uint16_t id, int32_t bit, bool on) {
  int32_t i = FindProjectComponent(s, id);
  // The flags occupy two bytes, hence the limit of 16 bits.
  if (i >= 0 && bit >= 0 && bit < 16) BitPut((*ComponentTable(s))[size_t(i)].flags, bit, on);
}

bool TestProjectComponentFlag(int32_t s, uint16_t id, int32_t bit) {
  int32_t i = FindProjectComponent(s, id);
  return i >= 0 && bit >= 0 && bit < 16 && BitTst((*ComponentTable(s))[size_t(i)].flags, bit);
}

void RenumberProjectComponents(int32_t s) {
  if (auto* table = ComponentTable(s))
    for (ProjectComponentEntry& e : *table) e.linkCode = uint16_t(s * 2 + 1);
}

// ---- Packages ----

int32_t SectionSheet(Handle sections, int32_t i) { return CodedSectionSheet(SectionsOf(sections)[i]); }

// A section's component field is empty, a code or a real pointer. The code must be ruled out
// before the last line, which follows the pointer.
uint16_t SectionComponentId(Handle sections, int32_t i) {
  const ComponentSection& section = SectionsOf(sections)[i];
  if (!section.component) return 0;
  if (IsCodedSection(section)) return CodedSectionComponentId(section);
  return uint16_t(section.component->stored.componentId);
}

// Stores a number in a pointer field. Readers have to test IsCodedSection before they dereference
// it.
void SetSectionCode(Handle sections, int32_t i, uint32_t code) {
  SectionsOf(sections)[i].component = reinterpret_cast<SheetComponent*>(uintptr_t(code));
}

// With s = -1 the sheet comes from the section's own code. A result of 0 or below returns the
// field as it stands, so passing 0 for a coded section gives back its code, not a usable address.
// A sheet that is not loaded gives null.
SheetComponent* GetPackageEntryComponent(Handle sections, int32_t i, int32_t s, bool fromScrap) {
  int32_t coded = SectionSheet(sections, i);
  if (s == -1) s = coded;
  if (s <= 0) return SectionsOf(sections)[i].component;
  if (coded != s) return nullptr;
  SheetRecord* sheet = fromScrap ? gScrapSheet : GetProjectSheetRecord(s);
  return sheet ? FindSheetComponentById(WalkSheetComponents(sheet), SectionComponentId(sections, i)) : nullptr;
}

// Finds the first package in the list whose free sections can take p's components. designatorSeen
// works both ways: true on entry asks whether field 2 occurs in the list, and on return it holds
// the answer. The walk ends at the first match, which itself has an equal field 2.
Handle MatchPastedPackage(Handle p, Handle list, bool* designatorSeen) {
  bool emptySection = HasEmptySection(p);
  bool askDesignator = designatorSeen && *designatorSeen;
  if (!emptySection && !askDesignator) return 0;
  if (designatorSeen) *designatorSeen = false;
  Handle pFields = PackageOf(p)->packageFields;
  for (Handle q = list; q; q = PackageOf(q)->next) {
    if (q == p || !PackageOf(q)->packageFields) continue;
    Handle qFields = PackageOf(q)->packageFields;
    if (askDesignator && !*designatorSeen && TabField(qFields, 2) == TabField(pFields, 2)) *designatorSeen = true;
    if (emptySection && PastedPackageCompletes(p, q)) return q;
  }
  return 0;
}

bool PastedPackageCompletes(Handle p, Handle q) {
  if (q == p || !PackageOf(q)->packageFields || PackageOf(q)->sectionCount != PackageOf(p)->sectionCount) return false;
  Handle pFields = PackageOf(p)->packageFields, qFields = PackageOf(q)->packageFields;
  bool match = TabField(qFields, 1) == TabField(pFields, 1) && TabField(qFields, 2) == TabField(pFields, 2);
  for (int32_t k = 0; match && k < PackageOf(p)->sectionCount; ++k) {
    ComponentSection& a = SectionsOf(PackageOf(p)->sections)[k];
    ComponentSection& b = SectionsOf(PackageOf(q)->sections)[k];
    // Each section must agree in class and be occupied on one side at most. Sections 0 and 1 fit
    // with 2 and 3, but 0 and 1 do not fit with 1 and 2.
    match = a.classId == b.classId && !(a.component && b.component);
  }
  for (int32_t n = 3; match && n <= 6; ++n) match = TabField(qFields, n) == TabField(pFields, n);
  return match;
}

// Takes over both lists: each name record is disposed once mapped, and each package is either
// appended to the project's list or merged and disposed. Callers must drop their own heads first.
void MergePackagesIntoProject(Handle firstPackage, Handle firstPackageName, int32_t s) {
  // Package names first: each incoming index maps to the project's index
  // (the project's list gathered once for the sheet's names, not walked per name).
  std::map<int16_t, int16_t> indexOf;
  PackageNameIndex names;
  for (Handle h = firstPackageName, next = 0; h; h = next) {
    next = NameRecord(h)->next;
    indexOf[NameRecord(h)->index] = FindOrAddProjectPackageName(PackageNameText(h), &names);
    DisposeHandle(h);
  }
  ForEachPackage(firstPackage, [&](Handle p) {
    // The package leaves its old list here, so that appending it does not drag its former
    // successors along.
    PackageOf(p)->next = 0;
    // The names a package hides: the same names under the project's indexes,
    // in a set as large as the highest of them needs.
    if (Handle hidden = PackageOf(p)->hiddenNames) {
      ProjectBitSet set(size_t(BytesOfBits(kMinProjectBitSetBits)), 0);
      int32_t bits = int32_t(GetHandleSize(hidden)) * 8;
      for (int32_t n = 0; n < bits; ++n)
        if (BitTst(HandleData(hidden), n)) {
          // Bit n stands for name index n + 1. An incoming index 5 is bit 4; if the project has
          // that name as 40, bit 39 is set, which takes BytesOfBits(40) = 8 bytes. Indices without
          // a mapping are dropped.
          auto found = indexOf.find(int16_t(n + 1));
          if (found != indexOf.end() && found->second > 0) {
            int32_t bit = found->second - 1;
            if (bit >= int32_t(set.size()) * 8) set.resize(size_t(BytesOfBits(bit + 1)), 0);
            BitSet(set.data(), bit);
          }
        }
      SetHandleSize(hidden, Size(set.size()));
      if (MemError()) RaiseFailure(kErrNoMemory);
      // The data address is fetched again after the resize, since resizing a handle may move its
      // block.
      std::memcpy(HandleData(hidden), set.data(), set.size());
    }
    // Packages appended earlier in this pass are searched too.
    Handle target = MatchPastedPackage(p, gProject.firstPackage, nullptr);
    if (!target) target = p;
    for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k) {
      Handle sections = PackageOf(p)->sections;
      if (!SectionsOf(sections)[k].component) continue;
      // The id is read before the code is written, because target may be p itself. If it is
      // another package, the match has shown that its section k is free.
      uint16_t id = SectionComponentId(sections, k);
      SetSectionCode(PackageOf(target)->sections, k, ProjectLinkCode(s, id));
    }
    if (target == p) {
      if (gProject.lastPackage)
        PackageOf(gProject.lastPackage)->next = p;
      else
        gProject.firstPackage = p;
      gProject.lastPackage = p;
    } else {
      DisposeSheetPackage(p);
    }
  });
  SetProjectChangeFlags(kProjectPackagesChanged);
  SharePackageLists();
}

// ---- The whole database ----

namespace {

// Enters a sheet's components, buses, nets and packages as sheet s's; the
// sheet's package lists are taken over.
void EnterSheet(SheetRecord* sheet, int32_t s) {
  ProjectSheet& entry = gProject.sheets[size_t(s)];
  entry.saveCount = sheet->stored.saveCount;
  entry.drawingNumber = sheet->stored.drawingNumber;
  SetProjectChangeFlags(kProjectSheetsChanged);
  // Net symbols and plain graphics are not project components.
  for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next)
    if (!(c->stored.componentFlags[0] & (kComponentNetSymbol | kComponentPlainGraphic)))
      RegisterProjectComponent(s, uint16_t(c->stored.componentId), c->stored.classId);
  // Buses come before nets, because linking a bus member looks its bus up by name in the project.
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
    RegisterProjectBusName(PStrToString(BusOf(bus)->name), s);
  int16_t number = sheet->projectSheetNumber;
  // LinkNetToProject files nets under the sheet's own number and refuses 0, which a sheet just
  // read from a file may have. The number is lent for the loop and then put back.
  sheet->projectSheetNumber = int16_t(s);
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    if (net->stored.flags[0] & (kNetLinked | kNetBusMember)) LinkNetToProject(net, sheet);
  sheet->projectSheetNumber = number;
  Handle packages = sheet->firstPackage, names = sheet->firstPackageName;
  // Merging a list that is already the project's would append it to itself and dispose its names.
  if (packages == gProject.firstPackage && names == gProject.firstPackageName) return;  // shared already
  // The sheet gives up its lists before the merge, so disposing a temporary sheet later cannot
  // reach packages the project now holds.
  sheet->firstPackage = sheet->lastPackage = 0;
  sheet->firstPackageName = sheet->lastPackageName = 0;
  MergePackagesIntoProject(packages, names, s);
}

}  // namespace

// Uses the loaded record if there is one and does not dispose it. Otherwise the file is opened
// just for the analysis. Old entries are not removed here, so a sheet analysed before needs
// ForgetProjectSheet first, or its components are reported as duplicates.
OSErr AnalyseProjectSheet(int32_t s) {
  if (!ValidSheet(s)) return kErrInvalidParameter;
  if (SheetRecord* loaded = gProject.sheets[size_t(s)].sheet) return ArmFailureFrame([&] { EnterSheet(loaded, s); });
  if (!LocateMissingSheetFile(s)) return kErrSheetNotFound;
  FSSpec spec;
  GetProjectSheetFileSpec(s, &spec);
  SheetRecord* sheet = nullptr;
  // The sheet file's own reader checks everything it takes from the file.
  OSErr err = OpenSchematicFile(&spec, 0, &sheet);
  if (err) return err;
  // A failure raised inside comes back as an error code, so the temporary sheet is disposed in
  // either case.
  err = ArmFailureFrame([&] { EnterSheet(sheet, s); });
  DisposeSheetRecord(sheet);
  return err;
}

// Removes the sheet's traces but keeps its table entry and number. Packages shared with other
// sheets only lose this sheet's sections; those left with no component are disposed.
void ForgetProjectSheet(int32_t s) {
  if (!ValidSheet(s)) return;
  gProject.sheets[size_t(s)].components.clear();
  ForEachPackage(gProject.firstPackage, [&](Handle p) {
    for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k)
      if (SectionSheet(PackageOf(p)->sections, k) == s) SectionsOf(PackageOf(p)->sections)[k].component = nullptr;
    if (!AnySectionOccupied(p)) {
      UnlinkProjectPackage(p);
      DisposeSheetPackage(p);
      SetProjectChangeFlags(kProjectPackagesChanged);
    }
  });
  // Runs after the packages are gone and before the heads are shared, because purging names may
  // change the name list.
  if (gSchematicDatabaseHooks.purgeProjectPackageNames) gSchematicDatabaseHooks.purgeProjectPackageNames();
  SharePackageLists();
  for (int32_t i = 0; i < int32_t(gProject.nets.size());) {
    size_t before = gProject.nets.size();
    if (NetUsedOnSheet(i, s)) ReleaseProjectNetAt(i, s);
    if (gProject.nets.size() == before) ++i;  // after a deletion the same slot again
  }
  // Buses go after the nets, so that no net of this sheet still refers to a bus index being
  // erased.
  for (int32_t i = 0; i < int32_t(gProject.buses.size());) {
    size_t before = gProject.buses.size();
    if (BusUsedOnSheet(i, s)) ReleaseProjectBusName(gProject.buses[size_t(i)].name, s);
    if (gProject.buses.size() == before) ++i;
  }
}

void UpdateProjectDatabase(bool closeStatus) {
  if (!gProject.open || SetEmpty(gProject.sheetsToAnalyse)) return;
  ShowStatusMessage(kStatusPosition, "Updating Project...");
  int32_t count = ProjectSheetCount();
  // All waiting sheets are forgotten before any is analysed. Otherwise stale components of a later
  // sheet could still occupy package sections and keep MatchPastedPackage from joining packages.
  for (int32_t s = 1; s <= count; ++s)
    if (SetBit(gProject.sheetsToAnalyse, s - 1)) ForgetProjectSheet(s);
  for (int32_t s = 1; s <= count; ++s) {
    if (!SetBit(gProject.sheetsToAnalyse, s - 1)) continue;
    OSErr err = AnalyseProjectSheet(s);
    if (err != kErrSheetNotFound) ReportSchematicError(err);
    // A sheet that fails for whatever reason keeps its bit and is tried again at the next update.
    if (err == noErr) PutBit(gProject.sheetsToAnalyse, s - 1, false);
  }
  if (SetEmpty(gProject.sheetsToAnalyse)) {
    // The waiting flag in the settings is dropped only when no sheet is left over.
    gProject.settings.flags &= uint8_t(~kProjectSheetsWaiting);
    SetProjectChangeFlags(kProjectSettingsChanged);
  }
  if (closeStatus) ShowStatusMessage(kStatusPosition, "");
}

// Tries the recorded folder, then the folder where the last sheet was found, and only then asks
// the user. Sheets moved together therefore need one question at most as long as they share a
// folder.
bool LocateMissingSheetFile(int32_t s) {
  if (!ValidSheet(s)) return false;
  ProjectSheet& entry = gProject.sheets[size_t(s)];
  FSSpec spec;
  if (GetProjectSheetFileSpec(s, &spec) && FSpExists(&spec)) return true;
  std::string folder;
  if (!gProject.lastFoundFolder.empty() && FSMakeFSSpec(gProject.lastFoundFolder, entry.name, &spec) == noErr &&
      FSpExists(&spec))
    folder = gProject.lastFoundFolder;
  // Asks again until a file of the right name is chosen; a missing hook or a declined question
  // ends the search with false.
  while (folder.empty()) {
    FSSpec chosen;
    if (!gSchematicDatabaseHooks.askForSheetFile || !gSchematicDatabaseHooks.askForSheetFile(entry.name, &chosen))
      return false;
    // Only a file of the sought name will do.
    if (strncasecmp(FSSpecName(chosen).c_str(), entry.name, kProjectSheetNameField) == 0) folder = chosen.folder;
  }
  gProject.lastFoundFolder = folder;
  if (entry.folder != folder) {
    entry.folder = folder;
    SetProjectChangeFlags(kProjectSheetsChanged);
  }
  return true;
}
