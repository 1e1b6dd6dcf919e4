#include "photoplot/apertures/ApertureDialog.h"

#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "photoplot/apertures/ApertureFiles.h"
#include "photoplot/apertures/ApertureTable.h"

void (*gValidateApertureTableHook)() = nullptr;

namespace {

struct ApertureDialogState {
  int16_t panel = 1;
  int16_t firstPosition = kFirstAperturePosition;
  int16_t selectedRow = -1;  // none
  int16_t currentPosition = kFirstAperturePosition;
  bool changed = false;
};

ApertureEntry& Working(int16_t position) { return ApertureAt(gApertureDialogTable, position); }

// Styles whose first (smaller) size is the vertical one.
bool FirstSizeIsVertical(int16_t style) { return style == kStyleOvalH || style == kStyleRectH; }

void SetTextIfChanged(DialogRef dialog, int16_t item, const std::string& text) {
  if (GetDialogItemText(dialog, item) != text) SetDialogItemText(dialog, item, text);
}

// The two size fields of one row.
void ShowApertureRowSizes(DialogRef dialog, const ApertureDialogState& s, int16_t row) {
  const ApertureEntry& e = Working(int16_t(s.firstPosition + row));
  bool swap = FirstSizeIsVertical(e.style);
  int16_t h = swap ? e.secondSize : e.firstSize, v = swap ? e.firstSize : e.secondSize;
  int16_t item = int16_t(kApertureFirstSizeField + 2 * row);
  SetTextIfChanged(dialog, item, std::to_string(h));
  SetTextIfChanged(dialog, int16_t(item + 1), std::to_string(v));
}

void ShowAperturePanelRows(DialogRef dialog, const ApertureDialogState& s) {
  for (int16_t row = 0; row < kAperturePanelRows; ++row) ShowApertureRowSizes(dialog, s, row);
}

void ShowAperturePanelLabels(DialogRef dialog, const ApertureDialogState& s) {
  for (int16_t row = 0; row < kAperturePanelRows; ++row) {
    int16_t position = int16_t(s.firstPosition + row);
    std::string label = "D" + std::to_string(DcodeOfPosition(position)) +
                        (Working(position).drawFlag == kFlashCode ? "*" : "-");
    SetTextIfChanged(dialog, int16_t(kApertureFirstRowButton + row), label);
  }
}

void ShowPanel(DialogRef dialog, ApertureDialogState& s, int16_t panel) {
  s.panel = panel;
  s.firstPosition = int16_t((panel - 1) * kAperturePanelRows + kFirstAperturePosition);
  SetTextIfChanged(dialog, kAperturePanelField, std::to_string(panel));
  ShowAperturePanelRows(dialog, s);
  ShowAperturePanelLabels(dialog, s);
  InvalDialogItem(dialog, kApertureShapeArea);
}

void RedrawPositionRow(DialogRef dialog, const ApertureDialogState& s, int16_t position) {
  int16_t row = int16_t(position - s.firstPosition);
  if (row >= 0 && row < kAperturePanelRows) ShowApertureRowSizes(dialog, s, row);
  InvalDialogItem(dialog, kApertureShapeArea);
}

void TypedSize(DialogRef dialog, ApertureDialogState& s, int16_t item) {
  if (!GetDialogItemNumberInRange(dialog, item, 0, 1000, false)) return;
  int16_t value = int16_t(GetDialogItemNumber(dialog, item));
  int16_t row = int16_t((item - kApertureFirstSizeField) / 2);
  int16_t position = int16_t(s.firstPosition + row);
  s.currentPosition = position;
  ApertureEntry& e = Working(position);
  bool horizontalField = (item - kApertureFirstSizeField) % 2 == 0;
  bool storesFirst = horizontalField != FirstSizeIsVertical(e.style);
  (storesFirst ? e.firstSize : e.secondSize) = value;
  bool normalized = NormalizeApertureStyle(&e);
  normalized = NormalizeApertureStyle(&e) || normalized;
  if (normalized) RedrawPositionRow(dialog, s, position);
  s.changed = true;
}

void SaveTable() {
  FSSpec spec{};
  if (!ApertureTableFileSpec(gCurrentDesign, &spec)) {
    ShowErrorAlert("The aperture table is saved beside the design file: save the design first.");
    return;
  }
  OSErr err = AppendApertureTableFile(&spec, gApertureDialogTable);
  if (err) {
    SetAppCursor(kArrowCursor);
    ReportOSError(err);
  }
}

// True when a whole file was applied to the working copy.
bool LoadTable() {
  FSSpec spec{};
  if (!ChooseApertureTableFile(&spec)) return false;
  int32_t badLine = 0;
  OSErr err = LoadApertureTableFile(&spec, &gApertureDialogTable, &badLine);
  if (err) {
    SetAppCursor(kArrowCursor);
    ReportOSError(err);
    return false;
  }
  if (badLine) {
    ShowErrorAlert(std::string(kApertureSyntaxError) + " (Line " + std::to_string(badLine) + ")");
    return false;
  }
  return true;
}

}  // namespace

int16_t ApertureTableDialogProc(DialogRef dialog, const DialogMessage* message) {
  auto* s = static_cast<ApertureDialogState*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      gApertureDialogTable = gApertureTable;
      *s = ApertureDialogState{};
      ShowPanel(dialog, *s, 1);
      return 0;
    case kDialogItemHit: {
      int16_t item = message->item;
      switch (item) {
        case kApertureOk:
          gApertureTable = gApertureDialogTable;
          if (s->changed && gValidateApertureTableHook) gValidateApertureTableHook();
          return 0;
        case kApertureCancel:
          return 0;
        case kAperturePanelField:
          if (GetDialogItemNumberInRange(dialog, item, 1, kAperturePanelCount, false))
            ShowPanel(dialog, *s, int16_t(GetDialogItemNumber(dialog, item)));
          return 1;
        case kApertureFirstPanel:
          ShowPanel(dialog, *s, 1);
          return 1;
        case kAperturePreviousPanel:
          ShowPanel(dialog, *s, int16_t(s->panel > 1 ? s->panel - 1 : 1));
          return 1;
        case kApertureNextPanel:
          ShowPanel(dialog, *s,
                    int16_t(s->panel < kAperturePanelCount ? s->panel + 1 : kAperturePanelCount));
          return 1;
        case kApertureLastPanel:
          ShowPanel(dialog, *s, kAperturePanelCount);
          return 1;
        case kApertureStyleButton: {
          ApertureEntry& e = Working(s->currentPosition);
          e.style = NextApertureStyle(e.style);
          RedrawPositionRow(dialog, *s, s->currentPosition);
          s->changed = true;
          return 1;
        }
        case kApertureSave:
          SaveTable();
          return 1;
        case kApertureLoad:
          if (LoadTable()) {
            ShowPanel(dialog, *s, s->panel);
            s->changed = true;
          }
          return 1;
        default:
          break;
      }
      if (item >= kApertureFirstRowButton && item < kApertureFirstRowButton + kAperturePanelRows) {
        s->selectedRow = int16_t(item - kApertureFirstRowButton);
        ApertureEntry& e = Working(int16_t(s->firstPosition + s->selectedRow));
        e.drawFlag = e.drawFlag == kDrawCode ? kFlashCode : kDrawCode;
        ShowAperturePanelLabels(dialog, *s);
        s->changed = true;
        return 1;
      }
      if (item >= kApertureFirstSizeField && item <= kApertureLastSizeField) {
        TypedSize(dialog, *s, item);
        return 1;
      }
      return 1;  // items 11 and 41 lie off the dialog and do nothing
    }
    default:
      return 0;
  }
}

void RunApertureTableDialog(int32_t dialogId) {
  ApertureDialogState state;
  RunModalDialog(dialogId, kBoardDialogFlags, ApertureTableDialogProc, &state);
}
