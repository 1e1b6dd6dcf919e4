// One-bit readback, CopyBits, ScrollRect, offscreen ports and bitmap resources.
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/Testing.h"
#include "tests/platform/draw/DrawTestSupport.h"

using draw_test::Canvas;
using draw_test::CountNonWhite;
using draw_test::Dump;
using draw_test::PixelAt;
using draw_test::R;
using draw_test::Rows;

namespace {

// Paints into the current port with its fore colour. A rectangle's right and bottom edges are
// exclusive, so h to h + 1 and v to v + 1 cover exactly one pixel. The tests rely on the Canvas
// made last being the current port, so a source must be painted before the destination's Canvas is
// made.
void Dot(int16_t h, int16_t v) {
  Rect r = R(h, v, h + 1, v + 1);
  PaintRect(&r);
}

// Sizes the buffer as row bytes times height and expects the call to report that same count, so a
// short readback fails here and not in the caller's comparison.
std::vector<uint8_t> ReadBits(GrafPtr port) {
  std::vector<uint8_t> bytes(size_t(GetBitmapRowBytes(port)) * size_t(port->portRect.bottom - port->portRect.top));
  EXPECT_EQ(GetBitmapBits(port, int32_t(bytes.size()), bytes.data()), int32_t(bytes.size()));
  return bytes;
}

// Paints the string's pixels ('#' black, '.' white, 'r', 'g', 'b', 'w' grey
// and so on as listed) along row v.
void PaintRow(int16_t v, const char* pixels) {
  for (int16_t x = 0; pixels[x]; ++x) {
    PackedColor c = kPackedWhite;
    switch (pixels[x]) {
      case '#':
        c = kPackedBlack;
        break;
      case 'r':
        c = kPackedRed;
        break;
      case 'g':
        c = kPackedGreen;
        break;
      case 'b':
        c = kPackedBlue;
        break;
      case 'd':
        c = 0x00202020;
        break;
      case 'l':
        c = 0x00E0E0E0;
        break;
      case 'y':
        c = kPackedYellow;
        break;
      case 'x':
        c = 0x00123456;
        break;
      // A '.' has no case and keeps the white set above. It is painted, not skipped, so a row also
      // covers what was there before.
      default:
        break;
    }
    ForeColorPacked(c);
    Dot(x, v);
  }
  // CopyBits colours its result by the fore colour, and Dot paints with it, so a colour left over
  // from the last pixel would change what the test does next.
  ForeColorPacked(kPackedBlack);
}

TEST(BitmapBits, RowsReadMostSignificantBitFirst) {
  Canvas c(20, 3, 1);
  EXPECT_EQ(GetBitmapRowBytes(c.port()), 4);
  // Each row takes 4 bytes. Pixel (9, 1) is byte 4 + 1 = 5 with mask 0x80 >> 1 = 0x40, which
  // leaves 0xBF; pixel (19, 2) is byte 8 + 2 = 10 with mask 0x80 >> 3 = 0x10, which leaves 0xEF.
  Dot(0, 0);
  Dot(9, 1);
  Dot(19, 2);
  // A drawn pixel is a 0 bit; bits past the width read 1.
  std::vector<uint8_t> expected = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF};
  EXPECT_EQ(ReadBits(c.port()), expected);
  // Later drawing shows in the next readback, erasing too.
  Dot(1, 0);
  expected[0] = 0x3F;
  EXPECT_EQ(ReadBits(c.port()), expected);
  EraseRect(&c.port()->portRect);
  EXPECT_EQ(ReadBits(c.port()), std::vector<uint8_t>(12, 0xFF));
  // A short buffer takes the first bytes only.
  Dot(0, 0);
  // The fifth byte is a guard: a call given room for 4 bytes must leave its 0x55 alone. Counts of
  // zero or less copy nothing and return 0.
  uint8_t few[5] = {0, 0, 0, 0, 0x55};
  EXPECT_EQ(GetBitmapBits(c.port(), 4, few), 4);
  EXPECT_EQ(few[0], 0x7F);
  EXPECT_EQ(few[4], 0x55);
  EXPECT_EQ(GetBitmapBits(c.port(), 0, few), 0);
  EXPECT_EQ(GetBitmapBits(c.port(), -5, few), 0);
}

TEST(BitmapBits, TextShowsInTheReadback) {
  // Text is drawn through the port's painter; the rows read back must agree
  // with the image, also after a first readback and for slanted glyphs.
  Canvas c(64, 24, 1);
  // The result is dropped on purpose. Reading once before the text is drawn makes the later
  // comparison fail if the port hands out rows kept from this first call.
  ReadBits(c.port());
  TextFont(28);
  TextSize(16);
  TextFace(italic);
  MoveTo(2, 17);
  // The first byte is the Pascal string's length, 5. The literal is split after it because 'f' is
  // a hex digit and would otherwise be taken into the \x escape.
  DrawString(
      reinterpret_cast<const unsigned char*>("\x05"
                                             "fjWq/"));
  std::vector<uint8_t> bits = ReadBits(c.port());
  const QImage* image = PortImage(c.port());
  int drawn = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 64; ++x) {
      bool black = (image->pixel(x, y) & 0xFFFFFF) == 0;
      // 64 pixels make 8 bytes a row, leftmost pixel in the high bit. Pixel x = 10 is in byte 1
      // under mask 0x80 >> 2 = 0x20, and a clear bit means drawn.
      bool zero = !(bits[size_t(y) * 8 + size_t(x / 8)] & (0x80 >> (x % 8)));
      ASSERT_EQ(black, zero) << x << "," << y;
      drawn += black;
    }
  // Without this a port that drew no text would pass, since a blank image and blank rows agree
  // everywhere.
  EXPECT_GT(drawn, 30);
  EraseRect(&c.port()->portRect);
  EXPECT_EQ(ReadBits(c.port()), std::vector<uint8_t>(size_t(8) * 24, 0xFF));
}

TEST(BitmapBits, RowBytesAreWholeWords) {
  struct Case {
    int16_t width;
    // Widths round up to 16-bit words: 17 pixels need 2 words, or 4 bytes, and 1000 pixels need 63
    // words, or 126 bytes.
    int32_t rowBytes;
  } cases[] = {{1, 2}, {16, 2}, {17, 4}, {1024, 128}, {1000, 126}};
  for (const Case& k : cases) {
    Canvas c(k.width, 1, 1);
    EXPECT_EQ(GetBitmapRowBytes(c.port()), k.rowBytes) << k.width;
  }
  // A 32-bit port has no one-bit rows: its row size is 0 and the readback copies nothing.
  Canvas colour(8, 8, 32);
  uint8_t buffer[16];
  EXPECT_EQ(GetBitmapRowBytes(colour.port()), 0);
  EXPECT_EQ(GetBitmapBits(colour.port(), 16, buffer), 0);
}

TEST(BitmapBits, HitImageReadsTheDrawnPixelAroundAPoint) {
  // The hit-image use: a 16 x 16 one-bit port whose origin puts a board point
  // at pixel (8, 8).
  Canvas c(16, 16, 1);
  SetOrigin(1000 - 8, 2000 - 8);
  EraseRect(&c.port()->portRect);
  MoveTo(1000, 2000);
  // A line that ends where it starts still paints the one pixel under the pen.
  LineTo(1000, 2000);
  std::vector<uint8_t> bits = ReadBits(c.port());
  for (int row = 0; row < 16; ++row) {
    // The first byte of a row is the high half of the word. Column 8 is the top bit of the second
    // byte, so the drawn pixel clears 0x0080 and 0xFFFF becomes 0xFF7F.
    uint16_t word = uint16_t(bits[size_t(row) * 2] << 8 | bits[size_t(row) * 2 + 1]);
    EXPECT_EQ(word, row == 8 ? 0xFF7F : 0xFFFF) << row;  // column 8 is 0x0080 of the word
  }
}

TEST(CopyBits, CopiesPixelsUnchangedWithDefaultColours) {
  Canvas src(4, 2);
  PaintRow(0, "rgbx");
  PaintRow(1, "#.dl");
  Canvas dst(6, 3);
  // The destination is shifted by one pixel each way, so source (3, 0) lands on (4, 1) and source
  // (2, 1) on (3, 2). Row 0, column 0 and column 5 lie outside it and must stay white.
  Rect from = R(0, 0, 4, 2), to = R(1, 1, 5, 3);
  CopyBits(src.port(), dst.port(), &from, &to, srcCopy, nullptr);
  EXPECT_EQ(PixelAt(dst.port(), 1, 1), 0xFF0000u);
  EXPECT_EQ(PixelAt(dst.port(), 4, 1), 0x123456u);
  EXPECT_EQ(PixelAt(dst.port(), 3, 2), 0x202020u);
  EXPECT_EQ(PixelAt(dst.port(), 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(dst.port(), 5, 2), 0xFFFFFFu);
}

TEST(CopyBits, ModesOnABlackAndWhiteSource) {
  // Source "##..": black, black, white, white. Destination green, with fore
  // red and back blue.
  struct Case {
    int16_t mode;
    // The expected colours for a black and a white source pixel. Each notSrc mode has the two
    // values of its plain form swapped. For srcXor the black result is the green destination
    // combined with both port colours: 0x00FF00 ^ 0xFF0000 ^ 0x0000FF = 0xFFFFFF.
    uint32_t black, white;
  } cases[] = {
      {srcCopy, 0xFF0000, 0x0000FF},
      {srcOr, 0xFF0000, 0x00FF00},
      {srcXor, 0xFFFFFF, 0x00FF00},
      {srcBic, 0x0000FF, 0x00FF00},
      {notSrcCopy, 0x0000FF, 0xFF0000},
      {notSrcOr, 0x00FF00, 0xFF0000},
      {notSrcXor, 0x00FF00, 0xFFFFFF},
      {notSrcBic, 0x00FF00, 0x0000FF},
      // Pattern modes act as their source forms.
      {patOr, 0xFF0000, 0x00FF00},
  };
  for (const Case& k : cases) {
    Canvas src(4, 1);
    PaintRow(0, "##..");
    Canvas dst(4, 1);
    PaintRow(0, "gggg");
    // Set only after PaintRow, which ends by putting the fore colour back to black. These belong
    // to the destination, the current port, and colour the copy.
    ForeColorPacked(kPackedRed);
    BackColorPacked(kPackedBlue);
    Rect r = R(0, 0, 4, 1);
    CopyBits(src.port(), dst.port(), &r, &r, k.mode, nullptr);
    EXPECT_EQ(PixelAt(dst.port(), 0, 0), k.black) << "mode " << k.mode;
    EXPECT_EQ(PixelAt(dst.port(), 3, 0), k.white) << "mode " << k.mode;
  }
}

TEST(CopyBits, BackColourTintsWhite) {
  // A highlighted palette cell: white shows in the back colour, black stays.
  Canvas src(2, 1);
  PaintRow(0, "#.");
  Canvas dst(2, 1);
  // The top byte, 0x09, is no part of the colour expected below, 0x808080.
  BackColorPacked(0x09808080);
  Rect r = R(0, 0, 2, 1);
  CopyBits(src.port(), dst.port(), &r, &r, srcCopy, nullptr);
  EXPECT_EQ(PixelAt(dst.port(), 0, 0), 0x000000u);
  EXPECT_EQ(PixelAt(dst.port(), 1, 0), 0x808080u);
}

TEST(CopyBits, XorTwiceRestores) {
  Canvas src(5, 1);
  PaintRow(0, "#rx.d");
  Canvas dst(5, 1);
  PaintRow(0, "gbl#y");
  // A deep copy is needed, because the port's own image changes with the copies that follow.
  QImage before = PortImage(dst.port())->copy();
  Rect r = R(0, 0, 5, 1);
  CopyBits(src.port(), dst.port(), &r, &r, srcXor, nullptr);
  // Shows that the first copy changed something; two copies that did nothing would restore the
  // image as well.
  EXPECT_NE(*PortImage(dst.port()), before);
  CopyBits(src.port(), dst.port(), &r, &r, srcXor, nullptr);
  EXPECT_EQ(*PortImage(dst.port()), before);
}

TEST(CopyBits, ScalesToTheDestinationRectangle) {
  Canvas src(2, 2);
  PaintRow(0, "#.");
  PaintRow(1, ".#");
  Canvas big(4, 4);
  Rect from = R(0, 0, 2, 2), to = R(0, 0, 4, 4);
  CopyBits(src.port(), big.port(), &from, &to, srcCopy, nullptr);
  EXPECT_EQ(Dump(big.port()), Rows({"##..", "##..", "..##", "..##"}));
  Canvas wide(6, 2);
  // Both source rows are squeezed into one while each column is tripled. The centre of the single
  // row, 0.5, scales by 2 to 1.0, which falls in source row 1.
  Rect stretched = R(0, 0, 6, 1);
  CopyBits(src.port(), wide.port(), &from, &stretched, srcCopy, nullptr);
  // One destination row takes the source row nearest its centre (row 1).
  EXPECT_EQ(Dump(wide.port()), Rows({"...###", "......"}));
  // Shrinking takes the nearest source pixel.
  Canvas small(2, 2);
  Rect all = R(0, 0, 4, 4), half = R(0, 0, 2, 2);
  CopyBits(big.port(), small.port(), &all, &half, srcCopy, nullptr);
  EXPECT_EQ(Dump(small.port()), Rows({"#.", ".#"}));
}

TEST(CopyBits, MaskAndClipLimitTheDestination) {
  Canvas src(4, 4);
  PaintRect(&src.port()->portRect);
  Canvas dst(4, 4);
  RgnHandle mask = NewRgn();
  SetRectRgn(mask, 0, 0, 2, 4);
  Rect clip = R(0, 1, 4, 4);
  // The clip belongs to the destination, the current port. The mask allows columns 0 and 1 and the
  // clip rows 1 to 3, so only their overlap is painted.
  ClipRect(&clip);
  Rect r = R(0, 0, 4, 4);
  CopyBits(src.port(), dst.port(), &r, &r, srcCopy, mask);
  EXPECT_EQ(Dump(dst.port()), Rows({"....", "##..", "##..", "##.."}));
  DisposeRgn(mask);
}

TEST(CopyBits, OverlappingCopyWithinOnePort) {
  Canvas c(6, 1);
  PaintRow(0, ".##...");
  // Source and destination share columns 1 to 4. A plain left-to-right copy would read pixels it
  // had already overwritten and spread the first '.' over the whole row.
  Rect from = R(0, 0, 5, 1), to = R(1, 0, 6, 1);
  CopyBits(c.port(), c.port(), &from, &to, srcCopy, nullptr);
  EXPECT_EQ(Dump(c.port()), "..##..\n");
}

TEST(CopyBits, ColourIntoOneBitThresholds) {
  Canvas src(6, 1);
  // Dark grey and red turn black while light grey and yellow turn white, so the result goes by
  // brightness and not by whether a pixel differs from white.
  PaintRow(0, "#.dlry");
  Canvas dst(6, 1, 1);
  Rect r = R(0, 0, 6, 1);
  CopyBits(src.port(), dst.port(), &r, &r, srcCopy, nullptr);
  EXPECT_EQ(Dump(dst.port()), "#.#.#.\n");
}

TEST(CopyBits, LocalCoordinatesAndSourceEdges) {
  // A source whose local coordinates start at (10, 20).
  Canvas src(3, 1, 32, 10, 20);
  Rect dotRect = R(10, 20, 11, 21);
  PaintRect(&dotRect);
  Canvas dst(4, 1);
  // The source rectangle reaches one pixel past the source's surface on each
  // side: those destination pixels are left alone.
  PaintRow(0, "gggg");
  // Source columns 9 to 12 go to destination columns 0 to 3. Column 9 lies left of the surface, so
  // pixel 0 stays green; column 10 is the black dot, and 11 and 12 are white.
  Rect from = R(9, 20, 13, 21), to = R(0, 0, 4, 1);
  CopyBits(src.port(), dst.port(), &from, &to, srcCopy, nullptr);
  EXPECT_EQ(PixelAt(dst.port(), 0, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(dst.port(), 1, 0), 0x000000u);
  EXPECT_EQ(PixelAt(dst.port(), 2, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(dst.port(), 3, 0), 0xFFFFFFu);
}

TEST(ScrollRect, ShiftsPixelsAndErasesWhatIsUncovered) {
  Canvas c(6, 3);
  PaintRow(0, "##.#..");
  PaintRow(1, "#.....");
  RgnHandle update = NewRgn();
  Rect r = R(0, 0, 6, 2);
  // Moves the pixels two to the right within the rectangle. What passes its right edge is lost,
  // and the uncovered strip, columns 0 and 1, is erased and returned as the update region.
  ScrollRect(&r, 2, 0, update);
  EXPECT_EQ(Dump(c.port()), Rows({"..##.#", "..#...", "......"}));
  RgnHandle expected = NewRgn();
  SetRectRgn(expected, 0, 0, 2, 2);
  EXPECT_TRUE(EqualRgn(update, expected));
  // A negative vertical distance moves up, so row 1 replaces row 0. The region must equal the new
  // strip alone: the earlier one is replaced, not added to.
  ScrollRect(&r, 0, -1, update);
  EXPECT_EQ(Dump(c.port()), Rows({"..#...", "......", "......"}));
  SetRectRgn(expected, 0, 1, 6, 2);
  EXPECT_TRUE(EqualRgn(update, expected));
  DisposeRgn(update);
  DisposeRgn(expected);
}

TEST(OffscreenPorts, RefusesBadRequests) {
  // A junk value that is not null, so the check below proves that a refused call clears the
  // pointer. It is never dereferenced.
  GrafPtr port = reinterpret_cast<GrafPtr>(1);
  // The huge rectangle is 65535 pixels on each side, more than an int16_t holds. It is well
  // formed, so the refusal is for lack of memory and not for a bad parameter.
  Rect empty = R(0, 0, 0, 10), ok = R(0, 0, 8, 8), huge = R(-32768, -32768, 32767, 32767);
  EXPECT_EQ(NewOffscreenPort(&port, 32, &empty), kErrInvalidParameter);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(NewOffscreenPort(&port, 0, &ok), kErrInvalidParameter);
  EXPECT_EQ(NewOffscreenPort(&port, 33, &ok), kErrInvalidParameter);
  EXPECT_EQ(NewOffscreenPort(&port, 32, nullptr), kErrInvalidParameter);
  EXPECT_EQ(NewOffscreenPort(&port, 1, &huge), kErrNoMemory);
  EXPECT_EQ(port, nullptr);
  {
    // The failure lasts only for this block; the creation after it must succeed.
    testing_platform::FailingAllocation fail(0);
    EXPECT_EQ(NewOffscreenPort(&port, 1, &ok), kErrNoMemory);
    EXPECT_EQ(port, nullptr);
  }
  // A depth of 8 is accepted but gives a 32-bit port.
  ASSERT_EQ(NewOffscreenPort(&port, 8, &ok), noErr);
  EXPECT_EQ(port->portDepth, 32);
  EXPECT_EQ(port->portKind, kPortOffscreen);
  EXPECT_EQ(CountNonWhite(port), 0) << "a new port is white";
  // Made current so that the disposal has to clear the current port too, which would otherwise
  // point at a port that is gone.
  SetPort(port);
  DisposeOffscreenPort(port);
  EXPECT_EQ(GetPort(), nullptr);
}

TEST(OffscreenPorts, BitmapResources) {
  GrafPtr port = nullptr;
  ASSERT_EQ(NewOffscreenPortFromBitmap(&port, 9000), noErr);
  EXPECT_EQ(port->portDepth, 1);
  Rect expected = R(0, 0, 10, 3);
  EXPECT_TRUE(EqualRect(&port->portRect, &expected));
  EXPECT_EQ(Dump(port), Rows({"#.........", ".#......##", "##########"}));
  // Ten pixels take 2 bytes a row. Row 0 has only its first pixel black, giving 0x7F, and the
  // second byte is 0xFF because the six bits past the width read 1.
  std::vector<uint8_t> bits = ReadBits(port);
  EXPECT_EQ(bits[0], 0x7F);
  EXPECT_EQ(bits[1], 0xFF);
  DisposeOffscreenPort(port);

  ASSERT_EQ(NewOffscreenPortFromBitmap(&port, 9001), noErr);
  EXPECT_EQ(port->portDepth, 32);
  EXPECT_EQ(PixelAt(port, 0, 0), 0xFF0000u);
  EXPECT_EQ(PixelAt(port, 1, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(port, 2, 0), 0x0000FFu);
  EXPECT_EQ(PixelAt(port, 1, 1), 0x000000u);
  EXPECT_EQ(PixelAt(port, 2, 1), 0x804020u);
  DisposeOffscreenPort(port);

  // The pointer still holds the port disposed of above, so the null expected next shows that a
  // resource that is not found clears it as well.
  EXPECT_EQ(NewOffscreenPortFromBitmap(&port, 9999), kErrFileNotFound);
  EXPECT_EQ(port, nullptr);
  QImage image;
  // Starts as true so that the false expected below can only come from the call.
  bool oneBit = true;
  EXPECT_TRUE(LoadBitmapResourceImage(9001, &image, &oneBit));
  EXPECT_FALSE(oneBit);
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
}

}  // namespace
