// The design's own session log beside its design file, and its closing when
// the design is disposed.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/SessionLog.h"
#include "platform/core/Files.h"
#include "platform/testing/ScriptedPresenter.h"
#include "tests/board/support/ShellTestSupport.h"

using testing_platform::ReadWholeFile;
using testing_platform::ScriptedPresenter;

namespace {

namespace fs = std::filesystem;

const std::regex kBanner("^\r\n\\|{7} Session Start \\|{7}\r\n[0-9]{4}-[0-9]{2}-[0-9]{2} @ [0-9]{2}:[0-9]{2}\r\n");

// A design record as creation leaves its log: enabled and closed.
struct TestDesign {
  TestDesign() : record(new DesignRecord{}) { record->logEnabled = 1; }
  void GiveFile(const std::string& folder, const std::string& name) {
    ASSERT_EQ(FSMakeFSSpec(folder, name, &record->fileSpec), noErr);
  }
  std::unique_ptr<DesignRecord> record;
};

class DesignLog : public ShellTest {
 protected:
  void TearDown() override {
    gCurrentDesign = nullptr;
    ShellTest::TearDown();
  }
  // What follows the banner at the start of a log.
  static std::string AfterBanner(const std::string& log) {
    std::smatch m;
    if (!std::regex_search(log, m, kBanner)) return "<no banner>" + log;
    return log.substr(size_t(m.length(0)));
  }
};

TEST_F(DesignLog, NeverSavedDesignLogsToTheApplicationLogThenBesideItsFile) {
  ScriptedPresenter presenter;
  TestDesign design;
  gCurrentDesign = design.record.get();
  WriteLogEntry("before the first save", false);
  EXPECT_EQ(AfterBanner(ApplicationLogText()), "before the first save\r\n");
  EXPECT_FALSE(design.record->logOpen);

  design.GiveFile(scratch_.Path(), "amplifier.QBD");  // its first save
  WriteLogEntry("after the save", false);
  EXPECT_TRUE(design.record->logOpen);
  EXPECT_EQ(FSSpecPath(design.record->logFileSpec), scratch_.File("amplifier_Log.txt"));
  EXPECT_EQ(AfterBanner(ReadWholeFile(scratch_.File("amplifier_Log.txt"))), "after the save\r\n");

  WriteLogEntry("program-wide", true);  // forced to the application log
  WriteLogEntry("again", false);
  EXPECT_EQ(AfterBanner(ApplicationLogText()), "before the first save\r\nprogram-wide\r\n");
  EXPECT_EQ(AfterBanner(ReadWholeFile(scratch_.File("amplifier_Log.txt"))), "after the save\r\nagain\r\n");

  gCurrentDesign = nullptr;  // no design: the application log
  WriteLogEntry("no design", false);
  EXPECT_NE(ApplicationLogText().find("no design\r\n"), std::string::npos);
  CloseDesignLog(design.record.get());
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(DesignLog, LongDesignNamesGiveTwentyThreeCharacters) {
  ScriptedPresenter presenter;
  TestDesign design;
  design.GiveFile(scratch_.Path(), "controller_board_revision_C.QBD");
  gCurrentDesign = design.record.get();
  WriteLogEntry("cut", false);
  EXPECT_TRUE(fs::exists(scratch_.File("controller_board_revisi_Log.txt")));
  CloseDesignLog(design.record.get());
}

TEST_F(DesignLog, DesignLogFallsBackToAnotherSecondLetter) {
  ScriptedPresenter presenter;
  TestDesign design;
  design.GiveFile(scratch_.Path(), "board.QBD");
  fs::create_directory(scratch_.File("board_Log.txt"));
  gCurrentDesign = design.record.get();
  WriteLogEntry("held elsewhere", false);
  EXPECT_EQ(FSSpecName(design.record->logFileSpec), "bAard_Log.txt");
  EXPECT_EQ(AfterBanner(ReadWholeFile(scratch_.File("bAard_Log.txt"))), "held elsewhere\r\n");
  CloseDesignLog(design.record.get());
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// Someone who may write into the design's folder plants the log's name as a
// link to a file of the user's. Opening the design must not append the
// design's text (net names) to that file, nor empty it through the reset
// question: the link is refused and the user told.
TEST_F(DesignLog, ALogNamePlantedAsALinkIsRefusedAndTheLinkedFileUntouched) {
  ScriptedPresenter presenter;
  const std::string precious(kLogResetSize + 1, 'p');  // would be offered a reset
  testing_platform::WriteWholeFile(scratch_.File("precious.txt"), precious);
  ASSERT_EQ(::symlink("precious.txt", scratch_.File("board_Log.txt").c_str()), 0);
  TestDesign design;
  design.GiveFile(scratch_.Path(), "board.QBD");
  gCurrentDesign = design.record.get();
  WriteLogEntry("net name VCC_SECRET", false);
  WriteLogEntry("another message", false);  // asked again: refused again, told once
  EXPECT_EQ(ReadWholeFile(scratch_.File("precious.txt")), precious);
  EXPECT_TRUE(fs::is_symlink(scratch_.File("board_Log.txt")));
  EXPECT_FALSE(design.record->logOpen);
  ASSERT_EQ(presenter.Messages().size(), 1u);
  const std::string& told = presenter.Messages()[0].request.text;
  EXPECT_NE(told.find(scratch_.File("board_Log.txt")), std::string::npos) << told;
  EXPECT_NE(told.find("symbolic link"), std::string::npos) << told;
  EXPECT_TRUE(presenter.Dialogs().empty());  // no reset question
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// The log holds what the design holds: a private design gets a private log.
TEST_F(DesignLog, ANewLogTakesThePermissionsOfItsDesign) {
  ScriptedPresenter presenter;
  testing_platform::WriteWholeFile(scratch_.File("private.QBD"), "a design");
  ASSERT_EQ(::chmod(scratch_.File("private.QBD").c_str(), 0600), 0);
  TestDesign design;
  design.GiveFile(scratch_.Path(), "private.QBD");
  gCurrentDesign = design.record.get();
  WriteLogEntry("kept private", false);
  struct stat st;
  ASSERT_EQ(::stat(scratch_.File("private_Log.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077u, 0u);
  CloseDesignLog(design.record.get());
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// While alive, the process (root on the build machines) loses the
// capabilities that let it write where permission bits say no, so that a
// folder of mode 0555 is as read-only to it as to a person.
class PermissionBitsBindRoot {
 public:
  PermissionBitsBindRoot() {
    if (::geteuid() != 0) return;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~PermissionBitsBindRoot() {
    if (lowered_) ::syscall(SYS_capset, &header_, saved_);
  }
  PermissionBitsBindRoot(const PermissionBitsBindRoot&) = delete;
  PermissionBitsBindRoot& operator=(const PermissionBitsBindRoot&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool lowered_ = false;
};

// A design looked at in a folder that may not be written has no log beside
// it: no box says so, and its messages go to the application log.
TEST_F(DesignLog, ADesignInAReadOnlyFolderLogsToTheApplicationLogWithoutABox) {
  ScriptedPresenter presenter;
  const std::string folder = scratch_.File("shared");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  testing_platform::WriteWholeFile(folder + "/viewed.QBD", "a design");
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  TestDesign design;
  design.GiveFile(folder, "viewed.QBD");
  gCurrentDesign = design.record.get();
  {
    PermissionBitsBindRoot bound;
    WriteLogEntry("only looked at", false);
    WriteLogEntry("and again", false);
  }
  ::chmod(folder.c_str(), 0755);
  EXPECT_TRUE(presenter.Messages().empty()) << presenter.Messages().front().request.text;
  EXPECT_FALSE(fs::exists(folder + "/viewed_Log.txt"));
  EXPECT_FALSE(design.record->logOpen);
  const std::string log = ApplicationLogText();
  EXPECT_NE(log.find("only looked at\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("and again\r\n"), std::string::npos) << log;
  CloseDesignLog(design.record.get());
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// A read-only design's log is still its owner's to write: the next session
// adds to it.
TEST_F(DesignLog, AReadOnlyDesignsLogCanBeAddedToByTheNextSession) {
  ScriptedPresenter presenter;
  testing_platform::WriteWholeFile(scratch_.File("locked.QBD"), "a design");
  ASSERT_EQ(::chmod(scratch_.File("locked.QBD").c_str(), 0444), 0);
  for (const char* session : {"first session", "second session"}) {
    SCOPED_TRACE(session);
    TestDesign design;
    design.GiveFile(scratch_.Path(), "locked.QBD");
    gCurrentDesign = design.record.get();
    {
      PermissionBitsBindRoot bound;
      WriteLogEntry(session, false);
      CloseDesignLog(design.record.get());
    }
    gCurrentDesign = nullptr;
  }
  struct stat st;
  ASSERT_EQ(::stat(scratch_.File("locked_Log.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0600u, 0600u);
  EXPECT_EQ(st.st_mode & 0022u, 0u) << "no more than the design gives others";
  const std::string log = ReadWholeFile(scratch_.File("locked_Log.txt"));
  EXPECT_NE(log.find("first session\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("second session\r\n"), std::string::npos) << log;
  EXPECT_TRUE(presenter.Messages().empty()) << presenter.Messages().front().request.text;
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(DesignLog, DisposalClosesTheLogAndTheNextDesignOfTheFileReusesIt) {
  ScriptedPresenter presenter;
  int32_t firstRef = 0;
  {
    TestDesign design;
    design.GiveFile(scratch_.Path(), "board.QBD");
    gCurrentDesign = design.record.get();
    WriteLogEntry("first window", false);
    ASSERT_TRUE(design.record->logOpen);
    firstRef = design.record->logFileRef;
    int32_t length = 0;
    EXPECT_EQ(GetEOF(int16_t(firstRef), &length), noErr);

    CloseDesignLog(design.record.get());  // the design is disposed
    gCurrentDesign = nullptr;
    EXPECT_FALSE(design.record->logOpen);
    EXPECT_EQ(design.record->logFileRef, 0);
    EXPECT_EQ(design.record->logEnabled, 1);
    EXPECT_EQ(GetEOF(int16_t(firstRef), &length), kErrInvalidHandle);  // the file is closed
    CloseDesignLog(design.record.get());                               // a second close does nothing
  }
  TestDesign reopened;
  reopened.GiveFile(scratch_.Path(), "board.QBD");
  gCurrentDesign = reopened.record.get();
  WriteLogEntry("second window", false);
  EXPECT_EQ(FSSpecName(reopened.record->logFileSpec), "board_Log.txt");  // same file, no fallback
  std::string log = ReadWholeFile(scratch_.File("board_Log.txt"));
  std::string rest = AfterBanner(log);
  ASSERT_EQ(rest.rfind("first window\r\n", 0), 0u) << log;
  EXPECT_EQ(AfterBanner(rest.substr(14)), "second window\r\n");
  CloseDesignLog(reopened.record.get());
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(DesignLog, ExitWithADesignOpenWritesTheEndToTheDesignLog) {
  ScriptedPresenter presenter;
  TestDesign design;
  design.GiveFile(scratch_.Path(), "board.QBD");
  gCurrentDesign = design.record.get();
  WriteLogEntry("", true);  // start-up line
  WriteLogEntry("working", false);
  SetApplicationLogEnabled(false);
  WriteLogEntry("End session.", false);
  std::string log = ReadWholeFile(scratch_.File("board_Log.txt"));
  EXPECT_EQ(AfterBanner(log), "working\r\nEnd session.\r\n");
  EXPECT_TRUE(gApplicationLog.open);  // reached by no message since
  CloseDesignLog(design.record.get());
}

TEST_F(DesignLog, DatabaseHooksReachTheLog) {
  ScriptedPresenter presenter;
  InstallLogHooks();
  LogSessionMessageC("Net check done", 0);
  LogSessionMessageC("level one is not logged", 1);
  presenter.ExpectDialog(kConfirmDialogId).ExpectText(1, "Bal. To Log").Hit(1);
  EXPECT_TRUE(ReportOrLogMessageC("Tie 3 has no net"));
  EXPECT_TRUE(ReportOrLogMessageC("Tie 4 has no net"));
  ResetShellHooks();
  EXPECT_EQ(AfterBanner(ApplicationLogText()), "Net check done\r\nTie 3 has no net\r\nTie 4 has no net\r\n");
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

}  // namespace
