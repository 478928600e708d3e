#include "ui/thumbnails/ImageItemListModel.h"

#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace fotolode::ui {

ImageItemListModel::ImageItemListModel(ThumbnailProvider& provider, QObject* parent)
    : QAbstractListModel(parent), provider_(provider) {
  connect(&provider_, &ThumbnailProvider::thumbnailReady, this, &ImageItemListModel::thumbnailArrived);
}

void ImageItemListModel::setBackup(BackupModel* backup) {
  beginResetModel();
  backup_ = backup;
  items_ = backup ? &backup->imageItems() : nullptr;
  uniquePaths_.clear();
  rowOfPath_.clear();
  if (items_) {
    uniquePaths_.reserve(items_->size());
    rowOfPath_.reserve(static_cast<qsizetype>(items_->size()));
    for (const auto& item : *items_) {
      uniquePaths_.push_back(QString::fromStdString(item->imageUID()));
      rowOfPath_.insert(uniquePaths_.back(), static_cast<int>(uniquePaths_.size() - 1));
    }
  }
  endResetModel();
}

const ImageItem* ImageItemListModel::item(int row) const {
  if (!items_ || row < 0 || static_cast<std::size_t>(row) >= items_->size()) return nullptr;
  return (*items_)[static_cast<std::size_t>(row)].get();
}

const QString& ImageItemListModel::uniquePath(int row) const {
  static const QString none;
  if (row < 0 || static_cast<std::size_t>(row) >= uniquePaths_.size()) return none;
  return uniquePaths_[static_cast<std::size_t>(row)];
}

int ImageItemListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(uniquePaths_.size());
}

QVariant ImageItemListModel::data(const QModelIndex& index, int role) const {
  const ImageItem* photo = index.isValid() ? item(index.row()) : nullptr;
  if (!photo) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return QString::fromStdString(photo->fileName());
    case Qt::ToolTipRole:
      return uniquePath(index.row());
    case ThumbnailRole:
      return provider_.thumbnail(uniquePath(index.row())).image;
    case ThumbnailStateRole:
      return static_cast<int>(provider_.thumbnail(uniquePath(index.row())).state);
    default:
      return {};
  }
}

Qt::ItemFlags ImageItemListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

void ImageItemListModel::thumbnailArrived(const QString& uniquePath) {
  auto found = rowOfPath_.constFind(uniquePath);
  if (found == rowOfPath_.cend()) return;
  QModelIndex changed = index(found.value());
  emit dataChanged(changed, changed, {ThumbnailRole, ThumbnailStateRole});
}

}  // namespace fotolode::ui
