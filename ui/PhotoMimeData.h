#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "ui/KLVImageBrowserView.h"
#include "ui/TemporaryPhotoFiles.h"

namespace fotolode {
class ImageItem;
}

namespace fotolode::ui {

// Photos on the clipboard or in a drag, as the desktop's readers take them: their files as a URI
// list (what file managers copy from), and the image of each photo type with its bytes (what
// applications that take images paste). Nothing is read from the backup or written to the disk
// until a reader asks for a type. The first time the URIs are asked for, the photos are written
// out to the temporary files on the background workers, and the reader is answered once they are
// all written; meanwhile the window goes on drawing and answering other programs (input waits,
// so that nothing replaces this data while it answers). They are never written again for this
// data, however often they are asked for.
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
  // The grid the photos came from, so that a drop on a folder of this program exports them.
  KLVImageBrowserView* source() const { return source_; }
  // The copy its files are written as, so that the clipboard can have them removed once it holds
  // other data (TemporaryPhotoFiles::discard).
  TemporaryPhotoFiles::CopyId copyId() const { return copyId_; }

  // The MIME type of a photo's image: image/jpeg and image/png by the rules of the photo's
  // pasteboard types, image/heic for HEIC photos; empty for any other photo.
  static QString imageTypeOf(const ImageItem& item);
  // The file URI of a path, its bytes percent-encoded as they are: a name that is not UTF-8 still
  // names its own file.
  static QByteArray fileUri(const std::filesystem::path& file);

  // The URI list first, then each photo type present, in the order of the photos.
  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType preferredType) const override;

 private:
  // The encoded URIs of the written files; none when this data went away while the files were
  // being written, or the program is ending.
  std::optional<QList<QByteArray>> fileUris() const;

  std::vector<const ImageItem*> items_;
  std::shared_ptr<TemporaryPhotoFiles> files_;
  QPointer<KLVImageBrowserView> source_;
  QStringList imageTypes_;
  TemporaryPhotoFiles::CopyId copyId_;
  mutable std::optional<QFuture<TemporaryPhotoFiles::Files>> copying_;
  mutable std::optional<QList<QByteArray>> uris_;
};

}  // namespace fotolode::ui
