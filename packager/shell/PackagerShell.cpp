/*
 * Decides which menu items are enabled, keeps the Window menu, runs the confirmation dialogs and
 * frees the clipboards. For each menu item, AdjustPackagerMenus calls PrepareMenuItem, sets the
 * enabled state and then calls FinishMenuItem. What they learn stays in file-level variables: the
 * File menu's heading refreshes the changed flag its items use, and the Window menu's heading
 * rebuilds the list its items look up, so a heading has to be adjusted before its items.
 */
#include "packager/shell/PackagerShell.h"

#include <algorithm>
#include <vector>

#include "kit/text/NaturalOrder.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Scrap.h"
#include "platform/ui/Windows.h"
#include "schematic/database/packages/PackageReference.h"

namespace packager {

bool gQuitting = false;
PackageDocument* gPackageListClipboard = nullptr;

namespace {

constexpr int kMaxWindowMenuEntries = 80;
constexpr int kManyWindows = 8;
constexpr int kTooManyWindows = 17;

bool gDeleteEnabled = false;
bool gFileHasChanges = false;
// Entry n - 1 stands behind command kWindowMenuCommand + n. A window may close after the list is
// built, so read it through WindowMenuEntry.
std::vector<WindowRef> gWindowMenu;

struct ConfirmRequest {
  std::string message;
  int16_t messageItem;
};

int16_t ConfirmDialogProc(DialogRef dialog, const DialogMessage* message) {
  auto* request = static_cast<ConfirmRequest*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, request->messageItem, request->message);
      return 0;
    case kDialogItemHit:
      // A click on the message text is swallowed; any other item ends the dialog with its own
      // number, which the callers compare.
      if (message->item == request->messageItem) return 1;
      EndDialogWithItem(dialog, message->item);
      return 1;
    default:
      return 0;
  }
}

int16_t RunConfirm(int32_t id, const std::string& text, int16_t messageItem) {
  ConfirmRequest request{text, messageItem};
  return RunModalDialog(id, 2, ConfirmDialogProc, &request);
}

}  // namespace

void PrepareMenuItem(MenuAdjustRecord* record) {
  record->itemText[0] = 0;
  switch (record->command) {
    case kDeleteRowsCommand:
      gDeleteEnabled = false;
      break;
    case kCreateCommand:
      StringToPStr("Create New Package", record->itemText);
      break;
    case kRevertPackageCommand:
      StringToPStr("Revert This Package", record->itemText);
      break;
    case kWindowMenuCommand:
      if (!record->titlesOnly) BuildPackagerWindowMenu(FrontWindow());
      record->enabled = !record->modalUp;
      break;
    default:
      break;
  }
}

void FinishMenuItem(MenuAdjustRecord* record) {
  uint16_t c = record->command;
  if (c == kDeleteRowsCommand) gDeleteEnabled = record->enabled != 0;
  if (c > kWindowMenuCommand && c < kHelpMenuCommand && !record->modalUp) {
    // The Window menu's items: as BuildPackagerWindowMenu wrote them.
    WindowRef w = WindowMenuEntry(c - kWindowMenuCommand);
    record->enabled = w != nullptr;
    record->checked = w && w == FrontWindow();
  }
}

bool AdjustPackagerFileMenu(uint16_t command) {
  if (command == kFileMenuCommand) gFileHasChanges = gCurrentDocument && DocumentHasChanges(gCurrentDocument);
  bool documentInFront = FrontWindow() != nullptr;
  switch (command) {
    case kCloseFileCommand:
    case kSaveAsTextCommand:
      return gCurrentDocument && documentInFront;
    case kSaveFileCommand:
    case kRevertFileCommand:
      return gCurrentDocument && gFileHasChanges && documentInFront;
    default:
      return true;
  }
}

bool AdjustCommonMenuItem(MenuAdjustRecord* record) {
  uint16_t c = record->command;
  if (c == kEditMenuCommand || c == kPackageMenuCommand || c == kHelpMenuCommand || c == kAboutCommand) {
    record->enabled = 1;
    return true;
  }
  if (c >= kWindowMenuCommand && c < kHelpMenuCommand) return true;
  if (c >= kFileMenuCommand && c < kEditMenuCommand) {
    record->enabled = AdjustPackagerFileMenu(c);
    return true;
  }
  return false;
}

bool AdjustPackagerMenus(MenuAdjustRecord* record) {
  PrepareMenuItem(record);
  uint16_t c = record->command;
  // A modal dialog disables every command here. Otherwise, leaving aside Help and About, command
  // 250 follows the File menu rules, 505 keeps the state it came with, and a command that fits no
  // branch is disabled.
  if (record->modalUp)
    record->enabled = 0;
  else if (c == kHelpMenuCommand || c == kAboutCommand)
    record->enabled = 1;
  else if (c == kWindowMenuCommand || (c > 500 && c < 600)) {
    // as PrepareMenuItem and the Window menu's own items left it
  } else if (c >= 200 && c <= 299)
    record->enabled = AdjustPackagerFileMenu(c);
  else
    record->enabled = 0;
  // Comes last because it records the final delete state and replaces the state of the Window
  // menu's items.
  FinishMenuItem(record);
  return true;
}

void BuildPackagerWindowMenu(WindowRef front) {
  gWindowMenu.clear();
  for (WindowRef w = FindWindowOfKind(nullptr, kAnyWindowKind, 0); w && int(gWindowMenu.size()) < kMaxWindowMenuEntries;
       w = GetNextWindow(w))
    if (GetWindowClass(w) == kDocumentWindowClass) gWindowMenu.push_back(w);
  // Windows with equal titles keep the order in which they were found.
  std::stable_sort(gWindowMenu.begin(), gWindowMenu.end(),
                   [](WindowRef a, WindowRef b) { return CompareLabelsNatural(GetWTitle(a), GetWTitle(b)) < 0; });
  MenuRef menu = GetMenuHandle(kWindowMenuCommand);
  if (!menu) return;
  // Existing items are reused: the first count are rewritten, absent ones appended and surplus
  // ones deleted from the end. Going from five windows to three rewrites items 1 to 3 and deletes
  // 5, then 4; with no windows one disabled None item remains.
  int count = std::max<int>(1, int(gWindowMenu.size()));
  for (int n = 1; n <= count; ++n) {
    std::string title = gWindowMenu.empty() ? "None" : GetWTitle(gWindowMenu[size_t(n - 1)]);
    if (n > CountMenuItems(menu)) AppendMenuItem(menu, title, uint16_t(kWindowMenuCommand + n));
    SetMenuItemText(menu, int16_t(n), title);
    SetMenuItemCommandID(menu, int16_t(n), uint16_t(kWindowMenuCommand + n));
    EnableMenuItem(menu, int16_t(n), !gWindowMenu.empty());
    CheckMenuItem(menu, int16_t(n), !gWindowMenu.empty() && gWindowMenu[size_t(n - 1)] == front);
  }
  while (CountMenuItems(menu) > count) DeleteMenuItem(menu, CountMenuItems(menu));
}

WindowRef WindowMenuEntry(int n) {
  if (n < 1 || n > int(gWindowMenu.size())) return nullptr;
  WindowRef w = gWindowMenu[size_t(n - 1)];
  return IsValidWindow(w) ? w : nullptr;
}

bool HandleDeleteKey(WindowRef window, int16_t key, bool backspaceAllowed) {
  if (key != kClearKey && key != kDeleteKey && !(backspaceAllowed && key == kBackspaceKey)) return false;
  // Brings gDeleteEnabled up to date before it is read; the key is reported as handled even when
  // deletion is disabled.
  AdjustMenuBar(false);
  if (gDeleteEnabled) SendCommand(window, kDeleteRowsCommand, 0);
  return true;
}

bool ConfirmProceed(const std::string& message) {
  // Holding Control skips the question and counts as consent; otherwise only item 3 does, item 2
  // being the message.
  if (IsKeyDown(kVKControl)) return true;
  return RunConfirm(kConfirmProceedDialogId, message, 2) == 3;
}

bool ConfirmDiscardChanges(const std::string& name) {
  std::string text = name.empty()
                         ? std::string("Do you really want to discard all changes made to the selected packages?")
                         : "Do you really want to discard all changes made to \"" + name + "\"?";
  return RunConfirm(kConfirmDialogId, text, 3) == 1;
}

// True means do not open. Up to 7 windows pass without a question, 8 to 16 ask and give false only
// for item 1, and 17 or more are refused outright.
bool ConfirmOpenWindows(int count) {
  if (count >= kTooManyWindows) {
    ShowInfoMessage("You cannot open that many windows!");
    return true;
  }
  if (count >= kManyWindows)
    return RunConfirm(kConfirmDialogId, "Are you sure you want to open " + std::to_string(count) + " windows?", 3) != 1;
  return false;
}

void ReportInsufficientMemory() {
  // Silent unless gOperationAborted is set, so callers need not test it.
  if (gOperationAborted) ShowInfoMessage(kInsufficientMemoryText);
}

void ShowIndexProgress(int16_t phase) {
  if (phase == kPackageProgressStart)
    ShowStatusMessage(2, "Updating Index...");
  else if (phase == kPackageProgressDone)
    ShowStatusMessage(0, "");
  else if (phase == kPackageProgressStep)
    SetCursorByID(kWatchCursor);
}

// Returns the item hit itself, not a yes or no, so the caller has to tell the answers apart.
int16_t AskSaveChanges(const std::string& fileName) {
  std::string text = "Save changes to \"" + fileName + "\" before " + (gQuitting ? "quitting?" : "closing?");
  return RunConfirm(kSaveChangesDialogId, text, 4);
}

void ClearPackagerClipboards() {
  ZeroScrap();
  DisposePackagerClipboards();
}

namespace {
// Null until HandSectionClipboardFreeing supplies it; without it, disposal skips the section
// clipboard.
void (*gFreeSectionClipboard)() = nullptr;
}  // namespace

void HandSectionClipboardFreeing(void (*free)()) { gFreeSectionClipboard = free; }
bool SectionClipboardFreeingHanded() { return gFreeSectionClipboard != nullptr; }

void DisposePackagerClipboards() {
  if (gPackageListClipboard) DisposePackageDocument(gPackageListClipboard);
  // Cleared so that a second call does not dispose of the same document again.
  gPackageListClipboard = nullptr;
  if (gFreeSectionClipboard) gFreeSectionClipboard();
}

}  // namespace packager
