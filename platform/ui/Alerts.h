// Message boxes, the status window and waiting, through the presenter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Presenter.h"

// The application's name, the title of message boxes. Until it is set, the
// program's resource folder name.
void SetApplicationName(std::string_view name);
std::string GetApplicationName();

// The kinds of alert, each shown with the icon of its kind: a note informs,
// a caution warns before something goes on, a stop says that something
// failed or was refused.
enum AlertKind : uint8_t { kNoteAlert, kCautionAlert, kStopAlert };

// A task-modal message box with the application's name as its title, the
// icon of its kind and one "OK" button. Returns the button that closed it (1).
int16_t ShowAlertMessage(AlertKind kind, std::string_view text);
// The same as a note (the information icon).
int16_t ShowInfoMessage(std::string_view text);
// A message box of the caller's own (a question with its buttons): returns
// the button that closed it. Every message box goes through here, so that it
// comes after the alerts held back while a command line's documents are
// handled (HandleNextDocument), and alerts shown while it runs are not held.
int16_t RunMessageBox(const MessageBoxRequest& request);

// Opens a local file (a help page) with the desktop's viewer for it; failed
// is called with the path when none could open it (Presenter.h).
void OpenWithDesktop(const std::string& path, DesktopOpenFailedProc failed);

// The modeless one-line status window at the caller's position code; an empty
// text closes it.
void ShowStatusMessage(int16_t position, std::string_view text);
const StatusMessageState& GetStatusMessageState();

// Waits ticks/60 s while the display stays up to date; a scripted run does not
// wait. Returns the tick count when it is done.
uint32_t Delay(int32_t ticks);
