#include "board/shell/dialogs/CommonDialogs.h"

#include <cstring>
#include <string>

#include "board/database/records/ShellHooks.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/NameText.h"
#include "board/shell/support/SessionLog.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"

namespace {

// The status window's position code for the progress note.
constexpr int16_t kStatusNotePosition = 1;
// How long the too-long text stays in the field.
constexpr int32_t kTooLongFlashTicks = 70;
// The dirty bit of the preferences' defaults record.

// The "Bal. To Log" choice of the current batch of reports.
bool gReportLogOnly = false;

std::string_view Cut255(std::string_view text) { return text.substr(0, 255); }

std::string_view PView(ConstStringPtr s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s + 1), s[0]) : std::string_view();
}

void CopyToPStr(std::string_view text, unsigned char* out) { StringToPStr(Cut255(text), out); }

bool HasControlCharacter(std::string_view text) {
  for (unsigned char c : text)
    if (c < 32) return true;
  return false;
}

// A name held in a Str255 whose first character is NUL counts as empty.
int16_t EffectiveLength(const unsigned char* name) {
  return (name[0] > 0 && name[1] == 0) ? 0 : name[0];
}

}  // namespace

// ---- Alerts ---------------------------------------------------------------------

int16_t ShowErrorAlert(std::string_view message) {
  message = Cut255(message);
  WriteLogEntry(message, false);
  HideStatusNote();
  return ShowAlertMessage(kStopAlert, message);
}

int16_t ShowErrorAlert(ConstStringPtr message) { return ShowErrorAlert(PView(message)); }

namespace {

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
      SetDialogItemText(dialog, 1, rec->firstTitle[0] ? PView(rec->firstTitle) : "Confirm");
      SetDialogItemText(dialog, 2, rec->secondTitle[0] ? PView(rec->secondTitle) : "Cancel");
      SetDialogItemText(dialog, 3, PView(rec->message));
      return 0;
    case kDialogEnd:
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int16_t ConfirmAlert(std::string_view message, std::string_view firstTitle,
                     std::string_view secondTitle) {
  ConfirmRecord rec{};
  CopyToPStr(message, rec.message);
  CopyToPStr(firstTitle, rec.firstTitle);
  CopyToPStr(secondTitle, rec.secondTitle);
  HideStatusNote();
  RunModalDialog(kConfirmDialogId, kBoardDialogFlags, ConfirmProc, &rec);
  return rec.ok ? 1 : 0;
}

int16_t ConfirmAlert(ConstStringPtr message, ConstStringPtr firstTitle,
                     ConstStringPtr secondTitle) {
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

bool ReportOrLogMessage(std::string_view message) {
  message = Cut255(message);
  WriteLogEntry(message, false);
  if (!gReportLogOnly) {
    HideStatusNote();
    gReportLogOnly = ConfirmAlert(message, "Bal. To Log", "OK") == 1;
  }
  return gReportLogOnly;
}

bool ReportOrLogMessage(ConstStringPtr message) { return ReportOrLogMessage(PView(message)); }

void ResetReportOrLog() { gReportLogOnly = false; }

namespace {
void LogEntryHook(ConstStringPtr message, Boolean applicationLog) {
  if (message) WriteLogEntry(message, applicationLog != 0);
}
Boolean ReportHook(ConstStringPtr message) {
  return message && ReportOrLogMessage(message) ? 1 : 0;
}
}  // namespace

void InstallLogHooks() {
  gWriteLogEntryHook = LogEntryHook;
  gReportOrLogMessageHook = ReportHook;
}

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

void FlashFieldText(DialogRef dialog, int16_t item, std::string_view text) {
  std::string typed = GetDialogItemText(dialog, item);
  SetDialogItemText(dialog, item, text);
  Delay(kTooLongFlashTicks);
  SetDialogItemText(dialog, item, typed);
  SelectDialogItemText(dialog, item, 0, 32767);
}

bool CancelKeyOrCloseBox(DialogRef dialog, const DialogMessage* message, int16_t cancelItem) {
  if (message->kind == kDialogCloseBox ||
      (message->kind == kDialogKey && message->key == kEscapeKey)) {
    EndDialogWithItem(dialog, cancelItem);
    return true;
  }
  return false;
}

int32_t GuardedDialogNumber(DialogRef dialog, int16_t item, int32_t minimum, int32_t maximum,
                            bool isSigned) {
  GetDialogItemNumberInRange(dialog, item, minimum, maximum, isSigned);
  return GetDialogItemNumber(dialog, item);
}

void TakeGuardedDialogNumber(DialogRef dialog, int16_t item, int32_t minimum, int32_t maximum,
                             int16_t* value) {
  const int32_t v = GuardedDialogNumber(dialog, item, minimum, maximum);
  if (v >= minimum && v <= maximum) *value = int16_t(v);
}

int32_t NumberOrFallback(DialogRef dialog, int16_t item, int32_t value, int32_t minimum,
                         int32_t maximum, int32_t fallback, bool selectWhole) {
  if (value >= minimum && value <= maximum) return value;
  SetDialogItemNumber(dialog, item, fallback);
  if (selectWhole) SelectDialogItemText(dialog, item, 0, 32767);
  return fallback;
}

void ToggleCheckBox(DialogRef dialog, int16_t item, uint8_t* value) {
  *value = *value ? 0 : 1;
  SetCheckBoxItem(dialog, item, *value);
}

bool NumberInRangeOrRefuse(DialogRef dialog, int16_t item, int32_t value, int32_t minimum,
                           int32_t maximum, std::string_view message) {
  if (value >= minimum && value <= maximum) return true;
  ShowErrorAlert(message);
  SelectDialogItemText(dialog, item, 0, 32767);
  return false;
}

int16_t EndMarkingDefaultsDirty(const DialogMessage* message, int16_t okItem, uint8_t* ok) {
  if (message->item == okItem) {
    *ok = 1;
    MarkPreferencesDirty(kPrefsDefaultsBit);
  }
  return 0;
}

bool DrawDialogItemPicture(DialogRef dialog, int16_t item, void (*draw)(const Rect&, void*),
                           void* data) {
  Rect area;
  GetDialogItemRect(dialog, item, &area);
  Rect bounds{0, 0, int16_t(area.bottom - area.top), int16_t(area.right - area.left)};
  if (bounds.bottom <= 0 || bounds.right <= 0) return false;
  GrafPtr saved = GetPort();
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, 32, &bounds) != noErr) return false;
  SetPort(port);
  EraseRect(&bounds);
  draw(bounds, data);
  SetDialogItemPicture(dialog, item, *PortImage(port));
  SetPort(saved);
  DisposeOffscreenPort(port);
  return true;
}

void GetDialogItemName(DialogRef dialog, int16_t item, unsigned char* name) {
  CopyToPStr(GetDialogItemText(dialog, item), name);
  TrimBlanks(name);
}

// ---- AskLimitedNumber -------------------------------------------------------------

namespace {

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
      if (rec->prompt.empty())
        SetDialogItemText(
            dialog, 3,
            "Min = " + std::to_string(rec->minimum) + " ...Max = " + std::to_string(rec->maximum));
      else
        SetDialogItemText(dialog, 3, rec->prompt);
      SetDialogItemNumber(dialog, 4, rec->value);
      EnableDialogItem(dialog, 1, inRange(rec->value));
      return 0;
    case kDialogItemHit:
      if (message->item != 4) return 0;
      EnableDialogItem(dialog, 1,
                       inRange(GuardedDialogNumber(dialog, 4, rec->minimum, rec->maximum)));
      return 1;
    case kDialogEnd:
      if (message->item == 1) {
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
  RunModalDialog(kLimitedNumberDialogId, kBoardDialogFlags, LimitedNumberProc, &rec);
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

int16_t HorzVertProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<HorzVertRecord*>(GetDialogUserData(dialog));
  auto inRange = [rec](int32_t v) { return v >= rec->minimum && v <= rec->maximum; };
  auto enableOk = [&] {
    EnableDialogItem(
        dialog, 1,
        inRange(GetDialogItemNumber(dialog, 4)) && inRange(GetDialogItemNumber(dialog, 6)));
  };
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogItemText(dialog, 3,
                        "Allowed Min = " + std::to_string(rec->minimum) +
                            " ...Max = " + std::to_string(rec->maximum));
      SetDialogItemNumber(dialog, 4, rec->point.h);
      SetDialogItemNumber(dialog, 6, rec->point.v);
      enableOk();
      return 0;
    case kDialogItemHit:
      if (message->item != 4 && message->item != 6) return 0;
      GetDialogItemNumberInRange(dialog, message->item, rec->minimum, rec->maximum, false);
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

void AskHorzVertValues(int16_t minimum, int16_t maximum, Point* point) {
  HorzVertRecord rec{minimum, maximum, *point, 0};
  RunModalDialog(kHorzVertDialogId, kBoardDialogFlags, HorzVertProc, &rec);
  if (rec.ok) *point = rec.point;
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
  auto lengthFits = [rec](size_t length) { return length >= 1 && length <= size_t(rec->maximum); };
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogItemText(dialog, 1, PView(rec->buttonTitle));
      SetDialogItemText(dialog, 4, PView(rec->prompt));
      SetDialogItemText(dialog, 3, PView(rec->name));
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

bool RunFootprintNameDialog(int32_t id, std::string_view prompt, unsigned char* name,
                            int16_t maximum, std::string_view buttonTitle, uint8_t* partialMatch) {
  FootprintNameRecord rec{};
  CopyToPStr(prompt, rec.prompt);
  CopyToPStr(buttonTitle, rec.buttonTitle);
  if (EffectiveLength(name) > 0) PStrCopy(rec.name, name);
  rec.maximum = maximum < 0 ? 0 : (maximum > 255 ? 255 : maximum);
  rec.withPartialMatch = partialMatch != nullptr;
  rec.partialMatch = partialMatch ? *partialMatch : 0;
  RunModalDialog(id, kBoardDialogFlags, FootprintNameProc, &rec);
  if (rec.ok) {
    PStrCopy(name, rec.name);
    if (partialMatch) *partialMatch = rec.partialMatch;
  }
  return rec.ok != 0;
}

}  // namespace

bool AskFootprintName(std::string_view prompt, unsigned char* name, int16_t maximum,
                      std::string_view buttonTitle) {
  return RunFootprintNameDialog(kFootprintNameDialogId, prompt, name, maximum, buttonTitle,
                                nullptr);
}

bool FindFootprintDialog(std::string_view prompt, unsigned char* name, int16_t maximum,
                         std::string_view buttonTitle, uint8_t* partialMatch) {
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
      PStrCopy(rec->typed, current);
      SetDialogItemText(dialog, 4, PView(current));
      SelectDialogItemText(dialog, 4, 0, 32767);
      return 0;
    }
    case kDialogItemHit:
      if (message->item == 4) {
        CopyToPStr(GetDialogItemText(dialog, 4), rec->typed);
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
  if (layer < 1 || layer > kDataLayerCount || !names) return false;
  LayerLabelRecord rec{};
  rec.layer = layer;
  rec.names = names;
  rec.nameText = nameText;
  RunModalDialog(kLayerLabelDialogId, kBoardDialogFlags, LayerLabelProc, &rec);
  return rec.ok != 0;
}

// ---- AskSaveBeforeClose -----------------------------------------------------------

namespace {

struct SaveBeforeCloseRecord {
  uint8_t save;
  uint8_t proceed;
};

constexpr int16_t kCancelButton = 3;

// Escape and the close box mean Cancel here: item 2 is "No", and taking them
// for it would close the design without saving.
int16_t CancelOnEscapeOrCloseBox(DialogRef dialog, const DialogMessage* message) {
  if (message->kind == kDialogCloseBox ||
      (message->kind == kDialogKey && message->key == kEscapeKey) ||
      (message->kind == kDialogItemHit && message->item == kCancelButton)) {
    EndDialogWithItem(dialog, kCancelButton);
    return 1;
  }
  return 0;
}

int16_t SaveBeforeCloseProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<SaveBeforeCloseRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->save = 1;
      rec->proceed = 0;
      return 0;
    case kDialogEnd:
      rec->proceed = message->item == 1 || message->item == 2;
      rec->save = message->item == 1;
      return 0;
    default:
      return CancelOnEscapeOrCloseBox(dialog, message);
  }
}

int16_t LibraryPrintFormatProc(DialogRef dialog, const DialogMessage* message) {
  if (message->kind == kDialogInit) {
    auto* text = static_cast<std::string*>(GetDialogUserData(dialog));
    SetDialogItemText(dialog, 4, *text);
    return 0;
  }
  return CancelOnEscapeOrCloseBox(dialog, message);
}

}  // namespace

bool AskSaveBeforeClose(uint8_t* save) {
  SaveBeforeCloseRecord rec{0, 0};
  RunModalDialog(kSaveBeforeCloseDialogId, kSaveQuestionDialogFlags, SaveBeforeCloseProc, &rec);
  *save = rec.save;
  return rec.proceed != 0;
}

int16_t AskLibraryPrintFormat(std::string_view text) {
  std::string copy(Cut255(text));
  int16_t item =
      RunModalDialog(kLibraryPrintFormatDialogId, kBoardDialogFlags, LibraryPrintFormatProc, &copy);
  return (item >= 1 && item <= 3) ? item : kCancelButton;
}

// ---- Fabrication-tool list fillers -------------------------------------------------

bool FabToolHasLayer(const FabToolListRecord* record, int16_t tool, int16_t layer) {
  if (!record || tool < 1 || tool > kToolsOffered || layer < 1 || layer > kDataLayerCount)
    return false;
  return BitTst(record->toolLayers[tool - 1], layer - 1);
}

void FillToolLayerList(DialogRef dialog, const FabToolListRecord* record, int16_t tool) {
  DeleteDialogListRows(dialog, kFabLayerList, 0, 0);
  if (!record || tool <= 0 || tool > kToolsOffered) return;
  SetDialogListDrawing(dialog, kFabLayerList, false);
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
  if (!record) return;
  SetDialogListDrawing(dialog, kFabToolList, false);
  DeleteDialogListRows(dialog, kFabToolList, 0, 0);
  for (int tool = 1; tool <= kToolsOffered; ++tool) {
    Str255 name;
    GetNameEntryPString(record->toolNames[tool - 1], record->nameText, name);
    SetDialogListRowText(dialog, kFabToolList, tool - 1,
                         prefix + std::to_string(tool) + ": " + PStrToString(name));
  }
  SetDialogListDrawing(dialog, kFabToolList, true);
  InvalDialogItem(dialog, kFabToolList);
}

void EnableToolButtons(DialogRef dialog, const FabToolListRecord* record, bool busy) {
  bool tool = !busy && record && record->currentTool > 0;
  bool layer = !busy && record && record->currentLayer > 0;
  EnableDialogItem(dialog, kFabToolButtonA, tool);
  EnableDialogItem(dialog, kFabToolButtonB, tool);
  EnableDialogItem(dialog, kFabLayerButton, layer);
}
