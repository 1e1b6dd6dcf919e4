/*
 * Runs the file layer against real files in scratch folders, then covers the tick count,
 * length-prefixed strings, Windows-1252 conversion and resource lookup. A typical file test turns
 * a folder and name, or a whole path, into an FSSpec, opens that into a 16-bit reference number,
 * and passes the number to the reads, writes and seeks until FSClose. Failures come back as codes,
 * which the tests compare exactly. Local helper objects fix the ticks or free space, or make
 * writes fail, so where they are declared decides which calls they affect.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <map>

#include "platform/core/Files.h"
#include "platform/core/FolderWalk.h"
#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/core/Ticks.h"
#include "platform/testing/Testing.h"

using testing_platform::ScratchFolder;

TEST(Files, CreateWriteReadAndTheCodesOfFailures) {
  ScratchFolder dir;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(dir.Path(), "a.bin", &spec), noErr);
  ASSERT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
  EXPECT_EQ(FSpCreate(&spec, 0, 0, 0), kErrFileExists);
  int16_t ref = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
  int32_t n = 5;
  ASSERT_EQ(FSWrite(ref, &n, "hello"), noErr);
  int32_t eof = 0;
  ASSERT_EQ(GetEOF(ref, &eof), noErr);
  EXPECT_EQ(eof, 5);
  ASSERT_EQ(SetFPos(ref, fsFromStart, 1), noErr);
  char buf[8] = {};
  // The count goes in as the bytes wanted and comes back as the bytes read. From position 1 of 5
  // bytes only 4 remain, so asking for 8 gives the end-of-file code and still delivers valid data.
  n = 8;
  EXPECT_EQ(FSRead(ref, &n, buf), kErrEndOfFile);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(buf, 4), "ello");
  EXPECT_EQ(SetFPos(ref, fsFromStart, -1), kErrNegativeSeek);
  ASSERT_EQ(SetEOF(ref, 2), noErr);
  ASSERT_EQ(FSClose(ref), noErr);
  EXPECT_EQ(FSClose(ref), kErrInvalidHandle);

  ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), noErr);
  n = 1;
  // Read-only access covers the length as well as the contents: even cutting the file to nothing
  // is refused.
  EXPECT_EQ(FSWrite(ref, &n, "x"), kErrAccessDenied);
  EXPECT_EQ(SetEOF(ref, 0), kErrAccessDenied);
  FSClose(ref);

  FSSpec missing;
  FSMakeFSSpec(dir.Path(), "none", &missing);
  EXPECT_EQ(FSpOpenDF(&missing, fsRdPerm, &ref), kErrFileNotFound);
  EXPECT_EQ(FSpDelete(&missing), kErrFileNotFound);
  EXPECT_EQ(FSpDelete(&spec), noErr);
  // The name must be a single path component, so a slash in it is refused when the spec is made,
  // before any file is touched.
  EXPECT_EQ(FSMakeFSSpec(dir.Path(), "a/b", &spec), kErrInvalidName);
  // A zero byte in the folder would cut its path short to another folder.
  EXPECT_EQ(FSMakeFSSpec(dir.Path() + std::string("/a\0b", 4), "c", &spec), kErrInvalidName);
}

// Named like documents, none of these is one: each is refused at once, where
// an open of a pipe used to wait for a writer for good.
TEST(Files, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  ScratchFolder dir;
  ASSERT_EQ(::mkfifo(dir.File("pipe.QBD").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder.QBD"));
  struct Case {
    const char* path;
    int8_t permission;
  };
  // The two pipe rows differ on Linux: a plain read-only open waits for a writer, while a
  // read-write open succeeds at once. Refusing pipes therefore has to work for both permissions.
  const Case cases[] = {
      {"pipe.QBD", fsRdPerm},  {"pipe.QBD", fsRdWrPerm},  {"folder.QBD", fsRdPerm},
      {"/dev/null", fsRdPerm}, {"/dev/zero", fsRdWrPerm},
  };
  for (const Case& c : cases) {
    std::string path = c.path[0] == '/' ? c.path : dir.File(c.path);
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
    int16_t ref = 0;
    EXPECT_EQ(FSpOpenDF(&spec, c.permission, &ref), kErrNotRegularFile) << path;
    EXPECT_EQ(ref, 0);
  }
  EXPECT_FALSE(FileSystemErrorText(kErrNotRegularFile).empty());
}

// A path as long as the system allows opens; the folder may be far longer
// than a name.
TEST(Files, PathsUpToTheSystemsLimitOpen) {
  ScratchFolder dir;
  std::string folder = dir.Path();
  // Each level adds 201 characters and must exist before the next mkdir. The loop ends between
  // 3000 and 3200, under Linux's limit of 4096, while each component stays below the usual 255 for
  // a name.
  while (folder.size() < 3000) {
    folder += "/" + std::string(200, 'f');
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  }
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(folder, "deep.QBD", &spec), noErr);
  ASSERT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
  int16_t ref = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
  FSClose(ref);
  EXPECT_EQ(FSSpecPath(spec), folder + "/deep.QBD");
  // PATH_MAX counts the terminating zero, so this folder is already too long before the name is
  // added.
  EXPECT_EQ(FSMakeFSSpec(std::string(PATH_MAX, 'x'), "a", &spec), kErrInvalidName);
}

// Files of 2 GB and more are beyond the 32-bit positions: the code says so.
TEST(Files, AFileOfTwoGigabytesIsTooLargeAndSaysSo) {
  ScratchFolder dir;
  std::string path = dir.File("huge.QBD");
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // The size is 2147483648, one more than an int32_t can hold. Widening to off_t before the shift
  // keeps the sum itself from overflowing an int.
  ASSERT_EQ(::ftruncate(fd, off_t(1) << 31), 0);  // sparse: takes no room
  ::close(fd);
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
  int16_t ref = 0;
  // Opening still succeeds; the size is reported only when the length is asked for.
  ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), noErr);
  int32_t length = 0;
  EXPECT_EQ(GetEOF(ref, &length), kErrFileTooLarge);
  FSClose(ref);
  EXPECT_EQ(FileSystemErrorText(kErrFileTooLarge), "The file is too large (2 GB or more).");
}

TEST(Files, TheIdentityChangesWithTheContentsAndTheFile) {
  ScratchFolder dir;
  std::string path = dir.File("a.QBD");
  testing_platform::WriteWholeFile(path, "one");
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
  FileIdentity first, again;
  ASSERT_EQ(FSpGetFileIdentity(&spec, &first), noErr);
  ASSERT_EQ(FSpGetFileIdentity(&spec, &again), noErr);
  EXPECT_TRUE(SameFileIdentity(first, again));
  testing_platform::WriteWholeFile(path, "four");  // another size
  ASSERT_EQ(FSpGetFileIdentity(&spec, &again), noErr);
  EXPECT_FALSE(SameFileIdentity(first, again));
  // The same size and time, but another file put in its place.
  testing_platform::WriteWholeFile(dir.File("b.QBD"), "four");
  struct stat st;
  // The times must be read before the rename replaces this file. Once copied to the other one,
  // size (4) and modification time agree, so the identities can differ only by something else,
  // such as the inode number.
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.File("b.QBD").c_str(), times, 0), 0);
  ASSERT_EQ(::rename(dir.File("b.QBD").c_str(), path.c_str()), 0);
  FileIdentity replaced;
  ASSERT_EQ(FSpGetFileIdentity(&spec, &replaced), noErr);
  EXPECT_FALSE(SameFileIdentity(again, replaced));
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_EQ(FSpGetFileIdentity(&spec, &replaced), kErrFileNotFound);
  // The variable held a valid identity from the call before; a failure overwrites it with size -1
  // instead of leaving the old answer.
  EXPECT_EQ(replaced.size, -1);
}

TEST(Files, FreeBytesCanBeFixedByTests) {
  ScratchFolder dir;
  EXPECT_GT(FreeBytesOfVolume(dir.Path()), 0);
  testing_platform::FixedFreeBytes fixed(1000);
  EXPECT_EQ(FreeBytesOfVolume(dir.Path()), 1000);
}

TEST(Ticks, CountSixtiethsAndCanBeFixed) {
  testing_platform::FixedTicks ticks(1234);
  EXPECT_EQ(TickCount(), 1234u);
  ticks.Advance(22);
  EXPECT_EQ(TickCount(), 1256u);
}

TEST(Strings, LengthPrefixedHelpersCutAt255) {
  std::string longText(300, 'x');
  Str255 s;
  CToPStr(longText.c_str(), s);
  EXPECT_EQ(s[0], 255);
  Str255 a, b;
  CToPStr("Net1", a);
  CToPStr("NET1", b);
  EXPECT_FALSE(PStrEqual(a, b));
  EXPECT_TRUE(PStrEqualNoCase(a, b));
  // The length lives in one byte: 255 + 4 would wrap to 3, so appending to a full string must
  // leave it at 255.
  PStrCat(s, a);
  EXPECT_EQ(s[0], 255);
  int32_t v = 0;
  // Blanks around a number are accepted, but a trailing letter makes the whole text fail.
  CToPStr(" -42 ", a);
  EXPECT_TRUE(StringToNum(a, &v));
  EXPECT_EQ(v, -42);
  CToPStr("4x", a);
  EXPECT_FALSE(StringToNum(a, &v));
}

TEST(Strings, Windows1252RoundTripsThroughUtf8) {
  // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so copying byte
  // values straight to code points would fail here.
  std::string stored = "\x80 \xB5m \xE9";
  std::string utf8 = Win1252ToUtf8(stored);
  EXPECT_EQ(utf8, "\u20AC \u00B5m \u00E9");
  EXPECT_EQ(Utf8ToWin1252(utf8), stored);
  // One character gives one question mark, although it takes three bytes in UTF-8.
  EXPECT_EQ(Utf8ToWin1252("\u4E2D"), "?");
}

TEST(Resources, MissingResourcesAreReportedNotInvented) {
  // Filled beforehand so that the check below proves a failed lookup empties the string.
  std::string out = "junk";
  EXPECT_FALSE(GetResourceString(-987654, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(LoadResource("dialogs", 424242, "xdlg", out));
}

TEST(Files, AFailingWriteWritesNothingAndAnswersDiskFull) {
  ScratchFolder dir;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(dir.Path(), "w.bin", &spec), noErr);
  ASSERT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
  int16_t ref = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
  {
    // One write passes, the next fails, and later ones pass again.
    testing_platform::FailingWrites failing(1);
    int32_t n = 3;
    EXPECT_EQ(FSWrite(ref, &n, "abc"), noErr);
    n = 3;
    EXPECT_EQ(FSWrite(ref, &n, "def"), kErrDiskFull);
    EXPECT_EQ(n, 0);
    n = 3;
    EXPECT_EQ(FSWrite(ref, &n, "ghi"), noErr);  // once only
  }
  {
    // With these arguments the very first write fails, and so does the one after it.
    testing_platform::FailingWrites always(0, true);
    int32_t n = 1;
    EXPECT_EQ(FSWrite(ref, &n, "x"), kErrDiskFull);
    n = 1;
    EXPECT_EQ(FSWrite(ref, &n, "y"), kErrDiskFull);
  }
  int32_t eof = 0;
  ASSERT_EQ(GetEOF(ref, &eof), noErr);
  // Only "abc" and "ghi" count. Had the failed "def" moved the position, "ghi" would have landed
  // at 6 and the length would be 9.
  EXPECT_EQ(eof, 6);
  FSClose(ref);
}

TEST(Files, AFolderWalkVisitsItsOwnEntriesAndStopsWhenAsked) {
  ScratchFolder dir;
  testing_platform::WriteWholeFile(dir.File("a.txt"), "a");
  testing_platform::WriteWholeFile(dir.File("b.txt"), "b");
  ASSERT_EQ(MakeFolder(dir.File("sub/deeper")), noErr);
  testing_platform::WriteWholeFile(dir.File("sub/c.txt"), "c");
  std::map<std::string, bool> seen;
  EXPECT_EQ(WalkFolder(dir.Path(),
                       [&](const FolderEntry& e) {
                         seen[e.name] = e.isFolder;
                         return true;
                       }),
            noErr);
  // The map sorts by name, so the order of the walk does not matter. The absence of "deeper" and
  // "c.txt" shows that subfolders are reported but not entered.
  EXPECT_EQ(seen, (std::map<std::string, bool>{{"a.txt", false}, {"b.txt", false}, {"sub", true}}));
  int visits = 0;
  // The callback answers true on the first visit and false on the second, which ends the walk with
  // one of the three entries unvisited.
  WalkFolder(dir.Path(), [&](const FolderEntry&) { return ++visits < 2; });
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(WalkFolder(dir.File("none"), [](const FolderEntry&) { return true; }), kErrFileNotFound);
}
