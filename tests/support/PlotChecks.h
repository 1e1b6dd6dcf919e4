// Checks of plot files: the commands of a pen plot line by line, how often a
// text occurs in a file, and hp2xx as the independent reader of HP-GL files
// (its picture of a file, and what it says).
//
//   std::vector<std::string> lines = plot_checks::PlotLines(text);
//   plot_checks::Hp2xxPicture p = plot_checks::RenderWithHp2xx(file, png, 300, 0, 0, 4000, 3000);
#pragma once

#include <QImage>
#include <QStringList>
#include <string>
#include <vector>

#include "tests/support/ToolRun.h"

namespace plot_checks {

// The commands of a plot split at their line breaks (LF CR).
inline std::vector<std::string> PlotLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\n\r", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

// How often a text occurs in another (overlapping occurrences counted).
inline size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What hp2xx made of an HP-GL file: its exit code, what it said, its picture.
struct Hp2xxPicture {
  int exitCode = -1;
  std::string errors;
  QImage image;
};

// hp2xx draws the file as a PNG with the options given ("-m png" and the
// like; the output file is added).
inline Hp2xxPicture RunHp2xx(QStringList options, const std::string& file, const std::string& png) {
  options << "-f" << QString::fromStdString(png) << QString::fromStdString(file);
  tool_run::Run run = tool_run::RunTool("hp2xx", options);
  Hp2xxPicture result;
  result.exitCode = run.exitCode;
  result.errors = run.errors;
  result.image.load(QString::fromStdString(png));
  return result;
}

// hp2xx draws the file as a PNG at its true size (one HP-GL user unit of
// our plots is a mil on paper), the plot range given in plotter units
// (0.025 mm) from x0, y0 to x1, y1.
inline Hp2xxPicture RenderWithHp2xx(const std::string& file, const std::string& png, int dpi, double x0, double y0,
                                    double x1, double y1) {
  return RunHp2xx({"-q", "-m", "png", "-t", "-d", QString::number(dpi), "-p", "1", "-x", QString::number(x0), "-X",
                   QString::number(x1), "-y", QString::number(y0), "-Y", QString::number(y1)},
                  file, png);
}

}  // namespace plot_checks
