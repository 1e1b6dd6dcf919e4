// Dialog 430 "Gerber Aperture Table": the aperture table in 30 panels of 8
// positions. The dialog edits a working copy (gApertureDialogTable); OK puts
// it into the table, Cancel leaves the table as it was. Per row: a button
// that shows the D-code and toggles flash ("*") and draw ("-"), and the
// horizontal and vertical size fields; the style button cycles the style of
// the position whose size was typed last; "Save" appends the working copy to
// the table file beside the design, "Load" applies a table file to it.
#pragma once

#include <cstdint>

#include "platform/ui/Dialogs.h"

constexpr int32_t kApertureTableDialogId = 430;
constexpr int16_t kAperturePanelCount = 30;
constexpr int16_t kAperturePanelRows = 8;

// Items of dialog 430.
enum : int16_t {
  kApertureOk = 1,
  kApertureCancel = 2,
  kAperturePanelField = 4,
  kApertureFirstPanel = 5,
  kAperturePreviousPanel = 6,
  kApertureNextPanel = 7,
  kApertureLastPanel = 8,
  kApertureFirstRowButton = 13,  // 13..20
  kApertureFirstSizeField = 23,  // 23..38: odd "H Size", even "V Size"
  kApertureLastSizeField = 38,
  kApertureStyleButton = 39,
  kApertureSave = 42,
  kApertureLoad = 43,
  kApertureShapeArea = 44,
};

// The message of a table file that does not parse; the line's number follows.
inline constexpr const char kApertureSyntaxError[] =
    "There is a sytax error in the selected file. Aperture Load is being aborted.";

// Runs the dialog (Gerber menu "Show Gerber Tool Apertures..."). A table the
// person changed and confirmed is handed to validate (the caller's: the job
// re-derives the table's layer sets from the current design); none: the
// layer sets stay as they are.
void RunApertureTableDialog(void (*validate)(), int32_t dialogId = kApertureTableDialogId);
int16_t ApertureTableDialogProc(DialogRef dialog, const DialogMessage* message);
