// The routing library's hooks: the questions, dialogs and placement of the
// board editor's other parts that the imports, the engineering changes and
// the resequencing call. The program fills the record at start-up
// (InstallBoardEditorHooks); RoutingHookRecord names its members for the
// start-up test.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/HookRecords.h"
#include "platform/core/Types.h"

struct NetListImportOptions;

struct RoutingHooks {
  // AskNetListMergeMode: the mode in and out; false on Cancel.
  bool (*askNetListMergeMode)(int16_t* mode) = nullptr;
  // The net-list import's options dialog; false on Cancel.
  bool (*netListImportOptions)(NetListImportOptions* options) = nullptr;
  // Places the design's objects after the first objectCount (the parts just
  // imported) within the area. None until automatic placement installs it:
  // the parts then stay where the import put them.
  void (*placeImportedParts)(const Rect& area, int32_t objectCount) = nullptr;
  // The resequencing's direction question (ResequenceDirectionProc); false
  // when the person cancelled it, and nothing is renumbered. Without it the
  // session's settings are used as they stand.
  bool (*askResequenceDirection)(const Rect& board, Rect* tile, uint8_t* horizontalFirst, uint8_t* leftToRight,
                                 uint8_t* topToBottom) = nullptr;
  // An engineering change's new part placed from the parts list
  // (PlacePartsFromList) and the automatic placement after it
  // (AutoPlaceParts).
  bool (*ecoPlacePart)(ConstStringPtr name, ConstStringPtr reference, ConstStringPtr description,
                       ConstStringPtr shape, int32_t p1, int32_t p2, int32_t p3) = nullptr;
  void (*ecoAutoPlace)(Handle after) = nullptr;
  // The rat lines of a net rebuilt (ReconnectRatLines); without it the pins
  // moved into a split-off net keep the rat lines they were added with.
  void (*ecoReconnect)(int32_t netIndex, int16_t layer) = nullptr;
};
extern RoutingHooks gRoutingHooks;

HookRecordInfo RoutingHookRecord();
// The library's records, for the start-up tests of the programs built on it.
std::vector<HookRecordInfo> BoardRoutingHookRecords();
