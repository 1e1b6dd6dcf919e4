// The Qt view of dialogs (offscreen): widgets mirror the model, a person's
// actions reach the model, and the dialog looks like something.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <set>
#include <vector>

#include "platform/qt/DialogView.h"
#include "platform/qt/QtPresenter.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "tests/platform/ui/DialogProbe.h"
#include "tests/platform/ui/KitTestSupport.h"

namespace {

// Puts a QtPresenter in place for one test.
class WithQtPresenter {
 public:
  // SetPresenter hands back the presenter it replaces, and the destructor puts that one back. The
  // destructor's body runs before the members are destroyed, so the kit stops using presenter_
  // while it still exists.
  WithQtPresenter() { previous_ = SetPresenter(&presenter_); }
  ~WithQtPresenter() { SetPresenter(previous_); }
  QtPresenter& Get() { return presenter_; }

 private:
  QtPresenter presenter_;
  Presenter* previous_;
};

// A probe hook that fills list item 11 with six rows when the init message comes. It returns -1
// for each message, the value the other hooks here also give for messages they do not handle
// themselves.
int16_t FillListAtInit(DialogRef d, const DialogMessage& m) {
  if (m.kind != kDialogInit) return -1;
  for (int r = 0; r < 6; ++r) {
    SetDialogListRowText(d, 11, r, "L" + std::to_string(r + 1) + ": Layer " + std::to_string(r + 1));
    // Rows 0 and 3 get the flag, which is why the view is later expected to show row 3 checked and
    // row 4 unchecked.
    SetDialogListRowFlag(d, 11, r, r % 3 == 0);
  }
  // Row 1 starts out selected, so the click test can also see that choosing another row clears an
  // earlier selection.
  SelectDialogListRow(d, 11, 1, true);
  return -1;
}

// Compares the widgets with the model twice: as the view builds them, and after model changes
// followed by Refresh. Between the two, the dialog is drawn into an image to show that it paints
// something.
TEST(QtDialogView, WidgetsMirrorTheModelAndTheDialogLooksLikeOne) {
  DialogProbe probe;
  probe.hook = FillListAtInit;
  DialogRef d = GetNewDialog(9000, 2, ProbeProc, &probe);
  ASSERT_NE(d, nullptr);
  {
    // The view lives in an inner block so that it is destroyed before DisposeDialog takes away the
    // dialog it was built on.
    DialogView view(d);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Dialog Engine Test"));
    EXPECT_EQ(view.size(), QSize(420, 300));
    auto* edit = qobject_cast<QLineEdit*>(view.ItemWidget(4));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("R12"));
    EXPECT_EQ(edit->geometry(), QRect(14, 36, 180, 22));
    auto* label = qobject_cast<QLabel*>(view.ItemWidget(3));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Name the part & choose its options:"));
    auto* group = qobject_cast<QGroupBox*>(view.ItemWidget(7));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Orientation"));
    auto* horizontal = qobject_cast<QRadioButton*>(view.ItemWidget(8));
    ASSERT_NE(horizontal, nullptr);
    EXPECT_TRUE(horizontal->isChecked());
    EXPECT_FALSE(view.ItemWidget(10)->isEnabled());
    // The view has not been shown yet, so isVisible would be false for every item. isVisibleTo
    // asks whether the item would appear once the view does, which tells a hidden item from one
    // that is merely waiting.
    EXPECT_FALSE(view.ItemWidget(106)->isVisibleTo(&view));
    auto* list = qobject_cast<QListWidget*>(view.ItemWidget(11));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("L4: Layer 4"));
    EXPECT_EQ(list->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(4)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(list->item(1)->isSelected());
    // The check mark only displays the row's flag. Without ItemIsUserCheckable, Qt does not toggle
    // it on a click, so the widget cannot drift away from the model by itself.
    EXPECT_FALSE(list->item(3)->flags() & Qt::ItemIsUserCheckable);

    view.show();
    QApplication::processEvents();
    QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The grabbed image is measured in device pixels, so the expected size is scaled: at a ratio
    // of 2, the 420 x 300 dialog gives 840 x 600.
    EXPECT_EQ(image.size(), QSize(420, 300) * image.devicePixelRatio());
    // Looking at every second pixel of every second row is enough to count colours. At a ratio of
    // 1 that is 210 x 150 = 31500 samples.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);  // text, frames, fields: far from a blank image
    testing_platform::ScratchFolder pictures;
    EXPECT_TRUE(image.save(QString::fromStdString(ScreenshotPath(pictures, "dialog-9000.png"))));
    view.hide();

    // The model changes; a refresh carries it to the widgets.
    SetDialogItemText(d, 3, "Caf\xE9 && more");
    SetDialogItemText(d, 7, "Pick && Place Data");
    EnableDialogItem(d, 10, true);
    SetDialogItemVisible(d, 6, false);
    // Choosing item 9 must also clear item 8, which was checked at the start; the last check in
    // this block reads that from the old radio button's widget.
    SelectRadioItem(d, 9);
    view.Refresh();
    // The model keeps one byte per character and writes a literal ampersand as "&&". The byte E9
    // arrives as é (C3 A9 in UTF-8), and the label shows a single "&".
    EXPECT_EQ(label->text(), QString::fromUtf8("Caf\xC3\xA9 & more"));
    // Qt shows a group title's "&&" as one "&" (a single one would underline the next letter).
    EXPECT_EQ(group->title(), QStringLiteral("Pick && Place Data"));
    EXPECT_TRUE(view.ItemWidget(10)->isEnabled());
    EXPECT_FALSE(view.ItemWidget(6)->isVisibleTo(&view));
    EXPECT_FALSE(horizontal->isChecked());
  }
  DisposeDialog(d);
}

// Follows a picture from the model to the label that stands for user area 12, then takes it away
// again. The area has no pixmap until a picture is set and Refresh has run.
TEST(QtDialogView, UserAreasShowThePictureTheirProcedureDrew) {
  DialogProbe probe;
  DialogRef d = GetNewDialog(9000, 2, ProbeProc, &probe);
  ASSERT_NE(d, nullptr);
  {
    DialogView view(d);
    auto* area = qobject_cast<QLabel*>(view.ItemWidget(12));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->pixmap().isNull());
    QImage picture(180, 40, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // One black pixel on white shows that the picture arrives neither shifted nor scaled: it must
    // be found again at exactly (10, 20).
    picture.setPixel(10, 20, qRgb(0, 0, 0));
    SetDialogItemPicture(d, 12, picture);
    SetDialogItemPicture(d, 3, picture);  // a label takes none
    EXPECT_EQ(GetDialogItemPicture(d, 3), nullptr);
    ASSERT_NE(GetDialogItemPicture(d, 12), nullptr);
    view.Refresh();
    ASSERT_FALSE(area->pixmap().isNull());
    // pixel() returns the alpha value in the top byte, so opaque black reads as FF000000. The mask
    // leaves just the colour to compare.
    EXPECT_EQ(area->pixmap().toImage().pixel(10, 20) & 0xFFFFFF, 0u);
    // A null image removes the picture: the getter goes back to nullptr, and the next Refresh
    // empties the label's pixmap.
    SetDialogItemPicture(d, 12, QImage());
    view.Refresh();
    EXPECT_TRUE(area->pixmap().isNull());
    EXPECT_EQ(GetDialogItemPicture(d, 12), nullptr);
  }
  DisposeDialog(d);
}

// Drives the widgets with Qt clicks and events, then checks the model and the end of the probe's
// message log. The log also holds earlier messages, so the newest are found by counting back from
// its end.
TEST(QtDialogView, PersonsActionsReachTheModel) {
  DialogProbe probe;
  probe.hook = FillListAtInit;
  DialogRef d = GetNewDialog(9000, 2, ProbeProc, &probe);
  ASSERT_NE(d, nullptr);
  {
    DialogView view(d);
    view.show();
    QApplication::processEvents();
    // A click on a check box: the procedure's hit, then the default toggles it.
    auto* box = qobject_cast<QCheckBox*>(view.ItemWidget(6));
    box->click();
    EXPECT_EQ(GetDialogItemValue(d, 6), 1);
    EXPECT_TRUE(box->isChecked());
    // Radio buttons are grouped by the model, not by Qt.
    qobject_cast<QRadioButton*>(view.ItemWidget(9))->click();
    EXPECT_EQ(GetDialogItemValue(d, 8), 0);
    EXPECT_FALSE(qobject_cast<QRadioButton*>(view.ItemWidget(8))->isChecked());
    // Qt's own rule for sibling radio buttons allows one checked button under a parent, so the
    // click on 9 would have cleared 14 too. It stays checked because the model puts it in another
    // group.
    EXPECT_TRUE(qobject_cast<QRadioButton*>(view.ItemWidget(14))->isChecked());
    // A click on a user area: the click, then its item hit.
    QWidget* area = view.ItemWidget(12);
    QPointF at(5, 6);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(area, &press);
    ASSERT_GE(probe.messages.size(), 2u);
    const DialogMessage& click = probe.messages[probe.messages.size() - 2];
    EXPECT_EQ(click.kind, kDialogClick);
    EXPECT_EQ(click.item, 12);
    // The message gives the point in the dialog's coordinates, not the area's. The area starts at
    // (14, 210), so a press at (5, 6) inside it is reported as h = 19, v = 216.
    EXPECT_EQ(click.where.h, 14 + 5);
    EXPECT_EQ(click.where.v, 210 + 6);
    EXPECT_EQ(probe.messages.back().kind, kDialogItemHit);
    EXPECT_EQ(probe.messages.back().item, 12);
    // Typing into an edit: the key message, then the hit with the new text.
    auto* edit = qobject_cast<QLineEdit*>(view.ItemWidget(5));
    edit->setFocus();
    // With the cursor behind the third character, the key adds to the end of the field: 250
    // becomes 2507.
    edit->setCursorPosition(3);
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QApplication::sendEvent(edit, &seven);
    EXPECT_EQ(GetDialogItemText(d, 5), "2507");
    EXPECT_EQ(GetDialogKeyboardItem(d), 5);
    EXPECT_EQ(probe.messages[probe.messages.size() - 2].kind, kDialogKey);
    EXPECT_EQ(probe.messages[probe.messages.size() - 2].key, '7');
    EXPECT_EQ(probe.messages.back().item, 5);
    // A key the procedure does not take: Escape hits button 2 and ends the dialog.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view.ItemWidget(4), &escape);
    EXPECT_TRUE(DialogHasEnded(d));
    EXPECT_EQ(GetDialogEndItem(d), 2);
    // The view follows the model's end and hides by itself, even though no modal loop is running
    // here to take it down.
    EXPECT_FALSE(view.isVisible());
  }
  DisposeDialog(d);
}

// RunModalDialog blocks until the dialog ends, so the person's part is queued first on a zero
// timer and runs inside the dialog's event loop. The lambda may use the locals by reference
// because the call returns before they go out of scope.
TEST(QtDialogView, PresenterRunsTheDialogUntilTheModelEndsIt) {
  WithQtPresenter qt;
  DialogProbe probe;
  // The probe guards item 5 and keeps its number between minimum and maximum, so the 5000 entered
  // below is cut to 1000.
  probe.guardItem = 5;
  probe.minimum = 1;
  probe.maximum = 1000;
  QString fieldAfterGuard;
  bool sawView = false;
  QTimer::singleShot(0, [&] {
    ASSERT_EQ(qt.Get().OpenViews().size(), 1u);
    DialogView* view = qt.Get().OpenViews().back();
    sawView = view->isVisible();
    auto* field = qobject_cast<QLineEdit*>(view->ItemWidget(5));
    field->setText(QStringLiteral("5000"));  // as if typed or pasted
    // Read straight after setText, without another pass of the event loop: the guard has to run,
    // and its correction has to reach the widget, before setText returns.
    fieldAfterGuard = field->text();
    qobject_cast<QPushButton*>(view->ItemWidget(1))->click();
  });
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(sawView);
  EXPECT_EQ(fieldAfterGuard, QStringLiteral("1000"));  // the view shows the guarded model
  // Exactly one entry: writing the corrected 1000 back into the field must not set off the guard a
  // second time.
  EXPECT_EQ(probe.guardResults, std::vector<bool>{true});
  EXPECT_EQ(probe.ok, 1);
  // Only hits and the end are kept, which leaves the order that matters: the hit on the edited
  // field 5, the hit on button 1, then the end with item 1.
  std::vector<std::pair<int, int>> hits;
  for (const auto& m : probe.messages)
    if (m.kind == kDialogItemHit || m.kind == kDialogEnd) hits.emplace_back(m.kind, m.item);
  EXPECT_EQ(hits, (std::vector<std::pair<int, int>>{{17, 5}, {17, 1}, {19, 1}}));
  EXPECT_TRUE(qt.Get().OpenViews().empty());
}

// Checks that a procedure can track the mouse in a loop of its own while it is still handling the
// press. The rest of the drag is queued beforehand, because sending the press does not return
// until that loop is over.
TEST(QtDialogView, AUserAreaFollowsADragUntilTheButtonComesUp) {
  WithQtPresenter qt;
  DialogProbe probe;
  std::vector<Point> seen;
  // The area's procedure follows the mouse while the button is held.
  probe.hook = [&seen](DialogRef, const DialogMessage& m) -> int16_t {
    if (m.kind != kDialogClick || m.item != 12) return -1;
    Point p{};
    GetMouse(&p);  // where the press was
    seen.push_back(p);
    // Nothing outside this loop runs meanwhile, so the calls in it have to let Qt deliver the
    // queued moves and the release. Otherwise the button would stay down and the loop would never
    // end.
    while (StillDown()) {
      GetMouse(&p);
      if (seen.empty() || seen.back().h != p.h || seen.back().v != p.v) seen.push_back(p);
    }
    // Taken once more after the loop, so that the last entry is the place of the release even if
    // the loop ended before recording it.
    GetMouse(&p);
    seen.push_back(p);
    return 1;
  };
  DialogRef d = GetNewDialog(9000, 2, ProbeProc, &probe);
  ASSERT_NE(d, nullptr);
  {
    DialogView view(d);
    view.show();
    QApplication::processEvents();
    QWidget* area = view.ItemWidget(12);
    // The moves and the release wait in the queue while the press is handled.
    auto post = [area](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
      // postEvent takes ownership of the event and deletes it after delivery, so it must come from
      // new. The press below is sent synchronously and can live on the stack.
      QCoreApplication::postEvent(
          area, new QMouseEvent(type, at, at, area->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier));
    };
    post(QEvent::MouseMove, QPointF(40, 6), Qt::LeftButton);
    post(QEvent::MouseMove, QPointF(90, 30), Qt::LeftButton);
    post(QEvent::MouseButtonRelease, QPointF(120, 35), Qt::NoButton);
    QPointF at(5, 6);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(area, &press);
    ASSERT_GE(seen.size(), 2u);
    // Read against the press, the mouse went where the person moved it.
    const Point first = seen.front(), last = seen.back();
    // The release at (120, 35) less the press at (5, 6) gives 115 across and, on the next line, 29
    // down.
    EXPECT_EQ(last.h - first.h, 115);
    EXPECT_EQ(last.v - first.v, 29);
    EXPECT_FALSE(StillDown()) << "the release let the button go";
  }
  DisposeDialog(d);
}

TEST(QtDialogView, CloseBoxAndListClicksThroughThePresenter) {
  WithQtPresenter qt;
  DialogProbe probe;
  std::vector<int32_t> picked;
  probe.hook = [&](DialogRef d, const DialogMessage& m) -> int16_t {
    FillListAtInit(d, m);
    // The search starts at row 0, so it would find the initially selected row 1 first. Getting 4
    // shows that the old selection was already cleared in the model when the hit arrived.
    if (m.kind == kDialogItemHit && m.item == 11) picked.push_back(NextSelectedDialogListRow(d, 11, 0));
    return -1;
  };
  QTimer::singleShot(0, [&] {
    DialogView* view = qt.Get().OpenViews().back();
    auto* list = qobject_cast<QListWidget*>(view->ItemWidget(11));
    QRect row = list->visualItemRect(list->item(4));
    // A list's rows live in its viewport: visualItemRect answers in viewport coordinates, and
    // mouse events have to be sent to the viewport rather than to the list itself.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(row.center()), QPointF(row.center()),
                      list->viewport()->mapToGlobal(QPointF(row.center())), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    EXPECT_TRUE(list->item(4)->isSelected());
    EXPECT_FALSE(list->item(1)->isSelected());
    view->close();  // the close box
  });
  // The close box ends the dialog with item 2, the same answer Escape gives.
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 2);
  EXPECT_EQ(picked, std::vector<int32_t>{4});
  EXPECT_EQ(probe.OfKind(kDialogCloseBox).size(), 1u);
  EXPECT_EQ(probe.OfKind(kDialogClick).size(), 1u);
}

// Reads the message box from a timer that fires inside the box's own loop, since the box is gone
// once ShowInfoMessage returns. The second half covers the status window, which does not block.
TEST(QtDialogView, InfoMessageAndStatusWindow) {
  WithQtPresenter qt;
  SetApplicationName("Quorl Test");
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    box->buttons().front()->click();
  });
  EXPECT_EQ(ShowInfoMessage("Net \xAB"
                            "GND\xBB is empty."),
            1);
  SetApplicationName("");
  EXPECT_EQ(title, QStringLiteral("Quorl Test"));
  // The bytes AB and BB passed in are the quotation marks « and », which take two bytes each in
  // UTF-8.
  EXPECT_EQ(text, QString::fromUtf8("Net \xC2\xAB"
                                    "GND\xC2\xBB is empty."));
  EXPECT_EQ(icon, QMessageBox::Information);

  ShowStatusMessage(1, "Checking nets...");
  QLabel* shown = nullptr;
  // The test has no direct access to the status window, so it looks for a visible top-level window
  // without a frame that contains a label.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowFlags() & Qt::FramelessWindowHint))
      if (auto* l = w->findChild<QLabel*>()) shown = l;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), QStringLiteral("Checking nets..."));
  // An empty message puts the status window away by hiding it. The label must outlive this call,
  // because the next line still asks it for its window.
  ShowStatusMessage(1, "");
  EXPECT_FALSE(shown->window()->isVisible());
}

TEST(QtDialogView, ADialogWindowWithMnemonicsAndItsAlertIcon) {
  DialogProbe probe;
  DialogRef d = GetNewDialog(9004, 2, ProbeProc, &probe);
  ASSERT_NE(d, nullptr);
  {
    DialogView view(d);
    // A dialog window under a window manager: title and close box only.
    EXPECT_EQ(view.windowType(), Qt::Dialog);
    EXPECT_FALSE(view.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(view.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(view.windowFlags() & Qt::WindowCloseButtonHint);
    auto* proceed = qobject_cast<QPushButton*>(view.ItemWidget(1));
    auto* cancel = qobject_cast<QPushButton*>(view.ItemWidget(2));
    ASSERT_TRUE(proceed && cancel);
    EXPECT_EQ(proceed->text(), QStringLiteral("&Proceed"));
    EXPECT_EQ(cancel->text(), QStringLiteral("&Cancel"));
    // Qt derives a button's shortcut from the letter after "&" in its text, so "&Cancel" answers
    // to Alt+C.
    EXPECT_EQ(cancel->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    auto* icon = qobject_cast<QLabel*>(view.ItemWidget(4));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    // Compared in device-independent units: at a ratio of 2 the pixmap would hold 64 x 64 pixels
    // and still count as 32 x 32.
    EXPECT_EQ(icon->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
  }
  ForceEndDialog(d, 2);
  DisposeDialog(d);
}

// Collects the mnemonic letter of each listed button and fails when one is missing or used twice,
// as two buttons with the same letter would compete for one Alt key.
TEST(QtDialogView, DialogWithEveryKindGetsMnemonicsThatDoNotClash) {
  DialogProbe probe;
  DialogRef d = GetNewDialog(9000, 2, ProbeProc, &probe);
  ASSERT_NE(d, nullptr);
  {
    DialogView view(d);
    std::set<QChar> taken;
    for (int16_t item : {1, 2, 6, 8, 9, 10, 13, 14, 15}) {
      auto* b = qobject_cast<QAbstractButton*>(view.ItemWidget(item));
      ASSERT_NE(b, nullptr) << item;
      QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
      ASSERT_FALSE(mnemonic.isEmpty()) << b->text().toStdString();
      // Takes the character after the marking "&": in "&Details..." the match is at 0, so the
      // letter is at 1. Lower case makes "D" and "d" count as the same key.
      QChar letter = b->text().at(b->text().indexOf(QRegularExpression("&[^&]")) + 1).toLower();
      EXPECT_TRUE(taken.insert(letter).second) << b->text().toStdString();
    }
    EXPECT_EQ(qobject_cast<QAbstractButton*>(view.ItemWidget(15))->text(),
              QStringLiteral("&Details..."));  // the layout's own mnemonic is kept
  }
  ForceEndDialog(d, 2);
  DisposeDialog(d);
}

TEST(QtDialogView, AlertsShowTheIconOfTheirKindInADialogWindow) {
  WithQtPresenter qt;
  struct Case {
    AlertKind kind;
    QMessageBox::Icon icon;
  } cases[] = {{kNoteAlert, QMessageBox::Information},
               {kCautionAlert, QMessageBox::Warning},
               {kStopAlert, QMessageBox::Critical}};
  for (const Case& c : cases) {
    // Starts as NoIcon, which none of the cases expects, so the comparison fails if the timer
    // never reached a message box.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString button;
    Qt::WindowFlags flags;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      icon = box->icon();
      flags = box->windowFlags();
      button = box->buttons().front()->text();
      box->buttons().front()->click();
    });
    EXPECT_EQ(ShowAlertMessage(c.kind, "Not enough Memory to perform the operation!"), 1);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(button, QStringLiteral("&OK"));
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  }
}

}  // namespace
