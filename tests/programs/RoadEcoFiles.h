// What the roads of the shipped example through the programs share: the
// example's files converted in a scratch folder, clean runs of a program,
// the steps that package a project of two sheets, a road walked once and
// copied for each row; and what their engineering changes leave in the
// folder, read back: an ECO file's parts with their connections, and what a
// saved ECO log of the schematic editor says it did.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/EcoContext.h"
#include "platform/core/Files.h"
#include "platform/testing/Testing.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/support/ScriptedRun.h"

// Runs the program on the script in the folder; true when the run ended
// clean (a failure is told as the test's).
inline bool RunCleanIn(const testing_platform::ScratchFolder& scratch, const char* program, const std::string& script,
                       const QStringList& arguments = {}, const char* tag = "road") {
  auto [code, errors] = scripted_run::RunProgramScript(program, scratch, script, arguments, tag);
  EXPECT_EQ(code, 0) << program << ":\n" << errors;
  EXPECT_EQ(errors, "") << program;
  return code == 0;
}

// The example's sheet (AMP.ASC), packaging file and library copied into the
// folder, the packaging file saved by the packager as AMP.QPK and the
// library converted by the symbol utility into AMPLIB.SLB.
inline bool ConvertExampleFiles(const testing_platform::ScratchFolder& scratch) {
  for (const char* name : {"AMP.ASC", "AMP.TXT", "AMPLIB.ASC"})
    testing_platform::WriteWholeFile(
        scratch.File(name), testing_platform::ReadWholeFile(std::string(QUORL_SOURCE_DIR "/examples/") + name));
  return RunCleanIn(scratch, QUORL_PACKAGER, "file \"AMP.TXT\" filter 2\nfile \"AMP.QPK\"\nchoose 202\nquit\n") &&
         RunCleanIn(scratch, QUORL_SYMBOLUTILITY, "file \"AMPLIB.SLB\"\nidle\nquit\n", {"AMPLIB.ASC"});
}

// The schematic editor's steps that open an ASCII sheet (imported into an
// untitled sheet after the question) and save it under the name.
inline std::string ImportAsciiSheetSteps(const char* ascii, const char* saveAs) {
  return std::string("file \"") + ascii + "\" filter 2\ndialog 1043\n  hit 1\nend\nchoose 202\nidle\nfile \"" + saveAs +
         "\"\nchoose 205\n";
}

// The schematic editor's steps that make the project P.SPR of A.SCM and
// B.SCM, load its sheets and package them from the project window with the
// example's packaging file.
constexpr const char* kPackageTwoSheetProjectSteps =
    "file \"P.SPR\"\n"
    "choose 401\n"
    "file \"A.SCM\" \"B.SCM\"\n"
    "choose 408\n"
    "choose 404\n"
    "select 103\n"
    "file \"AMP.QPK\"\n"
    "choose 801\n"
    "choose 807\n"
    "idle\n";

// The schematic editor's steps that write the front document's parts list
// (the report format shipped beside the program chosen first), its net list
// and its ECO file under the names.
inline std::string ListsAndEcoSteps(const char* parts, const char* nets, const char* eco) {
  const std::string format =
      (std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path() / "Formats" / "Board.FRM").string();
  return "file \"" + format + "\"\ndialog 1036\n  hit 3\n  pick 4 1\n  hit 1\nend\nfile \"" + parts +
         "\"\nchoose 222\ndialog 1036\n  pick 4 0\n  hit 1\nend\nfile \"" + nets + "\"\nchoose 222\nfile \"" + eco +
         "\"\nchoose 221\n";
}

// The board editor's steps that make a new board of a project's lists
// (P.PRT and P.NET, the parts in the bottom third of the design area), save
// it as P.QBD and take the project's state from P.ECO into it.
constexpr const char* kBoardOfProjectListsSteps =
    "dialog 605\n  hit 8\n  hit 2\nend\n"
    "file \"P.PRT\"\n"
    "choose 2255\n"
    "file \"P.NET\"\n"
    "dialog 606\n  hit 1\nend\n"
    "choose 2256\n"
    "file \"P.QBD\"\n"
    "choose 2205\n"
    "file \"P.ECO\"\n"
    "dialog 166\n  hit 1\nend\n"
    "choose 2253\n";

// A road walked once in its own folder, each row working on a copy.
class WalkedRoad {
 public:
  bool Ready() const { return ready_; }
  // Every file of the road, the programs' home and settings among them, into the folder.
  void CopyInto(const testing_platform::ScratchFolder& into) const {
    std::filesystem::copy(scratch_.Path(), into.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

 protected:
  testing_platform::ScratchFolder scratch_;
  bool ready_ = false;
};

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

// What a saved ECO log says after the comparison, for a sheet or for each
// sheet of a project: the changes made and the verdict, its lines that are
// not empty and do not name the sheet being processed ("Processing
// schematic...", "Processing sheet 2"), up to "Done.".
inline std::vector<std::string> RoadEcoVerdict(const testing_platform::ScratchFolder& scratch, const char* log) {
  const std::string text = testing_platform::ReadWholeFile(scratch.File(log));
  const std::string mark = "Comparing design states...\r\n";
  size_t at = text.find(mark);
  if (at == std::string::npos) return {text};
  std::vector<std::string> lines;
  for (at += mark.size(); at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line == "Done.") break;
    if (!line.empty() && line.rfind("Processing ", 0) != 0) lines.push_back(line);
    at = end + 2;
  }
  return lines;
}
