// The router file through the real board editor's File menu: the router board
// (tests/board/support/RouterBoardFixture.h) with three routing layers saved
// as a design file, opened, and exported in both dialects.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/Testing.h"
#include "tests/board/support/RouterBoardFixture.h"
#include "tests/board/support/ScriptedRun.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;

// Export > "Trailblazer Doc..." writes the golden file; "Tracker Doc..." finds
// three routing layers, says so, and writes the header alone. The export
// sorted the design, so quitting asks whether to save it.
TEST(RouterScript, BothDialectsAreExportedThroughTheFileMenu) {
  ScratchFolder scratch;
  scripted_run::SaveBuiltDesign(scratch.File("board.QBD"), "board.QBD",
                                [](DesignRecord* g) { router_fixture::BuildBoard(g, true); });
  auto [code, errors] = scripted_run::RunBoardEditorScript(scratch,
                                                           "expect-window 264 1\n"
                                                           "file \"board.TBS\"\n"
                                                           "choose 2239\n"
                                                           "expect-file \"board.TBS\"\n"
                                                           "file \"header.TBS\"\n"
                                                           "choose 2240\n"
                                                           "expect-file \"header.TBS\"\n"
                                                           "dialog 260\n"
                                                           "  hit 2\n"
                                                           "end\n"
                                                           "quit\n",
                                                           {"board.QBD"}, "router");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(ReadWholeFile(scratch.File("board.TBS")),
            ReadWholeFile(testing_platform::FixturePath("router/trailblazer.TBS")));
  EXPECT_EQ(ReadWholeFile(scratch.File("header.TBS")),
            "*TRACKER\r\n*VERSION 5.1\r\n*GRID 1500\r\n*VGRID 0\r\n*USER 60\r\n*DISPLAY 60\r\n");
}

}  // namespace
