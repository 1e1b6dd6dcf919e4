// The sheet's picture: the grid at the steps it is drawn at, the paper
// frame, page breaks at every output scale, wires drawn once, and the whole
// sheet at three zoom levels (written to QUORL_SCREENSHOT_DIR when set).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/schematic/support/SheetScene.h"
#include "tests/support/PictureChecks.h"

namespace {

using namespace editor_test;

class SheetDrawing : public DrawingTest {
 protected:
  void TearDown() override {
    HandSheetPageInfo(nullptr);
    DrawingTest::TearDown();
  }
};

struct PageCase {
  int16_t scale;
  int16_t height, width;  // points, worked out by hand from the formula
};

TEST_F(SheetDrawing, PrintPageAtEveryOutputScale) {
  // A letter page at 300 dots per inch: 2550 x 3300 dots. Dots per point at
  // scale s are 300 / ((100 / s) x 72).
  const PrinterPageInfo letter{2550, 3300, 300};
  const std::vector<PageCase> cases = {
      {25, 3168, 2448}, {100, 792, 612}, {101, 784, 606}, {150, 528, 408}, {400, 198, 153}, {0, 792, 612},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.scale);
    Point size{0, 0};
    ASSERT_TRUE(PrintPageInPoints(letter, c.scale, &size));
    EXPECT_EQ(size.v, c.height);
    EXPECT_EQ(size.h, c.width);
  }
  Point size{0, 0};
  EXPECT_FALSE(PrintPageInPoints(PrinterPageInfo{0, 3300, 300}, 100, &size));
  EXPECT_FALSE(PrintPageInPoints(PrinterPageInfo{2550, 3300, 0}, 100, &size));
}

struct GridStepCase {
  int32_t step;
  int16_t scale;
  int32_t drawn;
};

TEST_F(SheetDrawing, GridStepDoublesUntilItSpansMoreThanThreePixels) {
  const std::vector<GridStepCase> cases = {
      {9, 100, 9},
      {9, 25, 18},
      {9, 10, 36},
      {1, 100, 4},
      {3, 100, 6},
      // A step below 1, from a damaged sheet or preferences, takes the default.
      {0, 100, 9},
      {-5, 100, 9},
      {0, 25, 18},
      {-32768, 1, 576},
  };
  for (const GridStepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " at " << c.scale);
    EXPECT_EQ(SheetGridDrawStep(c.step, c.scale), c.drawn);
  }
}

TEST_F(SheetDrawing, GridDotsFallOnMultiplesOfTheStep) {
  gSheetDrawFlags = 0;
  {
    Canvas canvas(100, 100);
    DrawSheetGrid(9, nullptr);
    EXPECT_TRUE(canvas.Ink(0, 0));
    EXPECT_TRUE(canvas.Ink(9, 9));
    EXPECT_TRUE(canvas.Ink(90, 45));
    EXPECT_FALSE(canvas.Ink(10, 9));
    EXPECT_FALSE(canvas.Ink(9, 10));
    EXPECT_EQ(canvas.CountInk(), 12 * 12);  // 0, 9 .. 99
  }
  {
    // At 25 % the step doubles to 18 points, 4.5 pixels: 400 points hold 23 dots each way.
    Canvas canvas(100, 100, 25);
    DrawSheetGrid(9, nullptr);
    EXPECT_EQ(canvas.CountInk(), 23 * 23);
    EXPECT_TRUE(canvas.Ink(0, 0));
    EXPECT_TRUE(canvas.Ink(9, 9));  // 36 points
  }
  {
    // A step of 0 draws at the default instead of looping for ever.
    Canvas canvas(100, 100);
    DrawSheetGrid(0, nullptr);
    EXPECT_EQ(canvas.CountInk(), 12 * 12);
  }
  {
    // Cut to the clip rectangle.
    Canvas canvas(100, 100);
    Rect clip{0, 0, 50, 50};
    DrawSheetGrid(9, &clip);
    EXPECT_FALSE(canvas.Ink(72, 72));
    EXPECT_TRUE(canvas.Ink(45, 45));
  }
}

TEST_F(SheetDrawing, MediaFrameBySizeAndOrientation) {
  struct MediaCase {
    int16_t media;
    bool turned;
    int16_t h, v;
  };
  const std::vector<MediaCase> cases = {
      {0, false, 0, 0},       {6, false, 0, 0},      {-1, false, 0, 0},      {1, false, 792, 612},
      {1, true, 612, 792},    {2, false, 1224, 792}, {3, false, 1584, 1224}, {4, false, 2448, 1584},
      {5, false, 3168, 2448}, {5, true, 2448, 3168},
  };
  for (const MediaCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.media << (c.turned ? " turned" : ""));
    Point size = MediaFrameSize(c.media, c.turned);
    EXPECT_EQ(size.h, c.h);
    EXPECT_EQ(size.v, c.v);
  }
  SheetRecord* sheet = NewSheetRecord();
  sheet->stored.mediaSize = 1;
  gSheetDrawFlags = 0;
  Canvas canvas(800, 620, 100);
  DrawMediaFrame(sheet);
  // Gray pattern pen of 3: ink along the right edge (789..791), none inside.
  int onEdge = 0;
  for (int v = 100; v < 110; ++v) onEdge += canvas.Ink(790, v);
  EXPECT_GT(onEdge, 0);
  EXPECT_FALSE(canvas.Ink(400, 300));
  DisposeSheetRecord(sheet);
}

TEST_F(SheetDrawing, PageBreaksTurnThemselvesOffWithoutAPrinter) {
  SheetRecord* sheet = NewSheetRecord();
  sheet->stored.showPageBreaks = 1;
  gSheetDrawFlags = 0;
  Canvas canvas(100, 100);
  DrawPageBreaks(sheet);
  EXPECT_EQ(sheet->stored.showPageBreaks, 0);
  EXPECT_EQ(canvas.CountInk(), 0);
  HandSheetPageInfo([](SheetRecord*, PrinterPageInfo* info) {
    *info = PrinterPageInfo{2550, 3300, 300};
    return true;
  });
  sheet->stored.showPageBreaks = 1;
  sheet->printBlock.outputScale = 400;  // pages of 153 x 198 points
  Canvas second(400, 400);
  DrawPageBreaks(sheet);
  EXPECT_EQ(sheet->stored.showPageBreaks, 1);
  int near = 0;
  for (int v = 50; v < 58; ++v) near += second.Ink(153, v) || second.Ink(152, v);
  EXPECT_GT(near, 0);
  EXPECT_FALSE(second.Ink(100, 100));
  DisposeSheetRecord(sheet);
}

TEST_F(SheetDrawing, EachWireIsDrawnOncePerPass) {
  // The picture of the nets is each junction and each wire drawn once, and
  // the drawn-once marks are all cleared again when the pass ends.
  SheetRecord* sheet = sheet_fixture::BuildDrawnSheet(4);
  sheet->stored.showGrid = 0;
  sheet->stored.mediaSize = 0;
  gSheetDrawFlags = 0;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    SetSheetComponentBounds(c, Rect{-100, -100, -90, -90});
  for (SheetText* t = sheet->firstText; t; t = t->next) SetTextFlagsWord(t, kTextFlagHidden);
  Handle bus = sheet->firstBus;
  sheet->firstBus = sheet->lastBus = 0;
  Canvas drawn(1000, 1000, 30);
  DrawSheet(sheet, nullptr, nullptr);
  QImage sheetImage = drawn.Copy();
  Canvas byHand(1000, 1000, 30);
  int wires = 0;
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      DrawNetJunction(node, false, false);
      for (SheetWire* w : node->wireSlots) {
        if (!w) continue;
        EXPECT_EQ(w->flags[0] & kWireEditorMark, 0);
        if (w->startNode == node) DrawSheetWire(w, false, false), ++wires;
      }
    }
  EXPECT_EQ(wires, 6);  // three in a row: two nets of three wires
  EXPECT_TRUE(sheetImage == byHand.Copy());
  EXPECT_GT(byHand.CountInk(), 0);
  sheet->firstBus = sheet->lastBus = bus;
  DisposeSheetRecord(sheet);
}

TEST_F(SheetDrawing, FullSheetAtThreeZoomLevels) {
  ASSERT_EQ(testing_platform::PinnedFontsProblem(), "");
  SheetRecord* sheet = sheet_fixture::BuildDrawnSheet(60);
  SetDefaultSheetColors(gSheetDrawingSettings.colors);
  gSheetDrawingSettings.colorMode = true;
  gSheetDrawingSettings.smallestTextScale = 50;
  gSheetDrawFlags = kSheetDrawColor | kSheetDrawPinMarkers;
  // The whole sheet at 25 %, its top left at 100 % (with the red title) and
  // the first component at 400 %.
  struct Zoom {
    int16_t scale;
    int16_t width, height;
    int16_t left, top;
    const char* file;
    bool title;
  };
  for (const Zoom& z :
       {Zoom{25, 828, 648, 0, 0, "sheet-25.png", false}, Zoom{100, 900, 600, 0, 0, "sheet-100.png", true},
        Zoom{400, 800, 600, 120, 120, "sheet-400.png", false}}) {
    SCOPED_TRACE(z.scale);
    Canvas canvas(z.width, z.height, z.scale);
    SetOrigin(z.left, z.top);
    SetSheetBackColor();
    EraseRect(&canvas.port()->portRect);
    DrawSheet(sheet, nullptr, nullptr);
    QImage image = canvas.Copy();
    if (const char* dir = std::getenv("QUORL_SCREENSHOT_DIR"); dir && *dir)
      image.save(QString::fromUtf8(dir) + "/" + z.file);
    // Symbols in green, wires in blue, grid dots in gray; texts in red only
    // from the smallest text scale on.
    int green = 0, blue = 0, gray = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        uint32_t p = image.pixel(x, y) & 0xFFFFFF;
        green += p == 0x00FF00;
        blue += p == 0x0000FF;
        gray += p == 0x808080;
        red += p == 0xFF0000;
      }
    EXPECT_GT(green, 0);
    EXPECT_GT(blue, 0);
    EXPECT_GT(gray, 0);
    EXPECT_EQ(red > 0, z.title);
  }
  DisposeSheetRecord(sheet);
}

TEST_F(SheetDrawing, AnchorsAtTheEndsOfTheCurrentBusSegment) {
  struct AnchorCase {
    const char* name;
    Rect rect;
    uint8_t flags;
    Point first, second;
  };
  const std::vector<AnchorCase> cases = {
      {"horizontal bar", {100, 50, 102, 150}, 0, {100, 49}, {100, 150}},
      {"vertical bar", {50, 100, 150, 102}, 0, {49, 101}, {150, 101}},
      {"corner to corner", {50, 60, 90, 100}, kSegmentDiagonal, {50, 60}, {90, 100}},
  };
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.name);
    BusSegment segment{c.rect, {c.flags, 0}, 1};
    Point anchors[2];
    AnchorsFromBusSegment(&segment, anchors);
    EXPECT_EQ(anchors[0].v, c.first.v);
    EXPECT_EQ(anchors[0].h, c.first.h);
    EXPECT_EQ(anchors[1].v, c.second.v);
    EXPECT_EQ(anchors[1].h, c.second.h);
    // The handle answers within 3 points of its anchor and not beyond.
    EXPECT_EQ(HitAnchorHandle(anchors, anchors[1]), 1);
    EXPECT_EQ(HitAnchorHandle(anchors, Point{int16_t(anchors[0].v + 3), int16_t(anchors[0].h - 3)}), 0);
    EXPECT_EQ(HitAnchorHandle(anchors, Point{int16_t(anchors[0].v + 4), anchors[0].h}), -1);
  }
  Point none[2];
  AnchorsFromBusSegment(nullptr, none);
  EXPECT_EQ(HitAnchorHandle(none, kNoPoint), -1);
  // Handles are 5 x 5 squares; inverted twice they leave nothing.
  gSheetDrawFlags = 0;
  Canvas canvas(100, 100);
  Point anchors[2] = {{20, 20}, kNoPoint};
  DrawAnchorHandles(anchors, true);
  EXPECT_EQ(canvas.CountInk(), 25);
  EXPECT_TRUE(canvas.Ink(18, 18));
  EXPECT_TRUE(canvas.Ink(22, 22));
  DrawAnchorHandles(anchors, true);
  EXPECT_EQ(canvas.CountInk(), 0);
}

TEST_F(SheetDrawing, ANetSymbolButtonShowsItsImageCentredAndCutToTheButton) {
  Handle image = NewHandle(kNetSymbolImageBytes);
  ASSERT_NE(image, Handle(0));
  std::memset(HandleData(image), 0xFF, kNetSymbolImageBytes);
  auto ink = [&](int r, int c) { HandleData(image)[r * kNetSymbolImageRowBytes + c / 8] &= char(~(0x80 >> (c % 8))); };
  ink(0, 0);
  ink(18, 21);
  ink(18, 22);  // the image's last column does not fit a 22-pixel button
  gSheetDrawFlags = 0;
  Canvas canvas(60, 60);
  DrawNetSymbolButton(image, Rect{10, 10, 32, 32});
  EXPECT_EQ(canvas.CountInk(), 2);
  EXPECT_TRUE(canvas.Ink(10, 11));  // 3 rows spare: one above, two below
  EXPECT_TRUE(canvas.Ink(31, 29));
  DisposeHandle(image);
}

TEST_F(SheetDrawing, TheSymbolPreviewDrawsTheSymbolCentredInItsAreaAndTheNamesBelow) {
  const Rect preview{10, 10, 56, 54}, name{58, 10, 72, 54};
  SheetElement* body = NewRectElement(kElementRect, Point{200, 300}, Point{220, 330}, 1, 0, 0, false);
  SheetElement* wide = NewRectElement(kElementRect, Point{0, 0}, Point{400, 600}, 1, 0, 0, false);
  ASSERT_NE(body, nullptr);
  ASSERT_NE(wide, nullptr);
  struct Case {
    const char* what;
    SheetElement* element;
    bool libraryView;
  };
  for (const Case& c :
       {Case{"small", body, false}, Case{"wider than the area", wide, false}, Case{"library view", body, true}}) {
    SCOPED_TRACE(c.what);
    gSheetDrawFlags = kSheetDrawColor | kSheetDrawPinMarkers;
    Canvas canvas(100, 100);
    const Rect bounds = c.element->head.bounds;
    DrawSymbolPreview(preview, name, "Logic", "", c.element, bounds, c.libraryView);
    EXPECT_EQ(gSheetDrawFlags, kSheetDrawColor | kSheetDrawPinMarkers);  // given back
    int inside = 0, outside = 0, named = 0;
    for (int v = 0; v < 100; ++v)
      for (int h = 0; h < 100; ++h) {
        const bool inPreview = h >= preview.left && h < preview.right && v >= preview.top && v < preview.bottom;
        const bool inName = h >= name.left && h < name.right && v >= name.top && v < name.bottom;
        if (!canvas.Ink(h, v)) continue;
        inside += inPreview;
        named += inName;
        // The library name's descenders reach into the 2 rows between the areas.
        const bool gap = h >= preview.left && h < preview.right && v >= preview.bottom && v < name.top;
        outside += !inPreview && !inName && !gap;
      }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(named, 0);  // "EMPTY"
    if (c.libraryView) {
      EXPECT_GT(inside, (preview.right - preview.left) * (preview.bottom - preview.top) / 2);
    } else {
      EXPECT_GT(inside, 0);
      // Centred on the room left above the library's name (h 11-53, v 11-45,
      // centre 32, 28): the 30-point-wide outline's sides on row 28.
      if (c.element == body) {
        int first = -1, last = -1;
        for (int h = preview.left; h < preview.right; ++h)
          if (canvas.Ink(h, 28)) (first < 0 ? first : last) = h;
        EXPECT_NEAR(last - first, 30, 1);
        EXPECT_NEAR((first + last) / 2.0, 32, 1);
      }
    }
  }
  DisposeSheetElement(body);
  DisposeSheetElement(wide);
}

TEST_F(SheetDrawing, TinyWires) {
  SheetWire wire{};
  wire.start = Point{10, 10};
  for (auto [end, tiny] : std::vector<std::pair<Point, bool>>{
           {{10, 14}, true}, {{14, 14}, true}, {{10, 15}, false}, {{6, 10}, true}, {{5, 10}, false}}) {
    wire.end = end;
    EXPECT_EQ(IsTinyWire(&wire), tiny) << end.v << "," << end.h;
  }
  wire.end = Point{11, 11};
  wire.vertexCount = 2;
  EXPECT_FALSE(IsTinyWire(&wire));
}

TEST_F(SheetDrawing, RulerTicksEveryInchAndEveryStep) {
  ASSERT_EQ(testing_platform::PinnedFontsProblem(), "");
  Canvas canvas(400, 20);
  Rect visible{0, 0, 20, 400};
  DrawSheetRuler(0, visible, 9, 100);
  // Inch ticks from (x, 0) to (x, 12) at 0, 72, 144 ...; ticks of the grid
  // step (9 points: 4 pixels or more already) only from 10 to 12.
  EXPECT_TRUE(canvas.Ink(72, 0));
  EXPECT_TRUE(canvas.Ink(144, 5));
  EXPECT_FALSE(canvas.Ink(36, 5));
  EXPECT_TRUE(canvas.Ink(36, 11));
  EXPECT_TRUE(canvas.Ink(9, 11));
  EXPECT_TRUE(canvas.Ink(200, 13)) << "the base line";
  EXPECT_FALSE(canvas.Ink(200, 15));
  // The number 1 right of the first inch tick.
  bool number = false;
  for (int x = 74; x < 90; ++x)
    for (int y = 0; y < 10; ++y) number = number || canvas.Ink(x, y);
  EXPECT_TRUE(number);
}

}  // namespace
