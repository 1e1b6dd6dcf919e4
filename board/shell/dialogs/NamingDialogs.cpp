/*
 * Runs the about box, the prompt for a footprint's name and the library print question on top of
 * the shared dialog routines. For the name prompt, AskFootprintSaveName copies the caller's string
 * into a record on its own stack, SaveNameProc fills the fields from that record and writes the
 * answer back as the dialog ends, and a record name left empty means that nothing was accepted.
 * Between two prompts only the search-all-libraries choice survives, in a file-level variable.
 */
#include "board/shell/dialogs/NamingDialogs.h"

#include <string>

#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "platform/core/Strings.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "suite/dialogs/AboutPicture.h"

namespace {

constexpr uint32_t kAboutBoxFlags = 258;
constexpr int16_t kMaxSaveName = 17;

// ---- Footprint save name (1008) -------------------------------------------------------

struct SaveNameRecord {
  std::string prompt;
  std::string name;
  uint8_t findMode;
};

uint8_t gSearchAllLibraries = 0;

// Runs at the start as well as on each edit, so a preset name meets the same limits as a typed
// one. Button 1 follows the text read back after the cut.
void CutSaveName(DialogRef dialog) {
  std::string text = GetDialogItemText(dialog, 3);
  bool control = false;
  for (unsigned char c : text) control = control || c < 32;
  // A control character (a pasted line break) empties the field, as in
  // every footprint-name field.
  if (control) text.clear();
  // The field is rewritten only when something has to change: 18 characters lose the last one, 17
  // stay untouched.
  if (control || text.size() > size_t(kMaxSaveName)) SetDialogItemText(dialog, 3, text.substr(0, kMaxSaveName));
  EnableDialogItem(dialog, 1, !GetDialogItemText(dialog, 3).empty());
}

int16_t SaveNameProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<SaveNameRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, 4, rec->prompt);
      SetDialogItemText(dialog, 3, rec->name);
      SelectDialogItemText(dialog, 3, 0, 32767);
      CutSaveName(dialog);
      if (rec->findMode) {
        SetDialogItemText(dialog, 1, "Find");
        SetDialogItemVisible(dialog, 5, true);
        SetCheckBoxItem(dialog, 5, gSearchAllLibraries);
      }
      return 0;
    case kDialogItemHit:
      if (message->item != 3) return 0;
      CutSaveName(dialog);
      return 1;
    case kDialogEnd:
      if (message->item == 1) {
        rec->name = GetDialogItemText(dialog, 3);
        if (rec->findMode) gSearchAllLibraries = GetDialogItemValue(dialog, 5) ? 1 : 0;
      } else {
        // The empty name doubles as the cancel signal, which is why the record carries no OK flag.
        rec->name.clear();
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int16_t ShowAboutBox() {
  return ShowAboutDialog(kAboutBoxDialogId, kAboutBoxFlags, kProductTitle, std::string("Ver. ") + kVersionText);
}

int16_t AskFootprintSaveName(unsigned char* name, const char* prompt, uint8_t findMode) {
  if (!name) return 0;
  SaveNameRecord rec{prompt ? prompt : "", PStrToString(name), findMode};
  RunModalDialog(kFootprintSaveNameDialogId, kBoardDialogFlags, SaveNameProc, &rec);
  if (rec.name.empty()) return 0;
  StringToPStr(rec.name, name);
  return 1;
}

int16_t AskPrintLibraryContents(ConstStringPtr libraryName) {
  std::string name = libraryName ? PStrToString(libraryName) : std::string();
  return AskLibraryPrintFormat("Print Contents of " + name + " Library.");
}
