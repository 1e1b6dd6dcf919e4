// Menus: resources with their ids and key equivalents, the adjust pass and its
// hooks, the command road from a choice or a key to the command handler, the
// kit's standard commands, and the installed fonts put into the Font menu.
#include <QClipboard>
#include <QGuiApplication>
#include <cstring>

#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Dialogs.h"
#include "tests/platform/ui/KitTestSupport.h"

namespace {

struct CommandLog {
  std::vector<MenuCommandRecord> records;
  std::vector<WindowRef> windows;
  std::vector<std::string> order;  // "adjust <command>" and "command <command>"
  uint8_t answer = 1;
  std::function<void(MenuCommandRecord*)> hook;
};
CommandLog* gCommands = nullptr;

uint8_t Handler(WindowRef window, MenuCommandRecord* record) {
  gCommands->records.push_back(*record);
  gCommands->windows.push_back(window);
  gCommands->order.push_back("command " + std::to_string(record->command));
  if (gCommands->hook) gCommands->hook(record);
  return gCommands->answer;
}

// The adjust hook of the tests: disables what `disabled` lists, records the
// order, and sets the text of 9032.
std::vector<uint16_t> gDisabled;
std::vector<MenuAdjustRecord> gAdjusted;
bool AdjustHook(MenuAdjustRecord* r) {
  gAdjusted.push_back(*r);
  if (gCommands) gCommands->order.push_back("adjust " + std::to_string(r->command));
  if (std::find(gDisabled.begin(), gDisabled.end(), r->command) != gDisabled.end()) r->enabled = 0;
  if (r->command == 9032) {
    r->itemText[0] = 10;
    std::memcpy(r->itemText + 1, "Plain Text", 10);
    r->checked = 1;
  }
  return true;
}

class MenusTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    gCommands = &commands;
    gDisabled.clear();
    gAdjusted.clear();
    ASSERT_TRUE(SetMenuBar(9000));
    SetCommandHandler(Handler);
  }
  void TearDown() override {
    gCommands = nullptr;
    KitTest::TearDown();
  }
  CommandLog commands;
};

TEST(MenuResources, ParseErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"item 1 \"x\"\n", "line 1: an item before the first menu line"},
      {"menu 5 \"M\"\nitem x \"y\"\n", "line 2: bad command id"},
      {"menu 5 \"M\"\nitem 70000 \"y\"\n", "line 2: bad command id"},
      {"menu 5 \"M\"\nitem 9999999999999999999 \"y\"\n", "line 2: bad command id"},
      {"menu 5 \"M\"\nitem -9999999999999999999 \"y\"\n", "line 2: bad command id"},
      {"menu 5 \"M\"\nitem 9223372036854775807 \"y\"\n", "line 2: bad command id"},
      {"menu 9999999999999999999 \"M\"\n", "line 1: expected menu <id>"},
      {"menu 700 \"M\"\nitem * \"y\"\n", "line 2: the computed command id passes 65535"},
      {"menu 5 \"M\"\nitem 1 \"y\" bold\n", "line 2: unknown option \"bold\""},
      {"menu 5 \"M\"\nsubmenu 5 \"self\"\n", "line 2: a menu cannot open itself"},
      {"menu 5 \"M\"\nmenu 5 \"again\"\n", "line 2: menu 5 twice"},
      {"menu 5 \"M\nitem 1 \"y\"\n", "line 1: text without its closing quote"},
      {"# nothing\n", "no menu line"},
      {"menu 5 \"M\"\nwhat 1\n", "line 2: unknown line \"what\""},
  };
  for (const auto& c : cases) {
    std::vector<MenuSpec> menus;
    std::string error;
    EXPECT_FALSE(ParseMenuResource(c.text, menus, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(menus.empty());
  }
  int16_t bar = 0;
  std::vector<int16_t> ids;
  std::string error;
  EXPECT_FALSE(ParseMenuBarResource("menubar 3\n2200 x\n", &bar, ids, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
  EXPECT_FALSE(ParseMenuBarResource("2200 2300\n", &bar, ids, &error));
  EXPECT_TRUE(ParseMenuBarResource("menubar 26 2200\n2300 2400 # more\n", &bar, ids, &error));
  EXPECT_EQ(bar, 26);
  EXPECT_EQ(ids, (std::vector<int16_t>{2200, 2300, 2400}));
}

TEST(MenuResources, ComputedIdsKeysAndOptions) {
  // The packager's menus: command = menu id x 100 + item (separators count).
  const char* text =
      "menu 3 \"&File\"\n"
      "item * \"&New`N\"\n"
      "-\n"
      "item * \"Save `S\" disabled\n"
      "item 2205 \"Given\" checked icon=1129\n"
      "item * \"Back`quote\"\n"
      "submenu 9 \"More\"\n"
      "item * \"De&lete`Del\"\n";
  std::vector<MenuSpec> menus;
  std::string error;
  ASSERT_TRUE(ParseMenuResource(text, menus, &error)) << error;
  ASSERT_EQ(menus.size(), 1u);
  const auto& items = menus[0].items;
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].command, 301);
  EXPECT_EQ(items[0].text, "&New");
  EXPECT_EQ(items[0].key, 'N');
  EXPECT_TRUE(items[1].separator);
  EXPECT_EQ(items[2].command, 303);
  EXPECT_EQ(items[2].text, "Save ");
  EXPECT_FALSE(items[2].enabled);
  EXPECT_EQ(items[3].command, 2205);
  EXPECT_TRUE(items[3].checked);
  EXPECT_EQ(items[3].iconId, 1129);
  EXPECT_EQ(items[4].key, 0);  // only one character after the back-quote makes a key
  EXPECT_EQ(items[4].text, "Back`quote");
  EXPECT_EQ(items[5].submenu, 9);
  // "`Del": the item shows the Delete key, which is no Ctrl equivalent.
  EXPECT_EQ(items[6].text, "De&lete");
  EXPECT_EQ(items[6].key, kDeleteKeyLabel);
}

TEST_F(MenusTest, BarMenusLoadWithTheirIdsKeysAndSubmenus) {
  std::vector<MenuRef> bar = GetMenuBarMenus();
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(GetMenuBarID(), 9000);
  EXPECT_EQ(GetMenuTitle(bar[0]), "&File");
  MenuRef file = bar[0];
  ASSERT_EQ(CountMenuItems(file), 7);
  EXPECT_EQ(GetMenuItemCommandID(file, 1), 9001);
  EXPECT_EQ(GetMenuItemKey(file, 1), 'N');
  EXPECT_EQ(GetMenuItemText(file, 1), "&New Window");
  EXPECT_TRUE(IsMenuItemSeparator(file, 3));
  EXPECT_EQ(GetMenuItemSubmenu(file, 5), 9010);
  EXPECT_EQ(GetMenuItemCommandID(file, 7), 208);
  // The submenu defined in the File menu's file, and one in a file of its own.
  MenuRef recent = GetMenuHandle(9010);
  ASSERT_NE(recent, nullptr);
  EXPECT_TRUE(IsMenuItemChecked(recent, 2));
  MenuRef font = GetMenuHandle(9031);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(GetMenuItemText(font, 3), "<fonts>");
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(9020), 6));
  MenuRef found = nullptr;
  EXPECT_EQ(FindMenuItemByCommand(file, 9012, &found), 2);
  EXPECT_EQ(found, recent);
  // A bar that cannot be had leaves the bar as it was.
  EXPECT_FALSE(SetMenuBar(9999));
  EXPECT_EQ(GetMenuBarID(), 9000);
  EXPECT_EQ(GetMenuHandle(9999), nullptr);
}

TEST_F(MenusTest, TheAdjustPassVisitsTitlesItemsAndSubmenus) {
  SetMenuAdjustHook(nullptr, AdjustHook);
  gDisabled = {9010};  // the submenu item: its items are still visited
  AdjustMenuBar(false);
  auto find = [](uint16_t command) -> const MenuAdjustRecord* {
    for (const auto& r : gAdjusted)
      if (r.command == command) return &r;
    return nullptr;
  };
  const MenuAdjustRecord* title = find(9000);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->hasSubmenu, 1);
  EXPECT_EQ(title->window, nullptr);
  const MenuAdjustRecord* sub = find(9010);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->hasSubmenu, 1);
  EXPECT_EQ(sub->descend, 1);
  const MenuAdjustRecord* second = find(9012);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->checked, 1);  // arrives as the item's mark
  EXPECT_EQ(second->enabled, 1);  // arrives 1
  EXPECT_EQ(second->hasSubmenu, 0);
  ASSERT_NE(find(8000), nullptr);  // the Font submenu's items
  // Applied: the disabled submenu item, the new text and mark.
  MenuRef file = GetMenuHandle(9000);
  EXPECT_FALSE(IsMenuItemEnabled(file, 5));
  MenuRef text = GetMenuHandle(9030);
  EXPECT_EQ(GetMenuItemText(text, 1), "Plain Text");
  EXPECT_TRUE(IsMenuItemChecked(text, 1));
  // An item the hook does not disable ends enabled, even one the resource disabled.
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(9020), 6));

  // Titles only.
  gAdjusted.clear();
  AdjustMenuBar(true);
  ASSERT_EQ(gAdjusted.size(), 3u);
  for (const auto& r : gAdjusted) EXPECT_EQ(r.titlesOnly, 1);
  // A disabled title disables the whole menu.
  gDisabled = {9020};
  AdjustMenuBar(true);
  EXPECT_FALSE(IsMenuEnabled(GetMenuHandle(9020)));
}

TEST_F(MenusTest, TheFrontWindowsHookRunsFirstAndCanEndTheChain) {
  WindowRef w = NewDoc(264);
  static int windowCalls = 0, globalCalls = 0;
  windowCalls = globalCalls = 0;
  SetMenuAdjustHook(w, [](MenuAdjustRecord* r) {
    ++windowCalls;
    EXPECT_NE(r->window, nullptr);
    return r->command == 9000;  // ends the chain for the File title only
  });
  SetMenuAdjustHook(nullptr, [](MenuAdjustRecord* r) {
    ++globalCalls;
    EXPECT_EQ(r->window, nullptr);
    return true;
  });
  AdjustMenuBar(true);
  EXPECT_EQ(windowCalls, 3);
  EXPECT_EQ(globalCalls, 2);
  SetMenuAdjustHook(w, nullptr);
}

TEST_F(MenusTest, TheAdjustHookRunsBeforeAKeyEquivalentIsMatched) {
  SetMenuAdjustHook(nullptr, AdjustHook);
  WindowRef w = NewDoc(264);
  UpdateWindows();
  // Ctrl+N: the hook runs over the bar, then the command with byKey.
  UserKeyDown(w, 'n', kEventControl | kEventShift);
  ASSERT_EQ(commands.records.size(), 1u);
  EXPECT_EQ(commands.records[0].command, 9001);
  EXPECT_EQ(commands.records[0].byKey, 1);
  EXPECT_EQ(commands.records[0].shiftDown, 1);
  EXPECT_EQ(commands.records[0].item, 1);
  auto adjustOfNew = std::find(commands.order.begin(), commands.order.end(), "adjust 9001");
  auto command = std::find(commands.order.begin(), commands.order.end(), "command 9001");
  EXPECT_LT(adjustOfNew, command);
  EXPECT_TRUE(log.Of(w, kKeyMessage).empty());  // the key was used up

  // Disabled by the hook: the key does nothing, not even reach the window.
  gDisabled = {9001};
  commands.records.clear();
  UserKeyDown(w, 'N', kEventControl);
  EXPECT_TRUE(commands.records.empty());
  EXPECT_TRUE(log.Of(w, kKeyMessage).empty());
  // Under a disabled title likewise.
  gDisabled = {9020};
  UserKeyDown(w, 'X', kEventControl);
  EXPECT_TRUE(commands.records.empty());
  // A key no item has goes to the window.
  gDisabled.clear();
  UserKeyDown(w, 'J', kEventControl);
  EXPECT_TRUE(commands.records.empty());
  EXPECT_EQ(log.Of(w, kKeyMessage).size(), 1u);
}

TEST_F(MenusTest, WithoutHooksTheResourcesStatesCount) {
  WindowRef w = NewDoc(264);
  UserKeyDown(w, 'D', kEventControl);  // 9021 is disabled in its resource
  EXPECT_TRUE(commands.records.empty());
  EXPECT_TRUE(log.Of(w, kKeyMessage).empty());
  UserKeyDown(w, 'W', kEventControl);  // Close Window: left to the kit, which closes
  ASSERT_EQ(commands.records.size(), 1u);
  EXPECT_EQ(commands.records[0].command, kCloseCommand);
  commands.answer = 0;
  UserKeyDown(w, 'W', kEventControl);
  EXPECT_FALSE(IsValidWindow(w));
}

TEST_F(MenusTest, CommandRecordsReachTheHandlerWithTheFrontWindow) {
  WindowRef back = NewDoc(264, "Back");
  WindowRef front = NewDoc(265, "Front");
  EXPECT_TRUE(ChooseMenuItem(9000, 4, kEventAlt));
  ASSERT_EQ(commands.records.size(), 1u);
  const MenuCommandRecord& r = commands.records[0];
  EXPECT_EQ(r.kind, kMenuCommandKind);
  EXPECT_EQ(r.command, 9003);
  EXPECT_EQ(r.item, 4);
  EXPECT_EQ(r.byKey, 0);
  EXPECT_EQ(r.optionDown, 1);
  EXPECT_EQ(commands.windows[0], front);
  // A disabled item or a separator cannot be chosen.
  EXPECT_FALSE(ChooseMenuItem(9000, 3, 0));
  EXPECT_FALSE(ChooseMenuItem(9020, 6, 0));
  EXPECT_EQ(commands.records.size(), 1u);

  // By id from code: the same road, only the command filled.
  commands.records.clear();
  EXPECT_EQ(DoMenuCommandId(nullptr, 2711), 1);
  ASSERT_EQ(commands.records.size(), 1u);
  EXPECT_EQ(commands.records[0].command, 2711);
  EXPECT_EQ(commands.records[0].item, 0);

  // Left by the handler: the front window's procedure gets kCommandMessage, then
  // the kit's standard handling closes the front window for 203.
  commands.answer = 0;
  EXPECT_EQ(DoMenuCommandId(nullptr, 7777), 0);
  auto cm = log.Of(front, kCommandMessage);
  ASSERT_EQ(cm.size(), 1u);
  EXPECT_EQ(cm[0].command, 7777);
  EXPECT_EQ(DoMenuCommandId(nullptr, kCloseCommand), 1);
  EXPECT_FALSE(IsValidWindow(front));
  EXPECT_TRUE(IsValidWindow(back));
  WindowRef other = NewDoc(265, "Other");
  EXPECT_EQ(DoMenuCommandId(nullptr, 2203), 1);  // the program's own Close, left to the kit
  EXPECT_FALSE(IsValidWindow(other));
  EXPECT_EQ(DoMenuCommandId(nullptr, 2204), 0);  // nothing standard about it
  EXPECT_TRUE(IsValidWindow(back));

  // The handler may rewrite the command for the standard handling: Exit as 208.
  static int asked = 0;
  asked = 0;
  GetApplicationBlock()->quitHook = [] {
    ++asked;
    return false;  // refused: the program keeps running
  };
  commands.hook = [](MenuCommandRecord* rec) {
    if (rec->command == 2218) rec->command = kQuitCommand;
  };
  DoMenuCommandId(nullptr, 2218);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(QuitRequested());
  GetApplicationBlock()->quitHook = [] { return true; };
  DoMenuCommandId(nullptr, 2218);
  EXPECT_TRUE(QuitRequested());
}

TEST_F(MenusTest, TheFontsItemBecomesTheInstalledFonts) {
  std::vector<std::string> fonts = GetInstalledFontNames();
  ASSERT_FALSE(fonts.empty());
  MenuRef font = GetMenuHandle(9031);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(ExpandFontsItem(font), int16_t(fonts.size()));
  ASSERT_EQ(CountMenuItems(font), int16_t(2 + fonts.size()));
  EXPECT_EQ(GetMenuItemText(font, 1), "Default Font");
  for (size_t i = 0; i < fonts.size(); ++i) {
    EXPECT_EQ(GetMenuItemText(font, int16_t(3 + i)), fonts[i]);
    EXPECT_EQ(GetMenuItemCommandID(font, int16_t(3 + i)), 8000);
  }
  EXPECT_EQ(ExpandFontsItem(font), 0);  // nothing left to expand
  // Choosing a font gives the font's number in the list as the item.
  size_t k = std::min<size_t>(fonts.size(), 3);
  EXPECT_TRUE(ChooseMenuItem(9031, int16_t(2 + k), 0));
  ASSERT_EQ(commands.records.size(), 1u);
  EXPECT_EQ(commands.records[0].command, 8000);
  EXPECT_EQ(commands.records[0].item, int16_t(k));
  // AppendResMenu with the fonts: one item per font, ids from the menu's block.
  MenuRef list = NewMenu(90, "Fonts");
  AppendResMenu(list, "fonts");
  ASSERT_EQ(CountMenuItems(list), int16_t(fonts.size()));
  EXPECT_EQ(GetMenuItemCommandID(list, 1), 9001);
  EXPECT_EQ(GetMenuItemText(list, 2), fonts[1 % fonts.size()]);
}

TEST_F(MenusTest, ItemsChangeByNumberAndByCommand) {
  MenuRef window = NewMenu(6100, "&Window");
  EXPECT_EQ(AppendMenuItem(window, "None", 0), 1);
  EXPECT_EQ(AppendMenuItem(window, "B", 6102), 2);
  EXPECT_EQ(InsertMenuItem(window, 0, "A", 6101), 1);
  EXPECT_EQ(AppendMenuItem(window, "-", 0), 4);
  EXPECT_TRUE(IsMenuItemSeparator(window, 4));
  DeleteMenuItem(window, 2);
  EXPECT_EQ(CountMenuItems(window), 3);
  EXPECT_EQ(GetMenuItemText(window, 2), "B");
  SetMenuItemText(window, 2, "Board 2");
  SetMenuItemIconID(window, 2, 1129);
  EXPECT_EQ(GetMenuItemIconID(window, 2), 1129);
  EXPECT_EQ(GetMenuItemText(window, 2), "Board 2");
  // Out-of-range numbers do nothing.
  DeleteMenuItem(window, 0);
  DeleteMenuItem(window, 9);
  SetMenuItemText(window, 9, "x");
  EXPECT_EQ(CountMenuItems(window), 3);
  // By command, over the bar's menus.
  EnableMenuCommand(9012, false);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(9010), 2));
  CheckMenuCommand(9012, false);
  EXPECT_FALSE(IsMenuItemChecked(GetMenuHandle(9010), 2));
  CheckMenuCommand(9011, true);
  EXPECT_TRUE(IsMenuItemChecked(GetMenuHandle(9010), 1));
}

int16_t NoProc(DialogRef, const DialogMessage*) { return 0; }

TEST_F(MenusTest, TheTextCommandsWorkOnTheFrontDialogsEditItem) {
  SetCommandHandler(nullptr);
  auto* clipboard = QGuiApplication::clipboard();
  ASSERT_NE(clipboard, nullptr);
  clipboard->setText(QStringLiteral("77"));
  presenter.ExpectDialog(9001)
      .Inspect([](DialogRef d) {
        SelectDialogItemText(d, 4, 0, 2);  // "10"
        SendCommand(nullptr, kCopyCommand, 0);
        SelectDialogItemText(d, 4, 1, 2);
        SendCommand(nullptr, kPasteCommand, 0);  // "1" + "10"
        SelectDialogItemText(d, 4, 0, 1);
        SendCommand(nullptr, kCutCommand, 0);  // "10", clipboard "1"
        SelectDialogItemText(d, 4, 1, 2);
        SendCommand(nullptr, kClearCommand, 0);  // "1"
      })
      .ExpectText(4, "1")
      .Hit(1);
  EXPECT_EQ(RunModalDialog(9001, 0, NoProc, nullptr), 1);
  EXPECT_EQ(clipboard->text(), QStringLiteral("1"));
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

}  // namespace

namespace {

TEST_F(MenusTest, MenusMadeAtRunTimeGoOnAndOffTheBar) {
  MenuRef extra = NewMenu(9400, "Extra");
  AppendMenuItem(extra, "One", 9401);
  InsertMenu(extra, 0);
  std::vector<MenuRef> bar = GetMenuBarMenus();
  ASSERT_EQ(bar.size(), 4u);
  EXPECT_EQ(GetMenuID(bar.back()), 9400);
  InsertMenu(extra, 0);  // once only
  EXPECT_EQ(GetMenuBarMenus().size(), 4u);
  EXPECT_TRUE(ChooseMenuItem(9400, 1, 0));
  EXPECT_EQ(commands.records.back().command, 9401);
  // Before a menu of the bar.
  DeleteMenu(9400);
  EXPECT_EQ(GetMenuBarMenus().size(), 3u);
  InsertMenu(extra, GetMenuID(GetMenuBarMenus()[1]));
  EXPECT_EQ(GetMenuID(GetMenuBarMenus()[1]), 9400);
  // Disposed: off the bar and forgotten.
  DisposeMenu(9400);
  EXPECT_EQ(GetMenuBarMenus().size(), 3u);
  EXPECT_EQ(GetMenuHandle(9400), nullptr);
  // A bar shown later is its resource's bar.
  InsertMenu(NewMenu(9400, "Again"), 0);
  ASSERT_TRUE(SetMenuBar(9000));
  EXPECT_EQ(GetMenuBarMenus().size(), 3u);
}

TEST_F(MenusTest, APopUpMenuAnswersTheChosenCommand) {
  MenuRef pop = NewMenu(9401, "Pop");
  AppendMenuItem(pop, "First", 9411);
  AppendMenuItem(pop, "Off", 9412);
  EnableMenuItem(pop, 2, false);
  int16_t sub = AppendMenuItem(pop, "More", 9402);
  SetMenuItemSubmenu(pop, sub, 9402);
  AppendMenuItem(NewMenu(9402, "More"), "Inner", 9421);
  presenter.ChoosePopUp(9421);
  EXPECT_EQ(PopUpMenuSelect(pop, Point{10, 10}), 9421);
  presenter.ChoosePopUp(0);
  EXPECT_EQ(PopUpMenuSelect(pop, Point{10, 10}), 0);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  // A disabled item cannot be chosen; a pop-up with no choice queued is a failure.
  presenter.ChoosePopUp(9412);
  EXPECT_EQ(PopUpMenuSelect(pop, Point{10, 10}), 0);
  EXPECT_EQ(PopUpMenuSelect(pop, Point{10, 10}), 0);
  EXPECT_EQ(presenter.Failures().size(), 2u);
  EXPECT_EQ(presenter.PopUps(), (std::vector<int16_t>{9401, 9401, 9401, 9401}));
}

}  // namespace
