/*
 * Asks for the angle and centre of a rotation and hands them back when the user continues.
 * AskIncrementalRotation puts the caller's values in a record; RotationProc fills the items from
 * it and takes the edits back into it only on Continue. Until then the dialog's fields hold the
 * edits, and the ok flag decides whether the results are copied out.
 */
#include "board/shell/dialogs/RotationDialog.h"

#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/ui/Dialogs.h"

namespace {

enum : int16_t {
  kCancelItem = 1,
  kContinueItem = 2,
  kCentreH = 3,
  kCentreV = 4,
  kAboutSelection = 5,
  kAboutPoint = 6,
  kAngleItem = 10,
};
constexpr int32_t kCentreLimit = 32000;

struct RotationRecord {
  Rect selection;
  int16_t angle;
  Point centre;
  uint8_t ok;
};

void ShowCentre(DialogRef dialog, Point centre) {
  SetDialogItemNumber(dialog, kCentreH, centre.h);
  SetDialogItemNumber(dialog, kCentreV, centre.v);
}

int16_t RotationProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<RotationRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SelectRadioItem(dialog, kAboutPoint);
      ShowCentre(dialog, rec->centre);
      SetDialogItemNumber(dialog, kAngleItem, rec->angle);
      return 0;
    case kDialogKey:
      // Escape cancels (the engine would take it as a hit of item 2, Continue).
      return CancelKeyOrCloseBox(dialog, message, kCancelItem);
    case kDialogItemHit:
      switch (message->item) {
        case kCentreH:
        case kCentreV:
          // This range is wider than kCentreLimit; the limit itself is tested on Continue. Editing
          // a coordinate also selects the point radio, as the centre is then one the user gave.
          GetDialogItemNumberInRange(dialog, message->item, -32100, 32100, true);
          SelectRadioItem(dialog, kAboutPoint);
          return 1;
        case kAboutSelection:
          SelectRadioItem(dialog, kAboutSelection);
          // The selection's centre goes into the two fields. Continue reads those fields alone, so
          // it need not ask which radio is on.
          ShowCentre(dialog, RectCentre(&rec->selection));
          return 1;
        case kAboutPoint:
          SelectRadioItem(dialog, kAboutPoint);
          GetDialogItemNumberInRange(dialog, kCentreH, -32001, 32101, true);
          GetDialogItemNumberInRange(dialog, kCentreV, -32001, 32001, true);
          return 1;
        case kAngleItem:
          GetDialogItemNumberInRange(dialog, kAngleItem, -32767, 32767, true);
          return 1;
        case kContinueItem: {
          const int32_t h = GetDialogItemNumber(dialog, kCentreH);
          const int32_t v = GetDialogItemNumber(dialog, kCentreV);
          // Tested on the 32-bit values, because a number beyond 16 bits would wrap in the casts
          // below and could then pass.
          if (h < -kCentreLimit || h > kCentreLimit || v < -kCentreLimit || v > kCentreLimit) {
            ShowErrorAlert(std::string_view("Center must be within -32000 and 32000 units."));
            return 1;
          }
          rec->centre = Point{int16_t(v), int16_t(h)};
          // The remainder keeps its sign and is taken before the cast: 725 gives 5 and -450 gives
          // -90.
          rec->angle = int16_t(GetDialogItemNumber(dialog, kAngleItem) % 360);
          rec->ok = 1;
          return 0;
        }
        default:
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace

bool AskIncrementalRotation(const Rect* selection, int16_t* angle, Point* centre) {
  if (!selection || !angle || !centre) return false;
  RotationRecord rec{*selection, *angle, *centre, 0};
  RunModalDialog(kIncrementalRotationDialogId, kBoardDialogFlags, RotationProc, &rec);
  if (!rec.ok) return false;
  *angle = rec.angle;
  *centre = rec.centre;
  return true;
}
