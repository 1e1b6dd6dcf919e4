#include "board/database/connectivity/NetIndex.h"

#include <algorithm>
#include <unordered_map>

#include "kit/ElementArray.h"

namespace {

uint64_t gChangeCount = 1;
// Every change told to this file, kept index or not (NetChangeStamp).
uint64_t gChangeStamp = 1;
int32_t gScopeDepth = 0;
bool gEnabled = true;

// A point as one sortable key: h first, then v.
uint32_t PointKey(Point p) { return (uint32_t(uint16_t(p.h) ^ 0x8000) << 16) | uint16_t(p.v ^ 0x8000); }

struct PointEntry {
  uint32_t key;
  int32_t tie;
  bool operator<(const PointEntry& other) const { return key != other.key ? key < other.key : tie < other.tie; }
};

// The index of one net, as it was at one change count.
struct Index {
  ElementArray ties = 0;
  ElementArray links = 0;
  uint64_t builtAt = 0;
  int32_t tieLimit = 0;             // tie indices below this are covered
  std::vector<int32_t> firstLink;   // per tie: start of its run in linkRuns
  std::vector<int32_t> linkRuns;    // link indices, grouped by tie, slot order
  std::vector<PointEntry> byPoint;  // ties in use, sorted by point
};

Index gIndex;
uint64_t gRecordsWalked = 0;

void Build(const NetRecord* net) {
  Index& x = gIndex;
  CountNetRecordsWalked(net->ties);
  CountNetRecordsWalked(net->links);
  x.ties = net->ties;
  x.links = net->links;
  x.builtAt = gChangeCount;
  x.byPoint.clear();
  int32_t limit = 1;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    const auto* t = static_cast<const TieRecord*>(p);
    x.byPoint.push_back({PointKey(t->point), index});
    limit = index + 1;
  }
  std::sort(x.byPoint.begin(), x.byPoint.end());
  x.tieLimit = limit;
  x.firstLink.assign(size_t(limit) + 1, 0);
  auto valid = [limit](uint32_t tie) { return tie >= 1 && tie < uint32_t(limit); };
  index = 0;
  while (NextUsedElement(net->links, &index, &p)) {
    const auto* l = static_cast<const LinkRecord*>(p);
    if (valid(l->startTie)) x.firstLink[l->startTie + 1]++;
    if (valid(l->endTie) && l->endTie != l->startTie) x.firstLink[l->endTie + 1]++;
  }
  for (int32_t t = 0; t < limit; ++t) x.firstLink[size_t(t) + 1] += x.firstLink[size_t(t)];
  x.linkRuns.assign(size_t(x.firstLink[size_t(limit)]), 0);
  std::vector<int32_t> fill(x.firstLink.begin(), x.firstLink.end() - 1);
  index = 0;
  while (NextUsedElement(net->links, &index, &p)) {
    const auto* l = static_cast<const LinkRecord*>(p);
    if (valid(l->startTie)) x.linkRuns[size_t(fill[l->startTie]++)] = index;
    if (valid(l->endTie) && l->endTie != l->startTie) x.linkRuns[size_t(fill[l->endTie]++)] = index;
  }
}

// The kept index of one net (while a NetIndexKeeping lives): the ties by
// point (key, then tie) and the links at each tie value a link end names, in
// slot order; good while builtAt is the change count.
struct Kept {
  ElementArray links = 0;
  uint64_t builtAt = 0;
  std::vector<uint64_t> byPoint;      // sorted
  std::vector<uint64_t> freedPoints;  // entries of byPoint freed since it was last asked
  std::unordered_map<uint32_t, std::vector<int32_t>> linksAt;
};
int32_t gKeepingDepth = 0;
// The most records (ties and links) of a net that is walked rather than
// indexed while indexes are kept.
constexpr int32_t kWalkedRecords = 16;
std::unordered_map<ElementArray, Kept> gKept;

uint64_t PointTie(uint32_t key, int32_t tie) { return (uint64_t(key) << 32) | uint32_t(tie); }

void AddLinkEnds(Kept& k, int32_t link, uint32_t start, uint32_t end) {
  for (uint32_t tie : {start, end}) {
    if (tie == 0) continue;
    std::vector<int32_t>& at = k.linksAt[tie];
    auto it = std::lower_bound(at.begin(), at.end(), link);
    if (it == at.end() || *it != link) at.insert(it, link);
  }
}

void RemoveLinkEnds(Kept& k, int32_t link, uint32_t start, uint32_t end) {
  for (uint32_t tie : {start, end}) {
    auto found = k.linksAt.find(tie);
    if (tie == 0 || found == k.linksAt.end()) continue;
    std::vector<int32_t>& at = found->second;
    auto it = std::lower_bound(at.begin(), at.end(), link);
    if (it != at.end() && *it == link) at.erase(it);
  }
}

// The kept ties by point, without the ties freed since it was last asked:
// those are taken out in one pass, so that a pass freeing many ties one
// after the other (a cut) does not move the list's tail once per tie.
const std::vector<uint64_t>& PointsOf(Kept& k) {
  if (k.freedPoints.empty()) return k.byPoint;
  if (k.freedPoints.size() <= 8) {
    // A few, as a pass that asks between its changes has them: each erased.
    for (const uint64_t entry : k.freedPoints) {
      auto it = std::lower_bound(k.byPoint.begin(), k.byPoint.end(), entry);
      if (it != k.byPoint.end() && *it == entry) k.byPoint.erase(it);
    }
    k.freedPoints.clear();
    return k.byPoint;
  }
  std::sort(k.freedPoints.begin(), k.freedPoints.end());
  auto freed = k.freedPoints.cbegin();
  size_t kept = 0;
  for (const uint64_t entry : k.byPoint) {
    while (freed != k.freedPoints.cend() && *freed < entry) ++freed;
    if (freed != k.freedPoints.cend() && *freed == entry) {
      ++freed;
      continue;
    }
    k.byPoint[kept++] = entry;
  }
  k.byPoint.resize(kept);
  k.freedPoints.clear();
  return k.byPoint;
}

// The kept index of the net, built when it is not good.
Kept* KeptIndexOf(const NetRecord* net) {
  if (!gEnabled || !net || !net->ties || !net->links) return nullptr;
  const ElementArray ties = net->ties;  // the record is packed: no reference to its field
  auto found = gKept.find(ties);
  if (found != gKept.end() && found->second.links == net->links && found->second.builtAt == gChangeCount)
    return &found->second;
  // A net of a few records is walked: an index of it would cost more to make
  // than the walks it saves (a pass that takes pins from many small nets).
  if (CountElements(net->ties) + CountElements(net->links) <= kWalkedRecords + 2) return nullptr;
  Kept& k = found != gKept.end() ? found->second : gKept[ties];
  k.links = net->links;
  k.builtAt = gChangeCount;
  k.byPoint.clear();
  k.freedPoints.clear();
  k.linksAt.clear();
  CountNetRecordsWalked(net->ties);
  CountNetRecordsWalked(net->links);
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p))
    k.byPoint.push_back(PointTie(PointKey(static_cast<const TieRecord*>(p)->point), index));
  std::sort(k.byPoint.begin(), k.byPoint.end());
  index = 0;
  while (NextUsedElement(net->links, &index, &p)) {
    const uint32_t start = static_cast<const LinkRecord*>(p)->startTie;
    const uint32_t end = static_cast<const LinkRecord*>(p)->endTie;
    // Slot order: each run is appended to in order.
    if (start != 0) k.linksAt[start].push_back(index);
    if (end != 0 && end != start) k.linksAt[end].push_back(index);
  }
  return &k;
}

// The kept index of the net; null when none is kept. Asked before every
// lookup, so that outside a keeping (the net check) it costs a test.
inline Kept* KeptOf(const NetRecord* net) { return gKeepingDepth > 0 ? KeptIndexOf(net) : nullptr; }

// The kept index of the net when it is good now (a change is brought into it
// only then: one it does not hold is built afresh when next asked).
Kept* GoodKept(const NetRecord* net) {
  if (!net || !net->ties) return nullptr;
  const ElementArray ties = net->ties;
  auto found = gKept.find(ties);
  if (found == gKept.end() || found->second.links != net->links || found->second.builtAt != gChangeCount)
    return nullptr;
  return &found->second;
}

// The index of the net, built when needed; null outside a scope.
const Index* IndexOf(const NetRecord* net) {
  if (!gEnabled || gScopeDepth <= 0 || gKeepingDepth > 0 || !net || !net->ties || !net->links) return nullptr;
  if (gIndex.ties != net->ties || gIndex.links != net->links || gIndex.builtAt != gChangeCount) Build(net);
  return &gIndex;
}

}  // namespace

void NoteNetChange() {
  ++gChangeCount;
  ++gChangeStamp;
}

uint64_t NetChangeStamp() { return gChangeStamp; }

NetIndexScope::NetIndexScope() {
  if (gScopeDepth++ == 0) ++gChangeCount;  // nothing built before the scope is trusted
}

NetIndexScope::~NetIndexScope() {
  if (--gScopeDepth == 0) {
    ++gChangeCount;
    gIndex.ties = gIndex.links = 0;
  }
}

// A scope too, so that the scopes opened inside drop nothing.
NetIndexKeeping::NetIndexKeeping() {
  if (gKeepingDepth++ == 0) ++gChangeCount;
}

NetIndexKeeping::~NetIndexKeeping() {
  if (--gKeepingDepth == 0) {
    ++gChangeCount;
    gKept.clear();
  }
}

void NoteTieAdded(const NetRecord* net, int32_t tie) {
  ++gChangeStamp;
  if (gKeepingDepth <= 0) return NoteNetChange();
  const TieRecord* t = static_cast<const TieRecord*>(ElementPointer(net->ties, tie));
  if (Kept* k = GoodKept(net)) {
    const uint64_t entry = PointTie(PointKey(t->point), tie);
    PointsOf(*k);
    k->byPoint.insert(std::lower_bound(k->byPoint.begin(), k->byPoint.end(), entry), entry);
  }
}

void NoteTieFreed(const NetRecord* net, int32_t tie) {
  ++gChangeStamp;
  if (gKeepingDepth <= 0) return NoteNetChange();
  const TieRecord* t = static_cast<const TieRecord*>(ElementPointer(net->ties, tie));
  if (Kept* k = GoodKept(net)) {
    k->freedPoints.push_back(PointTie(PointKey(t->point), tie));
  }
}

void NoteLinkAdded(const NetRecord* net, int32_t link) {
  ++gChangeStamp;
  if (gKeepingDepth <= 0) return NoteNetChange();
  const LinkRecord* l = static_cast<const LinkRecord*>(ElementPointer(net->links, link));
  if (Kept* k = GoodKept(net)) AddLinkEnds(*k, link, l->startTie, l->endTie);
}

void NoteLinkFreed(const NetRecord* net, int32_t link) {
  ++gChangeStamp;
  if (gKeepingDepth <= 0) return NoteNetChange();
  const LinkRecord* l = static_cast<const LinkRecord*>(ElementPointer(net->links, link));
  if (Kept* k = GoodKept(net)) RemoveLinkEnds(*k, link, l->startTie, l->endTie);
}

void NoteLinkEndsMoved(const NetRecord* net, int32_t link, uint32_t oldStart, uint32_t oldEnd) {
  ++gChangeStamp;
  if (gKeepingDepth <= 0) return NoteNetChange();
  const LinkRecord* l = static_cast<const LinkRecord*>(ElementPointer(net->links, link));
  if (Kept* k = GoodKept(net)) {
    RemoveLinkEnds(*k, link, oldStart, oldEnd);
    AddLinkEnds(*k, link, l->startTie, l->endTie);
  }
}

void NoteNetFreed(ElementArray ties) {
  ++gChangeStamp;
  if (gKeepingDepth <= 0) return NoteNetChange();
  gKept.erase(ties);
}

bool NetIndexKept() { return gEnabled && gKeepingDepth > 0; }

uint64_t NetRecordsWalked() { return gRecordsWalked; }

void CountNetRecordsWalked(ElementArray store) {
  if (store) gRecordsWalked += uint64_t(CountElements(store));
}

void SetNetIndexEnabled(bool enabled) {
  gEnabled = enabled;
  ++gChangeCount;
}

bool NetIndexEnabled() { return gEnabled; }

void LinksAtTie(const NetRecord* net, int32_t tie, std::vector<int32_t>* links) {
  links->clear();
  if (!net || !net->links || tie < 1) return;
  if (const Kept* k = KeptOf(net)) {
    if (auto found = k->linksAt.find(uint32_t(tie)); found != k->linksAt.end()) *links = found->second;
    return;
  }
  if (const Index* x = IndexOf(net); x && tie < x->tieLimit) {
    links->assign(x->linkRuns.begin() + x->firstLink[size_t(tie)], x->linkRuns.begin() + x->firstLink[size_t(tie) + 1]);
    return;
  }
  CountNetRecordsWalked(net->links);
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &index, &p)) {
    const auto* l = static_cast<const LinkRecord*>(p);
    if (l->startTie == uint32_t(tie) || l->endTie == uint32_t(tie)) links->push_back(index);
  }
}

int32_t IndexedLinkCount(const NetRecord* net, int32_t tie) {
  if (!net || !net->links || tie < 1) return -1;
  if (const Kept* k = KeptOf(net)) {
    auto found = k->linksAt.find(uint32_t(tie));
    return found == k->linksAt.end() ? 0 : int32_t(found->second.size());
  }
  if (const Index* x = IndexOf(net); x && tie < x->tieLimit)
    return x->firstLink[size_t(tie) + 1] - x->firstLink[size_t(tie)];
  return -1;
}

void TiesAtPoint(const NetRecord* net, Point point, std::vector<int32_t>* ties) {
  ties->clear();
  if (!net || !net->ties) return;
  if (Kept* k = KeptOf(net)) {
    const uint32_t key = PointKey(point);
    const std::vector<uint64_t>& points = PointsOf(*k);
    for (auto it = std::lower_bound(points.begin(), points.end(), PointTie(key, 0));
         it != points.end() && uint32_t(*it >> 32) == key; ++it)
      ties->push_back(int32_t(uint32_t(*it)));
    return;
  }
  if (const Index* x = IndexOf(net)) {
    uint32_t key = PointKey(point);
    auto it = std::lower_bound(x->byPoint.begin(), x->byPoint.end(), PointEntry{key, INT32_MIN});
    for (; it != x->byPoint.end() && it->key == key; ++it) ties->push_back(it->tie);
    return;
  }
  CountNetRecordsWalked(net->ties);
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    const auto* t = static_cast<const TieRecord*>(p);
    if (t->point.v == point.v && t->point.h == point.h) ties->push_back(index);
  }
}

void TiesInRect(const NetRecord* net, const Rect& rect, std::vector<int32_t>* ties) {
  ties->clear();
  if (!net || !net->ties || rect.left >= rect.right || rect.top >= rect.bottom) return;
  if (Kept* k = KeptOf(net)) {
    const uint64_t from = PointTie(PointKey(Point{INT16_MIN, rect.left}), 0);
    const std::vector<uint64_t>& points = PointsOf(*k);
    for (auto it = std::lower_bound(points.begin(), points.end(), from); it != points.end(); ++it) {
      const auto key = uint32_t(*it >> 32);
      if (int16_t(uint16_t(key >> 16) ^ 0x8000) >= rect.right) break;
      const int16_t v = int16_t(uint16_t(key) ^ 0x8000);
      if (v >= rect.top && v < rect.bottom) ties->push_back(int32_t(uint32_t(*it)));
    }
    std::sort(ties->begin(), ties->end());
    return;
  }
  if (const Index* x = IndexOf(net)) {
    uint32_t lo = PointKey(Point{INT16_MIN, rect.left});
    auto it = std::lower_bound(x->byPoint.begin(), x->byPoint.end(), PointEntry{lo, INT32_MIN});
    for (; it != x->byPoint.end(); ++it) {
      int16_t h = int16_t(uint16_t(it->key >> 16) ^ 0x8000);
      if (h >= rect.right) break;
      int16_t v = int16_t(uint16_t(it->key) ^ 0x8000);
      if (v >= rect.top && v < rect.bottom) ties->push_back(it->tie);
    }
    std::sort(ties->begin(), ties->end());
    return;
  }
  CountNetRecordsWalked(net->ties);
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    const auto* t = static_cast<const TieRecord*>(p);
    if (t->point.v >= rect.top && t->point.v < rect.bottom && t->point.h >= rect.left && t->point.h < rect.right)
      ties->push_back(index);
  }
}
