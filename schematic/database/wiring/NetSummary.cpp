/*
 * Keeps running totals of what each node contributes to a net (flags, pins, wire bounds), so that
 * normalising after a change reads the affected nodes rather than the whole net. SummariseSheetNet
 * builds the totals in one walk, and NormalizeSummarisedNet then tidies from a queue of changed
 * nodes, swaps their old contributions for new ones and settles the net from the totals. This
 * holds only while each share records exactly what was counted for its node, so a share is taken
 * back before it is filled again or erased.
 */
#include "schematic/database/wiring/NetSummary.h"

#include <algorithm>
#include <unordered_set>

#include "schematic/database/wiring/NetTidy.h"

namespace {

// A side whose count falls to zero is erased, so the first and last keys are always sides still in
// use. With two wire ends at top 40 and one at 60, the smallest top becomes 60 once both 40s are
// taken back.
void Count(std::map<int16_t, int32_t>& sides, int16_t side, int32_t by) {
  auto at = sides.emplace(side, 0).first;
  if ((at->second += by) == 0) sides.erase(at);
}

}  // namespace

// Overwrites the share but leaves its place and previous node alone. A share that is already
// counted must go through TakeBack first, or its old counts stay in the totals.
void NetSummary::Give(const SheetNetNode* node, NodeShare& share) {
  share.flags = NormalizedNodeFlags(node, linked);
  share.pin = IsPinNode(node);
  share.wires = 0;
  for (const SheetWire* wire : node->wireSlots)
    if (wire) share.bounds[share.wires++] = wire->bounds;
  pins += share.pin;
  for (int32_t bit = 0; bit < 8; ++bit) flagNodes[bit] += (share.flags >> bit) & 1;
  for (int32_t k = 0; k < share.wires; ++k) {
    const Rect& r = share.bounds[k];
    Count(tops, r.top, 1);
    Count(lefts, r.left, 1);
    Count(bottoms, r.bottom, 1);
    Count(rights, r.right, 1);
  }
}

// Works from the share alone, so it still balances the totals after the node's wires have changed
// or the node is gone.
void NetSummary::TakeBack(const NodeShare& share) {
  pins -= share.pin;
  for (int32_t bit = 0; bit < 8; ++bit) flagNodes[bit] -= (share.flags >> bit) & 1;
  for (int32_t k = 0; k < share.wires; ++k) {
    const Rect& r = share.bounds[k];
    Count(tops, r.top, -1);
    Count(lefts, r.left, -1);
    Count(bottoms, r.bottom, -1);
    Count(rights, r.right, -1);
  }
}

void NetSummary::Append(SheetNetNode* node) {
  NodeShare& share = shares[node];
  share.place = ++lastPlace;
  share.previous = last;
  Give(node, share);
  last = node;
}

void NetSummary::TakeOut(const SheetNetNode* node, const SheetNetNode* next) {
  auto found = shares.find(node);
  if (found == shares.end()) return;
  // Places are not renumbered: they are only compared, so gaps do no harm.
  if (next) {
    auto after = shares.find(next);
    if (after != shares.end()) after->second.previous = found->second.previous;
  }
  if (last == node) last = found->second.previous;
  TakeBack(found->second);
  shares.erase(found);
}

uint8_t NetSummary::Flags() const {
  uint8_t found = 0;
  for (int32_t bit = 0; bit < 8; ++bit)
    if (flagNodes[bit] > 0) found |= uint8_t(1u << bit);
  return found;
}

// The four maps gain and lose entries together, so testing one is enough. Without wires the result
// is the inverted rectangle, which any union replaces.
Rect NetSummary::Bounds() const {
  Rect bounds{32767, 32767, -32767, -32767};
  if (!tops.empty()) {
    bounds.top = std::min(bounds.top, tops.begin()->first);
    bounds.left = std::min(bounds.left, lefts.begin()->first);
    bounds.bottom = std::max(bounds.bottom, bottoms.rbegin()->first);
    bounds.right = std::max(bounds.right, rights.rbegin()->first);
  }
  return bounds;
}

std::unique_ptr<NetSummary> SummariseSheetNet(SheetNet* net, size_t minNodes) {
  if (!net) return nullptr;
  size_t count = 0;
  for (const SheetNetNode* node = net->firstNode; node; node = node->next, ++count)
    if (NetNodeNeedsTidy(node)) return nullptr;
  if (count < minNodes) return nullptr;
  auto summary = std::make_unique<NetSummary>();
  summary->net = net;
  // Must be set before the first Append, because Give reads the nodes' flags with it.
  summary->linked = net->stored.flags[0] & kNetLinked;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) summary->Append(node);
  return summary;
}

bool NormalizeSummarisedNet(NetSummary* summary, SheetNet** netRef, const std::vector<SheetNetNode*>& changed,
                            const SummarisedTidyHooks& hooks) {
  SheetNet* net = summary->net;
  auto placeOf = [&](const SheetNetNode* node) { return summary->shares.at(node).place; };
  // The standard heap puts the greatest element on top, so the reversed comparison brings out the
  // lowest place first.
  auto later = [&](const SheetNetNode* a, const SheetNetNode* b) { return placeOf(a) > placeOf(b); };
  std::vector<SheetNetNode*> queue;  // a heap, the first in the list on top
  std::unordered_set<SheetNetNode*> queued, reread;
  for (SheetNetNode* node : changed)
    if (node && summary->shares.count(node) && queued.insert(node).second) queue.push_back(node);
  std::make_heap(queue.begin(), queue.end(), later);
  Rect area = kEmptySheetRect;
  while (!queue.empty()) {
    std::pop_heap(queue.begin(), queue.end(), later);
    SheetNetNode* node = queue.back();
    queue.pop_back();
    reread.insert(node);
    if (!NetNodeNeedsTidy(node)) continue;
    const uint64_t place = placeOf(node);
    // The neighbours, next node, component and position are read now because tidying may free the
    // node.
    std::vector<SheetNetNode*> ends;
    for (SheetWire* wire : node->wireSlots)
      if (wire)
        for (SheetNetNode* end : {wire->startNode, wire->endNode})
          if (end && end != node) ends.push_back(end);
    SheetNetNode* next = node->next;
    const SheetComponent* component = IsPinNode(node) ? node->component : nullptr;
    const Point position = node->stored.position;
    if (TidyNetNode(net, node, summary->shares.at(node).previous, &area)) {
      reread.erase(node);
      summary->TakeOut(node, next);
      if (hooks.removed) hooks.removed(node, component, position);
    }
    for (SheetNetNode* end : ends) {
      if (!summary->shares.count(end)) {
        if (hooks.foreignNode) hooks.foreignNode(end);
        continue;
      }
      reread.insert(end);
      // Like a single forward walk: if tidying place 5 touches places 3 and 8, 8 is queued while 3
      // is only read again, and the result is false if 3 then needs tidying.
      if (placeOf(end) > place && queued.insert(end).second) {
        queue.push_back(end);
        std::push_heap(queue.begin(), queue.end(), later);
      }
    }
  }
  // Settling may clear this flag after the shares were read, in which case the next call finds the
  // difference here and reads every node again.
  const uint8_t linked = net->stored.flags[0] & kNetLinked;
  if (linked != summary->linked) {
    // The nodes' flags are read again with the net's linked flag as it is now.
    summary->linked = linked;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) reread.insert(node);
  }
  bool settled = true;
  for (SheetNetNode* node : reread) {
    NodeShare& share = summary->shares.at(node);
    summary->TakeBack(share);
    summary->Give(node, share);
    if (NetNodeNeedsTidy(node)) settled = false;
  }
  // This can remove the net and clear the caller's pointer, so the nodes are checked beforehand.
  SettleTidiedSheetNet(netRef, area, summary->Flags(), summary->pins, summary->Bounds());
  return settled;
}
