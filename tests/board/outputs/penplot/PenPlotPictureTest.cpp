// The pen plot as a picture. hp2xx, an independent HP-GL reader, draws the
// file the plot wrote for a layer; the board editor's own drawing code draws
// the same layer at the same scale (one pixel a mil); the two agree within
// the pen's width once the drawing is turned as the plotter turns it: a
// normal plot is flipped left to right, "Mirror" gives the unflipped image,
// and the plotter's Y grows upwards where the board's v grows downwards.
#include <gtest/gtest.h>

#include "board/database/connectivity/NetDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "tests/board/outputs/penplot/PenPlotTestSupport.h"
#include "tests/support/PictureChecks.h"

namespace {

using editing_test::Box;
using editing_test::Canvas;
using penplot_test::Element;
using penplot_test::Hp2xxPicture;
using penplot_test::PenPlotTest;
using penplot_test::Pt;

constexpr int kPen = 28;  // the pen of data layers 2..32 (0.7 mm)

// Ink of a that lies farther than tolerance from all ink of b, both pictures
// aligned on their ink's top-left corners (square pads at two far corners of
// the layer make them the same); at most 10, as "(x, y)".
std::vector<std::string> InkFarFrom(const QImage& a, const QImage& b, int tolerance) {
  const Rect ra = picture_checks::InkBounds(a), rb = picture_checks::InkBounds(b);
  return picture_checks::InkFarFrom(a, b, tolerance, 10, rb.left - ra.left, rb.top - ra.top);
}

class PenPlotPicture : public PenPlotTest {
 protected:
  void SetUp() override {
    PenPlotTest::SetUp();
    design_ = NewDesign();
    EnableTool(design_, 1, {2});
    gPlotterSettings.outputRatio = 1;
  }

  // Plots tool 1 and has hp2xx draw its file at one pixel a mil, pen 2 as
  // wide as the plot's pen.
  Hp2xxPicture PlotPicture(const std::string& name) {
    const std::string path = scratch_.File(name);
    SavePlotAs(path);
    PlotComposites(design_->fabTools);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files_.Clean()) << files_.Report();
    Hp2xxPicture p = plot_checks::RunHp2xx({"-q", "-m", "png", "-t", "-d", "1000", "-p", "17"}, path, path + ".png");
    EXPECT_EQ(p.exitCode, 0) << p.errors;
    EXPECT_EQ(p.errors, "");
    return p;
  }

  // The editor's drawing of the elements and traces, black on white, one
  // pixel a mil.
  QImage Drawing(int width, int height) {
    Canvas canvas{int16_t(width), int16_t(height)};
    for (const DesignElement& e : elements_) DrawBoardElement(0, &e, 0, 0, 0, 0, nullptr);
    for (LinkRecord* link : traces_) DrawLink(link, false, false, true, true, false, 2);
    QImage drawn = canvas.Copy().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        drawn.setPixel(x, y, (drawn.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFFF : 0xFF000000);
    return drawn;
  }

  void ExpectAgreement(const QImage& plotted, const QImage& drawn, const char* what) {
    ASSERT_FALSE(plotted.isNull()) << what;
    const std::vector<std::string> plotOnly = InkFarFrom(plotted, drawn, kPen);
    const std::vector<std::string> drawnOnly = InkFarFrom(drawn, plotted, kPen);
    EXPECT_TRUE(plotOnly.empty()) << what << ": plotted ink far from the drawing at " << plotOnly.front();
    EXPECT_TRUE(drawnOnly.empty()) << what << ": drawn ink far from the plot at " << drawnOnly.front();
    if (const char* keep = std::getenv("QUORL_KEEP_PICTURES")) {
      plotted.save(QString(keep) + "/" + what + "-plot.png");
      drawn.save(QString(keep) + "/" + what + "-drawn.png");
    }
  }

  DesignRecord* design_ = nullptr;
  std::vector<DesignElement> elements_;
  std::vector<LinkRecord*> traces_;
};

// Pads of every shape with and without holes, lines, a hole, a target,
// curves, a triangle and traces on one layer.
TEST_F(PenPlotPicture, TheHpglPlotAgreesWithTheDrawingOfTheLayer) {
  elements_ = {
      Element(4, Pt(100, 100), 60, 0, 60),    Element(4, Pt(1200, 1150), 60, 0, 60),
      Element(1, Pt(200, 200), 70, 30, 70),   Element(4, Pt(200, 400), 60, 30, 60),
      Element(1, Pt(200, 600), 100, 0, 100),  Element(4, Pt(200, 800), 80, 0, 80),
      Element(2, Pt(450, 200), 60, 0, 120),   Element(3, Pt(450, 400), 50, 0, 100),
      Element(5, Pt(450, 600), 40, 0, 120),   Element(6, Pt(450, 800), 40, 0, 100),
      Element(12, Pt(700, 200), 0, 40),       Element(18, Pt(700, 450), 60),
      Element(7, Pt(700, 600), 30, 250, 0),   Element(7, Pt(800, 200), 40, 0, 200),
      Element(7, Pt(900, 400), 30, 200, 150),
  };
  // Curves and angles: a half ring, a thermal ring and a filled triangle, on
  // their bounds.
  DesignElement arc = Element(33, Pt(400, 1030), 14, 0, 0, 0, 180);
  arc.bounds = Box(1000, 370, 1060, 430);
  DesignElement ring = Element(45, Pt(600, 1030), 60, 0, 60, 12);
  ring.bounds = Box(990, 560, 1070, 640);
  DesignElement triangle = Element(38, Pt(800, 1000), 10, 40, 40);
  triangle.bounds = Box(1000, 800, 1040, 840);
  for (const DesignElement& e : {arc, ring, triangle}) elements_.push_back(e);
  for (const DesignElement& e : elements_) AddObject(design_, {e});
  traces_.push_back(AddTrace(design_, Pt(1000, 600), Pt(1000, 900), 12, 2));
  traces_.push_back(AddTrace(design_, Pt(1100, 200), Pt(1100, 900), 50, 2));

  const QImage drawn = Drawing(1250, 1300);
  // A normal plot: flipped left to right; Y upwards.
  ExpectAgreement(PlotPicture("normal.plt").image, drawn.mirrored(true, true), "normal");
  // "Mirror": not flipped left to right.
  SetPlotOptionBit(&design_->plotOptionBits, kPlotMirrorBit, true);
  ExpectAgreement(PlotPicture("mirror.plt").image, drawn.mirrored(false, true), "mirror");
}

}  // namespace
