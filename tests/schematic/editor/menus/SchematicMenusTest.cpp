// The menus of the schematic editor: every command of every menu reaches a
// handler (one whose code is still to come says it is not available, never
// nothing), handlers put in front take their commands first, and the menus
// show their items enabled, checked and titled for the front window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/testing/Testing.h"
#include "platform/ui/ViewSupport.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/SettingsDialogs.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/find/Find.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/menus/MenuTables.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/textwindows/TextWindows.h"
#include "schematic/editor/tools/SheetPalette.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "suite/library/LibraryFolders.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/editing/EditingFixture.h"
#include "tests/support/MenuAudit.h"
#include "tests/support/QtKeyboard.h"

namespace {

class SchematicMenusTest : public EditorTest {
 protected:
  bool TitleEnabled(int16_t menu) {
    AdjustMenuBar(false);
    return IsMenuEnabled(GetMenuHandle(menu));
  }
  void TearDown() override {
    if (gTextWindow) DisposeTextWindow(gTextWindow);
    EditorTest::TearDown();
  }
};

// A loose text at the point, selected (with the sheet's counts and hilite).
SheetText* AddSelectedText(SheetRecord* sheet, Point at, const char* string) {
  SheetText* t = AddSheetText(sheet, at, string);
  SetSheetTextKind(t, kTextLoose);
  SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagSelected));
  ++sheet->selectedTextCount;
  if (IsRemovableSheetText(t)) ++sheet->selectedRemovableTextCount;
  sheet->singleSelectedText = sheet->selectedTextCount == 1 ? t : nullptr;
  RebuildSheetHilite(sheet);
  return t;
}

// Every menu of the bar with its submenus, and the Libs menu of the tool strip.
const std::initializer_list<int16_t> kMenus = {200, 220, 230, 240, 300, 400, 500, 510, 600, 700, 800, 1200, 1300};

// What the editor does itself; every other command says it is not available
// (Print > Library too, with no library open, as here).
const std::set<uint16_t> kBuiltIn = {
    201, 202, 204, 205, 210, 221, 222, 223, 224, 231, 232, 233, 241,  242,  301,  302,           303,         304, 305,
    306, 307, 311, 312, 313, 315, 401, 402, 403, 404, 405, 406, 407,  408,  409,  410,           511,         512, 513,
    514, 515, 516, 517, 518, 519, 520, 521, 522, 523, 550, 551, 552,  553,  554,  601,           602,         603, 604,
    605, 606, 607, 608, 609, 610, 611, 701, 702, 703, 704, 705, 706,  707,  708,  709,           710,         711, 801,
    802, 803, 804, 805, 806, 807, 808, 809, 811, 812, 813, 814, 1301, 1302, 1802, kAboutCommand, kFontCommand};
// The dialog each command asks with, and the item that ends it unchanged.
const std::map<uint16_t, std::pair<int32_t, int16_t>> kDialogOf = {{307, {kPreferencesDialogId, 2}},
                                                                   {315, {kDocumentSettingsDialogId, 2}},
                                                                   {523, {kAskNumberDialogId, 2}},
                                                                   {608, {kAskNumberDialogId, 2}},
                                                                   {711, {kAskNumberDialogId, 2}},
                                                                   {814, {1025, 2}},
                                                                   {kAboutCommand, {kSchematicAboutDialogId, 3}},
                                                                   {222, {1036, 2}},
                                                                   {242, {1036, 2}},
                                                                   {223, {1037, 2}},
                                                                   {811, {1007, 2}},
                                                                   {233, {1046, 2}},
                                                                   {808, {kFindDialogId, 2}},
                                                                   {809, {kFindDialogId, 2}},
                                                                   {553, {1012, 12}},
                                                                   {611, {kMediaSizeDialogId, 2}}};
// Left to the kit: closing the front window and quitting.
const std::set<uint16_t> kToTheKit = {203, 208};

TEST_F(SchematicMenusTest, EveryCommandOfTheMenusReachesAHandlerThatActsOrSaysSo) {
  std::vector<uint16_t> commands = menu_audit::Commands(kMenus);
  commands.push_back(kFontCommand);
  for (uint16_t id : commands) {
    SCOPED_TRACE(id);
    if (kToTheKit.count(id)) continue;
    if (id == kOpenSheetCommand || id == kSaveSheetCommand || id == kSaveSheetAsCommand || id == kNewLibraryCommand ||
        id == kOpenLibraryCommand || id == 801 || id == kExportDxfCommand || id == 401 || id == 402 || id == 210 ||
        id == 221)
      files_.CancelFileDialog();
    if (id == 231 || id == 232) files_.CancelPageSetup();
    if (id == 241) files_.CancelPrint();
    if (auto dialog = kDialogOf.find(id); dialog != kDialogOf.end())
      presenter_.ExpectDialog(dialog->second.first).Hit(dialog->second.second);
    if (!FrontWindow()) NewUntitledSheet();
    const menu_audit::Outcome outcome = menu_audit::Choose(presenter_, nullptr, id, "is not available in this version");
    EXPECT_TRUE(outcome.handled);
    EXPECT_EQ(outcome.matching.empty(), kBuiltIn.count(id) == 1);
    // Text > Editor... opened the text window: the sheet comes to the front again.
    if (id == kTextEditorCommand) {
      EXPECT_NE(gTextWindow, nullptr);
      if (gTextWindow) DisposeTextWindow(gTextWindow);
    }
  }
  EXPECT_EQ(MessageTexts().front(), "\"Library...\" is not available in this version of the schematic editor.");
  for (const testing_platform::ShownDialog& d : presenter_.Dialogs()) EXPECT_FALSE(d.unexpected) << d.id;
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

TEST_F(SchematicMenusTest, CloseAndExitAreLeftToTheKit) {
  SheetRecord* sheet = NewUntitledSheet();
  WindowRef window = static_cast<WindowRef>(sheet->window);
  for (uint16_t id : kToTheKit) {
    MenuCommandRecord record{kMenuCommandKind, id, 0, 0, 0, 0, 0};
    EXPECT_EQ(DoSchematicMenuCommand(window, &record), 0) << id;
  }
  // The kit's road closes the front window.
  EXPECT_EQ(DoMenuCommandId(nullptr, kCloseSheetCommand), 1);
  EXPECT_FALSE(IsValidWindow(window));
}

uint8_t gTaken = 0;
uint8_t TakeImportEco(SchematicCommandContext* c) {
  if (c->id != 210) return 0;
  ++gTaken;
  return 1;
}

TEST_F(SchematicMenusTest, AHandlerPutInFrontTakesItsCommandsAndLeavesTheOthers) {
  SchematicMenuGroupHandlers(200).PutInFront("import eco", TakeImportEco);
  gTaken = 0;
  EXPECT_EQ(DoMenuCommandId(nullptr, 210), 1);
  EXPECT_EQ(gTaken, 1);
  EXPECT_TRUE(presenter_.Messages().empty());
  // Export > ECO... reaches the editor's own handler (with no design in front it asks nothing).
  EXPECT_EQ(DoMenuCommandId(nullptr, 221), 1);
  EXPECT_EQ(gTaken, 1);
  EXPECT_TRUE(presenter_.Messages().empty());
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

TEST_F(SchematicMenusTest, WithNoWindowCloseIsDisabledTextIsEnabledAndWindowShowsNone) {
  EXPECT_FALSE(ItemOf(kCloseSheetCommand).enabled);
  EXPECT_EQ(ItemOf(kCloseSheetCommand).text, "Close");
  EXPECT_TRUE(TitleEnabled(500));
  EXPECT_FALSE(TitleEnabled(600));
  const MenuItemState none = ItemOf(901);
  EXPECT_EQ(none.text, "None");
  EXPECT_FALSE(none.enabled);
  EXPECT_EQ(ItemOf(kNewSheetCommand).text, "New Schematic");
  EXPECT_TRUE(ItemOf(kNewSheetCommand).enabled);
}

TEST_F(SchematicMenusTest, ASheetInFrontNamesTheFileCommandsAndItsScaleAndGrid) {
  SheetRecord* sheet = NewUntitledSheet();
  EXPECT_EQ(ItemOf(kCloseSheetCommand).text, "Close Schematic");
  EXPECT_EQ(ItemOf(kSaveSheetCommand).text, "Save Schematic");
  EXPECT_EQ(ItemOf(kSaveSheetAsCommand).text, "Save Schematic As...");
  EXPECT_EQ(ItemOf(315).text, "Sheet Settings...");
  EXPECT_TRUE(ItemOf(601).checked);
  EXPECT_EQ(ItemOf(607).text, "Custom Scale");
  EXPECT_FALSE(ItemOf(607).enabled);
  EXPECT_TRUE(ItemOf(703).checked);
  // 150 % is no preset: the custom item shows it, checked.
  sheet->stored.customScale = 150;
  DoMenuCommandId(nullptr, 607);
  EXPECT_EQ(sheet->viewScale, 150);
  EXPECT_EQ(ItemOf(607).text, "150% Custom");
  EXPECT_TRUE(ItemOf(607).checked);
  EXPECT_FALSE(ItemOf(601).checked);
  DoMenuCommandId(nullptr, 601);
  EXPECT_TRUE(ItemOf(601).checked);
  EXPECT_EQ(ItemOf(607).text, "150% Custom");
  EXPECT_FALSE(ItemOf(607).checked);
  // Grid, rulers and page-break items follow the sheet's flags.
  DoMenuCommandId(nullptr, 707);
  EXPECT_TRUE(ItemOf(707).checked);
  EXPECT_EQ(sheet->stored.gridStep, 36);
  EXPECT_EQ(ItemOf(609).text, "Show Rulers");
  DoMenuCommandId(nullptr, 609);
  EXPECT_EQ(ItemOf(609).text, "Hide Rulers");
  EXPECT_EQ(ItemOf(701).text, "Show Grid");
  DoMenuCommandId(nullptr, 701);
  EXPECT_EQ(ItemOf(701).text, "Hide Grid");
  // Grid Lock: the tool strip's entry is lit while the grid is locked, and
  // shows the new state as soon as the window is drawn again.
  auto stripShowsLock = [sheet] {
    UpdateWindows();
    for (WindowRef child : GetChildWindows(static_cast<WindowRef>(sheet->window)))
      if (GetWindowKind(child) == kSheetToolStripKind)
        for (const PaneCell& cell : ToolStripCells())
          if (cell.id == kGridLockEntry)
            if (const QImage* image = GetWindowPaneImage(child, kMainPane))
              return qGray(image->pixel(cell.rect.left + 3, cell.rect.top + 3)) < 128;
    ADD_FAILURE() << "no tool strip with a grid-lock entry";
    return false;
  };
  const bool lock = ItemOf(702).checked;
  EXPECT_EQ(stripShowsLock(), lock);
  DoMenuCommandId(nullptr, 702);
  EXPECT_EQ(ItemOf(702).checked, !lock);
  EXPECT_EQ(stripShowsLock(), !lock);
  DoMenuCommandId(nullptr, 702);
  EXPECT_EQ(stripShowsLock(), lock);
  SetGridSize(9, 0);
}

// A new scale replaces what was to undo with the view it left: Undo goes
// back to that scale and scroll position, Undo again (Redo) to the new one.
TEST_F(SchematicMenusTest, ASheetsScaleCommandIsAZoomThatUndoTakesBackAndRedoes) {
  SheetRecord* sheet = NewUntitledSheet();
  WindowRef window = static_cast<WindowRef>(sheet->window);
  EXPECT_FALSE(ItemOf(kUndoCommand).enabled);
  ScrollWindowTo(window, 400, 300);
  Rect before{};
  GetWindowVisibleRect(window, &before);
  DoMenuCommandId(nullptr, 603);
  EXPECT_EQ(sheet->viewScale, 200);
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo Zoom");
  DoMenuCommandId(nullptr, kUndoCommand);
  Rect back{};
  GetWindowVisibleRect(window, &back);
  int16_t scaleH = 0, scaleV = 0;
  GetWindowScale(window, &scaleH, &scaleV);
  EXPECT_EQ(sheet->viewScale, 100);
  EXPECT_EQ(scaleH, 100);
  EXPECT_EQ(back.left, before.left);
  EXPECT_EQ(back.top, before.top);
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Redo Zoom");
  DoMenuCommandId(nullptr, kUndoCommand);
  EXPECT_EQ(sheet->viewScale, 200);
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo Zoom");
}

TEST_F(SchematicMenusTest, AProjectSheetInFrontOffersACopyAndNamesItselfInTheProjectMenu) {
  WriteSheetFile("Power.SCM");
  const FSSpec spec = SpecOf("Power.SCM");
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  sheet->projectSheetNumber = 1;
  EXPECT_EQ(ItemOf(kSaveSheetAsCommand).text, "Save a Copy...");
  EXPECT_EQ(ItemOf(315).text, "Project Settings...");
  EXPECT_EQ(ItemOf(406).text, "Purge \"Power\"");
  EXPECT_TRUE(ItemOf(406).enabled);
  EXPECT_EQ(ItemOf(410).text, "Remove \"Power\"");
  sheet->projectSheetNumber = 0;
  EXPECT_EQ(ItemOf(406).text, "Purge File");
  EXPECT_FALSE(ItemOf(406).enabled);
}

// Ctrl let go while a shortcut's dialog was up, where the view never heard
// of it: Edit > Select All chosen from the menu afterwards selects the whole
// sheet, not only its texts (its Ctrl variant).
int32_t ComponentsOf(const SheetRecord* s) {
  int32_t n = 0;
  for (const SheetComponent* c = s->firstComponent; c; c = c->next) ++n;
  return n;
}

class SelectAllAfterCtrlLetGoBehindADialog : public SchematicMenusTest,
                                             public ::testing::WithParamInterface<qt_keyboard::StrayRelease> {};

TEST_P(SelectAllAfterCtrlLetGoBehindADialog, SelectsEverything) {
  WriteSheetFile("Keys.SCM");
  const FSSpec spec = SpecOf("Keys.SCM");
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  ASSERT_GT(ComponentsOf(sheet), 0);
  EXPECT_TRUE(qt_keyboard::LetGoOfCtrlBehindAModalBoxInTheView(GetParam()));
  AdjustMenuBar(false);
  MenuRef menu = nullptr;
  int16_t item = 0;
  for (MenuRef m : GetMenuBarMenus())
    if ((item = FindMenuItemByCommand(m, kSelectAllCommand, &menu)) != 0) break;
  ASSERT_NE(item, 0) << "Edit > Select All";
  EXPECT_TRUE(ChooseMenuItem(GetMenuID(menu), item, 0));
  EXPECT_EQ(sheet->selectedComponentCount, ComponentsOf(sheet)) << "only the texts were selected";
}

INSTANTIATE_TEST_SUITE_P(StrayRelease, SelectAllAfterCtrlLetGoBehindADialog,
                         ::testing::Values(qt_keyboard::StrayRelease::kToTheBlockedWindow,
                                           qt_keyboard::StrayRelease::kToTheModalBox));

TEST_F(SchematicMenusTest, TheWindowMenuListsWindowsInNaturalOrderAndChecksTheFrontOne) {
  SheetRecord* a = NewUntitledSheet();
  SheetRecord* b = NewUntitledSheet();
  SetWTitle(static_cast<WindowRef>(a->window), "Sheet 10");
  SetWTitle(static_cast<WindowRef>(b->window), "Sheet 2");
  EXPECT_EQ(ItemOf(901).text, "Sheet 2");
  EXPECT_TRUE(ItemOf(901).checked);
  EXPECT_EQ(ItemOf(902).text, "Sheet 10");
  EXPECT_FALSE(ItemOf(902).checked);
  EXPECT_EQ(GetMenuItemIconID(GetMenuHandle(900), 1), 11);
  DoMenuCommandId(nullptr, 902);
  EXPECT_EQ(FrontWindow(), a->window);
  // With a modal dialog up, the items are disabled.
  Str255 text{};
  MenuAdjustRecord record{nullptr, text, 901, 1, 0, 0, 0, 1, 0};
  AdjustSchematicItem(&record, kSheetWindowKind, static_cast<WindowRef>(a->window), SchematicMenuState{},
                      TextMenuState{});
  EXPECT_EQ(record.enabled, 0);
}

TEST_F(SchematicMenusTest, TheMenusFollowTheKindInFront) {
  struct Case {
    int16_t kind;
    uint16_t command;
    bool enabled;
    const char* text;  // nullptr: not checked
  };
  const Case cases[] = {
      {kSymbolEditorWindowKind, 610, false, nullptr},
      {kSymbolEditorWindowKind, 609, true, nullptr},
      {kSymbolEditorWindowKind, kCloseSheetCommand, true, "Close Symbol"},
      {kSymbolEditorWindowKind, 315, false, "Document Settings..."},
      {kTextWindowKind, kNewSheetCommand, false, nullptr},
      {kTextWindowKind, kOpenSheetCommand, true, "Open..."},
      {kTextWindowKind, kSaveSheetCommand, true, "Save"},
      {kTextWindowKind, 554, false, nullptr},
      {kModelessDialogKind, kExitCommand, false, nullptr},
      {kModelessDialogKind, 307, false, nullptr},
      {kProjectWindowKind, 231, true, "Project..."},
      {kProjectWindowKind, 806, true, "Unpackage Project"},
      {kProjectWindowKind, 814, true, "Sequence Project..."},
      {kEcoLogWindowKind, kSaveSheetAsCommand, true, "Save As..."},
      {0, 814, true, "Sequence Sheet..."},
      {0, 1501, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.command));
    Str255 text{};
    MenuAdjustRecord record{nullptr, text, c.command, 1, 0, 0, 0, 0, 0};
    AdjustSchematicItem(&record, c.kind, nullptr, SchematicMenuState{}, TextMenuState{});
    EXPECT_EQ(record.enabled != 0, c.enabled);
    if (c.text) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text);
    }
  }
}

TEST_F(SchematicMenusTest, SizeItemsCheckTheStylesSizeOrShowItAsTheCustomOne) {
  TextStyle style{};
  style.size = 12;
  TextMenuState state;
  state.style = &style;
  auto adjust = [&](uint16_t command, std::string* title = nullptr) {
    Str255 text{};
    MenuAdjustRecord record{nullptr, text, command, 1, 0, 0, 0, 0, 0};
    AdjustSchematicItem(&record, kSheetWindowKind, nullptr, SchematicMenuState{}, state);
    if (title) *title = std::string(reinterpret_cast<char*>(text + 1), text[0]);
    return record;
  };
  EXPECT_EQ(adjust(515).checked, 1);
  EXPECT_EQ(adjust(516).checked, 0);
  std::string title;
  style.size = 13;
  EXPECT_EQ(adjust(522, &title).checked, 1);
  EXPECT_EQ(title, "13 point custom");
  // Several texts selected: no style, no size checked, no custom size to offer.
  state.style = nullptr;
  EXPECT_EQ(adjust(515).checked, 0);
  EXPECT_EQ(adjust(522, &title).enabled, 0);
  EXPECT_EQ(title, "Custom size");
}

TEST_F(SchematicMenusTest, TextCommandsGoToTheStyleOfNewTextsUnlessTheirCodeTakesThem) {
  SheetRecord* sheet = NewUntitledSheet();
  TextStyle* style = sheet->currentTextStyle;
  const int16_t face = style->face;
  DoMenuCommandId(nullptr, 517);
  EXPECT_EQ(style->size, 18);
  DoMenuCommandId(nullptr, 551);
  EXPECT_EQ(style->face, face | 1);
  DoMenuCommandId(nullptr, 552);
  EXPECT_EQ(style->face, face | 3);
  DoMenuCommandId(nullptr, 551);
  EXPECT_EQ(style->face, (face | 2) & ~1);
  DoMenuCommandId(nullptr, 550);
  EXPECT_EQ(style->face, 0);
  EXPECT_TRUE(ItemOf(517).checked);
  EXPECT_TRUE(ItemOf(550).checked);
  // A selected text takes the attribute instead.
  SheetText* taken = AddSelectedText(sheet, Point{200, 200}, "TAKEN");
  DoMenuCommandId(nullptr, 518);
  EXPECT_EQ(style->size, 18);
  EXPECT_EQ(taken->style->size, 24);
  ClearSheetSelection(sheet);
  // The custom size is asked and remembered.
  gSchematicEditorHooks.askSchematicNumber = [](const char* prompt, const char*, int32_t maximum, int32_t* value) {
    EXPECT_STREQ(prompt, "Custom size:");
    EXPECT_EQ(maximum, 200);
    *value = 15;
    return true;
  };
  DoMenuCommandId(nullptr, 523);
  EXPECT_EQ(style->size, 15);
  EXPECT_EQ(sheet->stored.customTextSize, 15);
  EXPECT_EQ(ItemOf(522).text, "15 point custom");
  EXPECT_TRUE(ItemOf(522).checked);
}

int32_t gAnswer = 0;
bool AnswerNumber(const char*, const char*, int32_t maximum, int32_t* value) {
  *value = std::min(gAnswer, maximum);
  return true;
}

TEST_F(SchematicMenusTest, CustomScalesAndGridsAreAskedForAndKept) {
  SheetRecord* sheet = NewUntitledSheet();
  gSchematicEditorHooks.askSchematicNumber = AnswerNumber;
  gAnswer = 2000;
  DoMenuCommandId(nullptr, 608);
  EXPECT_EQ(sheet->viewScale, 950);
  EXPECT_EQ(sheet->stored.customScale, 950);
  gAnswer = 1;
  DoMenuCommandId(nullptr, 711);
  EXPECT_EQ(sheet->stored.customGrid, 0);  // 0 and 1 are no grid
  gAnswer = 30;
  DoMenuCommandId(nullptr, 711);
  EXPECT_EQ(sheet->stored.customGrid, 30);
  EXPECT_EQ(sheet->stored.gridStep, 30);
  EXPECT_EQ(ItemOf(710).text, "30 pixel custom");
  EXPECT_TRUE(ItemOf(710).checked);
  SetGridSize(9, 0);
}

// The number question answers the custom scale, grid and text size; Cancel
// keeps what was; the About box shows from the Help menu.
TEST_F(SchematicMenusTest, TheNumberQuestionAndTheAboutBoxAnswerTheirCommands) {
  SheetRecord* sheet = NewUntitledSheet();
  presenter_.ExpectDialog(kAskNumberDialogId).ExpectText(4, "Scale view to").ExpectText(5, "%").Paste(3, "150").Hit(1);
  DoMenuCommandId(nullptr, kSetCustomScaleCommand);
  EXPECT_EQ(sheet->viewScale, 150);
  EXPECT_EQ(sheet->stored.customScale, 150);
  presenter_.ExpectDialog(kAskNumberDialogId).ExpectText(3, "150").Paste(3, "300").Hit(2);
  DoMenuCommandId(nullptr, kSetCustomScaleCommand);
  EXPECT_EQ(sheet->viewScale, 150);
  presenter_.ExpectDialog(kAskNumberDialogId).ExpectText(4, "Grid size:").Paste(3, "27").Hit(1);
  DoMenuCommandId(nullptr, kSetCustomGridCommand);
  EXPECT_EQ(sheet->stored.customGrid, 27);
  EXPECT_EQ(sheet->stored.gridStep, 27);
  presenter_.ExpectDialog(kAskNumberDialogId).ExpectText(4, "Custom size:").Paste(3, "14").Hit(1);
  DoMenuCommandId(nullptr, kSetCustomSizeCommand);
  EXPECT_EQ(sheet->stored.customTextSize, 14);
  EXPECT_EQ(sheet->currentTextStyle->size, 14);
  presenter_.ExpectDialog(kSchematicAboutDialogId).Hit(3);
  DoMenuCommandId(nullptr, kAboutCommand);
  EXPECT_TRUE(presenter_.Messages().empty());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  SetGridSize(9, 0);
}

// Preferences: OK keeps the choices in the record, the drawing takes the new
// colours and the sheet windows redraw in them; Cancel keeps everything.
TEST_F(SchematicMenusTest, PreferencesReachTheRecordAndTheSheetWindows) {
  struct KeepDrawingSettings {
    SheetDrawingSettings saved = gSheetDrawingSettings;
    ~KeepDrawingSettings() { gSheetDrawingSettings = saved; }
  } keep;
  SheetRecord* sheet = NewUntitledSheet();
  sheet->stored.showGrid = 0;
  WindowRef window = static_cast<WindowRef>(sheet->window);
  UpdateWindows();
  MarkPreferencesDirty(0);
  const uint16_t dirtyBefore = gPrefsDirty;
  const int16_t scaleBefore = gSchematicPrefs->textHideScale;
  ASSERT_NE(scaleBefore, 30);
  presenter_.ExpectDialog(kPreferencesDialogId).Paste(11, "30").Hit(2);
  DoMenuCommandId(nullptr, kPreferencesCommand);
  EXPECT_EQ(gSchematicPrefs->textHideScale, scaleBefore);
  EXPECT_EQ(gPrefsDirty, dirtyBefore);
  // The Background pop-up (item 11 of the colours) takes Yellow, the fifth row.
  presenter_.ExpectDialog(kPreferencesDialogId).Paste(11, "30").Toggle(9).Hit(16).Hit(1);
  presenter_.ExpectDialog(kColorSettingsDialogId).Hit(11).ExpectText(11, "Yellow").Hit(1);
  presenter_.ChoosePopUp(5);
  DoMenuCommandId(nullptr, kPreferencesCommand);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(gSchematicPrefs->textHideScale, 30);
  EXPECT_NE(gSchematicPrefs->drawingOptions & kAutoReroute, 0);
  EXPECT_NE(gSchematicPrefs->drawingOptions & kColorDrawing, 0);
  EXPECT_EQ(PackedColorToRGB(gSchematicPrefs->colors[kSheetColorBackground]), 0xFFFF00u);
  EXPECT_NE(gPrefsDirty & kPrefsRecordBit, 0);
  EXPECT_EQ(gSheetDrawingSettings.smallestTextScale, 30);
  EXPECT_EQ(PackedColorToRGB(gSheetDrawingSettings.colors[kSheetColorBackground]), 0xFFFF00u);
  EXPECT_TRUE(WindowNeedsUpdate(window));
  UpdateWindows();
  FlushWindowDrawing();
  const QImage* pane = GetWindowPaneImage(window, kMainPane);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(uint32_t(pane->pixel(150, 80)) & 0xFFFFFFu, 0xFFFF00u);
}

// Settings: a sheet's own block (a change is the sheet's, to be saved), and
// with Save as Default the preferences' block too.
TEST_F(SchematicMenusTest, SettingsEditTheSheetsBlockAndSaveAsDefaultReachesThePreferences) {
  SheetRecord* sheet = NewUntitledSheet();
  ClearSheetModified(sheet);
  presenter_.ExpectDialog(kDocumentSettingsDialogId).Paste(4, "Q").Hit(1);
  DoMenuCommandId(nullptr, kSettingsCommand);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sheet->stored.refDesPrefix + 1), sheet->stored.refDesPrefix[0]),
            "Q");
  EXPECT_TRUE(SheetIsModified(sheet));
  EXPECT_NE(std::string(reinterpret_cast<const char*>(gSchematicPrefs->documentSettings.refDesPrefix + 1),
                        gSchematicPrefs->documentSettings.refDesPrefix[0]),
            "Q");
  presenter_.ExpectDialog(kDocumentSettingsDialogId).Paste(4, "R").Hit(13);
  DoMenuCommandId(nullptr, kSettingsCommand);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gSchematicPrefs->documentSettings.refDesPrefix + 1),
                        gSchematicPrefs->documentSettings.refDesPrefix[0]),
            "R");
  EXPECT_NE(gPrefsDirty & kPrefsRecordBit, 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Libs > Open opens the chosen library, lists its folder in the Libs menu and
// fills the symbol menu with its symbols; a library of that list opens from
// its item; a file that is no library says so and the open one stays.
TEST_F(SchematicMenusTest, TheLibsMenuOpensLibrariesAndTheSymbolMenuShowsTheirSymbols) {
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Alpha.SLB"), {"RES", "GATE"}));
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Beta.SLB"), {"74HC00"}));
  testing_platform::WriteWholeFile(scratch_.File("Notes.SLB"), "not a library");
  NewUntitledSheet();
  auto symbols = [] {
    std::vector<std::string> items;
    MenuRef menu = GetMenuHandle(kLibrarySymbolMenuId);
    for (int16_t i = 1; menu && i <= CountMenuItems(menu); ++i) items.push_back(GetMenuItemText(menu, i));
    return items;
  };
  files_.OpenFile(scratch_.File("Alpha.SLB")).ExpectPrompt("Open Library");
  DoMenuCommandId(nullptr, kOpenLibraryCommand);
  EXPECT_EQ(GetMenuTitle(GetMenuHandle(kLibrarySymbolMenuId)), "Alpha");
  EXPECT_EQ(symbols(), (std::vector<std::string>{"RES", "GATE"}));
  // The symbol menu sits in the menu bar before Help.
  std::vector<MenuRef> bar = GetMenuBarMenus();
  auto at = [&](int16_t id) { return std::find(bar.begin(), bar.end(), GetMenuHandle(id)) - bar.begin(); };
  EXPECT_EQ(at(kLibrarySymbolMenuId) + 1, at(kHelpMenuId));
  uint16_t betaCommand = 0;
  MenuRef libs = GetMenuHandle(kLibsMenuId);
  ASSERT_NE(libs, nullptr);
  for (int16_t i = kFirstLibraryItem; i <= CountMenuItems(libs); ++i)
    if (GetMenuItemText(libs, i) == "Beta") betaCommand = GetMenuItemCommandID(libs, i);
  ASSERT_NE(betaCommand, 0);
  DoMenuCommandId(nullptr, betaCommand);
  EXPECT_EQ(symbols(), (std::vector<std::string>{"74HC00"}));
  files_.OpenFile(scratch_.File("Notes.SLB"));
  DoMenuCommandId(nullptr, kOpenLibraryCommand);
  EXPECT_EQ(symbols(), (std::vector<std::string>{"74HC00"}));
  EXPECT_EQ(presenter_.Messages().size(), 1u);
  CloseSymbolLibraries();
  EXPECT_EQ(GetMenuHandle(kLibrarySymbolMenuId), nullptr);
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

// File > Open makes the opened sheet's folder a library folder, listed in
// the Libs menu's Folders, when it holds a library; other folders are left out.
TEST_F(SchematicMenusTest, OpeningASheetMakesItsFolderALibraryFolderWhenItHoldsALibrary) {
  for (const char* folder : {"with", "without"}) {
    std::filesystem::create_directory(scratch_.File(folder));
    WriteSheetFile("moving.SCM");
    std::filesystem::rename(scratch_.File("moving.SCM"), scratch_.File(std::string(folder) + "/" + folder + ".SCM"));
  }
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("with/Parts.SLB"), {"RES"}));
  for (const char* folder : {"with", "without"}) {
    SCOPED_TRACE(folder);
    const std::string path = scratch_.File(std::string(folder) + "/" + folder + ".SCM");
    files_.OpenFile(path).ExpectFilters({"Schematic Files", "ASCII Files", "All Files"});
    EXPECT_EQ(DoMenuCommandId(nullptr, kOpenSheetCommand), 1);
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
    ASSERT_NE(FindSheetWindowByFile(&spec, nullptr), nullptr);
    EXPECT_EQ(FindFolderMenuItem(&gSymbolLibraryFolders, &spec) >= 1, std::string(folder) == "with");
  }
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

// The points of a wire from its start through its corners to its end.
std::vector<Point> RoutedWirePoints(const SheetWire* w) {
  std::vector<Point> points{w->start};
  for (int16_t i = 0; i < w->vertexCount; ++i) points.push_back(WireVertices(w)[i]);
  points.push_back(w->end);
  return points;
}
bool RunsOrthogonally(const std::vector<Point>& points) {
  for (size_t i = 1; i < points.size(); ++i)
    if (points[i].v != points[i - 1].v && points[i].h != points[i - 1].h) return false;
  return true;
}
// The sheet's one wire (a reroute may replace the wire it started with).
SheetWire* TheOnlyWire(const SheetRecord* sheet) {
  std::vector<SheetWire*> wires;
  for (const SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net)) wires.push_back(w);
  EXPECT_EQ(wires.size(), 1u);
  return wires.empty() ? nullptr : wires.front();
}

// Edit > Reroute: the wires at the selected components' pins ("Reroute
// Selection"), or the selected wire ("Reroute Wire"), run orthogonally again
// after a move left them slanting.
TEST_F(SchematicMenusTest, RerouteTakesTheSelectedComponentsWiresOrTheSelectedWire) {
  gSchematicPrefs->drawingOptions &= uint16_t(~kAutoReroute);
  SheetRecord* sheet = NewUntitledSheet();
  const editing_test::WiredPair pair = editing_test::BuildWiredPair(sheet);
  EXPECT_EQ(ItemOf(kRerouteCommand).text, "Reroute");
  EXPECT_FALSE(ItemOf(kRerouteCommand).enabled);
  auto select = [sheet](SheetComponent* c) {
    c->stored.componentFlags[0] |= kComponentSelected;
    sheet->selectedComponentCount = 1;
    sheet->singleSelectedComponent = c;
  };
  select(pair.a);
  MoveSheetSelection(sheet, 0, -45);
  ASSERT_FALSE(RunsOrthogonally(RoutedWirePoints(TheOnlyWire(sheet))));
  ClearSheetModified(sheet);
  EXPECT_EQ(ItemOf(kRerouteCommand).text, "Reroute Selection");
  EXPECT_TRUE(ItemOf(kRerouteCommand).enabled);
  EXPECT_EQ(DoMenuCommandId(nullptr, kRerouteCommand), 1);
  std::vector<Point> points = RoutedWirePoints(TheOnlyWire(sheet));
  EXPECT_TRUE(RunsOrthogonally(points));
  EXPECT_EQ(points.front().v, 55);
  EXPECT_EQ(points.back().h, 300);
  EXPECT_TRUE(SheetIsModified(sheet));
  // The other part moves; its wire, selected alone, is rerouted.
  ClearSheetSelection(sheet);
  select(pair.b);
  MoveSheetSelection(sheet, 0, 27);
  ClearSheetSelection(sheet);
  SheetWire* wire = TheOnlyWire(sheet);
  ASSERT_FALSE(RunsOrthogonally(RoutedWirePoints(wire)));
  sheet->currentNet = pair.net;
  sheet->currentWire = wire;
  EXPECT_EQ(ItemOf(kRerouteCommand).text, "Reroute Wire");
  EXPECT_EQ(DoMenuCommandId(nullptr, kRerouteCommand), 1);
  points = RoutedWirePoints(TheOnlyWire(sheet));
  EXPECT_TRUE(RunsOrthogonally(points));
  EXPECT_EQ(points.back().v, 177);
  EXPECT_TRUE(presenter_.Messages().empty());
}

// Pixels of the window's main pane, within a document rectangle, that are not
// the sheet's background.
int32_t InkInPane(WindowRef window, const Rect& area) {
  UpdateWindows();
  FlushWindowDrawing();
  const QImage* pane = GetWindowPaneImage(window, kMainPane);
  EXPECT_NE(pane, nullptr);
  if (!pane) return 0;
  Rect visible{};
  GetWindowVisibleRect(window, &visible);
  int16_t scale = 100, scaleV = 100;
  GetWindowScale(window, &scale, &scaleV);
  const uint32_t background = PackedColorToRGB(gSheetDrawingSettings.colors[kSheetColorBackground]);
  int32_t ink = 0;
  for (int32_t v = area.top; v < area.bottom; ++v)
    for (int32_t h = area.left; h < area.right; ++h) {
      const int32_t x = (h - visible.left) * scale / 100, y = (v - visible.top) * scaleV / 100;
      EXPECT_TRUE(x >= 0 && y >= 0 && x < pane->width() && y < pane->height()) << h << "," << v;
      if (x < 0 || y < 0 || x >= pane->width() || y >= pane->height()) return ink;
      ink += (uint32_t(pane->pixel(x, y)) & 0xFFFFFFu) != background;
    }
  return ink;
}

// Layout > Show Page Breaks draws the pages of the sheet's printer (a default
// print record made and kept: letter paper with quarter-inch margins, pages
// of 576 by 756 points) and the item's text follows; Layout > Media size...
// chooses the paper whose frame the sheet shows.
TEST_F(SchematicMenusTest, PageBreaksShowThePrintersPagesAndMediaSizeTheChosenPaper) {
  SheetRecord* sheet = NewUntitledSheet();
  WindowRef window = static_cast<WindowRef>(sheet->window);
  sheet->stored.showGrid = 0;
  sheet->stored.mediaSize = 0;
  ClearSheetModified(sheet);
  ScrollWindowTo(window, 450, 0);
  const Rect pageLine{100, 573, 160, 579}, clear{100, 480, 160, 560};
  EXPECT_EQ(InkInPane(window, pageLine), 0);
  EXPECT_EQ(ItemOf(kPageBreaksCommand).text, "Show Page Breaks");
  EXPECT_EQ(DoMenuCommandId(nullptr, kPageBreaksCommand), 1);
  int16_t scale = -1;
  EXPECT_NE(GetSheetPrintRecord(sheet, &scale), Handle(0));
  EXPECT_EQ(scale, 0);
  EXPECT_EQ(ItemOf(kPageBreaksCommand).text, "Hide Page Breaks");
  EXPECT_GT(InkInPane(window, pageLine), 0);
  EXPECT_EQ(InkInPane(window, clear), 0);
  EXPECT_EQ(sheet->stored.showPageBreaks, 1) << "the printer gave its page";
  DoMenuCommandId(nullptr, kPageBreaksCommand);
  EXPECT_EQ(ItemOf(kPageBreaksCommand).text, "Show Page Breaks");
  EXPECT_EQ(InkInPane(window, pageLine), 0);
  // B size, portrait: a frame 792 points wide.
  const Rect frameEdge{300, 786, 360, 795};
  EXPECT_EQ(InkInPane(window, frameEdge), 0);
  presenter_.ExpectDialog(kMediaSizeDialogId).ExpectValue(3, 1).Hit(5).Hit(11).Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, kMediaSizeCommand), 1);
  EXPECT_EQ(sheet->stored.mediaSize, 2);
  EXPECT_EQ(sheet->stored.landscape, 1);
  EXPECT_TRUE(SheetIsModified(sheet));
  EXPECT_GT(InkInPane(window, frameEdge), 0);
  // Cancel keeps the paper.
  presenter_.ExpectDialog(kMediaSizeDialogId).ExpectValue(5, 1).ExpectValue(11, 1).Hit(4).Hit(2);
  DoMenuCommandId(nullptr, kMediaSizeCommand);
  EXPECT_EQ(sheet->stored.mediaSize, 2);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Text > Editor... opens the text window (and brings it forward when it is
// open); its File and Edit commands act on its text: typing with the
// automatic indent, Select All, Copy, Cut and Paste, Save asking for a name
// and writing carriage return and line feed pairs, Open with the save
// question first, and Close with the save question.
TEST_F(SchematicMenusTest, TheTextEditorOpensATextWindowWhoseFileAndEditCommandsWorkInIt) {
  NewUntitledSheet();
  EXPECT_TRUE(ItemOf(kTextEditorCommand).enabled);
  EXPECT_EQ(DoMenuCommandId(nullptr, kTextEditorCommand), 1);
  ASSERT_NE(gTextWindow, nullptr);
  WindowRef window = gTextWindow->window;
  TEHandle te = gTextWindow->te;
  EXPECT_EQ(FrontWindow(), window);
  EXPECT_EQ(GetWTitle(window), "Untitled Text");
  EXPECT_FALSE(ItemOf(kTextEditorCommand).enabled);
  EXPECT_EQ(ItemOf(kOpenSheetCommand).text, "Open...");
  EXPECT_EQ(ItemOf(kSaveSheetCommand).text, "Save");
  for (char k : std::string("\tone\rtwo")) UserKeyDown(window, int16_t(uint8_t(k)), 0);
  EXPECT_EQ(TEGetText(te), "\tone\r\ttwo");
  EXPECT_FALSE(ItemOf(kCopyCommand).enabled);
  DoMenuCommandId(nullptr, kSelectAllCommand);
  EXPECT_TRUE(ItemOf(kCopyCommand).enabled);
  DoMenuCommandId(nullptr, kCopyCommand);
  EXPECT_EQ(TEGetScrapText(), "\tone\r\ttwo");
  DoMenuCommandId(nullptr, kCutCommand);
  EXPECT_EQ(TEGetText(te), "");
  EXPECT_FALSE(ItemOf(kCutCommand).enabled);
  EXPECT_TRUE(ItemOf(kPasteCommand).enabled);
  DoMenuCommandId(nullptr, kPasteCommand);
  EXPECT_EQ(TEGetText(te), "\tone\r\ttwo");
  // Save: a new text is named first.
  const std::string notes = scratch_.File("notes.txt");
  files_.SaveFile(notes).ExpectPrompt("Save as:").ExpectName("Untitled Text");
  DoMenuCommandId(nullptr, kSaveSheetCommand);
  EXPECT_EQ(testing_platform::ReadWholeFile(notes), "\tone\r\n\ttwo");
  EXPECT_EQ(GetWTitle(window), "notes.txt");
  EXPECT_FALSE(gTextWindow->modified);
  // Open with a change not saved: the question first, Discard, then the file.
  UserKeyDown(window, 'x', 0);
  const std::string other = scratch_.File("other.txt");
  testing_platform::WriteWholeFile(other, "other\r\n");
  presenter_.ExpectDialog(1042).ExpectText(5, "Save changes to \"notes.txt\" before closing?").Hit(3);
  files_.OpenFile(other);
  DoMenuCommandId(nullptr, kOpenSheetCommand);
  EXPECT_EQ(TEGetText(te), "other\r\n");
  EXPECT_EQ(GetWTitle(window), "other.txt");
  EXPECT_EQ(testing_platform::ReadWholeFile(notes), "\tone\r\n\ttwo");
  // Save As writes another file and the window follows it.
  const std::string copy = scratch_.File("copy.txt");
  files_.SaveFile(copy).ExpectName("other.txt");
  DoMenuCommandId(nullptr, kSaveSheetAsCommand);
  EXPECT_EQ(testing_platform::ReadWholeFile(copy), "other\r\n");
  EXPECT_EQ(GetWTitle(window), "copy.txt");
  // Editor... with the window behind the sheet brings it forward.
  SelectWindow(static_cast<WindowRef>(gCurrentSheet->window));
  DoMenuCommandId(nullptr, kTextEditorCommand);
  EXPECT_EQ(FrontWindow(), window);
  // Close: Cancel keeps the window, Save writes the change and closes it.
  UserKeyDown(window, 'y', 0);
  presenter_.ExpectDialog(1042).Hit(2);
  DoMenuCommandId(nullptr, kCloseSheetCommand);
  ASSERT_NE(gTextWindow, nullptr);
  presenter_.ExpectDialog(1042).Hit(1);
  DoMenuCommandId(nullptr, kCloseSheetCommand);
  EXPECT_EQ(gTextWindow, nullptr);
  EXPECT_EQ(testing_platform::ReadWholeFile(copy), "yother\r\n");
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// The Text menu restyles the text window's whole text: its lines grow with
// the size, the menu checks the window's size and face, and a custom size is
// the window's own.
TEST_F(SchematicMenusTest, TheTextMenuRestylesTheTextWindowsWholeText) {
  DoMenuCommandId(nullptr, kTextEditorCommand);
  ASSERT_NE(gTextWindow, nullptr);
  WindowRef window = gTextWindow->window;
  TEHandle te = gTextWindow->te;
  for (char k : std::string("WWW\rWWW")) UserKeyDown(window, int16_t(uint8_t(k)), 0);
  auto dark = [window] {
    UpdateWindows();
    FlushWindowDrawing();
    const QImage* pane = GetWindowPaneImage(window, kMainPane);
    int32_t n = 0;
    for (int y = 0; pane && y < std::min(pane->height(), 200); ++y)
      for (int x = 0; x < std::min(pane->width(), 300); ++x) n += qGray(pane->pixel(x, y)) < 128;
    return n;
  };
  const int32_t small = dark();
  const int16_t line = TEGetLineHeight(te);
  DoMenuCommandId(nullptr, 519);  // 36 point
  EXPECT_EQ(gTextWindow->style->size, 36);
  EXPECT_GT(TEGetLineHeight(te), line);
  EXPECT_GT(dark(), 2 * small);
  EXPECT_TRUE(ItemOf(519).checked);
  DoMenuCommandId(nullptr, 551);
  EXPECT_EQ(gTextWindow->style->face & 1, 1);
  EXPECT_TRUE(ItemOf(551).checked);
  gSchematicEditorHooks.askSchematicNumber = [](const char*, const char*, int32_t, int32_t* value) {
    *value = 15;
    return true;
  };
  DoMenuCommandId(nullptr, kSetCustomSizeCommand);
  EXPECT_EQ(gTextWindow->style->size, 15);
  EXPECT_EQ(gTextWindow->customSize, 15);
  EXPECT_EQ(ItemOf(kCustomSizeCommand).text, "15 point custom");
  EXPECT_TRUE(ItemOf(kCustomSizeCommand).checked);
  DoMenuCommandId(nullptr, 511);
  DoMenuCommandId(nullptr, kCustomSizeCommand);
  EXPECT_EQ(gTextWindow->style->size, 15);
  EXPECT_EQ(TEGetText(te), "WWW\rWWW") << "the text itself stays";
}

// The Text menu on a sheet's selected text: only that text takes the
// attribute (in a style of the sheet's list), measured again where it was
// anchored, redrawn larger, its hilite following; the style of new texts and
// the other texts stay.
TEST_F(SchematicMenusTest, ASheetsSelectedTextsTakeTheTextMenusAttributeAtTheirAnchor) {
  SheetRecord* sheet = NewUntitledSheet();
  WindowRef window = static_cast<WindowRef>(sheet->window);
  sheet->stored.showGrid = 0;
  sheet->stored.mediaSize = 0;
  SheetText* other = AddSheetText(sheet, Point{100, 100}, "OTHER");
  SheetText* text = AddSelectedText(sheet, Point{200, 150}, "SELECTED");
  ClearSheetModified(sheet);
  const int16_t newTexts = sheet->currentTextStyle->size, otherSize = other->style->size;
  const Point anchor = DefaultTextAnchor(text);
  const Rect before = text->stored.bounds;
  const Rect above{int16_t(before.top - 14), before.left, before.top, before.right};
  EXPECT_EQ(InkInPane(window, above), 0);
  EXPECT_EQ(DoMenuCommandId(nullptr, 519), 1);  // 36 point
  EXPECT_EQ(text->style->size, 36);
  EXPECT_EQ(FindTextStyle(sheet->textStyles, text->style), text->style);
  EXPECT_EQ(other->style->size, otherSize);
  EXPECT_EQ(sheet->currentTextStyle->size, newTexts);
  const Point now = DefaultTextAnchor(text);
  EXPECT_EQ(now.h, anchor.h);
  EXPECT_EQ(now.v, anchor.v);
  EXPECT_GT(text->stored.bounds.bottom - text->stored.bounds.top, before.bottom - before.top);
  EXPECT_GT(text->stored.bounds.right - text->stored.bounds.left, before.right - before.left);
  Rect hilite{};
  GetHiliteBounds(SheetHilite(sheet), &hilite);
  EXPECT_TRUE(EqualRect(&hilite, &text->stored.bounds));
  EXPECT_TRUE(SheetIsModified(sheet));
  EXPECT_TRUE(ItemOf(519).checked);
  EXPECT_GT(InkInPane(window, above), 0);
  // Face and font go the same way.
  DoMenuCommandId(nullptr, 552);
  EXPECT_EQ(text->style->face & 2, 2);
  EXPECT_EQ(other->style->face & 2, 0);
  MenuRef fonts = GetMenuHandle(501);
  ASSERT_NE(fonts, nullptr);
  char current[256] = {};
  GetTextStyleFontName(text->style, current);
  int16_t item = 1;
  while (item < CountMenuItems(fonts) && GetMenuItemText(fonts, item) == current) ++item;
  ASSERT_TRUE(ChooseMenuItem(501, item, 0));
  char chosen[256] = {};
  GetTextStyleFontName(text->style, chosen);
  EXPECT_EQ(std::string(chosen), GetMenuItemText(fonts, item));
  GetTextStyleFontName(other->style, chosen);
  EXPECT_NE(std::string(chosen), GetMenuItemText(fonts, item));
}

TEST_F(SchematicMenusTest, PageSetupKeepsTheRecordAndTheOutputScaleItAsksFor) {
  SheetRecord* sheet = NewUntitledSheet();
  files_.ConfirmPageSetup();
  DoMenuCommandId(nullptr, 231);
  int16_t scale = -1;
  EXPECT_NE(GetSheetPrintRecord(sheet, &scale), Handle(0));
  EXPECT_EQ(scale, 0);
  // With the option on, the scale is asked, and below 10 it is 10.
  gSchematicPrefs->drawingOptions |= kAskOutputScale;
  gSchematicEditorHooks.askSchematicNumber = AnswerNumber;
  gAnswer = 5;
  MarkPreferencesDirty(0);
  files_.ConfirmPageSetup();
  DoMenuCommandId(nullptr, 232);
  EXPECT_EQ(gSchematicPrefs->reportOutputScale, 10);
  EXPECT_EQ(gPrefsDirty, kPrefsRecordBit | kPrefsPrintBit);
  // A cancelled set-up changes nothing.
  files_.CancelPageSetup();
  gAnswer = 300;
  DoMenuCommandId(nullptr, 232);
  EXPECT_EQ(gSchematicPrefs->reportOutputScale, 10);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace

namespace {

class SymbolMenuTest : public EditorTest {
 protected:
  void TearDown() override {
    DisposeLibrarySymbol(&gPlacementSymbol);
    CloseSymbolLibraries();
    EditorTest::TearDown();
  }
};

// Choosing a symbol of the library's menu makes it the one the symbol tool
// places: read into the placement buffer, checked in the menu; numbers past
// the last take the last.
TEST_F(SymbolMenuTest, ChoosingASymbolOfTheLibraryMenuMakesItTheOneToPlace) {
  FSSpec spec = SpecOf("PARTS.SLB");
  ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), 0);
  ASSERT_TRUE(OpenSymbolLibraryFile(&spec));
  for (const char* name : {"R", "C", "OPAMP"}) {
    LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol(name, 2, 7);
    SymbolSaveState state;
    ASSERT_EQ(SaveLibrarySymbol(&symbol, &state, nullptr), 0);
    DisposeLibrarySymbol(&symbol);
  }
  BuildLibrarySymbolMenu();
  NewUntitledSheet();
  struct Case {
    uint16_t command;
    int16_t ordinal;
    const char* name;
  };
  for (const Case& c : {Case{1502, 2, "C"}, Case{1501, 1, "R"}, Case{1755, 3, "OPAMP"}}) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(DoMenuCommandId(nullptr, c.command), 1);
    EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, c.ordinal);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gPlacementSymbol.name + 1), gPlacementSymbol.name[0]), c.name);
    EXPECT_TRUE(SymbolHasElements(&gPlacementSymbol));
    MenuRef menu = GetMenuHandle(kLibrarySymbolMenuId);
    ASSERT_NE(menu, nullptr);
    for (int16_t item = 1; item <= 3; ++item) EXPECT_EQ(IsMenuItemChecked(menu, item), item == c.ordinal);
  }
  EXPECT_TRUE(presenter_.Messages().empty());
}

// A sheet saved under a name, by Save As or by the first Save of an untitled
// sheet, shows that name in its window's title.
TEST_F(SchematicMenusTest, ASheetSavedUnderANameShowsItInItsTitle) {
  SheetRecord* sheet = NewUntitledSheet();
  ASSERT_NE(sheet, nullptr);
  WindowRef window = static_cast<WindowRef>(sheet->window);
  ASSERT_EQ(GetWTitle(window).rfind("Untitled ", 0), 0u);
  files_.SaveFile(scratch_.File("First.SCM"));
  EXPECT_EQ(DoMenuCommandId(window, kSaveSheetCommand), 1);
  EXPECT_EQ(GetWTitle(window), "First");
  files_.SaveFile(scratch_.File("Second.SCM"));
  EXPECT_EQ(DoMenuCommandId(window, kSaveSheetAsCommand), 1);
  EXPECT_EQ(GetWTitle(window), "Second");
  // A cancelled Save As leaves the name as it was.
  files_.CancelFileDialog();
  EXPECT_EQ(DoMenuCommandId(window, kSaveSheetAsCommand), 1);
  EXPECT_EQ(GetWTitle(window), "Second");
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

// Help > Dozuvevara Quick Reference... hands the page shipped in the "Help"
// folder beside the program (the source tree's circuiteditor folder has the
// same layout) to the desktop's viewer; the page tells the road to the board.
// Without a browser, or without the page, the person is told where it is.
TEST_F(SchematicMenusTest, QuickReferenceHandsTheShippedPageToTheDesktop) {
  const std::string program = QUORL_CIRCUITEDITOR_SOURCE;
  testing_platform::FixedProgramFolder folder(program);
  ASSERT_TRUE(menu_audit::Choose(presenter_, nullptr, 1802, "").handled);
  ASSERT_EQ(presenter_.DesktopOpens(), (std::vector<std::string>{program + "/Help/QuickRef.htm"}));
  EXPECT_TRUE(presenter_.Messages().empty());
  const std::string page = testing_platform::ReadWholeFile(presenter_.DesktopOpens()[0]);
  for (const char* told : {"SH{", "PN{", "Select package reference", "Board.FRM", "Export &gt; Report", "Parts List",
                           "Net List", "New Parts List", "Netlist", "No changes necessary!"})
    EXPECT_NE(page.find(told), std::string::npos) << told;

  // A desktop on which no browser opens the page says where the page is.
  presenter_.SetDesktopOpenFails(true);
  ASSERT_TRUE(menu_audit::Choose(presenter_, nullptr, 1802, "").handled);
  presenter_.SetDesktopOpenFails(false);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.icon, kErrorMessageIcon);
  EXPECT_EQ(presenter_.Messages()[0].request.text,
            "No web browser could open the quick-reference page; open it with a browser of your "
            "choice: " +
                program + "/Help/QuickRef.htm");

  // A program without the page opens nothing and says where it looked.
  testing_platform::FixedProgramFolder bare(scratch_.Path());
  ASSERT_TRUE(menu_audit::Choose(presenter_, nullptr, 1802, "").handled);
  EXPECT_EQ(presenter_.DesktopOpens().size(), 2u);
  ASSERT_EQ(presenter_.Messages().size(), 2u);
  EXPECT_EQ(presenter_.Messages()[1].request.text,
            "The quick-reference page \"QuickRef.htm\" is missing from the Help folder beside the "
            "program: " +
                scratch_.Path() + "/Help");
}

}  // namespace
