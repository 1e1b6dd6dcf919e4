// A presenter for fuzz targets whose readers tell the person something (a
// damaged file, a diagnostic): every message box is answered at once with
// its first button, and dialogs, status messages and delays pass silently.
#pragma once

#include "platform/ui/Presenter.h"

namespace fuzz {

class QuietPresenter final : public Presenter {
 public:
  void RunModalDialog(DialogRef) override {}
  int16_t ShowMessageBox(const MessageBoxRequest&) override { return 1; }
  void StatusMessageChanged(const StatusMessageState&) override {}
  void Delay(int32_t) override {}
};

}  // namespace fuzz
