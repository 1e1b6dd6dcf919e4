// The schematic editor under a script on a project of two sheets: the
// Signal Information dialog (1010) that a double click on a net's wire opens
// offers "Link to other sheets" on a net an off-page connector ends, showing
// each time what the net became, and not on a bus member that no connector
// ends; what the run left is read back from the files.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/support/ScriptedRun.h"

namespace {

// Whether NET1 of the sheet file is linked; "no NET1" or "unreadable" else.
std::string LinkOfSavedNet(const testing_platform::ScratchFolder& scratch, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  SheetRecord* sheet = nullptr;
  if (OpenSchematicFile(&spec, 0, &sheet) != noErr) return "unreadable";
  std::string out = "no NET1";
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    if (PoolStringOf(net->stored.name, sheet->namePool) == "NET1")
      out = (net->stored.flags[0] & kNetLinked) ? "linked" : "not linked";
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  DisposeSheetRecord(sheet);
  return out;
}

// Sheet 1 ("Link.SCM"): NET1 from R1's pin to an off-page connector, linked
// as a connector placed leaves it. Sheet 2 ("Bus.SCM"): NET1 from R2's pin
// onto bus DATA, no connector. On both the wire from the pin runs left along
// v = 110 from h = 300.
TEST(NetLinkRun, TheLinkBoxOfDialog1010ShowsAndSetsTheLinkOfANetAtAConnector) {
  testing_platform::ScratchFolder scratch;
  FSSpec link{}, bus{}, project{};
  FSMakeFSSpec(scratch.Path(), "Link.SCM", &link);
  FSMakeFSSpec(scratch.Path(), "Bus.SCM", &bus);
  FSMakeFSSpec(scratch.Path(), "Board.SPR", &project);
  ASSERT_TRUE(design_test::SaveLinkSheet(link, 11, "R1", design_test::LinkShape::kAtConnector, true));
  ASSERT_TRUE(design_test::SaveLinkSheet(bus, 12, "R2", design_test::LinkShape::kBusMember, false));
  ASSERT_TRUE(CreateProject(&project));
  for (FSSpec* sheet : {&link, &bus}) {
    int32_t s = 0;
    ASSERT_EQ(AddSheetToProject(sheet, nullptr, &s), noErr);
  }
  ASSERT_EQ(UpdateProjectFile(), noErr);
  CloseProject();
  // Content pixels: the project window's rows lie 15 pixels apart below a
  // header of 14; a sheet's drawing starts at (50, 34), one pixel per point,
  // so the wire's point (110, 250) is at (300, 144).
  const std::string script = R"(expect-front 103
click 103 60 21 double
expect-front 101
expect-title 101 "Link"
dialog 1010
  expect-text 3 "NET1"
  expect-shown 12
  expect-value 12 1
  toggle 12
  hit 1
end
click 101 300 144 double
# cleared, the box is still offered, to tick it back
dialog 1010
  expect-shown 12
  expect-value 12 0
  toggle 12
  hit 1
end
click 101 300 144 double
dialog 1010
  expect-shown 12
  expect-value 12 1
  toggle 12
  hit 1
end
click 101 300 144 double
command 204
select 103
click 103 60 36 double
expect-title 101 "Bus"
# a bus member that no connector ends: a tick would not last, so no box
dialog 1010
  expect-text 3 "NET1"
  expect-hidden 12
  hit 2
end
click 101 300 144 double
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Board.SPR"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(LinkOfSavedNet(scratch, "Link.SCM"), "not linked");
  EXPECT_EQ(LinkOfSavedNet(scratch, "Bus.SCM"), "not linked");
  // The project's net table: NET1 outside buses is left with no sheet (its
  // entry gone), the bus member is used on sheet 2 and linked nowhere.
  ASSERT_TRUE(OpenProject(&project, false));
  std::string table;
  for (int32_t i = 0; i < int32_t(gProject.nets.size()); ++i) {
    table += gProject.nets[size_t(i)].name + (gProject.nets[size_t(i)].bus < 0 ? " -:" : " bus:");
    for (int32_t s = 1; s <= 2; ++s) {
      if (NetUsedOnSheet(i, s)) table += " used " + std::to_string(s);
      if (ProjectNetSheetState(i, s)) table += " linked " + std::to_string(s);
    }
    table += "\n";
  }
  CloseProjectState();
  EXPECT_EQ(table, "NET1 bus: used 2\n");
}

}  // namespace
