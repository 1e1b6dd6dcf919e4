// The Qt view of the window and menu model: the main window (a QMainWindow
// with a QMdiArea), one MDI child per document window and one tool window per
// floating window, each showing its panes' images and child windows and
// turning Qt input into the model's "person's side" calls (Events.h), files
// dragged from the desktop included; the menu
// bar built from the menu model and adjusted through the menu-adjust hooks
// just before a menu opens; the idle timer that sends null events.
//
// The view keeps nothing the model does not have: it maps model windows to
// widgets and redraws from the model whenever the model says it changed.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>

#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

class QAction;
class QEventLoop;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QScrollBar;
class MainWindowView;

// The content of one model window.
class WindowView : public QWidget {
 public:
  WindowView(MainWindowView* main, WindowRef window, QWidget* parent);
  // Scroll bars, size limits and cursor from the model.
  void SyncFromModel();
  void SetKitCursor(const QCursor& cursor);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ScrollAction(QScrollBar* bar, int16_t which, int action);
  MainWindowView* main_;
  WindowRef window_;
  QScrollBar* bars_[2];
  bool syncing_ = false;
};

class MainWindowView : public QMainWindow {
 public:
  // beforeIdlePass runs before each idle pass the event loop starts (not
  // inside a dispatch): the presenter hands over there the input it kept
  // back while a pass ran or paused.
  explicit MainWindowView(std::function<void()> beforeIdlePass = {});
  ~MainWindowView() override;

  // Brings every widget in line with the model now (the model's changes are
  // otherwise applied at the next turn of the event loop).
  void SyncNow();
  void ScheduleSync();
  // SyncNow when the model changed since the last sync.
  void SyncIfScheduled();
  void WindowDrawn(WindowRef window);
  void MenuBarChanged();
  void CursorChanged(int16_t id);
  // Runs the event loop until QuitLoop.
  void RunLoop();
  void QuitLoop();

  QMdiArea* MdiArea() const { return mdi_; }
  // The widget showing a model window (nullptr when there is none yet).
  WindowView* ViewOf(WindowRef window) const;
  // The container of a window's view: its MDI child or its tool window.
  QWidget* ContainerOf(WindowRef window) const;
  // A point of the screen in the model's global coordinates.
  Point ToModelGlobal(const QPointF& screen) const;
  // The screen point of a point in the model's global coordinates.
  QPoint ToScreen(Point global) const;
  // The menu of a model menu shown in the bar (nullptr when not shown).
  QMenu* BarMenu(int16_t menuId) const;
  // Gives the keyboard to the view of the front window (when no modal dialog
  // or pop-up has it), so that keys and their menu equivalents reach the
  // design. Done after every modal dialog closes and when a new window comes
  // to the front.
  void FocusFrontWindow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Files dragged over the main window: for the window whose frame (title
  // bar, borders) lies under the mouse, else for the main frame.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Entry {
    QPointer<WindowView> view;
    QPointer<QWidget> container;  // the QMdiSubWindow or the tool window
  };
  void SyncWindows();
  void SetContentGeometry(const Entry& entry, WindowRef window);
  void ReportGeometry(WindowRef window);
  void RebuildMenuBar();
  void PopulateMenu(QMenu* menu, int16_t menuId, int depth);
  bool IsOurWidget(QObject* object) const;
  WindowRef DropWindowAt(QPoint point) const;

  QMdiArea* mdi_;
  QTimer idle_;
  std::function<void()> beforeIdlePass_;
  QTimer syncTimer_;
  QTimer menuTimer_;
  QEventLoop* loop_ = nullptr;
  bool quitPending_ = false;
  bool syncing_ = false;
  bool menuDirty_ = false;
  std::map<WindowRef, Entry> entries_;
  std::map<int16_t, QPointer<QMenu>> barMenus_;
  int16_t cursorId_ = kArrowCursor;
};

// The model's key code of a Qt key press (0 for keys without one, such as a
// modifier alone). With Ctrl, letters and digits give their upper-case character.
int16_t KitKeyCode(const QKeyEvent* event);
uint8_t KitModifiers(Qt::KeyboardModifiers modifiers);
// The Qt cursor of a model cursor id.
QCursor KitCursor(int16_t id);

// Fills a Qt menu with the items of a menu of the model (its submenus to a
// depth of 8): texts with their key equivalents, enabled states and check
// marks. Each action made for an item is handed to `made` with the model's
// menu and the item's number.
void FillQtMenu(QMenu* menu, MenuRef model, int depth, const std::function<void(QAction*, MenuRef, int16_t)>& made);
