#include "board/database/connectivity/NetRejoin.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/connectivity/RatLines.h"

namespace {

uint64_t gRatLinesLaid = 0;

// Beyond this many sides met at one place, the sides are chained in order of
// their pins' places instead of joined nearest first (which weighs every
// pair).
constexpr size_t kMostSidesWeighed = 64;

int32_t CutGap(Point a, Point b) {
  return std::abs(int32_t(a.h) - int32_t(b.h)) + std::abs(int32_t(a.v) - int32_t(b.v));
}

// Ties by the union of their groups; a root is the smallest member.
struct TieGroups {
  std::vector<int32_t> parent;
  explicit TieGroups(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  int32_t Find(int32_t x) {
    int32_t root = x;
    while (parent[size_t(root)] != root) root = parent[size_t(root)];
    while (parent[size_t(x)] != root) {
      const int32_t next = parent[size_t(x)];
      parent[size_t(x)] = root;
      x = next;
    }
    return root;
  }
  // False when the two were one group already.
  bool Join(int32_t a, int32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return false;
    parent[size_t(std::max(a, b))] = std::min(a, b);
    return true;
  }
};

// One side of a place where ties were taken: a group of the copper left,
// by the pin its copper reaches first from the tie at the far end of a link
// that went.
struct CutSide {
  int32_t group;
  int32_t pin;    // a pin tie of the group
  Point point;    // the pin's
  int32_t reach;  // how far the pin lies from the tie taken
};

// The pairs of sides to join, nearest first: each side joins the tree by its
// shortest line to a side already in it, the earlier side winning among
// equals. Many sides are chained in order of their places instead.
std::vector<std::pair<size_t, size_t>> JoiningPairs(const std::vector<CutSide>& sides) {
  std::vector<std::pair<size_t, size_t>> pairs;
  const size_t n = sides.size();
  if (n > kMostSidesWeighed) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return std::pair(sides[a].point.h, sides[a].point.v) < std::pair(sides[b].point.h, sides[b].point.v);
    });
    for (size_t k = 1; k < n; ++k) pairs.emplace_back(order[k - 1], order[k]);
    return pairs;
  }
  std::vector<int32_t> best(n, std::numeric_limits<int32_t>::max());
  std::vector<size_t> from(n, 0);
  std::vector<bool> in(n, false);
  auto enter = [&](size_t k) {
    in[k] = true;
    for (size_t j = 0; j < n; ++j) {
      if (in[j]) continue;
      const int32_t d = CutGap(sides[k].point, sides[j].point);
      if (d < best[j]) {
        best[j] = d;
        from[j] = k;
      }
    }
  };
  enter(0);
  for (size_t added = 1; added < n; ++added) {
    size_t next = n;
    for (size_t j = 0; j < n; ++j)
      if (!in[j] && (next == n || best[j] < best[next])) next = j;
    pairs.emplace_back(from[next], next);
    enter(next);
  }
  return pairs;
}

// The copper a cut left of one net, taken in as far as it is needed: its
// ties (which are pins), the groups its links make, and for each tie the pin
// its copper reaches first (0 for none).
class CutCopper {
 public:
  CutCopper(ElementArray store, int32_t netIndex, const CutNetBridges& bridges) : store_(store), netIndex_(netIndex) {
    const NetRecord* net = Net();
    CountNetRecordsWalked(net->ties);
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(net->ties, &index, &p)) {
      most_ = index;
      if (static_cast<const TieRecord*>(p)->kind == kTiePin) pins_.push_back(index);
    }
    for (int32_t t : bridges.Ties()) most_ = std::max(most_, t);
  }

  // The groups the links make, and the links at each tie.
  void Group() {
    const NetRecord* net = Net();
    CountNetRecordsWalked(net->links);
    const size_t n = size_t(most_) + 1;
    groups_.parent.resize(n);
    std::iota(groups_.parent.begin(), groups_.parent.end(), 0);
    std::vector<int32_t> degree(n, 0);
    std::vector<std::pair<int32_t, int32_t>> joins;
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(net->links, &index, &p)) {
      const auto* link = static_cast<const LinkRecord*>(p);
      const int32_t a = int32_t(link->startTie), b = int32_t(link->endTie);
      if (a == b || a <= 0 || b <= 0 || a > most_ || b > most_ || !GetNetTie(a, net) || !GetNetTie(b, net)) continue;
      joins.emplace_back(a, b);
      groups_.Join(a, b);
      ++degree[size_t(a)];
      ++degree[size_t(b)];
    }
    first_.assign(n + 1, 0);
    for (size_t k = 0; k < n; ++k) first_[k + 1] = first_[k] + degree[k];
    std::vector<int32_t> next(first_.begin(), first_.end() - 1);
    around_.resize(joins.size() * 2);
    for (const auto& [a, b] : joins) {
      around_[size_t(next[size_t(a)]++)] = b;
      around_[size_t(next[size_t(b)]++)] = a;
    }
  }

  // The pin each tie's copper reaches first: a walk outward from every pin
  // at once (after Group).
  void Reach() {
    reached_.assign(size_t(most_) + 1, 0);
    std::vector<int32_t> queue(pins_.begin(), pins_.end());
    for (int32_t pin : pins_) reached_[size_t(pin)] = pin;
    for (size_t head = 0; head < queue.size(); ++head) {
      const int32_t t = queue[head];
      for (int32_t k = first_[size_t(t)]; k < first_[size_t(t) + 1]; ++k) {
        const int32_t u = around_[size_t(k)];
        if (reached_[size_t(u)]) continue;
        reached_[size_t(u)] = reached_[size_t(t)];
        queue.push_back(u);
      }
    }
  }

  size_t Pins() const { return pins_.size(); }
  int32_t Most() const { return most_; }
  bool Exists(int32_t tie) const { return tie > 0 && tie <= most_ && GetNetTie(tie, Net()); }
  int32_t Reached(int32_t tie) const { return Exists(tie) ? reached_[size_t(tie)] : 0; }
  TieGroups& Groups() { return groups_; }

  // The vias and traces of every group that holds no pin (what the cut left
  // joined to nothing): they go, as a split of the net would take them.
  void RemovePinlessCopper() {
    std::vector<bool> pinned(groups_.parent.size(), false);
    for (int32_t pin : pins_) pinned[size_t(groups_.Find(pin))] = true;
    std::vector<int32_t> dead;
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(Net()->ties, &index, &p))
      if (static_cast<const TieRecord*>(p)->kind != kTiePin && !pinned[size_t(groups_.Find(index))])
        dead.push_back(index);
    for (int32_t tie : dead) DeleteTieAndLinks(Net(), tie, true, true);
  }

 private:
  NetRecord* Net() const { return GetNet(store_, netIndex_); }
  ElementArray store_;
  int32_t netIndex_;
  int32_t most_ = 0;
  std::vector<int32_t> pins_;
  TieGroups groups_{0};
  std::vector<int32_t> first_, around_;
  std::vector<int32_t> reached_;
};

// Joins again, by rat lines, the groups of copper that only the ties taken
// joined (through one another, or through copper that reaches no pin).
void RejoinSides(ElementArray store, int32_t netIndex, const CutNetBridges& bridges, CutCopper& copper,
                 int16_t ratsLayer) {
  NetRecord* net = GetNet(store, netIndex);
  const size_t n = size_t(copper.Most()) + 1;
  std::unordered_map<int32_t, Point> taken;
  for (size_t k = 0; k < bridges.Ties().size(); ++k) taken.emplace(bridges.Ties()[k], bridges.Points()[k]);
  // The ties taken that were linked to one another, or to one group of
  // copper without a pin, make one place.
  TieGroups places(n);
  for (const auto& [t, far] : bridges.Ends()) {
    if (taken.count(far))
      places.Join(t, far);
    else if (copper.Exists(far) && !copper.Reached(far))
      places.Join(t, copper.Groups().Find(far));
  }
  // Each place's sides, one per group of copper, by the pin nearest the tie
  // taken; the places in the order they were first met.
  std::vector<int32_t> order;
  std::unordered_map<int32_t, std::vector<CutSide>> sidesOf;
  for (const auto& [t, far] : bridges.Ends()) {
    const int32_t pin = taken.count(far) ? 0 : copper.Reached(far);
    if (!pin) continue;
    const Point at = GetNetTie(pin, net)->point;
    const CutSide side{copper.Groups().Find(far), pin, at, CutGap(at, taken[t])};
    auto [it, made] = sidesOf.try_emplace(places.Find(t));
    if (made) order.push_back(it->first);
    auto same =
        std::find_if(it->second.begin(), it->second.end(), [&](const CutSide& s) { return s.group == side.group; });
    if (same == it->second.end())
      it->second.push_back(side);
    else if (side.reach < same->reach)
      *same = side;
  }
  // The lines: a pair whose groups another line has joined already is left.
  for (int32_t place : order) {
    const std::vector<CutSide>& sides = sidesOf[place];
    if (sides.size() < 2) continue;
    for (const auto& [a, b] : JoiningPairs(sides)) {
      if (!copper.Groups().Join(sides[a].group, sides[b].group)) continue;
      if (LayRatLine(store, netIndex, sides[a].pin, sides[b].pin, ratsLayer)) ++gRatLinesLaid;
    }
  }
}

// The check of the places taken, keeping the pins: each tie left where one
// was taken and each tie at the far end of a link that a tie taken had; a
// via the check removes hands on the ties at the far ends of its links.
void CheckPlacesTaken(NetRecord* net, const CutNetBridges& bridges) {
  NetPinsKept kept;
  std::vector<int32_t> work(bridges.Ties());
  for (const auto& [t, far] : bridges.Ends()) work.push_back(far);
  Rect invalid = kNoBounds;
  std::vector<int32_t> links, fars;
  while (!work.empty()) {
    const int32_t t = work.back();
    work.pop_back();
    if (!GetNetTie(t, net)) continue;
    LinksAtTie(net, t, &links);
    fars.clear();
    for (int32_t l : links) {
      const LinkRecord* link = GetNetLink(l, net);
      const int32_t far = int32_t(link->startTie) == t ? int32_t(link->endTie) : int32_t(link->startTie);
      if (far > 0 && far != t) fars.push_back(far);
    }
    CheckTie(net, t, 0, &invalid, 0);
    if (!GetNetTie(t, net)) work.insert(work.end(), fars.begin(), fars.end());
  }
  if (invalid.left < invalid.right) InvalidateBoardRect(invalid);
}

// ---- Pasting back --------------------------------------------------------------------

// Beyond this many pairs of a pasted pin and a pin it may join, the groups
// of pasted pins are chained in order of their places instead of joined
// nearest first (which weighs every such pair).
constexpr int64_t kMostPinPairsWeighed = int64_t(1) << 22;

// A free end of a trace of a net: where it lies, its trace, which end.
struct FreeEnd {
  Point point;
  int32_t link;
  int side;  // 0 its start, 1 its end
};

// The links of the net that pass the test, by slot.
template <typename Test>
std::vector<int32_t> LinksWhere(const NetRecord* net, Test test) {
  std::vector<int32_t> links;
  int32_t index = 0;
  void* p = nullptr;
  CountNetRecordsWalked(net->links);
  while (NextUsedElement(net->links, &index, &p))
    if (test(*static_cast<const LinkRecord*>(p))) links.push_back(index);
  return links;
}

bool HasFreeEnd(const LinkRecord& link) { return link.startTie == 0 || link.endTie == 0; }

// The free ends of the net's traces (rat lines aside), by their traces' slots.
std::vector<FreeEnd> FreeTraceEnds(const NetRecord* net) {
  std::vector<FreeEnd> ends;
  for (int32_t l : LinksWhere(net, [](const LinkRecord& link) { return !LinkWorkMarked(&link) && HasFreeEnd(link); })) {
    const LinkRecord* link = GetNetLink(l, net);
    if (link->startTie == 0) ends.push_back(FreeEnd{link->startPoint, l, 0});
    if (link->endTie == 0) ends.push_back(FreeEnd{link->endPoint, l, 1});
  }
  return ends;
}

void AttachFreeEnd(NetRecord* net, const FreeEnd& end, int32_t tie) {
  LinkRecord* link = GetNetLink(end.link, net);
  const uint32_t oldStart = link->startTie, oldEnd = link->endTie;
  if (end.side == 0)
    link->startTie = uint32_t(tie);
  else
    link->endTie = uint32_t(tie);
  NoteLinkEndsMoved(net, end.link, oldStart, oldEnd);
  TieRecord* t = GetNetTie(tie, net);
  t->connectionCount = int16_t(t->connectionCount + 1);
}

// Trace ends that lie free at one point, two or more of them, meet at a new
// via there (where the cut took the via they met at); the check that follows
// joins two traces on one layer into one again.
void JoinMeetingFreeEnds(NetRecord* net) {
  const std::vector<FreeEnd> ends = FreeTraceEnds(net);
  std::unordered_map<uint32_t, std::vector<size_t>> atPoint;
  std::vector<uint32_t> order;
  for (size_t k = 0; k < ends.size(); ++k) {
    const uint32_t key = (uint32_t(uint16_t(ends[k].point.v)) << 16) | uint16_t(ends[k].point.h);
    auto [it, made] = atPoint.try_emplace(key);
    if (made) order.push_back(key);
    it->second.push_back(k);
  }
  for (uint32_t key : order) {
    const std::vector<size_t>& here = atPoint[key];
    if (here.size() < 2) continue;
    const int32_t via = NewNetTie(net, ends[here.front()].point);
    if (!via) return;
    for (size_t k : here) AttachFreeEnd(net, ends[k], via);
  }
}

// The segment of the link (from 1) that passes through the point, at a
// corner or inside it, the link's two ends aside; 0 for none.
int32_t SegmentThrough(const LinkRecord* link, Point point) {
  if (SamePoint(link->startPoint, point) || SamePoint(link->endPoint, point)) return 0;
  const int32_t corners = LinkCornerCount(link);
  TrackCorner a, b;
  GetLinkVertex(link, 0, &a);
  for (int32_t k = 1; k <= corners + 1; ++k, a = b) {
    GetLinkVertex(link, k, &b);
    const int64_t dh = b.point.h - a.point.h, dv = b.point.v - a.point.v;
    const int64_t ph = point.h - a.point.h, pv = point.v - a.point.v;
    const int64_t along = ph * dh + pv * dv;
    if (dh * pv - dv * ph == 0 && along >= 0 && along <= dh * dh + dv * dv) return k;
  }
  return 0;
}

// A trace end left free on a trace of the net, where the cut took a via
// between traces of one layer that the check then joined into one: the
// trace is cut there and its two parts and the end meet at a new via. The
// free ends are few; each trace of the net is laid against those inside its
// bounds, found in a list of them sorted by place.
void JoinFreeEndsOnTraces(NetRecord* net) {
  std::vector<FreeEnd> ends = FreeTraceEnds(net);
  if (ends.empty()) return;
  auto place = [](const FreeEnd& e) { return std::pair(e.point.h, e.point.v); };
  std::stable_sort(ends.begin(), ends.end(), [&](const FreeEnd& a, const FreeEnd& b) { return place(a) < place(b); });
  std::vector<std::pair<size_t, int32_t>> hits;  // (end, trace)
  std::vector<uint8_t> met(ends.size(), 0);
  int32_t index = 0;
  void* p = nullptr;
  CountNetRecordsWalked(net->links);
  while (NextUsedElement(net->links, &index, &p)) {
    const auto* link = static_cast<const LinkRecord*>(p);
    if (LinkWorkMarked(link)) continue;
    const Rect& b = link->bounds;
    auto k =
        std::lower_bound(ends.begin(), ends.end(), b.left, [](const FreeEnd& e, int16_t h) { return e.point.h < h; });
    for (; k != ends.end() && k->point.h <= b.right; ++k) {
      const size_t at = size_t(k - ends.begin());
      if (met[at] || k->link == index || k->point.v < b.top || k->point.v > b.bottom) continue;
      if (!SegmentThrough(link, k->point)) continue;
      met[at] = 1;
      hits.emplace_back(at, index);
    }
  }
  std::vector<int32_t> parts;  // the traces the cuts made, where a later end may lie
  for (const auto& [at, trace] : hits) {
    const FreeEnd& end = ends[at];
    int32_t target = trace, segment = SegmentThrough(GetNetLink(trace, net), end.point);
    for (size_t k = 0; !segment && k < parts.size(); ++k)
      if (const LinkRecord* part = GetNetLink(parts[k], net)) {
        segment = SegmentThrough(part, end.point);
        target = parts[k];
      }
    if (!segment) continue;
    int32_t via = NewNetTie(net, end.point);
    if (!via) return;
    if (const int32_t made = SplitLinkAtNewTie(net, target, &via, end.point, segment)) parts.push_back(made);
    AttachFreeEnd(net, end, via);
  }
}

// The rat lines of a net that a paste put cut parts back into: those whose
// ends the copper and the rat lines kept join already go (the pasted ones
// are weighed first, so that the lines the cut laid in their stead go), and
// each group of pasted pins joined to no other pin of the net is joined to
// the rest by the shortest rat line from one of its pins to a pin already
// joined, the nearest group first.
bool LayPasteBackRatLines(ElementArray store, int32_t netIndex, const PastedCopper& pasted, int16_t ratsLayer) {
  NetRecord* net = GetNet(store, netIndex);
  if (!net || !net->ties || !net->links) return false;
  int32_t most = 0, index = 0;
  void* p = nullptr;
  CountNetRecordsWalked(net->ties);
  while (NextUsedElement(net->ties, &index, nullptr)) most = index;
  TieGroups groups(size_t(most) + 1);
  auto valid = [&](uint32_t tie) { return tie >= 1 && int32_t(tie) <= most && GetNetTie(int32_t(tie), net); };
  std::vector<int32_t> pastedRats, otherRats;
  CountNetRecordsWalked(net->links);
  index = 0;
  while (NextUsedElement(net->links, &index, &p)) {
    const auto* link = static_cast<const LinkRecord*>(p);
    if (!valid(link->startTie) || !valid(link->endTie)) continue;
    if (!LinkWorkMarked(link))
      groups.Join(int32_t(link->startTie), int32_t(link->endTie));
    else
      (pasted.linkNumbers.count(int32_t(link->reference)) ? pastedRats : otherRats).push_back(index);
  }
  std::vector<int32_t> surplus;
  for (const std::vector<int32_t>* rats : {&pastedRats, &otherRats})
    for (int32_t l : *rats) {
      const LinkRecord* link = GetNetLink(l, net);
      if (!groups.Join(int32_t(link->startTie), int32_t(link->endTie))) surplus.push_back(l);
    }
  for (int32_t l : surplus) DeleteLink(net, l, 0);
  bool changed = !surplus.empty();
  net = GetNet(store, netIndex);

  // The pins by group: a group holding a pin the net had before is joined
  // already; the others hold pasted pins alone.
  struct Pin {
    int32_t tie;
    Point point;
    int32_t group;
  };
  std::vector<Pin> joined, apart;
  std::unordered_map<int32_t, bool> hasOld;
  std::vector<Pin> pins;
  index = 0;
  while (NextUsedElement(net->ties, &index, &p)) {
    const auto* tie = static_cast<const TieRecord*>(p);
    if (tie->kind != kTiePin) continue;
    const int32_t group = groups.Find(index);
    // The record is packed: its fields are read by value.
    const uint32_t object = tie->object;
    const bool old = !pasted.objects.count(object);
    pins.push_back(Pin{index, tie->point, group});
    if (old) hasOld[group] = true;
  }
  if (pins.size() < 2) return changed;
  // Without a pin of its own the net joins its pasted groups to the first.
  const int32_t tree = hasOld.empty() ? pins.front().group : -1;
  for (const Pin& pin : pins) {
    if (hasOld.count(pin.group) || pin.group == tree)
      joined.push_back(pin);
    else
      apart.push_back(pin);
  }
  if (apart.empty()) return changed;
  // The groups apart, in the order of their first pins.
  std::vector<int32_t> order;
  std::unordered_map<int32_t, std::vector<size_t>> members;
  for (size_t k = 0; k < apart.size(); ++k) {
    auto [it, made] = members.try_emplace(apart[k].group);
    if (made) order.push_back(apart[k].group);
    it->second.push_back(k);
  }
  auto lay = [&](int32_t a, int32_t b) {
    if (!LayRatLine(store, netIndex, a, b, ratsLayer)) return;
    ++gRatLinesLaid;
    changed = true;
  };
  const int64_t weighed = int64_t(apart.size()) * int64_t(joined.size() + apart.size());
  if (weighed > kMostPinPairsWeighed) {
    // Chained: the first group to the pin joined nearest its first pin, each
    // further one to the one before, in order of their first pins' places.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      const Point pa = apart[members[a].front()].point, pb = apart[members[b].front()].point;
      return std::pair(pa.h, pa.v) < std::pair(pb.h, pb.v);
    });
    const Pin& first = apart[members[order.front()].front()];
    size_t nearest = 0;
    for (size_t k = 1; k < joined.size(); ++k)
      if (CutGap(joined[k].point, first.point) < CutGap(joined[nearest].point, first.point)) nearest = k;
    lay(joined[nearest].tie, first.tie);
    for (size_t k = 1; k < order.size(); ++k)
      lay(apart[members[order[k - 1]].front()].tie, apart[members[order[k]].front()].tie);
    return changed;
  }
  // Nearest first: every pin apart keeps its nearest joined pin; the group
  // with the shortest such line joins, and its pins become joined ones.
  const int32_t far = std::numeric_limits<int32_t>::max();
  std::vector<int32_t> best(apart.size(), far);
  std::vector<int32_t> from(apart.size(), 0);
  auto reach = [&](const Pin& to) {
    for (size_t k = 0; k < apart.size(); ++k) {
      const int32_t d = CutGap(to.point, apart[k].point);
      if (d < best[k]) {
        best[k] = d;
        from[k] = to.tie;
      }
    }
  };
  for (const Pin& pin : joined) reach(pin);
  std::unordered_map<int32_t, bool> done;
  for (size_t left = order.size(); left > 0; --left) {
    size_t pick = apart.size();
    for (size_t k = 0; k < apart.size(); ++k)
      if (!done.count(apart[k].group) && (pick == apart.size() || best[k] < best[pick])) pick = k;
    if (pick == apart.size() || best[pick] == far) return changed;
    lay(from[pick], apart[pick].tie);
    done[apart[pick].group] = true;
    for (size_t k : members[apart[pick].group]) reach(apart[k]);
  }
  return changed;
}

}  // namespace

void DropLooseRatLines(NetRecord* net) {
  if (!net || !net->links) return;
  for (int32_t l : LinksWhere(net, [](const LinkRecord& link) { return LinkWorkMarked(&link) && HasFreeEnd(link); }))
    DeleteLink(net, l, 0);
}

int16_t SettleNetAfterPasteBack(ElementArray netStore, int32_t netIndex, const PastedCopper& pasted, const Rect& area,
                                int16_t ratsLayer) {
  NetRecord* net = GetNet(netStore, netIndex);
  if (!net) return -1;
  NetIndexKeeping keeping;
  if (net->ties && net->links) {
    AttachFreeLinkEnds(net);
    JoinMeetingFreeEnds(net);
    JoinFreeEndsOnTraces(net);
    DropLooseRatLines(net);
  }
  if (CheckNetKeepingPins(&net, area) < 0) return -1;
  // The check left the net's bounds and layers current.
  if (LayPasteBackRatLines(netStore, netIndex, pasted, ratsLayer)) {
    ComputeNetBounds(netStore, netIndex);
    ComputeNetLayers(GetNet(netStore, netIndex));
  }
  return 0;
}

void CutNetBridges::Note(const NetRecord* net, int32_t tie) {
  const TieRecord* record = GetNetTie(tie, net);
  if (!record) return;
  ties_.push_back(tie);
  points_.push_back(record->point);
  std::vector<int32_t> links;
  LinksAtTie(net, tie, &links);
  for (int32_t l : links) {
    const LinkRecord* link = GetNetLink(l, net);
    const int32_t far = int32_t(link->startTie) == tie ? int32_t(link->endTie) : int32_t(link->startTie);
    if (far > 0 && far != tie) ends_.emplace_back(tie, far);
  }
}

void TakePinOffNet(NetRecord* net, int32_t tieIndex, CutNetBridges* bridges) {
  if (!net || !GetNetTie(tieIndex, net)) return;
  bridges->Note(net, tieIndex);
  std::vector<int32_t> links, ratLines;
  LinksAtTie(net, tieIndex, &links);
  size_t traces = 0;
  for (int32_t l : links) {
    if (LinkWorkMarked(GetNetLink(l, net)))
      ratLines.push_back(l);
    else
      ++traces;
  }
  if (traces < 2) {
    DeleteTieAndLinks(net, tieIndex, true, true);
    return;
  }
  for (int32_t l : ratLines) DeleteLink(net, l, 0);
  TieRecord* tie = GetNetTie(tieIndex, net);
  if (DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element))) {
    if (e->net == int32_t(net->ownIndex) && e->tie == tieIndex) e->net = e->tie = 0;
  }
  tie->kind = kTieVia;
  tie->object = 0;
  tie->element = 0;
  UpdateTieConnections(net, tieIndex);
}

int16_t SettleNetAfterCut(ElementArray netStore, int32_t netIndex, const CutNetBridges& bridges, int16_t ratsLayer,
                          SettleCheck check) {
  NetRecord* net = GetNet(netStore, netIndex);
  if (!net) return -1;
  NetIndexKeeping keeping;
  if (net->ties && net->links) {
    // Traces whose ends a delete that keeps them cut loose meet again at the
    // via left where the tie was.
    if (check == SettleCheck::kWholeNet) AttachFreeLinkEnds(net);
    CutCopper copper(netStore, netIndex, bridges);
    if (copper.Pins() == 0) return CheckNet(&net, false, false, false, Rect{0, 0, 0, 0});
    copper.Group();
    if (copper.Pins() >= 2 && !bridges.Empty()) {
      copper.Reach();
      RejoinSides(netStore, netIndex, bridges, copper, ratsLayer);
    }
    copper.RemovePinlessCopper();
    net = GetNet(netStore, netIndex);
    if (check == SettleCheck::kPlacesTaken) CheckPlacesTaken(net, bridges);
    ComputeNetBounds(netStore, netIndex);
    net = GetNet(netStore, netIndex);
    ComputeNetLayers(net);
    if (check == SettleCheck::kPlacesTaken) return 0;
  }
  return CheckNetKeepingPins(&net, Rect{0, 0, 0, 0});
}

uint64_t CutRatLinesLaid() { return gRatLinesLaid; }
