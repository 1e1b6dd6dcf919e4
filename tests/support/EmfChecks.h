// emf2svg-conv, an independent reader of enhanced metafiles, converts a
// metafile the program wrote into SVG, whose shapes a test can then look at.
//
//   emf_checks::Svg svg = emf_checks::ConvertToSvg(folder.File("picture.emf"));
//   ASSERT_EQ(svg.exitCode, 0) << svg.errors;
#pragma once

#include <string>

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

}  // namespace emf_checks
