// The fabrication and check print tool dialogs driven as a person would from
// the Art menu and directly, with their effect on the design's and the
// defaults' tool tables.
#include <gtest/gtest.h>

#include "board/shell/dialogs/FabToolDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

class FabToolDialogs : public AppShellTest {
 protected:
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. On failure it may
  // return null, so callers assert on the result before using it.
  DesignRecord* NewDesign() {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    return gCurrentDesign;
  }
  // Bit 0 of a tool is its output selection and bits 1 to 32 are its layers by number. The tool is
  // cleared first, so {2, 5} with selected true leaves just bits 0, 2 and 5 set.
  static void SetTool(LayerSet6& tool, std::initializer_list<int> layers, bool selected = false) {
    tool = LayerSet6{};
    BitPut(tool.bits, 0, selected);
    for (int n : layers) BitSet(tool.bits, n);
  }
  // Reads layers in ascending order and starts at 1, so the selection bit never appears as a
  // layer.
  static std::vector<int> Layers(const LayerSet6& tool) {
    std::vector<int> out;
    for (int16_t n = 1; n <= 32; ++n)
      if (ToolHasLayer(tool, n)) out.push_back(n);
    return out;
  }
};

TEST_F(FabToolDialogs, ConstructAddsAndRemovesLayersOnlyWithTheListOfAllLayers) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  SetTool(g->fabTools[0], {2, 5}, true);
  SetTool(g->fabTools[1], {7});
  // Only queued here; the steps run inside the menu command further down. Tool 1 is the one shown
  // at opening, without a row being picked.
  presenter_.ExpectDialog(kConstructFabToolsDialogId)
      .ExpectValue(kToolOnlyEnabled, 1)
      .Inspect([](DialogRef d) {
        EXPECT_EQ(CountDialogListRows(d, kFabToolList), 30);
        EXPECT_EQ(GetDialogListRowText(d, kFabToolList, 0).substr(0, 4), "T1: ");
        EXPECT_EQ(CountDialogListRows(d, kFabLayerList), 2);  // tool 1's own layers
        // With only the tool's layers listed, rows count its own layers: row 1 is the second of
        // {2, 5}.
        EXPECT_EQ(GetDialogListRowText(d, kFabLayerList, 1).substr(0, 4), "L5: ");
        EXPECT_FALSE(IsDialogItemEnabled(d, kFabLayerButton));
      })
      .PickRow(kFabLayerList, 0)  // does nothing while only the tool's layers show
      .Toggle(kToolOnlyEnabled)
      .Inspect([](DialogRef d) {
        // With all layers listed, row r is layer r + 1, so row 1 is layer 2, which the tool has,
        // and row 2 is layer 3, which it lacks.
        EXPECT_EQ(CountDialogListRows(d, kFabLayerList), 32);
        EXPECT_TRUE(GetDialogListRowFlag(d, kFabLayerList, 1));
        EXPECT_FALSE(GetDialogListRowFlag(d, kFabLayerList, 2));
      })
      .PickRow(kFabLayerList, 2)  // layer 3 joins
      .ExpectText(kFabLayerButton, "Remove from Tool")
      .PickRow(kFabLayerList, 4)  // layer 5 leaves
      .ExpectText(kFabLayerButton, "ADD to Fab. Tool")
      .Hit(kFabLayerButton)  // and comes back
      .Hit(kFabLayerButton)  // and leaves again
      .PickRow(kFabToolList, 1)
      .Hit(kFabToolButtonB)  // Clear Selected Tool: tool 2
      .Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2601), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // From {2, 5}: 3 joins, 5 leaves, comes back and leaves again, which ends at {2, 3}.
  EXPECT_EQ(Layers(g->fabTools[0]), (std::vector<int>{2, 3}));
  // Editing layers must not touch bit 0, the output selection.
  EXPECT_TRUE(ToolIsSelected(g->fabTools[0]));
  EXPECT_TRUE(Layers(g->fabTools[1]).empty());
  EXPECT_TRUE(IsDesignChanged());
}

TEST_F(FabToolDialogs, CancelKeepsTheToolsAndClearAllKeepsSelections) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  SetTool(g->checkTools[0], {1, 2}, true);
  SetTool(g->checkTools[4], {9});
  // A byte copy, so the comparison after Escape covers the selection bit as well as the layers.
  const LayerSet6 before = g->checkTools[0];
  presenter_.ExpectDialog(kConstructCheckToolsDialogId)
      .Inspect([](DialogRef d) { EXPECT_EQ(GetDialogListRowText(d, kFabToolList, 4).substr(0, 6), "CHK5: "); })
      .ExpectEnabled(kFabToolButtonA, false)  // until a tool is chosen
      .PickRow(kFabToolList, 0)
      .Hit(kFabToolButtonA)
      .Escape();
  // The script cleared the tools before Escape, so this shows that the clearing reaches the design
  // only through OK.
  EXPECT_FALSE(ConstructCheckTools(kDesignWindowKind));
  EXPECT_EQ(std::memcmp(&g->checkTools[0], &before, sizeof before), 0);
  // A row is picked again because the clear button is disabled each time the dialog opens. The
  // pick only enables it: tool 5 is emptied too, though tool 1 was picked.
  presenter_.ExpectDialog(kConstructCheckToolsDialogId).PickRow(kFabToolList, 0).Hit(kFabToolButtonA).Hit(1);
  EXPECT_TRUE(ConstructCheckTools(kDesignWindowKind));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(Layers(g->checkTools[0]).empty());
  EXPECT_TRUE(Layers(g->checkTools[4]).empty());
  EXPECT_TRUE(ToolIsSelected(g->checkTools[0])) << "Clear All Tools keeps the output selection";
}

TEST_F(FabToolDialogs, ToolNamesAreEditedAndTheDefaultsServeWithoutADesign) {
  // The label dialog opens from inside this one, when kToolEditName is hit, so its script is
  // queued second even though it finishes first.
  presenter_.ExpectDialog(kConstructFabToolsDialogId)
      .PickRow(kFabToolList, 2)
      .Hit(kToolEditName)
      .Inspect([](DialogRef d) { EXPECT_EQ(GetDialogListRowText(d, kFabToolList, 2), "T3: SILK TOP"); })
      .Hit(1);
  presenter_.ExpectDialog(kLayerLabelDialogId).ExpectText(3, "Label for #3").Paste(4, "SILK TOP").Hit(1);
  // Without a design, window kind 0 makes the dialog work on gDesignDefaults, whose name pool is
  // read below. Row 2 is tool 3, at index 2.
  EXPECT_TRUE(ConstructFabricationTools(0));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  Str255 name;
  GetNameEntryPString(gDesignDefaults->fabToolNames[2], gDesignDefaults->namePool, name);
  EXPECT_EQ(PStrToString(name), "SILK TOP");
}

TEST_F(FabToolDialogs, OutputSelectionFlipsRowsAndSelectAllTakesOnlyToolsWithLayers) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  // Empties every tool, so that Select All has exactly two tools with layers to find, 1 and 3.
  for (LayerSet6& t : g->fabTools) t = LayerSet6{};
  SetTool(g->fabTools[0], {1});
  SetTool(g->fabTools[2], {3, 4});
  presenter_.ExpectDialog(kSelectFabToolsDialogId)
      .ExpectEnabled(1, false)  // nothing selected for output
      .ExpectText(kToolHint, "Checked Fabrication Tools are enabled  DRC")
      .PickRow(kFabToolList, 2)
      .ExpectEnabled(1, true)
      .ExpectText(kFabLayerButton, "Deselect")
      .Inspect([](DialogRef d) {
        EXPECT_EQ(CountDialogListRows(d, kFabLayerList), 2);
        EXPECT_TRUE(GetDialogListRowFlag(d, kFabToolList, 2));
        // Only the tool list carries check marks here; the layer rows just show what the chosen
        // tool contains.
        EXPECT_FALSE(GetDialogListRowFlag(d, kFabLayerList, 0));
      })
      .PickRow(kFabToolList, 2)  // the same row flips it back
      .ExpectEnabled(1, false)
      .ExpectText(kFabLayerButton, "Select")
      .Hit(kFabToolButtonB)  // Select All
      .Hit(1);
  // The second argument picks the purpose and shows in the hint: 0 ends it with DRC, 1 with
  // Output.
  EXPECT_TRUE(SelectToolsForOutput(kDesignWindowKind, 0));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Tool 3 had been flipped off again before Select All, so its selection comes from that button,
  // and the empty tools stay unselected.
  for (int t = 0; t < 30; ++t) EXPECT_EQ(ToolIsSelected(g->fabTools[t]), t == 0 || t == 2) << t;
  // Deselecting everything disables OK, so the close box is the way out, and tool 1 must still be
  // selected afterwards.
  presenter_.ExpectDialog(kSelectFabToolsDialogId)
      .ExpectText(kToolHint, "Checked Fabrication Tools are enabled  Output")
      .Hit(kFabToolButtonA)
      .ExpectEnabled(1, false)
      .CloseBox();
  EXPECT_FALSE(SelectToolsForOutput(kDesignWindowKind, 1));
  EXPECT_TRUE(ToolIsSelected(g->fabTools[0])) << "nothing changes without OK";
}

TEST_F(FabToolDialogs, DisplayingAToolShowsItsLayersAndRevertBringsTheViewBack) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  SetTool(g->fabTools[23], {1, 11, 12, 32});
  const uint8_t normal[4] = {0xF0, 0x0F, 0x00, 0x01};
  // Set to a known view that differs from the tool's, so that Revert can be checked byte for byte.
  std::memcpy(g->visibleLayers, normal, 4);
  g->drawLayersMode = 0;
  presenter_.ExpectDialog(kDisplayToolDialogId)
      .Inspect([](DialogRef d) { EXPECT_EQ(GetDialogListRowText(d, kDisplayToolList, 23).substr(0, 5), "T24: "); })
      .PickRow(kDisplayToolList, 23)
      .Hit(1);
  DoMenuCommandId(nullptr, 2602);
  std::vector<int> visible;
  for (int n = 1; n <= 32; ++n)
    if (BitTst(g->visibleLayers, n - 1)) visible.push_back(n);
  EXPECT_EQ(visible, (std::vector<int>{1, 11, 12, 32}));
  // The mode is 1 while a tool's layers replace the normal view and 0 otherwise, so it has to
  // change together with visibleLayers.
  EXPECT_EQ(g->drawLayersMode, 1);
  // Cancelling leaves the tool's view; Revert then OK brings the normal view back.
  presenter_.ExpectDialog(kDisplayToolDialogId).Escape();
  DoMenuCommandId(nullptr, 2602);
  // Bit 10 is layer 11, one of the tool's layers.
  EXPECT_TRUE(BitTst(g->visibleLayers, 10));
  // Revert alone does not end the dialog; OK has to follow.
  presenter_.ExpectDialog(kDisplayToolDialogId).Hit(kDisplayRevert).Hit(1);
  DoMenuCommandId(nullptr, 2602);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(std::memcmp(g->visibleLayers, normal, 4), 0);
  EXPECT_EQ(g->drawLayersMode, 0);
  // Cancelling from the normal view keeps the normal view.
  presenter_.ExpectDialog(kDisplayToolDialogId).CloseBox();
  // Command 2605 opens the same display dialog as 2602.
  DoMenuCommandId(nullptr, 2605);
  EXPECT_EQ(std::memcmp(g->visibleLayers, normal, 4), 0);
}

}  // namespace
