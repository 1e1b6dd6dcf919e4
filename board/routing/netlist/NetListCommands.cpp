/*
 * Puts a handler in front of the Nets menu group for one command, the rebuild of the rat lines.
 * Chosen from the menu, it runs after two YES answers: the handler's warning, then the command's
 * own question naming layer and width.
 */
#include "board/routing/netlist/NetListCommands.h"

#include <string>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/RatLines.h"
#include "board/database/records/DesignRecord.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/ui/Windows.h"

namespace {

constexpr uint16_t kReconnectNetsCommand = 5801;

// A 1 claims the command, even when declined or when another kind of window is in front; 0 leaves
// it to the handlers behind.
uint8_t NetsHandler(MenuCommandContext* c) {
  if (c->id == kReconnectNetsCommand) {
    if (c->kind != kDesignWindowKind) return 1;
    if (ConfirmAlert("This reconnect procedure is not reversible. Do you want to continue?", "YES", "NO"))
      ReconnectNetsCommand();
    // Redrawn also when declined.
    RefreshWindowControls(c->kind, 0);
    return 1;
  }
  return 0;
}

}  // namespace

bool ReconnectNetsCommand() {
  DesignRecord* g = gCurrentDesign;
  if (!g || !g->netStore) return false;
  const int16_t layer = CurrentDrawingLayer(g);
  // Without a defaults record the question names a width of 10.
  const int32_t width = gDesignDefaults ? gDesignDefaults->defaultTraceWidth : 10;
  const std::string question = "All rats lines will be moved to layer " + std::to_string(layer) +
                               " and their track widths set to " + std::to_string(width) +
                               " . Do you wish to continue?";
  if (!ConfirmAlert(question, "YES", "NO")) return false;
  // Net index 0 stands for every net; the net-list import passes a single net's index here.
  ReconnectRatLines(g->netStore, 0, layer);
  MarkDesignChanged();
  if (g->window) InvalWindowPane(static_cast<WindowRef>(g->window), kAllPanes);
  return true;
}

void InstallNetListCommands() { MenuGroupHandlers(5800).PutInFront("reconnect nets", NetsHandler); }
