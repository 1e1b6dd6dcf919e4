// The small dialogs that name and describe nets and devices: the net name
// editor, the net data dialog (track width of the current segment, path or
// net, and the net's name), the device attributes (footprint name and
// reference designator with their visibility and text layer), the
// miscellaneous attributes of a footprint and the soldermask construction
// options.
//
// Net names follow the net store's rules: at most 17 characters, stored and
// compared upper case, no two nets alike (a name beginning with "?" is a
// fragment and never counts as taken).
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

enum : int32_t {
  kNetNameEditorDialogId = 132,
  kNetDataDialogId = 520,
  kDeviceAttributesDialogId = 133,
  kMiscAttributesDialogId = 134,
  kSolderMaskOptionsDialogId = 170,
};

// Items the callers and tests name.
enum : int16_t {
  kNetNameField = 3,
  kNetDataSegment = 4,  // modes 1..3: items 4..6
  kNetDataWidth = 7,
  kNetDataName = 9,
  kNetDataLayer = 11,
  kDeviceNameField = 3,
  kDeviceRefField = 4,
  kDeviceNameVisible = 8,
  kDeviceRefVisible = 9,
  kDeviceLetters = 17,
  kDeviceTextLayer = 18,
  kMiscClassIdField = 3,
  kMiscElectricDevice = 5,
  kMiscValueField = 6,
  kMiscValueVisible = 7,
  kMiscAttributesField = 10,
  kMiscAttributesVisible = 11,
};

constexpr int kMaxNetNameLength = 17;

// Dialog 132 "Net Name Editor": the name (a length-prefixed string of up to
// 255 characters) is edited in place; typing upper-cases it and turns control
// characters into "?". OK refuses a name longer than 17 characters. Cancel
// (hidden unless cancelAllowed) puts the name back. *visible is written 0 on
// OK. Returns the item that ended the dialog.
int16_t EditNetNameDialog(uint8_t cancelAllowed, uint8_t unused, unsigned char* name, uint8_t* visible);

// What the net data dialog starts from: the current net and the width and
// layer of its current segment.
struct NetDataStart {
  NetRecord* net;
  int16_t width;
  int16_t layer;
};
// Dialog 520 "Net Data": a track width 1..1000 for the segment (mode 1), the
// path (2) or the whole net (3), and the net's name. OK refuses a name of
// another net, a name of 18 characters or more and a width outside 1..1000;
// a confirmed name replaces the net's. False without a dialog when there is
// no net; width and mode are written only on OK.
bool NetDataDialog(const NetDataStart& start, int16_t* width, int16_t* mode);

// What the device attributes dialog edits.
struct DeviceAttributeRecord {
  int16_t carried;
  Str255 referenceDesignator;
  Str255 footprintName;
  uint8_t referenceVisible;
  uint8_t nameVisible;
  uint8_t flags[2];
  int16_t referenceLayer;
  int16_t nameLayer;
};
// Dialog 133 "Device Attributes": OK stores the trimmed footprint name and
// the reference designator with its blanks as underscores (at most 17
// characters, else the too-long flash and the dialog stays), and the
// visibility flags. The text layer of the field last typed in changes at
// once. The OK flag.
bool EditDeviceAttributesDialog(DeviceAttributeRecord* record);

// What the miscellaneous attributes dialog edits.
struct MiscAttributeRecord {
  int16_t classId;
  Str255 value;
  Str255 attributes;
  uint8_t electricDevice;
  uint8_t valueVisible;
  uint8_t attributesVisible;
};
// Dialog 134 "Misc. Attributes": typing replaces the value and attributes
// texts at once (Cancel keeps them); OK reads the class ID (0 when it is no
// number), trims value and attributes and holds a negative class ID at 0.
// The OK flag.
bool EditMiscAttributesDialog(MiscAttributeRecord* record);

// Dialog 170: the three soldermask construction switches, written only on OK.
bool SolderMaskOptionsDialog(uint8_t* includeVias, uint8_t* includeLineGraphics, uint8_t* excludeSelected);

// Points the net store's name dialog at the net name editor (start-up).
void InstallNetNameEditor();
