// The board editor's dialogs run as real Qt dialogs: a person sees the
// layout's items and the buttons answer as the model says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>

#include "board/shell/dialogs/CommonDialogs.h"
#include "platform/core/Resources.h"
#include "platform/qt/QtPresenter.h"
#include "platform/ui/Presenter.h"

namespace {

// When the next modal dialog shows: saves a picture of it (with
// QUORL_SCREENSHOTS set, into that folder) and lets `act` answer it.
void WhenDialogShows(const char* shotName, std::function<void(QWidget*)> act) {
  QTimer::singleShot(50, [shotName, act] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) {
      ADD_FAILURE() << "no modal dialog is showing";
      return;
    }
    QImage image = dialog->grab().toImage();
    EXPECT_FALSE(image.isNull());
    if (const char* folder = std::getenv("QUORL_SCREENSHOTS")) image.save(QString::fromUtf8(folder) + "/" + shotName);
    act(dialog);
  });
}

void Press(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

class QtDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    SetResourceProgram("boardeditor");
    previous_ = GetPresenter();
    InstallQtPresenter();
  }
  void TearDown() override { SetPresenter(previous_); }
  Presenter* previous_ = nullptr;
};

TEST_F(QtDialogs, ConfirmAlertAnswersReturnAndEscape) {
  WhenDialogShows("confirm-alert.png", [](QWidget* d) { Press(d, Qt::Key_Return); });
  EXPECT_EQ(ConfirmAlert("Delete the selected net?", "", ""), 1);
  WhenDialogShows("confirm-alert-2.png", [](QWidget* d) { Press(d, Qt::Key_Escape); });
  EXPECT_EQ(ConfirmAlert("The log file length is greater than 300K. Do wish to reset it?", "Yes", "No"), 0);
}

TEST_F(QtDialogs, HorizontalAndVerticalValuesComeFromTheFields) {
  // Each field is found by the value it shows first, and gets a value of its own.
  QStringList shown;
  WhenDialogShows("dialog-1258.png", [&shown](QWidget* d) {
    auto edits = d->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    for (QLineEdit* e : edits) {
      shown << e->text();
      e->setFocus();
      e->selectAll();
      e->insert(e->text() == QStringLiteral("20") ? QStringLiteral("250") : QStringLiteral("730"));
    }
    Press(d, Qt::Key_Return);
  });
  Point p{10, 20};  // vertical 10, horizontal 20
  AskHorzVertValues(1, 1000, &p);
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"10", "20"}));
  EXPECT_EQ(p.h, 250);
  EXPECT_EQ(p.v, 730);
}

}  // namespace
