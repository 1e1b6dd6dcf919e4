// The point lookups of FindSheetNetAtPoint and FindSymbolPinAtPoint for a run
// of many lookups over a sheet that does not change meanwhile (collecting a
// sheet's pins for the design database): net nodes by their position, pin
// nodes by their component, and components by a grid of their pin-search areas, so that a lookup visits only
// what lies near the point instead of every net and component of the sheet.
// Every answer is the one the plain walk gives: the first match in the
// sheet's list order.
//
//   SheetPointIndex index(sheet);   // after the last change to the sheet
//   Point at = pinPoint;
//   SheetNetNode* node = index.FindNetAtPoint(&at, true, -componentId);
//
// Any change to the sheet's nets, nodes or components (added, removed, moved
// or re-bounded) makes the index stale: build a new one.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

class SheetPointIndex {
 public:
  explicit SheetPointIndex(const SheetRecord* sheet);

  // As FindSheetNetAtPoint(sheet, point, exact, pinSelector).
  SheetNetNode* FindNetAtPoint(Point* point, bool exact, int32_t pinSelector) const;
  // As FindNetAtPoint(point, true, -componentId), for the point itself (an
  // exact find moves no point), and the place of the node's net in the
  // sheet's net list (0 the first; -1 when nothing is found) in *netOrder.
  // The answer comes from a table of each component's pins, a few
  // neighbouring entries; through the position table, collecting a large
  // sheet's pins would read three or four places far apart per pin.
  SheetNetNode* FindPinNodeAt(int32_t componentId, Point point, int32_t* netOrder) const;
  // As FindSymbolPinAtPoint(sheet, sheet->firstComponent, point, exact, pin, direction).
  SheetComponent* FindSymbolPinAtPoint(Point* point, bool exact, SheetElement** pin, int16_t* direction) const;

 private:
  struct NodeEntry {
    SheetNetNode* node;
    const SheetNet* net;
    uint32_t nextHere;  // the next node at its position in walk order, + 1; 0: none
    int32_t netOrder;   // its net's place in the net list
  };
  // A position's slot: its key and its first node in walk order, + 1 (0: an
  // empty slot).
  struct Slot {
    uint32_t key;
    uint32_t first;
  };
  // A pin node of a component, in walk order among the component's.
  struct PinEntry {
    Point position;
    int32_t netOrder;
    SheetNetNode* node;
  };
  void IndexComponents() const;
  // The nodes in walk order and the position table, made at the first find
  // that asks them.
  void IndexPositions() const;
  // FindNetAtPoint's find: the node's entry, or none.
  const NodeEntry* FindEntryAtPoint(Point* point, bool exact, int32_t pinSelector) const;
  // The first node at the position of the key, + 1; 0 when none is there.
  uint32_t FirstAt(uint32_t key) const;

  const SheetRecord* sheet_;
  // The nodes in walk order (nets in list order, their nodes in list order:
  // a node's place in it is its order), and by exact position a flat table
  // of slots, a lookup's one or two cache lines, rather than a search of a
  // sorted table or a table of lists made a position at a time.
  mutable std::vector<NodeEntry> nodes_;
  mutable std::vector<Slot> slots_;
  mutable int slotShift_ = 32;
  // Pin nodes by component: the pins of component firstPinOwner_ + k are
  // pins_[pinStarts_[k]] up to pins_[pinStarts_[k + 1]]; only nodes that
  // lie within their net's bounds (the others are never found).
  // pinsByOwner_ false when the ids spread too far for a table by id (the
  // position table answers then).
  bool pinsByOwner_ = false;
  int32_t firstPinOwner_ = 0;
  std::vector<uint32_t> pinStarts_;
  std::vector<PinEntry> pins_;
  // Grid cell -> components in list order, made at the first component lookup.
  mutable bool componentsIndexed_ = false;
  mutable std::unordered_map<uint32_t, std::vector<SheetComponent*>> cells_;
};
