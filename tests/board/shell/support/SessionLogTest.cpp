// The session log writer: files, banner, time stamp, reset question, fallback
// names, line cutting; in a private configuration folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/SessionLog.h"
#include "platform/core/Files.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Folders.h"
#include "tests/board/support/ShellTestSupport.h"

using testing_platform::ReadWholeFile;
using testing_platform::ScriptedPresenter;
using testing_platform::WriteWholeFile;

namespace {

namespace fs = std::filesystem;

const char kResetQuestion[] = "The log file length is greater than 300K. Do wish to reset it?";
// The pattern is not anchored and could match a banner further down, so tests that need it first
// also check that the match is at position 0. Date and time are matched by their digits' layout
// alone, because the clock supplies them.
const std::regex kBannerStart(
    "\r\n\\|\\|\\|\\|\\|\\|\\| Session Start \\|\\|\\|\\|\\|\\|\\|\r\n"
    "[0-9]{4}-[0-9]{2}-[0-9]{2} @ [0-9]{2}:[0-9]{2}\r\n");

class SessionLog : public ShellTest {};

TEST_F(SessionLog, StartLineOpensTheApplicationLogWithTheBanner) {
  ScriptedPresenter presenter;
  WriteLogEntry("", false);  // what start-up writes
  WriteLogEntry("Opened PARTS.LIB", false);
  EXPECT_TRUE(gApplicationLog.open);
  EXPECT_EQ(ApplicationLogPath(), scratch_.Path() + "/home/.config/" + kSuiteFolderName + "/Quorl/LA_logfile.txt");
  std::string log = ApplicationLogText();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, kBannerStart)) << log;
  EXPECT_EQ(m.position(0), 0);
  // The empty start-up message still writes its line end, which is why a bare "\r\n" stands
  // between the banner and the second message.
  EXPECT_EQ(log.substr(size_t(m.length(0))), "\r\nOpened PARTS.LIB\r\n");
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(SessionLog, AppendsToWhatTheFileHeldAndStartsEachRunWithABanner) {
  ScriptedPresenter presenter;
  SetSessionLogFolder(scratch_.Path());
  WriteWholeFile(scratch_.File(kApplicationLogName), "earlier\r\n");
  WriteLogEntry("first run", true);
  // Setting the log up again makes the next message open the file anew, and opening is what writes
  // a banner. Without this call "second run" would follow "first run" directly.
  InitApplicationLog();  // a new run
  WriteLogEntry("second run", true);
  std::string log = ReadWholeFile(scratch_.File(kApplicationLogName));
  ASSERT_EQ(log.rfind("earlier\r\n", 0), 0u) << log;
  // The text is peeled off from the front: 9 bytes for "earlier" and its line end, then the
  // banner, then 11 bytes for "first run" and its line end. What is left must again begin with a
  // banner.
  std::string rest = log.substr(9);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(rest, m, kBannerStart));
  EXPECT_EQ(m.position(0), 0);
  rest = rest.substr(size_t(m.length(0)));
  ASSERT_EQ(rest.rfind("first run\r\n", 0), 0u) << rest;
  rest = rest.substr(11);
  ASSERT_TRUE(std::regex_search(rest, m, kBannerStart));
  EXPECT_EQ(m.position(0), 0);
  EXPECT_EQ(rest.substr(size_t(m.length(0))), "second run\r\n");
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(SessionLog, LongLogAsksToResetOncePerOpen) {
  // One byte over the limit, the smallest size that brings up the question.
  const std::string big(300001, 'x');
  struct Case {
    const char* what;
    int16_t answer;  // 1 Yes, 2 No
    bool kept;
  } cases[] = {{"No keeps appending", 2, true}, {"Yes empties the file", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The size is looked at when the log is opened, so each case begins with a log set up afresh
    // and its oversized file in place before the first message. A log still open from the case
    // before would ask nothing.
    InitApplicationLog();
    WriteWholeFile(ApplicationLogPath(), big);
    ScriptedPresenter presenter;
    presenter.ExpectDialog(kConfirmDialogId)
        .ExpectText(3, kResetQuestion)
        .ExpectText(1, "Yes")
        .ExpectText(2, "No")
        .Hit(c.answer);
    WriteLogEntry("one", false);
    WriteLogEntry("two", false);  // no second question while open
    EXPECT_EQ(presenter.Dialogs().size(), 1u);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
    std::string log = ApplicationLogText();
    // With No, the old 300001 bytes must still lead the file; with Yes they must be gone. The last
    // 10 bytes are the two short messages in either case.
    EXPECT_EQ(log.compare(0, big.size(), big) == 0, c.kept);
    EXPECT_EQ(log.substr(log.size() - 10), "one\r\ntwo\r\n");
    if (!c.kept) {
      // An emptied log holds the banner of 53 bytes and the two messages of 5 bytes each, 63 in
      // all, well under this bound.
      EXPECT_LT(log.size(), 100u);
    }
  }
}

// The limit itself is still accepted: 300000 bytes bring no question, while 300001 do.
TEST_F(SessionLog, ExactlyThreeHundredThousandBytesIsNotAsked) {
  ScriptedPresenter presenter;
  WriteWholeFile(ApplicationLogPath(), std::string(300000, 'x'));
  WriteLogEntry("fits", false);
  EXPECT_TRUE(presenter.Dialogs().empty());
  EXPECT_GT(ApplicationLogText().size(), 300000u);
}

TEST_F(SessionLog, FallsBackToANameWithAnotherSecondLetter) {
  ScriptedPresenter presenter;
  // The usual file cannot be opened: a folder holds its name. "A" as the
  // second letter gives the same name again, so "LB_logfile.txt" is next.
  fs::create_directory(ApplicationLogPath());
  WriteLogEntry("moved on", false);
  EXPECT_TRUE(gApplicationLog.open);
  EXPECT_EQ(FSSpecName(gApplicationLog.spec), "LB_logfile.txt");
  std::string log = ReadWholeFile(SessionLogFolder() + "/LB_logfile.txt");
  EXPECT_NE(log.find("moved on\r\n"), std::string::npos);
  // Once a fallback name has opened, later messages stay with that file instead of trying the
  // usual name again.
  WriteLogEntry("still there", false);
  log = ReadWholeFile(SessionLogFolder() + "/LB_logfile.txt");
  EXPECT_EQ(log.substr(log.size() - 13), "still there\r\n");
  EXPECT_TRUE(presenter.Messages().empty());
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(SessionLog, WhenNoNameOpensTheErrorIsReportedAndTheMessageLost) {
  ScriptedPresenter presenter;
  fs::create_directory(ApplicationLogPath());
  // Together with the folder at the usual name, which has "A" as its second letter, these 25
  // folders block every name the fallback can try.
  for (char letter = 'B'; letter <= 'Z'; ++letter)
    fs::create_directory(SessionLogFolder() + "/L" + letter + "_logfile.txt");
  WriteLogEntry("lost", false);
  WriteLogEntry("lost again", false);  // told once, not at every message
  EXPECT_FALSE(gApplicationLog.open);
  ASSERT_EQ(presenter.Messages().size(), 1u);
  // The usual name, and why the last one tried could not be had.
  EXPECT_EQ(presenter.Messages()[0].request.text, "The session log could not be written to \"" + ApplicationLogPath() +
                                                      "\". It is not a regular file (a folder, a pipe or a device).");
  EXPECT_EQ(presenter.Messages()[0].request.title, kBoardEditorName);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(SessionLog, LongMessagesAreCutAt255BytesKeepingTheLineEnd) {
  ScriptedPresenter presenter;
  const std::string longMessage(300, 'm');
  WriteLogEntry(longMessage, false);  // framed with the banner
  std::string log = ApplicationLogText();
  // The limit covers the banner and the message together: 53 bytes of banner, 200 of the 300
  // letters and the 2 bytes of line end make 255.
  EXPECT_EQ(log.size(), 255u);
  EXPECT_EQ(log.substr(253), "\r\n");
  WriteLogEntry(longMessage, false);  // the log is open now: the message alone
  // Skips the first entry. With no banner in front, the message keeps 253 letters before its line
  // end.
  std::string after = ApplicationLogText().substr(255);
  EXPECT_EQ(after, std::string(253, 'm') + "\r\n");
  Str255 counted;
  // A counted string filled to its full length has no room left for a line end, so its last two
  // characters give way to it. The check starts at 510, behind two entries of 255 bytes.
  counted[0] = 255;
  std::memset(counted + 1, 'c', 255);
  WriteLogEntry(counted, false);
  EXPECT_EQ(ApplicationLogText().substr(510), std::string(253, 'c') + "\r\n");
}

TEST_F(SessionLog, ADisabledLogIsClosedByTheNextMessage) {
  ScriptedPresenter presenter;
  WriteLogEntry("working", false);
  ASSERT_TRUE(gApplicationLog.open);
  // Measured before the log is disabled, so the final comparison shows that neither later message
  // reached the file.
  size_t before = ApplicationLogText().size();
  // Disabling alone does not close the file. The next message finds the log disabled, closes it
  // and is itself not written.
  SetApplicationLogEnabled(false);
  WriteLogEntry("End session.", false);
  EXPECT_FALSE(gApplicationLog.open);
  EXPECT_EQ(gApplicationLog.file, 0u);
  WriteLogEntry("after the end", false);
  EXPECT_EQ(ApplicationLogText().size(), before);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// The name is cut at its first dot, so "main.rev2.QBD" gives "main", and then at 23 characters, so
// the 26 letters end at W. With the 8 characters of "_Log.txt" a log name is at most 31 long. A
// tab becomes an underscore.
TEST_F(SessionLog, DesignLogNames) {
  struct Case {
    const char* file;
    const char* log;
  } cases[] = {
      {"board.QBD", "board_Log.txt"},
      {"main.rev2.QBD", "main_Log.txt"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ.QBD", "ABCDEFGHIJKLMNOPQRSTUVW_Log.txt"},
      {"exactly23characters_abc.QBD", "exactly23characters_abc_Log.txt"},
      {"noextension", "noextension_Log.txt"},
      {"tab\there.QBD", "tab_here_Log.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(DesignLogName(c.file), c.log) << c.file;
}

}  // namespace
