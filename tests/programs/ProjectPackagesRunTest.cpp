// A project of two sheets packaged in the schematic editor keeps its packages
// through the ways a person saves and leaves it: Project > Save all changes
// then File > Exit (which then asks nothing), or File > Exit answering Yes
// for each sheet. The project file and each sheet's file hold every part in
// its package, and the reopened project's parts list and a sheet's ASCII form
// name them. Two sheets drawn alone, each with a net the program named, make
// a project whose engineering change reaches a board with every net, also
// after a net is drawn on one sheet while the other is not loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/programs/RoadEcoFiles.h"
#include "tests/support/ScriptedRun.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;

// The example's packaging file and library converted, and its sheet saved
// unpackaged twice, as A.SCM and B.SCM.
bool MakeTwoSheets(const ScratchFolder& scratch) {
  return ConvertExampleFiles(scratch) && RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                                                    ImportAsciiSheetSteps("AMP.ASC", "A.SCM") + "choose 203\n" +
                                                        ImportAsciiSheetSteps("AMP.ASC", "B.SCM") + "quit\n");
}

// The sections of the project file's packages, each "sheet:id" (0:0 empty), a
// package a line, sorted.
std::vector<std::string> ProjectPackages(const ScratchFolder& scratch) {
  FSSpec project{};
  FSMakeFSSpec(scratch.Path(), "P.SPR", &project);
  if (!OpenProject(&project, false)) return {"unreadable"};
  std::vector<std::string> packages;
  for (Handle p = gProject.firstPackage; p; p = PackageOf(p)->next) {
    std::string line;
    for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k)
      line += (k ? " " : "") + std::to_string(SectionSheet(PackageOf(p)->sections, k)) + ":" +
              std::to_string(SectionComponentId(PackageOf(p)->sections, k));
    packages.push_back(line);
  }
  CloseProjectState();
  std::sort(packages.begin(), packages.end());
  return packages;
}

// A sheet's file read alone: its packaged parts, and the filled sections of
// the packages it keeps.
std::pair<int, int> PackagedInSheetFile(const ScratchFolder& scratch, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  SheetRecord* sheet = nullptr;
  if (OpenSchematicFile(&spec, 0, &sheet) != noErr) return {-1, -1};
  int packaged = 0, filled = 0;
  for (const SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentPackaged) ++packaged;
  for (Handle p = sheet->firstPackage; p; p = PackageOf(p)->next)
    for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k)
      if (SectionsOf(PackageOf(p)->sections)[k].component) ++filled;
  DisposeSheetRecord(sheet);
  return {packaged, filled};
}

TEST(ProjectPackagesRun, APackagedProjectSavedAndLeftKeepsItsPackages) {
  struct Road {
    const char* what;
    std::string leave;
  };
  const std::vector<Road> roads = {
      {"Save all changes, then Exit: nothing left to ask", "choose 405\nquit\n"},
      {"Exit, Yes for each sheet",
       "dialog 1042\n  hit 1\nend\n"
       "dialog 1042\n  hit 1\nend\n"
       "quit\n"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    ScratchFolder scratch;
    ASSERT_TRUE(MakeTwoSheets(scratch));
    // A new project of both sheets, loaded, packaged from the project window.
    ASSERT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR, kPackageTwoSheetProjectSteps + road.leave));
    // Four resistors alone in their packages, the two op-amps in the two
    // sections of one package across the sheets.
    EXPECT_EQ(ProjectPackages(scratch), (std::vector<std::string>{"1:1", "1:2", "1:3 2:3", "2:1", "2:2"}));
    EXPECT_EQ(PackagedInSheetFile(scratch, "A.SCM"), std::make_pair(3, 3));
    EXPECT_EQ(PackagedInSheetFile(scratch, "B.SCM"), std::make_pair(3, 3));

    // Reopened with its sheets loaded, the project's parts list names every
    // package, and the first sheet's ASCII form its parts in their packages
    // (the op-amp's other section lies on the other sheet).
    const std::string format =
        (std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path() / "Formats" / "Board.FRM").string();
    ASSERT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                           "choose 404\n"
                           "select 103\n"
                           "file \"" +
                               format +
                               "\"\n"
                               "dialog 1036\n  hit 3\n  pick 4 1\n  hit 1\nend\n"
                               "file \"P.PRT\"\n"
                               "choose 222\n"
                               "click 103 60 21 double\n"
                               "expect-front 101\n"
                               "file \"A.ASC\"\n"
                               "dialog 1037\n  hit 1\nend\n"
                               "choose 223\n"
                               "quit\n",
                           {"P.SPR"}));
    EXPECT_EQ(ReadWholeFile(scratch.File("P.PRT")),
              "PART LIST\tP.SPR\t1\t1\r\n"
              "RES\tR1\t\t\tPADPR\t60\t35\t400\r\nRES\tR2\t\t\tPADPR\t60\t35\t400\r\n"
              "RES\tR3\t\t\tPADPR\t60\t35\t400\r\nRES\tR4\t\t\tPADPR\t60\t35\t400\r\n"
              "LM358\tU1\t\t\tVDIP\t8\t300\t\r\n/END.\r\n");
    const std::string ascii = ReadWholeFile(scratch.File("A.ASC"));
    for (const char* block : {"*COMP PACKAGE \"R1\" \"RES,PADPR,60,35,400\"\r\n    DECAL=1 [100,100] INDEX=1",
                              "*COMP PACKAGE \"R2\" \"RES,PADPR,60,35,400\"\r\n    DECAL=1 [100,200] INDEX=2",
                              "*COMP PACKAGE \"U1\" \"LM358,VDIP,8,300\"\r\n    DECAL=2 [200,150] INDEX=3 SN=5\r\n"
                              "    UNUSED CLASS=358"})
      EXPECT_NE(ascii.find(block), std::string::npos) << block;
  }
}

// The names of a sheet's file's nets that the program named ("N:..."), in
// the file's order.
std::vector<std::string> ProgramNamedNets(const ScratchFolder& scratch, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  SheetRecord* sheet = nullptr;
  if (OpenSchematicFile(&spec, 0, &sheet) != noErr) return {"unreadable"};
  std::vector<std::string> named;
  for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
    const std::string text = PoolStringOf(net->stored.name, sheet->namePool);
    if (text.rfind("N:", 0) == 0) named.push_back(text);
  }
  DisposeSheetRecord(sheet);
  return named;
}

// Two sheets drawn alone along the guide, each with the follower's net named
// N:1 by the program (the second the example with parts and a divider net of
// its own names), put in a project as the guide does: New project, Add
// file... for both, Load all sheets, Auto Package Project, Save all changes.
// The second sheet's N:1 became N:2 as it joined. Walked once for the cases
// below, each on a copy.
class DrawnAloneProjectRoad : public WalkedRoad {
 public:
  DrawnAloneProjectRoad() {
    std::string second = ReadWholeFile(QUORL_SOURCE_DIR "/examples/AMP.ASC");
    for (auto [from, to] : {std::pair<std::string, std::string>{"\"R1\"", "\"R3\""},
                            {"\"R2\"", "\"R4\""},
                            {"\"U1\"", "\"U2\""},
                            {"\"MID\"", "\"MID2\""}}) {
      const size_t at = second.find(from);
      if (at == std::string::npos) return;
      second.replace(at, from.size(), to);
    }
    testing_platform::WriteWholeFile(scratch_.File("B.ASC"), second);
    ready_ = ConvertExampleFiles(scratch_) &&
             RunCleanIn(scratch_, QUORL_CIRCUITEDITOR,
                        ImportAsciiSheetSteps("AMP.ASC", "A.SCM") + "choose 203\n" +
                            ImportAsciiSheetSteps("B.ASC", "B.SCM") + "quit\n") &&
             RunCleanIn(scratch_, QUORL_CIRCUITEDITOR,
                        std::string(kPackageTwoSheetProjectSteps) + "select 103\nchoose 405\nquit\n");
  }
};

class DrawnAloneProjectRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { road_ = new DrawnAloneProjectRoad(); }
  static void TearDownTestSuite() {
    delete road_;
    road_ = nullptr;
  }
  static DrawnAloneProjectRoad* road_;
};
DrawnAloneProjectRoad* DrawnAloneProjectRun::road_ = nullptr;

// The project's engineering change is written, its net list keeps the two
// nets apart, the second sheet's file holds the new name, and a board made
// of the lists and brought up to date by the change holds both nets. The
// second op-amp, section B of U1, is on the package's pins 5, 6 and 7.
const std::vector<std::string> kDrawnAloneParts = {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "R3 +5V:1 MID2:2",
                                                   "R4 MID2:1 GND:2",
                                                   "U1 N:1:1 N:1:2 MID:3 GND:4 MID2:5 N:2:6 N:2:7 +5V:8"};
constexpr const char* kDrawnAloneFollowers = "N:1\tU1\t1\r\n\tU1\t2\r\nN:2\tU1\t6\r\n\tU1\t7\r\n";

TEST_F(DrawnAloneProjectRun, ItsEngineeringChangeGivesTheBoardEachNet) {
  ASSERT_TRUE(road_->Ready());
  ScratchFolder scratch;
  road_->CopyInto(scratch);
  ASSERT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                         "select 103\n" + ListsAndEcoSteps("P.PRT", "P.NET", "P.ECO") + "quit\n", {"P.SPR"}));
  ASSERT_TRUE(
      RunCleanIn(scratch, QUORL_BOARDEDITOR,
                 std::string(kBoardOfProjectListsSteps) + "file \"BOARD.ECO\"\nchoose 2231\ncommand 2205\nquit\n"));
  EXPECT_EQ(RoadEcoParts(scratch, "P.ECO"), kDrawnAloneParts);
  EXPECT_EQ(RoadEcoParts(scratch, "BOARD.ECO"), kDrawnAloneParts);
  const std::string netList = ReadWholeFile(scratch.File("P.NET"));
  EXPECT_NE(netList.find(kDrawnAloneFollowers), std::string::npos) << netList;
  // The sheets' files hold the names the lists give.
  EXPECT_EQ(ProgramNamedNets(scratch, "A.SCM"), std::vector<std::string>{"N:1"});
  EXPECT_EQ(ProgramNamedNets(scratch, "B.SCM"), std::vector<std::string>{"N:2"});
}

// The project opened again with only the second sheet shown, the first not
// loaded: the follower's wire there deleted and drawn again from pin to pin,
// its new net takes the program's N:1, which the first sheet holds. The
// project's lists and engineering change, written from the project window,
// keep the two nets apart all the same: the new net gives way and is N:2, in
// the lists and, after Save all changes, in the second sheet's file, while
// the first sheet keeps N:1.
TEST_F(DrawnAloneProjectRun, ANetDrawnWhileTheOtherSheetIsNotLoadedStaysApartInTheProjectsLists) {
  ASSERT_TRUE(road_->Ready());
  ScratchFolder scratch;
  road_->CopyInto(scratch);
  // The project window's second row at (60, 36). On the sheet: the
  // follower's wire at (275, 234), U1's pins 6 and 7 at (240, 214) and (300,
  // 204); the palette's page 2 button at (16, 103), its wire tool at (36, 14).
  // What the run left is read even when it failed.
  EXPECT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                         "click 103 60 36 double\n"
                         "expect-front 101\n"
                         "click 101 275 234\n"
                         "key 101 delete\n"
                         "click 101 16 103\n"
                         "click 101 36 14\n"
                         "click 101 240 214\n"
                         "click 101 300 204\n"
                         "select 103\n" +
                             ListsAndEcoSteps("Q.PRT", "Q.NET", "Q.ECO") + "choose 405\nquit\n",
                         {"P.SPR"}));
  EXPECT_EQ(RoadEcoParts(scratch, "Q.ECO"), kDrawnAloneParts);
  const std::string netList = ReadWholeFile(scratch.File("Q.NET"));
  EXPECT_NE(netList.find(kDrawnAloneFollowers), std::string::npos) << netList;
  EXPECT_EQ(ProgramNamedNets(scratch, "A.SCM"), std::vector<std::string>{"N:1"});
  EXPECT_EQ(ProgramNamedNets(scratch, "B.SCM"), std::vector<std::string>{"N:2"});
}

}  // namespace
