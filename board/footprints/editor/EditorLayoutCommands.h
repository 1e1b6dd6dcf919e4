// The Layout menu's commands for a footprint editor in front (grid snap and
// display, the grid steps, the datum, "Move device to grid").
#pragma once

// Puts the editor's Layout handler in front of the Layout group's.
void InstallEditorLayoutCommands();
