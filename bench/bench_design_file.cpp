// Opening and saving a large board design: 1,000 devices of 100 pads each
// (100,000 elements), 5,000 nets of a pin, three vias and a pin joined by four
// links each (20,000 links, every other one with two corners), and a text per
// device. "Save" is the whole safe save (counting pass, writing pass into a
// temporary file flushed to disk, rename, print trailer); "Open" reads the
// file into a new design and disposes it. Beside them, copying the same file
// with cp (a new process, as a user would) and with a plain read and write
// in this process, as the floor of any file operation of that size.
// bench-links: board_shell Qt6::Gui
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "board/database/files/DesignFile.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/designs/DesignCreation.h"
#include "tests/board/support/DesignFixture.h"

namespace {

std::string gFolder;
std::string gFile;

design_fixture::Options Large() {
  design_fixture::Options o;
  o.objects = 1000;
  o.elementsPerObject = 100;
  o.nets = 5000;
  o.linksPerNet = 4;
  o.freeTexts = 0;
  o.holes = false;
  return o;
}

FSSpec Spec(const std::string& path) {
  FSSpec spec;
  FSMakeFSSpecFromPath(path, &spec);
  return spec;
}

DesignRecord* BuildLarge() {
  Str255 name;
  CToPStr("Large", name);
  DesignRecord* g = NewDesignRecord(name, nullptr, nullptr, nullptr);
  design_fixture::PopulateDesign(g, Large());
  ValidateDesignSettings(g);
  return g;
}

int64_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return int64_t(in.tellg());
}

void BM_SaveDesign(benchmark::State& state) {
  DesignRecord* g = BuildLarge();
  FSSpec spec = Spec(gFolder + "/save.QBD");
  for (auto _ : state)
    if (!SaveDesignFile(g, &spec)) state.SkipWithError("save failed");
  state.counters["bytes"] = double(FileSize(gFolder + "/save.QBD"));
  DisposeDesign(g);
}

void BM_OpenDesign(benchmark::State& state) {
  FSSpec spec = Spec(gFile);
  for (auto _ : state) {
    if (OpenDesignFileChecked(&spec) != noErr) {
      state.SkipWithError("open failed");
      break;
    }
    state.PauseTiming();
    DisposeDesign(gCurrentDesign);
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(FileSize(gFile));
}

void BM_CopyWithCp(benchmark::State& state) {
  std::string command = "cp '" + gFile + "' '" + gFolder + "/copy.QBD'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  state.counters["bytes"] = double(FileSize(gFile));
}

void BM_CopyInProcess(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(gFile, std::ios::binary);
    std::ofstream out(gFolder + "/copy2.QBD", std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
  }
  state.counters["bytes"] = double(FileSize(gFile));
}

BENCHMARK(BM_SaveDesign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDesign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyInProcess)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitMemoryManager(0, 256);
  QGuiApplication app(argc, argv);
  char folder[] = "/tmp/bench_design_file.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  gFolder = folder;
  gFile = gFolder + "/large.QBD";
  auto defaults = std::make_unique<DefaultsRecord>();
  gDesignDefaults = defaults.get();
  FillFactoryDefaults();
  InstallDesignFileHooks();
  InitTextRecordPool();
  {
    DesignRecord* g = BuildLarge();
    FSSpec spec = Spec(gFile);
    if (!SaveDesignFile(g, &spec)) return 1;
    DisposeDesign(g);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string clean = "rm -rf '" + gFolder + "'";
  return std::system(clean.c_str());
}
