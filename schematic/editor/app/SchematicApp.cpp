#include "schematic/editor/app/SchematicApp.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "kit/FailureFrames.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/core/MemoryCushion.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "schematic/database/files/DocumentTypes.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/reports/ReportFormat.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/SettingsDialogs.h"
#include "schematic/editor/editing/SheetPinTexts.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/find/Find.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/libraries/LibraryFileDialogs.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/menus/MenuTables.h"
#include "schematic/editor/menus/ProjectCommands.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/menus/SymbolEditorCommands.h"
#include "schematic/editor/outputs/SheetDxfExport.h"
#include "schematic/editor/outputs/SheetPrinting.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/tools/SheetPalette.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/SheetWindowHandler.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/utilities/AsciiCommands.h"
#include "schematic/editor/utilities/PackagingCommands.h"
#include "schematic/editor/utilities/UtilityCommands.h"
#include "schematic/editor/windows/SheetOverlay.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "schematic/editor/windows/WiringHookup.h"
#include "suite/dialogs/CommonDialogs.h"
#include "suite/library/LibraryFolders.h"

namespace {

constexpr int32_t kApplicationZoneSize = 0xC000;
constexpr int32_t kApplicationMasters = 256;
constexpr int32_t kApplicationPageSize = 0x10000;
constexpr int16_t kFailureFrameDepth = 16;
constexpr int16_t kFontMenuId = 501;

bool SchematicQuitHook() { return QuitSchematicApp(true); }

// The session is ending: the quit sequence, and true only when no document
// window is left.
bool CanQuitHook() {
  if (!QuitSchematicApp(false)) return false;
  return FindWindowOfKind(nullptr, kDocumentWindowClass, 0) == nullptr;
}

// A second start without documents: the kit brings the main window forward.
bool ReopenApplication() { return true; }

void ReleaseLibraryFolders() { ResetLibraryFolders(&gSymbolLibraryFolders); }

}  // namespace

bool ShellOpenApplication() {
  NewUntitledSheet();
  return true;
}

bool ShellOpenDocument(const FSSpec* file) {
  // A path the system cannot name was told by the kit already.
  if (!file) return true;
  switch (MapExtensionToFileType(file)) {
    case kSheetDocumentType:
    case kAsciiSchematicType:
      // An ASCII database tells by its content whether it is a schematic;
      // its reader refuses any other.
      OpenSheetDocumentInWindow(file);
      return true;
    case kProjectDocumentType:
      OpenProjectWithWindow(file);
      return true;
    case kLibraryDocumentType:
      OpenSymbolLibraryFile(file);
      return true;
    default:
      // Not refused silently: the person learns which file was not taken and why.
      ShowInfoMessage(FileErrorText(kErrNotSchematic, FSSpecPath(*file), "opened",
                                    "It is not a schematic sheet, a project, a symbol library or an "
                                    "ASCII schematic."));
      return true;
  }
}

bool ShellPrintDocument(const FSSpec* file) {
  if (!file) return true;
  const bool printed = MapExtensionToFileType(file) == kSheetDocumentType && PrintSheetDocument(file);
  if (!printed) ShowInfoMessage("The document \"" + FSSpecName(*file) + "\" cannot be printed.");
  return true;
}

bool ShellQuitApplication() {
  SendCommand(nullptr, kExitCommand, 0);
  return true;
}

bool ShellDropOnProject(const FSSpec* file, WindowRef window, int32_t index, int32_t count) {
  // Whether a file of the drop under way could not join.
  static bool someNotAdded = false;
  if (index <= 1) someNotAdded = false;
  if (!gProject.open || window == kMainFrameWindow || window != ProjectWindow()) return true;
  if (!AddDroppedSheetFile(file, count == 1)) someNotAdded = true;
  if (count > 1 && index == count && someNotAdded) ShowInfoMessage(kSomeFilesNotAddedMessage);
  return true;
}

namespace {

// The watch that long work shows (an import, a save, packaging, a library
// read) has no end of its own: at the first idle moment after the work the
// window in front shows its own cursor again.
void EndBusyCursor() {
  if (GetCursorID() != kWatchCursor) return;
  WindowRef front = FrontWindow();
  if (SheetRecord* sheet = front ? SheetOfWindow(front) : nullptr)
    SetSheetToolCursor(sheet);
  else if (SymbolEditorRecord* editor = front ? SymbolEditorOfWindow(front) : nullptr)
    SetSymbolEditorCursor(editor);
  else
    SetCursorByID(kArrowCursor);
}

}  // namespace

bool SchematicEventFilter(const EventRecord* event) {
  // Any click ends the blinking of the current wire: it shows hilited again.
  if (event && event->what == kMouseDownEvent && gCurrentSheet) StopWireBlink(gCurrentSheet);
  if (event && event->what == kNullEvent) EndBusyCursor();
  return true;
}

void SchematicEarlyInit() {
  InitFailureFrames(kFailureFrameDepth);
  InitApplication(kSchematicAppName, kSchematicMenuBarId);
  SetAppEventHandlers(ShellOpenApplication, ShellOpenDocument, ShellPrintDocument, ShellQuitApplication,
                      ReopenApplication, ShellDropOnProject);
  InitFindState();
  // The program installs the rooms' code and its own (InstallCircuitEditorHooks).
  if (gSchematicEditorHooks.programStart) gSchematicEditorHooks.programStart();
  SetMenuAdjustHook(nullptr, AdjustSchematicMenus);
}

void InitSymbolLibraries() {
  ReleaseAtExit(ReleaseLibraryFolders);
  std::string folder;
  int16_t filter = 1;
  GetDialogFolder(kLibraryFolder, &folder, &filter);
  if (folder.empty()) GetDialogFolder(kLibraryFilesFolder, &folder, &filter);
  if (folder.empty()) {
    FSSpec program{};
    GetDefaultFileSpec(&program);
    folder = program.folder;
    const std::string libraries = folder + "/Schematic Libraries";
    struct stat info {};
    if (::stat(libraries.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      folder = libraries;
      SetDialogFolder(kLibraryFolder, folder, 1);
    }
  }
  FSSpec spec{};
  std::strncpy(spec.folder, folder.c_str(), sizeof spec.folder - 1);
  InitLibraryFolders(&gSymbolLibraryFolders, &spec);
}

bool SchematicAppInit() {
  InitTextStyles();
  InitSheetFileModule();
  RegisterSheetFileTypes();
  RegisterSymbolLibraryFileType();
  RegisterPackageFileTypes();
  RegisterReportFormatFileType();
  if (MenuRef fonts = GetMenuHandle(kFontMenuId)) ExpandFontsItem(fonts);
  LoadSchematicPreferences();
  if (gSchematicPrefs && gSchematicPrefs->mainWindowMaximized) SetMainWindowMaximized(true);
  InitSymbolLibraries();
  return true;
}

bool QuitSchematicApp(bool) {
  // The quit and the end of the session both ask "before quitting?".
  gQuittingSchematic = true;
  const bool closed = gSchematicEditorHooks.closeProject() && CloseAllWindows();
  gQuittingSchematic = false;
  if (!closed) return false;
  gSchematicEditorHooks.closeLibraries();
  ClosePackageReference();
  if (gSchematicPrefs && (IsMainWindowMaximized() ? 1 : 0) != gSchematicPrefs->mainWindowMaximized) {
    gSchematicPrefs->mainWindowMaximized = IsMainWindowMaximized() ? 1 : 0;
    MarkPreferencesDirty(kPrefsRecordBit);
  }
  SaveSchematicPreferences();
  return true;
}

namespace {

// Without the memory cushion, or with memory low as soon as the program is
// set up, it does not run.
int NoMemoryToRun() {
  ShowAlertMessage(kStopAlert, kNoMemoryToRunMessage);
  return 1;
}

}  // namespace

int SchematicAppMain() {
  if (!SingleInstanceCheck(kSchematicProgram)) return 0;
  InitMemoryManager(kApplicationZoneSize, kApplicationMasters);
  MemPoolSetPageSize(gApplicationZone, kApplicationPageSize);
  if (!InstallMemoryCushion(kMemoryCushionSize)) return NoMemoryToRun();
  SchematicEarlyInit();
  ApplicationBlock* block = GetApplicationBlock();
  block->quitHook = SchematicQuitHook;
  block->canQuitHook = CanQuitHook;
  block->messageFilter = SchematicEventFilter;
  SchematicAppInit();
  if (CheckLowMemory()) return NoMemoryToRun();
  RunApplication();
  return 0;
}
