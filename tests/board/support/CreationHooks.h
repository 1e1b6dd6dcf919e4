// The design database's creation hooks pointed at the shell, as the program
// installs them, for tests that open and save design files (alerts and
// questions keep going to the recording default hooks).
#pragma once

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"

inline void InstallCreationHooks() {
  gDatabaseHooks.shell.newDesignRecord = [](ConstStringPtr name) {
    return NewDesignRecord(name, nullptr, nullptr, nullptr);
  };
  gDatabaseHooks.shell.disposeDesign = DisposeDesign;
  gDatabaseHooks.shell.newDesignSerial = NewDesignSerial;
  gDatabaseHooks.shell.validateDesignSettings = ValidateDesignSettings;
  gDatabaseHooks.shell.initViaStacks = InitViaStacks;
}
