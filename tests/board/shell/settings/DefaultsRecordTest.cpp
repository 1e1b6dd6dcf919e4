/*
 * Checks the record of design defaults: its byte layout, the values a fresh record is filled with,
 * and the copies between it and a design in both directions. The functions tested work on the
 * record that gDesignDefaults points to, so the fixture redirects that global to a record of its
 * own for each test. Names live in string pools, one for the defaults and one for each design, and
 * a copied name has to be entered anew in the pool of its destination. Two tables of offsets drive
 * the broad checks, one for the factory values and one for the settings both records share, and
 * bytes outside them are checked too. The last tests cover the shell's global start values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"

// The preferences file stores the record byte for byte.
static_assert(sizeof(DefaultsRecord) == 3066);
// The tests below use plain numbers as offsets, so a field that moves has to stop the build here
// before those numbers point at something else. The window settings, for example, run from 26 up
// to padGap at 204, which makes their block 178 bytes.
static_assert(offsetof(DefaultsRecord, windowSettings) == 26);
static_assert(offsetof(DefaultsRecord, padGap) == 204);
static_assert(offsetof(DefaultsRecord, fabTools) == 208);
static_assert(offsetof(DefaultsRecord, checkTools) == 400);
static_assert(offsetof(DefaultsRecord, layerAttributes) == 592);
static_assert(offsetof(DefaultsRecord, allowedTraceLayers) == 720);
static_assert(offsetof(DefaultsRecord, textSuppressBelow) == 732);
static_assert(offsetof(DefaultsRecord, viewLayers) == 806);
static_assert(offsetof(DefaultsRecord, routingLayerFlags) == 832);
static_assert(offsetof(DefaultsRecord, footprintEditorFrame) == 932);
static_assert(offsetof(DefaultsRecord, printSettings) == 964);
static_assert(offsetof(DefaultsRecord, textSettings) == 1014);
static_assert(offsetof(DefaultsRecord, dataLayerNames) == 1044);
static_assert(offsetof(DefaultsRecord, chipCarrier) == 1628);
static_assert(offsetof(DefaultsRecord, defaultDrillLayer) == 1692);
static_assert(offsetof(DefaultsRecord, layerDisplay) == 1710);
static_assert(offsetof(DefaultsRecord, namePool) == 2988);
static_assert(offsetof(DefaultsRecord, gridArray) == 2992);
static_assert(offsetof(DefaultsRecord, pickPlaceReference) == 3062);
static_assert(offsetof(DefaultsRecord, pickPlaceRotation) == 3064);

namespace {

// The order matters: FactoryValuesByOffset uses a Kind as the index into its list of widths.
enum Kind { I16, I32, U8, F64 };

struct Factory {
  int32_t offset;
  Kind kind;
  // A double holds every 32-bit integer exactly, so one column serves all four kinds.
  double value;
};

// The factory values by offset in the record (WindowSettings at 26 + its own
// offset, the layer display block at 1710 + its own offset).
const Factory kFactory[] = {
    {0, I16, 816},
    {2, I32, 0},
    {6, I32, 0},
    {10, I16, 2},
    {12, I32, 50},
    {16, I32, 35},
    {20, I16, 2},
    {22, I16, 0x1010},
    {24, U8, 0},
    {25, U8, 0},
    // window settings
    {26 + 0, U8, 1},
    {26 + 2, I32, 200},
    {26 + 6, I32, 112},
    {26 + 10, I32, 112},
    {26 + 14, I32, 5},
    {26 + 18, I32, 12},
    {26 + 22, I32, 125},
    {26 + 26, I32, 250},
    {26 + 30, I32, 150},
    {26 + 34, I32, 14},
    {26 + 38, I32, 0},
    {26 + 42, I32, 90},
    {26 + 46, I32, 1},
    {26 + 50, I32, 45},
    {26 + 54, I32, 300},
    {26 + 58, I32, 1},
    {26 + 62, I32, 28},
    {26 + 66, I32, 150},
    {26 + 70, I32, 70},
    {26 + 74, I32, 50},
    {26 + 78, I32, 75},
    {26 + 82, I32, 50},
    {26 + 86, I32, 75},
    {26 + 90, I32, 50},
    {26 + 94, I32, 75},
    {26 + 98, I32, 50},
    {26 + 102, I32, 75},
    {26 + 106, I32, 10},
    {26 + 110, I32, 0},
    {26 + 114, I32, 0},
    {26 + 118, I32, 0},
    {26 + 122, I32, 50},
    {26 + 126, I32, 100},
    {26 + 130, I32, 10},
    // the record again
    {204, I32, 10},
    {724, I32, 7},
    {728, I16, 1000},
    {730, I16, 1000},
    {732, F64, 5.0},
    {740, U8, 0},
    {741, U8, 0},
    {742, U8, 1},
    {743, U8, 0},
    {745, U8, 0},
    {746, U8, 1},
    {747, U8, 0},
    {750, I16, 0},
    {752, I32, 10000},
    {756, I32, 7500},
    {792, I16, 249},
    {794, U8, 1},
    {796, I32, 400},
    {800, U8, 1},
    {802, I32, -1},
    {806, I32, 0},
    {810, I32, 0},
    {814, I16, 0},
    {816, I16, -1},
    {818, I16, 25},
    {820, I16, 10},
    {822, U8, 0},
    {823, U8, 1},
    {824, U8, 0},
    {826, I16, 15},
    {828, I16, 135},
    {830, I16, 50},
    {896, U8, 0},
    {897, U8, 1},
    {898, I16, 4},
    {900, I16, 0},
    {902, I16, 15},
    {904, I32, 10},
    {908, I32, 36000},
    {912, I16, 3},
    {914, U8, 1},
    {915, U8, 1},
    {916, I16, 100},
    {918, I16, 1},
    {920, I16, 500},
    {922, I16, 100},
    {924, I16, 1},
    {926, I16, 50},
    {928, U8, 1},
    {929, U8, 1},
    {930, I16, 1},
    {932, I16, 40},
    {934, I16, 25},
    {936, I16, 460},  // the footprint editor wide enough for its layer cells
    {938, I16, 705},
    {940, I32, 0},
    {944, I32, 0},
    {948, I32, 0},
    {952, I32, 0},
    {956, I32, 0},
    {960, I32, 0},
    {964, I32, 0},
    {1008, I32, 0},
    {1012, U8, 0},
    // the design view block
    {1014, I16, 0},
    {1016, I16, 0},
    {1018, I16, 90},
    {1020, U8, 0},
    {1021, U8, 0},
    {1022, I32, 20},
    {1026, U8, 1},
    {1027, U8, 1},
    {1028, U8, 1},
    {1029, U8, 0},
    {1030, I32, 100},
    {1034, I32, 100},
    {1038, U8, 1},
    {1042, U8, 0},
    {1043, U8, 1},
    {1620, I32, 0},
    {1624, I32, 0},
    // chip-carrier generator
    {1628, I16, 5},
    {1630, I16, 10},
    {1632, I16, 10},
    {1634, F64, 50.0},
    {1642, F64, 50.0},
    {1650, F64, 600.0},
    {1658, F64, 600.0},
    {1666, F64, 100.0},
    {1674, F64, 25.0},
    {1682, F64, 0.0},
    {1690, U8, 1},
    {1692, I16, 26},
    {1694, I16, 10},
    {1696, I16, 10},
    {1698, I16, 16},
    {1700, I16, 1},
    {1702, I16, 40},
    {1704, U8, 1},
    {1705, U8, 1},
    {1706, U8, 1},
    {1707, U8, 1},
    {1708, I16, 0},
    // layer display
    {1710 + 2, I16, 2},
    {1710 + 4, I32, 0x07000000},
    {1710 + 12, I32, 0x0BFFFFFF},
    {1710 + 1206, I32, 0x0BFFFFFF},
    {1710 + 1210, I32, 0x0BFFFFFF},
    {1710 + 1216, I16, 1},
    // grid-array generator
    {2992, U8, 0},
    {2994, U8, 0},
    {2995, U8, 1},
    {2998, I16, 2},
    {3000, I16, 3},
    {3002, I16, 15},
    {3006, F64, 70.0},
    {3014, F64, 50.0},
    {3022, F64, 27.0},
    {3030, F64, 100.0},
    {3038, F64, 100.0},
    {3062, I16, 0},
    {3064, U8, 0},
};

// Reads a field by offset and kind and widens it to double. The bytes are copied out, not read
// through a typed pointer, because fields may lie unaligned, such as the double at 732. The 16-bit
// and 32-bit kinds keep their sign, so the word at 816 reads as -1 and not 65535; single bytes are
// unsigned.
double ValueAt(const DefaultsRecord& record, const Factory& f) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record) + f.offset;
  switch (f.kind) {
    case I16: {
      int16_t v;
      std::memcpy(&v, bytes, 2);
      return v;
    }
    case I32: {
      int32_t v;
      std::memcpy(&v, bytes, 4);
      return v;
    }
    case U8:
      return *bytes;
    case F64: {
      double v;
      std::memcpy(&v, bytes, 8);
      return v;
    }
  }
  return 0;
}

// An entry has meaning only together with the pool it was entered in: namePool for the defaults,
// labelPool for a design. An unnamed entry gives an empty string.
std::string PoolName(const NameEntry& entry, Handle pool) {
  Str255 name;
  GetNameEntryPString(entry, pool, name);
  return PStrToString(name);
}

// Lists the set bits from first to last, both included, counting bit 0 as the high bit of the
// first byte. The two kinds of layer set are numbered differently: in the tool sets bit n is layer
// n, while in the routing layers bit n is layer n + 1.
std::vector<int> Members(const uint8_t* bits, int first, int last) {
  std::vector<int> m;
  for (int b = first; b <= last; ++b)
    if (BitTst(bits, b)) m.push_back(b);
  return m;
}

class DefaultsRecordTest : public ::testing::Test {
 protected:
  // The new record is all zero, so it starts without a name pool. The previous gDesignDefaults is
  // kept because the pointer is shared by the whole test program.
  void SetUp() override {
    record = std::make_unique<DefaultsRecord>();
    saved = gDesignDefaults;
    gDesignDefaults = record.get();
  }
  // The string pools are released by hand while the records holding their handles still exist;
  // destroying the records would not release them.
  void TearDown() override {
    DisposeStringPool(record->namePool);
    gDesignDefaults = saved;
    if (design) {
      DisposeStringPool(design->labelPool);
    }
  }
  // Gives a zeroed design with an empty label pool of its own, ready for names to be copied in.
  // The fixture owns it, so tests must not delete the pointer.
  DesignRecord* NewDesign() {
    design = std::make_unique<DesignRecord>();
    design->labelPool = NewStringPool(nullptr, 1024);
    return design.get();
  }
  std::unique_ptr<DefaultsRecord> record;
  std::unique_ptr<DesignRecord> design;
  DefaultsRecord* saved = nullptr;
};

TEST_F(DefaultsRecordTest, FactoryValuesByOffset) {
  // Starting from a fill of 0xA5 tells a byte that was set to 0 from one that was never written.
  std::memset(record.get(), 0xA5, sizeof(DefaultsRecord));
  // FillFactoryDefaults keeps a pool that is already there, so the fill pattern must not be left
  // to pass for a handle.
  record->namePool = 0;
  FillFactoryDefaults();
  for (const Factory& f : kFactory) EXPECT_EQ(ValueAt(*record, f), f.value) << "offset " << f.offset;

  // Every byte outside the values above and the tables checked elsewhere is 0.
  std::vector<bool> covered(sizeof(DefaultsRecord), false);
  // Marks the bytes from `from` up to but not including `to`.
  auto cover = [&](int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) covered[size_t(i)] = true;
  };
  // Byte widths in the order of Kind: I16, I32, U8, F64.
  const int32_t widths[] = {2, 4, 1, 8};
  for (const Factory& f : kFactory) cover(f.offset, f.offset + widths[f.kind]);
  // Two tables of 32 tools at 6 bytes and 32 layer words at 2 bytes: 192 + 192 + 64 = 448, which
  // ends at 656. The second layer words from 656 to 720 are left out on purpose, so they must be
  // 0.
  cover(208, 656);    // tools and layer types
  cover(720, 724);    // routing layers
  cover(832, 896);    // per-layer flags
  // Three lists of 32 names at 6 bytes each make the 576 bytes from 1044 to 1620.
  cover(1044, 1620);  // names
  cover(1710, 2928);  // layer display
  cover(2988, 2992);  // name pool
  const auto* bytes = reinterpret_cast<const uint8_t*>(record.get());
  for (size_t i = 0; i < covered.size(); ++i) {
    if (covered[i]) continue;
    // The plus turns the byte into an int, so a failure prints a number and not a character.
    EXPECT_EQ(+bytes[i], 0) << "offset " << i;
  }
}

TEST_F(DefaultsRecordTest, FactoryLayerTablesAndRouting) {
  FillFactoryDefaults();
  // The type of layer n is at index n - 1, and 0 means the layer has no type.
  const int16_t types[32] = {1,  3,  5, 6,  7, 20, 23, 4,  21, 26, 26, 26, 0,  0, 0,  25,
                             25, 25, 0, 30, 0, 8,  9,  10, 11, 27, 25, 24, 24, 2, 22, 26};
  for (int n = 1; n <= 32; ++n) {
    SCOPED_TRACE(n);
    // The plus hands the macro a copy of the value. The macros take references, and a field of
    // this tightly laid out record may be unaligned.
    EXPECT_EQ(+record->layerAttributes[n - 1], types[n - 1]);
    EXPECT_EQ(+record->secondLayerWords[n - 1], 0);
    // Two flags per layer: none on layers 3 and 6, flag 0 on the others, and
    // flag 1 besides on the odd ones.
    const uint8_t* flags = record->routingLayerFlags[n - 1];
    // Flag 0 is the high bit: layer 5 is odd and gets both flags, 0xC0, layer 4 gets 0x80, and
    // layer 3 gets nothing.
    uint8_t want = (n == 3 || n == 6) ? 0 : (n % 2 ? 0xC0 : 0x80);
    EXPECT_EQ(flags[0], want);
    EXPECT_EQ(flags[1], 0);
  }
  // Routing on layers 3 and 6 only.
  EXPECT_EQ(Members(record->allowedTraceLayers, 0, 31), (std::vector<int>{2, 5}));
}

TEST_F(DefaultsRecordTest, FactoryToolsAndNames) {
  FillFactoryDefaults();
  ASSERT_NE(+record->namePool, 0u);
  // Fabrication tool 24 is "Fabrication Detail" on layers 1, 11, 12 and 32.
  EXPECT_EQ(Members(record->fabTools[23].bits, 0, 47), (std::vector<int>{1, 11, 12, 32}));
  EXPECT_EQ(PoolName(record->fabToolNames[23], record->namePool), "Fabrication Detail");
  EXPECT_EQ(PoolName(record->checkToolNames[20], record->namePool), "Rats Nest");
  EXPECT_EQ(PoolName(record->dataLayerNames[2], record->namePool), "TOP Trace");
  for (int n = 1; n <= 32; ++n) {
    SCOPED_TRACE(n);
    // Leaves fabrication tools 1 to 16 and 24 as those that may have layers and a name.
    bool fabEmpty = (n >= 17 && n <= 23) || n >= 25;
    // Leaves check tools 1 to 11 and 18 to 21 in the same way.
    bool checkEmpty = (n >= 12 && n <= 17) || n >= 22;
    if (fabEmpty) {
      EXPECT_TRUE(Members(record->fabTools[n - 1].bits, 0, 47).empty());
      EXPECT_EQ(PoolName(record->fabToolNames[n - 1], record->namePool), "");
    }
    if (checkEmpty) {
      EXPECT_TRUE(Members(record->checkTools[n - 1].bits, 0, 47).empty());
      EXPECT_EQ(PoolName(record->checkToolNames[n - 1], record->namePool), "");
    }
    // Bit 0 is no layer in a tool set but the tool's selection bit, and the factory tools start
    // unselected.
    EXPECT_FALSE(BitTst(record->fabTools[n - 1].bits, 0));
    EXPECT_FALSE(BitTst(record->checkTools[n - 1].bits, 0));
    Str255 name;
    // The stored names must equal what the default-name functions give for the same number, empty
    // ones included, so the two sources cannot drift apart.
    DataLayerDefaultName(name, int16_t(n));
    EXPECT_EQ(PoolName(record->dataLayerNames[n - 1], record->namePool), PStrToString(name));
    FabToolDefaultName(name, int16_t(n));
    EXPECT_EQ(PoolName(record->fabToolNames[n - 1], record->namePool), PStrToString(name));
    CheckToolDefaultName(name, int16_t(n));
    EXPECT_EQ(PoolName(record->checkToolNames[n - 1], record->namePool), PStrToString(name));
  }
  // Layers 19 and 21 have no type and no name.
  EXPECT_EQ(+record->layerAttributes[18], 0);
  EXPECT_EQ(+record->layerAttributes[20], 0);
  EXPECT_EQ(PoolName(record->dataLayerNames[18], record->namePool), "");
  EXPECT_EQ(PoolName(record->dataLayerNames[20], record->namePool), "");
}

TEST_F(DefaultsRecordTest, FactoryDefaultsKeepAnExistingNamePool) {
  FillFactoryDefaults();
  // A second fill has to reuse this handle. Replacing it would strand the old pool and invalidate
  // entries that refer to it.
  StringPool pool = record->namePool;
  int32_t used = PoolUsed(pool);
  FillFactoryDefaults();
  EXPECT_EQ(+record->namePool, pool);
  EXPECT_EQ(PoolUsed(pool), used);  // the same names are found again
}

TEST_F(DefaultsRecordTest, FactoryDisplayColours) {
  FillFactoryDefaults();
  const LayerDisplaySettings& d = record->layerDisplay;
  EXPECT_EQ(+d.displayMode, kDisplayColour);
  // Entries 0 to 8 have colours of their own in mode 2, the colour display; from entry 9 on every
  // entry is black.
  const int32_t colours[9] = {kColourWhite, kColourGreen, kColourBlack,   kColourRed,  kColourYellow,
                              kColourCyan,  kColourBlue,  kColourMagenta, kColourBlack};
  // Pattern numbers for mode 0. Entry 4 gets pattern 2, entry 5 pattern 3 and entries 6 to 8
  // pattern 4; the remaining entries use 1, as modes 1 and 2 do throughout.
  const int16_t mode0[9] = {1, 1, 1, 1, 2, 3, 4, 4, 4};
  for (int k = 0; k < 33; ++k) {
    SCOPED_TRACE(k);
    const LayerDisplayEntry& e = d.entries[k];
    EXPECT_EQ(+e.modes[2].colour, k < 9 ? colours[k] : kColourBlack);
    EXPECT_EQ(+e.modes[0].colour, kColourBlack);
    EXPECT_EQ(+e.modes[1].colour, kColourBlack);
    EXPECT_EQ(+e.modes[0].patternId, k < 9 ? mode0[k] : 1);
    EXPECT_EQ(+e.modes[0].pattern, k < 9 ? mode0[k] : 1);
    EXPECT_EQ(+e.modes[1].patternId, 1);
    EXPECT_EQ(+e.modes[1].pattern, 1);
    EXPECT_EQ(+e.modes[2].patternId, 1);
    EXPECT_EQ(+e.modes[2].pattern, 1);
  }
}

TEST_F(DefaultsRecordTest, ResetLayerDisplayOfOneModeLeavesTheOthers) {
  // `which` selects the mode to reset, 0 to 2, and 3 resets all of them; `mode` tells which ones
  // may change.
  struct Case {
    int16_t which;
    bool mode[3];
  };
  const Case cases[] = {
      {0, {true, false, false}}, {1, {false, true, false}}, {2, {false, false, true}}, {3, {true, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    LayerDisplaySettings block, before;
    auto* bytes = reinterpret_cast<uint8_t*>(&block);
    // Fills the block with varied bytes so that an unwanted write shows up against the copy in
    // `before`.
    for (size_t i = 0; i < sizeof block; ++i) bytes[i] = uint8_t(i * 7 + 1);
    before = block;
    // Set again in every round, because each call must reset both globals whichever mode it is
    // given.
    gForegroundColour = gHighlightColour = 0x01234567;
    ResetLayerDisplay(c.which, &block);
    for (int k = 0; k < 33; ++k)
      for (int m = 0; m < 3; ++m) {
        // A style is 12 bytes and is compared whole, so a mode that was not asked for has to keep
        // every byte.
        bool same = !std::memcmp(&block.entries[k].modes[m], &before.entries[k].modes[m], 12);
        if (!c.mode[m]) {
          EXPECT_TRUE(same) << "entry " << k << " mode " << m;
        }
        // The second colour of each style is left as it was.
        EXPECT_EQ(+block.entries[k].modes[m].backColour, +before.entries[k].modes[m].backColour);
      }
    // Modes 0 and 1 share the black-and-white background, so resetting either one turns it white;
    // with `which` at 2 it stays as it was. The colour background depends on mode 2 in the same
    // way.
    EXPECT_EQ(+block.bwBackground, c.mode[0] || c.mode[1] ? kColourWhite : +before.bwBackground);
    EXPECT_EQ(+block.colourBackground, c.mode[2] ? kColourWhite : +before.colourBackground);
    // These fields are reset for every value of `which`, while the display mode is kept, so
    // resetting the styles does not switch the view.
    EXPECT_EQ(+block.secondColour, kColourWhite);
    EXPECT_EQ(+block.gridColour, kColourBlack);
    EXPECT_EQ(+block.resetFlag, 1);
    EXPECT_EQ(+block.displayMode, +before.displayMode);
    EXPECT_EQ(gForegroundColour, kColourBlack);
    EXPECT_EQ(gHighlightColour, kColourWhite);
  }
}

TEST_F(DefaultsRecordTest, NewDesignTakesTheFactorySettings) {
  FillFactoryDefaults();
  DesignRecord* g = NewDesign();
  // The copy takes two calls: this one brings the settings, the next enters the names in the
  // design's own pool.
  CopyDefaultsToDesign(g);
  CopyDefaultNamesToDesign(g);
  // The expected numbers are the factory values, so this follows a value all the way from the fill
  // to the design: 50 and 35 are the words at offsets 12 and 16 of the record.
  EXPECT_EQ(+g->defaultViaOD, 50);
  EXPECT_EQ(+g->defaultViaID, 35);
  EXPECT_EQ(+g->defaultViaLayer, 2);
  EXPECT_EQ(+g->placeGridStep, 100);
  EXPECT_EQ(+g->trackGridStep, 100);
  EXPECT_EQ(+g->snapToGridFlag, 1);
  EXPECT_EQ(+g->gridShown, 1);
  EXPECT_EQ(+g->rulersShown, 1);
  EXPECT_EQ(+g->usePlaceGrid, 1);
  EXPECT_EQ(+g->toolLineWidth, 20);
  EXPECT_EQ(+g->textSize, 90);
  EXPECT_EQ(+g->padGap, 10);
  EXPECT_EQ(+g->minimumAnnularRing, 7);
  EXPECT_EQ(+g->plotOptionBits, 0x1010);
  EXPECT_EQ(+g->windowSettings.customPlaceGrid, 200);
  EXPECT_EQ(+g->windowSettings.customTraceGrid, 10);
  // The display mode is kept twice in a design, as a field of its own and inside its display
  // table; both must agree after the copy.
  EXPECT_EQ(+g->displayMode, kDisplayColour);
  EXPECT_EQ(+g->layerDisplayTable.displayMode, kDisplayColour);
  EXPECT_EQ(+g->layerDisplayTable.entries[3].modes[2].colour, kColourRed);
  EXPECT_EQ(+g->layerDisplayTable.entries[4].modes[2].colour, kColourYellow);
  EXPECT_EQ(Members(g->allowedTraceLayers, 0, 31), (std::vector<int>{2, 5}));
  EXPECT_EQ(Members(g->fabTools[23].bits, 0, 47), (std::vector<int>{1, 11, 12, 32}));
  EXPECT_EQ(+g->defaultDrillLayer, 26);
  EXPECT_EQ(+g->defaultOutlineLayer, 10);
  EXPECT_EQ(+g->defaultPowerMaskLayer, 10);
  EXPECT_EQ(+g->defaultSolderMaskLayer, 16);
  EXPECT_EQ(+g->diagonalSpokes, 1);
  EXPECT_EQ(+g->hideThermalRats, 1);
  EXPECT_EQ(+g->showPrintDialogs, 1);
  EXPECT_EQ(+g->showPlotDialogs, 1);
  EXPECT_EQ(+g->layerAttributes[19], 30);
  // Read through labelPool, not the defaults' pool, which shows that the names were really entered
  // in the design.
  EXPECT_EQ(PoolName(g->fabToolNames[23], g->labelPool), "Fabrication Detail");
  EXPECT_EQ(PoolName(g->dataLayerNames[31], g->labelPool), "Board Outline");
  EXPECT_EQ(PoolName(g->checkToolNames[0], g->labelPool), "Board Top");
  EXPECT_EQ(PoolName(g->dataLayerNames[18], g->labelPool), "");
}

TEST_F(DefaultsRecordTest, NewDesignCopiesThePartsItIsGiven) {
  FillFactoryDefaults();
  DefaultsRecord& d = *record;
  // Each value set here differs from the factory value, so a match in the design can only come
  // from the record.
  BitSet(d.fabTools[30].bits, 5);  // tools 31 and 32 never reach a design
  BitSet(d.checkTools[31].bits, 7);
  BitSet(d.fabTools[29].bits, 0);  // tool 30 does, selection bit included
  // 0x12345 does not fit the design's 16-bit word and arrives as 0x2345; the -2 below fits and
  // keeps its sign.
  d.plotCompensationX = 0x12345;   // the low 16 bits go to the design
  d.plotCompensationY = -2;
  d.viewLayers[0] = 0xF0;
  d.viewLayers[3] = 0x01;
  d.datums[2] = {7, 8};
  d.printSettings.scale = 33;
  d.printSettings.vSize = 123456;
  d.elementDrawStyle = 1;
  d.secondLayerWords[4] = 77;
  d.layerDisplay.displayMode = kDisplayBlackWhite;
  d.windowSettings.toStepAngle = 45;
  d.padGap = -20;

  DesignRecord* g = NewDesign();
  // All bits are set beforehand, so the empty sets found for tools 31 and 32 prove that the copy
  // clears them and does not just skip them.
  std::memset(g->fabTools, 0xFF, sizeof g->fabTools);
  std::memset(g->checkTools, 0xFF, sizeof g->checkTools);
  CopyDefaultsToDesign(g);
  EXPECT_TRUE(Members(g->fabTools[30].bits, 0, 47).empty());
  EXPECT_TRUE(Members(g->fabTools[31].bits, 0, 47).empty());
  EXPECT_TRUE(Members(g->checkTools[31].bits, 0, 47).empty());
  // Thirty tools at 6 bytes each, compared as one block of 180 bytes.
  EXPECT_EQ(0, std::memcmp(g->fabTools, d.fabTools, 30 * 6));
  EXPECT_EQ(0, std::memcmp(g->checkTools, d.checkTools, 30 * 6));
  EXPECT_TRUE(BitTst(g->fabTools[29].bits, 0));
  EXPECT_EQ(+g->plotCompensation[0], 0x2345);
  EXPECT_EQ(+g->plotCompensation[1], -2);
  // One set of view layers in the defaults fills both visible sets of the design. The way back is
  // different: there each set has its own place.
  EXPECT_EQ(0, std::memcmp(g->visibleLayers, d.viewLayers, 4));
  EXPECT_EQ(0, std::memcmp(g->visibleLayers2, d.viewLayers, 4));
  // The point {7, 8} lists v first, so h is 8.
  EXPECT_EQ(+g->datums[2].h, 8);
  EXPECT_EQ(+g->printSettings.scale, 33);
  EXPECT_EQ(+g->printSettings.vSize, 123456);
  EXPECT_EQ(+g->elementDrawStyle, 1);
  EXPECT_EQ(+g->secondLayerWords[4], 77);
  EXPECT_EQ(+g->displayMode, kDisplayBlackWhite);
  EXPECT_EQ(+g->windowSettings.toStepAngle, 45);
  EXPECT_EQ(+g->padGap, -20);
  EXPECT_EQ(0, std::memcmp(&g->layerDisplayTable, &d.layerDisplay, sizeof d.layerDisplay));
}

TEST_F(DefaultsRecordTest, DesignSettingsBecomeTheDefaults) {
  FillFactoryDefaults();
  DesignRecord* g = NewDesign();
  CopyDefaultsToDesign(g);
  CopyDefaultNamesToDesign(g);
  // Marks tool 31 of the defaults and keeps a copy of its set and name entry, to show later that
  // the design's tool 31 did not replace them.
  BitSet(record->fabTools[30].bits, 9);
  LayerSet6 tool31 = record->fabTools[30];
  NameEntry tool31Name = record->fabToolNames[30];

  g->defaultViaOD = 60;
  g->placeGridStep = 25;
  g->minimumAnnularRing = -3;
  // The design holds this in 16 bits and the defaults in 32, so -7 has to be sign-extended; a
  // plain widening would give 65529.
  g->plotCompensation[0] = -7;
  g->windowSettings.customScale = 20;
  g->visibleLayers[1] = 0x0F;
  g->visibleLayers2[2] = 0xAA;
  BitSet(g->fabTools[0].bits, 20);
  BitSet(g->fabTools[30].bits, 3);  // tool 31 stays the defaults' own
  g->layerDisplayTable.entries[5].modes[2].colour = kColourRed;
  Str255 name;
  StringToPStr("Solder Side", name);
  // Enters the name in the design's pool. The bytes of this entry would mean nothing against the
  // defaults' pool, so the copy has to look the name up and enter it again.
  InternNameEntry(name, &g->fabToolNames[5], g->labelPool);
  StringToPStr("Edge", name);
  InternNameEntry(name, &g->dataLayerNames[31], g->labelPool);
  InternNameEntry(name, &g->checkToolNames[31], g->labelPool);  // tool 32: not taken

  // This single call carries both settings and names, unlike the way to a design, which needs two.
  CopyDesignSettingsToDefaults(g);
  DefaultsRecord& d = *record;
  EXPECT_EQ(+d.defaultViaOD, 60);
  EXPECT_EQ(+d.placeGridStep, 25);
  EXPECT_EQ(+d.minimumAnnularRing, -3);
  EXPECT_EQ(+d.plotCompensationX, -7);
  EXPECT_EQ(+d.windowSettings.customScale, 20);
  EXPECT_EQ(+d.viewLayers[1], 0x0F);
  EXPECT_EQ(+d.viewLayers2[2], 0xAA);
  EXPECT_TRUE(BitTst(d.fabTools[0].bits, 20));
  EXPECT_EQ(0, std::memcmp(&d.fabTools[30], &tool31, 6));
  EXPECT_EQ(+d.layerDisplay.entries[5].modes[2].colour, kColourRed);
  // Read through the defaults' own pool, so the name itself must have moved and not just its
  // entry.
  EXPECT_EQ(PoolName(d.fabToolNames[5], d.namePool), "Solder Side");
  EXPECT_EQ(PoolName(d.dataLayerNames[31], d.namePool), "Edge");
  EXPECT_EQ(PoolName(d.checkToolNames[31], d.namePool), "");
  // The name entry of tool 31 still has its old offset, so neither its set nor its name was
  // touched.
  EXPECT_EQ(+d.fabToolNames[30].offset, +tool31Name.offset);
  EXPECT_EQ(PoolName(d.checkToolNames[0], d.namePool), "Board Top");
}

// The settings a design and the defaults share, by their places in the two
// layouts: the defaults record, and the design's stored block (-1: the
// design's run-time drawing-state flag). Four 32-bit words of the defaults
// stand for 16-bit design words.
struct SharedField {
  const char* name;
  // Offset and width in the defaults record. Where the width differs from designSize the field is
  // converted between 32 and 16 bits instead of copied byte for byte.
  size_t defaults, defaultsSize;
  // Counted from the start of the design's stored block, not from the start of DesignRecord.
  int32_t stored;
  size_t designSize;
};
// A row reads as in "pad gap": 4 bytes at 204 of the defaults go with 2 bytes at 326 of the stored
// block. A setting that both records are to share needs a row here, or the check below reports its
// bytes as changed.
const SharedField kSharedFields[] = {
    {"default via OD", 12, 4, 142, 2},
    {"default via ID", 16, 4, 144, 2},
    {"default via layer", 20, 2, 1186, 2},
    {"plot option bits", 22, 2, 146, 2},
    {"window settings", 26, 178, 148, 178},
    {"pad gap", 204, 4, 326, 2},
    {"layer types", 592, 64, 1770, 64},
    {"second layer words", 656, 64, 1834, 64},
    {"routing layers", 720, 4, 21038, 4},
    {"minimum annular ring", 724, 4, 574, 2},
    {"plot origin", 940, 4, 134, 4},
    {"plot compensation x", 944, 4, 138, 2},
    {"plot compensation y", 948, 4, 140, 2},
    {"datums", 952, 12, 1206, 12},
    {"print settings", 964, 48, 526, 48},
    {"drawing-state flag", 1012, 1, -1, 1},
    {"text settings", 1014, 4, 46, 4},
    {"text size", 1018, 2, 50, 2},
    {"setting bytes", 1020, 2, 52, 2},
    {"line width", 1022, 4, 54, 4},
    {"snap to grid", 1026, 1, 58, 1},
    {"grid shown", 1027, 1, 59, 1},
    {"rulers shown", 1028, 1, 60, 1},
    {"byte after the rulers", 1029, 1, 61, 1},
    {"track grid", 1030, 4, 62, 4},
    {"place grid", 1034, 4, 66, 4},
    {"use place grid", 1038, 1, 70, 1},
    {"bytes after it", 1039, 3, 71, 3},
    {"drill layer", 1692, 2, 21042, 2},
    {"outline layer", 1694, 2, 21044, 2},
    {"power mask layer", 1696, 2, 21046, 2},
    {"solder mask layer", 1698, 2, 21048, 2},
    {"diagonal spokes", 1704, 1, 22286, 1},
    {"hide thermal rats", 1705, 1, 21054, 1},
    {"print dialogs", 1706, 1, 21055, 1},
    {"plot dialogs", 1707, 1, 21056, 1},
    {"layer display", 1710, 1218, 21058, 1218},
};

// Turns a row into a byte offset within DesignRecord by adding the start of the stored block. The
// negative mark must be tested before the cast to an unsigned size, where it would become a huge
// offset.
size_t DesignPlace(const SharedField& f) {
  return f.stored < 0 ? offsetof(DesignRecord, elementDrawStyle) : size_t(StoredDesignOffset() + f.stored);
}

// Bytes of a record that differ from one place to the next (and have the
// high bit set in some, so that widening a 16-bit word shows its sign).
void FillBytes(void* record, size_t size, uint8_t seed) {
  // Stepping by 37 runs through all 256 byte values before repeating, and i >> 8 shifts each
  // further page by one: with seed 3 the bytes begin 3, 40, 77, 114, 151, and byte 256 is 4 and
  // not 3 again. A field copied from the wrong place is therefore likely to show.
  auto* b = static_cast<uint8_t*>(record);
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(seed + 37 * i + (i >> 8));
}

// A word of 2 or 4 bytes as a signed value.
int64_t WordOf(const uint8_t* at, size_t size) {
  // Callers pass 2 or 4; any size other than 2 is read as 4 bytes. The copy allows for an
  // unaligned address.
  if (size == 2) {
    int16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// Checks every byte of `to` after a copy: a shared field holds the other
// record's value (a wider word its sign-extended value, a narrower one the low
// 16 bits), a byte that `oneWay` claims is left to the caller, any other byte
// is as it was.
template <class OneWay>
void ExpectOnlySharedFieldsCopied(const uint8_t* from, const std::vector<uint8_t>& before, const uint8_t* to,
                                  bool toDesign, OneWay oneWay) {
  // One mark for each byte of the destination. The table loop sets the marks, and the last loop
  // then requires every unmarked byte to be unchanged.
  std::vector<bool> shared(before.size(), false);
  for (const SharedField& f : kSharedFields) {
    // Source and destination swap roles with the direction, so one table serves both copies.
    const size_t src = toDesign ? f.defaults : DesignPlace(f), dst = toDesign ? DesignPlace(f) : f.defaults;
    const size_t srcSize = toDesign ? f.defaultsSize : f.designSize;
    const size_t dstSize = toDesign ? f.designSize : f.defaultsSize;
    for (size_t i = 0; i < dstSize; ++i) shared[dst + i] = true;
    if (srcSize == dstSize) {
      EXPECT_EQ(0, std::memcmp(to + dst, from + src, dstSize)) << f.name;
    } else {
      const int64_t value = WordOf(from + src, srcSize);
      // Going to a design, 0x12345 is expected as 0x2345; going to the defaults, the 16-bit word
      // 0xFFF9 is expected as -7 in 32 bits.
      EXPECT_EQ(WordOf(to + dst, dstSize), dstSize == 2 ? int64_t(int16_t(value)) : value) << f.name;
    }
  }
  for (size_t i = 0; i < before.size(); ++i)
    if (!shared[i] && !oneWay(i)) {
      // ASSERT leaves this helper at the first stray byte, which keeps a shifted layout from
      // printing thousands of failures. It does not end the calling test, which goes on with its
      // own checks.
      ASSERT_EQ(+to[i], +before[i]) << "byte " << i << " changed but is no shared setting";
    }
}

// True for the bytes from offset up to but not including offset + size.
bool Within(size_t i, size_t offset, size_t size) { return i >= offset && i < offset + size; }

TEST_F(DefaultsRecordTest, EachSharedSettingTravelsBothWaysAndNothingElse) {
  DefaultsRecord& d = *record;
  DesignRecord* g = NewDesign();
  // Kept aside because FillBytes overwrites the whole design, handle included, and the pool is
  // still needed for the names and for TearDown.
  const Handle labels = g->labelPool;
  auto* dBytes = reinterpret_cast<uint8_t*>(&d);
  auto* gBytes = reinterpret_cast<uint8_t*>(g);

  // Defaults to a design: the shared settings, tools 1..30 (31 and 32
  // cleared), the view layers into both view sets, the display mode.
  FillBytes(&d, sizeof d, 3);
  // The filled bytes are no valid handle; 0 stands for no pool, both for the copy back and for
  // TearDown.
  d.namePool = 0;
  FillBytes(g, sizeof *g, 101);
  g->labelPool = labels;
  // The snapshot is taken after the handle is restored, so labelPool counts among the bytes that
  // must not change.
  std::vector<uint8_t> before(gBytes, gBytes + sizeof *g);
  CopyDefaultsToDesign(g);
  // These bytes are changed by the copy but are no one-to-one shared fields, so they are excused
  // here and checked one by one below. All 32 tools are excused, since 31 and 32 are cleared.
  ExpectOnlySharedFieldsCopied(dBytes, before, gBytes, true, [](size_t i) {
    return Within(i, offsetof(DesignRecord, fabTools), sizeof(DesignRecord::fabTools)) ||
           Within(i, offsetof(DesignRecord, checkTools), sizeof(DesignRecord::checkTools)) ||
           Within(i, offsetof(DesignRecord, visibleLayers), 4) ||
           Within(i, offsetof(DesignRecord, visibleLayers2), 4) || Within(i, offsetof(DesignRecord, displayMode), 2);
  });
  EXPECT_EQ(0, std::memcmp(g->fabTools, d.fabTools, 30 * sizeof(FabToolSet)));
  EXPECT_EQ(0, std::memcmp(g->checkTools, d.checkTools, 30 * sizeof(CheckToolSet)));
  EXPECT_EQ(0, std::memcmp(g->visibleLayers, d.viewLayers, 4));
  EXPECT_EQ(0, std::memcmp(g->visibleLayers2, d.viewLayers, 4));
  // The mode comes from inside the defaults' display block, which is why this field has no row in
  // the table.
  EXPECT_EQ(+g->displayMode, +d.layerDisplay.displayMode);

  // A design to the defaults: the shared settings, tools 1..30, both view
  // sets, and the names into the defaults' own pool.
  FillBytes(g, sizeof *g, 211);
  g->labelPool = labels;
  // The names are looked up in labelPool during the copy, so the filled bytes must not stand in
  // for entries; zeroed entries count as unnamed.
  std::memset(g->dataLayerNames, 0, sizeof g->dataLayerNames);
  std::memset(g->fabToolNames, 0, sizeof g->fabToolNames);
  std::memset(g->checkToolNames, 0, sizeof g->checkToolNames);
  // The defaults are still as the first fill left them, and this snapshot holds them to that
  // outside the copied fields.
  before.assign(dBytes, dBytes + sizeof d);
  CopyDesignSettingsToDefaults(g);
  // This time only 30 tools are excused, so tools 31 and 32 of the defaults must keep every byte.
  // The 8 bytes from viewLayers cover both view sets, and the names and the pool handle change as
  // names are entered.
  ExpectOnlySharedFieldsCopied(gBytes, before, dBytes, false, [](size_t i) {
    return Within(i, offsetof(DefaultsRecord, fabTools), 30 * sizeof(FabToolSet)) ||
           Within(i, offsetof(DefaultsRecord, checkTools), 30 * sizeof(CheckToolSet)) ||
           Within(i, offsetof(DefaultsRecord, viewLayers), 8) ||
           Within(i, offsetof(DefaultsRecord, dataLayerNames), offsetof(DefaultsRecord, reserved1620) - 1044) ||
           Within(i, offsetof(DefaultsRecord, namePool), sizeof(StringPool));
  });
  EXPECT_EQ(0, std::memcmp(d.fabTools, g->fabTools, 30 * sizeof(FabToolSet)));
  EXPECT_EQ(0, std::memcmp(d.checkTools, g->checkTools, 30 * sizeof(CheckToolSet)));
  EXPECT_EQ(0, std::memcmp(d.viewLayers, g->visibleLayers, 4));
  EXPECT_EQ(0, std::memcmp(d.viewLayers2, g->visibleLayers2, 4));
  // The defaults had no pool before the copy, so it had to make one even though all the names were
  // empty.
  EXPECT_NE(+d.namePool, Handle(0));
}

TEST_F(DefaultsRecordTest, NamesIntoAPoolThatCannotGrowRaise) {
  FillFactoryDefaults();
  DesignRecord* g = NewDesign();
  // A pool of one small quantum must grow for the names, and cannot.
  DisposeStringPool(g->labelPool);
  // Made before the failing allocation is armed, so the pool itself exists and the failure falls
  // on the names.
  g->labelPool = NewStringPool(nullptr, 64);
  OSErr code = ArmFailureFrame([&] {
    // Lives inside the frame's function, so allocations fail for the name copy alone and work
    // again for the checks and TearDown.
    testing_platform::FailingAllocation fail(0, true);
    CopyDefaultNamesToDesign(g);
  });
  // The copy reports the shortage by raising, and the failure frame turns that into a code; the
  // names are not silently dropped.
  EXPECT_EQ(code, kErrNoMemory);
}

TEST_F(DefaultsRecordTest, InitDefaultsRecordResetsToolsAndTypesOnly) {
  FillFactoryDefaults();
  // Serves as a witness: a complete factory fill would write this field too, while
  // InitDefaultsRecord has to leave the 0 alone.
  record->beepLevel = 0;
  // The tools and layer words are spoiled first, so the values found below must have been written
  // by the call.
  std::memset(record->fabTools, 0xFF, sizeof record->fabTools);
  std::memset(record->checkTools, 0xFF, sizeof record->checkTools);
  std::memset(record->secondLayerWords, 0x11, sizeof record->secondLayerWords);
  record->layerAttributes[12] = 9;
  InitDefaultsRecord();
  EXPECT_EQ(+record->beepLevel, 0);
  EXPECT_EQ(Members(record->fabTools[0].bits, 0, 47), (std::vector<int>{1, 11}));
  EXPECT_EQ(Members(record->checkTools[1].bits, 0, 47), (std::vector<int>{2, 6, 7, 9, 12, 13, 32}));
  EXPECT_TRUE(Members(record->fabTools[31].bits, 0, 47).empty());
  // Layer 13 has no type in the factory table, so the 9 stored above goes back to 0.
  EXPECT_EQ(+record->layerAttributes[12], 0);
  EXPECT_EQ(+record->secondLayerWords[0], 0);
}

TEST(ShellGlobalsTest, ResetDesignGlobals) {
  // Points at the variable's own address, just to have a value that is not null; it must not be
  // dereferenced as a design.
  DesignRecord* marker = reinterpret_cast<DesignRecord*>(&marker);
  gCurrentDesign = marker;
  // Given as top, left, bottom, right, and none of the four is an expected result.
  gBoardArea = {1, 2, 3, 4};
  gDefaultPlacementArea = {1, 2, 3, 4};
  ResetDesignGlobals();
  EXPECT_EQ(gCurrentDesign, nullptr);
  EXPECT_EQ(+gBoardArea.top, 0);
  EXPECT_EQ(+gBoardArea.left, 0);
  EXPECT_EQ(+gBoardArea.bottom, 32000);
  EXPECT_EQ(+gBoardArea.right, 32000);
  EXPECT_EQ(+gDefaultPlacementArea.left, 0);
  // The default placement area spans the full width of the board area but only its last 14000
  // units in height, from 18000 to 32000.
  EXPECT_EQ(+gDefaultPlacementArea.top, 18000);
  EXPECT_EQ(+gDefaultPlacementArea.right, 32000);
  EXPECT_EQ(+gDefaultPlacementArea.bottom, 32000);
}

// Counts calls of the plotter hook. It stands outside the test because a lambda without captures
// can still reach it.
int gPlotterInits = 0;

TEST(ShellGlobalsTest, InitGlobalDefaults) {
  // The record is local, so gDesignDefaults has to be set back before the test ends or it would
  // point at a dead object.
  DefaultsRecord record{};
  DefaultsRecord* saved = gDesignDefaults;
  gDesignDefaults = &record;
  auto savedHook = gBoardShellHooks.initPlotterSettings;
  gBoardShellHooks.initPlotterSettings = [] { ++gPlotterInits; };
  // Cleared first, as an earlier start in the same program may already have set the line end and
  // the click point.
  gTextLineEnd[0] = 0;
  gLastClickPoint = {0, 0};
  InitGlobalDefaults();
  EXPECT_EQ(PStrToString(gTextLineEnd), "\r\n");
  EXPECT_EQ(gPlotterInits, 1);
  // Both coordinates are negative, so the start value differs from the {0, 0} set above and from
  // any click at zero or beyond.
  EXPECT_EQ(+gLastClickPoint.v, -10);
  EXPECT_EQ(+gLastClickPoint.h, -10);
  EXPECT_EQ(gForegroundColour, kColourBlack);
  EXPECT_EQ(gHighlightColour, kColourWhite);
  const char letters[] = "ABCDEFGHJKLMNPQRSTU";
  const int16_t sizes[] = {28, 32, 35, 40, 52, 63, 78, 102, 125, 140, 156, 171, 187, 218, 250, 312, 375, 390, 500};
  for (int i = 0; i < kDrillSymbolLetterCount; ++i) {
    EXPECT_EQ(+gDrillSymbolLetters[i].holeSize, sizes[i]);
    EXPECT_EQ(+gDrillSymbolLetters[i].letter, letters[i]);
  }
  // Four rows repeated twice. Each pattern starts one row later than the one before: the first
  // rows are 0xEE, 0xDD, 0xBB and 0x77, so the fourth is the first one turned by three rows.
  const uint8_t phase1[8] = {0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77};
  const uint8_t phase4[8] = {0x77, 0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB};
  EXPECT_EQ(0, std::memcmp(gFramePatterns[0], phase1, 8));
  EXPECT_EQ(0, std::memcmp(gFramePatterns[3], phase4, 8));
  EXPECT_EQ(gFramePatterns[1][0], 0xDD);
  EXPECT_EQ(gFramePatterns[2][0], 0xBB);
  // The record gets its tools and layer types.
  EXPECT_EQ(+record.layerAttributes[0], 1);
  // Fabrication tool 24 has the same layers as after a full factory fill, although no
  // FillFactoryDefaults was called here.
  EXPECT_EQ(Members(record.fabTools[23].bits, 0, 47), (std::vector<int>{1, 11, 12, 32}));
  gBoardShellHooks.initPlotterSettings = savedHook;
  gDesignDefaults = saved;
}

}  // namespace
