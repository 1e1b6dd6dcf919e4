// Tables the board editor builds once at start and reads everywhere: the
// integer sine table behind all angle arithmetic of elements and the font
// table that ties the items of the Font menu to font numbers (the stroke font
// is the suite's, suite/text/StrokeFont.h).
// Also the mapping of layers of pasted or instantiated objects onto the
// layers of the target, table-driven in the same way.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// ---- Integer sine ------------------------------------------------------------------
// Entry k (0..90) is sin(k degrees) x 1000, mostly truncated (13, 27 and 43
// are one above); entries 91 and 92 are guards of 1001.
constexpr int32_t kSineTableSize = 93;
extern int16_t gSineTable[kSineTableSize];

// Fills gSineTable. Calling it again changes nothing.
void InitSineTable();
// amplitude x sin(angle degrees) from the table, truncated toward zero; any
// angle (the quadrant is folded, negative angles negate).
void IntSine(int16_t amplitude, int32_t angle, int16_t* result);
// amplitude x cos(angle degrees) from the same table, truncated toward zero.
void IntCosine(int16_t amplitude, int32_t angle, int16_t* result);

// ---- Font table --------------------------------------------------------------------
constexpr int16_t kFontMenuId = 2409;
// One font number per item of the Font menu, in item order (a block from
// NewPtr); null when the menu has no items.
extern int32_t* gFontTable;
extern int16_t gFontCount;

// Builds gFontTable from the items of menu 2409 as they stand (the caller
// expands its fonts item first): each item's text is taken as a font name;
// a font that is not installed gets the application font's number. A table
// built before is freed first. Without the menu, or without memory for the
// table, the table is empty.
void BuildFontTable();

// ---- Paste layer order -------------------------------------------------------------
// A layer map is 32 16-bit entries: map[i - 1] is the target layer of source
// layer i, 0 for none. Layer-type tables are 32 16-bit entries indexed the
// same way (0 no type). A free list is 32 entries, layer j free when entry
// j - 1 is j, taken when it is 0.
constexpr int32_t kLayerMapSize = 32;

// map[i - 1] := i for i = 1..32.
void InitLayerOrderIdentity(int16_t* map);
// True when no entry of the map is the layer.
bool IsLayerUnmapped(const int16_t* map, int16_t layer);
// The first entry of the free list above 0 (a layer), 0 when none is left.
int16_t FirstFreeLayer(const int16_t* freeList);

// Maps the layers of pasted or instantiated objects onto the target's: a
// source layer with a type takes the first target layer of the same type not
// yet taken, when the objects use it (bit i - 1 of usedLayers, numbered as
// BitTst numbers the set's bytes in memory; -1 is every layer) or Shift is
// held; a layer left over keeps its number when that layer of the target is
// still free, else takes the lowest free layer (0 when none is left). When a
// used layer found no layer of its type, or Control is held, the remapping
// dialog (gBoardShellHooks.layerRemapDialog) shows the map for the user to change.
// Reads Shift and Control from the keyboard.
void RemapPasteLayers(const int16_t* sourceTypes, const int16_t* targetTypes, uint32_t usedLayers, int16_t* map);
// The same with the state of the two keys given.
void RemapPasteLayersWithKeys(const int16_t* sourceTypes, const int16_t* targetTypes, uint32_t usedLayers, int16_t* map,
                              bool shiftHeld, bool controlHeld);
