#include "board/database/connectivity/NetRejoin.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/ConnectivityState.h"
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

}  // namespace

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
