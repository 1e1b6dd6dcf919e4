/*
 * Makes, links, copies and frees the nets of a schematic sheet with their nodes and wires, and
 * keeps net names, automatic numbers and bounds. A net owns a chain of nodes; a wire hangs in the
 * slots of the nodes at its ends, so taking one out means clearing both ends first. Many routines
 * work on gCurrentSheet, or on gScrapSheet for scrapped items. A change to the list, or to a net's
 * name or bounds, is announced to the layout index before the first write and confirmed after it,
 * while counters tell the name index whether its answers still hold.
 */
#include "schematic/database/connectivity/SheetNets.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/ByteOrder.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/records/SheetPools.h"

namespace {

// NormalizeNetName cuts names to this many characters; the length byte in front is not counted.
constexpr int32_t kMaxNetNameLength = 17;

// A pool of 0 stands for the current sheet's name pool. With no current sheet the answer stays 0,
// which InternOrNone turns into token 0.
StringPool PoolOrCurrent(StringPool pool) {
  if (pool) return pool;
  return gCurrentSheet ? gCurrentSheet->namePool : 0;
}

// The hook may be unset, and then nothing is redrawn.
void Invalidate(const Rect& r) {
  if (gSchematicDatabaseHooks.invalSheetRect) gSchematicDatabaseHooks.invalSheetRect(&r);
}

int32_t SlotIndexOf(const SheetNetNode* node, const SheetWire* wire) {
  for (int32_t k = 0; k < kJunctionSlots; ++k)
    if (node->wireSlots[k] == wire) return k;
  return -1;
}

// Empty text, or no pool to put it in, gives token 0 without touching the pool.
uint32_t InternOrNone(StringPool pool, const unsigned char* text) {
  return text[0] && pool ? InternPoolPString(pool, text, nullptr) : 0;
}

}  // namespace

// ---- Nets ----------------------------------------------------------------------------------

SheetNet* NewSheetNet() { return static_cast<SheetNet*>(AllocSheetBlock(kNetPool, sizeof(SheetNet))); }

namespace {

// These counts only rise. SheetNetNameIndex compares the first three with the values it last
// stamped, so a new routine that links, unlinks or renames nets must raise the matching one or
// that index will answer from old names.
uint64_t gSheetNetsLinked = 0;
uint64_t gSheetNetsUnlinked = 0;
uint64_t gSheetNetNamesWritten = 0;
uint64_t gSheetNetNodesMade = 0;

}  // namespace

uint64_t SheetNetsLinked() { return gSheetNetsLinked; }
uint64_t SheetNetsUnlinked() { return gSheetNetsUnlinked; }
uint64_t SheetNetNamesWritten() { return gSheetNetNamesWritten; }
uint64_t SheetNetNodesMade() { return gSheetNetNodesMade; }

// Returns the former tail, null when the list was empty. The layout index is asked before the
// links are written, because it judges the change by the list as it stood, and is told once they
// are complete.
SheetNet* AppendSheetNet(SheetNet* net, NetLink* first, NetLink* last) {
  ++gSheetNetsLinked;
  SheetNet* previous = *last;
  const NetLayoutChange change = NetListChangeBefore(net, previous, first);
  net->next = nullptr;
  if (previous)
    previous->next = net;
  else
    *first = net;
  *last = net;
  NetAppendedAfter(change, net);
  SheetNetPredecessors::Appended(first, net, previous);
  return previous;
}

void PrependSheetNet(SheetNet* net, NetLink* first, NetLink* last) {
  ++gSheetNetsLinked;
  const NetLayoutChange change = NetListChangeBefore(net, *first, first);
  // Read before *first is overwritten: the predecessor maps need the old head, whose predecessor
  // becomes net.
  SheetNet* formerHead = *first;
  net->next = formerHead;
  *first = net;
  // Only a list that was empty gets a new tail here.
  if (!*last) *last = net;
  NetPrependedAfter(change, net);
  SheetNetPredecessors::Prepended(first, net, formerHead);
}

namespace {

uint64_t gUnlinkSearchSteps = 0;

// The net before net in the list at first (none for the head); false when
// the net is not in the list.
bool SearchNetPredecessor(const SheetNet* net, NetLink* first, SheetNet** previous) {
  // The layout index's answer when it has one: the net whose link is this one.
  *previous = IndexedNetPredecessor(net, first);
  // The index's answer is only a hint and counts once the link confirms it. A null answer may mean
  // the head or no knowledge, so it goes on to the next step.
  if (*previous && (*previous)->next == net) return true;
  if (SheetNetPredecessors::Find(first, net, previous)) return true;
  *previous = nullptr;
  // Last resort, a walk from the head; previous trails one net behind, so it stays null when net
  // is the head.
  SheetNet* at = *first;
  while (at && at != net) {
    ++gUnlinkSearchSteps;
    *previous = at;
    at = at->next;
  }
  return at != nullptr;
}

}  // namespace

uint64_t SheetNetUnlinkSearchSteps() { return gUnlinkSearchSteps; }

// Takes net out of the list without freeing it. previous is the net directly before it, null for
// the head, or SearchPredecessor to have it looked up. A net that the search does not find, or a
// null previous for a net that is not the head, leaves the list as it was.
void UnlinkSheetNet(SheetNet* net, SheetNet* previous, NetLink* first, NetLink* last) {
  if (!net) return;
  if (previous == SearchPredecessor<SheetNet>() && !SearchNetPredecessor(net, first, &previous)) return;
  const NetLayoutChange change = NetListChangeBefore(net, previous, first);
  SheetNet* next = net->next;
  if (previous)
    previous->next = next;
  else if (*first == net)
    *first = next;
  else
    return;
  // When the tail goes, previous takes its place; for the only net that is null, so both ends of
  // the list are empty together.
  if (*last == net) *last = previous;
  net->next = nullptr;
  ++gSheetNetsUnlinked;
  NetUnlinkedAfter(change, net);
  // Told last, with next saved from before net's own link was cleared, since next now follows
  // previous.
  SheetNetPredecessors::Unlinked(first, net, previous, next);
}

namespace {

// The living predecessor maps, newest first, chained through outer_. List changes are passed to
// the whole chain.
SheetNetPredecessors* gPredecessors = nullptr;
bool gPredecessorsEnabled = true;

}  // namespace

void SetSheetNetPredecessorsEnabled(bool enabled) { gPredecessorsEnabled = enabled; }

// Nothing is walked yet: the map is built at the first Find that needs it. The watch is registered
// at once, so that freed nets leave the map.
SheetNetPredecessors::SheetNetPredecessors(const SheetRecord* sheet)
    : sheet_(sheet), first_(sheet ? &sheet->firstNet : nullptr), watch_(Heard, this), outer_(gPredecessors) {
  gPredecessors = this;
}

SheetNetPredecessors::~SheetNetPredecessors() {
  // They may end out of the order they began in.
  for (SheetNetPredecessors** at = &gPredecessors; *at; at = &(*at)->outer_)
    if (*at == this) {
      *at = outer_;
      break;
    }
}

// Records for each net of the sheet the one before it, null for the head. built_ is set first and
// stays set even if the list turns out to be circular; the map is then left empty, and lookups
// fall through to the plain walk without building it again.
void SheetNetPredecessors::Build() {
  built_ = true;
  before_.clear();
  SheetNet* previous = nullptr;
  for (SheetNet* net = WalkSheetNets(sheet_); net; net = net->next) {
    // A list that meets itself again is left to the walks.
    if (!before_.emplace(net, previous).second) {
      before_.clear();
      return;
    }
    previous = net;
  }
}

void SheetNetPredecessors::Heard(void* context, const SheetNet* net) {
  // A net that goes is no one's answer any more.
  static_cast<SheetNetPredecessors*>(context)->before_.erase(net);
}

// Only maps already built are updated. One not yet built reads the finished list later and needs
// no news.
void SheetNetPredecessors::Appended(const NetLink* first, SheetNet* net, SheetNet* previous) {
  for (SheetNetPredecessors* p = gPredecessors; p; p = p->outer_)
    if (p->built_ && p->Keeps(first)) p->before_[net] = previous;
}

void SheetNetPredecessors::Prepended(const NetLink* first, SheetNet* net, SheetNet* formerHead) {
  for (SheetNetPredecessors* p = gPredecessors; p; p = p->outer_)
    if (p->built_ && p->Keeps(first)) {
      p->before_[net] = nullptr;
      // Two entries change: the new head has no predecessor, and the former head now has net. With
      // A, B in the list and N put in front, N maps to none and A to N, while B keeps A.
      if (formerHead) p->before_[formerHead] = net;
    }
}

void SheetNetPredecessors::Unlinked(const NetLink* first, SheetNet* net, SheetNet* previous, SheetNet* next) {
  for (SheetNetPredecessors* p = gPredecessors; p; p = p->outer_)
    if (p->built_ && p->Keeps(first)) {
      p->before_.erase(net);
      // The net after the gap inherits previous. Taking B out of A, B, C drops B's entry and makes
      // C's predecessor A.
      if (next) p->before_[next] = previous;
    }
}

// Asks the maps from the newest outwards. An entry counts only if the list bears it out now: a
// predecessor must still be in the map and link to net, and a null one requires net to be the
// head. An entry that fails this test is passed over, and the caller falls back on its walk.
bool SheetNetPredecessors::Find(const NetLink* first, const SheetNet* net, SheetNet** previous) {
  if (!gPredecessorsEnabled) return false;
  for (SheetNetPredecessors* p = gPredecessors; p; p = p->outer_) {
    if (!p->Keeps(first)) continue;
    if (!p->built_) p->Build();
    const auto at = p->before_.find(net);
    if (at == p->before_.end()) continue;
    SheetNet* before = at->second;
    // Only a net still alive (the frees take them out) is read.
    if (before ? p->before_.count(before) && before->next == net : *first == net) {
      *previous = before;
      return true;
    }
  }
  return false;
}

// The steps keep their order: ask the index, write, move the count, confirm. The index counts as
// current only while gSheetLayoutCount stands where it left it, so NetChangedAfter must come after
// the count has moved.
void SetSheetNetBounds(SheetNet* net, const Rect& bounds) {
  const NetLayoutChange change = NetChangeBefore(net);
  net->stored.boundsWritten_ = bounds;
  ++gSheetLayoutCount;
  NetChangedAfter(change, net);
}

// Overwrites the whole stored part, name and bounds included, so both the name count and the
// layout count move. The links, nodes and bus of the net are not touched.
void SetStoredSheetNet(SheetNet* net, const StoredSheetNet& from) {
  const NetLayoutChange change = NetChangeBefore(net);
  std::memcpy(static_cast<void*>(&net->stored), &from, sizeof from);
  ++gSheetNetNamesWritten;
  ++gSheetLayoutCount;
  NetChangedAfter(change, net);
}

namespace {

SheetNetFreeWatch* gNetFreeWatches = nullptr;

}  // namespace

SheetNetFreeWatch::SheetNetFreeWatch(Heard heard, void* context)
    : heard_(heard), context_(context), outer_(gNetFreeWatches) {
  gNetFreeWatches = this;
}

SheetNetFreeWatch::~SheetNetFreeWatch() {
  // Watches may end out of the order they began in.
  for (SheetNetFreeWatch** at = &gNetFreeWatches; *at; at = &(*at)->outer_)
    if (*at == this) {
      *at = outer_;
      break;
    }
}

// Runs while the net can still be read. The next watch is fetched after the callback returns, so a
// callback must not end the watch it is called for.
void SheetNetFreeWatch::Freeing(const SheetNet* net) {
  for (SheetNetFreeWatch* w = gNetFreeWatches; w; w = w->outer_) w->heard_(w->context_, net);
}

namespace {

// A net freed while the layout index holds it leaves the index to be rebuilt.
void FreeSheetNetBlock(SheetNet* net) {
  // Whoever holds the net hears of it before its block goes back to the pool. NetFreedAfter is
  // given no net, as there is none left to read by then.
  SheetRecordFreeing(SheetRecordKind::kNet, net);
  SheetNetFreeWatch::Freeing(net);
  const NetLayoutChange change = NetChangeBefore(net);
  ++gSheetLayoutCount;
  FreeSheetBlock(kNetPool, net);
  NetFreedAfter(change);
}

}  // namespace

// Frees a net with its wires and nodes, but takes it out of no list, bus or project; the caller
// has done that, or drops the whole list. With wireNumbers given, the wires' numbers go back to
// that set; with 0 they stay taken.
void DisposeSheetNet(SheetNet* net, Handle wireNumbers) {
  if (!net) return;
  // The wires are listed before the first is freed, because the listing reads them through the
  // node slots. DisposeSheetWire does not clear those slots, so they must not be followed from
  // here on.
  for (SheetWire* wire : SheetNetWires(net)) {
    if (wireNumbers) ReleaseNumber(wireNumbers, wire->number);
    DisposeSheetWire(wire);
  }
  for (SheetNetNode* node = net->firstNode; node;) {
    SheetNetNode* next = node->next;
    FreeSheetNetNode(node);
    node = next;
  }
  FreeSheetNetBlock(net);
}

// Takes the head by value, so the owner's first and last links still hold the old pointers
// afterwards and are the caller's to clear.
void DisposeNetList(SheetNet* first, Handle wireNumbers) {
  while (first) {
    SheetNet* next = first->next;
    DisposeSheetNet(first, wireNumbers);
    first = next;
  }
}

// Both strings are read through the old tokens before either is set, since the setters replace the
// tokens in the net itself.
void CopySheetNetStrings(SheetNet* net, StringPool fromPool, StringPool toPool) {
  Str255 name, attributes;
  GetSheetNetName(net, fromPool, name);
  GetSheetNetAttributes(net, fromPool, attributes);
  SetSheetNetName(net, toPool, name);
  SetSheetNetAttributes(net, toPool, attributes);
}

void GetSheetNetName(const SheetNet* net, StringPool pool, unsigned char* name) {
  GetPoolPString(net->stored.name, PoolOrCurrent(pool), name, kMaxNetNameLength + 2);
}

// Trimming comes before the cut, so the blanks it removes do not use up the 17 characters. The
// work is done in a copy, so out may be the same buffer as name; out needs room for up to 18
// bytes, length byte included.
void NormalizeNetName(const unsigned char* name, unsigned char* out) {
  Str255 trimmed;
  PStrCopy(trimmed, name);
  TrimBlanks(trimmed);
  if (trimmed[0] > kMaxNetNameLength) trimmed[0] = kMaxNetNameLength;
  PStrToUpper(trimmed);
  std::memcpy(out, trimmed, size_t(trimmed[0]) + 1);
}

// An empty or blank name ends as token 0, an unnamed net. Automatic numbers are not adjusted here:
// callers that track them use ReleaseSheetNetNumber before and ReserveSheetNetNumber after.
void SetSheetNetName(SheetNet* net, StringPool pool, const unsigned char* name) {
  Str255 normal;
  NormalizeNetName(name, normal);
  SetSheetNetNameToken(net, InternOrNone(PoolOrCurrent(pool), normal));
}

// Writes the token as given, without normalizing, so it must come from the pool that the net's
// name is read with.
void SetSheetNetNameToken(SheetNet* net, uint32_t token) {
  const NetLayoutChange change = NetChangeBefore(net);
  net->stored.nameWritten_ = token;
  ++gSheetNetNamesWritten;
  ++gSheetLayoutCount;
  NetChangedAfter(change, net);
}

void GetSheetNetAttributes(const SheetNet* net, StringPool pool, unsigned char* text) {
  GetPoolPString(net->stored.attributes, PoolOrCurrent(pool), text);
}

// Unlike names, attributes are neither cut to 17 characters nor upper-cased. No counter moves,
// because the name and layout indexes do not hold them.
void SetSheetNetAttributes(SheetNet* net, StringPool pool, const unsigned char* text) {
  Str255 trimmed;
  PStrCopy(trimmed, text);
  TrimBlanks(trimmed);
  net->stored.attributes = InternOrNone(PoolOrCurrent(pool), trimmed);
}

// The token itself tells the length, so no pool is needed.
bool IsSheetNetUnnamed(const SheetNet* net) { return PoolTokenLength(net->stored.name) == 0; }

// A sheet that belongs to the open project uses the project's prefix. A sheet without a project
// number, or with no project open, uses its own.
const unsigned char* SheetNetNamePrefix(const SheetRecord* sheet) {
  if (const ProjectLink* project = OpenProjectLink(); sheet->projectSheetNumber > 0 && project)
    return project->netPrefix();
  return sheet->stored.netNamePrefix;
}

bool ParseAutoNetNumber(const SheetNet* net, int32_t* n) {
  *n = 0;
  if (!gCurrentSheet) return false;
  return ParseAutoNetNumberWith(net, gCurrentSheet->namePool, SheetNetNamePrefix(gCurrentSheet), n);
}

// Accepts a name made of exactly the prefix and one to five digits. With a prefix of two
// characters, a name of that prefix and "012" has 5 - 2 = 3 digits and gives 12; leading zeros are
// dropped. On failure n is left at 0, but a name ending in "0" also gives 0 with true, so the
// result must be tested, not n.
bool ParseAutoNetNumberWith(const SheetNet* net, StringPool pool, const unsigned char* prefix, int32_t* n) {
  *n = 0;
  Str255 name;
  GetSheetNetName(net, pool, name);
  int32_t length = std::min<int32_t>(prefix[0], 17);
  int32_t digits = name[0] - length;
  // The digit count is tested first: a name shorter than the prefix gives a negative count and
  // never reaches the comparison.
  if (digits < 1 || digits > 5 || std::memcmp(name + 1, prefix + 1, size_t(length)) != 0) return false;
  int32_t value = 0;
  for (int32_t i = length + 1; i <= name[0]; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    value = value * 10 + (name[i] - '0');
  }
  *n = value;
  return true;
}

// Nets whose names are not automatic are ignored, as they hold no number in the set.
void ReserveSheetNetNumber(const SheetNet* net) {
  int32_t n = 0;
  if (gCurrentSheet && ParseAutoNetNumber(net, &n)) ReserveNumber(gCurrentSheet->netNumberSet, n, kMaxAutoNetNumber);
}

// Reads the number out of the name the net has now, so it must run before the net is renamed or
// freed.
void ReleaseSheetNetNumber(const SheetNet* net) {
  int32_t n = 0;
  if (gCurrentSheet && ParseAutoNetNumber(net, &n)) ReleaseNumber(gCurrentSheet->netNumberSet, n);
}

void RebuildSheetNetNumberMap(SheetRecord* sheet) {
  if (!sheet) return;
  // The reserving below works on gCurrentSheet, so the sheet is made current for the length of
  // this call.
  CurrentSheetFor current(sheet);
  BitArrayClearAll(sheet->netNumberSet);
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next) ReserveSheetNetNumber(net);
}

// The first net in list order whose name matches in any letter case. An empty name matches
// nothing, so unnamed nets are no duplicates of each other; except is skipped, so that a net does
// not clash with itself. This walks the list at each call; SheetNetNameIndex gives the same net
// for repeated lookups.
SheetNet* FindDuplicateSheetNetName(const unsigned char* name, const SheetNet* except, bool report) {
  if (!gCurrentSheet || !name[0]) return nullptr;
  Str255 wanted;
  std::memcpy(wanted, name, size_t(name[0]) + 1);
  PStrToUpper(wanted);
  for (SheetNet* net = WalkSheetNets(gCurrentSheet); net; net = net->next) {
    if (net == except) continue;
    Str255 own;
    GetSheetNetName(net, gCurrentSheet->namePool, own);
    PStrToUpper(own);
    if (PStrEqual(own, wanted)) {
      if (report) ShowInfoMessage("A Net with that name already exists!");
      return net;
    }
  }
  return nullptr;
}

namespace {

std::string UpperNetNameKey(const SheetNet* net, StringPool pool) {
  Str255 own;
  GetSheetNetName(net, pool, own);
  PStrToUpper(own);
  return std::string(reinterpret_cast<const char*>(own + 1), own[0]);
}

}  // namespace

SheetNetNameIndex::SheetNetNameIndex() { Build(); }

// order is the net's place in the list, so each name's entries stand in list order. Unnamed nets
// get a keyOf_ entry but none in byName_: Find never returns them, yet Renamed can tell that they
// are known.
void SheetNetNameIndex::Build() {
  byName_.clear();
  keyOf_.clear();
  sheet_ = gCurrentSheet;
  if (sheet_) {
    uint64_t order = 0;
    for (SheetNet* net = WalkSheetNets(sheet_); net; net = net->next, ++order) {
      std::string key = UpperNetNameKey(net, sheet_->namePool);
      // The key is copied into byName_ here because the next line moves it away.
      if (!key.empty()) byName_[key].push_back({order, net});
      keyOf_.emplace(net, Key{std::move(key), order});
    }
  }
  Stamp();
}

void SheetNetNameIndex::Stamp() {
  linked_ = SheetNetsLinked();
  unlinked_ = SheetNetsUnlinked();
  written_ = SheetNetNamesWritten();
}

// True when exactly the given numbers of nets were unlinked and names written since the last
// stamp, none was linked, and the same sheet is current. After one rename Vouches(0, 1) holds;
// after two it fails, Renamed leaves the index alone, and the next Find builds it afresh.
bool SheetNetNameIndex::Vouches(uint64_t unlinked, uint64_t written) const {
  return sheet_ == gCurrentSheet && SheetNetsLinked() == linked_ && SheetNetsUnlinked() == unlinked_ + unlinked &&
         SheetNetNamesWritten() == written_ + written;
}

void SheetNetNameIndex::Drop(const SheetNet* net) {
  const auto at = keyOf_.find(net);
  if (at == keyOf_.end()) return;
  if (!at->second.name.empty()) {
    std::vector<Entry>& same = byName_[at->second.name];
    // The entry is there: a key with a name is always filed under that name, in Build and in
    // Renamed alike.
    same.erase(std::find_if(same.begin(), same.end(), [net](const Entry& e) { return e.net == net; }));
  }
  keyOf_.erase(at);
}

// Builds the index anew when something changed that it was not told of. Entries stand in list
// order, so the first one other than except is the match the plain walk would return.
SheetNet* SheetNetNameIndex::Find(const unsigned char* name, const SheetNet* except) {
  if (!Vouches(0, 0)) Build();
  if (!sheet_ || !name[0]) return nullptr;
  Str255 wanted;
  std::memcpy(wanted, name, size_t(name[0]) + 1);
  PStrToUpper(wanted);
  const auto same = byName_.find(std::string(reinterpret_cast<const char*>(wanted + 1), wanted[0]));
  if (same == byName_.end()) return nullptr;
  for (const Entry& e : same->second)
    if (e.net != except) return e.net;
  return nullptr;
}

// To be called after each single rename, with the new name already written. If more has changed,
// nothing is done here and the next Find rebuilds.
void SheetNetNameIndex::Renamed(SheetNet* net) {
  // Only one name written since, and no net linked or taken out: that of
  // this net, which keeps its place in the list.
  if (!Vouches(0, 1) || !keyOf_.count(net)) return;
  // Taken before Drop, which erases the entry that holds it.
  const uint64_t order = keyOf_[net].order;
  Drop(net);
  std::string key = UpperNetNameKey(net, sheet_->namePool);
  if (!key.empty()) {
    // Keeps the entries sorted by place in the list. With entries at 2 and 7 under the new name, a
    // net at place 5 goes between them.
    std::vector<Entry>& same = byName_[key];
    same.insert(
        std::upper_bound(same.begin(), same.end(), order, [](uint64_t o, const Entry& e) { return o < e.order; }),
        Entry{order, net});
  }
  keyOf_.emplace(net, Key{std::move(key), order});
  Stamp();
}

// Uses net only as a key and never reads it, so the net may be freed already. The gap left in the
// order numbers does no harm, as they are only compared.
void SheetNetNameIndex::Removed(const SheetNet* net) {
  // Only one net taken out since, and no name written nor net linked.
  if (!Vouches(1, 0) || !keyOf_.count(net)) return;
  Drop(net);
  Stamp();
}

namespace {

uint64_t gSheetNetBoundsWalks = 0;

void Unite(Rect* bounds, const Rect& r) {
  bounds->top = std::min(bounds->top, r.top);
  bounds->left = std::min(bounds->left, r.left);
  bounds->bottom = std::max(bounds->bottom, r.bottom);
  bounds->right = std::max(bounds->right, r.right);
}

}  // namespace

void GetSheetNetBounds(SheetNet* net) {
  ++gSheetNetBoundsWalks;
  // Starts inside out, so that the first wire's bounds replace it. A net without wires keeps this
  // inverted rectangle.
  Rect bounds{32767, 32767, -32767, -32767};
  ForEachSheetNetWire(net, [&bounds](const SheetWire* wire) { Unite(&bounds, wire->bounds); });
  SetSheetNetBounds(net, bounds);
}

// Can only widen the bounds. After a wire has been removed or has shrunk, GetSheetNetBounds must
// walk the wires again.
void GrowSheetNetBounds(SheetNet* net, const SheetWire* wire) {
  // The walk's union taken one wire further: the same rectangle.
  Rect bounds = net->stored.bounds;
  Unite(&bounds, wire->bounds);
  SetSheetNetBounds(net, bounds);
}

uint64_t SheetNetBoundsWalks() { return gSheetNetBoundsWalks; }

namespace {

// Orders the wires by address. The values are copied out with memcpy, so the packed records need
// not be aligned.
int32_t ComparePointers(const void* key, const void* record) {
  uintptr_t a = 0, b = 0;
  std::memcpy(&a, key, sizeof a);
  std::memcpy(&b, record, sizeof b);
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

// Lists the net's wires, leaving out slots of nodes flagged kNodeMadeByEco. The unique flag and
// the comparison serve to keep a wire that hangs in two nodes from being listed twice. A net
// without wires gives an empty array; 0 means failure. The caller disposes of the array.
ElementArray CollectSheetNetWires(const SheetNet* net) {
  ElementArray wires =
      NewElementArray(gApplicationZone, int32_t(sizeof(SheetWire*)), 0, kElementsUnique | kElementsPacked);
  if (!wires) return 0;
  SetElementArrayCompare(wires, ComparePointers);
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    if (node->stored.flags[0] & kNodeMadeByEco) continue;
    for (SheetWire* wire : node->wireSlots)
      if (wire && InsertElementData(wires, &wire) < 0) {
        DisposeElementArray(wires);
        return 0;
      }
  }
  return wires;
}

Handle CollectSheetNetWireNumbers(const SheetNet* net) {
  Handle numbers = NewNumberSet();
  if (!numbers) return 0;
  for (SheetWire* wire : SheetNetWires(net))
    if (wire->number >= 1 && !ReserveNumber(numbers, wire->number, kMaxSixteenBitNumber)) {
      DisposeHandle(numbers);
      return 0;
    }
  return numbers;
}

// Takes a net off its sheet and frees it with wires, labels and nodes. The order matters: the
// number is read from the name, and the bus and project are told, while the net is still whole.
// With scrap set, the scrap sheet is the owner and no number is released, project told or area
// redrawn.
void RemoveSheetNet(SheetNet* net, bool unlinkProject, bool scrap) {
  if (!net) return;
  SheetRecord* owner = scrap ? gScrapSheet : gCurrentSheet;
  if (!scrap) ReleaseSheetNetNumber(net);
  // Tested before the ordinary case, because this marker must not be followed as a bus.
  if (net->bus == kBusNotOnSheet) {
    // The marker names no bus: nothing to take the net out of.
    net->bus = 0;
  } else if (net->bus) {
    // Also without the member flag: a bus must not keep a freed net.
    RemoveNetFromBus(net->bus, net);
  }
  if (unlinkProject && !scrap && owner && owner->projectSheetNumber > 0 &&
      (net->stored.flags[0] & (kNetBusMember | kNetLinked)) && OpenProjectLink())
    OpenProjectLink()->unlinkNet(net, owner);
  for (SheetNetNode* node = net->firstNode; node;) {
    for (SheetWire*& slot : node->wireSlots) {
      if (!slot) continue;
      if (!scrap) Invalidate(slot->bounds);
      // Clears the wire from the nodes at both its ends, so a later node no longer shows it and it
      // is not deleted twice. The slot is read for its bounds beforehand, since the wire is gone
      // afterwards.
      DeleteSheetWire(slot, true);
    }
    SheetNetNode* next = node->next;
    FreeSheetNetNode(node);
    node = next;
  }
  net->firstNode = net->lastNode = nullptr;
  if (owner) UnlinkSheetNet(net, SearchPredecessor<SheetNet>(), &owner->firstNet, &owner->lastNet);
  FreeSheetNetBlock(net);
}

// Takes the node out of the net and frees it, deleting its wires and their labels; nothing moves
// to another node. node must belong to net. previous is the node before it, null for the first, or
// SearchPredecessor to have it looked up. The net's bounds are not updated.
void MergeNetNodes(SheetNet* net, SheetNetNode* node, SheetNetNode* previous) {
  if (!net || !node) return;
  for (SheetWire* wire : node->wireSlots)
    if (wire) DeleteSheetWire(wire, true);
  if (previous == SearchPredecessor<SheetNetNode>()) {
    previous = nullptr;
    for (SheetNetNode* at = net->firstNode; at && at != node; at = at->next) previous = at;
  }
  if (previous)
    previous->next = node->next;
  else if (net->firstNode == node)
    net->firstNode = node->next;
  if (net->lastNode == node) net->lastNode = previous;
  FreeSheetNetNode(node);
}

// ---- Nodes ------------------------------------------------------------------------------

uint64_t gPinSearchNodeWalks = 0;

// Appends the node when both links are given; otherwise it stands alone. Returns null, with the
// list untouched, when no block can be had.
SheetNetNode* NewSheetNetNode(SheetNetNode** first, SheetNetNode** last) {
  auto* node = static_cast<SheetNetNode*>(AllocSheetBlock(kNodePool, sizeof(SheetNetNode)));
  if (!node) return nullptr;
  ++gSheetNetNodesMade;
  node->stored.slotCount = kJunctionSlots;
  if (first && last) {
    if (*last)
      (*last)->next = node;
    else
      *first = node;
    *last = node;
  }
  return node;
}

void FreeSheetNetNode(SheetNetNode* node) {
  if (!node) return;
  SheetRecordFreeing(SheetRecordKind::kNode, node);
  FreeSheetBlock(kNodePool, node);
}

// Slots are numbered from 1 here and the highest free one wins; 0 means the node is full. With a
// count of 3 and only slot 3 taken, the answer is 2. The stored count is clamped first, so that a
// wrong one cannot lead outside the array.
int32_t FindFreeSheetNetSlot(const SheetNetNode* node) {
  int32_t count = std::clamp<int32_t>(node->stored.slotCount, 0, kJunctionSlots);
  for (int32_t k = count; k >= 1; --k)
    if (!node->wireSlots[k - 1]) return k;
  return 0;
}

bool IsNetSymbolPinNode(const SheetNetNode* node) {
  return IsPinNode(node) && node->component && (node->component->stored.componentFlags[0] & kComponentNetSymbol);
}

SheetNetNode* CopySheetNetNode(const SheetNetNode* node, SheetNet* net, SheetComponent* components) {
  SheetNetNode* copy = NewSheetNetNode(&net->firstNode, &net->lastNode);
  if (!copy) return nullptr;
  // The assignment below copies the source's link as well, which would tie the new net to the old
  // chain, so the copy's own link is saved and put back.
  SheetNetNode* link = copy->next;
  *copy = *node;
  copy->next = link;
  copy->net = net;
  // The copied pointer still names the source's component, so a pin node is tied by id to the one
  // in the given list. The wire slots are copied as they are and still point to the source's
  // wires.
  if (IsPinNode(node)) copy->component = FindSheetComponentById(components, node->componentId);
  return copy;
}

// ---- Wires ------------------------------------------------------------------------------

SheetWire* NewSheetWire() { return static_cast<SheetWire*>(AllocSheetBlock(kWirePool, sizeof(SheetWire))); }

// Frees the wire and its vertices only. Node slots, the wire number and the label are left alone;
// DeleteSheetWire deals with those as well.
void DisposeSheetWire(SheetWire* wire) {
  if (!wire) return;
  SheetRecordFreeing(SheetRecordKind::kWire, wire);
  DisposeHandle(wire->vertices);
  FreeSheetBlock(kWirePool, wire);
}

void DetachSheetWireFromNet(SheetNetNode* node, SheetWire* wire) {
  if (!node || !wire) return;
  // The wire is turned so that node is at its start, and it stays turned for the caller. A wire
  // with both ends on the node loses only its start.
  if (wire->endNode == node && wire->startNode != node) ReverseSheetWire(wire);
  if (wire->startNode != node) return;
  wire->startNode = nullptr;
  int32_t k = SlotIndexOf(node, wire);
  if (k >= 0) {
    node->wireSlots[k] = nullptr;
    node->stored.wireCount--;
  }
}

// Detaches the start, turns the wire to do the same at the other end, and turns it back, so its
// direction is unchanged. A wire with both ends on one node gives up one slot at each step.
void DetachSheetWireEnds(SheetWire* wire) {
  DetachSheetWireFromNet(wire->startNode, wire);
  ReverseSheetWire(wire);
  DetachSheetWireFromNet(wire->startNode, wire);
  ReverseSheetWire(wire);
}

SheetText* FindSheetWireLabelText(const SheetWire* wire) {
  // Labels are matched by wire number, which has meaning only within one sheet, so the search must
  // run on the sheet that holds the wire.
  SheetRecord* owner = (wire->flags[0] & kWireInScrap) ? gScrapSheet : gCurrentSheet;
  if (!owner) return nullptr;
  // A pass that deletes many wires keeps the sheet's label index living.
  if (SheetLabelIndex* index = SheetLabelIndex::Of(owner)) {
    const std::vector<SheetText*>& labels = index->NetLabels(wire->number);
    return labels.empty() ? nullptr : labels.front();
  }
  for (SheetText* t = WalkSheetTexts(owner); t; t = t->next)
    if (t->stored.textKind == kTextNetLabel && t->stored.ownerNumber == wire->number) return t;
  return nullptr;
}

std::unordered_set<int32_t> WiresNeedingTheirLabels(const SheetRecord* sheet) {
  std::unordered_set<int32_t> numbers;
  for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    ForEachSheetNetWire(net, [&](const SheetWire* wire) {
      if (WireNeedsItsLabel(wire)) numbers.insert(wire->number);
    });
  return numbers;
}

// Removes the wire from its nodes, number set and sheet, then frees it. The label is found by the
// wire's number, so it goes before the wire is disposed of. The bounds of the net are left for the
// caller to bring up to date.
void DeleteSheetWire(SheetWire* wire, bool withLabel) {
  if (!wire) return;
  DetachSheetWireEnds(wire);
  bool inScrap = (wire->flags[0] & kWireInScrap) != 0;
  SheetRecord* owner = inScrap ? gScrapSheet : gCurrentSheet;
  if (owner) ReleaseNumber(owner->wireNumberSet, wire->number);
  if (!inScrap) {
    Rect r = wire->bounds;
    r.top -= 1, r.left -= 1, r.bottom += 1, r.right += 1;
    Invalidate(r);
  }
  if (withLabel && owner) {
    if (SheetText* label = FindSheetWireLabelText(wire)) {
      if (!inScrap) Invalidate(label->stored.bounds);
      DeleteSheetText(label, &owner->firstText, &owner->lastText);
    }
  }
  DisposeSheetWire(wire);
}

// The box around the ends and vertices, with a margin of 3 on each side. A wire from h 10 to h 50
// at v 20 gets top 17, left 7, bottom 23, right 53. The sums are made in 32 bits and clamped, so a
// wire at the edge of the coordinate range does not wrap.
void GetSheetWireBounds(SheetWire* wire) {
  int32_t top = std::min(wire->start.v, wire->end.v), bottom = std::max(wire->start.v, wire->end.v);
  int32_t left = std::min(wire->start.h, wire->end.h), right = std::max(wire->start.h, wire->end.h);
  for (int32_t i = 0; i < wire->vertexCount && wire->vertices; ++i) {
    Point p = WireVertices(wire)[i];
    top = std::min<int32_t>(top, p.v), bottom = std::max<int32_t>(bottom, p.v);
    left = std::min<int32_t>(left, p.h), right = std::max<int32_t>(right, p.h);
  }
  wire->bounds = Rect{Clamp16(top - 3), Clamp16(left - 3), Clamp16(bottom + 3), Clamp16(right + 3)};
}

namespace {

Point WirePoint(const SheetWire* wire, int32_t i) {
  // Point 0 is the start, 1..count the vertices, count + 1 the end.
  if (i <= 0) return wire->start;
  if (i > wire->vertexCount) return wire->end;
  return WireVertices(wire)[i - 1];
}

}  // namespace

// Segment n joins points n - 1 and n, so a wire with two vertices has segments 1 to 3; other
// numbers are clamped into that range. A segment of no length counts as orthogonal.
bool IsSheetWireSegmentOrthogonal(const SheetWire* wire, int32_t n) {
  n = std::clamp<int32_t>(n, 1, wire->vertexCount + 1);
  Point a = WirePoint(wire, n - 1), b = WirePoint(wire, n);
  return a.v == b.v || a.h == b.h;
}

// index is the place, from 1, that the new vertex takes; those from there on move up. With two
// vertices, index 2 puts it between them and index 3 or more at the end. The count changes only
// once memory is there, so a failure leaves the wire as it was. The bounds are not recomputed.
bool InsertSheetWireVertex(SheetWire* wire, int32_t index, Point point) {
  int32_t count = wire->vertexCount;
  // vertexCount is a 16-bit number, and this is the most it can hold.
  if (count >= 32767) return false;
  if (!wire->vertices) {
    wire->vertices = NewHandle(4);
    if (!wire->vertices) return false;
  } else if (SetHandleSize(wire->vertices, 4 * (count + 1)) != noErr) {
    return false;
  }
  int32_t at = std::clamp<int32_t>(index, 1, count + 1) - 1;
  // Fetched only after the resize, which may move the block.
  Point* v = WireVertices(wire);
  std::memmove(v + at + 1, v + at, size_t(count - at) * 4);
  v[at] = point;
  wire->vertexCount = int16_t(count + 1);
  return true;
}

void RemoveSheetWireVertex(SheetWire* wire, int32_t index) {
  int32_t count = wire->vertexCount;
  if (index < 1 || index > count) return;
  // A wire that ends at a bus keeps its last vertex; the call then does nothing.
  if (count == 1 && (wire->flags[0] & kWireBusEnd)) return;
  if (count == 1) {
    DisposeHandle(wire->vertices);
    wire->vertices = 0;
  } else {
    // Replaces the vertex's 4 bytes with none, which closes the gap and shrinks the handle. Index
    // 2 cuts out bytes 4 to 7.
    Munger(wire->vertices, (index - 1) * 4, nullptr, 4, "", 0);
  }
  wire->vertexCount = int16_t(count - 1);
}

// Turns the direction round: nodes, points and slots of the two ends change places together, so
// each slot still belongs to its node. The nodes point to the wire itself and need no change, nor
// do the bounds.
void ReverseSheetWire(SheetWire* wire) {
  std::swap(wire->startNode, wire->endNode);
  std::swap(wire->start, wire->end);
  std::swap(wire->startSlot, wire->endSlot);
  if (wire->vertices && wire->vertexCount > 1) {
    Point* v = WireVertices(wire);
    std::reverse(v, v + wire->vertexCount);
  }
}

// Moves ends, vertices and bounds by the same amount, so the bounds need no new walk. negate takes
// back an earlier move by the same offset. The nodes are not moved.
void OffsetSheetWire(SheetWire* wire, Point offset, bool negate) {
  int16_t dv = negate ? int16_t(-offset.v) : offset.v, dh = negate ? int16_t(-offset.h) : offset.h;
  auto move = [&](Point& p) {
    p.v = int16_t(p.v + dv);
    p.h = int16_t(p.h + dh);
  };
  move(wire->start);
  move(wire->end);
  for (int32_t i = 0; i < wire->vertexCount && wire->vertices; ++i) move(WireVertices(wire)[i]);
  wire->bounds.top = int16_t(wire->bounds.top + dv);
  wire->bounds.bottom = int16_t(wire->bounds.bottom + dv);
  wire->bounds.left = int16_t(wire->bounds.left + dh);
  wire->bounds.right = int16_t(wire->bounds.right + dh);
}

bool IsSheetWireLabelAtEnd(const SheetWire* wire) {
  return (wire->flags[0] & kWireBridge) && (wire->flags[1] & kWireArrowBridge);
}

namespace {

bool IsOffPageNode(const SheetNetNode* node) {
  return node && IsNetSymbolPinNode(node) && (node->component->stored.componentFlags[0] & kComponentOffPage);
}

}  // namespace

bool WireEndsAtOffPageSymbol(const SheetWire* wire) {
  return IsOffPageNode(wire->startNode) || IsOffPageNode(wire->endNode);
}

// The start is looked at first, so it wins when both ends are at net symbols. node may be null
// when the caller wants only the component; otherwise it is set to null if neither end matches.
SheetComponent* FindWireEndNetSymbolNode(const SheetWire* wire, SheetNetNode** node) {
  for (SheetNetNode* end : {wire->startNode, wire->endNode})
    if (end && IsNetSymbolPinNode(end)) {
      if (node) *node = end;
      return end->component;
    }
  if (node) *node = nullptr;
  return nullptr;
}

namespace {

SheetNetNode* NodeWithIndex(SheetNet* net, int16_t index) {
  for (SheetNetNode* node = net->firstNode; node; node = node->next)
    if (node->stored.nodeIndex == index) return node;
  return nullptr;
}

// Puts the copy's end (start when atStart) into the slot of node, or leaves it
// open when there is no such node.
void RelinkEnd(SheetWire* copy, SheetNetNode* node, bool atStart) {
  SheetNetNode*& end = atStart ? copy->startNode : copy->endNode;
  uint8_t slot = atStart ? copy->startSlot : copy->endSlot;
  end = node;
  if (!node) return;
  // A pin node holds its wire in the first slot, whatever slot number the wire carries; other
  // nodes use the wire's number, counted from 1. A number out of range leaves the end tied to the
  // node but in no slot.
  int32_t k = IsPinNode(node) ? 0 : slot - 1;
  if (k < 0 || k >= kJunctionSlots) return;
  // Only a slot that was empty adds to the count; replacing a wire leaves it right.
  if (!node->wireSlots[k]) node->stored.wireCount++;
  node->wireSlots[k] = copy;
}

SheetWire* CopyWireBlock(const SheetWire* wire) {
  SheetWire* copy = NewSheetWire();
  if (!copy) return nullptr;
  *copy = *wire;
  copy->vertices = 0;
  // The block copy brought the source's vertex handle along, so it was cleared above. Otherwise a
  // failure here would free the source's vertices with the copy.
  if (wire->vertices) {
    copy->vertices = HandToHand(wire->vertices);
    if (!copy->vertices) {
      DisposeSheetWire(copy);
      return nullptr;
    }
  }
  return copy;
}

}  // namespace

// Puts a copy of the wire into net, matching its ends to the nodes with the same nodeIndex; an end
// without a match stays open. The net must therefore hold nodes that carry the source's indexes,
// such as those DeepCopySheetNet makes. Net flags are only added, and the copy keeps the wire's
// number.
SheetWire* CopySheetWireIntoNet(SheetWire* wire, SheetNet* net, bool deleteSource, bool withLabel) {
  SheetWire* copy = CopyWireBlock(wire);
  if (!copy) return nullptr;
  uint8_t& flags = net->stored.flags[0];
  if (wire->flags[0] & kWireBridge) flags |= kNetTransparent | kNetHasBridge;
  if (wire->flags[0] & kWireNetSymbolEnd) {
    flags |= kNetTransparent | kNetHasNetSymbolEnd;
    if (WireEndsAtOffPageSymbol(wire)) flags |= kNetLinked;
  }
  if (wire->flags[0] & kWireBusEnd) flags |= kNetBusMember;
  SheetNetNode* start = wire->startNode ? NodeWithIndex(net, wire->startNode->stored.nodeIndex) : nullptr;
  SheetNetNode* end = wire->endNode ? NodeWithIndex(net, wire->endNode->stored.nodeIndex) : nullptr;
  RelinkEnd(copy, start, true);
  RelinkEnd(copy, end, false);
  // Comes last, because the flags and the node indexes are read from the source wire and its ends.
  if (deleteSource) DeleteSheetWire(wire, withLabel);
  return copy;
}

// Copies a net with its nodes and wires into one that stands in no list. In the nodes-only mode
// the copied nodes keep pointing to the source's net and wires, so such a copy must not be
// disposed of with its slots filled. With wireNumbers given, each wire takes a new number from the
// set; with 0 it keeps its old one. Returns null on failure, after giving back what was made.
SheetNet* DeepCopySheetNet(SheetNet* net, Handle wireNumbers, void (*simplify)(SheetWire* wire)) {
  bool nodesOnly = (net->stored.flags[1] & kNetCopyNodesOnly) != 0;
  if (!nodesOnly) {
    // Numbers the source's nodes from 1, writing to the source itself. The copies carry the same
    // indexes, by which CopySheetWireIntoNet finds them.
    int16_t index = 0;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) node->stored.nodeIndex = ++index;
  }
  SheetNet* copy = NewSheetNet();
  if (!copy) return nullptr;
  copy->bus = net->bus;
  SetStoredSheetNet(copy, net->stored);
  // A new net is zero-filled: in no list yet (its link is left unwritten, so
  // that the sheet's layout index, which watches every link, stays current).
  copy->firstNode = copy->lastNode = nullptr;
  std::unordered_map<const SheetNetNode*, SheetNetNode*> copies;
  auto fail = [&]() -> SheetNet* {
    // Wires copied so far hang in the copied nodes' slots.
    if (nodesOnly) {
      // In this mode the slots hold the source's wires, which DisposeSheetNet would free along
      // with the copy.
      for (SheetNetNode* node = copy->firstNode; node; node = node->next)
        std::fill(std::begin(node->wireSlots), std::end(node->wireSlots), nullptr);
    }
    DisposeSheetNet(copy, wireNumbers);
    return nullptr;
  };
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    SheetNetNode* c = NewSheetNetNode(&copy->firstNode, &copy->lastNode);
    if (!c) return fail();
    SheetNetNode* link = c->next;
    *c = *node;
    c->next = link;
    if (!nodesOnly) {
      c->net = copy;
      // The slots are emptied and the count reset, because RelinkEnd fills them again with the
      // copied wires and counts each one.
      std::fill(std::begin(c->wireSlots), std::end(c->wireSlots), nullptr);
      c->stored.wireCount = 0;
    }
    copies[node] = c;
  }
  if (nodesOnly) return copy;
  std::unordered_set<const SheetWire*> copied;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    for (SheetWire* wire : node->wireSlots) {
      // Each source wire once, met in node order and slot order.
      if (!wire || !copied.insert(wire).second) continue;
      SheetWire* w = CopyWireBlock(wire);
      if (!w) return fail();
      if (wireNumbers) {
        int32_t number = TakeLowestNumber(wireNumbers, kMaxSixteenBitNumber);
        if (!number) {
          // This wire hangs in no slot yet, so disposing of the net would miss it.
          DisposeSheetWire(w);
          return fail();
        }
        w->number = int16_t(number);
      }
      // Runs before the ends are tied to the copied nodes: the wire still points to the source's
      // nodes at this point.
      if (simplify) simplify(w);
      // A node that is not part of the source net has no copy; the lookup then gives null and that
      // end stays open.
      SheetNetNode* start = wire->startNode ? copies[wire->startNode] : nullptr;
      SheetNetNode* end = wire->endNode ? copies[wire->endNode] : nullptr;
      RelinkEnd(w, start, true);
      RelinkEnd(w, end, false);
    }
  }
  return copy;
}

// ---- Stored forms ----------------------------------------------------------------------------

void SwapSheetNetRecord(void* record) { SwapByTemplate(record, kStoredNetTemplate); }
void SwapSheetNodeRecord(void* record) { SwapByTemplate(record, kStoredNodeTemplate); }
void SwapSheetWireRecord(void* record) { SwapByTemplate(record, kStoredWireTemplate); }

// A list apart from the nodes, so that a caller can free the wires while going through it.
std::vector<SheetWire*> SheetNetWires(const SheetNet* net) {
  std::vector<SheetWire*> wires;
  ForEachSheetNetWire(net, [&wires](SheetWire* wire) { wires.push_back(wire); });
  return wires;
}
