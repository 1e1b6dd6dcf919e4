// Fabrication and check-print tools: named sets of data layers that are
// produced together as one film, plot or print. A design carries 32 of each
// family (30 are offered); the defaults for new designs hold the same.
//
// Also the fixed texts that go with them: the default names of data layers
// and tools, the layer-type (attribute) names, the labels of element
// parameters and the texts of file error numbers, and the default contents
// of the tools and the default layer types.
#pragma once

#include <cstdint>

#include "kit/BitStrings.h"
#include "platform/core/Types.h"

constexpr int16_t kDataLayerCount = 32;
constexpr int16_t kToolSlots = 32;     // tools stored per family
constexpr int16_t kToolsOffered = 30;  // tools the dialogs and outputs use

#pragma pack(push, 1)
// 48 bits: bit 0 the tool is selected for the next output, bits 1..32 data
// layers 1..32, bits 33..47 unused (0).
struct LayerSet6 {
  uint8_t bits[6];
};
#pragma pack(pop)
static_assert(sizeof(LayerSet6) == 6);

using FabToolSet = LayerSet6;
using CheckToolSet = LayerSet6;

inline bool ToolIsSelected(const LayerSet6& set) { return BitTst(set.bits, 0); }
// Data layer n in 1..32; any other n is not in the tool.
inline bool ToolHasLayer(const LayerSet6& set, int16_t n) {
  return n >= 1 && n <= kDataLayerCount && BitTst(set.bits, n);
}

// ---- Default contents -------------------------------------------------------

// The initial layer set of fabrication tool n (1..32) and of check tool n in
// the defaults for new designs; bit 0 is clear in all. Empty outside 1..32.
void DefaultFabToolSet(int16_t n, LayerSet6* set);
void DefaultCheckToolSet(int16_t n, LayerSet6* set);
// The initial layer type (attribute code 1..36, 0 none) of data layer n (1..32); 0 outside.
int16_t DefaultLayerType(int16_t n);

// The layer type of the rats-nest layer, where rat lines are laid.
constexpr int16_t kRatsNestLayerType = 30;
// The 1-based slot of the n-th entry of the 32-entry layer-type list equal to
// code; when fewer than n entries match, the slot of the last match; 1 when
// none matches or code is outside 1..32.
int16_t FindLayerSlot(const int16_t* list, int16_t code, int16_t n);
// The code at the slot when the slot is in 1..32 and the code in 1..32; else 1.
int16_t FindLayerSlotInverse(const int16_t* list, int16_t slot, int16_t n);

// ---- Fixed texts -------------------------------------------------------------
// Each copies the text for a number into a length-prefixed buffer of 256
// bytes; a number outside its table gives the empty string.

void DataLayerDefaultName(unsigned char* name, int16_t n);      // data layers 1..32
void FabToolDefaultName(unsigned char* name, int16_t n);        // fabrication tools 1..32
void CheckToolDefaultName(unsigned char* name, int16_t n);      // check tools 1..32
void DataLayerDefaultNameWide(unsigned char* name, int16_t n);  // layer types 1..36
// Index = 5 x group + k: parameter k (1..5) of element group 0..7.
void ElementAttributeLabel(unsigned char* label, int16_t index);
// Errors 1..4 of the parts-list and net-list import, 21..64 the file-system
// errors (the positive number standing for the negative code).
void FileErrorText(unsigned char* text, int32_t code);
