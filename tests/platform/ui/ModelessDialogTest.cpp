// Modeless dialogs: shown while the program goes on, served at each pass
// (ModalDialog), with a window of the kit's modeless dialog kind; scripted by
// passes, and shown by the Qt view as a window that stays responsive.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include "platform/qt/DialogView.h"
#include "platform/qt/QtPresenter.h"
#include "tests/platform/ui/DialogProbe.h"
#include "tests/platform/ui/KitTestSupport.h"

namespace {

// Layout 9001: 1 "OK", 2 "Cancel", 3 a label, 4 a number field.
constexpr int32_t kLayout = 9001;

// What a long operation does: a step, a pass of its progress dialog, until
// the dialog's Cancel (which its procedure takes) or the end.
struct Progress {
  DialogProbe probe;
  bool stop = false;
  int passes = 0;

  Progress() {
    probe.hook = [this](DialogRef, const DialogMessage& m) -> int16_t {
      if (m.kind == kDialogItemHit && m.item == 2) {
        stop = true;
        return 1;
      }
      return -1;
    };
  }
  void Run(DialogRef d, int steps) {
    for (int i = 1; i <= steps && !stop && !DialogHasEnded(d); ++i) {
      SetDialogItemText(d, 3, "Step " + std::to_string(i));
      ModalDialog(d);
      ++passes;
    }
  }
};

class ModelessDialogTest : public KitTest {
 protected:
  // A program waiting on the dialog for a person who has nothing left to do
  // (redrawing the window between passes when one is given) is ended after
  // the presenter's idle passes, with one failure; the dialog is disposed.
  void ExpectWaitingProgramStopped(WindowRef redrawn) {
    Progress waiting;
    DialogRef d = GetNewDialog(kLayout, 0, ProbeProc, &waiting.probe);
    ShowModelessDialog(d);
    int passes = 0;
    const int limit = 2 * testing_platform::ScriptedPresenter::kMaxIdlePasses;
    while (!waiting.stop && !DialogHasEnded(d) && passes < limit) {
      ModalDialog(d);
      if (redrawn) {
        InvalWindowPane(redrawn, kMainPane);
        UpdateWindows();
      }
      ++passes;
    }
    EXPECT_EQ(passes, testing_platform::ScriptedPresenter::kMaxIdlePasses + 1);
    EXPECT_EQ(GetDialogEndItem(d), 2);
    DisposeDialog(d);
    ASSERT_EQ(presenter.Failures().size(), 1u);
    EXPECT_NE(presenter.Failures()[0].find("keeps waiting"), std::string::npos);
  }
};

TEST_F(ModelessDialogTest, ItsStepsRunAtThePassesTheProgramGivesIt) {
  WindowRef document = NewDoc(264, "Design");
  UpdateWindows();
  Progress progress;
  DialogRef d = GetNewDialog(kLayout, 0, ProbeProc, &progress.probe);
  ASSERT_TRUE(d);
  presenter.ExpectDialog(kLayout).ExpectText(3, "Step 1").Wait().Wait().ExpectText(3, "Step 3").Type(4, "42").Hit(2);
  ShowModelessDialog(d);
  EXPECT_TRUE(IsModelessDialog(d));
  EXPECT_EQ(progress.probe.OfKind(kDialogActivate).size(), 1u) << "shown";

  // Its window is of the modeless dialog kind, in front of the documents,
  // never the front window and never asked to close with them.
  WindowRef window = GetDialogWindow(d);
  ASSERT_TRUE(window);
  EXPECT_EQ(GetWindowKind(window), kModelessDialogKind);
  EXPECT_EQ(GetDialogFromWindow(window), d);
  EXPECT_EQ(GetDialogFromWindow(document), nullptr);
  EXPECT_EQ(FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0), window);
  EXPECT_EQ(FindWindowOfKind(nullptr, kAnyWindowKind, 0), document);
  EXPECT_EQ(FrontWindow(), document);

  progress.Run(d, 10);
  EXPECT_TRUE(progress.stop);
  EXPECT_EQ(progress.passes, 3);
  EXPECT_EQ(GetDialogItemText(d, 4), "42");
  EXPECT_FALSE(DialogHasEnded(d)) << "the procedure took Cancel";

  // A key or the close box sent to its window goes to the dialog.
  SelectDialogItemText(d, 4, 0, 32767);
  UserKeyDown(window, '7', 0);
  EXPECT_EQ(GetDialogItemText(d, 4), "7");
  EXPECT_TRUE(CloseAllWindows()) << "the document closes; the dialog is left alone";
  EXPECT_TRUE(IsValidWindow(window));
  UserCloseBox(window);
  EXPECT_EQ(GetDialogEndItem(d), 2);
  EXPECT_FALSE(IsWindowVisible(window)) << "an ended modeless dialog leaves the screen";
  EXPECT_EQ(FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0), nullptr);

  DisposeDialog(d);
  EXPECT_FALSE(IsValidWindow(window));
  ASSERT_EQ(presenter.Dialogs().size(), 1u);
  const auto& shown = presenter.Dialogs()[0];
  EXPECT_TRUE(shown.modeless);
  EXPECT_EQ(shown.passes, 3);
  EXPECT_EQ(shown.endItem, 2);
  EXPECT_EQ(shown.Text(4), "7");
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(ModelessDialogTest, AModelessDialogNeedsNoScriptButAWaitingProgramIsStopped) {
  // Without a script the program goes on, and the dialog is simply there.
  Progress quiet;
  DialogRef d = GetNewDialog(kLayout, 0, ProbeProc, &quiet.probe);
  ShowModelessDialog(d);
  quiet.Run(d, 5);
  EXPECT_EQ(quiet.passes, 5);
  DisposeDialog(d);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();

  // A program that waits for a person who has nothing left to do is ended.
  ExpectWaitingProgramStopped(nullptr);

  // Steps the program never gave a pass to are a failure when it disposes it.
  testing_platform::ScriptedPresenter second;
  second.ExpectDialog(kLayout).Wait().Hit(1);
  Progress short_;
  d = GetNewDialog(kLayout, 0, ProbeProc, &short_.probe);
  ShowModelessDialog(d);
  short_.Run(d, 1);
  DisposeDialog(d);
  ASSERT_EQ(second.Failures().size(), 1u);
  EXPECT_NE(second.Failures()[0].find("before the step \"hit item 1\""), std::string::npos);
}

// A program that waits on a modeless dialog while it redraws its windows
// sends them messages between the passes; those are no events of a person's,
// so it is still a program waiting for nobody.
TEST_F(ModelessDialogTest, AWaitingProgramThatRedrawsItsWindowsIsStillStopped) {
  WindowRef document = NewDoc(264, "Design");
  ExpectWaitingProgramStopped(document);
}

// A dialog that stays open beside the menus: the program's event hook gives
// it a pass at every null event, and in between the program is back in its
// event loop. Its script done, it is not waited on however long that goes on;
// a program that keeps passing it within one event still is.
DialogRef gIdleServedDialog = nullptr;
int gIdleServedLoopPasses = 0;  // above 0: passes given in a loop inside the next null event

bool ServeIdleDialogAtNullEvents(const EventRecord* event) {
  if (event->what != kNullEvent || !gIdleServedDialog) return true;
  if (gIdleServedLoopPasses == 0) {
    ModalDialog(gIdleServedDialog);
    return true;
  }
  int passes = 0;
  while (!DialogHasEnded(gIdleServedDialog) && passes < 2 * testing_platform::ScriptedPresenter::kMaxIdlePasses) {
    ModalDialog(gIdleServedDialog);
    ++passes;
  }
  gIdleServedLoopPasses = passes;
  return true;
}

TEST_F(ModelessDialogTest, ADialogServedAtEveryIdleMomentIsNotWaitedOn) {
  Progress beside;
  DialogRef d = GetNewDialog(kLayout, 0, ProbeProc, &beside.probe);
  ASSERT_TRUE(d);
  presenter.ExpectDialog(kLayout).Type(4, "5").Wait().ExpectText(4, "5");
  ShowModelessDialog(d);
  gIdleServedDialog = d;
  gIdleServedLoopPasses = 0;
  GetApplicationBlock()->messageFilter = ServeIdleDialogAtNullEvents;
  const int nullEvents = testing_platform::ScriptedPresenter::kMaxIdlePasses + 100;
  for (int i = 0; i < nullEvents; ++i) RunNullEvent();
  EXPECT_FALSE(DialogHasEnded(d));
  EXPECT_TRUE(presenter.Failures().empty()) << presenter.Report();
  ASSERT_EQ(presenter.Dialogs().size(), 1u);
  EXPECT_EQ(presenter.Dialogs()[0].passes, nullEvents);

  // The same dialog passed over and over inside one null event is waited on.
  gIdleServedLoopPasses = 1;
  RunNullEvent();
  EXPECT_EQ(gIdleServedLoopPasses, testing_platform::ScriptedPresenter::kMaxIdlePasses + 1);
  EXPECT_EQ(GetDialogEndItem(d), 2);
  ASSERT_EQ(presenter.Failures().size(), 1u);
  EXPECT_NE(presenter.Failures()[0].find("keeps waiting"), std::string::npos);
  GetApplicationBlock()->messageFilter = nullptr;
  gIdleServedDialog = nullptr;
  DisposeDialog(d);
}

TEST_F(ModelessDialogTest, TheQtViewStaysOnScreenAndTakesClicksAtEachPass) {
  QtPresenter qt;
  Presenter* previous = SetPresenter(&qt);
  Progress progress;
  DialogRef d = GetNewDialog(kLayout, 0, ProbeProc, &progress.probe);
  ShowModelessDialog(d);
  DialogView* view = qt.ModelessView(d);
  ASSERT_TRUE(view);
  QApplication::processEvents();
  EXPECT_TRUE(view->isVisible());
  EXPECT_FALSE(view->isModal());
  EXPECT_EQ(progress.probe.OfKind(kDialogActivate).size(), 1u);

  // The program changes its label; a pass shows it.
  SetDialogItemText(d, 3, "Step 1");
  ModalDialog(d);
  EXPECT_EQ(qobject_cast<QLabel*>(view->ItemWidget(3))->text(), QStringLiteral("Step 1"));

  // A person's click while the program is busy reaches it at the next pass.
  auto* cancel = qobject_cast<QPushButton*>(view->ItemWidget(2));
  const QPointF at = QRectF(cancel->rect()).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(
        cancel, new QMouseEvent(type, at, at, cancel->mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  EXPECT_FALSE(progress.stop);
  progress.Run(d, 3);
  EXPECT_TRUE(progress.stop);
  EXPECT_EQ(progress.passes, 1);
  EXPECT_TRUE(view->isVisible());

  // Disposed, its view goes.
  QPointer<DialogView> gone(view);
  DisposeDialog(d);
  EXPECT_EQ(qt.ModelessView(d), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
  SetPresenter(previous);
}

}  // namespace
