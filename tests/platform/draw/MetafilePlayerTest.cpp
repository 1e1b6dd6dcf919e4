// The record player: what each state record leaves in the context, paths
// built from drawing records and flattened, and records whose counts or
// handles do not hold refused with the context unchanged; and the shape
// records a port writes on a recorder, read back through the player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/MetafilePlayer.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "tests/support/EmfBuilder.h"

namespace {

using emf_builder::Emf;

// Plays every record of the built metafile; none at the first refused one.
std::unique_ptr<MetafileContext> PlayAll(const Emf& emf) {
  // Null stands for two failures, bytes that do not read as records and a record the player
  // refuses, so the tests assert the result before looking into it.
  std::vector<MetafileRecord> records;
  if (!ReadMetafileRecords(emf.Finish(), &records)) return nullptr;
  // The handle table takes its size from the header, the first record; a create record naming a
  // slot beyond that size is refused when played.
  auto dc = std::make_unique<MetafileContext>(MetafileHandleCount(records.front()));
  for (const MetafileRecord& r : records)
    if (!PlayMetafileRecord(dc.get(), r)) return nullptr;
  return dc;
}

TEST(MetafilePlayer, StateRecordsSetPensBrushesFontsAndColours) {
  // A created object may not take slot 0, so three objects in slots 1 to 3 need a table of 4.
  Emf emf(4);
  // No select record is written here for the pen, brush and font, yet the checks expect them in
  // the state: the test relies on the builder's calls selecting what they create.
  emf.Pen(1, kPenSolid, 3, 0x123456);
  emf.Brush(2, kBrushHatched, 0x00FF00);
  emf.Font(3, -20, 450, 700, "Liberation Serif", true);
  emf.Words(kEmrSetTextColor, {0x0000FF});
  emf.Words(kEmrSetBkColor, {0x808080});
  emf.Words(kEmrSetTextAlign, {kTextAlignCenter | kTextAlignBottom});
  emf.Words(kEmrMoveToEx, {-5, 70});
  // The values set above must come back after the restore, while the null pen, black brush and arc
  // direction below must not stay. The restore, played by hand later, carries the signed word -1,
  // which means the latest save.
  emf.Words(kEmrSaveDC, {});
  // The high bit marks a stock object, which takes no slot in the handle table.
  emf.Words(kEmrSelectObject, {0x80000008});  // the stock null pen
  emf.Words(kEmrSelectObject, {0x80000004});  // the stock black brush
  emf.Words(kEmrSetArcDirection, {kArcClockwise});
  const std::unique_ptr<MetafileContext> owner = PlayAll(emf);
  ASSERT_TRUE(owner);
  MetafileContext* dc = owner.get();
  EXPECT_EQ(dc->state.pen.style & kPenStyleMask, kPenNull);
  EXPECT_EQ(dc->state.brush.style, kBrushSolid);
  EXPECT_EQ(dc->state.brush.color, 0u);
  EXPECT_EQ(dc->state.arcDirection, kArcClockwise);
  // Restoring the saved state brings back what was selected before it.
  ASSERT_TRUE(PlayMetafileRecord(dc, MetafileRecord{kEmrRestoreDC, std::string("\xFF\xFF\xFF\xFF", 4)}));
  EXPECT_EQ(dc->state.pen.width, 3);
  EXPECT_EQ(dc->state.pen.color, 0x123456u);
  EXPECT_EQ(dc->state.brush.style, kBrushHatched);
  EXPECT_EQ(dc->state.font.height, -20);
  EXPECT_EQ(dc->state.font.escapement, 450);
  EXPECT_EQ(dc->state.font.weight, 700);
  EXPECT_TRUE(dc->state.font.italic);
  EXPECT_EQ(dc->state.font.faceName, "Liberation Serif");
  EXPECT_EQ(dc->state.textColor, 0x0000FFu);
  EXPECT_EQ(dc->state.backColor, 0x808080u);
  EXPECT_EQ(dc->state.textAlign, kTextAlignCenter | kTextAlignBottom);
  EXPECT_EQ(dc->state.position.x, -5);
  EXPECT_EQ(dc->state.position.y, 70);
  // No record set this direction before the save, so this is the context's starting value coming
  // back.
  EXPECT_EQ(dc->state.arcDirection, kArcCounterClockwise);
  EXPECT_TRUE(dc->saved.empty());
}

TEST(MetafilePlayer, PathsCollectFiguresAndFlatten) {
  Emf emf(1);
  emf.Words(kEmrBeginPath, {});
  emf.Words(kEmrMoveToEx, {0, 0});
  emf.Words(kEmrLineTo, {10, 0});
  // The curve starts at the current point (10, 0), so three points make one whole curve: two
  // controls and the end.
  emf.Poly(kEmrPolyBezierTo, {{10, 10}, {20, 10}, {20, 0}});
  // Closing adds no point; it sets a flag on the last one, so this figure has five entries: a
  // move, a line and three for the curve.
  emf.Words(kEmrCloseFigure, {});
  emf.Box(kEmrRectangle, 30, 30, 40, 50);
  emf.Words(kEmrEndPath, {});
  const std::unique_ptr<MetafileContext> owner = PlayAll(emf);
  ASSERT_TRUE(owner);
  MetafileContext* dc = owner.get();
  EXPECT_FALSE(dc->pathOpen);
  const std::vector<uint8_t> types = {kPathMoveTo,
                                      kPathLineTo,
                                      kPathBezierTo,
                                      kPathBezierTo,
                                      kPathBezierTo | kPathCloseFigure,
                                      kPathMoveTo,
                                      kPathLineTo,
                                      kPathLineTo,
                                      kPathLineTo | kPathCloseFigure};
  EXPECT_EQ(dc->pathTypes, types);
  FlattenMetafilePath(dc);
  ASSERT_EQ(dc->pathPoints.size(), dc->pathTypes.size());
  // The move and line stay 2 points, the curve's three become 8 chord ends and the rectangle keeps
  // its 4 corners: 14 in all, with the curve at indexes 2 to 9.
  ASSERT_EQ(dc->pathPoints.size(), 2u + 8u + 4u);
  // The curve's chords end at its end point, closed there.
  EXPECT_EQ(dc->pathPoints[9].x, 20);
  EXPECT_EQ(dc->pathPoints[9].y, 0);
  EXPECT_EQ(dc->pathTypes[9], kPathLineTo | kPathCloseFigure);
  // With end heights 0 and control heights 10, the curve's height is 30t(1 - t): 7.5 halfway and
  // above 0 everywhere between the ends.
  for (size_t i = 2; i < 9; ++i) EXPECT_GT(dc->pathPoints[i].y, 0);
  // The rectangle fills indexes 10 to 13, so 12 is its third corner, with the right and bottom
  // sides kept at their full values.
  EXPECT_EQ(dc->pathPoints[12].x, 40);
  EXPECT_EQ(dc->pathPoints[12].y, 50);
  // Filling uses the path up.
  ASSERT_TRUE(PlayMetafileRecord(dc, MetafileRecord{kEmrFillPath, std::string(16, '\0')}));
  EXPECT_TRUE(dc->pathPoints.empty());
}

TEST(MetafilePlayer, RecordsThatDoNotHoldWhatTheySayAreRefused) {
  // Numbers are little-endian, and strings with zero bytes are given their lengths. Each record
  // breaks one rule: the second pen is long enough but names slot 0, the dashed pen announces 16
  // dashes with no bytes after the count, and the bezier has room for its 2 points, which are not
  // a multiple of three.
  const std::vector<std::pair<const char*, MetafileRecord>> cases = {
      {"pen without its colour", {kEmrCreatePen, std::string(12, '\0')}},
      {"pen in slot 0", {kEmrCreatePen, std::string(20, '\0')}},
      {"brush beyond the table", {kEmrCreateBrushIndirect, std::string("\x09\0\0\0", 4) + std::string(12, '\0')}},
      {"font cut short", {kEmrExtCreateFontIndirectW, std::string("\x01\0\0\0", 4) + std::string(40, '\0')}},
      {"extended pen with more dashes than bytes",
       {kEmrExtCreatePen, std::string("\x01\0\0\0", 4) + std::string(36, '\0') + std::string("\x10\0\0\0", 4)}},
      {"unknown stock object", {kEmrSelectObject, std::string("\x40\0\0\x80", 4)}},
      {"move without its point", {kEmrMoveToEx, std::string(4, '\0')}},
      {"bezier points not in threes",
       {kEmrPolyBezierTo16, std::string(16, '\0') + std::string("\x02\0\0\0", 4) + std::string(8, '\0')}},
  };
  for (const auto& [name, record] : cases) {
    SCOPED_TRACE(name);
    // A new context for each case, with slot 1 the one a record could fill. The width 7 is a
    // marker that shows whether a refused record touched the state.
    MetafileContext dc(2);
    dc.state.pen.width = 7;
    EXPECT_FALSE(PlayMetafileRecord(&dc, record));
    EXPECT_EQ(dc.state.pen.width, 7);
    EXPECT_EQ(dc.objects[1].kind, MetafileObject::kNone);
  }
  // Counts of a polypolygon checked one by one against the point count.
  std::vector<uint32_t> counts;
  std::vector<MetafilePoint> points;
  Emf emf(1);
  // The polygons hold 2 + 1 = 3 points, which does not agree with the 4 passed here.
  emf.PolyPoly(kEmrPolyPolygon16, {{{0, 0}, {1, 1}}, {{2, 2}}}, 4);
  std::vector<MetafileRecord> records;
  ASSERT_TRUE(ReadMetafileRecords(emf.Finish(), &records));
  EXPECT_FALSE(MetafilePolyPolyPoints(records[1], true, &counts, &points));
}

}  // namespace

namespace {

// A port drawing on a recorder that writes shape records: its lines, frames
// and strings come out as their own records, in device units (local units
// less the area's corner), each line with its last pixel.
TEST(MetafileShapeRecords, APortsLinesFramesAndStringsBecomeTheirRecords) {
  // The order is top, left, bottom, right, so device x is h - 200 and device y is v - 100: (210,
  // 110) becomes (10, 10).
  const Rect area{100, 200, 400, 600};
  MetafileRecorder recorder(area);
  recorder.SetShapeRecords(true);
  GrafPtr saved = GetPort();
  GrafPort port{};
  ASSERT_EQ(OpenPortOnDevice(&port, &recorder, &area, 1.0), noErr);
  SetPort(&port);
  PenSize(2, 2);
  MoveTo(210, 110);
  LineTo(260, 110);  // straight
  PenSize(1, 1);
  LineTo(280, 130);  // diagonal
  const Rect box{150, 300, 190, 350};
  FrameRect(&box);
  FrameOval(&box);
  MoveTo(220, 300);
  // The first byte is the string's length, not a character.
  const unsigned char ab[] = {2, 'A', 'B'};
  DrawString(ab);
  FlushPort(&port);
  ClosePort(&port);
  // The port is a local variable, so it must not stay current after the test returns.
  SetPort(saved);
  std::vector<MetafileRecord> records;
  ASSERT_TRUE(ReadMetafileRecords(recorder.Finish(), &records));
  MetafileContext dc(MetafileHandleCount(records.front()));
  std::vector<std::pair<MetafilePoint, MetafilePoint>> lines;
  std::vector<int32_t> penWidths;
  std::vector<std::vector<int32_t>> boxes;
  std::string text;
  // Each record is examined before it is played at the end of the loop, so the context still holds
  // the pen, brush and position the record draws with.
  for (const MetafileRecord& r : records) {
    if (r.type == kEmrLineTo) {
      int32_t x, y;
      ASSERT_TRUE(MetafileInt(r, 0, &x) && MetafileInt(r, 4, &y));
      // A line record holds just its end; its start is the position left by the records before it.
      lines.push_back({dc.state.position, MetafilePoint{x, y}});
      penWidths.push_back(dc.state.pen.width);
    }
    if (r.type == kEmrRectangle || r.type == kEmrEllipse) {
      std::vector<int32_t> b(5, int32_t(r.type));
      for (int i = 0; i < 4; ++i) ASSERT_TRUE(MetafileInt(r, size_t(4 * i), &b[size_t(i) + 1]));
      boxes.push_back(b);
      EXPECT_EQ(dc.state.brush.style, kBrushHollow);
    }
    if (r.type == kEmrExtTextOutW) {
      uint32_t n;
      ASSERT_TRUE(MetafileWord(r, 36, &n));
      int32_t x, y;
      ASSERT_TRUE(MetafileInt(r, 28, &x) && MetafileInt(r, 32, &y));
      EXPECT_EQ(x, 20);
      EXPECT_EQ(y, 200);
      // The text is read straight after the fixed fields, as 16-bit characters, and the low byte
      // is enough for these letters.
      for (uint32_t i = 0; i < n; ++i) text += r.data[68 + 2 * i];
      EXPECT_EQ(dc.state.textAlign, kTextAlignBaseline);
    }
    ASSERT_TRUE(PlayMetafileRecord(&dc, r)) << r.type;
  }
  // The straight line one unit longer, the diagonal one followed by a unit.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].first.x, 10);
  EXPECT_EQ(lines[0].first.y, 10);
  EXPECT_EQ(lines[0].second.x, 61);
  EXPECT_EQ(lines[0].second.y, 10);
  EXPECT_EQ(penWidths[0], 2);
  // The first line ended at 61 to show its last pixel, but the next starts at 60, where the port's
  // own pen stands.
  EXPECT_EQ(lines[1].first.x, 60);
  EXPECT_EQ(lines[1].second.x, 80);
  EXPECT_EQ(lines[1].second.y, 30);
  EXPECT_EQ(lines[2].second.x, 81);
  EXPECT_EQ(lines[2].second.y, 30);
  EXPECT_EQ(penWidths[1], 1);
  // Type, left, top, right, bottom: for the box, 300 - 200, 150 - 100, 350 - 200 and 190 - 100.
  const std::vector<std::vector<int32_t>> expected = {{int32_t(kEmrRectangle), 100, 50, 150, 90},
                                                      {int32_t(kEmrEllipse), 100, 50, 150, 90}};
  EXPECT_EQ(boxes, expected);
  EXPECT_EQ(text, "AB");
}

}  // namespace
