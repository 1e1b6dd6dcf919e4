// The symbol editor window driven as a person would: tools chosen in the
// tool column, shapes and pins dragged, a corner reshaped by its handle, the
// symbol saved into the open library and opened again, names of the full
// length the library keeps, the close question, the consistency pass, and a
// picture of the editor (written to QUORL_SCREENSHOT_DIR when set).
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ViewSupport.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/icons/IconEditor.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/symbols/SymbolTools.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

class SymbolEditorWindowTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    UserKeyState(kVKEscape, false);  // a test's Escape is up again (it cancels drags)
  }
  void TearDown() override {
    gLibraryView = false;
    for (WindowRef w : GetWindowList())
      if (SymbolEditorRecord* r = SymbolEditorOfWindow(w)) DisposeSymbolEditor(r);
    CloseSymbolLibrary();
    ResetNetSymbolTable();
    EditorTest::TearDown();
  }

  void OpenLibrary(const std::string& name) {
    FSSpec spec = SpecOf(name);
    ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), noErr);
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  }

  // No preferences file: a first start, with the built-in net symbols.
  static void FirstStartPreferences() {
    FSSpec spec{};
    GetPrefsFileSpec(&spec);
    std::remove(FSSpecPath(spec).c_str());
    LoadSchematicPreferences();
  }

  Point Content(Point doc) const {
    Rect main, visible;
    GetWindowPaneRect(r_->window, kMainPane, &main);
    GetWindowVisibleRect(r_->window, &visible);
    int16_t sh = 100, sv = 100;
    GetWindowScale(r_->window, &sh, &sv);
    return Point{int16_t(main.top + (doc.v - visible.top) * sv / 100),
                 int16_t(main.left + (doc.h - visible.left) * sh / 100)};
  }
  Point Global(Point content) const {
    Rect b;
    GetWindowBounds(r_->window, &b);
    return Point{int16_t(b.top + content.v), int16_t(b.left + content.h)};
  }
  // A press at the first document point, moved through the others, released at the last.
  void Drag(std::vector<Point> path, uint8_t modifiers = 0, uint16_t button = kPrimaryButton) {
    std::vector<Point> global;
    for (Point p : path) global.push_back(Global(Content(p)));
    presenter_.QueueMousePath(global, button);
    UserMouseDown(r_->window, Content(path.front()), button, modifiers, 1);
    UpdateWindows();
  }
  // A click on an entry of the tool column (content coordinates of the window).
  void ChooseTool(int16_t tool) {
    for (int16_t v = 0; v < 120; ++v)
      for (int16_t h = 0; h < 48; ++h)
        if (SymbolToolAt(r_, Point{v, h}) == tool) {
          const Point content{int16_t(v + 1), int16_t(h + 1)};
          presenter_.QueueMousePath({Global(content)});
          UserMouseDown(r_->window, content, kPrimaryButton, 0, 1);
          UpdateWindows();
          return;
        }
    FAIL() << "no entry for tool " << tool;
  }
  // A click (or double click) on a palette entry, at its centre.
  void ClickPalette(int16_t entry, uint8_t clicks = 1) {
    for (int16_t v = 0; v < 32; ++v)
      for (int16_t h = 0; h < 180; ++h)
        if (SymbolPaletteEntryAt(Point{v, h}) == entry &&
            SymbolPaletteEntryAt(Point{int16_t(v + 6), int16_t(h + 10)}) == entry) {
          const Point content{int16_t(v + 1 + 3), int16_t(h + kSymbolToolColumnWidth + 2 + 5)};
          presenter_.QueueMousePath({Global(content)});
          UserMouseDown(r_->window, content, kPrimaryButton, 0, clicks);
          UpdateWindows();
          return;
        }
    FAIL() << "no palette entry " << entry;
  }
  // A new symbol's rectangle from (61, 61) to (121, 119), off the grid of 9,
  // drawn with the grid unlocked and selected alone; the grid then locked.
  SheetElement* SelectedRectangle() {
    r_ = NewSymbolEditor("");
    EXPECT_EQ(r_->gridSize, 9);
    r_->gridLock = false;
    ChooseTool(kSymbolRectTool);
    Drag({{61, 61}, {121, 119}});
    SheetElement* rect = r_->symbol.firstElement;
    ChooseTool(kSymbolPointerTool);
    Drag({{90, 61}});
    r_->gridLock = true;
    return Count(kElementRect) == 1 && r_->singleElement == rect ? rect : nullptr;
  }
  // That rectangle as drawn, the symbol unchanged and its undo the same.
  void ExpectRectangleAsDrawn(const SheetElement* rect, int16_t undo) const {
    EXPECT_EQ(rect->head.points[0].v, 61);
    EXPECT_EQ(rect->head.points[0].h, 61);
    EXPECT_EQ(rect->head.points[1].v, 121);
    EXPECT_EQ(rect->head.points[1].h, 119);
    EXPECT_FALSE(r_->flags & kSymbolModified);
    EXPECT_EQ(r_->undo.kind, undo);
  }
  int16_t WindowScale() const {
    int16_t sh = 0, sv = 0;
    GetWindowScale(r_->window, &sh, &sv);
    EXPECT_EQ(sh, sv);
    return sh;
  }
  int32_t Count(uint8_t kind) const {
    int32_t n = 0;
    for (const SheetElement* e = r_->symbol.firstElement; e; e = e->next) n += e->head.kind == kind;
    return n;
  }

  SymbolEditorRecord* r_ = nullptr;
};

TEST_F(SymbolEditorWindowTest, NewEditorsAreNumberedAndKeepFullLengthNames) {
  r_ = NewSymbolEditor("");
  ASSERT_NE(r_, nullptr);
  const std::string first = GetWTitle(r_->window);
  ASSERT_EQ(first.rfind("New Symbol ", 0), 0u);
  SymbolEditorRecord* second = NewSymbolEditor("");
  EXPECT_EQ(GetWTitle(second->window), "New Symbol " + std::to_string(std::stoi(first.substr(11)) + 1));
  EXPECT_EQ(GetWindowKind(second->window), kSymbolEditorWindowKind);
  EXPECT_EQ(gCurrentSymbol, second);
  EXPECT_EQ(second->tool, kSymbolPointerTool);
  EXPECT_TRUE(second->flags & kSymbolNeverSaved);
  struct Case {
    std::string name, kept;
  };
  for (const Case& c :
       {Case{"SEVENTEEN_CHARS_X", "SEVENTEEN_CHARS_X"}, Case{"TWENTY_CHARACTERS_XX", "TWENTY_CHARACTERS"}}) {
    SymbolEditorRecord* r = NewSymbolEditor(c.name);
    EXPECT_EQ(std::string(r->name), c.kept);
    EXPECT_EQ(GetWTitle(r->window), c.kept);
  }
}

TEST_F(SymbolEditorWindowTest, DrawPinsReshapeSaveAndOpenAgain) {
  OpenLibrary("parts.slb");
  r_ = NewSymbolEditor("SEVENTEEN_CHARS_X");
  r_->gridSize = 6;
  ChooseTool(kSymbolRectTool);
  EXPECT_EQ(r_->tool, kSymbolRectTool);
  Drag({{60, 60}, {90, 100}, {120, 120}});
  ASSERT_EQ(Count(kElementRect), 1);
  SheetElement* rect = r_->symbol.firstElement;
  EXPECT_TRUE(rect->head.points[0].h == 60 && rect->head.points[1].h == 120);

  ChooseTool(kSymbolPinTool);
  presenter_.ExpectDialog(1001).Hit(1);
  Drag({{72, 30}, {72, 60}});
  EXPECT_EQ(Count(kElementNode), 1) << "one pin from the drag's start, kept by OK";
  // With the option modifier a grid of 6 makes a row: 12 wide, 6 high, three
  // pins, each with the next free number shown.
  Drag({{132, 60}, {138, 72}}, kEventAlt);
  EXPECT_EQ(Count(kElementNode), 4);
  std::vector<std::string> numbers;
  for (SheetText* t = r_->symbol.firstText; t; t = t->next)
    if ((TextFlagsWord(t) & kTextFlagFree) && !(TextFlagsWord(t) & kTextFlagHidden))
      numbers.push_back(SheetTextString(t, r_->symbol.namePool));
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4"}));
  // A grid of 5 makes a single pin even with the modifier: its dialog
  // opens, and Cancel discards it.
  r_->gridSize = 5;
  presenter_.ExpectDialog(1001).Hit(2);
  Drag({{20, 150}, {20, 170}}, kEventAlt);
  EXPECT_EQ(Count(kElementNode), 4);
  EXPECT_EQ(presenter_.Dialogs().back().id, 1001);
  r_->gridSize = 6;

  // The pointer selects the rectangle on its outline; its bottom-right handle reshapes it.
  ChooseTool(kSymbolPointerTool);
  Drag({{90, 60}});
  ASSERT_EQ(r_->singleElement, rect);
  Drag({{120, 120}, {130, 130}, {138, 144}});
  EXPECT_EQ(rect->head.points[1].v, 138);
  EXPECT_EQ(rect->head.points[1].h, 144);
  EXPECT_EQ(r_->undo.kind, kSymbolUndoReshape);
  EXPECT_TRUE(r_->flags & kSymbolModified);

  // Never saved: its name is asked first, offered as it is.
  presenter_.ExpectDialog(kSymbolNameDialogId)
      .ExpectText(4, "Save Symbol As:")
      .ExpectText(3, "SEVENTEEN_CHARS_X")
      .Hit(1);
  ASSERT_TRUE(SaveSymbolEditor(r_, nullptr));
  EXPECT_FALSE(r_->flags & (kSymbolModified | kSymbolNeverSaved));
  ASSERT_EQ(gOpenSymbolLibrary.entries.size(), 1u);
  const StoredLibraryEntry& entry = gOpenSymbolLibrary.entries[0].stored;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.name + 1), entry.name[0]), "SEVENTEEN_CHARS_X");

  LibrarySymbolRecord back{};
  ASSERT_EQ(ReadLibrarySymbol(gOpenSymbolLibrary, 1, &back), noErr);
  int32_t pins = 0, rects = 0;
  for (const SheetElement* e = back.firstElement; e; e = e->next) {
    pins += e->head.kind == kElementNode;
    rects += e->head.kind == kElementRect;
    EXPECT_EQ(e->head.elementFlags[0] & (kSymbolElementSelected | kSymbolElementReshape), 0)
        << "editing marks stay out of the library";
  }
  EXPECT_EQ(pins, 4);
  EXPECT_EQ(rects, 1);
  DisposeLibrarySymbol(&back);

  // Opened again, in a window of its own, with its drawing near (36, 36).
  DisposeSymbolEditor(r_);
  gOpenSymbolLibrary.currentOrdinal = 1;
  r_ = EditCurrentLibrarySymbol();
  ASSERT_NE(r_, nullptr);
  EXPECT_EQ(std::string(r_->name), "SEVENTEEN_CHARS_X");
  EXPECT_FALSE(r_->flags & kSymbolNeverSaved);
  EXPECT_EQ(r_->libraryEntry, 1);
  Rect bounds = r_->symbol.firstElement->head.bounds;
  for (const SheetElement* e = r_->symbol.firstElement; e; e = e->next) UnionRect(&bounds, &e->head.bounds, &bounds);
  EXPECT_LE(std::abs(bounds.left - 36), r_->gridSize / 2 + 1);
  EXPECT_LE(std::abs(bounds.top - 36), r_->gridSize / 2 + 1);
  EXPECT_EQ(EditCurrentLibrarySymbol(), r_) << "the window that edits it comes forward";
}

// A click on or beside a handle of the selected element, the mouse not
// moving, reshapes nothing, also where the handle lies off the grid; a drag
// from it still does, its end on the grid.
TEST_F(SymbolEditorWindowTest, AClickOnAHandleReshapesNothing) {
  SheetElement* rect = SelectedRectangle();
  ASSERT_NE(rect, nullptr);
  r_->flags &= uint16_t(~kSymbolModified);
  const int16_t undo = r_->undo.kind;
  for (Point press : {Point{121, 119}, Point{123, 117}, Point{61, 61}}) {
    SCOPED_TRACE(std::to_string(press.v) + "," + std::to_string(press.h));
    Drag({press});
    ExpectRectangleAsDrawn(rect, undo);
  }
  Drag({{121, 119}, {140, 150}});
  EXPECT_EQ(rect->head.points[1].v, 144);
  EXPECT_EQ(rect->head.points[1].h, 153);
  EXPECT_TRUE(r_->flags & kSymbolModified);
}

// A hand that drifts a pixel or two during a click on a handle of the
// selected rectangle, or on its outline, reshapes and moves nothing at 50,
// 100 and 200 %, also where the drift crosses a snapping line (on the former
// code such a drift moved the corner or the rectangle a grid step and marked
// the symbol changed); a drag beyond the square around the press still
// reshapes, its first pixel inside the square not lost.
TEST_F(SymbolEditorWindowTest, AHandsDriftOnAHandleOrTheSelectionChangesNothingAtEveryScale) {
  SheetElement* rect = SelectedRectangle();
  ASSERT_NE(rect, nullptr);
  ASSERT_GE(GetPresenter()->DragDistance(), 3) << "a drift of 2 pixels stays inside the square";
  // The sheet point the kit reads for a global pixel of the main pane.
  auto pointAt = [&](Point global) {
    SetPortWindowPort(r_->window);
    SetWindowPane(r_->window, kMainPane);
    GlobalToLocal(&global);
    RoundPointToGrid(&global, r_->gridSize);
    return global;
  };
  // A press at the document point, let go `drift` pixels away.
  auto press = [&](Point at, std::vector<Point> drifts) {
    const Point global = Global(Content(at));
    std::vector<Point> path{global};
    for (Point d : drifts) path.push_back(Point{int16_t(global.v + d.v), int16_t(global.h + d.h)});
    presenter_.QueueMousePath(path);
    UserMouseDown(r_->window, Content(at), kPrimaryButton, 0, 1);
    UpdateWindows();
  };
  for (int16_t scale : {50, 100, 200}) {
    SetWindowScale(r_->window, scale, scale);
    ScrollWindowTo(r_->window, 40, 50);  // at 200 % the pane shows 92 by 100 points
    r_->flags &= uint16_t(~kSymbolModified);
    const int16_t undo = r_->undo.kind;
    // The corner's handle, and the outline away from every handle (the
    // selection's drag).
    for (Point at : {Point{121, 119}, Point{103, 61}}) {
      Rect pane{};
      GetWindowPaneRect(r_->window, kMainPane, &pane);
      ASSERT_TRUE(PtInRect(Content(at), &pane)) << "the press shows at " << scale << " %";
      int crossing = 0;
      for (int16_t v = -2; v <= 2; ++v)
        for (int16_t h = -2; h <= 2; ++h) {
          if (!v && !h) continue;
          SCOPED_TRACE(std::to_string(scale) + " %, at " + std::to_string(at.v) + "," + std::to_string(at.h) +
                       ", drift " + std::to_string(h) + "," + std::to_string(v));
          const Point global = Global(Content(at));
          crossing += !EqualPt(pointAt(global), pointAt(Point{int16_t(global.v + v), int16_t(global.h + h)}));
          press(at, {Point{v, h}});
          EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
          ASSERT_EQ(r_->symbol.firstElement, rect);
          ExpectRectangleAsDrawn(rect, undo);
          ASSERT_EQ(r_->singleElement, rect);
        }
      EXPECT_GT(crossing, 0) << "no drift crossed a snapping line at " << scale << " %";
    }
  }
  // At 200 %: a pixel, then 40 pixels (20 points) down and across.
  press({121, 119}, {Point{1, 0}, Point{40, 40}});
  EXPECT_EQ(rect->head.points[1].v, 144);
  EXPECT_EQ(rect->head.points[1].h, 135);
  EXPECT_TRUE(r_->flags & kSymbolModified);
  SetWindowScale(r_->window, 100, 100);
}

TEST_F(SymbolEditorWindowTest, AnOpenedSymbolsVisibleTextsStartNear36LikeItsShapes) {
  // The test symbol's placeholder stands 20 points above its shapes and its
  // pin numbers 10 points left of its pins.
  const FSSpec spec = SpecOf("texts.slb");
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(FSSpecPath(spec), {"AMP"}));
  ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  gOpenSymbolLibrary.currentOrdinal = 1;
  r_ = EditCurrentLibrarySymbol();
  ASSERT_NE(r_, nullptr);
  Rect shapes{32767, 32767, -32767, -32767}, all = shapes;
  auto grow = [](Rect* r, const Rect& b) {
    r->top = std::min(r->top, b.top), r->left = std::min(r->left, b.left);
    r->bottom = std::max(r->bottom, b.bottom), r->right = std::max(r->right, b.right);
  };
  for (const SheetElement* e = r_->symbol.firstElement; e; e = e->next)
    grow(&shapes, e->head.bounds), grow(&all, e->head.bounds);
  for (const SheetText* t = r_->symbol.firstText; t; t = t->next)
    if (!(TextFlagsWord(t) & kTextFlagHidden)) grow(&all, t->stored.bounds);
  const int16_t half = int16_t(r_->gridSize / 2 + 1);
  EXPECT_LE(std::abs(all.top - 36), half);
  EXPECT_LE(std::abs(all.left - 36), half);
  EXPECT_GT(shapes.top - all.top, 10) << "the shapes stay below their texts";
  EXPECT_GT(shapes.left - all.left, 5) << "and right of them";
}

TEST_F(SymbolEditorWindowTest, CloseQuestionKeepsOrDropsTheSymbol) {
  struct Case {
    int16_t answer;    // 1 Save, 3 Discard, 2 Cancel
    const char* name;  // Save: the name given the new symbol, none for a cancelled question
    bool closed;
    size_t saved;
  };
  OpenLibrary("close.slb");
  for (const Case& c :
       {Case{2, nullptr, false, 0}, Case{3, nullptr, true, 0}, Case{1, nullptr, false, 0}, Case{1, "OVAL", true, 1}}) {
    SCOPED_TRACE(c.answer);
    r_ = NewSymbolEditor("");
    AddSymbolShape(r_, kSymbolOvalTool, Point{10, 10}, Point{40, 50}, false);
    WindowRef window = r_->window;
    presenter_.ExpectDialog(1042).Hit(c.answer);
    if (c.answer == 1 && c.name)
      presenter_.ExpectDialog(kSymbolNameDialogId).Paste(3, c.name).Hit(1);
    else if (c.answer == 1)
      presenter_.ExpectDialog(kSymbolNameDialogId).Hit(2);
    UserCloseBox(window);
    EXPECT_EQ(IsValidWindow(window), !c.closed);
    EXPECT_EQ(gOpenSymbolLibrary.entries.size(), c.saved);
    if (c.saved) {
      EXPECT_EQ(PStrToString(gOpenSymbolLibrary.entries.back().stored.name), c.name);
    }
    if (!c.closed) DisposeSymbolEditor(r_);
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Ctrl+S of a symbol never saved asks its name before it is stored (and a
// cancelled question stores nothing); the next Ctrl+S stores it again under
// its entry, and Save Symbol As adds the one entry of the name it asks for.
TEST_F(SymbolEditorWindowTest, TheFirstSaveOfANewSymbolAsksItsName) {
  OpenLibrary("first.slb");
  const std::string path = FSSpecPath(SpecOf("first.slb"));
  r_ = NewSymbolEditor("");
  AddSymbolShape(r_, kSymbolRectTool, Point{20, 20}, Point{60, 60}, false);
  auto names = [&] { return sheet_fixture::LibraryEntryNames(path); };
  presenter_.ExpectDialog(kSymbolNameDialogId).ExpectText(4, "Save Symbol As:").ExpectText(3, r_->name).Hit(2);
  UserKeyDown(r_->window, 'S', kEventControl);
  EXPECT_TRUE(names().empty());
  EXPECT_TRUE(r_->flags & kSymbolNeverSaved);
  presenter_.ExpectDialog(kSymbolNameDialogId).Paste(3, "AMP").Hit(1);
  UserKeyDown(r_->window, 'S', kEventControl);
  EXPECT_EQ(names(), std::vector<std::string>{"AMP"});
  EXPECT_EQ(GetWTitle(r_->window), "AMP");
  UserKeyDown(r_->window, 'S', kEventControl);  // saved: no question, the same entry
  EXPECT_EQ(names(), std::vector<std::string>{"AMP"});
  presenter_.ExpectDialog(kSymbolNameDialogId)
      .ExpectText(4, "Save Symbol As:")
      .ExpectText(3, "AMP")
      .Paste(3, "AMP2")
      .Hit(1);
  MenuRef found = nullptr;
  const int16_t item = FindMenuItemByCommand(GetMenuHandle(200), 205, &found);
  ASSERT_GT(item, 0);
  ASSERT_TRUE(ChooseMenuItem(200, item, 0));
  EXPECT_EQ(names(), (std::vector<std::string>{"AMP", "AMP2"}));
  EXPECT_EQ(r_->libraryEntry, 2);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SymbolEditorWindowTest, NetSymbolsAreEditedAndStoredIntoTheTable) {
  FirstStartPreferences();
  r_ = OpenNetSymbolEditor(30);
  ASSERT_NE(r_, nullptr);
  EXPECT_EQ(GetWTitle(r_->window), "Net Symbol: GND");
  EXPECT_EQ(OpenNetSymbolEditor(30), r_) << "brought forward, not opened twice";
  EXPECT_EQ(SymbolToolAt(r_, Point{105, 10}), 0) << "no pin tool for a net symbol";
  // Its text tool is the icon editor, and the pointer comes back.
  presenter_.ExpectDialog(1028).Hit(2);
  ChooseTool(kSymbolTextTool);
  EXPECT_EQ(r_->tool, kSymbolPointerTool);
  EXPECT_EQ(presenter_.Dialogs().back().id, 1028);
  ASSERT_NE(Count(kElementNode), 0);
  Point pinEnd{};
  for (const SheetElement* e = r_->symbol.firstElement; e; e = e->next)
    if (e->head.kind == kElementNode) {
      pinEnd = e->head.points[0];
      break;
    }
  AddSymbolShape(r_, kSymbolOvalTool, Point{int16_t(pinEnd.v + 9), int16_t(pinEnd.h - 9)},
                 Point{int16_t(pinEnd.v + 27), int16_t(pinEnd.h + 9)}, false);
  const int32_t elements = Count(kElementNode) + Count(kElementLine) + Count(kElementOval) + Count(kElementRect) +
                           Count(kElementPoly) + Count(kElementArc);
  // A net symbol keeps no texts: a double click on empty space edits its
  // settings (dialog 1029), not the item texts a library symbol has.
  const bool showName = r_->showNetName;
  presenter_.ExpectDialog(1029).Toggle(3).Hit(1);
  const Point empty = Content(Point{int16_t(pinEnd.v + 45), int16_t(pinEnd.h + 45)});
  presenter_.QueueMousePath({Global(empty)});
  UserMouseDown(r_->window, empty, kPrimaryButton, 0, 2);
  EXPECT_NE(r_->showNetName, showName);
  EXPECT_EQ(r_->symbol.firstText, nullptr);
  presenter_.ExpectDialog(1008).ExpectText(4, "Symbol Net Name:").Paste(3, "gnd2").Hit(1);
  ASSERT_TRUE(SaveEditedNetSymbol(r_, true));
  EXPECT_EQ(GetWTitle(r_->window), "Net Symbol: GND2");
  EXPECT_FALSE(r_->flags & kSymbolModified);
  const NetSymbolEntry& stored = gNetSymbolTable[NetSymbolIndex(30)];
  EXPECT_STREQ(stored.name, "GND2");
  EXPECT_EQ(stored.flags & 0x0006, 0x0006) << "marked to be written";
  int32_t storedCount = 0;
  bool ovalBelowOrigin = false;
  const SheetElement* firstPin = nullptr;
  for (const SheetElement* e = stored.firstElement; e; e = e->next) {
    ++storedCount;
    if (e->head.kind == kElementNode && !firstPin) firstPin = e;
    ovalBelowOrigin |= e->head.kind == kElementOval && e->head.points[0].v == 9 && e->head.points[0].h == -9;
  }
  EXPECT_EQ(storedCount, elements);
  ASSERT_NE(firstPin, nullptr);
  EXPECT_TRUE(firstPin->head.points[0].v == 0 && firstPin->head.points[0].h == 0)
      << "the first pin's end is the origin";
  EXPECT_TRUE(ovalBelowOrigin);

  // The connection symbol with nothing but pins is refused.
  SymbolEditorRecord* connect = OpenNetSymbolEditor(7);
  ASSERT_NE(connect, nullptr);
  for (SheetElement* e = connect->symbol.firstElement; e; e = e->next)
    SetSymbolElementSelected(e, e->head.kind != kElementNode);
  DeleteSymbolSelection(connect);
  EXPECT_FALSE(SaveEditedNetSymbol(connect, false));
  EXPECT_EQ(presenter_.Messages().back().request.text, kSymbolNoGraphicsMessage);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SymbolEditorWindowTest, ConsistencyPassDropsEmptyAndDoubledPinsAndFreesOrphanTexts) {
  r_ = NewSymbolEditor("");
  AddSymbolShape(r_, kSymbolRectTool, Point{10, 10}, Point{40, 50}, false);
  SheetElement* a = NewSymbolPin(r_, Point{20, 0}, Point{20, 10});
  AddSymbolPin(r_, a);
  SheetElement* b = NewSymbolPin(r_, Point{20, 0}, Point{30, 0});
  AddSymbolPin(r_, b);  // its connection end on the first pin's
  // A label text of pin 2 and one of a pin that is gone (7).
  for (int16_t owner : {int16_t(2), int16_t(7)}) {
    SheetText* t = NewSheetText(&r_->symbol.firstText, &r_->symbol.lastText);
    SetSheetTextKind(t, owner);
    t->stored.bounds = Rect{0, 0, 10, 10};
    SetTextFlagsWord(t, kTextFlagHidden);
  }
  RefreshSymbolEditor(r_);
  EXPECT_EQ(Count(kElementNode), 1);
  EXPECT_EQ(r_->symbol.firstElement->next, a) << "the doubled pin went";
  for (SheetText* t = r_->symbol.firstText; t; t = t->next) {
    EXPECT_EQ(t->stored.textKind, kTextRefDes) << "texts of missing pins are free now";
    EXPECT_TRUE(TextFlagsWord(t) & kTextFlagFree) << "plain: the symbol's free-text form";
    EXPECT_FALSE(TextFlagsWord(t) & kTextFlagHidden);
  }
  EXPECT_EQ(r_->usedPinNumbers[0], 0x80) << "only pin 1 is in use";
}

TEST_F(SymbolEditorWindowTest, TheTextToolTypesFreeTextsInPlaceAndReopensThem) {
  r_ = NewSymbolEditor("");
  r_->gridSize = 9;
  auto type = [&](const std::string& keys) {
    for (char k : keys) UserKeyDown(r_->window, int16_t(uint8_t(k)), 0);
    UpdateWindows();
  };
  auto texts = [&] {
    std::vector<std::string> all;
    for (const SheetText* t = r_->symbol.firstText; t; t = t->next) {
      EXPECT_EQ(t->stored.textKind, kTextRefDes);
      EXPECT_TRUE(TextFlagsWord(t) & kTextFlagFree) << "a plain free text";
      all.push_back(SheetTextString(t, r_->symbol.namePool) + "@" + std::to_string(t->stored.bounds.top) + "," +
                    std::to_string(t->stored.bounds.left));
    }
    return all;
  };
  ChooseTool(kSymbolTextTool);
  Drag({{100, 101}});
  ASSERT_NE(r_->textEdit, nullptr) << "a click on empty space opens a typing box";
  type("AB\rC");
  EXPECT_EQ(TEGetText(r_->textEdit), "ABC") << "Return is ignored";
  EXPECT_TRUE(r_->flags & kSymbolModified);
  // Choosing another tool commits it at the snapped point.
  ChooseTool(kSymbolPointerTool);
  EXPECT_EQ(r_->textEdit, nullptr);
  EXPECT_EQ(texts(), (std::vector<std::string>{"ABC@99,99"}));
  // A click on it with the text tool opens it again; Escape commits the change.
  ChooseTool(kSymbolTextTool);
  const Rect b = r_->symbol.firstText->stored.bounds;
  Drag({{int16_t((b.top + b.bottom) / 2), int16_t(b.left + 2)}});
  ASSERT_NE(r_->textEdit, nullptr);
  EXPECT_EQ(TEGetText(r_->textEdit), "ABC");
  EXPECT_EQ(r_->symbol.firstText, nullptr) << "the text is being typed, not kept twice";
  type("D");
  UserKeyDown(r_->window, kVKEscape, 0);
  EXPECT_EQ(r_->tool, kSymbolPointerTool);
  EXPECT_EQ(texts(), (std::vector<std::string>{"ABCD@99,99"}));
  // An empty typing box leaves nothing.
  ChooseTool(kSymbolTextTool);
  Drag({{130, 60}});
  ASSERT_NE(r_->textEdit, nullptr);
  ChooseTool(kSymbolPointerTool);
  EXPECT_EQ(texts().size(), 1u);
}

// Short of memory anywhere in a reopening click, the free text either goes into
// the typing box or stays where it was, unchanged, with the shortage said.
TEST_F(SymbolEditorWindowTest, ReopeningATextShortOfMemoryKeepsIt) {
  r_ = NewSymbolEditor("");
  SymbolTextToolClick(r_, Point{100, 100}, false);
  ASSERT_NE(r_->textEdit, nullptr);
  TESetText("ABC", 3, r_->textEdit);
  EndSymbolTextEdit(r_);
  ASSERT_NE(r_->symbol.firstText, nullptr);
  const Rect b = r_->symbol.firstText->stored.bounds;
  const Point on{int16_t((b.top + b.bottom) / 2), int16_t(b.left + 2)};
  for (int32_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    r_->flags = uint16_t(r_->flags & ~kSymbolModified);
    const size_t shown = presenter_.Messages().size();
    RunFailingAt(after, [&] { SymbolTextToolClick(r_, on, false); });
    if (r_->textEdit) {
      EXPECT_EQ(TEGetText(r_->textEdit), "ABC");
      EXPECT_EQ(r_->symbol.firstText, nullptr);
      break;
    }
    ASSERT_NE(r_->symbol.firstText, nullptr) << "the text is still there";
    EXPECT_EQ(SheetTextString(r_->symbol.firstText, r_->symbol.namePool), "ABC");
    EXPECT_FALSE(r_->flags & kSymbolModified);
    ASSERT_EQ(presenter_.Messages().size(), shown + 1);
    EXPECT_EQ(presenter_.Messages().back().request.text, SchematicErrorText(kErrNoMemory));
  }
}

// Short of memory anywhere in committing a typing box, the typed text is kept
// whole or not at all, and then the shortage is said: never an empty text.
TEST_F(SymbolEditorWindowTest, CommittingTypingShortOfMemoryKeepsNoEmptyText) {
  r_ = NewSymbolEditor("");
  TypingCommit c;
  c.pool = r_->symbol.namePool;
  c.open = [&](const std::string& typed) {
    SymbolTextToolClick(r_, Point{100, 100}, false);
    ASSERT_NE(r_->textEdit, nullptr);
    TESetText(typed.data(), int32_t(typed.size()), r_->textEdit);
  };
  c.commit = [&] { EndSymbolTextEdit(r_); };
  c.added = [&] { return r_->symbol.firstText; };
  c.drop = [&](SheetText* t) { DeleteSheetText(t, &r_->symbol.firstText, &r_->symbol.lastText); };
  ExpectTypingKeptWholeOrRefused(presenter_, c);
  EXPECT_EQ(r_->textEdit, nullptr);
}

TEST_F(SymbolEditorWindowTest, DigitKeysGiveBubblesAndAPinTextMovedAloneIsTracked) {
  r_ = NewSymbolEditor("");
  SheetElement* pin = NewSymbolPin(r_, Point{60, 40}, Point{60, 70});
  AddSymbolPin(r_, pin);
  SetSymbolElementSelected(pin, true);
  UpdateSymbolSingleSelection(r_);
  UserKeyDown(r_->window, '3', 0);
  EXPECT_EQ(pin->head.pen, 4) << "digit 3: a bubble of size 4";
  UserKeyDown(r_->window, '0', 0);
  EXPECT_EQ(pin->head.pen, 1) << "digit 0: no bubble";
  // A pin text whose pin is gone, moved alone, becomes a free text; one of a
  // pin that is there stays the pin's.
  DeselectAllSymbolItems(r_);
  for (int16_t owner : {int16_t(1), int16_t(9)}) {
    SheetText* t = NewSheetText(&r_->symbol.firstText, &r_->symbol.lastText);
    SetSheetTextKind(t, owner);
    t->stored.bounds = Rect{80, 80, 90, 90};
    SetTextFlagsWord(t, kTextFlagSelected);
    UpdateSymbolSingleSelection(r_);
    UserKeyDown(r_->window, kRightArrowKey, 0);
    EXPECT_EQ(t->stored.bounds.left, 81);
    EXPECT_EQ(t->stored.textKind, owner == 1 ? int16_t(1) : int16_t(kTextRefDes));
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagSelected));
  }
}

TEST_F(SymbolEditorWindowTest, IconEditsGoWithTheNetSymbolsDontSaveAndStayWithItsSave) {
  FirstStartPreferences();
  struct Case {
    int16_t answer;  // 1 Save, 3 Don't Save
    bool kept;
  };
  for (const Case& c : {Case{3, false}, Case{1, true}}) {
    SCOPED_TRACE(c.answer);
    r_ = OpenNetSymbolEditor(31);
    ASSERT_NE(r_, nullptr);
    Handle image = GetNetSymbolImage(31);
    ASSERT_NE(image, 0u);
    auto bytes = [](Handle h) {
      return std::string(reinterpret_cast<const char*>(HandleData(h)), size_t(GetHandleSize(h)));
    };
    const std::string before = bytes(image);
    presenter_.ExpectDialog(kIconEditorDialogId).Hit(kIconClear).Hit(1);
    ChooseTool(kSymbolTextTool);
    const std::string cleared = bytes(GetNetSymbolImage(31));
    ASSERT_NE(cleared, before) << "the icon was cleared";
    WindowRef window = r_->window;
    presenter_.ExpectDialog(1042).Hit(c.answer);
    UserCloseBox(window);
    ASSERT_FALSE(IsValidWindow(window));
    r_ = nullptr;
    image = GetNetSymbolImage(31);
    EXPECT_EQ(bytes(image), c.kept ? cleared : before);
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SymbolEditorWindowTest, InLibraryViewFileMakesOpensClosesAndDeletesLibrarySymbols) {
  OpenLibrary("view.slb");
  r_ = NewSymbolEditor("FIRST");
  AddSymbolShape(r_, kSymbolRectTool, Point{20, 20}, Point{60, 60}, false);
  presenter_.ExpectDialog(kSymbolNameDialogId).Hit(1);
  ASSERT_TRUE(SaveSymbolEditor(r_, nullptr));
  DisposeSymbolEditor(r_);
  SheetRecord* sheet = NewUntitledSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(ItemOf(201).text, "New Schematic") << "the library view is off";
  gLibraryView = true;
  EXPECT_EQ(ItemOf(201).text, "New Library Symbol");
  EXPECT_EQ(ItemOf(202).text, "Open Library Symbol");
  EXPECT_EQ(ItemOf(203).text, "Close Library");
  EXPECT_EQ(ItemOf(205).text, "Delete Library Selection");
  // New: an empty symbol editor in front.
  EXPECT_EQ(DoMenuCommandId(nullptr, 201), 1);
  r_ = gCurrentSymbol;
  ASSERT_NE(r_, nullptr);
  EXPECT_EQ(std::string(r_->name).rfind("New Symbol ", 0), 0u);
  EXPECT_EQ(r_->libraryEntry, 0);
  WindowRef sheetWindow = static_cast<WindowRef>(sheet->window);
  // Close Library waits while a library symbol is being edited.
  SelectWindow(sheetWindow);
  EXPECT_EQ(DoMenuCommandId(nullptr, 203), 1);
  EXPECT_EQ(MessageTexts().back(), "You must close all Library Editing windows before you can close the library.");
  EXPECT_TRUE(gOpenSymbolLibrary.open);
  DisposeSymbolEditor(r_);
  // Open: the current library symbol.
  SelectWindow(sheetWindow);
  gOpenSymbolLibrary.currentOrdinal = 1;
  EXPECT_EQ(DoMenuCommandId(nullptr, 202), 1);
  r_ = gCurrentSymbol;
  ASSERT_NE(r_, nullptr);
  EXPECT_EQ(std::string(r_->name), "FIRST");
  DisposeSymbolEditor(r_);
  r_ = nullptr;
  // Save As deletes the current symbol after asking.
  SelectWindow(sheetWindow);
  presenter_.ExpectDialog(kConfirmationDialogId).Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 205), 1);
  EXPECT_TRUE(gOpenSymbolLibrary.entries.empty());
  EXPECT_EQ(DoMenuCommandId(nullptr, 203), 1);
  EXPECT_FALSE(gOpenSymbolLibrary.open);
  EXPECT_TRUE(IsValidWindow(sheetWindow)) << "the sheet stays open";
  gLibraryView = false;
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SymbolEditorWindowTest, ThePointerShowsTheCrossOverAHandle) {
  r_ = NewSymbolEditor("");
  SheetElement* rect = AddSymbolShape(r_, kSymbolRectTool, Point{60, 60}, Point{100, 120}, false);
  SetSymbolElementSelected(rect, true);
  UpdateSymbolSingleSelection(r_);
  struct Case {
    Point at;
    int16_t cursor;
  };
  for (const Case& c : {Case{{62, 61}, kCrossCursor}, Case{{80, 90}, kArrowCursor}, Case{{100, 117}, kCrossCursor}}) {
    UserMouseMoved(Global(Content(c.at)));
    RunNullEvent();
    EXPECT_EQ(GetCursorID(), c.cursor) << c.at.h << "," << c.at.v;
  }
}

TEST_F(SymbolEditorWindowTest, ThePolygonsRubberBandFollowsTheMouse) {
  RunNullEvent();  // the start's untitled sheet opens first
  r_ = NewSymbolEditor("");
  r_->showGrid = false;
  ChooseTool(kSymbolPolygonTool);
  Drag({{45, 45}});
  ASSERT_NE(r_->building, nullptr);
  auto ink = [&](Point doc) {
    const QImage* image = GetWindowPaneImage(r_->window, kMainPane);
    return qGray(image->pixel(doc.h, doc.v)) < 128;
  };
  UserMouseMoved(Global(Content(Point{45, 117})));
  RunNullEvent();
  EXPECT_TRUE(ink(Point{45, 81})) << "the band runs from the last point to the mouse";
  UserMouseMoved(Global(Content(Point{117, 45})));
  RunNullEvent();
  EXPECT_FALSE(ink(Point{45, 81})) << "the old band is taken away";
  EXPECT_TRUE(ink(Point{81, 45}));
  // Another point, then a click on it again ends the polygon as a line.
  Drag({{117, 45}});
  Drag({{117, 45}});
  EXPECT_EQ(r_->building, nullptr);
  EXPECT_EQ(Count(kElementLine), 1);
  EXPECT_EQ(r_->tool, kSymbolPointerTool);
}

TEST_F(SymbolEditorWindowTest, TheMagnifierZoomsToADraggedRectangleAndUndoAndItsDoubleClickGoBack) {
  r_ = NewSymbolEditor("");
  ClickPalette(2);
  EXPECT_TRUE(r_->magnifier);
  EXPECT_EQ(GetCursorID(), 1002);
  // A rectangle of a few pixels zooms nothing and leaves the magnifier armed.
  Drag({{40, 40}, {42, 43}});
  EXPECT_EQ(WindowScale(), 100);
  EXPECT_TRUE(r_->magnifier);
  EXPECT_EQ(r_->undo.kind, kSymbolUndoNone);
  // A drag from (40, 40) to (80, 90) fills the window with that rectangle.
  Rect main{};
  GetWindowPaneRect(r_->window, kMainPane, &main);
  const int16_t expected =
      int16_t(std::min((main.right - main.left) * 100.0 / 50, (main.bottom - main.top) * 100.0 / 40) + 0.5);
  Drag({{40, 40}, {60, 70}, {80, 90}});
  EXPECT_EQ(WindowScale(), expected);
  EXPECT_EQ(r_->scale, expected);
  EXPECT_FALSE(r_->magnifier) << "a zoom ends the magnifier";
  EXPECT_EQ(GetCursorID(), kArrowCursor);
  EXPECT_EQ(r_->undo.kind, kSymbolUndoView);
  EXPECT_EQ(r_->undoCopy.kind, kSymbolUndoView);
  EXPECT_EQ(SymbolUndoMenuText(r_), "Undo Zoom");
  Rect visible{};
  GetWindowVisibleRect(r_->window, &visible);
  EXPECT_TRUE(visible.left <= 40 && visible.right >= 90 && visible.top <= 40 && visible.bottom >= 80)
      << visible.left << "," << visible.top << " " << visible.right << "," << visible.bottom;
  // A click on the armed entry ends it without zooming.
  ClickPalette(2);
  ClickPalette(2);
  EXPECT_FALSE(r_->magnifier);
  EXPECT_EQ(WindowScale(), expected);
  // Undo goes back to 100 %, then redoes the zoom.
  Rect changed{};
  ASSERT_TRUE(UndoSymbolChange(r_, &changed));
  EXPECT_EQ(WindowScale(), 100);
  EXPECT_EQ(r_->scale, 100);
  EXPECT_EQ(SymbolUndoMenuText(r_), "Redo Zoom");
  ASSERT_TRUE(UndoSymbolChange(r_, &changed));
  EXPECT_EQ(WindowScale(), expected);
  // The double click on the entry goes to the view the last zoom left: 100 %.
  ClickPalette(2, 2);
  EXPECT_EQ(WindowScale(), 100);
  EXPECT_FALSE(r_->magnifier);
  EXPECT_EQ(r_->undoCopy.kind, kSymbolUndoView);
  EXPECT_EQ(r_->undoCopy.viewScale, expected);
  // Another edit drops the zoom's undo but not the view kept for the entry.
  MarkSymbolModified(r_, true);
  EXPECT_EQ(r_->undo.kind, kSymbolUndoNone);
  ClickPalette(2, 2);
  EXPECT_NEAR(WindowScale(), expected, 2) << "the rectangle kept fits the window at about its scale";
}

// Layout's scales with a symbol editor in front: each command shows its
// scale, checks its item and becomes the Zoom that Edit > Undo takes back
// (to the scale and scroll position left) and Undo again, as Redo, makes
// again. The zoom replaces what was to undo before.
TEST_F(SymbolEditorWindowTest, LayoutScalesZoomTheEditorAndEditUndoAndRedoTheView) {
  r_ = NewSymbolEditor("");
  SheetElement* rect = AddSymbolShape(r_, kSymbolRectTool, Point{60, 60}, Point{100, 120}, false);
  SetSymbolElementSelected(rect, true);
  UpdateSymbolSingleSelection(r_);
  MoveSymbolSelection(r_, 9, 9);
  const Rect moved = rect->head.bounds;
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo Move");
  for (uint16_t id : {601, 602, 603, 604, 605, 606, 608}) EXPECT_TRUE(ItemOf(id).enabled) << id;
  EXPECT_FALSE(ItemOf(610).enabled);
  EXPECT_FALSE(ItemOf(kCustomScaleCommand).enabled) << "no custom scale yet";
  EXPECT_EQ(ItemOf(kCustomScaleCommand).text, "Custom Scale");
  EXPECT_TRUE(ItemOf(601).checked);
  ScrollWindowTo(r_->window, 300, 200);
  Rect main{};
  GetWindowPaneRect(r_->window, kMainPane, &main);
  struct LayoutScaleCase {
    uint16_t command;
    const char* typed;  // the answer to "Scale view to", none
    int16_t scale;      // 0: the largest that shows the whole drawing area
    uint16_t checked;   // the Layout item checked then, 0 none to look at
    const char* customText;
  };
  const LayoutScaleCase cases[] = {
      {603, nullptr, 200, 603, "Custom Scale"},
      {604, nullptr, 75, 604, "Custom Scale"},
      {605, nullptr, 50, 605, "Custom Scale"},
      {606, nullptr, 25, 606, "Custom Scale"},
      {601, nullptr, 100, 601, "Custom Scale"},
      {kSetCustomScaleCommand, "150", 150, kCustomScaleCommand, "150% Custom"},
      {602, nullptr, 0, 0, "150% Custom"},
      {kCustomScaleCommand, nullptr, 150, kCustomScaleCommand, "150% Custom"},
      {kSetCustomScaleCommand, "2000", 950, kCustomScaleCommand, "950% Custom"},
  };
  for (const LayoutScaleCase& c : cases) {
    SCOPED_TRACE(c.command);
    const int16_t beforeScale = WindowScale();
    Rect before{};
    GetWindowVisibleRect(r_->window, &before);
    if (c.typed)
      presenter_.ExpectDialog(kAskNumberDialogId)
          .ExpectText(4, "Scale view to")
          .ExpectText(5, "%")
          .Paste(3, c.typed)
          .Hit(1);
    EXPECT_EQ(DoMenuCommandId(nullptr, c.command), 1);
    const int16_t scale = WindowScale();
    if (c.scale > 0) {
      EXPECT_EQ(scale, c.scale);
    } else {
      Rect visible{};
      GetWindowVisibleRect(r_->window, &visible);
      EXPECT_TRUE(visible.left <= kDrawingArea.left && visible.top <= kDrawingArea.top &&
                  visible.right >= kDrawingArea.right && visible.bottom >= kDrawingArea.bottom)
          << "the whole drawing area shows at " << scale << "%";
      EXPECT_TRUE((scale + 1) * (kDrawingArea.right - kDrawingArea.left) > (main.right - main.left) * 100 ||
                  (scale + 1) * (kDrawingArea.bottom - kDrawingArea.top) > (main.bottom - main.top) * 100)
          << "one percent more would not show it";
    }
    EXPECT_EQ(r_->scale, scale);
    if (c.checked) {
      EXPECT_TRUE(ItemOf(c.checked).checked);
    }
    EXPECT_EQ(ItemOf(kCustomScaleCommand).text, c.customText);
    EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo Zoom");
    EXPECT_TRUE(ItemOf(kUndoCommand).enabled);
    // Undo: the view left, its scale and scroll position.
    EXPECT_EQ(DoMenuCommandId(nullptr, kUndoCommand), 1);
    Rect back{};
    GetWindowVisibleRect(r_->window, &back);
    EXPECT_EQ(WindowScale(), beforeScale);
    EXPECT_EQ(r_->scale, beforeScale);
    EXPECT_EQ(back.left, before.left);
    EXPECT_EQ(back.top, before.top);
    EXPECT_EQ(ItemOf(kUndoCommand).text, "Redo Zoom");
    // Redo: the new scale again.
    EXPECT_EQ(DoMenuCommandId(nullptr, kUndoCommand), 1);
    EXPECT_EQ(WindowScale(), scale);
    EXPECT_EQ(r_->scale, scale);
    EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo Zoom");
  }
  EXPECT_EQ(r_->customScale, 950);
  EXPECT_TRUE(EqualRect(&rect->head.bounds, &moved)) << "the move's undo gave way to the zoom";
  // A cancelled number question changes nothing.
  presenter_.ExpectDialog(kAskNumberDialogId).ExpectText(3, "950").Paste(3, "40").Hit(2);
  EXPECT_EQ(DoMenuCommandId(nullptr, kSetCustomScaleCommand), 1);
  EXPECT_EQ(WindowScale(), 950);
  EXPECT_EQ(r_->customScale, 950);
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo Zoom");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// The default grid of new windows set for a test, and put back after it (a
// grid chosen from the menu becomes the default too).
struct SymbolEditorDefaultGrid {
  explicit SymbolEditorDefaultGrid(int16_t grid) { gDefaultGrid = grid; }
  ~SymbolEditorDefaultGrid() { gDefaultGrid = kept; }
  SymbolEditorDefaultGrid(const SymbolEditorDefaultGrid&) = delete;
  SymbolEditorDefaultGrid& operator=(const SymbolEditorDefaultGrid&) = delete;
  int16_t kept = gDefaultGrid;
};

// The Grid menu with a symbol editor in front: each command sets the
// editor's grid, grid shown or grid lock, the menu checks the item and names
// the custom grid, Grid Lock redraws palette entry 1, and a rectangle drawn
// after each command snaps to the grid then in force.
TEST_F(SymbolEditorWindowTest, GridCommandsSetTheEditorsGridAndItsShapesSnapToIt) {
  // The grid chosen also becomes the default of new windows: the next test starts from 9.
  SymbolEditorDefaultGrid keepDefaultGrid(9);
  r_ = NewSymbolEditor("");
  UpdateWindows();
  ASSERT_EQ(r_->gridSize, 9);
  ASSERT_TRUE(r_->gridLock && r_->showGrid);
  for (uint16_t id = 701; id <= 711; ++id) {
    if (id != kCustomGridCommand) {
      EXPECT_TRUE(ItemOf(id).enabled) << id;
    }
  }
  EXPECT_FALSE(ItemOf(kCustomGridCommand).enabled) << "no custom grid yet";
  EXPECT_TRUE(ItemOf(703).checked);
  EXPECT_TRUE(ItemOf(kGridLockCommand).checked);
  EXPECT_EQ(ItemOf(kShowGridCommand).text, "Hide Grid");
  // Palette entry 1 is inverted inside its frame while the grid is locked.
  auto lockShown = [&] {
    const QImage* palette = GetWindowPaneImage(r_->palettePane, kMainPane);
    return palette && qGray(palette->pixel(3, 3)) < 128;
  };
  EXPECT_TRUE(lockShown());
  struct GridMenuCase {
    uint16_t command;
    const char* typed;  // the answer to "Grid size:", none
    bool confirmed;     // OK, else Cancel
    int16_t grid;       // the editor's grid after the command
    int16_t customGrid;
    bool lock, shown;
    uint16_t checked;  // the grid size item checked, 0 none
    const char* customText;
    Rect snapped;  // the corners {v, h} of a rectangle dragged from {73, 50} to {118, 97}
  };
  const GridMenuCase cases[] = {
      {706, nullptr, true, 24, 0, true, true, 706, "Custom Grid", {72, 48, 120, 96}},
      {708, nullptr, true, 54, 0, true, true, 708, "Custom Grid", {54, 54, 108, 108}},
      {704, nullptr, true, 12, 0, true, true, 704, "Custom Grid", {72, 48, 120, 96}},
      {kSetCustomGridCommand, "7", false, 12, 0, true, true, 704, "Custom Grid", {72, 48, 120, 96}},
      {kSetCustomGridCommand, "1", true, 12, 0, true, true, 704, "Custom Grid", {72, 48, 120, 96}},
      {kSetCustomGridCommand, "2", true, 2, 2, true, true, kCustomGridCommand, "2 pixel custom", {74, 50, 118, 98}},
      {705, nullptr, true, 18, 2, true, true, 705, "2 pixel custom", {72, 54, 126, 90}},
      {kCustomGridCommand, nullptr, true, 2, 2, true, true, kCustomGridCommand, "2 pixel custom", {74, 50, 118, 98}},
      {kSetCustomGridCommand, "1000", true, 1000, 1000, true, true, kCustomGridCommand, "1000 pixel custom", {}},
      {kSetCustomGridCommand, "2000", true, 1000, 1000, true, true, kCustomGridCommand, "1000 pixel custom", {}},
      {707, nullptr, true, 36, 1000, true, true, 707, "1000 pixel custom", {72, 36, 108, 108}},
      {kGridLockCommand, nullptr, true, 36, 1000, false, true, 707, "1000 pixel custom", {73, 50, 118, 97}},
      {kShowGridCommand, nullptr, true, 36, 1000, false, false, 707, "1000 pixel custom", {73, 50, 118, 97}},
      {kGridLockCommand, nullptr, true, 36, 1000, true, false, 707, "1000 pixel custom", {72, 36, 108, 108}},
      {kShowGridCommand, nullptr, true, 36, 1000, true, true, 707, "1000 pixel custom", {72, 36, 108, 108}},
  };
  for (const GridMenuCase& c : cases) {
    SCOPED_TRACE(c.command);
    if (c.typed)
      presenter_.ExpectDialog(kAskNumberDialogId)
          .ExpectText(4, "Grid size:")
          .ExpectText(5, "pixels")
          .Paste(3, c.typed)
          .Hit(c.confirmed ? 1 : 2);
    EXPECT_EQ(DoMenuCommandId(nullptr, c.command), 1);
    UpdateWindows();
    EXPECT_TRUE(presenter_.Messages().empty()) << "nothing is reported as not available";
    EXPECT_EQ(r_->gridSize, c.grid);
    EXPECT_EQ(r_->customGrid, c.customGrid);
    EXPECT_EQ(r_->gridLock, c.lock);
    EXPECT_EQ(r_->showGrid, c.shown);
    EXPECT_EQ(ItemOf(kGridLockCommand).checked, c.lock);
    EXPECT_EQ(lockShown(), c.lock) << "palette entry 1 shows the grid lock";
    EXPECT_EQ(ItemOf(kShowGridCommand).text, c.shown ? "Hide Grid" : "Show Grid");
    for (uint16_t id = 703; id <= 710; ++id) EXPECT_EQ(ItemOf(id).checked, id == c.checked) << id;
    EXPECT_EQ(ItemOf(kCustomGridCommand).text, c.customText);
    EXPECT_EQ(ItemOf(kCustomGridCommand).enabled, c.customGrid >= 2);
    if (c.grid >= 1000) continue;  // every point of the window snaps to the origin
    ChooseTool(kSymbolRectTool);
    Drag({{73, 50}, {90, 80}, {118, 97}});
    ASSERT_EQ(Count(kElementRect), 1);
    const SheetElement* rect = r_->symbol.firstElement;
    EXPECT_EQ(rect->head.points[0].v, c.snapped.top);
    EXPECT_EQ(rect->head.points[0].h, c.snapped.left);
    EXPECT_EQ(rect->head.points[1].v, c.snapped.bottom);
    EXPECT_EQ(rect->head.points[1].h, c.snapped.right);
    SetSymbolEditorTool(r_, kSymbolPointerTool);
    SetSymbolElementSelected(r_->symbol.firstElement, true);
    UpdateSymbolSingleSelection(r_);
    DeleteSymbolSelection(r_);
    ASSERT_EQ(Count(kElementRect), 0);
  }
  EXPECT_EQ(gDefaultGrid, 36) << "the grid chosen is the default of new windows";
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Show Rulers on a symbol editor: the window's edge bars appear, ticked at
// the editor's grid, the item says Hide Rulers, and again takes them away.
TEST_F(SymbolEditorWindowTest, ShowRulersGivesTheEditorRulersAndTakesThemAway) {
  SymbolEditorDefaultGrid keepDefaultGrid(9);
  r_ = NewSymbolEditor("");
  UpdateWindows();
  Rect bar{};
  GetWindowPaneRect(r_->window, kHorizontalBarPane, &bar);
  EXPECT_EQ(bar.bottom - bar.top, 0);
  EXPECT_TRUE(ItemOf(kRulersCommand).enabled);
  EXPECT_EQ(ItemOf(kRulersCommand).text, "Show Rulers");
  EXPECT_EQ(DoMenuCommandId(nullptr, kRulersCommand), 1);
  UpdateWindows();
  EXPECT_TRUE(r_->showRulers);
  EXPECT_EQ(ItemOf(kRulersCommand).text, "Hide Rulers");
  GetWindowPaneRect(r_->window, kHorizontalBarPane, &bar);
  EXPECT_EQ(bar.bottom - bar.top, 14);
  Rect side{};
  GetWindowPaneRect(r_->window, kVerticalBarPane, &side);
  EXPECT_EQ(side.right - side.left, 14);
  // The horizontal ruler's base line and its inch tick at 72 points.
  const QImage* ruler = GetWindowPaneImage(r_->window, kHorizontalBarPane);
  ASSERT_NE(ruler, nullptr);
  Rect visible{};
  GetWindowVisibleRect(r_->window, &visible);
  EXPECT_LT(qGray(ruler->pixel(72 - visible.left, 2)), 128) << "the inch tick";
  EXPECT_GT(qGray(ruler->pixel(72 - visible.left + 4, 2)), 128) << "nothing between the ticks' heads";
  // The short ticks follow the grid, also one chosen with the grid hidden.
  auto tickAt = [&](int16_t h) {
    const QImage* image = GetWindowPaneImage(r_->window, kHorizontalBarPane);
    return image && qGray(image->pixel(h - visible.left, 11)) < 128;
  };
  EXPECT_TRUE(tickAt(18));
  EXPECT_FALSE(tickAt(24));
  EXPECT_EQ(DoMenuCommandId(nullptr, kShowGridCommand), 1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 706), 1);
  UpdateWindows();
  EXPECT_FALSE(r_->showGrid);
  EXPECT_FALSE(tickAt(18));
  EXPECT_TRUE(tickAt(24));
  EXPECT_TRUE(tickAt(48));
  EXPECT_EQ(DoMenuCommandId(nullptr, kRulersCommand), 1);
  UpdateWindows();
  EXPECT_FALSE(r_->showRulers);
  GetWindowPaneRect(r_->window, kHorizontalBarPane, &bar);
  EXPECT_EQ(bar.bottom - bar.top, 0);
  EXPECT_EQ(ItemOf(kRulersCommand).text, "Show Rulers");
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(SymbolEditorWindowTest, ElementsAreHitWhereTheyAreDrawnWithinTwoPixels) {
  r_ = NewSymbolEditor("");
  r_->gridLock = false;
  // All inside the window's first view.
  SheetElement* outline = AddSymbolShape(r_, kSymbolRectTool, Point{20, 20}, Point{60, 80}, false);
  r_->fillNew = true;
  SheetElement* filled = AddSymbolShape(r_, kSymbolRectTool, Point{20, 100}, Point{60, 150}, false);
  r_->fillNew = false;
  SheetElement* line = AddSymbolShape(r_, kSymbolLineTool, Point{80, 20}, Point{140, 80}, false);
  ASSERT_TRUE(outline && filled && line);
  struct Case {
    Point at;  // {v, h}
    const SheetElement* hit;
  };
  const Case cases[] = {
      {{40, 20}, outline}, {{40, 22}, outline}, {{40, 18}, outline},
      {{40, 24}, nullptr}, {{40, 50}, nullptr},                        // inside an outline: nothing drawn there
      {{40, 125}, filled},                                             // inside a filled shape
      {{110, 50}, line},   {{111, 50}, line},   {{110, 60}, nullptr},  // off the slant, inside its bounds
  };
  for (const Case& c : cases) {
    DeselectAllSymbolItems(r_);
    Drag({c.at});
    EXPECT_EQ(r_->singleElement, c.hit) << c.at.v << "," << c.at.h;
  }
}

TEST_F(SymbolEditorWindowTest, AnotherWindowInFrontCommitsTheTypingAndDeselects) {
  r_ = NewSymbolEditor("");
  SheetElement* rect = AddSymbolShape(r_, kSymbolRectTool, Point{60, 60}, Point{100, 120}, false);
  ChooseTool(kSymbolTextTool);
  Drag({{130, 60}});
  ASSERT_NE(r_->textEdit, nullptr);
  for (int16_t key : {int16_t('R'), int16_t('1')}) UserKeyDown(r_->window, key, 0);
  SetSymbolElementSelected(rect, true);
  SymbolEditorRecord* first = r_;
  SymbolEditorRecord* second = NewSymbolEditor("");  // comes in front
  ASSERT_NE(second, nullptr);
  RunNullEvent();
  EXPECT_EQ(first->textEdit, nullptr) << "the typing is committed";
  ASSERT_NE(first->symbol.firstText, nullptr);
  EXPECT_EQ(SheetTextString(first->symbol.firstText, first->symbol.namePool), "R1");
  EXPECT_FALSE(IsSymbolElementSelected(rect));
  EXPECT_EQ(gCurrentSymbol, second);
}

// The Text menu in the symbol editor: the text being typed takes the
// attribute (its box grows with it) and commits in it; else the selected
// texts do, at their anchors; else the style of new texts, whose custom size
// the editor keeps. The menu checks what would take it.
TEST_F(SymbolEditorWindowTest, TheTextMenuRestylesTheTypingTheSelectedTextsOrNewTexts) {
  r_ = NewSymbolEditor("");
  UpdateWindows();
  const int16_t newTexts = r_->symbol.defaultStyle->size;
  ASSERT_NE(newTexts, 24);
  // Typing.
  SymbolTextToolClick(r_, Point{100, 100}, false);
  ASSERT_NE(r_->textEdit, nullptr);
  for (int16_t key : {int16_t('A'), int16_t('B')}) UserKeyDown(r_->window, key, 0);
  Rect box{}, view{};
  TEGetRects(r_->textEdit, &box, &view);
  const int16_t boxWidth = int16_t(box.right - box.left);
  EXPECT_EQ(DoMenuCommandId(nullptr, 518), 1);  // 24 point
  ASSERT_NE(r_->textEdit, nullptr);
  TEGetRects(r_->textEdit, &box, &view);
  EXPECT_GT(box.right - box.left, boxWidth);
  EXPECT_TRUE(ItemOf(518).checked);
  EndSymbolTextEdit(r_);
  SheetText* typed = r_->symbol.firstText;
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->style->size, 24);
  EXPECT_EQ(r_->symbol.defaultStyle->size, newTexts);
  // A second text; the first alone selected takes bold and 36 points.
  SymbolTextToolClick(r_, Point{200, 100}, false);
  UserKeyDown(r_->window, 'C', 0);
  EndSymbolTextEdit(r_);
  SheetText* second = typed->next;
  ASSERT_NE(second, nullptr);
  SetTextFlagsWord(typed, uint16_t(TextFlagsWord(typed) | kTextFlagSelected));
  UpdateSymbolSingleSelection(r_);
  r_->flags &= uint16_t(~kSymbolModified);
  const Point anchor = DefaultTextAnchor(typed);
  DoMenuCommandId(nullptr, 551);
  DoMenuCommandId(nullptr, 519);
  EXPECT_EQ(typed->style->face & 1, 1);
  EXPECT_EQ(typed->style->size, 36);
  EXPECT_EQ(second->style->face & 1, 0);
  EXPECT_TRUE(ItemOf(519).checked);
  EXPECT_TRUE(ItemOf(551).checked);
  const Point now = DefaultTextAnchor(typed);
  EXPECT_EQ(now.v, anchor.v);
  EXPECT_EQ(now.h, anchor.h);
  EXPECT_NE(r_->flags & kSymbolModified, 0);
  // Nothing selected: the style of new texts, and a custom size is the editor's.
  DeselectAllSymbolItems(r_);
  gSchematicEditorHooks.askSchematicNumber = [](const char*, const char*, int32_t, int32_t* value) {
    *value = 13;
    return true;
  };
  DoMenuCommandId(nullptr, kSetCustomSizeCommand);
  EXPECT_EQ(r_->symbol.defaultStyle->size, 13);
  EXPECT_EQ(r_->customTextSize, 13);
  EXPECT_EQ(typed->style->size, 36);
  EXPECT_EQ(ItemOf(kCustomSizeCommand).text, "13 point custom");
  EXPECT_TRUE(ItemOf(kCustomSizeCommand).checked);
}

TEST_F(SymbolEditorWindowTest, Screenshot) {
  r_ = NewSymbolEditor("OPAMP");
  r_->gridSize = 6;
  AddSymbolShape(r_, kSymbolTriangleTool, Point{96, 130}, Point{96, 70}, false);
  for (int16_t v : {int16_t(78), int16_t(114)}) AddSymbolPin(r_, NewSymbolPin(r_, Point{v, 30}, Point{v, 70}));
  AddSymbolPin(r_, NewSymbolPin(r_, Point{96, 160}, Point{96, 130}));
  AddSymbolShape(r_, kSymbolArcTool, Point{150, 120}, Point{180, 150}, false);
  SheetElement* rect = AddSymbolShape(r_, kSymbolRoundRectTool, Point{165, 30}, Point{195, 100}, false);
  SetSymbolElementSelected(rect, true);
  UpdateSymbolSingleSelection(r_);
  InvalWindowRect(r_->window, &kDrawingArea);
  UpdateWindows();
  const QImage* main = GetWindowPaneImage(r_->window, kMainPane);
  ASSERT_NE(main, nullptr);
  if (const char* dir = std::getenv("QUORL_SCREENSHOT_DIR"); dir && *dir) {
    main->save(QString::fromUtf8(dir) + "/symbol-editor.png");
    if (const QImage* tools = GetWindowPaneImage(r_->toolPane, kMainPane))
      tools->save(QString::fromUtf8(dir) + "/symbol-tools.png");
    if (const QImage* palette = GetWindowPaneImage(r_->palettePane, kMainPane))
      palette->save(QString::fromUtf8(dir) + "/symbol-palette.png");
  }
  // Something of the symbol and of the handles is drawn, not only the background.
  int32_t dark = 0;
  for (int y = 0; y < main->height(); ++y)
    for (int x = 0; x < main->width(); ++x) dark += qGray(main->pixel(x, y)) < 128;
  EXPECT_GT(dark, 200);
}

}  // namespace
