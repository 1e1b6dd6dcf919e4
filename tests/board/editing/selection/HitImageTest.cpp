// The hit image of board elements: an element drawn into the 16 by 16 image
// around a point answers a hit test as the geometry of the element does, for
// every kind of shape, at 1:1 and zoomed out to 1:2.
#include <gtest/gtest.h>

#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/selection/ElementHitTest.h"
#include "platform/draw/HitImage.h"
#include "platform/draw/QuickDraw.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using editing_test::Box;
using editing_test::Pt;

constexpr Point kCentre{400, 400};

struct Probe {
  int16_t dv, dh;  // from kCentre, in board units
  bool hit;
};

struct ShapeCase {
  const char* name;
  DesignElement element;
  std::vector<Probe> probes;
};

DesignElement At(int16_t kind, int16_t p1, int16_t p2, int16_t p3, int16_t p4, Rect bounds, Point point = kCentre,
                 int16_t pin = 0) {
  DesignElement e = editing_test::Element(kind, point, p1, p2, p3, p4, pin);
  e.bounds = bounds;
  return e;
}

// Bounds of half-width h and half-height v around kCentre.
Rect Around(int16_t h, int16_t v) { return Box(kCentre.h - h, kCentre.v - v, kCentre.h + h, kCentre.v + v); }

// Every probe lies at least 6 units from an edge of the shape, so that the
// answer is the geometry's at both zoom levels.
std::vector<ShapeCase> Cases() {
  const Point corner{int16_t(kCentre.v - 50), int16_t(kCentre.h - 50)};
  const Rect square = Around(50, 50);
  return {
      {"round pad", At(1, 60, 0, 0, 0, Around(30, 30)), {{0, 0, true}, {0, 22, true}, {26, 26, false}, {0, 40, false}}},
      {"oval pad, long across",
       At(2, 40, 0, 100, 0, Around(50, 20)),
       {{0, 0, true}, {0, 42, true}, {30, 0, false}, {18, 45, false}}},
      {"oval pad, long down",
       At(3, 40, 0, 100, 0, Around(20, 50)),
       {{0, 0, true}, {42, 0, true}, {0, 30, false}, {45, 18, false}}},
      {"square pad",
       At(4, 60, 0, 0, 0, Around(30, 30)),
       {{0, 0, true}, {24, 24, true}, {0, 38, false}, {38, 0, false}}},
      {"rectangular pad, long across",
       At(5, 40, 0, 100, 0, Around(50, 20)),
       {{14, 44, true}, {28, 0, false}, {0, 58, false}}},
      {"rectangular pad, long down",
       At(6, 40, 0, 100, 0, Around(20, 50)),
       {{44, 14, true}, {0, 28, false}, {58, 0, false}}},
      {"line",
       At(7, 10, 100, 0, 0, Box(kCentre.h - 6, kCentre.v - 6, kCentre.h + 106, kCentre.v + 6)),
       {{0, 50, true}, {0, 0, true}, {14, 50, false}, {0, -14, false}, {0, 116, false}}},
      {"framed rectangle",
       At(8, 4, 100, 100, 0, square, corner),
       {{-50, 0, true}, {0, 50, true}, {0, 0, false}, {-30, 0, false}}},
      {"filled rectangle", At(27, 4, 100, 100, 0, square, corner), {{0, 0, true}, {40, -40, true}, {0, 60, false}}},
      {"framed oval", At(17, 4, 100, 100, 0, square, corner), {{-48, 0, true}, {0, 0, false}, {-44, -44, false}}},
      {"filled oval", At(28, 4, 100, 100, 0, square, corner), {{0, 0, true}, {30, 20, true}, {-44, -44, false}}},
      {"drill hole", At(12, 0, 120, 0, 0, Around(60, 60)), {{0, 0, false}, {0, 72, false}}},
      {"target", At(18, 80, 0, 0, 0, Around(60, 60)), {{0, 0, true}, {0, 50, true}, {20, 20, false}, {0, 84, false}}},
      // A quarter arc from 12 to 3 o'clock in the square.
      {"arc",
       At(33, 4, 0, 0, 0, square, kCentre, 90),
       {{-50, 0, true}, {0, 50, true}, {0, 0, false}, {50, 0, false}, {0, -50, false}}},
      {"round pad with spokes", At(40, 40, 0, 0, 10, Around(40, 40)), {{0, 0, true}, {0, 36, true}, {26, 26, false}}},
      {"square pad with spokes", At(42, 40, 0, 0, 10, Around(40, 40)), {{0, 0, true}, {36, 0, true}, {28, 28, false}}},
      {"thermal ring",
       At(45, 60, 0, 60, 8, Around(30, 30)),
       {{-19, 19, true}, {19, -19, true}, {0, 0, false}, {-27, 0, false}}},
  };
}

class HitImageTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    const Rect area{0, 0, 200, 200};
    ASSERT_EQ(NewOffscreenPort(&window_, 32, &area), noErr);
    SetPort(window_);
  }
  void TearDown() override {
    gZoomScale = 10;
    DisposeOffscreenPort(window_);
    EditingTest::TearDown();
  }

  // The element drawn as the design window draws it at the zoom, into the hit
  // image around the probe's window point, tested with the tolerance that
  // stands for 2 board units.
  bool ImageHit(const DesignElement& e, Point probe, int16_t zoom) {
    gZoomScale = zoom;
    const Point window{int16_t(probe.v * 10 / zoom), int16_t(probe.h * 10 / zoom)};
    EXPECT_TRUE(PrepareHitBitmap(window));
    DrawBoardElement(0, &e, 0, 0, 0, zoom > 10, nullptr);
    const bool hit = TestHitBitmap(int16_t(20 / zoom));
    ReleaseHitBitmap();
    gZoomScale = 10;
    EXPECT_EQ(GetPort(), window_) << "the port before is current again";
    return hit;
  }

  GrafPtr window_ = nullptr;
};

TEST_F(HitImageTest, EveryShapeIsHitWhereItsGeometrySaysAtTwoZoomLevels) {
  for (const ShapeCase& c : Cases()) {
    for (const Probe& p : c.probes) {
      const Point probe{int16_t(kCentre.v + p.dv), int16_t(kCentre.h + p.dh)};
      SCOPED_TRACE(testing::Message() << c.name << " at (" << p.dv << ", " << p.dh << ")");
      EXPECT_EQ(ImageHit(c.element, probe, 10), p.hit) << "hit image at 1:1";
      EXPECT_EQ(ImageHit(c.element, probe, 20), p.hit) << "hit image at 1:2";
      EXPECT_EQ(ElementHitTest(&c.element, probe, false, 0), p.hit) << "element hit test";
    }
  }
}

}  // namespace
