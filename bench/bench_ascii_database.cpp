// Writing and reading the ASCII board database of a large design: 1,000
// devices of 100 pads each (100,000 elements), 5,000 nets of a pin, three
// vias and a pin joined by four links each (20,000 links, every other one
// with two corners), and a text per device (the design of bench_design_file).
// "Write" is the whole Robust (or Minimum) text through the text export into
// a file; "Parse" reads the file into a new design; "Import" adds the
// validation an import ends with (the check of every net, the object layer
// sets and master references, the text layers). Beside them, reading the
// file's bytes with a plain read, the floor of any reader of that size.
// bench-links: board_shell Qt6::Gui
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/exports/TextExport.h"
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

bool WriteFile(DesignRecord* g, const std::string& path, int16_t level) {
  FSSpec spec = Spec(path);
  FSpDelete(&spec);
  if (FSpCreate(&spec, kAsciiFileCreator, kAsciiFileType, 0)) return false;
  int16_t file = 0;
  if (FSpOpenDF(&spec, fsRdWrPerm, &file)) return false;
  BeginTextExport(file, int64_t(1) << 40);
  bool ok = WriteBoardAscii(g, level);
  FSClose(file);
  return ok;
}

void BM_Write(benchmark::State& state) {
  int16_t level = int16_t(state.range(0));
  DesignRecord* g = BuildLarge();
  std::string path = gFolder + "/write.ASC";
  for (auto _ : state)
    if (!WriteFile(g, path, level)) state.SkipWithError("write failed");
  state.counters["bytes"] = double(FileSize(path));
  DisposeDesign(g);
}

void BM_Parse(benchmark::State& state) {
  FSSpec spec = Spec(gFile);
  Str255 name;
  CToPStr("Parsed", name);
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* g = NewDesignRecord(name, nullptr, nullptr, nullptr);
    state.ResumeTiming();
    if (!ParseBoardAscii(&spec, nullptr, 1000, g)) state.SkipWithError("parse failed");
    state.PauseTiming();
    DisposeDesign(g);
    DefaultHookReports().clear();
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(FileSize(gFile));
}

void BM_Import(benchmark::State& state) {
  FSSpec spec = Spec(gFile);
  for (auto _ : state) {
    if (ImportBoardAscii(&spec) != noErr) {
      state.SkipWithError("import failed");
      break;
    }
    state.PauseTiming();
    DisposeDesign(gCurrentDesign);
    DefaultHookReports().clear();
    DefaultHookLogEntries().clear();
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(FileSize(gFile));
}

void BM_ReadBytes(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(gFile, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    benchmark::DoNotOptimize(bytes.str().size());
  }
  state.counters["bytes"] = double(FileSize(gFile));
}

BENCHMARK(BM_Write)->Arg(kAsciiRobust)->Arg(kAsciiMinimum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitMemoryManager(0, 256);
  QGuiApplication app(argc, argv);
  char folder[] = "/tmp/bench_ascii_database.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  gFolder = folder;
  gFile = gFolder + "/large.ASC";
  auto defaults = std::make_unique<DefaultsRecord>();
  gDesignDefaults = defaults.get();
  FillFactoryDefaults();
  // The shell's creation hooks; messages stay in memory.
  gNewDesignRecordHook = [](ConstStringPtr name) {
    return NewDesignRecord(name, nullptr, nullptr, nullptr);
  };
  gDisposeDesignHook = DisposeDesign;
  gNewDesignSerialHook = NewDesignSerial;
  gValidateDesignSettingsHook = ValidateDesignSettings;
  gInitViaStacksHook = InitViaStacks;
  InitTextRecordPool();
  {
    DesignRecord* g = BuildLarge();
    if (!WriteFile(g, gFile, kAsciiRobust)) return 1;
    DisposeDesign(g);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string clean = "rm -rf '" + gFolder + "'";
  return std::system(clean.c_str());
}
