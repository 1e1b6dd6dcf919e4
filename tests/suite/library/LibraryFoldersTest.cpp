// Library folders: registering and listing folders, the limits of listed
// libraries and of 32 folders, the Libs menu, and the walk of the searches
// through every library of every known folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Menus.h"
#include "suite/library/LibraryFolders.h"
#include "tests/support/LibraryFolderChecks.h"

namespace {

using library_folder_checks::FolderSpec;
using testing_platform::WriteWholeFile;

// The same text is handed to the list and expected back in the alert, so the limit test compares
// against this one constant.
constexpr const char* kTooMany = "More libraries than can be listed.";

// Menus and the resource program outlive a single test, so the fixture resets both around each
// one. The list, the scratch folder and the presenter, which records messages for the tests to
// read, are new for every test.
class LibraryFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept so that TearDown can put back whichever program's resources were in use before.
    previous_ = ResourceProgram();
    // The Libs menu's resource: the board editor's library pop-up (its items
    // above the folders are 1..5).
    SetResourceProgram("boardeditor");
    ResetMenus();
  }
  void TearDown() override {
    ResetLibraryFolders(&list_);
    ResetMenus();
    SetResourceProgram(previous_);
  }

  std::string Folder(const std::string& name) { return library_folder_checks::NewFolder(scratch_, name); }
  // A library file: the folders look at names only.
  static void Library(const std::string& path) { WriteWholeFile(path, "library"); }
  // A set, because the tests do not rely on the order in which a folder's libraries are listed.
  std::set<std::string> LibsItems() const { return library_folder_checks::LibsItems(list_); }
  // Menu items count from 1. Without a Folders menu the handle is null and the result is empty.
  std::vector<std::string> FolderItems() const {
    std::vector<std::string> items;
    MenuRef folders = GetMenuHandle(list_.menus.foldersMenuId);
    for (int16_t i = 1; folders && i <= CountMenuItems(folders); ++i) items.push_back(GetMenuItemText(folders, i));
    return items;
  }

  // 6600 is the Libs menu and 6700 its Folders submenu; libraries start at item 8, and at most 3
  // of them are listed, a limit low enough to pass with four small files.
  LibraryFolderList list_{{6600, 6700, 8, 3, ".LIB", kTooMany}};
  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  std::string previous_;
};

TEST_F(LibraryFolders, RegisteringKnowsFoldersThatHoldLibrariesOneLevelDown) {
  std::string root = Folder("libs");
  Library(root + "/Alpha.LIB");
  // The lower-case ending must match ".LIB" as well.
  Library(root + "/beta.lib");
  WriteWholeFile(root + "/notes.txt", "not a library");
  Folder("libs/empty");
  std::string sub = Folder("libs/smd");
  Library(sub + "/Chips.LIB");
  std::string deeper = Folder("libs/smd/deeper");
  Library(deeper + "/Deep.LIB");
  FSSpec spec = FolderSpec(root);
  EXPECT_TRUE(WarnTooManyLibraries(&list_, &spec, 1));
  std::vector<std::string> folders = FolderItems();
  // Sorted first, since the order in which subfolders are registered is not part of the check.
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"libs", "smd"}));
  EXPECT_EQ(LibraryFolderCount(&list_), 2);
  EXPECT_GE(FindFolderMenuItem(&list_, &spec), 1);
  FSSpec deep = FolderSpec(deeper);
  // This folder does hold a library, but it lies two levels below the root, and registering goes
  // down only one.
  EXPECT_EQ(FindFolderMenuItem(&list_, &deep), -1);
  // The Libs menu in its full form lists the folder's libraries from item 8.
  SelectFolderLibrary(&list_, FindFolderMenuItem(&list_, &spec));
  MenuRef libs = GetMenuHandle(6600);
  ASSERT_NE(libs, nullptr);
  EXPECT_EQ(GetMenuItemText(libs, 6), "Folders");
  EXPECT_EQ(GetMenuItemSubmenu(libs, 6), 6700);
  EXPECT_EQ(LibsItems(), (std::set<std::string>{"Alpha", "beta"}));
  // Two libraries from item 8 on take items 8 and 9.
  EXPECT_EQ(LastLibraryMenuItem(&list_), 9);
  for (int16_t item = 8; item <= 9; ++item) {
    FSSpec path{};
    ASSERT_TRUE(FolderLibraryPath(&list_, item, &path));
    EXPECT_TRUE(FSpExists(&path)) << FSSpecPath(path);  // the file's own name, ".lib" kept
    EXPECT_EQ(GetMenuItemCommandID(libs, item), 6600 + item);
    // The item found is reported one higher than its place in the menu: the library at item 8
    // gives 9. An unlisted library gives 0, as checked below.
    EXPECT_EQ(FindLibraryMenuItem(&list_, &path), item + 1);
  }
  FSSpec none{};
  // Items 7 and 10 lie just outside the listed range of 8 to 9, so neither has a path.
  EXPECT_FALSE(FolderLibraryPath(&list_, 7, &none));
  EXPECT_FALSE(FolderLibraryPath(&list_, 10, &none));
  FSSpec unlisted;
  FSMakeFSSpecFromPath(sub + "/Chips.LIB", &unlisted);
  // Chips.LIB exists and its folder is registered, but the Libs menu shows the root folder's
  // libraries at this point.
  EXPECT_EQ(FindLibraryMenuItem(&list_, &unlisted), 0);
  // A folder without libraries is not registered.
  FSSpec empty = FolderSpec(scratch_.File("libs/empty"));
  EXPECT_FALSE(WarnTooManyLibraries(&list_, &empty, 1));
  EXPECT_EQ(FindFolderMenuItem(&list_, &empty), -1);
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(LibraryFolders, LibrariesBeyondTheListedAreReportedOnceAndOnlyWhenThereIsAMessage) {
  std::string root = Folder("many");
  // One file more than the limit of 3.
  for (int i = 0; i < 4; ++i) Library(root + "/L" + std::to_string(i) + ".LIB");
  FSSpec spec = FolderSpec(root);
  ListFolderLibraries(&list_, &spec, 2);
  EXPECT_EQ(LibsItems().size(), 3u);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, kTooMany);

  // Forgets the folder, so that the second listing meets the limit afresh.
  ResetLibraryFolders(&list_);
  list_.menus.tooManyMessage = nullptr;
  ListFolderLibraries(&list_, &spec, 2);
  EXPECT_EQ(LibsItems().size(), 3u);
  // Still the one message from the first listing: a null message silences the report, while the
  // limit of 3 holds.
  EXPECT_EQ(presenter_.Messages().size(), 1u);
}

TEST_F(LibraryFolders, The33rdFolderIsNotAdded) {
  for (int i = 0; i < 33; ++i) {
    std::string folder = Folder("f" + std::to_string(i));
    Library(folder + "/Lib.LIB");
    FSSpec spec = FolderSpec(folder);
    ListFolderLibraries(&list_, &spec, 2);
  }
  EXPECT_EQ(FolderItems().size(), 32u);
  // Names count from f0, so f32 is the 33rd folder.
  FSSpec last = FolderSpec(scratch_.File("f32"));
  EXPECT_EQ(FindFolderMenuItem(&list_, &last), -1);
  // A folder's command is the submenu's id plus its item: 6700 + 32 = 6732.
  EXPECT_EQ(GetMenuItemCommandID(GetMenuHandle(6700), 32), 6732);
}

TEST_F(LibraryFolders, ACheckedFolderIsCurrentAndOnlyItsItemIsChecked) {
  std::string a = Folder("a"), b = Folder("b");
  Library(a + "/First.LIB");
  Library(b + "/Second.LIB");
  FSSpec as = FolderSpec(a), bs = FolderSpec(b);
  ListFolderLibraries(&list_, &as, 2);
  ListFolderLibraries(&list_, &bs, 0);
  CheckLibraryMenuItem(&list_, &bs);
  const int16_t ka = FindFolderMenuItem(&list_, &as), kb = FindFolderMenuItem(&list_, &bs);
  EXPECT_EQ(list_.current, kb);
  MenuRef folders = GetMenuHandle(6700);
  EXPECT_TRUE(IsMenuItemChecked(folders, kb));
  EXPECT_FALSE(IsMenuItemChecked(folders, ka));
  // Selecting by item number moves the check mark and also refills the Libs menu with that
  // folder's libraries.
  SelectFolderLibrary(&list_, ka);
  EXPECT_EQ(list_.current, ka);
  EXPECT_TRUE(IsMenuItemChecked(folders, ka));
  EXPECT_FALSE(IsMenuItemChecked(folders, kb));
  EXPECT_EQ(LibsItems(), std::set<std::string>{"First"});
}

// The walk of the searches: libraries in folder and item order from the
// place given, the ordinal given only for the first library; a hit keeps its
// folder current, nothing found brings the folder before back.
TEST_F(LibraryFolders, TheSearchWalkVisitsEveryLibraryFromThePlaceGiven) {
  std::string a = Folder("a"), b = Folder("b");
  Library(a + "/A1.LIB");
  Library(a + "/A2.LIB");
  Library(b + "/B1.LIB");
  FSSpec as = FolderSpec(a), bs = FolderSpec(b);
  ListFolderLibraries(&list_, &as, 2);
  ListFolderLibraries(&list_, &bs, 2);
  CheckLibraryMenuItem(&list_, &bs);
  // Folder b is current here while the walks start in a, so a folder left changed would show.
  const int16_t before = list_.current;
  const int16_t ka = FindFolderMenuItem(&list_, &as);

  std::vector<std::string> visits;
  std::string hitIn;
  // Notes each visit as name@ordinal, such as "B1.LIB@1", and reports ordinal 7 as the hit in the
  // library that hitIn names.
  auto search = [&](const FSSpec& library, uint16_t from, uint16_t* found) {
    visits.push_back(FSSpecName(library) + "@" + std::to_string(from));
    if (FSSpecName(library) == hitIn) {
      *found = 7;
      return LibrarySearchStep::kFound;
    }
    return LibrarySearchStep::kNext;
  };
  LibraryPlace found{};
  // The place is folder, item and ordinal; item 0 starts at the folder's first library.
  EXPECT_FALSE(SearchFolderLibraries(&list_, LibraryPlace{ka, 0, 3}, search, &found));
  ASSERT_EQ(visits.size(), 3u);
  // Only the ordinal is compared for folder a, because either of its two libraries may come first.
  // Folder b has just one, so its visit can be checked in full.
  EXPECT_EQ(visits[0].substr(visits[0].find('@')), "@3");  // the ordinal of the place
  EXPECT_EQ(visits[1].substr(visits[1].find('@')), "@1");
  EXPECT_EQ(visits[2], "B1.LIB@1");
  EXPECT_EQ(list_.current, before);

  visits.clear();
  hitIn = "B1.LIB";
  // Item 9 is the second library of a, so the walk visits that one and then B1.LIB.
  ASSERT_TRUE(SearchFolderLibraries(&list_, LibraryPlace{ka, 9, 1}, search, &found));
  EXPECT_EQ(visits.size(), 2u);  // from item 9 of the first folder on
  EXPECT_EQ(found.folder, FindFolderMenuItem(&list_, &bs));
  EXPECT_EQ(found.item, 8);
  EXPECT_EQ(found.ordinal, 7);
  EXPECT_EQ(list_.current, found.folder);

  // A failing search ends the walk where it is.
  visits.clear();
  // Fails on the first library it is given, so a second visit would mean the walk had gone on.
  auto failing = [&](const FSSpec& library, uint16_t, uint16_t*) {
    visits.push_back(FSSpecName(library));
    return LibrarySearchStep::kFailed;
  };
  EXPECT_FALSE(SearchFolderLibraries(&list_, LibraryPlace{ka, 0, 1}, failing, &found));
  EXPECT_EQ(visits.size(), 1u);
  // The hit before had left b current. A failure stays in the folder where it happened, unlike a
  // walk that finds nothing, which returns to the earlier folder.
  EXPECT_EQ(list_.current, ka);
}

}  // namespace
