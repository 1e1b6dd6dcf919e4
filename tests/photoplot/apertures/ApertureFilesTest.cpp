// Aperture-table files: what a save appends, what a load applies, and that a
// file with a bad line is reported by the line's number and changes nothing.
#include <gtest/gtest.h>

#include "photoplot/apertures/ApertureFiles.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::PhotoplotTest;

// Checks how aperture tables turn into text and back, both through files in a scratch folder and
// directly on strings. ReadApertureTableText returns 0 for a good text or the number of the bad
// line, and positions the text does not name keep what the table held. The tests therefore load
// into the table from Initial and compare with SameEntries. That comparison covers positions 10 to
// 249 and the four values a line carries; layers have no column and are left out.
bool SameEntries(const ApertureTable& a, const ApertureTable& b) {
  for (int16_t p = 10; p <= 249; ++p) {
    const ApertureEntry &x = ApertureAt(a, p), &y = ApertureAt(b, p);
    if (x.firstSize != y.firstSize || x.secondSize != y.secondSize || x.style != y.style || x.drawFlag != y.drawFlag)
      return false;
  }
  return true;
}

// Holds only the default entry at position 10, which is why a table saved from it begins with a
// line for 10.
ApertureTable Initial() {
  ApertureTable t;
  InitApertureTable(&t);
  return t;
}

TEST_F(PhotoplotTest, ASavedTableReadsBackEqualUpToThePosition249) {
  ApertureTable table = Initial();
  ApertureAt(table, 11) = {60, 60, kStyleRound, kFlashCode, 0};
  ApertureAt(table, 12) = {20, 50, kStyleOvalH, kFlashCode, 0};
  ApertureAt(table, 30) = {0, 15, kStyleRectV, kDrawCode, 0};  // first size 0 is not empty
  // The last position with the largest size a line may have, and a style the dialog's button does
  // not offer.
  ApertureAt(table, 249) = {32000, 32000, 55, kDrawCode, 0};
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("T.GAT"), &spec);
  ASSERT_EQ(AppendApertureTableFile(&spec, table), noErr);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("T.GAT")),
            "10\t10\t10\t1\t1\r\n11\t60\t60\t1\t0\r\n12\t20\t50\t2\t0\r\n30\t0\t15\t6\t1\r\n"
            "249\t32000\t32000\t55\t1\r\n");
  ApertureTable loaded = Initial();
  // Starts at -1, so that the 0 checked below can only come from the load.
  int32_t badLine = -1;
  ASSERT_EQ(LoadApertureTableFile(&spec, &loaded, &badLine), noErr);
  EXPECT_EQ(badLine, 0);
  EXPECT_TRUE(SameEntries(loaded, table));
}

TEST_F(PhotoplotTest, SavingTwiceAppendsAndTheLastLineForAPositionWins) {
  ApertureTable first = Initial(), second = Initial();
  ApertureAt(first, 11) = {60, 60, kStyleRound, kFlashCode, 0};
  ApertureAt(first, 12) = {70, 70, kStyleSquare, kFlashCode, 0};
  ApertureAt(second, 11) = {80, 80, kStyleRound, kFlashCode, 0};  // 12 empty: not written
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("T.GAT"), &spec);
  ASSERT_EQ(AppendApertureTableFile(&spec, first), noErr);
  ASSERT_EQ(AppendApertureTableFile(&spec, second), noErr);
  ApertureTable loaded = Initial();
  int32_t badLine = 0;
  // The file now has two lines for position 11, first 60 and then 80, and the later one stands.
  // The second save wrote no line for the empty position 12, so nothing replaces the earlier 70.
  ASSERT_EQ(LoadApertureTableFile(&spec, &loaded, &badLine), noErr);
  EXPECT_EQ(ApertureAt(loaded, 11).firstSize, 80);
  EXPECT_EQ(ApertureAt(loaded, 12).firstSize, 70);  // from the first table
  EXPECT_EQ(ApertureAt(loaded, 12).style, kStyleSquare);
}

TEST_F(PhotoplotTest, ASaveThatDoesNotFitLeavesTheFileAsItWas) {
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("T.GAT"), &spec);
  // With a line already in the file, both a truncated and a partly extended file would show in the
  // comparison.
  testing_platform::WriteWholeFile(scratch_.File("T.GAT"), "11\t1\t1\t1\t0\r\n");
  testing_platform::FixedFreeBytes room(20);
  EXPECT_EQ(AppendApertureTableFile(&spec, Initial()), kErrDiskFull);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("T.GAT")), "11\t1\t1\t1\t0\r\n");
}

TEST(ApertureFiles, GoodLinesAndTheirEffect) {
  struct Row {
    const char* text;
    int16_t position, first, second, style, draw;
  };
  // The row for 249 sits on the upper limits, which are still allowed: position 249, size 32000,
  // style 100. A tab after the fifth field does no harm as long as nothing follows it.
  const Row rows[] = {
      {"12\t40\t40\t1\t0\r\n", 12, 40, 40, 1, 0},
      {"12\t40\t40\t1\t0", 12, 40, 40, 1, 0},          // no line end
      {"12\t40\t40\t1\t0\n", 12, 40, 40, 1, 0},        // LF only
      {"  12\t 40 \t40\t1\t0\r\n", 12, 40, 40, 1, 0},  // blanks around the numbers
      {"13\t25\r\n", 13, 25, 0, 0, 0},                 // missing fields read as 0
      {"14\t\t\t\t1\r\n", 14, 0, 0, 0, 1},             // empty fields too
      {"249\t32000\t0\t100\t1\r\n", 249, 32000, 0, 100, 1},
      {"10\t5\t5\t1\t1\t\r\n", 10, 5, 5, 1, 1},  // an empty sixth field
  };
  for (const Row& r : rows) {
    ApertureTable t = Initial();
    EXPECT_EQ(ReadApertureTableText(r.text, &t), 0) << r.text;
    const ApertureEntry& e = ApertureAt(t, r.position);
    EXPECT_EQ(e.firstSize, r.first) << r.text;
    EXPECT_EQ(e.secondSize, r.second) << r.text;
    EXPECT_EQ(e.style, r.style) << r.text;
    EXPECT_EQ(e.drawFlag, r.draw) << r.text;
  }
}

TEST(ApertureFiles, AnEmptyLineEndsTheTable) {
  ApertureTable t = Initial();
  // The empty line is an end and not an error: the result is 0, and the line for position 12 is
  // not applied.
  EXPECT_EQ(ReadApertureTableText("11\t1\t1\t1\t0\r\n\r\n12\t2\t2\t1\t0\r\n", &t), 0);
  EXPECT_EQ(ApertureAt(t, 11).firstSize, 1);
  EXPECT_TRUE(IsApertureEmpty(ApertureAt(t, 12)));
}

TEST(ApertureFiles, ABadLineIsReportedByNumberAndNothingIsApplied) {
  struct Row {
    const char* text;
    int32_t line;
    const char* why;
  };
  // Five rows go one past a limit: position 9 or 250, draw flag 2, size 32001 and style 101. Where
  // good lines come before the bad one, the unchanged table shows that they are dropped too.
  const Row rows[] = {
      {"9\t40\t40\t1\t0\r\n", 1, "position below 10"},
      {"11\t1\t1\t1\t0\r\n250\t40\t40\t1\t0\r\n", 2, "position above 249"},
      {"11\t1\t1\t1\t0\r\n12\t1\t1\t1\t0\r\n12\t40\t40\t1\t2\r\n", 3, "draw flag 2"},
      {"12\t32001\t40\t1\t0", 1, "size above 32000"},
      {"12\t40\t40\t101\t0", 1, "style above 100"},
      {"12\t-40\t40\t1\t0", 1, "a negative size"},
      {"12\t4x\t40\t1\t0", 1, "a letter in a number"},
      {"12\t40\t40\t1\t0\t7", 1, "a sixth field"},
      {"12 40 40 1 0", 1, "blanks for tabs"},
      {"12\t99999999999999999999\t1\t1\t0", 1, "a number beyond any range"},
  };
  for (const Row& r : rows) {
    ApertureTable t = Initial();
    EXPECT_EQ(ReadApertureTableText(r.text, &t), r.line) << r.why;
    EXPECT_TRUE(SameEntries(t, Initial())) << r.why;
  }
  // The number is 1 behind 300 zeros, well within range, so it is refused for its length and not
  // for its value.
  std::string longLine = "12\t" + std::string(300, '0') + "1\t1\t1\t0";
  ApertureTable t = Initial();
  EXPECT_EQ(ReadApertureTableText(longLine, &t), 1);
}

TEST(ApertureFiles, EveryPrefixOfAFileLoadsOrIsRefusedWhole) {
  const std::string text = "11\t60\t60\t1\t0\r\n12\t20\t50\t2\t0\r\n249\t5\t5\t1\t1\r\n";
  // Cuts the text at every byte, from the empty text to the whole.
  for (size_t n = 0; n <= text.size(); ++n) {
    ApertureTable t = Initial();
    int32_t line = ReadApertureTableText(std::string_view(text).substr(0, n), &t);
    // A cut text may still be good: a second line ending after "12\t2" reads as first size 2 with
    // the other fields 0. One ending after "1" names position 1 and is refused, and then position
    // 11 from the line before must not have been applied either.
    if (line) {
      EXPECT_TRUE(SameEntries(t, Initial())) << n;
    }
  }
}

TEST_F(PhotoplotTest, TheTableFileLiesBesideTheDesign) {
  DesignRecord* d = NewDesign();
  FSSpec spec;
  EXPECT_FALSE(ApertureTableFileSpec(d, &spec));  // never saved
  // The endings are dropped whatever their case, .ASC before .QBD and each at most once: a.QBD.ASC
  // loses both, while x.ASC.QBD keeps its .ASC. A name with neither simply gains .GAT.
  const struct {
    const char* file;
    const char* table;
  } rows[] = {
      {"BOARD.QBD", "BOARD.GAT"}, {"board.qbd", "board.GAT"}, {"cpu.ASC", "cpu.GAT"},
      {"a.QBD.ASC", "a.GAT"},     {"plain", "plain.GAT"},     {"x.ASC.QBD", "x.ASC.GAT"},
  };
  for (const auto& r : rows) {
    FSMakeFSSpec(scratch_.Path(), r.file, &d->fileSpec);
    ASSERT_TRUE(ApertureTableFileSpec(d, &spec)) << r.file;
    EXPECT_EQ(FSSpecName(spec), r.table) << r.file;
    EXPECT_EQ(std::string(spec.folder), scratch_.Path());
  }
}

}  // namespace
