// Signal Information's "Link to other sheets" on a project sheet, driven as a
// person would through the dialog: the box is offered exactly where both of
// its answers last through the tidying of the net that ends the dialog (a net
// an off-page connector ends), what it shows is what the net is after OK, and
// the project's net table and the net list follow, also once the sheet is
// saved and the project opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "tests/schematic/editor/editing/EditingFixture.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

using design_test::LinkShape;
using design_test::SaveLinkSheet;

constexpr int16_t kLinkItem = 12;

SheetNet* NetNamed(SheetRecord* sheet, const std::string& name) {
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    if (PoolStringOf(net->stored.name, sheet->namePool) == name) return net;
  return nullptr;
}

// The wire that leaves the pin of the sheet's first component.
SheetWire* PinWireOf(SheetNet* net) {
  for (SheetNetNode* node = net->firstNode; node; node = node->next)
    if (IsPinNode(node) && node->componentId == 1) return node->wireSlots[0];
  return nullptr;
}

// The project's net table: each entry by name and bus, with the sheets that
// use it and those it is linked on.
std::string ProjectNetTable() {
  std::string out;
  const int32_t sheets = ProjectSheetCount();
  for (int32_t i = 0; i < int32_t(gProject.nets.size()); ++i) {
    const ProjectNet& net = gProject.nets[size_t(i)];
    out += net.name + " " + (net.bus < 0 ? "-" : gProject.buses[size_t(net.bus)].name) + ": used";
    for (int32_t s = 1; s <= sheets; ++s)
      if (NetUsedOnSheet(i, s)) out += " " + std::to_string(s);
    std::string linked;
    for (int32_t s = 1; s <= sheets; ++s)
      if (ProjectNetSheetState(i, s)) linked += " " + std::to_string(s);
    if (!linked.empty()) out += ", linked" + linked;
    out += "\n";
  }
  return out;
}

// The project's net list: each net with the designators of the parts on it,
// one line each, sorted.
std::string ProjectNetList() {
  DesignDatabase db;
  if (BuildDesignDatabase(nullptr, false, nullptr, &db) != noErr) return "(not built)";
  db.AssignNetComponents();
  std::vector<std::string> lines;
  for (int32_t n : db.netNameIndex) {
    const DbNetEntry& entry = db.nets[size_t(n)];
    if (!entry.used) continue;
    std::vector<std::string> parts;
    for (int32_t c : entry.members) parts.push_back(db.components[size_t(c)].key);
    std::sort(parts.begin(), parts.end());
    std::string line = entry.name + ":";
    for (const std::string& p : parts) line += " " + p;
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  DisposeDesignDatabase(&db);
  return out;
}

class NetLinkOption : public editing_test::EditingSheet {
 protected:
  void SetUp() override {
    EditingSheet::SetUp();
    DisposeSheetRecord(sheet_);
    gCurrentSheet = sheet_ = nullptr;
    RegisterSheetFileTypes();
    InstallDesignSheetHooks();
  }
  void TearDown() override {
    CloseProjectSheets(0, kCloseDiscarding | kCloseKeepDatabase);
    CloseProjectState();
    gSchematicDatabaseHooks.loadDesignSheet = nullptr;
    gSchematicDatabaseHooks.closeDesignSheet = nullptr;
    EditingSheet::TearDown();
  }
  FSSpec Spec(const std::string& name) const {
    FSSpec spec{};
    FSMakeFSSpec(scratch_.Path(), name, &spec);
    return spec;
  }
  // A project of two sheets: sheet 1 of the shape, sheet 2 a net NET1 that
  // an off-page connector links to the other sheets.
  void MakeProject(const std::string& tag, LinkShape shape, bool linked) {
    project_ = Spec(tag + ".SPR");
    ASSERT_TRUE(CreateProject(&project_));
    const FSSpec first = Spec(tag + "a.SCM"), second = Spec(tag + "b.SCM");
    ASSERT_TRUE(SaveLinkSheet(first, 11, "R1", shape, linked));
    ASSERT_TRUE(SaveLinkSheet(second, 12, "R2", LinkShape::kAtConnector, true));
    AddSheetsFromFiles({first, second});
    ASSERT_EQ(ProjectSheetCount(), 2);
  }
  // Sheet 1 loaded, with its net NET1 and the wire from the part's pin current,
  // as a double click on that wire leaves them.
  SheetNet* LoadFirstSheetNet(SheetRecord** sheet) {
    *sheet = nullptr;
    EXPECT_EQ(LoadProjectSheet(1, sheet), noErr);
    if (!*sheet) return nullptr;
    SheetNet* net = NetNamed(*sheet, "NET1");
    if (!net) return nullptr;
    (*sheet)->currentNet = net;
    (*sheet)->currentWire = PinWireOf(net);
    return net;
  }
  // Saves every changed sheet, unloads them, writes the project file and
  // opens the project again from it.
  void SaveAndReopen() {
    ASSERT_TRUE(CloseProjectSheets(0, kCloseSaving));
    ASSERT_EQ(UpdateProjectFile(), noErr);
    CloseProjectState();
    ASSERT_TRUE(OpenProject(&project_, false));
  }

  testing_platform::ScratchFolder scratch_;
  FSSpec project_{};
};

// The table: NET1's shape on sheet 1 x the box ticked (a net not linked) or
// cleared (a linked one) x saved and reopened. Sheet 2's NET1 stays linked by
// its connector throughout.
TEST_F(NetLinkOption, TheBoxIsOfferedWhereItsAnswerLastsAndShowsTheNetAfterOk) {
  const std::string kSecondOnly = "NET1 -: used 2, linked 2\n";
  const std::string kApart = "NET1: R1\nNET1: R2\n";
  const std::string kJoined = "NET1: R1 R2\n";
  struct Case {
    const char* shows;
    LinkShape shape;
    bool linkedBefore;
    bool offered;
    bool linkedAfter;
    std::string table;
    std::string netList;
  };
  const Case cases[] = {
      {"neither: no box; the net stays local", LinkShape::kNeither, false, false, false, kSecondOnly, kApart},
      {"neither, linked in its file: no box, and the tidying at OK takes the link away, the table with it",
       LinkShape::kNeither, true, false, false, kSecondOnly, kApart},
      {"bus member without a connector: a tick would not outlive the tidying, so no box", LinkShape::kBusMember, false,
       false, false, kSecondOnly + "NET1 DATA: used 1\n", kApart},
      {"bus member linked in its file: no box, the link goes at OK", LinkShape::kBusMember, true, false, false,
       kSecondOnly + "NET1 DATA: used 1\n", kApart},
      {"at a connector, not linked: the box is offered and a tick links it", LinkShape::kAtConnector, false, true, true,
       "NET1 -: used 1 2, linked 1 2\n", kJoined},
      {"at a connector, linked: clearing unlinks it; the connector still joins it by name in the net list",
       LinkShape::kAtConnector, true, true, false, kSecondOnly, kJoined},
      {"both, not linked: a tick links the bus member", LinkShape::kBoth, false, true, true,
       kSecondOnly + "NET1 DATA: used 1, linked 1\n", kJoined},
      {"both, linked: clearing leaves it in its bus only", LinkShape::kBoth, true, true, false,
       kSecondOnly + "NET1 DATA: used 1\n", kJoined},
  };
  int32_t i = 0;
  // The presenter's failures gather over the rows: each row asks for none of its own.
  size_t failures = 0;
  auto dialogWentAsScripted = [&] {
    const bool clean = presenter_.Failures().size() == failures;
    failures = presenter_.Failures().size();
    return clean;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    MakeProject("p" + std::to_string(i++), c.shape, c.linkedBefore);
    SheetRecord* sheet = nullptr;
    SheetNet* net = LoadFirstSheetNet(&sheet);
    ASSERT_NE(net, nullptr);
    ASSERT_NE(sheet->currentWire, nullptr);
    auto& dialog = presenter_.ExpectDialog(kItemNameAttributesDialogId).ExpectVisible(kLinkItem, c.offered);
    if (c.offered) dialog.ExpectValue(kLinkItem, c.linkedBefore ? 1 : 0).Toggle(kLinkItem);
    dialog.Hit(1);
    EditNetInformation(sheet, nullptr);
    EXPECT_TRUE(dialogWentAsScripted()) << presenter_.Report();
    net = NetNamed(sheet, "NET1");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ((net->stored.flags[0] & kNetLinked) != 0, c.linkedAfter) << "after OK";
    EXPECT_EQ(ProjectNetTable(), c.table) << "after OK";
    EXPECT_EQ(ProjectNetList(), c.netList) << "after OK";
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");

    SaveAndReopen();
    EXPECT_EQ(ProjectNetTable(), c.table) << "reopened";
    net = LoadFirstSheetNet(&sheet);
    ASSERT_NE(net, nullptr);
    EXPECT_EQ((net->stored.flags[0] & kNetLinked) != 0, c.linkedAfter) << "reopened";
    EXPECT_EQ(ProjectNetList(), c.netList) << "reopened";
    // The dialog opened again shows the net as it now is, and offers the way back.
    auto& again = presenter_.ExpectDialog(kItemNameAttributesDialogId).ExpectVisible(kLinkItem, c.offered);
    if (c.offered) again.ExpectValue(kLinkItem, c.linkedAfter ? 1 : 0);
    again.Hit(2);
    EditNetInformation(sheet, nullptr);
    EXPECT_TRUE(dialogWentAsScripted()) << presenter_.Report();
    EXPECT_EQ(ProjectNetTable(), c.table) << "a cancelled dialog changes nothing";
    ASSERT_TRUE(CloseProjectSheets(0, kCloseDiscarding | kCloseKeepDatabase));
    CloseProjectState();
  }
}

// Renamed with the box left ticked, a linked net keeps its link under its
// new name: the link is settled after the rename, so the project's table
// holds the new name linked and the old one no more on this sheet.
TEST_F(NetLinkOption, ARenamedLinkedNetStaysLinkedUnderItsNewName) {
  MakeProject("rename", LinkShape::kBoth, true);
  SheetRecord* sheet = nullptr;
  ASSERT_NE(LoadFirstSheetNet(&sheet), nullptr);
  presenter_.ExpectDialog(kItemNameAttributesDialogId)
      .ExpectVisible(kLinkItem, true)
      .ExpectValue(kLinkItem, 1)
      .Paste(3, "net2")
      .Hit(1);
  EditNetInformation(sheet, nullptr);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  SheetNet* renamed = NetNamed(sheet, "NET2");
  ASSERT_NE(renamed, nullptr);
  EXPECT_TRUE(renamed->stored.flags[0] & kNetLinked);
  EXPECT_EQ(ProjectNetTable(), "NET1 -: used 2, linked 2\nNET2 DATA: used 1, linked 1\n");
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
}

}  // namespace
