// The information, naming, checking and saving routines in a real editor
// window: the close box's save question, the read-outs of its status bar and
// tool palette, the name tool's drag, and the Edit and Utilities commands.
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/validation/DesignValidation.h"
#include "board/editing/window/StatusReadouts.h"
#include "board/footprints/editor/ElementInfo.h"
#include "board/footprints/editor/FootprintNaming.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "platform/testing/Testing.h"
#include "platform/ui/ViewSupport.h"
#include "tests/board/support/FootprintEditorFixture.h"

namespace {

using editing_test::Element;
using editing_test::Pt;

// Base of the tests that need the editor's information and command handlers in place. It puts a
// counting stub and the real menu handlers in for each test and takes the handlers out again
// afterwards, so the tests don't depend on the order they run in.
class EditorInfo : public editor_test::FootprintEditorTest {
 protected:
  void SetUp() override {
    FootprintEditorTest::SetUp();
    // The editor's Edit and Utilities handlers go in front of what the menu
    // groups had; the next test gets the groups back as they were.
    editGroup_ = MenuGroupHandlers(2300);
    utilitiesGroup_ = MenuGroupHandlers(3700);
    // Has to follow the two saves above. Saved after it, the copies would already hold the
    // editor's handlers, and TearDown would put those back instead of the groups as they were.
    InstallFootprintEditorInfo();
    ResetStatusReadouts();
    SetCommandHandler(DoMenuCommand);
    // The counter is static and would otherwise carry the count of an earlier test into this one.
    menuBars_ = 0;
    gBoardEditingHooks.installMenuBarForTool = [](int16_t mode, int16_t, int16_t) {
      if (mode == -1) ++menuBars_;
    };
  }
  // Undoes SetUp while the base fixture still stands, which is why the base TearDown comes last.
  void TearDown() override {
    SetCommandHandler(nullptr);
    MenuGroupHandlers(2300) = editGroup_;
    MenuGroupHandlers(3700) = utilitiesGroup_;
    // From here on the hook answers false for every request, so the read-outs no longer find an
    // editor window through it.
    gBoardEditingHooks.editorReadoutWindow = [](ReadoutWindow*) { return false; };
    ResetStatusReadouts();
    FootprintEditorTest::TearDown();
  }
  // Opens the first of three library footprints and notes the library's path for Bytes(). The
  // result can be null, so each test asserts on it before going on.
  FootprintEditorRecord* OpenFirst() {
    OpenLibrary(3, 1);
    path_ = scratch_.File("Parts.PLB");
    return OpenFootprintEditorForPlacement();
  }
  // Reads the library file from disk on every call, so comparing two results shows whether a save
  // reached the file. It needs the path that OpenFirst() sets.
  std::string Bytes() { return testing_platform::ReadWholeFile(path_); }
  MenuGroupChain editGroup_;
  MenuGroupChain utilitiesGroup_;
  // Dark pixels of a child window within a box of its own pixels.
  static int DarkPixels(WindowRef window, Rect box) {
    const QImage* image = GetWindowPaneImage(window, kMainPane);
    int dark = 0;
    // Both ends of the box are clipped to the image, so a box that is larger than the pane counts
    // only pixels that exist.
    for (int v = std::max<int>(box.top, 0); v < box.bottom && v < image->height(); ++v)
      for (int h = std::max<int>(box.left, 0); h < box.right && h < image->width(); ++h)
        if (qGray(image->pixel(h, v)) < 100) ++dark;
    return dark;
  }
  // The screen point of a board point of the editor's content.
  static Point Global(FootprintEditorRecord* editor, Point board) {
    // Takes the distance from the visible corner, scales it by the window's percentage and adds
    // the offsets of pane and window. At a scale of 20, a point 300 units below the visible top
    // lands 60 pixels below the pane's top.
    Rect main, visible, bounds;
    GetWindowPaneRect(editor->window, kMainPane, &main);
    GetWindowVisibleRect(editor->window, &visible);
    GetWindowBounds(editor->window, &bounds);
    int16_t sh = 100, sv = 100;
    GetWindowScale(editor->window, &sh, &sv);
    return Pt(bounds.top + main.top + (board.v - visible.top) * sv / 100,
              bounds.left + main.left + (board.h - visible.left) * sh / 100);
  }

  // Static because the hook's lambda captures nothing and so can't reach a member of the fixture
  // object.
  static inline int menuBars_ = 0;
  std::string path_;
};

// Takes one library footprint through four close requests: unmodified, then modified with Cancel,
// Don't save and Save. The library's bytes are compared with the first reading to tell which of
// them wrote.
TEST_F(EditorInfo, TheCloseBoxAsksOnlyWhenModifiedAndSaveDontSaveAndCancelDoWhatTheySay) {
  FootprintEditorRecord* editor = OpenFirst();
  ASSERT_NE(editor, nullptr);
  const std::string before = Bytes();
  // Unmodified: closed without a question; the last editor installs the
  // menu bar for no tool.
  EXPECT_TRUE(RequestWindowClose(editor->window));
  EXPECT_EQ(gFootprintEditorCount, 0);
  EXPECT_EQ(menuBars_, 1);
  // Modified: Cancel keeps the editor (a quit stops), Don't save closes it.
  editor = OpenFootprintEditorForPlacement();
  AddElements(editor, {Element(1, Pt(1500, 1500), 60, 35, 0, 0, 5, 2)});
  // This flag, set by hand, is what makes the close box ask; the unmodified editor above closed
  // without a dialog.
  SetEditorModified(editor, true);
  // Kept apart from the record, because the window still has to be checked after a close has
  // disposed of the editor.
  WindowRef window = editor->window;
  presenter_.ExpectDialog(kSaveBeforeCloseDialogId).Hit(3);
  EXPECT_FALSE(RequestWindowClose(window));
  EXPECT_TRUE(IsValidWindow(window));
  EXPECT_TRUE(IsEditorModified(editor));
  presenter_.ExpectDialog(kSaveBeforeCloseDialogId).Hit(2);
  EXPECT_TRUE(RequestWindowClose(window));
  EXPECT_FALSE(IsValidWindow(window));
  // Don't save must drop the added pad without touching the file.
  EXPECT_EQ(Bytes(), before);
  // Save writes the footprint into its entry and closes.
  editor = OpenFootprintEditorForPlacement();
  AddElements(editor, {Element(1, Pt(1500, 1500), 60, 35, 0, 0, 5, 2)});
  SetEditorModified(editor, true);
  presenter_.ExpectDialog(kSaveBeforeCloseDialogId).Hit(1);
  EXPECT_TRUE(RequestWindowClose(editor->window));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(gFootprintEditorCount, 0);
  EXPECT_NE(Bytes(), before);
  // The save replaced the entry it was opened from, so there is no fourth name and the order is
  // the same.
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP1", "FP2", "FP3"}));
  LoadedSymbol symbol{};
  ASSERT_TRUE(LoadLibrarySymbol(Channel()->directoryHead, &symbol));
  // The library's four pads and the one added above, read back from the saved entry.
  EXPECT_EQ(symbol.elementCount, 5);
  // The loaded copy belongs to the test, which has to free it.
  FreeLoadedSymbol(&symbol, true);
}

TEST_F(EditorInfo, TheStatusBarAndPaletteShowTheEditorsCoordinatesLayerAndElement) {
  FootprintEditorRecord* editor = OpenFirst();
  ASSERT_NE(editor, nullptr);
  NewDesignWindow();  // the layer names come from the current design
  gFootprintEditor = editor;
  const Point origin = editor->rulerOrigin;
  // The read-out counts from the ruler origin, with Y growing upwards: a point 100 units less in v
  // reads as Y 100, and 50 more in h as X 50.
  ShowCursorCoordinates(Pt(origin.v - 100, origin.h + 50), 1, 0, kFootprintWindowKind);
  EXPECT_EQ(ShownStatusText(StatusText::kCoordinates), "X: 50  Y: 100 ");
  // The key switches the read-out to distances. The same cursor point then reads as zero both
  // ways.
  Key(editor, kShiftTabKey, true);
  ShowCursorCoordinates(Pt(origin.v - 100, origin.h + 50), 1, 0, kFootprintWindowKind);
  EXPECT_EQ(ShownStatusText(StatusText::kCoordinates), "dX: 0 dY: 0 ");
  FlushWindowDrawing();
  // The box is given as top, left, bottom, right; any dark pixel in it proves that the text was
  // drawn and not just recorded.
  EXPECT_GT(DarkPixels(editor->statusBarWindow, Rect{0, 195, 12, 318}), 0);
  Str255 top;
  CToPStr("TOP COPPER", top);
  InternNameEntry(top, &gCurrentDesign->dataLayerNames[1], gCurrentDesign->labelPool);
  // Layers count from one and the name table from zero, so layer 2 shows the name stored at index
  // 1.
  ShowLayerName(2, kFootprintWindowKind);
  EXPECT_EQ(ShownStatusText(StatusText::kLayerName), "TOP COPPER");
  // The first pad becomes current: the next idle pass lists it in the
  // palette, below its tools (a window tall enough to show them).
  SizeWindow(editor->window, 400, 420, true);
  FlushWindowDrawing();
  editor->currentElement = 1;
  Idle(editor);
  // Records which element the palette lists, counted from one like the current element.
  EXPECT_EQ(editor->elementInfoShown, 1);
  FlushWindowDrawing();
  EXPECT_GT(DarkPixels(editor->toolPaletteWindow, Rect{206, 0, 350, 48}), 0);
  EXPECT_EQ(ElementInfoLines(editor).front(), "Pin#: ?");
}

// Drags the name from its top left corner to a point 300 below and 200 right of the ruler origin,
// then checks where it lies and what the editor remembers.
TEST_F(EditorInfo, TheNameToolsTextFollowsTheMouseAndStaysWhereReleased) {
  FootprintEditorRecord* editor = OpenFirst();
  ASSERT_NE(editor, nullptr);
  editor->toolMode = kEditorNameMode;
  AssignFootprintName(editor, nullptr, editor->stringPool, 0);  // named already: no question
  ASSERT_NE(editor->nameText, nullptr);
  EXPECT_EQ(GetWTitle(editor->window), "FP1");
  // A copy, since the drag changes the bounds in the record itself.
  const Rect b = editor->nameText->stored.bounds;
  const Point target = Pt(editor->rulerOrigin.v + 300, editor->rulerOrigin.h + 200);
  presenter_.QueueMousePath({Global(editor, Pt(b.top, b.left)), Global(editor, target), Global(editor, target)});
  Rect windowBounds;
  GetWindowBounds(editor->window, &windowBounds);
  const Point press = Global(editor, Pt(b.top, b.left));
  // The mouse press is given in window coordinates, so the window's corner is taken off the screen
  // point.
  UserMouseDown(editor->window, Pt(press.v - windowBounds.top, press.h - windowBounds.left), kPrimaryButton, 0, 1);
  const Rect moved = editor->nameText->stored.bounds;
  EXPECT_EQ(moved.bottom - moved.top, b.bottom - b.top);
  // The text was grabbed by its corner, yet its centre ends at the mouse. The tolerance of 2
  // leaves room for rounding between board units and pixels.
  EXPECT_NEAR((moved.left + moved.right) / 2, target.h, 2);
  EXPECT_NEAR((moved.top + moved.bottom) / 2, target.v, 2);
  EXPECT_EQ(gNameTextPosition.h, moved.left);
  EXPECT_TRUE(IsEditorModified(editor));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(EditorInfo, UtilitiesVerifyAsksTheOptionsAndTheNextIdlePassChecks) {
  FootprintEditorRecord* editor = OpenFirst();
  ASSERT_NE(editor, nullptr);
  DesignElement flat = Element(7, Pt(1500, 1500), 10, 100, 0);
  // Bounds with equal top and bottom have no height, which makes this the element that the check
  // removes.
  flat.bounds = Rect{1500, 1500, 1500, 1600};
  AddElements(editor, {flat});
  ASSERT_EQ(ElementCount(editor), 5);
  // Clears the options so that the one toggled in the dialog is the only one set.
  std::memset(gDesignDefaults->validateOptions, 0, 4);
  presenter_.ExpectDialog(kMaintenanceUtilitiesDialogId).Toggle(5).Hit(1);  // "General Verify"
  DoMenuCommandId(nullptr, 3704);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(gFootprintCheckRequested, 1);
  EXPECT_EQ(ElementCount(editor), 5) << "the check waits for the idle pass";
  Idle(editor);
  EXPECT_EQ(gFootprintCheckRequested, 0);
  // The flat element is gone and the library's four pads are left.
  EXPECT_EQ(ElementCount(editor), 4);
  // Cancelled options ask for nothing.
  presenter_.ExpectDialog(kMaintenanceUtilitiesDialogId).Hit(2);
  DoMenuCommandId(nullptr, 3704);
  EXPECT_EQ(gFootprintCheckRequested, 0);
}

// The dialog must open with the footprint's class in its field, and the pasted value must end up
// as a text of the editor.
TEST_F(EditorInfo, FootprintLabelsRunsTheMiscAttributesDialogOnTheFrontEditor) {
  FootprintEditorRecord* editor = OpenFirst();
  ASSERT_NE(editor, nullptr);
  presenter_.ExpectDialog(kMiscAttributesDialogId)
      .ExpectText(kMiscClassIdField, "7")
      .Paste(kMiscValueField, "BC547")
      .Hit(1);
  DoMenuCommandId(nullptr, 2342);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  bool found = false;
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    Str255 s;
    GetTextString(t, editor->stringPool, s);
    // Both the string and the attribute mark must be on the same record; the string alone could be
    // a plain text.
    found = found || (PStrToString(s) == "BC547" && t->stored.pinNode == kTextAttribute);
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(IsEditorModified(editor));
}

}  // namespace

namespace {

// Adds nothing to the fixture; it only gives the test a suite name of its own.
class EditorCheckBeforeSave : public EditorInfo {};

// The first save runs the check, which deletes an empty text and refuses to write. The refusal
// also clears the check flag, so the second save writes.
TEST_F(EditorCheckBeforeSave, APurgeBeforeSavingRefusesTheSaveWithItsMessageAndTheNextSaveGoesThrough) {
  FootprintEditorRecord* editor = OpenFirst();
  ASSERT_NE(editor, nullptr);
  const std::string before = Bytes();
  std::memset(gDesignDefaults->validateOptions, 0, 4);
  BitSet(gDesignDefaults->validateOptions, kValidatePurgeTexts);
  // The record gets no string, and that makes it a text for the purge to remove.
  TextRecord* empty = NewTextRecord(&editor->textListHead, &editor->textListTail);
  empty->stored.pinNode = kTextFreeDrawing;
  empty->stored.layer = 1;
  SetCheckBeforeSave(editor);  // as a paste into the editor leaves it
  SetEditorModified(editor, true);
  EXPECT_FALSE(SaveEditorToLibrary(false));
  EXPECT_TRUE(
      WasShown("During the footprint auto-check errors were detected and fixed. Please "
               "re-inspect the part prior to saving again."));
  EXPECT_EQ(Bytes(), before);
  EXPECT_TRUE(IsEditorModified(editor));
  EXPECT_FALSE(NeedsCheckBeforeSave(editor));
  // Compares addresses only. The purged record must not be read any more.
  for (TextRecord* t = editor->textListHead; t; t = t->next) EXPECT_NE(t, empty);
  EXPECT_TRUE(SaveEditorToLibrary(false));
  EXPECT_NE(Bytes(), before);
  EXPECT_FALSE(IsEditorModified(editor));
}

}  // namespace
