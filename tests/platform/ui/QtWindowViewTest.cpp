// The Qt view of windows and menus (offscreen): the main window with an MDI
// child showing a port's image, the menu bar built from the model and
// adjusted just before a menu opens, and Qt input reaching the procedures.
// The picture of the main window goes to the folder QUORL_SCREENSHOT_DIR names.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include "platform/core/Strings.h"
#include "platform/draw/QuickDraw.h"
#include "platform/qt/MainWindowView.h"
#include "platform/qt/QtPresenter.h"
#include "tests/platform/ui/KitTestSupport.h"
#include "tests/support/QtKeyboard.h"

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
  QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::ShiftModifier);
  QApplication::sendEvent(view, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(view, &release);
  auto downs = log.Of(w, kMouseDownMessage);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].where.h, 1000 + 300);
  EXPECT_EQ(downs[0].where.v, 1000 + 400);
  EXPECT_EQ(downs[0].shiftDown, 1);
  QKeyEvent ctrlN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
  QApplication::sendEvent(view, &ctrlN);
  EXPECT_EQ(gViewCommands, (std::vector<uint16_t>{9001, 9001}));
  QKeyEvent nLetGo(QEvent::KeyRelease, Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
  QApplication::sendEvent(view, &nLetGo);
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(view, &a);
  QKeyEvent aLetGo(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(view, &aLetGo);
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
  QTimer::singleShot(0, [] {  // at the box's first pass: its loop is the next to run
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

// Files dragged from a file manager: a window that takes dropped files takes
// the drag's local files (other addresses are left out) as a copy, never a
// move; any other window refuses the drag, also where the main frame behind
// it takes files; the main frame outside the windows is a target of its own,
// and a drop on a window's title bar is that window's.
std::vector<std::string> gViewDrops;

bool ViewDropHandler(const FSSpec* file, WindowRef window, int32_t index, int32_t count) {
  gViewDrops.push_back(FSSpecPath(*file) + (window ? " on " + GetWTitle(window) : " on the frame") + " " +
                       std::to_string(index) + "/" + std::to_string(count));
  return true;
}

struct DragResult {
  bool entered = false;
  bool dropped = false;
  Qt::DropAction action = Qt::IgnoreAction;
};

// A drag of the addresses entering the widget at the point and dropped there.
DragResult DragOnto(QWidget* widget, QPoint at, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  DragResult result;
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  enter.setDropAction(Qt::MoveAction);  // what a file manager proposes within one disk
  QApplication::sendEvent(widget, &enter);
  result.entered = enter.isAccepted();
  QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
  drop.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(widget, &drop);
  result.dropped = drop.isAccepted();
  result.action = drop.dropAction();
  return result;
}

TEST(QtWindowView, FilesDraggedFromTheDesktopReachOnlyTheWindowsThatTakeThem) {
  QtPresenter presenter;
  Presenter* previous = SetPresenter(&presenter);
  MessageLog log;
  MainWindowView* main = ShowTestMainWindow(presenter, log);
  gViewDrops.clear();
  SetAppEventHandlers(nullptr, nullptr, nullptr, nullptr, nullptr, ViewDropHandler);
  Rect targetBounds{30, 8, 330, 408};
  WindowRef target = NewDocumentWindow(&targetBounds, "Target", true, 264, 55, DrawingProc, nullptr);
  Rect otherBounds{30, 440, 330, 840};
  WindowRef other = NewDocumentWindow(&otherBounds, "Other", true, 265, 55, DrawingProc, nullptr);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(other, nullptr);
  AcceptDroppedFiles(target, true);
  UpdateWindows();
  main->SyncNow();
  Pump(10);
  WindowView* targetView = main->ViewOf(target);
  WindowView* otherView = main->ViewOf(other);
  ASSERT_NE(targetView, nullptr);
  ASSERT_NE(otherView, nullptr);

  const QList<QUrl> urls = {QUrl::fromLocalFile(QStringLiteral("/d/a.SCM")),
                            QUrl(QStringLiteral("https://example.com/b.SCM")),
                            QUrl::fromLocalFile(QStringLiteral("/d/c d.SCM"))};
  DragResult onTarget = DragOnto(targetView, QPoint(40, 40), urls);
  EXPECT_TRUE(onTarget.entered);
  EXPECT_TRUE(onTarget.dropped);
  EXPECT_EQ(onTarget.action, Qt::CopyAction) << "the files stay where they are";
  // Another host's file and a path with a zero byte (which would name another
  // file once cut there) are left out; localhost is this machine; a name that
  // is not UTF-8 keeps its own bytes.
  DragResult odd =
      DragOnto(targetView, QPoint(40, 40),
               {QUrl(QStringLiteral("file://otherhost/d/x.SCM")), QUrl(QStringLiteral("file:///d/a%00b/y.SCM")),
                QUrl(QStringLiteral("file://localhost/d/h.SCM")), QUrl(QStringLiteral("file:///d/%FF%FE.SCM"))});
  EXPECT_TRUE(odd.dropped);
  // Only addresses of the web: nothing to take.
  DragResult webOnly = DragOnto(targetView, QPoint(40, 40), {QUrl(QStringLiteral("https://example.com/e.SCM"))});
  EXPECT_FALSE(webOnly.entered);
  EXPECT_FALSE(webOnly.dropped);

  AcceptDroppedFiles(kMainFrameWindow, true);
  DragResult onOther = DragOnto(otherView, QPoint(40, 40), urls);
  EXPECT_FALSE(onOther.entered);
  EXPECT_FALSE(onOther.dropped);
  // The frame around the windows, and the target's title bar.
  QPoint frame = main->MdiArea()->viewport()->mapTo(main, QPoint(200, 500));
  DragResult onFrame = DragOnto(main, frame, {QUrl::fromLocalFile(QStringLiteral("/d/f.SLB"))});
  EXPECT_TRUE(onFrame.dropped);
  QWidget* targetFrame = main->ContainerOf(target);
  ASSERT_NE(targetFrame, nullptr);
  QPoint titleBar = targetFrame->mapTo(main, QPoint(targetFrame->width() / 2, 4));
  ASSERT_NE(main->childAt(titleBar), targetView) << "the point lies on the frame, not in the view";
  DragResult onTitle = DragOnto(main, titleBar, {QUrl::fromLocalFile(QStringLiteral("/d/g.SCM"))});
  EXPECT_TRUE(onTitle.dropped);
  QWidget* otherFrame = main->ContainerOf(other);
  QPoint otherTitle = otherFrame->mapTo(main, QPoint(otherFrame->width() / 2, 4));
  EXPECT_FALSE(DragOnto(main, otherTitle, urls).dropped);

  EXPECT_TRUE(gViewDrops.empty()) << "handed over by the null events";
  for (int i = 0; i < 10; ++i) RunNullEvent();
  EXPECT_EQ(gViewDrops, (std::vector<std::string>{"/d/a.SCM on Target 1/2", "/d/c d.SCM on Target 2/2",
                                                  "/d/h.SCM on Target 1/2", "/d/\xFF\xFE.SCM on Target 2/2",
                                                  "/d/f.SLB on the frame 1/1", "/d/g.SCM on Target 1/1"}));

  AcceptDroppedFiles(kMainFrameWindow, false);
  SetAppEventHandlers(nullptr, nullptr, nullptr, nullptr, nullptr);
  DisposeWindow(target);
  DisposeWindow(other);
  main->SyncNow();
  EndTestApplication(presenter, previous);
}

// A document window made in the model and shown by the view (or hidden).
WindowRef SyncedDocument(MainWindowView* main, Rect bounds, const char* title, bool visible, int16_t kind) {
  WindowRef w = NewDocumentWindow(&bounds, title, visible, kind, 55, DrawingProc, nullptr);
  UpdateWindows();
  main->SyncNow();
  Pump(10);
  return w;
}

// A window the program made hidden and disposes of again (the log of an ECO
// export, shown only when something goes wrong) leaves the window in front
// where it was: the area once took its own choice of a window to activate,
// made when it deleted the hidden one later, for the person's, and the empty
// start-up sheet came in front of the exported one.
TEST(QtWindowView, AHiddenWindowThatGoesLeavesTheFrontWindowInFront) {
  QtPresenter presenter;
  Presenter* previous = SetPresenter(&presenter);
  MessageLog log;
  MainWindowView* main = ShowTestMainWindow(presenter, log);
  WindowRef first = SyncedDocument(main, Rect{30, 8, 490, 758}, "Untitled 1", true, 101);
  WindowRef sheet = SyncedDocument(main, Rect{40, 18, 500, 768}, "AMP", true, 101);
  WindowRef hidden = SyncedDocument(main, Rect{50, 28, 300, 500}, "AMP.LOG", false, 104);
  DisposeWindow(hidden);
  UpdateWindows();
  main->SyncNow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the area's widgets deleted
  Pump(10);
  EXPECT_EQ(FrontWindow(), sheet);
  EXPECT_EQ(main->MdiArea()->activeSubWindow(), qobject_cast<QMdiSubWindow*>(main->ContainerOf(sheet)));
  DisposeWindow(sheet);
  DisposeWindow(first);
  main->SyncNow();
  EndTestApplication(presenter, previous);
}

// A Ctrl shortcut opens a modal dialog, and the person lets go of Ctrl while
// it is up: the release goes to the window the dialog blocks (Qt drops it
// there) or to the dialog. Afterwards Ctrl is not held: a menu item chosen
// with the mouse takes its plain branch, whichever way the program reads the
// key; with Ctrl really held when it is chosen, it takes the Ctrl branch.
struct HeldReading {
  bool keyDown = false;    // IsKeyDown(kVKControl)
  bool modifiers = false;  // GetModifierKeys() & kEventControl
};
std::vector<HeldReading> gHeldReadings;
int gShortcutBoxes = 0;
uint8_t KeyReadingHandler(WindowRef, MenuCommandRecord* r) {
  if (r->command == 9002) {  // Open..., Ctrl+O: a modal dialog
    ++gShortcutBoxes;
    MessageBoxRequest request;
    request.text = "Open a file";
    GetPresenter()->ShowMessageBox(request);
  } else if (r->command == 9001) {
    gHeldReadings.push_back({IsKeyDown(kVKControl), (GetModifierKeys() & kEventControl) != 0});
  }
  return 1;
}

TEST(QtWindowView, ACtrlLetGoWhileItsShortcutsDialogIsUpIsNotHeldAfterwards) {
  using qt_keyboard::StrayRelease;
  for (StrayRelease where : {StrayRelease::kToTheBlockedWindow, StrayRelease::kToTheModalBox}) {
    SCOPED_TRACE(qt_keyboard::Describe(where));
    QtPresenter presenter;
    Presenter* previous = SetPresenter(&presenter);
    MessageLog log;
    ShowTestMainWindow(presenter, log);
    SetCommandHandler(KeyReadingHandler);
    gHeldReadings.clear();
    gShortcutBoxes = 0;
    Rect bounds{30, 8, 490, 758};
    WindowRef w = NewDocumentWindow(&bounds, "Untitled 1", true, 264, 55, DrawingProc, nullptr);
    ASSERT_NE(w, nullptr);
    UpdateWindows();
    MainWindowView* main = qt_keyboard::ShowMainWindow(presenter);
    ASSERT_EQ(QApplication::focusWidget(), main->ViewOf(w));

    // Ctrl+O at the design window; Ctrl (and O) let go while Open's box is up.
    QWindow* window = main->windowHandle();
    qt_keyboard::Key(window, true, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(IsKeyDown(kVKControl));
    std::shared_ptr<bool> met = qt_keyboard::LetGoWhileTheNextBoxIsUp(main, where, Qt::Key_O);
    qt_keyboard::Key(window, true, Qt::Key_O, Qt::ControlModifier, QStringLiteral("\x0f"));
    qt_keyboard::Settle();
    EXPECT_EQ(gShortcutBoxes, 1) << "Ctrl+O chose Open...";
    EXPECT_TRUE(*met) << "the box came up";

    // File > New Window chosen with the mouse.
    QMenu* file = main->BarMenu(9000);
    ASSERT_NE(file, nullptr);
    Q_EMIT file->aboutToShow();
    file->actions()[0]->trigger();
    qt_keyboard::Settle();
    // The same with Ctrl held as it is chosen.
    qt_keyboard::Key(window, true, Qt::Key_Control, Qt::ControlModifier);
    file->actions()[0]->trigger();
    qt_keyboard::Settle();
    qt_keyboard::Key(window, false, Qt::Key_Control, Qt::NoModifier);
    ASSERT_EQ(gHeldReadings.size(), 2u);
    EXPECT_FALSE(gHeldReadings[0].keyDown) << "Ctrl is read as held after its release";
    EXPECT_FALSE(gHeldReadings[0].modifiers) << "Ctrl is read as held after its release";
    EXPECT_TRUE(gHeldReadings[1].keyDown);
    EXPECT_TRUE(gHeldReadings[1].modifiers);
    EXPECT_FALSE(IsKeyDown(kVKControl));

    DisposeWindow(w);
    main->SyncNow();
    EndTestApplication(presenter, previous);
  }
}

// The test program's main window on screen with a design window in front,
// whose view has the keyboard; all put away again at the end.
struct KeyboardAtADesignWindow {
  KeyboardAtADesignWindow() {
    ShowTestMainWindow(presenter, log);
    Rect bounds{30, 8, 490, 758};
    window = NewDocumentWindow(&bounds, "Untitled 1", true, 264, 55, DrawingProc, nullptr);
    UpdateWindows();
    main = qt_keyboard::ShowMainWindow(presenter);
  }
  ~KeyboardAtADesignWindow() {
    if (window) DisposeWindow(window);
    main->SyncNow();
    EndTestApplication(presenter, previous);
  }
  QtPresenter presenter;
  Presenter* previous = SetPresenter(&presenter);
  MessageLog log;
  WindowRef window = nullptr;
  MainWindowView* main = nullptr;
};

// Escape pressed at the design window, a modal box opened while it is held,
// Escape let go while the box is up where the view hears it (the box) or
// not (the window the box blocks, where Qt drops it): once the box has
// gone, Escape is not held, so that a loop the program stops on Escape does
// not stop at once. On the former code the release to the blocked window
// left Escape held.
TEST(QtWindowView, AnEscapeLetGoWhileADialogIsUpIsNotHeldAfterwards) {
  using qt_keyboard::StrayRelease;
  for (StrayRelease where : {StrayRelease::kToTheBlockedWindow, StrayRelease::kToTheModalBox}) {
    SCOPED_TRACE(qt_keyboard::Describe(where));
    KeyboardAtADesignWindow at;
    ASSERT_EQ(QApplication::focusWidget(), at.main->ViewOf(at.window));
    qt_keyboard::Key(at.main->windowHandle(), true, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_TRUE(IsKeyDown(kVKEscape));
    std::shared_ptr<bool> met = qt_keyboard::LetGoWhileTheNextBoxIsUp(at.main, where, Qt::Key_unknown, Qt::Key_Escape);
    MessageBoxRequest request;
    request.text = "A box Escape's work opened.";
    at.presenter.ShowMessageBox(request);
    qt_keyboard::Settle();
    EXPECT_TRUE(*met) << "the box came up";
    EXPECT_FALSE(IsKeyDown(kVKEscape)) << "Escape is read as held after its release";
    EXPECT_FALSE(IsEscapeKeyDown());
  }
}

// The keys the programs read while they work, pressed and let go at a design
// window: each is held from its press to its release, as the codes the
// programs ask for (the space bar also for the input methods' keys most
// keyboards lack), and a window activated lets go of every one. On the
// former code only Escape among them was ever held.
TEST(QtWindowView, TheKeysTheProgramsReadAreHeldFromTheirPressToTheirRelease) {
  KeyboardAtADesignWindow at;
  QWindow* window = at.main->windowHandle();
  const std::vector<int16_t> codes = {kVKTab, kVKEscape, kVKSpace, kVKJunja, kVKConvert, '8', 'A'};
  const struct {
    Qt::Key key;
    QString text;
    std::vector<int16_t> held;
  } rows[] = {
      {Qt::Key_Tab, QStringLiteral("\t"), {kVKTab}},
      {Qt::Key_Escape, QStringLiteral("\x1b"), {kVKEscape}},
      {Qt::Key_Space, QStringLiteral(" "), {kVKSpace, kVKJunja, kVKConvert}},
      {Qt::Key_Henkan, QString(), {kVKConvert}},
      {Qt::Key_8, QStringLiteral("8"), {'8'}},
      {Qt::Key_A, QStringLiteral("a"), {'A'}},
  };
  auto heldNow = [&] {
    std::vector<int16_t> held;
    for (int16_t code : codes)
      if (IsKeyDown(code)) held.push_back(code);
    return held;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    qt_keyboard::Key(window, true, row.key, Qt::NoModifier, row.text);
    EXPECT_EQ(heldNow(), row.held);
    qt_keyboard::Key(window, false, row.key, Qt::NoModifier, row.text);
    EXPECT_EQ(heldNow(), std::vector<int16_t>{});
  }
  qt_keyboard::Key(window, true, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(at.main, &activate);
  EXPECT_EQ(heldNow(), std::vector<int16_t>{}) << "a window activated";
  qt_keyboard::Key(window, false, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
}

// A key pressed and let go again between two null events, as a person's
// ordinary tap arrives between two passes of the idle work: IsKeyDown never
// sees it held, while TakeKeyHeldOrTapped reads it once, in the pass it comes
// before (or outside any pass) and not in a later one; a key held is read as
// held each time, and its press is not read again once it is let go.
TEST(QtWindowView, AKeyTappedBetweenTwoPassesIsReadOnceAsHeld) {
  KeyboardAtADesignWindow at;
  QWindow* window = at.main->windowHandle();
  const struct {
    Qt::Key key;
    QString text;
    int16_t code;
  } rows[] = {
      {Qt::Key_Tab, QStringLiteral("\t"), kVKTab},    {Qt::Key_Escape, QStringLiteral("\x1b"), kVKEscape},
      {Qt::Key_Space, QStringLiteral(" "), kVKSpace}, {Qt::Key_8, QStringLiteral("8"), '8'},
      {Qt::Key_A, QStringLiteral("a"), 'A'},
  };
  auto tap = [&](const auto& row) {
    qt_keyboard::Key(window, true, row.key, Qt::NoModifier, row.text);
    qt_keyboard::Key(window, false, row.key, Qt::NoModifier, row.text);
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    tap(row);
    EXPECT_FALSE(IsKeyDown(row.code));
    EXPECT_TRUE(TakeKeyHeldOrTapped(row.code)) << "a tap before any pass";
    EXPECT_FALSE(TakeKeyHeldOrTapped(row.code)) << "read once";
    tap(row);
    RunNullEvent();
    RunNullEvent();
    EXPECT_FALSE(TakeKeyHeldOrTapped(row.code)) << "a tap is not read after the pass it came before";
    qt_keyboard::Key(window, true, row.key, Qt::NoModifier, row.text);
    EXPECT_TRUE(TakeKeyHeldOrTapped(row.code));
    EXPECT_TRUE(TakeKeyHeldOrTapped(row.code)) << "held";
    qt_keyboard::Key(window, false, row.key, Qt::NoModifier, row.text);
    EXPECT_FALSE(TakeKeyHeldOrTapped(row.code)) << "let go, its press already read";
  }
  tap(rows[0]);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(at.main, &activate);
  EXPECT_FALSE(TakeKeyHeldOrTapped(kVKTab)) << "a window activated lets go of a tap too";
}

// Tests and scripts fix the keys through the person's side calls: a
// presenter that cannot read the keyboard leaves their state in force, while
// one that can (the Qt view) answers for Shift, Ctrl and Alt, and only those.
class KeyboardReadingPresenter : public QuietTestPresenter {
 public:
  bool ReadModifierKeys(uint8_t* modifiers) override {
    ++reads;
    *modifiers = held;
    return true;
  }
  uint8_t held = 0;
  int reads = 0;
};

TEST(KeyStateReads, TheKeyboardsOwnStateWinsOverARecordedModifierAndTheSeamsStay) {
  testing_platform::ScriptedPresenter scripted;
  Presenter* previous = SetPresenter(&scripted);
  UserKeyState(kVKControl, true);
  UserKeyState(kVKEscape, true);
  EXPECT_TRUE(IsKeyDown(kVKControl)) << "a script's held Ctrl stays held";
  EXPECT_EQ(GetModifierKeys(), kEventControl);

  KeyboardReadingPresenter keyboard;
  SetPresenter(&keyboard);
  EXPECT_FALSE(IsKeyDown(kVKControl)) << "the keyboard holds no Ctrl";
  EXPECT_EQ(GetModifierKeys(), 0);
  EXPECT_TRUE(IsKeyDown(kVKEscape)) << "Escape is not the keyboard's to answer";
  keyboard.held = kEventShift | kEventAlt;
  EXPECT_TRUE(IsKeyDown(kVKShift));
  EXPECT_TRUE(IsKeyDown(kVKMenu));
  EXPECT_EQ(GetModifierKeys(), kEventShift | kEventAlt);
  const int reads = keyboard.reads;
  EXPECT_FALSE(IsKeyDown(kVKLeftButton));
  EXPECT_FALSE(IsKeyDown('A'));
  EXPECT_EQ(keyboard.reads, reads) << "other keys are read as recorded";

  // What the keyboard said last is the recorded state.
  SetPresenter(&scripted);
  EXPECT_EQ(GetModifierKeys(), kEventShift | kEventAlt);
  for (int16_t vk : {kVKShift, kVKControl, kVKMenu, kVKEscape}) UserKeyState(vk, false);
  SetPresenter(previous);
}

}  // namespace

// A design window maximized in the area, and an editor window over it (the
// area maximizes it as it comes in front), which then goes: the design
// window fills the area again and the main window's title names it, as
// before the editor came (it came back at its own size, and the title said
// the program's name alone). A window that goes while nothing is maximized
// leaves the others at their sizes.
TEST(QtWindowView, AMaximizedWindowThatGoesLeavesTheNextMaximizedAndNamedInTheTitle) {
  QtPresenter presenter;
  Presenter* previous = SetPresenter(&presenter);
  MessageLog log;
  MainWindowView* main = ShowTestMainWindow(presenter, log);
  for (bool maximized : {true, false}) {
    SCOPED_TRACE(maximized ? "maximized" : "at its own size");
    WindowRef board = SyncedDocument(main, Rect{30, 8, 490, 758}, "board", true, 101);
    auto* boardSub = qobject_cast<QMdiSubWindow*>(main->ContainerOf(board));
    ASSERT_NE(boardSub, nullptr);
    if (maximized) boardSub->showMaximized();
    Pump(10);
    const std::string title = main->windowTitle().toStdString();
    EXPECT_EQ(title, maximized ? "Quorl Test - [board]" : "Quorl Test");
    WindowRef editor = SyncedDocument(main, Rect{40, 18, 500, 768}, "DIP14", true, 102);
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(main->ContainerOf(editor))->isMaximized(), maximized);
    DisposeWindow(editor);
    UpdateWindows();
    main->SyncNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump(10);
    EXPECT_EQ(FrontWindow(), board);
    EXPECT_EQ(boardSub->isMaximized(), maximized);
    EXPECT_EQ(main->windowTitle().toStdString(), title);
    if (maximized) boardSub->showNormal();
    DisposeWindow(board);
    main->SyncNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump(10);
  }
  EndTestApplication(presenter, previous);
}
