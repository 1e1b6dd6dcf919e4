// Solder mask and plane masks: mask artwork derived from the copper of a
// source layer, as one new object on a destination layer (a mask with more
// shapes than one object holds, in as many objects as it needs).
//
//   MakeSolderMask(kDesignWindowKind, 2, 29, 5);   // openings grown by 5 mils
//   MakePlaneMask(kDesignWindowKind, 2, 28, 12);   // clearances in a plane
//
// "SOLDER MASK" opens every pad, line pad and (as the options say) line and
// via of the source layer, grown by the clearance. "GND/PWR MASK" is a
// positive rectangle over the board outline template with clear shapes
// (element flag bit 15) around every element, via, track segment and text of
// the source layer. A mask is complete or not made at all. In the footprint
// editor (kind 265) the mask joins the footprint: its selected elements make
// no solder-mask openings, there are no vias or tracks, and the plane covers
// the footprint. Each returns true when it changed the window's document.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"

inline constexpr const char kSolderMaskName[] = "SOLDER MASK";
inline constexpr const char kPlaneMaskName[] = "GND/PWR MASK";

inline constexpr const char kMaskViasQuestion[] = "Mask ALL FeedThroughs and add them to this tool.";
inline constexpr const char kNoOutlineMessage[] = "No perimeter tooling elements were found.";
inline constexpr const char kEmptySolderMaskMessage[] =
    "Soldermask was not created because the source specification was empty.";
inline constexpr const char kSolderMaskMemoryMessage[] = "Soldermask construction was not completed. Please Try again.";
inline constexpr const char kPlaneMaskMemoryMessage[] = "Plane mask construction was not completed. Please Try again.";
// The footprint editor holds one object, which is no plane: a mask's clear
// shapes joined to it would print as copper over every pad.
inline constexpr const char kPlaneMaskInEditorMessage[] =
    "A plane mask cannot be made in the footprint editor: its clearances would print as copper. "
    "Make the plane mask in the design window.";

// Indexes of the design's three solder-mask options.
enum : int32_t {
  kMaskAllVias = 0,       // "Include all vias"
  kMaskLineGraphics = 1,  // "Include Line Element Graphics"
  kMaskSkipSelected = 2,  // "Do NOT include selected items."
};

bool MakeSolderMask(int16_t windowKind, int16_t sourceLayer, int16_t destinationLayer, int16_t clearance);
bool MakePlaneMask(int16_t windowKind, int16_t sourceLayer, int16_t destinationLayer, int16_t clearance);
