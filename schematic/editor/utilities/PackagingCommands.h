// The Utilities menu's packaging commands, put in front of the menu's handler
// at start-up: Select package reference... (801), Close reference file (802),
// Make package... (803), Attach to package... (804), Swap package sections
// (805), Unpackage (806) and Automatic packaging (807); in the project window
// the last two work on the whole project. What the menus need to offer them
// (the open reference file, the front sheet's selection and packages, the
// selection over the loaded project sheets) joins the menu state; a command
// that reaches the handler while its item would be disabled does nothing.
//
//   InstallPackagingCommands();            // after InstallSchematicCommands
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"
#include "schematic/editor/menus/MenuTables.h"

void InstallPackagingCommands();

// The packaging fields of the menu state for the front window: the reference
// file's name, the selected components of the front sheet and of the loaded
// project sheets, whether the one selected component can be packaged and
// whether the sheet has packages.
void GatherPackagingMenuState(int16_t kind, WindowRef front, SchematicMenuState* state);
