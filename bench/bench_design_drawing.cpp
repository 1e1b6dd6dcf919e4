// A full redraw of a generated board of 10,000, of 40,000 (four times the
// first, to compare with it) and of 100,000 elements (bench/BenchSupport.h),
// pads, silk, texts, traces, vias and rat lines:
//
//   DesignRedrawOffscreen/<elements>/<by layer>: DrawDesignContent of the
//     whole board into a port that draws onto a 1,600 x 1,200 offscreen image
//     through QPainter (a device port) at the scale that fits the board,
//     erase included;
//   DesignRedrawScaledImage/<elements>/<by layer>: the same into an image port
//     whose coordinate scale fits the board into as much of 1,600 x 1,200
//     pixels (the drawing layer's own rasteriser);
//   DesignRedrawWindow/<elements>/<zoom>: a design window of 1,664 x 1,237
//     invalidated and updated (its main pane draws straight into the pane's
//     image through its scaled port, the kit's path) at two zoom levels: 0
//     the whole board in the window, 1 the working zoom of scale 25 (four
//     board units a pixel) at the board's top left.
// bench-links: board_test_support board_editing board_shell Qt6::Gui
// bench-links: resources_common resources_boardeditor
#include <QImage>
#include <algorithm>
#include <vector>

#include "bench/BenchSupport.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/window/DesignWindow.h"
#include "board/editing/window/ToolPalette.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/BuiltInTables.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "suite/text/StrokeFont.h"

namespace {

constexpr int kImageWidth = 1600, kImageHeight = 1200;

// The board's extent from the origin: every object and net in it.
Rect Extent(DesignRecord* design) {
  Rect all{0, 0, 0, 0};
  for (Handle h = design->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
    const Rect& b = HandleAs<DesignObject>(h)->bounds;
    all.bottom = std::max(all.bottom, b.bottom);
    all.right = std::max(all.right, b.right);
  }
  all.bottom = int16_t(all.bottom + 100);
  all.right = int16_t(all.right + 100);
  return all;
}

int32_t Elements(benchmark::State& state) { return int32_t(state.range(0)); }

const std::vector<int64_t> kSizes{10000, 40000, 100000};

void SetUp(benchmark::State& state) {
  gDesignDefaults->displayByLayers = state.range(1) != 0;
  DesignRecord* design = bench::Board(state.range(0));
  design->gridShown = 0;
}

void Done(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * Elements(state)); }

void DesignRedrawOffscreen(benchmark::State& state) {
  SetUp(state);
  DesignRecord* design = bench::Board(state.range(0));
  QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  Rect area = Extent(design);
  double scale = std::min(double(kImageWidth) / area.right, double(kImageHeight) / area.bottom);
  WindowMessage update{};
  update.kind = kUpdateMessage;
  update.updateRect = area;
  for (auto _ : state) {
    GrafPort port;
    OpenPortOnDevice(&port, &image, &area, scale);
    SetPort(&port);
    BackColorPacked(kPackedWhite);
    EraseRect(&area);
    DrawDesignContent(design, &update);
    FlushPort(&port);
    SetPort(nullptr);
    ClosePort(&port);
  }
  Done(state);
}
BENCHMARK(DesignRedrawOffscreen)
    ->ArgsProduct({kSizes, {0, 1}})
    ->ArgNames({"elements", "bylayer"})
    ->Unit(benchmark::kMillisecond);

void DesignRedrawScaledImage(benchmark::State& state) {
  SetUp(state);
  DesignRecord* design = bench::Board(state.range(0));
  // Pixels a hundred board units, and an image that holds the board at that
  // scale (at most 1,600 x 1,200 pixels).
  Rect extent = Extent(design);
  int16_t scale = int16_t(std::max(1, std::min(100 * kImageWidth / extent.right, 100 * kImageHeight / extent.bottom)));
  Rect bounds{0, 0, int16_t((extent.bottom * scale + 99) / 100), int16_t((extent.right * scale + 99) / 100)};
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, 32, &bounds) != noErr || SetPortScale(port, scale, scale) != noErr) {
    state.SkipWithError("no scaled offscreen port");
    return;
  }
  Rect area = port->portRect;
  WindowMessage update{};
  update.kind = kUpdateMessage;
  update.updateRect = area;
  for (auto _ : state) {
    SetPort(port);
    BackColorPacked(kPackedWhite);
    EraseRect(&area);
    DrawDesignContent(design, &update);
    FlushPort(port);
    SetPort(nullptr);
  }
  DisposeOffscreenPort(port);
  Done(state);
}
BENCHMARK(DesignRedrawScaledImage)
    ->ArgsProduct({kSizes, {0, 1}})
    ->ArgNames({"elements", "bylayer"})
    ->Unit(benchmark::kMillisecond);

void DesignRedrawWindow(benchmark::State& state) {
  gDesignDefaults->displayByLayers = false;
  Rect bounds{0, 0, 1237, 1664};
  WindowRef w = NewDocumentWindow(&bounds, "Bench", true, kDesignWindowKind, 55, DesignWindowProc, nullptr);
  SetWindowDrawingInset(w, 50, 37);
  Rect extent{0, 0, 32000, 32000};
  SetWindowExtent(w, &extent);
  Rect paletteBounds{1, 1, 32001, 49}, statusBounds{1, 50, 36, 32001};
  WindowRef palette = NewChildWindow(w, &paletteBounds, 0, DesignToolPaletteProc, nullptr);
  WindowRef status = NewChildWindow(w, &statusBounds, 0, DesignStatusBarProc, nullptr);
  {
    DesignRecord* design = bench::NewGeneratedDesign(Elements(state), w, palette, status);
    design->gridShown = 0;
    SetWRefCon(w, design);
    SetWRefCon(palette, design);
    SetWRefCon(status, design);
    Rect board = Extent(design);
    int16_t whole = int16_t(std::min(100 * (1664 - 60) / board.right, 100 * (1237 - 90) / board.bottom));
    int16_t scale = state.range(1) == 0 ? whole : int16_t(25);
    SetWindowScale(w, scale, scale);
    state.counters["scale"] = scale;
    SelectWindow(w);
    UpdateWindows();
    for (auto _ : state) {
      InvalWindowPane(w, kMainPane);
      UpdateWindows();
      FlushWindowDrawing();
    }
    DisposeDesignStrips(design);
    SetWRefCon(w, nullptr);
    DisposeDesign(design);
  }
  DisposeWindow(w);
  UpdateWindows();
  Done(state);
}
BENCHMARK(DesignRedrawWindow)
    ->ArgsProduct({kSizes, {0, 1}})
    ->ArgNames({"elements", "zoom"})
    ->Unit(benchmark::kMillisecond);

void StartDrawing() {
  InitSineTable();
  InitStrokeFont();
  InitDefaultTextStyle();
  InstallEditingProcs();
}

}  // namespace

int main(int argc, char** argv) { return bench::Main(argc, argv, StartDrawing); }
