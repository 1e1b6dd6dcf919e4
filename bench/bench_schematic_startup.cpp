// The schematic editor's start-up to its first event, with a library folder
// of 64 symbol libraries (as many as the Libs menu lists) remembered in its
// preferences, and with one of 16 to see how the cost grows: "StartUp" is the
// start in this process (the kit's application and menus, handlers, fonts,
// the preferences file read, the library folder listed into the Libs menu)
// up to the first event handled (the start without documents opens an
// untitled sheet); "ProgramRun" is the whole program started as a process
// under a script that quits at once (the process, Qt, the same start-up, the
// first events and the quit with the preferences saved).
// bench-links: circuiteditor_hooks schematic_editor schematic_database quorl_suite kit platform_qt platform_ui
// bench-links: platform_draw platform_core resources_common resources_circuiteditor Qt6::Gui
#include <unistd.h>

#include <QProcess>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "circuiteditor/CircuitEditorHooks.h"
#include "platform/core/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Windows.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/editor/app/SchematicApp.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/settings/SchematicPrefs.h"

namespace {

int Libraries(const benchmark::State& state) { return int(state.range(0)); }

std::string ConfigFolder(int libraries) { return bench::PathIn("config" + std::to_string(libraries)); }

// The folder of that many libraries and the configuration folder whose
// preferences remember it, made once; the configuration folder is the
// process's.
void PrepareFolders(int count) {
  static std::set<int> made;
  if (made.insert(count).second) {
    const std::string libraries = bench::PathIn("libraries" + std::to_string(count));
    std::filesystem::create_directories(libraries);
    for (int i = 1; i <= count; ++i)
      bench::WriteWholeFile(libraries + "/Library " + std::to_string(i) + ".SLB", std::string(4096, 'x'), false);
    setenv("XDG_CONFIG_HOME", ConfigFolder(count).c_str(), 1);
    LoadSchematicPreferences();
    SetDialogFolder(kLibraryFolder, libraries, 1);
    SaveSchematicPreferences();
    ResetSchematicPreferences();
  }
  setenv("XDG_CONFIG_HOME", ConfigFolder(count).c_str(), 1);
}

void CloseEverything() {
  for (SheetRecord* sheet : std::vector<SheetRecord*>(OpenSheets())) ClearSheetModified(sheet);
  CloseAllWindows();
  for (WindowRef w : GetWindowList()) DisposeWindow(w);
  ResetSchematicPreferences();
  ResetLibraryFolders(&gSymbolLibraryFolders);
  ResetDocumentQueue();
}

void BM_StartUp(benchmark::State& state) {
  PrepareFolders(Libraries(state));
  SetResourceProgram(kSchematicProgram);
  gSchematicEditorHooks.programStart = InstallCircuitEditorHooks;  // as the program's main sets it
  int listed = 0;
  for (auto _ : state) {
    SchematicEarlyInit();
    SchematicAppInit();
    HandleNextDocument();
    state.PauseTiming();
    MenuRef libs = GetMenuHandle(1300);
    listed = libs ? CountMenuItems(libs) - 4 : 0;
    if (listed != Libraries(state)) state.SkipWithError("the libraries were not listed");
    CloseEverything();
    state.ResumeTiming();
  }
  state.counters["libraries"] = listed;
}

// The program beside this benchmark in the build folder.
std::string ProgramPath() {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return std::filesystem::path(self).parent_path().parent_path() / "circuiteditor" / "circuiteditor";
}

void BM_ProgramRun(benchmark::State& state) {
  PrepareFolders(Libraries(state));
  const std::string script = bench::PathIn("quit.script");
  bench::WriteWholeFile(script, "expect-window 101 1\nquit\n", false);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUORL_SCRIPT", QString::fromStdString(script));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(ConfigFolder(Libraries(state))));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  const QString program = QString::fromStdString(ProgramPath());
  for (auto _ : state) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
      state.SkipWithError(p.readAllStandardError().toStdString().c_str());
      break;
    }
  }
}

void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("libraries")->Arg(64)->Arg(16); }

BENCHMARK(BM_StartUp)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramRun)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::StartRun(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::FinishRun();
  return 0;
}
