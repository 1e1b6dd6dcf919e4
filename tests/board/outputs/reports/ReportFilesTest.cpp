// The files of a report: the names proposed, the length question, segments,
// a full disc and the new-disc question, and what is left when a report does
// not finish (nothing half-written, every file closed once).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/reports/DrillReports.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "platform/core/Testing.h"
#include "tests/board/outputs/reports/ReportTestSupport.h"

namespace {

// Runs an action as the nth file dialog (from 1) appears, before the scripted
// answer is given: what happens on the machine while a person looks at it.
class FileDialogActions final : public FileDialogPresenter {
 public:
  explicit FileDialogActions(testing_platform::ScriptedFiles* files)
      : files_(files), previous_(SetFileDialogPresenter(this)) {}
  ~FileDialogActions() override { SetFileDialogPresenter(previous_); }
  void At(int n, std::function<void()> action) { actions_[n] = std::move(action); }
  FileDialogAnswer RunFileDialog(const FileDialogRequest& request) override {
    auto it = actions_.find(++count_);
    if (it != actions_.end()) it->second();
    return files_->RunFileDialog(request);
  }

 private:
  testing_platform::ScriptedFiles* files_;
  FileDialogPresenter* previous_;
  std::map<int, std::function<void()>> actions_;
  int count_ = 0;
};

class ReportFiles : public ReportTest {
 protected:
  bool Shown(const std::string& text) const { return MessageShown(text); }
};

constexpr const char* kLessThan5K =
    "There is less than 5K of free storage on the selected drive.Select a drive with more "
    "storage.";

TEST_F(ReportFiles, AnUnsavedDesignProposesUntitledAndCancelWritesNothing) {
  DesignRecord* design = OpenBoard();
  design->fileSpec = FSSpec{};
  testing_platform::ScriptedFiles files(&presenter_);
  files.CancelFileDialog().ExpectName("Untitled_aDrl.DRL");
  files.CancelFileDialog().ExpectName("Untitled_IPC.txt");
  ExportDrillReportFile(kDrillModeAbsolute, kReportDrillList);
  EXPECT_TRUE(gPlotOutputFailed) << "a cancelled file dialog fails the output";
  ExportIPC356Netlist();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();  // no question was asked
  EXPECT_TRUE(files.Clean()) << files.Report();
  EXPECT_TRUE(TemporaryFiles().empty());
  EXPECT_FALSE(Exists("Untitled_aDrl.DRL"));
}

TEST_F(ReportFiles, ANameOfMoreThan23CharactersIsCutAfterAsking) {
  OpenBoard();
  const std::string longName = "a_very_long_report_name_file.DRL";
  const std::string question =
      "The number of characters has been reduced to * a_very_long_report_name * for this "
      "operation. Do you wish to continue?";
  testing_platform::ScriptedFiles files(&presenter_);
  files.SaveFile(scratch_.File(longName));
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, question).Hit(2);  // "NO"
  ExportDrillReportFile(kDrillModeRelative, kReportDrillList);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_FALSE(Exists(longName)) << "nothing is made before the answer";

  // "YES": the report is written, and its further files are named from the
  // cut name.
  gOutputHooks.askDrillFileSegmentation = [](int16_t, int32_t* limit) { *limit = 90; };
  files.SaveFile(scratch_.File(longName));
  files.SaveFile("second.DRL")
      .ExpectPrompt("Insert New Disc & Cont.")
      .ExpectName("a_very_long_report_name-2.DRL")
      .ExpectFolder(scratch_.Path())
      .ExpectFilters({"Relative Offset Drill List File"});
  files.SaveFile("third.DRL").ExpectName("a_very_long_report_name-3.DRL");
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, question).Hit(1);
  AnswerTargetOS(false);
  ExportDrillReportFile(kDrillModeRelative, kReportDrillList);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  EXPECT_EQ(File(longName) + File("second.DRL") + File("third.DRL"), Golden("drill-rel-inch-mac.DRL"));
}

// With a segment limit each file ends with the first line written after the
// limit was passed, and the next goes on in a file of its own.
TEST_F(ReportFiles, SegmentsEndWithTheFirstLinePastTheLimit) {
  OpenBoard();
  constexpr int32_t kLimit = 40;
  gOutputHooks.askDrillFileSegmentation = [](int16_t, int32_t* limit) { *limit = kLimit; };
  testing_platform::ScriptedFiles files(&presenter_);
  files.SaveFile(scratch_.File("seg.DRL")).ExpectName("reports_aDrl.DRL");
  std::vector<std::string> names = {"seg.DRL"};
  for (int n = 2; n <= 5; ++n) {
    names.push_back("seg-" + std::to_string(n) + ".DRL");
    files.SaveFile(names.back())
        .ExpectPrompt("Insert New Disc & Cont.")
        .ExpectName(names.back())
        .ExpectFilters({"Absolute Drill List File"});
  }
  AnswerTargetOS(false);
  ExportDrillReportFile(kDrillModeAbsolute, kReportDrillList);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  std::string whole;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string part = File(names[i]);
    whole += part;
    if (i + 1 == names.size()) break;
    SCOPED_TRACE(names[i]);
    EXPECT_GT(int32_t(part.size()), kLimit);
    EXPECT_LE(int32_t(part.size() - Lines(part).back().size() - 2), kLimit);
  }
  EXPECT_EQ(whole, Golden("drill-abs-inch-mac.DRL"));
  EXPECT_TRUE(TemporaryFiles().empty());
}

// A full disc asks for another; one with less than 5K free is refused and
// asked again; the report goes on where it stopped.
TEST_F(ReportFiles, AFullDiscGoesOnOnANewOneWithRoomEnough) {
  OpenBoard();
  testing_platform::FixedFreeBytes room(1024 + 100);
  testing_platform::ScriptedFiles files(&presenter_);
  FileDialogActions actions(&files);
  files.SaveFile(scratch_.File("full.DRL"));
  files.SaveFile("small.DRL").ExpectPrompt("Insert New Disc & Cont.").ExpectName("full-2.DRL");
  files.SaveFile("roomy.DRL").ExpectPrompt("Insert New Disc & Cont.").ExpectName("full-2.DRL");
  actions.At(3, [] { platform_testing_hooks::SetFixedFreeBytes(1 << 20); });
  AnswerTargetOS(false);
  ExportDrillReportFile(kDrillModeRelative, kReportDrillList);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  EXPECT_TRUE(Shown(kLessThan5K));
  EXPECT_FALSE(Exists("small.DRL"));
  const std::string first = File("full.DRL");
  EXPECT_GT(first.size(), 100u);
  EXPECT_LT(first.size(), 140u) << "the first disc held about 100 bytes";
  EXPECT_EQ(first + File("roomy.DRL"), Golden("drill-rel-inch-mac.DRL"));
}

// Refusing the new disc ends the report with nothing written: the file it
// was to replace keeps its contents, no temporary file is left, and no file
// of the program is closed a second time (a file opened while the question
// was shown stays open).
TEST_F(ReportFiles, RefusingTheNewDiscLeavesNothingHalfWritten) {
  OpenBoard();
  testing_platform::WriteWholeFile(scratch_.File("kept.DRL"), "the drill file of last week\r\n");
  testing_platform::WriteWholeFile(scratch_.File("other.txt"), "");
  testing_platform::FixedFreeBytes room(1024 + 100);
  testing_platform::ScriptedFiles files(&presenter_);
  FileDialogActions actions(&files);
  int16_t other = 0;
  actions.At(2, [&] {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("other.txt"), &spec);
    ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &other), noErr);
  });
  files.SaveFile(scratch_.File("kept.DRL"));
  files.CancelFileDialog().ExpectPrompt("Insert New Disc & Cont.");
  AnswerTargetOS(false);
  AnswerExcellonFormat();
  ExportDrillReportFile(kDrillModeAbsolute, kReportExcellon);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  EXPECT_TRUE(gPlotOutputFailed);
  EXPECT_TRUE(presenter_.Messages().empty()) << "refusing is no error";
  EXPECT_EQ(File("kept.DRL"), "the drill file of last week\r\n");
  EXPECT_TRUE(TemporaryFiles().empty());
  ASSERT_NE(other, 0);
  int32_t count = 4;
  EXPECT_EQ(FSWrite(other, &count, "open"), noErr) << "the file opened meanwhile is still open";
  EXPECT_EQ(FSClose(other), noErr);
  EXPECT_EQ(File("other.txt"), "open");
}

// A disk that fills up is a write error: it is reported, the partial file is
// removed and the file the report was to replace keeps its contents.
TEST_F(ReportFiles, AWriteErrorIsReportedAndThePartialFileRemoved) {
  OpenBoard();
  testing_platform::WriteWholeFile(scratch_.File("net.txt"), "old net list");
  testing_platform::ScriptedFiles files(&presenter_);
  files.SaveFile(scratch_.File("net.txt"));
  AnswerTargetOS(true);
  // The file system takes no more than 600 bytes of any file from here on.
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 600;
  auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ExportIPC356Netlist();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldSignal);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
  EXPECT_TRUE(gPlotOutputFailed);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  // EFBIG, which the file system gives past the limit, reads as a write fault.
  EXPECT_EQ(presenter_.Messages()[0].request.text, "\"" + scratch_.File("net.txt") +
                                                       "\" could not be written. The file could not be "
                                                       "written.");
  EXPECT_EQ(File("net.txt"), "old net list");
  EXPECT_TRUE(TemporaryFiles().empty());
}

// Without a drill template the person is told so, and where to make one,
// before any file, segmentation or target is asked for; nothing is replaced.
TEST_F(ReportFiles, WithoutADrillTemplateTheUserIsToldFirstAndNothingIsReplaced) {
  OpenBoard();
  design_fixture::Intern(gCurrentDesign, "HOLES", &HandleAs<DesignObject>(board_.drill)->name);
  testing_platform::WriteWholeFile(scratch_.File("old.DRL"), "M30\r\n");
  for (int16_t kind : {kReportExcellon, kReportDrillList}) {
    testing_platform::ScriptedFiles files(&presenter_);  // no file dialog may come
    ExportDrillReportFile(kDrillModeAbsolute, kind);
    EXPECT_TRUE(files.Clean()) << files.Report();
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(presenter_.Messages().size(), 2u) << "no target question, only the two notes";
  for (const auto& shown : presenter_.Messages()) {
    EXPECT_EQ(shown.request.text,
              "A Drill Template Tool for this design could not be located in the data base. You "
              "should create one! It is made with Edit > Make Special Tooling...: choose \"Drill "
              "Template\" and press \"Make It\".");
  }
  EXPECT_EQ(File("old.DRL"), "M30\r\n");
  EXPECT_TRUE(TemporaryFiles().empty());
}

// A program without the pen plotter (the photoplotter) answers the export
// dialog's pen-plot choice with a note instead of doing nothing.
TEST_F(ReportFiles, ThePenPlotChoiceWithoutAPlotterSaysWhereToPlot) {
  auto* const installed = gOutputHooks.plotFromExport;
  gOutputHooks.plotFromExport = nullptr;
  EXPECT_TRUE(OutputCommandHook(10));
  gOutputHooks.plotFromExport = installed;
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "Pen plots are made in the board editor.");
}

}  // namespace
