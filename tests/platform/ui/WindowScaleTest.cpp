// Scaled window panes draw straight into their images with the drawing
// layer's own pixel rules: the same picture as recording the drawing and
// replaying it scaled (up to the rounding of edges), xor drawing that undoes
// itself, pixels that read back, and invalidation that redraws everything a
// shape touched.
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <functional>

#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "tests/platform/ui/KitTestSupport.h"

namespace {

class WindowScaleTest : public KitTest {
 protected:
  // A window without scroll bars whose main pane is w x h pixels, drawn by draw
  // after the default erase.
  WindowRef NewScaledWindow(int16_t scale, std::function<void()> draw, int w = 240, int h = 180) {
    drawing = std::move(draw);
    log.hook = [this](WindowRef window, const WindowMessage& m) {
      if (m.kind != kUpdateMessage) return -1;
      DefaultWindowProc(window, &m);
      if (drawing) drawing();
      return 1;
    };
    WindowRef window = NewDoc(264, "Scaled", true, Rect{0, 0, int16_t(h), int16_t(w)}, 0);
    SetWindowScale(window, scale, scale);
    UpdateWindows();
    return window;
  }
  std::function<void()> drawing;
};

bool IsBlack(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; }

// The drawing recorded in local units and replayed at the scale, as scaled
// panes were drawn before they drew into their images themselves.
QImage RecordedAndReplayed(int16_t scale, const std::function<void()>& draw, QSize size) {
  QPicture picture;
  GrafPort port;
  Rect local{0, 0, int16_t((size.height() * 100 + scale - 1) / scale),
             int16_t((size.width() * 100 + scale - 1) / scale)};
  EXPECT_EQ(OpenPortOnDevice(&port, &picture, &local, 1.0), noErr);
  SetPortShownScale(&port, scale / 100.0, scale / 100.0);
  GrafPtr saved = GetPort();
  SetPort(&port);
  draw();
  FlushPort(&port);
  SetPort(saved);
  ClosePort(&port);
  QImage image(size, QImage::Format_RGB32);
  image.fill(0xFFFFFFFF);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.scale(scale / 100.0, scale / 100.0);
  painter.drawPicture(0, 0, picture);
  painter.end();
  return image;
}

void SimpleShapes() {
  Rect r{10, 20, 150, 230};  // top, left, bottom, right
  PaintRect(&r);
  Rect hole{30, 40, 130, 210};
  EraseRect(&hole);
  PenSize(5, 5);
  Rect frame{40, 50, 120, 200};
  FrameRect(&frame);
  Rect oval{60, 70, 110, 180};
  PaintOval(&oval);
  PenSize(2, 2);
  Rect ring{170, 20, 330, 300};
  FrameOval(&ring);
  MoveTo(320, 20);
  LineTo(560, 20);
  MoveTo(560, 40);
  LineTo(560, 330);
  MoveTo(330, 60);
  LineTo(540, 320);
}

TEST_F(WindowScaleTest, TheSamePictureAsRecordingAndReplayingUpToEdgeRounding) {
  for (int16_t scale : {25, 50, 200}) {
    SCOPED_TRACE(scale);
    WindowRef w = NewScaledWindow(scale, SimpleShapes);
    const QImage* drawn = GetWindowPaneImage(w, kMainPane);
    ASSERT_NE(drawn, nullptr);
    QImage replayed = RecordedAndReplayed(scale, SimpleShapes, drawn->size());
    int ink = 0, differing = 0, farFromAnEdge = 0;
    for (int y = 0; y < drawn->height(); ++y)
      for (int x = 0; x < drawn->width(); ++x) {
        bool now = IsBlack(*drawn, x, y);
        ink += now;
        if (now == IsBlack(replayed, x, y)) continue;
        ++differing;
        // Edges may move by a pixel: the replayed picture has the new colour
        // right next to the pixel.
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            int nx = x + dx, ny = y + dy;
            near =
                nx >= 0 && ny >= 0 && nx < drawn->width() && ny < drawn->height() && IsBlack(replayed, nx, ny) == now;
          }
        farFromAnEdge += !near;
      }
    EXPECT_GT(ink, 1000);
    EXPECT_EQ(farFromAnEdge, 0);
    EXPECT_LT(differing, ink / 5) << ink;
    DisposeWindow(w);
    UpdateWindows();
  }
}

TEST_F(WindowScaleTest, XorOutlinesUndoThemselvesAndPixelsReadBack) {
  for (int16_t scale : {10, 25, 50, 200, 1000}) {
    SCOPED_TRACE(scale);
    WindowRef w = NewScaledWindow(scale, SimpleShapes);
    const QImage before = GetWindowPaneImage(w, kMainPane)->copy();
    SetPortWindowPort(w);
    // A rubber band dragged through three places, each undrawn by drawing it again.
    PenNormal();
    PenMode(patXor);
    for (int16_t step : {0, 3, 9}) {
      Rect band{int16_t(2 + step), int16_t(3 + step), int16_t(140 + step), int16_t(205 + step)};
      FrameRect(&band);
      FlushWindowDrawing();
      EXPECT_NE(*GetWindowPaneImage(w, kMainPane), before);
      FrameRect(&band);
    }
    PenNormal();
    FlushWindowDrawing();
    EXPECT_EQ(*GetWindowPaneImage(w, kMainPane), before);
    // Pixels read back through the window's port: the filled rectangle, the
    // hole in it, and outside.
    Rect visible;
    GetWindowVisibleRect(w, &visible);
    struct Probe {
      Point at;
      bool black;
    } probes[] = {{{15, 25}, true}, {{140, 215}, true}, {{50, 60}, false}, {{5, 235}, false}};
    for (const Probe& p : probes)
      if (PtInRect(p.at, &visible)) {
        EXPECT_EQ(GetPixel(p.at.h, p.at.v), p.black) << p.at.h;
      }
    SetPort(nullptr);
    DisposeWindow(w);
    UpdateWindows();
  }
}

Rect gLineArea;  // what the moving line below covers (with its pen)

void MovingLine() {
  PenSize(3, 3);
  MoveTo(gLineArea.left, gLineArea.top);
  LineTo(int16_t(gLineArea.right - 3), int16_t(gLineArea.bottom - 3));
  PenNormal();
}

TEST_F(WindowScaleTest, InvalidatingWhatAShapeCoveredRedrawsAllOfIt) {
  // A thin line moved by invalidating its old and new areas ends up as a
  // fresh drawing of the line in its new place: nothing of the old one stays.
  for (int16_t scale : {10, 25, 33, 50, 150, 200}) {
    SCOPED_TRACE(scale);
    gLineArea = Rect{41, 57, 44, 311};  // a horizontal line
    WindowRef w = NewScaledWindow(scale, MovingLine);
    SetPortWindowPort(w);
    for (Rect next : {Rect{97, 13, 100, 219}, Rect{10, 10, 210, 13}, Rect{23, 29, 187, 163}}) {
      InvalWindowRect(w, &gLineArea);
      gLineArea = next;
      InvalWindowRect(w, &gLineArea);
      UpdateWindows();
    }
    const QImage moved = GetWindowPaneImage(w, kMainPane)->copy();
    InvalWindowPane(w, kMainPane);
    UpdateWindows();
    EXPECT_EQ(*GetWindowPaneImage(w, kMainPane), moved);
    SetPort(nullptr);
    DisposeWindow(w);
    UpdateWindows();
  }
}

}  // namespace
