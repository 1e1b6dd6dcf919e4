// The films as pictures. gerbv, an independent Gerber reader, draws the file
// the job wrote for a layer; the board editor's own drawing code draws the
// same layer at the same scale (one pixel a mil); the two must agree within
// the pen's width. And the polarity passes give the film a person expects
// whatever the order of the objects and layers, and an RS-274-D file with
// the apertures of its listing reads like the RS-274X file.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/TextStyle.h"
#include "photoplot/job/ApertureCompiler.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using editing_test::Canvas;
using photoplot_test::BoardWindow;
using photoplot_test::Box;
using photoplot_test::Element;
using photoplot_test::InkFarFrom;
using photoplot_test::IsInk;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

constexpr uint16_t kPicturePlaneObject = 0x8000 >> kObjectPlaneBit;
constexpr int kPenWidth = 10;  // the default aperture D10 paints what has no aperture

class GerberPicture : public PhotoplotTest {
 protected:
  void TearDown() override {
    ExpectGerbvReadsEveryFile();
    PhotoplotTest::TearDown();
  }
  void SetUp() override {
    PhotoplotTest::SetUp();
    UseRs274XFilms();
    gDesignDefaults->photoNoPositiveThermals = 0;
    design_ = NewDesign();
    FSMakeFSSpec(scratch_.Path(), "FILM.QBD", &design_->fileSpec);
    std::memset(design_->fabTools, 0, sizeof design_->fabTools);
  }

  // Runs the job with the tool's layers and gives the path of its file.
  std::string Photoplot(std::initializer_list<int> layers, const std::string& name) {
    std::memset(design_->fabTools, 0, sizeof design_->fabTools);
    BitSet(design_->fabTools[0].bits, 0);
    for (int layer : layers) BitSet(design_->fabTools[0].bits, layer);
    presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
    presenter_.ExpectDialog(kPlotOriginDialogId).Hit(kPlotOriginOk);
    presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
    std::string path = scratch_.File(name);
    files_.SaveFile(path);
    DoGeneratePhotoplotCommand(kDesignWindowKind);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files_.Clean()) << files_.Report();
    return path;
  }

  photoplot_test::GerbvPicture Film(const std::string& path, BoardWindow w) {
    photoplot_test::GerbvPicture p = Gerbv(path, w);
    EXPECT_EQ(p.exitCode, 0) << path;
    EXPECT_EQ(p.errors, "") << path;
    return p;
  }

  DesignRecord* design_ = nullptr;
  std::vector<LinkRecord*> traces_;
};

// Every pad kind flashed and painted, holes, a target and traces straight,
// wide, diagonal and with corners, on one layer.
TEST_F(GerberPicture, TheFilmAgreesWithTheDrawingOfTheLayer) {
  SetAperture(11, 60, 60, kStyleRound, kFlashCode);
  SetAperture(12, 50, 50, kStyleSquare, kFlashCode);
  SetAperture(13, 40, 100, kStyleOvalH, kFlashCode);
  SetAperture(14, 40, 80, kStyleOvalV, kFlashCode);
  SetAperture(15, 30, 90, kStyleRectH, kFlashCode);
  SetAperture(16, 30, 70, kStyleRectV, kFlashCode);
  SetAperture(17, 12, 12, kStyleRound, kDrawCode);
  const DesignElement elements[] = {
      // Flashed (their apertures have no hole: neither have the pads).
      Element(1, Pt(200, 200), 60, 0, 60),
      Element(4, Pt(200, 400), 50, 0, 50),
      Element(2, Pt(200, 600), 40, 0, 100),
      Element(3, Pt(200, 800), 40, 0, 80),
      Element(5, Pt(200, 1000), 30, 0, 90),
      Element(6, Pt(200, 1200), 30, 0, 70),
      // Painted with the pen, down to their holes.
      Element(1, Pt(450, 200), 70, 30, 70),
      Element(4, Pt(450, 400), 60, 30, 60),
      Element(2, Pt(450, 600), 50, 0, 120),
      Element(3, Pt(450, 800), 30, 0, 90),
      Element(5, Pt(450, 1000), 40, 0, 100),
      Element(6, Pt(450, 1200), 40, 0, 80),
      Element(12, Pt(700, 200), 0, 40),
      Element(18, Pt(700, 450), 60),
  };
  for (const DesignElement& e : elements) AddObject(design_, {e});
  traces_.push_back(AddTrace(design_, Pt(650, 650), Pt(650, 1250), 12, 2));
  traces_.push_back(AddTrace(design_, Pt(750, 650), Pt(750, 1250), 30, 2));
  traces_.push_back(AddTrace(design_, Pt(850, 650), Pt(1150, 950), 25, 2));
  traces_.push_back(
      AddTrace(design_, Pt(850, 200), Pt(1150, 500), 12, 2, {TrackCorner{Pt(1150, 200), TrackEnd{16, 2, 0}}}));
  const BoardWindow window{0, 0, 1400, 1300};
  photoplot_test::GerbvPicture film = Film(Photoplot({2}, "film.gbr"), window);
  ASSERT_FALSE(film.image.isNull());
  ASSERT_EQ(film.image.width(), 1400);

  // The board editor's drawing of the same layer, solid black, 1:1.
  ClearPlotMarks();           // the job's marks are the editor's selection bits
  Canvas canvas(1400, 1300);  // white to begin with
  for (const DesignElement& e : elements) DrawBoardElement(0, &e, 0, 0, 0, 0, nullptr);
  for (LinkRecord* link : traces_) DrawLink(link, false, false, true, true, false, 2);
  QImage drawn = canvas.Copy().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      drawn.setPixel(x, y, (drawn.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFFF : 0xFF000000);

  std::vector<std::string> filmOnly = InkFarFrom(film.image, drawn, kPenWidth);
  std::vector<std::string> drawnOnly = InkFarFrom(drawn, film.image, kPenWidth);
  EXPECT_TRUE(filmOnly.empty()) << "film ink far from the drawing at " << filmOnly.front();
  EXPECT_TRUE(drawnOnly.empty()) << "drawn ink far from the film at " << drawnOnly.front();
  // Both show every item: ink about each element's place.
  auto inkNear = [](const QImage& image, Point p) {
    for (int dy = -40; dy <= 40; ++dy)
      for (int dx = -40; dx <= 40; ++dx)
        if (IsInk(image, p.h + dx, p.v + dy)) return true;
    return false;
  };
  for (const DesignElement& e : elements) {
    EXPECT_TRUE(inkNear(drawn, e.point)) << e.kind;
    EXPECT_TRUE(inkNear(film.image, e.point)) << e.kind;
  }
  if (const char* keep = std::getenv("QUORL_KEEP_PICTURES")) {
    film.image.save(QString(keep) + "/film.png");
    drawn.save(QString(keep) + "/drawn.png");
  }
}

// An element with its own bounds.
DesignElement Bounded(DesignElement e, Rect bounds) {
  e.bounds = bounds;
  return e;
}

// Every other kind of the board - lines, rectangles, ovals, arcs, triangles,
// thermals and ring thermals, drill markers, vias of a pad and of a thermal,
// a text in the stroke font - written with the aperture table compiled from
// the design: gerbv's picture agrees with the editor's drawing within the
// pen's width. The pad groups, which the editor does not draw, are checked
// by their pads' places.
TEST_F(GerberPicture, EveryKindAgreesWithTheDrawingWithTheCompiledTable) {
  const DesignElement drawn[] = {
      Element(7, Pt(100, 100), 12, 300, 0),
      Element(7, Pt(150, 450), 20, 200, 100),
      Element(44, Pt(100, 800), 16, 0, 150),
      Element(8, Pt(300, 100), 10, 200, 120),
      Element(27, Pt(300, 400), 10, 150, 100),
      Bounded(Element(17, Pt(300, 650), 10, 200, 120), Box(650, 300, 850, 420)),
      Bounded(Element(28, Pt(300, 950), 10, 150, 100), Box(950, 300, 1100, 400)),
      Bounded(Element(33, Pt(600, 200), 10, 0, 0, 0, 90), Box(100, 500, 300, 700)),
      Bounded(Element(34, Pt(600, 500), 10, 0, 0, 90, 180), Box(400, 500, 600, 700)),
      Bounded(Element(33, Pt(600, 800), 12, 0, 0, 300, 120), Box(700, 520, 900, 680)),
      Element(37, Pt(550, 1000), 10, 0, 100),
      Element(38, Pt(650, 1150), 10, 100, 0),
      // Holes no wider than the pen's tolerance: flashes carry none.
      Bounded(Element(40, Pt(850, 150), 60, 16, 60, 10), Box(120, 820, 180, 880)),
      Bounded(Element(41, Pt(850, 300), 40, 16, 80, 8), Box(280, 810, 320, 890)),
      Bounded(Element(42, Pt(850, 450), 60, 16, 60, 10), Box(420, 820, 480, 880)),
      Bounded(Element(43, Pt(850, 600), 80, 16, 50, 10), Box(560, 825, 640, 875)),
      // Ring thermals as their macros draw them: rings a fifth of the size wide.
      Bounded(Element(45, Pt(850, 750), 80, 40, 80, 16), Box(710, 810, 790, 890)),
      Bounded(Element(47, Pt(850, 900), 80, 40, 80, 16), Box(860, 810, 940, 890)),
  };
  std::vector<DesignElement> elements(std::begin(drawn), std::end(drawn));
  // Kind 0 is a cross with its drill letter, lettered larger on the film
  // than on the screen: it stands apart, below the others.
  elements.push_back(Element(55, Pt(1450, 1100), 0, 40, 0, 40, 0));
  for (int16_t kind = 1; kind <= 21; ++kind)
    elements.push_back(Element(55, Pt(1050 + 120 * (kind / 11), 100 + 100 * (kind % 11)), 0, 40, 0, 40, kind));
  for (const DesignElement& e : elements) AddObject(design_, {e});
  // The pad groups.
  const DesignElement groups[] = {
      Element(13, Pt(1350, 100), 10, 0, 0, 5),
      Element(14, Pt(1300, 400), 10, 0, 0, 4),
      Element(15, Pt(1400, 800), 10, 0, 0, 4),
  };
  for (const DesignElement& e : groups) AddObject(design_, {e});
  SetViaPad(design_, 1, 2, Element(1, Pt(0, 0), 50, 16, 50));
  SetViaPad(design_, 2, 2, Bounded(Element(40, Pt(0, 0), 70, 16, 70, 12), Box(-35, -35, 35, 35)));
  TieRecord* via = AddVia(design_, Pt(1000, 1300), 1);
  TieRecord* thermalVia = AddVia(design_, Pt(1200, 1300), 2);
  TextStyle* style = DefaultTextStyle();
  TextRecord* text = NewTextRecord(&design_->textListHead, &design_->textListTail);
  Str255 string;
  StringToPStr("R12", string);
  InternTextString(string, text, design_->labelPool);
  text->style = style;
  text->stored.layer = 2;
  const int16_t keptSize = style->size;
  style->size = 60;
  text->stored.bounds = Box(1050, 120, 1050 + 3 * 40, 180);

  // The program's default: pads of thermals flashed, spokes drawn, each with
  // its own aperture; spokes along the axes.
  gDesignDefaults->photoNoPositiveThermals = 1;
  design_->diagonalSpokes = 0;
  CompileApertureList(true);
  EXPECT_GT(ApertureAt(gApertureTable, 11).firstSize, 0);
  const BoardWindow window{0, 0, 1500, 1550};
  photoplot_test::GerbvPicture film = Film(Photoplot({2}, "kinds.gbr"), window);
  ASSERT_FALSE(film.image.isNull());

  ClearPlotMarks();
  Canvas canvas(1500, 1550);
  const uint8_t spokes = design_->diagonalSpokes;
  for (const DesignElement& e : elements) DrawBoardElement(spokes, &e, 0, 0, 0, 0, nullptr);
  for (TieRecord* tie : {via, thermalVia}) {
    DesignElement pad = design_->viaStacks[tie->viaStack][1];
    OffsetRect(&pad.bounds, tie->point.h, tie->point.v);
    pad.point = tie->point;
    DrawBoardElement(spokes, &pad, 0, 0, 0, 0, nullptr);
  }
  DrawStrokeText(design_->labelPool, text, 0, false);
  style->size = keptSize;
  QImage picture = canvas.Copy().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, (picture.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFFF : 0xFF000000);
  // The pad groups' pads, which only the film shows, and the lettered cross.
  QImage filmWithoutGroups = film.image.copy();
  QImage drawnWithoutCross = picture.copy();
  for (int y = 1240; y < filmWithoutGroups.height(); ++y)
    for (int x = 0; x < filmWithoutGroups.width(); ++x) {
      filmWithoutGroups.setPixel(x, y, 0xFFFFFFFF);
      drawnWithoutCross.setPixel(x, y, 0xFFFFFFFF);
    }
  if (const char* keep = std::getenv("QUORL_KEEP_PICTURES")) {
    film.image.save(QString(keep) + "/kinds-film.png");
    picture.save(QString(keep) + "/kinds-drawn.png");
  }
  // Some plotted drill symbols (9, 14, 18) have a centre dot that the
  // screen's leave out.
  for (int16_t kind = 1; kind <= 21; ++kind)
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx)
        filmWithoutGroups.setPixel(100 + 100 * (kind % 11) + dx, 1050 + 120 * (kind / 11) + dy, 0xFFFFFFFF);
  std::vector<std::string> filmOnly = InkFarFrom(filmWithoutGroups, picture, kPenWidth);
  std::vector<std::string> drawnOnly = InkFarFrom(drawnWithoutCross, film.image, kPenWidth);
  EXPECT_TRUE(filmOnly.empty()) << "film ink far from the drawing at " << filmOnly.front();
  EXPECT_TRUE(drawnOnly.empty()) << "drawn ink far from the film at " << drawnOnly.front();
  // Staggered rows of five: three pads, then two offset by 112; four pads on a
  // circle of radius 50.
  for (Point p :
       {Pt(1350, 100), Pt(1459, 100), Pt(1405, 212), Pt(1514, 212), Pt(1300, 400), Pt(1300, 509), Pt(1300, 618),
        Pt(1412, 455), Pt(1412, 564), Pt(1400, 850), Pt(1450, 800), Pt(1400, 750), Pt(1350, 800)})
    EXPECT_TRUE(IsInk(film.image, p.h, p.v)) << p.v << ", " << p.h;
  // The cross of kind 0 and its letter to the right of it.
  EXPECT_TRUE(IsInk(film.image, 1100, 1450));
  EXPECT_EQ(photoplot_test::InkBounds(film.image.copy(1110, 1380, 60, 60)).left < 60, true);
}

// A plane with clearances: its own clear elements and the pads of other
// objects on its layer. The film is the same whatever the order of the
// objects, and pads of another layer of the tool are never cut by the plane's
// clearances.
TEST_F(GerberPicture, PlanesComeOutTheSameWhateverTheOrderOfTheObjects) {
  SetAperture(11, 600, 600, kStyleSquare, kFlashCode);
  SetAperture(12, 80, 80, kStyleRound, kFlashCode);
  SetAperture(13, 30, 30, kStyleRound, kFlashCode);
  DesignElement plane = Element(4, Pt(500, 500), 600, 0, 600, 0, 0, 4);
  DesignElement clearance = Element(1, Pt(400, 400), 80, 0, 80, 0, 0, 4);
  clearance.flags[1] = 0x01;                                               // clear element of the plane object
  DesignElement antipad = Element(1, Pt(600, 600), 80, 0, 80, 0, 0, 4);    // an ordinary pad
  DesignElement padAbove = Element(1, Pt(400, 400), 30, 0, 30, 0, 0, 11);  // on layer 11

  std::vector<QImage> films;
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
  for (const auto& order : orders) {
    DisposeDesign(design_);
    design_ = NewDesign();
    FSMakeFSSpec(scratch_.Path(), "FILM.QBD", &design_->fileSpec);
    for (int which : order) {
      if (which == 0) AddObject(design_, {clearance, plane}, 0, kPicturePlaneObject);
      if (which == 1) AddObject(design_, {antipad});
      if (which == 2) AddObject(design_, {padAbove});
    }
    std::string path = Photoplot({4, 11}, "plane" + std::to_string(films.size()) + ".gbr");
    photoplot_test::GerbvPicture film = Film(path, BoardWindow{0, 0, 1000, 1000});
    ASSERT_FALSE(film.image.isNull());
    films.push_back(film.image);
  }
  for (size_t i = 1; i < films.size(); ++i) EXPECT_TRUE(films[i] == films[0]) << "order " << i;
  const QImage& f = films[0];
  EXPECT_TRUE(IsInk(f, 300, 700));   // the plane
  EXPECT_FALSE(IsInk(f, 630, 600));  // the ordinary pad clears the plane
  EXPECT_FALSE(IsInk(f, 430, 400));  // the clearance
  EXPECT_TRUE(IsInk(f, 400, 400));   // the pad of layer 11 inside the clearance
  EXPECT_FALSE(IsInk(f, 900, 900));  // outside the plane
}

// The apertures an RS-274-D file uses come from its listing in the aperture
// log: with them in front, gerbv reads it, and it gives the RS-274X film.
TEST_F(GerberPicture, AnRS274DFileWithTheApertureListingReadsLikeTheRS274XFile) {
  gDesignDefaults->photoSequentialDCodes = 0;
  SetAperture(11, 60, 60, kStyleRound, kFlashCode);
  SetAperture(12, 40, 100, kStyleOvalH, kFlashCode);
  SetAperture(30, 30, 70, kStyleRectV, kFlashCode);  // D70
  SetAperture(31, 12, 12, kStyleRound, kDrawCode);   // D71
  for (const DesignElement& e : {Element(1, Pt(200, 200), 60, 0, 60), Element(2, Pt(200, 400), 40, 0, 100),
                                 Element(6, Pt(400, 200), 30, 0, 70), Element(4, Pt(400, 400), 44, 20, 44)})
    AddObject(design_, {e});
  AddTrace(design_, Pt(600, 100), Pt(600, 500), 12, 2);
  const BoardWindow window{0, 0, 700, 700};
  QImage x = Film(Photoplot({2}, "x.gbr"), window).image;

  gDesignDefaults->photoRS274XHeader = 0;
  std::string d = testing_platform::ReadWholeFile(Photoplot({2}, "d.gbr"));
  EXPECT_EQ(d.find('%'), std::string::npos);
  // The header a reader makes of the last listing in the log.
  std::string header =
      photoplot_test::HeaderFromListing(testing_platform::ReadWholeFile(scratch_.File("AprtLOG_FILM")));
  EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 2 + 5);  // five apertures
  testing_platform::WriteWholeFile(scratch_.File("d_with_listing.gbr"), header + d);
  QImage fromD = Film(scratch_.File("d_with_listing.gbr"), window).image;
  ASSERT_FALSE(fromD.isNull());
  EXPECT_TRUE(InkFarFrom(fromD, x, 0).empty());
  EXPECT_TRUE(InkFarFrom(x, fromD, 0).empty());
}

}  // namespace
