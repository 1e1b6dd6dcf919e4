// A generated board (the benchmarks' kind) drawn whole in a design window at
// the normal scale: every layer it uses shows in its colour inside the
// board's outline, and nothing but the board frame is drawn outside it. With QUORL_SCREENSHOT_DIR
// set the picture is written there to be looked at.
#include <cstdlib>
#include <map>

#include "tests/board/support/BoardGenerator.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

class GeneratedBoardPicture : public EditingTest {};

TEST_F(GeneratedBoardPicture, DrawnWholeItShowsEveryLayerInsideItsOutline) {
  DesignRecord* d = NewDesignWindow(10, Box(20, 40, 1400, 1040));
  d->layerDisplayTable.displayMode = kDisplayColour;
  d->gridShown = 0;
  board_generator::Options options;
  options.elements = 10000;
  options.nets = 1000;
  board_generator::Summary made;
  ASSERT_TRUE(board_generator::GenerateBoard(d, options, &made));
  RedrawAll(d);
  if (const char* dir = std::getenv("QUORL_SCREENSHOT_DIR"); dir && *dir)
    WindowPicture(WindowOf(d)).save(QString::fromUtf8(dir) + "/generated-board-10000.png");

  auto colour = [&](int16_t layer) {
    return PackedColorToRGB(PackedColor(d->layerDisplayTable.entries[layer].modes[kDisplayColour].colour));
  };
  std::map<uint32_t, int> inside;
  int outside = 0;
  const Rect& edge = made.outline;
  for (int v = 0; v < 12000; v += 10) {
    for (int h = 0; h < 16000; h += 10) {
      uint32_t pixel = BoardPixel(d, Pt(v, h));
      if (pixel == 0xFFFFFFFFu) continue;  // not in the window
      bool in = v >= edge.top - 10 && v <= edge.bottom + 10 && h >= edge.left - 10 && h <= edge.right + 10;
      // The board frame's top and left sides run along the sheet's edges.
      bool frame = v < 20 || h < 20;
      if (frame) continue;
      if (in)
        ++inside[pixel];
      else if (pixel != 0xFFFFFFu)
        ++outside;
    }
  }
  EXPECT_EQ(outside, 0) << "nothing beyond the board's edge";
  using board_generator::kBottomLayer, board_generator::kCommonPadLayer, board_generator::kSilkLayer,
      board_generator::kTopLayer, board_generator::kTopPadLayer;
  for (int16_t layer : {kSilkLayer, kCommonPadLayer, kTopLayer, kBottomLayer, kTopPadLayer})
    EXPECT_GT(inside[colour(layer)], 500) << "layer " << layer;
  CloseDesignWindow(WindowOf(d), true);
}

}  // namespace
