// The footprint libraries' hooks. The footprint code calls nothing out of
// itself into the program; what it calls inside itself is a plain call, and
// the record holds its test seams: the footprint editor's save, which the
// library channels' Save reaches, the Device Attributes question of a
// placement, and the layer name the editor's status bar shows, each of which
// the tests answer or watch. FootprintHookRecord names them for the start-up
// tests.
#pragma once

#include <cstdint>
#include <vector>

#include "board/editing/window/StatusReadouts.h"
#include "platform/core/HookRecords.h"

struct DeviceAttributes;

// The seams' defaults, each defined beside its work: the footprint editor's
// save into the current channel's library (Save, or Save As with saveAs;
// editor/FootprintSave) and the Device Attributes dialog (133) of a
// placement, true on OK with the answers in place (placement/PlacementAttributes).
bool SaveSymbolToLibrary(bool saveAs);
bool AskPlacementAttributes(DeviceAttributes* attributes);

struct FootprintHooks {
  // ---- Test seams ------------------------------------------------------------------------
  bool (*saveSymbolToLibrary)(bool saveAs) = SaveSymbolToLibrary;
  // Asked on placement when the application option says so; none: placement
  // takes the values as they are prepared.
  bool (*editDeviceAttributes)(DeviceAttributes* attributes) = AskPlacementAttributes;
  // The layer name in the editor's status bar (the editing code's read-out).
  void (*showLayerName)(int16_t layer, int16_t windowKind) = ShowLayerName;
};
extern FootprintHooks gFootprintHooks;

HookRecordInfo FootprintHookRecord();
// The library's records, for the start-up tests of the programs built on it.
std::vector<HookRecordInfo> BoardFootprintHookRecords();
