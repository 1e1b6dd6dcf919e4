// The DRC report: its records and texts as the check writes them, read back
// defensively from damaged files, and browsed with the Utilities commands
// (next, previous, the class filter, remove, details).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/editing/window/DesignWindow.h"
#include "board/editing/window/StatusReadouts.h"
#include "board/routing/checking/DrcReport.h"
#include "board/routing/commands/RoutingCommands.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "platform/core/SafeWrite.h"
#include "tests/board/routing/RoutingFixture.h"

namespace routing_test {
namespace {

DrcRecord Record(int32_t number, int16_t cls, Rect area, int16_t tool = 1) {
  DrcRecord r{};
  r.number = number;
  r.conflictClass = cls;
  r.area = area;
  r.tool = tool;
  FormatDrcRecordText(number + 1, cls, area, tool, Point{0, 0}, r.text);
  return r;
}

class DrcReportTest : public RoutingTest {
 protected:
  void WriteReport(const std::vector<DrcRecord>& records, int32_t cut = -1) {
    std::string bytes(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(DrcRecord));
    if (cut >= 0) bytes.resize(size_t(cut));
    testing_platform::WriteWholeFile(scratch_.File(kDrcReportName), bytes);
  }
  void Command(int16_t id) { DesignRuleCommandHook(kDesignWindowKind, id); }
  int32_t Current() { return DrcState(board_->Design())->currentRecord; }
  bool Open() { return IsDrcReportOpen(board_->Design()); }
};

TEST_F(DrcReportTest, TheRecordTextAsTheCheckWritesIt) {
  DrcRecord r = Record(4, kDrcViaToViaPad, Rect{10, 20, 30, 40}, 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.text + 1), r.text[0]),
            "\r\n#5 **TOOL7 : \r\nVia to Via/Pad conflict area bounded by\r\n20H -10V and 40H -30V \r\n");
  // Longer texts are cut at 127 characters and the field is zero-filled.
  DrcRecord big = Record(999999999, kDrcTraceToTracePadVia, Rect{-32000, -32000, 32000, 32000}, 30);
  EXPECT_LE(big.text[0], kDrcTextMax);
  for (int i = 1 + big.text[0]; i < 128; ++i) EXPECT_EQ(big.text[i], 0);
}

TEST_F(DrcReportTest, TheDetailsGiveTheCornersAsTheStatusBarReadsThem) {
  // From the datum, the vertical axis up: a problem below and right of the
  // datum reads with a positive X and a negative Y, as the read-out does.
  const Point datum{2000, 500};
  ViewState(board_->Design())->rulerOrigin = datum;
  DrcReportWriter writer;
  ASSERT_TRUE(CreateDrcReport(&writer));
  const Rect area{2300, 600, 2400, 750};
  ASSERT_TRUE(WriteDrcConflict(&writer, kDrcPadToPad, area, 1));
  FinishDrcReport(&writer);
  ASSERT_TRUE(OpenDrcReport());
  Command(3739);
  EXPECT_EQ(LastMessage(),
            "\r\n#1 **TOOL1 : \r\nPad to Pad conflict area bounded by\r\n100H -300V and 250H -400V \r\n");
  const Point corner = ReadoutFromBoard(Point{area.top, area.left}, datum);
  EXPECT_EQ(CoordinateReadoutText(corner.h, corner.v, false, false), "X: 100  Y: -300 ");
  // The area kept in the record is still the board's, for marking it.
  EXPECT_EQ(ReportRecords()[0].area.top, 2300);
}

TEST_F(DrcReportTest, DamagedReportsAreReadWithinTheirBytes) {
  // A length byte of 255 in a 128-byte field is read as 127.
  DrcRecord r = Record(0, 1, Rect{10, 10, 20, 20});
  r.text[0] = 255;
  std::memset(r.text + 1, 'x', 127);
  // A second record cut short.
  WriteReport({r, Record(1, 1, Rect{30, 30, 40, 40})}, kDrcRecordSize + 100);
  ASSERT_TRUE(OpenDrcReport());
  Str255 text;
  GetDrcProblemDetails(text);
  EXPECT_EQ(text[0], kDrcTextMax);
  // The cut record is not there: the end question, and "Yes" ends browsing.
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
  EXPECT_EQ(ShowNextDrcProblem(1), -2);
  EXPECT_FALSE(Open());
  // A report shorter than one record, and none at all.
  WriteReport({r}, 100);
  EXPECT_FALSE(OpenDrcReport());
  EXPECT_EQ(LastMessage(), "Unable to locate or open valid DRC report file.");
  EXPECT_FALSE(Open());
  FSSpec spec;
  ASSERT_TRUE(MakeDrcReportSpec(board_->Design(), &spec));
  FSpDelete(&spec);
  EXPECT_FALSE(OpenDrcReport());
  EXPECT_EQ(LastMessage(), "Unable to locate or open valid DRC report file.");
}

TEST_F(DrcReportTest, BrowsingWithTheCommands) {
  Rect removed{40, 40, 30, 30};  // corners exchanged
  WriteReport({Record(0, 1, Rect{10, 10, 20, 20}), Record(1, 3, Rect{10, 30, 20, 40}), Record(2, 1, removed),
               Record(3, 2, Rect{50, 50, 60, 60}), Record(4, 1, Rect{70, 70, 80, 80})});
  Command(3734);  // Show DRC results
  ASSERT_TRUE(Open());
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(ViewState(board_->Design())->drcArea.top, 10);
  Command(3737);
  EXPECT_EQ(Current(), 1);
  Command(3737);  // the removed record is passed over
  EXPECT_EQ(Current(), 3);
  Command(3746);  // only "Pad to Pad" problems
  Command(3738);
  EXPECT_EQ(Current(), 0);
  Command(3737);
  EXPECT_EQ(Current(), 4);
  // At the end: "No" stays in DRC mode on the last record.
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
  Command(3737);
  EXPECT_TRUE(Open());
  EXPECT_EQ(Current(), 4);
  // Details show the record's text; removing marks it in the file.
  Command(3739);
  EXPECT_EQ(LastMessage(), "\r\n#5 **TOOL1 : \r\nPad to Pad conflict area bounded by\r\n70H -70V and 80H -80V \r\n");
  Command(3740);
  std::vector<DrcRecord> records = ReportRecords();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[4].area.top, 80);
  EXPECT_EQ(records[4].area.bottom, 70);
  EXPECT_EQ(records[0].area.top, 10);
  // Previous from record 0 tells and stays.
  Command(3745);
  Command(3738);
  Command(3738);
  Command(3738);
  EXPECT_EQ(Current(), 0);
  Command(3738);
  EXPECT_EQ(LastMessage(), "You are at the start of the DRC report.");
  EXPECT_EQ(Current(), 0);
  // Show DRC results again closes the report.
  Command(3734);
  EXPECT_FALSE(Open());
  EXPECT_EQ(ViewState(board_->Design())->drcReportOpen, 0);
}

TEST_F(DrcReportTest, AReportWithOneRecordAsksAtOnce) {
  WriteReport({Record(0, 2, Rect{10, 10, 20, 20})});
  ASSERT_TRUE(OpenDrcReport());
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
  EXPECT_EQ(ShowNextDrcProblem(1), -1);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(ShowNextDrcProblem(0), -2);  // without asking: browsing ends
  EXPECT_FALSE(Open());
}

TEST_F(DrcReportTest, MarkingAllInvertsEveryRecordNotRemoved) {
  WriteReport(
      {Record(0, 1, Rect{10, 10, 20, 20}), Record(1, 1, Rect{40, 40, 30, 30}), Record(2, 1, Rect{50, 50, 60, 60})});
  Rect bounds{0, 0, 100, 100};
  GrafPtr port = nullptr;
  ASSERT_EQ(NewOffscreenPort(&port, 1, &bounds), 0);
  SetPort(port);
  MarkAllDrcProblems(board_->Design());
  EXPECT_FALSE(Open());
  EXPECT_TRUE(GetPixel(15, 15));
  EXPECT_FALSE(GetPixel(35, 35));
  EXPECT_TRUE(GetPixel(55, 55));
  DisposeOffscreenPort(port);
}

// A problem's mark is never smaller than a few pixels of the window: at a
// tenth of full size a 10-mil area is one pixel, and its mark 16.
TEST_F(DrcReportTest, TheMarkOfAProblemShowsAtAnyZoom) {
  DesignRecord* design = board_->Design();
  Rect bounds{40, 40, 440, 640};
  WindowRef window = NewDocumentWindow(&bounds, "Board", true, kDesignWindowKind, 0, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  design->window = window;
  struct Case {
    int16_t scale;  // pixels per 100 units
    Rect area, mark;
  };
  const Case cases[] = {
      {10, Rect{1000, 1000, 1010, 1010}, Rect{925, 925, 1085, 1085}},
      {100, Rect{1000, 1000, 1010, 1010}, Rect{997, 997, 1013, 1013}},
      {10, Rect{1000, 1000, 1400, 1600}, Rect{1000, 1000, 1400, 1600}},  // large enough
      {10, Rect{1000, 1000, 1000, 1000}, Rect{1000, 1000, 1000, 1000}},  // removed: no mark
  };
  for (const Case& c : cases) {
    SetWindowScale(window, c.scale, c.scale);
    const Rect mark = DrcMarkRect(design, c.area);
    EXPECT_EQ(mark.top, c.mark.top) << c.scale;
    EXPECT_EQ(mark.left, c.mark.left) << c.scale;
    EXPECT_EQ(mark.bottom, c.mark.bottom) << c.scale;
    EXPECT_EQ(mark.right, c.mark.right) << c.scale;
  }
  design->window = nullptr;
  DisposeWindow(window);
}

TEST_F(DrcReportTest, CommandsSetTheModeTheFilterAndTheGap) {
  Command(3733);
  EXPECT_EQ(DrcState(board_->Design())->netsBasedDrc, 1);
  Command(3748);
  EXPECT_EQ(DrcState(board_->Design())->drcCheckClasses, 3);
  presenter_.ExpectDialog(kLimitedNumberDialogId).Paste(4, "25").Hit(1);
  Command(3742);
  EXPECT_EQ(gDesignDefaults->minGap, 25);
  // The full check asks first; "NO" leaves everything alone.
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
  Command(3731);
  EXPECT_FALSE(ReportExists());
}

}  // namespace
}  // namespace routing_test
