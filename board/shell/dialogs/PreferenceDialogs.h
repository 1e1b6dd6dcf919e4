// "Document Preferences" and its sub-dialogs: the internal router's settings,
// the window display options, the drill symbol size, the automatic backups
// and the active routing layers.
//
// The via, drill-symbol and thermal values belong to the open design when
// the dialog is run for a design window (kind 264), else to the defaults for
// new designs; every other switch lives in the defaults record, which the
// preferences file keeps. Switches are stored as they are clicked; the values
// that need checking are stored by OK.
#pragma once

#include <cstdint>

// Dialog ids.
enum : int32_t {
  kDocumentPrefsDialogId = 131,
  kPathFinderDialogId = 960,
  kDisplayOptionsDialogId = 510,
  kDrillSymbolSizeDialogId = 526,
  kAutoBackupDialogId = 612,
  kRoutingLayersDialogId = 610,
};

// Items of dialog 131.
enum : int16_t {
  kPrefsOk = 1,
  kPrefsAutoRefLabels = 2,
  kPrefsRefLabelsVisible = 3,
  kPrefsNamesVisible = 4,
  kPrefsAutoNetNames = 5,
  kPrefsAutoCompress = 6,
  kPrefsTextSuppress = 7,
  kPrefsAllBeeps = 9,
  kPrefsLevel1Beeps = 10,
  kPrefsNoBeeps = 11,
  kPrefsRouter = 14,
  kPrefsViaStacks = 16,
  kPrefsDisplay = 17,
  kPrefsDrillSymbols = 18,
  kPrefsAnnularRing = 23,
  kPrefsBackup = 26,
  kPrefsRouteLayers = 28,
  kPrefsRelabelAfterPaste = 29,
  kPrefsMaxWindow = 31,
  kPrefsThermalCross = 32,
};

// Items of the sub-dialogs.
enum : int16_t {
  kRouterOnGrid = 2,
  kRouterGrid = 5,
  kRouterGap = 7,
  kRouterLayers = 8,
  kRouterLineWidth = 10,
  kDisplayStandardGrid = 2,
  kDisplayPointGrid = 3,
  kDisplayGridLast = 5,
  kDisplayByLayers = 8,
  kDisplaySpeedDraw = 9,
  kDrillLinked = 3,
  kDrillAllEqual = 4,
  kDrillNoSmaller = 5,
  kDrillSize = 6,
  kBackupEnable = 3,
  kBackupCount0 = 5,
  kBackupInterval = 10,
  kRoutingLayerList = 4,
};

// The messages of the checks.
inline constexpr const char kViaLimitsMessage[] =
    "Either the OD (Outside Diameter 3..500) or the ID (Inside Diameter 0..500) LIMITS have been "
    "exceeded!!";
inline constexpr const char kMinimumLandMessage[] = "Minimum Land Specification range 1..250 has been exceeded.";
inline constexpr const char kViaLayerMessage[] = "Via Layer assignment must be within allowed 1..32 range.";
inline constexpr const char kBackupIntervalMessage[] = "Backup Interval must be in range 1...60 minutes!";

// Dialog 131 for the front window's kind. gridStyle is the grid-style byte
// of the window's settings (written on OK; may be null). The item that ended it.
int16_t DocumentPreferencesDialog(uint8_t* gridStyle, int16_t windowKind);
// Dialog 960; marks the preferences dirty however it ends.
void PathFinderSettingsDialog();
// Dialog 510: grid style (1 standard, 0 point), grid drawn last, drawing by
// layers; written back only on OK.
void DisplayOptionsDialog(uint8_t* gridStyle, uint8_t* drawGridLast, uint8_t* drawByLayers);
// Dialog 526: mode 0 linked to the hole, 1 all equal, 2 no smaller than; size
// 1..1000. Written through the pointers as they are changed.
void DrillSymbolSizeDialog(int16_t* mode, int16_t* size);
// Dialog 612: the backup switch, count and interval of the defaults.
void AutoBackupDialog();
// Dialog 610: the routing layers of the design (kind 264) or of the defaults.
void SelectRoutingLayersDialog(int16_t windowKind);
