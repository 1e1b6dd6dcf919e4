// An ECO import into a project that is cut short (the program killed before
// any change it makes on disk, once more after a first import cut while the
// copies were made) is restored whole or kept as it was at the next open,
// with no copy, record or temporary file left; a Restore keeps a sheet saved
// since the import's save of it (on its own after the cut, or by another copy
// before it) and names it; a revert keeps a sheet file another copy of the
// program saved during the import, and restores a sheet reached through a
// symbolic link in the link's target; copies that are not whole restore
// nothing and say which sheets they are; a sheet the import cannot save ends
// it undone, and says so; a cut while the import makes a sheet's copy again
// (another copy saved the sheet) restores what it may and names that sheet;
// a record that does not read is told, naming it and the copies, and
// nothing is restored or removed. Each child's ECO log goes with the child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/FailureFrames.h"
#include "kit/files/ChangedOnDisk.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Testing.h"
#include "platform/ui/Folders.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/editor/eco/EcoExport.h"
#include "schematic/editor/eco/EcoImport.h"
#include "schematic/editor/eco/EcoJournal.h"
#include "schematic/editor/eco/EcoLog.h"
#include "schematic/editor/menus/ProjectCommands.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/eco/EcoLogLines.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

constexpr int32_t kCutConfirmDialog = 303;
constexpr int16_t kRestoreAnswer = 1;
constexpr int16_t kKeepAnswer = 2;

// The regular files of a folder, by name.
using FolderFiles = std::map<std::string, std::string>;

FolderFiles FilesOf(const std::string& folder) {
  FolderFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file())
      files[entry.path().filename().string()] = testing_platform::ReadWholeFile(entry.path().string());
  return files;
}

// The folder holds exactly these files again.
void PutFiles(const std::string& folder, const FolderFiles& files) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) std::filesystem::remove(entry.path());
  for (const auto& [name, bytes] : files) testing_platform::WriteWholeFile(folder + "/" + name, bytes);
}

std::vector<std::string> NamesOf(const FolderFiles& files) {
  std::vector<std::string> names;
  for (const auto& entry : files) names.push_back(entry.first);
  return names;
}

// The changes an import in a child process makes on disk: counted, and the
// one before which it is killed (0: none). The first change made while a
// copy of a sheet is there (the copies are being made) is noted.
std::atomic<int64_t> gCutChanges{0};
int64_t gCutKillAt = 0;
int64_t gCutFirstCopyAt = 0;
FSSpec gCutCopies[2];

void CountCutChange() {
  const int64_t n = ++gCutChanges;
  if (n == gCutKillAt) ::raise(SIGKILL);
  if (!gCutFirstCopyAt && (FSpExists(&gCutCopies[0]) || FSpExists(&gCutCopies[1]))) gCutFirstCopyAt = n;
}

// Another copy of the program, in a process of its own, saves the sheet
// with the bytes given as a safe save does, a new file renamed over it (and
// is waited for). False when it could not.
bool SaveAsAnotherCopy(const FSSpec& sheet, const std::string& bytes) {
  const std::string path = FSSpecPath(sheet), temporary = path + ".other";
  const pid_t other = ::fork();
  if (other == 0) {
    // System calls only: a lock of the file layer may be held by another
    // thread of the process forked, which the new process does not have.
    ::alarm(60);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0) ::close(fd);
    ::_exit(written && ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  return other > 0 && ::waitpid(other, &status, 0) == other && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The import killed at its first change on disk after its save of the
// watched sheet; just before, another copy of the program saves a sheet when
// one is named.
std::string gCutWatch, gCutWatchBefore;
FSSpec gCutOtherSheet{};
std::string gCutOtherBytes;

void KillAfterTheWatchedSave() {
  if (testing_platform::ReadWholeFile(gCutWatch) == gCutWatchBefore) return;
  if (gCutOtherSheet.name[0] && !SaveAsAnotherCopy(gCutOtherSheet, gCutOtherBytes)) ::_exit(3);
  ::raise(SIGKILL);
}

// Another copy of the program, in a process of its own, saves b.SCM once the
// import's copies are whole and before the import loads b.SCM (at the first
// change the import makes after its record says the copies are whole): b.SCM
// then no longer holds its copy's bytes.
int gOtherCopy = 0;  // 1 once it saved, -1 when it could not
std::string gOtherCopyFolder;
std::string gOtherCopySheet = "b.SCM";  // the sheet it saves
std::string gOtherCopyBytes;            // and what

void SaveAsTheOtherCopy() {
  if (gOtherCopy != 0) return;
  FSSpec project{}, sheet{};
  FSMakeFSSpec(gOtherCopyFolder, "p.SPR", &project);
  EcoJournal record;
  if (ReadEcoJournal(EcoJournalSpec(project), &record) != noErr || record.stage != EcoJournalStage::kReady) return;
  FSMakeFSSpec(gOtherCopyFolder, gOtherCopySheet, &sheet);
  gOtherCopy = SaveAsAnotherCopy(sheet, gOtherCopyBytes) ? 1 : -1;
}

// The other copy's save, then the count of the import's changes (and the
// kill at the one chosen).
void SaveAsTheOtherCopyThenCount() {
  SaveAsTheOtherCopy();
  CountCutChange();
}

// The files an import in a child process left in the user's private folder
// (its log, named with its process id) go: the child never closed it.
void RemoveLogsOf(pid_t child) {
  std::string folder;
  if (FindPrivateRuntimeFolder(&folder) != noErr) return;
  const std::string mine = "ZQ_ECO-" + std::to_string(child);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == mine + ".LOG" || name.rfind(mine + "-", 0) == 0) std::filesystem::remove(entry.path());
  }
}

struct ChildImport {
  int64_t changes = -1;
  int64_t firstCopyAt = 0;
};

class EcoImportCutTest : public EditorTest {
 protected:
  void TearDown() override {
    platform_testing_hooks::SetFileChangeProbe(nullptr);
    CloseEcoLog();
    if (gProject.open) {
      for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
        if (SheetRecord* sheet = gProject.sheets[size_t(s)].sheet) ClearSheetModified(sheet);
      CloseCurrentProject();
    }
    EditorTest::TearDown();
  }
  FSSpec ProjectSpec() const { return SpecOf("p.SPR"); }
  std::string Bytes(const char* name) const { return testing_platform::ReadWholeFile(scratch_.File(name)); }
  // A record of an import under way (stage ready) naming whole copies of
  // a.SCM and b.SCM, written beside them as the import makes them.
  EcoJournal ReadyRecordOfWholeCopies() {
    EcoJournal record{EcoJournalStage::kReady, {}};
    for (const int32_t s : {1, 2}) {
      const std::string copy = EcoBackupName(s, 0);
      testing_platform::WriteWholeFile(scratch_.File(copy), Bytes(s == 1 ? "a.SCM" : "b.SCM"));
      record.copies.push_back(EcoJournalCopy{s, copy});
      EXPECT_EQ(EcoFileDigest(SpecOf(copy), &record.copies.back().size, &record.copies.back().digest), noErr);
    }
    return record;
  }
  // The sheet file opened on its own, changed and saved.
  void SaveChanged(const char* name) {
    SheetRecord* sheet = nullptr;
    const FSSpec spec = SpecOf(name);
    ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
    sheet->stored.lineWidth = uint16_t(sheet->stored.lineWidth + 1);
    ASSERT_TRUE(SafeSaveSchematic(sheet, &spec, false));
    DisposeSheetRecord(sheet);
  }
  // The project (closed first when open) opened again, Restore answered to
  // what a cut left: the one message that followed (empty when there was
  // none or more).
  std::string RestoreAtOpen() {
    const size_t told = presenter_.Messages().size();
    if (gProject.open) {
      EXPECT_TRUE(CloseCurrentProject());
    }
    presenter_.ExpectDialog(kCutConfirmDialog).ExpectText(3, kEcoLeftBackupsQuestion).Hit(kRestoreAnswer);
    const FSSpec project = ProjectSpec();
    EXPECT_TRUE(OpenProjectWithWindow(&project));
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_EQ(presenter_.Messages().size(), told + 1);
    return presenter_.Messages().size() == told + 1 ? presenter_.Messages().back().request.text : "";
  }

  // p.SPR of a.SCM (R1, R2 on IN) and b.SCM (R3, R4 on OUT), neither in
  // memory, and q.ECO, which names the nets INX and OUTX: an import changes
  // and saves both sheets.
  void MakeProjectAndChanges() {
    ASSERT_TRUE(design_test::SaveSpanningSheet(SpecOf("a2.SCM"), 11, "R1", "R2", "INX", false));
    ASSERT_TRUE(design_test::SaveSpanningSheet(SpecOf("b2.SCM"), 12, "R3", "R4", "OUTX", false));
    ExportProjectEco("q.SPR", {"a2.SCM", "b2.SCM"}, "q.ECO");
    ASSERT_TRUE(CloseCurrentProject());
    ASSERT_TRUE(design_test::SaveSpanningSheet(SpecOf("a.SCM"), 11, "R1", "R2", "IN", false));
    ASSERT_TRUE(design_test::SaveSpanningSheet(SpecOf("b.SCM"), 12, "R3", "R4", "OUT", false));
    MakeProject({"a.SCM", "b.SCM"});
    ASSERT_TRUE(files_.Clean()) << files_.Report();
  }
  void ExpectImport() {
    files_.OpenFile("q.ECO");
    presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemImport);
    presenter_.ExpectDialog(kCutConfirmDialog).ExpectText(3, kEcoUnloadedSheetsQuestion).Hit(1);
  }
  // What an import of the project does to its two sheets, neither in memory:
  // copies them, then loads, changes and saves sheet 1, and loads and
  // changes sheet 2, saving it too with saveSecond.
  void ChangeSheetsAsTheImport(EcoImportRun* run, bool saveSecond) {
    run->project = true;
    run->sheets = CollectProjectSheetSet();
    ASSERT_EQ(BackupSheetsForEco(run->sheets, &run->backups, true), noErr);
    for (const int32_t s : {1, 2}) {
      BeginEcoSheet(s, run);
      ASSERT_NE(gCurrentSheet, nullptr);
      gCurrentSheet->stored.lineWidth = uint16_t(gCurrentSheet->stored.lineWidth + 1);
      MarkSheetModified(gCurrentSheet);
      if (s == 1 || saveSecond) EndEcoSheet(run, false);
    }
  }
  // The folder holds the files given, and the project is open in its window
  // as they are (what a cut left is not settled: the import does that).
  void OpenAsLeft(const FolderFiles& files) {
    PutFiles(scratch_.Path(), files);
    const FSSpec project = ProjectSpec();
    ASSERT_TRUE(OpenProject(&project, false));
    ASSERT_NE(OpenProjectWindow(), nullptr);
  }

  // File > Import ECO... of q.ECO in a child process, killed before its
  // killAt-th change on disk (0: never), or by the probe given; with
  // proceed, Proceed is answered when b.SCM was saved by another copy of the
  // program after the import copied it.
  ChildImport ImportInChild(int64_t killAt, void (*killer)() = nullptr, bool proceed = false) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
      ADD_FAILURE() << "no pipe";
      return {};
    }
    gCutCopies[0] = SpecOf("ZQ_ECOBK.001");
    gCutCopies[1] = SpecOf("ZQ_ECOBK.002");
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeFds[0]);
      ::alarm(60);  // a child that never ends fails the test instead of holding it
      ExpectImport();
      if (proceed)
        presenter_.ExpectDialog(kCutConfirmDialog)
            .ExpectText(3, EcoSheetChangedSinceCopyQuestion(SpecOf("b.SCM")))
            .Hit(1);
      gCutKillAt = killAt;
      gCutChanges = 0;
      gOtherCopy = 0;
      gCutFirstCopyAt = 0;
      platform_testing_hooks::SetFileChangeProbe(killer ? killer : CountCutChange);
      DoMenuCommandId(nullptr, kImportEcoCommand);
      platform_testing_hooks::SetFileChangeProbe(nullptr);
      const std::vector<std::string> lines = EcoLogLines();
      const bool done = presenter_.Clean() && files_.Clean() &&
                        std::find(lines.begin(), lines.end(), "ECO completed successfully!") != lines.end();
      const int64_t report[2] = {gCutChanges.load(), done ? gCutFirstCopyAt : -1};
      [[maybe_unused]] ssize_t written = ::write(pipeFds[1], report, sizeof report);
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    int64_t report[2] = {-1, -1};
    const bool reported = ::read(pipeFds[0], report, sizeof report) == ssize_t(sizeof report);
    ::close(pipeFds[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    RemoveLogsOf(child);
    if (killAt > 0 || (killer && killer != SaveAsTheOtherCopyThenCount)) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the import never got to change " << killAt;
      return {};
    }
    EXPECT_TRUE(reported && report[1] >= 0) << "the whole import did not end well";
    return {report[0], report[1]};
  }

  // What the next open makes of what a cut left: the question when sheets
  // may hold the import's changes, answered both ways; then both sheets are
  // old (Restore), as the cut left them (Keep), or, asked nothing, both old
  // or both new; and only the files before the import are left.
  void ExpectSettled(const FolderFiles& before, const std::string& where) {
    SCOPED_TRACE(where);
    const std::string folder = scratch_.Path();
    ASSERT_TRUE(CloseCurrentProject());
    const FolderFiles cut = FilesOf(folder);
    EcoJournal record;
    const bool asks =
        ReadEcoJournal(EcoJournalSpec(ProjectSpec()), &record) == noErr && record.stage == EcoJournalStage::kReady;
    for (const int16_t answer : {kRestoreAnswer, kKeepAnswer}) {
      SCOPED_TRACE(answer == kRestoreAnswer ? "Restore" : "Keep");
      PutFiles(folder, cut);
      if (asks) presenter_.ExpectDialog(kCutConfirmDialog).ExpectText(3, kEcoLeftBackupsQuestion).Hit(answer);
      const FSSpec project = ProjectSpec();
      ASSERT_TRUE(OpenProjectWithWindow(&project));
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      EXPECT_TRUE(presenter_.Messages().empty()) << presenter_.Messages().front().request.text;
      const FolderFiles after = FilesOf(folder);
      EXPECT_EQ(NamesOf(after), NamesOf(before)) << "no copy, record or temporary file is left";
      const auto sheets = [&](const FolderFiles& files) {
        return std::make_pair(files.count("a.SCM") ? files.at("a.SCM") : "",
                              files.count("b.SCM") ? files.at("b.SCM") : "");
      };
      ASSERT_TRUE(CloseCurrentProject());
      if (!asks) {
        EXPECT_TRUE(sheets(after) == sheets(cut)) << "nothing to ask, nothing changed";
        EXPECT_EQ(after.at("a.SCM") == before.at("a.SCM"), after.at("b.SCM") == before.at("b.SCM"))
            << "both old or both new";
        break;
      }
      EXPECT_TRUE(sheets(after) == (answer == kRestoreAnswer ? sheets(before) : sheets(cut)));
    }
  }

  // What the next open makes of an import cut short after another copy of
  // the program saved b.SCM (other) and the import went on (Proceed): Keep
  // leaves the sheets as the cut left them; Restore puts a.SCM back and
  // leaves b.SCM as it was before the import or as the other copy saved it,
  // never with the import's changes, and says nothing but, when it keeps the
  // other copy's save, that it does, naming b.SCM (and b.SCM's copy from
  // before the import when that stays). True when the message said that
  // another copy of the program saved b.SCM (the cut came while the import
  // made b.SCM's copy again).
  bool ExpectSettledAroundTheOtherCopy(const FolderFiles& before, const std::string& other, const std::string& where) {
    SCOPED_TRACE(where);
    const std::string folder = scratch_.Path();
    EXPECT_TRUE(CloseCurrentProject());
    const FolderFiles cut = FilesOf(folder);
    EcoJournal record;
    const bool asks =
        ReadEcoJournal(EcoJournalSpec(ProjectSpec()), &record) == noErr && record.stage == EcoJournalStage::kReady;
    const std::string sheetB = scratch_.File("b.SCM"), copyB = scratch_.File("ZQ_ECOBK.002");
    bool toldAnotherCopy = false;
    for (const int16_t answer : {kRestoreAnswer, kKeepAnswer}) {
      SCOPED_TRACE(answer == kRestoreAnswer ? "Restore" : "Keep");
      PutFiles(folder, cut);
      if (asks) presenter_.ExpectDialog(kCutConfirmDialog).ExpectText(3, kEcoLeftBackupsQuestion).Hit(answer);
      const size_t told = presenter_.Messages().size();
      const FSSpec project = ProjectSpec();
      EXPECT_TRUE(OpenProjectWithWindow(&project));
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      const std::vector<std::string> shown = MessageTexts();
      const std::vector<std::string> texts(shown.begin() + ptrdiff_t(told), shown.end());
      const FolderFiles after = FilesOf(folder);
      EXPECT_TRUE(CloseCurrentProject());
      FolderFiles expected = before;
      if (answer == kKeepAnswer || !asks) {
        EXPECT_TRUE(texts.empty()) << texts.front();
        EXPECT_EQ(after.at("a.SCM"), cut.at("a.SCM"));
        EXPECT_EQ(after.at("b.SCM"), cut.at("b.SCM"));
        EXPECT_EQ(NamesOf(after), NamesOf(expected)) << "no copy, record or temporary file is left";
        if (!asks) break;
        continue;
      }
      EXPECT_TRUE(after.at("a.SCM") == before.at("a.SCM")) << "a.SCM is restored";
      EXPECT_TRUE(after.at("b.SCM") == before.at("b.SCM") || after.at("b.SCM") == other)
          << "b.SCM is as before the import or as the other copy saved it";
      EXPECT_LE(texts.size(), 1u) << testing::PrintToString(texts);
      if (!texts.empty()) {
        const std::string& text = texts.front();
        EXPECT_EQ(text.rfind("Kept " + sheetB + " as ", 0), 0u) << text;
        EXPECT_TRUE(after.at("b.SCM") == other) << text;
        toldAnotherCopy =
            toldAnotherCopy ||
            text.find(" as another copy of the program saved it during the ECO import.") != std::string::npos;
        if (text.find(copyB) != std::string::npos) expected["ZQ_ECOBK.002"] = before.at("b.SCM");
      }
      EXPECT_EQ(NamesOf(after), NamesOf(expected)) << "no record or temporary file is left";
      if (expected.count("ZQ_ECOBK.002")) {
        EXPECT_TRUE(after.at("ZQ_ECOBK.002") == before.at("b.SCM"));
      }
    }
    return toldAnotherCopy;
  }
};

// The import killed before each of its changes on disk in turn; then once
// more after a first import was killed while its copies were made (an empty
// copy and the record of the copies to be made left behind).
TEST_F(EcoImportCutTest, AnImportCutAtAnyChangeOnDiskIsRestoredWholeOrKeptAsItWas) {
  MakeProjectAndChanges();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(CloseCurrentProject());
  const std::string folder = scratch_.Path();
  const FolderFiles before = FilesOf(folder);
  // Both sheets changed, nothing else left.
  const auto expectWhole = [&] {
    const FolderFiles complete = FilesOf(folder);
    EXPECT_EQ(NamesOf(complete), NamesOf(before));
    EXPECT_NE(complete.at("a.SCM"), before.at("a.SCM"));
    EXPECT_NE(complete.at("b.SCM"), before.at("b.SCM"));
  };

  OpenAsLeft(before);
  const ChildImport whole = ImportInChild(0);
  ASSERT_TRUE(CloseCurrentProject());
  expectWhole();
  ASSERT_GT(whole.changes, 20);
  ASSERT_GT(whole.firstCopyAt, 0);
  for (int64_t n = 1; n <= whole.changes; ++n) {
    OpenAsLeft(before);
    ImportInChild(n);
    ExpectSettled(before, "cut before change " + std::to_string(n));
    if (HasFatalFailure()) return;
  }

  // A first import cut while its copies are made; a second one, whose changes
  // begin with settling what the first left, cut in turn.
  OpenAsLeft(before);
  ImportInChild(whole.firstCopyAt + 1);
  ASSERT_TRUE(CloseCurrentProject());
  const FolderFiles firstCut = FilesOf(folder);
  ASSERT_GT(firstCut.size(), before.size()) << "the first cut leaves a copy and the record";
  OpenAsLeft(firstCut);
  const ChildImport second = ImportInChild(0);
  ASSERT_TRUE(CloseCurrentProject());
  expectWhole();
  for (int64_t n = 1; n <= second.changes; ++n) {
    OpenAsLeft(firstCut);
    ImportInChild(n);
    ExpectSettled(before, "first cut before change " + std::to_string(whole.firstCopyAt + 1) +
                              ", second before change " + std::to_string(n));
    if (HasFatalFailure()) return;
  }

  // Another copy of the program saves b.SCM once the copies are whole and
  // before the import loads it; the import asks, Proceed, and makes b.SCM's
  // copy again before it changes the sheet. Cut anywhere, Restore puts a.SCM
  // back and keeps b.SCM as the other copy saved it (or as it was), and a
  // cut while the copy is made again is told as the other copy's save.
  // The other copy's save: b.SCM with its line width changed (its nets as
  // they were, so that the import still renames OUT).
  testing_platform::WriteWholeFile(scratch_.File("b.SCM"), before.at("b.SCM"));
  SaveChanged("b.SCM");
  ASSERT_FALSE(HasFatalFailure());
  const std::string other = Bytes("b.SCM");
  gOtherCopyFolder = folder;
  gOtherCopySheet = "b.SCM";
  gOtherCopyBytes = other;
  OpenAsLeft(before);
  const ChildImport proceeded = ImportInChild(0, SaveAsTheOtherCopyThenCount, true);
  ASSERT_TRUE(CloseCurrentProject());
  expectWhole();
  ASSERT_GT(proceeded.changes, whole.changes) << "the copy of b.SCM was made again";
  bool toldAnotherCopy = false;
  for (int64_t n = 1; n <= proceeded.changes; ++n) {
    OpenAsLeft(before);
    ImportInChild(n, SaveAsTheOtherCopyThenCount, true);
    toldAnotherCopy = ExpectSettledAroundTheOtherCopy(
                          before, other, "another copy saved b.SCM, cut before change " + std::to_string(n)) ||
                      toldAnotherCopy;
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(toldAnotherCopy) << "some cut came while b.SCM's copy was made again";
}

// An import cut short once it saved a sheet (killed at its next change on
// disk), and a save it did not make: the person's, of a sheet opened on its
// own after the cut, or another copy's, in a process of its own, while the
// import ran and before it died (of a sheet the import had saved, or not yet
// written). Restore puts the other sheet back and keeps the one saved since,
// naming it and its copy from before the import, which stays.
TEST_F(EcoImportCutTest, RestoreKeepsASheetSavedSinceTheImportAndNamesIt) {
  MakeProjectAndChanges();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(CloseCurrentProject());
  const std::string folder = scratch_.Path();
  const FolderFiles before = FilesOf(folder);
  // What a save since writes: the sheet with its net named OTHER.
  ASSERT_EQ(::mkdir(scratch_.File("other").c_str(), 0700), 0);
  FSSpec otherA{}, otherB{};
  ASSERT_EQ(FSMakeFSSpec(scratch_.File("other"), "a.SCM", &otherA), noErr);
  ASSERT_EQ(FSMakeFSSpec(scratch_.File("other"), "b.SCM", &otherB), noErr);
  ASSERT_TRUE(design_test::SaveSpanningSheet(otherA, 11, "R1", "R2", "OTHER", false));
  ASSERT_TRUE(design_test::SaveSpanningSheet(otherB, 12, "R3", "R4", "OTHER", false));
  const struct {
    const char* cutAfter;  // the import is killed once it saved this sheet
    const char* saved;     // the sheet saved since
    bool otherCopy;        // by another copy before the kill, else on its own after it
  } rows[] = {{"a.SCM", "a.SCM", false},
              {"b.SCM", "b.SCM", false},
              {"b.SCM", "a.SCM", false},
              {"a.SCM", "a.SCM", true},
              {"a.SCM", "b.SCM", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("cut after ") + row.cutAfter + ", " + row.saved + " saved " +
                 (row.otherCopy ? "by another copy" : "on its own"));
    const std::string saved = row.saved, other = saved == "a.SCM" ? "b.SCM" : "a.SCM";
    const std::string copy = saved == "a.SCM" ? "ZQ_ECOBK.001" : "ZQ_ECOBK.002";
    const std::string since = testing_platform::ReadWholeFile(scratch_.File("other/" + saved));
    OpenAsLeft(before);
    gCutWatch = scratch_.File(row.cutAfter);
    gCutWatchBefore = before.at(row.cutAfter);
    gCutOtherSheet = row.otherCopy ? SpecOf(row.saved) : FSSpec{};
    gCutOtherBytes = since;
    ImportInChild(0, KillAfterTheWatchedSave);
    ASSERT_TRUE(CloseCurrentProject());
    if (!row.otherCopy) testing_platform::WriteWholeFile(scratch_.File(saved), since);
    ASSERT_EQ(Bytes(row.saved), since);

    EXPECT_EQ(RestoreAtOpen(),
              "Kept " + scratch_.File(saved) +
                  " as it was saved after the ECO import. Its copy from before the import is kept as " +
                  scratch_.File(copy) + ".");
    ASSERT_TRUE(CloseCurrentProject());
    const FolderFiles after = FilesOf(folder);
    EXPECT_TRUE(after.at(saved) == since) << "the save since is kept";
    EXPECT_TRUE(after.at(other) == before.at(other)) << "the other sheet is restored";
    EXPECT_TRUE(after.count(copy) && after.at(copy) == before.at(saved)) << "the copy is kept";
    FolderFiles expected = before;
    expected[copy] = "";
    EXPECT_EQ(NamesOf(after), NamesOf(expected)) << "no record or temporary file is left";
  }
}

// A project sheet that may not be written (read-only; as the superuser, whom
// permission bits do not stop, its write fails): the import's save of it
// fails, and the message says that the import was undone and the sheet left
// as it was, which it is: closed, its file untouched, nothing left beside it.
TEST_F(EcoImportCutTest, ASheetThatCannotBeSavedUndoesTheImportAndSaysSo) {
  MakeProjectAndChanges();
  ASSERT_FALSE(HasFatalFailure());
  const FolderFiles before = FilesOf(scratch_.Path());
  ASSERT_EQ(::chmod(scratch_.File("a.SCM").c_str(), 0444), 0);
  if (::geteuid() == 0)
    gSheetSaveProbe = [](int32_t point) {
      if (point == kSheetProbeTemporaryMade) platform_testing_hooks::SetFailingWrite(0, false);
    };
  ExpectImport();
  DoMenuCommandId(nullptr, kImportEcoCommand);
  gSheetSaveProbe = nullptr;
  platform_testing_hooks::SetFailingWrite(-1, false);
  ::chmod(scratch_.File("a.SCM").c_str(), 0644);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  const std::string& text = presenter_.Messages()[0].request.text;
  const std::string head = "\"" + scratch_.File("a.SCM") + "\" could not be saved. ";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_EQ(text.substr(text.size() - std::strlen(kEcoSheetNotSavedHint)), kEcoSheetNotSavedHint) << text;
  EXPECT_EQ(text.find("Save As"), std::string::npos) << text;
  EXPECT_EQ(gProject.sheets[1].sheet, nullptr) << "the sheet is closed";
  EXPECT_EQ(gProject.sheets[2].sheet, nullptr);
  EXPECT_TRUE(FilesOf(scratch_.Path()) == before) << "every file as it was, nothing beside them";
  const std::vector<std::string> lines = EcoLogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ECO Aborted."), lines.end()) << testing::PrintToString(lines);
}

// The import has saved a.SCM and holds b.SCM changed when another copy of
// the program saves b.SCM; the import's save asks, and Cancel ends the
// import (as the import ends on it: the sheet ended, the project reverted,
// the import ended). The revert puts a.SCM back and keeps b.SCM as the other
// copy saved it; no copy or record is left.
TEST_F(EcoImportCutTest, CancelAtTheChangedOnDiskQuestionKeepsTheOtherCopysSheet) {
  MakeProjectAndChanges();
  ASSERT_FALSE(HasFatalFailure());
  const FolderFiles before = FilesOf(scratch_.Path());
  const FSSpec eco = SpecOf("q.ECO");
  ASSERT_EQ(OpenEcoLog("q", &eco), noErr);
  EcoImportRun run;
  ChangeSheetsAsTheImport(&run, false);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(Bytes("a.SCM"), before.at("a.SCM"));
  ASSERT_TRUE(design_test::SaveSpanningSheet(SpecOf("b.SCM"), 12, "R3", "R4", "OTHER", false));
  const std::string other = Bytes("b.SCM");

  presenter_.ExpectDialog(kCutConfirmDialog)
      .ExpectText(3, "\"b.SCM\" was changed on disk since it was opened or last saved. Replace it with this sheet?")
      .Hit(2);
  EXPECT_EQ(ArmFailureFrame([&] { EndEcoSheet(&run, false); }), kErrCancelled);
  RevertProjectFromBackups(run.sheets, &run.backups);
  EndEcoImport(&run, kErrCancelled);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  const FolderFiles after = FilesOf(scratch_.Path());
  EXPECT_EQ(NamesOf(after), NamesOf(before)) << "no copy or record is left";
  EXPECT_TRUE(after.at("a.SCM") == before.at("a.SCM")) << "the import's save is reverted";
  EXPECT_TRUE(after.at("b.SCM") == other) << "the other copy's sheet is kept";
  const std::vector<std::string> lines = EcoLogLines();
  const std::string kept =
      "Kept " + scratch_.File("b.SCM") + " as another copy of the program saved it during the import.";
  EXPECT_NE(std::find(lines.begin(), lines.end(), kept), lines.end()) << testing::PrintToString(lines);
}

// The import has copied both sheets; another copy of the program saves b.SCM
// before the import loads it. Loading it, the import asks. Cancel ends the
// import there; Proceed imports into the sheet as the other copy saved it
// and copies it again. Either way the import then reverted leaves b.SCM as
// the other copy saved it, and the log says why; a.SCM is put back.
TEST_F(EcoImportCutTest, ASaveByAnotherCopyBeforeTheLoadIsAskedAboutAndNeverUndoneInSilence) {
  MakeProjectAndChanges();
  ASSERT_FALSE(HasFatalFailure());
  const FolderFiles before = FilesOf(scratch_.Path());
  ASSERT_TRUE(design_test::SaveSpanningSheet(SpecOf("b.SCM"), 12, "R3", "R4", "OTHER", false));
  const std::string other = Bytes("b.SCM");
  testing_platform::WriteWholeFile(scratch_.File("b.SCM"), before.at("b.SCM"));
  const std::string question =
      "\"b.SCM\" was changed on disk after the ECO import made its copy. Import into the sheet as it is now?";
  for (const bool proceed : {false, true}) {
    SCOPED_TRACE(proceed ? "Proceed" : "Cancel");
    for (const char* name : {"a.SCM", "b.SCM"}) testing_platform::WriteWholeFile(scratch_.File(name), before.at(name));
    const FSSpec eco = SpecOf("q.ECO");
    ASSERT_EQ(OpenEcoLog("q", &eco), noErr);
    EcoImportRun run;
    run.project = true;
    run.sheets = CollectProjectSheetSet();
    ASSERT_EQ(BackupSheetsForEco(run.sheets, &run.backups, true), noErr);
    gOtherCopy = 0;
    gOtherCopyFolder = scratch_.Path();
    gOtherCopyBytes = other;
    platform_testing_hooks::SetFileChangeProbe(SaveAsTheOtherCopy);
    BeginEcoSheet(1, &run);
    gCurrentSheet->stored.lineWidth = uint16_t(gCurrentSheet->stored.lineWidth + 1);
    MarkSheetModified(gCurrentSheet);
    EndEcoSheet(&run, false);
    platform_testing_hooks::SetFileChangeProbe(nullptr);
    ASSERT_GT(gOtherCopy, 0) << "the other copy saved b.SCM";
    ASSERT_EQ(Bytes("b.SCM"), other);

    presenter_.ExpectDialog(kCutConfirmDialog).ExpectText(3, question).Hit(proceed ? 1 : 2);
    const OSErr begun = ArmFailureFrame([&] { BeginEcoSheet(2, &run); });
    if (proceed) {
      ASSERT_EQ(begun, noErr);
      gCurrentSheet->stored.lineWidth = uint16_t(gCurrentSheet->stored.lineWidth + 1);
      MarkSheetModified(gCurrentSheet);
      EndEcoSheet(&run, false);
      EXPECT_NE(Bytes("b.SCM"), other) << "the import saved its changes into the other copy's sheet";
    } else {
      EXPECT_EQ(begun, kErrCancelled);
      EndEcoSheet(&run, true);
    }
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    WriteEcoLogLine("", "Revert design to pre-ECO state.", true);
    RevertProjectFromBackups(run.sheets, &run.backups);
    EndEcoImport(&run, kErrCancelled);
    const FolderFiles after = FilesOf(scratch_.Path());
    EXPECT_EQ(NamesOf(after), NamesOf(before)) << "no copy or record is left";
    EXPECT_TRUE(after.at("a.SCM") == before.at("a.SCM")) << "the import's save is reverted";
    EXPECT_TRUE(after.at("b.SCM") == other) << "the other copy's save is kept";
    const std::vector<std::string> lines = EcoLogLines();
    const std::string said =
        proceed ? "Copied " + scratch_.File("b.SCM") +
                      " again, as another copy of the program saved it after the import copied it."
                : "Kept " + scratch_.File("b.SCM") + " as another copy of the program saved it during the import.";
    EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end()) << testing::PrintToString(lines);
    CloseEcoLog();
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
}

// Sheets reached through symbolic links (a.SCM to real/a.SCM, b.SCM to
// real/b.SCM): the import saves the real sheets through the links, and its
// revert restores the real sheets and keeps the links.
TEST_F(EcoImportCutTest, RestoringASheetReachedThroughALinkRestoresItsTargetAndKeepsTheLink) {
  ASSERT_EQ(::mkdir(scratch_.File("real").c_str(), 0700), 0);
  FSSpec realA{}, realB{};
  ASSERT_EQ(FSMakeFSSpec(scratch_.File("real"), "a.SCM", &realA), noErr);
  ASSERT_EQ(FSMakeFSSpec(scratch_.File("real"), "b.SCM", &realB), noErr);
  ASSERT_TRUE(design_test::SaveSpanningSheet(realA, 11, "R1", "R2", "IN", false));
  ASSERT_TRUE(design_test::SaveSpanningSheet(realB, 12, "R3", "R4", "OUT", false));
  for (const char* name : {"a.SCM", "b.SCM"})
    ASSERT_EQ(::symlink((std::string("real/") + name).c_str(), scratch_.File(name).c_str()), 0);
  MakeProject({"a.SCM", "b.SCM"});
  ASSERT_FALSE(HasFatalFailure());
  const FolderFiles real = FilesOf(scratch_.File("real"));
  const FolderFiles beside = FilesOf(scratch_.Path());
  EcoImportRun run;
  ChangeSheetsAsTheImport(&run, true);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(FilesOf(scratch_.File("real")) != real) << "the import saved the real sheets";

  RevertProjectFromBackups(run.sheets, &run.backups);
  EndEcoImport(&run, noErr);
  EXPECT_TRUE(FilesOf(scratch_.File("real")) == real) << "the real sheets are restored";
  for (const char* name : {"a.SCM", "b.SCM"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(scratch_.File(name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " is still a link";
  }
  EXPECT_EQ(NamesOf(FilesOf(scratch_.Path())), NamesOf(beside)) << "no copy or record is left";
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Restore acts only when every copy the record names is whole: with b.SCM's
// copy cut short, no sheet is restored, and the message names b.SCM and the
// whole copy of a.SCM, which is kept; the record and the cut copy go.
TEST_F(EcoImportCutTest, CopiesThatAreNotAllWholeRestoreNothingAndSayWhichSheetsCannotBe) {
  MakeProject({"a.SCM", "b.SCM"});
  ASSERT_FALSE(HasFatalFailure());
  EcoJournal record = ReadyRecordOfWholeCopies();
  ASSERT_EQ(WriteEcoJournal(EcoJournalSpec(ProjectSpec()), record), noErr);
  const std::string copyA = Bytes("ZQ_ECOBK.001");
  testing_platform::WriteWholeFile(scratch_.File("ZQ_ECOBK.002"), Bytes("ZQ_ECOBK.002").substr(0, 100));
  // The import's changes: both sheets saved anew.
  for (const char* name : {"a.SCM", "b.SCM"}) {
    SaveChanged(name);
    ASSERT_FALSE(HasFatalFailure());
  }
  const std::string changedA = Bytes("a.SCM"), changedB = Bytes("b.SCM");

  EXPECT_EQ(RestoreAtOpen(),
            "The sheets were not restored: the copies made before the ECO import of " + scratch_.File("b.SCM") +
                " are missing or damaged. Every sheet is kept as it is. The whole copies are kept as " +
                scratch_.File("ZQ_ECOBK.001") + ".");
  EXPECT_EQ(Bytes("a.SCM"), changedA);
  EXPECT_EQ(Bytes("b.SCM"), changedB);
  EXPECT_EQ(Bytes("ZQ_ECOBK.001"), copyA);
  for (const FSSpec& gone : {SpecOf("ZQ_ECOBK.002"), EcoJournalSpec(ProjectSpec())})
    EXPECT_FALSE(FSpExists(&gone)) << FSSpecName(gone);
}

// Another copy of the program saves a.SCM once the import's copies are whole;
// loading it first, the import asks, and Cancel ends the import before any
// change: the log says that the sheet is kept as the other copy saved it,
// then "ECO Aborted.".
TEST_F(EcoImportCutTest, CancelForTheFirstSheetSavedByAnotherCopySaysItIsKept) {
  MakeProjectAndChanges();
  ASSERT_FALSE(HasFatalFailure());
  const FolderFiles before = FilesOf(scratch_.Path());
  ASSERT_TRUE(design_test::SaveSpanningSheet(SpecOf("a.SCM"), 11, "R1", "R2", "OTHER", false));
  const std::string other = Bytes("a.SCM");
  testing_platform::WriteWholeFile(scratch_.File("a.SCM"), before.at("a.SCM"));
  ExpectImport();
  presenter_.ExpectDialog(kCutConfirmDialog).ExpectText(3, EcoSheetChangedSinceCopyQuestion(SpecOf("a.SCM"))).Hit(2);
  gOtherCopy = 0;
  gOtherCopyFolder = scratch_.Path();
  gOtherCopySheet = "a.SCM";
  gOtherCopyBytes = other;
  platform_testing_hooks::SetFileChangeProbe(SaveAsTheOtherCopy);
  DoMenuCommandId(nullptr, kImportEcoCommand);
  platform_testing_hooks::SetFileChangeProbe(nullptr);
  gOtherCopySheet = "b.SCM";
  ASSERT_EQ(gOtherCopy, 1) << "the other copy saved a.SCM";
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(presenter_.Messages().empty()) << presenter_.Messages().front().request.text;
  const FolderFiles after = FilesOf(scratch_.Path());
  EXPECT_EQ(NamesOf(after), NamesOf(before)) << "no copy or record is left";
  EXPECT_TRUE(after.at("a.SCM") == other) << "the other copy's save is kept";
  EXPECT_TRUE(after.at("b.SCM") == before.at("b.SCM"));
  const std::vector<std::string> lines = EcoLogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"Kept " + scratch_.File("a.SCM") +
                                          " as another copy of the program saved it after the import copied it.",
                                      "ECO Aborted."}))
      << testing::PrintToString(lines);
}

// A record of the version before the import noted its saves cannot tell
// them from a save since: Restore keeps a sheet that is not its copy, and
// the copy, and says why; a sheet that is its copy is left as it is. A save
// line in such a record makes it no record at all.
TEST_F(EcoImportCutTest, ARecordOfTheFormerVersionRestoresNoSheetThatIsNotItsCopy) {
  MakeProject({"a.SCM", "b.SCM"});
  ASSERT_FALSE(HasFatalFailure());
  const std::string a = Bytes("a.SCM"), b = Bytes("b.SCM");
  std::string text = "QUORL ECO IMPORT 1\nstage ready\n";
  for (const int32_t s : {1, 2}) {
    const std::string copy = EcoBackupName(s, 0);
    testing_platform::WriteWholeFile(scratch_.File(copy), s == 1 ? a : b);
    int64_t size = 0;
    uint64_t digest = 0;
    ASSERT_EQ(EcoFileDigest(SpecOf(copy), &size, &digest), noErr);
    char line[96];
    std::snprintf(line, sizeof line, "copy %d %lld %016llx ", int(s), static_cast<long long>(size),
                  static_cast<unsigned long long>(digest));
    text += line + copy + "\n";
  }
  const FSSpec journal = EcoJournalSpec(ProjectSpec());
  EcoJournal record;
  testing_platform::WriteWholeFile(FSSpecPath(journal), text + "save 2 10 0011223344556677\n");
  EXPECT_EQ(ReadEcoJournal(journal, &record), kErrInvalidParameter);
  testing_platform::WriteWholeFile(FSSpecPath(journal), text);
  ASSERT_EQ(ReadEcoJournal(journal, &record), noErr);
  EXPECT_FALSE(record.savesNoted);
  EXPECT_EQ(record.copies.size(), 2u);
  SaveChanged("b.SCM");
  ASSERT_FALSE(HasFatalFailure());
  const std::string changed = Bytes("b.SCM");

  EXPECT_EQ(RestoreAtOpen(),
            "Kept " + scratch_.File("b.SCM") +
                " as it is: the ECO import's record, from an earlier version, does not say which saves were the "
                "import's. Its copy from before the import is kept as " +
                scratch_.File("ZQ_ECOBK.002") + ".");
  EXPECT_EQ(Bytes("a.SCM"), a);
  EXPECT_EQ(Bytes("b.SCM"), changed);
  EXPECT_EQ(Bytes("ZQ_ECOBK.002"), b);
  for (const FSSpec& gone : {SpecOf("ZQ_ECOBK.001"), journal}) EXPECT_FALSE(FSpExists(&gone)) << FSSpecName(gone);
}

// The import's record of an import cut short that does not read: damaged,
// cut short, or written by a newer version. The next open says so, naming
// the record and the copies from before the import beside the sheets, and
// asks nothing, restores nothing and removes nothing; an ECO import into
// the project then says it again and stops before it asks for a file, so
// that its own record does not take the name.
TEST_F(EcoImportCutTest, ARecordThatDoesNotReadIsToldAtTheNextOpenAndEveryCopyIsKept) {
  MakeProject({"a.SCM", "b.SCM"});
  ASSERT_FALSE(HasFatalFailure());
  EcoJournal record = ReadyRecordOfWholeCopies();
  const FSSpec journal = EcoJournalSpec(ProjectSpec());
  ASSERT_EQ(WriteEcoJournal(journal, record), noErr);
  const std::string text = testing_platform::ReadWholeFile(FSSpecPath(journal));
  // The import's change of a.SCM, saved.
  SaveChanged("a.SCM");
  ASSERT_FALSE(HasFatalFailure());
  const std::string kept =
      " Some sheets may hold the import's changes and others not; nothing was restored or "
      "removed. The copies of the sheets from before the import are kept as " +
      scratch_.File("ZQ_ECOBK.001") + ", " + scratch_.File("ZQ_ECOBK.002");
  const std::string head =
      "An ECO import into this project was cut short, and its record \"" + FSSpecPath(journal) + "\" cannot be read. ";
  const std::string tail = " No ECO import runs in this project while the record is there.";
  // Every file but the project's own (which an open brings up to date).
  const auto FilesBesideTheProject = [&] {
    FolderFiles files = FilesOf(scratch_.Path());
    files.erase("p.SPR");
    return files;
  };
  const struct {
    const char* what;
    std::string bytes;
    std::string message;
  } rows[] = {
      {"damaged", std::string("\x9c\x01QUORL\0\xff", 9),
       head + "It is damaged or cut short." + kept + ": put them back by hand." + tail},
      {"cut in the name of its second copy", text.substr(0, text.find("ZQ_ECOBK.002") + 5),
       head + "It is damaged or cut short." + kept + ": put them back by hand." + tail},
      {"cut in its heading", text.substr(0, 9),
       head + "It is damaged or cut short." + kept + ": put them back by hand." + tail},
      {"of a newer version", "QUORL ECO IMPORT 3" + text.substr(text.find('\n')) + "retake 2 ZQ_ECOBK.002-1\n",
       head + "It was written by a newer version." + kept +
           ": put them back by hand, or open the project with the version that wrote the record and choose "
           "Restore." +
           tail},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    testing_platform::WriteWholeFile(FSSpecPath(journal), row.bytes);
    const FolderFiles left = FilesBesideTheProject();
    if (gProject.open) {
      ASSERT_TRUE(CloseCurrentProject());
    }
    const FSSpec project = ProjectSpec();
    const size_t told = presenter_.Messages().size();
    ASSERT_TRUE(OpenProjectWithWindow(&project));
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    std::vector<std::string> texts = MessageTexts();
    texts.erase(texts.begin(), texts.begin() + ptrdiff_t(told));
    EXPECT_EQ(texts, std::vector<std::string>{row.message});
    EXPECT_TRUE(FilesBesideTheProject() == left) << "nothing restored or removed";

    // File > Import ECO... says it again and asks for no file.
    DoMenuCommandId(nullptr, kImportEcoCommand);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files_.Clean()) << files_.Report();
    ASSERT_EQ(presenter_.Messages().size(), told + 2);
    EXPECT_EQ(presenter_.Messages().back().request.text, row.message);
    EXPECT_TRUE(FilesBesideTheProject() == left) << "nothing restored or removed";
  }
}

}  // namespace
