// What the editing room's files share and no other room uses.
#pragma once

#include <vector>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// The work of routines that act on the current sheet, done for another one.
class CurrentSheetFor {
 public:
  explicit CurrentSheetFor(SheetRecord* sheet) : outer_(gCurrentSheet) { gCurrentSheet = sheet; }
  ~CurrentSheetFor() { gCurrentSheet = outer_; }
  CurrentSheetFor(const CurrentSheetFor&) = delete;
  CurrentSheetFor& operator=(const CurrentSheetFor&) = delete;

 private:
  SheetRecord* outer_;
};

// The distinct wires in the slots of the net's nodes (in no particular order).
std::vector<SheetWire*> WiresOfNet(const SheetNet* net);
// Tidies each net of the list that is still on the sheet (tidying one may
// combine or remove another).
void NormalizeNetsStillOnSheet(SheetRecord* sheet, const std::vector<SheetNet*>& nets);
