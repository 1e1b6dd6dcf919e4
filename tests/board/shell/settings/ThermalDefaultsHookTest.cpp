/*
 * Checks how the thermal defaults are read from the design defaults record, both by a direct call
 * and through the database's connectivity hook. The fixture points the global defaults at a zeroed
 * record of its own; a test then changes that record or takes it away, has a struct filled and
 * compares its fields. The global pointer and the installed hook outlive a test, so both are put
 * back at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "board/database/connectivity/AutoThermals.h"
#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/ThermalDefaultsHook.h"
#include "kit/StringPool.h"

namespace {

class ThermalDefaultsHook : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(record.get(), 0, sizeof(DefaultsRecord));
    saved = gDesignDefaults;
    gDesignDefaults = record.get();
  }
  void TearDown() override {
    // The pool is released while the record that points to it still exists. A record that stayed
    // zeroed has no pool and skips this.
    if (record->namePool) DisposeStringPool(record->namePool);
    gDesignDefaults = saved;
    ResetThermalDefaultsHook();
  }
  std::unique_ptr<DefaultsRecord> record = std::make_unique<DefaultsRecord>();
  DefaultsRecord* saved = nullptr;
};

TEST_F(ThermalDefaultsHook, ReadsTheSwitchGapAndTrackWidthAsTheyStand) {
  struct Case {
    uint8_t connect;
    int16_t minGap;
    int16_t width;
    bool connectRead;
    // A gap of 2 is the smallest that comes through unchanged: 1, 0 and -5 all read as 10. A
    // switch value of 2 reads as true, just as 1 does.
    int16_t gapRead;
  } cases[] = {{0, 10, 15, false, 10}, {1, 30, 12, true, 30}, {2, 2, 8, true, 2},
               {1, 1, 15, true, 10},   {1, 0, 15, true, 10},  {1, -5, 15, true, 10}};
  InstallThermalDefaultsHook();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minGap);
    record->autoConnectPlanes = c.connect;
    record->minGap = c.minGap;
    record->routeLineWidth = c.width;
    ThermalDefaults read{};
    gDatabaseHooks.connectivity.thermalDefaults(&read);
    EXPECT_EQ(read.connectPlanes, c.connectRead);
    EXPECT_EQ(read.gap, c.gapRead);
    EXPECT_EQ(read.trackWidth, c.width);
  }
}

TEST_F(ThermalDefaultsHook, FactoryValuesWithoutADefaultsRecordOrTheShell) {
  // Starts with values opposite to the expected ones, so a field left unwritten would show.
  ThermalDefaults read{true, 0, 0};
  gDesignDefaults = nullptr;
  ReadDesignThermalDefaults(&read);
  EXPECT_FALSE(read.connectPlanes);
  EXPECT_EQ(read.gap, 10);
  EXPECT_EQ(read.trackWidth, 15);
  // The database's own default, before the shell installs its reading.
  ResetThermalDefaultsHook();
  ThermalDefaults factory{true, 0, 0};
  gDatabaseHooks.connectivity.thermalDefaults(&factory);
  EXPECT_FALSE(factory.connectPlanes);
  EXPECT_EQ(factory.gap, 10);
  EXPECT_EQ(factory.trackWidth, 15);
  // The switch as the factory sets it: clear.
  gDesignDefaults = record.get();
  FillFactoryDefaults();
  InstallThermalDefaultsHook();
  gDatabaseHooks.connectivity.thermalDefaults(&read);
  EXPECT_FALSE(read.connectPlanes);
  EXPECT_EQ(read.gap, 10);
  EXPECT_EQ(read.trackWidth, 15);
}

}  // namespace
