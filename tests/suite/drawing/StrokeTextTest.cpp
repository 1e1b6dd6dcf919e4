// What every writer of the stroke font shares: the glyph of a character (a
// space's outside the font), the entries drawn before the end entry, and the
// directions of turned and mirrored texts.
#include <gtest/gtest.h>

#include <cstring>

#include "suite/drawing/StrokeText.h"

namespace {

class StrokeText : public ::testing::Test {
 protected:
  void SetUp() override { std::memcpy(saved_, gStrokeFont, sizeof saved_); }
  void TearDown() override { std::memcpy(gStrokeFont, saved_, sizeof saved_); }
  StrokeGlyph saved_[kStrokeGlyphCount];
};

TEST_F(StrokeText, CodesOutsideTheFontAreDrawnAsASpace) {
  struct Row {
    int32_t code;
    int32_t glyph;
  } rows[] = {{32, 0}, {65, 33}, {127, 95}, {31, 0}, {0, 0}, {128, 0}, {255, 0}, {-1, 0}};
  for (const Row& r : rows) EXPECT_EQ(&StrokeGlyphOf(r.code), &gStrokeFont[r.glyph]) << r.code;
}

TEST_F(StrokeText, TheEntriesBeforeTheEndEntryAreDrawn) {
  StrokeGlyph& glyph = gStrokeFont[1];
  struct Row {
    const char* what;
    int32_t end;  // where the end entry stands; kStrokeGlyphEntries for none
    int32_t drawn;
  } rows[] = {{"ends at once", 0, 0},
              {"three strokes", 3, 3},
              {"the last slot ends it", kStrokeGlyphEntries - 1, kStrokeGlyphEntries - 1},
              {"no end entry", kStrokeGlyphEntries, kStrokeGlyphEntries}};
  for (const Row& r : rows) {
    for (int32_t k = 0; k < kStrokeGlyphEntries; ++k)
      glyph[k] = k == r.end ? StrokeGlyphEntry{kStrokeEndV, kStrokeEndH}
                            : StrokeGlyphEntry{int16_t(4 + k % 8), int16_t(k % 2 ? 5 : -5)};
    // An end entry after the first one never counts.
    if (r.end + 1 < kStrokeGlyphEntries) glyph[r.end + 1] = StrokeGlyphEntry{kStrokeEndV, kStrokeEndH};
    EXPECT_EQ(StrokeGlyphLength(glyph), r.drawn) << r.what;
  }
}

TEST_F(StrokeText, TurnedAndMirroredTextsRunTheirWay) {
  struct Row {
    int16_t rotation;
    bool mirrored;
    int32_t along, up;
    bool across;
  } rows[] = {
      {0, false, 1, 1, false},   {0, true, -1, 1, false},     {90, false, -1, 1, true},
      {90, true, 1, 1, true},    {180, false, -1, -1, false}, {180, true, 1, -1, false},
      {270, false, 1, -1, true}, {270, true, -1, -1, true},   {45, false, 1, 1, false},
  };
  for (const Row& r : rows) {
    const StrokeDirections d = StrokeTextDirections(r.rotation, r.mirrored);
    EXPECT_EQ(d.along, r.along) << r.rotation << " " << r.mirrored;
    EXPECT_EQ(d.up, r.up) << r.rotation << " " << r.mirrored;
    EXPECT_EQ(d.across, r.across) << r.rotation << " " << r.mirrored;
  }
}

}  // namespace
