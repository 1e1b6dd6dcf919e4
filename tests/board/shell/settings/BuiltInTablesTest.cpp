// The integer sine table and its sine and cosine, the font table of the Font
// menu, and the mapping of pasted layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/BuiltInTables.h"
#include "platform/core/Resources.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Menus.h"

namespace {

// ---- Sine table --------------------------------------------------------------------

TEST(SineTableTest, EntriesAreTheSineTimesThousand) {
  InitSineTable();
  for (int k = 0; k <= 90; ++k) {
    // The small addition guards against a product that lands just under a whole number: the sine
    // of 30 degrees can come out as 499.99999999999994, which would truncate to 499 instead of
    // 500.
    int truncated = int(std::sin(k * M_PI / 180.0) * 1000.0 + 1e-9);
    // Three entries are one above the truncated value; the rest are truncated.
    int expected = (k == 13 || k == 27 || k == 43) ? truncated + 1 : truncated;
    EXPECT_EQ(gSineTable[k], expected) << "entry " << k;
  }
  // The raised entries checked by number: 1000 times the sine of 13 degrees is 224.95, which
  // truncates to 224, yet the table holds 225. Ordinary rounding is not the rule, because entry 2
  // (34.9) stays 34.
  EXPECT_EQ(gSineTable[13], 225);
  EXPECT_EQ(gSineTable[27], 454);
  EXPECT_EQ(gSineTable[30], 500);
  EXPECT_EQ(gSineTable[43], 682);
  EXPECT_EQ(gSineTable[90], 1000);
  // The table runs on past 90 degrees, and these two entries hold 1001, which is above any sine
  // times a thousand.
  EXPECT_EQ(gSineTable[91], 1001);
  EXPECT_EQ(gSineTable[92], 1001);
}

TEST(SineTableTest, InitialisingAgainChangesNothing) {
  InitSineTable();
  std::vector<int16_t> first(gSineTable, gSineTable + kSineTableSize);
  gSineTable[5] = -1;  // a stray write is repaired by the next start
  InitSineTable();
  EXPECT_EQ(std::vector<int16_t>(gSineTable, gSineTable + kSineTableSize), first);
}

// One call of each function: the angle is in whole degrees and may be negative or beyond a full
// turn, and the results are the amplitude times the table entry over 1000, cut toward zero.
struct TrigCase {
  int16_t amplitude;
  int32_t angle;
  int16_t sine;
  int16_t cosine;
};

TEST(SineTableTest, SineAndCosineFoldEveryQuadrant) {
  InitSineTable();
  // At amplitude 7 and 30 degrees the sine is 7 * 500 / 1000 = 3.5, given as 3, and the cosine
  // uses entry 60: 7 * 866 / 1000 = 6.06, given as 6. Amplitude 32767 needs a product wider than
  // 16 bits. The lowest 32-bit angle leaves -128 degrees after whole turns, hence -788 and -615;
  // it cannot simply be negated, as its positive value does not fit.
  const TrigCase cases[] = {
      {1000, 0, 0, 1000},      {1000, 30, 500, 866},      {1000, 60, 866, 500},
      {1000, 90, 1000, 0},     {1000, 120, 866, -500},    {1000, 150, 500, -866},
      {1000, 180, 0, -1000},   {1000, 210, -500, -866},   {1000, 240, -866, -500},
      {1000, 270, -1000, 0},   {1000, 300, -866, 500},    {1000, 330, -500, 866},
      {1000, 360, 0, 1000},    {1000, 390, 500, 866},     {1000, 750, 500, 866},
      {1000, -30, -500, 866},  {1000, -90, -1000, 0},     {1000, -120, -866, -500},
      {1000, -210, 500, -866}, {1000, -270, 1000, 0},     {1000, -390, -500, 866},
      {1000, 13, 225, 974},    {1000, 1, 17, 999},        {1000, 89, 999, 17},
      {100, 45, 70, 70},       {-100, 45, -70, -70},      {-100, 225, 70, 70},
      {7, 30, 3, 6},           {32767, 90, 32767, 0},     {32767, 30, 16383, 28376},
      {0, 77, 0, 0},           {1000, 3600 + 1, 17, 999}, {1000, -2147483647 - 1, -788, -615},
  };
  for (const auto& c : cases) {
    // Neither start value is an expected result, so a function that fails to write its output is
    // noticed.
    int16_t sine = 12345, cosine = 12345;
    IntSine(c.amplitude, c.angle, &sine);
    IntCosine(c.amplitude, c.angle, &cosine);
    EXPECT_EQ(sine, c.sine) << "sine of " << c.angle << " at " << c.amplitude;
    EXPECT_EQ(cosine, c.cosine) << "cosine of " << c.angle << " at " << c.amplitude;
  }
}

// ---- Font table --------------------------------------------------------------------

class FontTableTest : public ::testing::Test {
 protected:
  // The resource program and the menus are global state. The program in use is kept so that
  // TearDown can restore it, and the menus are cleared so each test builds its own Font menu.
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("boardeditor");
    ResetMenus();
  }
  void TearDown() override {
    ResetMenus();
    SetResourceProgram(previous_);
  }
  std::string previous_;
};

// Table index i belongs to menu item i + 1. A name that is not installed still takes a slot,
// filled with the application font, so the items after it keep their places; "courier" in lower
// case is found all the same.
TEST_F(FontTableTest, OneFontNumberPerMenuItem) {
  MenuRef menu = NewMenu(kFontMenuId, "Font");
  AppendMenuItem(menu, "Liberation Sans", 2490);
  AppendMenuItem(menu, "courier", 2490);
  AppendMenuItem(menu, "No Such Typeface Anywhere", 2490);
  AppendMenuItem(menu, "Times", 2490);
  BuildFontTable();
  ASSERT_EQ(gFontCount, 4);
  ASSERT_NE(gFontTable, nullptr);
  EXPECT_EQ(gFontTable[0], 27);
  EXPECT_EQ(gFontTable[1], 22);
  EXPECT_EQ(gFontTable[2], GetAppFont());  // not installed
  EXPECT_EQ(gFontTable[3], 20);

  // Built again from a changed menu: the old table is replaced.
  DeleteMenuItem(menu, 1);
  BuildFontTable();
  // With the first item gone the rest move up by one, so "courier" is now at index 0 and "Times"
  // at index 2.
  ASSERT_EQ(gFontCount, 3);
  EXPECT_EQ(gFontTable[0], 22);
  EXPECT_EQ(gFontTable[2], 20);
}

// The single "<fonts>" item is replaced by the installed fonts, and the table must follow the
// order of GetInstalledFontNames entry by entry.
TEST_F(FontTableTest, ExpandedFontsItemGivesEveryInstalledFont) {
  MenuRef menu = NewMenu(kFontMenuId, "Font");
  AppendMenuItem(menu, "<fonts>", 2490);
  int16_t fonts = ExpandFontsItem(menu);
  BuildFontTable();
  ASSERT_EQ(gFontCount, CountMenuItems(menu));
  EXPECT_EQ(gFontCount, fonts);
  std::vector<std::string> names = GetInstalledFontNames();
  ASSERT_EQ(names.size(), size_t(gFontCount));
  for (int16_t i = 0; i < gFontCount; ++i) {
    int16_t number = 0;
    ASSERT_TRUE(GetFNum(names[i], &number)) << names[i];
    EXPECT_EQ(gFontTable[i], number) << names[i];
  }
}

// A table with one entry is built first, so the count of 0 and the null pointer at the end show
// that the old table is dropped when no menu can be found.
TEST_F(FontTableTest, NoMenuGivesAnEmptyTable) {
  MenuRef menu = NewMenu(kFontMenuId, "Font");
  AppendMenuItem(menu, "Courier", 2490);
  BuildFontTable();
  ASSERT_EQ(gFontCount, 1);
  SetResourceProgram("common");  // no menu resource to load in its place
  ResetMenus();
  BuildFontTable();
  EXPECT_EQ(gFontCount, 0);
  EXPECT_EQ(gFontTable, nullptr);
}

// ---- Paste layer order -------------------------------------------------------------

struct Layers {
  int16_t types[kLayerMapSize] = {};
  // Takes the layer number counted from 1 and stores at layer - 1, so Set(5, 5) writes types[4].
  // It returns the object so that calls can be chained.
  Layers& Set(int16_t layer, int16_t type) {
    types[layer - 1] = type;
    return *this;
  }
};

// Packs layers 1 to 32 with layer 1 as the high bit of the first byte: layers 5, 6 and 7 give
// 0x08, 0x04 and 0x02, so byte 0 is 0x0E. The bytes are copied into the word as they lie in
// memory, which makes its numeric value depend on the machine's byte order.
uint32_t UsedSet(std::initializer_list<int> layers) {
  uint8_t bytes[4] = {};
  for (int layer : layers) bytes[(layer - 1) / 8] |= uint8_t(0x80 >> ((layer - 1) % 8));
  uint32_t set;
  std::memcpy(&set, bytes, 4);
  return set;
}

int gDialogCalls = 0;
int16_t gDialogSaw[kLayerMapSize];
// Stands in for the remap dialog. It copies the map before changing it, so a test can compare what
// the dialog was offered in gDialogSaw with what the caller ended up with.
int16_t CountingDialog(int16_t* map) {
  ++gDialogCalls;
  std::memcpy(gDialogSaw, map, sizeof gDialogSaw);
  map[31] = 7;  // the user's change
  return 1;
}

class PasteLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gDialogCalls = 0;
    gBoardShellHooks.layerRemapDialog = CountingDialog;
  }
  void TearDown() override { gBoardShellHooks.layerRemapDialog = nullptr; }
  // Not initialised here; each test has it filled by InitLayerOrderIdentity or by a remap before
  // reading it.
  int16_t map_[kLayerMapSize];
};

TEST_F(PasteLayersTest, IdentityFreeAndUnmapped) {
  InitLayerOrderIdentity(map_);
  for (int i = 1; i <= 32; ++i) EXPECT_EQ(map_[i - 1], i);
  EXPECT_FALSE(IsLayerUnmapped(map_, 32));
  EXPECT_TRUE(IsLayerUnmapped(map_, 0 + 33));
  // Source layer 5 now goes to 9. Nothing goes to 5 any more, while 9 has two sources, so
  // "unmapped" asks whether a number occurs as a target, not whether a source was moved.
  map_[4] = 9;
  EXPECT_TRUE(IsLayerUnmapped(map_, 5));
  EXPECT_FALSE(IsLayerUnmapped(map_, 9));

  int16_t freeList[kLayerMapSize] = {};
  // Zero marks an entry that is not free, and a list of zeros gives 0. With 21 and 30 free the
  // lower one is returned.
  EXPECT_EQ(FirstFreeLayer(freeList), 0);
  freeList[20] = 21;
  freeList[29] = 30;
  EXPECT_EQ(FirstFreeLayer(freeList), 21);
}

TEST_F(PasteLayersTest, UsedLayersMapTypeByType) {
  Layers source, target;
  source.Set(5, 5).Set(6, 20).Set(7, 1);
  target.Set(1, 1).Set(2, 5).Set(3, 20).Set(4, 27);
  // Source 5 finds type 5 on target 2, source 6 finds type 20 on target 3 and source 7 finds type
  // 1 on target 1. Every used layer has a match, so no dialog is called for.
  RemapPasteLayersWithKeys(source.types, target.types, UsedSet({5, 6, 7}), map_, false, false);
  EXPECT_EQ(map_[4], 2);
  EXPECT_EQ(map_[5], 3);
  EXPECT_EQ(map_[6], 1);
  EXPECT_EQ(map_[3], 4);  // keeps its number
  for (int i = 8; i <= 32; ++i) EXPECT_EQ(map_[i - 1], i);
  // Source layers 1..3 find their numbers taken and get the target layers
  // that the type matches left free, lowest first.
  EXPECT_EQ(map_[0], 5);
  EXPECT_EQ(map_[1], 6);
  EXPECT_EQ(map_[2], 7);
  EXPECT_EQ(gDialogCalls, 0);
}

TEST_F(PasteLayersTest, UnmatchedLayerKeepsItsNumberOrTakesTheLowestFree) {
  Layers source, target;
  source.Set(1, 20).Set(2, 23).Set(3, 22).Set(5, 5);
  target.Set(1, 5).Set(2, 20);
  RemapPasteLayersWithKeys(source.types, target.types, UsedSet({1, 2, 3, 5}), map_, false, false);
  EXPECT_EQ(map_[0], 2);
  EXPECT_EQ(map_[4], 1);
  EXPECT_EQ(map_[2], 3);  // no layer of type 22: keeps 3, which is free
  // Targets 1, 2 and 3 are taken and layer 4 keeps its own number. Layer 5 is free because source
  // 5 moved to 1.
  EXPECT_EQ(map_[1], 5);  // no type 23 and layer 2 is taken: the lowest free layer
  // A used layer without a match brings up the dialog, and it sees the map already completed.
  EXPECT_EQ(gDialogCalls, 1);
  EXPECT_EQ(gDialogSaw[1], 5);
  EXPECT_EQ(map_[31], 7);  // the dialog's change stands
}

TEST_F(PasteLayersTest, EqualTypesTakeTargetsInOrderUntilNoneIsLeft) {
  Layers source, target;
  source.Set(1, 6).Set(2, 6).Set(3, 6);
  target.Set(10, 6).Set(12, 6);
  // The value is type 6 with the high bit set. Target 14 must still count as type 6 and be given
  // to the third source layer.
  target.types[13] = int16_t(0x8006);  // a stale taken mark counts for nothing
  // As an unsigned word -1 has every bit set, so all 32 layers count as used.
  RemapPasteLayersWithKeys(source.types, target.types, -1, map_, false, false);
  EXPECT_EQ(map_[0], 10);
  EXPECT_EQ(map_[1], 12);
  EXPECT_EQ(map_[2], 14);
  EXPECT_EQ(gDialogCalls, 0);

  Layers two;
  two.Set(10, 6).Set(12, 6);
  RemapPasteLayersWithKeys(source.types, two.types, -1, map_, false, false);
  // Now there are two targets for three sources: the third keeps its own number, and the dialog is
  // called once.
  EXPECT_EQ(map_[2], 3);
  EXPECT_EQ(gDialogCalls, 1);
}

TEST_F(PasteLayersTest, ShiftTakesUnusedLayersAlongByType) {
  Layers source, target;
  source.Set(1, 5).Set(3, 20);
  target.Set(1, 20).Set(2, 5);
  // The last two arguments are the Shift and Control keys. Only layer 1 is used, so without Shift
  // layer 3 keeps its number although target 1 has its type; with Shift it moves to 1.
  RemapPasteLayersWithKeys(source.types, target.types, UsedSet({1}), map_, false, false);
  EXPECT_EQ(map_[0], 2);
  EXPECT_EQ(map_[2], 3);
  RemapPasteLayersWithKeys(source.types, target.types, UsedSet({1}), map_, true, false);
  EXPECT_EQ(map_[0], 2);
  EXPECT_EQ(map_[2], 1);
  // An unused layer without a match does not call for the dialog.
  Layers odd;
  odd.Set(4, 29);
  RemapPasteLayersWithKeys(odd.types, target.types, UsedSet({1}), map_, false, false);
  EXPECT_EQ(gDialogCalls, 0);
}

// Here each typed layer finds its match, so the dialog appears because of Control alone, and Shift
// held as well does not suppress it.
TEST_F(PasteLayersTest, ControlAlwaysShowsTheDialog) {
  Layers source, target;
  source.Set(1, 5);
  target.Set(2, 5);
  RemapPasteLayersWithKeys(source.types, target.types, -1, map_, false, true);
  EXPECT_EQ(gDialogCalls, 1);
  EXPECT_EQ(gDialogSaw[0], 2);
  RemapPasteLayersWithKeys(source.types, target.types, -1, map_, true, true);
  EXPECT_EQ(gDialogCalls, 2);

  // Without a dialog installed the map simply stands.
  gBoardShellHooks.layerRemapDialog = nullptr;
  RemapPasteLayersWithKeys(source.types, target.types, -1, map_, false, true);
  EXPECT_EQ(map_[0], 2);
}

// The version that reads the keyboard must agree with an explicit call that has both keys up.
// Source layer 2 has no match but is unused, so the dialog stays away in both.
TEST_F(PasteLayersTest, ReadsTheKeyboard) {
  Layers source, target;
  source.Set(1, 5).Set(2, 22);
  target.Set(3, 5);
  int16_t withKeys[kLayerMapSize];
  RemapPasteLayersWithKeys(source.types, target.types, UsedSet({1}), withKeys, false, false);
  RemapPasteLayers(source.types, target.types, UsedSet({1}), map_);  // no key is held
  EXPECT_EQ(std::vector<int16_t>(map_, map_ + 32), std::vector<int16_t>(withKeys, withKeys + 32));
  EXPECT_EQ(gDialogCalls, 0);
}

}  // namespace
