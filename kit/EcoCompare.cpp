// The comparison of two ECO states: which components, pins, connections and
// nets of an old state correspond to which of a new one.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kit/EcoContext.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"

namespace {

// The options of the running comparison (all off outside it).
struct CompareOptions {
  bool compareValues = false;
  bool comparePackages = false;
  bool fullPinCheck = false;
  bool strict = false;  // packages and values whatever the options
};

CompareOptions gOptions;
uint64_t gComparisons = 0;
uint64_t gCandidates = 0;

// Marks that say a net already takes part in a change.
constexpr uint32_t kNetInvolved =
    kEcoNetSameName | kEcoNetSplit | kEcoNetSplitInvolved | kEcoNetRenamed | kEcoNetMerged;

// The bytes a token names in the pool (at most 255; nothing outside the strings).
std::string_view TokenText(StringPool pool, uint32_t token) {
  if (token == 0 || CheckStringPool(pool) != noErr) return {};
  int64_t offset = PoolTokenOffset(token);
  int64_t length = PoolTokenLength(token);
  int64_t used = PoolUsed(pool);
  if (offset < kStringPoolHeaderSize || offset >= used) return {};
  length = std::min<int64_t>({length, used - offset, 255});
  return std::string_view(HandleData(pool) + offset, size_t(length));
}

// Names compare ignoring case, byte by byte, a shorter name before a longer one
// that begins with it.
int32_t CompareNames(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int32_t x = uint8_t(UpperAscii(a[i]));
    int32_t y = uint8_t(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string_view ReferenceText(const EcoContext* c, uint16_t number) {
  return TokenText(c->pool, EcoReferenceToken(c, number));
}
std::string_view ValueText(const EcoContext* c, uint16_t number) {
  return TokenText(c->pool, EcoValueToken(c, number));
}
std::string_view PackageText(const EcoContext* c, const EcoComponent* component) {
  return TokenText(c->pool, component->packageToken);
}
std::string_view NetName(const EcoContext* c, Handle net) {
  return net ? TokenText(c->pool, EcoNetOf(net)->nameToken) : std::string_view();
}

// ---- Sorting connections ----------------------------------------------------------------

struct Keyed {
  EcoConnection record;
  std::string name, pin;  // upper-cased
  int64_t net = 0;
  int32_t index = 0;  // where the record is
};

int32_t CompareKeyed(const Keyed& a, const Keyed& b, int32_t mode) {
  if (mode == kEcoSortByNet) return a.net < b.net ? -1 : (a.net > b.net ? 1 : 0);
  int32_t r = a.name.compare(b.name);
  if (r == 0 && mode == kEcoSortByComponentPin) r = a.pin.compare(b.pin);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::vector<Keyed> Collect(const EcoContext* c, int32_t mode) {
  std::vector<Keyed> items;
  std::unordered_map<Handle, int64_t> position;
  if (mode == kEcoSortByNet) {
    int64_t n = 0;
    for (Handle net = c->nets; net; net = EcoNetOf(net)->next) position.emplace(net, n++);
  }
  int32_t index = -1;
  void* p = nullptr;
  while (NextUsedElement(c->connections, &index, &p)) {
    Keyed k;
    std::memcpy(&k.record, p, sizeof k.record);
    k.index = index;
    if (mode == kEcoSortByNet) {
      // Nets of no list go last, grouped by their handle.
      auto at = position.find(k.record.net);
      k.net = at != position.end() ? at->second : (int64_t(1) << 32) + k.record.net;
    } else {
      k.name = UpperAscii(ReferenceText(c, k.record.component));
      if (mode == kEcoSortByComponentPin) k.pin = UpperAscii(TokenText(c->pool, k.record.pinNameToken));
    }
    items.push_back(std::move(k));
  }
  return items;
}

// Sorts the connections; gives them in their new order (index = new place)
// and, when asked, the new index of every former one.
std::vector<Keyed> SortConnections(EcoContext* c, int32_t mode, std::vector<int32_t>* remap) {
  std::vector<Keyed> items = Collect(c, mode);
  std::vector<int32_t> places;
  places.reserve(items.size());
  for (const Keyed& k : items) places.push_back(k.index);
  // A record goes before the equal records placed before it: equal records
  // end up in the reverse of their former order.
  std::sort(items.begin(), items.end(), [mode](const Keyed& a, const Keyed& b) {
    int32_t r = CompareKeyed(a, b, mode);
    return r != 0 ? r < 0 : a.index > b.index;
  });
  if (remap) remap->assign(places.empty() ? 0 : size_t(places.back()) + 1, -1);
  for (size_t i = 0; i < items.size(); ++i) {
    Keyed& k = items[i];
    k.record.work = k.index;
    if (remap) (*remap)[size_t(k.index)] = places[i];
    k.index = places[i];
    if (void* p = ElementPointer(c->connections, k.index)) std::memcpy(p, &k.record, sizeof k.record);
  }
  return items;
}

EcoConnection* Connection(EcoContext* c, int32_t index) {
  return static_cast<EcoConnection*>(ElementPointer(c->connections, index));
}

// ---- The comparison ---------------------------------------------------------------------

class Diff {
 public:
  Diff(EcoContext* oldState, EcoContext* newState) : old_(oldState), new_(newState) {}

  void Run() {
    ClearResults(old_);
    ClearResults(new_);
    SortEcoComponents(old_, kEcoCompareNames);
    SortEcoComponents(new_, kEcoCompareNames);
    SortEcoPins(old_);
    SortEcoPins(new_);
    for (EcoComponent* c = old_->components; c; c = c->next) oldComponents_.push_back(c);
    for (EcoComponent* c = new_->components; c; c = c->next) {
      places_.emplace(c, newComponents_.size());
      newComponents_.push_back(c);
    }
    for (EcoPin* p = old_->pins; p; p = p->next) pinsOf_[p->component].push_back(p);
    for (EcoPin* p = new_->pins; p; p = p->next) pinsOf_[p->component].push_back(p);

    MatchPins();
    MatchNameTwins();
    for (EcoPin* p = old_->pins; p; p = p->next) {
      if (!p->match || !p->component) continue;
      p->component->marks |= kEcoMarkPinMatched;
      if (p->match->component && !(p->match->component->marks & kEcoMarkSharesPins))
        p->component->marks |= kEcoMarkPinElsewhere;
    }
    SortConnections(old_, kEcoSortByComponent, nullptr);
    VoteOnPins();
    for (EcoComponent* n : newComponents_)
      if (!(n->marks & (kEcoMarkTwin | kEcoMarkSharesPins | kEcoMarkRelabelled))) n->marks |= kEcoMarkAdded;
    MatchingPasses();
    MarkChangedDetails();
    DeleteLostConnections();
    MatchConnections();
    std::vector<int32_t> remap;
    SortConnections(old_, kEcoSortByNet, &remap);
    Repoint(new_, remap);
    SortConnections(new_, kEcoSortByNet, &remap);
    Repoint(old_, remap);
    ClassifyOldNets();
  }

 private:
  static void ClearResults(EcoContext* c) {
    for (EcoComponent* k = c->components; k; k = k->next) {
      k->work = 0;
      k->marks = 0;
      k->matchedNumber = kEcoNone;
      k->relabelSource = kEcoNone;
      k->formerNameToken = 0;
    }
    for (EcoPin* p = c->pins; p; p = p->next) p->match = nullptr;
    for (Handle net = c->nets; net; net = EcoNetOf(net)->next) {
      SetHandleSize(net, sizeof(EcoNet));  // a smaller block always fits
      EcoNetOf(net)->partnerCount = 0;
      EcoNetOf(net)->marks = 0;
    }
    int32_t index = -1;
    void* p = nullptr;
    while (NextUsedElement(c->connections, &index, &p)) static_cast<EcoConnection*>(p)->match = -1;
  }

  int32_t Compare(const EcoComponent* a, const EcoComponent* b, int32_t mode) const {
    return CompareEcoComponents(old_, new_, a, b, mode);
  }

  const std::vector<EcoPin*>& PinsOf(const EcoComponent* c) {
    static const std::vector<EcoPin*> none;
    auto at = pinsOf_.find(c);
    return at == pinsOf_.end() ? none : at->second;
  }

  // Whether two components may be one part: their values agree, when values
  // are compared. Packages do not decide it: a part whose keys or whose
  // designator and connections say it is the same has had its footprint
  // changed.
  bool SameValue(const EcoComponent* a, const EcoComponent* b) const {
    if (!gOptions.compareValues) return true;
    ++gComparisons;
    return CompareNames(ValueText(old_, a->number), ValueText(new_, b->number)) == 0;
  }

  // Pins of equal keys are partners when their components agree on value
  // (as the options say).
  void MatchPins() {
    EcoPin* a = old_->pins;
    EcoPin* b = new_->pins;
    while (a && b) {
      if (a->key1 != b->key1 || a->key2 != b->key2) {
        bool aFirst = a->key1 != b->key1 ? a->key1 < b->key1 : a->key2 < b->key2;
        if (aFirst)
          a = a->next;
        else
          b = b->next;
        continue;
      }
      if (a->component && b->component && SameValue(a->component, b->component)) {
        a->match = b;
        b->match = a;
      }
      a = a->next;
      b = b->next;
    }
  }

  void MatchNameTwins() {
    size_t i = 0, j = 0;
    while (i < oldComponents_.size() && j < newComponents_.size()) {
      EcoComponent* a = oldComponents_[i];
      EcoComponent* b = newComponents_[j];
      int32_t r = Compare(a, b, kEcoCompareNames);
      if (r < 0) {
        ++i;
        continue;
      }
      if (r > 0) {
        ++j;
        continue;
      }
      ++i;
      ++j;
      if (!SameValue(a, b)) continue;
      b->matchedNumber = a->number;
      bool shares = false, elsewhere = false, all = true;
      for (EcoPin* p : PinsOf(a)) {
        EcoComponent* other = p->match ? p->match->component : nullptr;
        if (other == b) shares = true;
        if (p->match && other != b) elsewhere = true;
        if (other != b) all = false;
      }
      for (EcoPin* p : PinsOf(b)) {
        EcoComponent* other = p->match ? p->match->component : nullptr;
        if (p->match && other != a) elsewhere = true;
        if (other != a) all = false;
      }
      if (shares) {
        uint32_t marks = kEcoMarkSharesPins;
        if (!elsewhere) marks |= kEcoMarkTwin;
        if (gOptions.fullPinCheck && all) marks |= kEcoMarkAllPins;
        a->marks |= marks;
        b->marks |= marks;
      }
    }
  }

  // Gives the old component the new one's reference name (interned in the old
  // state's pool), keeping its former name; both count as relabelled.
  void Relabel(EcoComponent* c, EcoComponent* n) {
    std::string_view from = ReferenceText(old_, c->number);
    std::string_view to = ReferenceText(new_, n->number);
    if (CompareNames(from, to) != 0) {
      uint32_t former = EcoReferenceToken(old_, c->number);
      std::string text(to);  // the new pool's bytes, before the old pool grows
      uint32_t token = text.empty() ? 0 : InternPoolText(old_->pool, text.data(), int16_t(text.size()), nullptr);
      if (text.empty() || token) {
        if (c->number < CountEcoComponentNames(old_))
          std::memcpy(HandleData(old_->referenceNames) + size_t(c->number) * 4, &token, 4);
        c->formerNameToken = former;
        n->relabelSource = c->number;
      }
    }
    // The pair is each other's counterpart, whatever namesake the new one had.
    n->matchedNumber = c->number;
    c->marks |= kEcoMarkRelabelled;
    n->marks |= kEcoMarkRelabelled;
  }

  // Old components without a twin that holds their pins: deleted, or
  // relabelled as the new component that holds most of their pins.
  void VoteOnPins() {
    for (EcoComponent* c : oldComponents_) {
      uint32_t m = c->marks;
      if (m & kEcoMarkTwin) continue;
      if (!(m & (kEcoMarkSharesPins | kEcoMarkPinElsewhere))) {
        c->marks |= kEcoMarkDeleted;
        continue;
      }
      if ((m & kEcoMarkSharesPins) || !(m & kEcoMarkPinElsewhere)) continue;
      std::vector<EcoComponent*> voted;
      for (EcoPin* p : PinsOf(c)) {
        EcoComponent* n = p->match ? p->match->component : nullptr;
        if (!n || (n->marks & kEcoMarkRelabelled)) continue;
        if (n->work == 0) voted.push_back(n);
        if (n->work < 0xFFFF) n->work++;
      }
      // Only the components voted for count: the most votes, the first in
      // the new state's order among equals.
      EcoComponent* best = nullptr;
      for (EcoComponent* n : voted)
        if (!best || n->work > best->work || (n->work == best->work && Place(n) < Place(best))) best = n;
      for (EcoComponent* n : voted) n->work = 0;
      if (best)
        Relabel(c, best);
      else
        c->marks |= kEcoMarkDeleted;
    }
  }

  // Pin name and net name of every connection of each component number,
  // sorted (the same keys in the same order for the same connections); a
  // net the names give another name is known by that one.
  using Keys = std::unordered_map<uint16_t, std::vector<std::string>>;
  using NetNames = std::unordered_map<Handle, std::string>;
  static Keys ConnectionKeys(const EcoContext* c, const NetNames& names = {}) {
    Keys keys;
    int32_t index = -1;
    void* p = nullptr;
    while (NextUsedElement(c->connections, &index, &p)) {
      EcoConnection record;
      std::memcpy(&record, p, sizeof record);
      std::string key = UpperAscii(TokenText(c->pool, record.pinNameToken));
      key += '\0';
      auto renamed = names.find(record.net);
      key += renamed != names.end() ? renamed->second : UpperAscii(NetName(c, record.net));
      keys[record.component].push_back(std::move(key));
    }
    for (auto& [number, list] : keys) std::sort(list.begin(), list.end());
    return keys;
  }

  // The old nets the new state knows by other names: an old net whose name
  // the new state lacks is the new net that most of its pins of parts of
  // unchanged designators lie on (none when two nets have as many).
  NetNames RenamedNets() const {
    std::unordered_set<std::string> newNames;
    for (Handle net = new_->nets; net; net = EcoNetOf(net)->next) newNames.insert(UpperAscii(NetName(new_, net)));
    std::unordered_map<std::string, uint16_t> newNumbers;
    for (const EcoComponent* n : newComponents_)
      newNumbers.emplace(UpperAscii(ReferenceText(new_, n->number)), n->number);
    // Each new pin's net, by component number and pin name.
    std::unordered_map<std::string, Handle> newPins;
    auto pinKey = [](uint16_t number, std::string_view pin) { return std::to_string(number) + '\0' + UpperAscii(pin); };
    int32_t index = -1;
    void* p = nullptr;
    while (NextUsedElement(new_->connections, &index, &p)) {
      const auto* record = static_cast<const EcoConnection*>(p);
      newPins.emplace(pinKey(record->component, TokenText(new_->pool, record->pinNameToken)), record->net);
    }
    std::unordered_map<Handle, std::unordered_map<Handle, int32_t>> votes;
    index = -1;
    while (NextUsedElement(old_->connections, &index, &p)) {
      const auto* record = static_cast<const EcoConnection*>(p);
      if (!record->net || newNames.count(UpperAscii(NetName(old_, record->net)))) continue;
      auto number = newNumbers.find(UpperAscii(ReferenceText(old_, record->component)));
      if (number == newNumbers.end()) continue;
      auto pin = newPins.find(pinKey(number->second, TokenText(old_->pool, record->pinNameToken)));
      if (pin != newPins.end() && pin->second) ++votes[record->net][pin->second];
    }
    NetNames names;
    for (const auto& [oldNet, to] : votes) {
      Handle best = 0;
      int32_t most = 0;
      bool tie = false;
      for (const auto& [newNet, count] : to) {
        if (count > most)
          best = newNet, most = count, tie = false;
        else if (count == most)
          tie = true;
      }
      if (best && !tie) names.emplace(oldNet, UpperAscii(NetName(new_, best)));
    }
    return names;
  }

  // What a comparison in the running pass looks at, upper-cased, each part
  // behind its length: equal keys compare equal.
  static void AddKeyPart(std::string* key, std::string_view part) {
    const uint32_t n = uint32_t(part.size());
    key->append(reinterpret_cast<const char*>(&n), sizeof n);
    key->append(UpperAscii(part));
  }
  std::string MatchKey(const EcoContext* state, const EcoComponent* k, bool names) const {
    std::string key;
    if (names) AddKeyPart(&key, ReferenceText(state, k->number));
    if (gOptions.comparePackages || gOptions.strict) AddKeyPart(&key, PackageText(state, k));
    if (gOptions.compareValues || gOptions.strict) AddKeyPart(&key, ValueText(state, k->number));
    return key;
  }

  // Where a new component stands in the new state's order.
  size_t Place(const EcoComponent* n) const { return places_.at(n); }

  // With neither values nor packages compared, the deleted old components and
  // the added new ones meet by name alone: first those equal in package and
  // value too, then the rest. Each pass sorts the added components by what
  // it compares, so that an old component finds its candidate without a look
  // at every added one.
  void NamePasses() {
    struct Candidates {
      std::vector<EcoComponent*> list;
      size_t next = 0;  // those before it are taken
    };
    for (int pass = 0; pass < 2; ++pass) {
      gOptions.strict = pass == 0;
      std::unordered_map<std::string, Candidates> byKey;
      for (EcoComponent* n : newComponents_)
        if (n->marks & kEcoMarkAdded) byKey[MatchKey(new_, n, true)].list.push_back(n);
      for (EcoComponent* c : oldComponents_) {
        if (!(c->marks & kEcoMarkDeleted)) continue;
        auto group = byKey.find(MatchKey(old_, c, true));
        if (group == byKey.end()) continue;
        Candidates& to = group->second;
        while (to.next < to.list.size() && !(to.list[to.next]->marks & kEcoMarkAdded)) ++to.next;
        if (to.next < to.list.size()) Pair(c, to.list[to.next], false);
      }
    }
    gOptions.strict = false;
  }

  // The old component and the new one are each other's counterpart (a
  // relabel when their names differ).
  void Pair(EcoComponent* c, EcoComponent* n, bool relabel) {
    c->marks = (c->marks & ~kEcoMarkDeleted) | kEcoMarkLateMatch;
    n->marks &= ~kEcoMarkAdded;
    n->matchedNumber = c->number;
    if (relabel) Relabel(c, n);
  }

  static bool Free(const EcoComponent* k) { return (k->marks & (kEcoMarkDeleted | kEcoMarkAdded)) != 0; }

  // Components the comparison cannot tell apart: none of them changes.
  void Undecided(const std::vector<EcoComponent*>& set) {
    if (set.empty()) return;
    if (undecidedSets_ < 0xFFFF) ++undecidedSets_;
    for (EcoComponent* k : set) JoinSet(k, uint16_t(undecidedSets_));
  }

  // ---- Weighing the deleted and the added components ----------------------------------
  //
  // With values or packages compared, what pairs a deleted old component
  // with an added new one is what identifies a part on both sides when its
  // keys do not: its designator and its connections. First the unchanged
  // parts pair, same designator and same connections (a package that differs
  // is a change of the part's footprint, a value compared that differs makes
  // another part). Then the rest, of equal values and packages as compared,
  // by how many connections (pin and net) a pair shares, the same designator
  // deciding between equal counts (an old net whose name the new state lacks
  // is known by the name of the new net its pins of parts of unchanged
  // designators went to); parts without connections pair with parts
  // without. A namesake of another package is weighed too when the two
  // share a connection: a part whose footprint and some of its connections
  // changed together keeps its identity by its designator and the rest of
  // its connections. A part paired by neither goes with the only candidate
  // left of its kind; where several candidates are equally good, or several
  // are left with nothing to weigh, the comparison cannot tell them apart,
  // and none of them changes (kEcoMarkUndecided). Each part meets only the
  // candidates it shares a connection with; a part whose designator is
  // unchanged only the candidates sharing a connection it or its namesake
  // changed, the only ones that could be preferred to it, and of those at
  // first only the ones that could share more with it than its namesake
  // does: the others count only when the namesake goes to another part.
  //
  // Parts of one side that nothing weighed here tells apart (of one kind,
  // with the same connections, and no namesake on the other side: a row of
  // capacitors between a supply and its ground) are weighed as one band: a
  // candidate of two bands stands for every pair of their members. Since a
  // set of candidates equally good in which a part is wanted twice is
  // undecided whole, a band of more than one part is either undecided whole
  // or not met at all, and the thousands of pairs of thousands of like parts
  // are never formed one by one.

  // Free components of one side that the weighing cannot tell apart, in the
  // order of their side.
  struct Band {
    std::vector<EcoComponent*> members;
    size_t place;  // of its first member: among the weighed old ones, or in the new state's order
  };

  // A candidate pair of an old band and a new one.
  struct Candidate {
    uint32_t c, n;
    int32_t score;
    bool named;
  };

  // The connections of a component of either state.
  const std::vector<std::string>& KeysOf(const EcoComponent* k) const {
    static const std::vector<std::string> none;
    auto at = keysOf_.find(k);
    return at == keysOf_.end() ? none : *at->second;
  }
  EcoComponent* First(uint32_t band) const { return bands_[band].members.front(); }
  bool BandFree(uint32_t band) const { return Free(First(band)); }

  // As many connections as the two share (each as often as both have it);
  // without connections on either side, the highest score when neither has
  // any and the lowest when one has.
  int32_t Score(uint32_t c, uint32_t n) const {
    const std::vector<std::string>& a = KeysOf(First(c));
    const std::vector<std::string>& b = KeysOf(First(n));
    ++gComparisons;
    if (a.empty() || b.empty()) return a.empty() && b.empty() ? 32000 : -1;
    int32_t shared = 0;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
      const int r = a[i].compare(b[j]);
      if (r == 0)
        ++shared, ++i, ++j;
      else if (r < 0)
        ++i;
      else
        ++j;
    }
    gComparisons += uint64_t(shared);
    return shared;
  }

  // The keys of a that b lacks (once each).
  static std::vector<const std::string*> Lacking(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<const std::string*> out;
    for (size_t i = 0, j = 0; i < a.size(); ++i) {
      while (j < b.size() && b[j] < a[i]) ++j;
      const bool has = j < b.size() && b[j] == a[i];
      if (has)
        ++j;
      else if (out.empty() || *out.back() != a[i])
        out.push_back(&a[i]);
    }
    return out;
  }

  std::string GroupedKey(const EcoComponent* k, const std::string& key) const {
    return std::to_string(groupOf_.at(k)) + '\0' + key;
  }

  // The free components of a list gathered into bands, in the list's order:
  // one of its own for each that alone() says has a namesake on the other
  // side, else one for each kind and connections. The bands' numbers.
  template <typename Alone>
  std::vector<uint32_t> FormBands(const std::vector<EcoComponent*>& list, bool old, Alone alone) {
    std::vector<uint32_t> formed;
    std::unordered_map<std::string, uint32_t> alike;
    for (EcoComponent* k : list) {
      if (!Free(k)) continue;
      uint32_t band = uint32_t(bands_.size());
      if (!alone(k)) {
        std::string signature = std::to_string(groupOf_.at(k));
        for (const std::string& key : KeysOf(k)) AddKeyPart(&signature, key);
        band = alike.emplace(std::move(signature), band).first->second;
      }
      if (band == bands_.size()) {
        bands_.push_back(Band{{}, old ? oldPlaces_.at(k) : Place(k)});
        formed.push_back(band);
      }
      bands_[band].members.push_back(k);
      bandOf_.emplace(k, band);
    }
    return formed;
  }

  // The free bands of a list by each connection of theirs, in the list's
  // order, with the number of components they hold.
  struct Having {
    std::vector<uint32_t> bands;
    size_t members = 0;
  };
  using HavingMap = std::unordered_map<std::string, Having>;
  HavingMap HavingKeys(const std::vector<uint32_t>& list) const {
    HavingMap having;
    for (uint32_t band : list) {
      if (!BandFree(band)) continue;
      const std::vector<std::string>& keys = KeysOf(First(band));
      for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i] == keys[i - 1]) continue;
        Having& h = having[GroupedKey(First(band), keys[i])];
        h.bands.push_back(band);
        h.members += bands_[band].members.size();
      }
    }
    return having;
  }

  // The candidate of an old band and a new one, made once; its score.
  int32_t AddCandidate(uint32_t c, uint32_t n, bool named) {
    auto [at, fresh] = seen_.try_emplace(uint64_t(c) << 32 | n, candidates_.size());
    if (fresh) {
      candidates_.push_back(Candidate{c, n, Score(c, n), named});
      ++gCandidates;
    }
    return candidates_[at->second].score;
  }
  // Whether a component has one of the keys.
  static bool HasAny(const std::vector<std::string>& keys, const std::vector<const std::string*>& any) {
    for (size_t i = 0, j = 0; i < keys.size() && j < any.size();) {
      const int r = keys[i].compare(*any[j]);
      if (r == 0) return true;
      if (r < 0)
        ++i;
      else
        ++j;
    }
    return false;
  }

  // The connections of a band whose candidates were put by, none of which
  // shares more than most connections with it.
  struct PutBy {
    uint32_t band;
    bool old;
    uint32_t besides;  // the band's namesake
    int32_t most;
    std::vector<const Having*> keys;
  };

  // The candidates of band k (an old band when old), whose namesake shares
  // score connections with it, among the free bands of the other side
  // (besides the namesake) that have a connection of k's the namesake lacks.
  // Only one sharing more than score with k is preferred to the namesake
  // (the named pair settles first among equals), so k's connections are
  // taken from the one the fewest bands have (a band met through one the
  // namesake has too counts only if it has one the namesake lacks), and once
  // those still to come could not give a band met only through them more
  // than score, they are put by: a part moved off the ground net does not
  // meet every part left on it. What was put by is met when candidates that
  // weak come up, if k is free then (its namesake went to another part).
  void AddLackingSharing(uint32_t k, bool old, uint32_t besides, int32_t score, const HavingMap& having) {
    const std::vector<std::string>& keys = KeysOf(First(k));
    const std::vector<const std::string*> lacking = Lacking(keys, KeysOf(First(besides)));
    if (lacking.empty()) return;
    struct Shared {
      const Having* having;
      int32_t times;  // how often k has the connection
      bool lacking;   // the namesake has it fewer times
    };
    std::vector<Shared> shared;
    int32_t left = 0;
    for (size_t i = 0, l = 0; i < keys.size();) {
      size_t next = i;
      while (next < keys.size() && keys[next] == keys[i]) ++next;
      while (l < lacking.size() && *lacking[l] < keys[i]) ++l;
      auto found = having.find(GroupedKey(First(k), keys[i]));
      if (found != having.end()) {
        shared.push_back(Shared{&found->second, int32_t(next - i), l < lacking.size() && *lacking[l] == keys[i]});
        left += int32_t(next - i);
      }
      i = next;
    }
    std::stable_sort(shared.begin(), shared.end(),
                     [](const Shared& a, const Shared& b) { return a.having->bands.size() < b.having->bands.size(); });
    size_t at = 0;
    for (; at < shared.size() && left > score; ++at) {
      for (uint32_t other : shared[at].having->bands) {
        if (other == besides || !BandFree(other)) continue;
        if (!shared[at].lacking && !HasAny(KeysOf(First(other)), lacking)) continue;
        if (old)
          AddCandidate(k, other, false);
        else
          AddCandidate(other, k, false);
      }
      left -= shared[at].times;
    }
    PutBy put{k, old, besides, left, {}};
    for (; at < shared.size(); ++at)
      if (shared[at].lacking) put.keys.push_back(shared[at].having);
    if (!put.keys.empty()) putBy_.push_back(std::move(put));
  }

  // The candidates of band k put by, if k is free still: those of every
  // free band sharing one of the connections with it.
  void MeetPutBy(const PutBy& put) {
    if (!BandFree(put.band)) return;
    for (const Having* key : put.keys)
      for (uint32_t other : key->bands) {
        if (other == put.besides || !BandFree(other)) continue;
        if (put.old)
          AddCandidate(put.band, other, false);
        else
          AddCandidate(other, put.band, false);
      }
  }

  // The new bands sharing a connection with the old one that could be its
  // best: its connections are taken from the one the fewest candidates
  // share on, and once those still to come could not give a candidate met
  // only through them the best score found, the rest are passed over (a part
  // on a ground net of thousands meets the thousands only when nothing rarer
  // tells its candidates apart).
  void AddBestSharing(uint32_t c, const HavingMap& having) {
    struct Shared {
      const Having* having;
      int32_t times;  // how often the old one has the connection
    };
    std::vector<Shared> shared;
    int32_t left = 0;
    const std::vector<std::string>& keys = KeysOf(First(c));
    for (size_t i = 0; i < keys.size();) {
      size_t next = i;
      while (next < keys.size() && keys[next] == keys[i]) ++next;
      auto found = having.find(GroupedKey(First(c), keys[i]));
      if (found != having.end()) {
        shared.push_back(Shared{&found->second, int32_t(next - i)});
        left += int32_t(next - i);
      }
      i = next;
    }
    std::stable_sort(shared.begin(), shared.end(),
                     [](const Shared& a, const Shared& b) { return a.having->members < b.having->members; });
    int32_t best = -1;
    for (const Shared& key : shared) {
      if (left < best) break;
      for (uint32_t n : key.having->bands)
        if (BandFree(n)) best = std::max(best, AddCandidate(c, n, false));
      left -= key.times;
    }
  }

  uint32_t Root(uint32_t band) {
    while (root_[band] != band) band = root_[band] = root_[root_[band]];
    return band;
  }

  // The candidates from the best down, the equally good ones together: a
  // pair whose two parts no other pair of its rank wants pairs; the parts
  // that pairs of one rank contend for, and the parts contending, are
  // undecided, a set for each group of bands that want each other (in the
  // order of their first old part). Candidates put by join the rest before
  // the first rank as weak as they could be, when their band is free still:
  // a band taken or undecided by then would have made them all idle.
  void Settle() {
    constexpr uint32_t kNoSet = 0xFFFFFFFF;
    auto before = [this](const Candidate& a, const Candidate& b) {
      if (a.score != b.score) return a.score > b.score;
      if (a.named != b.named) return a.named;
      if (a.c != b.c) return bands_[a.c].place < bands_[b.c].place;
      return bands_[a.n].place < bands_[b.n].place;
    };
    // From here on seen_ tells only which pairs are made (their places move).
    std::vector<Candidate>& list = candidates_;
    std::sort(list.begin(), list.end(), before);
    std::stable_sort(putBy_.begin(), putBy_.end(), [](const PutBy& a, const PutBy& b) { return a.most > b.most; });
    size_t nextPutBy = 0;
    for (size_t i = 0;;) {
      const size_t made = list.size();
      while (nextPutBy < putBy_.size() && (i == made || putBy_[nextPutBy].most > list[i].score ||
                                           (putBy_[nextPutBy].most == list[i].score && !list[i].named)))
        MeetPutBy(putBy_[nextPutBy++]);
      if (list.size() > made) {
        std::sort(list.begin() + ptrdiff_t(made), list.end(), before);
        std::inplace_merge(list.begin() + ptrdiff_t(i), list.begin() + ptrdiff_t(made), list.end(), before);
      }
      if (i == list.size()) break;
      size_t end = i;
      while (end < list.size() && list[end].score == list[i].score && list[end].named == list[i].named) ++end;
      std::vector<const Candidate*> live;
      for (size_t k = i; k < end; ++k)
        if (BandFree(list[k].c) && BandFree(list[k].n)) live.push_back(&list[k]);
      // The bands the rank's candidates join, and how many candidates each group has.
      for (const Candidate* p : live)
        for (uint32_t band : {p->c, p->n}) root_[band] = band, count_[band] = 0, set_[band] = kNoSet;
      for (const Candidate* p : live) root_[Root(p->c)] = Root(p->n);
      for (const Candidate* p : live) ++count_[Root(p->c)];
      std::vector<std::vector<EcoComponent*>> sets;
      for (const Candidate* p : live) {
        const uint32_t group = Root(p->c);
        if (count_[group] == 1 && bands_[p->c].members.size() == 1 && bands_[p->n].members.size() == 1) {
          Pair(First(p->c), First(p->n), !p->named);
          continue;
        }
        if (set_[group] == kNoSet) {
          set_[group] = uint32_t(sets.size());
          sets.emplace_back();
        }
        for (uint32_t band : {p->c, p->n}) {
          if (gathered_[band]) continue;
          gathered_[band] = 1;
          sets[set_[group]].insert(sets[set_[group]].end(), bands_[band].members.begin(), bands_[band].members.end());
        }
      }
      for (const Candidate* p : live) gathered_[p->c] = gathered_[p->n] = 0;
      for (const std::vector<EcoComponent*>& set : sets) Undecided(set);
      i = end;
    }
    candidates_.clear();
    seen_.clear();
    putBy_.clear();
  }

  // The only candidate of a kind goes with the only part left of it; more
  // on either side cannot be told apart.
  void SettleLeft(std::vector<EcoComponent*>* olds, std::vector<EcoComponent*>* news) {
    if (olds->empty() || news->empty()) return;
    if (olds->size() == 1 && news->size() == 1) {
      EcoComponent* c = olds->front();
      EcoComponent* n = news->front();
      Pair(c, n, CompareNames(ReferenceText(old_, c->number), ReferenceText(new_, n->number)) != 0);
    } else {
      std::vector<EcoComponent*> set(*olds);
      set.insert(set.end(), news->begin(), news->end());
      Undecided(set);
    }
    olds->clear();
    news->clear();
  }

  void WeighPairs() {
    const Keys oldKeys = ConnectionKeys(old_, RenamedNets()), newKeys = ConnectionKeys(new_);
    std::unordered_map<std::string, uint32_t> groups;
    std::vector<EcoComponent*> olds, news;
    auto take = [&](EcoComponent* k, const EcoContext* state, const Keys& keys, std::vector<EcoComponent*>* list) {
      list->push_back(k);
      auto found = keys.find(k->number);
      if (found != keys.end()) keysOf_.emplace(k, &found->second);
      groupOf_.emplace(k, groups.emplace(MatchKey(state, k, false), uint32_t(groups.size())).first->second);
    };
    for (EcoComponent* c : oldComponents_)
      if (c->marks & kEcoMarkDeleted) take(c, old_, oldKeys, &olds);
    for (EcoComponent* n : newComponents_)
      if (n->marks & kEcoMarkAdded) take(n, new_, newKeys, &news);
    for (size_t i = 0; i < olds.size(); ++i) oldPlaces_.emplace(olds[i], i);

    // The unchanged parts: same name, same connections, and the same value
    // when values are compared.
    std::unordered_map<std::string, EcoComponent*> namesake;
    for (EcoComponent* n : news) namesake.emplace(UpperAscii(ReferenceText(new_, n->number)), n);
    auto namesakeOf = [&](const EcoComponent* c) -> EcoComponent* {
      auto found = namesake.find(UpperAscii(ReferenceText(old_, c->number)));
      return found == namesake.end() || !Free(found->second) ? nullptr : found->second;
    };
    for (EcoComponent* c : olds) {
      EcoComponent* n = namesakeOf(c);
      if (!n || KeysOf(c) != KeysOf(n)) continue;
      ++gComparisons;
      if (gOptions.compareValues && CompareNames(ValueText(old_, c->number), ValueText(new_, n->number)) != 0) continue;
      Pair(c, n, false);
    }

    // The changed ones, in bands: a part with a namesake left on the other
    // side in one of its own.
    std::unordered_map<std::string, int32_t> oldNames;  // how many bear each
    for (EcoComponent* c : olds)
      if (Free(c)) ++oldNames[UpperAscii(ReferenceText(old_, c->number))];
    const std::vector<uint32_t> oldBands =
        FormBands(olds, true, [&](const EcoComponent* c) { return namesakeOf(c) != nullptr; });
    const std::vector<uint32_t> newBands = FormBands(news, false, [&](const EcoComponent* n) {
      return oldNames.count(UpperAscii(ReferenceText(new_, n->number))) != 0;
    });
    for (std::vector<uint32_t>* v : {&root_, &count_, &set_}) v->assign(bands_.size(), 0);
    gathered_.assign(bands_.size(), 0);

    // The changed ones, weighed: a namesake with the parts sharing what
    // either of the two lacks, the others with the parts sharing their
    // connections.
    HavingMap oldHaving = HavingKeys(oldBands), newHaving = HavingKeys(newBands);
    for (uint32_t band : oldBands) {
      EcoComponent* c = First(band);
      EcoComponent* n = namesakeOf(c);
      // A namesake of another package is the part itself when the two share
      // a connection: its footprint changed with some of its connections.
      if (n && groupOf_.at(n) != groupOf_.at(c) &&
          !(SameValue(c, n) && !KeysOf(c).empty() && Score(band, bandOf_.at(n)) > 0))
        n = nullptr;
      if (!n) {
        AddBestSharing(band, newHaving);
        continue;
      }
      const uint32_t named = bandOf_.at(n);
      const int32_t score = AddCandidate(band, named, true);
      AddLackingSharing(band, true, named, score, newHaving);
      // A namesake of several old parts (a designator borne twice) puts
      // nothing by: which of their pairs with it counts as named depends on
      // the order the pairs are met in.
      AddLackingSharing(named, false, band, oldNames.at(UpperAscii(ReferenceText(old_, c->number))) > 1 ? -1 : score,
                        oldHaving);
    }
    Settle();

    // What is left: first the pairs sharing connections, then one of a kind.
    newHaving = HavingKeys(newBands);
    for (uint32_t band : oldBands)
      if (BandFree(band)) AddBestSharing(band, newHaving);
    Settle();
    struct Kind {
      std::vector<EcoComponent*> oldBare, newBare, oldConnected, newConnected;
    };
    std::vector<Kind> kinds(groups.size());
    for (std::vector<EcoComponent*>* list : {&olds, &news})
      for (EcoComponent* k : *list) {
        if (!Free(k)) continue;
        Kind& kind = kinds[groupOf_.at(k)];
        const bool old = list == &olds;
        (KeysOf(k).empty() ? (old ? kind.oldBare : kind.newBare) : (old ? kind.oldConnected : kind.newConnected))
            .push_back(k);
      }
    for (Kind& kind : kinds) {
      SettleLeft(&kind.oldBare, &kind.newBare);
      SettleLeft(&kind.oldConnected, &kind.newConnected);
      SettleLeft(&kind.oldBare, &kind.newConnected);
      SettleLeft(&kind.oldConnected, &kind.newBare);
    }
    keysOf_.clear();  // the keys were this call's
  }

  void MatchingPasses() {
    if (gOptions.compareValues || gOptions.comparePackages) {
      WeighPairs();
      KeepUndecidedNames();
    } else {
      NamePasses();
    }
  }

  // An undecided old part keeps its designator, so no new part of that
  // designator may come: one to be added, or one another old part is
  // relabelled to, joins its set, and so does that old part, which keeps
  // its own designator in turn.
  void KeepUndecidedNames() {
    std::unordered_map<std::string, uint16_t> kept;  // upper-cased designator -> set
    std::vector<std::string> pending;
    for (EcoComponent* c : oldComponents_)
      if (c->marks & kEcoMarkUndecided) {
        const std::string name = UpperAscii(ReferenceText(old_, c->number));
        kept.emplace(name, c->work);
        pending.push_back(name);
      }
    if (pending.empty()) return;
    std::unordered_map<std::string, std::vector<EcoComponent*>> newByName;
    for (EcoComponent* n : newComponents_) newByName[UpperAscii(ReferenceText(new_, n->number))].push_back(n);
    std::unordered_map<uint16_t, EcoComponent*> oldByNumber;
    for (EcoComponent* c : oldComponents_) oldByNumber.emplace(c->number, c);
    while (!pending.empty()) {
      const std::string name = pending.back();
      pending.pop_back();
      const uint16_t set = kept.at(name);
      for (EcoComponent* n : newByName[name]) {
        if (n->marks & kEcoMarkUndecided) continue;
        auto partner = n->relabelSource == kEcoNone ? oldByNumber.end() : oldByNumber.find(n->relabelSource);
        if (!(n->marks & kEcoMarkAdded) && partner == oldByNumber.end()) continue;
        JoinSet(n, set);
        if (partner == oldByNumber.end()) continue;
        // The old part is no longer relabelled: its designator comes back.
        EcoComponent* c = partner->second;
        if (c->formerNameToken && c->number < CountEcoComponentNames(old_)) {
          std::memcpy(HandleData(old_->referenceNames) + size_t(c->number) * 4, &c->formerNameToken, 4);
          c->formerNameToken = 0;
        }
        c->marks &= ~(kEcoMarkRelabelled | kEcoMarkLateMatch);
        n->marks &= ~kEcoMarkRelabelled;
        n->relabelSource = kEcoNone;
        JoinSet(c, set);
        const std::string own = UpperAscii(ReferenceText(old_, c->number));
        if (kept.emplace(own, set).second) pending.push_back(own);
      }
    }
  }

  void JoinSet(EcoComponent* k, uint16_t set) {
    k->marks = (k->marks & ~(kEcoMarkDeleted | kEcoMarkAdded)) | kEcoMarkUndecided;
    k->work = set;
    if (places_.count(k)) k->matchedNumber = kEcoNone;
  }

  void MarkChangedDetails() {
    std::unordered_map<uint16_t, EcoComponent*> byNumber;
    for (EcoComponent* c : oldComponents_) byNumber.emplace(c->number, c);
    for (EcoComponent* n : newComponents_) {
      if (n->marks & kEcoMarkUndecided) continue;
      uint16_t number = n->relabelSource;
      if (number == kEcoNone && !(n->marks & kEcoMarkAdded)) number = n->matchedNumber;
      if (number == kEcoNone) continue;
      auto at = byNumber.find(number);
      if (at == byNumber.end()) continue;
      EcoComponent* c = at->second;
      if (CompareNames(ValueText(old_, c->number), ValueText(new_, n->number)) != 0) n->marks |= kEcoMarkValueChanged;
      if (CompareNames(PackageText(old_, c), PackageText(new_, n)) != 0) n->marks |= kEcoMarkPackageChanged;
    }
  }

  // The connections of the deleted old components go, and those of the
  // undecided ones on both sides, which nothing changes.
  void DeleteLostConnections() {
    std::unordered_set<uint16_t> lost;
    for (EcoComponent* c : oldComponents_)
      if (c->marks & (kEcoMarkDeleted | kEcoMarkUndecided)) lost.insert(c->number);
    DeleteConnectionsOf(old_, lost);
    lost.clear();
    for (EcoComponent* n : newComponents_)
      if (n->marks & kEcoMarkUndecided) lost.insert(n->number);
    DeleteConnectionsOf(new_, lost);
  }

  static void DeleteConnectionsOf(EcoContext* state, const std::unordered_set<uint16_t>& numbers) {
    if (numbers.empty() || !state->connections) return;
    int32_t index = -1;
    void* p = nullptr;
    while (NextUsedElement(state->connections, &index, &p)) {
      EcoConnection record;
      std::memcpy(&record, p, sizeof record);
      if (numbers.count(record.component)) DeleteElement(state->connections, index);
    }
    ElementArray remap = PackElementArray(state->connections, false);
    if (remap) DisposeElementArray(remap);
  }

  // Adds the partner net to a net's entries: entry 0 for the same name, else
  // an entry of its own whose shared count rises. Its index, or -1 without memory.
  static int32_t Partner(Handle net, Handle other, bool sameName) {
    int32_t count = EcoNetOf(net)->partnerCount;
    int32_t at = -1;
    if (!sameName) {
      for (int32_t i = 1; i < count; ++i)
        if (EcoNetPartners(net)[i].net == other) at = i;
    }
    int32_t want = sameName ? std::max(count, 1) : (at >= 0 ? count : std::max(count, 1) + 1);
    if (want > 0xFFFF) return -1;
    if (want > count) {
      if (SetHandleSize(net, Size(sizeof(EcoNet) + sizeof(EcoNetPartner) * size_t(want)))) {
        RaiseFailure(kErrNoMemory);
        return -1;
      }
      std::memset(EcoNetPartners(net) + count, 0, sizeof(EcoNetPartner) * size_t(want - count));
      EcoNetOf(net)->partnerCount = uint16_t(want);
      count = want;
    }
    EcoNet* head = EcoNetOf(net);
    EcoNetPartner* entries = EcoNetPartners(net);
    if (sameName) {
      at = 0;
      entries[0].net = other;
      head->marks |= kEcoNetSameName;
    } else {
      if (at < 0) {
        at = count - 1;
        entries[at] = EcoNetPartner{other, 0, 0};
      }
      head->marks |= kEcoNetOtherNames;
      if (entries[at].shared < 0xFFFF) entries[at].shared++;
      int32_t best = entries[0].shared;
      int32_t bestCount = (best >= 1 && best < count) ? entries[best].shared : 0;
      if (entries[at].shared > bestCount) entries[0].shared = uint16_t(at);
    }
    int32_t partners = (count - 1) + (entries[0].net != 0);
    if (partners > 1) head->marks |= kEcoNetManyPartners;
    return at;
  }

  void RecordNetPair(Handle oldNet, Handle newNet) {
    if (!oldNet || !newNet) return;
    bool same = CompareNames(NetName(old_, oldNet), NetName(new_, newNet)) == 0;
    int32_t a = Partner(oldNet, newNet, same);
    int32_t b = Partner(newNet, oldNet, same);
    if (a < 0 || b < 0) return;
    EcoNetPartners(oldNet)[a].reverse = uint16_t(b);
    EcoNetPartners(newNet)[b].reverse = uint16_t(a);
  }

  static void Unmatched(EcoConnection* record) {
    record->match = -1;
    if (record->net) EcoNetOf(record->net)->marks |= kEcoNetUnmatched;
  }

  // Connections of the same component name and pin name are partners, and
  // so are their nets.
  void MatchConnections() {
    std::vector<Keyed> a = SortConnections(old_, kEcoSortByComponentPin, nullptr);
    std::vector<Keyed> b = SortConnections(new_, kEcoSortByComponentPin, nullptr);
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
      int32_t r = i == a.size() ? 1 : (j == b.size() ? -1 : CompareKeyed(a[i], b[j], kEcoSortByComponentPin));
      if (r < 0) {
        Unmatched(Connection(old_, a[i++].index));
      } else if (r > 0) {
        Unmatched(Connection(new_, b[j++].index));
      } else {
        EcoConnection* x = Connection(old_, a[i].index);
        EcoConnection* y = Connection(new_, b[j].index);
        x->match = b[j].index;
        y->match = a[i].index;
        RecordNetPair(x->net, y->net);
        ++i;
        ++j;
      }
    }
  }

  // Partner indices into the other state follow its sort.
  static void Repoint(EcoContext* c, const std::vector<int32_t>& remap) {
    int32_t index = -1;
    void* p = nullptr;
    while (NextUsedElement(c->connections, &index, &p)) {
      auto* record = static_cast<EcoConnection*>(p);
      if (record->match >= 0) record->match = size_t(record->match) < remap.size() ? remap[size_t(record->match)] : -1;
    }
  }

  void ClassifyOldNets() {
    for (Handle net = old_->nets; net; net = EcoNetOf(net)->next) {
      uint32_t m = EcoNetOf(net)->marks;
      int32_t count = EcoNetOf(net)->partnerCount;
      if (m & kEcoNetSameName) {
        // The same-name partner is the one kept; the counts make way for results.
        for (int32_t i = 0; i < count; ++i) EcoNetPartners(net)[i].shared = 0;
      }
      if ((m & kEcoNetUnmatched) && !(m & (kEcoNetSameName | kEcoNetOtherNames))) {
        EcoNetOf(net)->marks |= kEcoNetDeleted;
        continue;
      }
      int32_t best = count > 0 ? EcoNetPartners(net)[0].shared : 0;
      if (m & kEcoNetManyPartners) {
        EcoNetOf(net)->marks |= kEcoNetSplit;
        for (int32_t i = 0; i < count; ++i) {
          EcoNetPartner* e = &EcoNetPartners(net)[i];
          if (i == best) {
            if (i > 0) e->shared = 0;
            continue;
          }
          if (!e->net) continue;
          uint32_t result = (EcoNetOf(e->net)->marks & kNetInvolved) ? kEcoNetSplitInvolved : kEcoNetSplit;
          EcoNetOf(e->net)->marks |= result;
          if (i > 0) e->shared = uint16_t(result);
        }
      }
      if ((m & kEcoNetOtherNames) && !(m & kEcoNetSameName) && best > 0 && best < count) {
        Handle partner = EcoNetPartners(net)[best].net;
        if (!partner) continue;
        uint32_t result = (EcoNetOf(partner)->marks & kNetInvolved) ? kEcoNetMerged : kEcoNetRenamed;
        EcoNetOf(net)->marks |= result;
        EcoNetOf(partner)->marks |= result;
      }
    }
  }

  EcoContext* old_;
  EcoContext* new_;
  std::vector<EcoComponent*> oldComponents_, newComponents_;
  std::unordered_map<const EcoComponent*, size_t> places_;  // of the new components
  // The weighing's: each candidate's connections and kind, where each old
  // one stands among the weighed, the bands and each component's band, the
  // candidates of the round and where each pair of bands stands among them,
  // the work rows of the settling (by band), the sets of undecided
  // components so far.
  std::unordered_map<const EcoComponent*, const std::vector<std::string>*> keysOf_;
  std::unordered_map<const EcoComponent*, uint32_t> groupOf_;
  std::unordered_map<const EcoComponent*, size_t> oldPlaces_;
  std::vector<Band> bands_;
  std::unordered_map<const EcoComponent*, uint32_t> bandOf_;
  std::vector<Candidate> candidates_;
  std::unordered_map<uint64_t, size_t> seen_;
  std::vector<PutBy> putBy_;
  std::vector<uint32_t> root_, count_, set_;
  std::vector<uint8_t> gathered_;
  int32_t undecidedSets_ = 0;
  std::unordered_map<const EcoComponent*, std::vector<EcoPin*>> pinsOf_;
};

// Sets the options for one comparison and puts them back afterwards.
class OptionsScope {
 public:
  explicit OptionsScope(const CompareOptions& options) { gOptions = options; }
  ~OptionsScope() { gOptions = CompareOptions(); }
};

}  // namespace

uint64_t EcoComponentComparisons() { return gComparisons; }
uint64_t EcoCandidatesHeld() { return gCandidates; }

int32_t CompareEcoComponents(const EcoContext* oldState, const EcoContext* newState, const EcoComponent* a,
                             const EcoComponent* b, int32_t mode) {
  ++gComparisons;
  if (mode & kEcoCompareNames) {
    int32_t r = CompareNames(ReferenceText(oldState, a->number), ReferenceText(newState, b->number));
    if (r) return r;
  }
  if (mode & kEcoCompareDetails) {
    if (gOptions.comparePackages || gOptions.strict) {
      int32_t r = CompareNames(PackageText(oldState, a), PackageText(newState, b));
      if (r) return r;
    }
    if (gOptions.compareValues || gOptions.strict) {
      int32_t r = CompareNames(ValueText(oldState, a->number), ValueText(newState, b->number));
      if (r) return r;
    }
  }
  return 0;
}

std::vector<EcoUndecidedSet> UndecidedEcoSets(const EcoContext* oldState, const EcoContext* newState) {
  std::vector<EcoUndecidedSet> sets;
  for (const EcoContext* state : {oldState, newState})
    for (const EcoComponent* k = state->components; k; k = k->next) {
      if (!(k->marks & kEcoMarkUndecided) || k->work == 0) continue;
      if (sets.size() < k->work) sets.resize(k->work);
      EcoUndecidedSet& set = sets[size_t(k->work) - 1];
      (state == oldState ? set.oldNames : set.newNames).emplace_back(ReferenceText(state, k->number));
    }
  sets.erase(std::remove_if(sets.begin(), sets.end(),
                            [](const EcoUndecidedSet& s) { return s.oldNames.empty() && s.newNames.empty(); }),
             sets.end());
  return sets;
}

std::string DescribeUndecidedEcoSet(const EcoUndecidedSet& set, const std::string& orText, const std::string& toText) {
  auto join = [&orText](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : orText) + name;
    return text;
  };
  return join(set.oldNames) + toText + join(set.newNames);
}

void SortEcoConnections(EcoContext* context, int32_t mode) {
  try {
    SortConnections(context, mode, nullptr);
  } catch (const std::bad_alloc&) {
    RaiseFailure(kErrNoMemory);
  }
}

void DiffEcoStates(EcoContext* oldState, EcoContext* newState, uint8_t fullPinCheck) {
  // The watch shows while the states are compared; the cursor it replaced
  // comes back however the comparison ends.
  struct WatchCursor {
    int16_t before = GetCursorID();
    WatchCursor() { SetCursorByID(kWatchCursor); }
    ~WatchCursor() { SetCursorByID(before); }
  } watch;
  CompareOptions options;
  options.compareValues = (newState->flags & kEcoCompareValues) != 0;
  options.comparePackages = (newState->flags & kEcoComparePackages) != 0;
  options.fullPinCheck = fullPinCheck != 0;
  // States written in different modes do not compare packages or whole pin sets.
  if ((oldState->flags ^ newState->flags) & kEcoWriterMode) {
    options.comparePackages = false;
    options.fullPinCheck = false;
  }
  OptionsScope scope(options);
  StringPoolIndexing indexing;  // relabelled components' names are interned
  try {
    Diff(oldState, newState).Run();
  } catch (const std::bad_alloc&) {
    RaiseFailure(kErrNoMemory);
  }
}
