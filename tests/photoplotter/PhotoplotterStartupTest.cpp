// The photoplotter's real start-up fills every hook of the records of the
// libraries it is built from that it needs, and each one it leaves empty is
// listed with why no item, key or click of the photoplotter reaches it: a
// hook only tests set would be a feature the person cannot reach.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/app/Dispatcher.h"
#include "photoplot/app/PhotoplotCommands.h"
#include "photoplotter/PhotoplotterStart.h"
#include "platform/core/HookRecords.h"
#include "platform/testing/ScriptedFiles.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"
#include "tests/support/HookRecordChecks.h"

namespace {

using photoplot_test::PhotoplotTest;

// The members the photoplotter leaves empty, each group with why no item,
// key or click of the photoplotter reaches them.
const hook_checks::LeftEmpty kNotInPhotoplotter[] = {
    {"no item of the photoplotter opens a footprint editor window",
     {"gBoardShellHooks.editorFromChannelLibrary",
      "gBoardShellHooks.editorLayerSets",
      "gBoardShellHooks.editorScaleMenu",
      "gBoardShellHooks.footprintEditorMenuState",
      "gBoardShellHooks.footprintLayerTypes",
      "gBoardShellHooks.markFootprintEditorDirty",
      "gBoardEditingHooks.undoEditorOperation",
      "gBoardEditingHooks.editorSnapGrid",
      "gBoardEditingHooks.editorTextList",
      "gBoardEditingHooks.editorTextMenuWindow",
      "gBoardEditingHooks.editorDisplayTable",
      "gBoardEditingHooks.footprintEditCommand",
      "gBoardEditingHooks.editorSetLineWidth",
      "gBoardEditingHooks.editorCurrentLineWidth",
      "gBoardEditingHooks.selectAllInEditor",
      "gBoardEditingHooks.copyEditorSelection",
      "gBoardEditingHooks.cutEditorSelection",
      "gBoardEditingHooks.pasteIntoEditor",
      "gBoardEditingHooks.footprintPictureSelection",
      "gBoardEditingHooks.drawFootprintPicture",
      "gBoardShellHooks.newFootprintEditor",
      "gBoardShellHooks.openFootprintEditor",
      "gBoardShellHooks.closeFootprintEditor",
      "gBoardShellHooks.saveFootprintEditor"}},
    {"the photoplotter opens no footprint library (its menus have none, and a library handed to it is "
     "told so): no channel is closed, listed, re-packed or placed from",
     {"gBoardShellHooks.closeLibraryChannel", "gBoardShellHooks.closeLibraryCommand",
      "gBoardShellHooks.deleteLibraryFootprint", "gBoardShellHooks.libraryMaintenance",
      "gBoardShellHooks.rebuildFootprintMenu", "gBoardShellHooks.selectChannelFootprint"}},
    {"the photoplotter has no Route menu, and its File and Utilities menus hold no import, router file, "
     "engineering change, design-rule or resequencing item",
     {"gBoardShellHooks.designRuleCommand", "gBoardShellHooks.ecoCommand", "gBoardShellHooks.routeCommand",
      "gBoardShellHooks.routeImportCommand", "gBoardShellHooks.routerExportCommand",
      "gBoardShellHooks.listImportCommand", "gDatabaseHooks.firstGenCreate"}},
    {"pen plots are made in the board editor: no item of the photoplotter reaches a plot dialog or a pen "
     "plot, so the plotter's settings are never read",
     {"gBoardShellHooks.padHoleOption", "gBoardShellHooks.plotToolsCommand", "gBoardShellHooks.plotterOffsetDialog",
      "gBoardShellHooks.initPlotterSettings", "gOutputHooks.plotFromExport"}},
    {"automatic backups are the board editor's: the photoplotter saves a design only when its window "
     "closes, and the idle pass makes no backup without these",
     {"gBoardEditingHooks.makeInitialBackup", "gBoardEditingHooks.rotateBackups"}},
    {"the photoplotter's own start callback installs its hooks (InstallPhotoplotterHooks); this member "
     "is the board editor's start callback's",
     {"gBoardShellHooks.programStart"}},
};

// Every record starts from its defaults, and is put back as it was when the
// case ends: the real start-up installs what the later cases of this
// program do not expect.
class PhotoplotterStartup : public PhotoplotTest {};

TEST_F(PhotoplotterStartup, LeavesNoHookEmptyThatIsNotOptional) {
  hook_checks::HookRecordsAtDefaults records(PhotoplotterHookRecords());
  testing_platform::ScriptedFiles files(&presenter_);
  files.CancelFileDialog();  // the design-open dialog of a start without designs
  AppEarlyInit(kPhotoplotterName);
  ASSERT_TRUE(PhotoplotStartCallback());
  EXPECT_EQ(hook_checks::SortedEmptyHooks(PhotoplotterHookRecords()), hook_checks::ListedMembers(kNotInPhotoplotter));
  EXPECT_EQ(ReplacedTestSeams(PhotoplotterHookRecords()), std::vector<std::string>{});
  // The photoplotter has no footprint code of its own: no tool of a library
  // above the editing code takes a click, and no other window keeps texts.
  EXPECT_TRUE(gDesignContentClicks.Names().empty());
  EXPECT_TRUE(gTextOwners.Names().empty());
  EXPECT_TRUE(files.Clean()) << files.Report();
}

// Who answers a menu command first: the photoplotter's own handlers in front
// of the board code's, which pass on only the commands the board code
// answers for it; behind them the board code's in its install order.
TEST_F(PhotoplotterStartup, PutsEachMenuGroupsHandlersInTheirOrder) {
  for (const auto& [group, names] : MenuGroupChainNames()) SetMenuGroupHandler(group, nullptr);
  hook_checks::HookRecordsAtDefaults records(PhotoplotterHookRecords());
  testing_platform::ScriptedFiles files(&presenter_);
  files.CancelFileDialog();
  AppEarlyInit(kPhotoplotterName);
  ASSERT_TRUE(PhotoplotStartCallback());
  using Names = std::vector<std::string>;
  const Names values{"footprint values"};
  const std::map<uint16_t, Names> expected{
      {2200, {"photoplotter file", "file menu"}},
      {2300, {"photoplotter edit", "dialogs", "edit menu"}},
      {2400, {"dialogs", "text menu", "text menu rest"}},
      {2500, {"photoplotter layout", "dialogs", "drill table", "layout menu", "visible layers", "layout menu rest"}},
      {2600, {"dialogs", "art tools"}},
      {2700, {"scale menu"}},
      {2800, values},
      {2900, values},
      {3000, values},
      {3100, values},
      {3200, values},
      {3300, values},
      {3400, {"dialogs", "footprint values"}},
      {3700, {"photoplotter utilities", "dialogs", "find and sort"}},
      {3800, values},
      {5000, values},
      {5100, values},
      {5200, {"gerber"}},
      {5300, values},
      {5400, values},
      {5500, values},
      {5600, values},
      {5800, {"find"}},
      {6000, {"dialogs", "footprint values"}},
  };
  EXPECT_EQ(MenuGroupChainNames(), expected);
  EXPECT_TRUE(files.Clean()) << files.Report();
}

}  // namespace
