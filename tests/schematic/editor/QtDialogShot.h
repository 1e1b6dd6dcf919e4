// A dialog of the schematic editor shown through Qt: when the next modal
// dialog shows (looked for every 20 ms), every visible item must lie inside
// it, its picture is saved as <name> into the folder QUORL_SCREENSHOTS names
// (when set), and Escape closes it.
//
//   InstallQtPresenter();
//   qt_dialog_shot::WhenShown("icon-editor.png");
//   EditIconImage(...);
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>

namespace qt_dialog_shot {

inline void WhenShown(std::string name, int triesLeft = 1000) {
  QTimer::singleShot(20, [name, triesLeft] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) {
      if (triesLeft > 0) WhenShown(name, triesLeft - 1);
      return;
    }
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
      if (!child->isVisible() || child->parentWidget() != dialog) continue;
      EXPECT_TRUE(dialog->rect().contains(child->geometry()))
          << name << ": " << child->metaObject()->className() << " \""
          << child->property("text").toString().toStdString() << "\" is cut by the dialog's edge";
    }
    const QImage shot = dialog->grab().toImage();
    EXPECT_FALSE(shot.isNull()) << name;
    if (const char* folder = std::getenv("QUORL_SCREENSHOTS"))
      shot.save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
  });
}

}  // namespace qt_dialog_shot
