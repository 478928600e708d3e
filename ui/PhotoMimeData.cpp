/*
 * Offers a set of photos to the clipboard or a drag and does the costly work only on request. The
 * constructor merely notes which image types occur; retrieveData then answers a request for files
 * through fileUris, which starts one copy, waits for it in a nested event loop and keeps the list
 * in uris_, or answers a request for an image from the first matching item that has bytes.
 * copying_ and uris_ change inside const methods, since Qt asks for the data through a const
 * interface.
 */
#include "ui/PhotoMimeData.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QVariant>

#include "items/ImageItem.h"
#include "platform/CaseInsensitiveLookup.h"
#include "ui/KLVImageBrowserView.h"

namespace fotolode::ui {

PhotoMimeData::PhotoMimeData(std::vector<const ImageItem*> items, std::shared_ptr<TemporaryPhotoFiles> files,
                             KLVImageBrowserView* source)
    : items_(std::move(items)), files_(std::move(files)), source_(source), copyId_(TemporaryPhotoFiles::nextCopyId()) {
  for (const ImageItem* item : items_) {
    QString type = imageTypeOf(*item);
    // First-seen order without repeats: a JPEG, a HEIC and another JPEG give image/jpeg,
    // image/heic.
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

QByteArray PhotoMimeData::fileUri(const std::filesystem::path& file) {
  const std::string& bytes = file.native();
  return QByteArrayLiteral("file://") +
         QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/");
}

QStringList PhotoMimeData::formats() const {
  if (items_.empty()) return {};
  QStringList formats{QString::fromLatin1(kUriList), QString::fromLatin1(kCopiedFiles)};
  return formats + imageTypes_;
}

bool PhotoMimeData::hasFormat(const QString& mimeType) const {
  return formats().contains(mimeType);
}

std::optional<QList<QByteArray>> PhotoMimeData::fileUris() const {
  if (uris_) return uris_;
  // An empty list, not none: none is kept for a wait that was cut short.
  if (!files_) return uris_.emplace();
  if (!copying_) copying_ = files_->copy(items_, copyId_);
  // Copied: this data may be replaced, and so destroyed, while the loop below turns.
  const QFuture<TemporaryPhotoFiles::Files> copying = *copying_;
  if (!copying.isFinished()) {
    QPointer<const PhotoMimeData> alive(this);
    QFutureWatcher<TemporaryPhotoFiles::Files> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(copying);
    if (!copying.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the application quits, with the copy still running. After a null
    // `alive` no member may be touched, which is why the future was copied out.
    if (!alive || !copying.isFinished()) return std::nullopt;
  }
  QList<QByteArray> uris;
  // A cancelled copy, or one without a result, leaves an empty list, which is stored like any
  // other.
  if (!copying.isCanceled() && copying.resultCount() > 0) {
    for (const auto& file : copying.result()) uris << fileUri(file);
  }
  // A reader that asked again while this one waited may have stored them already: the same list.
  if (!uris_) uris_ = std::move(uris);
  return uris_;
}

QVariant PhotoMimeData::retrieveData(const QString& mimeType, QMetaType preferredType) const {
  if (items_.empty()) return {};
  if (mimeType == QLatin1String(kUriList)) {
    std::optional<QList<QByteArray>> uris = fileUris();
    if (!uris) return {};
    // QMimeData::urls() asks for this form; other readers get the text below.
    if (preferredType.id() == QMetaType::QVariantList) {
      QVariantList list;
      for (const QByteArray& uri : *uris) list << QUrl::fromEncoded(uri, QUrl::StrictMode);
      return list;
    }
    QByteArray list;
    for (const QByteArray& uri : *uris) list += uri + "\r\n";
    return list;
  }
  if (mimeType == QLatin1String(kCopiedFiles)) {
    std::optional<QList<QByteArray>> uris = fileUris();
    if (!uris) return {};
    QByteArray copied = "copy";
    for (const QByteArray& uri : *uris) copied += "\n" + uri;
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
