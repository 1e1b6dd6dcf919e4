#include "schematic/database/design/DesignDatabase.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "kit/text/NaturalOrder.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectNetNames.h"
#include "schematic/database/queries/SheetPointIndex.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetTidy.h"

DesignDatabase* gDesignDatabase = nullptr;

namespace {

constexpr size_t kMaxDbNetName = 17;
constexpr OSErr kErrSheetNotLoaded = 2;

// The places of a table's entries in the byte order of a text each holds
// (ties in table order), as std::string's < orders them. The sort runs on a
// small record per entry: the text's first eight bytes read as one number
// (shorter texts padded with zero bytes, which orders them as the bytes do),
// and only entries whose first eight bytes agree read the whole texts. A
// sort comparing the entries themselves would read two entries far apart in
// a large table at every step.
template <class Entry>
std::vector<int32_t> StableOrderBy(const std::vector<Entry>& entries, const std::vector<int32_t>& places,
                                   std::string Entry::*text) {
  struct Keyed {
    uint64_t prefix;
    int32_t place;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(places.size());
  for (int32_t place : places) {
    const std::string& t = entries[size_t(place)].*text;
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < t.size() ? uint8_t(t[i]) : 0);
    keyed.push_back(Keyed{prefix, place});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return entries[size_t(a.place)].*text < entries[size_t(b.place)].*text;
  });
  std::vector<int32_t> order;
  order.reserve(keyed.size());
  for (const Keyed& k : keyed) order.push_back(k.place);
  return order;
}

// The attribute-string keys of component fields 3-6, 11 and 12-20, and of net fields 21-30.
const char* ComponentAttributeKey(int32_t key) {
  static const char* const kUser[] = {"U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"};
  switch (key) {
    case kDbFieldShape:
      return "SH";
    case kDbFieldPinCount:
      return "PN";
    case kDbFieldSpacing:
      return "SP";
    case kDbFieldHeight:
      return "HT";
    case kDbFieldEdge:
      return "ED";
    default:
      break;
  }
  if (key >= kDbFieldUser1 && key <= kLastComponentField) return kUser[key - kDbFieldUser1];
  return nullptr;
}
const char* NetAttributeKey(int32_t key) {
  static const char* const kKeys[] = {"XF", "U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"};
  return key >= kDbFieldNetXnf && key <= kLastNetField ? kKeys[key - kDbFieldNetXnf] : nullptr;
}

bool InSet(const std::vector<int32_t>& set, int32_t value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

}  // namespace

const std::string& DbFieldTexts::Get(int32_t key) const {
  static const std::string kAbsent;
  for (const auto& [k, text] : texts_)
    if (k == key) return text;
  return kAbsent;
}

void DbFieldTexts::Set(int32_t key, const std::string& text) {
  for (auto& [k, held] : texts_)
    if (k == key) {
      held = text;
      return;
    }
  if (text.empty()) return;
  if (texts_.empty()) texts_.reserve(6);  // an entry has a few fields: room for them at once
  texts_.emplace_back(key, text);
}

void DbFieldTexts::TakeFilled(const DbFieldTexts& other) {
  for (const auto& [k, text] : other.texts_)
    if (!text.empty()) Set(k, text);
}

int CompareDbNamesNatural(const std::string& a, const std::string& b) { return CompareWidenedDigitRuns(a, b); }

// ---- Components -----------------------------------------------------------------------------

namespace {

void FillComponentEntry(DbComponentEntry* entry, const std::string& name, Handle package, bool match) {
  entry->key = name;
  entry->package = package;
  entry->flags =
      uint16_t(kDbFieldsLoaded | kDbFieldsModified | kDbPinsLoaded | kDbPinsModified | (match ? kDbMatchByRefDes : 0));
}

}  // namespace

int32_t DesignDatabase::AddDbComponent(const std::string& name, Handle package, bool match) {
  auto at = std::upper_bound(components.begin(), components.end(), name,
                             [](const std::string& a, const DbComponentEntry& b) { return a < b.key; });
  const auto placed = components.emplace(at);
  FillComponentEntry(&*placed, name, package, match);
  return int32_t(placed - components.begin());
}

int32_t DesignDatabase::AppendDbComponent(const std::string& name, Handle package, bool match) {
  FillComponentEntry(&components.emplace_back(), name, package, match);
  return int32_t(components.size() - 1);
}

void DesignDatabase::DeferDbOrder() { orderDeferred_ = true; }

void DesignDatabase::FinishDbOrder() {
  if (!orderDeferred_) return;
  orderDeferred_ = false;
  // The entries are large: their order is found first, then each is moved
  // once into its place in a new table. Moving them cycle by cycle in place
  // would read them one after the other, each read waiting for the last.
  std::vector<int32_t> all(components.size());
  std::iota(all.begin(), all.end(), 0);
  std::vector<DbComponentEntry> sorted;
  sorted.reserve(components.size());
  for (int32_t from : StableOrderBy(components, all, &DbComponentEntry::key))
    sorted.push_back(std::move(components[size_t(from)]));
  components.swap(sorted);
  std::vector<int32_t> used;
  used.reserve(nets.size());
  for (size_t n = 0; n < nets.size(); ++n)
    if (nets[n].used) used.push_back(int32_t(n));
  netNameIndex = StableOrderBy(nets, used, &DbNetEntry::name);
}

bool DesignDatabase::GetComponentField(int32_t index, int32_t key, std::string* text) const {
  if (index < 0 || index >= ComponentCount() || key < 1 || key > kLastComponentField) return false;
  const std::string& field = components[size_t(index)].fields.Get(key);
  if (text) *text = field;
  return !field.empty();
}

void DesignDatabase::SetComponentField(int32_t index, int32_t key, const std::string& text) {
  DbComponentEntry& c = components[size_t(index)];
  c.flags |= kDbFieldsModified;
  if (key >= 1 && key <= kLastComponentField) c.fields.Set(key, text);
}

const std::vector<DbPinEntry>& DesignDatabase::LoadComponentPins(int32_t index) {
  DbComponentEntry& c = components[size_t(index)];
  c.flags = uint16_t((c.flags | kDbPinsLoaded) & ~kDbPinsReleasable);
  return c.pins;
}

void DesignDatabase::ReleaseComponent(int32_t index) {
  components[size_t(index)].flags |= kDbFieldsReleasable | kDbPinsReleasable;
}

void DesignDatabase::AddComponentPin(int32_t index, const DbPinEntry& pin) {
  DbComponentEntry& c = components[size_t(index)];
  std::vector<DbPinEntry>& pins = c.pins;
  auto lo = std::lower_bound(pins.begin(), pins.end(), pin.number,
                             [](const DbPinEntry& a, const std::string& b) { return a.number < b; });
  auto hi = lo;
  while (hi != pins.end() && hi->number == pin.number) ++hi;
  const bool hidden = pin.flags & kDbPinHidden;
  for (auto it = lo; it != hi; ++it) {
    const bool oldHidden = it->flags & kDbPinHidden;
    if (hidden) {
      if (!oldHidden) return;  // a drawn pin wins over a default connection
      if (it->net == pin.net) return;
      it->flags |= kDbPinSeveralDefaults;
      return;
    }
    if (!oldHidden && it->net >= 0) {
      if (pin.net < 0 || pin.net == it->net) return;
      it->flags |= kDbPinOnSeveralNets;
      DbPinEntry both = pin;
      both.flags |= kDbPinOnSeveralNets;
      pins.insert(it + 1, both);
      c.flags |= kDbPinsModified;
      return;
    }
    *it = pin;  // an unconnected or hidden pin gives way to the drawn one
    c.flags |= kDbPinsModified;
    return;
  }
  pins.insert(hi, pin);
  c.flags |= kDbPinsModified;
}

bool DesignDatabase::PinLess(const DbPinEntry& a, const DbPinEntry& b, int16_t mode) const {
  auto netName = [&](int32_t n) { return n >= 0 ? nets[size_t(n)].name : std::string(); };
  auto numberKey = [&](int32_t n) {
    if (n < 0) return -1;
    if (n == referenceNet) return 0;
    if (n == 0 && referenceNet >= 0) return int32_t(int16_t(referenceNet));
    return int32_t(int16_t(n));
  };
  switch (mode) {
    case kPinsByNetName:
      if ((a.net < 0) != (b.net < 0)) return a.net < 0;
      return CompareDbNamesNatural(netName(a.net), netName(b.net)) < 0;
    case kPinsByNetNumber:
      return numberKey(a.net) < numberKey(b.net);
    case kPinsByPriority: {
      int32_t pa = a.net >= 0 ? nets[size_t(a.net)].priority : 0x10000;
      int32_t pb = b.net >= 0 ? nets[size_t(b.net)].priority : 0x10000;
      return pa < pb;
    }
    case kPinsByLabel: {
      std::string la, lb, rest;
      SplitNameAtSeparator(a.label, &la, &rest);
      SplitNameAtSeparator(b.label, &lb, &rest);
      return CompareDbNamesNatural(la, lb) < 0;
    }
    case kPinsByDelay:
      return a.delay < b.delay;
    default:
      return CompareDbNamesNatural(a.number, b.number) < 0;
  }
}

void DesignDatabase::SortComponentPins(int32_t index, int16_t mode, bool markModified) {
  DbComponentEntry& c = components[size_t(index)];
  std::stable_sort(c.pins.begin(), c.pins.end(),
                   [&](const DbPinEntry& a, const DbPinEntry& b) { return PinLess(a, b, mode); });
  if (markModified) c.flags |= kDbPinsModified;
}

void DesignDatabase::SortComponentsByField(int32_t key) {
  for (DbComponentEntry& c : components) c.key = key >= 1 && key <= kLastComponentField ? c.fields.Get(key) : "";
  // Each key widened once, not at every comparison of the sort.
  std::vector<std::string> widened;
  widened.reserve(components.size());
  for (const DbComponentEntry& c : components) widened.push_back(WidenDigitRuns(c.key));
  std::vector<int32_t> order(components.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return widened[size_t(a)] < widened[size_t(b)]; });
  for (size_t rank = 0; rank < order.size(); ++rank) components[size_t(order[rank])].ordinal = uint32_t(rank);
  // Each entry moves to its ordinal, following the chain of displaced ones.
  for (size_t i = 0; i < components.size(); ++i)
    while (components[i].ordinal != i) std::swap(components[i], components[components[i].ordinal]);
}

void DesignDatabase::MarkDuplicateComponents(bool firstOnly, bool checkFootprint) {
  for (size_t i = 0; i < components.size(); ++i) {
    DbComponentEntry& c = components[i];
    if (c.key.empty()) c.flags |= kDbKeyEmpty;
    const bool runStart = i == 0 || components[i - 1].key != c.key;
    const bool repeated = (i + 1 < components.size() && components[i + 1].key == c.key) || !runStart;
    if (repeated && (runStart || !firstOnly)) c.flags |= kDbKeyRepeated;
    if (checkFootprint && c.fields.Get(kDbFieldShape).empty()) c.flags |= kDbNoFootprint;
  }
}

// ---- Nets ----------------------------------------------------------------------------------

int32_t DesignDatabase::FindFirstNetByName(const std::string& name) const { return netsByName_.First(nets, name); }

std::vector<int32_t> DesignDatabase::NetsNamed(const std::string& name) const {
  std::vector<int32_t> named;
  for (int32_t n = netsByName_.First(nets, name); n >= 0; n = netsByName_.Next(n)) named.push_back(n);
  return named;
}

void DesignDatabase::RenameDbNet(int32_t index, const std::string& name) {
  netsByName_.Remove(nets, index);
  if (!orderDeferred_) netNameIndex.erase(std::find(netNameIndex.begin(), netNameIndex.end(), index));
  nets[size_t(index)].name = name;
  netsByName_.Append(nets, index);
  if (!orderDeferred_)
    netNameIndex.insert(std::upper_bound(netNameIndex.begin(), netNameIndex.end(), name,
                                         [&](const std::string& a, int32_t n) { return a < nets[size_t(n)].name; }),
                        index);
}

void DesignDatabase::Match(const std::string& name, int32_t projectNet, int16_t sheet, bool global, int32_t* result,
                           int32_t* noted) const {
  *result = *noted = -1;
  for (int32_t n = netsByName_.First(nets, name); n >= 0; n = netsByName_.Next(n)) {
    const DbNetEntry& e = nets[size_t(n)];
    const bool entryGlobal = e.flags & kDbNetGlobal;
    if (entryGlobal == global && (global || (projectNet < 0 && e.sheet == sheet))) *result = n;
    if (projectNet >= 0 && InSet(e.members, projectNet)) {
      if (*result < 0) *result = n;
      if (!entryGlobal) *noted = n;
    }
  }
}

int32_t DesignDatabase::FindDbNet(const std::string& name, int32_t projectNet, int16_t sheet, bool global) const {
  int32_t result = -1, noted = -1;
  Match(name, projectNet, sheet, global, &result, &noted);
  return result;
}

void DesignDatabase::MergeDbNets(int32_t keep, int32_t gone) {
  for (DbComponentEntry& c : components)
    for (DbPinEntry& p : c.pins)
      if (p.net == gone) {
        p.net = keep;
        c.flags |= kDbPinsModified;
      }
  DbNetEntry& from = nets[size_t(gone)];
  DbNetEntry& to = nets[size_t(keep)];
  to.fields.TakeFilled(from.fields);
  for (int32_t m : from.members)
    if (!InSet(to.members, m)) to.members.push_back(m);
  // The joined entry stands for both nets, so it keeps the smaller priority.
  to.priority = std::min(to.priority, from.priority);
  netsByName_.Remove(nets, gone);
  from = DbNetEntry{};
  from.used = false;
  if (!orderDeferred_) netNameIndex.erase(std::find(netNameIndex.begin(), netNameIndex.end(), gone));
}

int32_t DesignDatabase::EnterDbNet(const std::string& name, int32_t projectNet, int16_t sheet, int16_t priority,
                                   bool global) {
  int32_t result = -1, noted = -1;
  Match(name, projectNet, sheet, global, &result, &noted);
  if (priority == 0) priority = kDbNoPriority;
  if (result < 0) {
    DbNetEntry entry;
    entry.name = name;
    entry.priority = priority;
    entry.sheet = sheet;
    nets.push_back(std::move(entry));
    result = int32_t(nets.size() - 1);
    netsByName_.Append(nets, result);
    if (!orderDeferred_) {
      auto at = std::upper_bound(netNameIndex.begin(), netNameIndex.end(), name,
                                 [&](const std::string& a, int32_t n) { return a < nets[size_t(n)].name; });
      netNameIndex.insert(at, result);
    }
  } else if (noted >= 0 && noted != result) {
    MergeDbNets(result, noted);
  }
  DbNetEntry& e = nets[size_t(result)];
  if (global) e.flags |= kDbNetGlobal;
  if (projectNet >= 0 && !InSet(e.members, projectNet)) e.members.push_back(projectNet);
  if (priority < e.priority) e.priority = priority;
  return result;
}

bool DesignDatabase::GetNetField(int32_t index, int32_t key, std::string* text) const {
  if (index < 0 || index >= int32_t(nets.size()) || key < kDbFieldNetXnf || key > kLastNetField) return false;
  const std::string& field = nets[size_t(index)].fields.Get(key);
  if (text) *text = field;
  return !field.empty();
}

void DesignDatabase::SetNetField(int32_t index, int32_t key, const std::string& text) {
  if (key >= kDbFieldNetXnf && key <= kLastNetField) nets[size_t(index)].fields.Set(key, text);
}

void DesignDatabase::MarkDuplicateNetNames(bool firstOnly) {
  for (size_t i = 0; i < netNameIndex.size(); ++i) {
    DbNetEntry& n = nets[size_t(netNameIndex[i])];
    const bool runStart = i == 0 || nets[size_t(netNameIndex[i - 1])].name != n.name;
    const bool repeated =
        (i + 1 < netNameIndex.size() && nets[size_t(netNameIndex[i + 1])].name == n.name) || !runStart;
    if (repeated && (runStart || !firstOnly)) n.flags |= kDbNetNameRepeated;
  }
}

void DesignDatabase::SortNetIndexByPriority() {
  for (size_t i = 0; i < netNameIndex.size(); i += 8) Progress(false, false);
  // Each name widened once, not at every comparison of the sort.
  std::vector<std::string> widened(nets.size());
  for (int32_t n : netNameIndex) widened[size_t(n)] = WidenDigitRuns(nets[size_t(n)].name);
  std::stable_sort(netNameIndex.begin(), netNameIndex.end(), [&](int32_t a, int32_t b) {
    const DbNetEntry& x = nets[size_t(a)];
    const DbNetEntry& y = nets[size_t(b)];
    if (x.priority != y.priority) return x.priority < y.priority;
    return widened[size_t(a)] < widened[size_t(b)];
  });
}

void DesignDatabase::AssignNetComponents() {
  for (DbNetEntry& n : nets) {
    n.members.clear();
    n.flags = uint16_t((n.flags | kDbNetPinCountB) & ~kDbNetPinCountA);
  }
  for (int32_t c = 0; c < ComponentCount(); ++c) {
    Progress(true, false);
    SortComponentPins(c, kPinsByNumber, true);
    for (const DbPinEntry& pin : components[size_t(c)].pins) {
      if (pin.net < 0) continue;
      DbNetEntry& n = nets[size_t(pin.net)];
      if (n.members.empty() || n.members.back() != c) n.members.push_back(c);
      // No pin -> one pin -> two or more.
      if (n.flags & kDbNetPinCountA)
        n.flags &= uint16_t(~(kDbNetPinCountA | kDbNetPinCountB));
      else if (n.flags & kDbNetPinCountB)
        n.flags |= kDbNetPinCountA;
    }
  }
}

// ---- Building ------------------------------------------------------------------------------

namespace {

// How many nets or parts ahead of its search a name's slot is asked for: far
// enough for the slot to arrive from memory while the ones before it are
// collected.
constexpr size_t kLookAhead = 8;

struct Collector {
  DesignDatabase* db;
  bool project;
  std::set<Handle> defaultsCollected;  // packages whose default connections are in
  // The sheet's nets in the database by their place in the sheet's net list,
  // which the point index gives with every pin's node.
  std::vector<int32_t> netOfOrder;
  // The nodes of the sheet being collected by position: every pin is looked
  // up, and walking every net for each would grow with the square of the sheet.
  const SheetPointIndex* points = nullptr;
  // The sheet's texts by owner, for the same reason: every component and pin
  // asks after its texts.
  const SheetOwnerTexts* texts = nullptr;
  // The entries made so far by key, in the order they were made: the table
  // is sorted once at the end, not at every entry.
  DbNameIndex<DbComponentEntry, &DbComponentEntry::key> keys;

  // The entry of that key whose match flag is set and whose package is the
  // given one (negative when none), found before the table is sorted.
  int32_t FindComponent(const std::string& name, Handle package) const {
    for (int32_t index = keys.First(db->components, name); index >= 0; index = keys.Next(index)) {
      const DbComponentEntry& c = db->components[size_t(index)];
      if ((c.flags & kDbMatchByRefDes) && c.package == package) return index;
    }
    return -1;
  }
  int32_t AddComponent(const std::string& name, Handle package, bool match) {
    const int32_t index = db->AppendDbComponent(name, package, match);
    keys.Append(db->components, index);
    return index;
  }

  void Progress(bool mayCancel, bool advance) const {
    if (db->progress) db->progress(mayCancel, advance);
  }

  // Package-name entries of the list: {index, text}.
  static std::vector<std::pair<int16_t, std::string>> PackageNames(Handle first) {
    std::vector<std::pair<int16_t, std::string>> out;
    for (Handle h = first; h; h = HandleAs<PackageNameRecord>(h)->next)
      out.emplace_back(HandleAs<PackageNameRecord>(h)->index, PackageNameText(h));
    return out;
  }

  // Room in the tables for the sheets' nets and components at most, made at
  // once (and at least doubled), not entry by entry.
  void MakeRoom(const std::vector<const SheetRecord*>& sheets) {
    size_t netCount = 0, componentCount = 0;
    size_t mostSheetNets = 0;
    for (const SheetRecord* sheet : sheets) {
      const size_t before = netCount;
      for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next) ++netCount;
      mostSheetNets = std::max(mostSheetNets, netCount - before);
      for (const SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next) ++componentCount;
    }
    // The tables' room, and what their entries' texts and pins take beside
    // it, is readied at once rather than met a page fault at a time.
    PrepareForBlocks(int64_t(2 * (componentCount * sizeof(DbComponentEntry) + netCount * sizeof(DbNetEntry))));
    auto grow = [](auto& table, size_t more) {
      if (table.size() + more > table.capacity()) table.reserve(std::max(table.size() + more, 2 * table.capacity()));
    };
    grow(db->nets, netCount);
    grow(db->components, componentCount);
    db->ReserveDbNetNames(db->nets.capacity());
    keys.Reserve(db->components.capacity());
    netOfOrder.reserve(mostSheetNets);
  }

  void CollectNetFields(SheetRecord* sheet, bool first) {
    netOfOrder.clear();
    // The names first, so that each one's slot in the name index is asked
    // for a few nets before it is searched.
    std::vector<std::pair<SheetNet*, std::string>> named;
    for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
      std::string name = UpperAscii(PoolStringOf(net->stored.name, sheet->namePool));
      if (name.size() > kMaxDbNetName) name.resize(kMaxDbNetName);
      named.emplace_back(net, std::move(name));
    }
    for (size_t i = 0; i < named.size(); ++i) {
      Progress(true, false);
      if (i + kLookAhead < named.size()) db->PrefetchDbNetName(named[i + kLookAhead].second);
      const auto& [net, name] = named[i];
      const int32_t projectNet = project ? FindProjectNetOfNet(net) : -1;
      const bool global = (net->stored.flags[0] & (kNetHasNetSymbolEnd | kNetLinked)) != 0;
      const int32_t index = db->EnterDbNet(name, projectNet, sheet->projectSheetNumber, net->stored.priority, global);
      netOfOrder.push_back(index);
      if (db->ecoMode || !net->stored.attributes) continue;
      const std::string attributes = PoolStringOf(net->stored.attributes, sheet->namePool);
      for (int32_t key = kDbFieldNetXnf; key <= kLastNetField; ++key) {
        if (db->GetNetField(index, key, nullptr)) continue;
        std::string value = GetAttributeField(NetAttributeKey(key), attributes);
        if (!value.empty()) db->SetNetField(index, key, value);
      }
    }
    if (!first) return;
    for (const auto& [number, text] : PackageNames(sheet->firstPackageName)) {
      std::string name = UpperAscii(TrimBlanks(GetTabField(std::string_view(text), 1)));
      if (name.size() > kMaxDbNetName) name.resize(kMaxDbNetName);
      if (!name.empty()) db->EnterDbNet(name, -1, 0, 0, true);
    }
  }

  void CollectComponentFields(SheetRecord* sheet, SheetComponent* component, int32_t index) {
    Progress(true, false);
    if (db->ecoMode) {
      db->components[size_t(index)].instances.emplace_back(uint32_t(sheet->stored.drawingNumber),
                                                           uint32_t(component->stored.serial));
      db->SetComponentField(index, -1, "");
    }
    const int32_t id = component->stored.componentId;
    SheetText* interfaceText = FindComponentAttributeText(component, *texts, 2);
    const std::string attributes = interfaceText ? SheetTextString(interfaceText, sheet->namePool) : "";
    const std::string upperAttributes = UpperAscii(attributes);
    auto textOf = [&](int32_t which) {
      SheetText* t = FindComponentAttributeText(component, *texts, which);
      return t ? SheetTextString(t, sheet->namePool) : std::string();
    };
    const int32_t lastKey = db->ecoMode ? kDbFieldHeight : kLastComponentField;
    for (int32_t key = 1; key <= lastKey; ++key) {
      if (db->GetComponentField(index, key, nullptr)) continue;
      std::string value;
      switch (key) {
        case kDbFieldSymbolName:
          value = GetSheetComponentSymbolName(component, sheet->namePool);
          break;
        case kDbFieldRefDes:
          value = GetSheetComponentRefDes(component, sheet, true, *texts);
          break;
        case kDbFieldClass:
          value = std::to_string(component->stored.classId);
          break;
        case kDbFieldValue:
          value = textOf(0);
          break;
        case kDbFieldValueAttribute:
          value = textOf(1);
          break;
        case kDbFieldSpice:
          value = textOf(3);
          break;
        default:
          value = GetAttributeField(ComponentAttributeKey(key), attributes, upperAttributes);
          break;
      }
      value = TrimBlanks(value);
      if (key == kDbFieldClass && value == "0") continue;
      if (!value.empty()) db->SetComponentField(index, key, value);
    }
    // Room for the pins at once, not pin by pin.
    size_t nodes = 0;
    for (const SheetElement* e = component->firstElement; e; e = e->next) nodes += e->head.kind == kElementNode;
    std::vector<DbPinEntry>& pins = db->components[size_t(index)].pins;
    pins.reserve(pins.size() + nodes);
    for (SheetElement* e = component->firstElement; e; e = e->next) {
      if (e->head.kind != kElementNode) continue;
      const int16_t* data = SheetElementData(e);
      const int16_t number = data[kNodePinNumber];
      if (number < 1) continue;
      DbPinEntry pin;
      pin.number = UpperAscii(GetOwnerTextString(*texts, sheet->namePool, id, number));
      if (!db->ecoMode) {
        SheetText* label = FindOwnerText(*texts, id, number, false);
        if (label) pin.label = UpperAscii(TrimBlanks(SheetTextString(label, sheet->namePool)));
      }
      int32_t netOrder = -1;
      if (points->FindPinNodeAt(id, e->head.points[0], &netOrder) && netOrder >= 0 &&
          size_t(netOrder) < netOfOrder.size())
        pin.net = netOfOrder[size_t(netOrder)];
      if (data[kNodePinType] & 0x1)
        pin.flags |= kDbPinInput;
      else if (data[kNodePinType] & 0x8)
        pin.flags |= kDbPinOutput;
      pin.delay = data[kNodePinValue];
      db->AddComponentPin(index, pin);
    }
  }

  void CollectPackageRecords(SheetRecord* sheet, Handle firstPackage) {
    const SheetPointIndex index(sheet);
    const SheetOwnerTexts owned(WalkSheetTexts(sheet));
    points = &index;
    texts = &owned;
    CollectPackagesAndParts(sheet, firstPackage);
    points = nullptr;
    texts = nullptr;
  }

  // The packages of the list with a section on each project sheet, in list
  // order, sorted out in one walk of the list for the whole collection:
  // otherwise every sheet of a project walks every package of the project.
  Handle packagesListed = 0;
  std::unordered_map<int32_t, std::vector<Handle>> packagesBySheet;
  const std::vector<Handle>& PackagesOnSheet(Handle firstPackage, int32_t s) {
    static const std::vector<Handle> none;
    if (!packagesListed || packagesListed != firstPackage) {
      packagesBySheet.clear();
      for (Handle package = firstPackage; package; package = PackageOf(package)->next) {
        std::vector<int32_t> sheets;
        for (int32_t k = 0; k < PackageOf(package)->sectionCount; ++k) {
          const int32_t on = SectionSheet(PackageOf(package)->sections, k);
          if (on > 0 && std::find(sheets.begin(), sheets.end(), on) == sheets.end()) sheets.push_back(on);
        }
        for (int32_t on : sheets) packagesBySheet[on].push_back(package);
      }
      packagesListed = firstPackage;
    }
    auto found = packagesBySheet.find(s);
    return found == packagesBySheet.end() ? none : found->second;
  }

  void CollectPackagesAndParts(SheetRecord* sheet, Handle firstPackage) {
    const int32_t s = sheet->projectSheetNumber;
    const auto names = PackageNames(sheet->firstPackageName);
    std::vector<Handle> all;
    if (s <= 0)
      for (Handle package = firstPackage; package; package = PackageOf(package)->next) all.push_back(package);
    // A project sheet's sections name their components by id: each found in
    // a map of the sheet's components made once (the first of each id, as a
    // walk of the list finds it), not by a walk of the list per section.
    SheetRecord* onSheet = s > 0 ? GetProjectSheetRecord(s) : nullptr;
    std::unordered_map<int32_t, SheetComponent*> byId;
    if (onSheet)
      for (SheetComponent* c = WalkSheetComponents(onSheet); c; c = c->next) byId.emplace(c->stored.componentId, c);
    auto sectionComponent = [&](Handle sections, int32_t k) -> SheetComponent* {
      if (s <= 0) return GetPackageEntryComponent(sections, k, s, false);
      if (SectionSheet(sections, k) != s || !onSheet) return nullptr;
      auto found = byId.find(int32_t(SectionComponentId(sections, k)));
      return found == byId.end() ? nullptr : found->second;
    };
    for (Handle package : s <= 0 ? all : PackagesOnSheet(firstPackage, s)) {
      Progress(true, false);
      const Handle fields = PackageOf(package)->packageFields;
      const std::string refDes = UpperAscii(TrimBlanks(GetTabField(fields, 2)));
      int32_t index = FindComponent(refDes, package);
      if (index < 0) {
        index = AddComponent(refDes, package, true);
        for (int32_t key = 1; key <= kDbFieldHeight; ++key) {
          std::string value = TrimBlanks(GetTabField(fields, key));
          if (!value.empty()) db->SetComponentField(index, key, value);
        }
        if (defaultsCollected.insert(package).second) AddDefaultConnections(package, names, index);
      }
      for (int32_t k = 0; k < PackageOf(package)->sectionCount; ++k) {
        SheetComponent* section = sectionComponent(PackageOf(package)->sections, k);
        if (section) CollectComponentFields(sheet, section, index);
      }
      db->ReleaseComponent(index);
    }
    // The parts' designators first, so that each one's slot in the key
    // index is asked for a few parts before it is searched.
    std::vector<std::pair<SheetComponent*, std::string>> parts;
    for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next)
      if (!(c->stored.componentFlags[0] & (kComponentNetSymbol | kComponentPackaged | kComponentPlainGraphic)))
        parts.emplace_back(c, UpperAscii(GetSheetComponentRefDes(c, sheet, false, *texts)));
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i + kLookAhead < parts.size()) keys.Prefetch(parts[i + kLookAhead].second);
      auto& [c, refDes] = parts[i];
      // Parts whose flag byte has 0x01 set share one entry per designator;
      // other parts always get an entry of their own.
      int32_t index = FindComponent(refDes, 0);
      if (index < 0) index = AddComponent(refDes, 0, (c->stored.componentFlags[0] & 0x01) != 0);
      CollectComponentFields(sheet, c, index);
      db->ReleaseComponent(index);
    }
  }

  void AddDefaultConnections(Handle package, const std::vector<std::pair<int16_t, std::string>>& names, int32_t index) {
    const Handle set = PackageOf(package)->hiddenNames;
    if (!set) return;
    for (const auto& [number, text] : names) {
      const int32_t bit = number - 1;
      if (bit < 0 || bit >= int32_t(GetHandleSize(set)) * 8 || !BitTst(HandleData(set), bit)) continue;
      std::string netName = UpperAscii(TrimBlanks(GetTabField(std::string_view(text), 1)));
      if (netName.size() > kMaxDbNetName) netName.resize(kMaxDbNetName);
      const int32_t net = db->FindDbNet(netName, -1, 0, true);
      for (int32_t field = 2;; ++field) {
        std::string_view rest(text);
        size_t tabs = size_t(std::count(rest.begin(), rest.end(), '\t'));
        if (size_t(field) > tabs + 1) break;
        std::string pinNumber = UpperAscii(TrimBlanks(GetTabField(rest, field)));
        if (pinNumber.empty()) continue;
        DbPinEntry pin;
        pin.number = pinNumber;
        pin.net = net;
        pin.flags = kDbPinHidden;
        db->AddComponentPin(index, pin);
      }
    }
  }
};

// A local automatic name of a sheet that a net joined by name across the
// sheets holds, named on a sheet after it (which the sheet could not see as
// it was collected): the sheet gives it up now, on the sheet (loaded again
// when the build had closed it) and in the lists, as it would have then.
void GiveUpJoinedNames(DesignDatabase* db, ProjectNetNameSettling* settling, std::vector<bool>* staysLoaded) {
  auto local = [](const DbNetEntry& e) { return e.used && !(e.flags & kDbNetGlobal) && e.members.empty(); };
  std::map<int32_t, std::unordered_set<std::string>> bySheet;
  std::unordered_set<std::string> joined;
  for (const DbNetEntry& e : db->nets) {
    if (!e.used || !(e.flags & kDbNetGlobal) || !joined.insert(e.name).second) continue;
    for (int32_t n : db->NetsNamed(e.name))
      if (local(db->nets[size_t(n)])) bySheet[db->nets[size_t(n)].sheet].insert(e.name);
  }
  const ProjectNetNameSettling::Names held = [db](const std::string& listName) {
    return db->FindFirstNetByName(listName) >= 0;
  };
  for (const auto& sheetNames : bySheet) {
    const int32_t s = sheetNames.first;
    const std::unordered_set<std::string>& names = sheetNames.second;
    if (s < 1 || s > ProjectSheetCount()) continue;
    SheetRecord* sheet = gProject.sheets[size_t(s)].sheet;
    const bool loadedNow = !sheet;
    if (loadedNow) {
      if (!gSchematicDatabaseHooks.loadDesignSheet || gSchematicDatabaseHooks.loadDesignSheet(s, &sheet) != noErr)
        continue;
      // As the build had it when it collected the sheet.
      CompressSheet(sheet);
      NameUnnamedSheetNets(sheet);
    }
    const auto renamings = settling->Settle(
        sheet, [&names](const std::string& listName) { return names.count(listName) != 0; }, held);
    for (const auto& [from, to] : renamings)
      for (int32_t n : db->NetsNamed(from))
        if (local(db->nets[size_t(n)]) && db->nets[size_t(n)].sheet == s) db->RenameDbNet(n, ListNetName(to));
    if (!renamings.empty()) {
      db->latestChange = std::max(db->latestChange, int64_t(std::time(nullptr)));
      (*staysLoaded)[size_t(s)] = true;
    } else if (loadedNow && gSchematicDatabaseHooks.closeDesignSheet) {
      gSchematicDatabaseHooks.closeDesignSheet(s);
    }
  }
}

}  // namespace

OSErr BuildDesignDatabase(SheetRecord* sheet, bool ecoMode, DbProgressProc progress, DesignDatabase* db) {
  *db = DesignDatabase{};
  db->progress = std::move(progress);
  db->ecoMode = ecoMode;
  db->DeferDbOrder();
  gDesignDatabase = db;
  const bool project = sheet == nullptr;
  // Loaded before the build; and loaded when the build ends (a sheet loaded
  // for it is closed again, unless it changed names to give way to another).
  std::vector<bool> wasLoaded, staysLoaded;
  int32_t collecting = 0;
  OSErr err = ArmFailureFrame([&] {
    Collector collector{db, project, {}, {}};
    collector.Progress(true, true);
    int32_t count = 1;
    Handle firstPackage = 0;
    if (project) {
      if (!gProject.open) RaiseFailure(kErrSheetNotLoaded);
      count = ProjectSheetCount();
      wasLoaded.resize(size_t(count) + 1);
      for (int32_t s = 1; s <= count; ++s) wasLoaded[size_t(s)] = gProject.sheets[size_t(s)].sheet != nullptr;
      staysLoaded = wasLoaded;
      PurgeUnusedPackageNames(kProjectPackages);
      firstPackage = gProject.firstPackage;
    } else {
      {
        CurrentSheetFor current(sheet);
        PurgeUnusedPackageNames(kSheetPackages);
      }
      firstPackage = sheet->firstPackage;
    }
    // Room for every sheet in memory at once; a sheet loaded for the
    // collection adds its own.
    std::vector<const SheetRecord*> loaded;
    for (int32_t s = 1; s <= count; ++s)
      if (!project || wasLoaded[size_t(s)]) loaded.push_back(project ? gProject.sheets[size_t(s)].sheet : sheet);
    collector.MakeRoom(loaded);
    std::optional<ProjectNetNameSettling> settling;
    if (project) settling.emplace();
    const ProjectNetNameSettling::Names held = [db](const std::string& listName) {
      return db->FindFirstNetByName(listName) >= 0;
    };
    for (int32_t s = 1; s <= count; ++s) {
      SheetRecord* collected = sheet;
      if (project) {
        collecting = s;
        collected = gProject.sheets[size_t(s)].sheet;
        if (!collected) {
          if (!gSchematicDatabaseHooks.loadDesignSheet) RaiseFailure(kErrSheetNotLoaded);
          if (OSErr loadErr = gSchematicDatabaseHooks.loadDesignSheet(s, &collected)) RaiseFailure(loadErr);
        }
      }
      CompressSheet(collected);
      int64_t changed = collected->sheetDate;
      if (SheetIsModified(collected) && (!project || wasLoaded[size_t(s)])) changed = int64_t(std::time(nullptr));
      db->latestChange = std::max(db->latestChange, changed);
      // A net without a name could not be told apart in the lists.
      NameUnnamedSheetNets(collected);
      collector.Progress(true, true);
      if (project && !wasLoaded[size_t(s)]) collector.MakeRoom({collected});
      // An automatic name that a sheet before this one holds (the lists hold
      // its nets already) is given up for a free one: two nets of one name
      // would be refused by an engineering change, joined by a board.
      if (project && !settling->Settle(collected, held, held).empty()) {
        db->latestChange = std::max(db->latestChange, int64_t(std::time(nullptr)));
        staysLoaded[size_t(s)] = true;  // changed: kept for Save all changes
      }
      collector.CollectNetFields(collected, s == 1);
      collector.Progress(true, true);
      collector.CollectPackageRecords(collected, firstPackage);
      collector.Progress(true, true);
      if (project && !staysLoaded[size_t(s)] && gSchematicDatabaseHooks.closeDesignSheet)
        gSchematicDatabaseHooks.closeDesignSheet(s);
      collecting = 0;
    }
    if (project) GiveUpJoinedNames(db, &*settling, &staysLoaded);
    db->FinishDbOrder();
  });
  if (err) {
    DisposeDesignDatabase(db);
    if (collecting > 0 && !staysLoaded[size_t(collecting)] && gSchematicDatabaseHooks.closeDesignSheet &&
        gProject.sheets[size_t(collecting)].sheet)
      gSchematicDatabaseHooks.closeDesignSheet(collecting);
    if (project && gProject.open) UpdateProjectDatabase(true);
  }
  return err;
}

void DisposeDesignDatabase(DesignDatabase* db) {
  *db = DesignDatabase{};
  if (gDesignDatabase == db) gDesignDatabase = nullptr;
}
