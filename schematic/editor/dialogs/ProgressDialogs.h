// The progress dialogs of long operations and the poll their loops call. The
// caller makes the modeless dialog with ProgressDialogEvent and a record of
// its own, advances the bar as it goes, and calls PollProgressCancel in every
// pass: a Cancel click stops the work at the next poll with error 995.
//
//   ProgressRecord progress{"Creating ECO File.", 3};
//   DialogRef d = GetNewDialog(kProgressDialogId, 2, ProgressDialogEvent, &progress);
//   ShowModelessDialog(d);
//   for (...) { ...one step...; AdvanceProgress(1); PollProgressCancel(true, false); }
//   PollProgressCancel(true, true);
//   DisposeProgressDialog(d);
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Dialogs.h"

constexpr int32_t kProgressDialogId = 1013;

struct ProgressRecord {
  std::string caption;
  int32_t total = 0;
  int32_t done = 0;
  bool cancel = false;  // set by the dialog's Cancel button
};

// Open: the bar starts at 0 of the record's total and the caption shows, and
// the dialog becomes the current one; Cancel: the record's cancel is set.
int16_t ProgressDialogEvent(DialogRef dialog, const DialogMessage* message);
// The dialog of the current long operation, none when there is none.
DialogRef CurrentProgressDialog();
// Disposes of the dialog, which is then no longer the current one.
void DisposeProgressDialog(DialogRef dialog);
// Moves the bar on by steps, or fills it (as far as total), and shows a status.
void AdvanceProgress(int32_t steps);
void FillProgress();
void SetProgressStatus(const std::string& text);

// One poll of a long loop: with allowCancel, memory running out raises error
// 8; at most every 20 ticks the busy cursor turns (or the arrow shows over the
// dialog) and, with allowCancel, the dialog gets one pass: a Cancel hit shows
// "Cancelling...", fills the bar, pauses 30 ticks and raises 995. With finish
// the bar is filled.
void PollProgressCancel(bool allowCancel, bool finish);
// How many polls were made so far (each with allowCancel asks for memory):
// for tests that a long loop polls as often as it should, not per item.
uint64_t ProgressPolls();
