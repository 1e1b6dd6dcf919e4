// Transfer modes, patterns, colours and one-bit ports.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/core/Strings.h"
#include "tests/platform/draw/DrawTestSupport.h"

using draw_test::Canvas;
using draw_test::CountNonWhite;
using draw_test::Dump;
using draw_test::PixelAt;
using draw_test::R;

namespace {

// Draws small figures on a fresh white canvas, reads the pixels back and compares them with
// expected values or with an earlier copy of the image. The drawing calls name no port: they act
// on the canvas just made and on the pen, pattern and colours set so far. That state lasts from
// call to call, so a test paints its background before it changes the mode, and loops over modes
// make a new canvas for each case to start from the defaults. Tone reduces a pixel to one
// character, with '?' for whatever is neither black nor white, so that a stray colour fails the
// comparison.
char Tone(uint32_t c) { return c == 0 ? '#' : c == 0xFFFFFF ? '.' : '?'; }

TEST(TransferModes, PatternModesOnBlackAndWhite) {
  // Left half black, right half white; the gray pattern's row 0 has 1 bits at
  // even columns. Samples: (8, 0) 1 bit on white, (0, 0) 1 bit on black,
  // (9, 0) 0 bit on white, (1, 0) 0 bit on black.
  struct Case {
    int16_t mode;
    // One character per sample, in the order above. For patBic, 1 bits clear to white and 0 bits
    // leave the pixel: white, white, white and the untouched black give "...#".
    const char* expected;
  } cases[] = {
      {patCopy, "##.."},
      {patOr, "##.#"},
      {patXor, "#..#"},
      {patBic, "...#"},
      {notPatCopy, "..##"},
      {notPatOr, ".###"},
      {notPatXor, ".##."},
      {notPatBic, ".#.."},
      // Source modes act as their pattern forms for the pen.
      {srcCopy, "##.."},
      {srcXor, "#..#"},
      {notSrcBic, ".#.."},
      // Unknown modes copy.
      {99, "##.."},
      {-1, "##.."},
  };
  for (const Case& k : cases) {
    Canvas c(16, 2);
    Rect left = R(0, 0, 8, 2), all = R(0, 0, 16, 2);
    // Must come before PenMode and PenPat: it relies on the new port's solid black, copying pen to
    // make the left half black.
    PaintRect(&left);
    PenMode(k.mode);
    PenPat(&qd.gray);
    PaintRect(&all);
    std::string got = {Tone(PixelAt(c.port(), 8, 0)), Tone(PixelAt(c.port(), 0, 0)), Tone(PixelAt(c.port(), 9, 0)),
                       Tone(PixelAt(c.port(), 1, 0))};
    EXPECT_EQ(got, k.expected) << "mode " << k.mode;
  }
}

TEST(TransferModes, ModesWithColours) {
  // Fore red, back blue, drawn with a solid pattern on green.
  struct Case {
    int16_t mode;
    // With a solid pattern every bit is 1, so the plain modes act everywhere; patXor gives
    // 0x00FF00 ^ (0xFF0000 ^ 0x0000FF) = 0xFFFFFF. The notPat modes see only 0 bits: notPatCopy
    // lays down the back colour, and the other three leave the green.
    uint32_t expected;
  } cases[] = {
      {patCopy, 0xFF0000},    {patOr, 0xFF0000},    {patXor, 0xFFFFFF},    {patBic, 0x0000FF},
      {notPatCopy, 0x0000FF}, {notPatOr, 0x00FF00}, {notPatXor, 0x00FF00}, {notPatBic, 0x00FF00},
  };
  for (const Case& k : cases) {
    Canvas c(4, 1);
    Rect all = R(0, 0, 4, 1);
    ForeColorPacked(kPackedGreen);
    PaintRect(&all);
    ForeColorPacked(kPackedRed);
    BackColorPacked(kPackedBlue);
    PenMode(k.mode);
    PaintRect(&all);
    EXPECT_EQ(PixelAt(c.port(), 2, 0), k.expected) << "mode " << k.mode;
  }
}

TEST(TransferModes, XorUsesForeXorBack) {
  Canvas c(2, 1);
  Rect all = R(0, 0, 2, 1);
  ForeColorPacked(0x00123456);
  PaintRect(&all);
  ForeColorPacked(0x00FF0000);
  BackColorPacked(0x000000FF);
  PenMode(patXor);
  PaintRect(&all);
  // The mask is 0xFF0000 ^ 0x0000FF = 0xFF00FF, which turns 0x123456 into 0xED34A9.
  EXPECT_EQ(PixelAt(c.port(), 0, 0), 0x123456u ^ 0xFF00FFu);
  // Equal fore and back colours leave the pixels alone.
  BackColorPacked(0x00FF0000);
  PaintRect(&all);
  EXPECT_EQ(PixelAt(c.port(), 0, 0), 0x123456u ^ 0xFF00FFu);
}

TEST(TransferModes, XorTwiceRestoresEveryPixel) {
  Pattern diagonal;
  GetStandardPattern(7, &diagonal);
  // Each function draws with whatever pen, pattern and colours are set, and is called twice per
  // style. It must therefore hit the same pixels each time and leave nothing behind that changes
  // the second call.
  std::vector<std::pair<const char*, std::function<void()>>> shapes = {
      {"rect",
       [] {
         Rect r = R(3, 4, 30, 25);
         PaintRect(&r);
       }},
      {"frame rect",
       [] {
         Rect r = R(3, 4, 30, 25);
         FrameRect(&r);
       }},
      {"oval",
       [] {
         Rect r = R(2, 1, 37, 30);
         PaintOval(&r);
       }},
      {"frame oval",
       [] {
         Rect r = R(2, 1, 37, 30);
         FrameOval(&r);
       }},
      {"round rect",
       [] {
         Rect r = R(0, 5, 33, 39);
         PaintRoundRect(&r, 12, 9);
       }},
      {"frame round rect",
       [] {
         Rect r = R(0, 5, 33, 39);
         FrameRoundRect(&r, 12, 9);
       }},
      {"arc",
       [] {
         Rect r = R(1, 1, 39, 35);
         PaintArc(&r, 30, 250);
       }},
      {"frame arc",
       [] {
         Rect r = R(1, 1, 39, 35);
         FrameArc(&r, -30, -200);
       }},
      {"line",
       [] {
         // LineTo leaves the pen at the line's end, so the start is set again on every call;
         // otherwise the second call would draw another line and restore nothing.
         MoveTo(2, 3);
         LineTo(35, 30);
       }},
      {"lines",
       [] {
         MoveTo(2, 3);
         LineTo(35, 30);
         LineTo(4, 36);
         LineTo(2, 3);
       }},
      {"poly",
       [] {
         // The polygon is recorded, drawn and killed within one call, so repeated calls neither
         // share nor leak a handle.
         PolyHandle p = OpenPoly();
         MoveTo(0, 0);
         LineTo(39, 5);
         LineTo(10, 39);
         LineTo(30, 20);
         LineTo(0, 0);
         ClosePoly();
         PaintPoly(p);
         FramePoly(p);
         KillPoly(p);
       }},
      {"region",
       [] {
         RgnHandle a = NewRgn(), b = NewRgn();
         SetRectRgn(a, 0, 0, 20, 20);
         SetRectRgn(b, 10, 10, 38, 30);
         // The destination is also a source. The result is both rectangles without their common
         // square from (10, 10) to (20, 20), a shape that is no plain rectangle.
         XorRgn(a, b, a);
         PaintRgn(a);
         FrameRgn(a);
         DisposeRgn(a);
         DisposeRgn(b);
       }},
      {"text",
       [] {
         MoveTo(1, 20);
         // A Pascal string: the length byte 5, then five characters. The hex escape stops before
         // W, which is no hex digit; a letter from A to F there would be taken into the number.
         DrawString(reinterpret_cast<const unsigned char*>("\x05WAVEy"));
       }},
  };
  struct Style {
    PackedColor fore, back;
    const Pattern* pat;
    int16_t pen;
  } styles[] = {
      {kPackedBlack, kPackedWhite, &qd.black, 1},
      {kPackedRed, kPackedBlue, &qd.gray, 3},
      {0x00123456, 0x00ABCDEF, &diagonal, 2},
  };
  for (const Style& st : styles) {
    for (auto& shape : shapes) {
      // The fixed seed gives every shape and style the same background, so a failure can be
      // repeated.
      Canvas c(40, 40);
      // A noisy background of many colours.
      std::mt19937 rng(7);
      for (int16_t y = 0; y < 40; ++y)
        for (int16_t x = 0; x < 40; ++x) {
          // The top byte is cleared because some values there name a preset colour, and the random
          // low 24 bits would then be ignored.
          ForeColorPacked(rng() & 0x00FFFFFF);
          Rect px = R(x, y, x + 1, y + 1);
          PaintRect(&px);
        }
      // A deep copy, so the drawing that follows cannot change it.
      QImage before = PortImage(c.port())->copy();
      ForeColorPacked(st.fore);
      BackColorPacked(st.back);
      PenPat(st.pat);
      PenSize(st.pen, st.pen);
      PenMode(patXor);
      // Text has a transfer mode of its own; PenMode alone would leave DrawString without xor.
      TextMode(srcXor);
      shape.second();
      // Guards the check after it: a shape that drew nothing would also leave the image equal to
      // the copy.
      EXPECT_NE(*PortImage(c.port()), before) << shape.first << " changed nothing";
      shape.second();
      EXPECT_EQ(*PortImage(c.port()), before) << shape.first << " not restored";
    }
  }
}

TEST(TransferModes, InvertComplementsThePixels) {
  Canvas c(3, 1);
  Rect all = R(0, 0, 3, 1), one = R(1, 0, 2, 1);
  ForeColorPacked(0x00123456);
  PaintRect(&one);
  InvertRect(&all);
  EXPECT_EQ(PixelAt(c.port(), 0, 0), 0x000000u);
  // Inverting ignores the colours set. The mask is 0xFFFFFF, so 0x123456 becomes 0xEDCBA9; fore
  // xor back, 0x123456 ^ 0xFFFFFF, would have turned this pixel white.
  EXPECT_EQ(PixelAt(c.port(), 1, 0), 0xEDCBA9u);
  InvertRect(&all);
  EXPECT_EQ(PixelAt(c.port(), 1, 0), 0x123456u);
  EXPECT_EQ(PixelAt(c.port(), 2, 0), 0xFFFFFFu);
}

TEST(TransferModes, PatternPhaseFollowsTheOrigin) {
  Pattern dot = {{0x80, 0, 0, 0, 0, 0, 0, 0}};
  // Collects the black pixels in surface coordinates, whatever the port's origin, row by row, so
  // expected lists are sorted by y and then x. The alpha byte is masked off before the comparison.
  auto blackPixels = [](GrafPtr port) {
    std::vector<std::pair<int, int>> out;
    const QImage* image = PortImage(port);
    for (int y = 0; y < image->height(); ++y)
      for (int x = 0; x < image->width(); ++x)
        if ((image->pixel(x, y) & 0xFFFFFF) == 0) out.push_back({x, y});
    return out;
  };
  Canvas c(16, 16);
  FillRect(&c.port()->portRect, &dot);
  EXPECT_EQ(blackPixels(c.port()), (std::vector<std::pair<int, int>>{{0, 0}, {8, 0}, {0, 8}, {8, 8}}));
  // Local (0, 0) mod 8 keeps the pattern's first bit: with the origin at
  // (3, 5) that is surface pixel (5, 3).
  SetOrigin(3, 5);
  EraseRect(&c.port()->portRect);
  FillRect(&c.port()->portRect, &dot);
  // Local x is surface x + 3 and local y is surface y + 5, so multiples of 8 fall on columns 5 and
  // 13 and rows 3 and 11.
  EXPECT_EQ(blackPixels(c.port()), (std::vector<std::pair<int, int>>{{5, 3}, {13, 3}, {5, 11}, {13, 11}}));
  // The pen pattern follows the same rule.
  EraseRect(&c.port()->portRect);
  PenPat(&dot);
  PaintRect(&c.port()->portRect);
  EXPECT_EQ(blackPixels(c.port()), (std::vector<std::pair<int, int>>{{5, 3}, {13, 3}, {5, 11}, {13, 11}}));
}

TEST(TransferModes, PatternBitsAreMostSignificantFirst) {
  Canvas c(8, 2);
  // 0xC1 is 11000001 in binary: the two high bits are the left pixels and the low bit is the
  // rightmost.
  Pattern p = {{0xC1, 0x00, 0xC1, 0x00, 0xC1, 0x00, 0xC1, 0x00}};
  FillRect(&c.port()->portRect, &p);
  EXPECT_EQ(Dump(c.port()), draw_test::Rows({"##.....#", "........"}));
}

TEST(TransferModes, EraseUsesTheBackPatternAndColours) {
  Canvas c(4, 2);
  ForeColorPacked(kPackedRed);
  BackColorPacked(kPackedBlue);
  BackPat(&qd.gray);
  EraseRect(&c.port()->portRect);
  // 1 bits take the fore colour and 0 bits the back colour, and gray's second row is shifted by
  // one column.
  EXPECT_EQ(Dump(c.port()), draw_test::Rows({"rbrb", "brbr"}));
  // qd.white is a pattern without 1 bits, not a colour, so the erase shows only the back colour,
  // here blue.
  BackPat(&qd.white);
  EraseRect(&c.port()->portRect);
  EXPECT_EQ(Dump(c.port()), draw_test::Rows({"bbbb", "bbbb"}));
}

TEST(TransferModes, StandardPatterns) {
  Pattern p;
  ASSERT_TRUE(GetStandardPattern(7, &p));
  // Each row moves the bits one column to the left and repeats after four rows, which makes
  // diagonal lines.
  const uint8_t diagonal[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
  EXPECT_TRUE(std::equal(p.pat, p.pat + 8, diagonal));
  ASSERT_TRUE(GetStandardPattern(0, &p));
  EXPECT_TRUE(std::equal(p.pat, p.pat + 8, qd.white.pat));
  ASSERT_TRUE(GetStandardPattern(1, &p));
  EXPECT_TRUE(std::equal(p.pat, p.pat + 8, qd.black.pat));
  ASSERT_TRUE(GetStandardPattern(2, &p));
  EXPECT_TRUE(std::equal(p.pat, p.pat + 8, qd.gray.pat));
  ASSERT_TRUE(GetStandardPattern(3, &p));
  EXPECT_TRUE(std::equal(p.pat, p.pat + 8, qd.ltGray.pat));
  ASSERT_TRUE(GetStandardPattern(4, &p));
  EXPECT_TRUE(std::equal(p.pat, p.pat + 8, qd.dkGray.pat));
  // An index out of range returns false but still fills in solid black. p held the dark gray
  // before this call, so the match proves that it was written.
  EXPECT_FALSE(GetStandardPattern(11, &p));
  EXPECT_TRUE(std::equal(p.pat, p.pat + 8, qd.black.pat));
  EXPECT_FALSE(GetStandardPattern(-1, &p));
  // The grays darken in order: count the 1 bits.
  auto bits = [](const Pattern& q) {
    int n = 0;
    for (uint8_t b : q.pat) n += __builtin_popcount(b);
    return n;
  };
  EXPECT_LT(bits(qd.ltGray), bits(qd.gray));
  EXPECT_LT(bits(qd.gray), bits(qd.dkGray));
}

TEST(TransferModes, PackedColours) {
  struct Case {
    PackedColor packed;
    uint32_t rgb;
  } cases[] = {
      {kPackedWhite, 0xFFFFFF},
      {kPackedBlack, 0x000000},
      {kPackedRed, 0xFF0000},
      {kPackedGreen, 0x00FF00},
      {kPackedBlue, 0x0000FF},
      {kPackedCyan, 0x00FFFF},
      {kPackedMagenta, 0xFF00FF},
      {kPackedYellow, 0xFFFF00},
      // A preset byte names its colour whatever the low bytes say.
      {0x01000000, 0xFF0000},
      {0x06123456, 0xFFFF00},
      // Other values are their low 24 bits.
      {0x00123456, 0x123456},
      {0x09808080, 0x808080},
      {0x0ABBBBBB, 0xBBBBBB},
  };
  for (const Case& k : cases) EXPECT_EQ(PackedColorToRGB(k.packed), k.rgb) << std::hex << k.packed;

  Canvas c(1, 1);
  ForeColorPacked(0x0ABBBBBB);
  // The getter returns the packed value as it was set, top byte included; only the painted pixel
  // is reduced to 24 bits.
  EXPECT_EQ(GetForeColorPacked(), 0x0ABBBBBBu);
  PaintRect(&c.port()->portRect);
  EXPECT_EQ(PixelAt(c.port(), 0, 0), 0xBBBBBBu);
  RGBColor orange = {0xFFFF, 0x8000, 0x0000}, got;
  RGBForeColor(&orange);
  EXPECT_EQ(GetForeColorPacked(), 0x00FF8000u);
  GetForeColor(&got);
  EXPECT_EQ(got.red, 0xFFFF);
  // The packed form keeps the high byte of each 16-bit channel, and reading back repeats that
  // byte: 0x8000 is kept as 0x80 and returns as 0x8080, so the round trip is not exact.
  EXPECT_EQ(got.green, 0x8080);
  EXPECT_EQ(got.blue, 0);
  RGBBackColor(&orange);
  EXPECT_EQ(GetBackColorPacked(), 0x00FF8000u);
}

TEST(TransferModes, OneBitPortsHoldBlackAndWhite) {
  Canvas c(4, 1, 1);
  Rect left = R(0, 0, 2, 1), all = R(0, 0, 4, 1);
  ForeColorPacked(kPackedYellow);  // any colour but white draws black
  PaintRect(&left);
  EXPECT_EQ(Dump(c.port()), "##..\n");
  ForeColorPacked(kPackedWhite);
  PaintRect(&left);
  EXPECT_EQ(Dump(c.port()), "....\n");
  // Xor of red on yellow still inverts: black xor white.
  ForeColorPacked(kPackedRed);
  // Fore and back colours are reduced by different rules. Yellow drew black as the fore colour but
  // counts as white as the back colour, so the xor mask is not empty.
  BackColorPacked(kPackedYellow);
  PenMode(patXor);
  PaintRect(&left);
  EXPECT_EQ(Dump(c.port()), "##..\n");
  // The left half goes from black back to white, while the untouched right half goes from white to
  // black.
  PaintRect(&all);
  EXPECT_EQ(Dump(c.port()), "..##\n");
  // Erasing: any back colour but black is white.
  EraseRect(&all);
  EXPECT_EQ(Dump(c.port()), "....\n");
  BackColorPacked(kPackedBlack);
  EraseRect(&left);
  EXPECT_EQ(Dump(c.port()), "##..\n");
}

}  // namespace
