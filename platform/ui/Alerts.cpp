#include "platform/ui/Alerts.h"

#include "platform/core/Resources.h"
#include "platform/core/Ticks.h"
#include "platform/ui/KitInternal.h"

namespace {
std::string gApplicationName;
StatusMessageState gStatus;
}  // namespace

void SetApplicationName(std::string_view name) { gApplicationName.assign(name); }

std::string GetApplicationName() { return gApplicationName.empty() ? ResourceProgram() : gApplicationName; }

namespace {

struct GatheredAlerts {
  bool gathering = false;
  int32_t level = 0;  // the modal depth of the handler that gathers
  AlertKind kind = kNoteAlert;
  std::string text;
};
GatheredAlerts gGathered;
// How many modal dialogs and message boxes are running, one inside another.
int32_t gModalDepth = 0;

// The stop alert outranks the caution alert, which outranks the note.
int Rank(AlertKind kind) { return kind == kStopAlert ? 2 : kind == kCautionAlert ? 1 : 0; }

// Only the gathering handler's own alerts are held back: one shown inside a
// dialog it runs (a field check) belongs to that dialog and must be seen there.
bool Gathering() { return gGathered.gathering && gGathered.level == gModalDepth; }

int16_t ShowOneButtonBox(AlertKind kind, std::string_view text) {
  MessageBoxRequest request;
  request.title = GetApplicationName();
  request.text.assign(text);
  request.icon = kind == kStopAlert      ? kErrorMessageIcon
                 : kind == kCautionAlert ? kWarningMessageIcon
                                         : kInfoMessageIcon;
  request.buttons = {"OK"};
  return RunMessageBox(request);
}

// Shows what is held back; gathering itself goes on.
void ShowHeldAlerts() {
  if (gGathered.text.empty()) return;
  const std::string text = std::move(gGathered.text);
  gGathered.text.clear();
  ShowOneButtonBox(gGathered.kind, text);
}

}  // namespace

namespace kit_internal {

void GatherAlerts(bool gather) {
  gGathered.gathering = gather;
  gGathered.level = gModalDepth;
}

void ShowGatheredAlerts() {
  gGathered.gathering = false;
  ShowHeldAlerts();
  gGathered = GatheredAlerts{};
}

void DropGatheredAlerts() { gGathered = GatheredAlerts{}; }

ModalScope::ModalScope() {
  // What was held back happened before this dialog or box: it is shown first.
  if (Gathering()) ShowHeldAlerts();
  ++gModalDepth;
}

ModalScope::~ModalScope() { --gModalDepth; }

}  // namespace kit_internal

int16_t RunMessageBox(const MessageBoxRequest& request) {
  kit_internal::ModalScope modal;
  return GetPresenter()->ShowMessageBox(request);
}

int16_t ShowAlertMessage(AlertKind kind, std::string_view text) {
  if (Gathering()) {
    if (gGathered.text.empty() || Rank(kind) > Rank(gGathered.kind)) gGathered.kind = kind;
    if (!gGathered.text.empty()) gGathered.text += "\n\n";
    gGathered.text.append(text);
    return 1;
  }
  return ShowOneButtonBox(kind, text);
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
