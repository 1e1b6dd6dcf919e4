// The packager's real start-up leaves empty each member of the records of the
// libraries it is built from (the schematic database's) with why no item of
// the packager reaches it (a hook only tests set would be a feature the
// person cannot reach), replaces no test seam, and has each room hand the
// rooms below what they ask of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "packager/app/PackagerApp.h"
#include "packager/file/PackagingFile.h"
#include "packager/shell/PackagerShell.h"
#include "platform/core/HookRecords.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "tests/packager/windows/WindowTestSupport.h"
#include "tests/support/HookRecordChecks.h"

namespace {

using packager::PackagerHookRecords;

// The members the packager leaves empty, each group with why no item of the
// packager reaches them: of the schematic database it uses only the
// packaging files' reader and the error texts, which call none of them.
const hook_checks::LeftEmpty kNotInPackager[] = {
    {"the packager opens no sheet, project or library: nothing of a sheet is made, drawn, wired, asked or "
     "entered into a project",
     {"gSchematicDatabaseHooks.newSheetPreferences",
      "gSchematicDatabaseHooks.sheetRecordMade",
      "gSchematicDatabaseHooks.refreshTitleBlockTexts",
      "gSchematicDatabaseHooks.runNetNameDialog",
      "gSchematicDatabaseHooks.runBusMembersDialog",
      "gSchematicDatabaseHooks.runCrossSheetDialog",
      "gSchematicDatabaseHooks.askConfirmation",
      "gSchematicDatabaseHooks.chooseSurvivingName",
      "gSchematicDatabaseHooks.shiftKeyDown",
      "gSchematicDatabaseHooks.beepIfWarningsOn",
      "gSchematicDatabaseHooks.automaticNetNames",
      "gSchematicDatabaseHooks.drawSheetWire",
      "gSchematicDatabaseHooks.drawCurrentWire",
      "gSchematicDatabaseHooks.drawNetJunction",
      "gSchematicDatabaseHooks.addToDirtyBounds",
      "gSchematicDatabaseHooks.invalSheetRect",
      "gSchematicDatabaseHooks.snapSheetPoint",
      "gSchematicDatabaseHooks.trackWireStubDirection",
      "gSchematicDatabaseHooks.deleteNetSymbolComponent",
      "gSchematicDatabaseHooks.keepsFixedJunction",
      "gSchematicDatabaseHooks.netSymbolPlacement",
      "gSchematicDatabaseHooks.netSymbolRecords",
      "gSchematicDatabaseHooks.projectDocumentPrefs",
      "gSchematicDatabaseHooks.purgeProjectPackageNames",
      "gSchematicDatabaseHooks.askForSheetFile",
      "gSchematicDatabaseHooks.loadDesignSheet",
      "gSchematicDatabaseHooks.closeDesignSheet",
      "gSchematicDatabaseHooks.asciiLibrarySymbol",
      "gSchematicDatabaseHooks.asciiImportPoll"}},
    {"the packager opens, exports and closes no sheet document",
     {"gSchematicDatabaseHooks.documents.asciiExportOptions", "gSchematicDatabaseHooks.documents.exportAscii",
      "gSchematicDatabaseHooks.documents.exportDxf", "gSchematicDatabaseHooks.documents.importAscii",
      "gSchematicDatabaseHooks.documents.addLibraryFolder", "gSchematicDatabaseHooks.documents.showProjectSheet",
      "gSchematicDatabaseHooks.documents.askSaveChanges"}},
};

// Every record starts from its defaults (the fixture's start-up then runs),
// and is put back as it was when the case ends.
class PackagerStartup : public PackagerWindowTest {
 protected:
  void SetUp() override {
    records_ = std::make_unique<hook_checks::HookRecordsAtDefaults>(PackagerHookRecords());
    PackagerWindowTest::SetUp();
  }
  void TearDown() override {
    PackagerWindowTest::TearDown();
    records_.reset();
  }
  std::unique_ptr<hook_checks::HookRecordsAtDefaults> records_;
};

TEST_F(PackagerStartup, LeavesNoHookEmptyThatIsNotOptional) {
  EXPECT_EQ(hook_checks::SortedEmptyHooks(PackagerHookRecords()), hook_checks::ListedMembers(kNotInPackager));
  EXPECT_EQ(ReplacedTestSeams(PackagerHookRecords()), std::vector<std::string>{});
  // The packager opens no sheet: it keeps nothing beside one.
  EXPECT_TRUE(gSheetDisposals.Names().empty());
  EXPECT_TRUE(gSheetRecordFrees.Names().empty());
}

TEST_F(PackagerStartup, HandsTheRoomsBelowWhatTheRoomsAboveOffer) {
  EXPECT_NE(packager::EntryWindowsInUse(), nullptr);
  EXPECT_TRUE(packager::SectionClipboardFreeingHanded());
  EXPECT_EQ(packager::IndexProgressInUse(), &packager::ShowIndexProgress);
}

}  // namespace
