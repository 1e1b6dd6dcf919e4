/*
 * Stores the nets of a design and changes them: a net record holds an array of ties (points, some
 * of them pins of parts) and an array of links, and links, ties and pin elements refer to one
 * another by slot index, 0 meaning none. Creation and deletion keep the ties' connection counts,
 * the number pools, the record counts and the connectivity index (the Note... calls) in step with
 * the arrays, so other code should go through them. Lookups check indexes and handles before
 * giving out a pointer into an array. Layer sets and counts on ties are partly updated as links
 * come, and worked out afresh by ComputeNetLayers.
 */
#include "board/database/connectivity/NetStore.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

// ---- Program-wide values
// ----------------------------------------------------------

int16_t gRatsNestLayer = 20;
uint8_t gClickMessageFlag = 0;
int16_t gZoomScale = 10;
uint8_t gPrinting = 0;
int16_t gStandardPatternIndex = 1;
int16_t gCachedDrawLayer = -1;
int32_t gTrackedLink = 0;
int32_t gEditedLink = 0;
uint8_t gEditedLinkPending = 0;
int32_t gConnectNet = 0;
uint8_t gReconnecting = 0;
Rect gHotRects[2] = {kNoBounds, kNoBounds};
ElementArray gScrapNetStore = 0;
RoutePathEntry gRoutePath[kRoutePathMax];
int16_t gRoutePathCount = 0;

namespace {

// Generated net numbers above this hold no pool bit: a name such as
// "N:2000000000" in a file must not make the pool a quarter of a gigabyte.
constexpr int32_t kMaxNetNumber = 1 << 20;
// Link numbers are 16 bits.
constexpr int32_t kMaxLinkNumber = 32767;

// Makes the pool when the handle is not valid, so a caller about to set a bit has one to set. Bit
// n - 1 stands for the generated number n: "N:1" is bit 0.
Handle DesignNetPool() {
  if (!gCurrentDesign) return 0;
  if (!IsValidHandle(gCurrentDesign->netNumberPool)) gCurrentDesign->netNumberPool = BitArrayNew(128);
  return gCurrentDesign->netNumberPool;
}

// Names are Pascal strings with the length in byte 0, so the length is tested before the first
// character is read.
bool NameIsQuestion(ConstStringPtr name) { return name[0] > 0 && name[1] == '?'; }

// Compares length and bytes exactly, with case counting. A caller that wants "gnd" to match "GND"
// must upper-case first, as FindNetByName does.
bool SameName(ConstStringPtr a, const NetRecord* net) {
  int32_t n = NetNameLength(net);
  return a[0] == n && std::memcmp(a + 1, net->name + 1, size_t(n)) == 0;
}

}  // namespace

// Works on the window of the current port; with no port, or a port that belongs to no window,
// nothing is marked for redrawing.
void InvalidateBoardRect(const Rect& rect) {
  GrafPtr port = GetPort();
  if (!port) return;
  if (WindowRef window = GetWindowFromPort(port)) InvalWindowRect(window, &rect);
}

// The member pointer picks the kind of record, so the same field is lowered in both totals and
// they cannot drift apart here.
void CountRecordsOut(int32_t DesignRecordCounts::*kind, int32_t n) {
  gRecordCounts.*kind -= n;
  gRecordStatistics.*kind -= n;
}

// ---- Store access
// --------------------------------------------------------------------

NetRecord* GetNet(ElementArray netStore, int32_t netIndex) {
  // Slots count from 1, so 0 can mean no net. The pointer leads into the store: after anything
  // that may grow the store, fetch it again by index.
  if (!netStore || netIndex < 1 || IsElementFree(netStore, netIndex)) return nullptr;
  return static_cast<NetRecord*>(ElementPointer(netStore, netIndex));
}

NetRecord* GetDesignNet(int32_t netIndex) {
  return gCurrentDesign ? GetNet(gCurrentDesign->netStore, netIndex) : nullptr;
}

TieRecord* GetNetTie(int32_t tieIndex, const NetRecord* net) {
  if (!net || !net->ties || tieIndex < 1 || IsElementFree(net->ties, tieIndex)) return nullptr;
  return static_cast<TieRecord*>(ElementPointer(net->ties, tieIndex));
}

LinkRecord* GetNetLink(int32_t linkIndex, const NetRecord* net) {
  if (!net || !net->links || linkIndex < 1 || IsElementFree(net->links, linkIndex)) return nullptr;
  return static_cast<LinkRecord*>(ElementPointer(net->links, linkIndex));
}

// The record's own index is believed only when that slot holds this very record. A copy that
// carries index 5 while slot 5 is another record falls through to the walk, and gives 0 if it lies
// outside the store.
int32_t NetIndexOf(ElementArray netStore, const NetRecord* net) {
  if (!netStore || !net) return 0;
  int32_t own = int32_t(net->ownIndex);
  if (own >= 1 && GetNet(netStore, own) == net) return own;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(netStore, &index, &p))
    if (p == net) return index;
  return 0;
}

int32_t NewNetTie(NetRecord* net, Point point) {
  if (!net || !net->ties) return 0;
  TieRecord* tie = InitTieRecord(net->ties);
  if (!tie) return 0;
  // The point is stored before the tie is noted, so the index learns of a tie already at its
  // place.
  tie->point = point;
  NoteTieAdded(net, int32_t(tie->ownIndex));
  return int32_t(tie->ownIndex);
}

// Finds a link in either direction, so the order of the two ties does not matter. With several
// links between them the first in the list is returned.
int32_t FindLinkBetweenTies(const NetRecord* net, int32_t tieA, int32_t tieB) {
  if (!net || tieA == 0 || tieB == 0) return 0;
  // Each tie's links hold every link between the two, in slot order: the
  // shorter list is searched when an index tells their lengths.
  int32_t from = tieA;
  if (tieA > 0 && tieB > 0) {
    // With 200 links at tieA and 3 at tieB the three are searched. A count of 0 or less for tieA
    // leaves b at -1, which keeps the search at tieA.
    const int32_t a = IndexedLinkCount(net, tieA);
    const int32_t b = a > 0 ? IndexedLinkCount(net, tieB) : -1;
    if (b >= 0 && b < a) from = tieB;
  }
  std::vector<int32_t> links;
  LinksAtTie(net, from, &links);
  for (int32_t index : links) {
    const LinkRecord* l = GetNetLink(index, net);
    if ((l->startTie == uint32_t(tieA) && l->endTie == uint32_t(tieB)) ||
        (l->startTie == uint32_t(tieB) && l->endTie == uint32_t(tieA)))
      return index;
  }
  return 0;
}

// ---- Number pools
// ----------------------------------------------------------------------

namespace {

// The pool a LinkNumberRun searches from its lowest possibly free bit: every
// bit below `lowest` is set. Another design made current, or its pool
// replaced, starts the search from the first bit again.
struct LinkNumberHint {
  int32_t depth = 0;
  DesignRecord* design = nullptr;
  Handle pool = 0;
  int32_t lowest = 0;
};
LinkNumberHint gLinkHint;
uint64_t gLinkSlotsStepped = 0;

// The hint counts only inside a run and only for the design and pool it was learnt from; against
// another pool its lowest bit would mean nothing.
bool HintHolds(Handle pool) {
  return gLinkHint.depth > 0 && gLinkHint.design == gCurrentDesign && gLinkHint.pool == pool;
}

}  // namespace

LinkNumberRun::LinkNumberRun() {
  // Runs nest: the outermost one starts an empty hint with depth 1, and inner ones just raise the
  // depth and share what was learnt.
  if (gLinkHint.depth++ == 0) gLinkHint = LinkNumberHint{1, nullptr, 0, 0};
}

LinkNumberRun::~LinkNumberRun() {
  // The end of an inner run leaves the hint in use; the outermost one drops it, so later calls
  // search from bit 0.
  if (--gLinkHint.depth <= 0) gLinkHint = LinkNumberHint{};
}

uint64_t LinkNumberSlotsStepped() { return gLinkSlotsStepped; }

// Returns 0 when there is no design, no pool or no free number up to the limit. AddNewLink still
// makes the link then and marks it unnumbered.
int16_t TakeLinkNumber() {
  if (!gCurrentDesign) return 0;
  Handle& pool = gCurrentDesign->linkNumberPool;
  if (!IsValidHandle(pool)) pool = BitArrayNew(128);
  if (!IsValidHandle(pool)) return 0;
  const bool run = gLinkHint.depth > 0;
  // A hint learnt elsewhere is replaced but keeps its depth, as the runs that opened it have still
  // to close it.
  if (run && !HintHolds(pool)) gLinkHint = LinkNumberHint{gLinkHint.depth, gCurrentDesign, pool, 0};
  const int32_t from = run ? gLinkHint.lowest : 0;
  const int32_t number = BitArrayTakeNumber(pool, kMaxLinkNumber, from);
  if (number < 1) return 0;
  // The number is one above the bit taken. With from = 10 and number = 14, bits 10 to 12 were
  // found set (14 - 1 - 10 = 3 stepped over), bit 13 is taken, and the hint moves on to bit 14.
  gLinkSlotsStepped += uint64_t(number - 1 - from);
  if (run) gLinkHint.lowest = number;
  return int16_t(number);
}

void ReleaseLinkNumber(int32_t number) {
  if (!gCurrentDesign || number < 1) return;
  Handle pool = gCurrentDesign->linkNumberPool;
  if (!IsValidHandle(pool) || number / 8 >= GetHandleSize(pool)) return;
  BitArrayClear(pool, number - 1);
  // A number given back below the hint pulls it down, or the run would pass over a free bit: with
  // lowest at 20, releasing number 7 makes it 6.
  if (HintHolds(pool)) gLinkHint.lowest = std::min(gLinkHint.lowest, number - 1);
}

// ---- Adding and deleting
// --------------------------------------------------------------

int32_t AddLink(ElementArray netStore, int32_t netIndex, uint8_t* existed, int32_t tieA, int32_t tieB, int16_t width,
                int16_t layer) {
  // A link from a tie to itself is refused, as is one with a missing end.
  if (tieA == 0 || tieB == 0 || tieA == tieB || netIndex < 1) return 0;
  NetRecord* net = GetNet(netStore, netIndex);
  if (!net || !net->links) return 0;
  if (int32_t found = FindLinkBetweenTies(net, tieA, tieB)) {
    // Written only when a link was found, and not cleared otherwise: the caller sets it to 0
    // before the call. The link found keeps its own width and layer, whatever was asked for.
    if (existed) *existed = 1;
    return found;
  }
  return AddNewLink(netStore, netIndex, tieA, tieB, width, layer);
}

// Adds the link without looking for one between the same ties, which AddLink does first. A caller
// that comes here directly can lay a second link beside the first.
int32_t AddNewLink(ElementArray netStore, int32_t netIndex, int32_t tieA, int32_t tieB, int16_t width, int16_t layer) {
  if (tieA == 0 || tieB == 0 || tieA == tieB || netIndex < 1) return 0;
  NetRecord* net = GetNet(netStore, netIndex);
  if (!net || !net->links) return 0;
  const TieRecord* a = GetNetTie(tieA, net);
  const TieRecord* b = GetNetTie(tieB, net);
  if (!a || !b) return 0;
  Point from = a->point, to = b->point;
  // The net store keeps still; the link store is not locked, as it may have
  // to grow (records are fetched again by index after the creation).
  LockElementArray(netStore);
  int16_t number = TakeLinkNumber();
  LinkRecord* link = InitLinkRecord(net->links);
  if (!link) {
    // The number was taken before the record existed, so it goes back when the record cannot be
    // made; otherwise its bit would stay set with no link to release it.
    ReleaseLinkNumber(number);
    UnlockElementArray(netStore);
    return 0;
  }
  int32_t index = int32_t(link->ownIndex);
  link->reference = number;
  link->flags[0] = link->flags[1] = 0;
  // A link past the 16-bit numbers holds none and never gives one back.
  if (number == 0) BitSet(link->flags, kLinkUnnumberedBit);
  link->cornerCount = 0;
  link->corners = 0;
  link->startTie = uint32_t(tieA);
  link->endTie = uint32_t(tieB);
  link->start = TrackEnd{width, layer, 0};
  link->end = TrackEnd{width, layer, 0};
  // The link starts as a straight run between the two points, with no corners, so the angles can
  // be worked out at once from the ends.
  link->startPoint = from;
  link->endPoint = to;
  UpdateLinkAngles(link);
  uint32_t bit = LayerBit(layer);
  // The ties are brought up to date by adding this one link, without a walk over their others. The
  // several-layers bit is not touched here; UpdateTieConnections decides it.
  for (int32_t t : {tieA, tieB}) {
    TieRecord* tie = GetNetTie(t, net);
    tie->connectionCount = int16_t(tie->connectionCount + 1);
    StoreLayerSet(tie->linkLayers, LoadLayerSet(tie->linkLayers) | bit);
  }
  UnlockElementArray(netStore);
  // Noted last, when the record names both its ties.
  NoteLinkAdded(net, index);
  return index;
}

// Undoes what AddNewLink did, reading everything it needs from the record before the slot is freed
// at the end. The layer sets stored on the two ties are not narrowed; UpdateTieConnections or
// TieLinkLayers works them out again.
void DeleteLink(NetRecord* net, int32_t linkIndex, int16_t) {
  LinkRecord* link = GetNetLink(linkIndex, net);
  if (!link) return;
  if (link->corners) DisposeHandle(link->corners);
  link->corners = 0;
  link->cornerCount = 0;
  if (gCurrentDesign) {
    DesignNetState* state = NetState(gCurrentDesign);
    // Link indexes are counted per net, so index 12 may be current in another net. The selection
    // is dropped only when the current net is this very record.
    if (state->currentLink == linkIndex && state->currentNet >= 1 && GetDesignNet(state->currentNet) == net)
      state->currentLink = 0;
  }
  InvalidateBoardRect(link->bounds);
  for (uint32_t t : {link->startTie, link->endTie}) {
    // An end that was cut loose holds tie 0, for which GetNetTie gives null; such an end has no
    // count to lower.
    if (TieRecord* tie = GetNetTie(int32_t(t), net)) tie->connectionCount = int16_t(tie->connectionCount - 1);
  }
  // An unnumbered link holds no bit in the pool, so there is nothing to give back.
  if (!BitTst(link->flags, kLinkUnnumberedBit)) ReleaseLinkNumber(link->reference);
  CountRecordsOut(&DesignRecordCounts::links);
  NoteLinkFreed(net, linkIndex);
  DeleteElement(net->links, linkIndex);
}

// Hands the link ends at one tie to another, or sets them free when toTie is 0. End points and the
// connection counts of both ties stay as they were; a caller that needs them changed does so
// itself.
void RetargetLinkEnds(NetRecord* net, int32_t fromTie, int32_t toTie) {
  if (!net || !net->links || fromTie < 1) return;
  std::vector<int32_t> links;
  // The links are collected before the first end changes, since the changes alter which links lie
  // at the tie.
  LinksAtTie(net, fromTie, &links);
  for (int32_t index : links) {
    LinkRecord* l = GetNetLink(index, net);
    // The old ends are kept because the index must be told where the link was filed before. A link
    // with both ends on fromTie has both moved.
    const uint32_t start = l->startTie, end = l->endTie;
    if (l->startTie == uint32_t(fromTie)) l->startTie = uint32_t(toTie);
    if (l->endTie == uint32_t(fromTie)) l->endTie = uint32_t(toTie);
    NoteLinkEndsMoved(net, index, start, end);
  }
}

void DeleteTieAndLinks(NetRecord* net, int32_t tieIndex, bool deleteLinks, bool unlinkPin) {
  TieRecord* tie = GetNetTie(tieIndex, net);
  if (!tie) return;
  if (deleteLinks) {
    std::vector<int32_t> links;
    // The list is a copy of the indexes, so deleting links while going through it does not disturb
    // the loop.
    LinksAtTie(net, tieIndex, &links);
    for (int32_t index : links) DeleteLink(net, index, 0);
  } else {
    // The links stay, with their ends free at the points where the tie lay.
    RetargetLinkEnds(net, tieIndex, 0);
  }
  tie = GetNetTie(tieIndex, net);
  if (unlinkPin && tie->object) {
    // Only references to this very tie are cleared: an element that has
    // moved on (to the copy of a split net, say) keeps its new ones. A tie
    // that names an element without being its pin (a damaged one) is
    // unlinked too: the element must not keep naming a freed slot.
    DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
    // A net without an index of its own cannot be compared with e->net, so there the tie index
    // alone decides.
    if (e && e->tie == tieIndex && (e->net == int32_t(net->ownIndex) || net->ownIndex == 0)) {
      e->net = 0;
      e->tie = 0;
    }
  }
  CountRecordsOut(&DesignRecordCounts::ties);
  NoteTieFreed(net, tieIndex);
  DeleteElement(net->ties, tieIndex);
}

// Deletes the net with its links and ties and sets the caller's pointer to null. Other pointers to
// the record or into its arrays are stale afterwards.
void DeleteNet(ElementArray netStore, NetRecord** netRef, bool inScrap) {
  if (!netRef || !*netRef) return;
  NetRecord* net = *netRef;
  // Kept because net->ties is zeroed below, while NoteNetFreed needs the array's value at the end
  // to know which net went.
  const ElementArray ties = net->ties;
  int32_t netIndex = NetIndexOf(netStore, net);
  // The pool belongs to the current design. Deleting a scrap net named "N:7" must not free the
  // number 7 that a net of the design may still hold.
  if (!inScrap) ReleaseNetNumber(net);
  if (net->links) {
    int32_t index = 0;
    while (NextUsedElement(net->links, &index, nullptr)) DeleteLink(net, index, 0);
    // DeleteLink has counted out each link it removed, so this takes off only what the array still
    // holds.
    CountRecordsOut(&DesignRecordCounts::links, CountElements(net->links));
    DisposeElementArray(net->links);
    net->links = 0;
  }
  if (net->ties) {
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(net->ties, &index, &p)) {
      const auto* tie = static_cast<const TieRecord*>(p);
      if (tie->kind != kTiePin) continue;
      // Only an element that still names this net is cut loose: one that has
      // moved on to another net keeps that net's references.
      DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
      if (e && (netIndex == 0 || e->net == netIndex)) {
        e->net = 0;
        e->tie = 0;
      }
    }
    CountRecordsOut(&DesignRecordCounts::ties, CountElements(net->ties));
    DisposeElementArray(net->ties);
    net->ties = 0;
  }
  // Index 0 means the record was not found in the store, so there is no slot to free.
  if (netIndex > 0) DeleteElement(netStore, netIndex);
  CountRecordsOut(&DesignRecordCounts::nets);
  *netRef = nullptr;
  NoteNetFreed(ties);
}

// Frees memory only, from the inside out: corners, link and tie arrays, then the store. Record
// counts, number pools, the index and the pins' references are not touched, unlike in DeleteNet.
void DisposeNetStore(ElementArray netStore) {
  if (!netStore) return;
  int32_t index = -1;
  void* record = nullptr;
  while (NextUsedElement(netStore, &index, &record)) {
    auto* net = static_cast<NetRecord*>(record);
    if (net->links) {
      int32_t l = -1;
      void* lp = nullptr;
      while (NextUsedElement(net->links, &l, &lp)) {
        auto* link = static_cast<LinkRecord*>(lp);
        if (link->corners) DisposeHandle(link->corners);
        link->corners = 0;
      }
      DisposeElementArray(net->links);
    }
    if (net->ties) DisposeElementArray(net->ties);
    net->ties = net->links = 0;
  }
  DisposeElementArray(netStore);
}

// Takes the link array alone, so it walks every link in it. Just the end points are set: corners,
// angles and bounds stay as they were.
void MoveTieLinkEnds(ElementArray linkStore, Point point, int32_t tieIndex) {
  if (!linkStore || tieIndex < 1) return;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(linkStore, &index, &p)) {
    auto* l = static_cast<LinkRecord*>(p);
    if (l->startTie == uint32_t(tieIndex)) l->startPoint = point;
    if (l->endTie == uint32_t(tieIndex)) l->endPoint = point;
  }
}

// Sets the group labels of ties. Mode 0 gives every tie the label `to`; mode 1 numbers them 1, 2,
// 3 in slot order and ignores both labels; mode 2 merges one group into another: labels 1, 2, 2
// with from = 2 and to = 1 become 1, 1, 1.
void NumberNetTies(NetRecord* net, int32_t from, int32_t to, int16_t mode) {
  if (!net || !net->ties) return;
  if (mode == 2 && from == to) return;
  int32_t index = 0, next = 1;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    auto* tie = static_cast<TieRecord*>(p);
    if (mode == 0)
      SetTieGroupLabel(tie, to);
    else if (mode == 1)
      SetTieGroupLabel(tie, next++);
    else if (mode == 2 && TieGroupLabel(tie) == from)
      SetTieGroupLabel(tie, to);
  }
}

// ---- Names and numbers
// ------------------------------------------------------------------

NetRecord* FindNetByName(ConstStringPtr name) {
  // Looks twice. The first pass compares names as stored and changes nothing; the second
  // upper-cases the stored names as it goes. A net stored as "Gnd" is missed by the first pass,
  // found by the second and left as "GND".
  if (!gCurrentDesign || !gCurrentDesign->netStore || !name) return nullptr;
  Str255 query;
  PStrCopy(query, name);
  UpperCaseName(query);
  ElementArray store = WalkDesignNets(gCurrentDesign);
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(store, &index, &p))
    if (SameName(query, static_cast<NetRecord*>(p))) return static_cast<NetRecord*>(p);
  store = WalkDesignNets(gCurrentDesign);
  index = 0;
  while (NextUsedElement(store, &index, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    // The length byte is brought to the true length first, so that UpperCaseName works on the
    // name's characters only. The walk stops at a match, so nets after it keep their spelling.
    net->name[0] = uint8_t(NetNameLength(net));
    UpperCaseName(net->name);
    if (SameName(query, net)) return net;
  }
  return nullptr;
}

NetRecord* NetAlreadyExists(ConstStringPtr name, const NetRecord* exceptNet, bool alert) {
  if (!gCurrentDesign || !gCurrentDesign->netStore) return nullptr;
  ElementArray store = gCurrentDesign->netStore;
  // An empty name is answered with element 0 of the store, which is no net that GetNet would give
  // out. Use the result as a yes or no, not as a record to change.
  if (!name || name[0] == 0) return static_cast<NetRecord*>(ElementPointer(store, 0));
  // Names that begin with '?' may be shared by several nets, so they do not count as existing.
  if (NameIsQuestion(name)) return nullptr;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(store, &index, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    if (net == exceptNet || !SameName(name, net)) continue;
    if (alert) ShowErrorAlertC(("The Net -> " + PStrToString(name) + " <- already exists!").c_str());
    return net;
  }
  return nullptr;
}

// Reads the number out of a name in the generated form and gives 0 for any other name: "N:12"
// gives 12, "GND" gives 0. At least one character must follow the colon.
int32_t GeneratedNetNumber(ConstStringPtr name) {
  if (!name || name[0] < 3 || name[1] != 'N' || name[2] != ':') return 0;
  Str255 rest;
  rest[0] = uint8_t(name[0] - 2);
  std::memcpy(rest + 1, name + 3, rest[0]);
  int32_t n = 0;
  if (!StringToNum(rest, &n)) return 0;
  // Writing the number back must give the same text. "N:007" reads as 7 but writes as "7", so it
  // is an ordinary name and does not claim the bit of "N:7".
  Str255 canonical;
  NumToString(n, canonical);
  if (!PStrEqual(canonical, rest)) return 0;
  return (n >= 1 && n <= kMaxNetNumber) ? n : 0;
}

// Marks the number in the net's present name as taken; a name not in the generated form changes
// nothing. Call it after the name is stored.
void ReserveNetNumber(const NetRecord* net) {
  if (!net) return;
  Str255 name;
  CopyNameMax17(net->name, name);
  if (int32_t n = GeneratedNetNumber(name)) BitArraySet(DesignNetPool(), n - 1);
}

// Reads the number from the present name, so it must run before the net is renamed or freed.
void ReleaseNetNumber(const NetRecord* net) {
  if (!net || !gCurrentDesign) return;
  Str255 name;
  CopyNameMax17(net->name, name);
  if (int32_t n = GeneratedNetNumber(name)) BitArrayClear(gCurrentDesign->netNumberPool, n - 1);
}

void RebuildNetNumbers() {
  Handle pool = DesignNetPool();
  if (!pool) return;
  // Emptied first, so that numbers of nets since deleted or renamed become free again.
  BitArrayClearAll(pool);
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(gCurrentDesign->netStore, &index, &p)) ReserveNetNumber(static_cast<NetRecord*>(p));
}

namespace {

// The current design's nets by name while a NetNameIndexKeeping lives: every
// slot that bore the name when it was noted (stale entries are told by the
// slot's present name).
struct NetNameIndex {
  int32_t depth = 0;
  bool built = false;
  ElementArray store = 0;
  std::unordered_multimap<std::string, int32_t> slots;
};
NetNameIndex gNames;
uint64_t gNameRecordsWalked = 0;

// The name's bytes without the length byte, the same form NameTaken builds from its query.
std::string NameKey(const NetRecord* net) {
  return std::string(reinterpret_cast<const char*>(net->name + 1), size_t(NetNameLength(net)));
}

bool NameIndexInUse() { return gNames.depth > 0 && NetIndexEnabled() && gCurrentDesign && gCurrentDesign->netStore; }

// Whether a net of the current design bears the name, as NetAlreadyExists
// without an excepted net answers it.
bool NameTaken(ConstStringPtr name) {
  // Empty and '?' names have special answers in NetAlreadyExists, so they go there even while the
  // index is kept.
  if (!NameIndexInUse() || name[0] == 0 || NameIsQuestion(name)) {
    if (gCurrentDesign && gCurrentDesign->netStore)
      gNameRecordsWalked += uint64_t(CountElements(gCurrentDesign->netStore));
    return NetAlreadyExists(name, nullptr, false) != nullptr;
  }
  ElementArray store = gCurrentDesign->netStore;
  // Built at the first lookup rather than when the keeping begins, and built again when the
  // design's net store is another one.
  if (!gNames.built || gNames.store != store) {
    gNames.slots.clear();
    gNameRecordsWalked += uint64_t(CountElements(store));
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(store, &index, &p)) gNames.slots.emplace(NameKey(static_cast<NetRecord*>(p)), index);
    gNames.store = store;
    gNames.built = true;
  }
  auto [from, to] = gNames.slots.equal_range(std::string(reinterpret_cast<const char*>(name + 1), size_t(name[0])));
  // An entry may be stale, as its net may have been renamed or deleted since. So the slot is
  // fetched and its present name compared before it counts.
  for (auto it = from; it != to; ++it)
    if (const NetRecord* net = GetNet(store, it->second); net && SameName(name, net)) return true;
  return false;
}

// The net (of the current design) bears its name from now on.
void NoteNamed(const NetRecord* net) {
  // With nothing built there is nothing to add to: the first lookup reads the names as they stand
  // then.
  if (!NameIndexInUse() || !gNames.built || gNames.store != gCurrentDesign->netStore) return;
  const int32_t index = int32_t(net->ownIndex);
  if (GetNet(gNames.store, index) == net)
    gNames.slots.emplace(NameKey(net), index);
  else
    gNames.built = false;  // not found where it says: learnt again at the next lookup
}

}  // namespace

NetNameIndexKeeping::NetNameIndexKeeping() { ++gNames.depth; }

NetNameIndexKeeping::~NetNameIndexKeeping() {
  // The outermost keeping drops the whole index, as names may change unnoted once none is alive.
  if (--gNames.depth <= 0) gNames = NetNameIndex{};
}

// For code that names a net itself while the index is kept: without this call NameTaken could miss
// the new name. Stores other than the current design's are passed over.
void NoteNetNamed(ElementArray netStore, int32_t netIndex) {
  if (gCurrentDesign && netStore == gCurrentDesign->netStore)
    if (const NetRecord* net = GetNet(netStore, netIndex)) NoteNamed(net);
}

uint64_t NetNameRecordsWalked() { return gNameRecordsWalked; }

// Gives the net the lowest free generated name, lets the user change it where the hooks ask for
// that, and reserves the number. The number of a name the net had before is not released here.
void AssignNetNumberName(NetRecord* net, bool askUser) {
  if (!net) return;
  Handle pool = DesignNetPool();
  Str255 name;
  for (;;) {
    int32_t bit = BitArrayFindFree(pool);
    // No free bit means the search goes on just past the end: a full pool of 1024 bits gives bit
    // 1024 and the name "N:1025".
    if (bit < 0) bit = BitArrayBits(pool);
    name[0] = 0;
    PStrCatC(name, "N:");
    Str255 digits;
    NumToString(bit + 1, digits);
    PStrCat(name, digits);
    if (!NameTaken(name)) break;
    // The pool can lag behind the names. If bit 4 is free though a net is called "N:5", the bit is
    // set here so that the next turn finds another.
    if (!BitArraySet(pool, bit)) break;  // no memory: take the name as it is
  }
  if (askUser && gDatabaseHooks.connectivity.autoNameNets && !gDatabaseHooks.connectivity.autoNameNets() &&
      gDatabaseHooks.connectivity.editNetName) {
    // The editor has no cancel choice; a user who keeps typing names in use
    // is asked again (bounded, so that a hook that never changes its answer
    // cannot hang the program).
    for (int32_t tries = 0; tries < 1000; ++tries) {
      gDatabaseHooks.connectivity.editNetName(name);
      // The net itself is excepted, so keeping its own name is accepted. Any other name in use
      // shows the alert and asks again.
      if (!NetAlreadyExists(name, net, true)) break;
    }
  }
  // The order matters: the number and the index entry are both read from net->name, so the name is
  // stored first. A typed name such as "GND" reserves no number.
  CopyNameMax17(name, net->name);
  ReserveNetNumber(net);
  NoteNamed(net);
}

int32_t CountNetPins(const NetRecord* net) {
  if (!net || !net->ties) return 0;
  int32_t count = 0, index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p))
    if (static_cast<const TieRecord*>(p)->kind == kTiePin) ++count;
  return count;
}

// Offers the net chosen last time as the default. Cancelling or an empty name leaves that choice
// as it was, while an unknown name clears it.
NetRecord* DisperseNet() {
  if (!gCurrentDesign) return nullptr;
  DesignNetState* state = NetState(gCurrentDesign);
  Str255 name{0};
  if (NetRecord* current = GetDesignNet(state->disperseNet)) CopyNameMax17(current->name, name);
  Str255 prompt, button;
  CToPStr("Disperse Signal Below with Thermals", prompt);
  CToPStr("Disperse", button);
  if (!gDatabaseHooks.connectivity.askName || !gDatabaseHooks.connectivity.askName(prompt, name, kNetNameMax, button) ||
      name[0] == 0)
    return nullptr;
  UpperCaseName(name);
  NetRecord* net = FindNetByName(name);
  if (!net) {
    ShowErrorAlertC("No such net can be found!");
    state->disperseNet = 0;
    return nullptr;
  }
  state->disperseNet = NetIndexOf(gCurrentDesign->netStore, net);
  return net;
}

// ---- Layers and connection counts
// --------------------------------------------------------

void UpdateTieConnections(NetRecord* net, int32_t tieIndex) {
  TieRecord* tie = GetNetTie(tieIndex, net);
  if (!tie) return;
  BitClr(tie->viaFlags, kTieSeveralLayersBit);
  std::vector<int32_t> links;
  LinksAtTie(net, tieIndex, &links);
  int16_t count = 0;
  uint32_t set = 0;
  bool several = false;
  int32_t last = -1;
  auto meet = [&](int16_t layer) {
    ++count;
    set |= LayerBit(layer);
    // Rat lines count as connections but not as a change of layer. With the rats layer at 20, ends
    // on 1, 20 and 1 give a count of 3 and no several-layers bit; a further end on 2 sets it.
    if (layer == gRatsNestLayer) return;
    // Comparing with the previous layer is enough: if two ends differ anywhere in the list, two
    // neighbours in it differ too.
    if (last >= 0 && layer != last) several = true;
    last = layer;
  };
  for (int32_t index : links) {
    const LinkRecord* l = GetNetLink(index, net);
    if (l->startTie == uint32_t(tieIndex)) meet(l->start.layer);
    if (l->endTie == uint32_t(tieIndex)) meet(l->end.layer);
  }
  tie->connectionCount = count;
  StoreLayerSet(tie->linkLayers, set);
  if (several) BitSet(tie->viaFlags, kTieSeveralLayersBit);
}

// Stores and returns a set built from the end layer of each link, whichever end lies at the tie.
// Links whose end layer is outside 1 to 32 add nothing.
uint32_t TieLinkLayers(NetRecord* net, int32_t tieIndex) {
  TieRecord* tie = GetNetTie(tieIndex, net);
  if (!tie) return 0;
  std::vector<int32_t> links;
  LinksAtTie(net, tieIndex, &links);
  uint32_t set = 0;
  for (int32_t index : links) {
    LinkRecord* l = GetNetLink(index, net);
    if (l->end.layer < 1 || l->end.layer > 32) continue;
    ClampLinkAttributes(l);
    set |= LayerBit(l->end.layer);
  }
  StoreLayerSet(tie->linkLayers, set);
  return set;
}

// Collects the layer at the far end of each link, where UpdateTieConnections takes the near one.
// It stores nothing on the tie, and the set may be null when just the yes or no is wanted.
bool LinkLayersAtTie(uint32_t* set, const NetRecord* net, int32_t tieIndex) {
  uint32_t found = 0;
  if (tieIndex > 0) {
    std::vector<int32_t> links;
    LinksAtTie(net, tieIndex, &links);
    for (int32_t index : links) {
      const LinkRecord* l = GetNetLink(index, net);
      if (l->startTie == uint32_t(tieIndex)) found |= LayerBit(l->end.layer);
      if (l->endTie == uint32_t(tieIndex)) found |= LayerBit(l->start.layer);
    }
  }
  if (set) *set = found;
  return found != 0;
}

bool TieJoinsLayers(const NetRecord* net, int32_t tieIndex, bool useStored, bool countRatsLayer) {
  uint32_t set = 0;
  if (useStored) {
    const TieRecord* tie = GetNetTie(tieIndex, net);
    if (!tie) return false;
    set = LoadLayerSet(tie->linkLayers);
  } else {
    LinkLayersAtTie(&set, net, tieIndex);
  }
  // With layers 1 and 20 in the set and 20 as the rats layer, one layer remains and the answer is
  // false, unless the caller asked for rat lines to count.
  if (!countRatsLayer) set &= ~LayerBit(gRatsNestLayer);
  int32_t count = 0;
  for (int32_t layer = 1; layer <= 32 && count < 2; ++layer)
    if (set & LayerBit(layer)) ++count;
  return count >= 2;
}

// The lowest layer in the stored set, or 0 when it is empty. It is as fresh as the last update of
// the tie.
int16_t FirstTieLayer(const TieRecord* tie) {
  if (!tie) return 0;
  uint32_t set = LoadLayerSet(tie->linkLayers);
  for (int16_t layer = 1; layer <= 32; ++layer)
    if (set & LayerBit(layer)) return layer;
  return 0;
}

bool TieHasSeveralLayers(const TieRecord* tie) { return tie && BitTst(tie->viaFlags, kTieSeveralLayersBit); }

void SetViaPadShown(TieRecord* tie, bool show) {
  if (!tie) return;
  // A forced pad stays shown even when the caller asks to hide it.
  BitPut(tie->viaFlags, kTiePadShownBit, show || BitTst(tie->viaFlags, kTieForcedBit));
}

bool LinkAttributesAtTie(const NetRecord* net, int32_t tieIndex, int16_t* layer, int16_t* width) {
  // The values handed out when the tie has no links; the return value tells them from values read
  // off a link.
  int16_t l = 32, w = 10;
  bool found = false;
  std::vector<int32_t> links;
  if (tieIndex > 0) LinksAtTie(net, tieIndex, &links);
  if (!links.empty()) {
    // Only the first link in the list is looked at, at the end that lies on the tie.
    const LinkRecord* link = GetNetLink(links.front(), net);
    const TrackEnd& end = link->startTie == uint32_t(tieIndex) ? link->start : link->end;
    l = end.layer;
    w = end.width;
    found = true;
  }
  if (layer) *layer = l;
  if (width) *width = w;
  return found;
}

void ComputeNetLayers(NetRecord* net) {
  if (!net || !net->ties) return;
  NetIndexScope scope;
  uint32_t all = 0;
  int32_t index = 0;
  while (NextUsedElement(net->ties, &index, nullptr)) {
    // UpdateTieConnections goes first for the count and the several-layers bit; TieLinkLayers then
    // stores its own set over the one just written, and those sets together make the net's.
    UpdateTieConnections(net, index);
    all |= TieLinkLayers(net, index);
  }
  StoreLayerSet(net->layers, all);
}

void ComputeDesignNetLayers() {
  if (!gCurrentDesign || !gCurrentDesign->netStore) return;
  NetIndexScope scope;
  uint32_t all = 0;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(gCurrentDesign->netStore, &index, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    ComputeNetLayers(net);
    all |= LoadLayerSet(net->layers);
  }
  StoreLayerSet(gCurrentDesign->netLayerSet, all);
}

// Also repairs the elements it is given: a layer outside 1 to 32 is set to 32 in the record
// itself.
uint32_t ElementLayerSet(DesignElement* elements, int32_t count) {
  uint32_t set = 0;
  if (!elements) return 0;
  for (int32_t k = count; k >= 1; --k) {
    DesignElement& e = elements[k - 1];
    if (e.layer < 1 || e.layer > 32) e.layer = 32;
    set |= LayerBit(e.layer);
  }
  return set;
}

// ---- Pins
// ----------------------------------------------------------------------------------

DesignElement* ObjectElement(Handle object, int32_t elementIndex) {
  if (!object || elementIndex < 1 || !IsValidHandle(object)) return nullptr;
  if (GetHandleSize(object) < kObjectSize) return nullptr;
  const auto* o = HandleAs<DesignObject>(object);
  if (elementIndex > o->elementCount || !IsValidHandle(o->elements)) return nullptr;
  if (GetHandleSize(o->elements) < elementIndex * kElementSize) return nullptr;
  return HandleAs<DesignElement>(o->elements) + (elementIndex - 1);
}

// Not a mere lookup: it mends or clears the references between pin and tie. True means both name
// each other in the current design.
bool GetElementTie(Handle object, int32_t elementIndex, NetRecord** netOut) {
  if (netOut) *netOut = nullptr;
  DesignElement* e = ObjectElement(object, elementIndex);
  if (!e || e->net < 1 || e->tie < 1) return false;
  NetRecord* net = GetDesignNet(e->net);
  if (!net) {
    e->net = e->tie = 0;
    return false;
  }
  if (TieRecord* tie = GetNetTie(e->tie, net)) {
    // A tie that is not yet a pin but lies at the element's point is taken over as its pin.
    if (tie->kind != kTiePin && SamePoint(tie->point, e->point)) {
      tie->kind = kTiePin;
      tie->object = object;
      tie->element = uint32_t(elementIndex);
      if (netOut) *netOut = net;
      return true;
    }
    // A pin tie must name this same object and element in return; if it belongs to another pin,
    // the element's references are cleared below.
    if (tie->kind == kTiePin && tie->object == object && tie->element == uint32_t(elementIndex)) {
      if (netOut) *netOut = net;
      return true;
    }
  }
  e->net = e->tie = 0;
  return false;
}

// Copies the element out, so the caller's values outlast later changes to the object. The outputs
// are zeroed first and hold no old data on failure.
bool GetTiePinElement(const TieRecord* tie, DesignElement* element, int32_t* elementIndex, Handle* object) {
  if (element) std::memset(element, 0, sizeof *element);
  if (elementIndex) *elementIndex = 0;
  if (object) *object = 0;
  if (!tie || tie->kind != kTiePin) return false;
  const DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
  if (!e) return false;
  if (element) std::memcpy(element, e, sizeof *element);
  if (elementIndex) *elementIndex = int32_t(tie->element);
  if (object) *object = Handle(tie->object);
  return true;
}

// Searches only among the ties at the point, so a pin whose tie lies elsewhere gives 0.
int32_t FindPinTie(Point point, int32_t elementIndex, Handle object, const NetRecord* net) {
  std::vector<int32_t> ties;
  TiesAtPoint(net, point, &ties);
  for (int32_t index : ties) {
    const TieRecord* t = GetNetTie(index, net);
    if (t->kind == kTiePin && t->object == object && t->element == uint32_t(elementIndex)) return index;
  }
  return 0;
}

int32_t FindTieAtPoint(Point point, int16_t kind, bool anyKind, int16_t layer, bool ignoreLayer, const NetRecord* net) {
  std::vector<int32_t> ties;
  TiesAtPoint(net, point, &ties);
  int32_t first = 0;
  for (int32_t index : ties) {
    const TieRecord* t = GetNetTie(index, net);
    if (!anyKind && t->kind != kind) continue;
    if (!ignoreLayer) {
      if (layer < 1 || layer > 32) return first;
      if (!(LoadLayerSet(t->linkLayers) & LayerBit(layer))) continue;
    }
    // Kept as the answer in case no later tie at the point passes the stricter test below. When a
    // pin is asked for, the first match is returned at once.
    if (!first) first = index;
    if (t->connectionCount < t->kind || kind == kTiePin) return index;
  }
  return first;
}

// ---- Current net and link
// -----------------------------------------------------------------

void SetCurrentNetLink(int32_t net, int32_t link) {
  // The indexes are stored unchecked; GetCurrentNetTie finds out later whether they still lead to
  // records.
  if (!gCurrentDesign) return;
  NetState(gCurrentDesign)->currentNet = net;
  NetState(gCurrentDesign)->currentLink = link;
}

// Also tidies the selection: an index that no longer leads to a record is set to 0. The net can be
// handed out although the result is false, when its link is gone.
bool GetCurrentNetTie(DesignRecord* design, NetRecord** netOut, LinkRecord** linkOut) {
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  if (design) {
    DesignNetState* state = NetState(design);
    net = GetNet(design->netStore, state->currentNet);
    if (!net) state->currentNet = 0;
    link = net ? GetNetLink(state->currentLink, net) : nullptr;
    if (net && !link) state->currentLink = 0;
    if (net && link) state->netsChanged = 0;
  }
  if (netOut) *netOut = net;
  if (linkOut) *linkOut = link;
  return net && link;
}

void ClearNetsChangedFlag(DesignRecord* design) {
  if (design && design->netStore) NetState(design)->netsChanged = 0;
}

void SetLinkWorkMark(LinkRecord* link, bool on) {
  if (link) BitPut(link->flags, kLinkWorkMarkBit, on);
}

// A missing link counts as marked, so a walk that passes over marked links passes over it too.
bool LinkWorkMarked(const LinkRecord* link) { return !link || BitTst(link->flags, kLinkWorkMarkBit); }

// Clears the recheck and both-move bits on the net's links; the work mark has its own setter and
// stays.
void ClearLinkFlags(NetRecord* net) {
  if (!net || !net->links) return;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &index, &p)) {
    auto* l = static_cast<LinkRecord*>(p);
    BitClr(l->flags, kLinkRecheckBit);
    BitClr(l->flags, kLinkBothMoveBit);
  }
}
