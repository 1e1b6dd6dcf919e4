/*
 * Draws links and ties into an offscreen port and checks single pixels for colour, width and layer
 * choice. A DrawingBoard makes its own port current while it lives, sets the layer and highlight
 * colours, and puts the former port and highlight back when it goes. Link tests mostly build a
 * three-segment trace, draw it and read points on its segments, where white means nothing was
 * painted. Via pads are handed to a database hook, so that test records the elements it receives
 * and reads no pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "board/database/connectivity/NetDrawing.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "kit/BitStrings.h"
#include "platform/draw/QuickDraw.h"
#include "tests/board/support/NetFixtures.h"

namespace {

constexpr uint32_t kLayer2 = 0x00C00000;  // RGB colours of the layers in display mode 2
constexpr uint32_t kLayer3 = 0x0000A000;
constexpr uint32_t kLayer5 = 0x000000B0;
constexpr uint32_t kHighlight = 0x0000FF00;

// A colour board drawn into a white 200 x 200 offscreen port.
class DrawingBoard : public TestBoard {
 public:
  DrawingBoard() {
    Rect r{0, 0, 200, 200};
    EXPECT_EQ(NewOffscreenPort(&port_, 32, &r), noErr);
    // The port in use is noted before SetPort replaces it. Boards that share a scope are destroyed
    // in reverse order, so each hands back the port of the one made before it.
    GetPort(&previous_);
    SetPort(port_);
    LayerDisplaySettings& table = Design()->layerDisplayTable;
    table.displayMode = kDisplayColour;
    table.entries[2].modes[2].colour = int32_t(kLayer2);
    table.entries[3].modes[2].colour = int32_t(kLayer3);
    table.entries[5].modes[2].colour = int32_t(kLayer5);
    saved_ = gHighlightColour;
    gHighlightColour = int32_t(kHighlight);
  }
  ~DrawingBoard() {
    gHighlightColour = saved_;
    SetPort(previous_);
    DisposeOffscreenPort(port_);
  }
  // Reads the current port, not port_, so while a second DrawingBoard lives the first cannot be
  // sampled. The arguments are v then h, but GetCPixel takes h first. The high byte of each 16-bit
  // channel is kept: red 0xC000 gives 0xC00000.
  uint32_t Pixel(int v, int h) {
    RGBColor c;
    GetCPixel(int16_t(h), int16_t(v), &c);
    return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
  }
  // Samples every second row and column, 100 x 100 values, so a mark lying only on odd coordinates
  // would not show.
  std::vector<uint32_t> Image() {
    std::vector<uint32_t> all;
    for (int v = 0; v < 200; v += 2)
      for (int h = 0; h < 200; h += 2) all.push_back(Pixel(v, h));
    return all;
  }

 private:
  GrafPtr port_ = nullptr;
  GrafPtr previous_ = nullptr;
  int32_t saved_ = 0;
};

// A link from (20, 20) east to (20, 100), south to (100, 100), east to (100,
// 180).
int32_t ThreeSegments(DrawingBoard& board, int32_t n, int16_t width, int16_t third) {
  int32_t l = board.AddTrace(n, 0, 0, 2, width, {Pt(20, 100), Pt(100, 100)}, Pt(20, 20), Pt(100, 180));
  // The third segment takes its layer from the link's end, so the trace changes layer at (100,
  // 100).
  board.Link(n, l)->end.layer = third;
  return l;
}

TEST(NetDrawing, SegmentsInTheirLayersColours) {
  DrawingBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = ThreeSegments(board, n, 4, 5);
  EXPECT_EQ(board.Pixel(20, 60), 0xFFFFFFu);
  DrawLink(board.Link(n, l), false, false, true, false, false, 0);
  EXPECT_EQ(board.Pixel(20, 60), kLayer2);
  EXPECT_EQ(board.Pixel(60, 100), kLayer2);
  EXPECT_EQ(board.Pixel(100, 140), kLayer5) << "the colour changes before the third segment";
  // Around row 20 the pen covers rows 18 to 21, so 21 is painted and 23 stays white.
  EXPECT_EQ(board.Pixel(23, 60), 0xFFFFFFu) << "a pen of 4 is centred: -2..+1";
  EXPECT_EQ(board.Pixel(21, 60), kLayer2);
}

TEST(NetDrawing, HiddenLayersAndOneLayer) {
  DrawingBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = ThreeSegments(board, n, 4, 3);
  BitClr(board.Design()->visibleLayers, 1);  // layer 2 hidden
  DrawLink(board.Link(n, l), false, false, true, false, false, 0);
  EXPECT_EQ(board.Pixel(20, 60), 0xFFFFFFu);
  EXPECT_EQ(board.Pixel(100, 140), kLayer3);
  DrawLink(board.Link(n, l), false, false, true, true, false, 0);
  EXPECT_EQ(board.Pixel(20, 60), kLayer2) << "even if hidden";
  DrawingBoard other;
  int32_t m = other.AddNet("B");
  int32_t k = ThreeSegments(other, m, 4, 3);
  // With the fourth argument false, only the layer given last is drawn. This needs a fresh board,
  // because the first one already has layer 2 painted.
  DrawLink(other.Link(m, k), false, false, false, false, false, 3);
  EXPECT_EQ(other.Pixel(20, 60), 0xFFFFFFu);
  EXPECT_EQ(other.Pixel(100, 140), kLayer3);
  // Work-marked links are skipped when asked.
  DrawingBoard third;
  int32_t o = third.AddNet("C");
  int32_t j = ThreeSegments(third, o, 4, 3);
  SetLinkWorkMark(third.Link(o, j), true);
  DrawLink(third.Link(o, j), false, false, true, false, true, 0);
  EXPECT_EQ(third.Pixel(100, 140), 0xFFFFFFu);
}

TEST(NetDrawing, DrawingTwiceInXorRestoresThePort) {
  DrawingBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = ThreeSegments(board, n, 6, 5);
  std::vector<uint32_t> before = board.Image();
  DrawLink(board.Link(n, l), true, true, true, false, false, 0);
  // Without this check, a DrawLink that painted nothing would pass the comparison after the second
  // call.
  EXPECT_NE(board.Image(), before);
  DrawLink(board.Link(n, l), true, true, true, false, false, 0);
  EXPECT_EQ(board.Image(), before);
}

TEST(NetDrawing, OutlinedHighlight) {
  struct Case {
    int16_t width;
    uint32_t centre, edge;
  };
  // 12: widths 12, 6 and 3 (the last in the highlight colour negated);
  // 8: 8 and 2; 7: 7 only, in the highlight colour.
  const uint32_t negated = uint32_t(-int32_t(kHighlight)) & 0xFFFFFF;
  // -0x0000FF00 is 0xFFFF0100, which the mask cuts to 0xFF0100.
  const Case cases[] = {
      {12, negated, kLayer2},
      {8, kHighlight, kLayer2},
      {7, kHighlight, kHighlight},
  };
  for (const Case& c : cases) {
    DrawingBoard board;
    int32_t n = board.AddNet("A");
    int32_t l = board.AddTrace(n, 0, 0, 2, c.width, {}, Pt(50, 20), Pt(50, 180));
    DrawLinkHighlighted(board.Link(n, l), true, 0, true, false, false, 0);
    EXPECT_EQ(board.Pixel(50, 100), c.centre) << c.width;
    // Half the width, rounded down, leads to the first painted row: 44 for 12, 46 for 8 and 47 for
    // 7. The row before it must still be white.
    EXPECT_EQ(board.Pixel(50 - c.width / 2, 100), c.edge) << c.width;
    EXPECT_EQ(board.Pixel(50 - c.width / 2 - 1, 100), 0xFFFFFFu) << c.width;
  }
}

TEST(NetDrawing, OneSegment) {
  DrawingBoard board;
  ToolState(board.Design())->connectionColourMode2 = 0x00123456;
  board.Design()->displayMode = kDisplayColour;
  int32_t n = board.AddNet("A");
  int32_t l = ThreeSegments(board, n, 4, 5);
  // Segments count from 1, so 2 is the run down column 100, and the first segment must stay white.
  DrawLinkSegment(board.Link(n, l), 2);
  EXPECT_EQ(board.Pixel(60, 100), 0x123456u);
  EXPECT_EQ(board.Pixel(20, 60), 0xFFFFFFu);
  DrawLinkSegment(board.Link(n, l), 4);  // beyond the last segment: nothing
  EXPECT_EQ(board.Pixel(20, 60), 0xFFFFFFu);
}

TEST(NetDrawing, ViaPadsGoThroughTheElementDrawing) {
  DrawingBoard board;
  // Static, so that the hook can reach it without a capture; cleared because it outlives a single
  // run of the test.
  static std::vector<DesignElement> drawn;
  drawn.clear();
  gDatabaseHooks.connectivity.drawBoardElement = [](uint8_t, const DesignElement* e, uint8_t, int16_t) {
    drawn.push_back(*e);
  };
  DesignElement pad;
  SetElement(&pad, 30, 0, 0, 0, 0, 0, kRoundPadKind, 2, Pt(0, 0), Rect{-15, -15, 15, 15});
  // Index 1 of stack 0 is the pad for layer 2.
  board.Design()->viaStacks[0][1] = pad;
  int32_t n = board.AddNet("A");
  int32_t via = board.AddVia(n, Pt(40, 60));
  board.AddTrace(n, via, board.AddVia(n, Pt(40, 150)), 2);
  DrawTie(board.Tie(n, via), false, 0, true, 2);
  EXPECT_TRUE(drawn.empty()) << "the pad is hidden";
  BitSet(board.Tie(n, via)->viaFlags, kTiePadShownBit);
  DrawTie(board.Tie(n, via), false, 0, true, 3);
  EXPECT_TRUE(drawn.empty()) << "no pad on layer 3";
  DrawTie(board.Tie(n, via), false, 0, true, 2);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].point.v, 40);
  EXPECT_EQ(drawn[0].point.h, 60);
  // Zoomed out to 1:2 the copy is scaled and its bounds moved onto the point.
  gZoomScale = 20;
  DrawTie(board.Tie(n, via), false, 0, false, 2);
  // Put back before the checks, since a failing ASSERT leaves the test and would carry the scale
  // of 20 into later ones.
  gZoomScale = 10;
  ASSERT_EQ(drawn.size(), 2u);
  // At half scale h 60 becomes 30, the parameter 30 becomes 15, and the left bound -15 becomes -7,
  // cut toward zero.
  EXPECT_EQ(drawn[1].point.h, 30);
  EXPECT_EQ(drawn[1].param[0], 15);
  EXPECT_EQ(drawn[1].bounds.left, 30 - 7);
  // A tie without connections draws no pad, even with its shown bit set, so the count stays at 2.
  board.Tie(n, via)->connectionCount = 0;
  DrawTie(board.Tie(n, via), false, 0, true, 2);
  EXPECT_EQ(drawn.size(), 2u);
}

}  // namespace
