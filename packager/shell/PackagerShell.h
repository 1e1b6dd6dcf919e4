// What every window of the packager shares: the command ids, the window kinds,
// the menu-adjust steps every hook begins and ends with, the Window menu, the
// confirmation dialogs and alerts, the Delete key and the clipboards.
//
//   bool AdjustSomeWindowMenus(MenuAdjustRecord* record) {
//     PrepareMenuItem(record);
//     ... decide record->enabled ...
//     FinishMenuItem(record);
//     return true;   // every hook decides every item
//   }
#pragma once

#include <string>

#include "packager/document/PackageDocument.h"
#include "platform/ui/Menus.h"

namespace packager {

constexpr const char* kPackagerAppName = "Quorl-Binder";

enum PackagerCommand : uint16_t {
  kFileMenuCommand = 200,
  kNewFileCommand = 201,
  kOpenFileCommand = 202,
  kCloseFileCommand = 203,
  kSaveFileCommand = 204,
  kSaveAsTextCommand = 205,
  kExitCommand = 208,
  kRevertFileCommand = 210,
  kEditMenuCommand = 300,
  kUndoCommand = 301,
  kCutRowsCommand = 302,
  kCopyRowsCommand = 303,
  kPasteRowsCommand = 304,
  kDeleteRowsCommand = 305,
  kSelectAllCommand = 306,
  kDuplicateCommand = 310,
  kPackageMenuCommand = 400,
  kCreateCommand = 401,
  kOpenEditorCommand = 402,
  kRevertPackageCommand = 403,
  kFindCommand = 404,
  kFindAgainCommand = 405,
  kWindowMenuCommand = 500,
  kHelpMenuCommand = 600,
  kAboutCommand = 32050,
};

enum PackagerWindowKind : int16_t {
  kPackageListWindowKind = 101,
  kPackageWindowKind = 102,
  kRowWindowKind = 103,
};

enum PackagerDialogId : int32_t {
  kFindDialogId = 1001,
  kAboutDialogId = 1004,
  kSaveChangesDialogId = 1005,
  kConfirmProceedDialogId = 1006,
  kConfirmDialogId = 1007,
};

constexpr const char* kInsufficientMemoryText = "The operation could not be completed due to insufficient memory!";

// Set by Exit, cleared by every other File command: the save question's wording.
extern bool gQuitting;
// The package-list clipboard: a document without a file holding copies.
extern PackageDocument* gPackageListClipboard;

// ---- Menu adjusting --------------------------------------------------------------------

void PrepareMenuItem(MenuAdjustRecord* record);
void FinishMenuItem(MenuAdjustRecord* record);
// Whether a File menu item is enabled (the hooks of every window use it).
bool AdjustPackagerFileMenu(uint16_t command);
// What every window's hook decides alike: the menu titles, Help and About
// enabled, the Window menu as PrepareMenuItem left it, the File menu's items
// by AdjustPackagerFileMenu. False for the items the window decides itself.
bool AdjustCommonMenuItem(MenuAdjustRecord* record);
// The global hook: with no window of the program in front.
bool AdjustPackagerMenus(MenuAdjustRecord* record);
void BuildPackagerWindowMenu(WindowRef front);
WindowRef WindowMenuEntry(int n);  // from 1; nullptr when none

// The Delete key (and Backspace when allowed) sends Delete when it is enabled.
bool HandleDeleteKey(WindowRef window, int16_t key, bool backspaceAllowed);

// ---- Dialogs and alerts ----------------------------------------------------------------

bool ConfirmProceed(const std::string& message);
bool ConfirmDiscardChanges(const std::string& name);
// True (refused) for 17 or more windows, or when the person cancelled.
bool ConfirmOpenWindows(int count);
void ReportInsufficientMemory();
// The progress of an index being built: "Updating Index..." in the status
// window from its start to its end, the watch cursor at each step.
void ShowIndexProgress(int16_t phase);
// 1 Save, 2 Cancel, 3 Discard.
int16_t AskSaveChanges(const std::string& fileName);

// Empties the text scrap and frees the other clipboards (every Cut and Copy).
void ClearPackagerClipboards();
// Frees the packager's own clipboards and leaves the system's alone (at quit).
void DisposePackagerClipboards();
// The package windows' section clipboard, freed with the others: its freeing
// is handed down by the window room at start-up (InstallPackageWindowHooks;
// none: there is none to free).
void HandSectionClipboardFreeing(void (*free)());
bool SectionClipboardFreeingHanded();

}  // namespace packager
