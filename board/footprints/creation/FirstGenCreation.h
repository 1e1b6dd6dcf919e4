// Creation by tool for the first-generation design import: each record's
// tool parameters become the generator settings, the tool's pad shape and
// the placeholder text's words for the one creation, and the program's own
// settings come back afterwards, so importing a file changes no menu.
//
//   InstallFirstGenCreation();   // gDatabaseHooks.firstGenCreate
#pragma once

#include "board/database/files/FirstGenImport.h"

bool CreateFirstGenElementByTool(DesignRecord* design, Point first, Point second, bool lineFlag,
                                 const FirstGenToolSettings& tools);
void InstallFirstGenCreation();
