// The routing library's hooks. The routing code calls nothing out of itself
// through them: its imports, engineering changes and resequencing call the
// dialogs, the placement and the rat lines they use plainly. The record holds
// the library's test seams, each defaulting to the library's own work: the
// resequencing's direction question and an engineering change's placement of
// a new part and the automatic placement after it. RoutingHookRecord names
// the members for the start-up tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/HookRecords.h"
#include "platform/core/Types.h"

// The seams' defaults, each defined beside its work: the direction dialog
// over the resequencing's scan settings (resequence/Resequence; false when
// the person cancelled it, and nothing is renumbered); a part created and
// labelled from the parts list's fields at the board origin
// (netlist/PartsListImport; false when nothing was made); the automatic
// placement of the parts an engineering change added after `after` (all of
// them without it) within the change's placement area (eco/BoardEcoImport).
bool AskResequenceScan(const Rect& board, Rect* tile, uint8_t* horizontalFirst, uint8_t* leftToRight,
                       uint8_t* topToBottom);
bool PlacePartsFromList(const unsigned char* partName, const unsigned char* reference, const unsigned char* description,
                        const unsigned char* shapeField, int32_t p1, int32_t p2, int32_t p3);
void PlaceEcoParts(Handle after);

struct RoutingHooks {
  // ---- Test seams ------------------------------------------------------------------------
  bool (*askResequenceDirection)(const Rect& board, Rect* tile, uint8_t* horizontalFirst, uint8_t* leftToRight,
                                 uint8_t* topToBottom) = AskResequenceScan;
  bool (*ecoPlacePart)(ConstStringPtr name, ConstStringPtr reference, ConstStringPtr description, ConstStringPtr shape,
                       int32_t p1, int32_t p2, int32_t p3) = PlacePartsFromList;
  void (*ecoAutoPlace)(Handle after) = PlaceEcoParts;
};
extern RoutingHooks gRoutingHooks;

HookRecordInfo RoutingHookRecord();
// The library's records, for the start-up tests of the programs built on it.
std::vector<HookRecordInfo> BoardRoutingHookRecords();
