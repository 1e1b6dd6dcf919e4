#include "circuiteditor/CircuitEditorHooks.h"

#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/app/EditorRooms.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "suite/library/LibraryFolders.h"

void InstallCircuitEditorHooks() {
  InstallSchematicEditorRooms();
  // A sheet read or saved has its title block expanded again.
  gSchematicDatabaseHooks.refreshTitleBlockTexts = RefreshTitleBlockTexts;
  // Opening a sheet makes its folder a library folder.
  gSchematicDatabaseHooks.documents.addLibraryFolder = [](const FSSpec* file) {
    ListFolderLibraries(&gSymbolLibraryFolders, file, 3);
  };
}

std::vector<HookRecordInfo> CircuitEditorHookRecords() {
  return JoinHookRecords({SchematicDatabaseLibraryHookRecords(), SchematicEditorLibraryHookRecords()});
}
