/*
 * Pins the byte layout of DesignRecord, whose last 22322 bytes form the block that design files
 * store. Compile-time checks fix the offsets of fields within that block and the sizes of the
 * structures nested in it, so a field that is widened, moved or padded stops the build instead of
 * shifting stored data. The two tests then write through the struct and read raw bytes through
 * StoredDesignBlock, which ties the pointer it returns to the same offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "board/database/records/DesignRecord.h"
#include "kit/ByteOrder.h"

// The stored block as the design file holds it: offsets from its start.
constexpr size_t At(size_t recordOffset) { return recordOffset - StoredDesignOffset(); }
static_assert(sizeof(DesignRecord) == kDesignRecordSize);
// The block reaches to the end of the record, so a field that is not stored has to sit in front of
// storedSize. For such a field the subtraction in At wraps round in size_t and cannot equal a
// small offset.
static_assert(StoredDesignOffset() == kDesignRecordSize - 22322);
static_assert(At(offsetof(DesignRecord, storedSize)) == 0);
static_assert(At(offsetof(DesignRecord, designSerial)) == 16);
static_assert(At(offsetof(DesignRecord, fileVersion)) == 22);
static_assert(At(offsetof(DesignRecord, designFlags)) == 36);
static_assert(At(offsetof(DesignRecord, windowFrame)) == 38);
static_assert(At(offsetof(DesignRecord, toolLineWidth)) == 54);
static_assert(At(offsetof(DesignRecord, placeGridStep)) == 66);
static_assert(At(offsetof(DesignRecord, sheetFrameWidth)) == 80);
static_assert(At(offsetof(DesignRecord, plotOrigin)) == 134);
static_assert(At(offsetof(DesignRecord, defaultViaOD)) == 142);
static_assert(At(offsetof(DesignRecord, windowSettings)) == 148);
// 148 + 130 = 278 must agree with the WindowSettings checks below; its 178 bytes then end at 148 +
// 178 = 326, where padGap starts.
static_assert(At(offsetof(DesignRecord, windowSettings.customTraceGrid)) == 148 + 130);
static_assert(At(offsetof(DesignRecord, padGap)) == 326);
static_assert(At(offsetof(DesignRecord, printSettings)) == 526);
static_assert(At(offsetof(DesignRecord, minimumAnnularRing)) == 574);
static_assert(At(offsetof(DesignRecord, viewOrigin)) == 1176);
static_assert(At(offsetof(DesignRecord, defaultViaLayer)) == 1186);
static_assert(At(offsetof(DesignRecord, visibleLayers)) == 1196);
static_assert(At(offsetof(DesignRecord, datums)) == 1206);
static_assert(At(offsetof(DesignRecord, statistics1)) == 1220);
static_assert(At(offsetof(DesignRecord, statistics2)) == 1306);
static_assert(At(offsetof(DesignRecord, masterReferenceSerial)) == 1382);
static_assert(At(offsetof(DesignRecord, fabTools)) == 1386);
static_assert(At(offsetof(DesignRecord, checkTools)) == 1578);
static_assert(At(offsetof(DesignRecord, layerAttributes)) == 1770);
static_assert(At(offsetof(DesignRecord, secondLayerWords)) == 1834);
static_assert(At(offsetof(DesignRecord, viaStackCount)) == 1900);
static_assert(At(offsetof(DesignRecord, viaStackRects)) == 1902);
static_assert(At(offsetof(DesignRecord, viaStacks)) == 2030);
// 16 stacks of 32 elements of 36 bytes take 18432 bytes, and 2030 + 18432 = 20462 is where
// dataLayerNames starts, so there is no padding between them.
static_assert(sizeof(DesignRecord::viaStacks) == 16 * 32 * 36);
static_assert(At(offsetof(DesignRecord, dataLayerNames)) == 20462);
static_assert(At(offsetof(DesignRecord, fabToolNames)) == 20654);
static_assert(At(offsetof(DesignRecord, checkToolNames)) == 20846);
static_assert(At(offsetof(DesignRecord, allowedTraceLayers)) == 21038);
static_assert(At(offsetof(DesignRecord, defaultDrillLayer)) == 21042);
static_assert(At(offsetof(DesignRecord, drillSymbolMode)) == 21050);
static_assert(At(offsetof(DesignRecord, hideThermalRats)) == 21054);
static_assert(At(offsetof(DesignRecord, layerDisplayTable)) == 21058);
static_assert(At(offsetof(DesignRecord, selectionPattern)) == 22276);
static_assert(At(offsetof(DesignRecord, diagonalSpokes)) == 22286);
static_assert(sizeof(StoredDesignHeader) == 36);
static_assert(sizeof(PrintTrailer) == 42);

static_assert(sizeof(WindowSettings) == 178);
static_assert(offsetof(WindowSettings, customPlaceGrid) == 2);
static_assert(offsetof(WindowSettings, customScale) == 106);
static_assert(offsetof(WindowSettings, customTraceGrid) == 130);
static_assert(sizeof(LayerDisplaySettings) == 1218);
static_assert(sizeof(LayerDisplayEntry) == 36);
static_assert(offsetof(LayerDisplaySettings, entries) == 18);
// The head of 18 bytes and 33 entries of 36 bytes end at 18 + 1188 = 1206.
static_assert(offsetof(LayerDisplaySettings, colourBackground) == 1206);
static_assert(offsetof(LayerDisplaySettings, resetFlag) == 1216);
static_assert(sizeof(PrintSettings) == 48);

namespace {

TEST(DesignRecordTest, StoredBlockBeginsWithItsHeader) {
  auto design = std::make_unique<DesignRecord>();
  design->storedSize = kStoredDesignSize;
  design->fileVersion = kDesignFileVersion;
  design->designSerial = 0x12345678;
  uint8_t* block = StoredDesignBlock(design.get());
  EXPECT_EQ(block, reinterpret_cast<uint8_t*>(&design->storedSize));
  // Block start plus stored size has to land exactly on the end of the record; a longer block
  // would run past the allocation.
  EXPECT_EQ(block + kStoredDesignSize, reinterpret_cast<uint8_t*>(design.get()) + kDesignRecordSize);
  StoredDesignHeader header;
  std::memcpy(&header, block, sizeof header);
  // The unary plus passes a plain value, because the macros bind their arguments by reference and
  // a packed field may be unaligned.
  EXPECT_EQ(+header.storedSize, 22322u);
  EXPECT_EQ(+header.fileVersion, 818);
  EXPECT_EQ(+header.designSerial, 0x12345678u);
}

TEST(DesignRecordTest, ViaStackElementsAndNamesSitWhereTheFileExpects) {
  auto design = std::make_unique<DesignRecord>();
  // The last index in each dimension is used because an error in element size or array bounds adds
  // up to its largest shift there.
  design->viaStacks[15][31].kind = 0x1234;
  design->fabToolNames[31].length = 0x0102;
  const uint8_t* block = StoredDesignBlock(design.get());
  // Last element of the last stack: kind at 12 of its 36 bytes.
  size_t kindAt = 2030 + (15 * 32 + 31) * 36 + 12;
  int16_t kind;
  std::memcpy(&kind, block + kindAt, 2);
  EXPECT_EQ(kind, 0x1234);
  int16_t length;
  // The last of 32 names of 6 bytes has its length at 4: 20654 + 186 + 4 = 20844, two bytes before
  // checkToolNames.
  std::memcpy(&length, block + 20654 + 31 * 6 + 4, 2);
  EXPECT_EQ(length, 0x0102);
  EXPECT_EQ(gCurrentDesign, nullptr);
}

}  // namespace
