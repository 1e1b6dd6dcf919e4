// What the board shell's tests share: the board editor's resources and name,
// a private configuration folder for the session log, the log hooks of
// start-up (error alerts and the design database's messages are logged), and
// reading the log back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/SessionLog.h"
#include "platform/core/Resources.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Alerts.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousProgram_ = ResourceProgram();
    SetResourceProgram("boardeditor");
    SetApplicationName(kBoardEditorName);
    SetSessionLogFolder("");
    InitApplicationLog();
    ResetReportOrLog();
    HideStatusNote();
    previousLogHook_ = gDatabaseHooks.shell.writeLogEntry;
    previousReportHook_ = gDatabaseHooks.shell.reportOrLogMessage;
    InstallLogHooks();
  }
  void TearDown() override {
    SetErrorAlertLog(nullptr);
    gDatabaseHooks.shell.writeLogEntry = previousLogHook_;
    gDatabaseHooks.shell.reportOrLogMessage = previousReportHook_;
    InitApplicationLog();  // closes the log before its folder goes
    SetSessionLogFolder("");
    ResetReportOrLog();
    SetApplicationName("");
    SetResourceProgram(previousProgram_);
  }

  std::string ApplicationLogPath() const { return SessionLogFolder() + "/" + kApplicationLogName; }
  std::string ApplicationLogText() const { return testing_platform::ReadWholeFile(ApplicationLogPath()); }

  testing_platform::ScratchFolder scratch_{true};

 private:
  std::string previousProgram_;
  WriteLogEntryProc previousLogHook_ = nullptr;
  ReportOrLogMessageProc previousReportHook_ = nullptr;
};
