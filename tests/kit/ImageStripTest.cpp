/*
 * Builds image strips from a small descriptor and checks their cells, hit testing, picture sharing
 * and drawing. BuildImageStrip turns the descriptor list into a strip whose cells are found by id
 * or by point, and drawing is judged by reading pixels back from an offscreen port. Strips with
 * the same picture share one counted record, so a test that kept its strip would change the use
 * counts a later one sees.
 */
#include <gtest/gtest.h>

#include "kit/BitStrings.h"
#include "kit/ImageStrip.h"

namespace {

// A 40 x 20 palette picture: the left cell black, the right one white with a
// black 4 x 4 dot at (28, 8).
constexpr int16_t kPalette = 9010;

// The numbers after the id are top, left, bottom, right. The image item takes no cell index, so id
// 9 is cell 2. No count is passed along, so StripEnd has to close the list.
const StripDescriptor kTwoCells[] = {
    StripCellItem(7, 0, 0, 20, 20),
    StripImage(0, 0, kPalette),
    StripCellItem(8, 0, 20, 20, 40),
    StripCellItem(9, 30, 0, 40, 10),  // a cell outside the picture
    StripEnd(),
};

struct Port {
  GrafPtr port = nullptr;
  explicit Port(int16_t w = 60, int16_t h = 60) {
    Rect r{0, 0, h, w};
    NewOffscreenPort(&port, 32, &r);
  }
  ~Port() { DisposeOffscreenPort(port); }
  // GetPixel reads the current port, so this makes its own port current and leaves it so.
  bool Black(int16_t h, int16_t v) {
    SetPort(port);
    return GetPixel(h, v);
  }
};

}  // namespace

TEST(ImageStrip, BuildsCellsAndBoundsFromTheDescriptor) {
  Port port;
  ImageStrip* strip = BuildImageStrip(port.port, kTwoCells, true);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->cellCount, 3);
  EXPECT_NE(StripPicture(strip), nullptr);
  EXPECT_EQ(strip->imageRect.right, 40);
  EXPECT_EQ(strip->imageRect.bottom, 20);
  EXPECT_EQ(strip->bounds.top, 0);
  EXPECT_EQ(strip->bounds.bottom, 40) << "the union takes in the cell below the picture";
  EXPECT_EQ(strip->bounds.right, 40);
  Rect r;
  GetStripEntryRect(strip, 8, &r);
  EXPECT_EQ(r.left, 20);
  // r still holds cell 8 with right 40, so the 0 shows that an unknown id overwrites it.
  GetStripEntryRect(strip, 99, &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(FindStripEntry(strip, 9), 2);
  EXPECT_EQ(FindStripEntry(strip, 99), -1);
  DisposeImageStrip(strip);
}

TEST(ImageStrip, HitTestsIncludeTopLeftAndExcludeBottomRight) {
  Port port;
  ImageStrip* strip = BuildImageStrip(port.port, kTwoCells, true);
  struct Case {
    int16_t h, v;
    int32_t id;
  } cases[] = {{0, 0, 7}, {19, 19, 7}, {20, 0, 8}, {5, 20, -1}, {39, 19, 8}, {40, 5, -1}, {0, 30, 9}};
  // Cases list h before v while Point takes v first. An h of 20 already belongs to cell 8, and (5,
  // 20) falls between cell 7, ending at 20, and cell 9, starting at 30.
  for (const auto& c : cases) EXPECT_EQ(FindStripEntryAt(strip, Point{c.v, c.h}), c.id) << c.h << "," << c.v;
  strip->shown = 0;
  EXPECT_EQ(FindStripEntryAt(strip, Point{5, 5}), -1);
  DisposeImageStrip(strip);
}

TEST(ImageStrip, StripsShareOnePictureUntilTheLastLetsGo) {
  Port port;
  ImageStrip* a = BuildImageStrip(port.port, kTwoCells, true);
  ImageStrip* b = BuildImageStrip(port.port, kTwoCells, true);
  EXPECT_EQ(StripPicture(a), StripPicture(b));
  EXPECT_EQ(StripPictureUseCount(a), 2);
  DisposeImageStrip(a);
  EXPECT_EQ(StripPictureUseCount(b), 1);
  DisposeImageStrip(b);
  ImageStrip* c = BuildImageStrip(port.port, kTwoCells, true);
  EXPECT_EQ(StripPictureUseCount(c), 1) << "a new record after the picture was freed";
  DisposeImageStrip(c);
}

TEST(ImageStrip, EmptyFirstCellGivesNoCells) {
  // Top and bottom are both 5, so the first cell is empty; the cell after it has an area but is
  // not counted either.
  const StripDescriptor list[] = {StripCellItem(1, 5, 5, 5, 10), StripCellItem(2, 0, 0, 5, 5), StripEnd()};
  ImageStrip* strip = BuildImageStrip(nullptr, list, true);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->cellCount, 0);
  DisposeImageStrip(strip);
}

TEST(ImageStrip, DrawsThePictureAndHighlightsOrInvertsCells) {
  Port port;
  ImageStrip* strip = BuildImageStrip(port.port, kTwoCells, true);
  Rect clip{100, 100, 120, 120};
  DrawImageStrip(strip, &clip);
  EXPECT_FALSE(port.Black(5, 5)) << "a clip outside the picture draws nothing";
  DrawImageStrip(strip, nullptr);
  EXPECT_TRUE(port.Black(5, 5));
  EXPECT_TRUE(port.Black(29, 9));
  EXPECT_FALSE(port.Black(25, 5));
  // Without the cell style a highlight inverts the cell.
  DrawStripEntry(strip, 8, true);
  // (25, 5) is white in the picture and (29, 9) lies in the black dot, so inversion swaps the two.
  EXPECT_TRUE(port.Black(25, 5));
  EXPECT_FALSE(port.Black(29, 9));
  DrawStripEntry(strip, 8, true);
  EXPECT_FALSE(port.Black(25, 5)) << "inverting twice restores";
  // With it the cell is copied from the picture, tinted grey when highlighted.
  BitSet(&strip->style, kStripDrawsCells);
  DrawStripEntry(strip, 8, true);
  RGBColor c;
  SetPort(port.port);
  GetCPixel(25, 5, &c);
  EXPECT_GT(c.red, 0x4000);
  EXPECT_LT(c.red, 0xC000) << "grey back colour";
  DrawStripEntry(strip, 8, false);
  GetCPixel(25, 5, &c);
  EXPECT_EQ(c.red, 0xFFFF);
  EXPECT_TRUE(port.Black(29, 9));
  strip->shown = 0;
  SetPort(port.port);
  // The earlier draws left cell 7 black; without the erase the check could not tell whether the
  // hidden strip drew.
  EraseRect(&port.port->portRect);
  DrawImageStrip(strip, nullptr);
  EXPECT_FALSE(port.Black(5, 5));
  DisposeImageStrip(strip);
}
