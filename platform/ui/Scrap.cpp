#include "platform/ui/Scrap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <optional>
#include <utility>

namespace {

int32_t gChangeCount = 0;

// The types a picture goes under: the enhanced metafile's three, and its
// PNG rendering for the programs that paste only images.
constexpr const char* kPictureTypes[] = {"image/emf", "image/x-emf",
                                         "application/x-qt-windows-mime;value=\"Enhanced Metafile\""};
constexpr char kRenderingType[] = "image/png";

QByteArray BytesOf(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// The clipboard's contents for an offered picture: each form drawn by the
// source when first asked for (by Qt on behalf of another program, or by
// GetScrapData), then kept.
class OfferedPicture;
OfferedPicture* gOffered = nullptr;  // the one the clipboard holds

class OfferedPicture final : public QMimeData {
 public:
  explicit OfferedPicture(std::unique_ptr<ScrapPictureSource> source) : source_(std::move(source)) {}
  ~OfferedPicture() override {
    if (gOffered == this) gOffered = nullptr;
  }
  QStringList formats() const override {
    QStringList types;
    for (const char* type : kPictureTypes) types << QString::fromLatin1(type);
    types << QString::fromLatin1(kRenderingType);
    return types;
  }
  // The source goes, what it drew (with drawAll: both forms) kept.
  void Settle(bool drawAll) {
    if (drawAll) {
      Picture();
      Rendering();
    }
    source_.reset();
  }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    if (type == QLatin1String(kRenderingType)) return Rendering();
    for (const char* picture : kPictureTypes)
      if (type == QLatin1String(picture)) return Picture();
    return {};
  }

 private:
  const QByteArray& Picture() const {
    if (!picture_) picture_ = source_ ? BytesOf(source_->Picture()) : QByteArray();
    return *picture_;
  }
  const QByteArray& Rendering() const {
    if (!rendering_) rendering_ = source_ ? BytesOf(source_->Rendering()) : QByteArray();
    return *rendering_;
  }
  std::unique_ptr<ScrapPictureSource> source_;
  mutable std::optional<QByteArray> picture_, rendering_;
};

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

ScrapPictureSource::~ScrapPictureSource() = default;

OSErr PutScrapPicture(const std::string& emf, const std::string& png) {
  QClipboard* clip = Clipboard();
  if (!clip) return kErrInvalidParameter;
  auto* data = new QMimeData();
  if (!emf.empty())
    for (const char* type : kPictureTypes) data->setData(type, BytesOf(emf));
  if (!png.empty()) data->setData(kRenderingType, BytesOf(png));
  clip->setMimeData(data);
  return noErr;
}

OSErr OfferScrapPicture(std::unique_ptr<ScrapPictureSource> source) {
  QClipboard* clip = Clipboard();
  if (!clip) return kErrInvalidParameter;
  auto* data = new OfferedPicture(std::move(source));
  clip->setMimeData(data);
  gOffered = data;
  return noErr;
}

void SettleScrapOffer() {
  QClipboard* clip = Clipboard();
  if (!gOffered || !clip || clip->mimeData() != gOffered) return;
  // Qt hands an X11 clipboard to the manager during its own teardown, when
  // the program's drawing no longer works: the picture is drawn before.
  // Elsewhere nothing takes it as the program ends.
  gOffered->Settle(QGuiApplication::platformName() == QLatin1String("xcb"));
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

std::vector<std::string> GetScrapTypes() {
  QClipboard* clip = Clipboard();
  const QMimeData* data = clip ? clip->mimeData() : nullptr;
  std::vector<std::string> types;
  if (data)
    for (const QString& type : data->formats()) types.push_back(type.toStdString());
  return types;
}
