// The Nets menu's "Reconnect Nets (Optimize)" and the File menu's parts-list
// and net-list imports, put in place at start-up:
//
//   InstallNetListCommands();  // after the shell and the find commands
//
// The Nets menu's handler answers its own command and hands every other
// Nets command to the handler that was in place before it.
#pragma once

#include <cstdint>

// "Reconnect Nets (Optimize)": asks, then rebuilds the rat lines of every net
// on the current layer. True when it ran.
bool ReconnectNetsCommand();

void InstallNetListCommands();
