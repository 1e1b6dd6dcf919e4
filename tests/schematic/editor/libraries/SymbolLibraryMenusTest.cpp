// The symbol libraries in the editor's menus: the symbol menu of the open
// library, the list of every symbol name of every known folder, and the
// library search, over libraries written in scratch folders (one of them
// read-only, one not a symbol library).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Menus.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/LibraryFolderChecks.h"

using namespace sheet_fixture;
using library_folder_checks::FolderSpec;

namespace {

// The functions under test work on the global gSymbolLibraryFolders and on the menus, so SetUp
// fills both from nothing and TearDown empties them again. The libraries are real files in
// scratch_.
class SymbolLibraryMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
    ResetMenus();
    // Folder 1 "first": Alpha (RES, GATE) and a file of another version;
    // folder 2 "second": Beta (74HC00, RESPACK), read-only.
    first_ = library_folder_checks::NewFolder(scratch_, "first");
    second_ = library_folder_checks::NewFolder(scratch_, "second");
    Library(first_ + "/Alpha.SLB", {"RES", "GATE"});
    // The name ends like a library's but the content is filler. The tests expect its folder to
    // list and search as if only Alpha were there.
    testing_platform::WriteWholeFile(first_ + "/Old.SLB", std::string(7714, '\x01'));
    Library(second_ + "/Beta.SLB", {"74HC00", "RESPACK"});
    std::filesystem::permissions(second_ + "/Beta.SLB", std::filesystem::perms::owner_read);
    // The order of this loop gives the folders their numbers, 1 for first_ and 2 for second_,
    // which the tests compare with place.folder and with current.
    for (const std::string& folder : {first_, second_}) {
      FSSpec spec = FolderSpec(folder);
      ListFolderLibraries(&gSymbolLibraryFolders, &spec, 3);
    }
    SelectFolderLibrary(&gSymbolLibraryFolders, 1);
  }
  void TearDown() override {
    // scratch_ is a member and outlives TearDown, so the file is still there to have its
    // permissions given back.
    std::filesystem::permissions(second_ + "/Beta.SLB", std::filesystem::perms::owner_all);
    CloseSymbolLibrary();
    // Rebuilt after the close, because a rebuild with no library open is what takes the symbol
    // menu away.
    BuildLibrarySymbolMenu();
    ResetLibraryFolders(&gSymbolLibraryFolders);
    ResetMenus();
    SetResourceProgram(previous_);
  }
  // A library holding symbols of those names, left closed.
  void Library(const std::string& path, std::initializer_list<const char*> names) {
    // ASSERT_TRUE returns from this helper only. SetUp goes on after a failure here, though the
    // test is marked as failed.
    ASSERT_TRUE(WriteTestLibrary(path, names)) << path;
  }
  // Menu items count from 1. Without a symbol menu the result is an empty list, not a failure.
  std::vector<std::string> SymbolItems() {
    std::vector<std::string> items;
    MenuRef menu = GetMenuHandle(kLibrarySymbolMenuId);
    for (int16_t i = 1; menu && i <= CountMenuItems(menu); ++i) items.push_back(GetMenuItemText(menu, i));
    return items;
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  std::string previous_, first_, second_;
};

TEST_F(SymbolLibraryMenus, TheSymbolMenuListsTheOpenLibrarysEntriesOrEmpty) {
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpecFromPath(first_ + "/Alpha.SLB", &spec), noErr);
  ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  NoteSymbolLibraryOpened(&gSymbolLibraryFolders);
  EXPECT_TRUE(SymbolMenuExists());
  MenuRef menu = GetMenuHandle(kLibrarySymbolMenuId);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuTitle(menu), "Alpha");
  EXPECT_EQ(SymbolItems(), (std::vector<std::string>{"RES", "GATE"}));
  EXPECT_EQ(GetMenuItemCommandID(menu, 2), 1502);
  EXPECT_TRUE(IsMenuItemChecked(menu, 1));
  EXPECT_EQ(gSymbolLibraryFolders.current, 1);

  FSSpec empty{};
  ASSERT_EQ(FSMakeFSSpecFromPath(first_ + "/Empty.SLB", &empty), noErr);
  ASSERT_EQ(CreateSymbolLibraryFile(&empty, nullptr), noErr);
  ASSERT_EQ(OpenSymbolLibrary(&empty), noErr);
  BuildLibrarySymbolMenu();
  // A library without symbols still has a menu, with one disabled item as a placeholder. Only
  // closing the library removes the menu.
  EXPECT_EQ(SymbolItems(), (std::vector<std::string>{"EMPTY"}));
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kLibrarySymbolMenuId), 1));
  CloseSymbolLibrary();
  BuildLibrarySymbolMenu();
  EXPECT_FALSE(SymbolMenuExists());
  EXPECT_EQ(GetMenuHandle(kLibrarySymbolMenuId), nullptr);
}

TEST_F(SymbolLibraryMenus, AllSymbolNamesAreCollectedSortedAlsoFromReadOnlyLibraries) {
  // SetUp leaves folder 1 current. Choosing 2 here lets the last check tell a restored folder from
  // one that was merely reset to the first.
  SelectFolderLibrary(&gSymbolLibraryFolders, 2);
  SymbolNameList list;
  ASSERT_TRUE(CollectLibrarySymbolNames(&gSymbolLibraryFolders, &list));
  std::vector<std::string> names;
  for (const SymbolNameRecord& r : list.names) names.push_back(r.name);
  // The names of both folders are merged into one order: digits come before letters, and RES
  // before RESPACK, which begins with it.
  EXPECT_EQ(names, (std::vector<std::string>{"74HC00", "GATE", "RES", "RESPACK"}));
  ASSERT_EQ(list.libraries.size(), 2u);
  const SymbolNameRecord* found = FindSymbolName(list, "respack");
  ASSERT_NE(found, nullptr);
  // The lookup ignores case. The ordinal is the symbol's place in its own library, where RESPACK
  // is second, not its place in the sorted list, where it is fourth; library is an index into
  // list.libraries.
  EXPECT_EQ(found->ordinal, 2);
  EXPECT_EQ(list.libraries[found->library].fileName, "Beta.SLB");
  EXPECT_EQ(found->classId, 3u);
  EXPECT_EQ(FindSymbolName(list, "NONE"), nullptr);
  EXPECT_EQ(gSymbolLibraryFolders.current, 2);  // the folder current before
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(SymbolLibraryMenus, SearchingForTheEmptyNameFromTheStartFindsTheFirstSymbol) {
  std::string name;
  SymbolSearchPlace place;
  ASSERT_TRUE(SearchLibrariesForSymbol(&gSymbolLibraryFolders, &name, true, &place));
  // The search goes in the library's own order. In sorted order GATE would have come before RES.
  EXPECT_EQ(name, "RES");
  EXPECT_EQ(place.folder, 1);
  EXPECT_EQ(place.ordinal, 1);
}

TEST_F(SymbolLibraryMenus, APartOfANameInAnyCaseFindsTheSymbolSpelledAsItIs) {
  // The name is both the text sought and the result: "hc0" is replaced by the full "74HC00". That
  // is why it is set again before each further search below.
  std::string name = "hc0";
  SymbolSearchPlace place;
  ASSERT_TRUE(SearchLibrariesForSymbol(&gSymbolLibraryFolders, &name, true, &place));
  EXPECT_EQ(name, "74HC00");
  EXPECT_EQ(place.folder, 2);
  EXPECT_EQ(gSymbolLibraryFolders.current, 2);  // the found folder stays current
  // Continuing finds the next match, then nothing; the folder before stays.
  name = "res";
  // With true the search starts over at folder 1, although the search before left folder 2
  // current.
  ASSERT_TRUE(SearchLibrariesForSymbol(&gSymbolLibraryFolders, &name, true, &place));
  EXPECT_EQ(name, "RES");
  name = "res";
  // With false it goes on after RES: GATE and 74HC00 do not contain "res", so RESPACK in folder 2
  // is next.
  ASSERT_TRUE(SearchLibrariesForSymbol(&gSymbolLibraryFolders, &name, false, &place));
  EXPECT_EQ(name, "RESPACK");
  EXPECT_EQ(place.folder, 2);
  name = "res";
  // The search does not wrap round to RES. Item 0 marks that nothing was found.
  EXPECT_FALSE(SearchLibrariesForSymbol(&gSymbolLibraryFolders, &name, false, &place));
  EXPECT_EQ(place.item, 0);
  EXPECT_EQ(gSymbolLibraryFolders.current, 2);
}

TEST_F(SymbolLibraryMenus, NothingIsSearchedWithoutFolders) {
  // This undoes the folders SetUp listed. TearDown resets them a second time, so a reset of an
  // empty list has to work.
  ResetLibraryFolders(&gSymbolLibraryFolders);
  std::string name;
  SymbolSearchPlace place;
  EXPECT_FALSE(SearchLibrariesForSymbol(&gSymbolLibraryFolders, &name, true, &place));
}

}  // namespace
