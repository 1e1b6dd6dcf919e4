#include "photoplotter/PhotoplotterStart.h"

#include "board/database/hooks/DatabaseHooks.h"
#include "board/editing/commands/DialogCommands.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/window/DesignWindow.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/printing/PrintCommands.h"
#include "board/outputs/reports/ReportExport.h"
#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/checks/FindByName.h"
#include "board/routing/commands/RoutingCommands.h"
#include "board/routing/hooks/RoutingHooks.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/support/SessionLog.h"
#include "photoplot/app/PhotoplotCommands.h"
#include "photoplot/hooks/PhotoplotHooks.h"
#include "photoplot/job/PhotoplotJob.h"
#include "platform/core/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "suite/dialogs/CommonDialogs.h"

void InstallPhotoplotterHooks() {
  // The editing code draws the design windows and the report code answers
  // the export dialog; the printing code prints its drill list and makes the
  // drill table of Layout > Design Info.
  InstallEditingProcs();
  InstallReportCommands();
  InstallPrintCommands();
  // Utilities > Find... and Find Next, and the board editor's dialogs of
  // Layout > B&W Pattern Setting... and Color Setup..., Art > Assign Layer
  // Attributes... and Utilities > Verify Current Design.
  InstallFindCommands();
  InstallDialogCommands();
  // The palette's point-to-point trace tool lays its segments along a
  // searched path, as in the board editor; the device and net-name checks of
  // the reports come with it.
  InstallTraceRouting();
  InstallConsistencyChecks();
  // A footprint library handed to the photoplotter is told, not opened: it
  // opens board designs only.
  gDatabaseHooks.documents.openFootprintLibrary = [](const FSSpec* spec) {
    ShowNoteAlert("\"" + FSSpecName(*spec) + "\" is a footprint library: the photoplotter opens board designs only.");
  };
  // The photoplotter's own handlers, in front of what the board code installed.
  InstallPhotoplotMenuHandlers();
  gBoardShellHooks.programMenuBar = InstallPhotoplotMenuBar;
}

bool PhotoplotStartCallback() {
  gApplicationLogName = kPhotoplotterLogName;
  AppInit();
  SetCommandHandler(DispatchPhotoplotCommand);
  SetMenuAdjustHook(nullptr, UpdatePhotoplotMenuBar);
  RegisterPhotoplotFileTypes();
  InitPhotoplotGlobals();
  InstallStartHooks();
  InstallPhotoplotterHooks();
  InstallPhotoplotMenuBar(0);
  // The design-open dialog, unless the command line names the designs to open.
  bool documents = false;
  for (const QueuedDocument& d : GetDocumentQueue()) documents = documents || !d.reopen;
  if (!documents) SendPhotoplotCommand(nullptr, 2202);
  return true;
}

std::vector<HookRecordInfo> PhotoplotterHookRecords() {
  return JoinHookRecords({BoardDatabaseHookRecords(), BoardShellHookRecords(), BoardEditingHookRecords(),
                          BoardFootprintHookRecords(), BoardOutputHookRecords(), BoardRoutingHookRecords(),
                          PhotoplotLibraryHookRecords()});
}
