// A window as a person sees it: its main pane and its child windows' main
// panes at their places over a background, for screenshots and pixel checks
// of windows whose children sit inside them (list headers, field forms).
//
//   QImage shown = window_pictures::WithChildren(window, 0xFFFFFFFF);
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>

#include "platform/ui/Windows.h"

namespace window_pictures {

inline QImage WithChildren(WindowRef window, QRgb background) {
  Rect b;
  GetWindowBounds(window, &b);
  QImage out(b.right - b.left, b.bottom - b.top, QImage::Format_RGB32);
  out.fill(background);
  QPainter painter(&out);
  Rect main;
  GetWindowPaneRect(window, kMainPane, &main);
  if (const QImage* image = GetWindowPaneImage(window, kMainPane))
    painter.drawImage(QPoint(main.left, main.top), *image);
  for (WindowRef child : GetChildWindows(window)) {
    Rect r;
    GetWindowBounds(child, &r);
    if (const QImage* image = GetWindowPaneImage(child, kMainPane)) painter.drawImage(QPoint(r.left, r.top), *image);
  }
  return out;
}

}  // namespace window_pictures
