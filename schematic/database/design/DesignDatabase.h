// The design database: the flat, sorted view of one sheet or of the whole open
// project that reports and engineering changes read. One entry per physical
// component (a package counts once, with the pins of all its sections), one
// entry per electrical net (nets joined across sheets are one entry), a pin
// table per component, and the field texts of every component and net.
//
// It lives for one report or one export and is then disposed:
//
//   DesignDatabase db;
//   if (OSErr err = BuildDesignDatabase(sheet /* none: the project */, false, progress, &db)) ...
//   for (int32_t c = db.NextUsedComponent(-1); c >= 0; c = db.NextUsedComponent(c)) {
//     std::string value;
//     if (db.GetComponentField(c, kDbFieldValue, &value)) ...
//     for (const DbPinEntry& pin : db.LoadComponentPins(c)) ...
//     db.ReleaseComponent(c);
//   }
//   DisposeDesignDatabase(&db);
//
// Every text is held upper-cased where a name identifies something (keys, net
// names, pin numbers and labels); field texts keep their case. Entries carry
// the flag words the rule checks set and the reports read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "schematic/database/records/SheetRecords.h"

// Field keys of components (1-20) and nets (21-30).
enum DbFieldKey : int32_t {
  kDbFieldSymbolName = 1,
  kDbFieldRefDes = 2,
  kDbFieldShape = 3,  // attribute "SH": the footprint
  kDbFieldPinCount = 4,
  kDbFieldSpacing = 5,
  kDbFieldHeight = 6,
  kDbFieldClass = 7,
  kDbFieldValue = 8,
  kDbFieldValueAttribute = 9,
  kDbFieldSpice = 10,
  kDbFieldEdge = 11,
  kDbFieldUser1 = 12,  // to kDbFieldUser1 + 8
  kLastComponentField = 20,
  kDbFieldNetXnf = 21,
  kDbFieldNetUser1 = 22,  // to kDbFieldNetUser1 + 8
  kLastNetField = 30,
};

// ComponentEntry flags.
enum : uint16_t {
  kDbPinsLoaded = 0x0001,
  kDbPinsModified = 0x0002,
  kDbMatchByRefDes = 0x0004,  // found again by designator and package
  kDbKeyRepeated = 0x0008,
  kDbKeyEmpty = 0x0010,
  kDbNoFootprint = 0x0020,
  kDbFieldsReleasable = 0x0040,
  kDbPinsReleasable = 0x0080,
  kDbFieldsLoaded = 0x2000,
  kDbFieldsModified = 0x4000,
};

// NetEntry flags. After AssignNetComponents the two pin-count bits say:
// 0x0004 alone no pin, both exactly one, neither two or more.
enum : uint16_t {
  kDbNetGlobal = 0x0001,
  kDbNetPinCountA = 0x0002,
  kDbNetPinCountB = 0x0004,
  kDbNetNameRepeated = 0x0008,
  kDbNetFieldsReleasable = 0x0010,
};
constexpr int16_t kDbNoPriority = 0x7FFF;

// PinEntry flags.
enum : uint16_t {
  kDbPinHidden = 0x0001,           // a default connection of the package
  kDbPinOnSeveralNets = 0x0002,    // the number is on more than one net
  kDbPinSeveralDefaults = 0x0004,  // the package connects it by default more than once
  kDbPinInput = 0x0008,
  kDbPinOutput = 0x0010,
};

// Pin orders of SortComponentPins.
enum DbPinSortMode : int16_t {
  kPinsByNetName = 100,
  kPinsByNetNumber = 101,
  kPinsByPriority = 102,
  kPinsByLabel = 103,
  kPinsByNumber = 104,
  kPinsByDelay = 105,
};

struct DbPinEntry {
  std::string number;  // upper case
  std::string label;   // upper case; empty in ECO mode and for hidden connections
  int32_t net = -1;    // net index, -1 on no net
  uint16_t flags = 0;
  int16_t delay = 0;
};

// The placed instances of a component (ECO mode): {drawing number, placement serial}.
using DbInstance = std::pair<uint32_t, uint32_t>;

// The texts of an entry's fields by key. An entry has a few of its twenty
// keys: they are kept as (key, text) pairs in the order they were set, so
// that an entry of a design of a hundred thousand is cheap to make, move and
// free. An absent field reads as empty.
class DbFieldTexts {
 public:
  const std::string& Get(int32_t key) const;
  void Set(int32_t key, const std::string& text);
  // Every field of the other entry that is not empty, set here.
  void TakeFilled(const DbFieldTexts& other);

 private:
  std::vector<std::pair<int32_t, std::string>> texts_;
};

struct DbComponentEntry {
  std::string key;      // upper-case designator, or the field SortComponentsByField chose
  Handle package = 0;   // the package the entry stands for, else none
  DbFieldTexts fields;  // by key 1..20; empty: absent
  std::vector<DbPinEntry> pins;
  std::vector<DbInstance> instances;
  uint32_t ordinal = 0;
  uint16_t flags = 0;
};

struct DbNetEntry {
  std::string name;              // upper case, at most 17 characters
  std::vector<int32_t> members;  // building: project nets; then: components with a pin on it
  DbFieldTexts fields;           // by key 21..30
  int16_t priority = kDbNoPriority;
  int16_t sheet = 0;
  uint16_t flags = 0;
  bool used = true;  // false once merged into another entry
};

// The entries of a table by the name each holds, each name's entries chained
// in the order they came: a flat table of slots (a power of two of them, at
// least twice the names), each holding its name's hash and its first entry;
// the last entry of a chain is kept beside its first. A lookup reads a slot
// and, where the hash matches, the first entry's own name: no node, string or
// list is made per name, and a slot is 8 bytes, so that a large design's table
// is small beside the entries. An entry's name must not change while it is
// in the index.
template <class Entry, std::string Entry::*Name>
class DbNameIndex {
 public:
  // Room for that many names at least, made at once.
  void Reserve(size_t names) {
    size_t size = 16;
    while (size < 2 * names) size *= 2;
    if (size <= slots_.size()) return;
    std::vector<Slot> old(size);
    old.swap(slots_);
    taken_ = 0;
    for (const Slot& slot : old) {
      if (slot.first < 0) continue;  // empty, or a name all of whose entries went
      size_t i = slot.hash & (size - 1);
      while (slots_[i].first != kEmpty) i = (i + 1) & (size - 1);
      slots_[i] = slot;
      ++taken_;
    }
  }
  // The first entry of the name, -1 when none; Next the one after an entry.
  int32_t First(const std::vector<Entry>& entries, const std::string& name) const {
    if (slots_.empty()) return -1;
    const Slot& slot = slots_[SlotOf(entries, name, Hash(name))];
    return slot.first >= 0 ? slot.first : -1;
  }
  int32_t Next(int32_t index) const { return next_[size_t(index)]; }
  // The slot where a search for the name begins, asked for ahead of the
  // search: in a large table it is seldom still in the cache.
  void Prefetch(const std::string& name) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Hash(name) & (slots_.size() - 1)]);
  }
  // The entry, which holds its name, after the others of its name.
  void Append(const std::vector<Entry>& entries, int32_t index) {
    Reserve(taken_ + 1);
    const std::string& name = entries[size_t(index)].*Name;
    const uint32_t hash = Hash(name);
    Slot& slot = slots_[SlotOf(entries, name, hash)];
    if (next_.size() <= size_t(index)) {
      next_.resize(size_t(index) + 1, -1);
      last_.resize(size_t(index) + 1, -1);
    }
    next_[size_t(index)] = -1;
    if (slot.first < 0) {
      ++taken_;
      slot = Slot{hash, index};
    } else {
      next_[size_t(last_[size_t(slot.first)])] = index;
    }
    last_[size_t(slot.first)] = index;
  }
  // The entry, which still holds its name, out of its name's chain.
  void Remove(const std::vector<Entry>& entries, int32_t index) {
    if (slots_.empty()) return;
    const std::string& name = entries[size_t(index)].*Name;
    Slot& slot = slots_[SlotOf(entries, name, Hash(name))];
    const int32_t first = slot.first;
    int32_t before = -1;
    for (int32_t at = first; at >= 0; before = at, at = next_[size_t(at)]) {
      if (at != index) continue;
      const int32_t after = next_[size_t(at)];
      const int32_t last = last_[size_t(first)] == index ? before : last_[size_t(first)];
      if (before >= 0) {
        next_[size_t(before)] = after;
        last_[size_t(first)] = last;
      } else if (after >= 0) {
        slot.first = after;
        last_[size_t(after)] = last;
      } else {
        // A name with no entry left keeps its slot as a mark that searches
        // go on past (the names beyond it were placed after it).
        slot.first = kGone;
      }
      return;
    }
  }

 private:
  static constexpr int32_t kEmpty = -1, kGone = -2;
  struct Slot {
    uint32_t hash = 0;
    int32_t first = kEmpty;
  };
  static uint32_t Hash(const std::string& name) { return uint32_t(std::hash<std::string>{}(name)); }
  // The name's slot; else, for a name it does not hold, the empty slot
  // where it would go (a slot of a gone name is passed, not taken again).
  size_t SlotOf(const std::vector<Entry>& entries, const std::string& name, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.first == kEmpty) return i;
      if (slot.first >= 0 && slot.hash == hash && entries[size_t(slot.first)].*Name == name) return i;
    }
  }

  std::vector<Slot> slots_;
  std::vector<int32_t> next_;  // per entry: the next entry of its name, or -1
  std::vector<int32_t> last_;  // per first entry of a name: its name's last entry
  size_t taken_ = 0;           // slots not empty, marks of gone names included
};

// The caller's progress procedure: (may cancel, advance one step). It may
// raise 995 through the failure frames.
using DbProgressProc = std::function<void(bool mayCancel, bool advance)>;

struct DesignDatabase {
  std::vector<DbComponentEntry> components;  // sorted by key
  std::vector<DbNetEntry> nets;              // the index is the net's number
  std::vector<int32_t> netNameIndex;         // the nets ordered by name
  int64_t latestChange = 0;                  // newest modification of the collected sheets
  DbProgressProc progress;
  bool ecoMode = false;

  // ---- Components: the index is the place in the component table.
  int32_t ComponentCount() const { return int32_t(components.size()); }
  int32_t NextUsedComponent(int32_t index) const { return index + 1 < ComponentCount() ? index + 1 : -1; }
  // A new entry after every entry of the same key.
  int32_t AddDbComponent(const std::string& name, Handle package, bool match);
  // A new entry at the table's end, for a build that adds many: its index
  // holds, and the table is out of order, until FinishDbOrder.
  int32_t AppendDbComponent(const std::string& name, Handle package, bool match);
  // A build that enters many components and nets leaves the component table
  // and the net name index unordered (each entry a move of all behind it
  // would grow with the square of the design) until FinishDbOrder puts them
  // in the order AddDbComponent and EnterDbNet keep: by key and by name,
  // each key's and name's entries in the order they came.
  void DeferDbOrder();
  void FinishDbOrder();
  // Room for that many net names in all, made at once rather than as they come.
  void ReserveDbNetNames(size_t count) { netsByName_.Reserve(count); }
  // A build that enters many nets names one a few nets ahead of its entry.
  void PrefetchDbNetName(const std::string& name) const { netsByName_.Prefetch(name); }
  bool GetComponentField(int32_t index, int32_t key, std::string* text) const;
  void SetComponentField(int32_t index, int32_t key, const std::string& text);
  const std::vector<DbPinEntry>& LoadComponentPins(int32_t index);
  void ReleaseComponent(int32_t index);
  // Merges the pin into the component's table (drawn pins win over default
  // connections; a number on two nets is flagged).
  void AddComponentPin(int32_t index, const DbPinEntry& pin);
  void SortComponentPins(int32_t index, int16_t mode, bool markModified);
  // Every key becomes the field's text and the table is put in natural order of it.
  void SortComponentsByField(int32_t key);
  void MarkDuplicateComponents(bool firstOnly, bool checkFootprint);

  // ---- Nets.
  int32_t EnterDbNet(const std::string& name, int32_t projectNet, int16_t sheet, int16_t priority, bool global);
  int32_t FindDbNet(const std::string& name, int32_t projectNet, int16_t sheet, bool global) const;
  bool GetNetField(int32_t index, int32_t key, std::string* text) const;
  void SetNetField(int32_t index, int32_t key, const std::string& text);
  void MarkDuplicateNetNames(bool firstOnly);
  void SortNetIndexByPriority();
  void AssignNetComponents();
  // The first net of that name (before SortNetIndexByPriority), negative when none.
  int32_t FindFirstNetByName(const std::string& name) const;
  // Every net of that name, in the order they were entered.
  std::vector<int32_t> NetsNamed(const std::string& name) const;
  // The net takes a name (upper case, at most 17 characters) no net holds.
  void RenameDbNet(int32_t index, const std::string& name);

  // The reference net of pin order 101 (the report generator sets it).
  int32_t referenceNet = -1;

 private:
  void Progress(bool mayCancel, bool advance) const {
    if (progress) progress(mayCancel, advance);
  }
  void Match(const std::string& name, int32_t projectNet, int16_t sheet, bool global, int32_t* result,
             int32_t* noted) const;
  void MergeDbNets(int32_t keep, int32_t gone);
  bool PinLess(const DbPinEntry& a, const DbPinEntry& b, int16_t mode) const;

  // The nets of each name in the order they were entered (the order of
  // netNameIndex among equal names), kept while netNameIndex waits.
  DbNameIndex<DbNetEntry, &DbNetEntry::name> netsByName_;
  bool orderDeferred_ = false;
};

// The database being built or read, none between runs.
extern DesignDatabase* gDesignDatabase;

// Collects the sheet, or with none every sheet of the open project; 0 when
// done, else the raised code (the database is then disposed).
OSErr BuildDesignDatabase(SheetRecord* sheet, bool ecoMode, DbProgressProc progress, DesignDatabase* db);
void DisposeDesignDatabase(DesignDatabase* db);

// Names compared the way the database's natural order does: every run of
// decimal digits left-padded with "0" to 10 characters (longer runs kept),
// then byte by byte. R2 before R10.
int CompareDbNamesNatural(const std::string& a, const std::string& b);
