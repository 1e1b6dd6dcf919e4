#include "schematic/database/connectivity/SheetLayoutIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/core/BitArrays.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "schematic/database/records/SheetElements.h"

namespace {

// The side of a cell, 64 points; a rectangle over more cells than kLargeCells
// goes on a list every lookup visits instead (a net across the sheet).
constexpr int32_t kLayoutCellShift = 6;
constexpr int32_t kLargeCells = 64;

int32_t LayoutCellOf(int32_t coordinate) { return (coordinate + 32768) >> kLayoutCellShift; }
uint32_t LayoutCellKey(int32_t row, int32_t column) { return (uint32_t(row) << 16) | uint32_t(column); }

// Records of one kind in the cells their rectangles reach, with their places
// in the list.
template <typename T>
class LayoutGrid {
 public:
  void Clear() {
    entries_.clear();
    byOrder_.clear();
    cells_.clear();
    large_.clear();
    nextOrder_ = 0;
    firstOrder_ = 0;
  }
  bool Holds(const T* item) const { return item && entries_.count(const_cast<T*>(item)) != 0; }
  // The item's place in the list (orders grow down the list); held items only.
  int64_t Order(const T* item) const { return entries_.at(const_cast<T*>(item)).order; }
  // The item before this one in the list, none for the first or an item not held.
  T* Before(const T* item) const {
    auto found = entries_.find(const_cast<T*>(item));
    if (found == entries_.end()) return nullptr;
    auto at = byOrder_.find(found->second.order);
    return at == byOrder_.begin() ? nullptr : std::prev(at)->second;
  }
  // At the list's end, or in front of it.
  void Append(T* item, const Rect& area) { Place(item, area, nextOrder_++); }
  void Prepend(T* item, const Rect& area) { Place(item, area, --firstOrder_); }
  void Remove(T* item) {
    auto found = entries_.find(item);
    if (found == entries_.end()) return;
    Unplace(item, found->second);
    byOrder_.erase(found->second.order);
    entries_.erase(found);
  }
  // The same place in the list, a new rectangle: the item changes cells only
  // when the rectangle reaches other cells (a net's bounds change at every
  // wire drawn, mostly within the cells they reached).
  void Move(T* item, const Rect& area) {
    auto found = entries_.find(item);
    if (found == entries_.end()) return;
    const Entry now = Reach(area, found->second.order);
    const Entry& was = found->second;
    if (now.large == was.large && now.top == was.top && now.left == was.left && now.bottom == was.bottom &&
        now.right == was.right)
      return;
    Unplace(item, was);
    found->second = now;
    PutInCells(item, now);
  }
  void Near(Point p, std::vector<T*>* out) const {
    out->clear();
    auto found = cells_.find(LayoutCellKey(LayoutCellOf(p.v), LayoutCellOf(p.h)));
    if (found != cells_.end()) out->assign(found->second.begin(), found->second.end());
    if (large_.empty()) return;
    out->insert(out->end(), large_.begin(), large_.end());
    std::sort(out->begin(), out->end(), [this](T* a, T* b) { return entries_.at(a).order < entries_.at(b).order; });
  }
  // The items of every cell the rectangle reaches, each once, in list order.
  void Meeting(const Rect& area, std::vector<T*>* out) const {
    out->clear();
    const Entry e = Reach(area, 0);
    for (int32_t row = e.top; row <= e.bottom; ++row)
      for (int32_t column = e.left; column <= e.right; ++column) {
        auto found = cells_.find(LayoutCellKey(row, column));
        if (found != cells_.end()) out->insert(out->end(), found->second.begin(), found->second.end());
      }
    out->insert(out->end(), large_.begin(), large_.end());
    std::sort(out->begin(), out->end(), [this](T* a, T* b) { return entries_.at(a).order < entries_.at(b).order; });
    out->erase(std::unique(out->begin(), out->end()), out->end());
  }

 private:
  struct Entry {
    int64_t order;
    int32_t top, left, bottom, right;  // cells reached, inclusive; none when bottom < top
    bool large;
  };
  static Entry Reach(const Rect& area, int64_t order) {
    Entry e{order, 0, 0, -1, -1, false};
    if (area.top < area.bottom && area.left < area.right) {  // else it holds no point
      e.top = LayoutCellOf(area.top), e.bottom = LayoutCellOf(area.bottom - 1);
      e.left = LayoutCellOf(area.left), e.right = LayoutCellOf(area.right - 1);
      e.large = int64_t(e.bottom - e.top + 1) * (e.right - e.left + 1) > kLargeCells;
    }
    return e;
  }
  void Place(T* item, const Rect& area, int64_t order) {
    const Entry e = Reach(area, order);
    entries_[item] = e;
    byOrder_[order] = item;
    PutInCells(item, e);
  }
  void PutInCells(T* item, const Entry& e) {
    const int64_t order = e.order;
    if (e.large) {
      Insert(&large_, item, order);
      return;
    }
    for (int32_t row = e.top; row <= e.bottom; ++row)
      for (int32_t column = e.left; column <= e.right; ++column)
        Insert(&cells_[LayoutCellKey(row, column)], item, order);
  }
  void Unplace(T* item, const Entry& e) {
    if (e.large) {
      large_.erase(std::find(large_.begin(), large_.end(), item));
      return;
    }
    for (int32_t row = e.top; row <= e.bottom; ++row)
      for (int32_t column = e.left; column <= e.right; ++column) {
        auto cell = cells_.find(LayoutCellKey(row, column));
        cell->second.erase(std::find(cell->second.begin(), cell->second.end(), item));
        if (cell->second.empty()) cells_.erase(cell);
      }
  }
  // Keeps a cell in list order; an append lands at the end at once.
  void Insert(std::vector<T*>* cell, T* item, int64_t order) {
    auto at = cell->end();
    while (at != cell->begin() && entries_.at(*(at - 1)).order > order) --at;
    cell->insert(at, item);
  }

  std::unordered_map<T*, Entry> entries_;
  std::map<int64_t, T*> byOrder_;
  std::unordered_map<uint32_t, std::vector<T*>> cells_;
  std::vector<T*> large_;  // in list order
  int64_t nextOrder_ = 0;
  int64_t firstOrder_ = 0;  // the order of the list's first item, once one was put in front
};

Rect PinSearchArea(const SheetComponent* c) {
  const Rect b = ComponentExtent(c);
  return Rect{Clamp16(b.top - 72), Clamp16(b.left - 72), Clamp16(b.bottom + 72), Clamp16(b.right + 72)};
}

struct LayoutIndex {
  const SheetRecord* sheet = nullptr;
  uint64_t count = 0;
  // The list ends seen at the last build or change the index took in: a
  // sheet record that stands where the indexed one was is not taken for it.
  const SheetComponent* firstComponent = nullptr;
  const SheetComponent* lastComponent = nullptr;
  const SheetNet* firstNet = nullptr;
  const SheetNet* lastNet = nullptr;
  LayoutGrid<SheetComponent> components;
  LayoutGrid<SheetNet> nets;
  uint64_t builds = 0;
  // The automatic numbers in the nets' names, once asked for: each net's, and
  // how many nets carry each number; read with this pool and prefix.
  bool numbered = false;
  StringPool numbersPool = 0;
  Str255 numbersPrefix{};
  std::unordered_map<const SheetNet*, int32_t> netNumbers;
  std::map<int32_t, int32_t> numberCounts;
  int32_t lowestFree = 1;  // the lowest number no net carries
  // The nets by name, once asked for: each net's name, and the nets of each
  // name by their place in the list.
  bool named = false;
  StringPool namesPool = 0;
  std::unordered_map<const SheetNet*, std::string> netNames;
  std::unordered_map<std::string, std::map<int64_t, SheetNet*>> netsByName;
  // The same by the upper-cased names, once asked for (with the names).
  bool anyCase = false;
  std::unordered_map<std::string, std::map<int64_t, SheetNet*>> netsByUpperName;
};

LayoutIndex gLayout;

// The numbers taken beside one sheet's own (SetSheetAutoNetNumbersBeside):
// kept apart from the index, which a rebuild or a sheet that goes clears.
struct NumbersBeside {
  const SheetRecord* sheet = nullptr;
  Handle numbers = 0;  // bit n - 1 for number n
};
NumbersBeside gBeside;

bool TakenBeside(int32_t n) {
  return gBeside.numbers && gBeside.sheet == gLayout.sheet && BitArrayTest(gBeside.numbers, n - 1);
}

// The lowest free number moved up past every number a net carries or that
// is taken beside the sheet.
void SettleLowestFree() {
  while (gLayout.numberCounts.count(gLayout.lowestFree) || TakenBeside(gLayout.lowestFree)) ++gLayout.lowestFree;
}

void CountNetNumber(const SheetNet* net) {
  int32_t n = 0;
  if (!ParseAutoNetNumberWith(net, gLayout.numbersPool, gLayout.numbersPrefix, &n) || n < 1) return;
  gLayout.netNumbers[net] = n;
  ++gLayout.numberCounts[n];
  SettleLowestFree();
}

void UncountNetNumber(const SheetNet* net) {
  auto found = gLayout.netNumbers.find(net);
  if (found == gLayout.netNumbers.end()) return;
  auto count = gLayout.numberCounts.find(found->second);
  if (--count->second == 0) {
    if (!TakenBeside(count->first)) gLayout.lowestFree = std::min(gLayout.lowestFree, count->first);
    gLayout.numberCounts.erase(count);
  }
  gLayout.netNumbers.erase(found);
}

// The numbers counted afresh when they were never, or with another pool or prefix.
void NumberLayoutNets(const SheetRecord* sheet) {
  CurrentSheetFor current(const_cast<SheetRecord*>(sheet));  // as the plain collection asks for the prefix
  const unsigned char* prefix = SheetNetNamePrefix(sheet);
  if (gLayout.numbered && gLayout.numbersPool == sheet->namePool &&
      std::memcmp(gLayout.numbersPrefix, prefix, size_t(prefix[0]) + 1) == 0)
    return;
  gLayout.numbered = true;
  gLayout.numbersPool = sheet->namePool;
  std::memcpy(gLayout.numbersPrefix, prefix, size_t(prefix[0]) + 1);
  gLayout.netNumbers.clear();
  gLayout.numberCounts.clear();
  gLayout.lowestFree = 1;
  for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next) CountNetNumber(net);
  SettleLowestFree();  // (no net carries a number: still past those taken beside)
}

// The net's number counted again when its name carries another.
void RecountNetNumber(const SheetNet* net) {
  int32_t n = 0;
  if (!ParseAutoNetNumberWith(net, gLayout.numbersPool, gLayout.numbersPrefix, &n) || n < 1) n = 0;
  auto found = gLayout.netNumbers.find(net);
  if ((found == gLayout.netNumbers.end() ? 0 : found->second) == n) return;
  UncountNetNumber(net);
  CountNetNumber(net);
}

// The net out of its name's nets.
void Unfile(std::unordered_map<std::string, std::map<int64_t, SheetNet*>>* byName, const std::string& name,
            const SheetNet* net) {
  auto nets = byName->find(name);
  nets->second.erase(gLayout.nets.Order(net));
  if (nets->second.empty()) byName->erase(nets);
}

void NameNet(SheetNet* net) {
  Str255 name;
  GetSheetNetName(net, gLayout.namesPool, name);
  std::string& text = gLayout.netNames[net] = PStrToString(name);
  gLayout.netsByName[text][gLayout.nets.Order(net)] = net;
  if (gLayout.anyCase) gLayout.netsByUpperName[UpperAscii(text)][gLayout.nets.Order(net)] = net;
}

void UnnameNet(const SheetNet* net) {
  auto found = gLayout.netNames.find(net);
  if (found == gLayout.netNames.end()) return;
  Unfile(&gLayout.netsByName, found->second, net);
  if (gLayout.anyCase) Unfile(&gLayout.netsByUpperName, UpperAscii(found->second), net);
  gLayout.netNames.erase(found);
}

// The net filed again under its name when that changed.
void RenameNet(SheetNet* net) {
  Str255 name;
  GetSheetNetName(net, gLayout.namesPool, name);
  auto found = gLayout.netNames.find(net);
  if (found != gLayout.netNames.end() && found->second.size() == name[0] &&
      std::memcmp(found->second.data(), name + 1, name[0]) == 0)
    return;
  UnnameNet(net);
  NameNet(net);
}

// The names read afresh when they were never, or from another pool (the
// upper-cased ones too when asked for now or before).
void NameLayoutNets(const SheetRecord* sheet, bool anyCase) {
  if (gLayout.named && gLayout.namesPool == sheet->namePool && (gLayout.anyCase || !anyCase)) return;
  gLayout.anyCase = gLayout.anyCase || anyCase;
  gLayout.named = true;
  gLayout.namesPool = sheet->namePool;
  gLayout.netNames.clear();
  gLayout.netsByName.clear();
  gLayout.netsByUpperName.clear();
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next) NameNet(net);
}

void StampLayout() {
  gLayout.count = gSheetLayoutCount;
  if (!gLayout.sheet) return;
  gLayout.firstComponent = gLayout.sheet->firstComponent;
  gLayout.lastComponent = gLayout.sheet->lastComponent;
  gLayout.firstNet = gLayout.sheet->firstNet;
  gLayout.lastNet = gLayout.sheet->lastNet;
}

// The count first: a sheet record is freed only after its count moved.
bool LayoutCurrent() {
  const SheetRecord* s = gLayout.sheet;
  return s && gLayout.count == gSheetLayoutCount && gLayout.firstComponent == s->firstComponent &&
         gLayout.lastComponent == s->lastComponent && gLayout.firstNet == s->firstNet && gLayout.lastNet == s->lastNet;
}

void LayoutFor(const SheetRecord* sheet) {
  if (gLayout.sheet == sheet && LayoutCurrent()) return;
  gLayout.sheet = sheet;
  gLayout.components.Clear();
  gLayout.nets.Clear();
  gLayout.numbered = false;
  gLayout.netNumbers.clear();
  gLayout.numberCounts.clear();
  gLayout.named = false;
  gLayout.anyCase = false;
  gLayout.netNames.clear();
  gLayout.netsByName.clear();
  gLayout.netsByUpperName.clear();
  for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next) gLayout.components.Append(c, PinSearchArea(c));
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next) gLayout.nets.Append(net, net->stored.bounds);
  ++gLayout.builds;
  StampLayout();
}

}  // namespace

void SheetComponentsNear(const SheetRecord* sheet, Point p, std::vector<SheetComponent*>* out) {
  LayoutFor(sheet);
  gLayout.components.Near(p, out);
}

void SheetNetsNear(const SheetRecord* sheet, Point p, std::vector<SheetNet*>* out) {
  LayoutFor(sheet);
  gLayout.nets.Near(p, out);
}

void SheetComponentsMeeting(const SheetRecord* sheet, const Rect& area, std::vector<SheetComponent*>* out) {
  LayoutFor(sheet);
  gLayout.components.Meeting(area, out);
}

void SheetNetsMeeting(const SheetRecord* sheet, const Rect& area, std::vector<SheetNet*>* out) {
  LayoutFor(sheet);
  gLayout.nets.Meeting(area, out);
}

NetLayoutChange NetListChangeBefore(const SheetNet* net, const SheetNet* neighbour, const NetLink* first) {
  if (!LayoutCurrent()) return NetLayoutChange::kRebuild;
  if (first == &gLayout.sheet->firstNet) return NetLayoutChange::kIndexed;
  // Another list: it cannot touch the indexed one unless they share a net.
  if (gLayout.nets.Holds(net) || gLayout.nets.Holds(neighbour)) return NetLayoutChange::kRebuild;
  return NetLayoutChange::kUnaffected;
}

void NetAppendedAfter(NetLayoutChange change, SheetNet* net) {
  if (change == NetLayoutChange::kIndexed) {
    if (gLayout.nets.Holds(net)) return;  // appended twice: left to a rebuild
    gLayout.nets.Append(net, net->stored.bounds);
    if (gLayout.numbered) CountNetNumber(net);
    if (gLayout.named) NameNet(net);
  }
  if (change != NetLayoutChange::kRebuild) StampLayout();
}

void NetPrependedAfter(NetLayoutChange change, SheetNet* net) {
  if (change == NetLayoutChange::kIndexed) {
    if (gLayout.nets.Holds(net)) return;  // put in twice: left to a rebuild
    gLayout.nets.Prepend(net, net->stored.bounds);
    if (gLayout.numbered) CountNetNumber(net);
    if (gLayout.named) NameNet(net);
  }
  if (change != NetLayoutChange::kRebuild) StampLayout();
}

void NetUnlinkedAfter(NetLayoutChange change, SheetNet* net) {
  if (change == NetLayoutChange::kIndexed) {
    if (gLayout.named) UnnameNet(net);
    gLayout.nets.Remove(net);
    if (gLayout.numbered) UncountNetNumber(net);
  }
  if (change != NetLayoutChange::kRebuild) StampLayout();
}

NetLayoutChange NetChangeBefore(const SheetNet* net) {
  if (!LayoutCurrent()) return NetLayoutChange::kRebuild;
  return gLayout.nets.Holds(net) ? NetLayoutChange::kIndexed : NetLayoutChange::kUnaffected;
}

void NetChangedAfter(NetLayoutChange change, SheetNet* net) {
  if (change == NetLayoutChange::kIndexed) {
    gLayout.nets.Move(net, net->stored.bounds);
    if (gLayout.numbered) RecountNetNumber(net);
    if (gLayout.named) RenameNet(net);
  }
  if (change != NetLayoutChange::kRebuild) StampLayout();
}

void NetFreedAfter(NetLayoutChange change) {
  // A net freed while its list holds it: the whole list goes, the index with it.
  if (change == NetLayoutChange::kUnaffected) StampLayout();
}

SheetNet* IndexedNetPredecessor(const SheetNet* net, const NetLink* first) {
  if (!LayoutCurrent() || first != &gLayout.sheet->firstNet || !gLayout.nets.Holds(net)) return nullptr;
  return gLayout.nets.Before(net);
}

void SetSheetAutoNetNumbers(const SheetRecord* sheet, Handle set) {
  LayoutFor(sheet);
  NumberLayoutNets(sheet);
  for (const auto& [n, count] : gLayout.numberCounts) BitArraySet(set, n - 1);
}

int32_t LowestFreeSheetAutoNetNumber(const SheetRecord* sheet) {
  LayoutFor(sheet);
  NumberLayoutNets(sheet);
  return gLayout.lowestFree;
}

void SetSheetAutoNetNumbersBeside(const SheetRecord* sheet, Handle numbers) {
  gBeside = numbers ? NumbersBeside{sheet, numbers} : NumbersBeside{};
  // The lowest free number found again from the first, past the numbers
  // counted and those beside (or without them now): once for a run.
  if (!gLayout.numbered) return;
  gLayout.lowestFree = 1;
  SettleLowestFree();
}

SheetNet* FirstSheetNetNamed(const SheetRecord* sheet, const std::string& name) {
  LayoutFor(sheet);
  NameLayoutNets(sheet, false);
  auto found = gLayout.netsByName.find(name);
  return found == gLayout.netsByName.end() ? nullptr : found->second.begin()->second;
}

SheetNet* FirstSheetNetNamedAnyCase(const SheetRecord* sheet, const std::string& upperName) {
  LayoutFor(sheet);
  NameLayoutNets(sheet, true);
  auto found = gLayout.netsByUpperName.find(upperName);
  return found == gLayout.netsByUpperName.end() ? nullptr : found->second.begin()->second;
}

void ForgetSheetLayout(const SheetRecord* sheet) {
  if (!sheet || gLayout.sheet != sheet) return;
  const uint64_t builds = gLayout.builds;
  gLayout = LayoutIndex{};
  gLayout.builds = builds;
}

uint64_t SheetLayoutIndexBuilds() { return gLayout.builds; }
