// Edit > "Make Special Tooling..." (600) and "Global Footprint Modify..." (607)
// driven as a person would, with the tooling routines recorded through their
// hooks and the pads of a small design changed.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "board/editing/dialogs/ToolingDialogs.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

// {choice, source, destination, radius}
std::vector<std::tuple<int, int, int, int>> gMade;

// Replaces the four tooling routines by recorders, so the tests see which tool was asked for, and
// with which layers and radius, without any artwork being made.
class ToolingDialogs : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    // gMade lives at namespace scope because the recorders capture nothing. It outlasts a test, so
    // old calls must be cleared.
    gMade.clear();
    // Drill and outline templates take no radius, so 0 is recorded to keep the tuples alike.
    // Returning true reports success to the dialog.
    gBoardEditingHooks.makeDrillTemplate = [](int16_t, int16_t s, int16_t d) {
      gMade.emplace_back(1, s, d, 0);
      return true;
    };
    gBoardEditingHooks.makeSolderMask = [](int16_t, int16_t s, int16_t d, int16_t r) {
      gMade.emplace_back(2, s, d, r);
      return true;
    };
    // The last two arguments of the plane mask are not recorded, so no test here depends on them.
    gBoardEditingHooks.makePlaneMask = [](int16_t, int16_t s, int16_t d, int16_t r, int16_t, int16_t) {
      gMade.emplace_back(3, s, d, r);
      return true;
    };
    gBoardEditingHooks.makeOutlineTemplate = [](int16_t, int16_t s, int16_t d) {
      gMade.emplace_back(4, s, d, 0);
      return true;
    };
    design_ = NewBareDesign();
    ASSERT_NE(design_, nullptr);
    // Fixed starting values that the scripts rely on: the gap is the radius that a design starts
    // with, and a drill layer of 0 means that none is remembered yet.
    design_->padGap = 10;
    design_->defaultDrillLayer = 0;
    design_->designFlags[0] = design_->designFlags[1] = 0;
  }
  void TearDown() override {
    // The hooks are global, so a recorder left behind would also answer in tests of other
    // fixtures.
    gBoardEditingHooks.makeDrillTemplate = nullptr;
    gBoardEditingHooks.makeSolderMask = nullptr;
    gBoardEditingHooks.makePlaneMask = nullptr;
    gBoardEditingHooks.makeOutlineTemplate = nullptr;
    EditingTest::TearDown();
  }
  DesignRecord* design_ = nullptr;
};

TEST_F(ToolingDialogs, DrillTemplateIsMadeAgainAfterANewLayerAndItsDestinationRemembered) {
  // Looked up rather than written as a number, so the test follows whatever layer table a bare
  // design has.
  const int16_t proposed = FindLayerSlot(design_->layerAttributes, 27, 1);
  // Making a tool disables its button and Make It, so the same tool cannot be made twice by
  // accident. Changing the source from 2 to 3 enables both again, which gives the records {1, 2,
  // 20, 0} and {1, 3, 20, 0}.
  presenter_.ExpectDialog(kSpecialToolingDialogId)
      .ExpectEnabled(kToolingMakeIt, false)
      .ExpectText(kToolingSource, "2")
      .ExpectText(kToolingDestination, "31")
      .Hit(kToolingDrill)
      .ExpectText(kToolingDestination, std::to_string(proposed))
      .Paste(kToolingDestination, "20")
      .Hit(kToolingMakeIt)
      .ExpectEnabled(kToolingDrill, false)
      .ExpectEnabled(kToolingMakeIt, false)
      .Paste(kToolingSource, "3")
      .ExpectEnabled(kToolingDrill, true)
      .ExpectEnabled(kToolingMakeIt, true)
      .Hit(kToolingMakeIt)
      .Hit(kToolingDone);
  int16_t radius = 10;
  EXPECT_EQ(DoToolingCommand(kDesignWindowKind, kMakeSpecialToolingCommand, &radius), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(gMade, (std::vector<std::tuple<int, int, int, int>>{{1, 2, 20, 0}, {1, 3, 20, 0}}));
  EXPECT_EQ(design_->defaultDrillLayer, 20);
  EXPECT_TRUE(IsDesignChanged());
  // The next time the drill template is chosen at once, with its layer.
  presenter_.ExpectDialog(kSpecialToolingDialogId)
      .ExpectValue(kToolingDrill, 1)
      .ExpectEnabled(kToolingMakeIt, true)
      .ExpectText(kToolingDestination, "20")
      .CloseBox();
  // The close box answers false although the dialog opened ready to make, with layer 20 taken from
  // the drill layer saved by the first run.
  EXPECT_FALSE(MakeSpecialToolingDialog(kDesignWindowKind, &radius));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(ToolingDialogs, RefusedLayersAndRadiiMakeNothing) {
  // Walks through the refusals in one dialog. Equal layers and a plane radius of 0 each bring a
  // message. A negative mask radius asks a question, is limited to -100, and keeps Done from
  // closing the dialog.
  presenter_.ExpectDialog(kSpecialToolingDialogId)
      .Hit(kToolingOutline)
      .Paste(kToolingSource, "5")
      .Paste(kToolingDestination, "5")
      .Hit(kToolingMakeIt)  // same layers
      .Paste(kToolingDestination, "40")
      .ExpectText(kToolingDestination, "32")  // the range guard
      .Hit(kToolingPlane)
      .Paste(kToolingRadius, "0")
      .Paste(kToolingDestination, "7")
      .Hit(kToolingMakeIt)  // a plane needs a radius of 1 or more
      .Hit(kToolingSolderMask)
      .ExpectText(kToolingDestination, std::to_string(design_->defaultSolderMaskLayer))
      .Paste(kToolingDestination, "7")
      .Paste(kToolingRadius, "-10")
      .Hit(kToolingMakeIt)  // "NO"
      .Hit(kToolingMakeIt)  // "Confirm"
      .Paste(kToolingRadius, "-500")
      .ExpectText(kToolingRadius, "-100")
      .Hit(kToolingDone)
      .ExpectOpen()
      .Escape();  // closes as the close box, without making anything
  // These open while the tooling dialog is still showing, and are queued in the order they appear.
  // Item 2 declines the first time and item 1 agrees the second time, so just one mask is made.
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, kShrunkMaskQuestion).Hit(2);
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
  int16_t radius = 10;
  EXPECT_FALSE(MakeSpecialToolingDialog(kDesignWindowKind, &radius));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  std::vector<std::string> shown;
  for (const auto& m : presenter_.Messages()) shown.push_back(m.request.text);
  // The third message comes from Done, not from Make It, which only asks about a negative radius.
  EXPECT_EQ(shown, (std::vector<std::string>{kSameLayersMessage, kPlaneRadiusMessage, kNegativeRadiusMessage}));
  // The source 5 was typed for the outline and stays when another tool is chosen; only the
  // destination is proposed anew.
  EXPECT_EQ(gMade, (std::vector<std::tuple<int, int, int, int>>{{2, 5, 7, -10}}));
  EXPECT_EQ(radius, 10) << "nothing is kept without Done";
  EXPECT_EQ(design_->padGap, 10);
}

// With the footprint window the dialog works on gDesignDefaults. The design's own gap is 10, so
// the 12 shown proves that it is not the one read.
TEST_F(ToolingDialogs, DoneKeepsTheRadiusForTheFootprintEditorInTheDefaults) {
  gDesignDefaults->padGap = 12;
  presenter_.ExpectDialog(kSpecialToolingDialogId)
      .ExpectText(kToolingRadius, "12")
      .Hit(kToolingSolderMask)
      .ExpectText(kToolingDestination, std::to_string(FindLayerSlot(gDesignDefaults->layerAttributes, 2, 1)))
      .Paste(kToolingDestination, "9")
      .Hit(kToolingMakeIt)
      .Paste(kToolingRadius, "25")
      .Hit(kToolingDone);
  int16_t radius = 12;
  // The mask is made before the radius becomes 25, so Done saves the last typed radius rather than
  // the one used. The mask layer 9 is remembered as well.
  EXPECT_TRUE(MakeSpecialToolingDialog(kFootprintWindowKind, &radius));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(radius, 25);
  EXPECT_EQ(gDesignDefaults->padGap, 25);
  EXPECT_EQ(gDesignDefaults->defaultSolderMaskLayer, 9);
}

// Gives the tooling fixture two objects with four pads and one line, kind 7. Two pads share the
// outside size 60; the others have 50 and 40, so matching by size can be told from changing
// everything.
class PadModify : public ToolingDialogs {
 protected:
  void SetUp() override {
    ToolingDialogs::SetUp();
    first_ = AddObject(design_, {Element(1, Pt(100, 100), 60, 30, 60), Element(41, Pt(100, 300), 50, 20, 80),
                                 Element(7, Pt(0, 0), 10, 100, 100)});
    second_ = AddObject(design_, {Element(1, Pt(500, 100), 60, 30, 60), Element(2, Pt(500, 300), 40, 20, 70)});
    // All switches start off, so each test turns on just what it needs.
    record_ = PadModifyRecord{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 10, 10};
  }
  // Follows both handles anew on each call, so no element pointer is kept across a dialog that may
  // change the blocks.
  DesignElement& E(Handle object, int i) {
    return HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements)[i];
  }
  Handle first_ = 0, second_ = 0;
  PadModifyRecord record_{};
};

TEST_F(PadModify, MatchingPadsGetTheNewValuesAfterTheQuestion) {
  // Only the second object is selected, which lets the selected-only pass reach one pad.
  BitSet(HandleAs<DesignObject>(second_)->flags, 0);  // selected
  // The first update is aborted and counts 0; the second changes both pads of 60 to 75 and counts
  // 2. With selected-only on, 75 to 80 then reaches just the pad of the second object. Ctrl skips
  // the question, so only two confirm dialogs are queued.
  presenter_.ExpectDialog(kPadModifyDialogId)
      .Hit(kPadModifyMatch)
      .Toggle(kPadModifyOutside)
      .Paste(kPadModifyOldOutside, "60")
      .Paste(kPadModifyNewOutside, "75")
      .ExpectText(kPadModifyOldLength, "")
      .Paste(kPadModifyNewLength, "40")  // its switch is off: refused
      .ExpectText(kPadModifyNewLength, "")
      .Hit(kPadModifyUpdate)  // "Abort"
      .ExpectText(kPadModifyCount, "0")
      .Hit(kPadModifyUpdate)  // "Continue"
      .ExpectText(kPadModifyCount, "2")
      .Toggle(kPadModifySelectedOnly)
      .Paste(kPadModifyOldOutside, "75")
      .Paste(kPadModifyNewOutside, "80")
      .Hit(kPadModifyUpdate, kControlDown)  // no question with Ctrl
      .ExpectText(kPadModifyCount, "1")
      .Hit(kPadModifyDone);
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, kPadUndoQuestion).Hit(2);
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
  GlobalPadModifyDialog(kDesignWindowKind, &record_);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The one message comes from typing a new length while its switch was off; that text was also
  // thrown away.
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, kSwitchOffMessage);
  EXPECT_EQ(E(first_, 0).param[0], 75);
  // This pad went from 60 to 75 and then to 80, while the unselected one stopped at 75.
  EXPECT_EQ(E(second_, 0).param[0], 80);
  EXPECT_EQ(E(first_, 1).param[0], 50) << "another size is not matched";
  EXPECT_EQ(E(first_, 2).param[0], 10) << "lines are no pads";
  // A changed size must also widen the stored bounds, from the original 60 to at least 80.
  EXPECT_GE(E(second_, 0).bounds.right - E(second_, 0).bounds.left, 80) << "bounds follow the pad";
  EXPECT_EQ(record_.allPads, 0) << "DONE keeps the settings";
  EXPECT_EQ(record_.newOutside, 80);
  EXPECT_TRUE(IsDesignChanged());
}

TEST_F(PadModify, OnlyTheGapIsNothingAndEscapeKeepsTheOldSettings) {
  // An old value has meaning only when matching, so typing one in ALL mode is refused. The gap
  // switch by itself does not count as a change, so the update does nothing and says so.
  presenter_.ExpectDialog(kPadModifyDialogId)
      .Hit(kPadModifyAll)
      .Toggle(kPadModifyGap)
      .Paste(kPadModifyOldGap, "4")  // ALL mode
      .Hit(kPadModifyUpdate, kControlDown)
      .ExpectText(kPadModifyCount, "0")
      .Escape();  // not UPDATE: closes without keeping anything
  record_.allPads = 0;
  GlobalPadModifyDialog(kDesignWindowKind, &record_);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  std::vector<std::string> shown;
  for (const auto& m : presenter_.Messages()) shown.push_back(m.request.text);
  EXPECT_EQ(shown, (std::vector<std::string>{kMatchModeMessage, kNothingSpecifiedMessage}));
  // All and the gap switch were both pressed, so zeros here show that the dialog worked on its own
  // copy and Escape dropped it.
  EXPECT_EQ(record_.allPads, 0);
  EXPECT_EQ(record_.gapOn, 0);
  EXPECT_EQ(E(first_, 0).param[0], 60);
}

TEST_F(PadModify, KindsCycleThroughPadKindsAndAllPadsTakeTheNewKindAndGap) {
  record_.newKind = 48;
  // The kind button steps through pad kinds only. From 48 it wraps to 1, five presses reach 6, the
  // next jumps to 40, and four more give 41, 42, 43 and 45.
  presenter_.ExpectDialog(kPadModifyDialogId)
      .ExpectEnabled(kPadModifyNewKind, false)
      .Hit(kPadModifyAll)
      .Toggle(kPadModifyKind)
      .ExpectText(kPadModifyNewKind, "#48")
      .Hit(kPadModifyNewKind)
      .ExpectText(kPadModifyNewKind, "#1")  // past the non-pad kinds up to 88
      .Hit(kPadModifyNewKind)
      .Hit(kPadModifyNewKind)
      .Hit(kPadModifyNewKind)
      .Hit(kPadModifyNewKind)
      .Hit(kPadModifyNewKind)
      .ExpectText(kPadModifyNewKind, "#6")
      .Hit(kPadModifyNewKind)
      .ExpectText(kPadModifyNewKind, "#40")
      .Hit(kPadModifyNewKind)
      .Hit(kPadModifyNewKind)
      .Hit(kPadModifyNewKind)
      .Hit(kPadModifyNewKind)
      .ExpectText(kPadModifyNewKind, "#45")  // 44 is a line
      .Toggle(kPadModifyGap)
      .Paste(kPadModifyNewGap, "7")
      .Inspect([](DialogRef d) {
        // Counts the pixels that are not white, leaving out a border of 2 so that a frame alone
        // cannot pass for a drawn pad. The assertion below leaves only this inspector, not the
        // whole test.
        const QImage* preview = GetDialogItemPicture(d, kPadModifyNewPreview);
        ASSERT_NE(preview, nullptr);
        int inked = 0;
        for (int y = 2; y < preview->height() - 2; ++y)
          for (int x = 2; x < preview->width() - 2; ++x)
            if (preview->pixelColor(x, y) != Qt::white) ++inked;
        EXPECT_GT(inked, 30);
      })
      .Hit(kPadModifyUpdate, kControlDown)
      .ExpectText(kPadModifyCount, "4")
      .Hit(kPadModifyDone);
  GlobalPadModifyDialog(kDesignWindowKind, &record_);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // These are the four pads behind the count of 4. Each takes both new values in one update,
  // whatever its former kind or size.
  for (auto [object, i] : {std::pair{first_, 0}, {first_, 1}, {second_, 0}, {second_, 1}}) {
    EXPECT_EQ(E(object, i).kind, 45);
    EXPECT_EQ(E(object, i).param[3], 7);
  }
  // ALL means all pads: the line in the same object keeps its kind.
  EXPECT_EQ(E(first_, 2).kind, 7);
  EXPECT_EQ(record_.newKind, 45);
}

}  // namespace
