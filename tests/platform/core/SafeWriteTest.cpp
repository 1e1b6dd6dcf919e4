// The safe writer every saved file goes through: the old file stays whole
// until the new one is complete, links and permissions are kept, and nothing
// is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/SafeWrite.h"
#include "platform/testing/Testing.h"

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

uint32_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? uint32_t(st.st_mode) & 07777u : 0xFFFFFFFFu;
}

TEST(SafeWrite, NewAndReplacedFilesAndAnAbandonedWrite) {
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

TEST(SafeWrite, TheTemporaryFileIsPrivateUntilTheCommit) {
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

TEST(SafeWrite, TheOldFilesPermissionsAreKept) {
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

TEST(SafeWrite, ALinkIsWrittenThroughAndStaysALink) {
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

TEST(SafeWrite, WhatIsNotARegularFileIsRefused) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_EQ(WriteThrough(dir.File("folder"), "x"), kErrAccessDenied);
  std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(WriteThrough(fifo, "x"), kErrAccessDenied);
  EXPECT_EQ(WriteThrough(dir.File("missing/board.QBD"), "x"), kErrFileNotFound);
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"folder", "pipe"}));
}

TEST(SafeWrite, AReadOnlyFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
  ScratchFolder dir;
  std::string path = dir.File("locked.QBD");
  WriteWholeFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(WriteThrough(path, "new"), kErrAccessDenied);
  EXPECT_EQ(ReadWholeFile(path), "old");
}

}  // namespace
