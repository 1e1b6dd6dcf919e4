// The metafile recorder names the records that fill glyph outlines, and only
// those differ between two pictures of one drawing when text drawn elsewhere
// in the process at a fraction of a pixel came between them: the font
// engine's face keeps that fraction and moves the next outlines it hands out
// by a few thousandths of a pixel. Two pictures are compared exactly but
// for those records, which must keep their polygons in place within a unit
// and a half.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/draw/Fonts.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/MetafilePlayer.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "platform/testing/Testing.h"
#include "tests/support/EmfChecks.h"

namespace {

constexpr int16_t kLiberationSans = 27;
const char* const kLabels[] = {"N:1", "GND", "R12", "+5V", "U1.A"};

// A sheet's worth of shapes on a recorder: a wire to `wireEnd` and a bent
// one, a junction's dot, and the labels in the size given (the last one
// replaced by `lastLabel` when given).
std::string Picture(int16_t size, int16_t wireEnd = 200, const char* lastLabel = nullptr) {
  const Rect area{0, 0, 300, 400};
  MetafileRecorder recorder(area);
  GrafPtr saved = GetPort();
  GrafPort port{};
  EXPECT_EQ(OpenPortOnDevice(&port, &recorder, &area, 1.0), noErr);
  SetPort(&port);
  MoveTo(10, 10);
  LineTo(wireEnd, 10);
  LineTo(210, 60);
  const Rect dot{100, 100, 108, 108};
  PaintOval(&dot);
  TextFont(kLiberationSans);
  TextSize(size);
  int16_t v = 40;
  for (const char* label : kLabels) {
    if (lastLabel && label == kLabels[std::size(kLabels) - 1]) label = lastLabel;
    MoveTo(20, v += 20);
    const std::string s(label);
    DrawText(s.data(), 0, int16_t(s.size()));
  }
  FlushPort(&port);
  ClosePort(&port);
  SetPort(saved);
  return recorder.Finish();
}

// A glyph drawn smoothed at a fraction of a pixel, as a dialog's or a
// window's text is, by a font of the same file but a size nothing drew
// before, so that the glyph is loaded from the file anew.
void TextElsewhereAt(double fraction) {
  static int size = 31;
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QString::fromStdString(GetFontNameString(kLiberationSans)));
  font.setPixelSize(size++);
  painter.setFont(font);
  painter.drawText(QPointF(10 + fraction, 40), QStringLiteral("g"));
}

TEST(MetafileGlyphOutlines, TextElsewhereMovesOnlyTheRecordsTheRecorderNamesGlyphOutlines) {
  ASSERT_EQ(testing_platform::PinnedFontsProblem(), "");
  emf_checks::GlyphOutlineWatch watch;
  int moved = 0, recut = 0;
  for (const int16_t size : {9, 10, 12}) {
    SCOPED_TRACE(size);
    TextElsewhereAt(0);
    const std::string first = Picture(size);
    std::vector<MetafileRecord> records;
    ASSERT_TRUE(ReadMetafileRecords(first, &records));
    std::vector<uint32_t> glyphs;
    ASSERT_TRUE(watch.RecordsOf(first, &glyphs));
    // One polygon set per label, after the wires' and the dot's.
    std::vector<uint32_t> polygonSets;
    for (uint32_t i = 0; i < records.size(); ++i)
      if (records[i].type == kEmrPolyPolygon) polygonSets.push_back(i);
    ASSERT_EQ(polygonSets.size(), 3 + std::size(kLabels));
    EXPECT_EQ(glyphs, std::vector<uint32_t>(polygonSets.begin() + 3, polygonSets.end()));
    for (const double fraction : {0.25, 0.5, 0.75}) {
      SCOPED_TRACE(fraction);
      TextElsewhereAt(fraction);
      const std::string later = Picture(size);
      std::vector<MetafileRecord> again;
      ASSERT_TRUE(ReadMetafileRecords(later, &again));
      ASSERT_EQ(again.size(), records.size());
      bool glyphMoved = false, glyphRecut = false;
      for (uint32_t i = 1; i < records.size(); ++i) {
        const bool glyph = std::find(glyphs.begin(), glyphs.end(), i) != glyphs.end();
        if (!glyph) {
          EXPECT_TRUE(records[i].data == again[i].data) << "record " << i << " is no glyph outline";
        }
        glyphMoved |= glyph && records[i].data != again[i].data;
        glyphRecut |= glyph && records[i].data.size() != again[i].data.size();
      }
      moved += glyphMoved;
      recut += glyphRecut;
      EXPECT_EQ(emf_checks::MetafileDifference(first, later, watch), "");
    }
  }
  // What the comparison allows happens: outlines moved, and some cut into
  // segments otherwise.
  EXPECT_GT(moved, 0);
  EXPECT_GT(recut, 0);
}

// Outside the glyph outlines a unit is a difference: a wire one unit longer;
// and a glyph that is another glyph is too.
TEST(MetafileGlyphOutlines, PicturesDifferByAnyUnitOutsideTheGlyphOutlinesAndByAnotherGlyph) {
  ASSERT_EQ(testing_platform::PinnedFontsProblem(), "");
  emf_checks::GlyphOutlineWatch watch;
  const std::string first = Picture(10);
  EXPECT_EQ(emf_checks::MetafileDifference(first, Picture(10), watch), "");
  EXPECT_NE(emf_checks::MetafileDifference(first, Picture(10, 201), watch), "") << "a wire a unit longer";
  EXPECT_NE(emf_checks::MetafileDifference(first, Picture(10, 200, "U1.R"), watch), "") << "another glyph";
  EXPECT_NE(emf_checks::MetafileDifference(first, Picture(10, 200, "U1.AA"), watch), "") << "a glyph more";
}

}  // namespace
