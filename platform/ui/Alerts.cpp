#include "platform/ui/Alerts.h"

#include "platform/core/Resources.h"
#include "platform/core/Ticks.h"
#include "platform/ui/KitInternal.h"

namespace {
std::string gApplicationName;
StatusMessageState gStatus;
}  // namespace

void SetApplicationName(std::string_view name) { gApplicationName.assign(name); }

std::string GetApplicationName() {
  return gApplicationName.empty() ? ResourceProgram() : gApplicationName;
}

namespace {

struct GatheredAlerts {
  bool gathering = false;
  AlertKind kind = kNoteAlert;
  std::string text;
};
GatheredAlerts gGathered;

// The stop alert outranks the caution alert, which outranks the note.
int Rank(AlertKind kind) { return kind == kStopAlert ? 2 : kind == kCautionAlert ? 1 : 0; }

}  // namespace

namespace kit_internal {

void GatherAlerts(bool gather) { gGathered.gathering = gather; }

void ShowGatheredAlerts() {
  GatheredAlerts shown = std::move(gGathered);
  gGathered = GatheredAlerts{};
  if (!shown.text.empty()) ShowAlertMessage(shown.kind, shown.text);
}

void DropGatheredAlerts() { gGathered = GatheredAlerts{}; }

}  // namespace kit_internal

int16_t ShowAlertMessage(AlertKind kind, std::string_view text) {
  if (gGathered.gathering) {
    if (gGathered.text.empty() || Rank(kind) > Rank(gGathered.kind)) gGathered.kind = kind;
    if (!gGathered.text.empty()) gGathered.text += "\n\n";
    gGathered.text.append(text);
    return 1;
  }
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
