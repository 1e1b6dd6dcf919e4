// ASCII library files written by hand from the format, for the tests, the
// fuzz corpus and the benchmarks: an item "NAND""2" with a style, every element
// kind with its defaults left out, a NODE with attributes, pin number and
// label, texts and a model in words, as each target version writes it.
#pragma once

#include <string>
#include <vector>

#include "symbolutility/ascii/AsciiLibraryWriter.h"

namespace ascii_library_fixture {

inline const std::string kStars(52, '*');

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// One item with a style, the element kinds with their defaults left out, a
// NODE with attributes, pin number and label, a text and a model in words.
inline std::vector<std::string> NandItem(int32_t version) {
  std::vector<std::string> lines = {kStars, "", "*ITEM \"NAND\"\"2\" CLASS=7 ACTION=1 TRANSPARENT",
                                    "       STYLE (1) \"Arial\" SIZE=7 FACE=BOLD,ITALIC",
                                    // The library keeps the standard style for the SPICE text.
                                    "       STYLE (2) \"Arial\" SIZE=10", "       RECT [0,0,36,36] WIDTH=2",
                                    "       NODE [0,9] [-9,9] DOT=3 FILLED"};
  if (version == kAsciiVersion36) lines.push_back("            ATTRIBUTES=\"PT=IN\"");
  lines.insert(lines.end(),
               {"            PINNUMBER [-8,7] \"1\"", "            NODELABEL [2,12] \"A\"",
                version >= kAsciiVersion34 ? "       LINE [40,0] [40,36] DASHED" : "       LINE [40,0] [40,36]",
                "       ARROW [0,40] [20,40] WIDTH=2", "       RNDRECT [50,0,70,20] XDIAM=10",
                "       ARC [0,50,20,70] START=45", "       POLY [0,0] [10,10] [20,0] FILLED WIDTH=3",
                "       ATTRIBUTE [0,-20] INVISIBLE ROTATION=90 \"PN=7400\"", "       TEXT [0,-2] \"U?\"",
                "       SPICE \"X1\"", "       LOGIC STATIC=8", "          $4142,$4300;", "          $0201", ""});
  return lines;
}

inline std::string LibraryText(int32_t version, int32_t items) {
  std::vector<std::string> lines = {"*QUORL_VODEVAVORE", "*LIBRARY", "",
                                    "*VERSION        " + AsciiVersionText(version)};
  if (version == kAsciiVersion36) lines.push_back("*PLATFORM       WINDOWS");
  lines.insert(lines.end(), {"*UNITS          72", ""});
  for (int32_t i = 0; i < items; ++i) {
    std::vector<std::string> item = NandItem(version);
    lines.insert(lines.end(), item.begin(), item.end());
  }
  lines.insert(lines.end(), {kStars, "", "*END"});
  return Lines(lines);
}

}  // namespace ascii_library_fixture
