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
    uint32_t order;  // place in the walk: nets in list order, their nodes in list order
    SheetNetNode* node;
    const SheetNet* net;
  };
  void IndexComponents() const;

  const SheetRecord* sheet_;
  // The nodes by exact position: the positions' keys in order, and beside
  // them the nodes, each position's in walk order (two flat tables a lookup
  // searches, rather than a table of lists made a position at a time).
  std::vector<uint32_t> keys_;
  std::vector<NodeEntry> nodes_;
  // Grid cell -> components in list order, made at the first component lookup.
  mutable bool componentsIndexed_ = false;
  mutable std::unordered_map<uint32_t, std::vector<SheetComponent*>> cells_;
};
