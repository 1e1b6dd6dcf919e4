// The footprint libraries' hooks: what the generators, the library files and
// the placement ask of the footprint editor, the editing code and the
// dialogs above them. The program fills the record at start-up
// (InstallBoardEditorHooks); FootprintHookRecord names its members for the
// start-up test.
#pragma once

#include <cstdint>

#include "platform/core/HookRecords.h"

struct DesignElement;
struct DeviceAttributes;
struct TextRecord;

// The footprint editor's share of the numbering: the lowest free pin number
// of its footprint plus 1, marked used when take is set.
using EditorPinIndexHook = int16_t (*)(bool take);
// The turning of a loaded footprint's elements and texts about the origin by
// a rotation step 2..6.
using RotateFootprintElementProc = void (*)(DesignElement* element, int16_t step);
using RotateFootprintTextProc = void (*)(TextRecord* text, int16_t step);
// The Device Attributes dialog (133): true on OK with the answers in place.
using DeviceAttributesHook = bool (*)(DeviceAttributes* attributes);

struct FootprintHooks {
  // Installed by the footprint editor; without it pins of generated
  // footprints keep the number they are given.
  EditorPinIndexHook editorNextPinIndex = nullptr;
  // The editing code's turning; without it a footprint loads as stored.
  RotateFootprintElementProc rotateFootprintElement = nullptr;
  RotateFootprintTextProc rotateFootprintText = nullptr;
  // The footprint editor's save (Save, or Save As with saveAs), which the
  // editor installs; without it nothing is saved.
  bool (*saveSymbolToLibrary)(bool saveAs) = nullptr;
  // Asked on placement when the application option says so; without it
  // placement takes the values as they are prepared.
  DeviceAttributesHook editDeviceAttributes = nullptr;
};
extern FootprintHooks gFootprintHooks;

HookRecordInfo FootprintHookRecord();
