/*
 * Carries out the Route commands and the design-rule commands, and puts the routing services into
 * the hooks through which the shell and the design window reach them. A Route command mostly sets
 * shared router state (engaged, design, avoidance, pending, area) and returns, leaving the routing
 * itself to the router. A design-rule command either runs a check or steps through the report,
 * whose current problem, class filter and position are kept in the design's DRC state. Ending a
 * report and the mark-all flag go together: starting a check or opening the report clears the
 * flag, and turning the flag on ends the report.
 */
#include "board/routing/commands/RoutingCommands.h"
#include "board/editing/devices/PickUp.h"

#include <algorithm>
#include <string>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecord.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/routing/checking/DesignRuleCheck.h"
#include "board/routing/checking/DrcReport.h"
#include "board/routing/commands/NetsUtilitiesMenus.h"
#include "board/routing/router/Autorouter.h"
#include "board/routing/router/RouteSearch.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/FabToolDialogs.h"
#include "board/shell/dialogs/PreferenceDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Strings.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"

uint8_t gRouterOption3 = 0;
Rect gRerouteArea{32000, 32000, -32000, -32000};

namespace {

// Inverted on purpose, so Empty() holds for it: a check given this rectangle is not limited to a
// part of the board. gRerouteArea starts with the same value.
constexpr Rect kWholeBoard{32000, 32000, -32000, -32000};

DesignRecord* DesignFor(int16_t kind) { return kind == kDesignWindowKind ? gCurrentDesign : nullptr; }

bool Empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The problem's area scrolled into view when the window shows none of it.
void ShowProblemArea(DesignRecord* design) {
  if (!IsDrcReportOpen(design) || !design->window) return;
  Rect area = ViewState(design)->drcArea;
  if (Empty(area)) return;
  WindowRef window = static_cast<WindowRef>(design->window);
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  Rect common;
  // Any overlap is enough to leave the window where it is; only a problem wholly out of view
  // scrolls it.
  if (SectRect(&area, &visible, &common)) return;
  FocusDesignWindow();
  int16_t width = int16_t(visible.right - visible.left), height = int16_t(visible.bottom - visible.top);
  // Centres the area and stops at 0. With a window 400 wide, an area from 1000 to 1100 gives 1050
  // - 200 = 850; one from 20 to 60 gives 40 - 200 = -160, so 0. The sums are made in int, so two
  // large 16-bit coordinates do not overflow.
  int16_t h = int16_t(std::max(0, (area.left + area.right) / 2 - width / 2));
  int16_t v = int16_t(std::max(0, (area.top + area.bottom) / 2 - height / 2));
  ScrollWindowTo(window, h, v);
}

// Whether the shown problem passes: not removed, and of the filtered class.
bool Passes(DesignRecord* design) {
  const DesignDrcState* drc = DrcState(design);
  if (Empty(drc->drcProblem.area)) return false;
  // A filter of 0 or less lets every class through; a filter of 2 passes class 2 alone.
  return drc->drcCheckClasses <= 0 || drc->drcProblem.conflictClass == drc->drcCheckClasses;
}

void RunCheckCommand(int16_t kind, int16_t id) {
  DesignRecord* design = DesignFor(kind);
  if (!design) return;
  if (!ConfirmAlert("This PCB Design Rule Check is a long procedure. Do you wish to proceed?", "YES", "NO")) return;
  if (!SelectToolsForOutput(kind, 0)) return;
  // The old marks and report go only after both questions above were passed, so declining leaves
  // them as they were.
  gDrcMarkAll = 0;
  EndDrcReport(design);
  Rect area = kWholeBoard;
  // Control held down turns 3731 into 3732: the check is limited to what the window shows. A
  // design without a window is checked whole.
  if ((id == 3732 || IsKeyDown(kVKControl)) && design->window)
    GetWindowVisibleRect(static_cast<WindowRef>(design->window), &area);
  if (DrcState(design)->netsBasedDrc)
    RunNetsBasedDRC(area);
  else
    RunDRC(area);
}

void EndBrowsing(DesignRecord* design) { EndDrcReport(design); }

void MarkAll(DesignRecord* design) { MarkAllDrcProblems(design); }

}  // namespace

bool RouteCommandHook(int16_t kind, int16_t id) {
  if (id < 3601 || id > 3622) return true;
  DesignRecord* design = DesignFor(kind);
  switch (id) {
    case 3601:
      if (!design) break;
      // The item shows the front design's router: unticked there while the
      // router is engaged for another design, so choosing it engages the
      // router for this one (and takes it from the other).
      gRouterEngaged = RouterEngagedFor(design) ? 0 : 1;
      // Avoidance follows the router each time it is engaged or released; 3606 can then change it
      // on its own.
      gTraceAvoidance = gRouterEngaged;
      gRouterDesign = design;
      break;
    case 3603:
      if (!design) break;
      // Only the design the router is engaged for is routed (the autorouter
      // tool engages it for its own design while it runs): anywhere else
      // the command would do nothing, so the person is told why.
      if (!RouterEngagedFor(design) && (gRouterEngaged || ToolMode(design) != kToolAutoTrace)) {
        ShowErrorAlert(kRouterNotEngagedMessage);
        break;
      }
      // Only a request: nothing has been routed yet when the hook returns.
      gRoutePending = 1;
      if (!Empty(EditFields(design)->selectionBounds)) gRerouteArea = EditFields(design)->selectionBounds;
      break;
    case 3606:
      gTraceAvoidance = gTraceAvoidance ? 0 : 1;
      break;
    case 3607:
      gRouterOption3 = gRouterOption3 ? 0 : 1;
      break;
    case 3609:
      if (design) RunConflictCheck();
      break;
    case 3622:
      if (!design) break;
      StraightenLinks(false);
      RefreshWindowControls(kind, 0);
      break;
    case 3605:
      PathFinderSettingsDialog();
      break;
    default:
      break;
  }
  return true;
}

bool DesignRuleCommandHook(int16_t kind, int16_t id) {
  // Asked before the range test, because its ids, 3721 to 3724, lie below 3731 and would be
  // dropped there.
  if (DynamicPlaceCommand(kind, id)) return true;
  if (id < 3731 || id > 3748) return true;
  DesignRecord* design = gCurrentDesign;
  if (!design) return true;
  DesignDrcState* drc = DrcState(design);
  switch (id) {
    case 3731:
    case 3732:
      RunCheckCommand(kind, id);
      break;
    case 3733:
      drc->netsBasedDrc = drc->netsBasedDrc ? 0 : 1;
      break;
    case 3734:
      gDrcMarkAll = 0;
      if (IsDrcReportOpen(design)) {
        EndDrcReport(design);
        break;
      }
      if (!OpenDrcReport()) break;
      // Steps past removed problems, whose area is empty, to the first one left; -1 ends the
      // search. The report may close while stepping, so it is tested on each round. The class
      // filter plays no part here.
      while (IsDrcReportOpen(design) && Empty(drc->drcProblem.area))
        if (ShowNextDrcProblem(1) == -1) break;
      ShowProblemArea(design);
      break;
    case 3735:
      EndDrcReport(design);
      gDrcMarkAll = gDrcMarkAll ? 0 : 1;
      // The blinking is timed from this moment.
      gDrcBlinkTick = TickCount();
      break;
    case 3737:
      while (IsDrcReportOpen(design)) {
        // Goes on only while a step returns 0 and lands on a problem that does not pass. With
        // filter 2 and problems of class 1, removed, and class 2 ahead, two are skipped and the
        // third stays shown.
        if (ShowNextDrcProblem(1) != 0 || Passes(design)) break;
      }
      ShowProblemArea(design);
      break;
    case 3738:
      while (IsDrcReportOpen(design)) {
        // Going back has one more stop: a current record below 1, so the loop ends at the front of
        // the report even if nothing there passes.
        if (ShowPrevDrcProblem(1) != 0 || Passes(design) || drc->currentRecord < 1) break;
      }
      ShowProblemArea(design);
      break;
    case 3739: {
      Str255 text;
      GetDrcProblemDetails(text);
      ShowErrorAlert(text);
      break;
    }
    case 3740:
      RemoveDrcProblem();
      break;
    case 3742: {
      if (!gDesignDefaults) break;
      int32_t gap = gDesignDefaults->minGap;
      // The gap is stored only when the dialog is accepted, in the shared defaults rather than in
      // the design; the limits 1 to 50 make the narrowing to 16 bits harmless.
      if (AskLimitedNumber(1, 50, &gap, std::string_view())) gDesignDefaults->minGap = int16_t(gap);
      break;
    }
    case 3745:
    case 3746:
    case 3747:
    case 3748:
      drc->drcCheckClasses = int16_t(id - 3745);
      break;
    default:
      break;
  }
  return true;
}

void InstallTraceRouting() {
  gDatabaseHooks.connectivity.routeConnection = [](Point from, int16_t, Point to, int16_t, uint8_t* failed, uint8_t*) {
    // Cleared before every connection, so a value left by earlier routing does not carry over into
    // this search. The layers and the last argument of the hook are not used.
    gAvoidanceActive = 0;
    RouteConnection(from, to, failed);
  };
}

void InstallRoutingHooks() {
  InstallTraceRouting();
  // These assignments replace whatever the hooks held, unlike the Nets handler, which is put
  // behind those already there.
  gBoardShellHooks.routeCommand = RouteCommandHook;
  gBoardShellHooks.designRuleCommand = DesignRuleCommandHook;
  InstallNetsUtilitiesMenus();
  gBoardEditingHooks.runRouter = RunRouterForDesign;
  gBoardEditingHooks.markAllDrcProblems = MarkAll;
  gBoardEditingHooks.endDrcReport = EndBrowsing;
}
