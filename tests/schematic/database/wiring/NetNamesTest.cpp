// Naming nets: the Signal Information dialog's answers, the net-name tool's
// bridges and refusals, and names shared through transparent connections.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/Strings.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/wiring/NetNames.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace wiring_test {
namespace {

// The hooks are lambdas that capture nothing, so the queue they read and the results they record
// are static members. They outlive a single test, which is why SetUp empties the queue and the
// count again.
class NetNames : public WiringSheet {
 protected:
  void SetUp() override {
    WiringSheet::SetUp();
    typed_.clear();
    shown_ = 0;
    gSchematicDatabaseHooks.automaticNetNames = [] { return false; };
    // The person types the queued names one dialog after another; an empty
    // entry is Cancel.
    gSchematicDatabaseHooks.runNetNameDialog = [](NetNameBlock* block) {
      // Counted before the queue is looked at, so a dialog no row expected still shows up in the
      // count. With the queue empty the answer is Cancel, which also ends a caller that keeps
      // asking.
      ++shown_;
      // Overwritten by each dialog, so a test sees what the last one offered.
      offered_ = PStrToString(block->name);
      if (typed_.empty()) return false;
      std::string name = typed_.front();
      typed_.erase(typed_.begin());
      if (name.empty()) return false;
      StringToPStr(name, block->name);
      return true;
    };
  }
  static inline std::vector<std::string> typed_;
  static inline int32_t shown_ = 0;
  static inline std::string offered_;
};

TEST_F(NetNames, TheDialogsAnswersDecideTheName) {
  struct Row {
    const char* shows;
    std::vector<std::string> typed;
    const char* name;
    int32_t dialogs;
  } rows[] = {
      {"Cancel keeps the old name", {""}, "OLD", 1},
      {"the net's own name is accepted", {"old"}, "OLD", 1},
      {"another net's name asks again", {"OTHER", "NEW"}, "NEW", 2},
      {"a new name is taken", {"  fresh "}, "FRESH", 1},
  };
  // Every row starts from the same two nets; they are removed at its end, so names left by one row
  // can't be refused or skipped in the next.
  for (const Row& row : rows) {
    SheetNet* net = Net("OLD");
    SheetNet* other = Net("OTHER");
    Pin(net, Component(Point{0, 0}, kDirRight));
    Pin(other, Component(Point{0, 100}, kDirRight));
    typed_ = row.typed;
    shown_ = 0;
    EditSheetNetInfo(net, true);
    // Typed names are compared and stored trimmed and in capitals: "old" matches OLD, and "  fresh
    // " becomes FRESH.
    EXPECT_EQ(Name(net), row.name) << row.shows;
    EXPECT_EQ(shown_, row.dialogs) << row.shows;
    // The dialog offers the next automatic name, not the present OLD. After OTHER is refused, the
    // second dialog offers N1 again.
    EXPECT_EQ(offered_, "N1") << row.shows;
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
  }
}

// N1 is held by the first net, so the unnamed one must get N2, and number 2 must then be marked as
// used in the sheet's set.
TEST_F(NetNames, WithoutAskingTheNextAutomaticNameIsTakenAndReserved) {
  SheetNet* first = Net("N1");
  SheetNet* net = Net();
  Pin(first, Component(Point{0, 0}, kDirRight));
  Pin(net, Component(Point{0, 100}, kDirRight));
  EditSheetNetInfo(net, false);
  EXPECT_EQ(shown_, 0);
  EXPECT_EQ(Name(net), "N2");
  int32_t n = 0;
  ASSERT_TRUE(ParseAutoNetNumber(net, &n));
  EXPECT_TRUE(NumberInUse(sheet_->netNumberSet, n));
}

TEST_F(NetNames, TheNetNameToolHangsABridgeOnAFreePinAndRefusesAPlainNetsName) {
  SheetComponent* c1 = Component(Point{0, 0}, kDirRight);
  SheetComponent* c2 = Component(Point{100, 0}, kDirRight);
  SheetComponent* c3 = Component(Point{200, 0}, kDirRight);
  StringToPStr("clk", gLabelName);
  NameNetFromLabel(sheet_, Point{0, 0});
  // The second use adds its pin to the net the first one made: one net of two nodes with no wire
  // between them, held together by name.
  NameNetFromLabel(sheet_, Point{100, 0});
  // Two nets both named CLK, each by its bridge.
  ASSERT_EQ(NetCount(), 1);
  SheetNet* clk = sheet_->firstNet;
  EXPECT_EQ(Name(clk), "CLK");
  EXPECT_EQ(NodeCount(clk), 2);
  EXPECT_TRUE(clk->stored.flags[0] & kNetTransparent);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
  // A plain net of another name cannot be given it.
  SheetNet* plain = Net("DATA");
  SheetNetNode* p = Pin(plain, c3);
  // The wire's far end has no node, yet it is not a bridge, so DATA has no transparent connection
  // to share its name through.
  Wire(p, kDirRight, nullptr, 0, Point{200, 0}, Point{200, 30});
  StringToPStr("data", gLabelName);
  NameNetFromLabel(sheet_, Point{0, 14});  // on the first bridge
  // Asserted, since back() on an empty list is undefined.
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Messages().back().request.text,
            "A Net with that Name already exists, and has no transparent connection.");
  EXPECT_EQ(Name(clk), "CLK");
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
  (void)c1;
  (void)c2;
}

TEST_F(NetNames, AnEmptyToolNameDoesNothing) {
  Component(Point{0, 0}, kDirRight);
  // A Pascal string keeps its length in byte 0, so this empties the name. The component at the
  // clicked point leaves the name as the only reason to do nothing.
  gLabelName[0] = 0;
  NameNetFromLabel(sheet_, Point{0, 0});
  EXPECT_EQ(NetCount(), 0);
  EXPECT_FALSE(SheetIsModified(sheet_));
}

}  // namespace
}  // namespace wiring_test
