// The font table, text metrics and text drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/draw/Fonts.h"
#include "platform/testing/Testing.h"
#include "tests/platform/draw/DrawTestSupport.h"

using draw_test::Canvas;
using draw_test::CountNonWhite;
using draw_test::PixelAt;
using draw_test::R;

namespace {

// Checks font lookup, measuring and text drawing, mostly through relations: names and numbers map
// back to each other, widths add up, pixels stay within the box the metrics promise. The metrics
// tests pass font, size and face explicitly or set them on a Canvas's port; the drawing tests
// place the pen, draw, and read back pen and image. TextP returns one of eight static buffers in
// turn, so a pointer holds only until the eighth call after it. Its length is a single byte, so
// text must not exceed 255 characters.
const unsigned char* TextP(const char* s) {  // a length-prefixed string literal
  static unsigned char buf[8][256];
  static int next = 0;
  unsigned char* b = buf[next++ % 8];
  b[0] = uint8_t(std::strlen(s));
  std::memcpy(b + 1, s, b[0]);
  return b;
}

// Metrics and pixels below are those of the pinned Liberation fonts.
#define REQUIRE_PINNED_FONTS()                                          \
  do {                                                                  \
    const std::string problem = testing_platform::PinnedFontsProblem(); \
    ASSERT_TRUE(problem.empty()) << problem;                            \
  } while (0)

// Reports an unknown name but lets the test go on, since an ASSERT cannot be used in a function
// that returns a value.
int16_t Num(const char* name) {
  int16_t n = -1;
  EXPECT_TRUE(GetFNum(name, &n)) << name;
  return n;
}

TEST(FontTable, ThePinnedFontsAreInstalledOrTheTestSaysWhatIsMissing) {
  std::string missing;
  const bool installed = PinnedFontsInstalled(&missing);
  // The text of what is missing must be empty exactly when the fonts are there, and the testing
  // helper on the next line has to agree.
  EXPECT_EQ(installed, missing.empty());
  EXPECT_EQ(testing_platform::PinnedFontsProblem().empty(), installed);
  REQUIRE_PINNED_FONTS();
}

TEST(FontTable, PinnedNamesHaveFixedNumbers) {
  struct Case {
    const char* name;
    int16_t number;
  } cases[] = {{"Times", 20},           {"Helvetica", 21},        {"Courier", 22},
               {"Arial", 24},           {"Times New Roman", 25},  {"Courier New", 26},
               {"Liberation Sans", 27}, {"Liberation Serif", 28}, {"Liberation Mono", 29}};
  for (const Case& k : cases) {
    EXPECT_EQ(Num(k.name), k.number) << k.name;
    // The way back gives each name itself, not the family that stands in for it: 24 is "Arial",
    // not "Liberation Sans".
    EXPECT_EQ(GetFontNameString(k.number), k.name);
  }
}

TEST(FontTable, LookupIgnoresCaseAndReportsMissingFonts) {
  EXPECT_EQ(Num("arial"), 24);
  EXPECT_EQ(Num("COURIER NEW"), 26);
  // Starting from 99 shows that a failed lookup stores 0 and does not just leave the variable
  // alone.
  int16_t n = 99;
  EXPECT_FALSE(GetFNum("No Such Font", &n));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(GetFNum("", &n));
  // A length-prefixed name goes through the same lookup, again without regard to case. The
  // trailing space tried below does count and makes the name unknown.
  EXPECT_TRUE(GetFNum(TextP("hElVeTiCa"), &n));
  EXPECT_EQ(n, 21);
  EXPECT_FALSE(GetFNum(TextP("Arial "), &n));
  Str255 name;
  GetFontName(26, name);
  // The first byte holds the length and the characters follow, so the string is built from the two
  // and does not rely on a closing zero.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Courier New");
  GetFontName(12345, name);
  EXPECT_EQ(name[0], 0);
}

TEST(FontTable, StandardFonts) {
  EXPECT_EQ(GetFontNameString(GetAppFont()), "Arial");
  EXPECT_EQ(GetFontNameString(GetFixedPitchFont()), "Courier New");
  EXPECT_EQ(GetFontNameString(GetSysFont()), "Arial");
  EXPECT_EQ(GetSysFontSize(), 12);
  EXPECT_EQ(GetSysFontFace(), normal);
  // 0 and 1 stand for the system and application fonts.
  EXPECT_EQ(GetFontNameString(systemFont), GetFontNameString(GetSysFont()));
  EXPECT_EQ(GetFontNameString(applFont), GetFontNameString(GetAppFont()));
}

TEST(FontTable, InstalledNamesForTheFontMenu) {
  std::vector<std::string> names = GetInstalledFontNames();
  for (const char* pinned : {"Arial", "Courier", "Courier New", "Helvetica", "Liberation Mono", "Liberation Sans",
                             "Liberation Serif", "Times", "Times New Roman"})
    EXPECT_NE(std::find(names.begin(), names.end(), pinned), names.end()) << pinned;
  auto lower = [](std::string s) {
    // The cast matters: tolower is undefined for negative values, which char can hold for bytes
    // above 127.
    for (char& ch : s) ch = char(std::tolower(uint8_t(ch)));
    return s;
  };
  std::vector<int16_t> numbers;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(lower(names[i - 1]), lower(names[i])) << "not in order at " << names[i];
    }
    int16_t n = 0;
    ASSERT_TRUE(GetFNum(names[i], &n)) << names[i];
    // Fixed numbers lie from 20 to 29, and fonts without one are numbered from 256 up.
    EXPECT_TRUE((n >= 20 && n <= 29) || n >= 256) << names[i] << " " << n;
    EXPECT_EQ(GetFontNameString(n), names[i]);
    numbers.push_back(n);
  }
  // Sorting brings equal numbers side by side, the only place adjacent_find looks. Two names with
  // one number would break the way back from number to name.
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "numbers repeat";
}

// Measures without a port: everything comes from the arguments, so tests that use only this need
// no Canvas.
int16_t Width(int16_t font, int16_t size, int16_t face, const char* text) {
  return MeasureFontText(font, size, face, text, int32_t(std::strlen(text)));
}

TEST(FontMetrics, PinnedNamesMeasureLikeTheirLiberationFamily) {
  // Stops the test here, with the reason, when the fonts are not the pinned ones. Other fonts
  // would make the comparisons below fail in confusing ways.
  REQUIRE_PINNED_FONTS();
  const char* sample = "The quick brown fox 0123456789";
  struct Case {
    const char* alias;
    const char* family;
  } cases[] = {{"Arial", "Liberation Sans"},   {"Helvetica", "Liberation Sans"},
               {"Times", "Liberation Serif"},  {"Times New Roman", "Liberation Serif"},
               {"Courier", "Liberation Mono"}, {"Courier New", "Liberation Mono"}};
  for (const Case& k : cases) {
    for (int16_t size : {9, 12, 24}) {
      for (int16_t face : {normal, bold, italic}) {
        FontMetrics a, b;
        GetFontMetrics(Num(k.alias), size, face, &a);
        GetFontMetrics(Num(k.family), size, face, &b);
        EXPECT_EQ(a.ascent, b.ascent);
        EXPECT_EQ(a.descent, b.descent);
        EXPECT_EQ(a.widMax, b.widMax);
        EXPECT_EQ(Width(Num(k.alias), size, face, sample), Width(Num(k.family), size, face, sample));
      }
    }
  }
  // The three families differ from each other.
  int16_t sans = Width(27, 12, 0, sample), serif = Width(28, 12, 0, sample), mono = Width(29, 12, 0, sample);
  EXPECT_NE(sans, serif);
  EXPECT_NE(sans, mono);
  EXPECT_NE(serif, mono);
}

TEST(FontMetrics, RelationsHoldAtEverySize) {
  REQUIRE_PINNED_FONTS();
  for (int16_t font : {27, 28, 29}) {
    for (int16_t size : {6, 8, 10, 12, 18, 24, 72}) {
      FontMetrics m;
      GetFontMetrics(font, size, normal, &m);
      SCOPED_TRACE(testing::Message() << "font " << font << " size " << size);
      EXPECT_GT(m.ascent, m.descent);
      EXPECT_GT(m.descent, 0);
      EXPECT_GE(m.ascent + m.descent, size);
      // Integer arithmetic: at size 12 the limit is 156 / 10 + 1 = 16, so ascent and descent
      // together lie between 12 and 16.
      EXPECT_LE(m.ascent + m.descent, size * 13 / 10 + 1);
      // Internal leading is the amount by which the line's height exceeds the nominal size.
      EXPECT_EQ(m.internalLeading, m.ascent + m.descent - size);
      EXPECT_GE(m.leading, 0);
      EXPECT_LE(m.leading, size / 4 + 1);
      EXPECT_GE(m.widMax, Width(font, size, normal, "W"));
      EXPECT_GE(m.widMax, Width(font, size, normal, "M"));
      EXPECT_LE(m.widMax, 2 * size + 1);
    }
  }
  // Size 0 is 12; sizes are whole pixels, so 24 is about twice 12.
  FontMetrics twelve, zero;
  GetFontMetrics(27, 12, normal, &twelve);
  GetFontMetrics(27, 0, normal, &zero);
  EXPECT_EQ(twelve.ascent, zero.ascent);
  const char* sample = "Resistor network";
  int w12 = Width(27, 12, 0, sample), w24 = Width(27, 24, 0, sample);
  // The tolerance is one pixel per character, 16 here, because each advance is rounded to whole
  // pixels at its own size.
  EXPECT_NEAR(w24, 2 * w12, int(std::strlen(sample)));
}

TEST(FontMetrics, MonospaceWidthsAreEqual) {
  REQUIRE_PINNED_FONTS();
  for (int16_t size : {8, 10, 12, 20}) {
    int16_t w = Width(29, size, normal, "M");
    EXPECT_GT(w, 0);
    // Liberation Mono advances 0.6 em.
    EXPECT_NEAR(w, size * 0.6, 1.0) << size;
    // The printable ASCII characters except the space, from 33 to 126.
    for (int ch = 33; ch < 127; ++ch) {
      char s[2] = {char(ch), 0};
      EXPECT_EQ(Width(29, size, normal, s), w) << "'" << char(ch) << "' at " << size;
    }
    EXPECT_EQ(Width(29, size, normal, "iiiii"), 5 * w);
    FontMetrics m;
    GetFontMetrics(29, size, normal, &m);
    EXPECT_EQ(m.widMax, w);
  }
}

TEST(FontMetrics, WidthsAddUpAndFacesWiden) {
  REQUIRE_PINNED_FONTS();
  // CharWidth, StringWidth and TextWidth take font, size and face from the current port, so a
  // Canvas is needed here.
  Canvas c(10, 10);
  TextFont(27);
  TextSize(12);
  const char* text = "Hello, World";
  int sum = 0;
  for (const char* p = text; *p; ++p) sum += CharWidth(*p);
  // The string is exactly the sum of its characters, so there is no kerning between pairs.
  EXPECT_EQ(StringWidth(TextP(text)), sum);
  // The arguments after the text are the first character and the count: "World" starts at 7 and is
  // 5 long.
  EXPECT_EQ(TextWidth(text, 7, 5), StringWidth(TextP("World")));
  EXPECT_EQ(TextWidth(text, 0, 0), 0);
  EXPECT_EQ(CharWidth('\t'), 0);  // control bytes have no width
  // Measured before the face changes, as the reference for all the faces below.
  int16_t plain = StringWidth(TextP(text));
  TextFace(bold);
  EXPECT_GT(StringWidth(TextP(text)), plain);
  TextFace(outline);
  // Outline adds one pixel to each of the 12 characters and shadow two, so 12 and 24 in all.
  // TextFace replaces the former face, which is why underline comes back to the plain width.
  EXPECT_EQ(StringWidth(TextP(text)), plain + int(std::strlen(text)));
  TextFace(shadow);
  EXPECT_EQ(StringWidth(TextP(text)), plain + 2 * int(std::strlen(text)));
  TextFace(underline);
  EXPECT_EQ(StringWidth(TextP(text)), plain);
  // GetFontInfo gives the current port's metrics.
  TextFace(normal);
  FontInfo info;
  GetFontInfo(&info);
  FontMetrics m;
  GetFontMetrics(27, 12, normal, &m);
  EXPECT_EQ(info.ascent, m.ascent);
  EXPECT_EQ(info.descent, m.descent);
  EXPECT_EQ(info.widMax, m.widMax);
  EXPECT_EQ(info.leading, m.leading);
  // Windows-1252 bytes above 127 are measured as their characters.
  EXPECT_GT(CharWidth(char(0xE9)), 0);  // e acute
  EXPECT_GT(CharWidth(char(0x80)), 0);  // euro sign
  EXPECT_EQ(CharWidth(char(0xE9)), CharWidth('e'));
}

// The pixels drawn, as a bounding rectangle in surface coordinates.
QRect DrawnBounds(GrafPtr port) {
  const QImage* image = PortImage(port);
  QRect box;
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x)
      if ((image->pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(TextDrawing, DrawsFromTheBaselineAndAdvancesThePen) {
  REQUIRE_PINNED_FONTS();
  Canvas c(120, 40);
  TextFont(27);
  TextSize(14);
  FontInfo info;
  GetFontInfo(&info);
  MoveTo(10, 25);
  DrawString(TextP("Hgjq"));
  int16_t width = StringWidth(TextP("Hgjq"));
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 10 + width);
  EXPECT_EQ(pen.v, 25);
  QRect box = DrawnBounds(c.port());
  ASSERT_FALSE(box.isEmpty());
  EXPECT_GE(box.left(), 10);
  // The last column inside is compared, hence the - 1: a width of 30 from 10 ends at column 39.
  EXPECT_LE(box.right(), 10 + width - 1);
  EXPECT_GE(box.top(), 25 - info.ascent);
  EXPECT_LE(box.bottom(), 25 + info.descent - 1);
  // Together with the next check this shows that the text reaches both above and below the
  // baseline, which the outer limits alone would not.
  EXPECT_LT(box.top(), 25 - info.ascent / 2) << "capitals reach up";
  EXPECT_GT(box.bottom(), 25) << "descenders reach below the baseline";
  // Nothing but black and white: no antialiasing.
  const QImage* image = PortImage(c.port());
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x) {
      uint32_t p = image->pixel(x, y) & 0xFFFFFF;
      ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y;
    }
  // DrawText and DrawChar draw the same as DrawString.
  QImage first = image->copy();
  EraseRect(&c.port()->portRect);
  MoveTo(10, 25);
  // Offset 2 and length 4 pick "Hgjq" out of the longer text, and the x's on both sides must not
  // appear.
  DrawText("xxHgjqxx", 2, 4);
  EXPECT_EQ(*PortImage(c.port()), first);
  EraseRect(&c.port()->portRect);
  MoveTo(10, 25);
  // The pen is set only once: each DrawChar has to advance it to the next character's place.
  for (char ch : std::string("Hgjq")) DrawChar(ch);
  EXPECT_EQ(*PortImage(c.port()), first);
}

TEST(TextDrawing, ModesAndColours) {
  Canvas c(80, 30);
  TextFont(27);
  TextSize(16);
  FontInfo info;
  GetFontInfo(&info);
  int16_t width = StringWidth(TextP("Mw"));
  // srcCopy fills the text's box with the back colour.
  BackColorPacked(kPackedBlue);
  TextMode(srcCopy);
  MoveTo(5, 20);
  DrawString(TextP("Mw"));
  // The top right pixel of the text's box, which the glyphs leave free here. The pixel one column
  // further must still be white, which fixes the box's width.
  EXPECT_EQ(PixelAt(c.port(), 5 + width - 1, 20 - info.ascent), 0x0000FFu);
  EXPECT_EQ(PixelAt(c.port(), 5 + width, 20 - info.ascent), 0xFFFFFFu);
  int blackCopy = 0, blueCopy = 0;
  const QImage* image = PortImage(c.port());
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      uint32_t p = image->pixel(x, y) & 0xFFFFFF;
      blackCopy += p == 0;
      blueCopy += p == 0x0000FF;
    }
  EXPECT_GT(blackCopy, 0);
  // Inside the box each pixel is either glyph or background, so the two counts fill the whole
  // area. blackCopy, the number of glyph pixels, is used again at the end.
  EXPECT_EQ(blackCopy + blueCopy, width * (info.ascent + info.descent));
  // srcBic draws the glyphs in the back colour, srcOr in the fore colour.
  BackColorPacked(kPackedWhite);
  EraseRect(&c.port()->portRect);
  ForeColorPacked(kPackedRed);
  TextMode(srcOr);
  MoveTo(5, 20);
  DrawString(TextP("Mw"));
  QImage red = PortImage(c.port())->copy();
  TextMode(srcBic);
  // The same start puts the white glyphs exactly over the red ones, and no coloured pixel may be
  // left.
  MoveTo(5, 20);
  DrawString(TextP("Mw"));
  EXPECT_EQ(CountNonWhite(c.port()), 0);
  // notSrcCopy: the box in the fore colour with the glyphs in the back colour.
  TextMode(notSrcCopy);
  MoveTo(5, 20);
  DrawString(TextP("Mw"));
  int redPixels = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      bool isRed = (PortImage(c.port())->pixel(x, y) & 0xFFFFFF) == 0xFF0000;
      bool wasRed = (red.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
      redPixels += isRed;
      // What was glyph in the srcOr picture must now be a hole in the red box.
      if (wasRed) {
        EXPECT_FALSE(isRed) << x << "," << y;
      }
    }
  // Red covers the box except the glyphs, and these are as many pixels as were black under
  // srcCopy.
  EXPECT_EQ(redPixels + blackCopy, width * (info.ascent + info.descent));
}

TEST(TextDrawing, RotatedAndMirroredText) {
  const char* text = "Fab";
  for (int16_t angle : {0, 90, 180, 270}) {
    for (bool mirrored : {false, true}) {
      Canvas c(100, 100);
      TextFont(27);
      TextSize(12);
      FontInfo info;
      GetFontInfo(&info);
      int16_t w = StringWidth(TextP(text));
      SetTextAngle(angle);
      SetTextBackwards(mirrored);
      MoveTo(50, 50);
      DrawString(TextP(text));
      QRect box = DrawnBounds(c.port());
      ASSERT_FALSE(box.isEmpty());
      // The area the text may cover, and where the pen ends.
      QRect allowed;
      Point end = {50, 50};
      // Mirrored text advances the opposite way, so each pen movement below changes its sign.
      int dir = mirrored ? -1 : 1;
      switch (angle) {
        case 0:
          // Mirrored text extends left from the pen. The extra pixel, here and in other cases,
          // lets the box include the pen's own column or row.
          allowed = mirrored ? QRect(50 - w, 50 - info.ascent, w + 1, info.ascent + info.descent)
                             : QRect(50, 50 - info.ascent, w, info.ascent + info.descent);
          end.h = int16_t(50 + dir * w);
          break;
        case 90:
          // Angles turn clockwise: at 90 the text runs down and its ascenders point right. With a
          // width of 20 the pen ends at v = 70, or at 30 when mirrored.
          allowed = mirrored ? QRect(50 - info.descent, 50 - w, info.ascent + info.descent + 1, w + 1)
                             : QRect(50 - info.descent, 50, info.ascent + info.descent + 1, w);
          end.v = int16_t(50 + dir * w);
          break;
        case 180:
          // The text stands on its head, so the descent lies above the baseline and the ascent
          // below it.
          allowed = mirrored ? QRect(50, 50 - info.descent, w, info.ascent + info.descent + 1)
                             : QRect(50 - w, 50 - info.descent, w + 1, info.ascent + info.descent + 1);
          end.h = int16_t(50 - dir * w);
          break;
        case 270:
          // The text runs up and its ascenders point left, so the ascent is taken off the left
          // side.
          allowed = mirrored ? QRect(50 - info.ascent, 50, info.ascent + info.descent + 1, w)
                             : QRect(50 - info.ascent, 50 - w, info.ascent + info.descent + 1, w + 1);
          end.v = int16_t(50 - dir * w);
          break;
      }
      EXPECT_TRUE(allowed.contains(box)) << "angle " << angle << " mirrored " << mirrored << " drawn " << box.x() << ","
                                         << box.y() << " " << box.width() << "x" << box.height();
      Point pen;
      GetPen(&pen);
      EXPECT_EQ(pen.h, end.h) << angle << " " << mirrored;
      EXPECT_EQ(pen.v, end.v) << angle << " " << mirrored;
    }
  }
}

TEST(TextDrawing, XorTwiceRestoresAndHiddenPenDrawsNothing) {
  Canvas c(100, 30);
  // Stripes 2 pixels wide with a gap of 1 make the text cross black as well as white, so xor has
  // to both clear and set pixels.
  for (int16_t x = 0; x < 100; x += 3) {
    Rect r = R(x, 0, x + 2, 30);
    PaintRect(&r);
  }
  QImage before = PortImage(c.port())->copy();
  TextFont(28);
  TextSize(18);
  TextMode(srcXor);
  for (int16_t face : {normal, bold, italic, underline, outline, shadow}) {
    TextFace(face);
    MoveTo(3, 20);
    DrawString(TextP("XOR text"));
    // Without this, a face that drew nothing at all would pass the restoring check.
    EXPECT_NE(*PortImage(c.port()), before) << face;
    // The first drawing moved the pen to the end of the text, so it is put back to hit the same
    // pixels.
    MoveTo(3, 20);
    DrawString(TextP("XOR text"));
    EXPECT_EQ(*PortImage(c.port()), before) << face;
  }
  TextMode(srcOr);
  HidePen();
  MoveTo(3, 20);
  DrawString(TextP("hidden"));
  ShowPen();
  EXPECT_EQ(*PortImage(c.port()), before);
  Point pen;
  GetPen(&pen);
  // The pen advances even while hidden. The face is still the loop's last one, shadow, and
  // StringWidth measures with it too, so the two agree.
  EXPECT_EQ(pen.h, 3 + StringWidth(TextP("hidden")));
}

TEST(TextDrawing, OutlineLeavesTheGlyphsHollow) {
  Canvas c(60, 30);
  TextFont(27);
  TextSize(20);
  MoveTo(5, 22);
  DrawString(TextP("H"));
  // The plain glyph serves as a mask: the outlined one is drawn from the same point, so its inside
  // falls on these pixels.
  QImage plain = PortImage(c.port())->copy();
  EraseRect(&c.port()->portRect);
  TextFace(outline);
  MoveTo(5, 22);
  DrawString(TextP("H"));
  const QImage* framed = PortImage(c.port());
  int outlinePixels = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      bool glyph = (plain.pixel(x, y) & 0xFFFFFF) == 0;
      bool drawn = (framed->pixel(x, y) & 0xFFFFFF) == 0;
      if (glyph) {
        EXPECT_FALSE(drawn) << x << "," << y;
      }
      outlinePixels += drawn;
    }
  // A blank port would also pass the hollow check, so a minimum of outline pixels is asked for.
  EXPECT_GT(outlinePixels, 20);
}

}  // namespace
