#include "board/shell/app/Dispatcher.h"

#include <cstring>
#include <map>
#include <string>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/FabTools.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/Zoom.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/FabToolDialogs.h"
#include "board/shell/dialogs/NamingDialogs.h"
#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "platform/ui/Folders.h"

uint8_t gStatusRefresh = 0;
NetRecord* gCurrentNetReference = nullptr;
LinkRecord* gCurrentLinkReference = nullptr;

namespace {

constexpr uint16_t kExitCommand = 2218;
constexpr uint16_t kDocumentPrefsCommand = 2221;
constexpr uint16_t kKitPrefsCommand = 307;
constexpr uint16_t kAboutCommand = 32050;
constexpr uint16_t kQuickRefCommand = 6800;
constexpr uint16_t kFontCommand = 8000;
constexpr const char* kQuickRefPage = "W_LAQuickRef.html";
constexpr const char* kCompressMessage =
    "You must run FULL *DATA COMPRESS* (in Utilities Menu) before editing is allowed. Then "
    "save under a new name.";

uint8_t FileHandler(MenuCommandContext* c) { return DoFileMenu(c->kind, c->id, &c->copy->settings); }
uint8_t ScaleHandler(MenuCommandContext* c) { return DoScaleMenu(c->kind, c->id, &c->copy->settings); }

// The shell's own handler of a group, the last of its chain.
void PutBuiltInHandler(uint16_t group, MenuGroupChain& chain) {
  if (group == 2200) chain.PutBehind("file menu", FileHandler);
  if (group == 2500) chain.PutBehind("visible layers", DoSetVisibleLayersCommand);
  if (group == 2600) chain.PutBehind("art tools", DoArtToolCommand);
  if (group == 2700) chain.PutBehind("scale menu", ScaleHandler);
}

MenuGroupChains<MenuCommandContext>& Chains() {
  static MenuGroupChains<MenuCommandContext> chains = [] {
    MenuGroupChains<MenuCommandContext> builtIn;
    for (uint16_t group : {2200, 2500, 2600, 2700}) PutBuiltInHandler(group, builtIn.Group(group));
    return builtIn;
  }();
  return chains;
}

uint8_t WindowMenuCommand(uint16_t id) {
  size_t entry = size_t(id - 6101);
  if (id > 6100 && entry < gBoardWindowMenuEntries.size()) {
    WindowRef w = gBoardWindowMenuEntries[entry].window;
    if (w && IsValidWindow(w)) SelectWindow(w);
  }
  return 1;
}

}  // namespace

namespace {

void FillCopy(int16_t kind, DesignRecord* design, SettingsWorkingCopy* copy) {
  if (kind == kDesignWindowKind && design) {
    copy->settings = design->windowSettings;
    copy->padGap = design->padGap;
    std::memcpy(copy->visibleLayers, design->visibleLayers, 4);
    std::memcpy(copy->savedLayers, design->visibleLayers2, 4);
    copy->swapFlag = design->drawLayersMode;
    GetCurrentNetTie(design, &gCurrentNetReference, &gCurrentLinkReference);
  } else if (kind == kFootprintWindowKind) {
    if (gDesignDefaults) {
      copy->settings = gDesignDefaults->windowSettings;
      copy->padGap = int16_t(gDesignDefaults->padGap);
      // The footprint editor keeps its own layer sets; without one the
      // defaults' view sets stand in.
      if (!gBoardShellHooks.editorLayerSets || !gBoardShellHooks.editorLayerSets(copy, false)) {
        std::memcpy(copy->visibleLayers, gDesignDefaults->viewLayers, 4);
        std::memcpy(copy->savedLayers, gDesignDefaults->viewLayers2, 4);
        copy->swapFlag = gDesignDefaults->viewWord;
      }
    }
    gCurrentNetReference = nullptr;
    gCurrentLinkReference = nullptr;
  }
}

void WriteBack(int16_t kind, DesignRecord* design, const SettingsWorkingCopy& copy) {
  if (kind == kDesignWindowKind && design) {
    design->windowSettings = copy.settings;
    design->padGap = copy.padGap;
    std::memcpy(design->visibleLayers, copy.visibleLayers, 4);
    std::memcpy(design->visibleLayers2, copy.savedLayers, 4);
    design->drawLayersMode = copy.swapFlag;
    ClearNetsChangedFlag(design);
  } else if (kind == kFootprintWindowKind && gDesignDefaults) {
    gDesignDefaults->windowSettings = copy.settings;
    gDesignDefaults->padGap = copy.padGap;  // sign-extended
    SettingsWorkingCopy back = copy;
    if (!gBoardShellHooks.editorLayerSets || !gBoardShellHooks.editorLayerSets(&back, true)) {
      std::memcpy(gDesignDefaults->viewLayers, copy.visibleLayers, 4);
      std::memcpy(gDesignDefaults->viewLayers2, copy.savedLayers, 4);
      gDesignDefaults->viewWord = copy.swapFlag;
    }
  }
}

// Whether a design window still shows the design (a handler may have closed it).
bool IsLiveDesign(const DesignRecord* design) {
  for (WindowRef w = FindWindowOfKind(nullptr, kDesignWindowKind, kFindHiddenWindows); w;
       w = FindWindowOfKind(w, kDesignWindowKind, kFindHiddenWindows))
    if (DesignOfWindow(w) == design) return true;
  return false;
}

uint8_t CallHandler(MenuCommandContext* context) {
  const uint16_t id = context->id;
  uint16_t group = CommandGroup(id);
  if (id == kFontCommand) group = 2400;
  const MenuGroupChain& chain = MenuGroupHandlers(group);
  if (!chain.Empty()) {
    if (uint8_t handled = chain.Run(context)) return handled;
    // The shell's own Utilities commands (library maintenance, the design-rule
    // items) stay reachable under a handler that does not take them.
    if (group != 3700) return 0;
  }
  switch (group) {
    case 2000:
    case 5200:
    case 5700:
      return 1;
    case 6100:
      return WindowMenuCommand(id);
    case 3700:
      if (id == 3705 && gBoardShellHooks.libraryMaintenance) {
        gBoardShellHooks.libraryMaintenance();
        return 1;
      }
      // Find, verification, sorting and resequencing come with their own
      // handlers; every other command of the group is the design-rule hook's.
      if (id == 3701 || id == 3702 || id == 3704 || id == 3705 || id == 3706 || id == 3712) return 0;
      if (gBoardShellHooks.designRuleCommand) gBoardShellHooks.designRuleCommand(context->kind, int16_t(id));
      return 1;
    case 3600:
      if (gBoardShellHooks.routeCommand) gBoardShellHooks.routeCommand(context->kind, int16_t(id));
      return 1;
    case 6400:
    case 6500:
      if (id >= 6401 && id <= 6599) {
        if (gBoardShellHooks.selectChannelFootprint) gBoardShellHooks.selectChannelFootprint(int16_t(id - 6400));
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

MenuGroupChain& MenuGroupHandlers(uint16_t group) { return Chains().Group(group); }

std::map<uint16_t, std::vector<std::string>> MenuGroupChainNames() { return Chains().Names(); }

void SetMenuGroupHandler(uint16_t group, MenuGroupHandler handler) {
  MenuGroupChain& chain = MenuGroupHandlers(group);
  chain.Clear();
  if (handler)
    chain.PutInFront("set in place", handler);
  else
    PutBuiltInHandler(group, chain);
}

bool CompressGateAllows(uint16_t id) {
  return id <= 200 || id == 2200 || id == 2203 || id == kExitCommand || (id >= 2500 && id <= 2521) ||
         (id >= 2700 && id <= 2721) || id == 3700 || id == 3704;
}

uint8_t DoMenuCommand(WindowRef, MenuCommandRecord* record) {
  if (!record) return 0;
  // 1. The front document window decides what the command works on.
  WindowRef front = FindWindowOfKind(nullptr, kDocumentWindowClass, 0);
  int16_t kind = front ? GetWindowKind(front) : 0;
  DesignRecord* design = nullptr;
  if (kind == kDesignWindowKind) {
    design = DesignOfWindow(front);
    if (design) {
      gCurrentDesign = design;
      SetPortWindowPort(front);
      gRatsNestLayer = FindLayerSlot(design->layerAttributes, 30, 1);
    }
  } else if (front) {
    SetPortWindowPort(front);
  }
  uint8_t result = 1;
  // 3. The working copy of the window's settings.
  SettingsWorkingCopy copy{};
  FillCopy(kind, design, &copy);
  // 4. Remaps: Exit becomes the kit's quit for the standard handling.
  bool allow = true;
  uint8_t refresh = 0;
  if (record->command == kExitCommand) record->command = kQuitCommand;
  uint16_t id = record->command;
  if (id == kQuitCommand) id = kExitCommand;
  if (id == kKitPrefsCommand) id = kDocumentPrefsCommand;
  // 5. The compress gate.
  if (kind == kDesignWindowKind && design && DesignNeedsCompress() && !CompressGateAllows(id)) {
    ShowErrorAlert(kCompressMessage);
    allow = false;
  }
  // 6. The about box and the quick reference, whatever the gate said.
  if (record->command == kAboutCommand) {
    ShowAboutBox();
    return 1;
  }
  if (id == kQuickRefCommand) {
    OpenBoardHelpFile(kQuickRefPage);
    return 1;
  }
  // 7. The handler of the group. A custom-value item asks for a new value
  // when Ctrl is held as it is chosen; the request lasts for this command
  // alone, so that an earlier Ctrl shortcut leaves no question behind.
  if (allow) {
    MenuCommandContext context{kind, id, record, &copy, &refresh};
    gSetCustomValueRequested = IsKeyDown(kVKControl) ? 1 : 0;
    result = CallHandler(&context);
    gSetCustomValueRequested = 0;
  }
  // 8. The copy goes back (also when the gate refused). A handler may have
  // closed the window: only a design that is still the front one's takes it.
  if (kind == kDesignWindowKind && design && !IsLiveDesign(design)) design = nullptr;
  WriteBack(kind, design, copy);
  // 9. Commands that change what is drawn redraw the whole window.
  if (refresh && (id == 2508 || id == 2511 || id == 2512 || id == 2602 || id == 2605)) RefreshWindowControls(kind, 0);
  return result;
}

void OpenBoardHelpFile(const char* name) {
  std::string folder = gAppFolderSpec.folder;
  if (folder.empty()) {
    FSSpec program{};
    if (GetDefaultFileSpec(&program) == noErr) folder = program.folder;
  }
  OpenQuickReferencePage({folder + "/Help"}, name);
}
