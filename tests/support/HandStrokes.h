// A person's hand on a private X server's pointer (XServer.h) while the
// program's own event loop runs in the Qt view: each stroke is worked from a
// second thread once the program is idle (its passes counted, IdlePasses.h,
// never the clock), and the loop ends after the last.
//
//   if (x_server::RanOnAPrivateXServer()) return;
//   idle_passes::Counting counting;
//   qt_keyboard::WithTheQtViewInPlace([&](QtPresenter& view) {
//     MainWindowView* main = qt_keyboard::ShowMainWindow(view);
//     const QPoint at = main->ToScreen(global);
//     EXPECT_TRUE(hand_strokes::RunWhileAHandStrokes(view, main, {hand_strokes::Click(at, {0, 2})}));
//   });
#pragma once

#include <QMetaObject>
#include <QPoint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/core/Types.h"
#include "platform/qt/MainWindowView.h"
#include "platform/qt/QtPresenter.h"
#include "tests/support/IdlePasses.h"
#include "tests/support/XServer.h"

namespace hand_strokes {

using Stroke = std::function<void(x_server::XTestPointer& pointer)>;

// The program's event loop runs while a hand works the X server's pointer
// from another thread, each of its strokes once the program is idle; the
// loop ends after the last. False when the program stopped running its idle
// passes or XTest is missing.
inline bool RunWhileAHandStrokes(QtPresenter& view, MainWindowView* main, const std::vector<Stroke>& strokes) {
  bool waited = true;
  std::thread hand([&] {
    x_server::XTestPointer pointer(x_server::CaseDisplay());
    waited = pointer.Ready() && idle_passes::WaitUntil(idle_passes::Begun() + 3);
    for (const Stroke& stroke : strokes) {
      if (!waited) break;
      stroke(pointer);
      waited = idle_passes::WaitUntil(idle_passes::Begun() + 3);
    }
    QMetaObject::invokeMethod(
        main, [&view] { view.QuitEventLoop(); }, Qt::QueuedConnection);
  });
  view.RunEventLoop();
  hand.join();
  return waited;
}

// A click at the screen point whose hand drifts by (v, h) pixels before the
// release.
inline Stroke Click(QPoint at, Point drift) {
  return [at, drift](x_server::XTestPointer& pointer) {
    pointer.MoveTo(at.x(), at.y());
    pointer.Button(1, true);
    pointer.MoveTo(at.x() + drift.h, at.y() + drift.v);
    pointer.Button(1, false);
  };
}

// A drag from the screen point, its first step a pixel across, then `reach`
// pixels across, released there: a quick hand's, whose release the program
// may take in with its press.
inline Stroke DragAcross(QPoint at, int reach) {
  return [at, reach](x_server::XTestPointer& pointer) {
    pointer.MoveTo(at.x(), at.y());
    pointer.Button(1, true);
    pointer.MoveTo(at.x() + 1, at.y());
    pointer.MoveTo(at.x() + reach, at.y());
    pointer.Button(1, false);
  };
}

}  // namespace hand_strokes
