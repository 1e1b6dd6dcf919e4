#include "schematic/editor/app/CircuitEditorHooks.h"

#include "platform/ui/Menus.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/app/SchematicApp.h"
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
#include "schematic/editor/tools/SheetPalette.h"
#include "schematic/editor/tools/SheetWindowHandler.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/utilities/AsciiCommands.h"
#include "schematic/editor/utilities/PackagingCommands.h"
#include "schematic/editor/utilities/UtilityCommands.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "schematic/editor/windows/WiringHookup.h"
#include "suite/dialogs/CommonDialogs.h"
#include "suite/library/LibraryFolders.h"

namespace {

bool AskSchematicNumber(const char* prompt, const char* unit, int32_t maximum, int32_t* value) {
  return AskNumber(prompt, unit, maximum, value);
}

// Utilities > "Find..." and "Find next".
uint8_t FindCommands(SchematicCommandContext* c) {
  if (c->id != kFindCommand && c->id != kFindNextCommand) return 0;
  FindNext(c->id == kFindCommand);
  return 1;
}

}  // namespace

void InstallCircuitEditorHooks() {
  // The menus: the editor's own groups, then each room's handlers in front.
  InstallSchematicCommands();
  SchematicMenuHandlerChain<800, FindCommands>::PutInFront();
  InstallUtilityCommands();
  // Before packaging: its menu state goes on top of the project's.
  InstallProjectCommands();
  InstallPackagingCommands();
  InstallSheetOutputs();
  InstallAsciiCommands();
  InstallSymbolEditorCommands();
  // Documents handed over and the quit sequence.
  gSchematicEditorHooks.openProject = OpenProjectWithWindow;
  gSchematicEditorHooks.showProjectSheet = ShowProjectSheet;
  gSchematicEditorHooks.closeProject = CloseCurrentProject;
  gSchematicEditorHooks.askSchematicNumber = AskSchematicNumber;
  gSchematicEditorHooks.showSchematicAbout = ShowSchematicAbout;
  gSchematicEditorHooks.openSymbolLibrary = OpenSymbolLibraryFile;
  gSchematicEditorHooks.printSheet = PrintSheetDocument;
  gSchematicEditorHooks.closeLibraries = CloseSymbolLibraries;
  // A sheet read or saved has its title block expanded again.
  gSchematicDatabaseHooks.refreshTitleBlockTexts = RefreshTitleBlockTexts;
  // Opening a sheet makes its folder a library folder.
  gSchematicDatabaseHooks.documents.addLibraryFolder = [](const FSSpec* file) {
    ListFolderLibraries(&gSymbolLibraryFolders, file, 3);
  };
  // The sheet windows, wiring, editing with its undo, the tools and the
  // project's sheets; the undo and the text tool hand on to what the
  // windows and editing installed before them.
  InstallSheetWindowHooks();
  InstallWiringHooks();
  InstallEditingHooks();
  InstallSheetPinTextHooks();
  InstallSheetUndo();
  gSchematicEditorHooks.resetFind = ResetFind;
  gSchematicEditorHooks.findNetWireByName = FindNetWireByName;
  InstallSheetTools();
  InstallDesignSheetHooks();
}

std::vector<HookRecordInfo> CircuitEditorHookRecords() {
  return {SchematicDatabaseHookRecord(), SchematicEditorHookRecord(),
          ProjectWindowHookRecord()};
}
