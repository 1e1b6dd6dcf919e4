/*
 * Renumbers component designators and default-named nets, one sheet at a time, in the order of
 * their old names. A run goes BeginResequence, ResequenceSheet for each sheet, then EndResequence;
 * the context passed along holds the number table, the net counter and the low-memory flag, so
 * numbering carries on from sheet to sheet. The table mixes three kinds of entry: counters per
 * designator prefix, linked entries that map an old designator to its new number, and net entries
 * with negative numbers. Packages carry their own mark of having been renumbered, outside the
 * context. Once the low-memory flag is set, the remaining work of the run is skipped.
 */
#include "schematic/editor/utilities/Resequence.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "kit/StringPool.h"
#include "kit/text/NaturalOrder.h"
#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

constexpr OSErr kErrNoTableMemory = -24100;
constexpr OSErr kErrPackageNotFound = -24103;
constexpr OSErr kErrPackageNoFields = -24104;
// Names are cut to this length both when stored and when looked up, so two names that differ only
// after the 17th character count as the same entry.
constexpr size_t kMaxEntryName = 17;
constexpr uint8_t kComponentReferenceLink = 0x01;  // component flag 7

// Strips spaces alone, not tabs; a string of nothing but spaces becomes empty.
std::string Trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// The first byte of an entry's name is its length; the characters follow without a terminator.
std::string EntryName(const ResequenceEntry& e) {
  return std::string(reinterpret_cast<const char*>(e.name + 1), e.name[0]);
}

std::string PStringOf(const unsigned char* p) { return p ? PStrToString(p) : std::string(); }

// The places of the entries named as the name (cut to an entry's length)
// ignoring case, in table order. The entries added since the last look are
// taken in first; an entry's name never changes once it is in the table.
const std::vector<int32_t>& EntriesNamed(ResequenceContext& context, const std::string& name) {
  // Returned by reference when nothing matches, so it has to outlive the call.
  static const std::vector<int32_t> none;
  const ResequenceEntry* entries = ResequenceEntries(context);
  // entriesTakenIn counts the entries already indexed. Entries are only appended during a run, so
  // each is indexed once, and the places stay right even when growing the table moves it in
  // memory.
  for (const int32_t n = CountResequenceEntries(context); context.entriesTakenIn < n; ++context.entriesTakenIn)
    context.entriesByName[UpperAscii(EntryName(entries[context.entriesTakenIn]))].push_back(context.entriesTakenIn);
  auto found = context.entriesByName.find(UpperAscii(name.substr(0, kMaxEntryName)));
  return found == context.entriesByName.end() ? none : found->second;
}

// The entry whose name equals the given one ignoring case, with (or without) the linked flag.
ResequenceEntry* FindDesignatorEntry(ResequenceContext& context, const std::string& name, bool linked) {
  // The flag keeps apart a counter and a linked entry that happen to share a name, such as a
  // prefix and a whole old designator spelled alike.
  for (int32_t i : EntriesNamed(context, name)) {
    ResequenceEntry& e = ResequenceEntries(context)[i];
    if (((e.flags & kResequenceLinked) != 0) == linked) return &e;
  }
  return nullptr;
}

// The number of a designator's digits, when it is a plain decimal number
// (held below 2^31 - 1; a longer run reads as that).
int32_t NumberOf(const std::string& digits) {
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    // Capping at each digit, not at the end, keeps the product from overflowing however long the
    // run is: 2147483650 reads as 2147483647.
    n = std::min<int64_t>(n * 10 + (c - '0'), 0x7FFFFFFF);
  }
  return int32_t(n);
}

// The package of the sheet's list that a section of each component is in
// (sections of a project package name their components by link codes): the
// first such package, gathered in one walk of the packages.
std::unordered_map<const SheetComponent*, Handle> PackagesOfSheetComponents(SheetRecord* sheet) {
  std::unordered_map<const SheetComponent*, Handle> packages;
  // A negative sheet number is taken as 0 for the section lookup.
  const int32_t s = std::max<int32_t>(sheet->projectSheetNumber, 0);
  for (Handle p = sheet->firstPackage; p; p = PackageOf(p)->next) {
    Handle sections = PackageOf(p)->sections;
    if (!sections) continue;
    // emplace leaves an existing key alone, which is what makes the first package in the list win
    // for a component found in two.
    for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k)
      if (const SheetComponent* c = GetPackageEntryComponent(sections, k, s, false)) packages.emplace(c, p);
  }
  return packages;
}

// Splits the package's text at tabs, keeping empty fields. There is at least one field even for an
// empty text, so fields[0] can be read without a check; fields[1] cannot.
std::vector<std::string> PackageFields(Handle package) {
  Handle h = PackageOf(package)->packageFields;
  std::string all(HandleData(h), size_t(GetHandleSize(h)));
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    size_t tab = all.find('\t', at);
    fields.push_back(all.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  return fields;
}

// Joins the fields with tabs and resizes the existing handle to fit. When the resize fails, it
// returns false before any new text is copied in.
bool SetPackageFields(Handle package, const std::vector<std::string>& fields) {
  std::string all;
  for (size_t i = 0; i < fields.size(); ++i) all += (i ? "\t" : "") + fields[i];
  Handle h = PackageOf(package)->packageFields;
  if (SetHandleSize(h, Size(all.size())) != noErr) return false;
  std::memcpy(HandleData(h), all.data(), all.size());
  return true;
}

// The sections of the package on this sheet take its designator and name.
// Sections on other sheets of a project take them when their sheet's turn comes.
bool WriteSectionDesignators(SheetRecord* sheet, Handle package, GrowingOwnerTexts* texts) {
  // Reads the designator back from the package's fields, so those must be updated before this is
  // called. False means a section's designator could not be made, which the callers record as low
  // memory.
  std::vector<std::string> fields = PackageFields(package);
  const std::string name = Trimmed(fields[0]).substr(0, kMaxEntryName);
  const std::string designator = fields.size() > 1 ? Trimmed(fields[1]) : std::string();
  const int32_t s = std::max<int32_t>(sheet->projectSheetNumber, 0);
  const int16_t count = PackageOf(package)->sectionCount;
  for (int16_t n = 1; n <= count; ++n) {
    // Section numbers run from 1 for SectionRefDes but the entries are looked up from 0, hence n -
    // 1.
    SheetComponent* c = GetPackageEntryComponent(PackageOf(package)->sections, n - 1, s, false);
    if (!c) continue;
    const std::string wanted = SectionRefDes(designator, count, n);
    // A section that already reads as wanted is passed over, so a sheet where nothing changes is
    // not marked modified.
    if (GetSheetComponentRefDes(c, sheet, false, texts->Of(c->stored.componentId)) == wanted) continue;
    if (!MakeSectionRefDes(sheet, c, wanted, name, texts)) return false;
    MarkSheetModified(sheet);
  }
  return true;
}

void RenumberPackagedComponent(SheetRecord* sheet, SheetComponent* c, const std::string& prefix,
                               ResequenceContext* context, Handle package, GrowingOwnerTexts* texts) {
  // The first section met renumbers the whole package through its fields; sections met afterwards,
  // on this sheet or another, copy the result. That way a package uses up one number, not one per
  // section.
  if (!package) {
    ReportSchematicError(kErrPackageNotFound);
    return;
  }
  SheetPackage* p = PackageOf(package);
  if (p->packageFlags[0] & kPackageResequenced) {
    // Renumbered on an earlier sheet: this sheet's sections follow it.
    if (!WriteSectionDesignators(sheet, package, texts)) context->lowMemory = true;
    return;
  }
  // Set before the renumbering, so that the package's other sections do not draw a number of their
  // own, even when this one ends up unchanged.
  p->packageFlags[0] |= kPackageResequenced;
  if (!p->packageFields || GetHandleSize(p->packageFields) == 0) {
    ReportSchematicError(kErrPackageNoFields);
    return;
  }
  std::vector<std::string> fields = PackageFields(package);
  // The second field is the designator; a package with a name alone gets an empty one, which is
  // then numbered with the default prefix.
  if (fields.size() < 2) fields.resize(2);
  std::string designator = Trimmed(fields[1]);
  // Passed as not linked, because the package mark already makes the sections share a number.
  if (!RenumberRefDes(&designator, false, prefix, context)) return;
  if (designator == Trimmed(fields[1])) return;
  fields[1] = designator;
  if (!SetPackageFields(package, fields) || !WriteSectionDesignators(sheet, package, texts)) {
    context->lowMemory = true;
    return;
  }
  if (sheet->projectSheetNumber > 0) SetProjectChangeFlags(kProjectPackagesChanged);
}

void RenumberDesignators(SheetRecord* sheet, ResequenceContext* context) {
  const std::string prefix = ResequenceRefDesPrefix(sheet, context->project);
  // Numbers are handed out in list order, so the sort decides who gets which: with a fresh
  // counter, R3 and R10 become R1 and R2.
  SortSheetComponentsByRefDes(sheet);
  // Each component's designator text and package found by owner and by
  // component, not by a walk of every text or package.
  GrowingOwnerTexts texts(sheet);
  // Filled at the first packaged component, so a sheet without any is spared the walk of the
  // packages.
  std::optional<std::unordered_map<const SheetComponent*, Handle>> packages;
  for (SheetComponent* c = WalkSheetComponents(sheet); c && !context->lowMemory; c = c->next) {
    SpinBusyCursor();
    const uint8_t flags = c->stored.componentFlags[0];
    if (flags & (kComponentPlainGraphic | kComponentNetSymbol)) continue;
    if (flags & kComponentPackaged) {
      if (!packages) packages = PackagesOfSheetComponents(sheet);
      auto package = packages->find(c);
      RenumberPackagedComponent(sheet, c, prefix, context, package == packages->end() ? 0 : package->second, &texts);
      continue;
    }
    SheetText* text = FindComponentRefDesText(texts.Of(c->stored.componentId), c->stored.componentId);
    if (!text) continue;
    const std::string old = Trimmed(SheetTextString(text, sheet->namePool)).substr(0, kMaxEntryName);
    std::string designator = old;
    // False comes from a prefix the specific list does not name, where the component keeps its
    // designator, or from a table that could not grow, where the low-memory flag ends the loop.
    if (!RenumberRefDes(&designator, (flags & kComponentReferenceLink) != 0, prefix, context)) continue;
    if (designator == old) continue;
    SetSheetTextString(text, sheet->namePool, designator);
    if (SheetTextString(text, sheet->namePool) != designator) {
      context->lowMemory = true;  // the name pool could not grow
      return;
    }
    MarkSheetModified(sheet);
  }
}

// The project net of a sheet net and whether it spans sheets; -1 when the
// project holds no net of its name.
int32_t ProjectNetOf(const SheetNet* net, const std::string& name, bool* spanning) {
  // Stays -1 unless the net belongs to a bus present on this sheet. kBusNotOnSheet is a marker,
  // not a bus, so it must be ruled out before BusOf.
  int32_t bus = -1;
  if ((net->stored.flags[0] & kNetBusMember) && net->bus && net->bus != kBusNotOnSheet) {
    const SheetBus* b = BusOf(net->bus);
    bus = FindProjectBus(std::string(reinterpret_cast<const char*>(b->name + 1), b->name[0]));
  }
  int32_t first = 0;
  int32_t index = FindProjectNet(name, bus, &first);
  *spanning = (net->stored.flags[0] & kNetLinked) != 0;
  if (index < 0) return -1;
  // A net without the linked flag still spans when the project uses it on two or more sheets;
  // sheets are numbered from 1.
  if (!*spanning) {
    int32_t sheets = 0;
    for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
      if (NetUsedOnSheet(index, s)) ++sheets;
    *spanning = sheets > 1;
  }
  return index;
}

void RenumberNets(SheetRecord* sheet, ResequenceContext* context) {
  const std::string prefix = ResequenceNetPrefix(sheet, context->project);
  SortSheetNetsByName(sheet);
  // Each renamed net's labels found through an index, not by a walk of
  // every text of the sheet per net.
  SheetLabelIndex labels(sheet);
  for (SheetNet* net = WalkSheetNets(sheet); net && !context->lowMemory; net = net->next) {
    SpinBusyCursor();
    Str255 raw;
    GetSheetNetName(net, sheet->namePool, raw);
    const std::string old = PStringOf(raw);
    // Nets with any other name keep it and use up no number.
    if (!IsDefaultNetName(old, prefix)) continue;
    std::string name;
    // These nets may already have been renamed on an earlier sheet, so the table is asked first.
    // The counter is not advanced here: the number passed is the one this net will take if no
    // earlier name is found.
    if (context->project && (net->stored.flags[0] & (kNetBusMember | kNetLinked)))
      name = ProjectNetNewName(old, net, sheet, context->netCounter + 1, prefix, context);
    // An empty name also comes back when the table could not grow, so this has to be checked
    // before empty is read as "take the next number".
    if (context->lowMemory) return;
    // Must yield the same number that ProjectNetNewName was offered and recorded, so nothing may
    // change the counter in between.
    if (name.empty()) name = prefix + std::to_string(++context->netCounter);
    // The number is used up even though the name stays, so the next net cannot be given it too.
    if (name == old) continue;
    Str255 newName;
    newName[0] = uint8_t(std::min<size_t>(name.size(), 255));
    std::memcpy(newName + 1, name.data(), newName[0]);
    SetSheetNetName(net, sheet->namePool, newName);
    GetSheetNetName(net, sheet->namePool, raw);
    // The stored name is expected in upper case and cut to 17 characters; reading back anything
    // else means it could not be stored.
    if (PStringOf(raw) != UpperAscii(name).substr(0, kMaxEntryName)) {
      context->lowMemory = true;
      return;
    }
    MarkSheetModified(sheet);
    PlaceSheetNetLabel(sheet, old, PStringOf(raw), net);
  }
  RebuildSheetNetNumberMap(sheet);
}

}  // namespace

// ---- The number table ----

OSErr BeginResequence(const ResequenceOptions& options, bool project, ResequenceContext* context) {
  *context = ResequenceContext{};
  // On an error from the specific list the table already exists, and EndResequence is what frees
  // it.
  context->project = project;
  context->designators = options.designators;
  context->specific = options.designators && options.specific;
  context->nets = options.nets;
  // Holds the last number used, one below the first to give out: a first number of 100 is kept as
  // 99 and the next net gets 100. The clamp keeps the counter at 0 or above, which the negative
  // net entries rely on.
  context->netCounter = std::clamp<int32_t>(options.firstNetNumber, 1, 9999999) - 1;
  context->table = NewHandle(0);
  if (!context->table) {
    ReportSchematicError(kErrNoTableMemory);
    return kErrNoMemory;
  }
  if (context->specific) {
    std::string list = options.specificList;
    // Commas and tabs both separate the fields from here on.
    std::replace(list.begin(), list.end(), ',', '\t');
    size_t at = 0;
    while (at <= list.size()) {
      size_t tab = list.find('\t', at);
      std::string field = Trimmed(list.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      std::string prefix, digits;
      SplitSheetRefDesPrefix(field, &prefix, &digits);
      // The first mention of a prefix wins, and a field without a prefix is passed over.
      if (!prefix.empty() && !FindDesignatorEntry(*context, prefix, false)) {
        const int32_t n = NumberOf(digits);
        // Stores one less than the wanted start, because RenumberRefDes adds one before use: R100
        // is kept as 99, so the first R becomes R100. Without a number, or with 0, counting starts
        // at 1.
        if (!AddResequenceEntry(prefix, n > 0 ? n - 1 : 0, context)) return kErrNoMemory;
      }
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
  }
  return noErr;
}

void EndResequence(ResequenceContext* context) {
  if (context->table) DisposeHandle(context->table);
  context->table = 0;
  // The index holds places in the table just freed, so it must go with it.
  context->entriesByName.clear();
  context->entriesTakenIn = 0;
}

// The handle's size is the only record of the count, so the table must hold whole entries and
// nothing else.
int32_t CountResequenceEntries(const ResequenceContext& context) {
  return context.table ? int32_t(GetHandleSize(context.table) / Size(sizeof(ResequenceEntry))) : 0;
}

// The pointer is good until the next AddResequenceEntry, which may move the table.
ResequenceEntry* ResequenceEntries(const ResequenceContext& context) {
  return context.table ? HandleAs<ResequenceEntry>(context.table) : nullptr;
}

// Appends an entry with its flags and project net zeroed. The pointer returned, and any taken
// earlier, must not be used after a further entry is added. On failure the low-memory flag is set,
// which stops the loops over components and nets.
ResequenceEntry* AddResequenceEntry(const std::string& name, int32_t number, ResequenceContext* context) {
  const int32_t n = CountResequenceEntries(*context);
  if (!context->table || SetHandleSize(context->table, Size(n + 1) * Size(sizeof(ResequenceEntry))) != noErr) {
    ReportSchematicError(kErrNoTableMemory);
    context->lowMemory = true;
    return nullptr;
  }
  ResequenceEntry& e = ResequenceEntries(*context)[n];
  std::memset(&e, 0, sizeof e);
  const size_t length = std::min(name.size(), kMaxEntryName);
  e.name[0] = uint8_t(length);
  std::memcpy(e.name + 1, name.data(), length);
  e.number = number;
  return &e;
}

// ---- Sorting ----

namespace {

// Inserting each item of the old order before the first one whose key is not
// smaller leaves equal keys in reverse order: a stable sort of the reversed list.
template <typename T, typename KeyOf>
void SortList(WatchedLink<T>* head, WatchedLink<T>* tail, KeyOf keyOf) {
  // Keys are worked out once per item, before any link changes. For keys A, B, A the reversed list
  // is A(3), B(2), A(1), and the stable sort gives A(3), A(1), B(2).
  std::vector<std::pair<std::string, T*>> items;
  for (T* item = *head; item; item = item->next) items.emplace_back(keyOf(item), item);
  std::reverse(items.begin(), items.end());
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  T* previous = nullptr;
  for (auto& [key, item] : items) {
    if (previous)
      previous->next = item;
    else
      *head = item;
    previous = item;
  }
  // The new last item may still point at its old follower, which would make the list loop.
  if (previous) previous->next = nullptr;
  *tail = previous;
}

}  // namespace

// Cuts the designator at the first dot, so U3.1 and U3.2 get the same key and sort together.
std::string RefDesSortKey(std::string_view designator) {
  std::string s = Trimmed(designator).substr(0, kMaxEntryName);
  return WidenDigitRuns(s.substr(0, s.find('.')));
}

void SortSheetComponentsByRefDes(SheetRecord* sheet) {
  // Indexed by owner once, so that making a key does not walk all the sheet's texts. The sort
  // relinks the sheet's own component list, so the new order lasts.
  const SheetOwnerTexts texts(WalkSheetTexts(sheet));
  SortList(&sheet->firstComponent, &sheet->lastComponent, [&](const SheetComponent* c) {
    return UpperAscii(RefDesSortKey(GetSheetComponentRefDes(c, sheet, false, texts)));
  });
}

void SortSheetNetsByName(SheetRecord* sheet) {
  // Unlike the components' keys, these are not turned to upper case.
  SortList(&sheet->firstNet, &sheet->lastNet, [&](const SheetNet* net) {
    Str255 name;
    GetSheetNetName(net, sheet->namePool, name);
    return WidenDigitRuns(Trimmed(PStringOf(name)).substr(0, kMaxEntryName));
  });
}

// ---- Designators ----

bool RenumberRefDes(std::string* designator, bool linked, const std::string& defaultPrefix,
                    ResequenceContext* context) {
  // Takes the next number of the designator's prefix. When it returns false the designator is
  // untouched.
  std::string prefix, digits;
  SplitSheetRefDesPrefix(*designator, &prefix, &digits);
  if (prefix.empty()) prefix = defaultPrefix;
  if (linked) {
    // Linked components that shared an old designator go on sharing the new one. If the first R5
    // becomes R2, a linked entry "R5" with number 2 is added, and the next linked R5 becomes R2
    // without advancing the counter.
    if (ResequenceEntry* e = FindDesignatorEntry(*context, *designator, true)) {
      *designator = prefix + std::to_string(e->number);
      return true;
    }
  }
  ResequenceEntry* entry = FindDesignatorEntry(*context, prefix, false);
  if (!entry) {
    if (context->specific) return false;
    entry = AddResequenceEntry(prefix, 0, context);
    if (!entry) return false;
  }
  const int32_t number = ++entry->number;
  // Lets LastUsedDesignatorLines leave out listed prefixes that no component used.
  entry->flags |= kResequenceGivenOut;
  // The linked entry is filed under the old designator, so it is kept before being overwritten.
  // The counter entry must not be touched after that entry is added, as the table may move.
  const std::string old = *designator;
  *designator = prefix + std::to_string(number);
  if (linked) {
    ResequenceEntry* link = AddResequenceEntry(old, number, context);
    // The new designator already stands and its number is used up, so this still counts as
    // renumbered; the low-memory flag stops what follows.
    if (!link) return true;
    link->flags |= kResequenceLinked;
  }
  return true;
}

// ---- Nets ----

bool IsDefaultNetName(const std::string& name, const std::string& prefix) {
  // At least one digit must follow the prefix, whose case is ignored.
  if (name.size() <= prefix.size() || UpperAscii(name.substr(0, prefix.size())) != UpperAscii(prefix)) return false;
  const std::string rest = name.substr(prefix.size());
  if (rest.find_first_not_of("0123456789") != std::string::npos) return false;
  // Leading zeros do not count as a default name: with prefix N, N0 and N12 are renumbered while
  // N012 is kept.
  return rest == "0" || rest[0] != '0';
}

std::string ProjectNetNewName(const std::string& oldName, const SheetNet* net, SheetRecord*, int32_t prospective,
                              const std::string& prefix, ResequenceContext* context) {
  // Returns the name an earlier sheet gave this net, or an empty string after recording the
  // prospective number for the caller to take. With 7 offered, -7 is stored, and the same net on a
  // later sheet gets the prefix and 7.
  bool spanning = false;
  const int32_t index = ProjectNetOf(net, oldName, &spanning);
  for (int32_t i : EntriesNamed(*context, oldName)) {
    const ResequenceEntry& e = ResequenceEntries(*context)[i];
    // Designator entries have numbers of 0 or more, so the sign tells the kinds apart. The index
    // ignores case, hence the exact comparison here.
    if (e.number >= 0 || EntryName(e) != oldName.substr(0, kMaxEntryName)) continue;
    // Two nets of one old name are the same when they have the same project net or when both span
    // sheets; otherwise each gets its own number.
    if (e.projectNet == index || (spanning && (e.flags & kResequenceSpanning)))
      return prefix + std::to_string(-e.number);
  }
  if (ResequenceEntry* e = AddResequenceEntry(oldName, -prospective, context)) {
    e->projectNet = index;
    if (spanning) e->flags |= kResequenceSpanning;
  }
  return {};
}

// The project's document preferences hold the prefixes where a sheet's do.
std::string ProjectPrefix(size_t place) {
  // The preferences begin at the net prefix, so a place in the sheet's record is shifted by that
  // field's offset. The place must not lie before it, or the unsigned difference wraps.
  const size_t at = place - offsetof(StoredSheetPart, netNamePrefix);
  const uint8_t* p = gProject.documentPrefs + at;
  // The length byte is capped at 7, so a larger value cannot make the read run on.
  return std::string(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], 7));
}

std::string ResequenceRefDesPrefix(const SheetRecord* sheet, bool project) {
  if (project) {
    // An open project link takes precedence over the project's document preferences; the sheet's
    // own prefix serves outside a project.
    if (const ProjectLink* link = OpenProjectLink()) return link->refDesPrefix();
    return ProjectPrefix(offsetof(StoredSheetPart, refDesPrefix));
  }
  return PStringOf(sheet->stored.refDesPrefix);
}

std::string ResequenceNetPrefix(const SheetRecord* sheet, bool project) {
  if (project) {
    // Net prefixes are turned to upper case in each branch, unlike designator prefixes.
    if (const ProjectLink* link = OpenProjectLink()) return UpperAscii(PStringOf(link->netPrefix()));
    return UpperAscii(ProjectPrefix(offsetof(StoredSheetPart, netNamePrefix)));
  }
  return UpperAscii(PStringOf(sheet->stored.netNamePrefix));
}

// ---- One sheet ----

void ResequenceSheet(SheetRecord* sheet, ResequenceContext* context) {
  CurrentSheetFor current(sheet);
  StringPoolIndexing indexing;  // every new designator and net name is interned
  // The flag belongs to the run, so running out of memory on one sheet also skips both passes on
  // the sheets after it.
  if (context->designators && !context->lowMemory) RenumberDesignators(sheet, context);
  if (context->nets && !context->lowMemory) RenumberNets(sheet, context);
}

void ClearResequenceMarks(Handle firstPackage) {
  // The marks outlast the context and BeginResequence does not clear them. One left from an
  // earlier run would make RenumberPackagedComponent copy the package's old designator instead of
  // giving it a number.
  for (Handle p = firstPackage; p; p = PackageOf(p)->next)
    PackageOf(p)->packageFlags[0] &= uint8_t(~kPackageResequenced);
}

std::vector<std::string> LastUsedDesignatorLines(const ResequenceContext& context) {
  std::vector<std::pair<std::string, std::string>> lines;
  const ResequenceEntry* entries = ResequenceEntries(context);
  for (int32_t i = 0, n = CountResequenceEntries(context); i < n; ++i) {
    const ResequenceEntry& e = entries[i];
    // Net entries never get the given-out flag, so this leaves just the prefix counters, whose
    // number is the last one handed out.
    if (!(e.flags & kResequenceGivenOut) || (e.flags & kResequenceLinked)) continue;
    char line[64];
    // A name of at most 17 characters, a space and an int fit well within the 64 bytes.
    std::snprintf(line, sizeof line, "%-10s %d", EntryName(e).c_str(), int(e.number));
    lines.emplace_back(EntryName(e), line);
  }
  // Ordered by the prefix alone, not by the formatted line.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return CompareLabelsNatural(a.first, b.first) < 0; });
  std::vector<std::string> out;
  for (auto& l : lines) out.push_back(l.second);
  return out;
}
