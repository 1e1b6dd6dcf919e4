// The RS-274X header, the aperture macros of the named styles, the aperture
// listing and the aperture log. Expected texts follow the format: "%FS" with
// trailing zeros left out and 2.3 inch coordinates, "%AD" definitions with
// sizes in inches, macros "%AM" before their first use.
#include <gtest/gtest.h>

#include <regex>

#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::BoardWindow;
using photoplot_test::InkBounds;
using photoplot_test::IsInk;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

TEST_F(PhotoplotTest, AHeaderOfTheDefaultApertureOnly) {
  NewDesign();
  EXPECT_EQ(Capture([] { WriteRS274XHeader(); }),
            "%FSTAX23Y23*%\r\n%ICAS*%\r\n%MOIN*%\r\n%ADD10C,00.010*%\r\n\n\r\n\r\n");
}

TEST_F(PhotoplotTest, TheHeaderDefinesEveryApertureInWheelOrder) {
  NewDesign();
  gDesignDefaults->photoSequentialDCodes = 0;
  gDesignDefaults->photoTopDCode = 33;
  SetAperture(11, 60, 60, kStyleRound, kFlashCode);
  SetAperture(12, 20, 50, kStyleOvalH, kFlashCode);
  SetAperture(13, 20, 50, kStyleOvalV, kFlashCode);
  SetAperture(20, 40, 40, kStyleSquare, kFlashCode);
  SetAperture(30, 20, 50, kStyleRectH, kFlashCode);
  SetAperture(31, 20, 50, kStyleRectV, kFlashCode);
  SetAperture(33, 12, 12, kStyleRound, kDrawCode);
  SetAperture(34, 99, 99, kStyleRound, kDrawCode);  // above the top position
  EXPECT_EQ(Capture([] { WriteRS274XHeader(); }),
            "%FSTAX23Y23*%\r\n%ICAS*%\r\n%MOIN*%\r\n"
            "%ADD10C,00.010*%\r\n"
            "%ADD11C,00.060*%\r\n"
            "%ADD12O,00.050X00.020*%\r\n"
            "%ADD13O,00.020X00.050*%\r\n"
            "%ADD70R,00.050X00.020*%\r\n"
            "%ADD71R,00.020X00.050*%\r\n"
            "%ADD20R,00.040X00.040*%\r\n"
            "%ADD73C,00.012*%\r\n"
            "\n\r\n\r\n");
}

TEST_F(PhotoplotTest, NamedStylesAreDefinedByMacrosOnceBeforeTheirFirstUse) {
  NewDesign();
  SetAperture(11, 60, 60, kStyleThermalRound, kFlashCode);
  SetAperture(12, 80, 80, kStyleThermalRound, kFlashCode);
  SetAperture(13, 60, 60, kStyleTarget, kFlashCode);
  SetAperture(14, 7, 7, 77, kFlashCode);  // a style no table names: a round of its first size
  std::string header = Capture([] { WriteRS274XHeader(); });
  size_t macro = header.find("%AMThrmlRound*");
  ASSERT_NE(macro, std::string::npos) << header;
  EXPECT_EQ(header.find("%AMThrmlRound*", macro + 1), std::string::npos);
  EXPECT_LT(macro, header.find("%ADD11ThrmlRound,00.060X00.060*%"));
  EXPECT_NE(header.find("%ADD12ThrmlRound,00.080X00.080*%"), std::string::npos);
  EXPECT_LT(header.find("%AMTarget*"), header.find("%ADD13Target,00.060X00.060*%"));
  EXPECT_NE(header.find("%ADD14C,00.007*%"), std::string::npos);
}

// Every named style flashed once: gerbv reads the file without a word and
// each flash has the extent its sizes give (rings open in the middle, pads
// with spokes a fifth of the size wider on each side).
TEST_F(PhotoplotTest, GerbvDrawsEveryNamedAperture) {
  NewDesign();
  struct Shape {
    int16_t style, first, second;
    int width, height;  // the flash's ink, in mils
    bool hollow;        // the middle is clear
  };
  const Shape shapes[] = {
      {kStyleTarget, 60, 60, 90, 90, false},        {kStyleThermalRound, 60, 60, 84, 84, false},
      {kStyleThermalOval, 60, 100, 84, 124, false}, {kStyleThermalOval, 100, 60, 124, 84, false},
      {kStyleThermalSquare, 60, 60, 84, 84, false}, {kStyleThermalRect, 60, 100, 84, 124, false},
      {kStyleThermalRect, 100, 60, 124, 84, false}, {kStyleRingRound, 60, 60, 60, 60, true},
      {kStyleRingOval, 60, 100, 60, 100, true},     {kStyleRingOval, 100, 60, 100, 60, true},
      {kStyleRingSquare, 60, 60, 60, 60, true},     {kStyleRingRect, 60, 100, 60, 100, true},
      {kStyleRingRect, 100, 60, 100, 60, true},     {kStyleAnnularRound, 60, 60, 60, 60, true},
      {kStyleAnnularRect, 100, 60, 100, 60, true},  {kStyleDrillTarget, 60, 60, 60, 60, false},
  };
  const int count = int(std::size(shapes));
  for (int i = 0; i < count; ++i)
    SetAperture(int16_t(11 + i), shapes[i].first, shapes[i].second, shapes[i].style, kFlashCode);
  auto centre = [](int i) { return Pt(200 + 250 * (i / 6), 200 + 250 * (i % 6)); };
  std::string text = Capture([&] {
    WriteRS274XHeader();
    for (int i = 0; i < count; ++i) {
      PutGerberText("D" + std::to_string(11 + i) + "*\r\n");
      ResetGerberModalXY();
      WriteGerberFlash(centre(i));
    }
    PutGerberText("M02*\r\n");
  });
  std::string path = scratch_.File("named.gbr");
  testing_platform::WriteWholeFile(path, text);
  photoplot_test::GerbvPicture picture = Gerbv(path, BoardWindow{0, 0, 1600, 800});
  EXPECT_EQ(picture.exitCode, 0);
  EXPECT_EQ(picture.errors, "");
  ASSERT_FALSE(picture.image.isNull());
  for (int i = 0; i < count; ++i) {
    Point c = centre(i);
    QImage cell = picture.image.copy(c.h - 100, c.v - 100, 200, 200);
    Rect ink = InkBounds(cell);
    EXPECT_NEAR(ink.right - ink.left, shapes[i].width, 2) << "style " << shapes[i].style;
    EXPECT_NEAR(ink.bottom - ink.top, shapes[i].height, 2) << "style " << shapes[i].style;
    EXPECT_NEAR((ink.right + ink.left) / 2, 100, 2) << "style " << shapes[i].style;
    EXPECT_NEAR((ink.bottom + ink.top) / 2, 100, 2) << "style " << shapes[i].style;
    EXPECT_EQ(IsInk(cell, 100, 100), !shapes[i].hollow) << "style " << shapes[i].style;
  }
}

TEST_F(PhotoplotTest, TheListingNamesEveryAperture) {
  NewDesign();
  StringToPStr("CPU.QBD", gPlotDesignName);
  gPlotToolNumber = 3;
  SetAperture(11, 20, 50, kStyleOvalH, kFlashCode);
  SetAperture(12, 20, 50, kStyleRectV, kFlashCode);
  SetAperture(13, 60, 60, kStyleRingRound, kFlashCode);
  std::string text = Capture([] { WriteApertureListing(); });
  std::regex stamp("Created: \\d{4}-\\d\\d-\\d\\d @ \\d\\d:\\d\\d ");
  EXPECT_TRUE(std::regex_search(text, stamp)) << text;
  text = std::regex_replace(text, stamp, "Created: T ");
  EXPECT_EQ(text,
            "<<<<<<<< APERTURE TABLE For CPU.QBD : Tool# 3   >>>>>>>>>>>>>>>>\r\n\r\n"
            "<<<<<<<< Created: T >>>>>>>>>>>>>>>>\r\n\r\n"
            "<<<<<<<< Unlisted Apertures have OV and OH dimensions, and are not used "
            ">>>>>>>>>>>>\r\n"
            "<<<<<<<< APERTURES 1000 = 1.0 inches >>>>>>>>>>>>>>>>\r\n\r\n"
            "D10\t10H\t10V\tRound\t-Draw-\r\n"
            "D11\t50H\t20V\tOval\t*Flash*\r\n"
            "D12\t20H\t50V\tRCT\t*Flash*\r\n"
            "D13\t60H\t60V\tNeg Thrml Rnd\t*Flash*\r\n"
            "\r\n<<<<  END APERTURE LISTING FOR THIS TOOL >>>>>\r\n\r\n");
}

TEST_F(PhotoplotTest, TheLogCollectsAListingPerToolAndTheFileGetsOneHeader) {
  NewDesign();
  StringToPStr("CPU.QBD", gPlotDesignName);
  gDesignDefaults->photoRS274XHeader = 1;
  std::string gerber = Capture([] {
    for (int16_t tool : {2, 5}) {
      gPlotToolNumber = tool;
      gLogPending = true;
      for (int layer = 0; layer < 3; ++layer) WriteApertureLog();  // three layer calls
      gDesignDefaults->photoRS274XHeader = 1;                      // the job restores it for the next file
    }
  });
  // Two files would have one header each; here both went into one.
  EXPECT_EQ(gerber, std::string("%FSTAX23Y23*%\r\n%ICAS*%\r\n%MOIN*%\r\n%ADD10C,00.010*%\r\n\n\r\n\r\n") +
                        "%FSTAX23Y23*%\r\n%ICAS*%\r\n%MOIN*%\r\n%ADD10C,00.010*%\r\n\n\r\n\r\n");
  std::string log = testing_platform::ReadWholeFile(scratch_.File("AprtLOG_CPU"));
  EXPECT_NE(log.find("Tool# 2 "), std::string::npos);
  EXPECT_NE(log.find("Tool# 5 "), std::string::npos);
  EXPECT_EQ(log.find("Tool# 2 ", log.find("Tool# 2 ") + 1), std::string::npos);
  // A second run appends.
  Capture([] {
    gLogPending = true;
    gDesignDefaults->photoRS274XHeader = 0;
    WriteApertureLog();
  });
  std::string again = testing_platform::ReadWholeFile(scratch_.File("AprtLOG_CPU"));
  EXPECT_EQ(again.substr(0, log.size()), log);
  EXPECT_GT(again.size(), log.size());
}

// A job holds its log: the listings of all its tools go into one file, which
// takes its name once, at the job's end, after the old contents.
TEST_F(PhotoplotTest, AJobWritesItsLogOnceWithTheListingsOfAllItsTools) {
  NewDesign();
  StringToPStr("CPU.QBD", gPlotDesignName);
  gDesignDefaults->photoRS274XHeader = 0;
  testing_platform::WriteWholeFile(scratch_.File("AprtLOG_CPU"), "OLD\r\n");
  HoldApertureLog();
  Capture([&] {
    for (int16_t tool : {2, 5}) {
      gPlotToolNumber = tool;
      gLogPending = true;
      WriteApertureLog();
      EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("AprtLOG_CPU")), "OLD\r\n")
          << "not written before the job's end";
    }
  });
  FinishApertureLog();
  std::string log = testing_platform::ReadWholeFile(scratch_.File("AprtLOG_CPU"));
  EXPECT_EQ(log.substr(0, 5), "OLD\r\n");
  EXPECT_NE(log.find("Tool# 2 "), std::string::npos);
  EXPECT_GT(log.find("Tool# 5 "), log.find("Tool# 2 "));
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(PhotoplotTest, TheLogsNameIsCutAndCleaned) {
  StringToPStr("CPU.QBD", gPlotDesignName);
  EXPECT_EQ(ApertureLogName(), "AprtLOG_CPU");
  StringToPStr("../secret/x", gPlotDesignName);
  EXPECT_EQ(ApertureLogName(), "AprtLOG_");  // up to the first "."
  StringToPStr("a/b\\c", gPlotDesignName);
  EXPECT_EQ(ApertureLogName(), "AprtLOG_a_b_c");
  StringToPStr("ABCDEFGHIJKLMNOPQRSTUVWXYZ", gPlotDesignName);
  EXPECT_EQ(ApertureLogName(), "AprtLOG_ABCDEFGHIJKLMNOPQRSTUVW");
}

TEST_F(PhotoplotTest, ALogThatCannotBeWrittenIsReportedAndTheGerberFileGoesOn) {
  NewDesign();
  StringToPStr("CPU", gPlotDesignName);
  gDesignDefaults->photoRS274XHeader = 0;
  // A folder where the log should be: the log cannot be made.
  ASSERT_EQ(MakeFolder(scratch_.File("AprtLOG_CPU")), noErr);
  std::string gerber = Capture([] {
    gLogPending = true;
    WriteApertureLog();
    EXPECT_FALSE(gPlotOutputFailed);
    PutGerberText("M02*\r\n");
  });
  EXPECT_EQ(gerber, "M02*\r\n");
  EXPECT_EQ(presenter_.Messages().size(), 1u);
}

}  // namespace
