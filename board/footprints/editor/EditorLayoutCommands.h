// The Layout menu's commands for a footprint editor in front (grid snap and
// display, the grid steps, the datum, "Move device to grid").
#pragma once

// Puts the editor's Layout handler in front of the Layout group's.
void InstallEditorLayoutCommands();
// Puts, in front of the Edit, Text, Layout and Scale groups, the last word
// for an editor in front: a command no handler takes (page breaks, track
// length, background images, Show Board: a design's) says it works only in a
// design window. Installed after every other handler of those groups.
void InstallEditorMenuFallbacks();
