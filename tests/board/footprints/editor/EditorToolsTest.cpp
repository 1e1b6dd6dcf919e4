// The footprint editor's click tools driven as a person uses them: clicks,
// Shift clicks, rubber bands and drags in an editor window, the handles, the
// text tool and the Edit menu's alignment commands; the records they leave
// are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/editing/clicks/TextEntryField.h"
#include "board/editing/commands/DialogCommands.h"
#include "board/editing/commands/ScrapCommands.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/dialogs/TextDialogs.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/transform/Rotation.h"
#include "board/editing/transform/SideExchange.h"
#include "board/footprints/creation/CreateByTool.h"
#include "board/footprints/editor/EditorLayoutCommands.h"
#include "board/footprints/editor/EditorTools.h"
#include "board/footprints/editor/EditorUndo.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/footprints/editor/FootprintPalette.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/LayerDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "board/shell/settings/Preferences.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Scrap.h"
#include "tests/board/support/FootprintEditorFixture.h"
#include "tests/support/MenuAudit.h"
#include "tests/support/QtKeyboard.h"

namespace {

using editing_test::Pt;

class EditorToolsTest : public editor_test::FootprintEditorTest {
 protected:
  void SetUp() override {
    FootprintEditorTest::SetUp();
    SetCommandHandler(DoMenuCommand);
    InstallFootprintEditorTools();
    InstallSelectionCommands();
    UseExternalChannel();
    editor_ = NewFootprintEditorRecord(nullptr);
    ASSERT_NE(editor_, nullptr);
    window_ = editor_->window;
    // Large enough to show every point the tests click, at 10 units a pixel.
    SizeWindow(window_, 900, 800, true);
    SetWindowScale(window_, 10, 10);
    editor_->currentLayer = 2;
    std::memset(editor_->visibleLayers, 0xFF, 4);
    editor_->snapToGridFlag = 0;
    editor_->gridStep = 5;
    SelectWindow(window_);
    Redraw();
  }
  void TearDown() override {
    // A field still open is given back (the editor's own commit is not installed here).
    if (editor_ && editor_->textEntry) {
      DisposeTextEntry(editor_->textEntry);
      editor_->textEntry = nullptr;
    }
    gBoardEditingHooks.footprintEditCommand = nullptr;
    SetMenuGroupHandler(2300, nullptr);
    SetMenuGroupHandler(2500, nullptr);
    SetCommandHandler(nullptr);
    FootprintEditorTest::TearDown();
  }

  FootprintEditorRecord* Editor() { return editor_; }
  void SetElementLayer(int32_t n, int16_t layer) {
    HandleAs<DesignElement>(HandleAs<DesignObject>(Editor()->footprintObject)->elements)[n - 1].layer = layer;
  }

  // Element n (1-based) of the footprint, by value.
  DesignElement At(int32_t n) { return ElementAt(Editor(), int16_t(n)); }
  int32_t Add(const DesignElement& element) {
    AddElements(Editor(), {element});
    return ElementCount(Editor());
  }
  // A pad of a kind centred on the point (v, h), W by L, with its pin index.
  int32_t AddPad(int16_t kind, Point p, int16_t w, int16_t l, int16_t pin) {
    return Add(editing_test::Element(kind, p, w, 0, l, 0, pin, 2, int16_t(std::max(w, l) / 2)));
  }
  // A line element of a kind from the point by (dh, dv), bounds spanned by
  // its ends.
  int32_t AddLine(int16_t kind, Point from, int16_t dh, int16_t dv, int16_t width = 10) {
    DesignElement e{};
    const Point to{int16_t(from.v + dv), int16_t(from.h + dh)};
    Rect r;
    Pt2Rect(from, to, &r);
    SetElement(&e, width, dh, dv, 0, 0, 0, kind, 2, from, r);
    return Add(e);
  }
  TextRecord* AddText(const char* s, Point topLeft, int16_t pinNode, int16_t layer = 2) {
    FootprintEditorRecord* e = Editor();
    TextRecord* t = NewTextRecord(&e->textListHead, &e->textListTail);
    Str255 p;
    CToPStr(s, p);
    t->style = gDefaultTextStyle;
    t->stored.layer = layer;
    t->stored.pinNode = pinNode;
    UpdateTextRecord(t, e->stringPool, topLeft, p);
    return t;
  }
  // The next row of a table starts from an empty footprint.
  void ClearFootprint() {
    Click(Pt(5000, 5000));
    if (DesignObject* o = HandleAs<DesignObject>(Editor()->footprintObject)) {
      if (o->elements) DisposeHandle(o->elements);
      o->elements = 0;
      o->elementCount = 0;
    }
    FreeTextList(Editor()->textListHead);
    Editor()->textListHead = Editor()->textListTail = nullptr;
  }
  int CountTexts() {
    int n = 0;
    for (TextRecord* t = Editor()->textListHead; t; t = t->next) ++n;
    return n;
  }
  std::string String(const TextRecord* t) {
    Str255 s;
    GetTextString(t, Editor()->stringPool, s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
  }

  Point Content(Point board) { return BoardToContent(window_, board); }
  Point Global(Point board) { return BoardToGlobal(window_, board); }
  void Click(Point board, uint8_t modifiers = 0) {
    presenter_.QueueMousePath({Global(board)});
    UserMouseDown(window_, Content(board), kPrimaryButton, modifiers, 1);
    Redraw();
  }
  void Drag(Point from, Point to, uint8_t modifiers = 0) {
    const Point middle{int16_t((from.v + to.v) / 2), int16_t((from.h + to.h) / 2)};
    presenter_.QueueMousePath({Global(from), Global(middle), Global(to), Global(to)});
    UserMouseDown(window_, Content(from), kPrimaryButton, modifiers, 1);
    Redraw();
  }
  bool Selected(int32_t n) { return BitTst(At(n).flags, kElementSelectedBit); }
  static bool Taken(const TextRecord* t) { return TextFlag(t, kTextSelected) || TextFlag(t, kTextSelected2); }
  void Command(uint16_t id) { DoMenuCommandId(window_, id); }

  FootprintEditorRecord* editor_ = nullptr;
  WindowRef window_ = nullptr;
};

// ---- Selection -----------------------------------------------------------------------------------

TEST_F(EditorToolsTest, ABandTakesWhatItTouchesAndAFrameOnlyWhole) {
  // A pad with its pin label, a framed rectangle, the footprint's label and
  // its name text.
  const int32_t pad = AddPad(3, Pt(1000, 1000), 100, 200, 1);
  TextRecord* pinLabel = AddText("1", Pt(1150, 1100), 1);
  const int32_t frame = AddLine(8, Pt(2000, 2000), 400, 300);
  TextRecord* label = AddText("U?", Pt(3000, 1000), kTextRefDes);
  TextRecord* name = AddText("DIP8", Pt(3000, 2500), kTextObjectName);
  struct Row {
    const char* what;
    Point from, to;
    uint8_t modifiers;
    bool pad, frame, label, name, pinLabel;
  };
  const Row rows[] = {
      {"the band meets the frame's corner only", Pt(1900, 1900), Pt(2100, 2100), 0, false, false, false, false, false},
      {"the band holds both corners of the frame", Pt(1900, 1900), Pt(2400, 2500), 0, false, true, false, false, false},
      {"pad, frame and texts: among texts only the label", Pt(800, 800), Pt(3300, 3200), 0, true, true, true, false,
       false},
      {"with Ctrl no element, every text touched", Pt(800, 800), Pt(3300, 3200), kEventControl, false, false, true,
       true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Click(Pt(5000, 5000));  // nothing there: everything is dropped
    Drag(r.from, r.to, r.modifiers);
    EXPECT_EQ(Selected(pad), r.pad);
    EXPECT_EQ(Selected(frame), r.frame);
    EXPECT_EQ(Taken(label), r.label);
    EXPECT_EQ(Taken(name), r.name);
    EXPECT_EQ(Taken(pinLabel), r.pinLabel);
    const int taken = r.pad + r.frame + r.label + r.name + r.pinLabel;
    EXPECT_EQ(Editor()->selectedCount, taken);
    EXPECT_EQ(Editor()->selectedTextCount, r.label + r.name + r.pinLabel);
  }
}

// Shift with the space bar (the key in the place of Convert, which the
// editor reads) pressed at the editor window through the Qt view, in the
// pointer tool: the degenerate elements (here a line whose bounds are
// empty) are selected, and nothing else; the space bar alone selects
// nothing. On the former code the view never let the key into the key
// state, and the chord did nothing.
TEST_F(EditorToolsTest, ShiftAndTheSpaceBarThroughTheViewSelectTheDegenerateElements) {
  const int32_t pad = AddPad(4, Pt(1000, 1000), 100, 100, 1);
  const int32_t flat = AddLine(7, Pt(2000, 2000), 100, 0);
  HandleAs<DesignElement>(HandleAs<DesignObject>(Editor()->footprintObject)->elements)[flat - 1].bounds = Rect{};
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "Shift and the space bar" : "the space bar alone");
    Click(Pt(5000, 5000));  // nothing there: everything is dropped
    qt_keyboard::WithTheKeyboardInTheView([shift](QWindow* window) {
      const Qt::KeyboardModifiers held = shift ? Qt::ShiftModifier : Qt::NoModifier;
      if (shift) qt_keyboard::Key(window, true, Qt::Key_Shift, held);
      qt_keyboard::Key(window, true, Qt::Key_Space, held, QStringLiteral(" "));
      qt_keyboard::Key(window, false, Qt::Key_Space, held, QStringLiteral(" "));
      if (shift) qt_keyboard::Key(window, false, Qt::Key_Shift, Qt::NoModifier);
    });
    EXPECT_EQ(Selected(flat), shift);
    EXPECT_FALSE(Selected(pad));
  }
}

// A text clicked with the pointer while the space bar (in the place of the
// key no keyboard has, code 23) and 8 are held, as the Qt view records them,
// goes to the session log; without them, or with one of them, nothing is
// logged. On the former code no click logged anything.
TEST_F(EditorToolsTest, ATextClickedWhileTheSpaceBarAndEightAreHeldIsLogged) {
  TextRecord* label = AddText("DIP8", Pt(3000, 1000), kTextObjectName);
  Redraw();
  static std::vector<std::string> lines;
  lines.clear();
  const auto write = gDatabaseHooks.shell.writeLogEntry;
  gDatabaseHooks.shell.writeLogEntry = [](ConstStringPtr message, uint8_t) { lines.push_back(PStrToString(message)); };
  const Point on{int16_t((label->stored.bounds.top + label->stored.bounds.bottom) / 2),
                 int16_t((label->stored.bounds.left + label->stored.bounds.right) / 2)};
  const struct {
    bool space, eight, logged;
  } rows[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "space " << row.space << ", 8 " << row.eight);
    lines.clear();
    Click(Pt(5000, 5000));
    UserKeyState(kVKSpace, row.space);
    UserKeyState('8', row.eight);
    Click(on);
    EXPECT_EQ(Editor()->currentText, label) << "the text was picked";
    EXPECT_EQ(!lines.empty() && lines.front() == "======= TXT INFO ======", row.logged) << lines.size();
  }
  UserKeyState(kVKSpace, false);
  UserKeyState('8', false);
  gDatabaseHooks.shell.writeLogEntry = write;
}

TEST_F(EditorToolsTest, AClickSelectsTheElementUnderItAndShiftAddsOrRemoves) {
  const int32_t a = AddPad(4, Pt(1000, 1000), 100, 100, 1);
  const int32_t b = AddPad(4, Pt(1000, 2000), 100, 100, 2);
  // An element on another layer is not hit without a modifier.
  DesignElement other = editing_test::Element(4, Pt(1000, 3000), 100, 0, 100, 0, 3, 5, 50);
  const int32_t c = Add(other);

  Click(Pt(1000, 1000));
  EXPECT_TRUE(Selected(a));
  EXPECT_EQ(Editor()->currentElement, a);
  EXPECT_EQ(Editor()->selectedCount, 1);
  EXPECT_LT(Editor()->handleRects[kHandleB].left, Editor()->handleRects[kHandleB].right);

  Click(Pt(1000, 2000), kEventShift);
  EXPECT_TRUE(Selected(a));
  EXPECT_TRUE(Selected(b));
  EXPECT_EQ(Editor()->selectedCount, 2);

  Click(Pt(1000, 3000));
  EXPECT_FALSE(Selected(c));
  EXPECT_EQ(Editor()->currentElement, 0);
}

TEST_F(EditorToolsTest, ShiftAddsABandToTheSelectionAndTheFrameGoesRoundAll) {
  const int32_t a = AddPad(4, Pt(1000, 1000), 100, 100, 1);
  const int32_t b = AddPad(4, Pt(3000, 3000), 100, 100, 2);
  const int32_t c = AddPad(4, Pt(3000, 4000), 100, 100, 3);
  Click(Pt(1000, 1000));
  Drag(Pt(2800, 2800), Pt(3200, 3200), kEventShift);
  EXPECT_TRUE(Selected(a));
  EXPECT_TRUE(Selected(b));
  EXPECT_FALSE(Selected(c));
  EXPECT_EQ(Editor()->selectedCount, 2);
  EXPECT_TRUE(Editor()->selectionFrameShown);
  const Rect frame = Editor()->selectionBounds;
  EXPECT_EQ(frame.left, At(a).bounds.left);
  EXPECT_EQ(frame.bottom, At(b).bounds.bottom);
}

TEST_F(EditorToolsTest, FindingAnElementLooksOnTheCurrentLayerAndSelectsNothing) {
  DesignElement elsewhere = editing_test::Element(4, Pt(1000, 1000), 100, 0, 100, 0, 1, 5, 50);
  Add(elsewhere);
  const int32_t here = AddPad(4, Pt(1000, 1000), 100, 100, 2);
  EXPECT_EQ(FindEditorElementAt(Editor(), Editor()->visibleLayers, Pt(1000, 1000)), 1);
  EXPECT_EQ(Editor()->currentElement, here);
  EXPECT_FALSE(Selected(here));
  EXPECT_EQ(FindEditorElementAt(Editor(), Editor()->visibleLayers, Pt(2000, 2000)), 0);
  EXPECT_EQ(Editor()->currentElement, 0);
  // Hidden layers are not looked at.
  BitClr(Editor()->visibleLayers, 1);
  EXPECT_EQ(FindEditorElementAt(Editor(), Editor()->visibleLayers, Pt(1000, 1000)), 0);
}

TEST_F(EditorToolsTest, TheFrameMarchesThroughItsFourPhasesAndErasingLeavesNoTrace) {
  AddPad(4, Pt(1000, 1000), 100, 100, 1);
  AddPad(4, Pt(1000, 1600), 100, 100, 2);
  Drag(Pt(800, 800), Pt(1300, 1800));
  ASSERT_TRUE(Editor()->selectionFrameShown);
  EXPECT_EQ(Editor()->displaySettings.framePhase, 1);
  for (int16_t want : {2, 3, 4, 1}) {
    DrawEditorFrame(Editor(), true);
    EXPECT_EQ(Editor()->displaySettings.framePhase, want);
    EXPECT_EQ(std::memcmp(Editor()->displaySettings.framePattern, gFramePatterns[want - 1], 8), 0);
  }
  FlushWindowDrawing();
  const QImage shown = GetWindowPaneImage(window_, kMainPane)->copy();
  // Each phase erases the last: four steps on, the frame is drawn as before.
  DrawEditorFrame(Editor(), true);
  FlushWindowDrawing();
  EXPECT_NE(*GetWindowPaneImage(window_, kMainPane), shown);
  for (int i = 0; i < 3; ++i) DrawEditorFrame(Editor(), true);
  FlushWindowDrawing();
  EXPECT_EQ(*GetWindowPaneImage(window_, kMainPane), shown);
  // Erased, the window looks as a full redraw without the frame does.
  EndEditorFrameAnimation(Editor());
  FlushWindowDrawing();
  const QImage erased = GetWindowPaneImage(window_, kMainPane)->copy();
  InvalWindowPane(window_, kMainPane);
  Redraw();
  EXPECT_EQ(*GetWindowPaneImage(window_, kMainPane), erased);
  EXPECT_FALSE(Editor()->selectionFrameShown);
  EXPECT_EQ(Editor()->displaySettings.framePhase, 0);
  EXPECT_TRUE(EmptyRect(&Editor()->selectionBounds));
}

// ---- Drags and undo --------------------------------------------------------------------------------

TEST_F(EditorToolsTest, DraggingAPadTakesItsPinLabelsAlongAndALineMovesNoText) {
  const int32_t pad = AddPad(1, Pt(1000, 1000), 100, 100, 7);
  TextRecord* number = AddText("7", Pt(1100, 1100), 7);
  TextRecord* label = AddText("U?", Pt(3000, 3000), kTextRefDes);
  const int32_t line = AddLine(7, Pt(2000, 3000), 500, 0);
  const Rect numberBefore = number->stored.bounds, labelBefore = label->stored.bounds;

  Drag(Pt(1000, 1000), Pt(1200, 1300));
  EXPECT_EQ(At(pad).point.v, 1200);
  EXPECT_EQ(At(pad).point.h, 1300);
  EXPECT_EQ(number->stored.bounds.top, numberBefore.top + 200);
  EXPECT_EQ(number->stored.bounds.left, numberBefore.left + 300);
  EXPECT_EQ(label->stored.bounds.top, labelBefore.top);
  EXPECT_TRUE(IsEditorModified(Editor()));
  // Undo takes the move back, labels and all.
  Command(kUndoCommand);
  EXPECT_EQ(At(pad).point.v, 1000);
  EXPECT_EQ(At(pad).point.h, 1000);
  EXPECT_EQ(number->stored.bounds.top, numberBefore.top);
  EXPECT_EQ(number->stored.bounds.left, numberBefore.left);
  Command(kUndoCommand);  // and a second Undo does it again
  EXPECT_EQ(At(pad).point.v, 1200);
  EXPECT_EQ(number->stored.bounds.top, numberBefore.top + 200);

  const Point lineBefore = At(line).point;
  Drag(Pt(2000, 3200), Pt(2100, 3200));
  EXPECT_EQ(At(line).point.v, lineBefore.v + 100);
  EXPECT_EQ(number->stored.bounds.top, numberBefore.top + 200);
  EXPECT_EQ(label->stored.bounds.top, labelBefore.top);
}

TEST_F(EditorToolsTest, ASelectionDraggedInsideItsFrameMovesAndAClickOutsideDropsIt) {
  const int32_t a = AddPad(4, Pt(1000, 1000), 100, 100, 1);
  const int32_t b = AddPad(4, Pt(1000, 1500), 100, 100, 2);
  TextRecord* label = AddText("U?", Pt(1300, 1200), kTextRefDes);
  const int32_t far = AddPad(4, Pt(4000, 4000), 100, 100, 3);
  Drag(Pt(800, 800), Pt(1700, 1700));
  ASSERT_EQ(Editor()->selectedCount, 3);
  ASSERT_TRUE(Editor()->selectionFrameShown);
  const Rect labelBefore = label->stored.bounds;

  // Pressed inside the frame, released well outside it.
  Drag(Pt(1000, 1250), Pt(2500, 2750));
  EXPECT_EQ(At(a).point.v, 2500);
  EXPECT_EQ(At(a).point.h, 2500);
  EXPECT_EQ(At(b).point.h, 3000);
  EXPECT_EQ(label->stored.bounds.left, labelBefore.left + 1500);
  EXPECT_EQ(At(far).point.v, 4000);
  EXPECT_EQ(Editor()->selectedCount, 3);

  // A click outside the frame drops them all and hits the pad there.
  Click(Pt(4000, 4000));
  EXPECT_FALSE(Selected(a));
  EXPECT_FALSE(Selected(b));
  EXPECT_FALSE(Taken(label));
  EXPECT_TRUE(Selected(far));
  EXPECT_EQ(Editor()->selectedCount, 1);
}

TEST_F(EditorToolsTest, WithSnapOnADragMovesByWholeGridSteps) {
  const int32_t pad = AddPad(4, Pt(1000, 1000), 100, 100, 1);
  Editor()->snapToGridFlag = 1;
  Editor()->gridStep = 50;
  Drag(Pt(1010, 990), Pt(1130, 1180));  // the snapped ends are 1000 and 1150, 1000 and 1200
  EXPECT_EQ(At(pad).point.v, 1150);
  EXPECT_EQ(At(pad).point.h, 1200);
}

TEST_F(EditorToolsTest, ALabelIsPickedAndDraggedOnItsOwn) {
  const int32_t pad = AddPad(4, Pt(3000, 3000), 100, 100, 1);
  TextRecord* label = AddText("U?", Pt(1000, 1000), kTextRefDes);
  const Rect before = label->stored.bounds;
  const Point inside{int16_t((before.top + before.bottom) / 20 * 10), int16_t(before.left / 10 * 10 + 10)};
  Drag(inside, Pt(inside.v + 300, inside.h + 500));
  EXPECT_EQ(label->stored.bounds.top, before.top + 300);
  EXPECT_EQ(label->stored.bounds.left, before.left + 500);
  EXPECT_TRUE(TextFlag(label, kTextSelected2));
  EXPECT_TRUE(TextFlag(label, kTextSelected));
  EXPECT_EQ(Editor()->currentText, label);
  EXPECT_EQ(Editor()->selectedCount, 1);
  EXPECT_FALSE(Selected(pad));

  // Ctrl and Shift only highlight it: it stays where it is.
  const Rect now = label->stored.bounds;
  Drag(Pt(inside.v + 300, inside.h + 500), Pt(inside.v + 600, inside.h + 500), kEventControl | kEventShift);
  EXPECT_EQ(label->stored.bounds.top, now.top);
}

TEST_F(EditorToolsTest, TheCreateToolAddsAnElementThatBecomesCurrent) {
  AddPad(4, Pt(3000, 3000), 100, 100, 1);
  Editor()->toolMode = kEditorCrossMode;
  Editor()->toolElementKind = 1;
  Editor()->currentLayer = 3;
  std::memset(Editor()->layerSet, 0, 4);
  Click(Pt(1000, 1000));
  ASSERT_EQ(ElementCount(Editor()), 2);
  EXPECT_EQ(At(2).kind, 1);
  EXPECT_EQ(At(2).layer, 3);
  EXPECT_EQ(Editor()->currentElement, 2);
  EXPECT_TRUE(BitTst(Editor()->layerSet, 2));
  EXPECT_TRUE(BitTst(HandleAs<DesignObject>(Editor()->footprintObject)->layers, 2));
  EXPECT_TRUE(IsEditorModified(Editor()));
}

TEST_F(EditorToolsTest, GraphicEditsTheCurrentElementInItsDialog) {
  const int32_t pad = AddPad(4, Pt(1000, 1000), 100, 100, 1);
  Click(Pt(1000, 1000));
  ASSERT_EQ(Editor()->currentElement, pad);
  SetEditorModified(Editor(), false);
  presenter_.ExpectDialog(508).Paste(3, "160").Paste(5, "160").Hit(1);
  Command(2341);
  EXPECT_EQ(At(pad).param[0], 160);
  EXPECT_TRUE(IsEditorModified(Editor()));
  EXPECT_LT(Editor()->handleRects[kHandleB].left, Editor()->handleRects[kHandleB].right);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(EditorToolsTest, PinLabelsRepairsTheMissingPinNumberOfThePad) {
  const int32_t pad = AddPad(1, Pt(1000, 1000), 100, 100, 3);
  const int32_t line = AddLine(7, Pt(2000, 2000), 300, 0);
  // A line carries no pin texts: nothing happens.
  Click(Pt(2000, 2100));
  ASSERT_EQ(Editor()->currentElement, line);
  Command(kPinLabelsCommand);
  EXPECT_EQ(CountTexts(), 0);

  Click(Pt(1000, 1000));
  ASSERT_EQ(Editor()->currentElement, pad);
  SetEditorModified(Editor(), false);
  Command(kPinLabelsCommand);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  TextRecord* number = Editor()->textListHead;
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->stored.pinNode, 3);
  EXPECT_TRUE(TextFlag(number, kTextNodeAttrib));
  EXPECT_EQ(String(number), "3");
  EXPECT_TRUE(IsEditorModified(Editor()));
}

// A double click opens the dialog of what it lands on: a pad's pin
// attributes, or on empty space the footprint's labels. Cancelled, the
// editor is not marked modified, so that closing it asks nothing (the
// former code marked it before the dialog); answered, it is. So with Pin
// Labels from the menu.
TEST_F(EditorToolsTest, ADoubleClickOrPinLabelsWhoseDialogIsCancelledLeavesTheEditorUnmodified) {
  const int32_t pad = AddPad(4, Pt(1000, 1000), 100, 100, 1);
  TextRecord* number = AddText("1", Pt(1000, 1100), 1);
  number->stored.objectIndex = HandleAs<DesignObject>(Editor()->footprintObject)->number;
  SetTextFlag(number, kTextNodeAttrib, true);
  auto doubleClick = [&](Point at) {
    presenter_.QueueMousePath({Global(at)});
    UserMouseDown(window_, Content(at), kPrimaryButton, 0, 2);
    Idle(Editor());
    Redraw();
  };
  const struct {
    const char* what;
    Point at;  // (0, 0): the menu's Pin Labels on the pad
    int16_t dialog;
    int16_t item;  // 1 answers, 2 cancels
  } rows[] = {
      {"the pad, cancelled", Pt(1000, 1000), kPinAttributesDialogId, 2},
      {"empty space, cancelled", Pt(3000, 3000), kMiscAttributesDialogId, 2},
      {"Pin Labels, cancelled", Pt(0, 0), kPinAttributesDialogId, 2},
      {"the pad, answered", Pt(1000, 1000), kPinAttributesDialogId, 1},
      {"empty space, answered", Pt(3000, 3000), kMiscAttributesDialogId, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Click(Pt(5000, 5000));
    SetEditorModified(Editor(), false);
    presenter_.ExpectDialog(row.dialog).Hit(row.item);
    if (row.at.h == 0) {
      Click(Pt(1000, 1000));
      ASSERT_EQ(Editor()->currentElement, pad);
      Command(kPinLabelsCommand);
    } else {
      doubleClick(row.at);
    }
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_EQ(IsEditorModified(Editor()), row.item == 1);
  }
  EXPECT_TRUE(presenter_.Messages().empty()) << "no pin number record was missing";
}

// "Set Next Pin # Defaults" in the pin dialog is what the next generated pads are numbered from.
TEST_F(EditorToolsTest, TheNextPinDefaultsNumberTheNextPadsTheToolMakes) {
  Editor()->toolElementKind = 1;
  auto makePad = [](Point at) {
    Point start = at, end = Pt(0, 0);
    return CreateByTool(&start, &end, kFootprintWindowKind, false, false, true, false, &kFootprintEditorCreation);
  };
  ASSERT_TRUE(makePad(Pt(1000, 1000)));
  ASSERT_EQ(ElementCount(Editor()), 1);
  Click(Pt(1000, 1000));
  ASSERT_EQ(Editor()->currentElement, 1);
  presenter_.ExpectDialog(kPinAttributesDialogId)
      .ExpectText(kPinNumber, "1")
      .Type(kPinNumber, "A12")
      .Hit(kPinNextDefaults)
      .Hit(1);
  Command(kPinLabelsCommand);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_TRUE(makePad(Pt(1000, 1500)));
  ASSERT_TRUE(makePad(Pt(1000, 2000)));
  ASSERT_EQ(ElementCount(Editor()), 3);
  std::vector<std::string> numbers;
  for (int16_t pin : {1, 2, 3})
    for (TextRecord* t = Editor()->textListHead; t; t = t->next)
      if (t->stored.pinNode == pin && TextFlag(t, kTextNodeAttrib)) numbers.push_back(String(t));
  EXPECT_EQ(numbers, (std::vector<std::string>{"A12", "A13", "A14"}));
}

// ---- Handles -------------------------------------------------------------------------------------

TEST_F(EditorToolsTest, TheHandlesResizeByKind) {
  struct Row {
    const char* what;
    int16_t kind;
    bool line;
    int16_t p1, p2, p3;
    bool handleB;
    Point drag;  // (v, h)
    int16_t wantP1, wantP2, wantP3;
    Point wantPoint;  // offset of the start point
  };
  const Row rows[] = {
      {"oval pad 3, handle B right and down", 3, false, 100, 0, 200, true, Pt(10, 10), 120, 0, 220, Pt(0, 0)},
      {"oval pad 2, handle B", 2, false, 100, 0, 200, true, Pt(20, 10), 140, 0, 220, Pt(0, 0)},
      {"round pad, handle A up and left", 1, false, 100, 0, 100, false, Pt(-10, -10), 120, 0, 120, Pt(0, 0)},
      {"square pad shrunk past nothing keeps 1", 4, false, 40, 0, 40, false, Pt(30, 30), 1, 0, -20, Pt(0, 0)},
      {"spoke pad: only the size, by the vertical move", 40, false, 100, 0, 50, true, Pt(20, 30), 140, 0, 50, Pt(0, 0)},
      {"line: handle B moves the end", 8, true, 10, 400, 300, true, Pt(30, 20), 10, 420, 330, Pt(0, 0)},
      {"line: handle A moves the start, the end stays", 7, true, 10, 400, 0, false, Pt(20, 30), 10, 370, -20,
       Pt(20, 30)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ClearFootprint();
    const Point at{2000, 2000};
    const int32_t n = r.line ? AddLine(r.kind, at, r.p2, r.p3, r.p1) : AddPad(r.kind, at, r.p1, r.p3, 1);
    // A click on the element makes it current with its handles.
    Click(at);
    ASSERT_EQ(Editor()->currentElement, n);
    const Rect handle = Editor()->handleRects[r.handleB ? kHandleB : kHandleA];
    ASSERT_LT(handle.left, handle.right);
    // Pressed in the middle of the handle (on the 10-unit pixel grid), the
    // window at a unit a pixel: the moves of 10 to 30 units are drags there,
    // where at 10 units a pixel they would lie inside the click square.
    const Point press{int16_t((handle.top + handle.bottom) / 20 * 10), int16_t((handle.left + handle.right) / 20 * 10)};
    SetWindowScale(window_, 100, 100);
    ScrollWindowTo(window_, int16_t(press.h - 200), int16_t(press.v - 200));
    Drag(press, Pt(press.v + r.drag.v, press.h + r.drag.h));
    SetWindowScale(window_, 10, 10);
    ScrollWindowTo(window_, 0, 0);
    const DesignElement e = At(n);
    EXPECT_EQ(e.param[0], r.wantP1);
    EXPECT_EQ(e.param[1], r.wantP2);
    EXPECT_EQ(e.param[2], r.wantP3);
    EXPECT_EQ(e.point.v, at.v + r.wantPoint.v);
    EXPECT_EQ(e.point.h, at.h + r.wantPoint.h);
    EXPECT_TRUE(BitTst(e.flags, kElementSelectedBit));
    EXPECT_EQ(Editor()->toolElementKind, 0);
    if (r.line) {
      // The bounds span the two ends.
      EXPECT_EQ(e.bounds.left, std::min<int>(e.point.h, e.point.h + e.param[1]));
      EXPECT_EQ(e.bounds.bottom, std::max<int>(e.point.v, e.point.v + e.param[2]));
    }
  }
}

// A steady press moves nothing in the editor either: a hand's drift of one
// to three pixels between the press and the release, in any direction, at
// 10 and 25 units a pixel and with the grid's snapping on, leaves every
// element and text where it was, the editor unmodified and the Undo of the
// selection as it was, whatever the press lands on; a press beside a pad
// selects nothing. On the former code the drift moved what was pressed (a
// handle resized its element), a click marked the editor modified and took
// the Undo away, and a band as wide as the drift took the pad. The press
// beside the pad drops it, and its Undo with it (the Undo moves what is
// selected). A drag beyond the square still moves.
TEST_F(EditorToolsTest, ADriftOfUpToThreePixelsChangesNothingAndADragStillMoves) {
  enum What { kPad, kLine, kHandle, kLabel, kFrame, kBeside };
  const struct {
    const char* name;
    What what;
    Point press;  // the handle's row presses its handle, wherever it lies
  } rows[] = {
      {"a pad", kPad, Pt(1000, 1000)},
      {"a line", kLine, Pt(2000, 1200)},
      {"the pad's handle", kHandle, Pt(0, 0)},
      {"the footprint's label", kLabel, Pt(0, 0)},
      {"the frame round the pad and the line", kFrame, Pt(1500, 1300)},
      {"the board beside the pad", kBeside, Pt(1000, 1075)},
  };
  const struct {
    int16_t scale;
    int32_t grid;  // 0: no snapping
  } scales[] = {{10, 0}, {25, 0}, {10, 50}};
  // The elements and texts where they are.
  auto picture = [&] {
    std::string out;
    for (int32_t n = 1; n <= ElementCount(Editor()); ++n) {
      const DesignElement e = At(n);
      out += std::to_string(e.kind) + "@" + std::to_string(e.point.v) + "," + std::to_string(e.point.h);
      for (int16_t p : e.param) out += " " + std::to_string(p);
      out += " [" + std::to_string(e.bounds.top) + "," + std::to_string(e.bounds.left) + "," +
             std::to_string(e.bounds.bottom) + "," + std::to_string(e.bounds.right) + "]\n";
    }
    for (TextRecord* t = Editor()->textListHead; t; t = t->next)
      out +=
          String(t) + "@" + std::to_string(t->stored.bounds.top) + "," + std::to_string(t->stored.bounds.left) + "\n";
    return out;
  };
  auto undo = [&] {
    const UndoRecordCopy copy = CopyEditorUndo(Editor());
    return std::to_string(copy.kind) + " " + std::to_string(copy.parameters.point.v) + "," +
           std::to_string(copy.parameters.point.h);
  };
  auto pressAndMove = [&](Point press, const std::vector<Point>& moves) {
    const Point at = Global(press);
    std::vector<Point> path{at};
    for (Point m : moves) path.push_back(Point{int16_t(at.v + m.v), int16_t(at.h + m.h)});
    presenter_.QueueMousePath(path);
    UserMouseDown(window_, Content(press), kPrimaryButton, 0, 1);
    Redraw();
  };
  for (const auto& s : scales)
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(s.scale) + " %" + (s.grid ? ", snapping" : ""));
      SetWindowScale(window_, 10, 10);
      ScrollWindowTo(window_, 0, 0);
      Editor()->snapToGridFlag = 0;
      ClearFootprint();
      const int32_t pad = AddPad(3, Pt(1000, 1000), 100, 100, 1);
      AddLine(7, Pt(2000, 1000), 400, 0);
      TextRecord* label = AddText("U?", Pt(3000, 1000), kTextRefDes);
      Point press = row.press;
      // What the press works on selected, and a nudge of it recorded for Undo.
      if (row.what == kFrame) {
        Drag(Pt(800, 800), Pt(2200, 1500));
        ASSERT_EQ(Editor()->selectedCount, 2);
      } else if (row.what == kLabel) {
        press = Pt((label->stored.bounds.top + label->stored.bounds.bottom) / 20 * 10, label->stored.bounds.left + 10);
        Click(press);
      } else {
        Click(row.what == kLine ? row.press : Pt(1000, 1000));
      }
      UserKeyDown(window_, kRightArrowKey, 0);
      ASSERT_EQ(PendingEditorUndoKind(Editor()), kUndoMove);
      if (row.what == kHandle) {
        const Rect& b = Editor()->handleRects[kHandleB];
        ASSERT_LT(b.left, b.right);
        press = Pt((b.top + b.bottom) / 2, (b.left + b.right) / 2);
      }
      SetWindowScale(window_, s.scale, s.scale);
      ScrollWindowTo(window_, int16_t(press.h - 2000 / s.scale), int16_t(press.v - 2000 / s.scale));
      Editor()->snapToGridFlag = s.grid ? 1 : 0;
      Editor()->gridStep = s.grid ? s.grid : 5;
      Redraw();
      SetEditorModified(Editor(), false);
      const std::string before = picture(), undone = undo();
      for (int d = 1; d <= 3; ++d)
        for (int v : {-d, 0, d})
          for (int h : {-d, 0, d}) {
            if (!v && !h) continue;
            SCOPED_TRACE("drift " + std::to_string(h) + "," + std::to_string(v));
            pressAndMove(press, {Point{int16_t(v), int16_t(h)}});
            EXPECT_EQ(picture(), before);
            EXPECT_FALSE(IsEditorModified(Editor()));
            if (row.what == kBeside) {
              EXPECT_FALSE(Selected(pad)) << "a band as wide as the drift took the pad";
              EXPECT_EQ(Editor()->selectedCount, 0);
              EXPECT_EQ(PendingEditorUndoKind(Editor()), 0) << "the pad dropped, its Undo goes with it";
            } else {
              EXPECT_EQ(undo(), undone);
            }
          }
      if (row.what == kBeside) continue;
      // Out of the square, its first step a pixel: a drag, that moves.
      pressAndMove(press, {Point{1, 1}, Point{4, 4}, Point{10, 10}});
      EXPECT_NE(picture(), before) << "the drag moved nothing";
      EXPECT_TRUE(IsEditorModified(Editor()));
    }
  SetWindowScale(window_, 10, 10);
  ScrollWindowTo(window_, 0, 0);
}

TEST_F(EditorToolsTest, HandlesSitOutsideTheCornersOnTheSideAwayFromTheElement) {
  const int32_t pad = AddPad(4, Pt(1000, 1000), 100, 100, 1);
  Click(Pt(1000, 1000));
  ASSERT_EQ(Editor()->currentElement, pad);
  const Rect b = At(pad).bounds;
  const Rect ha = Editor()->handleRects[kHandleA], hb = Editor()->handleRects[kHandleB];
  EXPECT_EQ(ha.bottom, b.top);
  EXPECT_EQ(ha.right, b.left);
  EXPECT_EQ(ha.right - ha.left, 50);
  EXPECT_EQ(hb.top, b.bottom);
  EXPECT_EQ(hb.left, b.right);
  // A line drawn right to left has its start handle on the other side.
  Click(Pt(5000, 5000));
  const int32_t line = AddLine(7, Pt(3000, 3000), -400, 0);
  Click(Pt(3000, 2800));
  ASSERT_EQ(Editor()->currentElement, line);
  EXPECT_EQ(Editor()->handleRects[kHandleA].top, 3000);
  EXPECT_EQ(Editor()->handleRects[kHandleA].left, 3000);
  EXPECT_EQ(Editor()->handleRects[kHandleB].bottom, 3000);
  EXPECT_EQ(Editor()->handleRects[kHandleB].right, 2600);
}

// ---- Align Selected ------------------------------------------------------------------------------

TEST_F(EditorToolsTest, TheLayoutMenuSetsTheEditorsGridsAndDatum) {
  FootprintEditorRecord* e = Editor();
  e->gridShown = 0;
  e->gridsLinked = 1;
  Command(2501);  // Grid Snap
  EXPECT_EQ(e->snapToGridFlag, 1);
  Command(2502);  // Hide Grid
  EXPECT_EQ(e->gridShown, 1);
  Command(2524);  // place grid 50, the trace grid following it
  EXPECT_EQ(e->gridStep, 50);
  EXPECT_EQ(e->traceGridStep, 50);
  Command(2533);  // trace grid 25 of its own
  EXPECT_EQ(e->traceGridStep, 25);
  EXPECT_EQ(e->gridsLinked, 0);
  EXPECT_EQ(e->gridStep, 50);
  Command(2541);  // Use Place Grid
  EXPECT_EQ(e->gridsLinked, 1);
  EXPECT_EQ(e->traceGridStep, 50);

  // Move Datum to selected node, then Move device to grid: the footprint
  // moves by what snapping would move the datum, and the datum stays.
  const int32_t a = AddPad(1, Pt(1010, 1010), 40, 40, 1);
  const int32_t b = AddPad(1, Pt(1210, 1110), 40, 40, 2);
  e->currentElement = int16_t(a);
  Command(2564);
  EXPECT_EQ(e->rulerOrigin.v, At(a).point.v);
  EXPECT_EQ(e->rulerOrigin.h, At(a).point.h);
  const Point datum = e->rulerOrigin;
  const DesignElement before = At(b);
  SetEditorModified(e, false);
  Command(2566);
  EXPECT_EQ(At(a).point.v, 1000);
  EXPECT_EQ(At(a).point.h, 1000);
  EXPECT_EQ(At(b).point.v - before.point.v, -10);
  EXPECT_EQ(At(b).point.h - before.point.h, -10);
  EXPECT_EQ(e->rulerOrigin.v, datum.v);
  EXPECT_EQ(e->rulerOrigin.h, datum.h);
  EXPECT_TRUE(IsEditorModified(e));
  // Snap Datum to grid moves the datum only.
  Command(2565);
  EXPECT_EQ(e->rulerOrigin.v, 1000);
  EXPECT_EQ(e->rulerOrigin.h, 1000);
  EXPECT_EQ(At(a).point.v, 1000);
}

TEST_F(EditorToolsTest, DesignOnlyCommandsChosenForTheEditorSaySo) {
  InstallEditorMenuFallbacks();
  // A Layout command the editor has is done, and says nothing.
  Command(2501);
  EXPECT_EQ(Editor()->snapToGridFlag, 1);
  EXPECT_TRUE(presenter_.Messages().empty());
  // Page breaks, track length and Show Board belong to a design; their items
  // are disabled for the editor, and chosen all the same they say so.
  for (uint16_t command : {uint16_t(2514), uint16_t(2553), uint16_t(2713)}) {
    SCOPED_TRACE(command);
    const size_t before = presenter_.Messages().size();
    Command(command);
    ASSERT_EQ(presenter_.Messages().size(), before + 1);
    EXPECT_NE(presenter_.Messages().back().request.text.find("works only in a design window"), std::string::npos);
  }
  SetMenuGroupHandler(2400, nullptr);
  SetMenuGroupHandler(2700, nullptr);
}

// Art > Assign Layer Attributes with an editor in front warns that the whole
// library is concerned, then edits the layer types the footprint is saved with.
TEST_F(EditorToolsTest, AssignLayerAttributesEditsTheFootprintsLayerTypes) {
  InstallDialogCommands();
  Editor()->layerTable[8] = 0;
  SetEditorModified(Editor(), false);
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(1, "YES").Hit(1);
  presenter_.ExpectDialog(kLayerAttributesDialogId)
      .PickRow(kAttributeLayerList, 8)
      .PickRow(kAttributeTypeList, 25)
      .Hit(1);
  Command(2607);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Editor()->layerTable[8], 26);
  EXPECT_TRUE(IsEditorModified(Editor()));
  for (uint16_t group : {2300, 2400, 2500, 2600, 2700, 3400, 3700, 6000}) SetMenuGroupHandler(group, nullptr);
}

// Layout > Color Setup with an editor in front sets the editor's own colours.
TEST_F(EditorToolsTest, ColorSetupChangesTheEditorsColours) {
  InstallDialogCommands();
  LayerDisplaySettings& table = Editor()->displaySettings.layers;
  table.displayMode = kDisplayColour;
  const int32_t defaultsColour = gDesignDefaults->layerDisplay.entries[4].modes[2].colour;
  presenter_.ExpectDialog(kLayerColorDialogId).Hit(kColorFirstLayer + 3).Hit(kColorFirstColour + 6).Hit(1);
  Command(2512);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(int32_t{table.entries[4].modes[2].colour}, kColourMagenta);
  EXPECT_EQ(int32_t{gDesignDefaults->layerDisplay.entries[4].modes[2].colour}, defaultsColour);
  for (uint16_t group : {2300, 2400, 2500, 2600, 2700, 3400, 3700, 6000}) SetMenuGroupHandler(group, nullptr);
}

TEST_F(EditorToolsTest, EveryItemTheMenusOfferForTheEditorIsDoneForIt) {
  InstallDialogCommands();
  InstallEditorMenuFallbacks();
  SetMenuAdjustHook(nullptr, AdjustMenus);
  const std::vector<uint16_t> commands =
      menu_audit::Commands({2300, 2304, 2306, 2316, 2309, 2400, 2407, 2500, 2520, 2530, 2550, 2560, 2516, 2700});
  std::vector<uint16_t> offered;
  std::vector<std::string> refused;
  // Program-wide switches the items toggle, put back afterwards.
  const uint8_t metric = gMetricUnits, vector = gVectorTextDefault, left = gLeftReadingDefault;
  for (uint16_t command : commands) {
    // Each item meets a footprint with a pad, its number, a line and the
    // label, all selected (the one before may have cut or moved them).
    ClearFootprint();
    AddPad(1, Pt(1000, 1000), 100, 100, 1);
    AddText("1", Pt(1100, 1100), 1);
    AddLine(7, Pt(1200, 1000), 400, 0);
    AddText("U?", Pt(1400, 1000), kTextRefDes);
    Editor()->currentLayer = 2;
    Command(kSelectAllCommand);
    // As the menu-adjust pass does, the bar's first title before the item:
    // it sets the style the Text menu reflects (else the one an earlier
    // case's editor had, gone with it).
    unsigned char text[256] = {0};
    MenuAdjustRecord title{nullptr, text, 2200, 1, 0, 1, 1, 0, 0};
    AdjustMenus(&title);
    text[0] = 0;
    MenuAdjustRecord r{nullptr, text, command, 1, 0, 0, 0, 0, 0};
    AdjustMenus(&r);
    if (!r.enabled) continue;
    offered.push_back(command);
    const menu_audit::Outcome outcome =
        menu_audit::Choose(presenter_, window_, command, "works only in a design window");
    refused.insert(refused.end(), outcome.matching.begin(), outcome.matching.end());
  }
  EXPECT_TRUE(refused.empty()) << ::testing::PrintToString(refused);
  for (uint16_t command : {uint16_t(2305), uint16_t(2318), uint16_t(2331), uint16_t(2402), uint16_t(2418),
                           uint16_t(2501), uint16_t(2566), uint16_t(2711)})
    EXPECT_NE(std::find(offered.begin(), offered.end(), command), offered.end()) << command;
  gMetricUnits = metric;
  gVectorTextDefault = vector;
  gLeftReadingDefault = left;
  SetMenuAdjustHook(nullptr, nullptr);
  for (uint16_t group : {2300, 2400, 2500, 2600, 2700, 3400, 3700, 6000}) SetMenuGroupHandler(group, nullptr);
}

TEST_F(EditorToolsTest, CustomScaleAsksOnlyWhenTheMenuOfferedToSetIt) {
  SetEditorModified(Editor(), false);
  gPrefsDirty = 0;
  UserKeyState(kVKControl, true);
  presenter_.ExpectDialog(kLimitedNumberDialogId).Paste(4, "250").Hit(1);
  Command(2701);
  UserKeyState(kVKControl, false);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(gSetCustomValueRequested, 0);
  EXPECT_EQ(Editor()->zoomLevel, 25);
  EXPECT_TRUE(gPrefsDirty & kPrefsDefaultsBit);
  EXPECT_TRUE(IsEditorModified(Editor()));
  // Without the request the kept value comes back, and nothing is asked.
  Command(2705);  // Normal
  ASSERT_EQ(Editor()->zoomLevel, 10);
  Command(2701);
  EXPECT_EQ(Editor()->zoomLevel, 25);
  EXPECT_EQ(presenter_.Dialogs().size(), 1u) << presenter_.Report();
}

// ---- The Text menu -------------------------------------------------------------------------------

TEST_F(EditorToolsTest, TheTextMenuRestylesTheSelectedTextsElseTheStyleOfNewTexts) {
  TextRecord* label = AddText("U?", Pt(3000, 1000), kTextRefDes);
  TextRecord* name = AddText("DIP8", Pt(3000, 2500), kTextObjectName);
  const int16_t nameSize = TextStyleOf(name)->size, nameFace = TextStyleOf(name)->face;
  const uint8_t vector = gVectorTextDefault;
  Click(Pt(5000, 5000));
  Drag(Pt(2900, 900), Pt(3200, 1400), kEventControl);  // the label only
  ASSERT_TRUE(Taken(label));
  ASSERT_FALSE(Taken(name));
  SetEditorModified(Editor(), false);
  Command(2402);  // Bold
  Command(2418);  // 0.120
  Command(2405);  // Left Reading
  EXPECT_EQ(TextStyleOf(label)->face, 1);
  EXPECT_EQ(TextStyleOf(label)->size, 120);
  EXPECT_TRUE(TextFlag(label, kTextDrawLeft));
  EXPECT_EQ(TextStyleOf(name)->size, nameSize);
  EXPECT_EQ(TextStyleOf(name)->face, nameFace);
  EXPECT_FALSE(TextFlag(name, kTextDrawLeft));
  EXPECT_TRUE(IsEditorModified(Editor()));
  Command(2410);  // Display as Vector
  EXPECT_NE(gVectorTextDefault, vector);
  EXPECT_EQ(TextFlag(label, kTextVector), gVectorTextDefault != 0);
  EXPECT_EQ(Editor()->vectorTextFlag, gVectorTextDefault);
  Command(2404);  // Right Reading
  EXPECT_FALSE(TextFlag(label, kTextDrawLeft));

  // Nothing selected: the style new texts get takes the size and face; the
  // texts keep theirs, also the one whose style the editor took at the pick.
  Drag(Pt(5000, 5000), Pt(5100, 5100));  // a band over nothing drops the label
  ASSERT_EQ(Editor()->selectedTextCount, 0);
  Command(2421);  // 0.240
  Command(2403);  // Italic
  ASSERT_NE(Editor()->currentTextStyle, nullptr);
  EXPECT_EQ(Editor()->currentTextStyle->size, 240);
  EXPECT_EQ(Editor()->currentTextStyle->face, 2);
  EXPECT_EQ(TextStyleOf(label)->size, 120);
  EXPECT_EQ(TextStyleOf(name)->size, nameSize);
  EXPECT_EQ(TextStyleOf(name)->face, nameFace);
  gVectorTextDefault = vector;
}

// ---- Move to other side and the Undo of turns ----------------------------------------------------

TEST_F(EditorToolsTest, MoveToOtherSideChangesLayersAndMirrorsAndUndoTakesItBack) {
  FootprintEditorRecord* e = Editor();
  std::fill(std::begin(e->layerTable), std::end(e->layerTable), int16_t(0));
  e->layerTable[0] = kRoleTopSide;
  e->layerTable[1] = kRoleTopPads;
  e->layerTable[2] = kRoleBottomPads;
  e->layerTable[3] = kRoleBottomSide;
  const int32_t pad = AddPad(1, Pt(1000, 1000), 100, 100, 1);
  const int32_t line = AddLine(7, Pt(1200, 1000), 400, 0);
  SetElementLayer(line, 1);
  TextRecord* pinText = AddText("1", Pt(1100, 1100), 1, 1);
  TextRecord* label = AddText("U?", Pt(1400, 1000), kTextRefDes, 1);
  TextRecord* loose = AddText("NOTE", Pt(3000, 3000), kTextFreeDrawing, 1);

  // Not from a pad layer: the message, and nothing changes.
  Command(kSelectAllCommand);
  e->currentLayer = 1;
  Command(kOtherSideCommand);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_NE(presenter_.Messages()[0].request.text.find("Top Pads or Bottom Pads"), std::string::npos);
  EXPECT_EQ(At(pad).layer, 2);
  EXPECT_EQ(At(line).point.h, 1000);

  e->currentLayer = 2;
  Command(kSelectAllCommand);
  SetEditorModified(e, false);
  Command(kOtherSideCommand);
  // The pad goes to the bottom pads, the silk line and the texts of the
  // footprint and its pin to the bottom silk; the loose text stays.
  EXPECT_EQ(At(pad).layer, 3);
  EXPECT_EQ(At(line).layer, 4);
  EXPECT_EQ(pinText->stored.layer, 4);
  EXPECT_EQ(label->stored.layer, 4);
  EXPECT_EQ(loose->stored.layer, 1);
  EXPECT_EQ(e->currentLayer, 3);
  // Mirrored left to right: the line now runs to the left of its start.
  EXPECT_EQ(At(line).param[1], -400);
  EXPECT_EQ(At(line).point.h, At(pad).point.h);
  EXPECT_EQ(At(pad).point.v, 1000);
  EXPECT_TRUE(IsEditorModified(e));
  EXPECT_EQ(PendingEditorUndoKind(e), kUndoSideExchange);

  Command(kUndoCommand);
  EXPECT_EQ(At(pad).layer, 2);
  EXPECT_EQ(At(line).layer, 1);
  EXPECT_EQ(pinText->stored.layer, 1);
  EXPECT_EQ(e->currentLayer, 2);
  EXPECT_EQ(At(pad).point.h, 1000);
  EXPECT_EQ(At(line).point.h, 1000);
  EXPECT_EQ(At(line).param[1], 400);
  Command(kUndoCommand);  // and again: the redo
  EXPECT_EQ(At(pad).layer, 3);
  EXPECT_EQ(At(line).param[1], -400);
}

TEST_F(EditorToolsTest, ATurnOfTheSelectionIsTakenBackByUndoAndDoneAgainByASecond) {
  const int32_t pad = AddPad(1, Pt(1000, 1000), 100, 100, 1);
  const int32_t line = AddLine(7, Pt(1200, 1000), 400, 0);
  Command(kSelectAllCommand);
  TurnEditorSelection(Editor(), &Editor()->selectionBounds, kRotateQuarter, 0, Pt(1000, 1000));
  const DesignElement turned = At(line);
  ASSERT_NE(turned.param[1], 400);
  EXPECT_EQ(PendingEditorUndoKind(Editor()), kUndoRotation);
  Command(kUndoCommand);
  EXPECT_EQ(At(line).point.v, 1200);
  EXPECT_EQ(At(line).point.h, 1000);
  EXPECT_EQ(At(line).param[1], 400);
  EXPECT_EQ(At(line).param[2], 0);
  EXPECT_EQ(At(pad).point.h, 1000);
  Command(kUndoCommand);
  EXPECT_EQ(At(line).point.v, turned.point.v);
  EXPECT_EQ(At(line).point.h, turned.point.h);
  EXPECT_EQ(At(line).param[1], turned.param[1]);
}

TEST_F(EditorToolsTest, DeviceToCurrentGridTakesTheRemaindersAway) {
  struct Row {
    const char* what;
    int32_t grid;
    Point at, want;
  };
  const Row rows[] = {
      {"grid 5", 5, Pt(13, -7), Pt(10, -5)},
      {"grid 25", 25, Pt(-60, 140), Pt(-50, 125)},
      {"on the grid already", 5, Pt(20, 35), Pt(20, 35)},
      {"grid 0 aligns nothing", 0, Pt(13, -7), Pt(13, -7)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const int32_t pad = AddPad(1, r.at, 10, 10, 1);
    TextRecord* number = AddText("1", Pt(r.at.v + 20, r.at.h + 20), 1);
    const Rect numberBefore = number->stored.bounds;
    Editor()->gridStep = r.grid;
    Editor()->currentElement = int16_t(pad);
    Editor()->selectedCount = 1;
    Command(kAlignDeviceToGridCommand);
    EXPECT_EQ(At(pad).point.v, r.want.v);
    EXPECT_EQ(At(pad).point.h, r.want.h);
    EXPECT_EQ(number->stored.bounds.top - numberBefore.top, r.want.v - r.at.v);
    EXPECT_EQ(number->stored.bounds.left - numberBefore.left, r.want.h - r.at.h);
    ClearFootprint();
  }
}

TEST_F(EditorToolsTest, SeveralSelectedSnapEachOnItsOwnOnlyAfterYes) {
  const int32_t a = AddPad(4, Pt(1003, 1001), 10, 10, 1);
  const int32_t b = AddPad(4, Pt(1498, 1502), 10, 10, 2);
  Drag(Pt(900, 900), Pt(1600, 1600));
  ASSERT_EQ(Editor()->selectedCount, 2);
  Editor()->gridStep = 5;

  presenter_.ExpectDialog(303).Hit(2);  // NO
  Command(kAlignDeviceToGridCommand);
  EXPECT_EQ(At(a).point.v, 1003);
  EXPECT_EQ(At(b).point.h, 1502);

  presenter_.ExpectDialog(303).Hit(1);  // YES
  Command(kAlignDeviceToGridCommand);
  EXPECT_EQ(At(a).point.v, 1000);
  EXPECT_EQ(At(a).point.h, 1000);
  EXPECT_EQ(At(b).point.v, 1495);  // the remainder of 1498 is 3
  EXPECT_EQ(At(b).point.h, 1500);
  EXPECT_TRUE(Selected(a) && Selected(b));
  EXPECT_FALSE(BitTst(At(a).flags, kElementGridMarkBit));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(EditorToolsTest, DeviceToPointMovesTheCurrentElementWithItsLabels) {
  const int32_t pad = AddPad(1, Pt(1000, 1000), 100, 100, 4);
  TextRecord* number = AddText("4", Pt(1100, 1100), 4);
  const Rect before = number->stored.bounds;
  Click(Pt(1000, 1000));
  presenter_.ExpectDialog(1258).ExpectText(4, "1000").Paste(4, "1500").Paste(6, "700").Hit(1);
  Command(kAlignDeviceToPointCommand);
  EXPECT_EQ(At(pad).point.h, 1500);
  EXPECT_EQ(At(pad).point.v, 700);
  EXPECT_EQ(number->stored.bounds.left, before.left + 500);
  EXPECT_EQ(number->stored.bounds.top, before.top - 300);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(EditorToolsTest, MovingTheWholeFootprintTakesEveryElementAndItsOwnTexts) {
  const int32_t pad = AddPad(1, Pt(1000, 1000), 100, 100, 4);
  const int32_t line = AddLine(7, Pt(2000, 2000), 300, 0);
  TextRecord* number = AddText("4", Pt(1100, 1100), 4);
  TextRecord* name = AddText("DIP", Pt(3000, 1000), kTextObjectName);
  TextRecord* label = AddText("U?", Pt(3000, 2000), kTextRefDes);
  const Rect n0 = number->stored.bounds, m0 = name->stored.bounds, l0 = label->stored.bounds;
  OffsetEditorElements(Editor(), Pt(-20, 30), true);
  EXPECT_EQ(At(pad).point.h, 1030);
  EXPECT_EQ(At(line).point.v, 1980);
  EXPECT_EQ(number->stored.bounds.left, n0.left + 30);  // once, with its pad
  EXPECT_EQ(name->stored.bounds.top, m0.top - 20);
  EXPECT_EQ(label->stored.bounds.left, l0.left + 30);
  // Without all, only what is selected.
  Click(Pt(1000, 1030));
  ASSERT_TRUE(Selected(pad));
  OffsetEditorElements(Editor(), Pt(0, 10), false);
  EXPECT_EQ(At(pad).point.h, 1040);
  EXPECT_EQ(At(line).point.h, 2030);
  EXPECT_EQ(name->stored.bounds.left, m0.left + 30);
}

TEST_F(EditorToolsTest, AreaToPointPutsTheFramesCornerOnTheTypedPoint) {
  const int32_t a = AddPad(4, Pt(1000, 1000), 100, 100, 1);
  const int32_t b = AddPad(4, Pt(1000, 1500), 100, 100, 2);
  Drag(Pt(800, 800), Pt(1700, 1700));
  const Rect frame = Editor()->selectionBounds;
  ASSERT_FALSE(EmptyRect(&frame));
  presenter_.ExpectDialog(1258).Type(4, "2000").Type(6, "3000").Hit(1);
  Command(kAlignAreaToPointCommand);
  EXPECT_EQ(Editor()->selectionBounds.left, 2000);
  EXPECT_EQ(Editor()->selectionBounds.top, 3000);
  EXPECT_EQ(At(a).point.h, 1000 + 2000 - frame.left);
  EXPECT_EQ(At(b).point.v, 1000 + 3000 - frame.top);

  // Cancelled: nothing moves.
  presenter_.ExpectDialog(1258).Type(4, "100").Hit(2);
  Command(kAlignAreaToPointCommand);
  EXPECT_EQ(Editor()->selectionBounds.left, 2000);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// ---- The text tool -------------------------------------------------------------------------------

TEST_F(EditorToolsTest, TheTextToolTurnsALabelBackIntoAFieldAndLeavingItMakesALabelAgain) {
  TextRecord* label = AddText("REF", Pt(1000, 1000), kTextRefDes);
  TextRecord* pinText = AddText("5", Pt(2000, 1000), 5);
  const Rect before = label->stored.bounds;
  Editor()->toolMode = kEditorTextMode;

  // A pin text is not turned into a field.
  Click(Pt((pinText->stored.bounds.top + pinText->stored.bounds.bottom) / 2, pinText->stored.bounds.left + 2));
  EXPECT_EQ(Editor()->textEntry, nullptr);

  Click(Pt((before.top + before.bottom) / 2, before.left + 2));
  ASSERT_NE(Editor()->textEntry, nullptr);
  EXPECT_EQ(CountTexts(), 1);
  unsigned char typed[256];
  GetTextEntryText(Editor()->textEntry, typed);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(typed + 1), typed[0]), "REF");

  // A click far away commits the field: the label is back, in its place.
  Click(Pt(5000, 5000));
  ASSERT_EQ(CountTexts(), 2);
  TextRecord* again = Editor()->textListTail;
  EXPECT_EQ(String(again), "REF");
  EXPECT_EQ(again->stored.pinNode, kTextRefDes);
  EXPECT_EQ(again->stored.layer, Editor()->currentLayer);
  EXPECT_EQ(again->stored.bounds.top, before.top);
  EXPECT_EQ(again->stored.bounds.left, before.left);
  // ...and that click opened a new, empty field there.
  ASSERT_NE(Editor()->textEntry, nullptr);
  GetTextEntryText(Editor()->textEntry, typed);
  EXPECT_EQ(typed[0], 0);
}

TEST_F(EditorToolsTest, TheTextToolsFieldIsWhatTheClipboardCommandsWorkOn) {
  const int32_t pad = AddPad(1, Pt(3000, 3000), 100, 100, 1);
  TextRecord* label = AddText("REF", Pt(1000, 1000), kTextRefDes);
  const Rect at = label->stored.bounds;
  Click(Pt(3000, 3000));  // the pad is selected, as Cut would take it
  ASSERT_TRUE(Selected(pad));
  Editor()->toolMode = kEditorTextMode;
  Click(Pt((at.top + at.bottom) / 2, at.left + 2));
  ASSERT_NE(Editor()->textEntry, nullptr);
  auto fieldText = [&] {
    unsigned char typed[256];
    GetTextEntryText(Editor()->textEntry, typed);
    return std::string(reinterpret_cast<char*>(typed + 1), typed[0]);
  };
  struct Step {
    uint16_t command;
    const char* field;
  } steps[] = {{kCopyInternalCommand, "REF"},
               {kEditCutCommand, ""},
               {kPasteNormalCommand, "REF"},
               {kPasteNormalCommand, "REFREF"},
               {kEditDeleteCommand, ""}};
  for (const Step& step : steps) {
    Command(step.command);
    EXPECT_EQ(fieldText(), step.field) << step.command;
    EXPECT_EQ(GetScrapData("text/plain"), "REF") << step.command;
  }
  EXPECT_EQ(ElementCount(Editor()), 1) << "the footprint and the board scrap are left alone";
}

}  // namespace
