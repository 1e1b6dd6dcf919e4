// emf2svg-conv, an independent reader of enhanced metafiles, converts a
// metafile the program wrote into SVG, whose shapes a test can then look at;
// and two metafiles the program drew of the same thing are set side by side.
//
//   emf_checks::Svg svg = emf_checks::ConvertToSvg(folder.File("picture.emf"));
//   ASSERT_EQ(svg.exitCode, 0) << svg.errors;
//   EXPECT_EQ(emf_checks::MetafileDifference(later, first), "");
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/draw/MetafilePlayer.h"
#include "platform/testing/Testing.h"
#include "tests/support/ToolRun.h"

namespace emf_checks {

struct Svg {
  int exitCode = -1;
  std::string errors;
  std::string text;  // the SVG written ("" when none)
};

// Converts the metafile into "<emf>.svg" beside it.
inline Svg ConvertToSvg(const std::string& emf) {
  const std::string svg = emf + ".svg";
  tool_run::Run run =
      tool_run::RunTool("emf2svg-conv", {"-i", QString::fromStdString(emf), "-o", QString::fromStdString(svg)});
  return Svg{run.exitCode, run.errors, testing_platform::ReadWholeFile(svg)};
}

// Where two metafiles part, "" when they draw the same: the same records in
// the same order, byte for byte, except that the points of a filled polygon
// set, its bounds and the bounds of the whole picture may lie `slack` units
// apart. Text is written as the outlines of its glyphs, and Qt's font engine
// shifts an outline by less than a unit of the font's design grid (a few
// thousandths of a pixel) after text drawn elsewhere in the process at a
// fraction of a pixel: the font file's FreeType face keeps that offset for
// the next outline it hands out. A few points then round a unit the other
// way; what a person sees is the same.
inline std::string MetafileDifference(const std::string& a, const std::string& b, int32_t slack = 1) {
  std::vector<MetafileRecord> as, bs;
  if (!ReadMetafileRecords(a, &as)) return "the first is not a metafile";
  if (!ReadMetafileRecords(b, &bs)) return "the second is not a metafile";
  if (as.size() != bs.size()) return std::to_string(as.size()) + " records against " + std::to_string(bs.size());
  for (size_t i = 0; i < as.size(); ++i) {
    const MetafileRecord& x = as[i];
    const MetafileRecord& y = bs[i];
    const std::string record = "record " + std::to_string(i) + " (type " + std::to_string(x.type) + ")";
    if (x.type != y.type || x.data.size() != y.data.size())
      return record + " of " + std::to_string(x.data.size()) + " bytes against type " + std::to_string(y.type) +
             " of " + std::to_string(y.data.size());
    // Bounds first (four words); a polygon set's points after its two
    // counts and one count per polygon.
    uint32_t polygons = 0;
    const bool points = x.type == kEmrPolyPolygon && MetafileWord(x, 16, &polygons);
    const bool bounds = points || x.type == kEmrHeader;
    for (size_t at = 0; at < x.data.size(); at += 4) {
      int32_t u = 0, v = 0;
      if (!MetafileInt(x, at, &u) || !MetafileInt(y, at, &v)) {
        if (x.data.compare(at, std::string::npos, y.data, at, std::string::npos) != 0)
          return record + " ends otherwise";
        break;
      }
      const size_t word = at / 4;
      const bool loose = (bounds && word < 4) || (points && word >= 6 + size_t(polygons));
      if (loose ? std::abs(int64_t(u) - v) > slack : u != v)
        return record + " word " + std::to_string(word) + ": " + std::to_string(u) + " against " + std::to_string(v);
    }
  }
  return "";
}

}  // namespace emf_checks
