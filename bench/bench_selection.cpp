// The editing of a whole board's selection in a design window: Select All,
// a move by an offset, a quarter turn and the undo of a move, on a synthetic
// board of 2,500 devices of 4 through-hole pads (10,000 elements, a reference
// text each) and 2,000 nets, each a trace with two corners between pads of
// neighbouring devices; and on one four times as large, 10,000 devices
// (40,000 elements) and 8,000 nets, standing half as far apart. Both boards
// cover 30,000 x 30,000 units. Each step is
// what the Edit menu's command does; the window's redraw that follows is not
// counted (bench_design_drawing measures that).
//
//   SelectAll: every device, tie and free text selected (mode 1);
//   MoveSelection: the whole selection moved by 10 units, nets with it;
//   RotateQuarter: the whole selection turned a quarter about its centre;
//   UndoMove: the last move taken back (and done again on the next round).
//
// The shared board generator of the test support (tests/board/support) had
// not landed when this was written; the board is built here.
// bench-links: board_editing board_shell board_database kit platform_ui platform_draw platform_core
// bench-links: resources_common resources_boardeditor
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstring>
#include <string>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "board/editing/transform/Rotation.h"
#include "board/editing/transform/UndoReplay.h"
#include "board/editing/window/DesignWindow.h"
#include "board/editing/window/ToolPalette.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/ui/Windows.h"
#include "suite/text/StrokeFont.h"
#include "tests/board/support/SelectionFixture.h"

namespace {

constexpr int kPadsPerDevice = 4;
constexpr int16_t kMargin = 500;
constexpr int kExtent = 30000;  // the devices' grid covers this many units each way

// A board of columns x columns devices, columns x columns x 4 / 5 nets.
struct Grid {
  int columns;
  int Devices() const { return columns * columns; }
  int Nets() const { return Devices() * 4 / 5; }
  int16_t Pitch() const { return int16_t(kExtent / columns); }
  Point DevicePoint(int index) const {
    return Point{int16_t(kMargin + (index / columns) * Pitch()), int16_t(kMargin + (index % columns) * Pitch())};
  }
  Point PadPoint(int device, int pad) const {
    const Point p = DevicePoint(device);
    return Point{int16_t(p.v + (pad / 2) * 200), int16_t(p.h + (pad % 2) * 100)};
  }
};

void AddDevice(DesignRecord* d, const Grid& grid, int index) {
  Handle object = NewObjectHeader(&d->objectListHead, &d->objectListTail);
  Rect bounds = kEmptyBounds;
  for (int pad = 0; pad < kPadsPerDevice; ++pad) {
    const Point p = grid.PadPoint(index, pad);
    DesignElement e;
    SetElement(&e, 60, 35, 0, 0, int16_t(pad + 1), 0, 1, 8, p,
               Rect{int16_t(p.v - 30), int16_t(p.h - 30), int16_t(p.v + 30), int16_t(p.h + 30)});
    AppendElementToHandle(&HandleAs<DesignObject>(object)->elements, &e, &HandleAs<DesignObject>(object)->elementCount);
    UnionRect(&bounds, &e.bounds, &bounds);
  }
  DesignObject* o = HandleAs<DesignObject>(object);
  o->number = int16_t(index + 1);
  o->bounds = bounds;
  o->datum = grid.DevicePoint(index);
  BitSet(o->layers, 7);
  TextRecord* t = NewTextRecord(&d->textListHead, &d->textListTail);
  Str255 s;
  CToPStr(("U" + std::to_string(index + 1)).c_str(), s);
  t->style = d->defaultStyle;
  t->stored.layer = 1;
  t->stored.pinNode = kTextRefDes;
  t->stored.objectIndex = o->number;
  UpdateTextRecord(t, d->labelPool, Point{int16_t(bounds.top - 60), bounds.left}, s);
}

// Net n joins pad 2 of device n to pad 1 of the device to its right, through
// two corners.
void AddNets(DesignRecord* d, const Grid& grid) {
  std::vector<Handle> objects;
  for (Handle h = d->objectListHead; h; h = HandleAs<DesignObject>(h)->next) objects.push_back(h);
  gCurrentDesign = d;
  for (int n = 0, device = 0; n < grid.Nets(); ++device) {
    if (device % grid.columns == grid.columns - 1) continue;
    const Point s = grid.PadPoint(device, 1), e = grid.PadPoint(device + 1, 0);
    const std::string name = "N" + std::to_string(n + 1);
    selection_fixture::AddNet(d, name.c_str(), objects[size_t(device)], 2, objects[size_t(device + 1)], 1,
                              {Point{int16_t(s.v + 100), s.h}, Point{int16_t(s.v + 100), e.h}});
    ++n;
  }
}

void StartUp() {
  static bool done = false;
  if (done) return;
  done = true;
  SetResourceProgram("boardeditor");
  static DefaultsRecord defaults;
  gDesignDefaults = &defaults;
  InitGlobalDefaults();
  FillFactoryDefaults();
  InitSineTable();
  InitStrokeFont();
  InitTextStyles();
  InitTextRecordPool();
  InitDefaultTextStyle();
  InitLibraryChannels();
  InstallEditingProcs();
}

// A design window at the normal scale holding the board of the run's size;
// the board is current.
class BenchBoard {
 public:
  explicit BenchBoard(const benchmark::State& state) {
    const Grid grid{int(state.range(0))};
    StartUp();
    Rect bounds{0, 0, 900, 1200};
    window_ = NewDocumentWindow(&bounds, "Bench", true, kDesignWindowKind, 55, DesignWindowProc, nullptr);
    SetWindowDrawingInset(window_, 50, 37);
    Rect extent{0, 0, 32000, 32000};
    SetWindowExtent(window_, &extent);
    Rect paletteBounds{1, 1, 32001, 49}, statusBounds{1, 50, 36, 32001};
    palette_ = NewChildWindow(window_, &paletteBounds, 0, DesignToolPaletteProc, nullptr);
    status_ = NewChildWindow(window_, &statusBounds, 0, DesignStatusBarProc, nullptr);
    Str255 name;
    CToPStr("BENCH", name);
    design_ = NewDesignRecord(name, window_, palette_, status_);
    for (WindowRef w : {window_, palette_, status_}) SetWRefCon(w, design_);
    SetWindowScale(window_, 10, 10);
    SelectWindow(window_);
    std::memset(design_->visibleLayers, 0xFF, 4);
    DrawFields(design_)->currentLayer = 8;
    for (int i = 0; i < grid.Devices(); ++i) AddDevice(design_, grid, i);
    AddNets(design_, grid);
    RebuildTextLayerSet();
    UpdateWindows();
    gCurrentDesign = design_;
  }
  ~BenchBoard() {
    DisposeDesignStrips(design_);
    for (WindowRef w : {window_, palette_, status_}) SetWRefCon(w, nullptr);
    DisposeWindow(window_);
    UpdateWindows();
    DisposeDesign(design_);
  }
  DesignRecord* design() { return design_; }

 private:
  WindowRef window_ = nullptr, palette_ = nullptr, status_ = nullptr;
  DesignRecord* design_ = nullptr;
};

void Counters(benchmark::State& state) {
  const Grid grid{int(state.range(0))};
  state.counters["elements"] = grid.Devices() * kPadsPerDevice;
  state.counters["nets"] = grid.Nets();
}

// Columns (and rows) of devices: 50, and 100 for four times the board.
void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("columns")->Arg(50)->Arg(100); }

void SelectAll(benchmark::State& state) {
  BenchBoard board(state);
  for (auto _ : state) {
    state.PauseTiming();
    ResetDesignEditState();
    state.ResumeTiming();
    SelectAllVisible(kDesignWindowKind, 1);
  }
  Counters(state);
}
BENCHMARK(SelectAll)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void MoveSelection(benchmark::State& state) {
  BenchBoard board(state);
  SelectAllVisible(kDesignWindowKind, 1);
  int16_t step = 10;
  for (auto _ : state) {
    Rect before = kEmptyBounds, after = kEmptyBounds;
    MoveSelectionByOffset(Point{step, step}, &before, &after);
    InvalidateDesignArea(board.design(), before);
    InvalidateDesignArea(board.design(), after);
    step = int16_t(-step);
  }
  Counters(state);
}
BENCHMARK(MoveSelection)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void RotateQuarter(benchmark::State& state) {
  BenchBoard board(state);
  SelectAllVisible(kDesignWindowKind, 1);
  const Point centre{16000, 16000};
  ScopedChannelRotation quarter(kRotateQuarter);
  for (auto _ : state) {
    Rect bounds = EditFields(board.design())->selectionBounds;
    RotateSelection(kDesignWindowKind, &bounds, kRotateQuarter, 0, centre);
  }
  Counters(state);
}
BENCHMARK(RotateQuarter)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void UndoMove(benchmark::State& state) {
  BenchBoard board(state);
  SelectAllVisible(kDesignWindowKind, 1);
  Rect before = kEmptyBounds, after = kEmptyBounds;
  MoveSelectionByOffset(Point{10, 10}, &before, &after);
  for (auto _ : state) UndoLastOperation(kDesignWindowKind);
  Counters(state);
}
BENCHMARK(UndoMove)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
