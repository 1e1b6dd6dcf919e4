/*
 * Runs the modal dialogs that set how a design is printed and plotted, how the pick-and-place
 * report is laid out and how drill data is split by roll length. The entry points pass
 * RunModalDialog a message procedure and a record, which the procedure gets back through
 * GetDialogUserData. The printing, plot and pen dialogs change their targets while they are open;
 * the imaging, pick-and-place and drill dialogs edit a copy that is stored only after item 1 ended
 * them.
 */
#include "board/shell/dialogs/PrintPlotDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"

namespace {

// In these dialogs Escape would press item 2, a button that opens a
// sub-dialog or changes tables: it closes the dialog as the close box does
// (CancelKeyOrCloseBox with item 2).

// ---- Printing Options (461) -----------------------------------------------------------

int16_t PrintingOptionsProc(DialogRef dialog, const DialogMessage* message) {
  // The user data is the design itself and not a copy, so a toggled box changes the open design at
  // once and closing the dialog does not undo it.
  DesignRecord* g = static_cast<DesignRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetCheckBoxItem(dialog, kPrintingShowDialogs, g->showPrintDialogs ? 1 : 0);
      SetCheckBoxItem(dialog, kPrintingBoardOnly, g->displayFlags[0] ? 1 : 0);
      return 0;
    case kDialogKey:
      return CancelKeyOrCloseBox(dialog, message, 2);
    case kDialogItemHit:
      switch (message->item) {
        case kPrintingImagingMode:
          PrintPenOptionsDialog(kDesignWindowKind);
          return 0;  // and ends the dialog
        case kPrintingOutputScale:
          // A hook that is not installed and one that returns false lead to the same alert.
          if (!gBoardShellHooks.printerSetup || !gBoardShellHooks.printerSetup())
            ShowErrorAlert(kPrinterSetupFailedMessage);
          return 1;
        case kPrintingOrigin:
          OutputImagingOptionsDialog(kDesignWindowKind);
          return 1;
        case kPrintingShowDialogs:
          ToggleCheckBox(dialog, kPrintingShowDialogs, &g->showPrintDialogs);
          return 1;
        // The plot dialog's board-only box toggles this same byte, so a change in one dialog shows
        // in the other.
        case kPrintingBoardOnly:
          ToggleCheckBox(dialog, kPrintingBoardOnly, &g->displayFlags[0]);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

// ---- Output Imaging Options of the plot (462) -----------------------------------------

struct PlotOptionsRecord {
  DesignRecord* design;
  Point origin;
  int16_t compensation[2];
  uint8_t singlePass;
};

// Overwrites the three design fields without comparing them, so a value that other code puts there
// while the dialog is open lasts only until the next message.
void WritePlotCopies(const PlotOptionsRecord* rec) {
  rec->design->plotOrigin = rec->origin;
  std::memcpy(rec->design->plotCompensation, rec->compensation, sizeof rec->compensation);
  rec->design->singleTextPassPlot = rec->singlePass;
}

int16_t PlotOptionsItem(DialogRef dialog, PlotOptionsRecord* rec, int16_t item) {
  DesignRecord* g = rec->design;
  switch (item) {
    case kPlotImagingMode:
      ImagingOptionsDialog(kDesignWindowKind);
      return 0;  // and ends the dialog
    case kPlotWindowOrigin:
      // The offset dialog gets the record's copies rather than the design's fields:
      // PlotOptionsProc writes the copies back right after this hit, which would undo a change
      // made in the design itself.
      if (gBoardShellHooks.plotterOffsetDialog) gBoardShellHooks.plotterOffsetDialog(&rec->origin, rec->compensation);
      return 1;
    case kPlotPadHoles:
      if (gBoardShellHooks.padHoleOption) gBoardShellHooks.padHoleOption();
      return 1;
    case kPlotSinglePass:
      ToggleCheckBox(dialog, kPlotSinglePass, &rec->singlePass);
      return 1;
    case kPlotShowDialogs:
      ToggleCheckBox(dialog, kPlotShowDialogs, &g->showPlotDialogs);
      return 1;
    case kPlotBoardOnly:
      ToggleCheckBox(dialog, kPlotBoardOnly, &g->displayFlags[0]);
      return 1;
    default:
      return 0;
  }
}

int16_t PlotOptionsProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PlotOptionsRecord*>(GetDialogUserData(dialog));
  int16_t result = 0;
  switch (message->kind) {
    case kDialogInit:
      SetCheckBoxItem(dialog, kPlotSinglePass, rec->singlePass ? 1 : 0);
      SetCheckBoxItem(dialog, kPlotShowDialogs, rec->design->showPlotDialogs ? 1 : 0);
      SetCheckBoxItem(dialog, kPlotBoardOnly, rec->design->displayFlags[0] ? 1 : 0);
      break;
    case kDialogKey:
      result = CancelKeyOrCloseBox(dialog, message, 2);
      break;
    case kDialogItemHit:
      result = PlotOptionsItem(dialog, rec, message->item);
      break;
    default:
      break;
  }
  // Runs for every message, the cancelling key included, so an edit reaches the design without
  // waiting for OK. This is why the cases set result instead of returning.
  WritePlotCopies(rec);
  return result;
}

// ---- Output Imaging Options (409) -----------------------------------------------------

struct ImagingRecord {
  PrintSettings settings;
  uint8_t ok;
};

int16_t OutputImagingProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ImagingRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit: {
      rec->ok = 0;
      SetDialogItemNumber(dialog, kImagingOriginX, rec->settings.origin.h);
      SetDialogItemNumber(dialog, kImagingOriginY, rec->settings.origin.v);
      // A stored mode outside 0..2 is clamped so that one of the three radios is selected: 5
      // becomes 2 and selects item 11.
      const int16_t mode = std::clamp<int16_t>(rec->settings.printMode, 0, 2);
      SelectRadioItem(dialog, int16_t(kImagingNormalHoles + mode));
      return 0;
    }
    case kDialogItemHit:
      if (message->item == kImagingOriginX || message->item == kImagingOriginY) {
        GetDialogItemNumberInRange(dialog, message->item, -32000, 32000, true);
        return 1;
      }
      return 0;
    case kDialogEnd:
      if (message->item == 1) {
        // The fields as the guard left them; a lone "-" reads as 0.
        rec->settings.origin.h =
            int16_t(std::clamp<int32_t>(GetDialogItemNumber(dialog, kImagingOriginX), -32000, 32000));
        // Clamping in 32 bits before the cast keeps a large number from wrapping: 40000 becomes
        // 32000, where a bare int16_t cast would give -25536.
        rec->settings.origin.v =
            int16_t(std::clamp<int32_t>(GetDialogItemNumber(dialog, kImagingOriginY), -32000, 32000));
        // The radio that is on gives the mode, item 9 being 0 and item 11 being 2; with none on,
        // the mode copied in at the start stays.
        for (int16_t mode = 0; mode <= 2; ++mode)
          if (GetDialogItemValue(dialog, int16_t(kImagingNormalHoles + mode))) rec->settings.printMode = mode;
        rec->ok = 1;
      }
      return 0;
    default:
      return 0;
  }
}

// ---- Plotter Pen Assignment (513) ------------------------------------------------------

constexpr int16_t kPenDiameters[] = {12, 14, 24, 28};

// State of one pen dialog. The tables belong to the caller and are edited in place, so there is
// nothing to write back and nothing to restore on cancel.
struct PenRecord {
  int16_t windowKind;
  PenTableEntry* tables[2];  // single, multiple
  int16_t* lastDiameter;
  int16_t layer;  // 1..32
  int16_t mode;   // 1 single, 2 multiple
};

// Mode and layer both count from 1: mode 2 and layer 5 give tables[1][4]. Code that changes the
// record must keep mode at 1 or 2 and layer within the table.
PenTableEntry& CurrentPen(PenRecord* rec) { return rec->tables[rec->mode - 1][rec->layer - 1]; }

// Fills the items from the record, so a handler changes the record first and calls this last.
void ShowPen(DialogRef dialog, PenRecord* rec) {
  const PenTableEntry& pen = CurrentPen(rec);
  SetDialogItemNumber(dialog, kPenLayer, rec->layer);
  Str255 name{};
  // The design's own layer names are used only for a design window; another window kind, or no
  // open design, takes the defaults' names. Each set is looked up in its own pool.
  if (rec->windowKind == kDesignWindowKind && gCurrentDesign)
    GetNameEntryPString(gCurrentDesign->dataLayerNames[rec->layer - 1], gCurrentDesign->labelPool, name);
  else if (gDesignDefaults)
    GetNameEntryPString(gDesignDefaults->dataLayerNames[rec->layer - 1], gDesignDefaults->namePool, name);
  SetDialogItemText(dialog, kPenLayerName, "#" + PStrToString(name) + " ");
  int16_t shown = 3;  // a code other than the four shows as 0.70 mm
  for (int16_t i = 0; i < 4; ++i)
    if (pen.diameter == kPenDiameters[i]) shown = i;
  SelectRadioItem(dialog, int16_t(kPenDiameter30 + shown));
  SelectRadioItem(dialog, rec->mode == 1 ? kPenSingleMode : kPenMultipleMode);
  SetDialogItemNumber(dialog, kPenNumber, pen.pen);
}

// Keeps the two option bits exclusive: mode 1 sets the single bit and clears the multiple one,
// mode 2 the reverse. Without an option word the choice lasts only as long as the dialog.
void SetPenMode(PenRecord* rec, int16_t mode) {
  rec->mode = mode;
  if (int16_t* word = PlotOptionWord(rec->windowKind)) {
    SetPlotOptionBit(word, kPlotSinglePenBit, mode == 1);
    SetPlotOptionBit(word, kPlotMultiPenBit, mode == 2);
  }
}

int16_t PenProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PenRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      ShowPen(dialog, rec);
      return 0;
    case kDialogKey:
      return CancelKeyOrCloseBox(dialog, message, 2);
    case kDialogItemHit:
      break;
    default:
      return 0;
  }
  const int16_t item = message->item;
  switch (item) {
    case kPenFactoryDefaults:
      // Both tables are reset, whichever mode is shown. They differ only in layer 1, which has pen
      // 2 in the single table and pen 1 in the multiple one.
      for (int16_t n = 0; n < kDataLayerCount; ++n) {
        rec->tables[0][n] = PenTableEntry{2, int16_t(n == 0 ? 14 : 28)};
        rec->tables[1][n] = PenTableEntry{int16_t(n == 0 ? 1 : 2), int16_t(n == 0 ? 14 : 28)};
      }
      ShowPen(dialog, rec);
      return 1;
    case kPenLayer: {
      // The range starts at 1 because CurrentPen subtracts 1 from the layer to index the tables.
      rec->layer =
          int16_t(NumberOrFallback(dialog, item, GetDialogItemNumber(dialog, item), 1, kDataLayerCount, 1, false));
      ShowPen(dialog, rec);
      SelectDialogItemText(dialog, item, 0, 32767);
      return 1;
    }
    case kPenNextLayer:
      rec->layer = int16_t(rec->layer >= kDataLayerCount ? 1 : rec->layer + 1);
      ShowPen(dialog, rec);
      return 1;
    case kPenSingleMode:
    case kPenMultipleMode:
      SetPenMode(rec, item == kPenSingleMode ? 1 : 2);
      ShowPen(dialog, rec);
      return 1;
    case kPenNumber: {
      const int32_t pen = NumberOrFallback(dialog, item, GetDialogItemNumber(dialog, item), 0, 8, 1, true);
      CurrentPen(rec).pen = int16_t(pen);
      return 1;
    }
    default:
      if (item >= kPenDiameter30 && item < kPenDiameter30 + 4) {
        // The diameter radios are consecutive items in the order of kPenDiameters: item 10 is
        // index 2 and stores code 24. The range test above keeps the index within 0..3.
        CurrentPen(rec).diameter = kPenDiameters[item - kPenDiameter30];
        if (rec->lastDiameter) *rec->lastDiameter = CurrentPen(rec).diameter;
        SelectRadioItem(dialog, item);
        return 1;
      }
      return 0;
  }
}

// ---- Pick & Place format (528) ---------------------------------------------------------

struct PickPlaceRecord {
  int16_t location;
  uint8_t rotation;
};

int16_t PickPlaceProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PickPlaceRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SelectRadioItem(dialog, int16_t(kPickFirstPin + std::clamp<int16_t>(rec->location, 0, 2)));
      SelectRadioItem(dialog, rec->rotation ? kPickFourDigits + 1 : kPickFourDigits);
      return 0;
    case kDialogItemHit:
      // Items 6 to 8 give locations 0 to 2, items 11 and 12 give rotation 0 and 1. The defaults
      // change later, in AskPickPlaceFormat.
      if (message->item >= kPickFirstPin && message->item <= kPickFirstPin + 2)
        rec->location = int16_t(message->item - kPickFirstPin);
      else if (message->item == kPickFourDigits || message->item == kPickFourDigits + 1)
        rec->rotation = message->item == kPickFourDigits ? 0 : 1;
      return 0;
    default:
      return 0;
  }
}

// ---- Drill Data Segmentation Control (517) ---------------------------------------------

constexpr int32_t kFootUnits = 120;
constexpr int32_t kMetreUnits = 305;
constexpr int32_t kDefaultRoll = 54000;  // 450 feet

struct SegmentationRecord {
  // Held in the same base units whichever unit is displayed, so switching units changes the number
  // shown and not the length.
  int32_t length;
  bool segmented;
  bool metres;
  uint8_t ok;
};

int32_t Factor(const SegmentationRecord* rec) { return rec->metres ? kMetreUnits : kFootUnits; }

void ShowRoll(DialogRef dialog, const SegmentationRecord* rec) {
  SelectRadioItem(dialog, rec->segmented ? kDrillLimitSize : kDrillNoSegments);
  SelectRadioItem(dialog, rec->metres ? kDrillMetres : kDrillFeet);
  if (rec->segmented)
    SetDialogItemNumber(dialog, kDrillRollLength, rec->length / Factor(rec));
  else
    SetDialogItemText(dialog, kDrillRollLength, "");
}

int16_t SegmentationProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<SegmentationRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowRoll(dialog, rec);
      return 0;
    case kDialogItemHit:
      switch (message->item) {
        case kDrillNoSegments:
        case kDrillLimitSize:
          rec->segmented = message->item == kDrillLimitSize;
          break;
        case kDrillMetres:
        case kDrillFeet:
          rec->metres = message->item == kDrillMetres;
          break;
        case kDrillRollLength: {
          int64_t typed = GetDialogItemNumber(dialog, kDrillRollLength);
          // The product is formed in 64 bits so that it cannot overflow before the clamp: 20000000
          // feet would be 2400000000, which is stored as INT32_MAX.
          rec->length = int32_t(std::clamp<int64_t>(typed * Factor(rec), -1, INT32_MAX));
          return 1;
        }
        case 1:
          // Accepts 1001 to 114019. In feet that is 9 (1080) to 950 (114000); 8 gives 960 and 951
          // gives 114120, and both bring the alert. Without segmentation the length is not
          // checked.
          if (rec->segmented && (rec->length < 1001 || rec->length >= 114020)) {
            ShowErrorAlert(kRollSizeMessage);
            return 1;
          }
          return 0;
        default:
          return 0;
      }
      ShowRoll(dialog, rec);
      return 1;
    case kDialogEnd:
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

PrintSettings* EditorPrintSettings() {
  // One static record for the whole run: callers share the same address, and what the user sets
  // lasts until the program ends.
  static PrintSettings settings{};
  return &settings;
}

int16_t PrintingOptionsDialog() {
  if (!gCurrentDesign) return 0;
  return RunModalDialog(kPrintingOptionsDialogId, kBoardDialogFlags, PrintingOptionsProc, gCurrentDesign);
}

int16_t PlotOptionsDialog() {
  DesignRecord* g = gCurrentDesign;
  if (!g) return 0;
  PlotOptionsRecord rec{g, g->plotOrigin, {g->plotCompensation[0], g->plotCompensation[1]}, g->singleTextPassPlot};
  return RunModalDialog(kPlotOptionsDialogId, kBoardDialogFlags, PlotOptionsProc, &rec);
}

bool OutputImagingOptionsDialog(int16_t windowKind) {
  // A design window with no open design yields false; it does not fall back to the editor's
  // settings.
  PrintSettings* source = windowKind == kDesignWindowKind ? (gCurrentDesign ? &gCurrentDesign->printSettings : nullptr)
                                                          : EditorPrintSettings();
  if (!source) return false;
  ImagingRecord rec{*source, 0};
  RunModalDialog(kOutputImagingDialogId, kBoardDialogFlags, OutputImagingProc, &rec);
  if (rec.ok) *source = rec.settings;
  return rec.ok != 0;
}

void EditPenAssignmentDialog(int16_t windowKind, PenTableEntry* singlePen, PenTableEntry* multiplePen,
                             int16_t* lastDiameter) {
  if (!singlePen || !multiplePen) return;
  PenRecord rec{windowKind, {singlePen, multiplePen}, lastDiameter, 1, 1};
  RunModalDialog(kPenAssignmentDialogId, kBoardDialogFlags, PenProc, &rec);
}

int16_t AskPickPlaceFormat() {
  if (!gDesignDefaults) return 0;
  PickPlaceRecord rec{gDesignDefaults->pickPlaceReference, gDesignDefaults->pickPlaceRotation};
  int16_t item = RunModalDialog(kPickPlaceFormatDialogId, kBoardDialogFlags, PickPlaceProc, &rec);
  // Any other way out leaves the defaults as they were and does not mark the preferences dirty.
  if (item == 1) {
    gDesignDefaults->pickPlaceReference = rec.location;
    gDesignDefaults->pickPlaceRotation = rec.rotation;
    MarkPreferencesDirty(kPrefsDefaultsBit);
  }
  return item;
}

void AskDrillFileSegmentation(int16_t, int32_t* rollLength) {
  if (!rollLength) return;
  SegmentationRecord rec{*rollLength, *rollLength >= 0, false, 0};
  // A negative length means no segmentation and cannot serve as a starting length, so 54000 takes
  // its place and appears when the user chooses the size limit.
  if (!rec.segmented) rec.length = kDefaultRoll;
  RunModalDialog(kDrillSegmentationDialogId, kBoardDialogFlags, SegmentationProc, &rec);
  if (rec.ok) *rollLength = rec.segmented ? rec.length : -1;
}
