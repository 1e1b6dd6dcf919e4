// Connecting wires on one schematic sheet as the wire tool does, click by
// click: the target of each end looked up at the point (a free pin), the
// stretch added, the net normalised, for 2,000, 5,000 and 10,000 wires on
// one sheet. Each wire joins two neighbouring components of a grid of one-pin
// components; after every tenth a stretch joins its middle to the middle of
// the wire before, so nets are split out of wires and combined as well as made.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include <string>

#include "bench/BenchFiles.h"
#include "platform/core/Resources.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int16_t kColumns = 200;
constexpr int16_t kSpacing = 30;

Point PinAt(int32_t i) {
  return Point{int16_t(40 + (i / kColumns) * kSpacing), int16_t(40 + (i % kColumns) * kSpacing)};
}

// Two components a wire, in rows of the grid; each pin leaves to the right.
SheetRecord* GridSheet(int32_t wires) {
  SheetRecord* sheet = NewSheetRecord();
  sheet->currentTool = 11;
  for (int32_t i = 0; i < 2 * wires; ++i) {
    Point pin = PinAt(i);
    SheetComponent* c = sheet_fixture::AddComponent(sheet, int16_t(i + 1), pin, "PART");
    Point body{pin.v, int16_t(pin.h - 10)};
    AppendSheetElement(NewNodeElement(pin, body, 1, 1, 0, 1, 0, false), &c->firstElement, &c->lastElement);
    SetSheetComponentBounds(c, Rect{int16_t(pin.v - 5), int16_t(pin.h - 20), int16_t(pin.v + 5), int16_t(pin.h - 9)});
  }
  return sheet;
}

void Connect(SheetRecord* sheet, Point from, Point to) {
  WireTarget start, end;
  int16_t ds = FindWireTargetAtPoint(&from, &start, true);
  int16_t de = FindWireTargetAtPoint(&to, &end, false);
  sheet->wireStartPoint = from;
  sheet->wireStartNode = start.node;
  sheet->wireStartComponent = start.component;
  sheet->wireStartDirection = ds;
  sheet->wireEndPoint = to;
  sheet->wireEndNode = end.node;
  sheet->wireEndComponent = end.component;
  sheet->wireEndDirection = de;
  if (start.node || start.component) FinishWireConnection(true);
  SheetNet* net = sheet->currentNet;
  NormalizeSheetNet(&net, false);
  sheet->currentNet = nullptr;
  sheet->currentWire = nullptr;
}

void BM_ConnectWires(benchmark::State& state) {
  const int32_t wires = int32_t(state.range(0));
  int64_t nets = 0;
  const uint64_t builds = SheetLayoutIndexBuilds();
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = GridSheet(wires);
    gCurrentSheet = sheet;
    state.ResumeTiming();
    for (int32_t i = 0; i < wires; ++i) {
      Point a = PinAt(2 * i), b = PinAt(2 * i + 1);
      Connect(sheet, a, b);
      if (i % 10 == 9) {
        // A stretch from the middle of this wire to the middle of the one before.
        Point middle{a.v, int16_t(a.h + kSpacing / 2)};
        Point previous = PinAt(2 * (i - 1));
        Connect(sheet, middle, Point{previous.v, int16_t(previous.h + kSpacing / 2)});
      }
    }
    state.PauseTiming();
    nets = 0;
    for (SheetNet* net = sheet->firstNet; net; net = net->next) ++nets;
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  state.counters["nets"] = double(nets);
  state.counters["index builds"] = double(SheetLayoutIndexBuilds() - builds);
}
BENCHMARK(BM_ConnectWires)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  SetResourceProgram("circuiteditor");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::FinishRun();
  return 0;
}
