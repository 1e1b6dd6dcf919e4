// The fabrication files of the generated boards (bench/BenchSupport.h) of
// 10,000 and 100,000 elements, as a person sends them to a fabricator: six
// Gerber films (top legend, top and bottom solder resist, top copper, the
// ground plane layer, bottom copper) and the Excellon drill program.
// Made once before timing, as a person makes them once per design: the
// solder masks of the through and surface-mount pads, the drill template of
// every drilled pad and via, the aperture table sorted from the design ("Sort
// to Gerber Aperture Table...", which pauses half a second twice to show its
// notes).
//
//   Fabrication/<elements>: the photoplot job of the six films (texts in two
//     passes) and the Excellon file, each through the safe writer (flushed);
//     the counters give the files (the aperture log among them, which every
//     job appends to) and the size of the films and the drill file.
// bench-links: photoplot board_outputs board_shell board_test_support platform_testing
// bench-links: resources_common resources_boardeditor resources_photoplotter Qt6::Gui
#include <filesystem>

#include "bench/BenchSupport.h"
#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/reports/DrillReports.h"
#include "board/outputs/reports/ReportExport.h"
#include "board/outputs/reports/ReportOutput.h"
#include "board/outputs/tooling/Masks.h"
#include "board/outputs/tooling/Templates.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/BuiltInTables.h"
#include "kit/BitStrings.h"
#include "photoplot/apertures/ApertureTable.h"
#include "photoplot/job/ApertureCompiler.h"
#include "photoplot/job/PhotoplotJob.h"
#include "platform/core/Testing.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"

namespace {

// Fabrication tools (1-based): top legend, top solder resist, top copper,
// inner signal 1 (the GND plane layer of the generated boards), bottom
// copper, bottom solder resist.
constexpr int16_t kFilms[] = {1, 2, 3, 4, 6, 9};

// The board of a size with its masks and drill template, made once.
DesignRecord* Prepared(int64_t elements) {
  static std::map<int64_t, bool> prepared;
  DesignRecord* design = bench::Board(elements);
  if (prepared[elements]) return design;
  prepared[elements] = true;
  testing_platform::ScriptedPresenter presenter;
  // Top resist from the through and top pads, bottom resist from the through
  // and bottom pads; the vias opened on the first mask of each side.
  const int16_t masks[][3] = {{2, 30, 1}, {8, 30, 0}, {2, 31, 1}, {9, 31, 0}};
  gOutputHooks.solderMaskOptions = nullptr;  // the options set here, unasked
  for (const auto& m : masks) {
    design->solderMaskOptions[kMaskAllVias] = uint8_t(m[2]);
    MakeSolderMask(kDesignWindowKind, m[0], m[1], 5);
  }
  presenter.ExpectDialog(kConfirmDialogId).ExpectText(3, kAddViasQuestion).Hit(1);
  presenter.ExpectDialog(kConfirmDialogId).ExpectText(3, kKeepDrillQuestion).Hit(1);
  MakeDrillTemplate(kDesignWindowKind, 2, 31);
  for (int t = 0; t < kToolsOffered; ++t) BitClr(design->fabTools[t].bits, 0);
  for (int16_t tool : kFilms) BitSet(design->fabTools[tool - 1].bits, 0);
  InitApertureTable(&gApertureTable);
  CompileApertureList(true);
  if (!presenter.Clean()) {
    std::fprintf(stderr, "preparing the board: %s\n", presenter.Report().c_str());
    std::exit(1);
  }
  return design;
}

int64_t FolderBytes(const std::string& folder) {
  int64_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() != "")  // the log grows by a job
      bytes += int64_t(entry.file_size());
  return bytes;
}

void BM_Fabrication(benchmark::State& state) {
  DesignRecord* design = Prepared(state.range(0));
  testing_platform::ScratchFolder scratch(true);
  std::string stem(reinterpret_cast<const char*>(design->name) + 1, design->name[0]);
  for (auto _ : state) {
    testing_platform::ScriptedPresenter presenter;
    testing_platform::ScriptedFiles files(&presenter);
    presenter.ExpectDialog(kConfirmDialogId).Hit(2);  // texts in two passes
    files.SaveFile(scratch.File("GrbT1_" + stem + ".gbr"));
    GeneratePhotoplot();
    FSSpec drill = bench::SpecOf(scratch.File(stem + ".xln"));
    presenter.ExpectDialog(kConfirmDialogId).Hit(1);  // WinOS
    presenter.ExpectDialog(kConfirmDialogId).Hit(1);  // Excellon format #2
    ReportFileDialog dialog;
    dialog.baseName = stem;
    gPlotOutputFailed = false;
    gPlotToFile = 1;
    const OSErr err = WriteDrillReportFile(&drill, dialog, kDrillModeRelative, kReportExcellon, -1);
    gPlotToFile = 0;
    if (err != noErr || !presenter.Clean() || !files.Clean()) {
      state.SkipWithError(("fabrication files failed: " + presenter.Report() + files.Report()).c_str());
      break;
    }
  }
  state.counters["bytes"] = double(FolderBytes(scratch.Path()));
  state.counters["files"] =
      double(std::distance(std::filesystem::directory_iterator(scratch.Path()), std::filesystem::directory_iterator{}));
}
BENCHMARK(BM_Fabrication)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);

void StartPhotoplotter() {
  SetResourceProgram("photoplotter");
  SetResourceBaseProgram("boardeditor");
  InitSineTable();
  RegisterBoardFileTypes();
  RegisterPhotoplotFileTypes();
}

}  // namespace

int main(int argc, char** argv) { return bench::Main(argc, argv, StartPhotoplotter); }
