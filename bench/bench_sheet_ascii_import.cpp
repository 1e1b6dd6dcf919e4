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
//
// A sheet as other writers make them, of parts whose four pins have no
// pin-number text (every wire end names a pin "", and the import notes the
// pin it took: 2.2 notes a part), 5,000 and 20,000 of them:
//
//   NotedImport: the editor's import of it and its notes shown in the log
//     window, as File > Open does once the person said to proceed (the
//     counter showing_ms: the least time the log took);
//   NotesUnshown: the same import, its notes not shown (what they cost);
//   RailImport: the same import of the sheet whose junctions are all one
//     ground net (1,000 and 4,000 junctions), chained below each row and row
//     to row: each wire read changes the large net where it ends.
// bench-links: schematic_test_support schematic_editor schematic_database platform_testing resources_circuiteditor
// bench-links: Qt6::Gui
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "schematic/editor/eco/EcoLog.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/utilities/AsciiCommands.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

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

// The ASCII file of that many four-pin parts without pin-number texts
// (sheet_fixture::QuadPartsAscii): each row's junctions a global net of its
// own, or with rail all of them one ground net.
FSSpec QuadPartsFile(int32_t parts, bool rail) {
  static std::map<std::pair<int32_t, bool>, FSSpec> files;
  auto found = files.find({parts, rail});
  if (found != files.end()) return found->second;
  const std::string path = bench::PathIn((rail ? "rail" : "noted") + std::to_string(parts) + ".ASC");
  if (!bench::WriteWholeFile(path, sheet_fixture::QuadPartsAscii(parts, rail), false)) std::exit(1);
  FSSpec spec = bench::SpecOf(path);
  files[{parts, rail}] = spec;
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

void NotedImport(benchmark::State& state, bool shown, bool rail = false) {
  StartEditor();
  const FSSpec spec = QuadPartsFile(int32_t(state.range(0)), rail);
  const auto poll = gSchematicDatabaseHooks.asciiImportPoll;
  gSchematicDatabaseHooks.asciiImportPoll = PollAsciiImport;
  size_t notes = 0;
  double leastShowing = 1e9;  // seconds
  for (auto _ : state) {
    AsciiImportResult result;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = ImportAsciiWithProgress(&spec, &result);
    const auto read = std::chrono::steady_clock::now();
    if (ok && shown) ShowAsciiImportNotes(result.notes, result.noteKinds, spec);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::chrono::duration<double> showing = std::chrono::steady_clock::now() - read;
    leastShowing = std::min(leastShowing, showing.count());
    state.SetIterationTime(took.count());
    if (!ok) state.SkipWithError(("not imported: " + AsciiImportErrorText(result.errorCode)).c_str());
    notes = result.notes.size();
    CloseEcoLog();
    if (result.sheet) DisposeSheetRecord(result.sheet);
  }
  state.counters["notes"] = double(notes);
  if (shown) state.counters["showing_ms"] = leastShowing * 1e3;  // the least time the log took
  gSchematicDatabaseHooks.asciiImportPoll = poll;
}

void BM_LibraryImport(benchmark::State& state) { Import(state, false); }
void BM_NotedImport(benchmark::State& state) { NotedImport(state, true); }
void BM_NotesUnshown(benchmark::State& state) { NotedImport(state, false); }
void BM_RailImport(benchmark::State& state) { NotedImport(state, false, true); }
void BM_EditorImport(benchmark::State& state) { Import(state, true); }

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("components")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

BENCHMARK(BM_LibraryImport)->Apply(Sizes);
BENCHMARK(BM_EditorImport)->Apply(Sizes);
BENCHMARK(BM_NotedImport)->Apply(Sizes);
BENCHMARK(BM_NotesUnshown)->Apply(Sizes);
BENCHMARK(BM_RailImport)->Apply(Sizes);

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
