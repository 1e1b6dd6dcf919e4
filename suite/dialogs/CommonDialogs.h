// The common alerts every part of the board editor reports and asks with, and
// the small general-purpose dialogs. Each dialog is run the same way: the
// runner fills a record of its own (inputs, OK flag cleared), runs the dialog
// with its procedure, and copies results back only when the OK flag is set.
//
// Procedures follow the dialog engine's rule: they return 1 when they handled
// a message completely (a hit of button 1 that failed validation keeps the
// dialog open that way), 0 to let the default handling follow; on the end
// message they only record the ending item and return 0.
//
// Texts are Windows-1252 bytes, as stored strings are.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/database/records/FabTools.h"
#include "kit/StringPool.h"
#include "platform/core/Types.h"
#include "platform/ui/Dialogs.h"

// The board editor's name: the title of its message boxes.
inline constexpr const char kBoardEditorName[] = "Quorl-Lamina";

// Dialog ids of this file's dialogs.
enum : int32_t {
  kFootprintNameDialogId = 136,
  kFindFootprintDialogId = 139,
  kSaveBeforeCloseDialogId = 260,
  kConfirmDialogId = 303,
  kLibraryPrintFormatDialogId = 310,
  kLayerLabelDialogId = 515,
  kLimitedNumberDialogId = 1257,
  kHorzVertDialogId = 1258,
};

// The flags every board dialog is run with; the save-changes question adds 0x100.
constexpr uint32_t kBoardDialogFlags = 2;
constexpr uint32_t kSaveQuestionDialogFlags = 258;

// ---- Alerts -------------------------------------------------------------------
// Logs the message (session log, no extra flag), hides the status note and
// shows the message as a stop alert (a message box with the stop icon,
// titled with the application's name).
// Returns the message box's result. Messages are cut at 255 bytes.
int16_t ShowErrorAlert(std::string_view message);
int16_t ShowErrorAlert(ConstStringPtr message);

// Asks a question with two buttons (dialog 303): 1 when the first button (or
// Return) ended it; the second button, Escape and the close box give 0. Empty
// titles become "Confirm" and "Cancel". Hides the status note first.
int16_t ConfirmAlert(std::string_view message, std::string_view firstTitle,
                     std::string_view secondTitle);
int16_t ConfirmAlert(ConstStringPtr message, ConstStringPtr firstTitle, ConstStringPtr secondTitle);

// The progress text of long operations, in the platform's status window.
void ShowStatusNote(std::string_view message);
void ShowStatusNote(ConstStringPtr message);
void HideStatusNote();

// One report of a batch: always logged; unless the batch has been sent to the
// log, asks with "Bal. To Log" and "OK". "Bal. To Log" sends the rest of the
// batch to the log without asking. Returns the log-only flag.
bool ReportOrLogMessage(std::string_view message);
bool ReportOrLogMessage(ConstStringPtr message);
// Starts a new batch: the next report asks again.
void ResetReportOrLog();

// Points the design database's log and report hooks at WriteLogEntry and
// ReportOrLogMessage (start-up calls it).
void InstallLogHooks();

// ---- Small dialogs ------------------------------------------------------------
// Dialog 1257: a number within minimum..maximum. The prompt replaces the
// "Min = ... Max = ..." text when it is not empty. *value changes only on OK.
bool AskLimitedNumber(int32_t minimum, int32_t maximum, int32_t* value, std::string_view prompt);

// Dialog 1258: a horizontal and a vertical value within minimum..maximum.
// *point changes only on OK.
void AskHorzVertValues(int16_t minimum, int16_t maximum, Point* point);

// Dialog 136: a footprint name of 1..maximum characters (at most 255). The
// prompt replaces the label, buttonTitle the title of button 1. On button 1
// the trimmed name replaces *name when its length is 1..maximum; the result is
// the OK flag.
bool AskFootprintName(std::string_view prompt, unsigned char* name, int16_t maximum,
                      std::string_view buttonTitle);

// Dialog 139: as AskFootprintName, with the "Partial Match" check box showing
// and returning *partialMatch (0 or 1; changed only on OK).
bool FindFootprintDialog(std::string_view prompt, unsigned char* name, int16_t maximum,
                         std::string_view buttonTitle, uint8_t* partialMatch);

// The longest layer label.
constexpr int kMaxLayerLabel = 25;

// Dialog 515: the label of data layer 1..32. names is the table of the 32
// layers' entries into nameText (a string pool or a plain text block). On OK
// the trimmed label (at most 25 characters; longer ones flash the too-long
// text and keep the dialog open) is stored with InternNameEntry and its entry
// replaces the layer's.
bool EditLayerLabel(int16_t layer, NameEntry* names, Handle nameText);

// Dialog 260 "Save changes before closing?": "Yes" gives proceed 1 and save
// 1, "No" proceed 1 and save 0, "Cancel", Escape and the close box proceed 0
// and save 0. Writes *save and returns proceed.
bool AskSaveBeforeClose(uint8_t* save);

// Dialog 310: "Names Only" (1), "Entire Library" (2) or "Cancel" (3, also
// Escape and the close box); text fills the static item 4.
int16_t AskLibraryPrintFormat(std::string_view text);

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

// The number of an edit item after the live range guard
// (GetDialogItemNumberInRange) has held it to minimum..maximum.
int32_t GuardedDialogNumber(DialogRef dialog, int16_t item, int32_t minimum, int32_t maximum,
                            bool isSigned = false);

// The same number put into *value, but only when it lies within
// minimum..maximum (the guard leaves a value below a minimum of 2 or more, and
// a lone "-", as typed): *value then keeps what it held.
void TakeGuardedDialogNumber(DialogRef dialog, int16_t item, int32_t minimum, int32_t maximum,
                             int16_t* value);

// A number outside minimum..maximum is replaced by fallback, which the edit
// item then shows (its text selected whole when selectWhole). The result is
// the number kept.
int32_t NumberOrFallback(DialogRef dialog, int16_t item, int32_t value, int32_t minimum,
                         int32_t maximum, int32_t fallback, bool selectWhole);

// Flips *value between 0 and 1 and shows it in the check box.
void ToggleCheckBox(DialogRef dialog, int16_t item, uint8_t* value);

// The check of a number on OK: true when value (what the edit item holds or
// stands for) lies within minimum..maximum; otherwise shows message as an
// error alert, selects the item's text whole for retyping and gives false.
bool NumberInRangeOrRefuse(DialogRef dialog, int16_t item, int32_t value, int32_t minimum,
                           int32_t maximum, std::string_view message);

// The end message of a dialog that edits the saved defaults: ending with
// okItem sets *ok and marks the defaults record to be written back with the
// preferences. Returns 0, so that the dialog ends.
int16_t EndMarkingDefaultsDirty(const DialogMessage* message, int16_t okItem, uint8_t* ok);

// Draws the picture of a user item: draw runs with an offscreen port of the
// item's size made current (erased; bounds is its rectangle, top-left at 0,
// 0), and what it drew becomes the item's picture. False when the item has
// no area or no port could be had.
bool DrawDialogItemPicture(DialogRef dialog, int16_t item, void (*draw)(const Rect& bounds, void* data),
                           void* data);

// The text of an edit item as a trimmed length-prefixed string (cut at 255).
void GetDialogItemName(DialogRef dialog, int16_t item, unsigned char* name);

// ---- List fillers of the fabrication-tool dialog ------------------------------
// What the list fillers read of the fabrication-tool dialog's record: per
// tool a 6-byte entry whose first four bytes are its layer set (layer n is bit
// n - 1, kit bit numbering), the names of the 32 layers and the 30 tools in
// their text block, the flag that restricts the layer list to the tool's own
// layers, and the current tool and layer (0 for none).
struct FabToolListRecord {
  uint8_t toolLayers[kToolsOffered][6];
  NameEntry layerNames[kDataLayerCount];
  NameEntry toolNames[kToolsOffered];
  Handle nameText;
  uint8_t ownLayersOnly;
  int16_t currentTool;
  int16_t currentLayer;
};

// Item numbers the fillers use in the fabrication-tool dialog.
enum : int16_t {
  kFabToolButtonA = 4,
  kFabToolButtonB = 5,
  kFabToolList = 7,
  kFabLayerList = 8,
  kFabLayerButton = 10,
};

// List 8: the layers of tool 1..30 (all layers when the record's flag is
// clear), "L<n>: <name> ", checked when in the tool's set; "EMPTY" when no
// row was added. A tool of 0 or less (or above 30) leaves the list empty.
void FillToolLayerList(DialogRef dialog, const FabToolListRecord* record, int16_t tool);
// List 7: the 30 rows "T<n>: <name>" (the check tools' dialogs give the
// prefix "CHK").
void FillToolList(DialogRef dialog, const FabToolListRecord* record, const char* prefix = "T");
// Busy: items 4, 5 and 10 disabled; otherwise 4 and 5 enabled when a tool is
// current and 10 when a layer is current.
void EnableToolButtons(DialogRef dialog, const FabToolListRecord* record, bool busy);
// True when layer 1..32 is in the tool's set.
bool FabToolHasLayer(const FabToolListRecord* record, int16_t tool, int16_t layer);
