// The sheet's selection and the operations every editing command relies on,
// checked on sheets built in code: what clearing, deleting and placing leave
// behind, with the nets' invariants after each step.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Scrap.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/PageGrid.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/WiringHookup.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/editing/EditingFixture.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/support/SheetFixtures.h"

using editing_test::NetInvariantFaults;
using sheet_fixture::AddComponent;
using sheet_fixture::AddNode;
using sheet_fixture::AddText;
using sheet_fixture::AddWire;

namespace {

// Counts are taken by walking the sheet's own lists rather than by reading its stored counters, so
// a test sees what an operation really left linked.
class SheetSelection : public editing_test::EditingSheet {
 protected:
  int32_t CountComponents() const {
    int32_t n = 0;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next) ++n;
    return n;
  }
  // A wire sits in the wireSlots of the nodes at both its ends, so a plain walk would meet it
  // twice. It is counted at its start node, or at its end node when startNode is null, which keeps
  // a wire with an open start in the total.
  int32_t CountWires() const {
    int32_t n = 0;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        for (SheetWire* w : node->wireSlots)
          if (w && (w->startNode == node || (!w->startNode && w->endNode == node))) ++n;
    return n;
  }
};

TEST_F(SheetSelection, ClearingLeavesNothingSelectedAndNothingCurrent) {
  sheet_fixture::SmallSheet small = sheet_fixture::BuildSmallSheet();
  SheetRecord* sheet = small.sheet;
  // The selection is set up by hand: flags on the objects, the counters, and the single and
  // current pointers. The flags are ORed in so that the bits the sheet was built with survive, and
  // the checks below can tell clearing the selected bit from zeroing the whole byte.
  small.component->stored.componentFlags[0] |= kComponentSelected;
  SetTextFlagsWord(small.refDes, TextFlagsWord(small.refDes) | kTextFlagSelected);
  small.junction->stored.flags[0] |= kNodeSelected;
  small.net->stored.flags[0] |= kNetSelected;
  BusOf(small.bus)->flags[0] |= kSegmentSelected;
  SegmentsOf(small.bus)[0].flags[0] |= kSegmentSelected;
  sheet->selectedComponentCount = sheet->selectedTextCount = sheet->selectedSegmentCount = 1;
  sheet->singleSelectedComponent = small.component;
  sheet->singleSelectedText = small.refDes;
  sheet->currentNet = small.net;
  sheet->currentWire = small.pinWire;
  sheet->currentBus = small.bus;
  sheet->currentSegment = 1;

  ClearSheetSelection(sheet);

  EXPECT_FALSE(small.component->stored.componentFlags[0] & kComponentSelected);
  EXPECT_EQ(small.component->stored.componentFlags[0], kComponentPackaged) << "other flags stay";
  EXPECT_FALSE(TextFlagsWord(small.refDes) & kTextFlagSelected);
  EXPECT_TRUE(TextFlagsWord(small.refDes) & kTextFlagHidden) << "other flags stay";
  EXPECT_FALSE(small.junction->stored.flags[0] & kNodeSelected);
  EXPECT_FALSE(small.net->stored.flags[0] & kNetSelected);
  EXPECT_FALSE(BusOf(small.bus)->flags[0] & kSegmentSelected);
  EXPECT_FALSE(SegmentsOf(small.bus)[0].flags[0] & kSegmentSelected);
  // The removable text counter joins the sum although the setup above never raised it. One total
  // of 0 covers all four counters.
  EXPECT_EQ(sheet->selectedComponentCount + sheet->selectedTextCount + sheet->selectedSegmentCount +
                sheet->selectedRemovableTextCount,
            0);
  EXPECT_EQ(sheet->singleSelectedComponent, nullptr);
  EXPECT_EQ(sheet->singleSelectedText, nullptr);
  EXPECT_EQ(sheet->currentWire, nullptr);
  EXPECT_EQ(sheet->currentNet, nullptr);
  EXPECT_EQ(sheet->currentBus, 0u);
  EXPECT_EQ(sheet->currentSegment, 0);
  // Clearing also puts the anchors back to kNoSheetPoint. One coordinate of each anchor is
  // compared.
  EXPECT_EQ(sheet->anchorStart.h, kNoSheetPoint.h);
  EXPECT_EQ(sheet->anchorEnd.v, kNoSheetPoint.v);
  EXPECT_EQ(NetInvariantFaults(sheet), "");
  // This sheet came from BuildSmallSheet and is separate from the fixture's sheet_, so the test
  // disposes of it itself.
  DisposeSheetRecord(sheet);
}

// Deleting component A with and without its wiring (Shift held).
struct DeleteCase {
  const char* shows;
  bool shiftHeld;
  int32_t wiresLeft;
  bool netLeft;
};
// The sheet fixture supplies the test base and WithParamInterface adds GetParam, so the same
// helpers serve the parameterised cases.
class DeletingComponents : public SheetSelection, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeletingComponents, TakeTheirTextsAndWiringUnlessShiftIsHeld) {
  const DeleteCase& c = GetParam();
  BuildPair();
  Select(a_);
  // The clipboard gets known contents before the change count is read, so the test's own put is
  // not mistaken for one made by the deletion.
  ZeroScrap();
  PutScrapText("kept on the clipboard");
  const int32_t scrapCount = GetScrapChangeCount();

  DeleteSheetSelection(sheet_, c.shiftHeld);

  EXPECT_EQ(CountComponents(), 1) << c.shows;
  // With one component left, the head of the list must be B itself. This shows that A was the one
  // unlinked and that the list was closed up behind it.
  EXPECT_EQ(sheet_->firstComponent, b_);
  EXPECT_EQ(FindComponentRefDesText(sheet_->firstText, 1), nullptr) << "the designator goes with its component";
  // With Shift the wire survives with an open end. CountWires still finds it even if its startNode
  // has become null, because it then counts the wire at its end node.
  EXPECT_EQ(CountWires(), c.wiresLeft) << c.shows;
  EXPECT_EQ(sheet_->firstNet != nullptr, c.netLeft) << c.shows;
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(sheet_->selectedComponentCount, 0);
  EXPECT_EQ(GetScrapChangeCount(), scrapCount) << "the clipboard is never touched";
  EXPECT_EQ(GetScrapData("text/plain"), "kept on the clipboard");
  EXPECT_EQ(NetInvariantFaults(sheet_), "") << c.shows;
}

// The values after the description are shiftHeld, wiresLeft and netLeft. Without Shift, 0 wires
// and no net are expected. With Shift, 1 wire is expected and the net that holds it stays.
INSTANTIATE_TEST_SUITE_P(Cases, DeletingComponents,
                         ::testing::Values(DeleteCase{"the wire at the pin goes, and the net with no pin left", false,
                                                      0, false},
                                           DeleteCase{"Shift keeps the wire, its end left open", true, 1, true}));

TEST_F(SheetSelection, DeletingANetSymbolDeletesTheWireThatJoinsIt) {
  BuildPair();
  a_->stored.componentFlags[0] |= kComponentNetSymbol;
  Select(a_);
  // The wire carries its own mark for the end at a net symbol, so the test sets it along with the
  // component flag to keep the two in agreement.
  wire_->flags[0] |= kWireNetSymbolEnd;

  DeleteSheetSelection(sheet_, false);

  EXPECT_EQ(CountComponents(), 1);
  EXPECT_EQ(sheet_->firstComponent, b_);
  EXPECT_EQ(CountWires(), 0);
  EXPECT_EQ(NetInvariantFaults(sheet_), "");
}

TEST_F(SheetSelection, DeletingAWireThatDividesItsNetAsksFirst) {
  // Answer 2 cancels and answer 1 proceeds. The sheet is renewed in each round, so the net is
  // whole and the sheet unmodified before either answer is given.
  for (int16_t answer : {2, 1}) {
    SCOPED_TRACE(answer == 1 ? "Proceed" : "Cancel");
    RenewSheet();
    // A and C meet at junction J1, B and D at J2; the wire J1-J2 holds the net together.
    SheetNet* net = Net("N1");
    SheetNetNode *a, *b, *c, *d;
    Part(1, Point{100, 100}, net, &a);
    Part(2, Point{100, 300}, net, &b);
    Part(3, Point{150, 150}, net, &c);
    Part(4, Point{150, 250}, net, &d);
    SheetNetNode* j1 = sheet_fixture::AddNode(net, Point{100, 150}, nullptr);
    SheetNetNode* j2 = sheet_fixture::AddNode(net, Point{100, 250}, nullptr);
    // Points are given as v, then h, so A, J1, J2 and B lie on one horizontal line, with C below
    // J1 and D below J2. The number after a node is the place the wire takes there: J1 and J2 each
    // use 1, 3 and 4, so no two wires claim the same place.
    AddWire(sheet_, a, 1, j1, 3, Point{100, 100}, Point{100, 150}, 1);
    SheetWire* middle = AddWire(sheet_, j1, 1, j2, 3, Point{100, 150}, Point{100, 250}, 2);
    AddWire(sheet_, j2, 1, b, 1, Point{100, 250}, Point{100, 300}, 3);
    AddWire(sheet_, j1, 4, c, 1, Point{100, 150}, Point{150, 150}, 4);
    AddWire(sheet_, j2, 4, d, 1, Point{100, 250}, Point{150, 250}, 5);
    // The net is wired by hand, so its invariants are asserted before the deletion. A fault
    // reported afterwards then comes from the deletion and not from the setup.
    ASSERT_EQ(NetInvariantFaults(sheet_), "");
    // No component, text or segment is selected here, so the current wire is what
    // DeleteSheetSelection has to act on.
    sheet_->currentNet = net;
    sheet_->currentWire = middle;
    // The answer is queued before the call because the dialog comes up, and is answered, while
    // DeleteSheetSelection is running.
    presenter_.ExpectDialog(kConfirmationDialogId).Hit(answer);
    DeleteSheetSelection(sheet_, false);
    int32_t nets = 0;
    for (SheetNet* n = sheet_->firstNet; n; n = n->next) ++nets;
    // Divided, each junction holds two wires and so joins them into one.
    EXPECT_EQ(CountWires(), answer == 1 ? 2 : 5);
    // Proceeding leaves one net for A and C and another for B and D. Of the 5 wires the middle one
    // goes, and the two at each junction become one, which gives 2. Cancelling keeps the single
    // net with all 5.
    EXPECT_EQ(nets, answer == 1 ? 2 : 1);
    EXPECT_EQ(SheetIsModified(sheet_), answer == 1);
    EXPECT_EQ(NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
}

TEST_F(SheetSelection, DeletingTheCurrentBusSegmentTakesTheWiresOnIt) {
  for (int16_t answer : {2, 1}) {
    SCOPED_TRACE(answer == 1 ? "Proceed" : "Cancel");
    RenewSheet();
    std::vector<SheetWire*> wires;
    Handle bus = BuildBus({200, 300}, &wires);
    // A selected segment is recorded in several places: its own flag, the flag on its bus, the
    // sheet's count, and the current bus and segment. They are set together so that the deletion
    // starts from a consistent selection.
    SegmentsOf(bus)[0].flags[0] |= kSegmentSelected;
    BusOf(bus)->flags[0] |= kSegmentSelected;
    sheet_->selectedSegmentCount = 1;
    sheet_->currentBus = bus;
    // currentSegment holds the segment's number, not its index in the array.
    sheet_->currentSegment = SegmentsOf(bus)[0].number;
    presenter_.ExpectDialog(kConfirmationDialogId).Hit(answer);
    DeleteSheetSelection(sheet_, false);
    if (answer == 1) {
      EXPECT_EQ(sheet_->firstBus, 0u) << "the bus went with its last segment";
      EXPECT_EQ(CountWires(), 0);
      EXPECT_EQ(sheet_->firstNet, nullptr) << "nets left without wires go";
      EXPECT_EQ(CountComponents(), 2) << "the parts stay";
      EXPECT_TRUE(SheetIsModified(sheet_));
    } else {
      // After Cancel the same bus handle must still head the list, with both wires in place and
      // the sheet unmodified.
      EXPECT_EQ(sheet_->firstBus, bus);
      EXPECT_EQ(CountWires(), 2);
      EXPECT_FALSE(SheetIsModified(sheet_));
    }
    EXPECT_EQ(NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
}

TEST_F(SheetSelection, PlacingNamesAndDesignatesByThePreferences) {
  struct Case {
    const char* shows;
    uint8_t componentFlags;
    uint16_t labelOptions;
    const char* refDes;  // nullptr: no designator text
    bool refDesVisible;
    bool nameText;
    // Checked only when a name text is expected, so its value has no effect in the second case.
    bool nameVisible;
  };
  const Case cases[] = {
      {"a part gets the next designator, shown by default", 0, kRefDesVisible | kNamesVisible, "U1", true, true, true},
      {"names hidden by default: the NAME text stays hidden", 0, kRefDesVisible, "U1", true, false, false},
      {"a graphic shape gets no designator and its texts stay hidden", kComponentPlainGraphic,
       kRefDesVisible | kNamesVisible, "", false, true, false},
  };
  // Placement needs an open library with a current entry. Without these PlaceCurrentSymbolAt
  // returns null, as the next test shows.
  gOpenSymbolLibrary.open = true;
  gOpenSymbolLibrary.currentOrdinal = 1;
  // This hook rounds each coordinate to the nearest multiple of 9. For v, 103 + 4 = 107, and 107 /
  // 9 * 9 gives 99. For h, 205 + 4 = 209, which gives 207.
  gSchematicDatabaseHooks.snapSheetPoint = [](Point* p) {
    p->h = int16_t((p->h + 4) / 9 * 9);
    p->v = int16_t((p->v + 4) / 9 * 9);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    // A new sheet for each case starts the designators afresh, so both of the first two cases
    // expect U1.
    SheetRecord* sheet = NewSheetRecord();
    gSchematicPrefs->labelOptions = c.labelOptions;
    gSchematicPrefs->namingOptions = kAutoRefDes;
    DisposeLibrarySymbol(&gPlacementSymbol);  // a symbol an earlier case left current
    gPlacementSymbol = sheet_fixture::BuildTestSymbol("OPAMP", 1, 3);
    gPlacementSymbol.componentFlags[0] = c.componentFlags;
    SheetComponent* placed = PlaceCurrentSymbolAt(sheet, Point{103, 205});
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->stored.position.h, 207) << "the point is snapped";
    EXPECT_EQ(placed->stored.position.v, 99);
    SheetText* refDes = FindComponentRefDesText(sheet->firstText, placed->stored.componentId);
    // A null refDes would skip these checks. All three cases supply a string, so a designator text
    // must exist even for the graphic shape, where it has to be hidden.
    if (c.refDes) {
      ASSERT_NE(refDes, nullptr);
      EXPECT_EQ(SheetTextString(refDes, sheet->namePool), c.refDes);
      EXPECT_EQ(!(TextFlagsWord(refDes) & kTextFlagHidden), c.refDesVisible);
    }
    SheetText* name = FindComponentNameText(placed, sheet->firstText);
    EXPECT_EQ(name != nullptr, c.nameText);
    if (name) {
      EXPECT_EQ(SheetTextString(name, sheet->namePool), "OPAMP");
      EXPECT_EQ(!(TextFlagsWord(name) & kTextFlagHidden), c.nameVisible);
    }
    EXPECT_TRUE(SheetIsModified(sheet));
    DisposeLibrarySymbol(&gPlacementSymbol);
    DisposeSheetRecord(sheet);
  }
  // The library and the hook are globals that outlive the test. They are put back so that later
  // tests start with no library open and no snapping.
  gOpenSymbolLibrary = SymbolLibrary{};
  gSchematicDatabaseHooks.snapSheetPoint = nullptr;
}

TEST_F(SheetSelection, NothingIsPlacedWithoutACurrentLibraryEntry) {
  DisposeLibrarySymbol(&gPlacementSymbol);  // a symbol an earlier case left current
  // A complete symbol is ready to place, so the refusal can be put down to the library having no
  // current entry.
  gPlacementSymbol = sheet_fixture::BuildTestSymbol("OPAMP", 1, 3);
  EXPECT_EQ(PlaceCurrentSymbolAt(sheet_, Point{100, 100}), nullptr);
  EXPECT_EQ(sheet_->firstComponent, nullptr);
  EXPECT_FALSE(SheetIsModified(sheet_));
  DisposeLibrarySymbol(&gPlacementSymbol);
}

TEST_F(SheetSelection, AnEmptyInPlaceTextLeavesNoTextBehind) {
  // The state is static because the lambda handed over below captures nothing, and such a lambda
  // can return the address of a static local but not of an automatic one.
  static SheetTextEditState edit;
  HandTextsBeingTyped([](SheetRecord*) { return &edit; });
  for (const char* typed : {"", "NOTE \\SHT#"}) {
    SCOPED_TRACE(typed);
    edit = SheetTextEditState{true, typed, Rect{10, 20, 22, 80}, nullptr};
    SheetText* before = sheet_->lastText;
    CommitSheetTextEdit(sheet_);
    EXPECT_FALSE(edit.active) << "the edit ends";
    // New texts are looked for at the tail of the list, so an unchanged lastText means that the
    // commit added nothing there.
    if (*typed == 0) {
      EXPECT_EQ(sheet_->lastText, before);
    } else {
      ASSERT_NE(sheet_->lastText, before);
      EXPECT_EQ(sheet_->lastText->stored.textKind, kTextLoose);
      EXPECT_EQ(sheet_->lastText->stored.ownerId, 0);
      // The source string is compared, so the backslash sequence must be stored just as it was
      // typed.
      EXPECT_EQ(GetSheetTextSource(sheet_->lastText, sheet_->namePool), typed);
      EXPECT_EQ(sheet_->lastText->stored.bounds.top, 10);
      EXPECT_EQ(sheet_->lastText->stored.bounds.left, 20);
    }
  }
  // The provider is withdrawn so that later tests do not get this test's edit state.
  HandTextsBeingTyped(nullptr);
}

// Short of memory anywhere in committing, the typed text is kept whole or not
// at all, and then the shortage is said: never an empty text.
TEST_F(SheetSelection, AnInPlaceTextShortOfMemoryIsKeptWholeOrSaidSo) {
  static SheetTextEditState typing;
  HandTextsBeingTyped([](SheetRecord*) { return &typing; });
  SheetText* before = sheet_->lastText;
  // The commit is described as callbacks, which ExpectTypingKeptWholeOrRefused uses to open an
  // edit, commit it, look for the result and drop it again.
  TypingCommit c;
  c.pool = sheet_->namePool;
  // The whole state is assigned anew at each opening, so nothing of an earlier attempt, such as a
  // cleared active flag, carries over.
  c.open = [&](const std::string& typed) { typing = SheetTextEditState{true, typed, Rect{10, 20, 22, 80}, nullptr}; };
  c.commit = [&] {
    CommitSheetTextEdit(sheet_);
    EXPECT_FALSE(typing.active);
  };
  // An added text is recognised by the tail having moved away from before. This holds over
  // repeated attempts as long as drop removes the added text, which brings the tail back.
  c.added = [&] { return sheet_->lastText != before ? sheet_->lastText : nullptr; };
  c.drop = [&](SheetText* t) { DeleteSheetText(t, &sheet_->firstText, &sheet_->lastText); };
  ExpectTypingKeptWholeOrRefused(presenter_, c);
  HandTextsBeingTyped(nullptr);
}

TEST_F(SheetSelection, ContentBoundsLeaveOutHiddenSpiceAndInterfaceTexts) {
  BuildPair();
  // Each text to be left out gets bounds well away from the pair: the loose one reaches to 5000,
  // the SPICE one lies at 3000 and the interface one at negative coordinates. If any of them were
  // included, the result would visibly grow.
  SetTextFlagsWord(AddText(sheet_, kTextLoose, "HIDDEN", 0), kTextFlagHidden);
  AddText(sheet_, kTextSpice, "SPICE", 0)->stored.bounds = Rect{3000, 3000, 3010, 3100};
  AddText(sheet_, kTextInterface, "IF", 0)->stored.bounds = Rect{-50, -50, -40, -20};
  for (SheetText* t = sheet_->firstText; t; t = t->next)
    if (t->stored.textKind == kTextLoose) t->stored.bounds = Rect{0, 0, 5000, 5000};
  Rect bounds;
  ASSERT_TRUE(GetSheetContentBounds(sheet_, &bounds, false));
  // The expected rectangle is built up independently as the union of both components, their
  // designator texts and the wire between them.
  Rect expected = a_->stored.bounds;
  UnionRect(&expected, &b_->stored.bounds, &expected);
  for (SheetText* t = sheet_->firstText; t; t = t->next)
    if (t->stored.textKind == kTextRefDes) UnionRect(&expected, &t->stored.bounds, &expected);
  Rect wire = wire_->bounds;
  UnionRect(&expected, &wire, &expected);
  EXPECT_EQ(bounds.top, expected.top);
  EXPECT_EQ(bounds.left, expected.left);
  EXPECT_EQ(bounds.bottom, expected.bottom);
  EXPECT_EQ(bounds.right, expected.right);
}

TEST(PageGrid, FreeAreasAreFoundTopRowsFirstAndCentred) {
  PageGrid grid;
  // Cells of 100 by 100 over an area 500 high and 400 wide give 5 rows and 4 columns.
  ASSERT_TRUE(SetupPageGrid(&grid, 100, 100, Rect{0, 0, 500, 400}));
  EXPECT_EQ(grid.rows, 5);
  EXPECT_EQ(grid.columns, 4);
  Rect taken{0, 0, 150, 250};  // rows 0-1, columns 0-2
  MarkPagesInRect(&grid, &taken, true);
  // MarkPagesInRect rewrites the rectangle from coordinates to the range of cells it covers, both
  // ends included: bottom 150 becomes row 1 and right 250 becomes column 2.
  EXPECT_EQ(taken.bottom, 1);
  EXPECT_EQ(taken.right, 2);
  // The column comes before the row in these calls: column 2, row 1 is the last cell taken, while
  // column 3, row 0 is still free.
  EXPECT_TRUE(PageCellSet(&grid, 2, 1));
  EXPECT_FALSE(PageCellSet(&grid, 3, 0));
  EXPECT_FALSE(PageCellSet(&grid, 9, 9)) << "outside the grid is never set";
  struct Case {
    const char* shows;
    Rect item;
    bool found;
    Rect placed;
  };
  // The 20 by 40 item goes to column 3 of row 0, at top (100 - 20) / 2 = 40 and left 300 + (100 -
  // 40) / 2 = 330. The 150 wide item needs two columns, first free in row 2, so top is 200 + 40 =
  // 240 and left is (200 - 150) / 2 = 25. The 450 high item would need all 5 rows in two columns,
  // but in rows 0 and 1 only column 3 is free.
  const Case cases[] = {
      {"a small item takes the first free cell, centred in it", Rect{0, 0, 20, 40}, true, Rect{40, 330, 60, 370}},
      {"a wider item needs two free columns: the rows below", Rect{0, 0, 20, 150}, true, Rect{240, 25, 260, 175}},
      {"an item taller and wider than the free room finds none", Rect{0, 0, 450, 150}, false, Rect{0, 0, 450, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    // FindFreeGridArea moves the rectangle in place, so it works on a copy. When nothing is found
    // the rectangle must come back unchanged, as the last case checks.
    Rect r = c.item;
    EXPECT_EQ(FindFreeGridArea(&grid, &r), c.found);
    EXPECT_EQ(r.top, c.placed.top);
    EXPECT_EQ(r.left, c.placed.left);
    EXPECT_EQ(r.bottom, c.placed.bottom);
    EXPECT_EQ(r.right, c.placed.right);
  }
  SetPageCell(&grid, 2, 1, false);
  EXPECT_FALSE(PageCellSet(&grid, 2, 1));
  DisposePageGrid(&grid);
  // Disposal must also zero the handle, so that the grid does not keep a reference to released
  // cells.
  EXPECT_EQ(grid.cells, 0u);
}

}  // namespace
