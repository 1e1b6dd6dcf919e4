// The pen-plot job run as a person runs it: one file per selected tool, each
// layer of the tool with its pen, preamble and closing; the questions of the
// design before the plot; the pauses between tools and layers; the plot
// window; and nothing left behind when the plot is stopped or cancelled.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/board/outputs/penplot/PenPlotTestSupport.h"

namespace {

using penplot_test::Element;
using penplot_test::Occurrences;
using penplot_test::PenPlotTest;
using penplot_test::Pt;

namespace fs = std::filesystem;

class PenPlotJob : public PenPlotTest {
 protected:
  void SetUp() override {
    PenPlotTest::SetUp();
    out_ = scratch_.File("out");
    ASSERT_EQ(MakeFolder(out_), noErr);
  }
  // hp2xx reads every HP-GL file the test wrote without a word.
  void TearDown() override {
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path())) {
      const std::string path = entry.path().string();
      if (entry.path().extension() != ".PLT" || !entry.is_regular_file()) continue;
      if (testing_platform::ReadWholeFile(path).find("IN;") == std::string::npos) continue;
      penplot_test::Hp2xxPicture p = penplot_test::RenderWithHp2xx(path, path + ".png", 100, 0, 0, 0, 0);
      EXPECT_EQ(p.exitCode, 0) << path;
      EXPECT_EQ(p.errors, "") << path;
      EXPECT_FALSE(p.image.isNull()) << path;
    }
    PenPlotTest::TearDown();
  }

  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Out(const std::string& name) const { return testing_platform::ReadWholeFile(out_ + "/" + name); }
  void Plot() {
    PlotComposites(gCurrentDesign->fabTools);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files_.Clean()) << files_.Report();
  }

  std::string out_;
};

TEST_F(PenPlotJob, GoldenFilesOfTheFixtureDesignInHpglAndDmp) {
  FixtureDesign();
  for (int16_t language : {kHpglLargeSheet, kDmpLargeSheet}) {
    gPlotterSettings.plotterLanguage = language;
    const std::string suffix = language == kHpglLargeSheet ? "H" : "D";
    SavePlotAs(out_ + "/T1" + suffix + ".PLT").ExpectName("TEST.PLT").ExpectFolder(scratch_.Path());
    SavePlotAs(out_ + "/T2" + suffix + ".PLT").ExpectName("TEST.PLT");
    Plot();
  }
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"T1D.PLT", "T1H.PLT", "T2D.PLT", "T2H.PLT"}));
  // QUORL_KEEP_PLOTS=<folder> keeps the files made, to look at them or to
  // renew the golden files once a change of the plot is checked.
  if (const char* keep = std::getenv("QUORL_KEEP_PLOTS"))
    for (const std::string& name : FilesIn(out_))
      fs::copy_file(out_ + "/" + name, std::string(keep) + "/" + name, fs::copy_options::overwrite_existing);
  for (const char* name : {"T1H.PLT", "T2H.PLT", "T1D.PLT", "T2D.PLT"})
    EXPECT_EQ(Out(name), testing_platform::ReadWholeFile(testing_platform::FixturePath(std::string("penplot/") + name)))
        << name;
}

TEST_F(PenPlotJob, EveryLayerOfAToolHasItsPenPreambleAndClosing) {
  DesignRecord* d = NewDesign();
  EnableTool(d, 1, {2, 5, 9});
  // Multi pen: layer 1 would take pen 1; a pen number above 8 is sent as 2.
  gPlotterSettings.multiPenTable[4] = PenAssignment{9, 24};
  gPlotterSettings.multiPenTable[8] = PenAssignment{5, 12};
  d->plotOptionBits = 0;
  SetPlotOptionBit(&d->plotOptionBits, kPlotMultiPenBit, true);
  SavePlotAs(out_ + "/pens.PLT");
  Plot();
  const std::string text = Out("pens.PLT");
  EXPECT_EQ(Occurrences(text, "IN;"), 3u);
  EXPECT_EQ(Occurrences(text, " SP; "), 3u);
  const size_t two = text.find("SP 2;"), again = text.find("SP 2;", two + 1), five = text.find("SP 5;");
  EXPECT_LT(two, again);
  EXPECT_LT(again, five);
  EXPECT_NE(five, std::string::npos);
}

TEST_F(PenPlotJob, PausesComeBetweenToolsAndBetweenTheLayersOfATool) {
  DesignRecord* d = NewDesign();
  EnableTool(d, 1, {2});
  EnableTool(d, 3, {2, 3, 4});
  d->plotOptionBits = 0;
  SetPlotOptionBit(&d->plotOptionBits, kPlotPauseToolsBit, true);
  SetPlotOptionBit(&d->plotOptionBits, kPlotPauseLayersBit, true);
  SavePlotAs(out_ + "/one.PLT");
  SavePlotAs(out_ + "/three.PLT");
  Plot();
  std::vector<std::string> alerts;
  for (const auto& m : presenter_.Messages()) alerts.push_back(m.request.text);
  EXPECT_EQ(alerts, (std::vector<std::string>{"Plotter has paused between Composite Tools!",
                                              "Plot has paused between Layers of the composite!",
                                              "Plot has paused between Layers of the composite!"}));
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"one.PLT", "three.PLT"}));
}

TEST_F(PenPlotJob, NoToolSelectedAsksForNoFile) {
  NewDesign();
  Plot();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "No Composites were selected for plotting.");
  EXPECT_TRUE(FilesIn(out_).empty());
}

TEST_F(PenPlotJob, ElementsOutsideThePlotWindowAreLeftOutUnlessNoClip) {
  DesignRecord* d = NewDesign();
  EnableTool(d, 1, {2});
  // At ratio 2 the window reaches (30000 + 2000) / 10 / 2 = 1600 tens of mils.
  AddObject(d, {Element(1, Pt(1000, 15000), 60, 0, 60)});
  AddObject(d, {Element(1, Pt(1000, 17000), 60, 0, 60)});
  SavePlotAs(out_ + "/clip.PLT");
  Plot();
  EXPECT_NE(Out("clip.PLT").find("PU;PA2000,2000;CI"), std::string::npos);
  EXPECT_EQ(Out("clip.PLT").find("PU;PA-2000,2000;CI"), std::string::npos);
  gPlotterSettings.noClip = 1;
  SavePlotAs(out_ + "/noclip.PLT");
  Plot();
  EXPECT_NE(Out("noclip.PLT").find("PU;PA-2000,2000;CI"), std::string::npos);
}

TEST_F(PenPlotJob, APlaneGivesOnlyItsClearances) {
  DesignRecord* d = NewDesign();
  EnableTool(d, 1, {2});
  DesignElement clearance = Element(1, Pt(500, 500), 80, 0, 80);
  BitSet(clearance.flags, 15);
  AddObject(d, {Element(4, Pt(500, 500), 600, 0, 600), clearance}, 0, uint16_t(0x8000 >> 5));
  gPlotterSettings.outputRatio = 1;
  SavePlotAs(out_ + "/plane.PLT");
  Plot();
  const std::string text = Out("plane.PLT");
  EXPECT_NE(text.find("PU;PA31500,500;CI25,10;"), std::string::npos) << text;
  EXPECT_EQ(Occurrences(text, "PD;PA"), 0u);  // no outline of the square plane
}

TEST_F(PenPlotJob, AStackedTextIsPlottedUnrotated) {
  DesignRecord* d = NewDesign();
  EnableTool(d, 1, {2});
  TextStyle* style = design_fixture::AddStyle(d, 40, 0);
  TextRecord* t = AddText(d, "AB", Pt(500, 500), 2, kTextFreeDrawing, 0, true, style);
  SetTextFlag(t, kTextVertical, true);
  SavePlotAs(out_ + "/stacked.PLT");
  Plot();
  SetTextFlag(t, kTextRot90, true);
  SavePlotAs(out_ + "/turned.PLT");
  Plot();
  EXPECT_GT(Occurrences(Out("stacked.PLT"), "PD;PA"), 4u);
  // Only the anchor moves with the rotation bits: the strokes run the same way.
  EXPECT_EQ(Occurrences(Out("turned.PLT"), "PD;PA"), Occurrences(Out("stacked.PLT"), "PD;PA"));
  // A text marked not to be plotted is left out.
  SetTextFlag(t, kTextNotVisible, true);
  SavePlotAs(out_ + "/hidden.PLT");
  Plot();
  EXPECT_EQ(Occurrences(Out("hidden.PLT"), "PD;PA"), 0u);
}

TEST_F(PenPlotJob, TheDesignsQuestionsComeFirstAndTheOffsetIsKept) {
  DesignRecord* d = FixtureDesign();
  d->showPlotDialogs = 1;
  presenter_.ExpectDialog(kPadHoleDialogId).ExpectValue(3, 1).Hit(5).Hit(1);
  presenter_.ExpectDialog(kPlotterOffsetDialogId).ExpectText(3, "0").Type(3, "100").Type(4, "-200").Type(5, "5").Hit(1);
  presenter_.ExpectDialog(kConfirmDialogId)
      .ExpectText(3, "Do you wish all text to be plotted only with a single pen pass?")
      .Hit(1);
  SavePlotAs(out_ + "/T1.PLT");
  SavePlotAs(out_ + "/T2.PLT");
  Plot();
  EXPECT_EQ(gPlotterSettings.padHoleMode, 2);
  EXPECT_EQ(d->plotOrigin.h, 100);
  EXPECT_EQ(d->plotOrigin.v, -200);
  EXPECT_EQ(d->plotCompensation[0], 5);
  // The round pad at (1000, 1000) less the offset, at ratio 2.
  EXPECT_NE(Out("T1.PLT").find("PU;PA30200,2400;CI"), std::string::npos);
  EXPECT_NE(Out("T1.PLT").find(" SC0,30910,0,20009; "), std::string::npos);
}

TEST_F(PenPlotJob, CancellingAQuestionOrAFileEndsThePlotWithNothingWritten) {
  DesignRecord* d = FixtureDesign();
  d->showPlotDialogs = 1;
  presenter_.ExpectDialog(kPadHoleDialogId).Hit(2);
  Plot();
  d->showPlotDialogs = 0;
  files_.CancelFileDialog();  // tool 1: tool 2 is not asked for either
  Plot();
  EXPECT_TRUE(FilesIn(out_).empty());
}

// A plot file that cannot be made is told by its name and the cause in
// words, once, and the plot writes nothing.
TEST_F(PenPlotJob, APlotFileThatCannotBeMadeIsToldByNameAndCause) {
  FixtureDesign();
  const std::string path = out_ + "/T1.PLT";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  SavePlotAs(path);
  Plot();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  const std::string& text = presenter_.Messages()[0].request.text;
  EXPECT_EQ(text, "\"" + path +
                      "\" could not be created. It is not a regular file (a folder, a "
                      "pipe or a device).");
  EXPECT_EQ(FilesIn(out_), std::vector<std::string>{"T1.PLT"}) << "the pipe alone";
}

TEST_F(PenPlotJob, EscapeStopsThePlotAndLeavesNoFileBehind) {
  FixtureDesign();
  testing_platform::WriteWholeFile(out_ + "/T1.PLT", "an older plot");
  SavePlotAs(out_ + "/T1.PLT");
  UserKeyState(kVKEscape, true);
  Plot();
  UserKeyState(kVKEscape, false);
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"T1.PLT"}));
  EXPECT_EQ(Out("T1.PLT"), "an older plot");
}

TEST_F(PenPlotJob, StopInTheProgressDialogStillClosesTheLayer) {
  FixtureDesign();
  UsePen(kHpglLargeSheet, 2, 28);
  gPlotterSettings.toTextFile = 1;  // as every plot sets it
  gPenPlotDesignName = "TEST";
  OpenPlotProgress();
  ASSERT_NE(gPlotProgressDialog, nullptr);
  EXPECT_FALSE(IsDialogItemEnabled(gPlotProgressDialog, kPlotContinueItem));
  // Pause, then Continue: the plot goes on.
  DialogUserClickItem(gPlotProgressDialog, kPlotPauseItem);
  EXPECT_TRUE(IsDialogItemEnabled(gPlotProgressDialog, kPlotContinueItem));
  EXPECT_FALSE(IsDialogItemEnabled(gPlotProgressDialog, kPlotPauseItem));
  DialogUserClickItem(gPlotProgressDialog, kPlotContinueItem);
  const std::string whole = Capture([] { PlotJob(2, 1, kPlotOnlyLayer, false); });
  EXPECT_FALSE(gPlotOutputFailed);
  EXPECT_EQ(GetDialogItemText(gPlotProgressDialog, kPlotStatusItem), "TEST:\r\nTool#1  Data Layer #2 doing Text");
  // Pause, then Stop: nothing after the preamble but the closing command.
  DialogUserClickItem(gPlotProgressDialog, kPlotPauseItem);
  DialogUserClickItem(gPlotProgressDialog, kPlotStopItem);
  ResetPlotProgressPoll();
  const std::string stopped = Capture([] { PlotJob(2, 1, kPlotOnlyLayer, false); });
  EXPECT_TRUE(gPlotOutputFailed);
  ClosePlotProgress();
  EXPECT_GT(whole.size(), stopped.size());
  EXPECT_EQ(stopped.find(" SP; "), stopped.size() - 5) << stopped;
  EXPECT_EQ(Occurrences(stopped, "CI"), 0u);
}

TEST_F(PenPlotJob, TheProgressDialogIsOnScreenWhileThePlotRunsAndTakesPauseAndStop) {
  FixtureDesign();
  BitClr(gCurrentDesign->fabTools[1].bits, 0);  // tool 1 only
  SavePlotAs(out_ + "/whole.PLT");
  Plot();
  const std::string whole = Out("whole.PLT");
  ASSERT_FALSE(whole.empty());

  // Pause at the first poll; the plot waits, the dialog showing Continue;
  // Continue at the next pass lets it go on to the same file.
  presenter_.ExpectDialog(kPlotProgressDialogId)
      .Hit(kPlotPauseItem)
      .Wait()
      .ExpectEnabled(kPlotPauseItem, false)
      .ExpectEnabled(kPlotContinueItem, true)
      .Hit(kPlotContinueItem);
  SavePlotAs(out_ + "/paused.PLT");
  Plot();
  EXPECT_EQ(Out("paused.PLT"), whole);
  const testing_platform::ShownDialog* shown = presenter_.LastDialog(kPlotProgressDialogId);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->modeless);
  EXPECT_GE(shown->passes, 2);
  EXPECT_EQ(shown->Text(kPlotStatusItem).rfind("TEST:\r\nTool#1  Data Layer #", 0), 0u)
      << "the status it showed when the plot was done";
  EXPECT_FALSE(presenter_.Delays().empty()) << "the plot waited while paused";
  EXPECT_EQ(gPlotProgressDialog, nullptr) << "gone with the plot";

  // Stop at a pass while paused: the plot ends and keeps no file.
  presenter_.ExpectDialog(kPlotProgressDialogId).Hit(kPlotPauseItem).Wait().Hit(kPlotStopItem);
  SavePlotAs(out_ + "/stopped.PLT");
  Plot();
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"paused.PLT", "whole.PLT"}));
}

TEST_F(PenPlotJob, AFullDiscGoesOnInAFileOnAnotherDisc) {
  FixtureDesign();
  EnableTool(gCurrentDesign, 2, {});
  BitClr(gCurrentDesign->fabTools[1].bits, 0);
  SavePlotAs(out_ + "/whole.PLT");
  Plot();
  const std::string whole = Out("whole.PLT");
  ASSERT_GT(whole.size(), 3000u);

  // Every disc has 2500 bytes: the first takes the commands up to 1023
  // bytes before its end; a disc with less than 5K free is refused.
  {
    testing_platform::FixedFreeBytes small(2500);
    SavePlotAs(out_ + "/part1.PLT");
    files_.SaveFile(out_ + "/part2.PLT").ExpectPrompt("Insert New Disc & Cont.").ExpectName("TEST.PLT");
    files_.CancelFileDialog().ExpectPrompt("Insert New Disc & Cont.");
    Plot();
  }
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text,
            "There is less than 5K of free storage on the selected drive.Select a drive with more "
            "storage.");
  EXPECT_TRUE(FilesIn(out_) == (std::vector<std::string>{"whole.PLT"}));
}

TEST_F(PenPlotJob, ANewDiscContinuesThePlotAndCancelLeavesNoFile) {
  FixtureDesign();
  BitClr(gCurrentDesign->fabTools[1].bits, 0);
  for (int v : {2000, 3000})  // big pads: many passes
    AddObject(gCurrentDesign, {Element(1, Pt(v, 1000), 1000, 0, 1000)});
  SavePlotAs(out_ + "/whole.PLT");
  Plot();
  const std::string whole = Out("whole.PLT");
  {
    testing_platform::FixedFreeBytes room(7000);
    SavePlotAs(out_ + "/part1.PLT");
    files_.SaveFile(out_ + "/part2.PLT").ExpectPrompt("Insert New Disc & Cont.");
    Plot();
  }
  const std::string part1 = Out("part1.PLT"), part2 = Out("part2.PLT");
  EXPECT_EQ(part1 + part2, whole);
  // The first disc took commands while more than 1023 of its bytes were free.
  EXPECT_GE(part1.size(), 7000u - 1023u);
  EXPECT_LT(part1.size(), 7000u - 1023u + 100u);
  EXPECT_EQ(gPlotDiscNumber, 2);
  {
    testing_platform::FixedFreeBytes room(7000);
    SavePlotAs(out_ + "/again1.PLT");
    files_.CancelFileDialog();
    Plot();
  }
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"part1.PLT", "part2.PLT", "whole.PLT"}));
}

// Choosing the first disc's own file again would write the plot over its
// beginning: it is refused and the question asked again.
TEST_F(PenPlotJob, TheFirstDiscsFileIsNotTakenAgainForTheNextDisc) {
  FixtureDesign();
  BitClr(gCurrentDesign->fabTools[1].bits, 0);
  for (int v : {2000, 3000}) AddObject(gCurrentDesign, {Element(1, Pt(v, 1000), 1000, 0, 1000)});
  SavePlotAs(out_ + "/whole.PLT");
  Plot();
  {
    testing_platform::FixedFreeBytes room(7000);
    SavePlotAs(out_ + "/part1.PLT");
    files_.SaveFile(out_ + "/part1.PLT").ExpectPrompt("Insert New Disc & Cont.");
    files_.SaveFile(out_ + "/part2.PLT").ExpectPrompt("Insert New Disc & Cont.");
    Plot();
  }
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "That file already holds part of this plot. Choose another name.");
  EXPECT_EQ(Out("part1.PLT") + Out("part2.PLT"), Out("whole.PLT"));
}

TEST_F(PenPlotJob, ADesignBeyondThePlotterRangeIsReportedNotPlotted) {
  DesignRecord* d = NewDesign();
  EnableTool(d, 1, {2});
  gPlotterSettings.noClip = 1;
  AddObject(d, {Element(1, Pt(20000, 1000), 60, 0, 60)});  // Y = 40000 at ratio 2
  SavePlotAs(out_ + "/far.PLT");
  Plot();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_NE(presenter_.Messages()[0].request.text.find("Tool 1 was not plotted"), std::string::npos);
  EXPECT_TRUE(FilesIn(out_).empty());
  // At 1 : 1 it fits.
  gPlotterSettings.outputRatio = 1;
  SavePlotAs(out_ + "/far.PLT");
  Plot();
  EXPECT_NE(Out("far.PLT").find("PU;PA31000,20000;CI"), std::string::npos);
}

}  // namespace
