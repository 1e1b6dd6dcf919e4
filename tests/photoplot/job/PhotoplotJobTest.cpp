// The photoplot job driven as a person runs it: the questions, the origin
// dialog, the save dialog of the first file; then the files it leaves: one
// per enabled tool, named after the tool and the design, each read by gerbv
// without a word, the aperture log beside them, and nothing at all (no
// partial file) when the output fails or is cancelled.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "photoplot/hooks/PhotoplotHooks.h"
#include "platform/core/Testing.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::BoardWindow;
using photoplot_test::Element;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

namespace fs = std::filesystem;

class PhotoplotJob : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    UseRs274XFilms();
    out_ = scratch_.File("out");
    ASSERT_EQ(MakeFolder(out_), noErr);
  }
  void TearDown() override {
    ExpectGerbvReadsEveryFile();
    PhotoplotTest::TearDown();
  }

  // The fixture design "GOLD.QBD": tool 1 on layers 2 and 3, tool 2 on layer
  // 6; a 60 round pad (D11), a 30 square pad and a 10 x 100 oval (painted),
  // a 12 trace (D12) and a 20 x 60 rectangular pad (D13).
  DesignRecord* GoldDesign(const char* file = "GOLD.QBD") {
    DesignRecord* d = NewDesign();
    EXPECT_EQ(FSMakeFSSpec(scratch_.Path(), file, &d->fileSpec), noErr);
    SetAperture(11, 60, 60, kStyleRound, kFlashCode, LayerBit(2));
    SetAperture(12, 12, 12, kStyleRound, kDrawCode, LayerBit(3));
    SetAperture(13, 20, 60, kStyleRectV, kFlashCode, LayerBit(6));
    std::memset(d->fabTools, 0, sizeof d->fabTools);
    EnableTool(d, 1, {2, 3});
    EnableTool(d, 2, {6});
    AddObject(d, {Element(1, Pt(1000, 1000), 60, 0, 60), Element(2, Pt(1000, 1300), 10, 0, 100),
                  Element(4, Pt(1200, 1000), 30, 0, 30)});
    AddObject(d, {Element(6, Pt(1500, 1000), 20, 0, 60, 0, 0, 6)});
    AddTrace(d, Pt(1000, 1000), Pt(1000, 1300), 12, 3);
    return d;
  }

  static void EnableTool(DesignRecord* d, int tool, std::initializer_list<int> layers) {
    BitSet(d->fabTools[tool - 1].bits, 0);
    for (int layer : layers) BitSet(d->fabTools[tool - 1].bits, layer);
  }

  // Answers the job's questions: the aperture wheel (yes), the origin dialog
  // (OK), the single pen pass (no).
  void AnswerQuestions() {
    presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, "Is the current aperture wheel appropriate?").Hit(1);
    presenter_.ExpectDialog(kPlotOriginDialogId).Hit(kPlotOriginOk);
    presenter_.ExpectDialog(kConfirmDialogId)
        .ExpectText(3, "Do you wish all text to be plotted only with a single pen pass?")
        .Hit(2);
  }
  // The one question for the films of the job's later tools that exist in
  // the folder of the first (the design plotted there before), answered
  // Replace.
  void AnswerReplaceFilms(const std::string& text) {
    presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, text).Hit(1);
  }

  void Run() { DoGeneratePhotoplotCommand(kDesignWindowKind); }

  // The names of the files in a folder, sorted.
  static std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string WithoutTimes(std::string text) {
    return std::regex_replace(text, std::regex("\\d{4}-\\d\\d-\\d\\d @ \\d\\d:\\d\\d"), "@TIME@");
  }

  std::string out_;
};

TEST_F(PhotoplotJob, GoldenFilesOfTheFixtureDesign) {
  GoldDesign();
  AnswerQuestions();
  files_.SaveFile(out_ + "/GrbT1_GOLD.gbr")
      .ExpectPrompt("Save Gerber File As:")
      .ExpectName("GrbT1_GOLD.gbr")
      .ExpectFolder(scratch_.Path())
      .ExpectFilters({"Gerber File"});
  const int64_t flushes = platform_testing_hooks::DiskFlushCount();
  Run();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"AprtLOG_GOLD", "GrbT1_GOLD.gbr", "GrbT2_GOLD.gbr"}));
  // Each file is flushed to disk once, whole, before it takes its name, and
  // the folder that holds the names once, at the job's end.
  EXPECT_EQ(platform_testing_hooks::DiskFlushCount() - flushes, int64_t(FilesIn(out_).size()) + 1);
  // The job ends with a note of what it wrote where.
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(
      presenter_.Messages().back().request.text,
      "Photoplot finished. Written to " + out_ + ":\nGrbT1_GOLD.gbr\nGrbT2_GOLD.gbr\nAprtLOG_GOLD (aperture list)");
  EXPECT_EQ(presenter_.Messages().back().request.icon, kInfoMessageIcon);
  for (const char* name : {"GrbT1_GOLD.gbr", "GrbT2_GOLD.gbr"})
    EXPECT_EQ(testing_platform::ReadWholeFile(out_ + "/" + name),
              testing_platform::ReadWholeFile(testing_platform::FixturePath(std::string("photoplot/") + name)))
        << name;
  EXPECT_EQ(WithoutTimes(testing_platform::ReadWholeFile(out_ + "/AprtLOG_GOLD")),
            testing_platform::ReadWholeFile(testing_platform::FixturePath("photoplot/AprtLOG_GOLD")));
  for (const char* name : {"GrbT1_GOLD.gbr", "GrbT2_GOLD.gbr"}) {
    photoplot_test::GerbvPicture p = Gerbv(out_ + "/" + name, BoardWindow{0, 0, 2000, 2000});
    EXPECT_EQ(p.exitCode, 0) << name;
    EXPECT_EQ(p.errors, "") << name;
  }
}

TEST_F(PhotoplotJob, OnlyTheFirstFileIsAskedForAndTheOthersFollowIt) {
  DesignRecord* d = GoldDesign("MAINBOARD.QBD");
  std::memset(d->fabTools, 0, sizeof d->fabTools);
  EnableTool(d, 2, {2, 3});
  EnableTool(d, 5, {6});
  AnswerQuestions();
  files_.SaveFile(out_ + "/first.gbr").ExpectName("GrbT2_MAINBOARD.gbr");
  Run();
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"AprtLOG_MAINBOARD", "GrbT5_MAINBOARD.gbr", "first.gbr"}));
  for (const char* name : {"first.gbr", "GrbT5_MAINBOARD.gbr"}) {
    std::string text = testing_platform::ReadWholeFile(out_ + "/" + name);
    EXPECT_EQ(text.substr(text.size() - 6), "M02*\r\n") << name;
    EXPECT_EQ(text.substr(0, 15), "%FSTAX23Y23*%\r\n") << name;  // each file its own header
  }
  std::string log = testing_platform::ReadWholeFile(out_ + "/AprtLOG_MAINBOARD");
  EXPECT_NE(log.find("Tool# 2 "), std::string::npos);
  EXPECT_NE(log.find("Tool# 5 "), std::string::npos);
  EXPECT_EQ(gDesignDefaults->photoRS274XHeader, 1);  // restored after each tool
}

TEST_F(PhotoplotJob, ALongDesignNameGivesItsFirstTwentyCharacters) {
  GoldDesign("ABCDEFGHIJKLMNOPQRSTUVWXYZ.QBD");
  AnswerQuestions();
  files_.SaveFile(out_ + "/GrbT1_ABCDEFGHIJKLMNOPQRST.gbr").ExpectName("GrbT1_ABCDEFGHIJKLMNOPQRST.gbr");
  Run();
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  EXPECT_TRUE(fs::exists(out_ + "/GrbT2_ABCDEFGHIJKLMNOPQRST.gbr"));
  EXPECT_TRUE(fs::exists(out_ + "/AprtLOG_ABCDEFGHIJKLMNOPQRST"));
}

TEST_F(PhotoplotJob, EveryLayerOfAToolIsWrittenInEveryPass) {
  auto callsIn = [](const std::string& text, const std::string& opening) {
    int n = 0;
    for (size_t at = 0; (at = text.find(opening, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  GoldDesign();
  AnswerQuestions();
  files_.SaveFile(out_ + "/GrbT1_GOLD.gbr");
  Run();
  std::string x = testing_platform::ReadWholeFile(out_ + "/GrbT1_GOLD.gbr");
  EXPECT_EQ(callsIn(x, "D10*\r\n%LPD*%"), 3 * 2);  // two layers, three passes

  gDesignDefaults->photoRS274XHeader = 0;  // RS-274-D: pass 3 only, no header, no polarity
  AnswerQuestions();
  AnswerReplaceFilms(
      "\"GrbT2_GOLD.gbr\" already exists in the folder of \"GrbT1_GOLD.gbr\". Replace it with this plot's film?");
  files_.SaveFile(out_ + "/GrbT1_GOLD.gbr");
  Run();
  std::string d = testing_platform::ReadWholeFile(out_ + "/GrbT1_GOLD.gbr");
  EXPECT_EQ(d.find('%'), std::string::npos);
  EXPECT_EQ(callsIn(d, "D10*\r\n"), 2);
  EXPECT_EQ(d.substr(0, 6), "D10*\r\n");
  EXPECT_EQ(d.substr(d.size() - 6), "M02*\r\n");
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

TEST_F(PhotoplotJob, NoToTheApertureWheelOrCancelInTheOriginDialogWritesNothing) {
  GoldDesign();
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
  Run();
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
  presenter_.ExpectDialog(kPlotOriginDialogId).Type(kPlotOriginHorizontal, "500").Hit(2);
  Run();
  EXPECT_EQ(gPlotOrigin.h, 0);
  EXPECT_TRUE(FilesIn(out_).empty());
  EXPECT_TRUE(files_.FileDialogs().empty());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // NO is told how to make a fitting wheel; Cancel in the origin dialog is not.
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, kBuildApertureWheelNote);
  EXPECT_EQ(presenter_.Messages()[0].request.icon, kInfoMessageIcon);
}

// The fields take the range the dialog states, "OFFSET RANGE: -32000 to
// +32000", and refuse what lies beyond it.
TEST_F(PhotoplotJob, TheOriginTakesTheRangeItsDialogStates) {
  const struct {
    const char* typed;
    int16_t kept;
  } rows[] = {{"32000", 32000}, {"-32000", -32000}, {"32001", 32000}, {"-32001", -32000}, {"-500", -500}};
  for (const auto& r : rows) {
    gPlotOrigin = Pt(0, 0);
    presenter_.ExpectDialog(kPlotOriginDialogId)
        .Type(kPlotOriginHorizontal, r.typed)
        .Type(kPlotOriginVertical, "7")
        .Hit(kPlotOriginOk);
    EXPECT_TRUE(RunPlotOriginDialog());
    EXPECT_EQ(gPlotOrigin.h, r.kept) << r.typed;
    EXPECT_EQ(gPlotOrigin.v, 7) << r.typed;
  }
  presenter_.ExpectDialog(kPlotOriginDialogId)
      .ExpectText(kPlotOriginHorizontal, "-500")
      .ExpectText(kPlotOriginVertical, "7")
      .Hit(kPlotOriginCancel);
  EXPECT_FALSE(RunPlotOriginDialog());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(PhotoplotJob, TheOriginMovesEveryItemOnTheFilm) {
  GoldDesign();
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
  presenter_.ExpectDialog(kPlotOriginDialogId)
      .Type(kPlotOriginHorizontal, "100")
      .Type(kPlotOriginVertical, "-50")
      .Hit(kPlotOriginOk);
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
  files_.SaveFile(out_ + "/GrbT1_GOLD.gbr");
  Run();
  std::string text = testing_platform::ReadWholeFile(out_ + "/GrbT2_GOLD.gbr");
  // The pad at (v 1500, h 1000): X 1000 - 100, Y -(1500 + 50).
  EXPECT_NE(text.find("X00900Y-01550D03*"), std::string::npos) << text;
}

TEST_F(PhotoplotJob, NoEnabledToolOrToolsWithoutLayersAreReported) {
  DesignRecord* d = GoldDesign();
  std::memset(d->fabTools, 0, sizeof d->fabTools);
  AnswerQuestions();
  Run();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "No Composite tools were selected.");
  EnableTool(d, 4, {});
  AnswerQuestions();
  files_.SaveFile(out_ + "/empty.gbr");
  Run();
  ASSERT_EQ(presenter_.Messages().size(), 2u);
  EXPECT_EQ(presenter_.Messages()[1].request.text, "No Composite tools were selected.");
  // The enabled tool still got its file, holding only the end code.
  EXPECT_EQ(testing_platform::ReadWholeFile(out_ + "/empty.gbr"), "M02*\r\n");
  fs::remove(out_ + "/empty.gbr");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(PhotoplotJob, CancellingTheFirstSaveDialogEndsTheJobQuietly) {
  GoldDesign();
  AnswerQuestions();
  files_.CancelFileDialog();
  Run();
  EXPECT_TRUE(FilesIn(out_).empty());
  EXPECT_TRUE(presenter_.Messages().empty());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(PhotoplotJob, TheToolSelectionAndTheMenuBarAreAskedForAroundTheJob) {
  static std::vector<int> calls;
  calls.clear();
  gPhotoplotHooks.selectOutputTools = [](int16_t kind, int16_t output) {
    calls.push_back(kind * 10 + output);
    return false;
  };
  gPhotoplotHooks.photoplotMenuBar = [](int16_t tool) { calls.push_back(tool); };
  GoldDesign();
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
  presenter_.ExpectDialog(kPlotOriginDialogId).Hit(kPlotOriginOk);
  Run();  // the selection is cancelled
  EXPECT_EQ(calls, (std::vector<int>{kDesignWindowKind * 10 + 1}));
  gPhotoplotHooks.selectOutputTools = [](int16_t, int16_t) { return true; };
  AnswerQuestions();
  files_.SaveFile(out_ + "/GrbT1_GOLD.gbr");
  Run();
  EXPECT_EQ(calls, (std::vector<int>{kDesignWindowKind * 10 + 1, -1, 0}));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(PhotoplotJob, PausesBetweenToolsAndBetweenLayers) {
  DesignRecord* d = GoldDesign();
  d->plotOptionBits = int16_t(kPauseBetweenLayersMask | kPauseBetweenToolsMask);
  AnswerQuestions();
  files_.SaveFile(out_ + "/GrbT1_GOLD.gbr");
  Run();
  std::vector<std::string> texts;
  for (const auto& m : presenter_.Messages()) texts.push_back(m.request.text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Plot has paused between Layers of the composite!");
  EXPECT_EQ(texts[1], "Plotter has paused between Composite Tools!");
  EXPECT_EQ(texts[2].rfind("Photoplot finished.", 0), 0u) << "the closing note";
}

// The volume runs out in the first file and the user cancels the new disc:
// the job ends, and no file of it is left, whole or partial.
TEST_F(PhotoplotJob, CancellingTheNewDiscLeavesNoPartialFile) {
  GoldDesign();
  AnswerQuestions();
  files_.SaveFile(out_ + "/GrbT1_GOLD.gbr");
  files_.CancelFileDialog().ExpectPrompt("Insert New Disc & Cont.").ExpectName("GrbT1.2.GOLD.QBD");
  {
    testing_platform::FixedFreeBytes room(1024 + 300);  // the header and a little more
    Run();
  }
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  std::vector<std::string> left = FilesIn(out_);
  EXPECT_EQ(
      std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.find("GrbT") == 0 || n[0] == '.'; }),
      0)
      << left.size();
  for (const auto& m : presenter_.Messages()) EXPECT_NE(m.request.text, "No Composite tools were selected.");
}

// The volume is full from the start: the aperture log, which does not go on
// to another disc, is reported once (naming it), then the film asks for a new
// disc; no box repeats for the log's further lines.
TEST_F(PhotoplotJob, AFullVolumeIsReportedOnceBeforeTheNewDiscQuestion) {
  GoldDesign();
  AnswerQuestions();
  files_.SaveFile(out_ + "/GrbT1_GOLD.gbr");
  files_.CancelFileDialog().ExpectPrompt("Insert New Disc & Cont.");
  {
    testing_platform::FixedFreeBytes room(100);
    Run();
  }
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  std::vector<std::string> full;
  for (const auto& m : presenter_.Messages())
    if (m.request.text.find("The disk is full.") != std::string::npos) full.push_back(m.request.text);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0], "\"" + out_ + "/AprtLOG_GOLD\" could not be written. The disk is full.");
}

// The disc fills up while the file is written: the user is told, the partial
// file is removed, and no further tool is written.
TEST_F(PhotoplotJob, AFullDiscIsReportedAndThePartialFileRemoved) {
  GoldDesign();
  const std::string older = "%FSLAX23Y23*%%MOIN*%%ADD10C,0.010*%D10*X0Y0D03*M02*";
  testing_platform::WriteWholeFile(out_ + "/GrbT1_GOLD.gbr", older);
  AnswerQuestions();
  files_.SaveFile(out_ + "/GrbT1_GOLD.gbr");
  {
    // The film's write finds the disc full (the log is written at the job's
    // end, and finds it full too).
    testing_platform::FailingWrites full(0, true);
    Run();
  }
  EXPECT_EQ(testing_platform::ReadWholeFile(out_ + "/GrbT1_GOLD.gbr"), older);
  EXPECT_FALSE(fs::exists(out_ + "/GrbT2_GOLD.gbr"));
  std::vector<std::string> left = FilesIn(out_);
  for (const std::string& n : left) EXPECT_NE(n[0], '.') << n;  // no temporary file
  // Each full-disk message names the file it is about, the log's too.
  bool told = false, logNamed = false;
  for (const auto& m : presenter_.Messages()) {
    const std::string& text = m.request.text;
    if (text.find("The disk is full.") == std::string::npos) continue;
    told = true;
    EXPECT_EQ(text.find("error code"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("\"" + out_ + "/", 0), 0u) << text;
    logNamed = logNamed || text.rfind("\"" + out_ + "/AprtLOG_GOLD\" could not be written.", 0) == 0;
  }
  EXPECT_TRUE(told);
  EXPECT_TRUE(logNamed);
}

// The films and the log are flushed together at the job's end. A flush that
// fails there is reported, naming its file; the files made before it take
// their names, and it and those after it leave the older files as they were.
TEST_F(PhotoplotJob, AFlushThatFailsAtTheEndKeepsTheFilesBeforeIt) {
  const std::vector<std::string> order = {"GrbT1_GOLD.gbr", "GrbT2_GOLD.gbr", "AprtLOG_GOLD"};
  const std::string older = "%FSLAX23Y23*%%MOIN*%%ADD10C,0.010*%D10*X0Y0D03*M02*";
  GoldDesign();  // one design, plotted once a row
  for (int failing = 0; failing < int(order.size()); ++failing) {
    for (const std::string& name : order) testing_platform::WriteWholeFile(out_ + "/" + name, older);
    AnswerQuestions();
    AnswerReplaceFilms(
        "\"GrbT2_GOLD.gbr\" already exists in the folder of \"GrbT1_GOLD.gbr\". Replace it with this plot's film?");
    files_.SaveFile(out_ + "/GrbT1_GOLD.gbr");
    const size_t shown = presenter_.Messages().size();
    platform_testing_hooks::SetFailingFileFlush(failing);
    Run();
    platform_testing_hooks::SetFailingFileFlush(-1);
    EXPECT_TRUE(files_.Clean()) << files_.Report();
    EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"AprtLOG_GOLD", "GrbT1_GOLD.gbr", "GrbT2_GOLD.gbr"}))
        << failing;  // no temporary file stays
    for (int k = 0; k < int(order.size()); ++k)
      EXPECT_EQ(testing_platform::ReadWholeFile(out_ + "/" + order[size_t(k)]) == older, k >= failing)
          << order[size_t(k)] << ", failing " << failing;
    std::vector<std::string> texts;
    for (size_t i = shown; i < presenter_.Messages().size(); ++i)
      texts.push_back(presenter_.Messages()[i].request.text);
    ASSERT_FALSE(texts.empty()) << failing;
    EXPECT_EQ(texts.back(), "\"" + out_ + "/" + order[size_t(failing)] + "\" could not be written. " +
                                FileSystemErrorText(kErrDeviceIO));
    for (const std::string& text : texts) EXPECT_EQ(text.find("Photoplot finished"), std::string::npos) << failing;
  }
}

// The first film waits for the job's end while the second runs out of room
// and asks for a new disc: the first takes its name before the question (its
// disc may leave the drive). Its flush fails there: whether the person then
// cancels the new disc or goes on, the message names the first film, once,
// and blames no other; the first film's older contents stay.
TEST_F(PhotoplotJob, AFilmThatFailsToFlushBeforeANewDiscIsNamedOnce) {
  for (bool goOn : {false, true}) {
    SCOPED_TRACE(goOn);
    const std::string older = "%FSLAX23Y23*%%MOIN*%%ADD10C,0.010*%D10*X0Y0D03*M02*";
    testing_platform::WriteWholeFile(out_ + "/GrbT1_GOLD.gbr", older);
    DesignRecord* d = GoldDesign();
    // Tool 2's film outgrows the room the first one fits in.
    for (int16_t k = 0; k < 400; ++k)
      AddObject(d,
                {Element(6, Pt(int16_t(2000 + 100 * (k / 20)), int16_t(1000 + 100 * (k % 20))), 20, 0, 60, 0, 0, 6)});
    AnswerQuestions();
    files_.SaveFile(out_ + "/GrbT1_GOLD.gbr");
    if (goOn)
      files_.SaveFile(out_ + "/GrbT2.2.GOLD.QBD").ExpectPrompt("Insert New Disc & Cont.");
    else
      files_.CancelFileDialog().ExpectPrompt("Insert New Disc & Cont.");
    const size_t shown = presenter_.Messages().size();
    {
      testing_platform::FixedFreeBytes room(8000);
      platform_testing_hooks::SetFailingFileFlush(0);
      Run();
      platform_testing_hooks::SetFailingFileFlush(-1);
    }
    EXPECT_TRUE(files_.Clean()) << files_.Report();
    EXPECT_EQ(testing_platform::ReadWholeFile(out_ + "/GrbT1_GOLD.gbr"), older);
    std::vector<std::string> errors;
    for (size_t i = shown; i < presenter_.Messages().size(); ++i) {
      const std::string& text = presenter_.Messages()[i].request.text;
      EXPECT_EQ(text.find("Photoplot finished"), std::string::npos) << text;
      if (text.find("could not") != std::string::npos || text.find("rror") != std::string::npos) errors.push_back(text);
    }
    EXPECT_EQ(errors, (std::vector<std::string>{"\"" + out_ + "/GrbT1_GOLD.gbr\" could not be written. " +
                                                FileSystemErrorText(kErrDeviceIO)}));
    for (const std::string& n : FilesIn(out_)) EXPECT_NE(n[0], '.') << n;  // no temporary file
    DisposeDesign(d);
  }
}

// Names made from the design's name never leave the chosen folder.
TEST_F(PhotoplotJob, FileNamesFromTheDesignStayInTheChosenFolder) {
  DesignRecord* d = GoldDesign();
  d->fileSpec = FSSpec{};  // never saved: its name is the record's
  StringToPStr("x/../../evil", d->name);
  AnswerQuestions();
  files_.SaveFile(out_ + "/first.gbr");
  Run();
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"AprtLOG_x_", "GrbT2_x_.gbr", "first.gbr"}));
  for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path()))
    EXPECT_EQ(entry.path().string().find("evil"), std::string::npos) << entry.path();
}

}  // namespace
