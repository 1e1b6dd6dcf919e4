// The folders of footprint libraries: opening a library makes its folder
// known and current, and the search for a footprint steps through every
// library of every known folder.
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "tests/board/support/LibraryFixture.h"
#include "tests/support/LibraryFolderChecks.h"

namespace {

using namespace library_test;
using library_folder_checks::FolderSpec;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

// Where a search found a footprint (item 0: nowhere).
struct Found {
  std::string name;
  int16_t folder = 0, item = 0;
  uint16_t ordinal = 0;
};

class Folders : public LibraryTest {
 protected:
  std::string Folder(const std::string& name) { return library_folder_checks::NewFolder(scratch_, name); }
  static std::set<std::string> LibsItems() { return library_folder_checks::LibsItems(gFootprintFolders); }
  static Found Find(const std::string& name, bool fromStart, bool partial, Found from = Found(), int32_t classId = 0) {
    Str255 n;
    CToPStr(name.c_str(), n);
    Found f = from;
    FindFootprintInFolders(n, classId, fromStart, partial, &f.folder, &f.item, &f.ordinal);
    f.name = PStrToString(n);
    return f;
  }
};

TEST_F(Folders, OpeningALibraryMakesItsFolderKnownAndCurrent) {
  std::string a = Folder("a"), b = Folder("b");
  WriteNumberedLibrary(a + "/First.PLB", 1);
  WriteNumberedLibrary(b + "/Second.PLB", 2);
  ASSERT_TRUE(OpenOn(kChannelExternal1, a + "/First.PLB"));
  ASSERT_TRUE(OpenOn(kChannelExternal2, b + "/Second.PLB"));
  FSSpec bs = FolderSpec(b);
  EXPECT_EQ(gFootprintFolders.current, FindFolderMenuItem(&gFootprintFolders, &bs));
  EXPECT_TRUE(IsMenuItemChecked(GetMenuHandle(kFoldersMenuId), gFootprintFolders.current));
  EXPECT_EQ(LibsItems(), std::set<std::string>{"Second"});
  EXPECT_EQ(FindOpenLibraryMenuItem(), kFirstLibraryItem + 1);
  // The folder menu's command lists the other folder.
  FSSpec as = FolderSpec(a);
  SelectFolderLibrary(&gFootprintFolders, FindFolderMenuItem(&gFootprintFolders, &as));
  EXPECT_EQ(LibsItems(), std::set<std::string>{"First"});
  EXPECT_EQ(FindOpenLibraryMenuItem(), 0);  // EXT2's library is not listed here
}

TEST_F(Folders, TheSearchStepsThroughEveryMatchOfEveryFolderReadOnly) {
  std::string a = Folder("a"), b = Folder("b");
  {
    TestFootprint r1(2, 1, 5), r2(2, 1, 6), c1(2, 1, 5);
    WriteLibrary(a + "/Res.PLB", {{"R0805", &r1.Get()}, {"r0603", &r2.Get()}});
    WriteLibrary(b + "/Caps.PLB", {{"C0805", &c1.Get()}});
  }
  WriteNumberedLibrary(b + "/Other.PLB", 2, "X");
  ::chmod((a + "/Res.PLB").c_str(), 0444);
  std::string resBefore = ReadWholeFile(a + "/Res.PLB");
  FSSpec as = FolderSpec(a), bs = FolderSpec(b);
  ListFolderLibraries(&gFootprintFolders, &as, 2);
  ListFolderLibraries(&gFootprintFolders, &bs, 2);
  CheckLibraryMenuItem(&gFootprintFolders, &bs);
  int16_t before = gFootprintFolders.current;

  Found f = Find("r0805", true, false);
  ASSERT_NE(f.item, 0);
  EXPECT_EQ(f.name, "R0805");  // its own case
  EXPECT_EQ(f.folder, FindFolderMenuItem(&gFootprintFolders, &as));
  EXPECT_EQ(f.ordinal, 1);
  // Partial matches, stepping on from each result.
  std::vector<std::string> partial;
  Found p = Find("0805", true, true);
  while (p.item != 0) {
    partial.push_back(p.name);
    p = Find("0805", false, true, p);
  }
  EXPECT_EQ(partial, (std::vector<std::string>{"R0805", "C0805"}));
  EXPECT_EQ(gFootprintFolders.current, before);  // nothing more: the folder before is current again
  // An empty name matches every footprint; a class ID passes over the others.
  int all = 0;
  for (Found e = Find("", true, false); e.item != 0; e = Find("", false, false, e)) ++all;
  EXPECT_EQ(all, 5);
  Found byClass = Find("", true, false, Found(), 6);
  EXPECT_EQ(byClass.name, "r0603");
  int32_t compared = gFootprintSearchComparisons;
  Found none = Find("NOPE", true, false);
  EXPECT_EQ(none.item, 0);
  EXPECT_EQ(gFootprintSearchComparisons - compared, 5);
  EXPECT_EQ(ReadWholeFile(a + "/Res.PLB"), resBefore);
}

TEST_F(Folders, TheLibraryOpenOnTheChannelIsSearchedThroughItsOpenFile) {
  std::string a = Folder("open");
  WriteNumberedLibrary(a + "/Mine.PLB", 3, "M");
  std::string newer = a + "/Newer.PLB";
  WriteNumberedLibrary(newer, 1, "N");
  std::string bytes = ReadWholeFile(newer);
  uint16_t version = 818;
  std::memcpy(bytes.data(), &version, 2);
  WriteWholeFile(newer, bytes);
  ASSERT_TRUE(OpenOn(kChannelExternal1, a + "/Mine.PLB"));
  int16_t fileRef = Channel()->fileRef;
  SelectChannelFootprint(2, false);
  // From after the channel's selection in its own library.
  Found f = Find("M", false, true, Found{"", 0, 0, 65535});
  EXPECT_EQ(f.name, "M3");
  EXPECT_EQ(Channel()->fileRef, fileRef);
  LoadedSymbol s{};
  EXPECT_TRUE(LoadLibrarySymbol(Channel()->directoryHead, &s));  // still open and readable
  FreeLoadedSymbol(&s, true);
  EXPECT_EQ(Find("N1", true, false).name, "N1");  // version 818 is searched
  std::memcpy(bytes.data(), "\x33\x03", 2);       // 819 is not
  WriteWholeFile(newer, bytes);
  EXPECT_EQ(Find("N1", true, false).item, 0);
}

}  // namespace
