// What the board's benchmarks share: the board editor's start-up without
// windows (the run of bench/BenchFiles.h, the factory defaults, the design
// hooks, text records and styles) and the generated boards they measure
// (tests/board/support/BoardGenerator.h: 10,000 and 100,000 elements, one net
// for every ten elements). The run's folder and the floors of file
// operations are bench/BenchFiles.h's.
//
//   void BM_Open(benchmark::State& state) {
//     DesignRecord* board = bench::Board(state.range(0));   // made once, kept
//     ...
//   }
//   BENCHMARK(BM_Open)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
//   int main(int argc, char** argv) { return bench::Main(argc, argv); }
//
// A benchmark that includes this links board_test_support, board_shell and
// Qt6::Gui (its "bench-links" line names them).
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/TextStyle.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "tests/board/support/BoardGenerator.h"

namespace bench {

// The sizes every benchmark of a design is run at.
inline void BoardSizes(benchmark::internal::Benchmark* b) { b->ArgName("elements")->Arg(10000)->Arg(100000); }

// A new design (with no window unless given) holding a generated board of
// that many elements and one net for every ten elements.
inline DesignRecord* NewGeneratedDesign(int32_t elements, void* window = nullptr, void* palette = nullptr,
                                        void* status = nullptr) {
  Str255 name;
  CToPStr(("BOARD" + std::to_string(elements)).c_str(), name);
  DesignRecord* design = NewDesignRecord(name, window, palette, status);
  board_generator::Options options;
  options.elements = elements;
  options.nets = elements / 10;
  if (!design || !board_generator::GenerateBoard(design, options)) {
    std::fprintf(stderr, "no board of %d elements\n", int(elements));
    std::exit(1);
  }
  ValidateDesignSettings(design);
  return design;
}

// The generated design of a size, made on first use and kept for the run;
// it becomes the current design.
inline std::map<int64_t, DesignRecord*>& KeptBoards() {
  static std::map<int64_t, DesignRecord*> boards;
  return boards;
}
inline DesignRecord* Board(int64_t elements) {
  DesignRecord*& design = KeptBoards()[elements];
  if (!design) design = NewGeneratedDesign(int32_t(elements));
  gCurrentDesign = design;
  return design;
}

// The board editor's start-up as far as the benchmarks need it.
inline void StartUp(int& argc, char** argv) {
  StartRun(argc, argv);
  SetResourceProgram("boardeditor");
  static DefaultsRecord defaults;
  gDesignDefaults = &defaults;
  InitGlobalDefaults();
  FillFactoryDefaults();
  InitTextStyles();
  InitTextRecordPool();
  InstallDesignFileHooks();
  // A design opened here has no window: the shell's design windows, which
  // make one with each design, are not installed.
  gDatabaseHooks.shell.newDesignRecord = [](ConstStringPtr name) {
    return NewDesignRecord(name, nullptr, nullptr, nullptr);
  };
  gDatabaseHooks.shell.disposeDesign = DisposeDesign;
  gRatsNestLayer = 20;  // the slot of the rats-nest layer in a new design
}

// Start-up, the benchmarks named on the command line (all by default), and
// the run's folder and boards gone again.
inline int Main(int argc, char** argv, void (*more)() = nullptr) {
  StartUp(argc, argv);
  if (more) more();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& [elements, design] : KeptBoards())
    if (design) DisposeDesign(design);
  FinishRun();
  return 0;
}

}  // namespace bench
