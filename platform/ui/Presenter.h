// The presenter seam: the one place where the model asks for something to be
// shown to a person and waits for the answer. The Qt view (platform/qt) and the
// scripted presenter of the tests (platform/testing) implement it; the model
// never talks to a display any other way.
//
// Presenters read the model (Dialogs.h) and turn what a person does into the
// model's "person's side" calls; they keep no state of their own that the
// model does not have.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ColorChooser.h"
#include "platform/ui/Dialogs.h"

struct WindowRecord;
struct MenuRecord;

enum MessageBoxIcon : uint8_t {
  kNoMessageIcon = 0,
  kInfoMessageIcon = 1,
  kWarningMessageIcon = 2,
  kErrorMessageIcon = 3,
  kQuestionMessageIcon = 4,
};

// A task-modal message box. Texts are Windows-1252. Buttons are numbered from 1
// in the order given; the first is the default, the last answers Escape and the
// close box.
struct MessageBoxRequest {
  std::string title;
  std::string text;
  MessageBoxIcon icon = kInfoMessageIcon;
  std::vector<std::string> buttons;
};

// Called when the desktop could not open a file for the program (no viewer
// started, or the viewer said so); path is the file's.
using DesktopOpenFailedProc = void (*)(const std::string& path);

// The modeless one-line status window.
struct StatusMessageState {
  bool shown = false;
  int16_t position = 0;  // the caller's position code
  std::string text;      // Windows-1252
};

class Presenter {
 public:
  virtual ~Presenter();

  // Runs the dialog modally: returns only when DialogHasEnded(dialog). The
  // dialog exists and has had its init message; it may already have ended
  // (ended during init), in which case the presenter shows nothing. A presenter
  // calls DialogShown when the dialog appears. Dialogs nest: a procedure may
  // run another dialog while it handles a message.
  virtual void RunModalDialog(DialogRef dialog) = 0;

  // ---- Modeless dialogs (Dialogs.h) ----------------------------------------------
  // The dialog is shown modeless; the presenter calls DialogShown when it
  // appears. The default shows nothing.
  virtual void ShowModelessDialog(DialogRef dialog);
  // A pass of its loop (ModalDialog): a person's actions on it since the last
  // pass reach the model, and the view shows its items as they are now.
  virtual void ServeModelessDialog(DialogRef dialog);
  // The program disposes the dialog: its view goes (the dialog is still
  // readable during the call).
  virtual void ModelessDialogClosed(DialogRef dialog);

  // The colour chooser (ColorChooser.h): what the person chose, and the custom
  // colours as the person left them. The default chooses nothing and keeps
  // the custom colours, and says so on standard error.
  virtual ColorChooserAnswer RunColorChooser(const ColorChooserRequest& request);

  // Shows a message box and returns the number of the button that closed it.
  virtual int16_t ShowMessageBox(const MessageBoxRequest& request) = 0;

  // The status window was shown, changed or closed (state.shown false).
  virtual void StatusMessageChanged(const StatusMessageState& state) = 0;

  // Waits ticks/60 s with the display kept up to date. A scripted run returns at once.
  virtual void Delay(int32_t ticks) = 0;

  // Hands a local file to the desktop's viewer for its kind (a web browser
  // for a page) and returns; the viewer runs on its own. When no viewer can be
  // started, or the one started says it could not open the file, failed is
  // called with the path, at once or later from the event loop. The default
  // has no desktop: it calls failed at once.
  virtual void OpenWithDesktop(const std::string& path, DesktopOpenFailedProc failed);

  // ---- Windows, menus and the event loop ---------------------------------------
  // The model tells the view what changed; the view reads the model
  // (Windows.h, Menus.h, ViewSupport.h). The defaults show nothing.

  // Windows were made, disposed, moved, sized, titled, shown, hidden or
  // reordered, or the main window's state changed.
  virtual void WindowsChanged();
  // Ports of this window drew (its pane images are up to date): repaint it.
  virtual void WindowDrawn(WindowRecord* window);
  // The menu bar or the items of its menus changed.
  virtual void MenuBarChanged();
  // The cursor became id (Events.h); it must show at once.
  virtual void CursorChanged(int16_t id);
  virtual void Beep();
  // Runs the application's event loop: delivers a person's input through the
  // model's "person's side" calls (Events.h) and null events (RunNullEvent)
  // until QuitEventLoop. The default returns at once.
  virtual void RunEventLoop();
  // Ends RunEventLoop after the current event.
  virtual void QuitEventLoop();
  // Inside a handler (mouse tracking, key polling in long loops): lets pending
  // input reach the model's input state without dispatching clicks or keys,
  // and brings the display up to date.
  virtual void PumpEvents();
  // The same inside the program's idle work, which waits for no input: the
  // display is brought up to date and what is not a person's input is
  // handled; clicks, keys and wheel turns stay queued, in order, for the event
  // loop. The default does nothing.
  virtual void PumpEventsHoldingInput();
  // Shows a pop-up menu at a point of the screen and returns the command id
  // of the item chosen, 0 for none. The default chooses nothing.
  virtual uint16_t RunPopUpMenu(MenuRecord* menu, Point where);
  // The modifier keys (Events.h kEventShift | kEventControl | kEventAlt) the
  // keyboard holds at this moment, when the presenter can ask the window
  // system: true with *modifiers set. A key's release need not reach the view
  // (the window system gave it to a window a modal dialog blocks, or to
  // another program), so the model asks here whenever the modifier keys are
  // read. The default answers false: the state the person's side calls
  // recorded stands (a script's or a test's held keys).
  virtual bool ReadModifierKeys(uint8_t* modifiers);
  // The desktop's drag distance: how far, in pixels along either axis, the
  // mouse goes from a press before the press is a drag and no longer a click
  // (Events.h PressLeftClickSquare). Read at each press. The default answers
  // kDefaultDragDistance.
  static constexpr int16_t kDefaultDragDistance = 4;
  virtual int16_t DragDistance();
};

// The presenter in use. Never null: until one is set, a headless presenter
// cancels every dialog (item 2), answers every message box with button 1,
// never waits, and says so on standard error.
Presenter* GetPresenter();
// Puts a presenter in place (nullptr: the headless one) and returns the one
// that was in place before.
Presenter* SetPresenter(Presenter* presenter);
