// The menu commands and clicks that open the layer, element, net, device,
// pattern, text and verification dialogs on the front window's design:
// Edit > Move Elements To Layer (2313) and Attributes > Graphic (2341, on
// the current trace), Text > Set Text Visibility (2412), Layout > B&W Pattern
// Setting and Color Setup (2511, 2512), Art > Assign Layer Attributes
// (2607), Utilities > Verify Current Design (3704), SMT > Custom SMT (3401)
// and PGA_BGA > Set Custom PGA / BGA Specs (6001, 6002).
//
//   InstallDialogCommands();  // after the other handlers of these menus
//
// The design window's double clicks reach the dialogs through
// EditCurrentTraceNetData (on a trace) and EditDeviceAttributesOfObject (on
// a device).
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/shell/dialogs/LayerDialogs.h"
#include "platform/core/Types.h"

// Puts the handlers in place, each in front of the handler its menu group
// had (which gets every command it does not take).
void InstallDialogCommands();

// "Net Data" on the design's current trace (net, link and corner): the new
// width goes to the segment, the trace or every trace of the net, and a new
// name to the net. False when there is no current trace or it was cancelled.
bool EditCurrentTraceNetData(DesignRecord* design);

// "Device Attributes" on a placed device: its
// reference designator and name with their label texts' visibility and
// layer. False when cancelled.
bool EditDeviceAttributesOfObject(DesignRecord* design, Handle object);

// Shows or hides the texts of the classes (PlacementOptionDialogs.h) in the
// window's design or footprint editor; true when a text changed. Installed as
// gBoardShellHooks.applyTextVisibility.
bool ApplyTextVisibility(int16_t windowKind, uint8_t classes, bool show, bool currentLayerOnly, bool repaint);
