/*
 * Finds which pins of a net its links leave unjoined and lays the shortest straight links that
 * join them, as rat lines. A RatContext carries the work: it is initialised, filled with the net's
 * pin ties, grouped by copper, given the chosen lines, and lastly those lines become links. Chosen
 * lines follow any connections already listed, and chosenFrom marks where they start. The pin
 * lookup index is one static table shared by all contexts, so only one context can be filled at a
 * time. Rebuilding a net deletes its old rat lines before grouping, since grouping counts every
 * link as copper.
 */
#include "board/database/connectivity/RatLines.h"

#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "platform/core/Memory.h"
#include "platform/ui/Events.h"

namespace {

constexpr const char* kListMemoryMessage =
    "Unable to complete reconnection procedure because of temporary memory allocation error.";

// Length as horizontal plus vertical distance: from (10, 20) to (13, 16) it is 3 + 4 = 7.
int32_t Manhattan(Point a, Point b) {
  return std::abs(int32_t(a.h) - int32_t(b.h)) + std::abs(int32_t(a.v) - int32_t(b.v));
}

// Makes room for `wanted` entries of `size` bytes in a list block, growing it
// to at least twice its capacity so that appending stays cheap.
bool ReserveEntries(Handle list, int32_t* capacity, int32_t wanted, int32_t size) {
  // With capacity 2 and 3 wanted, the block grows to 4 entries. Growth can move the block, so
  // pointers from RatPins or RatConnections must be fetched again afterwards. On failure the
  // capacity and the entries stay as they were.
  if (wanted <= *capacity) return true;
  int64_t grown = std::max<int64_t>(wanted, int64_t(*capacity) * 2);
  // Doubling is given up for the exact size when its byte count would not fit a signed 32-bit
  // size; if even the exact size does not fit, the call fails.
  if (grown * size > std::numeric_limits<int32_t>::max()) grown = wanted;
  if (int64_t(wanted) * size > std::numeric_limits<int32_t>::max()) return false;
  if (SetHandleSize(list, Size(grown * size)) != noErr) {
    // A refused doubling is tried once more with just the wanted size, unless that was what was
    // asked for.
    if (grown == wanted || SetHandleSize(list, Size(int64_t(wanted) * size)) != noErr) return false;
    grown = wanted;
  }
  *capacity = int32_t(grown);
  return true;
}

// The count rises only after room is certain, and the list pointer is taken after the growth,
// never before it.
bool AppendConnection(RatContext* c, const RatConnection& entry) {
  if (!ReserveEntries(c->connections, &c->connectionCapacity, c->connectionCount + 1, int32_t(sizeof(RatConnection))))
    return false;
  RatConnections(c)[c->connectionCount++] = entry;
  return true;
}

// The key of a listed pin: its point, element and object.
uint64_t PinKey(Point point, int32_t element, Handle object) {
  // The point fills the top 32 bits, cast through uint16_t so that a negative coordinate cannot
  // spill into its neighbour. Element and object are mixed in by exclusive or, so different pins
  // can share a key and a match must be confirmed field by field.
  uint64_t key = (uint64_t(uint16_t(point.v)) << 48) | (uint64_t(uint16_t(point.h)) << 32);
  return key ^ (uint64_t(uint32_t(element)) << 20) ^ uint64_t(object);
}

// Pins by key, for the duplicate test and the group lookups of one net.
std::unordered_multimap<uint64_t, int32_t>& PinIndex() {
  // The values are positions in the context's pin list. They mean nothing once that list is
  // emptied, which is why initialising, clearing and disposing of a context each clear the index.
  static std::unordered_multimap<uint64_t, int32_t> index;
  return index;
}

// Gives the position in the pin list, or -1. Each candidate with the same key is compared in full.
int32_t FindListedPin(const RatContext* c, Point point, int32_t element, Handle object) {
  auto range = PinIndex().equal_range(PinKey(point, element, object));
  const RatPin* pins = RatPins(c);
  for (auto it = range.first; it != range.second; ++it) {
    const RatPin& p = pins[it->second];
    if (p.point.h == point.h && p.point.v == point.v && p.element == element && p.object == object) return it->second;
  }
  return -1;
}

// Union of tie groups: each group points towards the smaller number it was
// joined to, so a group's root is the smallest link index of its copper.
int32_t Root(std::unordered_map<int32_t, int32_t>& parent, int32_t g) {
  // A number that has no entry, or points to itself, is its own root. The second loop then points
  // every group passed on the way straight at the root: with 7 to 4 and 4 to 2, Root(7) gives 2
  // and leaves 7 pointing to 2.
  int32_t r = g;
  for (auto it = parent.find(r); it != parent.end() && it->second != r; it = parent.find(r)) r = it->second;
  while (g != r) {
    int32_t next = parent[g];
    parent[g] = r;
    g = next;
  }
  return r;
}

NetRecord* ContextNet(const RatContext* c) { return GetNet(c->netStore, c->netIndex); }

// Lists every pin tie of the net; false when the list cannot grow.
bool ListNetPins(RatContext* c, NetRecord* net) {
  // Also sets the group label of every tie to 0. The pin ties are gathered first and listed only
  // when the walk over the store has ended.
  int32_t index = 0;
  void* p = nullptr;
  std::vector<int32_t> pinTies;
  while (NextUsedElement(net->ties, &index, &p)) {
    auto* tie = static_cast<TieRecord*>(p);
    SetTieGroupLabel(tie, 0);
    if (tie->kind == kTiePin) pinTies.push_back(index);
  }
  for (int32_t t : pinTies) {
    const TieRecord* tie = GetNetTie(t, net);
    const int32_t before = c->pinCount;
    if (!AddPinToList(tie->point, int32_t(tie->element), Handle(tie->object), c)) return false;
    // AddPinToList succeeds without adding anything for a pin already listed, so the tie is noted
    // only when the count rose. Of two ties with the same point, element and object, the first
    // keeps its place.
    if (c->pinCount > before) RatPins(c)[before].tie = t;
  }
  return true;
}

void MarkCurrentDesignChanged() {
  if (gCurrentDesign) BitSet(gCurrentDesign->designFlags, 0);
}

}  // namespace

namespace database_hook_defaults {
// The rat line width that LayRatLine falls back on when no width hook is set.
int16_t FactoryRatLineWidth() { return 10; }
}  // namespace database_hook_defaults

RatPin* RatPins(const RatContext* context) {
  return context && context->pins ? HandleAs<RatPin>(context->pins) : nullptr;
}
RatConnection* RatConnections(const RatContext* context) {
  return context && context->connections ? HandleAs<RatConnection>(context->connections) : nullptr;
}

// Overwrites the context without freeing lists it may hold, so a used one must go through
// DisposeRatContext first. On failure nothing stays allocated.
bool InitRatContext(RatContext* c, ElementArray netStore, int32_t netIndex, int16_t ratsLayer) {
  *c = RatContext{};
  c->netStore = netStore;
  c->netIndex = netIndex;
  c->ratsLayer = ratsLayer;
  c->pins = NewHandle(Size(2 * sizeof(RatPin)));
  c->connections = NewHandle(Size(2 * sizeof(RatConnection)));
  if (!c->pins || !c->connections) {
    DisposeRatContext(c);
    return false;
  }
  c->pinCapacity = c->connectionCapacity = 2;
  PinIndex().clear();
  return true;
}

// The handles are set to 0, so a second call finds nothing to free.
void DisposeRatContext(RatContext* c) {
  if (c->pins) DisposeHandle(c->pins);
  if (c->connections) DisposeHandle(c->connections);
  c->pins = c->connections = 0;
  c->pinCount = c->pinCapacity = c->connectionCount = c->connectionCapacity = 0;
  PinIndex().clear();
}

// Empties the lists for another net but keeps their blocks and capacities, so a run over many nets
// reuses the room already gained.
void ClearRatContext(RatContext* c, int32_t netIndex) {
  c->netIndex = netIndex;
  c->pinCount = c->connectionCount = c->chosenFrom = 0;
  c->joinedByTraces = 0;
  PinIndex().clear();
}

// True means the pin is in the list, whether added now or earlier; false means only that the list
// could not grow. A new pin starts with group 0 and no tie.
bool AddPinToList(Point point, int32_t element, Handle object, RatContext* c) {
  if (FindListedPin(c, point, element, object) >= 0) return true;
  if (!ReserveEntries(c->pins, &c->pinCapacity, c->pinCount + 1, int32_t(sizeof(RatPin)))) return false;
  RatPins(c)[c->pinCount] = RatPin{point, element, object, 0, 0};
  PinIndex().emplace(PinKey(point, element, object), c->pinCount);
  ++c->pinCount;
  return true;
}

// No link counts as success. An end that is not on a pin tie keeps element and object 0, and only
// its point describes it.
bool AddConnectionToList(const LinkRecord* link, RatContext* c) {
  if (!link) return true;
  RatConnection entry{link->startPoint, link->endPoint, Manhattan(link->startPoint, link->endPoint), 0, 0, 0, 0};
  NetRecord* net = ContextNet(c);
  if (const TieRecord* a = GetNetTie(int32_t(link->startTie), net); a && a->kind == kTiePin) {
    entry.fromElement = int32_t(a->element);
    entry.fromObject = Handle(a->object);
  }
  if (const TieRecord* b = GetNetTie(int32_t(link->endTie), net); b && b->kind == kTiePin) {
    entry.toElement = int32_t(b->element);
    entry.toObject = Handle(b->object);
  }
  return AppendConnection(c, entry);
}

bool SetPinGroup(Point point, int32_t element, Handle object, int32_t group, RatContext* c) {
  int32_t k = FindListedPin(c, point, element, object);
  if (k < 0) return false;
  RatPins(c)[k].group = group;
  return true;
}

// With all set, oldGroup is ignored and every pin takes the new group.
void SetPinGroups(int32_t oldGroup, int32_t newGroup, bool all, RatContext* c) {
  RatPin* pins = RatPins(c);
  for (int32_t k = 0; k < c->pinCount; ++k)
    if (all || pins[k].group == oldGroup) pins[k].group = newGroup;
}

// Needs the net's pins listed beforehand. Returns how many pins are already joined to an earlier
// listed pin: groups 3, 3, 3 and 5 give 2. The tie labels are scratch values here and are left
// numbered 1, 2, 3 in slot order.
int32_t GroupPinsByTraces(RatContext* c) {
  NetRecord* net = ContextNet(c);
  if (!net) return 0;
  // Label 0 must mean that no link has touched the tie yet, so old labels are wiped first.
  NumberNetTies(net, 0, 0, 0);
  // Each link's ties take the link's index as their group; a tie already in
  // another group joins the two, the larger number giving way to the smaller.
  std::unordered_map<int32_t, int32_t> parent;
  int32_t index = 0;
  void* p = nullptr;
  while (net->links && NextUsedElement(net->links, &index, &p)) {
    auto* link = static_cast<LinkRecord*>(p);
    parent.emplace(index, index);
    for (uint32_t end : {link->startTie, link->endTie}) {
      TieRecord* tie = GetNetTie(int32_t(end), net);
      if (!tie) continue;
      const int32_t current = TieGroupLabel(tie);
      if (current == 0) {
        SetTieGroupLabel(tie, index);
        continue;
      }
      // If link 3 joins ties A and B and link 5 joins B and C, B already has label 3 when link 5
      // is reached, so group 5 is pointed at 3 and C ends up in group 3.
      const int32_t a = Root(parent, current), b = Root(parent, index);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  // Labels given early may since have been merged into a smaller group, so each is resolved to its
  // root only after all links are seen.
  index = 0;
  while (NextUsedElement(net->ties, &index, &p)) {
    auto* tie = static_cast<TieRecord*>(p);
    const int32_t group = TieGroupLabel(tie) ? Root(parent, TieGroupLabel(tie)) : 0;
    SetTieGroupLabel(tie, group);
    if (tie->kind != kTiePin || group == 0) continue;
    if (!SetPinGroup(tie->point, int32_t(tie->element), Handle(tie->object), group, c))
      ReportOrLogMessageC("Unable to find Pt in Array.");
  }
  // Pins with no copper (group 0) join nothing, so they are never counted.
  std::unordered_map<int32_t, int32_t> seen;
  int32_t joined = 0;
  const RatPin* pins = RatPins(c);
  for (int32_t k = 0; k < c->pinCount; ++k) {
    if (pins[k].group == 0) continue;
    if (!seen.emplace(pins[k].group, k).second) ++joined;
  }
  NumberNetTies(net, 0, 0, 1);
  c->joinedByTraces = joined;
  return joined;
}

// Returns whether group 1 is in use, and gives a number above every group: groups 0, 1 and 4
// return true with 5.
bool FindFreeGroupNumber(const RatContext* c, int32_t* number) {
  int32_t largest = 0;
  bool one = false;
  const RatPin* pins = RatPins(c);
  for (int32_t k = 0; k < c->pinCount; ++k) {
    largest = std::max(largest, pins[k].group);
    if (pins[k].group == 1) one = true;
  }
  if (number) *number = largest + 1;
  return one;
}

// False when there are fewer than two pins, when the links already join them all, or when the list
// cannot grow; true when at least one line was chosen. It only lists the lines, and
// InstallRatLines makes the links.
bool ComputeRatLines(RatContext* c) {
  c->chosenFrom = c->connectionCount;
  const int32_t count = c->pinCount;
  if (count < 2) return false;
  SetPinGroups(0, 0, true, c);
  const int32_t joined = GroupPinsByTraces(c);
  // The first pin's copper is the tree, group 1.
  RatPin* pins = RatPins(c);
  // Groups are link indexes, so 1 may belong to other copper and must be moved away first, or the
  // two would merge. Groups 4, 1, 4 become 4, 5, 4 and then 1, 5, 1.
  if (pins[0].group != 1) {
    int32_t free = 0;
    if (FindFreeGroupNumber(c, &free)) SetPinGroups(1, free, false, c);
    pins = RatPins(c);
    if (pins[0].group == 0)
      pins[0].group = 1;
    else
      SetPinGroups(pins[0].group, 1, false, c);
  }
  // One line fewer than there are separate pieces, a pin without copper being a piece of its own.
  // Five pins with 2 already joined form 3 pieces and need 2 lines.
  int32_t needed = count - 1 - joined;
  if (needed <= 0) return false;

  // Grow the tree one line at a time by the shortest line from a pin in the
  // tree to a pin outside it, the earliest tree pin and then the earliest
  // outside pin winning among equals. Each outside pin keeps its nearest tree
  // pin, so a net of P pins costs P * P steps, not P * P per line.
  pins = RatPins(c);
  std::vector<int32_t> bestLength(size_t(count), std::numeric_limits<int32_t>::max());
  std::vector<int32_t> bestFrom(size_t(count), -1);
  std::vector<uint8_t> inTree(size_t(count), 0);
  std::unordered_map<int32_t, std::vector<int32_t>> members;  // outside groups
  for (int32_t k = 0; k < count; ++k)
    if (pins[k].group != 0 && pins[k].group != 1) members[pins[k].group].push_back(k);
  // Brings a pin into the tree and offers it to each outside pin as the nearer end. At equal
  // length the lower pin position wins, whatever order the pins enter in.
  auto enter = [&](int32_t k) {
    inTree[size_t(k)] = 1;
    for (int32_t j = 0; j < count; ++j) {
      if (inTree[size_t(j)]) continue;
      const int32_t d = Manhattan(pins[k].point, pins[j].point);
      if (d < bestLength[size_t(j)] || (d == bestLength[size_t(j)] && k < bestFrom[size_t(j)])) {
        bestLength[size_t(j)] = d;
        bestFrom[size_t(j)] = k;
      }
    }
  };
  for (int32_t k = 0; k < count; ++k)
    if (pins[k].group == 1) enter(k);
  // Room for all lines is taken at once, so the loop below can append without a further check.
  if (!ReserveEntries(c->connections, &c->connectionCapacity, c->connectionCount + needed,
                      int32_t(sizeof(RatConnection))))
    return false;
  while (needed > 0) {
    if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
    int32_t to = -1;
    // For pins at (0, 0), (10, 0) and (0, 10) both first lines have length 10 from pin 0. The
    // strict comparisons keep the earlier, pin 1; pin 2 then still hangs on pin 0, as pin 1 is 20
    // away.
    for (int32_t j = 0; j < count; ++j) {
      if (inTree[size_t(j)] || bestFrom[size_t(j)] < 0) continue;
      if (to < 0 || bestLength[size_t(j)] < bestLength[size_t(to)] ||
          (bestLength[size_t(j)] == bestLength[size_t(to)] && bestFrom[size_t(j)] < bestFrom[size_t(to)]))
        to = j;
    }
    if (to < 0) break;
    const int32_t from = bestFrom[size_t(to)];
    pins = RatPins(c);
    RatConnection line{pins[from].point,  pins[to].point,   bestLength[size_t(to)], pins[from].element,
                       pins[from].object, pins[to].element, pins[to].object};
    RatConnections(c)[c->connectionCount++] = line;
    const int32_t group = pins[to].group;
    if (group == 0) {
      pins[to].group = 1;
      enter(to);
    } else {
      // One line brings in the whole piece of copper, so each of its pins enters the tree and can
      // be the start of a later line.
      for (int32_t k : members[group]) {
        pins[k].group = 1;
        enter(k);
      }
      members.erase(group);
    }
    --needed;
  }
  return c->connectionCount > c->chosenFrom;
}

// Lays the lines from chosenFrom on; entries before it describe links the net already had. The net
// becomes the current one, and the current link ends as the last line laid.
void InstallRatLines(RatContext* c) {
  DesignRecord* design = gCurrentDesign;
  if (design) {
    NetState(design)->currentNet = c->netIndex;
    NetState(design)->currentLink = 0;
  }
  // Grid snapping is off while the lines are laid and the bounds computed, and gets its former
  // value back at the end. An early return added in between would leave it off.
  const uint8_t snap = design ? design->snapToGridFlag : 0;
  if (design) design->snapToGridFlag = 0;
  // The pin list remembers each pin's tie, so the ends are found without a
  // search of the net while it grows.
  std::unordered_map<uint64_t, int32_t> tieOfPin;
  for (int32_t k = 0; k < c->pinCount; ++k) {
    const RatPin& p = RatPins(c)[k];
    if (p.tie) tieOfPin.emplace(PinKey(p.point, p.element, p.object), p.tie);
  }
  // Tries the remembered tie first, checking every field because keys can coincide, then the pin
  // tie with that point, element and object, and last a tie of whatever kind or layer at the
  // point. 0 means no end was found.
  auto endTie = [&](Point point, int32_t element, Handle object) -> int32_t {
    NetRecord* net = ContextNet(c);
    auto it = tieOfPin.find(PinKey(point, element, object));
    if (it != tieOfPin.end()) {
      const TieRecord* t = GetNetTie(it->second, net);
      if (t && t->kind == kTiePin && t->object == object && t->element == uint32_t(element) && t->point.h == point.h &&
          t->point.v == point.v)
        return it->second;
    }
    if (int32_t t = FindPinTie(point, element, object, net)) return t;
    return FindTieAtPoint(point, 0, true, 0, true, net);
  };
  for (int32_t k = c->chosenFrom; k < c->connectionCount; ++k) {
    const RatConnection line = RatConnections(c)[k];
    const int32_t a = endTie(line.from, line.fromElement, line.fromObject);
    const int32_t b = endTie(line.to, line.toElement, line.toObject);
    // A line without both ends is reported and skipped, and the others are still laid.
    if (!a || !b) {
      std::string message = "Unable  to install Rat-line between " + std::to_string(line.from.h) + "H " +
                            std::to_string(line.from.v) + "V  and " + std::to_string(line.to.h) + "H " +
                            std::to_string(line.to.v) + "V";
      ReportOrLogMessageC(message.c_str());
      continue;
    }
    // The two ends lie in different groups of copper, and each line joins a
    // group to the tree only once, so no link joins them yet.
    const int32_t link = LayRatLine(c->netStore, c->netIndex, a, b, c->ratsLayer);
    if (link && design) NetState(design)->currentLink = link;
  }
  // Net bounds, connection counts and layer sets are brought up to date once, after all lines,
  // instead of after each.
  ComputeNetBounds(c->netStore, c->netIndex);
  ComputeNetLayers(ContextNet(c));
  if (design) design->snapToGridFlag = snap;
}

// The caller must know that no link joins the two ties, since AddNewLink does not look for one.
// Returns the new link's index, or 0.
int32_t LayRatLine(ElementArray netStore, int32_t netIndex, int32_t tieA, int32_t tieB, int16_t ratsLayer) {
  const int16_t width = gDatabaseHooks.connectivity.ratLineWidth ? gDatabaseHooks.connectivity.ratLineWidth()
                                                                 : database_hook_defaults::FactoryRatLineWidth();
  const int32_t link = AddNewLink(netStore, netIndex, tieA, tieB, width, ratsLayer);
  if (!link) return 0;
  LinkRecord* made = GetNetLink(link, GetNet(netStore, netIndex));
  // This mark is how ReconnectRatLines later tells rat lines from traces when it picks the links
  // to delete.
  SetLinkWorkMark(made, true);
  ComputeLinkBounds(made);
  return link;
}

// Works on its own arrays and leaves the tie labels and the net untouched. Rat lines count as
// joining, like other links.
bool NetPinsApart(const NetRecord* net) {
  if (!net || !net->ties) return false;
  // The ties by the groups the links make (a root is the smallest member).
  int32_t most = 0;
  // The highest used tie index sizes the array, so that a tie index can serve directly as its
  // position.
  for (int32_t t = 0; NextUsedElement(net->ties, &t, nullptr);) most = t;
  std::vector<int32_t> parent(size_t(most) + 1);
  std::iota(parent.begin(), parent.end(), 0);
  // Each step also shortens the path by pointing a tie at its grandparent.
  auto root = [&](int32_t x) {
    while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
    return x;
  };
  int32_t l = 0;
  void* p = nullptr;
  while (net->links && NextUsedElement(net->links, &l, &p)) {
    const auto* link = static_cast<const LinkRecord*>(p);
    const int32_t a = int32_t(link->startTie), b = int32_t(link->endTie);
    // A link with a detached end (tie 0) joins nothing.
    if (a <= 0 || b <= 0 || a > most || b > most) continue;
    const int32_t ra = root(a), rb = root(b);
    // Links 2-5 and 5-7 set the parent of 5 to 2 and then that of 7 to 2, so all three ties have
    // root 2.
    parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
  }
  // The pins of parts: apart when they lie in more than one group.
  int32_t first = 0, t = 0;
  while (NextUsedElement(net->ties, &t, &p)) {
    const auto* tie = static_cast<const TieRecord*>(p);
    if (tie->kind != kTiePin || !tie->object) continue;
    // Roots are at least 1, so 0 can stand for no pin seen yet.
    if (!first)
      first = root(t);
    else if (root(t) != first)
      return true;
  }
  return false;
}

// Adds lines to a net whose pins are apart and keeps its present links, rat lines included, where
// ReconnectRatLines replaces the rat lines. True means lines were chosen and handed to
// InstallRatLines.
bool JoinNetPinsApart(ElementArray netStore, int32_t netIndex, int16_t ratsLayer) {
  NetRecord* net = GetNet(netStore, netIndex);
  if (!NetPinsApart(net)) return false;
  RatContext c;
  if (!InitRatContext(&c, netStore, netIndex, ratsLayer)) return false;
  bool laid = false;
  if (!ListNetPins(&c, net)) {
    ShowErrorAlertC(kListMemoryMessage);
  } else if (ComputeRatLines(&c)) {
    InstallRatLines(&c);
    laid = true;
  }
  DisposeRatContext(&c);
  if (gCurrentDesign) NetState(gCurrentDesign)->currentLink = 0;
  if (laid) MarkCurrentDesignChanged();
  ResetReportOrLogBatch();
  return laid;
}

// A netIndex below 1 means every net of the store. Each net's rat lines are removed and chosen
// anew from its remaining links.
void ReconnectRatLines(ElementArray netStore, int32_t netIndex, int16_t ratsLayer) {
  if (!netStore) return;
  RatContext c;
  if (!InitRatContext(&c, netStore, netIndex, ratsLayer)) return;
  // From here on the loop is left by break, not return, so that the store is unlocked and the
  // context freed below.
  LockElementArray(netStore);
  std::vector<int32_t> nets;
  if (netIndex >= 1) {
    if (GetNet(netStore, netIndex)) nets.push_back(netIndex);
  } else {
    int32_t index = 0;
    while (NextUsedElement(netStore, &index, nullptr)) nets.push_back(index);
  }
  int32_t done = 0;
  for (int32_t n : nets) {
    SpinBoardBusyCursor();
    NetRecord* net = GetNet(netStore, n);
    if (!net || !net->ties) continue;
    ClearRatContext(&c, n);
    if (!ListNetPins(&c, net)) {
      ShowErrorAlertC(kListMemoryMessage);
      break;
    }
    // Rat lines are only noted during the walk and deleted after it, so the link store does not
    // change while it is being stepped through.
    std::vector<int32_t> ratLines;
    int32_t index = 0;
    void* p = nullptr;
    bool listed = true;
    while (net->links && NextUsedElement(net->links, &index, &p)) {
      auto* link = static_cast<LinkRecord*>(p);
      listed = listed && AddConnectionToList(link, &c);
      if (LinkWorkMarked(link)) ratLines.push_back(index);
    }
    // Leaves before any link of this net is deleted, so it keeps its rat lines when the list
    // cannot grow.
    if (!listed) {
      ShowErrorAlertC(kListMemoryMessage);
      break;
    }
    // This must come before ComputeRatLines, which would otherwise take the old rat lines for
    // traces and find the pins joined.
    for (int32_t l : ratLines) DeleteLink(GetNet(netStore, n), l, 0);
    // A net of P pins needs at most P - 1 new lines, on top of the connections listed above.
    const bool room = ReserveEntries(c.connections, &c.connectionCapacity,
                                     c.connectionCount + std::max(c.pinCount - 1, 0), int32_t(sizeof(RatConnection)));
    if (room && ComputeRatLines(&c)) InstallRatLines(&c);
    // Escape is looked at after every third net handled; nets already done keep their new lines.
    if (++done % 3 == 0 && IsEscapeKeyDown()) break;
  }
  UnlockElementArray(netStore);
  DisposeRatContext(&c);
  if (gCurrentDesign) NetState(gCurrentDesign)->currentLink = 0;
  MarkCurrentDesignChanged();
  ResetReportOrLogBatch();
}
