/*
 * Holds the board editor's report-or-log question, several small modal dialogs and the list
 * fillers for fabrication tools. The dialogs share one path: a public function puts its arguments
 * into a record or string on its stack, RunModalDialog makes that available to a dialog procedure,
 * and the function turns the outcome into its result. Reports depend on shared state instead:
 * gReportLogOnly stays set from one report to the next until ResetReportOrLog clears it.
 * InstallLogHooks has to run before the database's log and report hooks lead here.
 */
#include "board/shell/dialogs/CommonDialogs.h"

#include <cstring>
#include <string>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/NameText.h"
#include "board/shell/support/SessionLog.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"

namespace {

// The "Bal. To Log" choice of the current batch of reports.
bool gReportLogOnly = false;

bool HasControlCharacter(std::string_view text) {
  for (unsigned char c : text)
    if (c < 32) return true;
  return false;
}

// A name held in a Str255 whose first character is NUL counts as empty.
int16_t EffectiveLength(const unsigned char* name) { return (name[0] > 0 && name[1] == 0) ? 0 : name[0]; }

}  // namespace

// ---- Alerts ---------------------------------------------------------------------

bool ReportOrLogMessage(std::string_view message) {
  // Cut to 255 characters, the most a length-prefixed string can hold, before the log and the
  // question see it.
  message = message.substr(0, 255);
  WriteLogEntry(message, false);
  // The message is already logged at this point, so a batch sent to the log loses nothing when the
  // question is skipped. Answer 1 turns the flag on, and only a reset turns it off again.
  if (!gReportLogOnly) {
    HideStatusNote();
    gReportLogOnly = ConfirmAlert(message, "Bal. To Log", "OK") == 1;
  }
  return gReportLogOnly;
}

bool ReportOrLogMessage(ConstStringPtr message) {
  // A null message is reported as an empty one. The temporary string lives until the inner call
  // returns, so the view into it stays valid.
  return ReportOrLogMessage(message ? PStrToString(message) : std::string());
}

void ResetReportOrLog() { gReportLogOnly = false; }

namespace {
void LogEntryHook(ConstStringPtr message, Boolean applicationLog) {
  if (message) WriteLogEntry(message, applicationLog != 0);
}
// Unlike ReportOrLogMessage, a null message is neither logged nor asked about here and answers 0,
// even when the batch already goes to the log.
Boolean ReportHook(ConstStringPtr message) { return message && ReportOrLogMessage(message) ? 1 : 0; }
void ErrorAlertLogEntry(std::string_view message) { WriteLogEntry(message, false); }
}  // namespace

void InstallLogHooks() {
  SetErrorAlertLog(ErrorAlertLogEntry);
  gDatabaseHooks.shell.writeLogEntry = LogEntryHook;
  gDatabaseHooks.shell.reportOrLogMessage = ReportHook;
  gDatabaseHooks.shell.resetReportOrLog = ResetReportOrLog;
}

// ---- Helpers ----------------------------------------------------------------------

int16_t EndMarkingDefaultsDirty(const DialogMessage* message, int16_t okItem, uint8_t* ok) {
  // *ok is set here but never cleared, so the dialog must zero it when it starts.
  if (message->item == okItem) {
    *ok = 1;
    MarkPreferencesDirty(kPrefsDefaultsBit);
  }
  return 0;
}

void GetDialogItemName(DialogRef dialog, int16_t item, unsigned char* name) {
  StringToPStr(GetDialogItemText(dialog, item), name);
  TrimBlanks(name);
}

// ---- AskFootprintName / FindFootprintDialog ---------------------------------------

namespace {

struct FootprintNameRecord {
  Str255 prompt;
  Str255 buttonTitle;
  Str255 name;
  int16_t maximum;
  bool withPartialMatch;
  uint8_t partialMatch;
  uint8_t ok;
};

int16_t FootprintNameProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<FootprintNameRecord*>(GetDialogUserData(dialog));
  // Lengths of 1..maximum pass. With a maximum of 0 none does, and button 1 stays disabled.
  auto lengthFits = [rec](size_t length) { return length >= 1 && length <= size_t(rec->maximum); };
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogItemText(dialog, 1, PStrToString(rec->buttonTitle));
      SetDialogItemText(dialog, 4, PStrToString(rec->prompt));
      SetDialogItemText(dialog, 3, PStrToString(rec->name));
      SelectDialogItemText(dialog, 3, 0, 100);
      if (rec->withPartialMatch) SetCheckBoxItem(dialog, 5, rec->partialMatch ? 1 : 0);
      EnableDialogItem(dialog, 1, lengthFits(rec->name[0]));
      return 0;
    case kDialogItemHit: {
      if (message->item != 3) return 0;
      std::string text = GetDialogItemText(dialog, 3);
      // A control character (a pasted line break, a tab) empties the whole field.
      if (HasControlCharacter(text)) {
        text.clear();
        SetDialogItemText(dialog, 3, text);
      }
      // The field is measured with its blanks here, while kDialogEnd measures the trimmed name. A
      // field of three blanks with a maximum of 8 enables button 1 but trims to nothing, so
      // rec->name keeps its earlier value although ok is set.
      EnableDialogItem(dialog, 1, lengthFits(text.size()));
      return 1;
    }
    case kDialogEnd:
      if (message->item == 1) {
        Str255 name;
        GetDialogItemName(dialog, 3, name);
        if (lengthFits(name[0])) PStrCopy(rec->name, name);
        if (rec->withPartialMatch) rec->partialMatch = GetDialogItemValue(dialog, 5) ? 1 : 0;
        rec->ok = 1;
      } else {
        rec->ok = 0;
      }
      return 0;
    default:
      return 0;
  }
}

bool RunFootprintNameDialog(int32_t id, std::string_view prompt, unsigned char* name, int16_t maximum,
                            std::string_view buttonTitle, uint8_t* partialMatch) {
  FootprintNameRecord rec{};
  StringToPStr(prompt, rec.prompt);
  StringToPStr(buttonTitle, rec.buttonTitle);
  // The record starts zeroed, so a name that EffectiveLength counts as empty opens the dialog with
  // an empty field.
  if (EffectiveLength(name) > 0) PStrCopy(rec.name, name);
  // Forced into 0..255, the range of a length byte: -5 becomes 0 and 300 becomes 255.
  rec.maximum = maximum < 0 ? 0 : (maximum > 255 ? 255 : maximum);
  rec.withPartialMatch = partialMatch != nullptr;
  rec.partialMatch = partialMatch ? *partialMatch : 0;
  RunModalDialog(id, kBoardDialogFlags, FootprintNameProc, &rec);
  // The caller's name and partial-match byte are written only after OK. The name buffer needs room
  // for at least maximum characters and the length byte.
  if (rec.ok) {
    PStrCopy(name, rec.name);
    if (partialMatch) *partialMatch = rec.partialMatch;
  }
  return rec.ok != 0;
}

}  // namespace

bool AskFootprintName(std::string_view prompt, unsigned char* name, int16_t maximum, std::string_view buttonTitle) {
  return RunFootprintNameDialog(kFootprintNameDialogId, prompt, name, maximum, buttonTitle, nullptr);
}

bool FindFootprintDialog(std::string_view prompt, unsigned char* name, int16_t maximum, std::string_view buttonTitle,
                         uint8_t* partialMatch) {
  // A non-null pointer is what makes the shared code set up the check box, so a caller without
  // interest in the answer gets a scratch byte: the box starts unchecked and its value is dropped.
  uint8_t scratch = 0;
  return RunFootprintNameDialog(kFindFootprintDialogId, prompt, name, maximum, buttonTitle,
                                partialMatch ? partialMatch : &scratch);
}

// ---- EditLayerLabel ---------------------------------------------------------------

namespace {

struct LayerLabelRecord {
  int16_t layer;
  NameEntry* names;
  Handle nameText;
  Str255 typed;  // the field as last typed
  uint8_t ok;
};

int16_t LayerLabelProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<LayerLabelRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit: {
      rec->ok = 0;
      SetDialogItemText(dialog, 3, "Label for #" + std::to_string(rec->layer));
      Str255 current;
      GetNameEntryPString(rec->names[rec->layer - 1], rec->nameText, current);
      // Seeds the typed copy with the current label, so that pressing button 1 without typing
      // stores that label again and not an empty one.
      PStrCopy(rec->typed, current);
      SetDialogItemText(dialog, 4, PStrToString(current));
      SelectDialogItemText(dialog, 4, 0, 32767);
      return 0;
    }
    case kDialogItemHit:
      if (message->item == 4) {
        StringToPStr(GetDialogItemText(dialog, 4), rec->typed);
        return 1;
      }
      if (message->item == 1) {
        Str255 name;
        PStrCopy(name, rec->typed);
        TrimBlanks(name);
        if (name[0] > kMaxLayerLabel) {
          FlashTooLongText(dialog, 4, kMaxLayerLabel);
          return 1;
        }
        // Interned into a copy of the entry: when InternNameEntry fails inside the failure frame,
        // the table keeps its old entry, the error is reported and the dialog stays open.
        NameEntry entry = rec->names[rec->layer - 1];
        OSErr code = ArmFailureFrame([&] { InternNameEntry(name, &entry, rec->nameText); });
        if (code) {
          ReportOSError(code);
          return 1;
        }
        rec->names[rec->layer - 1] = entry;
        rec->ok = 1;
        return 0;  // button 1 ends the dialog
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

bool EditLayerLabel(int16_t layer, NameEntry* names, Handle nameText) {
  // Guards the access to names[layer - 1]. The tool construction dialog passes a tool number with
  // its table of tool names, so layer is in effect a 1-based index into whichever table names
  // points to.
  if (layer < 1 || layer > kDataLayerCount || !names) return false;
  LayerLabelRecord rec{};
  rec.layer = layer;
  rec.names = names;
  rec.nameText = nameText;
  RunModalDialog(kLayerLabelDialogId, kBoardDialogFlags, LayerLabelProc, &rec);
  return rec.ok != 0;
}

// ---- AskLibraryPrintFormat --------------------------------------------------------

namespace {

constexpr int16_t kLibraryPrintCancel = 3;

int16_t LibraryPrintFormatProc(DialogRef dialog, const DialogMessage* message) {
  if (message->kind == kDialogInit) {
    auto* text = static_cast<std::string*>(GetDialogUserData(dialog));
    SetDialogItemText(dialog, 4, *text);
    return 0;
  }
  // Messages other than init go to the shared helper, with button 3 as the cancel item.
  return EndWithCancelButton(dialog, message, kLibraryPrintCancel);
}

}  // namespace

int16_t AskLibraryPrintFormat(std::string_view text) {
  std::string copy(text.substr(0, 255));
  int16_t item = RunModalDialog(kLibraryPrintFormatDialogId, kBoardDialogFlags, LibraryPrintFormatProc, &copy);
  // A result outside 1..3 is turned into Cancel, so callers have three values to handle.
  return (item >= 1 && item <= 3) ? item : kLibraryPrintCancel;
}

// ---- Fabrication-tool list fillers -------------------------------------------------

bool FabToolHasLayer(const FabToolListRecord* record, int16_t tool, int16_t layer) {
  // Both numbers are 1-based and become indexes below, so 0 and anything past the tables answer
  // false before the record is read.
  if (!record || tool < 1 || tool > kToolsOffered || layer < 1 || layer > kDataLayerCount) return false;
  return BitTst(record->toolLayers[tool - 1], layer - 1);
}

void FillToolLayerList(DialogRef dialog, const FabToolListRecord* record, int16_t tool) {
  // Cleared before the check, so that an invalid tool or a null record leaves an empty list and
  // not the previous tool's layers.
  DeleteDialogListRows(dialog, kFabLayerList, 0, 0);
  if (!record || tool <= 0 || tool > kToolsOffered) return;
  // Drawing stays off while the rows are added one by one; the item is invalidated once drawing is
  // on again, so that the finished list gets painted.
  SetDialogListDrawing(dialog, kFabLayerList, false);
  // Rows are counted apart from layers because a skipped layer leaves no gap: a tool holding
  // layers 3 and 7 gets L3 in row 0 and L7 in row 1. With ownLayersOnly clear the row is layer -
  // 1, and the tool construction dialog relies on that to turn a clicked row into a layer.
  int32_t row = 0;
  for (int16_t layer = 1; layer <= kDataLayerCount; ++layer) {
    bool inSet = FabToolHasLayer(record, tool, layer);
    if (record->ownLayersOnly && !inSet) continue;
    Str255 name;
    GetNameEntryPString(record->layerNames[layer - 1], record->nameText, name);
    std::string text = "L" + std::to_string(layer) + ": " + PStrToString(name) + " ";
    SetDialogListRowText(dialog, kFabLayerList, row, text);
    SetDialogListRowFlag(dialog, kFabLayerList, row, inSet);
    ++row;
  }
  if (row == 0) SetDialogListRowText(dialog, kFabLayerList, 0, "EMPTY");
  SetDialogListDrawing(dialog, kFabLayerList, true);
  InvalDialogItem(dialog, kFabLayerList);
}

void FillToolList(DialogRef dialog, const FabToolListRecord* record, const char* prefix) {
  // A null record leaves the list as it is, where FillToolLayerList would empty it.
  if (!record) return;
  SetDialogListDrawing(dialog, kFabToolList, false);
  DeleteDialogListRows(dialog, kFabToolList, 0, 0);
  for (int tool = 1; tool <= kToolsOffered; ++tool) {
    Str255 name;
    GetNameEntryPString(record->toolNames[tool - 1], record->nameText, name);
    SetDialogListRowText(dialog, kFabToolList, tool - 1, prefix + std::to_string(tool) + ": " + PStrToString(name));
  }
  SetDialogListDrawing(dialog, kFabToolList, true);
  InvalDialogItem(dialog, kFabToolList);
}

void EnableToolButtons(DialogRef dialog, const FabToolListRecord* record, bool busy) {
  // A null record counts as nothing current, so all three buttons are disabled.
  bool tool = !busy && record && record->currentTool > 0;
  bool layer = !busy && record && record->currentLayer > 0;
  EnableDialogItem(dialog, kFabToolButtonA, tool);
  EnableDialogItem(dialog, kFabToolButtonB, tool);
  EnableDialogItem(dialog, kFabLayerButton, layer);
}
