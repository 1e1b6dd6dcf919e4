// Drill lists and Excellon programs of designs with several drill templates,
// many hole sizes, empty templates, and a datum of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/outputs/reports/DrillReports.h"
#include "platform/core/Testing.h"
#include "tests/board/outputs/reports/ReportTestSupport.h"

namespace {

using cad_fixture::At;

class DrillReports : public ReportTest {
 protected:
  Handle Template(std::vector<std::pair<Point, int16_t>> holes) {
    Handle t = cad_fixture::AddObject(gCurrentDesign, ++number_, "DRILL TEMPLATE", "", "", false);
    for (const auto& [at, hole] : holes) report_fixture::AddElement(t, 55, 40, hole, hole, 0, 31, at, 20);
    return t;
  }
  int16_t number_ = 0;
};

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return size_t(std::count(lines.begin(), lines.end(), line));
}

TEST_F(DrillReports, ATemplateWithoutSymbolsGivesAnEmptyProgram) {
  OpenEmptyDesign(At(0, 0));
  Template({{At(100, 100), 0}});  // a symbol of size 0 is no hole
  EXPECT_EQ(MakeReport(kDrillModeAbsolute, kReportExcellon),
            "%\r\nM48 \r\nINCH,LZ\r\nVER,1\r\nFMAT,2\r\n"
            ";/<<<<<<<****** SUMMARY ********>>>>>>>>>>\r\n;/< DRILL INFO:\r\n"
            ";/< Cartesian coordinates\r\n;/< English Units 1000 = 1 inch\r\n"
            ";/< Tool#        Size     Qty\r\n;/<\r\n;/<\r\n"
            ";/<<<<<<<****** END SUMMARY *******>>>>>>>>>>\r\n\r\n\r\n\r\n"
            "%\r\nM72 \r\nG90 \r\nG05\r\nM30\r\n");
  EXPECT_EQ(MakeReport(kDrillModeAbsolute, kReportDrillList), "");
}

// A drill file whose flush to disk fails is not made: the error comes back
// (not success) and the file that was there stays.
TEST_F(DrillReports, AFileThatFailsToBeFlushedIsReportedAndTheOldOneStays) {
  OpenEmptyDesign(At(0, 0));
  Template({{At(100, 100), 35}});
  AnswerTargetOS(false);
  AnswerExcellonFormat(true);
  testing_platform::WriteWholeFile(scratch_.File("old.DRL"), "old program");
  ReportFileDialog dialog;
  dialog.baseName = "old.DRL";
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("old.DRL"), &spec);
  gPlotToFile = 1;
  platform_testing_hooks::SetFailingFileFlush(0);
  const OSErr err = WriteDrillReportFile(&spec, dialog, kDrillModeAbsolute, kReportExcellon, -1);
  platform_testing_hooks::SetFailingFileFlush(-1);
  gPlotToFile = 0;
  EXPECT_EQ(err, kErrDeviceIO);
  EXPECT_EQ(File("old.DRL"), "old program");
}

// Each template makes a complete program; the size table grows over the
// report, so the second program lists the sizes of both.
TEST_F(DrillReports, TwoTemplatesMakeTwoProgramsOverOneSizeTable) {
  OpenEmptyDesign(At(0, 0));
  Template({{At(100, 100), 35}, {At(200, 100), 35}});
  Template({{At(300, 100), 40}, {At(400, 100), 35}});
  AnswerTargetOS(false);
  AnswerExcellonFormat(true);
  AnswerExcellonFormat(false);  // the second program in format #1
  ReportFileDialog dialog;
  dialog.baseName = "two.DRL";
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("two.DRL"), &spec);
  gPlotToFile = 1;
  EXPECT_EQ(WriteDrillReportFile(&spec, dialog, kDrillModeAbsolute, kReportExcellon, -1), noErr);
  gPlotToFile = 0;
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  std::vector<std::string> lines = Lines(File("two.DRL"));
  EXPECT_EQ(Count(lines, "M30"), 2u);
  EXPECT_EQ(Count(lines, "M48 "), 2u);
  size_t second = size_t(std::find(lines.begin() + 1, lines.end(), "%") - lines.begin());
  second = size_t(std::find(lines.begin() + long(second) + 1, lines.end(), "%") - lines.begin());
  ASSERT_LT(second, lines.size());
  std::vector<std::string> first(lines.begin(), lines.begin() + long(second));
  std::vector<std::string> next(lines.begin() + long(second), lines.end());
  EXPECT_EQ(Count(first, "FMAT,2"), 1u);
  EXPECT_EQ(Count(first, "G05"), 1u);
  EXPECT_EQ(Count(first, ";/<< T01         00035     2"), 1u);
  EXPECT_EQ(Count(next, "FMAT,1"), 1u);
  EXPECT_EQ(Count(next, "G81"), 1u);
  EXPECT_EQ(Count(next, ";/<< T01         00035     3"), 1u);
  EXPECT_EQ(Count(next, ";/<< T02         00040     1"), 1u);
  EXPECT_EQ(Count(next, "T02C00.040"), 1u);
  // The second program drills only its own template's holes, tool by tool.
  auto t1 = std::find(next.begin(), next.end(), "T01");
  ASSERT_NE(t1, next.end());
  EXPECT_EQ(std::vector<std::string>(t1, next.end()),
            (std::vector<std::string>{"T01", "X00100Y-00400", "T02", "X00100Y-00300", "M30"}));
}

TEST_F(DrillReports, ToolTenAndAboveTakeOneMoreCharacter) {
  OpenEmptyDesign(At(0, 0));
  std::vector<std::pair<Point, int16_t>> holes;
  for (int16_t n = 1; n <= 11; ++n) holes.push_back({At(100, int16_t(100 * n)), int16_t(10 + n)});
  Template(holes);
  std::vector<std::string> lines = Lines(MakeReport(kDrillModeAbsolute, kReportExcellon));
  EXPECT_EQ(Count(lines, ";/<< T09         00019     1"), 1u);
  EXPECT_EQ(Count(lines, ";/<< T10          00020     1"), 1u);
  EXPECT_EQ(Count(lines, "T10C00.020"), 1u);
  EXPECT_EQ(Count(lines, "T11"), 1u);
}

// Drill-list items count on across templates; a relative list measures from
// the board datum, Y upwards.
TEST_F(DrillReports, ItemsCountAcrossTemplatesFromTheDatum) {
  OpenEmptyDesign(At(500, 300));
  Template({{At(1000, 2000), 35}});
  Template({{At(1100, 2000), 0}, {At(1200, 2000), 40}});
  EXPECT_EQ(MakeReport(kDrillModeRelative, kReportDrillList), "1\t1700\t-500\t35\r\n2\t1700\t-700\t40\r\n");
  EXPECT_EQ(MakeReport(kDrillModeAbsolute, kReportDrillList), "1\t2000\t-1000\t35\r\n2\t2000\t-1200\t40\r\n");
}

// Whichever target the question is answered with, every line of every report
// ends in one CR LF: no empty line after each line for a fabricator's reader.
TEST_F(DrillReports, EveryLineOfEveryReportEndsInOneLineEndForEitherTarget) {
  OpenEmptyDesign(At(0, 0));
  Template({{At(100, 100), 35}, {At(200, 300), 40}});
  report_fixture::AddElement(cad_fixture::AddObject(gCurrentDesign, ++number_, "R1", "R1", "", true), 1, 60, 35, 0, 1,
                             2, At(500, 500), 30);
  for (bool windows : {true, false}) {
    struct Made {
      const char* report;
      std::string text;
    } made[] = {
        {"drill list", MakeReport(kDrillModeAbsolute, kReportDrillList, true, windows)},
        {"Excellon", MakeReport(kDrillModeRelative, kReportExcellon, true, windows)},
        {"device centres", MakeReport(kDrillModeAbsolute, kReportDeviceCentre, true, windows)},
        {"IPC-D-356A", MakeIpc(windows)},
    };
    for (const Made& m : made) {
      SCOPED_TRACE(std::string(m.report) + (windows ? " WinOS" : " MacOS"));
      ASSERT_FALSE(m.text.empty());
      EXPECT_EQ(m.text.find("\n\n"), std::string::npos);
      EXPECT_EQ(m.text.find("\r\r"), std::string::npos);
      size_t lineEnds = 0;
      for (size_t at = m.text.find('\n'); at != std::string::npos; at = m.text.find('\n', at + 1)) {
        ++lineEnds;
        EXPECT_TRUE(at > 0 && m.text[at - 1] == '\r') << "a bare LF at " << at;
      }
      EXPECT_EQ(lineEnds, size_t(std::count(m.text.begin(), m.text.end(), '\r')));
      if (std::string(m.report) != "IPC-D-356A") {  // its end record "999" has no line end
        EXPECT_EQ(m.text.substr(m.text.size() - 2), "\r\n");
      }
    }
  }
}

}  // namespace
