/*
 * Holds the program's menus in one table keyed by id, filled from resource files on first use or
 * by program calls, and the menu bar as an ordered list of ids into that table. Menu text is
 * parsed into specs, which Register turns into the records that a MenuRef points to. Before a key
 * is looked up, the adjust hooks get a chance to enable, check or rename items. A chosen item
 * becomes a command record that is offered to the program's handler, then to the front window,
 * then to the built-in Close, Quit and edit commands. The table, bar, hook and handler are
 * file-wide state that ResetMenus clears together.
 */
#include "platform/ui/Menus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/KitInternal.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/ResourceText.h"

// An item takes one of three forms: a separator, an opener (submenu not 0) or a command. Searches
// by key or command pass over separators and openers, and Choose refuses both, so the command and
// key of an opener have no effect there.
struct MenuItemRecord {
  bool separator = false;
  std::string text;
  uint16_t command = 0;
  char key = 0;
  bool enabled = true;
  bool checked = false;
  // Id of the menu this item opens, 0 for none. It is resolved through GetMenuHandle at each use,
  // so the target may be loaded later than this item or replaced.
  int16_t submenu = 0;
  int16_t iconId = 0;
  int16_t fontNumber = 0;  // an item put in for a font: its number in the font list
};

// Owned by gMenus; a MenuRef is a plain pointer to it. The pointer survives other menus coming and
// going, but not DisposeMenu, ResetMenus or a new menu registered under the same id. Item numbers
// are positions in items counted from 1.
struct MenuRecord {
  int16_t id = 0;
  std::string title;
  bool enabled = true;
  std::vector<MenuItemRecord> items;
};

namespace {

// Keeps item numbers well inside int16_t, which the item calls cast to.
constexpr size_t kMaxMenuItems = 2000;
// Ends the recursion when menus open each other in a circle. The parser rejects only a menu that
// names itself, so A opening B opening A gets as far as the walkers, which stop here.
constexpr int kMaxSubmenuDepth = 8;
// An item whose whole text equals this is the placeholder that ExpandFontsItem replaces.
const char* const kFontsItemText = "<fonts>";

// A menu can be in this table without being in the bar, for example a submenu or one opened as a
// pop-up.
std::map<int16_t, std::unique_ptr<MenuRecord>> gMenus;
int16_t gBarId = 0;
// The bar in display order, as ids rather than pointers, so replacing a menu's record leaves no
// dangling entry here.
std::vector<int16_t> gBarMenus;
MenuAdjustHook gGlobalHook = nullptr;
CommandHandler gCommandHandler = nullptr;

void Changed() { GetPresenter()->MenuBarChanged(); }

// Turns a 1-based item number into its record, or null for a null menu or a number out of range;
// the item calls below rely on that to ignore bad arguments. The pointer is good only until items
// are added or removed, since the vector may move them.
MenuItemRecord* ItemOf(MenuRef menu, int16_t item) {
  if (!menu || item < 1 || item > int16_t(menu->items.size())) return nullptr;
  return &menu->items[size_t(item - 1)];
}

// Splits a trailing "`X" key equivalent (or "`Del", the Delete key's label)
// off an item text.
void SplitKeyEquivalent(std::string& text, char& key) {
  // "Cut`X" becomes "Cut" with key 'X'. A text that is nothing but "`Del" is left alone, because
  // the size test asks for more than the suffix.
  constexpr std::string_view kDel = "`Del";
  if (text.size() > kDel.size() && text.compare(text.size() - kDel.size(), kDel.size(), kDel) == 0) {
    key = kDeleteKeyLabel;
    text.resize(text.size() - kDel.size());
    return;
  }
  // The cast matters: isalnum is undefined for negative values, which accented characters have
  // where char is signed.
  if (text.size() >= 2 && text[text.size() - 2] == '`' && std::isalnum(static_cast<unsigned char>(text.back()))) {
    key = UpperAscii(text.back());
    text.resize(text.size() - 2);
  }
}

// Copies the spec into a fresh record and puts it in the table. A menu already there under the id
// is destroyed, so old MenuRefs to it become invalid; LoadMenuFile checks for that first, NewMenu
// does not.
MenuRef Register(const MenuSpec& spec) {
  auto menu = std::make_unique<MenuRecord>();
  menu->id = spec.id;
  menu->title = spec.title;
  menu->enabled = spec.enabled;
  for (const auto& s : spec.items) {
    MenuItemRecord item;
    item.separator = s.separator;
    item.text = s.text;
    item.command = s.command;
    item.key = s.key;
    item.enabled = s.enabled;
    item.checked = s.checked;
    item.submenu = s.submenu;
    item.iconId = s.iconId;
    menu->items.push_back(std::move(item));
  }
  MenuRef ref = menu.get();
  gMenus[spec.id] = std::move(menu);
  return ref;
}

// Loads the menus of one resource file; those already loaded are kept as they are.
bool LoadMenuFile(int32_t fileId) {
  std::string text;
  if (!LoadResource("menus", fileId, "menu", text)) return false;
  std::vector<MenuSpec> specs;
  std::string error;
  // The whole file is parsed before anything is registered, so a file with an error adds none of
  // its menus.
  if (!ParseMenuResource(text, specs, &error)) {
    std::fprintf(stderr, "menus/%d.menu: %s\n", int(fileId), error.c_str());
    return false;
  }
  // Skipping known ids preserves changes the program made to a loaded menu and keeps its MenuRefs
  // valid. The result is true even if the file did not define the menu numbered like the file, so
  // GetMenuHandle looks in the table again.
  for (const auto& spec : specs)
    if (!gMenus.count(spec.id)) Register(spec);
  return true;
}

bool ModalUp() { return FrontDialog() != nullptr; }

// ---- Adjusting --------------------------------------------------------------------

struct HookChain {
  // Filled once per adjusting pass, so a hook that installs another hook does not affect the pass
  // that is running.
  WindowRef window = nullptr;
  MenuAdjustHook windowHook = nullptr;
  MenuAdjustHook globalHook = nullptr;
};

// The window's hook goes first, and a nonzero answer ends the chain. Otherwise the global hook
// gets the same record, including whatever the window hook changed in it, but with window set to
// null.
void RunHooks(const HookChain& chain, MenuAdjustRecord& record) {
  if (chain.windowHook) {
    record.window = chain.window;
    if (chain.windowHook(&record)) return;
  }
  if (chain.globalHook) {
    record.window = nullptr;
    chain.globalHook(&record);
  }
}

void AdjustItems(const HookChain& chain, MenuRef menu, bool modalUp, int depth) {
  // Hooks may add and delete items (the Window menu): index, never iterators.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    if (menu->items[i].separator) continue;
    // A length-prefixed string: byte 0 is the length, so at most 255 characters follow and the
    // buffer cannot be outgrown by a valid one. A length of 0 after the hooks means the item keeps
    // its text.
    unsigned char text[256] = {0};
    MenuAdjustRecord r{};
    r.itemText = text;
    const bool hasSubmenu = menu->items[i].submenu != 0;
    // An opener has no command of its own to report, so the hook sees the id of the menu it opens,
    // and hasSubmenu tells the two kinds of number apart.
    r.command = hasSubmenu ? uint16_t(menu->items[i].submenu) : menu->items[i].command;
    // Starts from enabled whatever the item's present state, so with a hook installed an item
    // stays disabled only if a hook clears this on each pass. The check mark, by contrast, starts
    // from its present state.
    r.enabled = 1;
    r.checked = menu->items[i].checked ? 1 : 0;
    r.hasSubmenu = hasSubmenu ? 1 : 0;
    r.descend = r.hasSubmenu;
    r.modalUp = modalUp ? 1 : 0;
    r.titlesOnly = 0;
    RunHooks(chain, r);
    // A hook may have shortened the menu, so the index is tested again. The reference is taken
    // only now because an insertion inside the hook could have moved the items.
    if (i >= menu->items.size()) break;
    MenuItemRecord& item = menu->items[i];
    if (!hasSubmenu) item.checked = r.checked != 0;
    if ((r.enabled != 0) != item.enabled) item.enabled = r.enabled != 0;
    if (text[0] > 0) item.text.assign(reinterpret_cast<char*>(text + 1), text[0]);
    if (hasSubmenu && r.descend && depth < kMaxSubmenuDepth) {
      if (MenuRef sub = GetMenuHandle(item.submenu)) AdjustItems(chain, sub, modalUp, depth + 1);
    }
  }
}

// Finds an enabled item with the key in the menu and its submenus.
bool FindKey(MenuRef menu, char key, int depth, MenuRef* found, int16_t* foundItem, bool* enabled) {
  // Searches depth first in item order and stops at the first item with the key, enabled or not;
  // *enabled tells the caller which it was.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItemRecord& item = menu->items[i];
    if (item.separator) continue;
    if (item.submenu) {
      if (depth >= kMaxSubmenuDepth) continue;
      MenuRef sub = GetMenuHandle(item.submenu);
      if (sub && FindKey(sub, key, depth + 1, found, foundItem, enabled)) {
        // Applied at each level on the way back out, so one disabled opener or submenu on the path
        // disables the match. The flag of the menu the search began in is left to the caller.
        if (!item.enabled || !sub->enabled) *enabled = false;
        return true;
      }
      continue;
    }
    if (item.key == key) {
      *found = menu;
      *foundItem = int16_t(i + 1);
      *enabled = item.enabled;
      return true;
    }
  }
  return false;
}

// Calls f with the menu that holds the item and its 1-based number, an opener before the contents
// of its submenu. Separators and openers are passed too, so callers filter them, and there is no
// way to stop early.
template <typename F>
void ForEachBarItem(MenuRef menu, int depth, F&& f) {
  for (size_t i = 0; i < menu->items.size(); ++i) {
    f(menu, int16_t(i + 1));
    if (menu->items[i].submenu && depth < kMaxSubmenuDepth)
      if (MenuRef sub = GetMenuHandle(menu->items[i].submenu)) ForEachBarItem(sub, depth + 1, f);
  }
}

// ---- The text commands of the front dialog ------------------------------------------

std::string ClipboardText() {
  // The cast gives null when there is no application object or it has no GUI; the clipboard then
  // reads as empty. Qt's text is converted because dialog text is handled here as Windows-1252.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QClipboard* clip = app->clipboard()) return Utf8ToWin1252(clip->text().toStdString());
  return std::string();
}

void SetClipboardText(const std::string& text) {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QClipboard* clip = app->clipboard()) clip->setText(QString::fromStdString(Win1252ToUtf8(text)));
}

// Offers the command to the front dialog first and edits the keyboard item's text only if the
// dialog did not take it. False means there was no running dialog; with one, the command counts as
// used even when there was nothing to edit.
bool DialogTextCommand(uint16_t command) {
  DialogRef dialog = FrontDialog();
  if (!dialog || DialogHasEnded(dialog)) return false;
  DialogMessage m{};
  m.kind = kDialogCommand;
  m.command = command;
  // The message may itself end the dialog, so this is tested again before its items are read.
  if (SendDialogMessage(dialog, m) || DialogHasEnded(dialog)) return true;
  int16_t item = GetDialogKeyboardItem(dialog);
  if (!item) return true;
  std::string text = GetDialogItemText(dialog, item);
  int16_t first = 0, last = 0;
  GetDialogSelection(dialog, &first, &last);
  // Both ends are brought inside the text before substr and erase use them: with 5 characters and
  // a selection of 2 to 32767, a is 2 and b is 5. Reversed ends are swapped so that b - a cannot
  // wrap around.
  size_t a = std::min<size_t>(size_t(std::max<int16_t>(first, 0)), text.size());
  size_t b = std::min<size_t>(size_t(std::max<int16_t>(last, 0)), text.size());
  if (b < a) std::swap(a, b);
  std::string selected = text.substr(a, b - a);
  switch (command) {
    case kCopyCommand:
      // An empty selection leaves what is on the clipboard in place; Cut does the same.
      if (!selected.empty()) SetClipboardText(selected);
      return true;
    case kCutCommand:
      if (selected.empty()) return true;
      SetClipboardText(selected);
      text.erase(a, b - a);
      break;
    case kPasteCommand: {
      std::string paste = ClipboardText();
      // Line breaks are dropped, so several copied lines arrive joined as one.
      paste.erase(std::remove_if(paste.begin(), paste.end(), [](char c) { return c == '\r' || c == '\n'; }),
                  paste.end());
      text.replace(a, b - a, paste);
      // The cut is made at the end of the whole text, so characters behind the insertion go before
      // the pasted ones do. The caret normally lands after the paste (a of 3 and 4 characters give
      // 7) but is held to the shortened length.
      size_t limit = size_t(kMaxDialogItemText);
      if (text.size() > limit) text.resize(limit);
      a = std::min(a + paste.size(), text.size());
      break;
    }
    case kClearCommand:
      text.erase(a, b - a);
      break;
    default:
      return true;
  }
  // Cut, Paste and Clear end here with the new text; equal ends leave a caret and no selection.
  DialogUserEditText(dialog, item, text, int16_t(a), int16_t(a));
  return true;
}

}  // namespace

// ---- Menus ---------------------------------------------------------------------------

MenuRef GetMenuHandle(int16_t menuId) {
  // Looks in the table, then in the file numbered like the menu, then in the other menu files one
  // by one until one defines it. Files read on the way register all their menus. A miss is not
  // remembered, so asking again for an unknown id searches the files again.
  auto it = gMenus.find(menuId);
  if (it != gMenus.end()) return it->second.get();
  if (LoadMenuFile(menuId)) {
    it = gMenus.find(menuId);
    if (it != gMenus.end()) return it->second.get();
  }
  // A submenu defined inside another menu's file.
  for (int32_t id : ListResourceIds("menus", "menu")) {
    if (id == menuId) continue;
    // The result is ignored on purpose of the search: a file that fails to load must not stop it,
    // and the table lookup that follows decides.
    LoadMenuFile(id);
    it = gMenus.find(menuId);
    if (it != gMenus.end()) return it->second.get();
  }
  return nullptr;
}

// Starts an empty menu that replaces any menu loaded under the id. It does not appear in the bar
// until InsertMenu puts it there.
MenuRef NewMenu(int16_t menuId, std::string_view title) {
  MenuSpec spec;
  spec.id = menuId;
  spec.title.assign(title.substr(0, 255));
  MenuRef m = Register(spec);
  Changed();
  return m;
}

int16_t GetMenuID(MenuRef menu) { return menu ? menu->id : 0; }
std::string GetMenuTitle(MenuRef menu) { return menu ? menu->title : std::string(); }
bool IsMenuEnabled(MenuRef menu) { return menu && menu->enabled; }

int16_t CountMenuItems(MenuRef menu) { return menu ? int16_t(menu->items.size()) : 0; }

// Returns the new item's number, or 0 for a null or full menu. Position 0 inserts at the front and
// one past the end appends: with 5 items, afterItem 9 is clamped to 5 and the result is 6. Later
// items move up by one number.
int16_t InsertMenuItem(MenuRef menu, int16_t afterItem, std::string_view text, uint16_t command) {
  if (!menu || menu->items.size() >= kMaxMenuItems) return 0;
  afterItem = std::clamp<int16_t>(afterItem, 0, int16_t(menu->items.size()));
  MenuItemRecord item;
  // A lone "-" makes a separator, and the command passed with it is dropped.
  if (text == "-") {
    item.separator = true;
  } else {
    item.text.assign(text.substr(0, 255));
    SplitKeyEquivalent(item.text, item.key);
    item.command = command;
  }
  menu->items.insert(menu->items.begin() + afterItem, std::move(item));
  Changed();
  return int16_t(afterItem + 1);
}

int16_t AppendMenuItem(MenuRef menu, std::string_view text, uint16_t command) {
  return InsertMenuItem(menu, CountMenuItems(menu), text, command);
}

void DeleteMenuItem(MenuRef menu, int16_t item) {
  if (!ItemOf(menu, item)) return;
  menu->items.erase(menu->items.begin() + (item - 1));
  Changed();
}

bool IsMenuItemSeparator(MenuRef menu, int16_t item) {
  MenuItemRecord* i = ItemOf(menu, item);
  return i && i->separator;
}

// Takes the text literally: unlike InsertMenuItem it does not split off a key equivalent, and the
// item's present key stays.
void SetMenuItemText(MenuRef menu, int16_t item, std::string_view text) {
  MenuItemRecord* i = ItemOf(menu, item);
  if (!i || i->separator) return;
  i->text.assign(text.substr(0, 255));
  Changed();
}
std::string GetMenuItemText(MenuRef menu, int16_t item) {
  MenuItemRecord* i = ItemOf(menu, item);
  return i ? i->text : std::string();
}
void SetMenuItemCommandID(MenuRef menu, int16_t item, uint16_t command) {
  if (MenuItemRecord* i = ItemOf(menu, item)) i->command = command;
}
uint16_t GetMenuItemCommandID(MenuRef menu, int16_t item) {
  MenuItemRecord* i = ItemOf(menu, item);
  return i ? i->command : 0;
}
void EnableMenuItem(MenuRef menu, int16_t item, bool enabled) {
  MenuItemRecord* i = ItemOf(menu, item);
  // Returning when nothing changes spares the presenter a needless update, so this can be called
  // freely with the same state.
  if (!i || i->enabled == enabled) return;
  i->enabled = enabled;
  Changed();
}
bool IsMenuItemEnabled(MenuRef menu, int16_t item) {
  MenuItemRecord* i = ItemOf(menu, item);
  // A separator's own flag defaults to true, hence the extra test.
  return i && i->enabled && !i->separator;
}
void CheckMenuItem(MenuRef menu, int16_t item, bool checked) {
  MenuItemRecord* i = ItemOf(menu, item);
  if (!i || i->checked == checked) return;
  i->checked = checked;
  Changed();
}
bool IsMenuItemChecked(MenuRef menu, int16_t item) {
  MenuItemRecord* i = ItemOf(menu, item);
  return i && i->checked;
}
char GetMenuItemKey(MenuRef menu, int16_t item) {
  MenuItemRecord* i = ItemOf(menu, item);
  return i ? i->key : 0;
}
void SetMenuItemIconID(MenuRef menu, int16_t item, int16_t iconId) {
  MenuItemRecord* i = ItemOf(menu, item);
  if (!i || i->iconId == iconId) return;
  i->iconId = iconId;
  Changed();
}
int16_t GetMenuItemIconID(MenuRef menu, int16_t item) {
  MenuItemRecord* i = ItemOf(menu, item);
  return i ? i->iconId : 0;
}
void SetMenuItemSubmenu(MenuRef menu, int16_t item, int16_t submenuId) {
  MenuItemRecord* i = ItemOf(menu, item);
  if (!i || i->separator) return;
  // The id is stored unchecked and resolved when the item is walked or opened; 0 turns an opener
  // back into a command item.
  i->submenu = submenuId;
  Changed();
}
int16_t GetMenuItemSubmenu(MenuRef menu, int16_t item) {
  MenuItemRecord* i = ItemOf(menu, item);
  return i ? i->submenu : 0;
}

// Gives the first match in walking order. The number counts within *found, which may be a submenu
// of the menu passed in. Without a match *found becomes null, but with a null menu it is not
// written.
int16_t FindMenuItemByCommand(MenuRef menu, uint16_t command, MenuRef* found) {
  if (!menu) return 0;
  MenuRef where = nullptr;
  int16_t at = 0;
  ForEachBarItem(menu, 0, [&](MenuRef m, int16_t i) {
    const MenuItemRecord& item = m->items[size_t(i - 1)];
    // The walk cannot be stopped, so testing at keeps later matches from replacing the first.
    if (!at && !item.separator && !item.submenu && item.command == command) {
      where = m;
      at = i;
    }
  });
  if (found) *found = where;
  return at;
}

// Replaces each placeholder with one item per installed font and returns how many were added. The
// new items share the placeholder's command, so a handler tells them apart by the font number that
// Choose puts in the record. With no fonts the placeholder simply goes.
int16_t ExpandFontsItem(MenuRef menu) {
  if (!menu) return 0;
  std::vector<std::string> fonts = GetInstalledFontNames();
  int16_t added = 0;
  size_t i = 0;
  while (i < menu->items.size()) {
    if (menu->items[i].separator || menu->items[i].text != kFontsItemText) {
      ++i;
      continue;
    }
    MenuItemRecord model = menu->items[i];
    menu->items.erase(menu->items.begin() + ptrdiff_t(i));
    // Counted after the placeholder is gone: a menu of 1995 items has room for 6 fonts, and the
    // remaining fonts are left out.
    size_t room = kMaxMenuItems > menu->items.size() ? kMaxMenuItems - menu->items.size() : 0;
    size_t count = std::min(fonts.size(), room);
    for (size_t f = 0; f < count; ++f) {
      MenuItemRecord item = model;
      item.text = fonts[f].substr(0, 255);
      item.key = 0;
      item.checked = false;
      // Counted from 1 because 0 marks an item that is not a font.
      item.fontNumber = int16_t(std::min<size_t>(f + 1, 32767));
      menu->items.insert(menu->items.begin() + ptrdiff_t(i + f), std::move(item));
    }
    // Steps over the inserted names, so a font whose name equals the placeholder is not expanded
    // in turn.
    i += count;
    added = int16_t(added + count);
  }
  Changed();
  return added;
}

void AppendResMenu(MenuRef menu, std::string_view resourceKind) {
  if (!menu) return;
  if (resourceKind == "fonts" || resourceKind == "FONT") {
    for (const std::string& name : GetInstalledFontNames()) {
      if (menu->items.size() >= kMaxMenuItems) break;
      int16_t n = int16_t(menu->items.size() + 1);
      MenuItemRecord item;
      item.text = name.substr(0, 255);
      // Same numbering as a "*" command in a menu file: menu id times 100 plus the item number, so
      // the third item of menu 12 gets 1203. Results above 65535 are clamped, and such items then
      // share that one command.
      item.command = uint16_t(std::clamp<int32_t>(menu->id * 100 + n, 0, 65535));
      item.fontNumber = int16_t(n);
      menu->items.push_back(std::move(item));
    }
  } else {
    std::string kind(resourceKind);
    for (int32_t id : ListResourceIds(kind, "*")) {
      if (menu->items.size() >= kMaxMenuItems) break;
      int16_t n = int16_t(menu->items.size() + 1);
      MenuItemRecord item;
      // Resources of other kinds are listed by their number, and these items have no font number.
      item.text = std::to_string(id);
      item.command = uint16_t(std::clamp<int32_t>(menu->id * 100 + n, 0, 65535));
      menu->items.push_back(std::move(item));
    }
  }
  Changed();
}

// Reaches each command item with this id in the bar's menus and their submenus; menus outside the
// bar are untouched. The presenter is told once at the end, and only if some flag really changed.
void EnableMenuCommand(uint16_t command, bool enabled) {
  bool changed = false;
  for (int16_t id : gBarMenus)
    if (MenuRef m = GetMenuHandle(id))
      ForEachBarItem(m, 0, [&](MenuRef menu, int16_t i) {
        MenuItemRecord& item = menu->items[size_t(i - 1)];
        if (!item.separator && !item.submenu && item.command == command && item.enabled != enabled) {
          item.enabled = enabled;
          changed = true;
        }
      });
  if (changed) Changed();
}

void CheckMenuCommand(uint16_t command, bool checked) {
  bool changed = false;
  for (int16_t id : gBarMenus)
    if (MenuRef m = GetMenuHandle(id))
      ForEachBarItem(m, 0, [&](MenuRef menu, int16_t i) {
        MenuItemRecord& item = menu->items[size_t(i - 1)];
        if (!item.separator && !item.submenu && item.command == command && item.checked != checked) {
          item.checked = checked;
          changed = true;
        }
      });
  if (changed) Changed();
}

// ---- Menu bars ------------------------------------------------------------------------

bool SetMenuBar(int16_t barId) {
  std::string text;
  if (!LoadResource("menubars", barId, "menubar", text)) {
    std::fprintf(stderr, "menu bar %d: no resource\n", int(barId));
    return false;
  }
  int16_t id = 0;
  std::vector<int16_t> menus;
  std::string error;
  if (!ParseMenuBarResource(text, &id, menus, &error)) {
    std::fprintf(stderr, "menubars/%d.menubar: %s\n", int(barId), error.c_str());
    return false;
  }
  // Each menu is loaded before the bar is touched, so a missing one leaves the old bar in place.
  for (int16_t m : menus) {
    if (!GetMenuHandle(m)) {
      std::fprintf(stderr, "menu bar %d: menu %d is missing\n", int(barId), int(m));
      return false;
    }
  }
  gBarId = barId;
  gBarMenus = std::move(menus);
  Changed();
  return true;
}

int16_t GetMenuBarID() { return gBarId; }

// Ids that no longer resolve are left out, so a position in the result need not match the position
// in the bar.
std::vector<MenuRef> GetMenuBarMenus() {
  std::vector<MenuRef> out;
  for (int16_t id : gBarMenus)
    if (MenuRef m = GetMenuHandle(id)) out.push_back(m);
  return out;
}

void DrawMenuBar() { Changed(); }

// Inserting 9 before 2 in a bar of 1, 2, 3 gives 1, 9, 2, 3. A beforeId of 0 or one not in the bar
// puts the menu last, and a menu already in the bar keeps its place.
void InsertMenu(MenuRef menu, int16_t beforeId) {
  if (!menu) return;
  if (std::find(gBarMenus.begin(), gBarMenus.end(), menu->id) != gBarMenus.end()) return;
  auto before = beforeId ? std::find(gBarMenus.begin(), gBarMenus.end(), beforeId) : gBarMenus.end();
  gBarMenus.insert(before, menu->id);
  Changed();
}

// Only takes the menu off the bar. Its record and MenuRefs stay valid, so InsertMenu can put it
// back with its items intact.
void DeleteMenu(int16_t menuId) {
  auto it = std::find(gBarMenus.begin(), gBarMenus.end(), menuId);
  if (it == gBarMenus.end()) return;
  gBarMenus.erase(it);
  Changed();
}

// The id leaves the bar as well as the table; left in the bar, it would make the next
// GetMenuHandle load the menu afresh from its file.
void DisposeMenu(int16_t menuId) {
  DeleteMenu(menuId);
  if (gMenus.erase(menuId)) Changed();
}

uint16_t PopUpMenuSelect(MenuRef menu, Point where) {
  if (!menu) return 0;
  return GetPresenter()->RunPopUpMenu(menu, where);
}

// ---- Adjusting ------------------------------------------------------------------------------

void SetMenuAdjustHook(WindowRef window, MenuAdjustHook hook) {
  // With no window the hook becomes the global one, which runs after the front window's. A null
  // hook removes the one in place.
  if (!window) {
    gGlobalHook = hook;
    return;
  }
  if (IsValidWindow(window)) window->adjustHook = hook;
}

void AdjustMenuBar(bool titlesOnly) {
  HookChain chain;
  chain.window = FrontWindow();
  chain.windowHook = chain.window ? chain.window->adjustHook : nullptr;
  chain.globalHook = gGlobalHook;
  // Without hooks nothing is recomputed, and items keep the flags set by EnableMenuItem and
  // CheckMenuItem.
  if (!chain.windowHook && !chain.globalHook) return;
  const bool modalUp = ModalUp();
  std::vector<int16_t> bar = gBarMenus;  // a hook may install another bar
  for (int16_t id : bar) {
    MenuRef menu = GetMenuHandle(id);
    if (!menu) continue;
    unsigned char text[256] = {0};
    MenuAdjustRecord r{};
    r.itemText = text;
    // A bar title is presented to the hooks like an opener, with the menu's id as its command.
    // Only enabled and descend are read back; a text written by the hook does not rename the
    // title.
    r.command = uint16_t(menu->id);
    r.enabled = 1;
    r.checked = 0;
    r.hasSubmenu = 1;
    r.descend = 1;
    r.modalUp = modalUp ? 1 : 0;
    r.titlesOnly = titlesOnly ? 1 : 0;
    RunHooks(chain, r);
    if ((r.enabled != 0) != menu->enabled) menu->enabled = r.enabled != 0;
    if (!titlesOnly && r.descend) AdjustItems(chain, menu, modalUp, 1);
  }
  Changed();
}

// ---- Commands ---------------------------------------------------------------------------------

void SetCommandHandler(CommandHandler handler) { gCommandHandler = handler; }
CommandHandler GetCommandHandler() { return gCommandHandler; }

// The last stop for a command, reached when neither the handler nor the front window took it. The
// edit commands work only on a running front dialog and otherwise report false, as does Close with
// no front window.
bool StandardCommand(const MenuCommandRecord* record) {
  if (!record) return false;
  uint16_t command = record->command;
  // A Close in a hundred-block of the program's own (File > Close 2203) is the kit's close.
  if (command >= 1000 && command % 1000 == kCloseCommand) command = kCloseCommand;
  switch (command) {
    case kCloseCommand: {
      WindowRef front = FrontWindow();
      if (!front) return false;
      RequestWindowClose(front);
      return true;
    }
    case kQuitCommand:
      RequestQuit();
      return true;
    case kCutCommand:
    case kCopyCommand:
    case kPasteCommand:
    case kClearCommand:
      return DialogTextCommand(command);
    default:
      return false;
  }
}

// Offers the command to one receiver after another until one reports it handled. The Enter and
// Leave calls must stay paired around all of them, so that the command counts as a single finished
// event.
bool DispatchMenuCommand(MenuCommandRecord* record) {
  if (!record) return false;
  kit_internal::EnterDispatch();
  bool handled = false;
  if (gCommandHandler) handled = gCommandHandler(FrontWindow(), record) != 0;
  if (!handled) {
    // The front window is asked for again, since the handler may have closed or reordered windows.
    if (WindowRef front = FrontWindow()) {
      WindowMessage m{};
      m.kind = kCommandMessage;
      m.pane = kMainPane;
      m.command = record->command;
      m.shiftDown = record->shiftDown;
      m.optionDown = record->optionDown;
      // Passing false keeps DefaultWindowProc out, so an answer of 0 really means unhandled and
      // StandardCommand gets its turn.
      handled = kit_internal::SendMessage(front, m, false) != 0;
    }
  }
  if (!handled) handled = StandardCommand(record);
  kit_internal::LeaveDispatch(true);
  // Must follow LeaveDispatch: windows disposed during the command are freed only once no message
  // is running.
  kit_internal::ReleaseDisposedWindows();
  return handled;
}

// The window argument is not used; the command goes to whichever window is in front. No item
// number is filled in, so a handler sees item 0.
uint8_t SendCommand(WindowRef, uint16_t command, uint8_t modifiers) {
  MenuCommandRecord record{};
  record.kind = kMenuCommandKind;
  record.command = command;
  record.shiftDown = (modifiers & kEventShift) ? 1 : 0;
  record.optionDown = (modifiers & kEventAlt) ? 1 : 0;
  return DispatchMenuCommand(&record) ? 1 : 0;
}

uint8_t DoMenuCommandId(WindowRef window, uint16_t command) { return SendCommand(window, command, 0); }

namespace {
// Does not test whether the item is enabled; both callers do that first. Everything needed is
// copied into the record before dispatch, since the handler may change the menu and invalidate the
// item pointer.
bool Choose(MenuRef menu, int16_t item, uint8_t modifiers, bool byKey) {
  MenuItemRecord* i = ItemOf(menu, item);
  if (!i || i->separator || i->submenu) return false;
  MenuCommandRecord record{};
  record.kind = kMenuCommandKind;
  record.command = i->command;
  // If fonts were put in from position 4 on, the second one sits at position 5 but reports 2, its
  // place in the font list.
  record.item = i->fontNumber ? i->fontNumber : item;
  record.byKey = byKey ? 1 : 0;
  record.shiftDown = (modifiers & kEventShift) ? 1 : 0;
  record.optionDown = (modifiers & kEventAlt) ? 1 : 0;
  return DispatchMenuCommand(&record);
}
}  // namespace

// The result says whether the item could be chosen at all; *handled says whether anything took its
// command. No hooks run here, so the enabled flags are those of the last adjustment.
bool ChooseMenuItem(int16_t menuId, int16_t item, uint8_t modifiers, bool* handled) {
  if (handled) *handled = false;
  MenuRef menu = GetMenuHandle(menuId);
  MenuItemRecord* i = ItemOf(menu, item);
  if (!i || i->separator || i->submenu || !i->enabled || !menu->enabled) return false;
  const bool taken = Choose(menu, item, modifiers, false);
  if (handled) *handled = taken;
  return true;
}

bool MenuKey(char key, uint8_t modifiers) {
  key = UpperAscii(key);
  // Items without a key hold 0, so a zero key would match the first of them.
  if (!key) return false;
  // Brings the enabled flags up to date before they decide whether the key's item is chosen.
  AdjustMenuBar(false);
  for (int16_t id : std::vector<int16_t>(gBarMenus)) {
    MenuRef menu = GetMenuHandle(id);
    if (!menu) continue;
    MenuRef found = nullptr;
    int16_t item = 0;
    bool enabled = true;
    if (FindKey(menu, key, 0, &found, &item, &enabled)) {
      // An item that has the key uses it up; only an enabled one is chosen.
      if (enabled && menu->enabled) Choose(found, item, modifiers, true);
      return true;
    }
  }
  return false;
}

// ---- Resources ----------------------------------------------------------------------------------

bool ParseMenuResource(std::string_view text, std::vector<MenuSpec>& menus, std::string* error) {
  menus.clear();
  std::vector<std::string> lines = SplitResourceLines(text);
  // Reports lines counted from 1 and empties the output, so a caller never sees half a file.
  auto fail = [&](size_t line, const std::string& why) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    menus.clear();
    return false;
  };
  // Points into the menus vector, which may move its elements when it grows; it is therefore set
  // anew after each menu is added.
  MenuSpec* current = nullptr;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::vector<ResourceToken> t;
    std::string why;
    if (!TokenizeResourceLine(lines[n], t, why)) return fail(n + 1, why);
    if (t.empty()) continue;
    const std::string& verb = t[0].text;
    if (t[0].quoted) return fail(n + 1, "a line starts with a word");
    // Reads the words after the title or text and returns an empty string on success. A menu line
    // passes a null item, which makes "checked" and "icon=" unknown options there.
    auto options = [&](size_t from, MenuItemSpec* item, bool* menuEnabled) -> std::string {
      for (size_t i = from; i < t.size(); ++i) {
        const std::string& o = t[i].text;
        if (t[i].quoted) return "unexpected text";
        if (o == "disabled") {
          if (item) item->enabled = false;
          if (menuEnabled) *menuEnabled = false;
        } else if (o == "checked" && item) {
          item->checked = true;
        } else if (o.rfind("icon=", 0) == 0 && item) {
          int64_t v = 0;
          if (!ParseResourceInt(o.substr(5), 0, 32767, v)) return "bad icon id";
          item->iconId = int16_t(v);
        } else {
          return "unknown option \"" + o + "\"";
        }
      }
      return "";
    };
    if (verb == "menu") {
      int64_t id = 0;
      if (t.size() < 3 || !ParseResourceInt(t[1].text, 1, 32767, id) || !t[2].quoted)
        return fail(n + 1, "expected menu <id> \"<title>\"");
      // Finds repeats within this text only; between files, LoadMenuFile keeps the menu that was
      // loaded first.
      for (const auto& m : menus)
        if (m.id == id) return fail(n + 1, "menu " + std::to_string(id) + " twice");
      menus.emplace_back();
      current = &menus.back();
      current->id = int16_t(id);
      current->title = t[2].text;
      std::string o = options(3, nullptr, &current->enabled);
      if (!o.empty()) return fail(n + 1, o);
      continue;
    }
    if (!current) return fail(n + 1, "an item before the first menu line");
    if (current->items.size() >= kMaxMenuItems) return fail(n + 1, "too many items");
    MenuItemSpec item;
    if (verb == "-" || verb == "separator") {
      if (t.size() != 1) return fail(n + 1, "a separator takes nothing more");
      item.separator = true;
    } else if (verb == "item") {
      if (t.size() < 3 || t[1].quoted || !t[2].quoted) return fail(n + 1, "expected item <command|*> \"<text>\"");
      int64_t command = 0;
      if (t[1].text == "*") {
        // Separators count towards the number, so moving or adding lines changes the computed
        // commands after them. Menu 655 can number up to item 35 (65535); item 36 would be
        // refused.
        command = int64_t(current->id) * 100 + int64_t(current->items.size() + 1);
        if (command > 65535) return fail(n + 1, "the computed command id passes 65535");
      } else if (!ParseResourceInt(t[1].text, 0, 65535, command)) {
        return fail(n + 1, "bad command id");
      }
      item.command = uint16_t(command);
      item.text = t[2].text;
      SplitKeyEquivalent(item.text, item.key);
      std::string o = options(3, &item, nullptr);
      if (!o.empty()) return fail(n + 1, o);
    } else if (verb == "submenu") {
      int64_t id = 0;
      if (t.size() < 3 || !ParseResourceInt(t[1].text, 1, 32767, id) || !t[2].quoted)
        return fail(n + 1, "expected submenu <menu id> \"<text>\"");
      if (id == current->id) return fail(n + 1, "a menu cannot open itself");
      item.submenu = int16_t(id);
      // No key equivalent is split off here, as an opener cannot be reached by key.
      item.text = t[2].text;
      std::string o = options(3, &item, nullptr);
      if (!o.empty()) return fail(n + 1, o);
    } else {
      return fail(n + 1, "unknown line \"" + verb + "\"");
    }
    current->items.push_back(std::move(item));
  }
  if (menus.empty()) return fail(lines.size(), "no menu line");
  return true;
}

// Expects "menubar <id>" first, then menu ids on that line or on later ones: "menubar 1 10 11"
// followed by "12" gives 10, 11, 12. On failure menuIds is emptied, though *barId may already be
// set.
bool ParseMenuBarResource(std::string_view text, int16_t* barId, std::vector<int16_t>& menuIds, std::string* error) {
  menuIds.clear();
  std::vector<std::string> lines = SplitResourceLines(text);
  auto fail = [&](size_t line, const std::string& why) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    menuIds.clear();
    return false;
  };
  bool seenBar = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::vector<ResourceToken> t;
    std::string why;
    if (!TokenizeResourceLine(lines[n], t, why)) return fail(n + 1, why);
    if (t.empty()) continue;
    size_t from = 0;
    if (!seenBar) {
      int64_t id = 0;
      if (t[0].text != "menubar" || t.size() < 2 || !ParseResourceInt(t[1].text, 1, 32767, id))
        return fail(n + 1, "expected menubar <id>");
      if (barId) *barId = int16_t(id);
      seenBar = true;
      // Skips the word and the bar's id, so the rest of the first line is read as menu ids.
      from = 2;
    }
    for (size_t i = from; i < t.size(); ++i) {
      int64_t id = 0;
      if (t[i].quoted || !ParseResourceInt(t[i].text, 1, 32767, id))
        return fail(n + 1, "bad menu id \"" + t[i].text + "\"");
      if (menuIds.size() >= 64) return fail(n + 1, "more than 64 menus");
      menuIds.push_back(int16_t(id));
    }
  }
  if (!seenBar) return fail(lines.size(), "no menubar line");
  return true;
}

// Destroys all menus, which invalidates each MenuRef. Hooks set on windows live in the window
// records and stay; a later GetMenuHandle reads menus from their files again.
void ResetMenus() {
  gMenus.clear();
  gBarMenus.clear();
  gBarId = 0;
  gGlobalHook = nullptr;
  gCommandHandler = nullptr;
  Changed();
}
