/*
 * Runs the File menu's list imports on the current design: a net list is handed straight to its
 * importer, while a parts list passes through the area dialog, the import, the layer sets and the
 * placement, ending early when the dialog or the import answers false.
 */
#include "board/routing/netlist/ImportCommands.h"

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignServices.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/routing/netlist/NetListImport.h"
#include "board/routing/netlist/PartsListImport.h"
#include "board/routing/placement/AutoPlace.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "platform/ui/Windows.h"

void ListImportCommand(uint16_t id) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return;
  // Any id other than 2256 is taken as the parts list.
  if (id == 2256) {
    ImportNetList();
    return;
  }
  Rect area{};
  if (!PlacePartsOptionDialog(&area)) return;
  int32_t before = 0;
  if (!ImportPartsList(&before)) return;
  UpdateAllObjectLayerSets();
  RebuildTextLayerSet();
  // The new parts are spread by the automatic placement within the area the
  // person chose.
  AutoPlaceParts(area, before, 0);
  // A design without a window is imported just the same; only the redraw is left out.
  if (g->window) InvalWindowPane(static_cast<WindowRef>(g->window), kAllPanes);
}

void InstallListImportCommands() { gBoardShellHooks.listImportCommand = ListImportCommand; }
