// The package list window of a packaging file: a scrolling list of package
// names with the package count below. The person selects packages, creates,
// cuts, copies, pastes, duplicates, deletes and reverts them, opens their
// package windows and finds packages by name or class ID; changes stay in the
// document until Save.
//
//   OpenPackageListWindow(document);   // or brings it to the front
//   ...
//   ClosePackageListWindow(document);  // when the document closes
#pragma once

#include <string>

#include "packager/document/PackageDocument.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

namespace packager {

enum class FindField : int16_t { kName = 1, kClassId = 2 };
enum class FindMode : int16_t { kContaining = 1, kBeginning = 2, kEnding = 3, kMatching = 4 };

struct FindSettings {
  FindField field = FindField::kName;
  FindMode mode = FindMode::kContaining;
  std::string text;
};
extern FindSettings gFindSettings;

WindowRef OpenPackageListWindow(PackageDocument* document);
void ClosePackageListWindow(PackageDocument* document);
// Redraws the list and its count after the entries changed.
void RedrawPackageList(PackageDocument* document);
uint8_t PackageListWindowProc(WindowRef window, const WindowMessage* message);
bool AdjustPackageListMenus(MenuAdjustRecord* record);
bool DoPackageListCommand(PackageDocument* document, uint16_t command);

// The find rule: compared in upper case; an empty candidate never matches.
bool MatchFindText(const std::string& candidate, const std::string& findText, FindMode mode);
// Finds from the entry after the first selected one to the end of the list;
// false (with a beep) when nothing matches.
bool FindPackage(PackageDocument* document, bool again);

// Copies of the selected entries (the abort flag set and nothing kept when
// memory runs short).
PackageDocument* CopySelectedEntries(PackageDocument* document);
// Duplicates of the clipboard's entries at the end of the list, selected.
bool PasteEntries(PackageDocument* clipboard, PackageDocument* document);
void DuplicateSelectedEntries(PackageDocument* document);
void DeleteSelectedEntries(PackageDocument* document);
void CreatePackageEntry(PackageDocument* document);

}  // namespace packager
