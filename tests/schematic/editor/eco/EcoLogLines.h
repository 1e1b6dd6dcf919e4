// The ECO log's lines as its window shows them, for the ECO tests.
#pragma once

#include <string>
#include <vector>

#include "schematic/editor/eco/EcoLog.h"
#include "schematic/editor/textwindows/TextLogView.h"

inline std::vector<std::string> EcoLogLines() {
  std::vector<std::string> lines;
  if (!gEcoLog.window) return lines;
  const int32_t n = GetTextLogState(gEcoLog.window).lineCount;
  for (int32_t i = 0; i < n; ++i) lines.push_back(TextLogLine(gEcoLog.window, i));
  return lines;
}
