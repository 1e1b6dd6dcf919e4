// The presenter that shows the model to a person with Qt Widgets: modal dialogs
// as DialogView, message boxes as QMessageBox, the status window as a small
// frameless tool window.
#pragma once

#include <QElapsedTimer>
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
  uint16_t RunPopUpMenu(MenuRecord* menu, Point where) override;
  // The desktop's own opener (xdg-open) when it is installed, watched until
  // it ends so that its "could not open" reaches the program; else Qt's
  // guess of a browser.
  void OpenWithDesktop(const std::string& path, DesktopOpenFailedProc failed) override;

  // The dialogs on screen, innermost last.
  const std::vector<DialogView*>& OpenViews() const { return views_; }
  // The main window with the document windows and the menu bar (made when
  // first needed).
  MainWindowView* MainWindow();
  bool HasMainWindow() const { return mainWindow_ != nullptr; }
  // Destroys the main window (when the program's main has returned).
  void DestroyMainWindow();

 private:
  std::vector<DialogView*> views_;
  std::unique_ptr<MainWindowView> mainWindow_;
  QElapsedTimer lastPump_;
  QWidget* statusWindow_ = nullptr;
  QLabel* statusLabel_ = nullptr;
};

// Puts a QtPresenter (made once) in place; programs call it at start-up.
QtPresenter* InstallQtPresenter();
