// The dialogs the design area's double clicks open in the board editor: the
// Net Name Editor on a trace, Device Attributes on a device and the label
// text dialog on a text, each given the record its click code keeps. The
// board editor's install puts them into the editing record's three dialog
// members (the photoplotter leaves those at their defaults, which cancel).
//
//   gBoardEditingHooks.editNetNameDialog = NetNameForDoubleClick;
#pragma once

#include "board/editing/clicks/DesignClicks.h"

bool NetNameForDoubleClick(bool cancelAllowed, unsigned char* name, uint8_t* show);
// The class, value and attributes texts pass through unchanged: the dialog
// edits the reference designator and the footprint name with their texts'
// visibility and layer.
bool DeviceAttributesForDoubleClick(DeviceAttributeEdit* attributes);
// The text's string and layer; the string is interned anew when confirmed.
bool LabelTextForDoubleClick(TextRecord* text, StringPool pool, int16_t maximum, bool upperCase);
