// The board editor's own alerts and small dialogs, beside the common ones
// every program shares (suite/dialogs/CommonDialogs.h, included here): the
// report-or-log question of batches, the footprint name and layer label
// dialogs, the library print question, the end of a dialog that edits the
// saved defaults, and the list fillers of the fabrication-tool dialog. They
// are run as the common dialogs are.
//
// Texts are Windows-1252 bytes, as stored strings are.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/database/records/FabTools.h"
#include "kit/StringPool.h"
#include "platform/core/Types.h"
#include "platform/ui/Dialogs.h"
#include "suite/dialogs/CommonDialogs.h"

// The board editor's name: the title of its message boxes.
inline constexpr const char kBoardEditorName[] = "Quorl-Lamina";

// Dialog ids of this file's dialogs.
enum : int32_t {
  kFootprintNameDialogId = 136,
  kFindFootprintDialogId = 139,
  kLibraryPrintFormatDialogId = 310,
  kLayerLabelDialogId = 515,
};

// The flags every board dialog is run with.
constexpr uint32_t kBoardDialogFlags = kCommonDialogFlags;

// ---- Alerts -------------------------------------------------------------------
// One report of a batch: always logged; unless the batch has been sent to the
// log, asks with "Bal. To Log" and "OK". "Bal. To Log" sends the rest of the
// batch to the log without asking. Returns the log-only flag.
bool ReportOrLogMessage(std::string_view message);
bool ReportOrLogMessage(ConstStringPtr message);
// Starts a new batch: the next report asks again.
void ResetReportOrLog();

// Points the error alerts' log and the design database's log and report
// hooks at WriteLogEntry, ReportOrLogMessage and ResetReportOrLog (start-up
// calls it).
void InstallLogHooks();

// ---- Small dialogs ------------------------------------------------------------
// Dialog 136: a footprint name of 1..maximum characters (at most 255). The
// prompt replaces the label, buttonTitle the title of button 1. On button 1
// the trimmed name replaces *name when its length is 1..maximum; the result is
// the OK flag.
bool AskFootprintName(std::string_view prompt, unsigned char* name, int16_t maximum, std::string_view buttonTitle);

// Dialog 139: as AskFootprintName, with the "Partial Match" check box showing
// and returning *partialMatch (0 or 1; changed only on OK).
bool FindFootprintDialog(std::string_view prompt, unsigned char* name, int16_t maximum, std::string_view buttonTitle,
                         uint8_t* partialMatch);

// The longest layer label.
constexpr int kMaxLayerLabel = 25;

// Dialog 515: the label of data layer 1..32. names is the table of the 32
// layers' entries into nameText (a string pool or a plain text block). On OK
// the trimmed label (at most 25 characters; longer ones flash the too-long
// text and keep the dialog open) is stored with InternNameEntry and its entry
// replaces the layer's.
bool EditLayerLabel(int16_t layer, NameEntry* names, Handle nameText);

// Dialog 310: "Names Only" (1), "Entire Library" (2) or "Cancel" (3, also
// Escape and the close box); text fills the static item 4.
int16_t AskLibraryPrintFormat(std::string_view text);

// ---- Helpers of dialog procedures ----------------------------------------------
// The end message of a dialog that edits the saved defaults: ending with
// okItem sets *ok and marks the defaults record to be written back with the
// preferences. Returns 0, so that the dialog ends.
int16_t EndMarkingDefaultsDirty(const DialogMessage* message, int16_t okItem, uint8_t* ok);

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
