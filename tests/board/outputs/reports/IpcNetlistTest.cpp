// Test records of the IPC-D-356A net list, field by field, and the net
// lists of small designs.
#include "board/outputs/reports/IpcNetlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board/outputs/reports/ReportTestSupport.h"

namespace {

using cad_fixture::At;

// Columns first..last (1-based) of a record.
std::string Columns(const std::string& record, size_t first, size_t last) {
  return record.substr(first - 1, last - first + 1);
}

TEST(IpcRecord, FieldsStandInTheirColumns) {
  std::string pad = FormatIpcRecord("327", "GND", "U1", "1", false, 0, true, true, 1, 1000, 500);
  ASSERT_EQ(pad.size(), 80u);
  EXPECT_EQ(Columns(pad, 1, 20), "327GND              ");
  EXPECT_EQ(Columns(pad, 21, 26), "U1    ");
  EXPECT_EQ(Columns(pad, 27, 28), "-1");
  EXPECT_EQ(Columns(pad, 33, 38), "      ") << "no hole";
  EXPECT_EQ(Columns(pad, 39, 41), "A01");
  EXPECT_EQ(Columns(pad, 42, 49), "X+010000");
  EXPECT_EQ(Columns(pad, 50, 57), "Y+005000");
  EXPECT_EQ(Columns(pad, 58, 80), std::string(23, ' '));

  std::string hole = FormatIpcRecord("317", "SIG", "J1", "2", true, 35, true, true, 0, -100, -200);
  EXPECT_EQ(Columns(hole, 33, 41), "D0350PA00");
  EXPECT_EQ(Columns(hole, 42, 57), "X-001000Y-002000");

  // A hole of a thousand mils or more keeps its first three digits.
  EXPECT_EQ(Columns(FormatIpcRecord("317", "N", "J1", "3", true, 1250, true, true, 0, 0, 0), 33, 38), "D1250P");
  // Long names are cut to their columns; a pin name stands only beside a
  // reference; no access leaves 39..41 blank.
  std::string cut = FormatIpcRecord("327", "A_VERY_LONG_NET_NAME", "CONN123", "PIN42", false, 0, true, false, 0, 0, 0);
  EXPECT_EQ(Columns(cut, 4, 31), "A_VERY_LONG_NE   CONN12-PIN4");
  EXPECT_EQ(Columns(cut, 39, 41), "   ");
  EXPECT_EQ(Columns(FormatIpcRecord("327", "N", "", "7", false, 0, true, true, 0, 0, 0), 21, 31), std::string(11, ' '));
}

class IpcNetlist : public ReportTest {};

TEST_F(IpcNetlist, ADesignWithoutNetsHasItsHeaderAndTheEndRecord) {
  OpenEmptyDesign(At(0, 0));
  CToPStr("EMPTY", gCurrentDesign->name);
  EXPECT_EQ(MakeIpc(),
            "C  \r\nC  \r\nC  Date: 2024-03-07 @ 09:05\r\nC  \r\nP  JOB   EMPTY\r\n"
            "P  UNITS CUST 0\r\nP  VER   IPC-D-356A\r\nP  IMAGE PRIMARY\r\nC  \r\n999");
}

// A pin whose pad is not found is a surface pad of pin index 0; a negative
// pin index has no name of its own; Y grows upwards from the datum.
TEST_F(IpcNetlist, PinsWithoutTheirPadOrNumber) {
  DesignRecord* g = OpenEmptyDesign(At(2000, 1000));
  Handle part = cad_fixture::AddObject(g, 1, "PART", "P1", "FP", true);
  report_fixture::AddElement(part, 1, 60, 35, 0, -3, 2, At(1500, 1500), 30);
  report_fixture::PinText(g, "ZERO", 0, 1);
  int32_t net = cad_fixture::AddNet(g, "N1");
  cad_fixture::AddTie(g, net, kTiePin, part, 1, At(1500, 1500));  // pin index -3
  cad_fixture::AddTie(g, net, kTiePin, part, 0, At(2500, 500));   // no pad there
  std::vector<std::string> lines = Lines(MakeIpc());
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(Columns(lines[9], 1, 57), "317N1               P1    -PinN D0350PA00X+005000Y+005000");
  EXPECT_EQ(Columns(lines[10], 1, 57), "327N1               P1    -ZERO       A00X-005000Y-005000");
}

}  // namespace
