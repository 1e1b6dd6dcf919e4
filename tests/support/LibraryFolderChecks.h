// What library folder tests share: folders made in a scratch folder, their
// specifications, and the library items of a Libs menu.
//
//   FSSpec spec = library_folder_checks::FolderSpec(NewFolder(scratch, "libs"));
//   EXPECT_EQ(library_folder_checks::LibsItems(list), (std::set<std::string>{"Alpha"}));
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "platform/core/Files.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Menus.h"
#include "suite/library/LibraryFolders.h"

namespace library_folder_checks {

// The folder (and those above it) made in the scratch folder; its path.
inline std::string NewFolder(const testing_platform::ScratchFolder& scratch, const std::string& name) {
  std::string path = scratch.File(name);
  std::filesystem::create_directories(path);
  return path;
}

inline FSSpec FolderSpec(const std::string& path) {
  FSSpec spec{};
  FSMakeFSSpec(path, "", &spec);
  return spec;
}

// The texts of the library items of the list's Libs menu.
inline std::set<std::string> LibsItems(const LibraryFolderList& list) {
  std::set<std::string> items;
  MenuRef libs = GetMenuHandle(list.menus.libsMenuId);
  for (int16_t i = list.menus.firstLibraryItem; libs && i <= CountMenuItems(libs); ++i)
    items.insert(GetMenuItemText(libs, i));
  return items;
}

}  // namespace library_folder_checks
