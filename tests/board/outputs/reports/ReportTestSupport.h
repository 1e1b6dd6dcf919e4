// What the tests of the manufacturing reports share: a design window holding
// the report board (tests/board/support/ReportFixture.h) with the reports
// installed behind the File menu, the questions every report asks answered
// as a person would, and the golden files of tests/fixtures/reports.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/ShellHooks.h"
#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/reports/ReportExport.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/CadExportCommand.h"
#include "board/shell/menus/ExtractCadTextCommand.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/AppShellSupport.h"
#include "tests/board/support/ReportFixture.h"

class ReportTest : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    RegisterBoardFileTypes();
    InstallReportCommands();
    // The reports' questions answered: the stored format, no segments.
    gOutputHooks.askPickPlaceFormat = [] { return int16_t(1); };
    gOutputHooks.askDrillFileSegmentation = [](int16_t, int32_t*) {};
    gMetricUnits = 0;
    gPlotOutputFailed = false;
    gPlotToFile = 0;
  }
  void TearDown() override {
    gBoardShellHooks.exportDrillReports = nullptr;
    gBoardShellHooks.outputCommand = nullptr;
    gBoardShellHooks.exportIPC356Netlist = nullptr;
    gOutputHooks.askPickPlaceFormat = OutputHooks{}.askPickPlaceFormat;
    gOutputHooks.askDrillFileSegmentation = OutputHooks{}.askDrillFileSegmentation;
    gMetricUnits = 0;
    gPlotOutputFailed = false;
    gPlotToFile = 0;
    AppShellTest::TearDown();
  }

  // A design window holding the report board, saved as "reports.QBD" in the
  // scratch folder as far as its name goes.
  DesignRecord* OpenBoard() {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    DesignRecord* design = gCurrentDesign;
    EXPECT_NE(design, nullptr);
    board_ = report_fixture::BuildBoard(design);
    FSMakeFSSpecFromPath(scratch_.File("reports.QBD"), &design->fileSpec);
    gDatabaseHooks.shell.formatTimeStamp = report_fixture::FixedStamp;
    return design;
  }

  // A design window with nothing in it yet, its datum 2 at datum.
  DesignRecord* OpenEmptyDesign(Point datum) {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    DesignRecord* design = gCurrentDesign;
    design->datums[1] = datum;
    gDatabaseHooks.shell.formatTimeStamp = report_fixture::FixedStamp;
    return design;
  }

  // A report of the current design into a file of the scratch folder, as the
  // menu makes it once the file is chosen; "MacOS" line ends and Excellon
  // format "#2". The file's contents.
  std::string MakeReport(int16_t mode, int16_t kind, bool format2 = true, bool windows = false) {
    AnswerTargetOS(windows);
    if (kind == kReportExcellon) {
      int templates = 0;
      for (Handle h = gCurrentDesign->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
        templates += IsDrillTemplateObject(h);
      for (int i = 0; i < templates; ++i) AnswerExcellonFormat(format2);
    }
    const char* suffix = "";
    ReportFileDialog dialog = DrillReportDialog(mode, kind, &suffix);
    dialog.baseName = "made.txt";
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("made.txt"), &spec);
    gPlotToFile = 1;
    WriteDrillReportFile(&spec, dialog, mode, kind, -1);
    gPlotToFile = 0;
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    return File("made.txt");
  }
  std::string MakeIpc(bool windows = false) {
    AnswerTargetOS(windows);
    ReportFileDialog dialog;
    dialog.baseName = "made.txt";
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("made.txt"), &spec);
    WriteIPC356NetlistFile(&spec, dialog);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    return File("made.txt");
  }

  // The text's lines without their line ends.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        lines.push_back(text.substr(at));
        break;
      }
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  // The questions a report asks, answered: the target OS ("WinOS" or
  // "MacOS"), and for each Excellon program its format ("#2" or "#1").
  void AnswerTargetOS(bool windows) {
    presenter_.ExpectDialog(kConfirmDialogId)
        .ExpectText(3, "Please Indicate the Target OS for the extracted report file.")
        .Hit(windows ? 1 : 2);
  }
  void AnswerExcellonFormat(bool format2 = true) {
    presenter_.ExpectDialog(kConfirmDialogId)
        .ExpectText(3, "Select the desired Excellon Format. #2 is usually preferred.")
        .Hit(format2 ? 1 : 2);
  }

  static std::string Golden(const std::string& name) {
    return testing_platform::ReadWholeFile(testing_platform::FixturePath("reports/" + name));
  }
  std::string File(const std::string& name) const { return testing_platform::ReadWholeFile(scratch_.File(name)); }
  bool Exists(const std::string& name) const {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File(name), &spec);
    return FSpExists(&spec);
  }
  // The temporary files of unfinished writes left in the scratch folder.
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path())) {
      std::string name = entry.path().filename().string();
      if (name.size() > 4 && name[0] == '.' && name.substr(name.size() - 4) == ".tmp") names.push_back(name);
    }
    return names;
  }

  report_fixture::Board board_;
};
