// The plot channel: the files of a plot are kept whole or not at all, a full
// disc leaves what it could not take for the next file, and no file of the
// plot is started again.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/testing/Testing.h"
#include "suite/plot/PlotChannel.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

class PlotChannelTest : public ::testing::Test {
 protected:
  FSSpec Spec(const std::string& name) {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File(name), &spec);
    return spec;
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(scratch_.Path()))
      names.insert(e.path().filename().string());
    return names;
  }
  void TearDown() override { ClosePlotChannel(&channel_, false); }

  testing_platform::ScratchFolder scratch_;
  PlotChannel channel_;
};

// Commands smaller and larger than a block, so that some are written before
// the end and some only at the end.
const std::string kSmall = "PU;PA 100,200;";
const std::string kLarge(kPlotChannelBlock + 10, 'x');

TEST_F(PlotChannelTest, AKeptPlotReplacesTheFileWholeAndAnAbandonedOneLeavesItAsItWas) {
  struct Case {
    const char* what;
    bool keep;
  } cases[] = {{"kept", true}, {"abandoned", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(scratch_.File("T1.PLT"), "the plot before");
    FSSpec spec = Spec("T1.PLT");
    ASSERT_EQ(OpenPlotChannel(&channel_, &spec), noErr);
    EXPECT_TRUE(channel_.open);
    EXPECT_EQ(AppendPlotBytes(&channel_, kSmall), noErr);
    EXPECT_EQ(AppendPlotBytes(&channel_, kLarge), noErr);
    EXPECT_EQ(AppendPlotBytes(&channel_, kSmall), noErr);
    EXPECT_EQ(ReadWholeFile(scratch_.File("T1.PLT")), "the plot before");  // nothing yet
    EXPECT_EQ(ClosePlotChannel(&channel_, c.keep), noErr);
    EXPECT_FALSE(channel_.open);
    const std::string after = ReadWholeFile(scratch_.File("T1.PLT"));
    EXPECT_TRUE(after == (c.keep ? kSmall + kLarge + kSmall : "the plot before"))
        << after.size() << " bytes";
    EXPECT_EQ(Files(), std::set<std::string>{"T1.PLT"});  // no temporary file is left
  }
  EXPECT_EQ(ClosePlotChannel(&channel_, true), noErr);  // nothing open
}

TEST_F(PlotChannelTest, AFullDiscLeavesItsBytesForTheNextFileAndTheFilesAreKeptTogether) {
  FSSpec first = Spec("T1.PLT"), second = Spec("T1.PLT.2");
  ASSERT_EQ(OpenPlotChannel(&channel_, &first), noErr);
  ASSERT_EQ(AppendPlotBytes(&channel_, kSmall), noErr);
  {
    testing_platform::FailingWrites full(0, true);
    EXPECT_EQ(AppendPlotBytes(&channel_, kLarge), kErrDiskFull);
  }
  EXPECT_EQ(channel_.heldBack, kSmall + kLarge);  // nothing was lost
  EXPECT_TRUE(PlotChannelHolds(&channel_, &first));
  EXPECT_FALSE(PlotChannelHolds(&channel_, &second));
  ASSERT_EQ(ContinuePlotChannel(&channel_, &second), noErr);
  EXPECT_TRUE(PlotChannelHolds(&channel_, &second));
  EXPECT_EQ(channel_.folder, scratch_.Path());
  EXPECT_EQ(FlushPlotChannel(&channel_), noErr);
  EXPECT_EQ(AppendPlotBytes(&channel_, kSmall), noErr);
  EXPECT_EQ(Files().size(), 2u);  // the temporary files only
  ASSERT_EQ(ClosePlotChannel(&channel_, true), noErr);
  EXPECT_EQ(ReadWholeFile(scratch_.File("T1.PLT")), "");
  const std::string secondFile = ReadWholeFile(scratch_.File("T1.PLT.2"));
  EXPECT_TRUE(secondFile == kSmall + kLarge + kSmall) << secondFile.size() << " bytes";
  EXPECT_EQ(Files(), (std::set<std::string>{"T1.PLT", "T1.PLT.2"}));
}

TEST_F(PlotChannelTest, APlotWhoseLastBytesDoNotFitIsNotKept) {
  WriteWholeFile(scratch_.File("T3.PLT"), "the plot before");
  FSSpec spec = Spec("T3.PLT");
  ASSERT_EQ(OpenPlotChannel(&channel_, &spec), noErr);
  ASSERT_EQ(AppendPlotBytes(&channel_, kSmall), noErr);
  {
    testing_platform::FailingWrites full(0, true);
    EXPECT_EQ(ClosePlotChannel(&channel_, true), kErrDiskFull);
  }
  EXPECT_FALSE(channel_.open);
  EXPECT_EQ(ReadWholeFile(scratch_.File("T3.PLT")), "the plot before");
  EXPECT_EQ(Files(), std::set<std::string>{"T3.PLT"});
}

TEST_F(PlotChannelTest, APlotStoppedAfterAChangeOfDiscLeavesNoFileOfIt) {
  FSSpec first = Spec("T2.PLT"), second = Spec("T2.PLT.2");
  ASSERT_EQ(OpenPlotChannel(&channel_, &first), noErr);
  ASSERT_EQ(AppendPlotBytes(&channel_, kLarge), noErr);
  ASSERT_EQ(ContinuePlotChannel(&channel_, &second), noErr);
  ASSERT_EQ(AppendPlotBytes(&channel_, kLarge), noErr);
  EXPECT_EQ(ClosePlotChannel(&channel_, false), noErr);
  EXPECT_TRUE(Files().empty());
}

}  // namespace
