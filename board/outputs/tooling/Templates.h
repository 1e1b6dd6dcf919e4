// Drill and outline templates: board objects built from the artwork of a
// source layer onto a destination layer, for a fabrication tool to output as
// a drill chart or a board outline film.
//
//   MakeDrillTemplate(kDesignWindowKind, 2, 31);    // asks about vias, old templates
//   MakeOutlineTemplate(kDesignWindowKind, 1, 30);  // the area objects' perimeter
//
// A drill template ("DRILL TEMPLATE", appended at the end of the object
// list) holds one drill symbol (marker, kind 55) per drilled hole, numbered
// by hole size; the outline template ("OUTLINE", made the first object)
// holds copies of the perimeter elements. Both work in the design window and
// in the footprint editor (kind 265), where the symbols or copies join the
// footprint: from its own elements, with no vias. Each returns true when it
// changed the window's document.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Memory.h"

constexpr int16_t kDrillSymbolSize = 40;
constexpr int32_t kDrillSizeSlots = 32;

inline constexpr const char kDrillTemplateName[] = "DRILL TEMPLATE";
inline constexpr const char kOutlineTemplateName[] = "OUTLINE";

inline constexpr const char kAddViasQuestion[] = "Add ALL FeedThroughs to this tool.";
inline constexpr const char kKeepDrillQuestion[] = "Do you wish to keep previous DRILL Templates or delete them? ";
inline constexpr const char kKeepOutlineQuestion[] = "Do you wish to keep previous OUTLINE Templates or delete them? ";
inline constexpr const char kNoDevicesMessage[] =
    "There are no devices in this design. Drill template can not be made!";
inline constexpr const char kNoHolesMessage[] = "No drill holes were found on the specified source layer!";
inline constexpr const char kViasAddedMessage[] = "Via holes were found and added to the Template.";
inline constexpr const char kTemplateMemoryMessage[] = "Template Failed! Memory allocation error.";
inline constexpr const char kNoPerimeterMessage[] =
    "Template Failed! No Perimeter Elements were found on source layer.";
inline constexpr const char kImproperPerimeterMessage[] =
    "Template Failed! Perimeter definition is improper or incomplete.";

// Element kinds that are drilled when their hole (PARAM2) is not 0: pads,
// holes and pads with a thermal gap.
bool IsHoleElementKind(int16_t kind);

bool MakeDrillTemplate(int16_t windowKind, int16_t sourceLayer, int16_t destinationLayer);
bool MakeOutlineTemplate(int16_t windowKind, int16_t sourceLayer, int16_t destinationLayer);

// Gives every drill symbol (kind 55, PARAM4 > 0) of the object the number of
// its size in the table (pin index), adding sizes as they are met; stops at
// once when output was cancelled (gPlotOutputFailed).
void NumberDrillSymbols(Handle templateObject, DrillSymbolSlot* table, int16_t* count);
// The number of the size: its entry's count grows, or a new entry is added
// while fewer than 32 exist; 0 for a 33rd size and later ones.
int16_t FindDrillSizeSlot(DrillSymbolSlot* table, int16_t* count, int16_t size);
