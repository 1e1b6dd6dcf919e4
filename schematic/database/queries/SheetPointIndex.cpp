#include "schematic/database/queries/SheetPointIndex.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/draw/Geometry.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"

namespace {

// The side of a grid cell of the component index, in points.
constexpr int32_t kCellShift = 6;

uint32_t PointKey(int32_t v, int32_t h) { return (uint32_t(uint16_t(v)) << 16) | uint16_t(h); }
// The slot a key's search begins at: the key's Fibonacci hash, its top bits.
uint32_t SlotHash(uint32_t key, int shift) { return uint32_t((key * 0x9E3779B9u) >> shift); }
int32_t CellOf(int32_t coordinate) { return (coordinate + 32768) >> kCellShift; }
uint32_t CellKey(int32_t row, int32_t column) { return (uint32_t(row) << 16) | uint32_t(column); }

// The area a component's pins are searched in, as the plain walk grows it.
Rect SearchArea(const SheetComponent* c) {
  Rect r = ComponentExtent(c);
  InsetRect(&r, -72, -72);
  return r;
}

}  // namespace

SheetPointIndex::SheetPointIndex(const SheetRecord* sheet) : sheet_(sheet) {
  // The pin nodes a pin find can give, in walk order, with their components'
  // ids, read as the walk passes each node.
  std::vector<std::pair<int32_t, PinEntry>> pins;
  int32_t least = INT32_MAX, most = INT32_MIN;
  int32_t netOrder = 0;
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next, ++netOrder)
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (!IsPinNode(node) || !PtInRect(node->stored.position, &net->stored.bounds)) continue;
      pins.emplace_back(node->componentId, PinEntry{node->stored.position, netOrder, node});
      least = std::min(least, node->componentId);
      most = std::max(most, node->componentId);
    }
  // Ids come from a sheet's 16-bit numbering; a spread far beyond that
  // (damage) is left to the position table rather than given a table of ids.
  if (pins.empty() || int64_t(most) - least > int64_t(4) * int64_t(pins.size()) + 65536) return;
  pinsByOwner_ = true;
  firstPinOwner_ = least;
  // Each component's pins kept in walk order.
  GroupByOwner(pins, least, most, &pinStarts_, &pins_);
}

void SheetPointIndex::IndexPositions() const {
  int32_t netOrder = 0;
  for (SheetNet* net = WalkSheetNets(sheet_); net; net = net->next, ++netOrder)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      nodes_.push_back(NodeEntry{node, net, 0, netOrder});
  // Slots for half again the nodes or more (fewer positions than nodes).
  int bits = 4;
  while ((size_t(1) << bits) < nodes_.size() + nodes_.size() / 2 + 1) ++bits;
  slots_.assign(size_t(1) << bits, Slot{0, 0});
  slotShift_ = 32 - bits;
  const size_t mask = slots_.size() - 1;
  // From the last node back, each put before the others at its position:
  // a position's nodes end up in walk order.
  for (size_t i = nodes_.size(); i-- > 0;) {
    const Point at = nodes_[i].node->stored.position;
    const uint32_t key = PointKey(at.v, at.h);
    size_t slot = SlotHash(key, slotShift_);
    while (slots_[slot].first != 0 && slots_[slot].key != key) slot = (slot + 1) & mask;
    nodes_[i].nextHere = slots_[slot].first;
    slots_[slot] = Slot{key, uint32_t(i + 1)};
  }
}

uint32_t SheetPointIndex::FirstAt(uint32_t key) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = SlotHash(key, slotShift_);; slot = (slot + 1) & mask) {
    const Slot& s = slots_[slot];
    if (s.first == 0) return 0;
    if (s.key == key) return s.first;
  }
}

void SheetPointIndex::IndexComponents() const {
  componentsIndexed_ = true;
  for (SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) {
    const Rect r = SearchArea(c);
    if (r.top >= r.bottom || r.left >= r.right) continue;  // holds no point
    for (int32_t row = CellOf(r.top); row <= CellOf(r.bottom - 1); ++row)
      for (int32_t column = CellOf(r.left); column <= CellOf(r.right - 1); ++column)
        cells_[CellKey(row, column)].push_back(c);
  }
}

const SheetPointIndex::NodeEntry* SheetPointIndex::FindEntryAtPoint(Point* point, bool exact,
                                                                    int32_t pinSelector) const {
  if (slots_.empty()) IndexPositions();
  const NodeEntry* best = nullptr;      // its place in nodes_ is its order in the walk
  const int32_t reach = exact ? 0 : 3;  // the walk takes nodes less than 4 points off both ways
  for (int32_t dv = -reach; dv <= reach; ++dv)
    for (int32_t dh = -reach; dh <= reach; ++dh) {
      const int32_t v = point->v + dv, h = point->h + dh;
      if (v < INT16_MIN || v > INT16_MAX || h < INT16_MIN || h > INT16_MAX) continue;
      for (uint32_t at = FirstAt(PointKey(v, h)); at != 0; at = nodes_[at - 1].nextHere) {
        const NodeEntry& entry = nodes_[at - 1];
        if (best && &entry >= best) break;  // a position's nodes are in walk order
        const SheetNetNode* node = entry.node;
        const int16_t slots = node->stored.slotCount;
        const bool candidate = pinSelector == 0 || (pinSelector > 0 && slots == pinSelector) ||
                               (pinSelector < 0 && IsPinNode(node) && node->componentId == -pinSelector);
        if (!candidate || !PtInRect(*point, &entry.net->stored.bounds)) continue;
        best = &entry;
        break;
      }
    }
  if (best) *point = best->node->stored.position;
  return best;
}

SheetNetNode* SheetPointIndex::FindNetAtPoint(Point* point, bool exact, int32_t pinSelector) const {
  const NodeEntry* found = FindEntryAtPoint(point, exact, pinSelector);
  return found ? found->node : nullptr;
}

SheetNetNode* SheetPointIndex::FindPinNodeAt(int32_t componentId, Point point, int32_t* netOrder) const {
  *netOrder = -1;
  if (componentId == INT32_MIN) return nullptr;  // no selector asks for it
  const int64_t at = int64_t(componentId) - firstPinOwner_;
  if (!pinsByOwner_ || componentId <= 0) {
    // As the general find: a selector of 0 or more asks another question.
    const NodeEntry* found = FindEntryAtPoint(&point, true, -componentId);
    if (!found) return nullptr;
    *netOrder = found->netOrder;
    return found->node;
  }
  if (at < 0 || at + 1 >= int64_t(pinStarts_.size())) return nullptr;
  for (uint32_t i = pinStarts_[size_t(at)]; i < pinStarts_[size_t(at) + 1]; ++i) {
    const PinEntry& pin = pins_[i];
    if (pin.position.h == point.h && pin.position.v == point.v) {
      *netOrder = pin.netOrder;
      return pin.node;
    }
  }
  return nullptr;
}

SheetComponent* SheetPointIndex::FindSymbolPinAtPoint(Point* point, bool exact, SheetElement** pin,
                                                      int16_t* direction) const {
  if (!componentsIndexed_) IndexComponents();
  auto found = cells_.find(CellKey(CellOf(point->v), CellOf(point->h)));
  if (found != cells_.end())
    for (SheetComponent* c : found->second)
      if (SheetElement* e = FindPinNearComponent(sheet_, c, point, exact, direction)) {
        if (pin) *pin = e;
        return c;
      }
  if (pin) *pin = nullptr;
  return nullptr;
}
