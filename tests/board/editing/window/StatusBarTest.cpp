// The status bar's cells acting on the design: the layer cells on a picked
// trace, the rotation cells during a pick-up, the zoom cell's double click.
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/editing/devices/PickUp.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/window/DesignWindow.h"
#include "board/shell/app/Dispatcher.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/SelectionTestSupport.h"

namespace {

using editing_test::Pt;

class StatusBarCells : public selection_test::PickUpWindowTest {
 protected:
  void ClickBar(int h, int v, uint8_t modifiers = 0, uint8_t clicks = 1) {
    WindowRef status = static_cast<WindowRef>(design_->statusBarWindow);
    Rect b;
    GetWindowBounds(status, &b);
    UserMouseDown(WindowOf(design_), Pt(b.top + v, b.left + h), kPrimaryButton, modifiers, clicks);
    UserMouseUp(Pt(0, 0), kPrimaryButton);
    Redraw();
  }
  void ClickLayer(int16_t layer, uint8_t modifiers) {
    ClickBar(337 + (layer - 1) / 2 * 17 + 8, (layer - 1) % 2 * 17 + 8, modifiers);
  }
  // The layer of each segment of N1's path from U1.2 to U2.1, whichever
  // links now carry them, and the number of links: "5 8 8 / 2".
  std::string PathLayers() {
    const Point path[] = {Pt(1000, 1100), Pt(1300, 1100), Pt(1300, 2000), Pt(1000, 2000)};
    NetRecord* net = GetDesignNet(board_.n1);
    std::string out;
    int links = 0;
    for (int s = 0; s < 3; ++s) {
      std::string layer = "?";
      int32_t l = 0;
      void* p = nullptr;
      links = 0;
      while (net && net->links && NextUsedElement(net->links, &l, &p)) {
        auto* link = static_cast<LinkRecord*>(p);
        ++links;
        for (int32_t k = 0; k <= LinkCornerCount(link); ++k) {
          TrackCorner a, b;
          GetLinkVertex(link, k, &a);
          GetLinkVertex(link, k + 1, &b);
          auto same = [](Point x, Point y) { return x.h == y.h && x.v == y.v; };
          if ((same(a.point, path[s]) && same(b.point, path[s + 1])) ||
              (same(b.point, path[s]) && same(a.point, path[s + 1])))
            layer = std::to_string(a.track.layer);
        }
      }
      out += (s ? " " : "") + layer;
    }
    return out + " / " + std::to_string(links);
  }
  void PickTrace(int32_t net, int16_t segment) {
    gCurrentDesign = design_;
    SetCurrentNetLink(net, 1);
    NetState(design_)->currentCorner = segment;
  }
};

TEST_F(StatusBarCells, ShiftOnALayerCellMovesThePickedSegmentOrWithCtrlTheWholeTrace) {
  // N1 runs U1.2 -> two corners -> U2.1: three segments on layer 8.
  ASSERT_EQ(PathLayers(), "8 8 8 / 1");
  struct Case {
    const char* what;
    int16_t segment;
    uint8_t modifiers;
    const char* layers;
  } cases[] = {
      {"the first segment is split off at the first corner", 1, kEventShift, "5 8 8 / 2"},
      {"a middle segment gets a link of its own", 2, kEventShift, "8 5 8 / 3"},
      {"the last segment is split off at the last corner", 3, kEventShift, "8 8 5 / 2"},
      {"with Ctrl the whole trace", 2, kEventShift | kEventControl, "5 5 5 / 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    PickTrace(board_.n1, c.segment);
    ClickLayer(5, c.modifiers);
    EXPECT_EQ(DrawFields(design_)->currentLayer, 5);
    EXPECT_EQ(PathLayers(), c.layers);
    EXPECT_EQ(Problems(), "");
  }
}

TEST_F(StatusBarCells, WithoutShiftALayerCellOnlyChangesTheCurrentLayer) {
  PickTrace(board_.n1, 2);
  ClickLayer(5, 0);
  EXPECT_EQ(DrawFields(design_)->currentLayer, 5);
  EXPECT_EQ(PathLayers(), "8 8 8 / 1");
}

TEST_F(StatusBarCells, ARotationCellDuringAPickUpTakesTheDeviceUpTurned) {
  gCurrentDesign = design_;
  DuplicateDevice(board_.u1);
  ClickBar(117, 23);  // rotation 270
  EXPECT_EQ(WorkingLibraryChannel()->placementRotation, 4);
  EXPECT_EQ(ToolMode(design_), kToolPlaceDevice);
  Handle shadow = PickState(design_)->pickShadow;
  ASSERT_NE(shadow, 0u);
  // (h, v) becomes (-v, h): the second pad, 100 to the right, lies 100 down.
  const DesignElement& pad = HandleAs<DesignElement>(HandleAs<DesignObject>(shadow)->elements)[1];
  EXPECT_EQ(pad.point.v, 100);
  EXPECT_EQ(pad.point.h, 0);
}

// The armed zoom tool with the program's routines: a click zooms in, a click
// with Ctrl zooms out, a dragged rectangle zooms to it; each disarms it.
TEST_F(StatusBarCells, TheArmedZoomToolZoomsByClickOrRectangle) {
  InstallEditingProcs();
  gDesignContentClicks.Remove("selection tool only");  // the design window's own clicks
  SetCommandHandler(DoMenuCommand);
  const int16_t before = DrawFields(design_)->currentScale;
  ClickBar(205, 16);
  ASSERT_EQ(ViewState(design_)->zoomToolActive, 1);
  Click(Pt(2000, 2000));
  EXPECT_EQ(ViewState(design_)->zoomToolActive, 0);
  const int16_t zoomedIn = DrawFields(design_)->currentScale;
  EXPECT_NE(zoomedIn, before);
  ClickBar(205, 16);
  Click(Pt(2000, 2000), kEventControl);
  EXPECT_EQ(DrawFields(design_)->currentScale, before);
  ClickBar(205, 16);
  Drag(Pt(1000, 1000), Pt(1400, 1600));
  EXPECT_EQ(ViewState(design_)->zoomToolActive, 0);
  EXPECT_NE(DrawFields(design_)->currentScale, before);
  SetCommandHandler(nullptr);
}

TEST_F(StatusBarCells, DoubleClickingTheZoomCellLeavesTheZoomToolUnarmed) {
  ClickBar(205, 16, 0, 2);
  EXPECT_EQ(ViewState(design_)->zoomToolActive, 0);
}

}  // namespace
