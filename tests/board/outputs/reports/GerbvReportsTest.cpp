// The drill programs and the net list read by independent readers: gerbv
// loads every Excellon program without a warning and reads millimetre holes
// at their true size; pictures rendered by gerbv put every hole on its pad's
// centre; and the IPC-D-356A test points, read by a column reader written
// from the published record layout, land on their pads in the same picture.
//
// The copper of the picture is written here, as flashes of the fixture's
// pads, by a small RS-274X writer from the published format: the Gerber
// writer of the photoplotter is not part of this program yet.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/outputs/reports/DrillReports.h"
#include "tests/board/outputs/reports/ReportTestSupport.h"
#include "tests/support/GerbvExport.h"
#include "tests/support/ToolRun.h"

namespace {

using report_fixture::kDatum;
using report_fixture::PadShape;

// ---- gerbv ------------------------------------------------------------------------

using GerbvRun = tool_run::Run;

// gerbv reads its numeric options by the locale; ours are written by the C rules.
GerbvRun RunGerbv(const QStringList& arguments) { return tool_run::RunTool("gerbv", arguments); }

bool HasGerbv() { return tool_run::Have("gerbv"); }

// ---- A small RS-274X writer: flashes in inches, 2.4 format ---------------------------

std::string GerberOf(const std::vector<PadShape>& pads) {
  std::map<std::string, int> apertures;
  std::string body;
  for (const PadShape& pad : pads) {
    char shape[64];
    if (pad.kind == kRoundPadKind)
      std::snprintf(shape, sizeof shape, "C,%.4f", pad.width / 1000.0);
    else
      std::snprintf(shape, sizeof shape, "R,%.4fX%.4f", pad.width / 1000.0, pad.height / 1000.0);
    auto [it, added] = apertures.emplace(shape, 10 + int(apertures.size()));
    // Gerber Y grows upwards from the board datum.
    body += "D" + std::to_string(it->second) + "*\n";
    body +=
        "X" + std::to_string((pad.at.h - kDatum.h) * 10) + "Y" + std::to_string((kDatum.v - pad.at.v) * 10) + "D03*\n";
  }
  std::string head = "%FSLAX24Y24*%\n%MOIN*%\n";
  for (const auto& [shape, code] : apertures) head += "%ADD" + std::to_string(code) + shape + "*%\n";
  return head + body + "M02*\n";
}

// ---- The picture ----------------------------------------------------------------------

// A picture covers 15 by 7 inches from its lower left corner: the board from
// (-1, -1), or its mirror image below the X axis from (-1, -6).
constexpr double kDpi = 300;
constexpr double kOriginX = -1;
constexpr double kBoardOriginY = -1, kMirrorOriginY = -6;
constexpr int kWidth = 4500, kHeight = 2100;
double gOriginY = kBoardOriginY;

struct Pixel {
  double x, y;
};
Pixel PixelOf(double xInches, double yInches) {
  return {(xInches - kOriginX) * kDpi, kHeight - (yInches - gOriginY) * kDpi};
}
Pixel PixelOf(Point design) { return PixelOf((design.h - kDatum.h) / 1000.0, (kDatum.v - design.v) / 1000.0); }

enum Paint { kBackground, kCopper, kTop, kOther };
Paint PaintAt(const QImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return kBackground;
  QRgb c = image.pixel(x, y);
  if (c == qRgb(0, 0, 0)) return kBackground;
  if (c == qRgb(255, 0, 0)) return kCopper;
  if (c == qRgb(0, 0, 255)) return kTop;
  return kOther;
}

// The centroids of the top layer's paint and of all paint within radius
// pixels of a point, and how many of each.
struct Blob {
  double topX = 0, topY = 0, allX = 0, allY = 0;
  int top = 0, all = 0;
};
Blob BlobAround(const QImage& image, Pixel at, int radius) {
  Blob b;
  for (int y = int(at.y) - radius; y <= int(at.y) + radius; ++y) {
    for (int x = int(at.x) - radius; x <= int(at.x) + radius; ++x) {
      Paint p = PaintAt(image, x, y);
      if (p == kBackground) continue;
      b.allX += x, b.allY += y, ++b.all;
      if (p == kTop) b.topX += x, b.topY += y, ++b.top;
    }
  }
  if (b.all) b.allX /= b.all, b.allY /= b.all;
  if (b.top) b.topX /= b.top, b.topY /= b.top;
  return b;
}

int CountPaint(const QImage& image, Paint paint) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += PaintAt(image, x, y) == paint;
  return n;
}

// ---- A column reader of IPC-D-356A test records ------------------------------------------

struct TestPoint {
  std::string net, reference, pin;
  bool drilled = false;
  double hole = 0;      // inches
  int access = -1;      // -1: no access code
  double x = 0, y = 0;  // inches
};

std::string Field(const std::string& line, size_t first, size_t last) {
  if (line.size() < first) return "";
  std::string text = line.substr(first - 1, last - first + 1);
  size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
  return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

// The 317 and 327 records of a net list in "UNITS CUST 0" (inches,
// dimensions in ten-thousandths); fails the test on anything else.
std::vector<TestPoint> ReadIpc356(const std::string& text) {
  std::vector<TestPoint> points;
  std::istringstream in(text);
  std::string line;
  bool inches = false, ended = false;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) continue;
    EXPECT_FALSE(ended) << "a record after 999: " << line;
    if (line.rfind("999", 0) == 0) {
      ended = true;
      continue;
    }
    if (line[0] == 'C') continue;
    if (line[0] == 'P') {
      if (Field(line, 4, 80) == "UNITS CUST 0") inches = true;
      continue;
    }
    std::string code = line.substr(0, 3);
    if (code != "317" && code != "327") {
      ADD_FAILURE() << "unknown record: " << line;
      continue;
    }
    EXPECT_EQ(line.size(), 80u) << line;
    TestPoint p;
    p.net = Field(line, 4, 17);
    p.reference = Field(line, 21, 26);
    p.pin = Field(line, 28, 31);
    p.drilled = line[32] == 'D';
    if (p.drilled) p.hole = std::stoi(line.substr(33, 4)) / 10000.0;
    if (line[38] == 'A') p.access = std::stoi(line.substr(39, 2));
    EXPECT_EQ(line[41], 'X') << line;
    EXPECT_EQ(line[49], 'Y') << line;
    p.x = std::stoi(line.substr(42, 7)) / 10000.0;
    p.y = std::stoi(line.substr(50, 7)) / 10000.0;
    points.push_back(p);
  }
  EXPECT_TRUE(inches) << "no UNITS CUST 0 parameter";
  EXPECT_TRUE(ended) << "no end record";
  return points;
}

std::string DotsGerber(const std::vector<TestPoint>& points, bool mirrored) {
  std::string text = "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0100*%\nD10*\n";
  for (const TestPoint& p : points)
    text += "X" + std::to_string(std::lround(p.x * 10000)) + "Y" +
            std::to_string(std::lround((mirrored ? -p.y : p.y) * 10000)) + "D03*\n";
  return text + "M02*\n";
}

class GerbvReports : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    if (!HasGerbv()) GTEST_SKIP() << "gerbv is not installed";
    OpenBoard();
  }

  std::string Write(const std::string& name, const std::string& text) {
    testing_platform::WriteWholeFile(scratch_.File(name), text);
    return scratch_.File(name);
  }

  // The files rendered together, the first on top (blue), the second red.
  QImage Render(const std::string& top, const std::string& copper, double originY = kBoardOriginY) {
    gOriginY = originY;
    std::string png = scratch_.File("picture.png");
    QString origin = QString("--origin=%1x%2").arg(kOriginX).arg(originY);
    GerbvRun run = RunGerbv({"-x", "png", "-o", QString::fromStdString(png), "--dpi=300", "--border=0", origin,
                             "--window_inch=15x7", "-b", "#000000", "-f", "#0000ffff", "-f", "#ff0000ff",
                             QString::fromStdString(top), QString::fromStdString(copper)});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.width(), kWidth);
    EXPECT_EQ(image.height(), kHeight);
    return image.convertToFormat(QImage::Format_RGB32);
  }
};

TEST_F(GerbvReports, EveryExcellonProgramLoadsWithoutAWarning) {
  for (bool metric : {false, true}) {
    for (int16_t mode : {kDrillModeAbsolute, kDrillModeRelative}) {
      for (bool windows : {false, true}) {
        SCOPED_TRACE(std::string(metric ? "mm " : "inch ") + (mode == 1 ? "abs " : "rel ") +
                     (windows ? "WinOS" : "MacOS"));
        gMetricUnits = metric;
        AnswerTargetOS(windows);
        AnswerExcellonFormat();
        const char* suffix = "";
        ReportFileDialog dialog = DrillReportDialog(mode, kReportExcellon, &suffix);
        FSSpec spec;
        FSMakeFSSpecFromPath(scratch_.File("holes.DRL"), &spec);
        gPlotToFile = 1;
        ASSERT_EQ(WriteDrillReportFile(&spec, dialog, mode, kReportExcellon, -1), noErr);
        gPlotToFile = 0;
        std::string complaints;
        gerbv_export::Image read = gerbv_export::Read(scratch_.File("holes.DRL"), &complaints);
        EXPECT_EQ(complaints, "") << "gerbv warned";
        // Thirteen holes, each where its pad is and as large as it is, in
        // either unit: the header tells gerbv which.
        ASSERT_EQ(read.flashes.size(), 13u);
        std::vector<PadShape> drilled;
        for (const PadShape& pad : report_fixture::CopperPads())
          if (pad.hole) drilled.push_back(pad);
        for (size_t i = 0; i < read.flashes.size(); ++i) {
          double x = read.flashes[i].x, y = read.flashes[i].y;
          if (mode == kDrillModeAbsolute) x -= kDatum.h / 1000.0, y += kDatum.v / 1000.0;
          const PadShape* pad = nullptr;
          for (const PadShape& p : drilled)
            if (std::fabs(x - (p.at.h - kDatum.h) / 1000.0) < 0.001 &&
                std::fabs(y - (kDatum.v - p.at.v) / 1000.0) < 0.001)
              pad = &p;
          ASSERT_NE(pad, nullptr) << "a hole at " << x << ", " << y << " without its pad";
          EXPECT_NEAR(read.flashes[i].size, pad->hole / 1000.0, 0.0005) << "hole " << i;
        }
      }
    }
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A millimetre program whose header said inches would drill 0.88 mm as 0.88
// inch; this one is read at the true sizes.
TEST_F(GerbvReports, MillimetreHolesAreReadAtTheirTrueSize) {
  testing_platform::WriteWholeFile(scratch_.File("mm.DRL"), Golden("excellon-rel-mm-mac.DRL"));
  std::string complaints;
  gerbv_export::Image read = gerbv_export::Read(scratch_.File("mm.DRL"), &complaints);
  ASSERT_EQ(complaints, "");
  std::vector<double> sizes;
  for (const auto& [code, size] : read.apertures) sizes.push_back(size);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_NEAR(sizes[0], 0.88 / 25.4, 0.0001);
  EXPECT_NEAR(sizes[1], 1.01 / 25.4, 0.0001);
  EXPECT_NEAR(sizes[2], 0.50 / 25.4, 0.0001);
}

// The offset Excellon program over the copper: every hole sits on its pad's
// centre, and there is no hole without a pad.
TEST_F(GerbvReports, EveryHoleSitsOnItsPadsCentre) {
  std::string copper = Write("copper.gbr", GerberOf(report_fixture::CopperPads()));
  std::string drill = Write("holes.DRL", Golden("excellon-rel-inch-mac.DRL"));
  QImage picture = Render(drill, copper);
  int holesFound = 0;
  for (const PadShape& pad : report_fixture::CopperPads()) {
    SCOPED_TRACE("pad at v " + std::to_string(pad.at.v) + " h " + std::to_string(pad.at.h));
    Pixel centre = PixelOf(pad.at);
    Blob blob = BlobAround(picture, centre, int(pad.width * kDpi / 2000) + 2);
    ASSERT_GT(blob.all, 0) << "the pad is in the picture";
    EXPECT_NEAR(blob.allX, centre.x, 1.5);
    EXPECT_NEAR(blob.allY, centre.y, 1.5);
    if (!pad.hole) {
      EXPECT_EQ(blob.top, 0) << "a hole in a surface pad";
      continue;
    }
    ++holesFound;
    ASSERT_GT(blob.top, 0) << "no hole in a drilled pad";
    EXPECT_LT(blob.top, blob.all) << "copper shows round the hole";
    EXPECT_NEAR(blob.topX, blob.allX, 0.75);
    EXPECT_NEAR(blob.topY, blob.allY, 0.75);
    // The hole's area is the drill's: a disc of its diameter.
    double expected = M_PI * std::pow(pad.hole * kDpi / 2000.0, 2);
    EXPECT_NEAR(blob.top, expected, expected * 0.5 + 4);
  }
  EXPECT_EQ(holesFound, 13);
  // Every hole of the picture was counted at a pad.
  int atPads = 0;
  for (const PadShape& pad : report_fixture::CopperPads())
    atPads += BlobAround(picture, PixelOf(pad.at), int(pad.width * kDpi / 2000) + 2).top;
  EXPECT_EQ(CountPaint(picture, kTop), atPads);
  EXPECT_EQ(CountPaint(picture, kOther), 0);
}

// The net list's test points, read by column and drawn over the copper, lie
// on their pads; drawn with the sign of Y the films do not use, they would
// miss the board altogether.
TEST_F(GerbvReports, EveryIpcTestPointLiesOnItsPad) {
  std::vector<TestPoint> points = ReadIpc356(Golden("ipc-mac.txt"));
  ASSERT_EQ(points.size(), 10u);
  std::string copper = Write("copper.gbr", GerberOf(report_fixture::CopperPads()));
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "Y not negated" : "as written");
    std::string dots = Write("points.gbr", DotsGerber(points, mirrored));
    QImage picture = Render(dots, copper, mirrored ? kMirrorOriginY : kBoardOriginY);
    for (const TestPoint& p : points) {
      SCOPED_TRACE(p.net + " " + p.reference + "-" + p.pin);
      Pixel at = PixelOf(p.x, mirrored ? -p.y : p.y);
      const int x = int(std::lround(at.x)), y = int(std::lround(at.y));
      EXPECT_EQ(PaintAt(picture, x, y), kTop) << "the point is drawn";
      // Copper all round the point: it lies on a pad.
      int copperAround = 0;
      for (auto [dx, dy] : {std::pair{4, 0}, {-4, 0}, {0, 4}, {0, -4}})
        copperAround += PaintAt(picture, x + dx, y + dy) == kCopper;
      if (mirrored)
        EXPECT_EQ(copperAround, 0);
      else
        EXPECT_EQ(copperAround, 4);
    }
  }
  // What the reader saw of a few records.
  EXPECT_EQ(points[0].net, "GND");
  EXPECT_EQ(points[0].reference, "U1");
  EXPECT_EQ(points[0].pin, "4");
  EXPECT_TRUE(points[0].drilled);
  EXPECT_NEAR(points[0].hole, 0.035, 1e-9);
  EXPECT_EQ(points[0].access, 0);
  EXPECT_EQ(points[5].access, 1);
  EXPECT_EQ(points[8].access, -1);
  EXPECT_EQ(points[3].reference, "VIA");
  EXPECT_NEAR(points[3].x, -0.5, 1e-9);
  EXPECT_NEAR(points[3].y, -0.5, 1e-9);
}

}  // namespace
