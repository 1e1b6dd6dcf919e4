// The Gerber output stream: number formats, coordinates, the records in
// terse and verbose form, the line break at column 80, queued D-code
// selections, polarity, and the new disc when the volume runs out. Expected
// texts are written from the format: 2.3 inch coordinates with leading
// zeros, one mil a unit of the last digit, Y up from the board datum.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/FailureFrames.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

TEST(GerberNumbers, CoordinatesAndSizesHaveTheirDigits) {
  struct Row {
    int32_t value;
    const char* coordinate;
    const char* size;  // none: sizes are never negative
  };
  const Row rows[] = {
      {0, "00000", "00.000"},
      {1, "00001", "00.001"},
      {10, "00010", "00.010"},
      {250, "00250", "00.250"},
      {1234, "01234", "01.234"},
      {12345, "12345", "12.345"},
      {32000, "32000", "32.000"},
      {-5, "-00005", nullptr},
      {-12, "-00012", nullptr},
      {-32000, "-32000", nullptr},
      {99999, "99999", nullptr},
      {100000, "100000", nullptr},
      {-100001, "-100001", nullptr},
      {INT32_MAX, "2147483647", nullptr},
      {INT32_MIN, "-2147483648", nullptr},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(GerberCoordinateText(r.value), r.coordinate) << r.value;
    if (r.size) {
      EXPECT_EQ(ApertureSizeText(r.value), r.size) << r.value;
    }
  }
}

TEST_F(PhotoplotTest, BoardPointsBecomeGerberCoordinatesFromTheDatumAndTheOrigin) {
  DesignRecord* d = NewDesign();
  d->datums[1] = Pt(500, 300);  // the board datum: v 500, h 300
  gPlotOrigin = Pt(20, 10);
  struct Row {
    Point board;
    Point gerber;  // (Y, X)
  };
  const Row rows[] = {
      {Pt(1000, 2000), Pt(500 - (1000 - 20), (2000 - 10) - 300)},
      {Pt(500 + 20, 300 + 10), Pt(0, 0)},
      {Pt(-32000, 32000), Pt(32000, 32000 - 10 - 300)},     // Y clamped
      {Pt(32000, -32000), Pt(500 - (32000 - 20), -32000)},  // X clamped after the offset
  };
  for (const Row& r : rows) {
    Point p = r.board;
    ApplyPlotOffset(&p);
    DesignToGerberPoint(&p);
    EXPECT_EQ(p.h, r.gerber.h) << r.board.v << "," << r.board.h;
    EXPECT_EQ(p.v, r.gerber.v) << r.board.v << "," << r.board.h;
  }
}

TEST_F(PhotoplotTest, FlashesInVerboseAndTerseForm) {
  NewDesign();
  gGerberTerse = false;
  std::string verbose = Capture([] {
    WriteGerberFlash(Pt(200, 100));
    WriteGerberFlash(Pt(200, 100));
    WriteGerberFlash(Pt(0, 0));
  });
  EXPECT_EQ(verbose, "X00100Y-00200D03*\r\nX00100Y-00200D03*\r\nX00000Y00000D03*\r\n");

  gGerberTerse = true;
  ResetGerberModalXY();
  std::string terse = Capture([] {
    WriteGerberFlash(Pt(200, 100));
    WriteGerberFlash(Pt(200, 100));  // the same place: the flash without coordinates
    WriteGerberFlash(Pt(200, 300));  // X only
    WriteGerberFlash(Pt(5, 300));    // Y only
    WriteGerberFlash(Pt(-5, -5));
  });
  EXPECT_EQ(terse,
            "X00100Y-00200D03*\r\n"
            "D03*\r\n"
            "X00300D03*\r\n"
            "Y-00005D03*\r\n"
            "X-00005Y00005D03*\r\n");
}

TEST_F(PhotoplotTest, SegmentsAndMovesChainInTerseForm) {
  NewDesign();
  gGerberTerse = false;
  EXPECT_EQ(Capture([] { WriteGerberSegment(Pt(0, 0), Pt(0, 500)); }), "X00000Y00000D02*X00500Y00000D01*\r\n");
  gGerberTerse = true;
  ResetGerberModalXY();
  // The second segment starts where the first ended: no move at all.
  EXPECT_EQ(Capture([] {
              WriteGerberSegment(Pt(0, 0), Pt(0, 500));
              WriteGerberSegment(Pt(0, 500), Pt(300, 500));
              WriteGerberMoveDraw(Pt(-300, 500), "D02*");      // a converted point, unchanged
              WriteGerberSegment(Pt(300, 500), Pt(300, 500));  // a dot: its draw stays
            }),
            "X00000Y00000D02*X00500D01*\r\nY-00300D01*\r\nD01*\r\n");
}

TEST_F(PhotoplotTest, OutlinesBreakTheirLineAfterTheDatumThatReachesColumn80) {
  NewDesign();
  gGerberTerse = false;
  // Six verbose records of 17 characters: the fifth reaches column 85.
  EXPECT_EQ(Capture([] { WriteGerberOutline(Pt(0, 0), Pt(0, 100), Pt(100, 100), Pt(100, 0)); }),
            "X00000Y00000D02*X00100Y00000D01*X00100Y-00100D01*X00000Y-00100D01*"
            "X00000Y00000D01*\r\n"
            "X00000Y00000D02*\r\n");
  gGerberTerse = true;
  ResetGerberModalXY();
  // Terse: the closing move writes nothing; the outline ends its line.
  EXPECT_EQ(Capture([] { WriteGerberOutline(Pt(0, 0), Pt(0, 100), Pt(100, 100), Pt(100, 0)); }),
            "X00000Y00000D02*X00100D01*Y-00100D01*X00000D01*Y00000D01*\r\n");
}

TEST_F(PhotoplotTest, AQueuedSelectionGoesInFrontOfTheFirstTextActuallyWritten) {
  NewDesign();
  std::string text = Capture([] {
    WriteGerberFlash(Pt(0, 100));
    StringToPStr("D11*\r\n", gPendingDcodeLine);
    gDcodePending = true;
    // A pad of another aperture where the last one was flashed (or a trace
    // ended): terse leaves out the coordinates, never the flash.
    WriteGerberFlash(Pt(0, 100));
    EXPECT_FALSE(gDcodePending);
    WriteGerberFlash(Pt(0, 200));
    WriteGerberFlash(Pt(0, 300));
  });
  EXPECT_EQ(text, "X00100Y00000D03*\r\nD11*\r\nD03*\r\nX00200D03*\r\nX00300D03*\r\n");
}

// Texts written straight out and through the line buffer give the same bytes:
// line ends after the text that reaches column 80 (counted from a line end
// inside a text), a queued selection in front, texts longer than the buffer.
TEST_F(PhotoplotTest, TextsWrittenDirectlyOrThroughTheLineBufferGiveTheSameBytes) {
  NewDesign();
  const std::string longText(300, 'X');
  const std::vector<std::string> texts = {"X00100Y00100D02*",
                                          "X00200Y00200D01*",
                                          "G36*",
                                          "\r\n",
                                          "X12345Y-12345D01*X1D01*",
                                          std::string(62, 'Y'),
                                          "Y1D01*\r\nX00001",
                                          "",
                                          "%LPD*%",
                                          std::string(253, 'Z'),
                                          "D03*",
                                          longText,
                                          "M02*\r\n"};
  for (bool pending : {false, true}) {
    auto run = [&](bool direct) {
      gPlotColumn = 0;
      return Capture([&] {
        for (size_t i = 0; i < texts.size(); ++i) {
          if (pending && i % 4 == 1) {
            StringToPStr("D11*\r\n", gPendingDcodeLine);
            gDcodePending = true;
          }
          if (direct) {
            PutGerberText(texts[i]);
          } else {
            SetPlotLine(texts[i]);
            EXPECT_TRUE(FlushGerberLine());
          }
        }
      });
    };
    const std::string direct = run(true);
    EXPECT_EQ(direct, run(false)) << (pending ? "with" : "without") << " queued selections";
    // Records (a line end only as their last two characters) go as texts do.
    std::vector<std::string> records;
    for (const std::string& t : texts) {
      const size_t end = t.find_first_of("\r\n");
      if (end == std::string::npos || end + 2 == t.size()) records.push_back(t);
    }
    auto put = [&](void (*write)(std::string_view)) {
      gPlotColumn = 0;
      std::string bytes = Capture([&] {
        for (size_t i = 0; i < records.size(); ++i) {
          if (pending && i % 3 == 1) {
            StringToPStr("D11*\r\n", gPendingDcodeLine);
            gDcodePending = true;
          }
          write(records[i]);
        }
      });
      return bytes + "|" + std::to_string(gPlotColumn);
    };
    EXPECT_EQ(put(PutGerberRecord), put(PutGerberText)) << (pending ? "with" : "without");
    EXPECT_NE(direct.find(std::string(62, 'Y') + "\r\n"), std::string::npos);  // past column 80
  }
}

// The running column starts again after the last CR or LF of a text, wherever
// in the text it lies; other bytes below 14 (a tab, a zero) do not end a line.
TEST_F(PhotoplotTest, TheColumnCountsFromTheLastLineEndOfATextWhereverItLies) {
  NewDesign();
  gPlotOutputFailed = false;
  gGerberWritingOn = false;  // the column is kept while nothing is written
  for (int length : {1, 7, 8, 9, 16, 17, 40}) {
    for (int at = 0; at < length; ++at) {
      for (char end : {'\r', '\n', '\t', '\0'}) {
        std::string text(size_t(length), 'X');
        text[size_t(at)] = end;
        gPlotColumn = 20;
        PutGerberText(text);
        const bool lineEnd = end == '\r' || end == '\n';
        const int expected = lineEnd ? length - at - 1 : 20 + length;
        EXPECT_EQ(gPlotColumn, expected >= 80 ? 0 : expected)
            << "length " << length << ", byte " << int(end) << " at " << at;
      }
    }
  }
}

TEST_F(PhotoplotTest, PolarityIsWrittenOnceAndOnlyWithRS274X) {
  NewDesign();
  gRS274XOutput = true;
  EXPECT_EQ(Capture([] {
              SetGerberPolarity(kPolarityDark);
              SetGerberPolarity(kPolarityDark);
              SetGerberPolarity(kPolarityClear);
              SetGerberPolarity(kPolarityDark);
            }),
            "%LPD*%%LPC*%%LPD*%");
  gRS274XOutput = false;
  gGerberPolarity = 0;
  EXPECT_EQ(Capture([] { SetGerberPolarity(kPolarityDark); }), "");
  EXPECT_EQ(gGerberPolarity, 0);
}

TEST_F(PhotoplotTest, NothingReachesTheFileWhileWritingIsOffOrAfterAFailure) {
  NewDesign();
  std::string text = Capture([] {
    gGerberWritingOn = false;
    WriteGerberFlash(Pt(0, 100));
    gGerberWritingOn = true;
    WriteGerberFlash(Pt(0, 200));
    gPlotOutputFailed = true;
    SetPlotLine("M02*");
    EXPECT_FALSE(FlushGerberLine());
  });
  EXPECT_EQ(text, "X00200D03*\r\n");
}

TEST(GerberFileNames, NamesFromDocumentsStayInsideTheFolder) {
  const struct {
    const char* name;
    const char* clean;
  } rows[] = {
      {"GrbT3_CPU", "GrbT3_CPU"},
      {"GrbT3.2.CPU", "GrbT3.2.CPU"},
      {"../../etc/passwd", "____etc_passwd"},
      {"a/b\\c", "a_b_c"},
      {"..", "_"},
      {"...", "_."},
      {"", "_"},
      {"tab\there\x7f", "tab_here_"},
      {"AprtLOG_x\r\ny", "AprtLOG_x__y"},
  };
  for (const auto& r : rows) EXPECT_EQ(CleanPlotFileName(r.name), r.clean) << r.name;
}

// A Gerber file "first.gbr" being written, with the free bytes left.
class GerberNewDisc : public PhotoplotTest {
 protected:
  void Start(int64_t freeBytes) {
    FSMakeFSSpecFromPath(scratch_.File("first.gbr"), &first_);
    ASSERT_EQ(BeginPlotOutput(&file_, &first_), noErr);
    gPlotFile = &file_;
    gPlotSpec = first_;
    gGerberWritingOn = true;
    gPlotFreeBytes = freeBytes;
  }
  FSSpec first_{};
  PlotOutputFile file_;
};

// The volume runs out: the rest of the output goes to a file on a new disc.
TEST_F(GerberNewDisc, AFullVolumeContinuesOnANewDisc) {
  NewDesign();
  StringToPStr("CPU", gPlotDesignName);
  gPlotToolNumber = 3;
  gPlotDiscNumber = 1;
  testing_platform::FixedFreeBytes room(100000);
  files_.SaveFile(scratch_.File("second.gbr")).ExpectPrompt("Insert New Disc & Cont.").ExpectName("GrbT3.2.CPU");
  Start(1024 + 10);  // room for one more line
  OSErr raised = ArmFailureFrame([] {
    PutGerberText("X00100Y00100D03*\r\n");  // fits
    PutGerberText("X00200Y00200D03*\r\n");  // the volume is now below 1024 bytes
  });
  EXPECT_EQ(raised, noErr);
  EXPECT_EQ(gPlotDiscNumber, 2);
  EXPECT_FALSE(gPlotOutputFailed);
  EXPECT_EQ(FinishPlotOutput(&file_, true), noErr);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("first.gbr")), "X00100Y00100D03*\r\n");
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("second.gbr")), "X00200Y00200D03*\r\n");
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

TEST_F(GerberNewDisc, ANewDiscWithoutRoomIsRefusedAndCancellingEndsTheOutput) {
  NewDesign();
  testing_platform::FixedFreeBytes room(4000);  // below 5120 on every volume
  files_.SaveFile(scratch_.File("small.gbr")).ExpectPrompt("Insert New Disc & Cont.");
  files_.CancelFileDialog();
  Start(1000);
  OSErr raised = ArmFailureFrame([] { PutGerberText("X00100Y00100D03*\r\n"); });
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(gPlotOutputFailed);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text,
            "There is less than 5K of free storage on the selected drive.Select a drive with "
            "more storage.");
  FinishPlotOutput(&file_, false);
  EXPECT_FALSE(FSpExists(&first_));
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

}  // namespace
