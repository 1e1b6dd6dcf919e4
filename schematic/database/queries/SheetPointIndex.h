// The point lookups of FindSheetNetAtPoint and FindSymbolPinAtPoint for a run
// of many lookups over a sheet that does not change meanwhile (collecting a
// sheet's pins for the design database): net nodes by their position and
// components by a grid of their pin-search areas, so that a lookup visits only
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
  // As FindSymbolPinAtPoint(sheet, sheet->firstComponent, point, exact, pin, direction).
  SheetComponent* FindSymbolPinAtPoint(Point* point, bool exact, SheetElement** pin, int16_t* direction) const;

 private:
  struct NodeEntry {
    SheetNetNode* node;
    const SheetNet* net;
    uint32_t nextHere;  // the next node at its position in walk order, + 1; 0: none
  };
  // A position's slot: its key and its first node in walk order, + 1 (0: an
  // empty slot).
  struct Slot {
    uint32_t key;
    uint32_t first;
  };
  void IndexComponents() const;
  // The first node at the position of the key, + 1; 0 when none is there.
  uint32_t FirstAt(uint32_t key) const;

  const SheetRecord* sheet_;
  // The nodes in walk order (nets in list order, their nodes in list order:
  // a node's place in it is its order), and by exact position a flat table
  // of slots, a lookup's one or two cache lines, rather than a search of a
  // sorted table or a table of lists made a position at a time.
  std::vector<NodeEntry> nodes_;
  std::vector<Slot> slots_;
  int slotShift_ = 32;
  // Grid cell -> components in list order, made at the first component lookup.
  mutable bool componentsIndexed_ = false;
  mutable std::unordered_map<uint32_t, std::vector<SheetComponent*>> cells_;
};
