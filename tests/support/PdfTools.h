// The printed PDF files read by independent tools: qpdf checks the file's
// structure and counts its pages, pdftotext reads its words with their
// layout, and pdftoppm renders a page for pixel probes.
#pragma once

#include <QImage>
#include <cstdlib>
#include <string>

#include "tests/support/ToolRun.h"

namespace pdf_tools {

using tool_run::Have;
using tool_run::Run;
using tool_run::RunTool;

inline bool HaveAll() { return Have("qpdf") && Have("pdftotext") && Have("pdftoppm"); }
inline const char* kMissing =
    "qpdf, pdftotext or pdftoppm is missing: scripts/setup.sh installs qpdf and poppler-utils";

// qpdf --check: exit code 0 and its "No syntax or stream encoding errors".
inline bool Check(const std::string& pdf, std::string* report) {
  Run run = RunTool("qpdf", {"--check", QString::fromStdString(pdf)});
  *report = run.out + run.errors;
  return run.exitCode == 0 && run.out.find("No syntax or stream encoding errors") != std::string::npos;
}

inline int Pages(const std::string& pdf) {
  Run run = RunTool("qpdf", {"--show-npages", QString::fromStdString(pdf)});
  return run.exitCode == 0 ? std::stoi(run.out) : -1;
}

// The words of the pages first..last (1-based), laid out as on the page.
inline std::string Text(const std::string& pdf, int first = 1, int last = 0) {
  QStringList args{"-layout", "-f", QString::number(first)};
  if (last > 0) args << "-l" << QString::number(last);
  args << QString::fromStdString(pdf) << "-";
  return RunTool("pdftotext", args).out;
}

// Page `page` rendered at dpi into prefix.png; the image (null on failure).
inline QImage Render(const std::string& pdf, int page, int dpi, const std::string& prefix) {
  Run run =
      RunTool("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                           "-singlefile", QString::fromStdString(pdf), QString::fromStdString(prefix)});
  if (run.exitCode != 0) return QImage();
  QImage image(QString::fromStdString(prefix + ".png"));
  // A person looks at the pages: QUORL_PRINT_PICTURES names a folder to keep them in.
  if (const char* keep = std::getenv("QUORL_PRINT_PICTURES"))
    image.save(QString::fromStdString(std::string(keep) + "/" + prefix.substr(prefix.find_last_of('/') + 1) + ".png"));
  return image;
}

}  // namespace pdf_tools
