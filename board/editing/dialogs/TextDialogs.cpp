/*
 * Runs the modal dialogs that edit a text's characters and layer, or a pin's number and label. The
 * entry functions copy the caller's values into a local record, hand it to RunModalDialog as user
 * data, and copy the answers back only when the dialog procedure has set ok, so a cancelled dialog
 * leaves the caller's values as they were. The procedures read the final fields at kDialogEnd for
 * item 1. The pin dialog can also set the shared gPadNumberPrefix and gPadNumberCounter, and those
 * changes stay even if it is cancelled afterwards.
 */
#include "board/editing/dialogs/TextDialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "board/database/records/BoardPredicates.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/texts/PadTexts.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/NameText.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"

namespace {

// Delay counts ticks of a sixtieth of a second, so 60 hold the reason for one second.
constexpr int32_t kReasonTicks = 60;

std::string PView(const unsigned char* s) { return PStrToString(s); }

// ---- Label text (525) -----------------------------------------------------------------

struct LabelTextRecord {
  Str255 string;
  // Longest text that can be confirmed; ShowLetterCount disables item 1 above it.
  int16_t maximum;
  bool upperCase;
  int16_t layer;
  uint8_t ok;
};

// Runs at the start and after each edit of the text. With a maximum of 20, lengths 1 to 20 enable
// item 1, while 0 or 21 disable it.
void ShowLetterCount(DialogRef dialog, const LabelTextRecord* rec) {
  const size_t length = GetDialogItemText(dialog, kLabelText).size();
  SetDialogItemNumber(dialog, kLabelCount, int32_t(length));
  EnableDialogItem(dialog, 1, length >= 1 && length <= size_t(rec->maximum));
}

int16_t LabelTextProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<LabelTextRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogItemText(dialog, kLabelText, PView(rec->string));
      SetDialogItemNumber(dialog, kLabelLayer, rec->layer);
      ShowLetterCount(dialog, rec);
      SelectDialogItemText(dialog, kLabelText, 0, 32767);
      return 0;
    case kDialogItemHit:
      if (message->item == kLabelText) {
        ShowLetterCount(dialog, rec);
        return 1;
      }
      if (message->item == kLabelLayer) {
        // Called for its effect on the field alone; the layer is read again at kDialogEnd.
        GetDialogItemNumberInRange(dialog, kLabelLayer, 1, 32, false);
        return 1;
      }
      return 0;
    case kDialogEnd:
      // Only item 1 fills the record; another way out leaves ok at 0 and EditLabelTextDialog then
      // discards the edits.
      if (message->item == 1) {
        GetDialogItemName(dialog, kLabelText, rec->string);
        if (rec->upperCase) UpperCaseName(rec->string);
        rec->layer = int16_t(GetDialogItemNumber(dialog, kLabelLayer));
        rec->ok = 1;
      }
      return 0;
    default:
      return 0;
  }
}

// ---- Device Pin Attributes (129) ------------------------------------------------------

struct PinRecord {
  int16_t windowKind;
  // Follows the field while the user types, so its length byte can decide whether item 1 is
  // enabled.
  Str255 number;
  Str255 label;
  uint8_t numberVisible;
  uint8_t labelVisible;
  Handle device;
  uint8_t ok;
  Str255 original;  // the number as the dialog opened
};

// The number is refused: the field tells why for a second, then shows the
// typed number again, selected.
void ShowRefusal(DialogRef dialog, int16_t result) {
  // Saved first, because the reason is written into the same field and replaces what the user
  // typed.
  const std::string typed = GetDialogItemText(dialog, kPinNumber);
  SetDialogItemText(dialog, kPinNumber, result == kPinNameInUse ? "In Use" : "Illegal");
  SelectDialogItemText(dialog, kPinNumber, 0, 32767);
  Delay(kReasonTicks);
  SetDialogItemText(dialog, kPinNumber, typed);
  SelectDialogItemText(dialog, kPinNumber, 0, 32767);
}

int16_t PinProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PinRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogItemVisible(dialog, kPinNextDefaults, rec->windowKind == kFootprintWindowKind);
      SetDialogItemText(dialog, kPinNumber, PView(rec->number));
      SetDialogItemText(dialog, kPinLabel, PView(rec->label));
      SelectDialogItemText(dialog, kPinLabel, 0, 20);
      SetCheckBoxItem(dialog, kPinNumberVisible, rec->numberVisible ? 1 : 0);
      SetCheckBoxItem(dialog, kPinLabelVisible, rec->labelVisible ? 1 : 0);
      EnableDialogItem(dialog, 1, rec->number[0] > 0);
      return 1;  // the label keeps the keyboard selection
    case kDialogItemHit:
      break;
    case kDialogEnd:
      if (message->item == 1) {
        rec->ok = 1;
        rec->numberVisible = GetDialogItemValue(dialog, kPinNumberVisible) ? 1 : 0;
        rec->labelVisible = GetDialogItemValue(dialog, kPinLabelVisible) ? 1 : 0;
        GetDialogItemName(dialog, kPinLabel, rec->label);
        GetDialogItemName(dialog, kPinNumber, rec->number);
      }
      return 0;
    default:
      return 0;
  }
  switch (message->item) {
    // Takes the start of the generated numbers from the number field at once, without waiting for
    // item 1. "A12" gives the prefix "A" and the counter 12; a value above 32767 is held there to
    // fit the 16-bit counter.
    case kPinNextDefaults: {
      Str255 number, prefix;
      StringToPStr(GetDialogItemText(dialog, kPinNumber).substr(0, 255), number);
      int32_t value = 0;
      SplitTrailingNumber(number, prefix, &value);
      gPadNumberCounter = int16_t(std::min<int32_t>(value, INT16_MAX));
      CopyNameMax17(prefix, gPadNumberPrefix);
      return 1;
    }
    case kPinNumber:
      // A Str255 keeps its length in one byte, so the text is cut at 255 characters before the
      // conversion.
      StringToPStr(GetDialogItemText(dialog, kPinNumber).substr(0, 255), rec->number);
      EnableDialogItem(dialog, 1, rec->number[0] > 0);
      return 1;
    // Checks the number before the dialog may close: returning 1 after a refusal keeps it open,
    // returning 0 lets it end. An empty number counts as illegal.
    case 1: {
      Str255 number;
      StringToPStr(GetDialogItemText(dialog, kPinNumber).substr(0, 255), number);
      int16_t result = number[0] == 0 ? kPinNameIllegal : kPinNameAccepted;
      // The pin itself already carries its original number, so an unchanged one skips the check
      // against the device's pins.
      if (result == kPinNameAccepted && !PStrEqual(number, rec->original))
        result = ValidatePinName(rec->device, number);
      if (result != kPinNameAccepted) {
        ShowRefusal(dialog, result);
        return 1;
      }
      TrimBlanks(gPadNumberPrefix);
      Str255 prefix;
      // The copy gives CopyNameMax17 a source apart from its target, which is gPadNumberPrefix
      // itself.
      PStrCopy(prefix, gPadNumberPrefix);
      CopyNameMax17(prefix, gPadNumberPrefix);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

bool EditPinAttributesDialog(PinAttributes* a) {
  if (!a) return false;
  // The fields of *a are passed as in-out arguments, so a confirmed dialog has already updated
  // them here.
  return EditPinNameDialog(kPinAttributesDialogId, a->windowKind, a->number, a->name, &a->showNumber, &a->showName,
                           a->object) == 1;
}

bool EditLabelTextDialog(unsigned char* string, int16_t maximum, bool upperCase, int16_t* layer) {
  if (!string || !layer) return false;
  LabelTextRecord rec{};
  PStrCopy(rec.string, string);
  rec.maximum = maximum;
  rec.upperCase = upperCase;
  rec.layer = *layer;
  RunModalDialog(kLabelTextDialogId, kBoardDialogFlags, LabelTextProc, &rec);
  if (!rec.ok) return false;
  PStrCopy(string, rec.string);
  *layer = rec.layer;
  return true;
}

int16_t EditPinNameDialog(int16_t dialogId, int16_t windowKind, unsigned char* number, unsigned char* label,
                          uint8_t* numberVisible, uint8_t* labelVisible, Handle device) {
  if (!number || !label || !numberVisible || !labelVisible) return 0;
  PinRecord rec{};
  rec.windowKind = windowKind;
  PStrCopy(rec.number, number);
  // Kept apart from rec.number, which changes with the typing, so PinProc can tell whether the
  // number is still the one it opened with.
  PStrCopy(rec.original, number);
  PStrCopy(rec.label, label);
  rec.numberVisible = *numberVisible;
  rec.labelVisible = *labelVisible;
  rec.device = device;
  RunModalDialog(dialogId, kBoardDialogFlags, PinProc, &rec);
  if (!rec.ok) return 0;
  PStrCopy(number, rec.number);
  PStrCopy(label, rec.label);
  *numberVisible = rec.numberVisible;
  *labelVisible = rec.labelVisible;
  return 1;
}

// Walks back from the last character over the digits; what lies before the cut is the prefix. For
// "U12" the cut goes from 3 to 1, leaving "U", and the digits build 1, then 12. prefix must be a
// different buffer from string, because its length byte is cleared before string's is read. A null
// string gives an empty prefix and 0.
void SplitTrailingNumber(const unsigned char* string, unsigned char* prefix, int32_t* number) {
  prefix[0] = 0;
  *number = 0;
  if (!string) return;
  int cut = string[0];
  while (cut > 0 && std::isdigit(string[cut])) --cut;
  std::memcpy(prefix + 1, string + 1, size_t(cut));
  prefix[0] = uint8_t(cut);
  int64_t value = 0;
  // Each step is held at INT32_MAX in 64-bit arithmetic, so a long run of digits ends at
  // 2147483647 instead of overflowing.
  for (int i = cut + 1; i <= string[0]; ++i) value = std::min<int64_t>(value * 10 + (string[i] - '0'), INT32_MAX);
  *number = int32_t(value);
}
