// The placement, resequencing, text visibility, import and maintenance
// option dialogs driven as a person would, with what each leaves in the
// caller's values, the defaults and the design.
#include <gtest/gtest.h>

#include <cstring>

#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/dialogs/PreferenceDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "tests/board/support/AppShellSupport.h"
#include "tests/board/support/CadFixture.h"

namespace {

// Fixture for dialogs that read the design, the defaults and the shell hooks. Tests put recording
// lambdas into the hooks, then compare what was recorded with what the scripted person did.
class PlacementOptionDialogs : public AppShellTest {
 protected:
  // The hooks are global and outlive the test, while one lambda writes through a pointer to a
  // test's local vector. They are cleared before the base class tears down the rest.
  void TearDown() override {
    gBoardShellHooks.applyTextVisibility = nullptr;
    gBoardShellHooks.deleteObjects = nullptr;
    AppShellTest::TearDown();
  }
  // The EXPECT does not stop the test, so callers check for null themselves.
  DesignRecord* NewDesign() {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    return gCurrentDesign;
  }
  // Adds an unplaced-looking object by name only, then writes its bounds directly. The Rect runs
  // top, left, bottom, right, which the width and height checks in the tests rely on.
  Handle Outline(DesignRecord* g, int16_t number, const char* name, Rect bounds) {
    Handle h = cad_fixture::AddObject(g, number, name, "", "", false);
    HandleAs<DesignObject>(h)->bounds = bounds;
    return h;
  }
  // Messages pile up over the whole test, so a test with several dialogs compares the full list or
  // checks it before the next one.
  std::vector<std::string> Alerts() const {
    std::vector<std::string> texts;
    for (const auto& m : presenter_.Messages()) texts.push_back(m.request.text);
    return texts;
  }
  static bool Same(const Rect& a, const Rect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

// The outline shrinks by 100 on each side to 1100, 2100, 4900, 7900, hence the width 5800 and
// height 3800. Widths 31001 and 499 fall just outside the allowed 500 to 31000.
TEST_F(PlacementOptionDialogs, OneOutlineGivesItsBoundsShrunkBy100AndTheAreaIsChecked) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  Outline(g, 1, "Board outline", Rect{1000, 2000, 5000, 8000});
  Rect area{};
  presenter_.ExpectDialog(kPlacePartsDialogId)
      .ExpectValue(kPlaceBottomThird, 1)
      .ExpectText(kPlaceWidth, "5800")
      .ExpectText(kPlaceHeight, "3800")
      .Hit(kPlaceSpecified)
      .Paste(kPlaceWidth, "31001")
      .Hit(kPlaceContinue)
      .ExpectOpen()
      .Paste(kPlaceWidth, "499")
      .Hit(kPlaceContinue)
      .Paste(kPlaceWidth, "29900")  // 32000 less the left of 2100
      .Paste(kPlaceHeight, "2000")
      .Hit(kPlaceContinue);
  EXPECT_EQ(PlacePartsOptionDialog(&area), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"Board Dimensions Must fall between 500 and 31000 units.",
                                                "Board Dimensions Must fall between 500 and 31000 units."}));
  // The typed size is laid off from the shrunk outline's top left corner: 1100 + 2000 gives the
  // bottom 3100, and 2100 + 29900 gives the right edge 32000.
  EXPECT_TRUE(Same(area, Rect{1100, 2100, 3100, 32000}));

  // Escape is Cancel here, not "Continue": the start values come back.
  presenter_.ExpectDialog(kPlacePartsDialogId).Hit(kPlaceRightThird).Escape();
  EXPECT_EQ(PlacePartsOptionDialog(&area), 0);
  // Cancelling still writes to the caller's area. It gets this fixed start area, neither the
  // outline's bounds nor the result of the run before.
  EXPECT_TRUE(Same(area, Rect{1000, 1000, 32000, 32000}));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Both strips are 2000 deep inside a square of 31500, so each starts at 31500 - 2000 = 29500, as
// the left edge for the right strip and as the top edge for the bottom one.
TEST_F(PlacementOptionDialogs, TheStripsAndTheTemplateButton) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  Rect area{};
  presenter_.ExpectDialog(kPlacePartsDialogId)
      .Hit(kPlaceOutline)  // no outline: told, and the area goes back
      .ExpectValue(kPlaceBottomThird, 1)
      .Hit(kPlaceRightThird)
      .ExpectText(kPlaceWidth, "2000")
      .Hit(kPlaceContinue);
  EXPECT_EQ(PlacePartsOptionDialog(&area), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Only the outline button complains about the missing outline; choosing a strip needs none.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"No board OUTLINE object can be found."});
  EXPECT_TRUE(Same(area, Rect{0, 29500, 31500, 31500}));
  // The bottom strip lies along the bottom edge, not along the right one.
  presenter_.ExpectDialog(kPlacePartsDialogId)
      .Hit(kPlaceRightThird)
      .Hit(kPlaceBottomThird)
      .ExpectText(kPlaceWidth, "31500")
      .ExpectText(kPlaceHeight, "2000")
      .Hit(kPlaceContinue);
  EXPECT_EQ(PlacePartsOptionDialog(&area), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(Same(area, Rect{29500, 0, 31500, 31500}));
  // No design: no dialog.
  DoMenuCommandId(nullptr, 2204);
  // Cleared by hand after the menu command, so the call below meets a null design whatever the
  // command left behind.
  gCurrentDesign = nullptr;
  EXPECT_EQ(PlacePartsOptionDialog(&area), 0);
}

// Outlines are found by the word in their name, in either case and inside a longer name, as
// "pcb_outline_2" shows. The part U1 must not be counted or deleted.
TEST_F(PlacementOptionDialogs, TwoOutlinesAskAndDeleteRemovesThemAll) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  Handle a = Outline(g, 1, "OUTLINE", Rect{1000, 1000, 5000, 5000});
  Handle b = Outline(g, 2, "pcb_outline_2", Rect{0, 0, 8000, 8000});
  cad_fixture::AddObject(g, 3, "U1", "U1", "SO8", true);
  std::vector<Handle> deleted;
  // The lambda captures nothing, so it reaches the local vector through this static pointer. It is
  // set again on each run because the vector is a new one each time.
  static std::vector<Handle>* sink;
  sink = &deleted;
  gBoardShellHooks.deleteObjects = [](const Handle* objects, int32_t count) { sink->assign(objects, objects + count); };
  Rect area{};
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);  // PROCEED
  EXPECT_EQ(FindBoardOutline(&area), 2);
  EXPECT_TRUE(deleted.empty());
  // These are the second outline's bounds, which also enclose the first, less 100 on each side.
  EXPECT_TRUE(Same(area, Rect{100, 100, 7900, 7900}));
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(1, "DELETE").ExpectText(2, "PROCEED").Hit(1);
  // After DELETE the dialog starts from the fixed area, 32000 - 1000 = 31000 wide, and not from an
  // outline. The hook here only records the handles, so the two objects are still in the design at
  // this point.
  presenter_.ExpectDialog(kPlacePartsDialogId).ExpectText(kPlaceWidth, "31000").Hit(kPlaceCancel);
  PlacePartsOptionDialog(&area);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Both outlines go to the hook in the order they were added, without U1.
  EXPECT_EQ(deleted, (std::vector<Handle>{a, b}));
}

// The direction flags are written as soon as a box is toggled, but the tile waits for Continue. A
// tile width of 199 is one below the least allowed.
TEST_F(PlacementOptionDialogs, ResequenceFlagsChangeAtOnceAndTheTileWithContinue) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  Rect tile{0, 0, 500, 400};
  uint8_t leftToRight = 1, topToBottom = 0, horizontalFirst = 0;
  presenter_.ExpectDialog(kResequenceDirectionDialogId)
      .ExpectText(kSequenceBoardSize, "Approx. PCB Dimensions: 6000H 4000V")
      .ExpectText(kSequenceTileWidth, "400")
      .ExpectText(kSequenceTileHeight, "500")
      .Toggle(kSequenceTopToBottom)
      .Paste(kSequenceTileWidth, "199")
      .Hit(kSequenceContinue)
      .ExpectOpen()
      .Paste(kSequenceTileWidth, "800")
      .Hit(kSequenceContinue);
  // The board Rect is 6000 wide and 4000 high, which the dialog shows as 6000H 4000V.
  EXPECT_TRUE(AskResequenceDirection(Rect{0, 0, 4000, 6000}, &tile, &leftToRight, &topToBottom, &horizontalFirst));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Alerts(), std::vector<std::string>{"Sweep Window Dimensions Must fall between 200 and 31000 units."});
  EXPECT_TRUE(Same(tile, Rect{0, 0, 500, 800}));
  EXPECT_EQ(topToBottom, 1);

  Rect empty{0, 0, 0, 0};
  presenter_.ExpectDialog(kResequenceDirectionDialogId).Toggle(kSequenceHorizontalFirst).Escape();
  EXPECT_FALSE(AskResequenceDirection(Rect{0, 0, 4000, 6000}, &empty, &leftToRight, &topToBottom, &horizontalFirst));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // An empty tile is replaced by 1000 by 1000 even though the dialog was cancelled, so the caller
  // must not expect its Rect back unchanged.
  EXPECT_TRUE(Same(empty, Rect{0, 0, 1000, 1000}));
  EXPECT_EQ(horizontalFirst, 1);  // kept though cancelled
}

// Neither update button closes the dialog, so one script can apply twice with different settings
// before Escape ends it.
TEST_F(PlacementOptionDialogs, TextVisibilityAppliesTheChosenClassesOnEachUpdate) {
  struct Call {
    int16_t kind;
    uint8_t classes;
    bool show, layerOnly, repaint;
  };
  // Static because the hook's lambda captures nothing, and cleared next because a static vector
  // would keep the calls of an earlier run.
  static std::vector<Call> calls;
  calls.clear();
  gBoardShellHooks.applyTextVisibility = [](int16_t kind, uint8_t classes, bool show, bool layerOnly, bool repaint) {
    calls.push_back({kind, classes, show, layerOnly, repaint});
    return false;
  };
  presenter_.ExpectDialog(kTextVisibilityDialogId)
      .ExpectValue(kTextShow, 1)
      .Toggle(int(kTextFirstClass) + kTextClassPinNumbers)
      .Toggle(int(kTextFirstClass) + kTextClassFree)
      .Hit(kTextHide)
      .Hit(kTextUpdate)
      .ExpectOpen()
      .Toggle(kTextCurrentLayerOnly)
      .Hit(kTextUpdateRepaint)
      .Escape();
  // The result tells whether an update was made, not how the dialog was left: 1 here despite
  // Escape, and 0 below, where the dialog is closed at once.
  EXPECT_EQ(TextVisibilityDialog(0, kDesignWindowKind), 1);
  presenter_.ExpectDialog(kTextVisibilityDialogId).CloseBox();
  EXPECT_EQ(TextVisibilityDialog(0, kDesignWindowKind), 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(calls.size(), 2u);
  // The two boxes ticked give two bits, 0x80 + 0x02. Both calls are checked by number, so the
  // ASSERT on the size has to come first.
  EXPECT_EQ(calls[0].classes, 0x82);
  EXPECT_FALSE(calls[0].show);
  EXPECT_FALSE(calls[0].layerOnly);
  EXPECT_FALSE(calls[0].repaint);
  EXPECT_TRUE(calls[1].layerOnly);
  EXPECT_TRUE(calls[1].repaint);
}

// The dialog opens with Append chosen although the caller's mode is 4, and that choice reaches the
// caller only with Continue.
TEST_F(PlacementOptionDialogs, RouteImportOptionsGoToTheDefaultsOnlyWithContinue) {
  gDesignDefaults->autoConnectPlanes = 0;
  int16_t mode = 4;
  presenter_.ExpectDialog(kRouteImportOptionsDialogId).ExpectValue(kRouteAppend, 1).Toggle(kRouteAutoThermal).Hit(2);
  EXPECT_FALSE(RouteImportOptionsDialog(&mode));
  EXPECT_EQ(gDesignDefaults->autoConnectPlanes, 0);
  EXPECT_EQ(mode, 4);
  // Cleared between the runs, so the dirty bit checked last belongs to the accepted one.
  gPrefsDirty = 0;
  presenter_.ExpectDialog(kRouteImportOptionsDialogId).Toggle(kRouteAutoThermal).Hit(kRouteReplace).Hit(1);
  EXPECT_TRUE(RouteImportOptionsDialog(&mode));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(gDesignDefaults->autoConnectPlanes, 1);
  // Replace was chosen, which is mode 1; the 4 passed in survived only the cancelled run.
  EXPECT_EQ(mode, 1);
  EXPECT_TRUE(gPrefsDirty & 1);
}

// The layer field is blank while traces are spread over the layers and shows the stored 3 once one
// layer is chosen. Layer 40 stops OK, and width 1001 stops even Cancel.
TEST_F(PlacementOptionDialogs, NetListImportChecksTheLayerAndWidthOnBothButtons) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  std::memset(g->allowedTraceLayers, 0, 4);
  // Only this layer is allowed in the design, while the options start with an empty set.
  BitSet(g->allowedTraceLayers, 4);
  NetListImportChoices options{0, 0, {}, 3, 15};
  presenter_.ExpectDialog(kNetListImportDialogId)
      .ExpectValue(kNetListDistribute, 1)
      .ExpectText(kNetListLayer, " ")
      .Hit(kNetListOneLayer)
      .ExpectText(kNetListLayer, "3")
      .Paste(kNetListLayer, "40")
      .Hit(1)
      .ExpectSelectedWhole(kNetListLayer)
      .Paste(kNetListLayer, "2")
      .Paste(kNetListWidth, "1001")
      .Hit(2)  // Cancel checks too
      .ExpectOpen()
      .Paste(kNetListWidth, "25")
      .Toggle(kNetListAutoConnect)
      .Hit(1);
  EXPECT_TRUE(NetListImportOptionsDialog(&options));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"Layer out of range.", "Specified width not in 1..1000 range."}));
  EXPECT_EQ(options.oneLayer, 1);
  EXPECT_EQ(options.layer, 2);
  EXPECT_EQ(options.width, 25);
  EXPECT_EQ(options.autoConnect, 1);
  // The bit was not set by the script: the dialog took it over from the design's allowed trace
  // layers.
  EXPECT_TRUE(BitTst(options.routingLayers, 4));

  // The review button opens a second dialog on top of the first, so its script is queued next.
  // Width 30 is valid, since Cancel would otherwise be refused and the dialog would stay open.
  presenter_.ExpectDialog(kNetListImportDialogId).Paste(kNetListWidth, "30").Hit(kNetListReviewLayers).Hit(2);
  presenter_.ExpectDialog(kRoutingLayersDialogId).Escape();
  EXPECT_FALSE(NetListImportOptionsDialog(&options));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(options.width, 25);
}

// The mode 4 passed in selects nothing, so OK stays disabled until a button is hit. Modes count
// from 1, so kMergeFirstMode + 1 returns 2.
TEST_F(PlacementOptionDialogs, TheMergeModeMustBeChosenAndTheDeletingModesAreNotOffered) {
  int16_t mode = 4;
  presenter_.ExpectDialog(kNetListMergeDialogId)
      .ExpectEnabled(1, false)
      .ExpectEnabled(kMergeFirstMode + 4, false)
      .ExpectEnabled(kMergeFirstMode + 5, false)
      .Hit(kMergeFirstMode + 1)
      .ExpectEnabled(1, true)
      .Hit(1);
  EXPECT_TRUE(AskNetListMergeMode(&mode));
  EXPECT_EQ(mode, 2);
  presenter_.ExpectDialog(kNetListMergeDialogId).Hit(kMergeFirstMode).Escape();
  EXPECT_FALSE(AskNetListMergeMode(&mode));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The second run chose another mode before Escape, so this 2 is the one left by the first run.
  EXPECT_EQ(mode, 2);
}

TEST_F(PlacementOptionDialogs, DoAllChecksDisablesTheOtherBoxes) {
  // Boxes are stored from the high end of each byte: kMaintenanceAll is 0x80 and the box after it
  // is 0x40.
  uint8_t options[4] = {0x40, 0, 0, 0};  // "General Verify"
  presenter_.ExpectDialog(kMaintenanceUtilitiesDialogId)
      .ExpectValue(kMaintenanceAll + 1, 1)
      .ExpectEnabled(kMaintenanceAll + 15, true)
      .Toggle(kMaintenanceAll)
      .ExpectEnabled(kMaintenanceAll + 1, false)
      .ExpectEnabled(kMaintenanceAll + 15, false)
      .Hit(1);
  EXPECT_TRUE(MaintenanceUtilitiesDialog(options));
  // 0x80 was added to the 0x40 already there, so the disabled boxes keep their own ticks beneath
  // the overall choice.
  EXPECT_EQ(options[0], 0xC0);
  // The overall box starts ticked now, so toggling it turns it off before the box eight further on
  // is changed. That box would land in the second byte, which must stay 0 after Cancel.
  presenter_.ExpectDialog(kMaintenanceUtilitiesDialogId).Toggle(kMaintenanceAll).Toggle(kMaintenanceAll + 8).Hit(2);
  EXPECT_FALSE(MaintenanceUtilitiesDialog(options));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(options[0], 0xC0);
  EXPECT_EQ(options[1], 0);
}

}  // namespace
