// The Qt view of windows and menus (offscreen): the main window with an MDI
// child showing a port's image, the menu bar built from the model and
// adjusted just before a menu opens, and Qt input reaching the procedures.
// The picture of the main window goes to the folder QUORL_SCREENSHOT_DIR names.
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

#include "platform/core/Strings.h"
#include "platform/draw/QuickDraw.h"
#include "platform/qt/MainWindowView.h"
#include "platform/qt/QtPresenter.h"
#include "tests/platform/ui/KitTestSupport.h"

namespace {

void Pump(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QApplication::processEvents();
}

// A design-like window: its panes and children draw something of their own.
uint8_t DrawingProc(WindowRef window, const WindowMessage* m) {
  if (gMessageLog) gMessageLog->entries.push_back({window, *m, GetPort()});
  if (m->kind != kUpdateMessage) return 0;
  DefaultWindowProc(window, m);
  if (GetWindowParent(window)) {  // the palette and the status bar
    Rect r = m->updateRect;
    FillRect(&r, &qd.ltGray);
    Rect box{4, 4, 28, 28};
    FrameRect(&box);
    return 1;
  }
  if (m->pane == kMainPane) {  // board units at the window's scale
    Rect board{0, 0, 32000, 32000};
    ForeColorPacked(kPackedBlue);
    FrameRect(&board);
    ForeColorPacked(kPackedBlack);
    Rect part{2500, 1500, 3500, 4500};
    PaintRect(&part);
    MoveTo(1500, 2000);
    TextSize(120);
    DrawString(reinterpret_cast<ConstStringPtr>("\x0CQuorl board"));
  } else {
    Rect r = m->updateRect;
    FillRect(&r, &qd.gray);
  }
  return 1;
}

bool gOpenDisabled = false;
bool ViewAdjustHook(MenuAdjustRecord* r) {
  if (r->command == 9002) r->enabled = gOpenDisabled ? 0 : 1;
  return true;
}

std::vector<uint16_t> gViewCommands;
uint8_t ViewHandler(WindowRef, MenuCommandRecord* r) {
  gViewCommands.push_back(r->command);
  return 1;
}

// The test program's main window on screen, its messages logged.
MainWindowView* ShowTestMainWindow(QtPresenter& presenter, MessageLog& log) {
  gMessageLog = &log;
  InitApplication("Quorl Test", 9000);
  MainWindowView* main = presenter.MainWindow();
  main->resize(900, 640);
  main->show();
  Pump();
  return main;
}

// Puts back what the tests set.
void EndTestApplication(QtPresenter& presenter, Presenter* previous) {
  presenter.DestroyMainWindow();
  gMessageLog = nullptr;
  SetMenuAdjustHook(nullptr, nullptr);
  SetCommandHandler(nullptr);
  ResetMenus();
  InitApplication("", 0);
  SetPresenter(previous);
}

TEST(QtWindowView, MainWindowShowsPortImagesMenusAndInput) {
  QtPresenter presenter;
  Presenter* previous = SetPresenter(&presenter);
  MessageLog log;
  MainWindowView* main = ShowTestMainWindow(presenter, log);
  SetMenuAdjustHook(nullptr, ViewAdjustHook);
  SetCommandHandler(ViewHandler);

  Rect bounds{30, 8, 490, 758};
  WindowRef w = NewDocumentWindow(&bounds, "Untitled 1", true, 264, 55, DrawingProc, nullptr);
  ASSERT_NE(w, nullptr);
  SetWindowDrawingInset(w, 50, 37);
  Rect extent{0, 0, 32000, 32000};
  SetWindowExtent(w, &extent);
  Rect pr{1, 1, 32001, 49};
  NewChildWindow(w, &pr, 1, DrawingProc, nullptr);
  Rect sr{1, 50, 36, 32001};
  NewChildWindow(w, &sr, 2, DrawingProc, nullptr);
  SetWindowEdgeBars(w, 14, 14);
  SetWindowScale(w, 10, 10);
  ScrollWindowTo(w, 1000, 1000);
  UpdateWindows();
  main->SyncNow();
  Pump(10);

  WindowView* view = main->ViewOf(w);
  ASSERT_NE(view, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(main->ContainerOf(w));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->windowTitle(), QStringLiteral("Untitled 1"));
  EXPECT_EQ(main->MdiArea()->activeSubWindow(), sub);
  Rect b;
  GetWindowBounds(w, &b);
  EXPECT_EQ(view->size(), QSize(b.right - b.left, b.bottom - b.top));

  QImage shot = main->grab().toImage();
  testing_platform::ScratchFolder pictures;
  ASSERT_TRUE(shot.save(QString::fromStdString(ScreenshotPath(pictures, "mainwindow.png"))));
  // The painted part lies at units (1500, 2500)-(4500, 3500): pixels 50..350 x
  // 150..250 of the main pane at scale 10 after the scroll to (1000, 1000).
  Rect mainPane;
  GetWindowPaneRect(w, kMainPane, &mainPane);
  QPoint inPart = view->mapTo(main, QPoint(mainPane.left + 100, mainPane.top + 200));
  EXPECT_EQ(shot.pixel(inPart) & 0xFFFFFF, 0x000000u);
  QPoint outside = view->mapTo(main, QPoint(mainPane.left + 20, mainPane.top + 300));
  EXPECT_EQ(shot.pixel(outside) & 0xFFFFFF, 0xFFFFFFu);
  QPoint inPalette = view->mapTo(main, QPoint(3, 60));
  EXPECT_NE(shot.pixel(inPalette) & 0xFFFFFF, 0xFFFFFFu);

  // The menu bar mirrors the model; a menu is adjusted as it opens.
  QList<QAction*> titles = main->menuBar()->actions();
  ASSERT_EQ(titles.size(), 3);
  EXPECT_EQ(titles[0]->text(), QStringLiteral("&File"));
  QMenu* file = main->BarMenu(9000);
  ASSERT_NE(file, nullptr);
  gOpenDisabled = true;
  Q_EMIT file->aboutToShow();
  QList<QAction*> items = file->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items[0]->text(), QStringLiteral("&New Window\tCtrl+N"));
  EXPECT_TRUE(items[0]->isEnabled());
  EXPECT_FALSE(items[1]->isEnabled());
  gOpenDisabled = false;
  Q_EMIT file->aboutToShow();
  EXPECT_TRUE(file->actions()[1]->isEnabled());
  file->actions()[0]->trigger();
  Pump();
  EXPECT_EQ(gViewCommands, (std::vector<uint16_t>{9001}));

  // A click reaches the procedure in the pane's units; Ctrl+N is a key equivalent.
  log.entries.clear();
  QPoint at(mainPane.left + 30, mainPane.top + 40);
  QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(view, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &release);
  auto downs = log.Of(w, kMouseDownMessage);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].where.h, 1000 + 300);
  EXPECT_EQ(downs[0].where.v, 1000 + 400);
  EXPECT_EQ(downs[0].shiftDown, 1);
  QKeyEvent ctrlN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
  QApplication::sendEvent(view, &ctrlN);
  EXPECT_EQ(gViewCommands, (std::vector<uint16_t>{9001, 9001}));
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(view, &a);
  ASSERT_EQ(log.Of(w, kKeyMessage).size(), 1u);
  EXPECT_EQ(log.Of(w, kKeyMessage)[0].key, 'a');

  // The model's changes show; the person's frame changes reach the model.
  SetWTitle(w, "Board.qbd");
  main->SyncNow();
  EXPECT_EQ(sub->windowTitle(), QStringLiteral("Board.qbd"));
  log.entries.clear();
  sub->resize(sub->width() - 40, sub->height() - 30);
  Pump(10);
  GetWindowBounds(w, &b);
  EXPECT_EQ(view->size(), QSize(b.right - b.left, b.bottom - b.top));
  EXPECT_FALSE(log.Of(w, kFrameChangedMessage).empty());
  // The close box asks the procedure (which leaves it to the kit: closed).
  sub->close();
  Pump();
  EXPECT_FALSE(IsValidWindow(w));
  main->SyncNow();
  Pump();
  EXPECT_EQ(main->ViewOf(w), nullptr);
  EndTestApplication(presenter, previous);
}

// After a modal dialog (here a message box, which closes itself) the keyboard
// is the front window's again, wherever Qt had put it: a key reaches the
// window's procedure without a click into it first.
TEST(QtWindowView, TheKeyboardGoesBackToTheFrontWindowAfterAModalDialog) {
  QtPresenter presenter;
  Presenter* previous = SetPresenter(&presenter);
  MessageLog log;
  MainWindowView* main = ShowTestMainWindow(presenter, log);
  Rect bounds{30, 8, 490, 758};
  WindowRef w = NewDocumentWindow(&bounds, "Untitled 1", true, 264, 55, DrawingProc, nullptr);
  ASSERT_NE(w, nullptr);
  UpdateWindows();
  main->SyncNow();
  Pump(10);
  WindowView* view = main->ViewOf(w);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), view) << "a new front window has the keyboard";

  main->MdiArea()->setFocus(Qt::OtherFocusReason);  // where a closing dialog may leave it
  Pump();
  QTimer::singleShot(20, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  MessageBoxRequest request;
  request.text = "Number of DRC violations =  0.";
  presenter.ShowMessageBox(request);
  Pump(10);
  EXPECT_EQ(QApplication::focusWidget(), view);

  DisposeWindow(w);
  main->SyncNow();
  EndTestApplication(presenter, previous);
}

}  // namespace
