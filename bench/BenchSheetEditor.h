// What the schematic editor's benchmarks share: the run of
// bench/BenchFiles.h as the circuit editor, with the program's default
// preferences (what a person who changed none has), the benchmarks named on
// the command line (all by default), and the preferences gone again.
//
//   int main(int argc, char** argv) { return bench::SheetEditorMain(argc, argv); }
//
// A benchmark that includes this links schematic_editor (its "bench-links"
// line names it).
#pragma once

#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "platform/core/Resources.h"
#include "schematic/editor/settings/SchematicPrefs.h"

namespace bench {

// `more` changes the defaults before the benchmarks run.
inline int SheetEditorMain(int argc, char** argv, void (*more)() = nullptr) {
  StartRun(argc, argv);
  SetResourceProgram("circuiteditor");
  SetPreferenceDefaults();
  if (more) more();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ResetSchematicPreferences();
  FinishRun();
  return 0;
}

}  // namespace bench
