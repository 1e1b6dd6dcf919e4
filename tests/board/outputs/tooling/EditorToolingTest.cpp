// The Edit menu's tooling, layer, pad and text commands with the footprint
// editor in front: they work on the editor's own footprint and texts, and
// mark it changed only when they changed something.
// The footprint editor's and the tooling's object flag names differ:
// unity: alone
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/editing/dialogs/ToolingDialogs.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/tooling/Masks.h"
#include "board/outputs/tooling/Templates.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "kit/BitStrings.h"
#include "platform/testing/Testing.h"
#include "tests/board/outputs/EditorCommandsFixture.h"

namespace {

using editing_test::Element;
using editing_test::Pt;

// Layers are numbered from 1 while the layer sets are bit arrays from 0, so layer 20 is bit 19 in
// the checks below.
constexpr int16_t kSource = 2;
constexpr int16_t kDestination = 20;

// Each case scripts the dialogs first, then runs the menu command on the editor's window and
// compares the footprint, the texts, the messages and the modified mark. Cases in one test share
// the same editor, so a loop either puts the footprint back after each case or counts on what the
// earlier case left.
class EditorTooling : public editor_test::EditorCommandsTest {
 protected:
  void SetUp() override {
    EditorCommandsTest::SetUp();
    // A fatal failure in the base only returns from the base's SetUp, so without this check the
    // lines below would go on to use an editor that may not have been set up.
    if (HasFatalFailure()) return;
    editor_->currentLayer = kSource;
    // Two drilled pads, a square pad without a hole, four outline lines.
    AddElements(editor_,
                {Element(kRoundPadKind, Pt(100, 100), 60, 30, 60), Element(kSquarePadKind, Pt(100, 300), 60, 35, 60),
                 Element(kSquarePadKind, Pt(300, 300), 50, 0, 50), Line(Pt(0, 0), 400, 0), Line(Pt(0, 400), 0, 400),
                 Line(Pt(400, 400), -400, 0), Line(Pt(400, 0), 0, -400)});
    // The order matters: the visibility test lists its expected flags as NOTE, U?, OTHER. The
    // third text lies on layer 5, so that commands limited to the source layer have something to
    // pass over.
    AddText(kTextFreeDrawing, kSource, "NOTE");
    AddText(kTextRefDes, kSource, "U?");
    AddText(kTextFreeDrawing, 5, "OTHER");
    // Building the fixture must not count as a change, since the tests read the modified mark to
    // see whether the command changed anything.
    SetEditorModified(editor_, false);
  }
  void TearDown() override {
    // The hooks are globals shared with other tests. Most are cleared; the solder mask options
    // hook gets its default value back, because the shortage test sets it to null.
    gBoardShellHooks.applyTextVisibility = nullptr;
    gBoardEditingHooks.moveElementsToLayer = nullptr;
    gBoardEditingHooks.makeDrillTemplate = nullptr;
    gBoardEditingHooks.makeSolderMask = nullptr;
    gBoardEditingHooks.makePlaneMask = nullptr;
    gBoardEditingHooks.makeOutlineTemplate = nullptr;
    gOutputHooks.solderMaskOptions = OutputHooks{}.solderMaskOptions;
    EditorCommandsTest::TearDown();
  }

  // Makes a line of width 10 on the source layer that starts at from and runs by dh and dv; the
  // bounds span both end points. In SetUp the four lines follow each other around a closed square
  // of 400.
  static DesignElement Line(Point from, int16_t dh, int16_t dv) {
    DesignElement e{};
    Rect r;
    Pt2Rect(from, Point{int16_t(from.v + dv), int16_t(from.h + dh)}, &r);
    SetElement(&e, 10, dh, dv, 0, 0, 0, kLineKind, kSource, from, r);
    return e;
  }
  void AddText(int16_t pinNode, int16_t layer, const char* s) {
    TextRecord* t = NewTextRecord(&editor_->textListHead, &editor_->textListTail);
    t->style = gDefaultTextStyle;
    t->stored.layer = layer;
    t->stored.pinNode = pinNode;
    Str255 text;
    CToPStr(s, text);
    UpdateTextRecord(t, editor_->stringPool, Pt(500, 100), text);
    // The editor keeps a set of the layers that carry texts beside the records themselves, so a
    // text added by hand has to be entered there too.
    BitSet(editor_->textLayerSet, layer - 1);
  }
  uint8_t Command(uint16_t id) {
    // The editor must be in front before the command is sent, as these tests are about what the
    // commands do in that state.
    Front();
    return DoMenuCommandId(editor_->window, id);
  }
  std::vector<DesignElement> Elements() const {
    int16_t count = 0;
    const DesignElement* e = EditorElements(editor_, &count);
    // A copy, so that a list taken before a command can still be compared after the command has
    // grown or rewritten the footprint's elements.
    return std::vector<DesignElement>(e, e + count);
  }
  std::vector<DesignElement> OnLayer(int16_t layer) const {
    std::vector<DesignElement> out;
    // Keeps the footprint's order, which lets the tests check the sequence in which elements were
    // made and not just their number.
    for (const DesignElement& e : Elements())
      if (e.layer == layer) out.push_back(e);
    return out;
  }
  void Select(int index) {
    // Counts from 0, while ElementAt counts from 1: Select(1) marks the element that
    // ElementAt(editor_, 2) returns. Flag bit 0 is the selection.
    DesignElement* e = HandleAs<DesignElement>(HandleAs<DesignObject>(editor_->footprintObject)->elements);
    BitSet(e[index].flags, 0);
  }
  // The tooling dialog makes the choice once from the source to the
  // destination layer and is left with Done.
  void ExpectTooling(int16_t radio, int16_t radius = 5) {
    presenter_.ExpectDialog(kSpecialToolingDialogId)
        .Hit(radio)
        .Paste(kToolingRadius, std::to_string(radius))
        .Paste(kToolingSource, std::to_string(kSource))
        .Paste(kToolingDestination, std::to_string(kDestination))
        .Hit(kToolingMakeIt)
        .Hit(kToolingDone);
  }
  std::vector<std::string> Messages() const {
    // Holds the texts of the messages shown since the test began, not just those of the last
    // command; a loop over cases has to look at the last entry.
    std::vector<std::string> out;
    for (const auto& m : presenter_.Messages()) out.push_back(m.request.text);
    return out;
  }

  Handle kept_ = 0;  // the footprint while a case leaves the editor without one
};

// Each construction with its kinds on the destination layer, or its refusal
// with the footprint unchanged and not marked.
TEST_F(EditorTooling, SpecialToolingJoinsTheFootprintOnlyWhenSomethingIsMade) {
  struct Case {
    const char* name;
    int16_t radio;
    std::vector<int16_t> kinds;  // made on the destination layer, in order
  };
  // Elements are taken from the last to the first.
  const std::vector<Case> cases = {
      {"drill", kToolingDrill, {kMarkerKind, kMarkerKind}},
      {"outline",
       kToolingOutline,
       {kLineKind, kLineKind, kLineKind, kLineKind, kSquarePadKind, kSquarePadKind, kRoundPadKind}},
      {"solder mask", kToolingSolderMask, {kRectFilledKind, kRectFilledKind, kOvalFilledKind}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = Elements().size();
    // The solder mask asks for its options in a dialog of its own, so this case needs a second
    // script; the other constructions must not open it.
    if (c.radio == kToolingSolderMask) presenter_.ExpectDialog(kSolderMaskOptionsDialogId).Hit(1);
    ExpectTooling(c.radio);
    EXPECT_EQ(Command(kMakeSpecialToolingCommand), 1);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    std::vector<int16_t> kinds;
    for (const DesignElement& e : OnLayer(kDestination)) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(Elements().size(), before + c.kinds.size());
    EXPECT_TRUE(IsEditorModified(editor_));
    EXPECT_TRUE(BitTst(HandleAs<DesignObject>(editor_->footprintObject)->layers, kDestination - 1));
    // Put back for the next case.
    DesignObject* o = HandleAs<DesignObject>(editor_->footprintObject);
    // The new elements were added behind the old ones, so cutting the count back removes exactly
    // them. The layer bit and the modified mark are cleared as well, or the next case would pass
    // its checks on leftovers.
    o->elementCount = int16_t(before);
    BitClr(o->layers, kDestination - 1);
    SetEditorModified(editor_, false);
  }
}

TEST_F(EditorTooling, DrillSymbolsAreNumberedBySizeAtTheHoles) {
  ExpectTooling(kToolingDrill);
  EXPECT_EQ(Command(kMakeSpecialToolingCommand), 1);
  const std::vector<DesignElement> symbols = OnLayer(kDestination);
  ASSERT_EQ(symbols.size(), 2u);
  // Elements from last to first: the 35 hole first.
  EXPECT_EQ(symbols[0].param[3], 35);
  EXPECT_EQ(symbols[0].pinIndex, 1);
  EXPECT_EQ(symbols[0].point.h, 300);
  EXPECT_EQ(symbols[1].param[3], 30);
  EXPECT_EQ(symbols[1].pinIndex, 2);
  EXPECT_TRUE(Messages().empty()) << "no vias question, no templates to keep";
}

TEST_F(EditorTooling, RefusedConstructionsLeaveTheFootprintUnchanged) {
  struct Case {
    const char* name;
    int16_t radio;
    int16_t keep;  // elements kept of the seven; 0: the editor has no footprint yet
    int16_t source;
    const char* message;
  };
  // Keeping the first three elements leaves just the pads, so the perimeter lines are gone in the
  // outline case. Source layer 3 holds no elements at all, which gives the drill and solder mask
  // cases nothing to work on.
  const std::vector<Case> cases = {
      {"no footprint", kToolingDrill, 0, kSource, kNoDevicesMessage},
      {"no holes on the layer", kToolingDrill, 3, 3, kNoHolesMessage},
      {"three elements", kToolingOutline, 3, kSource, kImproperPerimeterMessage},
      {"nothing on the layer", kToolingSolderMask, 7, 3, kEmptySolderMaskMessage},
      // The footprint is no plane object: a plane mask joined to it would print
      // its clearances as copper.
      {"plane mask", kToolingPlane, 7, kSource, kPlaneMaskInEditorMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The full count is remembered because the case hides elements by lowering elementCount; the
    // elements themselves stay in the handle and come back when the count is restored.
    const int16_t all = HandleAs<DesignObject>(editor_->footprintObject)->elementCount;
    HandleAs<DesignObject>(editor_->footprintObject)->elementCount = c.keep;
    // Exchanges the footprint with the empty handle in kept_, so that the editor has none while
    // the command runs. The same exchange further down gives it back.
    if (c.keep == 0) std::swap(editor_->footprintObject, kept_);
    if (c.radio == kToolingSolderMask) presenter_.ExpectDialog(kSolderMaskOptionsDialogId).Hit(1);
    presenter_.ExpectDialog(kSpecialToolingDialogId)
        .Hit(c.radio)
        .Paste(kToolingSource, std::to_string(c.source))
        .Paste(kToolingDestination, std::to_string(kDestination))
        .Hit(kToolingMakeIt)
        .Hit(kToolingDone);
    // The command returns 1 here too: a refusal is told by the message and not by the result.
    EXPECT_EQ(Command(kMakeSpecialToolingCommand), 1);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    ASSERT_FALSE(Messages().empty());
    // Messages of earlier cases are still in the list, so the last one is compared.
    EXPECT_EQ(Messages().back(), c.message);
    // The footprint must be back before the checks below, which read its elements and its count
    // through the editor.
    if (c.keep == 0) std::swap(editor_->footprintObject, kept_);
    EXPECT_TRUE(OnLayer(kDestination).empty());
    EXPECT_EQ(HandleAs<DesignObject>(editor_->footprintObject)->elementCount, c.keep);
    EXPECT_FALSE(IsEditorModified(editor_));
    HandleAs<DesignObject>(editor_->footprintObject)->elementCount = all;
    SetEditorModified(editor_, false);
  }
}

// Short of memory at each allocation in turn, a construction joins the
// footprint whole or leaves it exactly as it was and says so (or, when not
// even its own object could be made, ends silently).
TEST_F(EditorTooling, AConstructionShortOfMemoryLeavesTheFootprintAsItWas) {
  // Without the hook no options dialog is asked, so the solder mask can be made by a direct call
  // with no script.
  gOutputHooks.solderMaskOptions = nullptr;
  struct Case {
    const char* name;
    // Plain calls to the makers instead of the menu command: their result tells whether the
    // construction was made, and no dialog runs while allocations fail.
    bool (*make)();
    size_t added;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"drill", [] { return MakeDrillTemplate(kFootprintWindowKind, kSource, kDestination); }, 2,
       kTemplateMemoryMessage},
      {"outline", [] { return MakeOutlineTemplate(kFootprintWindowKind, kSource, kDestination); }, 7,
       kTemplateMemoryMessage},
      {"solder mask", [] { return MakeSolderMask(kFootprintWindowKind, kSource, kDestination, 5); }, 3,
       kSolderMaskMemoryMessage},
  };
  const std::vector<DesignElement> before = Elements();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool whole = false, told = false;
    // Each pass lets the shortage come later, and the loop ends with the first pass that makes the
    // whole construction. The limit of 40 keeps a maker that never succeeds from looping for ever;
    // the check on whole then fails.
    for (int32_t after = 0; after < 40 && !whole; ++after) {
      const size_t shown = presenter_.Messages().size();
      bool made = false;
      {
        // The shortage lasts for this block only, so the copies and checks that follow have memory
        // again.
        testing_platform::FailingAllocation failing(after);
        made = c.make();
      }
      const std::vector<DesignElement> now = Elements();
      if (made) {
        whole = true;
        EXPECT_EQ(now.size(), before.size() + c.added) << after;
      } else {
        // Must stop the test on a mismatch: the byte comparison below reads as many elements from
        // the new list as the old one had.
        ASSERT_EQ(now.size(), before.size()) << after;
        // Comparing bytes also catches a changed flag, layer or bound in an element that was there
        // before.
        EXPECT_EQ(std::memcmp(now.data(), before.data(), before.size() * sizeof(DesignElement)), 0) << after;
        // Without even the construction's own object it ends silently.
        ASSERT_LE(presenter_.Messages().size(), shown + 1) << after;
        if (presenter_.Messages().size() > shown) {
          EXPECT_EQ(presenter_.Messages().back().request.text, c.message) << after;
          told = true;
        }
      }
    }
    EXPECT_TRUE(whole);
    // Ensures that at least one pass failed with its message; otherwise the loop could pass on
    // silent failures alone.
    EXPECT_TRUE(told) << "a shortage while the construction grew";
    HandleAs<DesignObject>(editor_->footprintObject)->elementCount = int16_t(before.size());
  }
}

TEST_F(EditorTooling, SolderMaskLeavesSelectedElementsOutAndKeepsItsOptions) {
  Select(0);
  // Item 5 switches line graphics on and item 1 confirms; the choice must then be found in the
  // editor's own options.
  presenter_.ExpectDialog(kSolderMaskOptionsDialogId).Toggle(5).Hit(1);
  ExpectTooling(kToolingSolderMask, 5);
  EXPECT_EQ(Command(kMakeSpecialToolingCommand), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  std::vector<int16_t> kinds;
  for (const DesignElement& e : OnLayer(kDestination)) kinds.push_back(e.kind);
  // Line graphics included, the selected round pad left out.
  EXPECT_EQ(kinds,
            (std::vector<int16_t>{kLineKind, kLineKind, kLineKind, kLineKind, kRectFilledKind, kRectFilledKind}));
  EXPECT_EQ(editor_->solderMaskOptions[kMaskLineGraphics], 1);
  // Openings are made from the last element to the first: four lines, then the third element, so
  // index 4 is the opening of ElementAt 3. Its box is the pad's, moved out by the clearance of 5
  // on each side.
  const DesignElement pad = ElementAt(editor_, 3);
  const DesignElement opening = OnLayer(kDestination)[4];
  EXPECT_EQ(opening.bounds.top, pad.bounds.top - 5);
  EXPECT_EQ(opening.bounds.right, pad.bounds.right + 5);
}

TEST_F(EditorTooling, MoveElementsToLayerMovesTheChosenElementsAndTexts) {
  struct Case {
    const char* name;
    int16_t footprintRadio;  // 7 + mode
    int16_t textRadio;       // 17 + mode
    size_t elementsMoved;
    size_t textsMoved;
  };
  // The footprint radios 7, 8 and 9 stand for none, all and selected; the text radios 17 and 19
  // for none and all. All text moves two and not three, because the text on layer 5 is not on the
  // source layer.
  const std::vector<Case> cases = {
      {"selected only", 9, 17, 2, 0},
      {"all", 8, 17, 7, 0},
      {"all text", 7, 19, 0, 2},
      {"nothing", 7, 17, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Marks the round pad and the second line, so that the selected case moves elements of two
    // kinds that are not neighbours.
    Select(0);
    Select(4);
    presenter_.ExpectDialog(kMoveToLayerDialogId)
        .Hit(c.footprintRadio)
        .Hit(c.textRadio)
        .Type(kMoveDestination, "9")
        .Hit(kMoveButton);
    EXPECT_EQ(Command(2313), 1);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_EQ(OnLayer(9).size(), c.elementsMoved);
    if (c.footprintRadio == 9) {
      // The moved elements keep their place in the footprint, so the pad still comes before the
      // line.
      EXPECT_EQ(OnLayer(9)[0].kind, kRoundPadKind);
      EXPECT_EQ(OnLayer(9)[1].kind, kLineKind);
    }
    size_t texts = 0;
    for (const TextRecord* t = editor_->textListHead; t; t = t->next) texts += t->stored.layer == 9;
    EXPECT_EQ(texts, c.textsMoved);
    // The mark follows from either kind of move, while the layer set, bit 8 for layer 9, follows
    // from the elements alone.
    EXPECT_EQ(IsEditorModified(editor_), c.elementsMoved + c.textsMoved > 0);
    EXPECT_EQ(BitTst(HandleAs<DesignObject>(editor_->footprintObject)->layers, 8), c.elementsMoved > 0);
    // Back onto the source layer.
    DesignElement* e = HandleAs<DesignElement>(HandleAs<DesignObject>(editor_->footprintObject)->elements);
    // All seven elements began on the source layer, so they can be set without a test. Texts are
    // put back only from layer 9, which leaves the one on layer 5 where it was.
    for (int i = 0; i < 7; ++i) e[i].layer = kSource;
    for (TextRecord* t = editor_->textListHead; t; t = t->next)
      if (t->stored.layer == 9) t->stored.layer = kSource;
    BitClr(HandleAs<DesignObject>(editor_->footprintObject)->layers, 8);
    SetEditorModified(editor_, false);
  }
}

TEST_F(EditorTooling, GlobalPadModifyCountsTheFootprintsPadsOrItsSelectedOnes) {
  struct Case {
    const char* name;
    bool selectedOnly;
    const char* newOutside;
    const char* count;
  };
  const std::vector<Case> cases = {
      {"every pad", false, "80", "3"},
      {"selected pads only", true, "90", "1"},
  };
  Select(1);
  // The record is a global that other tests may read, so it is put back at the end. The checks in
  // between are all of the kind that lets the test continue, so the last line is reached.
  const PadModifyRecord saved = gPadModifyRecord;
  gPadModifyRecord = PadModifyRecord{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 10, 10};
  gPadModifyRecord.outsideOn = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& script = presenter_.ExpectDialog(kPadModifyDialogId).Hit(kPadModifyAll);
    if (c.selectedOnly) script.Toggle(kPadModifySelectedOnly);
    // Writes through the reference, so these steps join the script begun above, after the optional
    // toggle.
    script.Paste(kPadModifyNewOutside, c.newOutside)
        .Hit(kPadModifyUpdate, kControlDown)
        .ExpectText(kPadModifyCount, c.count)
        .Hit(kPadModifyDone);
    EXPECT_EQ(Command(kGlobalPadModifyCommand), 1);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(IsEditorModified(editor_));
    SetEditorModified(editor_, false);
  }
  // The cases build on each other: the first sets the three pads to 80, the second only the
  // selected pad, the second element, to 90.
  EXPECT_EQ(ElementAt(editor_, 1).param[0], 80);
  EXPECT_EQ(ElementAt(editor_, 2).param[0], 90);
  EXPECT_EQ(ElementAt(editor_, 3).param[0], 80);
  EXPECT_EQ(ElementAt(editor_, 4).param[0], 10) << "a line is no pad";
  // A match of nothing changes nothing and leaves the footprint unmarked.
  presenter_.ExpectDialog(kPadModifyDialogId)
      .Hit(kPadModifyMatch)
      .Paste(kPadModifyOldOutside, "33")
      .Paste(kPadModifyNewOutside, "44")
      .Hit(kPadModifyUpdate, kControlDown)
      .ExpectText(kPadModifyCount, "0")
      .Hit(kPadModifyDone);
  EXPECT_EQ(Command(kGlobalPadModifyCommand), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_FALSE(IsEditorModified(editor_));
  gPadModifyRecord = saved;
}

TEST_F(EditorTooling, SetTextVisibilityHidesTheEditorsTextsAndMarksOnlyAChange) {
  struct Case {
    const char* name;
    int16_t classItem;
    bool currentLayerOnly;
    std::vector<bool> hidden;  // NOTE, U?, OTHER
    bool modified;
  };
  // The flags add up over the cases, as nothing shows the texts again: NOTE, hidden in the first,
  // is still hidden in the third. OTHER stays visible throughout, being free text on layer 5 in
  // the cases limited to layer 2 and no reference in the last.
  const std::vector<Case> cases = {
      {"free text on the current layer", int(kTextFirstClass) + kTextClassFree, true, {true, false, false}, true},
      {"the same again", int(kTextFirstClass) + kTextClassFree, true, {true, false, false}, false},
      {"references everywhere", int(kTextFirstClass) + kTextClassReferences, false, {true, true, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& script = presenter_.ExpectDialog(kTextVisibilityDialogId).Toggle(c.classItem).Hit(kTextHide);
    if (c.currentLayerOnly) script.Toggle(kTextCurrentLayerOnly);
    script.Hit(kTextUpdate).Hit(kTextDone);
    EXPECT_EQ(Command(2412), 1);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    std::vector<bool> hidden;
    for (const TextRecord* t = editor_->textListHead; t; t = t->next) hidden.push_back(TextFlag(t, kTextNotVisible));
    EXPECT_EQ(hidden, c.hidden);
    // The second case repeats the first and finds its text already hidden, so the command must
    // leave the editor unmarked.
    EXPECT_EQ(IsEditorModified(editor_), c.modified);
    SetEditorModified(editor_, false);
  }
}

}  // namespace
