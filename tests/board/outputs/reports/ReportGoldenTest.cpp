// Every report of the report board, made as a person makes it (the save
// dialog, the target-OS question, the Excellon format question), in inches
// and millimetres and for both target systems, compared byte for byte with
// the golden files written by hand from the formats (one per unit: both
// systems get the same line ends).
#include <gtest/gtest.h>

#include <string>

#include "board/outputs/reports/DrillReports.h"
#include "tests/board/outputs/reports/ReportTestSupport.h"

namespace {

struct GoldenCase {
  const char* what;
  int16_t mode;
  int16_t kind;
  const char* proposed;  // the name the save dialog offers
  const char* prompt;
  const char* filter;
  const char* golden;  // "@" stands for the unit
};

const GoldenCase kCases[] = {
    {"absolute drill list", 1, kReportDrillList, "reports_aDrl.DRL", "Save Drill File As:", "Absolute Drill List File",
     "drill-abs-@.DRL"},
    {"offset drill list", 2, kReportDrillList, "reports_rDrl.DRL",
     "Save Drill File As:", "Relative Offset Drill List File", "drill-rel-@.DRL"},
    {"absolute Excellon", 1, kReportExcellon, "reports_AxDrl.DRL", "Save Drill File As:", "Absolute Excellon File",
     "excellon-abs-@.DRL"},
    {"offset Excellon", 2, kReportExcellon, "reports_RxDrl.DRL", "Save Drill File As:", "Relative Offset Excellon File",
     "excellon-rel-@.DRL"},
    {"device centres", 1, kReportDeviceCentre, "reports_Ctr.CTR", "Save Device Center File As:", "Device Center File",
     "centres-@.CTR"},
    {"GenCAD placement", 1, kReportGenCad, "reports_Plc.PLC", "Save GenCAD File As:", "GenCAD Pick & Place File",
     "gencad-@.PLC"},
};

// Either target system gives the same bytes (every line ends in one CR LF),
// so one golden per unit serves both; the files keep the name of the system
// that always had that line end.
std::string GoldenName(std::string pattern, bool metric) {
  std::string fill = std::string(metric ? "mm" : "inch") + "-mac";
  pattern.replace(pattern.find('@'), 1, fill);
  return pattern;
}

class ReportGolden : public ReportTest {};

TEST_F(ReportGolden, EveryDrillAndPlacementReportInBothUnitsForBothSystems) {
  OpenBoard();
  int made = 0;
  for (const GoldenCase& c : kCases) {
    for (bool metric : {false, true}) {
      for (bool windows : {false, true}) {
        std::string golden = GoldenName(c.golden, metric);
        SCOPED_TRACE(std::string(c.what) + " " + golden + (windows ? " WinOS" : " MacOS"));
        gMetricUnits = metric;
        const std::string name = "report" + std::to_string(++made) + ".txt";
        testing_platform::ScriptedFiles files(&presenter_);
        files.SaveFile(scratch_.File(name))
            .ExpectPrompt(c.prompt)
            .ExpectName(c.proposed)
            .ExpectFolder(scratch_.Path())
            .ExpectFilters({c.filter});
        AnswerTargetOS(windows);
        if (c.kind == kReportExcellon) AnswerExcellonFormat();
        ExportDrillReportFile(c.mode, c.kind);
        EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
        EXPECT_TRUE(files.Clean()) << files.Report();
        EXPECT_EQ(File(name), Golden(golden));
        EXPECT_FALSE(gPlotOutputFailed);
        EXPECT_EQ(gPlotToFile, 0) << "raised only around the report";
      }
    }
  }
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ReportGolden, TheIpcNetListForBothSystemsAndInEitherUnits) {
  OpenBoard();
  for (bool windows : {false, true}) {
    // The net list is in inches whatever the units shown.
    gMetricUnits = windows;
    const std::string golden = "ipc-mac.txt";
    SCOPED_TRACE(windows ? "WinOS" : "MacOS");
    testing_platform::ScriptedFiles files(&presenter_);
    files.SaveFile(scratch_.File(golden))
        .ExpectPrompt("Save IPC NetList File As:")
        .ExpectName("reports_IPC.txt")
        .ExpectFilters({"IPC_356A STD Netlist"});
    AnswerTargetOS(windows);
    ExportIPC356Netlist();
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files.Clean()) << files.Report();
    EXPECT_EQ(File(golden), Golden(golden));
  }
}

// The CAD export's "IPC-356A" format writes the same net list.
TEST_F(ReportGolden, TheCadExportsIpcFormatWritesTheNetList) {
  OpenBoard();
  testing_platform::ScriptedFiles files(&presenter_);
  files.SaveFile(scratch_.File("cad.txt")).ExpectPrompt("Save IPC NetList File As:");
  presenter_.ExpectDialog(kCadFileFormatDialogId).Hit(11).Hit(kCadFormatMake).Hit(kCadFormatDone);
  AnswerTargetOS(false);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2243), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  EXPECT_EQ(File("cad.txt"), Golden("ipc-mac.txt"));
}

}  // namespace
