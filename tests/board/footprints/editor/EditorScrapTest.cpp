// The footprint editor's Copy, Cut, Delete and Paste through the Edit menu:
// selections made with the mouse in one editor land in the scrap and come
// back in the same or another editor with free pin numbers; Delete leaves the
// clipboard alone; a design refuses what was pasted into an editor.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/editing/commands/ScrapCommands.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/selection/Selection.h"
#include "board/footprints/editor/EditorTools.h"
#include "board/shell/app/Dispatcher.h"
#include "kit/BitStrings.h"
#include "platform/core/BitArrays.h"
#include "platform/draw/Metafile.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Scrap.h"
#include "tests/board/support/FootprintEditorFixture.h"
#include "tests/board/support/SelectionFixture.h"
#include "tests/support/EmfChecks.h"

namespace {

using editing_test::Pt;

// Runs Edit menu commands and queued mouse paths against footprint editor windows, then reads the
// outcome from the editor's elements, texts and pin marks and from the global scrap document.
// SetUp installs the command and selection handlers, and TearDown clears the global hooks again. A
// test opens an editor, fills it through AddPad, AddLine and AddText, selects with Click or Band
// and acts through Command. The static readers then give values to compare from before and after.
// Since the scrap is shared by all editors and designs in a test, a copy in one window can be
// pasted in another.
class EditorScrapTest : public editor_test::FootprintEditorTest {
 protected:
  void SetUp() override {
    FootprintEditorTest::SetUp();
    ASSERT_TRUE(NewScrapDocument());
    // This count is a global that outlives a single test, so it is put back to -1 before any
    // command runs.
    gRememberedScrapCount = -1;
    SetCommandHandler(DoMenuCommand);
    InstallFootprintEditorTools();
    InstallSelectionCommands();
    UseExternalChannel();
  }
  void TearDown() override {
    // The hooks and handlers are global, so they are cleared before the base class tears down.
    // Otherwise a later test in the same process could still reach this one's handlers.
    gBoardEditingHooks.footprintEditCommand = nullptr;
    gBoardEditingHooks.copyEditorSelection = nullptr;
    gBoardEditingHooks.cutEditorSelection = nullptr;
    gBoardEditingHooks.pasteIntoEditor = nullptr;
    SetMenuGroupHandler(2300, nullptr);
    SetCommandHandler(nullptr);
    FootprintEditorTest::TearDown();
  }

  // Reports a failed allocation with EXPECT and a null result, because gtest's ASSERT macros only
  // work in functions that return void.
  FootprintEditorRecord* OpenEditor() {
    FootprintEditorRecord* e = NewFootprintEditorRecord(nullptr);
    EXPECT_NE(e, nullptr);
    if (!e) return nullptr;
    SizeWindow(e->window, 900, 800, true);
    SetWindowScale(e->window, 10, 10);
    e->currentLayer = 2;
    // Four bytes of 0xFF set 32 layer bits, so nothing is hidden until a test clears a bit. Layer
    // n is bit n - 1.
    std::memset(e->visibleLayers, 0xFF, 4);
    e->snapToGridFlag = 0;
    e->gridStep = 5;
    Front(e);
    return e;
  }
  // Sets the global current editor along with the front window. Tests with two editors switch
  // between them, and the two must name the same editor when a command or mouse event arrives.
  void Front(FootprintEditorRecord* e) {
    SelectWindow(e->window);
    gFootprintEditor = e;
    Redraw();
  }
  // Brings the editor to the front first, so a test picks the target of a command by its argument
  // alone, whichever window was used last.
  void Command(FootprintEditorRecord* e, uint16_t id) {
    Front(e);
    DoMenuCommandId(e->window, id);
    Redraw();
  }

  // A round pad centred on p with its pin number and a pin label below it.
  void AddPad(FootprintEditorRecord* e, Point p, int16_t pin) {
    AddElements(e, {editing_test::Element(3, p, 100, 0, 100, 0, pin, 2, 50)});
    Str255 s;
    CToPStr(std::to_string(pin).c_str(), s);
    // The label is tied to the pad by its pin node, not by its text or place. Pad 2 at v 1000, h
    // 1500 gets the string "2" at v 1100, h 1500 with pin node 2.
    AddText(e, s, Pt(p.v + 100, p.h), pin);
  }
  void AddLine(FootprintEditorRecord* e, Point from, int16_t dh) {
    DesignElement line{};
    const Point to{from.v, int16_t(from.h + dh)};
    Rect r;
    // The line is horizontal, so its two ends share v and the rectangle has no height: from (1600,
    // 1000) with dh 500 it runs to (1600, 1500), v first.
    Pt2Rect(from, to, &r);
    // A line keeps its width, then its horizontal and vertical reach from the start point, in its
    // first three parameters. The trace test below reads param[0], param[1] and param[2] in that
    // order.
    SetElement(&line, 10, dh, 0, 0, 0, 0, kLineKind, 2, from, r);
    AddElements(e, {line});
  }
  // Appends the text to the editor's own list, which keeps the record; the pointer returned is
  // only for looking at it. The characters go into the editor's string pool, so reading them back
  // needs the same pool.
  TextRecord* AddText(FootprintEditorRecord* e, const unsigned char* s, Point topLeft, int16_t pinNode) {
    TextRecord* t = NewTextRecord(&e->textListHead, &e->textListTail);
    t->style = gDefaultTextStyle;
    t->stored.layer = 2;
    t->stored.pinNode = pinNode;
    t->stored.objectIndex = 1;
    UpdateTextRecord(t, e->stringPool, topLeft, s);
    return t;
  }

  void Click(FootprintEditorRecord* e, Point board) {
    Front(e);
    // The position is given twice in different coordinates: the queued path is in screen points,
    // the mouse-down event in points of the window's content.
    presenter_.QueueMousePath({ScreenPoint(e, board)});
    UserMouseDown(e->window, ContentPoint(e, board), kPrimaryButton, 0, 1);
    Redraw();
  }
  // A rubber band from one corner to the other.
  void Band(FootprintEditorRecord* e, Point from, Point to) {
    Front(e);
    // The sums are formed as int and narrowed only after halving, so two large coordinates can't
    // overflow 16 bits. From 800 to 1700 the middle is 1250.
    const Point middle{int16_t((from.v + to.v) / 2), int16_t((from.h + to.h) / 2)};
    presenter_.QueueMousePath({ScreenPoint(e, from), ScreenPoint(e, middle), ScreenPoint(e, to), ScreenPoint(e, to)});
    UserMouseDown(e->window, ContentPoint(e, from), kPrimaryButton, 0, 1);
    Redraw();
  }

  // Looks the scrap up from its global handle on each call, so tests hold no pointer to it across
  // commands.
  static ScrapDocument* Scrap() { return ScrapOf(gScrapDocument); }
  // Returns a copy, so a list taken before a command can still be compared after the command has
  // changed the editor's own array.
  static std::vector<DesignElement> Elements(const FootprintEditorRecord* e) {
    int16_t count = 0;
    const DesignElement* all = EditorElements(e, &count);
    return std::vector<DesignElement>(all, all + count);
  }
  // The editor's texts by pin number: their strings.
  static std::multimap<int16_t, std::string> PinTexts(const FootprintEditorRecord* e) {
    // A multimap keeps duplicates, so a count of one proves that a label was neither lost nor
    // pasted twice. The key is the pin node and the value is the string; after a renumbering the
    // two may differ.
    std::multimap<int16_t, std::string> out;
    for (const TextRecord* t = e->textListHead; t; t = t->next) {
      Str255 s;
      GetTextString(t, e->stringPool, s);
      // The string is a Pascal string: its length is in byte 0 and its characters start at byte 1.
      out.emplace(t->stored.pinNode, std::string(reinterpret_cast<const char*>(s + 1), s[0]));
    }
    return out;
  }
  // Pin numbers start at 1 and bits at 0, so pin 1 is bit 0.
  static bool PinMarked(const FootprintEditorRecord* e, int16_t pin) { return BitArrayTest(e->markArrays[2], pin - 1); }
  // Counts the first object only, and gives 0 when the scrap has no object. A copy from an editor
  // makes a single object, so that is the whole count there; the trace test sums over the list
  // instead.
  static int ScrapElementCount() {
    ScrapDocument* s = Scrap();
    return IsValidHandle(s->objectListHead) ? HandleAs<DesignObject>(s->objectListHead)->elementCount : 0;
  }
};

// Follows one scrap through three windows: copied from a source editor, pasted into a target whose
// pin 1 is taken, then offered to a design. The refusal at the end depends on the paste before it,
// which marks the scrap as used in an editor.
TEST_F(EditorScrapTest, CopiedPadsPastedIntoAnotherEditorTakeFreePinNumbersAndADesignThenRefusesThem) {
  FootprintEditorRecord* source = OpenEditor();
  AddPad(source, Pt(1000, 1000), 1);
  AddPad(source, Pt(1000, 1500), 2);
  AddLine(source, Pt(1600, 1000), 500);
  // The band runs from 800 to 1700 both ways, so it encloses the pads at v 1000 and the line at v
  // 1600, which spans h 1000 to 1500.
  Band(source, Pt(800, 800), Pt(1700, 1700));
  const std::vector<DesignElement> copied = Elements(source);
  for (const DesignElement& e : copied) ASSERT_TRUE(BitTst(e.flags, kElementSelectedBit));
  Command(source, kCopyInternalCommand);

  // The copy leaves the source as it was; the scrap holds one object whose
  // number is marked for renumbering, with every element and the pin labels.
  EXPECT_EQ(Elements(source).size(), copied.size());
  ASSERT_TRUE(IsValidHandle(Scrap()->objectListHead));
  EXPECT_EQ(HandleAs<DesignObject>(Scrap()->objectListHead)->next, Handle(0));
  EXPECT_EQ(HandleAs<DesignObject>(Scrap()->objectListHead)->number, -1);
  EXPECT_EQ(ScrapElementCount(), int(copied.size()));
  EXPECT_TRUE(BitTst(Scrap()->scrapFlags, kScrapFromFootprintEditor));
  EXPECT_FALSE(BitTst(Scrap()->scrapFlags, kScrapWasCut));
  EXPECT_EQ(Scrap()->hideThermalRats, 1);

  // The target already uses pin 1.
  FootprintEditorRecord* target = OpenEditor();
  // This pad is element 0 of the target, so the pasted elements follow from index 1 in their
  // copied order.
  AddPad(target, Pt(3000, 3000), 1);
  Command(target, kPasteWithoutRemapCommand);
  const std::vector<DesignElement> after = Elements(target);
  ASSERT_EQ(after.size(), copied.size() + 1);
  // Every pasted element is selected and moved by one paste step.
  for (size_t i = 0; i < copied.size(); ++i) {
    const DesignElement& was = copied[i];
    const DesignElement& now = after[i + 1];
    EXPECT_TRUE(BitTst(now.flags, kElementSelectedBit)) << i;
    // The source still holds the originals, so even the first paste after a copy is shifted. After
    // a cut the first paste is not.
    EXPECT_EQ(now.point.h - was.point.h, 500) << i;
    EXPECT_EQ(now.point.v - was.point.v, 500) << i;
    EXPECT_EQ(now.kind, was.kind) << i;
  }
  // Pin 1 clashed and became 2; pin 2 then clashed with that and became 3;
  // each label follows its own pad once.
  EXPECT_EQ(after[1].pinIndex, 2);
  EXPECT_EQ(after[2].pinIndex, 3);
  for (int16_t pin : {1, 2, 3}) EXPECT_TRUE(PinMarked(target, pin)) << pin;
  const auto texts = PinTexts(target);
  EXPECT_EQ(texts.count(1), 1u);
  ASSERT_EQ(texts.count(2), 1u);
  ASSERT_EQ(texts.count(3), 1u);
  // Only the pin node is renumbered, not the string: the label now tied to pin 2 still reads "1",
  // and the one tied to pin 3 reads "2".
  EXPECT_EQ(texts.find(2)->second, "1");
  EXPECT_EQ(texts.find(3)->second, "2");
  EXPECT_TRUE(NeedsCheckBeforeSave(target));
  // The count is three, the two pads and the line; the pin labels that came along are not counted.
  EXPECT_EQ(target->selectedCount, int16_t(copied.size()));
  EXPECT_TRUE(BitTst(Scrap()->scrapFlags, kScrapPastedIntoEditor));

  // A design now refuses the scrap and stays empty.
  DesignRecord* design = NewDesignWindow();
  ASSERT_NE(design, nullptr);
  // The number of messages is noted first, so the refusal checked below has to be a new message
  // and not one left from earlier steps.
  const size_t messages = presenter_.Messages().size();
  gCurrentDesign = design;
  DoMenuCommandId(WindowOf(design), kPasteWithoutRemapCommand);
  ASSERT_GT(presenter_.Messages().size(), messages);
  EXPECT_EQ(presenter_.Messages().back().request.text, kEditorOnlyPasteMessage);
  EXPECT_EQ(design->objectListHead, Handle(0));
}

// Copy > To External and Shift+Cut put the footprint's picture on the
// clipboard, as a design window does: the metafile with its comment first,
// read by an independent reader (emf2svg-conv), and a PNG that shows ink.
TEST_F(EditorScrapTest, CopyToExternalAndShiftCutPutTheFootprintsPictureOnTheClipboard) {
  FootprintEditorRecord* e = OpenEditor();
  AddPad(e, Pt(1000, 1000), 1);
  AddPad(e, Pt(1000, 1500), 2);
  AddLine(e, Pt(1600, 1000), 500);
  // Copy has to come first: it leaves all three elements for the second round, while the cut
  // empties the editor.
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "Shift+Cut" : "Copy To External");
    Band(e, Pt(800, 800), Pt(1700, 1700));
    // Emptying the clipboard in each round makes sure the picture read below comes from this
    // round's command.
    ZeroScrap();
    // Shift goes down only after the band has been drawn and comes up right after the command, so
    // it changes the command and not the selection.
    if (cut) UserKeyState(kVKShift, true);
    Command(e, cut ? kEditCutCommand : kCopyExternalCommand);
    if (cut) UserKeyState(kVKShift, false);
    const std::string emf = GetScrapData("image/emf");
    std::vector<MetafileRecord> records;
    ASSERT_TRUE(ReadMetafileRecords(emf, &records)) << emf.size() << " bytes";
    // Record 0 is the metafile's header and record 1 the comment, so there must be at least one
    // more for anything to be drawn.
    ASSERT_GE(records.size(), 3u);
    ASSERT_EQ(records[1].type, kEmrGdiComment);
    // The first four bytes of a comment record's data hold its length, so the text starts at
    // offset 4. The explicit length of 16 keeps the closing zero byte in the expected string,
    // which would otherwise end at 15 characters.
    EXPECT_EQ(records[1].data.substr(4, 16), std::string("TELK - Foliant.\0", 16));
    int polygons = 0;
    for (const MetafileRecord& r : records) polygons += r.type == kEmrPolyPolygon;
    EXPECT_GE(polygons, 3) << "two pads and the line";
    QImage image;
    const std::string png = GetScrapData("image/png");
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
    int ink = 0;
    // The mask drops the alpha byte, so a pixel counts as ink when its colour is other than white.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ink += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(ink, 100);
    testing_platform::ScratchFolder folder;
    testing_platform::WriteWholeFile(folder.File("footprint.emf"), emf);
    const emf_checks::Svg svg = emf_checks::ConvertToSvg(folder.File("footprint.emf"));
    ASSERT_EQ(svg.exitCode, 0) << svg.errors << " (scripts/setup.sh installs the emf2svg package)";
    // A clean exit alone could come from an empty drawing, so the output must also contain a path.
    EXPECT_NE(svg.text.find("<path"), std::string::npos);
    // Copy leaves the footprint; Shift+Cut takes the selection away as Cut does.
    EXPECT_EQ(Elements(e).size(), cut ? 0u : 3u);
  }
}

// Cuts one pad of two and pastes it twice. The first paste finds both the place and the number
// free and restores them; the second finds both taken and must step aside and renumber.
TEST_F(EditorScrapTest, CutFreesThePinNumberAndTheFirstPastePutsThePadBackWhereItWas) {
  FootprintEditorRecord* e = OpenEditor();
  AddPad(e, Pt(1000, 1000), 1);
  AddPad(e, Pt(1000, 1500), 2);
  AddLine(e, Pt(1600, 1000), 500);
  const std::vector<DesignElement> before = Elements(e);
  // Only the second pad is hit. It is element 1, since AddPad and AddLine append in order.
  Click(e, Pt(1000, 1500));
  ASSERT_TRUE(BitTst(Elements(e)[1].flags, kElementSelectedBit));
  Command(e, kEditCutCommand);

  const std::vector<DesignElement> cut = Elements(e);
  ASSERT_EQ(cut.size(), before.size() - 1);
  EXPECT_EQ(cut[0].pinIndex, 1);
  // With the pad gone the elements behind it move up: the line, kind 7, goes from index 2 to index
  // 1.
  EXPECT_EQ(cut[1].kind, 7);
  EXPECT_FALSE(PinMarked(e, 2));
  EXPECT_TRUE(PinMarked(e, 1));
  EXPECT_EQ(PinTexts(e).count(2), 0u);
  // Bit 1 stands for pin 2, counted from 0 like the editor's own marks.
  EXPECT_TRUE(BitArrayTest(Scrap()->copiedPinNumbers, 1));
  EXPECT_TRUE(BitTst(Scrap()->scrapFlags, kScrapFromFootprintEditor));
  EXPECT_TRUE(BitTst(Scrap()->scrapFlags, kScrapWasCut));
  EXPECT_TRUE(IsEditorModified(e));
  EXPECT_EQ(e->selectedCount, 0);

  Command(e, kPasteWithoutRemapCommand);
  const std::vector<DesignElement> back = Elements(e);
  ASSERT_EQ(back.size(), before.size());
  // The pad returns at the end of the array, index 2 instead of its old index 1, but keeps number
  // 2 because the cut released it.
  EXPECT_EQ(back[2].pinIndex, 2);
  EXPECT_EQ(back[2].point.h, before[1].point.h);
  EXPECT_EQ(back[2].point.v, before[1].point.v);
  EXPECT_TRUE(PinMarked(e, 2));
  EXPECT_EQ(PinTexts(e).count(2), 1u);

  // A second paste steps 500 right and down, with a new pin number.
  Command(e, kPasteWithoutRemapCommand);
  const std::vector<DesignElement> twice = Elements(e);
  ASSERT_EQ(twice.size(), before.size() + 1);
  EXPECT_EQ(twice[3].point.h - before[1].point.h, 500);
  EXPECT_EQ(twice[3].point.v - before[1].point.v, 500);
  // Pins 1 and 2 are both in use by now, so the copy gets 3, the next free number.
  EXPECT_EQ(twice[3].pinIndex, 3);
}

// Puts the first pad in the scrap, then deletes the second by menu or by key. As the two pads
// differ in pin number, a delete that wrote to the scrap would show.
TEST_F(EditorScrapTest, DeleteRemovesTheSelectionAndLeavesTheClipboardAsItWas) {
  struct Row {
    const char* how;
    bool menu;  // Edit > Delete, else the Backspace key
  };
  for (const Row& row : {Row{"Edit > Delete", true}, Row{"Backspace", false}}) {
    SCOPED_TRACE(row.how);
    FootprintEditorRecord* e = OpenEditor();
    AddPad(e, Pt(1000, 1000), 1);
    AddPad(e, Pt(1000, 1500), 2);
    Click(e, Pt(1000, 1000));
    Command(e, kCopyInternalCommand);
    ASSERT_EQ(ScrapElementCount(), 1);
    // Saved by value before the delete, so that the scrap's flags can be compared unchanged
    // afterwards.
    const uint8_t flags = Scrap()->scrapFlags[0];

    // This click also replaces the earlier selection: only pad 2 goes below, and pad 1 stays.
    Click(e, Pt(1000, 1500));
    if (row.menu)
      Command(e, kEditDeleteCommand);
    else
      Key(e, kBackspaceKey);
    const std::vector<DesignElement> left = Elements(e);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].pinIndex, 1);
    EXPECT_FALSE(PinMarked(e, 2));
    EXPECT_EQ(PinTexts(e).count(2), 0u);
    EXPECT_TRUE(IsEditorModified(e));
    // The clipboard still holds the copied pad.
    EXPECT_EQ(ScrapElementCount(), 1);
    EXPECT_EQ(HandleAs<DesignElement>(HandleAs<DesignObject>(Scrap()->objectListHead)->elements)[0].pinIndex, 1);
    EXPECT_EQ(Scrap()->scrapFlags[0], flags);
    EXPECT_EQ(Scrap()->hasSelection, 0);
    DisposeFootprintEditor(e);
  }
}

// Runs Select All under three key combinations on the same four items: a pad and its pin label, a
// line on a hidden layer and a reference text. Each row states what is taken, then checks the
// frame count, the selection rectangle and what a copy carries off.
TEST_F(EditorScrapTest, SelectAllTakesWhatItsModeAsksOnTheVisibleLayersAndCopyTakesIt) {
  struct Row {
    const char* how;
    bool shift, ctrl;
    bool pad, hiddenLine, label, pinLabel;  // what ends up taken
    int16_t selectedCount;                  // the frame's count (0: no frame)
  };
  // The count covers elements and reference texts: pad and label make 2, and the hidden line makes
  // 3. With Shift alone texts are taken but no element is, and the count stays 0.
  const Row rows[] = {
      {"plain: elements and reference texts on visible layers", false, false, true, false, true, false, 2},
      {"Shift: every visible text, no element", true, false, false, false, true, true, 0},
      {"Ctrl and Shift: every layer", true, true, true, true, true, false, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    FootprintEditorRecord* e = OpenEditor();
    AddPad(e, Pt(1000, 1000), 1);
    DesignElement line{};
    Rect r{1600, 1000, 1600, 1500};
    // The line is on layer 5, the one layer hidden below, so it tells the visible-layers mode from
    // the every-layer mode.
    SetElement(&line, 10, 500, 0, 0, 0, 0, kLineKind, 5, Pt(1600, 1000), r);
    AddElements(e, {line});
    BitClr(e->visibleLayers, 4);  // layer 5 hidden
    Str255 s;
    CToPStr("U?", s);
    TextRecord* label = AddText(e, s, Pt(2000, 1000), kTextRefDes);
    // AddPad ran first, so its label heads the list and the reference text follows it. The
    // assertion below guards that order.
    const TextRecord* pinLabel = e->textListHead;
    ASSERT_EQ(pinLabel->stored.pinNode, 1);
    if (row.shift) UserKeyState(kVKShift, true);
    if (row.ctrl) UserKeyState(kVKControl, true);
    Command(e, kSelectAllCommand);
    // Both keys are released whichever were down, so the copy further on runs without modifiers
    // and the next row starts clean.
    UserKeyState(kVKShift, false);
    UserKeyState(kVKControl, false);
    const std::vector<DesignElement> all = Elements(e);
    EXPECT_EQ(BitTst(all[0].flags, kElementSelectedBit), row.pad);
    EXPECT_EQ(BitTst(all[1].flags, kElementSelectedBit), row.hiddenLine);
    EXPECT_EQ(TextFlag(label, kTextSelected2), row.label);
    EXPECT_EQ(TextFlag(label, kTextSelected), row.label);
    EXPECT_EQ(TextFlag(pinLabel, kTextSelected2), row.pinLabel);
    EXPECT_EQ(e->selectedCount, row.selectedCount);
    EXPECT_EQ(e->selectionFrameShown, row.selectedCount > 0 ? 1 : 0);
    EXPECT_EQ(Scrap()->hasSelection, 1);
    // The selection rectangle holds all that was taken, with a margin.
    Rect taken = kEmptyBounds;
    if (row.pad) AddToBounds(&taken, all[0].bounds);
    if (row.hiddenLine) AddToBounds(&taken, all[1].bounds);
    if (row.label) AddToBounds(&taken, label->stored.bounds);
    if (row.pinLabel) AddToBounds(&taken, pinLabel->stored.bounds);
    // The rectangle lies 10 units outside the union of all bounds taken; the top and right edges
    // are checked.
    EXPECT_EQ(e->selectionBounds.top, taken.top - 10);
    EXPECT_EQ(e->selectionBounds.right, taken.right + 10);

    Command(e, kCopyInternalCommand);
    // Only elements are counted here: 1, 0 and 2 for the three rows. In the last row the copy
    // includes the line although its layer is hidden.
    EXPECT_EQ(ScrapElementCount(), int(row.pad) + int(row.hiddenLine));
    DisposeFootprintEditor(e);
  }
}

// Works out the expected lines from the scrap before pasting, by walking each net's links and
// splitting them at their corners. The lines must then appear in the editor in the same order,
// after the elements of the copied objects.
TEST_F(EditorScrapTest, TracesCopiedFromADesignArePastedIntoTheEditorAsSelectedLines) {
  DesignRecord* design = NewDesignWindow();
  ASSERT_NE(design, nullptr);
  selection_fixture::Build(design);
  gCurrentDesign = design;
  SelectAllVisible(kDesignWindowKind, 1);
  ASSERT_TRUE(CopyBoardSelection(kDesignWindowKind, true));
  // What the paste must turn into lines: each link's segments, in order.
  struct Segment {
    Point a, b;
    int16_t width, layer;
  };
  std::vector<Segment> expected;
  // The scrap holds the traces relative to the copy's origin; a paste without
  // a click puts that origin one step (500 right and down) on.
  const Point origin = Scrap()->referencePoint;
  const Point step{int16_t(origin.v + 500), int16_t(origin.h + 500)};
  // Scrap points are offsets from the copy's origin, so adding the origin and one paste step gives
  // the board position. With an origin of h 2000, an offset of 300 lands at 2000 + 500 + 300 =
  // 2800.
  auto moved = [&](Point q) { return Point{int16_t(q.v + step.v), int16_t(q.h + step.h)}; };
  int32_t n = 0;
  void* q = nullptr;
  // NextUsedElement advances the counter itself and returns false at the end, so each walk must
  // start with its own counter at 0.
  while (Scrap()->netStore && NextUsedElement(Scrap()->netStore, &n, &q)) {
    const ElementArray links = static_cast<NetRecord*>(q)->links;
    int32_t l = 0;
    void* r = nullptr;
    while (links && NextUsedElement(links, &l, &r)) {
      const LinkRecord link = *static_cast<const LinkRecord*>(r);
      Point from = link.startPoint;
      // A link without a corner handle is one straight segment. Otherwise the handle's size gives
      // the number of corners, and two corners make three segments.
      const int32_t corners =
          IsValidHandle(link.corners) ? GetHandleSize(link.corners) / int32_t(sizeof(TrackCorner)) : 0;
      for (int32_t c = 0; c < corners; ++c) {
        const TrackCorner corner = HandleAs<TrackCorner>(link.corners)[c];
        // A segment takes its width from the corner it ends at, while the layer is that of the
        // link's end for all its segments.
        expected.push_back({moved(from), moved(corner.point), corner.track.width, link.end.layer});
        from = corner.point;
      }
      // The last stretch, from the final corner or from the start if there are none, takes its
      // width from the link's end.
      expected.push_back({moved(from), moved(link.endPoint), link.end.width, link.end.layer});
    }
  }
  // Without this the comparison loop below could pass by running zero times.
  ASSERT_FALSE(expected.empty()) << "the fixture's design has traces";
  int pads = 0;
  for (Handle h = Scrap()->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    pads += HandleAs<DesignObject>(h)->elementCount;

  FootprintEditorRecord* e = OpenEditor();
  Command(e, kPasteWithoutRemapCommand);
  const std::vector<DesignElement> all = Elements(e);
  ASSERT_EQ(all.size(), size_t(pads) + expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The copied objects' elements come first in the editor, so line i is found that many places
    // further on.
    const DesignElement& line = all[size_t(pads) + i];
    const Segment& want = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(line.kind, 7);
    EXPECT_TRUE(BitTst(line.flags, kElementSelectedBit));
    EXPECT_EQ(line.param[0], want.width);
    EXPECT_EQ(line.layer, want.layer);
    // Its two ends are the segment's, whichever way round it is drawn.
    const Point a = line.point, b{int16_t(a.v + line.param[2]), int16_t(a.h + line.param[1])};
    const bool same = a.h == want.a.h && a.v == want.a.v && b.h == want.b.h && b.v == want.b.v;
    const bool turned = a.h == want.b.h && a.v == want.b.v && b.h == want.a.h && b.v == want.a.v;
    EXPECT_TRUE(same || turned);
    // A rectangle without width or height counts as empty, so even a level line must have bounds
    // with some thickness.
    EXPECT_FALSE(EmptyRect(&line.bounds));
    // A footprint's line belongs to no net, so the trace's net must not come along.
    EXPECT_EQ(line.net, 0);
  }
  // The frame counts the pasted elements and the texts that became the
  // footprint's second reference texts (the new editor had no texts).
  int secondReferences = 0;
  for (const TextRecord* t = e->textListHead; t; t = t->next)
    if (t->stored.pinNode == kTextRefDes && TextFlag(t, kTextNodeAttrib)) ++secondReferences;
  EXPECT_EQ(e->selectedCount, int16_t(all.size() + size_t(secondReferences)));
}

}  // namespace
