// The stroke font: every glyph's shape rules, the glyphs that bind as they
// are, the loader's refusal of a damaged font, and a picture of the whole font
// (saved as quorl-strokefont.png into the folder QUORL_SCREENSHOTS names).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "suite/text/StrokeFont.h"

namespace {

// Checks the stroke font in three ways: the loaded table glyph by glyph, the parser on texts built
// here, and the drawn result by counting black pixels. The fixture loads the font into the global
// gStrokeFont before each of its tests, and the glyph tests read that table in place. The loader
// tests need no fixture, as they parse into arrays of their own. An entry is a height v and a
// position h whose sign tells a line (zero or more) from a move (negative), with one negative
// value kept for the end.
class StrokeFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resource program is global state, so the old one is kept for TearDown, which runs even
    // when the load below fails. It is set before the load, so that the font is looked up under
    // this program.
    previous_ = ResourceProgram();
    SetResourceProgram("boardeditor");
    std::string error;
    ASSERT_EQ(InitStrokeFont(&error), noErr) << error;
  }
  void TearDown() override { SetResourceProgram(previous_); }
  std::string previous_;
};

// Gives a reference into the live table, so a later load changes what it shows. The code is not
// checked: it must lie between kStrokeFirstCode and the last glyph's code.
const StrokeGlyph& GlyphOf(int code) { return gStrokeFont[code - kStrokeFirstCode]; }

// Finds the first end entry; anything stored behind it is not looked at. For the space this is 0,
// and -1 means that the glyph has no end, which callers must rule out before they index with it.
int EndIndex(const StrokeGlyph& glyph) {
  for (int k = 0; k < kStrokeGlyphEntries; ++k)
    if (glyph[k].h == kStrokeEndH) return k;
  return -1;
}

// The end entry is negative too, so it has to be told apart from a move.
bool IsMove(const StrokeGlyphEntry& e) { return e.h < 0 && e.h != kStrokeEndH; }

TEST_F(StrokeFontTest, EveryCharacterHasAWellFormedGlyph) {
  // Starts at 33 because the space ends at its first entry and would fail the rules below; it has
  // its own test.
  for (int code = 33; code <= 127; ++code) {
    SCOPED_TRACE("character code " + std::to_string(code));
    const StrokeGlyph& glyph = GlyphOf(code);
    int end = EndIndex(glyph);
    // The least a drawing glyph can hold is a move and a line, which puts its end at index 2 or
    // later. It is an ASSERT because the code below indexes with end, which may be -1.
    ASSERT_GE(end, 2) << "no end entry, or nothing before it";
    EXPECT_TRUE(IsMove(glyph[0])) << "does not start with a move";
    int lines = 0;
    for (int k = 0; k < end; ++k) {
      const StrokeGlyphEntry& e = glyph[k];
      EXPECT_GE(e.v, 0);
      EXPECT_LE(e.v, 12) << "reaches the overbar's row";
      if (e.h >= 0) {
        ++lines;
        EXPECT_LE(e.h, kStrokeMaxH);
      } else {
        // A move to position 9 would be stored as -9, the value of the end entry, so moves stop at
        // 8.
        EXPECT_GE(e.h, -8);
      }
    }
    EXPECT_GE(lines, 1) << "draws nothing";
    EXPECT_EQ(glyph[end].v, kStrokeEndV);
    // Only the space may keep strokes behind its end. Here the rest of the array must be filled
    // with end entries.
    for (int k = end; k < kStrokeGlyphEntries; ++k)
      EXPECT_EQ(glyph[k].h, kStrokeEndH) << "entry " << k << " follows the end";
  }
}

TEST_F(StrokeFontTest, SpaceEndsAtOnceAndHoldsTheOverbar) {
  // The end comes first, so a drawer that stops there inks nothing. The overbar lies behind it as
  // entries 1 and 2: a move to position 1 and a line to position 9, both at height 13, above the
  // 12 that other glyphs may reach.
  const StrokeGlyph& space = GlyphOf(' ');
  EXPECT_EQ(space[0].v, 3);
  EXPECT_EQ(space[0].h, -9);
  EXPECT_EQ(space[1].v, 13);
  EXPECT_EQ(space[1].h, -1);
  EXPECT_EQ(space[2].v, 13);
  EXPECT_EQ(space[2].h, 9);
  for (int k = 3; k < kStrokeGlyphEntries; ++k) EXPECT_EQ(space[k].h, kStrokeEndH);
}

TEST_F(StrokeFontTest, LettersAndDigitsStandInTheirBands) {
  struct Band {
    const char* characters;
    int low, high;
  };
  const Band bands[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 3, 11},
      {"acemnorsuvwxz", 3, 8},  // no ascender, no descender
      {"bdfhiklt", 3, 11},
      {"gpqy", 1, 8},
      {"j", 1, 11},
  };
  for (const Band& band : bands) {
    for (const char* c = band.characters; *c; ++c) {
      const StrokeGlyph& glyph = GlyphOf(*c);
      int end = EndIndex(glyph);
      // Both start beyond any real height, so the first entry replaces them.
      int low = 99, high = -1;
      for (int k = 0; k < end; ++k) {
        low = std::min<int>(low, glyph[k].v);
        high = std::max<int>(high, glyph[k].v);
        // Moves count as well as lines, so the sign is dropped: -7 and 7 are the same place in the
        // cell.
        int h = glyph[k].h < 0 ? -glyph[k].h : glyph[k].h;
        EXPECT_GE(h, 1) << *c;
        EXPECT_LE(h, 7) << *c << ": outside the cell";
      }
      EXPECT_GE(low, band.low) << *c;
      EXPECT_LE(high, band.high) << *c;
      // Letters and digits sit on the baseline or hang below it.
      EXPECT_LE(low, 3) << *c;
    }
  }
}

// The glyphs whose strokes are given, as M(v, h) / L(v, h) lists.
TEST_F(StrokeFontTest, GivenGlyphsAreExact) {
  struct Given {
    char character;
    std::vector<StrokeGlyphEntry> entries;  // the strokes, then the end entry
  };
  // clang-format off
  const Given given[] = {
      {'!', {{3, -4}, {4, 4}, {7, -4}, {11, 4}, {3, -9}}},
      {'-', {{7, -1}, {7, 7}, {3, -9}}},
      {'0',
       {{3, -2}, {3, 6}, {4, 7}, {10, 7}, {11, 6}, {11, 2}, {10, 1}, {4, 1}, {3, 2}, {11, 6},
        {3, -9}}},
      {'1', {{9, -2}, {11, 4}, {3, 4}, {3, -2}, {3, 6}, {3, -9}}},
      {'A', {{3, -1}, {9, 1}, {11, 3}, {11, 5}, {9, 7}, {3, 7}, {5, -1}, {5, 7}, {3, -9}}},
      {'H', {{3, -1}, {11, 1}, {11, -7}, {3, 7}, {7, -1}, {7, 7}, {3, -9}}},
      {'g',
       {{2, -1}, {1, 2}, {1, 5}, {2, 6}, {8, 6}, {6, 6}, {8, 4}, {8, 2}, {7, 1}, {5, 1}, {4, 2},
        {4, 4}, {6, 6}, {3, -9}}},
  };
  // clang-format on
  for (const Given& g : given) {
    const StrokeGlyph& glyph = GlyphOf(g.character);
    for (size_t k = 0; k < g.entries.size(); ++k) {
      EXPECT_EQ(glyph[k].v, g.entries[k].v) << g.character << " entry " << k;
      EXPECT_EQ(glyph[k].h, g.entries[k].h) << g.character << " entry " << k;
    }
    // Pins the length too: '!' has five entries, so its end must be at index 4.
    EXPECT_EQ(EndIndex(glyph), int(g.entries.size()) - 1) << g.character;
  }
}

TEST_F(StrokeFontTest, LoadingAgainGivesTheSameFont) {
  // The load writes into the same global table, so the first result must be copied before the
  // second load. Comparing all bytes also covers the entries behind each glyph's end.
  std::vector<char> first(sizeof gStrokeFont);
  std::memcpy(first.data(), gStrokeFont, sizeof gStrokeFont);
  EXPECT_EQ(InitStrokeFont(), noErr);
  EXPECT_EQ(std::memcmp(first.data(), gStrokeFont, sizeof gStrokeFont), 0);
}

TEST_F(StrokeFontTest, MissingResourceLeavesABlankFont) {
  std::string error;
  EXPECT_EQ(InitStrokeFont(&error, "data/no-such-font.txt"), kErrFileNotFound);
  EXPECT_NE(error.find("data/no-such-font.txt"), std::string::npos) << error;
  // Blank means that each glyph begins with its end entry, so nothing of the font loaded by SetUp
  // may remain.
  for (int g = 0; g < kStrokeGlyphCount; ++g) {
    EXPECT_EQ(gStrokeFont[g][0].v, kStrokeEndV);
    EXPECT_EQ(gStrokeFont[g][0].h, kStrokeEndH);
  }
  // Loads the real font again, to show that a failed load does not block a later one. The 'A' has
  // eight strokes, so its end is at index 8.
  EXPECT_EQ(InitStrokeFont(), noErr);
  EXPECT_EQ(EndIndex(GlyphOf('A')), 8);
}

// ---- The loader ----------------------------------------------------------------------

std::string LineFor(int code, const std::string& entries) { return std::to_string(code) + " " + entries + "\n"; }

// A small valid font whose glyph for `code` is replaced by `line` (without
// its newline; empty: left out).
std::string FontText(int code = -1, const std::string& line = "x") {
  std::string text = "# a test font\n";
  for (int c = 32; c <= 127; ++c) {
    if (c == code) {
      if (!line.empty()) text += line + "\n";
    } else {
      text += LineFor(c, "M3,1 L11,7 E");
    }
  }
  return text;
}

TEST(StrokeFontLoaderTest, ReadsAValidFont) {
  // Puts a byte order mark, runs of spaces, a tab, strokes behind the end and a trailing comment
  // into one text, all of which the parser must accept.
  std::string text = "\xEF\xBB\xBF" + FontText(65, "65   M3,1\tL9,1 L11,3 E   M13,1 L13,9  # A");
  // Lines ending in CR LF read the same.
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& t : {text, crlf}) {
    StrokeGlyph glyphs[kStrokeGlyphCount];
    std::string error;
    ASSERT_EQ(ParseStrokeFont(t, glyphs, &error), noErr) << error;
    const StrokeGlyph& a = glyphs[65 - 32];
    EXPECT_EQ(a[0].v, 3);
    EXPECT_EQ(a[0].h, -1);
    EXPECT_EQ(a[2].v, 11);
    EXPECT_EQ(a[2].h, 3);
    EXPECT_EQ(a[3].h, kStrokeEndH);
    EXPECT_EQ(a[4].v, 13);
    EXPECT_EQ(a[4].h, -1);
    EXPECT_EQ(a[5].h, 9);
    EXPECT_EQ(a[6].h, kStrokeEndH);
    // The last glyph is a default one, so its L11,7 shows that reading went on to the end of the
    // text.
    EXPECT_EQ(glyphs[127 - 32][1].h, 7);
  }
  // Seventeen entries are the most a glyph holds.
  std::string full = "40 M3,1";
  // One move, 15 lines and the end make 17 entries, so the end falls in index 16.
  for (int k = 0; k < 15; ++k) full += " L" + std::to_string(3 + k % 8) + ",2";
  full += " E";
  StrokeGlyph glyphs[kStrokeGlyphCount];
  EXPECT_EQ(ParseStrokeFont(FontText(40, full), glyphs), noErr);
  EXPECT_EQ(glyphs[40 - 32][16].h, kStrokeEndH);
}

TEST(StrokeFontLoaderTest, RefusesADamagedFont) {
  std::string eighteen = "40 M3,1";
  // One line more than the full glyph above: 1 + 16 + 1 = 18 entries.
  for (int k = 0; k < 16; ++k) eighteen += " L3,2";
  eighteen += " E";
  struct Damage {
    std::string text;
    std::string message;
  };
  // Each message is only a part of the expected text. The case with a zero byte passes its length,
  // 9, since the string would otherwise stop at that byte.
  const Damage cases[] = {
      {"", "0 found"},
      {"# nothing but a comment\n", "0 found"},
      {FontText(127, ""), "95 found"},
      {FontText(40, ""), "line 10: character code 41 where 40 is expected"},
      {FontText(40, "41 M3,1 E"), "line 10: character code 41 where 40 is expected"},
      {FontText() + "128 M3,1 E\n", "line 98: more than 96 glyphs"},
      {FontText() + "32 M3,1 E\n", "line 98: more than 96 glyphs"},
      {FontText(40, "4O M3,1 E"), "line 10: \"4O\" is not a character code"},
      {FontText(40, "0040 M3,1 E"), "not a character code"},
      {FontText(40, "40"), "line 10: the glyph has no entries"},
      {FontText(40, "40 M14,1 E"), "height 14 is outside 0..13"},
      {FontText(40, "40 M3,1 L3,10 E"), "position 10 is outside 0..9"},
      {FontText(40, "40 M3,0 L3,1 E"), "a move's position 0 is outside 1..8"},
      {FontText(40, "40 M3,1 M3,9 E"), "a move's position 9 is outside 1..8"},
      {FontText(40, "40 L3,1 E"), "a glyph starts with a move"},
      {FontText(40, "40 M3,1 L3,2"), "line 10: the glyph has no end entry"},
      {FontText(40, eighteen), "line 10: more than 17 entries"},
      {FontText(40, "40 X3,4 E"), "\"X3,4\" is not valid"},
      {FontText(40, "40 M3 E"), "\"M3\" is not valid"},
      {FontText(40, "40 M3, E"), "\"M3,\" is not valid"},
      {FontText(40, "40 M,3 E"), "\"M,3\" is not valid"},
      {FontText(40, "40 M3,4,5 E"), "\"M3,4,5\" is not valid"},
      {FontText(40, "40 M-3,4 E"), "\"M-3,4\" is not valid"},
      {FontText(40, "40 M3,4x E"), "\"M3,4x\" is not valid"},
      {FontText(40, "40 M99999999999999999999,1 E"), "is not valid"},
      {FontText(40, "40 M3,1 L3,4 E3,9"), "\"E3,9\" is not valid"},
      {FontText(40, std::string("40 M3,\0 E", 9)), "is not valid"},
      {FontText(40, "40 m3,1 E"), "\"m3,1\" is not valid"},
  };
  for (const Damage& d : cases) {
    StrokeGlyph glyphs[kStrokeGlyphCount];
    // Fills the array with a known pattern, so that any write by a refused parse shows. The font
    // is taken whole or not at all, even when the damage is in the last line.
    std::memset(glyphs, 0x5A, sizeof glyphs);
    std::string error;
    EXPECT_EQ(ParseStrokeFont(d.text, glyphs, &error), kErrInvalidParameter) << d.message;
    EXPECT_NE(error.find(d.message), std::string::npos) << "got: " << error;
    bool untouched = true;
    for (size_t i = 0; i < sizeof glyphs; ++i) untouched &= reinterpret_cast<const uint8_t*>(glyphs)[i] == 0x5A;
    EXPECT_TRUE(untouched) << d.message;
  }
}

// ---- A picture of the font --------------------------------------------------------------

// Draws a glyph with its cell's left edge at h and its zero height at v, one
// grid step `unit` pixels; returns the point where the next character begins.
Point DrawGlyph(const StrokeGlyph& glyph, int h, int v, int unit) {
  for (int k = 0; k < kStrokeGlyphEntries; ++k) {
    const StrokeGlyphEntry& e = glyph[k];
    int x = h + (e.h < 0 ? -e.h : e.h) * unit;
    // Tested before the move below, because the end is negative as well. Its position is the
    // advance: at h = 3 and unit 3 the next character begins at 3 + 9 * 3 = 30.
    if (e.h == kStrokeEndH) return Point{int16_t(v), int16_t(x)};
    // Heights count upwards and pixels downwards, hence the subtraction.
    int y = v - e.v * unit;
    if (e.h < 0)
      MoveTo(int16_t(x), int16_t(y));
    else
      LineTo(int16_t(x), int16_t(y));
  }
  // Reached only by a glyph without an end entry, which then advances by nothing.
  return Point{int16_t(v), int16_t(h)};
}

TEST_F(StrokeFontTest, EveryGlyphInksItsCell) {
  constexpr int kUnit = 9, kColumns = 16, kCellH = 11 * kUnit, kCellV = 16 * kUnit;
  constexpr int kRows = 6, kSampleUnit = 3, kSampleV = 19 * kSampleUnit;
  const char* samples[] = {"The quick brown fox jumps over the lazy dog; 0123456789.",
                           "SPHINX OF BLACK QUARTZ, JUDGE MY VOW! \"Well?\" (x/y) 'z'",
                           "{a+b} [c*d] <e|f> a=b-c ~g @ #1 $2 %3 ^4 &5 _6 `7 \\ 8"};
  constexpr int kSamples = 3;
  // Comes to 1047 pixels down (864 of cells, 171 of samples, 12 spare) and 1584 across, within the
  // 16 bits of a Rect.
  Rect bounds = {0, 0, int16_t(kRows * kCellV + kSamples * kSampleV + kSampleUnit * 4), int16_t(kColumns * kCellH)};
  GrafPtr port = nullptr;
  ASSERT_EQ(NewOffscreenPort(&port, 32, &bounds), noErr);
  GrafPtr saved = GetPort();
  SetPort(port);

  // Guides: the baseline (3), the lower-case height (8) and the capital height (11).
  for (int row = 0; row < kRows; ++row) {
    // Height 0 lies 14 units below the cell's top, so the overbar at 13 stays inside the cell and
    // two units are left beneath.
    int zero = row * kCellV + 14 * kUnit;
    for (int guide : {3, 8, 11}) {
      // The guides must not be black, since the count below takes every pure black pixel for ink.
      ForeColorPacked(guide == 3 ? 0x00A0A0FF : 0x00D8D8D8);
      MoveTo(0, int16_t(zero - guide * kUnit));
      LineTo(int16_t(bounds.right), int16_t(zero - guide * kUnit));
    }
  }
  ForeColorPacked(kPackedBlack);
  PenSize(2, 2);
  for (int g = 0; g < kStrokeGlyphCount; ++g)
    DrawGlyph(gStrokeFont[g], (g % kColumns) * kCellH + kUnit, (g / kColumns) * kCellV + 14 * kUnit, kUnit);
  // Lines of text, each character starting where the one before ended.
  PenSize(1, 1);
  for (int s = 0; s < kSamples; ++s) {
    int h = kSampleUnit, zero = kRows * kCellV + s * kSampleV + 14 * kSampleUnit;
    // The longest sample has 56 characters of 27 pixels each and ends at 3 + 1512 = 1515, inside
    // the picture's 1584.
    for (const char* c = samples[s]; *c; ++c) h = DrawGlyph(gStrokeFont[*c - kStrokeFirstCode], h, zero, kSampleUnit).h;
  }
  FlushPort(port);

  const QImage* image = PortImage(port);
  ASSERT_NE(image, nullptr);
  // Leaves out glyph 0, the space, which has no ink. Glyph 33, the 'A', is in column 1 of row 2,
  // so its cell starts at left 99, top 288.
  for (int g = 1; g < kStrokeGlyphCount; ++g) {
    int left = (g % kColumns) * kCellH, top = (g / kColumns) * kCellV;
    int ink = 0;
    for (int y = top; y < top + kCellV; ++y)
      for (int x = left; x < left + kCellH; ++x) ink += (image->pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_GT(ink, kUnit) << "glyph of code " << g + kStrokeFirstCode;
  }
  if (const char* folder = std::getenv("QUORL_SCREENSHOTS")) {
    EXPECT_TRUE(image->save(QString::fromUtf8(folder) + "/quorl-strokefont.png"));
  }

  // The old port is made current again before this one is disposed of, so that the current port is
  // not one that is gone.
  SetPort(saved);
  DisposeOffscreenPort(port);
}

}  // namespace
