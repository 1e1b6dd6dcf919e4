// File > Export > "Partlist..." and "Netlist..." driven as a person would:
// the dialog "CAD File Format" and the save dialogs answered by script, the
// files checked against the golden files of tests/fixtures/cad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/database/exports/CadExports.h"
#include "board/database/exports/TextExport.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/CadExportCommand.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/AppShellSupport.h"
#include "tests/board/support/CadFixture.h"

namespace {

// Runs the parts list command 2242 and the netlist command 2243 and compares the files they write
// with stored golden files. OpenBoard builds a known board with a fixed time stamp, so the output
// can be compared byte for byte. Two scripts work side by side: presenter_ answers the format
// dialog and ScriptedFiles the save dialogs, and each has its own Clean() check. The chosen format
// lives in the global gCadExportFormat, which the fixture sets back to 0 around each test.
std::string Golden(const std::string& name) {
  return testing_platform::ReadWholeFile(testing_platform::FixturePath("cad/" + name));
}

// Kept outside the fixture so that a lambda without a capture can count in it; SetUp sets it back
// to 0.
int gIpcExports = 0;

class CadExportCommand : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    RegisterBoardFileTypes();
    gCadExportFormat = 0;
    gBoardShellHooks.exportIPC356Netlist = nullptr;
    gIpcExports = 0;
  }
  void TearDown() override {
    gBoardShellHooks.exportIPC356Netlist = nullptr;
    gCadExportFormat = 0;
    AppShellTest::TearDown();
  }

  // A design window holding the board of the golden files, without a file.
  DesignRecord* OpenBoard() {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    DesignRecord* design = gCurrentDesign;
    EXPECT_NE(design, nullptr);
    cad_fixture::BuildBoard(design);
    // An empty file spec makes the design an unsaved one, so the names offered start with
    // "Untitled".
    design->fileSpec = FSSpec{};
    // With the real clock the written stamp would differ on each run and never match the golden
    // file.
    gDatabaseHooks.shell.formatTimeStamp = cad_fixture::FixedStamp;
    return design;
  }

  std::string File(const std::string& name) const { return testing_platform::ReadWholeFile(scratch_.File(name)); }
  bool Exists(const std::string& name) const {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File(name), &spec);
    return FSpExists(&spec);
  }
};

TEST_F(CadExportCommand, TheNetlistCommandWritesTheChosenFile) {
  DesignRecord* design = OpenBoard();
  // Starts at 0 so that the 2 seen while the dialog is up, and the return to 0 afterwards, can
  // both be noticed.
  design->printKind = 0;
  testing_platform::ScriptedFiles files(&presenter_);
  files.SaveFile(scratch_.File("UntitledQORL.NET"))
      .ExpectPrompt("Save CAD File As:")
      .ExpectName("UntitledQORL.NET")
      .ExpectFilters({"NetList"});
  presenter_.ExpectDialog(kCadFileFormatDialogId)
      .ExpectValue(4, 1)
      .ExpectValue(10, 0)
      .Inspect([&](DialogRef) { EXPECT_EQ(design->printKind, 2) << "for the time of the dialog"; })
      .Hit(kCadFormatMake)
      .Hit(kCadFormatDone);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2243), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  EXPECT_EQ(presenter_.Dialogs().back().title, "CAD File Format");
  EXPECT_EQ(File("UntitledQORL.NET"), Golden("netlist-QORL.NET"));
  EXPECT_EQ(design->printKind, 0) << "the design's selector comes back";
  // The netlist leaves 2 in the defaults and the parts list leaves 1; unlike the design's
  // selector, this value is not put back.
  EXPECT_EQ(gDesignDefaults->printSetting, 2);
  EXPECT_EQ(PStrToString(gTextExport.exportName), "UntitledQORL.NET");
}

TEST_F(CadExportCommand, SeveralFilesInTurnAndTheFormatIsRemembered) {
  DesignRecord* design = OpenBoard();
  // With a file of its own, the design lends its name and folder: demo.QBD leads to demoHP3070.PRT
  // and demoGrb.PRT beside it.
  FSMakeFSSpecFromPath(scratch_.File("demo.QBD"), &design->fileSpec);
  testing_platform::ScriptedFiles files(&presenter_);
  files.SaveFile("demoHP3070.PRT").ExpectName("demoHP3070.PRT").ExpectFolder(scratch_.Path());
  files.SaveFile("demoGrb.PRT").ExpectName("demoGrb.PRT").ExpectFilters({"PartList"});
  // The dialog stays open after a file is made, so two formats are written in one visit. Format 10
  // is chosen again before Done without making a file, and that last choice is the one remembered.
  presenter_.ExpectDialog(kCadFileFormatDialogId)
      .Hit(10)
      .ExpectValue(4, 0)
      .Hit(kCadFormatMake)
      .ExpectOpen()
      .Hit(5)
      .Hit(kCadFormatMake)
      .Hit(10)
      .Hit(kCadFormatDone);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2242), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  std::string expected = Golden("partlist-HP3070.PRT");
  const std::string path = cad_fixture::kDesignPath;
  // The golden file names the fixture's design path, so it is swapped for the path of this run. If
  // the path were not in the golden text, replace would throw.
  expected.replace(expected.find(path), path.size(), scratch_.File("demo.QBD"));
  EXPECT_EQ(File("demoHP3070.PRT"), expected);
  EXPECT_EQ(File("demoGrb.PRT"), Golden("partlist-tab.PRT"));
  EXPECT_EQ(gCadExportFormat, kCadFormatHP3070);
  EXPECT_EQ(gDesignDefaults->printSetting, 1);

  // The next time the dialog starts on the format chosen last; leaving it
  // makes nothing.
  presenter_.ExpectDialog(kCadFileFormatDialogId).ExpectValue(10, 1).CloseBox();
  // The format was chosen under the parts list command and is offered here under the netlist
  // command, so both share one memory.
  EXPECT_EQ(DoMenuCommandId(nullptr, 2243), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(gCadExportFormat, kCadFormatHP3070);
}

TEST_F(CadExportCommand, AFullVolumeAsksForTheNextFile) {
  OpenBoard();
  testing_platform::ScriptedFiles files(&presenter_);
  files.SaveFile(scratch_.File("UntitledQORL.NET"));
  // The rest goes into a second file, for which the same name with "-2" is offered.
  files.SaveFile("more.NET")
      .ExpectPrompt("Insert New Disc & Cont.")
      .ExpectName("UntitledQORL-2.NET")
      .ExpectFolder(scratch_.Path())
      .ExpectFilters({"NetList"});
  presenter_.ExpectDialog(kCadFileFormatDialogId).Hit(kCadFormatMake).Hit(kCadFormatDone);
  {
    // Room for the first four lines of the net list (46 bytes) only.
    testing_platform::FixedFreeBytes room(1064);
    EXPECT_EQ(DoMenuCommandId(nullptr, 2243), 1);
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  const std::string golden = Golden("netlist-QORL.NET");
  // Joined together, the two files must give the golden text, so nothing is lost or written twice
  // at the break. The break falls after 46 bytes, at the end of a line.
  EXPECT_EQ(File("UntitledQORL.NET") + File("more.NET"), golden);
  EXPECT_EQ(File("UntitledQORL.NET"), golden.substr(0, 46));

  // Cancelled, the rest is lost, and the user is told.
  files.SaveFile(scratch_.File("UntitledQORL.NET"));
  // The request for another file returns four times in this run, so four cancels are queued.
  for (int k = 0; k < 4; ++k) files.CancelFileDialog().ExpectPrompt("Insert New Disc & Cont.");
  presenter_.ExpectDialog(kCadFileFormatDialogId).Hit(kCadFormatMake).Hit(kCadFormatDone);
  {
    // The limit holds only inside this block, so the checks below run with the real free space.
    testing_platform::FixedFreeBytes room(1064);
    EXPECT_EQ(DoMenuCommandId(nullptr, 2243), 1);
  }
  EXPECT_TRUE(files.Clean()) << files.Report();
  // The database's alerts are recorded here (the program shows them).
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{kCadOutputIncomplete});
}

TEST_F(CadExportCommand, CancellingMakesNothing) {
  OpenBoard();
  testing_platform::ScriptedFiles files(&presenter_);
  // The save dialog is cancelled but the format dialog stays up, which is why the script still
  // needs Done.
  files.CancelFileDialog();
  presenter_.ExpectDialog(kCadFileFormatDialogId).Hit(kCadFormatMake).Hit(kCadFormatDone);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2243), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  EXPECT_FALSE(Exists("UntitledQORL.NET"));
  // Cancelling before anything is written is silent, unlike cancelling in the middle of a file.
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(CadExportCommand, ALongFileNameIsCutAfterAsking) {
  OpenBoard();
  // The name has 40 characters with its extension, and the question offers the first 29.
  const std::string name = "a-file-name-of-forty-characters-long.NET";
  const std::string question =
      "The number of characters has been reduced to * a-file-name-of-forty-characte * for this "
      "operation. Do you wish to continue?";
  testing_platform::ScriptedFiles files(&presenter_);
  files.SaveFile(scratch_.File(name));
  files.SaveFile(scratch_.File(name));
  // Make is pressed twice with the same name: the first file is refused at the question, the
  // second accepted.
  presenter_.ExpectDialog(kCadFileFormatDialogId).Hit(kCadFormatMake).Hit(kCadFormatMake).Hit(kCadFormatDone);
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, question).Hit(2);  // NO
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);                          // YES
  EXPECT_EQ(DoMenuCommandId(nullptr, 2243), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  // Only the name kept in gTextExport is cut; the file on disk has the full name.
  EXPECT_EQ(File(name), Golden("netlist-QORL.NET"));
  EXPECT_EQ(PStrToString(gTextExport.exportName), "a-file-name-of-forty-characte");
}

TEST_F(CadExportCommand, TheIpcNetListIsHandedOver) {
  OpenBoard();
  presenter_.ExpectDialog(kCadFileFormatDialogId).Hit(11).Hit(kCadFormatMake).Hit(kCadFormatDone);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2243), 1);
  EXPECT_TRUE(MessageShown("\"IPC-356A\" is not available in this version of the board editor."));
  // The format is remembered even though no file could be made.
  EXPECT_EQ(gCadExportFormat, kCadFormatIPC356);

  gBoardShellHooks.exportIPC356Netlist = [] { ++gIpcExports; };
  presenter_.ExpectDialog(kCadFileFormatDialogId).ExpectValue(11, 1).Hit(kCadFormatMake).Hit(1);
  // The parts list command reaches the same hook, so this format does not depend on which command
  // opened the dialog.
  EXPECT_EQ(DoMenuCommandId(nullptr, 2242), 1);
  EXPECT_EQ(gIpcExports, 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(CadExportCommand, WithoutADesignNothingHappens) {
  // The command still counts as handled and returns 1, but no dialog opens.
  EXPECT_EQ(DoMenuCommandId(nullptr, 2242), 1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2243), 1);
  EXPECT_TRUE(presenter_.Dialogs().empty());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
