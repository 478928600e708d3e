#pragma once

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
// into that list. The thumbnail roles answer at once from the provider's cache (pending until a
// thumbnail arrives); an arriving thumbnail becomes dataChanged for its row. It keeps nothing per
// row, so showing a backup of any size costs the same.
class ImageItemListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    // QImage; null while pending or broken.
    ThumbnailRole = Qt::UserRole + 1,
    // int of ThumbnailState.
    ThumbnailStateRole,
  };

  explicit ImageItemListModel(ThumbnailProvider& provider, QObject* parent = nullptr);

  void setBackup(BackupModel* backup);
  BackupModel* backup() const { return backup_; }
  const ImageItem* item(int row) const;
  QString uniquePath(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void thumbnailArrived(const QString& uniquePath, int row);

  ThumbnailProvider& provider_;
  BackupModel* backup_ = nullptr;
  const std::vector<std::unique_ptr<ImageItem>>* items_ = nullptr;
};

}  // namespace fotolode::ui
