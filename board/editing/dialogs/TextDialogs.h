// The dialogs that name a text or a pin: the label-text dialog (525: a
// text's characters, letter count and layer) and "Device Pin Attributes"
// (129: a pin's number and label with their visibility, and the start of the
// numbers the footprint generators give next).
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

enum : int32_t {
  kLabelTextDialogId = 525,
  kPinAttributesDialogId = 129,
};

enum : int16_t {
  kLabelText = 3,
  kLabelCount = 4,
  kLabelLayer = 7,
  kPinNumber = 6,
  kPinLabel = 7,
  kPinNumberVisible = 8,
  kPinLabelVisible = 9,
  kPinNextDefaults = 10,
};

// Dialog 525 on a length-prefixed string of 1..maximum characters and a layer
// 1..32: confirmed with "Yes", the string without leading and trailing
// blanks (upper-cased when asked) and the layer are given back; true then.
bool EditLabelTextDialog(unsigned char* string, int16_t maximum, bool upperCase, int16_t* layer);

// Dialog 129 (window kind 264 design, 265 footprint editor, where "Set Next
// Pin # Defaults" shows). number and label are length-prefixed strings, the
// flags bytes, all changed only when confirmed; a changed number must be free
// among the pins of the device (0: the footprint editor's). 1 when confirmed.
int16_t EditPinNameDialog(int16_t dialogId, int16_t windowKind, unsigned char* number, unsigned char* label,
                          uint8_t* numberVisible, uint8_t* labelVisible, Handle device);

// The prefix and the value of the trailing digits of a string: "U12" gives
// "U" and 12, "12" "" and 12, "GND" "GND" and 0.
void SplitTrailingNumber(const unsigned char* string, unsigned char* prefix, int32_t* number);
// The same dialog (129) on the pin attributes of the pad texts (PadTexts.h);
// true when confirmed, the answers then in place.
struct PinAttributes;
bool EditPinAttributesDialog(PinAttributes* attributes);
