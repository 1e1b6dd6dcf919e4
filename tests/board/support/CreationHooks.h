// The design database's creation hooks pointed at the shell, as the program
// installs them, for tests that open and save design files (alerts and
// questions keep going to the recording default hooks).
#pragma once

#include "board/database/records/ShellHooks.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/hooks/BoardShellHooks.h"

inline void InstallCreationHooks() {
  gNewDesignRecordHook = [](ConstStringPtr name) {
    return NewDesignRecord(name, nullptr, nullptr, nullptr);
  };
  gDisposeDesignHook = DisposeDesign;
  gNewDesignSerialHook = NewDesignSerial;
  gValidateDesignSettingsHook = ValidateDesignSettings;
  gBoardShellHooks.validateDefaultsRecord = ValidateDefaultsRecord;
  gInitViaStacksHook = InitViaStacks;
}
