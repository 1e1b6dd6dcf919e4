// The remaining option dialogs: where imported parts are placed (with the
// search for the board outline), the scan direction and tile of reference
// renumbering, global show and hide of text classes, the options of the
// router-file and net-list imports and of appending a net list, and the
// checks of Utilities > Verify Current Design. (The incremental rotation is
// RotationDialog.h, the library maintenance choice the footprint library's.)
//
//   Rect area;
//   if (PlacePartsOptionDialog(&area)) ... place the new parts within area ...
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

enum : int32_t {
  kPlacePartsDialogId = 605,
  kResequenceDirectionDialogId = 614,
  kTextVisibilityDialogId = 603,
  kRouteImportOptionsDialogId = 611,
  kNetListImportDialogId = 606,
  kNetListMergeDialogId = 608,
  kMaintenanceUtilitiesDialogId = 518,
};

// Items the callers and tests name.
enum : int16_t {
  kPlaceCancel = 1,
  kPlaceContinue = 2,
  kPlaceWidth = 3,
  kPlaceHeight = 4,
  kPlaceOutline = 5,  // modes 5..8: items 5..8
  kPlaceSpecified = 6,
  kPlaceRightThird = 7,
  kPlaceBottomThird = 8,
  kSequenceCancel = 1,
  kSequenceContinue = 2,
  kSequenceHorizontalFirst = 3,
  kSequenceLeftToRight = 4,
  kSequenceTopToBottom = 5,
  kSequenceTileWidth = 6,
  kSequenceTileHeight = 7,
  kSequenceBoardSize = 8,
  kTextDone = 1,
  kTextUpdate = 2,
  kTextFirstClass = 3,  // classes 0..6: items 3..9
  kTextShow = 10,
  kTextHide = 11,
  kTextUpdateRepaint = 12,
  kTextCurrentLayerOnly = 13,
  kRouteAutoThermal = 3,
  kRouteReplace = 4,
  kRouteAppend = 5,
  kNetListOneLayer = 3,
  kNetListDistribute = 4,
  kNetListLayer = 5,
  kNetListReviewLayers = 6,
  kNetListAutoConnect = 7,
  kNetListWidth = 10,
  kMergeFirstMode = 4,  // modes 1..6: items 4..9
  kMaintenanceAll = 4,  // bits 0..15: items 4..19
};

// The text classes of the show/hide dialog (bit n of the class set, the
// kit's bit numbering): pin numbers, pin labels, reference designators,
// names, linked texts, miscellaneous attributes and free texts.
enum : int16_t {
  kTextClassPinNumbers = 0,
  kTextClassPinLabels = 1,
  kTextClassReferences = 2,
  kTextClassNames = 3,
  kTextClassLinked = 4,
  kTextClassMiscAttributes = 5,
  kTextClassFree = 6,
};

// The outline search: the design's objects whose name holds "OUTLINE" (in
// any case); *area becomes the last one's bounds shrunk by 100 on every
// side. An outline whose shrunk bounds are empty counts twice. With two or
// more counted, asks whether to delete them all ("DELETE") or go on
// ("PROCEED"). Returns the count.
int32_t FindBoardOutline(Rect* area);

// Dialog 605 "Place Parts Option": where new parts go. *area is the chosen
// rectangle (the start values when cancelled): the board outline's inside,
// a typed size, or a strip 2000 units across along the design area's right
// ("Right 1/3 design area") or bottom ("Bottom 1/3 design area") edge. 1 when
// "Continue" was chosen; 0 (without a dialog when no design is open)
// otherwise.
int16_t PlacePartsOptionDialog(Rect* area);

// Dialog 614 "Resequence Direction": the scan flags change as they are
// clicked; the tile's size changes with "Continue" (200..32000 less its
// corner each way). "Cancel" (also Escape and the close box) leaves a tile
// of no area 1000 x 1000 and gives false: the renumbering does not run. No
// dialog (false) without a design.
bool AskResequenceDirection(const Rect& board, Rect* tile, uint8_t* leftToRight, uint8_t* topToBottom,
                            uint8_t* horizontalFirst);

// Dialog 603 "Show/Hide Text Options": 1 when an update was applied or
// "Done" pressed.
int16_t TextVisibilityDialog(int16_t unused, int16_t windowKind);

// Dialog 611 "Input Options" of a router-file import: replace (1) or append
// (2) traces, and the defaults' auto-thermal switch. The OK flag; *mode
// changes only on OK.
bool RouteImportOptionsDialog(int16_t* mode);

// What the net-list import asks.
struct NetListImportChoices {
  uint8_t autoConnect;
  uint8_t oneLayer;
  uint8_t routingLayers[4];  // the design's routing layers (layer n is bit n - 1)
  int16_t layer;
  int32_t width;
};
// Dialog 606 "Net List Import": refuses a layer outside 1..32 (when placing
// on one layer) and a width outside 1..1000. The options change only on
// "Continue". False without a dialog when no design is open.
bool NetListImportOptionsDialog(NetListImportChoices* options);

// Dialog 608 "Append NET Options...": a merge mode 1..6 (5 and 6 are not
// offered). *mode changes only on OK.
bool AskNetListMergeMode(int16_t* mode);

// Dialog 518 "Maintenance Utilities": the checks of a design verification,
// bits 0..15 of the option set (bit 0 "Do ALL Checks" disables the others).
// The set is written only on OK.
bool MaintenanceUtilitiesDialog(uint8_t* options);
