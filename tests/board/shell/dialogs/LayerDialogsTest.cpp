// The layer dialogs driven as a person would: moving elements to a layer,
// the remapping table, the black-and-white patterns, the colours and the
// layer types, with what each leaves in the design.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/LayerDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Strings.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

class LayerDialogs : public AppShellTest {
 protected:
  // Uses EXPECT because it returns a value, so each caller asserts that the design is not null.
  DesignRecord* NewDesign() {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    return gCurrentDesign;
  }
  // Layers count from 1 and the name table from 0. The name is looked up through the design's
  // labelPool, so it reflects the design as it is now and not a dialog's unsaved edits.
  std::string Label(const DesignRecord* g, int16_t layer) {
    Str255 text;
    GetNameEntryPString(g->dataLayerNames[layer - 1], g->labelPool, text);
    return PStrToString(text);
  }
  bool Shown(const std::string& text) const { return MessageShown(text); }
};

TEST_F(LayerDialogs, MoveButtonsShowOnlyOnceADestinationIsTypedAndCancelGivesMinusOne) {
  MoveLayerChoices choices{};
  // Neither 0 nor 1, so the check for 0 after a cancel proves that the dialog wrote it.
  uint8_t repaint = 7;
  // The destination opens equal to the current layer and both move buttons stay hidden. Items 9
  // and 15 set footprints to 2 and nets to 4 before Escape.
  presenter_.ExpectDialog(kMoveToLayerDialogId)
      .ExpectText(kMoveCurrentLayer, "5")
      .ExpectText(kMoveDestination, "5")
      .ExpectVisible(kMoveButton, false)
      .ExpectVisible(kMoveRepaintButton, false)
      .Hit(9)
      .Hit(15)
      .Escape();
  EXPECT_EQ(MoveElementsToLayerDialog(5, &choices, &repaint), -1);
  // The choices go back even when cancelled.
  EXPECT_EQ(choices.footprints, 2);
  EXPECT_EQ(choices.nets, 4);
  EXPECT_EQ(choices.texts, 0);
  EXPECT_EQ(repaint, 0);

  // Typing 40 is held to 32, and a typed destination is what brings out the buttons. Items 8 and
  // 18 set footprints and texts to 1.
  presenter_.ExpectDialog(kMoveToLayerDialogId)
      .Hit(8)
      .Hit(18)
      .Type(kMoveDestination, "40")
      .ExpectText(kMoveDestination, "32")
      .ExpectVisible(kMoveButton, true)
      .Hit(kMoveRepaintButton);
  EXPECT_EQ(MoveElementsToLayerDialog(5, &choices, &repaint), 32);
  EXPECT_EQ(choices.footprints, 1);
  // The 4 left by the cancelled run is passed in but does not carry over.
  EXPECT_EQ(choices.nets, 0);
  EXPECT_EQ(choices.texts, 1);
  // Which button ended the dialog decides this: the repaint button gives 1, and the plain move
  // further down gives 0.
  EXPECT_EQ(repaint, 1);

  // A destination was typed, but closing the window still gives -1, so a caller can tell any
  // negative result from a layer.
  presenter_.ExpectDialog(kMoveToLayerDialogId).Type(kMoveDestination, "3").CloseBox();
  EXPECT_EQ(MoveElementsToLayerDialog(5, &choices, &repaint), -1);
  presenter_.ExpectDialog(kMoveToLayerDialogId).Type(kMoveDestination, "12").Hit(kMoveButton);
  EXPECT_EQ(MoveElementsToLayerDialog(5, &choices, &repaint), 12);
  EXPECT_EQ(repaint, 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(LayerDialogs, RemapRefusesAnOutOfRangeEntryByItsSourceLayerAndChangesTheTableOnlyOnOk) {
  int16_t table[32];
  for (int16_t n = 0; n < 32; ++n) table[n] = int16_t(n + 1);
  // Field kRemapFirstField + n is source layer n + 1. Too high a number is cut at once, 99 to 32,
  // but an erased field reads 0 and is left standing until OK refuses it. The dialog stays open,
  // so layer 7 can be given 9 and OK tried again.
  presenter_.ExpectDialog(kLayerRemapDialogId)
      .ExpectText(kRemapFirstField + 6, "7")
      .Type(kRemapFirstField + 2, "99")
      .ExpectText(kRemapFirstField + 2, "32")
      .Erase(kRemapFirstField + 6)
      .ExpectText(kRemapFirstField + 6, "0")
      .Hit(1)
      .ExpectOpen()
      .Type(kRemapFirstField + 6, "9")
      .Hit(1);
  EXPECT_EQ(LayerRemapDialog(table), 1);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  // The leading 7 is the source layer of the erased entry, not the destination.
  EXPECT_EQ(presenter_.Messages()[0].request.text, "7The Layer destination is out of range!");
  // The cut value of layer 3 is kept across the refusal and stored by the second OK.
  EXPECT_EQ(table[2], 32);
  EXPECT_EQ(table[6], 9);

  // Closed with an invalid entry: the table the paste uses stays valid.
  presenter_.ExpectDialog(kLayerRemapDialogId).Erase(kRemapFirstField).CloseBox();
  // The erased first entry would have been 0; the close box gives 2 and leaves layer 1 mapped to
  // 1.
  EXPECT_EQ(LayerRemapDialog(table), 2);
  EXPECT_EQ(table[0], 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(LayerDialogs, PatternsAreSetPerLayerAndModeAndTheThirdBankHasNoEleventhLayer) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  LayerDisplaySettings* table = &g->layerDisplayTable;
  table->displayMode = kDisplayBlackWhite;
  // A bank shows eleven layers, so the third starts at layer 23 and has only ten: button + 9 is
  // layer 32, + 1 is layer 24 and + 10 is hidden. Going back to the first bank must bring the
  // eleventh button back.
  presenter_.ExpectDialog(kPatternSettingsDialogId)
      .ExpectText(kPatternFirstLayer, "#1 - " + Label(g, 1))
      .Hit(kPatternFirstBank + 2)
      .ExpectVisible(kPatternFirstLayer + 10, false)
      .ExpectText(kPatternFirstLayer + 9, "#32 - " + Label(g, 32))
      .Hit(kPatternFirstLayer + 1)   // layer 24
      .Hit(kPatternFirstChoice + 2)  // "Grey"
      .ExpectValue(kPatternFirstChoice + 2, 1)
      .Hit(kPatternRpMode)
      .ExpectValue(kPatternStdMode, 1)
      .Hit(kPatternFirstBank)
      .ExpectVisible(kPatternFirstLayer + 10, true)
      .Hit(1);
  // The same table is passed twice, so edits land directly in the design's table.
  EXPECT_TRUE(PatternSettingsDialog(kDesignWindowKind, table, table));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The Rp mode button only brings up this message; the standard mode stays on.
  EXPECT_TRUE(Shown("Not supported in this version!"));
  EXPECT_EQ(table->displayMode, kDisplayBlackWhite);
  // Entries are indexed by layer number itself, not by number less one, and modes[0] is the black
  // and white set. The id is the choice's offset plus one: + 2 gives 3.
  EXPECT_EQ(table->entries[24].modes[0].patternId, 3);
  // The pattern is not computed from the id: in these tests id 3 goes with 2, id 4 with 4 and id 5
  // with 0.
  EXPECT_EQ(table->entries[24].modes[0].pattern, 2);

  // Cancel keeps what was chosen (the table is edited as the dialog goes) and
  // reports no confirmed change.
  presenter_.ExpectDialog(kPatternSettingsDialogId).Hit(kPatternFirstChoice + 3).Hit(2);
  EXPECT_FALSE(PatternSettingsDialog(kDesignWindowKind, table, table));
  EXPECT_EQ(table->entries[1].modes[0].patternId, 4);
  EXPECT_EQ(table->entries[1].modes[0].pattern, 4);
  // OK without a change reports none.
  presenter_.ExpectDialog(kPatternSettingsDialogId).Hit(1);
  // The result reports a confirmed change, not merely OK, so a caller can skip redrawing when it
  // is false.
  EXPECT_FALSE(PatternSettingsDialog(kDesignWindowKind, table, table));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(LayerDialogs, ControlClickOnALayerEditsItsLabelWhichGoesBackOnlyWithOk) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  LayerDisplaySettings* table = &g->layerDisplayTable;
  const std::string before = Label(g, 3);
  // Control turns a click on a layer button into a label edit; offset + 2 is layer 3. The label
  // dialog accepts the text, but item 2 then cancels the outer dialog.
  presenter_.ExpectDialog(kPatternSettingsDialogId).Hit(kPatternFirstLayer + 2, kControlDown).Hit(2);
  presenter_.ExpectDialog(kLayerLabelDialogId).Type(4, "Ground plane").Hit(1);
  PatternSettingsDialog(kDesignWindowKind, table, table);
  // Accepting the inner dialog is not enough: the label reaches the design only when the outer
  // dialog ends with OK.
  EXPECT_EQ(Label(g, 3), before);
  // The same edit through the colour dialog. The button must show the new label at once, before OK
  // stores it.
  presenter_.ExpectDialog(kLayerColorDialogId)
      .Hit(kColorFirstLayer + 2, kControlDown)
      .ExpectText(kColorFirstLayer + 2, "#3 - Ground plane")
      .Hit(1);
  presenter_.ExpectDialog(kLayerLabelDialogId).Type(4, "Ground plane").Hit(1);
  EXPECT_TRUE(LayerColorDialog(kDesignWindowKind, table, table));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Label(g, 3), "Ground plane");
}

TEST_F(LayerDialogs, ColoursFollowTheModeTheToggleAndTheBank) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  LayerDisplaySettings* table = &g->layerDisplayTable;
  table->displayMode = kDisplayBlackWhite;
  // A colour click goes to whichever target is active: the chosen layer, the background while its
  // toggle is on, or the grid while its toggle is on. Turning on the grid toggle ends the
  // background edit, and picking a layer switches the grid toggle off.
  presenter_.ExpectDialog(kLayerColorDialogId)
      .ExpectVisible(kColorFirstColour + 2, false)  // Red hidden in black and white
      .Hit(kColorFirstMode + 2)                     // Color
      .ExpectVisible(kColorFirstColour + 2, true)
      .Hit(kColorFirstLayer + 3)   // layer 4
      .Hit(kColorFirstColour + 2)  // Red
      .ExpectValue(kColorFirstColour + 2, 1)
      .Hit(kColorBackToggle)
      .Hit(kColorFirstColour + 4)  // Blue background
      .ExpectValue(kColorFirstColour + 4, 1)
      .Hit(kColorGridToggle)  // background commits, grid on
      .ExpectValue(kColorBackToggle, 0)
      .Hit(kColorFirstColour + 7)  // Yellow grid
      .Hit(kColorFirstBank + 2)
      .ExpectVisible(kColorFirstLayer + 10, false)
      .Hit(kColorFirstLayer + 1)  // layer 24: the grid toggle goes off
      .ExpectValue(kColorGridToggle, 0)
      .Hit(1);
  EXPECT_TRUE(LayerColorDialog(kDesignWindowKind, table, table));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(table->displayMode, kDisplayColour);
  // Layer 4 was coloured in Color mode, so the value is in modes[2] of entry 4. The braces make a
  // temporary int32_t, so EXPECT_EQ takes its reference to that and not to the table's field.
  EXPECT_EQ(int32_t{table->entries[4].modes[2].colour}, kColourRed);
  EXPECT_EQ(int32_t{table->colourBackground}, kColourBlue);
  EXPECT_EQ(int32_t{table->gridColour}, kColourYellow);

  // In black and white, any colour but white is black, for a layer and a
  // background alike.
  table->displayMode = kDisplayBlackWhite;
  // White to start with, so that turning black is visible.
  table->bwBackground = kColourWhite;
  // The same colour item is used for layer 6 and then for the background. The second click on the
  // background toggle ends that edit before Escape.
  presenter_.ExpectDialog(kLayerColorDialogId)
      .Hit(kColorFirstLayer + 5)
      .Hit(kColorFirstColour + 1)
      .Hit(kColorBackToggle)
      .Hit(kColorFirstColour + 1)
      .Hit(kColorBackToggle)
      .Escape();
  // Escape reports no confirmed change, but as the dialog works on the table it was given, both
  // blacks remain.
  EXPECT_FALSE(LayerColorDialog(kDesignWindowKind, table, table));
  EXPECT_EQ(int32_t{table->entries[6].modes[0].colour}, kColourBlack);
  EXPECT_EQ(int32_t{table->bwBackground}, kColourBlack);

  // The background was black when this run opened, so Restore goes back to white and not to the
  // values at opening. The close box does not undo it.
  presenter_.ExpectDialog(kLayerColorDialogId).Hit(kColorRestore).CloseBox();
  EXPECT_FALSE(LayerColorDialog(kDesignWindowKind, table, table));
  EXPECT_EQ(int32_t{table->bwBackground}, kColourWhite);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(LayerDialogs, ThePatternButtonOfTheColourDialogRunsThePatternDialogOnTheSameTable) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  LayerDisplaySettings* table = &g->layerDisplayTable;
  table->displayMode = kDisplayBlackWhite;
  presenter_.ExpectDialog(kLayerColorDialogId).Hit(kColorPatterns).Hit(1);
  // Opens from the pattern button while the colour dialog is still up, so it comes second in the
  // queue. Both dialogs end with OK.
  presenter_.ExpectDialog(kPatternSettingsDialogId).Hit(kPatternFirstChoice + 4).Hit(1);
  EXPECT_TRUE(LayerColorDialog(kDesignWindowKind, table, table));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The pattern dialog's choice is in the design's table after the colour dialog closes: offset +
  // 4 gives id 5 for layer 1.
  EXPECT_EQ(table->entries[1].modes[0].patternId, 5);
  EXPECT_EQ(table->entries[1].modes[0].pattern, 0);
}

// A table that ends where its block ends: the dialogs copy it by its own
// size, so the sanitizer build sees no access past it.
TEST_F(LayerDialogs, TheDisplayTableIsCopiedByItsOwnSize) {
  // Two separate blocks, each exactly one table long, so a copy by a larger size would run past
  // the end of its block.
  auto working = std::make_unique<LayerDisplaySettings>();
  auto destination = std::make_unique<LayerDisplaySettings>();
  ResetLayerDisplay(3, working.get());
  working->displayMode = kDisplayColour;
  presenter_.ExpectDialog(kLayerColorDialogId).Hit(kColorFirstColour + 6).Hit(1);
  // Working and destination differ here, unlike in the other tests, so the comparison shows that
  // OK copies the whole table across.
  EXPECT_TRUE(LayerColorDialog(0, working.get(), destination.get()));
  EXPECT_EQ(std::memcmp(working.get(), destination.get(), sizeof(LayerDisplaySettings)), 0);
  // No layer was picked, so the colour went to layer 1, in modes[2] because the table is in colour
  // mode.
  EXPECT_EQ(int32_t{destination->entries[1].modes[2].colour}, kColourMagenta);
  presenter_.ExpectDialog(kPatternSettingsDialogId).Hit(kPatternFirstChoice + 1).Hit(1);
  EXPECT_TRUE(PatternSettingsDialog(0, working.get(), working.get()));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(LayerDialogs, LayerTypesAreAssignedAndRemovedFromTheListAndTheButton) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  // An attribute is the type's list row plus one, and 0 means none. Layer 1 therefore opens with
  // row 0 checked.
  g->layerAttributes[0] = 1;
  g->layerAttributes[4] = 0;
  // Picking a checked type removes it and picking another replaces it, since a layer holds one
  // type. The button removes the current type or, when there is none, assigns the chosen row, so
  // its two hits at the end take row 6 away and put it back.
  presenter_.ExpectDialog(kLayerAttributesDialogId)
      .Inspect([](DialogRef d) {
        EXPECT_EQ(CountDialogListRows(d, kAttributeLayerList), 32);
        EXPECT_EQ(CountDialogListRows(d, kAttributeTypeList), 30);
        EXPECT_EQ(GetDialogListRowText(d, kAttributeTypeList, 29), "Rats Nest");
        EXPECT_TRUE(GetDialogListRowFlag(d, kAttributeTypeList, 0));
      })
      .ExpectText(kAttributeButton, "Remove Attribute")
      .PickRow(kAttributeTypeList, 0)  // the checked type of layer 1: removed
      .Inspect([](DialogRef d) { EXPECT_FALSE(GetDialogListRowFlag(d, kAttributeTypeList, 0)); })
      .ExpectText(kAttributeButton, "Assign Attribute To Layer")
      .PickRow(kAttributeLayerList, 4)
      .PickRow(kAttributeTypeList, 19)  // "Bottom Traces" for layer 5
      .ExpectText(kAttributeButton, "Remove Attribute")
      .PickRow(kAttributeTypeList, 6)  // "Inner 2" instead
      .Inspect([](DialogRef d) {
        EXPECT_FALSE(GetDialogListRowFlag(d, kAttributeTypeList, 19));
        EXPECT_TRUE(GetDialogListRowFlag(d, kAttributeTypeList, 6));
      })
      .Hit(kAttributeButton)  // and away again
      .ExpectText(kAttributeButton, "Assign Attribute To Layer")
      .Hit(kAttributeButton)
      .Hit(1);
  EXPECT_TRUE(LayerAttributesDialog(kDesignWindowKind));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(g->layerAttributes[0], 0);
  // Row 6 plus one, assigned again by the last button hit.
  EXPECT_EQ(g->layerAttributes[4], 7);

  int16_t before[32];
  std::memcpy(before, g->layerAttributes, sizeof before);
  // Changes both a type and a label before item 2 cancels, so the two checks at the end cover the
  // attributes and the name separately.
  presenter_.ExpectDialog(kLayerAttributesDialogId).PickRow(kAttributeTypeList, 3).Hit(kAttributeEditName).Hit(2);
  presenter_.ExpectDialog(kLayerLabelDialogId).Type(4, "Top copper").Hit(1);
  EXPECT_FALSE(LayerAttributesDialog(kDesignWindowKind));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(std::memcmp(before, g->layerAttributes, sizeof before), 0);
  EXPECT_NE(Label(g, 1), "Top copper");
}

}  // namespace
