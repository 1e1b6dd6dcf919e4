// The plot channel: the files of a plot are kept whole or not at all, a full
// disc leaves what it could not take for the next file, and no file of the
// plot is started again.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/ScriptedPresenter.h"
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
    EXPECT_TRUE(after == (c.keep ? kSmall + kLarge + kSmall : "the plot before")) << after.size() << " bytes";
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

// The change of disc: each file the person picks is on a volume with the
// free bytes of its row; a volume below 5K is refused with the message, a
// file start refuses is asked for again, and a cancel ends the choice.
std::string NameOf(const FSSpec& spec) {
  return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

TEST_F(PlotChannelTest, ANewDiscNeedsFiveKAndAFileTheCallerTakes) {
  const std::string fiveK =
      "There is less than 5K of free storage on the selected drive.Select a drive with more "
      "storage.";
  struct Pick {
    int64_t freeBytes;
    bool taken;  // what start answers (when the volume has room)
  };
  struct Case {
    const char* what;
    std::vector<Pick> picks;  // a cancel after the last one
    bool withStart;
    bool chosen;
    int alerts;
    int64_t freeBytes;  // left for the caller
  } cases[] = {
      {"a volume with 5K is taken at once", {{5120, true}}, true, true, 0, 5120},
      {"a fuller one is refused, then another taken", {{5119, true}, {9000, true}}, true, true, 1, 9000},
      {"a file the caller refuses is asked for again", {{9000, false}, {8000, true}}, true, true, 0, 8000},
      {"without a start the first roomy volume is taken", {{100, true}, {6000, true}}, false, true, 1, 6000},
      {"a cancel ends the choice", {{100, true}}, true, false, 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_platform::ScriptedPresenter presenter;
    std::optional<testing_platform::FixedFreeBytes> volume;
    size_t asked = 0, started = 0;
    auto ask = [&](FSSpec* spec) {
      if (asked == c.picks.size()) return false;
      volume.reset();
      volume.emplace(c.picks[asked].freeBytes);
      *spec = Spec("T1.PLT." + std::to_string(++asked));
      return true;
    };
    auto start = [&](const FSSpec& spec) {
      EXPECT_EQ(NameOf(spec), "T1.PLT." + std::to_string(asked));
      ++started;
      return c.picks[asked - 1].taken;
    };
    FSSpec chosen{};
    int64_t freeBytes = -1;
    const bool result = c.withStart ? ChooseNewDiscFile(ask, start, &chosen, &freeBytes)
                                    : ChooseNewDiscFile(ask, nullptr, &chosen, &freeBytes);
    EXPECT_EQ(result, c.chosen);
    EXPECT_EQ(freeBytes, c.freeBytes);
    if (c.chosen) {
      EXPECT_EQ(NameOf(chosen), "T1.PLT." + std::to_string(asked));
    }
    EXPECT_EQ(asked, c.picks.size());
    ASSERT_EQ(presenter.Messages().size(), size_t(c.alerts));
    for (const auto& message : presenter.Messages()) EXPECT_EQ(message.request.text, fiveK);
    size_t roomy = 0;
    for (const Pick& p : c.picks) roomy += p.freeBytes >= kNewDiscFreeBytesFloor;
    EXPECT_EQ(started, c.withStart ? roomy : 0u);
  }
}

}  // namespace
