// A full redraw of a schematic sheet of 5,000 components (each with two
// pins, a reference designator and a net to its neighbour through a
// junction with a stub: about 5,000 nets and 15,000 wires) with the grid
// on, in colour, into an offscreen port the size of the whole drawing area
// at 100 % (3312 x 2592 pixels) and at 25 % (828 x 648 pixels). The port is
// erased to the background before each pass, as the window's update does.
// bench-links: schematic_test_support schematic_editor schematic_database Qt6::Gui
#include "bench/BenchFiles.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "tests/schematic/support/SheetScene.h"

namespace {

constexpr int32_t kComponents = 5000;

SheetRecord* Sheet() {
  static SheetRecord* sheet = sheet_fixture::BuildDrawnSheet(kComponents);
  return sheet;
}

void BM_FullRedraw(benchmark::State& state) {
  int16_t scale = int16_t(state.range(0));
  Rect bounds{0, 0, int16_t(kSheetDrawingArea.bottom * scale / 100), int16_t(kSheetDrawingArea.right * scale / 100)};
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, 32, &bounds) != noErr) {
    state.SkipWithError("no port");
    return;
  }
  if (scale != 100) SetPortScale(port, scale, scale);
  SetPort(port);
  gSheetDrawFlags = kSheetDrawColor | kSheetDrawPinMarkers;
  SheetRecord* sheet = Sheet();
  sheet->stored.showGrid = 1;
  for (auto _ : state) {
    SetSheetBackColor();
    EraseRect(&port->portRect);
    DrawSheet(sheet, nullptr, nullptr);
    FlushPort(port);
  }
  SetPort(nullptr);
  DisposeOffscreenPort(port);
}

BENCHMARK(BM_FullRedraw)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DisposeSheetRecord(Sheet());
  bench::FinishRun();
  return 0;
}
