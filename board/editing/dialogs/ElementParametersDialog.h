// "Element Parameters" (dialog 508): one element of an object edited by its
// numbers (size parameters, position, end point, kind, layer, bounds and the
// hidden flag bits) with a preview drawn by the same element drawing as the
// design window, scaled down until it fits. "Hidden Attributes" (514) edits
// the flag word bit by bit.
//
//   if (EditElementParameters(numbering, object, index)) ... redraw the old and new bounds ...
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

enum : int32_t {
  kElementParametersDialogId = 508,
  kHiddenAttributesDialogId = 514,
};

// Items of dialog 508.
enum : int16_t {
  kElementFirstParam = 3,  // parameters 1..5: items 3..7
  kElementStartH = 8,
  kElementStartV = 9,
  kElementDeltaH = 10,
  kElementDeltaV = 11,
  kElementNextKind = 12,
  kElementFirstLabel = 18,  // labels of parameters 1..5: items 18..22
  kElementKind = 24,
  kElementEndH = 26,
  kElementEndV = 27,
  kElementLayer = 30,
  kElementFlags = 31,
  kElementBoundsLeft = 32,
  kElementBoundsTop = 33,
  kElementBoundsRight = 34,
  kElementBoundsBottom = 35,
  kElementPreview = 39,
};

// The kinds the dialog edits, and those with a start and an end point.
bool IsElementKindEditable(int16_t kind);
bool IsTwoPointKind(int16_t kind);

// The smallest pin number from 1 that no layered element (kinds 1..6 and
// 40..48) of the object carries.
int16_t NextFreePinNumber(Handle object);

// Dialog 508 on element index (1-based) of the object; numbering is the
// window's numbering byte, handed to the drawing of the gap pads. On OK the
// element goes back into the object, the object's bounds become the union of
// its elements' and its layer set takes the element's layer; a new layered
// element without a pin number gets NextFreePinNumber. False without a
// dialog when the element's kind is not one the dialog edits.
bool EditElementParameters(uint8_t numbering, Handle object, int16_t index);

// Dialog 514 on a flag word (bit 0 the top bit of its first byte): "Marked"
// (bit 0), bit 14 and "MASK" (bit 15) toggle; the word changes only on OK.
bool HiddenAttributesDialog(uint8_t* flags);
