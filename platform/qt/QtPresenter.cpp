#include "platform/qt/QtPresenter.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "platform/core/Strings.h"
#include "platform/qt/DialogView.h"
#include "platform/qt/MainWindowView.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Mnemonics.h"
#include "platform/ui/Windows.h"

namespace {

QString FromModel(const std::string& text) { return QString::fromStdString(Win1252ToUtf8(text)); }

// A dialog belongs to the innermost dialog, else to the active window, else
// to the main window, so that the window manager keeps it in front of the
// program and never gives it a task-bar entry of its own.
QWidget* DialogParent(QtPresenter* presenter) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return presenter->HasMainWindow() ? presenter->MainWindow() : nullptr;
}

// Set when Qt was last told to keep the window system's input for a later
// round of the event loop (PumpEventsHoldingInput, Delay).
bool gInputHeldBack = false;

}  // namespace

QtPresenter::QtPresenter() = default;

uint16_t QtPresenter::RunPopUpMenu(MenuRecord* menu, Point where) {
  QMenu popUp;
  // Each action carries the command id of its item.
  FillQtMenu(&popUp, menu, 0,
             [](QAction* action, MenuRef m, int16_t i) { action->setData(int(GetMenuItemCommandID(m, i))); });
  QAction* chosen = popUp.exec(MainWindow()->ToScreen(where));
  return chosen ? uint16_t(chosen->data().toInt()) : 0;
}

QtPresenter::~QtPresenter() { delete statusWindow_; }

MainWindowView* QtPresenter::MainWindow() {
  if (!mainWindow_) {
    mainWindow_ = std::make_unique<MainWindowView>(&QtPresenter::TakeInputHeldBack);
    mainWindow_->SyncNow();
  }
  return mainWindow_.get();
}

void QtPresenter::DestroyMainWindow() { mainWindow_.reset(); }

void QtPresenter::WindowsChanged() { MainWindow()->ScheduleSync(); }

void QtPresenter::WindowDrawn(WindowRecord* window) {
  if (mainWindow_) mainWindow_->WindowDrawn(window);
}

void QtPresenter::MenuBarChanged() { MainWindow()->MenuBarChanged(); }

void QtPresenter::CursorChanged(int16_t id) {
  if (mainWindow_) mainWindow_->CursorChanged(id);
}

void QtPresenter::Beep() { QApplication::beep(); }

void QtPresenter::RunEventLoop() { MainWindow()->RunLoop(); }

void QtPresenter::QuitEventLoop() {
  if (mainWindow_) mainWindow_->QuitLoop();
}

void QtPresenter::RefreshViews() {
  for (DialogView* view : views_) view->Refresh();
  for (const auto& [dialog, view] : modeless_) view->Refresh();
}

DialogView* QtPresenter::ModelessView(DialogRef dialog) const {
  auto it = modeless_.find(dialog);
  return it == modeless_.end() ? nullptr : it->second;
}

void QtPresenter::ShowModelessDialog(DialogRef dialog) {
  if (DialogHasEnded(dialog) || modeless_.count(dialog)) return;
  auto* view = new DialogView(dialog, DialogParent(this), false);
  modeless_[dialog] = view;
  view->show();  // its first show tells the model (DialogShown)
  view->raise();
}

void QtPresenter::ServeModelessDialog(DialogRef dialog) {
  if (DialogView* view = ModelessView(dialog)) view->Refresh();
  FlushWindowDrawing();
  if (mainWindow_) mainWindow_->SyncIfScheduled();
  // The clicks and keys on the dialog since the last pass reach the model now.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void QtPresenter::ModelessDialogClosed(DialogRef dialog) {
  auto it = modeless_.find(dialog);
  if (it == modeless_.end()) return;
  DialogView* view = it->second;
  modeless_.erase(it);
  // The dialog may go while its own view is handling a click: the view lets
  // go of it at once and is deleted once Qt is done with it.
  view->Detach();
  view->hide();
  view->deleteLater();
}

ColorChooserAnswer QtPresenter::RunColorChooser(const ColorChooserRequest& request) {
  ColorChooserAnswer answer;
  answer.customColors = request.customColors;
  for (int i = 0; i < kCustomColorCount; ++i)
    QColorDialog::setCustomColor(i, QColor::fromRgb(request.customColors[size_t(i)]));
  QColorDialog dialog(QColor::fromRgb(request.color), DialogParent(this));
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  dialog.setWindowTitle(FromModel(request.prompt));
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const bool chosen = dialog.exec() == QDialog::Accepted;
  QGuiApplication::restoreOverrideCursor();
  for (int i = 0; i < kCustomColorCount; ++i)
    answer.customColors[size_t(i)] = QColorDialog::customColor(i).rgb() & 0x00FFFFFFu;
  if (chosen && dialog.selectedColor().isValid()) {
    answer.chosen = true;
    answer.color = dialog.selectedColor().rgb() & 0x00FFFFFFu;
  }
  return answer;
}

void KeepQtSettingsAway() {
  // No settings file can be made below /dev/null.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

void QtPresenter::PumpEvents() { Pump(QEventLoop::AllEvents); }

void QtPresenter::PumpEventsHoldingInput() {
  // Qt keeps the window system's input events, in the order they came, for
  // the next round of the event loop that takes them; the wake-up makes that
  // round come at once rather than with the next event from the display.
  gInputHeldBack = true;
  Pump(QEventLoop::ExcludeUserInputEvents);
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

void QtPresenter::TakeInputHeldBack() {
  if (!gInputHeldBack) return;
  gInputHeldBack = false;
  // Once a pause has taken the wake-up, nothing tells the event loop that
  // input waits: the next round would run the idle timer first and leave the
  // input where Qt keeps it until the display sends something new.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtPresenter::Pump(QEventLoop::ProcessEventsFlags flags) {
  // Tracking loops and long operations call this very often; a few milliseconds
  // between rounds keep the display current without slowing them down.
  if (lastPump_.isValid() && lastPump_.elapsed() < 8) return;
  lastPump_.start();
  // A modal dialog's item may draw while its procedure follows the mouse.
  RefreshViews();
  FlushWindowDrawing();
  if (mainWindow_) mainWindow_->SyncIfScheduled();
  QCoreApplication::processEvents(flags, 5);
}

int16_t QtPresenter::DragDistance() {
  return int16_t(std::clamp(QGuiApplication::styleHints()->startDragDistance(), 1, 100));
}

bool QtPresenter::ReadModifierKeys(uint8_t* modifiers) {
  if (!modifiers) return false;
  // Qt's own state follows every event of the window system, also those it
  // drops (a key for a window a modal dialog blocks), but on X11 a modifier's
  // own press or release reports the state before it; the query is exact.
  const Qt::KeyboardModifiers seen = QGuiApplication::keyboardModifiers();
  if (!lastModifierRead_.isValid() || lastModifierRead_.elapsed() >= 4 || seen != modifiersSeen_) {
    modifiersSeen_ = seen;
    modifiersRead_ = KitModifiers(QGuiApplication::queryKeyboardModifiers());
    lastModifierRead_.start();
  }
  *modifiers = modifiersRead_;
  return true;
}

void QtPresenter::RunModalDialog(DialogRef dialog) {
  if (DialogHasEnded(dialog)) return;
  DialogView view(dialog, DialogParent(this));
  views_.push_back(&view);
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  view.exec();
  QGuiApplication::restoreOverrideCursor();
  views_.erase(std::remove(views_.begin(), views_.end(), &view), views_.end());
  // A view closed by other means than the model (the application quitting).
  if (!DialogHasEnded(dialog)) ForceEndDialog(dialog, 2);
}

int16_t QtPresenter::ShowMessageBox(const MessageBoxRequest& request) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (request.icon) {
    case kInfoMessageIcon:
      icon = QMessageBox::Information;
      break;
    case kWarningMessageIcon:
      icon = QMessageBox::Warning;
      break;
    case kErrorMessageIcon:
      icon = QMessageBox::Critical;
      break;
    case kQuestionMessageIcon:
      icon = QMessageBox::Question;
      break;
    default:
      break;
  }
  QMessageBox box(icon, FromModel(request.title), FromModel(request.text), QMessageBox::NoButton, DialogParent(this));
  box.setWindowFlags(kDialogWindowFlags);
  box.setFont(StandardDialogFont());
  std::vector<std::string> titles = request.buttons;
  if (titles.empty()) titles.push_back("OK");
  titles = AssignMnemonics(titles);
  std::vector<QAbstractButton*> buttons;
  for (size_t i = 0; i < titles.size(); ++i) {
    QMessageBox::ButtonRole role =
        i + 1 == titles.size() && titles.size() > 1 ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
    QPushButton* b = box.addButton(FromModel(titles[i]), role);
    buttons.push_back(b);
    if (i == 0) box.setDefaultButton(b);
  }
  box.setEscapeButton(buttons.back());
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  QGuiApplication::restoreOverrideCursor();
  auto it = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  if (it == buttons.end()) return int16_t(buttons.size());
  return int16_t(it - buttons.begin() + 1);
}

void QtPresenter::StatusMessageChanged(const StatusMessageState& state) {
  if (!state.shown) {
    if (statusWindow_) statusWindow_->hide();
    return;
  }
  if (!statusWindow_) {
    statusWindow_ = new QWidget(
        nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    statusWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
    statusWindow_->setObjectName(QStringLiteral("statusWindow"));
    statusWindow_->setStyleSheet(QStringLiteral("#statusWindow { background: #ffffe8; border: 1px solid #606060; }"));
    auto* layout = new QHBoxLayout(statusWindow_);
    layout->setContentsMargins(10, 4, 10, 4);
    statusLabel_ = new QLabel(statusWindow_);
    statusLabel_->setFont(StandardDialogFont());
    statusLabel_->setTextFormat(Qt::PlainText);
    layout->addWidget(statusLabel_);
  }
  statusLabel_->setText(FromModel(state.text));
  statusWindow_->adjustSize();
  statusWindow_->resize(std::max(300, statusWindow_->width()), statusWindow_->height());
  // Position codes: 2 the middle, 3 the bottom, anything else near the top of
  // the active window (or the screen).
  QRect area;
  if (QWidget* w = QApplication::activeWindow(); w && w != statusWindow_)
    area = w->frameGeometry();
  else if (QScreen* s = QGuiApplication::primaryScreen())
    area = s->availableGeometry();
  int x = area.center().x() - statusWindow_->width() / 2;
  int y = area.top() + 60;
  if (state.position == 2) y = area.center().y() - statusWindow_->height() / 2;
  if (state.position == 3) y = area.bottom() - 60 - statusWindow_->height();
  statusWindow_->move(x, y);
  statusWindow_->show();
  statusWindow_->raise();
  statusWindow_->repaint();  // long operations run inside one message: paint now
}

void QtPresenter::Delay(int32_t ticks) {
  RefreshViews();
  gInputHeldBack = true;
  QElapsedTimer timer;
  timer.start();
  const qint64 ms = qint64(ticks) * 1000 / 60;
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    QThread::msleep(uint32_t(std::clamp<qint64>(ms - timer.elapsed(), 0, 10)));
  }
}

void QtPresenter::OpenWithDesktop(const std::string& path, DesktopOpenFailedProc failed) {
  const QByteArray opener = QFile::encodeName(QStandardPaths::findExecutable("xdg-open"));
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())))) {
      if (failed) failed(path);
    }
    return;
  }
  // The path is one argument of the opener, never a command line: no shell
  // reads it. The viewer gets none of the program's open files.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::string program = opener.toStdString();
  std::string argument = path;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  extern char** environ;
  int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    if (failed) failed(path);
    return;
  }
  // The opener ends at once after handing the file on (or after a browser it
  // started itself ends); its exit status says whether anything opened it.
  auto* watch = new QTimer(qApp);
  watch->setInterval(100);
  QObject::connect(watch, &QTimer::timeout, watch, [watch, pid, path, failed] {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) return;
    watch->stop();
    watch->deleteLater();
    const bool opened = done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!opened && failed) failed(path);
  });
  watch->start();
}

QtPresenter* InstallQtPresenter() {
  KeepQtSettingsAway();
  // Made once and never destroyed: it must not outlive the QApplication's widgets.
  static QtPresenter* presenter = new QtPresenter;
  SetPresenter(presenter);
  return presenter;
}
