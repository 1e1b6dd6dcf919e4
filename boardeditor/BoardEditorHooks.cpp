#include "boardeditor/BoardEditorHooks.h"

#include "board/database/hooks/DatabaseHooks.h"
#include "board/shell/hooks/BoardShellHooks.h"

#ifdef QUORL_HAVE_BOARD_EDITING
#include "board/editing/clicks/ClickDialogs.h"
#include "board/editing/commands/DialogCommands.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/window/DesignWindow.h"
#endif
#ifdef QUORL_HAVE_BOARD_OUTPUTS
#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/penplot/PenPlotJob.h"
#include "board/outputs/printing/PrintCommands.h"
#include "board/outputs/reports/ReportExport.h"
#include "board/outputs/tooling/MergeCommand.h"
#endif
#ifdef QUORL_HAVE_BOARD_FOOTPRINTS
#include "board/footprints/editor/EditorLayoutCommands.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/library/LibraryCommands.h"
#include "board/footprints/placement/PlacementTools.h"
#endif
#ifdef QUORL_HAVE_BOARD_ROUTING
#include "board/routing/commands/RoutingCommands.h"
#endif
#ifdef QUORL_HAVE_BOARD_ROUTING
#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/checks/FindByName.h"
#include "board/routing/files/DesignBackups.h"
#include "board/routing/hooks/RoutingHooks.h"
#include "board/routing/resequence/Resequence.h"
#endif
#ifdef QUORL_HAVE_BOARD_ROUTING
#include "board/routing/eco/BoardEco.h"
#include "board/routing/exchange/RouteCommands.h"
#include "board/routing/netlist/ImportCommands.h"
#include "board/routing/netlist/NetListCommands.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#endif

// The editing code draws the design windows and answers their input, the
// manufacturing outputs answer the File menu's reports and plots, the
// footprint code its library channels and menus, creation by tool and
// placement, and the routing code the Route menu and the design-rule check;
// they install their procedures and hooks once the shell has installed its own.
void InstallBoardEditorHooks() {
#ifdef QUORL_HAVE_BOARD_EDITING
  InstallEditingProcs();
  // The double clicks' dialogs of the design area.
  gBoardEditingHooks.editNetNameDialog = NetNameForDoubleClick;
  gBoardEditingHooks.editDeviceAttributesDialog = DeviceAttributesForDoubleClick;
  gBoardEditingHooks.editLabelTextDialog = LabelTextForDoubleClick;
#endif
#ifdef QUORL_HAVE_BOARD_OUTPUTS
  InstallReportCommands();
  InstallPenPlotCommands();
  // The export dialog's pen plot is the board editor's own.
  gOutputHooks.plotFromExport = PlotFromExport;
  InstallPrintCommands();
  InstallMergeCommand();
#endif
#ifdef QUORL_HAVE_BOARD_FOOTPRINTS
  InstallFootprintLibraries();
  InstallFootprintCreation();
  InstallFootprintEditorWindow();
  InstallFootprintEditorTools();
  InstallFootprintEditorInfo();
#endif
#ifdef QUORL_HAVE_BOARD_ROUTING
  InstallRoutingHooks();
#endif
#ifdef QUORL_HAVE_BOARD_ROUTING
  InstallConsistencyChecks();
  InstallFindCommands();
  InstallResequenceCommand();
  InstallDesignFileServices();
#endif
#ifdef QUORL_HAVE_BOARD_ROUTING
  InstallRouteExchange();
  InstallNetListCommands();
  InstallListImportCommands();
  InstallBoardEco();
#endif
#ifdef QUORL_HAVE_BOARD_EDITING
  // In front of the menu handlers installed above.
  InstallDialogCommands();
#endif
#ifdef QUORL_HAVE_BOARD_FOOTPRINTS
  // The last word for a footprint editor in front, after every other handler.
  InstallEditorMenuFallbacks();
#endif
}

std::vector<HookRecordInfo> BoardEditorHookRecords() {
  return JoinHookRecords({
      BoardDatabaseHookRecords(),
      BoardShellHookRecords(),
#ifdef QUORL_HAVE_BOARD_EDITING
      BoardEditingHookRecords(),
#endif
#ifdef QUORL_HAVE_BOARD_FOOTPRINTS
      BoardFootprintHookRecords(),
#endif
#ifdef QUORL_HAVE_BOARD_OUTPUTS
      BoardOutputHookRecords(),
#endif
#ifdef QUORL_HAVE_BOARD_ROUTING
      BoardRoutingHookRecords(),
#endif
  });
}
