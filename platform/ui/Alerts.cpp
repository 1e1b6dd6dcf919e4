#include "platform/ui/Alerts.h"

#include "platform/core/Resources.h"
#include "platform/core/Ticks.h"

namespace {
std::string gApplicationName;
StatusMessageState gStatus;
}  // namespace

void SetApplicationName(std::string_view name) { gApplicationName.assign(name); }

std::string GetApplicationName() {
  return gApplicationName.empty() ? ResourceProgram() : gApplicationName;
}

int16_t ShowAlertMessage(AlertKind kind, std::string_view text) {
  MessageBoxRequest request;
  request.title = GetApplicationName();
  request.text.assign(text);
  request.icon = kind == kStopAlert      ? kErrorMessageIcon
                 : kind == kCautionAlert ? kWarningMessageIcon
                                         : kInfoMessageIcon;
  request.buttons = {"OK"};
  return GetPresenter()->ShowMessageBox(request);
}

int16_t ShowInfoMessage(std::string_view text) { return ShowAlertMessage(kNoteAlert, text); }

void OpenWithDesktop(const std::string& path, DesktopOpenFailedProc failed) {
  GetPresenter()->OpenWithDesktop(path, failed);
}

void ShowStatusMessage(int16_t position, std::string_view text) {
  if (text.empty()) {
    if (!gStatus.shown) return;
    gStatus = StatusMessageState{};
  } else {
    gStatus.shown = true;
    gStatus.position = position;
    gStatus.text.assign(text.substr(0, 255));
  }
  GetPresenter()->StatusMessageChanged(gStatus);
}

const StatusMessageState& GetStatusMessageState() { return gStatus; }

uint32_t Delay(int32_t ticks) {
  if (ticks > 0) GetPresenter()->Delay(ticks);
  return TickCount();
}
