// The Gerber files of every fabrication tool of a board of 100,000 elements:
// 12,500 devices of 8 pads each (round, square, oval and rectangular pads on
// the common, top and bottom pad layers, flashed with the apertures of the
// table; on every tenth device two pads of sizes the table lacks, painted
// with the pen), and 12,500 traces with two corners on the top and bottom
// trace layers (12 and 20 wide with their own apertures, every tenth 40 wide
// and painted). The board covers 30,000 x 30,000 mils, as much as a board
// holds; to see how the cost grows, the same job on a quarter of it (3,125
// devices and traces: 25 rows of the 100, 25,000 elements). All 17
// default fabrication tools that hold layers are enabled, with RS-274X
// headers (three passes a layer).
//
//   PhotoplotAllTools/<devices>: the photoplot job (GeneratePhotoplot) into a private
//     folder, its questions answered by the scripted presenter. Items are the
//     design's elements; the counters give the files' total size and the
//     flushes to disk (fsync calls) of one job.
// bench-links: photoplot board_outputs board_shell board_database kit platform_ui platform_draw platform_core
// bench-links: platform_testing resources_common resources_boardeditor resources_photoplotter
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/TextStyle.h"
#include "photoplot/apertures/ApertureTable.h"
#include "photoplot/job/PhotoplotJob.h"
#include "platform/core/Memory.h"
#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/core/Testing.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"

namespace {

constexpr int kColumns = 125;  // 100 rows of 12,500 devices
constexpr int kPitchH = 240, kPitchV = 300;
constexpr int kElementsPerDevice = 8;

DesignElement Pad(int16_t kind, Point p, int16_t w, int16_t hole, int16_t length, int16_t layer) {
  DesignElement e;
  int16_t half = int16_t(std::max(w, length) / 2 + 1);
  SetElement(&e, w, hole, length, 0, 1, 0, kind, layer, p,
             Rect{int16_t(p.v - half), int16_t(p.h - half), int16_t(p.v + half), int16_t(p.h + half)});
  return e;
}

void AddDevice(DesignRecord* d, int index) {
  int16_t h = int16_t(150 + (index % kColumns) * kPitchH);
  int16_t v = int16_t(150 + (index / kColumns) * kPitchV);
  auto at = [&](int dv, int dh) { return Point{int16_t(v + dv), int16_t(h + dh)}; };
  const bool odd = index % 10 == 0;
  const DesignElement pads[kElementsPerDevice] = {
      Pad(1, at(0, 0), 60, 35, 60, 2),
      Pad(4, at(0, 100), 60, 35, 60, 2),
      Pad(2, at(100, 0), 50, 0, 80, 8),
      Pad(5, at(100, 100), 40, 0, 90, 8),
      Pad(3, at(200, 0), 50, 0, 80, 9),
      Pad(6, at(200, 100), 40, 0, 90, 9),
      Pad(1, at(50, 50), odd ? 77 : 75, 30, odd ? 77 : 75, 2),
      Pad(4, at(150, 50), odd ? 46 : 44, 0, odd ? 46 : 44, 8),
  };
  Handle object = NewObjectHeader(&d->objectListHead, &d->objectListTail);
  for (const DesignElement& e : pads) AppendElement(object, &e);
  DesignObject* o = HandleAs<DesignObject>(object);
  o->number = int16_t(index % 30000 + 1);
  o->bounds = Rect{int16_t(v - 50), int16_t(h - 50), int16_t(v + 250), int16_t(h + 150)};
}

void AddTrace(DesignRecord* d, int index) {
  int16_t h = int16_t(150 + (index % kColumns) * kPitchH);
  int16_t v = int16_t(150 + (index / kColumns) * kPitchV);
  int16_t layer = index % 2 ? 6 : 3;
  int16_t width = index % 10 == 0 ? 40 : (index % 3 ? 12 : 20);
  NetRecord* net = NewNet(d->netStore);
  StoreLayerSet(net->layers, LayerBit(layer));
  ElementArray links = net->links;
  LinkRecord* link = InitLinkRecord(links);
  link->startPoint = Point{v, h};
  link->endPoint = Point{int16_t(v + 250), int16_t(h + 200)};
  link->start = link->end = TrackEnd{width, layer, 0};
  link->cornerCount = 2;
  link->corners = NewHandleInZone(gApplicationZone, 2 * kCornerSize, true);
  auto* c = HandleAs<TrackCorner>(link->corners);
  c[0] = TrackCorner{Point{int16_t(v + 50), h}, TrackEnd{width, layer, 0}};
  c[1] = TrackCorner{Point{int16_t(v + 250), int16_t(h + 50)}, TrackEnd{width, layer, 0}};
}

void SetAperture(int16_t p, int16_t first, int16_t second, int16_t style, int16_t draw,
                 std::initializer_list<int> layers) {
  uint32_t set = 0;
  for (int layer : layers) set |= LayerBit(layer);
  ApertureAt(gApertureTable, p) = ApertureEntry{first, second, style, draw, set};
}

struct Board {
  DesignRecord* design = nullptr;
  explicit Board(int devices) {
    Str255 name;
    CToPStr("BENCH.QBD", name);
    design = NewDesignRecord(name, nullptr, nullptr, nullptr);
    for (int i = 0; i < devices; ++i) AddDevice(design, i);
    for (int i = 0; i < devices; ++i) AddTrace(design, i);
    for (int t = 0; t < kToolsOffered; ++t) {
      bool layers = false;
      for (int n = 1; n <= 32; ++n) layers = layers || BitTst(design->fabTools[t].bits, n);
      if (layers) BitSet(design->fabTools[t].bits, 0);
    }
    InitApertureTable(&gApertureTable);
    SetAperture(11, 60, 60, kStyleRound, kFlashCode, {2});
    SetAperture(12, 60, 60, kStyleSquare, kFlashCode, {2});
    SetAperture(13, 50, 80, kStyleOvalH, kFlashCode, {8});
    SetAperture(14, 40, 90, kStyleRectH, kFlashCode, {8});
    SetAperture(15, 50, 80, kStyleOvalV, kFlashCode, {9});
    SetAperture(16, 40, 90, kStyleRectV, kFlashCode, {9});
    SetAperture(17, 12, 12, kStyleRound, kDrawCode, {3, 6});
    SetAperture(18, 20, 20, kStyleRound, kDrawCode, {3, 6});
    SetAperture(19, 75, 75, kStyleRound, kFlashCode, {2});
    SetAperture(20, 44, 44, kStyleSquare, kFlashCode, {8});
  }
  ~Board() { DisposeDesign(design); }
};

void StartUp() {
  static bool done = false;
  if (done) return;
  done = true;
  SetResourceProgram("photoplotter");
  SetResourceBaseProgram("boardeditor");
  static DefaultsRecord defaults;
  gDesignDefaults = &defaults;
  InitGlobalDefaults();
  FillFactoryDefaults();
  InitSineTable();
  InitTextStyles();
  InitTextRecordPool();
  RegisterBoardFileTypes();
  RegisterPhotoplotFileTypes();
}

int64_t FolderBytes(const std::string& folder) {
  int64_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".gbr") bytes += int64_t(entry.file_size());
  return bytes;
}

void PhotoplotAllTools(benchmark::State& state) {
  StartUp();
  testing_platform::ScratchFolder scratch(true);
  const int devices = int(state.range(0));
  Board board(devices);
  gDesignDefaults->photoRS274XHeader = 1;
  gDesignDefaults->photoSequentialDCodes = 1;
  gDesignDefaults->photoTopDCode = 249;
  int64_t bytes = 0;
  int64_t flushes = 0;
  for (auto _ : state) {
    const int64_t flushesBefore = platform_testing_hooks::DiskFlushCount();
    testing_platform::ScriptedPresenter presenter;
    testing_platform::ScriptedFiles files(&presenter);
    presenter.ExpectDialog(kConfirmDialogId).Hit(2);  // texts in two passes
    files.SaveFile(scratch.File("GrbT1_BENCH.gbr"));
    GeneratePhotoplot();
    flushes = platform_testing_hooks::DiskFlushCount() - flushesBefore;
    if (!presenter.Clean() || !files.Clean()) {
      state.SkipWithError((presenter.Report() + files.Report()).c_str());
      break;
    }
    state.PauseTiming();
    bytes = FolderBytes(scratch.Path());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(devices) * kElementsPerDevice);
  state.counters["elements"] = double(devices) * kElementsPerDevice;
  state.counters["traces"] = devices;
  state.counters["gerber_bytes"] = double(bytes);
  state.counters["fsync_per_job"] = double(flushes);
}
BENCHMARK(PhotoplotAllTools)->ArgName("devices")->Arg(12500)->Arg(3125)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
