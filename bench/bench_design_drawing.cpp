// A full redraw of the design area of a synthetic board at the normal scale
// (one pixel per 10 board units): 1,250 devices of 8 elements each (10,000
// elements: round, square and oval pads with holes, silk lines, an outline
// rectangle and an arc), optionally with a reference text per device and 500
// traces. The board covers 16,000 x 12,000 units, a 1,600 x 1,200 pixel view.
//
//   DesignRedrawOffscreen/<texts+traces>/<by layer>: DrawDesignContent into a
//     port that draws onto an offscreen image at scale 0.1 through QPainter
//     (a device port), erase included;
//   DesignRedrawScaledImage/<texts+traces>/<by layer>: the same into an image
//     port with a coordinate scale of 10 (the drawing layer's own rasteriser);
//   DesignRedrawWindow/<by layer>/<scale>: a design window at the scale (10 is
//     the normal one) invalidated and updated: its main pane draws straight
//     into the pane's image through its scaled port (the kit's path).
// bench-links: board_editing board_shell board_database kit platform_ui platform_draw platform_core
// resources_common resources_boardeditor
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstring>
#include <memory>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignServices.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/window/DesignWindow.h"
#include "board/editing/window/EditingState.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/window/ToolPalette.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace {

constexpr int kDevices = 1250;
constexpr int kColumns = 50;  // 25 rows
constexpr int16_t kPitchH = 320, kPitchV = 480;

DesignElement Make(int16_t kind, Point p, int16_t p1, int16_t p2, int16_t p3, int16_t p4,
                   int16_t pin, int16_t layer, Rect bounds) {
  DesignElement e;
  SetElement(&e, p1, p2, p3, p4, pin, 0, kind, layer, p, bounds);
  return e;
}

Rect Around(Point p, int16_t half) {
  return Rect{int16_t(p.v - half), int16_t(p.h - half), int16_t(p.v + half), int16_t(p.h + half)};
}

void AddDevice(DesignRecord* d, int index, TextStyle* style, bool text) {
  int16_t h = int16_t(200 + (index % kColumns) * kPitchH);
  int16_t v = int16_t(200 + (index / kColumns) * kPitchV);
  DesignElement e[8] = {
      Make(1, Point{v, h}, 60, 35, 0, 0, 1, 2, Around(Point{v, h}, 30)),
      Make(4, Point{v, int16_t(h + 100)}, 60, 35, 0, 0, 2, 2,
           Around(Point{v, int16_t(h + 100)}, 30)),
      Make(3, Point{int16_t(v + 300), h}, 50, 30, 80, 0, 3, 21,
           Around(Point{int16_t(v + 300), h}, 40)),
      Make(1, Point{int16_t(v + 300), int16_t(h + 100)}, 60, 35, 0, 0, 4, 21,
           Around(Point{int16_t(v + 300), int16_t(h + 100)}, 30)),
      Make(7, Point{int16_t(v + 60), int16_t(h - 60)}, 10, 220, 0, 0, 0, 1,
           Rect{int16_t(v + 50), int16_t(h - 70), int16_t(v + 70), int16_t(h + 170)}),
      Make(7, Point{int16_t(v + 240), int16_t(h - 60)}, 10, 220, 0, 0, 0, 1,
           Rect{int16_t(v + 230), int16_t(h - 70), int16_t(v + 250), int16_t(h + 170)}),
      Make(8, Point{int16_t(v - 50), int16_t(h - 50)}, 8, 200, 400, 0, 0, 26,
           Rect{int16_t(v - 50), int16_t(h - 50), int16_t(v + 350), int16_t(h + 150)}),
      Make(33, Point{int16_t(v + 150), int16_t(h - 60)}, 8, 0, 0, 0, 180, 1,
           Rect{int16_t(v + 120), int16_t(h - 90), int16_t(v + 180), int16_t(h - 30)}),
  };
  Handle object = NewObjectHeader(&d->objectListHead, &d->objectListTail);
  Rect bounds = kEmptyBounds;
  for (const DesignElement& element : e) {
    AppendElementToHandle(&HandleAs<DesignObject>(object)->elements, &element,
                          &HandleAs<DesignObject>(object)->elementCount);
    UnionRect(&bounds, &element.bounds, &bounds);
  }
  DesignObject* o = HandleAs<DesignObject>(object);
  o->number = int16_t(index + 1);
  o->bounds = bounds;
  for (int16_t layer : {1, 2, 21, 26}) BitSet(o->layers, layer - 1);
  if (text) {
    TextRecord* t = NewTextRecord(&d->textListHead, &d->textListTail);
    Str255 s;
    CToPStr(("U" + std::to_string(index + 1)).c_str(), s);
    t->style = style;
    t->stored.layer = 1;
    t->stored.pinNode = kTextRefDes;
    t->stored.objectIndex = o->number;
    UpdateTextRecord(t, d->labelPool, Point{int16_t(v + 110), h}, s);
  }
}

void AddTraces(DesignRecord* d) {
  for (int i = 0; i < 500; ++i) {
    NetRecord* net = NewNet(d->netStore);
    int32_t index = int32_t(net->ownIndex);
    LinkRecord* link = InitLinkRecord(net->links);
    int16_t h = int16_t(200 + (i % kColumns) * kPitchH),
            v = int16_t(200 + (i / kColumns) * kPitchV);
    link->startPoint = Point{v, h};
    link->endPoint = Point{int16_t(v + 300), int16_t(h + 100)};
    link->start = TrackEnd{15, 3, 0};
    link->end = TrackEnd{15, 3, 0};
    link->bounds = Rect{int16_t(v - 10), int16_t(h - 10), int16_t(v + 310), int16_t(h + 110)};
    net = GetNet(d->netStore, index);
    net->bounds = link->bounds;
    BitSet(net->layers, 2);
  }
}

struct Board {
  DesignRecord* design = nullptr;
  Board(bool texts, bool traces, void* window = nullptr, void* palette = nullptr,
        void* status = nullptr) {
    Str255 name;
    CToPStr("BENCH", name);
    design = NewDesignRecord(name, window, palette, status);
    std::memset(design->visibleLayers, 0xFF, 4);
    design->gridShown = 0;
    auto* style = static_cast<TextStyle*>(NewListNode(design->textStyles));
    CopyTextStyleParts(DefaultTextStyle(), style, 7);
    SetTextStyleSize(style, 90);
    AppendNode(design->textStyles, style);
    for (int i = 0; i < kDevices; ++i) AddDevice(design, i, style, texts);
    if (traces) AddTraces(design);
    RebuildTextLayerSet();
  }
  ~Board() { DisposeDesign(design); }
};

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
  InstallEditingProcs();
}

void DesignRedrawOffscreen(benchmark::State& state) {
  StartUp();
  bool extras = state.range(0) != 0;
  gDesignDefaults->displayByLayers = state.range(1) != 0;
  Board board(extras, extras);
  QImage image(1600, 1200, QImage::Format_RGB32);
  Rect area{0, 0, 12000, 16000};
  WindowMessage update{};
  update.kind = kUpdateMessage;
  update.updateRect = area;
  for (auto _ : state) {
    GrafPort port;
    OpenPortOnDevice(&port, &image, &area, 0.1);
    SetPort(&port);
    BackColorPacked(kPackedWhite);
    EraseRect(&area);
    DrawDesignContent(board.design, &update);
    FlushPort(&port);
    SetPort(nullptr);
    ClosePort(&port);
  }
  state.SetItemsProcessed(state.iterations() * kDevices * 8);
  state.counters["elements"] = kDevices * 8;
}
BENCHMARK(DesignRedrawOffscreen)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"texts+traces", "bylayer"})
    ->Unit(benchmark::kMillisecond);

void DesignRedrawScaledImage(benchmark::State& state) {
  StartUp();
  bool extras = state.range(0) != 0;
  gDesignDefaults->displayByLayers = state.range(1) != 0;
  Board board(extras, extras);
  Rect bounds{0, 0, 1200, 1600};
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, 32, &bounds) != noErr || SetPortScale(port, 10, 10) != noErr) {
    state.SkipWithError("no scaled offscreen port");
    return;
  }
  Rect area = port->portRect;  // 16,000 x 12,000 units
  WindowMessage update{};
  update.kind = kUpdateMessage;
  update.updateRect = area;
  for (auto _ : state) {
    SetPort(port);
    BackColorPacked(kPackedWhite);
    EraseRect(&area);
    DrawDesignContent(board.design, &update);
    FlushPort(port);
    SetPort(nullptr);
  }
  DisposeOffscreenPort(port);
  state.SetItemsProcessed(state.iterations() * kDevices * 8);
}
BENCHMARK(DesignRedrawScaledImage)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"texts+traces", "bylayer"})
    ->Unit(benchmark::kMillisecond);

void DesignRedrawWindow(benchmark::State& state) {
  StartUp();
  gDesignDefaults->displayByLayers = state.range(0) != 0;
  Rect bounds{0, 0, 1237, 1664};
  WindowRef w =
      NewDocumentWindow(&bounds, "Bench", true, kDesignWindowKind, 55, DesignWindowProc, nullptr);
  SetWindowDrawingInset(w, 50, 37);
  Rect extent{0, 0, 32000, 32000};
  SetWindowExtent(w, &extent);
  Rect paletteBounds{1, 1, 32001, 49}, statusBounds{1, 50, 36, 32001};
  WindowRef palette = NewChildWindow(w, &paletteBounds, 0, DesignToolPaletteProc, nullptr);
  WindowRef status = NewChildWindow(w, &statusBounds, 0, DesignStatusBarProc, nullptr);
  {
    Board board(false, false, w, palette, status);
    SetWRefCon(w, board.design);
    SetWRefCon(palette, board.design);
    SetWRefCon(status, board.design);
    int16_t scale = int16_t(state.range(1));
    SetWindowScale(w, scale, scale);
    SelectWindow(w);
    UpdateWindows();
    for (auto _ : state) {
      InvalWindowPane(w, kMainPane);
      UpdateWindows();
      FlushWindowDrawing();
    }
    DisposeDesignStrips(board.design);
    SetWRefCon(w, nullptr);
  }
  DisposeWindow(w);
  UpdateWindows();
  state.SetItemsProcessed(state.iterations() * kDevices * 8);
}
BENCHMARK(DesignRedrawWindow)
    ->ArgsProduct({{0, 1}, {10, 25}})
    ->ArgNames({"bylayer", "scale"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
