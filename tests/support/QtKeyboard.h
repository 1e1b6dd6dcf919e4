// Keys through the Qt view as a keyboard gives them: each press and release
// enters Qt through the window system's door (QTest's window events), so Qt
// routes it to the window that has the keyboard, keeps its own record of the
// modifiers held, and drops it when a modal dialog blocks that window. Under
// the offscreen platform the keyboard's state is what the last such event
// said: a press of Ctrl says Ctrl is held, its release says it is not.
//
// The fault these helpers stage: after a Ctrl shortcut that opens a dialog
// (Ctrl+O, Ctrl+F, Ctrl+S on an untitled design), the person lets go of Ctrl
// while the dialog is up, and the release goes where the view never hears of
// it: to the document window the dialog blocks (the window manager had not
// yet given the dialog the keyboard), or to the dialog itself.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/qt/MainWindowView.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtPresenter.h"
#include "platform/ui/Events.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Windows.h"

namespace qt_keyboard {

inline void Settle(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QApplication::processEvents();
}

// A key of the keyboard pressed or let go at a window; `after` is the state
// of the modifier keys once it has happened.
inline void Key(QWindow* window, bool press, Qt::Key key, Qt::KeyboardModifiers after, const QString& text = {}) {
  QTest::simulateEvent(window, press, key, after, text, false);
}

// The main window shown, with the keyboard in the front window's view, as a
// person finds the program.
inline MainWindowView* ShowMainWindow(QtPresenter& presenter) {
  MainWindowView* main = presenter.MainWindow();
  main->SyncNow();
  main->show();
  main->activateWindow();
  Settle(10);
  main->FocusFrontWindow();
  Settle();
  return main;
}

enum class StrayRelease { kToTheBlockedWindow, kToTheModalBox };
inline const char* Describe(StrayRelease where) {
  return where == StrayRelease::kToTheBlockedWindow ? "the release went to the window the box blocks"
                                                    : "the release went to the box";
}

// Once a modal box is up (the program opens it in the meantime), the keyboard
// lets go of the shortcut's letter (when given) and of the held key (Ctrl,
// or another) at `where`, and the box is cancelled. Returns the flag that
// tells whether a box was met.
inline std::shared_ptr<bool> LetGoWhileTheNextBoxIsUp(MainWindowView* main, StrayRelease where,
                                                      Qt::Key letter = Qt::Key_unknown,
                                                      Qt::Key held = Qt::Key_Control) {
  auto met = std::make_shared<bool>(false);
  auto* poll = new QTimer;
  QPointer<MainWindowView> owner(main);
  QObject::connect(poll, &QTimer::timeout, [poll, owner, where, letter, held, met] {
    if (!owner) {  // the view went without a box: nothing to wait for
      poll->stop();
      poll->deleteLater();
      return;
    }
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    *met = true;
    QWindow* target = where == StrayRelease::kToTheBlockedWindow ? owner->windowHandle() : box->windowHandle();
    const Qt::KeyboardModifiers whileHeld = held == Qt::Key_Control ? Qt::ControlModifier : Qt::NoModifier;
    if (letter != Qt::Key_unknown) Key(target, false, letter, whileHeld);
    Key(target, false, held, Qt::NoModifier);
    CancelFrontModalBox();
  });
  poll->start(5);
  return met;
}

// Ctrl pressed at the main window, a modal message box opened while it is
// held (as a shortcut opens its dialog), Ctrl let go at `where` while the box
// is up, the box closed: the key state the view leaves the model with.
// False when no box came up.
inline bool LetGoOfCtrlBehindAModalBox(QtPresenter& presenter, StrayRelease where) {
  MainWindowView* main = ShowMainWindow(presenter);
  Key(main->windowHandle(), true, Qt::Key_Control, Qt::ControlModifier);
  std::shared_ptr<bool> met = LetGoWhileTheNextBoxIsUp(main, where);
  MessageBoxRequest request;
  request.title = "Open";
  request.text = "A box the shortcut opened.";
  request.buttons = {"OK", "Cancel"};
  presenter.ShowMessageBox(request);
  Settle();
  return *met;
}

// The Qt view put in place of a test's scripted presenter while `work` runs
// with it, then taken away again: what follows runs with the key state the
// view left the model with.
// The view lays the document windows out in its own main window, which sizes
// them and the client area new windows are fitted to: each window still open
// afterwards, and the client area, get their sizes back, so that the cases
// after this one find their windows as the fixture makes them.
inline void WithTheQtViewInPlace(const std::function<void(QtPresenter& view)>& work) {
  Rect client{};
  GetMDIClientRect(&client);
  std::vector<std::pair<WindowRef, Rect>> places;
  for (WindowRef w = FrontWindow(); w; w = GetNextWindow(w)) {
    Rect bounds{};
    GetWindowBounds(w, &bounds);
    places.emplace_back(w, bounds);
  }
  QtPresenter view;
  Presenter* scripted = SetPresenter(&view);
  work(view);
  Settle();
  view.DestroyMainWindow();
  SetPresenter(scripted);
  UserClientAreaSize(client.right, client.bottom);
  for (const auto& [w, bounds] : places)
    if (IsValidWindow(w)) SetWindowBounds(w, &bounds);
}

// LetGoOfCtrlBehindAModalBox for tests whose presenter is a scripted one.
inline bool LetGoOfCtrlBehindAModalBoxInTheView(StrayRelease where) {
  bool met = false;
  WithTheQtViewInPlace([&](QtPresenter& view) { met = LetGoOfCtrlBehindAModalBox(view, where); });
  return met;
}

// The Qt view in place while `keys` works the keyboard at the main window
// (the front window's view has the keyboard). What `keys` runs meanwhile
// (the program's idle work, say) runs under the view.
inline void WithTheKeyboardInTheView(const std::function<void(QWindow* window)>& keys) {
  WithTheQtViewInPlace([&](QtPresenter& view) { keys(ShowMainWindow(view)->windowHandle()); });
}

}  // namespace qt_keyboard
