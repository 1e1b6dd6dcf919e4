#include "board/database/connectivity/NetIndex.h"

#include <algorithm>

#include "kit/ElementArray.h"

namespace {

uint64_t gChangeCount = 1;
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

void Build(const NetRecord* net) {
  Index& x = gIndex;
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

// The index of the net, built when needed; null outside a scope.
const Index* IndexOf(const NetRecord* net) {
  if (!gEnabled || gScopeDepth <= 0 || !net || !net->ties || !net->links) return nullptr;
  if (gIndex.ties != net->ties || gIndex.links != net->links || gIndex.builtAt != gChangeCount) Build(net);
  return &gIndex;
}

}  // namespace

void NoteNetChange() { ++gChangeCount; }

NetIndexScope::NetIndexScope() {
  if (gScopeDepth++ == 0) ++gChangeCount;  // nothing built before the scope is trusted
}

NetIndexScope::~NetIndexScope() {
  if (--gScopeDepth == 0) {
    ++gChangeCount;
    gIndex.ties = gIndex.links = 0;
  }
}

void SetNetIndexEnabled(bool enabled) {
  gEnabled = enabled;
  ++gChangeCount;
}

bool NetIndexEnabled() { return gEnabled; }

void LinksAtTie(const NetRecord* net, int32_t tie, std::vector<int32_t>* links) {
  links->clear();
  if (!net || !net->links || tie < 1) return;
  if (const Index* x = IndexOf(net); x && tie < x->tieLimit) {
    links->assign(x->linkRuns.begin() + x->firstLink[size_t(tie)], x->linkRuns.begin() + x->firstLink[size_t(tie) + 1]);
    return;
  }
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &index, &p)) {
    const auto* l = static_cast<const LinkRecord*>(p);
    if (l->startTie == uint32_t(tie) || l->endTie == uint32_t(tie)) links->push_back(index);
  }
}

void TiesAtPoint(const NetRecord* net, Point point, std::vector<int32_t>* ties) {
  ties->clear();
  if (!net || !net->ties) return;
  if (const Index* x = IndexOf(net)) {
    uint32_t key = PointKey(point);
    auto it = std::lower_bound(x->byPoint.begin(), x->byPoint.end(), PointEntry{key, INT32_MIN});
    for (; it != x->byPoint.end() && it->key == key; ++it) ties->push_back(it->tie);
    return;
  }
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
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    const auto* t = static_cast<const TieRecord*>(p);
    if (t->point.v >= rect.top && t->point.v < rect.bottom && t->point.h >= rect.left && t->point.h < rect.right)
      ties->push_back(index);
  }
}
