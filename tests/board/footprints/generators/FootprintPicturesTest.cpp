// One footprint of each generator family drawn in a design window and
// compared with its golden picture (tests/fixtures/footprints): the pads of
// every kind, their places, the body outlines. The golden pictures were
// looked at once; QUORL_UPDATE_GOLDEN=1 writes them anew from what is drawn.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/testing/Testing.h"
#include "tests/board/support/FootprintFixture.h"

namespace {

using editing_test::Pt;
using footprint_test::FootprintTest;

struct Family {
  const char* picture;
  int16_t kind;
  Point at;      // (v, h)
  Point extent;  // of the drag-sized footprints
  int16_t shape;
};

const Family kFamilies[] = {
    {"dual-in-line", 9, Pt(600, 600), Pt(0, 0), 6},   {"d-connector", 14, Pt(800, 400), Pt(0, 0), 2},
    {"euro", 35, Pt(800, 300), Pt(0, 0), 1},          {"chip-carrier", 25, Pt(600, 600), Pt(0, 0), 0},
    {"to-package", 15, Pt(1000, 1000), Pt(0, 0), 0},  {"edge-connector", 30, Pt(500, 500), Pt(800, 600), 0},
    {"pad-array", 32, Pt(500, 500), Pt(500, 700), 4}, {"placeholder", 39, Pt(500, 1000), Pt(0, 0), 1},
};

class FootprintPictures : public FootprintTest {
 protected:
  // The part of the design window's picture that shows the board rectangle,
  // with a margin of 8 pixels.
  static QImage Around(DesignRecord* d, const Rect& board) {
    Rect visible;
    GetWindowVisibleRect(WindowOf(d), &visible);
    int16_t sh = 100, sv = 100;
    GetWindowScale(WindowOf(d), &sh, &sv);
    const QRect r(int((board.left - visible.left) * sh / 100) - 8, int((board.top - visible.top) * sv / 100) - 8,
                  int((board.right - board.left) * sh / 100) + 17, int((board.bottom - board.top) * sv / 100) + 17);
    const QImage& image = MainImage(d);
    EXPECT_TRUE(image.rect().contains(r)) << "the footprint is not all in the window";
    return image.copy(r).convertToFormat(QImage::Format_RGB32);
  }
};

TEST_F(FootprintPictures, OneOfEachFamilyLooksAsItsGoldenPicture) {
  const bool update = std::getenv("QUORL_UPDATE_GOLDEN") != nullptr;
  gHoleSize = 35;
  gChipCarrierStyle = 14;
  gToLeadCount = 8;
  gConnectorPins = 25;
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.picture);
    DesignRecord* d = NewDesignWindow(20);
    d->snapToGridFlag = 0;
    d->placeGridStep = 100;
    d->toolLineWidth = 10;
    DrawFields(d)->currentLayer = 2;
    ToolElementKind(d) = f.kind;
    ViewState(d)->paletteSubValue = f.shape;
    gCurrentDesign = d;
    Point start = f.at, end = f.extent;
    const bool dragSized = f.extent.h != 0 || f.extent.v != 0;
    ASSERT_TRUE(CreateByTool(&start, &end, kDesignWindowKind, false, false, dragSized, true));
    RedrawAll(d);
    const QImage picture = Around(d, HandleAs<DesignObject>(LastObject(d))->bounds);
    const std::string path = testing_platform::FixturePath(std::string("footprints/") + f.picture + ".png");
    if (update) {
      EXPECT_TRUE(picture.save(QString::fromStdString(path)));
    } else {
      QImage golden(QString::fromStdString(path));
      ASSERT_FALSE(golden.isNull()) << path;
      golden = golden.convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(golden.size(), picture.size());
      int differing = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
          differing += (picture.pixel(x, y) & 0xFFFFFF) != (golden.pixel(x, y) & 0xFFFFFF);
      // A few edge pixels may fall otherwise with another compiler's
      // arithmetic; a pad out of place differs by hundreds.
      EXPECT_LE(differing, 20);
    }
    CloseDesignWindow(WindowOf(d), true);
    Redraw();
  }
}

}  // namespace
