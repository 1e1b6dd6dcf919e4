// The photoplotter's real start-up fills every hook of the records it uses
// that is not optional: a hook only tests set would be a feature the person
// cannot reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/shell/app/AppStartup.h"
#include "photoplot/app/PhotoplotCommands.h"
#include "photoplot/apertures/PhotoplotHooks.h"
#include "platform/core/HookRecords.h"
#include "platform/testing/ScriptedFiles.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::PhotoplotTest;

// The records the photoplotter fills.
std::vector<HookRecordInfo> PhotoplotterHookRecords() { return {PhotoplotHookRecord(), DatabaseHookRecord()}; }

// The design database's members whose work lives in the board libraries the
// photoplotter is built without (routing and footprints), which nothing of the
// photoplotter reaches: its File menu has no CAD exports, no first-generation
// import and no connection tools. A footprint library handed to it opens
// nothing, as before.
const std::vector<std::string> kLeftToTheBoardEditor = {
    "gDatabaseHooks.connectivity.routeConnection", "gDatabaseHooks.documents.openFootprintLibrary",
    "gDatabaseHooks.sortDevicesByReference", "gDatabaseHooks.checkDuplicateNetNames",
    "gDatabaseHooks.firstGenCreate"};

class PhotoplotterStartup : public PhotoplotTest {};

TEST_F(PhotoplotterStartup, LeavesNoHookEmptyThatIsNotOptional) {
  testing_platform::ScriptedFiles files(&presenter_);
  files.CancelFileDialog();  // the design-open dialog of a start without designs
  gDatabaseHooks = DatabaseHooks{};
  AppEarlyInit(kPhotoplotterName);
  ASSERT_TRUE(PhotoplotStartCallback());
  EXPECT_EQ(EmptyHooks(PhotoplotterHookRecords()), kLeftToTheBoardEditor);
  EXPECT_TRUE(files.Clean()) << files.Report();
}

}  // namespace
