// How the kit fits a Linux desktop: high-resolution screens show the panes at
// a whole-number scale (each model pixel a block of whole device pixels, the
// one-bit images sharp), windows keep their minimum size, every program has
// icons of its own, and button texts get mnemonics that do not clash.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <cstdlib>
#include <string>

#include "platform/core/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "platform/qt/Icons.h"
#include "platform/qt/MainWindowView.h"
#include "platform/qt/QtApplication.h"
#include "platform/ui/Mnemonics.h"
#include "tests/platform/ui/KitTestSupport.h"

namespace {

// ---- Whole-number scales --------------------------------------------------------

class ScaleFactorEnvironment {
 public:
  // Whether the variable was set is kept apart from its text, because an unset variable and an
  // empty one are different states. The text is copied into a string since the pointer from getenv
  // may no longer hold after a later setenv.
  ScaleFactorEnvironment() {
    const char* v = std::getenv("QT_SCALE_FACTOR");
    had_ = v != nullptr;
    if (v) old_ = v;
  }
  // Puts the environment back when the test leaves its scope, also after a failed ASSERT, so the
  // last factor tried does not reach the tests that follow.
  ~ScaleFactorEnvironment() {
    if (had_)
      ::setenv("QT_SCALE_FACTOR", old_.c_str(), 1);
    else
      ::unsetenv("QT_SCALE_FACTOR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// PrepareDisplayScaling rewrites the variable in place, so each case sets it, calls the function
// and reads it back. Halves round up (1.5 gives 2), 1.25 goes down to 1, 0.5 comes out as 1 and
// not 0, and text that is no number stays as it was.
TEST(DisplayScaling, ScreensAndFractionalFactorsRoundToWholeNumbers) {
  ScaleFactorEnvironment keep;
  struct Case {
    const char* given;
    const char* used;
  } cases[] = {{"1.5", "2"}, {"1.25", "1"}, {"2", "2"}, {"2.6", "3"}, {"0.5", "1"}, {"3", "3"}, {"junk", "junk"}};
  for (const Case& c : cases) {
    ::setenv("QT_SCALE_FACTOR", c.given, 1);
    PrepareDisplayScaling();
    EXPECT_STREQ(std::getenv("QT_SCALE_FACTOR"), c.used) << c.given;
  }
  EXPECT_EQ(QGuiApplication::highDpiScaleFactorRoundingPolicy(), Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

class DesktopFit : public KitTest {};

// One-pixel checks: the sharpest thing a pane can show.
uint8_t CheckerProc(WindowRef window, const WindowMessage* m) {
  // The default procedure runs before the squares are painted, so its own drawing cannot cover
  // them.
  if (m->kind != kUpdateMessage) return 0;
  DefaultWindowProc(window, m);
  // Odd rows start one pixel further right: row 0 paints columns 0, 2, 4 and row 1 paints 1, 3, 5,
  // which gives a checkerboard of 40 by 40 pixels.
  for (int16_t y = 0; y < 40; ++y)
    for (int16_t x = int16_t(y % 2); x < 40; x = int16_t(x + 2)) {
      // A Rect is given as top, left, bottom, right, so y comes before x.
      Rect pixel{y, x, int16_t(y + 1), int16_t(x + 1)};
      PaintRect(&pixel);
    }
  return 1;
}

TEST_F(DesktopFit, AtTwoDevicePixelsEachPanePixelIsATwoByTwoBlock) {
  // Top 100, left 100, bottom 160, right 180: 80 wide and 60 high. The view below gets that size,
  // and the image twice as many device pixels each way.
  Rect bounds{100, 100, 160, 180};
  WindowRef w = NewDocumentWindow(&bounds, "Checks", true, 9100, 0, CheckerProc, nullptr);
  ASSERT_NE(w, nullptr);
  UpdateWindows();
  FlushWindowDrawing();
  const QImage* pane = GetWindowPaneImage(w, kMainPane);
  ASSERT_TRUE(pane && !pane->isNull());
  WindowView view(nullptr, w, nullptr);
  view.resize(80, 60);
  QImage shown(160, 120, QImage::Format_RGB32);
  shown.setDevicePixelRatio(2);
  // Red is in neither colour of the checks, so a device pixel the view failed to paint shows up as
  // a mismatch.
  shown.fill(Qt::red);
  view.render(&shown);
  int checked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const QRgb model = pane->pixel(x, y);
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          // Pane pixel (3, 5) must fill device pixels 6 and 7 across and 10 and 11 down, with no
          // blending at the edges.
          ASSERT_EQ(shown.pixel(2 * x + dx, 2 * y + dy), model)
              << "pane pixel " << x << "," << y << " device pixel +" << dx << ",+" << dy;
          ++checked;
        }
    }
  EXPECT_EQ(checked, 40 * 40 * 4);
  DisposeWindow(w);
}

// ---- Minimum sizes -------------------------------------------------------------------

TEST_F(DesktopFit, AWindowNeverBecomesSmallerThanItsMinimum) {
  // The window starts 200 wide and 100 high, below the coming minimum both ways.
  Rect bounds{50, 60, 150, 260};
  WindowRef w = NewDocumentWindow(&bounds, "Small", true, 9100, 55, RecordingProc, nullptr);
  ASSERT_NE(w, nullptr);
  SetWindowMinimumSize(w, 300, 180);  // grows at once, keeping the top-left
  Rect b;
  GetWindowBounds(w, &b);
  EXPECT_EQ(b.left, 60);
  EXPECT_EQ(b.top, 50);
  EXPECT_EQ(b.right - b.left, 300);
  EXPECT_EQ(b.bottom - b.top, 180);
  // This asks for 40 by 50, so both sides are held at the minimum.
  Rect smaller{50, 60, 100, 100};
  SetWindowBounds(w, &smaller);
  GetWindowBounds(w, &b);
  EXPECT_EQ(b.right - b.left, 300);
  EXPECT_EQ(b.bottom - b.top, 180);
  // Width and height are limited separately: 400 is allowed and stays, while 90 is raised to 180.
  SizeWindow(w, 400, 90, true);
  GetWindowBounds(w, &b);
  EXPECT_EQ(b.right - b.left, 400);
  EXPECT_EQ(b.bottom - b.top, 180);
  WindowView view(nullptr, w, nullptr);
  view.SyncFromModel();
  EXPECT_EQ(view.minimumSize(), QSize(300, 180));  // a person cannot size it below
  DisposeWindow(w);
}

// ---- Icons ---------------------------------------------------------------------------------

int OpaquePixels(const QIcon& icon, int size) {
  // Counts pixels with an alpha above 200, so faint, smoothed edges do not count as drawn.
  QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 200;
  return opaque;
}

TEST(ProgramIcons, EveryProgramAndDocumentHasAnIconOfItsOwn) {
  const std::string previous = ResourceProgram();
  std::vector<QImage> seen;
  for (const char* program : {"boardeditor", "photoplotter", "circuiteditor", "symbolutility", "packager"}) {
    SCOPED_TRACE(program);
    SetResourceProgram(program);
    QIcon icon = KitApplicationIcon(1128);
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
      EXPECT_EQ(icon.pixmap(size, size).size(), QSize(size, size));
      EXPECT_GT(OpaquePixels(icon, size), size * size / 3) << size;
    }
    QImage image = icon.pixmap(48, 48).toImage();
    // Each new image is compared with those before it, so every pair of programs is compared once.
    for (const QImage& other : seen) EXPECT_NE(image, other) << "two programs look alike";
    seen.push_back(image);
  }
  SetResourceProgram("boardeditor");
  EXPECT_GT(OpaquePixels(KitIcon(1129), 32), 100);  // a design window
  EXPECT_GT(OpaquePixels(KitIcon(1130), 32), 100);  // a footprint editor window
  EXPECT_TRUE(KitIcon(4242).isNull());
  EXPECT_TRUE(IconFromSvg("not an svg").isNull());
  SetResourceProgram(previous);
}

// ---- Mnemonics --------------------------------------------------------------------------------

TEST(Mnemonics, EachButtonGetsALetterNoOtherHas) {
  // A mnemonic already in a title is reserved first: "&Show" holds S, so "Save" before it gets a
  // and "Set" gets e. Case does not matter, a doubled ampersand is plain text, and the accented
  // first letter of the last title is passed over for its t.
  struct Case {
    std::vector<std::string> titles;
    std::vector<std::string> shown;
  } cases[] = {
      {{"OK", "Cancel"}, {"&OK", "&Cancel"}},
      {{"Yes", "No", "Cancel"}, {"&Yes", "&No", "&Cancel"}},
      {{"Bal. To Log", "OK"}, {"&Bal. To Log", "&OK"}},
      // Word starts first, then any letter; a title's own mnemonic is kept.
      {{"Confirm", "Cancel"}, {"&Confirm", "C&ancel"}},
      {{"Names Only", "Entire Library", "Cancel"}, {"&Names Only", "&Entire Library", "&Cancel"}},
      {{"Save", "&Show", "Set"}, {"S&ave", "&Show", "S&et"}},
      {{"Black && White", "Blue"}, {"&Black && White", "B&lue"}},
      {{"OK", "ok", "Ok"}, {"&OK", "o&k", "Ok"}},  // nothing left: no mnemonic
      {{"<<", ">>", ""}, {"<<", ">>", ""}},
      {{"Zoom \xE9t\xE9", "\xC9t\xE9"}, {"&Zoom \xE9t\xE9", "\xC9&t\xE9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AssignMnemonics(c.titles), c.shown) << c.titles[0];
}

}  // namespace
