// The pen-plot job run as a person runs it: one file per selected tool, each
// layer of the tool with its pen, preamble and closing; the questions of the
// design before the plot; the pauses between tools and layers; the plot
// window; and nothing left behind when the plot is stopped or cancelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/board/outputs/penplot/PenPlotTestSupport.h"

namespace {

using penplot_test::Count;
using penplot_test::Element;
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

  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Out(const std::string& name) const {
    return testing_platform::ReadWholeFile(out_ + "/" + name);
  }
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
      fs::copy_file(out_ + "/" + name, std::string(keep) + "/" + name,
                    fs::copy_options::overwrite_existing);
  for (const char* name : {"T1H.PLT", "T2H.PLT", "T1D.PLT", "T2D.PLT"})
    EXPECT_EQ(Out(name), testing_platform::ReadWholeFile(
                             testing_platform::FixturePath(std::string("penplot/") + name)))
        << name;
}

}  // namespace
