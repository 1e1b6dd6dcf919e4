// The menu commands and double clicks that open the layer, net, device,
// pattern, text and verification dialogs, run through the dispatcher on a
// design window as a person would choose them, with what they leave in the
// design and the defaults.
#include <gtest/gtest.h>

#include <vector>

#include "board/editing/commands/DialogCommands.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "board/shell/dialogs/PatternDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/Preferences.h"
#include "kit/ElementArray.h"
#include "platform/core/Strings.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/MenuCommandFixture.h"

namespace {

using namespace editing_test;

// Runs each command through the dispatcher against dialogs scripted beforehand on presenter_, then
// reads the result out of the design. Clean() at the end of a script shows that what was expected
// was also met.
class DialogCommands : public menu_command_test::MenuCommandTest {
 protected:
  void SetUp() override {
    MenuCommandTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so this one has to stop
    // by itself before it installs handlers on a half-built fixture.
    if (HasFatalFailure()) return;
    InstallDialogCommands();
  }
  void TearDown() override {
    // The menu handlers and the hooks below are global and outlive the test, so they are taken out
    // before the base fixture goes down.
    RemoveGroupHandlers({2300, 2400, 2500, 2600, 3400, 3700, 6000});
    gBoardShellHooks.applyTextVisibility = nullptr;
    gBoardEditingHooks.moveElementsToLayer = nullptr;
    gBoardShellHooks.layerRemapDialog = nullptr;
    MenuCommandTest::TearDown();
  }
  // Both indices count from 1. The link is looked up afresh on each call, and the tests call this
  // again after a command instead of keeping a pointer across it.
  LinkRecord* Link(int32_t net, int32_t link) {
    auto* n = static_cast<NetRecord*>(ElementPointer(design_->netStore, net));
    return static_cast<LinkRecord*>(ElementPointer(n->links, link));
  }
  // Matches on the object's number, not its handle. Returns null when the object has no reference
  // label, so a caller checks before using it.
  TextRecord* RefText(int16_t object) {
    for (TextRecord* t = design_->textListHead; t; t = t->next)
      if (t->stored.objectIndex == object && t->stored.pinNode == kTextRefDes) return t;
    return nullptr;
  }
};

TEST_F(DialogCommands, ColorSetupAndPatternSettingChangeTheDesignsTableAndMarkThePreferences) {
  LayerDisplaySettings& table = design_->layerDisplayTable;
  table.displayMode = kDisplayColour;
  gPrefsDirty = 0;
  // The layer button at offset 3 ends up in entries[4]: the buttons count from 0, the table
  // entries from 1.
  presenter_.ExpectDialog(kLayerColorDialogId).Hit(kColorFirstLayer + 3).Hit(kColorFirstColour + 6).Hit(1);
  EXPECT_EQ(Command(2512), 1);
  EXPECT_EQ(int32_t{table.entries[4].modes[2].colour}, kColourMagenta);
  EXPECT_TRUE(gPrefsDirty & 0x20);
  // Cleared again so that the last check sees only the second dialog. Left with Escape, the
  // command still counts as handled, but the 0x20 bit must stay clear.
  gPrefsDirty = 0;
  presenter_.ExpectDialog(kPatternSettingsDialogId).Hit(kPatternStdMode).Hit(kPatternFirstChoice + 1).Escape();
  EXPECT_EQ(Command(2511), 1);
  EXPECT_EQ(gPrefsDirty & 0x20, 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(DialogCommands, LayerAttributesFromTheArtMenu) {
  // Zeroed so that the 26 below can only come from the dialog. Layer row 8 maps straight to index
  // 8, while type row 25 is stored as 25 + 1 = 26.
  design_->layerAttributes[8] = 0;
  presenter_.ExpectDialog(kLayerAttributesDialogId)
      .PickRow(kAttributeLayerList, 8)
      .PickRow(kAttributeTypeList, 25)
      .Hit(1);
  EXPECT_EQ(Command(2607), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(design_->layerAttributes[8], 26);
}

TEST_F(DialogCommands, SetTextVisibilityHidesTheChosenClassesOnTheCurrentLayer) {
  DrawFields(design_)->currentLayer = 1;
  // The free class is chosen along with the references, so free texts that stay visible prove the
  // current-layer limit and not the class choice.
  presenter_.ExpectDialog(kTextVisibilityDialogId)
      .Toggle(int(kTextFirstClass) + kTextClassReferences)
      .Toggle(int(kTextFirstClass) + kTextClassFree)
      .Hit(kTextHide)
      .Toggle(kTextCurrentLayerOnly)
      .Hit(kTextUpdate)
      .Hit(kTextDone);
  EXPECT_EQ(Command(2412), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  int refs = 0, free = 0;
  for (TextRecord* t = design_->textListHead; t; t = t->next) {
    const bool hidden = TextFlag(t, kTextNotVisible);
    if (t->stored.pinNode == kTextRefDes) {
      EXPECT_TRUE(hidden);  // the labels are on layer 1
      ++refs;
    } else if (t->stored.pinNode == kTextFreeDrawing) {
      EXPECT_FALSE(hidden);  // free texts lie on layers 20..24
      ++free;
    }
  }
  // Without these counts the loop would pass on a design that has no text of one of the two kinds.
  EXPECT_GT(refs, 0);
  EXPECT_GT(free, 0);
}

TEST_F(DialogCommands, GraphicOnTheCurrentTraceSetsTheSegmentTraceOrNetWidth) {
  DesignNetState* state = NetState(design_);
  state->currentNet = 1;
  state->currentLink = 1;
  // Corners count from 1 here and from 0 in the array, so current corner 2 is corners[1].
  state->currentCorner = 2;
  // Copied by value before the command runs, so the expected field texts and the later width
  // comparison do not follow the edit.
  const TrackEnd second = HandleAs<TrackCorner>(Link(1, 1)->corners)[1].track;
  const int16_t firstWidth = HandleAs<TrackCorner>(Link(1, 1)->corners)[0].track.width;
  presenter_.ExpectDialog(kNetDataDialogId)
      .ExpectText(kNetDataWidth, std::to_string(second.width))
      .ExpectText(kNetDataLayer, std::to_string(second.layer))
      .Paste(kNetDataWidth, "40")
      .Hit(1);
  EXPECT_EQ(Command(2341), 1);
  const auto* corners = HandleAs<TrackCorner>(Link(1, 1)->corners);
  EXPECT_EQ(corners[1].track.width, 40);
  EXPECT_EQ(corners[0].track.width, firstWidth);
  // The first run leaves the scope choice alone and changes just the current segment: its
  // neighbour and the link's end keep their widths.
  EXPECT_EQ(Link(1, 1)->end.width, 12);

  // The second run picks the choice at offset 2, which widens the whole net: links 1 to 3 of net 1
  // become 25, while net 2 stays at 12. The name typed as "clk" is stored in capitals.
  presenter_.ExpectDialog(kNetDataDialogId)
      .Paste(kNetDataWidth, "25")
      .Hit(kNetDataSegment + 2)
      .Paste(kNetDataName, "clk")
      .Hit(1);
  EXPECT_EQ(Command(2341), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(Link(1, k)->end.width, 25) << k;
  EXPECT_EQ(Link(2, 1)->end.width, 12);
  EXPECT_EQ(PStrToString(static_cast<NetRecord*>(ElementPointer(design_->netStore, 1))->name), "CLK");
}

TEST_F(DialogCommands, ADoubleClickedDeviceTakesItsReferenceAndLabelVisibility) {
  Handle object = design_->objectListHead;
  const int16_t number = HandleAs<DesignObject>(object)->number;
  // "r 7" comes back as "R_7": letters are raised to capitals and the space becomes an underscore.
  // The toggle turns off a box that is first checked to be on.
  presenter_.ExpectDialog(kDeviceAttributesDialogId)
      .ExpectText(kDeviceRefField, "U1")
      .ExpectValue(kDeviceRefVisible, 1)
      .Paste(kDeviceRefField, "r 7")
      .Paste(kDeviceTextLayer, "4")
      .Toggle(kDeviceRefVisible)
      .Hit(1);
  EXPECT_TRUE(EditDeviceAttributesOfObject(design_, object));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  Str255 ref;
  // The object's reference and the text of its label are read by separate routes, so both are
  // checked for the new name.
  GetNameEntryPString(HandleAs<DesignObject>(object)->refDes, design_->labelPool, ref);
  EXPECT_EQ(PStrToString(ref), "R_7");
  TextRecord* label = RefText(number);
  ASSERT_NE(label, nullptr);
  Str255 shown;
  GetTextString(label, design_->labelPool, shown);
  EXPECT_EQ(PStrToString(shown), "R_7");
  EXPECT_TRUE(TextFlag(label, kTextNotVisible));
  EXPECT_EQ(label->stored.layer, 4);
}

TEST_F(DialogCommands, VerifyPatternsAndMoveToLayerFromTheirMenus) {
  gValidateRequested = 0;
  presenter_.ExpectDialog(kMaintenanceUtilitiesDialogId).Toggle(kMaintenanceAll).Toggle(kMaintenanceAll + 5).Hit(1);
  EXPECT_EQ(Command(3704), 1);
  EXPECT_EQ(gValidateRequested, 1);
  gValidateRequested = 0;

  // Starts at 1 so that the 0 expected after command 6002 shows that the command itself switched
  // the kind.
  gDesignDefaults->gridArray.pga = 1;
  gDesignDefaults->gridArray.drill = 10;
  gDesignDefaults->gridArray.viaDiameter = 20;
  gDesignDefaults->gridArray.pinsPerEdge = 8;
  presenter_.ExpectDialog(kCustomBgaDialogId).Hit(1);
  EXPECT_EQ(Command(6002), 1);
  EXPECT_EQ(gDesignDefaults->gridArray.pga, 0);

  // Static so that the lambda below, which captures nothing, can write to it.
  static int16_t moved[3];
  gBoardEditingHooks.moveElementsToLayer = [](int16_t kind, int16_t destination, int16_t source,
                                              const MoveLayerChoices& c) {
    // Any other window kind records -1, so the single check for 7 covers both the kind and the
    // destination.
    moved[0] = kind == kDesignWindowKind ? destination : -1;
    moved[1] = source;
    moved[2] = c.nets;
    return true;
  };
  // The source layer is not typed in the dialog: it comes from the current layer, hence the 3
  // expected in moved[1].
  DrawFields(design_)->currentLayer = 3;
  presenter_.ExpectDialog(kMoveToLayerDialogId).Hit(12).Type(kMoveDestination, "7").Hit(kMoveButton);
  EXPECT_EQ(Command(2313), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(moved[0], 7);
  EXPECT_EQ(moved[1], 3);
  EXPECT_EQ(moved[2], 1);
}

// With the footprint editor in front Verify is left to the handler behind
// (the footprint editor's own), whichever was put in place first.
TEST_F(DialogCommands, VerifyWithTheFootprintEditorInFrontGoesToTheHandlerBehind) {
  Rect bounds = Box(60, 80, 500, 400);
  WindowRef editor = NewDocumentWindow(&bounds, "Editor", true, kFootprintWindowKind, 55, nullptr, nullptr);
  ASSERT_NE(editor, nullptr);
  SelectWindow(editor);
  // Static for the captureless handler below, and therefore emptied by hand, since its contents
  // would survive a repeated run.
  static std::vector<uint16_t> behind;
  behind.clear();
  // The order matters: null drops the handler that SetUp installed, the recorder takes its place,
  // and the dialog commands are then installed over it. This is the case where the other handler
  // was there first.
  SetMenuGroupHandler(3700, nullptr);
  SetMenuGroupHandler(3700, [](MenuCommandContext* c) -> uint8_t {
    behind.push_back(c->id);
    return 1;
  });
  InstallDialogCommands();
  gValidateRequested = 0;
  // The 1 is the recorder's own return value passed back, and the checks below show that no dialog
  // opened and no validation was requested.
  EXPECT_EQ(Command(3704), 1);
  EXPECT_EQ(behind, std::vector<uint16_t>{3704});
  EXPECT_EQ(gValidateRequested, 0);
  EXPECT_TRUE(presenter_.Dialogs().empty());
  DisposeWindow(editor);
}

// A pasted layer whose type the design has no layer of: the remapping table
// shows the map, and what is typed there is what the paste uses.
TEST_F(DialogCommands, AnUnmatchedPasteLayerShowsTheRemappingTable) {
  // The arrays are indexed from 0 but the map holds layer numbers from 1. Type 5 is found at
  // target[2], so the first field already shows 3; type 12 has no match, and the 9 typed in the
  // second field becomes map[1].
  int16_t source[32] = {}, target[32] = {};
  source[0] = 5;   // top traces
  source[1] = 12;  // inner 7: the design has none
  target[2] = 5;
  int16_t map[32] = {};
  presenter_.ExpectDialog(kLayerRemapDialogId)
      .ExpectText(kRemapFirstField, "3")
      .Paste(kRemapFirstField + 1, "9")
      .Hit(1);
  // 0xC0 is the bits 0x80 and 0x40, so layer 1 is the high bit of the byte and layer 2 the one
  // below it.
  RemapPasteLayers(source, target, 0xC0, map);  // layers 1 and 2 in use (kit bit order)
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(map[0], 3);
  EXPECT_EQ(map[1], 9);
}

}  // namespace
