// System folders (the preferences folder, the program's folder) and aliases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Folders.h"

namespace {

using testing_platform::ScratchFolder;
namespace fs = std::filesystem;

// The length comes from the handle, not from a terminator, because alias blocks hold zero bytes
// that a C string copy would stop at.
std::string HandleBytes(Handle h) { return std::string(HandleData(h), size_t(GetHandleSize(h))); }

// The block is exactly as long as the bytes given, with no terminator added, so a case can leave
// out the closing zero on purpose. The caller disposes of the handle.
Handle HandleOf(const std::string& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(HandleData(h), bytes.data(), bytes.size());
  return h;
}

TEST(FindFolder, PreferencesFolderIsTheSuitesFolderInXdgConfigHome) {
  ScratchFolder scratch(true);
  std::string config = scratch.Path() + "/home/.config";
  // This must hold before anything is created: were the variable not pointing into the scratch
  // folder, the kCreateFolder call below would make its folder somewhere else, perhaps in the real
  // home.
  ASSERT_STREQ(std::getenv("XDG_CONFIG_HOME"), config.c_str());
  const std::string expected = config + "/" + kSuiteFolderName;

  FSSpec folder;
  // The lookup that may not create comes first, while the folder is still missing; it has to fail
  // and also leave nothing on disk.
  EXPECT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &folder), kErrPathNotFound);
  EXPECT_FALSE(fs::exists(expected));
  ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder), noErr);
  EXPECT_EQ(std::string(folder.folder), expected);
  // The name is a Pascal string, so a zero length byte means the specification stands for the
  // folder itself and not for an entry in it.
  EXPECT_EQ(folder.name[0], 0);
  EXPECT_TRUE(fs::is_directory(expected));
  // Once there, it is found without being asked to make it.
  FSSpec again;
  ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &again), noErr);
  EXPECT_EQ(std::string(again.folder), expected);
}

TEST(FindFolder, WithoutXdgConfigHomeTheConfigFolderOfHome) {
  ScratchFolder scratch(true);
  std::string home = scratch.Path() + "/home";
  // With .config gone, the first pass of the loop has two levels to make. The later passes find
  // the folder in place and check just the path chosen.
  fs::remove_all(home + "/.config");  // made with its parents
  const std::string expected = home + "/.config/" + kSuiteFolderName;
  // Unset, empty and relative values are all passed over.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    // setenv needs a real string, so the null entry stands for removing the variable.
    if (value)
      ::setenv("XDG_CONFIG_HOME", value, 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    FSSpec folder;
    ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder), noErr)
        << (value ? value : "(unset)");
    EXPECT_EQ(std::string(folder.folder), expected) << (value ? value : "(unset)");
  }
  EXPECT_TRUE(fs::is_directory(expected));
}

TEST(FindFolder, FailuresGiveCodes) {
  ScratchFolder scratch(true);
  FSSpec folder;
  EXPECT_EQ(FindFolder(kOnSystemDisk, FourCC("temp"), kCreateFolder, &folder), kErrInvalidParameter);
  // A configuration "folder" that is a file: nothing can be made inside.
  testing_platform::WriteWholeFile(scratch.File("plain"), "x");
  ::setenv("XDG_CONFIG_HOME", scratch.File("plain").c_str(), 1);
  // Any failure code will do here; what is fixed is that the specification comes back empty.
  EXPECT_NE(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder), noErr);
  EXPECT_TRUE(IsEmptyFileSpec(folder));
}

TEST(GetDefaultFileSpec, TheFolderOfTheExecutable) {
  FSSpec spec;
  ASSERT_EQ(GetDefaultFileSpec(&spec), noErr);
  EXPECT_EQ(spec.name[0], 0);
  // On Linux /proc/self/exe is a link to the running binary, which gives the expected folder
  // without going through the kit.
  EXPECT_EQ(fs::path(spec.folder), fs::read_symlink("/proc/self/exe").parent_path());
  {
    ScratchFolder scratch;
    // The override lasts as long as this object. The checks after the block show that the real
    // program folder is back once it is destroyed.
    testing_platform::FixedProgramFolder fixed(scratch.Path());
    ASSERT_EQ(GetDefaultFileSpec(&spec), noErr);
    EXPECT_EQ(std::string(spec.folder), scratch.Path());
  }
  ASSERT_EQ(GetDefaultFileSpec(&spec), noErr);
  EXPECT_EQ(fs::path(spec.folder), fs::read_symlink("/proc/self/exe").parent_path());
}

TEST(Alias, RoundTripsFilesFoldersAndTheEmptySpecification) {
  ScratchFolder scratch;
  fs::create_directories(scratch.File("libs/more"));
  testing_platform::WriteWholeFile(scratch.File("libs/parts.lib"), "x");
  FSSpec file, folder, root, empty;
  ASSERT_EQ(FSMakeFSSpec(scratch.File("libs"), "parts.lib", &file), noErr);
  ASSERT_EQ(FSMakeFSSpec(scratch.File("libs/more"), "", &folder), noErr);
  ASSERT_EQ(FSMakeFSSpec("/", "", &root), noErr);
  // FSMakeFSSpec does not fill this one, so it is zeroed by hand.
  std::memset(&empty, 0, sizeof empty);

  // The expected block is four 0xFF bytes, the absolute path and one zero, so the root takes 4 + 1
  // + 1 = 6 bytes. The empty specification is five zeros: a zero marker and an empty path. Files
  // and folders are stored alike, so the bytes do not tell which one a path names.
  struct Case {
    const FSSpec* spec;
    std::string bytes;
  } cases[] = {
      {&file, std::string(4, '\xFF') + scratch.File("libs/parts.lib") + '\0'},
      {&folder, std::string(4, '\xFF') + scratch.File("libs/more") + '\0'},
      {&root, std::string(4, '\xFF') + "/" + '\0'},
      {&empty, std::string(5, '\0')},
  };
  for (const auto& c : cases) {
    Handle alias = 0;
    ASSERT_EQ(NewAlias(c.spec, &alias), noErr);
    EXPECT_EQ(HandleBytes(alias), c.bytes);
    FSSpec back;
    // Starting at 1 makes the check below fail unless ResolveAlias itself clears the flag.
    Boolean changed = 1;
    ASSERT_EQ(ResolveAlias(alias, &back, &changed), noErr) << c.bytes;
    EXPECT_FALSE(changed);
    // The stored path is one joined string, yet it must split again as before: "parts.lib" returns
    // as the name with "libs" as the folder, while "libs/more" returns whole with an empty name.
    EXPECT_STREQ(back.folder, c.spec->folder);
    EXPECT_EQ(PStrToString(back.name), PStrToString(c.spec->name));
    DisposeHandle(alias);
  }
}

TEST(Alias, UpdateRewritesInPlaceAndSaysWhetherItChanged) {
  ScratchFolder scratch;
  FSSpec a, b;
  ASSERT_EQ(FSMakeFSSpec(scratch.Path(), "", &a), noErr);
  fs::create_directory(scratch.File("deeper-folder"));
  // This path is 14 characters longer than the first ("/deeper-folder"), so the update has to
  // enlarge the block while the caller's handle stays the same.
  ASSERT_EQ(FSMakeFSSpec(scratch.File("deeper-folder"), "", &b), noErr);
  Handle alias = 0;
  ASSERT_EQ(NewAlias(&a, &alias), noErr);
  Boolean changed = 0;
  ASSERT_EQ(UpdateAlias(&a, alias, &changed), noErr);
  EXPECT_FALSE(changed);
  ASSERT_EQ(UpdateAlias(&b, alias, &changed), noErr);
  EXPECT_TRUE(changed);
  FSSpec back;
  // The changed flag is optional, and null is passed when it is not wanted.
  ASSERT_EQ(ResolveAlias(alias, &back, nullptr), noErr);
  EXPECT_EQ(std::string(back.folder), scratch.File("deeper-folder"));
  EXPECT_EQ(UpdateAlias(&a, 0, &changed), kErrInvalidHandle);
  DisposeHandle(alias);
}

TEST(Alias, WhatIsGoneResolvesToACodeAndAnEmptySpecification) {
  ScratchFolder scratch;
  fs::create_directories(scratch.File("old/inner"));
  testing_platform::WriteWholeFile(scratch.File("old/design.QBD"), "x");
  FSSpec file, folder;
  ASSERT_EQ(FSMakeFSSpec(scratch.File("old"), "design.QBD", &file), noErr);
  ASSERT_EQ(FSMakeFSSpec(scratch.File("old/inner"), "", &folder), noErr);
  Handle fileAlias = 0, folderAlias = 0;
  ASSERT_EQ(NewAlias(&file, &fileAlias), noErr);
  ASSERT_EQ(NewAlias(&folder, &folderAlias), noErr);

  FSSpec back;
  // Both aliases were made while their targets existed. Now the targets go but their parent "old"
  // stays, which gives kErrFileNotFound for the file and the folder alike.
  fs::remove(scratch.File("old/design.QBD"));
  fs::remove(scratch.File("old/inner"));
  EXPECT_EQ(ResolveAlias(fileAlias, &back, nullptr), kErrFileNotFound);
  EXPECT_TRUE(IsEmptyFileSpec(back));
  EXPECT_EQ(ResolveAlias(folderAlias, &back, nullptr), kErrFileNotFound);
  EXPECT_TRUE(IsEmptyFileSpec(back));
  // With the parent gone too, the same aliases give kErrPathNotFound, so the code tells a missing
  // entry from a missing folder above it.
  fs::remove_all(scratch.File("old"));
  EXPECT_EQ(ResolveAlias(fileAlias, &back, nullptr), kErrPathNotFound);
  EXPECT_EQ(ResolveAlias(folderAlias, &back, nullptr), kErrPathNotFound);
  EXPECT_TRUE(IsEmptyFileSpec(back));
  DisposeHandle(fileAlias);
  DisposeHandle(folderAlias);
}

TEST(Alias, BlocksThatAreNotAliasesAreRefused) {
  const std::string marker(4, '\xFF');
  // Each case breaks one rule of the block's layout. Four zeros are one byte short of the
  // five-byte empty alias, and the long path is a slash plus PATH_MAX letters, which is over the
  // system's limit even before its terminating zero.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty block", ""},
      {"shorter than the empty alias", std::string(4, '\0')},
      {"another marker", std::string("\x01\x02\x03\x04/tmp", 8) + '\0'},
      {"no terminating zero", marker + "/tmp"},
      {"only the marker", marker},
      {"a relative path", marker + "tmp/x" + '\0'},
      {"an empty path", marker + '\0'},
      {"zero marker with a path", std::string(4, '\0') + "/tmp" + '\0'},
      {"a path too long", marker + "/" + std::string(PATH_MAX, 'a') + '\0'},
  };
  for (const auto& c : cases) {
    Handle h = HandleOf(c.bytes);
    FSSpec back;
    // The filler makes the specification plainly not empty, so the check below passes only if
    // ResolveAlias clears it when it refuses a block.
    std::memset(&back, 0x55, sizeof back);
    EXPECT_EQ(ResolveAlias(h, &back, nullptr), kErrInvalidParameter) << c.what;
    EXPECT_TRUE(IsEmptyFileSpec(back)) << c.what;
    DisposeHandle(h);
  }
  FSSpec back;
  // No handle at all has its own code, apart from a handle whose contents are wrong.
  EXPECT_EQ(ResolveAlias(0, &back, nullptr), kErrInvalidHandle);
  // Bytes after the terminating zero are not the path's.
  Handle trailing = HandleOf(marker + "/" + '\0' + "junk");
  EXPECT_EQ(ResolveAlias(trailing, &back, nullptr), noErr);
  EXPECT_STREQ(back.folder, "/");
  DisposeHandle(trailing);
}

}  // namespace
