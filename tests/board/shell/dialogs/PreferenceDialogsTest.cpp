// File > "Set Prefs for this Document..." driven as a person would: the
// document preferences and their sub-dialogs, with their effect on the open
// design and on the defaults for new designs.
#include <gtest/gtest.h>

#include "board/shell/dialogs/PreferenceDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

// Runs the document preferences dialog and its sub-dialogs from a script and checks which values
// are kept after OK, Escape or the close box. A test first queues the dialogs and the clicks on
// presenter_, then runs the menu command or calls the dialog function, which works through that
// queue, and at the end asks presenter_.Clean() whether the script was followed. With a design
// open, via and drawing values belong to that design; without one the same values are read from
// the global defaults. Bit 0 of gPrefsDirty marks changed preferences.
constexpr uint16_t kPrefsCommand = 2221;

class PreferenceDialogs : public AppShellTest {
 protected:
  // Uses EXPECT because gtest's ASSERT macros need a void function. A failure here therefore does
  // not stop the caller, and tests that use the pointer check it for null themselves.
  DesignRecord* NewDesign() {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    return gCurrentDesign;
  }
  DefaultsRecord& D() { return *gDesignDefaults; }
};

TEST_F(PreferenceDialogs, OkStoresTheDesignsValuesAndTheSwitchesStayAsClicked) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  g->defaultViaOD = 50;
  g->defaultViaID = 30;
  g->defaultViaLayer = 0;
  g->minimumAnnularRing = 5;
  g->diagonalSpokes = 0;
  D().noAutoNetNaming = 1;
  D().refLabelsVisible = 0;
  // The record holds units while the field shows tenths, so 3.0 appears as 30.
  D().textSuppressBelow = 3.0;
  D().beepLevel = 0;
  gPrefsDirty = 0;
  presenter_.ExpectDialog(kDocumentPrefsDialogId)
      .ExpectValue(kPrefsAutoNetNames, 0)  // shown inverted
      .ExpectText(kPrefsTextSuppress, "30")
      .ExpectText(kPrefsAnnularRing, "5")
      .ExpectValue(kPrefsAllBeeps, 1)
      .Toggle(kPrefsAutoNetNames)
      .Toggle(kPrefsRefLabelsVisible)
      .Hit(kPrefsNoBeeps)
      .ExpectValue(kPrefsAllBeeps, 0)
      .Type(kPrefsAnnularRing, "900")
      .ExpectText(kPrefsAnnularRing, "500")  // the field's range guard
      .Paste(kPrefsAnnularRing, "12")
      .Toggle(kPrefsThermalCross)
      .Type(kPrefsTextSuppress, "1005")
      .Hit(kPrefsOk);
  EXPECT_EQ(DoMenuCommandId(nullptr, kPrefsCommand), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(presenter_.Dialogs()[0].title, "Document Preferences");
  EXPECT_EQ(g->defaultViaLayer, 2) << "a via layer of 0 is shown and stored as 2";
  // The typed 900 was cut to 500 in the field, then the paste replaced that text, so OK finds 12.
  EXPECT_EQ(g->minimumAnnularRing, 12);
  EXPECT_EQ(g->diagonalSpokes, 1);
  // The box shows the opposite of the field: 1 is shown as 0, the click makes it 1, and the stored
  // value becomes 0.
  EXPECT_EQ(D().noAutoNetNaming, 0);
  EXPECT_EQ(D().refLabelsVisible, 1);
  // Level 0 shows as "all beeps" and level 2 is what the "no beeps" button leaves.
  EXPECT_EQ(D().beepLevel, 2);
  EXPECT_EQ(double(D().textSuppressBelow), 100.0);  // a packed field: compared by value
  EXPECT_TRUE(gPrefsDirty & 1);
}

TEST_F(PreferenceDialogs, TextThresholdIsStoredAsTypedTenthsWithinItsLimits) {
  // 250 tenths become 25.0, and 1005 would be 100.5 but stops at 100.0. At the low end -30 ends as
  // 1.0 while 5 ends as 0.0, so small values do not share one floor.
  struct Case {
    const char* typed;
    double stored;
  } cases[] = {{"5", 0.0}, {"1005", 100.0}, {"-30", 1.0}, {"250", 25.0}};
  for (const Case& c : cases) {
    presenter_.ExpectDialog(kDocumentPrefsDialogId).Paste(kPrefsTextSuppress, c.typed).Hit(kPrefsOk);
    // No design is opened in this test; the threshold lives in the defaults record either way.
    DocumentPreferencesDialog(nullptr, 0);
    EXPECT_EQ(double(D().textSuppressBelow), c.stored) << c.typed;
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(PreferenceDialogs, BadViaValuesKeepTheDialogOpenAndStoreNothing) {
  D().defaultViaOD = 2;  // no field shows it, yet OK refuses it
  D().minimumAnnularRing = 7;
  D().diagonalSpokes = 0;
  presenter_.ExpectDialog(kDocumentPrefsDialogId)
      .Toggle(kPrefsThermalCross)
      .Toggle(kPrefsAutoCompress)
      .Hit(kPrefsOk)
      .ExpectOpen()
      .CloseBox();
  // Read after the script is queued but before the dialog runs, so it still holds the value from
  // before the click.
  uint8_t before = D().autoCompress;
  // Leaving by the close box after the refused OK makes the function return 2.
  EXPECT_EQ(DocumentPreferencesDialog(nullptr, 0), 2);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, kViaLimitsMessage);
  EXPECT_EQ(D().diagonalSpokes, 0) << "the thermal cross waits for OK";
  EXPECT_EQ(D().autoCompress, before ^ 1) << "toggled at the click, kept after the close box";

  // Each bad value is put right before the next one is set, so only one check at a time can refuse
  // OK. The messages pile up over the three runs, which is why the later parts look at the last
  // one.
  D().defaultViaOD = 50;
  D().minimumAnnularRing = 300;
  presenter_.ExpectDialog(kDocumentPrefsDialogId).Hit(kPrefsOk).Escape();
  DocumentPreferencesDialog(nullptr, 0);
  EXPECT_EQ(presenter_.Messages().back().request.text, kMinimumLandMessage);
  D().minimumAnnularRing = 10;
  D().defaultViaLayer = 40;
  presenter_.ExpectDialog(kDocumentPrefsDialogId).Hit(kPrefsOk).Escape();
  DocumentPreferencesDialog(nullptr, 0);
  EXPECT_EQ(presenter_.Messages().back().request.text, kViaLayerMessage);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // A layer of 40 is refused and left as it is, unlike a layer of 0, which OK turns into 2.
  EXPECT_EQ(D().defaultViaLayer, 40);
}

TEST_F(PreferenceDialogs, RouterSettingsRepairGapAndGridAndKeepOnGridAtOnce) {
  D().routeOnGrid = 0;
  // The router button is pressed twice, so two router dialogs are queued below, in the order they
  // open. The parent ends with the close box, which shows that the router values do not wait for
  // the parent's OK.
  presenter_.ExpectDialog(kDocumentPrefsDialogId).Hit(kPrefsRouter).Hit(kPrefsRouter).CloseBox();
  presenter_.ExpectDialog(kPathFinderDialogId)
      .Paste(kRouterGap, "1")
      .Paste(kRouterGrid, "0")
      .Paste(kRouterLineWidth, "12")
      .Hit(1);
  presenter_.ExpectDialog(kPathFinderDialogId).Toggle(kRouterOnGrid).Escape();
  gPrefsDirty = 0;
  DocumentPreferencesDialog(nullptr, 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The pasted gap of 1 is raised to 10 and the grid of 0 becomes 25, while the width of 12 is
  // stored unchanged.
  EXPECT_EQ(D().minGap, 10);
  EXPECT_EQ(D().routerGrid, 25);
  EXPECT_EQ(D().routeLineWidth, 12);
  EXPECT_EQ(D().routeOnGrid, 1) << "the on-grid box is kept although the dialog was left";
  EXPECT_TRUE(gPrefsDirty & 1);
}

TEST_F(PreferenceDialogs, DisplayOptionsGoBackOnlyWithOk) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  // The grid style belongs to the design's window settings, the other two options to the defaults
  // record. Style 1 is the standard grid and 0 the point grid.
  g->windowSettings.gridStyle = 1;
  D().drawGridLast = 0;
  D().displayByLayers = 1;
  presenter_.ExpectDialog(kDocumentPrefsDialogId).Hit(kPrefsDisplay).Hit(kPrefsDisplay).Hit(kPrefsOk);
  presenter_.ExpectDialog(kDisplayOptionsDialogId).ExpectValue(kDisplayStandardGrid, 1).Hit(kDisplayPointGrid).Escape();
  // The standard grid must be on again here, because the first visit picked the point grid but
  // left with Escape.
  presenter_.ExpectDialog(kDisplayOptionsDialogId)
      .ExpectValue(kDisplayStandardGrid, 1)
      .Hit(kDisplayPointGrid)
      .Toggle(kDisplayGridLast)
      .Hit(kDisplaySpeedDraw)
      .Hit(1);
  DoMenuCommandId(nullptr, kPrefsCommand);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(g->windowSettings.gridStyle, 0);
  EXPECT_EQ(D().drawGridLast, 1);
  EXPECT_EQ(D().displayByLayers, 0);
}

TEST_F(PreferenceDialogs, DrillSymbolChangesAreWrittenAtOnceIntoTheDesign) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  g->drillSymbolMode = 7;  // out of range: shown as "All Equal to"
  g->drillSymbolSizeLimit = 40;
  presenter_.ExpectDialog(kDocumentPrefsDialogId).Hit(kPrefsDrillSymbols).Hit(kPrefsOk);
  presenter_.ExpectDialog(kDrillSymbolSizeDialogId)
      .ExpectValue(kDrillAllEqual, 1)
      .Hit(kDrillNoSmaller)
      .Type(kDrillSize, "5000")
      .ExpectText(kDrillSize, "1000")
      .Hit(1);
  DoMenuCommandId(nullptr, kPrefsCommand);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The button for "no smaller" stores mode 2 in place of the invalid 7, and the size is the 1000
  // the field allowed, not the typed 5000.
  EXPECT_EQ(g->drillSymbolMode, 2);
  EXPECT_EQ(g->drillSymbolSizeLimit, 1000);
}

TEST_F(PreferenceDialogs, BackupIntervalMustBeOneToSixtyMinutes) {
  // One minute is 3600 units, so this shows as 10 in the field.
  D().backupInterval = 10 * 3600;
  D().backupsToKeep = 9;
  D().autoBackup = 0;
  presenter_.ExpectDialog(kAutoBackupDialogId)
      .ExpectText(kBackupInterval, "10")
      .ExpectValue(kBackupCount0 + 3, 1)  // out of range shows as 3
      .Toggle(kBackupEnable)
      .Hit(kBackupCount0 + 1)
      .Paste(kBackupInterval, "0")
      .Hit(1)
      .ExpectOpen()
      .Paste(kBackupInterval, "61")
      .Hit(1)
      .ExpectOpen()
      .Paste(kBackupInterval, "60")
      .Hit(1);
  AutoBackupDialog();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The values 0 and 61 lie just outside the range and give one message each; 60 is the largest
  // that passes.
  ASSERT_EQ(presenter_.Messages().size(), 2u);
  EXPECT_EQ(presenter_.Messages()[1].request.text, kBackupIntervalMessage);
  // This is 216000, too large for a 16-bit field.
  EXPECT_EQ(D().backupInterval, 60 * 3600);
  EXPECT_EQ(D().backupsToKeep, 1);
  EXPECT_EQ(D().autoBackup, 1);
}

TEST_F(PreferenceDialogs, RoutingLayersListOnlyRoutableLayersAndAtMostSixteenAreStored) {
  // The first twenty layers get attributes from 5 to 20, with 5 to 8 used twice; the other twelve
  // get 1, which keeps them out of the list.
  for (int n = 0; n < 32; ++n) D().layerAttributes[n] = int16_t(n < 20 ? 5 + (n % 16) : 1);
  std::memset(D().allowedTraceLayers, 0, 4);
  // Sixteen rows checked: stored.
  auto& sixteen = presenter_.ExpectDialog(kRoutingLayersDialogId);
  // The script is held by reference so that the loop can add one pick per row to the same dialog.
  for (int row = 0; row < 16; ++row) sixteen.PickRow(kRoutingLayerList, row);
  sixteen.Inspect([](DialogRef d) {
    EXPECT_EQ(CountDialogListRows(d, kRoutingLayerList), 20);
    EXPECT_EQ(GetDialogListRowText(d, kRoutingLayerList, 0).substr(0, 4), "L1: ");
    EXPECT_TRUE(GetDialogListRowFlag(d, kRoutingLayerList, 15));
  });
  sixteen.Hit(1);
  SelectRoutingLayersDialog(0);
  // Row n matches bit n only because the listed layers are the first twenty without a gap.
  for (int n = 0; n < 32; ++n) EXPECT_EQ(BitTst(D().allowedTraceLayers, n), n < 16) << n;
  // A seventeenth: OK beeps and keeps the stored set; Cancel keeps it too.
  presenter_.ExpectDialog(kRoutingLayersDialogId).PickRow(kRoutingLayerList, 16).Hit(1);
  presenter_.ExpectDialog(kRoutingLayersDialogId).PickRow(kRoutingLayerList, 0).Hit(2);
  int beeps = presenter_.Beeps();
  SelectRoutingLayersDialog(0);
  // The sixteen stored layers and row 16 make seventeen, which gives the one beep.
  EXPECT_EQ(presenter_.Beeps(), beeps + 1);
  SelectRoutingLayersDialog(0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  for (int n = 0; n < 32; ++n) EXPECT_EQ(BitTst(D().allowedTraceLayers, n), n < 16) << n;
}

TEST_F(PreferenceDialogs, ViaStacksOpenTheEditorOnlyWithADesign) {
  // Static, so that the lambda can count without a capture, and set to 0 because a static keeps
  // its value if the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  gBoardShellHooks.viaStackEditor = [] {
    ++calls;
    return int16_t(1);
  };
  // The hook is already set here, so the disabled button can only come from having no design.
  presenter_.ExpectDialog(kDocumentPrefsDialogId).ExpectEnabled(kPrefsViaStacks, false).Hit(kPrefsOk);
  DocumentPreferencesDialog(nullptr, 0);
  NewDesign();
  presenter_.ExpectDialog(kDocumentPrefsDialogId)
      .ExpectEnabled(kPrefsViaStacks, true)
      .Hit(kPrefsViaStacks)
      .Hit(kPrefsOk);
  DoMenuCommandId(nullptr, kPrefsCommand);
  // The hook table is global, so the entry is cleared before it can reach another test.
  gBoardShellHooks.viaStackEditor = nullptr;
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(calls, 1);
}

}  // namespace
