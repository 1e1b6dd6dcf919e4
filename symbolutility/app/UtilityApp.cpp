#include "symbolutility/app/UtilityApp.h"

#include "kit/FailureFrames.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/editor/libraries/LibraryFileDialogs.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "symbolutility/ascii/AsciiLibraryReader.h"
#include "symbolutility/ascii/AsciiLibraryWriter.h"
#include "symbolutility/mover/DeviceSorter.h"
#include "symbolutility/shell/UtilityShell.h"
#include "symbolutility/updaters/UpdaterCommands.h"

namespace {

constexpr int32_t kApplicationZoneSize = 0xC000;
constexpr int32_t kApplicationMasters = 256;
constexpr int32_t kApplicationPageSize = 0x10000;
constexpr int16_t kFailureFrameDepth = 16;

bool OpenUtilityApplication() {
  ShowUtilityAbout();
  return true;
}

bool QuitUtilityFromSystem() {
  SendCommand(nullptr, kUtilityExitCommand, 0);
  return true;
}

bool ReopenUtility() { return true; }

// Each room of the program puts its commands into the shell's table.
void InstallUtilityCommands() {
  gUtilityCommands.importAsciiLibrary = ImportAsciiLibrary;
  gUtilityCommands.exportLibraryToAscii = ExportLibraryToAscii;
  InstallUpdaterCommands();
  InstallMoverCommands();
}

}  // namespace

void StartUtility() {
  InitFailureFrames(kFailureFrameDepth);
  InitApplication(kUtilityProgram, kUtilityMenuBarId);
  SetAppEventHandlers(OpenUtilityApplication, OpenUtilityDocuments, ReportPrintingUnsupported,
                      QuitUtilityFromSystem, ReopenUtility, UpdateDroppedFile);
  SetCommandHandler(DispatchUtilityCommand);
  SetMenuAdjustHook(nullptr, AdjustUtilityMenus);
  GetApplicationBlock()->quitHook = CloseUtilityWindows;
  GetApplicationBlock()->messageFilter = HandleUtilityEvent;
  InitTextStyles();
  InitSheetFileModule();
  RegisterSheetFileTypes();
  RegisterSymbolLibraryFileType();
  // No preferences file: the editor's fixed defaults.
  SetPreferenceDefaults();
  gUtilityCommands = UtilityCommands{};
  InstallUtilityCommands();
  // Files dragged onto the main frame are converted (UpdateDroppedFile).
  AcceptDroppedFiles(kMainFrameWindow, true);
}

int SymbolUtilityMain() {
  if (!SingleInstanceCheck(kUtilityProgram)) return 0;
  InitMemoryManager(kApplicationZoneSize, kApplicationMasters);
  MemPoolSetPageSize(gApplicationZone, kApplicationPageSize);
  StartUtility();
  RunApplication();
  return 0;
}
