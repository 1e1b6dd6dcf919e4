/*
 * Runs the plotter's setup, pen and output dialogs and leads from the output dialog to a plot
 * file. Each dialog procedure reaches its data through the dialog's user data and edits working
 * values, which are handed back only when the dialog ends with item 1. The plotter settings are
 * shared by all sheets through gSheetPlotterSettings, while offsets and alignments are stored in
 * each sheet. PenPlotterOutput ties these together: it checks a copy of the settings, asks for
 * offsets and a file, and then plots.
 */
#include "schematic/editor/outputs/SheetPlotterDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Menus.h"
#include "schematic/database/files/SheetDocuments.h"
#include "suite/dialogs/CommonDialogs.h"
#include "suite/settings/PreferencesFile.h"

namespace {

// ---- Plotter Setup (1046) -------------------------------------------------------------------

enum : int16_t {
  // The choices of a radio group are consecutive items, so a setting is the item number minus the
  // group's first: model 2 is item 5. The dialog's layout must keep these runs unbroken.
  kFirstModel = 3,
  kFirstPaper = 8,
  kScaleField = 14,
  kScaleByPercent = 15,
  kScale200 = 16,
  kFirstSpeed = 20,
  kPensButton = 25,
  kMarginField = 26,
  kMarginLabel = 27,
};
constexpr int16_t kModels = 4, kPapers = 5, kSpeeds = 4;
constexpr int16_t kSlowModel = 2;  // always plots at 3 ips
constexpr int32_t kLargestScaleTyped = 100;

// Models 0 and 1 are HP-GL; this must agree with the test that chooses the command language in the
// plot itself.
bool IsDmpl(int16_t model) { return model >= 2; }

// The margin belongs to DM/PL; model 2 has one speed.
void ShowModelChoices(DialogRef d, int16_t model) {
  EnableDialogItem(d, kMarginField, IsDmpl(model));
  EnableDialogItem(d, kMarginLabel, IsDmpl(model));
  for (int16_t i = 0; i < kSpeeds; ++i) EnableDialogItem(d, int16_t(kFirstSpeed + i), model != kSlowModel);
}

// Gives the index of the first button that is on, or the fallback when none is, so that the old
// setting survives.
int16_t ChosenRadio(DialogRef d, int16_t first, int16_t count, int16_t fallback) {
  for (int16_t i = 0; i < count; ++i)
    if (GetDialogItemValue(d, int16_t(first + i))) return i;
  return fallback;
}

int16_t SetupProc(DialogRef d, const DialogMessage* m) {
  auto* s = static_cast<SheetPlotterSettings*>(GetDialogUserData(d));
  switch (m->kind) {
    case kDialogInit:
      // Clamped because an out-of-range value would land in another group: model 9 would be item
      // 12, a paper size.
      SelectRadioItem(d, int16_t(kFirstModel + std::clamp<int16_t>(s->model, 0, kModels - 1)));
      SelectRadioItem(d, int16_t(kFirstPaper + std::clamp<int16_t>(s->paper, 0, kPapers - 1)));
      SetDialogItemNumber(d, kScaleField, s->scale);
      SelectRadioItem(d, s->scaleMode == 1 ? kScale200 : kScaleByPercent);
      SelectRadioItem(d, int16_t(kFirstSpeed + std::clamp<int16_t>(s->speed, 0, kSpeeds - 1)));
      SetDialogItemNumber(d, kMarginField, s->yMargin);
      ShowModelChoices(d, s->model);
      return 0;
    case kDialogItemHit: {
      const int16_t item = m->item;
      if (item >= kFirstModel && item < kFirstModel + kModels) {
        SelectRadioItem(d, item);
        // The item number is used because the setting itself does not change until the dialog
        // ends.
        ShowModelChoices(d, int16_t(item - kFirstModel));
        return 1;
      }
      if (item == kScaleField) {
        // Typing a scale chooses scaling by percent; the field holds 0 to 100.
        SelectRadioItem(d, kScaleByPercent);
        // Values below the smallest scale are let through during typing, since a number passes
        // through them digit by digit; the minimum is tested when item 1 is hit.
        GetDialogItemNumberInRange(d, kScaleField, 0, kLargestScaleTyped, false);
        return 0;
      }
      if (item == kMarginField) {
        GetDialogItemNumberInRange(d, kMarginField, -kMaxPlotYMargin, kMaxPlotYMargin, true);
        return 0;
      }
      if (item == kPensButton) {
        // The pens go into this dialog's working copy, so cancelling the setup afterwards drops
        // them too.
        SheetPenAssignmentDialog(s);
        return 1;
      }
      // The minimum matters only when scaling by percent. Returning 1 here keeps the dialog open
      // after the message.
      if (item == 1 && GetDialogItemValue(d, kScaleByPercent) && GetDialogItemNumber(d, kScaleField) < kMinPlotScale) {
        ShowAlertMessage(kStopAlert, kMinimumPlotScaleMessage);
        return 1;
      }
      return 0;
    }
    case kDialogEnd:
      // Any other way out leaves the settings untouched.
      if (m->item != 1) return 0;
      s->model = ChosenRadio(d, kFirstModel, kModels, s->model);
      s->paper = ChosenRadio(d, kFirstPaper, kPapers, s->paper);
      s->scaleMode = GetDialogItemValue(d, kScale200) ? 1 : 0;
      // The 200% mode keeps the percentage it ignores, within its range.
      s->scale = int16_t(std::clamp<int32_t>(GetDialogItemNumber(d, kScaleField), kMinPlotScale, kMaxPlotScale));
      s->speed = ChosenRadio(d, kFirstSpeed, kSpeeds, s->speed);
      s->yMargin = std::clamp<int32_t>(GetDialogItemNumber(d, kMarginField), -kMaxPlotYMargin, kMaxPlotYMargin);
      return 0;
    default:
      return 0;
  }
}

// ---- Pens (1019) --------------------------------------------------------------------------

constexpr int16_t kFirstPenPopUp = 3, kPenClasses = 4, kManualPens = 12;
constexpr int16_t kLargestPen = 8;

// The pens are edited in this copy and reach the settings only on item 1. The menu may be null, in
// which case the pop-ups do not respond.
struct PenWork {
  SheetPlotterSettings* settings;
  int16_t pens[kPenClasses];
  MenuRef menu;
};

// Pen 0 means that the class is not plotted.
std::string PenRowText(int16_t pen) { return pen == 0 ? std::string("None") : "Pen " + std::to_string(pen); }

int16_t PensProc(DialogRef d, const DialogMessage* m) {
  auto* w = static_cast<PenWork*>(GetDialogUserData(d));
  switch (m->kind) {
    case kDialogInit:
      for (int16_t i = 0; i < kPenClasses; ++i)
        SetDialogItemText(d, int16_t(kFirstPenPopUp + i), PenRowText(w->pens[i]));
      // The box has the opposite sense of the setting: it is checked when penChanges is 0.
      SetCheckBoxItem(d, kManualPens, w->settings->penChanges == 0 ? 1 : 0);
      return 0;
    case kDialogItemHit:
      if (m->item >= kFirstPenPopUp && m->item < kFirstPenPopUp + kPenClasses && w->menu) {
        Rect r;
        GetDialogItemRect(d, m->item, &r);
        const uint16_t chosen = PopUpMenuSelect(w->menu, Point{r.bottom, r.left});
        // Menu choices are one above the pen number, so 1 is None and 9 is pen 8. Anything outside
        // that range, such as 0, changes nothing.
        if (chosen >= 1 && chosen <= kLargestPen + 1) {
          w->pens[m->item - kFirstPenPopUp] = int16_t(chosen - 1);
          SetDialogItemText(d, m->item, PenRowText(int16_t(chosen - 1)));
        }
        return 1;
      }
      return 0;
    case kDialogEnd:
      if (m->item != 1) return 0;
      std::copy(std::begin(w->pens), std::end(w->pens), w->settings->pens);
      w->settings->penChanges = GetDialogItemValue(d, kManualPens) ? 0 : 1;
      return 0;
    default:
      return 0;
  }
}

// ---- Pen Plotter Output (1048) ------------------------------------------------------------

enum : int16_t { kOffsetXField = 3, kOffsetYField = 4, kAlignXField = 8, kAlignYField = 9 };

struct OutputWork {
  int16_t model;
  SheetPlotOffsets* offsets;
};

int16_t OutputProc(DialogRef d, const DialogMessage* m) {
  auto* w = static_cast<OutputWork*>(GetDialogUserData(d));
  switch (m->kind) {
    case kDialogInit:
      SetDialogItemNumber(d, kOffsetXField, w->offsets->offsetX);
      SetDialogItemNumber(d, kOffsetYField, w->offsets->offsetY);
      SetDialogItemNumber(d, kAlignXField, w->offsets->alignX);
      SetDialogItemNumber(d, kAlignYField, w->offsets->alignY);
      // Alignment scales the HP-GL user units and has no part in the DM/PL commands, so its fields
      // are off for those models.
      EnableDialogItem(d, kAlignXField, !IsDmpl(w->model));
      EnableDialogItem(d, kAlignYField, !IsDmpl(w->model));
      return 0;
    case kDialogItemHit:
      if (m->item == kOffsetXField || m->item == kOffsetYField)
        GetDialogItemNumberInRange(d, m->item, -kLargestPlotOffsetTyped, kLargestPlotOffsetTyped, true);
      if (m->item == kAlignXField || m->item == kAlignYField)
        GetDialogItemNumberInRange(d, m->item, -kLargestPlotAlignment, kLargestPlotAlignment, true);
      if (m->item == 1)
        for (const int16_t field : {kOffsetXField, kOffsetYField})
          if (std::abs(GetDialogItemNumber(d, field)) > kLargestPlotOffset) {
            ShowAlertMessage(kStopAlert, kPlotOffsetRangeMessage);
            // Selects the whole entry so that the next typing replaces it.
            SelectDialogItemText(d, field, 0, 32767);
            return 1;
          }
      return 0;
    case kDialogEnd: {
      if (m->item != 1) return 0;
      // Clamps before narrowing to int16_t, so that a large number cannot wrap round.
      auto field = [&](int16_t item, int32_t limit) {
        return int16_t(std::clamp<int32_t>(GetDialogItemNumber(d, item), -limit, limit));
      };
      w->offsets->offsetX = field(kOffsetXField, kLargestPlotOffset);
      w->offsets->offsetY = field(kOffsetYField, kLargestPlotOffset);
      w->offsets->alignX = field(kAlignXField, kLargestPlotAlignment);
      w->offsets->alignY = field(kAlignYField, kLargestPlotAlignment);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

bool SheetPlotterSetupDialog(SheetPlotterSettings* settings) {
  if (!settings) return false;
  // The dialog edits a copy, so the caller's settings change only when this returns true.
  SheetPlotterSettings work = *settings;
  if (RunModalDialog(kPlotterSetupDialogId, kCommonDialogFlags, SetupProc, &work) != 1) return false;
  *settings = work;
  return true;
}

bool SheetPenAssignmentDialog(SheetPlotterSettings* settings) {
  if (!settings) return false;
  PenWork w{settings, {}, NewMenu(kPenPopUpMenuId, "Pens")};
  for (int16_t i = 0; i < kPenClasses; ++i) w.pens[i] = std::clamp<int16_t>(settings->pens[i], 0, kLargestPen);
  // Item ids start at 1 to keep 0 free for no choice.
  for (int16_t pen = 0; pen <= kLargestPen && w.menu; ++pen) AppendMenuItem(w.menu, PenRowText(pen), uint16_t(pen + 1));
  const int16_t end = RunModalDialog(kPenAssignmentDialogId, kCommonDialogFlags, PensProc, &w);
  if (w.menu) DisposeMenu(kPenPopUpMenuId);
  return end == 1;
}

bool PenPlotterOutputDialog(int16_t model, SheetPlotOffsets* offsets) {
  if (!offsets) return false;
  SheetPlotOffsets work = *offsets;
  OutputWork w{model, &work};
  if (RunModalDialog(kPenPlotterOutputDialogId, kCommonDialogFlags, OutputProc, &w) != 1) return false;
  *offsets = work;
  return true;
}

SheetPlotOffsets SheetPlotOffsetsOf(const SheetRecord* sheet) {
  SheetPlotOffsets o{};
  if (!sheet) return o;
  // A hand-edited file may hold anything: the values are kept to what the dialog gives.
  o.offsetY = std::clamp<int16_t>(sheet->stored.plotOffsetY, -kLargestPlotOffset, kLargestPlotOffset);
  o.offsetX = std::clamp<int16_t>(sheet->stored.plotOffsetX, -kLargestPlotOffset, kLargestPlotOffset);
  o.alignX = std::clamp<int16_t>(sheet->stored.plotAlignX, -kLargestPlotAlignment, kLargestPlotAlignment);
  o.alignY = std::clamp<int16_t>(sheet->stored.plotAlignY, -kLargestPlotAlignment, kLargestPlotAlignment);
  return o;
}

void StoreSheetPlotOffsets(SheetRecord* sheet, const SheetPlotOffsets& o) {
  if (!sheet) return;
  StoredSheetPart& s = sheet->stored;
  // Confirming the dialog without a change must not mark the sheet as modified.
  if (s.plotOffsetY == o.offsetY && s.plotOffsetX == o.offsetX && s.plotAlignX == o.alignX && s.plotAlignY == o.alignY)
    return;
  s.plotOffsetY = o.offsetY;
  s.plotOffsetX = o.offsetX;
  s.plotAlignX = o.alignX;
  s.plotAlignY = o.alignY;
  MarkSheetModified(sheet);
}

bool SetUpSheetPlotter(SheetRecord* sheet) {
  // The shared settings are edited directly; the dialog writes to them only when it is confirmed.
  if (!sheet || !SheetPlotterSetupDialog(&gSheetPlotterSettings)) return false;
  MarkPreferencesDirty(kPrefsPlotterBit);
  // Recorded in the sheet the first time only, so later setups do not mark it as modified.
  if (!sheet->stored.plotterMode) {
    sheet->stored.plotterMode = 1;
    MarkSheetModified(sheet);
  }
  return true;
}

bool ChoosePlotFile(const SheetRecord* sheet, FSSpec* file) {
  RegisterFileType(kPlotFileType, ".PLT", "Plotter Files");
  std::string name = sheet ? FSSpecName(sheet->fileSpec) : std::string();
  // Drops just the last extension, and only when something stands before the dot: amp.v2.sch
  // becomes amp.v2, while .sch stays whole.
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.empty()) name = "Untitled";
  FileDialogRequest request;
  request.prompt = kPlotFilePrompt;
  request.filters = {FileDialogFilter{"Plotter Files", {kPlotFileType}}};
  request.name = name + ".PLT";
  // A sheet that has a file offers its own folder; otherwise the request's default folder stands.
  if (sheet && SheetHasFile(sheet)) request.folder = sheet->fileSpec.folder;
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return false;
  *file = reply.sfFile;
  return true;
}

void PenPlotterOutput(SheetRecord* sheet) {
  if (!sheet) return;
  // A damaged or hand-edited record never reaches the plot.
  SheetPlotterSettings settings = gSheetPlotterSettings;
  // Works on the local copy, so the shared settings stay as they are.
  ValidatePlotterSettings(&settings);
  SheetPlotOffsets offsets = SheetPlotOffsetsOf(sheet);
  if (!PenPlotterOutputDialog(settings.model, &offsets)) return;
  // Stored before the file is chosen, so the offsets are kept even when the file dialog is
  // cancelled.
  StoreSheetPlotOffsets(sheet, offsets);
  FSSpec file{};
  if (!ChoosePlotFile(sheet, &file)) return;
  // The result is not needed here, since PlotSheet reports its errors itself.
  PlotSheet(sheet, settings, offsets, &file);
}
