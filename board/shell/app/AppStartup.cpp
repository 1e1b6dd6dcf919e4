/*
 * Brings the board editor up, runs its event loop and shuts it down. AppMainFor prepares the
 * memory zone and the application record, connects the quit hooks and the message filter, then
 * calls the start callback, which fills the shell's global state before events are handled. That
 * state centres on the defaults record, which AppInit creates or clears before the preferences are
 * loaded. Both quit hooks go through QuitBoardEditor, where a refused window close ends the
 * sequence early.
 */
#include "board/shell/app/AppStartup.h"

#include "suite/text/StrokeFont.h"

#include <cstring>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/files/DesignFile.h"
#include "board/database/files/DocumentHandlers.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/ConnectivityDialogs.h"
#include "board/shell/dialogs/NamingDialogs.h"
#include "board/shell/dialogs/PrintPlotDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/SessionLog.h"
#include "kit/FailureFrames.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Menus.h"

FSSpec gLibraryFolderSpec{};

namespace {

constexpr int32_t kApplicationZoneSize = 0x18000;
constexpr int32_t kApplicationMasters = 256;
constexpr int32_t kApplicationPageSize = 65536;

// The comparison is strict: with a limit of 4, three open windows leave room for a fourth, and
// four leave none.
bool DesignWindowRoom() { return gOpenDesignWindows < gDesignWindowLimit; }
bool AnyDesignOpen() { return gOpenDesignWindows > 0 && gCurrentDesign; }
void ClearPrintSetting() {
  if (gDesignDefaults) gDesignDefaults->printSetting = 0;
}

void InstallDocumentHandlerHooks() {
  gDatabaseHooks.documents.openDesignWindow = OpenDesignWindow;
  gDatabaseHooks.documents.designWindowRoom = DesignWindowRoom;
  gDatabaseHooks.documents.designOpen = AnyDesignOpen;
  gDatabaseHooks.documents.clearPrintSetting = ClearPrintSetting;
}

}  // namespace

void RegisterBoardFileTypes() {
  struct Entry {
    OSType type;
    const char* extension;
    const char* description;
  };
  // Some extensions stand for several types (.QBD and .TBS for two each), so an extension alone
  // does not identify a type here.
  static const Entry kTypes[] = {
      {kDesignFileType, ".QBD", "Lamina Files"},
      {FourCC("QBD "), ".QBD", "Lamina Files"},
      {kAsciiFileType, ".ASC", "ASCII Files"},
      {FourCC("QBDL"), ".PLB", "Footprint Libraries"},
      {FourCC("SLB "), ".SLB", "Older Footprint Libraries"},
      {FourCC("LIB "), ".LIB", "Footprint Libraries"},
      {FourCC("PRT "), ".PRT", "PartList"},
      {FourCC("PART"), ".PART", "PartList"},
      {FourCC("NET "), ".NET", "NetList"},
      {FourCC("ECO "), ".ECO", "ECO Files"},
      {FourCC("TBZ "), ".TBS", "Trailblazer Doc"},
      {FourCC("TKR "), ".TBS", "Tracker Doc"},
      {FourCC("PCT "), ".PCT", "PICT Files"},
      {FourCC("PIC "), ".PIC", "Picture Files"},
      {FourCC("DXF "), ".DXF", "DXF Files"},
      {FourCC("PLT "), ".PLT", "Plot Files"},
      {FourCC("DRL "), ".DRL", "Drill Files"},
      {FourCC("PLC "), ".PLC", "Placement Files"},
      {FourCC("CTR "), ".CTR", "Device Centre Files"},
      {FourCC("GAT "), ".GAT", "Aperture Tables"},
      {kPreferencesFileType, ".PRF", "Preferences"},
      {kLogFileType, ".TXT", "Text Files"},
  };
  for (const Entry& e : kTypes) RegisterFileType(e.type, e.extension, e.description);
}

void InitLibraryFolder() {
  // Starts out empty, so when no location is recalled into it the program's folder is used.
  // gAppFolderSpec must therefore be filled before this runs; AppInit does so near its beginning.
  FSSpec remembered{};
  RecallDialogLocation(kLibraryFolderLocation, &remembered, nullptr);
  gLibraryFolderSpec = IsEmptyFileSpec(remembered) ? gAppFolderSpec : remembered;
}

void AppEarlyInit(const char* applicationName) {
  InitFailureFrames(0);
  InitTextRecordPool();
  InitApplication(applicationName ? applicationName : kBoardEditorName, kNoWindowMenuBar);
  SetAppEventHandlers(OpenApplicationHandler, OpenDocumentsHandler, PrintDocumentsHandler, QuitApplicationHandler,
                      ReopenApplicationHandler);
}

void AppInit() {
  SetCommandHandler(DoMenuCommand);
  SetMenuAdjustHook(nullptr, AdjustMenus);
  InitTextStyles();
  GetDefaultFileSpec(&gAppFolderSpec);
  if (MenuRef fonts = GetMenuHandle(kFontMenuId)) ExpandFontsItem(fonts);
  BuildFontTable();
  // A second start-up in one process (the start-up tests) finds the
  // defaults' name pool made: it is kept, not dropped.
  StringPool pool = 0;
  // The pool handle has to be read before the record is cleared below, since the record holds the
  // only reference used here to put it back. On a first start the handle stays 0.
  if (gDesignDefaults)
    pool = gDesignDefaults->namePool;
  else
    gDesignDefaults = reinterpret_cast<DefaultsRecord*>(NewPtr(kDefaultsRecordSize));
  // Allocation can fail and leave the pointer null, which is why later uses of the record test it.
  // On a repeated start the clearing drops every earlier setting except the name pool.
  if (gDesignDefaults) {
    std::memset(gDesignDefaults, 0, kDefaultsRecordSize);
    gDesignDefaults->namePool = pool;
  }
  ResetDesignGlobals();
  InitSineTable();
  InitStrokeFont();
  NewScrapDocument();
  RegisterBoardFileTypes();
  // The services the design database calls, then the shell's windows for its readers.
  InstallLogHooks();
  InstallDesignFileHooks();
  InstallConnectivityHooks();
  InstallDesignWindowHooks();
  InstallDocumentHandlerHooks();
  // Has to come after the defaults record is cleared, or the clearing would wipe out what was
  // loaded into it.
  LoadPreferences();
  FSSpec prefs{};
  PreferencesFilePath(&prefs);
  // The session log shares the folder of the preferences file, and the folder is set before the
  // first entry is written.
  SetSessionLogFolder(prefs.folder);
  if (gDesignDefaults && gDesignDefaults->maximiseMainWindow) SetMainWindowMaximized(true);
  InitLibraryChannels();
  InitLibraryFolder();
  InitApplicationLog();
  WriteLogEntry("", false);
}

void InstallStartHooks() {
  gDesignWindowLimit = 4;
  gFootprintEditorLimit = 3;
  gDesignExtent = 32000;
  // In (top, left, bottom, right) order this is a band 32000 - 18000 = 14000 high across the full
  // width, ending at the design extent.
  gDefaultPlacementArea = Rect{18000, 0, 32000, 32000};
}

bool AppStartCallback() {
  AppInit();
  InstallStartHooks();
  // Called last, so the hook finds the shell set up and the limits in place.
  if (gBoardShellHooks.programStart) gBoardShellHooks.programStart();
  return true;
}

bool AppMessageFilter(const EventRecord*) { return true; }

bool QuitBoardEditor(bool final) {
  (void) final;
  // Windows close first because this is the step that can be refused: on false the library
  // channels are still open and no preferences have been saved.
  if (!CloseAllWindows()) return false;
  CloseExternalLibraryChannels();
  SavePreferences();
  return true;
}

bool AppQuitHook() { return QuitBoardEditor(true); }

bool AppCanQuitCallback() {
  if (!QuitBoardEditor(false)) return false;
  return FindWindowOfKind(nullptr, kDocumentWindowClass, 0) == nullptr;
}

int AppMain() { return AppMainFor(kBoardEditorProgram, kBoardEditorName, AppStartCallback); }

int AppMainFor(const char* program, const char* applicationName, bool (*startCallback)()) {
  if (!SingleInstanceCheck(program)) return 0;
  InitMemoryManager(kApplicationZoneSize, kApplicationMasters);
  MemPoolSetPageSize(gApplicationZone, kApplicationPageSize);
  AppEarlyInit(applicationName);
  ApplicationBlock* block = GetApplicationBlock();
  block->quitHook = AppQuitHook;
  block->canQuitHook = AppCanQuitCallback;
  block->messageFilter = AppMessageFilter;
  // The callback must not be null, and its result is not used: the event loop starts whatever it
  // returns.
  startCallback();
  RunApplication();
  return 0;
}
