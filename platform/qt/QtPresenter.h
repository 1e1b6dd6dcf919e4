// The presenter that shows the model to a person with Qt Widgets: modal dialogs
// as DialogView, message boxes as QMessageBox, the status window as a small
// frameless tool window.
#pragma once

#include <vector>

#include "platform/ui/Presenter.h"

class DialogView;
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

  // The dialogs on screen, innermost last.
  const std::vector<DialogView*>& OpenViews() const { return views_; }

 private:
  std::vector<DialogView*> views_;
  QWidget* statusWindow_ = nullptr;
  QLabel* statusLabel_ = nullptr;
};

// Puts a QtPresenter (made once) in place; programs call it at start-up.
QtPresenter* InstallQtPresenter();
