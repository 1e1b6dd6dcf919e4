// What the fuzz targets of the board's readers share: the program-wide state
// a reader expects (memory, a Qt application for fonts, text records, factory
// defaults) made once, and the database's hooks pointed at the shell's design
// creation with every question answered yes.
#pragma once

#include <QGuiApplication>
#include <cstdlib>

#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/designs/DesignCreation.h"
#include "platform/core/Memory.h"

inline void InitBoardFuzzing() {
  static bool done = [] {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitMemoryManager(0, 256);
    new QGuiApplication(argc, argv);
    InitTextRecordPool();
    gDesignDefaults = new DefaultsRecord{};
    FillFactoryDefaults();
    return true;
  }();
  (void)done;
}

// Forgets the messages of the last input and installs design creation.
inline void InstallBoardFuzzHooks() {
  ResetShellHooks();
  gConfirmAlertHook = [](ConstStringPtr, ConstStringPtr, ConstStringPtr) -> int16_t { return 1; };
  gNewDesignRecordHook = [](ConstStringPtr name) {
    return NewDesignRecord(name, nullptr, nullptr, nullptr);
  };
  gDisposeDesignHook = DisposeDesign;
  gNewDesignSerialHook = [] { return int32_t(1); };
  gValidateDesignSettingsHook = ValidateDesignSettings;
  gInitViaStacksHook = InitViaStacks;
}
