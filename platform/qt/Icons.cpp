#include "platform/qt/Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/core/Resources.h"

namespace {

// The sizes desktops and Qt ask icons for, in logical pixels.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

int LargestScreenScale() {
  qreal ratio = 1;
  for (QScreen* screen : QGuiApplication::screens()) ratio = std::max(ratio, screen->devicePixelRatio());
  return std::clamp(int(std::ceil(ratio)), 1, 4);
}

QIcon LoadNamed(const std::string& name) {
  // Kept for the whole run (pixmaps must not outlive the application's end
  // in a static destructor's order): reachable, never freed.
  static auto* cache = new std::map<std::string, QIcon>;
  const std::string key = ResourceProgram() + "/" + name;
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  std::string bytes;
  QIcon icon;
  if (LoadResourceFile("icons/" + name + ".svg", bytes))
    icon = IconFromSvg(QByteArray(bytes.data(), qsizetype(bytes.size())));
  cache->emplace(key, icon);
  return icon;
}

}  // namespace

QIcon IconFromSvg(const QByteArray& svg) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return QIcon();
  QIcon icon;
  // Whole device pixels at every scale a screen of this session shows: the
  // icon is drawn for each, never scaled from another size.
  const int scales = QGuiApplication::instance() ? LargestScreenScale() : 1;
  for (int scale = 1; scale <= scales; ++scale) {
    for (int size : kIconSizes) {
      QPixmap pixmap(size * scale, size * scale);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing, true);
      renderer.render(&painter);
      painter.end();
      pixmap.setDevicePixelRatio(scale);
      icon.addPixmap(pixmap);
    }
  }
  return icon;
}

QIcon KitIcon(int16_t id) {
  if (id <= 0) return QIcon();
  return LoadNamed(std::to_string(id));
}

QIcon KitApplicationIcon(int16_t iconId) {
  QIcon icon = KitIcon(iconId);
  return icon.isNull() ? LoadNamed("application") : icon;
}
