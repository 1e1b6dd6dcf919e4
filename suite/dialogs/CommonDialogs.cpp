/*
 * Puts up the suite's shared alerts, notes and small modal questions, and gives dialog procedures
 * helpers for checking and drawing fields. The modal questions share one pattern: the caller fills
 * a record on its stack, RunModalDialog hands it to a dialog procedure as user data, the procedure
 * sets the fields on kDialogInit and writes the outcome back on kDialogEnd, and the caller reads
 * it once the run returns. The caller's own value changes only when the dialog ended with an
 * accepting item. Error and note alerts are cut to 255 bytes, offered to the optional log and
 * shown after the status note is hidden.
 */
#include "suite/dialogs/CommonDialogs.h"

#include <cstring>
#include <string>

#include "kit/files/ChangedOnDisk.h"
#include "platform/core/Files.h"
#include "platform/core/Strings.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"

namespace {

// The status window's position code for the progress note.
constexpr int16_t kStatusNotePosition = 1;
// How long the too-long text stays in the field.
constexpr int32_t kTooLongFlashTicks = 70;

// Null until SetErrorAlertLog sets it, and null again turns logging off; callers test it before
// each use.
ErrorAlertLog gErrorAlertLog = nullptr;

// 255 is the most a Pascal string's length byte can count. The cut is in bytes, and shorter or
// empty text passes unchanged.
std::string_view Cut255(std::string_view text) { return text.substr(0, 255); }

// The view points into the Pascal string itself, so it must not outlive it. Byte 0 is the length
// and the text starts at byte 1; null gives an empty view.
std::string_view PView(ConstStringPtr s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s + 1), s[0]) : std::string_view();
}

// The cut comes first so that the text fits a Str255, whose 256 bytes include the length.
void CopyToPStr(std::string_view text, unsigned char* out) { StringToPStr(Cut255(text), out); }

}  // namespace

// ---- Alerts ---------------------------------------------------------------------

void SetErrorAlertLog(ErrorAlertLog log) { gErrorAlertLog = log; }

// The log gets the same cut text the user sees, and gets it before the alert is up, so the entry
// does not wait for an answer.
int16_t ShowErrorAlert(std::string_view message) {
  message = Cut255(message);
  if (gErrorAlertLog) gErrorAlertLog(message);
  HideStatusNote();
  return ShowAlertMessage(kStopAlert, message);
}

int16_t ShowErrorAlert(ConstStringPtr message) { return ShowErrorAlert(PView(message)); }

int16_t ShowNoteAlert(std::string_view message) {
  message = Cut255(message);
  if (gErrorAlertLog) gErrorAlertLog(message);
  HideStatusNote();
  return ShowAlertMessage(kNoteAlert, message);
}

// Tries the folders in order and opens the page from the first one that has it. The final alert
// names only the first folder, or none when the list is empty.
void OpenQuickReferencePage(const std::vector<std::string>& folders, const std::string& page) {
  for (const std::string& folder : folders) {
    FSSpec spec{};
    if (FSMakeFSSpec(folder, page, &spec) != noErr || !FSpExists(&spec)) continue;
    OpenWithDesktop(FSSpecPath(spec), [](const std::string& path) {
      ShowErrorAlert(
          "No web browser could open the quick-reference page; open it with a browser "
          "of your choice: " +
          path);
    });
    // The search ends here even if no browser can be started; the callback above reports that
    // case, and later folders are not tried.
    return;
  }
  ShowErrorAlert("The quick-reference page \"" + page + "\" is missing from the Help folder beside the program: " +
                 (folders.empty() ? std::string() : folders.front()));
}

std::string ErrorCodeText(OSErr code) {
  std::string text = "An error occurred (error code " + std::to_string(code) + ").";
  std::string what = FileSystemErrorText(code);
  if (!what.empty()) text += " " + what;
  return text;
}

// The explanation is the caller's cause if given, else the system's text for the code, else the
// bare number. With path a.txt and failed "saved" the message begins: "a.txt" could not be saved.
std::string FileErrorText(OSErr code, const std::string& path, std::string_view failed, std::string_view cause) {
  std::string words(cause);
  if (words.empty()) words = FileSystemErrorText(code);
  if (words.empty()) words = "An unexpected error occurred (error code " + std::to_string(code) + ").";
  return "\"" + path + "\" could not be " + std::string(failed) + ". " + words;
}

void ReportFileError(OSErr code, const FSSpec& file, std::string_view failed, std::string_view cause) {
  // A cancel is the user's own choice, so like success it brings no alert.
  if (code == noErr || code == kErrCancelled) return;
  ShowErrorAlert(FileErrorText(code, FSSpecPath(file), failed, cause));
}

void ReportOSError(OSErr code) {
  if (code == noErr || code == kErrCancelled) return;
  ShowAlertMessage(kStopAlert, ErrorCodeText(code));
}

namespace {

// Carries the texts in to ConfirmProc and the answer out.
struct ConfirmRecord {
  Str255 message;
  Str255 firstTitle;
  Str255 secondTitle;
  uint8_t ok;
};

int16_t ConfirmProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ConfirmRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      // A zero length byte means the caller gave no title, so the default is used; the same holds
      // for the second button.
      SetDialogItemText(dialog, 1, rec->firstTitle[0] ? PView(rec->firstTitle) : "Confirm");
      SetDialogItemText(dialog, 2, rec->secondTitle[0] ? PView(rec->secondTitle) : "Cancel");
      SetDialogItemText(dialog, 3, PView(rec->message));
      return 0;
    case kDialogEnd:
      // Only item 1 counts as yes; whatever else ends the dialog is a no.
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int16_t ConfirmAlert(std::string_view message, std::string_view firstTitle, std::string_view secondTitle) {
  // Zeroed, so the answer is already no if the procedure never gets to set it.
  ConfirmRecord rec{};
  CopyToPStr(message, rec.message);
  CopyToPStr(firstTitle, rec.firstTitle);
  CopyToPStr(secondTitle, rec.secondTitle);
  HideStatusNote();
  RunModalDialog(kConfirmDialogId, kCommonDialogFlags, ConfirmProc, &rec);
  return rec.ok ? 1 : 0;
}

// The question is asked only when the file has changed since the known identity was taken;
// otherwise the answer is yes without a dialog.
bool MayReplaceChangedFile(const FSSpec& spec, const FileIdentity& known, std::string_view replacement) {
  if (!FileChangedSince(spec, known)) return true;
  return ConfirmAlert(ChangedOnDiskQuestion(spec, replacement), "Replace", "Cancel") == 1;
}

// Null titles turn into empty views here and so bring the default button titles.
int16_t ConfirmAlert(ConstStringPtr message, ConstStringPtr firstTitle, ConstStringPtr secondTitle) {
  return ConfirmAlert(PView(message), PView(firstTitle), PView(secondTitle));
}

void ShowStatusNote(std::string_view message) {
  // An empty text would close the window; an empty note is simply no note.
  if (message.empty()) {
    HideStatusNote();
    return;
  }
  ShowStatusMessage(kStatusNotePosition, Cut255(message));
}

void ShowStatusNote(ConstStringPtr message) { ShowStatusNote(PView(message)); }

void HideStatusNote() { ShowStatusMessage(kStatusNotePosition, ""); }

// ---- Helpers ----------------------------------------------------------------------

void InvalDialogItem(DialogRef dialog, int16_t item) {
  // The view redraws every item from the model whenever the model changes;
  // there is no separate invalid area to mark.
  (void)dialog;
  (void)item;
}

void FlashTooLongText(DialogRef dialog, int16_t item, int limit) {
  FlashFieldText(dialog, item, "Exceeds " + std::to_string(limit) + " Char.");
}

// Shows the text in the field itself for a moment, then puts back what was typed. The call does
// not return until the delay is over.
void FlashFieldText(DialogRef dialog, int16_t item, std::string_view text) {
  std::string typed = GetDialogItemText(dialog, item);
  SetDialogItemText(dialog, item, text);
  Delay(kTooLongFlashTicks);
  SetDialogItemText(dialog, item, typed);
  // Selects the whole restored text, so the next typing replaces it.
  SelectDialogItemText(dialog, item, 0, 32767);
}

bool CancelKeyOrCloseBox(DialogRef dialog, const DialogMessage* message, int16_t cancelItem) {
  if (message->kind == kDialogCloseBox || (message->kind == kDialogKey && message->key == kEscapeKey)) {
    EndDialogWithItem(dialog, cancelItem);
    return true;
  }
  return false;
}

// The range call may act on the field, so the number is read afterwards and its result is not
// used. The returned number can still be out of range; callers test it themselves.
int32_t GuardedDialogNumber(DialogRef dialog, int16_t item, int32_t minimum, int32_t maximum, bool isSigned) {
  GetDialogItemNumberInRange(dialog, item, minimum, maximum, isSigned);
  return GetDialogItemNumber(dialog, item);
}

void TakeGuardedDialogNumber(DialogRef dialog, int16_t item, int32_t minimum, int32_t maximum, int16_t* value) {
  const int32_t v = GuardedDialogNumber(dialog, item, minimum, maximum);
  // An out-of-range number leaves the old value alone. The limits must themselves fit 16 bits for
  // the cast to keep the number.
  if (v >= minimum && v <= maximum) *value = int16_t(v);
}

// The fallback is written to the field and returned without a range test, so it should be a
// permitted value. With limits 1 to 50 and fallback 10, 60 gives 10 and 50 stays.
int32_t NumberOrFallback(DialogRef dialog, int16_t item, int32_t value, int32_t minimum, int32_t maximum,
                         int32_t fallback, bool selectWhole) {
  if (value >= minimum && value <= maximum) return value;
  SetDialogItemNumber(dialog, item, fallback);
  if (selectWhole) SelectDialogItemText(dialog, item, 0, 32767);
  return fallback;
}

void ToggleCheckBox(DialogRef dialog, int16_t item, uint8_t* value) {
  *value = *value ? 0 : 1;
  SetCheckBoxItem(dialog, item, *value);
}

// Unlike NumberOrFallback, this leaves the number in the field, selected for correction, and the
// caller must stop on false.
bool NumberInRangeOrRefuse(DialogRef dialog, int16_t item, int32_t value, int32_t minimum, int32_t maximum,
                           std::string_view message) {
  if (value >= minimum && value <= maximum) return true;
  ShowErrorAlert(message);
  SelectDialogItemText(dialog, item, 0, 32767);
  return false;
}

// Draws into an offscreen port and gives its image to the item. False means nothing was drawn and
// the item keeps its picture.
bool DrawDialogItemPicture(DialogRef dialog, int16_t item, void (*draw)(const Rect&, void*), void* data) {
  Rect area;
  GetDialogItemRect(dialog, item, &area);
  // The item's size moved to a (0, 0) corner: top 20, left 30, bottom 68, right 330 becomes 48
  // high and 300 wide.
  Rect bounds{0, 0, int16_t(area.bottom - area.top), int16_t(area.right - area.left)};
  if (bounds.bottom <= 0 || bounds.right <= 0) return false;
  GrafPtr saved = GetPort();
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, 32, &bounds) != noErr) return false;
  SetPort(port);
  EraseRect(&bounds);
  draw(bounds, data);
  // The image belongs to the port, so it is handed over before the port is disposed of.
  SetDialogItemPicture(dialog, item, *PortImage(port));
  // The caller's port is made current again first, so that the current port is never a disposed
  // one.
  SetPort(saved);
  DisposeOffscreenPort(port);
  return true;
}

// ---- AskLimitedNumber -------------------------------------------------------------

namespace {

// The value is the starting number on the way in and the accepted one on the way out.
struct LimitedNumberRecord {
  int32_t minimum;
  int32_t maximum;
  int32_t value;
  std::string prompt;
  uint8_t ok;
};

int16_t LimitedNumberProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<LimitedNumberRecord*>(GetDialogUserData(dialog));
  auto inRange = [rec](int32_t v) { return v >= rec->minimum && v <= rec->maximum; };
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      // A caller's prompt takes the place of the range text, so it has to state the limits itself
      // if they matter.
      if (rec->prompt.empty())
        SetDialogItemText(dialog, 3,
                          "Min = " + std::to_string(rec->minimum) + " ...Max = " + std::to_string(rec->maximum));
      else
        SetDialogItemText(dialog, 3, rec->prompt);
      SetDialogItemNumber(dialog, 4, rec->value);
      // A starting value outside the limits opens the dialog with item 1 disabled until a fitting
      // number is entered.
      EnableDialogItem(dialog, 1, inRange(rec->value));
      return 0;
    case kDialogItemHit:
      if (message->item != 4) return 0;
      EnableDialogItem(dialog, 1, inRange(GuardedDialogNumber(dialog, 4, rec->minimum, rec->maximum)));
      return 1;
    case kDialogEnd:
      if (message->item == 1) {
        // No range test is made here; the enabling of item 1 after each hit on the field is what
        // keeps the limits.
        rec->value = GetDialogItemNumber(dialog, 4);
        rec->ok = 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

bool AskLimitedNumber(int32_t minimum, int32_t maximum, int32_t* value, std::string_view prompt) {
  LimitedNumberRecord rec{minimum, maximum, *value, std::string(Cut255(prompt)), 0};
  RunModalDialog(kLimitedNumberDialogId, kCommonDialogFlags, LimitedNumberProc, &rec);
  // On a cancel the caller's number stays as it was.
  if (rec.ok) *value = rec.value;
  return rec.ok != 0;
}

// ---- AskHorzVertValues ------------------------------------------------------------

namespace {

struct HorzVertRecord {
  int16_t minimum;
  int16_t maximum;
  Point point;
  uint8_t ok;
};

// Field 4 holds the horizontal value and field 6 the vertical one; both obey the same limits.
int16_t HorzVertProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<HorzVertRecord*>(GetDialogUserData(dialog));
  auto inRange = [rec](int32_t v) { return v >= rec->minimum && v <= rec->maximum; };
  auto enableOk = [&] {
    // Both fields are tested each time, because a good number in one says nothing about the other.
    EnableDialogItem(dialog, 1, inRange(GetDialogItemNumber(dialog, 4)) && inRange(GetDialogItemNumber(dialog, 6)));
  };
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogItemText(dialog, 3,
                        "Allowed Min = " + std::to_string(rec->minimum) + " ...Max = " + std::to_string(rec->maximum));
      SetDialogItemNumber(dialog, 4, rec->point.h);
      SetDialogItemNumber(dialog, 6, rec->point.v);
      enableOk();
      return 0;
    case kDialogItemHit:
      if (message->item != 4 && message->item != 6) return 0;
      // A sign is allowed only when the minimum is negative: limits -100 to 100 pass true, 0 to
      // 100 pass false.
      GetDialogItemNumberInRange(dialog, message->item, rec->minimum, rec->maximum, rec->minimum < 0);
      enableOk();
      return 1;
    case kDialogEnd:
      if (message->item == 1) {
        rec->point.h = int16_t(GetDialogItemNumber(dialog, 4));
        rec->point.v = int16_t(GetDialogItemNumber(dialog, 6));
        rec->ok = 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// There is no result to tell a cancel from an unchanged point; either way the point keeps its
// values.
void AskHorzVertValues(int16_t minimum, int16_t maximum, Point* point) {
  HorzVertRecord rec{minimum, maximum, *point, 0};
  RunModalDialog(kHorzVertDialogId, kCommonDialogFlags, HorzVertProc, &rec);
  if (rec.ok) *point = rec.point;
}

// ---- AskSaveBeforeClose -----------------------------------------------------------

namespace {

// The document name is only a view, so its text must last until the dialog has ended.
struct SaveBeforeCloseRecord {
  uint8_t save;
  uint8_t proceed;
  std::string_view document;
};

constexpr int16_t kSaveQuestionItem = 104;

constexpr int16_t kCancelButton = 3;

int16_t SaveBeforeCloseProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<SaveBeforeCloseRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->save = 1;
      rec->proceed = 0;
      // With several documents open (a quit asks about each in turn) the
      // question names the one it is about.
      if (!rec->document.empty())
        SetDialogItemText(dialog, kSaveQuestionItem,
                          "\"" + std::string(rec->document) + "\"\n" + GetDialogItemText(dialog, kSaveQuestionItem));
      return 0;
    case kDialogEnd:
      // Item 1 gives proceed and save, item 2 proceed without saving, and any other item neither.
      rec->proceed = message->item == 1 || message->item == 2;
      rec->save = message->item == 1;
      return 0;
    default:
      // Escape and the close box mean Cancel here: item 2 is "No", and taking
      // them for it would close the design without saving.
      return EndWithCancelButton(dialog, message, kCancelButton);
  }
}

}  // namespace

// Also takes a hit on the cancel button itself, which CancelKeyOrCloseBox does not. The 1 tells
// the dialog that the message was handled.
int16_t EndWithCancelButton(DialogRef dialog, const DialogMessage* message, int16_t cancelItem) {
  if (message->kind == kDialogCloseBox || (message->kind == kDialogKey && message->key == kEscapeKey) ||
      (message->kind == kDialogItemHit && message->item == cancelItem)) {
    EndDialogWithItem(dialog, cancelItem);
    return 1;
  }
  return 0;
}

// The save flag is written on a cancel too, as 0, so test the result first: false means do not
// close.
bool AskSaveBeforeClose(uint8_t* save, std::string_view document) {
  SaveBeforeCloseRecord rec{0, 0, document};
  RunModalDialog(kSaveBeforeCloseDialogId, kSaveQuestionDialogFlags, SaveBeforeCloseProc, &rec);
  *save = rec.save;
  return rec.proceed != 0;
}
