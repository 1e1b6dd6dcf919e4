/*
 * Runs the modal document preferences dialog and the sub-dialogs opened from it. An entry function
 * puts the current values, or pointers to them, into a record on its stack and passes it to
 * RunModalDialog with a dialog procedure. That procedure gets the record back as the dialog's user
 * data: the init message fills the items, and item hits change either the record or the live
 * settings. The shared state is gDesignDefaults, without which the main dialog does not open, and
 * gCurrentDesign, which replaces the defaults for the values a design owns. The display and
 * drill-symbol dialogs work on fields of the main dialog's record, so their changes last only if
 * the main dialog is then confirmed.
 */
#include "board/shell/dialogs/PreferenceDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace {

// The defaults' "preferences" record of the preferences file.

DesignRecord* DesignOfKind(int16_t kind) { return kind == kDesignWindowKind ? gCurrentDesign : nullptr; }

// The dialogs without a cancel button close with Escape as with the close
// box (CancelKeyOrCloseBox with item 2): nothing that waits for OK is stored.

// ---- Document Preferences (131) ----------------------------------------------------------

struct DocumentPrefsRecord {
  // The caller's own byte, or null. Edits go to gridStyle below, so the caller's byte stays as it
  // was until StorePrefsRecord runs.
  uint8_t* gridStyleFlag;
  int16_t drillSymbolMode;
  int16_t drillSymbolSize;
  uint8_t gridStyle;
  uint8_t drawGridLast;
  uint8_t displayByLayers;
  // DocumentPrefsProc has no item that edits the via OD, ID or layer in this record. They travel
  // from FillPrefsRecord to StorePrefsRecord as loaded, except that layer 0 becomes 2.
  int16_t viaOD;
  int16_t viaID;
  int16_t annularRing;
  int16_t viaLayer;
  // Ten times the defaults' textSuppressBelow, so 12.5 is held and shown as 125.
  int32_t textSuppress;
  int16_t windowKind;
  uint8_t thermalCross;
  uint8_t ok;
};

// The switches of the defaults that the check boxes show; inverted ones are
// set when the feature is off.
struct PrefsSwitch {
  int16_t item;
  // A pointer to member lets one table drive both the display and the toggling, so a further
  // one-byte switch of the defaults needs only a new row.
  uint8_t DefaultsRecord::*field;
  bool inverted;
};
// The inverted flag decides how a byte is read, not the field's name: autoRefLabeling is listed as
// inverted, so its box is checked while the byte is 0.
constexpr PrefsSwitch kPrefsSwitches[] = {
    {kPrefsAutoRefLabels, &DefaultsRecord::autoRefLabeling, true},
    {kPrefsRefLabelsVisible, &DefaultsRecord::refLabelsVisible, false},
    {kPrefsNamesVisible, &DefaultsRecord::nameLabelsVisible, false},
    {kPrefsAutoNetNames, &DefaultsRecord::noAutoNetNaming, true},
    {kPrefsAutoCompress, &DefaultsRecord::autoCompress, false},
    {kPrefsRelabelAfterPaste, &DefaultsRecord::relabelAfterPaste, false},
    {kPrefsMaxWindow, &DefaultsRecord::maximiseMainWindow, false},
};

void ShowPrefsSwitches(DialogRef dialog) {
  for (const PrefsSwitch& s : kPrefsSwitches) {
    bool on = gDesignDefaults->*(s.field) != 0;
    // Comparing the two booleans flips the inverted rows: with noAutoNetNaming at 1, on and
    // inverted are both true, so the box is shown unchecked.
    SetCheckBoxItem(dialog, s.item, (on != s.inverted) ? 1 : 0);
  }
}

// Changes the defaults record at once, so closing the dialog without OK does not take the click
// back. The result is true only for items in the table, which lets DocumentPrefsProc try this
// first and handle the remaining items itself.
bool TogglePrefsSwitch(DialogRef dialog, int16_t item) {
  for (const PrefsSwitch& s : kPrefsSwitches) {
    if (s.item != item) continue;
    uint8_t& byte = gDesignDefaults->*(s.field);
    // Any nonzero byte becomes 0, and 0 becomes 1. The inverted flag plays no part here, because
    // flipping the byte flips the box in either reading.
    byte = byte ? 0 : 1;
    ShowPrefsSwitches(dialog);
    return true;
  }
  return false;
}

// Needs windowKind and gridStyleFlag set beforehand: the first selects the source of the via,
// drill and thermal values, the second supplies the grid style.
void FillPrefsRecord(DocumentPrefsRecord* rec) {
  const DefaultsRecord& d = *gDesignDefaults;
  // A design window kind with no design open gives null here too, so the defaults are then used.
  // StorePrefsRecord makes the same choice, which sends the values back to where they came from.
  if (DesignRecord* g = DesignOfKind(rec->windowKind)) {
    rec->viaOD = g->defaultViaOD;
    rec->viaID = g->defaultViaID;
    rec->annularRing = g->minimumAnnularRing;
    rec->viaLayer = g->defaultViaLayer;
    rec->drillSymbolMode = g->drillSymbolMode;
    rec->drillSymbolSize = g->drillSymbolSizeLimit;
    rec->thermalCross = g->diagonalSpokes;
  } else {
    rec->viaOD = int16_t(d.defaultViaOD);
    rec->viaID = int16_t(d.defaultViaID);
    rec->annularRing = int16_t(d.minimumAnnularRing);
    rec->viaLayer = d.defaultViaLayer;
    rec->drillSymbolMode = d.drillSymbolMode;
    rec->drillSymbolSize = d.drillSymbolSizeLimit;
    rec->thermalCross = d.diagonalSpokes;
  }
  // A via layer of 0 would fail the 1..32 check in ViaValuesProblem and block OK, so it is
  // replaced with 2 before the dialog opens.
  if (rec->viaLayer == 0) rec->viaLayer = 2;
  rec->gridStyle = rec->gridStyleFlag ? *rec->gridStyleFlag : 1;
  rec->drawGridLast = d.drawGridLast;
  rec->displayByLayers = d.displayByLayers;
  // Rounding rather than truncating keeps a product such as 124.9999 from showing as 124 instead
  // of 125.
  rec->textSuppress = int32_t(std::lround(d.textSuppressBelow * 10.0));
}

// The first failing via check's message, or nullptr.
const char* ViaValuesProblem(const DocumentPrefsRecord* rec) {
  // The limits themselves are accepted: an OD of 3 or 500 passes, 2 or 501 does not. The checks
  // run in order, so a record with several bad values reports the via size first.
  if (rec->viaOD < 3 || rec->viaOD > 500 || rec->viaID < 0 || rec->viaID > 500) return kViaLimitsMessage;
  if (rec->annularRing < 1 || rec->annularRing > 250) return kMinimumLandMessage;
  if (rec->viaLayer < 1 || rec->viaLayer > 32) return kViaLayerMessage;
  return nullptr;
}

// Does no checking of the via values; DocumentPrefsProc calls it only after ViaValuesProblem has
// returned null.
void StorePrefsRecord(const DocumentPrefsRecord* rec) {
  DefaultsRecord& d = *gDesignDefaults;
  if (DesignRecord* g = DesignOfKind(rec->windowKind)) {
    g->defaultViaOD = rec->viaOD;
    g->defaultViaID = rec->viaID;
    g->minimumAnnularRing = rec->annularRing;
    g->defaultViaLayer = rec->viaLayer;
    g->drillSymbolMode = rec->drillSymbolMode;
    g->drillSymbolSizeLimit = rec->drillSymbolSize;
    g->diagonalSpokes = rec->thermalCross;
    MarkPreferencesDirty(kPrefsDefaultsBit);
  } else {
    d.defaultViaOD = rec->viaOD;
    d.defaultViaID = rec->viaID;
    d.minimumAnnularRing = rec->annularRing;
    d.defaultViaLayer = rec->viaLayer;
    d.drillSymbolMode = rec->drillSymbolMode;
    d.drillSymbolSizeLimit = rec->drillSymbolSize;
    d.diagonalSpokes = rec->thermalCross;
  }
  if (rec->gridStyleFlag) *rec->gridStyleFlag = rec->gridStyle;
  // These settings have no counterpart in the design branch above: they go to the defaults
  // whichever window kind the dialog was run for.
  d.drawGridLast = rec->drawGridLast;
  d.displayByLayers = rec->displayByLayers;
  // Goes back from tenths to whole units and drops the remainder: 125 gives 12 and 5 gives 0. The
  // result is then limited, so 1500 gives 150 and is stored as 100, while -10 gives -1 and is
  // stored as 1.
  int32_t percent = rec->textSuppress / 10;
  if (percent < 0) percent = 1;
  if (percent > 100) percent = 100;
  d.textSuppressBelow = double(percent);
}

int16_t DocumentPrefsProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<DocumentPrefsRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowPrefsSwitches(dialog);
      SetDialogItemNumber(dialog, kPrefsTextSuppress, rec->textSuppress);
      SelectDialogItemText(dialog, kPrefsTextSuppress, 0, 32767);
      // A beep level other than 1 or 2 shows as the first button. The three radio items must keep
      // consecutive numbers, since the level is the offset from kPrefsAllBeeps both here and when
      // a button is clicked.
      SelectRadioItem(dialog, int16_t(kPrefsAllBeeps + (gDesignDefaults->beepLevel == 1   ? 1
                                                        : gDesignDefaults->beepLevel == 2 ? 2
                                                                                          : 0)));
      SetDialogItemNumber(dialog, kPrefsAnnularRing, rec->annularRing);
      SetCheckBoxItem(dialog, kPrefsThermalCross, rec->thermalCross ? 1 : 0);
      EnableDialogItem(dialog, kPrefsViaStacks, gCurrentDesign != nullptr);
      return 0;
    case kDialogKey:
      return CancelKeyOrCloseBox(dialog, message, 2);
    case kDialogEnd:
      return EndMarkingDefaultsDirty(message, kPrefsOk, &rec->ok);
    case kDialogItemHit:
      break;
    default:
      return 0;
  }
  const int16_t item = message->item;
  // Must come before the switch below, which has no cases for the items of kPrefsSwitches and
  // would return 0 for them.
  if (TogglePrefsSwitch(dialog, item)) return 1;
  switch (item) {
    case kPrefsOk:
      // On a bad value the alert is shown and the hit returns 1, as for any handled click, so
      // nothing is stored and the user can correct the entry. Only a stored record returns 0 and
      // lets OK go through.
      if (const char* problem = ViaValuesProblem(rec)) {
        ShowErrorAlert(problem);
        return 1;
      }
      StorePrefsRecord(rec);
      return 0;
    case kPrefsTextSuppress:
      rec->textSuppress = GetDialogItemNumber(dialog, item);
      return 1;
    case kPrefsAllBeeps:
    case kPrefsLevel1Beeps:
    case kPrefsNoBeeps:
      // Written straight to the defaults, unlike the text and via values, which wait in the record
      // for OK.
      gDesignDefaults->beepLevel = int16_t(item - kPrefsAllBeeps);
      SelectRadioItem(dialog, item);
      return 1;
    case kPrefsAnnularRing:
      rec->annularRing = int16_t(GuardedDialogNumber(dialog, item, 1, 500));
      return 1;
    case kPrefsThermalCross:
      ToggleCheckBox(dialog, item, &rec->thermalCross);
      return 1;
    case kPrefsRouter:
      // Works directly on the defaults, so what its own OK stores remains even if this dialog is
      // then cancelled. The backup and routing-layer dialogs below behave alike.
      PathFinderSettingsDialog();
      return 1;
    case kPrefsViaStacks:
      // The hook is optional, so it is tested before the call.
      if (gCurrentDesign && gBoardShellHooks.viaStackEditor) gBoardShellHooks.viaStackEditor();
      return 1;
    case kPrefsDisplay:
      // Passes fields of the record, not the live settings: two OKs are needed, one in the
      // sub-dialog to reach the record and one here to store it.
      DisplayOptionsDialog(&rec->gridStyle, &rec->drawGridLast, &rec->displayByLayers);
      return 1;
    case kPrefsDrillSymbols:
      // The sub-dialog writes into the record as the user clicks, even if it is closed with
      // Escape, but the values still reach the design or the defaults only through OK here.
      DrillSymbolSizeDialog(&rec->drillSymbolMode, &rec->drillSymbolSize);
      return 1;
    case kPrefsBackup:
      AutoBackupDialog();
      return 1;
    case kPrefsRouteLayers:
      // Hands on the window kind so that the layers come from the same owner as the via values.
      SelectRoutingLayersDialog(rec->windowKind);
      return 1;
    default:
      return 0;
  }
}

// ---- Internal Path Finder Settings (960) --------------------------------------------------

struct PathFinderRecord {
  // PathFinderSettingsDialog fills this record by position, so the order of the fields must match
  // its initializer.
  int32_t grid;
  int32_t gap;
  int32_t lineWidth;
  uint8_t onGrid;
  uint8_t ok;
};

int16_t PathFinderProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PathFinderRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogItemNumber(dialog, kRouterGrid, rec->grid);
      SetDialogItemNumber(dialog, kRouterGap, rec->gap);
      SetDialogItemNumber(dialog, kRouterLineWidth, rec->lineWidth);
      SetCheckBoxItem(dialog, kRouterOnGrid, rec->onGrid ? 1 : 0);
      SelectDialogItemText(dialog, kRouterGrid, 0, 20);
      EnableDialogItem(dialog, kRouterLayers, gCurrentDesign != nullptr);
      return 0;
    case kDialogKey:
      return CancelKeyOrCloseBox(dialog, message, 2);
    case kDialogItemHit:
      switch (message->item) {
        case kRouterOnGrid:
          ToggleCheckBox(dialog, kRouterOnGrid, &rec->onGrid);
          // Takes effect on the click, while the three numbers are read only when the dialog ends
          // with item 1.
          gDesignDefaults->routeOnGrid = rec->onGrid;
          return 1;
        case kRouterLayers:
          // The kind is fixed to a design window, which would fall back to the defaults if no
          // design were open; the test prevents that.
          if (gCurrentDesign) SelectRoutingLayersDialog(kDesignWindowKind);
          return 1;
        default:
          // Only item 1 passes on to end the dialog; hits in the number fields count as handled
          // and are not read here.
          return message->item == 1 ? 0 : 1;
      }
    case kDialogEnd:
      if (message->item == 1) {
        rec->ok = 1;
        rec->grid = GetDialogItemNumber(dialog, kRouterGrid);
        rec->gap = GetDialogItemNumber(dialog, kRouterGap);
        rec->lineWidth = GetDialogItemNumber(dialog, kRouterLineWidth);
        // A router that steps by nothing or keeps no gap would never finish.
        if (rec->gap < 2) rec->gap = 10;
        // A value that is too small is replaced by a usable one, not raised to its limit: a gap of
        // 1 becomes 10, and a grid of 0 becomes 25.
        if (rec->grid < 1) rec->grid = 25;
        gDesignDefaults->routeLineWidth = int16_t(rec->lineWidth);
        gDesignDefaults->routerGrid = int16_t(rec->grid);
        gDesignDefaults->minGap = int16_t(rec->gap);
      }
      return 0;
    default:
      return 0;
  }
}

// ---- Window Display Options (510) ---------------------------------------------------------

struct DisplayRecord {
  uint8_t gridStyle;
  uint8_t gridLast;
  uint8_t byLayers;
  uint8_t ok;
};

// Redraws from the record alone, so the procedure can change a field and call this without
// tracking which item was hit.
void ShowDisplayRecord(DialogRef dialog, const DisplayRecord* rec) {
  SelectRadioItem(dialog, rec->gridStyle ? kDisplayStandardGrid : kDisplayPointGrid);
  SetCheckBoxItem(dialog, kDisplayGridLast, rec->gridLast ? 1 : 0);
  SelectRadioItem(dialog, rec->byLayers ? kDisplayByLayers : kDisplaySpeedDraw);
}

int16_t DisplayOptionsProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<DisplayRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowDisplayRecord(dialog, rec);
      return 0;
    case kDialogKey:
      return CancelKeyOrCloseBox(dialog, message, 2);
    case kDialogItemHit:
      switch (message->item) {
        case kDisplayStandardGrid:
        case kDisplayPointGrid:
          rec->gridStyle = message->item == kDisplayStandardGrid ? 1 : 0;
          break;
        case kDisplayGridLast:
          rec->gridLast = rec->gridLast ? 0 : 1;
          break;
        case kDisplayByLayers:
        case kDisplaySpeedDraw:
          rec->byLayers = message->item == kDisplayByLayers ? 1 : 0;
          break;
        default:
          return 0;
      }
      ShowDisplayRecord(dialog, rec);
      return 1;
    case kDialogEnd:
      // DisplayOptionsDialog copies the record back only when this flag is set, so any other way
      // of closing drops the changes.
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

// ---- Drill Symbol Size Control (526) ------------------------------------------------------

struct DrillSymbolRecord {
  // Both pointers lead to the caller's variables. There is no ok flag because nothing is left to
  // copy back when the dialog ends.
  int16_t* mode;
  int16_t* size;
};

int16_t DrillSymbolProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<DrillSymbolRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      // A mode outside 0..2 would select an item outside the three radio buttons. The replacement
      // goes through the pointer, so the caller sees it even if nothing is clicked.
      if (*rec->mode < 0 || *rec->mode > 2) *rec->mode = 1;
      SelectRadioItem(dialog, int16_t(kDrillLinked + *rec->mode));
      SetDialogItemNumber(dialog, kDrillSize, *rec->size);
      SelectDialogItemText(dialog, kDrillSize, 0, 32767);
      return 0;
    case kDialogKey:
      return CancelKeyOrCloseBox(dialog, message, 2);
    case kDialogItemHit:
      if (message->item >= kDrillLinked && message->item <= kDrillNoSmaller) {
        *rec->mode = int16_t(message->item - kDrillLinked);
        SelectRadioItem(dialog, message->item);
        return 1;
      }
      if (message->item == kDrillSize) {
        *rec->size = int16_t(GuardedDialogNumber(dialog, kDrillSize, 1, 1000));
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

// ---- Automatic Backup Preferences (612) ---------------------------------------------------

constexpr int32_t kTicksPerMinute = 3600;

struct BackupRecord {
  // Kept in ticks, 3600 to the minute, so an interval that is not a whole number of minutes stays
  // exact unless the field is edited.
  int32_t intervalTicks;
  uint8_t ok;
};

int16_t BackupProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<BackupRecord*>(GetDialogUserData(dialog));
  DefaultsRecord& d = *gDesignDefaults;
  switch (message->kind) {
    case kDialogInit: {
      rec->ok = 0;
      SetCheckBoxItem(dialog, kBackupEnable, d.autoBackup ? 1 : 0);
      // An out-of-range count only shows as 3; the defaults keep their value until one of the
      // buttons is clicked.
      int16_t count = (d.backupsToKeep < 0 || d.backupsToKeep > 3) ? 3 : d.backupsToKeep;
      SelectRadioItem(dialog, int16_t(kBackupCount0 + count));
      SetDialogItemNumber(dialog, kBackupInterval, rec->intervalTicks / kTicksPerMinute);
      return 0;
    }
    case kDialogKey:
      return CancelKeyOrCloseBox(dialog, message, 2);
    case kDialogItemHit: {
      const int16_t item = message->item;
      if (item == kBackupEnable) {
        ToggleCheckBox(dialog, item, &d.autoBackup);
        return 1;
      }
      if (item >= kBackupCount0 && item <= kBackupCount0 + 3) {
        d.backupsToKeep = int16_t(item - kBackupCount0);
        SelectRadioItem(dialog, item);
        return 1;
      }
      if (item == kBackupInterval) {
        int64_t minutes = GetDialogItemNumber(dialog, item);
        // The product is formed in 64 bits and then clamped, because a 32-bit result could wrap
        // into the accepted range: 1193048 minutes would come out as 5504 ticks and pass as a
        // short interval. Clamped, it stays far too large and is refused.
        rec->intervalTicks = int32_t(std::clamp<int64_t>(minutes * kTicksPerMinute, INT32_MIN, INT32_MAX));
        return 1;
      }
      if (item == 1) {
        // One minute is 3600 ticks and sixty are 216000, so both pass, while 0 and 61 minutes
        // (219600) are refused. The switch and the count have already been stored by then; only
        // the interval waits for this check.
        if (rec->intervalTicks < 3599 || rec->intervalTicks >= 216002) {
          ShowErrorAlert(kBackupIntervalMessage);
          return 1;
        }
        d.backupInterval = rec->intervalTicks;
        return 0;
      }
      return 0;
    }
    case kDialogEnd:
      return EndMarkingDefaultsDirty(message, 1, &rec->ok);
    default:
      return 0;
  }
}

// ---- Active Autorouting Layers (610) ------------------------------------------------------

constexpr int kMostRoutingLayers = 16;

// The names and the layer set are copies, but nameText and layerTypes still refer to the design or
// the defaults, which must stay in place while the dialog runs.
struct RoutingLayersRecord {
  NameEntry names[kDataLayerCount];
  Handle nameText;
  const int16_t* layerTypes;
  uint8_t layers[4];
  int16_t rowLayer[kDataLayerCount];  // the layer of each list row
  int16_t rows;
  uint8_t ok;
};

// Layers of other types get no row in the list, so the user cannot switch them there.
bool IsRoutableLayerType(int16_t type) { return type >= 5 && type <= 20; }

int16_t RoutingLayersProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<RoutingLayersRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogListOptions(dialog, kRoutingLayerList, kListCheckMarks);
      SetDialogListDrawing(dialog, kRoutingLayerList, false);
      DeleteDialogListRows(dialog, kRoutingLayerList, 0, 0);
      rec->rows = 0;
      for (int16_t n = 1; n <= kDataLayerCount; ++n) {
        // Skipped layers make row numbers and layer numbers differ. If layers 1 and 3 are routable
        // and 2 is not, row 1 stands for layer 3, which is why rowLayer records the layer of each
        // row.
        if (!IsRoutableLayerType(rec->layerTypes[n - 1])) continue;
        Str255 name;
        GetNameEntryPString(rec->names[n - 1], rec->nameText, name);
        SetDialogListRowText(dialog, kRoutingLayerList, rec->rows,
                             "L" + std::to_string(n) + ": " + PStrToString(name) + " ");
        SetDialogListRowFlag(dialog, kRoutingLayerList, rec->rows, BitTst(rec->layers, n - 1));
        rec->rowLayer[rec->rows++] = n;
      }
      SetDialogListDrawing(dialog, kRoutingLayerList, true);
      return 0;
    case kDialogItemHit:
      if (message->item == kRoutingLayerList) {
        int32_t row = NextSelectedDialogListRow(dialog, kRoutingLayerList, 0);
        // Guards the rowLayer lookup when no row is selected or the row lies past those filled in
        // at init.
        if (row < 0 || row >= rec->rows) return 1;
        int16_t n = rec->rowLayer[row];
        bool on = !BitTst(rec->layers, n - 1);
        // Layer n is bit n - 1. Only the copy in the record changes here, so cancelling leaves the
        // stored set as it was.
        BitPut(rec->layers, n - 1, on);
        SetDialogListRowFlag(dialog, kRoutingLayerList, row, on);
        return 1;
      }
      return 0;
    case kDialogEnd:
      return EndMarkingDefaultsDirty(message, 1, &rec->ok);
    default:
      return 0;
  }
}

}  // namespace

int16_t DocumentPreferencesDialog(uint8_t* gridStyle, int16_t windowKind) {
  if (!gDesignDefaults) return 0;
  DocumentPrefsRecord rec{};
  rec.gridStyleFlag = gridStyle;
  rec.windowKind = windowKind;
  FillPrefsRecord(&rec);
  // The result comes from RunModalDialog and the record is not read afterwards, because
  // DocumentPrefsProc has already stored it when OK was accepted.
  return RunModalDialog(kDocumentPrefsDialogId, kBoardDialogFlags, DocumentPrefsProc, &rec);
}

void PathFinderSettingsDialog() {
  if (!gDesignDefaults) return;
  const DefaultsRecord& d = *gDesignDefaults;
  PathFinderRecord rec{d.routerGrid, d.minGap, d.routeLineWidth, d.routeOnGrid, 0};
  RunModalDialog(kPathFinderDialogId, kBoardDialogFlags, PathFinderProc, &rec);
  // Done even after a cancel, since the on-grid switch may already have changed the defaults.
  MarkPreferencesDirty(kPrefsDefaultsBit);
}

void DisplayOptionsDialog(uint8_t* gridStyle, uint8_t* drawGridLast, uint8_t* drawByLayers) {
  // Filled by position, so the order must follow the fields of DisplayRecord. The three pointers
  // are read without a test and must not be null.
  DisplayRecord rec{*gridStyle, *drawGridLast, *drawByLayers, 0};
  RunModalDialog(kDisplayOptionsDialogId, kBoardDialogFlags, DisplayOptionsProc, &rec);
  if (!rec.ok) return;
  *gridStyle = rec.gridStyle;
  *drawGridLast = rec.gridLast;
  *drawByLayers = rec.byLayers;
}

void DrillSymbolSizeDialog(int16_t* mode, int16_t* size) {
  DrillSymbolRecord rec{mode, size};
  RunModalDialog(kDrillSymbolSizeDialogId, kBoardDialogFlags, DrillSymbolProc, &rec);
}

void AutoBackupDialog() {
  if (!gDesignDefaults) return;
  BackupRecord rec{gDesignDefaults->backupInterval, 0};
  RunModalDialog(kAutoBackupDialogId, kBoardDialogFlags, BackupProc, &rec);
}

void SelectRoutingLayersDialog(int16_t windowKind) {
  if (!gDesignDefaults) return;
  RoutingLayersRecord rec{};
  DesignRecord* g = DesignOfKind(windowKind);
  // Points into the design or the defaults and is used twice: to load the working copy and, after
  // OK, to write it back.
  uint8_t* stored = g ? g->allowedTraceLayers : gDesignDefaults->allowedTraceLayers;
  std::memcpy(rec.names, g ? g->dataLayerNames : gDesignDefaults->dataLayerNames, sizeof rec.names);
  rec.nameText = g ? g->labelPool : gDesignDefaults->namePool;
  rec.layerTypes = g ? g->layerAttributes : gDesignDefaults->layerAttributes;
  std::memcpy(rec.layers, stored, 4);
  RunModalDialog(kRoutingLayersDialogId, kBoardDialogFlags, RoutingLayersProc, &rec);
  if (!rec.ok) return;
  int checked = 0;
  // Counts the whole set, including bits of layers that had no row in the list.
  for (int16_t n = 0; n < kDataLayerCount; ++n) checked += BitTst(rec.layers, n) ? 1 : 0;
  // Sixteen layers are accepted. With seventeen or more the whole selection is dropped after a
  // beep and the stored set stays unchanged; the dialog has already closed, so the user has to
  // open it again.
  if (checked > kMostRoutingLayers) {
    MessageBeep(0);
    return;
  }
  std::memcpy(stored, rec.layers, 4);
}
