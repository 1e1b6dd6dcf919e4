// The schematic editor's File > Open of an ASCII database against the
// library's import of the same file: the "rejoined" sheet of the scaling
// benchmark (tests/schematic/support/DesignSheets.h) of 5,000 and 20,000
// components written as ASCII, then
//
//   LibraryImport: ImportSchematicAsciiFile with no poll installed;
//   EditorImport: the editor's import under its progress window with the
//     editor's poll installed (ImportAsciiWithProgress, what the editor runs
//     once the person said to proceed): the bar, the window's passes and the
//     check for low memory as the person's import has them.
//
// The sheets read are disposed of untimed. After the table the editor's
// import is printed as a share of the library's (least times), which should
// be close to 1: the poll costs next to nothing.
// bench-links: schematic_test_support schematic_editor schematic_database platform_testing resources_circuiteditor
// bench-links: Qt6::Gui
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "bench/BenchSheetEditor.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/editor/app/EditorRooms.h"
#include "schematic/editor/app/SchematicApp.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/utilities/AsciiCommands.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

void StartEditor() {
  static bool started = false;
  if (started) return;
  started = true;
  gSchematicEditorHooks.programStart = [] { InstallSchematicEditorRooms(); };
  SchematicEarlyInit();
  SchematicAppInit();
}

// The ASCII file of the rejoined sheet of that many components.
FSSpec AsciiFile(int32_t components) {
  static std::map<int32_t, FSSpec> files;
  auto found = files.find(components);
  if (found != files.end()) return found->second;
  SheetRecord* sheet = design_test::BuildPairedSheet(1, components, design_test::kRejoinedShape);
  FSSpec spec = bench::SpecOf(bench::PathIn("rejoined" + std::to_string(components) + ".ASC"));
  gCurrentSheet = sheet;
  if (!ExportSchematicAscii(sheet, &spec, AsciiExportOptions{})) std::exit(1);
  gCurrentSheet = nullptr;
  DisposeSheetRecord(sheet);
  files[components] = spec;
  return spec;
}

std::map<std::string, double>& Least() {
  static std::map<std::string, double> least;
  return least;
}

void Import(benchmark::State& state, bool editor) {
  StartEditor();
  const FSSpec spec = AsciiFile(int32_t(state.range(0)));
  const auto poll = gSchematicDatabaseHooks.asciiImportPoll;
  gSchematicDatabaseHooks.asciiImportPoll = editor ? PollAsciiImport : nullptr;
  const std::string key = std::string(editor ? "editor" : "library") + std::to_string(state.range(0));
  for (auto _ : state) {
    AsciiImportResult result;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = editor ? ImportAsciiWithProgress(&spec, &result) : ImportSchematicAsciiFile(&spec, &result);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    auto [it, fresh] = Least().emplace(key, took.count());
    if (!fresh && took.count() < it->second) it->second = took.count();
    if (!ok) state.SkipWithError("not imported");
    if (result.sheet) DisposeSheetRecord(result.sheet);
  }
  gSchematicDatabaseHooks.asciiImportPoll = poll;
}

void BM_LibraryImport(benchmark::State& state) { Import(state, false); }
void BM_EditorImport(benchmark::State& state) { Import(state, true); }

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("components")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

BENCHMARK(BM_LibraryImport)->Apply(Sizes);
BENCHMARK(BM_EditorImport)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::SheetEditorMain(argc, argv);
  for (const char* size : {"5000", "20000"}) {
    auto library = Least().find(std::string("library") + size), editor = Least().find(std::string("editor") + size);
    if (library != Least().end() && editor != Least().end() && library->second > 0)
      std::printf("%s components: editor / library import %.2f (least %.1f ms / %.1f ms)\n", size,
                  editor->second / library->second, editor->second * 1e3, library->second * 1e3);
  }
  return result;
}
