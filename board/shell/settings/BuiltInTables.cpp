/*
 * Supplies integer sine and cosine from a table, a list of font numbers built from a menu's items,
 * and the mapping of pasted layers onto a target's layers. IntSine and IntCosine read gSineTable,
 * which holds zeros until InitSineTable has run, so that call comes first. BuildFontTable replaces
 * gFontTable and gFontCount together. RemapPasteLayers reads the two keys and passes them to
 * RemapPasteLayersWithKeys, which fills the map in three passes and may then offer it to a dialog
 * hook.
 */
#include "board/shell/settings/BuiltInTables.h"

#include <cstdlib>
#include <cstring>

#include "board/shell/hooks/BoardShellHooks.h"
#include "kit/BitStrings.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"

// ---- Integer sine ------------------------------------------------------------------

int16_t gSineTable[kSineTableSize];

namespace {

// sin(k degrees) x 1000 for k = 0..90 and the two guards. These values bind:
// entries 13, 27 and 43 are one above the truncated sine.
constexpr int16_t kSineValues[kSineTableSize] = {
    0,   17,  34,  52,  69,  87,  104, 121, 139, 156, 173, 190, 207, 225, 241,  258,  275, 292, 309,
    325, 342, 358, 374, 390, 406, 422, 438, 454, 469, 484, 500, 515, 529, 544,  559,  573, 587, 601,
    615, 629, 642, 656, 669, 682, 694, 707, 719, 731, 743, 754, 766, 777, 788,  798,  809, 819, 829,
    838, 848, 857, 866, 874, 882, 891, 898, 906, 913, 920, 927, 933, 939, 945,  951,  956, 961, 965,
    970, 974, 978, 981, 984, 987, 990, 992, 994, 996, 997, 998, 999, 999, 1000, 1001, 1001};

// The product is formed in 32 bits, since 200 x 500 = 100000 already exceeds 16. The index is not
// checked; both callers keep it within 0..90.
int16_t ScaleBySine(int16_t amplitude, int32_t index) { return int16_t(int32_t(amplitude) * gSineTable[index] / 1000); }

}  // namespace

void InitSineTable() { std::memcpy(gSineTable, kSineValues, sizeof gSineTable); }

// With amplitude 200, an angle of 210 folds to n = 30 with negate set, so 200 x 500 / 1000 = 100
// becomes -100; -210 takes the same path and the last test turns it back to 100.
void IntSine(int16_t amplitude, int32_t angle, int16_t* result) {
  int32_t s = angle % 360;
  int32_t n = s < 0 ? -s : s;
  bool negate = false;
  if (n > 180) {
    n -= 180;
    negate = true;
  }
  if (n > 90) n = 180 - n;
  int32_t value = ScaleBySine(amplitude, n);
  if (negate) value = -value;
  if (s < 0) value = -value;
  *result = int16_t(value);
}

// Cosine is even, so the sign of the remainder can be dropped. 240 degrees folds to 120 and gives
// minus the sine of 30: amplitude 200 yields -100.
void IntCosine(int16_t amplitude, int32_t angle, int16_t* result) {
  int32_t n = angle % 360;
  if (n < 0) n = -n;
  if (n > 180) n = 360 - n;
  int32_t value = n <= 90 ? ScaleBySine(amplitude, 90 - n) : -ScaleBySine(amplitude, n - 90);
  *result = int16_t(value);
}

// ---- Font table --------------------------------------------------------------------

int32_t* gFontTable = nullptr;
int16_t gFontCount = 0;

void BuildFontTable() {
  // Both globals are reset before any early return, so a rebuild that stops leaves an empty table
  // and no pointer to freed memory.
  if (gFontTable) DisposePtr(reinterpret_cast<Ptr>(gFontTable));
  gFontTable = nullptr;
  gFontCount = 0;
  MenuRef menu = GetMenuHandle(kFontMenuId);
  if (!menu) return;
  int16_t count = CountMenuItems(menu);
  if (count <= 0) return;
  auto* table = reinterpret_cast<int32_t*>(NewPtrClear(Size(count) * Size(sizeof(int32_t))));
  if (!table) return;

  TextStyle local{};
  TextStyle* scratch = NewDefaultTextStyle();
  // The local style stands in when no scratch style could be made; only the allocated one goes to
  // AddGlobalTextStyle.
  TextStyle* style = scratch ? scratch : &local;
  for (int16_t item = 1; item <= count; ++item) {
    std::string name = GetMenuItemText(menu, item);
    unsigned char pascal[256];
    // A Pascal string keeps its length in one byte, so a longer name is cut to 255.
    size_t length = name.size() < 255 ? name.size() : 255;
    pascal[0] = uint8_t(length);
    std::memcpy(pascal + 1, name.data(), length);
    SetTextStyleFontName(style, pascal);
    table[item - 1] = style->fontNumber;
  }
  if (scratch) AddGlobalTextStyle(scratch);
  gFontTable = table;
  gFontCount = count;
}

// ---- Paste layer order -------------------------------------------------------------

void InitLayerOrderIdentity(int16_t* map) {
  for (int16_t i = 1; i <= kLayerMapSize; ++i) map[i - 1] = i;
}

bool IsLayerUnmapped(const int16_t* map, int16_t layer) {
  for (int32_t i = 0; i < kLayerMapSize; ++i)
    if (map[i] == layer) return false;
  return true;
}

int16_t FirstFreeLayer(const int16_t* freeList) {
  for (int32_t j = 0; j < kLayerMapSize; ++j)
    if (freeList[j] > 0) return freeList[j];
  return 0;
}

void RemapPasteLayers(const int16_t* sourceTypes, const int16_t* targetTypes, uint32_t usedLayers, int16_t* map) {
  RemapPasteLayersWithKeys(sourceTypes, targetTypes, usedLayers, map, IsKeyDown(kVKShift), IsKeyDown(kVKControl));
}

void RemapPasteLayersWithKeys(const int16_t* sourceTypes, const int16_t* targetTypes, uint32_t usedLayers, int16_t* map,
                              bool shiftHeld, bool controlHeld) {
  // The most significant bit of a type marks the layer as taken.
  constexpr uint16_t kTaken = 0x8000;
  uint16_t source[kLayerMapSize];
  uint16_t target[kLayerMapSize];
  int16_t freeList[kLayerMapSize];
  for (int32_t k = 0; k < kLayerMapSize; ++k) {
    source[k] = uint16_t(sourceTypes[k]) & ~kTaken;
    target[k] = uint16_t(targetTypes[k]) & ~kTaken;
    map[k] = 0;
    freeList[k] = int16_t(k + 1);
  }

  // Layers the objects use (or every layer with Shift) go by type.
  bool unmatched = false;
  for (int16_t i = 1; i <= kLayerMapSize; ++i) {
    // A source layer without a type waits for the later passes and does not count as unmatched.
    if (source[i - 1] == 0) continue;
    if (!shiftHeld && !BitTst(&usedLayers, i - 1)) continue;
    int16_t found = 0;
    for (int16_t j = 1; j <= kLayerMapSize && !found; ++j)
      if (target[j - 1] == source[i - 1]) found = j;  // a taken one carries the mark
    if (!found) {
      unmatched = true;
      continue;
    }
    map[i - 1] = found;
    freeList[found - 1] = 0;
    source[i - 1] |= kTaken;
    target[found - 1] |= kTaken;
  }

  // What is left keeps its own number while that target layer is free...
  for (int16_t i = 1; i <= kLayerMapSize; ++i) {
    // This pass finishes before free layers are handed out, so no left-over layer takes a number
    // another could have kept.
    if (map[i - 1] != 0 || (source[i - 1] & kTaken) || !IsLayerUnmapped(map, i)) continue;
    map[i - 1] = i;
    source[i - 1] |= kTaken;
    freeList[i - 1] = 0;
  }
  // ...else takes the lowest free layer.
  for (int16_t i = 1; i <= kLayerMapSize; ++i) {
    if (map[i - 1] != 0) continue;
    // If source layers 1 and 2 and target layer 2 alone share a type, layer 1 took 2 by type, so
    // layer 2 gets the free 1.
    int16_t layer = FirstFreeLayer(freeList);
    map[i - 1] = layer;
    if (layer) freeList[layer - 1] = 0;
  }

  if ((unmatched || controlHeld) && gBoardShellHooks.layerRemapDialog) gBoardShellHooks.layerRemapDialog(map);
}
