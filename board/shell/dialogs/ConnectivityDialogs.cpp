/*
 * Gives the connectivity engine its way back into the shell. InstallConnectivityHooks fills
 * function pointers in gDatabaseHooks, and calls through them arrive at small adapters here that
 * convert length-prefixed strings to views or read gDesignDefaults afresh on each call.
 * AskCombineChoice runs a modal dialog on a record of its own, and CombineProc leaves the answer
 * in that record's result, which is what the caller gets, not the item that ended the dialog.
 */
#include "board/shell/dialogs/ConnectivityDialogs.h"
#include "board/shell/settings/ThermalDefaultsHook.h"

#include <cstring>
#include <string_view>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/RatLines.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/NameText.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Windows.h"

namespace {

// The view points into s and copies nothing, so it is good only while s stays alive and unchanged.
// Null gives an empty view.
std::string_view PView(ConstStringPtr s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s + 1), s[0]) : std::string_view();
}

struct CombineRecord {
  Str255 message;
  Str255 firstName;
  Str255 secondName;
  int16_t result;
  uint8_t ok;
};

int16_t CombineProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<CombineRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      rec->result = 0;
      // Shortens the record's own copies; the caller's strings keep their full length.
      LimitStringLength(rec->firstName, kMaxShortName);
      LimitStringLength(rec->secondName, kMaxShortName);
      SetDialogItemText(dialog, 4, PView(rec->message));
      SetDialogItemText(dialog, 2, PView(rec->firstName));
      SetDialogItemText(dialog, 3, PView(rec->secondName));
      return 0;
    case kDialogKey:
    case kDialogCloseBox:
      // Escape would press button 2, which here is a name: Escape and the
      // close box cancel instead.
      if (message->kind == kDialogCloseBox || message->key == kEscapeKey) {
        rec->result = 0;
        EndDialogWithItem(dialog, 1);
        return 1;
      }
      return 0;
    case kDialogItemHit:
      if (message->item >= 1 && message->item <= 3) {
        // Item 1 gives 0, item 2 gives 1 and item 3 gives 2, the values AskCombineChoice returns.
        rec->result = int16_t(message->item - 1);
        EndDialogWithItem(dialog, message->item);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

void CopyIn(ConstStringPtr source, unsigned char* destination) {
  destination[0] = 0;
  // The length byte is copied too, hence the + 1: at most 256 bytes, which fills a Str255 exactly.
  if (source) std::memcpy(destination, source, size_t(source[0]) + 1);
}

void ShowAlert(ConstStringPtr message) { ShowErrorAlert(message); }

bool AskName(ConstStringPtr prompt, unsigned char* name, int16_t maximum, ConstStringPtr button) {
  return AskFootprintName(PView(prompt), name, maximum, PView(button));
}

// The stored flag is a negative one, so 0 means on. Without a defaults record nets are named
// automatically.
bool AutoNameNets() { return !gDesignDefaults || gDesignDefaults->noAutoNetNaming == 0; }

// New rat lines take the defaults' "Default Trace Width" (kept within 1..1000
// when the defaults are read).
int16_t RatLineWidth() {
  if (!gDesignDefaults) return 10;
  // Compared as 32 bits before narrowing, so a large value cannot wrap: 0 gives 1 and 5000 gives
  // 1000.
  const int32_t width = gDesignDefaults->defaultTraceWidth;
  return int16_t(width < 1 ? 1 : width > 1000 ? 1000 : width);
}

}  // namespace

int16_t AskCombineChoice(ConstStringPtr message, ConstStringPtr firstName, ConstStringPtr secondName) {
  CombineRecord rec{};
  CopyIn(message, rec.message);
  CopyIn(firstName, rec.firstName);
  CopyIn(secondName, rec.secondName);
  RunModalDialog(kCombineChoiceDialogId, kBoardDialogFlags, CombineProc, &rec);
  return rec.result;
}

void InstallConnectivityHooks() {
  gDatabaseHooks.shell.showErrorAlert = ShowAlert;
  gDatabaseHooks.shell.confirmAlert = ConfirmAlert;
  gDatabaseHooks.shell.idleSpinCursor = IdleSpinCursor;
  gDatabaseHooks.connectivity.askCombineChoice = AskCombineChoice;
  gDatabaseHooks.connectivity.askName = AskName;
  gDatabaseHooks.connectivity.autoNameNets = AutoNameNets;
  gDatabaseHooks.connectivity.ratLineWidth = RatLineWidth;
  InstallNetNameEditor();
  InstallThermalDefaultsHook();
}
