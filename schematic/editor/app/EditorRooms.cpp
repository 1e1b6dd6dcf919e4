#include "schematic/editor/app/EditorRooms.h"

#include "platform/ui/Menus.h"
#include "schematic/editor/app/SchematicApp.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/SettingsDialogs.h"
#include "schematic/editor/editing/SheetPinTexts.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/find/Find.h"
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

namespace {

// Utilities > "Find..." and "Find next".
uint8_t FindCommands(SchematicCommandContext* c) {
  if (c->id != kFindCommand && c->id != kFindNextCommand) return 0;
  FindNext(c->id == kFindCommand);
  return 1;
}

}  // namespace

void InstallSchematicEditorRooms() {
  // The menus: the editor's own groups, then each room's handlers in front.
  InstallSchematicCommands();
  SchematicMenuGroupHandlers(800).PutInFront("find", FindCommands);
  InstallUtilityCommands();
  // Before packaging: its menu state goes on top of the project's.
  InstallProjectCommands();
  InstallPackagingCommands();
  InstallSheetOutputs();
  InstallAsciiCommands();
  InstallSymbolEditorCommands();
  // The sheet windows, wiring, editing with its undo, Find, the tools and
  // the project's sheets; editing's entries in the named chains go before
  // the undo's, and the tools hand their handlers to the windows.
  InstallSheetWindowHooks();
  InstallWiringHooks();
  InstallEditingHooks();
  InstallSheetUndo();
  InstallSheetClipboard();
  InstallFind();
  InstallSheetTools();
  InstallDesignSheetHooks();
}
