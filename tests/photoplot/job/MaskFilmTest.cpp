// The masks as films: a solder mask and a plane mask built from the pads of
// a small board, photoplotted by the Gerber writer and drawn by gerbv at one
// pixel a mil. Every pad has its opening (solder mask) or its clearance in
// the plane (plane mask) of the size the clearance gives.
#include <gtest/gtest.h>

#include <cmath>

#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/tooling/Masks.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "photoplot/job/ApertureCompiler.h"
#include "platform/core/BitArrays.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::BoardWindow;
using photoplot_test::Element;
using photoplot_test::IsInk;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

struct Pad {
  Point at;
  int16_t kind;  // 1 round, 4 square; 60 mils across
};
const Pad kPads[] = {{Pt(300, 300), 1}, {Pt(300, 700), 1}, {Pt(700, 300), 4}, {Pt(700, 700), 1}};
constexpr int kHalf = 30;

class MaskFilm : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    gOutputHooks.solderMaskOptions = nullptr;  // the stored options, unasked
    UseRs274XFilms();
    design_ = NewDesign();
    FSMakeFSSpec(scratch_.Path(), "MASKS.QBD", &design_->fileSpec);
    for (const Pad& p : kPads) AddObject(design_, {Element(p.kind, p.at, 60, 0, 60)});
    // The outline template the plane needs: flag 6, over the board.
    Handle outline =
        AddObject(design_, {Element(7, Pt(100, 100), 10, 800, 0, 0, 0, 30)}, 0, uint16_t(0x8000 >> 6 | 0x8000 >> 2));
    HandleAs<DesignObject>(outline)->bounds = Rect{100, 100, 900, 900};
    for (Handle h = design_->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
      BitArraySet(design_->objectNumberPool, HandleAs<DesignObject>(h)->number - 1);
  }
  void TearDown() override {
    ExpectGerbvReadsEveryFile();
    gOutputHooks.solderMaskOptions = OutputHooks{}.solderMaskOptions;
    PhotoplotTest::TearDown();
  }
  // The film of one layer, drawn by gerbv over the board.
  QImage Film(int layer, const std::string& name) {
    CompileApertureList(true);
    std::memset(design_->fabTools, 0, sizeof design_->fabTools);
    BitSet(design_->fabTools[0].bits, 0);
    BitSet(design_->fabTools[0].bits, layer);
    presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
    presenter_.ExpectDialog(kPlotOriginDialogId).Hit(kPlotOriginOk);
    presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
    const std::string path = scratch_.File(name);
    files_.SaveFile(path);
    DoGeneratePhotoplotCommand(kDesignWindowKind);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    photoplot_test::GerbvPicture p = Gerbv(path, BoardWindow{0, 0, 1000, 1000});
    EXPECT_EQ(p.exitCode, 0) << p.errors;
    return p.image;
  }
  // Ink at distance r from the pad's centre, towards the four sides and the
  // four corners (corners only for square pads, scaled to the square).
  static std::vector<bool> InkAround(const QImage& film, const Pad& pad, int r) {
    std::vector<bool> ink;
    for (int a = 0; a < 360; a += 45) {
      const double rad = a * M_PI / 180;
      const double scale = pad.kind == kSquarePadKind && a % 90 != 0 ? std::sqrt(2.0) : 1.0;
      const int x = pad.at.h + int(std::lround(r * scale * std::cos(rad)));
      const int y = pad.at.v + int(std::lround(r * scale * std::sin(rad)));
      ink.push_back(IsInk(film, x, y));
    }
    return ink;
  }
  DesignRecord* design_ = nullptr;
};

const std::vector<bool> kAll(8, true), kNone(8, false);

TEST_F(MaskFilm, SolderMaskOpensEveryPadByTheClearance) {
  constexpr int kClearance = 10;
  design_->solderMaskOptions[kMaskAllVias] = 0;
  MakeSolderMask(kDesignWindowKind, 2, 29, kClearance);
  const QImage film = Film(29, "solder.gbr");
  ASSERT_FALSE(film.isNull());
  for (const Pad& pad : kPads) {
    SCOPED_TRACE(std::to_string(pad.at.v) + "," + std::to_string(pad.at.h));
    EXPECT_TRUE(IsInk(film, pad.at.h, pad.at.v));
    EXPECT_EQ(InkAround(film, pad, kHalf + kClearance - 4), kAll) << "the opening reaches";
    EXPECT_EQ(InkAround(film, pad, kHalf + kClearance + 4), kNone) << "and ends";
  }
}

TEST_F(MaskFilm, PlaneMaskClearsEveryPadByTheClearanceInADarkPlane) {
  constexpr int kClearance = 12;
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, kMaskViasQuestion).Hit(1);
  MakePlaneMask(kDesignWindowKind, 2, 28, kClearance);
  const QImage film = Film(28, "plane.gbr");
  ASSERT_FALSE(film.isNull());
  EXPECT_TRUE(IsInk(film, 150, 150)) << "the plane";
  EXPECT_TRUE(IsInk(film, 500, 500)) << "the plane";
  EXPECT_FALSE(IsInk(film, 50, 50)) << "outside the outline";
  for (const Pad& pad : kPads) {
    SCOPED_TRACE(std::to_string(pad.at.v) + "," + std::to_string(pad.at.h));
    EXPECT_FALSE(IsInk(film, pad.at.h, pad.at.v));
    EXPECT_EQ(InkAround(film, pad, kHalf + kClearance - 4), kNone) << "the clearance reaches";
    EXPECT_EQ(InkAround(film, pad, kHalf + kClearance + 4), kAll) << "and the plane goes on";
  }
  if (const char* keep = std::getenv("QUORL_KEEP_PICTURES")) film.save(QString(keep) + "/plane.png");
}

}  // namespace
