// A dialog procedure for the tests: records every message it receives and
// behaves as the programs' procedures do (OK flag set on {19, 1}, an optional
// number field guarded on each hit, optional refusals of button 1 and of the end).
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/Dialogs.h"

struct DialogProbe {
  std::vector<DialogMessage> messages;
  uint8_t ok = 0;
  // The number field guarded on each of its hits; OK follows the answer.
  int16_t guardItem = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  bool isSigned = false;
  std::vector<bool> guardResults;
  int refuseOk = 0;    // hits of button 1 answered 1 (dialog stays open)
  int refuseEnds = 0;  // end messages answered 1 (dialog stays open)
  // Runs first; a result of 0 or 1 is the procedure's answer, -1 goes on.
  std::function<int16_t(DialogRef, const DialogMessage&)> hook;

  std::vector<DialogMessage> OfKind(uint8_t kind) const {
    std::vector<DialogMessage> out;
    for (const auto& m : messages)
      if (m.kind == kind) out.push_back(m);
    return out;
  }
};

inline int16_t ProbeProc(DialogRef d, const DialogMessage* m) {
  auto* p = static_cast<DialogProbe*>(GetDialogUserData(d));
  p->messages.push_back(*m);
  if (p->hook) {
    int16_t r = p->hook(d, *m);
    if (r >= 0) return r;
  }
  switch (m->kind) {
    case kDialogInit:
      p->ok = 0;
      return 0;
    case kDialogItemHit:
      if (p->guardItem && m->item == p->guardItem) {
        bool in = GetDialogItemNumberInRange(d, p->guardItem, p->minimum, p->maximum, p->isSigned);
        p->guardResults.push_back(in);
        EnableDialogItem(d, 1, in);
        return 1;
      }
      if (m->item == 1 && p->refuseOk > 0) {
        --p->refuseOk;
        return 1;
      }
      return 0;
    case kDialogEnd:
      if (p->refuseEnds > 0) {
        --p->refuseEnds;
        return 1;
      }
      if (m->item == 1) p->ok = 1;
      return 0;
    default:
      return 0;
  }
}
