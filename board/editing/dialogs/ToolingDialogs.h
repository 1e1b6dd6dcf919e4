// Two Edit-menu dialogs: "Make Special Tooling" (600, Edit 2312) makes a drill
// template, a solder mask, a ground/power plane mask or a board outline
// template from a source layer onto a destination layer; "Global Pad Modify"
// (607, Edit 2310) rewrites the sizes, kind and thermal gap of many pads at
// once, of all pads or of those matching given old values.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"

enum : int32_t {
  kSpecialToolingDialogId = 600,
  kPadModifyDialogId = 607,
};

enum : uint16_t {
  kGlobalPadModifyCommand = 2310,
  kMakeSpecialToolingCommand = 2312,
};

// Items of dialog 600.
enum : int16_t {
  kToolingDone = 1,
  kToolingMakeIt = 2,
  kToolingDrill = 3,
  kToolingSolderMask = 4,
  kToolingPlane = 5,
  kToolingOutline = 6,
  kToolingRadius = 7,
  kToolingSource = 8,
  kToolingDestination = 9,
};

// Items of dialog 607.
enum : int16_t {
  kPadModifyDone = 1,
  kPadModifyUpdate = 2,
  kPadModifyAll = 5,
  kPadModifyMatch = 6,
  kPadModifyOutside = 7,
  kPadModifyLength = 8,
  kPadModifyHole = 9,
  kPadModifyGap = 10,
  kPadModifyKind = 11,
  kPadModifyOldOutside = 13,  // 13..16: old outside, length, hole, gap
  kPadModifyOldLength = 14,
  kPadModifyOldHole = 15,
  kPadModifyOldGap = 16,
  kPadModifyOldKind = 17,
  kPadModifyNewOutside = 19,  // 19..22: new outside, length, hole, gap
  kPadModifyNewLength = 20,
  kPadModifyNewHole = 21,
  kPadModifyNewGap = 22,
  kPadModifyNewKind = 23,
  kPadModifySelectedOnly = 24,
  kPadModifyCount = 26,
  kPadModifyOldPreview = 27,
  kPadModifyNewPreview = 28,
};

// The messages of the two dialogs.
inline constexpr const char kSameLayersMessage[] = "Source and Destination Layers must be different.";
inline constexpr const char kDestinationRangeMessage[] = "Destination layer is out of range!";
inline constexpr const char kShrunkMaskQuestion[] =
    "Are you sure you want the mask elements to be smaller than the source elements?";
inline constexpr const char kPlaneRadiusMessage[] =
    "The Grow Radius setting is inappropriate for this type of tooling.";
inline constexpr const char kNegativeRadiusMessage[] =
    "The Grow Radius setting can not be negative before leaving this dialogue.";
inline constexpr const char kPadUndoQuestion[] =
    "This Operation CANNOT BE UNDONE!! Please confirm you wish to continue.";
inline constexpr const char kMatchModeMessage[] = "Used in MATCH PARAMs mode.";
inline constexpr const char kSwitchOffMessage[] =
    "Value can not be entered or altered until Specification Options checked.";
inline constexpr const char kNothingSpecifiedMessage[] = "Nothing was specified.";

#pragma pack(push, 2)
// What Global Pad Modify changes and how it picks the pads.
struct PadModifyRecord {
  uint8_t allPads;       // 1 every pad ("ALL"), 0 pads matching the chosen old values
  uint8_t selectedOnly;  // only pads of selected objects
  uint8_t outsideOn;     // "Specific OD"
  uint8_t holeOn;        // "Specific ID"
  uint8_t lengthOn;      // "Specific Padlength"
  uint8_t kindOn;        // "Specific Pad Type"
  uint8_t gapOn;         // "Thermal GAP"
  uint8_t reserved;
  int16_t oldOutside, newOutside;
  int16_t oldHole, newHole;
  int16_t oldLength, newLength;
  int16_t oldKind, newKind;
  int16_t oldGap, newGap;
};
#pragma pack(pop)

// The settings offered again each time (kinds 1, gaps 10 at start).
extern PadModifyRecord gPadModifyRecord;

// Dialog 600 for the window kind (264 design, 265 footprint editor). *radius
// is the grow radius the caller's settings copy carries (may be null); it
// gets the confirmed radius. The OK flag.
bool MakeSpecialToolingDialog(int16_t windowKind, int16_t* radius);
// Dialog 607; the record is copied back when the dialog ends with "DONE".
void GlobalPadModifyDialog(int16_t windowKind, PadModifyRecord* record);
// Applies the record to the pads of the current design (kind 264): the
// number of pads changed. "Nothing was specified." and 0 when none of outer
// diameter, hole, length and kind is chosen.
int16_t GlobalPadModify(int16_t windowKind, const PadModifyRecord* record);

// Edit 2310 and 2312 (1 when the id is one of them), for the Edit handler.
uint8_t DoToolingCommand(int16_t windowKind, uint16_t id, int16_t* radius);
