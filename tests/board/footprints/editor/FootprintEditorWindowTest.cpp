// The footprint editor's windows: how many can be open and how untitled ones
// are numbered, which editor the commands act on, opening a library
// footprint, the keys and the editor's undo, the size warning, drawing, and
// the editor's cases of the File menu, the Scale menu and the text packing.
#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/transform/UndoReplay.h"
#include "board/footprints/creation/CreateByTool.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "platform/ui/ViewSupport.h"
#include "tests/board/support/FootprintEditorFixture.h"

namespace {

using editing_test::Element;
using editing_test::Pt;
using editor_test::FootprintEditorTest;

// Helpers for tests that open several editors or look at what the windows hold and draw.
class EditorWindows : public FootprintEditorTest {
 protected:
  // Keeps the editors in the order they were opened. A refused one stays in the list as null, so
  // callers check each entry before use.
  static std::vector<FootprintEditorRecord*> OpenNew(int n) {
    std::vector<FootprintEditorRecord*> made;
    for (int i = 0; i < n; ++i) made.push_back(NewFootprintEditorRecord(nullptr));
    return made;
  }
  // Walks the real window list, hidden windows included, which gives a count independent of
  // gFootprintEditorCount. A window left behind by a refused or disposed editor would show up
  // here.
  static int OpenEditorWindows() {
    int n = 0;
    for (WindowRef w = FindWindowOfKind(nullptr, kFootprintWindowKind, kFindHiddenWindows); w;
         w = FindWindowOfKind(w, kFootprintWindowKind, kFindHiddenWindows))
      ++n;
    return n;
  }
  // Reads the colour drawn at a board point. Outside the image it returns 0xFFFFFFFF, which can't
  // be mistaken for a colour because real pixels have their top byte masked off: white comes back
  // as 0x00FFFFFF.
  static uint32_t MainPixel(FootprintEditorRecord* editor, Point p) {
    Rect visible;
    GetWindowVisibleRect(editor->window, &visible);
    int16_t sh = 100, sv = 100;
    GetWindowScale(editor->window, &sh, &sv);
    const QImage* image = GetWindowPaneImage(editor->window, kMainPane);
    // The scale is a percentage, so at 10 a point 100 units from the visible corner is read 10
    // pixels into the pane.
    const int x = (p.h - visible.left) * sh / 100, y = (p.v - visible.top) * sv / 100;
    if (!image || x < 0 || y < 0 || x >= image->width() || y >= image->height()) return 0xFFFFFFFFu;
    return image->pixel(x, y) & 0x00FFFFFFu;
  }
  // Selects by setting flag bit 0 directly, without a click. The index counts from one, hence the
  // step back by one into the array.
  static void SelectElement(FootprintEditorRecord* editor, int16_t index) {
    int16_t count = 0;
    DesignElement* e = EditorElements(editor, &count);
    ASSERT_LE(index, count);
    BitSet(e[index - 1].flags, 0);
  }
};

TEST_F(EditorWindows, AtMostThreeOpenAndAClosedOnesSlotNumbersTheNextNewFootprint) {
  UseExternalChannel();
  std::vector<FootprintEditorRecord*> editors = OpenNew(3);
  for (FootprintEditorRecord* e : editors) ASSERT_NE(e, nullptr);
  EXPECT_EQ(Title(editors[0]), "New Symbol 1");
  EXPECT_EQ(Title(editors[1]), "New Symbol 2");
  EXPECT_EQ(Title(editors[2]), "New Symbol 3");
  EXPECT_EQ(gFootprintEditorCount, 3);

  // The refusal must come before anything is left over: the window count and the editor count
  // below both stay at 3.
  EXPECT_EQ(NewFootprintEditorRecord(nullptr), nullptr) << "a fourth editor is refused";
  EXPECT_EQ(OpenEditorWindows(), 3);
  EXPECT_EQ(gFootprintEditorCount, 3);

  // Frees the middle slot and not the last, so that numbering by slot differs from numbering by
  // count. Two editors remain, but the title to reuse is number 2.
  DisposeFootprintEditor(editors[1]);
  EXPECT_EQ(gFootprintEditorCount, 2);
  FootprintEditorRecord* again = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Title(again), "New Symbol 2") << "the lowest free slot";
  // The reused slot filled the limit again.
  EXPECT_EQ(NewFootprintEditorRecord(nullptr), nullptr);
}

// Both ways of opening are refused, for a new footprint and for one from the library, even though
// a library was opened beforehand.
TEST_F(EditorWindows, NoEditorOpensWhileTheInternalChannelIsCurrent) {
  OpenLibrary();
  UseChannel(kChannelInternal);
  EXPECT_EQ(NewFootprintEditorRecord(nullptr), nullptr);
  EXPECT_EQ(OpenFootprintEditorForPlacement(), nullptr);
  EXPECT_EQ(gFootprintEditorCount, 0);
  EXPECT_EQ(OpenEditorWindows(), 0);
}

// Follows the current editor through opening, activation and disposal, with three editors open so
// that a command reaching the wrong one would show.
TEST_F(EditorWindows, TheActivatedEditorTakesTheCommandsAndDisposalPassesThemOn) {
  UseExternalChannel();
  std::vector<FootprintEditorRecord*> e = OpenNew(3);
  EXPECT_EQ(gFootprintEditor, e[2]) << "the newest editor is current";
  SelectWindow(e[0]->window);
  Redraw();  // the kit delivers the activation
  EXPECT_EQ(gFootprintEditor, e[0]);

  // A menu command acts on the activated editor only.
  DoScaleMenu(kFootprintWindowKind, 2711, nullptr);
  EXPECT_EQ(e[0]->zoomLevel, 20);
  EXPECT_EQ(e[1]->zoomLevel, 10);
  EXPECT_EQ(e[2]->zoomLevel, 10);
  int16_t sh = 0, sv = 0;
  GetWindowScale(e[0]->window, &sh, &sv);
  // The window's own scale must follow the record's zoom level, or drawing and mouse positions
  // would no longer agree with it.
  EXPECT_EQ(sh, 20);

  // Disposing another editor leaves the current one and gives back its slot.
  DisposeFootprintEditor(e[1]);
  EXPECT_EQ(gFootprintEditor, e[0]);
  EXPECT_EQ(gFootprintEditorCount, 2);

  // Disposing the current one makes the front-most remaining editor current.
  WindowRef remaining = e[2]->window;
  DisposeFootprintEditor(e[0]);
  EXPECT_EQ(gFootprintEditor, GetFootprintEditorOfWindow(remaining));
  DisposeFootprintEditor(e[2]);
  // With the last editor gone there must be no current one, or later commands would work on a
  // freed record.
  EXPECT_EQ(gFootprintEditor, nullptr);
  EXPECT_EQ(gFootprintEditorCount, 0);
  EXPECT_EQ(FirstFreeEditorSlot(), 1);
}

// The lookup has to give null for a design window, for no window at all and for the editor's own
// tool palette, which belongs to an editor but isn't its main window.
TEST_F(EditorWindows, OnlyAnEditorWindowHasAnEditorRecord) {
  UseExternalChannel();
  DesignRecord* design = NewDesignWindow();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(GetFootprintEditorOfWindow(editor->window), editor);
  EXPECT_EQ(GetFootprintEditorOfWindow(WindowOf(design)), nullptr);
  EXPECT_EQ(GetFootprintEditorOfWindow(editor->toolPaletteWindow), nullptr);
  EXPECT_EQ(GetFootprintEditorOfWindow(nullptr), nullptr);
}

TEST_F(EditorWindows, ANewFootprintStartsFromTheDefaults) {
  UseExternalChannel();
  // Set before the editor is made, since the values are taken over at creation: the datum becomes
  // the ruler origin and the placing grid the grid step.
  gDesignDefaults->footprintDatum = Pt(1000, 1000);
  gDesignDefaults->placeGridStep = 50;
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(BitTst(editor->editorFlags, kEditorNameUnassignedBit));
  EXPECT_FALSE(IsEditorModified(editor));
  // Texts start on layer 1 alone, while the footprint's layer set has all 32 bits set.
  EXPECT_EQ(LoadLayerSet(editor->textLayerSet), LayerBit(1));
  EXPECT_EQ(LoadLayerSet(editor->layerSet), 0xFFFFFFFFu);
  EXPECT_EQ(editor->formatVersion, kNewFootprintVersion);
  EXPECT_EQ(editor->electricDevice, 1);
  EXPECT_EQ(editor->currentLayer, 2);
  EXPECT_EQ(editor->palettePage, 2300);
  EXPECT_EQ(editor->paletteCell, 1);
  EXPECT_EQ(editor->zoomLevel, 10);
  EXPECT_EQ(editor->zoomScale, 10);
  EXPECT_EQ(editor->gridStep, 50);
  EXPECT_EQ(editor->rulerOrigin.h, 1000);
  // A Pascal string keeps its length in the first byte, so zero there means an empty name.
  EXPECT_EQ(editor->footprintName[0], 0);
  EXPECT_EQ(editor->footprintObject, 0);
  // Without a library entry, the footprint has no place of its own to be saved back to.
  EXPECT_EQ(editor->libraryEntry, nullptr);
  EXPECT_EQ(editor->currentTextStyle->size, 90);
  for (Handle h : editor->markArrays) EXPECT_EQ(GetHandleSize(h), 16);
}

TEST_F(EditorWindows, ALibraryFootprintOpensAtTheDatumAndOpeningItAgainBringsItForward) {
  OpenLibrary(3, 2);
  // The point is given as v, h. Only h differs from the library's origin of 1000, 1000, so the
  // expected move is 1000 to the right and nothing downwards.
  gDesignDefaults->footprintDatum = Pt(1000, 2000);
  FootprintEditorRecord* editor = OpenFootprintEditorForPlacement();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Title(editor), "FP2");
  EXPECT_EQ(PStrToString(editor->footprintName), "FP2");
  EXPECT_FALSE(BitTst(editor->editorFlags, kEditorNameUnassignedBit));
  EXPECT_EQ(editor->libraryEntry, Channel()->selectedEntry);
  const uint32_t created = Channel()->header.creationTime;  // a packed field: read by value
  EXPECT_EQ(editor->libraryIdentity, created);
  EXPECT_EQ(editor->classId, 8);
  // The library's footprint has four pads on layer 2 from its origin (1000,
  // 1000) at 100 apart; in the editor they stand at the datum.
  ASSERT_EQ(ElementCount(editor), 4);
  for (int16_t i = 1; i <= 4; ++i) {
    const DesignElement e = ElementAt(editor, i);
    EXPECT_EQ(e.point.v, 1000);
    // Pad 3, for example, stands at 2000 + 100 * 2 = 2200.
    EXPECT_EQ(e.point.h, 2000 + 100 * (i - 1));
    EXPECT_EQ(e.pinIndex, i);
  }
  EXPECT_EQ(LoadLayerSet(HandleAs<DesignObject>(editor->footprintObject)->layers), LayerBit(2));
  // Its texts came into the editor's own pool, moved the same way.
  std::vector<std::string> texts;
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    Str255 s;
    GetTextString(t, editor->stringPool, s);
    texts.push_back(PStrToString(s));
    EXPECT_EQ(t->stored.bounds.left, 2000);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(LoadLayerSet(editor->textLayerSet), LayerBit(1));
  // The used pin numbers are marked: the next pin is 5.
  EXPECT_EQ(kFootprintEditorCreation.nextPinIndex(true), 5);
  EXPECT_EQ(kFootprintEditorCreation.nextPinIndex(false), 6);

  // The same library entry gives back the record already open. A second editor on it could
  // otherwise save over the changes of the first.
  EXPECT_EQ(OpenFootprintEditorForPlacement(), editor);
  EXPECT_EQ(gFootprintEditorCount, 1);
  EXPECT_EQ(OpenEditorWindows(), 1);
}

// A rotation of 1 means unturned. Any refusal has to reset the channel to that and open nothing,
// while agreeing opens the editor.
TEST_F(EditorWindows, ATurnedChannelAsksWhetherTheFootprintOpensTurned) {
  OpenLibrary();
  Channel()->placementRotation = 2;
  Answer("Do you want the device rotated as specified?", false);
  EXPECT_EQ(OpenFootprintEditorForPlacement(), nullptr);
  EXPECT_EQ(Channel()->placementRotation, 1) << "NO takes the turn back";
  EXPECT_EQ(gFootprintEditorCount, 0);

  Channel()->placementRotation = 3;
  Answer("Do you want the device rotated as specified?", true);
  EXPECT_NE(OpenFootprintEditorForPlacement(), nullptr);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Each case nudges pad 1, undoes, redoes and undoes again, so the next case starts from the same
// position.
TEST_F(EditorWindows, ArrowKeysNudgeTheSelectionAndUndoTakesItBack) {
  struct Case {
    const char* what;
    int16_t key;
    bool shift, control;
    int dh, dv;
  };
  const Case cases[] = {
      {"up moves up the window", kUpArrowKey, false, false, 0, -1},
      {"down", kDownArrowKey, false, false, 0, 1},
      {"left", kLeftArrowKey, false, false, -1, 0},
      {"right", kRightArrowKey, false, false, 1, 0},
      {"Shift: ten units", kRightArrowKey, true, false, 10, 0},
      {"Shift and Ctrl: the grid step's low word", kUpArrowKey, true, true, 0, -25},
      {"Ctrl alone: one unit", kDownArrowKey, false, true, 0, 1},
  };
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  // The high word is 1 and the low word 0x19, which is 25. Shift and Ctrl must move by 25; taking
  // the whole value would move by 65561.
  editor->gridStep = 0x00010019;
  AddElements(editor, {Element(1, Pt(1000, 1000), 60, 0, 0, 0, 1, 2), Element(1, Pt(1000, 1200), 60, 0, 0, 0, 2, 2)});
  SelectElement(editor, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for every case, so that the flag found afterwards comes from this nudge and not from
    // an earlier one.
    SetEditorModified(editor, false);
    const DesignElement before = ElementAt(editor, 1);
    EXPECT_EQ(Key(editor, c.key, c.shift, c.control), 1);
    DesignElement after = ElementAt(editor, 1);
    EXPECT_EQ(after.point.h - before.point.h, c.dh);
    EXPECT_EQ(after.point.v - before.point.v, c.dv);
    EXPECT_EQ(after.bounds.left - before.bounds.left, c.dh);
    // Pad 2 was never selected and guards against a nudge that moves the whole footprint.
    EXPECT_EQ(ElementAt(editor, 2).point.h, 1200) << "an unselected element stays";
    EXPECT_TRUE(IsEditorModified(editor));
    // Edit > Undo with the editor in front takes the nudge back, and again redoes it.
    DoSelectionCommand(kFootprintWindowKind, kUndoCommand, false);
    after = ElementAt(editor, 1);
    EXPECT_EQ(after.point.h, before.point.h);
    EXPECT_EQ(after.point.v, before.point.v);
    // The operation is its own reverse: called after an undo it brings the nudge back, and the
    // call after that takes it away again.
    UndoLastOperation(kFootprintWindowKind);
    EXPECT_EQ(ElementAt(editor, 1).point.h - before.point.h, c.dh);
    UndoLastOperation(kFootprintWindowKind);
  }
  // Outside the pointer tool the arrows do nothing.
  editor->toolMode = kEditorCrossMode;
  const DesignElement before = ElementAt(editor, 1);
  Key(editor, kUpArrowKey);
  EXPECT_EQ(ElementAt(editor, 1).point.v, before.point.v);
}

// Checks which texts go along: those of a selected pad even if not selected themselves, and texts
// that are selected in their own right.
TEST_F(EditorWindows, ANudgeCarriesThePinTextsOfTheSelectedPadAndTheSelectedTexts) {
  OpenLibrary();
  FootprintEditorRecord* editor = OpenFootprintEditorForPlacement();
  ASSERT_NE(editor, nullptr);
  // A pin text of pad 1, one of pad 2, and a selected free text.
  gFootprintEditor = editor;
  TextRecord* pin1 = NewTextRecord(&editor->textListHead, &editor->textListTail);
  TextRecord* pin2 = NewTextRecord(&editor->textListHead, &editor->textListTail);
  // The pin number ties a text to its pad, so the first goes with pad 1 and the second with pad 2.
  pin1->stored.pinNode = 1;
  pin2->stored.pinNode = 2;
  pin1->stored.bounds = pin2->stored.bounds = editing_test::Box(0, 0, 40, 12);
  pin1->style = pin2->style = editor->currentTextStyle;
  // The list's head is one of the texts that came with the library footprint, as the new ones were
  // added at the tail.
  TextRecord* free = editor->textListHead;
  SetTextFlag(free, kTextSelected, true);
  SelectElement(editor, 1);
  const Rect freeBefore = free->stored.bounds;
  Key(editor, kLeftArrowKey, true);
  // Left with Shift is ten units, from 0 to -10. The text moved only because its pad is selected.
  EXPECT_EQ(pin1->stored.bounds.left, -10);
  EXPECT_EQ(pin2->stored.bounds.left, 0);
  EXPECT_EQ(free->stored.bounds.left, freeBefore.left - 10);
}

TEST_F(EditorWindows, BackspaceDeletesTheSelectedElementsAndTexts) {
  OpenLibrary();
  FootprintEditorRecord* editor = OpenFootprintEditorForPlacement();
  ASSERT_NE(editor, nullptr);
  // Two neighbouring pads in the middle, so the deletion has to close a gap and keep the last pad.
  SelectElement(editor, 2);
  SelectElement(editor, 3);
  SetTextFlag(editor->textListHead, kTextSelected, true);
  Key(editor, kBackspaceKey);
  ASSERT_EQ(ElementCount(editor), 2);
  EXPECT_EQ(ElementAt(editor, 1).pinIndex, 1);
  // The pads move up in the array but keep their pin numbers: the second element is now pin 4.
  EXPECT_EQ(ElementAt(editor, 2).pinIndex, 4);
  int texts = 0;
  for (TextRecord* t = editor->textListHead; t; t = t->next) ++texts;
  EXPECT_EQ(texts, 1);
  // The head was the text deleted, so the list must have a new head, and with one text left both
  // ends point at it.
  EXPECT_EQ(editor->textListTail, editor->textListHead);
  EXPECT_TRUE(IsEditorModified(editor));
}

// Follows the menu state from an empty footprint to one with a current line, then changes line
// widths with a line and with a pad current.
TEST_F(EditorWindows, TheMenusReadTheEditorAndTheLineMenuWidensItsCurrentLine) {
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  FootprintEditorMenuState state{};
  EXPECT_TRUE(GetFootprintEditorMenuState(&state));
  EXPECT_FALSE(state.hasElements);
  EXPECT_EQ(state.currentElement, 0);

  // A line 20 wide, current and selected.
  AddElements(editor,
              {Element(1, Pt(1000, 1000), 60, 0, 0, 0, 1, 2), Element(7, Pt(2000, 1000), 20, 400, 0, 0, 0, 2, 11)});
  SelectElement(editor, 2);
  editor->currentElement = 2;
  ASSERT_TRUE(GetFootprintEditorMenuState(&state));
  EXPECT_TRUE(state.hasElements);
  EXPECT_EQ(state.selectedElements, 1);
  EXPECT_EQ(state.currentElement, 2);
  EXPECT_EQ(state.currentElementKind, 7);
  EXPECT_TRUE(IsCurrentLineWidth(kFootprintWindowKind, 20));

  // Line > 25: the line takes it, its area growing by 3 to the left and top
  // and 2 to the right and bottom; the width of new lines stays.
  const Rect before = ElementAt(editor, 2).bounds;
  // Kept to show that widening an existing line doesn't alter the width given to later ones.
  const int32_t newLines = editor->lineWidth;
  SetEditorModified(editor, false);
  // From 20 to 25 the area grows by 5 each way, an odd number, so the two sides can't take equal
  // shares.
  SetLineWidth(kFootprintWindowKind, 25);
  const DesignElement line = ElementAt(editor, 2);
  // For a line, the first parameter is its width.
  EXPECT_EQ(line.param[0], 25);
  EXPECT_EQ(line.bounds.left, before.left - 3);
  EXPECT_EQ(line.bounds.top, before.top - 3);
  EXPECT_EQ(line.bounds.right, before.right + 2);
  EXPECT_EQ(line.bounds.bottom, before.bottom + 2);
  EXPECT_EQ(editor->lineWidth, newLines);
  EXPECT_TRUE(IsEditorModified(editor));
  EXPECT_TRUE(IsCurrentLineWidth(kFootprintWindowKind, 25));

  // With a pad current, the width of new lines changes instead.
  editor->currentElement = 1;
  SetLineWidth(kFootprintWindowKind, 30);
  EXPECT_EQ(editor->lineWidth, 30);
  // The pad's first parameter must stay at 60, although the same slot holds the width when a line
  // is current.
  EXPECT_EQ(ElementAt(editor, 1).param[0], 60);
  EXPECT_TRUE(IsCurrentLineWidth(kFootprintWindowKind, 30));
}

// The limit itself is allowed: 6000 elements never warn, 6001 do.
TEST_F(EditorWindows, TheSizeWarningComesAboveTheLimitAtMostEveryTwelveThousandTicks) {
  struct Case {
    const char* what;
    int elements;
    std::vector<uint32_t> idleTicks;
    int warnings;
  };
  const Case cases[] = {
      {"at the limit: never", 6000, {1000, 20000}, 0},
      {"above it: once, then after 12000 ticks", 6001, {1000, 2000, 12999, 13000}, 2},
  };
  UseExternalChannel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
    ASSERT_NE(editor, nullptr);
    std::vector<DesignElement> many(size_t(c.elements), Element(7, Pt(500, 500), 10, 0, 10, 0, 0, 3));
    AddElements(editor, many);
    // Makes tick 1000 the first at which a warning is due. It comes then, 2000 and 12999 are too
    // early, and 13000 is exactly 12000 ticks later, which gives two.
    gNextSizeWarningTick = 1000;
    // The presenter keeps the messages of earlier cases, so the count starts from here.
    const size_t shownBefore = presenter_.Messages().size();
    for (uint32_t tick : c.idleTicks) {
      // The clock is fixed at each tick in turn, which makes the interval exact and independent of
      // how fast the test runs.
      platform_testing_hooks::SetFixedTickCount(true, tick);
      Idle(editor);
    }
    int warnings = 0;
    for (size_t i = shownBefore; i < presenter_.Messages().size(); ++i)
      warnings += presenter_.Messages()[i].request.text.find("recommended limit of 6000") != std::string::npos;
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(ElementCount(editor), c.elements) << "the footprint is kept";
    // Each case ends with its editor closed, so the next one begins with a fresh footprint and its
    // own element count.
    DisposeFootprintEditor(editor);
  }
}

// Draws two equal pads on one spot, so the colour in the middle tells which layer was painted
// last. Making the other layer current must turn the colour round.
TEST_F(EditorWindows, TheCurrentLayerIsDrawnOverTheOthers) {
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  LayerDisplaySettings& table = editor->displaySettings.layers;
  table.displayMode = kDisplayColour;
  editor->lastColourMode = kDisplayColour;
  table.colourBackground = 0x00FFFFFF;
  table.entries[1].modes[2].colour = 0x00FF0000;
  table.entries[2].modes[2].colour = 0x000000FF;
  table.entries[1].modes[2].pattern = table.entries[2].modes[2].pattern = 1;
  StoreLayerSet(editor->visibleLayers, 0xFFFFFFFFu);
  // A grid mark on the tested pixel would hide the pad's colour.
  editor->gridShown = 0;
  Rect visible;
  GetWindowVisibleRect(editor->window, &visible);
  const Point centre = Pt(visible.top + 100, visible.left + 100);
  // Two square pads over each other, on layers 1 and 2.
  AddElements(editor, {Element(4, centre, 80, 0, 0, 0, 1, 1), Element(4, centre, 80, 0, 0, 0, 2, 2)});
  for (int16_t layer : {1, 2}) {
    SCOPED_TRACE(layer);
    editor->currentLayer = layer;
    // Changing the current layer in the record draws nothing by itself, so the whole window is
    // marked for redrawing.
    InvalWindowPane(editor->window, kAllPanes);
    Redraw();
    EXPECT_EQ(MainPixel(editor, centre), layer == 1 ? 0xFF0000u : 0x0000FFu);
  }
  int16_t order[32];
  // Layers are listed from 32 down with the current one taken out and put last, where it is
  // painted over the rest. With 5 current, index 26 holds 6, index 27 holds 4 and index 31 holds
  // 5.
  EditorLayerOrder(5, order);
  EXPECT_EQ(order[0], 32);
  EXPECT_EQ(order[26], 6);
  EXPECT_EQ(order[27], 4);
  EXPECT_EQ(order[31], 5);
}

// The change is noticed by comparing the mode with the one last seen, and that comparison happens
// in the idle pass.
TEST_F(EditorWindows, AChangeOfColourModeRedrawsTheWindowAtTheNextIdlePass) {
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  LayerDisplaySettings& table = editor->displaySettings.layers;
  table.displayMode = kDisplayColour;
  table.colourBackground = 0x00FFFFFF;
  table.bwBackground = 0x00000000;
  editor->gridShown = 0;
  // Lets the editor take note of the colour mode first, so the later idle pass sees one change
  // only, the one to black and white.
  Idle(editor);
  InvalWindowPane(editor->window, kAllPanes);
  Redraw();
  Rect visible;
  GetWindowVisibleRect(editor->window, &visible);
  const Point p = Pt(visible.top + 40, visible.left + 40);
  EXPECT_EQ(MainPixel(editor, p), 0xFFFFFFu);
  table.displayMode = kDisplayBlackWhite;
  // Nothing has been marked for redrawing yet, so this must leave the old white background
  // standing.
  Redraw();
  EXPECT_EQ(MainPixel(editor, p), 0xFFFFFFu) << "nothing redrawn before the idle pass";
  Idle(editor);
  EXPECT_EQ(editor->lastColourMode, kDisplayBlackWhite);
  Redraw();
  EXPECT_EQ(MainPixel(editor, p), 0x000000u);
}

TEST_F(EditorWindows, TheCloseBoxDisposesTheEditorUnlessTheSaveKeepsIt) {
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  // The record is gone after the second request, so the window's handle is kept to ask whether it
  // is still valid.
  WindowRef w = editor->window;
  SetEditorModified(editor, true);
  presenter_.ExpectDialog(kSaveBeforeCloseDialogId).Hit(3);  // Cancel keeps it
  EXPECT_FALSE(RequestWindowClose(w));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(IsValidWindow(w));
  presenter_.ExpectDialog(kSaveBeforeCloseDialogId).Hit(2);  // No: closed unsaved
  EXPECT_TRUE(RequestWindowClose(w));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_FALSE(IsValidWindow(w));
  // Disposal through the close box has to clear the current editor and the count, just as a direct
  // disposal does.
  EXPECT_EQ(gFootprintEditor, nullptr);
  EXPECT_EQ(gFootprintEditorCount, 0);
}

// Goes through New, Open and Close of the File menu, with a design window in front at first.
TEST_F(EditorWindows, TheFileMenuInLibraryModeOpensAndClosesEditors) {
  OpenLibrary(3, 3);
  NewDesignWindow();
  // With this set, the File menu's commands work on footprints even though the window kind passed
  // is the design's.
  Channel()->editingLibrary = 1;
  DoFileMenu(kDesignWindowKind, 2201, nullptr);
  ASSERT_NE(gFootprintEditor, nullptr);
  EXPECT_EQ(Title(gFootprintEditor), "New Symbol 1");
  EXPECT_EQ(FrontWindow(), gFootprintEditor->window);

  // Open takes the library's selected entry, the third one here, and adds a second editor next to
  // the new one.
  DoFileMenu(kDesignWindowKind, 2202, nullptr);
  ASSERT_NE(gFootprintEditor, nullptr);
  EXPECT_EQ(Title(gFootprintEditor), "FP3");
  EXPECT_EQ(FrontWindow(), gFootprintEditor->window);
  EXPECT_EQ(gFootprintEditorCount, 2);

  // Close acts on the front editor, FP3, and the new footprint left behind becomes the current
  // one.
  DoFileMenu(kFootprintWindowKind, 2203, nullptr);
  EXPECT_EQ(gFootprintEditorCount, 1);
  ASSERT_NE(gFootprintEditor, nullptr);
  EXPECT_EQ(Title(gFootprintEditor), "New Symbol 1");
}

// The same hook works in both directions: with false it fills the copy from the editor, with true
// it stores the copy into the editor.
TEST_F(EditorWindows, TheDispatcherHandsTheEditorItsOwnLayerSets) {
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  StoreLayerSet(editor->visibleLayers, LayerBit(3));
  SettingsWorkingCopy copy{};
  ASSERT_TRUE(gBoardShellHooks.editorLayerSets(&copy, false));
  EXPECT_EQ(LoadLayerSet(copy.visibleLayers), LayerBit(3));
  // A different layer from the one read, so that a store which did nothing would be noticed.
  StoreLayerSet(copy.visibleLayers, LayerBit(4));
  ASSERT_TRUE(gBoardShellHooks.editorLayerSets(&copy, true));
  EXPECT_EQ(LoadLayerSet(editor->visibleLayers), LayerBit(4));
  // Only the window kind is passed; the mark has to land on the current editor.
  MarkWindowDocumentDirty(kFootprintWindowKind);
  EXPECT_TRUE(IsEditorModified(editor));
}

TEST_F(EditorWindows, PackingAndPurgingWorkOnTheEditorsTexts) {
  OpenLibrary();
  FootprintEditorRecord* editor = OpenFootprintEditorForPlacement();
  ASSERT_NE(editor, nullptr);
  // Two pin-number texts of pad 1: the earlier one is surplus; an empty text goes too.
  auto add = [&](const char* s, int16_t node, bool number) {
    TextRecord* t = NewTextRecord(&editor->textListHead, &editor->textListTail);
    Str255 p;
    CToPStr(s, p);
    InternTextString(p, t, editor->stringPool);
    t->stored.pinNode = node;
    t->stored.objectIndex = 1;
    t->stored.layer = 2;
    t->style = editor->currentTextStyle;
    SetTextFlag(t, kTextNodeAttrib, number);
    return t;
  };
  add("1a", 1, true);
  TextRecord* kept = add("1b", 1, true);
  add("", -3, false);
  // A question to the user would add a message, so an unchanged number proves that none was asked.
  const size_t shown = presenter_.Messages().size();
  // The two are "1a", which "1b" supersedes, and the empty text.
  EXPECT_EQ(PurgeSurplusText(kFootprintWindowKind), 2);
  EXPECT_EQ(presenter_.Messages().size(), shown) << "the editor purges without asking";
  std::vector<std::string> left;
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    Str255 s;
    GetTextString(t, editor->stringPool, s);
    left.push_back(PStrToString(s));
  }
  EXPECT_EQ(left, (std::vector<std::string>{"T1", "T2", "1b"}));
  // The empty text was the last in the list, so its removal has to move the tail back to "1b". A
  // stale tail would link the next new text to a freed record.
  EXPECT_EQ(editor->textListTail, kept);

  editor->textSerialCounter = 9000;
  const StringPool before = editor->stringPool;
  Idle(editor);  // above 7501 numbers handed out: packed
  // Packing puts the strings into a new pool instead of tidying the old one in place, so a pool
  // kept from before must not be used afterwards.
  EXPECT_NE(editor->stringPool, before);
  // The counter starts again from what the packed pool uses, which brings it back below the limit
  // for the following idle passes.
  EXPECT_EQ(editor->textSerialCounter, PoolUsed(editor->stringPool));
  EXPECT_FALSE(BitTst(editor->editorFlags, kEditorTextsNeedPackingBit));
  Str255 s;
  // The record's reference must have been moved to the new pool along with its string.
  GetTextString(kept, editor->stringPool, s);
  EXPECT_EQ(PStrToString(s), "1b");
}

}  // namespace

namespace {

// Tests of the editor's modes and flags that need no helpers beyond the base fixture.
class EditorState : public FootprintEditorTest {};

TEST_F(EditorState, EndingTheToolAndTheZoomToolActsOnTheCurrentEditor) {
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  // Sets the tool, its element kind and the zoom tool together, to show which of them each ending
  // clears.
  editor->toolMode = 36;
  editor->toolElementKind = 7;
  editor->zoomToolActive = 1;
  EndToolMode(kFootprintWindowKind);
  EXPECT_EQ(editor->toolMode, 0);
  EXPECT_EQ(editor->toolElementKind, 0);
  EXPECT_EQ(editor->zoomToolActive, 1) << "the zoom tool has its own ending";
  EndZoomTool(kFootprintWindowKind);
  EXPECT_EQ(editor->zoomToolActive, 0);
  // Switched on once more because two routines can clear it, and the second needs something to
  // clear.
  editor->zoomToolActive = 1;
  ClearZoomToolFlag(kFootprintWindowKind);
  EXPECT_EQ(editor->zoomToolActive, 0);
  // The design's kinds leave the editor alone.
  editor->toolMode = 1;
  // With an editor open and current, the window kind alone decides whether it is touched.
  EndToolMode(kDesignWindowKind);
  EXPECT_EQ(editor->toolMode, 1);
}

TEST_F(EditorState, TheCurrentSpecialTextIsDeselectedAndHidden) {
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  TextRecord* name = NewTextRecord(&editor->textListHead, &editor->textListTail);
  TextRecord* label = NewTextRecord(&editor->textListHead, &editor->textListTail);
  name->style = label->style = editor->currentTextStyle;
  editor->nameText = name;
  editor->labelText = label;
  editor->caretShown = 1;
  // Neither text carries flag 8 yet, so the call must leave both the caret and the visibility as
  // they are.
  DeselectEditorText(editor);  // neither is current
  EXPECT_EQ(editor->caretShown, 1);
  EXPECT_FALSE(TextFlag(name, kTextNotVisible));
  // Flag 8 marks the current special text. Deselecting clears it, hides that text and removes the
  // caret; the label, which lacks the flag, stays visible.
  SetTextFlag(name, 8, true);
  DeselectEditorText(editor);
  EXPECT_FALSE(TextFlag(name, 8));
  EXPECT_TRUE(TextFlag(name, kTextNotVisible));
  EXPECT_FALSE(TextFlag(label, kTextNotVisible));
  EXPECT_EQ(editor->caretShown, 0);
  // The idle pass deselects it in every tool but the name and label tools.
  SetTextFlag(label, 8, true);
  // The text being edited must survive the idle passes while its own tool is active, or editing
  // would end by itself.
  editor->toolMode = kEditorLabelMode;
  Idle(editor);
  EXPECT_TRUE(TextFlag(label, 8));
  editor->toolMode = kEditorSelectMode;
  Idle(editor);
  EXPECT_FALSE(TextFlag(label, 8));
}

TEST_F(EditorState, TheModifiedAndCheckBeforeSaveBitsAreSeparate) {
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  SetCheckBeforeSave(editor);
  EXPECT_TRUE(NeedsCheckBeforeSave(editor));
  EXPECT_FALSE(IsEditorModified(editor));
  // Takes no editor and marks the current one, which is the editor just made.
  MarkFootprintEditorDirty();
  EXPECT_TRUE(IsEditorModified(editor));
  ClearCheckBeforeSave(editor);
  EXPECT_FALSE(NeedsCheckBeforeSave(editor));
  EXPECT_TRUE(IsEditorModified(editor));
  SetEditorModified(editor, false);
  EXPECT_FALSE(IsEditorModified(editor));
  // Bits are numbered from the high end of the byte, so bit 5 is 0x80 >> 5 = 0x04.
  EXPECT_EQ(editor->editorFlags[0], 0x04) << "bit 5, the name not yet assigned, is all that is left";
}

TEST_F(EditorState, TheContentCursorFollowsTheZoomToolAndTheTool) {
  struct Case {
    const char* what;
    uint8_t zoom;
    bool control;
    int16_t level, mode, kind, cursor;
  };
  // Levels 100 and 2 are the ends of the range: where zooming can't go further in the chosen
  // direction, the cursor is 203. With the zoom tool off, tool and element kind decide.
  const Case cases[] = {
      {"zoom in", 1, false, 10, 0, 0, 200},           {"zoom in at the largest scale", 1, false, 100, 0, 0, 203},
      {"zoom out with Ctrl", 1, true, 10, 0, 0, 201}, {"zoom out at the smallest scale", 1, true, 2, 0, 0, 203},
      {"place tool", 0, false, 10, 4, 0, 2},          {"draw tool, an arc kind", 0, false, 10, 36, 31, 1027},
      {"drag-sized, a pad", 0, false, 10, 35, 1, 2},  {"pointer", 0, false, 10, 0, 0, 0},
  };
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every field the cursor depends on is set for each row, so no row inherits a value from the
    // one before.
    editor->zoomToolActive = c.zoom;
    editor->zoomLevel = c.level;
    editor->toolMode = c.mode;
    editor->toolElementKind = c.kind;
    EXPECT_EQ(EditorContentCursor(editor, c.control), c.cursor);
  }
}

}  // namespace

namespace {

// Tests that run the general creation routine with the editor's own set of callbacks.
class EditorCreation : public FootprintEditorTest {};

TEST_F(EditorCreation, ToolsCreateIntoTheEditorsFootprintWithItsLayerAndNextPins) {
  OpenLibrary();
  FootprintEditorRecord* editor = OpenFootprintEditorForPlacement();
  ASSERT_NE(editor, nullptr);
  SetEditorModified(editor, false);
  editor->toolElementKind = 1;
  editor->currentLayer = 3;
  // With a step of 1, snapping can't move the chosen points.
  editor->gridStep = 1;
  for (int i = 0; i < 2; ++i) {
    // The points are passed by address, so each round gets fresh ones.
    Point start = Pt(3000, 3000 + 200 * i), end = Pt(0, 0);
    ASSERT_TRUE(CreateByTool(&start, &end, kFootprintWindowKind, false, false, true, false, &kFootprintEditorCreation));
  }
  ASSERT_EQ(ElementCount(editor), 6);
  EXPECT_EQ(editor->creationFirstElement, 6) << "the second creation began after five elements";
  for (int16_t i : {5, 6}) {
    const DesignElement e = ElementAt(editor, i);
    EXPECT_EQ(e.layer, 3);
    EXPECT_EQ(e.pinIndex, i) << "the pins after the library footprint's four";
  }
  EXPECT_TRUE(IsEditorModified(editor));
  // The footprint object's bounds must grow with each creation; the lowest pads are the new ones
  // at v 3000, so its bottom is theirs.
  EXPECT_EQ(HandleAs<DesignObject>(editor->footprintObject)->bounds.bottom, ElementAt(editor, 6).bounds.bottom);
}

// A new footprint has no object until something is drawn; the first creation makes it and then
// puts the element in.
TEST_F(EditorCreation, TheFirstElementOfANewFootprintMakesItsObject) {
  UseExternalChannel();
  gDesignDefaults->footprintDatum = Pt(500, 700);
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->footprintObject, 0);
  editor->toolElementKind = 1;
  Point start = Pt(1000, 1000), end = Pt(0, 0);
  ASSERT_TRUE(CreateByTool(&start, &end, kFootprintWindowKind, false, false, true, false, &kFootprintEditorCreation));
  ASSERT_NE(editor->footprintObject, 0);
  // Fetched only after the creation, since before it there was no object to look at.
  const DesignObject* o = HandleAs<DesignObject>(editor->footprintObject);
  EXPECT_EQ(o->number, 1);
  // The datum comes from the defaults, 700, and not from the point where the pad was placed, 1000.
  EXPECT_EQ(o->datum.h, 700);
  EXPECT_EQ(ElementCount(editor), 1);
  EXPECT_EQ(ElementAt(editor, 1).pinIndex, 1);
}

}  // namespace

namespace {

class EditorGrid : public FootprintEditorTest {};

TEST_F(EditorGrid, PointsSnapToTheFrontEditorsGridWhileItsSnapIsOn) {
  struct Case {
    const char* what;
    uint8_t snap;
    bool trace;
    int16_t h, v;
  };
  const Case cases[] = {
      {"the grid step's low word", 1, false, 1025, 975},
      {"the trace grid", 1, true, 1020, 980},
      {"snap off", 0, false, 1017, 983},
  };
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  // Snapping takes no editor as argument and goes by the front one, so the new window has to be
  // activated first.
  Redraw();
  editor->gridStep = 0x00030019;  // 25
  editor->traceGridStep = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor->snapToGridFlag = c.snap;
    // Given as v, h. Snapping goes to the nearest step: with 25, 1017 becomes 1025 and 983 becomes
    // 975; with 20 they become 1020 and 980.
    Point p = Pt(983, 1017);
    SnapToGrid(&p, c.trace);
    EXPECT_EQ(p.h, c.h);
    EXPECT_EQ(p.v, c.v);
  }
}

}  // namespace

namespace {

// A plain table test without a window. Cells 17 to 20 stand for pad kinds 3, 6, 4 and 1, and the
// tool's kind decides which are accepted: 10 takes all four, 32 only the last two.
TEST(PaletteShapeCells, AShapeCellGivesAPadKindOnlyToAToolThatTakesIt) {
  struct Case {
    int16_t kind, cell;
    bool accepted;
    int16_t pad;
  };
  const Case cases[] = {
      {10, 17, true, 3},  {10, 18, true, 6},  {10, 19, true, 4},  {10, 20, true, 1}, {24, 18, true, 6},
      {36, 17, true, 3},  {9, 20, true, 1},   {21, 19, true, 4},  {32, 20, true, 1}, {32, 19, true, 4},
      {32, 17, false, 0}, {15, 18, false, 0}, {15, 19, true, 4},  {7, 20, false, 0}, {1, 19, false, 0},
      {10, 5, false, 0},  {10, 32, false, 0}, {10, -1, false, 0}, {0, 20, false, 0}, {73, 20, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " cell " << c.cell);
    // A value that no accepted cell gives, so a refusal that still writes to the result is caught.
    int16_t pad = -7;
    EXPECT_EQ(PaletteCellToTool(c.kind, c.cell, &pad), c.accepted);
    EXPECT_EQ(pad, c.accepted ? c.pad : -7) << "a refusal leaves the pad kind alone";
  }
}

}  // namespace

namespace {

class EditorSaving : public FootprintEditorTest {};

// Replaces the library save with a recorder, so only the steps around it are tested: what is
// stored about the view and which kind of save is asked for.
TEST_F(EditorSaving, SaveAndSaveAsStoreTheViewAndHandTheFootprintToTheLibrarySave) {
  OpenLibrary(3, 2);
  FootprintEditorRecord* editor = OpenFootprintEditorForPlacement();
  ASSERT_NE(editor, nullptr);
  // Static so that the lambda can reach it without a capture; cleared below because it outlives a
  // single run.
  static std::vector<bool> saves;
  saves.clear();
  gFootprintHooks.saveSymbolToLibrary = [](bool saveAs) {
    saves.push_back(saveAs);
    return true;
  };
  editor->zoomLevel = 20;
  // Top, left, bottom, right: a window 600 wide and 400 high, moved away from its opening place so
  // that the stored frame must come from the window.
  Rect frame{80, 90, 480, 690};
  SetWindowBounds(editor->window, &frame);
  DoFileMenu(kFootprintWindowKind, 2205, nullptr);
  DoFileMenu(kFootprintWindowKind, 2206, nullptr);
  // Save passes false and Save As true, in the order of the two commands.
  EXPECT_EQ(saves, (std::vector<bool>{false, true}));
  const StoredPlbEntry& stored = Channel()->selectedEntry->stored;
  EXPECT_EQ(stored.zoomLevel, 20);
  EXPECT_TRUE(EqualRect(&stored.windowFrame, &frame));
  // The frame goes to the defaults as well as to the library entry.
  EXPECT_TRUE(EqualRect(&gDesignDefaults->footprintEditorFrame, &frame));
  // Save is offered for a footprint of the channel's own library only.
  ASSERT_NE(gBoardShellHooks.editorFromChannelLibrary, nullptr);
  EXPECT_TRUE(gBoardShellHooks.editorFromChannelLibrary());
  // The new footprint becomes the current editor and has no library entry, so the answer changes
  // although the library footprint is still open.
  FootprintEditorRecord* fresh = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(gBoardShellHooks.editorFromChannelLibrary());
}

}  // namespace

namespace {

// Draws the same line twice, first unturned and then with half a turn, and compares the two. Only
// the elements of the second creation may turn.
TEST_F(EditorCreation, ATurnedChannelTurnsWhatTheCreationAddsAboutItsPoint) {
  UseExternalChannel();
  FootprintEditorRecord* editor = NewFootprintEditorRecord(nullptr);
  ASSERT_NE(editor, nullptr);
  editor->gridStep = 1;
  editor->toolElementKind = 7;  // a line
  editor->lineWidth = 10;
  Point start = Pt(1000, 1000), end = Pt(0, 300);
  Channel()->placementRotation = 1;
  ASSERT_TRUE(CreateByTool(&start, &end, kFootprintWindowKind, false, false, true, false, &kFootprintEditorCreation));
  const DesignElement straight = ElementAt(editor, 1);
  // Flag bit 0 is the selection, so the new line is left unselected.
  EXPECT_FALSE(BitTst(straight.flags, 0));
  Channel()->placementRotation = 3;  // half a turn
  // Set again because the first creation was given the addresses of both points and may have
  // changed them.
  start = Pt(1000, 1000);
  end = Pt(0, 300);
  ASSERT_TRUE(CreateByTool(&start, &end, kFootprintWindowKind, false, false, true, false, &kFootprintEditorCreation));
  const DesignElement turned = ElementAt(editor, 2);
  EXPECT_EQ(turned.point.h, straight.point.h);
  // Half a turn swaps the distances left and right of the point. If the straight line reached from
  // 995 to 1305 around 1000, the turned one would reach from 695 to 1005.
  EXPECT_EQ(turned.bounds.right, straight.point.h + (straight.point.h - straight.bounds.left));
  EXPECT_EQ(turned.bounds.left, straight.point.h - (straight.bounds.right - straight.point.h));
  const Rect bounds = HandleAs<DesignObject>(editor->footprintObject)->bounds;
  // The object's bounds enclose both lines: the left edge comes from the turned one and the right
  // edge from the straight one.
  EXPECT_EQ(bounds.left, turned.bounds.left);
  EXPECT_EQ(bounds.right, straight.bounds.right);
}

}  // namespace
