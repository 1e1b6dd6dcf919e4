// The real board editor, run headless: scripted runs (QUORL_SCRIPT) for what
// a person does in one session, and plain offscreen runs for the hand-over of
// a second start. Each run has a scratch folder of its own for its files, its
// home and its configuration folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "board/database/files/DesignFile.h"
#include "board/database/records/DesignRecords.h"
#include "board/footprints/library/LibraryFile.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/ReportFixture.h"
#include "tests/board/support/ScriptedRun.h"
#include "tests/boardeditor/WindowPoints.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ScriptedRun.h"

#ifndef QUORL_BOARDEDITOR
#define QUORL_BOARDEDITOR "boardeditor"
#endif

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;
using testing_platform::WriteWholeFile;

std::string UniqueTag() { return scripted_run::UniqueRunTag("be"); }

QProcessEnvironment Environment(const ScratchFolder& scratch, const std::string& tag) {
  return scripted_run::RunEnvironment(scratch, tag);
}

struct RunResult {
  int exitCode = -1;
  std::string errors;
};

// Runs the board editor on a script with the arguments, in the scratch folder.
RunResult RunScript(const ScratchFolder& scratch, const std::string& name, const std::string& script,
                    const QStringList& arguments = {}) {
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_BOARDEDITOR, scratch, script, arguments, "be",
                                                       QProcessEnvironment::systemEnvironment(), name);
  return RunResult{code, errors};
}

std::string PreferencesPath(const ScratchFolder& scratch) {
  return scratch.File("home/.config/quorl-suite/Quorl/QuorlPcb2_5.PRF");
}

// A footprint library written with the library code: footprints of a few
// pads each, named in order; the block of the one named `damaged` loses its tag.
void WriteFootprintLibrary(const std::string& path, const std::vector<std::string>& names,
                           const std::string& damaged = "") {
  LibraryFootprint f;
  f.elements = NewHandle(3 * kElementSize);
  auto* e = reinterpret_cast<DesignElement*>(HandleData(f.elements));
  for (int i = 0; i < 3; ++i)
    SetElement(&e[i], 60, 35, 0, 0, int16_t(i + 1), 0, kRoundPadKind, 2, Point{0, int16_t(100 * i)},
               Rect{-31, int16_t(100 * i - 31), 31, int16_t(100 * i + 31)});
  f.elementCount = 3;
  Handle block = 0;
  ASSERT_EQ(BuildFootprintBlock(f, &block), noErr);
  DisposeHandle(f.elements);
  FSSpec spec{};
  FSMakeFSSpecFromPath(path, &spec);
  PlbHeader header{};
  LibraryWriter w;
  ASSERT_EQ(BeginLibraryWrite(&spec, header, nullptr, 0, &w), noErr);
  std::vector<StoredPlbEntry> entries;
  for (const std::string& name : names) {
    StoredPlbEntry entry{};
    Str255 n;
    CToPStr(name.c_str(), n);
    SetEntryName(&entry, n);
    BitSet(entry.flags, kEntryLittleEndian);
    std::string bytes(HandleData(block), size_t(GetHandleSize(block)));
    if (name == damaged) bytes[20] = 'X';
    int32_t offset = 0;
    ASSERT_EQ(AppendLibraryBlock(&w, bytes.data(), int32_t(bytes.size()), &offset), noErr);
    entry.blockOffset = offset;
    entries.push_back(entry);
  }
  DisposeHandle(block);
  ASSERT_EQ(FinishLibraryWrite(&w, entries), noErr);
}

// Tells whether any process has opened the file for reading and closed it
// again since the watch began.
class ReadWatch {
 public:
  explicit ReadWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_CLOSE_NOWRITE) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ReadWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadWatch(const ReadWatch&) = delete;
  ReadWatch& operator=(const ReadWatch&) = delete;
  bool Watching() const { return fd_ >= 0; }
  bool Read() {
    alignas(inotify_event) char events[4096];
    if (fd_ >= 0 && ::read(fd_, events, sizeof events) > 0) read_ = true;
    return read_;
  }

 private:
  int fd_;
  bool read_ = false;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool WaitFor(const std::function<bool()>& done, int milliseconds = 20000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < milliseconds) {
    if (done()) return true;
    QThread::msleep(20);
  }
  return false;
}

TEST(BoardEditor, NewSaveQuitThenTheFileOpensFromTheCommandLine) {
  ScratchFolder scratch;
  RunResult first = RunScript(scratch, "save.script",
                              "# the program opens an untitled design at start\n"
                              "expect-window 264 1\n"
                              "expect-title 264 \"Untitled 1\"\n"
                              "choose 2201\n"
                              "expect-window 264 2\n"
                              "expect-title 0 \"Untitled 2\"\n"
                              "expect-item-text 2205 \"Save PCB Design\"\n"
                              "file \"board.QBD\"\n"
                              "choose 2206\n"
                              "expect-file \"board.QBD\"\n"
                              "expect-title 0 \"board\"\n"
                              "quit\n");
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  EXPECT_FALSE(ReadWholeFile(PreferencesPath(scratch)).empty());  // made at the first start

  RunResult second = RunScript(scratch, "open.script",
                               "expect-window 264 1\n"
                               "expect-title 264 \"board.QBD\"\n"
                               "expect-item-text 2203 \"Close PCB File\"\n"
                               "quit\n",
                               {"board.QBD"});
  EXPECT_EQ(second.exitCode, 0) << second.errors;
}

// File > Open of an ASCII board whose header was damaged, and of an empty
// one, says what is wrong with each file instead of a version or a number.
TEST(BoardEditor, OpenTellsWhatIsWrongWithADamagedAsciiBoard) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("damaged.ASC"), "*QUORL_LAMINA_LAYOX\r\n*END\r\n");
  WriteWholeFile(scratch.File("empty.ASC"), "");
  RunResult r = RunScript(scratch, "damaged.script",
                          "expect-window 264 1\n"
                          "file \"damaged.ASC\" filter 2\n"
                          "choose 2202\n"
                          "expect-message \"\\\"damaged.ASC\\\" could not be opened. It holds text but is not an "
                          "ASCII board database\"\n"
                          "file \"empty.ASC\" filter 2\n"
                          "choose 2202\n"
                          "expect-message \"\\\"empty.ASC\\\" could not be opened. It is empty.\"\n"
                          "expect-window 264 1\n"
                          "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// File > Open of files that are no design a reader can take says what each
// one is and names it: an ASCII board whose head holds bytes that are no
// text, a file of other bytes, a design cut after its first 8 bytes, an older
// design of a version this program does not know, an ASCII board the parser
// stops in. Then the parts list import's refusal of a header names the list.
TEST(BoardEditor, OpenAndImportNameTheFileAndSayWhatItIs) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("head.QBD"), std::string("*QUORL_LAM\x00\xff\x13\x80\x02garbage", 20));
  WriteWholeFile(scratch.File("random.QBD"), std::string("\x8a\x17\xf3\x00\x5c\x91\xee\x02\x7f\x10", 10));
  std::string eight(8, '\0');
  const uint16_t version = kDesignFileVersion;
  const uint32_t type = kDesignFileType;
  std::memcpy(eight.data(), &version, 2);
  eight[2] = eight[3] = char(0xFF);
  std::memcpy(eight.data() + 4, &type, 4);
  WriteWholeFile(scratch.File("eight.QBD"), eight);
  WriteWholeFile(scratch.File("older.QBD"), "\x03\xff" + std::string(40, '\0'));
  WriteWholeFile(scratch.File("syntax.ASC"), "*QUORL_LAMINA_LAYOUT\r\n*BOGUS 1\r\n*END\r\n");
  WriteWholeFile(scratch.File("other.net"), "PARTS\tDEMO\t1\t2\r/END.\r");
  RunResult r = RunScript(
      scratch, "hostile.script",
      "expect-window 264 1\n"
      "file \"head.QBD\"\n"
      "choose 2202\n"
      "expect-message \"\\\"head.QBD\\\" could not be opened. It begins as an ASCII board database does\"\n"
      "file \"random.QBD\"\n"
      "choose 2202\n"
      "expect-message \"\\\"random.QBD\\\" could not be opened. It is not a board design.\"\n"
      "file \"eight.QBD\"\n"
      "choose 2202\n"
      "expect-message \"\\\"eight.QBD\\\" could not be opened. It ends after 8 bytes, inside the head of a board "
      "design: it is truncated.\"\n"
      "file \"older.QBD\"\n"
      "choose 2202\n"
      "expect-message \"In \\\"older.QBD\\\": Can Not Open..Design File Created under newer design version : 2DD .\"\n"
      "file \"syntax.ASC\" filter 2\n"
      "dialog 303\n"  // the parser's report, with its choice of the log for the rest
      "  expect-text 3 \"In \\\"syntax.ASC\\\": syntax error:  *BOGUS 1\"\n"
      "  hit 2\n"
      "end\n"
      "choose 2202\n"
      "expect-window 264 1\n"
      "dialog 605\n  hit 8\n  hit 2\nend\n"
      "file \"other.net\"\n"
      "choose 2255\n"
      "expect-message \"In \\\"other.net\\\": File Header on first line does not match -- PART LIST --\"\n"
      "dialog 260\n"
      "  hit 2\n"  // No: quit without saving
      "end\n"
      "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// A board looked at in a folder that may not be written keeps no log
// beside it and shows no box about that: the messages logged while it is in
// front (here an error alert) go to the application log. Run without root's
// permission override where the tests run as root.
TEST(BoardEditor, ABoardInAReadOnlyFolderLogsToTheApplicationLogWithoutABox) {
  ScratchFolder scratch;
  ASSERT_EQ(::mkdir(scratch.File("shared").c_str(), 0755), 0);
  RunResult made = RunScript(scratch, "make.script",
                             "file \"shared/board.QBD\"\n"
                             "choose 2206\n"
                             "expect-file \"shared/board.QBD\"\n"
                             "quit\n");
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  for (const char* log : {"shared/board_Log.txt", "home/.config/quorl-suite/Quorl/LA_logfile.txt"})
    ::unlink(scratch.File(log).c_str());
  ASSERT_EQ(::chmod(scratch.File("shared/board.QBD").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(scratch.File("shared").c_str(), 0555), 0);
  QString program = QUORL_BOARDEDITOR;
  QStringList arguments = {"shared/board.QBD"};
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to run without root's override";
    arguments.prepend(program);
    arguments.prepend("--bounding-set=-dac_override,-dac_read_search,-fowner");
    program = "/usr/bin/setpriv";
  }
  WriteWholeFile(scratch.File("view.script"),
                 "expect-window 264 1\n"
                 "expect-title 264 \"board.QBD\"\n"
                 "file \"other.QBD\"\n"
                 "choose 2202\n"
                 "expect-message \"\\\"other.QBD\\\" could not be opened. It is not a board design.\"\n"
                 "quit\n");
  WriteWholeFile(scratch.File("other.QBD"), "\x8a\x17\xf3\x00\x5c\x91");
  QProcessEnvironment env = scripted_run::RunEnvironment(scratch, scripted_run::UniqueRunTag("be"));
  env.insert("QUORL_SCRIPT", QString::fromStdString(scratch.File("view.script")));
  auto [code, errors] = scripted_run::RunProgram(program.toUtf8().constData(), scratch, env, arguments);
  ::chmod(scratch.File("shared").c_str(), 0755);
  EXPECT_EQ(code, 0) << errors;
  EXPECT_FALSE(std::filesystem::exists(scratch.File("shared/board_Log.txt")));
  const std::string log = ReadWholeFile(scratch.File("home/.config/quorl-suite/Quorl/LA_logfile.txt"));
  EXPECT_NE(log.find("\"other.QBD\" could not be opened. It is not a board design.\r\n"), std::string::npos) << log;
}

TEST(BoardEditor, QuittingWithAChangedDesignAsksAndCancelKeepsItRunning) {
  ScratchFolder scratch;
  RunResult r = RunScript(scratch, "cancel.script",
                          "expect-window 264 1\n"
                          "command 2711\n"  // Scale > Zoom In changes the design's view
                          "expect-item 2205 enabled\n"
                          "dialog 260\n"
                          "  hit 3\n"  // Cancel
                          "end\n"
                          "quit\n"
                          "expect-running\n"
                          "expect-window 264 1\n"
                          "dialog 260\n"
                          "  hit 2\n"  // No: quit without saving
                          "end\n"
                          "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

TEST(BoardEditor, TheFifthNewDesignIsRefusedAndClosingFreesASlot) {
  ScratchFolder scratch;
  RunResult r = RunScript(scratch, "limit.script",
                          "command 2201\n"
                          "command 2201\n"
                          "command 2201\n"
                          "expect-window 264 4\n"
                          "expect-item 2201 disabled\n"
                          "command 2201\n"
                          "expect-window 264 4\n"
                          "close 264\n"
                          "expect-item 2201 enabled\n"
                          "choose 2201\n"
                          "expect-title 0 \"Untitled 5\"\n"
                          "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

TEST(BoardEditor, ASecondStartHandsItsDocumentToTheFirst) {
  ScratchFolder scratch;
  RunResult made = RunScript(scratch, "make.script",
                             "file \"handed.QBD\"\n"
                             "command 2205\n"
                             "expect-file \"handed.QBD\"\n"
                             "quit\n");
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  // The session that made the document ended in its log already.
  const std::string designLog = scratch.File("handed_Log.txt");
  const size_t endedBefore = Count(ReadWholeFile(designLog), "End session.");
  const std::string tag = UniqueTag();
  QProcess first;
  first.setProcessEnvironment(Environment(scratch, tag));
  first.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  first.start(QUORL_BOARDEDITOR, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  // The first copy is up once its session has begun in the log.
  const std::string appLog = scratch.File("home/.config/quorl-suite/Quorl/LA_logfile.txt");
  size_t before = ReadWholeFile(appLog).size();
  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(appLog).size() > before; }));

  // The second copy hands over the document's name; the first reads the file.
  ReadWatch handedRead(scratch.File("handed.QBD"));
  ASSERT_TRUE(handedRead.Watching());
  QProcess second;
  second.setProcessEnvironment(Environment(scratch, tag));
  second.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  second.start(QUORL_BOARDEDITOR, {"handed.QBD"});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);  // one copy goes on

  // Ending the first copy, once it has read the handed document, quits it as
  // a person would: the session's last line goes to the log of the design it
  // has in front, the handed-over one.
  ASSERT_TRUE(WaitFor([&] { return handedRead.Read(); }));
  ASSERT_TRUE(WaitFor([&] {
    ::kill(pid_t(first.processId()), SIGTERM);
    return first.waitForFinished(200);
  }));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(Count(ReadWholeFile(designLog), "End session."), endedBefore + 1) << ReadWholeFile(designLog);
}

// A copy whose start-up message box is still open when the session ends: the
// box is cancelled and the copy quits as it would between events.
TEST(BoardEditor, ATerminationRequestEndsACopyWaitingInAMessageBox) {
  ScratchFolder scratch;
  testing_platform::WriteWholeFile(scratch.File("notes.txt"), "not a design");
  QProcess copy;
  copy.setProcessEnvironment(Environment(scratch, UniqueTag()));
  copy.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  copy.start(QUORL_BOARDEDITOR, {"notes.txt"});
  ASSERT_TRUE(copy.waitForStarted(10000));
  // The message is logged as the box opens.
  const std::string appLog = scratch.File("home/.config/quorl-suite/Quorl/LA_logfile.txt");
  ASSERT_TRUE(WaitFor([&] { return Count(ReadWholeFile(appLog), "cannot be opened as a document") > 0; }));
  ::kill(pid_t(copy.processId()), SIGTERM);
  const bool ended = copy.waitForFinished(10000);
  if (!ended) copy.kill();
  ASSERT_TRUE(ended) << "the copy kept waiting in its box";
  EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(copy.exitCode(), 0);
}

// ---- Manufacturing reports -------------------------------------------------------------

// The report board (tests/board/support/ReportFixture.h) saved as a design
// file with the board code, for the program to open.
void SaveReportBoard(const std::string& path, const std::function<void(DesignRecord*)>& change = {}) {
  scripted_run::SaveBuiltDesign(path, "reports.QBD", [&](DesignRecord* g) {
    report_fixture::BuildBoard(g, "reports.QBD", true);
    if (change) change(g);
  });
}

std::string ReportGolden(const std::string& name) {
  return ReadWholeFile(testing_platform::FixturePath("reports/" + name));
}

// Every report of the board through the menus: the six choices of File >
// Export > "Drill && OTHER..." made one after the other in one visit of the
// dialog, and the IPC-D-356A net list from the CAD export's format dialog.
// Each report answers "MacOS"; the Excellon programs take format #2.
TEST(BoardEditor, EveryReportOfADesignThroughTheMenus) {
  ScratchFolder scratch;
  SaveReportBoard(scratch.File("reports.QBD"));
  const char* macOS =
      "dialog 303\n  expect-text 3 \"Please Indicate the Target OS for the "
      "extracted report file.\"\n  hit 2\nend\n";
  const char* format2 =
      "dialog 303\n  expect-text 3 \"Select the desired Excellon Format. #2 is "
      "usually preferred.\"\n  hit 1\nend\n";
  // The drill files are not cut to a paper roll; the pick-and-place format
  // stays as the defaults have it.
  const char* whole = "dialog 517\n  expect-value 2 1\n  hit 1\nend\n";
  const char* placeFormat = "dialog 528\n  hit 1\nend\n";
  std::string script =
      "expect-window 264 1\n"
      "expect-title 264 \"reports.QBD\"\n"
      "file \"reports_aDrl.DRL\"\n" +
      std::string(whole) + macOS + "file \"reports_rDrl.DRL\"\n" + whole + macOS + "file \"reports_AxDrl.DRL\"\n" +
      whole + macOS + format2 + "file \"reports_RxDrl.DRL\"\n" + whole + macOS + format2 +
      "file \"reports_Ctr.CTR\"\n" + macOS + "file \"reports_Plc.PLC\"\n" + placeFormat + macOS +
      "dialog 509\n"
      "  expect-disabled 2\n"
      "  hit 4\n  hit 2\n"
      "  hit 5\n  hit 2\n"
      "  hit 6\n  hit 2\n"
      "  hit 7\n  hit 2\n"
      "  hit 8\n  hit 2\n"
      "  hit 9\n  hit 2\n"
      "  hit 1\n"
      "end\n"
      "choose 2237\n"
      "expect-file \"reports_Plc.PLC\"\n"
      "file \"reports_IPC.txt\"\n" +
      macOS +
      "dialog 328\n  hit 11\n  hit 3\n  hit 1\nend\n"
      "choose 2243\n"
      "expect-file \"reports_IPC.txt\"\n"
      "quit\n";
  RunResult r = RunScript(scratch, "reports.script", script, {"reports.QBD"});
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  const std::pair<const char*, const char*> kReports[] = {
      {"reports_aDrl.DRL", "drill-abs-inch-mac.DRL"},     {"reports_rDrl.DRL", "drill-rel-inch-mac.DRL"},
      {"reports_AxDrl.DRL", "excellon-abs-inch-mac.DRL"}, {"reports_RxDrl.DRL", "excellon-rel-inch-mac.DRL"},
      {"reports_Ctr.CTR", "centres-inch-mac.CTR"},        {"reports_Plc.PLC", "gencad-inch-mac.PLC"},
  };
  for (const auto& [made, golden] : kReports)
    EXPECT_EQ(ReadWholeFile(scratch.File(made)), ReportGolden(golden)) << made;
  // The net list names the design it came from and the day it was made.
  std::string ipc = ReadWholeFile(scratch.File("reports_IPC.txt"));
  ipc = std::regex_replace(ipc, std::regex("Date: [^\r]*"), "Date: 2024-03-07 @ 09:05");
  std::string expected = ReportGolden("ipc-mac.txt");
  expected.replace(expected.find("JOB   REPORTS"), 13, "JOB   reports.QBD");
  EXPECT_EQ(ipc, expected);
}

// A design made with File > New is named after the file it is first saved
// to (Save As: Save is off while nothing changed), and again after the next
// Save As, as it is when that file is opened: the
// IPC-D-356A net list written after each save names the saved design (it
// said "JOB   Untitled 2" after both).
TEST(BoardEditor, ANewDesignSavedUnderANameNamesThatFileInItsNetList) {
  ScratchFolder scratch;
  auto netList = [](const char* file) {
    return std::string("file \"") + file +
           "\"\n"
           "dialog 303\n  hit 2\nend\n"
           "dialog 328\n  hit 11\n  hit 3\n  hit 1\nend\n"
           "choose 2243\n"
           "expect-file \"" +
           file + "\"\n";
  };
  const std::string script = std::string(
                                 "choose 2201\n"
                                 "expect-title 0 \"Untitled 2\"\n"
                                 "file \"board.QBD\"\n"
                                 "choose 2206\n"
                                 "expect-file \"board.QBD\"\n") +
                             netList("first_IPC.txt") +
                             "file \"renamed.QBD\"\n"
                             "choose 2206\n"
                             "expect-file \"renamed.QBD\"\n" +
                             netList("second_IPC.txt") + "quit\n";
  RunResult r = RunScript(scratch, "named.script", script);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  const std::pair<const char*, const char*> kJobs[] = {{"first_IPC.txt", "P  JOB   board.QBD\r"},
                                                       {"second_IPC.txt", "P  JOB   renamed.QBD\r"}};
  for (const auto& [file, job] : kJobs) {
    const std::string ipc = ReadWholeFile(scratch.File(file));
    EXPECT_NE(ipc.find(job), std::string::npos) << file << ":\n" << ipc;
    EXPECT_EQ(ipc.find("Untitled"), std::string::npos) << file;
  }
}

// Without a drill template, the drill list and Excellon choices of the
// export dialog say so, and where to make one, before any file, segmentation
// or target system is asked for: no file answer is queued, so a file dialog
// would fail the run.
TEST(BoardEditor, WithoutADrillTemplateTheDrillChoicesSaySoFirst) {
  ScratchFolder scratch;
  SaveReportBoard(scratch.File("reports.QBD"), [](DesignRecord* g) {
    for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
      Str255 name;
      GetNameEntryPString(HandleAs<DesignObject>(h)->name, g->labelPool, name);
      if (PStrToString(name) == "DRILL TEMPLATE") design_fixture::Intern(g, "HOLES", &HandleAs<DesignObject>(h)->name);
    }
  });
  const std::string script =
      "expect-window 264 1\n"
      "dialog 509\n"
      "  hit 6\n  hit 2\n"
      "  hit 4\n  hit 2\n"
      "  hit 1\n"
      "end\n"
      "expect-item-text 2237 \"Drill && OTHER...\"\n"
      "choose 2237\n"
      "expect-message \"A Drill Template Tool for this design could not be located in the data "
      "base. You should create one! It is made with Edit > Make Special Tooling...: choose "
      "\\\"Drill Template\\\" and press \\\"Make It\\\".\"\n"
      "expect-no-file \"reports_AxDrl.DRL\"\n"
      "expect-no-file \"reports_aDrl.DRL\"\n"
      "expect-item-text 2312 \"Make Special Tooling...\"\n"
      "quit\n";
  RunResult r = RunScript(scratch, "notemplate.script", script, {"reports.QBD"});
  ASSERT_EQ(r.exitCode, 0) << r.errors;
}

// Resequencing a board whose references are already in sequence (one part
// of each prefix, from a parts list) changes nothing: the WAS-IS report holds
// its head and end lines only, the person is told there were no changes, and
// nothing asks to save a design that did not change.
TEST(BoardEditor, AResequenceThatChangesNothingAsksNothingToBeSaved) {
  ScratchFolder scratch;
  testing_platform::WriteWholeFile(scratch.File("SEQ.PRT"),
                                   "PART LIST\tSEQ\t1\t1\r\n"
                                   "RES\tR1\t\t\tPADPR\t60\t30\t400\r\n"
                                   "LM358\tU1\t\t\tVDIP\t8\t300\r\n"
                                   "CAP\tC1\t\t\tPADPR\t60\t30\t200\r\n");
  const std::string script =
      "dialog 605\n  hit 8\n  hit 2\nend\n"
      "file \"SEQ.PRT\"\n"
      "choose 2255\n"
      "file \"seq.QBD\"\n"
      "command 2205\n"
      "dialog 303\n"
      "  expect-text 3 \"This operation can not be undone directly. Do you wish to continue?\"\n"
      "  hit 1\n"
      "end\n"
      "dialog 614\n  hit 2\nend\n"
      "choose 3712\n"
      "expect-message \"The changes could NOT be saved to the Was-Is file. Either more disk space "
      "is needed or there were no changes.\"\n"
      "expect-item 2205 disabled\n"
      "quit\n";
  RunResult r = RunScript(scratch, "resequence.script", script);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  const std::string report = ReadWholeFile(scratch.File("seq.QBD.WIS"));
  EXPECT_EQ(Count(report, "\r\n"), 2u) << report;
  EXPECT_NE(report.find("<\tEND WAS-IS data.\r\n"), std::string::npos) << report;
}

// Commands that change nothing in a new design mark nothing: after each,
// File > Save stays off, and closing at the end asks nothing (a save
// question would find no answer). Each row is chosen as a person chooses it.
TEST(BoardEditor, CommandsThatChangeNothingInANewDesignAskNothingToBeSaved) {
  const struct {
    uint16_t command;
    const char* what;
  } rows[] = {
      {2302, "Edit > Cut with nothing selected"},
      {2401, "Text > Plain, the text plain already"},
      {8000, "Font > Arial, the font Arial already"},
      {2701, "Scale > Custom %, the custom scale Normal and the window at Normal"},
      {2705, "Scale > Normal at Normal"},
  };
  std::string script = "expect-window 264 1\nexpect-item 2205 disabled\nexpect-item-text 8000 \"Arial\"\n";
  for (const auto& row : rows)
    script +=
        "# " + std::string(row.what) + "\nchoose " + std::to_string(row.command) + "\nexpect-item 2205 disabled\n";
  script += "close 264\nexpect-no-window 264\nquit\n";
  ScratchFolder scratch;
  RunResult r = RunScript(scratch, "nothing.script", script);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// Printing the report board through the File menu into PDF files: the
// first fabrication tool, the parts list and the net list, each checked by
// qpdf and read by pdftotext; a cancelled print dialog prints nothing; then
// Layout > Get Drill Table builds the table of the board's drill template.
TEST(BoardEditor, PrintsAndTheDrillTableThroughTheMenus) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  ScratchFolder scratch;
  SaveReportBoard(scratch.File("reports.QBD"), [](DesignRecord* g) {
    std::memset(g->fabTools, 0, sizeof g->fabTools);
    for (int layer : {0, 2, 3}) BitSet(g->fabTools[0].bits, layer);
    // References the parts list's sort takes without a question.
    const char* refs[] = {"U1", "R1", "C1", "J1", "??", "??"};
    int i = 0;
    for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
      design_fixture::Intern(g, refs[i++], &HandleAs<DesignObject>(h)->refDes);
  });
  const std::string script =
      "expect-window 264 1\n"
      "page-setup\n"
      "dialog 1041\n  expect-text 4 \"Output scale:\"\n  expect-text 3 \"100\"\n  hit 1\nend\n"
      "choose 2213\n"
      "dialog 506\n  hit 1\nend\n"
      "dialog 523\n  hit 1\nend\n"
      "# the board's colours are set up for the screen, the pens are black and white\n"
      "dialog 303\n  hit 1\nend\n"
      "print \"fab.pdf\"\n"
      "choose 2271\n"
      "expect-file \"fab.pdf\"\n"
      "print \"parts.pdf\"\n"
      "choose 2276\n"
      "print \"nets.pdf\" pages 1 1 copies 2\n"
      "choose 2275\n"
      "print-cancel\n"
      "choose 2276\n"
      "choose 2551\n"
      "# printing changed nothing: the quit asks no question about saving\n"
      "quit\n";
  RunResult r = RunScript(scratch, "print.script", script, {"reports.QBD"});
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  std::string report;
  for (const char* pdf : {"fab.pdf", "parts.pdf", "nets.pdf"})
    EXPECT_TRUE(pdf_tools::Check(scratch.File(pdf), &report)) << pdf << report;
  // The board runs from h 480 to 14125 and v 10480 to 16520: 2 by 2 pages of
  // 8 by 10.5 inches.
  EXPECT_EQ(pdf_tools::Pages(scratch.File("fab.pdf")), 4);
  const std::string parts = pdf_tools::Text(scratch.File("parts.pdf"));
  EXPECT_TRUE(std::regex_search(parts, std::regex(R"(PARTS LIST for: reports\.QBD)"))) << parts;
  EXPECT_TRUE(std::regex_search(parts, std::regex(R"(LM358\s+U1)"))) << parts;
  const std::string nets = pdf_tools::Text(scratch.File("nets.pdf"));
  EXPECT_TRUE(std::regex_search(nets, std::regex(R"(OUT_SIGNAL_LONG\s+10K\s+R1\s+2)"))) << nets;
}

// "-p" before a design: it opens and prints as File > Print > Fabrication
// Tools... does, the tools chosen and the print dialog answered first, and
// stays open; Cancel in the print dialog prints nothing and leaves it open;
// a file that cannot be opened is told and prints nothing, not even the
// design opened before it.
TEST(BoardEditor, APrintRequestOnTheCommandLinePrintsTheDesign) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  const std::string printDialogs =
      "dialog 506\n  hit 1\nend\n"
      "dialog 523\n  hit 1\nend\n"
      "dialog 303\n  hit 1\nend\n";
  struct Case {
    const char* what;
    QStringList arguments;
    std::string script;
    bool printed;
  } cases[] = {
      {"printed", {"-p", "reports.QBD"}, printDialogs + "print \"board.pdf\"\n", true},
      {"cancelled", {"-p", "reports.QBD"}, printDialogs + "print-cancel\n", false},
      {"a file that cannot be opened",
       {"reports.QBD", "-p", "missing.QBD"},
       "expect-message \"The file was not found. -- missing.QBD --\"\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    SaveReportBoard(scratch.File("reports.QBD"), [](DesignRecord* g) {
      std::memset(g->fabTools, 0, sizeof g->fabTools);
      for (int layer : {0, 2, 3}) BitSet(g->fabTools[0].bits, layer);
      // The devices' layer sets, which the printing of a layer looks at.
      for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
        DesignObject* o = HandleAs<DesignObject>(h);
        for (int32_t e = 0; e < o->elementCount; ++e)
          BitSet(o->layers, HandleAs<DesignElement>(o->elements)[e].layer - 1);
      }
    });
    const std::string script = c.script +
                               "expect-window 264 1\n"
                               "expect-title 264 \"reports.QBD\"\n"
                               "quit\n";
    RunResult r = RunScript(scratch, "print.script", script, c.arguments);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const std::string pdf = scratch.File("board.pdf");
    ASSERT_EQ(std::filesystem::exists(pdf), c.printed);
    if (!c.printed) continue;
    std::string report;
    EXPECT_TRUE(pdf_tools::Check(pdf, &report)) << report;
    // The board's first fabrication tool over 2 by 2 pages, as the menu
    // prints it, with the board drawn on them.
    ASSERT_EQ(pdf_tools::Pages(pdf), 4);
    int inked = 0;
    for (int page = 1; page <= 4; ++page) {
      const QImage image = pdf_tools::Render(pdf, page, 50, scratch.File("page" + std::to_string(page)));
      ASSERT_FALSE(image.isNull());
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inked += qGray(image.pixel(x, y)) < 250;
    }
    EXPECT_GT(inked, 0);
  }
}

// Pen plots of the report board through the File menu: the fabrication
// tools in HP-GL at 1 : 1 with the design's plot questions and a pause
// between the tools, then the check-print tool in DMP. hp2xx reads the HP-GL
// files without a word.
TEST(BoardEditor, PenPlotsOfSeveralToolsThroughTheFileMenu) {
  ScratchFolder scratch;
  SaveReportBoard(scratch.File("reports.QBD"), [](DesignRecord* g) {
    std::memset(g->fabTools, 0, sizeof g->fabTools);
    std::memset(g->checkTools, 0, sizeof g->checkTools);
    for (int layer : {0, 2, 3}) BitSet(g->fabTools[0].bits, layer);
    for (int layer : {0, 31}) BitSet(g->fabTools[1].bits, layer);
    for (int layer : {0, 21}) BitSet(g->checkTools[0].bits, layer);
    g->plotOptionBits = 0;
    SetPlotOptionBit(&g->plotOptionBits, kPlotSinglePenBit, true);
    SetPlotOptionBit(&g->plotOptionBits, kPlotPauseToolsBit, true);
    g->showPlotDialogs = 1;
  });
  const std::string script =
      "expect-window 264 1\n"
      "dialog 401\n  expect-value 4 1\n  expect-value 13 1\n  hit 3\n  hit 1\nend\n"
      "# the design asks for its plot dialogs: the imaging options show its pen and pause bits\n"
      "dialog 524\n  expect-value 5 0\n  expect-value 6 1\n  expect-value 7 0\n  expect-value 9 1\n  hit 1\nend\n"
      "dialog 506\n  hit 1\nend\n"
      "dialog 460\n  hit 5\n  hit 1\nend\n"
      "dialog 408\n  expect-text 3 \"0\"\n  hit 1\nend\n"
      "dialog 303\n"
      "  expect-text 3 \"Do you wish all text to be plotted only with a single pen pass?\"\n"
      "  hit 1\nend\n"
      "file \"fab_T1.PLT\"\n"
      "file \"fab_T2.PLT\"\n"
      "choose 2233\n"
      "expect-file \"fab_T1.PLT\"\n"
      "expect-file \"fab_T2.PLT\"\n"
      "dialog 401\n  expect-value 3 1\n  hit 10\n  hit 1\nend\n"
      "dialog 524\n  hit 1\nend\n"
      "dialog 498\n  hit 1\nend\n"
      "dialog 460\n  expect-value 5 1\n  hit 1\nend\n"
      "dialog 408\n  hit 1\nend\n"
      "dialog 303\n  hit 2\nend\n"
      "file \"check_T1.PLT\"\n"
      "choose 2234\n"
      "expect-file \"check_T1.PLT\"\n"
      "quit\n";
  RunResult r = RunScript(scratch, "penplot.script", script, {"reports.QBD"});
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  const std::string t1 = ReadWholeFile(scratch.File("fab_T1.PLT"));
  const std::string t2 = ReadWholeFile(scratch.File("fab_T2.PLT"));
  const std::string check = ReadWholeFile(scratch.File("check_T1.PLT"));
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(t1, "IN;"), 2u);  // layers 2 and 3
  EXPECT_EQ(count(t2, "IN;"), 1u);  // the drill layer
  EXPECT_EQ(count(t1, " SP; "), 2u);
  // J1's pads at 1 : 1: a normal plot is flipped left to right.
  EXPECT_NE(t1.find("PU;PA24000,15000;CI"), std::string::npos);
  EXPECT_EQ(check.find("IN;"), std::string::npos);
  EXPECT_EQ(check.find(" ;: H O A EC1, EF P2, V8,  "), 0u) << check.substr(0, 80);
  EXPECT_EQ(check.substr(check.size() - 6), " H  H ");
  for (const char* name : {"fab_T1.PLT", "fab_T2.PLT"}) {
    QProcess hp2xx;
    hp2xx.start("hp2xx", {"-q", "-m", "png", "-f", QString::fromStdString(scratch.File(name) + ".png"),
                          QString::fromStdString(scratch.File(name))});
    ASSERT_TRUE(hp2xx.waitForFinished(60000)) << "is hp2xx installed? scripts/setup.sh installs it";
    EXPECT_EQ(hp2xx.exitCode(), 0) << name;
    EXPECT_EQ(hp2xx.readAllStandardError().toStdString(), "") << name;
  }
}

// ---- Router exchange -------------------------------------------------------------------------

TEST(BoardEditor, RouterResultsAreImportedThroughTheFileMenu) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("good.ASC"), "*TRACKER\r\n*USER 60\r\n*GRID 300\r\n*END\r\n");
  WriteWholeFile(scratch.File("bad.ASC"), "*TRACKER\r\n*BOGUS 1\r\n*END\r\n");
  RunResult r = RunScript(scratch, "route.script",
                          "expect-window 264 1\n"
                          "file \"bad.ASC\"\n"
                          "dialog 611\n"
                          "  expect-shown 3\n"
                          "  hit 1\n"
                          "end\n"
                          "dialog 303\n"
                          "  hit 2\n"
                          "end\n"
                          "choose 2260\n"
                          "file \"good.ASC\"\n"
                          "dialog 611\n"
                          "  hit 4\n"
                          "  hit 1\n"
                          "end\n"
                          "choose 2259\n"
                          "file-cancel\n"
                          "choose 2258\n"
                          "dialog 260\n"
                          "  hit 2\n"  // the imports changed the design: quit without saving
                          "end\n"
                          "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// ---- Footprint libraries --------------------------------------------------------------------

TEST(BoardEditor, ALibraryOpensInAChannelListsItsFootprintsAndSwitchesAndCloses) {
  ScratchFolder scratch;
  WriteFootprintLibrary(scratch.File("Parts.PLB"), {"DIP14", "SO8", "R0805"});
  WriteFootprintLibrary(scratch.File("Other.PLB"), {"C1", "C2"});
  RunResult r = RunScript(scratch, "library.script",
                          std::string("# the library handed over opens on EXT1\n"
                                      "expect-window 264 1\n"
                                      "expect-item-text 6401 \"DIP14\"\n"
                                      "expect-item-text 6403 \"R0805\"\n"
                                      "expect-item 6401 checked\n"
                                      "choose 6402\n"
                                      "expect-item 6402 checked\n"
                                      "expect-item 6401 unchecked\n"
                                      "# EXT2 has no library yet\n"
                                      "click 264 ") +
                              kExt2Cell +
                              "\n"
                              "expect-no-item 6401\n"
                              "# the library book's pop-up opens another library there\n"
                              "popup 6602\n"
                              "file \"Other.PLB\"\n"
                              "click 264 " +
                              kBook +
                              "\n"
                              "expect-item-text 6401 \"C1\"\n"
                              "expect-item-text 6402 \"C2\"\n"
                              "expect-no-item 6403\n"
                              "# back to EXT1, its selection kept\n"
                              "click 264 " +
                              kExt1Cell +
                              "\n"
                              "expect-item-text 6401 \"DIP14\"\n"
                              "expect-item 6402 checked\n"
                              "# Close All closes the windows and both channels\n"
                              "choose 2204\n"
                              "expect-no-window 264\n"
                              "expect-no-item 6401\n"
                              "quit\n",
                          {"Parts.PLB"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// A double click in the tool palette's preview band (its own pixels 188..450).
constexpr const char* kPreviewBand = "20 220";

TEST(BoardEditor, AFootprintOpensInTheEditorIsNudgedTakenBackAndClosedAndAFourthEditorIsRefused) {
  ScratchFolder scratch;
  WriteFootprintLibrary(scratch.File("Parts.PLB"), {"DIP14", "SO8"});
  RunResult r = RunScript(scratch, "editor.script",
                          std::string("expect-window 264 1\n"
                                      "# the preview of the library's footprint opens it in the editor\n"
                                      "click 264 ") +
                              kPreviewBand +
                              " double\n"
                              "expect-window 265 1\n"
                              "expect-front 265\n"
                              "expect-title 265 \"DIP14\"\n"
                              "expect-item-text 2203 \"Close Footprint\"\n"
                              "key 265 up\n"
                              "key 265 left shift\n"
                              "idle 3\n"
                              "command 2301\n"
                              "# closed without saving (Don't save to the question)\n"
                              "dialog 260\n  hit 2\nend\n"
                              "close 265\n"
                              "expect-no-window 265\n"
                              "expect-front 264\n"
                              "# library mode: File > New makes new footprints, three at most\n"
                              "expect-item-text 2201 \"New Library Footprint...\"\n"
                              "choose 2201\n"
                              "expect-title 265 \"New Symbol 1\"\n"
                              "choose 2201\n"
                              "choose 2201\n"
                              "expect-window 265 3\n"
                              "expect-title 265 \"New Symbol 3\"\n"
                              "expect-item 2201 disabled\n"
                              "command 2201\n"
                              "expect-window 265 3\n"
                              "# closing one frees its number for the next\n"
                              "select 265\n"
                              "close 265\n"
                              "expect-window 265 2\n"
                              "choose 2201\n"
                              "expect-title 265 \"New Symbol 3\"\n"
                              "quit\n",
                          {"Parts.PLB"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

TEST(BoardEditor, NoToThePurgeQuestionOnTheLastFootprintEndsIt) {
  ScratchFolder scratch;
  WriteFootprintLibrary(scratch.File("Damaged.PLB"), {"GOOD", "BROKEN"}, "BROKEN");
  const std::string before = ReadWholeFile(scratch.File("Damaged.PLB"));
  RunResult r = RunScript(scratch, "purge.script",
                          "expect-item-text 6402 \"BROKEN\"\n"
                          "idle 3\n"
                          "# the damaged footprint is reported when it is chosen, and\n"
                          "# asked about once when it is to be placed\n"
                          "dialog 303\n"
                          "  expect-text 3 \"Do you wish to purge this damaged library object "
                          "from the current library?\"\n"
                          "  hit 2\n"
                          "end\n"
                          "choose 6402\n"
                          "idle 10\n"
                          "# nothing is asked again and nothing stays selected\n"
                          "expect-item 6402 unchecked\n"
                          "expect-item 6401 unchecked\n"
                          "expect-item-text 6402 \"BROKEN\"\n"
                          "quit\n",
                          {"Damaged.PLB"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(ReadWholeFile(scratch.File("Damaged.PLB")), before);
}

TEST(BoardEditor, RepackingTheLibraryFromTheUtilitiesMenu) {
  ScratchFolder scratch;
  // The second footprint's block is a dead one nothing points at after the
  // directory is cut to the first entry.
  WriteFootprintLibrary(scratch.File("Grown.PLB"), {"ONLY", "DEAD"});
  std::string bytes = ReadWholeFile(scratch.File("Grown.PLB"));
  bytes[16] = 1;  // one entry
  testing_platform::WriteWholeFile(scratch.File("Grown.PLB"), bytes);
  RunResult r = RunScript(scratch, "repack.script",
                          "expect-item-text 6401 \"ONLY\"\n"
                          "dialog 615\n"
                          "  hit 2\n"
                          "end\n"
                          "dialog 303\n"
                          "  hit 1\n"
                          "end\n"
                          "choose 3705\n"
                          "expect-item-text 6401 \"ONLY\"\n"
                          "quit\n",
                          {"Grown.PLB"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_LT(ReadWholeFile(scratch.File("Grown.PLB")).size(), bytes.size());
}

}  // namespace

// Layout > Color Setup... sets a layer's colour in the design, which keeps it
// in its file; Art > Assign Layer Attributes... gives a layer its type.
TEST(BoardEditor, ColoursChosenFromTheLayoutMenuAreSavedWithTheDesign) {
  ScratchFolder scratch;
  RunResult first = RunScript(scratch, "colours.script",
                              "expect-window 264 1\n"
                              "dialog 502\n"
                              "  hit 27\n"
                              "  hit 16\n"
                              "  hit 9\n"
                              "  expect-value 9 1\n"
                              "  hit 1\n"
                              "end\n"
                              "choose 2512\n"
                              "dialog 499\n"
                              "  pick 8 3\n"
                              "  pick 7 25\n"
                              "  expect-text 3 \"Remove Attribute\"\n"
                              "  hit 1\n"
                              "end\n"
                              "choose 2607\n"
                              "file \"colours.QBD\"\n"
                              "choose 2206\n"
                              "expect-file \"colours.QBD\"\n"
                              "quit\n");
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  RunResult second = RunScript(scratch, "check.script",
                               "expect-window 264 1\n"
                               "dialog 502\n"
                               "  expect-value 27 1\n"
                               "  hit 16\n"
                               "  expect-value 9 1\n"
                               "  escape\n"
                               "end\n"
                               "choose 2512\n"
                               "quit\n",
                               {"colours.QBD"});
  EXPECT_EQ(second.exitCode, 0) << second.errors;
}
