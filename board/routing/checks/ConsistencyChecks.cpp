/*
 * Sorts a design's nets and objects into the natural order of their names, reports names that
 * occur twice, and reports nets that lack connections. Nets are sorted by moving records between
 * the slots of their store, so indexes held elsewhere are rewritten; objects are sorted by
 * relinking their list, so their handles stay valid. Both sorts work on gCurrentDesign, so the
 * wrappers that take a design make it current for the call and then put the former one back.
 */
#include "board/routing/checks/ConsistencyChecks.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/exports/CadExports.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/SessionLog.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/text/NaturalOrder.h"
#include "platform/core/Memory.h"

namespace {

std::string NetName(const NetRecord* net) {
  return std::string(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net));
}

std::string NetDamagedMessage(const std::string& name) {
  return "The net -> " + name + " <- is damaged or incomplete. We advise you to delete it.";
}

}  // namespace

std::string ObjectReference(DesignRecord* design, Handle object) {
  Str255 reference;
  GetNameEntryPString(HandleAs<DesignObject>(object)->refDes, design->labelPool, reference);
  return std::string(reinterpret_cast<const char*>(reference + 1), reference[0]);
}

// The records are copied out and written back in sorted order over the same used slots, so gaps in
// the store stay where they are. With N10, N2, N1 in slots 1, 2, 4, N1 goes to slot 1, N10 to slot
// 4 and N2 stays, which leaves 4 -> 1 and 1 -> 4 in moved. A null store counts as sorted.
bool SortNetStore(ElementArray netStore, bool report) {
  DesignRecord* design = gCurrentDesign;
  if (!netStore) return true;
  std::vector<int32_t> slots;
  std::vector<NetRecord> nets;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(netStore, &n, &p)) {
    slots.push_back(n);
    nets.push_back(*static_cast<NetRecord*>(p));
  }
  std::vector<std::string> keys(nets.size());
  for (size_t i = 0; i < nets.size(); ++i) keys[i] = NaturalKey(NetName(&nets[i]));
  std::vector<size_t> order(nets.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::unordered_map<int32_t, int32_t> moved;  // old index -> new index
  for (size_t i = 0; i < order.size(); ++i) {
    // Taken from the saved copies, because an earlier round may have overwritten the slot this net
    // came from.
    NetRecord record = nets[order[i]];
    const int32_t from = slots[order[i]], to = slots[i];
    if (from != to) moved[from] = to;
    record.ownIndex = uint32_t(to);
    std::memcpy(ElementPointer(netStore, to), &record, sizeof record);
  }
  // Each reference is looked up just once: old and new indexes overlap, so a second pass would
  // move a reference that is already right.
  if (design && design->netStore == netStore && !moved.empty()) {
    for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
      auto* o = HandleAs<DesignObject>(h);
      for (int32_t e = 1; e <= o->elementCount; ++e) {
        DesignElement* element = ObjectElement(h, e);
        if (!element) break;
        auto it = moved.find(element->net);
        if (it != moved.end()) element->net = it->second;
      }
    }
    DesignNetState* state = NetState(design);
    if (auto it = moved.find(state->currentNet); it != moved.end()) state->currentNet = it->second;
    for (TextRecord* t = design->textListHead; t; t = t->next) {
      if (t->stored.pinNode != kTextNetName) continue;
      if (auto it = moved.find(t->stored.reserved); it != moved.end()) t->stored.reserved = int16_t(it->second);
    }
    // The find state remembers a net by its index, which may now belong to another net.
    ClearFindState(design);
  }
  if (!report) return true;
  for (size_t i = 1; i < slots.size(); ++i) {
    const auto* previous = static_cast<NetRecord*>(ElementPointer(netStore, slots[i - 1]));
    const auto* net = static_cast<NetRecord*>(ElementPointer(netStore, slots[i]));
    if (NetName(net) != NetName(previous)) continue;
    WriteLogEntry("Duplicate Net Name: " + NetName(net), false);
    ShowErrorAlert(kDuplicateNetsMessage);
    return false;
  }
  return true;
}

// SortNetStore renumbers references only for the store of gCurrentDesign, hence the switch around
// the call.
bool CheckDuplicateNetNames(DesignRecord* design) {
  if (!design) return true;
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = design;
  const bool result = SortNetStore(design->netStore, true);
  gCurrentDesign = previous;
  return result;
}

bool SortObjectList(Handle* head, Handle* tail, bool report) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return false;
  std::vector<Handle> objects;
  for (Handle h = *head; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    objects.push_back(h);
    // The object is added before the test, so exactly 5000 pass and the 5001st stops the sort. No
    // link has been changed by then.
    if (objects.size() > size_t(kMaxSortedParts)) {
      ShowErrorAlert(kTooManyPartsMessage);
      return false;
    }
  }
  if (objects.empty()) return true;
  // The references, read once; the sort must not start without them.
  Handle probe = NewHandle(int32_t(objects.size()) * 18);
  // The block is only a trial of 18 bytes an object, 90000 for 5000 objects, and is freed at once;
  // a failure leaves the list as it was.
  if (!probe) {
    ShowErrorAlert(kSortMemoryMessage);
    return false;
  }
  DisposeHandle(probe);
  std::vector<std::string> keys(objects.size()), references(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    references[i] = ObjectReference(design, objects[i]);
    // Only the first 17 characters decide the order, while the duplicate test below compares whole
    // references.
    keys[i] = NaturalKey(references[i].substr(0, 17));
  }
  // Insertion before the first object whose key is not smaller: among equal
  // keys the later object comes first.
  std::vector<size_t> order(objects.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  // Each run of equal keys is reversed after the stable sort: R1 (a), C1, R1 (b) sorts to C1, a, b
  // and ends as C1, b, a.
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    while (j < order.size() && keys[order[j]] == keys[order[i]]) ++j;
    std::reverse(order.begin() + long(i), order.begin() + long(j));
    i = j;
  }
  for (size_t i = 0; i < order.size(); ++i)
    HandleAs<DesignObject>(objects[order[i]])->next = i + 1 < order.size() ? objects[order[i + 1]] : 0;
  *head = objects[order.front()];
  *tail = objects[order.back()];
  if (!report) return true;
  ResetReportOrLog();
  bool duplicate = false;
  for (size_t i = 1; i < order.size(); ++i) {
    Handle h = objects[order[i]];
    const std::string& reference = references[order[i]];
    if (!IsObjectFlag2Clear(h) || reference != references[order[i - 1]]) continue;
    if (reference == "??" || reference == "wDrawing") continue;
    const Rect& b = HandleAs<DesignObject>(h)->bounds;
    Str255 where;
    FormatBoardPoint(Point{b.top, b.left}, where);
    ReportOrLogMessage("Duplicate reference designator... > " + reference + " < near coordinates " +
                       std::string(reinterpret_cast<const char*>(where + 1), where[0]));
    duplicate = true;
  }
  if (duplicate) ShowErrorAlert(kDuplicateReferencesMessage);
  return !duplicate;
}

// False can also mean duplicates in a list that is sorted all the same, since it is relinked
// before they are looked for.
bool SortDevicesByReference(DesignRecord* design) {
  if (!design) return false;
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = design;
  const bool result = SortObjectList(&design->objectListHead, &design->objectListTail, true);
  gCurrentDesign = previous;
  return result;
}

// A net with a link count below two is judged by its pins when onePin is kComplete: none or two
// give true, exactly one gives false. Counting stops at two, since further pins cannot change the
// answer.
bool NetLacksConnections(const NetRecord* net, OnePinNets onePin) {
  if (net->links && CountElements(net->links) >= 2) return false;
  if (onePin == OnePinNets::kLacking) return true;
  int32_t pins = 0, t = 0;
  void* p = nullptr;
  while (pins < 2 && net->ties && NextUsedElement(net->ties, &t, &p))
    if (static_cast<const TieRecord*>(p)->kind == kTiePin) ++pins;
  return pins != 1;
}

// True means that damage was reported, whereas the sorting checks give false for a problem.
bool CheckDamagedNet(OnePinNets onePin) {
  DesignRecord* design = gCurrentDesign;
  if (!design || !design->netStore) return false;
  ResetReportOrLog();
  bool reported = false;
  int32_t n = 0;
  void* p = nullptr;
  ElementArray nets = WalkDesignNets(design);
  while (NextUsedElement(nets, &n, &p)) {
    const auto* net = static_cast<NetRecord*>(p);
    if (!NetLacksConnections(net, onePin)) continue;
    ReportOrLogMessage(NetDamagedMessage(NetName(net)));
    reported = true;
  }
  ResetReportOrLog();
  return reported;
}

void InstallConsistencyChecks() {
  gDatabaseHooks.sortDevicesByReference = SortDevicesByReference;
  gDatabaseHooks.checkDuplicateNetNames = CheckDuplicateNetNames;
}
