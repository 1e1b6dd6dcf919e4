// The Qt view of one dialog: a QDialog built from the dialog's layout, one
// widget per item at the item's rectangle. The model owns every value: a
// person's action goes to the model (which sends the procedure its message and
// applies the default handling), and after every action the widgets are set
// again from the model. When the model says the dialog ended, the QDialog closes.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "platform/ui/Dialogs.h"

class QListWidget;

// The suite's standard dialog font (Liberation Sans, 12 pixels).
QFont StandardDialogFont();

// How every modal dialog and alert shows under a window manager: a dialog
// window with a title and a close box, never a minimise or maximise button.
constexpr Qt::WindowFlags kDialogWindowFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;

// The alert icon of a kind ("stop", "caution", anything else a note).
QIcon AlertIcon(std::string_view kind);

// A label or button text of the model as Qt shows it ("&&" shows as one "&").
QString DialogLabelText(const std::string& text, bool mnemonics);

class DialogView : public QDialog {
 public:
  // A modeless view (modal false) stays up while the program goes on and
  // hides when the model ends the dialog; the program's DisposeDialog takes
  // it away (Detach).
  explicit DialogView(DialogRef dialog, QWidget* parent = nullptr, bool modal = true);
  ~DialogView() override;

  DialogRef Dialog() const { return dialog_; }
  // The widget of an item, or nullptr.
  QWidget* ItemWidget(int16_t item) const;
  // Sets every widget from the model.
  void Refresh();
  // The dialog is being disposed: the view acts on it no more.
  void Detach();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;  // the close box

 private:
  void Build();
  // After every action: close when the model ended, else refresh.
  void AfterAction();
  int16_t ItemOf(QObject* object) const;
  void ListKey(QListWidget* list, int16_t item, int key);

  DialogRef dialog_;
  std::map<int16_t, QWidget*> widgets_;
  std::map<QObject*, int16_t> items_;                          // widget (and list viewport) -> item
  std::map<int16_t, std::shared_ptr<const QImage>> pictures_;  // as last shown
  bool refreshing_ = false;
  bool shown_ = false;
  bool closing_ = false;
  bool modal_ = true;
};
