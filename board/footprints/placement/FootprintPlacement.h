// Placing a footprint as a device: the footprint ready in the placement
// buffer (from a library channel, or the internal footprint of channel INT)
// becomes a new object of the design with its own copy of the elements and
// texts, a number, a name, a reference designator ("#" and its number unless
// the person gives one), a footprint description and attribute texts.
//
//   PreparePlacementFootprint(design);   // fills the buffer when it is empty
//   Handle placed = 0;
//   if (PlaceBufferAsDevice(point, true, true, &placed) == noErr && placed) ...
//
// A placement that fails (memory, a footprint that would leave the board, a
// cancelled attributes dialog) leaves the design as it was.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/Types.h"

constexpr const char kPlacementOutOfRangeMessage[] =
    "The footprint cannot be placed there: it would reach beyond the board's coordinates.";

// What the Device Attributes dialog edits.
struct DeviceAttributes {
  Str255 referenceDesignator;
  Str255 name;  // "Footprint Name:"
  int32_t classId;
  Str255 value;
  Str255 attributes;
  uint8_t referenceVisible;
  uint8_t nameVisible;
  uint8_t valueVisible;
  uint8_t attributesVisible;
};
// The application option that asks for the device's attributes on placement:
// the defaults' byte that turns automatic reference labels off.
bool AskAttributesOnPlacement();

// Fills an empty placement buffer: the external channel's selected footprint
// read from its library, or the internal footprint turned by the channel's
// rotation.
void PreparePlacementFootprint(DesignRecord* design);

// Places the placement buffer at p in the current design (kind 264) with the
// reference and name texts when withLabels; 0 when placed (the device is then
// the design's last object), else the code of the failure (the design is
// then as it was). Nothing is placed (0 returned as well) when the buffer is
// empty or the external channel has no selected footprint. The new device
// is given back in *placed (0 when nothing was placed); a replacement leaves
// the master reference to the caller (assignMasterReference false).
OSErr PlaceBufferAsDevice(Point p, bool withLabels, bool assignMasterReference, Handle* placed);

// The texts a placement made that the attribute step reuses: the device's
// reference-designator and name texts and the top-left corners they had
// (kUnknownTextPosition when the footprint had none).
constexpr int16_t kUnknownTextPosition = -32767;
struct PlacedLabels {
  TextRecord* firstText = nullptr;
  TextRecord* reference = nullptr;
  TextRecord* name = nullptr;
  Point referenceAt{kUnknownTextPosition, kUnknownTextPosition};
  Point nameAt{kUnknownTextPosition, kUnknownTextPosition};
};
// The attribute step after a placement: the dialog when asked for, the
// class, the reference and name texts (with labels), the device's name and
// reference designator. Raises 1 when the person cancels the dialog.
void DeviceAttributesOnPlacement(Handle object, bool withLabels, const PlacedLabels& labels);
// The text takes the object's number and the design's current text style and
// its bounds are computed from its string.
void PlaceAttributeTextOfObject(TextRecord* text, StringPool pool, int16_t objectNumber);
