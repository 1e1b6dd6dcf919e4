#include "board/shell/app/MenuAdjust.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "board/database/connectivity/NetStore.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/settings/BuiltInTables.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"

uint8_t gSetCustomValueRequested = 0;
TextStyle* gMenuTextStyle = nullptr;
uint8_t gTextEditActive = 0;
uint8_t gPrinterSetUpDone = 0;
int16_t gFontMenuCheckedItem = 0;
std::vector<WindowMenuEntry> gWindowMenuEntries;
bool (*gEditorFromChannelLibraryHook)() = nullptr;
void (*gTextMenuStateHook)(int16_t kind, bool withSelection, TextStyle** style,
                           uint8_t* editActive) = nullptr;

namespace {

std::map<uint16_t, MenuAdjustRoutine>& Routines() {
  static std::map<uint16_t, MenuAdjustRoutine> routines;
  return routines;
}

void SetText(MenuAdjustRecord* r, const char* text) {
  if (r->itemText) StringToPStr(text, r->itemText);
}

DesignRecord* FrontDesign(WindowRef front) { return DesignOfWindow(front); }

int32_t CountObjects(const DesignRecord* design, int32_t atMost) {
  int32_t n = 0;
  for (Handle o = design->objectListHead; o && IsValidHandle(o) && n < atMost; ++n)
    o = HandleAs<DesignObject>(o)->next;
  return n;
}

}  // namespace

void SetMenuAdjustRoutine(uint16_t group, MenuAdjustRoutine routine) {
  if (routine)
    Routines()[group] = routine;
  else
    Routines().erase(group);
}

std::string FormatThousandths(int32_t value) {
  char text[32];
  if (value < 1000)
    std::snprintf(text, sizeof text, ".%03d", int(value));
  else
    std::snprintf(text, sizeof text, "%d.%03d", int(value / 1000), int(value % 1000));
  return text;
}

int CompareLabelsNatural(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    if (std::isdigit(ca) && std::isdigit(cb)) {
      size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    int la = std::tolower(ca), lb = std::tolower(cb);
    if (la != lb) return la < lb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void SetTextMenuState(int16_t kind, bool withSelection) {
  TextStyle* style = nullptr;
  if (kind == kDesignWindowKind && gCurrentDesign) style = gCurrentDesign->defaultStyle;
  uint8_t editActive = 0;
  if (gTextMenuStateHook) gTextMenuStateHook(kind, withSelection, &style, &editActive);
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
  if (gFontMenuCheckedItem > 0) CheckMenuItem(fonts, gFontMenuCheckedItem, false);
  gFontMenuCheckedItem = FontMenuItemOfStyle(gMenuTextStyle);
  if (gFontMenuCheckedItem > 0) CheckMenuItem(fonts, gFontMenuCheckedItem, true);
}

bool BuildWindowMenu(WindowRef front) {
  gWindowMenuEntries.clear();
  for (WindowRef w = FindWindowOfKind(nullptr, kAnyWindowKind, 0);
       w && int32_t(gWindowMenuEntries.size()) < kMaxWindowMenuEntries;
       w = FindWindowOfKind(w, kAnyWindowKind, 0)) {
    int16_t kind = GetWindowKind(w);
    int16_t icon = kind == kDesignWindowKind      ? kDesignWindowIconId
                   : kind == kFootprintWindowKind ? kFootprintWindowIconId
                                                  : 0;
    gWindowMenuEntries.push_back({w, GetWTitle(w), icon});
  }
  MenuRef menu = GetMenuHandle(kWindowMenuId);
  if (!menu) return true;
  if (gWindowMenuEntries.empty()) {
    if (CountMenuItems(menu) < 1) AppendMenuItem(menu, "None", kWindowMenuId + 1);
    SetMenuItemText(menu, 1, "None");
    SetMenuItemCommandID(menu, 1, kWindowMenuId + 1);
    SetMenuItemIconID(menu, 1, 0);
    CheckMenuItem(menu, 1, false);
    EnableMenuItem(menu, 1, false);
    while (CountMenuItems(menu) > 1) DeleteMenuItem(menu, CountMenuItems(menu));
    return true;
  }
  std::sort(gWindowMenuEntries.begin(), gWindowMenuEntries.end(),
            [](const WindowMenuEntry& a, const WindowMenuEntry& b) {
              return CompareLabelsNatural(a.title, b.title) < 0;
            });
  const int16_t count = int16_t(gWindowMenuEntries.size());
  for (int16_t i = 1; i <= count; ++i) {
    const WindowMenuEntry& e = gWindowMenuEntries[size_t(i - 1)];
    if (CountMenuItems(menu) < i) AppendMenuItem(menu, e.title, uint16_t(kWindowMenuId + i));
    SetMenuItemText(menu, i, e.title);
    SetMenuItemCommandID(menu, i, uint16_t(kWindowMenuId + i));
    SetMenuItemIconID(menu, i, e.iconId);
    CheckMenuItem(menu, i, e.window == front);
  }
  EnableMenuItem(menu, 1, true);
  while (CountMenuItems(menu) > count) DeleteMenuItem(menu, CountMenuItems(menu));
  return true;
}

void AdjustFileMenu(int16_t kind, MenuAdjustRecord* r, bool document) {
  r->checked = 0;
  const bool design = kind == kDesignWindowKind;
  const bool editor = kind == kFootprintWindowKind;
  DesignRecord* current = gCurrentDesign;
  LibraryChannel* channel = WorkingLibraryChannel();
  const bool libraryMode = channel && channel->editingLibrary && current;
  const bool externalChannel =
      gLibraryChannelIndex == kChannelExternal1 || gLibraryChannelIndex == kChannelExternal2;
  const bool fileOpen = ChannelHasLibrary(channel);
  const bool directory = channel && channel->directoryHead;
  const bool editorRoom = gFootprintEditorCount < gFootprintEditorLimit;
  const bool designRoom = gOpenDesignWindows < gDesignWindowLimit;
  switch (r->command) {
    case 2201:
      SetText(r, libraryMode ? "New Library Footprint..." : "New PCB Design ...");
      r->enabled = libraryMode ? externalChannel && fileOpen && editorRoom : designRoom;
      break;
    case 2202:
      SetText(r, libraryMode ? "Open Library Footprint..." : "Open File...");
      r->enabled = libraryMode ? design && externalChannel && fileOpen && directory && editorRoom
                               : designRoom;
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
      r->enabled = 1;
      break;
    case 2205:
      if (editor) {
        // The editor's footprint must come from the current channel's library.
        SetText(r, "Save Library Footprint");
        r->enabled = fileOpen && gEditorFromChannelLibraryHook && gEditorFromChannelLibraryHook();
      } else if (design) {
        SetText(r, "Save PCB Design");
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

bool AdjustMenus(MenuAdjustRecord* r) {
  // 1. The front window of any kind.
  WindowRef front = FindWindowOfKind(nullptr, kAnyWindowKind, 0);
  const int16_t kind = front ? GetWindowKind(front) : 0;
  const bool document = kind == kDesignWindowKind || kind == kFootprintWindowKind;
  DesignRecord* design = kind == kDesignWindowKind ? FrontDesign(front) : nullptr;
  if (design) gCurrentDesign = design;
  const uint16_t group = CommandGroup(r->command);
  // 3. A design that needs a full data compress: refused entries stay as delivered.
  if (design && BitTst(design->designFlags, kDesignNeedsCompressBit) &&
      !CompressGateAllows(r->command))
    return true;
  // 4. The current net and link.
  if (design) {
    GetCurrentNetTie(design, &gCurrentNetReference, &gCurrentLinkReference);
    ClearNetsChangedFlag(design);
  } else if (kind == kFootprintWindowKind) {
    gCurrentNetReference = nullptr;
    gCurrentLinkReference = nullptr;
  }
  if (r->command > 6699) return true;
  // 5. By group.
  switch (group) {
    case 2200:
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
    case 6100:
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
    case 3500:
    case 6400:
      return true;
    default:
      break;
  }
  auto it = Routines().find(group);
  if (it != Routines().end()) {
    if (group != 3600 || kind == kDesignWindowKind) it->second(kind, r, document);
    return true;
  }
  if (r->command < 400) {
    r->enabled = 1;
  } else if (r->command <= 900) {
    r->enabled = 0;
    r->checked = 0;
  }
  return true;
}
