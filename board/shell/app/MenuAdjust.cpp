/*
 * Decides, one menu title or item at a time, whether it is enabled, whether it is checked and what
 * it reads. AdjustMenus looks up the front window, makes its design the current one, and then
 * branches on the command's hundred-block: first the cases written out in its switch, then a
 * routine registered for the block, then the Art and Scale functions, and last a plain rule by
 * command number. The per-menu functions write their answer into the record and read
 * gCurrentDesign, so they depend on AdjustMenus having set it. The text style found at command
 * 2200 stays in globals, where the Font submenu picks it up later.
 */
#include "board/shell/app/MenuAdjust.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRunState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/designs/Zoom.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/text/NaturalOrder.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"

TextStyle* gMenuTextStyle = nullptr;
uint8_t gTextEditActive = 0;
uint8_t gPrinterSetUpDone = 0;
int16_t gFontMenuCheckedItem = 0;
std::vector<WindowMenuEntry> gBoardWindowMenuEntries;
uint8_t gShowTrackLength = 0;
uint8_t gLeftReadingDefault = 0;
uint8_t gVectorTextDefault = 0;

namespace {

// The map is a local static so that it exists from the first call on, even when a routine is
// registered while other globals are still being constructed.
std::map<uint16_t, MenuAdjustRoutine>& Routines() {
  static std::map<uint16_t, MenuAdjustRoutine> routines;
  return routines;
}

// A record may come without a text buffer. The text is then dropped, and the caller still sets the
// enabled state as usual.
void SetText(MenuAdjustRecord* r, const char* text) {
  if (r->itemText) StringToPStr(text, r->itemText);
}

DesignRecord* FrontDesign(WindowRef front) { return DesignOfWindow(front); }

// Counting stops at atMost, so asking "at least two?" with 2 costs two steps however long the list
// is, and a list that loops back on itself still ends. Each handle is checked before it is
// followed.
int32_t CountObjects(const DesignRecord* design, int32_t atMost) {
  int32_t n = 0;
  for (Handle o = design->objectListHead; o && IsValidHandle(o) && n < atMost; ++n) o = HandleAs<DesignObject>(o)->next;
  return n;
}

}  // namespace

// A second registration for a group replaces the first. Passing null removes the routine, after
// which AdjustMenus falls through to its own handling of that group.
void SetMenuAdjustRoutine(uint16_t group, MenuAdjustRoutine routine) {
  if (routine)
    Routines()[group] = routine;
  else
    Routines().erase(group);
}

std::string FormatThousandths(int32_t value) {
  char text[32];
  // The remainder is padded to three digits because its zeros count: 2050 splits into 2 and 50 and
  // must read 2.050, not 2.50.
  if (value < 1000)
    std::snprintf(text, sizeof text, ".%03d", int(value));
  else
    std::snprintf(text, sizeof text, "%d.%03d", int(value / 1000), int(value % 1000));
  return text;
}

// Works on local values and stores both globals at the end. Kinds other than the design and
// footprint windows start with no style and no active edit.
void SetTextMenuState(int16_t kind, bool withSelection) {
  TextStyle* style = nullptr;
  uint8_t editActive = 0;
  if (kind == kDesignWindowKind && gCurrentDesign) style = gCurrentDesign->defaultStyle;
  FootprintEditorMenuState editor{};
  if (kind == kFootprintWindowKind && GetFootprintEditorMenuState(&editor)) {
    style = editor.menuTextStyle;
    editActive = editor.textEditActive;
  }
  // The hook comes last and gets the addresses of both values, so it has the final say over what
  // the design or the footprint editor supplied.
  if (gBoardShellHooks.textMenuState) gBoardShellHooks.textMenuState(kind, withSelection, &style, &editActive);
  gTextEditActive = editActive;
  gMenuTextStyle = style;
}

int16_t FontMenuItemOfStyle(const TextStyle* style) {
  if (!style || !gFontTable) return 0;
  for (int16_t i = 0; i < gFontCount; ++i)
    if (gFontTable[i] == style->fontNumber) return int16_t(i + 1);
  return 0;
}

void AdjustFontSubmenu(MenuAdjustRecord* r) {
  r->descend = 0;
  MenuRef fonts = GetMenuHandle(kFontMenuId);
  if (!fonts) return;
  // Only the item remembered from the last call is unchecked, so gFontMenuCheckedItem has to name
  // the item that really carries the mark. That is also why a missing menu returns before the
  // variable is changed.
  if (gFontMenuCheckedItem > 0) CheckMenuItem(fonts, gFontMenuCheckedItem, false);
  gFontMenuCheckedItem = FontMenuItemOfStyle(gMenuTextStyle);
  if (gFontMenuCheckedItem > 0) CheckMenuItem(fonts, gFontMenuCheckedItem, true);
}

// Existing menu items are reused: they are overwritten in place, missing ones are appended and
// surplus ones are deleted from the end, so that the numbers of the remaining items do not shift.
bool BuildWindowMenu(WindowRef front) {
  gBoardWindowMenuEntries.clear();
  for (WindowRef w = FindWindowOfKind(nullptr, kAnyWindowKind, 0);
       w && int32_t(gBoardWindowMenuEntries.size()) < kMaxWindowMenuEntries;
       w = FindWindowOfKind(w, kAnyWindowKind, 0)) {
    int16_t kind = GetWindowKind(w);
    int16_t icon = kind == kDesignWindowKind      ? kDesignWindowIconId
                   : kind == kFootprintWindowKind ? kFootprintWindowIconId
                                                  : 0;
    gBoardWindowMenuEntries.push_back({w, GetWTitle(w), icon});
  }
  MenuRef menu = GetMenuHandle(kWindowMenuId);
  if (!menu) return true;
  if (gBoardWindowMenuEntries.empty()) {
    if (CountMenuItems(menu) < 1) AppendMenuItem(menu, "None", kWindowMenuId + 1);
    // The surviving first item may still show a window from an earlier build, so its text,
    // command, icon and check mark are all reset.
    SetMenuItemText(menu, 1, "None");
    SetMenuItemCommandID(menu, 1, kWindowMenuId + 1);
    SetMenuItemIconID(menu, 1, 0);
    CheckMenuItem(menu, 1, false);
    EnableMenuItem(menu, 1, false);
    while (CountMenuItems(menu) > 1) DeleteMenuItem(menu, CountMenuItems(menu));
    return true;
  }
  // Sorting gives up the front-to-back order, so the check mark below goes by comparing windows
  // and not by position. After the sort, item i, command 6100 + i and entry i - 1 belong together:
  // item 3 has command 6103 and entry index 2.
  std::sort(
      gBoardWindowMenuEntries.begin(), gBoardWindowMenuEntries.end(),
      [](const WindowMenuEntry& a, const WindowMenuEntry& b) { return CompareLabelsNatural(a.title, b.title) < 0; });
  const int16_t count = int16_t(gBoardWindowMenuEntries.size());
  for (int16_t i = 1; i <= count; ++i) {
    const WindowMenuEntry& e = gBoardWindowMenuEntries[size_t(i - 1)];
    if (CountMenuItems(menu) < i) AppendMenuItem(menu, e.title, uint16_t(kWindowMenuId + i));
    SetMenuItemText(menu, i, e.title);
    SetMenuItemCommandID(menu, i, uint16_t(kWindowMenuId + i));
    SetMenuItemIconID(menu, i, e.iconId);
    CheckMenuItem(menu, i, e.window == front);
  }
  // An earlier build without windows may have left item 1 disabled as "None".
  EnableMenuItem(menu, 1, true);
  while (CountMenuItems(menu) > count) DeleteMenuItem(menu, CountMenuItems(menu));
  return true;
}

bool GetFootprintEditorMenuState(FootprintEditorMenuState* state) {
  *state = FootprintEditorMenuState{};
  // The state was cleared just above, so fields that the hook leaves alone read as zero.
  return gBoardShellHooks.footprintEditorMenuState && gBoardShellHooks.footprintEditorMenuState(state);
}

void AdjustScaleMenu(int16_t kind, MenuAdjustRecord* r, bool) {
  r->checked = 0;
  DesignRecord* design = kind == kDesignWindowKind ? gCurrentDesign : nullptr;
  FootprintEditorMenuState editor{};
  const bool e = kind == kFootprintWindowKind && GetFootprintEditorMenuState(&editor);
  // Another window in front: the entries are only unchecked.
  if (!design && !e) return;
  // From here on exactly one source is in use: the design if there is one, otherwise the editor
  // state filled in above.
  const int16_t scale = design ? DrawFields(design)->currentScale : editor.scale;
  static constexpr int16_t kScales[] = {100, 50, 20, 10, 7, 5, 3, 2};
  const uint16_t id = r->command;
  if (id == 2701) {
    const WindowSettings* settings = AdjustSettings(kind);
    int32_t custom = settings ? int16_t(settings->customScale & 0xFFFF) : 0;
    // Too large a value is cut to the maximum, but anything below 1 becomes 2, not 1. Without a
    // settings block the value 0 therefore turns into 2, and the item reads "20  Custom Scale".
    custom = custom > kMaxDesignScale ? kMaxDesignScale : custom < 1 ? 2 : custom;
    AdjustCustomValueItem(r, custom, CustomNumber::kTenfold, "Custom Scale", "Set Custom Scale");
    // With Ctrl down the item asks for a new value, so it has to be selectable even when the
    // remembered scale does not fit.
    const bool fits = IsKeyDown(kVKControl) || ViewFitsAtScale(int16_t(custom));
    r->enabled = fits;
    r->checked = fits && scale == custom;
  } else if (id >= 2702 && id <= 2709) {
    // The table follows the command numbers: 2702 gives index 0 and scale 100, 2709 gives index 7
    // and scale 2. Changing one order means changing the other.
    const int16_t value = kScales[id - 2702];
    // Commands 2702 to 2706 (100 down to 7) are enabled without a test; 2707 to 2709 (5, 3 and 2)
    // must first pass ViewFitsAtScale.
    r->enabled = id <= 2706 || ViewFitsAtScale(value);
    r->checked = r->enabled && scale == value;
  } else if (id == 2711) {
    r->enabled = scale < kMaxDesignScale;
  } else if (id == 2712) {
    // Tests the scale one step down, the one this command would lead to, and not the present
    // scale.
    r->enabled = ViewFitsAtScale(int16_t(scale - 1)) && scale > kMinDesignScale;
  } else if (id == 2713) {
    r->enabled = design != nullptr;
  } else {
    r->enabled = 1;
  }
}

void AdjustArtMenu(int16_t kind, MenuAdjustRecord* r, bool) {
  r->checked = 0;
  const bool design = kind == kDesignWindowKind;
  switch (r->command) {
    case 2601:
    case 2602:
    case 2604:
    case 2605:
      r->enabled = design;
      break;
    case 2607: {
      FootprintEditorMenuState editor{};
      // The order of the tests matters: the editor state is fetched only for a footprint window
      // with a working channel, and its last field is read only once the fetch has succeeded.
      r->enabled = design || (kind == kFootprintWindowKind && WorkingLibraryChannel() &&
                              GetFootprintEditorMenuState(&editor) && editor.fromCurrentChannelLibrary);
      break;
    }
    default:
      r->enabled = 1;
      break;
  }
}

void AdjustFileMenu(int16_t kind, MenuAdjustRecord* r, bool document) {
  r->checked = 0;
  const bool design = kind == kDesignWindowKind;
  const bool editor = kind == kFootprintWindowKind;
  // This can be a design behind the front window, because AdjustMenus does not clear
  // gCurrentDesign when another kind of window comes to the front. Entries that act on the front
  // design therefore test the window kind as well.
  DesignRecord* current = gCurrentDesign;
  LibraryChannel* channel = WorkingLibraryChannel();
  // In library mode commands 2201, 2202, 2203 and 2206 change their wording and their conditions
  // from design files to library footprints.
  const bool libraryMode = channel && channel->editingLibrary && current;
  const bool externalChannel = gLibraryChannelIndex == kChannelExternal1 || gLibraryChannelIndex == kChannelExternal2;
  const bool fileOpen = ChannelHasLibrary(channel);
  const bool directory = channel && channel->directoryHead;
  const bool editorRoom = gFootprintEditorCount < gFootprintEditorLimit;
  const bool designRoom = gOpenDesignWindows < gDesignWindowLimit;
  switch (r->command) {
    case 2201:
      SetText(r, libraryMode ? "New Library Footprint..." : "New PCB Design ...");
      // A library footprint opens in a footprint editor and a new design in a design window, so
      // each is held to its own window limit.
      r->enabled = libraryMode ? externalChannel && fileOpen && editorRoom : designRoom;
      break;
    case 2202:
      SetText(r, libraryMode ? "Open Library Footprint..." : "Open File...");
      // Opening also needs a directory to choose from, which creating a footprint in an empty
      // library does not.
      r->enabled = libraryMode ? design && externalChannel && fileOpen && directory && editorRoom : designRoom;
      break;
    case 2203:
      if (design) {
        SetText(r, libraryMode ? "Close Library" : "Close PCB File");
        r->enabled = libraryMode ? fileOpen : 1;
      } else if (editor) {
        SetText(r, "Close Footprint");
        r->enabled = 1;
      } else {
        SetText(r, "Close");
        r->enabled = 0;
      }
      break;
    case 2204:
      // Close All has nothing to close with no window open.
      r->enabled = FindWindowOfKind(nullptr, kAnyWindowKind, 0) != nullptr;
      break;
    case 2205:
      if (editor) {
        // The editor's footprint must come from the current channel's library.
        SetText(r, "Save Library Footprint");
        r->enabled =
            fileOpen && gBoardShellHooks.editorFromChannelLibrary && gBoardShellHooks.editorFromChannelLibrary();
      } else if (design) {
        SetText(r, "Save PCB Design");
        // Save follows the design's changed bit, so an unchanged design leaves it disabled.
        r->enabled = current && BitTst(current->designFlags, kDesignChangedBit);
      } else {
        r->enabled = 0;
      }
      break;
    case 2206:
      if (editor) {
        SetText(r, "Save Library Footprint As...");
        r->enabled = fileOpen;
      } else if (design) {
        if (libraryMode) {
          SetText(r, "Delete Library Footprint");
          r->enabled = channel && channel->selectedEntry != nullptr;
        } else {
          SetText(r, "Save PCB File As...");
          r->enabled = 1;
        }
      } else {
        r->enabled = 0;
      }
      break;
    case 2213:
    case 2221:
    case 2222:
    case 2224:
    case 2235:
    case 2271:
    case 2272:
    case 2273:
      // These need only a design window in front; the longer group below also needs a current
      // design record.
      r->enabled = design;
      break;
    case 2214:
      SetText(r, "Print");
      r->enabled = design && current && gPrinterSetUpDone;
      break;
    case 2231:
    case 2233:
    case 2234:
    case 2237:
    case 2239:
    case 2240:
    case 2242:
    case 2243:
    case 2245:
    case 2253:
    case 2257:
    case 2258:
    case 2259:
    case 2260:
    case 2263:
      r->enabled = design && current;
      break;
    case 2255:
      r->enabled = design && !libraryMode && current && designRoom;
      break;
    case 2256:
      // Needs two objects; the limit of 2 ends the count at the second one.
      r->enabled = design && !libraryMode && current && CountObjects(current, 2) >= 2;
      break;
    case 2262:
    case 2264:
      r->enabled = 0;
      break;
    case 2275:
      r->enabled = design && current && current->netStore;
      break;
    case 2276:
    case 2277:
      r->enabled = design && current && current->objectListHead;
      break;
    case 2278:
      r->enabled = design && directory;
      break;
    default:
      r->enabled = 1;
      break;
  }
  (void)document;
}

// The result points into the design or defaults record itself, so it is good only as long as that
// record exists.
const WindowSettings* AdjustSettings(int16_t kind) {
  if (kind == kDesignWindowKind && gCurrentDesign) return &gCurrentDesign->windowSettings;
  return gDesignDefaults ? &gDesignDefaults->windowSettings : nullptr;
}

void AdjustCustomValueItem(MenuAdjustRecord* r, int32_t slot, CustomNumber form, const char* word,
                           const char* setText) {
  if (IsKeyDown(kVKControl)) {
    SetText(r, setText);
    return;
  }
  // Only the low half of the slot counts, read as a signed number: 0x00030019 gives 25, and
  // 0x0000FFFF gives -1.
  const int32_t v = int16_t(slot & 0xFFFF);
  std::string text;
  switch (form) {
    case CustomNumber::kThousandths:
      text = FormatThousandths(v);
      break;
    case CustomNumber::kDoubled:
      text = std::to_string(v * 2);
      break;
    case CustomNumber::kTenfold:
      text = std::to_string(v * 10);
      break;
    // Plain counts and angles both end here; they differ only in the separator added below, so 45
    // becomes "45 Deg. " for an angle and "45  " for a count.
    default:
      text = std::to_string(v);
      break;
  }
  text += form == CustomNumber::kAngle ? " Deg. " : "  ";
  text += word;
  SetText(r, text.c_str());
}

void AdjustDXFMenu(int16_t kind, MenuAdjustRecord* r, bool) {
  r->checked = 0;
  const bool design = kind == kDesignWindowKind;
  r->enabled = (r->command == 2001 || r->command == 2003) ? design && gCurrentDesign : design;
}

bool AdjustMenus(MenuAdjustRecord* r) {
  // 1. The front window of any kind.
  WindowRef front = FindWindowOfKind(nullptr, kAnyWindowKind, 0);
  const int16_t kind = front ? GetWindowKind(front) : 0;
  const bool document = kind == kDesignWindowKind || kind == kFootprintWindowKind;
  DesignRecord* design = kind == kDesignWindowKind ? FrontDesign(front) : nullptr;
  // Set before any menu function runs, since they read the global. With no design in front the
  // previous value stays.
  if (design) gCurrentDesign = design;
  const uint16_t group = CommandGroup(r->command);
  // 3. A design that needs a full data compress: refused entries stay as delivered.
  if (design && BitTst(design->designFlags, kDesignNeedsCompressBit) && !CompressGateAllows(r->command)) return true;
  // 4. The current net and link.
  if (design) {
    GetCurrentNetTie(design, &gCurrentNetReference, &gCurrentLinkReference);
    ClearNetsChangedFlag(design);
  } else if (kind == kFootprintWindowKind) {
    // A footprint window has no current net or link. For other window kinds both references are
    // left as they are.
    gCurrentNetReference = nullptr;
    gCurrentLinkReference = nullptr;
  }
  // Higher commands keep the state they came with, although the current design and net references
  // have been updated by now.
  if (r->command > 6699) return true;
  // 5. By group.
  switch (group) {
    case 2200:
      // Done at command 2200 alone and not for each entry; AdjustFontSubmenu relies on the style
      // stored here.
      if (r->command == 2200) SetTextMenuState(kind, true);
      AdjustFileMenu(kind, r, document);
      return true;
    case 2400:
      // The Font submenu's check mark belongs to the font table; the Text
      // menu's routine, when there is one, sees its other entries.
      if (r->command == kFontMenuId) {
        AdjustFontSubmenu(r);
        return true;
      }
      break;
    case 2000:
      AdjustDXFMenu(kind, r, document);
      return true;
    case 6100:
      // The rebuild is left out when only titles are being offered. The items are complete once
      // BuildWindowMenu returns, so descend is cleared to keep them from being visited.
      if (!r->titlesOnly) BuildWindowMenu(front);
      r->enabled = r->modalUp ? 0 : 1;
      r->descend = 0;
      return true;
    case 5200:
    case 6200:
      r->enabled = 0;
      r->checked = 0;
      return true;
    case 5700:
      r->enabled = 1;
      r->checked = 0;
      return true;
    case 6400:
      // The footprint menu's items keep the state its builder gave them (an
      // empty library's "EMPTY" stays disabled); item n is command 6400 + n.
      if (r->command > 6400) {
        MenuRef menu = GetMenuHandle(6400);
        r->enabled = menu && IsMenuItemEnabled(menu, int16_t(r->command - 6400)) ? 1 : 0;
      }
      return true;
    case 3500:
      return true;
    default:
      break;
  }
  auto it = Routines().find(group);
  if (it != Routines().end()) {
    // Group 3600 is adjusted only with a design window in front. Otherwise its entries stay as
    // delivered, and the command still counts as handled.
    if (group != 3600 || kind == kDesignWindowKind) it->second(kind, r, document);
    return true;
  }
  // Reached only when no routine is registered for the group, so a registered one replaces the
  // built-in Art or Scale rules.
  if (group == 2600 || group == 2700) {
    (group == 2600 ? AdjustArtMenu : AdjustScaleMenu)(kind, r, document);
    return true;
  }
  // The last resort: commands below 400 are enabled, 400 to 900 are disabled and unchecked, and
  // higher ones without a routine stay as delivered.
  if (r->command < 400) {
    r->enabled = 1;
  } else if (r->command <= 900) {
    r->enabled = 0;
    r->checked = 0;
  }
  return true;
}
