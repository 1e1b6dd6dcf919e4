/*
 * Runs five Nets commands and works out, each time an item of the Nets, Route or Utilities menu is
 * adjusted, whether it is enabled, ticked and how it reads. Commands and adjust routines alike
 * take a window kind and use gCurrentDesign only when that kind is a design window. The adjust
 * routines keep no state of their own: they read the find results, selection, router and DRC state
 * that other code maintains, and write their answer into the record. The commands that alter the
 * design ask first where the step cannot be undone, and mark the design changed only after acting.
 */
#include "board/routing/commands/NetsUtilitiesMenus.h"

#include "board/database/connectivity/AutoThermals.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/routing/checking/DrcReport.h"
#include "board/routing/checks/FindByName.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

namespace {

constexpr int32_t kNetNoRouteBit = 0;  // the net's traces are not to be routed

// A record without a text buffer is passed over, so callers may name an item without checking.
void SetText(MenuAdjustRecord* r, const char* text) {
  if (r->itemText) StringToPStr(text, r->itemText);
}

bool Confirm(const char* what) {
  return ConfirmAlert(std::string("The ") + what + " procedure is not reversible. Do you want to continue?", "YES",
                      "NO") != 0;
}

// The result of DoNetsMenuCommand is dropped, so an id it does not know, such as 5808, is answered
// with 1 as well.
uint8_t NetsHandler(MenuCommandContext* c) {
  DoNetsMenuCommand(c->kind, c->id);
  return 1;
}

// Zero width or height counts as empty, and so does an inverted rectangle: top 10 with bottom 10
// is empty.
bool Empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Find Next has somewhere to go on from: the last device or reference found
// (modes 3 and 4), the last net or open trace (modes 5 and 6).
bool FindResultKept(DesignRecord* design, bool devices) {
  DesignEditState* edit = EditState(design);
  const int16_t mode = DrawFields(design)->findKind;
  // With devices false, modes 3 and 4 fall through to false: after a reference was found, 3702 can
  // go on while 5808 is disabled.
  if (devices && (mode == kFindFootprintName || mode == kFindReference))
    return edit->lastFoundObject != 0 || edit->lastFoundText != nullptr;
  if (mode == kFindNetName || mode == kFindOpenTrace) return edit->lastFoundNet != 0;
  return false;
}

}  // namespace

// True means the id was recognized, not that anything was done: it is also returned without a
// design, after a "NO", or when the work failed.
bool DoNetsMenuCommand(int16_t kind, uint16_t id) {
  DesignRecord* design = kind == kDesignWindowKind ? gCurrentDesign : nullptr;
  switch (id) {
    case 5802:
      if (!design) return true;
      // No net from DisperseNet ends the command silently; the alert is kept for a net whose
      // thermals could not be made.
      if (NetRecord* net = DisperseNet()) {
        if (AutoThermalsForNet(net, false))
          MarkDesignChanged();
        else
          ShowErrorAlert(std::string_view("Unable to complete the SMT Via/Plane Dispersion!"));
      }
      return true;
    case 5804:
      if (design && Confirm("REMOVE ALL ROUTED PATHS")) {
        StraightenLinks(false);
        MarkDesignChanged();
      }
      // Runs after a "NO" too; only the un-routing and the change mark depend on the answer.
      if (design) RefreshWindowControls(kind, 0);
      return true;
    case 5805:
      if (design && Confirm("REMOVE SELECTED ROUTED PATH")) {
        LinkRecord* link = nullptr;
        if (GetCurrentNetTie(design, nullptr, &link) && link) {
          // Must come before StraightenLinks: the bounds are read while the link still has its
          // routed path, so the area that path covers gets redrawn. The margin is 2 on each side.
          InvalidateDesignArea(design, OutsetRect(link->bounds, 2));
          StraightenLinks(true);
          MarkDesignChanged();
        }
      }
      return true;
    case 5810:
      if (design) {
        design->hideThermalRats = design->hideThermalRats ? 0 : 1;
        RefreshWindowControls(kind, 0);
      }
      return true;
    case 5812:
      if (design && Confirm("PURGE ALL NETS")) {
        ClearPlaneNetThermals();
        MarkDesignChanged();
      }
      if (design) RefreshWindowControls(kind, 0);
      return true;
    default:
      return false;
  }
}

void AdjustNetsMenu(int16_t kind, MenuAdjustRecord* r, bool) {
  r->checked = 0;
  // Both parts are needed before gCurrentDesign is read below: the window kind alone does not
  // prove that there is a current design.
  const bool front = kind == kDesignWindowKind && gCurrentDesign;
  switch (r->command) {
    case 5808:
      r->enabled = front && FindResultKept(gCurrentDesign, false);
      break;
    case 5810:
      r->enabled = front;
      r->checked = front && gCurrentDesign->hideThermalRats;
      break;
    default:
      r->enabled = kind == kDesignWindowKind;
      break;
  }
}

void AdjustRouteMenu(int16_t kind, MenuAdjustRecord* r, bool) {
  r->checked = 0;
  // Items start enabled, whatever the window; only 3603 may turn itself off below.
  r->enabled = 1;
  DesignRecord* design = kind == kDesignWindowKind ? gCurrentDesign : nullptr;
  switch (r->command) {
    case 3601:
      // Engaged for the design in front, not merely for one of the open designs.
      r->checked = RouterEngagedFor(design);
      break;
    case 3606:
      r->checked = gTraceAvoidance;
      break;
    case 3603: {
      if (!design) break;
      DesignEditState* edit = EditState(design);
      // The first match wins, so the order matters: a current link, then one selected object, then
      // a selected area. One selected object with a valid handle therefore reads "Re-Route To
      // Selection" even though its selection bounds are not empty; three selected objects read
      // "Route Selected Area".
      if (gCurrentLinkReference) {
        SetText(r, "Route Link");
        // A link whose net carries the no-route bit cannot be routed; without a current net there
        // is no bit to test and the item stays enabled.
        r->enabled = !(gCurrentNetReference && BitTst(gCurrentNetReference->flags, kNetNoRouteBit));
      } else if (IsValidHandle(edit->currentObject) && edit->selectedCount == 1) {
        SetText(r, "Re-Route To Selection");
      } else if (edit->selectedCount >= 1 && !Empty(EditFields(design)->selectionBounds)) {
        SetText(r, "Route Selected Area");
      } else {
        SetText(r, "Route");
        r->enabled = 0;
      }
      break;
    }
    default:
      break;
  }
}

void AdjustUtilitiesMenu(int16_t kind, MenuAdjustRecord* r, bool) {
  r->checked = 0;
  DesignRecord* design = kind == kDesignWindowKind ? gCurrentDesign : nullptr;
  // Three conditions of growing strictness: d asks for a design window, design also for a current
  // design, and open also for a DRC report on it. Cases that read the design must test design or
  // open, not d.
  const bool d = kind == kDesignWindowKind;
  const bool open = design && IsDrcReportOpen(design);
  switch (r->command) {
    case 3701:
    case 3721:
    case 3722:
    case 3724:
    case 3731:
    case 3732:
      r->enabled = d;
      break;
    case 3702:
      r->enabled = design && FindResultKept(design, true);
      break;
    case 3704:
      // This item also serves footprint windows; elsewhere it shows the blank wording and is
      // disabled.
      SetText(r, d                              ? "Validate Design Database"
                 : kind == kFootprintWindowKind ? "Validate Footprint Database"
                                                : "Validate______");
      r->enabled = d || kind == kFootprintWindowKind;
      break;
    case 3705:
    case 3706:
      r->enabled = d && ChannelHasLibrary(WorkingLibraryChannel());
      break;
    case 3712:
      r->enabled = design && design->objectListHead;
      break;
    case 3723:
      r->enabled = design && IsValidHandle(EditState(design)->currentObject);
      break;
    case 3733:
      r->enabled = d;
      r->checked = design && DrcState(design)->netsBasedDrc;
      break;
    case 3734:
      SetText(r, open ? "Hide DRC Results" : "Show DRC Results");
      r->enabled = d;
      break;
    case 3735:
      r->checked = gDrcMarkAll;
      // Marking all problems and browsing the report exclude each other, so the item is disabled
      // while the report is open.
      r->enabled = d && !open;
      break;
    case 3736:
    case 3737:
    case 3738:
    case 3739:
    case 3740:
      r->enabled = open;
      break;
    case 3745:
    case 3746:
    case 3747:
    case 3748:
      // The id's distance from 3745 is the class: 3745 is ticked for 0, 3747 for 2.
      // DesignRuleCommandHook stores the class by the same subtraction, so the two must change
      // together.
      r->checked = design && DrcState(design)->drcCheckClasses == r->command - 3745;
      r->enabled = open;
      break;
    case 3742:
      r->enabled = design != nullptr;
      break;
    default:
      r->enabled = 1;
      break;
  }
}

void InstallNetsUtilitiesMenus() {
  // It takes every command: the handlers already there answer first.
  MenuGroupHandlers(5800).PutBehind("nets menu", NetsHandler);
  SetMenuAdjustRoutine(5800, AdjustNetsMenu);
  SetMenuAdjustRoutine(3600, AdjustRouteMenu);
  SetMenuAdjustRoutine(3700, AdjustUtilitiesMenu);
}
