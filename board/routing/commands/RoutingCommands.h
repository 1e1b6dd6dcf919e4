// The Route menu's commands and the Utilities menu's design-rule check and
// DRC browsing commands, as the shell's dispatcher hands them on
// (gBoardShellHooks.routeCommand, gBoardShellHooks.designRuleCommand), and the routing code's
// services that the design window calls (the router's continuation in the
// idle pass, the blinking of all DRC problems, the end of browsing).
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// (window kind, command id) -> true. Ids outside 3601..3622 are ignored.
bool RouteCommandHook(int16_t kind, int16_t id);
// What Route > ReRoute (Route Link, Re-Route To Selection, Route Selected
// Area) says where the router is not engaged for the design in front.
inline constexpr const char kRouterNotEngagedMessage[] =
    "The router is not engaged for this design: choose Route > Engage Router first, then route again.";
// (window kind, command id) -> true. The Dynamic Place commands 3721..3724
// go to the device pick-up; other ids outside 3731..3748 are ignored.
bool DesignRuleCommandHook(int16_t kind, int16_t id);

// Puts the hooks above and the design window's routing services in place
// (start-up).
void InstallRoutingHooks();
// The one routing service of the design window's palette alone: the
// point-to-point trace tool lays each segment along a searched path
// (InstallRoutingHooks includes it; a program without the Route menu
// installs only this).
void InstallTraceRouting();

// The router's third option (command 3607), its design, the reroute area
// (3603 with a selection).
extern uint8_t gRouterOption3;
extern Rect gRerouteArea;
