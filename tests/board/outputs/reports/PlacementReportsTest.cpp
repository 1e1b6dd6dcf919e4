// The device-centre and GenCAD placement lines of parts named and placed in
// the ways the rules tell apart, read back by column (GenCAD) and by tab
// (device centres).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/outputs/reports/DrillReports.h"
#include "board/outputs/reports/PlacementReports.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "tests/board/outputs/reports/ReportTestSupport.h"

namespace {

using cad_fixture::At;

// The board datum lies far to the right, so that every X is a negative
// number of five digits: X = h - 20000, Y = 20000 - v.
constexpr Point kFarDatum{20000, 20000};

struct GenCadFields {
  std::string name, reference, x, y, rotation, footprint, side;
};

std::string Column(const std::string& line, size_t first, size_t last) {
  std::string text = line.size() >= first ? line.substr(first - 1, last - first + 1) : "";
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// A GenCAD line by its columns: name 1..39, reference 40..45, X 46..52,
// Y 53..61, rotation 62..68, footprint 69..85, side 86..96.
GenCadFields ReadGenCad(const std::string& line) {
  EXPECT_EQ(line.size(), 96u) << line;
  return {Column(line, 1, 39),  Column(line, 40, 45), Column(line, 46, 52), Column(line, 53, 61),
          Column(line, 62, 68), Column(line, 69, 85), Column(line, 86, 96)};
}

std::vector<std::string> Tabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
    fields.push_back(line.substr(at, tab - at));
  fields.push_back(line.substr(at));
  return fields;
}

class PlacementReports : public ReportTest {
 protected:
  // A part of pads at the points, pin index 1, 2, ... in order, on layer 2
  // (type 3) with a 30-mil hole unless said otherwise; the names, when given,
  // are pin-number texts of those pin indexes.
  Handle Part(const char* name, const char* reference, std::vector<Point> pads, std::vector<const char*> names = {},
              int16_t layer = 2, int16_t hole = 30) {
    DesignRecord* g = gCurrentDesign;
    ++number_;
    Handle part = cad_fixture::AddObject(g, number_, name, reference, "FP", true);
    Rect bounds = kEmptyBounds;
    for (size_t i = 0; i < pads.size(); ++i) {
      report_fixture::AddElement(part, 1, 40, hole, 0, int16_t(i + 1), layer, pads[i], 20);
      AddToBounds(&bounds, report_fixture::Around(pads[i], 20));
    }
    report_fixture::SetBounds(part, bounds, At(100, 100));
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i]) report_fixture::PinText(g, names[i], int16_t(i + 1), number_);
    return part;
  }
  int16_t number_ = 0;
};

struct RotationCase {
  const char* what;
  std::vector<Point> pads;
  std::vector<const char*> names;
  const char* fourDigits;
  const char* threeDigits;
};

TEST_F(PlacementReports, TheRotationRunsFromPinOneToPinTwo) {
  const RotationCase kCases[] = {
      {"pin 2 right of pin 1", {At(500, 100), At(500, 200)}, {"1", "2"}, "900", "90"},
      {"pin 2 below pin 1", {At(500, 300), At(600, 300)}, {"1", "2"}, "1800", "180"},
      {"pin 2 above pin 1", {At(600, 500), At(500, 500)}, {"1", "2"}, "0", "0"},
      {"pin 2 left of pin 1", {At(500, 800), At(500, 700)}, {"1", "2"}, "2700", "270"},
      {"pins A1 and A2", {At(500, 900), At(500, 1000)}, {"A1", "A2"}, "900", "90"},
      {"pins named 1A and 2A", {At(700, 100), At(800, 100)}, {" 1a ", "2a"}, "1800", "180"},
      {"no names: pin 1 the last pad, pin 2 the first", {At(900, 100), At(900, 300)}, {}, "2700", "270"},
      {"no pin 1: pins 2 and 3 stand in",
       {At(900, 500), At(1000, 500), At(1100, 500)},
       {nullptr, "2", "3"},
       "1800",
       "180"},
      {"pin 1 without pin 2", {At(900, 700), At(900, 800)}, {"1"}, "-0", "-0"},
      {"pins 1 and 2 at one point", {At(900, 900), At(900, 900)}, {"1", "2"}, "????", "????"},
  };
  for (uint8_t digits : {uint8_t(0), uint8_t(1)}) {
    OpenEmptyDesign(kFarDatum);
    number_ = 0;
    for (const RotationCase& c : kCases) Part(c.what, "R", c.pads, c.names);
    gDesignDefaults->pickPlaceRotation = digits;
    std::vector<std::string> lines = Lines(MakeReport(kDrillModeAbsolute, kReportGenCad));
    ASSERT_EQ(lines.size(), 9u + std::size(kCases));
    EXPECT_NE(lines[7].find(digits ? "Y        ROT     LIBRARY" : "Y      ROT 0.1d  LIBRARY"), std::string::npos)
        << lines[7];
    for (size_t i = 0; i < std::size(kCases); ++i) {
      SCOPED_TRACE(kCases[i].what);
      GenCadFields f = ReadGenCad(lines[9 + i]);
      EXPECT_EQ(f.name, std::string(kCases[i].what).substr(0, 37));
      EXPECT_EQ(f.rotation, digits ? kCases[i].threeDigits : kCases[i].fourDigits);
    }
  }
}

// Where the GenCAD line places a part: its first pin, its centre or its
// datum; X of six characters keeps every digit.
TEST_F(PlacementReports, TheLocationFollowsTheChosenRuleFromTheBoardDatum) {
  for (int16_t location : {int16_t(0), int16_t(1), int16_t(2)}) {
    SCOPED_TRACE(location);
    OpenEmptyDesign(kFarDatum);
    number_ = 0;
    Handle part = Part("PART", "U12345", {At(1000, 100), At(1000, 300)}, {"1", "2"});
    report_fixture::SetBounds(part, Rect{950, 50, 1050, 350}, At(990, 190));
    gDesignDefaults->pickPlaceReference = location;
    std::vector<std::string> lines = Lines(MakeReport(kDrillModeAbsolute, kReportGenCad));
    ASSERT_EQ(lines.size(), 10u);
    const char* kTitles[] = {"1st Pin", "Centroid", "Dev Datum"};
    EXPECT_EQ(lines[6], "*" + std::string(38, ' ') + "CKT.   " + kTitles[location]);
    GenCadFields f = ReadGenCad(lines[9]);
    EXPECT_EQ(f.reference, "U1234") << "cut to five characters";
    const char* kX[] = {"-19900", "-19800", "-19810"};
    const char* kY[] = {"19000", "19000", "19010"};
    EXPECT_EQ(f.x, kX[location]);
    EXPECT_EQ(f.y, kY[location]);
  }
}

TEST_F(PlacementReports, TheSideComesFromTheFirstPad) {
  DesignRecord* g = OpenEmptyDesign(kFarDatum);
  g->layerAttributes[3 - 1] = 4;
  g->layerAttributes[21 - 1] = 21;
  g->layerAttributes[5 - 1] = 5;
  Part("DRILLED ON BOTTOM", "A", {At(100, 100)}, {}, 21, 35);
  Part("SMD TOP", "B", {At(200, 100)}, {}, 3, 0);
  Part("SMD BOTTOM", "C", {At(300, 100)}, {}, 21, 1);
  Part("SMD ON A TRACE LAYER", "D", {At(400, 100)}, {}, 5, 0);
  std::vector<std::string> lines = Lines(MakeReport(kDrillModeAbsolute, kReportGenCad));
  ASSERT_EQ(lines.size(), 13u);
  const char* kSides[] = {"TOP", "TOP", "BOTTOM", "Unknown"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(ReadGenCad(lines[9 + i]).side, kSides[i]);
}

// A device-centre line: centre, reference pin, reference, name; "??" when no
// reference pin is found; the reference falls back on the part's first
// reference text.
TEST_F(PlacementReports, DeviceCentreLines) {
  DesignRecord* g = OpenEmptyDesign(kFarDatum);
  Handle named = Part("NAMED", "Q1", {At(1000, 100), At(1000, 300)}, {"2", "1"});
  report_fixture::SetBounds(named, Rect{951, 51, 1051, 352}, At(0, 0));
  // Only a pin 2 name, and it names no pad: no reference pin at all.
  Part("GHOST", "", {At(2000, 100), At(2000, 200)});
  report_fixture::PinText(g, "2", 9, number_);
  cad_fixture::AddText(g, " \nQ2 ", kTextRefDes, number_, {});
  // Only a pin 2 name: pin 2 is the reference pin.
  Part("ONLY TWO", "Q3", {At(3000, 100), At(3000, 200)}, {nullptr, "2"});
  // No pads: no line.
  Handle art = cad_fixture::AddObject(g, ++number_, "ART", "", "", false);
  report_fixture::AddElement(art, 7, 10, 0, 0, 0, 1, At(4000, 100), 5);

  std::vector<std::string> lines = Lines(MakeReport(kDrillModeAbsolute, kReportDeviceCentre));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3], "< English Units 1000 = 1 inch");
  // The centre of (951, 51, 1051, 352) is (1001, 201): halves are truncated.
  EXPECT_EQ(Tabs(lines[7]), (std::vector<std::string>{"-19799", "18999", "-19700", "19000", "Q1", "NAMED"}));
  EXPECT_EQ(Tabs(lines[8]), (std::vector<std::string>{"-19850", "18000", "??", "??", "Q2", "GHOST"}));
  EXPECT_EQ(Tabs(lines[9]), (std::vector<std::string>{"-19850", "17000", "-19800", "17000", "Q3", "ONLY TWO"}));
}

TEST_F(PlacementReports, ADesignWithoutObjectsGivesAnEmptyFile) {
  OpenEmptyDesign(kFarDatum);
  EXPECT_EQ(MakeReport(kDrillModeAbsolute, kReportDeviceCentre), "");
  EXPECT_TRUE(Exists("made.txt"));
  EXPECT_EQ(MakeReport(kDrillModeAbsolute, kReportGenCad), "");
}

}  // namespace
