// Pen plots of a sheet: HP-GL read by an independent reader (hp2xx), the
// same strokes in DM/PL (decoded here from the format), the commands the
// edge cases call for, and a plot that cannot be written leaving the old file.
#include <gtest/gtest.h>

#include <QDir>
#include <climits>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/outputs/SheetPenPlot.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/support/ToolRun.h"

namespace {

using sheet_fixture::AddText;

struct Segment {
  int64_t x0, y0, x1, y1;  // thousandths, y down
  bool operator==(const Segment&) const = default;
};

// The pen-down strokes of an HP-GL plot (PA in 1/500 inch, halves allowed).
std::vector<Segment> HpglStrokes(const std::string& plot) {
  std::vector<Segment> out;
  bool down = false;
  int64_t x = 0, y = 0;
  std::istringstream in(plot);
  for (std::string cmd; std::getline(in, cmd, ';');) {
    if (cmd == "PU") down = false;
    if (cmd == "PD") down = true;
    if (cmd.rfind("PA", 0) != 0) continue;
    const size_t comma = cmd.find(',');
    const int64_t nx = std::llround(std::stod(cmd.substr(2, comma - 2)) * 2);
    const int64_t ny = std::llround(std::stod(cmd.substr(comma + 1)) * 2);
    if (down) out.push_back({x, y, nx, ny});
    x = nx;
    y = ny;
  }
  return out;
}

// The pen-down strokes of a DM/PL plot: "U " and "D " lift and lower the
// pen, "x,y," moves in thousandths with y up; the set-up before the first
// "O " (after the paper and speed) and the end "H @" draw nothing.
std::vector<Segment> DmplStrokes(const std::string& plot) {
  std::vector<Segment> out;
  size_t at = plot.find(", O ");
  if (at == std::string::npos) return out;
  std::string body = plot.substr(at + 4);
  bool down = false;
  int64_t x = 0, y = 0;
  size_t i = 0;
  while (i < body.size()) {
    if (body.compare(i, 2, "U ") == 0) {
      down = false;
      i += 2;
      continue;
    }
    if (body.compare(i, 2, "D ") == 0) {
      down = true;
      i += 2;
      continue;
    }
    if (body.compare(i, 3, "H @") == 0) break;
    if (body[i] == 'P') {
      i = body.find(' ', i) + 1;
      continue;
    }
    const size_t c1 = body.find(',', i), c2 = body.find(',', c1 + 1);
    const int64_t nx = std::stoll(body.substr(i, c1 - i)), ny = -std::stoll(body.substr(c1 + 1, c2 - c1 - 1));
    if (down) out.push_back({x, y, nx, ny});
    x = nx;
    y = ny;
    i = c2 + 1;
  }
  return out;
}

// A golden plot of tests/fixtures/sheet_penplot.
std::string Golden(const char* name) {
  return testing_platform::ReadWholeFile(testing_platform::FixturePath(std::string("sheet_penplot/") + name));
}

SheetPlotterSettings Settings(int16_t model) {
  SheetPlotterSettings s;
  DefaultPlotterSettings(&s);
  s.model = model;
  s.scale = 100;
  s.penChanges = 1;
  return s;
}

class SheetPenPlotTest : public EditorTest {
 protected:
  // Shapes of every kind (a thick line, a filled rectangle, circle and arc,
  // a polygon), the small sheet's pin, wires, junction and bus, and a text.
  void SetUp() override {
    EditorTest::SetUp();
    SheetComponent* c = small_.component;
    auto add = [&](SheetElement* e) { AppendSheetElement(e, &c->firstElement, &c->lastElement); };
    add(NewRectElement(-kElementLine, Point{130, 200}, Point{160, 260}, 3, 0, 0, false));
    add(NewRectElement(kElementRect, Point{100, 220}, Point{120, 250}, 1, 0, 0, true));
    add(NewRectElement(kElementOval, Point{130, 280}, Point{150, 300}, 1, 0, 0, true));
    add(NewRectElement(kElementRoundRect, Point{160, 280}, Point{190, 320}, 2, 8, 8, false));
    add(NewArcElement(Point{90, 190}, Point{110, 230}, 0, 90, 1, false));
    for (SheetElement* e = c->firstElement; e; e = e->next) GetSheetElementBounds(e);
    SheetText* note = AddText(small_.sheet, kTextLoose, "PLOT 1", 0);
    note->stored.bounds = Rect{300, 300, 312, 360};
  }
  void TearDown() override {
    DisposeSheetRecord(small_.sheet);
    EditorTest::TearDown();
  }
  sheet_fixture::SmallSheet small_ = sheet_fixture::BuildSmallSheet();
};

TEST_F(SheetPenPlotTest, AnHpglPlotReadsBackInHp2xx) {
  if (!tool_run::Have("hp2xx")) GTEST_FAIL() << "scripts/setup.sh installs hp2xx";
  FSSpec spec = SpecOf("SHEET.PLT");
  ASSERT_EQ(PlotSheet(small_.sheet, Settings(1), SheetPlotOffsets{}, &spec), 0);
  const std::string png = scratch_.File("sheet.png");
  // hp2xx never ends on some plots: it runs under a timeout.
  tool_run::Run run = tool_run::RunTool("timeout", {"20", "hp2xx", "-m", "png", "-f", QString::fromStdString(png),
                                                    QString::fromStdString(FSSpecPath(spec))});
  const std::string said = run.out + run.errors;
  EXPECT_NE(said.find("HPGL command(s) ignored: 0"), std::string::npos) << said;
  const size_t unexpected = said.find("Unexpected event(s):");
  ASSERT_NE(unexpected, std::string::npos) << said;
  EXPECT_EQ(std::stoi(said.substr(unexpected + 20)), 0) << said;
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(png)));
  if (const char* keep = std::getenv("QUORL_KEEP_PLOT")) QFile::copy(QString::fromStdString(png), keep);
}

TEST_F(SheetPenPlotTest, DmplDrawsTheStrokesOfTheHpglPlot) {
  const std::string hpgl = SheetPlotCommands(small_.sheet, Settings(1), SheetPlotOffsets{});
  const std::string dmpl = SheetPlotCommands(small_.sheet, Settings(3), SheetPlotOffsets{});
  const std::vector<Segment> a = HpglStrokes(hpgl), b = DmplStrokes(dmpl);
  EXPECT_GT(a.size(), 50u);
  EXPECT_EQ(a, b);
}

TEST_F(SheetPenPlotTest, CommandsOfTheEdgeCases) {
  SheetPlotterSettings none = Settings(1);
  for (int16_t& pen : none.pens) pen = 0;
  const std::string bare = SheetPlotCommands(small_.sheet, none, SheetPlotOffsets{});
  EXPECT_EQ(bare, "\x1b.Y;IN;\x1b.@1024;3: VS16;SP1;IP-15710,10165,15710,-10165;SC0,15462,0,10004;SP;\r")
      << "with every pen None only the set-up and the end are written";
  SheetPlotterSettings slow = Settings(2);
  slow.speed = 3;
  for (int16_t& pen : slow.pens) pen = 0;
  EXPECT_EQ(SheetPlotCommands(small_.sheet, slow, SheetPlotOffsets{}), ";: H O A EC1, EF V3, 0,20500, O H @")
      << "model 2 always plots at 3 ips";
  // A point 1001 thousandths from the origin is written as 500.5.
  SheetPlotOffsets shifted{};
  shifted.offsetX = int16_t(std::lround(200 * kPlotUnitsPerPoint) - 1001);
  const std::string plot = SheetPlotCommands(small_.sheet, Settings(1), shifted);
  EXPECT_NE(plot.find("PA500.5,"), std::string::npos);
  EXPECT_NE(plot.find("SP1;"), std::string::npos);
}

// Golden plots written by hand from the formats (tests/fixtures/sheet_penplot,
// see its README): a sheet of one line from (10, 10) to (20, 10) and one dot
// at (10, 10), both of pen width 1, at 100 % (a point is 13.89 thousandths),
// on D paper with the default margin and speed. The dot is a stroke of no
// length, pen down and up again on its point.
TEST_F(SheetPenPlotTest, OneLineAndOneDotAsTheFormatsWriteThem) {
  SheetRecord* sheet = NewSheetRecord();
  SheetComponent* c = sheet_fixture::AddComponent(sheet, 1, Point{10, 10}, "ONE");
  AppendSheetElement(NewRectElement(-kElementLine, Point{10, 10}, Point{10, 20}, 1, 0, 0, false), &c->firstElement,
                     &c->lastElement);
  AppendSheetElement(NewRectElement(-kElementLine, Point{10, 10}, Point{10, 10}, 1, 0, 0, false), &c->firstElement,
                     &c->lastElement);
  for (SheetElement* e = c->firstElement; e; e = e->next) GetSheetElementBounds(e);
  EXPECT_EQ(SheetPlotCommands(sheet, Settings(3), SheetPlotOffsets{}), Golden("LINEDOT3.PLT"));
  EXPECT_EQ(SheetPlotCommands(sheet, Settings(1), SheetPlotOffsets{}), Golden("LINEDOT1.PLT"));
  DisposeSheetRecord(sheet);
}

// The small sheet in DM/PL, kept as a golden file once its strokes were
// checked to be the HP-GL plot's (above) and the HP-GL plot was looked at.
TEST_F(SheetPenPlotTest, TheSmallSheetInDmplIsItsGoldenFile) {
  SheetPlotterSettings model2 = Settings(2);
  model2.scale = 50;
  model2.pens[3] = 2;
  const std::pair<const char*, SheetPlotterSettings> plots[] = {{"SMALL3.PLT", Settings(3)}, {"SMALL2.PLT", model2}};
  for (const auto& [name, settings] : plots) {
    const std::string plot = SheetPlotCommands(small_.sheet, settings, SheetPlotOffsets{});
    if (const char* keep = std::getenv("QUORL_KEEP_PLOTS")) std::ofstream(std::string(keep) + "/" + name) << plot;
    EXPECT_EQ(plot, Golden(name)) << name;
  }
}

// The extent of the pen-down strokes, in thousandths.
struct Extent {
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
};
Extent ExtentOf(const std::vector<Segment>& strokes) {
  Extent e;
  for (const Segment& s : strokes)
    for (auto [x, y] : {std::pair{s.x0, s.y0}, std::pair{s.x1, s.y1}}) {
      e.left = std::min(e.left, x), e.right = std::max(e.right, x);
      e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
    }
  return e;
}

TEST_F(SheetPenPlotTest, JunctionDotsGrowOnSmallPlots) {
  // The wires' pen: the wires run down through the junction at (205, 60),
  // so near it the dot alone sets the extent across them.
  struct Case {
    int16_t scale;
    double across;  // points
  } cases[] = {{91, 7}, {92, 5}, {100, 5}};
  const Point at = small_.junction->stored.position;
  for (const Case& c : cases) {
    SheetPlotterSettings s = Settings(1);
    s.scale = c.scale;
    s.pens[0] = s.pens[1] = s.pens[3] = 0;
    const double f = SheetPlotFactor(s);
    std::vector<Segment> near;
    auto close = [&](int64_t x, int64_t y) { return std::abs(x - at.h * f) < 5 * f && std::abs(y - at.v * f) < 5 * f; };
    for (const Segment& g : HpglStrokes(SheetPlotCommands(small_.sheet, s, SheetPlotOffsets{})))
      if (close(g.x0, g.y0) && close(g.x1, g.y1)) near.push_back(g);
    const Extent e = ExtentOf(near);
    EXPECT_NEAR(double(e.right - e.left) / f, c.across, 0.2) << c.scale;
  }
}

TEST_F(SheetPenPlotTest, BusesAreWidth2StrokesEndingTwoPointsShort) {
  SheetPlotterSettings s = Settings(1);
  s.pens[0] = s.pens[1] = s.pens[2] = 0;
  const double f = SheetPlotFactor(s);
  const Extent e = ExtentOf(HpglStrokes(SheetPlotCommands(small_.sheet, s, SheetPlotOffsets{})));
  const Rect bar = SegmentsOf(small_.bus)[0].rect;
  // Two strokes one step apart trace the square pen's sweep below and right.
  EXPECT_NEAR(e.left, bar.left * f, 1);
  EXPECT_NEAR(e.right, (bar.right - 2) * f + kPlotUnitsPerPoint, 1);
  EXPECT_NEAR(e.top, bar.top * f, 1);
  EXPECT_NEAR(e.bottom - e.top, kPlotUnitsPerPoint, 1);
}

TEST_F(SheetPenPlotTest, AVerticalTextStacksItsCharacters) {
  SheetPlotterSettings s = Settings(1);
  s.pens[0] = s.pens[2] = s.pens[3] = 0;
  const Extent across = ExtentOf(HpglStrokes(SheetPlotCommands(small_.sheet, s, SheetPlotOffsets{})));
  SheetText* note = small_.sheet->firstText;
  while (note && note->stored.textKind != kTextLoose) note = note->next;
  ASSERT_NE(note, nullptr);
  SetTextFlagsWord(note, uint16_t(TextFlagsWord(note) | kTextFlagRotated270));
  const Extent down = ExtentOf(HpglStrokes(SheetPlotCommands(small_.sheet, s, SheetPlotOffsets{})));
  // "PLOT 1": six characters side by side, or six lines one below the other.
  EXPECT_GT(across.right - across.left, 3 * (across.bottom - across.top));
  EXPECT_GT(down.bottom - down.top, 3 * (down.right - down.left));
}

TEST_F(SheetPenPlotTest, APlotThatCannotBeWrittenLeavesTheOldFile) {
  FSSpec spec = SpecOf("OLD.PLT");
  std::ofstream(FSSpecPath(spec)) << "old";
  {
    testing_platform::FailingWrites failing(0, true);
    EXPECT_NE(PlotSheet(small_.sheet, Settings(1), SheetPlotOffsets{}, &spec), 0);
  }
  std::ifstream in(FSSpecPath(spec));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old");
  EXPECT_FALSE(MessageTexts().empty());
}

}  // namespace
