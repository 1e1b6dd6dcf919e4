/*
 * Reads a test script of one step per line, checks the whole of it, then plays it against the
 * program in place of a person. Parse binds each step to a row of one of two tables, StepKinds or
 * DialogStepKinds; the row's fits function checks the arguments at load time and its run function
 * reads them again when the step is played. Scripted presenters made by Begin hold the queued
 * answers and record what the program shows, and the checks compare against that record. A failure
 * goes to failures_ and sets stopped_, which ends the play. The order of calls is Load or
 * LoadText, Begin, the program's own run, whose event loop is RunLoop, and then Finish for the
 * exit status.
 */
#include "platform/testing/ScriptRunner.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/Coordinates.h"
#include "platform/core/Files.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Scrap.h"
#include "platform/ui/Windows.h"

namespace testing_platform {

namespace {

// The largest count the idle step takes. IdleArgs and StepIdle both use it, so a count that passes
// the check also parses when the step runs.
constexpr int64_t kMaxIdleRounds = 100000;
// Bounds the null events RunLoop spends at start-up on emptying the document queue, so that a
// queue that stays full cannot hang the run.
constexpr int kMaxSettleRounds = 10000;

// A number in quotes is refused here: the quotes are what tells a text from a number, so "12" in
// quotes fits where a text is wanted and 12 where a number is.
bool Int(const ResourceToken& t, int64_t lo, int64_t hi, int64_t& out) {
  return !t.quoted && ParseResourceInt(t.text, lo, hi, out);
}

// A key: a quoted character, a name, or a number.
bool KeyOf(const ResourceToken& t, int16_t& key) {
  // A quoted key is exactly one byte, so a character that takes several bytes in UTF-8 is refused.
  // The cast through uint8_t keeps bytes above 127 positive: 0xE9 becomes 233, not -23.
  if (t.quoted) {
    if (t.text.size() != 1) return false;
    key = int16_t(uint8_t(t.text[0]));
    return true;
  }
  // Names are matched as written, small letters only, and before numbers are tried. The codes from
  // 301 up cannot be mistaken for a quoted character, whose code is at most 255.
  static const struct {
    const char* name;
    int16_t code;
  } kNames[] = {{"return", 13},   {"enter", 13},      {"tab", 9},     {"escape", 27}, {"esc", 27},
                {"backspace", 8}, {"delete", 127},    {"up", 301},    {"down", 302},  {"right", 303},
                {"left", 304},    {"shift-tab", 315}, {"clear", 317}, {"space", 32}};
  for (const auto& n : kNames)
    if (t.text == n.name) {
      key = n.code;
      return true;
    }
  // An unquoted digit is a key code, not a character: 5 gives key code 5, while "5" in quotes
  // gives 53. Zero is refused.
  int64_t v = 0;
  if (!ParseResourceInt(t.text, 1, 32767, v)) return false;
  key = int16_t(v);
  return true;
}

// What the trailing words of a step add up to. With no words it is one press of the primary button
// with no modifier; "ctrl shift double" sets two bits and doubleClick.
struct Modifiers {
  uint8_t bits = 0;
  uint16_t button = kPrimaryButton;
  bool doubleClick = false;
};

// A click's or key's own modifiers are pressed for that step alone, on top of
// what `hold` holds: afterwards Shift, Ctrl and Alt are as `hold` and
// `release` left them, as when a person lets go of Ctrl after Ctrl+S (a later
// menu command must not still find Ctrl held).
class StepModifierScope {
 public:
  // Adds the keys already down to the step's bits, so that "hold shift" followed by a click with
  // ctrl gives the click both. It presses nothing itself: the step passes m.bits on, so the scope
  // has to be made before m.bits is used and live until the step is over.
  explicit StepModifierScope(Modifiers& m)
      : shift_(IsKeyDown(kVKShift)), control_(IsKeyDown(kVKControl)), alt_(IsKeyDown(kVKMenu)) {
    if (shift_) m.bits |= kEventShift;
    if (control_) m.bits |= kEventControl;
    if (alt_) m.bits |= kEventAlt;
  }
  // Sets all three keys whether or not they changed, and on every way out of the step, so the
  // state afterwards is the one read when the scope was made, whatever the step's input did to it.
  ~StepModifierScope() {
    UserKeyState(kVKShift, shift_);
    UserKeyState(kVKControl, control_);
    UserKeyState(kVKMenu, alt_);
  }
  // A copy would put the keys back a second time when it went away.
  StepModifierScope(const StepModifierScope&) = delete;
  StepModifierScope& operator=(const StepModifierScope&) = delete;

 private:
  bool shift_, control_, alt_;
};

// Reads trailing modifier words from index from; false on an unknown word.
bool ModifiersOf(const std::vector<ResourceToken>& args, size_t from, Modifiers& m, std::string* bad) {
  // The words may come in any order and may repeat; of "right" and "middle" the last one wins.
  // Words ahead of an unknown one have already changed m, but the shape functions throw m away
  // then. The run functions ignore the result, because the same words passed here once during
  // Parse.
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& w = args[i].text;
    if (args[i].quoted) {
      *bad = "\"" + w + "\"";
      // The quotes go into *bad too, so that the message shows the word as the script has it.
      return false;
    }
    if (w == "shift")
      m.bits |= kEventShift;
    else if (w == "ctrl")
      m.bits |= kEventControl;
    else if (w == "alt")
      m.bits |= kEventAlt;
    else if (w == "right")
      m.button = kSecondaryButton;
    else if (w == "middle")
      m.button = kMiddleButton;
    else if (w == "double")
      m.doubleClick = true;
    else {
      *bad = w;
      return false;
    }
  }
  return true;
}

// The kit's cursor of a name, or -1.
int32_t CursorOf(const std::string& w) {
  if (w == "arrow") return kArrowCursor;
  if (w == "ibeam") return kIBeamCursor;
  if (w == "cross") return kCrossCursor;
  if (w == "plus") return kPlusCursor;
  if (w == "watch") return kWatchCursor;
  // Not a name: CursorArgs and StepExpectCursor then read the word as a cursor id.
  return -1;
}

// Leaves vk as it was on an unknown word. OneHeldKey refuses such a step at load time, so StepHold
// need not look at the answer.
bool HeldKeyOf(const std::string& w, int16_t& vk) {
  if (w == "ctrl")
    vk = kVKControl;
  else if (w == "shift")
    vk = kVKShift;
  else if (w == "alt")
    vk = kVKMenu;
  else if (w == "escape")
    vk = kVKEscape;
  else if (w == "button")
    vk = kVKLeftButton;
  else
    return false;
  return true;
}

// Kind 0 stands for the front window, whatever its kind. Any other kind gives the first window
// FindWindowOfKind finds, which need not be the one in front. The result is null when there is
// none.
WindowRef WindowOfKind(int16_t kind) {
  if (kind == 0) return FrontWindow();
  return FindWindowOfKind(nullptr, kind, 0);
}

// Hands each window found back as the start of the next search until none is left. Kind 0 gets no
// special treatment here, unlike in WindowOfKind.
int CountWindowsOfKind(int16_t kind) {
  int n = 0;
  for (WindowRef w = FindWindowOfKind(nullptr, kind, 0); w; w = FindWindowOfKind(w, kind, 0)) ++n;
  return n;
}

// True for a folder as well as a file, and links are followed. A path that cannot be reached, for
// instance through a folder without search permission, counts as not there.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// For failure messages: quotes inside the text are not escaped.
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// The enabled item carrying a command in the current bar (titles and submenu
// items on the way enabled).
bool FindEnabledCommand(MenuRef menu, uint16_t command, int depth, int16_t* menuId, int16_t* item) {
  // The depth limit keeps a submenu that leads back to its own menu from recursing for ever. The
  // two results are written only when the item is found.
  if (!IsMenuEnabled(menu) || depth > 8) return false;
  for (int16_t i = 1; i <= CountMenuItems(menu); ++i) {
    if (IsMenuItemSeparator(menu, i) || !IsMenuItemEnabled(menu, i)) continue;
    if (int16_t sub = GetMenuItemSubmenu(menu, i)) {
      if (MenuRef s = GetMenuHandle(sub))
        if (FindEnabledCommand(s, command, depth + 1, menuId, item)) return true;
      // An item that opens a submenu is not itself an answer, even if it carries the command,
      // since a person cannot choose it.
      continue;
    }
    if (GetMenuItemCommandID(menu, i) == command) {
      *menuId = GetMenuID(menu);
      *item = i;
      return true;
    }
  }
  return false;
}

// The enabled items of the menu, its enabled submenus walked, in menu order.
void CollectEnabledItems(MenuRef menu, int depth, std::vector<std::pair<int16_t, int16_t>>* items) {
  // Each pair is the id of the menu that directly holds the item, a submenu's own id included, and
  // the item's place in that menu counted from 1. ChooseMenuItem takes them in that form.
  if (!IsMenuEnabled(menu) || depth > 8) return;
  for (int16_t i = 1; i <= CountMenuItems(menu); ++i) {
    if (IsMenuItemSeparator(menu, i) || !IsMenuItemEnabled(menu, i)) continue;
    if (int16_t sub = GetMenuItemSubmenu(menu, i)) {
      if (MenuRef s = GetMenuHandle(sub)) CollectEnabledItems(s, depth + 1, items);
      continue;
    }
    items->emplace_back(GetMenuID(menu), i);
  }
}

// The bar is adjusted before it is walked, so that the states are those of this moment. The list
// is a snapshot: choosing an item may change it, which is why StepAuditMenus asks again before
// each choice.
std::vector<std::pair<int16_t, int16_t>> EnabledMenuBarItems() {
  AdjustMenuBar(false);
  std::vector<std::pair<int16_t, int16_t>> items;
  for (MenuRef menu : GetMenuBarMenus()) CollectEnabledItems(menu, 0, &items);
  return items;
}

// The Save item: Ctrl+S, its text beginning with "Save" (mnemonic aside).
bool IsSaveItem(MenuRef menu, int16_t item) {
  // Both tests are needed. The text alone would also take "Save As...", and the key alone any
  // other item on Ctrl+S. "&Save" and "Save Project" pass when their key is S in either case.
  if (std::toupper(static_cast<unsigned char>(GetMenuItemKey(menu, item))) != 'S') return false;
  std::string text = GetMenuItemText(menu, item);
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  return text.rfind("Save", 0) == 0;
}

// The menus of the bar and their submenus as a person sees them: titles,
// items' texts, enabled states and marks; the Save item's enabled state goes
// to *saveOn instead.
void DescribeMenu(MenuRef menu, int depth, std::string* out, bool* saveOn) {
  // Writes the text that two Sights are compared by. An enabled menu 3 titled File gives "3+File",
  // and a disabled, checked item Grid gives "Grid-v". The Save item gets neither + nor -, because
  // otherwise any item that marks the document changed would seem to have shown something.
  if (!menu || depth > 8) return;
  *out += std::to_string(GetMenuID(menu)) + (IsMenuEnabled(menu) ? "+" : "-") + GetMenuTitle(menu) + "\n";
  for (int16_t i = 1; i <= CountMenuItems(menu); ++i) {
    const bool save = IsSaveItem(menu, i);
    const bool enabled = IsMenuItemEnabled(menu, i);
    // One enabled Save item anywhere in the bar is enough; a disabled one met later does not clear
    // the flag.
    if (save) *saveOn = *saveOn || enabled;
    *out += GetMenuItemText(menu, i) +
            (save      ? ""
             : enabled ? "+"
                       : "-") +
            (IsMenuItemChecked(menu, i) ? "v" : "") + "\n";
    // Submenus are described even below a disabled item, unlike in CollectEnabledItems, so a
    // change in their texts or marks is noticed too.
    if (int16_t sub = GetMenuItemSubmenu(menu, i)) DescribeMenu(GetMenuHandle(sub), depth + 1, out, saveOn);
  }
}

// A menu text as a person reads it: "&&" is one "&", another "&" marks the
// mnemonic and is not shown.
std::string ShownMenuText(const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    // Stepping over the & and copying the next character unseen serves both cases: "&File" gives
    // "File" and "R&&D" gives "R&D". An & at the very end has nothing after it and is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  // The loop goes byte by byte, which suits Windows-1252 with its one byte per character, so the
  // conversion to UTF-8 has to come last.
  return Win1252ToUtf8(shown);
}

// Every item of the menu and its submenus as its path from the menu bar
// ("File > Import > Netlist..."), one a line; separators left out.
void ListMenuPaths(MenuRef menu, const std::string& path, int depth, std::string* out) {
  // An item's own path becomes the prefix for its submenu, so an item that opens a submenu has a
  // line of its own ahead of the lines below it. Enabled states play no part: disabled items are
  // listed too.
  if (!menu || depth > 8) return;
  for (int16_t i = 1; i <= CountMenuItems(menu); ++i) {
    if (IsMenuItemSeparator(menu, i)) continue;
    const std::string item = path + " > " + ShownMenuText(GetMenuItemText(menu, i));
    *out += item + "\n";
    if (int16_t sub = GetMenuItemSubmenu(menu, i)) ListMenuPaths(GetMenuHandle(sub), item, depth + 1, out);
  }
}

// ---- The shapes of steps' arguments ------------------------------------------------------
// Each answers whether the arguments fit; a modifier word not understood goes to *bad.

using Args = std::vector<ResourceToken>;

// Takes a second parameter it does not use because all shapes share one signature, which lets a
// table row hold any of them.
bool Nothing(const Args& a, std::string*) { return a.empty(); }

bool OneText(const Args& a, std::string*) { return a.size() == 1 && a[0].quoted; }

// One number from Lo to Hi.
template <int64_t Lo, int64_t Hi>
bool OneNumber(const Args& a, std::string*) {
  // The number is thrown away: a shape only checks, and the run function parses the text again.
  // The bounds in both places have to agree, since StepAnswer, for one, uses its number without
  // asking whether the parse succeeded.
  int64_t n = 0;
  return a.size() == 1 && Int(a[0], Lo, Hi, n);
}
constexpr auto OneKind = &OneNumber<0, 32767>;
constexpr auto OneCommand = &OneNumber<0, 65535>;
constexpr auto OneDialogId = &OneNumber<1, 32767>;
constexpr auto OneButton = &OneNumber<1, 32>;
// Starts at 1, not 0 as OneCommand does, because StepPopupCancel passes 0 to mean that nothing was
// chosen.
constexpr auto OnePopupCommand = &OneNumber<1, 65535>;
constexpr auto OneItem = &OneNumber<1, 32767>;  // a dialog's item

// A number from Lo to Hi and a text.
template <int64_t Lo, int64_t Hi>
bool NumberAndText(const Args& a, std::string*) {
  int64_t n = 0;
  return a.size() == 2 && Int(a[0], Lo, Hi, n) && a[1].quoted;
}
constexpr auto KindAndText = &NumberAndText<0, 32767>;
constexpr auto CommandAndText = &NumberAndText<0, 65535>;
constexpr auto ItemAndText = &NumberAndText<1, 32767>;

// Two forms, told apart by the second argument. Quoted, it makes the line a list of paths, all of
// which must be quoted; unquoted, it starts pairs of a word and its value. "a.txt" filter 2 fits,
// and so does "a.txt" "b.txt", but "a.txt" "b.txt" filter 2 does not.
bool FileAnswerArgs(const Args& a, std::string*) {
  int64_t n = 0;
  bool ok = !a.empty() && a[0].quoted;
  if (ok && a.size() > 1 && a[1].quoted) {
    for (const auto& arg : a) ok = ok && arg.quoted;
  } else {
    // The test that a value follows comes ahead of reading a[k + 1], so a word at the end of the
    // line without its value is refused instead of read past the end.
    for (size_t k = 1; ok && k < a.size(); k += 2)
      ok = k + 1 < a.size() && !a[k].quoted &&
           ((a[k].text == "filter" && Int(a[k + 1], 1, 999, n)) ||
            ((a[k].text == "prompt" || a[k].text == "name") && a[k + 1].quoted));
  }
  return ok;
}

bool ColorArgs(const Args& a, std::string*) {
  int64_t n = 0;
  return a.size() == 3 && Int(a[0], 0, 255, n) && Int(a[1], 0, 255, n) && Int(a[2], 0, 255, n);
}

bool PrintArgs(const Args& a, std::string*) {
  int64_t n = 0;
  bool ok = !a.empty() && a[0].quoted;
  // The loop moves itself on because the two words differ in length: "pages" takes three tokens
  // with its numbers and "copies" two. They may come in either order.
  for (size_t k = 1; ok && k < a.size();) {
    if (a[k].text == "pages" && k + 2 < a.size() && Int(a[k + 1], 1, 9999, n) && Int(a[k + 2], 1, 9999, n)) {
      k += 3;
    } else if (a[k].text == "copies" && k + 1 < a.size() && Int(a[k + 1], 1, 999, n)) {
      k += 2;
    } else {
      ok = false;
    }
  }
  return ok;
}

bool OneHeldKey(const Args& a, std::string*) {
  int16_t vk = 0;
  return a.size() == 1 && !a[0].quoted && HeldKeyOf(a[0].text, vk);
}

bool CommandAndModifiers(const Args& a, std::string* bad) {
  int64_t n = 0;
  Modifiers m;
  return !a.empty() && Int(a[0], 0, 65535, n) && ModifiersOf(a, 1, m, bad);
}

bool ClickArgs(const Args& a, std::string* bad) {
  int64_t n = 0;
  Modifiers m;
  return a.size() >= 3 && Int(a[0], 0, 32767, n) && Int(a[1], -32767, 32767, n) && Int(a[2], -32767, 32767, n) &&
         ModifiersOf(a, 3, m, bad);
}

// The kind, two points and then modifiers, which start at index 5; StepClick reads them from that
// same index for a drag and from 3 for a click.
bool DragArgs(const Args& a, std::string* bad) {
  int64_t n = 0;
  Modifiers m;
  bool ok = a.size() >= 5 && Int(a[0], 0, 32767, n);
  for (size_t k = 1; ok && k < 5; ++k) ok = Int(a[k], -32767, 32767, n);
  return ok && ModifiersOf(a, 5, m, bad);
}

bool KindKeyAndModifiers(const Args& a, std::string* bad) {
  int64_t n = 0;
  int16_t k = 0;
  Modifiers m;
  return a.size() >= 2 && Int(a[0], 0, 32767, n) && KeyOf(a[1], k) && ModifiersOf(a, 2, m, bad);
}

bool KindAndCount(const Args& a, std::string*) {
  int64_t n = 0;
  return (a.size() == 1 || a.size() == 2) && Int(a[0], 0, 32767, n) && (a.size() == 1 || Int(a[1], 0, 10000, n));
}

bool SizeArgs(const Args& a, std::string*) {
  int64_t n = 0;
  return a.size() == 2 && Int(a[0], 1, 32767, n) && Int(a[1], 1, 32767, n);
}

bool IdleArgs(const Args& a, std::string*) {
  int64_t n = 0;
  return a.empty() || (a.size() == 1 && Int(a[0], 1, kMaxIdleRounds, n));
}

bool CommandAndState(const Args& a, std::string*) {
  int64_t n = 0;
  return a.size() == 2 && Int(a[0], 0, 65535, n) &&
         (a[1].text == "enabled" || a[1].text == "disabled" || a[1].text == "checked" || a[1].text == "unchecked");
}

// For example: audit-menus 2 "cannot" skip 10 11 quiet 12 fresh. The third argument must be a
// word, because a number there would belong to no list (hence k > 2). StepAuditMenus counts on
// this: it adds ids through a pointer that stays null until the first list word.
bool AuditMenusArgs(const Args& a, std::string*) {
  int64_t n = 0;
  bool ok = a.size() >= 2 && Int(a[0], 0, 32767, n) && a[1].quoted;
  // Each list word is followed by at least one id; fresh ends the line.
  for (size_t k = 2; ok && k < a.size(); ++k)
    if (a[k].text == "fresh" && !a[k].quoted)
      ok = k + 1 == a.size();
    else if (a[k].text == "skip" || a[k].text == "quiet")
      ok = !a[k].quoted && k + 1 < a.size() && Int(a[k + 1], 0, 65535, n);
    else
      ok = k > 2 && Int(a[k], 0, 65535, n);
  return ok;
}

// Either nothing, or "never" with at least one id; "never" alone is refused.
bool NeverEnabledArgs(const Args& a, std::string*) {
  int64_t n = 0;
  if (a.empty()) return true;
  bool ok = a[0].text == "never" && !a[0].quoted && a.size() > 1;
  for (size_t k = 1; ok && k < a.size(); ++k) ok = Int(a[k], 0, 65535, n);
  return ok;
}

bool TwoTexts(const Args& a, std::string*) { return a.size() == 2 && a[0].quoted && a[1].quoted; }

bool ListMenusArgs(const Args& a, std::string*) {
  int64_t n = 0;
  bool ok = !a.empty() && a[0].quoted;
  for (size_t k = 1; ok && k < a.size(); ++k) ok = Int(a[k], 1, 32767, n);
  return ok;
}

bool CursorArgs(const Args& a, std::string*) {
  int64_t n = 0;
  return a.size() == 1 && !a[0].quoted && (CursorOf(a[0].text) >= 0 || Int(a[0], 0, 32767, n));
}

// A dialog block's steps.

bool ItemAndRow(const Args& a, std::string*) {
  int64_t n = 0;
  return a.size() == 2 && Int(a[0], 1, 32767, n) && Int(a[1], 0, 32767, n);
}

bool ItemAndValue(const Args& a, std::string*) {
  int64_t n = 0;
  return a.size() == 2 && Int(a[0], 1, 32767, n) && Int(a[1], -32768, 32767, n);
}

bool KeyAndModifiers(const Args& a, std::string* bad) {
  int16_t k = 0;
  Modifiers m;
  return !a.empty() && KeyOf(a[0], k) && ModifiersOf(a, 1, m, bad);
}

// A dialog step's first argument as a number (a command id reaches 65535).
int64_t WideItemArg(const Args& a) {
  // Stays 0 when there is no argument or it is quoted. The result is 64 bits wide so that command
  // 65535 comes through whole.
  int64_t item = 0;
  if (!a.empty() && !a[0].quoted) ParseResourceInt(a[0].text, -32768, 65535, item);
  return item;
}

// The cast loses nothing for the steps that use it, since their shapes let only items 1 to 32767
// through.
int16_t ItemArg(const Args& a) { return int16_t(WideItemArg(a)); }

// For steps of the shape ItemAndRow, which has made sure there is a second argument. Rows may be
// 0, while items start at 1.
int32_t RowArg(const Args& a) {
  int64_t n = 0;
  ParseResourceInt(a[1].text, 0, 32767, n);
  return int32_t(n);
}

}  // namespace

// Takes a snapshot of what a person could notice. StepAuditMenus takes one on each side of a menu
// choice and compares them, so the counts must be gathered in the same order each time. Counts are
// enough: one more message box or dialog makes a list longer, whatever it holds.
ScriptRunner::Sight ScriptRunner::Look() {
  Sight sight;
  const ScriptedPresenter& p = *presenter_;
  sight.counts = {int64_t(p.Messages().size()),
                  int64_t(p.Dialogs().size()),
                  int64_t(p.StatusChanges().size()),
                  int64_t(p.PopUps().size()),
                  int64_t(p.ColorChoosers().size()),
                  int64_t(p.DesktopOpens().size()),
                  p.Beeps(),
                  p.WindowsChangedCount(),
                  p.WindowsDrawnCount(),
                  GetScrapChangeCount()};
  // Added at the end, and files_ does not change between the two snapshots of one item, so both
  // have counts of the same length.
  if (files_)
    for (size_t n : {files_->FileDialogs().size(), files_->PrintDialogs().size(), files_->PageSetups().size()})
      sight.counts.push_back(int64_t(n));
  // Adjusted before they are described, so that a state or mark the program sets only when its
  // menus are adjusted counts as a change that shows. This also records the items in seenItems_.
  AdjustMenus();
  for (MenuRef menu : GetMenuBarMenus()) DescribeMenu(menu, 0, &sight.menus, &sight.saveOn);
  return sight;
}

// Steps that look at the menu bar go through here or through EnabledItemsNoted rather than calling
// AdjustMenuBar themselves, so that each state they meet is also recorded for
// expect-every-item-enabled.
void ScriptRunner::AdjustMenus() {
  AdjustMenuBar(false);
  NoteMenuBar();
}

void ScriptRunner::NoteMenuBar() {
  for (MenuRef menu : GetMenuBarMenus()) NoteItems(menu, IsMenuEnabled(menu), 0);
}

// reachable says whether the bar's menu and the items opening each submenu on the way down are
// enabled. An enabled item below a disabled one counts as disabled, as a person could not get to
// it.
void ScriptRunner::NoteItems(MenuRef menu, bool reachable, int depth) {
  if (!menu || depth > 8) return;
  for (int16_t i = 1; i <= CountMenuItems(menu); ++i) {
    if (IsMenuItemSeparator(menu, i)) continue;
    const bool enabled = reachable && IsMenuItemEnabled(menu, i);
    if (int16_t sub = GetMenuItemSubmenu(menu, i)) {
      NoteItems(GetMenuHandle(sub), enabled, depth + 1);
      continue;
    }
    // Keyed by command id, so items that share a command share one record, and enabled stays true
    // once any of them was enabled at any moment. The text follows the item while it is enabled; a
    // disabled item's text is kept only when there is none yet.
    SeenItem& seen = seenItems_[GetMenuItemCommandID(menu, i)];
    if (seen.text.empty() || enabled) seen.text = ShownMenuText(GetMenuItemText(menu, i));
    seen.enabled = seen.enabled || enabled;
  }
}

// EnabledMenuBarItems has just adjusted the bar, so the noting needs no adjustment of its own.
std::vector<std::pair<int16_t, int16_t>> ScriptRunner::EnabledItemsNoted() {
  auto items = EnabledMenuBarItems();
  NoteMenuBar();
  return items;
}

// The folder is what PathOf puts before relative paths: "tests/a.txt" gives "tests" and "a.txt"
// gives ".". A script directly below the root gives an empty folder, from which PathOf still makes
// "/name".
ScriptRunner::ScriptRunner(std::string path) : path_(std::move(path)) {
  size_t slash = path_.find_last_of('/');
  folder_ = slash == std::string::npos ? "." : path_.substr(0, slash);
  name_ = path_;
}

// files_ was built on a pointer to the presenter (see Begin), so it has to go first.
ScriptRunner::~ScriptRunner() {
  files_.reset();
  presenter_.reset();
}

bool ScriptRunner::Load(std::string* error) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    if (error) *error = name_ + ": cannot read the script";
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  // 16 << 20 is 16777216 bytes; a script of exactly that size is still accepted.
  if (text.size() > (16 << 20)) {
    if (error) *error = name_ + ": the script is larger than 16 MB";
    return false;
  }
  return Parse(text, error);
}

// For text that does not come from a file. The folder given replaces the one the constructor
// worked out, so relative paths in the steps start there. The name "script" is used only when the
// constructor got an empty path.
bool ScriptRunner::LoadText(std::string_view text, const std::string& folder, std::string* error) {
  folder_ = folder;
  if (name_.empty()) name_ = "script";
  return Parse(text, error);
}

// Absolute paths pass unchanged. Others are joined to the script's folder, not the working
// directory, so a script finds its files wherever it is started from, provided its own path is
// absolute or still holds.
std::string ScriptRunner::PathOf(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  return folder_ + "/" + path;
}

// Instant steps queue an answer or set a held key and need no running event loop, so Begin can run
// them ahead of it.
bool ScriptRunner::IsInstant(const Step& step) { return step.kind && step.kind->instant; }

// All or nothing: the first bad line empties steps_, so a slip in the last line is told before any
// step has touched the program. Once this returns true, each step has its row and arguments of the
// right shape, which is what lets the run functions index their arguments without testing.
bool ScriptRunner::Parse(std::string_view text, std::string* error) {
  steps_.clear();
  std::vector<std::string> lines = SplitResourceLines(text);
  // The blocks being read, the innermost last: a dialog block, or the fresh
  // block of an audit (which may hold dialog blocks). A block's steps go
  // into its body; the vector they are in does not grow while it is open.
  std::vector<Step*> open;
  auto fail = [&](size_t line, const std::string& why) {
    if (error) *error = name_ + ":" + std::to_string(line) + ": " + why;
    steps_.clear();
    return false;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<ResourceToken> t;
    std::string why;
    if (!TokenizeResourceLine(lines[i], t, why, 4096)) return fail(i + 1, why);
    // An empty line is passed over but still counted, so that i + 1 stays the number an editor
    // shows.
    if (t.empty()) continue;
    if (t[0].quoted) return fail(i + 1, "a step starts with a word");
    Step step;
    step.line = int(i + 1);
    step.verb = t[0].text;
    step.args.assign(t.begin() + 1, t.end());
    std::string bad;
    if (!open.empty() && step.verb == "end") {
      if (!step.args.empty()) return fail(i + 1, "end takes nothing");
      // An empty dialog block is allowed, but an empty fresh block is not: StepAuditMenus knows
      // that "fresh" was asked for by the body having steps.
      if (open.back()->verb != "dialog" && open.back()->body.empty())
        return fail(size_t(open.back()->line), "a fresh block holds at least one step");
      open.pop_back();
      continue;
    }
    // Inside a dialog block words are looked up in DialogStepKinds alone. "key" exists in both
    // tables: here it takes a key and modifiers, outside it takes a window kind first. The
    // continue below also means that a dialog block holds no further blocks.
    if (!open.empty() && open.back()->verb == "dialog") {
      for (const DialogStepKind& kind : DialogStepKinds())
        if (step.verb == kind.verb) step.dialogKind = &kind;
      if (!step.dialogKind) return fail(i + 1, "unknown dialog step \"" + step.verb + "\"");
      if (!step.dialogKind->fits(step.args, &bad)) return fail(i + 1, step.dialogKind->shape);
      open.back()->body.push_back(std::move(step));
      continue;
    }
    if (step.verb == "end") return fail(i + 1, "end without dialog");
    for (const StepKind& kind : StepKinds())
      if (step.verb == kind.verb) step.kind = &kind;
    if (!step.kind) return fail(i + 1, "unknown step \"" + step.verb + "\"");
    if (!step.kind->fits(step.args, &bad)) {
      const std::string shape = step.kind->shape;
      // With an unknown word at its end, "click 2 10 20 hyper" is told as the shape followed by
      // "(not hyper)". Other mistakes leave bad empty and give the shape alone.
      return fail(i + 1, bad.empty() ? shape : shape + " (not " + bad + ")");
    }
    // The block runs before each item of its audit, so a quit in it would end the program
    // part-way, and an audit in it would start again for each item.
    if (!open.empty() && (step.verb == "audit-menus" || step.verb == "quit"))
      return fail(i + 1, "a fresh block cannot hold " + step.verb);
    // Reading args.back() is possible because the shape of audit-menus has already demanded two
    // arguments. The quoted test matters when the searched text is itself "fresh": audit-menus 2
    // "fresh" opens no block.
    const bool opensBlock = step.verb == "dialog" || (step.verb == "audit-menus" && step.args.back().text == "fresh" &&
                                                      !step.args.back().quoted);
    std::vector<Step>& into = open.empty() ? steps_ : open.back()->body;
    // From here on step is moved from, so opensBlock had to be worked out above. The pointer kept
    // in open is to the stored step, since the local one ends with this turn of the loop.
    into.push_back(std::move(step));
    if (opensBlock) open.push_back(&into.back());
  }
  // Told at the line where the innermost open block starts, which helps more than the last line of
  // the script.
  if (!open.empty())
    return fail(size_t(open.back()->line),
                open.back()->verb == "dialog" ? "dialog without its end" : "audit-menus fresh without its end");
  loaded_ = true;
  return true;
}

// RunLoop looks at stopped_ ahead of each step, so a failure there is the end of the script, and
// the program is then made to quit.
void ScriptRunner::Fail(int line, const std::string& what) {
  failures_.push_back(name_ + ":" + std::to_string(line) + ": " + what);
  stopped_ = true;
}

bool ScriptRunner::TakePresenterFailures(int line, const std::string& context) {
  if (!presenter_) return false;
  const auto& f = presenter_->Failures();
  bool any = false;
  for (; seenFailures_ < f.size(); ++seenFailures_) {
    std::string message =
        name_ + ":" + std::to_string(line) + ": " + (context.empty() ? "" : context + ": ") + f[seenFailures_];
    failures_.push_back(message);
    any = true;
  }
  if (any) stopped_ = true;
  return any;
}

// Nothing is played here. The block is only handed to the presenter, to be used when the program
// shows the dialog, so a dialog step has to stand in the script ahead of the step that brings the
// dialog up.
void ScriptRunner::QueueDialog(const Step& step) {
  int64_t id = 0;
  ParseResourceInt(step.args[0].text, 1, 32767, id);
  DialogScript& d = presenter_->ExpectDialog(int32_t(id));
  for (const Step& s : step.body) {
    if (!s.dialogKind) {
      Fail(s.line, "no row runs the dialog step \"" + s.verb + "\"");
      return;
    }
    s.dialogKind->run(d, s.args);
  }
}

void ScriptRunner::Begin() {
  // The presenter comes first because files_ is built on its pointer. The leading instant steps
  // run at the end of this function, before the program's event loop, so their answers are already
  // waiting for what the program shows while it starts. next_ is left at the first step that is
  // not instant, where RunLoop goes on.
  presenter_ = std::make_unique<ScriptedPresenter>();
  files_ = std::make_unique<ScriptedFiles>(presenter_.get());
  // RunLoop is only handed over here; it runs when the program enters its event loop.
  presenter_->SetEventLoop([this] { RunLoop(); });
  while (next_ < steps_.size() && IsInstant(steps_[next_])) RunStep(steps_[next_++]);
}

// The steps of the language, one row per verb (docs/testing.md lists them).
const std::vector<ScriptRunner::StepKind>& ScriptRunner::StepKinds() {
  using R = ScriptRunner;
  // Built on the first call and then left alone, so the row pointers that Parse stores in the
  // steps stay valid. Verbs must differ, since Parse keeps the last row that matches. Two verbs
  // may share a function that tells them apart by step.verb, as click and drag do. A last field of
  // true makes the row instant.
  static const std::vector<StepKind> kinds = {
      // Answers, queued for what the program shows next.
      {"dialog", "dialog takes a dialog id", OneDialogId, &R::StepDialog, true},
      {"answer", "answer takes a button number", OneButton, &R::StepAnswer, true},
      {"file",
       "file takes a quoted path (and: filter <n>, prompt \"<text>\", name \"<text>\"), or several quoted paths",
       FileAnswerArgs, &R::StepFile, true},
      {"file-cancel", "file-cancel takes nothing", Nothing, &R::StepFileCancel, true},
      {"popup", "popup takes a command id", OnePopupCommand, &R::StepPopup, true},
      {"popup-cancel", "popup-cancel takes nothing", Nothing, &R::StepPopupCancel, true},
      {"color", "color takes red, green and blue, each 0 to 255", ColorArgs, &R::StepColor, true},
      {"color-cancel", "color-cancel takes nothing", Nothing, &R::StepColorCancel, true},
      {"print", "print takes a quoted PDF path (and: pages <first> <last>, copies <n>)", PrintArgs, &R::StepPrint,
       true},
      {"print-cancel", "print-cancel takes nothing", Nothing, &R::StepPrintCancel, true},
      {"page-setup", "page-setup takes nothing", Nothing, &R::StepPageSetup, true},
      {"page-setup-cancel", "page-setup-cancel takes nothing", Nothing, &R::StepPageSetupCancel, true},
      {"hold", "hold takes ctrl, shift, alt, escape or button", OneHeldKey, &R::StepHold, true},
      {"release", "release takes ctrl, shift, alt, escape or button", OneHeldKey, &R::StepHold, true},
      // Menus, commands and input.
      {"command", "command takes a command id, then shift or alt", CommandAndModifiers, &R::StepCommand},
      {"choose", "choose takes a command id, then shift or alt", CommandAndModifiers, &R::StepCommand},
      {"click", "click takes a window kind, x, y and modifiers", ClickArgs, &R::StepClick},
      {"drag", "drag takes a window kind, x1, y1, x2, y2 and modifiers", DragArgs, &R::StepClick},
      {"key", "key takes a window kind, a key and modifiers", KindKeyAndModifiers, &R::StepKey},
      {"select", "select takes a window kind", OneKind, &R::StepSelect},
      {"close", "close takes a window kind", OneKind, &R::StepClose},
      {"main-window-size", "main-window-size takes a width and a height, each 1 to 32767", SizeArgs,
       &R::StepMainWindowSize},
      {"idle", "idle takes a count", IdleArgs, &R::StepIdle},
      {"quit", "quit takes nothing", Nothing, &R::StepQuit},
      // Checks.
      {"expect-window", "expect-window takes a window kind and a count", KindAndCount, &R::StepExpectWindow},
      {"expect-no-window", "expect-no-window takes a window kind", OneKind, &R::StepExpectNoWindow},
      {"expect-title", "expect-title takes a window kind and a text", KindAndText, &R::StepExpectTitle},
      {"expect-front", "expect-front takes a window kind", OneKind, &R::StepExpectFront},
      {"expect-file", "expect-file takes a quoted path", OneText, &R::StepExpectFile},
      {"expect-no-file", "expect-no-file takes a quoted path", OneText, &R::StepExpectFile},
      {"expect-item", "expect-item takes a command id and enabled, disabled, checked or unchecked", CommandAndState,
       &R::StepExpectItem},
      {"expect-item-text", "expect-item-text takes a command id and a text", CommandAndText, &R::StepExpectItem},
      {"expect-no-item", "expect-no-item takes a command id", OneCommand, &R::StepExpectNoItem},
      {"list-menus", "list-menus takes a quoted path, then the ids of pop-up menus to list too", ListMenusArgs,
       &R::StepListMenus},
      {"clipboard-save", "clipboard-save takes a quoted type and a quoted path", TwoTexts, &R::StepClipboardSave},
      {"audit-menus", "audit-menus takes a window kind, a quoted text, and: skip <id> ..., quiet <id> ..., fresh",
       AuditMenusArgs, &R::StepAuditMenus},
      {"expect-every-item-enabled", "expect-every-item-enabled takes nothing, or never and command ids",
       NeverEnabledArgs, &R::StepExpectEveryItemEnabled},
      {"expect-status", "expect-status takes a text", OneText, &R::StepExpectStatus},
      {"expect-message", "expect-message takes a text", OneText, &R::StepExpectMessage},
      {"expect-desktop-open", "expect-desktop-open takes a text", OneText, &R::StepExpectDesktopOpen},
      {"expect-running", "expect-running takes nothing", Nothing, &R::StepExpectRunning},
      {"expect-cursor", "expect-cursor takes arrow, ibeam, cross, plus, watch or a cursor id", CursorArgs,
       &R::StepExpectCursor},
  };
  return kinds;
}

// The steps of a dialog block, one row per verb; each queues its part of
// the dialog's script.
const std::vector<ScriptRunner::DialogStepKind>& ScriptRunner::DialogStepKinds() {
  // The functions read a[1] without a test because the shape in the same row has demanded it.
  // Shape and function therefore have to be changed together.
  static const std::vector<DialogStepKind> kinds = {
      {"type", "type takes an item and a text", ItemAndText,
       [](DialogScript& d, const Args& a) { d.Type(ItemArg(a), a[1].text); }},
      {"paste", "paste takes an item and a text", ItemAndText,
       [](DialogScript& d, const Args& a) { d.Paste(ItemArg(a), a[1].text); }},
      {"erase", "erase takes an item", OneItem, [](DialogScript& d, const Args& a) { d.Erase(ItemArg(a)); }},
      {"hit", "hit takes an item", OneItem, [](DialogScript& d, const Args& a) { d.Hit(ItemArg(a)); }},
      {"toggle", "toggle takes an item", OneItem, [](DialogScript& d, const Args& a) { d.Toggle(ItemArg(a)); }},
      {"pick", "pick takes an item and a row", ItemAndRow,
       [](DialogScript& d, const Args& a) { d.PickRow(ItemArg(a), RowArg(a)); }},
      {"double", "double takes an item and a row", ItemAndRow,
       [](DialogScript& d, const Args& a) { d.DoubleClickRow(ItemArg(a), RowArg(a)); }},
      {"key", "key takes a key and modifiers", KeyAndModifiers,
       [](DialogScript& d, const Args& a) {
         // The results of KeyOf and ModifiersOf are not looked at, as KeyAndModifiers accepted the
         // same words at load time. The bits are fixed while the block is being queued, and keys
         // held by "hold" are not among them.
         int16_t k = 0;
         Modifiers m;
         std::string bad;
         KeyOf(a[0], k);
         ModifiersOf(a, 1, m, &bad);
         d.Key(k, m.bits);
       }},
      {"return", "return takes nothing", Nothing, [](DialogScript& d, const Args&) { d.Return(); }},
      {"escape", "escape takes nothing", Nothing, [](DialogScript& d, const Args&) { d.Escape(); }},
      {"closebox", "closebox takes nothing", Nothing, [](DialogScript& d, const Args&) { d.CloseBox(); }},
      {"command", "command takes a command id", OneCommand,
       [](DialogScript& d, const Args& a) { d.Command(int32_t(WideItemArg(a))); }},
      {"expect-open", "expect-open takes nothing", Nothing, [](DialogScript& d, const Args&) { d.ExpectOpen(); }},
      {"wait", "wait takes nothing", Nothing, [](DialogScript& d, const Args&) { d.Wait(); }},
      {"expect-text", "expect-text takes an item and a text", ItemAndText,
       [](DialogScript& d, const Args& a) { d.ExpectText(ItemArg(a), a[1].text); }},
      {"expect-enabled", "expect-enabled takes an item", OneItem,
       [](DialogScript& d, const Args& a) { d.ExpectEnabled(ItemArg(a), true); }},
      {"expect-disabled", "expect-disabled takes an item", OneItem,
       [](DialogScript& d, const Args& a) { d.ExpectEnabled(ItemArg(a), false); }},
      {"expect-shown", "expect-shown takes an item", OneItem,
       [](DialogScript& d, const Args& a) { d.ExpectVisible(ItemArg(a), true); }},
      {"expect-hidden", "expect-hidden takes an item", OneItem,
       [](DialogScript& d, const Args& a) { d.ExpectVisible(ItemArg(a), false); }},
      {"expect-selected", "expect-selected takes an item", OneItem,
       [](DialogScript& d, const Args& a) { d.ExpectSelectedWhole(ItemArg(a)); }},
      {"expect-value", "expect-value takes an item and a value", ItemAndValue,
       [](DialogScript& d, const Args& a) {
         int64_t n = 0;
         ParseResourceInt(a[1].text, -32768, 32767, n);
         d.ExpectValue(ItemArg(a), int16_t(n));
       }},
  };
  return kinds;
}

std::vector<std::string> ScriptRunner::StepVerbs() {
  std::vector<std::string> verbs;
  for (const StepKind& kind : StepKinds()) verbs.emplace_back(kind.verb);
  return verbs;
}

std::vector<std::string> ScriptRunner::DialogStepVerbs() {
  std::vector<std::string> verbs;
  for (const DialogStepKind& kind : DialogStepKinds()) verbs.emplace_back(kind.verb);
  return verbs;
}

// The shapes have checked the range 0 to 32767, so the cast loses nothing.
int16_t ScriptRunner::KindArg(const Step& step, size_t i) {
  int64_t k = 0;
  ParseResourceInt(step.args[i].text, 0, 32767, k);
  return int16_t(k);
}

// Records the failure itself, so a caller has only to return false on null. With kind 0 the
// failure means that no window at all is open.
WindowRef ScriptRunner::StepWindow(const Step& step, int16_t kind) {
  WindowRef w = WindowOfKind(kind);
  if (!w) Fail(step.line, kind ? "no window of kind " + std::to_string(kind) + " is open" : "no window is open");
  return w;
}

bool ScriptRunner::RunStep(const Step& step) {
  if (!step.kind) {
    Fail(step.line, "no row runs the step \"" + step.verb + "\"");
    return false;
  }
  // A step that reports success can still fail on the next line, through something the presenter
  // noted while it ran. When the step itself fails, the presenter's entries are left for Finish to
  // take.
  if (!(this->*step.kind->run)(step)) return false;
  return !TakePresenterFailures(step.line, step.verb);
}

bool ScriptRunner::StepDialog(const Step& step) {
  QueueDialog(step);
  return true;
}

bool ScriptRunner::StepAnswer(const Step& step) {
  const auto& a = step.args;
  int64_t n = 0;
  ParseResourceInt(a[0].text, 1, 32, n);
  presenter_->AnswerMessage(int16_t(n));
  return true;
}

bool ScriptRunner::StepFile(const Step& step) {
  const auto& a = step.args;
  int64_t n = 0;
  // The same test as in FileAnswerArgs: file "a" "b" opens both paths, while file "a" filter 2 is
  // one path whose answer the pairs after it refine.
  if (a.size() > 1 && a[1].quoted) {
    std::vector<std::string> paths;
    for (const auto& arg : a) paths.push_back(PathOf(arg.text));
    files_->OpenFiles(paths);
  } else {
    FileAnswer& f = files_->ChooseFile(PathOf(a[0].text));
    for (size_t k = 1; k + 1 < a.size(); k += 2) {
      if (a[k].text == "prompt")
        f.ExpectPrompt(a[k + 1].text);
      else if (a[k].text == "name")
        f.ExpectName(a[k + 1].text);
      else if (ParseResourceInt(a[k + 1].text, 1, 999, n))
        f.Filter(int16_t(n));
    }
  }
  return true;
}

bool ScriptRunner::StepFileCancel(const Step& step) {
  files_->CancelFileDialog();
  return true;
}

bool ScriptRunner::StepPopup(const Step& step) {
  const auto& a = step.args;
  int64_t n = 0;
  ParseResourceInt(a[0].text, 1, 65535, n);
  presenter_->ChoosePopUp(uint16_t(n));
  return true;
}

bool ScriptRunner::StepPopupCancel(const Step& step) {
  presenter_->ChoosePopUp(0);
  return true;
}

bool ScriptRunner::StepColor(const Step& step) {
  const auto& a = step.args;
  int64_t n = 0;
  // Red is shifted in first and ends in the highest byte: 255, 128, 0 gives 0xFF, then 0xFF80,
  // then 0xFF8000.
  uint32_t rgb = 0;
  for (size_t k = 0; k < 3; ++k) {
    ParseResourceInt(a[k].text, 0, 255, n);
    rgb = (rgb << 8) | uint32_t(n);
  }
  presenter_->ChooseColor(rgb);
  return true;
}

bool ScriptRunner::StepColorCancel(const Step& step) {
  presenter_->CancelColorChooser();
  return true;
}

bool ScriptRunner::StepPrint(const Step& step) {
  const auto& a = step.args;
  int64_t n = 0;
  PrintChoice choice;
  choice.pdfPath = PathOf(a[0].text);
  for (size_t k = 1; k < a.size();) {
    if (a[k].text == "pages") {
      ParseResourceInt(a[k + 1].text, 1, 9999, n);
      choice.firstPage = int16_t(n);
      ParseResourceInt(a[k + 2].text, 1, 9999, n);
      choice.lastPage = int16_t(n);
      k += 3;
    } else {
      // This can only be "copies", as PrintArgs lets no other word through. Parts of the choice
      // that no word sets keep the defaults of PrintChoice.
      ParseResourceInt(a[k + 1].text, 1, 999, n);
      choice.copies = int16_t(n);
      k += 2;
    }
  }
  files_->ConfirmPrint(choice);
  return true;
}

bool ScriptRunner::StepPrintCancel(const Step& step) {
  files_->CancelPrint();
  return true;
}

bool ScriptRunner::StepPageSetup(const Step& step) {
  files_->ConfirmPageSetup();
  return true;
}

bool ScriptRunner::StepPageSetupCancel(const Step& step) {
  files_->CancelPageSetup();
  return true;
}

bool ScriptRunner::StepHold(const Step& step) {
  const auto& a = step.args;
  const std::string& v = step.verb;
  int16_t vk = 0;
  HeldKeyOf(a[0].text, vk);
  // Serves both verbs. The key stays as set over the following steps; StepModifierScope reads it
  // back and adds it to their clicks and keys.
  UserKeyState(vk, v == "hold");
  return true;
}

bool ScriptRunner::StepCommand(const Step& step) {
  const auto& a = step.args;
  const std::string& v = step.verb;
  int64_t n = 0;
  Modifiers m;
  std::string bad;
  ParseResourceInt(a[0].text, 0, 65535, n);
  ModifiersOf(a, 1, m, &bad);
  // "command" sends the id without looking at the menus, so it works even if no item carries it or
  // the item is off. "choose" goes by the menus as a person does and fails when no enabled item
  // leads there.
  if (v == "command") {
    SendCommand(nullptr, uint16_t(n), m.bits);
  } else {
    AdjustMenus();
    int16_t menuId = 0, item = 0;
    bool found = false;
    // The first match in the order of the bar wins. The pair found names the menu directly holding
    // the item, which may be a submenu.
    for (MenuRef menu : GetMenuBarMenus())
      if (FindEnabledCommand(menu, uint16_t(n), 0, &menuId, &item)) {
        found = true;
        break;
      }
    if (!found) {
      Fail(step.line, "no enabled menu item carries command " + std::to_string(n));
      return false;
    }
    ChooseMenuItem(menuId, item, m.bits);
  }
  return true;
}

bool ScriptRunner::StepClick(const Step& step) {
  const auto& a = step.args;
  const std::string& v = step.verb;
  Modifiers m;
  std::string bad;
  WindowRef w = StepWindow(step, KindArg(step, 0));
  if (!w) return false;
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ParseResourceInt(a[1].text, -32767, 32767, x1);
  ParseResourceInt(a[2].text, -32767, 32767, y1);
  // A click is treated as a drag that ends where it starts, so both verbs share everything below.
  x2 = x1;
  y2 = y1;
  if (v == "drag") {
    ParseResourceInt(a[3].text, -32767, 32767, x2);
    ParseResourceInt(a[4].text, -32767, 32767, y2);
  }
  ModifiersOf(a, v == "drag" ? 5 : 3, m, &bad);
  StepModifierScope pressed(m);
  Rect b;
  GetWindowBounds(w, &b);
  // Steps count x and y from the top left of the window's bounds, and Point takes the vertical
  // value first. With the window at left 100, top 50, x 10 and y 20 become Point{70, 110}. The
  // clamp keeps the sums within 16 bits.
  auto global = [&](int64_t x, int64_t y) { return Point{Clamp16Symmetric(b.top + y), Clamp16Symmetric(b.left + x)}; };
  int clicks = m.doubleClick ? 2 : 1;
  for (int c = 1; c <= clicks; ++c) {
    std::vector<Point> path;
    // About one point for every 8 units along the longer axis, at least 1 and at most 64. From
    // 10,10 to 90,30 the longer way is 80, so there are 10 steps: 18,12, then 26,14, and so on to
    // 90,30.
    int64_t steps = std::clamp<int64_t>(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) / 8, 1, 64);
    if (x1 == x2 && y1 == y2) steps = 1;
    // Each point is worked out from the start, multiplying before dividing, so rounding does not
    // add up and the last point is exactly the end of the drag.
    for (int64_t s = 1; s <= steps; ++s) path.push_back(global(x1 + (x2 - x1) * s / steps, y1 + (y2 - y1) * s / steps));
    // The path is queued ahead of the press because a handler may follow the mouse inside
    // UserMouseDown until the button is let go, and has to find the movements waiting there.
    presenter_->QueueMousePath(path, m.button);
    UserMouseDown(w, Point{int16_t(y1), int16_t(x1)}, m.button, m.bits, uint8_t(c));
    // The handler did not follow the mouse to its end. What is left of the path is dropped and the
    // button let go at the last point, so that the next click or step does not begin with the
    // button held.
    if (presenter_->MousePathPending() || IsMouseButtonHeld()) {
      presenter_->QueueMousePath({}, m.button);
      UserMouseUp(path.back(), m.button);
    }
    // The first half of a double click may have closed the window, and w must not be pressed again
    // then.
    if (!IsValidWindow(w) && c < clicks) break;
  }
  return true;
}

bool ScriptRunner::StepKey(const Step& step) {
  const auto& a = step.args;
  Modifiers m;
  std::string bad;
  int16_t kind = KindArg(step, 0);
  // Kind 0 takes the front window but, unlike StepWindow, accepts that there is none, so a key can
  // also be sent with no window open.
  WindowRef w = kind ? StepWindow(step, kind) : FrontWindow();
  if (kind && !w) return false;
  int16_t key = 0;
  KeyOf(a[1], key);
  ModifiersOf(a, 2, m, &bad);
  StepModifierScope pressed(m);
  UserKeyDown(w, key, m.bits);
  return true;
}

bool ScriptRunner::StepSelect(const Step& step) {
  WindowRef w = StepWindow(step, KindArg(step, 0));
  if (!w) return false;
  SelectWindow(w);
  // Run within the step, so that a failure noted by the presenter meanwhile is told under this
  // line.
  UpdateWindows();
  return true;
}

bool ScriptRunner::StepClose(const Step& step) {
  WindowRef w = StepWindow(step, KindArg(step, 0));
  if (!w) return false;
  // Succeeds whether or not the window goes, as the program may ask a question first and be told
  // to keep it. expect-no-window is the check for that.
  UserCloseBox(w);
  return true;
}

bool ScriptRunner::StepMainWindowSize(const Step& step) {
  int64_t width = 0, height = 0;
  ParseResourceInt(step.args[0].text, 1, 32767, width);
  ParseResourceInt(step.args[1].text, 1, 32767, height);
  UserClientAreaSize(int16_t(width), int16_t(height));
  UpdateWindows();
  return true;
}

bool ScriptRunner::StepIdle(const Step& step) {
  const auto& a = step.args;
  int64_t rounds = 1;
  if (!a.empty()) ParseResourceInt(a[0].text, 1, kMaxIdleRounds, rounds);
  // Stops early when the program is to quit. The step itself still succeeds; RunLoop then fails
  // the next step, if there is one.
  for (int64_t r = 0; r < rounds && !QuitRequested(); ++r) RunNullEvent();
  return true;
}

bool ScriptRunner::StepQuit(const Step& step) {
  UserQuitRequest();
  return true;
}

bool ScriptRunner::StepExpectWindow(const Step& step) {
  const auto& a = step.args;
  int64_t n = 0;
  int16_t kind = KindArg(step, 0);
  int count = CountWindowsOfKind(kind);
  // A given count must match exactly, so "expect-window 3 0" says the same as "expect-no-window
  // 3". Without a count, one window or more will do.
  if (a.size() == 2) {
    ParseResourceInt(a[1].text, 0, 10000, n);
    if (count != n) {
      Fail(step.line, std::to_string(count) + " windows of kind " + std::to_string(kind) + " are open, expected " +
                          std::to_string(n));
      return false;
    }
  } else if (count == 0) {
    Fail(step.line, "no window of kind " + std::to_string(kind) + " is open");
    return false;
  }
  return true;
}

bool ScriptRunner::StepExpectNoWindow(const Step& step) {
  int16_t kind = KindArg(step, 0);
  if (int count = CountWindowsOfKind(kind)) {
    Fail(step.line, std::to_string(count) + " windows of kind " + std::to_string(kind) + " are open, expected none");
    return false;
  }
  return true;
}

bool ScriptRunner::StepExpectTitle(const Step& step) {
  const auto& a = step.args;
  WindowRef w = StepWindow(step, KindArg(step, 0));
  if (!w) return false;
  // The whole title has to match, whereas expect-message is content with a part of the text.
  if (GetWTitle(w) != a[1].text) {
    Fail(step.line, "the window is titled " + Quote(GetWTitle(w)) + ", expected " + Quote(a[1].text));
    return false;
  }
  return true;
}

bool ScriptRunner::StepExpectFront(const Step& step) {
  int16_t kind = KindArg(step, 0);
  WindowRef front = FrontWindow();
  // Kind 0 asks only that some window is in front. In the message below, a found kind of 0 can
  // stand for no window at all.
  if (!front || (kind && GetWindowKind(front) != kind)) {
    Fail(step.line, "the front window is of kind " + std::to_string(front ? GetWindowKind(front) : 0) + ", expected " +
                        std::to_string(kind));
    return false;
  }
  return true;
}

bool ScriptRunner::StepExpectFile(const Step& step) {
  const auto& a = step.args;
  const std::string& v = step.verb;
  std::string path = PathOf(a[0].text);
  bool exists = FileExists(path);
  // One comparison serves both verbs: expect-file fails when the file is not there, expect-no-file
  // when it is.
  if (exists != (v == "expect-file")) {
    Fail(step.line, Quote(path) + (exists ? " exists" : " does not exist"));
    return false;
  }
  return true;
}

bool ScriptRunner::StepExpectItem(const Step& step) {
  const auto& a = step.args;
  const std::string& v = step.verb;
  int64_t n = 0;
  ParseResourceInt(a[0].text, 0, 65535, n);
  AdjustMenus();
  MenuRef found = nullptr;
  int16_t item = 0;
  // The search stops at the first menu of the bar that leads to the command. The item number
  // counts within the menu put in found, so the two have to be used together.
  for (MenuRef menu : GetMenuBarMenus())
    if ((item = FindMenuItemByCommand(menu, uint16_t(n), &found))) break;
  if (!item) {
    Fail(step.line, "no item of the menu bar carries command " + std::to_string(n));
    return false;
  }
  if (v == "expect-item-text") {
    if (GetMenuItemText(found, item) != a[1].text) {
      Fail(step.line, "item " + std::to_string(n) + " reads " + Quote(GetMenuItemText(found, item)) + ", expected " +
                          Quote(a[1].text));
      return false;
    }
  } else {
    const std::string& want = a[1].text;
    bool enabled = IsMenuItemEnabled(found, item), checked = IsMenuItemChecked(found, item);
    // The last branch is "unchecked", since CommandAndState lets only these four words through.
    bool ok = want == "enabled" ? enabled : want == "disabled" ? !enabled : want == "checked" ? checked : !checked;
    if (!ok) {
      Fail(step.line, "item " + std::to_string(n) + " is " + (enabled ? "enabled" : "disabled") + " and " +
                          (checked ? "checked" : "unchecked") + ", expected " + want);
      return false;
    }
  }
  return true;
}

bool ScriptRunner::StepListMenus(const Step& step) {
  const auto& a = step.args;
  int64_t n = 0;
  AdjustMenus();
  const std::string path = PathOf(a[0].text);
  std::string listing;
  // What the file already holds is read first and written back ahead of the new listing, so
  // several list-menus steps add up in one file. The text of an earlier run stays as well. A file
  // that cannot be opened leaves the listing empty.
  if (std::ifstream in{path, std::ios::binary}) listing.assign(std::istreambuf_iterator<char>(in), {});
  std::vector<MenuRef> menus = GetMenuBarMenus();
  for (size_t k = 1; k < a.size(); ++k) {
    ParseResourceInt(a[k].text, 1, 32767, n);
    // Pop-up menus are not part of the bar, so the script names them by id. One that is not loaded
    // fails the step before anything is written.
    if (MenuRef popUp = GetMenuHandle(int16_t(n))) {
      menus.push_back(popUp);
    } else {
      Fail(step.line, "no menu " + std::to_string(n) + " is loaded");
      return false;
    }
  }
  for (MenuRef menu : menus) {
    const std::string title = ShownMenuText(GetMenuTitle(menu));
    listing += title + "\n";
    ListMenuPaths(menu, title, 0, &listing);
  }
  return WriteStepFile(step, path, listing, "the menus");
}

// Replaces the whole file. The write is tried only once the path has become an FSSpec, so the
// error told is that of the first thing to go wrong. what opens the message, as in "the menus
// could not be written to ...".
bool ScriptRunner::WriteStepFile(const Step& step, const std::string& path, const std::string& bytes,
                                 const char* what) {
  FSSpec spec{};
  OSErr err = FSMakeFSSpecFromPath(path, &spec);
  if (!err) err = SafeWriteWholeFile(&spec, bytes.data(), int32_t(bytes.size()));
  if (err) {
    Fail(step.line,
         std::string(what) + " could not be written to " + Quote(path) + " (error " + std::to_string(err) + ")");
    return false;
  }
  return true;
}

bool ScriptRunner::StepClipboardSave(const Step& step) {
  const std::string& type = step.args[0].text;
  const std::string path = PathOf(step.args[1].text);
  // As another program pastes: it asks which types the clipboard offers,
  // then for the bytes of the one it takes.
  const std::vector<std::string> offered = GetScrapTypes();
  if (std::find(offered.begin(), offered.end(), type) == offered.end()) {
    Fail(step.line, "the clipboard offers no " + Quote(type));
    return false;
  }
  // A type can be on offer and still give no bytes, so that case has a failure of its own, apart
  // from a type not offered.
  const std::string bytes = GetScrapData(type.c_str());
  if (bytes.empty()) {
    Fail(step.line, "the clipboard's " + Quote(type) + " holds nothing");
    return false;
  }
  return WriteStepFile(step, path, bytes, "the clipboard");
}

bool ScriptRunner::StepExpectNoItem(const Step& step) {
  const auto& a = step.args;
  int64_t n = 0;
  ParseResourceInt(a[0].text, 0, 65535, n);
  AdjustMenus();
  // Disabled items count too: the command must be on no item at all, not merely out of reach.
  for (MenuRef menu : GetMenuBarMenus())
    if (FindMenuItemByCommand(menu, uint16_t(n))) {
      Fail(step.line, "an item of the menu bar carries command " + std::to_string(n));
      return false;
    }
  return true;
}

// Chooses the enabled items one after another, leaving out those to skip, and compares a Look from
// before each choice with one from after it. Items answered by a message holding the given text,
// and items that showed nothing, are gathered over the whole walk and told together at the end. A
// program that quits, a window left open in an audit without one, or a failing fresh block ends
// the walk at once.
bool ScriptRunner::StepAuditMenus(const Step& step) {
  const auto& a = step.args;
  int64_t n = 0;
  const int16_t kind = KindArg(step, 0);
  std::vector<uint16_t> skipped, quiet;
  std::vector<uint16_t>* list = nullptr;
  for (size_t k = 2; k < a.size(); ++k) {
    if (a[k].text == "fresh") break;
    if (a[k].text == "skip" || a[k].text == "quiet") {
      list = a[k].text == "skip" ? &skipped : &quiet;
      continue;
    }
    ParseResourceInt(a[k].text, 0, 65535, n);
    list->push_back(uint16_t(n));
  }
  // With a fresh block, every item is chosen in the state the block makes
  // (run before each item, and once more after the last, so that the audit
  // leaves that state): what an earlier item did (the document marked
  // changed, a style or a scale set) cannot hide what a later one does.
  const bool fresh = !step.body.empty();
  // Run before the window is looked for, as the block may be what opens it.
  if (fresh && !RunFreshBlock(step)) return false;
  // Kind 0 with no window open audits the menus of the program alone.
  WindowRef w = kind == 0 && !FrontWindow() ? nullptr : StepWindow(step, kind);
  const bool windowless = !w;
  if (!windowless) SelectWindow(w);
  std::vector<std::string> refused, silent;
  auto listed = [](const std::vector<uint16_t>& ids, uint16_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  // A window left open is noticed only on the next item's turn, or after the loop, so the message
  // has to name the item before.
  uint16_t last = 0;  // the item chosen last
  bool first = true;
  // The list is taken once, before anything is chosen, so items that become enabled on the way are
  // not added. It holds menu ids and item numbers, and the menu is looked up again on each turn.
  for (const auto& [menuId, item] : EnabledItemsNoted()) {
    MenuRef menu = GetMenuHandle(menuId);
    const uint16_t command = menu ? GetMenuItemCommandID(menu, item) : 0;
    if (!menu || listed(skipped, command)) continue;
    // The first item is left out because the block has just been run for it above.
    if (fresh && !first) {
      if (!RunFreshBlock(step)) return false;
      // The block made the window audited afresh.
      if (!windowless && !(w = StepWindow(step, kind))) return false;
    }
    first = false;
    if (windowless) {
      if (FrontWindow()) {
        Fail(step.line, "item " + std::to_string(last) + " left a window open (skip it)");
        return false;
      }
    } else {
      // The window audited stays the one in front, also when an item made
      // another of its kind (New); another takes its place only when it
      // was closed.
      const bool kept = IsValidWindow(w) && (kind == 0 || GetWindowKind(w) == kind);
      if (!kept && !(w = StepWindow(step, kind))) return false;
      SelectWindow(w);
    }
    UpdateWindows();
    // What an earlier item did may have turned this one off.
    const auto now = EnabledItemsNoted();
    // An item that is off by now is passed over without a failure.
    if (std::find(now.begin(), now.end(), std::make_pair(menuId, item)) == now.end()) continue;
    // Marks where this item's messages begin, so that a refusal of an earlier item is not charged
    // to it.
    const size_t before = presenter_->Messages().size();
    const Sight seen = Look();
    // Used only for the wording of a finding. Whether the item did anything is judged from the two
    // snapshots.
    bool handled = false;
    ChooseMenuItem(menuId, item, 0, &handled);
    last = command;
    UpdateWindows();
    for (size_t k = before; k < presenter_->Messages().size(); ++k)
      if (presenter_->Messages()[k].request.text.find(a[1].text) != std::string::npos)
        refused.push_back(std::to_string(command) + " " + Quote(GetMenuItemText(menu, item)) + ": " +
                          Quote(presenter_->Messages()[k].request.text));
    // An item that shows nothing at all did nothing a person could tell:
    // no handler took it, or one said it did and left no trace. Only the
    // items the script lists as quiet may do so, and none may change the
    // document with nothing else to show (a save question for nothing).
    const Sight after = Look();
    const bool onlySave = OnlySaveTurnedOn(seen, after);
    if ((!listed(quiet, command) && after == seen) || onlySave)
      silent.push_back(std::to_string(command) + " " + Quote(GetMenuItemText(menu, item)) +
                       (onlySave  ? " (it only turned the Save item on)"
                        : handled ? " (taken, but it showed nothing)"
                                  : " (no handler took it)"));
    // The dialogs, file dialogs and questions it brought up were cancelled:
    // no failure of the run.
    seenFailures_ = presenter_->Failures().size();
    if (QuitRequested()) {
      Fail(step.line, "item " + std::to_string(command) + " quit the program");
      return false;
    }
  }
  // If first is still true no item was tried, and the state from the block's run above still
  // stands.
  if (fresh && !first && !RunFreshBlock(step)) return false;
  // The last item has no following turn in which its window would be noticed.
  if (windowless && FrontWindow()) {
    Fail(step.line, "item " + std::to_string(last) + " left a window open (skip it)");
    return false;
  }
  const std::string where =
      windowless ? std::string("with no window open") : "with a window of kind " + std::to_string(kind) + " in front";
  // Refusals are told first and end the step, so silent items come to light only once no item is
  // refused.
  if (!refused.empty()) {
    std::string joined;
    for (const std::string& r : refused) joined += (joined.empty() ? "" : "; ") + r;
    Fail(step.line, where + ", " + joined);
    return false;
  }
  if (!silent.empty()) {
    std::string joined;
    for (const std::string& r : silent) joined += (joined.empty() ? "" : "; ") + r;
    Fail(step.line, where + ", these items did nothing that shows: " + joined);
    return false;
  }
  return true;
}

// Runs the steps between the audit's "fresh" and its "end". They go through RunStep like any
// others, so a failure in one is told under that step's own line and ends the audit.
bool ScriptRunner::RunFreshBlock(const Step& audit) {
  // What the item before brought up was cancelled: no failure of the run.
  seenFailures_ = presenter_->Failures().size();
  for (const Step& s : audit.body) {
    if (!RunStep(s)) return false;
    UpdateWindows();
  }
  // An answer the block gives for a question only some states ask (Don't
  // Save when the item changed the document) is not left for a later item.
  presenter_->DropUnusedAnswers();
  if (files_) files_->DropUnusedAnswers();
  return true;
}

// Judges the run up to this point by seenItems_, which grows whenever a step looks at the menus,
// so the step belongs near the end of a script. Items never enabled are findings unless listed.
// Listed items that were enabled after all, or that no menu held, are findings too, which keeps
// the list true.
bool ScriptRunner::StepExpectEveryItemEnabled(const Step& step) {
  const auto& a = step.args;
  std::vector<uint16_t> never;
  int64_t n = 0;
  // Starts at 1 to step over the word "never"; without arguments nothing is read.
  for (size_t k = 1; k < a.size(); ++k) {
    ParseResourceInt(a[k].text, 0, 65535, n);
    never.push_back(uint16_t(n));
  }
  auto item = [](uint16_t command, const SeenItem& seen) { return std::to_string(command) + " " + Quote(seen.text); };
  std::string unreached, reached, unseen;
  for (const auto& [command, seen] : seenItems_) {
    const bool listed = std::find(never.begin(), never.end(), command) != never.end();
    if (!seen.enabled && !listed) unreached += (unreached.empty() ? "" : "; ") + item(command, seen);
    if (seen.enabled && listed) reached += (reached.empty() ? "" : "; ") + item(command, seen);
  }
  for (uint16_t command : never)
    if (!seenItems_.count(command)) unseen += (unseen.empty() ? "" : ", ") + std::to_string(command);
  std::string what;
  if (!unreached.empty()) what = "no state of the run enabled these items: " + unreached;
  if (!reached.empty()) what += (what.empty() ? "" : "; and ") + ("these items listed never were enabled: " + reached);
  if (!unseen.empty()) what += (what.empty() ? "" : "; and ") + ("no menu of the run held " + unseen);
  if (what.empty()) return true;
  Fail(step.line, what);
  return false;
}

bool ScriptRunner::StepExpectStatus(const Step& step) {
  const auto& a = step.args;
  // Shown at some moment since the start or the last expect-status: the
  // status window of a long operation is gone again when the step ends.
  const std::vector<StatusMessageState>& changes = presenter_->StatusChanges();
  size_t found = seenStatus_;
  while (found < changes.size() && !(changes[found].shown && changes[found].text == a[0].text)) ++found;
  if (found == changes.size()) {
    std::string shown;
    for (size_t k = seenStatus_; k < changes.size(); ++k)
      if (changes[k].shown) shown += (shown.empty() ? "" : ", ") + Quote(changes[k].text);
    Fail(step.line, "the status window did not show " + Quote(a[0].text) +
                        (shown.empty() ? std::string(" (it showed nothing)") : " (it showed " + shown + ")"));
    return false;
  }
  // One past the change found, so a second expect-status for the same text needs it to be shown
  // again. StepExpectMessage stays on its find instead.
  seenStatus_ = found + 1;
  return true;
}

bool ScriptRunner::StepExpectMessage(const Step& step) {
  const auto& a = step.args;
  // A message box holds the text (a part of it: a path or a cause): one
  // shown since the start, or since the box the last expect-message found,
  // that one included (the kit gathers the messages about the documents of
  // one command line into one box).
  const std::vector<ShownMessage>& shown = presenter_->Messages();
  size_t found = seenMessages_;
  while (found < shown.size() && shown[found].request.text.find(a[0].text) == std::string::npos) ++found;
  if (found == shown.size()) {
    std::string texts;
    for (size_t k = seenMessages_; k < shown.size(); ++k)
      texts += (texts.empty() ? "" : ", ") + Quote(shown[k].request.text);
    Fail(step.line, "no message box showed " + Quote(a[0].text) +
                        (texts.empty() ? std::string(" (none was shown)") : " (they showed " + texts + ")"));
    return false;
  }
  // The texts have to be asked for in the order their boxes were shown: a box ahead of this one is
  // not looked at again.
  seenMessages_ = found;
  return true;
}

bool ScriptRunner::StepExpectDesktopOpen(const Step& step) {
  const auto& a = step.args;
  // A file handed to the desktop's viewer (a help page) since the start,
  // whose path ends with the text.
  const std::vector<std::string>& opened = presenter_->DesktopOpens();
  const std::string& end = a[0].text;
  // The lengths are compared first because the subtraction would wrap round for a path shorter
  // than the text. "/doc/help.pdf" matches "help.pdf". No position is kept, so one opened file can
  // answer several steps.
  const bool found = std::any_of(opened.begin(), opened.end(), [&](const std::string& path) {
    return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
  });
  if (!found) {
    std::string paths;
    for (const std::string& path : opened) paths += (paths.empty() ? "" : ", ") + Quote(path);
    Fail(step.line, "no file ending with " + Quote(end) + " was handed to the desktop" +
                        (paths.empty() ? std::string(" (none was)") : " (" + paths + " were)"));
    return false;
  }
  return true;
}

bool ScriptRunner::StepExpectRunning(const Step& step) {
  if (QuitRequested()) {
    Fail(step.line, "the program is quitting");
    return false;
  }
  return true;
}

bool ScriptRunner::StepExpectCursor(const Step& step) {
  const auto& a = step.args;
  // Names first, then numbers, in the order CursorArgs checked them.
  int64_t wanted = CursorOf(a[0].text);
  if (wanted < 0) ParseResourceInt(a[0].text, 0, 32767, wanted);
  if (GetCursorID() != wanted) {
    Fail(step.line, "the cursor is " + std::to_string(GetCursorID()) + ", expected " + std::to_string(wanted));
    return false;
  }
  return true;
}

void ScriptRunner::RunLoop() {
  // Start-up: the open application handler (or the documents of the command
  // line) runs with the first null events, as it does on screen.
  TakePresenterFailures(0, "start-up");
  if (!stopped_) {
    RunNullEvent();
    // More null events until the queued documents are dealt with, so that the first step finds
    // them open. The bound on rounds, a quit or a failure ends the wait.
    for (int round = 0; round < kMaxSettleRounds && !GetDocumentQueue().empty() && !QuitRequested() && !stopped_;
         ++round)
      RunNullEvent();
    TakePresenterFailures(0, "start-up");
  }
  while (!stopped_ && next_ < steps_.size()) {
    // Steps left over when the program is quitting are a failure, not something to pass over. A
    // step after "quit" therefore fails once the quit has gone through.
    if (QuitRequested()) {
      Fail(steps_[next_].line, "the program quit before this step");
      break;
    }
    // The result is not needed here, because a failed step has set stopped_.
    RunStep(steps_[next_++]);
  }
  if (!stopped_) {
    // Tells Finish that the steps ran through. A script must still have brought the program to
    // quit by now, or it fails on its last line.
    reachedEnd_ = true;
    if (!QuitRequested())
      Fail(steps_.empty() ? 1 : steps_.back().line, "the script ended without the program quitting");
  }
  // After a failure no step is left to drive the program, so it is made to quit instead of
  // waiting.
  if (stopped_ && !QuitRequested()) ForceQuit();
}

// Gives 1 when anything failed, whatever the program returned, and otherwise the program's own
// status, so a script that passes does not hide a bad exit.
int ScriptRunner::Finish(int programStatus) {
  // Catches what the presenter noted after the last step, while the program closed down. Such a
  // failure also sets stopped_, which keeps the two reports below out.
  TakePresenterFailures(steps_.empty() ? 0 : steps_.back().line, "after the script");
  // Unused answers are told only for a run that was not stopped. After a failure the rest of the
  // script was not played, so answers left over say nothing.
  if (presenter_ && !stopped_) {
    for (const std::string& line : SplitResourceLines(presenter_->Report())) {
      // Failures were taken above; what remains are unused answers.
      bool known = false;
      for (const auto& f : presenter_->Failures()) known = known || f == line;
      if (!known && !line.empty()) failures_.push_back(name_ + ": " + line);
    }
  }
  if (files_ && !files_->Clean() && !stopped_) {
    for (const std::string& line : SplitResourceLines(files_->Report())) {
      bool known = false;
      for (const auto& f : files_->Failures()) known = known || f == line;
      if (!known && !line.empty()) failures_.push_back(name_ + ": " + line);
    }
  }
  // No failure so far does not yet mean a pass: the program may have returned without entering its
  // event loop, or before RunLoop was through. The line told is that of the step due next, or 0
  // when none is left.
  if (!reachedEnd_ && failures_.empty())
    failures_.push_back(name_ + ": the program ended before the script did (step " +
                        std::to_string(next_ < steps_.size() ? steps_[next_].line : 0) + ")");
  if (failures_.empty()) return programStatus;
  for (const auto& f : failures_) std::fprintf(stderr, "%s\n", f.c_str());
  return 1;
}

}  // namespace testing_platform
