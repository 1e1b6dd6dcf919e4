// What gerbv makes of a Gerber or Excellon file, as its own RS-274X export
// says it (gerbv -x rs274x, which writes inches in the 3.6 format): every
// aperture with its first size, every flash with its place and aperture, and
// how many strokes it draws. Films and drill files read this way can be
// compared with each other by an independent reader.
//
//   gerbv_export::Image drill = gerbv_export::Read(scratch.File("board.DRL"), &errors);
//   for (const gerbv_export::Flash& hole : drill.flashes) ...
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ToolRun.h"

namespace gerbv_export {

struct Flash {
  double x = 0, y = 0;  // inches
  int aperture = 0;
  double size = 0;  // the aperture's first size, inches
};

struct Image {
  std::map<int, double> apertures;  // code -> first size in inches
  std::vector<Flash> flashes;
  int draws = 0;  // strokes drawn (D01)
};

// Parses the text gerbv's export wrote.
inline Image Parse(const std::string& text) {
  constexpr double kScale = 1e-6;
  Image image;
  std::istringstream in(text);
  std::string line;
  int current = 0;
  while (std::getline(in, line)) {
    int code = 0;
    char shape = 0;
    double size = 0;
    long x = 0, y = 0;
    int d = 0;
    if (std::sscanf(line.c_str(), "%%ADD%d%c,%lf", &code, &shape, &size) == 3) {
      image.apertures[code] = size;
    } else if (std::sscanf(line.c_str(), "G54D%d", &code) == 1) {
      current = code;
    } else if (std::sscanf(line.c_str(), "G01X%ldY%ldD%d", &x, &y, &d) == 3 ||
               std::sscanf(line.c_str(), "X%ldY%ldD%d", &x, &y, &d) == 3) {
      if (d == 3) image.flashes.push_back({double(x) * kScale, double(y) * kScale, current, image.apertures[current]});
      if (d == 1) ++image.draws;
    }
  }
  return image;
}

// Runs gerbv on the file and parses its export (written beside the file);
// gerbv's complaints, if any, go to *errors.
inline Image Read(const std::string& path, std::string* errors) {
  const std::string exported = path + ".gerbv.gbr";
  tool_run::Run run = tool_run::RunTool(
      "gerbv", {"-x", "rs274x", "-o", QString::fromStdString(exported), QString::fromStdString(path)});
  if (errors) *errors = run.exitCode == 0 ? run.errors : run.errors + " (gerbv failed)";
  std::string text;
  if (FILE* f = std::fopen(exported.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return Parse(text);
}

}  // namespace gerbv_export
