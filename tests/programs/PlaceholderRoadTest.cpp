// A part whose footprint no library holds, walked to the fabricator's files
// with the real programs: the board editor takes a parts list naming an
// unknown "LED5MM" (it gets the 14-pin placeholder) beside a TO transistor
// and a resistor, makes a drill template and writes the Excellon program for
// both target systems; the photoplotter says the board still holds a
// placeholder and writes the copper films. Read by gerbv, every pad flashed on
// both outer films has a hole in the drill file, no stroke joins the
// placeholder's pads on copper, and every line of the drill files ends in one
// CR LF whichever system was chosen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/testing/Testing.h"
#include "tests/support/GerbvExport.h"
#include "tests/support/ScriptedRun.h"
#include "tests/support/ToolRun.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;

// Both lists, the drill template (Edit > Make Special Tooling..., "Drill
// Template" from the common pads to the drill tooling layer) and the
// absolute Excellon program twice (File > Export > Drill && OTHER...): for
// WinOS, then for MacOS.
constexpr const char* kPlaceholderBoard =
    "expect-title 264 \"Untitled 1\"\n"
    "dialog 605\n  hit 8\n  hit 2\nend\n"
    "file \"PH.PRT\"\n"
    "dialog 303\n"
    "  expect-text 3 \"1 part of the list got a placeholder footprint, which stands in until a "
    "footprint replaces it.\"\n"
    "  hit 2\n"
    "end\n"
    "dialog 303\n  hit 2\nend\n"
    "choose 2255\n"
    "file \"PH.NET\"\n"
    "dialog 606\n  hit 1\nend\n"
    "choose 2256\n"
    "dialog 303\n  expect-text 3 \"Add ALL FeedThroughs to this tool.\"\n  hit 1\nend\n"
    "dialog 303\n  hit 1\nend\n"
    "dialog 600\n  hit 3\n  paste 8 \"2\"\n  paste 9 \"26\"\n  hit 2\n  hit 1\nend\n"
    "expect-item-text 2312 \"Make Special Tooling...\"\n"
    "choose 2312\n"
    "file \"PH_win.DRL\"\n"
    "dialog 517\n  hit 1\nend\n"
    "dialog 303\n"
    "  expect-text 3 \"Please Indicate the Target OS for the extracted report file.\"\n"
    "  hit 1\n"
    "end\n"
    "dialog 303\n  hit 1\nend\n"
    "file \"PH_mac.DRL\"\n"
    "dialog 517\n  hit 1\nend\n"
    "dialog 303\n  hit 2\nend\n"
    "dialog 303\n  hit 1\nend\n"
    "dialog 509\n  hit 6\n  hit 2\n  hit 2\n  hit 1\nend\n"
    "choose 2237\n"
    "file \"PH.QBD\"\n"
    "command 2205\n"
    "quit\n";

// The top and the bottom copper (rows 2 and 5 of a new design's tools).
constexpr const char* kPlaceholderFilms =
    "file \"PH.QBD\"\n"
    "dialog 429\n  hit 1\nend\n"
    "choose 5209\n"
    "dialog 303\n  hit 1\nend\n"
    "dialog 405\n  hit 1\nend\n"
    "dialog 506\n  hit 4\n  pick 7 2\n  pick 7 5\n  hit 1\nend\n"
    "dialog 303\n  hit 1\nend\n"
    "file \"GrbT3_PH.gbr\"\n"
    "choose 5201\n"
    "expect-message \"This board still holds 1 placeholder footprint (D1): stand-in pads for a "
    "footprint that was not found. Replace it (Edit > Replace Footprint in the board editor) "
    "before the films go out.\"\n"
    "quit\n";

bool SamePlace(const gerbv_export::Flash& a, const gerbv_export::Flash& b) {
  return std::fabs(a.x - b.x) < 0.0005 && std::fabs(a.y - b.y) < 0.0005;
}

bool Holds(const gerbv_export::Image& image, const gerbv_export::Flash& at) {
  for (const gerbv_export::Flash& f : image.flashes)
    if (SamePlace(f, at)) return true;
  return false;
}

TEST(PlaceholderRoad, EveryPadOnBothFilmsIsDrilledAndNoCopperJoinsThePlaceholdersPads) {
  ScratchFolder scratch;
  testing_platform::WriteWholeFile(scratch.File("PH.PRT"),
                                   "PART LIST\tPH\t1\t1\r\n"
                                   "LED\tD1\t\t\tLED5MM\r\n"
                                   "NPN\tQ1\t\t\tTOS\t3\t100\r\n"
                                   "RES\tR1\t\t\tPADPR\t60\t30\t400\r\n");
  testing_platform::WriteWholeFile(scratch.File("PH.NET"),
                                   "NET LIST\tPH\t1\t1\r\n"
                                   "N1\tQ1\t1\r\n\tR1\t1\r\n"
                                   "N2\tQ1\t2\r\n\tR1\t2\r\n"
                                   "/END.\r\n");
  auto [boardCode, boardErrors] =
      scripted_run::RunProgramScript(QUORL_BOARDEDITOR, scratch, kPlaceholderBoard, {}, "ph");
  ASSERT_EQ(boardCode, 0) << boardErrors;
  auto [filmCode, filmErrors] =
      scripted_run::RunProgramScript(QUORL_PHOTOPLOTTER, scratch, kPlaceholderFilms, {}, "ph");
  ASSERT_EQ(filmCode, 0) << filmErrors;

  // The drill files of both systems: the same bytes, one CR LF a line.
  const std::string windows = ReadWholeFile(scratch.File("PH_win.DRL"));
  EXPECT_EQ(windows, ReadWholeFile(scratch.File("PH_mac.DRL")));
  ASSERT_FALSE(windows.empty());
  EXPECT_EQ(windows.find("\n\n"), std::string::npos) << "an empty line after a line";
  for (size_t at = windows.find('\n'); at != std::string::npos; at = windows.find('\n', at + 1))
    ASSERT_TRUE(at > 0 && windows[at - 1] == '\r') << "a line end without CR at " << at;
  EXPECT_EQ(windows.substr(windows.size() - 5), "M30\r\n");

  ASSERT_TRUE(tool_run::Have("gerbv")) << "scripts/setup.sh installs it";
  std::string complaints;
  const gerbv_export::Image top = gerbv_export::Read(scratch.File("GrbT3_PH.gbr"), &complaints);
  EXPECT_EQ(complaints, "") << "top copper";
  const gerbv_export::Image bottom = gerbv_export::Read(scratch.File("GrbT6_PH.gbr"), &complaints);
  EXPECT_EQ(complaints, "") << "bottom copper";
  const gerbv_export::Image drill = gerbv_export::Read(scratch.File("PH_win.DRL"), &complaints);
  EXPECT_EQ(complaints, "") << "drill file";
  // D1's 14 pads, Q1's 3 and R1's 2: on both sides, each drilled.
  int bothSides = 0;
  for (const gerbv_export::Flash& pad : top.flashes) {
    if (!Holds(bottom, pad)) continue;
    ++bothSides;
    EXPECT_TRUE(Holds(drill, pad)) << "a pad on both films without a hole at " << pad.x << ", " << pad.y;
  }
  EXPECT_EQ(bothSides, 19);
  EXPECT_EQ(drill.flashes.size(), 19u);
  // Nothing but pads on copper: the placeholder's box went to the legend.
  EXPECT_EQ(top.draws, 0);
  EXPECT_EQ(bottom.draws, 0);
}

}  // namespace
