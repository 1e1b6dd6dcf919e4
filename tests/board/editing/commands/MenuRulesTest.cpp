// The adjust rules of the Edit, Text, Layout, Art and Scale menus, one table
// per menu: the state of the front window, its design and selection in; the
// item's text, enabled state and check mark out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/editing/commands/MenuRules.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/designs/Zoom.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/ScriptedTextEntry.h"

namespace {

using namespace editing_test;

// Stands for an item text the routine never wrote. Check hands over a buffer whose length byte is
// 0 and turns a length still 0 afterwards into this string, so a routine that wrote an empty text
// would look the same.
constexpr const char* kUnchanged = "(unchanged)";

// One case of a table. The tables fill it by position, so the order of the fields is part of every
// row; a field added anywhere but at the end shifts the values after it.
struct Row {
  // Used only in the failure messages, together with the item number, so it need not be unique.
  const char* state;  // what the row sets up
  // D, E or 0 for no window. It goes to SetTextMenuState and to the routine, and also decides the
  // routine's last argument.
  int16_t kind;       // the front window
  // Runs after Check has reset the selection, the tool and the keys, so it only has to write what
  // differs from that. It may be nullptr.
  std::function<void(DesignRecord*)> setUp;
  uint16_t command;
  std::string text;  // kUnchanged when the item keeps its text
  // The item goes in enabled, so false shows that the routine turned it off, while true also
  // passes when the routine left it alone.
  bool enabled;
  // The item goes in checked as well, so every false here requires the routine to clear the mark.
  bool checked;
};

using Routine = void (*)(int16_t, MenuAdjustRecord*, bool);

// Runs tables of rows against one menu routine at a time. A test builds its rows from small
// lambdas and passes them to Check, which resets the design, applies the row, calls the routine on
// a fresh item record and compares the three results. The design lives for a whole test and is
// shared by its rows; the footprint editor is imitated by a hook that hands out a stored state.
class MenuRules : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    design_ = NewDesignWindow();
    // A failed ASSERT leaves only SetUp, but GoogleTest then skips the test body, so Check never
    // runs with a null design.
    ASSERT_NE(design_, nullptr);
    // Supplies the objects and texts that SelectObject and SelectOneText take from the heads of
    // the design's lists.
    design_fixture::PopulateDesign(design_);
  }
  // Keys, hook and defaults are global and would otherwise leak into the next test of the same
  // process. The base class goes last, mirroring SetUp.
  void TearDown() override {
    UserKeyState(kVKControl, false);
    UserKeyState(kVKShift, false);
    gBoardShellHooks.footprintEditorMenuState = nullptr;
    gLeftReadingDefault = gVectorTextDefault = gPrinterSetUpDone = gMetricUnits = 0;
    EditingTest::TearDown();
  }
  // Each row from a fresh selection state, keys released.
  void Check(Routine routine, const std::vector<Row>& rows) {
    // Only the fields written below are reset. Other design fields, the globals and the editor
    // hook keep what an earlier row gave them, so a row that needs a particular value there must
    // set it itself or stand before the row that changes it.
    for (const Row& row : rows) {
      DesignEditState* edit = EditState(design_);
      edit->selectedCount = 0;
      edit->selectedTextCount = 0;
      edit->currentObject = 0;
      edit->currentElement = 0;
      edit->currentText = nullptr;
      edit->currentTieIndex = 0;
      // undoKind is left as it was; with nothing pending, the Edit table expects the plain "Undo"
      // whatever the kind.
      edit->undo.undoPending = 0;
      NetState(design_)->currentNet = NetState(design_)->currentLink = 0;
      ToolMode(design_) = kToolSelect;
      UserKeyState(kVKControl, false);
      UserKeyState(kVKShift, false);
      // Set for rows without a window too. There, "no window" is told to the routine only by kind
      // 0 and a false last argument.
      gCurrentDesign = design_;
      // A Row built with nullptr holds an empty std::function, and calling that would throw.
      if (row.setUp) row.setUp(design_);
      // Comes after setUp, so that anything it takes from the design or the editor hook is already
      // the row's state.
      SetTextMenuState(row.kind, true);
      // A Pascal string: the length is in byte 0 and the characters start at byte 1. Zero length
      // means nothing written yet.
      Str255 text{0};
      MenuAdjustRecord r{};
      r.itemText = text;
      r.command = row.command;
      // Enabled and checked both start at 1, the opposite of what a row with false expects, so a
      // routine that forgets to clear one of them fails that row.
      r.enabled = 1;
      r.checked = 1;
      // The last argument is true for a design or footprint editor window and false for kind 0.
      routine(row.kind, &r, row.kind == kDesignWindowKind || row.kind == kFootprintWindowKind);
      // The length is passed explicitly because a Pascal string need not end in a zero byte. For
      // "Cut", text[0] is 3 and the three characters from text + 1 are taken.
      const std::string shown = text[0] ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : kUnchanged;
      // EXPECT rather than ASSERT, so a failing row doesn't hide the rows after it; the streamed
      // state and item number tell which row it was.
      EXPECT_EQ(shown, row.text) << row.state << ", item " << row.command;
      EXPECT_EQ(r.enabled != 0, row.enabled) << row.state << ", item " << row.command;
      EXPECT_EQ(r.checked != 0, row.checked) << row.state << ", item " << row.command;
    }
  }
  // Selects object n (1-based in list order) with its element e.
  static void SelectObject(DesignRecord* g, int n, int16_t element) {
    Handle h = g->objectListHead;
    // n = 1 stays on the head and n = 2 follows one link. If the list is shorter than n, the walk
    // ends on a null handle, which CurrentElement must not be given.
    for (int i = 1; i < n && h; ++i) h = HandleAs<DesignObject>(h)->next;
    EditState(g)->currentObject = h;
    EditState(g)->currentElement = element;
    EditState(g)->selectedCount = 1;
  }
  // Both numbers must be nonzero to count as a picked trace, since Check uses 0 in both for none.
  // It has the signature of setUp, so the tables name it directly.
  static void PickTrace(DesignRecord* g) {
    NetState(g)->currentNet = 1;
    NetState(g)->currentLink = 1;
  }
  // Call it after SelectObject, as it goes through currentObject. It gives the element at the
  // start of the object's elements without looking at currentElement, which agrees with the rows
  // because they select element 1.
  static DesignElement* CurrentElement(DesignRecord* g) {
    return HandleAs<DesignElement>(HandleAs<DesignObject>(EditState(g)->currentObject)->elements);
  }
  // Takes the first text of the design. The flag is written for false as well as true, because the
  // same text keeps the mirroring an earlier row gave it.
  static void SelectOneText(DesignRecord* g, bool mirrored) {
    TextRecord* t = g->textListHead;
    SetTextFlag(t, kTextDrawLeft, mirrored);
    EditState(g)->currentText = t;
    EditState(g)->selectedTextCount = 1;
  }
  // One state for the whole process, kept in a static so that the hook, which captures nothing,
  // can reach it.
  static FootprintEditorMenuState& Editor() {
    static FootprintEditorMenuState state;
    return state;
  }
  // Stores a copy of the state and installs a hook that copies it out and reports an open editor.
  // A later call replaces the state. Nothing in Check removes the hook, so the editor stays open
  // for the following rows until TearDown.
  static void OpenEditor(FootprintEditorMenuState state) {
    Editor() = state;
    gBoardShellHooks.footprintEditorMenuState = [](FootprintEditorMenuState* s) {
      *s = Editor();
      return true;
    };
  }
  // An editor whose one selected text is bold.
  static FootprintEditorMenuState BoldEditorText() {
    // Static because the returned state carries only a pointer to the style, which has to outlive
    // this function.
    static TextStyle bold{};
    bold.face = 1;
    FootprintEditorMenuState state{};
    state.menuTextStyle = &bold;
    state.selectedTextCount = 1;
    state.hasCurrentText = 1;
    return state;
  }
  DesignRecord* design_ = nullptr;
};

// Short names for the window column of the tables; 0 in that column means no window.
constexpr int16_t D = kDesignWindowKind;
constexpr int16_t E = kFootprintWindowKind;

// Checks how the item texts follow what is selected: item 2302 reads "Cut" with nothing selected,
// "Cut Trace Path" with a trace and "Cut Selected Circuit" with two devices. The texts are
// compared exactly, including the trailing space of "Copy ".
TEST_F(MenuRules, Edit) {
  // Sets only the count; currentObject stays null from Check, so the rows for two devices rest on
  // the count alone.
  auto twoSelected = [](DesignRecord* g) { EditState(g)->selectedCount = 2; };
  auto pad = [](DesignRecord* g) {
    SelectObject(g, 1, 1);
    // The kind is written into the design and stays there after the row. The pad and line rows use
    // the same element, so each writes its kind again.
    CurrentElement(g)->kind = kRoundPadKind;
  };
  auto line = [](DesignRecord* g) {
    SelectObject(g, 1, 1);
    CurrentElement(g)->kind = kLineKind;
  };
  auto typing = [](bool characters) {
    return [characters](DesignRecord* g) {
      ToolMode(g) = kToolText;
      // Static because textEntry keeps a plain pointer that must stay valid after this lambda
      // returns. The two entries differ only in whether there are characters, which is what turns
      // Cut on or off while typing.
      static ScriptedTextEntry typed("A"), empty("");
      EditState(g)->textEntry = characters ? &typed : &empty;
    };
  };
  // Makes a setUp for one kind of undo: 1 expects "Undo Move", 4 "Undo Rotate" and 5 "Undo Side
  // Exchange".
  auto undo = [](int16_t kind) {
    return [kind](DesignRecord* g) {
      EditState(g)->undo.undoPending = 1;
      EditState(g)->undo.undoKind = kind;
    };
  };
  Check(AdjustEditMenu, {
                            {"nothing selected", D, nullptr, 2301, "Undo", false, false},
                            {"a move to undo", D, undo(1), 2301, "Undo Move", true, false},
                            {"a rotation to undo", D, undo(4), 2301, "Undo Rotate", true, false},
                            {"a side exchange to undo", D, undo(5), 2301, "Undo Side Exchange", true, false},
                            {"nothing selected", D, nullptr, 2302, "Cut", true, false},
                            {"nothing selected", D, nullptr, 2351, "Copy ", true, false},
                            {"nothing selected, Ctrl", D, [](DesignRecord*) { UserKeyState(kVKControl, true); }, 2351,
                             "Copy w/Traces", true, false},
                            {"nothing selected", D, nullptr, 2305, kUnchanged, false, false},
                            {"nothing selected", D, nullptr, 2309, kUnchanged, false, false},
                            {"nothing selected", D, nullptr, 2341, kUnchanged, false, false},
                            {"nothing selected", D, nullptr, 2314, kUnchanged, false, false},
                            {"nothing selected", D, nullptr, 2316, kUnchanged, false, false},
                            {"nothing selected", D, nullptr, 2317, kUnchanged, false, false},
                            {"placing a footprint", D, [](DesignRecord* g) { ToolMode(g) = kToolPlace; }, 2317,
                             kUnchanged, true, false},
                            {"nothing selected", D, nullptr, 2352, kUnchanged, true, false},
                            {"a trace", D, PickTrace, 2302, "Cut Trace Path", true, false},
                            {"a trace", D, PickTrace, 2351, "Copy Trace Path", true, false},
                            {"a trace", D, PickTrace, 2305, kUnchanged, true, false},
                            {"a trace", D, PickTrace, 2341, "Track", true, false},
                            {"a trace", D, PickTrace, 2309, kUnchanged, true, false},
                            {"a trace", D, PickTrace, 2352, kUnchanged, false, false},
                            {"two devices", D, twoSelected, 2302, "Cut Selected Circuit", true, false},
                            {"two devices", D, twoSelected, 2351, "Copy Selected Circuit", true, false},
                            {"two devices", D, twoSelected, 2314, kUnchanged, true, false},
                            {"two devices", D, twoSelected, 2332, "Device to PNT...", false, false},
                            {"two devices", D, twoSelected, 2331, "Device to Current Grid", true, false},
                            {"two devices", D, twoSelected, 2318, kUnchanged, true, false},
                            {"two devices, draw tool", D,
                             [&](DesignRecord* g) {
                               twoSelected(g);
                               // Check puts the tool back to select before each row, so the draw
                               // tool is set here. The same two devices leave item 2318 on with
                               // the select tool and off with this one.
                               ToolMode(g) = kToolDraw;
                             },
                             2318, kUnchanged, false, false},
                            {"a pad", D, pad, 2341, "Graphic", true, false},
                            {"a pad", D, pad, 2342, kUnchanged, true, false},
                            {"a pad", D, pad, 2343, kUnchanged, true, false},
                            {"a pad", D, pad, 2332, "Device to PNT...", true, false},
                            {"a line", D, line, 2343, kUnchanged, false, false},
                            {"a text", D, [](DesignRecord* g) { SelectOneText(g, false); }, 2341, "Text", true, false},
                            {"typing, no characters", D, typing(false), 2302, "Cut", false, false},
                            {"typing, no characters", D, typing(false), 2305, kUnchanged, false, false},
                            {"typing", D, typing(true), 2302, "Cut", true, false},
                            {"typing", D, typing(true), 2351, "Copy ", true, false},
                            {"Shift", D, [](DesignRecord*) { UserKeyState(kVKShift, true); }, 2307,
                             "Select All Visible Text", true, false},
                            {"Shift and Ctrl", D,
                             [](DesignRecord*) {
                               // Both keys are needed: Shift alone gives "Select All Visible
                               // Text", no key gives "Select All Visible", and only the pair gives
                               // "Select All".
                               UserKeyState(kVKShift, true);
                               UserKeyState(kVKControl, true);
                             },
                             2307, "Select All", true, false},
                            {"no keys", D, nullptr, 2307, "Select All Visible", true, false},
                            {"no window", 0, nullptr, 2301, "Undo", false, false},
                            {"no window", 0, nullptr, 2302, kUnchanged, false, false},
                            // With nothing to act on, these are off.
                            {"no window", 0, nullptr, 2312, kUnchanged, false, false},
                            {"no window", 0, nullptr, 2313, kUnchanged, false, false},
                            {"no window", 0, nullptr, 2322, kUnchanged, false, false},
                            {"no window", 0, nullptr, 2323, kUnchanged, false, false},
                            {"a design", D, nullptr, 2312, kUnchanged, true, false},
                            {"a design", D, nullptr, 2313, kUnchanged, true, false},
                            {"a design", D, nullptr, 2322, kUnchanged, true, false},
                            {"a design", D, nullptr, 2323, kUnchanged, true, false},
                        });
  // Check doesn't reset textEntry, so the design would still point at the last typing row's entry
  // when it is torn down.
  EditState(design_)->textEntry = nullptr;
}

// The same Edit routine with the state coming from the editor hook instead of the design. Unlike
// two devices in a design, two elements leave item 2332 enabled.
TEST_F(MenuRules, EditInTheFootprintEditor) {
  FootprintEditorMenuState two{};
  two.hasElements = 1;
  two.selectedElements = 2;
  two.currentElement = 1;
  // The rows treat this kind as a line: item 2341 reads "Graphic" and 2343 is off, as for a line
  // in a design.
  two.currentElementKind = 7;
  // Once is enough for the whole table, as Check leaves the hook and its state alone.
  OpenEditor(two);
  Check(AdjustEditMenu, {
                            {"two elements", E, nullptr, 2302, "Cut Selected Elements", true, false},
                            {"two elements", E, nullptr, 2351, "Copy Selected Elements", true, false},
                            {"two elements", E, nullptr, 2331, "Element to Current Grid", true, false},
                            {"two elements", E, nullptr, 2332, "Element to PNT...", true, false},
                            {"a line element", E, nullptr, 2341, "Graphic", true, false},
                            {"a line element", E, nullptr, 2343, kUnchanged, false, false},
                            {"the editor", E, nullptr, 2314, kUnchanged, false, false},
                            {"the editor", E, nullptr, 2352, kUnchanged, true, false},
                        });
}

TEST_F(MenuRules, Text) {
  // Captured by value, because the returned lambda runs inside Check after this one has returned.
  // The style is the design's default, which the marks follow when no text is selected: face 0
  // checks item 2401, 1 checks 2402 and 3 checks 2403.
  auto face = [](int16_t f) { return [f](DesignRecord* g) { g->defaultStyle->face = f; }; };
  auto size = [](int16_t s) { return [s](DesignRecord* g) { g->defaultStyle->size = s; }; };
  // v is the custom size and s the size in use. Item 2413 shows v in thousandths, 75 as "0.075
  // Custom", and is checked only when both agree: 75 with 75 is, 120 with 90 is not.
  auto custom = [](int32_t v, int16_t s) {
    return [v, s](DesignRecord* g) {
      g->windowSettings.customTextSize = v;
      g->defaultStyle->size = s;
    };
  };
  Check(AdjustTextMenu,
        {
            {"plain", D, face(0), 2401, kUnchanged, true, true},
            {"plain", D, face(0), 2402, kUnchanged, true, false},
            {"bold", D, face(1), 2402, kUnchanged, true, true},
            {"bold", D, face(1), 2401, kUnchanged, true, false},
            {"bold italic", D, face(3), 2403, kUnchanged, true, true},
            {"size 120", D, size(120), 2418, kUnchanged, true, true},
            {"size 120", D, size(120), 2416, kUnchanged, true, false},
            {"custom 75 used", D, custom(75, 75), 2413, "0.075 Custom", true, true},
            {"custom 120 not used", D, custom(120, 90), 2413, "0.120 Custom", true, false},
            {"Ctrl", D, [](DesignRecord*) { UserKeyState(kVKControl, true); }, 2413, "Set Custom Size", true, false},
            {"new texts read left", D, [](DesignRecord*) { gLeftReadingDefault = 1; }, 2405, kUnchanged, true, true},
            {"new texts read left", D, [](DesignRecord*) { gLeftReadingDefault = 1; }, 2404, kUnchanged, true, false},
            {"a mirrored text", D, [](DesignRecord* g) { SelectOneText(g, true); }, 2405, kUnchanged, true, true},
            {"a right-reading text, new texts left", D,
             [](DesignRecord* g) {
               // The default and the selected text disagree on purpose. Item 2404 being checked
               // shows that the text's own direction wins over the default for new texts.
               gLeftReadingDefault = 1;
               SelectOneText(g, false);
             },
             2404, kUnchanged, true, true},
            {"the design draws vectors", D, [](DesignRecord* g) { g->vectorFont = 1; }, 2410, kUnchanged, true, true},
            {"vector for new texts only", D,
             [](DesignRecord* g) {
               // Cleared explicitly because the row before left it at 1. With the default set and
               // the design's field clear, no check mark shows that the item follows the design.
               g->vectorFont = 0;
               gVectorTextDefault = 1;
             },
             2410, kUnchanged, true, false},
            {"two texts selected", D, [](DesignRecord* g) { EditState(g)->selectedTextCount = 2; }, 2401, kUnchanged,
             true, false},
            {"no window", 0, nullptr, 2402, kUnchanged, false, false},
            {"no window", 0, nullptr, 2412, kUnchanged, false, false},
            {"the editor's bold text", E, [](DesignRecord*) { OpenEditor(BoldEditorText()); }, 2402, kUnchanged, true,
             true},
            {"the editor's bold text", E, [](DesignRecord*) { OpenEditor(BoldEditorText()); }, 2401, kUnchanged, true,
             false},
        });
  // The last row to write the field left it 0 while gVectorTextDefault stayed 1, so a routine that
  // copied the default into the design would leave 1 here.
  EXPECT_EQ(design_->vectorFont, 0) << "showing the menu leaves the design's setting alone";
}

// A design set to draw texts as vectors keeps the setting through the menu
// pass, whatever new texts use: its ASCII export says YES.
TEST_F(MenuRules, ShowingTheTextMenuKeepsTheDesignsVectorSetting) {
  // The reverse of the case at the end of the Text test: the design says 1 and the default 0, so
  // copying the default would clear the field and change the export.
  design_->vectorFont = 1;
  gVectorTextDefault = 0;
  Check(AdjustTextMenu, {{"the design draws vectors", D, nullptr, 2410, kUnchanged, true, true}});
  testing_platform::ScratchFolder scratch;
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpec(scratch.Path(), "vector.ASC", &spec), noErr);
  // Runs after the menu pass, so the file shows the setting as the menu left it.
  ASSERT_EQ(ExportBoardAscii(design_, &spec, kAsciiRobust), noErr);
  EXPECT_NE(testing_platform::ReadWholeFile(scratch.File("vector.ASC")).find("*SETVECTORFONT YES"), std::string::npos);
}

// Row order matters here. The printer flag and the editor hook persist once set, so "no printer
// set up" stands before the page break row and "no editor" before the rows that open one.
TEST_F(MenuRules, Layout) {
  // Sets the grids in use and fixes the custom ones at 12 and 0. A place grid of 12 therefore
  // checks item 2529, shown as ".012", while 50 checks 2524 instead. With the custom trace grid at
  // 0 and a trace grid of 100, item 2539 reads ".100" and is checked.
  auto grids = [](int32_t place, int32_t trace) {
    return [place, trace](DesignRecord* g) {
      g->placeGridStep = place;
      g->trackGridStep = trace;
      g->windowSettings.customPlaceGrid = 12;
      g->windowSettings.customTraceGrid = 0;
    };
  };
  FootprintEditorMenuState editor{};
  editor.hasElements = 1;
  editor.currentElement = 2;
  // Datum and grid get opposite values, so one item must read "Hide" and the other "Show"; mixing
  // up the two fields would fail both rows. The place grid of 25 is what checks item 2523.
  editor.datumShown = 1;
  editor.gridShown = 0;
  editor.placeGrid = 25;
  Check(AdjustLayoutMenu,
        {
            {"snap on", D, [](DesignRecord* g) { g->snapToGridFlag = 1; }, 2501, kUnchanged, true, true},
            {"snap off", D, [](DesignRecord* g) { g->snapToGridFlag = 0; }, 2501, kUnchanged, true, false},
            {"grid shown", D, [](DesignRecord* g) { g->gridShown = 1; }, 2502, "Hide Grid", true, false},
            {"grid hidden", D, [](DesignRecord* g) { g->gridShown = 0; }, 2502, "Show Grid", true, false},
            {"metric", D, [](DesignRecord*) { gMetricUnits = 1; }, 2506, kUnchanged, true, true},
            {"place grid 50", D, grids(50, 10), 2524, kUnchanged, true, true},
            {"place grid 50", D, grids(50, 10), 2525, kUnchanged, true, false},
            {"trace grid 10", D, grids(50, 10), 2531, kUnchanged, true, true},
            {"custom place grid in use", D, grids(12, 10), 2529, ".012  Custom Place Grid", true, true},
            {"custom place grid unused", D, grids(50, 10), 2529, ".012  Custom Place Grid", true, false},
            {"no custom trace grid", D, grids(50, 100), 2539, ".100  Custom Trace Grid", true, true},
            {"Ctrl", D,
             [&](DesignRecord* g) {
               // grids returns a setUp, which is called at once with this design. The grids are
               // those of the unused custom row, so only Ctrl accounts for the change to "Set
               // Custom Place Grid".
               grids(50, 10)(g);
               UserKeyState(kVKControl, true);
             },
             2529, "Set Custom Place Grid", true, false},
            {"trace follows", D, [](DesignRecord* g) { g->usePlaceGrid = 1; }, 2541, kUnchanged, true, true},
            {"no printer set up", D, nullptr, 2514, kUnchanged, false, false},
            {"page breaks shown", D,
             [](DesignRecord* g) {
               // The two settings act separately: the printer flag enables item 2514, and
               // pageBreaksShown gives it the check mark.
               gPrinterSetUpDone = 1;
               ViewState(g)->pageBreaksShown = 1;
             },
             2514, kUnchanged, true, true},
            {"no background image", D, nullptr, 2516, kUnchanged, false, false},
            {"track length", D, [](DesignRecord*) { gShowTrackLength = 1; }, 2553, kUnchanged, true, true},
            {"datum shown", D, [](DesignRecord* g) { g->datumsShown = 1; }, 2561, "Hide Board Datum", true, false},
            {"datum hidden", D, [](DesignRecord* g) { g->datumsShown = 0; }, 2561, "Show Board Datum", true, false},
            {"a design", D, nullptr, 2563, "Set Board Datum", true, false},
            {"nothing selected", D, nullptr, 2564, kUnchanged, false, false},
            {"an element", D, [](DesignRecord* g) { SelectObject(g, 1, 1); }, 2564, kUnchanged, true, false},
            {"no editor", D, nullptr, 2566, kUnchanged, false, false},
            {"a design", D, nullptr, 2568, kUnchanged, false, false},
            {"no window", 0, nullptr, 2501, kUnchanged, false, false},
            {"no window", 0, nullptr, 2561, "Show Device Datum", false, false},
            {"no window", 0, nullptr, 2563, "Set Device Datum", true, false},
            {"no window, Ctrl", 0, [](DesignRecord*) { UserKeyState(kVKControl, true); }, 2563,
             "Set New Library Datum Default", true, false},
            {"the editor", E, [&](DesignRecord*) { OpenEditor(editor); }, 2502, "Show Grid", true, false},
            {"the editor", E, [&](DesignRecord*) { OpenEditor(editor); }, 2561, "Hide Device Datum", true, false},
            {"the editor", E, [&](DesignRecord*) { OpenEditor(editor); }, 2564, kUnchanged, true, false},
            {"the editor", E, [&](DesignRecord*) { OpenEditor(editor); }, 2566, kUnchanged, true, false},
            {"the editor", E, [&](DesignRecord*) { OpenEditor(editor); }, 2523, kUnchanged, true, true},
        });
}

TEST_F(MenuRules, ArtAndScale) {
  // An editor on the current channel's library at scale 100. The first field matters to the Art
  // rows, the scale to the Scale rows, where it checks item 2702 and turns 2711 off just as it
  // does for a design.
  FootprintEditorMenuState bound{};
  bound.fromCurrentChannelLibrary = 1;
  bound.scale = 100;
  // Scales count in tenths of the normal size: 10 is normal, and a custom 15 is shown as "150".
  // Custom values are held between 2 and 100 for display, so 0 reads "20" and 500 reads "1000";
  // the latter is checked at a current scale of 100.
  auto scale = [](int16_t s, int32_t custom) {
    return [s, custom](DesignRecord* g) {
      DrawFields(g)->currentScale = s;
      g->windowSettings.customScale = custom;
    };
  };
  // Item 2607 is expected on for the bound editor only if there is a working library channel. That
  // call is made while the table is built, before the first row runs.
  Check(AdjustArtMenu,
        {
            {"a design", D, nullptr, 2601, kUnchanged, true, false},
            {"a design", D, nullptr, 2607, kUnchanged, true, false},
            {"no window", 0, nullptr, 2605, kUnchanged, false, false},
            {"an editor on another library", E, [](DesignRecord*) { OpenEditor({}); }, 2607, kUnchanged, false, false},
            {"an editor on the channel's library", E, [&](DesignRecord*) { OpenEditor(bound); }, 2607, kUnchanged,
             WorkingLibraryChannel() != nullptr, false},
            {"an editor", E, [&](DesignRecord*) { OpenEditor(bound); }, 2602, kUnchanged, false, false},
        });
  // ViewFitsAtScale(2) is likewise evaluated while the table is built, so it sees the design as it
  // was before any row changed its scale.
  Check(AdjustScaleMenu,
        {
            {"normal", D, scale(10, 15), 2705, kUnchanged, true, true},
            {"normal", D, scale(10, 15), 2702, kUnchanged, true, false},
            {"normal", D, scale(10, 15), 2711, kUnchanged, true, false},
            {"largest", D, scale(100, 15), 2702, kUnchanged, true, true},
            {"largest", D, scale(100, 15), 2711, kUnchanged, false, false},
            {"smallest", D, scale(2, 15), 2712, kUnchanged, false, false},
            {"custom in use", D, scale(15, 15), 2701, "150  Custom Scale", true, true},
            // Shown as 20 %, enabled only where a 20 % view stays within 32000 units.
            {"custom 0", D, scale(10, 0), 2701, "20  Custom Scale", ViewFitsAtScale(2), false},
            {"custom above the largest", D, scale(100, 500), 2701, "1000  Custom Scale", true, true},
            {"Ctrl", D,
             [&](DesignRecord* g) {
               // Ctrl replaces the text and leaves the item unchecked, since the scale in use is
               // 10 and the custom one 15.
               scale(10, 15)(g);
               UserKeyState(kVKControl, true);
             },
             2701, "Set Custom Scale", true, false},
            {"a design", D, nullptr, 2713, kUnchanged, true, false},
            {"no window", 0, nullptr, 2705, kUnchanged, true, false},
            {"no window", 0, nullptr, 2711, kUnchanged, true, false},
            {"an editor at the largest scale", E, [&](DesignRecord*) { OpenEditor(bound); }, 2711, kUnchanged, false,
             false},
            {"an editor", E, [&](DesignRecord*) { OpenEditor(bound); }, 2713, kUnchanged, false, false},
            {"an editor", E, [&](DesignRecord*) { OpenEditor(bound); }, 2702, kUnchanged, true, true},
        });
}

}  // namespace
