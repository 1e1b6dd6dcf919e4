// The Nets menu's commands that work on the connectivity of the whole design
// (dispersing thermals on a net, un-routing, hiding thermal rat lines,
// purging every net) and the adjust rules of the Nets, Route and Utilities
// menus. Their other commands come with the code they drive: reconnecting
// (NetListCommands.h), finding (FindByName.h), the router and the
// design-rule check (RoutingCommands.h), resequencing (Resequence.h).
//
//   InstallNetsUtilitiesMenus();  // at start-up, after the routing hooks
#pragma once

#include <cstdint>

#include "platform/ui/Menus.h"

// Nets menu commands 5802, 5804, 5805, 5810 and 5812 on the front design;
// true when the id is one of them.
bool DoNetsMenuCommand(int16_t kind, uint16_t id);

void AdjustNetsMenu(int16_t kind, MenuAdjustRecord* record, bool document);
void AdjustRouteMenu(int16_t kind, MenuAdjustRecord* record, bool document);
void AdjustUtilitiesMenu(int16_t kind, MenuAdjustRecord* record, bool document);

// The Nets handler (behind any already there) and the three adjust routines.
void InstallNetsUtilitiesMenus();
