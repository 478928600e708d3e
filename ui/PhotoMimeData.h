#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "ui/KLVImageBrowserView.h"

namespace fotolode {
class ImageItem;
}

namespace fotolode::ui {

class TemporaryPhotoFiles;

// Photos on the clipboard or in a drag, as the desktop's readers take them: their files as a URI
// list (what file managers copy from), and the image of each photo type with its bytes (what
// applications that take images paste). Nothing is read from the backup or written to the disk
// until a reader asks for a type: the photos are written out to the temporary files the first
// time their URIs are asked for, and never again for this data, however often it is asked.
class PhotoMimeData : public QMimeData {
  Q_OBJECT

 public:
  static constexpr const char* kUriList = "text/uri-list";
  // The form of the files that GNOME's, Xfce's and LXQt's file managers paste.
  static constexpr const char* kCopiedFiles = "x-special/gnome-copied-files";

  // The items and `source` must outlive this data, or the data must be dropped first.
  PhotoMimeData(std::vector<const ImageItem*> items, std::shared_ptr<TemporaryPhotoFiles> files,
                KLVImageBrowserView* source = nullptr);
  ~PhotoMimeData() override;

  const std::vector<const ImageItem*>& items() const { return items_; }
  // The grid a drag of these photos came from; none on the clipboard.
  KLVImageBrowserView* source() const { return source_; }

  // The MIME type of a photo's image: image/jpeg and image/png by the rules of the photo's
  // pasteboard types, image/heic for HEIC photos; empty for any other photo.
  static QString imageTypeOf(const ImageItem& item);

  // The URI list first, then each photo type present, in the order of the photos.
  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType preferredType) const override;

 private:
  const QList<QUrl>& fileUrls() const;

  std::vector<const ImageItem*> items_;
  std::shared_ptr<TemporaryPhotoFiles> files_;
  QPointer<KLVImageBrowserView> source_;
  QStringList imageTypes_;
  mutable std::optional<QList<QUrl>> urls_;
};

}  // namespace fotolode::ui
