// Dragging a selection across a schematic sheet with automatic rerouting on,
// step by step as the drag delivers its offsets: 1,000 selected components
// (a block of 20 rows by 50 columns) with 3,000 wires attached to them, on a
// sheet of 5,000 components (50 rows by 100 columns). Each component has two
// pins on each side, one on top and one below; two wires join each component
// to its right-hand neighbour and one to the component below. Inside the
// block wires move whole; the 90 that cross its edge stretch and are
// rerouted around the bodies at every step. One iteration is one step of 9
// points, alternately right and back, so the block stays where it started.
// bench-links: schematic_test_support schematic_editor schematic_database Qt6::Gui
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "platform/core/Resources.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kRows = 50, kColumns = 100;
constexpr int32_t kBlockRows = 20, kBlockColumns = 50;
constexpr int16_t kSpacingH = 32, kSpacingV = 50;

Point Centre(int32_t r, int32_t c) { return Point{int16_t(40 + r * kSpacingV), int16_t(40 + c * kSpacingH)}; }
Point At(Point p, int dv, int dh) { return Point{int16_t(p.v + dv), int16_t(p.h + dh)}; }

// Pin ends: 0 left upper, 1 left lower, 2 right upper, 3 right lower, 4 top, 5 bottom.
Point PinEnd(Point centre, int pin) {
  switch (pin) {
    case 0: return At(centre, -5, -12);
    case 1: return At(centre, 5, -12);
    case 2: return At(centre, -5, 12);
    case 3: return At(centre, 5, 12);
    case 4: return At(centre, -14, 0);
    default: return At(centre, 14, 0);
  }
}

struct DragSheet {
  SheetRecord* sheet = nullptr;
  std::vector<SheetComponent*> parts;
  int32_t attached = 0;
};

DragSheet BuildDragSheet() {
  DragSheet d;
  SheetRecord* sheet = d.sheet = NewSheetRecord();
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t c = 0; c < kColumns; ++c) {
      Point centre = Centre(r, c);
      SheetComponent* part = sheet_fixture::AddComponent(sheet, int16_t(r * kColumns + c + 1), centre, "PART");
      AppendSheetElement(NewRectElement(kElementRect, At(centre, -10, -8), At(centre, 10, 8), 1, 0, 0, false),
                         &part->firstElement, &part->lastElement);
      for (int pin = 0; pin < 6; ++pin) {
        Point end = PinEnd(centre, pin);
        Point body = pin < 2 ? At(end, 0, 4) : pin < 4 ? At(end, 0, -4) : pin == 4 ? At(end, 4, 0) : At(end, -4, 0);
        AppendSheetElement(NewNodeElement(end, body, 1, int16_t(pin + 1), 0, 0, 0, false), &part->firstElement,
                           &part->lastElement);
      }
      GetComponentBounds(part);
      if (r < kBlockRows && c < kBlockColumns) part->stored.componentFlags[0] |= kComponentSelected;
      d.parts.push_back(part);
    }
  int16_t number = 0;
  auto join = [&](SheetComponent* a, int pa, SheetComponent* b, int pb) {
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    Point from = PinEnd(a->stored.position, pa), to = PinEnd(b->stored.position, pb);
    SheetNetNode* na = sheet_fixture::AddNode(net, from, a);
    SheetNetNode* nb = sheet_fixture::AddNode(net, to, b);
    sheet_fixture::AddWire(sheet, na, 1, nb, 1, from, to, ++number);
    GetSheetNetBounds(net);
  };
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t c = 0; c < kColumns; ++c) {
      SheetComponent* part = d.parts[size_t(r * kColumns + c)];
      // Only the block's components are wired: the rest of the sheet is in the way.
      if (r >= kBlockRows || c >= kBlockColumns) continue;
      join(part, 2, d.parts[size_t(r * kColumns + c + 1)], 0);
      join(part, 3, d.parts[size_t(r * kColumns + c + 1)], 1);
      join(part, 5, d.parts[size_t((r + 1) * kColumns + c)], 4);
      d.attached += 3;
    }
  return d;
}

void BM_DragSelection(benchmark::State& state) {
  DragSheet d = BuildDragSheet();
  gCurrentSheet = d.sheet;
  int16_t step = 9;
  for (auto _ : state) {
    MoveSheetSelection(d.sheet, step, 0);
    step = int16_t(-step);
  }
  int64_t components = 0, selected = 0;
  for (SheetComponent* c = d.sheet->firstComponent; c; c = c->next) {
    ++components;
    if (c->stored.componentFlags[0] & kComponentSelected) ++selected;
  }
  state.counters["components"] = double(components);
  state.counters["selected"] = double(selected);
  state.counters["attached wires"] = double(d.attached);
  gCurrentSheet = nullptr;
  DisposeSheetRecord(d.sheet);
}
BENCHMARK(BM_DragSelection)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  SetResourceProgram("circuiteditor");
  InstallWireShapeHooks();
  SetPreferenceDefaults();
  gSchematicPrefs->drawingOptions |= kAutoReroute;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ResetSchematicPreferences();
  bench::FinishRun();
  return 0;
}
