// What the tests of the footprint editor share: a library on channel EXT1,
// the editor's hooks installed for the test and taken out after it, every
// editor disposed at the end, and small helpers to send an editor window the
// kit's messages.
#pragma once

#include <gtest/gtest.h>

#include "board/editing/commands/DialogCommands.h"
#include "board/editing/commands/FootprintValueMenus.h"
#include "board/editing/commands/ViewCommands.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/picture/CopyPicture.h"
#include "board/editing/state/Undo.h"
#include "board/editing/texts/PadTexts.h"
#include "board/editing/transform/UndoReplay.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/editor/FootprintEditorCommands.h"
#include "board/footprints/editor/FootprintEditorDrawing.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/Zoom.h"
#include "board/shell/dialogs/LayerDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "platform/core/Testing.h"
#include "tests/board/support/LibraryFixture.h"

namespace editor_test {

using library_test::LibraryTest;

// Gives a test a footprint editor to drive without an event loop. SetUp runs the library base
// first, then clears the editor globals and installs the hooks; TearDown goes the other way,
// editors first and the base last. The helpers take an editor record: some pass messages straight
// to its window procedure, one builds elements through the same tool-object calls a creation uses,
// and others read elements back or turn footprint points into window and screen points. The state
// is global, so whatever a test leaves behind would reach the next one.
class FootprintEditorTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    gFootprintEditor = nullptr;
    gFootprintEditorCount = 0;
    gFootprintEditorLimit = 3;
    // The slots are only emptied here, nothing is disposed; open editors must already have gone
    // through DisposeAllEditors.
    for (WindowRef& w : gFootprintEditorWindows) w = nullptr;
    gEditorDoubleClickPending = gFootprintCheckRequested = 0;
    // The editor's pad numbering carries over between creations.
    gPadNumberCounter = 0;
    gPadNumberPrefix[0] = 0;
    InstallFootprintEditorWindow();
    // Delete cuts into the spare clipboard document.
    ASSERT_TRUE(NewScrapDocument());
  }
  void TearDown() override {
    // Editors go while the hooks, channels and menus they were opened with are still in place.
    DisposeAllEditors();
    // The style the Text menu reflected may have gone with an editor.
    gMenuTextStyle = nullptr;
    gTextEditActive = 0;
    platform_testing_hooks::SetFixedTickCount(false, 0);
    // The entry is removed by name, so this string must match the one it was registered under.
    gTextOwners.Remove("footprint editor");
    gBoardShellHooks.newFootprintEditor = nullptr;
    gBoardShellHooks.openFootprintEditor = nullptr;
    gBoardShellHooks.closeFootprintEditor = nullptr;
    gBoardShellHooks.saveFootprintEditor = nullptr;
    gBoardShellHooks.editorLayerSets = nullptr;
    gBoardEditingHooks.editorTextList = nullptr;
    gBoardEditingHooks.editorTextMenuWindow = nullptr;
    gBoardEditingHooks.undoEditorOperation = nullptr;
    gBoardShellHooks.editorScaleMenu = nullptr;
    gBoardShellHooks.footprintLayerTypes = nullptr;
    gBoardEditingHooks.editorDisplayTable = nullptr;
    gBoardShellHooks.markFootprintEditorDirty = nullptr;
    gBoardShellHooks.editorFromChannelLibrary = nullptr;
    gBoardEditingHooks.editorSnapGrid = nullptr;
    gBoardShellHooks.footprintEditorMenuState = nullptr;
    gBoardEditingHooks.editorSetLineWidth = nullptr;
    gBoardEditingHooks.editorCurrentLineWidth = nullptr;
    gBoardEditingHooks.footprintPictureSelection = nullptr;
    gBoardEditingHooks.drawFootprintPicture = nullptr;
    gFootprintEditorCount = 0;
    LibraryTest::TearDown();
  }

  // Each pass searches again from the start, since the window just disposed can't serve as a place
  // to continue from. Disposing an editor must therefore take its window off the list, or the loop
  // would not end. Hidden windows count too. The last pass may hand a null window to the record
  // lookup, which has to answer null.
  static void DisposeAllEditors() {
    for (;;) {
      WindowRef w = FindWindowOfKind(nullptr, kFootprintWindowKind, kFindHiddenWindows);
      FootprintEditorRecord* editor = GetFootprintEditorOfWindow(w);
      if (!editor) break;
      DisposeFootprintEditor(editor);
    }
    gFootprintEditor = nullptr;
  }

  // A library of n footprints on EXT1, which becomes current; footprint
  // `select` selected.
  void OpenLibrary(int n = 3, int16_t select = 1) {
    std::string path = scratch_.File("Parts.PLB");
    // With n = 3 this writes FP1, FP2 and FP3, with class IDs 7, 8 and 9, four pads and two texts
    // each.
    library_test::WriteNumberedLibrary(path, n);
    ASSERT_TRUE(OpenOn(kChannelExternal1, path));
    SelectChannelFootprint(select, true);
  }
  // EXT1 current without a library (new footprints only).
  static void UseExternalChannel() { UseChannel(kChannelExternal1); }

  static std::string Title(const FootprintEditorRecord* editor) { return GetWTitle(editor->window); }

  // The message comes by value, so changes the window procedure makes to it stay in this copy and
  // the caller can send its own again.
  static uint8_t Send(FootprintEditorRecord* editor, WindowMessage message) {
    return FootprintEditorProc(editor->window, &message);
  }
  static uint8_t Key(FootprintEditorRecord* editor, int16_t key, bool shift = false, bool control = false) {
    WindowMessage m{};
    m.kind = kKeyMessage;
    m.key = key;
    m.shiftDown = shift;
    m.controlDown = control;
    return Send(editor, m);
  }
  static uint8_t Idle(FootprintEditorRecord* editor) {
    WindowMessage m{};
    m.kind = kIdleMessage;
    return Send(editor, m);
  }

  // Appends elements to the editor's footprint (made when missing).
  static void AddElements(FootprintEditorRecord* editor, const std::vector<DesignElement>& elements) {
    // BeginToolObject is given a window kind, not an editor, so the wanted editor is made current
    // for the call and the former one put back at the end.
    FootprintEditorRecord* saved = gFootprintEditor;
    gFootprintEditor = editor;
    gEditorCreation = &kFootprintEditorCreation;  // as a creation in the editor has it
    Handle object = 0;
    ASSERT_TRUE(BeginToolObject(kFootprintWindowKind, &object));
    DesignObject* o = HandleAs<DesignObject>(object);
    const int16_t old = o->elementCount;
    // With 2 elements present and 3 added, the block grows to 5 elements and the new ones take
    // indexes 2 to 4.
    const Size size = (old + int32_t(elements.size())) * kElementSize;
    // An object without elements gets an empty handle first, so that there is one to resize.
    if (!o->elements) o->elements = NewHandle(0);
    ASSERT_EQ(SetHandleSize(HandleAs<DesignObject>(object)->elements, size), noErr);
    // Resizing can move handle blocks, so the object pointer is taken from its handle again before
    // use.
    o = HandleAs<DesignObject>(object);
    for (size_t i = 0; i < elements.size(); ++i) HandleAs<DesignElement>(o->elements)[old + int32_t(i)] = elements[i];
    o->elementCount = int16_t(old + int16_t(elements.size()));
    FinishToolObject(kFootprintWindowKind, object, editor->stringPool, false);
    gEditorCreation = nullptr;
    gFootprintEditor = saved;
  }
  // Indexes start at 1, so index 1 reads e[0]. EXPECT records a failure without stopping, so
  // callers must pass an index that exists.
  static DesignElement ElementAt(const FootprintEditorRecord* editor, int16_t index) {
    int16_t count = 0;
    const DesignElement* e = EditorElements(editor, &count);
    EXPECT_GE(index, 1);
    EXPECT_LE(index, count);
    return e[index - 1];
  }
  // Where a footprint point lies in the editor window's content, and on the screen.
  static Point ContentPoint(const FootprintEditorRecord* editor, Point board) {
    Rect main, visible;
    GetWindowPaneRect(editor->window, kMainPane, &main);
    GetWindowVisibleRect(editor->window, &visible);
    int16_t sh = 100, sv = 100;
    GetWindowScale(editor->window, &sh, &sv);
    // The scale is in percent, and multiplying before dividing keeps small distances from
    // vanishing. With main.top 20, visible.top 1000 and sv 50, board.v 1100 gives 20 + 100 * 50 /
    // 100 = 70.
    return Point{int16_t(main.top + (board.v - visible.top) * sv / 100),
                 int16_t(main.left + (board.h - visible.left) * sh / 100)};
  }
  static Point ScreenPoint(const FootprintEditorRecord* editor, Point board) {
    Rect b;
    GetWindowBounds(editor->window, &b);
    const Point c = ContentPoint(editor, board);
    // Content coordinates count from the window's top left corner: content v 70 in a window whose
    // top is 40 lies at screen v 110.
    return Point{int16_t(b.top + c.v), int16_t(b.left + c.h)};
  }
  static int16_t ElementCount(const FootprintEditorRecord* editor) {
    int16_t count = 0;
    EditorElements(editor, &count);
    return count;
  }

 private:
};

}  // namespace editor_test
