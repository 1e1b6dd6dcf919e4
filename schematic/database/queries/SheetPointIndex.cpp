#include "schematic/database/queries/SheetPointIndex.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/draw/Geometry.h"
#include "schematic/database/queries/SheetQueries.h"

namespace {

// The side of a grid cell of the component index, in points.
constexpr int32_t kCellShift = 6;

uint32_t PointKey(int32_t v, int32_t h) { return (uint32_t(uint16_t(v)) << 16) | uint16_t(h); }
int32_t CellOf(int32_t coordinate) { return (coordinate + 32768) >> kCellShift; }
uint32_t CellKey(int32_t row, int32_t column) { return (uint32_t(row) << 16) | uint32_t(column); }

// The area a component's pins are searched in, as the plain walk grows it.
Rect SearchArea(const SheetComponent* c) {
  Rect r = c->stored.bounds;
  InsetRect(&r, -72, -72);
  return r;
}

}  // namespace

SheetPointIndex::SheetPointIndex(const SheetRecord* sheet) : sheet_(sheet) {
  std::vector<std::pair<uint32_t, NodeEntry>> entries;
  uint32_t order = 0;
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      entries.emplace_back(PointKey(node->stored.position.v, node->stored.position.h), NodeEntry{order++, node, net});
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.order < b.second.order;
  });
  keys_.reserve(entries.size());
  nodes_.reserve(entries.size());
  for (const auto& [key, entry] : entries) {
    keys_.push_back(key);
    nodes_.push_back(entry);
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

SheetNetNode* SheetPointIndex::FindNetAtPoint(Point* point, bool exact, int32_t pinSelector) const {
  const NodeEntry* best = nullptr;
  const int32_t reach = exact ? 0 : 3;  // the walk takes nodes less than 4 points off both ways
  for (int32_t dv = -reach; dv <= reach; ++dv)
    for (int32_t dh = -reach; dh <= reach; ++dh) {
      const int32_t v = point->v + dv, h = point->h + dh;
      if (v < INT16_MIN || v > INT16_MAX || h < INT16_MIN || h > INT16_MAX) continue;
      const uint32_t key = PointKey(v, h);
      for (size_t at = size_t(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
           at < keys_.size() && keys_[at] == key; ++at) {
        const NodeEntry& entry = nodes_[at];
        if (best && entry.order >= best->order) break;  // entries are in walk order
        const SheetNetNode* node = entry.node;
        const int16_t slots = node->stored.slotCount;
        const bool candidate = pinSelector == 0 || (pinSelector > 0 && slots == pinSelector) ||
                               (pinSelector < 0 && IsPinNode(node) && node->componentId == -pinSelector);
        if (!candidate || !PtInRect(*point, &entry.net->stored.bounds)) continue;
        best = &entry;
        break;
      }
    }
  if (!best) return nullptr;
  *point = best->node->stored.position;
  return best->node;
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
