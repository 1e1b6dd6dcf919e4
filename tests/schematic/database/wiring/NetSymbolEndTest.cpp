// A net symbol placed at the end of the wire being drawn names the net after
// it, combining with a net of that name; at the stretch's start it beeps.
#include <gtest/gtest.h>

#include <cstring>

#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/wiring/NetNames.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace wiring_test {
namespace {

// Calls PlaceNetSymbolAtWireEnd on a sheet whose wire start fields are filled in by hand, and
// checks the net, wire and component it leaves. The fixture supplies what the placement looks up
// elsewhere: a symbol record through the placement hook, and a table entry that ties the tool
// number to the name GND. Both are global state, so TearDown undoes them before the base fixture
// closes down.
constexpr int16_t kGroundTool = 30;

class NetSymbolEnd : public WiringSheet {
 protected:
  void SetUp() override {
    WiringSheet::SetUp();
    symbol_ = sheet_fixture::BuildTestSymbol("GND", 1, 0);
    placing_ = &symbol_;
    // The lambda captures nothing, so it reaches the symbol through the static placing_, which
    // SetUp points at this test's own record.
    gSchematicDatabaseHooks.netSymbolPlacement = [] { return placing_; };
    NetSymbolEntry& entry = gNetSymbolTable[NetSymbolIndex(kGroundTool)];
    saved_ = entry;
    entry = NetSymbolEntry{};
    entry.number = kGroundTool;
    std::strcpy(entry.name, "GND");
    sheet_->currentTool = kGroundTool;
  }
  void TearDown() override {
    gNetSymbolTable[NetSymbolIndex(kGroundTool)] = saved_;
    // The hook is cleared before the symbol is disposed, so it cannot hand out a disposed record.
    gSchematicDatabaseHooks.netSymbolPlacement = nullptr;
    DisposeLibrarySymbol(&symbol_);
    WiringSheet::TearDown();
  }
  // The wire tool's stretch starts at a free pin.
  void StartAt(SheetComponent* pin) {
    sheet_->wireStartPoint = pin->stored.position;
    sheet_->wireStartComponent = pin;
    sheet_->wireStartNode = nullptr;
    sheet_->wireStartDirection = kDirRight;
  }
  LibrarySymbolRecord symbol_{};
  NetSymbolEntry saved_{};
  static inline LibrarySymbolRecord* placing_ = nullptr;
};

TEST_F(NetSymbolEnd, TheNetTakesTheSymbolsNameOrJoinsTheNetOfThatName) {
  for (bool existing : {false, true}) {
    SheetNet* ground = nullptr;
    if (existing) {
      ground = Net("GND");
      Pin(ground, Component(Point{200, 0}, kDirRight));
    }
    // The second pass works in row 100, clear of the component the first pass put in row 0.
    int16_t row = int16_t(existing ? 100 : 0);
    StartAt(Component(Point{row, 0}, kDirRight));
    ASSERT_TRUE(PlaceNetSymbolAtWireEnd(Point{row, 60}));
    SheetNet* net = sheet_->currentNet;
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(Name(net), "GND");
    EXPECT_TRUE(net->stored.flags[0] & kNetTransparent);
    EXPECT_TRUE(net->stored.flags[0] & kNetHasNetSymbolEnd);
    EXPECT_TRUE(sheet_->currentWire->flags[0] & kWireNetSymbolEnd);
    EXPECT_TRUE(sheet_->lastComponent->stored.componentFlags[0] & kComponentNetSymbol);
    EXPECT_EQ(NetCount(), 1) << existing;
    // A new net has the start pin and the symbol's node; the existing one adds the pin it already
    // had, making 3.
    EXPECT_EQ(NodeCount(net), existing ? 3 : 2);
    EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
    // These would otherwise point into the nets removed next.
    sheet_->currentNet = nullptr;
    sheet_->currentWire = nullptr;
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
  }
}

TEST_F(NetSymbolEnd, AtTheStretchsStartItBeepsThreeTimesAndPlacesNothing) {
  StartAt(Component(Point{0, 0}, kDirRight));
  // Kept to show by pointer that no component was appended.
  SheetComponent* last = sheet_->lastComponent;
  EXPECT_FALSE(PlaceNetSymbolAtWireEnd(Point{0, 0}));
  EXPECT_EQ(presenter_.Beeps(), 3);
  EXPECT_EQ(sheet_->lastComponent, last);
  EXPECT_EQ(NetCount(), 0);
}

}  // namespace
}  // namespace wiring_test
