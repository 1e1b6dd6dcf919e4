// The photoplotter's real start-up fills every hook of the records it uses
// that is not optional: a hook only tests set would be a feature the person
// cannot reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/picture/CopyPicture.h"
#include "board/editing/scrap/Scrap.h"
#include "board/shell/app/AppStartup.h"
#include "photoplot/app/PhotoplotCommands.h"
#include "photoplot/apertures/PhotoplotHooks.h"
#include "platform/core/HookRecords.h"
#include "platform/testing/ScriptedFiles.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::PhotoplotTest;

// The records the photoplotter fills.
std::vector<HookRecordInfo> PhotoplotterHookRecords() {
  return {PhotoplotHookRecord(),
          // The board editing code's: the photoplotter draws design windows with it.
          BoardEditingHookRecord(), EditorScrapHookRecord(), FootprintPictureHookRecord(),
          // The design database's.
          DatabaseHookRecord()};
}

// What the photoplotter leaves empty because it is built without the part
// that brings it: the footprint editor and library code (the editor's share
// of the commands, its clipboard and picture), the routing code (backups) and
// the tooling of the outputs (the photoplotter has no tooling or layer-move
// commands).
const std::vector<std::string> kNotInPhotoplotter = {
    "gBoardEditingHooks.makeInitialBackup",    "gBoardEditingHooks.rotateBackups",
    "gBoardEditingHooks.makeDrillTemplate",    "gBoardEditingHooks.makeSolderMask",
    "gBoardEditingHooks.makePlaneMask",        "gBoardEditingHooks.makeOutlineTemplate",
    "gBoardEditingHooks.moveElementsToLayer",  "gBoardEditingHooks.undoEditorOperation",
    "gBoardEditingHooks.editorSnapGrid",       "gBoardEditingHooks.editorTextList",
    "gBoardEditingHooks.editorTextMenuWindow", "gBoardEditingHooks.editorDisplayTable",
    "gBoardEditingHooks.footprintEditCommand", "gBoardEditingHooks.editorSetLineWidth",
    "gBoardEditingHooks.editorCurrentLineWidth", "gBoardEditingHooks.selectAllInEditor",
    "gEditorScrapHooks.copy",                  "gEditorScrapHooks.cut",
    "gEditorScrapHooks.paste",                 "gFootprintPictureHooks.selection",
    "gFootprintPictureHooks.draw",
    // The design database's members whose work lives in the routing and
    // footprint libraries: its File menu has no CAD exports, no
    // first-generation import and no connection tools. A footprint library
    // handed to it opens nothing, as before.
    "gDatabaseHooks.connectivity.routeConnection", "gDatabaseHooks.documents.openFootprintLibrary",
    "gDatabaseHooks.sortDevicesByReference", "gDatabaseHooks.checkDuplicateNetNames",
    "gDatabaseHooks.firstGenCreate",
};

class PhotoplotterStartup : public PhotoplotTest {};

TEST_F(PhotoplotterStartup, LeavesNoHookEmptyThatIsNotOptional) {
  testing_platform::ScriptedFiles files(&presenter_);
  files.CancelFileDialog();  // the design-open dialog of a start without designs
  gBoardEditingHooks = BoardEditingHooks{};
  gEditorScrapHooks = EditorScrapHooks{};
  gFootprintPictureHooks = FootprintPictureHooks{};
  gDatabaseHooks = DatabaseHooks{};
  AppEarlyInit(kPhotoplotterName);
  ASSERT_TRUE(PhotoplotStartCallback());
  EXPECT_EQ(EmptyHooks(PhotoplotterHookRecords()), kNotInPhotoplotter);
  EXPECT_TRUE(files.Clean()) << files.Report();
}

}  // namespace
