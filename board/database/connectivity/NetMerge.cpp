#include "board/database/connectivity/NetMerge.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"

namespace {

constexpr int32_t kMarkedTieLabel = -32000;

LinkRecord* L(const NetRecord* net, int32_t index) { return GetNetLink(index, net); }

bool QuestionName(const NetRecord* net) { return net->name[0] > 0 && net->name[1] == '?'; }

bool NotConnectedName(const NetRecord* net) {
  static const char kName[] = "** N/C **";
  return NetNameLength(net) == int32_t(sizeof kName - 1) && std::memcmp(net->name + 1, kName, sizeof kName - 1) == 0;
}

void SwapNames(NetRecord* a, NetRecord* b) {
  unsigned char t[18];
  std::memcpy(t, a->name, sizeof t);
  std::memcpy(a->name, b->name, sizeof t);
  std::memcpy(b->name, t, sizeof t);
}

std::string NameOf(const NetRecord* net) {
  return std::string(reinterpret_cast<const char*>(net->name + 1), size_t(NetNameLength(net)));
}

void CountIn(int32_t DesignRecordCounts::*kind, int32_t n) { CountRecordsOut(kind, -n); }

int32_t FirstUsed(ElementArray array) {
  int32_t index = 0;
  return array && NextUsedElement(array, &index, nullptr) ? index : 0;
}

uint64_t gMergeRecordsWalked = 0;

void CountMergeWalk(ElementArray store) {
  if (store) gMergeRecordsWalked += uint64_t(CountElements(store));
}

int32_t FreeHead(ElementArray array) { return array ? element_array_detail::Header(array)->freeHead : -1; }

// Frees the copies of stores that DuplicateNet made (their corner lists too).
void DisposeNetCopy(NetRecord* copy) {
  if (copy->links) {
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(copy->links, &index, &p)) {
      auto* l = static_cast<LinkRecord*>(p);
      if (l->corners) DisposeHandle(l->corners);
      l->corners = 0;
    }
    CountRecordsOut(&DesignRecordCounts::links, CountElements(copy->links));
    DisposeElementArray(copy->links);
  }
  if (copy->ties) {
    CountRecordsOut(&DesignRecordCounts::ties, CountElements(copy->ties));
    DisposeElementArray(copy->ties);
  }
  copy->ties = copy->links = 0;
}

// Removes from the net every tie whose label satisfies the test, and clears
// the link ends that named one of them.
template <typename Test>
void RemoveLabelledTies(NetRecord* net, Test remove) {
  std::vector<uint8_t> gone;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    if (!remove(TieGroupLabel(static_cast<const TieRecord*>(p)))) continue;
    if (gone.size() <= size_t(index)) gone.resize(size_t(index) + 1, 0);
    gone[size_t(index)] = 1;
    CountRecordsOut(&DesignRecordCounts::ties);
    DeleteElement(net->ties, index);
  }
  auto removed = [&](uint32_t t) { return t < gone.size() && gone[t]; };
  index = 0;
  while (NextUsedElement(net->links, &index, &p)) {
    auto* l = static_cast<LinkRecord*>(p);
    if (removed(l->startTie)) l->startTie = 0;
    if (removed(l->endTie)) l->endTie = 0;
  }
  NoteNetChange();
}

// Takes out of the net every link whose group (by the labels NetIsOneGroup
// left: its start tie's, else its end tie's; 0 for neither) satisfies the
// test, with its corners, as a split moves it into the other net: its number
// stays taken. With current, a link that was the design's current link of
// this net is current no more.
template <typename Test>
void DropLinksOfOtherGroups(NetRecord* net, Test drop, bool current) {
  if (!net->links) return;
  auto label = [net](uint32_t tie) {
    const TieRecord* t = GetNetTie(int32_t(tie), net);
    return t ? TieGroupLabel(t) : 0;
  };
  DesignNetState* state = current && gCurrentDesign ? NetState(gCurrentDesign) : nullptr;
  const bool isCurrent = state && state->currentNet >= 1 && GetDesignNet(state->currentNet) == net;
  int32_t index = 0, dropped = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &index, &p)) {
    auto* l = static_cast<LinkRecord*>(p);
    const int32_t group = label(l->startTie) > 0 ? label(l->startTie) : label(l->endTie);
    if (!drop(group)) continue;
    if (l->corners) DisposeHandle(l->corners);
    l->corners = 0;
    l->cornerCount = 0;
    if (isCurrent && state->currentLink == index) state->currentLink = 0;
    DeleteElement(net->links, index);
    ++dropped;
  }
  CountRecordsOut(&DesignRecordCounts::links, dropped);
}

// Every pin tie of the net points its element at the net and the tie.
void PointPinsAt(NetRecord* net, int32_t netIndex) {
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    const auto* t = static_cast<const TieRecord*>(p);
    if (t->kind != kTiePin) continue;
    if (DesignElement* e = ObjectElement(Handle(t->object), int32_t(t->element))) {
      e->net = netIndex;
      e->tie = index;
    }
  }
}

// The run under way (NetMergeRun): the net its last merge kept, and the
// change stamp after that merge (or Settle).
struct MergeRunState {
  int32_t depth = 0;
  bool held = false;
  ElementArray store = 0;
  int32_t keep = 0;
  ElementArray ties = 0, links = 0;
  uint64_t stamp = 0;
};
MergeRunState gRun;

// Whether this merge follows the run's last into the same net with nothing
// changed since: that net's ties and links are numbered and each element with
// a pin tie in it names the net and the last such tie in slot order.
bool FollowsRun(ElementArray store, int32_t keepIndex, const NetRecord* keep) {
  return gRun.depth > 0 && gRun.held && gRun.store == store && gRun.keep == keepIndex && gRun.ties == keep->ties &&
         gRun.links == keep->links && gRun.stamp == NetChangeStamp();
}

void HoldRun(ElementArray store, int32_t keepIndex, const NetRecord* keep) {
  if (gRun.depth <= 0) return;
  gRun.held = keep != nullptr;
  if (!keep) return;
  gRun.store = store;
  gRun.keep = keepIndex;
  gRun.ties = keep->ties;
  gRun.links = keep->links;
  gRun.stamp = NetChangeStamp();
}

// The appended pin ties (slot in the kept net, element) point their elements
// at the kept net as PointPinsAt would over the whole net: an element ends at
// its last pin tie in slot order, which is an appended one or the one it
// names already (the last of its ties the net held before).
void PointAppendedPins(NetRecord* keep, int32_t keepIndex, std::vector<std::pair<DesignElement*, int32_t>>* pins) {
  std::sort(pins->begin(), pins->end());
  for (size_t k = 0; k < pins->size();) {
    DesignElement* e = (*pins)[k].first;
    size_t end = k;
    while (end < pins->size() && (*pins)[end].first == e) ++end;
    int32_t last = (*pins)[end - 1].second;
    if (e->net == keepIndex && e->tie > last) {
      const TieRecord* held = GetNetTie(e->tie, keep);
      if (held && held->kind == kTiePin && ObjectElement(Handle(held->object), int32_t(held->element)) == e)
        last = e->tie;
    }
    e->net = keepIndex;
    e->tie = last;
    k = end;
  }
}

// MergeNets; *mapTie (when given) is an index of the other net's tie store,
// replaced by its index in the kept net (0 when it has none).
bool MergeNetsMapped(ElementArray store, int32_t keepIndex, int32_t otherIndex, bool ask, int32_t* firstTie,
                     int32_t* appendBase, int32_t* mapTie) {
  if (firstTie) *firstTie = 0;
  if (appendBase) *appendBase = 0;
  if (keepIndex == 0 || otherIndex == 0 || keepIndex == otherIndex) return false;
  NetRecord* keep = GetNet(store, keepIndex);
  NetRecord* other = GetNet(store, otherIndex);
  if (!keep || !other || !keep->ties || !keep->links) return false;

  int16_t answer = 1;
  if (ask && !NotConnectedName(other) && !QuestionName(keep) && !QuestionName(other)) {
    Str255 message, first, second;
    CToPStr("Select the surviving net.", message);
    CopyNameMax17(keep->name, first);
    CopyNameMax17(other->name, second);
    answer = gDatabaseHooks.connectivity.askCombineChoice
                 ? gDatabaseHooks.connectivity.askCombineChoice(message, first, second)
                 : 1;
    if (answer == 0) return false;
  }
  if (QuestionName(keep) && QuestionName(other)) AssignNetNumberName(keep, false);
  if (QuestionName(keep) || answer == 2) SwapNames(keep, other);

  if (CountElements(keep->ties) <= 1) {
    // The kept net has no ties: the other carries on under the chosen name.
    SwapNames(keep, other);
    DeleteNet(store, &keep, false);
    HoldRun(store, 0, nullptr);
    return true;
  }
  const bool appendOnly = FollowsRun(store, keepIndex, keep);
  HoldRun(store, 0, nullptr);

  NetIndexScope scope;
  RebuildFreeList(keep->ties);
  int32_t base = FreeHead(keep->ties);
  int32_t first = FirstUsed(keep->ties);
  ElementArray tieMap = 0;
  int32_t appendedTies = other->ties ? CountElements(other->ties) - 1 : 0;
  if (appendedTies > 0) {
    bool failed = ArmFailureFrame([&] { tieMap = AppendElementArray(other->ties, keep->ties, 1, true); }) != 0;
    if (failed) return false;
  }
  auto mapped = [&](int32_t old) {
    int32_t m = MapIndexByRanges(tieMap, old);
    return m < 0 ? 0 : m;
  };
  // The absorbed links' ends are renumbered in place (and put back when the
  // links cannot be appended).
  std::vector<std::pair<uint32_t, uint32_t>> oldEnds;
  int32_t index = 0;
  void* p = nullptr;
  CountMergeWalk(other->links);
  while (other->links && NextUsedElement(other->links, &index, &p)) {
    auto* l = static_cast<LinkRecord*>(p);
    uint32_t start = l->startTie, end = l->endTie;
    oldEnds.emplace_back(start, end);
    if (int32_t(l->startTie) > 0) {
      l->startTie = uint32_t(mapped(int32_t(l->startTie)));
      base = int32_t(l->startTie);
    }
    if (int32_t(l->endTie) > 0) {
      l->endTie = uint32_t(mapped(int32_t(l->endTie)));
      base = int32_t(l->endTie);
    }
  }
  int32_t appendedLinks = other->links ? CountElements(other->links) - 1 : 0;
  bool linksFailed = false;
  // Where the ties and links went, for kept net indexes (without both maps
  // the indexes are dropped instead).
  bool keeping = NetIndexKept();
  ElementArray linkMap = 0;
  if (appendedLinks > 0)
    linksFailed = ArmFailureFrame(
                      [&] { linkMap = AppendElementArray(other->links, keep->links, 1, keeping || appendOnly); }) != 0;
  keeping = keeping && (appendedTies <= 0 || tieMap) && (appendedLinks <= 0 || linkMap);
  if (linksFailed) {
    size_t k = 0;
    index = 0;
    while (NextUsedElement(other->links, &index, &p)) {
      auto* l = static_cast<LinkRecord*>(p);
      l->startTie = oldEnds[k].first;
      l->endTie = oldEnds[k].second;
      ++k;
    }
    // Every tie appended goes again, the one that filled slot 1 too (it
    // would stay a second pin tie of a pad that names the other net).
    index = 0;
    while (NextUsedElement(other->ties, &index, nullptr)) {
      int32_t m = mapped(index);
      if (m >= 1) DeleteElement(keep->ties, m);
    }
    DisposeElementArray(tieMap);
    DisposeElementArray(linkMap);
    NoteNetChange();
    return false;
  }
  if (mapTie) *mapTie = *mapTie > 0 ? mapped(*mapTie) : 0;
  CountIn(&DesignRecordCounts::ties, appendedTies);
  CountIn(&DesignRecordCounts::links, appendedLinks);

  // The absorbed records now belong to the kept net: deleting the other net
  // must not free their corners, unlink their pins or give back their numbers.
  index = 0;
  CountMergeWalk(other->links);
  CountMergeWalk(other->ties);
  while (other->links && NextUsedElement(other->links, &index, &p)) {
    auto* l = static_cast<LinkRecord*>(p);
    l->corners = 0;
    l->cornerCount = 0;
    l->startTie = l->endTie = 0;
    BitSet(l->flags, kLinkUnnumberedBit);
  }
  index = 0;
  while (other->ties && NextUsedElement(other->ties, &index, &p)) {
    auto* t = static_cast<TieRecord*>(p);
    if (t->kind == kTiePin) {
      t->object = 0;
      t->element = 0;
    }
  }
  UniteRect(&keep->bounds, other->bounds);
  StoreLayerSet(keep->layers, LoadLayerSet(keep->layers) | LoadLayerSet(other->layers));
  if (appendOnly && (appendedLinks <= 0 || linkMap)) {
    // The kept net's own records are numbered and its pins point at it:
    // only what was appended is.
    std::vector<std::pair<DesignElement*, int32_t>> pins;
    index = 0;
    CountMergeWalk(other->ties);
    while (other->ties && NextUsedElement(other->ties, &index, nullptr)) {
      const int32_t m = mapped(index);
      TieRecord* t = GetNetTie(m, keep);
      if (!t) continue;
      t->ownIndex = uint32_t(m);
      if (t->kind != kTiePin) continue;
      if (DesignElement* e = ObjectElement(Handle(t->object), int32_t(t->element))) pins.emplace_back(e, m);
    }
    PointAppendedPins(keep, keepIndex, &pins);
    index = 0;
    CountMergeWalk(other->links);
    while (linkMap && other->links && NextUsedElement(other->links, &index, nullptr))
      if (LinkRecord* l = L(keep, MapIndexByRanges(linkMap, index)))
        l->ownIndex = uint32_t(MapIndexByRanges(linkMap, index));
  } else {
    index = 0;
    CountMergeWalk(keep->ties);
    while (NextUsedElement(keep->ties, &index, &p)) static_cast<TieRecord*>(p)->ownIndex = uint32_t(index);
    CountMergeWalk(keep->ties);
    PointPinsAt(keep, keepIndex);
    index = 0;
    CountMergeWalk(keep->links);
    while (NextUsedElement(keep->links, &index, &p)) static_cast<LinkRecord*>(p)->ownIndex = uint32_t(index);
  }
  if (keeping) {
    // The kept net's index takes in the appended ties and links.
    index = 0;
    while (other->ties && NextUsedElement(other->ties, &index, nullptr))
      if (const int32_t m = mapped(index); m > 0) NoteTieAdded(keep, m);
    index = 0;
    while (linkMap && other->links && NextUsedElement(other->links, &index, nullptr))
      if (const int32_t m = MapIndexByRanges(linkMap, index); m > 0) NoteLinkAdded(keep, m);
  }
  DeleteNet(store, &other, false);
  DisposeElementArray(tieMap);
  DisposeElementArray(linkMap);
  if (!keeping) NoteNetChange();
  if (firstTie) *firstTie = first;
  if (appendBase) *appendBase = base;
  HoldRun(store, keepIndex, GetNet(store, keepIndex));
  return true;
}

// Union-find over tie indices.
int32_t Root(std::vector<int32_t>& parent, int32_t x) {
  while (parent[size_t(x)] != x) {
    parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
    x = parent[size_t(x)];
  }
  return x;
}

}  // namespace

NetMergeRun::NetMergeRun() { ++gRun.depth; }

NetMergeRun::~NetMergeRun() {
  if (--gRun.depth <= 0) gRun = MergeRunState{};
}

void NetMergeRun::Settle() {
  if (gRun.depth > 0 && gRun.held) gRun.stamp = NetChangeStamp();
}

uint64_t MergedNetRecordsWalked() { return gMergeRecordsWalked; }

bool MergeNets(ElementArray netStore, int32_t keepIndex, int32_t otherIndex, bool ask, int32_t* firstTie,
               int32_t* appendBase) {
  return MergeNetsMapped(netStore, keepIndex, otherIndex, ask, firstTie, appendBase, nullptr);
}

bool DuplicateNet(const NetRecord* net, NetRecord* copy) {
  if (!net || !copy) return false;
  *copy = *net;
  copy->ties = copy->links = 0;
  if (net->ties && !(copy->ties = CloneElementArray(nullptr, net->ties))) return false;
  if (net->links && !(copy->links = CloneElementArray(nullptr, net->links))) {
    DisposeElementArray(copy->ties);
    copy->ties = 0;
    return false;
  }
  CountIn(&DesignRecordCounts::ties, copy->ties ? CountElements(copy->ties) : 0);
  CountIn(&DesignRecordCounts::links, copy->links ? CountElements(copy->links) : 0);
  bool failed = false;
  int32_t index = 0;
  void* p = nullptr;
  while (copy->links && NextUsedElement(copy->links, &index, &p)) {
    auto* l = static_cast<LinkRecord*>(p);
    if (failed || !IsValidHandle(l->corners)) {
      l->corners = 0;  // not this copy's (or no list)
      continue;
    }
    Handle h = HandToHand(l->corners);
    if (!h) failed = true;
    l->corners = h;
  }
  if (failed) {
    if (gDatabaseHooks.shell.showErrorCodeAlert) gDatabaseHooks.shell.showErrorCodeAlert(-4100);
    DisposeNetCopy(copy);
    return false;
  }
  return true;
}

bool NetIsOneGroup(NetRecord* net, int32_t ignoredLink) {
  if (!net || !net->ties || !net->links) return true;
  NumberNetTies(net, 0, 0, 0);
  int32_t limit = 0, index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, nullptr)) limit = index + 1;
  std::vector<int32_t> parent(static_cast<size_t>(limit));
  std::vector<int32_t> smallest(static_cast<size_t>(limit), INT32_MAX);
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<uint8_t> linked(size_t(limit), 0);
  index = 0;
  while (NextUsedElement(net->links, &index, &p)) {
    if (index == ignoredLink) continue;
    const auto* l = static_cast<const LinkRecord*>(p);
    int32_t s = int32_t(l->startTie), e = int32_t(l->endTie);
    if (s == e || s < 1 || e < 1 || s >= limit || e >= limit) continue;
    if (!GetNetTie(s, net) || !GetNetTie(e, net)) continue;
    linked[size_t(s)] = linked[size_t(e)] = 1;
    int32_t rs = Root(parent, s), re = Root(parent, e);
    int32_t low = std::min({smallest[size_t(rs)], smallest[size_t(re)], index});
    parent[size_t(re)] = rs;
    smallest[size_t(rs)] = low;
  }
  int32_t one = 0;
  bool single = true;
  index = 0;
  while (NextUsedElement(net->ties, &index, &p)) {
    if (!linked[size_t(index)]) continue;
    int32_t label = smallest[size_t(Root(parent, index))];
    SetTieGroupLabel(static_cast<TieRecord*>(p), label);
    if (one == 0)
      one = label;
    else if (label != one)
      single = false;
  }
  return single;
}

namespace {

// A net just split off another into the store's slot: counted, named (in the
// clipboard document it keeps the name, marked a part; in the design it gets
// a generated one, cut to 17 characters) and its pins pointed at it.
void NameSplitOffNet(ElementArray store, int32_t made, bool inScrap) {
  CountIn(&DesignRecordCounts::nets, 1);
  NetRecord* part = GetNet(store, made);
  NoteNetNamed(store, made);
  if (inScrap) {
    BitSet(part->flags, kNetScrapPartBit);
  } else {
    part->name[0] = uint8_t(NetNameLength(part));
    AssignNetNumberName(part, false);
    part->name[0] = uint8_t(NetNameLength(part));
  }
  PointPinsAt(part, made);
  NoteNetChange();
}

}  // namespace

int32_t SplitOffNetGroup(ElementArray store, NetRecord* net, int16_t, bool inScrap) {
  if (!store || !net) return 0;
  int32_t netIndex = NetIndexOf(store, net);
  if (!netIndex) return 0;
  if (!inScrap) ReleaseNetNumber(net);
  NetRecord copy;
  if (!DuplicateNet(net, &copy)) return 0;
  BitClr(copy.flags, kNetCheckedBit1);
  int32_t group = 0, index = 0;
  void* p = nullptr;
  while (!group && NextUsedElement(net->ties, &index, &p))
    if (TieGroupLabel(static_cast<const TieRecord*>(p)) > 0) group = TieGroupLabel(static_cast<const TieRecord*>(p));
  // Each trace lives on in one of the two nets, with its number: the other's
  // copy of it leaves without giving the number back, where the checks below
  // deleted it as a trace with no ends and freed the number of a live trace.
  DropLinksOfOtherGroups(
      net, [group](int32_t label) { return label > 0 && label != group; }, !inScrap);
  DropLinksOfOtherGroups(
      &copy, [group](int32_t label) { return label <= 0 || label == group; }, false);
  RemoveLabelledTies(net, [group](int32_t label) { return label > 0 && label != group; });
  RemoveLabelledTies(&copy, [group](int32_t label) { return label == group; });

  int32_t made = AddElement(store, &p);
  if (made < 0) {
    DisposeNetCopy(&copy);
    return 0;
  }
  copy.ownIndex = uint32_t(made);
  std::memcpy(p, &copy, sizeof copy);
  NameSplitOffNet(store, made, inScrap);
  NetRecord* original = GetNet(store, netIndex);
  CheckNet(&original, inScrap, false, false, Rect{0, 0, 0, 0});
  NetRecord* part = GetNet(store, made);
  CheckNet(&part, inScrap, false, false, Rect{0, 0, 0, 0});
  return made;
}

namespace {

// The ties and links of one or more connected groups of a net being split,
// taken out of it to become a net of their own: stores as a net's (slot 0 a
// dummy), the ties and links in the order they had in the net, the links'
// ends renumbered to the ties' new slots; its corner lists are its own.
struct SplitParcel {
  ElementArray ties = 0, links = 0;
  // Holds every group from its own on (at most one pin among them).
  bool rest = false;
};

// A new store holding a copy of the dummy record of the net's store.
ElementArray NewParcelStore(ElementArray from, int32_t recordSize) {
  ElementArray store = NewElementArray(nullptr, recordSize, 0, 0);
  if (!store) RaiseFailure(kErrNoMemory);
  void* p = nullptr;
  if (AddElement(store, &p) < 0 || !p) {
    DisposeElementArray(store);
    RaiseFailure(kErrNoMemory);
  }
  if (const void* dummy = IsElementFree(from, 0) ? nullptr : ElementPointer(from, 0))
    std::memcpy(p, dummy, size_t(recordSize));
  else
    std::memset(p, 0, size_t(recordSize));
  return store;
}

// Appends a copy of the record; its slot.
int32_t AddParcelRecord(ElementArray store, const void* record, int32_t recordSize) {
  void* p = nullptr;
  int32_t slot = AddElement(store, &p);
  if (slot < 0 || !p) RaiseFailure(kErrNoMemory);
  std::memcpy(p, record, size_t(recordSize));
  return slot;
}

void DisposeParcelStores(SplitParcel* parcel) {
  DisposeElementArray(parcel->ties);
  DisposeElementArray(parcel->links);
  parcel->ties = parcel->links = 0;
}

// Takes every connected group of the net but the first (by the labels
// NetIsOneGroup left, the groups in the order of their first tie in slot
// order, as splitting off one group at a time meets them) out of the net,
// each into a parcel of its own, in one walk of the net's ties and one of its
// links. Once the groups still to come hold at most one pin between them,
// they go into one parcel together (marked rest): the check of what is left
// after a split renames or deletes such a remainder, so those are split the
// former way. Ties without a group and links that join no tie of one stay
// with the net. False, with the net as it was, when memory runs short.
bool CarveGroups(NetRecord* net, bool inScrap, std::vector<SplitParcel>* parcels) {
  int32_t limit = 0, index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, nullptr)) limit = index + 1;
  // The group of each tie slot, numbered in the order of their first ties.
  std::vector<int32_t> groupOf(size_t(limit), -1);
  std::unordered_map<int32_t, int32_t> numbered;
  std::vector<int32_t> pins;
  index = 0;
  while (NextUsedElement(net->ties, &index, &p)) {
    const auto* t = static_cast<const TieRecord*>(p);
    if (TieGroupLabel(t) <= 0) continue;
    auto [at, added] = numbered.emplace(TieGroupLabel(t), int32_t(pins.size()));
    if (added) pins.push_back(0);
    groupOf[size_t(index)] = at->second;
    if (t->kind == kTiePin) ++pins[size_t(at->second)];
  }
  const int32_t groups = int32_t(pins.size());
  if (groups < 2) return false;
  // The parcel of each group from the second on.
  int32_t left = 0, rest = groups;
  for (int32_t g = groups - 1; g >= 1; --g) {
    left += pins[size_t(g)];
    if (left <= 1) rest = g;
  }
  auto parcelOf = [&](int32_t g) { return std::min(g, rest) - 1; };
  parcels->assign(size_t(std::min(groups, rest + 1) - 1), SplitParcel{});
  if (rest < groups) parcels->back().rest = true;

  std::vector<int32_t> newSlot(size_t(limit), 0);
  std::vector<int32_t> movedTies, movedLinks;
  bool failed = ArmFailureFrame([&] {
                  for (SplitParcel& parcel : *parcels) {
                    parcel.ties = NewParcelStore(net->ties, kTieRecordSize);
                    parcel.links = NewParcelStore(net->links, kLinkRecordSize);
                  }
                  int32_t i = 0;
                  void* q = nullptr;
                  while (NextUsedElement(net->ties, &i, &q)) {
                    const int32_t g = groupOf[size_t(i)];
                    if (g < 1) continue;
                    TieRecord tie = *static_cast<const TieRecord*>(q);
                    ElementArray to = (*parcels)[size_t(parcelOf(g))].ties;
                    const int32_t slot = AddParcelRecord(to, &tie, kTieRecordSize);
                    static_cast<TieRecord*>(ElementPointer(to, slot))->ownIndex = uint32_t(slot);
                    newSlot[size_t(i)] = slot;
                    movedTies.push_back(i);
                  }
                  auto group = [&](uint32_t tie) { return tie >= 1 && tie < uint32_t(limit) ? groupOf[tie] : -1; };
                  i = 0;
                  while (NextUsedElement(net->links, &i, &q)) {
                    LinkRecord link = *static_cast<const LinkRecord*>(q);
                    const int32_t g = group(link.startTie) >= 1 ? group(link.startTie) : group(link.endTie);
                    if (g < 1) continue;
                    auto mapped = [&](uint32_t tie) {
                      return group(tie) >= 1 && parcelOf(group(tie)) == parcelOf(g) ? uint32_t(newSlot[tie]) : 0u;
                    };
                    link.startTie = mapped(link.startTie);
                    link.endTie = mapped(link.endTie);
                    ElementArray to = (*parcels)[size_t(parcelOf(g))].links;
                    const int32_t slot = AddParcelRecord(to, &link, kLinkRecordSize);
                    static_cast<LinkRecord*>(ElementPointer(to, slot))->ownIndex = uint32_t(slot);
                    movedLinks.push_back(i);
                  }
                }) != 0;
  if (failed) {
    // The copies share the net's corner lists: only the stores go.
    for (SplitParcel& parcel : *parcels) DisposeParcelStores(&parcel);
    parcels->clear();
    return false;
  }
  for (const SplitParcel& parcel : *parcels) {
    CountIn(&DesignRecordCounts::ties, CountElements(parcel.ties));
    CountIn(&DesignRecordCounts::links, CountElements(parcel.links));
  }
  // The moved records leave the net; their corner lists go with them, and
  // their trace numbers stay taken (the traces live on in the new nets).
  DesignNetState* state = !inScrap && gCurrentDesign ? NetState(gCurrentDesign) : nullptr;
  const bool current = state && state->currentNet >= 1 && GetDesignNet(state->currentNet) == net;
  for (int32_t l : movedLinks) {
    auto* link = static_cast<LinkRecord*>(ElementPointer(net->links, l));
    link->corners = 0;
    link->cornerCount = 0;
    if (current && state->currentLink == l) state->currentLink = 0;
    DeleteElement(net->links, l);
  }
  for (int32_t t : movedTies) DeleteElement(net->ties, t);
  CountRecordsOut(&DesignRecordCounts::links, int32_t(movedLinks.size()));
  CountRecordsOut(&DesignRecordCounts::ties, int32_t(movedTies.size()));
  NoteNetChange();
  return true;
}

// Makes the parcel the store's next new net, split off the holder as
// SplitOffNetGroup makes it: the holder's generated number is given back
// (the holder keeps its name), the new net is the holder's record with the
// parcel's stores and, in the design, a generated name of its own (in the
// clipboard document the same name, marked a part), and its pins point at
// it. Its index; 0 when the store cannot grow (the parcel is left as it was).
int32_t InstallParcel(ElementArray store, int32_t holder, SplitParcel* parcel, bool inScrap) {
  NetRecord* held = GetNet(store, holder);
  if (!held) return 0;
  if (!inScrap) ReleaseNetNumber(held);
  NetRecord record = *held;
  BitClr(record.flags, kNetCheckedBit1);
  void* p = nullptr;
  const int32_t made = AddElement(store, &p);
  if (made < 0 || !p) return 0;
  record.ownIndex = uint32_t(made);
  record.ties = parcel->ties;
  record.links = parcel->links;
  std::memcpy(p, &record, sizeof record);
  parcel->ties = parcel->links = 0;
  NameSplitOffNet(store, made, inScrap);
  return made;
}

// Parcels that found no place in the store go back into the net they were
// split from, as a split that failed leaves what it could not split off.
// Their records are lost only when the net's stores cannot grow either.
void PutBackParcels(ElementArray store, int32_t holder, std::vector<SplitParcel>* parcels, size_t from) {
  NetRecord* net = GetNet(store, holder);
  bool lost = false;
  for (size_t k = from; k < parcels->size(); ++k) {
    SplitParcel& parcel = (*parcels)[k];
    ElementArray tieMap = 0;
    bool failed = !net || ArmFailureFrame([&] { tieMap = AppendElementArray(parcel.ties, net->ties, 1, true); }) != 0;
    if (!failed) {
      int32_t index = 0;
      void* p = nullptr;
      while (NextUsedElement(parcel.links, &index, &p)) {
        auto* l = static_cast<LinkRecord*>(p);
        for (uint32_t* end : {&l->startTie, &l->endTie}) {
          const int32_t m = *end > 0 ? MapIndexByRanges(tieMap, int32_t(*end)) : 0;
          *end = uint32_t(m < 0 ? 0 : m);
        }
      }
      failed = ArmFailureFrame([&] { AppendElementArray(parcel.links, net->links, 1, false); }) != 0;
      if (failed) {
        index = 0;
        while (NextUsedElement(parcel.ties, &index, nullptr)) {
          const int32_t m = MapIndexByRanges(tieMap, index);
          if (m > 0) DeleteElement(net->ties, m);
        }
      }
      DisposeElementArray(tieMap);
    }
    if (failed) {
      lost = true;
      NetRecord gone{};
      gone.ties = parcel.ties;
      gone.links = parcel.links;
      DisposeNetCopy(&gone);
      parcel.ties = parcel.links = 0;
      continue;
    }
    // The appended records were counted with the parcel's stores.
    CountRecordsOut(&DesignRecordCounts::ties);
    CountRecordsOut(&DesignRecordCounts::links);
    DisposeParcelStores(&parcel);
  }
  if (lost && gDatabaseHooks.shell.showErrorCodeAlert) gDatabaseHooks.shell.showErrorCodeAlert(-4100);
  if (!net) return;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) static_cast<TieRecord*>(p)->ownIndex = uint32_t(index);
  index = 0;
  while (NextUsedElement(net->links, &index, &p)) static_cast<LinkRecord*>(p)->ownIndex = uint32_t(index);
  PointPinsAt(net, holder);
  NoteNetChange();
}

// What is left of a split one group at a time: each new net is split again
// while it is not one group.
void SplitOneGroupAtATime(ElementArray store, int32_t made, bool inScrap) {
  while (made) {
    NetRecord* part = GetNet(store, made);
    if (NetIsOneGroup(part, 0)) break;
    made = SplitOffNetGroup(store, part, 0, inScrap);
  }
}

void CheckNetAt(ElementArray store, int32_t index, bool inScrap) {
  NetRecord* net = GetNet(store, index);
  if (net) CheckNet(&net, inScrap, false, false, Rect{0, 0, 0, 0});
}

}  // namespace

// Attaches every link end that names no tie to the first tie of the net at
// its point, as the check does (a delete that keeps the traces clears their
// ends on the ties inside, which stay as vias): traces that meet at such a
// via are one group, not two that would each take the via and the other's
// trace along. True when an end was attached.
bool AttachFreeLinkEnds(NetRecord* net) {
  bool attached = false;
  std::vector<int32_t> here;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &index, &p)) {
    auto* l = static_cast<LinkRecord*>(p);
    if (l->startTie != 0 && l->endTie != 0) continue;
    const uint32_t oldStart = l->startTie, oldEnd = l->endTie;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0 ? l->startTie : l->endTie) != 0) continue;
      TiesAtPoint(net, side == 0 ? l->startPoint : l->endPoint, &here);
      if (here.empty()) continue;
      if (side == 0)
        l->startTie = uint32_t(here.front());
      else
        l->endTie = uint32_t(here.front());
      attached = true;
    }
    if (l->startTie != oldStart || l->endTie != oldEnd) NoteLinkEndsMoved(net, index, oldStart, oldEnd);
  }
  return attached;
}

int16_t SplitNetIntoGroups(ElementArray store, int32_t netIndex, bool inScrap) {
  if (netIndex < 1) return 0;
  NetRecord* net = GetNet(store, netIndex);
  if (!net) return -1;
  NetIndexKeeping keeping;
  // Each new net is named: the names in use are learnt once.
  NetNameIndexKeeping names;
  if (NetIsOneGroup(net, 0)) return CheckNet(&net, inScrap, false, false, Rect{0, 0, 0, 0});
  // Splitting off one group at a time copied and checked all that was left
  // for every group: the groups are taken out in one walk instead, and the
  // new nets made, named and checked in the same order as before, each
  // check over its own group only (what is left held nothing the check of
  // each group does not do, while it has two pins or more).
  if (AttachFreeLinkEnds(net) && NetIsOneGroup(net, 0)) return CheckNet(&net, inScrap, false, false, Rect{0, 0, 0, 0});
  std::vector<SplitParcel> parcels;
  if (!CarveGroups(net, inScrap, &parcels)) {
    SplitOneGroupAtATime(store, netIndex, inScrap);
    return 0;
  }
  int32_t holder = netIndex;
  for (size_t k = 0; k < parcels.size(); ++k) {
    const int32_t made = InstallParcel(store, holder, &parcels[k], inScrap);
    if (!made) {
      PutBackParcels(store, holder, &parcels, k);
      CheckNetAt(store, holder, inScrap);
      return 0;
    }
    CheckNetAt(store, holder, inScrap);
    holder = made;
    if (parcels[k].rest) {
      CheckNetAt(store, made, inScrap);
      SplitOneGroupAtATime(store, made, inScrap);
      return 0;
    }
  }
  CheckNetAt(store, holder, inScrap);
  return 0;
}

void DeleteTraceSplitNet(bool confirm) {
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  if (!gCurrentDesign || !GetCurrentNetTie(gCurrentDesign, &net, &link)) return;
  if (gDatabaseHooks.connectivity.focusDesignWindow) gDatabaseHooks.connectivity.focusDesignWindow();
  DesignNetState* state = NetState(gCurrentDesign);
  int32_t linkIndex = state->currentLink;
  bool divides = !NetIsOneGroup(net, linkIndex);
  if (divides && confirm &&
      ConfirmAlertC("Deleting this Trace will divide the net into 2 seperate nets!", "Delete", "Abort") != 1)
    return;
  Rect bounds = link->bounds;
  InvalidateBoardRect(bounds);
  DeleteLink(net, linkIndex, 0);
  state->currentLink = state->currentNet = 0;
  if (divides)
    SplitOffNetGroup(gCurrentDesign->netStore, net, 0, false);
  else
    CheckNet(&net, false, false, false, bounds);
}

void CheckNetShorts(bool ask) {
  if (!gCurrentDesign || !gCurrentDesign->netStore) return;
  ElementArray store = gCurrentDesign->netStore;
  NetIndexScope scope;
  int32_t n = 0;
  void* p = nullptr;
  bool abort = false;
  while (!abort && NextUsedElement(store, &n, &p)) {
    if (IsEscapeKeyDown()) break;
    int32_t t = 0;
    void* q = nullptr;
    for (;;) {
      NetRecord* net = GetNet(store, n);
      if (!net || !NextUsedElement(net->ties, &t, &q)) break;
      if (IsEscapeKeyDown()) {
        abort = true;
        break;
      }
      auto* tie = static_cast<TieRecord*>(q);
      if (tie->kind != kTiePin) continue;
      std::string name = NameOf(net);
      Str255 where;
      FormatBoardPoint(tie->point, where);
      auto makeVia = [&] {
        TieRecord* now = GetNetTie(t, GetNet(store, n));
        now->kind = kTieVia;
        now->object = 0;
        now->element = 0;
      };
      Handle object = Handle(tie->object);
      DesignElement* e = ObjectElement(object, int32_t(tie->element));
      if (!e) {
        ReportOrLogMessageC(("Trace signal <<" + name +
                             " >>  does not appear to be properly connected to "
                             "the device pin at "
                             "location " +
                             PStrToString(where) + ". Please reconnect to the pin to correct this.")
                                .c_str());
        makeVia();
        continue;
      }
      FormatBoardPoint(e->point, where);
      if (e->net >= 1 && e->tie >= 1) {
        if (e->net == n) {
          if (e->tie == t) continue;
          ReportOrLogMessageC(("An indexing error exists between the wire <<" + name + " >> at location " +
                               PStrToString(where) +
                               " and the device pin. Please correct this by "
                               "reconnecting to the "
                               "device pin.")
                                  .c_str());
          makeVia();
          continue;
        }
        NetRecord* other = GetNet(store, e->net);
        if (!other) continue;
        ReportOrLogMessageC(("Two different nets <<" + name + " >> and << " + NameOf(other) + " >> at location " +
                             PStrToString(where) + " appear to be connected physically. Please correct this.")
                                .c_str());
        int32_t firstTie = 0, appendBase = 0, otherTie = e->tie;
        if (!MergeNetsMapped(store, n, e->net, ask, &firstTie, &appendBase, &otherTie)) continue;
        if (appendBase == 0) continue;
        // An unrouted connection between this pin's tie and the tie the pin had
        // in the other net, so that the merged net stays one.
        NetRecord* merged = GetNet(store, n);
        if (!merged || otherTie == t || !GetNetTie(t, merged) || !GetNetTie(otherTie, merged)) continue;
        int16_t layer = 32, width = 10;
        if (!LinkAttributesAtTie(merged, t, &layer, &width)) LinkAttributesAtTie(merged, otherTie, &layer, &width);
        uint8_t existed = 0;
        int32_t link = AddLink(store, n, &existed, t, otherTie, width, layer);
        if (!link || existed) continue;
        merged = GetNet(store, n);
        LinkRecord* made = L(merged, link);
        ComputeLinkBounds(made);
        ComputeNetBoundsOf(merged);
        SetLinkWorkMark(made, true);
        for (int32_t end : {t, otherTie}) {
          TieRecord* tr = GetNetTie(end, merged);
          StoreLayerSet(tr->linkLayers, LoadLayerSet(tr->linkLayers) | LayerBit(layer));
        }
        continue;
      }
      if (e->net >= 1 && !GetNet(store, e->net)) continue;
      if (SamePoint(e->point, tie->point)) {
        e->net = n;
        e->tie = t;
        continue;
      }
      ReportOrLogMessageC(("An database connection error exists between the wire <<" + name + ">>  at location " +
                           PStrToString(where) +
                           " and the device pin. Correct this by reconnecting to the device "
                           "pin.")
                              .c_str());
      makeVia();
    }
  }
  ResetReportOrLogBatch();
}

// ---- Drawn and routed connections
// -----------------------------------------------------------

void PlanConnectionPath(Point from, Point to, int16_t fromDirection, int16_t toDirection) {
  if (!gCurrentDesign) return;
  const DesignToolState* tools = ToolState(gCurrentDesign);
  int16_t layer = CurrentDrawingLayer(gCurrentDesign);
  if (tools->toolMode == kToolManualTrace || tools->toolMode == kToolManualTrace2) {
    gRoutePath[0] = RoutePathEntry{from, layer};
    if (from.v == to.v || from.h == to.h || tools->cornerStyle == 0) {
      gRoutePath[1] = RoutePathEntry{to, layer};
      gRoutePathCount = 2;
      return;
    }
    Point corner = tools->cornerStyle == 2 ? Point{from.v, to.h} : Point{to.v, from.h};
    gRoutePath[1] = RoutePathEntry{corner, layer};
    gRoutePath[2] = RoutePathEntry{to, layer};
    gRoutePathCount = 3;
    return;
  }
  uint8_t failed = 0, second = 0;
  gRoutePathCount = 0;
  if (gDatabaseHooks.connectivity.routeConnection)
    gDatabaseHooks.connectivity.routeConnection(from, fromDirection, to, toDirection, &failed, &second);
  if (failed) LogSessionMessageC("Cant_do that route", 0);
}

bool AddRoutedConnection() {
  if (!gCurrentDesign || !gCurrentDesign->netStore) return false;
  ElementArray store = gCurrentDesign->netStore;
  DesignNetState* state = NetState(gCurrentDesign);
  const DesignToolState* tools = ToolState(gCurrentDesign);
  ConnectionEnd from = state->ends[0], to = state->ends[1];
  int32_t a = from.net > 0 ? from.net : state->currentNet;
  if (!GetNet(store, a)) a = 0;
  int32_t b = GetNet(store, to.net) ? to.net : 0;
  int32_t ta = from.tie, tb = to.tie;
  if (SamePoint(from.point, to.point) && ta == tb && GetNetTie(ta, GetNet(store, a))) return false;

  auto makeTie = [&](int32_t net, const ConnectionEnd& end) -> int32_t {
    NetRecord* record = GetNet(store, net);
    int32_t tie = NewNetTie(record, end.point);
    if (!tie) return 0;
    if (DesignElement* e = ObjectElement(end.pinObject, end.pinElement)) {
      TieRecord* t = GetNetTie(tie, record);
      t->kind = kTiePin;
      t->object = end.pinObject;
      t->element = uint32_t(end.pinElement);
      e->net = net;
      e->tie = tie;
    }
    return tie;
  };
  if (!a) {
    if (gConnectNet > 0 && GetNet(store, gConnectNet))
      a = gConnectNet;
    else if (b)
      a = b;
    else if (NetRecord* made = NewNet(store))
      a = int32_t(made->ownIndex);
    if (!a) return false;
    ta = makeTie(a, from);
    if (!ta) return false;
  }
  if (to.pinObject && !GetNetTie(tb, GetNet(store, b))) {
    tb = makeTie(a, to);
    b = a;
  }
  if (b && b != a) {
    if (TieRecord* marked = GetNetTie(tb, GetNet(store, b))) SetTieGroupLabel(marked, kMarkedTieLabel);
    if (!MergeNets(store, a, b, true, nullptr, nullptr)) {
      if (tools->toolMode == kToolTemplateTrace) DeleteTraceSplitNet(false);
      return false;
    }
    if (!GetNet(store, a)) a = b;  // a net without ties gave way to the other
    tb = 0;
    NetRecord* net = GetNet(store, a);
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(net->ties, &index, &p)) {
      auto* t = static_cast<TieRecord*>(p);
      if (TieGroupLabel(t) != kMarkedTieLabel) continue;
      SetTieGroupLabel(t, 0);
      tb = index;
      break;
    }
  }
  NetRecord* net = GetNet(store, a);
  if (!net) return false;
  int32_t current = state->currentNet == a ? state->currentLink : 0;
  LinkRecord* link = L(net, current);
  if (!link) current = 0;
  if (link && from.pinObject && from.pinObject == to.pinObject && from.pinElement == to.pinElement &&
      SamePoint(link->startPoint, to.point))
    return false;
  int16_t fromDirection = 0, toDirection = 0;
  if (link) {
    UpdateLinkAngles(link);
    fromDirection = link->endAngle;
    toDirection = link->startAngle;
  }
  int16_t width = tools->traceWidth > 0 ? tools->traceWidth : 10;
  int16_t layer = CurrentDrawingLayer(gCurrentDesign);
  bool fromTemplate = tools->toolMode == kToolTemplateTrace && state->hasTraceTemplate;
  if (!fromTemplate) {
    PlanConnectionPath(from.point, to.point, fromDirection, toDirection);
    if (gRoutePathCount < 2) {
      gRoutePath[0] = RoutePathEntry{from.point, layer};
      gRoutePath[1] = RoutePathEntry{to.point, layer};
      gRoutePathCount = 2;
    }
  }
  bool made = !link;
  if (made) {
    LinkRecord* fresh = InitLinkRecord(net->links);
    if (!fresh) return false;
    current = int32_t(fresh->ownIndex);
    fresh->reference = TakeLinkNumber();
    if (fresh->reference == 0) BitSet(fresh->flags, kLinkUnnumberedBit);
    fresh->startPoint = from.point;
    fresh->start = TrackEnd{width, layer, 0};
    if (fromTemplate) {
      const LinkRecord& tmpl = state->traceTemplate;
      if (int32_t n = LinkCornerCount(&tmpl); n > 0) {
        Handle copy = HandToHand(tmpl.corners);
        if (copy) {
          fresh->corners = copy;
          fresh->cornerCount = int16_t(n);
        }
      }
      fresh->start = tmpl.start;
      fresh->end = tmpl.end;
    }
    NoteNetChange();
  } else {
    SetLinkCorners(link, kAppendCorner, link->endPoint, true);
  }
  link = L(net, current);
  link->endPoint = to.point;
  link->end = TrackEnd{width, layer, 0};
  if (!fromTemplate) {
    for (int32_t k = 1; k + 1 < gRoutePathCount; ++k) {
      if (!SetLinkCorners(link, kAppendCorner, gRoutePath[k].point, false)) break;
      TrackCorner* c = LinkCorners(link);
      TrackCorner& added = c[LinkCornerCount(link) - 1];
      added.track = TrackEnd{width, gRoutePath[k].layer, 0};
      link->end.layer = gRoutePath[k].layer;
    }
  }
  if (made) {
    link->startTie = uint32_t(ta);
    if (TieRecord* t = GetNetTie(ta, net)) t->connectionCount = int16_t(t->connectionCount + 1);
  }
  if (TieRecord* t = GetNetTie(tb, net)) {
    link->endTie = uint32_t(tb);
    t->connectionCount = int16_t(t->connectionCount + 1);
  }
  NoteNetChange();
  ComputeLinkBounds(link);
  SetCurrentNetLink(a, current);
  ComputeNetBoundsOf(net);
  ComputeNetLayers(net);
  return true;
}
