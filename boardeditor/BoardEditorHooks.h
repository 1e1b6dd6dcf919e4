// The board editor's one install of the hooks and procedures of the board
// libraries it is built from, run at the end of the shell's start callback
// (gBoardShellHooks.programStart). Its start-up test runs it over the records
// of every library the program links (BoardEditorHookRecords) and lists the
// members left empty.
#pragma once

#include <vector>

#include "platform/core/HookRecords.h"

void InstallBoardEditorHooks();

// The records of the libraries the board editor is built from.
std::vector<HookRecordInfo> BoardEditorHookRecords();
