// Pictures of other programs read into elements and texts: hand-built
// metafiles of each shape record (each one also read by emf2svg-conv, which
// shows it is well formed), pictures pstoedit makes from PostScript, the
// pen and brush rules, and damaged or oversized records refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw/Geometry.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/picture/PictureImport.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/EmfBuilder.h"
#include "tests/support/EmfChecks.h"
#include "tests/support/ToolRun.h"

namespace {

using emf_builder::Emf;
using sheet_fixture::AddComponent;

// Metafile colours keep red in the lowest byte, then green, then blue, so 0x0000FF is red and not
// blue. White is the background colour in the pen and brush cases.
constexpr uint32_t kRed = 0x0000FF, kWhite = 0xFFFFFF;

// The pointers are borrowed from the picture's linked list and stay good only as long as the
// picture does, so the Imported they come from has to stay alive while they are used.
std::vector<const SheetElement*> ElementsOf(const PictureImport& p) {
  std::vector<const SheetElement*> out;
  for (const SheetElement* e = p.firstElement; e; e = e->next) out.push_back(e);
  return out;
}

std::vector<const SheetText*> TextsOf(const PictureImport& p) {
  std::vector<const SheetText*> out;
  for (const SheetText* t = p.firstText; t; t = t->next) out.push_back(t);
  return out;
}

// The data words are taken in pairs, in the order of Point's own fields: a polygon of 4 points has
// 8 words. The test on i + 1 keeps a last word without a partner from being read as half a point.
std::vector<Point> PolyPoints(const SheetElement* e) {
  const int16_t* d = SheetElementData(e);
  std::vector<Point> out;
  for (int i = 0; i + 1 < e->head.dataWords; i += 2) out.push_back(Point{d[i], d[i + 1]});
  return out;
}

// Runs the import in the constructor and disposes of the picture in the destructor, so an ASSERT
// that leaves a test early still frees it. A refused import is disposed of in the same way.
struct Imported {
  PictureImport picture;
  bool ok = false;
  std::string problem;
  Imported(const std::string& emf, bool fillRectangles = true) {
    ok = ImportMetafile(emf, fillRectangles, &picture, &problem);
  }
  ~Imported() { DisposePictureImport(&picture); }
};

// Written where emf2svg-conv can read it: it must take the picture whole.
void ExpectWellFormed(const std::string& emf, const std::string& name) {
  // A failed ASSERT leaves this helper and not the test that called it: without the converter the
  // test counts as failed but still goes on to its own import checks.
  ASSERT_TRUE(tool_run::Have("emf2svg-conv")) << "scripts/setup.sh installs it";
  testing_platform::ScratchFolder folder;
  const std::string path = folder.File(name + ".emf");
  testing_platform::WriteWholeFile(path, emf);
  const emf_checks::Svg svg = emf_checks::ConvertToSvg(path);
  EXPECT_EQ(svg.exitCode, 0) << name << ": " << svg.errors;
  // The exit code alone would also accept a run that wrote nothing, so the output has to hold the
  // start of an SVG too.
  EXPECT_NE(svg.text.find("<svg"), std::string::npos) << name;
}

// A pen of width 2 in red and a hollow brush.
Emf RedPen(uint32_t handles = 3) {
  // Slot 0 of a metafile's handle table stands for the metafile itself, so three handles leave
  // slots 1 and 2. The pen takes 1, and 2 stays free for a brush or font of the test.
  Emf emf(handles);
  emf.Pen(1, kPenSolid, 2, kRed);
  // The high bit marks a stock object, which needs no create record and takes no slot in the
  // handle table.
  emf.Words(kEmrSelectObject, {0x80000005});
  return emf;
}

// One record and the element it has to become. The draw function adds to a metafile that already
// has RedPen's pen and hollow brush, so a case that wants a fill must bring its own brush. An
// empty data list leaves the element's words unchecked.
struct ShapeCase {
  const char* name;
  std::function<void(Emf*)> draw;
  uint8_t kind;
  Rect bounds;  // the points' rectangle (top, left, bottom, right), or the POLY's first two
  bool filled;
  std::vector<int16_t> data;  // the element's data words
};

TEST(PictureImport, EachShapeRecordBecomesItsElement) {
  // Box takes left, top, right, bottom while Rect begins with the top, so the ellipse's 10, 20,
  // 110, 70 is expected as 20, 10, 70, 110.
  const std::vector<ShapeCase> cases = {
      {"ellipse", [](Emf* e) { e->Box(kEmrEllipse, 10, 20, 110, 70); }, kElementOval, {20, 10, 70, 110}, false, {}},
      {"rectangle", [](Emf* e) { e->Box(kEmrRectangle, 5, 6, 50, 60); }, kElementRect, {6, 5, 60, 50}, false, {}},
      {"rounded rectangle",
       [](Emf* e) {
         e->Box(kEmrRoundRect, 0, 0, 80, 40, {12, 8});
       },
       kElementRoundRect,
       {0, 0, 40, 80},
       false,
       {12, 8}},
      // Counter-clockwise (the default) from the right end to the top: the
      // clockwise angles run from the top (0) to the right (90).
      {"arc",
       [](Emf* e) {
         e->Box(kEmrArc, 0, 0, 100, 100, {100, 50, 50, 0});
       },
       kElementArc,
       {0, 0, 100, 100},
       false,
       {0, 90}},
      {"clockwise arc",
       [](Emf* e) {
         // The direction has to be set before the arc it governs. From the same two points the arc
         // now runs from the right (90) through the bottom and the left to the top (360), so the
         // words are 90 and 270: the second word is the sweep, not the end angle.
         e->Words(kEmrSetArcDirection, {kArcClockwise});
         e->Box(kEmrArc, 0, 0, 100, 100, {100, 50, 50, 0});
       },
       kElementArc,
       {0, 0, 100, 100},
       false,
       {90, 270}},
      {"pie, filled",
       [](Emf* e) {
         e->Brush(2, kBrushSolid, 0x00FF00);
         // Counter-clockwise from the bottom (50, 100) to the right end (100, 50). As clockwise
         // angles this starts at the right, 90, and sweeps 90 more to the bottom at 180. The solid
         // brush has taken the place of the hollow one, hence the fill.
         e->Box(kEmrPie, 0, 0, 100, 100, {50, 100, 100, 50});
       },
       kElementArc,
       {0, 0, 100, 100},
       true,
       {90, 90}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Emf emf = RedPen();
    c.draw(&emf);
    const std::string bytes = emf.Finish();
    // Checked before the import, so that a mistake in the hand-built bytes shows up as such and is
    // not taken for a fault of the reader.
    ExpectWellFormed(bytes, c.name);
    Imported in(bytes);
    ASSERT_TRUE(in.ok) << in.problem;
    const auto elements = ElementsOf(in.picture);
    ASSERT_EQ(elements.size(), 1u);
    const SheetElement* e = elements[0];
    EXPECT_EQ(e->head.kind, c.kind);
    EXPECT_EQ(e->head.pen, 2);
    EXPECT_EQ((e->head.elementFlags[0] & kElementFilled) != 0, c.filled);
    EXPECT_EQ(e->head.points[0].v, c.bounds.top);
    EXPECT_EQ(e->head.points[0].h, c.bounds.left);
    EXPECT_EQ(e->head.points[1].v, c.bounds.bottom);
    EXPECT_EQ(e->head.points[1].h, c.bounds.right);
    // An element may hold more words than the case lists, so the count is a lower limit. It is an
    // ASSERT because the loop below would otherwise read past the element's data.
    ASSERT_GE(e->head.dataWords, int16_t(c.data.size()));
    for (size_t i = 0; i < c.data.size(); ++i) EXPECT_EQ(SheetElementData(e)[i], c.data[i]) << "word " << i;
    // With a single element and no text, the picture's smallest corner has to be that element's
    // bounds, which are compared here instead of its points.
    EXPECT_EQ(in.picture.minimum.v, e->head.bounds.top);
    EXPECT_EQ(in.picture.minimum.h, e->head.bounds.left);
  }
}

TEST(PictureImport, PathsBecomeTheirFigures) {
  Emf emf = RedPen();
  // The records up to EndPath only collect the path, and StrokePath is what draws it. The MoveTo
  // after CloseFigure begins a second figure, so one path gives two elements.
  emf.Words(kEmrBeginPath, {});
  emf.Words(kEmrMoveToEx, {10, 10});
  emf.Words(kEmrLineTo, {60, 10});
  emf.Words(kEmrLineTo, {60, 40});
  emf.Words(kEmrCloseFigure, {});
  emf.Words(kEmrMoveToEx, {100, 100});
  // The three points are two control points and the end. The curve starts at the current position,
  // (100, 100), which the MoveTo before it has set.
  emf.Poly(kEmrPolyBezierTo16, {{120, 80}, {160, 80}, {180, 100}});
  emf.Words(kEmrEndPath, {});
  emf.Words(kEmrStrokePath, {0, 0, 200, 200});
  const std::string bytes = emf.Finish();
  ExpectWellFormed(bytes, "path");
  Imported in(bytes);
  ASSERT_TRUE(in.ok) << in.problem;
  const auto elements = ElementsOf(in.picture);
  ASSERT_EQ(elements.size(), 2u);
  // The closed triangle ends with its first point again.
  const auto triangle = PolyPoints(elements[0]);
  // Three corners, (10, 10), (60, 10) and (60, 40), and the first one repeated make four points.
  ASSERT_EQ(triangle.size(), 4u);
  EXPECT_EQ(triangle.front().h, 10);
  EXPECT_EQ(triangle.back().h, 10);
  EXPECT_EQ(triangle[2].v, 40);
  EXPECT_FALSE(elements[0]->head.elementFlags[0] & kElementFilled);
  // The curve was flattened into chords from its start to its end.
  const auto curve = PolyPoints(elements[1]);
  // The start and the record's three points would make four, so more than four shows that the
  // curve was divided and its control points were not simply joined by lines.
  ASSERT_GT(curve.size(), 4u);
  EXPECT_EQ(curve.front().h, 100);
  EXPECT_EQ(curve.back().h, 180);
  EXPECT_EQ(curve.back().v, 100);
  // v grows downwards. The ends lie at 100 and the control points at 80, so the curve bows
  // upwards, as far as (100 + 240 + 240 + 100) / 8 = 85, and must not dip below its ends.
  for (const Point& p : curve) EXPECT_LE(p.v, 100);
}

// Polygons come in closed (once), polylines as they are; a POLYLINETO
// starts at the current position.
TEST(PictureImport, PolygonsAreClosedOncePolylinesAreNot) {
  Emf emf = RedPen();
  emf.Poly(kEmrPolygon16, {{0, 0}, {10, 0}, {10, 10}});
  // This polygon already ends with its first point, so closing it must not add a fifth one.
  emf.PolyPoly(kEmrPolyPolygon, {{{20, 0}, {30, 0}, {30, 10}, {20, 0}}});
  emf.Poly(kEmrPolyline, {{40, 0}, {50, 0}, {50, 10}});
  emf.Words(kEmrMoveToEx, {60, 0});
  // The two points follow the current position, (60, 0), which becomes the first of three.
  emf.Poly(kEmrPolylineTo16, {{70, 0}, {70, 10}});
  const std::string bytes = emf.Finish();
  ExpectWellFormed(bytes, "polygons");
  Imported in(bytes);
  ASSERT_TRUE(in.ok) << in.problem;
  const auto elements = ElementsOf(in.picture);
  ASSERT_EQ(elements.size(), 4u);
  const std::vector<std::vector<int>> starts = {{0, 0}, {20, 0}, {40, 0}, {60, 0}};
  // The first polygon grows from 3 points to 4 by being closed, the second arrives closed with 4,
  // the polyline keeps its 3, and the last shape has its start and 2 more.
  const std::vector<size_t> counts = {4, 4, 3, 3};
  const std::vector<bool> closed = {true, true, false, false};
  for (size_t i = 0; i < elements.size(); ++i) {
    SCOPED_TRACE(i);
    const auto points = PolyPoints(elements[i]);
    ASSERT_EQ(points.size(), counts[i]);
    EXPECT_EQ(points.front().h, starts[i][0]);
    EXPECT_EQ(points.front().v, starts[i][1]);
    EXPECT_EQ(points.back().h == points.front().h && points.back().v == points.front().v, closed[i]);
  }
}

TEST(PictureImport, WideAndNarrowStringsBecomeSelectedTexts) {
  // Two fonts go into slots 2 and 3, and slot 0 is reserved, so the table needs four handles.
  Emf emf(4);
  emf.Font(3, -24, 0, 700, "Liberation Sans");
  // Makes the point of each text record the start of its baseline, which is what the anchor checks
  // at the end of the test rely on.
  emf.Words(kEmrSetTextAlign, {kTextAlignBaseline});
  // The line end at the end of the string must not reach the text: the result is expected to be
  // just "Wide".
  emf.Text(kEmrExtTextOutW, 100, 200, "Wide\r\n");
  // The angle is in tenths of a degree, so 900 is a quarter turn, and it counts counter-clockwise.
  emf.Font(2, -24, 900, 400, "Liberation Sans");
  emf.Text(kEmrExtTextOutA, 300, 400, "Up");
  // An empty string makes no text at all.
  emf.Text(kEmrExtTextOutA, 300, 400, "");
  // Zero bytes would end the string where it is kept: they are left out.
  emf.Text(kEmrExtTextOutA, 300, 400, std::string("\0\0", 2));
  emf.Text(kEmrExtTextOutA, 300, 400, std::string("N\0o", 3));
  const std::string bytes = emf.Finish();
  ExpectWellFormed(bytes, "texts");
  Imported in(bytes);
  ASSERT_TRUE(in.ok) << in.problem;
  const auto texts = TextsOf(in.picture);
  // Five text records give three texts: the empty one and the one of nothing but zero bytes are
  // dropped, and "N\0o" closes up to "No".
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(SheetTextString(texts[0], in.picture.pool), "Wide");
  EXPECT_EQ(SheetTextString(texts[1], in.picture.pool), "Up");
  EXPECT_EQ(SheetTextString(texts[2], in.picture.pool), "No");
  for (const SheetText* t : texts) {
    // The kind is that of a designator, but together with the free flag it marks plain text that
    // belongs to no component.
    EXPECT_EQ(t->stored.textKind, kTextRefDes);
    EXPECT_TRUE(TextFlagsWord(t) & kTextFlagFree);
    EXPECT_TRUE(TextFlagsWord(t) & kTextFlagSelected);
  }
  // 24 pixels are 18 points; weight 700 is bold.
  EXPECT_EQ(texts[0]->style->size, 18);
  EXPECT_TRUE(texts[0]->style->face & kFaceBold);
  EXPECT_FALSE(texts[1]->style->face & kFaceBold);
  // The baseline's start is the record's point; the second turned by 90.
  const Point a0 = DefaultTextAnchor(texts[0]);
  EXPECT_EQ(a0.v, 200);
  EXPECT_EQ(a0.h, 100);
  // A quarter turn counter-clockwise is expected as both flags together, since 90 and 180 add up
  // to 270. The mask leaves the other flags of the word out of the comparison.
  EXPECT_EQ(TextFlagsWord(texts[1]) & (kTextFlagRotated90 | kTextFlagRotated180),
            kTextFlagRotated90 | kTextFlagRotated180);
  const Point a1 = DefaultTextAnchor(texts[1]);
  EXPECT_EQ(a1.v, 400);
  EXPECT_EQ(a1.h, 300);
}

TEST(PictureImport, PenAndBrushDecideOutlineAndFill) {
  struct Case {
    const char* name;
    uint32_t penStyle, brushStyle, brushColor;
    bool fillRectangles;
    int made;  // -1: nothing made
    bool filled;
    int pen;
  };
  // White counts as background, so a white brush fills nothing and only the outline is left. Where
  // there is no outline either, the shape disappears. A coloured fill without an outline is kept,
  // and its pen is then 1 and not the width 3 of the pen record.
  const std::vector<Case> cases = {
      {"background-coloured fill comes as outline", kPenSolid, kBrushSolid, kWhite, true, 1, false, 3},
      {"coloured fill", kPenSolid, kBrushSolid, kRed, true, 1, true, 3},
      {"rectangles unfilled when asked", kPenSolid, kBrushSolid, kRed, false, 1, false, 3},
      {"null pen, background brush: dropped", kPenNull, kBrushSolid, kWhite, true, -1, false, 0},
      {"null pen, coloured brush: filled with pen 1", kPenNull, kBrushSolid, kRed, true, 1, true, 1},
      {"null pen, hollow brush: dropped", kPenNull, kBrushHollow, kRed, true, -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Emf emf(3);
    emf.Pen(1, c.penStyle, 3, 0);
    emf.Brush(2, c.brushStyle, c.brushColor);
    emf.Box(kEmrRectangle, 0, 0, 30, 30);
    Imported in(emf.Finish(), c.fillRectangles);
    // A shape that is dropped is no error: the import still succeeds, just with an empty picture.
    ASSERT_TRUE(in.ok) << in.problem;
    const auto elements = ElementsOf(in.picture);
    ASSERT_EQ(int(elements.size()), c.made < 0 ? 0 : c.made);
    EXPECT_EQ(PictureImportMadeSomething(in.picture), c.made > 0);
    // The dropped cases end here, as they have no element whose fill and pen could be checked.
    if (elements.empty()) continue;
    EXPECT_EQ((elements[0]->head.elementFlags[0] & kElementFilled) != 0, c.filled);
    EXPECT_EQ(elements[0]->head.pen, c.pen);
  }
}

TEST(PictureImport, DamagedAndOversizedRecordsAreRefusedWhole) {
  // One point more than an element may hold. The list is cut to the exact limit after the loop, so
  // both sides of the limit are tried.
  std::vector<std::pair<int32_t, int32_t>> many(kMaxPicturePolyPoints + 1);
  // x starts again after 999 and y goes up by one for each thousand points, 2500 giving (500, 2).
  // This keeps the coordinates small, so that the count is the reason for the refusal and not a
  // number beyond 16 bits.
  for (size_t i = 0; i < many.size(); ++i) many[i] = {int32_t(i % 1000), int32_t(i / 1000)};
  const std::vector<std::pair<const char*, std::function<void(Emf*)>>> cases = {
      {"point count beyond the record",
       [](Emf* e) {
         // The last argument is the count written into the record: it claims 3 points where 2 are
         // present.
         e->Poly(kEmrPolyline16, {{0, 0}, {5, 5}}, 3);
       }},
      {"huge point count",
       [](Emf* e) {
         // At 8 bytes a point this count comes to 2 to the power of 33 bytes. In 32 bits that
         // product wraps round to 0 and would seem to fit the record, so this case catches a size
         // check that overflows.
         e->Poly(kEmrPolygon, {{0, 0}, {5, 5}}, 0x40000000);
       }},
      {"polygon counts not adding up",
       [](Emf* e) {
         // The record claims 4 points while its one polygon has 3.
         e->PolyPoly(kEmrPolyPolygon16, {{{0, 0}, {5, 0}, {5, 5}}}, 4);
       }},
      {"text longer than its record", [](Emf* e) { e->Text(kEmrExtTextOutW, 0, 0, "abc", 40); }},
      {"x beyond 16 bits",
       [](Emf* e) {
         // The largest 16-bit coordinate is 32767. Cutting 40000 down to 16 bits would turn it
         // into a negative number without notice, so the record has to be refused.
         e->Poly(kEmrPolyline, {{0, 0}, {40000, 5}});
       }},
      {"y beyond 16 bits", [](Emf* e) { e->Box(kEmrEllipse, 0, -40000, 10, 10); }},
      {"line end beyond 16 bits",
       [](Emf* e) {
         e->Words(kEmrLineTo, {5, 70000});
       }},
      {"more points than a shape holds", [&many](Emf* e) { e->Poly(kEmrPolyline, many); }},
      {"pen in a slot outside the table",
       [](Emf* e) {
         // RedPen's table has three slots, so 9 lies outside it.
         e->Words(kEmrCreatePen, {9, 0, 1, 0, 0});
       }},
      {"short record",
       [](Emf* e) {
         // A rectangle needs four coordinates and this record has two, so reading the rest would
         // run beyond its end.
         e->Words(kEmrRectangle, {1, 2});
       }},
  };
  for (const auto& [name, draw] : cases) {
    SCOPED_TRACE(name);
    // A good rectangle goes before the damaged record in each case. A reader that stopped at the
    // damage and kept what it had made would fail the last check.
    Emf emf = RedPen();
    emf.Box(kEmrRectangle, 0, 0, 10, 10);  // made before the damage
    draw(&emf);
    Imported in(emf.Finish());
    EXPECT_FALSE(in.ok);
    EXPECT_FALSE(in.problem.empty());
    EXPECT_FALSE(PictureImportMadeSomething(in.picture));
  }
  // The largest polygon an element holds comes in whole.
  many.pop_back();
  Emf emf = RedPen();
  // A polyline is used because it is not closed: a polygon at the limit could need one more point
  // for its closing corner.
  emf.Poly(kEmrPolyline, many);
  Imported in(emf.Finish());
  ASSERT_TRUE(in.ok) << in.problem;
  ASSERT_EQ(ElementsOf(in.picture).size(), 1u);
  EXPECT_EQ(PolyPoints(ElementsOf(in.picture)[0]).size(), size_t(kMaxPicturePolyPoints));
}

// PostScript drawn by pstoedit into a metafile as another program would
// put it on the clipboard: one unit of PostScript is 20 of the metafile's,
// its y turned over on a 792-point page.
TEST(PictureImport, ReadsWhatPstoeditWrites) {
  ASSERT_TRUE(tool_run::Have("pstoedit")) << "scripts/setup.sh installs it";
  testing_platform::ScratchFolder folder;
  const std::string ps = folder.File("drawing.ps"), emfPath = folder.File("drawing.emf");
  testing_platform::WriteWholeFile(
      ps,
      "%!PS\n"
      "newpath 100 700 moveto 200 650 lineto 1 setlinewidth stroke\n"
      "newpath 300 500 moveto 400 500 lineto 400 600 lineto closepath 1 0 0 setrgbcolor fill\n"
      "0 0 1 setrgbcolor /Helvetica findfont 12 scalefont setfont 50 400 moveto (Hello) show\n"
      "showpage\n");
  const tool_run::Run run =
      tool_run::RunTool("pstoedit", {"-q", "-f", "emf", QString::fromStdString(ps), QString::fromStdString(emfPath)});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string bytes = testing_platform::ReadWholeFile(emfPath);
  std::vector<MetafileRecord> records;
  // Reading the records on their own first tells a file that cannot be parsed from one whose
  // contents the import turns down.
  ASSERT_TRUE(ReadMetafileRecords(bytes, &records));
  Imported in(bytes);
  ASSERT_TRUE(in.ok) << in.problem;
  const auto elements = ElementsOf(in.picture);
  std::vector<const SheetElement*> lines, polys;
  // Whatever is not a line goes into the second list, so the size check on it also shows that no
  // further element of another kind was made.
  for (const SheetElement* e : elements) (e->head.kind == kElementLine ? lines : polys).push_back(e);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->head.points[0].h, 100 * 20);
  // PostScript counts y from the bottom of the page: 700 is 92 points below the top, which makes
  // 1840 units.
  EXPECT_EQ(lines[0]->head.points[0].v, (792 - 700) * 20);
  EXPECT_EQ(lines[0]->head.points[1].h, 200 * 20);
  EXPECT_EQ(lines[0]->head.points[1].v, (792 - 650) * 20);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0]->head.kind, kElementPoly);
  EXPECT_TRUE(polys[0]->head.elementFlags[0] & kElementFilled);
  const auto corners = PolyPoints(polys[0]);
  // Three corners and the closing point are the least there can be. More are allowed, as the
  // outline may name a corner twice.
  ASSERT_GE(corners.size(), 4u);
  EXPECT_EQ(corners.front().h, corners.back().h);
  EXPECT_EQ(corners.front().v, corners.back().v);
  Rect box = polys[0]->head.bounds;
  // The bounds may be wider than the corners but not narrower: they must take in 6000 to 8000
  // across and 3840 to 5840 down.
  EXPECT_LE(box.left, 300 * 20);
  EXPECT_GE(box.right, 400 * 20);
  EXPECT_LE(box.top, (792 - 600) * 20);
  EXPECT_GE(box.bottom, (792 - 500) * 20);
  const auto texts = TextsOf(in.picture);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(SheetTextString(texts[0], in.picture.pool), "Hello");
  // The smallest corner is that of the texts' and elements' rectangles.
  int16_t top = texts[0]->stored.bounds.top, left = texts[0]->stored.bounds.left;
  for (const SheetElement* e : elements) {
    top = std::min(top, e->head.bounds.top);
    left = std::min(left, e->head.bounds.left);
  }
  EXPECT_EQ(in.picture.minimum.v, top);
  EXPECT_EQ(in.picture.minimum.h, left);
}

// A picture of the suite's own drawing (its marker comment first, shape
// records on): lines come back at the lengths they were drawn, and the
// same records without the marker keep what the system's line adds.
TEST(PictureImport, OwnPicturesComeBackAtTheirDrawnLengths) {
  const Rect area{0, 0, 200, 300};
  // Draws the same shapes with or without the marker, so that any difference between the two
  // imports comes from the marker alone.
  auto draw = [&](bool own) {
    MetafileRecorder recorder(area);
    recorder.SetShapeRecords(true);
    if (own) recorder.Comment(kOwnPictureComment, sizeof kOwnPictureComment);
    GrafPtr saved = GetPort();
    GrafPort port{};
    // An ASSERT can't stand here, because it returns without a value and this lambda returns the
    // recorded bytes.
    EXPECT_EQ(OpenPortOnDevice(&port, &recorder, &area, 1.0), noErr);
    SetPort(&port);
    MoveTo(10, 10);
    LineTo(60, 10);
    LineTo(60, 40);
    LineTo(90, 70);
    LineTo(90, 90);
    const Rect box{100, 20, 150, 120};
    FrameOval(&box);
    TextSize(12);
    MoveTo(30, 180);
    // A Pascal string: the first byte is the length, 3, and the characters follow without a
    // closing zero.
    const unsigned char s[] = {3, 'R', '1', '2'};
    DrawString(s);
    FlushPort(&port);
    ClosePort(&port);
    // The port is a local variable, so the earlier port has to be current again before the lambda
    // returns.
    SetPort(saved);
    return recorder.Finish();
  };
  const std::string ownBytes = draw(true);
  ExpectWellFormed(ownBytes, "own");
  Imported own(ownBytes);
  ASSERT_TRUE(own.ok) << own.problem;
  Imported other(draw(false));
  ASSERT_TRUE(other.ok) << other.problem;
  auto ends = [](const PictureImport& p) {
    std::vector<std::vector<int>> out;
    for (const SheetElement* e : ElementsOf(p))
      if (e->head.kind == kElementLine)
        out.push_back({e->head.points[0].h, e->head.points[0].v, e->head.points[1].h, e->head.points[1].v});
    return out;
  };
  const std::vector<std::vector<int>> drawn = {{10, 10, 60, 10}, {60, 10, 60, 40}, {60, 40, 90, 70}, {90, 70, 90, 90}};
  EXPECT_EQ(ends(own.picture), drawn);
  // Without the marker each stroke reaches one unit further. The straight ones simply grow, from
  // 60 to 61, while the diagonal keeps its end at (90, 70) and is followed by a separate piece to
  // (91, 70). Four strokes thus give five lines.
  const std::vector<std::vector<int>> longer = {
      {10, 10, 61, 10}, {60, 10, 60, 41}, {60, 40, 90, 70}, {90, 70, 91, 70}, {90, 70, 90, 91}};
  EXPECT_EQ(ends(other.picture), longer);
  const auto elements = ElementsOf(own.picture);
  // Four lines and the oval, which was drawn last and so stands at index 4.
  ASSERT_EQ(elements.size(), 5u);
  EXPECT_EQ(elements[4]->head.kind, kElementOval);
  EXPECT_EQ(elements[4]->head.points[0].v, 100);
  EXPECT_EQ(elements[4]->head.points[1].h, 120);
  EXPECT_FALSE(elements[4]->head.elementFlags[0] & kElementFilled);
  const auto texts = TextsOf(own.picture);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(SheetTextString(texts[0], own.picture.pool), "R12");
  EXPECT_EQ(texts[0]->style->size, 12);
  const Point anchor = DefaultTextAnchor(texts[0]);
  EXPECT_EQ(anchor.h, 30);
  EXPECT_EQ(anchor.v, 180);
}

}  // namespace

namespace {

// What a picture made goes to the scrap with its top-left corner at (0, 0):
// its elements in one selected graphic component, its texts beside it.
TEST(PictureScrap, ThePictureLandsAtTheOriginInOneGraphicComponent) {
  Emf emf = RedPen();
  emf.Box(kEmrRectangle, 100, 50, 160, 90);
  emf.Box(kEmrEllipse, 200, 80, 260, 120);
  emf.Font(2, -16, 0, 400, "Liberation Sans");
  emf.Words(kEmrSetTextAlign, {kTextAlignBaseline});
  emf.Text(kEmrExtTextOutA, 120, 150, "Note");
  Imported in(emf.Finish());
  ASSERT_TRUE(in.ok) << in.problem;
  SheetRecord* scrap = NewSheetRecord();
  ASSERT_NE(scrap, nullptr);
  // Something already in the scrap, to show that the picture replaces the old contents and is not
  // added to them.
  AddComponent(scrap, 1, Point{5, 5}, "OLD");
  Rect bounds;
  ASSERT_TRUE(MovePictureIntoScrap(&in.picture, scrap, &bounds));
  // The contents have moved to the scrap and the picture is left empty, so the destructor of
  // Imported has nothing of the scrap's to free.
  EXPECT_FALSE(PictureImportMadeSomething(in.picture));
  ASSERT_NE(scrap->firstComponent, nullptr);
  // First and last being the same means a single component, so the old one is gone.
  EXPECT_EQ(scrap->firstComponent, scrap->lastComponent);
  const SheetComponent* c = scrap->firstComponent;
  EXPECT_EQ(c->stored.componentFlags[0], kComponentSelected | kComponentPlainGraphic);
  int elements = 0;
  for (const SheetElement* e = c->firstElement; e; e = e->next) ++elements;
  EXPECT_EQ(elements, 2);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.left, 0);
  // The rectangle and the oval kept their distance.
  EXPECT_EQ(c->firstElement->next->head.points[0].h - c->firstElement->head.points[0].h, 100);
  ASSERT_NE(scrap->firstText, nullptr);
  EXPECT_EQ(scrap->firstText->stored.textKind, kTextRefDes);
  // The string is looked up in the scrap's pool and no longer in the picture's, so the move has to
  // carry it over.
  EXPECT_EQ(SheetTextString(scrap->firstText, scrap->namePool), "Note");
  EXPECT_GE(bounds.bottom, scrap->firstText->stored.bounds.bottom);
  DisposeSheetRecord(scrap);
}

// Plain text becomes a picture of strings, then free texts in the style,
// one per line, from the scrap's top-left corner down.
TEST(PictureScrap, PlainTextComesInAsFreeTextsInTheStyle) {
  // The texts' bounds depend on the fonts, so the test first makes sure the expected ones are in
  // use.
  ASSERT_EQ(testing_platform::PinnedFontsProblem(), "");
  TextStyle* style = NewTextStyle(gApplicationZone, DefaultTextStyle());
  SetTextStyleSize(style, 14);
  const std::string emf = TypesetTextPicture("First line\rSecond", style);
  ExpectWellFormed(emf, "typeset");
  Imported in(emf);
  ASSERT_TRUE(in.ok) << in.problem;
  // The typeset picture is recognised as the suite's own, which is why its texts become loose ones
  // below and not the free designator kind that foreign pictures get.
  EXPECT_TRUE(in.picture.ownPicture);
  EXPECT_EQ(ElementsOf(in.picture).size(), 0u);
  SheetRecord* scrap = NewSheetRecord();
  Rect bounds;
  ASSERT_TRUE(MovePictureIntoScrap(&in.picture, scrap, &bounds));
  // No elements means no graphic component: the scrap holds texts and nothing else.
  EXPECT_EQ(scrap->firstComponent, nullptr);
  std::vector<std::string> lines;
  for (const SheetText* t = scrap->firstText; t; t = t->next) {
    lines.push_back(SheetTextString(t, scrap->namePool));
    EXPECT_EQ(t->stored.textKind, kTextLoose);
    EXPECT_FALSE(TextFlagsWord(t) & kTextFlagFree);
    EXPECT_EQ(t->style->size, 14);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"First line", "Second"}));
  // Makes sure that the scrap's first and last text exist before the checks below use them.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(scrap->firstText->stored.bounds.left, 0);
  EXPECT_EQ(scrap->firstText->stored.bounds.left, scrap->lastText->stored.bounds.left);
  EXPECT_GT(scrap->lastText->stored.bounds.top, scrap->firstText->stored.bounds.top);
  DisposeSheetRecord(scrap);
  DisposeTextStyle(style);
}

}  // namespace
