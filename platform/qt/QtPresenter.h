// The presenter that shows the model to a person with Qt Widgets: modal dialogs
// as DialogView, message boxes as QMessageBox, the status window as a small
// frameless tool window.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Presenter.h"

class DialogView;
class MainWindowView;
class QLabel;
class QWidget;

class QtPresenter final : public Presenter {
 public:
  QtPresenter();
  ~QtPresenter() override;

  void RunModalDialog(DialogRef dialog) override;
  int16_t ShowMessageBox(const MessageBoxRequest& request) override;
  void StatusMessageChanged(const StatusMessageState& state) override;
  void Delay(int32_t ticks) override;
  void WindowsChanged() override;
  void WindowDrawn(WindowRecord* window) override;
  void MenuBarChanged() override;
  void CursorChanged(int16_t id) override;
  void Beep() override;
  void RunEventLoop() override;
  void QuitEventLoop() override;
  void PumpEvents() override;
  void PumpEventsHoldingInput() override;
  // The input Qt kept back while the program's idle work ran or paused
  // (PumpEventsHoldingInput, Delay) reaches the program now, as the event
  // loop hands it over: called before each idle pass the loop runs, so that
  // the pass reads the keys as they are (a key let go during a pass's pause
  // is no longer held at the next one).
  static void TakeInputHeldBack();
  uint16_t RunPopUpMenu(MenuRecord* menu, Point where) override;
  // Qt's query of the window system (a round trip to an X display): loops
  // that read a key per element ask again only when Qt has seen the keys
  // change or a few milliseconds have passed.
  bool ReadModifierKeys(uint8_t* modifiers) override;
  // The desktop's setting, as Qt reads it from the platform (its theme).
  int16_t DragDistance() override;
  // The desktop's own opener (xdg-open) when it is installed, watched until
  // it ends so that its "could not open" reaches the program; else Qt's
  // guess of a browser.
  void OpenWithDesktop(const std::string& path, DesktopOpenFailedProc failed) override;
  // Modeless dialogs as DialogView windows that are not modal; the colour
  // chooser as QColorDialog (Qt's own widgets).
  void ShowModelessDialog(DialogRef dialog) override;
  void ServeModelessDialog(DialogRef dialog) override;
  void ModelessDialogClosed(DialogRef dialog) override;
  ColorChooserAnswer RunColorChooser(const ColorChooserRequest& request) override;

  // The modal dialogs on screen, innermost last.
  const std::vector<DialogView*>& OpenViews() const { return views_; }
  // The view of a modeless dialog on screen (nullptr for none).
  DialogView* ModelessView(DialogRef dialog) const;
  // The main window with the document windows and the menu bar (made when
  // first needed).
  MainWindowView* MainWindow();
  bool HasMainWindow() const { return mainWindow_ != nullptr; }
  // Destroys the main window (when the program's main has returned).
  void DestroyMainWindow();

 private:
  // Every view's widgets show the model again (after the program changed items).
  void RefreshViews();
  // The display brought up to date and Qt's pending events handled with flags.
  void Pump(QEventLoop::ProcessEventsFlags flags);

  std::vector<DialogView*> views_;
  std::map<DialogRef, DialogView*> modeless_;
  std::unique_ptr<MainWindowView> mainWindow_;
  QElapsedTimer lastPump_;
  QElapsedTimer lastModifierRead_;
  Qt::KeyboardModifiers modifiersSeen_;  // Qt's own state at the last query
  uint8_t modifiersRead_ = 0;
  QWidget* statusWindow_ = nullptr;
  QLabel* statusLabel_ = nullptr;
};

// Puts a QtPresenter (made once) in place; programs call it at start-up.
QtPresenter* InstallQtPresenter();

// Qt's own dialogs (the file dialogs, the colour chooser) keep their state in
// a settings file of Qt's in the user's configuration folder. The suite writes
// its files only through its safe writer and keeps what it remembers (folders,
// custom colours) itself, so Qt's settings are sent where nothing can be
// written or read. The presenters' installers call it.
void KeepQtSettingsAway();
