// What the road's engineering changes leave in the scratch folder, read
// back: an ECO file's parts with their connections, and what a saved ECO
// log of the schematic editor says it did.
#pragma once

#include <string>
#include <vector>

#include "kit/EcoContext.h"
#include "platform/core/Files.h"
#include "platform/testing/Testing.h"
#include "tests/schematic/support/DesignSheets.h"

// The parts of an ECO file with their connections ("R1 +5V:1 MID:2"), sorted.
inline std::vector<std::string> RoadEcoParts(const testing_platform::ScratchFolder& scratch, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  EcoContext state{};
  if (ReadEcoFile(&spec, &state, false) != noErr) return {std::string(name) + " unreadable"};
  std::vector<std::string> parts = design_test::EcoStateParts(state);
  DisposeEcoContext(&state);
  return parts;
}

// What a saved ECO log says after "Processing schematic...": the changes made
// and the verdict, its lines that are not empty, up to "Done.".
inline std::vector<std::string> RoadEcoVerdict(const testing_platform::ScratchFolder& scratch, const char* log) {
  const std::string text = testing_platform::ReadWholeFile(scratch.File(log));
  const std::string mark = "Processing schematic...\r\n";
  size_t at = text.find(mark);
  if (at == std::string::npos) return {text};
  std::vector<std::string> lines;
  for (at += mark.size(); at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line == "Done.") break;
    if (!line.empty()) lines.push_back(line);
    at = end + 2;
  }
  return lines;
}
