// The shared output of the text exports: the line buffer, the budget of the
// volume's free bytes, continuation files and the count of what was lost.
#include <gtest/gtest.h>

#include <string>

#include "board/database/exports/TextExport.h"
#include "platform/core/Files.h"
#include "platform/testing/Testing.h"

namespace {

// Runs the shared text output against real files in a scratch folder. A test opens a file, begins
// an export with a byte budget, puts text into the line buffer and flushes it, then finishes the
// export and closes the file itself. What arrived is read back from disk, while budget, byte
// count, failure count and continuation procedure are read or set in the global gTextExport, which
// BeginTextExport prepares for each export.
class TextExport : public ::testing::Test {
 protected:
  int16_t Open(const std::string& name) {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File(name), &spec);
    FSpCreate(&spec, FourCC("QTXT"), FourCC("TXT "), 0);
    int16_t file = 0;
    EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &file), noErr);
    return file;
  }
  std::string Contents(const std::string& name) { return testing_platform::ReadWholeFile(scratch_.File(name)); }
  testing_platform::ScratchFolder scratch_;
};

TEST_F(TextExport, LinesAreWrittenWhileTheBudgetIsAtLeast1024Bytes) {
  int16_t file = Open("out.txt");
  BeginTextExport(file, 1500);
  // With the digit put after it each line is 100 bytes, so the budget falls in round steps and the
  // last byte of the file names the last line written.
  const std::string line(99, 'x');
  for (int i = 0; i < 8; ++i) {
    PutTextOutput(line + char('0' + i));
    FlushTextOutput();
  }
  // Lines skipped for want of budget do not make the finish fail; TextExportComplete is what tells
  // that something is missing.
  EXPECT_EQ(FinishTextExport(), noErr);
  FSClose(file);
  // 1500, 1400, 1300, 1200 and 1100 are enough; at 1000 the rest is skipped.
  std::string written = Contents("out.txt");
  EXPECT_EQ(written.size(), 500u);
  EXPECT_EQ(written.back(), '4');
  EXPECT_EQ(+(gTextExport.failedWrites), 3);
  EXPECT_EQ(+(gTextExport.budget), 1000);
  EXPECT_FALSE(TextExportComplete());
  EXPECT_EQ(WriteTextOutputBytes("abc", 3), kErrDiskFull);
  EXPECT_EQ(+(gTextExport.failedWrites), 4);
}

TEST_F(TextExport, ALongTextGoesOutInPiecesOfTheLineBuffer) {
  int16_t file = Open("out.txt");
  BeginTextExport(file, int64_t(1) << 30);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += char('a' + i % 26);
  PutTextOutput("head ");
  PutTextOutput(text);
  EXPECT_LE(+(gTextExport.length), kTextLineMax);
  PutTextOutput("tail");
  // The raw bytes must land behind "tail", which is still unflushed here, so buffered text has to
  // go out before them.
  ASSERT_EQ(WriteTextOutputBytes("\r\nraw", 5), noErr);
  EXPECT_EQ(FinishTextExport(), noErr);
  FSClose(file);
  EXPECT_EQ(Contents("out.txt"), "head " + text + "tail\r\nraw");
  EXPECT_TRUE(TextExportComplete());
  EXPECT_EQ(+(gTextExport.written), int64_t(5 + 1000 + 4 + 5));
}

// The continuation lambda captures nothing, so it gets its file and keeps its count through these
// globals.
int16_t gSecondFile = 0;
int gContinuations = 0;

TEST_F(TextExport, AContinuationProcedureCanCarryTheExportOnInAnotherFile) {
  int16_t first = Open("part1.txt");
  gSecondFile = Open("part2.txt");
  gContinuations = 0;
  BeginTextExport(first, 1030);  // 1025 after "one", 1020 after "two"
  gTextExport.continueProc = [] {
    ++gContinuations;
    // Returning true sends the waiting line to the new file: "three" meets a budget of 1020, below
    // 1024, and arrives whole in part2.txt.
    return SwitchTextExportFile(gSecondFile, 1 << 20) == noErr;
  };
  for (const char* line : {"one\r\n", "two\r\n", "three\r\n"}) {
    PutTextOutput(line);
    FlushTextOutput();
  }
  EXPECT_EQ(FinishTextExport(), noErr);
  FSClose(first);
  FSClose(gSecondFile);
  EXPECT_EQ(gContinuations, 1);
  EXPECT_EQ(Contents("part1.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(Contents("part2.txt"), "three\r\n");
  EXPECT_TRUE(TextExportComplete());
}

TEST_F(TextExport, AFailedWriteIsCountedWithItsError) {
  int16_t file = Open("out.txt");
  FSClose(file);  // no longer open: every write fails
  BeginTextExport(file, 1 << 20);
  PutTextOutput("lost");
  FlushTextOutput();
  // Unlike a spent budget, a real write error is handed back by the finish.
  EXPECT_EQ(FinishTextExport(), kErrInvalidHandle);
  EXPECT_EQ(+(gTextExport.failedWrites), 1);
  EXPECT_EQ(WriteTextOutputBytes("x", 1), kErrInvalidHandle);
  EXPECT_EQ(+(gTextExport.failedWrites), 2);
}

TEST_F(TextExport, TheBudgetIsTheVolumesFreeBytes) {
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("any.txt"), &spec);
  testing_platform::FixedFreeBytes fixed(123456);
  // The figure comes back unchanged, with no reserve taken off, and any.txt need not exist.
  EXPECT_EQ(GetVolumeFreeBytes(&spec), 123456);
}

}  // namespace
