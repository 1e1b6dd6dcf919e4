// Escape during a report. Apart from the other file tests: the platform's
// event header and the shell's cursor names do not mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/outputs/reports/DrillReports.h"
#include "platform/ui/Events.h"
#include "tests/board/outputs/reports/ReportTestSupport.h"

namespace {

class ReportEscape : public ReportTest {};

// Escape ends a report after the object or net being written; what was
// written stays, and the net list still ends with "999".
TEST_F(ReportEscape, EscapeEndsTheReportAfterTheCurrentItem) {
  OpenBoard();
  testing_platform::ScriptedFiles files(&presenter_);
  files.SaveFile(scratch_.File("esc.PLC"));
  files.SaveFile(scratch_.File("esc.txt"));
  AnswerTargetOS(false);
  AnswerTargetOS(false);
  UserKeyState(kVKEscape, true);
  ExportDrillReportFile(kDrillModeAbsolute, kReportGenCad);
  ExportIPC356Netlist();
  UserKeyState(kVKEscape, false);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  std::vector<std::string> gencad = Lines(Golden("gencad-inch-mac.PLC"));
  std::vector<std::string> written = Lines(File("esc.PLC"));
  ASSERT_EQ(written.size(), 10u) << "the header and the first device";
  EXPECT_TRUE(std::equal(written.begin(), written.end(), gencad.begin()));

  std::vector<std::string> ipc = Lines(Golden("ipc-mac.txt"));
  std::vector<std::string> net = Lines(File("esc.txt"));
  ASSERT_EQ(net.size(), 9u + 4u + 1u) << "the header, the first net and the end";
  EXPECT_TRUE(std::equal(net.begin(), net.end() - 1, ipc.begin()));
  EXPECT_EQ(net.back(), "999");
}

}  // namespace
