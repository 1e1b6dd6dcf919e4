// The safe writer every saved file goes through: the old file stays whole
// until the new one is complete, links and permissions are kept, and nothing
// is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/FileWorkers.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Testing.h"
#include "platform/testing/Testing.h"

// Set in a child this test program forks: under the leak checker such a
// child skips the check at its exit. A thread of the parent may hold the
// checker's allocator lock at the fork, and the child, which has no copy of
// that thread, would wait for it forever; the parent's own check still runs.
namespace {
bool gForkedChild = false;
}
extern "C" int __lsan_is_turned_off() { return gForkedChild ? 1 : 0; }

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;
using testing_platform::WriteWholeFile;

namespace {

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

OSErr WriteThrough(const std::string& path, const std::string& bytes, bool commit = true) {
  FSSpec spec;
  OSErr err = FSMakeFSSpecFromPath(path, &spec);
  if (err) return err;
  SafeWrite w;
  err = BeginSafeWrite(&spec, &w);
  if (err) return err;
  int32_t n = int32_t(bytes.size());
  err = FSWrite(w.refNum, &n, bytes.data());
  if (err || !commit) {
    AbandonSafeWrite(&w);
    return err;
  }
  return CommitSafeWrite(&w);
}

// Each case ends the file workers its writes started (flushes, closes of
// replaced files, pieces written behind the writer): the process keeps their
// threads otherwise, and a case forked later (a death test) would run in a
// child that lacks them, whose leak check at exit names each one.
class SafeWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FileWorkerCount(), 0) << "a case before this one left the file workers running"; }
  void TearDown() override { EndFileWorkers(); }
};

uint32_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? uint32_t(st.st_mode) & 07777u : 0xFFFFFFFFu;
}

TEST_F(SafeWriteTest, NewAndReplacedFilesAndAnAbandonedWrite) {
  ScratchFolder dir;
  std::string path = dir.File("board.QBD");
  ASSERT_EQ(WriteThrough(path, "first"), noErr);
  EXPECT_EQ(ReadWholeFile(path), "first");
  ASSERT_EQ(WriteThrough(path, "second, longer"), noErr);
  EXPECT_EQ(ReadWholeFile(path), "second, longer");
  // Abandoned: the old contents stay and the temporary file is gone.
  ASSERT_EQ(WriteThrough(path, "never", false), noErr);
  EXPECT_EQ(ReadWholeFile(path), "second, longer");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"board.QBD"});
}

// A flush started early, after each piece of a long file, neither counts as
// one nor gives the file its name: the commit does both as before.
TEST_F(SafeWriteTest, AFlushStartedEarlyChangesNothingTheCommitDoes) {
  ScratchFolder dir;
  std::string path = dir.File("sheet.ASC");
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
  StartSafeWriteFlush(nullptr);
  SafeWrite w;
  StartSafeWriteFlush(&w);  // not begun: nothing
  ASSERT_EQ(BeginSafeWrite(&spec, &w), noErr);
  const int64_t before = platform_testing_hooks::DiskFlushCount();
  for (const char* piece : {"first piece, ", "second piece"}) {
    int32_t n = int32_t(std::string(piece).size());
    ASSERT_EQ(FSWrite(w.refNum, &n, piece), noErr);
    StartSafeWriteFlush(&w);
  }
  EXPECT_EQ(platform_testing_hooks::DiskFlushCount(), before);
  EXPECT_EQ(Entries(dir.Path()).size(), 1u);  // the temporary file only
  ASSERT_EQ(CommitSafeWrite(&w), noErr);
  EXPECT_EQ(ReadWholeFile(path), "first piece, second piece");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"sheet.ASC"});
}

// Pieces written behind the writer's back reach the file whole and in order,
// many more than are ever on their way at once, and are kept from the buffer
// the writer reuses (or written from the writer's own rooms when it keeps
// them); a failed piece stops the rest, and Finish says so before
// the commit, so the old file stays.
TEST_F(SafeWriteTest, PiecesWrittenBehindTheWriterArriveInOrderOrStopAtAFailure) {
  ScratchFolder dir;
  std::string path = dir.File("sheet.ASC");
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
  SafeWrite w;
  ASSERT_EQ(BeginSafeWrite(&spec, &w), noErr);
  std::string expected, buffer;
  {
    SafeWriteBehind behind(&w);
    for (int i = 0; i < 200; ++i) {
      buffer.assign(size_t(1000 + i), char('a' + i % 26));  // the writer's one buffer
      expected += buffer;
      behind.Add(buffer);
      buffer.assign(buffer.size(), '#');
    }
    behind.Add("");
    ASSERT_EQ(behind.Finish(), noErr);
  }
  ASSERT_EQ(CommitSafeWrite(&w), noErr);
  EXPECT_EQ(ReadWholeFile(path), expected);

  // Pieces kept where they stand: the writer's two rooms in turn, each
  // overwritten only once the next piece's AddKept has returned.
  ASSERT_EQ(BeginSafeWrite(&spec, &w), noErr);
  expected.clear();
  {
    std::string rooms[2];
    SafeWriteBehind behind(&w);
    for (int i = 0; i < 200; ++i) {
      std::string& room = rooms[i % 2];
      room.assign(size_t(3000 + i), char('A' + i % 26));
      expected += room;
      behind.AddKept(room);
      rooms[(i + 1) % 2].assign(rooms[(i + 1) % 2].size(), '#');  // the piece before is written by now
    }
    ASSERT_EQ(behind.Finish(), noErr);
  }
  ASSERT_EQ(CommitSafeWrite(&w), noErr);
  EXPECT_EQ(ReadWholeFile(path), expected);

  ASSERT_EQ(BeginSafeWrite(&spec, &w), noErr);
  {
    SafeWriteBehind behind(&w);
    platform_testing_hooks::SetFailingWrite(2, false);  // the third piece fails
    for (const char* piece : {"one ", "two ", "three ", "four"}) behind.Add(piece);
    platform_testing_hooks::SetFailingWrite(-1, false);
    EXPECT_EQ(behind.Finish(), kErrDiskFull);
    EXPECT_EQ(behind.Finish(), kErrDiskFull);  // it stays
  }
  EXPECT_EQ(ReadWholeFile(w.temporaryPath), "one two ");
  AbandonSafeWrite(&w);
  EXPECT_EQ(ReadWholeFile(path), expected);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"sheet.ASC"});

  SafeWrite notBegun;
  SafeWriteBehind nowhere(&notBegun);
  nowhere.Add("lost");
  EXPECT_EQ(nowhere.Finish(), kErrInvalidHandle);
}

// Every file is flushed whole before it takes its name; a job of several
// files flushes them at its end and their folder once, and a nested job
// leaves that to the outer one.
TEST_F(SafeWriteTest, AJobFlushesEachFileOnceAndItsFolderOnce) {
  ScratchFolder dir;
  auto flushesOf = [&](int files, int jobs) {
    const int64_t before = platform_testing_hooks::DiskFlushCount();
    const std::string stem = "film" + std::to_string(files) + "x" + std::to_string(jobs) + "_";
    {
      std::vector<std::unique_ptr<SafeWriteJob>> open;
      for (int j = 0; j < jobs; ++j) open.push_back(std::make_unique<SafeWriteJob>());
      for (int k = 0; k < files; ++k) EXPECT_EQ(WriteThrough(dir.File(stem + std::to_string(k)), "G04*"), noErr);
      if (jobs > 1) {
        open.pop_back();  // the inner job's end names nothing and flushes no folder
        // Each file's flush started at its commit, while the next was written.
        EXPECT_EQ(platform_testing_hooks::DiskFlushCount() - before, files);
        EXPECT_FALSE(std::filesystem::exists(dir.File(stem + "0")));
      }
    }
    EXPECT_EQ(ReadWholeFile(dir.File(stem + std::to_string(files - 1))), "G04*") << stem;
    return platform_testing_hooks::DiskFlushCount() - before;
  };
  for (auto [files, jobs, expected] : {std::tuple{6, 0, 12}, {6, 1, 7}, {6, 2, 7}, {1, 1, 2}})
    EXPECT_EQ(flushesOf(files, jobs), expected) << files << " files, " << jobs << " jobs";
  EXPECT_EQ(Entries(dir.Path()).size(), 19u);  // no temporary file stays
}

// The files of a job wait under their temporary names until its end; then
// they take their names in order up to a file whose flush fails, which is
// removed with those after it, their targets (old or missing) as they were.
TEST_F(SafeWriteTest, AJobsFilesTakeTheirNamesAtItsEndUpToAFailedFlush) {
  struct JobCase {
    int files;
    int failing;  // the file whose flush fails, or -1
  };
  // Ten files: more than run their flushes at once, the later ones flushed at
  // the end or on a thread freed by an earlier file.
  for (const JobCase c :
       {JobCase{3, -1}, {3, 0}, {3, 1}, {3, 2}, {1, -1}, {1, 0}, {0, -1}, {10, -1}, {10, 8}, {10, 9}}) {
    const std::string label = std::to_string(c.files) + " files, failing " + std::to_string(c.failing);
    ScratchFolder dir;
    // Every other target holds an older film.
    auto target = [&](int k) { return dir.File("GrbT" + std::to_string(k + 1) + "_job.gbr"); };
    auto old = [&](int k) { return k % 2 == 0 ? "old " + std::to_string(k) : std::string(); };
    for (int k = 0; k < c.files; ++k)
      if (!old(k).empty()) WriteWholeFile(target(k), old(k));
    const size_t oldFiles = Entries(dir.Path()).size();
    const int64_t before = platform_testing_hooks::DiskFlushCount();
    platform_testing_hooks::SetFailingFileFlush(c.failing);
    std::string failedPath;
    OSErr ended = noErr;
    {
      SafeWriteJob job;
      for (int k = 0; k < c.files; ++k) EXPECT_EQ(WriteThrough(target(k), "new " + std::to_string(k)), noErr) << label;
      // Complete, their flushes started (the failing one failed), but nothing
      // has its name yet.
      for (int k = 0; k < c.files; ++k)
        EXPECT_EQ(std::filesystem::exists(target(k)) ? ReadWholeFile(target(k)) : "", old(k));
      EXPECT_EQ(Entries(dir.Path()).size(), oldFiles + size_t(c.files)) << label;
      EXPECT_EQ(platform_testing_hooks::DiskFlushCount() - before, c.files) << label;
      ended = job.End(&failedPath);
      EXPECT_EQ(job.End(), noErr) << label;  // once only
    }
    platform_testing_hooks::SetFailingFileFlush(-1);
    EXPECT_EQ(ended, c.failing < 0 ? noErr : kErrDeviceIO) << label;
    if (c.failing >= 0) {
      EXPECT_EQ(failedPath, target(c.failing)) << label;
    }
    const int named = c.failing < 0 ? c.files : c.failing;
    for (int k = 0; k < c.files; ++k) {
      std::string now = std::filesystem::exists(target(k)) ? ReadWholeFile(target(k)) : "";
      EXPECT_EQ(now, k < named ? "new " + std::to_string(k) : old(k)) << label << ", file " << k;
    }
    size_t present = 0;
    for (int k = 0; k < c.files; ++k) present += (k < named || !old(k).empty()) ? 1 : 0;
    EXPECT_EQ(Entries(dir.Path()).size(), present) << label;  // no temporary file stays
    // Each file once, and the folder once when a file took its name there.
    EXPECT_EQ(platform_testing_hooks::DiskFlushCount() - before, c.files + (named > 0 ? 1 : 0)) << label;
  }
}

// A commit that cannot wait (a part of a file in parts) takes its name at
// once, after the files waiting before it; after a failure among those it
// is not made either, and the job's end reports that failure.
TEST_F(SafeWriteTest, ACommitAtOnceInAJobFollowsTheWaitingFiles) {
  for (bool failing : {false, true}) {
    ScratchFolder dir;
    WriteWholeFile(dir.File("part2.gbr"), "old part");
    platform_testing_hooks::SetFailingFileFlush(failing ? 0 : -1);
    SafeWriteJob job;
    ASSERT_EQ(WriteThrough(dir.File("film.gbr"), "film"), noErr);
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpecFromPath(dir.File("part2.gbr"), &spec), noErr);
    SafeWrite w;
    ASSERT_EQ(BeginSafeWrite(&spec, &w), noErr);
    int32_t n = 8;
    ASSERT_EQ(FSWrite(w.refNum, &n, "new part"), noErr);
    EXPECT_EQ(CommitSafeWriteNow(&w), failing ? kErrDeviceIO : noErr);
    platform_testing_hooks::SetFailingFileFlush(-1);
    // Named before the job ends, or not at all.
    EXPECT_EQ(std::filesystem::exists(dir.File("film.gbr")), !failing);
    EXPECT_EQ(ReadWholeFile(dir.File("part2.gbr")), failing ? "old part" : "new part");
    std::string failedPath;
    EXPECT_EQ(job.End(&failedPath), failing ? kErrDeviceIO : noErr);
    EXPECT_EQ(failedPath, failing ? dir.File("film.gbr") : "");
    EXPECT_EQ(Entries(dir.Path()).size(), failing ? 1u : 2u);
  }
}

// The threads that flush a job's files belong to the process that made them:
// a child forked after a job (a save that is killed on purpose in a test, a
// helper program) has none of them, still ends its own jobs, replacing files
// as the parent does, and ends as a program does (its copy of the parent's
// threads' state is left alone).
TEST_F(SafeWriteTest, AForkedChildEndsItsJobsWithoutItsParentsThreads) {
  ScratchFolder dir;
  auto job = [&](const std::string& contents) {
    SafeWriteJob job;
    for (int k = 0; k < 3; ++k)
      if (WriteThrough(dir.File("film" + std::to_string(k)), contents) != noErr) return false;
    return job.End() == noErr;
  };
  ASSERT_TRUE(job("parent"));  // the parent's threads exist from here on
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    gForkedChild = true;
    ::alarm(20);  // a wait for a thread that is not there ends the child
    std::exit(job("child") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child's job never ended";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ReadWholeFile(dir.File("film" + std::to_string(k))), "child");
  EXPECT_EQ(Entries(dir.Path()).size(), 3u);
  EXPECT_TRUE(job("parent again"));
  EXPECT_EQ(ReadWholeFile(dir.File("film0")), "parent again");
}

// The files a commit replaced are let go before the commit or the job's end
// returns: no descriptor of this process is left on a replaced file (its room
// on the volume is free again).
TEST_F(SafeWriteTest, ReplacedFilesAreLetGoByTheEndOfTheCommitOrTheJob) {
  ScratchFolder dir;
  auto descriptorsOnDeletedFiles = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
      if (!ec && target.rfind(dir.Path(), 0) == 0 && target.find(" (deleted)") != std::string::npos) ++n;
    }
    return n;
  };
  for (int k = 0; k < 3; ++k) WriteWholeFile(dir.File("film" + std::to_string(k)), "old");
  ASSERT_EQ(WriteThrough(dir.File("film0"), "new"), noErr);  // a commit of its own
  EXPECT_EQ(descriptorsOnDeletedFiles(), 0);
  {
    SafeWriteJob job;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(WriteThrough(dir.File("film" + std::to_string(k)), "newer"), noErr);
    ASSERT_EQ(job.End(), noErr);
    EXPECT_EQ(descriptorsOnDeletedFiles(), 0);
  }
  EXPECT_EQ(ReadWholeFile(dir.File("film2")), "newer");
}

TEST_F(SafeWriteTest, TheTemporaryFileIsPrivateUntilTheCommit) {
  ScratchFolder dir;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpecFromPath(dir.File("out.GBR"), &spec), noErr);
  SafeWrite w;
  ASSERT_EQ(BeginSafeWrite(&spec, &w), noErr);
  EXPECT_EQ(ModeOf(w.temporaryPath), 0600u);
  EXPECT_EQ(std::filesystem::path(w.temporaryPath).parent_path().string(), dir.Path());
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.GBR")));
  AbandonSafeWrite(&w);
  EXPECT_TRUE(Entries(dir.Path()).empty());
}

TEST_F(SafeWriteTest, TheOldFilesPermissionsAreKept) {
  ScratchFolder dir;
  std::string path = dir.File("private.QBD");
  WriteWholeFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(WriteThrough(path, "new"), noErr);
  EXPECT_EQ(ModeOf(path), 0640u);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_EQ(WriteThrough(path, "newer"), noErr);
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(SafeWriteTest, ALinkIsWrittenThroughAndStaysALink) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir.File("real"));
  std::string target = dir.File("real/board.QBD");
  WriteWholeFile(target, "old");
  std::string link = dir.File("board.QBD");
  ASSERT_EQ(::symlink("real/board.QBD", link.c_str()), 0);
  ASSERT_EQ(WriteThrough(link, "new"), noErr);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadWholeFile(target), "new");
  EXPECT_EQ(Entries(dir.File("real")), std::vector<std::string>{"board.QBD"});
  // A link to a file not made yet makes the file where the link points.
  std::string dangling = dir.File("later.QBD");
  ASSERT_EQ(::symlink("real/later.QBD", dangling.c_str()), 0);
  ASSERT_EQ(WriteThrough(dangling, "made"), noErr);
  EXPECT_EQ(ReadWholeFile(dir.File("real/later.QBD")), "made");
}

TEST_F(SafeWriteTest, WhatIsNotARegularFileIsRefused) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_EQ(WriteThrough(dir.File("folder"), "x"), kErrNotRegularFile);
  std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(WriteThrough(fifo, "x"), kErrNotRegularFile);
  EXPECT_EQ(WriteThrough(dir.File("missing/board.QBD"), "x"), kErrFileNotFound);
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"folder", "pipe"}));
}

TEST_F(SafeWriteTest, AReadOnlyFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
  ScratchFolder dir;
  std::string path = dir.File("locked.QBD");
  WriteWholeFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(WriteThrough(path, "new"), kErrAccessDenied);
  EXPECT_EQ(ReadWholeFile(path), "old");
}

TEST_F(SafeWriteTest, TheOldFilesGroupIsKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file another group of the user's needs one";
  ScratchFolder dir;
  std::string path = dir.File("shared.QBD");
  WriteWholeFile(path, "old");
  const gid_t other = 65534;  // nogroup
  ASSERT_EQ(::chown(path.c_str(), uid_t(-1), other), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
  ASSERT_EQ(WriteThrough(path, "new"), noErr);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, other);
  EXPECT_EQ(st.st_mode & 07777u, 0660u);
}

// A write killed half-way leaves its temporary file; the next write to the
// same target removes it, but never the file of a write still going on, nor
// files of other targets or names that only look alike.
TEST_F(SafeWriteTest, TemporaryFilesOfWritesThatNeverEndedAreRemoved) {
  ScratchFolder dir;
  std::string path = dir.File("board.QBD");
  WriteWholeFile(path, "old");
  WriteWholeFile(dir.File(".board.QBD.0badf00d.tmp"), "left by a killed save");
  WriteWholeFile(dir.File(".other.QBD.0badf00d.tmp"), "another target's");
  WriteWholeFile(dir.File(".board.QBD.notmine.tmp"), "not of the form");
  ASSERT_EQ(::symlink("board.QBD", dir.File(".board.QBD.12345678.tmp").c_str()), 0);

  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
  SafeWrite running;
  ASSERT_EQ(BeginSafeWrite(&spec, &running), noErr);
  std::string runningName = std::filesystem::path(running.temporaryPath).filename().string();
  EXPECT_FALSE(std::filesystem::exists(dir.File(".board.QBD.0badf00d.tmp")));

  // A second write meanwhile leaves the first one's file alone.
  ASSERT_EQ(WriteThrough(path, "second"), noErr);
  EXPECT_TRUE(std::filesystem::exists(running.temporaryPath));
  int32_t n = 5;
  ASSERT_EQ(FSWrite(running.refNum, &n, "first"), noErr);
  ASSERT_EQ(CommitSafeWrite(&running), noErr);
  EXPECT_EQ(ReadWholeFile(path), "first");
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{".board.QBD.12345678.tmp", ".board.QBD.notmine.tmp",
                                                           ".other.QBD.0badf00d.tmp", "board.QBD"}));
}

// What killed writes to a target left can be removed without writing it
// (a program settling what a cut left): the same files as above, and for a
// name through a link those beside the link's target.
TEST_F(SafeWriteTest, TheTemporaryFilesKilledWritesLeftAreRemovedWithoutAWrite) {
  ScratchFolder dir;
  ASSERT_EQ(::mkdir(dir.File("real").c_str(), 0700), 0);
  WriteWholeFile(dir.File("real/sheet.SCM"), "the sheet");
  ASSERT_EQ(::symlink("real/sheet.SCM", dir.File("sheet.SCM").c_str()), 0);
  WriteWholeFile(dir.File("real/.sheet.SCM.0badf00d.tmp"), "left by a killed save");
  WriteWholeFile(dir.File("real/.other.SCM.0badf00d.tmp"), "another target's");
  WriteWholeFile(dir.File("ZQ_ECOBK.001"), "a copy");
  WriteWholeFile(dir.File(".ZQ_ECOBK.001.0badf00d.tmp"), "left by a killed copy");
  FSSpec sheet, copy, running;
  ASSERT_EQ(FSMakeFSSpecFromPath(dir.File("sheet.SCM"), &sheet), noErr);
  ASSERT_EQ(FSMakeFSSpecFromPath(dir.File("ZQ_ECOBK.001"), &copy), noErr);
  ASSERT_EQ(FSMakeFSSpecFromPath(dir.File("busy.SCM"), &running), noErr);
  SafeWrite going;
  ASSERT_EQ(BeginSafeWrite(&running, &going), noErr);

  RemoveLeftSafeWrites(&sheet);
  RemoveLeftSafeWrites(&copy, SafeWriteName::kDerived);
  RemoveLeftSafeWrites(&running);
  EXPECT_EQ(Entries(dir.File("real")), (std::vector<std::string>{".other.SCM.0badf00d.tmp", "sheet.SCM"}));
  EXPECT_TRUE(std::filesystem::exists(going.temporaryPath)) << "a write going on keeps its file";
  AbandonSafeWrite(&going);
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"ZQ_ECOBK.001", "real", "sheet.SCM"}));
}

namespace {
std::vector<std::pair<std::string, int64_t>> gAsked;
bool gAnswer = false;
bool RecordQuestion(const std::string& path, int64_t links) {
  gAsked.emplace_back(path, links);
  return gAnswer;
}
}  // namespace

// Another name of the same file keeps the old contents after a save: the
// user is asked first, and a "no" leaves everything as it was.
TEST_F(SafeWriteTest, AHardLinkedTargetIsAskedAbout) {
  ScratchFolder dir;
  std::string path = dir.File("board.QBD");
  WriteWholeFile(path, "old");
  ASSERT_EQ(::link(path.c_str(), dir.File("copy.QBD").c_str()), 0);
  SetHardLinkQuestion(RecordQuestion);
  gAsked.clear();
  gAnswer = false;
  EXPECT_EQ(WriteThrough(path, "new"), kErrCancelled);
  EXPECT_EQ(ReadWholeFile(path), "old");
  ASSERT_EQ(gAsked.size(), 1u);
  EXPECT_EQ(gAsked[0], std::make_pair(path, int64_t(2)));
  gAnswer = true;
  EXPECT_EQ(WriteThrough(path, "new"), noErr);
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(ReadWholeFile(dir.File("copy.QBD")), "old");
  EXPECT_EQ(gAsked.size(), 2u);
  // Now each name is a file of its own: no question.
  EXPECT_EQ(WriteThrough(path, "newer"), noErr);
  EXPECT_EQ(gAsked.size(), 2u);
  SetHardLinkQuestion(nullptr);
}

// A log is added to under a name the program made, and a report or output is
// written under a name derived from the document: a link planted in its
// place, or anything but a regular file of the user's, is refused by both
// ways in and left as it was.
TEST_F(SafeWriteTest, DerivedNamesAreNeverReachedThroughALink) {
  ScratchFolder dir;
  WriteWholeFile(dir.File("victim.txt"), "precious");
  ASSERT_EQ(::symlink("victim.txt", dir.File("link_Log.txt").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.txt", dir.File("dangling_Log.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("pipe_Log.txt").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder_Log.txt"));
  WriteWholeFile(dir.File("theirs_Log.txt"), "another user's");
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(dir.File("theirs_Log.txt").c_str(), 65534, 65534), 0);
  }
  struct Case {
    const char* name;
    OSErr expected;
  };
  const Case cases[] = {
      {"link_Log.txt", kErrLinkRefused},
      {"dangling_Log.txt", kErrLinkRefused},
      {"pipe_Log.txt", kErrNotRegularFile},
      {"folder_Log.txt", kErrNotRegularFile},
      {"theirs_Log.txt", root ? kErrNotOwnFile : noErr},
      {"new_Log.txt", noErr},
  };
  for (const Case& c : cases) {
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpec(dir.Path(), c.name, &spec), noErr);
    int16_t ref = 0;
    EXPECT_EQ(OpenOwnFileToAppend(&spec, 0600, &ref), c.expected) << c.name;
    if (ref) FSClose(ref);
    SafeWrite w;
    OSErr err = BeginSafeWrite(&spec, &w, SafeWriteName::kDerived);
    EXPECT_EQ(err, c.expected) << c.name << " (derived name)";
    if (!err) {
      int32_t count = 3;
      ASSERT_EQ(FSWrite(w.refNum, &count, "new"), noErr);
      ASSERT_EQ(CommitSafeWrite(&w), noErr);
      EXPECT_EQ(ReadWholeFile(dir.File(c.name)), "new") << c.name;
    }
  }
  EXPECT_EQ(ReadWholeFile(dir.File("victim.txt")), "precious");
  EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere.txt")));
  EXPECT_EQ(ModeOf(dir.File("new_Log.txt")) & 0077u, 0u);
}

}  // namespace
