#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractListModel>
#include <QString>

namespace fotolode {
class BackupModel;
class ImageItem;
}  // namespace fotolode

namespace fotolode::ui {

class ThumbnailProvider;

// The shown backup's photos as rows, in the order of its imageItems(), so that a row is an index
// into that list; this is the one place that turns rows into photos. The thumbnail roles answer
// at once from the provider's cache (pending until a thumbnail arrives); an arriving thumbnail
// becomes dataChanged for its row. It keeps nothing per row, so showing a backup of any size
// costs the same. Drags and the clipboard take their data from mimeData(), which hands the
// photos of the rows to whoever builds the data.
class ImageItemListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    // QImage; null while pending or broken.
    ThumbnailRole = Qt::UserRole + 1,
    // int of ThumbnailState.
    ThumbnailStateRole,
  };

  // Builds the data that carries photos out of the grid; the caller owns what it answers.
  using MimeDataMaker = std::function<QMimeData*(std::vector<const ImageItem*> items)>;

  explicit ImageItemListModel(ThumbnailProvider& provider, QObject* parent = nullptr);

  // The photos of a list at those rows, ascending and without repeats; rows past the list are
  // left out (a selection may still be the one of a larger backup shown before).
  static std::vector<const ImageItem*> itemsAtRows(const std::vector<std::unique_ptr<ImageItem>>& photos,
                                                   std::vector<std::size_t> rows);
  // The same for the shown backup.
  std::vector<const ImageItem*> itemsAtRows(std::vector<std::size_t> rows) const;
  void setMimeDataMaker(MimeDataMaker maker) { mimeDataMaker_ = std::move(maker); }

  void setBackup(BackupModel* backup);
  BackupModel* backup() const { return backup_; }
  const ImageItem* item(int row) const;
  QString uniquePath(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The photos of the rows, through the maker; none without photos or without a maker.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  QStringList mimeTypes() const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 private:
  void thumbnailArrived(const QString& uniquePath, int row);

  ThumbnailProvider& provider_;
  BackupModel* backup_ = nullptr;
  const std::vector<std::unique_ptr<ImageItem>>* items_ = nullptr;
  MimeDataMaker mimeDataMaker_;
};

}  // namespace fotolode::ui
