// The common alerts every program reports and asks with, the small
// general-purpose dialogs, and the helpers of dialog procedures. Each dialog
// is run the same way: the runner fills a record of its own (inputs, OK flag
// cleared), runs the dialog with its procedure, and copies results back only
// when the OK flag is set. The layouts are the program's resources, under the
// ids below.
//
// Procedures follow the dialog engine's rule: they return 1 when they handled
// a message completely (a hit of button 1 that failed validation keeps the
// dialog open that way), 0 to let the default handling follow; on the end
// message they only record the ending item and return 0.
//
// Texts are Windows-1252 bytes, as stored strings are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

struct FSSpec;
#include "platform/ui/Dialogs.h"

// Dialog ids of this file's dialogs.
enum : int32_t {
  kSaveBeforeCloseDialogId = 260,
  kConfirmDialogId = 303,
  kLimitedNumberDialogId = 1257,
  kHorzVertDialogId = 1258,
};

// The flags the common dialogs are run with; the save-changes question adds 0x100.
constexpr uint32_t kCommonDialogFlags = 2;
constexpr uint32_t kSaveQuestionDialogFlags = 258;

// ---- Alerts -------------------------------------------------------------------
// Logs the message (the program's log, see SetErrorAlertLog), hides the
// status note and shows the message as a stop alert (a message box with the
// stop icon, titled with the application's name).
// Returns the message box's result. Messages are cut at 255 bytes.
int16_t ShowErrorAlert(std::string_view message);
int16_t ShowErrorAlert(ConstStringPtr message);
// The same for a message that informs (a count, something done): logged
// alike, shown with the information icon.
int16_t ShowNoteAlert(std::string_view message);
// Where error alerts are logged: the program's session log, installed at
// start-up; none (the start) logs nothing.
using ErrorAlertLog = void (*)(std::string_view message);
void SetErrorAlertLog(ErrorAlertLog log);

// Help > Quick Reference: the page, from the first of the folders that holds
// it, goes to the desktop's viewer. A page in none of them, and a desktop on
// which no browser opens it, are told with a stop alert that says where the
// page is (or where it was looked for), so that a person can open it by hand.
void OpenQuickReferencePage(const std::vector<std::string>& folders, const std::string& page);

// Shows a file-system or memory error code as a stop alert (not logged). Code
// 0, and 995 (cancelled, or already reported), show nothing.
void ReportOSError(OSErr code);
// The text ReportOSError shows for a code.
std::string ErrorCodeText(OSErr code);
// The message of a file that could not be used: its path, what could not be
// done with it ("written", "read", "opened") and the cause in words: the one
// given (a reader's own code), else the file system's (a code without words
// of its own is called unexpected, with its number).
std::string FileErrorText(OSErr code, const std::string& path, std::string_view failed, std::string_view cause = {});
// Shows FileErrorText in a stop alert; kErrCancelled and 0 show nothing.
void ReportFileError(OSErr code, const FSSpec& file, std::string_view failed, std::string_view cause = {});

// Asks a question with two buttons (dialog 303): 1 when the first button (or
// Return) ended it; the second button, Escape and the close box give 0. Empty
// titles become "Confirm" and "Cancel". Hides the status note first.
int16_t ConfirmAlert(std::string_view message, std::string_view firstTitle, std::string_view secondTitle);
int16_t ConfirmAlert(ConstStringPtr message, ConstStringPtr firstTitle, ConstStringPtr secondTitle);
// Before a document's own file is written over: when the file is no longer
// the one known (read from or last saved into; kit/files/ChangedOnDisk.h),
// asks whether the document replaces it ("Replace" or "Cancel"). True when
// the write may go on: the file is unchanged, or the person chose Replace.
bool MayReplaceChangedFile(const FSSpec& spec, const FileIdentity& known, std::string_view replacement);

// The progress text of long operations, in the platform's status window.
void ShowStatusNote(std::string_view message);
void ShowStatusNote(ConstStringPtr message);
void HideStatusNote();

// ---- Small dialogs ------------------------------------------------------------
// Dialog 1257: a number within minimum..maximum. The prompt replaces the
// "Min = ... Max = ..." text when it is not empty. *value changes only on OK.
bool AskLimitedNumber(int32_t minimum, int32_t maximum, int32_t* value, std::string_view prompt);

// Dialog 1258: a horizontal and a vertical value within minimum..maximum.
// *point changes only on OK.
void AskHorzVertValues(int16_t minimum, int16_t maximum, Point* point);

// Dialog 260 "Save changes before closing?": "Yes" gives proceed 1 and save
// 1, "No" proceed 1 and save 0, "Cancel", Escape and the close box proceed 0
// and save 0. Writes *save and returns proceed. A document name, when given,
// stands in quotes on the line above the question.
bool AskSaveBeforeClose(uint8_t* save, std::string_view document = {});

// ---- Helpers of dialog procedures ----------------------------------------------
// Asks for the item to be drawn again. The view draws dialogs from the model,
// so a refilled item shows its new contents by itself; the call is kept where
// procedures refill items.
void InvalDialogItem(DialogRef dialog, int16_t item);

// The too-long flash: the edit item shows "Exceeds <limit> Char." for 70
// ticks, then gets its typed text back, selected whole.
void FlashTooLongText(DialogRef dialog, int16_t item, int limit);
// The same with a text of the caller's ("Too Many Char.").
void FlashFieldText(DialogRef dialog, int16_t item, std::string_view text);

// Escape and the close box end the dialog with cancelItem at once. For
// dialogs whose cancelling button is not item 2 (where item 2 confirms or
// chooses), and for those whose Escape must end with item 2 without passing
// through the procedure's handling of a hit on it. True when the message was
// one of them.
bool CancelKeyOrCloseBox(DialogRef dialog, const DialogMessage* message, int16_t cancelItem);

// Escape, the close box and a hit of the cancelling button itself end the
// dialog with cancelItem, for dialogs where item 2 confirms or chooses (the
// save question's "No"): taking Escape for item 2 would do what the person
// did not choose. 1 when the message was one of them.
int16_t EndWithCancelButton(DialogRef dialog, const DialogMessage* message, int16_t cancelItem);

// The number of an edit item after the live range guard
// (GetDialogItemNumberInRange) has held it to minimum..maximum.
int32_t GuardedDialogNumber(DialogRef dialog, int16_t item, int32_t minimum, int32_t maximum, bool isSigned = false);

// The same number put into *value, but only when it lies within
// minimum..maximum (the guard leaves a value below a minimum of 2 or more, and
// a lone "-", as typed): *value then keeps what it held.
void TakeGuardedDialogNumber(DialogRef dialog, int16_t item, int32_t minimum, int32_t maximum, int16_t* value);

// A number outside minimum..maximum is replaced by fallback, which the edit
// item then shows (its text selected whole when selectWhole). The result is
// the number kept.
int32_t NumberOrFallback(DialogRef dialog, int16_t item, int32_t value, int32_t minimum, int32_t maximum,
                         int32_t fallback, bool selectWhole);

// Flips *value between 0 and 1 and shows it in the check box.
void ToggleCheckBox(DialogRef dialog, int16_t item, uint8_t* value);

// The check of a number on OK: true when value (what the edit item holds or
// stands for) lies within minimum..maximum; otherwise shows message as an
// error alert, selects the item's text whole for retyping and gives false.
bool NumberInRangeOrRefuse(DialogRef dialog, int16_t item, int32_t value, int32_t minimum, int32_t maximum,
                           std::string_view message);

// Draws the picture of a user item: draw runs with an offscreen port of the
// item's size made current (erased; bounds is its rectangle, top-left at 0,
// 0), and what it drew becomes the item's picture. False when the item has
// no area or no port could be had.
bool DrawDialogItemPicture(DialogRef dialog, int16_t item, void (*draw)(const Rect& bounds, void* data), void* data);
