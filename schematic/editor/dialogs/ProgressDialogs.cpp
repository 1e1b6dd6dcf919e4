/*
 * Keeps one modeless progress dialog as the current one and drives it from inside long loops. The
 * event procedure registers the dialog on init and resets its record; the advance, fill and status
 * calls then find it through that shared pointer and do nothing while it is null. The poll gives
 * the dialog its turn and converts a set cancel flag into a raised failure. Disposing through
 * DisposeProgressDialog clears the pointer again.
 */
#include "schematic/editor/dialogs/ProgressDialogs.h"

#include <algorithm>

#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/records/SheetRecords.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

DialogRef gProgressDialog = nullptr;
uint32_t gLastPoll = 0;
constexpr int32_t kLowMemoryReserve = 64 * 1024;

ProgressRecord* RecordOf(DialogRef dialog) {
  return dialog ? static_cast<ProgressRecord*>(GetDialogUserData(dialog)) : nullptr;
}

void DrawBar(const Rect& bounds, void* data) {
  auto* r = static_cast<ProgressRecord*>(data);
  ForeColorPacked(kPackedBlack);
  FrameRect(&bounds);
  int32_t width = bounds.right - bounds.left - 2;
  // The product is taken in 64 bits so a large count cannot overflow it, and a total of 0 draws an
  // empty bar. A width of 200 with 1 of 3 steps done fills 66 pixels.
  int32_t filled = r->total > 0 ? int32_t(int64_t(width) * std::clamp(r->done, 0, r->total) / r->total) : 0;
  Rect bar{int16_t(bounds.top + 1), int16_t(bounds.left + 1), int16_t(bounds.bottom - 1),
           int16_t(bounds.left + 1 + filled)};
  ForeColorPacked(0x00000080);
  PaintRect(&bar);
  ForeColorPacked(kPackedBlack);
}

void RedrawBar() {
  ProgressRecord* r = RecordOf(gProgressDialog);
  if (r) DrawDialogItemPicture(gProgressDialog, 1, DrawBar, r);
}

uint64_t gProgressPolls = 0;

// Whether memory is running short: a reserve block cannot be had.
bool MemoryIsLow() {
  Ptr probe = NewPtr(kLowMemoryReserve);
  if (!probe) return true;
  DisposePtr(probe);
  return false;
}

}  // namespace

uint64_t ProgressPolls() { return gProgressPolls; }

int16_t ProgressDialogEvent(DialogRef dialog, const DialogMessage* message) {
  ProgressRecord* r = RecordOf(dialog);
  switch (message->kind) {
    case kDialogInit:
      gProgressDialog = dialog;
      // A dialog just shown is looked at by the first poll of its work: the
      // last poll of an earlier run, however recent, holds it back no longer.
      gLastPoll = TickCount() - 20;
      if (r) {
        r->done = 0;
        r->cancel = false;
        SetDialogItemText(dialog, 3, r->caption);
      }
      RedrawBar();
      return 0;
    case kDialogItemHit:
      if (message->item == 2 && r) {
        r->cancel = true;
        return 1;
      }
      return 0;
    case kDialogEnd:
      if (r) r->cancel = true;
      return 0;
    default:
      return 0;
  }
}

DialogRef CurrentProgressDialog() { return gProgressDialog; }

void DisposeProgressDialog(DialogRef dialog) {
  if (!dialog) return;
  // Cleared before the dialog goes, so a later advance or poll finds no dialog instead of a
  // disposed one.
  if (dialog == gProgressDialog) gProgressDialog = nullptr;
  DisposeDialog(dialog);
}

void AdvanceProgress(int32_t steps) {
  ProgressRecord* r = RecordOf(CurrentProgressDialog());
  if (!r) return;
  r->done = std::min(r->total, r->done + steps);
  RedrawBar();
}

void FillProgress() {
  ProgressRecord* r = RecordOf(CurrentProgressDialog());
  if (!r) return;
  r->done = r->total;
  RedrawBar();
}

void SetProgressStatus(const std::string& text) {
  if (DialogRef d = CurrentProgressDialog()) SetDialogItemText(d, 4, text);
}

void PollProgressCancel(bool allowCancel, bool finish) {
  ++gProgressPolls;
  // Tested on every such poll, outside the 20-tick limit below.
  if (allowCancel && MemoryIsLow()) RaiseFailure(kErrNoMemory);
  DialogRef dialog = CurrentProgressDialog();
  uint32_t now = TickCount();
  // Unsigned subtraction keeps the interval right when the tick counter wraps.
  if (now - gLastPoll > 19) {
    SpinBusyCursor();
    if (dialog && allowCancel) {
      ModalDialog(dialog);
      ProgressRecord* r = RecordOf(dialog);
      if (r && r->cancel) {
        SetDialogItemText(dialog, 4, "Cancelling...");
        FillProgress();
        Delay(30);
        // Set before the raise, because control does not come back to the assignment below.
        gLastPoll = TickCount();
        RaiseFailure(kErrCancelled);
      }
    }
    // Read afresh, so the next interval counts from the end of the dialog's pass.
    gLastPoll = TickCount();
  }
  if (finish && dialog) FillProgress();
}
