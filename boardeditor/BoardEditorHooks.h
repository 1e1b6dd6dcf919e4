// The board editor's one install of the hooks and procedures of the board
// libraries it is built from, run at the end of the shell's start callback
// (gBoardShellHooks.programStart). Its start-up test runs it and lists the members of the
// libraries' hook records left empty.
#pragma once

void InstallBoardEditorHooks();
