// The safe save of board design files: an interrupted or failed save never
// replaces a good file with a damaged one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "board/database/files/DesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "kit/BitStrings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/DesignFileSupport.h"

namespace {

int gKillAt = -1;
DesignRecord* gDesignToDisturb = nullptr;

class SafeSave : public DesignFileTest {
 protected:
  int TemporaryFiles() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path()))
      if (entry.path().filename().string().ends_with(".tmp")) ++n;
    return n;
  }
  // Opens the file and gives its number of objects; -1 when it does not open.
  int ObjectsInFile(const std::string& name) {
    DesignRecord* g = Open(name);
    if (!g) return -1;
    int n = 0;
    for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) ++n;
    DisposeDesign(g);
    return n;
  }
};

TEST_F(SafeSave, AKilledSaveLeavesTheOldOrTheNewDesign) {
  design_fixture::Options older, newer;
  older.objects = 3;
  newer.objects = 5;
  newer.nets = 4;
  std::string oldBytes = SaveFixture("board.QBD", older);
  DesignRecord* g = BuildDesign(newer);
  FSSpec spec = Spec("board.QBD");
  const int points[] = {kSaveProbeTemporaryMade, kSaveProbeSection + 0, kSaveProbeSection + 1, kSaveProbeSection + 2,
                        kSaveProbeSection + 3,   kSaveProbeSection + 4, kSaveProbeSection + 5, kSaveProbeWritten,
                        kSaveProbeFlushed,       kSaveProbeRenamed,     kSaveProbeTrailer};
  for (int point : points) {
    SCOPED_TRACE(testing::Message() << "killed at " << point);
    Write("board.QBD", oldBytes);
    gKillAt = point;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gDesignSaveProbe = [](int32_t at) {
        if (at == gKillAt) raise(SIGKILL);
      };
      SaveDesignFile(g, &spec);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save never got there";
    int objects = ObjectsInFile("board.QBD");
    if (point < kSaveProbeRenamed) {
      EXPECT_TRUE(Bytes("board.QBD") == oldBytes);
      EXPECT_EQ(objects, older.objects);
      // The killed save's temporary file is left; the next save removes it.
      EXPECT_EQ(TemporaryFiles(), 1);
    } else {
      EXPECT_EQ(objects, newer.objects);
      EXPECT_EQ(TemporaryFiles(), 0);
    }
  }
  ASSERT_TRUE(SaveDesignFile(g, &spec));
  EXPECT_EQ(ObjectsInFile("board.QBD"), newer.objects);
  EXPECT_EQ(TemporaryFiles(), 0);
  DisposeDesign(g);
}

TEST_F(SafeSave, SectionsThatMoveBetweenThePassesFailTheSaveAndKeepTheOldFile) {
  std::string oldBytes = SaveFixture("board.QBD");
  DesignRecord* g = BuildDesign();
  BitSet(g->designFlags, 0);
  uint32_t counter = g->saveCounter;
  gDesignToDisturb = g;
  // Between the passes of the save a text appears: the texts and everything
  // after them move.
  gDesignSaveProbe = [](int32_t at) {
    if (at == kSaveProbeSection + 1)
      design_fixture::AddText(gDesignToDisturb, "LATE", kTextFreeDrawing, 0, 1, nullptr, Rect{0, 0, 10, 10});
  };
  FSSpec spec = Spec("board.QBD");
  EXPECT_FALSE(SaveDesignFile(g, &spec));
  gDesignSaveProbe = nullptr;
  // The failure names the file and shows the way out.
  ASSERT_EQ(DefaultHookAlerts().size(), 1u);
  EXPECT_EQ(DefaultHookAlerts()[0],
            "The design could not be saved to \"board.QBD\". An error occurred (error code "
            "-4109). Choose Save As... to save it under another name or in another folder.");
  EXPECT_TRUE(Bytes("board.QBD") == oldBytes);
  EXPECT_EQ(TemporaryFiles(), 0);
  EXPECT_TRUE(BitTst(g->designFlags, 0));  // still modified
  EXPECT_EQ(+(g->saveCounter), counter);
  // The next save, undisturbed, writes the file.
  EXPECT_TRUE(SaveDesignFile(g, &spec));
  EXPECT_FALSE(BitTst(g->designFlags, 0));
  EXPECT_EQ(+(g->saveCounter), counter + 1);
  DisposeDesign(g);
}

TEST_F(SafeSave, AFullVolumeIsRefusedBeforeAnythingIsWritten) {
  std::string oldBytes = SaveFixture("board.QBD");
  uint32_t counted = GetLong(oldBytes, kDesignBlockFileOffset + 4);
  int64_t need = int64_t(counted / 1024) * 1024 + 2048;
  DesignRecord* g = BuildDesign();
  FSSpec spec = Spec("board.QBD");
  {
    testing_platform::FixedFreeBytes full(need - 1);
    EXPECT_FALSE(SaveDesignFile(g, &spec));
  }
  ASSERT_EQ(DefaultHookInfoMessages().size(), 1u);
  EXPECT_EQ(DefaultHookInfoMessages()[0],
            "The design could not be saved to \"board.QBD\". There is not enough space available on the volume to "
            "save the file.");
  EXPECT_TRUE(Bytes("board.QBD") == oldBytes);
  EXPECT_EQ(TemporaryFiles(), 0);
  {
    testing_platform::FixedFreeBytes exact(need);
    EXPECT_TRUE(SaveDesignFile(g, &spec));
  }
  DisposeDesign(g);
}

TEST_F(SafeSave, ASaveThatRunsOutOfMemoryKeepsTheOldFile) {
  std::string oldBytes = SaveFixture("board.QBD");
  design_fixture::Options newer;
  newer.objects = 6;
  DesignRecord* g = BuildDesign(newer);
  FSSpec spec = Spec("board.QBD");
  bool saved = false;
  int failures = 0;
  for (int32_t after = 0; after < 400 && !saved; ++after) {
    {
      testing_platform::FailingAllocation failing(after, true);
      saved = SaveDesignFile(g, &spec);
    }
    if (!saved) {
      ++failures;
      ASSERT_TRUE(Bytes("board.QBD") == oldBytes) << "after " << after;
      ASSERT_EQ(TemporaryFiles(), 0);
    }
  }
  EXPECT_TRUE(saved);
  EXPECT_GT(failures, 3);
  EXPECT_EQ(ObjectsInFile("board.QBD"), newer.objects);
  DisposeDesign(g);
}

TEST_F(SafeSave, ANewFileIsWrittenWholeUnderItsName) {
  DesignRecord* g = BuildDesign();
  BitSet(g->designFlags, 0);
  FSSpec spec = Spec("fresh.QBD");
  ASSERT_TRUE(SaveDesignFile(g, &spec));
  EXPECT_FALSE(BitTst(g->designFlags, 0));
  EXPECT_EQ(PStrToString(g->fileSpec.name), "fresh.QBD");
  EXPECT_EQ(TemporaryFiles(), 0);
  DisposeDesign(g);
  EXPECT_EQ(ObjectsInFile("fresh.QBD"), design_fixture::Options().objects);
}

TEST_F(SafeSave, ThePrintTrailerFollowsTheSections) {
  DesignRecord* g = BuildDesign();
  FSSpec spec = Spec("board.QBD");
  ASSERT_TRUE(SafeSaveDesign(g, &spec));
  std::string saved = Bytes("board.QBD");
  uint32_t at = GetLong(saved, kDesignBlockFileOffset + 4);
  // The counted length ends the sections; the trailer without a print
  // record follows in the same save.
  ASSERT_EQ(saved.size(), at + 42 + 4);
  EXPECT_EQ(GetWord(saved, at + 4), 0xFFFF);
  EXPECT_EQ(GetLong(saved, at + 42), 0u);

  // A print record and the flags go into the trailer of the next save.
  Handle record = NewHandle(5);
  std::memcpy(HandleData(record), "PRINT", 5);
  g->printTrailer.printRecord = record;
  g->printTrailer.flags = 1;
  ASSERT_TRUE(SafeSaveDesign(g, &spec));
  std::string bytes = Bytes("board.QBD");
  ASSERT_EQ(GetLong(bytes, kDesignBlockFileOffset + 4), at);
  ASSERT_EQ(bytes.size(), at + 42 + 4 + 5);
  EXPECT_EQ(GetWord(bytes, at), 1);
  EXPECT_EQ(GetWord(bytes, at + 2), 42);
  EXPECT_EQ(GetWord(bytes, at + 4), 0xFFFF);
  EXPECT_EQ(GetLong(bytes, at + 6), 1u);
  EXPECT_EQ(GetLong(bytes, at + 20), 0u);  // the print record's handle is not written
  EXPECT_EQ(GetLong(bytes, at + 42), 5u);
  EXPECT_EQ(bytes.substr(at + 46), "PRINT");
  g->printTrailer.printRecord = 0;
  DisposeHandle(record);
  DisposeDesign(g);
}

// Someone else changed the design's file on disk after it was opened (another
// program, or the same design open elsewhere): a save asks before it replaces
// their work, and "Cancel" keeps it.
TEST_F(SafeSave, SavingOverAFileChangedOnDiskAsksFirst) {
  SaveFixture("board.QBD");
  DesignRecord* g = Open("board.QBD");
  ASSERT_NE(g, nullptr);
  FSSpec spec = Spec("board.QBD");
  ASSERT_TRUE(SaveDesignFile(g, &spec));  // unchanged since the open: no question
  EXPECT_TRUE(DefaultHookQuestions().empty());

  std::string theirs = Bytes("board.QBD") + "and more of someone else's work";
  Write("board.QBD", theirs);
  EXPECT_FALSE(SaveDesignFile(g, &spec));  // the default answer is "Cancel"
  ASSERT_EQ(DefaultHookQuestions().size(), 1u);
  EXPECT_NE(DefaultHookQuestions()[0].find("\"board.QBD\" was changed on disk"), std::string::npos);
  EXPECT_TRUE(Bytes("board.QBD") == theirs);
  EXPECT_TRUE(DefaultHookAlerts().empty());

  ConfirmAlertProc askingHook = gDatabaseHooks.shell.confirmAlert;
  gDatabaseHooks.shell.confirmAlert = [](ConstStringPtr, ConstStringPtr, ConstStringPtr) -> int16_t { return 1; };
  EXPECT_TRUE(SaveDesignFile(g, &spec));
  gDatabaseHooks.shell.confirmAlert = askingHook;
  EXPECT_FALSE(Bytes("board.QBD") == theirs);
  // Saved by this design now: the next save asks nothing.
  DefaultHookQuestions().clear();
  EXPECT_TRUE(SaveDesignFile(g, &spec));
  EXPECT_TRUE(DefaultHookQuestions().empty());
  // A file put in its place with the same size and time is another file too.
  std::string ours = Bytes("board.QBD");
  Write("other.QBD", ours);
  struct stat st;
  ASSERT_EQ(::stat(scratch_.File("board.QBD").c_str(), &st), 0);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, scratch_.File("other.QBD").c_str(), times, 0), 0);
  ASSERT_EQ(::rename(scratch_.File("other.QBD").c_str(), scratch_.File("board.QBD").c_str()), 0);
  EXPECT_FALSE(SaveDesignFile(g, &spec));
  EXPECT_EQ(DefaultHookQuestions().size(), 1u);
  // Saving under another name asks nothing.
  FSSpec copy = Spec("copy.QBD");
  EXPECT_TRUE(SaveDesignFile(g, &copy));
  EXPECT_EQ(DefaultHookQuestions().size(), 1u);
  DisposeDesign(g);
}

// A private design stays private, and one reached through a link is saved
// into the link's target, the link kept.
TEST_F(SafeSave, ADesignKeepsItsPermissionsAndItsLink) {
  DesignRecord* g = BuildDesign();
  ASSERT_EQ(MakeFolder(scratch_.File("real")), noErr);
  FSSpec real = Spec("real/board.QBD");
  ASSERT_TRUE(SaveDesignFile(g, &real));
  ASSERT_EQ(::chmod(scratch_.File("real/board.QBD").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("real/board.QBD", scratch_.File("board.QBD").c_str()), 0);
  FSSpec link = Spec("board.QBD");
  BitSet(g->designFlags, 0);
  ASSERT_TRUE(SaveDesignFile(g, &link));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch_.File("board.QBD")));
  struct stat st;
  ASSERT_EQ(::stat(scratch_.File("real/board.QBD").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777u, 0600u);
  EXPECT_EQ(ObjectsInFile("board.QBD"), design_fixture::Options().objects);
  DisposeDesign(g);
}

}  // namespace
