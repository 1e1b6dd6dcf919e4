// The change steps find a current net's sheet net by name in any case, the
// first of the sheet's list when several carry the name, through an index
// that follows the renames the steps make; and a sheet net two current nets
// name stands for the later one's number.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "kit/EcoContext.h"
#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/eco/EcoSteps.h"
#include "schematic/database/files/SheetDocuments.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

SheetNet* NamedLookupNet(SheetRecord* sheet, const char* name) {
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  SetSheetNetNameToken(net, sheet_fixture::Intern(sheet, name));
  return net;
}

// The current state: nets of these names; their numbers once the steps numbered them.
std::vector<Handle> LookupNets(EcoContext* state, std::initializer_list<const char*> names) {
  InitEcoContext(state, kEcoWithPools);
  std::vector<Handle> nets;
  for (const char* name : names) {
    Str255 text;
    StringToPStr(name, text);
    nets.push_back(AddEcoNet(state, text));
  }
  return nets;
}
int32_t LookupNumber(Handle net) { return EcoNetOf(net)->number; }

TEST(EcoNetLookup, ANetIsTheFirstOfItsNameInAnyCaseAndFollowsRenames) {
  SheetRecord* sheet = NewSheetRecord();
  SheetNet* lower = NamedLookupNet(sheet, "vcc");
  SheetNet* upper = NamedLookupNet(sheet, "VCC");
  SheetNet* ground = NamedLookupNet(sheet, "GND");
  EcoContext state{};
  const std::vector<Handle> nets = LookupNets(&state, {"GND", "Vcc"});
  EcoRun run;
  run.sheet = sheet;
  NumberEcoNets(&run, &state);
  EXPECT_EQ(run.netNumbers.at(lower), LookupNumber(nets[1]));
  EXPECT_EQ(run.netNumbers.count(upper), 0u);
  EXPECT_EQ(run.netNumbers.at(ground), LookupNumber(nets[0]));

  // The first one renamed: the other is the first of the name now.
  Str255 vdd;
  StringToPStr("VDD", vdd);
  SetSheetNetName(lower, sheet->namePool, vdd);
  NumberEcoNets(&run, &state);
  EXPECT_EQ(run.netNumbers.count(lower), 0u);
  EXPECT_EQ(run.netNumbers.at(upper), LookupNumber(nets[1]));
  DisposeEcoRun(&run);
  DisposeEcoContext(&state);

  // Two current nets of one name in two cases: the sheet net is the later's.
  EcoContext twice{};
  const std::vector<Handle> three = LookupNets(&twice, {"VCC", "gnd", "Vcc"});
  EcoRun again;
  again.sheet = sheet;
  NumberEcoNets(&again, &twice);
  const int32_t later = std::max(LookupNumber(three[0]), LookupNumber(three[2]));
  EXPECT_EQ(again.netNumbers.at(upper), later);
  EXPECT_EQ(again.netNumbers.at(ground), LookupNumber(three[1]));
  DisposeEcoRun(&again);
  DisposeEcoContext(&twice);
  DisposeSheetRecord(sheet);
}

}  // namespace
