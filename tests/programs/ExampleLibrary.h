// The shipped example's symbol library (examples/AMPLIB.ASC) in a scratch
// folder, converted there by the symbol utility into AMPLIB.SLB, where a
// sheet of the example's symbols read from its ASCII form finds them.
#pragma once

#include <string>
#include <utility>

#include "platform/testing/Testing.h"
#include "tests/support/ScriptedRun.h"

// The symbol utility's exit status and what it wrote to standard error.
inline std::pair<int, std::string> ConvertExampleLibrary(const testing_platform::ScratchFolder& scratch) {
  testing_platform::WriteWholeFile(scratch.File("AMPLIB.ASC"),
                                   testing_platform::ReadWholeFile(QUORL_SOURCE_DIR "/examples/AMPLIB.ASC"));
  return scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch,
                                        "file \"AMPLIB.SLB\"\nidle\nexpect-file \"AMPLIB.SLB\"\nquit\n", {"AMPLIB.ASC"},
                                        "su");
}
