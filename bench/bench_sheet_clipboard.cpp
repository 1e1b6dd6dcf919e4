// Copying and pasting a whole schematic sheet through the scrap: 5,000
// components (50 rows by 100 columns), each with two pins on each side, one
// on top and one below, and about 15,000 wires, two joining each component to
// its right-hand neighbour and one to the component below, each in a net of
// its own, all selected. One iteration is a Copy of the selection and a Paste
// into an empty sheet (which then goes).
// bench-links: schematic_test_support schematic_editor schematic_database Qt6::Gui
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "platform/core/Resources.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kRows = 50, kColumns = 100;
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

struct ClipSheet {
  SheetRecord* sheet = nullptr;
  std::vector<SheetComponent*> parts;
  int32_t attached = 0;
};

ClipSheet BuildClipboardSheet() {
  ClipSheet d;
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
      part->stored.componentFlags[0] |= kComponentSelected;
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
      if (c + 1 < kColumns) {
        join(part, 2, d.parts[size_t(r * kColumns + c + 1)], 0);
        join(part, 3, d.parts[size_t(r * kColumns + c + 1)], 1);
        d.attached += 2;
      }
      if (r + 1 < kRows) {
        join(part, 5, d.parts[size_t((r + 1) * kColumns + c)], 4);
        d.attached += 1;
      }
    }
  return d;
}

void BM_CopyAndPaste(benchmark::State& state) {
  ClipSheet d = BuildClipboardSheet();
  int64_t pasted = 0;
  for (auto _ : state) {
    if (!CopySheetSelection(d.sheet, kSheetWindowKind, false)) state.SkipWithError("copy failed");
    SheetRecord* target = NewSheetRecord();
    if (!PasteSheetScrap(target, kSheetWindowKind)) state.SkipWithError("paste failed");
    pasted = 0;
    for (SheetComponent* c = target->firstComponent; c; c = c->next) ++pasted;
    DisposeSheetRecord(target);
  }
  state.counters["components"] = double(d.parts.size());
  state.counters["wires"] = double(d.attached);
  state.counters["pasted"] = double(pasted);
  ClearSheetScrap();
  DisposeSheetRecord(d.sheet);
}
BENCHMARK(BM_CopyAndPaste)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  SetResourceProgram("circuiteditor");
  InstallWireShapeHooks();
  SetPreferenceDefaults();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ResetSchematicPreferences();
  bench::FinishRun();
  return 0;
}
