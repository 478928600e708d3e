#include "ui/PhotoMimeData.h"

#include <QByteArray>
#include <QVariant>

#include "items/ImageItem.h"
#include "platform/CaseInsensitiveLookup.h"
#include "ui/TemporaryPhotoFiles.h"

namespace fotolode::ui {

namespace {

QByteArray uriListOf(const QList<QUrl>& urls) {
  QByteArray list;
  for (const QUrl& url : urls) list += url.toEncoded() + "\r\n";
  return list;
}

}  // namespace

PhotoMimeData::PhotoMimeData(std::vector<const ImageItem*> items, std::shared_ptr<TemporaryPhotoFiles> files,
                             KLVImageBrowserView* source)
    : items_(std::move(items)), files_(std::move(files)), source_(source) {
  for (const ImageItem* item : items_) {
    QString type = imageTypeOf(*item);
    if (!type.isEmpty() && !imageTypes_.contains(type)) imageTypes_ << type;
  }
}

PhotoMimeData::~PhotoMimeData() = default;

QString PhotoMimeData::imageTypeOf(const ImageItem& item) {
  for (PasteboardType type : item.writableTypes()) {
    if (type == PasteboardType::Jpeg) return QStringLiteral("image/jpeg");
    if (type == PasteboardType::Png) return QStringLiteral("image/png");
  }
  if (CaseInsensitiveLookup::equalIgnoringCase(item.imageFileType(), "heic")) return QStringLiteral("image/heic");
  return {};
}

QStringList PhotoMimeData::formats() const {
  if (items_.empty()) return {};
  QStringList formats{QString::fromLatin1(kUriList), QString::fromLatin1(kCopiedFiles)};
  return formats + imageTypes_;
}

bool PhotoMimeData::hasFormat(const QString& mimeType) const {
  return formats().contains(mimeType);
}

const QList<QUrl>& PhotoMimeData::fileUrls() const {
  if (!urls_) {
    QList<QUrl> urls;
    if (files_) {
      for (const auto& file : files_->extract(items_))
        urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    }
    urls_ = std::move(urls);
  }
  return *urls_;
}

QVariant PhotoMimeData::retrieveData(const QString& mimeType, QMetaType preferredType) const {
  if (items_.empty()) return {};
  if (mimeType == QLatin1String(kUriList)) {
    const QList<QUrl>& urls = fileUrls();
    if (preferredType.id() == QMetaType::QVariantList) {
      QVariantList list;
      for (const QUrl& url : urls) list << url;
      return list;
    }
    return uriListOf(urls);
  }
  if (mimeType == QLatin1String(kCopiedFiles)) {
    QByteArray copied = "copy";
    for (const QUrl& url : fileUrls()) copied += "\n" + url.toEncoded();
    return copied;
  }
  // One image per type: a reader of images takes a single one, the first photo of that type
  // that the backup has bytes for.
  if (!imageTypes_.contains(mimeType)) return {};
  for (const ImageItem* item : items_) {
    if (imageTypeOf(*item) != mimeType) continue;
    auto bytes = item->imageRepresentation();
    if (!bytes) continue;
    return QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
  }
  return {};
}

}  // namespace fotolode::ui
