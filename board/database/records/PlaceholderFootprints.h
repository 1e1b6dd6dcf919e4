// The placeholder footprints: what the parts-list and engineering-change
// imports put on the board for a part whose footprint they could not find
// (made by board/footprints/generators). Their marks live here, below the
// outputs, so that a photoplot can tell that the board still holds stand-ins:
//
//   const std::vector<Handle> left = PlaceholderFootprints(design);
//   if (!left.empty()) ShowNoteAlert(PlaceholderFootprintsNote(design, left));
//
// A placeholder is an imported part (object flag bit 3) that still carries its
// box; a footprint put in its place (Replace Footprint) no longer does.
#pragma once

#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Types.h"

// The box beside the in-line pads of the placeholder of an unknown footprint:
// a rectangle (kind 8) of pen 20, 300 wide and 700 tall.
inline constexpr int16_t kUnknownBoxPen = 20;
inline constexpr int16_t kUnknownBoxWidth = 300;
inline constexpr int16_t kUnknownBoxHeight = 700;
// The crossed box of the engineering-change placeholder: a rectangle of pen 10,
// 200 wide, and its two diagonals (kind 7, pen 10).
inline constexpr int16_t kPinListBoxPen = 10;
inline constexpr int16_t kPinListBoxWidth = 200;

// Whether the object is an imported part that still carries a placeholder's
// box (in whichever quarter turn it was placed).
bool IsPlaceholderFootprint(Handle object);
// The design's placeholders, in object-list order.
std::vector<Handle> PlaceholderFootprints(const DesignRecord* design);
// What a photoplot says of them: how many, their reference designators, and
// that their pads stand in for the parts' footprints (at most 255 bytes).
std::string PlaceholderFootprintsNote(const DesignRecord* design, const std::vector<Handle>& placeholders);
