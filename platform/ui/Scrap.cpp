#include "platform/ui/Scrap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

int32_t gChangeCount = 0;

QClipboard* Clipboard() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return nullptr;
  QClipboard* clip = app->clipboard();
  static bool watching = false;
  if (clip && !watching) {
    watching = true;
    QObject::connect(clip, &QClipboard::dataChanged, [] { ++gChangeCount; });
  }
  return clip;
}

}  // namespace

OSErr ZeroScrap() {
  QClipboard* clip = Clipboard();
  if (!clip) return kErrInvalidParameter;
  clip->setMimeData(new QMimeData());
  return noErr;
}

int32_t GetScrapChangeCount() {
  Clipboard();
  return gChangeCount;
}

OSErr PutScrapPicture(const std::string& emf, const std::string& png) {
  QClipboard* clip = Clipboard();
  if (!clip) return kErrInvalidParameter;
  auto* data = new QMimeData();
  if (!emf.empty()) {
    const QByteArray bytes(emf.data(), qsizetype(emf.size()));
    data->setData("image/emf", bytes);
    data->setData("image/x-emf", bytes);
    data->setData("application/x-qt-windows-mime;value=\"Enhanced Metafile\"", bytes);
  }
  if (!png.empty()) data->setData("image/png", QByteArray(png.data(), qsizetype(png.size())));
  clip->setMimeData(data);
  return noErr;
}

OSErr PutScrapText(std::string_view utf8) {
  QClipboard* clip = Clipboard();
  if (!clip) return kErrInvalidParameter;
  clip->setText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
  return noErr;
}

std::string GetScrapData(const char* mimeType) {
  QClipboard* clip = Clipboard();
  const QMimeData* data = clip ? clip->mimeData() : nullptr;
  if (!data || !data->hasFormat(mimeType)) return std::string();
  const QByteArray bytes = data->data(mimeType);
  return std::string(bytes.constData(), size_t(bytes.size()));
}
