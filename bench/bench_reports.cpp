// The manufacturing reports of a large board: 5,000 devices of 20 pads each
// (100,000 pad elements; a quarter of the devices through-hole, the others
// surface mounted on the top or the bottom), a pin-number and a reference
// text per pad and device, a drill template marking the 25,000 drilled pads
// and 5,000 vias, and 25,000 nets of four pins each, every fifth with a
// drilled via. The board covers 31,000 x 31,000 mils, about as much as a
// board holds; to see how the cost grows, every report is written of a
// quarter of it too (1,250 devices, 25,000 pads, 6,250 nets).
// Each benchmark writes one report file of the design as the File menu does
// once the file is chosen (the questions answered "WinOS" and "#2"): the
// drill list, the Excellon program, the device-centre and GenCAD placement
// files and the IPC-D-356A net list; "AllReports" writes all five.
// bench-links: board_outputs resources_common resources_boardeditor Qt6::Gui
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/outputs/reports/DrillReports.h"
#include "board/outputs/reports/ReportExport.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Presenter.h"

namespace {

std::string gFolder;

constexpr int kPadsPerDevice = 20;
constexpr int kColumns = 71;  // devices on a grid of 71 columns,
constexpr int kPitch = 440;   // 440 mils apart
constexpr int kOrigin = 500;

// Answers every question with its first button ("WinOS", "#2") and every
// message with its first button.
class FirstButton final : public Presenter {
 public:
  void RunModalDialog(DialogRef dialog) override { DialogUserClickItem(dialog, 1); }
  int16_t ShowMessageBox(const MessageBoxRequest&) override { return 1; }
  void StatusMessageChanged(const StatusMessageState&) override {}
  void Delay(int32_t) override {}
};

void Intern(DesignRecord* g, const std::string& text, NameEntry* entry) {
  Str255 s;
  StringToPStr(text, s);
  InternNameEntry(s, entry, g->labelPool);
}

void AddText(DesignRecord* g, const std::string& text, int16_t node, int16_t object, bool pin) {
  TextRecord* t = NewTextRecord(&g->textListHead, &g->textListTail);
  Str255 s;
  StringToPStr(text, s);
  InternTextString(s, t, g->labelPool);
  t->stored.pinNode = node;
  t->stored.objectIndex = object;
  if (pin) SetTextFlag(t, kTextNodeAttrib, true);
}

Point PadPoint(int device, int pad) {
  int row = device / kColumns, column = device % kColumns;
  int v = kOrigin + row * kPitch + (pad < 10 ? 0 : 100);
  int h = kOrigin + column * kPitch + 40 * (pad < 10 ? pad : 19 - pad);
  return Point{int16_t(v), int16_t(h)};
}

DesignRecord* BuildLarge(int deviceCount) {
  Str255 name;
  CToPStr("Large", name);
  DesignRecord* g = NewDesignRecord(name, nullptr, nullptr, nullptr);
  g->datums[1] = Point{32000, 0};
  g->layerAttributes[2 - 1] = 3;
  g->layerAttributes[3 - 1] = 4;
  g->layerAttributes[21 - 1] = 21;
  DesignElement viaPad;
  SetElement(&viaPad, 50, 20, 0, 0, 0, 0, 1, 2, Point{0, 0}, Rect{-25, -25, 25, 25});
  g->viaStacks[1][1] = viaPad;

  std::vector<Handle> devices;
  Handle drill = 0;
  for (int d = 0; d < deviceCount; ++d) {
    Handle object = NewObjectHeader(&g->objectListHead, &g->objectListTail);
    auto* o = HandleAs<DesignObject>(object);
    o->number = int16_t(d + 1);
    bool drilled = d % 4 == 0;
    std::string reference = (drilled ? "U" : "C") + std::to_string(d + 1);
    Intern(g, drilled ? "LM324" : "CAP", &HandleAs<DesignObject>(object)->name);
    Intern(g, reference, &HandleAs<DesignObject>(object)->refDes);
    Intern(g, drilled ? "DIP20" : "SO20", &HandleAs<DesignObject>(object)->footprint);
    int16_t layer = drilled ? 2 : (d % 2 == 1 ? 3 : 21);
    Rect bounds = kEmptyBounds;
    for (int p = 0; p < kPadsPerDevice; ++p) {
      Point at = PadPoint(d, p);
      Rect r{int16_t(at.v - 30), int16_t(at.h - 30), int16_t(at.v + 30), int16_t(at.h + 30)};
      DesignElement e;
      SetElement(&e, 60, drilled ? 35 : 0, 0, 0, int16_t(p + 1), 0, drilled ? 1 : 2, layer, at, r);
      AppendElement(object, &e);
      if (r.top < bounds.top) bounds.top = r.top;
      if (r.left < bounds.left) bounds.left = r.left;
      if (r.bottom > bounds.bottom) bounds.bottom = r.bottom;
      if (r.right > bounds.right) bounds.right = r.right;
      AddText(g, std::to_string(p + 1), int16_t(p + 1), int16_t(d + 1), true);
    }
    HandleAs<DesignObject>(object)->bounds = bounds;
    AddText(g, reference, kTextRefDes, int16_t(d + 1), false);
    devices.push_back(object);
  }
  drill = NewObjectHeader(&g->objectListHead, &g->objectListTail);
  HandleAs<DesignObject>(drill)->number = int16_t(deviceCount + 1);
  Intern(g, "DRILL TEMPLATE", &HandleAs<DesignObject>(drill)->name);
  auto mark = [&](Point at, int16_t hole) {
    DesignElement e;
    SetElement(&e, 40, hole, 0, hole, 0, 0, kMarkerKind, 31, at,
               Rect{int16_t(at.v - 20), int16_t(at.h - 20), int16_t(at.v + 20), int16_t(at.h + 20)});
    AppendElementToHandle(&HandleAs<DesignObject>(drill)->elements, &e, &HandleAs<DesignObject>(drill)->elementCount);
  };
  for (int d = 0; d < deviceCount; d += 4)
    for (int p = 0; p < kPadsPerDevice; ++p) mark(PadPoint(d, p), int16_t(35 + d / 4 % 3 * 5));

  // Nets of four pins: pad p of four neighbouring devices; every fifth net
  // with a drilled via between its first two pins.
  int nets = 0;
  for (int d = 0; d + 3 < deviceCount; d += 4) {
    for (int p = 0; p < kPadsPerDevice; ++p) {
      NetRecord* net = NewNet(g->netStore);
      StringToPStr("N" + std::to_string(++nets), net->name);
      ElementArray ties = net->ties;
      for (int k = 0; k < 4; ++k) {
        TieRecord* tie = InitTieRecord(ties);
        tie->kind = kTiePin;
        tie->point = PadPoint(d + k, p);
        tie->object = devices[size_t(d + k)];
        tie->element = uint32_t(p + 1);
      }
      if (nets % 5 == 0) {
        TieRecord* via = InitTieRecord(ties);
        Point at = PadPoint(d, p);
        via->point = Point{int16_t(at.v + 50), at.h};
        via->viaStack = 1;
        BitSet(via->viaFlags, 7);
        mark(via->point, 20);
      }
    }
  }
  return g;
}

int64_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return int64_t(in.tellg());
}

OSErr WriteReport(int16_t kind, const std::string& path) {
  FSSpec spec;
  FSMakeFSSpecFromPath(path, &spec);
  ReportFileDialog dialog;
  dialog.baseName = "bench";
  gPlotOutputFailed = false;
  if (kind < 0) return WriteIPC356NetlistFile(&spec, dialog);
  gPlotToFile = 1;
  OSErr err = WriteDrillReportFile(&spec, dialog, kDrillModeRelative, kind, -1);
  gPlotToFile = 0;
  return err;
}

constexpr int16_t kIpc = -1;

// The designs by their devices, each built once.
std::map<int64_t, DesignRecord*>& Designs() {
  static std::map<int64_t, DesignRecord*> designs;
  return designs;
}

// The design of the run's size is the current one.
void UseDesign(const benchmark::State& state) {
  DesignRecord*& design = Designs()[state.range(0)];
  if (!design) design = BuildLarge(int(state.range(0)));
  gCurrentDesign = design;
}

void BM_Report(benchmark::State& state, int16_t kind, const char* file) {
  UseDesign(state);
  std::string path = gFolder + "/" + file;
  for (auto _ : state)
    if (WriteReport(kind, path) != noErr) state.SkipWithError("report failed");
  state.counters["bytes"] = double(FileSize(path));
}

void BM_AllReports(benchmark::State& state) {
  UseDesign(state);
  const std::pair<int16_t, const char*> kAll[] = {{kReportDrillList, "all.drl"},
                                                  {kReportExcellon, "all.xln"},
                                                  {kReportDeviceCentre, "all.ctr"},
                                                  {kReportGenCad, "all.plc"},
                                                  {kIpc, "all.ipc"}};
  for (auto _ : state)
    for (const auto& [kind, file] : kAll)
      if (WriteReport(kind, gFolder + "/" + file) != noErr) state.SkipWithError("report failed");
}

// The board holds no more than 5,000 such devices: the second size is a quarter.
void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("devices")->Arg(5000)->Arg(1250); }

BENCHMARK_CAPTURE(BM_Report, DrillList, kReportDrillList, "large.drl")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, Excellon, kReportExcellon, "large.xln")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, DeviceCentres, kReportDeviceCentre, "large.ctr")
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, GenCad, kReportGenCad, "large.plc")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, IpcNetList, kIpc, "large.ipc")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllReports)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitMemoryManager(0, 256);
  QGuiApplication app(argc, argv);
  SetResourceProgram("boardeditor");
  char folder[] = "/tmp/bench_reports.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  gFolder = folder;
  auto defaults = std::make_unique<DefaultsRecord>();
  gDesignDefaults = defaults.get();
  FillFactoryDefaults();
  InstallDesignFileHooks();
  InitTextRecordPool();
  FirstButton answers;
  SetPresenter(&answers);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetPresenter(nullptr);
  for (auto& [devices, design] : Designs()) DisposeDesign(design);
  std::string clean = "rm -rf '" + gFolder + "'";
  return std::system(clean.c_str());
}
