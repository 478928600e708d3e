/*
 * Answers a view's questions about rows by looking them up in the photo list of the backup set
 * last, which it borrows and does not copy. data() finds a thumbnail in the provider under the
 * photo's imageUID(); when the provider signals one, thumbnailArrived() turns it into dataChanged,
 * and the view asks data() again. itemsAtRows() sits behind mimeData() and tidies the rows before
 * they become photos.
 */
#include "ui/thumbnails/ImageItemListModel.h"

#include <algorithm>

#include <QMimeData>

#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace fotolode::ui {

ImageItemListModel::ImageItemListModel(ThumbnailProvider& provider, QObject* parent)
    : QAbstractListModel(parent), provider_(provider) {
  connect(&provider_, &ThumbnailProvider::thumbnailReady, this, &ImageItemListModel::thumbnailArrived);
}

void ImageItemListModel::setBackup(BackupModel* backup) {
  // Both pointers change between the begin and the end of a reset, so views drop their old indexes
  // and selection instead of applying them to the new list. The modelReset that follows also makes
  // ImageBrowserView ask for thumbnails.
  beginResetModel();
  backup_ = backup;
  items_ = backup ? &backup->imageItems() : nullptr;
  endResetModel();
}

const ImageItem* ImageItemListModel::item(int row) const {
  if (!items_ || row < 0 || static_cast<std::size_t>(row) >= items_->size()) return nullptr;
  return (*items_)[static_cast<std::size_t>(row)].get();
}

QString ImageItemListModel::uniquePath(int row) const {
  const ImageItem* photo = item(row);
  return photo ? QString::fromStdString(photo->imageUID()) : QString();
}

std::vector<const ImageItem*> ImageItemListModel::itemsAtRows(const std::vector<std::unique_ptr<ImageItem>>& photos,
                                                              std::vector<std::size_t> rows) {
  // Rows 5, 2, 5, 9 in a list of six photos become 2, 5, 9 here, and the loop below then drops 9.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<const ImageItem*> items;
  items.reserve(rows.size());
  for (std::size_t row : rows) {
    if (row < photos.size()) items.push_back(photos[row].get());
  }
  return items;
}

std::vector<const ImageItem*> ImageItemListModel::itemsAtRows(std::vector<std::size_t> rows) const {
  if (!items_) return {};
  return itemsAtRows(*items_, std::move(rows));
}

QMimeData* ImageItemListModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<std::size_t> rows;
  rows.reserve(static_cast<std::size_t>(indexes.size()));
  for (const QModelIndex& index : indexes) {
    // An index of another model would carry a row that means a different photo here.
    if (index.isValid() && index.model() == this && index.row() >= 0)
      rows.push_back(static_cast<std::size_t>(index.row()));
  }
  std::vector<const ImageItem*> items = itemsAtRows(std::move(rows));
  // The maker is never called with an empty list, and on a null answer Qt's views start no drag.
  if (items.empty() || !mimeDataMaker_) return nullptr;
  return mimeDataMaker_(std::move(items));
}

QStringList ImageItemListModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list")};
}

int ImageItemListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !items_) return 0;
  return static_cast<int>(items_->size());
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

// The row comes back with the thumbnail; the path check drops one asked for by a backup shown
// before this one.
void ImageItemListModel::thumbnailArrived(const QString& uniquePath, int row) {
  // The list may have become shorter or gone since the request; item() then gives null and the
  // late answer is dropped.
  const ImageItem* photo = item(row);
  if (!photo || QString::fromStdString(photo->imageUID()) != uniquePath) return;
  QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {ThumbnailRole, ThumbnailStateRole});
}

}  // namespace fotolode::ui
