// The run-time fields of a design record that creation, the design files and
// the settings repair set or read by name. The record keeps its editing and
// drawing state as areas laid out by the editing code; these few fields sit
// at the start of those areas, and the rest of each area stays the editing
// code's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/DesignRecord.h"

constexpr int16_t kViaStackImageCount = 16;

#pragma pack(push, 2)

// The start of the record's editing state.
struct DesignEditFields {
  Rect selectionBounds;  // the empty bounds when nothing is selected
};

// The start of the record's drawing and tool state.
struct DesignDrawFields {
  int16_t currentScale;                        // drawing scale of the window, 10 at creation
  int16_t currentToolKind;                     // 0 at creation
  int16_t currentLayer;                        // 1..32; 2 at creation
  int16_t findKind;                            // what Find looks for; 4 (device label) at creation
  int16_t paletteCell;                         // the tool palette's first cell; 1 at creation
  int16_t menuBarWord;                         // the menu bar of the current tool; 1300 at creation
  int32_t editingField;                        // cleared after every load
  Handle viaStackImages[kViaStackImageCount];  // cached offscreen images, 0 none
};

#pragma pack(pop)

static_assert(sizeof(DesignEditFields) <= sizeof(DesignRecord::editingState));
static_assert(sizeof(DesignDrawFields) <= sizeof(DesignRecord::drawingState));
static_assert(offsetof(DesignRecord, drawingState) % 4 == 0);

inline DesignEditFields* EditFields(DesignRecord* design) {
  return reinterpret_cast<DesignEditFields*>(design->editingState);
}
inline DesignDrawFields* DrawFields(DesignRecord* design) {
  return reinterpret_cast<DesignDrawFields*>(design->drawingState);
}
