// A full redraw of a board-sized drawing: 10,000 mixed primitives into a
// 2000 x 2000 offscreen port, colour (depth 32) and one-bit (depth 1), erase
// included. The mix stands for a board at a working zoom: 40% traces (lines
// 10 to 250 pixels long with square pens of 1, 2, 3, 5, 8 and 12 pixels,
// mostly horizontal or vertical, some at 45 degrees, a few at any angle), 20%
// round pads (filled ovals 6 to 40 pixels), 25% square pads and areas
// (rectangles 4 to 60 pixels a side) and 15% polygons (3 to 6 corners within
// 40 pixels). "coverage" is the share of the port's pixels that the drawing
// covers. Beside it: the erase alone (the floor of a redraw) and the scene
// drawn twice in xor (an outline shown and hidden).
// bench-links: platform_draw
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr int kPrimitives = 10000;
constexpr int kSide = 2000;

struct Primitive {
  enum Kind { kLine, kOval, kRect, kPoly } kind;
  PackedColor color;
  Rect r;  // oval and rectangle; line ends as (left, top) - (right, bottom)
  int16_t pen;
  PolyHandle poly;
};

std::vector<Primitive> MakeScene() {
  std::mt19937 rng(20240517);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const PackedColor colors[] = {kPackedRed,     kPackedGreen,  kPackedBlue,  kPackedCyan,
                                kPackedMagenta, kPackedYellow, kPackedBlack, 0x09808080};
  const int16_t pens[] = {1, 2, 3, 5, 8, 12};
  std::vector<Primitive> scene;
  scene.reserve(kPrimitives);
  for (int i = 0; i < kPrimitives; ++i) {
    Primitive p{};
    p.color = colors[uniform(0, 7)];
    int x = uniform(0, kSide - 1), y = uniform(0, kSide - 1);
    int pick = uniform(0, 99);
    if (pick < 40) {
      // Traces: mostly horizontal or vertical, some at 45 degrees, a few anywhere.
      p.kind = Primitive::kLine;
      p.pen = pens[uniform(0, 5)];
      int length = uniform(10, 250), dir = uniform(0, 7), dx = 0, dy = 0;
      if (dir < 4) {
        (dir & 1 ? dx : dy) = dir & 2 ? length : -length;
      } else if (dir < 6) {
        dx = dir == 4 ? length : -length;
        dy = length;
      } else {
        dx = uniform(-length, length);
        dy = uniform(-length, length);
      }
      p.r = {int16_t(y), int16_t(x), int16_t(y + dy), int16_t(x + dx)};
    } else if (pick < 60) {
      p.kind = Primitive::kOval;
      int d = uniform(6, 40);
      p.r = {int16_t(y), int16_t(x), int16_t(y + d), int16_t(x + d + uniform(0, 8))};
    } else if (pick < 85) {
      p.kind = Primitive::kRect;
      p.r = {int16_t(y), int16_t(x), int16_t(y + uniform(4, 60)), int16_t(x + uniform(4, 60))};
    } else {
      p.kind = Primitive::kPoly;
      int n = uniform(3, 6);
      p.poly = OpenPoly();
      MoveTo(int16_t(x), int16_t(y));
      for (int k = 1; k < n; ++k) LineTo(int16_t(x + uniform(0, 40)), int16_t(y + uniform(0, 40)));
      ClosePoly();
    }
    scene.push_back(p);
  }
  return scene;
}

void DrawScene(const std::vector<Primitive>& scene) {
  for (const Primitive& p : scene) {
    ForeColorPacked(p.color);
    switch (p.kind) {
      case Primitive::kLine:
        PenSize(p.pen, p.pen);
        MoveTo(p.r.left, p.r.top);
        LineTo(p.r.right, p.r.bottom);
        break;
      case Primitive::kOval:
        PaintOval(&p.r);
        break;
      case Primitive::kRect:
        PaintRect(&p.r);
        break;
      case Primitive::kPoly:
        PaintPoly(p.poly);
        break;
    }
  }
}

void BM_FullRedraw(benchmark::State& state) {
  Rect bounds = {0, 0, kSide, kSide};
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, int16_t(state.range(0)), &bounds) != noErr) {
    state.SkipWithError("no offscreen port");
    return;
  }
  SetPort(port);
  std::vector<Primitive> scene = MakeScene();
  for (auto _ : state) {
    PenNormal();
    EraseRect(&port->portRect);
    DrawScene(scene);
    FlushPort(port);
  }
  state.SetItemsProcessed(state.iterations() * kPrimitives);
  const QImage* image = PortImage(port);
  int64_t covered = 0;
  for (int y = 0; y < image->height(); ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(image->constScanLine(y));
    for (int x = 0; x < image->width(); ++x) covered += (row[x] & 0xFFFFFF) != 0xFFFFFF;
  }
  state.counters["coverage"] = double(covered) / (double(kSide) * kSide);
  for (Primitive& p : scene)
    if (p.poly) KillPoly(p.poly);
  SetPort(nullptr);
  DisposeOffscreenPort(port);
}

// The erase alone, the floor under a full redraw (a 16 MB image is written).
void BM_EraseOnly(benchmark::State& state) {
  Rect bounds = {0, 0, kSide, kSide};
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, 32, &bounds) != noErr) {
    state.SkipWithError("no offscreen port");
    return;
  }
  SetPort(port);
  for (auto _ : state) EraseRect(&port->portRect);
  SetPort(nullptr);
  DisposeOffscreenPort(port);
}

// XOR drawing of the same scene twice (a drag outline shown and hidden).
void BM_XorTwice(benchmark::State& state) {
  Rect bounds = {0, 0, kSide, kSide};
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, 32, &bounds) != noErr) {
    state.SkipWithError("no offscreen port");
    return;
  }
  SetPort(port);
  std::vector<Primitive> scene = MakeScene();
  PenMode(patXor);
  for (auto _ : state) {
    DrawScene(scene);
    DrawScene(scene);
  }
  state.SetItemsProcessed(state.iterations() * kPrimitives * 2);
  for (Primitive& p : scene)
    if (p.poly) KillPoly(p.poly);
  SetPort(nullptr);
  DisposeOffscreenPort(port);
}

}  // namespace

BENCHMARK(BM_FullRedraw)->Arg(32)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EraseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XorTwice)->Unit(benchmark::kMillisecond);
