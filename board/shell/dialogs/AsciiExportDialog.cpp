/*
 * Runs the modal dialog that picks the format version and the detail level of an ASCII export.
 * AsciiExportOptionsDialog copies the two session globals into a record, the dialog procedure
 * edits only that record, and the globals are written back when the record's ok flag is set.
 * Cancel therefore leaves both globals as they were.
 */
#include "board/shell/dialogs/AsciiExportDialog.h"

#include <algorithm>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "platform/ui/Dialogs.h"

int16_t gAsciiExportFormat = 0;

namespace {

constexpr const char* kFormats[] = {"Version 2.3", "Version 2.5"};
constexpr const char* kLevels[] = {"Minimum", "Standard", "Robust"};

struct AsciiExportRecord {
  int16_t format;
  // Levels run downward while rows run from the top, so row = 3 - level: Minimum (3) is row 0,
  // Robust (1) is row 2.
  int16_t levelRow;
  uint8_t ok;
};

void FillList(DialogRef dialog, int16_t item, const char* const* rows, int32_t count, int32_t selected) {
  DeleteDialogListRows(dialog, item, 0, 0);
  for (int32_t i = 0; i < count; ++i) SetDialogListRowText(dialog, item, i, rows[i]);
  SelectDialogListRow(dialog, item, selected, true);
}

int16_t AsciiExportProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<AsciiExportRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      FillList(dialog, kAsciiExportFormatList, kFormats, 2, rec->format);
      FillList(dialog, kAsciiExportDetailList, kLevels, 3, rec->levelRow);
      return 0;
    case kDialogEnd:
      if (message->item == 1) {
        const int32_t format = NextSelectedDialogListRow(dialog, kAsciiExportFormatList, 0);
        const int32_t level = NextSelectedDialogListRow(dialog, kAsciiExportDetailList, 0);
        // A negative row means nothing is selected; the earlier choice then stays.
        if (format >= 0) rec->format = int16_t(format);
        if (level >= 0) rec->levelRow = int16_t(level);
        rec->ok = 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

bool AsciiExportOptionsDialog() {
  // Clamped first so that the row exists in the list: a level of 0 becomes 1 and selects row 2.
  const int16_t level = std::clamp<int16_t>(gAsciiDetailLevel, kAsciiRobust, kAsciiMinimum);
  AsciiExportRecord rec{gAsciiExportFormat, int16_t(kAsciiMinimum - level), 0};
  RunModalDialog(kAsciiExportDialogId, kBoardDialogFlags, AsciiExportProc, &rec);
  if (!rec.ok) return false;
  gAsciiExportFormat = rec.format;
  gAsciiDetailLevel = int16_t(kAsciiMinimum - rec.levelRow);
  return true;
}
