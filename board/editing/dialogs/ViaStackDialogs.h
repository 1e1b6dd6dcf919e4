// The via stacks of the open design: "Net Via Stack Editor" (710) edits the
// pad of every layer of every stack, one stack at a time with a miniature of
// each layer's pad; "Via Stack Reference #" (215) picks the stack a via shows.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"

enum : int32_t {
  kViaStackEditorDialogId = 710,
  kViaStackReferenceDialogId = 215,
};

// Items of dialog 710: radios 4..35 are layers 1..32, user items 60..91 their
// miniatures.
enum : int16_t {
  kViaFirstLayerRadio = 4,
  kViaKind = 37,
  kViaOutside = 39,
  kViaLength = 41,
  kViaDrill = 43,
  kViaPrevious = 44,
  kViaNext = 45,
  kViaStackShown = 47,
  kViaStackCountShown = 49,
  kViaAllLayersSame = 50,
  kViaNewStack = 51,
  kViaCopyToStack = 52,
  kViaCopyTarget = 53,
  kViaGap = 55,
  kViaFirstCell = 60,
};

// Items of dialog 215.
enum : int16_t {
  kViaRefEdit = 3,
  kViaRefIndex = 4,
  kViaRefDiameter = 7,
  kViaRefRange = 8,
};

// Kinds whose length always equals the outside diameter (round pads).
bool IsRoundViaKind(int16_t kind);

// Dialog 710 on the current design; the item that ended it, 0 without a design.
int16_t ViaStackEditorDialog();
// Dialog 215; record[1] is the via's stack index (0-based), changed only on
// OK with an index within the design's stacks. The OK flag; 0 and no dialog
// without a record or a design.
bool ViaStackReferenceDialog(int16_t* record);

// The union of the drawn areas of the stack's pads (kind not 0), each pad
// measured at its own point; empty when it has none. Sets each pad's bounds
// and layer on the way.
Rect MeasureViaStack(DesignElement* layers);

// Points the document preferences' "Via Pad Stacks..." at the editor.
void InstallViaStackEditor();
